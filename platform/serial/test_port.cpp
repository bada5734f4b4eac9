/*
 * Simulates serial devices in virtual time: scheduled bytes wait in one time-ordered queue, and a
 * read takes them from its front, moving the clock on to each arrival. Repeating senders are held
 * apart as patterns, and a read turns the one due next into queued bytes only when it gets that
 * far. The opener keeps one shared port per number and hands out handles that forward to it only
 * while their open is the current one.
 */
#include "platform/serial/test_port.h"

#include <algorithm>

namespace kxserial {

TestPort::TestPort(VirtualClock& clock) : clock_(clock) {}

void TestPort::arrive(const std::vector<uint8_t>& bytes, uint64_t atMs) {
    // Keep arrival order: after everything that arrives at the same time or earlier.
    auto pos = std::upper_bound(incoming_.begin(), incoming_.end(), atMs,
                                [](uint64_t t, const Chunk& c) { return t < c.at; });
    // The block goes in at one position, so its bytes stay together: with 10, 20, 20, 30 queued, a
    // block at 20 lands just before 30.
    std::vector<Chunk> chunks;
    chunks.reserve(bytes.size());
    for (uint8_t b : bytes) chunks.push_back({atMs, b});
    incoming_.insert(pos, chunks.begin(), chunks.end());
}

void TestPort::arriveRepeating(const std::vector<uint8_t>& bytes, uint64_t atMs, uint64_t everyMs) {
    // An empty repetition would never put a byte in the queue, so a read without a time-out would
    // go on making it for ever.
    if (bytes.empty()) return;
    // The step is at least 1 because read() relies on it to move forward and purge() divides by
    // it.
    repeats_.push_back({bytes, atMs, std::max<uint64_t>(everyMs, 1)});
}

// Of two repetitions due at the same time, the one added first wins. The pointer goes into
// repeats_, so it holds only until that vector changes.
TestPort::Repeat* TestPort::dueRepeat(uint64_t limit) {
    Repeat* first = nullptr;
    for (Repeat& r : repeats_)
        if (r.next <= limit && (!first || r.next < first->next)) first = &r;
    return first;
}

size_t TestPort::pendingBytes() const { return incoming_.size(); }

bool TestPort::getState(PortState& state) {
    if (!open_) return false;
    state = state_;
    return true;
}

bool TestPort::setState(const PortState& state) {
    if (!open_ || failSetState) return false;
    state_ = state;
    return true;
}

bool TestPort::getTimeouts(PortTimeouts& t) {
    if (!open_) return false;
    t = timeouts_;
    return true;
}

bool TestPort::setTimeouts(const PortTimeouts& t) {
    if (!open_ || failSetTimeouts) return false;
    timeouts_ = t;
    return true;
}

void TestPort::hangUp() {
    // gone_ ends with the next reopen(), while unplugged_ outlasts it and bars opening until
    // plugIn(). open_ stays true, since gone() needs an open port.
    gone_ = true;
    unplugged_ = true;
    incoming_.clear();
    repeats_.clear();
}

size_t TestPort::read(uint8_t* buffer, size_t n) {
    if (!open_ || gone_ || n == 0) return 0;
    // Total time-out as on a real port; with no time-outs set the read waits
    // for whatever is scheduled, however late. An interval time-out of
    // MAXDWORD with no total time-out returns at once with what has arrived,
    // as on a real port: a total time-out that ends now.
    const bool atOnce = timeouts_.readIntervalTimeout == 0xFFFFFFFFu && timeouts_.readTotalTimeoutConstant == 0 &&
                        timeouts_.readTotalTimeoutMultiplier == 0;
    bool bounded = atOnce || timeouts_.readTotalTimeoutConstant != 0 ||
                   timeouts_.readTotalTimeoutMultiplier != 0;
    // With a constant of 50, a multiplier of 2 and n = 10, the read ends at the latest 70 ms from
    // now. Widening before the multiplication keeps a large product from wrapping at 32 bits.
    uint64_t deadline = clock_.nowMs() + timeouts_.readTotalTimeoutConstant +
                        uint64_t(timeouts_.readTotalTimeoutMultiplier) * n;
    size_t got = 0;
    while (got < n) {
        // A repetition due before the next scheduled byte (and within the
        // time-out) arrives first.
        uint64_t limit = incoming_.empty() ? UINT64_MAX : incoming_.front().at;
        if (bounded) limit = std::min(limit, std::max(deadline, clock_.nowMs()));
        // A repetition due at the same time as the front byte is made too, but arrive() puts it
        // behind that byte.
        if (Repeat* r = dueRepeat(limit)) {
            arrive(r->bytes, r->next);
            r->next += r->every;
            continue;
        }
        // No byte is queued and no repetition falls within the limit, so the read ends short even
        // when no time-out is set.
        if (incoming_.empty()) break;
        const Chunk& c = incoming_.front();
        if (c.at > clock_.nowMs()) {
            if (bounded && c.at > deadline) break;
            clock_.advanceTo(c.at);
        }
        // Copied before the pop, because c refers to the element that pop_front() destroys.
        buffer[got++] = c.byte;
        incoming_.pop_front();
    }
    // A short read uses up its whole time-out; a full one leaves the clock at the last byte's
    // arrival.
    if (got < n && bounded) clock_.advanceTo(deadline);
    return got;
}

size_t TestPort::write(const uint8_t* data, size_t n) {
    if (!open_ || gone_) return 0;
    std::vector<uint8_t> bytes(data, data + n);
    writes_.push_back(bytes);
    // The responder gets the local copy, which stays valid even if it calls clearRecord(). Its
    // answers are queued before write() returns.
    if (responder_) responder_(*this, bytes);
    return n;
}

bool TestPort::purge(bool receive, bool transmit) {
    if (!open_) return false;
    ++purgeCount_;
    purges_.push_back({receive, transmit});
    // Late repetitions are skipped in one step without making their bytes: next 100, every 30 and
    // now 170 add (70 / 30 + 1) * 30 = 90, giving 190, the first time after now.
    if (receive) {
        // Only what has already arrived; bytes still on their way come later.
        uint64_t now = clock_.nowMs();
        while (!incoming_.empty() && incoming_.front().at <= now) incoming_.pop_front();
        // Repetitions that have arrived by now go with them.
        for (Repeat& r : repeats_)
            if (r.next <= now) r.next += ((now - r.next) / r.every + 1) * r.every;
    }
    return true;
}

namespace {

// The handle an open hands out: forwards to the shared TestPort while this
// open is the port's current one.
class TestPortHandle : public SerialPort {
public:
    explicit TestPortHandle(std::shared_ptr<TestPort> port)
        : port_(std::move(port)), generation_(port_->openGeneration()) {}
    ~TestPortHandle() override { close(); }

    bool isOpen() const override { return live(); }
    bool getState(PortState& s) override { return live() && port_->getState(s); }
    bool setState(const PortState& s) override { return live() && port_->setState(s); }
    bool getTimeouts(PortTimeouts& t) override { return live() && port_->getTimeouts(t); }
    bool setTimeouts(const PortTimeouts& t) override { return live() && port_->setTimeouts(t); }
    size_t read(uint8_t* b, size_t n) override { return live() ? port_->read(b, n) : 0; }
    size_t write(const uint8_t* d, size_t n) override { return live() ? port_->write(d, n) : 0; }
    bool purge(bool r, bool t) override { return live() && port_->purge(r, t); }
    bool gone() const override { return live() && port_->gone(); }
    // Only the current handle closes the port, so destroying a stale one cannot shut a later open.
    void close() override {
        if (live()) port_->close();
        closed_ = true;
    }

private:
    bool live() const {
        return !closed_ && port_->isOpen() && port_->openGeneration() == generation_;
    }
    std::shared_ptr<TestPort> port_;
    uint64_t generation_;
    bool closed_ = false;
};

}  // namespace

TestPort& TestPortOpener::add(int comNumber) {
    auto& slot = ports_[comNumber];
    if (!slot) {
        slot = std::make_shared<TestPort>(clock_);
        // A new TestPort starts open, and open() would refuse it as already in use.
        slot->close();
    }
    return *slot;
}

TestPort* TestPortOpener::port(int comNumber) {
    auto it = ports_.find(comNumber);
    return it == ports_.end() ? nullptr : it->second.get();
}

void TestPortOpener::refuse(int comNumber, const std::string& devicePath, int error) {
    refused_[comNumber] = OpenFailure{devicePath, error, false};
}

std::unique_ptr<SerialPort> TestPortOpener::open(const std::string& comName) {
    openLog.push_back(comName);
    int n = comNumberOf(comName);
    lastFailure_ = OpenFailure{};
    if (auto r = refused_.find(n); n != 0 && r != refused_.end()) {
        lastFailure_ = r->second;
        return nullptr;
    }
    auto it = ports_.find(n);
    if (n == 0 || it == ports_.end() || it->second->isOpen() || it->second->unplugged()) return nullptr;
    // Must come before the handle is made, which copies the generation that reopen() has just
    // raised.
    it->second->reopen();
    return std::make_unique<TestPortHandle>(it->second);
}

}  // namespace kxserial
