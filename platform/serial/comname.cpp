#include <cstdlib>
#include <string>

#include "platform/serial/port.h"

namespace kxserial {

int comNumberOf(const std::string& comName) {
    // "COMn" or "COMn:", letters in either case, n a single digit 1 to 9.
    if (comName.size() != 4 && comName.size() != 5) return 0;
    if (comName.size() == 5 && comName[4] != ':') return 0;
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (up(comName[0]) != 'C' || up(comName[1]) != 'O' || up(comName[2]) != 'M') return 0;
    char d = comName[3];
    if (d < '1' || d > '9') return 0;
    return d - '0';
}

std::string devicePathForComName(const std::string& comName) {
    int n = comNumberOf(comName);
    if (n == 0) return {};
    std::string var = "QUORIN_COM" + std::to_string(n);
    if (const char* v = std::getenv(var.c_str()); v && *v) return v;
    return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace kxserial
