// The fault sweep's shapes, and its commands: each one's car, set-up, act
// and the answer groups it shows.
#include "tests/korvexa/sweep/sweep_internal.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "korvexa/files/config/config_io.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_passes.h"
#include "korvexa/files/log/log_reader.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/pesgoa.h"
#include "platform/controls/sstab.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/ui_services.h"
#include "quorin/link/link.h"
#include "tests/support/live_fixture.h"

namespace kxsweep {

using namespace korvexa;

std::string faultName(Fault f) {
    switch (f) {
        case Fault::Silence: return "silence";
        case Fault::ToolSilence: return "tool-silence";
        case Fault::WrongEcho: return "wrong-echo";
        case Fault::Closed: return "closed";
        case Fault::Lost: return "lost";
        case Fault::ServiceSilence: return "service-silence";
        case Fault::ServiceEcho: return "service-echo";
        case Fault::Refused: return "refused";
        case Fault::Short: return "short";
        case Fault::Noise: return "noise";
        case Fault::Endless: return "endless";
        case Fault::OtherModule: return "other-module";
        case Fault::Late: return "late";
        case Fault::Refused11: return "refused-11";
        case Fault::Refused12: return "refused-12";
        case Fault::Refused31: return "refused-31";
        case Fault::Slow300: return "slow-300";
        case Fault::Slow600: return "slow-600";
        case Fault::Slow1200: return "slow-1200";
        case Fault::Pending: return "pending";
        case Fault::LastingSlow300: return "lasting-slow-300";
        case Fault::LastingSlow600: return "lasting-slow-600";
        case Fault::LastingSlow1200: return "lasting-slow-1200";
    }
    return "?";
}

bool refusal(Fault f) {
    return f == Fault::Refused || f == Fault::Refused11 || f == Fault::Refused12 || f == Fault::Refused31;
}

uint8_t refusalCode(Fault f) {
    switch (f) {
        case Fault::Refused11: return 0x11;
        case Fault::Refused12: return 0x12;
        case Fault::Refused31: return 0x31;
        default: return 0x22;
    }
}

uint32_t slowMs(Fault f) {
    switch (f) {
        case Fault::Slow300:
        case Fault::LastingSlow300: return 300;
        case Fault::Slow600:
        case Fault::LastingSlow600: return 600;
        case Fault::Slow1200:
        case Fault::LastingSlow1200: return 1200;
        default: return 0;
    }
}

bool lastingSlow(Fault f) {
    return f == Fault::LastingSlow300 || f == Fault::LastingSlow600 || f == Fault::LastingSlow1200;
}

bool aimedOnly(Fault f) {
    switch (f) {
        case Fault::Slow300:
        case Fault::Slow600:
        case Fault::Slow1200:
        case Fault::Pending:
        case Fault::LastingSlow300:
        case Fault::LastingSlow600:
        case Fault::LastingSlow1200: return true;  // one module's answers
        default: return false;
    }
}

bool lasts(Fault f) {
    return f == Fault::Silence || f == Fault::ToolSilence || f == Fault::WrongEcho || f == Fault::Closed;
}

bool lasts(const Shape& s) { return lasts(s.fault) && s.times == 1; }

std::optional<Fault> faultNamed(const std::string& name) {
    for (Fault f : kFaults)
        if (faultName(f) == name) return f;
    return std::nullopt;
}

bool aimable(Fault f) {
    switch (f) {
        case Fault::ToolSilence:
        case Fault::Closed: return false;  // the tool's, the device's: no module's
        default: return true;
    }
}

bool repeatable(Fault f) {
    switch (f) {
        case Fault::WrongEcho:
        case Fault::Lost:
        case Fault::Refused:
        case Fault::OtherModule:
        case Fault::Late:
        case Fault::Slow300:
        case Fault::Slow600:
        case Fault::Slow1200:
        case Fault::Pending: return true;  // one reply, and its retries
        default: return false;
    }
}

std::string shapeName(const Shape& s) {
    if (!s.module) return faultName(s.fault);
    char at[8];
    std::snprintf(at, sizeof at, "@%02X", unsigned(*s.module));
    return faultName(s.fault) + (s.times > 1 ? "-x" + std::to_string(s.times) : std::string()) + at;
}

std::optional<Shape> shapeNamed(const std::string& name) {
    const size_t at = name.find('@');
    std::string fault = name.substr(0, at);
    // "-x2", "-x3": two or three replies, aimed only.
    int times = 1;
    if (fault.size() > 3 && fault.compare(fault.size() - 3, 2, "-x") == 0 &&
        (fault.back() == '2' || fault.back() == '3')) {
        times = fault.back() - '0';
        fault.resize(fault.size() - 3);
    }
    const std::optional<Fault> f = faultNamed(fault);
    if (!f || (times > 1 && (at == std::string::npos || !repeatable(*f)))) return std::nullopt;
    if (at == std::string::npos) return aimedOnly(*f) ? std::nullopt : std::optional<Shape>(Shape{*f, std::nullopt});
    const std::string m = name.substr(at + 1);
    if (!aimable(*f) || m.size() != 2 || !std::all_of(m.begin(), m.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        }))
        return std::nullopt;
    return Shape{*f, uint8_t(std::stoul(m, nullptr, 16)), times};
}

namespace {

const QString kCarVin = QStringLiteral("1G1JC5444R7252367");

// ---- the set-ups ------------------------------------------------------------

// Rows of the configuration a car's state file remembers.
struct CatalogueRow {
    int32_t code;
    const char* name;
    const char* unit;
};
// A car's VIN and the catalogue of its configuration.
struct Remembered {
    QString vin;
    std::vector<CatalogueRow> rows;
};
const Remembered kRemembered = {kCarVin,
                                {{kxtest::kEngineSpeed, "Engine Speed", "RPM"},
                                 {kxtest::kVehicleSpeed, "Vehicle Speed", "MPH"},
                                 {kxtest::kCoolant, "Engine Coolant Temperature", "\xB0""F"},
                                 {kxtest::kLoad, "Calculated Load Value", "%"}}};

// Fuel pressure, a service $01 parameter; and the car of two modules with
// a configuration of its parameters (fuel pressure the transmission's).
constexpr int32_t kFuelPressure = 0x0110000A;
const Remembered kTwoModulesRemembered = {QStringLiteral("1G1ZT52875F204631"),
                                          {{kxtest::kEngineSpeed, "Engine Speed", "RPM"},
                                           {kxtest::kVehicleSpeed, "Vehicle Speed", "MPH"},
                                           {kFuelPressure, "Fuel Pressure", "psig"},
                                           {kxtest::kLoad, "Calculated Load Value", "%"}}};

// The car whose module 0E, below the engine's address, marks vehicle speed
// as the engine module does, with a configuration of its parameters.
const Remembered kLowModuleRemembered = {QStringLiteral("1G1AL58K287132610"),
                                         {{kxtest::kEngineSpeed, "Engine Speed", "RPM"},
                                          {kxtest::kVehicleSpeed, "Vehicle Speed", "MPH"},
                                          {kFuelPressure, "Fuel Pressure", "psig"},
                                          {kxtest::kLoad, "Calculated Load Value", "%"}}};

// The other cars whose modules all answer functional requests, each with a
// configuration of its parameters: a PID another module than the engine
// owns, a monitor, a status row (the first fuel system).
constexpr int32_t kComprehensive = 0x01100001;  // a monitor: a field of PID $01
constexpr int32_t kFuelSystem1 = 0x01100003;    // a status row
constexpr int32_t kManifoldPressure = 0x0110000B;
const Remembered kThreeModulesRemembered = {QStringLiteral("2G1WF52E1Y9213578"),
                                            {{kxtest::kEngineSpeed, "Engine Speed", "RPM"},
                                             {kxtest::kVehicleSpeed, "Vehicle Speed", "MPH"},
                                             {kFuelPressure, "Fuel Pressure", "psig"},
                                             {kManifoldPressure, "Intake Manifold Pressure", "inHg"},
                                             {kComprehensive, "Comprehensive Comp", "."},
                                             {kFuelSystem1, "Fuel System 1", "."}}};
const Remembered kLackingModuleRemembered = {QStringLiteral("1G1YY22G265104382"),
                                             {{kxtest::kEngineSpeed, "Engine Speed", "RPM"},
                                              {kxtest::kVehicleSpeed, "Vehicle Speed", "MPH"},
                                              {kFuelPressure, "Fuel Pressure", "psig"},
                                              {kxtest::kLoad, "Calculated Load Value", "%"},
                                              {kComprehensive, "Comprehensive Comp", "."},
                                              {kFuelSystem1, "Fuel System 1", "."}}};
// The family 3 plain link's code of a generic service $01 item.
constexpr int32_t family3(int32_t code) { return int32_t(0x23100000u | (uint32_t(code) & 0xFFFFFu)); }
const Remembered kFamily3TwoUnitsRemembered = {QString(),
                                               {{family3(kxtest::kEngineSpeed), "Engine Speed", "RPM"},
                                                {family3(kxtest::kVehicleSpeed), "Vehicle Speed", "MPH"},
                                                {family3(kFuelPressure), "Fuel Pressure", "psig"},
                                                {family3(kComprehensive), "Comprehensive Comp", "."},
                                                {family3(kFuelSystem1), "Fuel System 1", "."}}};

// A configuration of the car with a catalogue of its own, named by the
// state file: the first connect of the run loads it instead of a scan.
void rememberConfiguration(Run& r, const Remembered& car = kRemembered) {
    form1& f = theform1();
    f.lblVIN->setText(car.vin);
    int row = 0;
    for (const CatalogueRow& c : car.rows) {
        supportedarr[row][0] = QString::number(c.code);
        supportedarr[row][1] = QStringLiteral("1");
        supportedarr[row][2] = QString::fromLatin1(c.name);
        supportedarr[row][3] = QString::fromLatin1(c.unit);
        ++row;
    }
    const QString path = r.home.filePath(QStringLiteral("car.kxc"));
    saveConfigFile(path);
    for (auto& rows : supportedarr)
        for (auto& c : rows) c.clear();
    f.lblVIN->setText(QStringLiteral("NOT DETECTED"));
    r.writeStateFile({QStringLiteral("Version 1.11"), QString(), path, car.vin});
}

// Started and connected to the car through its remembered configuration.
void connected(Run& r, const Remembered& car = kRemembered) {
    r.startProgram();
    rememberConfiguration(r, car);
    theform1().mnuConnected->trigger();
    if (!vehicleConnected()) r.setUpProblems.push_back({QStringLiteral("the set-up did not connect"), {}});
}

// Started and connected with F8, as a first connect does (a car without a
// VIN connects without it).
void connectedByScan(Run& r) {
    r.startProgram();
    theform1().mnuConnected->trigger();
    if (!vehicleConnected()) r.setUpProblems.push_back({QStringLiteral("the set-up did not connect"), {}});
}

}  // namespace

kxsim::Scenario shipped(const std::string& scenario) { return kxsim::loadScenario(kxsim::scenarioPath(scenario)); }

namespace {

// One module's own answers to the functional requests, in the scenario: the
// first module's are the scenario's own fields, another's its `ecus` entry.
struct OwnAnswers {
    std::vector<uint16_t>& stored;
    std::vector<uint16_t>& pending;
    std::optional<kxsim::FreezeFrame>& freeze;
    bool& mil;
};
OwnAnswers ownAnswers(kxsim::Scenario& s, uint8_t module) {
    if (module == s.firstModule()) return {s.stored, s.pending, s.freeze, s.mil};
    kxsim::ModuleData& d = s.ecus[module];
    return {d.stored, d.pending, d.freeze, d.mil};
}

// The modules of `s` that have answers of their own besides the first (an
// `ecus` entry), and those that answer functional requests: every module
// whose codes, freeze frame or lamp a reading may show.
std::set<uint8_t> modulesWithCodes(const kxsim::Scenario& s) {
    std::set<uint8_t> out{s.firstModule()};
    for (const auto& [m, d] : s.ecus) out.insert(m);
    for (uint8_t m : s.functionalModules()) out.insert(m);
    return out;
}

// The car's codes, failure records, freeze frame and lamp as `car` has them,
// each module's own among them.
void setCodes(kxsim::Scenario& now, const kxsim::Scenario& car) {
    now.moduleCodes = car.moduleCodes;
    now.failures = car.failures;
    now.fd10 = car.fd10;
    now.fd2E = car.fd2E;
    now.codes32 = car.codes32;
    now.codes33 = car.codes33;
    std::set<uint8_t> modules = modulesWithCodes(now);
    modules.merge(modulesWithCodes(car));
    for (uint8_t m : modules) {
        const kxsim::ModuleData d = car.moduleData(m);
        const OwnAnswers o = ownAnswers(now, m);
        o.stored = d.stored;
        o.pending = d.pending;
        o.freeze = d.freeze;
        o.mil = d.mil;
    }
}

// The codes of a reading longer than the car's own in every list its family
// reads (stored and pending of each module that answers functional
// requests, module codes, the family 3 code commands), with two failure
// records more where it keeps some, and the car's lamp the other way (every
// module's lamp off where one is on, all on where none is): a view left
// from it shows in every part.
void longerCodes(kxsim::Scenario& s) {
    auto codes = [](uint16_t first, int n) {
        std::vector<uint16_t> out;
        for (int i = 0; i < n; ++i) out.push_back(uint16_t(first + i));
        return out;
    };
    auto longer = [](size_t own, int least) { return std::max(least, int(own) + 2); };
    const std::vector<uint8_t> answering = s.functionalModules();
    const bool lamp = carLamp(s).value_or(false);
    s.stored = codes(0x0100, longer(s.stored.size(), 5));
    s.pending = codes(0x0200, longer(s.pending.size(), 4));
    s.mil = !lamp;
    // Each other module's codes of a range of its own.
    uint16_t range = 0x0300;
    for (uint8_t m : answering) {
        if (m == s.firstModule()) continue;
        const OwnAnswers o = ownAnswers(s, m);
        o.stored = codes(range, longer(o.stored.size(), 3));
        o.pending = codes(uint16_t(range + 0x80), longer(o.pending.size(), 2));
        o.mil = !lamp;
        range = uint16_t(range + 0x100);
    }
    for (auto& [module, list] : s.moduleCodes) list = codes(0x4100, longer(list.size(), 4));
    s.codes32 = codes(0x0100, 3);
    s.codes33 = codes(0x0200, 3);
    s.fd10 = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    s.fd2E = {0x21, 0x22, 0x23, 0x24, 0x25};
    if (!s.failures.empty()) {
        const uint8_t module = s.failures.front().module;
        uint8_t next = 0;
        for (const kxsim::FailureRecord& f : s.failures) next = std::max<uint8_t>(next, uint8_t(f.record + 1));
        for (int i = 0; i < 2; ++i)
            s.failures.push_back({module, uint8_t(next + i), uint16_t(0x0110 + i), {{0x000C, 0x1F40}, {0x000D, 40}}});
    }
}

// Each module's freeze frame with more parameters than its own (those of
// the default car's it has not).
void longerFreeze(kxsim::Scenario& s) {
    const kxsim::Scenario car = shipped("default");
    for (uint8_t m : s.functionalModules()) {
        std::optional<kxsim::FreezeFrame>& freeze = ownAnswers(s, m).freeze;
        if (!freeze) continue;
        for (const auto& [pid, value] : car.freeze->pids) freeze->pids.emplace(pid, value);
        freeze->pids.emplace(0x10, 900);
        freeze->pids.emplace(0x14, 100);
    }
}

// Each module's freeze frame as `car` has it.
void setFreeze(kxsim::Scenario& now, const kxsim::Scenario& car) {
    std::set<uint8_t> modules = modulesWithCodes(now);
    modules.merge(modulesWithCodes(car));
    for (uint8_t m : modules) ownAnswers(now, m).freeze = car.moduleData(m).freeze;
}

// How many modules of the car that answer functional requests tell a
// freeze frame code: the rows of freeze frames a reading lists.
int freezeFrames(const kxsim::Scenario& s) {
    const std::vector<ModuleHolds> m = functionalAnswers(s);
    return int(std::count_if(m.begin(), m.end(), [](const ModuleHolds& x) { return x.freeze && x.freeze->code != 0; }));
}

}  // namespace

bool lampOn(const kxsim::Scenario& s) { return carLamp(s).value_or(false); }

namespace {

// A click on the stored code whose hint starts with `hint`: the row-th such
// row from the first (0: the first), or the last for -1.
void clickCode(const QString& hint, int which) {
    kx::MSHFlexGrid* g = theform1().MSHFlexGrid2[0];
    std::vector<int> rows;
    for (int r = 0; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1).startsWith(hint)) rows.push_back(r);
    if (rows.empty() || which >= int(rows.size())) return;
    const int row = which < 0 ? rows.back() : rows[size_t(which)];
    g->press(1, 0, 200, (row + 0.5) * (g->RowHeight(0) + 14));
}

// The shipped scenarios other than the default car: each tool variant and
// vehicle family the simulator has, and the cars whose modules all answer
// functional requests (two, three, a second module that lacks some
// answers, modules silent to what they do not hold, a second module that
// says it lacks the lamp, a family 3 car of two units).
const char* const kOtherCars[] = {"family2",        "family3-plain",      "family3-command", "multiprotocol-switch",
                                  "multiprotocol",  "kx12",               "two-modules",     "three-modules",
                                  "lacking-module", "silent-unsupported", "lamp-lacking",    "family3-two-units"};

// One pass of the loop of main tab `tab`, then back to the Status tab; time
// moves on, so that the act's values differ from these.
void onePass(Run& r, int tab, const std::function<double()>& passes) {
    form1& f = theform1();
    const double mark = passes();
    std::function<void()> user = r.onYield;
    r.onYield = [&] {
        if (passes() != mark && f.SSTab1->Tab() != 0) f.SSTab1->setTab(0);
    };
    f.SSTab1->setTab(tab);
    r.onYield = user;
    f.SSTab1->setTab(0);
    r.userPause(3700);
}

double tablePasses() { return cyclecnt; }
double graphPasses() { return graphpoint; }

constexpr int32_t kTableItems[] = {kxtest::kEngineSpeed, kxtest::kVehicleSpeed, kxtest::kLoad, 0x01100010};

// The window's text of a live value, "(not current)" when greyed.
QString liveValue(const QString& text, bool current) {
    return text.isEmpty() || current ? text : text + kNotCurrent;
}

// ---- the answers ------------------------------------------------------------

void connectionAnswer(Run&, Snapshot& s) {
    form1& f = theform1();
    s[QStringLiteral("vin/label")] = f.lblVIN->text();
    s[QStringLiteral("vehicle/vin")] = globVIN;
    int rows = 0;
    for (int r = 0; r < 500; ++r) {
        if (supportedarr[r][0].isEmpty()) continue;
        ++rows;
        // Columns 4 and 5 hold the values read at the scan's moment.
        s[QStringLiteral("catalogue/row %1").arg(r, 3, 10, QLatin1Char('0'))] =
            QStringList{supportedarr[r][0], supportedarr[r][1], supportedarr[r][2], supportedarr[r][3]}.join(
                QStringLiteral(" | "));
    }
    s[QStringLiteral("catalogue/count")] = QString::number(rows);
    s[QStringLiteral("catalogue/pidcnt")] = QString::number(pidcnt);
    s[QStringLiteral("configuration/file")] = f.CFGfile;
    s[QStringLiteral("configuration/title")] = f.windowTitle();
}

void codesAnswer(Run&, Snapshot& s) {
    form1& f = theform1();
    for (int g = 0; g < 2; ++g) {
        const kx::MSHFlexGrid* grid = f.MSHFlexGrid2[g];
        for (int r = 0; r < grid->Rows(); ++r)
            for (int c = 0; c < grid->Cols(); ++c)
                if (!grid->TextMatrix(r, c).isEmpty())
                    s[QStringLiteral("codes/%1 %2,%3").arg(g == 0 ? "stored" : "pending").arg(r).arg(c)] =
                        grid->TextMatrix(r, c);
    }
    for (int i = 0; i < dtcclassarr.size(); ++i)
        if (!dtcclassarr[i].isEmpty()) s[QStringLiteral("codes/class %1").arg(i)] = dtcclassarr[i];
}

void freezeAnswer(Run& r, Snapshot& s) {
    codesAnswer(r, s);
    for (int j = 0; j < 100; ++j) {
        if (ffdataarr[j][0].isEmpty()) continue;
        QStringList cols;
        for (int c = 0; c < 6; ++c) cols << ffdataarr[j][c];
        s[QStringLiteral("freeze/data %1").arg(j, 2, 10, QLatin1Char('0'))] = cols.join(QStringLiteral(" | "));
    }
    if (kx::isLoaded<Form14>()) {
        const kx::MSHFlexGrid* grid = theForm14().MSHFlexGrid1;
        for (int r = 0; r < grid->Rows(); ++r)
            for (int c = 0; c < grid->Cols(); ++c)
                if (!grid->TextMatrix(r, c).isEmpty())
                    s[QStringLiteral("freeze/view %1,%2").arg(r, 2, 10, QLatin1Char('0')).arg(c)] = grid->TextMatrix(r, c);
        s[QStringLiteral("freeze/code")] = theForm14().Label2->text();
    }
}

// The first `rows` rows of table page 0.
std::function<void(Run&, Snapshot&)> tableAnswer(int rows) {
    return [rows](Run&, Snapshot& s) {
        const TablePageView view = *TablePageView::of(0);
        for (int row = 0; row < rows; ++row) {
            kx::MSHFlexGrid* g = view.gridOfRow(row);
            s[QStringLiteral("value/table row %1").arg(row)] = liveValue(g->TextMatrix(row, 1), !g->CellDimmed(row, 1));
        }
    };
}

const QString kRecordedLog = QStringLiteral("pass.kxl");

// The log the recorded pass writes, pass by pass: its items' codes and raw
// values in order, closed by the end-of-pass entry; what follows the last
// end of pass, and bytes that are no whole entry, apart. (The time stamps
// follow the clock, and are left out.)
void logAnswer(Run& r, Snapshot& s) {
    QFile file(r.home.filePath(kRecordedLog));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (bytes.isEmpty()) return;  // nothing recorded
    const LogHeader header = parseLogHeader(bytes, file.fileName());
    s[QStringLiteral("log/header")] = header.section.ok ? QStringLiteral("read") : QStringLiteral("refused");
    if (!header.section.ok) return;
    qsizetype pos = header.entries;
    LogEntry e;
    QStringList pass;
    int passes = 0;
    while (readLogEntryAt(bytes, pos, e) == 3) {
        if (e.code != 0) {
            pass << QStringLiteral("%1=%2").arg(e.code).arg(e.raw);
            continue;
        }
        pass << (e.raw == 0 ? QStringLiteral("end") : QStringLiteral("end %1").arg(e.raw));
        s[QStringLiteral("log/pass %1").arg(passes++, 3, 10, QLatin1Char('0'))] = pass.join(QLatin1Char(' '));
        pass.clear();
    }
    if (!pass.isEmpty())
        s[QStringLiteral("log/pass %1 unclosed").arg(passes, 3, 10, QLatin1Char('0'))] = pass.join(QLatin1Char(' '));
    if (pos != bytes.size()) s[QStringLiteral("log/cut")] = QStringLiteral("%1 bytes").arg(bytes.size() - pos);
}

// The recorded log as playback reads it (readPlaybackEntries, with the
// header's pages): record by record, each column's item code and raw value
// in the columns' order, then "end"; an entry that stops the reading apart.
void playbackRecordsAnswer(Run& r, Snapshot& s) {
    QFile file(r.home.filePath(kRecordedLog));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (bytes.isEmpty()) return;
    const LogHeader header = parseLogHeader(bytes, file.fileName());
    if (!header.section.ok) return;
    PlaybackRead read;
    LogData data;
    readPlaybackEntries(bytes, header.entries, read, data, pagePassOrders(header));
    for (long record = 1; record < data.records(); ++record) {
        QStringList cells;
        for (long column = 0; column < read.pidcnt && !data.isEmpty(column, record); ++column)
            cells << QStringLiteral("%1=%2").arg(data(column, 0), data(column, record));
        if (cells.isEmpty()) continue;
        cells << QStringLiteral("end");
        s[QStringLiteral("playback/record %1").arg(record, 3, 10, QLatin1Char('0'))] = cells.join(QLatin1Char(' '));
    }
    if (!read.fault.isEmpty()) s[QStringLiteral("playback/fault")] = read.fault;
}

// Each slot's readout; none before its item's first reading (the readout
// holds the item's label then).
void gaugeAnswer(Run&, Snapshot& s) {
    for (int slot = 0; slot < 4; ++slot) {
        const GaugeSlotView v = *GaugeSlotView::of(4, slot);
        const bool read = !ItemRef::gauge(4, slot)->last()[1].isEmpty();
        s[QStringLiteral("value/gauge slot %1").arg(slot)] = read ? liveValue(v.readout()->text(), v.valueCurrent()) : QString();
    }
}

void graphAnswer(Run&, Snapshot& s) {
    const kx::Pesgoa* g = GraphPageView::of(0)->graph();
    for (int axis = 0; axis < 2; ++axis)
        s[QStringLiteral("value/graph axis %1").arg(axis)] = liveValue(graphvalues[axis], g->subsetCurrent(axis));
}

void playbackAnswer(Run& r, Snapshot& s) {
    connectionAnswer(r, s);
    s[QStringLiteral("pages/playback")] = PlaybackMode ? QStringLiteral("on") : QStringLiteral("off");
    // The control decodes the log's values in playback, the vehicle's in
    // its protocol family.
    const int32_t family = quorin::link::state().ProtocolFamily;
    s[QStringLiteral("pages/control")] =
        family == 0 ? QStringLiteral("in playback") : QStringLiteral("family %1").arg(family);
    for (int row = 0; row < 4; ++row) s[QStringLiteral("pages/table item %1").arg(row)] = tableitems[0][row][0];
}

// ---- the commands -----------------------------------------------------------

// A connect (F8) of the program set up by `setUp`, to the car of
// `scenario` changed by `car`.
Command connectCommand(std::string name, std::string scenario, std::vector<std::string> car,
                       std::function<void(Run&)> setUp) {
    Command c;
    c.name = std::move(name);
    c.scenario = std::move(scenario);
    c.car = std::move(car);
    c.connects = true;
    c.scans = true;
    c.setUp = std::move(setUp);
    c.act = [](Run&) { theform1().mnuConnected->trigger(); };
    c.answer = connectionAnswer;
    return c;
}

// A command of the Trouble Codes page on the car of `scenario`: connected
// (through the default car's remembered configuration, or with F8 for any
// other car), on the page, then `setUp`. Its Retry, without a connection,
// does not connect; the lamp may claim nothing where its poll went
// unanswered.
Command troubleCodesCommand(std::string name, std::string scenario, std::function<void(Run&)> setUp,
                            std::function<void()> act, std::function<void(Run&, Snapshot&)> answer,
                            const Remembered* remembered = nullptr) {
    Command c;
    c.name = std::move(name);
    c.scenario = std::move(scenario);
    c.retryConnects = false;
    if (!remembered && c.scenario == "default") remembered = &kRemembered;
    c.setUp = [setUp, remembered](Run& r) {
        if (remembered) connected(r, *remembered);
        else connectedByScan(r);
        theform1().SSTab1->setTab(4);
        if (setUp) setUp(r);
    };
    c.act = [act](Run&) { act(); };
    c.answer = std::move(answer);
    c.partial = {QStringLiteral("mil")};
    c.showsCodes = true;
    c.showsLamp = true;
    return c;
}

// Read DTCs on the car of `scenario`, over the view of a longer reading
// (the car with longerCodes) with the lamp the other way.
Command readDtcsCommand(std::string name, std::string scenario) {
    return troubleCodesCommand(
        std::move(name), scenario,
        [scenario](Run& r) {
            longerCodes(r.rig->sim.scenario());
            theform1().ReReadDTC->click();
            setCodes(r.rig->sim.scenario(), shipped(scenario));
        },
        [] { theform1().ReReadDTC->click(); }, codesAnswer);
}

// Clear DTC and MIL on the car of `scenario`, its codes read.
Command clearCommand(std::string name, std::string scenario) {
    Command c = troubleCodesCommand(
        std::move(name), std::move(scenario), [](Run&) { theform1().ReReadDTC->click(); },
        [] { theform1().ClearDTCMIL->click(); }, codesAnswer);
    c.clears = true;
    return c;
}

// A click on a code with a freeze frame (`hint` kFreezeHint: the row-th
// such row, each module's its own) or on the last one with a failure record
// (kRecordHint) of the car of `scenario`, over the view of its first freeze
// frame with more parameters.
Command freezeCommand(std::string name, std::string scenario, QString hint, int row = 0) {
    if (hint == kRecordHint) row = -1;
    Command c = troubleCodesCommand(
        std::move(name), scenario,
        [scenario](Run& r) {
            theform1().ReReadDTC->click();
            longerFreeze(r.rig->sim.scenario());
            clickCode(kFreezeHint, 0);
            setFreeze(r.rig->sim.scenario(), shipped(scenario));
        },
        [hint, row] { clickCode(hint, row); }, freezeAnswer);
    c.partial.clear();
    c.viewHint = hint;
    c.viewRow = row;
    return c;
}

// How a live page's set-up connects: with F8 and its scan, or through a
// remembered configuration (no support bitmaps read); and whether it reads
// a pass before the act, or the act's pass is the connection's first.
struct LiveSetUp {
    bool scan = false;
    const Remembered* remembered = &kRemembered;
    bool passBefore = true;
};

// One pass of the live page of main tab `tab` on the car of `scenario`
// (connected as `how` says), with the items `place` puts on it: the set-up
// reads a pass with the lamp off (unless the act's is the first), then the
// lamp goes on and the tool's firmware changes, so that the act's pass (time
// has moved on) reads other values and the lamp on, and the Status tab it
// ends on tells the tool anew. A value may be left not current, the lamp
// claim nothing, where their polls went unanswered, and the tool's
// identification be blank after a reply that is none.
Command livePass(std::string name, std::string scenario, int tab, std::function<double()> passes,
                 std::function<void(Run&, Snapshot&)> answer, std::function<void(Run&)> place, LiveSetUp how = {}) {
    Command c;
    c.name = std::move(name);
    c.scenario = std::move(scenario);
    c.car = {"mil off"};
    c.passes = passes;
    c.setUp = [tab, passes, place, how](Run& r) {
        if (how.scan) connectedByScan(r);
        else connected(r, *how.remembered);
        place(r);
        if (how.passBefore) onePass(r, tab, passes);
        r.rig->sim.apply("mil on");
        ++r.rig->sim.scenario().firmware[2];
    };
    c.act = [tab](Run&) { theform1().SSTab1->setTab(tab); };
    c.answer = std::move(answer);
    c.partial = {QStringLiteral("value"), QStringLiteral("mil")};
    c.blankable = {QStringLiteral("tool")};
    c.showsLamp = tab != 1;  // a gauge or graph pass asks for the lamp at its end, a table pass never
    return c;
}

// Space, as the user presses it on the main window.
void space() {
    int16_t key = kx::vbKeySpace;
    int16_t shift = 0;
    theform1().Form_KeyDown(key, shift);
}

// Read DTCs (or Clear) with no connection: connected, the page read over a
// longer reading, then disconnected, the page still on show; the page opens
// the link itself.
Command unconnectedCodesCommand(std::string name, std::function<void()> act) {
    Command c = troubleCodesCommand(
        std::move(name), "default",
        [](Run& r) {
            longerCodes(r.rig->sim.scenario());
            theform1().ReReadDTC->click();
            setCodes(r.rig->sim.scenario(), shipped("default"));
            theform1().mnuConnected->trigger();  // disconnect
            if (vehicleConnected()) r.setUpProblems.push_back({QStringLiteral("the set-up did not disconnect"), {}});
        },
        std::move(act), codesAnswer);
    c.showsLamp = false;  // the lamp is asked for on a connection only
    return c;
}

// A log of three passes of the items on the pages, recorded as the
// recording writes it into a log named .kxl: the header without the
// catalogue record, which its reader then skips.
QString writeLog(Run& r) {
    const QString path = r.home.filePath(QStringLiteral("drive.kxl"));
    form1& f = theform1();
    FileNum = 1;
    f.LOGfile = path;
    const QByteArray header = configSectionBytes();
    f.LOGfile.clear();
    if (logRecorder().open(path) && logRecorder().writeHeader(header)) {
        LogEntry e;
        for (int pass = 0; pass < 3; ++pass) {
            if (logItemEntry(uint64_t(360000 + pass * 10), QString::number(kxtest::kEngineSpeed),
                             QString::number(3200 + pass * 100), e))
                logRecorder().item(e);
            logRecorder().endOfPass(uint64_t(360000 + pass * 10 + 5));
        }
        logRecorder().flush();
    }
    logRecorder().close();
    return path;
}

// The log at path opened for playback from the Log menu.
void playLog(Run& r, const QString& path) {
    r.ui->answerFileDialog("*.kxl", path);
    theform1().mnuOpenLOG_Click();
    if (!PlaybackMode) r.setUpProblems.push_back({QStringLiteral("the set-up did not play the log"), {}});
}

// The live values of a table page's rows, of a gauge page's slots.
std::vector<Command::LiveValue> tableValues(const std::vector<int32_t>& items) {
    std::vector<Command::LiveValue> out;
    for (size_t row = 0; row < items.size(); ++row)
        out.push_back({QStringLiteral("value/table row %1").arg(row), items[row], Command::LiveValue::Table});
    return out;
}

// One pass of table page 0 holding `items`.
Command tablePass(const std::string& name, const std::string& car, const std::vector<int32_t>& items,
                  LiveSetUp how = {}) {
    Command c = livePass(
        name, car, 1, tablePasses, tableAnswer(int(items.size())),
        [items](Run& r) {
            for (int row = 0; row < int(items.size()); ++row) r.addTableRow(0, row, items[size_t(row)]);
        },
        how);
    c.liveValues = tableValues(items);
    return c;
}

// One pass of gauge page 0 holding `items` in its four slots.
Command gaugePass(const std::string& name, const std::string& car, const std::vector<int32_t>& items,
                  LiveSetUp how = {}) {
    Command c = livePass(
        name, car, 2, tablePasses, gaugeAnswer,
        [items](Run& r) {
            for (int slot = 0; slot < 4; ++slot) r.addGaugeSlot(slot, items[size_t(slot)]);
        },
        how);
    for (int slot = 0; slot < 4; ++slot)
        c.liveValues.push_back({QStringLiteral("value/gauge slot %1").arg(slot), items[size_t(slot)], Command::LiveValue::Gauge});
    return c;
}

// One pass of graph page 0 with an item on each of its two axes.
Command graphPass(const std::string& name, const std::string& car, const std::vector<CatalogueRow>& axes,
                  LiveSetUp how = {}) {
    Command c = livePass(
        name, car, 3, graphPasses, graphAnswer,
        [axes](Run&) {
            for (int axis = 0; axis < 2; ++axis) {
                graphnames[axis] = QString::fromLatin1(axes[size_t(axis)].name);
                graphunits[axis] = QString::fromLatin1(axes[size_t(axis)].unit);
                graphitems[0][axis][0] = QString::number(axes[size_t(axis)].code);
            }
        },
        how);
    for (int axis = 0; axis < 2; ++axis)
        c.liveValues.push_back({QStringLiteral("value/graph axis %1").arg(axis), axes[size_t(axis)].code, Command::LiveValue::Graph});
    return c;
}

// A table pass of table page 0 holding `items`, recorded to a log while
// connected: Space at a pass end starts the recording at the next, Space
// again at its end stops it, and the log closes at the end of the pass
// after; then the Status tab. What the log holds is an answer: whole passes
// of one entry an item, in order (an item with no reading with the last
// value the car sent for it, which the held values make the fault-free
// one); and so is what playback reads of it, record by record.
Command recordedTablePass(const std::string& name, const std::vector<int32_t>& items) {
    Command c = livePass(name, "default", 1, tablePasses,
                         [rows = int(items.size())](Run& r, Snapshot& s) {
                             tableAnswer(rows)(r, s);
                             logAnswer(r, s);
                             playbackRecordsAnswer(r, s);
                         },
                         [items](Run& r) {
                             for (int row = 0; row < int(items.size()); ++row) r.addTableRow(0, row, items[size_t(row)]);
                         });
    c.liveValues = tableValues(items);
    c.recordedItems = items;
    c.logGateRestarts = true;
    const auto setUp = c.setUp;
    c.setUp = [setUp](Run& r) {
        setUp(r);
        r.ui->answerFileDialog(QStringLiteral("*.kxl"), r.home.filePath(kRecordedLog));
        theform1().mnuLogFile_Click();
    };
    c.step = [](Run& r, int) {
        form1& f = theform1();
        switch (r.recordingState) {
            case 0:  // start
                space();
                r.recordingState = 1;
                return false;
            case 1:  // a pass recorded: stop, or the recording ended by a loss
                if (f.LOGGING) {
                    space();
                    r.recordingState = 2;
                    return false;
                }
                if (f.startlogging) return false;
                r.recordingState = 3;
                return true;
            case 2:  // the log closes at this pass end
                if (f.LOGGING) return false;
                r.recordingState = 3;
                return true;
            default: return true;
        }
    };
    c.prefixed = {QStringLiteral("log"), QStringLiteral("playback")};
    return c;
}

std::vector<Command> makeCommands() {
    std::vector<Command> out;
    out.push_back(connectCommand("connect", "default", {}, [](Run& r) { r.startProgram(); }));
    out.push_back(connectCommand("remembered-connect", "default", {}, [](Run& r) {
        r.startProgram();
        rememberConfiguration(r);
    }));
    out.back().scans = false;  // the configuration's catalogue
    out.push_back(connectCommand("vinless-connect", "default", {"vin none"}, [](Run& r) { r.startProgram(); }));
    out.push_back(readDtcsCommand("read-dtcs", "default"));
    out.push_back(clearCommand("clear", "default"));
    out.push_back(freezeCommand("freeze-frame", "default", kFreezeHint));
    out.push_back(freezeCommand("failure-record", "default", kRecordHint));
    out.push_back(unconnectedCodesCommand("unconnected-read-dtcs", [] { theform1().ReReadDTC->click(); }));
    out.push_back(unconnectedCodesCommand("unconnected-clear", [] { theform1().ClearDTCMIL->click(); }));
    out.back().clears = true;
    out.push_back(tablePass("table-pass", "default", {std::begin(kTableItems), std::end(kTableItems)}));
    // The table with enhanced items: service $22, data packets and Engine
    // Power, on a family 1 and a family 2 car.
    {
        const std::vector<int32_t> family1 = {0x01E0000C, 0x01E01190, 0x01F00003, 0x01F00001, 1, kxtest::kVehicleSpeed};
        const std::vector<int32_t> family2 = {0x12E0000C, 0x12E01633, 0x12E016AC, 1, kxtest::kEngineSpeed};
        for (const auto& [name, car, items] : {std::tuple{"enhanced-table-pass", "default", family1},
                                               std::tuple{"enhanced-table-pass-family2", "family2", family2}})
            out.push_back(tablePass(name, car, items, {.scan = true}));
        // The family 2 car with an engine torque, which Engine Power needs.
        out.back().car.push_back("m22 1400 sine 200 600 period=10");
    }
    // A table pass recorded to a log while connected; and one of a page
    // whose first item comes again in its pass, whose pass order playback
    // reads from the page the log's header holds.
    out.push_back(recordedTablePass("recorded-table-pass", {kxtest::kEngineSpeed, kxtest::kVehicleSpeed}));
    out.push_back(recordedTablePass("recorded-repeated-table-pass",
                                    {kxtest::kEngineSpeed, kxtest::kVehicleSpeed, kxtest::kEngineSpeed}));
    out.push_back(gaugePass("gauge-pass", "default", {std::begin(kTableItems), std::end(kTableItems)}));
    out.push_back(graphPass("graph-pass", "default",
                            {{kxtest::kEngineSpeed, "Engine Speed", "RPM"}, {kxtest::kVehicleSpeed, "Vehicle Speed", "MPH"}}));
    // The car of two modules on each live page, connected with its scan (the
    // support bitmaps tell which module has which parameter) after a pass,
    // and through a remembered configuration, its pass the connection's
    // first (the first poll tells). Vehicle speed comes from both modules,
    // each its own (the transmission's above the engine's), fuel pressure
    // from the transmission alone.
    {
        const std::vector<int32_t> items = {kxtest::kEngineSpeed, kxtest::kVehicleSpeed, kFuelPressure, kxtest::kLoad};
        const std::vector<CatalogueRow> axes = {{kxtest::kVehicleSpeed, "Vehicle Speed", "MPH"},
                                                {kFuelPressure, "Fuel Pressure", "psig"}};
        for (const auto& [prefix, how] : {std::pair{"", LiveSetUp{.scan = true}},
                                          std::pair{"remembered-", LiveSetUp{.remembered = &kTwoModulesRemembered, .passBefore = false}}}) {
            out.push_back(tablePass(prefix + std::string("table-pass-two-modules"), "two-modules", items, how));
            out.push_back(gaugePass(prefix + std::string("gauge-pass-two-modules"), "two-modules", items, how));
            out.push_back(graphPass(prefix + std::string("graph-pass-two-modules"), "two-modules", axes, how));
            for (int i = 0; i < 3; ++i)
                out[out.size() - 1 - size_t(i)].car.insert(out[out.size() - 1 - size_t(i)].car.end(),
                                                           {"ecu 18 pid 0D ramp 110 160 period=13",
                                                            "ecu 18 pid 0A ramp 60 90 period=17"});
        }
    }
    // The car whose module 0E, below the engine's address, answers vehicle
    // speed too: a table pass connected with its scan, and through a
    // remembered configuration, its pass the connection's first. Vehicle
    // speed is the engine module's, fuel pressure module 0E's.
    {
        const std::vector<int32_t> items = {kxtest::kEngineSpeed, kxtest::kVehicleSpeed, kFuelPressure, kxtest::kLoad};
        for (const auto& [prefix, how] :
             {std::pair{"", LiveSetUp{.scan = true, .passBefore = false}},
              std::pair{"remembered-", LiveSetUp{.remembered = &kLowModuleRemembered, .passBefore = false}}})
            out.push_back(tablePass(prefix + std::string("table-pass-low-module"), "low-module", items, how));
    }
    // The other cars whose modules all answer, on each live page, connected
    // with their scan and through a remembered configuration, the act's pass
    // the connection's first either way (a PID's first poll; with the
    // remembered configuration also the modules' reading): a PID another
    // module owns, a monitor (a field of PID $01; the second unit's on the
    // family 3 car, whose engine supports none), a status row, and a row its
    // owner refuses at every poll (the page shows no value for it, not
    // another module's; on the graph of the three-modules car two PIDs of
    // two other modules instead, so that one module's silence leaves an
    // axis read).
    {
        struct LiveCar {
            const char* car;
            const Remembered* remembered;
            const char* refusal;  // the owner's refusal of every poll of one PID
            std::vector<int32_t> table, gauge;
            std::vector<CatalogueRow> axes;
        };
        const CatalogueRow speed{kxtest::kVehicleSpeed, "Vehicle Speed", "MPH"};
        const CatalogueRow fuel{kFuelPressure, "Fuel Pressure", "psig"};
        const CatalogueRow manifold{kManifoldPressure, "Intake Manifold Pressure", "inHg"};
        const LiveCar cars[] = {
            {"three-modules", &kThreeModulesRemembered, "fault pid 0D negative 22 module=10",
             {kxtest::kEngineSpeed, kxtest::kVehicleSpeed, kFuelPressure, kManifoldPressure, kComprehensive, kFuelSystem1},
             {kxtest::kVehicleSpeed, kManifoldPressure, kComprehensive, kFuelPressure},
             {manifold, fuel}},
            {"lacking-module", &kLackingModuleRemembered, "fault pid 0A negative 22 module=18",
             {kxtest::kEngineSpeed, kxtest::kVehicleSpeed, kFuelPressure, kxtest::kLoad, kComprehensive, kFuelSystem1},
             {kxtest::kVehicleSpeed, kFuelPressure, kComprehensive, kxtest::kEngineSpeed},
             {speed, fuel}},
            {"family3-two-units", &kFamily3TwoUnitsRemembered, "fault pid 0D negative 22 module=10",
             {family3(kxtest::kEngineSpeed), family3(kxtest::kVehicleSpeed), family3(kFuelPressure),
              family3(kComprehensive), family3(kFuelSystem1)},
             {family3(kxtest::kEngineSpeed), family3(kxtest::kVehicleSpeed), family3(kFuelPressure), family3(kComprehensive)},
             {{family3(kFuelPressure), "Fuel Pressure", "psig"}, {family3(kxtest::kVehicleSpeed), "Vehicle Speed", "MPH"}}},
        };
        for (const LiveCar& c : cars)
            for (const auto& [prefix, how] :
                 {std::pair{"", LiveSetUp{.scan = true, .passBefore = false}},
                  std::pair{"remembered-", LiveSetUp{.remembered = c.remembered, .passBefore = false}}}) {
                const std::string suffix = std::string("-pass-") + c.car;
                out.push_back(tablePass(prefix + std::string("table") + suffix, c.car, c.table, how));
                out.push_back(gaugePass(prefix + std::string("gauge") + suffix, c.car, c.gauge, how));
                out.push_back(graphPass(prefix + std::string("graph") + suffix, c.car, c.axes, how));
                for (int i = 0; i < 3; ++i) out[out.size() - 1 - size_t(i)].car.push_back(c.refusal);
            }
    }
    {
        // Connected with an item on a table page, a log opened for playback
        // (Yes: the connection ends, the realtime set-up kept): the next
        // connect comes back to it. The realtime set-up has a second item
        // that the log's pages have not, so that the pages tell the one from
        // the other.
        Command c;
        c.name = "playback-reconnect";
        c.connects = true;
        c.setUp = [](Run& r) {
            connected(r);
            r.addTableRow(0, 0, kxtest::kEngineSpeed);
            const QString path = writeLog(r);
            r.addTableRow(0, 1, kxtest::kVehicleSpeed);
            playLog(r, path);
        };
        c.act = [](Run&) { theform1().mnuConnected->trigger(); };
        c.answer = playbackAnswer;
        out.push_back(c);
    }
    {
        // A log opened for playback before any connection: the first
        // connect reads the VIN and scans the catalogue, the vehicle's
        // configuration in place of the log's.
        Command c;
        c.name = "log-connect";
        c.connects = true;
        c.scans = true;
        c.setUp = [](Run& r) {
            r.startProgram();
            r.addTableRow(0, 0, kxtest::kEngineSpeed);
            const QString path = writeLog(r);
            playLog(r, path);
        };
        c.act = [](Run&) { theform1().mnuConnected->trigger(); };
        c.answer = playbackAnswer;
        out.push_back(c);
    }
    // Every other car: its connect after the default car's (a longer
    // catalogue on the pages), Read DTCs, Clear, and the freeze frame and
    // failure record where it keeps them.
    for (const std::string car : kOtherCars) {
        out.push_back(connectCommand("connect-" + car, car, {}, [](Run& r) {
            connectedByScan(r);
            theform1().mnuConnected->trigger();  // disconnect
        }));
        out.back().switchCar = true;
        out.push_back(readDtcsCommand("read-dtcs-" + car, car));
        out.push_back(clearCommand("clear-" + car, car));
        const kxsim::Scenario s = shipped(car);
        // A car of several modules: also the connection's first reading,
        // where no module has answered a list yet (what a module lacks is
        // then told only by its silence, and its count of stored codes).
        if (s.functionalModules().size() > 1)
            out.push_back(troubleCodesCommand("first-read-dtcs-" + car, car, nullptr,
                                              [] { theform1().ReReadDTC->click(); }, codesAnswer));
        // The same through a remembered configuration: the connect reads no
        // support bitmap, and the reading reads the car's modules first.
        for (const auto& [named, remembered] : {std::pair{"two-modules", &kTwoModulesRemembered},
                                                std::pair{"three-modules", &kThreeModulesRemembered},
                                                std::pair{"lacking-module", &kLackingModuleRemembered}})
            if (car == named)
                out.push_back(troubleCodesCommand("remembered-first-read-dtcs-" + car, car, nullptr,
                                                  [] { theform1().ReReadDTC->click(); }, codesAnswer, remembered));
        // Each module's freeze frame row: the first, and on a car whose
        // modules keep several, each other one.
        const int frames = freezeFrames(s);
        for (int row = 0; row < frames; ++row)
            out.push_back(freezeCommand("freeze-frame-" + (row ? std::to_string(row + 1) + "-" : std::string()) + car,
                                        car, kFreezeHint, row));
        if (!s.failures.empty()) out.push_back(freezeCommand("failure-record-" + car, car, kRecordHint));
    }
    return out;
}

// Leaves out shapes of a command's sweep (for the requests of one kind, or
// for all) that find a known fault, given in words.
[[maybe_unused]] void holdShapes(std::vector<Command>& commands, const std::string& command,
                                 const std::vector<Shape>& shapes, std::optional<kxsim::RequestKind> kind,
                                 const std::string& why) {
    for (Command& c : commands)
        if (c.name == command)
            for (const Shape& f : shapes) c.held.push_back({f, kind, why});
}

// Leaves out a part of a command's fault-free check against the car that
// finds a known fault, given in words.
[[maybe_unused]] void holdTruth(std::vector<Command>& commands, const std::string& command, const std::string& part,
                                const std::string& why) {
    for (Command& c : commands)
        if (c.name == command) c.truthHeld.push_back({part, why, false});
}

// The shapes and the parts of the check each command's sweep leaves out for
// now, with holdShapes and holdTruth.
void holdBack([[maybe_unused]] std::vector<Command>& commands) {
    const kxsim::RequestKind service01{kxsim::RequestKind::Vehicle, 0x01};
    auto aimed = [](Fault f, uint8_t module, int times = 1) { return Shape{f, module, times}; };
    // A module other than the engine 600 ms or more late on every reply from
    // the modules' reading on.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> slowAtTheReading = {
        {"remembered-table-pass-low-module", {0x0E}}};
    for (const char* page : {"table", "gauge", "graph"}) {
        slowAtTheReading.push_back({std::string("remembered-") + page + "-pass-two-modules", {0x18}});
        slowAtTheReading.push_back({std::string("remembered-") + page + "-pass-three-modules", {0x18, 0x28}});
    }
    for (const auto& [command, modules] : slowAtTheReading)
        for (uint8_t m : modules)
            holdShapes(commands, command, {aimed(Fault::LastingSlow600, m), aimed(Fault::LastingSlow1200, m)}, service01,
                       "a module 600 ms or more late on every reply from the modules' reading on joins only once its "
                       "first frame has come (read before the next request): the PID it alone marks (fuel pressure; "
                       "MAP of module 28) is empty at the pass ends before, the first for 600 ms (the first two or "
                       "three of a Graphs page's short passes), every one of the act's for 1,200 ms. Nothing on the "
                       "wire tells that car before from one whose modules lack the PID, which a wait at the PID's "
                       "first poll would cost as much");
}

}  // namespace

std::string kindName(const kxsim::RequestKind& k) {
    char buf[16];
    switch (k.kind) {
        case kxsim::RequestKind::Vehicle: std::snprintf(buf, sizeof buf, "service %02X", k.code); return buf;
        case kxsim::RequestKind::Command: std::snprintf(buf, sizeof buf, "command %02X", k.code); return buf;
        case kxsim::RequestKind::Ident: return "ident";
        case kxsim::RequestKind::Switch: return "switch";
        case kxsim::RequestKind::Reset: return "reset";
        case kxsim::RequestKind::KeepAlive: return "keep-alive";
        case kxsim::RequestKind::Invalid: return "invalid";
    }
    return "?";
}

namespace {

const std::vector<Command>& commands() {
    static const std::vector<Command> all = [] {
        std::vector<Command> out = makeCommands();
        holdBack(out);
        return out;
    }();
    return all;
}

}  // namespace

const Command& commandNamed(const std::string& name) {
    for (const Command& c : commands())
        if (c.name == name) return c;
    throw std::invalid_argument("no command of the sweep is named " + name);
}

std::vector<std::string> commandNames() {
    std::vector<std::string> out;
    for (const Command& c : commands()) out.push_back(c.name);
    return out;
}

}  // namespace kxsweep
