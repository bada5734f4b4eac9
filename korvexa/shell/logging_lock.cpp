// The start/stop command of a recording (the Space row of the key handler),
// the logging lock it applies and lifts, and the tab procedures DisableTab and
// DisableUserIDTab.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>

#include <utility>
#include <vector>

#include "korvexa/files/log/log_writer.h"
#include "korvexa/files/log/logging.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

const QColor kRed(0xFF, 0, 0);

void setBackColor(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// The window's own colour: its controls keep theirs (a palette would
// otherwise pass the colour on to every control inside the window).
void keepOwnColours(form1& f) {
    std::vector<QWidget*> controls{f.menuBar()};
    for (QObject* o : f.centralWidget()->children())
        if (auto* w = qobject_cast<QWidget*>(o)) controls.push_back(w);
    for (QWidget* w : controls) {
        if (w == f.Label8 || w == f.Label11 || w == f.Label13 || w->testAttribute(Qt::WA_SetPalette)) continue;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Window));
        w->setPalette(pal);
    }
    // The tab control draws its own background, as the window's does not show
    // through its pages.
    f.SSTab1->setAutoFillBackground(true);
}

std::vector<QWidget*> paintedByTheLock(form1& f) { return {&f, f.Label8, f.Label11, f.Label13}; }

void paint(form1& f, const QColor& c) {
    keepOwnColours(f);
    for (QWidget* w : paintedByTheLock(f)) setBackColor(w, c);
}

// The colours of start-up again: the window's and the labels' own, which a
// fixed grey would match only where the system's face colour is that grey
// (elsewhere the window turns darker and the MIL label's grey box vanishes).
void paintAsAtStartUp(form1& f) {
    for (QWidget* w : paintedByTheLock(f)) {
        w->setPalette(QPalette());
        w->setAutoFillBackground(false);
    }
}

// The menus and popups the lock disables, in its order; the release enables
// them again but for the export, which waits for a log opened for playback.
std::vector<QAction*> lockedEntries(form1& f, bool withExport) {
    std::vector<QAction*> out{f.mnuLogFile, f.mnuOpenCFG, f.mnuNewConfig, f.mnuSaveCFG, f.mnuPrint,
                              f.mnuPage->menuAction(), f.mnuOpenLog};
    if (withExport) out.push_back(f.mnuLogToComma);
    for (QAction* a : {f.mnuOptions->menuAction(), f.mnuHelp->menuAction()}) out.push_back(a);
    return out;
}

std::vector<QAction*> lockedPopups(form1& f) {
    return {f.mnu2Choose->menuAction(),   f.mnuChoose->menuAction(),     f.mnuChoose3->menuAction(),
            f.mnuSelectItem->menuAction(), f.mnuItemList->menuAction(),  f.mnuAnalogGauge->menuAction(),
            f.mnuDigitalGauge,            f.mnuConfigure2,               f.mnuHelp3};
}

kx::SSTab* pageTabsOf(form1& f, int kind) {
    switch (kind) {
        case 1: return f.SSTab3;
        case 2: return f.SSTab2;
        case 3: return f.SSTab4;
        default: return nullptr;
    }
}

void setGaugeButtons(form1& f, bool setup, bool help, bool on) {
    for (int layout : {kGauge4PerPage, kGauge8PerPage})
        for (int s = 0; s < layout * kPages; ++s) {
            const GaugeSlotView v = *GaugeSlotView::of(f, layout, s);
            if (setup) v.setupButton()->setEnabled(on);
            if (help) v.helpButton()->setEnabled(on);
        }
}

// The four indices other than the page on show, ascending.
std::vector<double> otherPages(int page) {
    std::vector<double> out;
    for (int k = 0; k < kPages; ++k)
        if (k != page) out.push_back(k);
    return out;
}

void disableTabs(kx::SSTab* t, const double& a, const double& b, const double& c, const double& d) {
    for (double i : {a, b, c, d}) {
        const int n = kx::cint(i);
        if (n < -32768 || n > 32767) kx::raise(kx::vbErrOverflow);
        t->setTabEnabled(n, false);
    }
}

void startCommand(form1& f, int16_t& KeyCode) {
    // A stop still pending ends the running log before another one starts,
    // and a stale stop request (a cancelled file dialog's) is dropped.
    finishPendingStop(f);
    f.stoplogging = false;
    f.startlogging = true;
    if (f.LOGfile.isEmpty() || !QFileInfo::exists(f.LOGfile)) {
        if (!updating && !liveLoopOnShow()) {
            // No log file and no live pass to ask for one in: dropped. The
            // loop of the page on show counts between its passes too (the
            // gauge pass's lamp check, a pass with nothing due), or a key
            // handled in that yield would be lost.
            f.startstopkey = 0;
            f.startlogging = false;
            f.LOGGING = false;
            return;
        }
        f.mnuLogFile_Click();
    }
    if (f.startlogging || f.LOGGING) {
        if (writeLogHeader(f)) {
            applyLoggingLock(f);
        } else {
            // A log without its header would be read out of step: no start.
            f.startlogging = false;
            f.startstopkey = 0;
        }
    }
    KeyCode = 0;
}

void stopCommand(form1& f, int16_t& KeyCode) {
    f.startstopkey = 0;
    f.LOGfile.clear();
    f.stoplogging = true;
    releaseLoggingLock(f);
    // No live pass will end to carry the stop out: it is carried out now.
    if (!liveLoopRunning()) finishPendingStop(f);
    KeyCode = 0;
}

}  // namespace

void startStopKey(form1& f, int16_t& KeyCode) {
    if (!PlaybackBar::recordCommandWorks(f)) {
        KeyCode = 0;
        return;
    }
    f.startstopkey = f.startstopkey + 1;
    if (f.startlogging && !f.LOGGING && loggingLockOn() && !liveLoopRunning()) {
        // A start no pass end will ever take up (no live loop on this page):
        // the second Space withdraws it, so the window never stays locked.
        f.startlogging = false;
        logRecorder().close();
        stopCommand(f, KeyCode);
        return;
    }
    if (f.startstopkey == 1 || !f.LOGGING) startCommand(f, KeyCode);
    else stopCommand(f, KeyCode);
}

bool loggingLockOn() { return logginglock.on; }

void applyLoggingLock(form1& f) {
    PlaybackBar(f).setEnabled(PlaybackBar::Stop, true);
    PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
    for (int p = 0; p < kPages; ++p) {
        const TablePageView v = *TablePageView::of(f, p);
        v.setupButton()->setEnabled(false);
        v.helpButton()->setEnabled(false);
    }
    for (QAction* a : lockedEntries(f, true)) a->setEnabled(false);
    f.connected->setEnabled(false);
    for (QAction* a : lockedPopups(f)) a->setEnabled(false);

    const QString caption = f.SSTab1->Caption();
    LoggingLock s;
    s.on = true;
    if (caption == QLatin1String("Table")) {
        s.kind = 1;
        s.page = f.SSTab3->Tab();
        f.DisableTab(0, 2, 3, 4);
    } else if (caption == QLatin1String("Gauges")) {
        s.kind = 2;
        s.page = f.SSTab2->Tab();
        f.DisableTab(0, 1, 3, 4);
    } else if (caption == QLatin1String("Graphs")) {
        s.kind = 3;
        s.page = f.SSTab4->Tab();
        f.DisableTab(0, 1, 2, 4);
    }
    if (s.kind != 0) {
        const std::vector<double> o = otherPages(s.page);
        f.DisableUserIDTab(o[0], o[1], o[2], o[3]);
    }
    switch (s.kind) {
        case 1:
            for (int p = 0; p < kPages; ++p) {
                const TablePageView v = *TablePageView::of(f, p);
                v.setupButton()->setEnabled(false);
                v.helpButton()->setEnabled(false);
            }
            break;
        case 2:
            if (const std::optional<GaugePageView> g = GaugePageView::of(f, s.page)) g->countBox()->setEnabled(false);
            setGaugeButtons(f, true, true, false);
            break;
        case 3:
            for (int p = 0; p < kPages; ++p) GraphPageView::of(f, p)->setupButton()->setEnabled(false);
            break;
        default: break;
    }
    logginglock = s;
    paint(f, kRed);
}

void releaseLoggingLock(form1& f) {
    for (QAction* a : lockedEntries(f, false)) a->setEnabled(true);
    f.connected->setEnabled(true);
    for (QAction* a : lockedPopups(f)) a->setEnabled(true);
    PlaybackBar(f).setEnabled(PlaybackBar::Begin, true);
    PlaybackBar(f).setEnabled(PlaybackBar::Record, true);
    PlaybackBar(f).setEnabled(PlaybackBar::Stop, false);
    // The "?" buttons come back as their pages enable them.
    setGaugeButtons(f, true, false, true);
    for (int p = 0; p < kPages; ++p) {
        TablePageView::of(f, p)->setupButton()->setEnabled(true);
        GraphPageView::of(f, p)->setupButton()->setEnabled(true);
    }
    paintAsAtStartUp(f);
    // The tabs and the gauge-count box the lock disabled, whatever is on show now.
    const LoggingLock s = std::exchange(logginglock, LoggingLock{});
    if (s.kind != 0) {
        for (int t = 0; t < 5; ++t)
            if (t != s.kind) f.SSTab1->setTabEnabled(t, true);
        kx::SSTab* pages = pageTabsOf(f, s.kind);
        for (int k = 0; k < kPages; ++k) pages->setTabEnabled(k, true);
        if (s.kind == 2)
            if (const std::optional<GaugePageView> g = GaugePageView::of(f, s.page)) g->countBox()->setEnabled(true);
    }
    f.startstopkey = 0;
    if (kx::isLoaded<form4>()) theform4().Hide();
}

void form1::DisableTab(const double& a, const double& b, const double& c, const double& d) {
    disableTabs(SSTab1, a, b, c, d);
}

void form1::DisableUserIDTab(const double& a, const double& b, const double& c, const double& d) {
    if (kx::SSTab* t = pageTabsOf(*this, SSTab1->Tab())) disableTabs(t, a, b, c, d);
}

}  // namespace korvexa
