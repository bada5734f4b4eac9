// The fault sweep's short sample, one test case per command: every shape at
// the first and the last request where it applies and one between, another
// for each shape (an aimed shape at the one between alone). The whole sweep
// (every request) runs from scripts/sweep, which sets SWEEP_CASES for the
// one SweepWhole case registered then, instead of the samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/korvexa/sweep/sweep.h"
#include "common/build_paths.h"

namespace kxsweep {
namespace {

std::string testName(const std::string& command) {
    std::string out = command;
    for (char& c : out)
        if (c == '-') c = '_';
    return out;
}

std::string report(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) out += f.line() + "\n";
    return out;
}

class SweepSample : public ::testing::Test {
public:
    explicit SweepSample(std::string command) : command_(std::move(command)) {}
    void TestBody() override {
        CommandSweep sweep(command_);
        const CleanRun& clean = sweep.clean();
        for (const Problem& p : clean.problems) ADD_FAILURE() << p.what.toStdString() << " " << p.detail.toStdString();
        ASSERT_TRUE(clean.problems.empty());
        // The fault-free run against the simulated car (but for what is held back).
        for (const Problem& p : clean.untrue)
            ADD_FAILURE() << "against the car: " << p.what.toStdString() << ": " << p.detail.toStdString();
        std::vector<Finding> findings;
        for (const Shape& shape : sweep.shapes())
            for (int n : sweep.sample(shape))
                if (!sweep.heldBack(shape, n))
                    for (Finding& f : sweep.run(shape, n)) findings.push_back(std::move(f));
        EXPECT_TRUE(findings.empty()) << report(findings);
    }

private:
    std::string command_;
};

// The cases of SWEEP_CASES, blank-separated, each COMMAND:FAULT:N (FAULT a
// shape, "silence" or aimed at a module "silence@18", or "all" for every
// shape; N one index, A-B a range, "all" every index; an index at or beyond
// the command's request count R fails the test); "names" prints "command
// COMMAND MODULES" for each command (MODULES: those its shapes may be aimed
// at, comma-separated, or "-") and runs nothing;
// "plan" (with :COMMAND,... for some) prints "plan COMMAND R SHAPES" for
// each command (SHAPES: those FAULT "all" runs), "request COMMAND N FRAME"
// for each request of its fault-free run (the frame in hex), "applies COMMAND
// SHAPE NS" for each of its shapes (NS: the request indexes where the shape
// changes something, as ranges "0-3,7", or "-": the cases of the shape;
// any other index runs nothing and is no case), "held COMMAND SHAPE
// REQUESTS WHY" for each shape held back (under "all" such a case prints
// "case ... held back" and runs nothing), the problems of its fault-free run
// as findings (fault "none"; against the car "truth") and "held COMMAND
// truth PART WHY" for a part of the check against the car held back ("lift
// ..." when it finds nothing now); "show:COMMAND" prints the fault-free run
// (its requests, what it shows before and after the act, its events, its
// problems against the car, held back or not). Each case prints "case
// COMMAND FAULT N" once run, and its findings before it as "finding" and
// Finding::line(); an index where the shape changes nothing is skipped
// without a line.
// SWEEP_VERBOSE=1 prints what each run shows at each dialog and at its end,
// and the requests the car got.
class SweepWhole : public ::testing::Test {
public:
    explicit SweepWhole(std::string cases) : cases_(std::move(cases)) {}
    void TestBody() override {
        std::map<std::string, std::unique_ptr<CommandSweep>> sweeps;
        auto sweepOf = [&](const std::string& command) -> CommandSweep& {
            auto& s = sweeps[command];
            if (!s) s = std::make_unique<CommandSweep>(command);
            return *s;
        };
        std::istringstream in(cases_);
        std::string item;
        while (in >> item) {
            std::vector<std::string> parts;
            std::stringstream fields(item);
            for (std::string p; std::getline(fields, p, ':');) parts.push_back(p);
            if (parts.at(0) == "names") {
                for (const std::string& c : commandNames()) {
                    std::string modules;
                    char m[4];
                    for (uint8_t a : CommandSweep(c).aims()) {
                        std::snprintf(m, sizeof m, "%02X", unsigned(a));
                        modules += (modules.empty() ? "" : ",") + std::string(m);
                    }
                    std::cout << "command\t" << c << '\t' << (modules.empty() ? "-" : modules) << '\n';
                }
                continue;
            }
            if (parts.at(0) == "plan") {
                std::vector<std::string> names = commandNames();
                if (parts.size() > 1) {
                    names.clear();
                    std::stringstream list(parts[1]);
                    for (std::string n; std::getline(list, n, ',');) names.push_back(n);
                }
                for (const std::string& c : names) {
                    const CleanRun& clean = sweepOf(c).clean();
                    std::string shapes;
                    for (const Shape& f : sweepOf(c).shapes()) shapes += (shapes.empty() ? "" : ",") + shapeName(f);
                    std::cout << "plan\t" << c << '\t' << clean.requests << '\t' << shapes << std::endl;
                    for (size_t i = 0; i < clean.frames.size(); ++i)
                        std::cout << "request\t" << c << '\t' << i << '\t' << hexFrame(clean.frames[i]) << '\n';
                    if (const auto& k = clean.cost) {
                        auto count = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string("-"); };
                        std::cout << "cost\t" << c << '\t' << k->requests << '\t' << k->ms << '\t' << k->boundMs << '\t'
                                  << k->framesMs << '\t' << k->windowsMs << '\t' << k->pausesMs << '\t' << k->pagesMs
                                  << '\t' << count(k->counterpartRequests) << '\t' << count(k->boundRequests) << '\n';
                    }
                    // Where each shape applies, those held back for every request too
                    // (they run when named).
                    std::vector<Shape> all = sweepOf(c).shapes();
                    for (const CommandSweep::Hold& h : sweepOf(c).holds())
                        if (std::find(all.begin(), all.end(), h.shape) == all.end()) all.push_back(h.shape);
                    for (const Shape& f : all)
                        std::cout << "applies\t" << c << '\t' << shapeName(f) << '\t' << sweepOf(c).appliesAt(f) << '\n';
                    for (const CommandSweep::Hold& h : sweepOf(c).holds())
                        std::cout << "held\t" << c << '\t' << shapeName(h.shape) << '\t'
                                  << (h.requests.empty() ? "every request" : h.requests) << '\t' << h.why << std::endl;
                    for (const CommandSweep::TruthHold& h : sweepOf(c).truthHolds())
                        std::cout << (h.found ? "held" : "lift") << '\t' << c << "\ttruth\t" << h.part << '\t' << h.why
                                  << std::endl;
                    for (const Problem& p : clean.problems)
                        std::cout << "finding\t" << c << "\tnone\t-\t-\t" << p.what.toStdString() << '\t'
                                  << p.detail.toStdString() << std::endl;
                    for (const Problem& p : clean.untrue)
                        std::cout << "finding\t" << c << "\ttruth\t-\t-\t" << p.what.toStdString() << '\t'
                                  << p.detail.toStdString() << std::endl;
                }
                continue;
            }
            if (parts.at(0) == "show") {
                // The fault-free run of a command: its requests and what it shows.
                const CleanRun& clean = sweepOf(parts.at(1)).clean();
                for (size_t i = 0; i < clean.frames.size(); ++i) std::cout << "request\t" << i << '\t' << hexFrame(clean.frames[i]) << '\n';
                for (const auto& [k, v] : clean.before) std::cout << "before\t" << k.toStdString() << '\t' << v.toStdString() << '\n';
                for (const auto& [k, v] : clean.after) std::cout << "after\t" << k.toStdString() << '\t' << v.toStdString() << '\n';
                for (const QString& e : clean.events) std::cout << "event\t" << e.toStdString() << '\n';
                for (const Problem& p : clean.problems) std::cout << "problem\t" << p.what.toStdString() << '\n';
                for (const Problem& p : clean.untrue)
                    std::cout << "untrue\t" << p.what.toStdString() << '\t' << p.detail.toStdString() << '\n';
                for (const Problem& p : clean.held)
                    std::cout << "untrue, held back\t" << p.what.toStdString() << '\t' << p.detail.toStdString() << '\n';
                continue;
            }
            ASSERT_EQ(parts.size(), 3u) << "COMMAND:FAULT:N expected, not " << item;
            CommandSweep& sweep = sweepOf(parts[0]);
            const int r = sweep.clean().requests;
            int from = 0, to = r - 1;
            if (parts[2] != "all") {
                const size_t dash = parts[2].find('-');
                from = std::stoi(parts[2].substr(0, dash));
                to = dash == std::string::npos ? from : std::stoi(parts[2].substr(dash + 1));
            }
            // An index the command does not reach is a mistake of the plan,
            // never a case that finds nothing.
            ASSERT_TRUE(from >= 0 && from <= to && to < r)
                << item << ": " << parts[0] << " writes " << r << " requests (0 to " << r - 1 << ")";
            std::vector<Shape> faults;
            if (parts[1] == "all") faults = sweep.shapes();
            else if (const std::optional<Shape> f = shapeNamed(parts[1])) faults.push_back(*f);
            else FAIL() << "no fault is named " << parts[1];
            if (parts[1] != "all" && faults.front().module) {
                const std::vector<uint8_t> aims = sweep.aims();
                ASSERT_TRUE(std::find(aims.begin(), aims.end(), *faults.front().module) != aims.end())
                    << item << ": " << parts[0] << " has no module " << parts[1].substr(parts[1].find('@') + 1)
                    << " to aim at";
            }
            // Under "all", a case held back runs nothing; named, it runs.
            const bool skipHeld = parts[1] == "all";
            for (const Shape& f : faults)
                for (int n = from; n <= to; ++n) {
                    // A shape that changes nothing at n is no case.
                    if (!sweep.applies(f, n)) continue;
                    if (skipHeld && sweep.heldBack(f, n)) {
                        std::cout << "case\t" << parts[0] << '\t' << shapeName(f) << '\t' << n << "\theld back" << std::endl;
                        continue;
                    }
                    for (const Finding& finding : sweep.run(f, n)) std::cout << "finding\t" << finding.line() << '\n';
                    std::cout << "case\t" << parts[0] << '\t' << shapeName(f) << '\t' << n << std::endl;
                }
        }
    }

private:
    std::string cases_;
};

// The check against the car finds what a fault-free run shows that the car
// does not hold, part by part, in the snapshot of a run that shows nothing
// of the kind: a code grid left empty, the lamp left unclaimed by a command
// that asks for it, a catalogue without a parameter only the second module
// has, a live value not its owner's, a log that playback reads in another
// order than its page's, a freeze frame view with a record more.
TEST(SweepTruth, FindsWhatTheCarDoesNotHold) {
    auto without = [](const QString& prefix) {
        return [prefix](Snapshot& s) { std::erase_if(s, [&](const auto& kv) { return kv.first.startsWith(prefix); }); };
    };
    const auto lampUnclaimed = [](Snapshot& s) {
        s[QStringLiteral("mil/reading")] = QStringLiteral("none");
        s[QStringLiteral("mil/lamp")] = QStringLiteral("MIL ?");
    };
    struct Case {
        const char* command;
        std::function<void(Snapshot&)> change;
        std::vector<std::string> parts;  // the parts of the check that find it
    };
    const Case cases[] = {
        {"read-dtcs", [](Snapshot&) {}, {}},
        {"read-dtcs", without(QStringLiteral("codes/stored ")), {"stored codes"}},
        {"read-dtcs", without(QStringLiteral("codes/pending ")), {"pending codes"}},
        {"read-dtcs", lampUnclaimed, {"lamp"}},
        {"gauge-pass", lampUnclaimed, {"lamp"}},
        {"table-pass", lampUnclaimed, {}},  // a table pass does not ask for the lamp
        // A lamp label left empty after a connect claims nothing, and says nothing either.
        {"connect", [](Snapshot&) {}, {}},
        {"connect", [](Snapshot& s) { s[QStringLiteral("mil/lamp")] = QString(); }, {"lamp"}},
        {"connect-lacking-module", [](Snapshot&) {}, {}},
        {"connect-lacking-module",
         [](Snapshot& s) {
             std::erase_if(s, [](const auto& kv) { return kv.second.contains(QStringLiteral("| Fuel Pressure |")); });
         },
         {"catalogue"}},
        // A live value of the other module than the one that owns it: the
        // transmission's vehicle speed, where the engine module answers it.
        {"remembered-table-pass-two-modules", [](Snapshot&) {}, {}},
        {"remembered-table-pass-two-modules",
         [](Snapshot& s) { s[QStringLiteral("value/table row 1")] = QStringLiteral("75 MPH"); }, {"live values"}},
        {"graph-pass-two-modules", [](Snapshot& s) { s[QStringLiteral("value/graph axis 1")] = QStringLiteral("99.9"); },
         {"live values"}},
        // The row its owner (the engine module) refuses, shown with another
        // module's answer; a monitor, a status row; on the family 3 car the
        // monitor only the second unit supports, left without its value.
        {"table-pass-three-modules", [](Snapshot&) {}, {}},
        {"table-pass-three-modules", [](Snapshot& s) { s[QStringLiteral("value/table row 1")] = QStringLiteral("21 MPH"); },
         {"live values"}},
        {"table-pass-three-modules", [](Snapshot& s) { s[QStringLiteral("value/table row 4")] = QStringLiteral("Incomplete"); },
         {"live values"}},
        {"table-pass-three-modules", [](Snapshot& s) { s[QStringLiteral("value/table row 5")] = QStringLiteral("OL"); },
         {"live values"}},
        {"remembered-gauge-pass-family3-two-units", [](Snapshot&) {}, {}},
        {"remembered-gauge-pass-family3-two-units", [](Snapshot& s) { s[QStringLiteral("value/gauge slot 3")] = QString(); },
         {"live values"}},
        // A log of a page whose first item comes again in its pass, read
        // by playback as passes of its first two items.
        {"recorded-repeated-table-pass", [](Snapshot&) {}, {}},
        {"recorded-repeated-table-pass",
         [](Snapshot& s) {
             QString& record = s[QStringLiteral("playback/record 001")];
             record = record.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" end");
         },
         {"recording"}},
        {"freeze-frame-silent-unsupported", [](Snapshot&) {}, {}},
        {"freeze-frame-silent-unsupported",
         [](Snapshot& s) {
             s[QStringLiteral("freeze/view 90,0")] = QStringLiteral("Fuel Pressure");
             s[QStringLiteral("freeze/view 90,1")] = QStringLiteral("52.2 psig");
         },
         {"freeze frame view"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CommandSweep sweep(c.command);
        Snapshot shown = sweep.clean().after;
        c.change(shown);
        std::vector<std::string> parts;
        for (const auto& [part, problem] : sweep.untrueIn(shown)) parts.push_back(part);
        EXPECT_EQ(parts, c.parts);
    }
}

// A live pass asks each item once a pass and sends no keep-alive frame:
// a poll asked twice, or a keep-alive frame among the polls, is a finding;
// the fault-free pass is none, the lamp check closing each pass of a gauge
// page and the modules' reading of a remembered configuration aside.
// The index of a run's first poll (a service $01 request but a support
// bitmap).
size_t firstPoll(const std::vector<std::array<uint8_t, 15>>& frames) {
    size_t poll = 0;
    while (poll < frames.size() && (frames[poll][4] != 0x01 || frames[poll][5] % 0x20 == 0)) ++poll;
    return poll;
}

TEST(SweepCosts, OneRequestPerShownValue) {
    // The first pass a table page records asks its first item again once
    // (the log gate drops that reading): no finding; a second such repeat
    // is one.
    for (const char* command : {"table-pass", "gauge-pass-three-modules", "remembered-graph-pass-lacking-module",
                                "recorded-table-pass", "recorded-repeated-table-pass"}) {
        SCOPED_TRACE(command);
        CommandSweep sweep(command);
        std::vector<std::array<uint8_t, 15>> frames = sweep.clean().frames;
        EXPECT_TRUE(sweep.passCosts(frames).empty());
        const size_t poll = firstPoll(frames);
        ASSERT_LT(poll, frames.size());
        std::vector<std::array<uint8_t, 15>> twice = frames;
        twice.insert(twice.begin() + long(poll), frames[poll]);
        EXPECT_EQ(sweep.passCosts(twice).size(), 1u);
        std::vector<std::array<uint8_t, 15>> keepAlive = frames;
        keepAlive.insert(keepAlive.begin() + long(poll) + 1,
                         std::array<uint8_t, 15>{0x01, 0x68, 0x6A, 0xF1, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x40, 0, 0x04});
        const std::vector<Problem> p = sweep.passCosts(keepAlive);
        ASSERT_FALSE(p.empty());
        EXPECT_TRUE(p.front().what.contains(QStringLiteral("keep-alive"))) << p.front().what.toStdString();
    }
}

// What the wire must carry for a request, on the car of three modules
// (their frames to a functional request come 28, 10, 18, 8 ms apart): a
// value awaits its owner's frame, the lamp every module's answer, anything
// else every frame; a window follows where only silence ends the answer.
TEST(SweepCosts, TheWireOfARequest) {
    auto vehicle = [](uint8_t target, uint8_t service, uint8_t pid) {
        return std::array<uint8_t, 15>{0x01, uint8_t(target == 0x6A ? 0x68 : 0x6C), target, 0xF1, service, pid, 0, 0,
                                       0, 0, 0, 0x05, uint8_t(target == 0x6A ? 0x00 : 0x0F), 0, 0x04};
    };
    struct Case {
        const char* what;
        std::string car;
        std::vector<std::array<uint8_t, 15>> before;  // asked first, not counted
        std::array<uint8_t, 15> request;
        uint64_t framesMs, windowsMs;
    };
    const auto speed = vehicle(0x6A, 0x01, 0x0D);
    const std::vector<Case> cases = {
        {"vehicle speed: the engine module's frame, the second", "three-modules", {}, speed, 13, 0},
        {"fuel pressure: module 18's, the only answer", "three-modules", {speed}, vehicle(0x6A, 0x01, 0x0A), 13, 0},
        {"the lamp: every module's answer", "three-modules", {speed}, vehicle(0x6A, 0x01, 0x01), 21, 0},
        {"stored codes: every frame, then a window", "three-modules", {speed}, vehicle(0x6A, 0x03, 0x00), 29, 200},
        {"the modules' reading, a connection's first request", "three-modules", {}, vehicle(0x6A, 0x01, 0x00), 21, 200},
        {"a support bitmap after it", "three-modules", {speed}, vehicle(0x6A, 0x01, 0x00), 21, 0},
        {"an address no module has: its window", "three-modules", {speed}, vehicle(0x40, 0x13, 0x00), 0, 200},
        {"a family 3 car's support bitmap: the medium window", "family3-two-units", {speed},
         vehicle(0x6A, 0x01, 0x20), 5, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxsim::Simulator sim(kxsim::loadScenario(kxsim::scenarioPath(c.car)));
        for (const auto& f : c.before) sim.answer(f.data(), 0);
        const std::vector<kxsim::LogEntry> before = sim.log();
        sim.answer(c.request.data(), 0);
        // The request's part: the act's wire with it, less the act's before it.
        const CommandSweep::Wire all = CommandSweep::wireOf(sim.log(), 0, sim.scenario());
        const CommandSweep::Wire first = CommandSweep::wireOf(before, 0, sim.scenario());
        EXPECT_EQ(all.framesMs - first.framesMs, c.framesMs);
        EXPECT_EQ(all.windowsMs - first.windowsMs, c.windowsMs);
    }
}

// Aimed at a module, a refused list may leave out that module's codes
// alone: a page without another module's code is a finding, even where the
// car whose module refuses every such list shows the same.
TEST(SweepJudge, ARefusalLeavesOutTheRefusersCodesAlone) {
    CommandSweep sweep("read-dtcs-two-modules");
    const CleanRun& clean = sweep.clean();
    int n = -1;
    for (size_t i = 0; i < clean.frames.size() && n < 0; ++i)
        if (clean.frames[i][2] == 0x6A && clean.frames[i][4] == 0x03) n = int(i);
    ASSERT_GE(n, 0);
    const Shape refusedBy18{Fault::Refused, uint8_t(0x18)};
    EXPECT_EQ(report(sweep.run(refusedBy18, n)), "");
    // The engine module's P0301 left out with the transmission's codes.
    const auto withoutP0301 = [](Snapshot& s) {
        std::erase_if(s, [](const auto& kv) {
            return kv.first.startsWith(QLatin1String("codes/stored ")) && kv.second.startsWith(QLatin1String("P0301"));
        });
    };
    EXPECT_NE(report(sweep.run(refusedBy18, n, withoutP0301)), "");
}

// After a fault at the modules' reading a live page reads three passes, and
// at each pass end every value is its owner's: the transmission's reply to
// the reading lost once, each pass shows the engine's vehicle speed; the
// transmission's shown in its place at the pass ends is a finding there.
TEST(SweepJudge, EveryPassAfterTheReadingShowsTheOwnersValues) {
    CommandSweep sweep("remembered-table-pass-two-modules");
    const CleanRun& clean = sweep.clean();
    ASSERT_FALSE(clean.frames.empty());
    ASSERT_EQ(hexFrame(clean.frames[0]), "01 68 6A F1 01 00 00 00 00 00 00 05 00 00 04");  // the modules' reading
    const Shape lost{Fault::Lost, uint8_t(0x18)};
    EXPECT_EQ(report(sweep.run(lost, 0)), "");
    const auto transmissions = [](Snapshot& s) { s[QStringLiteral("value/table row 1")] = QStringLiteral("56 MPH"); };
    const std::string found = report(sweep.run(lost, 0, transmissions));
    for (const char* pass : {"pass end 1 ", "pass end 2 ", "pass end 3 "})
        EXPECT_NE(found.find(pass), std::string::npos) << pass << " in:\n" << found;
}

// scripts/sweep --help lists the shapes from the sweep's source: it names
// each shape of kFaults, in order, and no other; then those without a form
// aimed at one module; then those aimed at one module only; then those
// aimed also for two and three replies.
TEST(SweepScript, HelpNamesEachShape) {
    const std::string command = "'" + kxcommon::inBuild(KX_SOURCE_DIR) + "/scripts/sweep' --help";
    FILE* help = popen(command.c_str(), "r");
    ASSERT_NE(help, nullptr);
    std::string text;
    char buf[512];
    for (size_t n; (n = fread(buf, 1, sizeof buf, help)) > 0;) text.append(buf, n);
    ASSERT_EQ(pclose(help), 0) << text;
    const std::string heading = "The fault shapes (FAULT):", unaimed = "Without a form aimed at one module (FAULT@MM):",
                      onlyAimed = "Aimed at one module only (FAULT@MM alone):",
                      repeated = "Aimed also for two and three replies (FAULT-x2@MM, FAULT-x3@MM):";
    const size_t at = text.find(heading), atUnaimed = text.find(unaimed), atOnlyAimed = text.find(onlyAimed),
                 atRepeated = text.find(repeated);
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_NE(atUnaimed, std::string::npos) << text;
    ASSERT_NE(atOnlyAimed, std::string::npos) << text;
    ASSERT_NE(atRepeated, std::string::npos) << text;
    ASSERT_LT(at, atUnaimed) << text;
    ASSERT_LT(atUnaimed, atOnlyAimed) << text;
    ASSERT_LT(atOnlyAimed, atRepeated) << text;
    auto words = [](const std::string& part) {
        std::istringstream listed(part);
        std::vector<std::string> out;
        for (std::string w; listed >> w;) out.push_back(w);
        return out;
    };
    std::vector<std::string> want, wantUnaimed, wantOnlyAimed, wantRepeated;
    for (Fault f : kFaults) {
        want.push_back(faultName(f));
        if (!aimable(f)) wantUnaimed.push_back(faultName(f));
        if (aimedOnly(f)) wantOnlyAimed.push_back(faultName(f));
        if (repeatable(f)) wantRepeated.push_back(faultName(f));
    }
    EXPECT_EQ(words(text.substr(at + heading.size(), atUnaimed - at - heading.size())), want) << text;
    EXPECT_EQ(words(text.substr(atUnaimed + unaimed.size(), atOnlyAimed - atUnaimed - unaimed.size())), wantUnaimed) << text;
    EXPECT_EQ(words(text.substr(atOnlyAimed + onlyAimed.size(), atRepeated - atOnlyAimed - onlyAimed.size())), wantOnlyAimed)
        << text;
    EXPECT_EQ(words(text.substr(atRepeated + repeated.size())), wantRepeated) << text;
}

// A shape's name, aimed at a module or not, names it again; names of other
// forms name none.
TEST(SweepShapes, NamesAndTheirForms) {
    for (Fault f : kFaults) {
        const Shape every{f, std::nullopt};
        EXPECT_EQ(shapeNamed(shapeName(every)), aimedOnly(f) ? std::nullopt : std::optional<Shape>(every));
        const Shape aimed{f, 0x1A};
        EXPECT_EQ(shapeNamed(shapeName(aimed)), aimable(f) ? std::optional<Shape>(aimed) : std::nullopt) << shapeName(aimed);
        for (int times : {2, 3}) {
            const Shape repeated{f, 0x1A, times};
            EXPECT_EQ(shapeNamed(shapeName(repeated)), repeatable(f) ? std::optional<Shape>(repeated) : std::nullopt)
                << shapeName(repeated);
        }
    }
    EXPECT_EQ(shapeNamed("lost-x2@10"), std::optional<Shape>(Shape{Fault::Lost, uint8_t(0x10), 2}));
    EXPECT_EQ(shapeNamed("slow-1200-x3@18"), std::optional<Shape>(Shape{Fault::Slow1200, uint8_t(0x18), 3}));
    EXPECT_EQ(shapeName({Fault::ServiceSilence, 0x18}), "service-silence@18");
    EXPECT_EQ(shapeNamed("refused-31@18"), std::optional<Shape>(Shape{Fault::Refused31, uint8_t(0x18)}));
    EXPECT_EQ(shapeNamed("slow-600@18"), std::optional<Shape>(Shape{Fault::Slow600, uint8_t(0x18)}));
    EXPECT_EQ(shapeNamed("lasting-slow-1200@10"), std::optional<Shape>(Shape{Fault::LastingSlow1200, uint8_t(0x10)}));
    EXPECT_EQ(shapeNamed("pending@18"), std::optional<Shape>(Shape{Fault::Pending, uint8_t(0x18)}));
    for (const char* name : {"silence@", "silence@1", "silence@181", "silence@1a", "silence@G0", "bogus@18", "@18",
                             "tool-silence@18", "closed@10", "silence@18@10", "slow-300", "refused-22", "pending",
                             "lasting-slow-300", "lost-x2", "lost-x4@18", "lost-x1@18", "silence-x2@18",
                             "closed-x2@18", "lost-x2-x2@18"})
        EXPECT_EQ(shapeNamed(name), std::nullopt) << name;
}

template <class Factory>
void registerTest(const char* suite, const std::string& name, const char* file, int line, Factory factory) {
    ::testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, file, line, factory);
}

const bool registered = [] {
    if (const char* cases = std::getenv("SWEEP_CASES")) {
        const std::string text = cases;
        registerTest("SweepWhole", "Cases", __FILE__, __LINE__, [text]() -> ::testing::Test* { return new SweepWhole(text); });
        return true;
    }
    for (const std::string& command : commandNames())
        registerTest("SweepSample", testName(command), __FILE__, __LINE__,
                     [command]() -> ::testing::Test* { return new SweepSample(command); });
    return true;
}();

}  // namespace
}  // namespace kxsweep
