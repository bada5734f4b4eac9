#include "quorin/link/requests.h"

#include <array>
#include <bitset>
#include <cstring>
#include <functional>

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/reply_match.h"
#include "quorin/link/vehicle_state.h"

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

// A support bitmap: which PIDs of the next 32 the module answers.
bool bitmapPid(uint8_t pid) { return pid == 0x00 || pid == 0x20 || pid == 0x40; }

// Frames of a functional request's answer read past, beyond which a car that
// goes on sending is not read further.
constexpr int kMaxFunctionalFrames = 16;

// Several modules may answer one functional request, a frame each: `spoke`
// gathers the modules that answered or refused it. A support bitmap is kept
// for each module.
void noteModule(uint8_t pid, const uint8_t* r, ReplyMatch m, std::bitset<256>& spoke) {
    spoke.set(r[3]);
    noteFunctionalModule(r[3]);
    if (m == ReplyMatch::Answers && bitmapPid(pid)) noteSupportBitmap(r[3], pid, r + 6);
}

// Reads the further frames of a functional request's answer, after its
// first, while `more` says a module is still to speak: each frame that
// answers or refuses the request is noted and given to `take`, which ends the
// reading by returning true. True when a read window passed with no frame
// (the car stopped sending).
template <class More, class Take>
bool readOn(uint8_t pid, const uint8_t* frame, std::bitset<256>& spoke, More more, Take take) {
    for (int frames = 0; frames < kMaxFunctionalFrames && more(); ++frames) {
        uint8_t next[15] = {};
        if (ReadFrameShort(next) != 0) return true;
        const ReplyMatch m = matchReply(frame, next);
        if (m == ReplyMatch::Neither) continue;
        noteModule(pid, next, m, spoke);
        if (take(next, m)) return false;
    }
    return false;
}

// The other modules' answers to the request whose first answer was taken:
// read now, up to the last module whose bitmap marks the PID, so that none
// is read later as the answer to the next request.
void readOtherAnswers(uint8_t pid, const uint8_t* frame, std::bitset<256>& spoke) {
    const std::bitset<256> expected = modulesWithPid(pid);
    readOn(pid, frame, spoke, [&] { return (expected & ~spoke).any(); }, [](const uint8_t*, ReplyMatch) { return false; });
}

// One module refused the request in `r`: another module known to answer
// functional requests may still answer it. Its answer, taken into `r`, or
// the refusal that stays there.
ReplyMatch answerOfAnotherModule(uint8_t pid, const uint8_t* frame, uint8_t* r, std::bitset<256>& spoke) {
    ReplyMatch got = ReplyMatch::Refuses;
    readOn(pid, frame, spoke, [&] { return functionalModulesSilent(spoke).any(); },
           [&](const uint8_t* next, ReplyMatch m) {
               if (m != ReplyMatch::Answers) return false;
               std::memcpy(r, next, 15);
               got = m;
               return true;
           });
    return got;
}

// The modules that answer the support bitmap of `pid`: every module that
// answers functional requests ($00), or those whose bitmap announced it ($20,
// $40); none while they are not known.
std::bitset<256> bitmapAnswerers(uint8_t pid) {
    if (pid != 0x00) return modulesWithPid(pid);
    return vinState().FunctionalModulesComplete ? vinState().FunctionalModules : std::bitset<256>();
}

// A support bitmap answered in `r`: a PID is supported when any module says
// so. The bitmaps of the other modules are merged into `r`, read until every
// module that answers it has spoken, or, while they are not known, until the
// car stops sending. False when one of them did not answer (silent, or held
// back by a module that never stops sending): `r` is then no whole answer.
bool mergeBitmaps(uint8_t pid, const uint8_t* frame, uint8_t* r, std::bitset<256>& spoke) {
    const bool known = vinState().FunctionalModulesComplete;
    const bool ended = readOn(pid, frame, spoke, [&] { return !known || (bitmapAnswerers(pid) & ~spoke).any(); },
                              [r](const uint8_t* next, ReplyMatch m) {
                                  if (m == ReplyMatch::Answers)
                                      for (int i = 6; i <= 9; ++i) r[i] |= next[i];
                                  return false;
                              });
    // Every module answers the first bitmap: read to its end, it tells them all.
    if (ended && pid == 0x00) functionalAnswersEnded(spoke);
    return (known || ended) && (bitmapAnswerers(pid) & ~spoke).none();
}

int32_t requestMode01(uint8_t service, uint8_t pid, uint8_t* r, float& value) {
    const int32_t family = state().ProtocolFamily;
    const uint8_t header = family == 2 ? 0x61 : 0x68;
    const uint8_t frame[15] = {0x01, header, 0x6A, 0xF1, service, pid, 0, 0, 0, 0, 0, 0x05, 0x00, 0x00, 0x04};
    bool valid = false;
    bool lastTimedOut = false;
    for (int t = 0; t < kTries && !valid; ++t) {
        if (t == 3 || t == 7) {
            send(kKeepAliveFrame);
            clock().sleepMs(1);
            ReadFrameLong(r);  // the answer is not examined
        }
        send(frame);
        // The buffer is tested also after a time-out; it starts empty for each
        // read so that a cut reply can never combine with the bytes of an earlier
        // frame (such as the keep-alive answer) into something that looks valid.
        std::memset(r, 0, 15);
        lastTimedOut = ReadFrameShort(r) != 0;
        // A port whose device has gone will answer no further try.
        if (lastTimedOut && portDead()) break;
        if (family == 3) clock().sleepMs(kFamily3PacingMs);
        ReplyMatch m = matchReply(frame, r);
        if (m != ReplyMatch::Neither) {
            // The first answer is taken, but a refusal may be one module's
            // only, and a bitmap is every module's.
            std::bitset<256> spoke;
            noteModule(pid, r, m, spoke);
            if (m == ReplyMatch::Refuses) m = answerOfAnotherModule(pid, frame, r, spoke);
            if (m == ReplyMatch::Answers) {
                if (!bitmapPid(pid)) {
                    readOtherAnswers(pid, frame, spoke);
                } else if (!mergeBitmaps(pid, frame, r, spoke)) {
                    // A bitmap without every module's: the try goes by as
                    // one not answered.
                    m = ReplyMatch::Neither;
                    lastTimedOut = true;
                }
            }
        }
        if (m == ReplyMatch::Refuses) return negativeResult(r);
        valid = m == ReplyMatch::Answers;
    }
    if (!valid) return lastTimedOut ? DecodeNoReply : DecodeNotSupported;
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
