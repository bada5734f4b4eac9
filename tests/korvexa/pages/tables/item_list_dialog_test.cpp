// The table item list: where a tick puts its item, the full page, duplicates,
// unticking by code, the playback placement from a category list, and OK.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form8.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/listbox.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

// Drives the item list of Form8 with no dialog shown: a test fills the list, sets the grid in use
// (ndx3) and the start row (tablerow), then clicks entries and checks grids and arrays. A page is
// two grids of 13 rows, even on the left and odd on the right, and tableitems keeps its rows as
// slots 0 to 25.
class ItemListDialogTest : public kxtest::ProgramTest {
protected:
    // Empties the ten grids so that each row counts as free, and clears the recorded UI calls
    // last, so that a message box count covers only the test's own clicks.
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        form1& f = theform1();
        kxtest::setConnection(korvexa::Connection::Connected);
        for (int g = 0; g < 10; ++g) f.MSHFlexGrid1[g]->model().clearTexts();
        ui->clear();
    }

    // An item list of n entries "Item k", code 100 + k, from catalogue row k.
    void itemList(int n) {
        // Column 0 is the code, 2 the name, 3 the unit, 4 the shown value and 5 the raw value that
        // ends up in tableitems[page][slot][1]. The list box and itemlistarr must keep the same
        // order, since a click is looked up by its entry index.
        kx::ListBox& list = *theForm8().TableItemEntry;
        list.Clear();
        for (int k = 0; k < n; ++k) {
            const QString texts[6] = {QString::number(100 + k), "-1073741824", QStringLiteral("Item %1").arg(k),
                                      "%", QStringLiteral("%1.5").arg(k), QString::number(k)};
            for (int c = 0; c < 6; ++c) itemlistarr[k][c] = texts[c];
            itemlistsource[k] = ItemSource{ItemSource::Catalogue, k};
            list.AddItem(texts[2]);
        }
        theform1().newcnt = n;
    }

    // A left click on entry k of the list.
    void click(int k) {
        // A tick needs both press and release; a second click on the same entry unticks it.
        kx::ListBox& list = *theForm8().TableItemEntry;
        list.press(kx::vbLeftButton, 0, k);
        list.release(kx::vbLeftButton, 0);
    }

    static QString name(int grid, int row) { return theform1().MSHFlexGrid1[grid]->TextMatrix(row, 0); }
    // Marks rows as taken by their name cell alone and leaves tableitems empty, so the search for
    // a free row has to go by the grid text.
    static void fill(int grid, std::initializer_list<int> rows) {
        for (int r : rows) theform1().MSHFlexGrid1[grid]->setTextMatrix(r, 0, QStringLiteral("taken"));
    }
};

// Entry k lands in slot k: entries 0 to 12 go to grid 2, and entry 13 moves on to row 0 of grid 3.
// For example, k = 20 gives grid 3, row 7.
TEST_F(ItemListDialogTest, TicksFillTheLeftGridThenTheRightAndThe27thIsRefused) {
    itemList(27);
    theForm8().ndx3 = 2;  // page 2
    tablerow = 0;
    for (int k = 0; k < 26; ++k) click(k);

    for (int k = 0; k < 26; ++k) {
        const int grid = k < 13 ? 2 : 3;
        EXPECT_EQ(name(grid, k % 13), QStringLiteral("Item %1").arg(k));
        EXPECT_EQ(tableitems[1][k][0], QString::number(100 + k));
        EXPECT_EQ(tableitems[1][k][1], QString::number(k));
        EXPECT_EQ(tablecells[1][k][2], QStringLiteral("%1.5").arg(k));
        EXPECT_EQ(tablerowused[k], k % 13);
    }
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);

    // Both grids are full, so the tick is taken back. Slot 26 lies just past the page's last row;
    // its empty code shows that nothing was written beyond the page.
    click(26);
    const kx::UiCall& box = ui->last(UiCallKind::MsgBox);
    EXPECT_EQ(box.text, "Table is full");
    EXPECT_EQ(box.title, "Table is full");
    EXPECT_FALSE(theForm8().TableItemEntry->Selected(26));
    EXPECT_EQ(theForm8().ndx3, 3);
    EXPECT_EQ(tablerow, 0);
    EXPECT_TRUE(tableitems[1][26][0].isEmpty());
}

// The search starts at tablerow, goes down to row 12 and wraps to row 0 of the same grid; only a
// full grid, or a start row above 12, sends it to the partner.
TEST_F(ItemListDialogTest, ATickTakesTheFirstFreeRowOnwardThenThePartnerGrid) {
    struct Case {
        const char* name;
        int grid;                         // the grid in use (page 1: 2 left, 3 right)
        double tablerow;
        std::initializer_list<int> left;  // taken rows of grid 2
        std::initializer_list<int> right; // taken rows of grid 3
        int placedGrid;
        int placedRow;
    };
    const Case cases[] = {
        {"right grid, row 7 after 5 and 6", 3, 5, {0}, {5, 6}, 3, 7},
        {"right grid wraps to row 2", 3, 5, {0}, {5, 6, 7, 8, 9, 10, 11, 12, 0, 1}, 3, 2},
        {"left grid full: the right grid from row 0", 2, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 2}, 3, 1},
        {"row above 12: the partner grid from row 0", 2, 13, {}, {}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case places code 100 again, so a code left from the case before would count as
        // already on the page and block the placement.
        for (int g : {2, 3}) theform1().MSHFlexGrid1[g]->model().clearTexts();
        for (auto& row : tableitems[1]) row[0].clear();
        fill(2, c.left);
        fill(3, c.right);
        itemList(1);
        theForm8().ndx3 = c.grid;
        tablerow = c.tablerow;

        click(0);

        EXPECT_EQ(name(c.placedGrid, c.placedRow), "Item 0");
        // Grid 3, row 7 is slot 7 + 13 = 20.
        EXPECT_EQ(tableitems[1][c.placedRow + 13 * (c.placedGrid % 2)][0], "100");
        EXPECT_EQ(theForm8().ndx3, c.placedGrid);
        EXPECT_EQ(tablerow, c.placedRow);
    }
}

TEST_F(ItemListDialogTest, AnItemAlreadyOnThePageIsNotPlacedTwice) {
    form1& f = theform1();
    itemList(2);
    // Slot 20 is row 7 of the right grid, while the tick aims at the left one: the duplicate check
    // covers both grids of the page and compares codes, as no name is set there.
    tableitems[0][20][0] = "101";
    f.mnuSaveCFG->setEnabled(false);
    theForm8().ndx3 = 0;
    tablerow = 0;

    click(1);

    EXPECT_TRUE(name(0, 0).isEmpty());
    EXPECT_TRUE(tableitems[0][0][0].isEmpty());
    EXPECT_TRUE(tablecells[0][0][1].isEmpty());
    EXPECT_EQ(griditemrow[0][0], 1);  // the free row still records the entry
    EXPECT_TRUE(f.mnuSaveCFG->isEnabled());
}

TEST_F(ItemListDialogTest, UntickingRemovesTheRowOfItsOwnCodeNotOfItsName) {
    // A generic and an enhanced parameter of one name.
    itemList(2);
    // With equal names only the codes tell the entries apart; a removal by name would find slot 0
    // first and drop the wrong row.
    itemlistarr[0][0] = "17825804";
    itemlistarr[1][0] = "31457292";
    kx::ListBox& list = *theForm8().TableItemEntry;
    for (int k = 0; k < 2; ++k) itemlistarr[k][2] = "Engine Speed";
    list.Clear();
    list.AddItem("Engine Speed");
    list.AddItem("Engine Speed");
    theForm8().ndx3 = 0;
    tablerow = 0;
    click(0);
    click(1);
    ASSERT_EQ(tableitems[0][1][0], "31457292");

    click(1);  // untick the enhanced one

    EXPECT_EQ(tableitems[0][0][0], "17825804");
    EXPECT_EQ(name(0, 0), "Engine Speed");
    EXPECT_TRUE(tableitems[0][1][0].isEmpty());
    EXPECT_TRUE(name(0, 1).isEmpty());
    EXPECT_TRUE(tablecells[0][1][1].isEmpty());
}

TEST_F(ItemListDialogTest, APlaybackPlacementFromACategoryListTakesItsOwnColumn) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::None);
    // The pages as a log opened for playback leaves them: no placeholders.
    for (int g = 0; g < 10; ++g) f.MSHFlexGrid1[g]->model().clearTexts();
    // Row 0 of the log data holds the code of each column and row 1 its reading, here ten times
    // the column number.
    logdata.reset(2);
    for (int c = 0; c < 4; ++c) {
        logdata.set(c, 0, 500 + c);
        logdata.set(c, 1, 10 * c);
        logpidarr[c][0] = QString::number(500 + c);
        logpidarr[c][1] = c % 2 ? "-1073741824" : "-2143289344";
        logpidarr[c][2] = QStringLiteral("Logged %1").arg(c);
        logpidarr[c][3] = "V";
        logpidarr[c][4] = QStringLiteral("%1.0").arg(c);
    }
    pidcnt = 4;
    listtarget = 8.0;
    theForm8().ndx3 = 0;
    tablerow = 0;
    f.mnuFuelSystem->trigger();  // columns 1 and 3
    ASSERT_EQ(f.newcnt, 2);

    // Entry 1 of the category list is log column 3, so code 503, reading 30 and text "3.0V" must
    // come from there. Using the list position as the column would give 501 and 10.
    click(1);

    EXPECT_EQ(name(0, 0), "Logged 3");
    EXPECT_EQ(tableitems[0][0][0], "503");
    EXPECT_EQ(tableitems[0][0][1], "30");
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 1), "3.0V");
    EXPECT_EQ(tableitemrow[0], 3);
}

// Each state starts opposite to what is expected after OK, so that every check proves a change
// made by the click.
TEST_F(ItemListDialogTest, OkWithoutAVehicleStopsThePlaybackClockAndOffersTheUnits) {
    kxtest::setConnection(korvexa::Connection::None);
    playstate = PlayState::Playing;
    haltflag = true;
    cfgchanged = false;
    theform4().Frame1->setEnabled(false);
    theForm8().Show();

    theForm8().OK->click();

    EXPECT_FALSE(kx::isLoaded<Form8>());
    EXPECT_EQ(playstate, PlayState::Stopped);
    EXPECT_FALSE(haltflag);
    EXPECT_TRUE(cfgchanged);
    EXPECT_TRUE(theform4().Frame1->isEnabled());
}

}  // namespace
