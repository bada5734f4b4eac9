// What the fault sweep's sources share: a command of the sweep and its
// table (sweep_cars.cpp), one run of it (sweep_run.cpp), the invariant
// and the check against the simulated car (sweep_truth.cpp).
#pragma once

#include "tests/korvexa/sweep/sweep.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/live_fixture.h"
#include "tools/kxsim/sim.h"

namespace kxsweep {

inline const QString kNotCurrent = QStringLiteral(" (not current)");
inline const QString kFreezeHint = QStringLiteral("Click For Freeze Frame Data");
inline const QString kRecordHint = QStringLiteral("Click For Failure Record");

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
    // Which row of that hint it clicks: 0 the first, 1 the second, ...; -1
    // the last.
    int viewRow = 0;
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
    // The first pass a table page records drops its first item's reading
    // and starts again at that item (the log gate opening): that item is
    // asked twice in a row once.
    bool logGateRestarts = false;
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

// Whether a vehicle request reaches module m, one that answers functional
// requests: sent to it, or functional.
bool reaches(const uint8_t* request, uint8_t m);

// A kind of request whose answer the control keeps for each module of a
// connection: a vehicle request's service, and for services $01 and $02
// its PID (the lamp, each support bitmap, the freeze frame code, ...).
struct AnswerKind {
    uint8_t service = 0;
    int pid = -1;
    auto operator<=>(const AnswerKind&) const = default;
};
AnswerKind answerKind(const uint8_t* request);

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

    void begin();
    void end();

    // The car of `scenario` behind the tool, changed by the command's
    // statements.
    void plugIn(const std::string& scenario);

    // The user's act, counted: the shape `f` (if any) at request n, or the
    // reference's shape on every request it touches.
    void act(std::optional<Shape> f, int n, std::optional<Reference> ref = std::nullopt);

    Snapshot snapshot();

    // The dialogs, messages and modal forms since the act began.
    QStringList events() const;

    // The car answers again: the fault is gone and the device is back.
    void carBack();

    const Command& cmd;
    std::vector<std::array<uint8_t, 15>> requests;
    std::vector<Dialog> dialogs;
    std::vector<Problem> setUpProblems;
    bool timedOut = false;
    // The car with its first module alone answering functional requests
    // (the one-module counterpart of a car of several, for the costs).
    bool oneModule = false;
    uint64_t actMs = 0;        // the act's virtual time
    // Of it, what is no wait on the link: the control's own pauses (its
    // clock's sleeps), the program's steps between link calls (the yields),
    // and the user's pauses (userPause).
    uint64_t actPausesMs = 0, actPagesMs = 0;
    // The user waits (virtual time passes, nothing is asked).
    void userPause(uint64_t ms);
    kxsim::Scenario carAtAct;  // the car as the act found it
    size_t logAtAct = 0;       // the car's log entries before the act
    uint64_t heldAtMs = 0;     // the time the car's moving values are held at during the act
    // A live page's passes to end without a dialog before it is left (after
    // a fault at the modules' reading, several), and the live values and
    // lamp at each of their ends (with several).
    int passesWanted = 1;
    std::vector<Snapshot> passEnds;

private:
    bool beforeAnswer(const uint8_t* frame);
    static std::string aimOption(std::optional<uint8_t> module);
    void touch(Fault f, std::optional<uint8_t> module = std::nullopt, int times = 1, const uint8_t* like = nullptr);
    void onModal(const QString& form);
    void onDialog();
    void yielded();

    std::optional<Shape> fault;
    int faultAt = -1;
    std::optional<Reference> reference;
    std::optional<kxsim::RequestKind> faultyService;  // a silent service's, or one with wrong echoes
    size_t faultsBefore = 0;
    bool vehicleBefore = true;
    size_t callsBefore = 0;
    uint64_t actStartMs = 0;
    // The link's clock: the rig's, with the sleeps counted.
    struct CountedClock : kxserial::Clock {
        kxserial::Clock* clock = nullptr;
        uint64_t sleptMs = 0;
        uint64_t nowMs() override { return clock->nowMs(); }
        void sleepMs(uint32_t ms) override {
            sleptMs += ms;
            clock->sleepMs(ms);
        }
        kxserial::TimeOfDay localTime() override { return clock->localTime(); }
    } linkClock;
    uint64_t userMs = 0;
    bool acting = false;
    bool counting = false;
    size_t dialogsAtMark = 0;
    double passMark = 0;
    int passesEnded = 0;

public:
    int recordingState = 0;  // the recorded pass's: 0 before Space, 1 started, 2 stopped, 3 closed
};

// ---- the cars and the commands (sweep_cars.cpp) -----------------------------

// The car of a scenario as it is shipped.
kxsim::Scenario shipped(const std::string& scenario);

// Whether the car's lamp is on.
bool lampOn(const kxsim::Scenario& s);

// "service 12", "command 32", "ident": a kind of request in words.
std::string kindName(const kxsim::RequestKind& k);

// The command of the sweep named `name` (std::invalid_argument for none).
const Command& commandNamed(const std::string& name);

// ---- the invariant and the car's own truth (sweep_truth.cpp) ----------------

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
std::vector<ModuleHolds> functionalAnswers(const kxsim::Scenario& s);

// The car's lamp as its modules tell it: on when any says so, off when
// those that tell it say so; none when none tells it.
std::optional<bool> carLamp(const kxsim::Scenario& s);

// The text of field `key` in `s`; "(nothing)" where it has none.
QString at(const Snapshot& s, const QString& key);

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
    uint64_t actMs = 0;     // the act's virtual time
    CleanRun::Cost cost;    // the fault-free run's: its time, the wire's and the time off it
    // A live page's values and lamp at each pass end since its last dialog,
    // where it reads several passes (Run::passesWanted).
    std::vector<Snapshot> passEnds;
};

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
    // A shape aimed at a module at the modules' reading (a support bitmap of
    // the act): a damaged bitmap frame is not held to a lost one's silence.
    bool atModulesReading = false;
    // A live page after a fault at the modules' reading reads this many
    // passes without a dialog, each value its owner's and the lamp the
    // car's at each pass end (Outcome::passEnds).
    int passes = 1;
    // Aimed at a module, a refusal of a functional list ($03, $07, the
    // freeze frame code) leaves out that module's codes of it alone (these);
    // every other module's stay on the page, whatever the reference shows.
    std::optional<QStringList> refusersCodes;

    void add(const QString& what, const QString& detail = {}) { problems.push_back({what, detail}); }

    void check(const Outcome& o);

    // The same request with invalid replies (echoes of another request from
    // it on, a short frame or noise for its reply), against no reply (the
    // tool silent from it on, its reply lost): a part that silence leaves not
    // answered is not answered by invalid replies either.
    void sameAsSilence(const Snapshot& invalid, const Snapshot& silence, const QString& invalidWhat,
                       const QString& silenceWhat);

private:
    bool retriedAsFromTheStart(const Snapshot& end) const;
    static QString firstKey(const Snapshot& s, const QString& group);
    void consistentLook(const Snapshot& s, const QString& when);
    void notAnswered(const Snapshot& s, const QString& when, const std::vector<const Snapshot*>& also = {});
    void keptOrAnswered(const Snapshot& s, const QString& g, const QString& when);
    static std::pair<QString, QString> difference(const Snapshot& shown, const Snapshot& want, const Snapshot& before);
    void complete(const Snapshot& s, const QStringList& events, bool carMilOn);
    void partialValues(const Snapshot& s, const QString& when, const Outcome* ref = nullptr);
    void compare(const Snapshot& s, const QString& when, bool again, bool carMilOn = false);
    bool inPart(const Snapshot& shown, const QString& g) const;
    bool blank(const Snapshot& shown, const QString& g) const;
    void falseClaims(const Snapshot& s, const QString& g, const QString& when, bool carMilOn);
    static bool sameRowsInAnyOrder(const Snapshot& shown, const Snapshot& want);
    static bool leavesOut(const Snapshot& shown, const Snapshot& whole);
    bool codesLeftOutAndSaid(const Snapshot& s, const QString& g) const;
    bool onlyRefusersLeftOut(const Snapshot& s, const QString& g) const;
    static Snapshot withoutNotWholeLines(Snapshot s);
    static bool saysNotWhole(const Snapshot& s, const QString& g, const QString& grid);
    static QStringList codeRows(const Snapshot& s, const QString& g, const QString& grid);
    QString faultWords() const;
    void answeredAgain(const Outcome& o);
    void everyPass(const Outcome& o, size_t carBack);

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

// The five-character text of a trouble code ("P0300"); the code 0 has none.
QString codeText(uint16_t code);

// The car as a clear leaves it: kxsim's own clear, on a copy.
kxsim::Scenario cleared(kxsim::Scenario s);

// A problem of the fault-free run against the car, with the part it is of.
struct Untrue {
    std::string part;
    Problem problem;
};

// The fault-free run's answer (`s`, after the act) against the car `car`
// as the act found it.
std::vector<Untrue> againstTheCar(const Command& cmd, const Snapshot& s, const kxsim::Scenario& carAtAct,
                                  uint64_t heldMs);

// ---- one run of a command, and the sweep (sweep_run.cpp) --------------------

struct CommandSweep::Impl {
    const Command& cmd;
    std::optional<CleanRun> clean;
    // What no reply at N first shows (the tool silent from N on, the reply
    // to N lost), for the invalid replies at N.
    std::map<std::pair<Shape, int>, Snapshot> silence;
    std::map<Reference, Outcome> references;
    // A lasting shape aimed at a module, from the act's start (request 0).
    std::map<Shape, std::optional<Outcome>> fromTheStart;
    // A shape aimed at a module for one reply or more, run at N: how many
    // requests like N reached the module after N, and its findings (the
    // shape for one reply more is the same run where they were fewer than
    // the replies it touched).
    struct Repeat {
        int likeAfter = 0;
        std::vector<Finding> findings;
    };
    std::map<std::pair<Shape, int>, Repeat> repeats;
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
                std::optional<Reference> reference = std::nullopt, bool oneModule = false);
    // What the fault-free run costs against its bound: each problem.
    std::vector<Problem> costs(CleanRun& c);
    static std::vector<Problem> passCosts(const Command& cmd, const std::vector<std::array<uint8_t, 15>>& frames);
    void bound(CleanRun& c, std::vector<Problem>& out);
};

}  // namespace kxsweep
