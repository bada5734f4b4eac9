#include "quorin/services/dtc.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/reply_match.h"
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

// Reply loops that read "until a read times out" also end after as many
// frames as their list can take plus a small margin: a module that never stops
// sending cannot hold the caller's thread. The receive buffer is then purged
// and the reading goes on, but what it read is no whole answer (cutAtBound).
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
    size_t count() const { return frames_.size(); }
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

// The engine module's physical address: the one module the family 1 and 2
// requests are sent to even when nothing else is asked physically.
constexpr uint8_t kEngineModule = 0x10;

// Whether a request needs its answer, and what its refusal tells.
enum class Need {
    Answer,    // needs its answer; a refusal leaves the service without what it asked for (refused)
    Reply,     // needs a reply; a refusal is a whole one: what was asked is no longer kept
    Optional,  // may go unanswered: a module that may not exist, a record it may not keep
};

// The codes a frame of a list's answer carries.
enum class Codes {
    None,        // not a list: a late answer comes too late to be read
    FreezeCode,  // the code that caused the freeze frame (service $02 PID $02), bytes 7-8
    Stored,      // stored codes (services $03, $13): three pairs from byte 5
    Pending,     // pending codes (service $07): the same
    FaultBytes,  // family 3 commands $10 and $2E: single bytes from byte 2
    CodePairs,   // family 3 commands $32 and $33: byte pairs from byte 2
};
// A stored entry as collected, before it takes its place in the list.
struct Collected {
    StoredDtc entry;
    const char* classText;
};
struct AskedRequest {
    Need need = Need::Optional;
    bool command = false;  // a family 3 command: its replies name no module
    Codes codes = Codes::None;
    bool answered = false;
    bool refused = false;
    // Where its codes go in the list: the requests' own order, but for the
    // failure records, which keep the order of the modules and records
    // whenever a record is asked (recordPlace).
    int place = 0;
    // The frames of its answer taken so far, and the codes they gave. The
    // lists are laid out in the order of the requests, whenever each
    // frame came.
    TakenFrames taken;
    std::vector<Collected> stored;
    std::vector<uint16_t> pending;
};
// The places of the failure records in a list come before every other entry's.
constexpr int kAfterRecords = 1 << 16;

// What the vehicle does for the service under way, request by request. A
// frame is the reply of the request it matches (link::RequestTrail): a reply
// to another request, or one with a wrong echo, answers nothing, and a frame
// of an earlier request's reply that comes late is that request's, never the
// one under way. A request that needs an answer and gets none makes the
// whole service unanswered, and so does a reply that would not stop and was
// cut at its bound, and the answer of an earlier request that comes too late
// to be read; a refusal of a request whose data the service needs leaves it
// answered without that data (refused). A request that a vehicle may leave
// unanswered does neither. The scan tool's own answers (to the wake-up forms
// and the protocol switches) are no answer of the vehicle.
struct ReplyWatch {
    bool unanswered = false;  // the service is not answered, whatever its requests got
    bool anyAnswer = false;   // a request was answered or refused
    bool cut = false;         // a reply that would not stop was cut at its bound
    link::RequestTrail trail;
    std::vector<AskedRequest> asked;       // by their index in the trail
    int recordPlace = -1;                  // the place of the failure record under way, or -1
    std::bitset<256> modulesThatAnswered;  // the modules that answered or refused a request of this service
};
ReplyWatch& replyWatch() {
    static ReplyWatch w;
    return w;
}

// The request under way.
AskedRequest& underWay() { return replyWatch().asked.back(); }

// Watches one service from its start; at its end GetVehicleReply tells what
// the vehicle did: a request that needed an answer and got none leaves the
// service unanswered, one whose data was refused leaves it refused.
class WatchedService {
public:
    WatchedService() { replyWatch() = {}; }
    ~WatchedService() {
        const ReplyWatch& w = replyWatch();
        bool missing = w.unanswered || w.cut || !w.anyAnswer;
        bool refused = false;
        for (const AskedRequest& q : w.asked) {
            if (q.need == Need::Optional || q.answered) continue;
            if (!q.refused) missing = true;
            else if (q.need == Need::Answer) refused = true;
        }
        dtcState().LastReply = w.asked.empty() ? kxcommon::ReplyNotAsked
                               : missing       ? kxcommon::ReplyNone
                               : refused       ? kxcommon::ReplyRefused
                                               : kxcommon::ReplyAnswered;
    }
    WatchedService(const WatchedService&) = delete;
    WatchedService& operator=(const WatchedService&) = delete;
};

// Writes a request to the vehicle; the frames read from now on are matched
// to it first. `codes`: what a frame of its answer carries.
void ask(const uint8_t* frame, Need need, Codes codes = Codes::None) {
    ReplyWatch& w = replyWatch();
    w.trail.add(frame);
    AskedRequest q;
    q.need = need;
    q.command = frame[12] == 0x07 && frame[13] == 0x08;
    q.codes = codes;
    q.place = w.recordPlace >= 0 ? w.recordPlace : kAfterRecords + int(w.asked.size());
    w.asked.push_back(std::move(q));
    link::WriteFrame(frame);
}

// Writes the request under way once more (after a wake-up): an answer to
// either writing is its answer.
void askAgain(const uint8_t* frame) { link::WriteFrame(frame); }

// A module known to be there: the engine module, or one that answered (or
// refused) a request earlier in this service.
bool moduleKnown(uint8_t m) { return m == kEngineModule || replyWatch().modulesThatAnswered.test(m); }

// A physical request to module `m` needs its answer when the module is known
// to be there.
Need physicalNeed(uint8_t m) { return moduleKnown(m) ? Need::Answer : Need::Optional; }

// The service is not answered, whatever its requests got: a module stopped
// answering part way.
void leaveUnanswered() { replyWatch().unanswered = true; }

// A reply loop ended at its bound, the module still sending: what it sent is
// no whole answer. The rest is purged.
void cutAtBound() {
    replyWatch().cut = true;
    link::port().purge(true, false);
}

// What a framed read brought.
enum class FrameRead {
    TimedOut,
    Answer,   // the answer to the request under way
    Refusal,  // its refusal
    Other,    // a frame that neither answers nor refuses it
};

bool takeCodes(AskedRequest& q, const uint8_t* f);

// Matches a frame read to the requests of the service, and keeps what it
// was. A frame of a list's answer that comes late is still that list's: its
// codes go to its request. Any other late answer to a request that had none
// is an answer the service could not read: its data is lost, and the service
// not answered.
FrameRead matchToRequest(const uint8_t* frame) {
    ReplyWatch& w = replyWatch();
    const link::RequestTrail::Match m = w.trail.match(frame);
    if (m.match == link::ReplyMatch::Neither) return FrameRead::Other;
    AskedRequest& q = w.asked[size_t(m.request)];
    if (m.match == link::ReplyMatch::Answers) {
        if (m.late && q.codes != Codes::None) takeCodes(q, frame);
        else if (m.late && !q.answered) leaveUnanswered();
        q.answered = true;
    } else {
        q.refused = true;
    }
    w.anyAnswer = true;
    if (!q.command) w.modulesThatAnswered.set(frame[3]);
    if (m.late) return FrameRead::Other;
    return m.match == link::ReplyMatch::Answers ? FrameRead::Answer : FrameRead::Refusal;
}

FrameRead classifyRead(int readResult, const uint8_t* buffer) {
    return readResult != 0 ? FrameRead::TimedOut : matchToRequest(buffer);
}

// Framed reads of the vehicle's answers.
FrameRead readShort(uint8_t* buffer) { return classifyRead(link::ReadFrameShort(buffer), buffer); }
FrameRead readLong(uint8_t* buffer) { return classifyRead(link::ReadFrameLong(buffer), buffer); }

// Reads until the answer to the request under way, its refusal or a
// time-out: frames of other replies are read past, as many as a list can
// hold (a module that goes on sending them is cut at the bound).
FrameRead readOwn(uint8_t* buffer, FrameRead (*read)(uint8_t*)) {
    for (int frames = 0; frames < kMaxCodeFrames; ++frames) {
        const FrameRead t = read(buffer);
        if (t != FrameRead::Other) return t;
    }
    cutAtBound();
    return FrameRead::TimedOut;
}

// The wake-up form, and the tool's answer to it (not examined).
void wakeUp() {
    link::WriteFrame(kWakeUp);
    Frame scratch = {};
    link::ReadFrameLong(scratch);
}

// A functional request: every vehicle answers it, and its data is the service's.
void writeFunctional(uint8_t service, uint8_t pid, uint8_t length, Codes codes = Codes::None) {
    Frame f;
    functionalFrame(f, service, pid, length);
    ask(f, Need::Answer, codes);
}

void physicalFrame(uint8_t* f, uint8_t module, uint8_t service, bool family2Byte) {
    const uint8_t bytes[kFrameSize] = {0x01, family2Byte ? uint8_t(0xC4) : uint8_t(0x6C), module, 0xF1, service, 0, 0, 0,
                                       0,    0,                                           0,      0x04, 0x0F,    0, 0x04};
    std::memcpy(f, bytes, kFrameSize);
}

// Physical request to module `module`: byte 1 0x6C (0xC4 when `family2Byte`).
void writePhysical(uint8_t module, uint8_t service, bool family2Byte, Need need, Codes codes = Codes::None) {
    Frame f;
    physicalFrame(f, module, service, family2Byte);
    ask(f, need, codes);
}

// A family 3 command. The link answers every command it is sent; a command
// whose answer is not read needs none.
void writeCommand(uint8_t command, Need need, Codes codes) {
    const uint8_t f[kFrameSize] = {0x01, command, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x07, 0x08, 0x04};
    ask(f, need, codes);
}

void clearReceive() { link::port().purge(true, false); }

bool ffVin() {
    return vinState().StoredVin[0] != 0 && storedVinChar(2) == 'F' && storedVinChar(8) == 'F';
}

// One read of 15 bytes with the port's time-outs; the number of bytes that
// came. The answers of a clear and of the MIL request are 15 bytes.
size_t plainRead(uint8_t* buffer) {
    const size_t got = link::port().read(buffer, kFrameSize);
    if (got == static_cast<size_t>(kFrameSize)) matchToRequest(buffer);
    return got;
}

// The MIL request and its plain read.
int32_t askMil() {
    writeFunctional(0x01, 0x01, 0x05);
    link::clock().sleepMs(10);
    Frame reply = {};
    // Only the answer to the MIL request tells the lamp's state; the result
    // stays byte 6's top bit of whatever 15 bytes came.
    if (plainRead(reply) < static_cast<size_t>(kFrameSize)) return 0;
    // The vehicle answers service $01 on this link: a later scan knows it.
    if (underWay().answered) link::state().AnsweredMode01Pid = 0x01;
    return reply[6] & 0x80;
}

// Result of a clear from its plain read: 0 a whole frame, 2 a malformed or
// partial one, 1 nothing.
int32_t clearResult(const uint8_t* reply, size_t got) {
    if (got == static_cast<size_t>(kFrameSize)) return reply[0] == 0x01 && reply[14] == 0x04 ? 0 : 2;
    return got == 0 ? 1 : 2;
}

// Appends a stored entry with its class text; an entry beyond the list is
// refused. Element i of `array` receives the class of entry i.
void appendStored(SAFEARRAY* array, const Collected& c) {
    DtcState& s = dtcState();
    if (s.StoredDtcCount >= kDtcListSize) return;
    const int i = s.StoredDtcCount++;
    s.StoredDtcList[i] = c.entry;
    std::snprintf(s.DtcClassText[i], sizeof s.DtcClassText[i], "%s", c.classText);
    link::putResultText(array, i, c.classText);
}

void AddPendingDtc(uint16_t code) {
    DtcState& s = dtcState();
    if (s.PendingDtcCount >= kDtcListSize) return;
    s.PendingDtcList[s.PendingDtcCount++] = code;
}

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
void layOutStored(SAFEARRAY* array) {
    for (const AskedRequest* q : inListOrder())
        for (const Collected& c : q->stored) appendStored(array, c);
}
void layOutPending() {
    for (const AskedRequest* q : inListOrder())
        for (uint16_t code : q->pending) AddPendingDtc(code);
}

// A stored entry of request `q`; a code of 0x0000 is no code, but for the
// family 3 commands, which list every byte they send.
void collect(AskedRequest& q, uint16_t code, uint8_t tag, uint8_t module, const char* classText) {
    q.stored.push_back({{code, tag, module}, classText});
}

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

// Reads at most two frames of the answer to the request under way (services
// $03, $07, $13) and takes their codes; a time-out or the request's refusal
// ends. Frames of other replies are read past, and so is a copy of a frame
// read before; a module that sends nothing but copies would not stop: its
// reply is cut at the loop's bound. A frame of the answer that comes after
// the second is taken when it is read (matchToRequest).
void readCodeFrames() {
    int own = 0;
    for (int frames = 0; own < 2; ++frames) {
        if (frames == kMaxCodeFrames) return cutAtBound();
        Frame reply = {};
        const FrameRead t = readShort(reply);
        if (t == FrameRead::TimedOut || t == FrameRead::Refusal) return;
        if (t == FrameRead::Answer && takeCodes(underWay(), reply)) ++own;
    }
}

// Reads the one frame of a family 3 code command's answer and takes its codes.
void readCommandCodes(FrameRead (*read)(uint8_t*)) {
    Frame reply = {};
    if (readOwn(reply, read) == FrameRead::Answer) takeCodes(underWay(), reply);
}

void failureRecordFrame(uint8_t* f, uint8_t module, uint8_t record) {
    const uint8_t bytes[kFrameSize] = {0x01, 0x6C, module, 0xF1, 0x12, record, 0xFF, 0xFF,
                                       0,    0,    0,      0x07, 0x0F, 0x00,   0x04};
    std::memcpy(f, bytes, kFrameSize);
}

// What CollectDtcFrames got for one failure record.
enum class RecordReply {
    Read,     // the record's frames, up to its closing frame unless a read timed out first
    Refused,  // the module keeps no such record
    NoReply,  // nothing came
    Foreign,  // frames came, none of them the record's (replies to other requests, wrong echoes)
    Cut,      // the frames ran past what a record can hold: cut at the bound
};

// CollectDtcFrames for failure record `r` of module `m`; with Read, the last
// frame of the record read is in `reply` (the closing frame, bytes 6-7 = 00
// 02, unless a read timed out first). A module keeps as many records as it
// keeps: the one after its last may go unanswered.
RecordReply collectDtcFrames(uint8_t m, uint8_t r, uint8_t* reply) {
    Frame request;
    failureRecordFrame(request, m, r);
    ask(request, Need::Optional);
    std::memset(reply, 0, kFrameSize);
    // Frames of other replies before the record's own are read past.
    for (int frames = 0, other = 0;; ++frames) {
        if (frames == kMaxRecordFrames) {
            cutAtBound();
            return RecordReply::Cut;
        }
        const FrameRead t = readShort(reply);
        if (t == FrameRead::Refusal) return RecordReply::Refused;
        if (t == FrameRead::Answer) break;
        if (t == FrameRead::TimedOut) return other > 0 ? RecordReply::Foreign : RecordReply::NoReply;
        ++other;
    }
    for (int frames = 0; !(reply[6] == 0x00 && reply[7] == 0x02); ++frames) {
        if (frames == kMaxRecordFrames) {
            cutAtBound();
            return RecordReply::Cut;
        }
        Frame next = {};
        const FrameRead t = readShort(next);
        if (t == FrameRead::TimedOut) break;
        if (t == FrameRead::Answer) std::memcpy(reply, next, kFrameSize);
    }
    return RecordReply::Read;
}

// How a module's failure records ended.
enum class RecordsEnd {
    Refused,        // a record was refused: the module keeps no such record
    SilentAtFirst,  // record 0 got no reply: no module there, one without records, or one gone silent
    Silent,         // a later record got no reply: it keeps no more (or stopped answering: told);
                    // or all ten were read
    Other,          // a record cut at its bound, or frames of no record: the reading is not answered
};

// The failure records of module `i` of the table, from record 0, as far as
// it keeps them; each record found goes to the list at its place.
RecordsEnd readModuleRecords(size_t i) {
    const uint8_t m = kModuleAddressTable[i];
    ReplyWatch& w = replyWatch();
    RecordsEnd end = RecordsEnd::Silent;
    for (uint8_t r = 0; r <= 9; ++r) {
        w.recordPlace = int(i) * 16 + r;
        Frame reply;
        RecordReply got = collectDtcFrames(m, r, reply);
        // Asked once more: a record whose reply was lost from a module known
        // to be there (the engine module, or one that answered in this
        // reading), and one that brought frames none of which is its own.
        // One reply lost, or a frame sent amiss, must not end a module's
        // records.
        if ((got == RecordReply::NoReply && moduleKnown(m)) || got == RecordReply::Foreign)
            got = collectDtcFrames(m, r, reply);
        // Frames again, none of them the record's: the module has not said
        // it keeps no more records.
        if (got == RecordReply::Foreign) leaveUnanswered();
        // Still no reply after the module gave its record before: it keeps no
        // more records, or it has stopped answering. Asked for that record
        // again, a module that no longer answers with its own record leaves
        // the reading unanswered.
        if (got == RecordReply::NoReply && r > 0) {
            Frame previous;
            const RecordReply again = collectDtcFrames(m, uint8_t(r - 1), previous);
            if (again == RecordReply::NoReply || again == RecordReply::Foreign) leaveUnanswered();
        }
        // No reply, a refusal, or a record cut off at its bound end the
        // module's records: a module that does not stop after one record
        // would not after the next.
        if (got != RecordReply::Read) {
            end = got == RecordReply::Refused   ? RecordsEnd::Refused
                  : got != RecordReply::NoReply ? RecordsEnd::Other
                  : r == 0                      ? RecordsEnd::SilentAtFirst
                                                : RecordsEnd::Silent;
            break;
        }
        if (reply[6] == 0x00 && reply[7] == 0x02 && (reply[8] != 0 || reply[9] != 0))
            collect(underWay(), uint16_t(reply[8] << 8 | reply[9]), r, m, "2");
    }
    w.recordPlace = -1;
    return end;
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
    Frame bitmapRequest;
    std::memcpy(bitmapRequest, request, kFrameSize);
    clearReceive();
    ask(request, Need::Answer);

    // The wake-up is for a vehicle that has not answered yet: once any frame
    // came, a time-out means nothing more is sent.
    bool wokeUp = false;
    bool anyFrame = false;
    TakenFrames taken;  // the bitmaps and the PID answers of this reading
    for (int frames = 0;; ++frames) {
        if (frames == kMaxBitmaps) return cutAtBound();
        Frame bitmap = {};
        if (readShort(bitmap) == FrameRead::TimedOut) {
            if (wokeUp || anyFrame) return;
            wokeUp = true;
            clearReceive();
            wakeUp();
            clearReceive();
            askAgain(request);  // the PID it last carried: nothing has answered, so PID 0
            if (readShort(bitmap) == FrameRead::TimedOut) return;
        }
        anyFrame = true;
        // Only the answer to the PID 0 request is a bitmap. A frame this
        // reading has taken already (a module's bitmap again) is no other
        // module's bitmap.
        if (link::matchReply(bitmapRequest, bitmap) != link::ReplyMatch::Answers || !taken.take(bitmap)) continue;

        bool lastReadBroughtFrame = true;  // the bitmap itself when no PID is requested
        for (uint8_t pid = 0x02; pid <= 0x1F; ++pid) {
            if (!params::bitmapHasPid(bitmap + 1, pid)) continue;  // bitmap in bytes 7 to 10
            request[5] = pid;
            clearReceive();
            // The bitmap said the vehicle keeps this PID: it needs its answer.
            ask(request, Need::Answer);
            Frame reply = {};
            const FrameRead t = readLong(reply);
            lastReadBroughtFrame = t != FrameRead::TimedOut;
            // Only the answer for this PID carries its value; a refusal carries none.
            if (t != FrameRead::Answer) continue;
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
// to the closing frame. The module kept the record when the codes were read:
// it needs an answer; its refusal says the record is gone, a whole answer.
void readFailureRecord(RecordSink& sink, uint8_t module, uint8_t record) {
    Frame request;
    failureRecordFrame(request, module, record);
    ask(request, Need::Reply);
    Frame frame = {};
    if (readOwn(frame, readShort) != FrameRead::Answer) return;  // the opening frame is not decoded
    TakenFrames taken;
    taken.take(frame);
    for (int frames = 0;; ++frames) {
        if (frames == kMaxRecordFrames) return cutAtBound();
        const FrameRead t = readShort(frame);
        if (t == FrameRead::TimedOut) return;
        if (t != FrameRead::Answer) continue;  // no frame of this record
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

    // Failure records of the family 1 modules. A module silent to its first
    // record may have no module behind it; one that answers later in the
    // reading is there, and is asked again for its records then (they keep
    // their place in the list). Once the car has said with a refusal that a
    // module keeps no such record, a module that is there and stays silent
    // has stopped answering the service.
    std::vector<size_t> silentAtFirst;
    bool carRefuses = false;
    if (ls.ProtocolFamily == 1 && !vin.VinSwitchedFamily) {
        for (size_t i = 0; i < std::size(kModuleAddressTable); ++i) {
            const RecordsEnd end = readModuleRecords(i);
            carRefuses = carRefuses || end == RecordsEnd::Refused;
            if (end == RecordsEnd::SilentAtFirst && !moduleKnown(kModuleAddressTable[i])) silentAtFirst.push_back(i);
        }
    }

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
                if (frames == kMaxCodeFrames) {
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
    for (size_t i : silentAtFirst) {
        if (!moduleKnown(kModuleAddressTable[i])) continue;
        if (readModuleRecords(i) == RecordsEnd::SilentAtFirst && carRefuses) leaveUnanswered();
    }

    layOutStored(array);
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
            writeFunctional(0x07, 0x00, 0x04, Codes::Pending);
            // As for the freeze frame code: the wake-up only while nothing has answered.
            bool wokeUp = false;
            bool anyFrame = false;
            for (int frames = 0;; frames += 2) {
                if (frames >= kMaxCodeFrames) {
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
        writePhysical(kEngineModule, 0x14, ls.ProtocolFamily == 2, Need::Answer);
        link::clock().sleepMs(10);
        const size_t got = plainRead(reply);
        return clearResult(reply, got);
    }

    Frame request;
    functionalFrame(request, 0x04, 0x00, 0x04);
    ask(request, Need::Answer);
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
        askAgain(request);
        link::clock().sleepMs(10);
        if (readLong(reply) != FrameRead::TimedOut) return 0;
    }
    return 1;
}

int32_t ClearFreezeAndFail() {
    WatchedService watched;
    link::state().ProtocolFamily = 2;
    writePhysical(kEngineModule, 0x14, true, Need::Answer);
    link::clock().sleepMs(50);
    Frame reply = {};
    const size_t got = plainRead(reply);
    return clearResult(reply, got);
}

int32_t CheckMIL() {
    WatchedService watched;
    if (ffVin()) return 0;
    // A vehicle the tool reaches on family 1 only, while the tool is switched
    // to family 3 for its command link, is asked on family 1, as the code
    // reading asks it, and the tool is switched back.
    const bool switchFamily = vinState().VinSwitchedFamily && link::state().ProtocolFamily == 3;
    if (switchFamily) link::SwitchKorvexa(1);
    const int32_t lamp = askMil();
    if (switchFamily) link::SwitchKorvexa(3);
    return lamp;
}

int32_t GetVehicleReply() { return dtcState().LastReply; }

}  // namespace quorin::services

// Dispatch forms.
namespace quorin::methods {

MethodResult ClearFreezeAndFail(Args&) { return {services::ClearFreezeAndFail()}; }

MethodResult ClearDTC(Args&) { return {services::ClearDTC()}; }

MethodResult GetAndDisplayDTC(Args& a) {
    services::GetAndDisplayDTC(a[0].ref);
    return {};
}

MethodResult GetAndDisplayPDTC(Args& a) {
    services::GetAndDisplayPDTC(a[0].ref);
    return {};
}

MethodResult FrameIn(Args& a) {
    services::FrameIn(a[0].i);
    return {};
}

MethodResult FreezeFrame(Args& a) {
    services::FreezeFrame(a[0].ref, a[1].text);
    return {};
}

MethodResult GetDTCs(Args& a) { return {services::GetDTCs(a[0].ref)}; }

MethodResult GetpDTCs(Args& a) { return {services::GetpDTCs(a[0].ref)}; }

MethodResult CheckMIL(Args&) { return {services::CheckMIL()}; }

MethodResult GetVehicleReply(Args&) { return {services::GetVehicleReply()}; }

}  // namespace quorin::methods
