// The English/Metric dialog and the Page menu's item commands on the table
// pages, with the fake control.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form22.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form7.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "tests/support/program_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

class EditingCommandsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        // The control's unit text follows the units flag it was given; each
        // decode is counted with its scale-only flag.
        quorin.setDecoder([this](const FakeQuorin::Conversion& c) {
            if (c.scaleOnly == 0) ++vehicleFrames;
            return FakeQuorin::Decoded{0, {u"5", u"1", u"Coolant", c.units ? u"\u00B0F" : u"\u00B0C", u"1", u"40"}};
        });
    }
    int vehicleFrames = 0;
};

TEST_F(EditingCommandsTest, EnglishMetricSetsEveryFlagAndEveryGraphAxisUnit) {
    theform1().mnuEnglishorMetric_Click();
    Form7& d = theForm7();
    EXPECT_TRUE(d.Visible());
    EXPECT_FALSE(d.Option1->isChecked() || d.Option2->isChecked());

    // Items on graph pages 0 and 3 (the page on show is 0); axis 2 of page 3
    // holds nothing and keeps its text.
    for (auto [page, axis] : {std::pair{0, 0}, std::pair{3, 1}}) {
        const ItemRef item = *ItemRef::graph(page, axis);
        item.setItem(QStringLiteral("17825797"), QStringLiteral("40"), *item.graphName());
        *item.graphUnit() = QStringLiteral("\u00B0F");
    }
    graphunits[14] = QStringLiteral("kept");

    // OK with no choice changes nothing and hides the dialog.
    d.Command1->click();
    EXPECT_FALSE(d.Visible());
    EXPECT_EQ(tableengmet[2][25], 1.0);

    for (bool english : {false, true, false}) {
        SCOPED_TRACE(english);
        d.Show();
        (english ? d.Option1 : d.Option2)->setChecked(true);
        d.Command1->click();
        const double flag = english ? 1.0 : 0.0;
        for (int i = 0; i < kGauge4Slots; ++i) EXPECT_EQ(gauge4engmet[i], flag) << i;
        for (int i = 0; i < kGauge8Slots; ++i) EXPECT_EQ(gauge8engmet[i], flag) << i;
        for (int i = 0; i < kGraphSlots; ++i) EXPECT_EQ(graphengmet[i], flag) << i;
        for (int p = 0; p < kPages; ++p)
            for (int r = 0; r < kTableRows; ++r) EXPECT_EQ(tableengmet[p][r], flag) << p << " " << r;
        // Both pages' axes in the new units, the empty axis untouched.
        EXPECT_EQ(graphunits[0], english ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C"));
        EXPECT_EQ(graphunits[13], english ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C"));
        EXPECT_EQ(graphunits[14], QStringLiteral("kept"));
        EXPECT_FALSE(d.Visible());
    }
    EXPECT_EQ(vehicleFrames, 0) << "units are fetched scale-only";

    // Cancel only hides the dialog.
    d.Show();
    d.Option1->setChecked(true);
    d.Command2->click();
    EXPECT_FALSE(d.Visible());
    EXPECT_EQ(gauge4engmet[0], 0.0);
}

// A units switch is a change of the configuration: closing it afterwards
// asks to save it. OK without a choice and Cancel change nothing.
TEST_F(EditingCommandsTest, EnglishMetricMarksTheConfigurationChanged) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::Connected);
    Form7& d = theForm7();
    struct Case {
        const char* what;
        QRadioButton* option;  // nullptr: no choice
        QPushButton* button;
        bool changed;
    } cases[] = {{"OK without a choice", nullptr, d.Command1, false},
                 {"Metric, Cancel", d.Option2, d.Command2, false},
                 {"Metric, OK", d.Option2, d.Command1, true},
                 {"English, OK", d.Option1, d.Command1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cfgchanged = false;
        f.mnuEnglishorMetric_Click();
        if (c.option) c.option->setChecked(true);
        c.button->click();
        EXPECT_EQ(cfgchanged, c.changed);

        ui->clear();
        if (c.changed) ui->answerMsgBox(QStringLiteral("Configuration Change"), kx::vbNo);
        f.mnuNewConfig_Click();
        const auto asked = ui->callsOf(kx::UiCallKind::MsgBox);
        ASSERT_EQ(asked.size(), c.changed ? 1u : 0u);
        if (c.changed) {
            EXPECT_EQ(asked[0].text, "The configuration has changed, do you wish to save it?");
        }
        kxtest::setConnection(korvexa::Connection::Connected);
    }
}

TEST_F(EditingCommandsTest, PageMenuOnTheTableActsOnTheSelectedRow) {
    form1& f = theform1();
    f.SSTab1->setTab(1);
    f.SSTab3->setTab(2);
    kxtest::setConnection(korvexa::Connection::Connected);
    for (int p = 0; p < kPages; ++p) TablePageView::of(p)->setPlaceholder(QStringLiteral("Click (Setup) to add parameters"));

    // Add Item with a grid of another page in use: the page's right grid
    // (its left grid's selection does not end in column 1), the placeholders
    // of every page gone, the Add Items menu.
    f.MSndx = 7;
    f.MSHFlexGrid1[4]->setColSel(0);
    f.mnuAddItem_Click();
    EXPECT_TRUE(haltflag);
    EXPECT_EQ(f.MSndx, 5);
    EXPECT_EQ(theForm8().ndx3, 5);
    EXPECT_EQ(listtarget, 8.0);
    EXPECT_EQ(ui->last(kx::UiCallKind::PopupMenu).text, QStringLiteral("mnuItemList"));
    for (int p = 0; p < kPages; ++p) EXPECT_EQ(TablePageView::of(p)->placeholder(), QString()) << p;

    // Delete Item on grid row 4 of page 2's right grid: page row 17 of page 2
    // only.
    for (int p = 0; p < kPages; ++p) {
        const ItemRef item = *ItemRef::table(p, 17);
        item.setItem(QStringLiteral("12"), QString());
        item.cells()[1] = QStringLiteral("name");
        TablePageView::of(p)->setRow(17, QStringLiteral("Item"), QStringLiteral("1"));
    }
    haltflag = false;
    cfgchanged = false;
    f.MSHFlexGrid1[5]->setRowSel(4);
    f.mnuDeleteItems_Click();
    EXPECT_FALSE(haltflag);
    EXPECT_TRUE(cfgchanged);
    EXPECT_EQ(f.MSHFlexGrid1[5]->TextMatrix(4, 0), QString());
    EXPECT_EQ(tableitems[2][17][0], QString());
    EXPECT_EQ(tablecells[2][17][1], QString());
    for (int p : {0, 1, 3, 4}) EXPECT_EQ(tableitems[p][17][0], QStringLiteral("12")) << p;

    // On the Status tab: Configure Item stops the loop, Delete Item counts
    // as a change, nothing else happens.
    f.SSTab1->setTab(0);
    ui->clear();
    haltflag = false;
    f.mnuConfigItem_Click();
    EXPECT_TRUE(haltflag);
    EXPECT_EQ(ui->calls().size(), 0u);
}

TEST_F(EditingCommandsTest, PageMenuOnAGaugePageOpensTheSlotChooser) {
    form1& f = theform1();
    f.SSTab1->setTab(2);
    auto fill = [](int layout, int slot) {
        const ItemRef item = *ItemRef::gauge(layout, slot);
        item.setItem(QStringLiteral("12"), QString());
        GaugeSlotView::of(layout, slot)->caption()->setText(QStringLiteral("Slot %1").arg(slot));
    };
    // The chooser's buttons: caption ("Empty" for an empty slot) and enabled.
    auto buttons = [](GaugeChooser& c) {
        QString out;
        for (int b = 0; b < c.layout(); ++b)
            out += (c.Command1[b]->isEnabled() ? QStringLiteral("+") : QStringLiteral("-")) + c.Command1[b]->text() +
                   QLatin1Char('|');
        return out;
    };
    struct Case {
        const char* what;
        void (form1::*command)();
        int page;
        int layout;
        std::vector<int> filled;
        const char* prompt;
        const char* expected;
    };
    const Case cases[] = {
        {"Configure, 8 gauges, page 3", &form1::mnuConfigItem_Click, 3, 8, {24, 27},
         "Select Gauge To Configure Item", "+Slot 24|-Empty|-Empty|+Slot 27|-Empty|-Empty|-Empty|-Empty|"},
        {"Configure, 8 gauges, page 1", &form1::mnuConfigItem_Click, 1, 8, {15},
         "Select Gauge To Configure Item", "-Empty|-Empty|-Empty|-Empty|-Empty|-Empty|-Empty|+Slot 15|"},
        {"Delete, an empty 4-gauge page", &form1::mnuDeleteItems_Click, 2, 4, {},
         "Select Gauge To Delete Item", "-Empty|-Empty|-Empty|-Empty|"},
        // After the Configure and Delete above: every button offered again.
        {"Add, 4 gauges, page 0", &form1::mnuAddItem_Click, 0, 4, {1},
         "Select Gauge To Add Item", "+Empty|+Slot 1|+Empty|+Empty|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.SSTab2->setTab(c.page);
        for (int s : c.filled) fill(c.layout, s);
        theForm9().num_gauges = c.layout;
        callmode = CallMode::TableRow;
        (f.*c.command)();
        GaugeChooser& chooser = c.layout == 4 ? static_cast<GaugeChooser&>(theForm22())
                                               : static_cast<GaugeChooser&>(theForm23());
        EXPECT_TRUE(chooser.Visible());
        EXPECT_EQ(chooser.Label1->text(), QLatin1String(c.prompt));
        EXPECT_EQ(buttons(chooser), QLatin1String(c.expected));
        // Only the newest command is pending.
        EXPECT_EQ(pendingadd, c.command == &form1::mnuAddItem_Click);
        EXPECT_EQ(pendingconfig, c.command == &form1::mnuConfigItem_Click);
        EXPECT_EQ(pendingdelete, c.command == &form1::mnuDeleteItems_Click);
        if (c.command == &form1::mnuConfigItem_Click) {
            EXPECT_EQ(callmode, CallMode::None);
        }
        chooser.Hide();
    }
}

TEST_F(EditingCommandsTest, PageMenuOnAGraphPageShowsGraphConfigureFilledFromThePage) {
    form1& f = theform1();
    f.SSTab1->setTab(3);
    f.SSTab4->setTab(2);
    graphnames[9] = QStringLiteral("Engine Speed");
    graphitems[2][1][0] = QStringLiteral("17825804");
    // The dialog last showed another page.
    theForm5().fillFrom(0);
    struct Seen {
        QString axis1;
        double target = 0;
    };
    std::vector<Seen> seen;
    auto look = [&](QWidget*) { seen.push_back({theForm5().Text9[1]->text(), listtarget}); };
    for (void (form1::*command)() : {&form1::mnuAddItem_Click, &form1::mnuConfigItem_Click,
                                     &form1::mnuDeleteItems_Click}) {
        ui->modalActions.push_back({"Form5", look});
        listtarget = 8.0;
        (f.*command)();
    }
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) EXPECT_EQ(s.axis1, QStringLiteral("Engine Speed"));
    EXPECT_EQ(seen[0].target, 10.0);
    EXPECT_EQ(seen[1].target, 8.0);
    EXPECT_EQ(theForm5().page(), 2);
}

}  // namespace
}  // namespace kxtest
