// Clearing the codes and the MIL, and the MIL's state.
#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/connection.h"
#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/services/dtc.h"
#include "quorin/services/dtc_exchange.h"

namespace quorin::services {

namespace {

using namespace dtc;

// The MIL request. Every module whose bitmap marks PID $01 tells its own
// lamp, and the lamp is on when any of them says so. A module that refuses
// the request has not told its lamp, nor has a module that has the lamp and
// says nothing: the lamp is then claimed only when another module's is on.
// The reading ends as soon as each of them has spoken, so that the check
// after every live pass waits for no window; one that says it lacks the lamp
// is not waited for again in the connection.
int32_t askMil() {
    // No module's bitmap marks the lamp's PID: nothing would answer, and the
    // lamp is not asked (nothing to ask of this car).
    const link::CarModules& car = link::connection().modules;
    if ((car.withPid(0x01) & ~car.lacking(AnswerKind::Lamp)).none()) return 0;
    const LampAnswers a = askLamp();
    // No module told its lamp (each refused it, or said it lacks it): the
    // lamp is not told, as when it is refused.
    if (a.told.none()) {
        replyWatch().worsen(Outcome::Refused);
        return 0;
    }
    // The vehicle answers service $01 on this link: a later scan knows it.
    link::state().AnsweredMode01Pid = 0x01;
    if (a.lamp != 0) {
        // On, whatever the modules that said nothing have.
        AskedRequest& q = replyWatch().asked[a.request];
        q.need = Need::Answer;
        q.everyModule = false;
    }
    return a.lamp;
}

// Whether `f`, which no request of the service matched, replies to the clear
// from an address outside the car's modules (a stray, or one not yet asked
// its bitmap alone): no module's answer, and no damage to one.
bool outsideModulesReply(const uint8_t* f) {
    const link::CarModules& car = link::connection().modules;
    return car.known() && !car.isModule(link::senderOf(f)) && link::replyTo(underWay().frame.data(), f);
}

// The next frame of the clear's answers: a plain read of 15 bytes, or, while
// a module's answer is pending, a framed read that waits for it (up to the
// long window from its refusal with $78). Frames that are no reply to the
// clear are read past: a module's word that its answer is pending, the late
// answer of an earlier request (a slow module's, come after its reading
// ended), which is no damage to the clear's own answer, and a reply from an
// address outside the car's modules.
PlainRead clearFrame(uint8_t* f) {
    for (int frames = 0; frames < kMaxModules + kReplyMargin; ++frames) {
        PlainRead r;
        if (link::answerPending()) {
            r.heard = readShort(f);
            r.got = r.heard.frame ? size_t(kFrameSize) : 0;
        } else {
            r = plainRead(f);
        }
        if (!r.whole()) return r;
        const bool readPast = r.heard.request < 0 && (lateReplyOfEarlierService(f) || outsideModulesReply(f));
        if (!r.pending && !readPast) return r;
    }
    return PlainRead{};
}

// The clear's reply from its plain read: its own answer or refusal (a frame
// that replies to the clear); Damaged for any other 15 bytes (a malformed
// frame, the reply to another request) or a partial frame; Silent for
// nothing.
ModuleReply clearReplyOf(const PlainRead& r) {
    if (r.whole()) return r.heard.underWay() ? r.heard.reply : ModuleReply::damaged();
    return r.got == 0 ? ModuleReply::silent() : ModuleReply::damaged();
}

// The control's result of a clear: 0 cleared (answered), 1 nothing came, 2
// anything else (a refusal, a frame of no request, a partial frame).
int32_t clearResultOf(ModuleReply r) { return r.isAnswered() ? 0 : r.isSilent() ? 1 : 2; }

// A clear the engine module carried out (answered, a physical clear)
// erased what it kept: what it had for its codes, records and freeze frames
// before says nothing of what it keeps now.
ModuleReply cleared(ModuleReply r) {
    if (r.isAnswered()) link::connection().modules.forgetCodes(Modules().set(kEngineModule));
    return r;
}

// A functional clear: every module that carries it out answers it, and one
// may refuse it. The first answer has been read (`result` its reply); the
// other modules' answers follow it and are read with plain reads while whole
// frames come, until each of the car's modules has replied. The result is
// every module's: a frame in a module's place that is no reply (its answer
// may have been that) makes it damaged wherever it comes, as the first
// frame's does. A module that cleared has erased what it kept, so what it
// had for its codes, records and freeze frames before says nothing now; so
// may have one whose answer did not come, once any module cleared. Only a
// module that refused cleared nothing. A refusal by any module makes the clear refused
// (that module's refusal).
ModuleReply everyModulesClear(ModuleReply result) {
    const link::CarModules& car = link::connection().modules;
    for (int frames = 0; frames < kMaxModules + kReplyMargin; ++frames) {
        if (car.known() && underWay().everySpoke(car.all())) break;
        Frame f = {};
        const PlainRead r = clearFrame(f);
        if (!r.whole()) break;
        if (!r.heard.underWay()) result = ModuleReply::damaged();
    }
    Modules refusedBy;
    std::optional<ModuleReply> refusal;  // the first refusing module's
    bool clearedAny = false;
    const AskedRequest& q = underWay();
    for (size_t m = 0; m < q.replies.size(); ++m) {
        if (q.replies[m].isAnswered()) clearedAny = true;
        else if (q.replies[m].spoke()) {
            refusedBy.set(m);
            if (!refusal) refusal = q.replies[m];
        }
    }
    if (clearedAny) link::connection().modules.forgetCodes(~refusedBy);
    if (refusedBy.none()) return result;
    replyWatch().worsen(Outcome::Refused);
    return *refusal;
}

// The functional clear (a physical one to the engine module for an FF VIN).
ModuleReply clearCodes() {
    WatchedService watched;
    link::LinkState& ls = link::state();
    if (link::vinState().VinSwitchedFamily && ls.ProtocolFamily == 3) link::SwitchKorvexa(1);

    Frame reply = {};
    if (ffVin()) {
        writePhysical(kEngineModule, 0x14, ls.ProtocolFamily == 2, Need::Answer);
        link::clock().sleepMs(10);
        return cleared(clearReplyOf(clearFrame(reply)));
    }

    // The car's modules first, so that the clear's answers are read until
    // each module has replied rather than to the end of the window. A car
    // that does not answer its bitmap is still asked to clear.
    link::readModules();
    Frame request;
    functionalFrame(request, 0x04, 0x00, 0x04);
    ask(request, Need::Answer);
    link::clock().sleepMs(10);
    const PlainRead first = clearFrame(reply);
    if (first.whole()) return everyModulesClear(clearReplyOf(first));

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
        const Heard h = readOwn(reply, readLong);
        if (h.underWay()) return everyModulesClear(h.reply);
    }
    return ModuleReply::silent();
}

}  // namespace

int32_t ClearDTC() { return clearResultOf(clearCodes()); }

int32_t ClearFreezeAndFail() {
    WatchedService watched;
    link::state().ProtocolFamily = 2;
    writePhysical(kEngineModule, 0x14, true, Need::Answer);
    link::clock().sleepMs(50);
    Frame reply = {};
    return clearResultOf(cleared(clearReplyOf(clearFrame(reply))));
}

int32_t CheckMIL() {
    // The lamp a reading's count read just now is the reading's lamp.
    if (const std::optional<HeldLamp> held = takeHeldLamp()) {
        dtcState().LastReply = held->reply;
        return held->lamp;
    }
    WatchedService watched;
    if (ffVin()) return 0;
    // A vehicle the tool reaches on family 1 only, while the tool is switched
    // to family 3 for its command link, is asked on family 1, as the code
    // reading asks it, and the tool is switched back.
    const bool switchFamily = link::vinState().VinSwitchedFamily && link::state().ProtocolFamily == 3;
    if (switchFamily) link::SwitchKorvexa(1);
    const int32_t lamp = modulesKnown() ? askMil() : 0;
    if (switchFamily) link::SwitchKorvexa(3);
    return lamp;
}

}  // namespace quorin::services
