// Dispatch helpers.
//
// Server side: a table of methods (identifier, name, parameter types, result
// type) that checks argument counts and types, applies the coercions callers
// rely on (16- and 32-bit integers either way, text, VARIANT by reference) and
// calls a handler with the unpacked arguments.
//
// Client side: creating a control through the registry and calling it by
// identifier.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/oleauto.h"

namespace kxauto {

// Parameter and result types of a dispatch method.
enum class ArgType {
    None,        // result only: the method returns nothing
    I2,          // 16-bit integer
    I4,          // 32-bit integer
    Text,        // automation string
    VariantRef,  // VARIANT passed by reference (VT_BYREF|VT_VARIANT)
};

// One unpacked argument as the handler sees it.
struct Arg {
    int32_t i = 0;               // I2 and I4 (I2 sign-extended)
    std::u16string text;         // Text
    VARIANT* ref = nullptr;      // VariantRef: the caller's VARIANT
};

struct MethodResult {
    int32_t value = 0;           // returned as VT_I2 or VT_I4 per the method's result type
    HRESULT hr = S_OK;           // anything but S_OK is returned from Invoke, result untouched
    static MethodResult notImplemented() { return {0, E_NOTIMPL}; }
};

using MethodHandler = std::function<MethodResult(std::vector<Arg>& args)>;

struct MethodDef {
    int32_t dispid;
    std::u16string name;
    std::vector<ArgType> params;
    ArgType result;  // None, I2 or I4
    MethodHandler handler;
};

class DispatchTable {
public:
    void add(MethodDef def);
    const MethodDef* find(int32_t dispid) const;
    const std::vector<MethodDef>& methods() const { return methods_; }

    // Case-insensitive lookup of method names; unknown names give DISPID_UNKNOWN
    // and DISP_E_UNKNOWNNAME. Only the first name (the member) is resolved; named
    // arguments are not supported.
    HRESULT getIDsOfNames(char16_t** names, uint32_t count, int32_t* dispids) const;

    // Unpacks DISPPARAMS (last argument first), checks and coerces, calls the
    // handler and stores the result. DISP_E_MEMBERNOTFOUND for an unknown
    // identifier (or a property put), DISP_E_BADPARAMCOUNT for a wrong count or
    // named arguments, DISP_E_TYPEMISMATCH (DISP_E_OVERFLOW for a number out of
    // range; *argerr set to the offending position in rgvarg) for an argument
    // that cannot be coerced. A handler's exception is answered E_FAIL
    // (E_OUTOFMEMORY for bad_alloc) rather than crossing the interface.
    HRESULT invoke(int32_t dispid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   uint32_t* argerr) const;

private:
    std::vector<MethodDef> methods_;
};

// ---- client side ----

// A reference-counted pointer to an IDispatch.
class DispatchClient {
public:
    DispatchClient() = default;
    explicit DispatchClient(IDispatch* d);  // takes over one reference
    DispatchClient(const DispatchClient&);
    DispatchClient& operator=(const DispatchClient&);
    ~DispatchClient();

    IDispatch* get() const { return disp_; }
    explicit operator bool() const { return disp_ != nullptr; }

    // Calls a method by identifier. Arguments are given in natural (first to
    // last) order and passed to Invoke reversed; afterwards call() clears them
    // (freeing the strings of argText, never the targets of byref). *result
    // receives the return value when given: it is overwritten, not cleared.
    HRESULT call(int32_t dispid, std::vector<VARIANT> args = {}, VARIANT* result = nullptr) const;

    // Convenience: an integer result (VT_I2 or VT_I4 widened), 0 on failure.
    int32_t callInt(int32_t dispid, std::vector<VARIANT> args = {}, HRESULT* hr = nullptr) const;

private:
    IDispatch* disp_ = nullptr;
};

// Argument builders for DispatchClient::call.
VARIANT argI2(int16_t v);
VARIANT argI4(int32_t v);
VARIANT argText(const std::u16string& s);  // the callee does not free it; call() frees it afterwards
VARIANT byref(VARIANT& target);            // VT_BYREF|VT_VARIANT

// A loaded control library and its class factory exports.
class ControlLibrary {
public:
    ~ControlLibrary();
    // dlopen()s the library; nullptr and an error text on failure.
    static std::shared_ptr<ControlLibrary> open(const std::string& path, std::string* error = nullptr);

    HRESULT getClassObject(const GUID& clsid, const GUID& iid, void** out) const;
    HRESULT registerServer() const;
    HRESULT unregisterServer() const;
    HRESULT canUnloadNow() const;
    const std::string& path() const { return path_; }

private:
    ControlLibrary() = default;
    void* handle_ = nullptr;
    std::string path_;
    DllGetClassObjectFn getClassObject_ = nullptr;
    DllCanUnloadNowFn canUnloadNow_ = nullptr;
    DllRegisterServerFn registerServer_ = nullptr;
    DllUnregisterServerFn unregisterServer_ = nullptr;
};

// Creates an instance of a registered control by CLSID: resolves its
// InprocServer32 library in the registry, loads it (kept loaded for the rest of
// the process) and asks its class factory for IDispatch.
// REGDB_E_CLASSNOTREG when the class is not registered, REGDB_E_READREGDB
// when the registry cannot be read (lastRegistryFailure() says why),
// CLASS_E_CLASSNOTAVAILABLE when the library cannot be loaded or does not
// serve the class. why, when given, receives the file and the reason of a
// failure in words, as a sentence about the class ("the registry /a/r.reg
// holds no entry for it").
HRESULT createInstance(const GUID& clsid, DispatchClient& out, std::string* why = nullptr);
HRESULT createInstance(const std::string& progId, DispatchClient& out);

// UTF-16 <-> UTF-8 helpers for automation strings.
std::u16string toU16(const std::string& utf8);
std::string toU8(const std::u16string& text);
std::u16string bstrText(BSTR b);  // empty for nullptr

// The string array a variant holds (a ResultArray: VT_ARRAY|VT_BSTR, one
// dimension). Bounds: false when the variant holds no string array. Element:
// false when it holds none or i is outside the bounds. Elements: every string
// from the lower bound up, empty when it holds none.
bool stringArrayBounds(const VARIANT& v, int32_t& lower, int32_t& upper);
bool stringArrayElement(const VARIANT& v, int32_t i, std::u16string& out);
std::vector<std::u16string> stringArrayElements(const VARIANT& v);

}  // namespace kxauto
