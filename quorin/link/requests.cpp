#include "quorin/link/requests.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/module_answers.h"
#include "quorin/link/reply_match.h"

namespace quorin::link {

using namespace kxcommon;

const uint8_t kKeepAliveFrame[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x40, 0x00, 0x04};

namespace {

constexpr int kTries = 10;
constexpr int kCommand14Rereads = 25;
constexpr uint32_t kFamily3PacingMs = 50;

// One try: clear the receive buffer, write the request.
void send(const uint8_t* frame) {
    port().purge(true, false);
    WriteFrame(frame);
}

int32_t negativeResult(const uint8_t* r) { return r[9] == 0x11 ? DecodeNegative11 : DecodeNegative; }

// The exchanges of the primitives: the request sent with its tries, the
// replies read into the reply buffer `r` and matched to the request
// (reply_match.h), the value taken. A frame that neither answers nor refuses
// the request (a late reply to another one, another identifier) is no reply
// to it: the try goes by as for any reply that is not valid.

// Service $22 of families 1 and 2: identical but for the frame.
int32_t requestMode22(const uint8_t* frame, uint8_t* r, float& value) {
    bool valid = false;
    for (int t = 0; t < kTries && !valid; ++t) {
        send(frame);
        if (ReadFrameShort(r) != 0) return DecodeNoReply;
        const ReplyMatch m = matchReply(frame, r);
        if (m == ReplyMatch::Refuses) return negativeResult(r);
        valid = m == ReplyMatch::Answers;
    }
    if (!valid) return DecodeNotSupported;
    switch (r[11]) {
    case 7: value = static_cast<float>(r[7]); break;
    case 8: value = static_cast<float>(r[7] * 256 + r[8]); break;
    case 9: value = static_cast<float>(r[7] * 65536 + r[8] * 256 + r[9]); break;
    default: break;  // other lengths leave the value as it was
    }
    return DecodeOk;
}

// The frames read after the answer of the last service $01 request.
std::vector<std::array<uint8_t, 15>>& afterAnswer() {
    static std::vector<std::array<uint8_t, 15>> frames;
    return frames;
}

// The modules whose reply to the request under way was read.
Modules& spokeNow() {
    static Modules m;
    return m;
}

// Whether `r` is the late answer or refusal of the service $01 request
// written before `frame` (another one), which other modules answered: from a
// module whose reply to it was not read then.
bool lateReplyOfPrevious(const uint8_t* frame, const uint8_t* r) {
    const LinkState& s = state();
    return s.Mode01Asked && std::memcmp(s.LastMode01Request.data(), frame, 15) != 0 && s.LastMode01Spoke.any() &&
           !s.LastMode01Spoke.test(r[3]) && matchReply(s.LastMode01Request.data(), r) != ReplyMatch::Neither;
}

// The request is the one written last, whose late reply a later one may meet.
void askedLast(const uint8_t* frame) {
    std::memcpy(state().LastMode01Request.data(), frame, 15);
    state().Mode01Asked = true;
    state().LastMode01Spoke = spokeNow();
}

// Frames of a functional request's answer read in one try, beyond which a
// car that goes on sending is not read further: a frame from each module
// that may answer, and frames of other replies among them.
constexpr int kMaxFunctionalFrames = 16;

// What the modules sent for one try of a service $01 request: each module's
// answer or refusal (its first), in the order they came.
struct PidAnswers {
    Modules answered, refused;
    std::vector<std::array<uint8_t, 15>> frames;  // one a module, in arrival order
    std::vector<std::array<uint8_t, 15>> read;    // every frame read, in order
    bool ended = false;  // a read window passed with no frame: the car stopped sending
    Modules spoke() const { return answered | refused; }
    const uint8_t* of(uint8_t module) const {
        for (const auto& f : frames)
            if (f[3] == module) return f.data();
        return nullptr;
    }
};

// Reads the answers to `frame` after its first frame (in `first`, already
// read), while `more` says a module is still to speak, or until the car
// stops sending. Frames that neither answer nor refuse the request (a late
// reply to another one) are read past.
template <class More>
PidAnswers readPidAnswers(const uint8_t* frame, const uint8_t* first, More more) {
    PidAnswers got;
    auto take = [&](const uint8_t* f) {
        std::array<uint8_t, 15> copy;
        std::memcpy(copy.data(), f, 15);
        got.read.push_back(copy);
        const ReplyMatch m = matchReply(frame, f);
        if (m == ReplyMatch::Neither || got.spoke().test(f[3])) return;
        spokeNow().set(f[3]);
        (m == ReplyMatch::Answers ? got.answered : got.refused).set(f[3]);
        got.frames.push_back(copy);
    };
    take(first);
    for (int frames = 0; frames < kMaxFunctionalFrames && more(got); ++frames) {
        uint8_t next[15] = {};
        if (ReadFrameShort(next) != 0) {
            got.ended = true;
            break;
        }
        take(next);
    }
    return got;
}

// The modules expected to answer a support bitmap ($00: every module that
// answered it before, once all of them are known; $20 and $40: those whose
// previous bitmap announced it, and those that answered it before), and
// whether they are known.
Modules bitmapAnswerers(uint8_t pid, AnswerKind kind, bool& known) {
    known = pid != 0x00 || everyModuleKnown(kind);
    Modules m = answeredBefore(kind);
    if (pid != 0x00) m |= modulesWithPid(pid);
    return m;
}

// A support bitmap: a PID is supported when any module says so. The try's
// answers are read until every module expected to answer has spoken, or,
// while they are not known, until the car stops sending; each module's
// bitmap is kept, and `r` gets their union. False when a module expected
// did not answer (silent, or held back by a module that never stops
// sending): `r` is then no whole answer.
ReplyMatch takeBitmaps(uint8_t pid, const uint8_t* frame, uint8_t* r) {
    const AnswerKind kind = *bitmapKind(pid);
    bool known = false;
    const Modules expected = bitmapAnswerers(pid, kind, known);
    const PidAnswers got =
        readPidAnswers(frame, r, [&](const PidAnswers& g) { return !known || (expected & ~g.spoke()).any(); });
    if ((!known && !got.ended) || (expected & ~got.spoke()).any()) return ReplyMatch::Neither;
    for (size_t m = 0; m < 256; ++m)
        if (got.spoke().test(m)) noteAnswer(kind, uint8_t(m));
    // Every module that answers it spoke, unless a module heard in the
    // connection said nothing (its first answer may have been lost).
    if (got.ended && got.spoke().any() && (modulesHeardFunctionally() & ~got.spoke()).none()) noteEveryModule(kind);
    if (got.answered.none()) {
        std::memcpy(r, got.frames.front().data(), 15);
        return ReplyMatch::Refuses;
    }
    bool first = true;
    for (const auto& f : got.frames) {
        if (!got.answered.test(f[3])) continue;
        noteSupportBitmap(f[3], pid, f.data() + 6);
        if (first) std::memcpy(r, f.data(), 15);
        else
            for (int i = 6; i <= 9; ++i) r[i] |= f[i];
        first = false;
    }
    return ReplyMatch::Answers;
}

// A live value is one module's for the whole connection: the engine
// module's where it answers the PID, otherwise the first module's that
// answers it. The modules that answer a PID are known from their support
// bitmaps, or, without them, from its first poll, read until the car stops
// sending; each later poll reads until all of them have spoken, so that no
// other module's answer is left to be taken for a later poll's. The owner's
// answer (or refusal) goes to `r`; Neither when the owner said nothing this
// try, or nobody answered.
//
// `learnt`: the PID's modules were read once already in this request, and
// the engine module said nothing then. A PID's first reading in which the
// engine module says nothing while another module answers or refuses it is
// read again
// before the engine module is taken to lack it: its one reply lost must not
// give its value to another module for the whole connection.
ReplyMatch takeOwnersAnswer(uint8_t pid, const uint8_t* frame, uint8_t* r, bool& learnt) {
    PidAnswerers known = pidAnswerers(pid);
    Modules expected = modulesWithPid(pid);
    const bool fromBitmaps = expected.any();
    if (!fromBitmaps && known.complete) expected = known.modules;
    const bool expectedKnown = fromBitmaps || known.complete;
    const uint64_t discardedBefore = discardedBytes();
    // Read on while a module expected has not spoken, and, with no owner yet,
    // while nobody has answered: a module the bitmaps did not name (its
    // bitmap's reply lost) may still answer what the others refuse.
    const PidAnswers got = readPidAnswers(frame, r, [&](const PidAnswers& g) {
        return !expectedKnown || (expected & ~g.spoke()).any() || (known.owner < 0 && g.answered.none());
    });
    // Bytes that made no frame, or a frame that replies to nothing asked, may
    // have been a module's answer: the modules that answer the PID are not
    // learnt from such a reading, nor its owner.
    const bool damaged = discardedBytes() != discardedBefore ||
                         std::any_of(got.read.begin(), got.read.end(), [&](const auto& f) {
                             return matchReply(frame, f.data()) == ReplyMatch::Neither;
                         });
    if (!expectedKnown && damaged) return ReplyMatch::Neither;
    if (!expectedKnown && got.ended && !got.spoke().test(kEngineModule) && got.spoke().any() && !learnt) {
        learnt = true;
        return ReplyMatch::Neither;
    }
    // The owner is chosen once a module answers: the engine module, unless
    // it refused; while it may still answer (its bitmap marks the PID and it
    // said nothing), none is chosen. The engine module answering it takes it
    // over from a module chosen while its answer was not heard.
    const bool engineMayAnswer = expected.test(kEngineModule) && !got.spoke().test(kEngineModule);
    if (got.answered.test(kEngineModule)) known.owner = kEngineModule;
    else if (known.owner < 0 && !engineMayAnswer)
        for (const auto& f : got.frames)
            if (got.answered.test(f[3])) {
                known.owner = f[3];
                break;
            }
    if (!expectedKnown && got.ended) {
        known.modules = got.spoke();
        known.complete = true;
    } else {
        known.modules |= got.spoke();
    }
    if (known.owner >= 0 || known.complete) notePidAnswerers(pid, known);
    // PID $01 is the lamp request, however it is asked.
    if (frame[4] == 0x01 && pid == 0x01)
        for (const auto& f : got.frames) noteReply(AnswerKind::Lamp, f.data());
    if (known.owner >= 0) {
        const uint8_t* own = got.of(uint8_t(known.owner));
        if (!own) return ReplyMatch::Neither;
        std::memcpy(r, own, 15);
        const auto at = std::find_if(got.read.begin(), got.read.end(),
                                     [own](const auto& f) { return std::memcmp(f.data(), own, 15) == 0; });
        afterAnswer().assign(at + 1, got.read.end());
        return got.answered.test(size_t(known.owner)) ? ReplyMatch::Answers : ReplyMatch::Refuses;
    }
    // No owner yet: a refusal, if every module that spoke refused and the
    // engine module, which may answer it, is not still to speak.
    if (got.refused.none() || got.answered.any() || engineMayAnswer) return ReplyMatch::Neither;
    std::memcpy(r, got.frames.front().data(), 15);
    return ReplyMatch::Refuses;
}

int32_t requestMode01(uint8_t service, uint8_t pid, uint8_t* r, float& value) {
    const int32_t family = state().ProtocolFamily;
    const uint8_t header = family == 2 ? 0x61 : 0x68;
    const uint8_t frame[15] = {0x01, header, 0x6A, 0xF1, service, pid, 0, 0, 0, 0, 0, 0x05, 0x00, 0x00, 0x04};
    // What the modules tell of themselves is kept once the request is answered.
    Lesson lesson;
    spokeNow().reset();
    bool learnt = false;
    bool valid = false;
    bool lastTimedOut = false;
    for (int t = 0; t < kTries && !valid; ++t) {
        if (t == 3 || t == 7) {
            send(kKeepAliveFrame);
            clock().sleepMs(1);
            ReadFrameLong(r);  // the answer is not examined
        }
        send(frame);
        afterAnswer().clear();
        // The buffer is tested also after a time-out; it starts empty for each
        // read so that a cut reply can never combine with the bytes of an earlier
        // frame (such as the keep-alive answer) into something that looks valid.
        std::memset(r, 0, 15);
        lastTimedOut = ReadFrameShort(r) != 0;
        // The late answer or refusal of the request before this one (a
        // module still sending when this one was written) is no reply to
        // this one, and its reply may follow behind it: it is read past.
        // Any other frame that is no reply makes the try an invalid one.
        for (int late = 0; !lastTimedOut && late < kMaxFunctionalFrames && matchReply(frame, r) == ReplyMatch::Neither &&
                           lateReplyOfPrevious(frame, r);
             ++late)
            lastTimedOut = ReadFrameShort(r) != 0;
        // A port whose device has gone will answer no further try.
        if (lastTimedOut && portDead()) break;
        if (family == 3) clock().sleepMs(kFamily3PacingMs);
        ReplyMatch m = lastTimedOut ? ReplyMatch::Neither : matchReply(frame, r);
        if (m != ReplyMatch::Neither) {
            m = bitmapKind(pid) ? takeBitmaps(pid, frame, r) : takeOwnersAnswer(pid, frame, r, learnt);
            // Modules were heard, but not the answer: the try goes by as
            // one not answered.
            if (m == ReplyMatch::Neither) lastTimedOut = true;
        }
        if (m == ReplyMatch::Refuses) {
            askedLast(frame);
            lesson.keep();
            return negativeResult(r);
        }
        valid = m == ReplyMatch::Answers;
    }
    askedLast(frame);
    if (!valid) return lastTimedOut ? DecodeNoReply : DecodeNotSupported;
    lesson.keep();
    if (family == 3) {
        value = pid == 0x0C ? static_cast<float>(r[6] * 256 + r[7]) : static_cast<float>(r[6]);
        return DecodeOk;
    }
    switch (r[11]) {
    case 6: value = static_cast<float>(r[6]); break;
    case 7: value = static_cast<float>(r[6] * 256 + r[7]); break;
    case 8: value = static_cast<float>(r[6] * 65536 + r[7] * 256 + r[8]); break;
    default: break;
    }
    return DecodeOk;
}

int32_t requestCommand36(uint8_t service, uint8_t pid, uint8_t* r, float& value) {
    const uint8_t frame[15] = {0x01, 0x36, service, pid, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x07, 0x08, 0x04};
    bool valid = false;
    for (int t = 0; t < kTries && !valid; ++t) {
        send(frame);
        clock().sleepMs(kFamily3PacingMs);
        if (ReadFrameShort(r) != 0) return DecodeNoReply;
        uint8_t scratch[15] = {};
        ReadFrameShort(scratch);  // a second frame, if any, is discarded
        const ReplyMatch m = matchReply(frame, r);
        // Length 1: the command is not available; a negative reply inside
        // the command's answer refuses the PID.
        if (m == ReplyMatch::Refuses) return r[11] == 1 ? DecodeNegative11 : DecodeNegative;
        valid = m == ReplyMatch::Answers;
    }
    if (!valid) return DecodeNotSupported;
    r[6] = r[7];
    r[7] = r[8];
    r[8] = r[9];
    r[9] = r[10];
    if (r[8] != 0) value = static_cast<float>(r[6] * 65536 + r[7] * 256 + r[8]);
    else if (r[7] != 0) value = static_cast<float>(r[6] * 256 + r[7]);
    else value = static_cast<float>(r[6]);
    return DecodeOk;
}

int32_t requestDataPacket(uint8_t packet, uint8_t* r) {
    const uint8_t frame[15] = {0x01, 0x6C, 0x10, 0xF1, 0x2A, 0x01, packet, 0, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04};
    for (int t = 0; t < kTries; ++t) {
        send(frame);
        if (ReadFrameShort(r) != 0) return DecodeNoReply;
        const ReplyMatch m = matchReply(frame, r);
        if (m == ReplyMatch::Refuses) return negativeResult(r);
        if (m == ReplyMatch::Answers) return DecodeOk;
    }
    return DecodeNotSupported;
}

// Family 3 commands $14 and $22: one request, value in R3.
int32_t requestCommandByte(const uint8_t* frame, uint8_t* r, float& first, bool& got) {
    got = false;
    send(frame);
    if (ReadFrameShort(r) != 0) return DecodeNoReply;
    const ReplyMatch m = matchReply(frame, r);
    if (m == ReplyMatch::Refuses) return DecodeNegative;
    if (m != ReplyMatch::Answers) return DecodeNotSupported;
    first = static_cast<float>(r[3]);
    got = true;
    return DecodeOk;
}

int32_t requestCommand14(uint8_t argument, uint8_t* r, float& value, bool scanMode) {
    const uint8_t frame[15] = {0x01, 0x14, argument, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04};
    float first = 0;
    bool got = false;
    int32_t result = requestCommandByte(frame, r, first, got);
    if (!got) return result;
    value = first;
    if (scanMode && (r[3] == 15 || r[3] == 240)) {
        // Values of 15 and 240 may be a line that flips; re-read to see if it is real.
        const int firstByte = r[3];
        for (int i = 0; i < kCommand14Rereads; ++i) {
            send(frame);
            if (ReadFrameShort(r) == 0 && matchReply(frame, r) == ReplyMatch::Answers && r[3] + firstByte == 255)
                return DecodeNegative;
        }
    }
    return DecodeOk;
}

int32_t requestCommand22(uint8_t argument, uint8_t* r, float& value) {
    const uint8_t frame[15] = {0x01, 0x22, argument, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04};
    float first = 0;
    bool got = false;
    int32_t result = requestCommandByte(frame, r, first, got);
    if (got) value = first;
    return result;
}

// One exchange of a primitive into a reply buffer and a value: its DecodeResult.
using Exchange = std::function<int32_t(uint8_t* reply, float& value)>;

// A vehicle that lacks a run of parameters and says nothing of them is asked
// the witness again after this many of them, so that one that stops during
// such a run is not asked for every parameter left.
constexpr int kUnansweredBeforeAskingAgain = 10;

// The kinds of request a scan makes: one service or command each, whose
// first answered request is that service's witness.
enum class Kind { Family1Mode22, Family2Mode22, Mode01, Command36, DataPacket, Command14, Command22, Count };

// The scan being watched (see ScanWatch).
struct Watch {
    bool active = false;
    bool stopped = false;  // the vehicle did not answer a witness
    bool asking = false;   // a witness is being asked again
    int unanswered = 0;    // requests unanswered since the vehicle last answered one
    Exchange witness;      // the scan's first request answered with its value
    Kind witnessKind = Kind::Count;
    std::array<Exchange, size_t(Kind::Count)> serviceWitness;  // the same for each kind of request
};
Watch watch;

// Whether a primitive's request that got no reply is asked once more. Service
// $01 tries ten times, through time-outs, by itself.
enum class OnSilence { AskAgain, Accept };

// A request that got no reply is asked once more: one reply lost on the way
// is not taken for a parameter the vehicle lacks.
int32_t exchangeOnce(const Exchange& exchange, uint8_t* reply, float& value, OnSilence onSilence) {
    const int32_t result = exchange(reply, value);
    if (result != DecodeNoReply || onSilence == OnSilence::Accept || portDead()) return result;
    return exchange(reply, value);
}

// Asks a witness again: a vehicle that does not answer it (asked twice, as
// any request) has stopped.
void askWitness(const Exchange& w) {
    uint8_t reply[15] = {};
    float value = 0.0f;
    watch.asking = true;
    if (exchangeOnce(w, reply, value, OnSilence::AskAgain) != DecodeOk) watch.stopped = true;
    watch.asking = false;
}

// A primitive's exchange of kind `kind`, watched while a scan runs. `again`
// is the same request as a witness asks it again. A request left unanswered
// asks the witness of its own service when it has one (a service that stops
// while others answer has stopped as well), else the scan's.
template <class Ask, class AskAgain>
int32_t watched(Kind kind, const Ask& exchange, uint8_t* reply, float& value, const AskAgain& again,
                OnSilence onSilence = OnSilence::AskAgain) {
    if (!watch.active || watch.asking) return exchange(reply, value);
    if (watch.stopped) return DecodeNoReply;
    const int32_t result = exchangeOnce(exchange, reply, value, onSilence);
    Exchange& own = watch.serviceWitness[size_t(kind)];
    if (result == DecodeOk) {
        if (!watch.witness) {
            watch.witness = again;
            watch.witnessKind = kind;
        }
        if (!own) own = again;
    }
    if (isVehicleAnswer(result)) {
        watch.unanswered = 0;
    } else if (watch.witness && watch.unanswered++ % kUnansweredBeforeAskingAgain == 0) {
        askWitness(own ? own : watch.witness);
    }
    return result;
}

template <class Ask>
int32_t watched(Kind kind, const Ask& exchange, uint8_t* reply, float& value) {
    return watched(kind, exchange, reply, value, exchange);
}

}  // namespace

bool frameAfterAnswer(size_t i, uint8_t* frame) {
    if (i >= afterAnswer().size()) return false;
    std::memcpy(frame, afterAnswer()[i].data(), 15);
    return true;
}

ScanWatch::ScanWatch() {
    watch = Watch{};
    watch.active = true;
    // A service $01 request the vehicle answered on this link before the
    // scan witnesses that service from the start.
    const int16_t pid = state().AnsweredMode01Pid;
    if (pid >= 0)
        watch.serviceWitness[size_t(Kind::Mode01)] = [pid](uint8_t* reply, float& v) {
            return requestMode01(0x01, uint8_t(pid), reply, v);
        };
}

ScanWatch::~ScanWatch() { watch = Watch{}; }

bool ScanWatch::vehicleAnswers() {
    // Each service's witness, the scan's last.
    for (size_t k = 0; k < watch.serviceWitness.size(); ++k)
        if (watch.serviceWitness[k] && !watch.stopped && Kind(k) != watch.witnessKind)
            askWitness(watch.serviceWitness[k]);
    if (watch.witness && !watch.stopped) askWitness(watch.witness);
    return !watch.stopped;
}

int32_t RequestFamily1Mode22(uint8_t hi, uint8_t lo, uint8_t* reply, uint8_t scaleOnly, float& value) {
    if (scaleOnly != 0) return DecodeOk;
    const uint8_t frame[15] = {0x01, 0x6C, 0x10, 0xF1, 0x22, hi, lo, 0x01, 0, 0, 0, 0x07, 0x0F, 0x00, 0x04};
    return watched(Kind::Family1Mode22, [frame](uint8_t* r, float& v) { return requestMode22(frame, r, v); }, reply,
                   value);
}

int32_t RequestFamily2Mode22(uint8_t hi, uint8_t lo, uint8_t* reply, uint8_t scaleOnly, float& value) {
    if (scaleOnly != 0) return DecodeOk;
    const uint8_t frame[15] = {0x01, 0xC4, 0x10, 0xF1, 0x22, hi, lo, 0x00, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04};
    return watched(Kind::Family2Mode22, [frame](uint8_t* r, float& v) { return requestMode22(frame, r, v); }, reply,
                   value);
}

int32_t RequestMode01(uint8_t service, uint8_t pid, uint8_t* r, uint8_t scaleOnly, float& value) {
    if (scaleOnly == 1) return DecodeOk;
    const auto exchange = [service, pid](uint8_t* reply, float& v) { return requestMode01(service, pid, reply, v); };
    return watched(Kind::Mode01, exchange, r, value, exchange, OnSilence::Accept);
}

int32_t RequestFamily3Command36(uint8_t service, uint8_t pid, uint8_t* r, uint8_t scaleOnly, float& value) {
    if (scaleOnly == 1) return DecodeOk;
    return watched(
        Kind::Command36, [service, pid](uint8_t* reply, float& v) { return requestCommand36(service, pid, reply, v); },
        r, value);
}

int32_t RequestFamily1DataPacket(uint8_t packet, uint8_t* r, uint8_t scaleOnly) {
    if (scaleOnly != 0) return DecodeOk;
    float unused = 0.0f;
    return watched(Kind::DataPacket, [packet](uint8_t* reply, float&) { return requestDataPacket(packet, reply); }, r,
                   unused);
}

int32_t RequestFamily3Command14(uint8_t argument, uint8_t* r, uint8_t scaleOnly, float& value, bool scanMode) {
    if (scaleOnly != 0) return DecodeOk;
    // Asked again as the witness, a value of 15 or 240 is not re-read.
    return watched(
        Kind::Command14, [argument, scanMode](uint8_t* reply, float& v) { return requestCommand14(argument, reply, v, scanMode); }, r,
        value, [argument](uint8_t* reply, float& v) { return requestCommand14(argument, reply, v, false); });
}

int32_t RequestFamily3Command22(uint8_t argument, uint8_t* r, uint8_t scaleOnly, float& value) {
    if (scaleOnly != 0) return DecodeOk;
    return watched(Kind::Command22, [argument](uint8_t* reply, float& v) { return requestCommand22(argument, reply, v); },
                   r, value);
}

}  // namespace quorin::link
