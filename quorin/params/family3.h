// The generic service $01 entries reached over the two family 3 transports:
// requests over the plain link (codes 0x2310xxxx) and through command $36
// (codes 0x33F0xxxx). Same entries and contract as DecodeMode01; the plain-link
// decoder takes a 15-byte frame as well (the bitmap frame during a scan, the
// freeze-frame reply with a non-zero data offset).
#pragma once

#include <cstdint>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::params {

int32_t DecodeFamily3Mode01(kxcommon::ParameterCode code, int32_t units, int32_t& failureCounter,
                            int32_t dataOffset, uint8_t scaleOnly, float raw, uint8_t* frame);
int32_t DecodeFamily3Command36(kxcommon::ParameterCode code, int32_t units, int32_t& failureCounter,
                               int32_t dataOffset, uint8_t scaleOnly, float raw);

// The family 3 generic scans: append the records of the entries that decode,
// copying each into `array` and storing the array in `target`; both leave
// ScanMode set. ScanFamily3Mode01 returns 0; ScanFamily3Command36 returns 3 when
// the interface has no command $36 (its first request got a one-byte reply),
// otherwise 0.
int32_t ScanFamily3Mode01(SAFEARRAY* array, VARIANT* target);
int32_t ScanFamily3Command36(SAFEARRAY* array, VARIANT* target);

}  // namespace quorin::params
