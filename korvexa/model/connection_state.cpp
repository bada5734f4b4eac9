#include "korvexa/model/connection_state.h"

#include <QLabel>

#include "korvexa/forms/form1.h"
#include "korvexa/live/live_loops.h"

namespace korvexa {

int32_t comportmask = 0;
DtcAction dtcaction = DtcAction::None;
QString lastCFGfile;
QString lastVIN;
QString supportedarr[501][6];
double pidcnt = 0;
QStringList moduleData;
QString globVIN;
QString dtcclassarr[11];
QString ffdataarr[101][7];

namespace {
bool exchangeUnderWay = false;
}

QString vinInUse() {
    if (globVIN.isEmpty() || globVIN == QLatin1String("VIN Not Detected")) return theform1().lblVIN->text();
    return globVIN;
}

VehicleExchange::VehicleExchange() : owns_(!exchangeUnderWay) { exchangeUnderWay = true; }

VehicleExchange::~VehicleExchange() {
    if (!owns_) return;
    exchangeUnderWay = false;
    // A live loop asked for while the link was held starts now.
    liveLinkReleased();
}

bool VehicleExchange::busy() { return exchangeUnderWay; }

}  // namespace korvexa
