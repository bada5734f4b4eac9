#include "quorin/shell/control.h"

#include <QPainter>
#include <QRect>

#include "common/quorin_ids.h"
#include "quorin/services/methods.h"
#include "quorin/shell/module.h"
#include "quorin/shell/resources.h"

namespace quorin::shell {

using kxauto::ArgType;

MethodSet MethodSet::defaults() {
    namespace m = quorin::methods;
    MethodSet s;
    s.Disconnect = m::Disconnect;
    s.GetVINfromVB = m::GetVINfromVB;
    s.ClearFreezeAndFail = m::ClearFreezeAndFail;
    s.ClearDTC = m::ClearDTC;
    s.GetSupported = m::GetSupported;
    s.GetAndDisplayDTC = m::GetAndDisplayDTC;
    s.GetAndDisplayPDTC = m::GetAndDisplayPDTC;
    s.FrameIn = m::FrameIn;
    s.FreezeFrame = m::FreezeFrame;
    s.GetDTCs = m::GetDTCs;
    s.GetpDTCs = m::GetpDTCs;
    s.EngOrMet = m::EngOrMet;
    s.GetM22Data = m::GetM22Data;
    s.GetVIN = m::GetVIN;
    s.GetKorvexa = m::GetKorvexa;
    s.SetComPort = m::SetComPort;
    s.GetComPort = m::GetComPort;
    s.SelectedCom = m::SelectedCom;
    s.CheckMIL = m::CheckMIL;
    s.SwitchKorvexa = m::SwitchKorvexa;
    s.PlayBack = m::PlayBack;
    s.InitOCX = m::InitOCX;
    s.ResetKorvexa = m::ResetKorvexa;
    s.GetModuleInfo = m::GetModuleInfo;
    s.GetmoduleInfoFromVB = m::GetmoduleInfoFromVB;
    s.AboutBox = quorin::shell::AboutBox;
    return s;
}

kxauto::DispatchTable buildDispatchTable(const MethodSet& s) {
    constexpr ArgType None = ArgType::None, I2 = ArgType::I2, I4 = ArgType::I4,
                      Text = ArgType::Text, Ref = ArgType::VariantRef;
    struct Entry {
        const char16_t* name;
        std::vector<ArgType> params;
        ArgType result;
        const kxauto::MethodHandler& handler;
    };
    // Binding order: hosts call by position (1 to 25).
    const Entry entries[] = {
        {u"Disconnect", {}, None, s.Disconnect},
        {u"GetVINfromVB", {Text}, I4, s.GetVINfromVB},
        {u"ClearFreezeAndFail", {}, I4, s.ClearFreezeAndFail},
        {u"ClearDTC", {}, I4, s.ClearDTC},
        {u"GetSupported", {Ref}, I4, s.GetSupported},
        {u"GetAndDisplayDTC", {Ref}, None, s.GetAndDisplayDTC},
        {u"GetAndDisplayPDTC", {Ref}, None, s.GetAndDisplayPDTC},
        {u"FrameIn", {I4}, None, s.FrameIn},
        {u"FreezeFrame", {Ref, Text}, None, s.FreezeFrame},
        {u"GetDTCs", {Ref}, I4, s.GetDTCs},
        {u"GetpDTCs", {Ref}, I4, s.GetpDTCs},
        {u"EngOrMet", {I4, I4, I4, I4}, None, s.EngOrMet},
        {u"GetM22Data", {Ref}, I4, s.GetM22Data},
        {u"GetVIN", {Ref}, I4, s.GetVIN},
        {u"GetKorvexa", {Ref}, I4, s.GetKorvexa},
        {u"SetComPort", {}, I4, s.SetComPort},
        {u"GetComPort", {}, I4, s.GetComPort},
        {u"SelectedCom", {I2}, I2, s.SelectedCom},
        {u"CheckMIL", {}, I4, s.CheckMIL},
        {u"SwitchKorvexa", {I2}, None, s.SwitchKorvexa},
        {u"PlayBack", {I2}, None, s.PlayBack},
        {u"InitOCX", {}, I2, s.InitOCX},
        {u"ResetKorvexa", {}, None, s.ResetKorvexa},
        {u"GetModuleInfo", {Ref}, None, s.GetModuleInfo},
        {u"GetmoduleInfoFromVB", {Text}, I4, s.GetmoduleInfoFromVB},
    };
    kxauto::DispatchTable table;
    int32_t dispid = 1;
    for (const Entry& e : entries) table.add({dispid++, e.name, e.params, e.result, e.handler});
    table.add({quorin_ids::DISPID_AboutBox, u"AboutBox", {}, None, s.AboutBox});
    return table;
}

const kxauto::DispatchTable& dispatchTable() {
    static const kxauto::DispatchTable table = buildDispatchTable();
    return table;
}

CQuorinCtrl::CQuorinCtrl() { CQuorinApp::instance().objectCreated(); }
CQuorinCtrl::~CQuorinCtrl() { CQuorinApp::instance().objectDestroyed(); }

HRESULT CQuorinCtrl::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == quorin_ids::DIID__DQuorin) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t CQuorinCtrl::AddRef() { return ++refs_; }

uint32_t CQuorinCtrl::Release() {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT CQuorinCtrl::GetTypeInfoCount(uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CQuorinCtrl::GetTypeInfo(uint32_t, uint32_t, void** info) {
    // The automation layer has no type-information objects; names are
    // answered by GetIDsOfNames.
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CQuorinCtrl::GetIDsOfNames(const GUID&, char16_t** names, uint32_t count, uint32_t,
                                   int32_t* dispids) {
    if (!names || !dispids) return E_POINTER;
    return dispatchTable().getIDsOfNames(names, count, dispids);
}

HRESULT CQuorinCtrl::Invoke(int32_t dispid, const GUID&, uint32_t, uint16_t flags,
                            DISPPARAMS* params, VARIANT* result, void*, uint32_t* argerr) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return dispatchTable().invoke(dispid, flags, params ? params : &none, result, argerr);
}

GUID CQuorinCtrl::GetClassID() { return quorin_ids::CLSID_Quorin; }
uint32_t CQuorinCtrl::GetMiscStatus() { return quorin_ids::MISCSTATUS_Quorin; }
const char* CQuorinCtrl::GetUserTypeName() { return res::kControlTypeName; }
std::vector<GUID> CQuorinCtrl::GetPropPageIDs() { return {quorin_ids::CLSID_QuorinPropPage}; }
uint32_t CQuorinCtrl::DoPropExchange() { return 0x00010000; }

void CQuorinCtrl::OnDraw(QPainter& painter, const QRect& bounds) {
    painter.fillRect(bounds, Qt::white);
    painter.drawEllipse(bounds);
}

}  // namespace quorin::shell
