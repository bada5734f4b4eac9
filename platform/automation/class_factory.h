// The class factory of an in-process server: one per class, living as long as
// the library, creating a new object for every request. References to a
// factory do not keep the library loaded; server locks do, and the server
// counts them through the function it gives the factory.
#pragma once

#include <new>

#include "platform/automation/oleauto.h"

namespace kxauto {

// Object: a default-constructible IUnknown implementation that starts with one
// reference (the creation reference, released once the caller has its own).
template <typename Object>
class ClassFactory final : public IClassFactory {
public:
    // `lockServer`, when given, is told of every LockServer call: true to lock,
    // false to unlock.
    explicit constexpr ClassFactory(void (*lockServer)(bool) = nullptr) : lockServer_(lockServer) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        Object* object = new (std::nothrow) Object();
        if (!object) return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();  // the creation reference; *out holds its own on success
        return hr;
    }
    HRESULT LockServer(int32_t lock) override {
        if (lockServer_) lockServer_(lock != 0);
        return S_OK;
    }

private:
    void (*lockServer_)(bool);
};

}  // namespace kxauto
