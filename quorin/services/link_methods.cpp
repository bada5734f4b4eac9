// Dispatch forms of the link's methods.
#include "quorin/link/link.h"
#include "quorin/services/methods.h"

namespace quorin::methods {

// An empty MethodResult goes back where the link call yields nothing to pass on; the forms with a
// result wrap it in the braces.
MethodResult Disconnect(Args&) {
    link::Disconnect();
    return {};
}

MethodResult GetKorvexa(Args& a) { return {link::GetKorvexa(a[0].ref)}; }

MethodResult SetComPort(Args&) { return {link::SetComPort()}; }

MethodResult GetComPort(Args&) { return {link::GetComPort()}; }

MethodResult SelectedCom(Args& a) {
    // The cast keeps only the low 16 bits, so 65537 arrives as 1 and 40000 as -25536.
    return {link::SelectedCom(static_cast<int16_t>(a[0].i))};
}

MethodResult SwitchKorvexa(Args& a) {
    link::SwitchKorvexa(static_cast<int16_t>(a[0].i));
    return {};
}

MethodResult PlayBack(Args& a) {
    link::PlayBack(static_cast<int16_t>(a[0].i));
    return {};
}

MethodResult InitOCX(Args&) { return {link::InitOCX()}; }

MethodResult ResetKorvexa(Args&) {
    link::ResetKorvexa();
    return {};
}

}  // namespace quorin::methods
