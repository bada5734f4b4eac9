#include "quorin/services/vin.h"

#include <cstring>
#include <optional>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/connection.h"
#include "quorin/link/reply_match.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/link/result_array.h"
#include "quorin/services/methods.h"

namespace quorin::services {

using link::VinState;
using link::vinState;

namespace {

constexpr int kFrame = link::kFrameSize;
constexpr int kVinLength = 17;
constexpr int kTries = 5;
constexpr int kTrialPasses = 5;
constexpr uint32_t kSettleMs = 100;       // before the first request, and before each plain read
constexpr uint32_t kFamily3SwitchMs = 5000;
constexpr char kNotDetected[] = "VIN not detected";

constexpr uint8_t kWakeUp[kFrame] = {0x01, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x07, 0x08, 0x04};

void clearReceive() { link::port().purge(true, false); }

// One family-1 attempt: three requests of one service, and the reply bytes
// that carry the VIN characters of each reply (0 ends a list).
struct Attempt {
    uint8_t service;  // 0x3C blocks, or 0x2A data packets
    uint8_t ids[3];
    const uint8_t (*positions)[7];
};

constexpr uint8_t kBlockPositions[3][7] = {
    {7, 8, 9, 10, 12, 0, 0}, {6, 7, 8, 9, 10, 12, 0}, {6, 7, 8, 9, 10, 12, 0}};
constexpr uint8_t kPacketPositions[3][7] = {
    {6, 7, 8, 9, 10, 12, 0}, {6, 7, 8, 9, 10, 12, 0}, {6, 7, 8, 9, 10, 0, 0}};

constexpr Attempt kAttempts[4] = {
    {0x3C, {0x01, 0x02, 0x03}, kBlockPositions},   // A: service $3C blocks
    {0x2A, {0x42, 0x43, 0x44}, kPacketPositions},  // B: data packets
    {0x2A, {0x6B, 0x6C, 0x6D}, kPacketPositions},  // C
    {0x2A, {0x8B, 0x8C, 0x8D}, kPacketPositions},  // D
};

void buildFamily1Request(uint8_t service, uint8_t id, uint8_t* f) {
    std::memset(f, 0, kFrame);
    f[0] = 0x01;
    f[1] = 0x6C;
    f[2] = 0x10;
    f[3] = 0xF1;
    f[4] = service;
    if (service == 0x3C) {
        f[5] = id;
        f[11] = 0x05;
    } else {
        f[5] = 0x01;
        f[6] = id;
        f[11] = 0x06;
    }
    f[12] = 0x0F;
    f[14] = 0x04;
}

enum class Family1Outcome { Accepted, NoAnswer, NotFound, SwitchToFamily3 };

// The family-1 attempts A to D in order, until one gives a VIN that the check
// accepts. A missing answer at the points where the host retries with the
// other family ends the search with NoAnswer.
Family1Outcome readFamily1Vin() {
    VinState& vs = vinState();
    int lastFirst = 0;  // results of attempt D's first and third request
    int lastThird = 0;
    for (int a = 0; a < 4; ++a) {
        const Attempt& at = kAttempts[a];
        const bool isLast = a == 3;
        uint8_t request[kFrame];
        uint8_t replies[3][kFrame] = {};

        buildFamily1Request(at.service, at.ids[0], request);
        int r = SendVinRequest(request, replies[0]);
        if (isLast) lastFirst = r;
        if (r != 0) continue;

        buildFamily1Request(at.service, at.ids[1], request);
        r = SendVinRequest(request, replies[1]);
        if (r == 1) return Family1Outcome::NoAnswer;
        if (r != 0) continue;

        buildFamily1Request(at.service, at.ids[2], request);
        r = SendVinRequest(request, replies[2]);
        if (isLast) lastThird = r;
        if (r != 0) {
            if (r == 1 && (a == 0 || a == 2)) return Family1Outcome::NoAnswer;
            continue;
        }

        int k = 0;
        for (int j = 0; j < 3; ++j)
            for (int p = 0; p < 7 && at.positions[j][p] != 0 && k < kVinLength; ++p)
                vs.StoredVin[k++] = static_cast<char>(replies[j][at.positions[j][p]]);
        vs.StoredVin[kVinLength] = 0;
        if (CheckVin() == 0) return Family1Outcome::Accepted;
    }
    if ((lastFirst == 1 || lastThird == 1) && link::state().ProtocolFamily == 1 &&
        link::state().InterfaceModelCode == kMultiProtocolModel)
        return Family1Outcome::SwitchToFamily3;
    return Family1Outcome::NotFound;
}

// Family 3: one character per command $28 reply, addresses 0x62 to 0x72.
bool readFamily3Vin() {
    VinState& vs = vinState();
    clearReceive();
    bool complete = true;
    for (int x = 0x62; x <= 0x72; ++x) {
        const uint8_t request[kFrame] = {0x01, 0x28, 0x00, static_cast<uint8_t>(x), 0, 0, 0, 0,
                                         0,    0,    0,    0x03,                    0x07, 0x08, 0x04};
        uint8_t reply[kFrame] = {};
        if (SendVinRequest(request, reply) != 0) {
            complete = false;
            break;
        }
        vs.StoredVin[x - 0x62] = static_cast<char>(reply[4]);
    }
    vs.StoredVin[kVinLength] = 0;
    // A read that stopped part way leaves characters of an earlier VIN in
    // place; they are not this vehicle's VIN, whatever the check says.
    return complete && CheckVin() == 0;
}

// The trial test request: service $01 PID $00 with the given first header byte.
bool trialTestPasses(uint8_t header, bool family3) {
    const uint8_t request[kFrame] = {0x01, header, 0x6A, 0xF1, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x00, 0x00, 0x04};
    uint8_t reply[kFrame] = {};
    clearReceive();
    link::WriteFrame(request);
    const int got = family3 ? link::ReadFrameLong(reply) : link::ReadFrameShort(reply);
    // The answer to the test request, with the header of the family tried.
    return got == 0 && link::replyTo(request, reply) == link::ModuleReply::answered() &&
           reply[1] + 0x20 == request[1] && reply[2] == request[2] + 1;
}

void writeTrialSwitch(uint8_t family) {
    uint8_t frame[kFrame] = {0x01, family, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF,   0xFF, 0xFF, 0x00, 0x80, 0x04};
    clearReceive();
    link::WriteFrame(frame);
}

int transliterate(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'H') return c - 'A' + 1;
    switch (c) {
    case 'J': return 1;
    case 'K': return 2;
    case 'L': return 3;
    case 'M': return 4;
    case 'N': return 5;
    case 'P': return 7;
    case 'R': return 9;
    default: break;
    }
    if (c >= 'S' && c <= 'Z') return c - 'S' + 2;
    return -1;  // not a VIN character (also I, O and Q)
}

}  // namespace

int SendVinRequest(const uint8_t* request, uint8_t* reply) {
    const bool family3 = link::state().ProtocolFamily == 3;
    if (family3) {
        for (int i = 0; i < 2; ++i) {
            uint8_t scratch[kFrame] = {};
            clearReceive();
            link::WriteFrame(kWakeUp);
            link::ReadFrameLong(scratch);
        }
    }
    size_t got = 0;
    for (int t = 0; t < kTries; ++t) {
        clearReceive();
        link::WriteFrame(request);
        link::clock().sleepMs(kSettleMs);
        got = link::port().read(reply, kFrame);
        if (got < static_cast<size_t>(kFrame)) {
            if (got == 0 && link::portDead()) break;  // no further try can be answered
            continue;
        }
        if (reply[0] != 0x01 || reply[14] != 0x04) continue;
        // Any frame in family 3 shows that the command link is there.
        if (family3) vinState().Family3CommandLink = true;
        // Only the reply to this request is taken: its block, packet or
        // character, which goes into the VIN, or its refusal, which ends the
        // tries. A reply to another request is no answer. A command $28
        // reply without a character (byte 4 zero) holds none of the VIN.
        const std::optional<link::ModuleReply> r = link::replyTo(request, reply);
        if (r && !r->isAnswered()) return 2;
        if (r && (!family3 || reply[4] != 0)) return 0;
    }
    return got == 0 ? 1 : 2;
}

int DetectProtocolByTrial() {
    link::LinkState& ls = link::state();
    uint8_t scratch[kFrame] = {};
    for (int pass = 0; pass < kTrialPasses && !link::portDead(); ++pass) {
        writeTrialSwitch(1);
        link::ReadFrameLong(scratch);
        if (trialTestPasses(0x68, false)) return ls.ProtocolFamily = 1;

        writeTrialSwitch(2);
        link::ReadFrameLong(scratch);
        if (trialTestPasses(0x61, false)) return ls.ProtocolFamily = 2;

        writeTrialSwitch(3);
        link::clock().sleepMs(kFamily3SwitchMs);
        if (link::ReadFrameLong(scratch) != 0) link::ReadFrameLong(scratch);
        if (trialTestPasses(0x68, true)) return ls.ProtocolFamily = 3;
    }
    ls.ProtocolFamily = 0;
    return kxcommon::DecodeNoFamily;
}

int CheckVin() {
    const char* vin = vinState().StoredVin;
    const char year = vin[9];
    if (year == 'U' || (year >= 'B' && year <= 'Q')) return 2;
    static constexpr int kWeights[kVinLength] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < kVinLength; ++i) {
        const int v = transliterate(vin[i]);
        if (v < 0) return 2;
        sum += v * kWeights[i];
    }
    const int r = sum % 11;
    const char check = vin[8];
    if (r == 10 && check == 'X') return 0;
    if (check == '0' + r) return 0;
    return 2;
}

int32_t GetVIN(VARIANT* VINnumber) {
    link::LinkState& ls = link::state();
    VinState& vs = vinState();
    SAFEARRAY* array = link::createResultArray(kxcommon::ResultSizeGetVIN);
    clearReceive();
    // What an earlier search found out about its vehicle's links does not
    // hold for the vehicle now behind the interface, which may be another.
    vs.Family3CommandLink = false;
    vs.VinSwitchedFamily = false;
    link::connection().forget();

    if (ls.InterfaceModelCode == kMultiProtocolModel && DetectProtocolByTrial() == kxcommon::DecodeNoFamily) {
        link::discardResultArray(array);
        return kxcommon::DecodeNoFamily;
    }
    link::clock().sleepMs(kSettleMs);

    bool accepted = false;
    if (ls.ProtocolFamily != 2 && ls.ProtocolFamily != 3) {
        switch (readFamily1Vin()) {
        case Family1Outcome::Accepted: accepted = true; break;
        case Family1Outcome::NoAnswer: link::discardResultArray(array); return 1;
        case Family1Outcome::NotFound: break;
        case Family1Outcome::SwitchToFamily3:
            link::SwitchKorvexa(3);
            link::clock().sleepMs(kFamily3SwitchMs);
            vs.VinSwitchedFamily = true;
            break;
        }
    }
    // Family 3 from the start, or after the switch; family 2 sends nothing.
    if (!accepted && ls.ProtocolFamily == 3) accepted = readFamily3Vin();

    if (accepted) {
        link::putResultText(array, 0, std::string_view(vs.StoredVin, kVinLength));
    } else {
        if (vs.VinSwitchedFamily) link::SwitchKorvexa(1);
        link::putResultText(array, 0, kNotDetected);
    }
    if (VINnumber != nullptr)
        link::storeResultArray(VINnumber, array);
    else
        link::discardResultArray(array);
    return 0;
}

int32_t GetVINfromVB(std::string_view vin) {
    VinState& vs = vinState();
    std::memset(vs.StoredVin, 0, sizeof vs.StoredVin);
    const size_t n = vin.size() < static_cast<size_t>(kVinLength) ? vin.size() : kVinLength;
    std::memcpy(vs.StoredVin, vin.data(), n);
    return CheckVin() == 0 ? 0 : 1;
}

}  // namespace quorin::services

namespace quorin::methods {

MethodResult GetVIN(Args& a) {
    return {services::GetVIN(a[0].ref), S_OK};
}

MethodResult GetVINfromVB(Args& a) {
    return {services::GetVINfromVB(kxcommon::u16ToCp1252(a[0].text)), S_OK};
}

}  // namespace quorin::methods
