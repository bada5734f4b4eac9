/*
 * Puts the control's own code on a simulated port and clock behind the program's control factory,
 * and reads its supported-parameter scan back as rows of six texts.
 */
#include "tests/support/inprocess_quorin.h"

#include "common/quorin_ids.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/quorin_client.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/link.h"
#include "quorin/shell/control.h"

namespace kxtest {

InProcessQuorin::InProcessQuorin(const std::string& scenario) : rig(scenario) {
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
    korvexa::setQuorinFactory([](kxauto::DispatchClient& out) {
        out = kxauto::DispatchClient(new quorin::shell::CQuorinCtrl());
        return S_OK;
    });
}

// The rig member is destroyed only after this body has run, so the link is closed while the port
// and clock it was given still exist.
InProcessQuorin::~InProcessQuorin() { quorin::link::Disconnect(); }

std::vector<std::array<QString, 6>> InProcessQuorin::scan() {
    const korvexa::QuorinClient& q = korvexa::quorinClient();
    q.SelectedCom(1);
    q.SetComPort();
    korvexa::ResultList list;
    q.GetSupported(list);
    std::vector<std::array<QString, 6>> rows;
    const std::vector<QString> all = list.items();
    // A record whose first text is empty ends the scan, and an incomplete tail is dropped: 14
    // texts give at most two rows.
    for (size_t i = 0; i + 6 <= all.size() && !all[i].isEmpty(); i += 6)
        rows.push_back({all[i], all[i + 1], all[i + 2], all[i + 3], all[i + 4], all[i + 5]});
    return rows;
}

}  // namespace kxtest
