// Serial port over termios. Reads follow the total time-out rule of the
// time-outs set (constant + multiplier x bytes asked for); with no time-outs
// at all a read waits for all bytes.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/serial/port.h"

namespace kxserial {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The total time-out of one read or write: constant + multiplier x bytes
// milliseconds; both 0 means no time-out at all.
struct TotalTimeout {
    TotalTimeout(uint32_t constant, uint32_t multiplier, size_t n)
        : bounded(constant != 0 || multiplier != 0),
          deadline(SteadyClock::now() + std::chrono::milliseconds(uint64_t(constant) + uint64_t(multiplier) * n)) {}

    // Milliseconds left for poll(): -1 without a time-out, false once run out.
    bool pollWait(int& wait) const {
        wait = -1;
        if (!bounded) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) return false;
        wait = static_cast<int>(left);
        return true;
    }

    bool bounded;
    SteadyClock::time_point deadline;
};

struct BaudEntry {
    uint32_t rate;
    speed_t code;
};

constexpr BaudEntry kBauds[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
};

bool speedCode(uint32_t rate, speed_t& code) {
    for (const auto& b : kBauds)
        if (b.rate == rate) {
            code = b.code;
            return true;
        }
    return false;
}

uint32_t speedRate(speed_t code) {
    for (const auto& b : kBauds)
        if (b.code == code) return b.rate;
    return 0;
}

class PosixPort : public SerialPort {
public:
    explicit PosixPort(int fd) : fd_(fd) {}
    ~PosixPort() override { close(); }

    bool isOpen() const override { return fd_ >= 0; }

    bool getState(PortState& state) override {
        if (fd_ < 0) return false;
        termios tio{};
        if (tcgetattr(fd_, &tio) != 0) return false;
        PortState s = shadow_;  // settings termios has no place for
        if (uint32_t r = speedRate(cfgetospeed(&tio))) s.baudRate = r;
        switch (tio.c_cflag & CSIZE) {
            case CS5: s.byteSize = 5; break;
            case CS6: s.byteSize = 6; break;
            case CS7: s.byteSize = 7; break;
            default: s.byteSize = 8; break;
        }
        if (!(tio.c_cflag & PARENB))
            s.parity = 0;
        else if (tio.c_cflag & CMSPAR)
            s.parity = (tio.c_cflag & PARODD) ? 3 : 4;
        else
            s.parity = (tio.c_cflag & PARODD) ? 1 : 2;
        if (tio.c_cflag & CSTOPB)
            s.stopBits = (s.stopBits == 1) ? 1 : 2;
        else
            s.stopBits = 0;
        s.parityCheck = (tio.c_iflag & INPCK) != 0;
        s.outxCtsFlow = (tio.c_cflag & CRTSCTS) != 0;
        s.outX = (tio.c_iflag & IXON) != 0;
        s.inX = (tio.c_iflag & IXOFF) != 0;
        s.xonChar = static_cast<char>(tio.c_cc[VSTART]);
        s.xoffChar = static_cast<char>(tio.c_cc[VSTOP]);
        int lines = 0;
        if (ioctl(fd_, TIOCMGET, &lines) == 0) {
            if (s.dtrControl != 2) s.dtrControl = (lines & TIOCM_DTR) ? 1 : 0;
            if (s.rtsControl != 2 && s.rtsControl != 3) s.rtsControl = (lines & TIOCM_RTS) ? 1 : 0;
        }
        state = s;
        return true;
    }

    bool setState(const PortState& s) override {
        if (fd_ < 0) return false;
        termios tio{};
        if (tcgetattr(fd_, &tio) != 0) return false;
        cfmakeraw(&tio);
        speed_t code;
        if (!speedCode(s.baudRate, code)) return false;
        cfsetispeed(&tio, code);
        cfsetospeed(&tio, code);
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        switch (s.byteSize) {
            case 5: tio.c_cflag |= CS5; break;
            case 6: tio.c_cflag |= CS6; break;
            case 7: tio.c_cflag |= CS7; break;
            case 8: tio.c_cflag |= CS8; break;
            default: return false;
        }
        switch (s.parity) {
            case 0: break;
            case 1: tio.c_cflag |= PARENB | PARODD; break;
            case 2: tio.c_cflag |= PARENB; break;
            case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
            case 4: tio.c_cflag |= PARENB | CMSPAR; break;
            default: return false;
        }
        switch (s.stopBits) {
            case 0: break;
            case 1:  // one and a half: only with 5 data bits
                if (s.byteSize != 5) return false;
                tio.c_cflag |= CSTOPB;
                break;
            case 2:
                if (s.byteSize == 5) return false;
                tio.c_cflag |= CSTOPB;
                break;
            default: return false;
        }
        tio.c_cflag |= CLOCAL | CREAD;
        if (s.outxCtsFlow || s.rtsControl == 2) tio.c_cflag |= CRTSCTS;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
        if (s.parityCheck) tio.c_iflag |= INPCK;
        if (s.outX) tio.c_iflag |= IXON;
        if (s.inX) tio.c_iflag |= IXOFF;
        tio.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
        tio.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
        shadow_ = s;
        // Modem lines: a device without them (a pseudo-terminal) refuses the
        // ioctl, which is no failure of the settings.
        int dtr = TIOCM_DTR, rts = TIOCM_RTS;
        ioctl(fd_, s.dtrControl != 0 ? TIOCMBIS : TIOCMBIC, &dtr);
        if (s.rtsControl != 2) ioctl(fd_, s.rtsControl != 0 ? TIOCMBIS : TIOCMBIC, &rts);
        return true;
    }

    bool getTimeouts(PortTimeouts& t) override {
        if (fd_ < 0) return false;
        t = timeouts_;
        return true;
    }

    bool setTimeouts(const PortTimeouts& t) override {
        if (fd_ < 0) return false;
        timeouts_ = t;
        return true;
    }

    size_t read(uint8_t* buffer, size_t n) override {
        if (fd_ < 0 || gone_ || n == 0) return 0;
        constexpr uint32_t kMax = 0xFFFFFFFFu;
        const auto& t = timeouts_;
        if (t.readIntervalTimeout == kMax && t.readTotalTimeoutMultiplier == 0 &&
            t.readTotalTimeoutConstant == 0)
            return readAvailable(buffer, n);  // return at once with what is there
        const TotalTimeout timeout(t.readTotalTimeoutConstant, t.readTotalTimeoutMultiplier, n);
        size_t got = 0;
        while (got < n) {
            int wait = -1;
            if (!timeout.pollWait(wait)) break;
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, wait);
            if (r < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (r == 0) break;  // time-out
            if (p.revents & POLLIN) {
                ssize_t k = ::read(fd_, buffer + got, n - got);
                if (k > 0) {
                    got += static_cast<size_t>(k);
                    continue;
                }
                if (k < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            }
            // The end of input on a terminal, a hang-up or an error: the
            // device is gone and nothing more can come. The read ends now
            // rather than waiting out a time-out that can bring nothing.
            gone_ = true;
            break;
        }
        return got;
    }

    size_t write(const uint8_t* data, size_t n) override {
        if (fd_ < 0 || gone_) return 0;
        const auto& t = timeouts_;
        const TotalTimeout timeout(t.writeTotalTimeoutConstant, t.writeTotalTimeoutMultiplier, n);
        size_t done = 0;
        while (done < n) {
            ssize_t k = ::write(fd_, data + done, n - done);
            if (k > 0) {
                done += static_cast<size_t>(k);
                continue;
            }
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && errno != EAGAIN) {
                if (deviceLost(errno)) gone_ = true;
                break;
            }
            int wait = -1;
            if (!timeout.pollWait(wait)) break;
            pollfd p{fd_, POLLOUT, 0};
            int r = ::poll(&p, 1, wait);
            if (r < 0 && errno == EINTR) continue;
            if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                gone_ = true;
                break;
            }
            if (r <= 0) break;
        }
        return done;
    }

    bool purge(bool receive, bool transmit) override {
        if (fd_ < 0) return false;
        if (!receive && !transmit) return true;
        int which = receive && transmit ? TCIOFLUSH : (receive ? TCIFLUSH : TCOFLUSH);
        return tcflush(fd_, which) == 0;
    }

    void close() override {
        if (fd_ < 0) return;
        // Give up exclusive use explicitly: a pseudo-terminal's slave outlives
        // our descriptor while its master is open.
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
        gone_ = false;
    }

    bool gone() const override { return fd_ >= 0 && gone_; }

private:
    // Errors of a write that mean the device is no longer there.
    static bool deviceLost(int error) {
        return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
    }

    bool hungUp() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL));
    }

    size_t readAvailable(uint8_t* buffer, size_t n) {
        size_t got = 0;
        while (got < n) {
            ssize_t k = ::read(fd_, buffer + got, n - got);
            if (k > 0) {
                got += static_cast<size_t>(k);
                continue;
            }
            if (k < 0 && errno == EINTR) continue;
            // Nothing there ends the read: a terminal read without a minimum
            // count answers 0 (or EAGAIN) then. An error of the device, or a
            // hang-up that poll reports, means it is gone.
            if (k < 0 ? errno != EAGAIN : hungUp()) gone_ = true;
            break;
        }
        return got;
    }

    int fd_;
    bool gone_ = false;
    PortState shadow_;
    PortTimeouts timeouts_;
};

}  // namespace

std::string openFailureReason(const OpenFailure& why) {
    switch (why.error) {
        case ENOTTY: return "not a terminal";
        // Held by another program: its exclusive mode, or its lock.
        case EBUSY: return "in use by another application";
        default: return std::strerror(why.error);
    }
}

std::unique_ptr<SerialPort> PosixPortOpener::open(const std::string& comName) {
    std::string path = devicePathForComName(comName);
    if (path.empty()) {
        lastFailure_ = OpenFailure{};
        return nullptr;
    }
    auto port = openPath(path);
    // A default device that does not exist is a port this machine has not; a
    // device the user named is expected to be there.
    const int e = lastFailure_.error;
    if (!port && !comNameIsMapped(comName) && (e == ENOENT || e == ENODEV || e == ENXIO))
        lastFailure_.absent = true;
    return port;
}

std::unique_ptr<SerialPort> PosixPortOpener::openPath(const std::string& devicePath) {
    lastFailure_ = OpenFailure{};
    // Non-blocking so that the open does not wait for a carrier; reads and
    // writes wait through poll().
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastFailure_ = OpenFailure{devicePath, errno, false};
        return nullptr;
    }
    // A name that leads to a file, a pipe or a device other than a terminal
    // is no port: it is closed again before anything is written to it.
    if (!isatty(fd)) {
        ::close(fd);
        lastFailure_ = OpenFailure{devicePath, ENOTTY, false};
        return nullptr;
    }
    // No sharing: a port already held by another program (or by us) is busy.
    // TIOCEXCL refuses later opens of the device; the lock also covers
    // openers that TIOCEXCL lets through (root).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        lastFailure_ = OpenFailure{devicePath, e, false};
        return nullptr;
    }
    ioctl(fd, TIOCEXCL);
    return std::make_unique<PosixPort>(fd);
}

}  // namespace kxserial
