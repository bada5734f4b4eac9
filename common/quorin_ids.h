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

// Dispatch identifiers of _DQuorin. The order is binding: hosts call by number.
enum Dispid : int32_t {
    DISPID_Disconnect = 1,
    DISPID_GetVINfromVB = 2,
    DISPID_ClearFreezeAndFail = 3,
    DISPID_ClearDTC = 4,
    DISPID_GetSupported = 5,
    DISPID_GetAndDisplayDTC = 6,
    DISPID_GetAndDisplayPDTC = 7,
    DISPID_FrameIn = 8,
    DISPID_FreezeFrame = 9,
    DISPID_GetDTCs = 10,
    DISPID_GetpDTCs = 11,
    DISPID_EngOrMet = 12,
    DISPID_GetM22Data = 13,
    DISPID_GetVIN = 14,
    DISPID_GetKorvexa = 15,
    DISPID_SetComPort = 16,
    DISPID_GetComPort = 17,
    DISPID_SelectedCom = 18,
    DISPID_CheckMIL = 19,
    DISPID_SwitchKorvexa = 20,
    DISPID_PlayBack = 21,
    DISPID_InitOCX = 22,
    DISPID_ResetKorvexa = 23,
    DISPID_GetModuleInfo = 24,
    DISPID_GetmoduleInfoFromVB = 25,
    DISPID_AboutBox = -552,
};

}  // namespace quorin_ids
