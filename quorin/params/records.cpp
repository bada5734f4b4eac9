/*
 * Keeps the one shared record and the scan state, and copies the record into the result array.
 * Decoders fill the buffers through setRecord; a scan then calls an emit function with the index
 * just past the record's last element. As there is a single set of buffers, filling and emitting
 * must alternate. resetRecords starts everything afresh, including the link layer's note of the
 * last result array.
 */
#include "quorin/params/records.h"

#include <cstring>

#include "quorin/link/result_array.h"

namespace quorin::params {

namespace {

RecordBuffers g_buffers;
ParamState g_state;

struct Slot {
    char* data;
    size_t width;
};

// The widths come from the arrays themselves, so resizing a buffer needs no change here. A field
// not named falls to the raw buffer.
Slot slot(RecordField field) {
    switch (field) {
    case kxcommon::RecCode: return {g_buffers.code, sizeof g_buffers.code};
    case kxcommon::RecCategory: return {g_buffers.category, sizeof g_buffers.category};
    case kxcommon::RecName: return {g_buffers.name, sizeof g_buffers.name};
    case kxcommon::RecUnit: return {g_buffers.unit, sizeof g_buffers.unit};
    case kxcommon::RecValue: return {g_buffers.value, sizeof g_buffers.value};
    default: return {g_buffers.raw, sizeof g_buffers.raw};
    }
}

// Whether elements end-6 .. end-1 all lie inside the array.
bool recordFits(SAFEARRAY* array, int32_t end) {
    int32_t lb = 0, ub = -1;
    if (!array || SafeArrayGetLBound(array, 1, &lb) != S_OK || SafeArrayGetUBound(array, 1, &ub) != S_OK)
        return false;
    // With bounds 0 to 11, an end of 12 fits as elements 6 to 11, while 18 does not.
    return end - kxcommon::RecordFieldCount >= lb && end - 1 <= ub;
}

void emit(SAFEARRAY* array, VARIANT* target, int32_t end, bool zeroBlank) {
    // Whole records only: a record that would run past the array's end is
    // dropped entirely rather than cut after its first elements.
    if (recordFits(array, end)) {
        for (int f = 0; f < kxcommon::RecordFieldCount; ++f) {
            std::string_view text = recordText(static_cast<RecordField>(f));
            // Only a text of exactly one blank is replaced, in whichever field it stands; the
            // buffer itself keeps the blank.
            if (zeroBlank && text == " ") text = "0";
            link::putResultText(array, end - kxcommon::RecordFieldCount + f, text);
        }
    }
    // The array is stored even when the record was dropped.
    link::storeResultArray(target, array);
}

}  // namespace

RecordBuffers& recordBuffers() { return g_buffers; }
ParamState& paramState() { return g_state; }

void resetRecords() {
    g_buffers = RecordBuffers{};
    g_state = ParamState{};
    link::forgetLastResultArray();
}

void setRecordText(RecordField field, std::string_view text) {
    // The last byte is kept for the terminator, so longer text is cut to width - 1 characters.
    Slot s = slot(field);
    size_t n = text.size() < s.width - 1 ? text.size() : s.width - 1;
    std::memcpy(s.data, text.data(), n);
    // Clearing the rest removes the tail of a longer earlier text.
    std::memset(s.data + n, 0, s.width - n);
}

std::string_view recordText(RecordField field) {
    Slot s = slot(field);
    return std::string_view(s.data, strnlen(s.data, s.width));
}

void setRecord(std::string_view code, std::string_view category, std::string_view name,
               std::string_view unit, std::string_view value, std::string_view raw) {
    setRecordText(kxcommon::RecCode, code);
    setRecordText(kxcommon::RecCategory, category);
    setRecordText(kxcommon::RecName, name);
    setRecordText(kxcommon::RecUnit, unit);
    setRecordText(kxcommon::RecValue, value);
    setRecordText(kxcommon::RecRaw, raw);
}

void noteEngineSpeedCode(int32_t code) {
    // The first code noted since the last reset stays; later ones are ignored.
    if (g_state.EngineSpeedCode == 0) g_state.EngineSpeedCode = code;
}

void noteEngineTorqueCode(int32_t code) {
    if (g_state.EngineTorqueCode == 0) g_state.EngineTorqueCode = code;
}

void noteEngineCode(EngineMark mark, int32_t code) {
    if (mark == EngineMark::Speed) noteEngineSpeedCode(code);
    else if (mark == EngineMark::Torque) noteEngineTorqueCode(code);
}

void EmitParameterRecord(SAFEARRAY* array, VARIANT* target, int32_t end) {
    emit(array, target, end, false);
}

void EmitParameterRecordZeroBlank(SAFEARRAY* array, VARIANT* target, int32_t end) {
    emit(array, target, end, true);
}

}  // namespace quorin::params
