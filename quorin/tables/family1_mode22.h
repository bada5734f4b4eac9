// The row shape shared by the two ranges of the family 1 service $22 table.
// A row holds one entry's constants; entries that choose by StoredVin or by the
// raw value carry a handler id of their own range instead of (or on top of)
// the plain conversion.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/parameters.h"
#include "quorin/params/records.h"

namespace quorin::tables::family1 {

// How a conversion turns the raw value into the value (all in double, from
// the single-precision raw value; constants held in single precision are
// written as float literals in the tables and widen exactly):
//   Linear:     ((raw + add) * factor + offset) * scale
//   Reverse:    ((add - raw) * factor + offset) * scale
//   Whole:      ((whole(raw) + add) * factor + offset) * scale, whole = cut toward zero
//   Reciprocal: factor / raw, and the raw value itself when it is 0
// `add` and `offset` of 0 are skipped, so a raw value passes through untouched.
enum class ConvKind : uint8_t { Linear, Reverse, Whole, Reciprocal };

struct Family1Conversion {
    const char* unit;
    const char* format;  // "%...f" applied to the value as a double
    double factor = 1.0;
    double add = 0.0;
    double offset = 0.0;
    double scale = 1.0;
    ConvKind kind = ConvKind::Linear;
};

struct Family1Mode22Entry {
    kxcommon::ParameterCode code;
    const char* name;
    uint32_t mask;              // CategoryMask constant
    Family1Conversion english;
    Family1Conversion metric;   // equal to `english` for entries with one set
    uint8_t count = 1;          // amount added to DecodedCount by a decode
    uint8_t special = 0;        // 0 plain row; else a handler id of the row's range
    // The code noted as engine speed or torque once decoded.
    params::EngineMark engine = params::EngineMark::None;
};

inline double convert(const Family1Conversion& c, float raw) {
    const double r = raw;
    double x;
    switch (c.kind) {
    case ConvKind::Reciprocal:
        return r == 0.0 ? r : c.factor / r;
    case ConvKind::Reverse:
        x = c.add - r;
        break;
    case ConvKind::Whole:
        x = std::trunc(r);
        if (c.add != 0.0) x += c.add;
        break;
    case ConvKind::Linear:
    default:
        x = r;
        if (c.add != 0.0) x += c.add;
        break;
    }
    x *= c.factor;
    if (c.offset != 0.0) x += c.offset;
    if (c.scale != 1.0) x *= c.scale;
    return x;
}

}  // namespace quorin::tables::family1
