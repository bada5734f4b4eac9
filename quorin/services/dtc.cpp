// The trouble-code services' state, the selection of the freeze frame to
// read, what the vehicle did for the last service, and the dispatch forms of
// every trouble-code method. The services themselves: dtc_lists.cpp (the code
// lists), dtc_records.cpp (the failure records of a reading), dtc_freeze.cpp
// (the freeze frame view), dtc_clear.cpp (the clear and the MIL), over the
// exchange of dtc_exchange.cpp.
#include "quorin/services/dtc.h"

#include "quorin/services/dtc_exchange.h"
#include "quorin/services/methods.h"

namespace quorin::services {

DtcState& dtcState() {
    static DtcState state;
    return state;
}

void resetDtcState() {
    dtcState() = DtcState{};
    dtc::replyWatch() = {};
    dtc::takeHeldLamp();
}

void FrameIn(int32_t DTCFrame) { dtcState().FreezeFrameIndex = DTCFrame; }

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
