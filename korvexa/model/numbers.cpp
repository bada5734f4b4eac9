/*
 * Turns text into a finite double; a conversion that throws and one that gives infinity or NaN
 * both answer nullopt.
 */
#include "korvexa/model/numbers.h"

#include <cmath>

#include "platform/runtime/vberror.h"

namespace korvexa {

std::optional<double> numericValue(const QString& text) {
    try {
        const double v = kx::toDouble(text);
        if (std::isfinite(v)) return v;
    } catch (const kx::VbError&) {
    }
    return std::nullopt;
}

}  // namespace korvexa
