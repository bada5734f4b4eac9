// kxsim: serves a scenario's scan tool and vehicle on a pseudo-terminal in
// real time. Prints the slave's path and then its process id, answers until
// SIGINT or SIGTERM. SIGUSR1 makes the car fall silent (the scan tool still
// answers), and the next SIGUSR1 makes it answer again. SIGUSR2 turns the
// pacing on or off (a benchmark connects at full speed and times its loop
// paced).
//
//   kxsim [--link PATH] [--pace] [--verbose] SCENARIO
//
// SCENARIO is a .kxs file, or the name of a shipped one ("default").
// --link PATH makes PATH a symbolic link to the slave (removed on exit), so a
// fixed name such as build/COM1 can be given to QUORIN_COM1. The link leads to
// the slave through this process's own descriptor of it (/proc/PID/fd/N), so
// that it leads nowhere once the simulator has ended, however it ended: the
// system hands the slave's number (/dev/pts/N) to the next pseudo-terminal
// opened on the machine, which a link straight to it would then name.
// --pace paces both directions at the wire speed of 19200 baud 8N1 (ten bits
// a byte): a request is taken once its last byte would have arrived, and each
// reply frame is handed over once its last byte would have been sent, so a
// 15-byte request and a 15-byte reply take 15.6 ms as on a real serial line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "tools/kxsim/sim.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t silenceToggles = 0;
volatile sig_atomic_t paceToggles = 0;

void onSignal(int) { stopRequested = 1; }
void onSilence(int) { silenceToggles = silenceToggles + 1; }
void onPace(int) { paceToggles = paceToggles + 1; }

// Microseconds since the start.
uint64_t nowUs() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return uint64_t(duration_cast<microseconds>(steady_clock::now() - start).count());
}

// One byte at 19200 baud, 8N1: ten bits.
constexpr double kByteUs = 10.0 * 1e6 / 19200.0;

std::string hex(const uint8_t* b, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", b[i]);
        s += buf;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string resolveScenario(const std::string& arg) {
    if (exists(arg)) return arg;
    if (exists(arg + ".kxs")) return arg + ".kxs";
    if (exists(kxsim::scenarioPath(arg))) return kxsim::scenarioPath(arg);
    return arg;  // loading reports it
}

int usage() {
    std::fprintf(stderr, "usage: kxsim [--link PATH] [--pace] [--verbose] SCENARIO\n");
    return 2;
}

void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    tcsetattr(fd, TCSANOW, &t);
}

struct Pending {
    uint64_t due;  // microseconds
    std::vector<uint8_t> bytes;
    uint32_t repeatMs = 0;  // above 0: queued again after it is written
    size_t sent = 0;        // bytes written so far
};

// The wire time of n bytes when pacing, in microseconds.
uint64_t wireUs(bool pace, size_t n) { return pace ? uint64_t(double(n) * kByteUs + 0.5) : 0; }

// Queues a reply in order of its due time.
void enqueue(std::deque<Pending>& queue, Pending pd) {
    auto pos = queue.begin();
    while (pos != queue.end() && pos->due <= pd.due) ++pos;
    queue.insert(pos, std::move(pd));
}

}  // namespace

int main(int argc, char** argv) {
    std::string link, scenarioArg;
    bool verbose = false;
    bool pace = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--link" && i + 1 < argc) link = argv[++i];
        else if (a == "--pace") pace = true;
        else if (a == "--verbose" || a == "-v") verbose = true;
        else if (!a.empty() && a[0] == '-') return usage();
        else if (scenarioArg.empty()) scenarioArg = a;
        else return usage();
    }
    if (scenarioArg.empty()) return usage();

    kxsim::Simulator sim;
    try {
        sim.load(kxsim::loadScenario(resolveScenario(scenarioArg)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kxsim: %s\n", e.what());
        return 2;
    }

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("kxsim: pseudo-terminal");
        return 1;
    }
    const char* name = ptsname(master);
    if (!name) {
        std::perror("kxsim: ptsname");
        return 1;
    }
    std::string slavePath = name;
    // Keep the slave open ourselves: without any open slave the master reads
    // fail with EIO between two clients.
    int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("kxsim: open slave");
        return 1;
    }
    makeRaw(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!link.empty()) {
        struct stat st;
        if (::lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "kxsim: %s exists and is not a symbolic link\n", link.c_str());
                return 1;
            }
            ::unlink(link.c_str());
        }
        // Without /proc the link names the slave's device itself.
        std::string target = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(slave);
        if (::access(target.c_str(), R_OK | W_OK) != 0) target = slavePath;
        if (::symlink(target.c_str(), link.c_str()) != 0) {
            std::perror("kxsim: symlink");
            return 1;
        }
    }

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    struct sigaction su {};
    su.sa_handler = onSilence;
    sigemptyset(&su.sa_mask);
    sigaction(SIGUSR1, &su, nullptr);
    struct sigaction sp {};
    sp.sa_handler = onPace;
    sigemptyset(&sp.sa_mask);
    sigaction(SIGUSR2, &sp, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", slavePath.c_str());
    std::printf("kxsim: process %d (kill -USR1 %d: the car falls silent, or answers again)\n", int(getpid()),
                int(getpid()));
    std::fflush(stdout);
    if (verbose) std::fprintf(stderr, "kxsim: %s on %s\n", sim.scenario().name.c_str(), slavePath.c_str());

    kxsim::FrameAssembler assembler;
    std::deque<Pending> queue;  // ordered by due time
    uint8_t buf[512];
    uint64_t inFree = 0;   // when the last byte towards the tool is through (pacing)
    uint64_t outFree = 0;  // when the last byte towards the host is through (pacing)
    sig_atomic_t togglesSeen = 0;
    sig_atomic_t paceTogglesSeen = 0;
    const bool vehicleAtStart = sim.scenario().vehiclePresent;
    bool silent = false;
    while (!stopRequested) {
        if (silenceToggles != togglesSeen) {
            togglesSeen = silenceToggles;
            silent = !silent;
            sim.scenario().vehiclePresent = silent ? false : vehicleAtStart;
            std::fprintf(stderr, silent ? "kxsim: the car is silent\n" : "kxsim: the car answers again\n");
        }
        if (paceToggles != paceTogglesSeen) {
            paceTogglesSeen = paceToggles;
            pace = !pace;
            std::fprintf(stderr, pace ? "kxsim: paced at the wire speed\n" : "kxsim: unpaced\n");
        }
        uint64_t now = nowUs();
        int64_t timeoutUs = 200000;
        if (!queue.empty()) timeoutUs = queue.front().due > now ? int64_t(std::min<uint64_t>(queue.front().due - now, 200000)) : 0;
        pollfd p{master, POLLIN, 0};
        timespec ts{time_t(timeoutUs / 1000000), long(timeoutUs % 1000000) * 1000};
        int r = ::ppoll(&p, 1, &ts, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && (p.revents & POLLIN)) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                const uint64_t readAt = nowUs();
                for (ssize_t b = 0; b < n; ++b) {
                    // Each byte is through once the ones before it are.
                    uint64_t at = readAt;
                    if (pace) {
                        at = std::max(readAt, inFree) + wireUs(true, 1);
                        inFree = at;
                    }
                    for (const auto& frame : assembler.feed(buf + b, 1)) {
                        auto replies = sim.answer(frame.data(), at / 1000);
                        if (verbose) std::fprintf(stderr, "-> %s\n", hex(frame.data(), 15).c_str());
                        // A new request ends an endless answer.
                        for (auto it = queue.begin(); it != queue.end();)
                            it = it->repeatMs > 0 ? queue.erase(it) : std::next(it);
                        for (auto& rep : replies) {
                            uint64_t due = at + uint64_t(rep.delayMs) * 1000;
                            if (pace) {
                                due = std::max(due, outFree) + wireUs(true, rep.bytes.size());
                                outFree = due;
                            }
                            enqueue(queue, {due, std::move(rep.bytes), rep.repeatMs});
                        }
                    }
                }
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                ::usleep(50 * 1000);  // EIO and the like: wait for a client
            }
        } else if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
            ::usleep(50 * 1000);
        }
        now = nowUs();
        while (!queue.empty() && queue.front().due <= now) {
            Pending& pd = queue.front();
            ssize_t w = ::write(master, pd.bytes.data() + pd.sent, pd.bytes.size() - pd.sent);
            if (w < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    ::usleep(2000);  // the slave's queue is full: let the client read
                    break;
                }
                queue.pop_front();  // nobody to read it
                continue;
            }
            if (verbose) std::fprintf(stderr, "<- %s\n", hex(pd.bytes.data() + pd.sent, size_t(w)).c_str());
            pd.sent += size_t(w);
            if (pd.sent < pd.bytes.size()) continue;
            if (pd.repeatMs > 0) {
                Pending again{std::max(pd.due + uint64_t(pd.repeatMs) * 1000, now), std::move(pd.bytes), pd.repeatMs};
                queue.pop_front();
                enqueue(queue, std::move(again));
                break;  // one repetition a turn: requests are read in between
            }
            queue.pop_front();
        }
    }

    if (!link.empty()) ::unlink(link.c_str());
    ::close(slave);
    ::close(master);
    return 0;
}
