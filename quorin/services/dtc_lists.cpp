// The code lists: the stored codes (with the code that caused the freeze
// frame, the modules' codes, the family 3 code commands and, in family 1, the
// failure records), the pending codes, and their texts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/result_array.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/services/dtc.h"
#include "quorin/services/dtc_exchange.h"
#include "quorin/services/dtc_records.h"

namespace quorin::services {

namespace dtc {

// Takes the codes of a frame of q's answer; a copy of a frame taken before
// is not new and gives none. A family 3 command answers in one frame: once
// it has, a frame that names it is no more of its answer. False when
// nothing was taken.
bool takeCodes(AskedRequest& q, const uint8_t* f) {
    const bool oneFrame = q.codes == Codes::FaultBytes || q.codes == Codes::CodePairs;
    if (oneFrame && q.taken.count() > 0) return false;
    if (!q.taken.take(f)) return false;
    auto pair = [f](int b) { return uint16_t(f[b] << 8 | f[b + 1]); };
    switch (q.codes) {
    case Codes::None: break;
    case Codes::FreezeCode:
        if (pair(7) != 0) collect(q, pair(7), kTagFreezeFrameCode, 0, "1");
        break;
    case Codes::Stored:
        for (int b = 5; b <= 9; b += 2)
            if (pair(b) != 0) collect(q, pair(b), kTagStoredCode, 0, "0");
        break;
    case Codes::Pending:
        for (int b = 5; b <= 9; b += 2)
            if (pair(b) != 0) q.pending.push_back(pair(b));
        break;
    case Codes::FaultBytes:
        // Single bytes from byte 2, up to 0xFE or 0xFD; length 1 carries none.
        if (f[11] == 1) break;
        for (int b = 2; b <= 9 && f[b] != 0xFE && f[b] != 0xFD; ++b) collect(q, f[b], kTagStoredCode, 0, "FD");
        break;
    case Codes::CodePairs:
        // Byte pairs from byte 2, up to a pair holding 0xFE.
        if (f[11] <= 1) break;
        for (int b = 2; b <= 8 && f[b] != 0xFE && f[b + 1] != 0xFE; b += 2) collect(q, pair(b), kTagStoredCode, 0, "0");
        break;
    }
    return true;
}

}  // namespace dtc

namespace {

using namespace dtc;

// The service's requests in the order their codes take in the lists.
std::vector<const AskedRequest*> inListOrder() {
    std::vector<const AskedRequest*> requests;
    for (const AskedRequest& q : replyWatch().asked) requests.push_back(&q);
    std::stable_sort(requests.begin(), requests.end(),
                     [](const AskedRequest* a, const AskedRequest* b) { return a->place < b->place; });
    return requests;
}

// The stored and pending codes of the service's requests: the lists the
// host reads.
void layOutStored() {
    DtcState& s = dtcState();
    for (const AskedRequest* q : inListOrder())
        for (const Collected& c : q->stored) {
            s.StoredDtcList.push_back(c.entry);
            s.DtcClassText.emplace_back(c.classText);
        }
}
void layOutPending() {
    DtcState& s = dtcState();
    for (const AskedRequest* q : inListOrder()) s.PendingDtcList.insert(s.PendingDtcList.end(), q->pending.begin(), q->pending.end());
}

// A fresh ResultArray for a list of `count` entries: 10 elements, or one an
// entry when there are more.
SAFEARRAY* listArray(size_t count) {
    return link::createResultArray(std::max<uint32_t>(kxcommon::ResultSizeDTC, uint32_t(count)));
}

// Reads the frames of the answer to the request under way (services $03,
// $07, $13) until the car stops sending, and takes their codes; a time-out or
// the request's refusal ends. Frames of other replies are read past, and so
// is a copy of a frame read before; a reply that runs past what a car can
// hold would not stop: it is cut at the loop's bound.
void readCodeFrames() {
    for (int frames = 0;; ++frames) {
        if (frames == kMaxListFrames) return cutAtBound();
        Frame reply = {};
        const FrameRead t = readShort(reply);
        if (t == FrameRead::TimedOut || t == FrameRead::Refusal) return;
        if (t == FrameRead::Answer) takeCodes(underWay(), reply);
    }
}

// Reads the one frame of a family 3 code command's answer and takes its codes.
void readCommandCodes(FrameRead (*read)(uint8_t*)) {
    Frame reply = {};
    if (readOwn(reply, read) == FrameRead::Answer) takeCodes(underWay(), reply);
}

// Texts of a code list into a fresh ResultArray (listArray).
void displayCodes(VARIANT* target, const char* noneText, const std::vector<uint16_t>& codes,
                  const std::vector<std::string>* classes) {
    SAFEARRAY* array = listArray(codes.size());
    if (codes.empty()) link::putResultText(array, 0, noneText);
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == 0) continue;
        if (classes && i < classes->size() && (*classes)[i] == "FD") {
            char text[8];
            std::snprintf(text, sizeof text, "%X", unsigned(codes[i]));
            link::putResultText(array, int32_t(i), text);
        } else {
            link::putResultText(array, int32_t(i), FormatDtc(codes[i]));
        }
    }
    if (target)
        link::storeResultArray(target, array);
    else
        link::discardResultArray(array);
}

}  // namespace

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
    const link::VinState& vin = link::vinState();
    link::port().purge(true, true);
    s.StoredDtcList.clear();
    s.DtcClassText.clear();
    if (vin.VinSwitchedFamily) link::SwitchKorvexa(1);

    // Failure records of the family 1 modules.
    FailureRecordReading records;
    if (ls.ProtocolFamily == 1 && !vin.VinSwitchedFamily) records.readAll();

    if (!vin.Family3CommandLink) {
        if (!ffVin()) {
            // The code that caused the freeze frame; several modules may answer.
            // The wake-up is for a vehicle that has not answered yet: once any
            // frame came, the next time-out ends the step.
            Frame request;
            functionalFrame(request, 0x02, 0x02, 0x06);
            ask(request, Need::Answer, Codes::FreezeCode);
            bool wokeUp = false;
            bool anyFrame = false;
            for (int frames = 0;; ++frames) {
                if (frames == kMaxModuleFrames) {
                    cutAtBound();
                    break;
                }
                Frame reply = {};
                const FrameRead t = readShort(reply);
                if (t == FrameRead::TimedOut) {
                    if (wokeUp || anyFrame) break;
                    wokeUp = true;
                    wakeUp();
                    askAgain(request);
                    continue;
                }
                anyFrame = true;
                // Only a module's answer carries its code; a refusal carries none.
                if (t == FrameRead::Answer) takeCodes(underWay(), reply);
            }

            // Stored codes, service $03.
            writeFunctional(0x03, 0x00, 0x04, Codes::Stored);
            if (ls.ProtocolFamily == 3) link::clock().sleepMs(3000);
            readCodeFrames();
        }

        if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
        if (ls.ProtocolFamily != 3) {
            // Module stored codes, service $13. The engine module, and a
            // module that answered earlier in this reading, answer; another
            // address may have no module behind it.
            if (ls.ProtocolFamily == 1) {
                for (uint8_t m : kModuleAddressTable) {
                    writePhysical(m, 0x13, false, physicalNeed(m), Codes::Stored);
                    readCodeFrames();
                }
            } else {
                writePhysical(kEngineModule, 0x13, ls.ProtocolFamily == 2, Need::Answer, Codes::Stored);
                readCodeFrames();
            }
        }
    }

    if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
    if (ls.ProtocolFamily == 3 && vin.Family3CommandLink) {
        // Command $10 twice to wake the link (its answers are purged), then
        // once for its answer.
        writeCommand(0x10, Need::Optional, Codes::None);
        link::clock().sleepMs(100);
        writeCommand(0x10, Need::Optional, Codes::None);
        link::clock().sleepMs(100);
        clearReceive();
        writeCommand(0x10, Need::Answer, Codes::FaultBytes);
        readCommandCodes(readShort);

        clearReceive();
        writeCommand(0x2E, Need::Answer, Codes::FaultBytes);
        readCommandCodes(readShort);

        for (uint8_t command : {uint8_t(0x32), uint8_t(0x33)}) {
            clearReceive();
            writeCommand(command, Need::Answer, Codes::CodePairs);
            readCommandCodes(readLong);
        }
    }

    // The modules silent to their first record that have answered since.
    records.readModulesKnownSince();

    layOutStored();
    // Element i of the class array is the class of entry i; returnFrameInfo
    // stays as the caller passed it when there is none.
    if (!s.StoredDtcList.empty() && returnFrameInfo) {
        SAFEARRAY* array = listArray(s.StoredDtcList.size());
        for (size_t i = 0; i < s.DtcClassText.size(); ++i) link::putResultText(array, int32_t(i), s.DtcClassText[i]);
        link::storeResultArray(returnFrameInfo, array);
    }
    return int32_t(s.StoredDtcList.size());
}

int32_t GetpDTCs(VARIANT* /*returnPendDTCinfo: never written*/) {
    WatchedService watched;
    DtcState& s = dtcState();
    link::LinkState& ls = link::state();
    const link::VinState& vin = link::vinState();
    s.PendingDtcList.clear();

    if (!vin.Family3CommandLink) {
        if (ls.ProtocolFamily == 3) {
            clearReceive();
            writeFunctional(0x07, 0x00, 0x04, Codes::Pending);
            // As for the freeze frame code: the wake-up only while nothing has answered.
            bool wokeUp = false;
            bool anyFrame = false;
            for (int frames = 0;; frames += 2) {
                if (frames >= kMaxListFrames) {
                    cutAtBound();
                    break;
                }
                Frame reply = {};
                FrameRead t = readLong(reply);
                if (t == FrameRead::TimedOut) {
                    if (wokeUp || anyFrame) break;
                    wokeUp = true;
                    wakeUp();
                    Frame request;
                    functionalFrame(request, 0x07, 0x00, 0x04);
                    askAgain(request);
                    t = readShort(reply);
                    if (t == FrameRead::TimedOut) break;
                }
                anyFrame = true;
                if (t == FrameRead::Refusal) break;
                // Only a frame of its answer carries its codes.
                if (t == FrameRead::Answer) takeCodes(underWay(), reply);
                t = readShort(reply);
                if (t == FrameRead::TimedOut || t == FrameRead::Refusal) break;
                if (t == FrameRead::Answer) takeCodes(underWay(), reply);
            }
        }

        if (vin.VinSwitchedFamily) link::SwitchKorvexa(1);
        if (!ffVin()) {
            writeFunctional(0x07, 0x00, 0x04, Codes::Pending);
            readCodeFrames();
        }
    }

    if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
    layOutPending();
    return int32_t(s.PendingDtcList.size());
}

void GetAndDisplayDTC(VARIANT* passDTC) {
    const DtcState& s = dtcState();
    std::vector<uint16_t> codes;
    for (const StoredDtc& e : s.StoredDtcList) codes.push_back(e.code);
    displayCodes(passDTC, "No Trouble Codes Detected", codes, &s.DtcClassText);
}

void GetAndDisplayPDTC(VARIANT* passPDTC) {
    const DtcState& s = dtcState();
    displayCodes(passPDTC, "No Pending Trouble Codes Detected", s.PendingDtcList, nullptr);
}

}  // namespace quorin::services
