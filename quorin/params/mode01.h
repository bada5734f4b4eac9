// The generic service $01 table of families 1 and 2: 38 entries, each with its
// PID, support test, name, CategoryMask, raw value, units, scaling and text
// formats; DecodeMode01 decodes one of them, ScanMode01 scans them all. The
// family 3 generic decoders carry the same entries and reuse this table.
#pragma once

#include <cstdint>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::params {

using kxcommon::ParameterCode;

enum class Mode01Kind : uint8_t {
    Value,         // a scaled number read from A
    EngineSpeed,   // 256 x A + B
    MafFlow,       // the two-byte value the request primitive delivers
    Monitor,       // a field of PID $01
    FuelSystem1,   // A of PID $03
    FuelSystem2,   // B of PID $03, 1 to 16
    SecondaryAir,  // PID $12
    ObdSystem,     // PID $1C
    AuxInput,      // PID $1E
};

struct Mode01Scaling {
    double (*convert)(double raw);
    const char* format;
    const char* unit;  // Windows-1252
};

struct Mode01Entry {
    uint32_t field;  // the low 20 bits of the ParameterCode: 0x000pp, 0x0ss01, 0x0ss03
    uint8_t pid;     // PID requested and tested in the support bitmap
    const char* name;
    uint32_t mask;
    Mode01Kind kind;
    const char* rawFormat;
    Mode01Scaling english;  // Value, EngineSpeed, MafFlow
    Mode01Scaling metric;
    // Monitors: the supported bit in reply byte supportedByte (7 = B, 8 = C),
    // the raw value in reply byte rawByte (7 = B, 9 = D), its incomplete bit.
    uint8_t supportedByte = 0, supportedBit = 0, rawByte = 0, incompleteBit = 0;
};

constexpr int kMode01EntryCount = 38;

// The entry whose low 20 bits are `field`, or nullptr.
const Mode01Entry* findMode01Field(uint32_t field);
// The entry of a generic service $01 code 0x0110xxxx, or nullptr.
const Mode01Entry* findMode01Entry(ParameterCode code);

// Whether PID `pid` (1 to 0x20) is marked in the PID $00 bitmap of bytes 6 to 9 of `frame`.
bool bitmapHasPid(const uint8_t* frame, uint8_t pid);

// Checks of a live reply and its raw value. `frame` holds the entry's reply;
// `primitiveValue` is what the request primitive delivered. Result 0 with `raw`
// set, or 2 when a check fails.
int32_t mode01RawFromReply(const Mode01Entry& e, const uint8_t* frame, int32_t dataOffset,
                           float primitiveValue, float& raw);

// Fills the six RecordBuffers for `code` from the raw value and counts the decode.
void fillMode01Record(const Mode01Entry& e, ParameterCode code, int32_t units, float raw);

// Probe order of the generic scan (family 1; family 2 leaves out "Fuel System Test").
extern const uint32_t kMode01ScanOrder[kMode01EntryCount];

// The generic service $01 decoder.
int32_t DecodeMode01(ParameterCode code, int32_t units, int32_t& failureCounter, int32_t dataOffset,
                     uint8_t scaleOnly, float raw);

// The generic supported-parameter scan; appends the records to `array` and
// stores it in `target`. Returns 0.
int32_t ScanMode01(SAFEARRAY* array, VARIANT* target);

}  // namespace quorin::params
