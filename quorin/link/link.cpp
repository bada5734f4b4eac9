#include "quorin/link/link.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "common/parameters.h"
#include "quorin/link/call_watch.h"
#include "quorin/link/result_array.h"
#include "quorin/link/connection.h"
#include "quorin/link/vehicle_state.h"

namespace quorin::link {

using kxcommon::DecodeNoTool;

namespace {

// Stands in for "no port": every operation is harmless.
class ClosedPort : public kxserial::SerialPort {
public:
    bool isOpen() const override { return false; }
    bool getState(kxserial::PortState&) override { return false; }
    bool setState(const kxserial::PortState&) override { return false; }
    bool getTimeouts(kxserial::PortTimeouts&) override { return false; }
    bool setTimeouts(const kxserial::PortTimeouts&) override { return false; }
    size_t read(uint8_t*, size_t) override { return 0; }
    size_t write(const uint8_t*, size_t) override { return 0; }
    bool purge(bool, bool) override { return false; }
    void close() override {}
    bool gone() const override { return false; }
};

std::shared_ptr<kxserial::PortOpener>& openerSlot() {
    static std::shared_ptr<kxserial::PortOpener> opener;
    return opener;
}

std::shared_ptr<kxserial::Clock>& clockSlot() {
    static std::shared_ptr<kxserial::Clock> clock;
    return clock;
}

// The port as the control's code sees it (port()).
WatchedPort& watchedPort() {
    static WatchedPort watched;
    return watched;
}

kxserial::PortOpener& opener() {
    auto& o = openerSlot();
    if (!o) o = std::make_shared<kxserial::PosixPortOpener>();
    return *o;
}

constexpr uint8_t kIdentificationFrame[kFrameSize] = {
    0x01, 0x68, 0x6A, 0xF1, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x80, 0x00, 0x04};
constexpr uint8_t kResetFrame[kFrameSize] = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04};

constexpr int kLastComPort = 9;  // the search tries COM1 to COM9

// Takes the identification reply's protocol family and model code.
void takeIdentification(const uint8_t* reply) {
    LinkState& s = state();
    s.ProtocolFamily = reply[1];
    s.InterfaceModelCode = reply[8] != 0 ? reply[8] : reply[1];
}

void closePort() {
    LinkState& s = state();
    s.AnsweredMode01Pid = -1;  // what the vehicle answered was on this port
    s.ServicesAsked.reset();
    connection().requests.portClosed();
    watchedPort().dropGivenBack();
    if (s.PortHandle) {
        s.PortHandle->close();
        s.PortHandle.reset();
    }
}

// A port that is there but cannot be opened (no access, busy, a device the
// user named that is missing, a name that leads to no terminal) is told on the
// standard error output with the reason, once for each time it is tried; the
// caller's result stays "no interface" as for a port that does not exist.
void reportOpenFailure(const std::string& comName, const kxserial::OpenFailure& why) {
    if (why.absent) return;
    std::string port = comName;
    if (!port.empty() && port.back() == ':') port.pop_back();
    const std::string line =
        "Quorin: " + port + " (" + why.devicePath + ") cannot be opened: " + kxserial::openFailureReason(why) + "\n";
    std::fputs(line.c_str(), stderr);
}

// Opens a port by COM name as PortHandle; false when it cannot be opened.
bool openPort(const std::string& comName) {
    kxserial::PortOpener& o = opener();
    auto handle = o.open(comName);
    if (!handle) {
        reportOpenFailure(comName, o.lastFailure());
        return false;
    }
    state().PortHandle = std::move(handle);
    return true;
}

// Reads the current settings, overwrites them with 19200 8N1, no flow
// control, DTR and RTS on, then sets the time-outs. False when the settings
// cannot be applied.
bool configurePort() {
    kxserial::SerialPort& p = port();
    kxserial::PortState s;
    p.getState(s);
    s.baudRate = 19200;
    s.byteSize = 8;
    s.parity = 0;
    s.stopBits = 0;
    s.binary = true;
    s.parityCheck = false;
    s.dtrControl = 1;
    s.rtsControl = 1;
    s.outxCtsFlow = false;
    s.outxDsrFlow = false;
    s.dsrSensitivity = false;
    s.txContinueOnXoff = false;
    s.outX = false;
    s.inX = false;
    s.errorChar = false;
    s.nullStrip = false;
    s.abortOnError = false;
    s.xonLim = 0;
    s.xoffLim = 0;
    s.xonChar = 0x11;
    s.xoffChar = 0x13;
    s.errorCharValue = static_cast<char>(0xFF);
    s.eofChar = 0x1A;
    s.evtChar = 0x1B;
    if (!p.setState(s)) return false;

    // Milliseconds per character, rounded up: 4 of them per byte read or written.
    uint32_t bits = s.byteSize + 2u + (s.parity != 0 ? 1u : 0u) + (s.stopBits != 0 ? 1u : 0u);
    uint32_t perByte = 4 * (1000 * bits / s.baudRate + 1);
    kxserial::PortTimeouts t;
    p.getTimeouts(t);
    t.readIntervalTimeout = 0;
    t.readTotalTimeoutConstant = 100;
    t.readTotalTimeoutMultiplier = perByte;
    t.writeTotalTimeoutConstant = 0;
    t.writeTotalTimeoutMultiplier = perByte;
    p.setTimeouts(t);
    return true;
}

std::string comName(int n) { return "COM" + std::to_string(n) + ":"; }

// Bytes read that made no frame (line noise, frames cut short or broken).
uint64_t& discarded() {
    static uint64_t n = 0;
    return n;
}

// Takes one byte into the frame being gathered in `buffer` (`count` bytes so
// far): bytes before a 0x01 are dropped; 15 bytes that do not start with 0x01
// and end with 0x04 slide by one byte, so that the next byte completes the
// next candidate. True when a frame is complete. The bytes dropped are
// counted in `dropped`.
bool takeByte(uint8_t* buffer, int& count, uint8_t byte, uint64_t& dropped = discarded()) {
    if (byte == 0x01 || count > 0) buffer[count++] = byte;
    else ++dropped;
    if (count < kFrameSize) return false;
    if (buffer[0] == 0x01 && buffer[kFrameSize - 1] == 0x04) return true;
    std::memmove(buffer, buffer + 1, kFrameSize - 1);
    count = kFrameSize - 1;
    ++dropped;
    return false;
}

// Reads byte by byte until a frame is complete in `buffer`, which holds
// `count` bytes of it already: 0 with a frame, 1 when the window ran out (once
// more for a frame that has begun). The port waits in steps (its read's
// total time-out), so a frame's first byte may come just past the window:
// the window still ends there, and the byte is given back to the port, the
// next read's first, so that the frame it begins is whole to that read.
int gatherFrame(uint8_t* buffer, int count, uint64_t windowMs) {
    kxserial::Clock& c = clock();
    kxserial::SerialPort& p = port();
    // A port that is not open, or whose device has gone, can deliver
    // nothing: time-out at once rather than spinning through the window.
    if (portDead()) return 1;
    uint64_t start = c.nowMs();
    bool extended = false;
    for (;;) {
        uint8_t byte = 0;
        size_t got = p.read(&byte, 1);
        uint64_t now = c.nowMs();
        if (now - start > windowMs) {
            if (count == 0) {
                if (got != 0 && byte == 0x01) watchedPort().giveBack(byte);
                return 1;
            }
            if (extended) {
                discarded() += uint64_t(count);  // a frame begun and never ended
                return 1;
            }
            start = now;  // one more window for a frame that has begun
            extended = true;
        }
        if (got == 0) {
            if (portDead()) return 1;
            continue;
        }
        if (takeByte(buffer, count, byte)) return 0;
    }
}

// The modules whose answer is pending (Connection::pendingAnswers): each
// said so with a refusal with $78 (response pending), and its answer is due
// by the time kept. A module's entry goes when a frame of its own other than
// that refusal comes; one whose time has passed stays, so that a module that
// goes on saying it is pending is waited for once, until a new request is
// written.
std::map<uint8_t, uint64_t>& pendingAnswers() { return connection().pendingAnswers; }

// The latest time a pending answer is due, or `now` when none is.
uint64_t pendingUntil(uint64_t now) {
    uint64_t until = now;
    for (const auto& [module, due] : pendingAnswers()) until = std::max(until, due);
    return until;
}

// A frame read says what it says of its module: its answer pending (the
// module waited for from now on), or its own frame (no longer pending), and
// a module's answer, read wherever, that it has what it answered. True when
// the frame is a refusal with $78 that the read waits past.
bool notePending(const uint8_t* frame) {
    auto& pending = pendingAnswers();
    const uint8_t module = frame[3];
    if (!responsePending(frame)) {
        pending.erase(module);
        connection().modules.noteAnswerHeard(frame);
        return false;
    }
    if (pending.count(module) > 0) return pending[module] > clock().nowMs();
    pending[module] = clock().nowMs() + kLongWindowMs;
    return true;
}

// A framed read within `windowMs`, or, while a module's answer is pending,
// until it is due: a refusal with $78 is no frame the caller sees.
int readFrame(uint8_t* buffer, uint64_t windowMs) {
    for (;;) {
        const uint64_t now = clock().nowMs();
        if (gatherFrame(buffer, 0, std::max(windowMs, pendingUntil(now) - now)) != 0) return 1;
        if (!notePending(buffer)) return 0;
    }
}

// The identification reply: one plain read of 15 bytes. When they are not a
// frame (bytes before the reply, such as line noise, shifted it), the reading
// goes on as a framed read would, sliding to the frame; when none completes
// within the short window, the 15 bytes read stand as the reply. False when
// fewer than 15 bytes came.
bool readIdentification(uint8_t* reply) {
    if (port().read(reply, kFrameSize) < static_cast<size_t>(kFrameSize)) return false;
    uint8_t frame[kFrameSize] = {};
    int count = 0;
    for (int i = 0; i < kFrameSize; ++i)
        if (takeByte(frame, count, reply[i])) return true;  // the reply is a frame as it came
    if (gatherFrame(frame, count, kShortWindowMs) == 0) std::memcpy(reply, frame, kFrameSize);
    return true;
}

}  // namespace

LinkState& state() {
    static LinkState s;
    return s;
}

void setPortOpener(std::shared_ptr<kxserial::PortOpener> o) { openerSlot() = std::move(o); }

void setClock(std::shared_ptr<kxserial::Clock> c) { clockSlot() = std::move(c); }

void resetLinkState() {
    closePort();
    state() = LinkState{};
    openerSlot().reset();
    clockSlot().reset();
}

kxserial::Clock& clock() {
    static WatchedClock watched;
    auto& c = clockSlot();
    if (!c) c = std::make_shared<kxserial::RealClock>();
    watched.watch(*c);
    return watched;
}

bool portDead() {
    const kxserial::SerialPort& p = port();
    return !p.isOpen() || p.gone();
}

kxserial::SerialPort& port() {
    static ClosedPort closed;
    WatchedPort& watched = watchedPort();
    LinkState& s = state();
    watched.watch(s.PortHandle ? *s.PortHandle : static_cast<kxserial::SerialPort&>(closed));
    return watched;
}

void readArrived(const std::function<void(const uint8_t*)>& seen) {
    kxserial::SerialPort& p = port();
    kxserial::PortTimeouts waiting;
    if (portDead() || !p.getTimeouts(waiting)) return;
    kxserial::PortTimeouts atOnce = waiting;
    atOnce.readIntervalTimeout = 0xFFFFFFFFu;
    atOnce.readTotalTimeoutMultiplier = 0;
    atOnce.readTotalTimeoutConstant = 0;
    if (!p.setTimeouts(atOnce)) return;
    uint8_t frame[kFrameSize] = {};
    int count = 0;
    uint64_t dropped = 0;  // not the reads' damage: what comes between them
    uint8_t chunk[4 * kFrameSize];
    for (size_t got; (got = p.read(chunk, sizeof chunk)) > 0;)
        for (size_t i = 0; i < got; ++i)
            if (takeByte(frame, count, chunk[i], dropped)) {
                seen(frame);
                count = 0;
            }
    p.setTimeouts(waiting);
}

uint64_t discardedBytes() { return discarded(); }

bool responsePending(const uint8_t* frame) {
    return frame[0] == 0x01 && frame[14] == 0x04 && frame[4] == 0x7F && frame[9] == 0x78 && frame[11] == 9 &&
           serviceAsked(frame[5]);
}

bool serviceAsked(uint8_t service) { return state().ServicesAsked.test(service); }

bool notePendingAnswer(const uint8_t* frame) { return notePending(frame); }

bool answerPending() { return pendingUntil(clock().nowMs()) > clock().nowMs(); }

bool pendingLapsed() {
    const uint64_t now = clock().nowMs();
    for (const auto& [module, due] : pendingAnswers())
        if (due <= now) return true;
    return false;
}

int ReadFrameShort(uint8_t* buffer) { return readFrame(buffer, kShortWindowMs); }
int ReadFrameMedium(uint8_t* buffer) { return readFrame(buffer, kMediumWindowMs); }
int ReadFrameLong(uint8_t* buffer) { return readFrame(buffer, kLongWindowMs); }

namespace {
uint64_t& written() {
    static uint64_t n = 0;
    return n;
}
}  // namespace

void WriteFrame(const uint8_t* frame) {
    ++written();
    // A module that said its answer was pending and let its time pass is
    // waited for again only when it says so anew.
    auto& pending = pendingAnswers();
    const uint64_t now = clock().nowMs();
    for (auto it = pending.begin(); it != pending.end();) it = it->second <= now ? pending.erase(it) : std::next(it);
    // A vehicle request, functional or physical (control bytes 00 00 or 0F
    // 00): its service is one a module may refuse.
    if ((frame[12] == 0x00 || frame[12] == 0x0F) && frame[13] == 0x00) state().ServicesAsked.set(frame[4]);
    port().write(frame, kFrameSize);
}

uint64_t framesWritten() { return written(); }

int ProbeInterface() {
    kxserial::SerialPort& p = port();
    p.purge(true, false);
    WriteFrame(kIdentificationFrame);
    clock().sleepMs(100);
    uint8_t reply[kFrameSize] = {};
    if (!readIdentification(reply)) return DecodeNoTool;
    // Only a valid identification names a tool: an echo of the request (byte
    // 1 0x68), noise or a cut reply is none, and would otherwise change the
    // frames of every later request.
    if (!kxcommon::isValidIdentification(reply)) return DecodeNoTool;
    takeIdentification(reply);
    return reply[1];
}

int32_t SetComPort() {
    LinkState& s = state();
    s.ComPortMask = 0;
    // A port still held from before would otherwise be lost, and stay busy.
    closePort();
    if (std::strcmp(s.PortName, "COM") == 0) {
        for (int n = 1; n <= kLastComPort; ++n) {
            if (!openPort(comName(n))) continue;
            s.ComPortMask |= int32_t(1) << (n + 7);
            if (!configurePort()) return s.ComPortMask | DecodeNoTool;  // port stays open
            clock().sleepMs(100);
            int family = ProbeInterface();
            if (family != DecodeNoTool) return s.ComPortMask | family;
            closePort();
        }
        return s.ComPortMask | DecodeNoTool;
    }
    if (!openPort(s.PortName)) return DecodeNoTool;
    if (!configurePort()) return DecodeNoTool;  // port stays open
    clock().sleepMs(100);
    int family = ProbeInterface();
    if (family != DecodeNoTool) return family;
    closePort();
    return DecodeNoTool;
}

int32_t GetComPort() {
    LinkState& s = state();
    s.ComPortMask = 0;
    closePort();
    for (int n = 1; n <= kLastComPort; ++n) {
        if (!openPort(comName(n))) continue;
        s.ComPortMask |= int32_t(1) << (n + 7);
        if (!configurePort()) return s.ComPortMask;  // port stays open
        closePort();
    }
    return s.ComPortMask;
}

int16_t SelectedCom(int16_t comport) {
    LinkState& s = state();
    std::memset(s.PortName, 0, sizeof s.PortName);
    s.PortName[0] = 'C';
    s.PortName[1] = 'O';
    s.PortName[2] = 'M';
    s.PortName[3] = static_cast<char>(48 + comport);
    s.PortName[4] = ':';
    s.SelectedPortNumber = comport;
    return 0;
}

// The connection ends: another vehicle may be behind the tool next.
void Disconnect() {
    closePort();
    connection().forget();
}

int32_t GetKorvexa(VARIANT* KorvexaInfo) {
    SAFEARRAY* array = link::createResultArray(kFrameSize);
    kxserial::SerialPort& p = port();
    p.purge(true, true);
    WriteFrame(kIdentificationFrame);
    uint8_t reply[kFrameSize] = {};
    if (!readIdentification(reply)) {
        // KorvexaInfo is not written: the array is never handed over.
        link::discardResultArray(array);
        return DecodeNoTool;
    }
    // The caller gets the bytes as they came; the link takes the family and
    // model only from a valid identification, so that a corrupted reply does
    // not change the frames every later request is sent in.
    if (kxcommon::isValidIdentification(reply)) takeIdentification(reply);
    for (int i = 0; i < kFrameSize; ++i)
        link::putResultText(array, i,
                              std::string_view(reinterpret_cast<const char*>(reply + i), 1));
    link::storeResultArray(KorvexaInfo, array);
    return 0;
}

void SwitchKorvexa(int16_t type) {
    state().ProtocolFamily = type;
    uint8_t frame[kFrameSize] = {0x01, static_cast<uint8_t>(type), 0, 0, 0, 0, 0, 0,
                                 0,    0,                          0, 0x05, 0x00, 0x80, 0x04};
    WriteFrame(frame);
    uint8_t scratch[kFrameSize] = {};
    ReadFrameLong(scratch);
    port().read(scratch, kFrameSize);
}

void ResetKorvexa() {
    WriteFrame(kResetFrame);
    kxserial::Clock& c = clock();
    uint64_t start = c.nowMs();
    uint8_t discard[16];
    // No open port, or its device gone: there is no input to discard.
    while (!portDead() && c.nowMs() - start <= 7000) port().read(discard, sizeof discard);
}

void PlayBack(int16_t playBack) {
    if (playBack != 1) return;
    state().ProtocolFamily = 0;
    // The connection ends here; the connect back from playback reads no VIN.
    connection().forget();
}

int16_t InitOCX() { return 1; }

}  // namespace quorin::link
