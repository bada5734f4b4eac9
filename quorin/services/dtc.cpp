#include "quorin/services/dtc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/family3.h"
#include "quorin/params/mode01.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "quorin/services/methods.h"
#include "quorin/tables/decoders.h"

namespace quorin::services {

using link::storedVinChar;
using link::VinState;
using link::vinState;

namespace {

using link::kFrameSize;
using Frame = uint8_t[kFrameSize];

// The 18 physical module addresses of family 1, in the order they are asked.
constexpr uint8_t kModuleAddressTable[18] = {0x10, 0x18, 0x28, 0x40, 0x41, 0x42, 0x58, 0x60, 0x80,
                                             0x81, 0x91, 0x98, 0xA0, 0xA4, 0xA8, 0xB0, 0xC0, 0xC1};

constexpr uint8_t kNegative = 0x7F;

// Reply loops that read "until a read times out" also end after as many
// frames as their list can take plus a small margin: a module that never stops
// sending cannot hold the caller's thread. The receive buffer is then purged
// and the reading goes on with what was read, as after a time-out.
constexpr int kReplyMargin = 4;
constexpr int kFreezeFrameRecords = int(kxcommon::ResultSizeFreezeFrame) / int(kxcommon::RecordFieldCount);
// The freeze frame code and the pending codes: one code or more a frame.
constexpr int kMaxCodeFrames = kDtcListSize + kReplyMargin;
// A failure record: one parameter a frame, as many as the freeze frame view holds.
constexpr int kMaxRecordFrames = kFreezeFrameRecords + kReplyMargin;
// Freeze frame bitmaps: one from each module.
constexpr int kMaxBitmaps = int(sizeof kModuleAddressTable) + kReplyMargin;

// The frames one reply has brought so far. A frame identical to one already
// taken (a module sending the same frame again) is not new: it adds no code
// and no record. It still counts towards the loop's bound.
class TakenFrames {
public:
    // True when `f` is new; it is then taken.
    bool take(const uint8_t* f) {
        for (const auto& t : frames_)
            if (std::memcmp(t.data(), f, kFrameSize) == 0) return false;
        std::array<uint8_t, kFrameSize> copy;
        std::memcpy(copy.data(), f, kFrameSize);
        frames_.push_back(copy);
        return true;
    }

private:
    std::vector<std::array<uint8_t, kFrameSize>> frames_;
};

// A vehicle request of the functional kind: byte 1 is 0x61 in family 2, 0x68 otherwise.
void functionalFrame(uint8_t* f, uint8_t service, uint8_t pid, uint8_t length) {
    const uint8_t bytes[kFrameSize] = {0x01, link::state().ProtocolFamily == 2 ? uint8_t(0x61) : uint8_t(0x68),
                                       0x6A, 0xF1, service, pid, 0, 0, 0, 0, 0, length, 0x00, 0x00, 0x04};
    std::memcpy(f, bytes, kFrameSize);
}

// The wake-up form of the freeze frame code request (byte 1 always 0x68).
constexpr uint8_t kWakeUp[kFrameSize] = {0x01, 0x68, 0x6A, 0xF1, 0x02, 0x02, 0, 0, 0, 0, 0, 0x06, 0x40, 0x00, 0x04};

// What the vehicle does for the service under way: whether a request was
// written to it, and whether it answered one. The scan tool's own answers (to
// the wake-up forms and the protocol switches) are no answer of the vehicle.
struct ReplyWatch {
    bool asked = false;
    bool answered = false;
};
ReplyWatch& replyWatch() {
    static ReplyWatch w;
    return w;
}

// Watches one service from its start; at its end GetVehicleReply tells what
// the vehicle did.
class WatchedService {
public:
    WatchedService() { replyWatch() = {}; }
    ~WatchedService() {
        const ReplyWatch& w = replyWatch();
        dtcState().LastReply = !w.asked      ? kxcommon::ReplyNotAsked
                               : w.answered ? kxcommon::ReplyAnswered
                                            : kxcommon::ReplyNone;
    }
    WatchedService(const WatchedService&) = delete;
    WatchedService& operator=(const WatchedService&) = delete;
};

// Writes a request to the vehicle.
void ask(const uint8_t* frame) {
    replyWatch().asked = true;
    link::WriteFrame(frame);
}

// Framed reads of the vehicle's answers (0 with a frame, 1 on a time-out).
int takeShort(uint8_t* buffer) {
    const int r = link::ReadFrameShort(buffer);
    if (r == 0) replyWatch().answered = true;
    return r;
}
int takeLong(uint8_t* buffer) {
    const int r = link::ReadFrameLong(buffer);
    if (r == 0) replyWatch().answered = true;
    return r;
}

// The wake-up form, and the tool's answer to it (not examined).
void wakeUp() {
    link::WriteFrame(kWakeUp);
    Frame scratch = {};
    link::ReadFrameLong(scratch);
}

void writeFunctional(uint8_t service, uint8_t pid, uint8_t length) {
    Frame f;
    functionalFrame(f, service, pid, length);
    ask(f);
}

// Physical request to module `module`: byte 1 0x6C (0xC4 when `family2Byte`).
void writePhysical(uint8_t module, uint8_t service, bool family2Byte) {
    const uint8_t f[kFrameSize] = {0x01, family2Byte ? uint8_t(0xC4) : uint8_t(0x6C), module, 0xF1, service, 0, 0, 0,
                                   0,    0,                                           0,      0x04, 0x0F,    0, 0x04};
    ask(f);
}

void writeCommand(uint8_t command) {
    const uint8_t f[kFrameSize] = {0x01, command, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x07, 0x08, 0x04};
    ask(f);
}

void clearReceive() { link::port().purge(true, false); }

bool ffVin() {
    return vinState().StoredVin[0] != 0 && storedVinChar(2) == 'F' && storedVinChar(8) == 'F';
}

// One read of 15 bytes with the port's time-outs; the number of bytes that
// came. The answer of a clear is 15 bytes.
size_t plainRead(uint8_t* buffer) {
    const size_t got = link::port().read(buffer, kFrameSize);
    if (got == static_cast<size_t>(kFrameSize)) replyWatch().answered = true;
    return got;
}

// Result of a clear from its plain read: 0 a whole frame, 2 a malformed or
// partial one, 1 nothing.
int32_t clearResult(const uint8_t* reply, size_t got) {
    if (got == static_cast<size_t>(kFrameSize)) return reply[0] == 0x01 && reply[14] == 0x04 ? 0 : 2;
    return got == 0 ? 1 : 2;
}

// Appends a stored entry with its class text; an entry beyond the list is
// refused. Element i of `array` receives the class of entry i.
void appendStored(SAFEARRAY* array, uint16_t code, uint8_t tag, uint8_t module, const char* classText) {
    DtcState& s = dtcState();
    if (s.StoredDtcCount >= kDtcListSize) return;
    const int i = s.StoredDtcCount++;
    s.StoredDtcList[i] = {code, tag, module};
    std::snprintf(s.DtcClassText[i], sizeof s.DtcClassText[i], "%s", classText);
    link::putResultText(array, i, classText);
}

// AddStoredDtc: a code of 0x0000 is no code.
void AddStoredDtc(SAFEARRAY* array, uint8_t high, uint8_t low, uint8_t tag, const char* classText) {
    if (high == 0 && low == 0) return;
    appendStored(array, uint16_t(high << 8 | low), tag, 0, classText);
}

void AddPendingDtc(uint8_t high, uint8_t low) {
    if (high == 0 && low == 0) return;
    DtcState& s = dtcState();
    if (s.PendingDtcCount >= kDtcListSize) return;
    s.PendingDtcList[s.PendingDtcCount++] = uint16_t(high << 8 | low);
}

// Reads at most two frames of codes (services $03, $07, $13); a time-out or a
// negative reply ends. `take` receives each new frame.
template <typename Take>
void readCodeFrames(Take take) {
    TakenFrames taken;
    for (int k = 0; k < 2; ++k) {
        Frame reply = {};
        if (takeShort(reply) != 0 || reply[4] == kNegative) return;
        if (taken.take(reply)) take(reply);
    }
}

void addStoredCodes(SAFEARRAY* array, const uint8_t* f) {
    for (int b = 5; b <= 9; b += 2) AddStoredDtc(array, f[b], f[b + 1], kTagStoredCode, "0");
}

void addPendingCodes(const uint8_t* f) {
    for (int b = 5; b <= 9; b += 2) AddPendingDtc(f[b], f[b + 1]);
}

// CollectDtcFrames for failure record `r` of module `m`: 2 on a time-out or a
// negative first frame; otherwise 0 with the last frame read in `reply` (the
// closing frame, bytes 6-7 = 00 02, unless a read timed out first), or 3 when
// the record's frames ran past what a record can hold (the port purged).
constexpr int kRecordCutOff = 3;
int collectDtcFrames(uint8_t m, uint8_t r, uint8_t* reply) {
    const uint8_t request[kFrameSize] = {0x01, 0x6C, m, 0xF1, 0x12, r, 0xFF, 0xFF, 0, 0, 0, 0x07, 0x0F, 0x00, 0x04};
    ask(request);
    std::memset(reply, 0, kFrameSize);
    if (takeShort(reply) != 0 || reply[4] == kNegative) return 2;
    for (int frames = 0; !(reply[6] == 0x00 && reply[7] == 0x02); ++frames) {
        if (frames == kMaxRecordFrames) {
            clearReceive();
            return kRecordCutOff;
        }
        Frame next = {};
        if (takeShort(next) != 0) break;
        std::memcpy(reply, next, kFrameSize);
    }
    return 0;
}

// Family 3 commands $10 and $2E: single bytes from byte 2, up to 0xFE or 0xFD.
void takeFaultBytes(SAFEARRAY* array, const uint8_t* f) {
    if (f[11] == 1) return;
    for (int b = 2; b <= 9; ++b) {
        if (f[b] == 0xFE || f[b] == 0xFD) return;
        appendStored(array, f[b], kTagStoredCode, 0, "FD");
    }
}

// Family 3 commands $32 and $33: byte pairs from byte 2, up to a pair holding 0xFE.
void takeCodePairs(SAFEARRAY* array, const uint8_t* f) {
    if (f[11] <= 1) return;
    for (int b = 2; b <= 8; b += 2) {
        if (f[b] == 0xFE || f[b + 1] == 0xFE) return;
        appendStored(array, uint16_t(f[b] << 8 | f[b + 1]), kTagStoredCode, 0, "0");
    }
}

// Big-endian number of `count` bytes from `from`.
float bigEndian(const uint8_t* from, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | from[i];
    return static_cast<float>(v);
}

// Appends the record a decoder just built to the freeze frame array.
struct RecordSink {
    SAFEARRAY* array;
    VARIANT* target;
    bool emitted = false;

    void emit() {
        params::ParamState& ps = params::paramState();
        ps.RecordWriteIndex += kxcommon::RecordFieldCount;
        if (link::state().ProtocolFamily == 2)
            params::EmitParameterRecordZeroBlank(array, target, ps.RecordWriteIndex);
        else
            params::EmitParameterRecord(array, target, ps.RecordWriteIndex);
        emitted = true;
    }
};

// The freeze frame: the support bitmap of service $02 and each PID it marks,
// again for every further module that sends a bitmap.
void readFreezeFrame(RecordSink& sink) {
    const int family = link::state().ProtocolFamily;
    Frame request;
    functionalFrame(request, 0x02, 0x00, 0x06);
    clearReceive();
    ask(request);

    // The wake-up is for a vehicle that has not answered yet: once any frame
    // came, a time-out means nothing more is sent.
    bool wokeUp = false;
    bool anyFrame = false;
    TakenFrames taken;  // the bitmaps and the PID answers of this reading
    for (int frames = 0;; ++frames) {
        if (frames == kMaxBitmaps) {
            clearReceive();
            return;
        }
        Frame bitmap = {};
        if (takeShort(bitmap) != 0) {
            if (wokeUp || anyFrame) return;
            wokeUp = true;
            clearReceive();
            wakeUp();
            clearReceive();
            ask(request);  // the PID it last carried
            if (takeShort(bitmap) != 0) return;
        }
        anyFrame = true;
        // A frame this reading has taken already (a module's bitmap again, or
        // a PID answer that came once more) is no other module's bitmap.
        if (!taken.take(bitmap)) continue;

        bool lastReadBroughtFrame = true;  // the bitmap itself when no PID is requested
        for (uint8_t pid = 0x02; pid <= 0x1F; ++pid) {
            if (!params::bitmapHasPid(bitmap + 1, pid)) continue;  // bitmap in bytes 7 to 10
            request[5] = pid;
            clearReceive();
            ask(request);
            Frame reply = {};
            lastReadBroughtFrame = takeLong(reply) == 0;
            if (!lastReadBroughtFrame) continue;
            taken.take(reply);

            int32_t counter = 0;
            int32_t result = kxcommon::DecodeNotSupported;
            if (family == 3) {
                params::paramState().ScanMode = false;
                result = params::DecodeFamily3Mode01(static_cast<int32_t>(0x23100000u | pid), kxcommon::UnitsEnglish,
                                                     counter, 1, 1, 0.0f, reply);
            } else if (family == 1 || family == 2) {
                // Data bytes from byte 7, as many as the length says beyond the
                // header, service, PID and frame number; other lengths carry no value.
                const int count = reply[11] - 6;
                if (count < 1 || count > 4) continue;
                params::paramState().ScanMode = false;
                result = params::DecodeMode01(static_cast<int32_t>(0x01100000u | pid), kxcommon::UnitsEnglish, counter,
                                              1, 1, bigEndian(reply + 7, count));
            }
            // Without a family there is no decoder for these codes: no record.
            if (result == kxcommon::DecodeOk) sink.emit();
        }
        if (!lastReadBroughtFrame) return;
    }
}

// A family 1 failure record: the opening frame, then one parameter a frame up
// to the closing frame.
void readFailureRecord(RecordSink& sink, uint8_t module, uint8_t record) {
    const uint8_t request[kFrameSize] = {0x01, 0x6C, module, 0xF1, 0x12, record, 0xFF, 0xFF,
                                         0,    0,    0,      0x07, 0x0F, 0x00,   0x04};
    ask(request);
    Frame frame = {};
    if (takeShort(frame) != 0) return;  // the opening frame is not decoded
    TakenFrames taken;
    taken.take(frame);
    for (int frames = 0;; ++frames) {
        if (frames == kMaxRecordFrames) {
            clearReceive();
            return;
        }
        if (takeShort(frame) != 0) return;
        if (frame[6] == 0x00 && frame[7] == 0x02) return;  // the closing frame
        if (!taken.take(frame)) continue;
        const int count = frame[11] - 7;
        if (count < 1 || count > 3) continue;  // no value in this frame
        const uint16_t id = uint16_t(frame[6] << 8 | frame[7]);
        const float raw = bigEndian(frame + 8, count);
        int32_t counter = 0;
        int32_t result;
        if (id < 0x100)
            result = params::DecodeMode01(static_cast<int32_t>(0x01100000u | id), kxcommon::UnitsEnglish, counter, 1,
                                          1, raw);
        else
            result = tables::DecodeFamily1Mode22(static_cast<int32_t>(0x01E00000u | id), kxcommon::UnitsEnglish,
                                                 counter, 1, raw);
        if (result == kxcommon::DecodeOk) sink.emit();
    }
}

// Texts of a code list into a fresh ResultArray of 10.
void displayCodes(VARIANT* target, int count, const char* noneText, const uint16_t* codes,
                  const char (*classes)[3]) {
    SAFEARRAY* array = link::createResultArray(kxcommon::ResultSizeDTC);
    if (count == 0) {
        link::putResultText(array, 0, noneText);
    } else {
        const int n = std::min<int>(count, kxcommon::ResultSizeDTC);
        for (int i = 0; i < n; ++i) {
            if (codes[i] == 0) continue;
            if (classes && std::strcmp(classes[i], "FD") == 0) {
                char text[8];
                std::snprintf(text, sizeof text, "%X", unsigned(codes[i]));
                link::putResultText(array, i, text);
            } else {
                link::putResultText(array, i, FormatDtc(codes[i]));
            }
        }
    }
    if (target)
        link::storeResultArray(target, array);
    else
        link::discardResultArray(array);
}

}  // namespace

DtcState& dtcState() {
    static DtcState state;
    return state;
}

void resetDtcState() { dtcState() = DtcState{}; }

std::string FormatDtc(uint16_t code) {
    static const char kLetters[4] = {'P', 'C', 'B', 'U'};
    char text[8];
    std::snprintf(text, sizeof text, "%c%u%03X", kLetters[code >> 14], unsigned((code >> 12) & 0x3),
                  unsigned(code & 0xFFF));
    return text;
}

int32_t GetDTCs(VARIANT* returnFrameInfo) {
    WatchedService watched;
    DtcState& s = dtcState();
    link::LinkState& ls = link::state();
    const VinState& vin = vinState();
    SAFEARRAY* array = link::createResultArray(kxcommon::ResultSizeDTC);
    link::port().purge(true, true);
    s.StoredDtcCount = 0;
    if (vin.VinSwitchedFamily) link::SwitchKorvexa(1);

    // Failure records of the family 1 modules.
    if (ls.ProtocolFamily == 1 && !vin.VinSwitchedFamily) {
        for (uint8_t m : kModuleAddressTable) {
            for (uint8_t r = 0; r <= 9; ++r) {
                Frame reply;
                // A record cut off at its bound ends the module's records, as
                // a negative reply does: a module that does not stop after one
                // record would not after the next.
                if (collectDtcFrames(m, r, reply) != 0 || reply[4] == kNegative) break;
                if (reply[6] == 0x00 && reply[7] == 0x02 && (reply[8] != 0 || reply[9] != 0))
                    appendStored(array, uint16_t(reply[8] << 8 | reply[9]), r, m, "2");
            }
        }
    }

    if (!vin.Family3CommandLink) {
        if (!ffVin()) {
            // The code that caused the freeze frame; several modules may answer.
            // The wake-up is for a vehicle that has not answered yet: once any
            // frame came, the next time-out ends the step.
            Frame request;
            functionalFrame(request, 0x02, 0x02, 0x06);
            ask(request);
            bool wokeUp = false;
            bool anyFrame = false;
            TakenFrames taken;
            for (int frames = 0;; ++frames) {
                if (frames == kMaxCodeFrames) {
                    clearReceive();
                    break;
                }
                Frame reply = {};
                if (takeShort(reply) != 0) {
                    if (wokeUp || anyFrame) break;
                    wokeUp = true;
                    wakeUp();
                    ask(request);
                    continue;
                }
                anyFrame = true;
                if (reply[4] == kNegative || !taken.take(reply)) continue;
                AddStoredDtc(array, reply[7], reply[8], kTagFreezeFrameCode, "1");
            }

            // Stored codes, service $03.
            writeFunctional(0x03, 0x00, 0x04);
            if (ls.ProtocolFamily == 3) link::clock().sleepMs(3000);
            readCodeFrames([&](const uint8_t* f) { addStoredCodes(array, f); });
        }

        if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
        if (ls.ProtocolFamily != 3) {
            // Module stored codes, service $13.
            if (ls.ProtocolFamily == 1) {
                for (uint8_t m : kModuleAddressTable) {
                    writePhysical(m, 0x13, false);
                    readCodeFrames([&](const uint8_t* f) { addStoredCodes(array, f); });
                }
            } else {
                writePhysical(0x10, 0x13, ls.ProtocolFamily == 2);
                readCodeFrames([&](const uint8_t* f) { addStoredCodes(array, f); });
            }
        }
    }

    if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
    if (ls.ProtocolFamily == 3 && vin.Family3CommandLink) {
        Frame reply = {};
        writeCommand(0x10);
        link::clock().sleepMs(100);
        writeCommand(0x10);
        link::clock().sleepMs(100);
        clearReceive();
        writeCommand(0x10);
        if (takeShort(reply) == 0) takeFaultBytes(array, reply);

        clearReceive();
        writeCommand(0x2E);
        if (takeShort(reply) == 0) takeFaultBytes(array, reply);

        for (uint8_t command : {uint8_t(0x32), uint8_t(0x33)}) {
            clearReceive();
            writeCommand(command);
            if (takeLong(reply) == 0) takeCodePairs(array, reply);
        }
    }

    if (s.StoredDtcCount > 0 && returnFrameInfo)
        link::storeResultArray(returnFrameInfo, array);
    else
        link::discardResultArray(array);  // returnFrameInfo stays as the caller passed it
    s.StoredDtcCount = std::min<uint8_t>(s.StoredDtcCount, 10);
    return s.StoredDtcCount;
}

int32_t GetpDTCs(VARIANT* /*returnPendDTCinfo: never written*/) {
    WatchedService watched;
    DtcState& s = dtcState();
    link::LinkState& ls = link::state();
    const VinState& vin = vinState();
    s.PendingDtcCount = 0;

    if (!vin.Family3CommandLink) {
        if (ls.ProtocolFamily == 3) {
            clearReceive();
            writeFunctional(0x07, 0x00, 0x04);
            // As for the freeze frame code: the wake-up only while nothing has answered.
            bool wokeUp = false;
            bool anyFrame = false;
            TakenFrames taken;
            for (int frames = 0;; frames += 2) {
                if (frames >= kMaxCodeFrames) {
                    clearReceive();
                    break;
                }
                Frame reply = {};
                if (takeLong(reply) != 0) {
                    if (wokeUp || anyFrame) break;
                    wokeUp = true;
                    wakeUp();
                    writeFunctional(0x07, 0x00, 0x04);
                    if (takeShort(reply) != 0) break;
                }
                anyFrame = true;
                if (reply[4] == kNegative) break;
                if (taken.take(reply)) addPendingCodes(reply);
                if (takeShort(reply) != 0 || reply[4] == kNegative) break;
                if (taken.take(reply)) addPendingCodes(reply);
            }
        }

        if (vin.VinSwitchedFamily) link::SwitchKorvexa(1);
        if (!ffVin()) {
            writeFunctional(0x07, 0x00, 0x04);
            readCodeFrames([](const uint8_t* f) { addPendingCodes(f); });
        }
    }

    if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
    s.PendingDtcCount = std::min<uint8_t>(s.PendingDtcCount, 10);
    return s.PendingDtcCount;
}

void GetAndDisplayDTC(VARIANT* passDTC) {
    const DtcState& s = dtcState();
    uint16_t codes[kDtcListSize];
    for (int i = 0; i < kDtcListSize; ++i) codes[i] = s.StoredDtcList[i].code;
    displayCodes(passDTC, s.StoredDtcCount, "No Trouble Codes Detected", codes, s.DtcClassText);
}

void GetAndDisplayPDTC(VARIANT* passPDTC) {
    const DtcState& s = dtcState();
    displayCodes(passPDTC, s.PendingDtcCount, "No Pending Trouble Codes Detected", s.PendingDtcList, nullptr);
}

void FrameIn(int32_t DTCFrame) { dtcState().FreezeFrameIndex = DTCFrame; }

void FreezeFrame(VARIANT* returnData, const std::u16string& /*FFpassData: not used*/) {
    WatchedService watched;
    const DtcState& s = dtcState();
    params::paramState().RecordWriteIndex = 0;
    SAFEARRAY* array = link::createResultArray(kxcommon::ResultSizeFreezeFrame);
    RecordSink sink{array, returnData};

    if (s.StoredDtcCount > 0) {
        if (vinState().VinSwitchedFamily) link::SwitchKorvexa(1);
        // An index the host did not take from the list reads nothing.
        const int32_t i = s.FreezeFrameIndex;
        if (i >= 0 && i < s.StoredDtcCount && i < kDtcListSize) {
            const StoredDtc& e = s.StoredDtcList[i];
            if (e.tag == kTagFreezeFrameCode)
                readFreezeFrame(sink);
            else if (link::state().ProtocolFamily == 1)
                readFailureRecord(sink, e.module, e.tag);
        }
    }
    // returnData holds the array only when a record was emitted.
    if (!sink.emitted) link::discardResultArray(array);
}

int32_t ClearDTC() {
    WatchedService watched;
    link::LinkState& ls = link::state();
    if (vinState().VinSwitchedFamily && ls.ProtocolFamily == 3) link::SwitchKorvexa(1);

    Frame reply = {};
    if (ffVin()) {
        writePhysical(0x10, 0x14, ls.ProtocolFamily == 2);
        link::clock().sleepMs(10);
        const size_t got = plainRead(reply);
        return clearResult(reply, got);
    }

    writeFunctional(0x04, 0x00, 0x04);
    link::clock().sleepMs(10);
    const size_t got = plainRead(reply);
    if (got == static_cast<size_t>(kFrameSize)) return clearResult(reply, got);

    // No answer or a partial one: wake the vehicle and clear again, twice at
    // most. No port, or one whose device has gone, will answer no attempt.
    for (int attempt = 0; attempt < 2 && !link::portDead(); ++attempt) {
        clearReceive();
        link::WriteFrame(kWakeUp);
        link::clock().sleepMs(3000);
        Frame scratch = {};
        link::ReadFrameLong(scratch);
        clearReceive();
        writeFunctional(0x04, 0x00, 0x04);
        link::clock().sleepMs(10);
        if (takeLong(reply) == 0) return 0;
    }
    return 1;
}

int32_t ClearFreezeAndFail() {
    WatchedService watched;
    link::state().ProtocolFamily = 2;
    writePhysical(0x10, 0x14, true);
    link::clock().sleepMs(50);
    Frame reply = {};
    const size_t got = plainRead(reply);
    return clearResult(reply, got);
}

int32_t CheckMIL() {
    WatchedService watched;
    if (ffVin()) return 0;
    writeFunctional(0x01, 0x01, 0x05);
    link::clock().sleepMs(10);
    Frame reply = {};
    if (link::port().read(reply, kFrameSize) < static_cast<size_t>(kFrameSize)) return 0;
    // Only the answer to the MIL request tells the lamp's state; the result
    // stays byte 6's top bit of whatever 15 bytes came.
    if (reply[0] == 0x01 && reply[14] == 0x04 && reply[4] == 0x41 && reply[5] == 0x01) replyWatch().answered = true;
    return reply[6] & 0x80;
}

int32_t GetVehicleReply() { return dtcState().LastReply; }

}  // namespace quorin::services

// Dispatch forms.
namespace quorin::methods {

MethodResult ClearFreezeAndFail(Args&) { return {services::ClearFreezeAndFail()}; }

MethodResult ClearDTC(Args&) { return {services::ClearDTC()}; }

MethodResult GetAndDisplayDTC(Args& a) {
    services::GetAndDisplayDTC(a.at(0).ref);
    return {};
}

MethodResult GetAndDisplayPDTC(Args& a) {
    services::GetAndDisplayPDTC(a.at(0).ref);
    return {};
}

MethodResult FrameIn(Args& a) {
    services::FrameIn(a.at(0).i);
    return {};
}

MethodResult FreezeFrame(Args& a) {
    services::FreezeFrame(a.at(0).ref, a.at(1).text);
    return {};
}

MethodResult GetDTCs(Args& a) { return {services::GetDTCs(a.at(0).ref)}; }

MethodResult GetpDTCs(Args& a) { return {services::GetpDTCs(a.at(0).ref)}; }

MethodResult CheckMIL(Args&) { return {services::CheckMIL()}; }

MethodResult GetVehicleReply(Args&) { return {services::GetVehicleReply()}; }

}  // namespace quorin::methods
