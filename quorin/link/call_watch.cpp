/*
 * Times the waits inside a call and reports them to the host. The first sleep or read of a call
 * starts the meter, and each finished step reports the total since then.
 */
#include "quorin/link/call_watch.h"

#include <algorithm>

#include "quorin/link/link.h"

namespace quorin::link {

namespace {

// The call in progress (the link serves one caller at a time).
struct Meter {
    int depth = 0;
    bool started = false;
    uint64_t startMs = 0;
};
Meter meter;

void stepBegins() {
    if (meter.depth == 0 || meter.started) return;
    meter.started = true;
    meter.startMs = clock().nowMs();
}

void stepEnded() {
    if (meter.depth == 0 || !meter.started) return;
    const uint64_t now = clock().nowMs();
    // A clock that went back gives 0 instead of an unsigned wrap to a huge wait.
    kxauto::reportCallWait(now > meter.startMs ? now - meter.startMs : 0);
}

}  // namespace

CallWatch::CallWatch() {
    // Only the outermost call resets the meter, so nested calls share one wait.
    if (meter.depth++ == 0) meter.started = false;
}

CallWatch::~CallWatch() { --meter.depth; }

void WatchedClock::sleepMs(uint32_t ms) {
    if (meter.depth == 0) {
        clock_->sleepMs(ms);
        return;
    }
    stepBegins();
    while (ms > 0) {
        const uint32_t step = std::min<uint32_t>(ms, uint32_t(kxauto::kCallWaitRepeatMs));
        clock_->sleepMs(step);
        ms -= step;
        stepEnded();
    }
}

size_t WatchedPort::read(uint8_t* buffer, size_t n) {
    if (n == 0) return 0;
    size_t given = 0;
    if (givenBack_ && givenBy_ != port_) givenBack_.reset();
    if (givenBack_ && port_->isOpen()) {
        buffer[given++] = *givenBack_;
        givenBack_.reset();
        if (n == 1) return 1;
    }
    stepBegins();
    // The byte given back counts towards n: with n = 4 the port is asked for 3.
    const size_t got = given + port_->read(buffer + given, n - given);
    stepEnded();
    return got;
}

}  // namespace quorin::link
