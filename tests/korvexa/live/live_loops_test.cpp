// The live loops with the real control on the simulated car, in virtual time:
// what the car sends is what the pages show, at the items' update speeds; one
// loop at a time whatever the user clicks meanwhile; lost communication, the
// MIL, and the log entries written during the passes.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <vector>

#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "platform/automation/call_wait.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/vberror.h"
#include "quorin/link/link.h"
#include "tests/support/live_fixture.h"
#include "tests/support/port_line.h"
#include "tests/support/test_folder.h"

namespace kxtest {
namespace {

using korvexa::form1;
using korvexa::theform1;

const QByteArray kHeader = QByteArrayLiteral("a log header of 23 bytes");

// The value the car sent in a service $01 reply for engine speed, in RPM.
std::vector<double> sentEngineSpeeds(const kxsim::Simulator& sim) {
    std::vector<double> out;
    for (const auto& e : sim.log()) {
        if (e.request[4] != 0x01 || e.request[5] != 0x0C || e.request[12] == 0x80 || e.replies.empty()) continue;
        const auto& b = e.replies[0].bytes;
        if (b.size() == 15) out.push_back((b[6] * 256 + b[7]) / 4.0);
    }
    return out;
}

std::vector<double> withoutRepeats(const std::vector<double>& v) {
    std::vector<double> out;
    for (double x : v)
        if (out.empty() || out.back() != x) out.push_back(x);
    return out;
}

// The log's entries after its header.
std::vector<korvexa::LogEntry> entriesOf(const QString& path, qsizetype header) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ((bytes.size() - header) % korvexa::kLogEntrySize, 0) << "the log holds whole entries";
    std::vector<korvexa::LogEntry> out;
    qsizetype pos = header;
    korvexa::LogEntry e;
    while (korvexa::readLogEntryAt(bytes, pos, e) == 3) out.push_back(e);
    return out;
}

class LiveLoopsTest : public LiveTest {
protected:
    // Stops the loop (as a dialog does, through the stop flag) after n passes.
    void stopAfterPasses(int n) {
        passes = 0;
        int seen = korvexa::cyclecnt;
        onYield = [this, n, seen]() mutable {
            if (korvexa::cyclecnt != seen) {
                seen = korvexa::cyclecnt;
                if (++passes == n) korvexa::haltflag = true;
            }
        };
    }
    // A recording under way into a file of the test's own.
    QString startRecording() {
        const QString path = logDir.filePath(QStringLiteral("live.kxl"));
        EXPECT_TRUE(korvexa::logRecorder().open(path));
        EXPECT_TRUE(korvexa::logRecorder().writeHeader(kHeader));
        theform1().LOGGING = true;
        return path;
    }
    int passes = 0;
    const QDir logDir{kxtest::testFolder("logs")};
};

TEST_F(LiveLoopsTest, EngineSpeedFollowsTheCarsRamp) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    rig->sim.clearLog();
    const uint64_t start = rig->clock.nowMs();
    std::vector<double> shown;
    onYield = [&] {
        const QString cell = f.MSHFlexGrid1[0]->TextMatrix(0, 1);
        if (!cell.isEmpty()) shown.push_back(kx::val(cell));
        if (rig->clock.nowMs() > start + 12000) f.SSTab1->setTab(0);
    };
    f.SSTab1->setTab(1);

    ASSERT_FALSE(korvexa::liveLoopRunning());
    EXPECT_TRUE(f.MSHFlexGrid1[0]->TextMatrix(0, 1).endsWith(QStringLiteral(" RPM")));
    // Every value the car sent was shown (to a tenth of an RPM), in order,
    // and nothing else.
    const std::vector<double> sent = withoutRepeats(sentEngineSpeeds(rig->sim));
    shown = withoutRepeats(shown);
    ASSERT_GT(sent.size(), 100u);
    ASSERT_EQ(shown.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_NEAR(shown[i], sent[i], 0.051) << i;
    // The ramp climbs to about 3000 RPM and falls back to about 800.
    EXPECT_GT(*std::max_element(sent.begin(), sent.end()), 2800);
    EXPECT_LT(*std::min_element(sent.begin(), sent.end()), 1000);
    const auto peak = std::max_element(sent.begin(), sent.end()) - sent.begin();
    EXPECT_LT(sent.back(), sent[size_t(peak)]);
}

TEST_F(LiveLoopsTest, UpdateSpeedsAndLogging) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed, 4);
    addTableRow(0, 1, kVehicleSpeed, 2);
    addTableRow(0, 2, kCoolant, 1);

    // Fast on every pass, medium at counts 4 and 9, slow at 4; no MIL poll.
    rig->sim.clearLog();
    stopAfterPasses(10);
    f.SSTab1->setTab(1);
    EXPECT_EQ(passes, 10);
    EXPECT_EQ(pidRequests(0x0C), 10u);
    EXPECT_EQ(pidRequests(0x0D), 2u);
    EXPECT_EQ(pidRequests(0x05), 1u);
    EXPECT_EQ(pidRequests(0x01), 0u);

    // While logging every row is read on every pass, and every pass logged
    // whole: its rows in order, then the end-of-pass entry. The first reading
    // after the log gate opens is dropped and the pass starts again.
    f.SSTab1->setTab(0);
    const QString path = startRecording();
    korvexa::LOGcount = false;
    rig->sim.clearLog();
    stopAfterPasses(10);
    korvexa::haltflag = false;
    f.SSTab1->setTab(1);
    EXPECT_EQ(pidRequests(0x0C), 11u);
    EXPECT_EQ(pidRequests(0x0D), 10u);
    EXPECT_EQ(pidRequests(0x05), 10u);
    korvexa::logRecorder().close();
    const std::vector<korvexa::LogEntry> entries = entriesOf(path, kHeader.size());
    ASSERT_EQ(entries.size(), 40u);
    for (size_t k = 0; k < entries.size(); ++k) {
        const uint32_t expected[4] = {uint32_t(kEngineSpeed), uint32_t(kVehicleSpeed), uint32_t(kCoolant), 0};
        EXPECT_EQ(entries[k].code, expected[k % 4]) << k;
    }
    EXPECT_EQ(entries[3].raw, 0u);
    EXPECT_GT(entries[0].raw, 0u);
}

TEST_F(LiveLoopsTest, ATabSwitchInsideAYieldNeverNests) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kCoolant);
    addGaugeSlot(0, kVehicleSpeed);
    rig->sim.clearLog();
    int maxDepth = 0;
    long long yieldsInSwitch = -1;
    onYield = [&] {
        maxDepth = std::max(maxDepth, korvexa::liveLoopDepth());
        if (f.SSTab1->Tab() == 1 && pidRequests(0x0C) >= 5) {
            const long long before = kx::yieldCount();
            f.SSTab1->setTab(2);  // the user picks the Gauges tab
            yieldsInSwitch = kx::yieldCount() - before;
        }
        if (pidRequests(0x0D) >= 20) f.SSTab1->setTab(0);
    };
    f.SSTab1->setTab(1);

    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(yieldsInSwitch, 0) << "the tab's handler returned without running a loop of its own";
    const std::string seq = pidSequence();
    const auto firstGauge = seq.find("0D");
    ASSERT_NE(firstGauge, std::string::npos);
    EXPECT_EQ(seq.find("0C", firstGauge), std::string::npos) << seq;
    EXPECT_EQ(seq.find("05", firstGauge), std::string::npos) << seq;
    EXPECT_FALSE(korvexa::liveLoopRunning());
}

TEST_F(LiveLoopsTest, SilenceShowsLostCommunicationAndRetryResumesOneLoop) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    rig->sim.clearLog();
    int maxDepth = 0;
    bool silenced = false;
    size_t afterRetry = 0;
    onYield = [&] {
        maxDepth = std::max(maxDepth, korvexa::liveLoopDepth());
        if (!silenced && pidRequests(0x0C) >= 10) {
            silenced = true;
            rig->sim.scenario().vehiclePresent = false;
        }
        if (afterRetry > 0 && pidRequests(0x0C) >= afterRetry + 10) f.SSTab1->setTab(0);
    };
    bool checked = false;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        korvexa::Form21& d = korvexa::theForm21();
        EXPECT_EQ(d.Label1->text(), "Lost Communication With Vehicle");
        EXPECT_TRUE(kx::Visible(f.unconnected));
        EXPECT_FALSE(kx::Visible(f.connected));
        EXPECT_EQ(f.lblyesno->text(), "NO");
        EXPECT_EQ(f.cmdConnect->text(), "CLICK HERE TO CONNECT");
        EXPECT_EQ(f.mnuConnected->text(), "Connect To Vehicle");
        EXPECT_FALSE(f.Command3[0]->isEnabled());
        EXPECT_FALSE(f.Command1[0]->isEnabled());
        EXPECT_FALSE(f.mnuLog->menuAction()->isEnabled());
        EXPECT_TRUE(korvexa::haltflag);
        checked = true;
        rig->sim.scenario().vehiclePresent = true;
        afterRetry = pidRequests(0x0C);
        d.cmdRetry->click();
    }});
    const QString before = f.MSHFlexGrid1[0]->TextMatrix(0, 1);
    f.SSTab1->setTab(1);

    EXPECT_TRUE(checked);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(pidRequests(0x0C), afterRetry + 10) << "the loop went on after Retry, and only one";
    EXPECT_TRUE(kx::Visible(f.connected) || kx::Visible(f.connected2));
    EXPECT_EQ(f.lblyesno->text(), "YES");
    EXPECT_TRUE(f.Command3[0]->isEnabled());
    EXPECT_FALSE(kx::isLoaded<korvexa::Form21>());
    EXPECT_NE(f.MSHFlexGrid1[0]->TextMatrix(0, 1), before);
    EXPECT_FALSE(korvexa::liveLoopRunning());
}

// While the control waits for a car that fell silent, the pointer is the
// hourglass; what the user does and the program queues meanwhile (a Space, a
// queued call) does not run inside the control's call but at the loop's next
// yield, after the pointer came back.
TEST_F(LiveLoopsTest, ACarFallenSilentShowsTheHourglassAndRunsNothingInsideTheWait) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    rig->sim.clearLog();

    // The user, as the control starts to keep the program waiting.
    struct UserDuringTheWait : kxauto::CallWaitListener {
        kxauto::CallWaitListener* cue = nullptr;
        std::function<void()> act;
        void callWaiting(uint64_t ms) override {
            if (act) std::exchange(act, nullptr)();
            cue->callWaiting(ms);
        }
        void callWaitOver() override { cue->callWaitOver(); }
    } user;
    user.cue = korvexa::theForm17().waitCue.get();
    ASSERT_EQ(kxauto::callWaitListener(), user.cue);
    bool queuedRan = false;
    size_t queuedRanAt = 0;
    double keysBefore = -1;
    user.act = [&] {
        keysBefore = f.startstopkey;
        QApplication::postEvent(&f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
        QTimer::singleShot(0, &f, [&] {
            queuedRan = true;
            queuedRanAt = ui->calls().size();
        });
    };
    kxauto::setCallWaitListener(&user);

    onYield = [&] {
        if (pidRequests(0x0C) == 5) {
            rig->sim.scenario().vehiclePresent = false;
            ui->clear();
        }
    };
    size_t dialogAt = 0;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        dialogAt = ui->calls().size();
        EXPECT_EQ(f.startstopkey, keysBefore) << "the Space waited";
        rig->sim.scenario().vehiclePresent = true;
        korvexa::theForm21().cmdRetry->click();
    }});
    onYield = [&, first = onYield] {
        first();
        if (dialogAt > 0 && pidRequests(0x0C) >= 10) f.SSTab1->setTab(0);
    };
    f.SSTab1->setTab(1);
    kxauto::setCallWaitListener(user.cue);
    ASSERT_GT(dialogAt, 0u) << "lost communication was reported";

    // The pointer calls up to the dialog: the hourglass during each call that
    // waited, the pointer back when it returned.
    std::vector<int> pointers;
    for (size_t i = 0; i < dialogAt; ++i)
        if (ui->calls()[i].kind == kx::UiCallKind::MousePointer) pointers.push_back(ui->calls()[i].number);
    ASSERT_GE(pointers.size(), 2u);
    for (size_t i = 0; i < pointers.size(); ++i)
        EXPECT_EQ(pointers[i], i % 2 == 0 ? kx::vbHourglass : kx::vbDefault) << i;
    EXPECT_EQ(ui->calls()[0].kind, kx::UiCallKind::MousePointer) << "nothing else came first";

    // The queued call and the Space ran after the wait, once the pointer was
    // back.
    size_t pointerBack = 0;
    size_t fileDialog = 0;
    for (size_t i = 0; i < ui->calls().size(); ++i) {
        const kx::UiCall& c = ui->calls()[i];
        if (!pointerBack && c.kind == kx::UiCallKind::MousePointer && c.number == kx::vbDefault) pointerBack = i;
        if (!fileDialog && c.kind == kx::UiCallKind::FileDialog) fileDialog = i;
    }
    ASSERT_GT(pointerBack, 0u);
    EXPECT_TRUE(queuedRan);
    EXPECT_GT(queuedRanAt, pointerBack);
    EXPECT_GT(fileDialog, pointerBack) << "the Space asked for a log file after the wait";
    EXPECT_EQ(ui->count(kx::UiCallKind::FileDialog), 1);
}

// A Space on a live page with no log named opens the log's Save As dialog
// whenever it comes: the window system hands it over at whichever yield of
// the loop comes next, inside a pass or between two (after the gauge pass's
// lamp check, after a pass with nothing due). One Space is sent to the
// window's focus control at every yield of a few passes; each is answered by
// its own dialog (cancelled, so the next starts again).
TEST_F(LiveLoopsTest, ASpaceOnALivePageIsNeverLost) {
    struct Case {
        const char* name;
        int tab;
        std::function<void()> items;
    };
    const Case cases[] = {
        {"table page", 1, [this] { addTableRow(0, 0, kEngineSpeed); }},
        {"table page of a slow item", 1, [this] { addTableRow(0, 0, kEngineSpeed, 1); }},
        {"four-gauge page of two gauges", 2,
         [this] {
             addGaugeSlot(0, kVehicleSpeed);
             addGaugeSlot(1, kEngineSpeed);
         }},
    };
    startAndConnect();
    form1& f = theform1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.items();
        ui->clear();
        int sent = 0;
        int yields = 0;
        std::vector<int> lost;  // the yields whose Space opened no dialog
        onYield = [&] {
            if (sent > 0 && ui->count(kx::UiCallKind::FileDialog) < sent) {
                lost.push_back(yields);
                sent = ui->count(kx::UiCallKind::FileDialog);
            }
            if (++yields > 40) {
                korvexa::haltflag = true;
                return;
            }
            QWidget* to = f.focusWidget() ? f.focusWidget() : &f;
            QApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
            ++sent;
        };
        f.SSTab1->setTab(c.tab);
        onYield = nullptr;
        QApplication::processEvents();
        f.SSTab1->setTab(0);
        EXPECT_TRUE(lost.empty()) << "Spaces lost at yields " << ::testing::PrintToString(lost);
        EXPECT_GE(ui->count(kx::UiCallKind::FileDialog), 30);
        EXPECT_FALSE(f.LOGGING);
        EXPECT_FALSE(korvexa::logRecorder().isOpen());
        korvexa::haltflag = false;
    }
}

// The scan tool's device goes away while the table loop runs (its
// pseudo-terminal closed, an adapter unplugged): the lost-communication
// dialog comes at once, far sooner than for a car that only fell silent, and
// says the port is not there. With the tool back, Retry finds it and the loop
// goes on.
TEST_F(LiveLoopsTest, AToolThatGoesAwayIsLostAtOnceAndFoundAgainOnRetry) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    rig->sim.clearLog();

    enum Phase { Running, CarSilent, ToolGone, Back } phase = Running;
    uint64_t lostAt = 0;
    size_t requestsAt = 0;
    uint64_t silentTook = 0, goneTook = 0;
    onYield = [&] {
        const size_t n = pidRequests(0x0C);
        if (phase == Running && n >= 5) {
            phase = CarSilent;
            lostAt = rig->clock.nowMs();
            rig->sim.scenario().vehiclePresent = false;
        } else if (phase == ToolGone && lostAt == 0 && n >= requestsAt + 5) {
            lostAt = rig->clock.nowMs();
            rig->port.hangUp();
        } else if (phase == Back && n >= requestsAt + 5) {
            f.SSTab1->setTab(0);
        }
    };
    auto onDialog = [&](QWidget*) {
        korvexa::Form21& d = korvexa::theForm21();
        EXPECT_EQ(d.Label1->text(), "Lost Communication With Vehicle");
        const uint64_t took = rig->clock.nowMs() - lostAt;
        requestsAt = pidRequests(0x0C);
        if (phase == CarSilent) {
            silentTook = took;
            rig->sim.scenario().vehiclePresent = true;
            phase = ToolGone;
            lostAt = 0;
        } else {
            goneTook = took;
            // The device COM1 names is not there.
            EXPECT_TRUE(kxtest::namesDevice(kxtest::portLine(*d.lblInfo[0]), QString::fromLocal8Bit(qgetenv("QUORIN_COM1")),
                                            QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT))));
            rig->port.plugIn();
            phase = Back;
        }
        d.cmdRetry->click();
    };
    ui->modalActions.push_back({"Form21", onDialog});
    ui->modalActions.push_back({"Form21", onDialog});
    f.SSTab1->setTab(1);

    ASSERT_EQ(phase, Back) << "both losses were reported";
    EXPECT_GT(silentTook, 5000u);
    EXPECT_LT(goneTook, 1000u);
    EXPECT_GE(pidRequests(0x0C), requestsAt + 5) << "the loop went on after Retry";
    EXPECT_TRUE(kx::Visible(f.connected) || kx::Visible(f.connected2));
    EXPECT_FALSE(korvexa::liveLoopRunning());
}

TEST_F(LiveLoopsTest, ExitAfterLostCommunicationEndsCleanlyWithTheLogWhole) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kVehicleSpeed);
    addTableRow(0, 2, kCoolant);
    const QString path = startRecording();
    korvexa::LOGcount = true;
    rig->sim.clearLog();
    onYield = [&] {
        // Silence in the middle of a pass: after the second row of the fourth.
        if (pidRequests(0x0D) >= 4) rig->sim.scenario().vehiclePresent = false;
    };
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        EXPECT_FALSE(f.LOGGING) << "the recording ends before the dialog";
        korvexa::theForm21().cmdExit->click();
    }});
    f.SSTab1->setTab(1);

    EXPECT_TRUE(kx::programEnding());
    EXPECT_FALSE(korvexa::liveLoopRunning());
    EXPECT_FALSE(korvexa::logRecorder().isOpen());
    // Three whole passes, then the two rows of the cut pass closed by an
    // end-of-pass entry.
    const std::vector<korvexa::LogEntry> entries = entriesOf(path, kHeader.size());
    ASSERT_EQ(entries.size(), 3 * 4 + 3u);
    EXPECT_EQ(entries[12].code, uint32_t(kEngineSpeed));
    EXPECT_EQ(entries[13].code, uint32_t(kVehicleSpeed));
    EXPECT_EQ(entries[14].code, 0u);
    EXPECT_EQ(entries[14].raw, 0u);
}

TEST_F(LiveLoopsTest, ClosingTheWindowWhileLiveEndsTheProgramAtOnce) {
    startAndConnect();
    form1& f = theform1();
    addGaugeSlot(0, kVehicleSpeed);
    rig->sim.clearLog();
    size_t pollsAtClose = 0;
    onYield = [&] {
        if (pollsAtClose == 0 && pidRequests(0x0D) >= 5) {
            pollsAtClose = pidRequests(0x0D);
            f.close();
        }
    };
    f.SSTab1->setTab(2);
    EXPECT_TRUE(kx::programEnding());
    EXPECT_FALSE(korvexa::liveLoopRunning());
    EXPECT_EQ(pidRequests(0x0D), pollsAtClose);
}

// A poll the car does not answer, whose retries it refuses, was answered:
// no lost communication, the row shows what a refused row shows (its value
// kept, not current), and it reads again once the car answers it; on the
// table and the gauge page alike.
TEST_F(LiveLoopsTest, ALostPollWhoseRetriesAreRefusedWasAnswered) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kVehicleSpeed);
    addGaugeSlot(0, kEngineSpeed);
    addGaugeSlot(1, kVehicleSpeed);
    const korvexa::GaugeSlotView gauge = *korvexa::GaugeSlotView::of(4, 1);
    const struct {
        const char* name;
        int tab;
        std::function<QString()> value;
        std::function<bool()> current;
    } pages[] = {
        {"table page", 1, [&] { return f.MSHFlexGrid1[0]->TextMatrix(1, 1); },
         [&] { return !f.MSHFlexGrid1[0]->CellDimmed(1, 1); }},
        {"gauge page", 2, [&] { return gauge.readout()->text(); }, [&] { return gauge.valueCurrent(); }},
    };
    for (const char* refusal : {"22", "12"}) {
        for (const auto& page : pages) {
            SCOPED_TRACE(std::string(page.name) + ", refused with " + refusal);
            int dialogs = 0;
            ui->modalActions.push_back({"Form21",
                                        [&](QWidget*) {
                                            ++dialogs;
                                            korvexa::theForm21().cmdRetry->click();
                                        },
                                        true});
            rig->sim.clearLog();
            size_t faultAt = 0;
            QString kept;
            bool refusedShown = false;
            onYield = [&] {
                if (!faultAt && pidRequests(0x0D) >= 3) {
                    kept = page.value();
                    faultAt = pidRequests(0x0D);
                    rig->sim.apply("fault pid 0D silence times=10");
                    rig->sim.apply(std::string("fault pid 0D negative ") + refusal + " after=10 times=2");
                }
                // While the retries are refused: the value kept, shown as not current.
                if (faultAt && pidRequests(0x0D) <= faultAt + 12 && !page.current()) {
                    refusedShown = true;
                    EXPECT_EQ(page.value(), kept);
                }
                if (faultAt && pidRequests(0x0D) >= faultAt + 20) f.SSTab1->setTab(0);
            };
            f.SSTab1->setTab(page.tab);
            onYield = nullptr;
            ui->forgetUnusedAnswers();
            EXPECT_EQ(dialogs, 0) << "lost communication while the car answered";
            EXPECT_FALSE(kx::isLoaded<korvexa::Form21>() && korvexa::theForm21().isVisible());
            EXPECT_TRUE(refusedShown);
            EXPECT_FALSE(page.value().isEmpty());
            EXPECT_TRUE(page.current()) << "read again once answered";
            EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
        }
    }
}

TEST_F(LiveLoopsTest, NegativeRepliesKeepTheRowsValue) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    addTableRow(0, 1, kVehicleSpeed);
    rig->sim.clearLog();
    QString kept;
    onYield = [&] {
        if (kept.isEmpty() && pidRequests(0x0D) >= 3) {
            kept = f.MSHFlexGrid1[0]->TextMatrix(1, 1);
            rig->sim.apply("fault pid 0D negative 12");
        }
        if (pidRequests(0x0D) >= 10) f.SSTab1->setTab(0);
    };
    f.SSTab1->setTab(1);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(1, 1), kept);
    EXPECT_EQ(kx::Trim(korvexa::tablelast[0][1][1]) + QStringLiteral(" MPH"), kept);
    EXPECT_EQ(pidRequests(0x0D), 10u) << "a negative reply is not retried";
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
}

TEST_F(LiveLoopsTest, MilFollowsTheCarAfterGaugePassesOnly) {
    startAndConnect();
    form1& f = theform1();
    addGaugeSlot(0, kVehicleSpeed);
    addTableRow(0, 0, kEngineSpeed);

    // The default car's lamp is on.
    rig->sim.clearLog();
    stopAfterPasses(3);
    f.SSTab1->setTab(2);
    EXPECT_EQ(pidRequests(0x01), 3u);
    EXPECT_EQ(korvexa::milstate, 128);
    EXPECT_EQ(f.EngineLight->text(), "MIL ON");
    EXPECT_TRUE(f.EngineLight->styleSheet().contains(QStringLiteral("#FF0000")));

    rig->sim.apply("mil off");
    stopAfterPasses(1);
    f.SSTab1->setTab(0);
    f.SSTab1->setTab(2);
    EXPECT_EQ(korvexa::milstate, 0);
    EXPECT_EQ(f.EngineLight->text(), "MIL OFF");
    EXPECT_TRUE(f.EngineLight->styleSheet().contains(QStringLiteral("#C0C0C0")));

    // Not in the table loop, and not while logging.
    rig->sim.apply("mil on");
    rig->sim.clearLog();
    stopAfterPasses(5);
    f.SSTab1->setTab(1);
    EXPECT_EQ(pidRequests(0x01), 0u);
    f.SSTab1->setTab(0);
    startRecording();
    stopAfterPasses(5);
    f.SSTab1->setTab(2);
    EXPECT_EQ(pidRequests(0x01), 0u);
    EXPECT_EQ(f.EngineLight->text(), "MIL OFF");
}

// The indicator claims the lamp only from the car's answer: nothing after the
// connect until a gauge pass asks, the lamp on once the car has said, and
// that answer faded once the car is gone.
TEST_F(LiveLoopsTest, TheMilShowsOnlyWhatTheCarSaid) {
    startAndConnect();
    form1& f = theform1();
    EXPECT_EQ(f.EngineLight->text(), "MIL ?") << "not asked yet";
    addGaugeSlot(0, kVehicleSpeed);
    stopAfterPasses(2);
    f.SSTab1->setTab(2);
    EXPECT_EQ(f.EngineLight->text(), "MIL ON");
    EXPECT_TRUE(f.EngineLight->styleSheet().contains(QStringLiteral("#FF0000")));

    // The car falls silent: lost communication, the lamp's answer kept, faded.
    f.SSTab1->setTab(0);
    onYield = nullptr;
    rig->sim.scenario().vehiclePresent = false;
    QString during;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        during = f.EngineLight->text() + QStringLiteral(" ") + f.EngineLight->styleSheet();
        korvexa::theForm21().cmdplayback->click();
    }});
    f.SSTab1->setTab(2);
    EXPECT_TRUE(during.startsWith(QStringLiteral("MIL ON "))) << during.toStdString();
    EXPECT_FALSE(during.contains(QStringLiteral("#FF0000"))) << during.toStdString();
    korvexa::playstate = korvexa::PlayState::Stopped;
}

// A multi-protocol tool switched to family 3 for the car's command link: the
// car answers its lamp on family 1 only, where it is asked after every pass;
// the tool is switched back, and the gauge keeps reading over the command link.
TEST_F(LiveLoopsTest, TheLampOfACarBehindASwitchedToolIsReadAfterEveryPass) {
    rig = std::make_unique<kxsim::Rig>("multiprotocol-switch");
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    startAndConnect();
    form1& f = theform1();
    ASSERT_TRUE(rig->sim.milOn());
    // The car's engine speed, over its family 3 command link.
    int32_t engineSpeed = 0;
    for (const auto& row : korvexa::supportedarr)
        if (row[2] == QStringLiteral("Engine Speed")) engineSpeed = row[0].toInt();
    ASSERT_NE(engineSpeed, 0);
    addGaugeSlot(0, engineSpeed);
    rig->sim.clearLog();
    stopAfterPasses(3);
    f.SSTab1->setTab(2);
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(pidRequests(0x01), 3u) << "asked after every pass";
    EXPECT_EQ(f.EngineLight->text(), "MIL ON");
    EXPECT_EQ(korvexa::milReading, korvexa::MilReading::Current);
    EXPECT_EQ(rig->sim.toolFamily(), 3);
    EXPECT_TRUE(korvexa::GaugeSlotView::of(4, 0)->valueCurrent());
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
}

// A gauge page without items runs no gauge loop, however it is reached: from
// the table loop through the window's activation (which asks for the loop of
// the tab on show), from nothing, or when the page on show is emptied.
TEST_F(LiveLoopsTest, AGaugePageWithoutItemsRunsNoLoopHoweverReached) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    rig->sim.clearLog();
    // A loop that does run on the empty page is stopped after a few MIL polls.
    bool switched = false;
    onYield = [&] {
        if (!switched && pidRequests(0x0C) >= 3) {
            switched = true;
            f.SSTab1->setTab(2);
            f.Form_Activate();
        }
        if (pidRequests(0x01) >= 5) korvexa::haltflag = true;
    };
    f.SSTab1->setTab(1);
    EXPECT_TRUE(switched);
    EXPECT_EQ(pidRequests(0x01), 0u) << pidSequence();
    EXPECT_FALSE(korvexa::liveLoopRunning());

    // Asked for with no loop running.
    onYield = [&] {
        if (pidRequests(0x01) >= 5) korvexa::haltflag = true;
    };
    korvexa::haltflag = false;
    f.realGauge();
    EXPECT_EQ(pidRequests(0x01), 0u);

    // The loop of a page with an item ends once its last item is deleted.
    addGaugeSlot(0, kVehicleSpeed);
    rig->sim.clearLog();
    onYield = [&] {
        if (pidRequests(0x0D) == 3) korvexa::ItemRef::gauge(4, 0)->clearItem();
        if (pidRequests(0x01) >= 10) korvexa::haltflag = true;
    };
    korvexa::haltflag = false;
    f.realGauge();
    EXPECT_EQ(pidRequests(0x0D), 3u);
    EXPECT_LE(pidRequests(0x01), 3u);
    EXPECT_FALSE(korvexa::liveLoopRunning());
}

TEST_F(LiveLoopsTest, ALoopWantedDuringATroubleCodeReadStartsWhenTheLinkIsFree) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed);
    f.SSTab1->setTab(4);
    rig->sim.clearLog();
    bool switched = false;
    size_t pollsDuringRead = 0;
    onYield = [&] {
        if (!switched) {
            switched = true;
            f.SSTab1->setTab(1);  // the user picks the Table tab while the codes are read
        }
    };
    f.ReReadDTC_Click();
    pollsDuringRead = pidRequests(0x0C);
    EXPECT_EQ(pollsDuringRead, 0u);
    EXPECT_GE(rig->sim.countService(0x03), 1u);

    // Released: the table loop starts from the event loop.
    onYield = [&] {
        if (pidRequests(0x0C) >= 5) f.SSTab1->setTab(0);
    };
    QCoreApplication::processEvents();
    EXPECT_EQ(pidRequests(0x0C), 5u);
    EXPECT_FALSE(korvexa::liveLoopRunning());
}

}  // namespace
}  // namespace kxtest
