// The gauge pages with the fake control: the page switch in each layout and
// kind, the gauge count switch, the kind commands, the slot popup, the gauge
// item list, Delete Gauge, the redraw of a loaded page and the slot choosers.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "korvexa/files/config/config_format.h"
#include "korvexa/files/config/config_redraw.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form22.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/agauge.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/listbox.h"
#include "platform/runtime/timing.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

constexpr int kTextCode = 99;     // an item whose value is a text
constexpr int kFailingCode = 98;  // a decode that reports a failure

class GaugePagesTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The control scales: code 99 gives a text, every other code a number.
        quorin.setDecoder([](const kxtest::FakeQuorin::Conversion& c) {
            const bool text = c.code == kTextCode;
            return kxtest::FakeQuorin::Decoded{c.code == kFailingCode ? 2 : 0,
                                               {QString::number(c.code).toStdU16String(), u"1", u"Item", u"RPM",
                                                text ? u"OPEN" : u"3200", u"3200"}};
        });
        startProgram();
        // A live loop started by a handler stops after its first yield.
        kx::setYieldHook([this] {
            now += step;
            haltflag = true;
        });
        ui->clear();
    }

    static form1& f() { return theform1(); }
    static GaugeSlotView view(int layout, int slot) { return *GaugeSlotView::of(layout, slot); }

    // An item on a slot (and its display texts), as the item list puts it.
    static void place(int layout, int slot, int code, const QString& name = QStringLiteral("Item")) {
        const ItemRef item = *ItemRef::gauge(layout, slot);
        item.setItem(QString::number(code), QStringLiteral("0"));
        QString* cells = item.cells();
        cells[0] = item.code();
        cells[1] = name;
        cells[2] = QStringLiteral("1");
        cells[3] = QStringLiteral("RPM");
        view(layout, slot).caption()->setText(name + QStringLiteral(" (RPM)"));
        view(layout, slot).readout()->setText(QStringLiteral("1 RPM"));
    }

    static void switchTo(int page) {
        f().SSTab2->setTab(page);
        int16_t previous = 0;
        f().SSTab2_Click(previous);
    }

    // The controls of a slot that are on show: 0 readout, 1-4 a dial.
    static std::vector<int> displays(const GaugeSlotView& v) {
        std::vector<int> shown;
        if (kx::Visible(v.readout())) shown.push_back(0);
        for (int k = 1; k <= 4; ++k)
            if (kx::Visible(v.dial(k))) shown.push_back(k);
        return shown;
    }
};

TEST_F(GaugePagesTest, APageSwitchShowsThePageInItsLayoutWithOneDisplayPerSlot) {
    QAction* entries[5] = {f().mnuUserID1Ga, f().mnuUserID2Ga, f().mnuUserID3Ga, f().mnuUserID4Ga,
                           f().mnuUserID5Ga};
    for (int page = 0; page < kPages; ++page) {
        for (int layout : {kGauge4PerPage, kGauge8PerPage}) {
            for (int kind = 0; kind <= 4; ++kind) {
                SCOPED_TRACE(testing::Message() << "page " << page << " layout " << layout << " kind " << kind);
                for (double& t : gauge4type) t = kind;
                for (double& t : gauge8type) t = kind;
                // A stale dial of another kind never shows beside the slot's own.
                view(layout, layout * page).dial(kind == 1 ? 2 : 1)->setVisible(true);
                f().gaugeCountBox(page)->setCurrentText(QString::number(layout));
                switchTo(page);

                EXPECT_EQ(theForm9().num_gauges, layout);
                for (int other : {kGauge4PerPage, kGauge8PerPage}) {
                    for (int q = 0; q < other; ++q) {
                        const GaugeSlotView v = view(other, other * page + q);
                        if (other == layout) {
                            EXPECT_TRUE(kx::Visible(v.setupButton()) && kx::Visible(v.helpButton()) &&
                                        kx::Visible(v.caption()))
                                << q;
                            EXPECT_EQ(displays(v), std::vector<int>{kind}) << q;
                        } else {
                            EXPECT_FALSE(kx::Visible(v.setupButton()) || kx::Visible(v.caption()));
                            EXPECT_TRUE(displays(v).empty()) << q;
                        }
                    }
                }
                for (int k = 0; k < kPages; ++k) {
                    EXPECT_EQ(kx::Visible(f().gaugeCountBox(k)), k == page) << k;
                    EXPECT_EQ(entries[k]->isChecked(), k == page) << k;
                }
                // Return the page to four gauges for the next case.
                f().gaugeCountBox(page)->setCurrentText(QStringLiteral("4"));
            }
        }
    }
    // Temperature and multi purpose are kinds 3 and 4 on screen.
    EXPECT_EQ(view(4, 0).dial(GaugeTemperature), f().Temperature[0]);
    EXPECT_EQ(view(8, 0).dial(GaugeMultiPurpose), f().Multi2[0]);
}

// The page switch enables the record button when the page on show holds an
// item in its layout, connected or not; the gauge loop it starts only when
// connected.
TEST_F(GaugePagesTest, APageSwitchEnablesTheRecordButtonByThePagesItems) {
    struct Case {
        bool connected;
        bool item;
        bool record;
        int polls;
    };
    // Without a vehicle the record button, which records nothing then, stays off.
    const Case cases[] = {{false, false, false, 0}, {false, true, false, 0}, {true, false, false, 0},
                          {true, true, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.connected << " " << c.item);
        kxtest::setConnection(c.connected ? korvexa::Connection::Connected : korvexa::Connection::None);
        f().lbllogname->clear();
        f().SSTab1->setTab(2);
        ItemRef::gauge(4, 4)->setItem(c.item ? QStringLiteral("12") : QString(), QString());
        f().Command5[6]->setEnabled(false);
        haltflag = false;
        quorin.clearCalls();
        switchTo(1);
        EXPECT_EQ(f().Command5[6]->isEnabled(), c.record);
        EXPECT_EQ(quorin.count(quorin_ids::DISPID_GetM22Data), c.polls);
    }
    ItemRef::gauge(4, 4)->clearItem();
    kxtest::setConnection(korvexa::Connection::None);
    f().SSTab1->setTab(0);
}

TEST_F(GaugePagesTest, HidingRecordsWhatWasOnShowAndPageSelectSkipsOneSwitch) {
    struct Case {
        const char* name;
        int shown;     // -1 nothing, 0 readout, 1-4 a dial
        double saved;  // saved kind afterwards (starting from 7)
    };
    const Case cases[] = {{"readout", 0, 0}, {"tachometer", 1, 1}, {"speedometer", 2, 2},
                          {"multi purpose", 4, 3}, {"temperature", 3, 4}, {"nothing", -1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int layout : {kGauge4PerPage, kGauge8PerPage}) {
            const GaugeSlotView v = view(layout, 5);
            v.hide();
            if (c.shown == 0) v.readout()->setVisible(true);
            else if (c.shown > 0) v.dial(c.shown)->setVisible(true);
            double& saved = *ItemRef::gauge(layout, 5)->savedType();
            saved = 7;
            double slot = 5;
            if (layout == 4) f().hide4slots(slot, slot);
            else f().hide8slots(slot, slot);
            EXPECT_EQ(saved, c.saved) << layout;
            EXPECT_TRUE(displays(v).empty());
        }
    }

    switchTo(2);
    pageselect = true;
    f().gaugeCountBox(4)->setVisible(true);
    f().SSTab2->setTab(3);
    EXPECT_FALSE(pageselect);
    EXPECT_TRUE(f().mnuUserID3Ga->isChecked());  // left from page 3's switch
    EXPECT_TRUE(kx::Visible(f().gaugeCountBox(4)));
}

TEST_F(GaugePagesTest, TheCountSwitchCarriesTheFirstFourPositionsBothWays) {
    for (int s = 8; s <= 11; ++s) place(4, s, 100 + s, QStringLiteral("Four %1").arg(s));
    for (int s = 20; s <= 23; ++s) place(8, s, 200 + s, QStringLiteral("Eight %1").arg(s));
    // Position 1 shows a tachometer.
    gauge4type[9] = gauge8type[17] = GaugeTachometer;
    switchTo(2);
    f().Tachometer[9]->setValue(3.2);
    f().Tachometer[9]->setCaption(QStringLiteral("Four 9 (RPM)"));
    cfgchanged = false;

    QComboBox* box = f().gaugeCountBox(2);
    box->setCurrentText(QStringLiteral("8"));
    emit box->activated(1);

    EXPECT_EQ(GaugesPerPage[2], 8);
    EXPECT_EQ(theForm9().num_gauges, 8);
    EXPECT_TRUE(cfgchanged);  // the user changed the page
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(gauge8items[16 + q][0], QString::number(108 + q));
        EXPECT_EQ(gauge8cells[16 + q][1], QStringLiteral("Four %1").arg(8 + q));
        EXPECT_EQ(gauge8items[20 + q][0], QString::number(220 + q));  // positions 4-7 keep theirs
        EXPECT_TRUE(displays(view(4, 8 + q)).empty());
    }
    EXPECT_EQ(displays(view(8, 17)), std::vector<int>{GaugeTachometer});
    EXPECT_DOUBLE_EQ(f().Tach2[17]->Value(), 3.2);
    EXPECT_EQ(f().Tach2[17]->Caption(), QStringLiteral("Four 9 (RPM)"));
    EXPECT_EQ(displays(view(8, 16)), std::vector<int>{0});
    EXPECT_EQ(view(8, 21).caption()->text(), QStringLiteral("Eight 21 (RPM)"));

    // Picking the count the page has changes nothing.
    cfgchanged = false;
    emit box->activated(1);
    EXPECT_FALSE(cfgchanged);

    // Back to four: the positions come back, the eight-gauge rows are kept.
    f().Tach2[17]->setValue(4.5);
    box->setCurrentText(QStringLiteral("4"));
    emit box->activated(0);
    EXPECT_EQ(GaugesPerPage[2], 4);
    EXPECT_EQ(gauge4items[9][0], QStringLiteral("109"));
    EXPECT_EQ(gauge8items[23][0], QStringLiteral("223"));
    EXPECT_EQ(displays(view(4, 9)), std::vector<int>{GaugeTachometer});
    EXPECT_DOUBLE_EQ(f().Tachometer[9]->Value(), 4.5);
    EXPECT_EQ(displays(view(4, 8)), std::vector<int>{0});
    for (int q = 0; q < 8; ++q) EXPECT_TRUE(displays(view(8, 16 + q)).empty()) << q;
    // Kinds are not touched by the switch.
    EXPECT_EQ(gauge4type[9], 1);
    EXPECT_EQ(gauge8type[20], 0);
}

TEST_F(GaugePagesTest, KindCommandsActOnTheSlotAndItsTwinOrOnlyRecordForTheDialog) {
    place(4, 6, 12);
    switchTo(1);
    theForm9().num_gauges = 4;
    theform4().ndx1 = 6;
    applykind = true;
    cfgchanged = false;

    f().mnuTachometer->trigger();
    EXPECT_EQ(displays(view(4, 6)), std::vector<int>{GaugeTachometer});
    EXPECT_EQ(f().Tachometer[6]->Caption(), QStringLiteral("Item (RPM)"));
    EXPECT_EQ(gauge4type[6], 1);
    EXPECT_EQ(gauge8type[10], 1);
    EXPECT_TRUE(f().mnuTachometer->isChecked());
    EXPECT_TRUE(theform4().analog->isChecked());
    EXPECT_TRUE(cfgchanged);

    f().mnuDigitalGauge->trigger();
    EXPECT_EQ(displays(view(4, 6)), std::vector<int>{0});
    EXPECT_EQ(gauge4type[6], 0);
    EXPECT_EQ(gauge8type[10], 0);
    EXPECT_FALSE(f().mnuTachometer->isChecked());
    EXPECT_TRUE(theform4().digital->isChecked());

    // From the Configure Item dialog's analog popup: the kind is recorded only.
    analogkind = 0;
    playstate = PlayState::Playing;
    f().mnu2MultiPurpose->trigger();
    EXPECT_EQ(analogkind, GaugeMultiPurpose);
    EXPECT_EQ(gauge4type[6], 0);
    EXPECT_EQ(gauge8type[10], 0);
    EXPECT_EQ(displays(view(4, 6)), std::vector<int>{0});
    EXPECT_TRUE(f().mnuMultiPurpose->isChecked());
    EXPECT_TRUE(applykind);
    EXPECT_EQ(playstate, PlayState::Stopped);
}

TEST_F(GaugePagesTest, ThePopupJudgesTheSlotByItsStoredItem) {
    kxtest::setConnection(korvexa::Connection::Connected);
    switchTo(0);
    // Slot 0 shows the Setup prompt but holds no item.
    EXPECT_EQ(view(4, 0).readout()->text(), QStringLiteral("Click (Setup) to add parameters"));
    ui->popupChoices.push_back(QString());
    f().Label9_MouseUp(0, kx::vbRightButton, 0, 0, 0);
    ASSERT_EQ(ui->count(UiCallKind::PopupMenu), 1);
    for (QAction* a : {f().mnuAnalogGauge->menuAction(), f().mnuDigitalGauge, f().mnuConfigure2, f().mnuDeleteGauge})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(theForm9().ndx3, 0);
    EXPECT_EQ(listtarget, 9.0);
    EXPECT_EQ(nextform, NextForm::MainWindow);

    // A text item on a tachometer: the readout comes back and Analog is off.
    place(4, 1, kTextCode);
    view(4, 1).showKind(GaugeTachometer);
    f().Label9_MouseUp(1, kx::vbRightButton, 0, 0, 0);
    EXPECT_FALSE(f().mnuAnalogGauge->menuAction()->isEnabled());
    EXPECT_TRUE(f().mnuDigitalGauge->isEnabled());
    EXPECT_TRUE(f().mnuDeleteGauge->isEnabled());
    EXPECT_EQ(displays(view(4, 1)), std::vector<int>{0});
    EXPECT_TRUE(theform4().digital->isChecked());
    // A decode that reports a failure gives no number, whatever it delivered.
    place(4, 2, kFailingCode);
    f().Label9_MouseUp(2, kx::vbRightButton, 0, 0, 0);
    EXPECT_FALSE(f().mnuAnalogGauge->menuAction()->isEnabled());

    // A numeric item on a speedometer: its kind carries the check mark, also
    // when the popup comes from the dial.
    place(8, 3, 12);
    view(8, 3).showKind(GaugeSpeedometer);
    f().Speed2[3]->press(kx::vbRightButton, 0, 10, 10);
    EXPECT_TRUE(f().mnuAnalogGauge->menuAction()->isEnabled());
    EXPECT_TRUE(f().mnuSpeedometer->isChecked());
    EXPECT_FALSE(f().mnuTachometer->isChecked());
    EXPECT_EQ(theForm9().num_gauges, 8);
    EXPECT_EQ(theform4().ndx2, 3);
    // A left button on a dial does nothing.
    const int popups = ui->count(UiCallKind::PopupMenu);
    f().Speed2[3]->press(kx::vbLeftButton, 0, 10, 10);
    EXPECT_EQ(ui->count(UiCallKind::PopupMenu), popups);
}

TEST_F(GaugePagesTest, TheSetupButtonClearsThePlaceholderAndOpensThePopupForItsSlot) {
    kxtest::setConnection(korvexa::Connection::Connected);
    switchTo(4);
    view(4, 16).showPlaceholder(QStringLiteral("Click (Setup) to add parameters"));
    ui->popupChoices.push_back(QString());
    f().Command1[18]->click();
    EXPECT_TRUE(view(4, 16).readout()->text().isEmpty());
    EXPECT_EQ(ui->last(UiCallKind::PopupMenu).text, QStringLiteral("mnuChoose"));
    EXPECT_EQ(theform4().ndx1, 18);
    EXPECT_EQ(theForm9().num_gauges, 4);
}

class GaugeItemListTest : public GaugePagesTest {
protected:
    // An item list of n entries "Item k", code 100 + k, from catalogue row k.
    void itemList(int n) {
        kx::ListBox& list = *theForm9().GaugeItemEntry;
        list.Clear();
        for (int k = 0; k < n; ++k) {
            const QString texts[6] = {QString::number(100 + k), "-1073741824", QStringLiteral("Item %1").arg(k),
                                      k == 1 ? "." : "%", QStringLiteral("%1.5").arg(k), QString::number(k)};
            for (int c = 0; c < 6; ++c) itemlistarr[k][c] = texts[c];
            itemlistsource[k] = ItemSource{ItemSource::Catalogue, k};
            list.AddItem(texts[2]);
        }
        f().newcnt = n;
    }
    void click(int k) {
        kx::ListBox& list = *theForm9().GaugeItemEntry;
        list.press(kx::vbLeftButton, 0, k);
        list.release(kx::vbLeftButton, 0);
    }
};

TEST_F(GaugeItemListTest, OkPlacesTheTickedEntryOnTheSlotAndItsTwin) {
    kxtest::setConnection(korvexa::Connection::Connected);
    switchTo(1);
    itemList(3);
    Form9& list = theForm9();
    list.num_gauges = 4;
    list.ndx3 = 7;
    theform4().ndx1 = 7;
    list.Show();
    // The first click into the window activates it between press and release.
    kx::ListBox& box = *list.GaugeItemEntry;
    box.press(kx::vbLeftButton, 0, 2);
    list.Form_Activate();
    box.release(kx::vbLeftButton, 0);
    EXPECT_EQ(list.tickedEntry(), 2);
    click(0);  // the last click carries the only tick
    list.Form_Activate();
    cfgchanged = false;
    list.OK->click();

    EXPECT_EQ(gauge4items[7][0], QStringLiteral("100"));
    EXPECT_EQ(gauge8items[11][0], QStringLiteral("100"));
    EXPECT_EQ(gauge8cells[11][1], QStringLiteral("Item 0"));
    EXPECT_EQ(gauge4itemrow[7], 0);
    EXPECT_EQ(view(4, 7).caption()->text(), QStringLiteral("Item 0 (%)"));
    EXPECT_TRUE(cfgchanged);
    EXPECT_FALSE(kx::Visible(&list));
    EXPECT_TRUE(theform4().analog->isEnabled());

    // A unit "." names the item alone; the eight-gauge slot 20 has no twin.
    list.num_gauges = 8;
    list.ndx3 = 20;
    itemList(3);
    click(1);
    list.OK->click();
    EXPECT_EQ(view(8, 20).caption()->text(), QStringLiteral("Item 1"));
    EXPECT_EQ(gauge8items[20][0], QStringLiteral("101"));
    EXPECT_TRUE(gauge4items[12][0].isEmpty());
}

TEST_F(GaugeItemListTest, OkWithoutATickPlacesNothingAndPreselectionTicksTheSlotsItem) {
    kxtest::setConnection(korvexa::Connection::Connected);
    switchTo(0);
    itemList(12);
    Form9& list = theForm9();
    list.num_gauges = 4;
    list.ndx3 = 2;
    list.Show();
    list.OK->click();
    EXPECT_TRUE(gauge4items[2][0].isEmpty());
    EXPECT_FALSE(kx::Visible(&list));

    // OK has emptied the list's row count; the next opening fills it again.
    itemList(12);
    gauge4items[2][0] = QStringLiteral("105");
    double slot = 2;
    f().getgaugecheck(slot);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(list.GaugeItemEntry->Selected(k), k == 5) << k;
    // An empty slot ticks nothing.
    itemList(12);
    slot = 3;
    f().getgaugecheck(slot);
    EXPECT_FALSE(list.tickedEntry());
}

TEST_F(GaugeItemListTest, FromThePopupThroughACategoryToTheSlot) {
    kxtest::setConnection(korvexa::Connection::Connected);
    switchTo(1);
    const QString rows[2][6] = {{"12", "-1073741824", "Engine Speed", "RPM", "0", "0"},
                                {"13", "-1073741824", "Vehicle Speed", "MPH", "0", "0"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c) supportedarr[r][c] = rows[r][c];
    pidcnt = 2.0;
    ui->popupChoices.push_back(QStringLiteral("mnuShowAllItems2"));
    f().Label9_MouseUp(5, kx::vbRightButton, 0, 0, 0);
    Form9& list = theForm9();
    ASSERT_TRUE(kx::Visible(&list));
    EXPECT_EQ(list.windowTitle(), QStringLiteral("All - Item List"));
    ASSERT_EQ(list.GaugeItemEntry->ListCount(), 2);
    click(0);
    list.OK->click();
    EXPECT_EQ(gauge4items[5][0], QStringLiteral("12"));
    EXPECT_EQ(gauge8items[9][0], QStringLiteral("12"));
    EXPECT_EQ(view(4, 5).caption()->text(), QStringLiteral("Engine Speed (RPM)"));
}

TEST_F(GaugeItemListTest, InPlaybackTheEntryTakesItsOwnLogColumn) {
    f().lbllogname->setText(QStringLiteral("drive.kxl"));
    PlaybackMode = true;
    const QString columns[3][6] = {{"12", "1", "Engine Speed", "RPM", " 812.0 ", "3248"},
                                   {"13", "1", "Vehicle Speed", "MPH", "31", "31"},
                                   {"5", "1", "Engine Coolant Temp", ".", "OPEN", "0"}};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 6; ++k) logpidarr[c][k] = columns[c][k];
    // A category list of columns 2 and 0, in that order.
    kx::ListBox& box = *theForm9().GaugeItemEntry;
    box.Clear();
    const int sources[2] = {2, 0};
    for (int e = 0; e < 2; ++e) {
        for (int k = 0; k < 6; ++k) itemlistarr[e][k] = logpidarr[sources[e]][k];
        itemlistsource[e] = ItemSource{ItemSource::Playback, sources[e]};
        box.AddItem(logpidarr[sources[e]][2]);
    }
    f().newcnt = 2;
    switchTo(1);
    Form9& list = theForm9();
    list.num_gauges = 4;
    list.ndx3 = 5;
    theform4().ndx1 = 5;
    click(1);
    list.OK->click();

    EXPECT_EQ(gauge4items[5][0], QStringLiteral("12"));
    EXPECT_EQ(gauge4items[5][1], QStringLiteral("3248"));
    EXPECT_EQ(gauge4itemrow[5], 0);  // the log column
    EXPECT_EQ(view(4, 5).readout()->text(), QStringLiteral("812.0 RPM"));
    EXPECT_EQ(view(4, 5).caption()->text(), QStringLiteral("Engine Speed (RPM)"));
    EXPECT_TRUE(view(4, 5).helpButton()->isEnabled());
    EXPECT_TRUE(gauge8items[9][0].isEmpty());  // no twin in playback

    // A unit "." shows the value alone.
    list.ndx3 = 6;
    theform4().ndx1 = 6;
    click(0);
    list.OK->click();
    EXPECT_EQ(gauge4items[6][0], QStringLiteral("5"));
    EXPECT_EQ(view(4, 6).readout()->text(), QStringLiteral("OPEN"));
    EXPECT_EQ(view(4, 6).caption()->text(), QStringLiteral("Engine Coolant Temp"));
}

TEST_F(GaugePagesTest, DeleteGaugeEmptiesTheSlotAndItsTwinAndMarksTheChange) {
    struct Case {
        int layout, slot;
        int twinLayout, twin;  // twin -1: none
    };
    const Case cases[] = {{4, 9, 8, 17}, {8, 26, 4, 14}, {8, 13, 4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << "/" << c.slot);
        for (int s = 0; s < kGauge4Slots; ++s) place(4, s, 300 + s);
        for (int s = 0; s < kGauge8Slots; ++s) place(8, s, 400 + s);
        *ItemRef::gauge(c.layout, c.slot)->gaugeType() = GaugeTachometer;
        view(c.layout, c.slot).showKind(GaugeTachometer);
        if (c.twin >= 0) *ItemRef::gauge(c.twinLayout, c.twin)->gaugeType() = GaugeSpeedometer;
        theForm9().num_gauges = c.layout;
        (c.layout == 4 ? theform4().ndx1 : theform4().ndx2) = c.slot;
        cfgchanged = false;
        f().mnuDeleteGauge->trigger();

        const ItemRef gone = *ItemRef::gauge(c.layout, c.slot);
        EXPECT_TRUE(gone.code().isEmpty() && gone.cells()[1].isEmpty());
        EXPECT_EQ(*gone.gaugeType(), 0);  // an empty slot is a readout
        EXPECT_EQ(displays(view(c.layout, c.slot)), std::vector<int>{0});
        EXPECT_TRUE(view(c.layout, c.slot).readout()->text().isEmpty());
        EXPECT_TRUE(cfgchanged);
        int emptied = 0;
        for (int s = 0; s < c.twinLayout * kPages; ++s)
            if (ItemRef::gauge(c.twinLayout, s)->code().isEmpty()) ++emptied;
        if (c.twin < 0) {
            EXPECT_EQ(emptied, 0);
        } else {
            EXPECT_EQ(emptied, 1);
            EXPECT_TRUE(ItemRef::gauge(c.twinLayout, c.twin)->code().isEmpty());
            EXPECT_EQ(*ItemRef::gauge(c.twinLayout, c.twin)->gaugeType(), 0);
        }
    }
    // Without a gauge layout nothing is deleted.
    place(4, 0, 1);
    theForm9().num_gauges = 0;
    theform4().ndx1 = 0;
    f().mnuDeleteGauge->trigger();
    EXPECT_EQ(gauge4items[0][0], QStringLiteral("1"));
}

// A deleted dial does not come back: after a page switch the slot is an
// empty readout, in both layouts, and a saved configuration keeps it so.
TEST_F(GaugePagesTest, ADeletedDialStaysAnEmptyReadoutAfterAPageSwitch) {
    for (int layout : {4, 8}) {
        SCOPED_TRACE(layout);
        f().gaugeCountBox(1)->setCurrentText(QString::number(layout));
        const int slot = layout + 1;  // page 1, position 1
        place(layout, slot, 300, QStringLiteral("Engine Speed"));
        *ItemRef::gauge(layout, slot)->gaugeType() = GaugeTachometer;
        switchTo(1);
        ASSERT_EQ(displays(view(layout, slot)), std::vector<int>{GaugeTachometer});

        theForm9().num_gauges = layout;
        (layout == 4 ? theform4().ndx1 : theform4().ndx2) = slot;
        f().mnuDeleteGauge->trigger();
        switchTo(0);
        switchTo(1);

        EXPECT_EQ(displays(view(layout, slot)), std::vector<int>{0});
        EXPECT_TRUE(view(layout, slot).readout()->text().isEmpty());
        EXPECT_TRUE(view(layout, slot).caption()->text().isEmpty());
        EXPECT_EQ(layout == 4 ? captureConfig().gauge4type[slot] : captureConfig().gauge8type[slot], 0);
    }
}

TEST_F(GaugePagesTest, ALoadedEightGaugePageDrawsOnlyItsOwnControls) {
    kxtest::setConnection(korvexa::Connection::Connected);
    // Page 2 shows eight gauges before a configuration of four is loaded.
    f().gaugeCountBox(2)->setCurrentText(QStringLiteral("8"));
    switchTo(2);
    for (double& n : GaugesPerPage) n = 4;
    GaugesPerPage[1] = 8;
    place(4, 0, 12, QStringLiteral("First"));
    gauge8cells[10][0] = QStringLiteral("13");
    gauge8cells[10][1] = QStringLiteral("Speed");
    gauge8cells[10][2] = QStringLiteral("55");
    gauge8cells[10][3] = QStringLiteral("MPH");
    gauge8items[10][0] = QStringLiteral("13");
    noteReading(*ItemRef::gauge(8, 10), QStringLiteral("55"), QStringLiteral("MPH"));  // a value once read
    gauge8type[10] = GaugeMultiPurpose;
    loadredraw::gaugePages();

    EXPECT_EQ(f().gaugeCountBox(1)->currentText(), QStringLiteral("8"));
    EXPECT_EQ(theForm9().num_gauges, 4);  // from the last page's box
    // Page 0 keeps its four-gauge slots; page 1 shows its eight.
    EXPECT_TRUE(kx::Visible(view(4, 0).readout()) && kx::Visible(view(4, 0).caption()));
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(displays(view(4, 4 + q)).empty()) << q;
    EXPECT_EQ(view(8, 10).caption()->text(), QStringLiteral("Speed (MPH)"));
    EXPECT_EQ(view(8, 10).readout()->text(), QStringLiteral("55 MPH"));
    EXPECT_EQ(displays(view(8, 10)), std::vector<int>{GaugeMultiPurpose});
    EXPECT_EQ(f().Multi2[10]->Caption(), QStringLiteral("Speed (MPH)"));
    EXPECT_EQ(displays(view(8, 11)), std::vector<int>{0});
    // Page 2 gives way to its four gauges.
    EXPECT_EQ(f().gaugeCountBox(2)->currentText(), QStringLiteral("4"));
    EXPECT_FALSE(kx::Visible(view(8, 16).caption()));
    EXPECT_TRUE(displays(view(8, 16)).empty());
    EXPECT_TRUE(kx::Visible(view(4, 8).caption()) && kx::Visible(view(4, 8).setupButton()));
}

TEST_F(GaugePagesTest, AChooserActsOnThePageItWasOpenedOnWithTheOneRequestPending) {
    kxtest::setConnection(korvexa::Connection::Connected);
    switchTo(1);
    place(4, 6, 12);
    openGaugeChooser(GaugeRequest::Add);
    Form22& chooser = theForm22();
    EXPECT_EQ(chooser.Label1->text(), QStringLiteral("Select Gauge To Add Item"));
    EXPECT_EQ(chooser.Command1[2]->text(), QStringLiteral("Item (RPM)"));
    EXPECT_EQ(chooser.Command1[1]->text(), QStringLiteral("Empty"));
    EXPECT_TRUE(chooser.Command1[1]->isEnabled());

    // A new request replaces the pending one; the page is the one on show at
    // the opening.
    openGaugeChooser(GaugeRequest::Delete);
    EXPECT_FALSE(chooser.Command1[1]->isEnabled());
    EXPECT_TRUE(pendingdelete && !pendingadd);
    switchTo(3);
    chooser.Command1[2]->click();
    EXPECT_TRUE(gauge4items[6][0].isEmpty());
    EXPECT_EQ(theform4().ndx1, 6);
    EXPECT_FALSE(pendingdelete);
    EXPECT_EQ(ui->count(UiCallKind::PopupMenu), 0);

    // Configure opens the Configure Item dialog for the slot.
    place(8, 13, 12, QStringLiteral("Eight"));
    f().gaugeCountBox(1)->setCurrentText(QStringLiteral("8"));
    switchTo(1);
    openGaugeChooser(GaugeRequest::Configure);
    Form23& eight = theForm23();
    EXPECT_EQ(eight.Label1->text(), QStringLiteral("Select Gauge To Configure Item"));
    EXPECT_TRUE(eight.Command1[5]->isEnabled());
    EXPECT_FALSE(eight.Command1[6]->isEnabled());
    eight.Command1[5]->click();
    EXPECT_TRUE(kx::Visible(&theform4()));
    EXPECT_EQ(theform4().windowTitle(), QStringLiteral("Configure Item - Eight (RPM)"));
    EXPECT_EQ(theform4().target(), ItemRef::gauge(8, 13));
    EXPECT_FALSE(pendingconfig);
    f().gaugeCountBox(1)->setCurrentText(QStringLiteral("4"));

    // Cancel withdraws the request.
    switchTo(1);
    openGaugeChooser(GaugeRequest::Add);
    theForm22().cmdCancel->click();
    EXPECT_FALSE(pendingadd || pendingconfig || pendingdelete);
    EXPECT_FALSE(kx::isLoaded<Form22>());
}

}  // namespace
