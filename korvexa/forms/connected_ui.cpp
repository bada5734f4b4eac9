#include "korvexa/forms/connected_ui.h"

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/page_placeholders.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/pesgoa.h"

namespace korvexa {

namespace {

// The placeholder of each page's first table row and first readout (the
// eight-gauge readout too when eightToo) turns from one text to the other; a
// cell or readout that holds anything else keeps it.
void swapPlaceholders(form1& f, const QString& from, const QString& to, bool eightToo) {
    for (int p = 0; p < kPages; ++p) {
        const TablePageView table = *TablePageView::of(f, p);
        const QString cell = table.placeholder();
        if (cell == from || cell.isEmpty()) table.setPlaceholder(to);
        const GaugePageView gauges = *GaugePageView::of(f, p);
        for (int layout : {kGauge4PerPage, kGauge8PerPage}) {
            if (layout == kGauge8PerPage && !eightToo) continue;
            const GaugeSlotView v = *gauges.slot(layout, 0);
            const QString text = v.readout()->text();
            // A slot whose item shows no value yet is not an empty slot.
            const bool holdsItem = !ItemRef::gauge(layout, v.slot())->code().isEmpty();
            if (text == from || (text.isEmpty() && !holdsItem)) v.showPlaceholder(to);
        }
    }
}

}  // namespace

void showStaleValues(form1& f) {
    for (int p = 0; p < kPages; ++p) {
        const TablePageView table = *TablePageView::of(f, p);
        for (int r = 0; r < kTableRows; ++r)
            if (valueState(*ItemRef::table(p, r)) == ValueState::Stale) table.setValueCurrent(r, false);
        const GraphPageView graph = *GraphPageView::of(f, p);
        for (int a = 0; a < kGraphAxes; ++a) {
            const int curve = curveOf(p, a);
            if (curve >= 0 && valueState(*ItemRef::graph(p, a)) == ValueState::Stale)
                graph.graph()->setSubsetCurrent(curve, false);
        }
    }
    for (int layout : {kGauge4PerPage, kGauge8PerPage})
        for (int s = 0; s < layout * kPages; ++s)
            if (valueState(*ItemRef::gauge(layout, s)) == ValueState::Stale)
                GaugeSlotView::of(f, layout, s)->setValueCurrent(false);
}

void showConnection(form1& f) {
    const bool on = vehicleConnected();
    f.lblyesno->setText(on ? QStringLiteral("YES") : QStringLiteral("NO"));
    f.mnuConnected->setText(on ? QStringLiteral("Disconnect From Vehicle") : QStringLiteral("Connect To Vehicle"));
    f.cmdConnect->setText(on ? QStringLiteral("CLICK HERE TO DISCONNECT") : QStringLiteral("CLICK HERE TO CONNECT"));
    f.mnuSetComPort->setEnabled(!on);
    kx::setEnabled({f.mnuOpenCFG, f.mnuSaveCFG, f.mnuNewConfig, f.mnuLogFile}, on);
    PlaybackBar(f).updateStartStop();
    f.SSTab1->setTabEnabled(4, on);
    // The indicator: green while connected (the live polls then blink it
    // between its two halves), red otherwise.
    f.connected->setVisible(on);
    f.connected2->setVisible(false);
    f.unconnected->setVisible(!on);

    enableSetupButtons(f, on);

    if (on) {
        kx::setEnabled({f.mnuDTCs, f.mnuPage->menuAction(), f.mnuLog->menuAction(), f.mnuDTCcodes}, true);
        // Units can be switched whenever a vehicle is connected.
        f.mnuEnglishorMetric->setEnabled(true);
        swapPlaceholders(f, connectPlaceholder(), setupPlaceholder(), true);
    } else {
        PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
        f.mnuOpenLog->setEnabled(true);
        kx::setEnabled({f.mnuAddItem, f.mnuDeleteItems, f.mnuConfigItem}, false);
        swapPlaceholders(f, setupPlaceholder(), connectPlaceholder(), false);
        // The values read from the vehicle stay on the pages, no longer current
        // until they read again (or a log played back shows its own).
        staleReadings();
        showStaleValues(f);
        // So is what the car said of its lamp.
        if (milReading == MilReading::Current) milReading = MilReading::Stale;
        showMil(f);
    }
}

namespace {

// `a` and `b` mixed in the proportion wa : wb.
QColor mixed(const QColor& a, const QColor& b, int wa, int wb) {
    const int w = wa + wb;
    return QColor((a.red() * wa + b.red() * wb) / w, (a.green() * wa + b.green() * wb) / w,
                  (a.blue() * wa + b.blue() * wb) / w);
}

QString hex(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

// A style sheet set again restyles the label all the same: set only a new one.
void setSheet(QLabel* light, const QString& sheet) {
    if (light->styleSheet() != sheet) light->setStyleSheet(sheet);
}

}  // namespace

void showMil(form1& f) {
    QLabel* light = f.EngineLight;
    if (milReading == MilReading::None) {
        light->setText(QStringLiteral("MIL ?"));
        setSheet(light, QStringLiteral("background-color: transparent; color: #505050; border: 1px solid #909090;"));
        return;
    }
    const bool on = milstate != 0;
    light->setText(on ? QStringLiteral("MIL ON") : QStringLiteral("MIL OFF"));
    const QColor lamp = on ? QColor(0xFF, 0x00, 0x00) : QColor(0xC0, 0xC0, 0xC0);
    if (milReading == MilReading::Current) {
        setSheet(light, QStringLiteral("background-color: %1;").arg(hex(lamp)));
        return;
    }
    // Not current: the colour half way to the window's, the ink as a value's
    // that is no longer current.
    const QWidget* parent = light->parentWidget();
    const QPalette& own = parent ? parent->palette() : light->palette();
    const QColor back = mixed(lamp, own.color(QPalette::Window), 1, 1);
    const QColor ink = mixed(own.color(QPalette::WindowText), back, 5, 4);
    setSheet(light, QStringLiteral("background-color: %1; color: %2;").arg(hex(back), hex(ink)));
}

namespace {

// What lost communication takes from the window besides the connection, and
// a resumed connection gives back: drawn from the state.
void showLossOrResume(form1& f) {
    showConnection(f);
    const bool on = vehicleConnected();
    PlaybackBar(f).setEnabled(PlaybackBar::Record, on);
    f.mnuLog->menuAction()->setEnabled(on);
    f.mnuEnglishorMetric->setEnabled(on);
    // The slots' "?" go off with the car, and come back with it only where
    // the slot holds an item.
    for (int layout : {kGauge4PerPage, kGauge8PerPage})
        for (int s = 0; s < layout * kPages; ++s) GaugeSlotView::of(f, layout, s)->setHelpEnabled(on);
}

}  // namespace

void showLostCommunication(form1& f) { showLossOrResume(f); }

void showResumedConnection(form1& f) { showLossOrResume(f); }

void enableSetupButtons(form1& f, bool on) {
    for (int p = 0; p < kPages; ++p) {
        TablePageView::of(f, p)->setupButton()->setEnabled(on);
        GraphPageView::of(f, p)->setupButton()->setEnabled(on);
    }
    for (int layout : {kGauge4PerPage, kGauge8PerPage})
        for (int s = 0; s < layout * kPages; ++s) GaugeSlotView::of(f, layout, s)->setupButton()->setEnabled(on);
}

QString vinInUse() {
    if (globVIN.isEmpty() || globVIN == QLatin1String("VIN Not Detected")) return theform1().lblVIN->text();
    return globVIN;
}

}  // namespace korvexa
