// The main tab switch: what each tab sets, the page-selection skip, and the
// graph reset of the Graphs tab, with the fake control.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "platform/controls/pesgoa.h"
#include "tests/support/program_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

// Fixture for the tab tests: every test begins with the program started, the connection set to
// Connected and the same placeholder text on all kPages table pages. No items are added here, so
// the item-dependent buttons are expected to end up disabled.
class MainTabsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        kxtest::setConnection(korvexa::Connection::Connected);
        for (int p = 0; p < kPages; ++p) TablePageView::of(p)->setPlaceholder(QStringLiteral("Click (Setup) to add parameters"));
    }
};

TEST_F(MainTabsTest, EachTabSetsItsHelpMenusAndButtons) {
    form1& f = theform1();
    // One row per tab: the state expected after switching to it. Most fields also drive the
    // opposite starting state, so a control the handler forgets shows up as a mismatch. A field of
    // -1 means the switch must leave the starting value alone.
    struct Case {
        int tab;
        int help;
        int halt;          // -1: as before
        bool clearDtc;
        int itemHelp;      // -1: as before
        bool changeName;
        bool log;
        bool logFile;
        int addItem;       // -1: as before
        bool statusLabels; // lblVIN, lblyesno, cmdConnect shown
    };
    // Tab 0 comes last, so each row moves to a different tab from the row before it.
    const Case cases[] = {
        {1, 60, 0, false, -1, true, true, true, 1, false},
        {2, 70, 0, false, 0, true, true, true, -1, false},
        {3, 80, 0, false, 0, true, true, true, -1, false},
        {4, 90, 1, true, 0, false, false, true, 0, false},
        {0, 40, -1, false, 0, false, true, false, 0, true},
    };
    // The call counts checked after the loop then cover the five switches only.
    quorin.clearCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // Everything the tab decides starts the other way round.
        haltflag = c.halt != 1;
        f.mnuClearDTCandMIL->setEnabled(!c.clearDtc);
        // A row with 0 starts enabled and must end disabled; a row with -1 also starts enabled but
        // must stay that way, since the check below is itemHelp != 0.
        f.mnuItemHelp->setEnabled(c.itemHelp != 1);
        f.mnuChangeTabName->setEnabled(!c.changeName);
        f.mnuLog->menuAction()->setEnabled(!c.log);
        f.mnuLogFile->setEnabled(!c.logFile);
        // Only the tab 0 row starts this enabled, logFile being false there; in the other rows it
        // starts disabled and has to stay so.
        f.mnuStartStop->setEnabled(!c.logFile);
        f.mnuAddItem->setEnabled(c.addItem != 1);
        f.Command5[6]->setEnabled(true);
        updating = true;
        f.SSTab1->setTab(c.tab);
        EXPECT_EQ(f.SSTab1->HelpContextID, c.help);
        if (c.halt >= 0) {
            EXPECT_EQ(haltflag, c.halt == 1);
        } else {
            // With halt at -1 the flag was preset to true (-1 != 1), so true here means the switch
            // did not touch it.
            EXPECT_TRUE(haltflag);
        }
        EXPECT_EQ(f.mnuClearDTCandMIL->isEnabled(), c.clearDtc);
        EXPECT_EQ(f.mnuItemHelp->isEnabled(), c.itemHelp != 0);
        EXPECT_EQ(f.mnuChangeTabName->isEnabled(), c.changeName);
        EXPECT_EQ(f.mnuLog->menuAction()->isEnabled(), c.log);
        EXPECT_EQ(f.mnuLogFile->isEnabled(), c.logFile);
        EXPECT_EQ(f.mnuAddItem->isEnabled(), c.addItem != 0);
        // No page holds an item: there is nothing to record.
        EXPECT_FALSE(f.mnuStartStop->isEnabled());
        EXPECT_FALSE(f.Command5[6]->isEnabled());
        EXPECT_FALSE(updating);
        for (QWidget* w : kx::Controls{f.lblVIN, f.lblyesno, f.cmdConnect})
            EXPECT_EQ(kx::Visible(w), c.statusLabels) << w->objectName().toStdString();
    }
    // The Status tab asked the scan tool who it is, once.
    EXPECT_EQ(quorin.count(quorin_ids::DISPID_GetKorvexa), 1);
    EXPECT_EQ(quorin.count(quorin_ids::DISPID_GetM22Data), 0);
}

TEST_F(MainTabsTest, APageSelectionSwitchDoesNothingElse) {
    form1& f = theform1();
    // pageselect works once: the switch that finds it set clears it and skips the rest. The values
    // set below are the reverse of what a normal switch to tab 2 leaves, so any work done would
    // show.
    pageselect = true;
    haltflag = true;
    updating = true;
    f.mnuChangeTabName->setEnabled(false);
    f.SSTab1->setTab(2);
    EXPECT_FALSE(pageselect);
    EXPECT_TRUE(haltflag);
    EXPECT_TRUE(updating);
    EXPECT_FALSE(f.mnuChangeTabName->isEnabled());
    // A normal switch to tab 2 would have set 70.
    EXPECT_EQ(f.SSTab1->HelpContextID, 0);
    // The next switch does its work again.
    f.SSTab1->setTab(1);
    EXPECT_EQ(f.SSTab1->HelpContextID, 60);
    EXPECT_FALSE(haltflag);
}

TEST_F(MainTabsTest, TheGaugesTabTakesTheLayoutFromTheCountBox) {
    form1& f = theform1();
    // The page and its count are chosen before the Gauges tab opens, because that switch is what
    // has to carry the 8 from the box into num_gauges.
    f.SSTab2->setTab(3);
    f.gaugeCountBox(3)->setCurrentText(QStringLiteral("8"));
    f.SSTab1->setTab(2);
    EXPECT_EQ(theForm9().num_gauges, 8);
    EXPECT_TRUE(f.mnuUserID4Ga->isChecked());
    EXPECT_FALSE(f.mnuUserID1Ga->isChecked());
    EXPECT_TRUE(kx::Visible(f.gaugeCountBox(3)));
    for (QLabel* picture : f.Image1) EXPECT_FALSE(kx::Visible(picture));
}

TEST_F(MainTabsTest, TheGraphsTabResetsTheGraphOnShowInOrder) {
    form1& f = theform1();
    // Picking page 2 first makes Pesgoa1[2] the graph that gets reset; its log is cleared
    // afterwards so that it holds only the operations of the tab switch.
    f.SSTab4->setTab(2);
    kx::PesgoaModel& g = f.Pesgoa1[2]->model();
    g.clearLog();
    f.SSTab1->setTab(3);
    using Op = kx::PesgoaOp;
    const QVariantList all{-1};
    // Each entry is kind, dispid, indices and value, compared position by position: a reordered
    // reset fails even if the final properties agree. Dispid 203 is set twice, and both must
    // appear.
    const std::vector<std::tuple<Op::Kind, int, QVariantList, QVariant>> expected = {
        {Op::Set, 108, {}, 20},     {Op::Set, 58, {}, 3},        {Op::Set, 59, {}, 1},
        {Op::Set, 60, {}, 999.0},   {Op::Set, 190, all, 0},      {Op::Set, 131, all, QStringLiteral("0")},
        {Op::Set, 134, all, 0},     {Op::Set, 132, all, 0},      {Op::Set, 17, {}, false},
        {Op::Set, 203, {}, false},  {Op::Set, 15, {}, false},    {Op::Set, 16, {}, false},
        {Op::Set, 3, {}, true},     {Op::Set, 209, {}, 2},       {Op::Call, 112, {}, QVariant()},
        {Op::Set, 14, {}, false},   {Op::Set, 207, {}, 3},       {Op::Set, 9, {}, QStringLiteral("Korvexa\u00AE Graph")},
        {Op::Set, 10, {}, QString()}, {Op::Set, 32, {}, QString()}, {Op::Set, 203, {}, false},
        {Op::Set, 42, {}, 0},
    };
    // Stops the test on a length mismatch, since the loop indexes the log by the expected size.
    ASSERT_EQ(g.log().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Op& op = g.log()[i];
        EXPECT_EQ(op.kind, std::get<0>(expected[i]));
        EXPECT_EQ(op.dispid, std::get<1>(expected[i]));
        ASSERT_EQ(op.indices.size(), std::get<2>(expected[i]).size());
        for (qsizetype k = 0; k < op.indices.size(); ++k) EXPECT_EQ(op.indices[k].toInt(), -1);
        if (op.kind == Op::Set) {
            // Values are compared as text, so the number type does not matter: 999.0 becomes "999"
            // and matches an integer 999 too. The single Call entry has no value to compare.
            EXPECT_EQ(op.value.toString(), std::get<3>(expected[i]).toString());
        }
    }
    EXPECT_EQ(g.title(), QStringLiteral("Korvexa\u00AE Graph"));
    // The button shown follows the selected graph page, 2, and not the first one.
    EXPECT_TRUE(kx::Visible(f.Command4[2]));
    EXPECT_FALSE(kx::Visible(f.Command4[0]));
    EXPECT_FALSE(f.Command5[6]->isEnabled()) << "no graph slot holds an item";
}

}  // namespace
}  // namespace kxtest
