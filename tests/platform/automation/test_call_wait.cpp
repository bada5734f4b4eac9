/*
 * These tests check when a wait inside a call is reported to a listener, and when its end is. The
 * fixture installs a recorder as the current listener, the tests open `CallWaitScope` objects and
 * pass elapsed milliseconds to `reportCallWait`, and the recorder turns what it hears into strings
 * to compare in order. "over" is heard as the outermost scope closes, so tests that expect it
 * check after the block.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/call_wait.h"

using namespace kxauto;

namespace {

// Writes down what it hears: "w300" for a wait of 300 ms, "over" for its end.
struct Recorder : CallWaitListener {
    std::vector<std::string> heard;
    void callWaiting(uint64_t ms) override { heard.push_back("w" + std::to_string(ms)); }
    void callWaitOver() override { heard.push_back("over"); }
};

class CallWaitTest : public ::testing::Test {
protected:
    // The recorder is a fixture member, so the earlier listener must be put back before the
    // fixture is destroyed, or the stored pointer would dangle.
    void SetUp() override { previous = setCallWaitListener(&recorder); }
    void TearDown() override { setCallWaitListener(previous); }
    Recorder recorder;
    CallWaitListener* previous = nullptr;
};

using Heard = std::vector<std::string>;

}  // namespace

// The steps of one wait, in milliseconds waited, and what the listener hears.
TEST_F(CallWaitTest, AWaitIsToldOnceItPassesTheCueThenAboutEveryTenthOfASecond) {
    struct Case {
        const char* name;
        std::vector<uint64_t> steps;
        Heard heard;
    };
    // The cue is 250 ms: 249 gives nothing, not even "over". After a report at 260, 359 is 99 ms
    // later and silent, while 360 is told; the next is due from 460, so 461 is told. One step to
    // 5000 gives one report, with no catching up.
    const Case cases[] = {
        {"short wait", {0, 100, 249}, {}},
        {"at the cue", {100, 250}, {"w250", "over"}},
        {"steps closer than the repeat", {260, 300, 359, 360, 400, 461}, {"w260", "w360", "w461", "over"}},
        {"a long single step", {5000}, {"w5000", "over"}},
        {"no steps", {}, {}},
    };
    for (const Case& c : cases) {
        recorder.heard.clear();
        {
            CallWaitScope call;
            for (uint64_t ms : c.steps) reportCallWait(ms);
        }
        EXPECT_EQ(recorder.heard, c.heard) << c.name;
    }
}

TEST_F(CallWaitTest, NestedScopesAreOneCallAndEachCallStartsAfresh) {
    {
        CallWaitScope outer;
        reportCallWait(300);
        {
            CallWaitScope inner;
            reportCallWait(350);  // within the repeat of the outer call's report
            reportCallWait(400);
        }
        EXPECT_EQ(recorder.heard, (Heard{"w300", "w400"})) << "the inner scope's end is not the call's";
    }
    EXPECT_EQ(recorder.heard, (Heard{"w300", "w400", "over"}));

    recorder.heard.clear();
    {
        CallWaitScope next;
        reportCallWait(260);
    }
    EXPECT_EQ(recorder.heard, (Heard{"w260", "over"})) << "a new call is told from its own cue";
}

TEST_F(CallWaitTest, NothingIsToldOutsideACallOrWithoutAListener) {
    reportCallWait(1000);
    EXPECT_TRUE(recorder.heard.empty());

    // With no listener, neither the wait nor the scope's end reaches the recorder, though 1000 ms
    // is past the cue.
    setCallWaitListener(nullptr);
    {
        CallWaitScope call;
        reportCallWait(1000);
    }
    setCallWaitListener(&recorder);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(callWaitListener(), &recorder);
}
