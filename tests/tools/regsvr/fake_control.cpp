// A stand-in control library for the registration tool's tests: its register
// and unregister exports note which one was called in $FAKE_REGSVR_LOG and
// answer the HRESULT given in $FAKE_REGSVR_RESULT (hexadecimal, default 0).
#include <cstdio>
#include <cstdlib>

#include "platform/automation/oleauto.h"

namespace {

HRESULT answer(const char* which) {
    if (const char* log = std::getenv("FAKE_REGSVR_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", which);
            std::fclose(f);
        }
    }
    const char* result = std::getenv("FAKE_REGSVR_RESULT");
    return result ? static_cast<HRESULT>(std::strtoul(result, nullptr, 16)) : S_OK;
}

}  // namespace

KXAUTO_API HRESULT DllGetClassObject(const GUID*, const GUID*, void** out) {
    if (out) *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
KXAUTO_API HRESULT DllCanUnloadNow(void) { return S_OK; }
KXAUTO_API HRESULT DllRegisterServer(void) { return answer("register"); }
KXAUTO_API HRESULT DllUnregisterServer(void) { return answer("unregister"); }
