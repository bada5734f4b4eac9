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
    if (v.vt != (VT_ARRAY | VT_BSTR) || !v.parray) return out;
    int32_t ub = -1;
    SafeArrayGetUBound(v.parray, 1, &ub);
    for (int32_t i = 0; i <= ub; ++i) {
        BSTR b = nullptr;
        SafeArrayGetElement(v.parray, &i, &b);
        out.push_back(kxcommon::u16ToCp1252(kxauto::bstrText(b)));
        SysFreeString(b);
    }
    return out;
}

}  // namespace kxtest
