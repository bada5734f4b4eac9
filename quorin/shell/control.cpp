/*
 * Exposes the service functions as automation methods of one reference-counted object. The method
 * lists are expanded by macros twice: once to fill a MethodSet with handlers, once to turn that
 * set into a dispatch table. A client resolves a name to an identifier through GetIDsOfNames and
 * then passes it to Invoke; both consult the same shared table, so the two always agree.
 * Construction and destruction report to CQuorinApp, which decides from that whether the library
 * may be unloaded.
 */
#include "quorin/shell/control.h"

#include <QPainter>
#include <QRect>

#include "common/quorin_ids.h"
#include "quorin/link/call_watch.h"
#include "quorin/services/methods.h"
#include "quorin/shell/module.h"
#include "quorin/shell/resources.h"

namespace quorin::shell {

using kxauto::ArgType;

// The service and stock lists together have to cover the full method list that declares the
// members; a method found in neither gets no handler here.
MethodSet MethodSet::defaults() {
    MethodSet s;
#define QUORIN_SERVICE_HANDLER(name, ...) s.name = quorin::methods::name;
    DQUORIN_SERVICE_METHODS(QUORIN_SERVICE_HANDLER)
#undef QUORIN_SERVICE_HANDLER
#define QUORIN_STOCK_HANDLER(name, ...) s.name = quorin::shell::name;
    DQUORIN_STOCK_METHODS(QUORIN_STOCK_HANDLER)
#undef QUORIN_STOCK_HANDLER
    return s;
}

kxauto::DispatchTable buildDispatchTable(const MethodSet& s) {
    // The type names the method list uses.
    [[maybe_unused]] constexpr ArgType None = ArgType::None, I2 = ArgType::I2, I4 = ArgType::I4,
                                       Text = ArgType::Text, Ref = ArgType::VariantRef;
    kxauto::DispatchTable table;
// The u"" prefix turns the stringized name into a char16_t literal, so GetVIN becomes u"GetVIN",
// the character type GetIDsOfNames receives. The parameter types come last because their number
// varies by method.
#define QUORIN_TABLE_ENTRY(name, dispid, result, ...) table.add({dispid, u"" #name, {__VA_ARGS__}, result, s.name});
    DQUORIN_METHODS(QUORIN_TABLE_ENTRY)
#undef QUORIN_TABLE_ENTRY
    return table;
}

const kxauto::DispatchTable& dispatchTable() {
    static const kxauto::DispatchTable table = buildDispatchTable();
    return table;
}

// Each live instance counts as one object, so canUnloadNow answers S_FALSE until the last one is
// gone.
CQuorinCtrl::CQuorinCtrl() { CQuorinApp::instance().objectCreated(); }
CQuorinCtrl::~CQuorinCtrl() { CQuorinApp::instance().objectDestroyed(); }

HRESULT CQuorinCtrl::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    // The dispatch interface _DQuorin has no vtable of its own, so the one IDispatch pointer
    // serves all three identifiers. The caller receives a counted reference and must release it.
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
    // The count is kept in a local because refs_ no longer exists after delete. It starts at 1, so
    // a creator that never calls AddRef still owes one Release.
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
    // Stands in for a null params, so the table gets an argument block with zero arguments instead
    // of a null pointer. The watch below is a local too and lasts until the handler has returned.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    link::CallWatch watch;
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
