// What the pages show is true, with the real control on the simulated car in
// virtual time: a loaded configuration shows no value before its items are
// read, and a value that stops answering stays on screen greyed until it
// reads again.
#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "korvexa/files/config/config_io.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/automation/call_wait.h"
#include "platform/controls/agauge.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/ui_services.h"
#include "tests/support/live_fixture.h"
#include "tests/support/test_folder.h"

namespace kxtest {
namespace {

using namespace korvexa;

constexpr int32_t kCurrentTime = 2;  // computed, unit "."
constexpr uint8_t kPidCoolant = 0x05;

// Whether the graph draws curve n in a colour anywhere along its points (its
// colour when current; grey, which has none, when not), away from the marker.
bool curveInColour(const kx::Pesgoa* g, int n) {
    QImage img(640, 400, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    const QRectF rect(0, 0, 640, 400);
    const kx::PesgoaLayout l = kx::layoutPesgoa(p, rect, g->model());
    kx::paintPesgoa(p, rect, g->model());
    const kx::PesgoaAxis& a = g->model().axis(n);
    for (size_t i = 0; i < a.x.size() && i < a.y.size(); ++i) {
        if (!(a.x[i] > 0) || !std::isfinite(a.y[i])) continue;
        const QPoint c = l.map(n, a.x[i], a.y[i]).toPoint();
        const std::optional<double> marker = g->model().marker().x;
        if (marker && std::abs(l.map(n, *marker, 0).x() - c.x()) < 4) continue;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QPoint q(c.x() + dx, c.y() + dy);
                if (img.valid(q) && img.pixelColor(q).saturation() > 150 && img.pixelColor(q).lightness() > 40)
                    return true;
            }
    }
    return false;
}

// What the user sees while the control keeps the program waiting: each
// report of a wait goes on to the program's own cue (which greys the values
// once a poll has waited a second), then to the test.
struct WaitWatcher : kxauto::CallWaitListener {
    kxauto::CallWaitListener* cue = nullptr;
    std::function<void(uint64_t)> waiting;
    std::function<void()> over;
    void callWaiting(uint64_t ms) override {
        cue->callWaiting(ms);
        if (waiting) waiting(ms);
    }
    void callWaitOver() override {
        cue->callWaitOver();
        if (over) over();
    }
};

class CurrentValuesTest : public LiveTest {
protected:
    // Runs the loop of main tab `tab` for `passes` passes, then stops it.
    void runPasses(int tab, int passes) {
        int seen = cyclecnt, n = 0;
        onYield = [&, seen, passes]() mutable {
            if (cyclecnt == seen) return;
            seen = cyclecnt;
            if (++n == passes) haltflag = true;
        };
        theform1().SSTab1->setTab(tab);
        onYield = nullptr;
        theform1().SSTab1->setTab(0);
        haltflag = false;
    }
    // An item as the item lists place it, with the texts a load writes.
    static void place(const ItemRef& item, int32_t code) {
        item.setItem(QString::number(code), QString());
        item.cells()[0] = item.code();
        *item.speed() = 4;
        item.units() = 1;
    }
    const QDir dir{kxtest::testFolder("configurations")};
};

// The configuration file holds items, not values: after File > Open Config
// File every value cell, readout and needle is empty, the items' names and
// captions show, and the slots count as filled. The first passes bring the
// values.
TEST_F(CurrentValuesTest, ALoadedConfigurationShowsNoValueUntilItsItemsAreRead) {
    startAndConnect();
    form1& f = theform1();
    const int32_t rows[] = {kLoad, kCoolant, kCurrentTime};
    for (int r = 0; r < 3; ++r) place(*ItemRef::table(0, r), rows[r]);
    place(*ItemRef::gauge(4, 0), kCoolant);
    place(*ItemRef::gauge(4, 1), kEngineSpeed);
    gauge4type[1] = GaugeTachometer;
    place(*ItemRef::gauge(4, 2), kCurrentTime);
    place(*ItemRef::gauge(4, 4), kVehicleSpeed);  // page 1, never on show
    const QString path = dir.filePath(QStringLiteral("car.kxc"));
    ASSERT_TRUE(saveConfigFile(path));
    // Whatever the pages showed before goes with the load.
    f.Tachometer[1]->setValue(4.5);
    cfgchanged = false;
    ui->answerFileDialog(QStringLiteral("*.kxc"), path);
    f.mnuOpenCFG_Click();
    ASSERT_EQ(f.CFGfile, path);

    const TablePageView table = *TablePageView::of(0);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_FALSE(table.gridOfRow(r)->TextMatrix(r, 0).isEmpty()) << "the item's name";
        EXPECT_EQ(table.gridOfRow(r)->TextMatrix(r, 1), QString());
    }
    for (int s : {0, 2}) {
        SCOPED_TRACE(s);
        const GaugeSlotView v = *GaugeSlotView::of(4, s);
        EXPECT_FALSE(v.caption()->text().isEmpty());
        EXPECT_EQ(v.readout()->text(), QString());
        EXPECT_TRUE(v.setupButton()->isEnabled()) << "a slot with an item, unit or no unit";
    }
    EXPECT_TRUE(kx::Visible(f.Tachometer[1]));
    EXPECT_FALSE(f.Tachometer[1]->HasValue()) << "no needle before a reading";

    runPasses(1, 2);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QString shown = table.gridOfRow(r)->TextMatrix(r, 1);
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.startsWith(tablelast[0][r][1].trimmed())) << shown.toStdString();
        EXPECT_FALSE(table.gridOfRow(r)->CellDimmed(r, 1));
    }
    runPasses(2, 2);
    EXPECT_FALSE(GaugeSlotView::of(4, 0)->readout()->text().isEmpty());
    EXPECT_EQ(GaugeSlotView::of(4, 2)->readout()->text(), gauge4last[2][1]);
    EXPECT_TRUE(f.Tachometer[1]->HasValue());
    EXPECT_DOUBLE_EQ(f.Tachometer[1]->Value(), gauge4last[1][1].toDouble() / 1000.0);

    // A slot not read yet is not an empty slot: the disconnect puts no
    // placeholder into it.
    f.connected_DblClick();
    EXPECT_EQ(GaugeSlotView::of(4, 4)->readout()->text(), QString());
    EXPECT_FALSE(GaugeSlotView::of(4, 4)->caption()->text().isEmpty());
}

// Coolant stops answering (its replies echo another PID): from the pass in
// which it was due and got no reading its row keeps the last value, greyed,
// while the other row stays live; once it answers again it is current again.
TEST_F(CurrentValuesTest, ATableValueThatStopsAnsweringIsGreyedUntilItReadsAgain) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kCoolant);
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    rig->sim.clearLog();
    int phase = 0;
    size_t mark = 0;
    int passes = 0, seen = cyclecnt, markPass = 0;
    QString kept, keptLast;
    bool dimmedAtOnce = false, staleChecked = false, currentAgain = false;
    onYield = [&] {
        if (cyclecnt != seen) {
            seen = cyclecnt;
            ++passes;
        }
        const size_t polls = pidRequests(0x05);
        if (phase == 0 && polls >= 3) {
            EXPECT_FALSE(grid->CellDimmed(1, 1));
            kept = grid->TextMatrix(1, 1);
            keptLast = tablelast[0][1][1];
            rig->sim.apply("fault pid 05 wrong-echo");
            mark = polls;
            phase = 1;
        } else if (phase == 1 && polls > mark) {
            // Right after the first poll that got no reading.
            dimmedAtOnce = grid->CellDimmed(1, 1);
            markPass = passes;
            phase = 2;
        } else if (phase == 2 && passes >= markPass + 3) {
            EXPECT_EQ(grid->TextMatrix(1, 1), kept) << "the last value stays";
            EXPECT_EQ(tablelast[0][1][1], keptLast);
            EXPECT_TRUE(grid->CellDimmed(1, 1));
            EXPECT_FALSE(grid->CellDimmed(0, 1)) << "engine speed still reads";
            staleChecked = true;
            rig->sim.scenario().faults.clear();
            markPass = passes;
            phase = 3;
        } else if (phase == 3 && passes >= markPass + 2) {
            currentAgain = !grid->CellDimmed(1, 1);
            f.SSTab1->setTab(0);
        }
    };
    f.SSTab1->setTab(1);

    EXPECT_TRUE(dimmedAtOnce) << "greyed from the first pass without a reading";
    EXPECT_TRUE(staleChecked);
    EXPECT_TRUE(currentAgain);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0) << "no reading is no lost communication";
}

// A data-packet item whose packet is answered with another packet's reply
// (its identifier echoes another): no reading, its row greyed with its last
// value, never the other packet's bytes shown as its value; once its own
// packet answers again the value is current.
TEST_F(CurrentValuesTest, ADataPacketItemAnsweredWithAnotherPacketIsGreyed) {
    constexpr int32_t kThrottleSensor = 0x01F00001;  // packet 01, byte 0
    const std::vector<uint8_t> packet01 = {0x6C, 0x10, 0xF1, 0x2A, 0x01, 0x01};
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kThrottleSensor);
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    rig->sim.clearLog();
    int phase = 0;
    int passes = 0, seen = cyclecnt, markPass = 0;
    QString kept;
    bool staleChecked = false, currentAgain = false;
    onYield = [&] {
        if (cyclecnt != seen) {
            seen = cyclecnt;
            ++passes;
        }
        if (phase == 0 && rig->sim.countRequests(packet01) >= 3) {
            EXPECT_FALSE(grid->CellDimmed(1, 1));
            EXPECT_FALSE(grid->TextMatrix(1, 1).isEmpty());
            rig->sim.apply("fault packet 01 wrong-echo");
            kept = grid->TextMatrix(1, 1);
            markPass = passes;
            phase = 1;
        } else if (phase == 1 && passes >= markPass + 3) {
            EXPECT_EQ(grid->TextMatrix(1, 1), kept) << "the last value stays";
            EXPECT_TRUE(grid->CellDimmed(1, 1));
            EXPECT_FALSE(grid->CellDimmed(0, 1)) << "engine speed still reads";
            staleChecked = true;
            rig->sim.scenario().faults.clear();
            markPass = passes;
            phase = 2;
        } else if (phase == 2 && passes >= markPass + 2) {
            currentAgain = !grid->CellDimmed(1, 1);
            f.SSTab1->setTab(0);
        }
    };
    f.SSTab1->setTab(1);

    EXPECT_TRUE(staleChecked);
    EXPECT_TRUE(currentAgain);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0) << "no reading is no lost communication";
}

// The same on a gauge page: the digital readout and the tachometer's needle
// keep their last values, greyed, and are current again after a reading.
TEST_F(CurrentValuesTest, GaugeValuesThatStopAnsweringAreGreyedUntilTheyReadAgain) {
    startAndConnect();
    form1& f = theform1();
    addGaugeSlot(0, kCoolant);
    addGaugeSlot(1, kEngineSpeed);
    addGaugeSlot(2, kVehicleSpeed);
    gauge4type[1] = GaugeTachometer;
    GaugeSlotView::of(4, 1)->showKind(GaugeTachometer);
    const GaugeSlotView readout = *GaugeSlotView::of(4, 0), other = *GaugeSlotView::of(4, 2);
    kx::AGauge* tach = f.Tachometer[1];
    rig->sim.clearLog();
    int phase = 0;
    int passes = 0, seen = cyclecnt, markPass = 0;
    QString kept;
    double needle = 0;
    bool staleChecked = false, currentAgain = false;
    onYield = [&] {
        if (cyclecnt != seen) {
            seen = cyclecnt;
            ++passes;
        }
        if (phase == 0 && pidRequests(0x05) >= 3) {
            EXPECT_TRUE(readout.valueCurrent());
            EXPECT_TRUE(tach->Current());
            rig->sim.apply("fault pid 05 wrong-echo");
            rig->sim.apply("fault pid 0C wrong-echo");
            kept = readout.readout()->text();
            needle = tach->Value();
            markPass = passes;
            phase = 1;
        } else if (phase == 1 && passes >= markPass + 3) {
            EXPECT_EQ(readout.readout()->text(), kept);
            EXPECT_FALSE(readout.valueCurrent());
            EXPECT_FALSE(tach->Current());
            EXPECT_TRUE(tach->HasValue());
            EXPECT_EQ(tach->Value(), needle);
            EXPECT_TRUE(other.valueCurrent()) << "vehicle speed still reads";
            staleChecked = true;
            rig->sim.scenario().faults.clear();
            markPass = passes;
            phase = 2;
        } else if (phase == 2 && passes >= markPass + 2) {
            currentAgain = readout.valueCurrent() && tach->Current();
            f.SSTab1->setTab(0);
        }
    };
    f.SSTab1->setTab(2);

    EXPECT_TRUE(staleChecked);
    EXPECT_TRUE(currentAgain);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
}

// The car goes away, by a disconnect or by lost communication and Play Back
// Mode: every value the pages keep is shown as not current, as a single item
// that stops answering is, and stays so after the next connect until the
// item reads again.
TEST_F(CurrentValuesTest, ValuesLeftAfterTheCarIsGoneAreNotCurrentUntilTheyReadAgain) {
    startAndConnect();
    form1& f = theform1();
    itemlistarr[0][0] = QString::number(kLoad);  // the connects keep the catalogue
    addTableRow(0, 0, kLoad);
    addGaugeSlot(0, kCoolant);
    graphnames[0] = QStringLiteral("Engine Speed");
    graphunits[0] = QStringLiteral("RPM");
    graphitems[0][0][0] = QString::number(kEngineSpeed);
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    const GaugeSlotView slot = *GaugeSlotView::of(4, 0);
    const kx::Pesgoa* graph = GraphPageView::of(0)->graph();
    auto readEveryPage = [&] {
        runPasses(1, 2);
        runPasses(2, 2);
        int passes = 0;
        onYield = [&] {
            // Enough points for a curve clear of the marker.
            if (currentLiveLoop() == LiveLoop::Graph && ++passes >= 20) haltflag = true;
        };
        f.SSTab1->setTab(3);
        passes = 0;
        theForm5().OK_Click();
        onYield = nullptr;
        f.SSTab1->setTab(0);
        haltflag = false;
    };
    auto expectCurrent = [&](bool current) {
        EXPECT_FALSE(grid->TextMatrix(0, 1).isEmpty());
        EXPECT_EQ(grid->CellDimmed(0, 1), !current) << "table";
        EXPECT_FALSE(slot.readout()->text().isEmpty());
        EXPECT_EQ(slot.valueCurrent(), current) << "gauge";
        EXPECT_EQ(graph->subsetCurrent(0), current) << "graph";
        EXPECT_EQ(curveInColour(graph, 0), current) << "graph curve";
    };
    readEveryPage();
    expectCurrent(true);

    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost communication, Play Back Mode" : "disconnect");
        if (lost) {
            int passes = 0, seen = cyclecnt;
            onYield = [&] {
                if (cyclecnt != seen && ++passes == 2) rig->sim.scenario().vehiclePresent = false;
                seen = cyclecnt;
            };
            ui->modalActions.push_back({"Form21", [&](QWidget*) {
                expectCurrent(false);
                theForm21().cmdplayback->click();
            }});
            f.SSTab1->setTab(1);
            onYield = nullptr;
            f.SSTab1->setTab(0);
            rig->sim.scenario().vehiclePresent = true;
        } else {
            f.mnuConnected->trigger();
        }
        ASSERT_FALSE(vehicleConnected());
        expectCurrent(false);

        f.mnuConnected->trigger();
        ASSERT_TRUE(vehicleConnected());
        expectCurrent(false);
        readEveryPage();
        expectCurrent(true);
    }
}


// The scan tool and the car both fall silent, or every reply comes cut short,
// in the middle of a pass. Each poll then keeps the program waiting for many
// seconds (the control's tries and keep-alives) before it answers that nothing
// came, and its two retries as long again before the lost-communication
// dialog. From the first poll that went unanswered no value on the page has
// been read since: through the retries' waits (the hourglass up) every value
// keeps its last text, shown as not current, on a table, a gauge page and a
// graph alike. The dialog still comes; Retry with the car back brings them
// current again.
struct UnansweredCase {
    const char* fault;
    int tab;  // main tab: 1 table, 2 gauges, 3 graphs
};

class UnansweredPollTest : public CurrentValuesTest, public testing::WithParamInterface<UnansweredCase> {
protected:
    // A page full of the car's generic parameters: eight table rows, four
    // gauge readouts or four graph axes, coolant second on each.
    void placeItems(int tab) {
        const int32_t codes[] = {kEngineSpeed, kCoolant,   kVehicleSpeed, kLoad,
                                 0x01100006,   0x0110000B, 0x0110000E,    0x0110000F};
        if (tab == 1) {
            for (int r = 0; r < 8; ++r) addTableRow(0, r, codes[r]);
        } else if (tab == 2) {
            for (int s = 0; s < 4; ++s) addGaugeSlot(s, codes[s]);
        } else {
            for (int a = 0; a < 4; ++a) {
                graphnames[a] = QStringLiteral("item %1").arg(a);
                graphunits[a] = QStringLiteral("unit");
                graphitems[0][a][0] = QString::number(codes[a]);
            }
        }
    }
    // Each value on show: its text and whether it is shown as current.
    struct Shown {
        QString text;
        bool current;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shown(int tab) const {
        std::vector<Shown> out;
        form1& f = theform1();
        if (tab == 1) {
            const kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
            for (int r = 0; r < 8; ++r) out.push_back({grid->TextMatrix(r, 1), !grid->CellDimmed(r, 1)});
        } else if (tab == 2) {
            for (int s = 0; s < 4; ++s) {
                const GaugeSlotView v = *GaugeSlotView::of(4, s);
                out.push_back({v.readout()->text(), v.valueCurrent()});
            }
        } else {
            const kx::Pesgoa* g = GraphPageView::of(0)->graph();
            for (int a = 0; a < 4; ++a) out.push_back({graphvalues[a], g->subsetCurrent(curveOf(0, a))});
        }
        return out;
    }
    static bool allCurrent(const std::vector<Shown>& v, bool current) {
        return std::all_of(v.begin(), v.end(), [current](const Shown& s) { return s.current == current; });
    }
};

TEST_P(UnansweredPollTest, ValuesAreNotCurrentFromTheFirstPollThatWentUnanswered) {
    const UnansweredCase& c = GetParam();
    startAndConnect();
    form1& f = theform1();
    placeItems(c.tab);
    rig->sim.clearLog();

    WaitWatcher watcher;
    watcher.cue = theForm17().waitCue.get();
    ASSERT_EQ(kxauto::callWaitListener(), watcher.cue);

    std::vector<Shown> atFault;
    bool faulty = false, resumed = false;
    int callsReturned = 0, longWaits = 0, longWaitsAsBefore = 0;
    bool hourglass = true;
    // The first call to keep the program waiting after the fault is the first
    // poll that goes unanswered; every wait of a later call before the dialog
    // (the stop flag set by the lost communication) is one of its retries.
    // Once the first has waited a second, longer than an answered poll takes,
    // and through every wait of its retries, each value keeps its text and
    // shows as not current.
    watcher.over = [&] { callsReturned += faulty && !haltflag && !resumed; };
    watcher.waiting = [&](uint64_t ms) {
        if (!faulty || haltflag || resumed || (callsReturned == 0 && ms < 1000)) return;
        ++longWaits;
        std::vector<Shown> notCurrent = atFault;
        for (Shown& v : notCurrent) v.current = false;
        if (shown(c.tab) != notCurrent) ++longWaitsAsBefore;
        hourglass = hourglass && ui->mousePointer() == kx::vbHourglass;
    };
    kxauto::setCallWaitListener(&watcher);

    int passes = 0, seen = cyclecnt;
    std::vector<Shown> atDialog, afterRetry;
    onYield = [&] {
        if (!faulty && pidRequests(kPidCoolant) >= 3) {
            atFault = shown(c.tab);
            EXPECT_TRUE(allCurrent(atFault, true)) << "every value read before the fault";
            rig->sim.apply(c.fault);
            faulty = true;
        }
        if (!resumed) return;
        if (cyclecnt == seen && c.tab != 3) return;
        seen = cyclecnt;
        if (++passes == 2) {
            afterRetry = shown(c.tab);
            f.SSTab1->setTab(0);
        }
    };
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        atDialog = shown(c.tab);
        rig->sim.scenario().faults.clear();
        resumed = true;
        seen = cyclecnt;
        theForm21().cmdRetry->click();
    }});
    f.SSTab1->setTab(c.tab);
    if (c.tab == 3) theForm5().OK_Click();
    kxauto::setCallWaitListener(watcher.cue);
    onYield = nullptr;
    f.SSTab1->setTab(0);
    haltflag = false;

    ASSERT_TRUE(faulty);
    EXPECT_EQ(callsReturned, 3) << "the poll and its two retries, each kept waiting";
    EXPECT_GT(longWaits, 0);
    EXPECT_EQ(longWaitsAsBefore, 0) << "of " << longWaits
                                    << " waits past a second, these showed a value as current or changed";
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(reason, QStringLiteral("Lost Communication With Vehicle"));
    ASSERT_EQ(atDialog.size(), atFault.size());
    for (size_t i = 0; i < atDialog.size(); ++i) {
        EXPECT_EQ(atDialog[i].text, atFault[i].text) << i;
        EXPECT_FALSE(atDialog[i].current) << i;
    }
    ASSERT_FALSE(afterRetry.empty());
    EXPECT_TRUE(allCurrent(afterRetry, true)) << "read again after Retry";
}

const UnansweredCase kUnansweredCases[] = {
    {"fault all silence", 1}, {"fault all short 5", 1}, {"fault all silence", 2},
    {"fault all short 5", 2}, {"fault all silence", 3}, {"fault all short 5", 3},
};

std::string unansweredCaseName(const testing::TestParamInfo<UnansweredCase>& i) {
    const char* const pages[] = {"", "Table", "Gauges", "Graph"};
    const bool cut = std::string(i.param.fault).find("short") != std::string::npos;
    return std::string(pages[i.param.tab]) + (cut ? "EveryReplyShort" : "AllSilent");
}

INSTANTIATE_TEST_SUITE_P(ToolAndCar, UnansweredPollTest, testing::ValuesIn(kUnansweredCases), unansweredCaseName);

// A poll that the car answers, only late: after more than a second (a slow
// module: each of the poll's tries answered 1.5 s after it), or after a
// reply lost once, which a $22 poll, watching one short window, gives up on
// as "no reply" well inside a second before its retry reads. Neither is lost
// communication: no dialog, and the loop goes on. From the moment the poll
// has waited a second (the wait's own sign, kept up while it lasts), or has
// come back with no reply, no value on the page has been read since: each
// keeps its text, shown as not current; the polled item is current again
// with its answer, every other value as the pass reads it.
struct LatePollCase {
    const char* name;
    int32_t code;                 // the item of row 0, polled first in each pass
    std::vector<uint8_t> request;  // its request's bytes from byte 1 (for the rig's count)
    const char* fault;            // on the car for one pass
    bool waitsPastASecond;        // else the poll's "no reply" comes first
};

const LatePollCase kLatePollCases[] = {
    {"AnsweredAfterMoreThanASecond", kEngineSpeed, {0x68, 0x6A, 0xF1, 0x01, 0x0C}, "fault pid 0C delay 1500", true},
    {"NoReplyThenReadOnTheRetry", 0x01E0000C, {0x6C, 0x10, 0xF1, 0x22, 0x00, 0x0C}, "fault m22 000C silence times=1",
     false},
};

void PrintTo(const LatePollCase& c, std::ostream* os) { *os << c.name; }

class LatePollTest : public CurrentValuesTest, public testing::WithParamInterface<LatePollCase> {};

TEST_P(LatePollTest, ValuesAreNotCurrentFromTheWaitOrTheNoReplyUntilTheyReadAgain) {
    const LatePollCase& c = GetParam();
    startAndConnect();
    form1& f = theform1();
    constexpr int kRows = 8;
    const int32_t codes[kRows] = {c.code, kCoolant, kVehicleSpeed, kLoad, 0x01100006, 0x0110000B, 0x0110000E, 0x0110000F};
    for (int r = 0; r < kRows; ++r) addTableRow(0, r, codes[r]);
    const kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    auto texts = [&] {
        std::vector<QString> out;
        for (int r = 0; r < kRows; ++r) out.push_back(grid->TextMatrix(r, 1));
        return out;
    };
    auto current = [&](int r) { return !grid->CellDimmed(r, 1); };
    auto allCurrent = [&] {
        for (int r = 0; r < kRows; ++r)
            if (!current(r)) return false;
        return true;
    };
    const int dialogsBefore = ui->count(kx::UiCallKind::ShowModal);

    // Passes 1 and 2 read every value; the fault is on the car for pass 3,
    // pass 4 reads without it. (One pass: the late replies to the slow poll's
    // other tries come after it, and one of them would answer the same
    // request of the next pass at once.)
    bool faulty = false;
    int passEnds = 0, seen = cyclecnt;
    size_t requests = 0;
    std::vector<QString> atPassEnd;
    int latePolls = 0, readAgainAtPassEnd = 0, longWaits = 0;
    std::vector<std::string> problems;
    onYield = [&] {
        if (cyclecnt != seen) {
            seen = cyclecnt;
            ++passEnds;
            if (!allCurrent()) problems.push_back("pass end " + std::to_string(passEnds) + ": a value not current");
            else if (passEnds > 2) ++readAgainAtPassEnd;
            atPassEnd = texts();
            rig->sim.scenario().faults.clear();
            faulty = passEnds == 2;
            if (faulty) rig->sim.apply(c.fault);
            requests = rig->sim.countRequests(c.request);
            if (passEnds == 4) haltflag = true;
            return;
        }
        const size_t now = rig->sim.countRequests(c.request);
        if (!faulty || now == requests) return;
        // The yield after row 0's poll: it read, and no other value has read
        // since it went unanswered.
        requests = now;
        ++latePolls;
        const std::vector<QString> shown = texts();
        if (!current(0) || shown[0].isEmpty()) problems.push_back("row 0 not read by its late poll");
        for (int r = 1; r < kRows; ++r)
            if (current(r) || shown[size_t(r)] != atPassEnd[size_t(r)])
                problems.push_back("after the late poll, row " + std::to_string(r) + " current or changed");
    };
    WaitWatcher watcher;
    watcher.cue = theForm17().waitCue.get();
    ASSERT_EQ(kxauto::callWaitListener(), watcher.cue);
    watcher.waiting = [&](uint64_t ms) {
        if (!faulty || ms < 1000) return;
        ++longWaits;
        if (texts() != atPassEnd) problems.push_back("a value changed during the wait");
        for (int r = 0; r < kRows; ++r)
            if (current(r)) problems.push_back("row " + std::to_string(r) + " current after a second's wait");
    };
    kxauto::setCallWaitListener(&watcher);
    f.SSTab1->setTab(1);
    kxauto::setCallWaitListener(watcher.cue);
    onYield = nullptr;
    f.SSTab1->setTab(0);
    haltflag = false;

    EXPECT_EQ(passEnds, 4);
    EXPECT_EQ(latePolls, 1);
    EXPECT_EQ(readAgainAtPassEnd, 2) << "every value current at the end of the pass with the late poll and the next";
    if (c.waitsPastASecond) EXPECT_GT(longWaits, 0);
    else EXPECT_EQ(longWaits, 0) << "the poll gave up within a second";
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), dialogsBefore) << "no lost-communication dialog";
    EXPECT_TRUE(vehicleConnected());
}

INSTANTIATE_TEST_SUITE_P(Car, LatePollTest, testing::ValuesIn(kLatePollCases),
                         [](const testing::TestParamInfo<LatePollCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kxtest
