// The item reference: which arrays an item of each page kind reaches, the
// grid and twin mappings, and the checked factories.
#include <gtest/gtest.h>

#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"

namespace {

using namespace korvexa;

// A refused factory call comes back empty, which tests as false. The accepted ranges are pages 0-4
// with rows 0-25 for tables, grids 0-9 with rows 0-12, and pages 0-4 with axes 0-3 for graphs.
TEST(ItemRefTest, FactoriesRefuseEveryIndexOutOfRange) {
    EXPECT_FALSE(ItemRef::table(-1, 0));
    EXPECT_FALSE(ItemRef::table(5, 0));
    EXPECT_FALSE(ItemRef::table(0, 26));
    EXPECT_FALSE(ItemRef::tableGrid(10, 0));
    EXPECT_FALSE(ItemRef::tableGrid(0, 13));
    EXPECT_FALSE(ItemRef::gauge(4, 20));
    EXPECT_FALSE(ItemRef::gauge(8, 40));
    EXPECT_FALSE(ItemRef::gauge(8, -1));
    // Slot 0 exists in both real layouts, so this refusal can only come from the layout: 4 and 8
    // are the two allowed.
    EXPECT_FALSE(ItemRef::gauge(6, 0));
    EXPECT_FALSE(ItemRef::graph(0, 4));
    EXPECT_FALSE(ItemRef::graph(5, 0));
    EXPECT_TRUE(ItemRef::table(4, 25));
    EXPECT_TRUE(ItemRef::gauge(8, 39));
    EXPECT_TRUE(ItemRef::graph(4, 3));
}

TEST(ItemRefTest, TableRowsMapOntoTheirGrids) {
    struct Case {
        int grid, gridRow, page, row, side;
    };
    // Two grids of 13 rows share a page: grid = 2 * page + side and row = 13 * side + gridRow.
    // Grid 5, row 1 gives page 2, side 1, row 13 + 1 = 14.
    for (const Case c : {Case{0, 0, 0, 0, 0}, Case{1, 0, 0, 13, 1}, Case{5, 1, 2, 14, 1}, Case{8, 12, 4, 12, 0},
                         Case{9, 12, 4, 25, 1}}) {
        const ItemRef item = *ItemRef::tableGrid(c.grid, c.gridRow);
        EXPECT_EQ(item.page(), c.page);
        EXPECT_EQ(item.index(), c.row);
        EXPECT_EQ(item.side(), c.side);
        EXPECT_EQ(item.grid(), c.grid);
        EXPECT_EQ(item.gridRow(), c.gridRow);
        // Both factories must give equal references, whichever way the row was addressed.
        EXPECT_EQ(*ItemRef::table(c.page, c.row), item);
    }
    // A row reaches its page's arrays: page 2, grid 5, row 1 is page row 14.
    const ItemRef item = *ItemRef::tableGrid(5, 1);
    // Addresses are compared, not values: two empty strings would be equal even if the reference
    // led to the wrong row.
    EXPECT_EQ(&item.code(), &tableitems[2][14][0]);
    EXPECT_EQ(&item.raw(), &tableitems[2][14][1]);
    EXPECT_EQ(item.cells(), tablecells[2][14]);
    EXPECT_EQ(&item.units(), &tableengmet[2][14]);
    // Speed is kept by side and grid row, so page row 14 becomes side 1, grid row 1.
    EXPECT_EQ(item.speed(), &tablespeed[2][1][1]);
    EXPECT_EQ(item.limit(0), &tablelimits[2][14][0]);
    EXPECT_EQ(item.sound(1), &tablesounds[2][14][1]);
    EXPECT_EQ(&item.itemRow(), &griditemrow[5][1]);
    EXPECT_EQ(item.last(), tablelast[2][14]);
    // Accessors that return a pointer give null for what the item lacks, so callers must test it;
    // code, units and itemRow return references.
    EXPECT_EQ(item.limit(2), nullptr);
    EXPECT_EQ(item.gaugeType(), nullptr);
    EXPECT_EQ(item.graphName(), nullptr);
    EXPECT_FALSE(item.twin());
}

TEST(ItemRefTest, GaugeSlotsAndTheirTwins) {
    // 4-gauge slot 4p+q and 8-gauge slot 8p+q (q 0-3) are twins.
    const ItemRef four = *ItemRef::gauge(4, 6);
    // Slot 6 = 4 * 1 + 2: slot() counts across all pages, index() within one.
    EXPECT_EQ(four.page(), 1);
    EXPECT_EQ(four.index(), 2);
    EXPECT_EQ(four.layout(), 4);
    const ItemRef eight = *four.twin();
    EXPECT_EQ(eight.kind(), ItemKind::Gauge8);
    EXPECT_EQ(eight.slot(), 10);
    EXPECT_EQ(*eight.twin(), four);
    EXPECT_FALSE(ItemRef::gauge(8, 14)->twin());  // page 1, position 6: no 4-gauge position
    // Slot 19 = 8 * 2 + 3 is the last position with a twin on its page: 4 * 2 + 3 = 11.
    EXPECT_EQ(ItemRef::gauge(8, 19)->twin()->slot(), 11);

    EXPECT_EQ(&four.code(), &gauge4items[6][0]);
    EXPECT_EQ(four.gaugeType(), &gauge4type[6]);
    EXPECT_EQ(four.savedType(), &gauge4savetype[6]);
    EXPECT_EQ(four.speed(), &gauge4speed[6]);
    EXPECT_EQ(four.last(), gauge4last[6]);
    // Twins have separate storage, each indexed by its own slot, so writing one leaves the other
    // unchanged.
    EXPECT_EQ(eight.gaugeType(), &gauge8type[10]);
    EXPECT_EQ(eight.limit(1), &gauge8limits[10][1]);
    EXPECT_EQ(eight.sound(0), &gauge8sounds[10][0]);
    EXPECT_EQ(&eight.itemRow(), &gauge8itemrow[10]);
    EXPECT_EQ(eight.last(), gauge8last[10]);
}

TEST(ItemRefTest, GraphAxesReachTheirSlotArrays) {
    const ItemRef axis = *ItemRef::graph(4, 3);
    // Four axes per page: 4 * 4 + 3 = 19. Units and names use this flat slot, while items and item
    // rows use page and axis.
    EXPECT_EQ(axis.slot(), 19);
    EXPECT_EQ(&axis.code(), &graphitems[4][3][0]);
    EXPECT_EQ(&axis.units(), &graphengmet[19]);
    EXPECT_EQ(axis.graphName(), &graphnames[19]);
    EXPECT_EQ(axis.graphUnit(), &graphunits[19]);
    EXPECT_EQ(&axis.itemRow(), &graphitemrow[4][3]);
    EXPECT_EQ(axis.cells(), nullptr);
    EXPECT_EQ(axis.speed(), nullptr);
    EXPECT_EQ(axis.limit(0), nullptr);
    EXPECT_FALSE(axis.twin());
}

}  // namespace
