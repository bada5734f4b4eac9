// Alarms of the live passes, with the fake control answering the values:
// limits compared as doubles, armed by the item's own limit, the item's own
// sound, a table row checked against its own page's limits, gauges only on
// their digital readouts.
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/live/alarms.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/agauge.h"
#include "platform/runtime/timing.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_folder.h"

namespace kxtest {
namespace {

using namespace korvexa;

class AlarmTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        form1& f = theform1();
        kxtest::setConnection(korvexa::Connection::Connected);
        quorin.setHandler(quorin_ids::DISPID_GetM22Data, [this](std::vector<kxauto::Arg>& a) {
            FakeQuorin::fillList(a[0].ref, {u"17825805", u"-1", u"Vehicle Speed", u"MPH",
                                            value.toStdU16String(), u"1", u"", u"", u"", u""});
            return kxauto::MethodResult{};
        });
        // Sound files: one beside the configuration file, one in the program
        // folder, one chosen last in this run.
        f.CFGfile = cfgDir.filePath(QStringLiteral("car.kxc"));
        for (const QString& p : {cfgDir.filePath(QStringLiteral("up.wav")), cfgDir.filePath(QStringLiteral("down.wav")),
                                 QDir(home.path()).filePath(QStringLiteral("prog.wav")),
                                 otherDir.filePath(QStringLiteral("last.wav"))}) {
            QFile w(p);
            ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        }
        lastsoundfile = otherDir.filePath(QStringLiteral("last.wav"));
    }

    // One pass of the loop of main tab `tab` (1 table, 2 gauges); `during`
    // runs at every yield of it.
    void onePass(int tab, std::function<void()> during = {}) {
        form1& f = theform1();
        const int start = cyclecnt;
        kx::setYieldHook([this, start, during] {
            now += step;
            if (during) during();
            if (cyclecnt != start) haltflag = true;
        });
        f.SSTab1->setTab(0);
        ui->clear();
        f.SSTab1->setTab(tab);
        kx::setYieldHook({});
    }

    QStringList played() const {
        QStringList out;
        for (const kx::UiCall& c : ui->callsOf(kx::UiCallKind::PlaySound)) out << QFileInfo(c.text).fileName();
        return out;
    }

    QString value;
    const QDir cfgDir{kxtest::testFolder("configuration")};
    const QDir otherDir{kxtest::testFolder("other")};
};

TEST_F(AlarmTest, TableRowsCompareAsDoublesWithTheirOwnLimitsAndSounds) {
    struct Case {
        const char* value;
        const char* upper;
        const char* lower;
        QStringList played;
    };
    const Case cases[] = {
        {"100.4", "100", "", {"up.wav"}},        // no rounding: 100.4 is above 100
        {"100", "100", "", {}},                  // equal is no alarm
        {"10.2", "", "10.5", {"down.wav"}},      // the lower limit keeps its half
        {"10.5", "", "10.5", {}},
        {" 150 ", "1.5e2", "", {}},              // numbers as texts: blanks, exponent
        {"151", "1.5e2", "", {"up.wav"}},
        {"150", "", "", {}},                     // unarmed: no limit
        {"150", "abc", "", {}},                  // unarmed: a limit that is no number
        {"abc", "100", "0", {}},                 // a value that is no number
        {"-5", "-10", "0", {"up.wav", "down.wav"}},
    };
    form1& f = theform1();
    const ItemRef row = *ItemRef::table(0, 0);
    row.setItem(QStringLiteral("17825805"), QString());
    TablePageView::of(0)->setRow(0, QStringLiteral("Vehicle Speed"), QString());
    *row.sound(0) = QStringLiteral("up.wav");
    *row.sound(1) = QStringLiteral("down.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        value = QLatin1String(c.value);
        *row.limit(0) = QLatin1String(c.upper);
        *row.limit(1) = QLatin1String(c.lower);
        onePass(1);
        EXPECT_EQ(played(), c.played);
        EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    }
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 1), QStringLiteral("-5 MPH"));
}

TEST_F(AlarmTest, TheItemsOwnSoundThenTheProgramFolderThenTheLastChosen) {
    struct Case {
        QString entry;
        QString played;  // "" silent
    };
    const QString absolute = otherDir.filePath(QStringLiteral("last.wav"));
    const Case cases[] = {
        {QStringLiteral("up.wav"), QStringLiteral("up.wav")},        // beside the configuration
        {QStringLiteral("/elsewhere/up.wav"), QStringLiteral("up.wav")},  // its name beside it
        {QStringLiteral("prog.wav"), QStringLiteral("prog.wav")},    // the program folder
        {absolute, QStringLiteral("last.wav")},                      // as stored
        {QStringLiteral("gone.wav"), QStringLiteral("last.wav")},    // the last chosen
        {QString(), QStringLiteral("last.wav")},
        {cfgDir.path(), QStringLiteral("last.wav")},                 // a folder is not played
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        EXPECT_EQ(QFileInfo(alarmSoundFile(c.entry)).fileName(), c.played);
    }
    lastsoundfile = otherDir.filePath(QStringLiteral("gone.wav"));
    EXPECT_EQ(alarmSoundFile(QStringLiteral("gone.wav")), QString());

    // Silent alarm: nothing played, nothing said.
    const ItemRef row = *ItemRef::table(0, 0);
    row.setItem(QStringLiteral("17825805"), QString());
    TablePageView::of(0)->setRow(0, QStringLiteral("Vehicle Speed"), QString());
    *row.limit(0) = QStringLiteral("1");
    *row.sound(0) = QStringLiteral("gone.wav");
    value = QStringLiteral("2");
    onePass(1);
    EXPECT_EQ(ui->count(kx::UiCallKind::PlaySound), 0);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

TEST_F(AlarmTest, ARowIsCheckedAgainstThePageItWasPolledFrom) {
    form1& f = theform1();
    for (int page : {0, 1}) {
        const ItemRef row = *ItemRef::table(page, 3);
        row.setItem(QStringLiteral("17825805"), QString());
        TablePageView::of(page)->setRow(3, QStringLiteral("Vehicle Speed"), QString());
    }
    *ItemRef::table(0, 3)->limit(0) = QStringLiteral("500");     // page 0: not exceeded
    *ItemRef::table(1, 3)->limit(0) = QStringLiteral("10");      // page 1: exceeded
    *ItemRef::table(1, 3)->sound(0) = QStringLiteral("up.wav");
    value = QStringLiteral("60");
    // The user shows page 1 while page 0's row is being read.
    onePass(1, [&f] { f.SSTab3->setTab(1); });
    EXPECT_EQ(played(), QStringList());
}

TEST_F(AlarmTest, GaugesAlarmOnTheirDigitalReadoutsOnly) {
    form1& f = theform1();
    const ItemRef slot = *ItemRef::gauge(4, 0);
    slot.setItem(QStringLiteral("17825805"), QString());
    *slot.limit(0) = QStringLiteral("50");
    *slot.sound(0) = QStringLiteral("up.wav");
    GaugeSlotView::of(4, 0)->readout()->setText(QStringLiteral("item"));
    value = QStringLiteral("50.5");
    onePass(2);
    EXPECT_EQ(played(), QStringList{QStringLiteral("up.wav")});
    EXPECT_EQ(f.Label9[0]->text(), QStringLiteral("50.5MPH"));
    EXPECT_EQ(f.Label3[0]->text(), QStringLiteral("Vehicle Speed (MPH)"));

    // Shown on the speedometer: the needle moves, no alarm. (The page switch
    // shows each slot by its kind.)
    *slot.gaugeType() = GaugeSpeedometer;
    GaugeSlotView::of(4, 0)->showKind(GaugeSpeedometer);
    value = QStringLiteral("70");
    onePass(2);
    EXPECT_EQ(played(), QStringList());
    EXPECT_DOUBLE_EQ(f.Speedometer[0]->Value(), 70);
    // A text the tachometer cannot show leaves it as it was.
    *slot.gaugeType() = GaugeTachometer;
    GaugeSlotView::of(4, 0)->showKind(GaugeTachometer);
    value = QStringLiteral("2500");
    onePass(2);
    EXPECT_DOUBLE_EQ(f.Tachometer[0]->Value(), 2.5);
    value = QStringLiteral("n/a");
    onePass(2);
    EXPECT_DOUBLE_EQ(f.Tachometer[0]->Value(), 2.5);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

}  // namespace
}  // namespace kxtest
