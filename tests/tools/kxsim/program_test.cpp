// The kxsim program on a pseudo-terminal, reached as COM1 through
// $QUORIN_COM1 by the serial layer, in real time.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/serial/port.h"

TEST(KxsimProgram, ServesThePseudoTerminalAsCom1) {
    char dir[] = "/tmp/kxsim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string link = std::string(dir) + "/COM1";

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(KXSIM_BIN, KXSIM_BIN, "--link", link.c_str(), "default", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);

    // The first line is the slave's path, printed once the link exists.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c;
    while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1) line += c;
    ASSERT_EQ(line.rfind("/dev/pts/", 0), 0u) << line;
    line.pop_back();
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(line, target);

    setenv("QUORIN_COM1", link.c_str(), 1);
    kxserial::PosixPortOpener opener;
    auto port = opener.open("COM1:");
    ASSERT_NE(port, nullptr);
    kxserial::PortState st;
    ASSERT_TRUE(port->getState(st));
    st.baudRate = 19200;
    ASSERT_TRUE(port->setState(st));
    kxserial::PortTimeouts t;
    t.readTotalTimeoutConstant = 500;
    t.readTotalTimeoutMultiplier = 4;
    ASSERT_TRUE(port->setTimeouts(t));
    const uint8_t ident[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x80, 0x00, 0x04};
    ASSERT_EQ(port->write(ident, 15), 15u);
    uint8_t reply[15] = {};
    ASSERT_EQ(port->read(reply, 15), 15u);
    EXPECT_EQ(reply[0], 0x01);
    EXPECT_EQ(reply[1], 1);
    EXPECT_EQ(reply[8], 12);
    EXPECT_EQ(reply[14], 0x04);
    port->close();

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat sb;
    EXPECT_NE(lstat(link.c_str(), &sb), 0);  // the link is gone
    close(out[0]);
    rmdir(dir);
}

namespace {

// The kxsim program on a scenario with extra options, and its two first lines.
struct Kxsim {
    explicit Kxsim(const std::string& link, const char* option) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(KXSIM_BIN, KXSIM_BIN, "--link", link.c_str(), option, "default", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        fd = out[0];
        pollfd p{fd, POLLIN, 0};
        char c;
        int lines = 0;
        while (pid > 0 && lines < 2 && poll(&p, 1, 5000) > 0 && read(fd, &c, 1) == 1) {
            text += c;
            if (c == '\n') ++lines;
        }
    }
    ~Kxsim() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (fd >= 0) close(fd);
    }
    pid_t pid = -1;
    int fd = -1;
    std::string text;
};

}  // namespace

TEST(KxsimProgram, PacesAtTheWireSpeedAndSilencesTheCarOnSignal) {
    char dir[] = "/tmp/kxsim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string link = std::string(dir) + "/COM1";
    {
        Kxsim sim(link, "--pace");
        // The second line names the process the signal goes to.
        const auto at = sim.text.find("process ");
        ASSERT_NE(at, std::string::npos) << sim.text;
        EXPECT_EQ(std::atoi(sim.text.c_str() + at + 8), int(sim.pid));

        setenv("QUORIN_COM1", link.c_str(), 1);
        kxserial::PosixPortOpener opener;
        auto port = opener.open("COM1:");
        ASSERT_NE(port, nullptr);
        kxserial::PortTimeouts t;
        t.readTotalTimeoutConstant = 300;
        t.readTotalTimeoutMultiplier = 4;
        ASSERT_TRUE(port->setTimeouts(t));
        const uint8_t ident[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x80, 0x00, 0x04};
        const uint8_t rpm[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0x0C, 0, 0, 0, 0, 0, 0x05, 0x0F, 0x00, 0x04};
        auto exchange = [&](const uint8_t* request) {
            uint8_t reply[15] = {};
            if (port->write(request, 15) != 15u) return false;
            return port->read(reply, 15) == 15u && reply[0] == 0x01 && reply[14] == 0x04;
        };

        // Paced: a request and a reply of 15 bytes each take at least 2 x 7.8 ms.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(exchange(ident));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(ms.count(), 5 * 15);

        // SIGUSR1: the car falls silent, the scan tool still answers; again: it answers.
        ASSERT_TRUE(exchange(rpm));
        kill(sim.pid, SIGUSR1);
        usleep(100 * 1000);
        EXPECT_FALSE(exchange(rpm));
        EXPECT_TRUE(exchange(ident));
        kill(sim.pid, SIGUSR1);
        usleep(100 * 1000);
        port->purge(true, true);
        EXPECT_TRUE(exchange(rpm));
        port->close();
    }
    rmdir(dir);
}
