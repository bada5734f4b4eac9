// Playback of a log recorded on the simulated car: the switch from realtime
// (No inside the running table loop, then Yes), the ticks of the playback
// clock with the real control decoding scale-only, and the next connect that
// restores the realtime pages from the scratch configuration.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "korvexa/files/config/config_io.h"
#include "korvexa/files/log/form20.h"
#include "korvexa/forms/form21.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/files/log/playback.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "tests/support/live_fixture.h"
#include "tests/support/test_folder.h"

using namespace korvexa;
using kxtest::kCoolant;
using kxtest::kEngineSpeed;
using kxtest::kVehicleSpeed;

namespace {

class PlaybackLiveTest : public kxtest::LiveTest {
protected:
    // The end-of-pass entries of the log at path.
    long passesIn(const QString& path) const {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ((bytes.size() - headerSize) % kLogEntrySize, 0) << "the log holds whole entries";
        long n = 0;
        qsizetype pos = headerSize;
        LogEntry e;
        while (readLogEntryAt(bytes, pos, e) == 3) n += e.code == 0;
        return n;
    }

    // What a table row shows for record r of the buffer, as the control scales it.
    static QString expectedCell(int column, long r) {
        const std::optional<ParameterRecord> rec =
            quorinClient().decodeRecord(1, logdata(column, 0).toInt(), true, logdata(column, r).toInt());
        return rec ? rec->value + QLatin1Char(' ') + rec->unit : QString();
    }

    // Log > Open on the log at path, answering the question whether to
    // switch to playback with Yes or No.
    void openLogAnswering(const QString& path, bool yes) {
        ui->answerFileDialog(QStringLiteral("*.kxl"), path);
        ui->modalActions.push_back({"Form20", [yes](QWidget*) {
                                        if (yes) theForm20().Command1->click();
                                        else theForm20().Command2->click();
                                    }});
        theform1().mnuOpenLOG_Click();
    }

    // Records table page 0 to `path`, and at its fourth pass opens that log
    // for playback, answering Yes. True when the switch was made.
    bool recordThenPlayBack(const QString& path) {
        form1& f = theform1();
        f.LOGfile = path;
        f.LOGPath = path;
        FileNum = 1;
        if (!logRecorder().open(path) || !logRecorder().writeHeader(configSectionBytes())) return false;
        f.LOGGING = true;
        LOGcount = false;
        int passes = 0;
        int seen = cyclecnt;
        bool switched = false;
        onYield = [&] {
            if (cyclecnt == seen) return;
            seen = cyclecnt;
            if (++passes == 4 && !switched) {
                switched = true;
                openLogAnswering(path, true);
            }
            if (passes > 20) haltflag = true;
        };
        f.SSTab1->setTab(1);
        onYield = nullptr;
        return switched;
    }

    qsizetype headerSize = 0;
    const QDir logDir{kxtest::testFolder("logs")};
};

TEST_F(PlaybackLiveTest, ARecordedLogPlaysBackAndTheNextConnectRestoresTheRealtimePages) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kVehicleSpeed);
    addTableRow(1, 0, kCoolant);  // not on show, so not recorded

    // A recording of table page 0 through the live loop's logging side.
    const QString path = logDir.filePath(QStringLiteral("drive.kxl"));
    f.LOGfile = path;
    f.LOGPath = path;
    FileNum = 1;
    const QByteArray header = configSectionBytes();
    headerSize = header.size();
    ASSERT_TRUE(logRecorder().open(path));
    ASSERT_TRUE(logRecorder().writeHeader(header));
    f.LOGGING = true;
    LOGcount = false;

    // Open Log File For Playback while the loop runs: No at the second pass
    // (the loop goes on), Yes at the sixth.
    int passes = 0;
    int seen = cyclecnt;
    bool noAsked = false;
    bool yesAsked = false;
    bool modeAfterNo = true;
    onYield = [&] {
        if (cyclecnt == seen) return;
        seen = cyclecnt;
        ++passes;
        if (passes == 2 && !noAsked) {
            noAsked = true;
            openLogAnswering(path, false);
            modeAfterNo = PlaybackMode;
            EXPECT_FALSE(haltflag);
        } else if (passes == 6 && !yesAsked) {
            yesAsked = true;
            openLogAnswering(path, true);
        }
        if (passes > 20) haltflag = true;
    };
    f.SSTab1->setTab(1);
    onYield = nullptr;
    ASSERT_FALSE(liveLoopRunning());
    ASSERT_TRUE(yesAsked) << "the loop went on after No";
    EXPECT_FALSE(modeAfterNo);

    // Yes closed the link and the recording, and kept the realtime set-up.
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
    EXPECT_FALSE(logRecorder().isOpen());
    EXPECT_FALSE(f.LOGGING);
    EXPECT_TRUE(QFile::exists(scratchConfigPath()));
    EXPECT_EQ(f.CFGfile, scratchConfigPath());
    EXPECT_TRUE(PlaybackMode);
    const long n = passesIn(path);
    ASSERT_GE(n, 4);
    EXPECT_EQ(f.Label23->text(), QString::number(n + 1));
    EXPECT_EQ(f.Label21->text(), QStringLiteral("1"));
    EXPECT_EQ(tableitems[1][0][0], QString()) << "an item the log does not hold leaves the page";

    // Play: one record per tick, the tables showing it (the one before at the
    // empty last record), then one message at the end. No request reaches the car.
    rig->sim.clearLog();
    f.Command5_Click(PlaybackBar::Play);
    ASSERT_TRUE(f.Timer1->isActive());
    f.Timer1->setInterval(3600 * 1000);
    for (long r = 2; r <= n + 1; ++r) {
        f.Timer1_Timer();
        ASSERT_EQ(f.Label21->text(), QString::number(r));
        const long shown = r == n + 1 ? n : r;
        EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 1), expectedCell(0, shown)) << r;
        EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(1, 1), expectedCell(1, shown)) << r;
        // The log's values are its own, not the realtime values the switch left.
        EXPECT_FALSE(f.MSHFlexGrid1[0]->CellDimmed(0, 1)) << r;
    }
    EXPECT_TRUE(f.MSHFlexGrid1[0]->TextMatrix(0, 1).endsWith(QStringLiteral(" RPM")));
    f.Timer1_Timer();
    EXPECT_FALSE(f.Timer1->isActive());
    int atEnd = 0;
    for (const kx::UiCall& c : ui->callsOf(kx::UiCallKind::MsgBox))
        atEnd += c.text == QStringLiteral("You are at the end of the file");
    EXPECT_EQ(atEnd, 1);
    EXPECT_TRUE(haltflag);
    EXPECT_EQ(playstate, PlayState::Playing);
    EXPECT_TRUE(rig->sim.log().empty());

    // The next connect loads the scratch configuration: no VIN, no scan.
    f.unconnected_DblClick();
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    EXPECT_FALSE(PlaybackMode);
    // Only the link's own probe went out, the car's support bitmap (its
    // modules, read before its first parameter is asked), one request of the
    // car's first parameter in the catalogue (that the car answers), and the
    // identification that finds the tool still there before the connect
    // completes.
    EXPECT_EQ(rig->sim.countService(0x09), 0u);
    EXPECT_EQ(pidSequence(), "00 01 ");
    EXPECT_LE(rig->sim.log().size(), 4u);
    EXPECT_EQ(tableitems[0][0][0], QString::number(kEngineSpeed));
    EXPECT_EQ(tableitems[1][0][0], QString::number(kCoolant));
}

// Connected through a remembered configuration whose catalogue is empty, a
// log recorded on a live table, opened with Yes to the switch to playback:
// the next connect has no parameter of the catalogue to ask the car, and asks
// it what every car answers: its support bitmap of service $01 (PID $00),
// and its lamp (CheckMIL).
// The car answers, so it is connected; a car that has fallen silent since is
// not, and Retry connects it once it answers again.
TEST_F(PlaybackLiveTest, BackFromPlaybackWithNoCatalogueTheCarIsAskedItsSupportBitmap) {
    const QString vin = QStringLiteral("1G1JC5444R7252367");  // the default car's
    startProgram();
    form1& f = theform1();
    writeStateFile({QStringLiteral("Version 1.11"), QString(), writeCarConfiguration(vin, {}), vin});
    f.mnuConnected->trigger();
    ASSERT_TRUE(vehicleConnected());
    ASSERT_EQ(supportedarr[0][0], QString()) << "the remembered catalogue is empty";
    addTableRow(0, 0, kEngineSpeed);

    // A recording of table page 0, then Open Log File For Playback, Yes.
    const QString path = logDir.filePath(QStringLiteral("drive.kxl"));
    ASSERT_TRUE(recordThenPlayBack(path));
    ASSERT_TRUE(PlaybackMode);
    ASSERT_EQ(f.CFGfile, scratchConfigPath());

    // F8: the car is asked its support bitmap and lamp, answers, and is connected.
    rig->sim.clearLog();
    ui->clear();
    f.mnuConnected->trigger();
    EXPECT_TRUE(vehicleConnected());
    EXPECT_FALSE(PlaybackMode);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0) << "no lost-communication dialog";
    EXPECT_EQ(rig->sim.countService(0x09), 0u);
    EXPECT_EQ(pidSequence(), "00 01 ");
    EXPECT_EQ(tableitems[0][0][0], QString::number(kEngineSpeed));

    // Back to playback, and the car silent: no answer, nothing connected;
    // Retry, with the car answering again, connects it.
    f.mnuConnected->trigger();
    ASSERT_FALSE(vehicleConnected());
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuOpenLOG_Click();
    ASSERT_TRUE(PlaybackMode);
    ASSERT_EQ(f.CFGfile, scratchConfigPath());
    rig->sim.apply("fault all silence");
    std::vector<QString> reasons;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reasons.push_back(theForm21().Label1->text());
        rig->sim.scenario().faults.clear();
        theForm21().cmdRetry->click();
    }});
    f.mnuConnected->trigger();
    EXPECT_EQ(reasons, std::vector<QString>{QStringLiteral("No Communication With Vehicle")});
    EXPECT_TRUE(vehicleConnected());
}

// The same with a car whose VIN has "F" at positions 2 and 8 (an FF VIN,
// whose lamp the control never asks): back from playback it is connected
// only once it has answered, never while it is silent.
TEST_F(PlaybackLiveTest, BackFromPlaybackACarWithAnFfVinIsConnectedOnlyOnceItAnswered) {
    const QString vin = QStringLiteral("1FAJC54F6R7252367");
    rig->sim.apply("vin " + vin.toStdString());
    startProgram();
    form1& f = theform1();
    writeStateFile({QStringLiteral("Version 1.11"), QString(), writeCarConfiguration(vin, {}), vin});
    f.mnuConnected->trigger();
    ASSERT_TRUE(vehicleConnected());
    ASSERT_EQ(f.lblVIN->text(), vin);
    ASSERT_EQ(supportedarr[0][0], QString()) << "the remembered catalogue is empty";
    addTableRow(0, 0, kEngineSpeed);

    // Playback of a log, switched to from the live table.
    const QString path = logDir.filePath(QStringLiteral("drive.kxl"));
    ASSERT_TRUE(recordThenPlayBack(path));
    ASSERT_TRUE(PlaybackMode);
    ASSERT_EQ(f.CFGfile, scratchConfigPath());

    // The car silent: not connected; Retry, the car answering, connects it
    // after its answer.
    rig->sim.scenario().vehiclePresent = false;  // the tool answers
    rig->sim.clearLog();
    std::vector<QString> reasons;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reasons.push_back(theForm21().Label1->text());
        EXPECT_FALSE(vehicleConnected());
        rig->sim.scenario().vehiclePresent = true;
        rig->sim.clearLog();
        theForm21().cmdRetry->click();
    }});
    f.mnuConnected->trigger();
    EXPECT_EQ(reasons, std::vector<QString>{QStringLiteral("No Communication With Vehicle")});
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(pidSequence().substr(0, 3), "00 ") << "the car's support bitmap asked";
    EXPECT_FALSE(PlaybackMode);
}

// A log with a header and no entry (its recording ended before a pass did),
// chosen while the table loop runs on the car, Yes to the switch: it is
// refused before anything changes. The link stays up and the loop goes on
// reading the car, with no error and no playback button on.
TEST_F(PlaybackLiveTest, ALogWithNoEntryKeepsTheConnectionAndItsLoop) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    const QString path = logDir.filePath(QStringLiteral("empty.kxl"));
    f.LOGfile = path;
    FileNum = 1;
    {
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(configSectionBytes());
    }

    int passes = 0;
    int seen = cyclecnt;
    int passesAfter = 0;
    bool asked = false;
    onYield = [&] {
        if (cyclecnt == seen) return;
        seen = cyclecnt;
        ++passes;
        if (asked) ++passesAfter;
        if (passes == 2 && !asked) {
            asked = true;
            openLogAnswering(path, true);
            rig->sim.clearLog();
        }
        if (passes > 6) haltflag = true;
    };
    f.SSTab1->setTab(1);
    onYield = nullptr;
    ASSERT_TRUE(asked);

    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text, QStringLiteral("Log file is empty, it will be closed.\n\n") +
                                                          path +
                                                          QStringLiteral(": it ends with its header, with no log entry"));
    EXPECT_GE(passesAfter, 4) << "the loop went on";
    EXPECT_GT(rig->sim.countService(0x01), 0u) << "the car is still read";
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    EXPECT_FALSE(PlaybackMode);
    EXPECT_NE(f.CFGfile, scratchConfigPath());
    for (int i = 0; i <= 5; ++i) EXPECT_FALSE(f.Command5[i]->isEnabled()) << i;
    EXPECT_EQ(f.lbllogname->text(), QString());
    EXPECT_EQ(tableitems[0][0][0], QString::number(kEngineSpeed));
}

}  // namespace
