// The strings of a ResultArray as Windows-1252 texts, for tests of the control.
#pragma once

#include <string>
#include <vector>

#include "common/cp1252.h"
#include "platform/automation/dispatch.h"

namespace kxtest {

// Every element of a VT_ARRAY|VT_BSTR variant; empty when it holds no array.
inline std::vector<std::string> textsOf(const VARIANT& v) {
    std::vector<std::string> out;
    for (const std::u16string& s : kxauto::stringArrayElements(v)) out.push_back(kxcommon::u16ToCp1252(s));
    return out;
}

}  // namespace kxtest
