// The computed parameters: 1 "Engine Power" from the recorded engine speed and
// torque codes, 2 "Current Time" from the PC's clock. Both follow the scale-only
// flag and raw value of the pending poll, which the caller passes in (the poll
// settings EngOrMet stored).
#pragma once

#include <cstdint>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::params {

// The data offset and VARIANT reference are part of the common decoder
// signature and are not used. With `scaleOnly` nonzero nothing is sent and
// `rawValue` is scaled.
int32_t DecodeComputed(kxcommon::ParameterCode code, int32_t units, int32_t& failureCounter,
                       int32_t dataOffset, uint8_t scaleOnly, int32_t rawValue, VARIANT* returnData);

// Appends "Engine Power" and "Current Time" when they decode (families 1 and 2),
// with the pending poll's scale-only flag and raw value.
void ScanComputed(SAFEARRAY* array, VARIANT* target, uint8_t scaleOnly, int32_t rawValue);

}  // namespace quorin::params
