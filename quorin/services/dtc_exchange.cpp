#include "quorin/services/dtc_exchange.h"

#include <cstring>
#include <utility>

#include "common/parameters.h"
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
// A list of codes that each module answers with its own: services $03, $07, $13.
bool codeList(Codes c) { return c == Codes::Stored || c == Codes::Pending; }
}  // namespace

WatchedService::WatchedService() { replyWatch() = {}; }

WatchedService::~WatchedService() {
    const ReplyWatch& w = replyWatch();
    bool missing = w.unanswered || w.cut || !w.anyAnswer;
    bool refused = false;
    for (const AskedRequest& q : w.asked) {
        if (q.need == Need::Optional) continue;
        if (!q.answered && !q.refused) missing = true;
        // A module known to answer that said nothing to a list it must answer.
        else if (q.everyModule && link::functionalModulesSilent(q.spoke).any()) missing = true;
        // A list refused by one module while others answered it is not whole.
        else if (q.refused && q.need == Need::Answer && (!q.answered || codeList(q.codes))) refused = true;
    }
    dtcState().LastReply = w.asked.empty() ? kxcommon::ReplyNotAsked
                           : missing       ? kxcommon::ReplyNone
                           : refused       ? kxcommon::ReplyRefused
                                           : kxcommon::ReplyAnswered;
}

void ask(const uint8_t* frame, Need need, Codes codes) {
    ReplyWatch& w = replyWatch();
    w.trail.add(frame);
    AskedRequest q;
    std::memcpy(q.frame.data(), frame, kFrameSize);
    q.need = need;
    q.command = frame[12] == 0x07 && frame[13] == 0x08;
    q.codes = codes;
    q.place = w.recordPlace ? *w.recordPlace : ListPlace::request(w.asked.size());
    w.asked.push_back(std::move(q));
    link::WriteFrame(frame);
}

void askAgain(const uint8_t* frame) { link::WriteFrame(frame); }

bool moduleKnown(uint8_t m) {
    if (m == kEngineModule) return true;
    for (const AskedRequest& q : replyWatch().asked)
        if (q.spoke.test(m)) return true;
    return false;
}

Need physicalNeed(uint8_t m) { return moduleKnown(m) ? Need::Answer : Need::Optional; }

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
    }
    w.anyAnswer = true;
    if (!q.command) {
        q.spoke.set(frame[3]);
        if (q.frame[2] == link::kFunctionalTarget) link::noteFunctionalModule(frame[3]);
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

ModuleAnswers readAnswers(const AnswerReading& how, const std::function<bool(const uint8_t*)>& take) {
    ModuleAnswers got;
    std::bitset<256> ended;
    std::array<int, 256> frames{};
    bool anyFrame = false;
    bool wokeUp = false;
    for (int read = 0, total = 0;; ++read) {
        Frame f = {};
        const FrameRead t = how.window == AnswerReading::Window::Plain        ? plainRead(f).read
                            : how.window == AnswerReading::Window::LongThenShort && read % 2 == 0 ? readLong(f)
                                                                                                  : readShort(f);
        if (t == FrameRead::TimedOut) {
            if (!how.wakeUp || wokeUp || anyFrame) {
                if (underWay().frame[2] == link::kFunctionalTarget) link::functionalAnswersEnded(got.spoke());
                return got;
            }
            // Nothing has answered yet: the vehicle may need waking.
            wokeUp = true;
            clearReceive();
            wakeUp();
            clearReceive();
            askAgain(underWay().frame.data());
            read |= 1;  // the request written again is read with the short window
            continue;
        }
        anyFrame = true;
        const uint8_t m = f[3];
        if (++frames[m] > how.moduleBound || ++total > how.moduleBound * kMaxModules) {
            cutAtBound();
            return got;
        }
        if (t == FrameRead::Refusal) {
            got.refused.set(m);
            if (how.refusalEnds) ended.set(m);
        } else if (t == FrameRead::Answer && !ended.test(m)) {
            got.answered.set(m);
            if (!take(f)) ended.set(m);
        }
        if (how.untilEveryModuleSpoke && link::everyFunctionalModuleSpoke(got.spoke())) return got;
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

void writeFunctional(uint8_t service, uint8_t pid, uint8_t length, Codes codes) {
    Frame f;
    functionalFrame(f, service, pid, length);
    ask(f, Need::Answer, codes);
}

void writeFunctionalList(uint8_t service, Codes codes) {
    writeFunctional(service, 0x00, 0x04, codes);
    underWay().everyModule = true;
}

namespace {
void physicalFrame(uint8_t* f, uint8_t module, uint8_t service, bool family2Byte) {
    const uint8_t bytes[kFrameSize] = {0x01, family2Byte ? uint8_t(0xC4) : uint8_t(0x6C), module, 0xF1, service, 0, 0, 0,
                                       0,    0,                                           0,      0x04, 0x0F,    0, 0x04};
    std::memcpy(f, bytes, kFrameSize);
}
}  // namespace

void writePhysical(uint8_t module, uint8_t service, bool family2Byte, Need need, Codes codes) {
    Frame f;
    physicalFrame(f, module, service, family2Byte);
    ask(f, need, codes);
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

bool ffVin() {
    return link::vinState().StoredVin[0] != 0 && link::storedVinChar(2) == 'F' && link::storedVinChar(8) == 'F';
}

void collect(AskedRequest& q, uint16_t code, uint8_t tag, uint8_t module, const char* classText) {
    q.stored.push_back({{code, tag, module}, classText});
}

}  // namespace quorin::services::dtc
