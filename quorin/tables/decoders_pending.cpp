// Decoders not built yet. Each sends nothing, makes no record and answers 2
// (not supported), so a poll of such a code is a failed poll and never reports
// success or lost communication. Remove a line here when its decoder is defined.
#include "quorin/tables/decoders.h"

namespace quorin::tables {

int32_t DecodeFamily1Mode22(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily1Mode22Continued(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily2Mode22Continued(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily1DataPacket(ParameterCode, int32_t, int32_t&, uint8_t) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily2Mode22(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily3Command14(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily3Command22(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }

// Scan lists not built yet find nothing and send nothing.
void ScanFamily1Mode22(SAFEARRAY*, VARIANT*) {}
void ScanFamily1DataPacket(SAFEARRAY*, VARIANT*) {}
void ScanFamily2Mode22(SAFEARRAY*, VARIANT*) {}
void ScanFamily3Command14(SAFEARRAY*, VARIANT*) {}
void ScanFamily3Command22(SAFEARRAY*, VARIANT*) {}

}  // namespace quorin::tables
