/*
 * Holds the connection state and a one-holder guard for the vehicle link. The outermost guard
 * object takes the link, nested ones only learn that it is busy, and its release runs the hook.
 */
#include "korvexa/model/connection_state.h"

namespace korvexa {

Connection connection = Connection::None;
ConnectedTool connectedTool;
int32_t comportmask = 0;
DtcAction dtcaction = DtcAction::None;
QString lastCFGfile;
QString lastVIN;
QString supportedarr[501][6];
double pidcnt = 0;
QStringList moduleData;
QString globVIN;
QStringList dtcclassarr;
QString ffdataarr[101][7];
bool storedListShown = false;
std::optional<int> freezeFrameRetry;

namespace {
bool exchangeUnderWay = false;
}

// owns_ takes the old flag value before the body sets it, so a nested exchange gets false.
VehicleExchange::VehicleExchange() : owns_(!exchangeUnderWay) { exchangeUnderWay = true; }

VehicleExchange::~VehicleExchange() {
    if (!owns_) return;
    // Cleared before the hook runs, so a loop started there finds the link free.
    exchangeUnderWay = false;
    // A live loop asked for while the link was held starts now.
    if (const std::function<void()>& released = onRelease()) released();
}

bool VehicleExchange::busy() { return exchangeUnderWay; }

std::function<void()>& VehicleExchange::onRelease() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace korvexa
