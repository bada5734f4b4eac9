// The 25 methods of _DQuorin in dispatch form, beside the service each one
// calls (the link's in link_methods.cpp). Arguments arrive unpacked and
// coerced in declaration order (see the dispatch table in shell/control.cpp).
#pragma once

#include <vector>

#include "platform/automation/dispatch.h"

namespace quorin::methods {

using kxauto::Arg;
using kxauto::MethodResult;
using Args = std::vector<Arg>;

MethodResult Disconnect(Args& a);           // 1  ()
MethodResult GetVINfromVB(Args& a);         // 2  (Text VIN) -> I4
MethodResult ClearFreezeAndFail(Args& a);   // 3  () -> I4
MethodResult ClearDTC(Args& a);             // 4  () -> I4
MethodResult GetSupported(Args& a);         // 5  (VariantRef returnData) -> I4
MethodResult GetAndDisplayDTC(Args& a);     // 6  (VariantRef passDTC)
MethodResult GetAndDisplayPDTC(Args& a);    // 7  (VariantRef passPDTC)
MethodResult FrameIn(Args& a);              // 8  (I4 DTCFrame)
MethodResult FreezeFrame(Args& a);          // 9  (VariantRef returnData, Text FFpassData)
MethodResult GetDTCs(Args& a);              // 10 (VariantRef returnFrameInfo) -> I4
MethodResult GetpDTCs(Args& a);             // 11 (VariantRef returnPendDTCinfo) -> I4
MethodResult EngOrMet(Args& a);             // 12 (I4 type, I4 PIDin, I4 ScaleOrNot, I4 RawDataIn)
MethodResult GetM22Data(Args& a);           // 13 (VariantRef returnData) -> I4
MethodResult GetVIN(Args& a);               // 14 (VariantRef VINnumber) -> I4
MethodResult GetKorvexa(Args& a);           // 15 (VariantRef KorvexaInfo) -> I4
MethodResult SetComPort(Args& a);           // 16 () -> I4
MethodResult GetComPort(Args& a);           // 17 () -> I4
MethodResult SelectedCom(Args& a);          // 18 (I2 comport) -> I2
MethodResult CheckMIL(Args& a);             // 19 () -> I4
MethodResult SwitchKorvexa(Args& a);        // 20 (I2 type)
MethodResult PlayBack(Args& a);             // 21 (I2 PlayBack)
MethodResult InitOCX(Args& a);              // 22 () -> I2
MethodResult ResetKorvexa(Args& a);         // 23 ()
MethodResult GetModuleInfo(Args& a);        // 24 (VariantRef ModuleInfo)
MethodResult GetmoduleInfoFromVB(Args& a);  // 25 (Text ModInfo) -> I4

}  // namespace quorin::methods
