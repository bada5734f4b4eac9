// Number formatting for record texts. Always "." as the decimal separator,
// whatever the process locale (the host's toolkit sets it at start-up), and
// never more than the caller's buffer can take.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorin::params {

// Formats one real with a printf-style conversion "%[-][0][+][ ][width][.precision]f"
// (precision 6 when not given). A format it does not understand gives "".
std::string formatReal(std::string_view fmt, double value);

// Signed decimal, as "%d".
std::string formatInt(int64_t value);

// Two-digit unsigned fields "%02u:%02u:%02u".
std::string formatClock(uint32_t h, uint32_t m, uint32_t s);

// Real to 32-bit integer by truncation, saturating at the type's limits;
// NaN gives 0.
int32_t truncToInt32(double value);

}  // namespace quorin::params
