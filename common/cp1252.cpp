/*
 * Converts text one unit at a time, with a single 32-entry table covering 0x80 to 0x9F; outside
 * that range byte and character have equal values. Decoding indexes the table and encoding
 * searches it, so a change to an entry affects both directions.
 */
#include "common/cp1252.h"

namespace kxcommon {

namespace {
// 0x80-0x9F; the undefined positions map to the C1 control of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t cp1252ToChar(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return static_cast<char16_t>(byte);
}
}  // namespace

unsigned char charToCp1252(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
    // Finds the table position: U+20AC sits at index 0 and gives 0x80.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

std::u16string cp1252ToU16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) out.push_back(cp1252ToChar(static_cast<unsigned char>(c)));
    return out;
}

std::string u16ToCp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(static_cast<char>(charToCp1252(c)));
    return out;
}

}  // namespace kxcommon
