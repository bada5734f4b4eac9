// Clearing the codes and the MIL, and the MIL's state.
#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/module_answers.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/services/dtc.h"
#include "quorin/services/dtc_exchange.h"

namespace quorin::services {

namespace {

using namespace dtc;

// The MIL request. Every module that answers functional requests tells its
// own lamp, and the lamp is on when any of them says so. A module that
// refuses the request has not told its lamp, nor has a module known for it
// that says nothing: the lamp is then claimed only when another module's is
// on. Once the modules that answer are known, the reading ends as soon as
// each has spoken, so that the check after every live pass waits for no
// window.
int32_t askMil() {
    const LampAnswers a = askLamp();
    AskedRequest& q = underWay();
    if (a.got.answered.none()) return 0;
    // The vehicle answers service $01 on this link: a later scan knows it.
    link::state().AnsweredMode01Pid = 0x01;
    if (a.lamp != 0) {
        q.everyModule = false;  // on, whatever the modules that said nothing have
        return a.lamp;
    }
    if ((a.got.refused & ~q.lacking).any()) replyWatch().refused = true;
    return 0;
}

// Result of a clear from its plain read: 0 its own answer (a frame that
// answers the clear), 2 any other 15 bytes (a malformed frame, its refusal,
// the reply to another request) or a partial answer, 1 nothing.
int32_t clearResult(const PlainRead& r) {
    if (r.whole()) return r.read == FrameRead::Answer ? 0 : 2;
    return r.got == 0 ? 1 : 2;
}

// A clear the engine module carried out (result 0, a physical clear)
// erased what it kept: what it answered for its codes, records and freeze
// frames before says nothing of what it keeps now.
int32_t cleared(int32_t result) {
    if (result == 0) link::forgetCodeAnswers(Modules().set(kEngineModule));
    return result;
}

// A functional clear: every module that carries it out answers it, and one
// may refuse it. `first` is the first answer read (`result` its result);
// the other modules' answers follow it and are read with plain reads while
// whole frames come. A module that cleared has erased what it kept, so what
// it answered for its codes, records and freeze frames before says nothing
// now; so may have one whose answer did not come, once any module cleared.
// Only a module that refused cleared nothing. A refusal by any module makes
// the clear refused.
int32_t everyModulesClear(int32_t result, FrameRead firstRead, const uint8_t* first) {
    Modules refusedBy;
    bool clearedAny = false;
    auto take = [&](FrameRead t, const uint8_t* f) {
        if (t == FrameRead::Refusal) refusedBy.set(f[3]);
        if (t == FrameRead::Answer) clearedAny = true;
    };
    take(firstRead, first);
    for (int frames = 0; frames < kMaxModules + kReplyMargin; ++frames) {
        Frame f = {};
        const PlainRead r = plainRead(f);
        if (!r.whole()) break;
        take(r.read, f);
    }
    if (clearedAny) link::forgetCodeAnswers(~refusedBy);
    if (refusedBy.none()) return result;
    replyWatch().refused = true;
    return 2;
}

}  // namespace

int32_t ClearDTC() {
    WatchedService watched;
    link::LinkState& ls = link::state();
    if (link::vinState().VinSwitchedFamily && ls.ProtocolFamily == 3) link::SwitchKorvexa(1);

    Frame reply = {};
    if (ffVin()) {
        writePhysical(kEngineModule, 0x14, ls.ProtocolFamily == 2, Need::Answer);
        link::clock().sleepMs(10);
        return cleared(clearResult(plainRead(reply)));
    }

    Frame request;
    functionalFrame(request, 0x04, 0x00, 0x04);
    ask(request, Need::Answer);
    link::clock().sleepMs(10);
    const PlainRead first = plainRead(reply);
    if (first.whole()) return everyModulesClear(clearResult(first), first.read, reply);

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
        // Its own answer clears; its refusal clears nothing. Frames of other
        // replies are read past.
        const FrameRead t = readOwn(reply, readLong);
        if (t == FrameRead::Answer || t == FrameRead::Refusal)
            return everyModulesClear(t == FrameRead::Answer ? 0 : 2, t, reply);
    }
    return 1;
}

int32_t ClearFreezeAndFail() {
    WatchedService watched;
    link::state().ProtocolFamily = 2;
    writePhysical(kEngineModule, 0x14, true, Need::Answer);
    link::clock().sleepMs(50);
    Frame reply = {};
    return cleared(clearResult(plainRead(reply)));
}

int32_t CheckMIL() {
    WatchedService watched;
    if (ffVin()) return 0;
    // A vehicle the tool reaches on family 1 only, while the tool is switched
    // to family 3 for its command link, is asked on family 1, as the code
    // reading asks it, and the tool is switched back.
    const bool switchFamily = link::vinState().VinSwitchedFamily && link::state().ProtocolFamily == 3;
    if (switchFamily) link::SwitchKorvexa(1);
    const int32_t lamp = askMil();
    if (switchFamily) link::SwitchKorvexa(3);
    return lamp;
}

}  // namespace quorin::services
