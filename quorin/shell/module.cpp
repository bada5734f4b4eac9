#include "quorin/shell/module.h"

#include <new>

#include "common/quorin_ids.h"
#include "quorin/shell/control.h"
#include "quorin/shell/proppage.h"

namespace quorin::shell {

CQuorinApp& CQuorinApp::instance() {
    static CQuorinApp app;
    return app;
}

namespace {

// A class factory living as long as the library; it creates a new object for
// every request. References to it do not keep the library loaded, locks do.
template <typename Create>
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(Create create) : create_(create) {}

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
        IUnknown* object = create_();
        if (!object) return E_OUTOFMEMORY;
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();  // the creation reference; *out holds its own on success
        return hr;
    }
    HRESULT LockServer(int32_t lock) override {
        if (lock)
            CQuorinApp::instance().lock();
        else
            CQuorinApp::instance().unlock();
        return S_OK;
    }

private:
    Create create_;
};

IUnknown* newControl() { return new (std::nothrow) CQuorinCtrl(); }
IUnknown* newPropPage() { return new (std::nothrow) QuorinPropPageObject(); }

ClassFactory<IUnknown* (*)()> controlFactory(&newControl);
ClassFactory<IUnknown* (*)()> propPageFactory(&newPropPage);

}  // namespace

HRESULT getClassObject(const GUID* clsid, const GUID* iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!clsid || !iid) return E_POINTER;
    if (*clsid == quorin_ids::CLSID_Quorin) return controlFactory.QueryInterface(*iid, out);
    if (*clsid == quorin_ids::CLSID_QuorinPropPage) return propPageFactory.QueryInterface(*iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT canUnloadNow() { return CQuorinApp::instance().inUse() ? S_FALSE : S_OK; }

}  // namespace quorin::shell
