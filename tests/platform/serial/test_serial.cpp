/*
 * Checks how COM names map to device paths, then drives the simulated clock and serial port that
 * let time-outs be tested without real waiting. The port and the test share one VirtualClock: a
 * read moves it forward to the arrival of the last byte wanted or to the deadline, so the clock
 * value after a read shows why it ended. Input is scheduled with arrive at absolute times, or
 * produced by a responder when something is written. The last tests go through an opener, whose
 * handles decide who may use a port.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/serial/clock.h"
#include "platform/serial/port.h"
#include "platform/serial/test_port.h"

using namespace kxserial;

TEST(ComName, MapsToEnvironmentOrTtyS) {
    // Variables left over from the caller's environment would hide the fallback paths that COM3
    // and COM9 are expected to get.
    unsetenv("QUORIN_COM3");
    unsetenv("QUORIN_COM9");
    setenv("QUORIN_COM1", "/dev/ttyUSB0", 1);
    setenv("QUORIN_COM2", "", 1);  // empty: not set
    // Without a variable, COMn falls back to /dev/ttyS(n-1), so com3 gives ttyS2. Case and the
    // final colon do not matter, but the number must be a single digit from 1 to 9; anything else
    // gives an empty path.
    struct Case { const char* name; const char* path; } cases[] = {
        {"COM1:", "/dev/ttyUSB0"}, {"COM1", "/dev/ttyUSB0"}, {"com3:", "/dev/ttyS2"},
        {"COM2:", "/dev/ttyS1"},   {"COM9:", "/dev/ttyS8"},  {"COM0:", ""},
        {"COM10:", ""},            {"COM:", ""},             {"COM", ""},
        {"COM1;", ""},             {"LPT1:", ""},            {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(devicePathForComName(c.name), c.path) << c.name;
}

TEST(VirtualClock, SleepAdvancesAndTimeOfDayWrapsAtMidnight) {
    VirtualClock clock(1000, {23, 59, 58});
    // 23:59:58 plus 1.5 s is 23:59:59.5, shown as second 59. The further 1000 ms below crosses
    // midnight, so the half second must have been kept.
    clock.sleepMs(1500);
    EXPECT_EQ(clock.nowMs(), 2500u);
    TimeOfDay t = clock.localTime();
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    clock.advance(1000);
    t = clock.localTime();
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    clock.advanceTo(100);  // never backwards
    EXPECT_EQ(clock.nowMs(), 3500u);
    clock.setTimeOfDay({8, 30, 0});
    clock.advance(61000);
    t = clock.localTime();
    EXPECT_EQ(t.hour, 8);
    EXPECT_EQ(t.minute, 31);
    EXPECT_EQ(t.second, 1);
}

class TestPortRead : public ::testing::Test {
protected:
    // With these values a read of n bytes waits at most 100 + 4n ms, the sum behind the clock
    // values in the tests below.
    void SetUp() override {
        PortTimeouts t;
        t.readTotalTimeoutConstant = 100;
        t.readTotalTimeoutMultiplier = 4;
        ASSERT_TRUE(port.setTimeouts(t));
    }
    // Must stay declared before port, which is constructed from it; members are initialised in
    // order of declaration.
    VirtualClock clock;
    TestPort port{clock};
    uint8_t buf[16] = {};
};

TEST_F(TestPortRead, TotalTimeOutAndArrivals) {
    // Nothing scheduled: the read runs to its total time-out.
    EXPECT_EQ(port.read(buf, 1), 0u);
    EXPECT_EQ(clock.nowMs(), 104u);
    EXPECT_EQ(port.read(buf, 15), 0u);
    // The second read starts at 104 and waits 100 + 4 * 15 = 160 ms more.
    EXPECT_EQ(clock.nowMs(), 264u);

    // Bytes in time: the read ends when the last one asked for arrives.
    port.arrive({1, 2}, 300);
    // The read starts at 264 with its deadline at 264 + 112 = 376, so 330 is still in time.
    port.arrive({3}, 330);
    EXPECT_EQ(port.read(buf, 3), 3u);
    EXPECT_EQ(clock.nowMs(), 330u);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[2], 3);

    // A byte after the deadline stays for the next read.
    port.arrive({7, 8}, 400);
    // This read runs from 330 to 442. It returns the two bytes of time 400 only at the deadline,
    // because it was still waiting for a third.
    port.arrive({9}, 600);
    EXPECT_EQ(port.read(buf, 3), 2u);
    EXPECT_EQ(clock.nowMs(), 442u);
    EXPECT_EQ(port.pendingBytes(), 1u);
    EXPECT_EQ(port.read(buf, 1), 0u);  // 546 < 600
    // Starting at 546, the deadline is 650, so the byte due at 600 now ends the read.
    EXPECT_EQ(port.read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 9);
    EXPECT_EQ(clock.nowMs(), 600u);

    // Bytes that arrived earlier are taken at once, in order of arrival.
    port.arrive({0x20}, 700);
    // Scheduled second but due first, so it must be read first.
    port.arrive({0x10}, 650);
    clock.advanceTo(800);
    EXPECT_EQ(port.read(buf, 2), 2u);
    EXPECT_EQ(buf[0], 0x10);
    EXPECT_EQ(buf[1], 0x20);
    EXPECT_EQ(clock.nowMs(), 800u);
}

TEST_F(TestPortRead, PurgeDropsOnlyWhatHasArrived) {
    // The clock stands at 0, so these three have arrived already, while the byte due at 50 is
    // still on its way and survives the purge. pendingBytes counts such future bytes too.
    port.arrive({1, 2, 3}, 0);
    port.arrive({4}, 50);
    EXPECT_TRUE(port.purge(true, false));
    EXPECT_EQ(port.purgeCount(), 1);
    EXPECT_EQ(port.pendingBytes(), 1u);
    EXPECT_EQ(port.read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 4);
    port.arriveNow({5});
    EXPECT_TRUE(port.purge(false, true));  // transmit only: input kept
    EXPECT_EQ(port.pendingBytes(), 1u);
    EXPECT_EQ(port.purges(), (std::vector<TestPort::Purge>{{true, false}, {false, true}}));
}

TEST_F(TestPortRead, ResponderAnswersWrites) {
    // The responder runs for a write and only schedules its answer 20 ms ahead; the read that
    // follows moves the clock there.
    port.setResponder([](TestPort& p, const std::vector<uint8_t>& w) {
        p.arrive({static_cast<uint8_t>(w[0] + 1)}, p.clock().nowMs() + 20);
    });
    const uint8_t req[] = {0x41, 0x42};
    EXPECT_EQ(port.write(req, 2), 2u);
    ASSERT_EQ(port.writes().size(), 1u);
    EXPECT_EQ(port.writes()[0], (std::vector<uint8_t>{0x41, 0x42}));
    EXPECT_EQ(port.read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 0x42);
    EXPECT_EQ(clock.nowMs(), 20u);
}

TEST_F(TestPortRead, ClosedPortIsHarmless) {
    // This byte is already due, so the empty read below comes from the port being closed. Neither
    // that read nor the refused purge removes it.
    port.arrive({1}, 0);
    port.close();
    PortState s;
    PortTimeouts t;
    const uint8_t b = 1;
    EXPECT_EQ(port.read(buf, 1), 0u);
    EXPECT_EQ(clock.nowMs(), 0u);
    EXPECT_EQ(port.write(&b, 1), 0u);
    EXPECT_TRUE(port.writes().empty());
    EXPECT_FALSE(port.getState(s));
    EXPECT_FALSE(port.setState(s));
    EXPECT_FALSE(port.getTimeouts(t));
    EXPECT_FALSE(port.setTimeouts(t));
    EXPECT_FALSE(port.purge(true, true));
    EXPECT_EQ(port.pendingBytes(), 1u);
}

TEST(TestPortOpener, OpensKnownPortsOnceAtATime) {
    VirtualClock clock;
    TestPortOpener opener(clock);
    // The opener keeps the port itself and open hands out a separate handle, so com2 remains
    // usable for checks after a handle is destroyed.
    TestPort& com2 = opener.add(2);
    EXPECT_FALSE(com2.isOpen());
    EXPECT_EQ(opener.open("COM1:"), nullptr);
    EXPECT_EQ(opener.open("bogus"), nullptr);

    auto h = opener.open("COM2:");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(com2.isOpen());
    EXPECT_EQ(opener.open("COM2:"), nullptr);  // busy
    const uint8_t b = 0x55;
    EXPECT_EQ(h->write(&b, 1), 1u);
    EXPECT_EQ(com2.writes().size(), 1u);

    h.reset();  // destroying the handle closes the port
    EXPECT_FALSE(com2.isOpen());

    auto h1 = opener.open("COM2");
    ASSERT_NE(h1, nullptr);
    h1->close();
    auto h2 = opener.open("COM2:");
    ASSERT_NE(h2, nullptr);
    // The stale handle acts as closed and cannot close the new open.
    EXPECT_FALSE(h1->isOpen());
    EXPECT_EQ(h1->write(&b, 1), 0u);
    h1->close();
    EXPECT_TRUE(com2.isOpen());
    EXPECT_TRUE(h2->isOpen());
    // Each attempt is logged with the name as it was passed, including the ones that failed.
    EXPECT_EQ(opener.openLog,
              (std::vector<std::string>{"COM1:", "bogus", "COM2:", "COM2:", "COM2", "COM2:"}));
}

// A port whose device goes away: reads and writes of the open port return at
// once, it says it is gone, and it opens again only once plugged in.
TEST(TestPortOpener, AHungUpPortIsGoneUntilPluggedInAndOpenedAgain) {
    VirtualClock clock;
    TestPortOpener opener(clock);
    TestPort& com1 = opener.add(1);
    auto h = opener.open("COM1:");
    ASSERT_NE(h, nullptr);
    PortTimeouts t;
    t.readTotalTimeoutConstant = 100;
    ASSERT_TRUE(h->setTimeouts(t));
    // Due within the 100 ms time-out, so without the hang-up the read would return both bytes at
    // 50. Instead it gives nothing and the clock stays at 0.
    com1.arrive({1, 2}, 50);
    EXPECT_FALSE(h->gone());

    com1.hangUp();
    uint8_t buf[2] = {};
    const uint8_t b = 0x55;
    EXPECT_TRUE(h->gone());
    // A lost device does not close the handle; gone turns false only once the handle is closed.
    EXPECT_TRUE(h->isOpen());
    EXPECT_EQ(h->read(buf, 2), 0u);
    EXPECT_EQ(clock.nowMs(), 0u);
    EXPECT_EQ(h->write(&b, 1), 0u);
    EXPECT_TRUE(com1.writes().empty());

    h->close();
    EXPECT_FALSE(h->gone());
    // Closing is not enough to open again: the port is refused until plugIn.
    EXPECT_EQ(opener.open("COM1:"), nullptr);
    com1.plugIn();
    auto again = opener.open("COM1:");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->gone());
    EXPECT_EQ(again->write(&b, 1), 1u);
}
