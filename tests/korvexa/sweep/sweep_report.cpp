// A finding of the fault sweep as one line of its report.
#include "tests/korvexa/sweep/sweep.h"

#include <cstdio>

namespace kxsweep {

std::string hexFrame(const std::array<uint8_t, 15>& frame) {
    std::string out;
    char buf[4];
    for (uint8_t b : frame) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

std::string Finding::line() const {
    auto flat = [](QString s) { return s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(); };
    return command + '\t' + shapeName(shape) + '\t' + std::to_string(n) + '\t' + frame + '\t' + flat(problem.what) +
           '\t' + flat(problem.detail);
}

}  // namespace kxsweep
