// Page > Select > Tables, Gauges and Graphs with the fake control and no
// vehicle (the live loops return at once): the tabs each entry shows, the
// check marks of its group, and the selection flag cleared afterwards.
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "korvexa/forms/form1.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "tests/support/program_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

class PageSelectTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
    }
    std::vector<QAction*> group(int kind) {
        form1& f = theform1();
        switch (kind) {
            case 1: return {f.mnuUserID1, f.mnuUserID2, f.mnuUserID3, f.mnuUserID4, f.mnuUserID5};
            case 2: return {f.mnuUserID1Ga, f.mnuUserID2Ga, f.mnuUserID3Ga, f.mnuUserID4Ga, f.mnuUserID5Ga};
            default: return {f.mnuUserID1Gr, f.mnuUserID2Gr, f.mnuUserID3Gr, f.mnuUserID4Gr, f.mnuUserID5Gr};
        }
    }
    kx::SSTab* pageTabs(int kind) {
        form1& f = theform1();
        return kind == 1 ? f.SSTab3 : kind == 2 ? f.SSTab2 : f.SSTab4;
    }
    // The entries checked in a group, as a bit per entry.
    int checks(int kind) {
        int out = 0;
        const std::vector<QAction*> g = group(kind);
        for (int k = 0; k < kPages; ++k)
            if (g[k]->isChecked()) out |= 1 << k;
        return out;
    }
};

TEST_F(PageSelectTest, EveryEntryShowsItsPageAloneCheckedInItsGroup) {
    form1& f = theform1();
    for (int kind = 1; kind <= 3; ++kind)
        for (int k = 0; k < kPages; ++k) {
            SCOPED_TRACE(kind * 10 + k);
            // From the Status tab, and from another page of the same kind.
            for (int from : {0, kind}) {
                f.SSTab1->setTab(from);
                pageTabs(kind)->setTab((k + 2) % kPages);
                const int others[2] = {checks(kind % 3 + 1), checks((kind + 1) % 3 + 1)};
                f.mnuChangeTabName->setEnabled(false);
                group(kind)[k]->trigger();
                EXPECT_EQ(f.SSTab1->Tab(), kind);
                EXPECT_EQ(pageTabs(kind)->Tab(), k);
                EXPECT_EQ(checks(kind), 1 << k);
                EXPECT_EQ(checks(kind % 3 + 1), others[0]);
                EXPECT_EQ(checks((kind + 1) % 3 + 1), others[1]);
                EXPECT_TRUE(f.mnuChangeTabName->isEnabled());
                EXPECT_FALSE(pageselect);
            }
        }
}

TEST_F(PageSelectTest, AGraphSelectionLeavesTheNextTabChangeItsWork) {
    form1& f = theform1();
    f.SSTab1->setTab(3);
    // The graph page already on show, then another one: the flag is cleared
    // both times, so the next main tab change does its work.
    f.mnuUserID1Gr->trigger();
    EXPECT_FALSE(pageselect);
    f.mnuUserID4Gr->trigger();
    EXPECT_FALSE(pageselect);
    EXPECT_EQ(f.SSTab4->Tab(), 3);
    f.SSTab1->HelpContextID = 0;
    f.SSTab1->setTab(1);
    EXPECT_EQ(f.SSTab1->HelpContextID, 60);
}

}  // namespace
}  // namespace kxtest
