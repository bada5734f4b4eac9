// A car whose modules all answer the functional requests, each with its own
// answer, on the live pages with the real control in virtual time: a live
// value is one module's on every page and in the log, and the lamp after a
// gauge pass is claimed only from what the modules told.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/vberror.h"
#include "platform/runtime/ui_services.h"
#include "quorin/link/link.h"
#include "tests/support/live_fixture.h"
#include "tests/support/test_folder.h"

namespace kxtest {
namespace {

using namespace korvexa;

const QString kTwoModulesVin = QStringLiteral("1G1ZT52875F204631");

class TwoModulesLivePagesTest : public LiveTest {
protected:
    // The car of two modules (the transmission module answering first) with
    // `edits` made to its scenario, before the program starts.
    void useCar(const std::vector<std::pair<std::string, std::string>>& edits) {
        std::string text = scenarioText("two-modules");
        for (const auto& [from, to] : edits) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        rig = std::make_unique<kxsim::Rig>(text);
        ::quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
        ::quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    }

    // Connected through the configuration the state file remembers for this
    // car: no scan, so no support bitmap is read.
    void connectRemembered() {
        startProgram();
        const QString path = writeCarConfiguration(
            kTwoModulesVin, {{kVehicleSpeed, QStringLiteral("Vehicle Speed"), QStringLiteral("MPH")}});
        writeStateFile({QStringLiteral("Version 1.11"), QString(), path, kTwoModulesVin});
        theform1().mnuConnected->trigger();
        ASSERT_TRUE(vehicleConnected());
    }

    // Runs the loop of main tab `tab` for `n` passes, then the Status tab;
    // `seen` is called at every yield.
    void passes(int tab, int n, const std::function<void()>& seen = {}) {
        // The pass counter of the page (it wraps): each change is a pass.
        auto mark = [tab] { return tab == 3 ? graphpoint : double(cyclecnt); };
        double last = mark();
        int done = 0;
        onYield = [&] {
            if (seen) seen();
            if (mark() != last) {
                last = mark();
                if (++done >= n) theform1().SSTab1->setTab(0);
            }
        };
        theform1().SSTab1->setTab(tab);
        onYield = nullptr;
    }

    size_t keepAlives() const {
        size_t n = 0;
        for (const kxsim::LogEntry& e : rig->sim.log())
            n += kxsim::requestKind(e.request.data()).kind == kxsim::RequestKind::KeepAlive;
        return n;
    }
};

class OneModulesValueTest : public TwoModulesLivePagesTest, public ::testing::WithParamInterface<bool> {};

// The engine module says 40 km/h, the transmission (answering first) 90: the
// table row, the gauge, the graph and the log hold the engine's value at
// every pass, whether the connect read the support bitmaps (a scan) or not
// (a remembered configuration, where they are read before the first poll).
// Nothing is asked twice, and no keep-alive is sent.
TEST_P(OneModulesValueTest, EveryPageShowsTheEnginesValue) {
    useCar({{"pid 0D ramp 0 100 period=20", "pid 0D 40"}, {"ecu 18 pid 0D ramp 0 100 period=20", "ecu 18 pid 0D 90"}});
    if (GetParam()) connectRemembered();
    else startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kVehicleSpeed);
    addTableRow(0, 1, kEngineSpeed);
    addGaugeSlot(0, kVehicleSpeed);
    graphnames[0] = QStringLiteral("Vehicle Speed");
    graphunits[0] = QStringLiteral("MPH");
    graphitems[0][0][0] = QString::number(kVehicleSpeed);
    rig->sim.clearLog();

    // The table, recorded.
    const QString path = QDir(kxtest::testFolder("logs")).filePath(QStringLiteral("two.kxl"));
    ASSERT_TRUE(logRecorder().open(path));
    ASSERT_TRUE(logRecorder().writeHeader(QByteArrayLiteral("a log header of 23 bytes")));
    f.LOGGING = true;
    QStringList rows;
    passes(1, 6, [&] {
        const QString cell = f.MSHFlexGrid1[0]->TextMatrix(0, 1);
        if (!cell.isEmpty() && (rows.isEmpty() || rows.back() != cell)) rows << cell;
    });
    f.LOGGING = false;
    logRecorder().close();
    EXPECT_EQ(rows, QStringList{QStringLiteral("25 MPH")});
    // Each poll asked once: after the loop's first reading of the first
    // row, as on a car of one module, the two rows' PIDs in turn. Connected
    // without a scan, the support bitmaps are read before the first poll.
    const std::string table = pidSequence();
    const std::string first = GetParam() ? "00 0D 0D 0C " : "0D 0D 0C ";
    ASSERT_EQ(table.substr(0, first.size()), first);
    EXPECT_EQ(table.find("0D 0D", first.size() - 6), std::string::npos) << table;
    EXPECT_EQ(table.find("0C 0C"), std::string::npos) << table;
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    qsizetype pos = 24;
    LogEntry e;
    int speeds = 0;
    while (readLogEntryAt(bytes, pos, e) == 3)
        if (e.code == kVehicleSpeed) {
            ++speeds;
            EXPECT_EQ(e.raw, 40);
        }
    EXPECT_GE(speeds, 5);

    // The gauge and the graph.
    QStringList readouts;
    const GaugeSlotView slot = *GaugeSlotView::of(4, 0);
    passes(2, 4, [&] {
        const QString t = slot.readout()->text();
        if (!t.isEmpty() && (readouts.isEmpty() || readouts.back() != t)) readouts << t;
    });
    ASSERT_EQ(readouts.size(), 1) << readouts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kx::val(readouts[0]), 25.0);
    QStringList graphed;
    passes(3, 4, [&] {
        if (!graphvalues[0].isEmpty() && (graphed.isEmpty() || graphed.back() != graphvalues[0])) graphed << graphvalues[0];
    });
    ASSERT_EQ(graphed.size(), 1) << graphed.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(kx::val(graphed[0]), 25.0);

    EXPECT_EQ(keepAlives(), 0u);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
}

INSTANTIATE_TEST_SUITE_P(ScanOrRemembered, OneModulesValueTest, ::testing::Bool());

// The lamp after gauge passes: a module silent to the lamp request that it
// never answered lacks it (the engine's lamp off is "MIL OFF"); the engine
// module (its lamp on) refusing it while the transmission's is off tells no
// lamp ("MIL ?").
TEST_F(TwoModulesLivePagesTest, TheLampAfterAGaugePassIsWhatTheModulesTold) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* fault;
        const char* lamp;
    } cases[] = {
        {"the transmission silent to it", {{"\nmil on", "\nmil off"}}, "fault pid 01 silence module=18", "MIL OFF"},
        {"the engine refusing it", {}, "fault pid 01 negative 22 module=10", "MIL ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useCar(c.edits);
        rig->sim.apply(c.fault);
        startAndConnect();
        addGaugeSlot(0, kVehicleSpeed);
        for (int round = 0; round < 2; ++round) {
            passes(2, 3);
            EXPECT_EQ(theform1().EngineLight->text(), QString::fromLatin1(c.lamp));
            EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
        }
        theform1().mnuConnected->trigger();  // disconnect
    }
}

// A module that says its answer is pending ($78) and sends it a second later
// has answered: a gauge pass polling a value it owns shows its value, and the
// lamp check after the pass the lamp it tells, without the dialog, at every
// pass.
TEST_F(TwoModulesLivePagesTest, APendingAnswerToAPollOrTheLampIsWaitedFor) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* fault;
        const char* lamp;
    } cases[] = {
        {"the engine's speed", {}, "fault pid 0D pending 1000 module=10", "MIL ON"},
        {"the engine's lamp", {}, "fault pid 01 pending 1000 module=10", "MIL ON"},
        {"the transmission's lamp on", {{"\nmil on", "\nmil off"}, {"ecu 18 mil off", "ecu 18 mil on"}},
         "fault pid 01 pending 1000 module=18", "MIL ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> edits = c.edits;
        edits.push_back({"pid 0D ramp 0 100 period=20", "pid 0D 40"});
        useCar(edits);
        startAndConnect();
        rig->sim.apply(c.fault);
        addGaugeSlot(0, kVehicleSpeed);
        const GaugeSlotView slot = *GaugeSlotView::of(4, 0);
        for (int round = 0; round < 2; ++round) {
            QStringList readouts;
            passes(2, 3, [&] {
                const QString t = slot.readout()->text();
                if (!t.isEmpty() && (readouts.isEmpty() || readouts.back() != t)) readouts << t;
            });
            ASSERT_FALSE(readouts.isEmpty());
            EXPECT_EQ(kx::val(readouts.back()), 25.0);
            EXPECT_EQ(theform1().EngineLight->text(), QString::fromLatin1(c.lamp));
            EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
        }
        theform1().mnuConnected->trigger();  // disconnect
    }
}

}  // namespace
}  // namespace kxtest
