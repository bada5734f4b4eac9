// The seconds-since-midnight clock, the yield to the window system and the
// wait that keeps the window system running.
#pragma once

#include <functional>

namespace kx {

// Seconds since midnight as a 32-bit float, 0 up to just below 86400
// (the Timer function). Read from the installed time source.
float timer();

// Time source: seconds since local midnight (double). The default reads the
// system's local time. Tests install a fake one (and usually a yield hook
// that advances it).
using TimeSource = std::function<double()>;
void setTimeSource(TimeSource source);
void resetTimeSource();

// The yield (DoEvents): lets pending window events run once, then returns.
// Does nothing without an application object or after End.
void doEvents();

// A yield for a loop that found nothing to do: with the real clock it waits
// up to a few milliseconds for the window system, handling every event as it
// comes, so that the loop does not keep a processor busy; with a test time
// source it is doEvents().
void idleYield();

// Tests: called by every doEvents() after the events have run (for instance
// to advance a fake clock). An empty function removes it.
void setYieldHook(std::function<void()> hook);
// Number of yields since the start of the process (tests).
long long yieldCount();

// delay(DelayTime): returns when DelayTime seconds on the Timer clock have
// passed, yielding to the window system meanwhile. A wait whose end reaches
// 86399 s waits for the clock to restart after midnight and then for
// end - 86399 s. A wait of 0 or less returns without yielding. The midnight
// restart is recognised by the clock going backwards (so a nested handler
// that kept the wait away for the first second after midnight does not make
// it wait another day). With the real clock each turn also naps briefly so
// the wait does not spin a processor. Returns early after End.
void delay(float delayTime);

}  // namespace kx
