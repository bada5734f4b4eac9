// The control tells its host of a call that keeps waiting for the car: the
// listener of platform/automation hears of it once the wait passes the cue,
// then while it lasts, then once when the call returns. All in virtual time
// on the simulated scan tool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/quorin_ids.h"
#include "platform/automation/call_wait.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/call_watch.h"
#include "quorin/link/link.h"
#include "tests/support/quorin_control.h"
#include "tools/kxsim/rig.h"

namespace {

// Writes down each report with the virtual time it came at.
struct Recorder : kxauto::CallWaitListener {
    explicit Recorder(kxserial::VirtualClock& c) : clock(c) {}
    struct Heard {
        bool over;
        uint64_t waitedMs;
        uint64_t atMs;
    };
    kxserial::VirtualClock& clock;
    std::vector<Heard> heard;
    void callWaiting(uint64_t ms) override { heard.push_back({false, ms, clock.nowMs()}); }
    void callWaitOver() override { heard.push_back({true, 0, clock.nowMs()}); }
};

class ControlWaitTest : public ::testing::Test {
protected:
    void use(const std::string& scenario) {
        rig = std::make_unique<kxsim::Rig>(scenario);
        recorder = std::make_unique<Recorder>(rig->clock);
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
        previous = kxauto::setCallWaitListener(recorder.get());
        ASSERT_EQ(kxtest::createQuorinControl(control), S_OK);
    }
    void TearDown() override {
        control = kxauto::DispatchClient();
        quorin::link::Disconnect();
        kxauto::setCallWaitListener(previous);
        quorin::link::setClock(nullptr);
        quorin::link::setPortOpener(nullptr);
    }

    std::unique_ptr<kxsim::Rig> rig;
    std::unique_ptr<Recorder> recorder;
    kxauto::CallWaitListener* previous = nullptr;
    kxauto::DispatchClient control;
};

}  // namespace

TEST_F(ControlWaitTest, ACallWaitingForASilentCarIsToldFromTheCueUntilItReturns) {
    // A car that answers its support bitmap, silent to the value polled.
    use("default");
    rig->sim.apply("fault pid 0C silence");
    HRESULT hr = E_FAIL;
    ASSERT_EQ(control.callInt(quorin_ids::DISPID_SetComPort, {}, &hr) & 0xFF, 1);
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(recorder->heard.empty()) << "finding the scan tool is no long wait";

    const uint64_t start = rig->clock.nowMs();
    control.call(quorin_ids::DISPID_EngOrMet,
                 {kxauto::argI4(1), kxauto::argI4(0x0110000C), kxauto::argI4(0), kxauto::argI4(0)});
    VARIANT record;
    VariantInit(&record);
    EXPECT_EQ(control.callInt(quorin_ids::DISPID_GetM22Data, {kxauto::byref(record)}, &hr), 1);
    VariantClear(&record);
    ASSERT_EQ(hr, S_OK);
    const uint64_t end = rig->clock.nowMs();
    ASSERT_GT(end - start, 1000u) << "the car was waited for";

    const auto& heard = recorder->heard;
    ASSERT_GE(heard.size(), 3u);
    // The first report once a quarter of a second has passed, within one read's time-out.
    EXPECT_FALSE(heard[0].over);
    EXPECT_GE(heard[0].atMs - start, kxauto::kCallWaitCueMs);
    EXPECT_LT(heard[0].atMs - start, kxauto::kCallWaitCueMs + 200);
    // Then steadily while the call waits: never more than a read's time-out apart.
    uint64_t last = heard[0].atMs;
    for (size_t i = 1; i + 1 < heard.size(); ++i) {
        EXPECT_FALSE(heard[i].over) << i;
        EXPECT_GE(heard[i].waitedMs, heard[i - 1].waitedMs + kxauto::kCallWaitRepeatMs) << i;
        EXPECT_LT(heard[i].atMs - last, 250u) << i;
        last = heard[i].atMs;
    }
    // The end once, as the call returns.
    EXPECT_TRUE(heard.back().over);
    EXPECT_EQ(heard.back().atMs, end);

    // The next call is a call of its own.
    recorder->heard.clear();
    control.callInt(quorin_ids::DISPID_InitOCX, {}, &hr);
    EXPECT_TRUE(recorder->heard.empty());
}

TEST_F(ControlWaitTest, PollsOfACarThatAnswersAreNotTold) {
    use("default");
    HRESULT hr = E_FAIL;
    ASSERT_EQ(control.callInt(quorin_ids::DISPID_SetComPort, {}, &hr) & 0xFF, 1);
    VARIANT vin;
    VariantInit(&vin);
    EXPECT_EQ(control.callInt(quorin_ids::DISPID_GetVIN, {kxauto::byref(vin)}, &hr), 0);
    VariantClear(&vin);
    recorder->heard.clear();  // reading a VIN takes its time
    for (int i = 0; i < 20; ++i) {
        control.call(quorin_ids::DISPID_EngOrMet, {kxauto::argI4(1), kxauto::argI4(0x0110000C),
                                                   kxauto::argI4(0), kxauto::argI4(0)});
        VARIANT record;
        VariantInit(&record);
        EXPECT_EQ(control.callInt(quorin_ids::DISPID_GetM22Data, {kxauto::byref(record)}, &hr), 0);
        VariantClear(&record);
    }
    EXPECT_TRUE(recorder->heard.empty());
}

// A long sleep of the link is taken in steps, so that a host hears of it
// while it lasts; outside a call it is one sleep, and nothing is told.
TEST_F(ControlWaitTest, ALongSleepIsToldWhileItLasts) {
    use("default");
    {
        quorin::link::CallWatch call;
        quorin::link::clock().sleepMs(1000);
    }
    std::vector<uint64_t> waited;
    for (const auto& h : recorder->heard)
        if (!h.over) waited.push_back(h.waitedMs);
    EXPECT_EQ(waited, (std::vector<uint64_t>{300, 400, 500, 600, 700, 800, 900, 1000}));
    ASSERT_FALSE(recorder->heard.empty());
    EXPECT_TRUE(recorder->heard.back().over);
    EXPECT_EQ(rig->clock.nowMs(), 1000u);

    recorder->heard.clear();
    quorin::link::clock().sleepMs(3000);
    EXPECT_TRUE(recorder->heard.empty());
    EXPECT_EQ(rig->clock.nowMs(), 4000u);
}
