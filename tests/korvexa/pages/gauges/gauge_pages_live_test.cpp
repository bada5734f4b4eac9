// The gauge pages on the simulated car with the real control: a slot filled
// from its popup and switched to a tachometer shows engine speed / 1000, a
// page of eight gauges polls all eight, and a slot without an item never has
// its "?" on.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/agauge.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/listbox.h"
#include "platform/runtime/vberror.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

class GaugePagesLiveTest : public LiveTest {
protected:
    // The slots, as "layout/slot", whose "?" is on although they hold no item.
    static std::string emptySlotsWithHelpOn() {
        std::string out;
        for (int layout : {4, 8})
            for (const GaugeSlotView& v : GaugeSlotView::all(theform1(), layout))
                if (v.helpButton()->isEnabled() && ItemRef::gauge(layout, v.slot())->code().isEmpty())
                    out += std::to_string(layout) + "/" + std::to_string(v.slot()) + " ";
        return out;
    }
};

TEST_F(GaugePagesLiveTest, ASlotFilledFromItsPopupShowsEngineSpeedOnTheTachometer) {
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(2);  // an empty page runs no loop
    ASSERT_FALSE(liveLoopRunning());

    // Right click on the first readout > Select Item > Show All Items; the
    // user ticks Engine Speed and presses OK while the list is up.
    ui->popupChoices.push_back(QStringLiteral("mnuShowAllItems2"));
    int passes = 0, seen = cyclecnt;
    bool placed = false, analog = false;
    std::vector<std::pair<double, QString>> readings;  // needle, value text
    auto place = [&] {
        Form9& list = theForm9();
        if (placed || !kx::Visible(&list)) return false;
        placed = true;
        for (int k = 0; k < int(f.newcnt); ++k)
            if (itemlistarr[k][0] == QString::number(kEngineSpeed)) {
                list.GaugeItemEntry->press(kx::vbLeftButton, 0, k);
                list.GaugeItemEntry->release(kx::vbLeftButton, 0);
            }
        list.OK->click();
        return true;
    };
    onYield = [&] {
        if (place()) return;
        if (cyclecnt == seen) return;
        seen = cyclecnt;
        ++passes;
        if (passes == 2) {
            // Analog Gauge > Tachometer from the readout's popup.
            ui->popupChoices.push_back(QStringLiteral("mnuTachometer"));
            f.Label9_MouseUp(0, kx::vbRightButton, 0, 0, 0);
            analog = true;
        } else if (analog && passes > 3) {
            readings.emplace_back(f.Tachometer[0]->Value(), gauge4last[0][1]);
            if (readings.size() == 3) haltflag = true;
        }
    };
    f.Label9_MouseUp(0, kx::vbRightButton, 0, 0, 0);
    // The empty page ran no loop: the list is still up when the popup's
    // handling returns, and its OK runs the page's loop.
    EXPECT_FALSE(placed);
    place();

    ASSERT_TRUE(placed);
    EXPECT_EQ(gauge4items[0][0], QString::number(kEngineSpeed));
    EXPECT_EQ(gauge8items[0][0], QString::number(kEngineSpeed));
    EXPECT_EQ(gauge4type[0], 1);
    EXPECT_TRUE(kx::Visible(f.Tachometer[0]));
    EXPECT_FALSE(kx::Visible(f.Label9[0]));
    EXPECT_EQ(f.Tachometer[0]->Caption(), QStringLiteral("Engine Speed (RPM)"));
    ASSERT_EQ(readings.size(), 3u);
    for (const auto& [needle, value] : readings) {
        EXPECT_GT(needle, 0.3);
        EXPECT_NEAR(needle, kx::val(value) / 1000.0, 1e-9) << value.toStdString();
    }
    EXPECT_LE(liveLoopDepth(), 0);
}

TEST_F(GaugePagesLiveTest, AnEightGaugePagePollsItsEightSlots) {
    startAndConnect();
    form1& f = theform1();
    // Eight generic parameters of the car's catalogue on page 2's eight slots.
    std::set<int> pids;
    int q = 0;
    for (int r = 0; r < int(pidcnt) && q < 8; ++r) {
        const int code = supportedarr[r][0].toInt();
        if ((code & 0xFFFFFF00) != 0x01100000 || code == 0x01100001) continue;
        const ItemRef item = *ItemRef::gauge(8, 8 + q);
        item.setItem(QString::number(code), QString());
        *item.speed() = 4;
        GaugeSlotView::of(8, 8 + q)->readout()->setText(QStringLiteral("item"));
        pids.insert(code & 0xFF);
        ++q;
    }
    ASSERT_EQ(q, 8);
    f.SSTab2->setTab(1);
    f.gaugeCountBox(1)->setCurrentText(QStringLiteral("8"));
    emit f.gaugeCountBox(1)->activated(1);
    ASSERT_EQ(GaugesPerPage[1], 8);

    rig->sim.clearLog();
    int passes = 0, seen = cyclecnt;
    onYield = [&] {
        if (cyclecnt == seen) return;
        seen = cyclecnt;
        if (++passes == 2) haltflag = true;
    };
    f.SSTab1->setTab(2);

    EXPECT_EQ(passes, 2);
    for (int pid : pids) EXPECT_GT(pidRequests(uint8_t(pid)), 0u) << pid;
    for (int k = 0; k < 8; ++k) {
        EXPECT_FALSE(gauge8last[8 + k][1].isEmpty()) << k;
        EXPECT_TRUE(kx::Visible(f.Label10[8 + k])) << k;
    }
}

// A slot's "?" shows the help of the slot's item. It is off on every slot that
// holds none, through start-up, the connect, the lost communication, Retry's
// resume and the disconnect; on a slot that holds one it comes back with the
// resume.
TEST_F(GaugePagesLiveTest, TheItemHelpButtonIsOffOnEverySlotWithoutAnItem) {
    startProgram();
    form1& f = theform1();
    EXPECT_EQ(emptySlotsWithHelpOn(), "") << "at start-up";
    f.unconnected_DblClick();
    ASSERT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    EXPECT_EQ(emptySlotsWithHelpOn(), "") << "after the connect";

    addGaugeSlot(1, kEngineSpeed);
    rig->sim.clearLog();
    size_t resumedAt = 0;
    bool lost = false, resumed = false;
    onYield = [&] {
        const size_t n = pidRequests(0x0C);
        if (!lost && n >= 3) {
            lost = true;
            rig->sim.scenario().vehiclePresent = false;
        } else if (resumedAt > 0 && n >= resumedAt + 3 && !resumed) {
            resumed = true;
            EXPECT_TRUE(f.Command6[1]->isEnabled());
            EXPECT_EQ(emptySlotsWithHelpOn(), "") << "after Retry";
            f.SSTab1->setTab(0);
        }
    };
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        Form21& d = theForm21();
        EXPECT_EQ(d.Label1->text(), "Lost Communication With Vehicle");
        EXPECT_FALSE(f.Command6[1]->isEnabled());
        EXPECT_EQ(emptySlotsWithHelpOn(), "") << "with the car lost";
        rig->sim.scenario().vehiclePresent = true;
        resumedAt = pidRequests(0x0C);
        d.cmdRetry->click();
    }});
    f.SSTab1->setTab(2);
    ASSERT_TRUE(resumed);

    f.connected_DblClick();
    ASSERT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
    EXPECT_EQ(emptySlotsWithHelpOn(), "") << "after the disconnect";
}

}  // namespace
}  // namespace kxtest
