/*
 * Creates, fills and hands over BSTR arrays, and keeps a plain pointer to the one created last.
 * That pointer owns nothing, so whoever destroys or gives away the array must see that it does not
 * outlive it.
 */
#include "quorin/link/result_array.h"

#include <string>

#include "common/cp1252.h"

namespace quorin::link {

namespace {
SAFEARRAY* g_lastResultArray = nullptr;
}

SAFEARRAY* createResultArray(uint32_t count) {
    g_lastResultArray = SafeArrayCreateVector(VT_BSTR, 0, count);
    return g_lastResultArray;
}

SAFEARRAY* lastResultArray() { return g_lastResultArray; }

void forgetLastResultArray() { g_lastResultArray = nullptr; }

void discardResultArray(SAFEARRAY* array) {
    if (!array) return;
    // Cleared before the destroy, so that lastResultArray never returns the array destroyed here.
    if (g_lastResultArray == array) g_lastResultArray = nullptr;
    SafeArrayDestroy(array);
}

bool putResultText(SAFEARRAY* array, int32_t index, std::string_view cp1252Text) {
    if (!array) return false;
    std::u16string text = kxcommon::cp1252ToU16(cp1252Text);
    BSTR b = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    HRESULT hr = SafeArrayPutElement(array, &index, b);
    SysFreeString(b);  // the array keeps its own copy
    return hr == S_OK;
}

void storeResultArray(VARIANT* target, SAFEARRAY* array) {
    if (!target) return;
    // VariantInit releases nothing, so a value the VARIANT still held would leak.
    VariantInit(target);
    target->vt = VT_ARRAY | VT_BSTR;
    target->parray = array;
}

}  // namespace quorin::link
