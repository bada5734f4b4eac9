// Identifiers shared by the control Quorin and its host: the five fixed GUIDs,
// the programmatic identifiers and the dispatch identifiers of _DQuorin.
#pragma once

#include <cstdint>

#include "platform/automation/oleauto.h"

namespace quorin_ids {

// Type library QUORINLib, version 1.0
constexpr GUID LIBID_QUORINLib = {0x545da6b9, 0xe9c1, 0x499c, {0x8e, 0xe4, 0xed, 0x1f, 0x5c, 0xd3, 0xcc, 0xac}};
// Dispatch interface _DQuorin
constexpr GUID DIID__DQuorin = {0xc7ece53e, 0x5576, 0x43ea, {0xb7, 0xe7, 0xff, 0xdd, 0x72, 0x62, 0x27, 0xb2}};
// Event interface _DQuorinEvents (no events)
constexpr GUID DIID__DQuorinEvents = {0x43c5a26f, 0x1580, 0x4f48, {0xb8, 0x0f, 0xc5, 0x05, 0x59, 0x9d, 0xf9, 0xc3}};
// Control class Quorin
constexpr GUID CLSID_Quorin = {0x67c7a0cb, 0x6cb4, 0x447a, {0xaa, 0xe3, 0xd7, 0x94, 0x71, 0x8f, 0x1f, 0xb1}};
// Property page class
constexpr GUID CLSID_QuorinPropPage = {0x0a946d7a, 0x1f2d, 0x4207, {0xa0, 0xe9, 0x6e, 0xd5, 0x93, 0xc7, 0x95, 0x3a}};

constexpr const char* PROGID_QuorinCtrl = "QUORIN.QuorinCtrl.1";
constexpr const char* PROGID_QuorinPropPage = "QUORIN.QuorinPropPage.1";

constexpr uint32_t MISCSTATUS_Quorin = 0x20191;

// The methods of _DQuorin, listed once: the DISPID_ constants below, the
// control's method declarations and its dispatch table all expand this list.
// X(name, dispid, result, parameters...): the result and the parameters are
// None (no result), I2, I4, Text or Ref (a VARIANT by reference). The order and
// the identifiers are binding: hosts call by number.
//
// The methods of the control's services, numbered from 1.
#define DQUORIN_SERVICE_METHODS(X)                                                                \
    X(Disconnect, 1, None)                                                                        \
    X(GetVINfromVB, 2, I4, Text /* VIN */)                                                        \
    X(ClearFreezeAndFail, 3, I4)                                                                  \
    X(ClearDTC, 4, I4)                                                                            \
    X(GetSupported, 5, I4, Ref /* returnData */)                                                  \
    X(GetAndDisplayDTC, 6, None, Ref /* passDTC */)                                               \
    X(GetAndDisplayPDTC, 7, None, Ref /* passPDTC */)                                             \
    X(FrameIn, 8, None, I4 /* DTCFrame */)                                                        \
    X(FreezeFrame, 9, None, Ref /* returnData */, Text /* FFpassData */)                          \
    X(GetDTCs, 10, I4, Ref /* returnFrameInfo */)                                                 \
    X(GetpDTCs, 11, I4, Ref /* returnPendDTCinfo */)                                              \
    X(EngOrMet, 12, None, I4 /* type */, I4 /* PIDin */, I4 /* ScaleOrNot */, I4 /* RawDataIn */) \
    X(GetM22Data, 13, I4, Ref /* returnData */)                                                   \
    X(GetVIN, 14, I4, Ref /* VINnumber */)                                                        \
    X(GetKorvexa, 15, I4, Ref /* KorvexaInfo */)                                                  \
    X(SetComPort, 16, I4)                                                                         \
    X(GetComPort, 17, I4)                                                                         \
    X(SelectedCom, 18, I2, I2 /* comport */)                                                      \
    X(CheckMIL, 19, I4)                                                                           \
    X(SwitchKorvexa, 20, None, I2 /* type */)                                                     \
    X(PlayBack, 21, None, I2 /* PlayBack */)                                                      \
    X(InitOCX, 22, I2)                                                                            \
    X(ResetKorvexa, 23, None)                                                                     \
    X(GetModuleInfo, 24, None, Ref /* ModuleInfo */)                                              \
    X(GetmoduleInfoFromVB, 25, I4, Text /* ModInfo */)                                            \
    X(GetVehicleReply, 26, I4)
// The stock method the control class adds itself.
#define DQUORIN_STOCK_METHODS(X) X(AboutBox, -552, None)
// All of them, in binding order.
#define DQUORIN_METHODS(X) DQUORIN_SERVICE_METHODS(X) DQUORIN_STOCK_METHODS(X)

// Dispatch identifiers of _DQuorin: DISPID_<name> for every method above.
enum Dispid : int32_t {
#define QUORIN_IDS_DISPID(name, dispid, ...) DISPID_##name = dispid,
    DQUORIN_METHODS(QUORIN_IDS_DISPID)
#undef QUORIN_IDS_DISPID
};

}  // namespace quorin_ids
