// Windows-1252 single-byte text <-> UTF-16. Every byte maps to exactly one
// character and back; the five bytes Windows-1252 leaves undefined map to
// U+0081, U+008D, U+008F, U+0090 and U+009D.
#pragma once

#include <string>
#include <string_view>

namespace kxcommon {

// The byte for a character; '?' for a character the code page lacks.
unsigned char charToCp1252(char16_t ch);

std::u16string cp1252ToU16(std::string_view bytes);
std::string u16ToCp1252(std::u16string_view text);

}  // namespace kxcommon
