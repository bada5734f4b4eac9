// The parameter poll: EngOrMet stores what to read, GetM22Data picks the
// decoder for that ParameterCode and ProtocolFamily and returns one record in a
// fresh ResultArray of 10.
#pragma once

#include <cstdint>

#include "platform/automation/oleauto.h"

namespace quorin::services {

// Settings of the next poll, written only by EngOrMet.
struct PollSettings {
    int32_t PollUnits = 0;       // 1 English, 0 metric
    int32_t PollCode = 0;        // the ParameterCode to read
    uint8_t PollScaleOnly = 0;   // 1: send nothing, scale PollRawValue
    int32_t PollRawValue = 0;    // the raw value to scale
};

PollSettings& pollSettings();
// The pending poll as at load.
void resetPollState();

// The decoder group GetM22Data chooses for a ParameterCode in a protocol
// family: 1, 2 or 3, or 0 when the code falls into none.
int pollGroup(int32_t family, uint32_t code);

void EngOrMet(int32_t type, int32_t PIDin, int32_t ScaleOrNot, int32_t RawDataIn);
int32_t GetM22Data(VARIANT* returnData);

}  // namespace quorin::services
