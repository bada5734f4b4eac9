// The computed parameters: 1 "Engine Power" from the recorded engine speed and
// torque codes, 2 "Current Time" from the PC's clock. Both follow the scale-only
// flag and raw value of the pending poll.
#pragma once

#include <cstdint>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::params {

// The data offset and VARIANT reference are part of the common decoder
// signature and are not used.
int32_t DecodeComputed(kxcommon::ParameterCode code, int32_t units, int32_t& failureCounter,
                       int32_t dataOffset, VARIANT* returnData);

// Appends "Engine Power" and "Current Time" when they decode (families 1 and 2).
void ScanComputed(SAFEARRAY* array, VARIANT* target);

}  // namespace quorin::params
