// Waits of a control called in process.
//
// An in-process control runs on its caller's thread: while it waits for a
// device, its caller's windows are neither painted nor served. The control
// reports such a wait here, and a host with windows installs a listener to
// show that it is busy and to keep its windows on screen. There is one
// listener per process. It is called on the thread of the call that waits,
// from inside that call, so it must neither call the control again nor run
// any of the host's own commands.
#pragma once

#include <cstdint>

namespace kxauto {

// A call's wait is worth a sign once it has lasted this long...
inline constexpr uint64_t kCallWaitCueMs = 250;
// ...and while it goes on the listener hears of it again about this often.
inline constexpr uint64_t kCallWaitRepeatMs = 100;

class CallWaitListener {
public:
    // The call on this thread has been waiting for waitedMs: first once the
    // wait passes kCallWaitCueMs, then about every kCallWaitRepeatMs.
    virtual void callWaiting(uint64_t waitedMs) = 0;
    // The call that was reported waiting returns. Must not throw.
    virtual void callWaitOver() = 0;

protected:
    ~CallWaitListener() = default;
};

// Host side: installs the listener (nullptr: none); returns the one it replaces.
CallWaitListener* setCallWaitListener(CallWaitListener* listener);
CallWaitListener* callWaitListener();

// Server side: one scope around each call of the server's interface. Scopes
// nested on one thread count as one call; when the outermost ends and the
// call was reported waiting, the listener hears that the wait is over.
class CallWaitScope {
public:
    CallWaitScope();
    ~CallWaitScope();
    CallWaitScope(const CallWaitScope&) = delete;
    CallWaitScope& operator=(const CallWaitScope&) = delete;
};

// Server side, between the steps of a wait: how long the current call has
// waited so far, on the server's own clock. Passed on to the listener when it
// reaches kCallWaitCueMs and then at most once per kCallWaitRepeatMs; outside
// a scope nothing is reported.
void reportCallWait(uint64_t waitedMs);

}  // namespace kxauto
