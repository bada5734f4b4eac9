// A car whose modules all answer the functional requests, each with its own
// answer, on the live pages with the real control in virtual time: a live
// value is one module's on every page and in the log, and the lamp after a
// gauge pass is claimed only from what the modules told.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/sstab.h"
#include "platform/runtime/forms.h"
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

struct ReadingCar;

class TwoModulesLivePagesTest : public LiveTest {
protected:
    // Connected to `car` through its remembered configuration, `fault`
    // meeting the modules' reading, its rows on the first Table page: the
    // texts each row showed over `n` passes, each change once. Each
    // lost-communication dialog is counted (`lostDialogs`) and retried.
    std::vector<QStringList> rowsOverPasses(const ReadingCar& car, const char* fault, int n);
    int lostDialogs = 0;
    // Each row of `car` showed one text, its owner's value.
    static void expectOwnersValues(const ReadingCar& car, const std::vector<QStringList>& seen);
    // No keep-alive and no dialog came; then disconnected.
    void expectNoStallAndDisconnect() {
        EXPECT_EQ(keepAlives(), 0u);
        EXPECT_EQ(lostDialogs, 0);
        ui->dropAnswers();
        theform1().mnuConnected->trigger();
    }

    // The car of two modules (the transmission module answering first), or
    // the shipped car `name`, with `edits` made to its scenario, before the
    // program starts.
    void useCar(const std::vector<std::pair<std::string, std::string>>& edits, const char* name = "two-modules") {
        std::string text = scenarioText(name);
        for (const auto& [from, to] : edits) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        rig = std::make_unique<kxsim::Rig>(text);
        ::quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
        ::quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    }

    // Connected through the configuration the state file remembers for the
    // car of `vin`: no scan, so no support bitmap is read. `fault`, when
    // given, is applied once connected: it meets the modules' reading, at
    // the first poll.
    void connectRemembered(const QString& vin = kTwoModulesVin, const std::string& fault = {}) {
        startProgram();
        const QString path =
            writeCarConfiguration(vin, {{kVehicleSpeed, QStringLiteral("Vehicle Speed"), QStringLiteral("MPH")}});
        writeStateFile({QStringLiteral("Version 1.11"), QString(), path, vin});
        theform1().mnuConnected->trigger();
        if (!fault.empty()) rig->sim.apply(fault);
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
    // without a scan, the support bitmaps are read before the first poll:
    // the functional reading, then the transmission's bitmap asked alone.
    const std::string table = pidSequence();
    const std::string first = GetParam() ? "00 00 0D 0D 0C " : "0D 0D 0C ";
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

// The lamp after gauge passes: a module silent to the lamp request whose
// bitmap does not mark it lacks it (the engine's lamp off is "MIL OFF"); the engine
// module (its lamp on) refusing it while the transmission's is off tells no
// lamp ("MIL ?").
TEST_F(TwoModulesLivePagesTest, TheLampAfterAGaugePassIsWhatTheModulesTold) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* fault;
        const char* lamp;
    } cases[] = {
        {"the transmission silent to it", {{"\nmil on", "\nmil off"}, {"ecu 18 mil off", "ecu 18 mil off\necu 18 lacks 01.01"}},
         "", "MIL OFF"},
        {"the engine refusing it", {}, "fault pid 01 negative 22 module=10", "MIL ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useCar(c.edits);
        if (*c.fault) rig->sim.apply(c.fault);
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

// The engine module's reply to the lamp request late twice or three times:
// its answer to the functional request comes while it is asked alone (its
// answer alone after the next request). That late answer is its lamp, on:
// at no time of three gauge passes does the label claim the other module's
// lamp off as the car's, and it ends on, with no dialog. The same on the
// family 3 car of two units.
TEST_F(TwoModulesLivePagesTest, TheEnginesLateLampAnswerIsItsLamp) {
    for (const char* car : {"two-modules", "family3-two-units"})
        for (const char* fault : {"fault pid 01 late times=2 module=10", "fault pid 01 late times=3 module=10"}) {
            SCOPED_TRACE(std::string(car) + ", " + fault);
            useCar({}, car);
            startAndConnect();
            addGaugeSlot(0, kVehicleSpeed);
            rig->sim.apply(fault);
            const int dialogsAtConnect = ui->count(kx::UiCallKind::ShowModal);  // the family 3 car's VIN entry
            QStringList labels;
            passes(2, 3, [&] {
                const QString t = theform1().EngineLight->text();
                if (labels.isEmpty() || labels.back() != t) labels << t;
            });
            EXPECT_FALSE(labels.contains(QStringLiteral("MIL OFF"))) << labels.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(theform1().EngineLight->text(), QStringLiteral("MIL ON"));
            EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), dialogsAtConnect);
            theform1().mnuConnected->trigger();  // disconnect
        }
}

// The engine module (the owner of both gauges' values and the only module
// whose bitmap marks the lamp) answering only with other PIDs' echoes: its
// polls get no valid reply, nor does the lamp check at the pass end, which
// closes the round of the pass's items. The dialog comes at the end of the
// first pass, and again at the end of the Retry's pass while the module is
// still so; with the car whole again, the Retry reads on connected.
TEST_F(TwoModulesLivePagesTest, ALampCheckWithoutAValidReplyEndsALostPass) {
    useCar({}, "lacking-module");
    startAndConnect();
    addGaugeSlot(0, kVehicleSpeed);
    addGaugeSlot(1, kEngineSpeed);
    rig->sim.apply("fault all wrong-echo module=10");
    auto speedPolls = [&] {
        size_t n = 0;
        for (const kxsim::LogEntry& e : rig->sim.log()) n += e.request[4] == 0x01 && e.request[5] == 0x0D;
        return n;
    };
    std::vector<size_t> pollsAtDialogs;
    for (int n = 0; n < 2; ++n)
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            pollsAtDialogs.push_back(speedPolls());
            if (pollsAtDialogs.size() == 2) rig->sim.scenario().faults.clear();
            theForm21().cmdRetry->click();
        }});
    const size_t before = speedPolls();
    passes(2, 2);
    ui->dropAnswers();
    ASSERT_EQ(pollsAtDialogs.size(), 2u);
    EXPECT_EQ(pollsAtDialogs[0] - before, 1u);
    EXPECT_EQ(pollsAtDialogs[1] - pollsAtDialogs[0], 1u);
    EXPECT_TRUE(vehicleConnected());
}


// ---- the modules' reading -------------------------------------------------

// The cars of two and three modules with fixed values: vehicle speed and
// engine speed in the engine module (40 km/h, 2000 RPM) and the transmission
// (90 km/h, 1500 RPM), each its own; fuel pressure in the transmission alone
// (MAP in the body module alone). The rows' values as the engine module and
// the owners give them, and the stored codes of every module.
struct ReadingCar {
    const char* name;
    QString vin;
    std::string order;  // the car's functional order
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::pair<int32_t, double>> rows;
    QStringList stored;
};

const ReadingCar kReadingCars[] = {
    {"two-modules",
     kTwoModulesVin,
     "functional=18,10",
     {{"ecu 18 pid 0D ramp 0 100 period=20", "ecu 18 pid 0D 90\necu 18 pid 0C 6000"},
      {"pid 0D ramp 0 100 period=20", "pid 0D 40"},
      {"pid 0C ramp 3200 12000 period=10", "pid 0C 8000"}},
     {{kVehicleSpeed, 25}, {kEngineSpeed, 2000}, {0x0110000A, 43.5}},
     {"P0301", "P0420", "P0171", "P0174", "P0700", "P0715"}},
    {"three-modules",
     QStringLiteral("2G1WF52E1Y9213578"),
     "functional=28,10,18",
     {{"ecu 18 pid 0D ramp 0 80 period=16", "ecu 18 pid 0D 90\necu 18 pid 0C 6000"},
      {"pid 0D ramp 0 100 period=20", "pid 0D 40"},
      {"pid 0C ramp 3200 12000 period=10", "pid 0C 8000"}},
     {{kVehicleSpeed, 25}, {kEngineSpeed, 2000}, {0x0110000A, 39.2}, {0x0110000B, 11.8}},
     {"P0300", "P0302", "P0325", "P0700", "P0730", "P0741", "P0751", "C0035", "C0040"}},
};

std::vector<QStringList> TwoModulesLivePagesTest::rowsOverPasses(const ReadingCar& car, const char* fault, int n) {
    std::vector<QStringList> seen(car.rows.size());
    useCar(car.edits, car.name);
    lostDialogs = 0;
    ui->modalActions.push_back({"Form21", [this](QWidget*) {
        ++lostDialogs;
        theForm21().cmdRetry->click();
    }});
    connectRemembered(car.vin, fault);
    if (!vehicleConnected()) return seen;
    form1& f = theform1();
    for (size_t r = 0; r < car.rows.size(); ++r) addTableRow(0, int(r), car.rows[r].first);
    passes(1, n, [&] {
        for (size_t r = 0; r < car.rows.size(); ++r) {
            const QString cell = f.MSHFlexGrid1[0]->TextMatrix(int(r), 1);
            if (!cell.isEmpty() && (seen[r].isEmpty() || seen[r].back() != cell)) seen[r] << cell;
        }
    });
    return seen;
}

void TwoModulesLivePagesTest::expectOwnersValues(const ReadingCar& car, const std::vector<QStringList>& seen) {
    for (size_t r = 0; r < car.rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(seen[r].size(), 1) << seen[r].join(QLatin1Char('|')).toStdString();
        if (!seen[r].isEmpty()) {
            EXPECT_NEAR(kx::val(seen[r].back()), car.rows[r].second, 0.05) << seen[r].back().toStdString();
        }
    }
}

// A fault at the modules' reading, with the engine module answering first
// or the car's own order.
struct ReadingFault {
    const char* fault;
    bool engineFirst;
};

const ReadingFault kReadingFaults[] = {
    // The engine module's replies lost: the reading without it is not taken.
    {"fault pid 00 silence times=2 module=10", false},
    {"fault pid 00 silence times=2 module=10", true},
    {"fault pid 00 wrong-echo times=2 module=10", false},
    {"fault pid 00 silence times=3 module=10", false},
    // The transmission's reply lost, twice or once: it joins when heard.
    {"fault pid 00 silence times=2 module=18", false},
    {"fault pid 00 silence times=2 module=18", true},
    {"fault pid 00 silence times=1 module=18", true},
    {"fault pid 00 silence times=1 module=18", false},
    {"fault pid 00 delay 300 times=1 module=18", false},
    // The transmission's reply echoes another PID: asked alone, it joins.
    {"fault pid 00 wrong-echo times=1 module=18", false},
    // A stray address in a module's place: no module.
    {"fault pid 00 other-module times=1 module=18", false},
    {"fault pid 00 other-module times=2 module=10", false},
};

class ModulesReadingTest : public TwoModulesLivePagesTest,
                           public ::testing::WithParamInterface<std::tuple<int, int, bool>> {};

// A fault at the modules' reading, at a remembered connect's first poll or
// at a scan: every value is its owner's from the first pass on (one text a
// row), the codes are read whole with the car's lamp, and no more than one
// dialog is shown.
TEST_P(ModulesReadingTest, EachValueIsItsOwnersFromTheFirstPass) {
    const auto [carIndex, faultIndex, remembered] = GetParam();
    const ReadingCar& car = kReadingCars[carIndex];
    const ReadingFault& fault = kReadingFaults[faultIndex];
    SCOPED_TRACE(std::string(car.name) + ", " + fault.fault + (fault.engineFirst ? ", the engine first" : ""));
    auto edits = car.edits;
    if (fault.engineFirst) edits.push_back({car.order, car.rows.size() > 3 ? "functional=10,28,18" : "functional=10,18"});
    useCar(edits, car.name);
    if (HasFatalFailure()) return;
    if (!remembered) rig->sim.apply(fault.fault);
    int dialogs = 0;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        ++dialogs;
        theForm21().cmdRetry->click();
    }});
    if (remembered) connectRemembered(car.vin, fault.fault);
    else startAndConnect();
    ASSERT_TRUE(vehicleConnected());
    form1& f = theform1();
    for (size_t r = 0; r < car.rows.size(); ++r) addTableRow(0, int(r), car.rows[r].first);
    std::vector<QStringList> seen(car.rows.size());
    // The rows as the first pass left them: each holds its owner's value.
    QStringList firstPass;
    const int cycleBefore = cyclecnt;
    passes(1, 3, [&] {
        for (size_t r = 0; r < car.rows.size(); ++r) {
            const QString cell = f.MSHFlexGrid1[0]->TextMatrix(int(r), 1);
            if (!cell.isEmpty() && (seen[r].isEmpty() || seen[r].back() != cell)) seen[r] << cell;
        }
        if (firstPass.isEmpty() && cyclecnt != cycleBefore)
            for (size_t r = 0; r < car.rows.size(); ++r) firstPass << f.MSHFlexGrid1[0]->TextMatrix(int(r), 1);
    });
    ASSERT_EQ(firstPass.size(), qsizetype(car.rows.size()));
    for (size_t r = 0; r < car.rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(kx::val(firstPass[qsizetype(r)]), car.rows[r].second, 0.05)
            << "at the first pass's end: \"" << firstPass[qsizetype(r)].toStdString() << '"';
        ASSERT_EQ(seen[r].size(), 1) << seen[r].join(QLatin1Char('|')).toStdString();
        EXPECT_NEAR(kx::val(seen[r][0]), car.rows[r].second, 0.05) << seen[r][0].toStdString();
    }
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    EXPECT_EQ(f.EngineLight->text(), QStringLiteral("MIL ON"));
    QStringList stored;
    for (int r = 0; r < f.MSHFlexGrid2[0]->Rows(); ++r)
        if (!f.MSHFlexGrid2[0]->TextMatrix(r, 0).isEmpty()) stored << f.MSHFlexGrid2[0]->TextMatrix(r, 0).left(5);
    for (const QString& code : car.stored) EXPECT_TRUE(stored.contains(code)) << code.toStdString();
    EXPECT_LE(dialogs, 1);
    EXPECT_TRUE(vehicleConnected());
    ui->dropAnswers();  // the Retry, where no dialog came
}

// A module slow on every reply from the modules' reading on (a remembered
// connect's first poll), or whose bitmap is late three times (the reading,
// asked alone, its retry), is a module of the car: it is waited for, and
// every value is its owner's from the first pass on (one text a row),
// without a dialog. A slow transmission owns fuel pressure (MAP: the body
// module); the engine module slow never has its late answer to one poll
// taken for the next poll's.
TEST_F(TwoModulesLivePagesTest, ASlowModuleIsWaitedForFromTheReading) {
    const struct {
        int car;
        const char* fault;
    } cases[] = {
        {0, "fault all delay 300 module=18"},
        {0, "fault pid 00 delay 1200 times=3 module=18"},
        {0, "fault all delay 300 module=10"},
        {0, "fault all delay 600 module=10"},
        {0, "fault all delay 1200 module=10"},
        {1, "fault all delay 300 module=28"},
        {1, "fault pid 00 delay 1200 times=3 module=28"},
        {1, "fault all delay 300 module=10"},
        {1, "fault all delay 1200 module=10"},
    };
    for (const auto& c : cases) {
        const ReadingCar& car = kReadingCars[c.car];
        SCOPED_TRACE(std::string(car.name) + ", " + c.fault);
        const std::vector<QStringList> seen = rowsOverPasses(car, c.fault, 3);
        ASSERT_TRUE(vehicleConnected());
        expectOwnersValues(car, seen);
        // Waited for, the slow module costs no try: each row's PID is asked
        // once a pass (the last pass may have begun), with no keep-alive.
        std::vector<size_t> asked;
        for (const auto& [item, value] : car.rows)
            asked.push_back(rig->sim.countRequests({0x68, 0x6A, 0xF1, 0x01, uint8_t(item & 0xFF)}));
        EXPECT_LE(*std::max_element(asked.begin(), asked.end()) - *std::min_element(asked.begin(), asked.end()), 1u)
            << ::testing::PrintToString(asked);
        expectNoStallAndDisconnect();
    }
}

// A module other than the engine 600 ms or more late on every reply from the
// modules' reading on: its frames come after each read has ended (a poll
// ends at its owner's answer), and are read before the next request is
// written. Heard so, it is asked its bitmap alone and joins: the PID it
// alone marks (fuel pressure; MAP of the body module) shows its owner's
// value once it joined, never another module's, without a dialog.
TEST_F(TwoModulesLivePagesTest, AModuleSlowerThanAPassJoinsWhenItsFramesAreHeard) {
    const struct {
        int car;
        const char* fault;
    } cases[] = {
        {0, "fault all delay 600 module=18"},
        {0, "fault all delay 1200 module=18"},
        {1, "fault all delay 600 module=18"},
        {1, "fault all delay 600 module=28"},
        {1, "fault all delay 1200 module=28"},
    };
    for (const auto& c : cases) {
        const ReadingCar& car = kReadingCars[c.car];
        SCOPED_TRACE(std::string(car.name) + ", " + c.fault);
        const std::vector<QStringList> seen = rowsOverPasses(car, c.fault, 8);
        ASSERT_TRUE(vehicleConnected());
        expectOwnersValues(car, seen);
        for (size_t r = 0; r < car.rows.size(); ++r)
            EXPECT_FALSE(theform1().MSHFlexGrid1[0]->TextMatrix(int(r), 1).isEmpty()) << r;
        expectNoStallAndDisconnect();
    }
}

// On the Gauges page of the three-modules car (vehicle speed, MAP, the
// comprehensive monitor, fuel pressure), module 18 300 ms late on every
// reply from the modules' reading on: its bitmap asked alone begins just
// past a read's window (the port waits in steps of 100 ms, and its late
// replies to the polls restart the window). The frame is whole to the next
// read: 18 joins, and each gauge shows at every pass end what it shows
// fault-free, without a dialog.
TEST_F(TwoModulesLivePagesTest, ASlowModulesFrameBegunPastAWindowIsRead) {
    constexpr int32_t kManifoldPressure = 0x0110000B, kComprehensive = 0x01100001, kFuelPressure = 0x0110000A;
    const int32_t items[] = {kVehicleSpeed, kManifoldPressure, kComprehensive, kFuelPressure};
    const ReadingCar& car = kReadingCars[1];
    std::vector<QStringList> runs[2];
    for (const char* fault : {"", "fault all delay 300 module=18"}) {
        SCOPED_TRACE(fault);
        std::vector<QStringList>& atPassEnds = runs[*fault != 0];
        useCar(car.edits, car.name);
        int dialogs = 0;
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            ++dialogs;
            theForm21().cmdRetry->click();
        }});
        connectRemembered(car.vin, fault);
        ASSERT_TRUE(vehicleConnected());
        for (int slot = 0; slot < 4; ++slot) addGaugeSlot(slot, items[slot]);
        atPassEnds.resize(4);
        int cycle = cyclecnt;
        passes(2, 3, [&] {
            if (cyclecnt == cycle) return;
            cycle = cyclecnt;
            for (int slot = 0; slot < 4; ++slot) atPassEnds[size_t(slot)] << GaugeSlotView::of(4, slot)->readout()->text();
        });
        EXPECT_EQ(dialogs, 0);
        ui->dropAnswers();
        theform1().mnuConnected->trigger();  // disconnect
    }
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_FALSE(runs[0][size_t(slot)].isEmpty());
        ASSERT_FALSE(runs[0][size_t(slot)].front().isEmpty());
        ASSERT_EQ(runs[1][size_t(slot)].size(), runs[0][size_t(slot)].size());
        for (const QString& t : runs[1][size_t(slot)]) EXPECT_EQ(t, runs[0][size_t(slot)].front());
    }
}

// The engine module's reply to the modules' reading 300 ms late (the
// reading has ended): asked alone, it joins. Its late reply, come during a
// later poll it owns, is read past, never taken for that poll's reply with
// another PID's echo: the monitor's row holds its value from the first pass.
TEST_F(TwoModulesLivePagesTest, TheEnginesLateReadingAnswerIsNoPollsReply) {
    constexpr int32_t kManifoldPressure = 0x0110000B, kComprehensive = 0x01100001, kFuelPressure = 0x0110000A;
    const int32_t rows[] = {kVehicleSpeed, kManifoldPressure, kComprehensive, kFuelPressure};
    useCar({}, "three-modules");
    int dialogs = 0;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        ++dialogs;
        theForm21().cmdRetry->click();
    }});
    connectRemembered(QStringLiteral("2G1WF52E1Y9213578"), "fault pid 00 delay 300 times=1 module=10");
    form1& f = theform1();
    for (int r = 0; r < int(std::size(rows)); ++r) addTableRow(0, r, rows[r]);
    QStringList firstPass;
    const int cycleBefore = cyclecnt;
    passes(1, 2, [&] {
        if (firstPass.isEmpty() && cyclecnt != cycleBefore)
            for (int r = 0; r < int(std::size(rows)); ++r) firstPass << f.MSHFlexGrid1[0]->TextMatrix(r, 1);
    });
    ASSERT_EQ(firstPass.size(), qsizetype(std::size(rows)));
    for (const QString& cell : firstPass) EXPECT_FALSE(cell.isEmpty()) << firstPass.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(firstPass[2].toStdString(), "Complete");
    EXPECT_EQ(dialogs, 0);
    ui->dropAnswers();
}

// What the engine module's bitmap marks, it has: refusing the lamp with a
// lack code in the first reading of a remembered connect, or silent to it
// (twice, or for good), it has not told its lamp: the label never says "MIL
// OFF", at the reading or at its dialog. Retry (the car answering again at
// the second dialog) shows its lamp on.
TEST_F(TwoModulesLivePagesTest, AModuleHasTheLampItsBitmapMarks) {
    const char* const faults[] = {
        "fault pid 01 negative 12 times=1 after=0 module=10",
        "fault pid 01 silence times=2 after=0 module=10",
        "fault pid 01 silence module=10",
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        useCar({});
        connectRemembered();
        rig->sim.apply(fault);
        form1& f = theform1();
        f.SSTab1->setTab(4);
        QStringList labels;
        int dialogs = 0;
        for (int reading = 1; reading <= 2; ++reading) {
            SCOPED_TRACE(reading);
            for (int n = 0; n < 2; ++n)
                ui->modalActions.push_back({"Form21", [&](QWidget*) {
                    labels << f.EngineLight->text();
                    if (++dialogs > 1) rig->sim.scenario().faults.clear();
                    theForm21().cmdRetry->click();
                }});
            f.ReReadDTC->click();
            ui->dropAnswers();
            labels << f.EngineLight->text();
        }
        EXPECT_FALSE(labels.contains(QStringLiteral("MIL OFF"))) << labels.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(labels.back(), QStringLiteral("MIL ON"));
        f.mnuConnected->trigger();  // disconnect
    }
}

// A module that answers the scan's reading of the modules, then only with
// another PID's echo to its bitmap asked alone, has told nothing of what it
// holds: the connect ends in the dialog, never with a catalogue cut short of
// its parameters. With the car whole again, Retry connects with them.
TEST_F(TwoModulesLivePagesTest, AModuleThatGivesNoBitmapAtTheScanIsNoCatalogueCut) {
    useCar({});
    rig->sim.apply("fault pid 00 wrong-echo after=1 module=18");
    QStringList reasons;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reasons << theForm21().Label1->text();
        rig->sim.scenario().faults.clear();
        theForm21().cmdRetry->click();
    }});
    startProgram();
    theform1().unconnected_DblClick();
    EXPECT_EQ(reasons, QStringList{QStringLiteral("No Communication With Vehicle")});
    ASSERT_TRUE(vehicleConnected());
    QStringList names;
    for (int r = 0; r < 500; ++r) names << supportedarr[r][2];
    EXPECT_TRUE(names.contains(QStringLiteral("Fuel Pressure"))) << names.join(QLatin1Char('|')).toStdString();
}

// A module whose replies to its bitmap are lost three times at the scan (the
// modules' reading, asked alone, its retry), and that answers the scan's
// later bitmap requests, is never shut out: the catalogue holds the
// parameter it alone has, with at most one dialog before it.
TEST_F(TwoModulesLivePagesTest, AModuleLostThriceAtTheScanJoinsWhenItAnswersAgain) {
    const struct {
        const char* car;
        const char* fault;
        QString row;
    } cases[] = {
        {"two-modules", "fault pid 00 silence times=3 module=18", QStringLiteral("Fuel Pressure")},
        {"three-modules", "fault pid 00 silence times=3 module=28", QStringLiteral("MAP")},
        {"three-modules", "fault pid 00 silence times=3 module=18", QStringLiteral("Fuel Pressure")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.car) + ", " + c.fault);
        useCar({}, c.car);
        rig->sim.apply(c.fault);
        int dialogs = 0;
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            ++dialogs;
            rig->sim.scenario().faults.clear();
            theForm21().cmdRetry->click();
        }});
        startProgram();
        theform1().unconnected_DblClick();
        ASSERT_TRUE(vehicleConnected());
        EXPECT_LE(dialogs, 1);
        QStringList names;
        for (int r = 0; r < 500; ++r) names << supportedarr[r][2];
        EXPECT_TRUE(names.contains(c.row)) << names.join(QLatin1Char('|')).toStdString();
        ui->dropAnswers();
        theform1().mnuConnected->trigger();  // disconnect
    }
}

// The engine module silent from the modules' reading of a remembered
// connect's first Read DTCs on: the car is read without it, and the reading
// ends in the dialog. With the car whole again, the Retry hears the engine
// module answer the lists, asks it alone, and reads the codes whole: one
// dialog, no second.
TEST_F(TwoModulesLivePagesTest, AnEngineModuleBackAfterTheReadingIsReadAtTheRetry) {
    const QString vin = QStringLiteral("1G1YY22G265104382");
    useCar({}, "lacking-module");
    startProgram();
    const QString path =
        writeCarConfiguration(vin, {{kVehicleSpeed, QStringLiteral("Vehicle Speed"), QStringLiteral("MPH")}});
    writeStateFile({QStringLiteral("Version 1.11"), QString(), path, vin});
    theform1().mnuConnected->trigger();
    ASSERT_TRUE(vehicleConnected());
    rig->sim.apply("fault all silence module=10");
    QStringList reasons;
    for (int n = 0; n < 2; ++n)
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            reasons << theForm21().Label1->text();
            rig->sim.scenario().faults.clear();
            theForm21().cmdRetry->click();
        }});
    form1& f = theform1();
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    ui->dropAnswers();
    EXPECT_EQ(reasons.join(QLatin1Char('|')).toStdString(), "Lost Communication With Vehicle");
    EXPECT_TRUE(vehicleConnected());
    QStringList stored;
    for (int r = 0; r < f.MSHFlexGrid2[0]->Rows(); ++r)
        if (!f.MSHFlexGrid2[0]->TextMatrix(r, 0).isEmpty()) stored << f.MSHFlexGrid2[0]->TextMatrix(r, 0).left(5);
    for (const char* code : {"P0171", "P0174", "P0300", "P0420", "P0700", "P0705"})
        EXPECT_TRUE(stored.contains(QLatin1String(code))) << code << ": " << stored.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(CarsFaultsConnects, ModulesReadingTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kReadingCars))),
                                            ::testing::Range(0, int(std::size(kReadingFaults))), ::testing::Bool()));

}  // namespace
}  // namespace kxtest
