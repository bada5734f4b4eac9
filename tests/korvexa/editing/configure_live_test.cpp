// The Configure Item dialog over a running page, with the real control on the
// simulated car in virtual time: whichever way it was opened, leaving it with
// Cancel (or Help, then Cancel) lets the page's live loop run on.
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <tuple>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form22.h"
#include "korvexa/forms/form4.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/live_state.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/keys.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using korvexa::form1;
using korvexa::theform1;

struct Entry {
    std::string name;
    int tab;  // 1 tables, 2 gauges
    // Opens the dialog as the user does, inside a yield of the running loop.
    std::function<void(kx::ScriptedUiServices&)> open;
    // What the user does once the loop has stopped and before the dialog
    // shows (the gauge chooser's slot button).
    std::function<void()> afterStop;
};

const Entry kEntries[] = {
    {"table row popup", 1,
     [](kx::ScriptedUiServices& ui) {
         ui.popupChoices.push_back(QStringLiteral("mnuConfigureItem"));
         theform1().MSHFlexGrid1[0]->press(kx::vbRightButton, 0, 100, 100);
     },
     nullptr},
    {"table Setup", 1,
     [](kx::ScriptedUiServices& ui) {
         theform1().MSHFlexGrid1[0]->press(kx::vbLeftButton, 0, 100, 100);  // the row first
         ui.popupChoices.push_back(QStringLiteral("mnuConfigureItem"));
         theform1().Command3[0]->click();
     },
     nullptr},
    {"table Page menu", 1,
     [](kx::ScriptedUiServices&) {
         theform1().MSHFlexGrid1[0]->press(kx::vbLeftButton, 0, 100, 100);  // the row first
         theform1().mnuConfigItem->trigger();
     },
     nullptr},
    {"gauge slot popup", 2,
     [](kx::ScriptedUiServices& ui) {
         ui.popupChoices.push_back(QStringLiteral("mnuConfigure2"));
         theform1().Label9_MouseUp(0, kx::vbRightButton, 0, 0, 0);
     },
     nullptr},
    {"gauge Setup", 2,
     [](kx::ScriptedUiServices& ui) {
         ui.popupChoices.push_back(QStringLiteral("mnuConfigure2"));
         theform1().Command1[0]->click();
     },
     nullptr},
    {"gauge Page menu", 2, [](kx::ScriptedUiServices&) { theform1().mnuConfigItem->trigger(); },
     [] { korvexa::theForm22().Command1[0]->click(); }},
};

// An entry, and whether Help is pressed before Cancel.
class ConfigureLiveTest : public LiveTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    void runCase(const Entry& e, bool helpFirst) {
        startAndConnect();
        form1& f = theform1();
        if (e.tab == 1) addTableRow(0, 0, kCoolant, 4, QStringLiteral("Engine Coolant Temp"));
        else addGaugeSlot(0, kCoolant);
        rig->sim.clearLog();
        bool opened = false;
        size_t atCancel = 0;
        onYield = [&] {
            if (!opened && pidRequests(0x05) >= 3) {
                opened = true;
                e.open(*ui);
            }
            if (atCancel > 0 && pidRequests(0x05) >= atCancel + 5) f.SSTab1->setTab(0);
        };
        f.SSTab1->setTab(e.tab);

        // The dialog stopped the loop.
        ASSERT_TRUE(opened);
        ASSERT_FALSE(korvexa::liveLoopRunning());
        if (e.afterStop) e.afterStop();
        korvexa::form4& d = korvexa::theform4();
        ASSERT_TRUE(kx::Visible(&d));
        atCancel = pidRequests(0x05);
        if (helpFirst) d.ConfigHelp->click();
        d.ConfigCancel->click();

        EXPECT_FALSE(kx::isLoaded<korvexa::form4>());
        EXPECT_EQ(pidRequests(0x05), atCancel + 5) << "the page polls on after Cancel";
        EXPECT_FALSE(korvexa::liveLoopRunning());
    }
};


TEST_P(ConfigureLiveTest, CancelLetsThePageRunOn) {
    const auto [entry, helpFirst] = GetParam();
    runCase(kEntries[entry], helpFirst);
}

INSTANTIATE_TEST_SUITE_P(Entries, ConfigureLiveTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kEntries))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             std::string name = kEntries[std::get<0>(info.param)].name +
                                                (std::get<1>(info.param) ? " help first" : "");
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace kxtest
