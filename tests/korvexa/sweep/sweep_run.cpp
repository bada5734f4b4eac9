// One run of a command of the fault sweep (the program, the control and the
// simulated car, with a fault at request N or none), and the sweep of a
// command: its fault-free run, its cases and how each is judged.
#include "tests/korvexa/sweep/sweep_internal.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>

#include "korvexa/files/log/form20.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "platform/controls/sstab.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/ui_services.h"
#include "quorin/link/link.h"
#include "quorin/shell/module.h"
#include "tests/support/live_fixture.h"
#include "tests/support/qt_app.h"

namespace kxsweep {

using namespace korvexa;

namespace {

const char* connectionName(Connection c) {
    switch (c) {
        case Connection::None: return "none";
        case Connection::Connecting: return "connecting";
        case Connection::Connected: return "connected";
        case Connection::Lost: return "lost";
    }
    return "?";
}

}  // namespace

bool reaches(const uint8_t* request, uint8_t m) {
    return kxsim::requestKind(request).kind == kxsim::RequestKind::Vehicle && (request[2] == 0x6A || request[2] == m);
}

AnswerKind answerKind(const uint8_t* request) {
    return {request[4], request[4] == 0x01 || request[4] == 0x02 ? int(request[5]) : -1};
}

namespace {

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
// Silent to request n alone (`once`; with the requests like it after it
// that `touched` names, for a shape of several replies), it lacks nothing it
// is asked again after them, which it then answers; but a live PID (service $01 but the lamp
// and the support bitmaps) is one module's for the whole connection, the
// one its first poll heard. (knownKinds: what it had replied to before n.)
std::set<AnswerKind> knownKinds(const std::vector<Asked>& setUp, const std::vector<Asked>& act, int n, uint8_t m) {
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
    return known;
}

std::vector<AnswerKind> kindsThatMayLack(const std::vector<Asked>& setUp, const std::vector<Asked>& act, int n,
                                         uint8_t m, bool tellsCodes, const std::function<bool(size_t)>& touched,
                                         bool once = false) {
    const std::set<AnswerKind> known = knownKinds(setUp, act, n, m);
    const AnswerKind atN = n >= 0 && size_t(n) < act.size() ? answerKind(act[size_t(n)].frame.data()) : AnswerKind{};
    const bool livePid = atN.service == 0x01 && atN.pid != 0x00 && atN.pid != 0x01 && atN.pid != 0x20 && atN.pid != 0x40;
    if (once && !livePid && n >= 0 && size_t(n) < act.size())
        for (size_t i = size_t(n) + 1; i < act.size(); ++i)
            if (!touched(i) && reaches(act[i].frame.data(), m) &&
                answerKind(act[i].frame.data()) == answerKind(act[size_t(n)].frame.data()))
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
// A refusal that says the module lacks what was asked applies to the vehicle
// requests the control judges by what a module has (services $01, $02, $03,
// $04, $07, $12, $13, $14); any other refusal (an enhanced parameter, a data
// packet, a VIN block) means what $22 means there. A slow answer is one
// module's, aimed alone.
bool shapeApplies(Fault f, const std::array<uint8_t, 15>& frame) {
    const kxsim::RequestKind k = kxsim::requestKind(frame.data());
    if (f == Fault::OtherModule) return k.kind == kxsim::RequestKind::Vehicle && frame[2] != 0x6A;
    if (f == Fault::Refused || f == Fault::ServiceEcho)
        return k.kind == kxsim::RequestKind::Vehicle || k.kind == kxsim::RequestKind::Command;
    if (refusal(f)) {
        static const std::set<uint8_t> judged = {0x01, 0x02, 0x03, 0x04, 0x07, 0x12, 0x13, 0x14};
        return k.kind == kxsim::RequestKind::Vehicle && judged.count(frame[4]) > 0;
    }
    if (aimedOnly(f)) return false;
    return true;
}

// Shapes that touch the reply to N alone, and so change nothing where N
// gets no frame (from the module aimed at).
bool touchesReplyOnly(Fault f) {
    return f == Fault::Lost || f == Fault::Short || f == Fault::Noise || f == Fault::Endless || f == Fault::OtherModule ||
           f == Fault::Late || slowMs(f) > 0 || f == Fault::Pending;
}

// A functional list: $03, $07 or the freeze frame code.
bool functionalList(const uint8_t* f) {
    return f[2] == 0x6A && kxsim::requestKind(f).kind == kxsim::RequestKind::Vehicle &&
           (f[4] == 0x03 || f[4] == 0x07 || (f[4] == 0x02 && f[5] == 0x02));
}

// A request whose answer a module may say is pending ($78): a list ($03,
// $07, $13, the freeze frame code), the lamp or a poll (service $01 but the
// support bitmaps), the clear ($04).
bool mayBePending(const uint8_t* f) {
    if (kxsim::requestKind(f).kind != kxsim::RequestKind::Vehicle) return false;
    if (functionalList(f) || f[4] == 0x13 || f[4] == 0x04) return true;
    return f[4] == 0x01 && f[5] % 0x20 != 0;
}

// Whether request b is like request a as kxsim's `fault pid` (services $01
// and $02) or `fault service` (any other) of a's matches it.
bool likeRequest(const uint8_t* a, const uint8_t* b) {
    if (kxsim::requestKind(b).kind != kxsim::RequestKind::Vehicle) return false;
    if (a[4] == 0x01 || a[4] == 0x02) return (b[4] == 0x01 || b[4] == 0x02) && b[5] == a[5];
    return b[4] == a[4];
}

// A support bitmap (service $01 PID $00, $20, ...): the modules' reading.
bool supportBitmap(const uint8_t* f) {
    return kxsim::requestKind(f).kind == kxsim::RequestKind::Vehicle && f[4] == 0x01 && f[5] % 0x20 == 0;
}

// The index of the act's modules' reading: its first functional support
// bitmap $00; -1 when it reads none.
int modulesReading(const std::vector<std::array<uint8_t, 15>>& frames) {
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint8_t* f = frames[i].data();
        if (f[2] == 0x6A && f[12] == 0x00 && supportBitmap(f) && f[5] == 0x00) return int(i);
    }
    return -1;
}

}  // namespace

void Run::begin() {
    // Nobody looks at the windows' pixels here: a case reads what they show
    // (texts, states) from the widgets. Their paint events, at every show,
    // expose and wait of the thousands of widgets the program builds each
    // case, are dropped; everything else of the window system is as it is.
    struct NoPainting : QObject {
        bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Paint; }
    };
    static NoPainting* const noPainting = [] {
        auto* f = new NoPainting;
        kxtest::application().installEventFilter(f);
        return f;
    }();
    (void)noPainting;
    // The program's databases are read-only files that nothing writes while
    // the sweep runs: SQLite's file locks, four system calls at each of the
    // some thousands of queries a case makes (a title for each code shown),
    // are left out (its VFS without locking, the default from the first case).
    static const int unlocked = sqlite3_vfs_register(sqlite3_vfs_find("unix-none"), 1);
    (void)unlocked;
    // For the same reason each connection keeps its read lock between
    // queries: a query then skips the look for a journal, the database's
    // size and its change counter (five system calls of each query).
    static const int kept = sqlite3_auto_extension(reinterpret_cast<void (*)()>(
        +[](sqlite3* db, char**, const sqlite3_api_routines*) {
            return sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        }));
    (void)kept;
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
    // The control's own pauses are told apart from its waits on the link.
    linkClock.clock = &rig->clock;
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&linkClock, [](kxserial::Clock*) {}));
}

void Run::userPause(uint64_t ms) {
    rig->clock.advance(ms);
    userMs += ms;
}

void Run::end() {
    onYield = nullptr;
    if (ui) ui->whileOpen = nullptr;
    TearDown();
    quorin::shell::resetModuleState();
}

void Run::plugIn(const std::string& scenario) {
    rig->sim.load(kxsim::loadScenario(kxsim::scenarioPath(scenario)));
    // The car answers alike whatever ran before: a one-time fault of the
    // scenario (the default car's refusal of a failure record) would make
    // a Retry's answer depend on how many requests the faulted run
    // wrote. What the car always does stays.
    std::erase_if(rig->sim.scenario().faults, [](const kxsim::Fault& f) { return f.times >= 0; });
    for (const std::string& s : cmd.car) rig->sim.apply(s);
    if (oneModule && scenario == cmd.scenario) {
        kxsim::Scenario& car = rig->sim.scenario();
        car.functional = {car.firstModule()};
    }
}

void Run::act(std::optional<Shape> f, int n, std::optional<Reference> ref) {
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
    const uint64_t sleptAtStart = linkClock.sleptMs, yieldedAtStart = yieldedMs, userAtStart = userMs;
    cmd.act(*this);
    actMs = rig->clock.nowMs() - actStartMs;
    actPausesMs = linkClock.sleptMs - sleptAtStart;
    actPagesMs = yieldedMs - yieldedAtStart + userMs - userAtStart;
    counting = false;
    acting = false;
    rig->sim.holdValues(std::nullopt);
}

Snapshot Run::snapshot() {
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

QStringList Run::events() const {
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

void Run::carBack() {
    fault.reset();
    faultyService.reset();
    rig->sim.scenario().faults.resize(faultsBefore);
    rig->sim.scenario().vehiclePresent = vehicleBefore;
    rig->port.plugIn();
}

// Each request of the act is counted and shown here before the car
// answers it; the fault comes in at request faultAt.
bool Run::beforeAnswer(const uint8_t* frame) {
    if (!counting) return true;
    const int index = int(requests.size());
    requests.emplace_back();
    std::copy(frame, frame + 15, requests.back().begin());
    if (reference && !reference->lacking.empty()) {
        for (uint8_t m : reference->lackedBy(frame)) touch(Fault::ServiceSilence, m);
    } else if (reference && reference->touches(frame)) {
        touch(reference->fault, reference->aim);
    }
    if (fault && index == faultAt && fault->times > 1) {
        // Aimed at a module for several replies: N's and those of the
        // requests like it after it.
        touch(fault->fault, fault->module, fault->times, frame);
    } else if (fault && index == faultAt) {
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
            case Fault::Late:
            case Fault::Refused11:
            case Fault::Refused12:
            case Fault::Refused31:
            case Fault::Slow300:
            case Fault::Slow600:
            case Fault::Slow1200:
            case Fault::Pending: touch(fault->fault, fault->module); break;
            case Fault::LastingSlow300:
            case Fault::LastingSlow600:
            case Fault::LastingSlow1200:
                rig->sim.apply("fault all delay " + std::to_string(slowMs(fault->fault)) + aimed);
                break;
        }
    }
    if (fault && faultyService && kxsim::requestKind(frame) == *faultyService &&
        (!fault->module || reaches(frame, *fault->module)))
        touch(fault->fault, fault->module);
    return true;
}

// " module=MM" for a fault aimed at module MM, else nothing.
std::string Run::aimOption(std::optional<uint8_t> module) {
    if (!module) return {};
    char text[16];
    std::snprintf(text, sizeof text, " module=%02X", unsigned(*module));
    return text;
}

// The reply to the request about to be answered, alone, as the shape
// has it (aimed at a module: that module's frames of it); for `times`
// replies, that one and those to the next requests like `like` (its
// service, and its PID for $01 and $02) that reach the module.
void Run::touch(Fault f, std::optional<uint8_t> module, int times, const uint8_t* like) {
    // The faults this act added and used up touch nothing more: dropped, so
    // that the car does not look through hundreds of them at each request
    // of a lasting shape.
    std::vector<kxsim::Fault>& faults = rig->sim.scenario().faults;
    if (faultsBefore <= faults.size())
        faults.erase(std::remove_if(faults.begin() + std::ptrdiff_t(faultsBefore), faults.end(),
                                    [](const kxsim::Fault& ft) { return ft.times == 0; }),
                     faults.end());
    const std::string once = " times=" + std::to_string(times) + aimOption(module);
    char target[16] = "all";
    if (times > 1 && like)
        std::snprintf(target, sizeof target, like[4] == 0x01 || like[4] == 0x02 ? "pid %02X" : "service %02X",
                      unsigned(like[4] == 0x01 || like[4] == 0x02 ? like[5] : like[4]));
    const std::string all = "fault " + std::string(target);
    switch (f) {
        case Fault::Lost:
        case Fault::ServiceSilence: rig->sim.apply(all + " silence" + once); break;
        case Fault::WrongEcho:
        case Fault::ServiceEcho: rig->sim.apply(all + " wrong-echo" + once); break;
        case Fault::Refused:
        case Fault::Refused11:
        case Fault::Refused12:
        case Fault::Refused31: {
            char code[8];
            std::snprintf(code, sizeof code, "%02X", unsigned(refusalCode(f)));
            rig->sim.apply(all + " negative " + std::string(code) + once);
            break;
        }
        case Fault::Slow300:
        case Fault::Slow600:
        case Fault::Slow1200: rig->sim.apply(all + " delay " + std::to_string(slowMs(f)) + once); break;
        case Fault::Pending: rig->sim.apply(all + " pending 1000" + once); break;
        case Fault::Short: rig->sim.apply(all + " short" + once); break;
        case Fault::Endless: rig->sim.apply(all + " endless" + once); break;
        case Fault::OtherModule: rig->sim.apply(all + " other-module" + once); break;
        case Fault::Late: rig->sim.apply(all + " late" + once); break;
        case Fault::Noise:
            // Noise bytes as many as the frame's, the frame's own none.
            rig->sim.apply("fault all short 0" + once);
            rig->sim.apply("fault all noise 15" + once);
            break;
        default: break;
    }
}

void Run::onModal(const QString& form) {
    if (form == QLatin1String("Form21")) return onDialog();
    if (form == QLatin1String("form2")) return theform2().yesclear->click();        // Yes, clear
    if (form == QLatin1String("Form16")) return theForm16().Cancel->click();        // Connect Without Using VIN
    if (form == QLatin1String("Form20")) return theForm20().Command1->click();      // Yes, play the log
}

// The lost- or no-communication dialog: what it shows is noted. The
// first is left with Retry while nothing answers, the second with Retry
// once the car is back; any other (and any in the set-up or the
// fault-free run) with Play Back Mode, which ends the chain.
void Run::onDialog() {
    Form21& d = theForm21();
    QStringList before = events();
    before.removeLast();  // this dialog
    dialogs.push_back({d.Label1->text(), snapshot(), before, theform1().SSTab1->Tab()});
    if (!acting) {
        setUpProblems.push_back({QStringLiteral("the set-up shows the dialog \"%1\"").arg(d.Label1->text()), {}});
        d.cmdplayback->click();
        return;
    }
    const size_t carBackAt = fault && lasts(*fault) ? 2 : 1;
    if (fault && dialogs.size() < carBackAt) {
        d.cmdRetry->click();
    } else if (fault && dialogs.size() == carBackAt) {
        carBack();
        d.cmdRetry->click();
    } else {
        d.cmdplayback->click();
    }
}

void Run::yielded() {
    if (!acting) return;
    // A live page is left once a pass has ended without a dialog in it
    // (or the user's steps at the pass ends are done).
    if (cmd.passes) {
        if (dialogs.size() != dialogsAtMark) {
            dialogsAtMark = dialogs.size();
            passMark = cmd.passes();
            passesEnded = 0;
            passEnds.clear();
        } else if (cmd.passes() != passMark) {
            passMark = cmd.passes();
            ++passesEnded;
            if (passesWanted > 1) {
                Snapshot shown = snapshot();
                std::erase_if(shown, [](const auto& kv) {
                    return !kv.first.startsWith(QLatin1String("value/")) && !kv.first.startsWith(QLatin1String("mil/"));
                });
                passEnds.push_back(std::move(shown));
            }
            if (passesEnded >= passesWanted && (!cmd.step || cmd.step(*this, passesEnded)) &&
                theform1().SSTab1->Tab() != 0)
                theform1().SSTab1->setTab(0);
        }
    }
    if (!timedOut && rig->clock.nowMs() - actStartMs > 20 * 60 * 1000) {
        timedOut = true;
        kx::End();
    }
}

// ---- the sweep --------------------------------------------------------------

namespace {

// Whether module m's lamp status tells of its stored codes.
bool tellsCodes(const kxsim::Scenario& car, uint8_t m) {
    return !car.moduleData(m).stored.empty() && !car.lacks(m, 0x01, 0x01) && !car.lacks(m, 0x03, 0);
}

}  // namespace

Outcome CommandSweep::Impl::run(std::optional<Shape> fault, int n, std::vector<std::array<uint8_t, 15>>* requests,
                                std::optional<Reference> reference, bool oneModule) {
    Outcome o;
    Run r(cmd);
    r.oneModule = oneModule;
    // A live page after a fault at the modules' reading: three passes.
    if (fault && cmd.passes && clean && n >= 0 && size_t(n) < clean->frames.size() &&
        supportBitmap(clean->frames[size_t(n)].data()))
        r.passesWanted = 3;
    r.begin();
    cmd.setUp(r);
    o.before = r.snapshot();
    r.act(fault, n, reference);
    o.end = r.snapshot();
    o.actMs = r.actMs;
    if (!fault && !reference && !oneModule) {
        const std::vector<kxsim::LogEntry>& log = r.rig->sim.log();
        const CommandSweep::Wire wire = CommandSweep::wireOf(log, r.logAtAct, r.carAtAct);
        o.cost.requests = int(log.size() - r.logAtAct);
        o.cost.ms = r.actMs;
        o.cost.framesMs = wire.framesMs;
        o.cost.windowsMs = wire.windowsMs;
        o.cost.pausesMs = r.actPausesMs;
        o.cost.pagesMs = r.actPagesMs;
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
    o.passEnds = r.passEnds;
    if (requests) *requests = r.requests;
    if (std::getenv("SWEEP_VERBOSE")) {
        if (reference && !reference->lacking.empty())
            for (const auto& [m, kinds] : reference->lacking)
            {
                std::fprintf(stderr, "run module %02X silent to %zu kinds of request:", unsigned(m), kinds.size());
                for (const AnswerKind& k : kinds) std::fprintf(stderr, " %02X.%02X", k.service, k.pid);
                std::fprintf(stderr, "\n");
            }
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
        {
            std::fprintf(stderr, "   %8llu %s -> %zu replies", (unsigned long long)e.atMs, hexFrame(e.request).c_str(), e.replies.size());
            for (const kxsim::Reply& reply : e.replies)
                std::fprintf(stderr, " [+%u %02X]", reply.delayMs, reply.bytes.size() > 3 ? unsigned(reply.bytes[3]) : 0u);
            std::fprintf(stderr, "\n");
        }
    }
    r.end();
    return o;
}

CommandSweep::CommandSweep(const std::string& command)
    : d(new Impl{commandNamed(command), std::nullopt, {}, {}, {}, {}, {}, {}, {}, {}, 0}) {}
CommandSweep::~CommandSweep() = default;

const CleanRun& CommandSweep::clean() {
    if (d->clean) return *d->clean;
    CleanRun c;
    const Outcome o = d->run(std::nullopt, -1, &c.frames);
    c.before = o.before;
    c.after = o.end;
    c.events = o.events;
    c.actMs = o.actMs;
    c.requests = int(c.frames.size());
    c.cost = o.cost;
    c.problems = o.setUpProblems;
    for (const Dialog& dialog : o.dialogs)
        c.problems.push_back({QStringLiteral("the fault-free run shows the dialog \"%1\"").arg(dialog.reason), {}});
    if (o.timedOut) c.problems.push_back({QStringLiteral("the fault-free run does not end"), {}});
    if (c.requests == 0) c.problems.push_back({QStringLiteral("the fault-free run writes no request"), {}});
    if (d->cmd.clears && !readsAfterClear(c.frames))
        c.problems.push_back({QStringLiteral("the fault-free run reads no codes after its clear"), {}});
    // Its costs against their bound are a part of the check ("cost").
    if (c.problems.empty())
        for (Problem& p : d->costs(c)) d->untrue.push_back({"cost", std::move(p)});
    // Against the car: each problem of a part held back goes with the holds.
    for (const Untrue& u : d->untrue) {
        const bool held = std::any_of(d->cmd.truthHeld.begin(), d->cmd.truthHeld.end(),
                                      [&](const TruthHold& h) { return h.part == u.part; });
        (held ? c.held : c.untrue).push_back(u.problem);
    }
    d->clean = std::move(c);
    return *d->clean;
}

std::vector<Problem> CommandSweep::Impl::costs(CleanRun& c) {
    std::vector<Problem> out = passCosts(cmd, c.frames);
    bound(c, out);
    return out;
}

std::vector<Problem> CommandSweep::passCosts(const std::vector<std::array<uint8_t, 15>>& frames) {
    return Impl::passCosts(d->cmd, frames);
}

std::vector<Problem> CommandSweep::Impl::passCosts(const Command& cmd, const std::vector<std::array<uint8_t, 15>>& frames) {
    std::vector<Problem> out;
    auto pidOf = [](const std::array<uint8_t, 15>& f) -> int {
        const kxsim::RequestKind k = kxsim::requestKind(f.data());
        return k.kind == kxsim::RequestKind::Vehicle && f[4] == 0x01 ? int(f[5]) : -1;
    };
    auto bitmap = [](int pid) { return pid >= 0 && pid % 0x20 == 0; };
    // A live pass: no keep-alive frame, and each item of the page asked once
    // a pass (requests per shown value 1.0): the act's service $01 requests
    // but the support bitmaps come in rounds of the page's items in order,
    // each round closed by the lamp check where the page asks for it.
    if (cmd.passes) {
        int keepAlive = 0;
        for (const auto& f : frames)
            if (kxsim::requestKind(f.data()).kind == kxsim::RequestKind::KeepAlive) ++keepAlive;
        if (keepAlive)
            out.push_back({QStringLiteral("the live pass sends keep-alive frames"),
                           QStringLiteral("%1 keep-alive frames in %2 requests").arg(keepAlive).arg(frames.size())});
        std::vector<int> round;
        bool generic = !cmd.liveValues.empty();
        for (const Command::LiveValue& v : cmd.liveValues) {
            const uint32_t transport = uint32_t(v.code) >> 20;
            if (transport != 0x011 && transport != 0x231) generic = false;
            round.push_back(int(uint32_t(v.code) & 0xFF));
        }
        if (cmd.showsLamp) round.push_back(0x01);
        if (generic) {
            std::vector<int> polls;
            for (const auto& f : frames)
                if (const int pid = pidOf(f); pid >= 0 && !bitmap(pid)) polls.push_back(pid);
            // The reading the log gate dropped, once: a pass's first item
            // asked again at once, where a pass begins.
            if (cmd.logGateRestarts)
                for (size_t i = 0; i + 1 < polls.size(); i += round.size())
                    if (polls[i] == round.front() && polls[i + 1] == round.front()) {
                        polls.erase(polls.begin() + long(i));
                        break;
                    }
            bool rounds = polls.size() >= round.size();
            for (size_t i = 0; i < polls.size() && rounds; ++i) rounds = polls[i] == round[i % round.size()];
            if (!rounds) {
                QStringList asked, want;
                for (int p : polls) asked << QString::asprintf("%02X", p);
                for (int p : round) want << QString::asprintf("%02X", p);
                // The passes: each run of the first item's polls begins one.
                size_t passes = 0;
                for (size_t i = 0; i < polls.size(); ++i)
                    if (polls[i] == round.front() && (i == 0 || polls[i - 1] != round.front())) ++passes;
                passes = std::max<size_t>(passes, 1);
                const size_t values = cmd.liveValues.size() * passes;
                const size_t itemPolls = polls.size() - (cmd.showsLamp ? std::min(passes, polls.size()) : 0);
                out.push_back({QStringLiteral("the live pass asks more than once a value"),
                               QStringLiteral("%1 requests per shown value: PIDs %2; a pass: %3")
                                   .arg(double(itemPolls) / double(values), 0, 'f', 2)
                                   .arg(asked.join(QLatin1Char(' ')), want.join(QLatin1Char(' ')))});
            }
        }
    }
    return out;
}

void CommandSweep::Impl::bound(CleanRun& c, std::vector<Problem>& out) {
    // The act's virtual time against what the wire must carry (wireOf: the
    // frames up to the last one awaited, and the windows only silence ends),
    // the act's time off the wire (the control's own pauses, the program's
    // steps between link calls, the user's pauses) and kCostMarginMs for
    // each request: a wait the wire does not need (a refusal read to the end
    // of a window, a window longer than the protocol's) shows on any car.
    CleanRun::Cost& k = *c.cost;
    k.boundMs = k.framesMs + k.windowsMs + k.pausesMs + k.pagesMs + kCostMarginMs * uint64_t(k.requests);
    if (k.ms > k.boundMs)
        out.push_back({QStringLiteral("the command takes longer than the wire needs"),
                       QStringLiteral("%1 ms for %2 requests; the wire %3 ms (frames %4, windows %5), pauses %6, "
                                      "pages %7, margin %8 a request: the bound %9 ms")
                           .arg(k.ms).arg(k.requests).arg(k.framesMs + k.windowsMs).arg(k.framesMs).arg(k.windowsMs)
                           .arg(k.pausesMs).arg(k.pagesMs).arg(kCostMarginMs).arg(k.boundMs)});
    // A car of several modules: the act's requests against its one-module
    // counterpart's, plus what reading the modules and asking a module alone
    // may add (E): for a command that reads the code lists, the modules'
    // reading asked once more, and for each module but the first, two
    // requests (asked alone, and its support bitmap alone) for each kind it
    // lacks (kxsim's `ecu MM lacks`), at least one kind; for any other
    // command one request for each module but the first. Where the act
    // reads the modules (a functional support bitmap $00), also one request
    // for each module but the first: its bitmap asked alone before it joins.
    // Each request more costs its wire time too, so the time's bound does
    // not see one asked needlessly; this one does. A freeze frame view reads
    // one module's frame, whose counterpart has another: its records are
    // checked against the car instead.
    const kxsim::Scenario car = carAtAct;
    const std::vector<uint8_t> modules = car.functionalModules();
    if (modules.size() > 1 && cmd.viewHint.isEmpty()) {
        std::vector<std::array<uint8_t, 15>> alone;
        const Outcome one = run(std::nullopt, -1, &alone, std::nullopt, true);
        int extra = int(modules.size()) - 1;
        if (cmd.showsCodes) {
            extra = 1;
            for (uint8_t m : modules)
                if (m != car.firstModule()) {
                    const auto it = car.lacked.find(m);
                    extra += 2 * std::max<int>(1, it == car.lacked.end() ? 0 : int(it->second.size()));
                }
        }
        const bool readsModules = std::any_of(c.frames.begin(), c.frames.end(), [](const auto& f) {
            return f[2] == 0x6A && f[4] == 0x01 && f[5] == 0x00 && f[12] == 0x00;
        });
        if (readsModules) extra += int(modules.size()) - 1;
        k.counterpartRequests = int(alone.size());
        k.boundRequests = int(alone.size()) + extra;
        // A counterpart that does not complete (its page holds no value
        // the first module answers) bounds nothing: its requests per value
        // above still do.
        if (one.completed() && k.requests > *k.boundRequests)
            out.push_back({QStringLiteral("the command asks more than its bound"),
                           QStringLiteral("%1 requests; the one-module counterpart %2; the bound %3")
                               .arg(k.requests).arg(*k.counterpartRequests).arg(*k.boundRequests)});
    }
}

namespace {

// The windows of the protocol, the sweep's own (a program that waits longer
// is slower than the wire needs): the silence that ends an answer, and the
// wait for a family 3 car's support bitmaps.
constexpr uint64_t kWindowMs = 200;
constexpr uint64_t kFamily3BitmapWindowMs = 500;

}  // namespace

CommandSweep::Wire CommandSweep::wireOf(const std::vector<kxsim::LogEntry>& log, size_t from, const kxsim::Scenario& car) {
    Wire w;
    // The modules' reading: a functional support bitmap $00 that opens a
    // connection (the act's first vehicle request, or the first after the
    // tool's own frames) hears every address that answers, however many.
    bool opening = true;
    for (size_t i = from; i < log.size(); ++i) {
        const uint8_t* f = log[i].request.data();
        const std::vector<kxsim::Reply>& replies = log[i].replies;
        const kxsim::RequestKind kind = kxsim::requestKind(f);
        const bool vehicle = kind.kind == kxsim::RequestKind::Vehicle;
        const bool functional = vehicle && f[2] == 0x6A;
        const uint8_t service = vehicle ? f[4] : 0, pid = f[5];
        auto sender = [](const kxsim::Reply& r) { return r.bytes.size() > 3 ? int(r.bytes[3]) : -1; };
        auto answers = [&](const kxsim::Reply& r) { return r.bytes.size() > 4 && r.bytes[4] == service + 0x40; };
        // The frames up to and including the last one awaited, at the time
        // kxsim sends it (its first frame 5 ms after the request, then one
        // every 8 ms: a frame of 15 bytes at 19200 baud 8N1 takes 7.8 ms).
        // A value awaits its owner's frame (the engine module's answer where
        // it answers, else the lowest-addressed module's that does, else the
        // engine module's refusal): the frames after it come in while the
        // next request goes out. The lamp (PID $01) awaits each module's
        // answer; anything else, every frame.
        uint64_t awaited = 0;
        for (const kxsim::Reply& r : replies) awaited = std::max<uint64_t>(awaited, r.delayMs);
        if (functional && service == 0x01 && pid % 0x20 != 0 && !replies.empty()) {
            uint64_t last = 0;
            std::optional<int> owner;
            for (const kxsim::Reply& r : replies) {
                if (!answers(r)) continue;
                last = std::max<uint64_t>(last, r.delayMs);
                if (sender(r) == 0x10) owner = 0x10;
                else if (!owner || (*owner != 0x10 && sender(r) < *owner)) owner = sender(r);
            }
            if (pid == 0x01 && last > 0) awaited = last;
            else if (pid != 0x01) {
                const int o = owner.value_or(car.firstModule());
                for (const kxsim::Reply& r : replies)
                    if (sender(r) == o) {
                        awaited = r.delayMs;
                        break;
                    }
            }
        }
        w.framesMs += awaited;
        // The window after the frames where only silence tells that the
        // answer is whole: a request nothing answers; the tool's switch,
        // reset and wake-up frames (read for a fixed time); a list whose length nothing announces
        // (codes: $03, $07, $0A, $13; the freeze frame codes, $02 PID $02,
        // and its support bitmap $00); the modules' reading. A family 3
        // car's service $01 support bitmaps are read to the medium window.
        const bool tool = kind.kind == kxsim::RequestKind::Reset || kind.kind == kxsim::RequestKind::Switch ||
                          kind.kind == kxsim::RequestKind::KeepAlive;
        const bool bitmap = vehicle && service == 0x01 && pid % 0x20 == 0;
        const bool list = service == 0x03 || service == 0x07 || service == 0x0A || service == 0x13 ||
                          (service == 0x02 && (pid == 0x00 || pid == 0x02));
        const bool reading = opening && functional && service == 0x01 && pid == 0x00;
        if (bitmap && car.vehicleFamily == 3) w.windowsMs += kFamily3BitmapWindowMs;
        else if (replies.empty() || tool || list || reading) w.windowsMs += kWindowMs;
        if (tool || kind.kind == kxsim::RequestKind::Ident) opening = true;
        else if (vehicle) opening = false;
    }
    return w;
}

std::vector<int> CommandSweep::sample(const Shape& shape) {
    std::vector<int> where;
    for (int i = 0; i < clean().requests; ++i)
        if (applies(shape, i)) where.push_back(i);
    const int n = int(where.size());
    const std::vector<Shape> all = shapes();
    const int at = int(std::find(all.begin(), all.end(), shape) - all.begin());
    const int count = int(all.size());
    // An aimed shape (a car of several modules has many) at the one between
    // alone, each at another index.
    const int between = n * (at + 1) / (count + 1);
    std::set<int> s;
    const std::vector<int> indexes = shape.module ? std::vector<int>{between} : std::vector<int>{0, between, n - 1};
    for (int i : indexes)
        if (i >= 0 && i < n) s.insert(where[size_t(i)]);
    return {s.begin(), s.end()};
}

std::string CommandSweep::appliesAt(const Shape& shape) {
    std::string out;
    const int r = clean().requests;
    for (int i = 0; i < r; ++i) {
        if (!applies(shape, i)) continue;
        int j = i;
        while (j + 1 < r && applies(shape, j + 1)) ++j;
        out += (out.empty() ? "" : ",") + std::to_string(i) + (j > i ? "-" + std::to_string(j) : "");
        i = j;
    }
    return out.empty() ? "-" : out;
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
    for (Fault f : kFaults)
        if (!aimedOnly(f)) all.push_back({f, std::nullopt});
    for (uint8_t m : aims())
        for (Fault f : kFaults)
            if (aimable(f)) all.push_back({f, m});
    // Two and three replies after one (a case runs after its shape for one
    // reply fewer at the same N, whose run tells whether it changes
    // anything: CommandSweep::run).
    for (int times : {2, 3})
        for (uint8_t m : aims())
            for (Fault f : kFaults)
                if (repeatable(f)) all.push_back({f, m, times});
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
        // A shape that touches the module's reply to N alone changes nothing
        // where it sends none.
        if (touchesReplyOnly(shape.fault) && size_t(n) < d->actAsked.size() &&
            !d->actAsked[size_t(n)].repliedBy.count(*shape.module))
            return false;
        // Another address's answer to a functional request in place of the
        // module's: in a reading, the reading is lost, and the stray address
        // is no module of the car at the Retry; in a poll, it is read past;
        // at the modules' reading (the act's first support bitmap $00), it
        // is asked its bitmap alone and is no module. The later support
        // bitmaps (a scan asks $00 before each parameter) are left out.
        if (shape.fault == Fault::OtherModule && frame[2] == 0x6A)
            return !supportBitmap(frame.data()) || n == modulesReading(clean.frames);
        // At the modules' reading every shape: slow and pending too.
        if (aimedOnly(shape.fault) && n == modulesReading(clean.frames)) return true;
        // A slow answer to a functional list; a pending one to a list, the
        // lamp, a poll or the clear.
        if (shape.fault == Fault::Pending) return mayBePending(frame.data());
        if (aimedOnly(shape.fault)) return functionalList(frame.data());
    } else if (touchesReplyOnly(shape.fault) && size_t(n) < d->actAsked.size() && !d->actAsked[size_t(n)].replied) {
        return false;
    }
    return shapeApplies(shape.fault, frame);
}

std::vector<Finding> CommandSweep::run(const Shape& shape, int n, const std::function<void(Snapshot&)>& alterEnd) {
    const CleanRun& clean = this->clean();
    if (n < 0 || n >= clean.requests)
        throw std::out_of_range(d->cmd.name + " writes " + std::to_string(clean.requests) + " requests; there is no request " +
                                std::to_string(n));
    if (!applies(shape, n)) return {};
    // Several replies: where the run for one reply fewer asked nothing like
    // N of the module after the replies it touched, this run is that run.
    if (shape.times > 1) {
        const auto fewer = d->repeats.find({Shape{shape.fault, shape.module, shape.times - 1}, n});
        if (fewer != d->repeats.end() && fewer->second.likeAfter < shape.times - 1) {
            std::vector<Finding> out = fewer->second.findings;
            for (Finding& f : out) f.shape = shape;
            d->repeats[{shape, n}] = {fewer->second.likeAfter, out};
            return out;
        }
    }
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
    // A refusal by module m: with $22, against the car whose module refuses
    // each like request from the act's start; with a code that says it
    // lacks what was asked, the same where m had replied to that kind before
    // N in the connection (or its count tells of the codes asked: it has
    // them, and the refusal must be told as one), else against the car whose
    // module refuses so from the act's start, which lacks it: whole without.
    auto refusedBy = [&](uint8_t m, std::optional<uint8_t> aim) {
        if (fault == Fault::Refused) return judgedAgainst({fault, frame, {}, aim, {}});
        const bool told = kindsThatMayLack(d->setUpAsked, d->actAsked, n, m, tellsCodesOf(m),
                                           [n](size_t i) { return i == size_t(n); })
                              .empty();
        if (told) judgedAgainst({Fault::Refused, frame, {}, aim, {}});
        else judgedAgainst({fault, frame, {}, aim, {}}, true);
    };
    if (shape.module) {
        const uint8_t m = *shape.module;
        if (refusal(fault)) {
            if (!physical) refusedBy(m, m);
        } else {
            const kxsim::RequestKind service = kxsim::requestKind(frame.data());
            // N, and for several replies the requests like it after it that
            // reach the module.
            std::set<size_t> hit{size_t(n)};
            for (size_t i = size_t(n) + 1; i < d->actAsked.size() && int(hit.size()) < shape.times; ++i)
                if (reaches(d->actAsked[i].frame.data(), m) && likeRequest(frame.data(), d->actAsked[i].frame.data()))
                    hit.insert(i);
            std::function<bool(size_t)> touched = [hit](size_t i) { return hit.count(i) > 0; };
            const bool serviceWide = fault == Fault::ServiceSilence || fault == Fault::ServiceEcho;
            if (lasts(shape)) touched = [](size_t) { return true; };
            else if (serviceWide)
                touched = [&](size_t i) { return kxsim::requestKind(d->actAsked[i].frame.data()) == service; };
            // Silent to several requests of N's kind in a row, a module may
            // be judged to lack that kind (the program's own rule: asked
            // again, or alone, and silent): it lacks it where it had not
            // replied to it before, whatever the act asks of it later; but
            // its bitmap only as above.
            const bool once = !lasts(shape) && !serviceWide && (shape.times == 1 || supportBitmap(frame.data()));
            std::vector<AnswerKind> kinds = kindsThatMayLack(d->setUpAsked, d->actAsked, n, m, tellsCodesOf(m), touched, once);
            // A module lacks what it is silent to only while it answers its
            // support bitmap $00 asked alone: one silent for good (or with
            // wrong echoes), silent to service $01, or whose bitmap replies
            // the shape touches again, lacks nothing once it has answered
            // its bitmap in the connection (before that, the car may be
            // one without it); nor does a module ever lack its bitmap $00
            // while it answers it (one silent to it is no module).
            const bool answersItsBitmap = !lasts(shape) && !(serviceWide && frame[4] == 0x01) &&
                                          !(shape.times > 1 && frame[4] == 0x01 && frame[5] == 0x00);
            if (answersItsBitmap) std::erase(kinds, AnswerKind{0x01, 0x00});
            else if (knownKinds(d->setUpAsked, d->actAsked, n, m).count(AnswerKind{0x01, 0x00})) kinds.clear();
            // A module's answer to a functional list that comes late or
            // slow shows that it has the list, and so does another address's
            // frame in its place (a stray in a reading makes it lost): never
            // judged against a car whose module lacks it. Nor is a module
            // whose answer is pending, whatever was asked: it answers.
            // So does a late or slow reply to its support bitmap: it is a
            // module.
            const bool hasIt = fault == Fault::Pending ||
                               (functionalList(frame.data()) &&
                                (fault == Fault::Late || fault == Fault::OtherModule || slowMs(fault) > 0)) ||
                               (supportBitmap(frame.data()) && (fault == Fault::Late || slowMs(fault) > 0));
            if (!kinds.empty() && !hasIt)
                judgedAgainst({Fault::ServiceSilence, {}, {}, std::nullopt, {{m, std::move(kinds)}}}, true);
        }
    }
    // An answer that does not stop, or a refusal, to a functional request of
    // a car of several modules, is its first sender's alone (its first frame
    // over and over, or its refusal): the others fall silent to it, and may
    // lack it as above.
    if (!shape.module && (fault == Fault::Endless || refusal(fault)) && !physical && !aims().empty()) {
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
        if (fault == Fault::ServiceEcho) judgedAgainst({fault, frame, {}, std::nullopt, {}});
        if (refusal(fault)) {
            // The refusing module: the one the request is sent to, or the
            // first that replies to a functional one.
            std::optional<uint8_t> first;
            if (physical) first = frame[2];
            else
                for (uint8_t m : d->carAtAct.functionalModules())
                    if (!first && d->actAsked[size_t(n)].repliedBy.count(m)) first = m;
            refusedBy(first.value_or(d->carAtAct.firstModule()), std::nullopt);
        }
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
    if (alterEnd) {
        alterEnd(o.end);
        for (Snapshot& pass : o.passEnds) alterEnd(pass);
    }
    // A lasting shape aimed at a module: a Retry while it still is may show
    // what the car gives whose module is so from the act's start.
    const Outcome* aimedRetry = nullptr;
    if (shape.module && lasts(shape)) {
        auto& s = d->fromTheStart[shape];
        if (!s) s = n == 0 ? o : d->run(shape, 0, nullptr);
        aimedRetry = &*s;
    }
    const bool need = needed(frame);
    const bool aimed = shape.module.has_value();
    // A functional list refused by the module aimed at: its codes of the list
    // (in the car as the act found it, or as its clear left it).
    std::optional<QStringList> refusersCodes;
    if (aimed && refusal(fault) && !physical) {
        refusersCodes.emplace();
        std::vector<kxsim::Scenario> cars{d->carAtAct};
        if (d->cmd.clears) cars.push_back(cleared(d->carAtAct));
        for (const kxsim::Scenario& car : cars)
            for (uint16_t c : listCodes(car.moduleData(*shape.module), frame.data()).value_or(std::vector<uint16_t>{}))
                *refusersCodes << codeText(c);
    }
    // Wrong echoes for several replies do not last: judged as a service's.
    const Fault judgedAs = fault == Fault::WrongEcho && !lasts(shape) ? Fault::ServiceEcho : fault;
    Checker check(d->cmd, clean, judgedAs, references.empty() ? nullptr : references.front().outcome, need,
                  !references.empty() && references.front().lacking, aimedRetry, aimed);
    check.refusersCodes = refusersCodes;
    check.atModulesReading = aimed && supportBitmap(frame.data());
    if (d->cmd.passes && supportBitmap(frame.data())) check.passes = 3;
    check.check(o);
    // A failure record refused for another reason than that the module keeps
    // no such record (the shape refuses with $22, conditions not correct) is
    // told, whatever the car that refuses it from the start shows.
    if (fault == Fault::Refused && d->cmd.viewHint == kRecordHint && physical && frame[4] == 0x12 && o.completed() &&
        !o.events.join(QLatin1Char('\n')).contains(QLatin1String("Vehicle refused the Freeze Frame or Failure Record request.")))
        check.add(QStringLiteral("without a dialog: the refused failure record is not told"),
                  QStringLiteral("events: %1").arg(o.events.join(QStringLiteral("; "))));
    for (size_t i = 1; i < references.size() && !check.problems.empty(); ++i) {
        Checker other(d->cmd, clean, judgedAs, references[i].outcome, need, references[i].lacking, aimedRetry, aimed);
        other.refusersCodes = refusersCodes;
        other.atModulesReading = check.atModulesReading;
        other.passes = check.passes;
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
    if ((fault == silentFromN || fault == Fault::Lost) && shape.times == 1) silenceAt(fault);
    if (fault == Fault::WrongEcho && !aimed)
        check.sameAsSilence(o.first(), silenceAt(silentFromN), QStringLiteral("replies that echo another request"),
                            QStringLiteral("silence of the tool"));
    // (At a support bitmap, the modules' reading, a damaged frame makes the
    // reading no whole one, asked again, where a lost one does not: a
    // module whose reply to it is lost is no module of the car until the
    // next reading, a known limit. There the two are not compared.)
    if ((fault == Fault::Short || fault == Fault::Noise) && !supportBitmap(frame.data()))
        check.sameAsSilence(o.first(), silenceAt(Fault::Lost),
                            fault == Fault::Short ? QStringLiteral("a short frame for its reply") : QStringLiteral("noise for its reply"),
                            QStringLiteral("the reply lost"));
    const std::string frameText = n < int(requests.size()) ? hexFrame(requests[size_t(n)]) : hexFrame(frame);
    std::vector<Finding> out;
    for (const Problem& p : check.problems) out.push_back({d->cmd.name, shape, n, frameText, p});
    if (shape.module && repeatable(fault)) {
        // The requests like N that reached the module after it (kxsim's
        // `fault pid` or `fault service` of the shape for more replies).
        int like = 0;
        for (size_t i = size_t(n) + 1; i < requests.size(); ++i)
            if (reaches(requests[i].data(), *shape.module) && likeRequest(frame.data(), requests[i].data())) ++like;
        d->repeats[{shape, n}] = {like, out};
    }
    return out;
}

}  // namespace kxsweep
