// Quorin's control as the class registry gives it to a host, without the
// registry: a new instance through the class factory of the module linked in
// (quorin_core). For the tests and benchmarks that run the control in
// process.
#pragma once

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "quorin/shell/module.h"

namespace kxtest {

inline HRESULT createQuorinControl(kxauto::DispatchClient& out) {
    void* factory = nullptr;
    HRESULT hr = quorin::shell::getClassObject(&quorin_ids::CLSID_Quorin, &IID_IClassFactory, &factory);
    if (FAILED(hr)) return hr;
    void* control = nullptr;
    hr = static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IDispatch, &control);
    static_cast<IClassFactory*>(factory)->Release();
    if (SUCCEEDED(hr)) out = kxauto::DispatchClient(static_cast<IDispatch*>(control));
    return hr;
}

}  // namespace kxtest
