// ResultArrays: one-dimensional, zero-based arrays of automation strings that a
// list-returning method creates on every call and hands to the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/automation/oleauto.h"

namespace quorin::link {

// Creates an array of `count` empty strings; it becomes the last ResultArray.
SAFEARRAY* createResultArray(uint32_t count);
// The array the running call created last (nullptr before the first).
SAFEARRAY* lastResultArray();
// No last ResultArray any more (the array itself is left to its owner).
void forgetLastResultArray();
// Destroys an array that was never handed to a caller; it stops being the last
// ResultArray.
void discardResultArray(SAFEARRAY* array);
// Writes element `index` from Windows-1252 text; false when the index is
// outside the array (the array is then unchanged).
bool putResultText(SAFEARRAY* array, int32_t index, std::string_view cp1252Text);
// Initialises the caller's VARIANT (no release of what it held) and stores the
// array in it as VT_ARRAY|VT_BSTR. The caller owns the array from then on.
void storeResultArray(VARIANT* target, SAFEARRAY* array);

}  // namespace quorin::link
