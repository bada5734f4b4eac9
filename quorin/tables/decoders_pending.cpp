// Decoders not built yet. Each sends nothing, makes no record and answers 2
// (not supported), so a poll of such a code is a failed poll and never reports
// success or lost communication. Remove a line here when its decoder is defined.
#include "quorin/params/family3.h"
#include "quorin/tables/decoders.h"

namespace quorin::tables {

int32_t DecodeFamily1Mode22(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily1DataPacket(ParameterCode, int32_t, int32_t&, uint8_t) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily2Mode22(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily3Command14(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }
int32_t DecodeFamily3Command22(ParameterCode, int32_t, int32_t&, uint8_t, float) { return kxcommon::DecodeNotSupported; }

}  // namespace quorin::tables

namespace quorin::params {

int32_t DecodeFamily3Mode01(kxcommon::ParameterCode, int32_t, int32_t&, int32_t, uint8_t, float, uint8_t*) {
    return kxcommon::DecodeNotSupported;
}
int32_t DecodeFamily3Command36(kxcommon::ParameterCode, int32_t, int32_t&, int32_t, uint8_t, float) {
    return kxcommon::DecodeNotSupported;
}

}  // namespace quorin::params
