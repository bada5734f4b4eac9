/*
 * Builds the number texts of a record with std::to_chars, which never consults the locale.
 * formatReal parses its single conversion by hand and then adds sign and padding itself, while
 * formatClock is built on formatInt. truncToInt32 gives callers an integer whose bits they can
 * test.
 */
#include "quorin/params/format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quorin::params {

std::string formatReal(std::string_view fmt, double value) {
    size_t i = 0;
    if (i >= fmt.size() || fmt[i] != '%') return {};
    ++i;
    bool left = false, zero = false, plus = false, space = false;
    for (; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c == '-') left = true;
        else if (c == '0') zero = true;
        else if (c == '+') plus = true;
        else if (c == ' ') space = true;
        else break;
    }
    int width = 0;
    // The limit is tested before each digit, so 999 is the largest width; with "%1000f" the last 0
    // stays unread and the test for 'f' refuses the format.
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && width < 100)
        width = width * 10 + (fmt[i++] - '0');
    int precision = 6;
    if (i < fmt.size() && fmt[i] == '.') {
        ++i;
        precision = 0;
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9' && precision < 30)
            precision = precision * 10 + (fmt[i++] - '0');
    }
    if (i + 1 != fmt.size() || fmt[i] != 'f') return {};

    std::string body;
    bool negative = std::signbit(value);
    if (std::isnan(value)) {
        body = "nan";
    } else if (std::isinf(value)) {
        body = "inf";
    } else {
        // Fixed notation of a double needs at most 309 integer digits.
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, precision);
        // 309 integer digits with 100 decimals would outgrow the buffer; the text is then empty
        // rather than cut.
        if (r.ec != std::errc()) return {};
        body.assign(buf, r.ptr);
    }
    std::string sign = negative ? "-" : plus ? "+" : space ? " " : "";
    size_t len = sign.size() + body.size();
    if (static_cast<size_t>(width) <= len) return sign + body;
    size_t pad = static_cast<size_t>(width) - len;
    if (left) return sign + body + std::string(pad, ' ');
    // Zeros go between sign and digits: -2.5 with "%06.1f" gives "-002.5". Infinity and NaN get
    // blanks instead.
    if (zero && std::isfinite(value)) return sign + std::string(pad, '0') + body;
    return std::string(pad, ' ') + sign + body;
}

std::string formatInt(int64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string formatClock(uint32_t h, uint32_t m, uint32_t s) {
    auto two = [](uint32_t v) {
        std::string t = formatInt(v);
        return t.size() < 2 ? "0" + t : t;
    };
    return two(h) + ":" + two(m) + ":" + two(s);
}

int32_t truncToInt32(double value) {
    if (std::isnan(value)) return 0;
    // The limits come first because casting a double outside the int32_t range is undefined.
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace quorin::params
