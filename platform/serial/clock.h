// The clock every wait of the link goes through: elapsed milliseconds, sleep,
// and the local time of day. The real clock uses the steady clock and the system
// time; the virtual clock moves only when slept on or advanced by a port read.
#pragma once

#include <cstdint>
#include <memory>

namespace kxserial {

struct TimeOfDay {
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-59
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowMs() = 0;             // milliseconds of elapsed time
    virtual void sleepMs(uint32_t ms) = 0;
    virtual TimeOfDay localTime() = 0;
};

class RealClock : public Clock {
public:
    uint64_t nowMs() override;
    void sleepMs(uint32_t ms) override;
    TimeOfDay localTime() override;
};

class VirtualClock : public Clock {
public:
    explicit VirtualClock(uint64_t startMs = 0, TimeOfDay startOfDay = {12, 0, 0})
        : now_(startMs), startMs_(startMs), startOfDay_(startOfDay) {}
    uint64_t nowMs() override { return now_; }
    void sleepMs(uint32_t ms) override { now_ += ms; }
    TimeOfDay localTime() override;  // startOfDay + elapsed virtual time, wrapping at midnight
    void advanceTo(uint64_t t) { if (t > now_) now_ = t; }
    void advance(uint64_t ms) { now_ += ms; }
    void setTimeOfDay(TimeOfDay t) { startOfDay_ = t; startMs_ = now_; }

private:
    uint64_t now_;
    uint64_t startMs_;
    TimeOfDay startOfDay_;
};

}  // namespace kxserial
