#include "quorin/services/dtc_exchange.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "common/parameters.h"
#include "quorin/link/connection.h"
#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"

namespace quorin::services::dtc {

using link::CarModules;
using link::connection;
using link::Reach;

bool TakenFrames::take(const uint8_t* f) {
    for (const auto& t : frames_)
        if (std::memcmp(t.data(), f, kFrameSize) == 0) return false;
    std::array<uint8_t, kFrameSize> copy;
    std::memcpy(copy.data(), f, kFrameSize);
    frames_.push_back(copy);
    return true;
}

namespace {
struct LampHeld {
    bool held = false;
    uint64_t written = 0;  // link::framesWritten() when it was held
    HeldLamp lamp;
};

// The trouble-code services' part of the connection (link::Connection).
struct DtcPart final : link::ServicesPart {
    ReplyWatch watch;
    LampHeld lamp;
};

DtcPart& part() {
    std::unique_ptr<link::ServicesPart>& p = connection().services;
    if (!p) p = std::make_unique<DtcPart>();
    return static_cast<DtcPart&>(*p);
}

LampHeld& lampHeld() { return part().lamp; }
}  // namespace

ReplyWatch& replyWatch() { return part().watch; }

void ReplyWatch::worsen(Outcome o) { outcome = std::max(outcome, o); }

AskedRequest& underWay() { return replyWatch().asked.back(); }

namespace {

// A list of codes that each module answers with its own: services $03, $07,
// $13, and the freeze frame code.
bool codeList(Codes c) { return c == Codes::Stored || c == Codes::Pending || c == Codes::FreezeCode; }

// The module a reply of `q` counts for: its sender, or module 0 for a family
// 3 command, whose replies name none.
uint8_t senderOf(const AskedRequest& q, const uint8_t* frame) { return q.command ? 0 : link::senderOf(frame); }

// The modules of the car expected to answer functional list `q`: every
// module, for the lamp those whose bitmap marks PID $01; none known to lack
// its kind.
Modules expectedFor(const AskedRequest& q) {
    const CarModules& car = connection().modules;
    const Modules with = *q.kind == AnswerKind::Lamp ? car.withPid(0x01) : car.all();
    return with & ~car.lacking(*q.kind);
}

// The request that asked module `m` alone what list `list` asked, or -1.
int aloneRequest(size_t list, uint8_t m) {
    const auto& asked = replyWatch().asked;
    for (size_t i = list + 1; i < asked.size(); ++i)
        if (asked[i].aloneFor == int(list) && link::targetOf(asked[i].frame.data()) == m) return int(i);
    return -1;
}

// Module `m`'s part of functional list `list`, judged by what it has: its
// reply to the list, else its reply asked alone.
ModuleReply judgedPart(size_t list, uint8_t m) {
    const AskedRequest& q = replyWatch().asked[list];
    const int alone = q.replies[m].isSilent() ? aloneRequest(list, m) : -1;
    if (alone < 0) return connection().modules.judge(*q.kind, m, q.replies[m], Reach::Functional);
    const AskedRequest& a = replyWatch().asked[size_t(alone)];
    if (a.lostInPlaceOf(m, false)) return ModuleReply::damaged();  // its answer may have been that
    return connection().modules.judge(*q.kind, m, a.replies[m], Reach::Alone);
}

// What functional list `list` came to, module by module: each module of the
// car that has it (or may) answered, refused, or lacks it; a module that has
// it and said nothing lost its answer, and no module answering is no answer.
// A stray address among the replies (an address outside the car's modules)
// is a lost answer: it may have stood for a module's.
Outcome judgeList(size_t list) {
    const AskedRequest& q = replyWatch().asked[list];
    Modules judged = expectedFor(q) | q.spoke();
    for (size_t i = list + 1; i < replyWatch().asked.size(); ++i) {
        const AskedRequest& a = replyWatch().asked[i];
        if (a.aloneFor != int(list)) continue;
        judged |= a.spoke();
        if (a.foreign.any()) return Outcome::Lost;
    }
    if (q.foreign.any()) return Outcome::Lost;
    Outcome outcome = Outcome::Answered;
    bool anySpoke = false;
    for (size_t m = 0; m < judged.size(); ++m) {
        if (!judged.test(m)) continue;
        const ModuleReply part = judgedPart(list, uint8_t(m));
        anySpoke = anySpoke || part.spoke();
        if (part.lost()) return Outcome::Lost;
        if (part.isRefused() && !q.refusalWhole) outcome = Outcome::Refused;
    }
    return anySpoke ? outcome : Outcome::Lost;
}

// A physical request's part, judged by what its module has: a lack is
// whole; silence from a module that has it, or a damaged reply in its place
// (a frame of no request, from it or from another address), is a lost
// answer: its silence shows nothing.
ModuleReply judgeAlone(const AskedRequest& q) {
    const uint8_t m = link::targetOf(q.frame.data());
    if (q.lostInPlaceOf(m, true)) return ModuleReply::damaged();
    return connection().modules.judge(*q.kind, m, q.replies[m], Reach::Alone);
}

// What request `i` came to for the service.
Outcome judgeRequest(size_t i) {
    const AskedRequest& q = replyWatch().asked[i];
    if (q.need == Need::Judged) {
        if (q.everyModule) return judgeList(i);
        // Asked again, its module's part is the later request's.
        const auto& asked = replyWatch().asked;
        for (size_t j = i + 1; j < asked.size(); ++j)
            if (asked[j].frame == q.frame) return Outcome::Answered;
        const ModuleReply part = judgeAlone(q);
        return part.isLacking() ? Outcome::Answered : outcomeOf(part);
    }
    const Modules spoke = q.spoke();
    bool answered = false, refused = false, withheld = false;
    for (size_t m = 0; m < spoke.size(); ++m) {
        if (!spoke.test(m)) continue;
        const ModuleReply r = q.replies[m];
        answered = answered || r.isAnswered();
        refused = refused || !r.isAnswered();
        withheld = withheld || r.isRefused();
    }
    // A physical request whose module sent a damaged reply, or another
    // address's in its place: the module's answer is lost.
    const uint8_t to = link::targetOf(q.frame.data());
    const bool lostPhysical = to != link::kFunctionalTarget && !q.command && q.kind && q.lostInPlaceOf(to, true);
    if (q.need == Need::Optional) {
        // A module that may lack a list says so by silence, or by a refusal
        // that says it; one that withholds it is there.
        if (lostPhysical) return Outcome::Lost;
        return withheld && codeList(q.codes) ? Outcome::Refused : Outcome::Answered;
    }
    if (spoke.none() || lostPhysical) return Outcome::Lost;
    if (refused && q.need == Need::Answer && (!answered || codeList(q.codes))) return Outcome::Refused;
    return Outcome::Answered;
}

}  // namespace

WatchedService::WatchedService() {
    link::RequestTrail before = std::move(replyWatch().trail);
    replyWatch() = {};
    replyWatch().before = std::move(before);
}

WatchedService::~WatchedService() {
    ReplyWatch& w = replyWatch();
    bool anySpoke = false;
    for (size_t i = 0; i < w.asked.size(); ++i) {
        anySpoke = anySpoke || w.asked[i].spoke().any();
        if (w.asked[i].aloneFor < 0) w.worsen(judgeRequest(i));
    }
    if (!w.asked.empty() && !anySpoke) w.worsen(Outcome::Lost);
    dtcState().LastReply = w.outcome == Outcome::Lost       ? kxcommon::ReplyNone
                           : w.asked.empty()                ? kxcommon::ReplyNotAsked
                           : w.outcome == Outcome::Refused ? kxcommon::ReplyRefused
                                                            : kxcommon::ReplyAnswered;
    if (w.outcome != Outcome::Lost && !w.asked.empty()) lesson_.keep();
}

bool modulesKnown() {
    if (link::readModules()) return true;
    leaveUnanswered();
    return false;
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

bool moduleKnown(uint8_t m) {
    if (m == kEngineModule || connection().modules.isModule(m)) return true;
    for (const AskedRequest& q : replyWatch().asked)
        if (!q.command && q.replies[m].spoke()) return true;
    return false;
}

void leaveUnanswered() { replyWatch().worsen(Outcome::Lost); }

void cutAtBound() {
    replyWatch().worsen(Outcome::Lost);
    link::port().purge(true, false);
}

Heard matchToRequest(const uint8_t* frame) {
    ReplyWatch& w = replyWatch();
    Heard h;
    h.frame = true;
    h.module = link::senderOf(frame);
    const link::RequestTrail::Match m = w.trail.match(frame);
    if (!m.reply) {
        h.reply = ModuleReply::damaged();
        return h;
    }
    AskedRequest& q = w.asked[size_t(m.request)];
    const uint8_t module = senderOf(q, frame);
    // A functional request answered from an address outside the car's
    // modules: no module's reply, but damage (it may be a module whose
    // reply to their reading was lost; it is asked alone at the next need).
    // A stray's frames are read past.
    if (!q.command && link::targetOf(q.frame.data()) == link::kFunctionalTarget && !connection().modules.heardFrom(module)) {
        h.reply = ModuleReply::damaged();
        if (connection().modules.isStray(module)) return h;
        q.damaged = true;
        q.foreign.set(module);
        h.reply = ModuleReply::damaged();
        return h;
    }
    ModuleReply& kept = q.replies[module];
    // A module's reply that begins after a later request was written is late
    // as a whole: each of its frames is.
    if (m.late && (!kept.spoke() || q.lateFrom.test(module))) {
        q.lateFrom.set(module);
        h.late = true;
    }
    if (m.reply->isAnswered() && m.late) {
        // A list's late frame is still its own; any other late answer to a
        // request no module answered came too late to be read, unless the
        // request is asked again.
        if (q.codes != Codes::None) takeCodes(q, frame);
        else if (!q.askedAgainIfLate &&
                 std::none_of(q.replies.begin(), q.replies.end(), [](ModuleReply r) { return r.isAnswered(); }))
            w.worsen(Outcome::Lost);
    }
    if (!kept.spoke()) kept = *m.reply;
    h.request = m.request;
    h.reply = *m.reply;
    return h;
}

namespace {
Heard classifyRead(int readResult, const uint8_t* buffer) {
    return readResult != 0 ? Heard{} : matchToRequest(buffer);
}
}  // namespace

Heard readShort(uint8_t* buffer) { return classifyRead(link::ReadFrameShort(buffer), buffer); }
Heard readLong(uint8_t* buffer) { return classifyRead(link::ReadFrameLong(buffer), buffer); }

Heard readOwn(uint8_t* buffer, Heard (*read)(uint8_t*)) {
    for (int frames = 0; frames < kMaxListFrames; ++frames) {
        const Heard h = read(buffer);
        if (h.timedOut() || h.underWay()) return h;
    }
    cutAtBound();
    return Heard{};
}

bool lateReplyOfEarlierService(const uint8_t* f) {
    const link::RecentRequests& requests = connection().requests;
    return replyWatch().before.match(f).reply ||
           (requests.askedOnThisPort() && link::replyTo(requests.lastAsked(), f));
}

void readAnswers(const AnswerReading& how, const std::function<bool(const uint8_t*)>& take) {
    Modules ended;
    std::array<int, 256> frames{};
    bool anyFrame = false;
    bool wokeUp = false;
    const uint64_t discardedBefore = link::discardedBytes();
    const size_t request = replyWatch().asked.size() - 1;
    // The request under way (the vector does not grow while it is read).
    auto q = [request]() -> AskedRequest& { return replyWatch().asked[request]; };
    auto done = [&] {
        if (link::discardedBytes() != discardedBefore) q().damaged = true;
    };
    if (how.waitMs > 0) link::clock().sleepMs(how.waitMs);
    for (int read = 0, total = 0;; ++read) {
        Frame f = {};
        const bool awaiting = how.awaited && !q().replies[*how.awaited].spoke();
        const Heard h =
            (how.window == AnswerReading::Window::LongFirst && read == 0) || awaiting ? readLong(f) : readShort(f);
        if (h.timedOut()) {
            if (!how.wakeUp || wokeUp || anyFrame) return done();
            // Nothing has answered yet: the vehicle may need waking.
            wokeUp = true;
            clearReceive();
            wakeUp();
            clearReceive();
            askAgain(q().frame.data());  // read with the short window
            continue;
        }
        anyFrame = true;
        const uint8_t m = link::senderOf(f);
        if (++frames[m] > how.moduleBound || ++total > how.moduleBound * kMaxModules) {
            cutAtBound();
            return done();
        }
        if (h.request < 0 && !lateReplyOfEarlierService(f) && !connection().modules.isStray(m)) {
            // A frame of no request: a reply damaged on the way, perhaps a
            // module's answer.
            q().damaged = true;
            q().foreign.set(m);
        }
        // Answers of one frame (the lamp): a module's late reply to the list
        // it is asked alone for is its part of that list (judgedPart), read
        // as the list's own. Its reply alone is still awaited: come later, it
        // would be a late reply no module answered.
        const bool listsLateReply = how.until && h.request >= 0 && h.request == q().aloneFor && how.until->test(m);
        if (h.underWay() || listsLateReply) {
            if (!h.reply.isAnswered()) {
                if (how.refusalEnds) ended.set(m);
            } else if (!ended.test(m) && !take(f)) {
                ended.set(m);
            }
        }
        if (how.until && q().everySpoke(*how.until)) return done();
    }
}

void askSilentModulesAlone(const std::function<void(uint8_t module)>& writeAlone, const std::function<void()>& read) {
    const size_t list = replyWatch().asked.size() - 1;
    const AnswerKind kind = *replyWatch().asked[list].kind;
    const Modules expected = expectedFor(replyWatch().asked[list]);
    for (size_t m = 0; m < expected.size(); ++m) {
        if (!expected.test(m) || !replyWatch().asked[list].replies[m].isSilent()) continue;
        if (connection().modules.presence(kind, uint8_t(m)) == link::Presence::Lacks) continue;
        // A reading already lost (a module stopped answering) is not saved
        // by waiting for one: it teaches nothing either.
        if (replyWatch().outcome == Outcome::Lost) return;
        writeAlone(uint8_t(m));
        read();
    }
}

void silentAlone(uint8_t m, AnswerKind kind) {
    if (connection().modules.presence(kind, m) == link::Presence::Unknown) confirmLack(m);
}

void confirmLack(uint8_t m) {
    if (!connection().modules.isModule(m)) return;
    Frame f;
    functionalFrame(f, 0x01, 0x00, 0x05);
    link::addressAlone(f, m);
    ask(f, Need::Reply);
    Frame reply = {};
    // Silent to that too, it has stopped answering: the service is lost
    // from here on.
    if (!readOwn(reply, readShort).underWay()) leaveUnanswered();
}

PlainRead plainRead(uint8_t* buffer) {
    PlainRead r;
    r.got = link::port().read(buffer, kFrameSize);
    if (!r.whole()) return r;
    r.pending = link::notePendingAnswer(buffer);
    r.heard = matchToRequest(buffer);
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
    underWay().need = Need::Judged;
}

void writeAlone(int list, uint8_t module) {
    const AskedRequest& q = replyWatch().asked[size_t(list)];
    Frame f;
    std::memcpy(f, q.frame.data(), kFrameSize);
    link::addressAlone(f, module);
    const Codes codes = q.codes;
    const AnswerKind kind = *q.kind;
    ask(f, Need::Judged, codes, kind);
    underWay().aloneFor = list;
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
    const size_t list = replyWatch().asked.size() - 1;
    LampAnswers a;
    a.request = list;
    auto take = [&a](const uint8_t* f) {
        a.lamp |= f[6] & 0x80;
        if (f[6] & 0x7F) a.withCodes.set(link::senderOf(f));
        return true;
    };
    AnswerReading reading;
    reading.until = expectedFor(underWay());
    reading.moduleBound = kMaxOneFrame;
    reading.waitMs = 10;
    readAnswers(reading, take);
    askSilentModulesAlone([list](uint8_t m) { writeAlone(int(list), m); },
                          [&] {
                              const uint8_t m = link::targetOf(underWay().frame.data());
                              AnswerReading alone = reading;
                              alone.until = Modules().set(m);
                              alone.awaited = m;
                              readAnswers(alone, take);
                              const bool spoke = underWay().spoke().any() || replyWatch().asked[list].replies[m].spoke();
                              if (!spoke) silentAlone(m, AnswerKind::Lamp);
                          });
    const Modules judged = expectedFor(replyWatch().asked[list]) | replyWatch().asked[list].spoke();
    bool lost = false;
    for (size_t m = 0; m < judged.size(); ++m) {
        if (!judged.test(m)) continue;
        const ModuleReply part = judgedPart(list, uint8_t(m));
        if (part.isAnswered()) a.told.set(m);
        if (part.isRefused()) a.refused.set(m);
        lost = lost || part.lost();
    }
    a.whole = !lost && (a.told | a.refused).any();
    return a;
}

void holdLamp(const LampAnswers& count) {
    LampHeld& h = lampHeld();
    h.held = count.whole;
    h.lamp.lamp = count.lamp;
    h.lamp.reply = count.lamp == 0 && (count.refused.any() || count.told.none()) ? kxcommon::ReplyRefused
                                                                                  : kxcommon::ReplyAnswered;
    h.written = link::framesWritten();
}

LampHold::LampHold() : held_(lampHeld().held && lampHeld().written == link::framesWritten()) {}

LampHold::~LampHold() {
    if (held_) lampHeld().written = link::framesWritten();
}

std::optional<HeldLamp> takeHeldLamp() {
    LampHeld& h = lampHeld();
    // A link closed since (a reading made without a connection closes it)
    // asks nothing, and so claims no lamp.
    const bool fresh = h.held && h.written == link::framesWritten() && !link::portDead();
    h.held = false;
    if (!fresh) return std::nullopt;
    return h.lamp;
}

bool ffVin() {
    return link::vinState().StoredVin[0] != 0 && link::storedVinChar(2) == 'F' && link::storedVinChar(8) == 'F';
}

void collect(AskedRequest& q, uint16_t code, uint8_t tag, uint8_t module, const char* classText) {
    q.stored.push_back({{code, tag, module}, classText});
}

}  // namespace quorin::services::dtc
