// The code lists: the stored codes (with the code that caused the freeze
// frame, the modules' codes, the family 3 code commands and, in family 1, the
// failure records), the pending codes, and their texts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/requests.h"
#include "quorin/link/result_array.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/services/dtc.h"
#include "quorin/services/dtc_exchange.h"
#include "quorin/services/dtc_records.h"

namespace quorin::services {

namespace dtc {

// Takes the codes of a frame of q's answer into the list it belongs to (a
// request to one module alone belongs to the functional list it repeats); a
// copy of a frame taken before is not new and gives none, and a module's
// codes come from one request only, the first that brought them. A family 3
// command answers in one frame: once it has, a frame that names it is no
// more of its answer. False when nothing was taken.
bool takeCodes(AskedRequest& asked, const uint8_t* f) {
    auto& all = replyWatch().asked;
    const auto index = int16_t(&asked - all.data());
    AskedRequest& q = asked.aloneFor >= 0 ? all[size_t(asked.aloneFor)] : asked;
    const bool oneFrame = q.codes == Codes::FaultBytes || q.codes == Codes::CodePairs;
    if (oneFrame && q.taken.count() > 0) return false;
    if (!q.command) {
        int16_t& from = q.codesFrom[link::senderOf(f)];
        if (from >= 0 && from != index) return false;
        from = index;
    }
    if (!q.taken.take(f)) return false;
    auto pair = [f](int b) { return uint16_t(f[b] << 8 | f[b + 1]); };
    switch (q.codes) {
    case Codes::None: break;
    case Codes::FreezeCode:
        // The entry names the module that sent it: its freeze frame is that module's.
        if (pair(7) != 0) collect(q, pair(7), kTagFreezeFrameCode, link::senderOf(f), "1");
        break;
    case Codes::Stored:
        for (int b = 5; b <= 9; b += 2)
            if (pair(b) != 0) collect(q, pair(b), kTagStoredCode, 0, "0");
        break;
    case Codes::Pending:
        for (int b = 5; b <= 9; b += 2)
            if (pair(b) != 0) q.pending.push_back({pair(b), link::senderOf(f)});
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
// The pending codes are asked twice in family 3: a code the second request
// repeats from the first (the same module's) is listed once.
void layOutPending() {
    DtcState& s = dtcState();
    std::vector<PendingCode> earlier;
    for (const AskedRequest* q : inListOrder()) {
        for (const PendingCode& c : q->pending)
            if (std::find(earlier.begin(), earlier.end(), c) == earlier.end()) s.PendingDtcList.push_back(c.code);
        earlier.insert(earlier.end(), q->pending.begin(), q->pending.end());
    }
}

// A fresh ResultArray for a list of `count` entries: 10 elements, or one an
// entry when there are more.
SAFEARRAY* listArray(size_t count) {
    return link::createResultArray(std::max<uint32_t>(kxcommon::ResultSizeDTC, uint32_t(count)));
}

// Whether a frame of the answer to a list carries codes: a module with no
// more to send answers with a frame of none, which ends its answer.
bool carriesCodes(Codes codes, const uint8_t* f) {
    auto pair = [f](int b) { return f[b] != 0 || f[b + 1] != 0; };
    if (codes == Codes::FreezeCode) return pair(7);
    return pair(5) || pair(7) || pair(9);
}

// Reads the answers to the request under way (the freeze frame code, services
// $03, $07, $13) until the car stops sending, and takes their codes, every
// module's.
void readCodeFrames(const AnswerReading& how = {}) {
    readAnswers(how, [](const uint8_t* f) {
        AskedRequest& q = underWay();
        takeCodes(q, f);
        return carriesCodes(q.codes, f);
    });
}

// A functional list each module answers with its own, written and read; then
// each module of the car that said nothing to it and never answered its kind
// is asked alone, and its answer read the same way.
void readFunctionalList(uint8_t service, uint8_t pid, uint8_t length, Codes codes, AnswerKind kind,
                        const AnswerReading& how = {}) {
    writeFunctionalList(service, pid, length, codes, kind);
    const int list = int(replyWatch().asked.size()) - 1;
    readCodeFrames(how);
    AnswerReading alone = how;
    alone.wakeUp = false;
    askSilentModulesAlone([list](uint8_t m) { writeAlone(list, m); },
                          [&alone, kind] {
                              const uint8_t m = link::targetOf(underWay().frame.data());
                              alone.awaited = m;
                              readCodeFrames(alone);
                              if (underWay().spoke().none()) silentAlone(m, kind);
                          });
}

// Reads the one frame of a family 3 code command's answer and takes its codes.
void readCommandCodes(Heard (*read)(uint8_t*)) {
    Frame reply = {};
    const Heard h = readOwn(reply, read);
    if (h.underWay() && h.reply.isAnswered()) takeCodes(underWay(), reply);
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

namespace {

// The code that caused the freeze frame; several modules may answer. The
// wake-up is for a vehicle that has not answered yet.
void readFreezeCode() {
    AnswerReading freezeCode;
    freezeCode.wakeUp = true;
    freezeCode.refusalEnds = false;
    freezeCode.moduleBound = kMaxOneFrame;
    readFunctionalList(0x02, 0x02, 0x06, Codes::FreezeCode, AnswerKind::FreezeCode, freezeCode);
}

// Each module's count of the codes it stores, and its lamp (the lamp
// request): a module whose count says it has codes has the stored codes,
// and its silence to $03 is a lost answer, even in the connection's first
// reading. A refusal of the count is a whole answer. The lamp read here is
// the reading's, held from here on over the rest of its requests.
void readCountAndLamp(std::optional<LampHold>& lampKept) {
    const LampAnswers count = askLamp();
    replyWatch().asked[count.request].refusalWhole = true;
    for (size_t m = 0; m < count.withCodes.size(); ++m)
        if (count.withCodes.test(m)) link::connection().modules.noteHas(AnswerKind::StoredCodes, uint8_t(m));
    holdLamp(count);
    lampKept.emplace();
}

// Stored codes, service $03.
void readStoredList() {
    AnswerReading stored;
    if (link::state().ProtocolFamily == 3) stored.waitMs = 3000;
    readFunctionalList(0x03, 0x00, 0x04, Codes::Stored, AnswerKind::StoredCodes, stored);
}

// Module stored codes, service $13, each module asked alone: it answers,
// refuses, or lacks them. A module known to be there that says nothing and
// never answered them is asked once more before it is taken to lack them:
// one reply lost must not leave its codes out. Another address may have no
// module behind it. Where the car's modules are not read (an FF VIN), the
// engine module must answer: a car silent to it has stopped answering.
void readModuleCodes() {
    const int32_t family = link::state().ProtocolFamily;
    auto askModule = [&](uint8_t m) {
        const Need need = m == kEngineModule && !link::connection().modules.known() ? Need::Answer : Need::Judged;
        writePhysical(m, 0x13, family == 2, need, Codes::Stored, AnswerKind::ModuleCodes);
        readCodeFrames();
        if (underWay().spoke().none() && moduleKnown(m) && replyWatch().outcome != Outcome::Lost &&
            link::connection().modules.presence(AnswerKind::ModuleCodes, m) != link::Presence::Lacks) {
            // Asked again, it is waited for up to the long window: a slow
            // module answers there. Its part is the second request's: the
            // first one's silence is no lost answer.
            underWay().need = Need::Optional;
            writePhysical(m, 0x13, family == 2, need, Codes::Stored, AnswerKind::ModuleCodes);
            AnswerReading slow;
            slow.awaited = m;
            readCodeFrames(slow);
            if (underWay().spoke().none()) silentAlone(m, AnswerKind::ModuleCodes);
        }
    };
    if (family == 1)
        for (uint8_t m : kModuleAddressTable) askModule(m);
    else
        askModule(kEngineModule);
}

// Family 3 on the command link: command $10 twice to wake the link (its
// answers are purged), then once for its answer, then $2E, $32 and $33.
void readCommandLinkCodes() {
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

// The codes laid out, and their classes handed over: element i of the class
// array is the class of entry i; `returnFrameInfo` stays as the caller
// passed it when there is none. The count of every code read.
int32_t handOverStored(VARIANT* returnFrameInfo) {
    DtcState& s = dtcState();
    layOutStored();
    if (!s.StoredDtcList.empty() && returnFrameInfo) {
        SAFEARRAY* array = listArray(s.StoredDtcList.size());
        for (size_t i = 0; i < s.DtcClassText.size(); ++i) link::putResultText(array, int32_t(i), s.DtcClassText[i]);
        link::storeResultArray(returnFrameInfo, array);
    }
    return int32_t(s.StoredDtcList.size());
}

// One reading of the stored codes (GetDTCs).
int32_t readStoredCodes(VARIANT* returnFrameInfo) {
    WatchedService watched;
    // From the count on, the lamp it read stays held over the rest of the
    // reading's own requests.
    std::optional<LampHold> lampKept;
    const int32_t family = link::state().ProtocolFamily;
    const link::VinState& vin = link::vinState();
    link::port().purge(true, true);
    dtcState().StoredDtcList.clear();
    dtcState().DtcClassText.clear();
    if (vin.VinSwitchedFamily) link::SwitchKorvexa(1);

    // The car's modules answer the functional lists: they are read first.
    const bool lists = !vin.Family3CommandLink && !ffVin();
    if (lists && !modulesKnown()) {
        if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
        return 0;
    }
    FailureRecordReading records;
    if (family == 1 && !vin.VinSwitchedFamily) records.readAll();
    if (!vin.Family3CommandLink) {
        if (lists) {
            readFreezeCode();
            readCountAndLamp(lampKept);
            readStoredList();
        }
        if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
        if (link::state().ProtocolFamily != 3) readModuleCodes();
    }
    if (vin.VinSwitchedFamily) link::SwitchKorvexa(3);
    if (link::state().ProtocolFamily == 3 && vin.Family3CommandLink) readCommandLinkCodes();
    // The modules silent to their first record that have answered since.
    records.readModulesKnownSince();
    return handOverStored(returnFrameInfo);
}

}  // namespace

int32_t GetDTCs(VARIANT* returnFrameInfo) {
    // The first reading's classes go to the caller only when that reading
    // stands: one read again hands over its own (and the first's array is
    // freed).
    VARIANT first;
    VariantInit(&first);
    const int32_t count = readStoredCodes(returnFrameInfo ? &first : nullptr);
    // A reading lost while an address outside the modules answered it (a
    // module whose reply to their reading was lost, back since): that
    // address is asked its bitmap alone now, and when it joins the codes
    // are read again, with it.
    if (dtcState().LastReply == kxcommon::ReplyNone && link::askHeardNow()) {
        VariantClear(&first);
        return readStoredCodes(returnFrameInfo);
    }
    if (first.vt != VT_EMPTY) *returnFrameInfo = first;  // the caller's now
    return count;
}

int32_t GetpDTCs(VARIANT* /*returnPendDTCinfo: never written*/) {
    WatchedService watched;
    DtcState& s = dtcState();
    link::LinkState& ls = link::state();
    const link::VinState& vin = link::vinState();
    s.PendingDtcList.clear();
    // The lamp the reading's count read stays the reading's.
    const LampHold hold;

    // The car's modules answer the functional lists: they are read first.
    const bool lists = !vin.Family3CommandLink && (ls.ProtocolFamily == 3 || !ffVin());
    if (lists && !modulesKnown()) return 0;

    if (!vin.Family3CommandLink) {
        if (ls.ProtocolFamily == 3) {
            // The long window for the first frame, the short one after it;
            // the wake-up only while nothing has answered.
            clearReceive();
            AnswerReading pending;
            pending.window = AnswerReading::Window::LongFirst;
            pending.wakeUp = true;
            readFunctionalList(0x07, 0x00, 0x04, Codes::Pending, AnswerKind::PendingCodes, pending);
        }

        if (vin.VinSwitchedFamily) link::SwitchKorvexa(1);
        if (!ffVin()) readFunctionalList(0x07, 0x00, 0x04, Codes::Pending, AnswerKind::PendingCodes);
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
