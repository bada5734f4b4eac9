// The graph pages on the simulated car with the real control: the user's road
// from the Setup button to points sweeping behind the marker, and the units
// options while disconnected.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form10.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/listbox.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

class GraphLiveTest : public LiveTest {
protected:
    // In the Graph Configure dialog: Enable axis a, Select Item > Show All
    // Items, tick the item of `code` and OK the list.
    void chooseItem(Form5& d, int a, int32_t code) {
        d.Check1[a]->setChecked(true);
        ui->popupChoices.push_back(QStringLiteral("mnuAll"));
        ui->modalActions.push_back({"Form10", [code](QWidget*) {
            Form10& list = theForm10();
            for (int k = 0; k < int(theform1().newcnt); ++k)
                if (itemlistarr[k][0] == QString::number(code)) {
                    list.GraphItemEntry->press(kx::vbLeftButton, 0, k);
                    list.GraphItemEntry->release(kx::vbLeftButton, 0);
                }
            list.OK->click();
        }});
        d.Command5[a]->click();
    }

    // Runs the graph loop that OK starts for `passes` passes, then halts it.
    void stopAfter(int passes) {
        int seen = 0;
        onYield = [this, passes, seen]() mutable {
            if (currentLiveLoop() == LiveLoop::Graph && ++seen == passes) haltflag = true;
        };
    }

    const kx::PesgoaModel& graph(int p) { return GraphPageView::of(p)->graph()->model(); }
};

TEST_F(GraphLiveTest, OkSweepsLivePointsBehindTheMarker) {
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(3);
    ASSERT_EQ(currentLiveLoop(), LiveLoop::None);  // no item anywhere: no loop

    const int n = 6;
    stopAfter(n);
    ui->modalActions.push_back({"Form5", [this](QWidget* w) {
        Form5& d = *static_cast<Form5*>(w);
        chooseItem(d, 0, kEngineSpeed);
        chooseItem(d, 1, kVehicleSpeed);
        d.Check2[1]->setChecked(false);
        d.Text1[2]->setText(QStringLiteral("0"));
        d.Text1[3]->setText(QStringLiteral("200"));
        d.OK->click();
    }});
    f.Command4[0]->click();

    // n passes from graphpoint 1: x = graphpoint + 1.
    const kx::PesgoaModel& m = graph(0);
    EXPECT_EQ(graphpoint, n);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        ASSERT_GE(m.axis(c).x.size(), size_t(n));
        for (int pt = 1; pt < n; ++pt) {
            EXPECT_EQ(m.axis(c).x[pt], pt + 1);
            EXPECT_FALSE(std::isnan(m.axis(c).y[pt]));
        }
    }
    EXPECT_GT(m.axis(0).y[n - 1], 300.0);  // an idling engine
    EXPECT_EQ(m.marker().x, double(n));
    EXPECT_EQ(m.marker().colour, QColor(0, 255, 255));
    EXPECT_EQ(m.axis(0).label, QStringLiteral("Engine Speed (RPM)"));
    EXPECT_EQ(m.axis(1).label, QStringLiteral("Vehicle Speed (MPH)"));
    EXPECT_EQ(m.axis(1).fixedMax, QStringLiteral("200"));
    EXPECT_EQ(m.axis(0).colour, QColor(0, 255, 0));
    EXPECT_EQ(m.axis(1).colour, QColor(0, 0, 255));
    EXPECT_EQ(graphminmax[2], 0);
    EXPECT_EQ(graphminmax[3], 200);
    EXPECT_GT(pidRequests(0x0C), size_t(n - 1));
    EXPECT_GT(pidRequests(0x0D), size_t(n - 1));
    EXPECT_EQ(liveLoopDepth(), 0);
}

TEST_F(GraphLiveTest, TheSweepWrapsAtTheLastPointOfTheGraph) {
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(3);
    graphnames[0] = QStringLiteral("Engine Speed");
    graphunits[0] = QStringLiteral("RPM");
    graphitems[0][0][0] = QString::number(kEngineSpeed);
    graphwidth = 8;  // points 0 to 6

    stopAfter(7);
    theForm5().OK_Click();
    EXPECT_EQ(graphpoint, 0);  // the point at 6 written, the marker at 7, then back to 0
    EXPECT_EQ(graph(0).marker().x, 7.0);
    EXPECT_EQ(graph(0).axis(0).x[6], 7.0);

    stopAfter(1);
    haltflag = false;
    f.realGraph();
    EXPECT_EQ(graph(0).axis(0).x[0], 1.0);  // written at index 0 again
    EXPECT_EQ(graphpoint, 1);
}

// A curve holds only what the car sent: it starts at its first reading,
// nothing is drawn at the origin, and the automatic scale of items that never
// read 0 does not reach down to 0. The reading at point 0 stays through the
// rebuilds before every later point, before and after the sweep wraps.
TEST_F(GraphLiveTest, CurvesHoldOnlyTheCarsReadings) {
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(3);
    // Engine speed 800 to 3000 RPM, coolant 80 to 95 C: neither reads 0.
    const int32_t codes[2] = {kEngineSpeed, kCoolant};
    for (int a = 0; a < 2; ++a) {
        graphnames[a] = QStringLiteral("item");
        graphunits[a] = QStringLiteral("x");
        graphitems[0][a][0] = QString::number(codes[a]);
        graphauto[a] = 1.0;
    }
    graphwidth = 8;  // points 0 to 6: the sweep wraps after six passes
    const kx::PesgoaModel& m = graph(0);
    // Every point put is a reading: x is the point's index + 1 and y a value
    // the car can send.
    auto onlyReadings = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int c = 0; c < 2; ++c) {
            const kx::PesgoaAxis& axis = m.axis(c);
            for (size_t i = 0; i < std::min(axis.x.size(), axis.y.size()); ++i) {
                if (std::isnan(axis.x[i]) && std::isnan(axis.y[i])) continue;
                EXPECT_EQ(axis.x[i], double(i + 1)) << c << " " << i;
                EXPECT_GT(axis.y[i], c == 0 ? 700.0 : 70.0) << c << " " << i;
            }
            EXPECT_GT(kx::pesgoaYRange(m, c).first, 0.0) << c;
        }
    };
    int passes = 0;
    bool before = false;
    onYield = [&] {
        if (currentLiveLoop() != LiveLoop::Graph) return;
        ++passes;
        if (passes == 3) {
            onlyReadings("before the wrap");
            // OK starts the sweep at point 0: the first reading stays there.
            for (int c = 0; c < 2; ++c) EXPECT_FALSE(m.axis(c).y.empty() || std::isnan(m.axis(c).y[0])) << c;
            before = true;
        }
        if (passes == 10) haltflag = true;
    };
    theForm5().OK_Click();

    ASSERT_TRUE(before);
    EXPECT_EQ(graphpoint, 3);  // points 1 to 6, then 0, 1, 2 again
    onlyReadings("after the wrap");
    for (int c = 0; c < 2; ++c) ASSERT_FALSE(std::isnan(m.axis(c).y[0])) << c;
}

TEST_F(GraphLiveTest, EscInTheDialogLetsTheSweepGoOnUnchanged) {
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(3);
    graphnames[0] = QStringLiteral("Engine Speed");
    graphunits[0] = QStringLiteral("RPM");
    graphitems[0][0][0] = QString::number(kEngineSpeed);

    int passes = 0;
    bool dialogSeen = false;
    onYield = [&] {
        if (currentLiveLoop() != LiveLoop::Graph) return;
        ++passes;
        if (passes == 3) {
            // Setup, untick Enable, Esc: nested in the running loop.
            ui->modalActions.push_back({"Form5", [&](QWidget* w) {
                Form5& d = *static_cast<Form5*>(w);
                dialogSeen = true;
                d.Check1[0]->setChecked(false);
                d.reject();
            }});
            f.Command4[0]->click();
        }
        if (passes == 8) haltflag = true;
    };
    theForm5().OK_Click();

    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(passes, 8);
    EXPECT_EQ(graphpoint, 8);
    EXPECT_EQ(graphnames[0], QStringLiteral("Engine Speed"));
    EXPECT_EQ(liveLoopDepth(), 0);
}

// Coolant stops answering: its axis gets no points and shows, from the pass
// it got no reading, that its value is not current; engine speed's axis
// stays live. Answering again, coolant's axis is current again.
TEST_F(GraphLiveTest, AnAxisThatStopsAnsweringIsGreyedUntilItReadsAgain) {
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(3);
    const int32_t codes[2] = {kEngineSpeed, kCoolant};
    const char* names[2] = {"Engine Speed", "Engine Coolant Temp"};
    for (int a = 0; a < 2; ++a) {
        graphnames[a] = QLatin1String(names[a]);
        graphunits[a] = QStringLiteral("x");
        graphitems[0][a][0] = QString::number(codes[a]);
    }
    const kx::Pesgoa* g = GraphPageView::of(0)->graph();
    int passes = 0;
    double faultAt = -1;
    bool staleChecked = false, currentAgain = false;
    onYield = [&] {
        if (currentLiveLoop() != LiveLoop::Graph) return;
        ++passes;
        if (passes == 3) {
            EXPECT_TRUE(g->subsetCurrent(1));
            rig->sim.apply("fault pid 05 wrong-echo");
            faultAt = graphpoint;
        } else if (passes == 4) {
            EXPECT_FALSE(g->subsetCurrent(1)) << "from the first pass without a reading";
        } else if (passes == 6) {
            EXPECT_FALSE(g->subsetCurrent(1));
            EXPECT_TRUE(g->subsetCurrent(0));
            // No point for coolant at the passes without a reading.
            const auto& y = g->model().axis(1).y;
            EXPECT_TRUE(size_t(faultAt) >= y.size() || std::isnan(y[size_t(faultAt)]));
            staleChecked = true;
            rig->sim.scenario().faults.clear();
        } else if (passes == 8) {
            currentAgain = g->subsetCurrent(1);
            haltflag = true;
        }
    };
    theForm5().OK_Click();

    EXPECT_TRUE(staleChecked);
    EXPECT_TRUE(currentAgain);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
}

TEST_F(GraphLiveTest, UnitsWhileDisconnectedSendNothingToTheCar) {
    startAndConnect();
    form1& f = theform1();
    graphnames[0] = QStringLiteral("Vehicle Speed");
    graphunits[0] = QStringLiteral("MPH");
    graphitems[0][0][0] = QString::number(kVehicleSpeed);
    graphitems[0][0][1] = QStringLiteral("50");
    f.connected_DblClick();
    ASSERT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
    const size_t frames = rig->sim.log().size();

    Form5& d = theForm5();
    d.fillFrom(0);
    d.Metric[0]->setChecked(true);

    EXPECT_EQ(rig->sim.log().size(), frames);
    EXPECT_EQ(graphengmet[0], 0.0);
    EXPECT_EQ(graphunits[0], QStringLiteral("km/h"));
}

}  // namespace
}  // namespace kxtest
