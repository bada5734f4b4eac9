#include "tests/korvexa/sweep/sweep.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "korvexa/files/config/config_io.h"
#include "korvexa/files/log/form20.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_passes.h"
#include "korvexa/files/log/log_reader.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/graph_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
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
#include "quorin/params/mode01.h"
#include "quorin/params/records.h"
#include "quorin/shell/module.h"
#include "quorin/tables/decoders.h"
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
    }
    return "?";
}

bool lasts(Fault f) {
    return f == Fault::Silence || f == Fault::ToolSilence || f == Fault::WrongEcho || f == Fault::Closed;
}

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

std::string shapeName(const Shape& s) {
    if (!s.module) return faultName(s.fault);
    char at[4];
    std::snprintf(at, sizeof at, "@%02X", unsigned(*s.module));
    return faultName(s.fault) + at;
}

std::optional<Shape> shapeNamed(const std::string& name) {
    const size_t at = name.find('@');
    const std::optional<Fault> f = faultNamed(name.substr(0, at));
    if (!f) return std::nullopt;
    if (at == std::string::npos) return Shape{*f, std::nullopt};
    const std::string m = name.substr(at + 1);
    if (!aimable(*f) || m.size() != 2 || !std::all_of(m.begin(), m.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        }))
        return std::nullopt;
    return Shape{*f, uint8_t(std::stoul(m, nullptr, 16))};
}

std::string hexFrame(const std::array<uint8_t, 15>& frame) {
    std::string out;
    char buf[4];
    for (uint8_t b : frame) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

std::string Finding::line() const {
    auto flat = [](QString s) { return s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(); };
    return command + '\t' + shapeName(shape) + '\t' + std::to_string(n) + '\t' + frame + '\t' + flat(problem.what) +
           '\t' + flat(problem.detail);
}

namespace {

const QString kCarVin = QStringLiteral("1G1JC5444R7252367");
const QString kLost = QStringLiteral("Lost Communication With Vehicle");
const QString kNoCommunication = QStringLiteral("No Communication With Vehicle");
const QString kNotCurrent = QStringLiteral(" (not current)");
// What the code grids show for an empty list.
const QStringList kNoCodes = {QStringLiteral("No Trouble Codes Detected"),
                              QStringLiteral("No Pending Trouble Codes Detected")};

class Run;

// A command of the sweep: the car it talks to, the set-up that brings the
// program to where the user gives the command (not counted), the user's act,
// and what the command's answer shows.
struct Command {
    std::string name;
    std::string scenario = "default";  // the car: a scenario of kxsim
    std::vector<std::string> car;      // statements applied to it
    // The set-up talks to the default car, and the car of `scenario` takes
    // its place for the act (another car plugged in).
    bool switchCar = false;
    // A connect: its answer is the connection itself, and its dialog says "No
    // Communication With Vehicle" whatever the state before.
    bool connects = false;
    // After a Retry with the car back the window shows the connection of the
    // fault-free run (the Trouble Codes page reads without one).
    bool retryConnects = true;
    std::function<void(Run&)> setUp;
    std::function<void(Run&)> act;
    std::function<void(Run&, Snapshot&)> answer;
    // A live page: the number that moves on at the end of each pass.
    std::function<double()> passes;
    // Groups that may be left not answered while the rest of the answer
    // stands (a live value shown as not current, the MIL claiming nothing).
    QStringList partial;
    // Answer groups that may be shown blank, which claims nothing (the
    // tool's identification after a reply that is none).
    QStringList blankable;
    // A live page's user, at each pass end since the act or the last dialog
    // (1 for the first): true once the page may be left.
    std::function<bool(Run&, int)> step;
    // Answer groups of numbered parts that a command the car did not answer
    // may leave written in part (a log whose recording the loss ended): the
    // fault-free answer's parts, some of them, the last perhaps cut.
    QStringList prefixed;
    // Fault shapes kept out of its whole sweep and its sample while a fault
    // they find is known and not yet mended (CommandSweep::Hold).
    struct Hold {
        Shape shape;
        std::optional<kxsim::RequestKind> kind;  // none: every request
        std::string why;
    };
    std::vector<Hold> held;
    // The act clears the car's codes and lamp (the answer read after it is
    // of the cleared car).
    bool clears = false;
    // The stored code's hint whose row the act clicks (the first row with
    // the freeze frame's, the last with a failure record's): the view shows
    // that entry's records.
    QString viewHint;
    // Parts of the check against the car held back while a fault they find
    // is known and not yet mended (CommandSweep::TruthHold).
    std::vector<CommandSweep::TruthHold> truthHeld;
    // What the command's answer shows of the car, checked against it: both
    // code grids (the Trouble Codes page), the lamp (a command that asks for
    // it: on the Trouble Codes page while connected, at the end of a gauge
    // or graph pass), the catalogue a scan of the car made.
    bool showsCodes = false;
    bool showsLamp = false;
    bool scans = false;
    // The live values the answer shows (their keys), each of an item's
    // reading as its page shows it: checked against the module that owns
    // the item's PID.
    struct LiveValue {
        QString key;
        int32_t code = 0;
        enum Page { Table, Gauge, Graph } page = Table;
    };
    std::vector<LiveValue> liveValues;
    // The items of the page a recording logs, in the order its pass visits
    // them: each pass of the log, and each record playback reads of it,
    // holds them in that order.
    std::vector<int32_t> recordedItems;
};

struct Dialog {
    QString reason;
    Snapshot shown;
    QStringList eventsBefore;
    int tab = 0;  // the main tab on show
};

const char* connectionName(Connection c) {
    switch (c) {
        case Connection::None: return "none";
        case Connection::Connecting: return "connecting";
        case Connection::Connected: return "connected";
        case Connection::Lost: return "lost";
    }
    return "?";
}

// Whether a vehicle request reaches module m, one that answers functional
// requests: sent to it, or functional.
bool reaches(const uint8_t* request, uint8_t m) {
    return kxsim::requestKind(request).kind == kxsim::RequestKind::Vehicle && (request[2] == 0x6A || request[2] == m);
}

// A kind of request whose answer the control keeps for each module of a
// connection: a vehicle request's service, and for services $01 and $02
// its PID (the lamp, each support bitmap, the freeze frame code, ...).
struct AnswerKind {
    uint8_t service = 0;
    int pid = -1;
    auto operator<=>(const AnswerKind&) const = default;
};
AnswerKind answerKind(const uint8_t* request) {
    return {request[4], request[4] == 0x01 || request[4] == 0x02 ? int(request[5]) : -1};
}

// A fault shape applied to every request like one frame from the act's start
// (the same frame for a refusal, the same service for a silent service or
// one with wrong echoes): the car that has not what the request asks,
// against which a fault of that request alone is judged. With `modules`,
// only the requests of that service sent to those modules: the car whose
// modules lack the service. Aimed at a module (`aim`): a refusal by that
// module alone of each request like the frame. With `lacking`: each module
// named silent to each request of the kinds named with it that reaches it,
// and nothing else: the car whose modules lack them.
using ModuleLacks = std::vector<std::pair<uint8_t, std::vector<AnswerKind>>>;
struct Reference {
    Fault fault = Fault::Refused;
    std::array<uint8_t, 15> frame{};
    std::vector<uint8_t> modules;
    std::optional<uint8_t> aim;
    ModuleLacks lacking;
    bool operator<(const Reference& o) const {
        return std::tie(fault, frame, modules, aim, lacking) < std::tie(o.fault, o.frame, o.modules, o.aim, o.lacking);
    }
    // The modules that lack the request (with `lacking`).
    std::vector<uint8_t> lackedBy(const uint8_t* request) const {
        std::vector<uint8_t> out;
        for (const auto& [m, kinds] : lacking)
            if (reaches(request, m) && std::find(kinds.begin(), kinds.end(), answerKind(request)) != kinds.end())
                out.push_back(m);
        return out;
    }
    bool touches(const uint8_t* request) const {
        if (fault == Fault::ServiceSilence || fault == Fault::ServiceEcho)
            return kxsim::requestKind(request) == kxsim::requestKind(frame.data()) &&
                   (modules.empty() || std::find(modules.begin(), modules.end(), request[2]) != modules.end());
        return std::equal(frame.begin(), frame.end(), request);
    }
};

// A request of the fault-free run, whether the car replied to it (an answer
// or a refusal), the modules that did, and those that answered it.
struct Asked {
    std::array<uint8_t, 15> frame{};
    bool replied = false;
    std::set<uint8_t> repliedBy;
    std::set<uint8_t> answeredBy;
};

// A module may lack a service and say so with silence; one that has replied
// to the service in this connection (an answer or a refusal) and then falls
// silent has lost an answer. For a physical request's service silent from
// request n on: whether a module replied to it in the set-up on the act's
// connection (`setUp`: then no car lacks it from the act's start), and,
// once a module has replied to it, the modules asked for it from n on that
// had not replied to it before n, in the set-up or the act: the car whose
// modules lack it. Neither for any other request.
struct Lacking {
    bool repliedInSetUp = false;
    std::vector<uint8_t> modules;
};
Lacking modulesThatMayLack(const std::vector<Asked>& setUp, const std::vector<Asked>& act, int n) {
    Lacking out;
    if (n < 0 || size_t(n) >= act.size()) return out;
    const auto& at = act[size_t(n)].frame;
    const kxsim::RequestKind kind = kxsim::requestKind(at.data());
    if (kind.kind != kxsim::RequestKind::Vehicle || at[2] == 0x6A) return out;
    auto ofService = [&](const Asked& a) { return kxsim::requestKind(a.frame.data()) == kind && a.frame[2] != 0x6A; };
    std::set<uint8_t> replied;
    for (const Asked& a : setUp)
        if (ofService(a) && a.replied) replied.insert(a.frame[2]);
    out.repliedInSetUp = !replied.empty();
    for (size_t i = 0; i < size_t(n); ++i)
        if (ofService(act[i]) && act[i].replied) replied.insert(act[i].frame[2]);
    if (replied.empty()) return out;  // the car without the service
    std::set<uint8_t> from;
    for (size_t i = size_t(n); i < act.size(); ++i)
        if (ofService(act[i]) && !replied.count(act[i].frame[2])) from.insert(act[i].frame[2]);
    out.modules.assign(from.begin(), from.end());
    return out;
}

// Whether the request clears the codes (service $04, or $14 to a module).
bool clearsCodes(const uint8_t* f) {
    const kxsim::RequestKind k = kxsim::requestKind(f);
    return k.kind == kxsim::RequestKind::Vehicle && (k.code == 0x04 || k.code == 0x14);
}

// The codes module data `d` gives to the functional list request `f`: its
// stored codes ($03), pending codes ($07) or freeze frame code (service $02
// PID $02), zeros left out; none when `f` asks no such list.
std::optional<std::vector<uint16_t>> listCodes(const kxsim::ModuleData& d, const uint8_t* f) {
    if (f[2] != 0x6A || kxsim::requestKind(f).kind != kxsim::RequestKind::Vehicle) return std::nullopt;
    std::vector<uint16_t> out;
    if (f[4] == 0x03 || f[4] == 0x07) out = f[4] == 0x03 ? d.stored : d.pending;
    else if (f[4] == 0x02 && f[5] == 0x02) {
        if (d.freeze) out.push_back(d.freeze->code);
    } else
        return std::nullopt;
    std::erase(out, uint16_t(0));
    return out;
}

// A module that answers functional requests may lack a kind of request and
// say so with silence; one that has replied to it in this connection (an
// answer or a refusal) and then falls silent has lost an answer. For module
// m silent from request n on to the requests `touched` (their indexes in
// the act): the kinds of request (answerKind) of those that reach it that
// it had not replied to before n, the set-up's requests counted on the
// act's connection: the car whose module lacks them. A VIN search forgets
// what the modules replied (a connection begins), and a VIN that does not
// come whole is as none (a car without one); a clear the module answered
// forgets what it replied for codes, records and freeze frames. A module
// whose lamp status tells of stored codes (`tellsCodes`) does not lack them.
// Silent to request n alone (`once`), it lacks nothing it is asked again
// after n, which it then answers; but a live PID (service $01 but the lamp
// and the support bitmaps) is one module's for the whole connection, the
// one its first poll heard.
std::vector<AnswerKind> kindsThatMayLack(const std::vector<Asked>& setUp, const std::vector<Asked>& act, int n,
                                         uint8_t m, bool tellsCodes, const std::function<bool(size_t)>& touched,
                                         bool once = false) {
    std::set<AnswerKind> known;
    auto learn = [&](const Asked& a) {
        const kxsim::RequestKind k = kxsim::requestKind(a.frame.data());
        if (k.kind != kxsim::RequestKind::Vehicle) return;
        if (k.code == 0x3C) {
            known.clear();
            return;
        }
        if (clearsCodes(a.frame.data()) && a.answeredBy.count(m))
            std::erase_if(known, [](const AnswerKind& x) {
                return x.service == 0x02 || x.service == 0x03 || x.service == 0x07 || x.service == 0x12 ||
                       x.service == 0x13;
            });
        if (reaches(a.frame.data(), m) && a.repliedBy.count(m)) known.insert(answerKind(a.frame.data()));
    };
    for (const Asked& a : setUp) learn(a);
    for (size_t i = 0; i < size_t(n) && i < act.size(); ++i) learn(act[i]);
    const AnswerKind atN = n >= 0 && size_t(n) < act.size() ? answerKind(act[size_t(n)].frame.data()) : AnswerKind{};
    const bool livePid = atN.service == 0x01 && atN.pid != 0x00 && atN.pid != 0x01 && atN.pid != 0x20 && atN.pid != 0x40;
    if (once && !livePid && n >= 0 && size_t(n) < act.size())
        for (size_t i = size_t(n) + 1; i < act.size(); ++i)
            if (reaches(act[i].frame.data(), m) && answerKind(act[i].frame.data()) == answerKind(act[size_t(n)].frame.data()))
                return {};
    // The count is told only where the module's lamp request is answered.
    const AnswerKind lamp{0x01, 0x01};
    for (size_t i = size_t(std::max(n, 0)); i < act.size(); ++i)
        if (touched(i) && reaches(act[i].frame.data(), m) && answerKind(act[i].frame.data()) == lamp) tellsCodes = false;
    std::set<AnswerKind> out;
    for (size_t i = size_t(std::max(n, 0)); i < act.size(); ++i) {
        const AnswerKind k = answerKind(act[i].frame.data());
        if (touched(i) && reaches(act[i].frame.data(), m) && !known.count(k) && !(tellsCodes && k.service == 0x03))
            out.insert(k);
    }
    return {out.begin(), out.end()};
}

// A request whose refusal, or silence, says nothing of what it asks: the page
// then claims nothing of it (no shorter list of codes, no lamp). The lists of
// codes (service $03 and $07; the freeze frame code, service $02 PID $02;
// the family 3 code commands $10, $2E, $32 and $33) and the MIL status (PID
// $01, also through family 3 command $36). Any other request may be refused
// for what the car has not or does not do (a parameter it does not support,
// a failure record gone, a module that is not there, a freeze frame's
// parameter it does not keep, a clear it does not carry out), and the answer
// without it is whole.
bool needed(const std::array<uint8_t, 15>& frame) {
    const kxsim::RequestKind k = kxsim::requestKind(frame.data());
    if (k.kind == kxsim::RequestKind::Vehicle)
        return k.code == 0x03 || k.code == 0x07 || (k.code == 0x01 && frame[5] == 0x01) ||
               (k.code == 0x02 && frame[5] == 0x02);
    if (k.kind == kxsim::RequestKind::Command)
        return k.code == 0x10 || k.code == 0x2E || k.code == 0x32 || k.code == 0x33 || (k.code == 0x36 && frame[3] == 0x01);
    return false;
}

// Whether the requests clear the codes (service $04 or $14) and then read a
// list of them (service $03 or $07, a family 3 code command): a clear's
// answer is the reading after it.
bool readsAfterClear(const std::vector<std::array<uint8_t, 15>>& frames) {
    bool cleared = false;
    for (const auto& f : frames) {
        const kxsim::RequestKind k = kxsim::requestKind(f.data());
        if (clearsCodes(f.data())) cleared = true;
        else if (cleared && needed(f) && !(k.kind == kxsim::RequestKind::Vehicle && (k.code == 0x01 || k.code == 0x02)) &&
                 !(k.kind == kxsim::RequestKind::Command && k.code == 0x36))
            return true;
    }
    return false;
}

// Whether the shape can be applied to this request: a frame for the scan
// tool itself has no refusal, and no echo (its answer names the tool's
// family, which a tool that switches families may change), and only a
// physical vehicle request (to one module) can be answered by another
// module.
bool shapeApplies(Fault f, const std::array<uint8_t, 15>& frame) {
    const kxsim::RequestKind k = kxsim::requestKind(frame.data());
    if (f == Fault::OtherModule) return k.kind == kxsim::RequestKind::Vehicle && frame[2] != 0x6A;
    if (f == Fault::Refused || f == Fault::ServiceEcho)
        return k.kind == kxsim::RequestKind::Vehicle || k.kind == kxsim::RequestKind::Command;
    return true;
}

// The program, the control and the simulated car for one run: fresh state at
// begin(), everything back at end().
class Run : public kxtest::LiveTest {
public:
    explicit Run(const Command& c) : cmd(c) {}
    void TestBody() override {}

    using LiveTest::addGaugeSlot;
    using LiveTest::addTableRow;
    using LiveTest::startProgram;
    using LiveTest::writeStateFile;
    using ProgramTest::home;
    using ProgramTest::ui;
    using LiveTest::onYield;
    using LiveTest::rig;

    void begin() {
        quorin::shell::resetModuleState();
        SetUp();
        plugIn(cmd.switchCar ? "default" : cmd.scenario);
        kxsim::attach(rig->port, rig->sim, [this](const uint8_t* frame) { return beforeAnswer(frame); });
        ui->whileOpen = [this](kx::UiCallKind kind) {
            if (kind != kx::UiCallKind::ShowModal) return;
            // The form's own call: the form may have made others since (its
            // activation).
            const auto& calls = ui->calls();
            for (auto c = calls.rbegin(); c != calls.rend(); ++c)
                if (c->kind == kx::UiCallKind::ShowModal) return onModal(c->text);
        };
        onYield = [this] { yielded(); };
    }

    void end() {
        onYield = nullptr;
        if (ui) ui->whileOpen = nullptr;
        TearDown();
        quorin::shell::resetModuleState();
    }

    // The car of `scenario` behind the tool, changed by the command's
    // statements.
    void plugIn(const std::string& scenario) {
        rig->sim.load(kxsim::loadScenario(kxsim::scenarioPath(scenario)));
        // The car answers alike whatever ran before: a one-time fault of the
        // scenario (the default car's refusal of a failure record) would make
        // a Retry's answer depend on how many requests the faulted run
        // wrote. What the car always does stays.
        std::erase_if(rig->sim.scenario().faults, [](const kxsim::Fault& f) { return f.times >= 0; });
        for (const std::string& s : cmd.car) rig->sim.apply(s);
    }

    // The user's act, counted: the shape `f` (if any) at request n, or the
    // reference's shape on every request it touches.
    void act(std::optional<Shape> f, int n, std::optional<Reference> ref = std::nullopt) {
        if (cmd.switchCar) plugIn(cmd.scenario);
        fault = f;
        faultAt = n;
        reference = ref;
        faultsBefore = rig->sim.scenario().faults.size();
        vehicleBefore = rig->sim.scenario().vehiclePresent;
        callsBefore = ui->calls().size();
        dialogs.clear();  // the set-up's are told as its problems
        actStartMs = rig->clock.nowMs();
        // The car's moving values stay as they are now for the act: a reading
        // that a fault delays reads what the fault-free run read.
        rig->sim.holdValues(actStartMs);
        heldAtMs = actStartMs;
        carAtAct = rig->sim.scenario();
        logAtAct = rig->sim.log().size();
        acting = true;
        counting = true;
        passMark = cmd.passes ? cmd.passes() : 0;
        passesEnded = 0;
        dialogsAtMark = 0;
        cmd.act(*this);
        counting = false;
        acting = false;
        rig->sim.holdValues(std::nullopt);
    }

    Snapshot snapshot() {
        Snapshot s;
        form1& f = theform1();
        s[QStringLiteral("look/state")] = QString::fromLatin1(connectionName(connection));
        s[QStringLiteral("look/caption")] = f.lblyesno->text();
        const bool green = kx::Visible(f.connected) || kx::Visible(f.connected2);
        const bool red = kx::Visible(f.unconnected);
        s[QStringLiteral("look/indicator")] = green && red ? QStringLiteral("green and red")
                                              : green      ? QStringLiteral("green")
                                              : red        ? QStringLiteral("red")
                                                           : QStringLiteral("none");
        s[QStringLiteral("look/button")] = f.cmdConnect->text();
        s[QStringLiteral("look/menu")] = f.mnuConnected->text();
        s[QStringLiteral("mil/reading")] = milReading == MilReading::Current ? QStringLiteral("current")
                                           : milReading == MilReading::Stale ? QStringLiteral("not current")
                                                                             : QStringLiteral("none");
        s[QStringLiteral("mil/lamp")] = f.EngineLight->text();
        s[QStringLiteral("end/wait box")] =
            kx::isLoaded<Form15>() && theForm15().Visible() ? QStringLiteral("shown") : QStringLiteral("hidden");
        s[QStringLiteral("end/pointer")] =
            ui->mousePointer() == kx::vbDefault ? QStringLiteral("normal") : QStringLiteral("hourglass");
        s[QStringLiteral("end/live loop")] = liveLoopRunning() ? QStringLiteral("running") : QStringLiteral("stopped");
        s[QStringLiteral("end/link")] = VehicleExchange::busy() ? QStringLiteral("held") : QStringLiteral("free");
        // The main tab (a live page's act leaves it itself, on the Status
        // tab, whose identification of the tool ends the command).
        if (!cmd.passes) s[QStringLiteral("tab/main")] = QString::number(f.SSTab1->Tab());
        else {
            s[QStringLiteral("tool/model")] = f.lblModelNum->text();
            s[QStringLiteral("tool/firmware")] = f.Label28->text();
        }
        cmd.answer(*this, s);
        // The run's own folder is not part of what is shown.
        for (auto& [key, text] : s) {
            text.replace(home.path(), QStringLiteral("~"));
            text.replace(home.path().toUpper(), QStringLiteral("~"));
        }
        return s;
    }

    // The dialogs, messages and modal forms since the act began.
    QStringList events() const {
        QStringList out;
        size_t dialog = 0;
        const auto& calls = ui->calls();
        for (size_t i = callsBefore; i < calls.size(); ++i) {
            const kx::UiCall& c = calls[i];
            if (c.kind == kx::UiCallKind::ShowModal) {
                if (c.text == QLatin1String("Form21"))
                    out << QStringLiteral("dialog \"%1\"").arg(dialog < dialogs.size() ? dialogs[dialog++].reason : QString());
                else
                    out << QStringLiteral("form %1").arg(c.text);
            } else if (c.kind == kx::UiCallKind::MsgBox) {
                out << QStringLiteral("message \"%1: %2\"").arg(c.title, c.text);
            }
        }
        for (QString& e : out) e.replace(home.path(), QStringLiteral("~")).replace(home.path().toUpper(), QStringLiteral("~"));
        return out;
    }

    // The car answers again: the fault is gone and the device is back.
    void carBack() {
        fault.reset();
        faultyService.reset();
        rig->sim.scenario().faults.resize(faultsBefore);
        rig->sim.scenario().vehiclePresent = vehicleBefore;
        rig->port.plugIn();
    }

    const Command& cmd;
    std::vector<std::array<uint8_t, 15>> requests;
    std::vector<Dialog> dialogs;
    std::vector<Problem> setUpProblems;
    bool timedOut = false;
    kxsim::Scenario carAtAct;  // the car as the act found it
    size_t logAtAct = 0;       // the car's log entries before the act
    uint64_t heldAtMs = 0;     // the time the car's moving values are held at during the act

private:
    // Each request of the act is counted and shown here before the car
    // answers it; the fault comes in at request faultAt.
    bool beforeAnswer(const uint8_t* frame) {
        if (!counting) return true;
        const int index = int(requests.size());
        requests.emplace_back();
        std::copy(frame, frame + 15, requests.back().begin());
        if (reference && !reference->lacking.empty()) {
            for (uint8_t m : reference->lackedBy(frame)) touch(Fault::ServiceSilence, m);
        } else if (reference && reference->touches(frame)) {
            touch(reference->fault, reference->aim);
        }
        if (fault && index == faultAt) {
            // Aimed at a module: that module's answers alone, from here on
            // for a lasting shape.
            const std::string aimed = aimOption(fault->module);
            switch (fault->fault) {
                case Fault::Silence:
                    if (fault->module) rig->sim.apply("fault all silence" + aimed);
                    else rig->sim.scenario().vehiclePresent = false;
                    break;
                case Fault::ToolSilence: rig->sim.apply("fault all silence"); break;
                case Fault::WrongEcho: rig->sim.apply("fault all wrong-echo" + aimed); break;
                case Fault::Closed: rig->port.hangUp(); return false;
                case Fault::ServiceSilence:
                case Fault::ServiceEcho: faultyService = kxsim::requestKind(frame); break;
                case Fault::Lost:
                case Fault::Refused:
                case Fault::Short:
                case Fault::Noise:
                case Fault::Endless:
                case Fault::OtherModule:
                case Fault::Late: touch(fault->fault, fault->module); break;
            }
        }
        if (fault && faultyService && kxsim::requestKind(frame) == *faultyService &&
            (!fault->module || reaches(frame, *fault->module)))
            touch(fault->fault, fault->module);
        return true;
    }

    // " module=MM" for a fault aimed at module MM, else nothing.
    static std::string aimOption(std::optional<uint8_t> module) {
        if (!module) return {};
        char text[16];
        std::snprintf(text, sizeof text, " module=%02X", unsigned(*module));
        return text;
    }

    // The reply to the request about to be answered, alone, as the shape
    // has it (aimed at a module: that module's frames of it).
    void touch(Fault f, std::optional<uint8_t> module = std::nullopt) {
        const std::string once = " times=1" + aimOption(module);
        switch (f) {
            case Fault::Lost:
            case Fault::ServiceSilence: rig->sim.apply("fault all silence" + once); break;
            case Fault::ServiceEcho: rig->sim.apply("fault all wrong-echo" + once); break;
            case Fault::Refused: rig->sim.apply("fault all negative 22" + once); break;
            case Fault::Short: rig->sim.apply("fault all short" + once); break;
            case Fault::Endless: rig->sim.apply("fault all endless" + once); break;
            case Fault::OtherModule: rig->sim.apply("fault all other-module" + once); break;
            case Fault::Late: rig->sim.apply("fault all late" + once); break;
            case Fault::Noise:
                // Noise bytes as many as the frame's, the frame's own none.
                rig->sim.apply("fault all short 0" + once);
                rig->sim.apply("fault all noise 15" + once);
                break;
            default: break;
        }
    }

    void onModal(const QString& form) {
        if (form == QLatin1String("Form21")) return onDialog();
        if (form == QLatin1String("form2")) return theform2().yesclear->click();        // Yes, clear
        if (form == QLatin1String("Form16")) return theForm16().Cancel->click();        // Connect Without Using VIN
        if (form == QLatin1String("Form20")) return theForm20().Command1->click();      // Yes, play the log
    }

    // The lost- or no-communication dialog: what it shows is noted. The
    // first is left with Retry while nothing answers, the second with Retry
    // once the car is back; any other (and any in the set-up or the
    // fault-free run) with Play Back Mode, which ends the chain.
    void onDialog() {
        Form21& d = theForm21();
        QStringList before = events();
        before.removeLast();  // this dialog
        dialogs.push_back({d.Label1->text(), snapshot(), before, theform1().SSTab1->Tab()});
        if (!acting) {
            setUpProblems.push_back({QStringLiteral("the set-up shows the dialog \"%1\"").arg(d.Label1->text()), {}});
            d.cmdplayback->click();
            return;
        }
        const size_t carBackAt = fault && lasts(fault->fault) ? 2 : 1;
        if (fault && dialogs.size() < carBackAt) {
            d.cmdRetry->click();
        } else if (fault && dialogs.size() == carBackAt) {
            carBack();
            d.cmdRetry->click();
        } else {
            d.cmdplayback->click();
        }
    }

    void yielded() {
        if (!acting) return;
        // A live page is left once a pass has ended without a dialog in it
        // (or the user's steps at the pass ends are done).
        if (cmd.passes) {
            if (dialogs.size() != dialogsAtMark) {
                dialogsAtMark = dialogs.size();
                passMark = cmd.passes();
                passesEnded = 0;
            } else if (cmd.passes() != passMark) {
                passMark = cmd.passes();
                ++passesEnded;
                if ((!cmd.step || cmd.step(*this, passesEnded)) && theform1().SSTab1->Tab() != 0)
                    theform1().SSTab1->setTab(0);
            }
        }
        if (!timedOut && rig->clock.nowMs() - actStartMs > 20 * 60 * 1000) {
            timedOut = true;
            kx::End();
        }
    }

    std::optional<Shape> fault;
    int faultAt = -1;
    std::optional<Reference> reference;
    std::optional<kxsim::RequestKind> faultyService;  // a silent service's, or one with wrong echoes
    size_t faultsBefore = 0;
    bool vehicleBefore = true;
    size_t callsBefore = 0;
    uint64_t actStartMs = 0;
    bool acting = false;
    bool counting = false;
    size_t dialogsAtMark = 0;
    double passMark = 0;
    int passesEnded = 0;

public:
    int recordingState = 0;  // the recorded pass's: 0 before Space, 1 started, 2 stopped, 3 closed
};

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

// The car of a scenario as it is shipped.
kxsim::Scenario shipped(const std::string& scenario) { return kxsim::loadScenario(kxsim::scenarioPath(scenario)); }

// What one module that answers functional requests (services $01, $02,
// $03, $07) tells of what it holds: what it lacks (kxsim's `ecu MM lacks`)
// it does not tell, whatever it holds.
struct ModuleHolds {
    uint8_t module = 0x10;
    std::vector<uint16_t> stored, pending;
    std::optional<kxsim::FreezeFrame> freeze;  // none: no freeze frame code told
    std::optional<bool> mil;                   // none: no lamp told
};

// The modules that answer the car's functional requests, in the order their
// answers come, each with what it tells (kxsim's own accessors: the first
// module's are the scenario's fields, another's its `ecu` lines). The truth
// is the union of their answers.
std::vector<ModuleHolds> functionalAnswers(const kxsim::Scenario& s) {
    std::vector<ModuleHolds> out;
    for (uint8_t m : s.functionalModules()) {
        const kxsim::ModuleData d = s.moduleData(m);
        ModuleHolds h{m, d.stored, d.pending, d.freeze, d.mil};
        if (s.lacks(m, 0x03, 0)) h.stored.clear();
        if (s.lacks(m, 0x07, 0)) h.pending.clear();
        if (s.lacks(m, 0x02, 0x02)) h.freeze.reset();
        if (s.lacks(m, 0x01, 0x01)) h.mil.reset();
        out.push_back(std::move(h));
    }
    return out;
}

// The car's lamp as its modules tell it: on when any says so, off when
// those that tell it say so; none when none tells it.
std::optional<bool> carLamp(const kxsim::Scenario& s) {
    std::optional<bool> lamp;
    for (const ModuleHolds& m : functionalAnswers(s))
        if (m.mil) lamp = lamp.value_or(false) || *m.mil;
    return lamp;
}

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

// Whether any module of the car that answers functional requests tells a
// freeze frame code; and whether the car's lamp is on.
bool keepsFreezeFrame(const kxsim::Scenario& s) {
    const std::vector<ModuleHolds> m = functionalAnswers(s);
    return std::any_of(m.begin(), m.end(), [](const ModuleHolds& x) { return x.freeze && x.freeze->code != 0; });
}
bool lampOn(const kxsim::Scenario& s) { return carLamp(s).value_or(false); }

// A click on the stored code whose hint starts with `hint` (the last such
// row, or the first).
void clickCode(const QString& hint, bool last) {
    kx::MSHFlexGrid* g = theform1().MSHFlexGrid2[0];
    int row = -1;
    for (int r = 0; r < g->Rows(); ++r)
        if (g->TextMatrix(r, 1).startsWith(hint) && (row < 0 || last)) row = r;
    if (row < 0) return;
    g->press(1, 0, 200, (row + 0.5) * (g->RowHeight(0) + 14));
}

// The shipped scenarios other than the default car: each tool variant and
// vehicle family the simulator has, and the cars whose modules all answer
// functional requests (two, three, a second module that lacks some
// answers, modules silent to what they do not hold, a second module that
// says it lacks the lamp).
const char* const kOtherCars[] = {"family2",       "family3-plain", "family3-command", "multiprotocol-switch",
                                  "multiprotocol", "kx12",          "two-modules",     "three-modules",
                                  "lacking-module", "silent-unsupported", "lamp-lacking"};

const QString kFreezeHint = QStringLiteral("Click For Freeze Frame Data");
const QString kRecordHint = QStringLiteral("Click For Failure Record");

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
    r.rig->clock.advance(3700);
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
                            std::function<void()> act, std::function<void(Run&, Snapshot&)> answer) {
    Command c;
    c.name = std::move(name);
    c.scenario = std::move(scenario);
    c.retryConnects = false;
    const bool remembered = c.scenario == "default";
    c.setUp = [setUp, remembered](Run& r) {
        if (remembered) connected(r);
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

// A click on the code with the freeze frame (`hint` kFreezeHint) or on the
// last one with a failure record (kRecordHint) of the car of `scenario`,
// over the view of its freeze frame with more parameters.
Command freezeCommand(std::string name, std::string scenario, QString hint) {
    Command c = troubleCodesCommand(
        std::move(name), scenario,
        [scenario](Run& r) {
            theform1().ReReadDTC->click();
            longerFreeze(r.rig->sim.scenario());
            clickCode(kFreezeHint, false);
            setFreeze(r.rig->sim.scenario(), shipped(scenario));
        },
        [hint] { clickCode(hint, hint == kRecordHint); }, freezeAnswer);
    c.partial.clear();
    c.viewHint = hint;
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
        if (keepsFreezeFrame(s)) out.push_back(freezeCommand("freeze-frame-" + car, car, kFreezeHint));
        if (!s.failures.empty()) out.push_back(freezeCommand("failure-record-" + car, car, kRecordHint));
    }
    return out;
}

// Leaves out shapes of a command's sweep (for the requests of one kind, or
// for all) that find a known fault, given in words.
[[maybe_unused]] void holdShapes(std::vector<Command>& commands, const std::string& command,
                                 std::initializer_list<Shape> shapes, std::optional<kxsim::RequestKind> kind,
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
// now, with holdShapes and holdTruth: none.
void holdBack(std::vector<Command>&) {}

// "service 12", "command 32", "ident": a kind of request in words.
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

const std::vector<Command>& commands() {
    static const std::vector<Command> all = [] {
        std::vector<Command> out = makeCommands();
        holdBack(out);
        return out;
    }();
    return all;
}

const Command& commandNamed(const std::string& name) {
    for (const Command& c : commands())
        if (c.name == name) return c;
    throw std::invalid_argument("no command of the sweep is named " + name);
}

// ---- the invariant ----------------------------------------------------------

QString groupOf(const QString& key) { return key.section(QLatin1Char('/'), 0, 0); }

bool special(const QString& group) {
    return group == QLatin1String("look") || group == QLatin1String("mil") || group == QLatin1String("end") ||
           group == QLatin1String("value");
}

Snapshot groupIn(const Snapshot& s, const QString& group) {
    Snapshot out;
    for (const auto& [k, v] : s)
        if (groupOf(k) == group) out[k] = v;
    return out;
}

std::set<QString> answerGroups(const Snapshot& a, const Snapshot& b, const Snapshot& c) {
    std::set<QString> out;
    for (const Snapshot* s : {&a, &b, &c})
        for (const auto& [k, v] : *s)
            if (!special(groupOf(k))) out.insert(groupOf(k));
    return out;
}

QString at(const Snapshot& s, const QString& key) {
    const auto it = s.find(key);
    return it == s.end() ? QStringLiteral("(nothing)") : it->second;
}

QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The first field in which `shown` differs from `ref`.
std::optional<QString> firstDifference(const Snapshot& shown, const Snapshot& ref) {
    std::set<QString> keys;
    for (const auto& [k, v] : shown) keys.insert(k);
    for (const auto& [k, v] : ref) keys.insert(k);
    for (const QString& k : keys)
        if (at(shown, k) != at(ref, k)) return k;
    return std::nullopt;
}

// A live value with its numbers masked: a Retry reads later than the
// fault-free run.
QString masked(QString v) {
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    return v.replace(number, QStringLiteral("#"));
}

// What a run showed: at the first dialog (or at the end when none came), at
// each dialog, and at the end.
struct Outcome {
    Snapshot before;
    std::vector<Dialog> dialogs;
    Snapshot end;
    QStringList events;
    bool timedOut = false;
    std::vector<Problem> setUpProblems;
    const Snapshot& first() const { return dialogs.empty() ? end : dialogs.front().shown; }
    bool completed() const { return dialogs.empty() && !timedOut; }
    bool carMilOn = false;  // the car's lamp when the act ended
};

QString lookText(const Snapshot& s) {
    return QStringLiteral("%1, Connected : %2, %3 indicator, %4")
        .arg(at(s, QStringLiteral("look/state")), at(s, QStringLiteral("look/caption")),
             at(s, QStringLiteral("look/indicator")), quoted(at(s, QStringLiteral("look/button"))));
}

QString milText(const Snapshot& s) {
    return QStringLiteral("%1 (%2)").arg(at(s, QStringLiteral("mil/lamp")), at(s, QStringLiteral("mil/reading")));
}

QString eventsText(const QStringList& e) {
    return e.isEmpty() ? QStringLiteral("no dialog or message") : e.join(QStringLiteral(", "));
}

QString liveText(QString v) {
    if (v.endsWith(kNotCurrent)) v.chop(kNotCurrent.size());
    return v;
}

std::set<QString> keysOf(const Snapshot& a, const Snapshot& b) {
    std::set<QString> keys;
    for (const auto& [k, v] : a) keys.insert(k);
    for (const auto& [k, v] : b) keys.insert(k);
    return keys;
}

// The parts of `s` that show the fault-free answer where it differs from
// the view before the act: answer groups, live values (current), the MIL.
std::set<QString> answeredParts(const Snapshot& s, const CleanRun& clean) {
    std::set<QString> out;
    for (const QString& g : answerGroups(s, clean.before, clean.after))
        if (groupIn(s, g) == groupIn(clean.after, g) && groupIn(clean.after, g) != groupIn(clean.before, g))
            out.insert(g);
    for (const QString& k : keysOf(s, clean.after))
        if (groupOf(k) == QLatin1String("value") && liveText(at(s, k)) == liveText(at(clean.after, k)) &&
            liveText(at(clean.after, k)) != liveText(at(clean.before, k)))
            out.insert(k);
    // Greyed or not: lost communication greys what was answered.
    const QString lamp = QStringLiteral("mil/lamp");
    if (at(s, QStringLiteral("mil/reading")) != QLatin1String("none") && at(s, lamp) == at(clean.after, lamp) &&
        at(clean.after, lamp) != at(clean.before, lamp))
        out.insert(QStringLiteral("mil"));
    return out;
}

// The invariant, for one run of a command. Each problem's `what` stays the
// same for the same fault of the code at another N; `detail` gives the texts.
class Checker {
public:
    // `reference`: for a refusal or a silent service, the run with that
    // shape on every like request from the act's start.
    // `needed`: the request at N is one whose answer the page needs.
    // `lacking`: the reference is a car whose module lacks what it was
    // silent to, whose answer is whole: it claims what it shows.
    // `aimedRetry`: for a lasting shape aimed at a module, the run with that
    // module so from the act's start, which a Retry while it still is may
    // show instead of the dialog (a connect's VIN search forgets the
    // modules, and the module then lacks what it does not answer).
    Checker(const Command& c, const CleanRun& clean, Fault fault, const Outcome* reference = nullptr, bool needed = false,
            bool lacking = false, const Outcome* aimedRetry = nullptr, bool aimed = false)
        : cmd_(c), clean_(clean), fault_(fault), reference_(reference && reference->completed() ? reference : nullptr),
          anyReference_(reference), needed_(needed), lacking_(lacking), aimedRetry_(aimedRetry), aimed_(aimed) {}
    std::vector<Problem> problems;
    // Aimed at a module, a refusal of a functional list ($03, $07, the
    // freeze frame code) leaves out that module's codes of it alone (these);
    // every other module's stay on the page, whatever the reference shows.
    std::optional<QStringList> refusersCodes;

    void add(const QString& what, const QString& detail = {}) { problems.push_back({what, detail}); }

    void check(const Outcome& o) {
        for (const Problem& p : o.setUpProblems) problems.push_back(p);
        if (o.before != clean_.before) {
            const QString k = *firstDifference(o.before, clean_.before);
            add(QStringLiteral("the set-up differs from the fault-free run's"),
                QStringLiteral("%1: %2 against %3").arg(k, quoted(at(o.before, k)), quoted(at(clean_.before, k))));
        }
        if (o.timedOut) add(QStringLiteral("the command does not end (20 minutes)"));
        if (o.dialogs.empty()) {
            complete(o.end, o.events, o.carMilOn);
            return;
        }
        // The car did not answer: the dialog, then (for a fault that lasts)
        // Retry with nothing answering, then Retry with the car back.
        const QString expected =
            cmd_.connects || at(clean_.before, QStringLiteral("look/state")) != QLatin1String("connected")
                ? kNoCommunication
                : kLost;
        const Dialog& first = o.dialogs[0];
        if (first.reason != expected)
            add(QStringLiteral("the dialog says %1 where %2 is due").arg(quoted(first.reason), quoted(expected)));
        // What the car that has not what the request asks shows may show
        // there too (a connect that found no VIN asks the user for it), and
        // for a lasting shape aimed at a module, what the car whose module
        // is so from the act's start shows at its dialog.
        std::vector<const Snapshot*> also;
        QStringList alsoEvents;
        if (reference_) {
            also.push_back(&reference_->end);
            alsoEvents << reference_->events;
        }
        // The car whose module lacks what it was silent to may not answer
        // either: what it shows at its own dialog.
        if (lacking_ && anyReference_ && !anyReference_->completed()) {
            also.push_back(&anyReference_->first());
            alsoEvents << anyReference_->events;
        }
        if (aimed_ && aimedRetry_ && lasts(fault_)) {
            also.push_back(&aimedRetry_->first());
            alsoEvents << aimedRetry_->events;
        }
        notAnswered(first.shown, QStringLiteral("at the dialog"), also);
        for (const QString& e : first.eventsBefore)
            if (!clean_.events.contains(e) && !alsoEvents.contains(e)) add(QStringLiteral("before the dialog: %1").arg(e));
        size_t carBack = 1;
        if (lasts(fault_)) {
            const QString still = aimed_ ? QStringLiteral("Retry with the module still faulty")
                                         : QStringLiteral("Retry with nothing answering");
            if (o.dialogs.size() < 2) {
                if (!aimed_ || !retriedAsFromTheStart(o.end))
                    add(QStringLiteral("%1: no dialog, ends %2").arg(still, lookText(o.end)),
                        QStringLiteral("events: %1").arg(eventsText(o.events)));
            } else {
                const Dialog& second = o.dialogs[1];
                if (second.reason != kLost && second.reason != kNoCommunication)
                    add(QStringLiteral("%1: the dialog says %2").arg(still, quoted(second.reason)));
                // Aimed: also as the module so from the act's start shows it.
                if (aimed_ && aimedRetry_) also.push_back(&aimedRetry_->first());
                notAnswered(second.shown, still, also);
            }
            carBack = 2;
        }
        if (o.dialogs.size() >= carBack) {
            for (size_t i = carBack; i < o.dialogs.size(); ++i)
                add(QStringLiteral("Retry with the car back: the dialog says %1").arg(quoted(o.dialogs[i].reason)));
            if (o.dialogs.size() == carBack) answeredAgain(o);
        }
        // Whatever the dialogs led to, the command ends with the wait box
        // gone, the pointer normal, no loop running and the link free.
        for (const auto& [k, v] : o.end)
            if (groupOf(k) == QLatin1String("end") && v != at(clean_.after, k))
                add(QStringLiteral("at the end: %1 %2").arg(k.section(QLatin1Char('/'), 1), v));
    }

    // The same request with invalid replies (echoes of another request from
    // it on, a short frame or noise for its reply), against no reply (the
    // tool silent from it on, its reply lost): a part that silence leaves not
    // answered is not answered by invalid replies either.
    void sameAsSilence(const Snapshot& invalid, const Snapshot& silence, const QString& invalidWhat,
                       const QString& silenceWhat) {
        const std::set<QString> silent = answeredParts(silence, clean_);
        for (const QString& part : answeredParts(invalid, clean_))
            // A log written in part may repeat the last values for items
            // with no reading, which are this car's: not compared.
            if (!silent.count(part) && !cmd_.prefixed.contains(groupOf(part)))
                add(QStringLiteral("%1 is shown answered by %2 (%3 leaves it not answered)")
                        .arg(part, invalidWhat, silenceWhat),
                    QStringLiteral("shows %1").arg(quoted(at(invalid, part.contains(QLatin1Char('/')) ? part : firstKey(invalid, part)))));
    }

private:
    // A Retry while the aimed module is still faulty that ended without the
    // dialog: what the car shows whose module is so from the act's start.
    bool retriedAsFromTheStart(const Snapshot& end) const {
        if (!aimedRetry_ || !aimedRetry_->completed()) return false;
        for (const QString& k : keysOf(end, aimedRetry_->end))
            if (groupOf(k) != QLatin1String("end") && at(end, k) != at(aimedRetry_->end, k)) return false;
        return true;
    }

    static QString firstKey(const Snapshot& s, const QString& group) {
        for (const auto& [k, v] : s)
            if (groupOf(k) == group) return k;
        return group;
    }

    // The look agrees with the model's state.
    void consistentLook(const Snapshot& s, const QString& when) {
        const bool on = at(s, QStringLiteral("look/state")) == QLatin1String("connected");
        const bool shownOn = at(s, QStringLiteral("look/caption")) == QLatin1String("YES") ||
                             at(s, QStringLiteral("look/indicator")).startsWith(QLatin1String("green")) ||
                             at(s, QStringLiteral("look/button")).contains(QLatin1String("DISCONNECT"));
        if (on != shownOn) add(QStringLiteral("%1: the window and the model disagree: %2").arg(when, lookText(s)));
    }

    // A command the car did not answer: not connected, each answer group the
    // previous view or the fault-free answer, live values not current, no
    // MIL claim.
    // `also`: other views an answer group may show whole.
    void notAnswered(const Snapshot& s, const QString& when, const std::vector<const Snapshot*>& also = {}) {
        consistentLook(s, when);
        const QString state = at(s, QStringLiteral("look/state"));
        if (state == QLatin1String("connected") || state == QLatin1String("connecting") ||
            at(s, QStringLiteral("look/caption")) != QLatin1String("NO"))
            add(QStringLiteral("%1: shown %2").arg(when, lookText(s)));
        for (const QString& g : answerGroups(s, clean_.before, clean_.after))
            if (std::none_of(also.begin(), also.end(), [&](const Snapshot* a) { return groupIn(s, g) == groupIn(*a, g); }))
                keptOrAnswered(s, g, when);
        for (const auto& [k, v] : s) {
            if (groupOf(k) != QLatin1String("value") || v.isEmpty()) continue;
            if (liveText(v) != liveText(at(clean_.before, k)) && liveText(v) != liveText(at(clean_.after, k)) &&
                std::none_of(also.begin(), also.end(), [&](const Snapshot* a) { return liveText(at(*a, k)) == liveText(v); }))
                add(QStringLiteral("%1: %2 is neither its value before nor the fault-free one").arg(when, k),
                    QStringLiteral("shows %1, fault-free %2, before %3")
                        .arg(quoted(v), quoted(at(clean_.after, k)), quoted(at(clean_.before, k))));
            else if (!v.endsWith(kNotCurrent))
                add(QStringLiteral("%1: %2 is shown current").arg(when, k), quoted(v));
        }
        if (at(s, QStringLiteral("mil/reading")) == QLatin1String("current"))
            add(QStringLiteral("%1: the MIL claims %2").arg(when, at(s, QStringLiteral("mil/lamp"))),
                QStringLiteral("fault-free %1, before %2").arg(milText(clean_.after), milText(clean_.before)));
    }

    // An answer group is the previous view or the fault-free answer, whole.
    void keptOrAnswered(const Snapshot& s, const QString& g, const QString& when) {
        const Snapshot shown = groupIn(s, g), before = groupIn(clean_.before, g), after = groupIn(clean_.after, g);
        if (shown == before || shown == after || blank(shown, g) || inPart(shown, g)) return;
        add(QStringLiteral("%1: %2 is neither the previous view nor the fault-free answer: %3")
                .arg(when, g, difference(shown, after, before).first),
            difference(shown, after, before).second);
    }

    // How an answer group differs from `want`: a summary that does not
    // depend on N, and the texts.
    static std::pair<QString, QString> difference(const Snapshot& shown, const Snapshot& want, const Snapshot& before) {
        const QString group = groupOf(want.empty() ? shown.begin()->first : want.begin()->first);
        const QString count = group + QStringLiteral("/count");
        if (want.count(count) && at(shown, count) != at(want, count))
            return {at(shown, count).toInt() < at(want, count).toInt() ? QStringLiteral("cut short")
                                                                       : QStringLiteral("longer"),
                    QStringLiteral("%1 rows, fault-free %2, before %3")
                        .arg(at(shown, count), at(want, count), at(before, count))};
        // The first field that is neither, when there is one.
        for (const QString& key : keysOf(shown, want))
            if (at(shown, key) != at(want, key) && at(shown, key) != at(before, key))
                return {QStringLiteral("shows %1").arg(quoted(at(shown, key))),
                        QStringLiteral("%1: fault-free %2, before %3")
                            .arg(key, quoted(at(want, key)), quoted(at(before, key)))};
        // Each field is one or the other.
        const QString k = *firstDifference(shown, want);
        if (shown != before && want != before)
            return {QStringLiteral("part the previous view, part the fault-free answer"),
                    QStringLiteral("%1: shows %2, fault-free %3").arg(k, quoted(at(shown, k)), quoted(at(want, k)))};
        return {QStringLiteral("shows %1").arg(quoted(at(shown, k))),
                QStringLiteral("%1: fault-free %2, before %3").arg(k, quoted(at(want, k)), quoted(at(before, k)))};
    }

    // The act completed without the dialog: the fault-free answer, but for
    // the parts the command may leave not answered (a live value not
    // current, the MIL claiming nothing).
    void complete(const Snapshot& s, const QStringList& events, bool carMilOn) {
        const QString when = QStringLiteral("without a dialog");
        consistentLook(s, when);
        compare(s, when, false, carMilOn);
        partialValues(s, when, reference_);
        if (events != clean_.events && !(reference_ && events == reference_->events))
            add(QStringLiteral("%1: %2").arg(when, eventsText(events)),
                QStringLiteral("fault-free: %1").arg(eventsText(clean_.events)));
    }

    // Each live value the fault-free one, or (where the command may leave it
    // not answered) not current with the fault-free text or the one before.
    // With a reference, a value may also be the one the car that has not
    // what the request asks shows (another module's, where the one that
    // owns it lacks it), current or not.
    void partialValues(const Snapshot& s, const QString& when, const Outcome* ref = nullptr) {
        const bool partial = cmd_.partial.contains(QStringLiteral("value"));
        for (const QString& k : keysOf(s, clean_.after)) {
            if (groupOf(k) != QLatin1String("value") || at(s, k) == at(clean_.after, k)) continue;
            const QString text = liveText(at(s, k));
            if (ref && text == liveText(at(ref->end, k))) continue;
            // Not current, or never read (a page's first pass): nothing claimed.
            if (partial && (at(s, k).endsWith(kNotCurrent) || at(s, k).isEmpty()) &&
                (text == liveText(at(clean_.after, k)) || text == liveText(at(clean_.before, k))))
                continue;
            add(QStringLiteral("%1: %2 is neither the fault-free value nor its value before, not current").arg(when, k),
                QStringLiteral("shows %1, fault-free %2, before %3")
                    .arg(quoted(at(s, k)), quoted(at(clean_.after, k)), quoted(at(clean_.before, k))));
        }
    }

    // The answer groups, the look, the MIL and the end against the
    // fault-free run; `again`: after a Retry, where the look counts only
    // for a command that connects. Without a Retry, a group may show what
    // the car that has not what the request asks gives (the reference),
    // unless that claims what this car has not.
    void compare(const Snapshot& s, const QString& when, bool again, bool carMilOn = false) {
        const Outcome* ref = again ? nullptr : reference_;
        auto asReference = [&](const QString& g) {
            // A refusal of what the car may not have may leave it out, and
            // the page may say that the car refused; the codes of a refused
            // list only with a line that says so.
            const bool leftOut = !again && fault_ == Fault::Refused && !special(g) &&
                                 (needed_ && g == QLatin1String("codes")
                                      ? codesLeftOutAndSaid(s, g)
                                      : leavesOut(withoutNotWholeLines(groupIn(s, g)), groupIn(clean_.after, g)));
            if (!again && !onlyRefusersLeftOut(s, g)) return false;
            if (!leftOut && (!ref || groupIn(s, g) != groupIn(ref->end, g))) return false;
            if (!lacking_) falseClaims(s, g, when, carMilOn);
            return true;
        };
        // A module's answer that comes late comes after the other modules'
        // answers to the same request: the codes of one list may then come in
        // another order, every row and class the fault-free answer's.
        auto reordered = [&](const QString& g) {
            return !again && fault_ == Fault::Late && g == QLatin1String("codes") &&
                   sameRowsInAnyOrder(groupIn(s, g), groupIn(clean_.after, g));
        };
        for (const QString& g : answerGroups(s, clean_.after, clean_.after))
            if (groupIn(s, g) != groupIn(clean_.after, g) && !asReference(g) && !(!again && blank(groupIn(s, g), g)) &&
                !(again && inPart(groupIn(s, g), g)) && !reordered(g)) {
                const auto d = difference(groupIn(s, g), groupIn(clean_.after, g), groupIn(clean_.before, g));
                add(QStringLiteral("%1: %2 is not the fault-free answer: %3").arg(when, g, d.first), d.second);
            }
        const QString look = QStringLiteral("look"), mil = QStringLiteral("mil");
        if ((!again || cmd_.retryConnects) && groupIn(s, look) != groupIn(clean_.after, look) && !asReference(look))
            add(QStringLiteral("%1: shown %2").arg(when, lookText(s)),
                QStringLiteral("fault-free: %1").arg(lookText(clean_.after)));
        if (groupIn(s, mil) != groupIn(clean_.after, mil) &&
            !(!again && cmd_.partial.contains(mil) && at(s, QStringLiteral("mil/reading")) != QLatin1String("current")) &&
            !asReference(mil))
            add(QStringLiteral("%1: the MIL shows %2").arg(when, milText(s)),
                QStringLiteral("fault-free: %1").arg(milText(clean_.after)));
        for (const auto& [k, v] : s)
            if (groupOf(k) == QLatin1String("end") && v != at(clean_.after, k))
                add(QStringLiteral("%1: %2 %3").arg(when, k.section(QLatin1Char('/'), 1), v));
    }

    // A group the command may leave written in part, written in part: each
    // of its parts the fault-free answer's, but the last, which the loss may
    // have cut (its first items, in order, then its end: the end-of-pass
    // entry a recording ended by a loss writes for the pass under way).
    bool inPart(const Snapshot& shown, const QString& g) const {
        if (!cmd_.prefixed.contains(g)) return false;
        const QString last = shown.empty() ? QString() : shown.rbegin()->first;
        return std::all_of(shown.begin(), shown.end(), [&](const auto& kv) {
            const QString whole = at(clean_.after, kv.first);
            if (whole == kv.second) return true;
            if (kv.first != last) return false;
            QStringList cut = kv.second.split(QLatin1Char(' ')), all = whole.split(QLatin1Char(' '));
            if (cut.size() < 2 || all.size() < 2 || cut.last() != all.last()) return false;
            cut.removeLast();
            all.removeLast();
            return cut.size() < all.size() && all.mid(0, cut.size()) == cut;
        });
    }

    // A group the command may show blank, shown blank.
    bool blank(const Snapshot& shown, const QString& g) const {
        if (!cmd_.blankable.contains(g)) return false;
        for (const auto& [k, v] : shown)
            if (!v.isEmpty()) return false;
        return true;
    }

    // A group shown as the reference shows it may leave out what the car
    // refused or never answered; it claims nothing of it: no "no codes"
    // where this car has codes, no lamp other than this car's.
    void falseClaims(const Snapshot& s, const QString& g, const QString& when, bool carMilOn) {
        if (g == QLatin1String("mil")) {
            const QString lamp = carMilOn ? QStringLiteral("MIL ON") : QStringLiteral("MIL OFF");
            if (at(s, QStringLiteral("mil/reading")) == QLatin1String("current") && at(s, QStringLiteral("mil/lamp")) != lamp)
                add(QStringLiteral("%1: the MIL claims %2 after a %3").arg(when, at(s, QStringLiteral("mil/lamp")), faultWords()),
                    QStringLiteral("the car's lamp: %1").arg(lamp));
            return;
        }
        for (const auto& [key, text] : groupIn(s, g)) {
            if (!kNoCodes.contains(text)) continue;
            // The same cell in the fault-free answer holds a code.
            const QString want = at(clean_.after, key);
            if (want != text && !kNoCodes.contains(want))
                add(QStringLiteral("%1: %2 shows %3 after a %4").arg(when, g, quoted(text), faultWords()),
                    QStringLiteral("%1: fault-free %2").arg(key, quoted(want)));
        }
        // A list of codes is this car's whole list, or says in a line of its
        // own that it is not: a refused or unanswered list is no shorter list.
        if (!needed_) return;
        for (const QString& grid : {QStringLiteral("stored"), QStringLiteral("pending")}) {
            const QStringList shown = codeRows(s, g, grid), want = codeRows(clean_.after, g, grid);
            if (!shown.isEmpty() && shown != want && !saysNotWhole(s, g, grid))
                add(QStringLiteral("%1: the %2 codes are %3 after a %4")
                        .arg(when, grid, shown.size() < want.size() ? QStringLiteral("cut short") : QStringLiteral("others"),
                             faultWords()),
                    QStringLiteral("shows %1, fault-free %2").arg(shown.join(QStringLiteral(", ")), want.join(QStringLiteral(", "))));
        }
    }

    // Whether the code grids and row classes of `shown` are those of `want`
    // in another order: each grid's rows (a code with its hint), and the
    // classes, the same as a multiset.
    static bool sameRowsInAnyOrder(const Snapshot& shown, const Snapshot& want) {
        auto rowsOf = [](const Snapshot& snap) {
            std::map<QString, QStringList> out;  // "stored", "pending", "class" -> entries
            std::map<QString, std::map<int, QStringList>> cells;
            for (const auto& [k, v] : snap) {
                const QString key = k.section(QLatin1Char('/'), 1);
                if (key.startsWith(QLatin1String("class "))) {
                    out[QStringLiteral("class")] << v;
                    continue;
                }
                const QString grid = key.section(QLatin1Char(' '), 0, 0);
                const QStringList rc = key.section(QLatin1Char(' '), 1).split(QLatin1Char(','));
                if (rc.size() == 2) cells[grid][rc[0].toInt()] << rc[1] + QLatin1Char('=') + v;
            }
            for (auto& [grid, rows] : cells)
                for (auto& [row, texts] : rows) {
                    texts.sort();
                    out[grid] << texts.join(QLatin1Char('|'));
                }
            for (auto& [name, list] : out) list.sort();
            return out;
        };
        return rowsOf(shown) == rowsOf(want);
    }

    // Whether `shown` is `whole` with rows left out: each of its texts is
    // one of whole's (counts aside), each used once.
    static bool leavesOut(const Snapshot& shown, const Snapshot& whole) {
        auto texts = [](const Snapshot& s) {
            QStringList out;
            for (const auto& [k, v] : s)
                if (!k.endsWith(QLatin1String("/count")) && !k.endsWith(QLatin1String("/pidcnt"))) out << v;
            return out;
        };
        QStringList left = texts(whole);
        for (const QString& t : texts(shown))
            if (!left.removeOne(t)) return false;
        return true;
    }

    // Whether each code grid of group g lists codes of the fault-free list
    // only, and either all of them or a line that says the list is not whole.
    bool codesLeftOutAndSaid(const Snapshot& s, const QString& g) const {
        for (const QString& grid : {QStringLiteral("stored"), QStringLiteral("pending")}) {
            const QStringList shown = codeRows(s, g, grid);
            QStringList left = codeRows(clean_.after, g, grid);
            for (const QString& c : shown)
                if (!left.removeOne(c)) return false;
            if (!left.isEmpty() && !saysNotWhole(s, g, grid)) return false;
        }
        return true;
    }

    // Whether the codes group `g` leaves out of the fault-free lists are
    // among the refusing module's codes (refusersCodes), each once.
    bool onlyRefusersLeftOut(const Snapshot& s, const QString& g) const {
        if (!refusersCodes || g != QLatin1String("codes")) return true;
        QStringList may = *refusersCodes;
        for (const QString& grid : {QStringLiteral("stored"), QStringLiteral("pending")}) {
            QStringList left = codeRows(clean_.after, g, grid);
            for (const QString& c : codeRows(s, g, grid)) left.removeOne(c);
            for (const QString& c : left)
                if (!may.removeOne(c)) return false;
        }
        return true;
    }

    // A group without the lines of its code grids that say the list is not
    // the car's whole list (saysNotWhole).
    static Snapshot withoutNotWholeLines(Snapshot s) {
        static const QRegularExpression code(QStringLiteral("^[PCBU][0-9A-F]{4}\\b"));
        static const QRegularExpression cell(QStringLiteral("^codes/(stored|pending) [0-9]+,0$"));
        std::erase_if(s, [](const auto& kv) {
            return cell.match(kv.first).hasMatch() && !kv.second.isEmpty() && !kNoCodes.contains(kv.second) &&
                   !code.match(kv.second).hasMatch();
        });
        return s;
    }

    // Whether a grid of group g has a line that is neither a code nor "no
    // codes": the page's word that the list is not the car's whole list.
    static bool saysNotWhole(const Snapshot& s, const QString& g, const QString& grid) {
        static const QRegularExpression code(QStringLiteral("^[PCBU][0-9A-F]{4}\\b"));
        for (int row = 0; row < 100; ++row) {
            const QString text = at(s, QStringLiteral("%1/%2 %3,0").arg(g, grid).arg(row));
            if (text != QLatin1String("(nothing)") && !text.isEmpty() && !kNoCodes.contains(text) && !code.match(text).hasMatch())
                return true;
        }
        return false;
    }

    // The codes a grid of group g lists, row by row (column 0 of the rows
    // that start with a code).
    static QStringList codeRows(const Snapshot& s, const QString& g, const QString& grid) {
        static const QRegularExpression code(QStringLiteral("^[PCBU][0-9A-F]{4}\\b"));
        QStringList out;
        for (int row = 0; row < 100; ++row) {
            const QString text = at(s, QStringLiteral("%1/%2 %3,0").arg(g, grid).arg(row));
            if (code.match(text).hasMatch()) out << text.left(5);
        }
        return out;
    }

    QString faultWords() const {
        return fault_ == Fault::Refused       ? QStringLiteral("refusal")
               : fault_ == Fault::ServiceEcho ? QStringLiteral("service with wrong echoes")
                                              : QStringLiteral("silent service");
    }

    // After a Retry with the car back: the fault-free answer (live values
    // read anew, so compared without their numbers), and nothing the
    // fault-free run does not show. A live page's command whose loss came
    // on the Status tab (the tool's identification there) has no page to
    // carry on: the live values and the lamp stay as the loss left them, not
    // current, until their page reads them again.
    void answeredAgain(const Outcome& o) {
        const QString when = QStringLiteral("Retry with the car back");
        consistentLook(o.end, when);
        const bool noPageOnShow = cmd_.passes && o.dialogs.back().tab == 0;
        compare(o.end, when, !noPageOnShow);
        if (noPageOnShow) partialValues(o.end, when);
        else
            for (const QString& k : keysOf(o.end, clean_.after))
                if (groupOf(k) == QLatin1String("value") && masked(at(o.end, k)) != masked(at(clean_.after, k)))
                    add(QStringLiteral("%1: %2 is not read again").arg(when, k),
                        QStringLiteral("shows %1, fault-free %2").arg(quoted(at(o.end, k)), quoted(at(clean_.after, k))));
        const qsizetype lastDialog = o.events.lastIndexOf(QRegularExpression(QStringLiteral("dialog .*")));
        for (const QString& e : o.events.mid(lastDialog + 1))
            if (!clean_.events.contains(e)) add(QStringLiteral("%1: %2").arg(when, e));
    }

    const Command& cmd_;
    const CleanRun& clean_;
    Fault fault_;
    const Outcome* reference_;
    const Outcome* anyReference_;  // completed or not
    bool needed_;
    bool lacking_;
    const Outcome* aimedRetry_;
    bool aimed_;
};

// ---- the car's own truth ----------------------------------------------------

// What the fault-free run of a command shows is checked against the
// simulated car itself (the scenario as the act found it, cleared when the
// act clears): each list holds exactly the codes the car holds for it, in
// the order the control lists them where that order is defined, with their
// hints and classes; the freeze frame view holds the records of the entry
// clicked; the lamp claimed is the car's. A fault that changes every run
// alike shows here, which the comparison with the fault-free run cannot see.

const QString kNoStoredCodes = QStringLiteral("No Trouble Codes Detected");
const QString kNoPendingCodes = QStringLiteral("No Pending Trouble Codes Detected");
const QString kStoredNotRead = QStringLiteral("Trouble Codes Not Read From This Vehicle");
const QString kPendingNotRead = QStringLiteral("Pending Trouble Codes Not Read From This Vehicle");

// The 18 physical module addresses of family 1, in the order the control
// asks them for their failure records and their codes.
constexpr uint8_t kModuleOrder[] = {0x10, 0x18, 0x28, 0x40, 0x41, 0x42, 0x58, 0x60, 0x80,
                                    0x81, 0x91, 0x98, 0xA0, 0xA4, 0xA8, 0xB0, 0xC0, 0xC1};

// Whether the answers of several modules to one functional request come in
// a defined order: one module's frames after another's, in the order of
// their answers (kxsim's interleave=no), which is the order the control
// lists them in. Interleaved, where a list's order would follow how many
// codes each frame carries, they are judged as a set.
bool answersInOrder(const kxsim::Scenario& s) { return !s.interleave; }

// The five-character text of a trouble code ("P0300"); the code 0 has none.
QString codeText(uint16_t code) {
    if (code == 0) return {};
    static const char kLetters[] = "PCBU";
    return QString::asprintf("%c%u%03X", kLetters[code >> 14], unsigned((code >> 12) & 3), unsigned(code & 0xFFF));
}

// One entry of a code list as the page shows it: its text, its hint and its
// class (stored list), and for a failure record the module and record.
struct Entry {
    QString text;
    QString hint;
    QString cls;
    uint8_t module = 0;
    int record = -1;
    QString shown() const { return hint.isEmpty() ? text : text + QStringLiteral(" (") + hint + QLatin1Char(')'); }
};

// A part of a list: the entries of one request, or of one kind of request.
// Its order is defined when one module sends it, or several one after
// another; interleaved answers are judged as a set.
struct Section {
    std::vector<Entry> entries;
    bool ordered = true;
};

// A list as the page shows it: its sections in order, or the page's own
// line for a list the control does not ask for.
struct CodeList {
    std::vector<Section> sections;
    QString notRead;
    std::vector<Entry> entries() const {
        std::vector<Entry> out;
        for (const Section& s : sections) out.insert(out.end(), s.entries.begin(), s.entries.end());
        return out;
    }
};

struct CarTruth {
    CodeList stored, pending;
    std::optional<bool> mil;  // none: the control does not ask the car for it
    bool commandLink = false;  // read over the family 3 command link
    bool ffVin = false;        // a VIN with "F" at positions 2 and 8
};

// A list's codes from several modules' answers: the codes (0 is none) of
// each, in the order of the answers, as one section; in order when one
// module sends codes or the answers come one after another (`inOrder`).
Section fromAnswers(const std::vector<ModuleHolds>& answers, const std::vector<uint16_t> ModuleHolds::*list,
                    const QString& cls, bool inOrder) {
    Section s;
    int sending = 0;
    for (const ModuleHolds& m : answers) {
        if (!(m.*list).empty()) ++sending;
        for (uint16_t c : m.*list)
            if (c != 0) s.entries.push_back({codeText(c), {}, cls});
    }
    s.ordered = sending <= 1 || inOrder;
    return s;
}

// What the page shows of the car's codes and lamp, read as the control reads
// this car:
// - over the family 3 command link (a family 3 vehicle that has it; a
//   family 1 vehicle behind the multi-protocol tool whose VIN only the link
//   gives, whose VIN search switches the tool to family 3 and finds the link
//   there): the fault bytes of commands $10 and $2E, the codes of $32 and
//   $33; the pending codes are not asked;
// - otherwise: in family 1 each module's failure records (the module table's
//   order, records from 0 as long as they follow on, at most ten), the
//   freeze frame code and the stored codes (unless the VIN has "F" at
//   positions 2 and 8), and each module's own codes (service $13: every
//   module of the table in family 1, module $10 in family 2, none in family
//   3); the pending codes (asked in family 3, and unless the VIN is such a
//   VIN). Each pending code once.
// The lamp is on when any module that answers says so; it is not asked of a
// car with such a VIN.
CarTruth truthOf(const kxsim::Scenario& s) {
    CarTruth t;
    const std::vector<ModuleHolds> answers = functionalAnswers(s);
    const bool vinRead = s.vin.size() == 17 && s.vinSources != 0 && s.vehicleFamily != 2;
    const bool ffVin = vinRead && s.vin[1] == 'F' && s.vin[7] == 'F';
    const bool commandLink =
        s.commandLink && (s.vehicleFamily == 3 || (s.vehicleFamily == 1 && s.model == 123 && s.unsupportedSilent &&
                                                   s.vinSources == kxsim::VinCommand28));
    auto hasModule = [&](uint8_t m) { return std::find(s.modules.begin(), s.modules.end(), m) != s.modules.end(); };
    t.commandLink = commandLink;
    t.ffVin = ffVin;
    if (commandLink) {
        Section commands;
        // Fault bytes up to 0xFE or 0xFD, as many as one frame carries.
        for (const std::vector<uint8_t>* bytes : {&s.fd10, &s.fd2E})
            for (size_t i = 0; i < bytes->size() && i < 8 && (*bytes)[i] != 0xFE && (*bytes)[i] != 0xFD; ++i)
                commands.entries.push_back(
                    {(*bytes)[i] == 0 ? QString() : QString::number((*bytes)[i], 16).toUpper(), {}, QStringLiteral("FD")});
        // Codes up to one holding 0xFE, three a frame.
        for (const std::vector<uint16_t>* codes : {&s.codes32, &s.codes33})
            for (size_t i = 0; i < codes->size() && i < 3 && ((*codes)[i] >> 8) != 0xFE && ((*codes)[i] & 0xFF) != 0xFE; ++i)
                commands.entries.push_back({codeText((*codes)[i]), {}, QStringLiteral("0")});
        t.stored.sections.push_back(commands);
        t.pending.notRead = kPendingNotRead;
    } else {
        if (s.vehicleFamily == 1) {
            Section records;
            for (uint8_t m : kModuleOrder) {
                if (!hasModule(m)) continue;
                for (int r = 0; r <= 9; ++r) {
                    const auto it = std::find_if(s.failures.begin(), s.failures.end(),
                                                 [&](const kxsim::FailureRecord& f) { return f.module == m && f.record == r; });
                    if (it == s.failures.end()) break;
                    if (it->code == 0) continue;
                    const int row = int(records.entries.size());
                    records.entries.push_back({codeText(it->code),
                                               QStringLiteral("Click For Failure Record  %1").arg(row),
                                               QStringLiteral("2"), m, r});
                }
            }
            t.stored.sections.push_back(records);
        }
        if (!ffVin) {
            Section freeze;
            int frames = 0;
            for (const ModuleHolds& m : answers)
                if (m.freeze && m.freeze->code != 0) {
                    ++frames;
                    freeze.entries.push_back({codeText(m.freeze->code), QStringLiteral("Click For Freeze Frame Data"),
                                              QStringLiteral("1"), m.module});
                }
            freeze.ordered = frames <= 1 || answersInOrder(s);
            t.stored.sections.push_back(freeze);
            t.stored.sections.push_back(fromAnswers(answers, &ModuleHolds::stored, QStringLiteral("0"), answersInOrder(s)));
        }
        std::vector<uint8_t> ownCodes;
        if (s.vehicleFamily == 1) ownCodes.assign(std::begin(kModuleOrder), std::end(kModuleOrder));
        else if (s.vehicleFamily == 2) ownCodes = {0x10};
        for (uint8_t m : ownCodes) {
            const auto it = s.moduleCodes.find(m);
            if (!hasModule(m) || it == s.moduleCodes.end()) continue;
            Section own;
            for (uint16_t c : it->second)
                if (c != 0) own.entries.push_back({codeText(c), {}, QStringLiteral("0")});
            t.stored.sections.push_back(own);
        }
        if (s.vehicleFamily == 3 && ffVin) t.stored.notRead = kStoredNotRead;
        if (s.vehicleFamily == 3 || !ffVin) t.pending.sections.push_back(fromAnswers(answers, &ModuleHolds::pending, {}, answersInOrder(s)));
        else t.pending.notRead = kPendingNotRead;
    }
    if (!ffVin) t.mil = carLamp(s);
    return t;
}

// The car as a clear leaves it: kxsim's own clear, on a copy.
kxsim::Scenario cleared(kxsim::Scenario s) {
    s.faults.clear();
    s.family = s.vehicleFamily;
    s.toolPresent = s.vehiclePresent = true;
    kxsim::Simulator car(std::move(s));
    const uint8_t clear[15] = {0x01, 0x68, 0x6A, 0xF1, 0x04, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0x04};
    car.answer(clear, 0);
    return car.scenario();
}

// One record of the freeze frame view: name, unit, value and raw value as
// the control's decoder gives them for the raw value the car keeps.
struct ViewRecord {
    QString name, unit, value, raw;
    QString text() const { return name + QStringLiteral(" = ") + value + QLatin1Char(' ') + unit + QStringLiteral(" (") + raw.trimmed() + QLatin1Char(')'); }
    bool operator==(const ViewRecord&) const = default;
    bool operator<(const ViewRecord& o) const { return text() < o.text(); }
};

// The decoder's record for a parameter of a freeze frame (a PID, through
// the generic decoder) or of a failure record (an identifier below $100 as a
// PID, any other through the family 1 enhanced decoder); none when the
// decoder does not know it. Family 2 shows a blank text as "0". (The
// control's decoders, run here after the act: the reading is what is
// checked, not the decoding.)
std::optional<ViewRecord> decoded(uint16_t id, uint32_t raw, int family) {
    namespace params = quorin::params;
    int32_t counter = 0;
    const int32_t result =
        id < 0x100 ? params::DecodeMode01(static_cast<int32_t>(0x01100000u | id), kxcommon::UnitsEnglish, counter, 1, 1, float(raw))
                   : quorin::tables::DecodeFamily1Mode22(static_cast<int32_t>(0x01E00000u | id), kxcommon::UnitsEnglish,
                                                         counter, 1, float(raw));
    if (result != kxcommon::DecodeOk) return std::nullopt;
    auto text = [family](kxcommon::RecordField f) {
        const std::string_view t = params::recordText(f);
        const QString out = QString::fromLatin1(t.data(), qsizetype(t.size()));
        return family == 2 && out == QLatin1String(" ") ? QStringLiteral("0") : out;
    };
    return ViewRecord{text(kxcommon::RecName), text(kxcommon::RecUnit), text(kxcommon::RecValue), text(kxcommon::RecRaw)};
}

// The records the view shows for stored entry `e`: for a freeze frame code,
// the freeze frame of the module that sent it, alone: its PIDs $02 to $1F
// that the decoder knows, in order, each value that module's; for a failure
// record, the record's parameters in the record's order.
std::vector<ViewRecord> viewOf(const Entry& e, const kxsim::Scenario& s) {
    std::vector<ViewRecord> out;
    if (e.record < 0) {
        for (const ModuleHolds& m : functionalAnswers(s))
            if (m.module == e.module && m.freeze)
                for (const auto& [pid, raw] : m.freeze->pids)
                    if (pid >= 0x02 && pid <= 0x1F)
                        if (const auto r = decoded(pid, raw, s.vehicleFamily)) out.push_back(*r);
        return out;
    }
    for (const kxsim::FailureRecord& f : s.failures)
        if (f.module == e.module && f.record == e.record)
            for (const auto& [id, raw] : f.params)
                // Identifiers 1 and 2 open and close a record.
                if (id > 0x0002)
                    if (const auto r = decoded(id, raw, s.vehicleFamily)) out.push_back(*r);
    return out;
}

// The catalogue rows a scan makes of the car's service $01 parameters, in
// the scan's order: each entry whose PID a module that answers functional
// requests supports (in its support bitmap: PID $01 and its own PIDs; none
// of a module that lacks the bitmap or that PID), as the control's decoder
// makes its row (code, categories, name, unit). A monitor where the module
// that owns PID $01 supports it, the second fuel system where the owner's
// PID $03 has one. The owner of a PID: the engine module (10) where it
// supports it, else the first module in the order of their answers that
// does. The family 3 command link gives the first module's parameters, its
// engine speed through a command of its own; a family other than 1 has no
// fuel system test; a VIN with "F" at positions 2 and 8 is not scanned.
// The module of `modules` (in the order of their answers) that owns a
// service $01 PID: the engine module (10) where it supports it (its support
// bitmap has it, and it does not lack it or the bitmap), else the first
// that does.
std::optional<uint8_t> pidOwner(const kxsim::Scenario& s, const std::vector<uint8_t>& modules, uint8_t pid) {
    auto supports = [&](uint8_t m) {
        if (s.lacks(m, 0x01, 0x00) || s.lacks(m, 0x01, pid)) return false;
        return pid == 0x01 || s.moduleData(m).pids.count(pid) > 0;
    };
    if (std::find(modules.begin(), modules.end(), 0x10) != modules.end() && supports(0x10)) return 0x10;
    for (uint8_t m : modules)
        if (supports(m)) return m;
    return std::nullopt;
}

QStringList scannedRows(const kxsim::Scenario& s, bool commandLink, bool ffVin) {
    namespace params = quorin::params;
    QStringList out;
    if (ffVin) return out;
    const std::vector<uint8_t> modules =
        commandLink ? std::vector<uint8_t>{s.firstModule()} : s.functionalModules();
    auto owner = [&](uint8_t pid) { return pidOwner(s, modules, pid); };
    const uint32_t transport = commandLink ? 0x33F : s.vehicleFamily == 3 ? 0x231 : 0x011;
    for (uint32_t field : params::kMode01ScanOrder) {
        if (commandLink && field == 0x0000C) continue;
        if (!commandLink && s.vehicleFamily == 2 && field == 0x00101) continue;
        const params::Mode01Entry* e = params::findMode01Field(field);
        if (!e) continue;
        const std::optional<uint8_t> m = owner(e->pid);
        if (!m) continue;
        const kxsim::ModuleData d = s.moduleData(*m);
        if (e->kind == params::Mode01Kind::Monitor && !((d.monitors[size_t(e->supportedByte - 7)] >> e->supportedBit) & 1))
            continue;
        if (e->kind == params::Mode01Kind::FuelSystem2) {
            // Its byte B: a value of one byte is sent with B zero.
            const auto it = d.pids.find(0x03);
            std::vector<uint8_t> bytes;
            if (it != d.pids.end() && (it->second.kind == kxsim::ValueSpec::Bytes || it->second.size > 0))
                bytes = it->second.encode(0, 0);
            if (bytes.size() < 2 || bytes[1] == 0 || bytes[1] > 16) continue;
        }
        params::fillMode01Record(*e, static_cast<int32_t>((transport << 20) | field), kxcommon::UnitsEnglish, 0.0f);
        QStringList row;
        for (kxcommon::RecordField f : {kxcommon::RecCode, kxcommon::RecCategory, kxcommon::RecName, kxcommon::RecUnit}) {
            const std::string_view t = params::recordText(f);
            const QString text = QString::fromLatin1(t.data(), qsizetype(t.size()));
            row << (s.vehicleFamily == 2 && !commandLink && text == QLatin1String(" ") ? QStringLiteral("0") : text);
        }
        out << row.join(QStringLiteral(" | "));
    }
    return out;
}

// The text a live page shows for the reading of item `code` from the car
// with its values held at `heldMs`: the answer of the module that owns the
// item's PID (pidOwner), through the control's decoder, in English units;
// none for an item that is no service $01 value or that no module answers.
std::optional<QString> ownedValue(const kxsim::Scenario& car, uint64_t heldMs, const Command::LiveValue& v) {
    namespace params = quorin::params;
    const params::Mode01Entry* e = params::findMode01Entry(v.code);
    if (!e || (e->kind != params::Mode01Kind::Value && e->kind != params::Mode01Kind::EngineSpeed &&
               e->kind != params::Mode01Kind::MafFlow))
        return std::nullopt;
    const std::optional<uint8_t> owner = pidOwner(car, car.functionalModules(), e->pid);
    if (!owner) return std::nullopt;
    kxsim::Scenario quiet = car;
    quiet.faults.clear();
    kxsim::Simulator sim(std::move(quiet));
    sim.holdValues(heldMs);
    const uint8_t request[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, e->pid, 0, 0, 0, 0, 0, 0x05, 0, 0, 0x04};
    for (const kxsim::Reply& reply : sim.answer(request, heldMs)) {
        const std::vector<uint8_t>& f = reply.bytes;
        if (f.size() != 15 || f[3] != *owner || f[4] != 0x41) continue;
        // The request delivers A, or A and B as one number for the two-byte
        // flow rate.
        const float delivered = e->kind == params::Mode01Kind::MafFlow ? float(256 * f[6] + f[7]) : float(f[6]);
        float raw = 0;
        if (params::mode01RawFromReply(*e, f.data(), 0, delivered, raw) != kxcommon::DecodeOk) return std::nullopt;
        params::fillMode01Record(*e, v.code, kxcommon::UnitsEnglish, raw);
        auto text = [](kxcommon::RecordField field) {
            const std::string_view t = params::recordText(field);
            return QString::fromLatin1(t.data(), qsizetype(t.size()));
        };
        const QString value = text(kxcommon::RecValue), unit = text(kxcommon::RecUnit);
        if (v.page == Command::LiveValue::Graph) return value;
        if (unit == QLatin1String(".")) return v.page == Command::LiveValue::Table ? value.trimmed() : value;
        return v.page == Command::LiveValue::Table ? value.trimmed() + QLatin1Char(' ') + unit.trimmed()
                                                   : value.trimmed() + unit;
    }
    return std::nullopt;
}

// The catalogue's rows of the scan's service $01 parameters (codes of the
// transport `transport`, their bits 20 to 31), in order.
QStringList catalogueRows(const Snapshot& s, uint32_t transport) {
    QStringList out;
    for (const auto& [k, v] : groupIn(s, QStringLiteral("catalogue")))
        if (k.startsWith(QLatin1String("catalogue/row ")) && (uint32_t(v.section(QLatin1Char(' '), 0, 0).toLongLong()) >> 20) == transport)
            out << v;
    return out;
}

// Parts of a snapshot: the rows of a code grid ("codes/stored R,C").
std::map<int, std::array<QString, 2>> gridRows(const Snapshot& s, const QString& grid) {
    std::map<int, std::array<QString, 2>> rows;
    const QString prefix = QStringLiteral("codes/%1 ").arg(grid);
    for (const auto& [k, v] : s) {
        if (!k.startsWith(prefix)) continue;
        const QStringList rc = k.mid(prefix.size()).split(QLatin1Char(','));
        if (rc.size() == 2 && rc[1].toInt() < 2) rows[rc[0].toInt()][size_t(rc[1].toInt())] = v;
    }
    return rows;
}

// A problem of the fault-free run against the car, with the part it is of.
struct Untrue {
    std::string part;
    Problem problem;
};

QString joined(const QStringList& l) { return l.isEmpty() ? QStringLiteral("nothing") : l.join(QStringLiteral(", ")); }

// Whether `shown` is `want`: in order, or as a multiset where the order is
// not defined.
template <class T>
bool sameEntries(std::vector<T> shown, std::vector<T> want, bool ordered) {
    if (!ordered) {
        std::sort(shown.begin(), shown.end());
        std::sort(want.begin(), want.end());
    }
    return shown == want;
}

// One code grid against the car's list: its rows hold the list's entries
// (the code leading each row's text, a title after it) and their hints, then
// nothing; an empty list its "no codes" line, a list not asked the page's line.
void checkList(const Snapshot& s, const QString& grid, const CodeList& want, const QString& none,
               const std::string& part, std::vector<Untrue>& out) {
    const auto rows = gridRows(s, grid);
    const std::vector<Entry> entries = want.entries();
    // What the car's list is on the page, row by row.
    QStringList wantRows;
    if (!want.notRead.isEmpty()) wantRows << want.notRead;
    else if (entries.empty()) wantRows << none;
    else
        for (const Entry& e : entries) wantRows << e.shown();
    QStringList shownRows;
    const int last = rows.empty() ? -1 : rows.rbegin()->first;
    for (int r = 0; r <= last; ++r) {
        const auto it = rows.find(r);
        const QString text = it == rows.end() ? QString() : it->second[0];
        const QString hint = it == rows.end() ? QString() : it->second[1];
        // A code leads its row (a title may follow it); a line of the page
        // is taken whole.
        static const QRegularExpression code(QStringLiteral("^([PCBU][0-9A-F]{4}|[0-9A-F]{1,2})$"));
        const QString first = text.section(QLatin1Char(' '), 0, 0);
        const Entry e{code.match(first).hasMatch() ? first : text, hint, {}};
        shownRows << e.shown();
    }
    // The rows in the sections' order; a section whose order is not defined
    // compared as a multiset.
    bool same = shownRows.size() == wantRows.size();
    if (same && want.notRead.isEmpty() && !entries.empty()) {
        qsizetype at = 0;
        for (const Section& sec : want.sections) {
            std::vector<QString> shownPart, wantPart;
            for (const Entry& e : sec.entries) {
                wantPart.push_back(e.shown());
                shownPart.push_back(shownRows[at++]);
            }
            same = same && sameEntries(shownPart, wantPart, sec.ordered);
        }
    } else if (same) {
        same = shownRows == wantRows;
    }
    if (!same)
        out.push_back({part, {QStringLiteral("the %1 are not the car's").arg(QString::fromStdString(part)),
                              QStringLiteral("shows %1; the car's: %2").arg(joined(shownRows), joined(wantRows))}});
}

// The fault-free run's answer (`s`, after the act) against the car `car`
// as the act found it.
std::vector<Untrue> againstTheCar(const Command& cmd, const Snapshot& s, const kxsim::Scenario& carAtAct,
                                  uint64_t heldMs) {
    const kxsim::Scenario car = cmd.clears ? cleared(carAtAct) : carAtAct;
    const CarTruth t = truthOf(car);
    std::vector<Untrue> out;
    // Both grids, each the car's list or its line for none, never empty.
    if (cmd.showsCodes) {
        checkList(s, QStringLiteral("stored"), t.stored, kNoStoredCodes, "stored codes", out);
        checkList(s, QStringLiteral("pending"), t.pending, kNoPendingCodes, "pending codes", out);
    }
    // Each stored entry's class, nothing beyond them.
    if (cmd.showsCodes) {
        std::map<int, QString> byRow;
        for (const auto& [k, v] : groupIn(s, QStringLiteral("codes")))
            if (k.startsWith(QLatin1String("codes/class "))) byRow[k.mid(12).toInt()] = v;
        QStringList shown, want;
        for (const auto& [row, cls] : byRow) shown << QStringLiteral("%1=%2").arg(row).arg(cls);
        const std::vector<Entry> entries = t.stored.entries();
        for (size_t i = 0; i < entries.size(); ++i) want << QStringLiteral("%1=%2").arg(i).arg(entries[i].cls);
        if (shown != want)
            out.push_back({"row classes", {QStringLiteral("the row classes are not the car's entries'"),
                                           QStringLiteral("shows %1; the car's: %2").arg(joined(shown), joined(want))}});
    }
    // The lamp claimed is the car's; a command that asks for it claims it
    // where the car tells it.
    if (cmd.showsLamp && t.mil && at(s, QStringLiteral("mil/reading")) != QLatin1String("current"))
        out.push_back({"lamp", {QStringLiteral("the MIL is not claimed where the car tells its lamp"),
                                QStringLiteral("%1; the car's lamp is %2").arg(milText(s), *t.mil ? QLatin1String("on") : QLatin1String("off"))}});
    if (at(s, QStringLiteral("mil/reading")) == QLatin1String("current")) {
        const QString lamp = at(s, QStringLiteral("mil/lamp"));
        if (!t.mil)
            out.push_back({"lamp", {QStringLiteral("the MIL is claimed where the car is not asked for it"), lamp}});
        else if (lamp != (*t.mil ? QLatin1String("MIL ON") : QLatin1String("MIL OFF")))
            out.push_back({"lamp", {QStringLiteral("the MIL shows %1, the car's lamp is %2").arg(lamp, *t.mil ? QLatin1String("on") : QLatin1String("off")), {}}});
    }
    // A scan's catalogue: its service $01 rows those of the parameters the
    // car's modules support.
    if (cmd.scans) {
        const uint32_t transport = t.commandLink ? 0x33F : car.vehicleFamily == 3 ? 0x231 : 0x011;
        const QStringList shown = catalogueRows(s, transport), want = scannedRows(car, t.commandLink, t.ffVin);
        if (shown != want) {
            auto names = [](const QStringList& rows) {
                QStringList out;
                for (const QString& r : rows) out << r.section(QStringLiteral(" | "), 2, 2);
                return out;
            };
            out.push_back({"catalogue", {QStringLiteral("the catalogue's service $01 parameters are not the car's"),
                                         QStringLiteral("shows %1; the car's: %2").arg(joined(names(shown)), joined(names(want)))}});
        }
    }
    // A recording: each pass of its log the page's items in their order,
    // and playback reads each of them as one record of the same values.
    if (!cmd.recordedItems.empty()) {
        QStringList want;
        for (int32_t code : cmd.recordedItems) want << QString::number(code);
        auto items = [](const QString& text) {
            QStringList out;
            for (const QString& token : text.split(QLatin1Char(' ')))
                if (token.contains(QLatin1Char('='))) out << token;
            return out;
        };
        auto codes = [&](const QString& text) {
            QStringList out;
            for (const QString& item : items(text)) out << item.section(QLatin1Char('='), 0, 0);
            return out;
        };
        QStringList passes, records;
        for (const auto& [k, v] : groupIn(s, QStringLiteral("log")))
            if (k.startsWith(QLatin1String("log/pass "))) passes << v;
        for (const auto& [k, v] : groupIn(s, QStringLiteral("playback")))
            if (k.startsWith(QLatin1String("playback/record "))) records << v;
        bool same = !passes.isEmpty() && passes.size() == records.size() && !s.count(QStringLiteral("playback/fault"));
        for (qsizetype i = 0; same && i < passes.size(); ++i)
            same = codes(passes[i]) == want && items(records[i]) == items(passes[i]);
        if (!same)
            out.push_back({"recording", {QStringLiteral("the log or its playback is not the page's passes"),
                                         QStringLiteral("page %1; log %2; playback %3%4")
                                             .arg(want.join(QLatin1Char(' ')), joined(passes), joined(records),
                                                  s.count(QStringLiteral("playback/fault"))
                                                      ? QStringLiteral("; ") + at(s, QStringLiteral("playback/fault"))
                                                      : QString())}});
    }
    // Each live value its owner's reading of the car as the act held it.
    for (const Command::LiveValue& v : cmd.liveValues)
        if (const std::optional<QString> want = ownedValue(car, heldMs, v); want && at(s, v.key) != *want)
            out.push_back({"live values", {QStringLiteral("a live value is not its owner's reading"),
                                           QStringLiteral("%1 shows %2; the owner's: %3").arg(v.key, quoted(at(s, v.key)), quoted(*want))}});
    // The view of the entry the act clicks: that entry's records, in both
    // the records kept and the view's grid, then nothing; its code line the
    // row's.
    if (!cmd.viewHint.isEmpty() && s.count(QStringLiteral("freeze/code"))) {
        const std::vector<Entry> entries = t.stored.entries();
        const QString shownCode = at(s, QStringLiteral("freeze/code")).section(QLatin1Char(' '), 0, 0);
        std::optional<Entry> clicked;
        for (const Entry& e : entries)
            if (e.hint.startsWith(cmd.viewHint) && (!clicked || cmd.viewHint == kRecordHint)) clicked = e;
        // Where the modules' freeze frame codes come in no defined order, the
        // entry clicked is the one whose code the view names.
        if (cmd.viewHint == kFreezeHint)
            for (const Entry& e : entries)
                if (e.hint.startsWith(kFreezeHint) && e.text == shownCode) {
                    clicked = e;
                    break;
                }
        std::vector<ViewRecord> shown, shownGrid, want;
        if (clicked) want = viewOf(*clicked, car);
        for (int j = 0; j < 100; ++j) {
            const QStringList cols = at(s, QStringLiteral("freeze/data %1").arg(j, 2, 10, QLatin1Char('0'))).split(QStringLiteral(" | "));
            if (cols.size() == 6) shown.push_back({cols[2], cols[3], cols[4], cols[5]});
            const QString name = at(s, QStringLiteral("freeze/view %1,0").arg(j, 2, 10, QLatin1Char('0')));
            const QString value = at(s, QStringLiteral("freeze/view %1,1").arg(j, 2, 10, QLatin1Char('0')));
            if (name != QLatin1String("(nothing)") || value != QLatin1String("(nothing)")) shownGrid.push_back({name, value, {}, {}});
        }
        std::vector<ViewRecord> wantGrid;
        for (const ViewRecord& r : want) wantGrid.push_back({r.name, r.value + QLatin1Char(' ') + r.unit, {}, {}});
        const QString code = at(s, QStringLiteral("freeze/code")).section(QLatin1Char(' '), 0, 0);
        if (!clicked || code != clicked->text || shown != want || shownGrid != wantGrid) {
            QStringList a, b;
            for (const ViewRecord& r : shown) a << r.text();
            for (const ViewRecord& r : want) b << r.text();
            out.push_back({"freeze frame view",
                           {QStringLiteral("the freeze frame view is not the car's"),
                            QStringLiteral("shows %1: %2; the car's: %3: %4")
                                .arg(code, joined(a), clicked ? clicked->text : QStringLiteral("no such entry"), joined(b))}});
        }
    }
    return out;
}

}  // namespace

// ---- the sweep --------------------------------------------------------------

namespace {
// Whether module m's lamp status tells of its stored codes.
bool tellsCodes(const kxsim::Scenario& car, uint8_t m) {
    return !car.moduleData(m).stored.empty() && !car.lacks(m, 0x01, 0x01) && !car.lacks(m, 0x03, 0);
}
}  // namespace

std::vector<std::string> commandNames() {
    std::vector<std::string> out;
    for (const Command& c : commands()) out.push_back(c.name);
    return out;
}

struct CommandSweep::Impl {
    const Command& cmd;
    std::optional<CleanRun> clean;
    // What no reply at N first shows (the tool silent from N on, the reply
    // to N lost), for the invalid replies at N.
    std::map<std::pair<Shape, int>, Snapshot> silence;
    std::map<Reference, Outcome> references;
    // A lasting shape aimed at a module, from the act's start (request 0).
    std::map<Shape, std::optional<Outcome>> fromTheStart;
    // The fault-free run's requests, whether the car replied to each: the
    // set-up's on the act's connection, and the act's.
    std::vector<Asked> setUpAsked, actAsked;
    // The fault-free run against the car.
    std::vector<Untrue> untrue;
    kxsim::Scenario carAtAct;  // the car as the fault-free run's act found it
    uint64_t heldAtMs = 0;     // and the time its values were held at

    // One run: the set-up, then the act with the fault (none: the
    // fault-free run) at request n, or with the reference's shape.
    Outcome run(std::optional<Shape> fault, int n, std::vector<std::array<uint8_t, 15>>* requests,
                std::optional<Reference> reference = std::nullopt) {
        Outcome o;
        Run r(cmd);
        r.begin();
        cmd.setUp(r);
        o.before = r.snapshot();
        r.act(fault, n, reference);
        o.end = r.snapshot();
        if (!fault && !reference) {
            const std::vector<kxsim::LogEntry>& log = r.rig->sim.log();
            // The set-up's requests count on the act's connection only: an
            // act that connects, or reads without a connection, opens its own.
            const bool sameConnection =
                !cmd.connects && at(o.before, QStringLiteral("look/state")) == QLatin1String("connected");
            for (size_t i = 0; i < log.size(); ++i) {
                if (i < r.logAtAct && !sameConnection) continue;
                Asked a{log[i].request, !log[i].replies.empty(), {}, {}};
                for (const kxsim::Reply& reply : log[i].replies)
                    if (reply.bytes.size() == 15 && reply.bytes[0] == 0x01) {
                        a.repliedBy.insert(reply.bytes[3]);
                        if (reply.bytes[4] != 0x7F) a.answeredBy.insert(reply.bytes[3]);
                    }
                (i < r.logAtAct ? setUpAsked : actAsked).push_back(std::move(a));
            }
            untrue = againstTheCar(cmd, o.end, r.carAtAct, r.heldAtMs);
            carAtAct = r.carAtAct;
            heldAtMs = r.heldAtMs;
        }
        o.carMilOn = lampOn(r.rig->sim.scenario());
        o.events = r.events();
        o.dialogs = r.dialogs;
        o.timedOut = r.timedOut;
        o.setUpProblems = r.setUpProblems;
        if (requests) *requests = r.requests;
        if (std::getenv("SWEEP_VERBOSE")) {
            if (reference && !reference->lacking.empty())
                for (const auto& [m, kinds] : reference->lacking)
                    std::fprintf(stderr, "run module %02X silent to %zu kinds of request\n", unsigned(m), kinds.size());
            else if (reference)
                std::fprintf(stderr, "run %s of every request like %s\n",
                             shapeName({reference->fault, reference->aim}).c_str(), hexFrame(reference->frame).c_str());
            else if (fault)
                std::fprintf(stderr, "run %s at %d\n", shapeName(*fault).c_str(), n);
            else
                std::fprintf(stderr, "run fault-free\n");
            for (const Dialog& d : o.dialogs) {
                std::fprintf(stderr, "dialog %s\n", qPrintable(d.reason));
                for (const auto& [k, v] : d.shown) std::fprintf(stderr, "   %s = %s\n", qPrintable(k), qPrintable(v));
            }
            for (const auto& [k, v] : o.end) std::fprintf(stderr, "end %s = %s\n", qPrintable(k), qPrintable(v));
            for (const QString& e : o.events) std::fprintf(stderr, "event %s\n", qPrintable(e));
            for (const auto& e : r.rig->sim.log())
                std::fprintf(stderr, "   %s -> %zu replies\n", hexFrame(e.request).c_str(), e.replies.size());
        }
        r.end();
        return o;
    }
};

CommandSweep::CommandSweep(const std::string& command)
    : d(new Impl{commandNamed(command), std::nullopt, {}, {}, {}, {}, {}, {}, {}, 0}) {}
CommandSweep::~CommandSweep() = default;

const CleanRun& CommandSweep::clean() {
    if (d->clean) return *d->clean;
    CleanRun c;
    const Outcome o = d->run(std::nullopt, -1, &c.frames);
    c.before = o.before;
    c.after = o.end;
    c.events = o.events;
    c.requests = int(c.frames.size());
    c.problems = o.setUpProblems;
    for (const Dialog& dialog : o.dialogs)
        c.problems.push_back({QStringLiteral("the fault-free run shows the dialog \"%1\"").arg(dialog.reason), {}});
    if (o.timedOut) c.problems.push_back({QStringLiteral("the fault-free run does not end"), {}});
    if (c.requests == 0) c.problems.push_back({QStringLiteral("the fault-free run writes no request"), {}});
    if (d->cmd.clears && !readsAfterClear(c.frames))
        c.problems.push_back({QStringLiteral("the fault-free run reads no codes after its clear"), {}});
    // Against the car: each problem of a part held back goes with the holds.
    for (const Untrue& u : d->untrue) {
        const bool held = std::any_of(d->cmd.truthHeld.begin(), d->cmd.truthHeld.end(),
                                      [&](const TruthHold& h) { return h.part == u.part; });
        (held ? c.held : c.untrue).push_back(u.problem);
    }
    d->clean = std::move(c);
    return *d->clean;
}

std::vector<std::pair<std::string, Problem>> CommandSweep::untrueIn(const Snapshot& shown) {
    clean();
    std::vector<std::pair<std::string, Problem>> out;
    for (Untrue& u : againstTheCar(d->cmd, shown, d->carAtAct, d->heldAtMs)) out.push_back({u.part, std::move(u.problem)});
    return out;
}

std::vector<CommandSweep::TruthHold> CommandSweep::truthHolds() {
    clean();
    std::vector<TruthHold> out = d->cmd.truthHeld;
    for (TruthHold& h : out)
        h.found = std::any_of(d->untrue.begin(), d->untrue.end(), [&](const Untrue& u) { return u.part == h.part; });
    return out;
}

std::vector<int> CommandSweep::sample(const Shape& shape) {
    const int n = clean().requests;
    const std::vector<Shape> all = shapes();
    const int at = int(std::find(all.begin(), all.end(), shape) - all.begin());
    const int count = int(all.size());
    std::set<int> s;
    for (int i : {0, n * (at + 1) / (count + 1), n - 1})
        if (i >= 0 && i < n) s.insert(i);
    return {s.begin(), s.end()};
}

std::vector<uint8_t> CommandSweep::aims() const {
    // The car of the act: the command's scenario as its statements change it.
    kxsim::Scenario car = shipped(d->cmd.scenario);
    for (const std::string& statement : d->cmd.car) kxsim::applyStatement(car, statement);
    const std::vector<uint8_t> modules = car.functionalModules();
    return modules.size() > 1 ? modules : std::vector<uint8_t>{};
}

std::vector<Shape> CommandSweep::shapes() const {
    std::vector<Shape> all;
    for (Fault f : kFaults) all.push_back({f, std::nullopt});
    for (uint8_t m : aims())
        for (Fault f : kFaults)
            if (aimable(f)) all.push_back({f, m});
    std::vector<Shape> out;
    for (const Shape& s : all)
        if (std::none_of(d->cmd.held.begin(), d->cmd.held.end(), [&](const Command::Hold& h) { return h.shape == s && !h.kind; }))
            out.push_back(s);
    return out;
}

std::vector<CommandSweep::Hold> CommandSweep::holds() const {
    std::vector<Hold> out;
    for (const Command::Hold& h : d->cmd.held) out.push_back({h.shape, h.kind ? kindName(*h.kind) : std::string(), h.why});
    return out;
}

std::optional<std::string> CommandSweep::heldBack(const Shape& shape, int n) {
    const CleanRun& clean = this->clean();
    for (const Command::Hold& h : d->cmd.held)
        if (h.shape == shape &&
            (!h.kind || (n >= 0 && n < clean.requests && kxsim::requestKind(clean.frames[size_t(n)].data()) == *h.kind)))
            return h.why;
    return std::nullopt;
}

bool CommandSweep::applies(const Shape& shape, int n) {
    const CleanRun& clean = this->clean();
    if (n < 0 || n >= clean.requests) return false;
    const auto& frame = clean.frames[size_t(n)];
    if (shape.module) {
        const std::vector<uint8_t> modules = aims();
        if (!aimable(shape.fault) || std::find(modules.begin(), modules.end(), *shape.module) == modules.end() ||
            !reaches(frame.data(), *shape.module))
            return false;
        // Another address's answer to a functional list in place of the
        // module's, where the module must answer the list (it replied to it
        // before in the connection, or its count tells of codes): the
        // reading is lost, and the stray address is no module of the car at
        // the Retry. Where the module may lack the list, a stray address is
        // as any other module of the car.
        if (shape.fault == Fault::OtherModule && frame[2] == 0x6A) {
            // The car as request n finds it: after a clear, cleared.
            const bool afterClear = std::any_of(clean.frames.begin(), clean.frames.begin() + n,
                                                [](const auto& f) { return clearsCodes(f.data()); });
            const bool tells = tellsCodes(afterClear ? cleared(d->carAtAct) : d->carAtAct, *shape.module);
            return listCodes({}, frame.data()) &&
                   kindsThatMayLack(d->setUpAsked, d->actAsked, n, *shape.module, tells,
                                    [n](size_t i) { return i == size_t(n); }, true)
                       .empty();
        }
    }
    return shapeApplies(shape.fault, frame);
}

std::vector<Finding> CommandSweep::run(const Shape& shape, int n, const std::function<void(Snapshot&)>& alterEnd) {
    const CleanRun& clean = this->clean();
    if (n < 0 || n >= clean.requests)
        throw std::out_of_range(d->cmd.name + " writes " + std::to_string(clean.requests) + " requests; there is no request " +
                                std::to_string(n));
    if (!applies(shape, n)) return {};
    const Fault fault = shape.fault;
    const auto& frame = clean.frames[size_t(n)];
    // A refusal, or a service silent or with wrong echoes, is judged against
    // the car that has not what the request asks; a silent service also
    // against the car whose modules asked for it from N on lack it. The run
    // shows what one of them gives. Aimed at a module: a refusal against
    // the car whose module refuses each like request; anything else that
    // leaves the module's answers out (its silence, wrong echoes, a frame
    // cut or drowned, or come late or from another module) against the car
    // whose module lacks the kinds of request it had not replied to before
    // N, where it falls silent.
    struct Judged {
        const Outcome* outcome;
        bool lacking;
    };
    std::vector<Judged> references;
    auto tellsCodesOf = [&](uint8_t m) { return tellsCodes(d->carAtAct, m); };
    auto judgedAgainst = [&](const Reference& ref, bool lacking = false) {
        if (!d->references.count(ref)) d->references[ref] = d->run(std::nullopt, -1, nullptr, ref);
        references.push_back({&d->references[ref], lacking});
    };
    // A request sent to one module is that module's alone: aimed at it, the
    // shape is judged as it is unaimed, and against the car whose module
    // lacks what it had not replied to.
    const bool physical = frame[2] != 0x6A;
    if (shape.module) {
        const uint8_t m = *shape.module;
        if (fault == Fault::Refused) {
            if (!physical) judgedAgainst({fault, frame, {}, m, {}});
        } else {
            const kxsim::RequestKind service = kxsim::requestKind(frame.data());
            std::function<bool(size_t)> touched = [n](size_t i) { return i == size_t(n); };
            if (lasts(fault)) touched = [](size_t) { return true; };
            else if (fault == Fault::ServiceSilence || fault == Fault::ServiceEcho)
                touched = [&](size_t i) { return kxsim::requestKind(d->actAsked[i].frame.data()) == service; };
            const bool once = !lasts(fault) && fault != Fault::ServiceSilence && fault != Fault::ServiceEcho;
            std::vector<AnswerKind> kinds = kindsThatMayLack(d->setUpAsked, d->actAsked, n, m, tellsCodesOf(m), touched, once);
            if (!kinds.empty()) judgedAgainst({Fault::ServiceSilence, {}, {}, std::nullopt, {{m, std::move(kinds)}}}, true);
        }
    }
    // An answer that does not stop, or a refusal, to a functional request of
    // a car of several modules, is its first sender's alone (its first frame
    // over and over, or its refusal): the others fall silent to it, and may
    // lack it as above.
    if (!shape.module && (fault == Fault::Endless || fault == Fault::Refused) && !physical && !aims().empty()) {
        const Asked& asked = d->actAsked[size_t(n)];
        std::optional<uint8_t> first;
        ModuleLacks lacking;
        for (uint8_t m : d->carAtAct.functionalModules()) {
            if (!asked.repliedBy.count(m)) continue;
            if (!first) {
                first = m;
                continue;
            }
            std::vector<AnswerKind> kinds = kindsThatMayLack(d->setUpAsked, d->actAsked, n, m, tellsCodesOf(m),
                                                             [n](size_t i) { return i == size_t(n); }, true);
            if (!kinds.empty()) lacking.push_back({m, std::move(kinds)});
        }
        if (!lacking.empty()) judgedAgainst({Fault::ServiceSilence, {}, {}, std::nullopt, std::move(lacking)}, true);
    }
    if (!shape.module || physical) {
        if (fault == Fault::Refused || fault == Fault::ServiceEcho) judgedAgainst({fault, frame, {}, std::nullopt, {}});
        if (fault == Fault::ServiceSilence) {
            // The car without the service from the act's start, unless a
            // module replied to it in the set-up on the act's connection; and
            // the car whose modules that had not replied to it before n lack it.
            Lacking lacking = modulesThatMayLack(d->setUpAsked, d->actAsked, n);
            if (!lacking.repliedInSetUp) judgedAgainst({fault, frame, {}, std::nullopt, {}});
            if (!lacking.modules.empty()) judgedAgainst({fault, frame, std::move(lacking.modules), std::nullopt, {}});
        }
    }
    std::vector<std::array<uint8_t, 15>> requests;
    Outcome o = d->run(shape, n, &requests);
    if (alterEnd) alterEnd(o.end);
    // A lasting shape aimed at a module: a Retry while it still is may show
    // what the car gives whose module is so from the act's start.
    const Outcome* aimedRetry = nullptr;
    if (shape.module && lasts(fault)) {
        auto& s = d->fromTheStart[shape];
        if (!s) s = n == 0 ? o : d->run(shape, 0, nullptr);
        aimedRetry = &*s;
    }
    const bool need = needed(frame);
    const bool aimed = shape.module.has_value();
    // A functional list refused by the module aimed at: its codes of the list
    // (in the car as the act found it, or as its clear left it).
    std::optional<QStringList> refusersCodes;
    if (aimed && fault == Fault::Refused && !physical) {
        refusersCodes.emplace();
        std::vector<kxsim::Scenario> cars{d->carAtAct};
        if (d->cmd.clears) cars.push_back(cleared(d->carAtAct));
        for (const kxsim::Scenario& car : cars)
            for (uint16_t c : listCodes(car.moduleData(*shape.module), frame.data()).value_or(std::vector<uint16_t>{}))
                *refusersCodes << codeText(c);
    }
    Checker check(d->cmd, clean, fault, references.empty() ? nullptr : references.front().outcome, need,
                  !references.empty() && references.front().lacking, aimedRetry, aimed);
    check.refusersCodes = refusersCodes;
    check.check(o);
    // A failure record refused for another reason than that the module keeps
    // no such record (the shape refuses with $22, conditions not correct) is
    // told, whatever the car that refuses it from the start shows.
    if (fault == Fault::Refused && d->cmd.viewHint == kRecordHint && physical && frame[4] == 0x12 && o.completed() &&
        !o.events.join(QLatin1Char('\n')).contains(QLatin1String("Vehicle refused the Freeze Frame or Failure Record request.")))
        check.add(QStringLiteral("without a dialog: the refused failure record is not told"),
                  QStringLiteral("events: %1").arg(o.events.join(QStringLiteral("; "))));
    for (size_t i = 1; i < references.size() && !check.problems.empty(); ++i) {
        Checker other(d->cmd, clean, fault, references[i].outcome, need, references[i].lacking, aimedRetry, aimed);
        other.refusersCodes = refusersCodes;
        other.check(o);
        if (other.problems.empty()) check.problems.clear();
    }
    // Invalid replies answer no more than none does: aimed at a module, no
    // more than that module's silence.
    auto silenceAt = [&](Fault silent) -> const Snapshot& {
        const Shape quiet{silent, shape.module};
        auto& s = d->silence[{quiet, n}];
        if (s.empty()) s = quiet == shape ? o.first() : d->run(quiet, n, nullptr).first();
        return s;
    };
    // (Replies of another request or module carry other data: taken as the
    // answer, they show what the fault-free run does not. The other services
    // go on answering when one service is faulty, so how far the command
    // gets before its dialog is no measure there; nor is it when one
    // module's replies all echo another request while the other modules
    // answer: a poll whose replies are invalid reads nothing, as on a car of
    // one module, where the silence of the module owning it is lost
    // communication.)
    const Fault silentFromN = aimed ? Fault::Silence : Fault::ToolSilence;
    if (fault == silentFromN || fault == Fault::Lost) silenceAt(fault);
    if (fault == Fault::WrongEcho && !aimed)
        check.sameAsSilence(o.first(), silenceAt(silentFromN), QStringLiteral("replies that echo another request"),
                            QStringLiteral("silence of the tool"));
    if (fault == Fault::Short || fault == Fault::Noise)
        check.sameAsSilence(o.first(), silenceAt(Fault::Lost),
                            fault == Fault::Short ? QStringLiteral("a short frame for its reply") : QStringLiteral("noise for its reply"),
                            QStringLiteral("the reply lost"));
    const std::string frameText = n < int(requests.size()) ? hexFrame(requests[size_t(n)]) : hexFrame(frame);
    std::vector<Finding> out;
    for (const Problem& p : check.problems) out.push_back({d->cmd.name, shape, n, frameText, p});
    return out;
}

}  // namespace kxsweep
