// The enhanced decoders of the families' own tables, as the parameter poll and
// the supported-parameter scan call them. Every decoder takes the
// ParameterCode, the units flag (0 metric, other English), the caller's failure
// counter, the scale-only byte and the raw value that a scale-only decode
// scales (the pending poll's); it returns a DecodeResult and fills the
// RecordBuffers only on 0.
#pragma once

#include <cstdint>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::tables {

using kxcommon::ParameterCode;

int32_t DecodeFamily1Mode22(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw);
// Second ranges: the first-range decoders pass every code they do not know on.
int32_t DecodeFamily1Mode22Continued(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly,
                                     float raw);
int32_t DecodeFamily2Mode22Continued(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly,
                                     float raw);
int32_t DecodeFamily1DataPacket(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly,
                                float raw);
int32_t DecodeFamily2Mode22(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw);
int32_t DecodeFamily3Command14(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw);
int32_t DecodeFamily3Command22(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw);

// The enhanced scan lists: each clears the receive and transmit buffers, tries
// its codes in order (units 1, scale-only 0, raw 0) and appends the record of
// every code that decodes.
void ScanFamily1Mode22(SAFEARRAY* array, VARIANT* target);
void ScanFamily1DataPacket(SAFEARRAY* array, VARIANT* target);
void ScanFamily2Mode22(SAFEARRAY* array, VARIANT* target);
void ScanFamily3Command14(SAFEARRAY* array, VARIANT* target);
void ScanFamily3Command22(SAFEARRAY* array, VARIANT* target);

// Every table's category words back to zero, as at load.
void resetCategoryWords();
// The same for one table file each (resetCategoryWords calls them all).
void resetFamily1Mode22AWords();
void resetFamily1Mode22BWords();
void resetFamily1DataPacketWords();
void resetFamily2Mode22AWords();
void resetFamily2Mode22BWords();
void resetFamily3CommandWords();

}  // namespace quorin::tables
