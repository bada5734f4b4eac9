// Automation strings, VARIANTs and one-dimensional SAFEARRAYs.
#include "platform/automation/oleauto.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <string>

// ---------------------------------------------------------------- strings

namespace {

// Layout of a string block: uint32 byte length, the characters, a NUL character.
constexpr size_t kPrefix = sizeof(uint32_t);

// The string must be non-null and come from SysAllocStringLen, since this steps back four bytes
// from the text to reach the stored length.
uint32_t* lengthSlot(BSTR text) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

}  // namespace

// Counts up to the first NUL, so text with embedded NULs is cut there and has to go through
// SysAllocStringLen instead.
KXAUTO_API BSTR SysAllocString(const char16_t* text) {
    if (!text) return nullptr;
    uint32_t n = 0;
    while (text[n]) ++n;
    return SysAllocStringLen(text, n);
}

// The pointer handed out lies four bytes into the malloc block, so a string must be released with
// SysFreeString, not free. Five characters take 4 + 10 + 2 = 16 bytes, with 10 stored as the
// length.
KXAUTO_API BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
    if (length > 0x7FFFFFFEu) return nullptr;  // byte length must fit in 32 bits
    const size_t bytes = size_t(length) * sizeof(char16_t);
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
    if (!block) return nullptr;
    const uint32_t stored = static_cast<uint32_t>(bytes);
    std::memcpy(block, &stored, kPrefix);
    BSTR s = reinterpret_cast<BSTR>(block + kPrefix);
    // A null text gives a zeroed string of the requested length that the caller can fill in place.
    // Embedded NULs are copied too, because the copy goes by length and not by terminator.
    if (text)
        std::memcpy(s, text, bytes);
    else
        std::memset(s, 0, bytes);
    s[length] = u'\0';
    return s;
}

KXAUTO_API void SysFreeString(BSTR text) {
    if (text) std::free(lengthSlot(text));
}

KXAUTO_API uint32_t SysStringByteLen(BSTR text) {
    if (!text) return 0;
    uint32_t n;
    std::memcpy(&n, lengthSlot(text), sizeof n);
    return n;
}

KXAUTO_API uint32_t SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(char16_t); }

// ---------------------------------------------------------------- arrays

namespace {

// An array block: the element type sits in the four bytes just before the
// SAFEARRAY (FADF_HAVEVARTYPE), as the public convention places it.
struct ArrayBlock {
    // Fills the gap that alignment would leave: with 8-byte pointers sa starts at offset 8, and
    // this field pushes vt to offset 4, right before it. Without it vt would sit at offset 0.
    uint32_t reserved;
    uint32_t vt;
    SAFEARRAY sa;
};
static_assert(offsetof(ArrayBlock, sa) - offsetof(ArrayBlock, vt) == 4);

// Valid just for arrays made by SafeArrayCreateVector. The result is also the pointer calloc
// returned, which is what SafeArrayDestroy has to free.
ArrayBlock* blockOf(SAFEARRAY* a) {
    return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(a) - offsetof(ArrayBlock, sa));
}

// Doubles as the list of supported element types: SafeArrayCreateVector and validType both read 0
// as "not supported". A new type that owns memory also needs a branch in clearElements and in the
// put and get functions.
size_t elementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I2: return sizeof(int16_t);
        case VT_BOOL: return sizeof(int16_t);
        case VT_I4: return sizeof(int32_t);
        case VT_R4: return sizeof(float);
        case VT_R8: return sizeof(double);
        case VT_BSTR: return sizeof(BSTR);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

// Ownership is decided by these feature bits, not by the stored type. If creation did not set
// them, strings and VARIANTs would be copied and dropped as raw bytes.
bool holdsBstr(const SAFEARRAY* a) { return a->fFeatures & FADF_BSTR; }
bool holdsVariant(const SAFEARRAY* a) { return a->fFeatures & FADF_VARIANT; }

// Address of the element at `index`, or nullptr when it lies outside the bounds.
void* elementAt(SAFEARRAY* a, const int32_t* index) {
    if (!a || !index || a->cDims != 1) return nullptr;
    // The subtraction needs 64 bits: index 2147483647 with lower bound -1 gives 2147483648. With
    // lower bound 1 and three elements, index 3 has offset 2 and passes, index 4 has offset 3 and
    // is refused.
    const int64_t off = int64_t(*index) - a->rgsabound[0].lLbound;
    if (off < 0 || off >= int64_t(a->rgsabound[0].cElements)) return nullptr;
    return static_cast<char*>(a->pvData) + size_t(off) * a->cbElements;
}

// Frees what the elements own and zeroes them.
void clearElements(SAFEARRAY* a) {
    const uint32_t n = a->rgsabound[0].cElements;
    // Numeric elements match neither branch and are left as they are. A VARIANT element may hold
    // an array itself, in which case VariantClear comes back here through SafeArrayDestroy.
    if (holdsBstr(a)) {
        BSTR* p = static_cast<BSTR*>(a->pvData);
        for (uint32_t i = 0; i < n; ++i) {
            SysFreeString(p[i]);
            p[i] = nullptr;
        }
    } else if (holdsVariant(a)) {
        VARIANT* p = static_cast<VARIANT*>(a->pvData);
        for (uint32_t i = 0; i < n; ++i) VariantClear(&p[i]);
    }
}

}  // namespace

KXAUTO_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count) {
    const size_t size = elementSize(vt);
    if (size == 0) return nullptr;
    if (count > 0 && size_t(count) > SIZE_MAX / size) return nullptr;
    // The last index has to fit in int32_t. Lower bound 1 with 2147483647 elements just passes;
    // lower bound 2 with the same count is refused.
    if (int64_t(lowerBound) + int64_t(count) - 1 > INT32_MAX) return nullptr;
    auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
    if (!block) return nullptr;
    // Zeroed storage is a valid initial value for every element type: 0,
    // null string, VT_EMPTY.
    void* data = std::calloc(count ? count : 1, size);
    // An empty vector asks for one element above, because calloc may return null for a zero size
    // and that would look like a failure here.
    if (!data) {
        std::free(block);
        return nullptr;
    }
    block->vt = vt;
    SAFEARRAY* a = &block->sa;
    a->cDims = 1;
    a->fFeatures = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR) a->fFeatures |= FADF_BSTR;
    if (vt == VT_VARIANT) a->fFeatures |= FADF_VARIANT;
    a->cbElements = static_cast<uint32_t>(size);
    a->cLocks = 0;
    a->pvData = data;
    a->rgsabound[0].cElements = count;
    a->rgsabound[0].lLbound = lowerBound;
    return a;
}

KXAUTO_API HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    // Refused before anything is freed, so a locked array stays whole and can be destroyed later.
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    clearElements(array);
    std::free(array->pvData);
    std::free(blockOf(array));
    return S_OK;
}

KXAUTO_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    // The type slot lies outside the SAFEARRAY itself and has a meaning just when this flag is
    // set; otherwise the type is derived from the ownership bits.
    if (array->fFeatures & FADF_HAVEVARTYPE)
        *vt = static_cast<VARTYPE>(blockOf(array)->vt);
    else if (holdsBstr(array))
        *vt = VT_BSTR;
    else if (holdsVariant(array))
        *vt = VT_VARIANT;
    else
        return E_INVALIDARG;
    return S_OK;
}

KXAUTO_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* index, const void* value) {
    if (!array || !index) return E_INVALIDARG;
    void* slot = elementAt(array, index);
    if (!slot) return DISP_E_BADINDEX;
    if (holdsBstr(array)) {
        // The value is the string itself; the array keeps its own copy.
        BSTR src = static_cast<BSTR>(const_cast<void*>(value));
        // The copy is made before the old string is freed, so a failed allocation leaves the
        // element unchanged, and an element's own string can be stored back into it. A null value
        // stores a null string.
        BSTR copy = nullptr;
        if (src) {
            copy = SysAllocStringLen(src, SysStringLen(src));
            if (!copy) return E_OUTOFMEMORY;
        }
        BSTR* p = static_cast<BSTR*>(slot);
        SysFreeString(*p);
        *p = copy;
        return S_OK;
    }
    if (!value) return E_INVALIDARG;
    if (holdsVariant(array)) return VariantCopy(static_cast<VARIANT*>(slot), static_cast<const VARIANT*>(value));
    std::memcpy(slot, value, array->cbElements);
    return S_OK;
}

KXAUTO_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const int32_t* index, void* value) {
    if (!array || !index || !value) return E_INVALIDARG;
    void* slot = elementAt(array, index);
    if (!slot) return DISP_E_BADINDEX;
    if (holdsBstr(array)) {
        BSTR src = *static_cast<BSTR*>(slot);
        BSTR copy = nullptr;
        if (src) {
            copy = SysAllocStringLen(src, SysStringLen(src));
            if (!copy) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(value) = copy;
        return S_OK;
    }
    if (holdsVariant(array)) {
        VARIANT* out = static_cast<VARIANT*>(value);
        // VariantCopy clears its destination first and would take stray bytes in the caller's
        // memory for an owned string or array, so they are wiped beforehand.
        VariantInit(out);
        return VariantCopy(out, static_cast<VARIANT*>(slot));
    }
    std::memcpy(value, slot, array->cbElements);
    return S_OK;
}

KXAUTO_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

KXAUTO_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
    // An empty vector answers one less than its lower bound, so lower bound 0 gives -1 and a loop
    // from lower to upper bound runs zero times.
    if (!array || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    *bound = static_cast<int32_t>(int64_t(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1);
    return S_OK;
}

KXAUTO_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // A null array copies to null with success, which lets VariantCopy handle a VARIANT whose
    // array pointer is null.
    if (!array) return S_OK;
    VARTYPE vt;
    if (array->cDims != 1 || FAILED(SafeArrayGetVartype(array, &vt))) return E_INVALIDARG;
    const uint32_t n = array->rgsabound[0].cElements;
    SAFEARRAY* copy = SafeArrayCreateVector(vt, array->rgsabound[0].lLbound, n);
    if (!copy) return E_OUTOFMEMORY;
    // Going through SafeArrayPutElement gives the new array its own strings and VARIANTs,
    // recursing through VariantCopy for nested arrays. The new slots start zeroed, so a copy
    // abandoned halfway can be destroyed like a full one.
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t index = static_cast<int32_t>(int64_t(array->rgsabound[0].lLbound) + i);
        void* src = static_cast<char*>(array->pvData) + size_t(i) * array->cbElements;
        // PutElement takes a string itself but other values by address, hence the extra read for
        // string arrays.
        HRESULT hr = SafeArrayPutElement(copy, &index, holdsBstr(array) ? *static_cast<BSTR*>(src) : src);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}

// ---------------------------------------------------------------- VARIANTs

KXAUTO_API void VariantInit(VARIANT* v) {
    // Overwrites without releasing, so use it on fresh memory or once the owned data is gone; a
    // live string would be leaked.
    if (!v) return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

KXAUTO_API HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    if (!(v->vt & VT_BYREF)) {  // a reference never owns its target
        if (v->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayDestroy(v->parray);
            // The VARIANT keeps its locked array here, so the owner can clear it again after
            // unlocking.
            if (FAILED(hr)) return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        }
    }
    VariantInit(v);
    return S_OK;
}

namespace {

// Plain VT_VARIANT is refused, but its array and reference forms pass. VT_EMPTY, VT_NULL and
// VT_ERROR are the reverse: valid alone, refused with VT_ARRAY or VT_BYREF because they have no
// element size.
bool validType(VARTYPE vt) {
    const VARTYPE base = vt & ~(VT_BYREF | VT_ARRAY);
    if ((vt & VT_ARRAY) || (vt & VT_BYREF)) return elementSize(base) != 0;
    switch (base) {
        case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8:
        case VT_BSTR: case VT_ERROR: case VT_BOOL:
            return true;
        default:
            return false;
    }
}

}  // namespace

KXAUTO_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    if (!validType(src->vt)) return DISP_E_BADVARTYPE;
    // The copy is completed in tmp before dest is touched. A failure then leaves dest unchanged,
    // and src may even sit inside an array that dest owns, which clearing first would have freed.
    VARIANT tmp = *src;  // scalars and references are copied as they are
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
            if (FAILED(hr)) return hr;
        } else if (src->vt == VT_BSTR && src->bstrVal) {
            tmp.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!tmp.bstrVal) return E_OUTOFMEMORY;
        }
    }
    HRESULT hr = VariantClear(dest);
    // Clearing fails when dest holds a locked array; the finished copy has no owner then and is
    // released here.
    if (FAILED(hr)) {
        VariantClear(&tmp);
        return hr;
    }
    *dest = tmp;
    return S_OK;
}

// ---------------------------------------------------------------- coercion

namespace {

// A non-owning view of the value behind any number of references.
HRESULT dereference(const VARIANT* src, VARIANT* view) {
    // The bound ends a chain of VARIANT references that leads back to itself; it then answers
    // DISP_E_TYPEMISMATCH.
    for (int depth = 0; depth < 8; ++depth) {
        if (!(src->vt & VT_BYREF)) {
            *view = *src;
            return S_OK;
        }
        if (!src->byref) return E_INVALIDARG;
        const VARTYPE base = src->vt & ~VT_BYREF;
        VariantInit(view);
        view->vt = base;
        // The view borrows the array or string pointer from its owner, so it must not be given to
        // VariantClear.
        if (base & VT_ARRAY) {
            view->parray = *src->pparray;
            return S_OK;
        }
        switch (base) {
            case VT_I2: view->iVal = *src->piVal; return S_OK;
            case VT_BOOL: view->boolVal = *src->piVal; return S_OK;
            case VT_I4: view->lVal = *src->plVal; return S_OK;
            case VT_R4: view->fltVal = *static_cast<const float*>(src->byref); return S_OK;
            case VT_R8: view->dblVal = *static_cast<const double*>(src->byref); return S_OK;
            case VT_BSTR: view->bstrVal = *src->pbstrVal; return S_OK;
            case VT_VARIANT: src = src->pvarVal; continue;
            default: return DISP_E_BADVARTYPE;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// Plain strtod follows the process locale and would stop at "." where a comma is the decimal
// separator. This locale is made on first use and kept for later calls.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Decimal text with "." as separator, optional sign and exponent, blanks around.
HRESULT parseNumber(BSTR text, double* out) {
    std::u16string s(text ? text : u"", SysStringLen(text));
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    // The text is checked by hand because strtod_l also accepts hexadecimal, "inf" and "nan". What
    // passes is collected here: " +1.5e3 " becomes "+1.5e3" and yields 1500.
    std::string ascii;
    size_t i = b, digits = 0;
    auto take = [&](auto pred) {
        size_t n = 0;
        while (i < e && pred(s[i])) {
            ascii += char(s[i++]);
            ++n;
        }
        return n;
    };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (i < e && (s[i] == u'+' || s[i] == u'-')) ascii += char(s[i++]);
    digits += take(isDigit);
    if (i < e && s[i] == u'.') {
        ascii += '.';
        ++i;
        digits += take(isDigit);
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass, while ".", blank
    // text and a null string fail.
    if (digits == 0) return DISP_E_TYPEMISMATCH;
    if (i < e && (s[i] == u'e' || s[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < e && (s[i] == u'+' || s[i] == u'-')) ascii += char(s[i++]);
        if (take(isDigit) == 0) return DISP_E_TYPEMISMATCH;
    }
    if (i != e) return DISP_E_TYPEMISMATCH;
    errno = 0;
    char* end = nullptr;
    const double v = strtod_l(ascii.c_str(), &end, cLocale());
    if (end != ascii.c_str() + ascii.size()) return DISP_E_TYPEMISMATCH;
    // Text such as "1e999" comes back as infinity and is reported as overflow.
    if (std::isinf(v)) return DISP_E_OVERFLOW;
    *out = v;
    return S_OK;
}

bool parseBoolWord(BSTR text, bool* out) {
    std::u16string s(text ? text : u"", SysStringLen(text));
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    std::string w;
    for (size_t i = b; i < e; ++i) {
        char16_t c = s[i];
        if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
        // Must come before the narrowing to char: U+0174 would shrink to 0x74, the letter t, and a
        // foreign word could then read as "true".
        if (c > 0x7F) return false;
        w += char(c);
    }
    if (w == "true") { *out = true; return true; }
    if (w == "false") { *out = false; return true; }
    return false;
}

// Round half to even, as Visual Basic converts to integers.
double roundEven(double x) {
    // Since floor goes downwards, d lies between 0 and 1 for negative numbers too. 2.5 gives f =
    // 2, which is even, so 2; 3.5 gives 4; -2.5 gives f = -3, which is odd, so -2.
    const double f = std::floor(x);
    const double d = x - f;
    if (d > 0.5) return f + 1;
    if (d < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

HRESULT toInteger(double x, double lo, double hi, int32_t* out) {
    // NaN compares false with both limits and would slip through the range test below; infinities
    // are caught there.
    if (std::isnan(x)) return DISP_E_OVERFLOW;
    const double r = roundEven(x);
    // Tested after rounding, so for VT_I2 32767.4 becomes 32767 and passes, while 32767.5 becomes
    // 32768 and overflows.
    if (r < lo || r > hi) return DISP_E_OVERFLOW;
    *out = static_cast<int32_t>(r);
    return S_OK;
}

std::u16string ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <typename T>
std::u16string formatReal(T v, int precision) {
    if (v == 0) return u"0";  // also for negative zero
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return ascii16(s);
}

}  // namespace

KXAUTO_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    VARIANT view;
    HRESULT hr = dereference(src, &view);
    if (FAILED(hr)) return hr;
    if (!validType(view.vt)) return DISP_E_BADVARTYPE;

    VARIANT out;
    VariantInit(&out);
    // This is the one way through for arrays, VT_NULL and VT_ERROR. VariantCopy is needed because
    // the view merely borrows its data.
    if (view.vt == vt) {
        hr = VariantCopy(&out, &view);
        if (FAILED(hr)) return hr;
    } else {
        if ((view.vt & VT_ARRAY) || view.vt == VT_NULL || view.vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
        // The source as a number, or as text.
        double num = 0;
        bool isText = false;
        switch (view.vt) {
            case VT_EMPTY: num = 0; break;
            case VT_I2: num = view.iVal; break;
            case VT_I4: num = view.lVal; break;
            case VT_R4: num = view.fltVal; break;
            case VT_R8: num = view.dblVal; break;
            // True counts as -1, so it converts to -1 in a number as it does in text.
            case VT_BOOL: num = view.boolVal ? -1 : 0; break;
            case VT_BSTR: isText = true; break;
            default: return DISP_E_TYPEMISMATCH;
        }
        out.vt = vt;
        switch (vt) {
            case VT_BSTR: {
                // A string source was already copied above as the same type, so the last branch
                // below is left with VT_R8. VT_EMPTY becomes an allocated string of length zero,
                // not a null pointer.
                std::u16string text;
                if (view.vt == VT_EMPTY)
                    text.clear();
                else if (view.vt == VT_BOOL)
                    text = (flags & VARIANT_ALPHABOOL) ? (view.boolVal ? u"True" : u"False")
                                                       : (view.boolVal ? u"-1" : u"0");
                else if (view.vt == VT_I2 || view.vt == VT_I4)
                    text = ascii16(std::to_string(view.vt == VT_I2 ? view.iVal : view.lVal));
                else if (view.vt == VT_R4)
                    text = formatReal(view.fltVal, 7);
                else
                    text = formatReal(view.dblVal, 15);
                out.bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
                if (!out.bstrVal) return E_OUTOFMEMORY;
                break;
            }
            case VT_BOOL: {
                bool b = false;
                // The words are tried first, then a number: "True" and "0.5" give VARIANT_TRUE,
                // "0" gives VARIANT_FALSE, and "yes" fails as a type mismatch.
                if (isText && !parseBoolWord(view.bstrVal, &b)) {
                    hr = parseNumber(view.bstrVal, &num);
                    if (FAILED(hr)) return hr;
                    b = num != 0;
                } else if (!isText) {
                    b = num != 0;
                }
                out.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
                break;
            }
            case VT_I2: case VT_I4: case VT_R4: case VT_R8: {
                if (isText) {
                    hr = parseNumber(view.bstrVal, &num);
                    if (FAILED(hr)) return hr;
                }
                int32_t n = 0;
                if (vt == VT_I2) {
                    hr = toInteger(num, -32768.0, 32767.0, &n);
                    if (FAILED(hr)) return hr;
                    out.iVal = static_cast<int16_t>(n);
                } else if (vt == VT_I4) {
                    hr = toInteger(num, -2147483648.0, 2147483647.0, &n);
                    if (FAILED(hr)) return hr;
                    out.lVal = n;
                } else if (vt == VT_R4) {
                    // A finite double beyond the float range must not reach the cast; infinities
                    // and NaN pass through it unchanged.
                    if (std::isfinite(num) && std::fabs(num) > FLT_MAX) return DISP_E_OVERFLOW;
                    out.fltVal = static_cast<float>(num);
                } else {
                    out.dblVal = num;
                }
                break;
            }
            default:
                // Also reached for targets with VT_BYREF or VT_ARRAY, and for VT_EMPTY or VT_NULL
                // asked of a source of another type.
                return DISP_E_TYPEMISMATCH;
        }
    }
    // The result is complete and owns its own data, so the destination (even
    // when it is the source) can be released now.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    *dest = out;
    return S_OK;
}
