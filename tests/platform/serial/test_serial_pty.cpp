// The POSIX port on a pseudo-terminal: open through a COM name, settings,
// read time-out, reading and purging input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/serial/port.h"
#include "tests/support/test_folder.h"

using namespace kxserial;

class PtyPort : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slavePath = ptsname(master);
        setenv("QUORIN_COM5", slavePath.c_str(), 1);
    }
    void TearDown() override {
        if (master >= 0) close(master);
    }

    static void configure(SerialPort& p) {
        PortState s;
        ASSERT_TRUE(p.getState(s));
        s.baudRate = 19200;
        s.byteSize = 8;
        s.parity = 0;
        s.stopBits = 0;
        s.dtrControl = 1;
        s.rtsControl = 1;
        s.outxCtsFlow = false;
        s.outX = false;  // the pty starts with XON/XOFF on
        s.inX = false;
        ASSERT_TRUE(p.setState(s));  // the modem-line ioctls fail on a pty: no failure
        PortTimeouts t;
        ASSERT_TRUE(p.getTimeouts(t));
        t.readIntervalTimeout = 0;
        t.readTotalTimeoutConstant = 100;
        t.readTotalTimeoutMultiplier = 4;
        t.writeTotalTimeoutMultiplier = 4;
        ASSERT_TRUE(p.setTimeouts(t));
    }

    static void setReadTimeouts(SerialPort& p, uint32_t interval, uint32_t constant,
                                uint32_t multiplier) {
        PortTimeouts t;
        ASSERT_TRUE(p.getTimeouts(t));
        t.readIntervalTimeout = interval;
        t.readTotalTimeoutConstant = constant;
        t.readTotalTimeoutMultiplier = multiplier;
        ASSERT_TRUE(p.setTimeouts(t));
    }

    int master = -1;
    std::string slavePath;
    PosixPortOpener opener;
};

TEST_F(PtyPort, OpenConfigureReadPurgeClose) {
    auto port = opener.open("COM5:");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->isOpen());
    configure(*port);

    // The master reads back the terminal settings of its slave (the slave
    // itself is held exclusively).
    termios tio{};
    ASSERT_EQ(tcgetattr(master, &tio), 0);
    EXPECT_EQ(cfgetispeed(&tio), B19200);
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(tio.c_lflag & ICANON, 0u);

    PortState back;
    ASSERT_TRUE(port->getState(back));
    EXPECT_EQ(back.baudRate, 19200u);
    EXPECT_EQ(back.byteSize, 8);
    EXPECT_EQ(back.parity, 0);
    EXPECT_EQ(back.stopBits, 0);

    uint8_t buf[16] = {};
    EXPECT_EQ(port->read(buf, 1), 0u);  // nothing arrives: time-out

    const uint8_t out[] = {0x01, 0x68, 0x00, 0x04};
    ASSERT_EQ(write(master, out, sizeof out), static_cast<ssize_t>(sizeof out));
    ASSERT_EQ(port->read(buf, 4), 4u);
    EXPECT_EQ(buf[1], 0x68);
    EXPECT_EQ(buf[2], 0x00);

    const uint8_t req[] = {0x01, 0x02, 0x03};
    ASSERT_EQ(port->write(req, 3), 3u);
    uint8_t got[3] = {};
    ASSERT_EQ(read(master, got, 3), 3);
    EXPECT_EQ(got[2], 0x03);

    // The purge drops what has come in: the first byte read proves the four
    // arrived (the terminal passes a write on whole), the other three go.
    ASSERT_EQ(write(master, out, sizeof out), static_cast<ssize_t>(sizeof out));
    setReadTimeouts(*port, 0, 5000, 4);
    ASSERT_EQ(port->read(buf, 1), 1u);
    EXPECT_TRUE(port->purge(true, true));
    setReadTimeouts(*port, 0, 100, 4);
    EXPECT_EQ(port->read(buf, 1), 0u);

    port->close();
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(port->read(buf, 1), 0u);
    EXPECT_EQ(port->write(req, 3), 0u);
    EXPECT_FALSE(port->purge(true, false));
}

// The other side of the pseudo-terminal closes (the simulator ends, as an
// adapter is unplugged): the read ends without waiting out its time-out and
// the port says the device has gone; writes go nowhere. The time-out here is
// far longer than the test.
TEST_F(PtyPort, AHangUpEndsTheReadAndIsTold) {
    auto port = opener.open("COM5:");
    ASSERT_NE(port, nullptr);
    configure(*port);
    setReadTimeouts(*port, 0, 600000, 4);
    EXPECT_FALSE(port->gone());

    close(master);
    master = -1;
    uint8_t buf[15] = {};
    EXPECT_EQ(port->read(buf, 15), 0u);
    EXPECT_TRUE(port->gone());
    EXPECT_EQ(port->read(buf, 15), 0u);
    const uint8_t req[] = {0x01, 0x02, 0x03};
    EXPECT_EQ(port->write(req, 3), 0u);
    port->close();
    EXPECT_FALSE(port->gone());
}

// Reads that return at once with what is there: an empty line is not a
// device gone; a hang-up is.
TEST_F(PtyPort, AnImmediateReadTellsAnEmptyLineFromAHangUp) {
    auto port = opener.open("COM5:");
    ASSERT_NE(port, nullptr);
    configure(*port);
    setReadTimeouts(*port, 0xFFFFFFFFu, 0, 0);

    uint8_t buf[15] = {};
    EXPECT_EQ(port->read(buf, 15), 0u);
    EXPECT_FALSE(port->gone());
    const uint8_t reply[] = {0x01, 0x02, 0x03};
    ASSERT_EQ(write(master, reply, 3), 3);
    // Read until the three have come, under a deadline far beyond what the
    // terminal takes to pass them on.
    size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got < 3 && std::chrono::steady_clock::now() < deadline) {
        got += port->read(buf + got, 15 - got);
        if (got < 3) usleep(1000);
    }
    EXPECT_EQ(got, 3u);
    EXPECT_FALSE(port->gone());

    close(master);
    master = -1;
    EXPECT_EQ(port->read(buf, 15), 0u);
    EXPECT_TRUE(port->gone());
}

TEST_F(PtyPort, OpenIsExclusiveAndReleasedOnClose) {
    auto first = opener.open("COM5:");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(opener.open("COM5:"), nullptr);
    first->close();
    auto again = opener.open("COM5:");
    EXPECT_NE(again, nullptr);
    unsetenv("QUORIN_COM5");
    EXPECT_EQ(opener.openPath("/nonexistent/tty"), nullptr);
}

// A port that cannot be opened says why: the device path and the system's
// error. A device the user named is expected to be there; only a name that
// maps to no device counts as a port that is simply absent.
TEST_F(PtyPort, FailedOpenSaysWhy) {
    auto held = opener.open("COM5:");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(opener.open("COM5:"), nullptr);
    EXPECT_EQ(opener.lastFailure().devicePath, slavePath);
    EXPECT_EQ(opener.lastFailure().error, EBUSY);
    EXPECT_FALSE(opener.lastFailure().absent);

    const std::string dir = kxtest::testFolder("folder");
    setenv("QUORIN_COM5", dir.c_str(), 1);
    EXPECT_EQ(opener.open("COM5:"), nullptr);
    EXPECT_EQ(opener.lastFailure().devicePath, dir);
    EXPECT_EQ(opener.lastFailure().error, EISDIR);
    EXPECT_FALSE(opener.lastFailure().absent);

    setenv("QUORIN_COM5", "/nonexistent/ttyUSB0", 1);
    EXPECT_EQ(opener.open("COM5:"), nullptr);
    EXPECT_EQ(opener.lastFailure().devicePath, "/nonexistent/ttyUSB0");
    EXPECT_EQ(opener.lastFailure().error, ENOENT);
    EXPECT_FALSE(opener.lastFailure().absent);
    unsetenv("QUORIN_COM5");

    EXPECT_EQ(opener.open("COM0:"), nullptr);
    EXPECT_TRUE(opener.lastFailure().absent);
    EXPECT_EQ(opener.lastFailure().devicePath, "");
}
