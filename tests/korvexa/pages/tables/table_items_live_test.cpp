// The table item list on the simulated car with the real control: the user's
// road from a right click on a row to live values in the rows.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form8.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/live_state.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/listbox.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

class TableItemsLiveTest : public LiveTest {};

TEST_F(TableItemsLiveTest, OkWhileConnectedRunsOneLoopAndTheCarsValuesFillTheRows) {
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(1);

    // Right click on the first row, Add Items > Show All Items.
    ui->popupChoices.push_back(QStringLiteral("mnuAll"));
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    grid->press(kx::vbRightButton, 0, 100, (grid->CellHeight() + 14 * grid->GridLineWidth()) / 2);
    ASSERT_TRUE(kx::Visible(&theForm8()));
    ASSERT_TRUE(haltflag);

    // Tick Engine Speed, Vehicle Speed and Engine Coolant Temp.
    kx::ListBox& list = *theForm8().TableItemEntry;
    for (int32_t code : {kEngineSpeed, kVehicleSpeed, kCoolant}) {
        int entry = -1;
        for (int k = 0; k < int(f.newcnt) && entry < 0; ++k)
            if (itemlistarr[k][0] == QString::number(code)) entry = k;
        ASSERT_GE(entry, 0) << code;
        list.press(kx::vbLeftButton, 0, entry);
        list.release(kx::vbLeftButton, 0);
    }
    EXPECT_EQ(grid->TextMatrix(0, 0), "Engine Speed");
    EXPECT_EQ(grid->TextMatrix(1, 0), "Vehicle Speed");
    EXPECT_EQ(grid->TextMatrix(2, 0), "Engine Coolant Temp");
    EXPECT_TRUE(grid->TextMatrix(0, 1).isEmpty());  // the loop fills the values

    // OK runs the loop inside its handler; after three passes the test stops it.
    int passes = 0, deepest = 0;
    int seen = cyclecnt;
    onYield = [&] {
        deepest = std::max(deepest, liveLoopDepth());
        if (cyclecnt != seen) {
            seen = cyclecnt;
            if (++passes == 3) haltflag = true;
        }
    };
    theForm8().OK->click();

    EXPECT_EQ(passes, 3);
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(kx::isLoaded<Form8>());
    EXPECT_TRUE(grid->TextMatrix(0, 1).endsWith(QStringLiteral(" RPM"))) << grid->TextMatrix(0, 1).toStdString();
    EXPECT_TRUE(grid->TextMatrix(1, 1).endsWith(QStringLiteral(" MPH"))) << grid->TextMatrix(1, 1).toStdString();
    EXPECT_TRUE(grid->TextMatrix(2, 1).endsWith(QStringLiteral("\u00B0F"))) << grid->TextMatrix(2, 1).toStdString();
    EXPECT_GT(pidRequests(0x0C), 0u);
}

}  // namespace
}  // namespace kxtest
