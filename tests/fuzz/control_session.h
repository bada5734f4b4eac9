// The control through its dispatch interface on a test port in virtual time,
// as the program drives it: connect, identification, VIN, supported scan,
// module information, trouble codes, freeze frames, clear, MIL, live polls and
// a scale-only poll. The port's answers come from the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/serial/test_port.h"

namespace kxfuzz {

// Answers one request the control wrote (15 bytes) at virtual time now, by
// scheduling bytes on the port (or nothing).
using Answer = std::function<void(kxserial::TestPort& port, const std::vector<uint8_t>& request, uint64_t now)>;

// Steps of a session, bit i for step i; every step runs when all are set.
enum Step : uint32_t {
    kConnect = 1u << 0,         // SetComPort
    kIdentify = 1u << 1,        // GetKorvexa
    kVin = 1u << 2,             // GetVIN
    kSupported = 1u << 3,       // GetSupported
    kModuleInfo = 1u << 4,      // GetModuleInfo
    kStoredCodes = 1u << 5,     // GetDTCs, GetAndDisplayDTC
    kPendingCodes = 1u << 6,    // GetpDTCs, GetAndDisplayPDTC
    kFreezeFrames = 1u << 7,    // FrameIn and FreezeFrame for the first two codes
    kClear = 1u << 8,           // ClearDTC
    kMil = 1u << 9,             // CheckMIL
    kLivePolls = 1u << 10,      // EngOrMet and GetM22Data for the scanned codes
    kScaleOnly = 1u << 11,      // EngOrMet with the scale-only flag, GetM22Data
    kSwitches = 1u << 12,       // SwitchKorvexa to 3 and back to 1
    kReset = 1u << 13,          // ResetKorvexa
    kAllSteps = (1u << 14) - 1,
};

// Runs the steps with the control's process-wide state started afresh, then
// disconnects.
void runControlSession(uint32_t steps, const Answer& answer);

}  // namespace kxfuzz
