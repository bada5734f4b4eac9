// The four exports of the control library. The work is done in quorin_core.
#include "platform/automation/oleauto.h"
#include "quorin/shell/module.h"
#include "quorin/shell/registration.h"

KXAUTO_API HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out) {
    return quorin::shell::getClassObject(clsid, iid, out);
}

KXAUTO_API HRESULT DllCanUnloadNow(void) { return quorin::shell::canUnloadNow(); }

KXAUTO_API HRESULT DllRegisterServer(void) { return quorin::shell::registerServer(); }

KXAUTO_API HRESULT DllUnregisterServer(void) { return quorin::shell::unregisterServer(); }
