// A car whose every reply is invalid, with the real control on the simulated
// car in virtual time: it is lost once a round of every item on the page and
// three polls have brought no valid reply, on every kind of page. An item or
// two that stop answering among others that read stay greyed values, and
// cost what a refused item costs.
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/pesgoa.h"
#include "quorin/link/link.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

// PIDs of the default car's generic parameters.
constexpr uint8_t kPidSpeed = 0x0D, kPidRpm = 0x0C, kPidCoolant = 0x05;

class InvalidRepliesTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        startAndConnect();
    }

    // Graph page 0 with these items on its first axes.
    static void placeGraph(std::initializer_list<int32_t> codes) {
        int axis = 0;
        for (int32_t code : codes) {
            graphnames[axis] = QStringLiteral("item %1").arg(axis);
            graphunits[axis] = QStringLiteral("unit");
            graphitems[0][axis][0] = QString::number(code);
            ++axis;
        }
    }

    // Shows main tab `tab`; its loop runs inside (the graph loop through the
    // Graph Configure OK, as the tab starts it).
    void show(int tab) {
        theform1().SSTab1->setTab(tab);
        if (tab == 3) theForm5().OK_Click();
    }

    // Requests of these PIDs since `from` (PID -> count then).
    std::map<uint8_t, size_t> requestsSince(const std::map<uint8_t, size_t>& from) const {
        std::map<uint8_t, size_t> out;
        for (const auto& [pid, n] : from) out[pid] = pidRequests(pid) - n;
        return out;
    }
    std::map<uint8_t, size_t> requestsNow(std::initializer_list<uint8_t> pids) const {
        std::map<uint8_t, size_t> out;
        for (uint8_t pid : pids) out[pid] = pidRequests(pid);
        return out;
    }
};

// Every reply echoes another PID from some pass on: no valid reply, each
// poll one request as a refused poll is. The lost-communication dialog comes
// once a round of every item (an item asked again, or on a gauge or graph
// page the lamp check at the pass end, which counts as a poll) and three
// polls have brought none. Retry with the car answering again resumes the
// page, its values current.
TEST_F(InvalidRepliesTest, ACarWhoseEveryReplyIsInvalidIsLostOnEveryPage) {
    struct Case {
        const char* what;
        int tab;
        std::function<void()> place;
        std::map<uint8_t, size_t> expected;  // requests of each PID until the loss
    };
    const Case cases[] = {
        {"a table of one row", 1, [this] { addTableRow(1, 0, kEngineSpeed); }, {{kPidRpm, 3}}},
        {"a table of three rows", 1,
         [this] {
             addTableRow(2, 0, kEngineSpeed);
             addTableRow(2, 1, kCoolant);
             addTableRow(2, 2, kVehicleSpeed);
         },
         {{kPidRpm, 2}, {kPidCoolant, 1}, {kPidSpeed, 1}}},
        {"a gauge page of two readouts", 2,
         [this] {
             addGaugeSlot(0, kEngineSpeed);
             addGaugeSlot(1, kCoolant);
         },
         {{kPidRpm, 1}, {kPidCoolant, 1}}},
        {"a graph of two axes", 3, [] { placeGraph({kEngineSpeed, kCoolant}); }, {{kPidRpm, 1}, {kPidCoolant, 1}}},
    };
    form1& f = theform1();
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each table case on a page of its own, shown.
        if (c.tab == 1) f.SSTab3->setTab(++page);
        c.place();
        std::map<uint8_t, size_t> atFault;
        std::map<uint8_t, size_t> untilLost;
        int passes = 0, seen = cyclecnt;
        bool faulty = false, resumed = false;
        onYield = [&] {
            if (currentLiveLoop() == LiveLoop::None) return;
            if (cyclecnt == seen && c.tab != 3) return;
            seen = cyclecnt;
            ++passes;
            if (!faulty && passes == 3) {
                // From the start of a pass on, every reply is invalid.
                for (const auto& [pid, n] : c.expected) atFault[pid] = pidRequests(pid);
                rig->sim.apply("fault all wrong-echo");
                faulty = true;
            } else if (resumed && passes >= 3) {
                f.SSTab1->setTab(0);
            }
        };
        QString reason;
        bool lostLook = false;
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            reason = theForm21().Label1->text();
            untilLost = requestsSince(atFault);
            lostLook = !vehicleConnected() && f.lblyesno->text() == QStringLiteral("NO") &&
                       kx::Visible(f.unconnected) && haltflag;
            rig->sim.scenario().faults.clear();
            resumed = true;
            passes = 0;
            theForm21().cmdRetry->click();
        }});
        show(c.tab);
        onYield = nullptr;
        f.SSTab1->setTab(0);
        haltflag = false;

        EXPECT_EQ(reason, QStringLiteral("Lost Communication With Vehicle"));
        EXPECT_TRUE(lostLook);
        EXPECT_EQ(untilLost, c.expected);
        // Retry: connected again, the page read.
        EXPECT_TRUE(resumed);
        EXPECT_TRUE(vehicleConnected());
        EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
        EXPECT_FALSE(liveLoopRunning());
        if (c.tab == 1) {
            EXPECT_FALSE(f.MSHFlexGrid1[2 * page]->CellDimmed(0, 1));
        } else if (c.tab == 2) {
            EXPECT_TRUE(GaugeSlotView::of(4, 0)->valueCurrent());
        } else {
            EXPECT_TRUE(GraphPageView::of(0)->graph()->subsetCurrent(0));
        }
        ui->clear();
    }
}

// Two items of three stop answering validly, for many passes: the third
// still reads, so the car is not lost; the two stay greyed.
TEST_F(InvalidRepliesTest, ItemsThatStopAnsweringAmongOthersThatReadStayGreyed) {
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kCoolant);
    addTableRow(0, 2, kVehicleSpeed);
    int passes = 0, seen = cyclecnt;
    onYield = [&] {
        if (cyclecnt == seen) return;
        seen = cyclecnt;
        ++passes;
        if (passes == 2) {
            rig->sim.apply("fault pid 0C wrong-echo");
            rig->sim.apply("fault pid 05 wrong-echo");
        }
        if (passes == 30) f.SSTab1->setTab(0);
    };
    f.SSTab1->setTab(1);
    onYield = nullptr;
    EXPECT_EQ(passes, 30);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
    EXPECT_TRUE(vehicleConnected());
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    EXPECT_TRUE(grid->CellDimmed(0, 1));
    EXPECT_TRUE(grid->CellDimmed(1, 1));
    EXPECT_FALSE(grid->CellDimmed(2, 1));
}

// Vehicle speed's replies echo another PID (the engine speed polled just
// before it): no valid reply, and it costs what a refused row costs, the
// same requests and no more time a pass. Its row goes grey, the others read,
// no dialog. So for its refusal with the echo damaged: the $22 refusal so
// changed names a service never asked, with code $78, which promises no
// answer (no long window waited).
TEST_F(InvalidRepliesTest, ARowWhoseRepliesEchoAnotherPidCostsWhatARefusedRowCosts) {
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kVehicleSpeed);
    addTableRow(0, 2, kCoolant);
    struct Cost {
        uint64_t ms = 0;
        size_t requests = 0;
    };
    std::map<std::string, Cost> costs;
    const std::vector<std::pair<std::string, std::vector<std::string>>> faults = {
        {"negative 22", {"negative 22"}},
        {"wrong-echo", {"wrong-echo"}},
        {"refusal with another echo", {"negative 22", "wrong-echo"}},
    };
    for (const auto& [fault, lines] : faults) {
        SCOPED_TRACE(fault);
        int passes = 0, seen = cyclecnt;
        uint64_t from = 0;
        onYield = [&] {
            if (cyclecnt == seen) return;
            seen = cyclecnt;
            ++passes;
            if (passes == 1)
                for (const std::string& line : lines) rig->sim.apply("fault pid 0D " + line);
            if (passes == 3) {
                from = rig->clock.nowMs();
                rig->sim.clearLog();
            }
            if (passes == 8) {
                costs[fault] = {rig->clock.nowMs() - from, rig->sim.log().size()};
                f.SSTab1->setTab(0);
            }
        };
        f.SSTab1->setTab(1);
        onYield = nullptr;
        rig->sim.scenario().faults.clear();
        EXPECT_EQ(passes, 8);
        EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
        EXPECT_TRUE(vehicleConnected());
        kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
        EXPECT_FALSE(grid->CellDimmed(0, 1));
        EXPECT_TRUE(grid->CellDimmed(1, 1));
        EXPECT_FALSE(grid->CellDimmed(2, 1));
    }
    for (const char* echoed : {"wrong-echo", "refusal with another echo"}) {
        SCOPED_TRACE(echoed);
        EXPECT_EQ(costs[echoed].requests, costs["negative 22"].requests);
        EXPECT_LE(costs[echoed].ms, costs["negative 22"].ms);
    }
}

// Vehicle speed's owner says its answer is pending ($78) at every try and
// never sends it: each poll waits it one long window, one request, and is
// lost as a silent owner's poll is, the dialog after three such polls, not
// after ten tries of a long window each a poll (a page frozen for some 50 s
// a poll). Retry with the car answering reads on.
TEST_F(InvalidRepliesTest, AnAnswerPendingForeverIsALostPollAfterOneLongWindow) {
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kVehicleSpeed);
    addTableRow(0, 2, kCoolant);
    int passes = 0, seen = cyclecnt;
    uint64_t faultAt = 0, lostAfter = 0;
    size_t speedAtFault = 0, speedUntilLost = 0;
    bool resumed = false;
    onYield = [&] {
        if (cyclecnt == seen) return;
        seen = cyclecnt;
        ++passes;
        if (passes == 2 && !resumed) {
            rig->sim.apply("fault pid 0D negative 78");
            faultAt = rig->clock.nowMs();
            speedAtFault = pidRequests(kPidSpeed);
        }
        if (resumed && passes == 2) f.SSTab1->setTab(0);
    };
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        lostAfter = rig->clock.nowMs() - faultAt;
        speedUntilLost = pidRequests(kPidSpeed) - speedAtFault;
        rig->sim.scenario().faults.clear();
        resumed = true;
        passes = 0;
        theForm21().cmdRetry->click();
    }});
    f.SSTab1->setTab(1);
    onYield = nullptr;
    EXPECT_EQ(reason, QStringLiteral("Lost Communication With Vehicle"));
    EXPECT_EQ(speedUntilLost, 3u);
    EXPECT_LE(lostAfter, 3 * (quorin::link::kLongWindowMs + 500));
    EXPECT_TRUE(resumed);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 1);
    EXPECT_TRUE(vehicleConnected());
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(grid->CellDimmed(row, 1)) << row;
}

}  // namespace
}  // namespace kxtest
