// A scriptable serial port driven by a virtual clock, for tests in virtual time.
// A test (or the simulator) says which bytes arrive when and sees what was
// written. Reads advance the virtual clock: up to the arrival of the n-th byte
// or to the end of the total time-out, whichever is first.
// An interval time-out of MAXDWORD with both total time-outs 0 makes a read
// return at once with what has arrived (none: 0), the clock not moved.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/serial/clock.h"
#include "platform/serial/port.h"

namespace kxserial {

class TestPort : public SerialPort {
public:
    explicit TestPort(VirtualClock& clock);

    // Bytes that arrive at absolute virtual time `atMs` (default: now).
    void arrive(const std::vector<uint8_t>& bytes, uint64_t atMs);
    void arriveNow(const std::vector<uint8_t>& bytes) { arrive(bytes, clock_.nowMs()); }
    // Bytes that arrive at `atMs` and again every `everyMs` (at least 1) after,
    // without end, until stopRepeating(): a sender that never stops. Each
    // repetition is made only when a read reaches its time, so the port never
    // holds more than one of them ahead.
    void arriveRepeating(const std::vector<uint8_t>& bytes, uint64_t atMs, uint64_t everyMs);
    // Ends every repetition; what has arrived stays.
    void stopRepeating() { repeats_.clear(); }
    // Called on every write with the bytes written; may call arrive() to answer.
    using Responder = std::function<void(TestPort& port, const std::vector<uint8_t>& written)>;
    void setResponder(Responder r) { responder_ = std::move(r); }

    // What was written, in order; one entry per write call.
    const std::vector<std::vector<uint8_t>>& writes() const { return writes_; }
    size_t pendingBytes() const;  // bytes scheduled (arrived or not) and not read
    int purgeCount() const { return purgeCount_; }
    // The buffers each purge cleared, in order.
    struct Purge {
        bool receive;
        bool transmit;
        bool operator==(const Purge&) const = default;
    };
    const std::vector<Purge>& purges() const { return purges_; }
    // Forgets what was written and purged so far (a long run keeps no record).
    void clearRecord() {
        writes_.clear();
        purges_.clear();
    }

    bool failSetState = false;    // setState reports failure
    bool failSetTimeouts = false;

    // The device goes away (the other side of a pseudo-terminal closes, an
    // adapter is unplugged): from now on reads and writes of the open port
    // return at once with nothing and gone() is true, and the port cannot be
    // opened again until plugIn(). What was scheduled to arrive is lost.
    void hangUp();
    // The device is back: the port opens again (a new open is not gone).
    void plugIn() { unplugged_ = false; }
    bool unplugged() const { return unplugged_; }

    const PortState& state() const { return state_; }
    const PortTimeouts& timeouts() const { return timeouts_; }
    VirtualClock& clock() { return clock_; }

    bool isOpen() const override { return open_; }
    bool getState(PortState& state) override;
    bool setState(const PortState& state) override;
    bool getTimeouts(PortTimeouts& t) override;
    bool setTimeouts(const PortTimeouts& t) override;
    size_t read(uint8_t* buffer, size_t n) override;
    size_t write(const uint8_t* data, size_t n) override;
    bool purge(bool receive, bool transmit) override;
    void close() override { open_ = false; }
    bool gone() const override { return open_ && gone_; }
    // Opens the port again (as the opener does); bumps openGeneration().
    void reopen() {
        open_ = true;
        gone_ = false;
        ++generation_;
    }
    uint64_t openGeneration() const { return generation_; }

private:
    struct Chunk { uint64_t at; uint8_t byte; };
    struct Repeat {
        std::vector<uint8_t> bytes;
        uint64_t next;
        uint64_t every;
    };
    // The repetition due first, if it is due no later than `limit`.
    Repeat* dueRepeat(uint64_t limit);
    VirtualClock& clock_;
    bool open_ = true;
    bool gone_ = false;
    bool unplugged_ = false;
    PortState state_;
    PortTimeouts timeouts_;
    std::deque<Chunk> incoming_;  // ordered by arrival time
    std::vector<Repeat> repeats_;
    std::vector<std::vector<uint8_t>> writes_;
    Responder responder_;
    int purgeCount_ = 0;
    std::vector<Purge> purges_;
    uint64_t generation_ = 0;
};

// A set of test ports by COM number (1-9); a COM number without a port, or
// whose port is unplugged, cannot be opened. The same TestPort object is handed out again on each open (its
// open flag is reset), so a test keeps its handle across opens and closes.
// Ports made by add() start closed; like a real port opened without sharing,
// a port that is open cannot be opened a second time. The handle returned by
// open() forwards to the TestPort until it is closed or destroyed; a handle
// left over from an earlier open acts as a closed port.
class TestPortOpener : public PortOpener {
public:
    explicit TestPortOpener(VirtualClock& clock) : clock_(clock) {}
    TestPort& add(int comNumber);
    TestPort* port(int comNumber);
    // A port whose device exists but refuses to open, with this errno.
    void refuse(int comNumber, const std::string& devicePath, int error);
    std::unique_ptr<SerialPort> open(const std::string& comName) override;
    std::vector<std::string> openLog;  // COM names asked for, in order

private:
    VirtualClock& clock_;
    std::map<int, std::shared_ptr<TestPort>> ports_;
    std::map<int, OpenFailure> refused_;
};

}  // namespace kxserial
