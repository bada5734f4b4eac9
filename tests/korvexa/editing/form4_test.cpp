// The Configure Item dialog: the item it is opened for is the item its
// handlers and OK change, a gauge slot's twin gets the same settings, the
// alarm boxes arm an item's limits, Browse, Cancel and the gauge preset.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <string>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/form9.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/agauge.h"
#include "platform/controls/flexgrid.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

// Every setting the dialog may write, by name.
std::map<std::string, QString> settings() {
    std::map<std::string, QString> out;
    auto put = [&out](const std::string& name, const ItemRef& item) {
        out[name + ".units"] = QString::number(item.units());
        if (const double* s = item.speed()) out[name + ".speed"] = QString::number(*s);
        for (int b = 0; b < 2; ++b) {
            out[name + ".limit" + std::to_string(b)] = *item.limit(b);
            out[name + ".sound" + std::to_string(b)] = *item.sound(b);
        }
        if (const double* k = item.gaugeType()) out[name + ".kind"] = QString::number(*k);
    };
    for (int p = 0; p < kPages; ++p)
        for (int r = 0; r < kTableRows; ++r)
            put("table" + std::to_string(p) + "." + std::to_string(r), *ItemRef::table(p, r));
    for (int layout : {4, 8})
        for (int s = 0; s < layout * kPages; ++s)
            put("gauge" + std::to_string(layout) + "." + std::to_string(s), *ItemRef::gauge(layout, s));
    return out;
}

// The settings that differ, as "name: before -> after".
std::vector<std::string> changes(const std::map<std::string, QString>& before) {
    std::vector<std::string> out;
    for (const auto& [name, value] : settings())
        if (before.at(name) != value)
            out.push_back(name + ": " + before.at(name).toStdString() + " -> " + value.toStdString());
    return out;
}

class Form4Test : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        kxtest::setConnection(korvexa::Connection::Connected);
        // The control scales every item to 800.0 (a number), or to valueText.
        quorin.setHandler(quorin_ids::DISPID_GetM22Data, [this](std::vector<kxauto::Arg>& a) {
            kxtest::FakeQuorin::fillList(a[0].ref, {u"12", u"1", u"Engine Speed", u"RPM",
                                                    valueText.toStdU16String(), u"3200"});
            return kxauto::MethodResult{};
        });
        ui->clear();
    }

    // The table row commands' Configure Item on grid row r of grid g. The
    // main tab stays on Status: the dialog acts on the item it is opened for
    // whatever the tab, and OK then starts no live loop.
    void configureTableRow(int g, int r) {
        form1& f = theform1();
        f.SSTab3->setTab(g / 2);
        f.MSHFlexGrid1[g]->setTextMatrix(r, 0, QStringLiteral("Engine Coolant Temp"));
        f.MSndx = g;
        tablerow = r;
        f.mnuConfigureItem_Click();
    }

    // The gauge slot's Configure: the slot's layout and slot, then the preset.
    void configureGauge(int layout, int slot, const QString& code = QStringLiteral("12")) {
        theForm9().num_gauges = layout;
        ItemRef::gauge(layout, slot)->setItem(code, QString());
        double s = slot;
        configuregauge(s);
    }

    QString valueText = QStringLiteral("800.0");
};

TEST_F(Form4Test, OkWritesExactlyTheSettingsOfTheRowItWasOpenedFor) {
    // Page 3 (index 2), right grid 5, grid row 1: page row 14.
    configureTableRow(5, 1);
    form4& d = theform4();
    ASSERT_TRUE(kx::Visible(&d));
    EXPECT_EQ(d.windowTitle(), "Configure Item - Engine Coolant Temp");
    const auto before = settings();
    // Meanwhile the user selects rows elsewhere.
    form1& f = theform1();
    f.SSTab3->setTab(0);
    f.MSndx = 0;
    tablerow = 7;

    d.metric->setChecked(true);
    d.slow->setChecked(true);
    d.Check1->setChecked(true);
    d.Text1->setText(QStringLiteral("220"));
    d.Check2->setChecked(true);
    d.Text2->setText(QStringLiteral("180"));
    d.ConfigOK->click();

    EXPECT_EQ(changes(before), (std::vector<std::string>{"table2.14.limit0:  -> 220", "table2.14.limit1:  -> 180",
                                                         "table2.14.speed: 0 -> 1", "table2.14.units: 1 -> 0"}));
    EXPECT_EQ(tablespeed[2][1][1], 1);
    EXPECT_FALSE(kx::Visible(&d));
    EXPECT_FALSE(haltflag);
    EXPECT_TRUE(cfgchanged);
}

TEST_F(Form4Test, AGaugeSlotsSettingsReachItsTwin) {
    // 4-gauge slot 6 is page 1, position 2; its twin is 8-gauge slot 10.
    configureGauge(4, 6);
    form4& d = theform4();
    EXPECT_EQ(d.windowTitle(), "Configure " + theform1().Label3[6]->text());
    d.metric->setChecked(true);
    d.metric_GotFocus();
    EXPECT_EQ(gauge4engmet[6], 0);
    EXPECT_EQ(gauge8engmet[10], 0);
    EXPECT_EQ(gauge8engmet[6], 1);  // not the same index of the other layout

    const auto before = settings();
    analogkind = 3;
    d.analog->setChecked(true);
    d.medium->setChecked(true);
    d.Check1->setChecked(true);
    d.Text1->setText(QStringLiteral("230"));
    d.ConfigOK->click();

    EXPECT_EQ(changes(before),
              (std::vector<std::string>{"gauge4.6.kind: 0 -> 3", "gauge4.6.limit0:  -> 230", "gauge4.6.speed: 0 -> 2",
                                        "gauge8.10.kind: 0 -> 3", "gauge8.10.limit0:  -> 230",
                                        "gauge8.10.speed: 0 -> 2"}));
    form1& f = theform1();
    EXPECT_TRUE(kx::Visible(f.Temperature[6]));
    EXPECT_EQ(f.Temperature[6]->Caption(), f.Label3[6]->text());
    EXPECT_FALSE(kx::Visible(f.Label9[6]));

    // An 8-gauge slot of positions 4-7 has no twin.
    configureGauge(8, 7);
    const auto before8 = settings();
    theform4().metric->setChecked(true);
    theform4().metric_GotFocus();
    EXPECT_EQ(changes(before8), (std::vector<std::string>{"gauge8.7.units: 1 -> 0"}));
}

TEST_F(Form4Test, TheAlarmBoxesArmTheLimits) {
    tablelimits[0][2][0] = "100";
    tablelimits[0][2][1] = "";
    configureTableRow(0, 2);
    form4& d = theform4();
    EXPECT_TRUE(d.Check1->isChecked());
    EXPECT_TRUE(d.Text1->isEnabled());
    EXPECT_FALSE(d.Check2->isChecked());
    EXPECT_FALSE(d.Text2->isEnabled());

    // A limit typed behind an unticked box is not kept; unticking disarms.
    d.Text2->setText(QStringLiteral("5"));
    d.Check1->setChecked(false);
    d.ConfigOK->click();
    EXPECT_EQ(tablelimits[0][2][0], "");
    EXPECT_EQ(tablelimits[0][2][1], "");
}

TEST_F(Form4Test, BrowseStoresThePathAtOnceAndOkTheFileName) {
    configureTableRow(1, 0);  // page 1, right grid: page row 13
    form4& d = theform4();
    d.Check1->setChecked(true);
    d.Text1->setText(QStringLiteral("90"));

    ui->cancelFileDialog(QStringLiteral("*.wav"));
    d.Command1[0]->click();
    EXPECT_EQ(tablesounds[0][13][0], "");
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);

    ui->answerFileDialog(QStringLiteral("*.wav"), QStringLiteral("/sounds/hot.wav"));
    d.Command1[0]->click();
    const kx::UiCall& dialog = ui->last(UiCallKind::FileDialog);
    EXPECT_EQ(dialog.extra, "WAV Files (*.wav)|*.wav");
    EXPECT_TRUE(theForm6().CommonDialog1.CancelError);
    EXPECT_EQ(tablesounds[0][13][0], "/sounds/hot.wav");
    EXPECT_EQ(lastsoundfile, "/sounds/hot.wav");
    EXPECT_EQ(d.Text3->text(), "hot.wav");

    d.ConfigOK->click();
    EXPECT_EQ(tablesounds[0][13][0], "hot.wav");
    EXPECT_EQ(tablelimits[0][13][0], "90");
}

TEST_F(Form4Test, MetricThenCancelLeavesTheItemMetric) {
    configureTableRow(2, 4);
    form4& d = theform4();
    d.metric->setChecked(true);
    d.metric_GotFocus();
    d.ConfigCancel->click();
    EXPECT_EQ(tableengmet[1][4], 0);
    EXPECT_FALSE(kx::isLoaded<form4>());
    EXPECT_FALSE(haltflag);
}

TEST_F(Form4Test, OpeningAndActivateSelectTheItemsStoredSpeed) {
    for (const auto& [stored, option] : std::vector<std::pair<double, const char*>>{
             {1, "slow"}, {2, "medium"}, {0, "fast"}, {4, "fast"}}) {
        SCOPED_TRACE(option);
        tablespeed[0][0][3] = stored;
        configureTableRow(0, 3);
        form4& d = theform4();
        QRadioButton* shown = d.findChild<QRadioButton*>(QLatin1String(option));
        EXPECT_TRUE(shown->isChecked());
        // A speed chosen but not confirmed gives way to the stored one.
        (shown == d.medium ? d.slow : d.medium)->setChecked(true);
        haltflag = false;
        d.Form_Activate();
        EXPECT_TRUE(haltflag);
        EXPECT_TRUE(shown->isChecked());
    }
}

TEST_F(Form4Test, TheGaugePresetFollowsTheItemAndTheConnection) {
    // A value that is no number cannot go analog.
    valueText = QStringLiteral("CL - 1");
    gauge8type[9] = 2;
    configureGauge(8, 9);
    form4& d = theform4();
    EXPECT_FALSE(d.analog->isEnabled());
    EXPECT_TRUE(d.digital->isChecked());
    EXPECT_TRUE(d.Frame4->isEnabled());
    EXPECT_TRUE(d.Check1->isEnabled());
    EXPECT_TRUE(d.Frame2->isEnabled());
    EXPECT_EQ(theForm9().ndx3, 9);
    EXPECT_EQ(d.ndx2, 9);
    EXPECT_EQ(listtarget, 9.0);
    EXPECT_EQ(nextform, NextForm::ConfigureItem);

    // A numeric item shows its own kind; without a vehicle no update speed.
    valueText = QStringLiteral("55");
    kxtest::setConnection(korvexa::Connection::None);
    configureGauge(8, 9);
    EXPECT_TRUE(d.analog->isEnabled());
    EXPECT_TRUE(d.analog->isChecked());
    EXPECT_EQ(analogkind, 2);
    EXPECT_FALSE(d.Frame2->isEnabled());
    EXPECT_FALSE(d.slow->isEnabled());

    // Help: the gauge topic off the Tables tab, the table topic on it.
    d.ConfigHelp->click();
    EXPECT_EQ(ui->last(UiCallKind::ShowHelp).number, 7040);
    theform1().SSTab1->setTab(1);
    d.ConfigHelp->click();
    EXPECT_EQ(ui->last(UiCallKind::ShowHelp).number, 6040);
}

}  // namespace
