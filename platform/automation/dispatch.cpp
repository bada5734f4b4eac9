/*
 * Carries calls through IDispatch in both directions, along with the text conversion they need. On
 * the server side a table resolves a name to an id, and an invocation by that id unpacks the
 * caller's variants into typed arguments, runs the handler and packs an integer result. On the
 * client side a reference-counting wrapper reverses the argument variants into calling order and
 * clears them afterwards. Objects are created from a class id found in the registry, through a
 * shared library opened once per path and its class factory.
 */
#include "platform/automation/dispatch.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

#include "platform/automation/guid.h"
#include "platform/automation/registry.h"

namespace kxauto {

// ---------------------------------------------------------------- text

std::u16string toU16(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out += char16_t(c);
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte (no overlong forms,
        // no surrogates, nothing above U+10FFFF).
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        // Lead bytes 80 to C1 and F5 to FF match no branch, so len stays 0 and the byte is
        // replaced on its own. For E2 82 AC, cp starts as 2 and two steps of six bits make it
        // 20AC.
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c == 0xE0) { len = 3; lo = 0xA0; cp = c & 0x0F; }
        else if (c == 0xED) { len = 3; hi = 0x9F; cp = c & 0x0F; }
        else if (c >= 0xE1 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c == 0xF0) { len = 4; lo = 0x90; cp = c & 0x07; }
        else if (c == 0xF4) { len = 4; hi = 0x8F; cp = c & 0x07; }
        else if (c >= 0xF1 && c <= 0xF3) { len = 4; cp = c & 0x07; }
        size_t j = i + 1;
        bool ok = len > 0;
        for (int k = 1; ok && k < len; ++k, ++j) {
            const unsigned char lim_lo = k == 1 ? lo : 0x80, lim_hi = k == 1 ? hi : 0xBF;
            if (j >= n || s[j] < lim_lo || s[j] > lim_hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        if (!ok) {
            // One replacement for the lead byte and the continuation bytes that
            // were valid so far.
            out += u'\uFFFD';
            // j stands on the first byte that did not fit, which is read afresh as a possible lead
            // byte: E2 82 41 gives one replacement and then the letter A.
            i = std::max(j, i + 1);
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves F600 here; its upper ten bits give the unit D83D and its lower ten
            // DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i = j;
    }
    return out;
}

std::string toU8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate counts only with a low one right behind it: D83D DE00 becomes 1F600 and
        // both units are consumed. A lone one falls to the next branch, since surrogates have no
        // valid UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // unpaired surrogate
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string bstrText(BSTR b) {
    if (!b) return {};
    // The length is taken from the BSTR and not from a terminator, so zero characters inside the
    // text survive.
    return std::u16string(b, SysStringLen(b));
}

// ---------------------------------------------------------------- server side

namespace {

// Folds ASCII letters only; other characters must match exactly.
char16_t fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

bool sameName(const std::u16string& a, const char16_t* b) {
    size_t i = 0;
    for (; i < a.size(); ++i)
        if (!b[i] || fold(a[i]) != fold(b[i])) return false;
    // The text b must end where a does, or a would also match any longer name that begins with it.
    return b[i] == 0;
}

// Unpacks one argument for a parameter of type `type`.
HRESULT unpack(ArgType type, VARIANT* v, Arg& arg) {
    // The handler gets the caller's own variant to write into, so nothing is converted here and
    // the type must match exactly.
    if (type == ArgType::VariantRef) {
        if (v->vt != (VT_BYREF | VT_VARIANT) || !v->pvarVal) return DISP_E_TYPEMISMATCH;
        arg.ref = v->pvarVal;
        return S_OK;
    }
    VARIANT tmp;
    VariantInit(&tmp);
    const VARTYPE want = type == ArgType::I2 ? VT_I2 : type == ArgType::I4 ? VT_I4 : VT_BSTR;
    HRESULT hr = VariantChangeType(&tmp, v, 0, want);  // reads through references
    // Overflow keeps its own code, as when 70000 is passed for an I2 parameter; other conversion
    // failures are reported as a type mismatch.
    if (FAILED(hr)) return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
    switch (type) {
        case ArgType::I2: arg.i = tmp.iVal; break;
        case ArgType::I4: arg.i = tmp.lVal; break;
        default: arg.text = bstrText(tmp.bstrVal); break;
    }
    // arg.text is already a separate copy, so the converted string can be freed here.
    VariantClear(&tmp);
    return S_OK;
}

}  // namespace

void DispatchTable::add(MethodDef def) { methods_.push_back(std::move(def)); }

// With duplicate ids the first one added wins. The pointer leads into the vector, so it must not
// be kept across a later add.
const MethodDef* DispatchTable::find(int32_t dispid) const {
    for (const MethodDef& m : methods_)
        if (m.dispid == dispid) return &m;
    return nullptr;
}

HRESULT DispatchTable::getIDsOfNames(char16_t** names, uint32_t count, int32_t* dispids) const {
    if (!names || !dispids || count == 0) return E_INVALIDARG;
    for (uint32_t i = 0; i < count; ++i) dispids[i] = DISPID_UNKNOWN;
    // Names after the first would be parameter names, which the table does not resolve. Their ids
    // stay DISPID_UNKNOWN and the call returns an error, although the method's own id is still
    // filled in.
    HRESULT hr = count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    for (const MethodDef& m : methods_) {
        if (sameName(m.name, names[0])) {
            dispids[0] = m.dispid;
            return hr;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchTable::invoke(int32_t dispid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                              uint32_t* argerr) const {
    const MethodDef* m = find(dispid);
    // A property read is served just like a method call, because some callers set that flag or
    // both; a property write alone finds no member.
    if (!m || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    const uint32_t count = params ? params->cArgs : 0;
    if (params && params->cNamedArgs > 0) return DISP_E_BADPARAMCOUNT;
    // There are no optional parameters: the number of arguments must match the definition exactly.
    if (count != m->params.size()) return DISP_E_BADPARAMCOUNT;
    if (count > 0 && !params->rgvarg) return E_INVALIDARG;
    try {
        std::vector<Arg> args(count);
        for (uint32_t i = 0; i < count; ++i) {
            // With three arguments, parameter 0 is read from rgvarg[2]. The index reported in
            // argerr is this position in rgvarg, not the parameter's number.
            const uint32_t pos = count - 1 - i;  // arguments arrive last first
            HRESULT hr = unpack(m->params[i], &params->rgvarg[pos], args[i]);
            if (FAILED(hr)) {
                if (argerr) *argerr = pos;
                return hr;
            }
        }
        const MethodResult r = m->handler ? m->handler(args) : MethodResult::notImplemented();
        // Success codes other than S_OK leave here too, without a result being written.
        if (r.hr != S_OK) return r.hr;
        if (result) {
            // Whatever result held is overwritten without being freed. A method whose result type
            // is neither I2 nor I4 returns an empty variant.
            VariantInit(result);
            if (m->result == ArgType::I2) {
                result->vt = VT_I2;
                result->iVal = static_cast<int16_t>(r.value);
            } else if (m->result == ArgType::I4) {
                result->vt = VT_I4;
                result->lVal = r.value;
            }
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        // Nothing may unwind through the interface into a caller in another module.
        return E_FAIL;
    }
}

// ---------------------------------------------------------------- client side

DispatchClient::DispatchClient(IDispatch* d) : disp_(d) {}

// The constructor from a raw pointer takes over its caller's reference, while a copy adds one of
// its own; each wrapper can therefore release exactly one.
DispatchClient::DispatchClient(const DispatchClient& o) : disp_(o.disp_) {
    if (disp_) disp_->AddRef();
}

DispatchClient& DispatchClient::operator=(const DispatchClient& o) {
    // The new object is referenced before the old one is released, so assigning a wrapper to
    // itself cannot drop the last reference.
    if (o.disp_) o.disp_->AddRef();
    if (disp_) disp_->Release();
    disp_ = o.disp_;
    return *this;
}

DispatchClient::~DispatchClient() {
    if (disp_) disp_->Release();
}

HRESULT DispatchClient::call(int32_t dispid, std::vector<VARIANT> args, VARIANT* result) const {
    // This code stands when the wrapper is empty; the arguments are still cleared below.
    HRESULT hr = E_POINTER;
    VARIANT ret;
    VariantInit(&ret);
    if (disp_) {
        // These are bitwise copies that share their strings with args. Only args is cleared
        // afterwards, as clearing both would free each string twice.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
        uint32_t argerr = 0;
        hr = disp_->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &dp, &ret, nullptr, &argerr);
    }
    // The copies made by the argument builders are ours; references are not freed.
    for (VARIANT& a : args) VariantClear(&a);
    // Ownership of the returned value passes to the caller. The old content of result is not
    // cleared, so it should hold nothing that needs freeing.
    if (result)
        *result = ret;
    else
        VariantClear(&ret);
    return hr;
}

int32_t DispatchClient::callInt(int32_t dispid, std::vector<VARIANT> args, HRESULT* hr) const {
    VARIANT r;
    VariantInit(&r);
    HRESULT h = call(dispid, std::move(args), &r);
    int32_t value = 0;
    if (SUCCEEDED(h)) {
        VARIANT n;
        VariantInit(&n);
        // A result that cannot be converted leaves value at 0, while hr still reports the outcome
        // of the call itself.
        if (SUCCEEDED(VariantChangeType(&n, &r, 0, VT_I4))) value = n.lVal;
    }
    VariantClear(&r);
    if (hr) *hr = h;
    return value;
}

bool stringArrayBounds(const VARIANT& v, int32_t& lower, int32_t& upper) {
    // Only a one-dimensional array of strings held directly is accepted; one passed by reference
    // has a different vt and is refused.
    if (v.vt != (VT_ARRAY | VT_BSTR) || !v.parray || v.parray->cDims != 1) return false;
    return SUCCEEDED(SafeArrayGetLBound(v.parray, 1, &lower)) && SUCCEEDED(SafeArrayGetUBound(v.parray, 1, &upper));
}

bool stringArrayElement(const VARIANT& v, int32_t i, std::u16string& out) {
    int32_t lo = 0, hi = -1;
    if (!stringArrayBounds(v, lo, hi) || i < lo || i > hi) return false;
    BSTR b = nullptr;
    if (FAILED(SafeArrayGetElement(v.parray, &i, &b))) return false;
    out = bstrText(b);
    // SafeArrayGetElement hands out a copy of the string, which is ours to free.
    SysFreeString(b);
    return true;
}

std::vector<std::u16string> stringArrayElements(const VARIANT& v) {
    std::vector<std::u16string> out;
    int32_t lo = 0, hi = -1;
    if (!stringArrayBounds(v, lo, hi)) return out;
    // The wider counter lets the loop end even when the upper bound is the largest int32_t, where
    // a 32-bit one would overflow.
    for (int64_t i = lo; i <= hi; ++i) {
        std::u16string s;
        if (!stringArrayElement(v, int32_t(i), s)) break;
        out.push_back(std::move(s));
    }
    return out;
}

VARIANT argI2(int16_t v) {
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_I2;
    a.iVal = v;
    return a;
}

VARIANT argI4(int32_t v) {
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_I4;
    a.lVal = v;
    return a;
}

VARIANT argText(const std::u16string& s) {
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_BSTR;
    // The explicit length keeps embedded zeros. The string belongs to the returned variant and is
    // freed by DispatchClient::call.
    a.bstrVal = SysAllocStringLen(s.data(), static_cast<uint32_t>(s.size()));
    if (!a.bstrVal) throw std::bad_alloc();
    return a;
}

// The result only points at target, which must outlive the call and stays the caller's to clear.
VARIANT byref(VARIANT& target) {
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_BYREF | VT_VARIANT;
    a.pvarVal = &target;
    return a;
}

// ---------------------------------------------------------------- libraries

// Libraries stay loaded for the life of the process: objects they created may be
// released at any time, even during exit, so the handle is never closed.
ControlLibrary::~ControlLibrary() = default;

std::shared_ptr<ControlLibrary> ControlLibrary::open(const std::string& path, std::string* error) {
    static std::mutex mutex;
    // Allocated once and never deleted, so the cache outlasts the destruction of static objects at
    // exit.
    static auto* cache = new std::map<std::string, std::shared_ptr<ControlLibrary>>;
    std::lock_guard lock(mutex);
    if (auto it = cache->find(path); it != cache->end()) return it->second;
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a later call.
    // RTLD_LOCAL keeps apart the libraries' entry points, which share the same names.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* e = ::dlerror();
            *error = e ? e : "cannot load " + path;
        }
        // A failure is not cached, so a later open of the same path tries again.
        return nullptr;
    }
    std::shared_ptr<ControlLibrary> lib(new ControlLibrary);
    lib->handle_ = handle;
    lib->path_ = path;
    // An entry point the library lacks becomes null, and the methods below answer for it with a
    // fixed code.
    lib->getClassObject_ = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    lib->canUnloadNow_ = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    lib->registerServer_ = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, "DllRegisterServer"));
    lib->unregisterServer_ = reinterpret_cast<DllUnregisterServerFn>(::dlsym(handle, "DllUnregisterServer"));
    (*cache)[path] = lib;
    return lib;
}

HRESULT ControlLibrary::getClassObject(const GUID& clsid, const GUID& iid, void** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!getClassObject_) return CLASS_E_CLASSNOTAVAILABLE;
    return getClassObject_(&clsid, &iid, out);
}

HRESULT ControlLibrary::registerServer() const { return registerServer_ ? registerServer_() : E_NOTIMPL; }
HRESULT ControlLibrary::unregisterServer() const { return unregisterServer_ ? unregisterServer_() : E_NOTIMPL; }
// Without the entry point the answer is S_FALSE, meaning the library is still needed.
HRESULT ControlLibrary::canUnloadNow() const { return canUnloadNow_ ? canUnloadNow_() : S_FALSE; }

namespace {

HRESULT createFrom(const Registry& reg, const GUID& clsid, DispatchClient& out, std::string* why = nullptr) {
    const auto path = inprocServerPath(reg, clsid);
    if (!path) {
        if (why) *why = whyNotRegistered(reg, clsid);
        return REGDB_E_CLASSNOTREG;
    }
    std::string error;
    auto lib = ControlLibrary::open(*path, &error);
    if (!lib) {
        // The loader's words name the library.
        if (why) *why = "the library cannot be loaded: " + error;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    void* pv = nullptr;
    if (FAILED(lib->getClassObject(clsid, IID_IClassFactory, &pv)) || !pv) {
        if (why) *why = "the library " + *path + " does not serve it";
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    auto* factory = static_cast<IClassFactory*>(pv);
    void* obj = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, IID_IDispatch, &obj);
    // The factory is needed only for the creation, so its reference is dropped before the outcome
    // is examined.
    factory->Release();
    if (FAILED(hr)) return hr;
    if (!obj) return E_NOINTERFACE;
    // The temporary takes over the reference from CreateInstance; the assignment also releases
    // whatever object out held before.
    out = DispatchClient(static_cast<IDispatch*>(obj));
    return S_OK;
}

}  // namespace

HRESULT createInstance(const GUID& clsid, DispatchClient& out, std::string* why) {
    // The registry is loaded anew for each creation, so an unreadable registry is told apart from
    // a class that is not registered.
    Registry reg;
    if (!reg.load()) {
        if (why) *why = reg.failure();
        return REGDB_E_READREGDB;
    }
    return createFrom(reg, clsid, out, why);
}

HRESULT createInstance(const std::string& progId, DispatchClient& out) {
    Registry reg;
    if (!reg.load()) return REGDB_E_READREGDB;
    const auto clsid = clsidFromProgID(reg, progId);
    if (!clsid) return REGDB_E_CLASSNOTREG;
    return createFrom(reg, *clsid, out);
}

}  // namespace kxauto
