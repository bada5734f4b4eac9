// The enhanced decoders of the families' own tables, as the parameter poll and
// the supported-parameter scan call them. Every decoder takes the
// ParameterCode, the units flag (0 metric, other English), the caller's failure
// counter, the scale-only byte and (but the data-packet decoder, which reads
// the pending poll's raw value) the raw value; it returns a DecodeResult and
// fills the RecordBuffers only on 0.
#pragma once

#include <cstdint>

#include "common/parameters.h"

namespace quorin::tables {

using kxcommon::ParameterCode;

int32_t DecodeFamily1Mode22(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw);
int32_t DecodeFamily1DataPacket(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly);
int32_t DecodeFamily2Mode22(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw);
int32_t DecodeFamily3Command14(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw);
int32_t DecodeFamily3Command22(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw);

}  // namespace quorin::tables
