// A control library for the client tests: one class whose dispatch interface
// has Add(a As Integer, b As Long) As Long and Echo(text, ByRef out).
#include <atomic>

#include "platform/automation/class_factory.h"
#include "platform/automation/dispatch.h"

namespace {

constexpr GUID kClsid = {0x1b2c3d4e, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

// The table is built on the first call and then shared by every `Control`, so the handlers keep no
// state of their own and work only on the arguments passed in.
const kxauto::DispatchTable& table() {
    static const kxauto::DispatchTable t = [] {
        kxauto::DispatchTable d;
        d.add({1, u"Add", {kxauto::ArgType::I2, kxauto::ArgType::I4}, kxauto::ArgType::I4,
               [](std::vector<kxauto::Arg>& a) { return kxauto::MethodResult{a[0].i + a[1].i}; }});
        d.add({2, u"Echo", {kxauto::ArgType::Text, kxauto::ArgType::VariantRef}, kxauto::ArgType::None,
               [](std::vector<kxauto::Arg>& a) {
                   // The caller's variant may already own a string or object, so it is released
                   // before being overwritten; otherwise that value would leak. The new BSTR then
                   // belongs to the caller. Its length is passed explicitly, so embedded nulls in
                   // the text survive.
                   VariantClear(a[1].ref);
                   a[1].ref->vt = VT_BSTR;
                   a[1].ref->bstrVal = SysAllocStringLen(a[0].text.data(), uint32_t(a[0].text.size()));
                   return kxauto::MethodResult{};
               }});
        return d;
    }();
    return t;
}

// Counts live `Control` objects: the constructor raises it, the final `Release` lowers it, and
// `DllCanUnloadNow` reads it.
std::atomic<int> g_objects{0};

struct Control final : IDispatch {
    // Starts at 1 for whoever creates the object. A successful `QueryInterface` adds another, so a
    // creator that queries and then releases its own reference leaves the caller with exactly one.
    std::atomic<uint32_t> refs{1};
    Control() { ++g_objects; }
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override {
        // The new count is kept in a local because `refs` no longer exists after `delete this`.
        const uint32_t n = --refs;
        if (n == 0) {
            --g_objects;
            delete this;
        }
        return n;
    }
    // A count of 0 tells clients there is no type information, which agrees with `GetTypeInfo`
    // returning `E_NOTIMPL`.
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, uint32_t, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const GUID&, char16_t** names, uint32_t count, uint32_t, int32_t* ids) override {
        return table().getIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(int32_t id, const GUID&, uint32_t, uint16_t flags, DISPPARAMS* p, VARIANT* r, void*,
                   uint32_t* argerr) override {
        return table().invoke(id, flags, p, r, argerr);
    }
};

}  // namespace

KXAUTO_API HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out) {
    // One factory serves all requests and lasts as long as the module.
    static kxauto::ClassFactory<Control> factory;
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!clsid || *clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(*iid, out);
}

// Unloading is refused with `S_FALSE` while any control is alive, since its code lives in this
// module.
KXAUTO_API HRESULT DllCanUnloadNow(void) { return g_objects == 0 ? S_OK : S_FALSE; }
KXAUTO_API HRESULT DllRegisterServer(void) { return S_OK; }
KXAUTO_API HRESULT DllUnregisterServer(void) { return S_OK; }
