// The fault sweep: each command of the program, driven as the user drives it
// with the real control on the simulated car, once without faults and then
// once for every request index N of the command and each fault shape (see
// Fault; on a car of several modules, each aimed at one of them too: Shape).
// After each run one invariant is checked: the window and the model show
// either the answer of the fault-free run, or the outcome of a command the
// car did not answer (the lost- or no-communication dialog, the previous
// view kept, not connected, no MIL claim), or, for a refusal or a silent
// service, what the same car gives that has not what was asked (claiming
// nothing it has not); a Retry with nothing answering stays not connected,
// and a Retry with the car back gives the fault-free answer. The fault-free
// run itself is checked against the simulated car's own truth: the codes it
// holds in each list, its failure records and freeze frame, its lamp, the
// parameters its modules support, each live value's owner's reading, and a
// recording's passes as playback reads them.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/kxsim/sim.h"

namespace kxsweep {

// The fault shapes at request N. Four last to the end of the command: the
// car falls silent (the scan tool still answers its own frames, as when the
// ignition goes off); nothing on the port answers (the tool too); every reply
// echoes another request (the tool's too); the device is closed at N (N
// itself goes unanswered). Their first dialog is left with Retry while the
// fault is still there, the second with Retry with the car back. The others
// touch the answer to N, or to the requests of N's service, and leave every
// other request answered: the reply to N is lost; the service of N (its
// service byte, family 3 command, or kind of tool frame) falls silent from N
// on, or answers with wrong echoes from N on, while every other service
// answers (a frame for the tool itself names the tool's family, not the
// request: its service has no wrong echoes, and the case has nothing to
// run); N is refused (a negative reply naming its service, or the family
// 3 command's refusal; a frame for the tool itself has no refusal, and the
// case is none); the reply to N comes cut short, or as noise of
// its length, or does not stop (its first frame over and over until the next
// request), or comes from another module (a physical vehicle request only:
// for any other the case is none), or comes late (after the next
// request is written). N refused with a code that says the module lacks what
// was asked ($11, $12, $31: a vehicle request the control judges by what a
// module has, services $01, $02, $03, $04, $07, $12, $13 and $14). Aimed at
// one module only: that module's answer to a functional list ($03, $07,
// the freeze frame code) comes 300, 600 or 1,200 ms late (slow), or so do
// all its answers from N on to the end of the command (lasting slow); or its
// answer to a list ($03, $07, $13, the freeze frame code), the lamp, a poll
// or the clear comes as a refusal with $78 (response pending), then the
// answer a second later (pending), which is an answer, never a refusal. Their first
// dialog is left with Retry with the car back. A case whose shape would
// change nothing at N (no frame to touch, a request that does not reach
// the module aimed at) is no case: the plan leaves it out.
enum class Fault {
    Silence, ToolSilence, WrongEcho, Closed, Lost, ServiceSilence, ServiceEcho, Refused, Short, Noise, Endless,
    OtherModule, Late, Refused11, Refused12, Refused31, Slow300, Slow600, Slow1200, Pending, LastingSlow300,
    LastingSlow600, LastingSlow1200
};
constexpr Fault kFaults[] = {Fault::Silence,     Fault::ToolSilence, Fault::WrongEcho, Fault::Closed,
                             Fault::Lost,        Fault::ServiceSilence, Fault::ServiceEcho, Fault::Refused,
                             Fault::Short,       Fault::Noise,       Fault::Endless,   Fault::OtherModule,
                             Fault::Late,        Fault::Refused11,   Fault::Refused12, Fault::Refused31,
                             Fault::Slow300,     Fault::Slow600,     Fault::Slow1200,  Fault::Pending,
                             Fault::LastingSlow300, Fault::LastingSlow600, Fault::LastingSlow1200};
// A refusal: with $22 (Refused) or a code that says the module lacks it.
bool refusal(Fault f);
// The response code of a refusal shape.
uint8_t refusalCode(Fault f);
// A module's answer that comes late by this many ms (a slow shape, lasting
// or not), or 0.
uint32_t slowMs(Fault f);
// A slow shape that lasts from N to the end of the command.
bool lastingSlow(Fault f);
bool lasts(Fault f);
struct Shape;
// A shape that lasts to the end of the command: a lasting fault for every
// reply from N on (not for a number of them).
bool lasts(const Shape& s);
// "silence", "tool-silence", "wrong-echo", "closed", "lost", "service-silence",
// "service-echo", "refused", "short", "noise", "endless", "other-module", "late".
std::string faultName(Fault f);
std::optional<Fault> faultNamed(const std::string& name);

// Every shape but the tool's silence and the closed device, which are no
// module's, also has a form aimed at one module that answers functional
// requests, on a car where several do: it touches that module's answers
// alone, and the other modules answer. Lasting: that module silent, or
// answering with wrong echoes, from N on; the others as their unaimed
// shape, at N or for N's service, but only in that module's answers. It
// applies at N only when request N reaches the module (sent to it, or
// functional).
bool aimable(Fault f);
// Shapes that have their aimed form alone (slow).
bool aimedOnly(Fault f);
// Shapes touching one reply whose aimed form also lasts for two and three
// replies (`times`): the module's reply to N and to the next requests like
// N (the same service, and PID for $01 and $02) that reach it, as its
// retries are (kxsim's `fault pid 00 silence times=2 module=10`). Lost,
// wrong echoes, refused, another module's, late, slow and pending.
bool repeatable(Fault f);

// A shape: a fault, at every module or aimed at one; aimed, for one reply
// or for as many replies of N's kind as `times` says (repeatable()).
struct Shape {
    Fault fault = Fault::Silence;
    std::optional<uint8_t> module;  // none: every module
    int times = 1;
    bool operator==(const Shape&) const = default;
    auto operator<=>(const Shape&) const = default;
};
// "silence", or "silence@18" aimed at module 18, "lost-x2@18" for two
// replies.
std::string shapeName(const Shape& s);
std::optional<Shape> shapeNamed(const std::string& name);

// What the window and the model show, field by field: "group/field" -> text.
// The groups: look (the connection as the model and the window show it), mil
// (the MIL reading and lamp), end (wait box, pointer, live loop, link: as a
// command leaves them), value (live values, "(not current)" when greyed), and
// the command's answer groups, each of which is kept or replaced whole (a
// log whose recording a loss ended may hold part of its passes, and the
// tool's identification may be blank, which claims nothing).
using Snapshot = std::map<QString, QString>;

// One thing a run showed against what was expected: `what` names it in
// words that do not depend on N (findings that differ only in N group under
// it), `detail` gives the texts of this run.
struct Problem {
    QString what;
    QString detail;
};

// A finding of the sweep: the command, the shape, N, the request frame at N
// as hex, and the problem.
struct Finding {
    std::string command;
    Shape shape;
    int n = 0;
    std::string frame;
    Problem problem;
    // One line, tab-separated: command, shape, N, frame, what, detail.
    std::string line() const;
};

// What a fault-free command may take for each of its requests beyond what
// the wire must carry: the program's own reading of the frames (a window is
// read a frame's time past its end).
constexpr uint64_t kCostMarginMs = 10;

// The fault-free run of a command.
struct CleanRun {
    int requests = 0;  // R: the frames the command writes, counted from the user's act
    std::vector<std::array<uint8_t, 15>> frames;
    Snapshot before;   // after the set-up, before the act
    Snapshot after;    // after the act
    QStringList events;  // dialogs, messages and modal forms of the act, in order
    uint64_t actMs = 0;  // the act's virtual time
    // The act's virtual time against what the wire must carry
    // (CommandSweep::wireOf) and the act's time off the wire; on a car of
    // several modules also its requests against its one-module counterpart's
    // (the car with its first module alone answering functional requests).
    struct Cost {
        int requests = 0;
        uint64_t ms = 0;
        uint64_t framesMs = 0;   // each request's frames up to the last one awaited
        uint64_t windowsMs = 0;  // the windows in which only silence ends an answer
        uint64_t pausesMs = 0;   // the control's own pauses (its clock's sleeps)
        uint64_t pagesMs = 0;    // the program's steps between link calls, and the user's pauses
        uint64_t boundMs = 0;    // all of these, and kCostMarginMs a request
        std::optional<int> counterpartRequests, boundRequests;
    };
    std::optional<Cost> cost;
    std::vector<Problem> problems;  // the fault-free run itself went wrong
    // What it shows that the simulated car does not hold (its codes, their
    // hints and classes, the freeze frame view, the lamp, the catalogue, the
    // live values, a recording), but for the parts
    // held back (CommandSweep::truthHolds), whose problems are in `held`.
    std::vector<Problem> untrue;
    std::vector<Problem> held;
};

// The names of the commands, in the sweep's order.
std::vector<std::string> commandNames();

// The sweep of one command: its fault-free run (once, on first use) and its
// cases.
class CommandSweep {
public:
    explicit CommandSweep(const std::string& command);
    ~CommandSweep();
    const CleanRun& clean();
    // One case: the shape injected at request n (0 <= n < R; any other n
    // throws std::out_of_range). A shape that does not apply to request n
    // (applies(): it would change nothing there) runs nothing and finds
    // nothing: it is no case, and the plan leaves it out. `alterEnd`
    // changes what the run shows at its end (and at each pass end it
    // notes) before it is judged (a test's way of showing what the judge
    // finds).
    std::vector<Finding> run(const Shape& shape, int n, const std::function<void(Snapshot&)>& alterEnd = {});
    bool applies(const Shape& shape, int n);
    // The request indexes where the shape applies, as ranges ("0-3,7"), or
    // "-" for none.
    std::string appliesAt(const Shape& shape);
    // The modules its shapes may be aimed at: each module of its car that
    // answers functional requests, where several do; none otherwise.
    std::vector<uint8_t> aims() const;
    // The shapes of its whole sweep and its sample: every shape, and every
    // aimable one aimed at each module of aims(), but those held back for
    // every request.
    std::vector<Shape> shapes() const;
    // A shape held back from the whole sweep and the sample while a fault it
    // finds is known and not yet mended: for every request, or for those of
    // one kind ("service 12", "command 32", "ident"); `why` names the fault.
    // Such cases run when their shape is named.
    struct Hold {
        Shape shape;
        std::string requests;  // "" for every request
        std::string why;
    };
    std::vector<Hold> holds() const;
    // A part of the fault-free run's check against the car ("stored codes",
    // "pending codes", "row classes", "lamp", "catalogue", "live values",
    // "recording", "freeze frame view") held back
    // while a fault it finds is known and not yet mended: its problems go to
    // CleanRun::held. `found`: the fault-free run shows that fault still.
    struct TruthHold {
        std::string part;
        std::string why;
        bool found = false;
    };
    std::vector<TruthHold> truthHolds();
    // What `shown`, a snapshot after the act, shows that the car as the
    // fault-free run's act found it does not hold: each problem with the
    // part of the check it is of ("stored codes", "lamp", "catalogue", ...).
    std::vector<std::pair<std::string, Problem>> untrueIn(const Snapshot& shown);
    // A live pass's requests (its act's, as CleanRun::frames) against one
    // request per shown value and no keep-alive frame: each problem.
    std::vector<Problem> passCosts(const std::vector<std::array<uint8_t, 15>>& frames);
    // What the wire must carry for the act's requests (the car's log from
    // its entry `from` on), as kxsim sends the frames in virtual time: each
    // request's frames up to and including the last one awaited, and the
    // window after it where only silence tells that its answer is whole.
    struct Wire {
        uint64_t framesMs = 0, windowsMs = 0;
    };
    static Wire wireOf(const std::vector<kxsim::LogEntry>& log, size_t from, const kxsim::Scenario& car);
    // The fault a case is held back for, if it is.
    std::optional<std::string> heldBack(const Shape& shape, int n);
    // The request indexes of the short sample for a shape, among those
    // where it applies: the first, the last and one between, another for
    // each shape; an aimed shape at the one between alone.
    std::vector<int> sample(const Shape& shape);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The frame as hex bytes separated by blanks.
std::string hexFrame(const std::array<uint8_t, 15>& frame);

}  // namespace kxsweep
