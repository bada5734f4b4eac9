/*
 * Hands out class factories and answers whether the library can be unloaded. Both factories are
 * file-level objects that report server locks through lockServer to the single CQuorinApp, where
 * the controls and property pages also count themselves. The counts therefore meet in one place,
 * and canUnloadNow only reads them.
 */
#include "quorin/shell/module.h"

#include "common/quorin_ids.h"
#include "platform/automation/class_factory.h"
#include "quorin/link/connection.h"
#include "quorin/link/link.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/records.h"
#include "quorin/services/dtc.h"
#include "quorin/services/poll.h"
#include "quorin/services/supported.h"
#include "quorin/shell/control.h"
#include "quorin/tables/decoders.h"
#include "quorin/shell/proppage.h"

namespace quorin::shell {

CQuorinApp& CQuorinApp::instance() {
    static CQuorinApp app;
    return app;
}

namespace {

void lockServer(bool lock) {
    if (lock)
        CQuorinApp::instance().lock();
    else
        CQuorinApp::instance().unlock();
}

kxauto::ClassFactory<CQuorinCtrl> controlFactory(&lockServer);
kxauto::ClassFactory<QuorinPropPageObject> propPageFactory(&lockServer);

}  // namespace

HRESULT getClassObject(const GUID* clsid, const GUID* iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!clsid || !iid) return E_POINTER;
    // The factory itself judges the interface identifier and fills out, which is already null
    // should neither class match.
    if (*clsid == quorin_ids::CLSID_Quorin) return controlFactory.QueryInterface(*iid, out);
    if (*clsid == quorin_ids::CLSID_QuorinPropPage) return propPageFactory.QueryInterface(*iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// One object with no locks is enough for S_FALSE. S_FALSE is a success code, so callers must
// compare with S_OK rather than test for failure.
HRESULT canUnloadNow() { return CQuorinApp::instance().inUse() ? S_FALSE : S_OK; }

// Process-wide state added to a service needs its reset call here, or it survives into the next
// session.
void resetModuleState() {
    link::resetLinkState();
    link::resetConnection();
    link::resetVehicleState();
    params::resetRecords();
    tables::resetCategoryWords();
    services::resetPollState();
    services::restoreSupportedScanCalls();
    services::resetDtcState();
}

}  // namespace quorin::shell
