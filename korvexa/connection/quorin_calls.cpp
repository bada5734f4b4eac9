/*
 * Turns the control's COM results into plain values: failed calls become run-time errors, and
 * string arrays are read one element at a time, each checked against the array's own bounds.
 */
#include "korvexa/connection/quorin_calls.h"

#include "korvexa/shell/form17.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

int32_t callQuorin(int32_t dispid, std::vector<VARIANT> args) {
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Quorin1().call(dispid, std::move(args), &result);
    if (FAILED(hr)) kx::raise(int(hr), QStringLiteral("Automation error"));
    int32_t value = 0;
    // A result of another type, or none, leaves 0.
    if (result.vt == VT_I4) value = result.lVal;
    else if (result.vt == VT_I2) value = result.iVal;
    VariantClear(&result);
    return value;
}

QString ResultList::item(long long i) const {
    if (v_.vt != (VT_ARRAY | VT_BSTR) || !v_.parray) kx::raise(kx::vbErrTypeMismatch);
    int32_t lo = 0, hi = -1;
    SafeArrayGetLBound(v_.parray, 1, &lo);
    SafeArrayGetUBound(v_.parray, 1, &hi);
    // Checked before the narrowing to 32 bits, so a huge index cannot wrap into range.
    if (i < lo || i > hi) kx::raise(kx::vbErrSubscript);
    int32_t index = int32_t(i);
    BSTR b = nullptr;
    if (FAILED(SafeArrayGetElement(v_.parray, &index, &b))) kx::raise(kx::vbErrSubscript);
    const std::u16string s = kxauto::bstrText(b);
    // SafeArrayGetElement hands out a copy, which the caller must free.
    SysFreeString(b);
    return QString::fromStdU16String(s);
}

long long ResultList::size() const {
    if (v_.vt != (VT_ARRAY | VT_BSTR) || !v_.parray) return 0;
    int32_t lo = 0, hi = -1;
    SafeArrayGetLBound(v_.parray, 1, &lo);
    SafeArrayGetUBound(v_.parray, 1, &hi);
    return hi >= lo ? (long long)hi - lo + 1 : 0;
}

}  // namespace korvexa
