// Parameter records: the process-wide RecordBuffers in which a decoder builds
// one record, the counters and flags that decoders and scans share, and the
// two emitters that copy a finished record into a ResultArray.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::params {

using kxcommon::RecordField;

// Six Windows-1252 texts, each zero-terminated and at most its width less one.
struct RecordBuffers {
    char code[kxcommon::RecordFieldWidth[kxcommon::RecCode]] = {};
    char category[kxcommon::RecordFieldWidth[kxcommon::RecCategory]] = {};
    char name[kxcommon::RecordFieldWidth[kxcommon::RecName]] = {};
    char unit[kxcommon::RecordFieldWidth[kxcommon::RecUnit]] = {};
    char value[kxcommon::RecordFieldWidth[kxcommon::RecValue]] = {};
    char raw[kxcommon::RecordFieldWidth[kxcommon::RecRaw]] = {};
};

// Counters and flags shared by the decoders and scans.
struct ParamState {
    int32_t RecordWriteIndex = 0;  // strings written into the current ResultArray
    bool ScanMode = false;         // a supported-parameter scan runs
    int32_t DecodedCount = 0;      // successful decodes since load, never reset
    int32_t EngineSpeedCode = 0;   // first engine speed code decoded, set only while 0
    int32_t EngineTorqueCode = 0;  // first engine torque code decoded, set only while 0
};

RecordBuffers& recordBuffers();
ParamState& paramState();
// The RecordBuffers, the counters and flags, and the last ResultArray as at
// load (the arrays handed over belong to their callers and stay).
void resetRecords();

// Writes one record text, cut to the buffer's width.
void setRecordText(RecordField field, std::string_view text);
std::string_view recordText(RecordField field);

// Writes all six texts (the order of a ParameterRecord).
void setRecord(std::string_view code, std::string_view category, std::string_view name,
               std::string_view unit, std::string_view value, std::string_view raw);

// Records `code` as the engine speed / torque code unless one is recorded.
void noteEngineSpeedCode(int32_t code);
void noteEngineTorqueCode(int32_t code);

// A table row's mark: its code, once decoded, is noted as the engine speed
// or the engine torque code.
enum class EngineMark : uint8_t { None, Speed, Torque };
// Notes `code` as the mark says (nothing for None).
void noteEngineCode(EngineMark mark, int32_t code);

// Copies the RecordBuffers into elements end-6 .. end-1 of `array` (a record
// that does not fit whole is dropped), then stores the array in `target`.
void EmitParameterRecord(SAFEARRAY* array, VARIANT* target, int32_t end);
// The same, but a text that is exactly " " is written as "0".
void EmitParameterRecordZeroBlank(SAFEARRAY* array, VARIANT* target, int32_t end);

}  // namespace quorin::params
