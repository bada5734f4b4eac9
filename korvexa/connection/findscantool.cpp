#include "korvexa/connection/findscantool.h"

#include <QLabel>
#include <QTimer>

#include <utility>

#include "common/parameters.h"
#include "korvexa/connection/scantool_text.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/frmsplash.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"


namespace korvexa {

namespace {

// The splash when it is loaded. The search never loads it again: a splash
// that has closed itself (its timer runs in real time, also while its own Load
// waits) would load anew, and its Load would search the ports once more,
// nested inside this search.
frmSplash* loadedSplash() { return kx::isLoaded<frmSplash>() ? &thefrmSplash() : nullptr; }

// The model code and firmware version on the Status tab, and with the date
// on the splash when it is loaded.
void showIdentification(form1& f, const QString& model, const QString& firmware, const QString& date) {
    f.lblModelNum->setText(model);
    f.Label28->setText(firmware);
    if (frmSplash* s = loadedSplash()) {
        s->Label3->setText(f.lblModelNum->text());
        s->Label4->setText(f.Label28->text());
        s->Label5->setText(date);
    }
}

// No tool answered on the ports: the dialog says so (not while the About box
// is up), over the splash, which goes once the dialog has. A dialog handed
// back to the Retry that ran this search is shown by that Retry, over the
// splash still: the search that showed the first dialog hides the splash
// once the last has gone.
void scanToolNotFound(CommandDialog& dialog, ToolSearch search) {
    if (aboutmode) return;
    if (frmSplash* s = loadedSplash()) s->Timer1->stop();
    if (!dialog.lostCommunication(CommReason::ScanToolNotFound, search)) return;
    // Exit Program in the dialog ended the run: nothing goes on after it
    // (touching the unloaded splash would load it again, and its Load would
    // search the ports once more).
    if (kx::programEnding()) return;
    if (frmSplash* s = loadedSplash()) s->Hide();
    aboutmode = false;
}

}  // namespace

void findscantool() {
    form1& f = theform1();
    CommandDialog dialog;
    try {
        ResultList list;
        int32_t found = 0;
        const bool searchPorts = !vehicleConnected();
        if (searchPorts) {
            comportmask = quorinClient().GetComPort();
            found = quorinClient().SetComPort() & 0xFF;
            f.KorvexaModel = found;
            quorinClient().GetKorvexa(list);
        }
        if (found == kxcommon::DecodeNoTool) {
            scanToolNotFound(dialog, ToolSearch::FoundNone);
            return;
        }
        // The control hands over a new list on every call that is answered
        // and leaves the argument as it was when none is: the second reply
        // goes into a list of its own and replaces the first only when it came.
        ResultList second;
        quorinClient().GetKorvexa(second);
        if (second.size() > 0) std::swap(list.variant(), second.variant());
        if (searchPorts) quorinClient().Disconnect();

        if (list.size() == 0) {
            // The tool did not say who it is: nothing of an earlier answer
            // stays. Connected, the tool has stopped answering over the open
            // link: the vehicle is lost. Searching, a port that answered the
            // probe but not the identification holds no tool that can be used.
            showIdentification(f, QString(), QString(), QString());
            if (searchPorts) scanToolNotFound(dialog, ToolSearch::NotMade);
            else dialog.lostCommunication(CommReason::LostCommunication);
            return;
        }
        // A reply that is no valid identification (an echo, a corrupted
        // family byte) says nothing of the tool: nothing of it is shown.
        if (!validIdentification(list)) {
            showIdentification(f, QString(), QString(), QString());
            return;
        }
        const IdentBytes b = identBytes(list);
        // Connected, a tool that names another protocol family than the
        // connection's (the multi-protocol tool aside, whose family the
        // control switches itself) is not the connection's link: its
        // identification sets the control's family, which would then ask the
        // vehicle in a protocol it does not speak. The vehicle is lost, as
        // Retry and the connect take it.
        if (!searchPorts && b[1] != connectedTool.family && !connectedTool.switchesFamily) {
            showIdentification(f, QString(), QString(), QString());
            dialog.lostCommunication(CommReason::LostCommunication);
            return;
        }
        showIdentification(f, scanToolModelText(b), scanToolFirmwareText(b), scanToolDateText(b));
    } catch (const kx::VbError& e) {
        showIdentification(f, QString(), QString(), QString());
        kx::showStandardError(QStringLiteral("M3 - 17 - "), e);
    }
}

std::optional<IdentBytes> scanToolIdentification() {
    ResultList list;
    if (quorinClient().GetKorvexa(list) != 0 || !validIdentification(list)) return std::nullopt;
    return identBytes(list);
}

}  // namespace korvexa
