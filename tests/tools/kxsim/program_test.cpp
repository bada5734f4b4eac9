// The kxsim program on a pseudo-terminal, reached as COM1 through
// $QUORIN_COM1 by the serial layer, in real time.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
