// The serial link to the scan tool: the port, the 15-byte frames, the framed
// reads with their windows, the identification probe and the link methods.
// The port's state is process-wide: one scan tool per process. What one
// connection with the vehicle keeps is in its own object (connection.h).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/automation/oleauto.h"
#include "platform/serial/clock.h"
#include "platform/serial/port.h"

namespace quorin::link {

constexpr int kFrameSize = 15;

struct LinkState {
    char PortName[8] = {'C', 'O', 'M', 0, 0, 0, 0, 0};  // "COM" until SelectedCom
    int16_t SelectedPortNumber = 0;
    std::unique_ptr<kxserial::SerialPort> PortHandle;  // the open port, or none
    int32_t ComPortMask = 0;
    int32_t ProtocolFamily = 0;
    int32_t InterfaceModelCode = 0;
    // A service $01 PID the vehicle answered since the port was opened (the
    // MIL status), or -1: a request a scan may ask again to see whether the
    // vehicle still answers the service (ScanWatch, requests.h).
    int16_t AnsweredMode01Pid = -1;
    // The services of the vehicle requests written on this port: a refusal
    // naming another is no reply to any request.
    std::bitset<256> ServicesAsked;
};

// Process-wide link state.
LinkState& state();

// The port layer and the clock: the POSIX opener and the real clock unless a
// test sets others (before the first call into the link).
void setPortOpener(std::shared_ptr<kxserial::PortOpener> opener);
void setClock(std::shared_ptr<kxserial::Clock> clock);
// The link as at load: the port closed, the state's values of load, and the
// POSIX opener and the real clock again (the connection's records are
// Connection's, connection.h).
void resetLinkState();
// The clock set, and the open port or a closed stand-in on which every
// operation is harmless; both watched, so that a call's long waits are told
// to the host (call_watch.h).
kxserial::Clock& clock();
kxserial::SerialPort& port();
// True when no port is open or the open port's device has gone (hung up,
// unplugged): no exchange can succeed, and none is tried again.
bool portDead();

// The bytes read since load that made no frame: noise before a frame, a
// frame cut short or broken. A reading compares it before and after to see
// whether a reply came damaged.
uint64_t discardedBytes();
// A vehicle's refusal with $78 (response pending) of a service asked on this
// port: its module has the request in hand, and its answer is to come within
// the long window. One naming a service never asked promises nothing: it is a
// reply damaged on the way (another request's echo), read as such.
bool responsePending(const uint8_t* frame);
// Whether a vehicle request of service `service` was written on this port.
bool serviceAsked(uint8_t service);
// The framed reads' windows. A module that answers later than the short one
// is slow; the long one is what a module may take (a pending answer's too).
constexpr uint64_t kShortWindowMs = 200;
constexpr uint64_t kMediumWindowMs = 500;
constexpr uint64_t kLongWindowMs = 5000;
// Framed reads (windows short, medium, long): 0 with a complete frame in buffer, 1 on time-out.
// A refusal with $78 is read past, and its module's answer waited for up to
// the long window from it, whatever the read's own window; a module that goes
// on sending it after that is not waited for again until the next request.
// A module's answer read says that it has what it answered
// (CarModules::noteAnswerHeard), however late it comes.
int ReadFrameShort(uint8_t* buffer);
int ReadFrameMedium(uint8_t* buffer);
int ReadFrameLong(uint8_t* buffer);
// The frames that have come since the last read and are not read yet, read
// now without waiting, each given to `seen` in the order they came; bytes
// that make no whole frame are dropped (no reply's damage). A request's try
// reads them before it clears the receive buffer, so that a slow module's
// frames that came between the reads are heard.
void readArrived(const std::function<void(const uint8_t*)>& seen);
// Writes one 15-byte frame to the port.
void WriteFrame(const uint8_t* frame);
// A frame read by other means than the framed reads (a plain read of 15
// bytes), taken as they take one: true when it is a refusal with $78 to be
// read past, its module's answer waited for by the framed reads from now on.
bool notePendingAnswer(const uint8_t* frame);
// A module's answer is pending and not yet due.
bool answerPending();
// A module's answer was pending and its time has passed with no frame of it:
// the reads since the last request written waited it out.
bool pendingLapsed();
// The frames written since load: an exchange compares it to see whether
// anything else was asked meanwhile.
uint64_t framesWritten();
// Identification exchange: the protocol family of a valid identification
// (family and model are then taken), or DecodeNoTool (9) for no interface (no
// reply, an echo of the request, or any reply that is no identification).
int ProbeInterface();

// Dispatch methods owned by the link.
int32_t SetComPort();
int32_t GetComPort();
int16_t SelectedCom(int16_t comport);
// Closes the link; the connection ends (what the modules answered is forgotten).
void Disconnect();
// Identification exchange: 0 with a ResultArray of 15 one-character strings
// stored in KorvexaInfo, or DecodeNoTool (KorvexaInfo untouched).
int32_t GetKorvexa(VARIANT* KorvexaInfo);
void SwitchKorvexa(int16_t type);
void ResetKorvexa();
void PlayBack(int16_t playBack);
int16_t InitOCX();

}  // namespace quorin::link
