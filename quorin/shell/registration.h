// Self-registration of the control library into the class registry
// ($KX_REGISTRY): the type library first, then the classes.
#pragma once

#include <string>

#include "platform/automation/oleauto.h"

namespace quorin::shell {

// DllRegisterServer: S_OK; SELFREG_E_TYPELIB when the type library cannot be
// registered (no class is then written); SELFREG_E_CLASS when the classes
// cannot be registered.
HRESULT registerServer();
// DllUnregisterServer: removes the type library, then the classes; the same
// three results.
HRESULT unregisterServer();

// The absolute path of the file holding this code (the control library, or
// the program it is linked into).
std::string libraryPath();

}  // namespace quorin::shell
