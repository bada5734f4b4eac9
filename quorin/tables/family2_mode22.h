// The row shape shared by the two ranges of the family 2 service $22 table.
// Every row requests the identifier in the low 16 bits of its code; a plain row
// converts the raw value by its English or metric conversion, a row with a
// handler id of its own range does something the plain conversion cannot.
#pragma once

#include <cstdint>

#include "common/parameters.h"
#include "quorin/params/records.h"

namespace quorin::tables::family2 {

// value = ((raw * f1 * f2 * f3) + offset) * scale, evaluated left to right in
// double from the single-precision raw value. Factors of 1 are exact; an
// offset of 0 and a scale of 1 are skipped, so a raw value passes untouched.
// "raw + raw" of the tables is written as f1 = 2 (the same double exactly).
struct Family2Conversion {
    const char* unit;
    const char* format;  // "%...f" applied to the value as a double
    double f1 = 1.0;
    double f2 = 1.0;
    double f3 = 1.0;
    double offset = 0.0;
    double scale = 1.0;
};

struct Family2Mode22Entry {
    kxcommon::ParameterCode code;
    const char* name;
    uint32_t mask;              // CategoryMask constant
    Family2Conversion english;
    Family2Conversion metric;   // equal to `english` for entries with one set
    uint8_t special = 0;        // 0 plain row; else a handler id of the row's range
    // The code noted as engine speed or torque once decoded.
    params::EngineMark engine = params::EngineMark::None;
};

inline double convert(const Family2Conversion& c, double raw) {
    double x = raw * c.f1 * c.f2 * c.f3;
    if (c.offset != 0.0) x += c.offset;
    if (c.scale != 1.0) x *= c.scale;
    return x;
}

// The units flag selects English when non-zero.
inline const Family2Conversion& conversionFor(const Family2Mode22Entry& e, int32_t units) {
    return units != 0 ? e.english : e.metric;
}

}  // namespace quorin::tables::family2
