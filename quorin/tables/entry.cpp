/*
 * Turns decoded table entries into parameter records and runs scan lists over many codes. A
 * decoder counts its decode and fills in its record through the helpers here; runScanList then
 * advances the write index in the shared ParamState and emits the record to the caller's array and
 * target. The category words that the records print live with the individual tables and are zeroed
 * together.
 */
#include "quorin/tables/entry.h"

#include "quorin/link/link.h"
#include "quorin/params/format.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"

namespace quorin::tables {

using namespace quorin::params;

void writeEntryRecordRawText(ParameterCode code, uint32_t& categoryWord, uint32_t mask, std::string_view name,
                             std::string_view rawText, std::string_view unit, std::string_view valueText) {
    categoryWord |= mask;
    // The cast makes a word with its top bit set print as negative: 0x81000000 gives -2130706432.
    setRecord(formatInt(code), formatInt(static_cast<int32_t>(categoryWord)), name, unit, valueText, rawText);
}

void writeEntryRecord(ParameterCode code, uint32_t& categoryWord, uint32_t mask, std::string_view name,
                      float raw, std::string_view unit, std::string_view valueText) {
    writeEntryRecordRawText(code, categoryWord, mask, name, formatReal("%9.0f", raw), unit, valueText);
}

std::string valueText(const char* format, double value) { return formatReal(format, value); }

void countDecodes(int n) { paramState().DecodedCount += n; }

void runScanList(SAFEARRAY* array, VARIANT* target, const ParameterCode* codes, size_t count,
                 const ScanDecoder& decode, bool zeroBlank) {
    link::port().purge(true, false);
    link::port().purge(false, true);
    ParamState& st = paramState();
    for (size_t i = 0; i < count; ++i) {
        int32_t failures = 0;
        if (decode(codes[i], failures) != kxcommon::DecodeOk) continue;
        // The index moves only after a successful decode, so failed codes leave no gap.
        st.RecordWriteIndex += kxcommon::RecordFieldCount;
        if (zeroBlank) EmitParameterRecordZeroBlank(array, target, st.RecordWriteIndex);
        else EmitParameterRecord(array, target, st.RecordWriteIndex);
    }
}

void resetCategoryWords() {
    resetFamily1Mode22AWords();
    resetFamily1Mode22BWords();
    resetFamily1DataPacketWords();
    resetFamily2Mode22AWords();
    resetFamily2Mode22BWords();
    resetFamily3CommandWords();
}

}  // namespace quorin::tables
