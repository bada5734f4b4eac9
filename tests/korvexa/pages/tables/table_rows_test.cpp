// Selecting table rows and the row popup, Delete Item, the page switch and
// the redisplay after a load.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form8.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/keys.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

const QString kSetup = QStringLiteral("Click (Setup) to add parameters");

class TableRowsTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        ui->clear();
    }

    // Connected, as the pages see it (no live loop starts: the tabs are set
    // before).
    static void connectedLook() {
        kxtest::setConnection(korvexa::Connection::Connected);
    }

    // A press of a mouse button on grid row r.
    static void press(int grid, int button, int r) {
        kx::MSHFlexGrid* g = theform1().MSHFlexGrid1[grid];
        const double pitch = g->CellHeight() + 14 * g->GridLineWidth();
        g->press(button, 0, 100, (r + 0.5) * pitch);
    }

    // The states of the row popup's entries when it was last shown.
    std::map<QString, bool> popupEntries() const {
        std::map<QString, bool> out;
        for (const kx::MenuEntryState& e : ui->last(UiCallKind::PopupMenu).entries)
            if (!e.separator) out[e.name] = e.enabled;
        return out;
    }
};

TEST_F(TableRowsTest, RightClickOnAnItemRowSelectsItAndOffersTheRowCommands) {
    form1& f = theform1();
    f.SSTab1->setTab(1);
    f.SSTab3->setTab(1);
    connectedLook();
    f.MSHFlexGrid1[3]->setTextMatrix(4, 0, QStringLiteral("Engine Speed"));
    f.MSHFlexGrid1[2]->setHighLight(1);
    playstate = PlayState::Playing;
    tablerowused[4] = -1;

    press(3, kx::vbRightButton, 4);

    EXPECT_EQ(SelectedGrid, 3);
    EXPECT_EQ(f.helpndx, 3);
    EXPECT_EQ(theForm8().ndx3, 3);
    EXPECT_EQ(listtarget, 8.0);
    EXPECT_EQ(playstate, PlayState::Stopped);
    EXPECT_EQ(tablerow, 4);
    EXPECT_EQ(tablerowused[4], 4);
    EXPECT_EQ(f.MSHFlexGrid1[2]->HighLight(), 0);
    EXPECT_EQ(ui->last(UiCallKind::PopupMenu).text, "mnuChoose3");
    EXPECT_EQ(popupEntries(), (std::map<QString, bool>{
                                  {"mnuItemList", false}, {"mnuDeleteItem", true}, {"mnuConfigureItem", true},
                                  {"mnuHelp2", true}}));

    // An empty row offers Add Items only; without a vehicle or log, nothing.
    press(3, kx::vbRightButton, 5);
    EXPECT_EQ(popupEntries(), (std::map<QString, bool>{
                                  {"mnuItemList", true}, {"mnuDeleteItem", false}, {"mnuConfigureItem", false},
                                  {"mnuHelp2", false}}));
    kxtest::setConnection(korvexa::Connection::None);
    press(3, kx::vbRightButton, 4);
    for (const auto& [entry, enabled] : popupEntries()) EXPECT_FALSE(enabled) << entry.toStdString();
}

TEST_F(TableRowsTest, APressTakesTheSetupPlaceholderOffAndNothingElse) {
    form1& f = theform1();
    f.SSTab1->setTab(1);
    f.SSTab3->setTab(0);
    connectedLook();
    f.MSHFlexGrid1[0]->setTextMatrix(0, 0, kSetup);
    f.MSHFlexGrid1[4]->setTextMatrix(0, 0, kSetup);
    f.MSHFlexGrid1[6]->setTextMatrix(0, 0, QStringLiteral("Engine Speed"));

    press(1, kx::vbLeftButton, 2);

    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 0), "");
    EXPECT_EQ(f.MSHFlexGrid1[4]->TextMatrix(0, 0), "");
    EXPECT_EQ(f.MSHFlexGrid1[6]->TextMatrix(0, 0), "Engine Speed");
    // A left click selects and opens nothing.
    EXPECT_EQ(ui->count(UiCallKind::PopupMenu), 0);
    EXPECT_EQ(f.MSndx, 1);
    EXPECT_EQ(tablerow, 2);
}

TEST_F(TableRowsTest, DeleteItemEmptiesTheRowOfTheGridsOwnPage) {
    form1& f = theform1();
    struct Case {
        const char* name;
        int shownPage;
        int grid;
        int row;
        int page;
        int pageRow;
    };
    for (const Case& c : {Case{"third page, right grid, row 4", 2, 5, 4, 2, 17},
                          Case{"first page, left grid, row 0", 0, 0, 0, 0, 0},
                          Case{"a grid of another page", 0, 7, 3, 3, 16}}) {
        SCOPED_TRACE(c.name);
        f.SSTab3->setTab(c.shownPage);
        kx::MSHFlexGrid* g = f.MSHFlexGrid1[c.grid];
        g->setTextMatrix(c.row, 0, QStringLiteral("Engine Speed"));
        g->setTextMatrix(c.row, 1, QStringLiteral("800 RPM"));
        g->setRowSel(c.row);
        tableitems[c.page][c.pageRow][0] = "12";
        tableitems[c.page][c.pageRow][1] = "3200";
        tablecells[c.page][c.pageRow][1] = "Engine Speed";
        f.Command8[c.page]->setEnabled(true);
        SelectedGrid = c.grid;
        cfgchanged = false;

        f.mnuDeleteItem_Click();

        EXPECT_EQ(g->TextMatrix(c.row, 0), "");
        EXPECT_EQ(g->TextMatrix(c.row, 1), "");
        EXPECT_TRUE(tableitems[c.page][c.pageRow][0].isEmpty());
        EXPECT_TRUE(tableitems[c.page][c.pageRow][1].isEmpty());
        EXPECT_EQ(tablecells[c.page][c.pageRow][1], "Engine Speed");  // display texts stay
        EXPECT_FALSE(f.Command8[c.page]->isEnabled());
        EXPECT_TRUE(cfgchanged);
    }
}

// A page's "?" shows the item help of its selected row: it is off while no
// row holds an item (at start-up, after a close) and on once a clicked row
// holds one.
TEST_F(TableRowsTest, TheItemHelpButtonIsOffWhileNoRowHoldsAnItem) {
    form1& f = theform1();
    f.SSTab1->setTab(1);
    for (int p = 0; p < 5; ++p) {
        f.SSTab3->setTab(p);
        EXPECT_FALSE(f.Command8[p]->isEnabled()) << "at start-up, page " << p;
    }
    f.SSTab3->setTab(1);
    f.MSHFlexGrid1[2]->setTextMatrix(3, 0, QStringLiteral("Engine Speed"));
    tableitems[1][3][0] = QStringLiteral("12");
    press(2, kx::vbLeftButton, 3);
    EXPECT_TRUE(f.Command8[1]->isEnabled());

    cfgchanged = false;
    f.mnuNewConfig_Click();
    for (int p = 0; p < 5; ++p) EXPECT_FALSE(f.Command8[p]->isEnabled()) << "after the close, page " << p;
}

TEST_F(TableRowsTest, ThePageSwitchShowsOnlyThePagesGridsAndButtons) {
    form1& f = theform1();
    f.SSTab1->setTab(1);
    f.mnuAddItem->setEnabled(false);
    f.SSTab3->setTab(3);

    for (int g = 0; g < 10; ++g) EXPECT_EQ(kx::Visible(f.MSHFlexGrid1[g]), g / 2 == 3) << g;
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(kx::Visible(f.Command3[p]), p == 3) << p;
        EXPECT_EQ(kx::Visible(f.Command8[p]), p == 3) << p;
    }
    EXPECT_TRUE(f.mnuUserID4->isChecked());
    EXPECT_FALSE(f.mnuUserID1->isChecked());
    // Not connected, no log: the menus stay, and the record button, which
    // records nothing without a vehicle, stays off.
    EXPECT_FALSE(f.mnuAddItem->isEnabled());
    EXPECT_FALSE(f.Command5[6]->isEnabled());

    // A page selection command's own tab change only clears its flag.
    pageselect = true;
    f.SSTab3->setTab(1);
    EXPECT_FALSE(pageselect);
    EXPECT_TRUE(kx::Visible(f.MSHFlexGrid1[6]));
}

TEST_F(TableRowsTest, TheRedisplayWritesTheStoredItemsIntoTheirGrids) {
    form1& f = theform1();
    f.SSTab1->setTab(1);
    f.SSTab3->setTab(1);
    connectedLook();
    f.MSHFlexGrid1[2]->setTextMatrix(0, 0, kSetup);
    f.MSHFlexGrid1[2]->setTextMatrix(5, 0, QStringLiteral("kept"));
    const QString rows[3][4] = {{"12", "Engine Speed", "800.0", "RPM"},
                                {"28", "OBD System", "OBDII_CA", "."},
                                {"40", "Counter", "7", ""}};
    const int at[3] = {1, 13, 25};
    for (int i = 0; i < 3; ++i) {
        tableitems[1][at[i]][0] = rows[i][0];
        for (int c = 0; c < 4; ++c) tablecells[1][at[i]][c] = rows[i][c];
        // A value shows only after a reading of the item.
        noteReading(*ItemRef::table(1, at[i]), rows[i][2], rows[i][3]);
    }
    // An item not read yet shows its name and no value.
    tableitems[1][2][0] = QStringLiteral("13");
    tablecells[1][2][1] = QStringLiteral("Vehicle Speed");
    tablecells[1][2][2] = QStringLiteral("0");
    tablecells[1][2][3] = QStringLiteral("MPH");
    f.MSHFlexGrid1[2]->setTextMatrix(2, 1, QStringLiteral("made up"));
    f.Command5[6]->setEnabled(false);

    f.displaytable2array();

    EXPECT_EQ(f.MSHFlexGrid1[2]->TextMatrix(0, 0), "");
    EXPECT_EQ(f.MSHFlexGrid1[2]->TextMatrix(1, 1), "800.0 RPM");
    EXPECT_EQ(f.MSHFlexGrid1[2]->TextMatrix(2, 0), "Vehicle Speed");
    EXPECT_EQ(f.MSHFlexGrid1[2]->TextMatrix(2, 1), "");
    EXPECT_EQ(f.MSHFlexGrid1[3]->TextMatrix(0, 1), "OBDII_CA");
    EXPECT_EQ(f.MSHFlexGrid1[3]->TextMatrix(12, 0), "Counter");
    EXPECT_EQ(f.MSHFlexGrid1[3]->TextMatrix(12, 1), "7 ");
    EXPECT_EQ(f.MSHFlexGrid1[2]->TextMatrix(5, 0), "kept");
    EXPECT_EQ(f.MSHFlexGrid1[3]->ColAlignment(1), kx::flexAlignRightCenter);
    EXPECT_TRUE(f.Command5[6]->isEnabled());
}

}  // namespace
