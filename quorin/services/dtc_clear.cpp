// Clearing the codes and the MIL, and the MIL's state.
#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/services/dtc.h"
#include "quorin/services/dtc_exchange.h"

namespace quorin::services {

namespace {

using namespace dtc;

// The MIL request. Every module that answers functional requests tells its
// own lamp, and the lamp is on when any of them says so. Once the modules
// that answer are known, the reading ends as soon as each has spoken, so
// that the check after every live pass waits for no window.
int32_t askMil() {
    writeFunctional(0x01, 0x01, 0x05);
    link::clock().sleepMs(10);
    AnswerReading mil;
    mil.window = AnswerReading::Window::Plain;
    mil.untilEveryModuleSpoke = true;
    mil.moduleBound = kMaxOneFrame;
    int32_t lamp = 0;
    const ModuleAnswers got = readAnswers(mil, [&lamp](const uint8_t* f) {
        lamp |= f[6] & 0x80;
        return true;
    });
    if (got.answered.none()) return 0;
    // The vehicle answers service $01 on this link: a later scan knows it.
    link::state().AnsweredMode01Pid = 0x01;
    // A module known to answer that said nothing may have its lamp on: the
    // lamp is claimed off only when every one of them said so.
    if (lamp == 0 && link::functionalModulesSilent(got.spoke()).any()) leaveUnanswered();
    return lamp;
}

// Result of a clear from its plain read: 0 its own answer (a frame that
// answers the clear), 2 any other 15 bytes (a malformed frame, its refusal,
// the reply to another request) or a partial answer, 1 nothing.
int32_t clearResult(const PlainRead& r) {
    if (r.whole()) return r.read == FrameRead::Answer ? 0 : 2;
    return r.got == 0 ? 1 : 2;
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
        return clearResult(plainRead(reply));
    }

    Frame request;
    functionalFrame(request, 0x04, 0x00, 0x04);
    ask(request, Need::Answer);
    link::clock().sleepMs(10);
    const PlainRead first = plainRead(reply);
    if (first.whole()) return clearResult(first);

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
        if (t == FrameRead::Answer) return 0;
        if (t == FrameRead::Refusal) return 2;
    }
    return 1;
}

int32_t ClearFreezeAndFail() {
    WatchedService watched;
    link::state().ProtocolFamily = 2;
    writePhysical(kEngineModule, 0x14, true, Need::Answer);
    link::clock().sleepMs(50);
    Frame reply = {};
    return clearResult(plainRead(reply));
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
