#include "korvexa/forms/connected_ui.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/page_model.h"

namespace korvexa {

void setConnectedUi(form1& f, bool on) {
    f.mnuConnected->setText(on ? QStringLiteral("Disconnect From Vehicle") : QStringLiteral("Connect To Vehicle"));
    f.cmdConnect->setText(on ? QStringLiteral("CLICK HERE TO DISCONNECT") : QStringLiteral("CLICK HERE TO CONNECT"));
    f.mnuSetComPort->setEnabled(!on);
    kx::setEnabled({f.mnuOpenCFG, f.mnuSaveCFG, f.mnuNewConfig, f.mnuLogFile, f.mnuStartStop}, on);
    f.SSTab1->setTabEnabled(4, on);
    f.connected->setVisible(on);
    f.unconnected->setVisible(!on);

    // The pages' Setup buttons.
    for (int p = 0; p < kPages; ++p) {
        TablePageView::of(f, p)->setupButton()->setEnabled(on);
        GraphPageView::of(f, p)->setupButton()->setEnabled(on);
    }
    for (int layout : {kGauge4PerPage, kGauge8PerPage})
        for (int s = 0; s < layout * kPages; ++s) GaugeSlotView::of(f, layout, s)->setupButton()->setEnabled(on);

    if (on) {
        kx::setEnabled({f.mnuDTCs, f.mnuPage->menuAction(), f.mnuLog->menuAction(), f.mnuDTCcodes}, true);
        // Units can be switched whenever a vehicle is connected.
        f.mnuEnglishorMetric->setEnabled(true);
        for (int p = 0; p < kPages; ++p) TablePageView::of(f, p)->helpButton()->setEnabled(false);
    } else {
        f.connected2->setVisible(false);
        PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
        f.mnuOpenLog->setEnabled(true);
        kx::setEnabled({f.mnuAddItem, f.mnuDeleteItems, f.mnuConfigItem}, false);
    }
}

bool vehicleConnected(const form1& f) { return f.lblyesno->text() == QLatin1String("YES"); }

QString vinInUse() {
    if (globVIN.isEmpty() || globVIN == QLatin1String("VIN Not Detected")) return theform1().lblVIN->text();
    return globVIN;
}

}  // namespace korvexa
