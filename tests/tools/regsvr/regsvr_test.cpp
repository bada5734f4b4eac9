// quorin-regsvr run as a program on a stand-in control library.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "common/build_paths.h"

namespace {

struct Outcome {
    // Stays -1 when the pipe can't be opened, and is -1 again when the command ended by a signal
    // and so has no exit code.
    int exitCode = -1;
    std::string output;  // standard output and error
};

// Goes through the shell: each argument is wrapped in single quotes, so spaces survive but an
// argument must not itself contain a single quote.
Outcome run(const std::vector<std::string>& args) {
    std::string command = kxcommon::inBuild(QUORIN_REGSVR_PATH);
    for (const std::string& a : args) command += " '" + a + "'";
    // popen captures standard output only, so standard error is folded into it.
    command += " 2>&1";
    Outcome o;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) o.output += buffer;
    const int status = pclose(pipe);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// Counts newline characters, so an unterminated last line is not counted: "a\nb" gives 1.
int lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

class QuorinRegsvr : public ::testing::Test {
protected:
    // The variables reach the control library because the child process inherits them. The library
    // appends to its log, so a leftover file must go first; the process id keeps test processes
    // running side by side apart.
    void SetUp() override {
        log_ = ::testing::TempDir() + "regsvr-log-" + std::to_string(getpid());
        std::remove(log_.c_str());
        setenv("FAKE_REGSVR_LOG", log_.c_str(), 1);
        unsetenv("FAKE_REGSVR_RESULT");
    }
    void TearDown() override { std::remove(log_.c_str()); }
    // A log that was never created reads as an empty string.
    std::string calls() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string log_;
};

TEST_F(QuorinRegsvr, CallsTheRegisterOrUnregisterExportAndReportsSuccess) {
    Outcome reg = run({kxcommon::inBuild(FAKE_CONTROL_PATH)});
    EXPECT_EQ(reg.exitCode, 0) << reg.output;
    Outcome unreg = run({"-u", kxcommon::inBuild(FAKE_CONTROL_PATH)});
    EXPECT_EQ(unreg.exitCode, 0) << unreg.output;
    EXPECT_EQ(calls(), "register\nunregister\n");
}

TEST_F(QuorinRegsvr, AFailingExportGivesNonZeroAndOneLineWithTheResult) {
    // Parsed as hexadecimal by the library; the top bit set makes it a failing HRESULT.
    setenv("FAKE_REGSVR_RESULT", "80040200", 1);
    Outcome o = run({kxcommon::inBuild(FAKE_CONTROL_PATH)});
    EXPECT_NE(o.exitCode, 0);
    EXPECT_EQ(lines(o.output), 1) << o.output;
    EXPECT_NE(o.output.find("0x80040200"), std::string::npos) << o.output;

    setenv("FAKE_REGSVR_RESULT", "80040201", 1);
    o = run({"-u", kxcommon::inBuild(FAKE_CONTROL_PATH)});
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.output.find("0x80040201"), std::string::npos) << o.output;
    // The exports write to the log before they answer, so failed calls are listed too.
    EXPECT_EQ(calls(), "register\nunregister\n");
}

TEST_F(QuorinRegsvr, BadUsageAndUnloadableLibrariesAreRefusedWithOneLine) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-x", kxcommon::inBuild(FAKE_CONTROL_PATH)}, {kxcommon::inBuild(FAKE_CONTROL_PATH), "extra"},
          {"/nonexistent/control.so"}, {"-u", "/nonexistent/control.so"}}) {
        Outcome o = run(args);
        EXPECT_NE(o.exitCode, 0) << o.output;
        EXPECT_EQ(lines(o.output), 1) << o.output;
    }
    // Neither export ran, even in the two cases that name the loadable library.
    EXPECT_EQ(calls(), "");
}

}  // namespace
