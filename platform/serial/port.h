// A serial port as the link uses it: state and time-outs, read with a total
// time-out, write, purge, close. Every operation on a closed port is harmless
// (nothing written, no bytes read, false from the setters). A port whose
// device went away says so (gone()); its reads and writes then return at once
// with nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kxserial {

// Device control block: the settings the link reads and overwrites.
struct PortState {
    uint32_t baudRate = 9600;
    uint8_t byteSize = 8;
    uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
    bool binary = true;
    bool parityCheck = false;
    bool outxCtsFlow = false;
    bool outxDsrFlow = false;
    uint8_t dtrControl = 0;  // 0 disable, 1 enable, 2 handshake
    uint8_t rtsControl = 0;  // 0 disable, 1 enable, 2 handshake, 3 toggle
    bool dsrSensitivity = false;
    bool txContinueOnXoff = false;
    bool outX = false;
    bool inX = false;
    bool errorChar = false;
    bool nullStrip = false;
    bool abortOnError = false;
    uint16_t xonLim = 0;
    uint16_t xoffLim = 0;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    char errorCharValue = static_cast<char>(0xFF);
    char eofChar = 0x1A;
    char evtChar = 0x1B;
};

struct PortTimeouts {
    uint32_t readIntervalTimeout = 0;
    uint32_t readTotalTimeoutMultiplier = 0;
    uint32_t readTotalTimeoutConstant = 0;
    uint32_t writeTotalTimeoutMultiplier = 0;
    uint32_t writeTotalTimeoutConstant = 0;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual bool isOpen() const = 0;
    virtual bool getState(PortState& state) = 0;
    virtual bool setState(const PortState& state) = 0;
    virtual bool getTimeouts(PortTimeouts& t) = 0;
    virtual bool setTimeouts(const PortTimeouts& t) = 0;
    // Returns after n bytes or when the total read time-out
    // (constant + multiplier x n ms) has run out; the number of bytes read.
    virtual size_t read(uint8_t* buffer, size_t n) = 0;
    virtual size_t write(const uint8_t* data, size_t n) = 0;
    virtual bool purge(bool receive, bool transmit) = 0;
    virtual void close() = 0;
    // True once the device has gone away while open (hung up, unplugged, or
    // failing with an I/O error): nothing will come from it or reach it
    // again. It stays so until the port is closed and opened anew.
    virtual bool gone() const = 0;
};

// Why an open failed: the device path tried, the system's error number, and
// whether the port is simply not there (a default device that does not
// exist, or no device for the name), as opposed to one that exists but
// refuses (no access, busy) or a device the user named that is missing.
struct OpenFailure {
    std::string devicePath;
    int error = 0;  // errno; 0 when no device was tried
    bool absent = true;
};

// The reason of a failed open in words: "not a terminal", "in use by another
// application", or the system's words for the error ("Permission denied").
std::string openFailureReason(const OpenFailure& why);

// Opens ports by COM name ("COM1:" .. "COM9:"); nullptr when the port cannot be
// opened (missing, busy, no access, not a terminal), lastFailure() then says
// why.
class PortOpener {
public:
    virtual ~PortOpener() = default;
    virtual std::unique_ptr<SerialPort> open(const std::string& comName) = 0;
    // The failure of the last open that returned nullptr.
    const OpenFailure& lastFailure() const { return lastFailure_; }

protected:
    OpenFailure lastFailure_;
};

// "COMn:" (or "COMn") -> $QUORIN_COMn when set, else /dev/ttyS<n-1>; "" for
// anything that is not COM1 to COM9.
std::string devicePathForComName(const std::string& comName);
// True when $QUORIN_COMn names the device of "COMn:".
bool comNameIsMapped(const std::string& comName);
// The n of "COMn:" / "COMn" (1 to 9, either case), 0 for anything else.
int comNumberOf(const std::string& comName);

// POSIX ports (termios, exclusive open). Only a terminal is taken as a port:
// anything else the name may lead to (a file, a pipe, another device) is
// closed again untouched, with the error ENOTTY.
class PosixPortOpener : public PortOpener {
public:
    std::unique_ptr<SerialPort> open(const std::string& comName) override;
    std::unique_ptr<SerialPort> openPath(const std::string& devicePath);
};

}  // namespace kxserial
