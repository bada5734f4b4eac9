#include "quorin/link/requests.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/car_modules.h"
#include "quorin/link/connection.h"
#include "quorin/link/reply_match.h"

namespace quorin::link {

using namespace kxcommon;

const uint8_t kKeepAliveFrame[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x40, 0x00, 0x04};

namespace {

constexpr int kTries = 10;
constexpr int kCommand14Rereads = 25;
constexpr uint32_t kFamily3PacingMs = 50;

// A framed read until the clock reaches `until`: 0 with a frame, 1 when
// nothing came by then.
int readFrameUntil(uint8_t* f, uint64_t until) {
    while (clock().nowMs() < until) {
        if (ReadFrameShort(f) == 0) return 0;
        if (portDead()) return 1;
    }
    return 1;
}

// A vehicle request of service $01, functional or physical (not the
// keep-alive or the identification, which share its bytes 1 to 5).
bool isMode01Request(const uint8_t* f) { return f[4] == 0x01 && (f[12] == 0x00 || f[12] == 0x0F); }

void heardOutsideModules(const uint8_t* f);

// One try: clear the receive buffer, write the request. The frames that came
// after the last read ended are read first: one from an address outside the
// modules (a module slow to the modules' reading, whose frames come between
// the reads) has that address asked its bitmap alone at the next need.
void send(const uint8_t* frame) {
    readArrived(heardOutsideModules);
    port().purge(true, false);
    WriteFrame(frame);
    if (isMode01Request(frame)) connection().requests.wrote(frame);
}

// A reply from `m` to service $01 request `request`, counted against its
// writings.
void countReply(const uint8_t* request, uint8_t m) { connection().requests.countReply(request, m); }

// A frame of a reply to service $01, whichever request it answers or
// refuses: from an address outside the modules, it shows that address is
// there.
bool isMode01Reply(const uint8_t* f) { return f[4] == 0x41 || (f[4] == 0x7F && f[5] == 0x01); }

// Whether `f` answers a support bitmap $00 (what a module must answer).
bool answersBitmap00(const uint8_t* f) { return f[4] == 0x41 && f[5] == 0x00; }

// A frame that replies to service $01 from an address outside the modules
// (families 1 and 2): that address is asked its bitmap alone at the next
// need (CarModules::heardFrom).
void heardOutsideModules(const uint8_t* f) {
    if (!isMode01Reply(f) || state().ProtocolFamily == 3 || connection().modules.isModule(senderOf(f))) return;
    connection().modules.heardFrom(senderOf(f), answersBitmap00(f));
}

// The exchanges of the primitives: the request sent with its tries, the
// replies read into the reply buffer `r` and matched to the request
// (reply_match.h), the value taken. A frame that neither answers nor refuses
// the request (a late reply to another one, another identifier) is no reply
// to it: the try goes by as for any reply that is not valid.

// The request written with up to kTries tries, until a frame read into `r`
// answers or refuses it: that reply. Silent when a try's read timed out
// (nothing more is written); Damaged when no try brought a frame that
// replies to it. `read` reads a try's frame into `r`: false when nothing
// came.
// A frame of another request's reply is read past; one from an address
// outside the modules that replies to service $01 (a module slow to the
// modules' reading, its late bitmap come during a scan's enhanced requests)
// has that address asked its bitmap alone at the next need.
template <class Read>
ModuleReply replyWithTries(const uint8_t* frame, const uint8_t* r, const Read& read) {
    for (int t = 0; t < kTries; ++t) {
        send(frame);
        if (!read()) return ModuleReply::silent();
        if (const std::optional<ModuleReply> reply = replyTo(frame, r)) return *reply;
        heardOutsideModules(r);
    }
    return ModuleReply::damaged();
}

// Service $22 of families 1 and 2: identical but for the frame.
int32_t requestMode22(const uint8_t* frame, uint8_t* r, float& value) {
    const ModuleReply reply = replyWithTries(frame, r, [r] { return ReadFrameShort(r) == 0; });
    if (reply.isAnswered()) {
        switch (r[11]) {
        case 7: value = static_cast<float>(r[7]); break;
        case 8: value = static_cast<float>(r[7] * 256 + r[8]); break;
        case 9: value = static_cast<float>(r[7] * 65536 + r[8] * 256 + r[9]); break;
        default: break;  // other lengths leave the value as it was
        }
    }
    return decodeResultOf(reply);
}

// ---- service $01: the car's modules, and the owner of each live value ----

// Frames of a functional request's replies read in one try, beyond which a
// car that goes on sending is not read further: a frame from each module that
// may answer, and frames of other replies among them.
constexpr int kMaxFunctionalFrames = 16;

// The request is the one written last: a later exchange may still meet its
// late replies.
void askedLast(const uint8_t* frame) { connection().requests.askedLast(frame); }

bool isBitmap(uint8_t pid) { return pid == 0x00 || pid == 0x20 || pid == 0x40; }

// What the modules sent for one try of a service $01 request: each module's
// reply (its first), and the frame of each that spoke, in the order they
// came.
struct TryReplies {
    ModuleReplies of;
    std::vector<std::array<uint8_t, 15>> frames;
    bool ended = false;    // a read window passed with no frame: the car stopped sending
    bool damaged = false;  // bytes that made no frame came meanwhile
    Modules echoedOther;   // modules whose reply echoed another request (their part Damaged)
    const uint8_t* frameOf(uint8_t module) const {
        for (const auto& f : frames)
            if (senderOf(f.data()) == module) return f.data();
        return nullptr;
    }
};

// The request frame of service `service`, PID `pid`, as the family asks it.
std::array<uint8_t, 15> mode01Frame(uint8_t service, uint8_t pid) {
    const uint8_t header = state().ProtocolFamily == 2 ? 0x61 : 0x68;
    return {0x01, header, 0x6A, 0xF1, service, pid, 0, 0, 0, 0, 0, 0x05, 0x00, 0x00, 0x04};
}

// A module's answer to the lamp request (service $01 PID $01), whichever
// request it is read with: a try reads the owner's reply alone, so another
// module's answer comes after it, read past with the next request. It still
// tells that the module has its lamp, so that a later refusal of the lamp
// from it is told as a refusal, not taken for a lack.
void noteLampAnswer(const uint8_t* f) {
    const std::optional<ModuleReply> reply = replyTo(mode01Frame(0x01, 0x01).data(), f);
    if (reply && reply->isAnswered() && connection().modules.isModule(senderOf(f)))
        connection().modules.noteHas(AnswerKind::Lamp, senderOf(f));
}

// Whether `f` answers or refuses the service $01 request written before
// the one under way, or the lamp request: a late frame read past. Its reply
// to the request before is late only while its sender has sent fewer
// replies to that request than it was written; one more is no late reply.
// `late`: it is a reply to the request before, come after that request was
// followed by another (its sender is slow).
bool answersEarlierRequest(const uint8_t* f, bool& late) {
    RecentRequests& requests = connection().requests;
    late = false;
    if (requests.askedOnThisPort() && replyTo(requests.lastAsked(), f)) {
        late = requests.lateToLastAsked(senderOf(f));
        return late;
    }
    return replyTo(mode01Frame(0x01, 0x01).data(), f).has_value();
}

// What a try waits for past the short window, up to `until`: the replies of
// `modules` (slow ones).
struct Awaited {
    Modules modules;
    uint64_t writtenAt = 0;
    uint64_t until = 0;
    // Those of `silent` awaited through the whole long window are no
    // longer taken as slow.
    void silentThrough(const Modules& silent) const {
        if (clock().nowMs() < until) return;
        for (size_t a = 0; a < modules.size(); ++a)
            if (modules.test(a) && silent.test(a)) connection().modules.noteSlow(uint8_t(a), false);
    }
};

// Whether `f` replies to service `request[4]` from the address the request
// went to (any, for a functional one), but to no request of it asked: its
// answer with another request's echo (a wrong echo), its own reply damaged.
// So is a refusal naming a service never asked on the port (a $78 among
// them, no pending answer then): it refuses no request, and can only be the
// reply to this one damaged.
bool echoesOther(const uint8_t* request, const uint8_t* f) {
    if (targetOf(request) != kFunctionalTarget && senderOf(f) != targetOf(request)) return false;
    return f[4] == request[4] + 0x40 || (f[4] == 0x7F && (f[5] == request[4] || !serviceAsked(f[5])));
}

// Reads the replies to `frame` after its first frame (in `first`, already
// read, `discardedBefore` the discarded bytes before it was), while `more`
// says one is still to come, or until the car stops sending. A frame that is
// no reply to it (another request's late reply, another PID's echo) is read
// past; so is a reply from an address outside the car's modules, unless
// `anyAddress` (the modules are being read). Such an address, whichever
// request its frame replies to, is asked its bitmap alone at the next need.
// A module's reply of the same service that answers neither this request
// nor, late, the one before (it sent that one's replies already) is its
// reply to this request with another's echo: its part is Damaged, and no
// window is waited for more of it (echoedOther).
// A module awaited (`awaited`, one seen slow) is read for up to the long
// window, so that its reply is this request's, not the next one's; its reply
// or a late reply of another request says it is slow, and its silence
// through the window that it is no longer. An address outside the modules
// whose frame replies to service $01, whichever request, is asked its bitmap
// alone at the next need.
template <class More>
TryReplies readTry(const uint8_t* frame, const uint8_t* first, uint64_t discardedBefore, bool anyAddress, More more,
                   const Awaited& awaited = {}) {
    TryReplies got;
    auto take = [&](const uint8_t* f) {
        const std::optional<ModuleReply> reply = replyTo(frame, f);
        const uint8_t m = senderOf(f);
        noteLampAnswer(f);
        if (reply) countReply(frame, m);
        if (reply && connection().modules.isModule(m) && clock().nowMs() > awaited.writtenAt + kShortWindowMs &&
            awaited.writtenAt > 0)
            connection().modules.noteSlow(m, true);
        if (!anyAddress && !connection().modules.isModule(m) && isMode01Reply(f) && state().ProtocolFamily != 3)
            connection().modules.heardFrom(m);
        bool late = false;
        if (!reply && !anyAddress) {
            if (answersEarlierRequest(f, late)) {
                connection().modules.heardFrom(m, answersBitmap00(f));
                if (late && connection().modules.isModule(m)) connection().modules.noteSlow(m, true);
            } else if (connection().modules.slow().test(m) && connection().modules.isModule(m) && connection().requests.repliesToAny(f)) {
                // A slow module's reply to an earlier request: late, read past.
            } else if (echoesOther(frame, f) && connection().modules.isModule(m) && got.of[m].isSilent()) {
                // Its one reply to this writing, damaged.
                countReply(frame, m);
                got.of[m] = ModuleReply::damaged();
                got.echoedOther.set(m);
            }
        }
        if (!reply && anyAddress) connection().reading.heard.set(m);
        if (!reply || got.frameOf(m)) return;
        if (!anyAddress && !connection().modules.heardFrom(m, answersBitmap00(f))) return;
        std::array<uint8_t, 15> copy;
        std::memcpy(copy.data(), f, 15);
        got.of[m] = *reply;
        got.frames.push_back(copy);
    };
    auto waiting = [&] {
        if (clock().nowMs() >= awaited.until) return false;
        for (size_t a = 0; a < awaited.modules.size(); ++a)
            if (awaited.modules.test(a) && got.of[a].isSilent()) return true;
        return false;
    };
    take(first);
    for (int n = 0; n < kMaxFunctionalFrames && more(got); ++n) {
        uint8_t next[15] = {};
        if ((waiting() ? readFrameUntil(next, awaited.until) : ReadFrameShort(next)) != 0) {
            got.ended = true;
            break;
        }
        take(next);
    }
    if (awaited.modules.any()) {
        Modules silent;
        for (size_t a = 0; a < silent.size(); ++a) silent.set(a, got.of[a].isSilent());
        awaited.silentThrough(silent);
    }
    got.damaged = discardedBytes() != discardedBefore;
    return got;
}

// A support bitmap ($00, $20, $40): a PID is supported when any module says
// so, and `r` gets their union. $00 read while the modules are not known is
// the modules' reading: it is read until the car stops sending, and the
// addresses that answer it are its candidates (connection().reading.candidates; readModules
// makes them modules). Otherwise the try reads until each module whose
// bitmap it is has spoken. Silent when a module expected said nothing or
// refused, or when bytes that made no frame came while the modules were read
// (they may have been a module's answer), or when the engine module said
// nothing to a family 3 reading: the try is asked again.
ModuleReply takeBitmaps(uint8_t pid, const uint8_t* frame, uint8_t* r, uint64_t discardedBefore, bool engineExpected,
                        const Awaited& awaited) {
    CarModules& car = connection().modules;
    const bool reading = !car.known();
    const Modules expected = pid == 0x00 ? car.all() : car.withPid(pid);
    const TryReplies got = readTry(
        frame, r, discardedBefore, reading,
        [&](const TryReplies& g) { return reading || !g.of.everySpoke(expected); }, awaited);
    if (got.frames.empty()) return ModuleReply::silent();
    if (reading ? !got.ended || got.damaged : !got.of.everySpoke(expected)) return ModuleReply::silent();
    // Every car has its engine module: a reading of the modules without it
    // has lost its reply, and is asked again (a car without one is taken as
    // it answers from the third try on).
    if (reading && engineExpected && !got.frameOf(kEngineModule)) return ModuleReply::silent();
    // A module answers its bitmap: one that refuses it has not told what it
    // marks, and the try is asked again.
    for (const auto& f : got.frames)
        if (!got.of[senderOf(f.data())].isAnswered()) return ModuleReply::silent();
    bool first = true;
    if (reading && pid == 0x00) connection().reading.candidates.clear();
    for (const auto& f : got.frames) {
        if (reading && pid == 0x00) connection().reading.candidates.push_back(f);
        else car.noteBitmap(senderOf(f.data()), pid, f.data() + 6);
        if (first) std::memcpy(r, f.data(), 15);
        else
            for (int i = 6; i <= 9; ++i) r[i] |= f[i];
        first = false;
    }
    return ModuleReply::answered();
}

// A live value is its owner's (CarModules::owner), fixed for the
// connection. The try reads until the owner's answer or refusal, or until
// the car stops sending; every other frame (another module's reply, a reply
// that echoes another request, a late one) is read past, and the other
// modules' replies are kept (otherModulesAnswer). The first poll of a PID no
// module's bitmap marks reads until the car stops sending: an address that
// answers it joins (CarModules::heardFrom). The owner's reply goes to `r`.
// Silent when the owner said nothing; Damaged when it was not reached within
// the frames a try reads.
ModuleReply takeOwnersReply(uint8_t pid, const uint8_t* frame, uint8_t* r, uint64_t discardedBefore,
                            bool& echoedOther, const Awaited& awaited) {
    const uint8_t owner = *connection().modules.owner(pid);
    const bool toEnd = frame[4] == 0x01 && connection().modules.firstUnmarkedPoll(pid);
    const TryReplies got = readTry(
        frame, r, discardedBefore, false, [&](const TryReplies& g) { return toEnd || g.of[owner].isSilent(); },
        awaited);
    echoedOther = got.echoedOther.test(owner);
    if (echoedOther) return ModuleReply::damaged();
    for (const auto& f : got.frames)
        if (senderOf(f.data()) != owner && got.of[senderOf(f.data())].spoke()) {
            connection().othersAnswers.frames.push_back(f);
            connection().othersAnswers.replies[senderOf(f.data())] = got.of[senderOf(f.data())];
        }
    const uint8_t* own = got.frameOf(owner);
    if (!own) return got.ended ? ModuleReply::silent() : ModuleReply::damaged();
    std::memcpy(r, own, 15);
    ModuleReply reply = got.of[owner];
    // PID $01 is the lamp request, however it is asked.
    if (frame[4] == 0x01 && pid == 0x01) reply = connection().modules.judge(AnswerKind::Lamp, owner, reply, Reach::Functional);
    return reply;
}

// One try: the request written, its replies read and taken. The buffer is
// tested also after a time-out; it starts empty for each read so that a cut
// reply can never combine with the bytes of an earlier frame (such as the
// keep-alive answer) into something that looks valid. `timedOut`: nothing
// came; `echoedOther`: the owner's reply echoed another request;
// `awaitOwner`: the owner of a poll is waited for up to the long window,
// slow or not.
ModuleReply tryMode01(const std::array<uint8_t, 15>& frame, uint8_t* r, bool& timedOut, int tryNumber,
                      bool& echoedOther, bool awaitOwner = false) {
    const uint8_t pid = frame[5];
    echoedOther = false;
    // A slow module whose reply the request needs (the owner of a poll, a
    // module whose bitmap it is) is waited for up to the long window.
    const CarModules& car = connection().modules;
    Awaited awaited;
    if (!isBitmap(pid)) {
        if (const std::optional<uint8_t> owner = car.owner(pid); owner && (awaitOwner || car.slow().test(*owner)))
            awaited.modules.set(*owner);
    } else if (car.known()) {
        awaited.modules = (pid == 0x00 ? car.all() : car.withPid(pid)) & car.slow();
    }
    send(frame.data());
    awaited.writtenAt = clock().nowMs();
    awaited.until = awaited.writtenAt + kLongWindowMs;
    connection().othersAnswers = {};
    std::memset(r, 0, 15);
    const uint64_t discardedBefore = discardedBytes();
    const bool patient = awaited.modules.any();
    timedOut = (patient ? readFrameUntil(r, awaited.until) : ReadFrameShort(r)) != 0;
    if (state().ProtocolFamily == 3) clock().sleepMs(kFamily3PacingMs);
    if (timedOut) {
        awaited.silentThrough(Modules().set());
        return ModuleReply::silent();
    }
    return isBitmap(pid) ? takeBitmaps(pid, frame.data(), r, discardedBefore,
                                       state().ProtocolFamily == 3 && tryNumber < 2, awaited)
                         : takeOwnersReply(pid, frame.data(), r, discardedBefore, echoedOther, awaited);
}

bool readModulesWith(int tries, uint8_t* r);

// A module whose bitmap marks a PID said nothing to it, however often it
// was asked: while a scan runs, the vehicle has stopped answering part way
// (ScanWatch), and its catalogue would be cut short.
void lostMarkedAnswer();
// A supported-parameter scan runs (a ScanWatch lives).
bool scanRuns();

// A service $01 request: its owner's reply (for a support bitmap, every
// module's), the value taken from an answer.
ModuleReply mode01Reply(uint8_t service, uint8_t pid, uint8_t* r, float& value) {
    const int32_t family = state().ProtocolFamily;
    // A live value is its owner's: the car's modules are read first. The
    // support bitmap $00 asked while they are to be read is their reading.
    // A reading lost while a module is known to be there (it answered, then
    // gave no bitmap) would cut a scan's catalogue short.
    auto lostReading = [] {
        if (connection().modules.missing().any()) lostMarkedAnswer();
        return ModuleReply::silent();
    };
    if (!isBitmap(pid) && !readModules()) return lostReading();
    if (service == 0x01 && pid == 0x00 && connection().modules.needReading()) {
        if (!readModulesWith(kTries, r)) return lostReading();
        value = static_cast<float>(r[6]);
        return ModuleReply::answered();
    }
    const std::array<uint8_t, 15> frame = mode01Frame(service, pid);
    // What the modules tell of themselves is kept once the request is answered
    // (the request asked again is an exchange of its own).
    std::optional<Lesson> lesson(std::in_place);
    // A poll of a PID that no module's bitmap marks: a module whose reply to
    // the reading was lost may answer it (read past, it is no module yet).
    // It is asked its bitmap alone at once, and when it joins as the PID's
    // owner its value is asked again, so that the value is its owner's from
    // the first poll on.
    const bool unmarked = service == 0x01 && !isBitmap(pid) && connection().modules.withPid(pid).none();
    const std::optional<uint8_t> ownerBefore = connection().modules.owner(pid);
    auto ownerJoined = [&] {
        if (!unmarked || !connection().modules.needReading() || !readModules() || connection().modules.owner(pid) == ownerBefore)
            return false;
        lesson.reset();
        return true;
    };
    ModuleReply reply;
    bool timedOut = true;
    // The owner's reply echoed another request: it answered, with no valid
    // reply, and a poll does not ask again (as for a refusal; the next pass
    // asks anew). A scan does, with its tries: it asks each row once, and one
    // damaged reply would leave the row out of the catalogue for good.
    bool echoedOther = false;
    // An owner whose bitmap marks the PID, silent to a try that the car
    // answered (another module's reply came), may be slow: its reply to
    // that try may come yet. The next try waits for it up to the long
    // window, once a request (not when it was waited for already, as a
    // module seen slow is), so that a module slower than the short window
    // is read, and a reply lost once costs nothing more. A try nothing
    // answered is the car's silence, not the owner's: not waited for.
    const bool ownerMarks = !isBitmap(pid) && ownerBefore && connection().modules.withPid(pid).test(*ownerBefore);
    bool awaitOwner = false;
    bool ownerAwaited = false;
    for (int t = 0; t < kTries && !reply.whole() && !(echoedOther && !scanRuns()); ++t) {
        if (t == 3 || t == 7) {
            send(kKeepAliveFrame);
            clock().sleepMs(1);
            ReadFrameLong(r);  // the answer is not examined
        }
        ownerAwaited = ownerAwaited || awaitOwner || (ownerBefore && connection().modules.slow().test(*ownerBefore));
        reply = tryMode01(frame, r, timedOut, t, echoedOther, awaitOwner);
        // A port whose device has gone will answer no further try.
        if (timedOut && portDead()) break;
        // A try that waited a pending answer through the long window, and
        // got nothing from the owner, gave it more time than every try
        // left would: it is silent, and a module that says $78 at each try
        // costs one long window, not one a try.
        if (reply.isSilent() && pendingLapsed()) break;
        awaitOwner = ownerMarks && !ownerAwaited && !timedOut && reply.isSilent();
    }
    askedLast(frame.data());
    if (!reply.whole()) {
        if (ownerJoined()) return mode01Reply(service, pid, r, value);
        if (!isBitmap(pid) && connection().modules.withPid(pid).any()) lostMarkedAnswer();
        return timedOut ? ModuleReply::silent() : reply;
    }
    lesson->keep();
    if (!reply.isAnswered()) return ownerJoined() ? mode01Reply(service, pid, r, value) : reply;
    if (family == 3) {
        value = pid == 0x0C ? static_cast<float>(r[6] * 256 + r[7]) : static_cast<float>(r[6]);
        return reply;
    }
    switch (r[11]) {
    case 6: value = static_cast<float>(r[6]); break;
    case 7: value = static_cast<float>(r[6] * 256 + r[7]); break;
    case 8: value = static_cast<float>(r[6] * 65536 + r[7] * 256 + r[8]); break;
    default: break;
    }
    return reply;
}

int32_t requestMode01(uint8_t service, uint8_t pid, uint8_t* r, float& value) {
    return decodeResultOf(mode01Reply(service, pid, r, value));
}

int32_t requestCommand36(uint8_t service, uint8_t pid, uint8_t* r, float& value) {
    const uint8_t frame[15] = {0x01, 0x36, service, pid, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x07, 0x08, 0x04};
    // Length 1: the command is not available ($11); a negative reply inside
    // the command's answer refuses the PID.
    const ModuleReply reply = replyWithTries(frame, r, [r] {
        clock().sleepMs(kFamily3PacingMs);
        if (ReadFrameShort(r) != 0) return false;
        uint8_t scratch[15] = {};
        ReadFrameShort(scratch);  // a second frame, if any, is discarded
        return true;
    });
    if (!reply.isAnswered()) return decodeResultOf(reply);
    r[6] = r[7];
    r[7] = r[8];
    r[8] = r[9];
    r[9] = r[10];
    if (r[8] != 0) value = static_cast<float>(r[6] * 65536 + r[7] * 256 + r[8]);
    else if (r[7] != 0) value = static_cast<float>(r[6] * 256 + r[7]);
    else value = static_cast<float>(r[6]);
    return decodeResultOf(reply);
}

int32_t requestDataPacket(uint8_t packet, uint8_t* r) {
    const uint8_t frame[15] = {0x01, 0x6C, 0x10, 0xF1, 0x2A, 0x01, packet, 0, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04};
    return decodeResultOf(replyWithTries(frame, r, [r] { return ReadFrameShort(r) == 0; }));
}

// Family 3 commands $14 and $22: one request, its value in byte 3 (R3). A
// refusal names no response code.
ModuleReply commandByteReply(const uint8_t* frame, uint8_t* r) {
    send(frame);
    if (ReadFrameShort(r) != 0) return ModuleReply::silent();
    return replyTo(frame, r).value_or(ModuleReply::damaged());
}

// Command $14's reply. In a scan, a value of 15 or 240 may be a line that
// flips: it is read again, and one that reads as its complement has no
// value, taken as the command refused.
ModuleReply command14Reply(const uint8_t* frame, uint8_t* r, float& value, bool scanMode) {
    const ModuleReply reply = commandByteReply(frame, r);
    if (!reply.isAnswered()) return reply;
    value = static_cast<float>(r[3]);
    if (scanMode && (r[3] == 15 || r[3] == 240)) {
        const int firstByte = r[3];
        for (int i = 0; i < kCommand14Rereads; ++i) {
            send(frame);
            if (ReadFrameShort(r) == 0 && replyTo(frame, r) == ModuleReply::answered() && r[3] + firstByte == 255)
                return ModuleReply::refusedWithoutCode();
        }
    }
    return reply;
}

int32_t requestCommand14(uint8_t argument, uint8_t* r, float& value, bool scanMode) {
    const uint8_t frame[15] = {0x01, 0x14, argument, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04};
    return decodeResultOf(command14Reply(frame, r, value, scanMode));
}

int32_t requestCommand22(uint8_t argument, uint8_t* r, float& value) {
    const uint8_t frame[15] = {0x01, 0x22, argument, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04};
    const ModuleReply reply = commandByteReply(frame, r);
    if (reply.isAnswered()) value = static_cast<float>(r[3]);
    return decodeResultOf(reply);
}

// A vehicle that lacks a run of parameters and says nothing of them is asked
// the witness again after this many of them, so that one that stops during
// such a run is not asked for every parameter left.
constexpr int kUnansweredBeforeAskingAgain = 10;

// The scan under way (ScanWatch).
ScanRecord& scan() { return connection().scan; }

void lostMarkedAnswer() {
    if (scan().active && !scan().asking) scan().stopped = true;
}

bool scanRuns() { return scan().active; }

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
    scan().asking = true;
    if (exchangeOnce(w, reply, value, OnSilence::AskAgain) != DecodeOk) scan().stopped = true;
    scan().asking = false;
}

// A primitive's exchange of kind `kind`, watched while a scan runs. `again`
// is the same request as a witness asks it again. A request left unanswered
// asks the witness of its own service when it has one (a service that stops
// while others answer has stopped as well), else the scan's.
template <class Ask, class AskAgain>
int32_t watched(ScanKind kind, const Ask& exchange, uint8_t* reply, float& value, const AskAgain& again,
                OnSilence onSilence = OnSilence::AskAgain) {
    if (!scan().active || scan().asking) return exchange(reply, value);
    if (scan().stopped) return DecodeNoReply;
    const int32_t result = exchangeOnce(exchange, reply, value, onSilence);
    if (kind == ScanKind::Mode01 && !scan().modulesAtStart && connection().modules.known())
        scan().modulesAtStart = connection().modules.all();
    Exchange& own = scan().serviceWitness[size_t(kind)];
    if (result == DecodeOk) {
        if (!scan().witness) {
            scan().witness = again;
            scan().witnessKind = kind;
        }
        if (!own) own = again;
    }
    if (isVehicleAnswer(result)) {
        scan().unanswered = 0;
    } else if (scan().witness && scan().unanswered++ % kUnansweredBeforeAskingAgain == 0) {
        askWitness(own ? own : scan().witness);
    }
    return result;
}

template <class Ask>
int32_t watched(ScanKind kind, const Ask& exchange, uint8_t* reply, float& value) {
    return watched(kind, exchange, reply, value, exchange);
}

}  // namespace

namespace {

// What an address said to its support bitmap asked alone.
enum class AloneReply {
    Answered,  // its bitmap
    Silent,    // nothing, on every try
    Unclear,   // something else (a refusal, a wrong echo, another address's frame in its place) on the last try
};

// Asks address `m` its support bitmap $00 alone, up to `tries` times while it
// gives no answer; its answer goes to `answer`. A frame of an earlier
// request from a candidate or module (a late reply) is read past.
AloneReply askBitmapAlone(uint8_t m, int tries, uint8_t* answer) {
    std::array<uint8_t, 15> frame = mode01Frame(0x01, 0x00);
    const std::array<uint8_t, 15> functional = frame;
    addressAlone(frame.data(), m);
    auto known = [](uint8_t a) {
        if (connection().modules.isModule(a)) return true;
        for (const auto& c : connection().reading.candidates)
            if (senderOf(c.data()) == a) return true;
        return false;
    };
    AloneReply got = AloneReply::Silent;
    for (int t = 0; t < tries; ++t) {
        send(frame.data());
        askedLast(frame.data());
        got = AloneReply::Silent;
        // The first try, and each to a module seen slow, waits for its
        // answer up to the long window; a reply of another kind in its
        // place ends the wait.
        const bool patient = t == 0 || connection().modules.slow().test(m);
        const uint64_t writtenAt = clock().nowMs();
        const uint64_t until = writtenAt + kLongWindowMs;
        bool otherKind = false;
        for (int n = 0; n < kMaxFunctionalFrames; ++n) {
            uint8_t f[15] = {};
            const bool waits = patient && !otherKind;
            if ((waits ? readFrameUntil(f, until) : ReadFrameShort(f)) != 0) break;
            const std::optional<ModuleReply> reply = replyTo(frame.data(), f);
            // A functional reply is the modules' reading's, come late: the
            // request to it alone still has its own reply to come.
            const bool readingsAnswer = f[2] == uint8_t(kFunctionalTarget + 1);
            if (reply && !readingsAnswer) countReply(frame.data(), senderOf(f));
            if (reply && reply->isAnswered()) {
                // Past the short window, or the modules' reading's answer
                // (a functional reply) come after it: slow.
                if (clock().nowMs() > writtenAt + kShortWindowMs || readingsAnswer)
                    connection().modules.noteSlow(m, true);
                std::memcpy(answer, f, 15);
                std::memcpy(connection().reading.answer.data(), f, 15);
                return AloneReply::Answered;
            }
            const bool otherInItsPlace = senderOf(f) != m && replyTo(functional.data(), f) && !known(senderOf(f));
            otherKind = otherKind || reply || otherInItsPlace;
            if (senderOf(f) == m || otherInItsPlace) got = AloneReply::Unclear;
            // Its late reply to an earlier request (a module slow from the
            // reading on has one for each request since) does not count
            // against the frames read while it is waited for: the window
            // bounds them.
            if (waits && !reply && senderOf(f) == m && connection().requests.repliesToAny(f)) --n;
        }
        if (patient && !otherKind && clock().nowMs() >= until) connection().modules.noteSlow(m, false);
        if (portDead()) break;
    }
    return got;
}

// Whether the car still answers while address `silent` said nothing to its
// bitmap asked alone: another module (the engine module first) answers its
// own. Silence from a car that has stopped answering shows no stray.
bool carStillAnswers(uint8_t silent) {
    CarModules& car = connection().modules;
    Modules others = car.all();
    for (const auto& c : connection().reading.candidates) others.set(senderOf(c.data()));
    others.reset(silent);
    std::optional<uint8_t> asked;
    if (others.test(kEngineModule)) asked = kEngineModule;
    for (size_t a = 0; !asked && a < others.size(); ++a)
        if (others.test(a) && !car.isStray(uint8_t(a))) asked = uint8_t(a);
    uint8_t own[15] = {};
    return asked && !portDead() && askBitmapAlone(*asked, 2, own) == AloneReply::Answered;
}

// Each address heard outside the modules since they were read is asked its
// bitmap alone, with a retry: it joins when it answers, and is a stray when
// silent while the car answers (when `dropSilent`). Otherwise it is asked
// again at the next need.
void askHeardAlone(bool dropSilent = true) {
    CarModules& car = connection().modules;
    const Modules heard = car.toAsk();
    for (size_t a = 0; a < heard.size(); ++a) {
        if (!heard.test(a)) continue;
        uint8_t own[15] = {};
        switch (askBitmapAlone(uint8_t(a), 2, own)) {
        case AloneReply::Answered: car.noteBitmap(uint8_t(a), 0x00, own + 6); break;
        case AloneReply::Silent:
            if (dropSilent && carStillAnswers(uint8_t(a))) car.dropStray(uint8_t(a));
            break;
        case AloneReply::Unclear: break;
        }
        if (portDead()) return;
    }
}

// The functional reading of the modules, `tries` times while unanswered,
// and each candidate made a module or a stray: the engine module by its
// answer (it is every car's), any other address by its bitmap asked alone
// (a stray may stand in a module's place, with another's data). A reading
// where a stray stood is asked once more: the module it hid answers then.
// In family 1 and 2 an engine module not among them is asked alone, with
// the tries of any request, before the car is taken for one without it. An
// address silent alone is a stray (the engine module absent) only while
// another module still answers, and a candidate only when the reading asked
// again brings a module in its place. False when the reading is lost:
// nothing answered, the car stopped answering (or a candidate did), or an
// address answered its bitmap alone with something else.
bool readFunctionally(int tries) {
    CarModules& car = connection().modules;
    const int32_t family = state().ProtocolFamily;
    const std::array<uint8_t, 15> frame = mode01Frame(0x01, 0x00);
    // Candidates silent alone while the car answers: strays when the
    // reading asked again brings a module in their place.
    Modules silentAlone;
    bool joinedAfter = false;
    // The modules before this reading, when an earlier one left some missing.
    const Modules before = car.missing().any() ? car.all() : Modules().set();
    connection().reading.heard.reset();
    for (int round = 0; round < 2; ++round) {
        uint8_t reply[15] = {};
        bool timedOut = false;
        bool whole = false;
        for (int t = 0; t < tries && !whole; ++t) {
            if (t == 3 || t == 7) {
                send(kKeepAliveFrame);
                clock().sleepMs(1);
                ReadFrameLong(reply);  // the answer is not examined
            }
            bool echoedOther = false;
            whole = tryMode01(frame, reply, timedOut, round > 0 ? 2 : tries > 2 ? t : t + 1, echoedOther).whole();
            if (!whole && timedOut && portDead()) break;
        }
        askedLast(frame.data());
        if (!whole) {
            if (round == 0) return false;
            break;
        }
        bool strayStood = false;
        if (!connection().reading.candidates.empty()) connection().reading.answer = connection().reading.candidates.front();
        // Each candidate, then each address heard with something else.
        std::vector<std::pair<uint8_t, const uint8_t*>> asked;
        const std::vector<std::array<uint8_t, 15>> answers = connection().reading.candidates;
        for (const auto& c : answers) asked.emplace_back(senderOf(c.data()), c.data() + 6);
        Modules heard = connection().reading.heard;
        connection().reading.heard.reset();
        for (const auto& [m, bitmap] : asked) heard.reset(m);
        for (size_t a = 0; a < heard.size(); ++a)
            if (heard.test(a) && family != 3 && !car.isStray(uint8_t(a)) && !silentAlone.test(a))
                asked.emplace_back(uint8_t(a), nullptr);
        for (const auto& [m, bitmap] : asked) {
            if (car.isModule(m)) continue;
            joinedAfter = joinedAfter || (round > 0 && bitmap && !silentAlone.test(m) && !car.isStray(m));
            if (bitmap && (family == 3 || m == kEngineModule)) {
                car.noteBitmap(m, 0x00, bitmap);
                continue;
            }
            if (car.isStray(m) || silentAlone.test(m)) {
                strayStood = true;
                continue;
            }
            uint8_t own[15] = {};
            switch (askBitmapAlone(m, 2, own)) {
            case AloneReply::Answered: car.noteBitmap(m, 0x00, own + 6); break;
            case AloneReply::Silent:
                if (!carStillAnswers(m)) {
                    connection().reading.candidates.clear();
                    return false;
                }
                // A candidate silent alone stood in a module's place;
                // an address heard with something else stood in none.
                if (!bitmap) {
                    car.dropStray(m);
                    break;
                }
                silentAlone.set(m);
                strayStood = true;
                break;
            case AloneReply::Unclear:
                // There, but no bitmap told: missing until it answers.
                car.noteMissing(Modules().set(m));
                connection().reading.candidates.clear();
                return false;
            }
            if (portDead()) return false;
        }
        connection().reading.candidates.clear();
        if (!strayStood) break;
    }
    if (family != 3 && !car.isModule(kEngineModule)) {
        uint8_t own[15] = {};
        switch (askBitmapAlone(kEngineModule, kTries, own)) {
        case AloneReply::Answered:
            car.noteBitmap(kEngineModule, 0x00, own + 6);
            // Its answer to the reading may yet come, late: as a slow
            // module's it is read past, never taken for its reply to a poll
            // with another PID's echo.
            car.noteSlow(kEngineModule, true);
            joinedAfter = true;
            break;
        case AloneReply::Silent:
            if (!carStillAnswers(kEngineModule)) return false;
            break;
        case AloneReply::Unclear: return false;
        }
    }
    // A candidate silent alone with no module in its place (heard after it,
    // in this reading or a later one) may be a module that stopped
    // answering: the reading is lost, not cut, until it answers.
    const Modules missing = car.missing() | (silentAlone & ~car.all());
    if (missing.any()) {
        if (!joinedAfter && (car.all() & ~before).none()) {
            car.noteMissing(silentAlone);
            return false;
        }
        for (size_t a = 0; a < missing.size(); ++a)
            if (missing.test(a)) car.dropStray(uint8_t(a));
    }
    if (car.all().none()) return false;
    car.modulesRead();
    return true;
}

// The modules read (readModules) with the functional reading asked up to
// `tries` times; `r`, when given, gets a bitmap answer with the union of
// the modules' bitmaps $00.
bool readModulesWith(int tries, uint8_t* r) {
    CarModules& car = connection().modules;
    if (!car.needReading()) return true;
    if (!car.known() && !readFunctionally(tries)) return false;
    askHeardAlone();
    if (r) {
        // A module's answer, with the union of the modules' bitmaps.
        std::memcpy(r, connection().reading.answer.data(), 15);
        std::memset(r + 6, 0, 4);
        for (uint8_t pid = 0x01; pid <= 0x20; ++pid)
            if (car.withPid(pid).any()) r[6 + (pid - 1) / 8] |= uint8_t(0x80 >> ((pid - 1) % 8));
    }
    return true;
}

}  // namespace

bool readModules() { return readModulesWith(2, nullptr); }

bool askHeardNow() {
    CarModules& car = connection().modules;
    if (!car.known() || car.toAsk().none()) return false;
    const Modules before = car.all();
    askHeardAlone(false);
    return (car.all() & ~before).any();
}

ModuleReply otherModulesAnswer(uint8_t* frame) {
    const uint8_t* request = connection().requests.lastAsked();
    // A refusal is that module's answer: the car is there, and it gives no
    // value. An answer from another module still wins over it.
    std::optional<ModuleReply> refusal;
    OthersAnswers& kept = connection().othersAnswers;
    auto& others = kept.frames;
    for (size_t i = 0; i < others.size(); ++i) {
        const std::optional<ModuleReply> reply = replyTo(request, others[i].data());
        if (!reply) continue;
        if (!reply->isAnswered()) {
            if (!refusal) refusal = *reply;
            continue;
        }
        std::memcpy(frame, others[i].data(), 15);
        kept.replies[senderOf(others[i].data())] = ModuleReply::silent();
        others.erase(others.begin() + long(i));
        return ModuleReply::answered();
    }
    const CarModules& car = connection().modules;
    const std::optional<uint8_t> owner = car.owner(request[5]);
    Modules can = car.withPid(request[5]);
    if (owner) can.reset(*owner);
    if (car.known() && can.none()) return ModuleReply::lackJudged();
    ModuleReplies spoke = kept.replies;
    kept = {};
    if (refusal && spoke.everySpoke(can)) return *refusal;
    // Its reply lost, the request is asked once more for it (not when
    // another module's refusal came).
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1 && refusal) break;
        if (attempt == 1) send(request);
        for (int n = 0; n < kMaxFunctionalFrames; ++n) {
            uint8_t f[15] = {};
            if (ReadFrameMedium(f) != 0) break;
            const std::optional<ModuleReply> reply = replyTo(request, f);
            if (reply) countReply(request, senderOf(f));
            if (!reply || (owner && senderOf(f) == *owner) || !connection().modules.heardFrom(senderOf(f))) continue;
            if (!reply->isAnswered()) {
                if (!refusal) refusal = *reply;
                spoke[senderOf(f)] = *reply;
                if (spoke.everySpoke(can)) break;
                continue;
            }
            std::memcpy(frame, f, 15);
            return ModuleReply::answered();
        }
        if (portDead()) break;
    }
    if (refusal) return *refusal;
    if (can.any()) lostMarkedAnswer();
    return ModuleReply::silent();
}

ScanWatch::ScanWatch() {
    scan() = ScanRecord{};
    scan().active = true;
    // A service $01 request the vehicle answered on this link before the
    // scan witnesses that service from the start.
    const int16_t pid = state().AnsweredMode01Pid;
    if (pid >= 0)
        scan().serviceWitness[size_t(ScanKind::Mode01)] = [pid](uint8_t* reply, float& v) {
            return requestMode01(0x01, uint8_t(pid), reply, v);
        };
}

ScanWatch::~ScanWatch() { scan() = ScanRecord{}; }

bool ScanWatch::vehicleAnswers() {
    // Each service's witness, the scan's last.
    for (size_t k = 0; k < scan().serviceWitness.size(); ++k)
        if (scan().serviceWitness[k] && !scan().stopped && ScanKind(k) != scan().witnessKind)
            askWitness(scan().serviceWitness[k]);
    if (scan().witness && !scan().stopped) askWitness(scan().witness);
    return !scan().stopped;
}

bool ScanWatch::modulesJoined() {
    if (!scan().modulesAtStart || scan().stopped) return false;
    askHeardNow();
    const CarModules& car = connection().modules;
    for (uint8_t pid = 0x01; pid <= 0x20; ++pid) {
        const Modules with = car.withPid(pid);
        if (with.any() && (with & *scan().modulesAtStart).none()) return true;
    }
    return false;
}

int32_t RequestFamily1Mode22(uint8_t hi, uint8_t lo, uint8_t* reply, uint8_t scaleOnly, float& value) {
    if (scaleOnly != 0) return DecodeOk;
    const uint8_t frame[15] = {0x01, 0x6C, 0x10, 0xF1, 0x22, hi, lo, 0x01, 0, 0, 0, 0x07, 0x0F, 0x00, 0x04};
    return watched(ScanKind::Family1Mode22, [frame](uint8_t* r, float& v) { return requestMode22(frame, r, v); }, reply,
                   value);
}

int32_t RequestFamily2Mode22(uint8_t hi, uint8_t lo, uint8_t* reply, uint8_t scaleOnly, float& value) {
    if (scaleOnly != 0) return DecodeOk;
    const uint8_t frame[15] = {0x01, 0xC4, 0x10, 0xF1, 0x22, hi, lo, 0x00, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04};
    return watched(ScanKind::Family2Mode22, [frame](uint8_t* r, float& v) { return requestMode22(frame, r, v); }, reply,
                   value);
}

int32_t RequestMode01(uint8_t service, uint8_t pid, uint8_t* r, uint8_t scaleOnly, float& value) {
    if (scaleOnly == 1) return DecodeOk;
    const auto exchange = [service, pid](uint8_t* reply, float& v) { return requestMode01(service, pid, reply, v); };
    return watched(ScanKind::Mode01, exchange, r, value, exchange, OnSilence::Accept);
}

int32_t RequestFamily3Command36(uint8_t service, uint8_t pid, uint8_t* r, uint8_t scaleOnly, float& value) {
    if (scaleOnly == 1) return DecodeOk;
    return watched(
        ScanKind::Command36, [service, pid](uint8_t* reply, float& v) { return requestCommand36(service, pid, reply, v); },
        r, value);
}

int32_t RequestFamily1DataPacket(uint8_t packet, uint8_t* r, uint8_t scaleOnly) {
    if (scaleOnly != 0) return DecodeOk;
    float unused = 0.0f;
    return watched(ScanKind::DataPacket, [packet](uint8_t* reply, float&) { return requestDataPacket(packet, reply); }, r,
                   unused);
}

int32_t RequestFamily3Command14(uint8_t argument, uint8_t* r, uint8_t scaleOnly, float& value, bool scanMode) {
    if (scaleOnly != 0) return DecodeOk;
    // Asked again as the witness, a value of 15 or 240 is not re-read.
    return watched(
        ScanKind::Command14, [argument, scanMode](uint8_t* reply, float& v) { return requestCommand14(argument, reply, v, scanMode); }, r,
        value, [argument](uint8_t* reply, float& v) { return requestCommand14(argument, reply, v, false); });
}

int32_t RequestFamily3Command22(uint8_t argument, uint8_t* r, uint8_t scaleOnly, float& value) {
    if (scaleOnly != 0) return DecodeOk;
    return watched(ScanKind::Command22, [argument](uint8_t* reply, float& v) { return requestCommand22(argument, reply, v); },
                   r, value);
}

}  // namespace quorin::link
