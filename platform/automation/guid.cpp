/*
 * Converts GUIDs to text and back; both directions take the digits most significant first, so text
 * parsed here prints back the same apart from case and braces.
 */
#include "platform/automation/guid.h"

#include <cstdio>

namespace kxauto {

std::string guidToString(const GUID& g) {
    // The text takes 38 characters and the terminating null one more.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::optional<GUID> guidFromString(const std::string& text) {
    std::string s = text;
    // Braces come off only as a pair; a lone one leaves 37 characters, which the next check
    // refuses.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
    if (s.size() != 36) return std::nullopt;
    // Hex digits in 8-4-4-4-12 groups.
    uint8_t bytes[16];
    int n = 0;
    // Each pass takes one hyphen or two digits. All groups have even length, so a pair never runs
    // into a hyphen's place or past the end, and the 32 digits fill bytes exactly.
    for (size_t i = 0; i < s.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (s[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int v = 0;
        for (int k = 0; k < 2; ++k, ++i) {
            const char c = s[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return std::nullopt;
            v = v * 16 + d;
        }
        bytes[n++] = static_cast<uint8_t>(v);
    }
    GUID g{};
    // Shifts, not a memory copy, keep the value independent of the host's byte order: "00020400"
    // gives 0x00020400.
    g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}

}  // namespace kxauto
