// The control class CQuorinCtrl and its dispatch table.
//
// The control carries no state of its own: every method acts on the
// process-wide state of the services, shared by all instances.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"

class QPainter;
class QRect;

namespace quorin::shell {

// The handlers behind the dispatch table, one per method of _DQuorin
// (DQUORIN_METHODS, common/quorin_ids.h), named as the method.
struct MethodSet {
#define QUORIN_METHOD_HANDLER(name, ...) kxauto::MethodHandler name;
    DQUORIN_METHODS(QUORIN_METHOD_HANDLER)
#undef QUORIN_METHOD_HANDLER

    // The control's own methods (quorin::methods and the About box).
    static MethodSet defaults();
};

// The 26 entries of _DQuorin in the binding order of the method list, each
// with its identifier, name, parameters and result from there.
kxauto::DispatchTable buildDispatchTable(const MethodSet& methods = MethodSet::defaults());

// The table every instance uses, built on first use.
const kxauto::DispatchTable& dispatchTable();

// AboutBox: shows the About dialog modally when a QApplication exists;
// without one it does nothing.
kxauto::MethodResult AboutBox(std::vector<kxauto::Arg>& args);

class CQuorinCtrl final : public IDispatch {
public:
    CQuorinCtrl();

    // IUnknown
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // IDispatch
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, uint32_t lcid, void** info) override;
    HRESULT GetIDsOfNames(const GUID& iid, char16_t** names, uint32_t count, uint32_t lcid,
                          int32_t* dispids) override;
    HRESULT Invoke(int32_t dispid, const GUID& iid, uint32_t lcid, uint16_t flags,
                   DISPPARAMS* params, VARIANT* result, void* excepinfo,
                   uint32_t* argerr) override;

    // What the control tells its container.
    static GUID GetClassID();
    static uint32_t GetMiscStatus();             // 0x20191
    static const char* GetUserTypeName();        // string 1
    static std::vector<GUID> GetPropPageIDs();   // the one property page
    // Persistence: the version exchanged (1.0 as 0x00010000); the control has
    // no properties of its own.
    static uint32_t DoPropExchange();
    // The control's face: white fill and an ellipse inscribed in bounds,
    // drawn with the painter's current pen and brush.
    static void OnDraw(QPainter& painter, const QRect& bounds);

private:
    ~CQuorinCtrl();
    std::atomic<uint32_t> refs_{1};
};

}  // namespace quorin::shell
