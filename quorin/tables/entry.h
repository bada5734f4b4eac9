// The frame every entry of the enhanced tables follows once its request has
// succeeded, and the frame of their scan lists.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::tables {

using kxcommon::ParameterCode;

// Writes the record of one decoded entry: the category word takes the entry's
// mask (the word is the entry's own, zero at load and never cleared) and is
// printed "%d"; the code in decimal; the name; the raw text "%9.0f" of `raw`;
// the unit and value texts as given. Does not count the decode.
void writeEntryRecord(ParameterCode code, uint32_t& categoryWord, uint32_t mask, std::string_view name,
                      float raw, std::string_view unit, std::string_view valueText);

// The same with a raw text of the entry's own.
void writeEntryRecordRawText(ParameterCode code, uint32_t& categoryWord, uint32_t mask, std::string_view name,
                             std::string_view rawText, std::string_view unit, std::string_view valueText);

// printf-style "%...f" of a value, "." as decimal separator whatever the locale.
std::string valueText(const char* format, double value);

// DecodedCount += n.
void countDecodes(int n = 1);

// A scan list: purges the receive, then the transmit buffer; offers each code
// in order to `decode` (which gets the code and a failure counter of the
// scan's own and returns a DecodeResult); after 0 appends the record with the
// plain or the zero-blank emitter.
using ScanDecoder = std::function<int32_t(ParameterCode code, int32_t& failureCounter)>;
void runScanList(SAFEARRAY* array, VARIANT* target, const ParameterCode* codes, size_t count,
                 const ScanDecoder& decode, bool zeroBlank = false);

}  // namespace quorin::tables
