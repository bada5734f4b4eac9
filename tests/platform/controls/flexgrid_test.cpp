// The flex grid: events of one click in order, the row rule, bounds.
#include "platform/controls/flexgrid.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kx;

namespace {
struct FlexGridTest : ::testing::Test {
    void SetUp() override {
        setDpiOverride(96);
        grid = std::make_unique<MSHFlexGrid>(nullptr, 13, 2);
        grid->setRowHeight(-1, 300);
        grid->setColWidth(0, 2000);
        grid->setColWidth(1, 1000);
        auto log = [this](const QString& e) {
            events.push_back(QStringLiteral("%1 r%2").arg(e).arg(grid->Row()));
        };
        QObject::connect(grid.get(), &MSHFlexGrid::Click, [=] { log("Click"); });
        QObject::connect(grid.get(), &MSHFlexGrid::EnterCell, [=] { log("EnterCell"); });
        QObject::connect(grid.get(), &MSHFlexGrid::GotFocus, [=] { log("GotFocus"); });
        QObject::connect(grid.get(), &MSHFlexGrid::MouseDown,
                         [=](int b, int, float, float) { log(QStringLiteral("MouseDown%1").arg(b)); });
    }
    void TearDown() override { setDpiOverride(0); }
    std::unique_ptr<MSHFlexGrid> grid;
    std::vector<QString> events;
};
}  // namespace

TEST_F(FlexGridTest, OneLeftClickRaisesClickEnterCellGotFocusMouseDownInOrder) {
    const double pitch = 300 + 14;  // CellHeight + 14 x GridLineWidth
    grid->press(vbLeftButton, 0, 100, 4 * pitch + 10);
    EXPECT_EQ(events, (std::vector<QString>{"Click r4", "EnterCell r4", "GotFocus r4", "MouseDown1 r4"}));
    EXPECT_EQ(grid->RowSel(), 4);
    EXPECT_EQ(grid->Col(), 0);
    events.clear();
    // Same cell again, focus kept: no EnterCell, no GotFocus.
    grid->press(vbLeftButton, 0, 100, 4 * pitch + 10);
    EXPECT_EQ(events, (std::vector<QString>{"Click r4", "MouseDown1 r4"}));
    events.clear();
    // A right press moves nothing and raises no Click.
    grid->press(vbRightButton, 0, 2100, 7 * pitch);
    EXPECT_EQ(events, (std::vector<QString>{"MouseDown2 r4"}));
    EXPECT_EQ(grid->Col(), 0);
}

TEST_F(FlexGridTest, RowRuleAndSelectionFromCode) {
    const FlexGridModel& m = grid->model();
    grid->setGridLineWidth(2);
    EXPECT_EQ(m.rowAtY(327), 0);  // pitch 300 + 28
    EXPECT_EQ(m.rowAtY(328), 1);
    EXPECT_EQ(m.rowAtY(20 * 328), 20);  // past the last row: the caller checks
    EXPECT_EQ(m.colAtX(2027), 0);
    EXPECT_EQ(m.colAtX(2029), 1);
    EXPECT_EQ(m.colAtX(4000), -1);
    // A column of width 0 is hidden: it takes no room and no click.
    grid->setColWidth(0, 0);
    const double second = m.ColWidth(1) + 28;
    EXPECT_EQ(m.colAtX(0), 1);
    EXPECT_EQ(m.colAtX(second - 1), 1);
    EXPECT_EQ(m.colAtX(second + 1), -1);
    grid->setColWidth(0, 2000);
    // Setting the cell from code raises nothing.
    grid->setRow(3);
    grid->setRowSel(3);
    grid->setCol(0);
    grid->setColSel(1);
    EXPECT_TRUE(events.empty());
    try {
        grid->setRow(13);
        ADD_FAILURE();
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), 381);
    }
}

TEST_F(FlexGridTest, TextMatrixAlignmentAndResize) {
    grid->setTextMatrix(0, 0, "Press (F8) to connect");
    grid->setTextMatrix(12, 1, "3.5 V");
    EXPECT_EQ(grid->TextMatrix(0, 0), "Press (F8) to connect");
    EXPECT_THROW(grid->TextMatrix(13, 0), VbError);
    EXPECT_THROW(grid->setTextMatrix(0, 2, "x"), VbError);
    grid->setColAlignment(0, flexAlignLeftCenter);
    grid->setColAlignment(1, flexAlignRightCenter);
    EXPECT_EQ(grid->ColAlignment(1), 7);
    EXPECT_DOUBLE_EQ(grid->ColWidth(0), 2000);
    grid->setRows(20);
    EXPECT_EQ(grid->TextMatrix(12, 1), "3.5 V");
    EXPECT_DOUBLE_EQ(grid->RowHeight(19), 300);
    // A dimmed cell keeps its text and its dimming through a resize.
    EXPECT_FALSE(grid->CellDimmed(12, 1));
    grid->setCellDimmed(12, 1, true);
    EXPECT_EQ(grid->TextMatrix(12, 1), "3.5 V");
    grid->setRows(25);
    EXPECT_TRUE(grid->CellDimmed(12, 1));
    EXPECT_FALSE(grid->CellDimmed(12, 0));
    EXPECT_THROW(grid->setCellDimmed(25, 0, true), VbError);
    grid->setCellDimmed(12, 1, false);
    EXPECT_FALSE(grid->CellDimmed(12, 1));
    grid->setFontSize(10);
    grid->setFontName("Arial");
    EXPECT_DOUBLE_EQ(grid->font().pointSizeF(), 10);
    grid->setTabStop(false);
    EXPECT_FALSE(grid->TabStop());
}
