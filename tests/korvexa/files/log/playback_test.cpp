// Playing a log back: the Open Log File For Playback command and the switch
// question, the playback clock driven tick by tick, the bar's navigation, and
// the table and gauge pages redrawn from the record with their alarms, with
// the fake control decoding scale-only.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QCheckBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/form20.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_reader.h"
#include "korvexa/files/log/playback.h"
#include "korvexa/files/log/playback_display.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/editing_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/agauge.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/pesgoa.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"
#include "tests/support/file_permissions.h"
#include "tests/support/program_fixture.h"

#include <sys/stat.h>

using namespace korvexa;

namespace {

// Codes the fake control decodes: value = raw with the unit, throttle raw / 10.
constexpr int32_t kRpm = 0x0110000C;       // "RPM"
constexpr int32_t kSpeed = 0x0110000D;     // "MPH"
constexpr int32_t kThrottle = 0x01100011;  // "%", raw / 10
constexpr int32_t kCount = 0x01100030;     // unit-less "."
constexpr int32_t kText = 0x01100099;      // a value that is no number
constexpr int32_t kNothing = 0x0110009A;   // the control delivers no record

using Pass = std::vector<std::pair<int32_t, uint64_t>>;

class PlaybackTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        quorin.setDecoder([](const kxtest::FakeQuorin::Conversion& c) {
            if (c.code == kNothing) return kxtest::FakeQuorin::Decoded{};
            std::u16string unit = u".";
            QString value = QString::number(c.raw);
            if (c.code == kRpm) unit = u"RPM";
            if (c.code == kSpeed) unit = u"MPH";
            if (c.code == kThrottle) {
                unit = u"%";
                value = QString::number(c.raw / 10.0);
            }
            if (c.code == kText) value = QStringLiteral("N/A");
            return kxtest::FakeQuorin::Decoded{0, {QString::number(c.code).toStdU16String(), u"0", u"item", unit,
                                                   value.toStdU16String(), QString::number(c.raw).toStdU16String(),
                                                   u"", u"", u"", u""}};
        });
    }

    // The log's passes, each closed, one second apart from 10:00:00.
    static QByteArray entries(const std::vector<Pass>& passes) {
        QByteArray out;
        uint64_t stamp = 3600000;
        for (const Pass& p : passes) {
            for (const auto& [c, r] : p) out += encodeLogEntry(LogEntry{stamp, uint32_t(c), r});
            out += encodeLogEntry(LogEntry{stamp, 0, 0});
            stamp += 100;
        }
        return out;
    }

    // A log of the pages as they are now, then the entries.
    QString writeLog(const QString& name, const QByteArray& body) {
        const QString path = QDir(home.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeConfigSection(captureConfig(), QStringLiteral("1G1JC5444R7252367"), {}, false));
        f.write(body);
        return path;
    }

    // Open Log File For Playback, the file dialog answered with path.
    void openLog(const QString& path) {
        ui->answerFileDialog(QStringLiteral("*.kxl"), path);
        theform1().mnuOpenLOG_Click();
    }

    // Play, then the test drives the ticks itself.
    void play() {
        form1& f = theform1();
        f.Command5_Click(PlaybackBar::Play);
        ASSERT_TRUE(f.Timer1->isActive());
        f.Timer1->setInterval(3600 * 1000);
    }

    int messages(const QString& text) const {
        int n = 0;
        for (const kx::UiCall& c : ui->callsOf(kx::UiCallKind::MsgBox)) n += c.text == text;
        return n;
    }

    QString cell(int page, int row) const {
        const ItemRef item = *ItemRef::table(page, row);
        return TablePageView::of(page)->gridOfRow(row)->TextMatrix(item.gridRow(), 1);
    }

    static void tableRow(int page, int row, int32_t c) {
        const ItemRef item = *ItemRef::table(page, row);
        item.setItem(QString::number(c), QString());
        item.units() = 1;
        tablerowused[row] = row;
    }

    // A gauge slot holding an item as the item list places it, shown as kind
    // (0 readout).
    static void gaugeSlot(int layout, int slot, int32_t c, int kind = GaugeDigital) {
        const ItemRef item = *ItemRef::gauge(layout, slot);
        item.setItem(QString::number(c), QString());
        item.units() = 1;
        item.itemRow() = 0;
        *item.gaugeType() = kind;
        item.cells()[0] = QString::number(c);
    }

    QString sound(const char* name) {
        const QString path = QDir(home.path()).filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        return path;
    }
};

TEST_F(PlaybackTest, PlayShowsOneRecordPerTickThenStopsWithOneMessage) {
    tableRow(0, 0, kThrottle);
    tableRow(2, 13, kSpeed);
    gaugeSlot(4, 0, kSpeed);
    GaugesPerPage[1] = 8;
    gaugeSlot(8, 8, kThrottle);
    const QString log = writeLog(QStringLiteral("trip.kxl"),
                                 entries({{{kThrottle, 100}, {kSpeed, 30}},
                                          {{kThrottle, 200}, {kSpeed, 40}},
                                          {{kThrottle, 300}, {kSpeed, 50}}}));
    form1& f = theform1();
    openLog(log);

    EXPECT_EQ(quorin.count(quorin_ids::DISPID_PlayBack), 1);
    EXPECT_TRUE(PlaybackMode);
    EXPECT_FALSE(haltflag);
    EXPECT_EQ(f.lbllogname->text(), QStringLiteral("trip.kxl"));
    EXPECT_EQ(playfile, log);
    EXPECT_EQ(f.Label21->text(), QStringLiteral("1"));
    EXPECT_EQ(f.Label23->text(), QStringLiteral("4"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("10 %"));
    EXPECT_EQ(f.Timer1->interval(), 500);  // 2 s over 4 records

    play();
    // Record n of the three passes; the fourth, empty, record shows the third
    // on the tables and leaves the gauges as they are.
    const struct {
        const char* rec;
        const char* table0;
        const char* table2;
        const char* gauge4;
        const char* gauge8;
    } ticks[] = {
        {"2", "20 %", "40 MPH", "40MPH", "20%"},
        {"3", "30 %", "50 MPH", "50MPH", "30%"},
        {"4", "30 %", "50 MPH", "50MPH", "30%"},
    };
    for (const auto& t : ticks) {
        f.Timer1_Timer();
        EXPECT_EQ(f.Label21->text(), QLatin1String(t.rec));
        EXPECT_EQ(cell(0, 0), QLatin1String(t.table0)) << t.rec;
        EXPECT_EQ(cell(2, 13), QLatin1String(t.table2)) << t.rec;
        EXPECT_EQ(GaugeSlotView::of(4, 0)->readout()->text(), QLatin1String(t.gauge4)) << t.rec;
        EXPECT_EQ(GaugeSlotView::of(8, 8)->readout()->text(), QLatin1String(t.gauge8)) << t.rec;
    }
    EXPECT_EQ(currec, 4);
    EXPECT_EQ(messages(QStringLiteral("You are at the end of the file")), 0);
    f.Timer1_Timer();
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_EQ(messages(QStringLiteral("You are at the end of the file")), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, QStringLiteral("LOG File"));
    EXPECT_TRUE(haltflag);
    EXPECT_EQ(playstate, PlayState::Playing);
    EXPECT_EQ(currec, 4);
    // No request reached a vehicle: every decode was scale-only.
    for (const auto& c : quorin.calls()) {
        if (c.dispid == quorin_ids::DISPID_EngOrMet) {
            EXPECT_EQ(c.args[2].i, 1);
        }
    }
}

TEST_F(PlaybackTest, StopEndsTheClockAtItsNextTickAndStepsMoveTheRecord) {
    tableRow(0, 0, kSpeed);
    openLog(writeLog(QStringLiteral("trip.kxl"), entries({{{kSpeed, 1}}, {{kSpeed, 2}}, {{kSpeed, 3}}})));
    form1& f = theform1();
    play();
    f.Timer1_Timer();
    EXPECT_EQ(currec, 2);
    f.Command5_Click(PlaybackBar::Stop);
    f.Timer1_Timer();
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_EQ(currec, 2);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);

    f.Command5_Click(PlaybackBar::StepForward);
    EXPECT_EQ(cell(0, 0), QStringLiteral("3 MPH"));
    f.Command5_Click(PlaybackBar::StepForward);  // the last record
    f.Command5_Click(PlaybackBar::StepForward);
    EXPECT_EQ(messages(QStringLiteral("You are at the end of the file")), 1);
    EXPECT_EQ(currec, 4);
    f.Command5_Click(PlaybackBar::StepBack);
    f.Command5_Click(PlaybackBar::StepBack);
    EXPECT_EQ(currec, 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("2 MPH"));
    f.Command5_Click(PlaybackBar::Begin);
    EXPECT_EQ(currec, 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("1 MPH"));

    // At the first record and at record 0 a step back is refused.
    for (double at : {1.0, 0.0}) {
        currec = at;
        ui->clear();
        f.Command5_Click(PlaybackBar::StepBack);
        EXPECT_EQ(messages(QStringLiteral("You are at the beginning of the file")), 1) << at;
        EXPECT_EQ(currec, at);
    }
}

TEST_F(PlaybackTest, BeginningAndEndOfFile) {
    tableRow(0, 0, kSpeed);
    form1& f = theform1();
    // End of File above 1000 records takes the count's last digit for the graph.
    const struct {
        int passes;
        double graphpoint;
        double rnum;
    } cases[] = {{1233, 4, 5}, {999, 77, 9}};
    for (const auto& c : cases) {
        std::vector<Pass> passes(size_t(c.passes), Pass{{kSpeed, 7}});
        openLog(writeLog(QStringLiteral("long.kxl"), entries(passes)));
        graphpoint = 77;
        f.rnum = 9;
        f.Command5_Click(PlaybackBar::End);
        EXPECT_EQ(currec, c.passes + 1);
        EXPECT_EQ(graphrec, c.passes + 1);
        EXPECT_EQ(graphpoint, c.graphpoint) << c.passes;
        EXPECT_EQ(f.rnum, c.rnum) << c.passes;
    }

    // Beginning of File at the first record: refused, yet the markers go back
    // to the start and the clock's flags are cleared.
    f.Command5_Click(PlaybackBar::Begin);
    EXPECT_EQ(currec, 1);
    ui->clear();
    haltflag = true;
    playstate = PlayState::Playing;
    GraphPageView::of(3)->graph()->setProperty(kx::DISPID_PESGOA_MarkerX, QVariantList{0}, 40);
    f.Command5_Click(PlaybackBar::Begin);
    EXPECT_EQ(messages(QStringLiteral("You are at the beginning of the file")), 1);
    EXPECT_FALSE(haltflag);
    EXPECT_EQ(playstate, PlayState::Stopped);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(GraphPageView::of(p)->graph()->property(kx::DISPID_PESGOA_MarkerX, QVariantList{0}).toDouble(), 1.0);
}

TEST_F(PlaybackTest, TicksFeedTheGraphPageOnShow) {
    graphitems[0][0][0] = QString::number(kSpeed);
    graphnames[0] = QStringLiteral("Speed");
    graphunits[0] = QStringLiteral("MPH");
    std::vector<Pass> passes;
    for (uint64_t r = 1; r <= 20; ++r) passes.push_back(Pass{{kSpeed, 10 * r}});
    openLog(writeLog(QStringLiteral("graph.kxl"), entries(passes)));
    ASSERT_TRUE(theForm5().Check1[0]->isChecked());
    form1& f = theform1();
    const kx::PesgoaModel& m = GraphPageView::of(0)->graph()->model();
    EXPECT_EQ(graphpoint, 2);
    play();
    for (int t = 0; t < 3; ++t) f.Timer1_Timer();
    // Record 4 on show: the sweep drew records 1 to 3 at points 2 to 4.
    EXPECT_EQ(graphpoint, 5);
    ASSERT_GT(m.axis(0).y.size(), 4u);
    EXPECT_EQ(m.axis(0).y[2], 10.0);
    EXPECT_EQ(m.axis(0).y[4], 30.0);
    EXPECT_EQ(m.marker().x, 5.0);
    // Every point drawn is a logged value (10 to 200): none at the origin.
    for (size_t i = 0; i < std::min(m.axis(0).x.size(), m.axis(0).y.size()); ++i) {
        if (std::isnan(m.axis(0).y[i])) continue;
        const double y = m.axis(0).y[i];
        EXPECT_TRUE(y >= 10 && y <= 200 && std::fmod(y, 10) == 0) << i << ": " << y;
    }
}

TEST_F(PlaybackTest, DialsAndReadoutsOfTheFourGaugeLayout) {
    gaugeSlot(4, 0, kRpm, GaugeTachometer);
    gaugeSlot(4, 1, kRpm, GaugeSpeedometer);
    gaugeSlot(4, 2, kThrottle);
    gaugeSlot(4, 3, kCount);
    openLog(writeLog(QStringLiteral("dials.kxl"),
                     entries({{{kRpm, 800}, {kRpm, 800}, {kThrottle, 10}, {kCount, 1}},
                              {{kRpm, 3500}, {kRpm, 3500}, {kThrottle, 125}, {kCount, 7}}})));
    theform1().Command5_Click(PlaybackBar::StepForward);
    EXPECT_DOUBLE_EQ(GaugeSlotView::of(4, 0)->dial(GaugeTachometer)->Value(), 3.5);
    EXPECT_DOUBLE_EQ(GaugeSlotView::of(4, 1)->dial(GaugeSpeedometer)->Value(), 3500);
    EXPECT_EQ(GaugeSlotView::of(4, 2)->readout()->text(), QStringLiteral("12.5%"));
    EXPECT_EQ(GaugeSlotView::of(4, 3)->readout()->text(), QStringLiteral("7"));
}

// A gauge slot's "?" shows the help of its item: in playback it is on where
// the log's configuration put an item the log holds, in either layout, and
// off on every other slot, one emptied because the log lacks its item too.
TEST_F(PlaybackTest, TheItemHelpButtonsFollowTheSlotsItems) {
    gaugeSlot(4, 0, kSpeed);
    gaugeSlot(4, 2, kThrottle);  // not in the log
    GaugesPerPage[1] = 8;
    gaugeSlot(8, 9, kRpm);
    const QString log = writeLog(QStringLiteral("trip.kxl"), entries({{{kSpeed, 30}, {kRpm, 800}}}));
    form1& f = theform1();
    f.Command6[2]->setEnabled(true);  // as a reading of its item left it
    openLog(log);
    ASSERT_TRUE(PlaybackMode);

    QStringList on;
    for (int layout : {4, 8})
        for (const GaugeSlotView& v : GaugeSlotView::all(f, layout))
            if (v.helpButton()->isEnabled()) on << QStringLiteral("%1/%2").arg(layout).arg(v.slot());
    EXPECT_EQ(on.join(QLatin1Char(' ')).toStdString(), "4/0 8/9");
}

TEST_F(PlaybackTest, AValueNoDialTakesStopsTheClockWithOneMessage) {
    gaugeSlot(4, 0, kText, GaugeSpeedometer);
    gaugeSlot(4, 1, kRpm, GaugeTachometer);
    GaugesPerPage[1] = 8;
    gaugeSlot(8, 8, kText, GaugeTachometer);
    gaugeSlot(8, 9, kRpm);
    openLog(writeLog(QStringLiteral("text.kxl"), entries({{{kText, 1}, {kRpm, 1000}}, {{kText, 2}, {kRpm, 2000}},
                                                          {{kText, 3}, {kRpm, 3000}}})));
    form1& f = theform1();
    // The first record, shown at the opening, already told it once.
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    ui->clear();
    const double needle = GaugeSlotView::of(4, 1)->dial(GaugeTachometer)->Value();
    play();
    f.Timer1_Timer();
    EXPECT_FALSE(f.Timer1->isActive());
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text,
              QStringLiteral("Value not able to be put in speedometer analog gauge.  Check All Gauges."));
    // The later four-gauge slots wait; the eight-gauge slots are still shown.
    EXPECT_EQ(GaugeSlotView::of(4, 1)->dial(GaugeTachometer)->Value(), needle);
    EXPECT_EQ(GaugeSlotView::of(8, 9)->readout()->text(), QStringLiteral("2000RPM"));
}

TEST_F(PlaybackTest, AlarmsOfTheTablesAndGauges) {
    const QString up = sound("up.wav");
    const QString low = sound("low.wav");
    // One item per place, each a value of 100 in the log's second pass.
    struct Case {
        const char* what;
        ItemRef item;
        const char* upper;
        const char* lower;
        const char* sounds;  // "u" upper, "l" lower
    };
    const Case cases[] = {
        {"table, upper at equality", *ItemRef::table(0, 0), "100", "", "u"},
        {"table, lower at equality", *ItemRef::table(0, 1), "", "100", ""},
        {"table page not on show, its own limits", *ItemRef::table(3, 2), "", "101", "l"},
        {"table, no number", *ItemRef::table(0, 3), "x", "200", "l"},
        {"4-gauge, upper only", *ItemRef::gauge(4, 0), "99.9", "", "u"},
        {"4-gauge, above its lower", *ItemRef::gauge(4, 1), "", "99", ""},
        {"8-gauge, upper only", *ItemRef::gauge(8, 8), "100", "", "u"},
        {"8-gauge, lower only", *ItemRef::gauge(8, 9), "", "100.5", "l"},
    };
    GaugesPerPage[1] = 8;
    Pass first, second;
    for (const Case& c : cases) {
        if (c.item.kind() == ItemKind::Table) tableRow(c.item.page(), c.item.index(), kSpeed);
        else gaugeSlot(c.item.layout(), c.item.slot(), kSpeed);
        *c.item.limit(0) = QLatin1String(c.upper);
        *c.item.limit(1) = QLatin1String(c.lower);
        *c.item.sound(0) = up;
        *c.item.sound(1) = low;
    }
    // A second table page shows the limits of its own row, not those of page 0.
    tablelimits[0][2][1] = QStringLiteral("50");
    openLog(writeLog(QStringLiteral("alarms.kxl"), entries({{{kSpeed, 100}}, {{kSpeed, 100}}, {{kSpeed, 100}}})));
    form1& f = theform1();
    for (const Case& c : cases) {
        ui->clear();
        callmode = CallMode::PlaybackClock;
        // Only this item's page model holds limits while it is drawn.
        currec = 1;
        f.Label21->setText(QStringLiteral("1"));
        if (c.item.kind() == ItemKind::Table) {
            playtable(c.item.page());
        } else if (c.item.layout() == 4) {
            playgaugeslot(4, c.item.slot());
        } else {
            playgaugeslot(8, c.item.slot(), 0);
        }
        QString heard;
        for (const kx::UiCall& s : ui->callsOf(kx::UiCallKind::PlaySound)) {
            if (s.text == up) heard += QLatin1Char('u');
            if (s.text == low) heard += QLatin1Char('l');
        }
        // Page 0's other rows sound too when page 0 is drawn; count this row's.
        if (c.item.kind() == ItemKind::Table && c.item.page() == 0) continue;
        EXPECT_EQ(heard, QLatin1String(c.sounds)) << c.what;
    }
    // Table page 0 alone: rows 0 (upper at 100) and 3 (lower 200) sound, row 1
    // (lower at equality) and row 2 (page 3's limit) do not.
    ui->clear();
    playtable(0);
    ASSERT_EQ(ui->count(kx::UiCallKind::PlaySound), 2);
    EXPECT_EQ(ui->callsOf(kx::UiCallKind::PlaySound)[0].text, up);
    EXPECT_EQ(ui->callsOf(kx::UiCallKind::PlaySound)[1].text, low);

    // Before the clock has run, table rows stay silent.
    ui->clear();
    callmode = CallMode::None;
    playtable(0);
    EXPECT_EQ(ui->count(kx::UiCallKind::PlaySound), 0);
}

TEST_F(PlaybackTest, RowsAndSlotsWithoutAValueKeepWhatTheyShow) {
    tableRow(0, 1, kSpeed);
    openLog(writeLog(QStringLiteral("gaps.kxl"),
                     entries({{{kSpeed, 5}, {kNothing, 1}}, {{kSpeed, 6}, {kNothing, 2}}, {{kSpeed, 7}}})));
    form1& f = theform1();
    // Items put on the pages after the opening: one the control delivers no
    // record for, one the log holds no column for, one the third pass lacks.
    tableRow(0, 0, kNothing);
    tableRow(0, 2, kThrottle);
    gaugeSlot(4, 0, kNothing);
    GaugeSlotView::of(4, 0)->readout()->setText(QStringLiteral("kept"));
    for (int row : {0, 2}) TablePageView::of(0)->setRow(row, QStringLiteral("item"), QStringLiteral("kept"));
    f.Command5_Click(PlaybackBar::StepForward);
    EXPECT_EQ(cell(0, 0), QStringLiteral("kept"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("6 MPH"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("kept"));
    EXPECT_EQ(GaugeSlotView::of(4, 0)->readout()->text(), QStringLiteral("kept"));
    // The third pass holds no value for the second column.
    f.Command5_Click(PlaybackBar::StepForward);
    EXPECT_EQ(cell(0, 1), QStringLiteral("7 MPH"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("kept"));
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

// End of File refills the first points of every curve with the records
// before the end: each curve with its own axis's item, whichever log column
// holds it (the log's columns need not follow the axes).
TEST_F(PlaybackTest, EndOfFileRefillsEachCurveWithItsOwnItem) {
    // Page 0: RPM on axis 0, nothing on axis 1, speed on axis 2 (curve 1);
    // the log holds speed, throttle, RPM in that order.
    const struct {
        int axis;
        int32_t item;
    } axes[] = {{0, kRpm}, {2, kSpeed}};
    for (const auto& a : axes) {
        graphitems[0][a.axis][0] = QString::number(a.item);
        graphnames[a.axis] = QStringLiteral("item");
        graphunits[a.axis] = QStringLiteral("u");
    }
    std::vector<Pass> passes;
    for (uint64_t r = 1; r <= 20; ++r) passes.push_back(Pass{{kSpeed, r}, {kThrottle, 7000 + r}, {kRpm, 1000 + r}});
    openLog(writeLog(QStringLiteral("order.kxl"), entries(passes)));
    form1& f = theform1();
    ASSERT_EQ(f.Label23->text(), QStringLiteral("21"));

    f.Command5_Click(PlaybackBar::End);

    // Points 0 to 10: records 10 to 20 (record 21, after the last pass, is empty).
    const kx::PesgoaModel& m = GraphPageView::of(0)->graph()->model();
    ASSERT_GE(m.axis(0).y.size(), 11u);
    ASSERT_GE(m.axis(1).y.size(), 11u);
    for (int j = 0; j <= 10; ++j) {
        EXPECT_EQ(m.axis(0).y[j], 1010 + j) << j;  // RPM, not the speed of column 0
        EXPECT_EQ(m.axis(1).y[j], 10 + j) << j;    // speed, not the throttle of column 1
    }
}

// A log that is refused, whatever the reason (it cannot be read, its header
// is refused, or the opening cannot take what it holds), changes nothing: the
// log open before stays named, counted, shown, played and exported.
TEST_F(PlaybackTest, ARefusedLogChangesNothing) {
    tableRow(0, 0, kSpeed);
    form1& f = theform1();
    const QString good = writeLog(QStringLiteral("good.kxl"), entries({{{kSpeed, 1}}, {{kSpeed, 2}}, {{kSpeed, 3}}}));
    openLog(good);
    f.Command5_Click(PlaybackBar::StepForward);
    ASSERT_EQ(f.Label21->text(), QStringLiteral("2"));

    QByteArray random;
    for (int i = 0; i < 600; ++i) random += char((i * 37 + 11) % 256);
    const QByteArray whole = encodeConfigSection(captureConfig(), QStringLiteral("1G1JC5444R7252367"), {}, false);
    // Logs that the opening cannot take:
    // - three string-length bytes of the header set to 0xFF: the rest of the
    //   header would be read out of step, and the entries with it;
    // - garbage in place of the item codes: no item of the header is logged;
    // - a first raw value beyond 32 bits, which the control cannot take.
    std::vector<Pass> passes;
    for (int i = 0; i < 40; ++i) passes.push_back({{kSpeed, uint64_t(200 + i)}});
    QByteArray damaged = whole + entries(passes);
    {
        qsizetype pos = parseConfigHeader(whole).end + 3144 + 760 + 80;
        for (int field = 0; field <= 500; ++field) {
            if (field == 300 || field == 400 || field == 500) {
                ASSERT_EQ(damaged[pos], '\0');
                damaged[pos] = char(0xFF);
            }
            pos += 1 + uint8_t(whole[pos]);
        }
        ASSERT_FALSE(parseLogHeader(damaged, QStringLiteral("bad.kxl")).section.ok);
    }
    QByteArray garbageCodes = whole + entries({{{kSpeed, 1}}, {{kSpeed, 2}}});
    for (qsizetype e = whole.size(); e < garbageCodes.size(); e += kLogEntrySize)
        garbageCodes.replace(e + 8, 4, QByteArray("\xDE\xAD\xBE\xEF", 4));
    const QByteArray hugeRaw = whole + entries({{{kSpeed, 0xFFFFFFFFFFull}}, {{kSpeed, 2}}});
    // Entries that no recording writes, after a sound first pass: 0xFF over
    // a later time stamp, and a later item code zeroed (an end of pass that
    // holds the item's value).
    const QByteArray threePasses = whole + entries({{{kSpeed, 1}}, {{kSpeed, 2}}, {{kSpeed, 3}}});
    QByteArray laterStamp = threePasses;
    laterStamp.replace(whole.size() + 4 * kLogEntrySize, 8, QByteArray(8, '\xFF'));
    QByteArray laterCode = threePasses;
    laterCode.replace(whole.size() + 2 * kLogEntrySize + 8, 4, QByteArray(4, '\0'));
    // Passes that leave the first pass's items: pass 2's end damaged into the
    // second item's code (passes 2 and 3 would play as one), pass 2's items
    // swapped.
    QByteArray mergedPasses =
        whole + entries({{{kSpeed, 1}, {kRpm, 800}}, {{kSpeed, 2}, {kRpm, 900}}, {{kSpeed, 3}, {kRpm, 1000}}});
    mergedPasses.replace(whole.size() + 5 * kLogEntrySize + 8, 4,
                         encodeLogEntry(LogEntry{0, uint32_t(kRpm), 0}).mid(8, 4));
    const QByteArray swapped = whole + entries({{{kSpeed, 1}, {kRpm, 800}}, {{kRpm, 900}, {kSpeed, 2}}});
    // A page name that holds a byte Windows-1252 leaves undefined.
    QByteArray undefinedInName = whole + entries({{{kSpeed, 1}}});
    {
        const qsizetype name = undefinedInName.indexOf(QByteArray("\x09User ID 2"));
        ASSERT_GT(name, 0);
        undefinedInName[name + 5] = char(0x81);
    }
    // Names that are no regular file: refused at once, never waited on or read.
    const QString fifo = QDir(home.path()).filePath(QStringLiteral("pipe.kxl"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = QDir(home.path()).filePath(QStringLiteral("folder.kxl"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString badName = QDir(home.path()).filePath(QStringLiteral("bad.kxl"));
    const struct {
        const char* what;
        QByteArray bytes;  // written to bad.kxl; none and no name: no file at all
        const char* message;
        QString name;      // the name chosen instead of bad.kxl
        QString detail;    // the name and the reason, after the message
        bool unreadable = false;  // bad.kxl may not be read by this user
    } cases[] = {
        {"random bytes", random, "Invalid configuration file", {},
         badName + QStringLiteral(": its first line is none of the versions of a configuration this program reads")},
        {"a text file", "Trip notes\r\nMonday: 40 miles\r\n", "Invalid configuration file", {},
         badName + QStringLiteral(": its first line is none of the versions of a configuration this program reads")},
        {"cut inside its header", whole.left(whole.size() / 2), "Invalid configuration file", {},
         badName + QStringLiteral(": it ends inside its configuration, in the update speeds of the table rows")},
        {"string lengths of its header damaged", damaged, "Invalid configuration file", {},
         badName + QStringLiteral(": its configuration is damaged: a text in the alarm limits of the table rows holds "
                                  "unprintable characters")},
        {"garbage in place of item codes", garbageCodes, "Invalid configuration file", {},
         badName + QStringLiteral(": its log entries do not follow its configuration: its first pass logs none of "
                                  "its items")},
        {"an undefined byte in a page name", undefinedInName, "Invalid configuration file", {},
         badName + QStringLiteral(": its configuration is damaged: a text in the page names holds unprintable "
                                  "characters")},
        {"a header and no entry", whole, "Log file is empty, it will be closed.", {},
         badName + QStringLiteral(": it ends with its header, with no log entry")},
        {"a header and part of an entry", whole + entries({{{kSpeed, 1}}}).left(10),
         "Log file is empty, it will be closed.", {},
         badName + QStringLiteral(": it ends 10 bytes after its header, inside its first log entry")},
        {"a later time stamp beyond a day", laterStamp, "error code 84 - 321 Invalid file format", {},
         badName + QStringLiteral(": record 3 (log entry 5) has the time stamp 18446744073709551615, beyond the "
                                  "hundredths of a second in a day")},
        {"a later end of pass that holds a value", laterCode, "error code 84 - 321 Invalid file format", {},
         badName + QStringLiteral(": record 2 (log entry 3) ends a pass but holds the value 2")},
        {"an end of pass damaged into an item's code", mergedPasses, "error code 84 - 321 Invalid file format", {},
         badName + QStringLiteral(": record 2 (log entry 6) holds the item code %1 as item 3 of its pass, past the 2 "
                                  "items of the first pass")
                       .arg(kRpm)},
        {"a pass with its items swapped", swapped, "error code 84 - 321 Invalid file format", {},
         badName + QStringLiteral(": record 2 (log entry 4) holds the item code %1 as item 1 of its pass, where the "
                                  "first pass has the item code %2")
                       .arg(kRpm)
                       .arg(kSpeed)},
        {"a first raw value beyond 32 bits", hugeRaw, "error code 84 - 6 Overflow", {},
         badName + QStringLiteral(": record 1 (log entry 1) holds the raw value 1099511627775 of item (item %1), "
                                  "beyond the largest number the control converts (2147483647)")
                       .arg(kSpeed)},
        {"missing", {}, "error code 84 - 53 ", {}, badName + QStringLiteral(": no such file or directory")},
        {"not readable by this user", whole + entries({{{kSpeed, 1}}}), "error code 84 - 75 ", {},
         badName + QStringLiteral(": permission denied"), true},
        {"a pipe", {}, "error code 84 - 75 ", fifo, fifo + QStringLiteral(" is a named pipe, not a file")},
        {"a device", {}, "error code 84 - 75 ", QStringLiteral("/dev/zero"),
         QStringLiteral("/dev/zero is a device, not a file")},
        {"a folder", {}, "error code 84 - 75 ", folder, folder + QStringLiteral(" is a folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString bad = QDir(home.path()).filePath(QStringLiteral("bad.kxl"));
        QFile::remove(bad);
        if (!c.bytes.isEmpty()) {
            QFile file(bad);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        if (!c.name.isEmpty()) bad = c.name;
        ui->clear();
        quorin.clearCalls();
        haltflag = false;
        if (c.unreadable) {
            ASSERT_TRUE(QFile::setPermissions(bad, QFileDevice::WriteOwner));
            // Root is held to the permission bits as anyone else.
            const kxtest::PermissionBitsHold permissions;
            openLog(bad);
        } else {
            openLog(bad);
        }
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        const QString text = ui->last(kx::UiCallKind::MsgBox).text;
        EXPECT_TRUE(text.contains(QLatin1String(c.message))) << text.toStdString();
        if (!c.detail.isEmpty()) {
            EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n") + c.detail)) << text.toStdString();
        }
        EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
        EXPECT_EQ(f.lbllogname->text(), QStringLiteral("good.kxl"));
        EXPECT_EQ(f.Label21->text(), QStringLiteral("2"));
        EXPECT_EQ(f.Label23->text(), QStringLiteral("4"));
        EXPECT_EQ(playfile, good);
        EXPECT_EQ(currec, 2);
        EXPECT_EQ(cell(0, 0), QStringLiteral("2 MPH"));
        EXPECT_FALSE(haltflag);
        EXPECT_EQ(quorin.count(quorin_ids::DISPID_PlayBack), 0);
        for (int i = 0; i <= 5; ++i) EXPECT_TRUE(f.Command5[i]->isEnabled()) << i;
    }

    // Play goes on with the log still open.
    play();
    f.Timer1_Timer();
    EXPECT_EQ(f.Label21->text(), QStringLiteral("3"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("3 MPH"));
    f.Command5_Click(PlaybackBar::Stop);
    f.Timer1_Timer();

    // Export writes that log, whole.
    theForm6().CommonDialog1.FileTitle = QStringLiteral("good.kxl");
    const QString csv = QDir(home.path()).filePath(QStringLiteral("good.csv"));
    ui->answerFileDialog(QStringLiteral("*.csv"), csv);
    f.mnuLogToComma_Click();
    QFile out(csv);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().count("\r\n"), 4);  // the header line and three passes

    // The log played, put out of reach since: a pipe or a folder in its place
    // is not exported, with the export's message for a file it cannot open.
    for (const bool asPipe : {true, false}) {
        SCOPED_TRACE(asPipe ? "a pipe" : "a folder");
        ASSERT_TRUE(QFile::remove(good) || QDir().rmdir(good));
        if (asPipe) ASSERT_EQ(mkfifo(QFile::encodeName(good).constData(), 0600), 0);
        else ASSERT_TRUE(QDir().mkdir(good));
        ui->clear();
        const QString none = QDir(home.path()).filePath(QStringLiteral("none.csv"));
        ui->answerFileDialog(QStringLiteral("*.csv"), none);
        f.mnuLogToComma_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox).text.contains(QLatin1String("error code M3 - 12 - 75 ")))
            << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
        EXPECT_FALSE(QFile::exists(none));
        EXPECT_EQ(f.Label21->text(), QStringLiteral("3"));
    }
}

// Connected, Yes to the switch with a refused log: the link stays up and the
// bar's go-to-beginning button goes no further, whatever the refusal.
TEST_F(PlaybackTest, ARefusedLogKeepsTheVehicleConnected) {
    form1& f = theform1();
    tableRow(0, 0, kSpeed);
    const QByteArray whole = encodeConfigSection(captureConfig(), QStringLiteral("1G1JC5444R7252367"), {}, false);
    QByteArray laterStamp = whole + entries({{{kSpeed, 1}}, {{kSpeed, 2}}});
    laterStamp.replace(whole.size() + 2 * kLogEntrySize, 8, QByteArray(8, '\xFF'));
    const QString bad = QDir(home.path()).filePath(QStringLiteral("bad.kxl"));
    const struct {
        const char* what;
        QByteArray bytes;
        QString box;
    } files[] = {
        {"an unknown version", "Version 9.99\r\n",
         QStringLiteral("Invalid configuration file\n\n") + bad +
             QStringLiteral(": its first line is none of the versions of a configuration this program reads")},
        {"a header and no entry", whole,
         QStringLiteral("Log file is empty, it will be closed.\n\n") + bad +
             QStringLiteral(": it ends with its header, with no log entry")},
        {"a later time stamp beyond a day", laterStamp,
         kx::standardErrorText(QStringLiteral("84 - "), kx::vbErrInvalidFileFormat,
                               kx::errorDescription(kx::vbErrInvalidFileFormat), kx::ErrorText::WithDescription,
                               bad + QStringLiteral(": record 2 (log entry 3) has the time stamp "
                                                    "18446744073709551615, beyond the hundredths of a second in a "
                                                    "day"))},
    };
    f.LOGPath = bad;
    kxtest::setConnection(korvexa::Connection::Connected);
    for (const auto& file : files) {
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file.bytes);
        out.close();
        for (const char* how : {"menu", "beginning button"}) {
            SCOPED_TRACE(std::string(file.what) + ", " + how);
            haltflag = false;
            quorin.clearCalls();
            ui->clear();
            ui->modalActions.push_back({"Form20", [](QWidget*) { theForm20().Command1->click(); }});
            if (QLatin1String(how) == QLatin1String("menu")) openLog(bad);
            else f.Command5_Click(PlaybackBar::Begin);
            ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
            EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text.toStdString(), file.box.toStdString());
            EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
            EXPECT_EQ(quorin.count(quorin_ids::DISPID_Disconnect), 0);
            EXPECT_EQ(quorin.count(quorin_ids::DISPID_PlayBack), 0);
            EXPECT_FALSE(PlaybackMode);
            EXPECT_FALSE(haltflag);
            for (int i = 0; i <= 5; ++i) EXPECT_FALSE(f.Command5[i]->isEnabled()) << i;
            EXPECT_EQ(f.lbllogname->text(), QString());
            EXPECT_EQ(f.Label23->text(), QString());
            EXPECT_EQ(tableitems[0][0][0], QString::number(kSpeed));
        }
    }
}

// A modal window opened while the log plays holds the clock, whatever its
// kind: the ticks that come while it is open move nothing and show no box
// over it; once it is answered the log plays on from where it was, and at the
// last record the clock's own "You are at the end of the file" comes once,
// after it.
TEST_F(PlaybackTest, TheClockWaitsWhileAModalWindowIsOpen) {
    tableRow(0, 0, kSpeed);
    form1& f = theform1();
    const QString good = writeLog(QStringLiteral("good.kxl"), entries({{{kSpeed, 1}}, {{kSpeed, 2}}, {{kSpeed, 3}}}));
    const QString bad = QDir(home.path()).filePath(QStringLiteral("bad.kxl"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Version 9.99\r\n");
    file.close();

    using Kind = kx::UiCallKind;
    const struct {
        const char* what;
        bool atEnd;  // played from the last record, else from the first
        Kind kind;   // the modal window the command opens
        std::function<void()> command;
        QString box;            // the command's own message, if any
        const char* afterTick;  // the record once the window is answered and the clock ticks
    } cases[] = {
        {"a refused log", true, Kind::MsgBox, [&] { openLog(bad); },
         QStringLiteral("Invalid configuration file\n\n") + bad +
             QStringLiteral(": its first line is none of the versions of a configuration this program reads"),
         "4"},
        {"a step back at the first record", false, Kind::MsgBox,
         [&] { f.Command5_Click(PlaybackBar::StepBack); }, QStringLiteral("You are at the beginning of the file"), "2"},
        {"the Open Log File dialog", true, Kind::FileDialog, [&] { f.mnuOpenLOG_Click(); }, {}, "4"},
        {"the export's file dialog", true, Kind::FileDialog, [&] { f.mnuLogToComma_Click(); }, {}, "4"},
        {"the tab name question", true, Kind::InputBox,
         [&] {
             f.SSTab1->setTab(1);
             f.mnuChangeTabName_Click();
         },
         {}, "4"},
        {"the COM port choice", true, Kind::ShowModal, [&] { f.mnuSetComPort_Click(); }, {}, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openLog(good);
        if (c.atEnd) f.Command5_Click(PlaybackBar::End);
        const QString at = f.Label21->text();
        play();
        ui->clear();
        int ticks = 0;
        ui->whileOpen = [&](Kind) {
            for (; ticks < 3; ++ticks) f.Timer1_Timer();
            EXPECT_EQ(f.Label21->text(), at);
            EXPECT_TRUE(f.Timer1->isActive());
        };
        c.command();
        ui->whileOpen = nullptr;
        EXPECT_GE(ui->count(c.kind), 1);
        EXPECT_EQ(ticks, 3);
        ASSERT_EQ(ui->count(Kind::MsgBox), c.box.isEmpty() ? 0 : 1);
        if (!c.box.isEmpty()) {
            EXPECT_EQ(ui->last(Kind::MsgBox).text, c.box);
        }
        EXPECT_EQ(f.Label21->text(), at);
        EXPECT_EQ(playfile, good);

        f.Timer1_Timer();
        EXPECT_EQ(f.Label21->text(), QLatin1String(c.afterTick));
        EXPECT_EQ(cell(0, 0), QStringLiteral("%1 MPH").arg(c.atEnd ? 3 : 2));
        EXPECT_EQ(messages(QStringLiteral("You are at the end of the file")), c.atEnd ? 1 : 0);
        EXPECT_EQ(f.Timer1->isActive(), !c.atEnd);
        f.Command5_Click(PlaybackBar::Stop);
        f.Timer1_Timer();
    }
}

// Playing a log there is no vehicle to record: the bar's playback buttons
// come on with the log, the record button stays off whichever page holds the
// items.
TEST_F(PlaybackTest, TheRecordButtonStaysOffWhileALogPlays) {
    form1& f = theform1();
    for (int page : {0, 1, 4}) {
        SCOPED_TRACE(page);
        tableRow(page, 0, kSpeed);
        openLog(writeLog(QStringLiteral("trip.kxl"), entries({{{kSpeed, 1}}, {{kSpeed, 2}}})));
        for (int i = 0; i <= 5; ++i) EXPECT_TRUE(f.Command5[i]->isEnabled()) << i;
        EXPECT_FALSE(f.Command5[PlaybackBar::Record]->isEnabled());
        f.SSTab1->setTab(1);
        f.SSTab3->setTab(page);
        EXPECT_FALSE(f.Command5[PlaybackBar::Record]->isEnabled());
        f.SSTab1->setTab(0);
    }
}

// A log with a header and no entry is refused before anything changes: while
// its message is up the log playing keeps its pages, name and counts, and
// afterwards it plays on.
TEST_F(PlaybackTest, ALogWithNoEntryLeavesTheLogPlayingWhole) {
    form1& f = theform1();
    // The empty log was recorded from other pages: another name, another item.
    tabnames[0] = QStringLiteral("Empty");
    tableRow(0, 0, kRpm);
    const QString empty = writeLog(QStringLiteral("empty.kxl"), {});
    tabnames[0] = QStringLiteral("User ID 1");
    tableRow(0, 0, kSpeed);
    std::vector<Pass> passes;
    for (uint64_t i = 1; i <= 328; ++i) passes.push_back({{kSpeed, i}});
    openLog(writeLog(QStringLiteral("long.kxl"), entries(passes)));
    ASSERT_EQ(f.Label23->text(), QStringLiteral("329"));
    play();
    f.Timer1_Timer();
    ASSERT_EQ(f.Label21->text(), QStringLiteral("2"));

    auto expectPlaying = [&] {
        EXPECT_EQ(f.SSTab3->TabCaption(0), QStringLiteral("User ID 1"));
        EXPECT_EQ(tableitems[0][0][0], QString::number(kSpeed));
        EXPECT_EQ(cell(0, 0), QStringLiteral("2 MPH"));
        EXPECT_EQ(f.lbllogname->text(), QStringLiteral("long.kxl"));
        EXPECT_EQ(f.Label21->text(), QStringLiteral("2"));
        EXPECT_EQ(f.Label23->text(), QStringLiteral("329"));
        for (int i = 0; i <= 5; ++i) EXPECT_TRUE(f.Command5[i]->isEnabled()) << i;
    };
    bool seen = false;
    ui->answerMsgBox(QStringLiteral("Log file is empty, it will be closed."), kx::vbOK, [&] {
        seen = true;
        expectPlaying();
    });
    openLog(empty);
    ASSERT_TRUE(seen);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, QStringLiteral("Error"));
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text,
              QStringLiteral("Log file is empty, it will be closed.\n\n") + empty +
                  QStringLiteral(": it ends with its header, with no log entry"));
    expectPlaying();
    EXPECT_EQ(playfile, QDir(home.path()).filePath(QStringLiteral("long.kxl")));
    f.Timer1_Timer();
    EXPECT_EQ(f.Label21->text(), QStringLiteral("3"));
    EXPECT_EQ(cell(0, 0), QStringLiteral("3 MPH"));
}

// Connected: the question comes after the file dialog; nothing changes until
// the user says Yes.
class PlaybackSwitchTest : public PlaybackTest {
protected:
    void connectedNow() {
        kxtest::setConnection(korvexa::Connection::Connected);
        haltflag = false;
    }
};

TEST_F(PlaybackSwitchTest, CancelAndNoChangeNothing) {
    tableRow(0, 0, kSpeed);
    const QString log = writeLog(QStringLiteral("trip.kxl"), entries({{{kSpeed, 1}}}));
    form1& f = theform1();
    connectedNow();
    const bool configMenus = f.mnuOpenCFG->isEnabled();
    quorin.clearCalls();

    ui->cancelFileDialog(QStringLiteral("*.kxl"));
    f.mnuOpenLOG_Click();
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);

    ui->modalActions.push_back({"Form20", [](QWidget*) { theForm20().Command2->click(); }});
    openLog(log);
    EXPECT_EQ(ui->last(kx::UiCallKind::ShowModal).text, QStringLiteral("Form20"));
    EXPECT_TRUE(switchdeclined);

    for (const char* after : {"cancel", "no"}) {
        EXPECT_FALSE(PlaybackMode) << after;
        EXPECT_FALSE(haltflag) << after;
        EXPECT_EQ(quorin.count(quorin_ids::DISPID_PlayBack), 0) << after;
        EXPECT_EQ(quorin.count(quorin_ids::DISPID_Disconnect), 0) << after;
        EXPECT_EQ(f.mnuOpenCFG->isEnabled(), configMenus) << after;
        EXPECT_EQ(f.lbllogname->text(), QString()) << after;
        EXPECT_EQ(f.Label23->text(), QString()) << after;
    }

    // Beginning of File answered No: the button does nothing more and the
    // answer is forgotten.
    ui->modalActions.push_back({"Form20", [](QWidget*) { theForm20().Command2->click(); }});
    f.Command5_Click(PlaybackBar::Begin);
    EXPECT_FALSE(switchdeclined);
    EXPECT_EQ(ui->count(kx::UiCallKind::FileDialog), 2);
    EXPECT_FALSE(PlaybackMode);
}

TEST_F(PlaybackSwitchTest, YesFromTheMenuOrTheEndButtonSwitchesFully) {
    tableRow(0, 0, kSpeed);
    form1& f = theform1();
    const QString chosen = writeLog(QStringLiteral("chosen.kxl"), entries({{{kSpeed, 1}}, {{kSpeed, 2}}}));
    const QString last = writeLog(QStringLiteral("last.kxl"), entries({{{kSpeed, 1}}, {{kSpeed, 2}}, {{kSpeed, 3}}}));
    f.LOGPath = last;
    const QString scratch = scratchConfigPath();

    const struct {
        const char* how;
        const char* opens;
        const char* count;
    } cases[] = {{"menu", "chosen.kxl", "3"}, {"end button", "last.kxl", "4"}};
    for (const auto& c : cases) {
        QFile::remove(scratch);
        quorin.clearCalls();
        PlaybackMode = false;
        connectedNow();
        f.lbllogname->setText(QString());
        ui->modalActions.push_back({"Form20", [](QWidget*) { theForm20().Command1->click(); }});
        if (QLatin1String(c.how) == QLatin1String("menu")) {
            ui->answerFileDialog(QStringLiteral("*.kxl"), chosen);
            f.mnuOpenLOG_Click();
        } else {
            f.Command5_Click(PlaybackBar::End);
        }
        EXPECT_EQ(f.lblyesno->text(), QStringLiteral("NO")) << c.how;
        EXPECT_EQ(quorin.count(quorin_ids::DISPID_Disconnect), 1) << c.how;
        EXPECT_EQ(quorin.count(quorin_ids::DISPID_PlayBack), 1) << c.how;
        EXPECT_TRUE(PlaybackMode) << c.how;
        EXPECT_TRUE(QFile::exists(scratch)) << c.how;
        EXPECT_EQ(f.CFGfile, scratch) << c.how;
        EXPECT_EQ(f.lbllogname->text(), QLatin1String(c.opens)) << c.how;
        EXPECT_EQ(f.Label23->text(), QLatin1String(c.count)) << c.how;
        EXPECT_EQ(f.Label21->text(), QStringLiteral("1")) << c.how;
        EXPECT_TRUE(haltflag) << c.how;
        EXPECT_FALSE(f.mnuOpenCFG->isEnabled()) << c.how;
        for (int i = 0; i <= 5; ++i) EXPECT_TRUE(f.Command5[i]->isEnabled()) << c.how << i;
        EXPECT_FALSE(f.Command5[6]->isEnabled()) << c.how;
    }
}

// A log played after another: the program ends up as when the second log is
// the first one of the run. Nothing of the first log, its pages, catalogue,
// records, position or graph sweep, shows through the second.
class LogAfterLogTest : public PlaybackTest {
protected:
    // A new run of the program in the same program folder.
    void newRun() {
        TearDown();
        SetUp();
    }

    // The program's globals, the texts of the main window's labels and grids,
    // and the points of every graph.
    static QStringList programState() {
        QStringList out = kxtest::programGlobals();
        // The count of catalogue rows decoded over every opening of the run
        // adds up by design; nothing shows it.
        out.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("logpidcnt = ")); });
        out << kxtest::mainWindowTexts();
        for (int p = 0; p < kPages; ++p) {
            const kx::PesgoaModel& m = GraphPageView::of(p)->graph()->model();
            for (int a = 0; a < kGraphAxes; ++a) {
                QStringList ys;
                for (double y : m.axis(a).y) ys << QString::number(y);
                if (!ys.isEmpty()) out << QStringLiteral("graph %1 axis %2: %3").arg(p).arg(a).arg(ys.join(u' '));
            }
            if (m.marker().x) out << QStringLiteral("graph %1 marker at %2").arg(p).arg(*m.marker().x);
        }
        return out;
    }
};

TEST_F(LogAfterLogTest, TheSecondLogPlaysAsIfItWereTheFirst) {
    // The first log: two table rows, a dial and a graph axis, 40 passes.
    tableRow(0, 0, kThrottle);
    tableRow(1, 3, kRpm);
    gaugeSlot(4, 0, kSpeed, 2);
    graphitems[0][0][0] = QString::number(kSpeed);
    graphnames[0] = QStringLiteral("Speed");
    graphunits[0] = QStringLiteral("MPH");
    std::vector<Pass> first;
    for (uint64_t r = 1; r <= 40; ++r) first.push_back({{kThrottle, 10 * r}, {kRpm, 700 + r}, {kSpeed, r}});
    const QString one = writeLog(QStringLiteral("one.kxl"), entries(first));
    // The second: other items on other places, 12 passes.
    newRun();
    tableRow(0, 2, kSpeed);
    gaugeSlot(4, 1, kRpm);
    graphitems[0][0][1] = QString::number(kRpm);
    graphnames[1] = QStringLiteral("RPM");
    graphunits[1] = QStringLiteral("RPM");
    std::vector<Pass> second;
    for (uint64_t r = 1; r <= 12; ++r) second.push_back({{kSpeed, 2 * r}, {kRpm, 900 + r}});
    const QString two = writeLog(QStringLiteral("two.kxl"), entries(second));

    auto playFiveRecords = [this] {
        play();
        for (int t = 0; t < 5; ++t) theform1().Timer1_Timer();
    };
    newRun();
    openLog(two);
    playFiveRecords();
    const QStringList fresh = programState();

    newRun();
    form1& f = theform1();
    openLog(one);
    playFiveRecords();
    f.Command5_Click(PlaybackBar::Stop);
    f.Command5_Click(PlaybackBar::End);
    f.Command5_Click(PlaybackBar::StepBack);
    openLog(two);
    playFiveRecords();
    const QStringList after = programState();

    EXPECT_EQ(kxtest::stateDifferences(fresh, after, "first log of the run", "after another log"), "");
}

}  // namespace
