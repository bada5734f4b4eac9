/*
 * Keeps the state of a waiting call per thread, while the one listener is shared by the process
 * through an atomic pointer. Scopes open and close the call, and reports made inside one are
 * thinned out before they reach the listener.
 */
#include "platform/automation/call_wait.h"

#include <atomic>

namespace kxauto {

namespace {

std::atomic<CallWaitListener*> theListener{nullptr};

// The call in progress on this thread.
struct ThreadCall {
    int depth = 0;
    bool reported = false;
    uint64_t lastReportMs = 0;
};
thread_local ThreadCall call;

}  // namespace

CallWaitListener* setCallWaitListener(CallWaitListener* listener) { return theListener.exchange(listener); }

CallWaitListener* callWaitListener() { return theListener.load(); }

CallWaitScope::CallWaitScope() {
    if (call.depth++ == 0) {
        call.reported = false;
        call.lastReportMs = 0;
    }
}

CallWaitScope::~CallWaitScope() {
    if (--call.depth > 0 || !call.reported) return;
    call.reported = false;
    if (CallWaitListener* l = theListener.load()) l->callWaitOver();
}

void reportCallWait(uint64_t waitedMs) {
    if (call.depth == 0 || waitedMs < kCallWaitCueMs) return;
    // A first report at 260 ms makes the next one due at 360 ms. With no listener installed
    // nothing is marked, so one installed during the wait still hears of it.
    if (call.reported && waitedMs < call.lastReportMs + kCallWaitRepeatMs) return;
    CallWaitListener* l = theListener.load();
    if (!l) return;
    call.reported = true;
    call.lastReportMs = waitedMs;
    l->callWaiting(waitedMs);
}

}  // namespace kxauto
