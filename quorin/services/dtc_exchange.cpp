#include "quorin/services/dtc_exchange.h"

#include <cstring>
#include <utility>

#include "common/parameters.h"
#include "quorin/link/module_answers.h"
#include "quorin/link/vehicle_state.h"

namespace quorin::services::dtc {


bool TakenFrames::take(const uint8_t* f) {
    for (const auto& t : frames_)
        if (std::memcmp(t.data(), f, kFrameSize) == 0) return false;
    std::array<uint8_t, kFrameSize> copy;
    std::memcpy(copy.data(), f, kFrameSize);
    frames_.push_back(copy);
    return true;
}

ReplyWatch& replyWatch() {
    static ReplyWatch w;
    return w;
}

AskedRequest& underWay() { return replyWatch().asked.back(); }

namespace {
// A list of codes that each module answers with its own: services $03, $07,
// $13, and the freeze frame code.
bool codeList(Codes c) { return c == Codes::Stored || c == Codes::Pending || c == Codes::FreezeCode; }

// Whether a module lost its answer to `q`, a request each module answers
// with its own: a module silent to it that answered the same kind earlier in
// the connection (or that had to answer it), or any module heard silent to
// it while a damaged frame came, which may have been its answer. A module
// silent to a kind it never answered lacks it.
bool aModuleLostItsAnswer(const AskedRequest& q) {
    // A physical request whose module sent a damaged reply: the module is
    // there, and its answer lost.
    const uint8_t asked = q.frame[2];
    if (asked != link::kFunctionalTarget && !q.command && q.kind && q.damaged && q.foreign.test(asked) &&
        !q.spoke.test(asked))
        return true;
    if (!q.everyModule || !q.kind) return false;
    if (((link::answeredBefore(*q.kind) | q.mustAnswer) & ~q.spoke).any()) return true;
    return q.damaged && ((link::modulesHeardFunctionally() | q.foreign) & ~q.spoke).any();
}

}  // namespace

WatchedService::WatchedService() {
    link::RequestTrail before = std::move(replyWatch().trail);
    replyWatch() = {};
    replyWatch().before = std::move(before);
}

WatchedService::~WatchedService() {
    const ReplyWatch& w = replyWatch();
    bool missing = w.unanswered || w.cut || !w.anyAnswer;
    bool refused = w.refused;
    for (const AskedRequest& q : w.asked) {
        // Read until the car stopped sending, with every module heard in the
        // connection among those that spoke: no other module answers it. A
        // module heard that said nothing may have lost its first answer to
        // it; the next reading reads to its end again.
        if (q.kind && q.readToEnd && q.spoke.any() && q.frame[2] == link::kFunctionalTarget &&
            (link::modulesHeardFunctionally() & ~q.spoke).none())
            link::noteEveryModule(*q.kind);
        if (q.need == Need::Optional) {
            // A module that may lack a list says so by silence, or by a
            // refusal that says it; one that withholds it is there, and so
            // is one whose reply came damaged.
            if (q.withheld && codeList(q.codes)) refused = true;
            if (aModuleLostItsAnswer(q)) missing = true;
            continue;
        }
        if (!q.answered && !q.refused) missing = true;
        else if (aModuleLostItsAnswer(q)) missing = true;
        // A list refused by one module while others answered it is not whole.
        else if (q.refused && q.need == Need::Answer && (!q.answered || codeList(q.codes))) refused = true;
    }
    dtcState().LastReply = w.asked.empty() ? kxcommon::ReplyNotAsked
                           : missing       ? kxcommon::ReplyNone
                           : refused       ? kxcommon::ReplyRefused
                                           : kxcommon::ReplyAnswered;
    if (!missing && !w.asked.empty()) lesson_.keep();
}

void ask(const uint8_t* frame, Need need, Codes codes, std::optional<AnswerKind> kind) {
    ReplyWatch& w = replyWatch();
    w.trail.add(frame);
    AskedRequest q;
    std::memcpy(q.frame.data(), frame, kFrameSize);
    q.need = need;
    q.command = frame[12] == 0x07 && frame[13] == 0x08;
    q.codes = codes;
    q.kind = kind;
    q.place = w.recordPlace ? *w.recordPlace : ListPlace::request(w.asked.size());
    w.asked.push_back(std::move(q));
    link::WriteFrame(frame);
}

void askAgain(const uint8_t* frame) { link::WriteFrame(frame); }

bool moduleKnown(uint8_t m) { return m == kEngineModule || link::heardInExchange(m); }

Need physicalNeed(uint8_t m, AnswerKind kind) {
    return m == kEngineModule || link::answeredBefore(kind, m) ? Need::Answer : Need::Optional;
}

void leaveUnanswered() { replyWatch().unanswered = true; }

void cutAtBound() {
    replyWatch().cut = true;
    link::port().purge(true, false);
}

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
        if (!lacksWhatWasAsked(frame[9])) q.withheld = true;
    }
    w.anyAnswer = true;
    if (!q.command) {
        const uint8_t module = frame[3];
        q.spoke.set(module);
        if (q.kind && !link::noteReply(*q.kind, frame)) q.lacking.set(module);
    }
    if (m.late) return FrameRead::Other;
    return m.match == link::ReplyMatch::Answers ? FrameRead::Answer : FrameRead::Refusal;
}

namespace {
FrameRead classifyRead(int readResult, const uint8_t* buffer) {
    return readResult != 0 ? FrameRead::TimedOut : matchToRequest(buffer);
}
}  // namespace

FrameRead readShort(uint8_t* buffer) { return classifyRead(link::ReadFrameShort(buffer), buffer); }
FrameRead readLong(uint8_t* buffer) { return classifyRead(link::ReadFrameLong(buffer), buffer); }

FrameRead readOwn(uint8_t* buffer, FrameRead (*read)(uint8_t*)) {
    for (int frames = 0; frames < kMaxListFrames; ++frames) {
        const FrameRead t = read(buffer);
        if (t != FrameRead::Other) return t;
    }
    cutAtBound();
    return FrameRead::TimedOut;
}

namespace {
// Whether `f` answers or refuses a request of the service before this one,
// or the last service $01 request: a module still sending its late reply,
// no damaged one.
bool lateReplyOfEarlierService(const uint8_t* f) {
    const link::LinkState& ls = link::state();
    return replyWatch().before.match(f).match != link::ReplyMatch::Neither ||
           (ls.Mode01Asked && link::matchReply(ls.LastMode01Request.data(), f) != link::ReplyMatch::Neither);
}
}  // namespace

ModuleAnswers readAnswers(const AnswerReading& how, const std::function<bool(const uint8_t*)>& take) {
    ModuleAnswers got;
    std::bitset<256> ended;
    std::array<int, 256> frames{};
    bool anyFrame = false;
    bool wokeUp = false;
    const uint64_t discardedBefore = link::discardedBytes();
    const size_t request = replyWatch().asked.size() - 1;
    // The request under way (the vector does not grow while it is read).
    auto q = [request]() -> AskedRequest& { return replyWatch().asked[request]; };
    auto done = [&](bool toEnd) {
        q().readToEnd = toEnd;
        if (link::discardedBytes() != discardedBefore) q().damaged = true;
        return got;
    };
    for (int read = 0, total = 0;; ++read) {
        Frame f = {};
        FrameRead t;
        if (how.window == AnswerReading::Window::Plain) {
            const PlainRead r = plainRead(f);
            if (r.got > 0 && !r.whole()) q().damaged = true;  // bytes that make no frame
            t = r.read;
        } else {
            t = how.window == AnswerReading::Window::LongThenShort && read % 2 == 0 ? readLong(f) : readShort(f);
        }
        if (t == FrameRead::TimedOut) {
            if (!how.wakeUp || wokeUp || anyFrame) return done(true);
            // Nothing has answered yet: the vehicle may need waking.
            wokeUp = true;
            clearReceive();
            wakeUp();
            clearReceive();
            askAgain(q().frame.data());
            read |= 1;  // the request written again is read with the short window
            continue;
        }
        anyFrame = true;
        const uint8_t m = f[3];
        if (++frames[m] > how.moduleBound || ++total > how.moduleBound * kMaxModules) {
            cutAtBound();
            return done(false);
        }
        if (t == FrameRead::Other && replyWatch().trail.match(f).match == link::ReplyMatch::Neither &&
            !lateReplyOfEarlierService(f)) {
            // A frame of no request: a reply damaged on the way, perhaps a
            // module's answer.
            q().damaged = true;
            q().foreign.set(m);
        }
        if (t == FrameRead::Refusal) {
            got.refused.set(m);
            if (how.refusalEnds) ended.set(m);
        } else if (t == FrameRead::Answer && !ended.test(m)) {
            got.answered.set(m);
            if (!take(f)) ended.set(m);
        }
        if (how.untilEveryModuleSpoke && q().kind && link::everyModuleKnown(*q().kind) &&
            (link::answeredBefore(*q().kind) & ~got.spoke()).none())
            return done(false);
    }
}

PlainRead plainRead(uint8_t* buffer) {
    PlainRead r;
    r.got = link::port().read(buffer, kFrameSize);
    if (r.whole()) r.read = matchToRequest(buffer);
    return r;
}

void wakeUp() {
    link::WriteFrame(kWakeUp);
    Frame scratch = {};
    link::ReadFrameLong(scratch);
}

void clearReceive() { link::port().purge(true, false); }

void functionalFrame(uint8_t* f, uint8_t service, uint8_t pid, uint8_t length) {
    const uint8_t bytes[kFrameSize] = {0x01, link::state().ProtocolFamily == 2 ? uint8_t(0x61) : uint8_t(0x68),
                                       0x6A, 0xF1, service, pid, 0, 0, 0, 0, 0, length, 0x00, 0x00, 0x04};
    std::memcpy(f, bytes, kFrameSize);
}

void writeFunctional(uint8_t service, uint8_t pid, uint8_t length, Codes codes, std::optional<AnswerKind> kind) {
    Frame f;
    functionalFrame(f, service, pid, length);
    ask(f, Need::Answer, codes, kind);
}

void writeFunctionalList(uint8_t service, uint8_t pid, uint8_t length, Codes codes, AnswerKind kind) {
    writeFunctional(service, pid, length, codes, kind);
    underWay().everyModule = true;
}

namespace {
void physicalFrame(uint8_t* f, uint8_t module, uint8_t service, bool family2Byte) {
    const uint8_t bytes[kFrameSize] = {0x01, family2Byte ? uint8_t(0xC4) : uint8_t(0x6C), module, 0xF1, service, 0, 0, 0,
                                       0,    0,                                           0,      0x04, 0x0F,    0, 0x04};
    std::memcpy(f, bytes, kFrameSize);
}
}  // namespace

void writePhysical(uint8_t module, uint8_t service, bool family2Byte, Need need, Codes codes,
                   std::optional<AnswerKind> kind) {
    Frame f;
    physicalFrame(f, module, service, family2Byte);
    ask(f, need, codes, kind);
}

void writeCommand(uint8_t command, Need need, Codes codes) {
    const uint8_t f[kFrameSize] = {0x01, command, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x07, 0x08, 0x04};
    ask(f, need, codes);
}

void failureRecordFrame(uint8_t* f, uint8_t module, uint8_t record) {
    const uint8_t bytes[kFrameSize] = {0x01, 0x6C, module, 0xF1, 0x12, record, 0xFF, 0xFF,
                                       0,    0,    0,      0x07, 0x0F, 0x00,   0x04};
    std::memcpy(f, bytes, kFrameSize);
}

LampAnswers askLamp() {
    writeFunctionalList(0x01, 0x01, 0x05, Codes::None, AnswerKind::Lamp);
    link::clock().sleepMs(10);
    AnswerReading reading;
    reading.window = AnswerReading::Window::Plain;
    reading.untilEveryModuleSpoke = true;
    reading.moduleBound = kMaxOneFrame;
    LampAnswers a;
    a.got = readAnswers(reading, [&a](const uint8_t* f) {
        a.lamp |= f[6] & 0x80;
        if (f[6] & 0x7F) a.withCodes.set(f[3]);
        return true;
    });
    return a;
}

bool ffVin() {
    return link::vinState().StoredVin[0] != 0 && link::storedVinChar(2) == 'F' && link::storedVinChar(8) == 'F';
}

void collect(AskedRequest& q, uint16_t code, uint8_t tag, uint8_t module, const char* classText) {
    q.stored.push_back({{code, tag, module}, classText});
}

}  // namespace quorin::services::dtc
