// Recording on the simulated car, in virtual time: Space writes the header at
// once and locks the window, recording runs from the next pass end on, a
// second Space unlocks at once and the log closes at the pass end; repeated
// and cancelled starts, a disconnect, a header that cannot be written, and a
// recorder killed in the middle of a pass.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/export.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/files/log/logging.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form22.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/vberror.h"
#include "tests/support/live_fixture.h"
#include "tests/support/test_folder.h"

namespace kxtest {
namespace {

using korvexa::form1;
using korvexa::theform1;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The entries after a header of `header` bytes; the rest must be whole entries.
std::vector<korvexa::LogEntry> entriesAfter(const QByteArray& bytes, qsizetype header) {
    EXPECT_EQ((bytes.size() - header) % korvexa::kLogEntrySize, 0) << "whole entries only";
    std::vector<korvexa::LogEntry> out;
    qsizetype pos = header;
    korvexa::LogEntry e;
    while (korvexa::readLogEntryAt(bytes, pos, e) == 3) out.push_back(e);
    return out;
}

// The entries are whole passes of the two items, each closed by its
// end-of-pass entry; answers the number of passes.
size_t expectWholePasses(const std::vector<korvexa::LogEntry>& entries) {
    EXPECT_EQ(entries.size() % 3, 0u);
    for (size_t k = 0; k < entries.size(); ++k) {
        const uint32_t expected[3] = {uint32_t(kEngineSpeed), uint32_t(kVehicleSpeed), 0};
        EXPECT_EQ(entries[k].code, expected[k % 3]) << k;
        if (k % 3 == 2) {
            EXPECT_EQ(entries[k].raw, 0u) << k;
        }
    }
    return entries.size() / 3;
}

bool red(const QWidget* w) { return w->palette().color(QPalette::Window) == QColor(0xFF, 0, 0); }

class RecordingTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        ASSERT_TRUE(dir.exists());
        path = dir.filePath(QStringLiteral("test.kxl"));
    }
    // Connected, two items on table page 0, on the Status tab.
    void prepare() {
        startAndConnect();
        addTableRow(0, 0, kEngineSpeed);
        addTableRow(0, 1, kVehicleSpeed);
    }
    void space() {
        int16_t k = kx::vbKeySpace;
        int16_t s = 0;
        theform1().Form_KeyDown(k, s);
        lastKey = k;
    }
    // Runs the table loop; `step(pass)` runs at every yield with the number
    // of passes ended so far, and ends the loop by returning false.
    void runTable(std::function<bool(int)> step) { runLoop(1, std::move(step)); }
    // The same with the loop of main tab `tab` (1 tables, 2 gauges).
    void runLoop(int tab, std::function<bool(int)> step) {
        int passes = 0;
        int seen = korvexa::cyclecnt;
        bool running = true;
        onYield = [&, step] {
            if (!running) return;
            if (korvexa::cyclecnt != seen) {
                seen = korvexa::cyclecnt;
                ++passes;
            }
            if (!step(passes)) {
                running = false;
                korvexa::haltflag = true;
            }
        };
        theform1().SSTab1->setTab(tab);
        onYield = nullptr;
        ASSERT_FALSE(korvexa::liveLoopRunning());
    }
    const QDir dir{kxtest::testFolder("logs")};
    QString path;
    int16_t lastKey = 0;
};

TEST_F(RecordingTest, SpaceLocksAtOnceAndRecordsWholePassesUntilTheSecondSpace) {
    prepare();
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    EXPECT_EQ(f.lbllogname->text(), QStringLiteral("test.kxl"));
    EXPECT_FALSE(f.Command5[0]->isEnabled());
    EXPECT_EQ(ui->last(kx::UiCallKind::FileDialog).extra, QStringLiteral("All Files (*.*)|*.*|LOG Files (*.kxl)|*.kxl"));
    EXPECT_EQ(ui->last(kx::UiCallKind::FileDialog).number, 42);
    ASSERT_TRUE(QFile::exists(path));

    qsizetype header = -1;
    double startedAt = 0;
    int stopPass = -1;
    runTable([&](int pass) {
        if (pass == 2 && header < 0) {
            startedAt = kx::timer();
            space();
            header = fileBytes(path).size();
            // The header at once, the lock at once, recording at the pass end.
            EXPECT_GT(header, 0);
            EXPECT_EQ(lastKey, 0);
            EXPECT_TRUE(f.startlogging);
            EXPECT_FALSE(f.LOGGING);
            EXPECT_TRUE(red(&f));
            EXPECT_TRUE(red(f.Label8));
            for (int t : {0, 2, 3, 4}) EXPECT_FALSE(f.SSTab1->TabEnabled(t)) << t;
            EXPECT_TRUE(f.SSTab1->TabEnabled(1));
            for (int p = 1; p < 5; ++p) EXPECT_FALSE(f.SSTab3->TabEnabled(p)) << p;
            EXPECT_FALSE(f.mnuPage->menuAction()->isEnabled());
            EXPECT_FALSE(f.mnuLogFile->isEnabled());
            EXPECT_TRUE(f.mnuStartStop->isEnabled());
            EXPECT_FALSE(f.Command3[0]->isEnabled());
            EXPECT_TRUE(f.Command5[5]->isEnabled());
        }
        if (pass == 3) {
            EXPECT_TRUE(f.LOGGING);
        }
        if (pass == 6 && stopPass < 0) {
            stopPass = pass;
            space();
            // Unlocked at once; the log stays open until the pass end.
            EXPECT_FALSE(red(&f));
            for (int t = 0; t < 5; ++t) EXPECT_TRUE(f.SSTab1->TabEnabled(t)) << t;
            for (int p = 0; p < 5; ++p) EXPECT_TRUE(f.SSTab3->TabEnabled(p)) << p;
            EXPECT_TRUE(f.mnuPage->menuAction()->isEnabled());
            EXPECT_FALSE(f.mnuLogToComma->isEnabled());
            EXPECT_TRUE(f.LOGGING);
            EXPECT_TRUE(korvexa::logRecorder().isOpen());
            EXPECT_TRUE(f.LOGfile.isEmpty());
        }
        if (pass == 7) {
            EXPECT_FALSE(f.LOGGING);
            EXPECT_FALSE(korvexa::logRecorder().isOpen());
            return false;
        }
        return true;
    });

    const QByteArray bytes = fileBytes(path);
    const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, path);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.end, header);
    const std::vector<korvexa::LogEntry> entries = entriesAfter(bytes, header);
    EXPECT_EQ(expectWholePasses(entries), 4u);
    ASSERT_FALSE(entries.empty());
    EXPECT_GT(double(entries[0].stamp) / 100.0, startedAt) << "the first entry follows the pass end";
}

TEST_F(RecordingTest, TwoSpacesBeforeThePassEndWriteOneHeader) {
    prepare();
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    qsizetype header = -1;
    runTable([&](int pass) {
        if (pass == 1 && korvexa::updating && header < 0) {
            // No log yet: the dialog opens in the middle of a pass.
            space();
            header = fileBytes(path).size();
            space();
            EXPECT_EQ(fileBytes(path).size(), header);
            EXPECT_TRUE(red(&f));
            EXPECT_EQ(ui->count(kx::UiCallKind::FileDialog), 1);
        }
        if (pass == 2) {
            EXPECT_TRUE(f.LOGGING);
        }
        if (pass == 4) {
            space();
            return false;
        }
        return true;
    });
    // The loop stopped at once after the stop: the log ended with it.
    EXPECT_FALSE(korvexa::logRecorder().isOpen());
    const QByteArray bytes = fileBytes(path);
    EXPECT_EQ(korvexa::parseConfigSection(bytes, path).end, header);
    EXPECT_GE(expectWholePasses(entriesAfter(bytes, header)), 2u);
}

TEST_F(RecordingTest, ACancelledDialogLeavesNothingPending) {
    prepare();
    form1& f = theform1();
    // A cancelled Open Config File leaves a stop request behind; a start
    // drops it.
    f.mnuOpenCFG_Click();
    EXPECT_TRUE(f.stoplogging);
    int cancelledAt = -1;
    runTable([&](int pass) {
        if (pass == 1 && korvexa::updating && cancelledAt < 0) {
            cancelledAt = pass;
            space();  // the file dialog, cancelled
            EXPECT_EQ(lastKey, 0);
            EXPECT_FALSE(f.startlogging);
            EXPECT_FALSE(red(&f));
            EXPECT_TRUE(f.SSTab1->TabEnabled(0));
            EXPECT_TRUE(f.mnuPage->menuAction()->isEnabled());
            EXPECT_EQ(fileBytes(path).size(), 0);
            ui->answerFileDialog(QStringLiteral("*.kxl"), path);
            space();  // chosen this time
            EXPECT_TRUE(red(&f));
            EXPECT_FALSE(f.stoplogging);
        }
        // Recording goes on, not ended by a stale request.
        if (pass >= 2 && pass <= 4) {
            EXPECT_TRUE(f.LOGGING) << pass;
        }
        return pass < 4;
    });
    EXPECT_EQ(ui->count(kx::UiCallKind::FileDialog), 3);
}

// On a table page that holds nothing there is nothing to record: the record
// button and Log > Start/Stop are off, and Space (or the menu's command
// called all the same) does nothing, a log created or not. Once the page
// holds an item they come on, and they go off again at the first pass end
// after its last item is deleted while its loop runs.
TEST_F(RecordingTest, OnAPageWithoutAnItemTheRecordCommandIsOff) {
    startAndConnect();
    form1& f = theform1();
    for (const bool logCreated : {false, true}) {
        SCOPED_TRACE(logCreated ? "a log created" : "no log");
        if (logCreated) {
            ui->answerFileDialog(QStringLiteral("*.kxl"), path);
            f.mnuLogFile_Click();
        }
        f.SSTab1->setTab(1);
        ASSERT_FALSE(korvexa::liveLoopRunning());
        EXPECT_TRUE(f.mnuLogFile->isEnabled());
        EXPECT_FALSE(f.mnuStartStop->isEnabled());
        EXPECT_FALSE(f.Command5[6]->isEnabled());
        ui->clear();
        space();
        EXPECT_EQ(lastKey, 0);
        f.mnuStartStop_Click();
        EXPECT_EQ(ui->count(kx::UiCallKind::FileDialog), 0);
        EXPECT_FALSE(f.startlogging);
        EXPECT_FALSE(red(&f));
        EXPECT_TRUE(f.SSTab1->TabEnabled(0));
        EXPECT_EQ(fileBytes(path).size(), 0);
        f.SSTab1->setTab(0);
    }

    addTableRow(0, 0, kEngineSpeed);
    bool deleted = false;
    runTable([&](int pass) {
        if (pass == 1 && !deleted) {
            deleted = true;  // the command yields while it selects the row
            EXPECT_TRUE(f.mnuStartStop->isEnabled());
            EXPECT_TRUE(f.Command5[6]->isEnabled());
            f.MSndx = 0;
            f.MSHFlexGrid1[0]->setRowSel(0);
            f.mnuDeleteItems_Click();
            EXPECT_TRUE(korvexa::ItemRef::table(0, 0)->code().isEmpty());
        }
        return pass < 3;
    });
    EXPECT_FALSE(f.mnuStartStop->isEnabled());
    EXPECT_FALSE(f.Command5[6]->isEnabled());
    space();
    EXPECT_FALSE(f.startlogging);
    EXPECT_FALSE(red(&f));
}

// A page whose live loop is not running (here its item was placed while none
// ran): Space locks at once, and the second Space lifts the lock again.
TEST_F(RecordingTest, OnAPageWithoutALoopTheSecondSpaceLiftsTheLock) {
    startAndConnect();
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    f.SSTab1->setTab(1);  // an empty table page: no loop runs
    addTableRow(0, 0, kEngineSpeed);
    ASSERT_FALSE(korvexa::liveLoopRunning());
    space();
    EXPECT_TRUE(red(&f));
    EXPECT_FALSE(f.SSTab1->TabEnabled(0));
    space();
    EXPECT_FALSE(red(&f));
    EXPECT_TRUE(f.SSTab1->TabEnabled(0));
    EXPECT_FALSE(f.startlogging);
    EXPECT_FALSE(f.LOGGING);
    EXPECT_FALSE(korvexa::logRecorder().isOpen());
    // The log holds its header alone.
    const QByteArray bytes = fileBytes(path);
    const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.end, bytes.size());
}

// A log recorded on the car, damaged in a copy: a string length of its
// header set to 0xFF would have the rest of the header, and the entries with
// it, read out of step. Opened while the recorded log plays, the copy is
// refused with the file and the reason, and the log playing stays as it was.
// A raw value damaged beyond the first pass opens and plays; the export then
// names the record it cannot convert.
TEST_F(RecordingTest, ADamagedCopyOfARecordedLogIsRefusedWhileTheLogPlays) {
    startAndConnect();
    addTableRow(0, 0, kCoolant);
    addTableRow(0, 1, kEngineSpeed);
    addTableRow(0, 2, kVehicleSpeed);
    addTableRow(0, 3, kLoad);
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    runTable([&](int pass) {
        if (pass == 1 && !f.startlogging && !f.LOGGING) space();
        if (pass == 40 && f.LOGGING && !f.stoplogging) space();
        return pass < 42;
    });
    f.connected_DblClick();
    ASSERT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
    const QByteArray good = fileBytes(path);
    const korvexa::ConfigRead r = korvexa::parseConfigSection(good, path);
    ASSERT_TRUE(r.ok);
    const std::vector<korvexa::LogEntry> entries = entriesAfter(good, r.end);
    ASSERT_EQ(entries.size() % 5, 0u);
    const size_t passes = entries.size() / 5;
    ASSERT_GE(passes, 30u);

    // 0xFF over any string length of the header: refused.
    const qsizetype texts = korvexa::parseConfigHeader(good).end + 786 * 4 + 210 * 4;
    std::vector<qsizetype> lengths;
    for (qsizetype pos = texts; lengths.size() < 795; pos += 1 + uint8_t(good[pos])) lengths.push_back(pos);
    for (const qsizetype at : lengths) {
        if (uint8_t(good[at]) == 0xFF) continue;
        QByteArray damaged = good;
        damaged[at] = char(0xFF);
        EXPECT_FALSE(korvexa::parseLogHeader(damaged, QStringLiteral("bad.kxl")).section.ok) << "length byte at " << at;
    }

    // The recorded log plays.
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuOpenLOG_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    const QString count = QString::number(passes + 1);
    ASSERT_EQ(f.Label23->text(), count);
    f.Command5_Click(korvexa::PlaybackBar::StepForward);
    ASSERT_EQ(f.Label21->text(), QStringLiteral("2"));

    // Through the program: a gauge limit of each layout, the two with a page
    // name, each opened while the log plays.
    const qsizetype limit4 = lengths[20 + 15], limit8 = lengths[20 + 15 + 40 + 7], pageName = lengths[20 + 2];
    const QString bad = dir.filePath(QStringLiteral("bad.kxl"));
    const std::vector<std::vector<qsizetype>> copies = {{limit4}, {limit8}, {pageName, limit4, limit8}};
    for (const std::vector<qsizetype>& at : copies) {
        SCOPED_TRACE(at.size());
        QByteArray damaged = good;
        for (qsizetype a : at) damaged[a] = char(0xFF);
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damaged);
        out.close();
        ui->clear();
        ui->answerFileDialog(QStringLiteral("*.kxl"), bad);
        f.mnuOpenLOG_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        const kx::UiCall box = ui->last(kx::UiCallKind::MsgBox);
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Invalid configuration file\n\n") + bad +
                                        QStringLiteral(": its configuration is damaged: a text in the ")))
            << box.text.toStdString();
        EXPECT_EQ(box.title, QStringLiteral("Configuration file invalid"));
        EXPECT_EQ(f.lbllogname->text(), QStringLiteral("test.kxl"));
        EXPECT_EQ(f.Label21->text(), QStringLiteral("2"));
        EXPECT_EQ(f.Label23->text(), count);
        EXPECT_EQ(korvexa::playfile, path);
        for (int t = 0; t < 5; ++t) EXPECT_EQ(f.SSTab3->TabCaption(t), QStringLiteral("User ID %1").arg(t + 1));
    }

    // The log playing exports whole.
    const QString csv = dir.filePath(QStringLiteral("test.csv"));
    korvexa::theForm6().CommonDialog1.FileTitle = QStringLiteral("test.kxl");
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.csv"), csv);
    f.mnuLogToComma_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_EQ(fileBytes(csv).count("\r\n"), qsizetype(passes + 1));

    // 0xFF x6 over the raw value of the engine speed in pass 30: the copy
    // opens and plays; its export names the record.
    QByteArray damaged = good;
    const long entry = 29 * 5 + 2;
    damaged.replace(r.end + (entry - 1) * korvexa::kLogEntrySize + 12, 6, QByteArray(6, '\xFF'));
    {
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damaged);
    }
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.kxl"), bad);
    f.mnuOpenLOG_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    ASSERT_EQ(korvexa::playfile, bad);
    f.lbllogname->setText(QStringLiteral("bad.kxl"));
    korvexa::theForm6().CommonDialog1.FileTitle = QStringLiteral("bad.kxl");
    ui->answerFileDialog(QStringLiteral("*.csv"), dir.filePath(QStringLiteral("bad.csv")));
    f.mnuLogToComma_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox)
                    .text.endsWith(QStringLiteral("error code M3 - 12 - 6 Overflow\n\n") + bad +
                                   QStringLiteral(": record 30 (log entry %1) holds the raw value 281474976710655 of "
                                                  "Engine Speed (item %2), beyond the largest number the control "
                                                  "converts (2147483647)")
                                       .arg(entry)
                                       .arg(kEngineSpeed)))
        << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.csv"))));
}

// Insert and Delete while a gauge or a graph page is recorded are swallowed,
// as on a table page: no halt of the live loop, no slot chooser, no Graph
// Configure. Every pass of the log is whole, and it opens in Play Back with
// a record per pass and exports a line per pass.
class SwallowedKeyTest : public RecordingTest, public ::testing::WithParamInterface<int> {};

TEST_P(SwallowedKeyTest, InsertAndDeleteWhileRecordingChangeNothingAndHaltNothing) {
    const int tab = GetParam();
    startAndConnect();
    const int32_t items[2] = {kEngineSpeed, kVehicleSpeed};
    for (int i = 0; i < 2; ++i) {
        if (tab == 2) {
            addGaugeSlot(i, items[i]);
        } else {
            korvexa::graphnames[i] = QStringLiteral("item %1").arg(i);
            korvexa::graphunits[i] = QStringLiteral("unit");
            korvexa::graphitems[0][i][0] = QString::number(items[i]);
        }
    }
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    rig->sim.clearLog();
    bool pressed = false, stopped = false;
    // A pass is a poll of the engine speed.
    onYield = [&] {
        const size_t pass = pidRequests(0x0C);
        if (pass == 2 && !f.startlogging && !f.LOGGING) space();
        // In the third recorded pass (on a graph page, whose pass does not
        // yield, between two passes).
        if (pass == 5 && f.LOGGING && !pressed) {
            pressed = true;
            for (int key : {kx::vbKeyInsert, kx::vbKeyDelete}) {
                int16_t k = int16_t(key);
                int16_t shift = 0;
                f.Form_KeyDown(k, shift);
                EXPECT_EQ(k, 0) << key;
                EXPECT_FALSE(korvexa::haltflag) << key;
            }
            EXPECT_FALSE(kx::isLoaded<korvexa::Form22>() && korvexa::theForm22().isVisible());
            EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
            EXPECT_EQ(ui->count(kx::UiCallKind::PopupMenu), 0);
        }
        if (pass == 8 && f.LOGGING && !stopped) {
            stopped = true;
            space();
        }
        if (stopped && !f.LOGGING) korvexa::haltflag = true;
    };
    f.SSTab1->setTab(tab);
    onYield = nullptr;
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(stopped);
    ASSERT_FALSE(korvexa::liveLoopRunning());
    ASSERT_FALSE(korvexa::logRecorder().isOpen());
    // The page keeps its items.
    const QString second = tab == 2 ? korvexa::ItemRef::gauge(4, 1)->code() : korvexa::graphitems[0][1][0];
    EXPECT_EQ(second, QString::number(kVehicleSpeed));

    const QByteArray bytes = fileBytes(path);
    const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, path);
    ASSERT_TRUE(r.ok);
    const size_t passes = expectWholePasses(entriesAfter(bytes, r.end));
    EXPECT_GE(passes, 4u);

    f.connected_DblClick();
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuOpenLOG_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0) << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
    EXPECT_EQ(f.Label23->text(), QString::number(passes + 1));
    const QString csv = dir.filePath(QStringLiteral("test.csv"));
    korvexa::theForm6().CommonDialog1.FileTitle = QStringLiteral("test.kxl");
    ui->answerFileDialog(QStringLiteral("*.csv"), csv);
    f.mnuLogToComma_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0) << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
    const QList<QByteArray> lines = fileBytes(csv).split('\n');
    ASSERT_EQ(lines.size(), qsizetype(passes + 2));  // the header, a line per pass, nothing after the last line end
    for (size_t k = 1; k <= passes; ++k) EXPECT_EQ(lines[qsizetype(k)].count(','), 5) << lines[qsizetype(k)].toStdString();
}

INSTANTIATE_TEST_SUITE_P(GaugeAndGraphPages, SwallowedKeyTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 2 ? "Gauges" : "Graphs");
                         });

TEST_F(RecordingTest, ADisconnectEndsTheRecordingCleanly) {
    prepare();
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    bool disconnected = false;
    runTable([&](int pass) {
        if (pass == 1 && !f.startlogging && !f.LOGGING) space();
        // In the middle of a pass.
        if (pass == 4 && korvexa::updating && !disconnected) {
            disconnected = true;
            f.connected_DblClick();
            EXPECT_FALSE(f.LOGGING);
            EXPECT_FALSE(f.stoplogging);
            EXPECT_FALSE(korvexa::logRecorder().isOpen());
            EXPECT_FALSE(red(&f));
            EXPECT_TRUE(f.SSTab1->TabEnabled(0));
            EXPECT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
        }
        return true;
    });
    EXPECT_TRUE(disconnected);
    const QByteArray bytes = fileBytes(path);
    const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, path);
    ASSERT_TRUE(r.ok);
    const std::vector<korvexa::LogEntry> entries = entriesAfter(bytes, r.end);
    ASSERT_GE(entries.size(), 6u);
    EXPECT_EQ(entries.back().code, 0u) << "the cut pass is closed";
}

TEST_F(RecordingTest, AHeaderThatCannotBeWrittenWithdrawsTheStart) {
    prepare();
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    ASSERT_TRUE(korvexa::logRecorder().isOpen());
    ui->clear();
    runTable([&](int pass) -> bool {
        if (pass == 1 && ui->count(kx::UiCallKind::MsgBox) == 0) {
            // A file size limit far below the header's size: the header's
            // write fails (the process is not stopped for it).
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 1024;
            EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            space();
            ::setrlimit(RLIMIT_FSIZE, &old);
            ::signal(SIGXFSZ, SIG_DFL);
            EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
            EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox).text.contains(QStringLiteral("5 - ")));
            EXPECT_FALSE(f.startlogging);
            EXPECT_FALSE(red(&f));
            EXPECT_TRUE(f.SSTab1->TabEnabled(0));
            EXPECT_FALSE(korvexa::logRecorder().isOpen());
        }
        if (pass == 3) {
            EXPECT_FALSE(f.LOGGING);
            return false;
        }
        return true;
    });
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(fileBytes(path), QByteArray()) << "no part of a header is left";
}

// A log file that cannot be written is said with the recording's "5 - "
// message, its name and the reason: a missing folder, a folder, a device
// reached through a link, a pipe, read or not (none is waited on, emptied or
// written). The log chosen before stays named and open, and the next start
// records into it.
TEST_F(RecordingTest, ALogFileThatCannotBeWrittenIsSaidAndChangesNothing) {
    prepare();
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    ASSERT_EQ(f.lbllogname->text(), QStringLiteral("test.kxl"));
    const QString pipe = dir.filePath(QStringLiteral("pipe.kxl"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The device through a link of the test's own, as a user's zero.kxl.
    const QString zero = dir.filePath(QStringLiteral("zero.kxl"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString missing = dir.filePath(QStringLiteral("missing/other.kxl"));
    const struct {
        const char* what;
        QString name;
        QString reason;  // the detail after the standard text
        bool piped;      // a program reads the pipe meanwhile
    } cases[] = {
        {"missing folder", missing, missing + QStringLiteral(": no such file or directory"), false},
        {"folder", dir.path(), dir.path() + QStringLiteral(" is a folder"), false},
        {"device", zero, zero + QStringLiteral(" is a device, not a file"), false},
        {"pipe", pipe, pipe + QStringLiteral(" is a named pipe, not a file"), false},
        {"pipe read", pipe, pipe + QStringLiteral(" is a named pipe, not a file"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int reader = c.piped ? ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK) : -1;
        ui->clear();
        ui->answerFileDialog(QStringLiteral("*.kxl"), c.name);
        f.mnuLogFile_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        const kx::UiCall box = ui->last(kx::UiCallKind::MsgBox);
        EXPECT_EQ(box.text, kx::standardErrorText(QStringLiteral("5 - "), kx::vbErrPathFileAccess,
                                                  kx::errorDescription(kx::vbErrPathFileAccess),
                                                  kx::ErrorText::WithDescription, c.reason));
        EXPECT_EQ(box.title, kx::kErrorTitle);
        EXPECT_EQ(f.lbllogname->text(), QStringLiteral("test.kxl"));
        EXPECT_EQ(f.LOGfile, path);
        EXPECT_EQ(korvexa::logRecorder().path(), path);
        EXPECT_FALSE(f.startlogging);
        if (reader >= 0) {
            char byte = 0;
            EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
            ::close(reader);
        }
    }
    EXPECT_FALSE(QFile::exists(missing));

    ui->clear();
    runTable([&](int pass) {
        if (pass == 1 && !f.startlogging && !f.LOGGING) space();
        if (pass == 3 && f.LOGGING && !f.stoplogging) space();
        return pass < 4;
    });
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_FALSE(korvexa::logRecorder().isOpen());
    const QByteArray bytes = fileBytes(path);
    const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, path);
    ASSERT_TRUE(r.ok);
    EXPECT_GE(expectWholePasses(entriesAfter(bytes, r.end)), 1u);
}

// A name typed without an extension is the log of that name with ".kxl", the
// file the Open Log dialog lists; a name with an extension is kept as typed.
TEST_F(RecordingTest, ANameTypedWithoutAnExtensionGetsTheLogExtension) {
    prepare();
    form1& f = theform1();
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"trip", "trip.kxl"},
        {"trip.kxl", "trip.kxl"},
        {"Night.KXL", "Night.KXL"},
        {"trip.log", "trip.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = dir.filePath(QLatin1String(c.typed));
        const QString saved = dir.filePath(QLatin1String(c.saved));
        ui->answerFileDialog(QStringLiteral("*.kxl"), typed);
        f.mnuLogFile_Click();
        EXPECT_EQ(f.LOGfile, saved);
        EXPECT_EQ(f.LOGPath, saved);
        EXPECT_EQ(korvexa::logRecorder().path(), saved);
        EXPECT_EQ(f.lbllogname->text(), QLatin1String(c.saved));
        EXPECT_TRUE(QFile::exists(saved));
        if (typed != saved) {
            EXPECT_FALSE(QFile::exists(typed));
        }
        EXPECT_TRUE(korvexa::theForm6().CommonDialog1.DefaultExt.isEmpty());
    }

    // A log recorded under the bare name reads back whole by its own name.
    ui->answerFileDialog(QStringLiteral("*.kxl"), dir.filePath(QStringLiteral("tour")));
    f.mnuLogFile_Click();
    const QString saved = dir.filePath(QStringLiteral("tour.kxl"));
    runTable([&](int pass) {
        if (pass == 1 && !f.startlogging && !f.LOGGING) space();
        if (pass == 3 && f.LOGGING && !f.stoplogging) space();
        return pass < 4;
    });
    const QByteArray bytes = fileBytes(saved);
    const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, saved);
    ASSERT_TRUE(r.ok);
    EXPECT_GE(expectWholePasses(entriesAfter(bytes, r.end)), 1u);
}

// With no log chosen, Space in a pass asks for one; a file that cannot be
// written is said, and nothing starts.
TEST_F(RecordingTest, AStartIntoALogFileThatCannotBeWrittenStartsNothing) {
    prepare();
    form1& f = theform1();
    const QString named = f.lbllogname->text();
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.kxl"), dir.filePath(QStringLiteral("missing/test.kxl")));
    runTable([&](int pass) -> bool {
        if (pass == 1 && korvexa::updating && ui->count(kx::UiCallKind::FileDialog) == 0) {
            space();
            EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
            if (ui->count(kx::UiCallKind::MsgBox) > 0) {
                EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox).text.contains(QStringLiteral("5 - 75")));
            }
            EXPECT_FALSE(f.startlogging);
            EXPECT_FALSE(red(&f));
            EXPECT_TRUE(f.SSTab1->TabEnabled(0));
        }
        return pass < 3;
    });
    EXPECT_FALSE(f.LOGGING);
    EXPECT_EQ(f.lbllogname->text(), named);
    EXPECT_TRUE(f.LOGfile.isEmpty());
    EXPECT_FALSE(korvexa::logRecorder().isOpen());
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
}

// An item that gets no reading in a logged pass is logged with the last raw
// value the car sent for it in this connection, whether or not a recording
// ran then; 0 only for an item never read in this connection. On a gauge
// page: vehicle speed reads 51 and then stops answering, coolant never
// answers, engine speed answers throughout.
TEST_F(RecordingTest, AnItemWithoutAReadingLogsTheLastRawValueTheCarSent) {
    startAndConnect();
    form1& f = theform1();
    addGaugeSlot(0, kVehicleSpeed);
    addGaugeSlot(1, kEngineSpeed);
    addGaugeSlot(2, kCoolant);
    rig->sim.apply("pid 0D 51");
    rig->sim.apply("fault pid 05 negative 22");

    // Records a few passes of the gauge page into `log`; its item entries.
    auto record = [&](const QString& log, const std::function<void(int)>& before) {
        ui->answerFileDialog(QStringLiteral("*.kxl"), log);
        f.mnuLogFile_Click();
        runLoop(2, [&](int pass) {
            before(pass);
            if (pass == 4 && !f.startlogging && !f.LOGGING) space();
            if (pass == 8 && f.LOGGING && !f.stoplogging) space();
            return pass < 10;
        });
        f.SSTab1->setTab(0);
        const QByteArray bytes = fileBytes(log);
        const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, log);
        EXPECT_TRUE(r.ok);
        return entriesAfter(bytes, r.end);
    };
    // The raw values each item was logged with.
    auto rawsOf = [](const std::vector<korvexa::LogEntry>& entries, int32_t code) {
        std::vector<uint64_t> out;
        for (const korvexa::LogEntry& e : entries)
            if (e.code == uint32_t(code)) out.push_back(e.raw);
        return out;
    };

    // Vehicle speed stops answering two passes before the recording starts.
    const std::vector<korvexa::LogEntry> first = record(path, [&](int pass) {
        if (pass == 2) rig->sim.apply("fault pid 0D negative 22");
    });
    ASSERT_FALSE(rawsOf(first, kVehicleSpeed).empty());
    for (uint64_t raw : rawsOf(first, kVehicleSpeed)) EXPECT_EQ(raw, 51u);
    ASSERT_FALSE(rawsOf(first, kCoolant).empty());
    for (uint64_t raw : rawsOf(first, kCoolant)) EXPECT_EQ(raw, 0u) << "never read";
    for (uint64_t raw : rawsOf(first, kEngineSpeed)) EXPECT_GE(raw, 3200u);
    EXPECT_EQ(rawsOf(first, kEngineSpeed).size(), rawsOf(first, kVehicleSpeed).size());

    // Another connection, in which vehicle speed never answers: nothing of
    // the first connection is logged for it. (The connect closes the
    // configuration: the items are placed again.)
    f.connected_DblClick();
    f.unconnected_DblClick();
    ASSERT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    addGaugeSlot(0, kVehicleSpeed);
    addGaugeSlot(1, kEngineSpeed);
    const std::vector<korvexa::LogEntry> second = record(dir.filePath(QStringLiteral("second.kxl")), [](int) {});
    ASSERT_FALSE(rawsOf(second, kVehicleSpeed).empty());
    for (uint64_t raw : rawsOf(second, kVehicleSpeed)) EXPECT_EQ(raw, 0u) << "not read in this connection";
}

// Rows whose raw text the control prints with decimals ("%f": the
// comprehensive component monitor "71.000000", the OBD system "1.000000", an
// enhanced data packet's adaptive spark) are logged with their raw value and
// play back what the page showed.
TEST_F(RecordingTest, RowsWhoseRawTextHasDecimalsPlayBackWhatWasShown) {
    startAndConnect();
    form1& f = theform1();
    rig->sim.apply("monitors 47 65 00");  // comprehensive component monitor incomplete
    const struct {
        int32_t code;
        uint64_t raw;  // 0: not looked at (it moves)
    } rows[] = {
        {0x01100001, 0x47},  // Comprehensive Comp
        {0x0110001C, 1},     // OBD System
        {kEngineSpeed, 0},
        {0x01F30008, 0x8C00},  // Adaptive Spark Compensation (Low RPM), packet 08
    };
    for (int r = 0; r < 4; ++r) addTableRow(0, r, rows[r].code);
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    QString shown[4];
    runTable([&](int pass) {
        if (pass == 2 && !f.startlogging && !f.LOGGING) space();
        if (pass == 5 && f.LOGGING && !f.stoplogging) {
            for (int r = 0; r < 4; ++r) shown[r] = f.MSHFlexGrid1[0]->TextMatrix(r, 1);
            space();
        }
        return pass < 7;
    });
    ASSERT_EQ(shown[0], QStringLiteral("Incomplete"));
    EXPECT_EQ(shown[1], QStringLiteral("OBDII_CA"));

    const QByteArray bytes = fileBytes(path);
    const korvexa::ConfigRead read = korvexa::parseConfigSection(bytes, path);
    ASSERT_TRUE(read.ok);
    const std::vector<korvexa::LogEntry> entries = entriesAfter(bytes, read.end);
    ASSERT_GE(entries.size(), 10u);
    for (size_t k = 0; k < entries.size(); ++k) {
        const size_t place = k % 5;
        if (place == 4) continue;
        EXPECT_EQ(entries[k].code, uint32_t(rows[place].code)) << k;
        if (rows[place].raw != 0) {
            EXPECT_EQ(entries[k].raw, rows[place].raw) << k;
        }
    }

    // Played back: each row as the page showed it (engine speed moves).
    f.connected_DblClick();
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuOpenLOG_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    f.SSTab1->setTab(1);
    f.Command5_Click(korvexa::PlaybackBar::StepForward);
    ASSERT_EQ(f.Label21->text(), QStringLiteral("2"));
    for (int r : {0, 1, 3}) EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(r, 1), shown[r]) << r;
}

TEST_F(RecordingTest, ARecorderKilledInAPassLeavesWholePasses) {
    const QString sizeFile = dir.filePath(QStringLiteral("header"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The recorder: a few passes recorded, then killed halfway through one.
        prepare();
        ui->answerFileDialog(QStringLiteral("*.kxl"), path);
        theform1().mnuLogFile_Click();
        runTable([&](int pass) {
            if (pass == 1 && !theform1().startlogging && !theform1().LOGGING) {
                space();
                QFile out(sizeFile);
                if (out.open(QIODevice::WriteOnly)) out.write(QByteArray::number(fileBytes(path).size()));
            }
            if (pass == 5 && korvexa::updating) ::kill(::getpid(), SIGKILL);
            return pass < 20;
        });
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    const qsizetype header = fileBytes(sizeFile).toLongLong();
    ASSERT_GT(header, 0);
    const QByteArray bytes = fileBytes(path);
    EXPECT_EQ(korvexa::parseConfigSection(bytes, path).end, header);
    // Three passes recorded whole; nothing of the pass under way reached the file.
    EXPECT_EQ(expectWholePasses(entriesAfter(bytes, header)), 3u);
}

}  // namespace
}  // namespace kxtest
