// Building a graph page on its graph control: what the set-up after OK and
// the rebuild before every point put, in order, and the curves drawn whole
// from an open log.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/pages/graphs/graph_build.h"
#include "korvexa/pages/graphs/graph_playback.h"
#include "platform/controls/pesgoa.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;

namespace {

// One operation of the control's log as text: "id(i,j)=value" or "id()".
QString opText(const kx::PesgoaOp& op) {
    QStringList idx;
    for (const QVariant& v : op.indices) idx << v.toString();
    if (op.kind == kx::PesgoaOp::Call) return QStringLiteral("%1()").arg(op.dispid);
    QString t = QString::number(op.dispid);
    if (!idx.isEmpty()) t += QLatin1Char('(') + idx.join(QLatin1Char(',')) + QLatin1Char(')');
    return t + QLatin1Char('=') + op.value.toString();
}

QStringList opsOf(int page) {
    QStringList out;
    for (const kx::PesgoaOp& op : GraphPageView::of(page)->graph()->model().log()) out << opText(op);
    return out;
}

class GraphBuildTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        graphwidth = 1000;
        // Scale-only decodes: the value is twice the raw value.
        quorin.setDecoder([](const kxtest::FakeQuorin::Conversion& c) {
            return kxtest::FakeQuorin::Decoded{0, {QString::number(c.code).toStdU16String(), u"1", u"Item", u"u",
                                                   QString::number(2 * c.raw).toStdU16String(),
                                                   QString::number(c.raw).toStdU16String()}};
        });
    }

    // An item on axis a of page p.
    static void item(int p, int a, const QString& name, const QString& unit, const QString& code) {
        graphnames[4 * p + a] = name;
        graphunits[4 * p + a] = unit;
        graphitems[p][a][0] = code;
    }
};

struct BuildCase {
    const char* what;
    int page;
    std::vector<int> axes;  // axes with an item; the last one fixed 0 to 200
    QStringList setup;      // newgraph
    QStringList rebuild;    // makegraph with the stop flag set (no point)
};

const QString kReset = QStringLiteral("190(-1)=0|17=false|203=false|3=true|209=2|112()|14=false|93=-9999");
const QString kGeneral = QStringLiteral("11=%1|12=999|9=Korvexa\u00AE Graph|10=|32=|203=false|42=0");
const QString kClosing = QStringLiteral("195=0|257(1)=%1|19=2|7=0|8=0|134(0)=5|134(1)=5|134(2)=5|134(3)=5|108=0");

QStringList parts(const QString& s) { return s.split(QLatin1Char('|')); }

TEST_F(GraphBuildTest, SetUpAndRebuildPutTheirSequences) {
    const QString a0 = QStringLiteral("A (rpm)"), a2 = QStringLiteral("C (%)"), a3 = QStringLiteral("D (mph)");
    const BuildCase cases[] = {
        {"axes 0 and 3",
         1,
         {0, 3},
         parts(kReset + "|" + kGeneral.arg(2) + "|190(0)=1|195=0|33=" + a0 + "|131(0)=" + a0 +
               "|207=0|55=0|190(1)=1|195=1|33=" + a3 + "|131(1)=" + a3 + "|207=0|55=3|56=0|57=200|" +
               "11=2|12=999|48=2|9=Korvexa\u00AE Graph|10=|32=|203=false|42=0|" +
               "131(0)=" + a0 + "|195=0|132(0)=65280|213=65280|134(0)=5|33=" + a0 + "|131(1)=" + a3 +
               "|195=1|132(1)=16711680|213=16711680|134(1)=5|33=" + a3 + "|" + kClosing.arg(2)),
         parts(kReset + "|" + kGeneral.arg(2) + "|190(0)=1|195=0|55=3|207=0|33=" + a0 + "|131(0)=" + a0 +
               "|190(1)=1|195=1|33=" + a3 + "|131(1)=" + a3 + "|207=0|55=3|56=0|57=200|143=true|" +
               kClosing.arg(2))},
        {"axes 2 and 3 only: no general group",
         2,
         {2, 3},
         parts(kReset + "|195=0|33=|190(0)=1|195=0|33=" + a2 + "|131(0)=" + a2 + "|207=0|55=0|190(1)=1|195=1|33=" +
               a3 + "|131(1)=" + a3 + "|207=0|55=3|56=0|57=200|" +
               "11=2|12=999|48=2|9=Korvexa\u00AE Graph|10=|32=|203=false|42=0|" +
               "131(0)=" + a2 + "|195=0|132(0)=65280|213=65280|134(0)=5|33=" + a2 + "|131(1)=" + a3 +
               "|195=1|132(1)=16711680|213=16711680|134(1)=5|33=" + a3 + "|" + kClosing.arg(2)),
         parts(kReset + "|195=0|33=|190(0)=1|195=0|33=" + a2 + "|131(0)=" + a2 + "|207=0|55=3|190(1)=1|195=1|33=" +
               a3 + "|131(1)=" + a3 + "|207=0|55=3|56=0|57=200|143=true|" + kClosing.arg(2))},
        {"axis 3 only: curve 0",
         4,
         {3},
         parts(kReset + "|195=0|33=|190(0)=1|195=0|33=" + a3 + "|131(0)=" + a3 + "|207=0|55=3|56=0|57=200|" +
               "11=1|12=999|48=2|9=Korvexa\u00AE Graph|10=|32=|203=false|42=0|" +
               "131(0)=" + a3 + "|195=0|132(0)=65280|213=65280|134(0)=5|33=" + a3 + "|" + kClosing.arg(1)),
         parts(kReset + "|195=0|33=|190(0)=1|195=0|33=" + a3 + "|131(0)=" + a3 + "|207=0|55=3|56=0|57=200|143=true|" +
               kClosing.arg(1))},
    };
    const char* names[4] = {"A", "B", "C", "D"};
    const char* units[4] = {"rpm", "x", "%", "mph"};
    haltflag = true;  // the rebuild's point feed adds nothing
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int s = 0; s < kGraphSlots; ++s) graphnames[s].clear();
        for (int a : c.axes) {
            item(c.page, a, QLatin1String(names[a]), QLatin1String(units[a]), QStringLiteral("12"));
            graphauto[4 * c.page + a] = 1.0;
        }
        const int fixed = 4 * c.page + c.axes.back();
        graphauto[fixed] = 0.0;
        graphminmax[2 * fixed] = 0;
        graphminmax[2 * fixed + 1] = 200;

        kx::Pesgoa* g = GraphPageView::of(c.page)->graph();
        g->model().clearLog();
        double subs = double(c.axes.size());
        newgraph(c.page, subs);
        EXPECT_EQ(opsOf(c.page), c.setup);
        EXPECT_EQ(subs, double(c.axes.size()));

        g->model().clearLog();
        subs = double(c.axes.size());
        makegraph(c.page, subs);
        EXPECT_EQ(opsOf(c.page), c.rebuild);
        EXPECT_EQ(subs, double(c.axes.size()));
    }
}

TEST_F(GraphBuildTest, TheFixedLimitsComeFromThePageModelNotTheDialog) {
    item(0, 0, QStringLiteral("A"), QStringLiteral("rpm"), QStringLiteral("12"));
    graphauto[0] = 0.0;
    graphminmax[0] = -40;
    graphminmax[1] = 7000;
    double subs = 1;
    newgraph(0, subs);
    const kx::PesgoaModel& m = GraphPageView::of(0)->graph()->model();
    EXPECT_EQ(m.axis(0).fixedMin, QStringLiteral("-40"));
    EXPECT_EQ(m.axis(0).fixedMax, QStringLiteral("7000"));
    EXPECT_EQ(m.axis(0).label, QStringLiteral("A (rpm)"));
    EXPECT_EQ(m.title(), QStringLiteral("Korvexa\u00AE Graph"));
}

// A log of R = 5 records (four whole passes) of two items, graphwidth 15,
// items on the page's first and third axes: four points per curve.
TEST_F(GraphBuildTest, WithoutAVehicleTheCurvesAreDrawnWholeFromTheLog) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::None);
    graphwidth = 15;
    logdata.reset(4);
    logdata.set(0, 0, 12);
    logdata.set(1, 0, 13);
    for (long r = 1; r <= 4; ++r) {
        logdata.set(0, r, uint64_t(100 * r));
        logdata.set(1, r, uint64_t(r));
    }
    logdata.set(1, 3, LogData::kNone);  // no value: that point only is left out
    pidcnt = 2;
    logpidarr[0][0] = QStringLiteral("12");
    logpidarr[1][0] = QStringLiteral("13");
    f.Label23->setText(QStringLiteral("5"));
    item(0, 0, QStringLiteral("A"), QStringLiteral("rpm"), QStringLiteral("12"));
    item(0, 2, QStringLiteral("C"), QStringLiteral("mph"), QStringLiteral("13"));
    graphauto[0] = graphauto[2] = 1.0;
    graphitemrow[0][0] = 0;
    graphitemrow[0][2] = 2;  // no column of its own: found by its code

    double subs = 2;
    newgraph(0, subs);

    const kx::PesgoaModel& m = GraphPageView::of(0)->graph()->model();
    const kx::PesgoaAxis& c0 = m.axis(0);
    const kx::PesgoaAxis& c1 = m.axis(1);
    ASSERT_EQ(c0.x.size(), 4u);
    for (int pt = 0; pt < 4; ++pt) {
        EXPECT_EQ(c0.x[pt], pt + 1);
        EXPECT_EQ(c0.y[pt], 200.0 * (pt + 1));
    }
    ASSERT_EQ(c1.x.size(), 4u);
    EXPECT_EQ(c1.y[0], 2.0);
    EXPECT_EQ(c1.y[1], 4.0);
    EXPECT_TRUE(std::isnan(c1.x[2]) && std::isnan(c1.y[2]));
    EXPECT_EQ(c1.y[3], 8.0);
    EXPECT_EQ(c0.subsetColour, QColor(0, 255, 0));
    EXPECT_EQ(c1.subsetColour, QColor(0, 0, 255));
    EXPECT_EQ(c1.colour, QColor(0, 0, 255));

    // A log longer than the graph: no point past the control's last index.
    f.Label23->setText(QStringLiteral("40"));
    logdata.reset(39);
    logdata.set(0, 0, 12);
    for (long r = 1; r <= 39; ++r) logdata.set(0, r, uint64_t(r));
    graphnames[2].clear();
    subs = 1;
    newgraph(0, subs);
    EXPECT_EQ(m.axis(0).x.size(), 14u);
    EXPECT_EQ(m.axis(0).x.back(), 14.0);
}

// Playback on page 3 with items on axes 0 and 2 (axis 1 switched off): each
// record the clock feeds is drawn scaled through the control on curves 0 and
// 1; record 0 (the item codes) never; a jump to the end refills the last
// eleven records around the sweep position.
TEST_F(GraphBuildTest, PlaybackRecordsGoOnTheCurvesOfThePageOnShow) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::None);
    f.SSTab4->setTab(3);
    graphwidth = 30;
    logdata.reset(25);
    logdata.set(0, 0, 12);
    logdata.set(1, 0, 13);
    for (long r = 1; r <= 25; ++r) {
        logdata.set(0, r, uint64_t(r));
        logdata.set(1, r, uint64_t(100 + r));
    }
    pidcnt = 2;
    logpidarr[0][0] = QStringLiteral("12");
    logpidarr[1][0] = QStringLiteral("13");
    item(3, 0, QStringLiteral("A"), QStringLiteral("rpm"), QStringLiteral("12"));
    item(3, 2, QStringLiteral("C"), QStringLiteral("mph"), QStringLiteral("13"));
    for (int a = 0; a < 4; ++a) graphitemrow[3][a] = a;
    graphcount[3] = 2;
    theForm5().fillFrom(3);
    ASSERT_TRUE(theForm5().Check1[0]->isChecked());
    const kx::PesgoaModel& m = GraphPageView::of(3)->graph()->model();

    currec = 1;  // would draw record 0
    graphpoint = 4;
    feedGraphPlaybackRecord();
    EXPECT_TRUE(m.axis(0).x.size() <= 4 || std::isnan(m.axis(0).x[4]));

    currec = 8;  // draws record 7 at the sweep position, then moves on
    graphpoint = 5;
    feedGraphPlaybackRecord();
    EXPECT_EQ(m.axis(0).x[5], 5.0);
    EXPECT_EQ(m.axis(0).y[5], 14.0);
    EXPECT_EQ(m.axis(1).y[5], 214.0);
    EXPECT_EQ(graphvalues[14], QStringLiteral("214"));
    EXPECT_EQ(graphpoint, 6);
    EXPECT_EQ(m.marker().x, 6.0);

    // Jump to the end of 25 records with the sweep at point 3: points 3 to 10
    // take records 14 to 21, points 0 to 2 records 22 to 24.
    graphrec = 25;
    feedGraphPlaybackRecord(GraphFeed::JumpEnd, 4);
    const double expected[11] = {22, 23, 24, 14, 15, 16, 17, 18, 19, 20, 21};
    for (int j = 0; j <= 10; ++j) {
        EXPECT_EQ(m.axis(0).x[j], j + 1) << j;
        EXPECT_EQ(m.axis(0).y[j], 2 * expected[j]) << j;  // scaled like every playback point
    }
}

// A poll that fails three times stops the sweep: the lost-communication
// dialog, no point for the axis, the Setup buttons disabled.
TEST_F(GraphBuildTest, LostCommunicationInTheGraphPassStopsTheSweep) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::Connected);
    f.SSTab1->setTab(3);
    item(0, 0, QStringLiteral("A"), QStringLiteral("rpm"), QStringLiteral("12"));
    graphcount[0] = 1;
    quorin.setHandler(quorin_ids::DISPID_GetM22Data, [](std::vector<kxauto::Arg>&) {
        return kxauto::MethodResult{1, S_OK};
    });
    quorin.clearCalls();
    ui->clear();
    haltflag = false;
    graphpoint = 3;
    f.realGraph();

    EXPECT_EQ(quorin.count(quorin_ids::DISPID_GetM22Data), 3);
    EXPECT_EQ(ui->last(kx::UiCallKind::ShowModal).text, QStringLiteral("Form21"));
    EXPECT_TRUE(haltflag);
    EXPECT_FALSE(f.Command4[0]->isEnabled());
    const kx::PesgoaModel& m = GraphPageView::of(0)->graph()->model();
    EXPECT_TRUE(m.axis(0).y.size() <= 3 || std::isnan(m.axis(0).y[3]));
}

}  // namespace
