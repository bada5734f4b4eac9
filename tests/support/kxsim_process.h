// The kxsim program for a test or a benchmark that needs the simulated tool
// on a real pseudo-terminal: started on a scenario, its pseudo-terminal
// reached through the symbolic link `link`; ready once it has printed its two
// first lines (the slave's path, then its process id). Its standard output and
// standard error come through one pipe, so that what it says (an error at the
// start, a signal taken) is read here. It is stopped when it goes out of
// scope, also when a test fails half way: SIGTERM, then SIGKILL when it has
// not ended after two seconds.
//
// Header only, so that benchmarks use it too; the target that includes it
// defines KXSIM_BIN, the kxsim program's path from the build's bin folder
// (common/build_paths.h).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/build_paths.h"

#ifndef KXSIM_BIN
#error "KXSIM_BIN names the kxsim program"
#endif

namespace kxtest {

class KxsimProcess {
public:
    // kxsim [OPTIONS...] --link LINK SCENARIO (OPTIONS such as --pace).
    KxsimProcess(const std::string& link, const std::string& scenario, const std::vector<std::string>& options = {}) {
        std::vector<std::string> words{kxcommon::inBuild(KXSIM_BIN)};
        words.insert(words.end(), options.begin(), options.end());
        for (const std::string& w : {std::string("--link"), link, scenario}) words.push_back(w);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only the standard output and error are the pipe's: neither end
            // stays open under another number, so the reader sees the end of
            // the output when the program ends.
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        if (pid_ < 0) {
            close(out[0]);
            return;
        }
        out_ = out[0];
        std::string line;
        if (readLine(line)) slave_ = line;
        ready_ = slave_.rfind("/dev/", 0) == 0 && readLine(line);
    }
    ~KxsimProcess() { stop(); }
    KxsimProcess(const KxsimProcess&) = delete;
    KxsimProcess& operator=(const KxsimProcess&) = delete;

    bool ready() const { return ready_; }
    // The pseudo-terminal's slave path (the first line).
    const std::string& slave() const { return slave_; }
    // Everything it has said so far that was read here (the two first lines
    // at least).
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }
    // What it has said since the last read here, without waiting (also kept
    // in output()). A benchmark that runs it --verbose reads its frames so,
    // often enough that the pipe never fills and holds the program up.
    std::string readAvailable() {
        std::string got;
        char buf[4096];
        pollfd p{out_, POLLIN, 0};
        while (out_ >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        output_ += got;
        return got;
    }
    // SIGUSR1: the car falls silent, or answers again. True once the program
    // has said that it took the signal.
    bool toggleSilence() {
        if (pid_ <= 0) return false;
        kill(pid_, SIGUSR1);
        std::string line;
        while (readLine(line))
            if (line == "kxsim: the car is silent" || line == "kxsim: the car answers again") return true;
        return false;
    }
    // SIGUSR2: the pacing at the wire speed is turned on, or off. True once
    // the program has said that it took the signal (its new pacing in `paced`).
    bool togglePace(bool* paced = nullptr) {
        if (pid_ <= 0) return false;
        kill(pid_, SIGUSR2);
        std::string line;
        while (readLine(line)) {
            if (line != "kxsim: paced at the wire speed" && line != "kxsim: unpaced") continue;
            if (paced) *paced = line == "kxsim: paced at the wire speed";
            return true;
        }
        return false;
    }

    // Ends the program; its wait status, -1 when it was not running.
    int stop() {
        int status = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            bool ended = false;
            for (int i = 0; i < 200 && !ended; ++i) {
                ended = waitpid(pid_, &status, WNOHANG) == pid_;
                if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!ended) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
            pid_ = -1;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
        ready_ = false;
        return status;
    }

private:
    // The next line it says, without its end; false when none comes within
    // five seconds (a generous bound: it answers in microseconds) or it has
    // ended.
    bool readLine(std::string& line) {
        line.clear();
        if (out_ < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            pollfd p{out_, POLLIN, 0};
            char c;
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0 || read(out_, &c, 1) != 1) return false;
            output_ += c;
            if (c == '\n') return true;
            line += c;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool ready_ = false;
    std::string slave_;
    std::string output_;
};

}  // namespace kxtest
