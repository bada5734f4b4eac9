// The fault sweep's short sample, one test case per command and fault: the
// first and the last request of the command and a few spread between. The
// whole sweep (every request) runs from scripts/sweep, which sets SWEEP_CASES
// for the one SweepWhole case registered then, instead of the samples.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <map>
#include <sstream>
#include <string>

#include "tests/korvexa/sweep/sweep.h"

namespace kxsweep {
namespace {

std::string testName(const std::string& command, Fault fault) {
    std::string out = command + "_" + faultName(fault);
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
    SweepSample(std::string command, Fault fault) : command_(std::move(command)), fault_(fault) {}
    void TestBody() override {
        CommandSweep sweep(command_);
        const CleanRun& clean = sweep.clean();
        for (const Problem& p : clean.problems) ADD_FAILURE() << p.what.toStdString() << " " << p.detail.toStdString();
        ASSERT_TRUE(clean.problems.empty());
        std::vector<Finding> findings;
        for (int n : sweep.sample())
            for (Finding& f : sweep.run(fault_, n)) findings.push_back(std::move(f));
        EXPECT_TRUE(findings.empty()) << report(findings);
    }

private:
    std::string command_;
    Fault fault_;
};

// The cases of SWEEP_CASES, blank-separated, each COMMAND:FAULT:N (FAULT
// "all" for every fault, N one index, A-B a range, "all" every index);
// "plan" (with :COMMAND,... for some) prints "plan COMMAND R" for each
// command; "show:COMMAND" prints the fault-free run (its requests, what it
// shows before and after the act, its events). Each case prints "case ..."
// once run, and its findings before it as "finding" and Finding::line().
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
            if (parts.at(0) == "plan") {
                std::vector<std::string> names = commandNames();
                if (parts.size() > 1) {
                    names.clear();
                    std::stringstream list(parts[1]);
                    for (std::string n; std::getline(list, n, ',');) names.push_back(n);
                }
                for (const std::string& c : names) {
                    const CleanRun& clean = sweepOf(c).clean();
                    std::cout << "plan\t" << c << '\t' << clean.requests << std::endl;
                    for (const Problem& p : clean.problems)
                        std::cout << "finding\t" << c << "\tnone\t-\t-\t" << p.what.toStdString() << '\t'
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
                continue;
            }
            ASSERT_EQ(parts.size(), 3u) << "COMMAND:FAULT:N expected, not " << item;
            CommandSweep& sweep = sweepOf(parts[0]);
            const int r = sweep.clean().requests;
            int from = 0, to = r - 1;
            if (parts[2] != "all") {
                const size_t dash = parts[2].find('-');
                from = std::stoi(parts[2].substr(0, dash));
                to = dash == std::string::npos ? from : std::min(std::stoi(parts[2].substr(dash + 1)), r - 1);
            }
            std::vector<Fault> faults;
            if (parts[1] == "all") faults.assign(std::begin(kFaults), std::end(kFaults));
            else if (const std::optional<Fault> f = faultNamed(parts[1])) faults.push_back(*f);
            else FAIL() << "no fault is named " << parts[1];
            for (Fault f : faults)
                for (int n = from; n <= to; ++n) {
                    for (const Finding& finding : sweep.run(f, n)) std::cout << "finding\t" << finding.line() << '\n';
                    std::cout << "case\t" << parts[0] << '\t' << faultName(f) << '\t' << n << std::endl;
                }
        }
    }

private:
    std::string cases_;
};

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
        for (Fault fault : kFaults) {
            registerTest("SweepSample", testName(command, fault), __FILE__, __LINE__,
                         [command, fault]() -> ::testing::Test* { return new SweepSample(command, fault); });
        }
    return true;
}();

}  // namespace
}  // namespace kxsweep
