// Methods whose services are not built yet: they answer E_NOTIMPL.
#include "quorin/shell/methods.h"

namespace quorin::methods {

#define KX_PENDING(name) \
    MethodResult name(Args&) { return MethodResult::notImplemented(); }

KX_PENDING(GetVINfromVB)
KX_PENDING(ClearFreezeAndFail)
KX_PENDING(ClearDTC)
KX_PENDING(GetSupported)
KX_PENDING(GetAndDisplayDTC)
KX_PENDING(GetAndDisplayPDTC)
KX_PENDING(FrameIn)
KX_PENDING(FreezeFrame)
KX_PENDING(GetDTCs)
KX_PENDING(GetpDTCs)
KX_PENDING(GetVIN)
KX_PENDING(CheckMIL)
KX_PENDING(GetModuleInfo)
KX_PENDING(GetmoduleInfoFromVB)

#undef KX_PENDING

}  // namespace quorin::methods
