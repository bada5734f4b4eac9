// delay over the seconds-since-midnight clock, in virtual time: a fake clock
// that advances on every yield.
#include "platform/runtime/timing.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace kx;

namespace {
// Clock in seconds since midnight, wrapping at 86400, stepping per yield.
struct FakeClock {
    double now = 0;
    double step = 0.125;
    int yields = 0;
    void install() {
        setTimeSource([this] { return now; });
        setYieldHook([this] {
            ++yields;
            now = std::fmod(now + step, 86400.0);
        });
    }
    ~FakeClock() {
        resetTimeSource();
        setYieldHook({});
    }
};
}  // namespace

TEST(Delay, ZeroOrNegativeReturnsWithoutYielding) {
    FakeClock clock;
    clock.now = 1000;
    clock.install();
    delay(0);
    delay(-3);
    EXPECT_EQ(clock.yields, 0);
}

TEST(Delay, WaitsUntilTheEndYieldingMeanwhile) {
    FakeClock clock;
    clock.now = 1000;
    clock.install();
    delay(1);
    EXPECT_DOUBLE_EQ(clock.now, 1001);
    EXPECT_EQ(clock.yields, 8);
}

TEST(Delay, MidnightCases) {
    struct Case {
        double start;
        float seconds;
        double endsAt;  // clock reading when delay returns
    } cases[] = {
        // End 86399.5 reaches 86399: waits for midnight, then 0.5 s more.
        {86398.5, 1, 0.5},
        // End 86398: no midnight wait.
        {86397, 1, 86398},
        // End exactly 86399: after midnight, at once (end 0).
        {86398, 1, 0},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        clock.now = c.start;
        clock.install();
        delay(c.seconds);
        EXPECT_NEAR(clock.now, c.endsAt, 0.01) << c.start;
    }
}

TEST(Delay, MissedMidnightRestartDoesNotWaitAnotherDay) {
    // A nested handler keeps the wait away for the whole first second after
    // midnight: the clock is seen going backwards from 86399.75 to 2.0.
    FakeClock clock;
    clock.now = 86399.25;
    clock.install();
    setYieldHook([&] {
        ++clock.yields;
        clock.now = clock.now > 86399 && clock.now < 86399.5 ? 86399.75
                    : clock.now >= 86399.5                  ? 2.0
                                                            : clock.now + 0.125;
    });
    delay(1);  // end 86400.25 -> 1.25 after midnight
    EXPECT_DOUBLE_EQ(clock.now, 2.0);
    EXPECT_LT(clock.yields, 10);
}

TEST(Delay, PendingEventsRunDuringTheWait) {
    FakeClock clock;
    clock.now = 50;
    clock.install();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    delay(0.5f);
    EXPECT_TRUE(fired);
}

TEST(Timer, IsASinglePrecisionReadingOfTheSource) {
    FakeClock clock;
    clock.now = 86399.99;
    clock.install();
    EXPECT_FLOAT_EQ(timer(), 86399.99f);
    resetTimeSource();
    const float t = timer();
    EXPECT_GE(t, 0.0f);
    EXPECT_LT(t, 86400.0f);
}
