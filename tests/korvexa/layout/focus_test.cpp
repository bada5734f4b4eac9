// The focus order of the table, gauge and graph page on show.
#include <QComboBox>
#include <QPushButton>

#include <set>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form9.h"
#include "korvexa/layout/focus.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;

namespace {

// Checks which controls of the page on show can be reached with the Tab key, and in what order. A
// test puts a page on show or sets the gauge count, calls the layout routine, and then uses two
// helpers that complement each other: expectOrder compares the start of the order,
// expectOnlyPageStops looks for stops left on other pages. The gauge count lives in Form9 and is
// read by the gauge routine, so it has to be set before the call.
class FocusTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        kxtest::ProgramTest::SetUp();
        startProgram();
    }
    // The first n controls with a tab stop, in the window's tab order and
    // along Qt's focus chain from SSTab1.
    static void expectOrder(const std::vector<QWidget*>& expected) {
        const std::vector<QWidget*> order = tabStopOrder();
        // Without this the range below could run past the end of a shorter order.
        ASSERT_GE(order.size(), expected.size());
        EXPECT_EQ(std::vector<QWidget*>(order.begin(), order.begin() + expected.size()), expected);
        const std::vector<QWidget*> all = tabOrder();
        const std::set<QWidget*> known(all.begin(), all.end());
        std::vector<QWidget*> chain{expected.front()};
        // Qt's chain is a ring that can also hold widgets the window's tab order does not list, so
        // these are skipped. The walk ends on returning to the start or once enough controls are
        // found.
        for (QWidget* w = expected.front()->nextInFocusChain();
             w != expected.front() && chain.size() < expected.size(); w = w->nextInFocusChain())
            if (known.count(w) && tabStop(w)) chain.push_back(w);
        EXPECT_EQ(chain, expected);
        // Indices run from 0 without a gap, so a control's place in the list is its index.
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tabIndex(expected[i]), int(i));
    }
    form1& f() { return theform1(); }
    // No page button or table grid outside `keep` has a tab stop.
    void expectOnlyPageStops(const std::set<QWidget*>& keep) {
        std::vector<QWidget*> page;
        for (auto* g : f().MSHFlexGrid1) page.push_back(g);
        for (int i = 0; i < 5; ++i)
            page.insert(page.end(), {f().Command3[i], f().Command8[i], f().Command4[i]});
        for (int i = 0; i < 20; ++i) page.insert(page.end(), {f().Command1[i], f().Command6[i]});
        for (int i = 0; i < 40; ++i) page.insert(page.end(), {f().Command2[i], f().Command7[i]});
        page.insert(page.end(), {f().ClearDTCMIL, f().ReReadDTC});
        // Works both ways: a control in `keep` without a stop fails too. Combos and tab controls
        // are not in the list, so they are checked separately.
        for (QWidget* w : page) EXPECT_EQ(tabStop(w), keep.count(w) > 0) << w->objectName().toStdString();
    }
};

TEST_F(FocusTest, TablePage) {
    f().SSTab3->setTab(2);
    disabletabletabstops(2);
    expectOrder({f().SSTab1, f().SSTab3, f().MSHFlexGrid1[4], f().MSHFlexGrid1[5], f().Command8[2],
                 f().Command3[2]});
    expectOnlyPageStops({f().MSHFlexGrid1[4], f().MSHFlexGrid1[5], f().Command8[2], f().Command3[2]});
    EXPECT_FALSE(tabStop(f().SSTab2));
}

TEST_F(FocusTest, GaugePageEightAndFour) {
    theForm9().num_gauges = 8;
    disablegaugetabstops(2);
    std::vector<QWidget*> expected{f().SSTab1, f().SSTab2};
    std::set<QWidget*> keep;
    // Page 2 of the eight-gauge layout holds slots 8 * 2 = 16 to 23, and each slot's two buttons
    // follow one another before the next slot's.
    for (int s = 16; s <= 23; ++s) {
        expected.insert(expected.end(), {f().Command2[s], f().Command7[s]});
        keep.insert({f().Command2[s], f().Command7[s]});
    }
    expected.push_back(f().Combo3);
    expectOrder(expected);
    expectOnlyPageStops(keep);
    EXPECT_FALSE(tabStop(f().Combo4));

    // Exactly 4 gives the four-gauge buttons; 4.5 the eight.
    theForm9().num_gauges = 4;
    disablegaugetabstops(3);
    expected = {f().SSTab1, f().SSTab2};
    keep.clear();
    // With four gauges to a page, page 3 starts at slot 4 * 3 = 12.
    for (int s = 12; s <= 15; ++s) {
        expected.insert(expected.end(), {f().Command1[s], f().Command6[s]});
        keep.insert({f().Command1[s], f().Command6[s]});
    }
    expected.push_back(f().Combo4);
    expectOrder(expected);
    expectOnlyPageStops(keep);
    theForm9().num_gauges = 4.5;
    disablegaugetabstops(0);
    EXPECT_TRUE(tabStop(f().Command2[7]));
    EXPECT_FALSE(tabStop(f().Command1[0]));
    // Two tab controls and 8 * 2 buttons take indices 0 to 17, so the combo gets 18.
    EXPECT_EQ(tabIndex(f().Combo1), 18);
}

TEST_F(FocusTest, GaugePageOutOfRangeNumbersNothing) {
    theForm9().num_gauges = 4;
    disablegaugetabstops(1);
    theForm9().num_gauges = 4;
    // There is no page 7: the stops of page 1 are cleared, but no control is given a new index.
    // Combo2 keeps 10, after two tab controls and 4 * 2 buttons.
    disablegaugetabstops(7);
    expectOnlyPageStops({});
    EXPECT_TRUE(tabStop(f().SSTab2));
    EXPECT_EQ(tabIndex(f().Combo2), 10);  // left from the call before
}

TEST_F(FocusTest, GraphPageAndSharedRoutine) {
    // The graph routine takes no page, so the tab chosen here decides which button keeps its stop.
    f().SSTab4->setTab(4);
    disablegraphtabstops();
    expectOrder({f().SSTab1, f().SSTab4, f().Command4[4]});
    expectOnlyPageStops({f().Command4[4]});
    for (auto* graph : f().Pesgoa1) EXPECT_FALSE(tabStop(graph));

    // settabstops 3 and other values only clear the Trouble Codes buttons.
    setTabStop(f().ClearDTCMIL, true);
    settabstops(3);
    EXPECT_TRUE(tabStop(f().Command4[4]));
    EXPECT_FALSE(tabStop(f().ClearDTCMIL));
    // 0, 1, 2 clear the page buttons and only the combo of the gauge page on show.
    f().SSTab2->setTab(3);
    // Both combos get a stop, but tab 3 shows the page of Combo4, so only that one loses it.
    setTabStop(f().Combo2, true);
    setTabStop(f().Combo4, true);
    settabstops(0);
    EXPECT_FALSE(tabStop(f().Command4[4]));
    EXPECT_FALSE(tabStop(f().Combo4));
    EXPECT_TRUE(tabStop(f().Combo2));
}

}  // namespace
