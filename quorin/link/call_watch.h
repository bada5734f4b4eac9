// The waits of the control's calls, told to the host (platform/automation/
// call_wait.h). The link's clock and port, as the control's code sees them
// through link::clock() and link::port(), make every sleep and every read a
// step of a wait; a call's wait is measured on the link's clock from its
// first step. Long sleeps are taken in short steps, so that a host hears of a
// wait while it lasts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/automation/call_wait.h"
#include "platform/serial/clock.h"
#include "platform/serial/port.h"

namespace quorin::link {

// Around every call of the control's interface.
class CallWatch {
public:
    CallWatch();
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

private:
    kxauto::CallWaitScope scope_;
};

// The clock set for the link, watched.
class WatchedClock final : public kxserial::Clock {
public:
    void watch(kxserial::Clock& clock) { clock_ = &clock; }
    uint64_t nowMs() override { return clock_->nowMs(); }
    void sleepMs(uint32_t ms) override;
    kxserial::TimeOfDay localTime() override { return clock_->localTime(); }

private:
    kxserial::Clock* clock_ = nullptr;
};

// The port in use (or the closed stand-in), watched. A byte read and given
// back (giveBack) is the next read's first on the same port; a purge of the
// receive buffer, or the port closed, drops it with the rest.
class WatchedPort final : public kxserial::SerialPort {
public:
    void watch(kxserial::SerialPort& port) { port_ = &port; }
    void giveBack(uint8_t byte) {
        givenBack_ = byte;
        givenBy_ = port_;
    }
    void dropGivenBack() { givenBack_.reset(); }
    bool isOpen() const override { return port_->isOpen(); }
    bool getState(kxserial::PortState& s) override { return port_->getState(s); }
    bool setState(const kxserial::PortState& s) override { return port_->setState(s); }
    bool getTimeouts(kxserial::PortTimeouts& t) override { return port_->getTimeouts(t); }
    bool setTimeouts(const kxserial::PortTimeouts& t) override { return port_->setTimeouts(t); }
    size_t read(uint8_t* buffer, size_t n) override;
    size_t write(const uint8_t* data, size_t n) override { return port_->write(data, n); }
    bool purge(bool receive, bool transmit) override {
        if (receive) givenBack_.reset();
        return port_->purge(receive, transmit);
    }
    void close() override {
        givenBack_.reset();
        port_->close();
    }
    bool gone() const override { return port_->gone(); }

private:
    kxserial::SerialPort* port_ = nullptr;
    std::optional<uint8_t> givenBack_;
    const kxserial::SerialPort* givenBy_ = nullptr;
};

}  // namespace quorin::link
