// The flex grid: events of one click in order, the row rule, bounds, scrolling.
#include "platform/controls/flexgrid.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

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

// A grid with its vertical bar shows it only while its rows pass its height;
// scrolled, it draws and picks rows from TopRow, and the last row can be
// brought to its bottom edge and no further.
TEST_F(FlexGridTest, TheVerticalBarScrollsRowsPastTheHeight) {
    const double pitch = 300 + 14;
    grid->show();  // a hidden widget gets its resize events only when shown
    grid->resize(300, twipsToPixels(5 * pitch + 100));  // five whole rows and a part
    QScrollBar* bar = grid->verticalScrollBar();
    EXPECT_EQ(grid->visibleRows(), 5);
    EXPECT_TRUE(bar->isHidden()) << "no bar unless asked for";
    EXPECT_THROW(grid->setScrollBars(1), VbError);
    grid->setScrollBars(flexScrollBarVertical);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 8);
    EXPECT_EQ(bar->pageStep(), 5);
    EXPECT_EQ(bar->height(), grid->height());

    // Scrolled to the end: the first row on show is 8, and a press on the
    // last row drawn selects row 12.
    bar->setValue(bar->maximum());
    EXPECT_EQ(grid->TopRow(), 8);
    grid->press(vbLeftButton, 0, 100, 4 * pitch + 10);
    EXPECT_EQ(grid->RowSel(), 12);
    grid->press(vbLeftButton, 0, 100, 10);
    EXPECT_EQ(grid->RowSel(), 8);
    grid->grab();  // draws from row 8

    // From code: kept within reach, out of the rows an error.
    grid->setTopRow(12);
    EXPECT_EQ(grid->TopRow(), 8);
    EXPECT_EQ(bar->value(), 8);
    EXPECT_THROW(grid->setTopRow(13), VbError);
    grid->setTopRow(2);
    EXPECT_EQ(bar->value(), 2);

    // The wheel scrolls while the bar is there.
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid.get(), &down);
    EXPECT_GT(grid->TopRow(), 2);

    // Fewer rows than the height holds: no bar, back at the top; more again:
    // the bar again, from the top.
    grid->setRows(5);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(grid->TopRow(), 0);
    grid->setRows(20);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(grid->TopRow(), 0);
    EXPECT_EQ(bar->maximum(), 15);
    // A taller grid that holds them all needs no bar.
    grid->resize(300, twipsToPixels(20 * pitch + 10));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 0);
    grid->setScrollBars(flexScrollBarNone);
    grid->resize(300, twipsToPixels(5 * pitch));
    EXPECT_TRUE(bar->isHidden());

    // A new grid whose rows fit scrolls nowhere.
    MSHFlexGrid fresh(nullptr, 10, 2);
    fresh.verticalScrollBar()->setValue(99);
    EXPECT_EQ(fresh.TopRow(), 0);
}

// The bar stands against the last column, as the grid draws its columns
// (each with its line, a column of width 0 hidden), whatever room the
// control has beyond them; columns wider than the control leave it at the
// control's right edge, inside the control. It follows the columns' widths
// set after the control was sized, as a layout sets them.
TEST_F(FlexGridTest, TheVerticalBarStandsAgainstTheLastColumn) {
    struct Case {
        const char* what;
        int width;                   // the control's, pixels
        std::vector<double> widths;  // twips
        int right;                   // where the columns end, pixels (15 twips each)
    };
    const Case cases[] = {
        {"room beyond the columns", 400, {2000, 1000}, 202},  // 3028 twips
        {"a hidden column", 400, {2000, 0}, 134},             // 2014 twips
        {"one wide column", 400, {5300}, 354},                // 5314 twips
        {"columns wider than the control", 150, {2000, 1000}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MSHFlexGrid g(nullptr, 30, 2);
        g.setScrollBars(flexScrollBarVertical);
        g.show();
        g.resize(c.width, 100);
        g.setCols(int(c.widths.size()));
        for (int i = 0; i < int(c.widths.size()); ++i) g.setColWidth(i, c.widths[size_t(i)]);
        const QScrollBar* bar = g.verticalScrollBar();
        ASSERT_FALSE(bar->isHidden());
        ASSERT_GT(bar->width(), 0);
        if (c.right >= 0) {
            EXPECT_EQ(bar->x(), c.right);
        } else {
            EXPECT_EQ(bar->geometry().right(), g.width() - 1);
        }
        EXPECT_EQ(bar->y(), 0);
        EXPECT_EQ(bar->height(), g.height());
        // Wider again: the bar keeps to the columns, or to the edge it now fits.
        g.resize(c.width * 2, 100);
        if (c.right >= 0) EXPECT_EQ(bar->x(), c.right);
        else EXPECT_EQ(bar->x(), 202);
    }
}
