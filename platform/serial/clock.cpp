/*
 * Reads elapsed and local time from the system for the real clock, and computes the virtual
 * clock's time of day from its own counter.
 */
#include "platform/serial/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace kxserial {

uint64_t RealClock::nowMs() {
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so only differences between two readings mean
    // anything.
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::sleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TimeOfDay RealClock::localTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    TimeOfDay d;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // leap second
    return d;
}

TimeOfDay VirtualClock::localTime() {
    constexpr uint64_t kDay = 24 * 3600;
    uint64_t start = static_cast<uint64_t>(startOfDay_.hour) * 3600 +
                     static_cast<uint64_t>(startOfDay_.minute) * 60 +
                     static_cast<uint64_t>(startOfDay_.second);
    // Part seconds are dropped and midnight wraps: a start of 23:59:50 (86390) plus 15000 ms gives
    // 86405 % 86400 = 5, or 00:00:05.
    uint64_t s = (start + (now_ - startMs_) / 1000) % kDay;
    TimeOfDay d;
    d.hour = static_cast<int>(s / 3600);
    d.minute = static_cast<int>((s / 60) % 60);
    d.second = static_cast<int>(s % 60);
    return d;
}

}  // namespace kxserial
