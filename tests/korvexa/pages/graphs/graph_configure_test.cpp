// The Graph Configure dialog and the graph item list with the fake control:
// the checks of OK, what Esc and Default leave, the units options, the item
// list's choice and refusal, and the item counts after a configuration is
// loaded.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "korvexa/files/config/config_io.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form10.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/help_window.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/listbox.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

class GraphConfigureTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        quorin.setHandler(quorin_ids::DISPID_EngOrMet, [this](std::vector<kxauto::Arg>& a) {
            engOrMet.push_back({a[0].i, a[1].i, a[2].i, a[3].i});
            return kxauto::MethodResult{};
        });
        quorin.setHandler(quorin_ids::DISPID_GetM22Data, [this](std::vector<kxauto::Arg>& a) {
            if (!answer) return kxauto::MethodResult{1, S_OK};
            const bool english = engOrMet.back()[0] != 0;
            kxtest::FakeQuorin::fillList(a[0].ref, {QString::number(engOrMet.back()[1]).toStdU16String(), u"1",
                                                    u"Vehicle Speed", english ? u"MPH" : u"km/h", u"30", u"48"});
            return kxauto::MethodResult{};
        });
        ui->clear();
    }

    // Engine Speed on axis 0 of page p.
    static void axis0(int p) {
        graphnames[4 * p] = QStringLiteral("Engine Speed");
        graphunits[4 * p] = QStringLiteral("RPM");
        graphitems[p][0][0] = QStringLiteral("17825804");
        graphitems[p][0][1] = QStringLiteral("3200");
    }

    // The Setup button of page p, with the user's actions in the dialog.
    void setup(int p, std::function<void(Form5&)> user) {
        theform1().SSTab4->setTab(p);
        ui->modalActions.push_back({"Form5", [user](QWidget* w) { user(*static_cast<Form5*>(w)); }});
        theform1().Command4_Click(p);
    }

    std::vector<std::array<int32_t, 4>> engOrMet;
    bool answer = true;
};

TEST_F(GraphConfigureTest, BadLimitsKeepTheDialogOpenAndApplyNothing) {
    struct Case {
        const char *min, *max, *message;
    } cases[] = {
        {"10", "2", "Minimum value can not be larger than maximum value"},
        {"10", "abc", "A value is not numeric, enter new maximum value"},
        {"abc", "10", "A value is not numeric, enter new minimum value"},
        {"0", "40000", "A value is not numeric, enter new maximum value"},
        {"1.5", "2", "A value is not numeric, enter new minimum value"},
        {"", "5", "A value is not numeric, enter new minimum value"},
    };
    axis0(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min + std::string("/") + c.max);
        ui->clear();
        cfgchanged = false;
        bool openAfterOk = false;
        setup(0, [&](Form5& d) {
            d.Check2[0]->setChecked(false);
            d.Text1[0]->setText(QLatin1String(c.min));
            d.Text1[1]->setText(QLatin1String(c.max));
            d.OK->click();
            openAfterOk = d.Visible();
            d.reject();  // Esc
        });
        EXPECT_TRUE(openAfterOk);
        const kx::UiCall& msg = ui->last(UiCallKind::MsgBox);
        EXPECT_EQ(msg.text, QLatin1String(c.message));
        EXPECT_EQ(msg.title, QStringLiteral("Check Min/Max"));
        EXPECT_EQ(graphminmax[0], -9999);
        EXPECT_EQ(graphminmax[1], -9999);
        EXPECT_FALSE(cfgchanged);
        EXPECT_TRUE(theForm5().Check2[0]->isChecked());  // Esc dropped the untick
    }
}

TEST_F(GraphConfigureTest, AcceptedLimitsAreStoredAsWholeNumbers) {
    struct Case {
        const char *min, *max;
        double lo, hi;
    } cases[] = {{"5", "5", 5, 5}, {"", "", -9999, -9999}, {" -20 ", "32767", -20, 32767}};
    axis0(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min + std::string("/") + c.max);
        setup(1, [&](Form5& d) {
            d.Check2[0]->setChecked(false);
            d.Text1[0]->setText(QLatin1String(c.min));
            d.Text1[1]->setText(QLatin1String(c.max));
            d.OK->click();
        });
        EXPECT_FALSE(theForm5().Visible());
        EXPECT_EQ(graphminmax[8], c.lo);
        EXPECT_EQ(graphminmax[9], c.hi);
        EXPECT_EQ(graphauto[4], 0.0);
        EXPECT_TRUE(cfgchanged);
    }
    // The graph of page 1 was built from them; the other pages count 0.
    EXPECT_EQ(graphcount[1], 1);
    EXPECT_EQ(GraphPageView::of(1)->graph()->model().axis(0).label, QStringLiteral("Engine Speed (RPM)"));
}

// Each axis of each page keeps its own scale: the limits typed for one axis
// are the ones its page's graph is built with, the last axis of the last
// page included.
TEST_F(GraphConfigureTest, TheGraphIsBuiltWithTheLimitsOfTheAxisTheyWereTypedFor) {
    struct Case {
        int page, axis;
        const char *min, *max;
    } cases[] = {{0, 0, "-40", "7000"}, {2, 1, "5", "90"}, {4, 3, "0", "255"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " axis " << c.axis);
        graphnames[4 * c.page + c.axis] = QStringLiteral("Engine Speed");
        graphunits[4 * c.page + c.axis] = QStringLiteral("RPM");
        graphitems[c.page][c.axis][0] = QStringLiteral("17825804");
        graphitems[c.page][c.axis][1] = QStringLiteral("3200");
        setup(c.page, [&](Form5& d) {
            d.Check2[c.axis]->setChecked(false);
            d.Text1[2 * c.axis]->setText(QLatin1String(c.min));
            d.Text1[2 * c.axis + 1]->setText(QLatin1String(c.max));
            d.OK->click();
        });
        const kx::PesgoaAxis& y = GraphPageView::of(c.page)->graph()->model().axis(0);
        EXPECT_EQ(y.label, QStringLiteral("Engine Speed (RPM)"));
        EXPECT_EQ(y.scale, 3);
        EXPECT_EQ(y.fixedMin, QLatin1String(c.min));
        EXPECT_EQ(y.fixedMax, QLatin1String(c.max));
    }
}

TEST_F(GraphConfigureTest, EnableIsStagedUntilOk) {
    axis0(2);
    graphnames[9] = QStringLiteral("Vehicle Speed");
    graphitems[2][1][0] = QStringLiteral("17825805");

    // Esc after unticking keeps the axis.
    setup(2, [](Form5& d) {
        d.Check1[0]->setChecked(false);
        EXPECT_TRUE(d.Text9[0]->text().isEmpty());
        d.reject();
    });
    EXPECT_EQ(graphnames[8], QStringLiteral("Engine Speed"));
    EXPECT_EQ(graphitems[2][0][0], QStringLiteral("17825804"));
    EXPECT_TRUE(theForm5().Check1[0]->isChecked());
    EXPECT_EQ(theForm5().Text9[0]->text(), QStringLiteral("Engine Speed"));

    // OK after unticking takes the axis and its item off the page.
    setup(2, [](Form5& d) {
        d.Check1[0]->setChecked(false);
        d.OK->click();
    });
    EXPECT_TRUE(graphnames[8].isEmpty());
    EXPECT_TRUE(graphitems[2][0][0].isEmpty());
    EXPECT_EQ(graphitems[2][1][0], QStringLiteral("17825805"));
    EXPECT_EQ(graphcount[2], 1);
}

TEST_F(GraphConfigureTest, AnEnabledAxisWithoutAnItemKeepsTheDialogOpen) {
    axis0(0);
    bool open = false;
    setup(0, [&](Form5& d) {
        d.Check1[2]->setChecked(true);
        d.OK->click();
        open = d.Visible();
        d.reject();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(ui->last(UiCallKind::MsgBox).text, QStringLiteral("There is an axis enabled but no item selected"));
    EXPECT_EQ(ui->last(UiCallKind::MsgBox).title, QStringLiteral("Empty Axis"));
    EXPECT_FALSE(theForm5().Check1[2]->isChecked());
}

TEST_F(GraphConfigureTest, DefaultThenCancelLeavesZerosAndTheRefillShowsThem) {
    setup(3, [](Form5& d) {
        d.Default->click();
        d.reject();
    });
    for (int k = 0; k < 8; ++k) EXPECT_EQ(graphminmax[24 + k], 0) << k;
    EXPECT_EQ(graphminmax[23], -9999);
    Form5& d = theForm5();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(d.Text1[k]->text(), QStringLiteral("0"));
    for (int a = 0; a < 4; ++a) EXPECT_FALSE(d.Check2[a]->isChecked());
}

// Help asked for from the dialog, on screen: the help window comes up over
// the dialog with the keyboard focus and takes the mouse; the Escape the user
// types next closes it and leaves the dialog open and active, so the Escape
// after that closes the dialog.
TEST_F(GraphConfigureTest, ItsHelpWindowTakesTheFocusAndTheMouse) {
    kx::setUi(std::make_shared<kx::QtUiServices>());
    theform1().show();
    theform1().SSTab1->setTab(3);
    Form5& d = theForm5();
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        d.Help->click();
        kx::HelpWindow* help = kx::HelpWindow::shared();
        EXPECT_FALSE(help->isHidden());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == help; }, 1000));
        EXPECT_EQ(QApplication::focusWidget(), help->browser());
        bool pressed = false;
        struct Filter : QObject {
            bool* pressed;
            explicit Filter(bool* p) : pressed(p) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress) *pressed = true;
                return false;
            }
        } filter(&pressed);
        help->browser()->viewport()->installEventFilter(&filter);
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_TRUE(pressed);
        help->browser()->viewport()->removeEventFilter(&filter);
        ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        EXPECT_TRUE(help->isHidden());
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }, 1000));
        if (QWindow* focus = QGuiApplication::focusWindow()) QTest::keyClick(focus, Qt::Key_Escape);
        if (d.isVisible()) {
            ADD_FAILURE() << "Escape did not reach the dialog";
            d.reject();
        }
    });
    theform1().Command4_Click(0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(d.isHidden());
}

TEST_F(GraphConfigureTest, UnitsAreAskedScaleOnlyAndChangeWithTheirFlag) {
    graphnames[4] = QStringLiteral("Vehicle Speed");
    graphunits[4] = QStringLiteral("MPH");
    graphitems[1][0][0] = QStringLiteral("17825805");
    graphitems[1][0][1] = QStringLiteral("48");
    Form5& d = theForm5();
    d.fillFrom(1);

    d.Metric[0]->setChecked(true);
    ASSERT_EQ(engOrMet.size(), 1u);
    EXPECT_EQ(engOrMet[0], (std::array<int32_t, 4>{0, 17825805, 1, 48}));
    EXPECT_EQ(graphengmet[4], 0.0);
    EXPECT_EQ(graphunits[4], QStringLiteral("km/h"));

    // No record: neither the flag nor the unit changes.
    answer = false;
    d.English[0]->setChecked(true);
    EXPECT_EQ(graphengmet[4], 0.0);
    EXPECT_EQ(graphunits[4], QStringLiteral("km/h"));

    // An axis without an item: the flag only, nothing asked.
    d.Metric[2]->setChecked(true);
    EXPECT_EQ(graphengmet[6], 0.0);
    EXPECT_EQ(engOrMet.size(), 2u);
}

// One dialog serves every graph page: its units options are those of the
// page it is filled for, and a click on either option changes the axis.
TEST_F(GraphConfigureTest, TheUnitsOptionsFollowThePageTheDialogIsFilledFor) {
    for (int p : {1, 2}) {
        graphnames[4 * p] = QStringLiteral("Vehicle Speed");
        graphitems[p][0][0] = QStringLiteral("17825805");
        graphitems[p][0][1] = QStringLiteral("48");
    }
    graphunits[4] = QStringLiteral("km/h");
    graphengmet[4] = 0.0;
    graphunits[8] = QStringLiteral("MPH");
    graphengmet[8] = 1.0;
    graphengmet[9] = 0.0;  // an axis without an item

    bool metric1 = false, english2 = false, metric2Axis1 = false;
    setup(1, [&](Form5& d) {
        metric1 = d.Metric[0]->isChecked();
        d.reject();
    });
    setup(2, [&](Form5& d) {
        english2 = d.English[0]->isChecked();
        metric2Axis1 = d.Metric[1]->isChecked();
        // The option shown is not the one in force: a click changes the axis.
        d.Metric[0]->click();
        d.reject();
    });
    EXPECT_TRUE(metric1);
    EXPECT_TRUE(english2);
    EXPECT_TRUE(metric2Axis1);
    // Filling asked nothing of the control; the click asked once.
    ASSERT_EQ(engOrMet.size(), 1u);
    EXPECT_EQ(engOrMet[0][0], 0);
    EXPECT_EQ(graphengmet[8], 0.0);
    EXPECT_EQ(graphunits[8], QStringLiteral("km/h"));
    EXPECT_EQ(graphengmet[4], 0.0);
    EXPECT_EQ(graphunits[4], QStringLiteral("km/h"));
}

// An axis that is not enabled has no units to choose: its English and Metric
// options are off, whether the user unticked it or the page shown holds no
// item there after a page that did; ticking it offers them again.
TEST_F(GraphConfigureTest, TheUnitsOptionsOfAnAxisNotEnabledAreOff) {
    axis0(1);
    bool before = false, afterUntick = false, afterTick = false, otherPage = true;
    setup(1, [&](Form5& d) {
        before = d.unitsFrame(0)->isEnabled();
        d.Check1[0]->setChecked(false);
        afterUntick = d.unitsFrame(0)->isEnabled();
        d.Check1[0]->setChecked(true);
        afterTick = d.unitsFrame(0)->isEnabled();
        d.reject();
    });
    setup(2, [&](Form5& d) {
        otherPage = d.unitsFrame(0)->isEnabled();
        d.reject();
    });
    EXPECT_TRUE(before);
    EXPECT_FALSE(afterUntick);
    EXPECT_TRUE(afterTick);
    EXPECT_FALSE(otherPage);
}

TEST_F(GraphConfigureTest, TheSlotPopupsConfigureOnTheGraphsTabIsThePagesSetup) {
    form1& f = theform1();
    f.SSTab4->setTab(2);
    f.SSTab1->setTab(3);
    axis0(2);
    int shownFor = -1;
    ui->modalActions.push_back({"Form5", [&](QWidget* w) {
        shownFor = static_cast<Form5*>(w)->page();
        static_cast<Form5*>(w)->reject();
    }});
    f.mnuConfigure2_Click();
    EXPECT_EQ(shownFor, 2);
    EXPECT_EQ(theForm5().gndx, 2);
    EXPECT_EQ(theForm5().Text9[0]->text(), QStringLiteral("Engine Speed"));
    EXPECT_EQ(listtarget, 10.0);
}

class GraphItemListTest : public GraphConfigureTest {
protected:
    // The item list of three entries; entry 1's value is no number.
    void itemList() {
        kx::ListBox& list = *theForm10().GraphItemEntry;
        list.Clear();
        const char* values[3] = {"3200", "OPEN", "55"};
        for (int k = 0; k < 3; ++k) {
            const QString texts[6] = {QString::number(100 + k), "1", QStringLiteral("Item %1").arg(k),
                                      QStringLiteral("u%1").arg(k), QLatin1String(values[k]), QString::number(k)};
            for (int c = 0; c < 6; ++c) itemlistarr[k][c] = texts[c];
            itemlistsource[k] = ItemSource{ItemSource::Catalogue, k};
            list.AddItem(texts[2]);
        }
        theform1().newcnt = 3;
        kxtest::setConnection(korvexa::Connection::Connected);
    }

    static void choose(int k) {
        kx::ListBox& list = *theForm10().GraphItemEntry;
        list.press(kx::vbLeftButton, 0, k);
        list.release(kx::vbLeftButton, 0);
    }
};

TEST_F(GraphItemListTest, TheChoiceGoesOnTheAxisOfThePageTheDialogEdits) {
    itemList();
    Form5& d = theForm5();
    d.fillFrom(4);
    d.Check1[3]->setChecked(true);
    d.tndx = 3;
    choose(0);
    choose(2);  // one row ticked at a time
    kx::ListBox& list = *theForm10().GraphItemEntry;
    EXPECT_FALSE(list.Selected(0));
    EXPECT_TRUE(list.Selected(2));
    theForm10().OK->click();

    EXPECT_EQ(graphnames[19], QStringLiteral("Item 2"));
    EXPECT_EQ(graphunits[19], QStringLiteral("u2"));
    EXPECT_EQ(graphitemrow[4][3], 2);
    EXPECT_EQ(graphitems[4][3][0], QStringLiteral("102"));
    EXPECT_EQ(graphitems[4][3][1], QStringLiteral("2"));
    EXPECT_EQ(d.Text9[3]->text(), QStringLiteral("Item 2"));
    EXPECT_FALSE(haltflag);
    EXPECT_TRUE(cfgchanged);
}

// The item list holds English units. An item placed on a metric axis is
// labelled in metric units at once, with no option clicked; an English axis
// keeps the list's unit.
TEST_F(GraphItemListTest, AnItemOnAMetricAxisIsLabelledInMetricUnits) {
    for (double flag : {0.0, 1.0}) {
        SCOPED_TRACE(flag);
        itemList();
        Form5& d = theForm5();
        d.fillFrom(1);
        graphengmet[5] = flag;
        d.Check1[1]->setChecked(true);
        d.tndx = 1;
        engOrMet.clear();
        choose(2);
        theForm10().OK->click();
        EXPECT_EQ(graphitems[1][1][0], QStringLiteral("102"));
        EXPECT_EQ(graphengmet[5], flag);
        EXPECT_EQ(graphunits[5], flag == 0.0 ? QStringLiteral("km/h") : QStringLiteral("u2"));
        if (flag == 0.0) {
            // Scale-only: nothing went to the vehicle.
            ASSERT_EQ(engOrMet.size(), 1u);
            EXPECT_EQ(engOrMet[0], (std::array<int32_t, 4>{0, 102, 1, 2}));
        } else {
            EXPECT_TRUE(engOrMet.empty());
        }
    }
    graphengmet[5] = 1.0;
}

TEST_F(GraphItemListTest, AnItemThatIsNoNumberIsRefusedAndItsAxisUnticked) {
    itemList();
    axis0(0);
    Form5& d = theForm5();
    d.fillFrom(0);
    d.tndx = 0;
    choose(1);
    theForm10().OK->click();

    EXPECT_EQ(ui->last(UiCallKind::MsgBox).text, QStringLiteral("Parameter is not graphable"));
    EXPECT_EQ(ui->last(UiCallKind::MsgBox).title, QStringLiteral("Not graphable"));
    EXPECT_FALSE(d.Check1[0]->isChecked());
    EXPECT_TRUE(d.Text9[0]->text().isEmpty());
    EXPECT_FALSE(d.Command5[0]->isEnabled());
    // Nothing of the refused item reached the page.
    EXPECT_EQ(graphitems[0][0][0], QStringLiteral("17825804"));
    EXPECT_EQ(graphunits[0], QStringLiteral("RPM"));
}

TEST_F(GraphConfigureTest, ALoadedConfigurationCountsEachPagesFilledAxes) {
    form1& f = theform1();
    const int filled[5][4] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}};
    for (int p = 0; p < 5; ++p)
        for (int a = 0; a < 4; ++a)
            if (filled[p][a]) graphitems[p][a][0] = QStringLiteral("17825805");
    f.lblVIN->setText(QStringLiteral("1G1JC5444R7252367"));
    const QString file = QDir(home.path()).filePath(QStringLiteral("graphs.kxc"));
    ASSERT_TRUE(saveConfigFile(file));
    ui->answerFileDialog(QStringLiteral("*.kxc"), file);
    f.mnuOpenCFG_Click();

    const double expected[5] = {0, 2, 1, 0, 3};
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(graphcount[p], expected[p]) << p;
        for (int a = 0; a < 4; ++a) EXPECT_EQ(graphnames[4 * p + a].isEmpty(), !filled[p][a]) << p << a;
    }
    // The dialog shows the page on show, page 0 after the load.
    for (int a = 0; a < 4; ++a) EXPECT_FALSE(theForm5().Check1[a]->isChecked());
}

}  // namespace
