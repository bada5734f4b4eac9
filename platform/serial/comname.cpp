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

namespace {

// $QUORIN_COMn of "COMn:", or nullptr when unset or empty (or no COM name).
const char* mappedDevice(const std::string& comName) {
    int n = comNumberOf(comName);
    if (n == 0) return nullptr;
    std::string var = "QUORIN_COM" + std::to_string(n);
    const char* v = std::getenv(var.c_str());
    return v && *v ? v : nullptr;
}

}  // namespace

std::string devicePathForComName(const std::string& comName) {
    int n = comNumberOf(comName);
    if (n == 0) return {};
    if (const char* v = mappedDevice(comName)) return v;
    return "/dev/ttyS" + std::to_string(n - 1);
}

bool comNameIsMapped(const std::string& comName) { return mappedDevice(comName) != nullptr; }

}  // namespace kxserial
