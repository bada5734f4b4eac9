// The live loops' one driver and the starters realTable, realGauge and
// realGraph.
#include "korvexa/live/live_loops.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <utility>

#include "korvexa/files/log/logging.h"
#include "korvexa/forms/form1.h"
#include "korvexa/live/alarms.h"
#include "korvexa/live/live_passes.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/graphs/graph_build.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

struct Driver {
    int depth = 0;                         // drivers on the stack
    LiveLoop current = LiveLoop::None;     // the loop it runs
    LiveLoop wanted = LiveLoop::None;      // asked for by a starter while it runs
    LiveLoop pending = LiveLoop::None;     // asked for while the link was held
    bool startQueued = false;
};

Driver& driver() {
    static Driver d;
    return d;
}

int mainTabOf(LiveLoop k) {
    switch (k) {
        case LiveLoop::Table: return 1;
        case LiveLoop::Gauge: return 2;
        case LiveLoop::Graph: return 3;
        case LiveLoop::None: break;
    }
    return -1;
}

// The trap code of each loop.
QString codeOf(LiveLoop k) {
    switch (k) {
        case LiveLoop::Table: return QStringLiteral("68 - ");
        case LiveLoop::Gauge: return QStringLiteral("67 - ");
        default: return QStringLiteral("69 - ");
    }
}

bool ending(const form1& f) { return f.exitbool || kx::programEnding(); }

// The loop test, read afresh before every pass: not halted, connected, the
// loop's main tab on show, no exit under way. The gauge loop runs only for a
// page that holds an item, whichever command asked for it (the page switches
// start none for an empty page): an empty page would poll nothing but the
// MIL, back to back.
bool loopTest(const form1& f, LiveLoop k) {
    const bool running = !haltflag;
    const bool connected = vehicleConnected();
    const bool onShow = f.SSTab1->Tab() == mainTabOf(k);
    const bool items = k != LiveLoop::Gauge || gaugePageHoldsItem(f.SSTab2->Tab(), gaugeLayoutOf(f.SSTab2->Tab()));
    return running && connected && onShow && items && !ending(f);
}

// One pass of a loop over the page on show. Errors of a pass are reported
// with the pass's code and end the loop: a fault that recurs on every pass
// would otherwise raise one message after another.
PassEnd runPass(form1& f, LiveLoop k, bool& polled, bool& failed) {
    PassEnd end = PassEnd::Done;
    switch (k) {
        case LiveLoop::Gauge: {
            const int p = f.SSTab2->Tab();
            const int layout = gaugeLayoutOf(p);
            if (layout == 0) break;
            failed = !kx::trap(layout == kGauge4PerPage ? QStringLiteral("70 - ") : QStringLiteral("72 - "),
                               [&] { end = gaugePass(f, layout, p, polled); });
            break;
        }
        case LiveLoop::Table: {
            const int t = f.SSTab3->Tab();
            if (t < 0 || t >= kPages) break;
            failed = !kx::trap(QStringLiteral("74 - "), [&] { end = tablePass(f, t, polled); });
            break;
        }
        case LiveLoop::Graph: {
            updating = true;
            const int g = f.SSTab4->Tab();
            if (g >= 0 && g < kPages) f.setgraph();
            break;
        }
        case LiveLoop::None: break;
    }
    return end;
}

void drive(LiveLoop first) {
    form1& f = theform1();
    kx::HandlerScope scope(&f);
    Driver& d = driver();
    ++d.depth;
    d.pending = LiveLoop::None;
    d.wanted = first;
    d.current = LiveLoop::None;
    bool graphRan = false;
    kx::trap(codeOf(first), [&] {
        for (;;) {
            if (kx::programEnding()) return;
            // A loop asked for since the last pass takes over when its test holds.
            const LiveLoop w = std::exchange(d.wanted, LiveLoop::None);
            if (w != LiveLoop::None && loopTest(f, w)) d.current = w;
            if (d.current == LiveLoop::None || !loopTest(f, d.current)) return;
            graphRan = graphRan || d.current == LiveLoop::Graph;
            bool polled = false;
            bool failed = false;
            const PassEnd end = runPass(f, d.current, polled, failed);
            if (failed || end == PassEnd::Exit) return;
            // After a lost communication the dialog has decided: Retry clears
            // the stop flag and the loop carries on, the others leave it set.
            if (end == PassEnd::Lost) continue;
            // A pass that asked the control nothing waits a moment for events
            // instead of spinning.
            if (polled) kx::doEvents();
            else kx::idleYield();
            if (ending(f)) return;
        }
    });
    if (graphRan) updating = false;
    // A stop request that no pass end will carry out now: the log ends here.
    finishPendingStop(f);
    d.current = LiveLoop::None;
    d.wanted = LiveLoop::None;
    --d.depth;
    // The main window is unloaded only once the stack has unwound.
    if (f.exitbool && !kx::programEnding())
        QTimer::singleShot(0, qApp, [] { kx::unloadForm<form1>(); });
}

}  // namespace

void startLiveLoop(LiveLoop kind) {
    Driver& d = driver();
    if (kind == LiveLoop::None) return;
    if (d.depth > 0) {
        d.wanted = kind;
        return;
    }
    if (VehicleExchange::busy()) {
        d.pending = kind;
        return;
    }
    drive(kind);
}

bool liveLoopRunning() { return driver().depth > 0; }

bool liveLoopOnShow() {
    const Driver& d = driver();
    if (d.depth == 0) return false;
    const form1& f = theform1();
    for (const LiveLoop k : {d.wanted, d.current})
        if (k != LiveLoop::None && loopTest(f, k)) return true;
    return false;
}
int liveLoopDepth() { return driver().depth; }
LiveLoop currentLiveLoop() { return driver().current; }

void liveLinkReleased() {
    Driver& d = driver();
    if (d.pending == LiveLoop::None || d.depth > 0 || d.startQueued || !QCoreApplication::instance()) return;
    d.startQueued = true;
    QTimer::singleShot(0, qApp, [] {
        Driver& d = driver();
        d.startQueued = false;
        if (d.depth > 0 || VehicleExchange::busy() || kx::programEnding()) return;
        const LiveLoop k = std::exchange(d.pending, LiveLoop::None);
        if (k != LiveLoop::None) kx::guard([k] { drive(k); });
    });
}

bool livePassCurrent(LiveLoop kind, int page) {
    const form1& f = theform1();
    const Driver& d = driver();
    if (ending(f)) return false;
    if (d.wanted != LiveLoop::None && d.wanted != kind) return false;
    if (f.SSTab1->Tab() != mainTabOf(kind)) return false;
    switch (kind) {
        case LiveLoop::Table: return f.SSTab3->Tab() == page;
        case LiveLoop::Gauge: return f.SSTab2->Tab() == page;
        default: return true;
    }
}

// ---- the starters ----------------------------------------------------------

void form1::realTable() {
    kx::HandlerScope scope(this);
    startLiveLoop(LiveLoop::Table);
}

void form1::realGauge() {
    kx::HandlerScope scope(this);
    startLiveLoop(LiveLoop::Gauge);
}

void form1::realGraph() {
    kx::HandlerScope scope(this);
    startLiveLoop(LiveLoop::Graph);
}

void form1::connectLiveHandlers() {
    LiveGraphPoint& point = liveGraphPoint();
    point.pass = [](form1& f, int page) { graphPass(f, page); };
    point.blink = [] { blinkconnected(); };
    VehicleExchange::onRelease() = [] { liveLinkReleased(); };
}

}  // namespace korvexa
