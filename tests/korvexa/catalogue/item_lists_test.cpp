// The category item lists: the eleven entries on the catalogue of the
// simulated default car, the 251-row list, and the preselection of the
// table page's items.
#include <QAction>
#include <QLabel>

#include <memory>
#include <optional>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form8.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/listbox.h"
#include "tests/support/inprocess_quorin.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

QStringList entries(const kx::ListBox& box) {
    QStringList out;
    for (int i = 0; i < box.ListCount(); ++i) out << box.List(i);
    return out;
}

class ItemListsTest : public kxtest::ProgramTest {
protected:
    void TearDown() override {
        itemDialogs() = ItemDialogs{};
        ProgramTest::TearDown();
    }

    // Connected, with the catalogue in place and the item list aimed at the
    // table item list of grid 0.
    void connectedWith(const std::vector<std::array<QString, 6>>& rows) {
        kxtest::setConnection(korvexa::Connection::Connected);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 6; ++c) supportedarr[r][c] = rows[r][size_t(c)];
        pidcnt = double(rows.size());
        listtarget = 8.0;
        theForm8().ndx3 = 0;
        haltflag = false;
    }

    void choose(const char* entry) {
        QAction* a = theform1().findChild<QAction*>(QLatin1String(entry), Qt::FindChildrenRecursively);
        ASSERT_NE(a, nullptr) << entry;
        a->trigger();
    }

    // The gauge and graph dialogs' list boxes, as those dialogs hand them over.
    void withGaugeAndGraphBoxes() {
        gaugeBox = std::make_unique<kx::ListBox>();
        graphBox = std::make_unique<kx::ListBox>();
        itemDialogs().gaugeBox = [this] { return gaugeBox.get(); };
        itemDialogs().graphBox = [this] { return graphBox.get(); };
    }

    std::unique_ptr<kx::ListBox> gaugeBox, graphBox;
};

TEST_F(ItemListsTest, EveryEntryOnTheDefaultCarsCatalogue) {
    kxtest::InProcessQuorin car;
    startProgram();
    withGaugeAndGraphBoxes();
    std::vector<std::array<QString, 6>> rows = car.scan();
    ASSERT_EQ(rows.size(), 51u);
    // One transmission parameter, and a row without a name that no list shows.
    rows.push_back({"9", QString::number(int32_t(0x82000000u)), "Trans Fluid Temp", "F", "150", "150"});
    rows.push_back({"77", QString::number(int32_t(0xFFE00000u)), "", "", "", ""});
    connectedWith(rows);

    struct Case {
        const char* entry;    // an "Add Items" entry or its "Select Item" twin
        const char* caption;  // of the table item list; "" when the category is empty
        int count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"mnuAll", "All - Item List", 52, "Comprehensive Comp", "Trans Fluid Temp"},
        {"mnuFuelSystem2", "Fuel System - Item List", 24, "Fuel System 1", "Air Fuel Ratio"},
        {"mnuOperateConds", "Operating Conditions - Item List", 13, "Engine Coolant Temp",
         "Engine Coolant Temperature at startup"},
        {"mnuIgnition2", "Ignition - Item List", 7, "Engine Speed", "Ignition Voltage"},
        {"mnuEmissions", "Emissions - Item List", 1, "OBD System", "OBD System"},
        {"mnuAccessories2", "", 0, "", ""},
        {"mnuTransmission", "Transmission", 1, "Trans Fluid Temp", "Trans Fluid Temp"},
        {"mnuDiagnostics", "Diagnostics - Item List", 8, "Comprehensive Comp", "Desired Idle"},
        {"mnuMisfire2", "", 0, "", ""},
        {"mnuPerformance", "Performance - Item List", 9, "Calculated Load Value", "Engine Power"},
        {"mnuHydSystems", "", 0, "", ""},
    };
    form1& f = theform1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        kx::unloadForm<Form8>();
        haltflag = false;
        ui->clear();
        choose(c.entry);

        const kx::ListBox& table = *theForm8().TableItemEntry;
        EXPECT_EQ(f.newcnt, c.count);
        ASSERT_EQ(table.ListCount(), c.count);
        EXPECT_EQ(entries(*gaugeBox), entries(table));
        EXPECT_EQ(entries(*graphBox), entries(table));
        // Each row is the catalogue row it names as its source.
        for (int k = 0; k < c.count; ++k) {
            const ItemSource& s = itemlistsource[k];
            ASSERT_EQ(s.kind, ItemSource::Catalogue);
            for (int col = 0; col < 6; ++col) EXPECT_EQ(itemlistarr[k][col], supportedarr[s.row][col]);
            EXPECT_EQ(table.List(k), itemlistarr[k][2]);
        }
        if (c.count == 0) {
            const kx::UiCall& box = ui->last(UiCallKind::MsgBox);
            EXPECT_EQ(box.text, "No parameters in this category");
            EXPECT_EQ(box.title, "No Items");
            EXPECT_FALSE(kx::Visible(&theForm8()));
            EXPECT_FALSE(haltflag);
            continue;
        }
        EXPECT_EQ(itemlistarr[0][2], QLatin1String(c.first));
        EXPECT_EQ(itemlistarr[c.count - 1][2], QString::fromLatin1(c.last));
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        EXPECT_TRUE(kx::Visible(&theForm8()));
        EXPECT_EQ(theForm8().windowTitle(), QLatin1String(c.caption));
        EXPECT_TRUE(haltflag);
    }
}

TEST_F(ItemListsTest, ALongCategoryKeeps251RowsAndStillOpens) {
    startProgram();
    std::vector<std::array<QString, 6>> rows;
    for (int r = 0; r < 300; ++r)
        rows.push_back({QString::number(1000 + r), QString::number(int32_t(0xC0000000u)),
                        QStringLiteral("Item %1").arg(r), "%", "1", "1"});
    connectedWith(rows);

    choose("mnuFuelSystem");

    EXPECT_EQ(theform1().newcnt, 251);
    EXPECT_EQ(theForm8().TableItemEntry->ListCount(), 251);
    EXPECT_EQ(itemlistarr[250][2], "Item 250");
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    EXPECT_TRUE(kx::Visible(&theForm8()));
}

TEST_F(ItemListsTest, PlaybackCategoryListsItsOwnColumns) {
    startProgram();
    form1& f = theform1();
    // Without a vehicle the list comes from the log's catalogue; a category
    // keeps the log columns of its bit, each remembering its column.
    const char* masks[4] = {"-1073741824", "-2143289344", "", "-1073741824"};
    for (int c = 0; c < 4; ++c) {
        logpidarr[c][0] = QString::number(500 + c);
        logpidarr[c][1] = QLatin1String(masks[c]);
        logpidarr[c][2] = QStringLiteral("Logged %1").arg(c);
    }
    pidcnt = 4;
    listtarget = 8.0;

    choose("mnuFuelSystem");

    ASSERT_EQ(f.newcnt, 2);
    EXPECT_EQ(itemlistarr[1][2], "Logged 3");
    EXPECT_EQ(itemlistsource[1].kind, ItemSource::Playback);
    EXPECT_EQ(itemlistsource[1].row, 3);
}

// An entry stands for a log column only when it was copied from the playback
// catalogue and both the entry and the column are in range.
TEST_F(ItemListsTest, AnEntryStandsForALogColumnOnlyWhenCopiedFromOne) {
    struct Case {
        int entry;
        ItemSource source;
        std::optional<int> column;
    };
    const Case cases[] = {
        {0, {ItemSource::Playback, 0}, 0},
        {250, {ItemSource::Playback, LogData::kColumns - 1}, LogData::kColumns - 1},
        {7, {ItemSource::Playback, LogData::kColumns}, std::nullopt},
        {7, {ItemSource::Playback, -1}, std::nullopt},
        {7, {ItemSource::Catalogue, 3}, std::nullopt},
        {7, {ItemSource::None, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        itemlistsource[c.entry] = c.source;
        EXPECT_EQ(entryLogColumn(c.entry), c.column) << c.entry << " " << c.source.row;
    }
    for (int entry : {-1, 251}) EXPECT_EQ(entryLogColumn(entry), std::nullopt) << entry;
}

TEST_F(ItemListsTest, PreselectionTicksThePagesItemsByCode) {
    startProgram();
    form1& f = theform1();
    f.SSTab1->setTab(1);
    f.SSTab3->setTab(1);
    kx::ListBox& list = *theForm8().TableItemEntry;
    for (const char* name : {"Engine Speed", "Engine Speed", "Vehicle Speed", "MAP"}) list.AddItem(QLatin1String(name));
    const char* codes[4] = {"12", "12", "13", "11"};
    for (int k = 0; k < 4; ++k) itemlistarr[k][0] = QLatin1String(codes[k]);
    tableitems[1][20][0] = "12";  // right grid of the page on show
    tableitems[1][3][0] = "11";
    tableitems[0][0][0] = "13";   // another page
    f.newcnt = 4;

    double grid = 3, t = 0, z = 0;
    f.getcheck(grid, t, z);

    // The first entry of a code only; another page's item is not ticked.
    EXPECT_EQ((std::vector<bool>{list.Selected(0), list.Selected(1), list.Selected(2), list.Selected(3)}),
              (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(grid, 3);

    // An empty list ticks nothing, whatever the rows beyond it hold.
    for (int k = 0; k < 4; ++k) list.setSelected(k, false);
    f.newcnt = 0;
    for (auto& row : itemlistarr) row[0] = "11";
    f.getcheck(grid, t, z);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(list.Selected(k));
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
}

}  // namespace
