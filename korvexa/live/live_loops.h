// The live loops. There is no timer and no thread: a loop runs inside the
// handler that started it and yields to the window system after every item,
// so every other handler runs nested in it.
//
// One loop at a time. The starters (form1::realTable, realGauge, realGraph)
// run the one driver when none runs; called while the driver is on the stack
// (suspended in a yield, with the caller nested above it) a starter only marks
// its loop wanted and returns. Before every pass the driver reads the main tab
// and the page on show again and carries on with them, so a tab switch never
// nests a second loop and a loop never goes on writing a page no longer shown.
// While a connect, a trouble-code read or a clear holds the link no loop
// starts; a starter called meanwhile leaves its loop pending, and the pending
// loop starts once the link is released.
#pragma once

namespace korvexa {

class form1;

enum class LiveLoop { None, Table, Gauge, Graph };

// What the starters do: run the driver, or mark the loop wanted or pending.
void startLiveLoop(LiveLoop kind);

// True while the driver is on the stack.
bool liveLoopRunning();
// True while the driver runs (or has been asked for) the loop of the main
// tab and page on show and will run another pass of it: between two passes
// as inside one, so that a command given there is taken up at a pass end.
bool liveLoopOnShow();
// Drivers on the stack now (never more than one).
int liveLoopDepth();
// The loop the driver runs now (None when it does not run).
LiveLoop currentLiveLoop();

// Called when a connect, trouble-code read or clear releases the link: a loop
// left pending starts from the event loop.
void liveLinkReleased();

// Inside a pass, after a yield: false once the pass should end early (the
// program or the window ending, or another page, main tab or loop wanted).
bool livePassCurrent(LiveLoop kind, int page);

}  // namespace korvexa
