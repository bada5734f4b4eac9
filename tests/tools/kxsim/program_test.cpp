// The kxsim program on a pseudo-terminal, reached as COM1 through
// $QUORIN_COM1 by the serial layer, in real time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/serial/port.h"
#include "tests/support/kxsim_process.h"
#include "tests/support/test_folder.h"

namespace {

// COM1, reached through $QUORIN_COM1 at `link`, with read time-outs long
// enough for a paced reply.
std::unique_ptr<kxserial::SerialPort> openCom1(const std::string& link) {
    setenv("QUORIN_COM1", link.c_str(), 1);
    kxserial::PosixPortOpener opener;
    auto port = opener.open("COM1:");
    if (!port) return nullptr;
    kxserial::PortTimeouts t;
    t.readTotalTimeoutConstant = 300;
    t.readTotalTimeoutMultiplier = 4;
    if (!port->setTimeouts(t)) return nullptr;
    return port;
}

// The tool identification request.
const uint8_t kIdent[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x80, 0x00, 0x04};

}  // namespace

TEST(KxsimProgram, ServesThePseudoTerminalAsCom1) {
    const std::string link = kxtest::testFolder("kxsim") / "COM1";
    kxtest::KxsimProcess sim(link, "default");

    // The first line is the slave's path, printed once the link exists.
    ASSERT_TRUE(sim.ready()) << sim.output();
    ASSERT_EQ(sim.slave().rfind("/dev/pts/", 0), 0u) << sim.slave();
    char* target = realpath(link.c_str(), nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(sim.slave(), target);
    free(target);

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
    ASSERT_EQ(port->write(kIdent, 15), 15u);
    uint8_t reply[15] = {};
    ASSERT_EQ(port->read(reply, 15), 15u);
    EXPECT_EQ(reply[0], 0x01);
    EXPECT_EQ(reply[1], 1);
    EXPECT_EQ(reply[8], 12);
    EXPECT_EQ(reply[14], 0x04);
    port->close();

    const int status = sim.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat sb;
    EXPECT_NE(lstat(link.c_str(), &sb), 0);  // the link is gone
}

TEST(KxsimProgram, PacesAtTheWireSpeedAndSilencesTheCarOnSignal) {
    const std::string link = kxtest::testFolder("kxsim") / "COM1";
    {
        kxtest::KxsimProcess sim(link, "default", {"--pace"});
        // The second line names the process the signal goes to.
        const auto at = sim.output().find("process ");
        ASSERT_NE(at, std::string::npos) << sim.output();
        EXPECT_EQ(std::atoi(sim.output().c_str() + at + 8), int(sim.pid()));

        auto port = openCom1(link);
        ASSERT_NE(port, nullptr);
        const uint8_t rpm[15] = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0x0C, 0, 0, 0, 0, 0, 0x05, 0x0F, 0x00, 0x04};
        auto exchange = [&](const uint8_t* request) {
            uint8_t reply[15] = {};
            if (port->write(request, 15) != 15u) return false;
            return port->read(reply, 15) == 15u && reply[0] == 0x01 && reply[14] == 0x04;
        };

        // Paced: a request and a reply of 15 bytes each take at least 2 x 7.8 ms.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(exchange(kIdent));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(ms.count(), 5 * 15);

        // SIGUSR1: the car falls silent, the scan tool still answers; again: it
        // answers. Each request goes once the simulator has said so.
        ASSERT_TRUE(exchange(rpm));
        ASSERT_TRUE(sim.toggleSilence()) << sim.output();
        EXPECT_FALSE(exchange(rpm));
        EXPECT_TRUE(exchange(kIdent));
        ASSERT_TRUE(sim.toggleSilence()) << sim.output();
        port->purge(true, true);
        EXPECT_TRUE(exchange(rpm));
        port->close();
    }
}

// SIGUSR2 turns the pacing on, and off again: a benchmark connects at full
// speed and then times its loop paced.
TEST(KxsimProgram, PacesOnSignal) {
    const std::string link = kxtest::testFolder("kxsim") / "COM1";
    kxtest::KxsimProcess sim(link, "default");
    ASSERT_TRUE(sim.ready()) << sim.output();
    auto port = openCom1(link);
    ASSERT_NE(port, nullptr);
    auto exchange = [&] {
        uint8_t reply[15] = {};
        return port->write(kIdent, 15) == 15u && port->read(reply, 15) == 15u && reply[14] == 0x04;
    };
    ASSERT_TRUE(exchange());

    bool paced = false;
    ASSERT_TRUE(sim.togglePace(&paced)) << sim.output();
    EXPECT_TRUE(paced);
    // Paced: a request and a reply of 15 bytes each take at least 2 x 7.8 ms.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(exchange());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(ms.count(), 5 * 15);

    ASSERT_TRUE(sim.togglePace(&paced)) << sim.output();
    EXPECT_FALSE(paced);
    EXPECT_TRUE(exchange());
    port->close();
}

// A simulator ended without the chance to remove its link (SIGKILL) leaves
// the link behind, but it leads nowhere: not to its pseudo-terminal's number,
// which the next pseudo-terminal opened on the machine takes (here ours), so
// a port search finds no port there rather than another program's terminal.
TEST(KxsimProgram, ALinkLeftBehindLeadsNowhere) {
    const std::string link = kxtest::testFolder("kxsim") / "COM1";
    std::string slave;
    {
        kxtest::KxsimProcess sim(link, "default");
        ASSERT_TRUE(sim.ready()) << sim.output();
        slave = sim.slave();
        kill(sim.pid(), SIGKILL);
        sim.stop();
    }
    struct stat sb;
    ASSERT_EQ(lstat(link.c_str(), &sb), 0) << "the link is left behind";

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const char* name = ptsname(master);
    ASSERT_NE(name, nullptr);
    // Usually the number is free again and handed to ours.
    if (slave == name) {
        EXPECT_EQ(access(slave.c_str(), F_OK), 0);
    }

    setenv("QUORIN_COM1", link.c_str(), 1);
    kxserial::PosixPortOpener opener;
    EXPECT_EQ(opener.open("COM1:"), nullptr);
    EXPECT_EQ(opener.lastFailure().error, ENOENT);
    close(master);
}
