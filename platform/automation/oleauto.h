// Binary conventions of the automation layer shared by the control and its hosts.
// The layouts follow the public OLE Automation conventions so that any client can
// drive a control built on them. Interfaces are abstract classes with the virtual
// functions in vtable order and no virtual destructor.
#pragma once

#include <cstddef>
#include <cstdint>

#define KXAUTO_API extern "C" __attribute__((visibility("default")))

using HRESULT = int32_t;
using VARTYPE = uint16_t;
using BSTR = char16_t*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);
constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

constexpr GUID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// VARIANT types
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

constexpr int16_t VARIANT_TRUE = -1;
constexpr int16_t VARIANT_FALSE = 0;
// VariantChangeType flag: a Boolean becomes "True"/"False" instead of "-1"/"0".
constexpr uint16_t VARIANT_ALPHABOOL = 0x02;

struct SAFEARRAY;
struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int16_t iVal;
        int32_t lVal;
        float fltVal;
        double dblVal;
        int16_t boolVal;
        int32_t scode;
        BSTR bstrVal;
        SAFEARRAY* parray;
        VARIANT* pvarVal;
        int16_t* piVal;
        int32_t* plVal;
        BSTR* pbstrVal;
        SAFEARRAY** pparray;
        void* byref;
    };
};
static_assert(sizeof(VARIANT) == 16, "VARIANT must be 16 bytes");
using VARIANTARG = VARIANT;

struct SAFEARRAYBOUND {
    uint32_t cElements;
    int32_t lLbound;
};

struct SAFEARRAY {
    uint16_t cDims;
    uint16_t fFeatures;
    uint32_t cbElements;
    uint32_t cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

constexpr uint16_t FADF_BSTR = 0x0100;
constexpr uint16_t FADF_VARIANT = 0x0800;
constexpr uint16_t FADF_HAVEVARTYPE = 0x0080;

struct DISPPARAMS {
    VARIANT* rgvarg;            // arguments in reverse order (last first)
    int32_t* rgdispidNamedArgs;
    uint32_t cArgs;
    uint32_t cNamedArgs;
};

using DISPID = int32_t;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_ABOUTBOX = -552;
constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;

struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, uint32_t lcid, void** info) = 0;
    virtual HRESULT GetIDsOfNames(const GUID& iid, char16_t** names, uint32_t count, uint32_t lcid,
                                  int32_t* dispids) = 0;
    virtual HRESULT Invoke(int32_t dispid, const GUID& iid, uint32_t lcid, uint16_t flags,
                           DISPPARAMS* params, VARIANT* result, void* excepinfo,
                           uint32_t* argerr) = 0;
};

// Automation strings: UTF-16, NUL-terminated, byte length stored just before the text.
// SysAllocString(nullptr) is nullptr; a null BSTR is the empty string everywhere.
KXAUTO_API BSTR SysAllocString(const char16_t* text);
KXAUTO_API BSTR SysAllocStringLen(const char16_t* text, uint32_t length);
KXAUTO_API void SysFreeString(BSTR text);
KXAUTO_API uint32_t SysStringLen(BSTR text);
KXAUTO_API uint32_t SysStringByteLen(BSTR text);

// VARIANTs. VariantClear frees the string or array a VARIANT owns (never the
// target of a VT_BYREF) and leaves VT_EMPTY; VariantCopy clears the destination
// and copies deeply (references stay references); VariantChangeType converts
// between VT_EMPTY, VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL and VT_BSTR (text with
// "." as decimal separator; integers rounded half to even; DISP_E_OVERFLOW,
// DISP_E_TYPEMISMATCH), reading through VT_BYREF sources; dest may be src.
KXAUTO_API void VariantInit(VARIANT* v);
KXAUTO_API HRESULT VariantClear(VARIANT* v);
KXAUTO_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
KXAUTO_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, uint16_t flags, VARTYPE vt);

// One-dimensional arrays of VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL, VT_BSTR or
// VT_VARIANT, created zeroed (0, null strings, VT_EMPTY). PutElement takes the
// BSTR itself for string arrays (a pointer to the value otherwise) and stores a
// copy, freeing the old element; GetElement writes a copy the caller owns into
// *value (a BSTR, or an uninitialised VARIANT). An index outside the bounds
// answers DISP_E_BADINDEX and changes nothing. Destroy frees the elements.
KXAUTO_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lowerBound, uint32_t count);
KXAUTO_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
KXAUTO_API HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* index, const void* value);
KXAUTO_API HRESULT SafeArrayGetElement(SAFEARRAY* array, const int32_t* index, void* value);
KXAUTO_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
KXAUTO_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
KXAUTO_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** out);
KXAUTO_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);

// Exports every control library provides.
using DllGetClassObjectFn = HRESULT (*)(const GUID* clsid, const GUID* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)(void);
using DllRegisterServerFn = HRESULT (*)(void);
using DllUnregisterServerFn = HRESULT (*)(void);
