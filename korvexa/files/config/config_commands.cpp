// The Save Config File command. Its first part, the save dialog, is here; the
// configuration writer comes with the configuration files subsystem.
#include "korvexa/files/config/config_state.h"
#include "korvexa/shell/form1.h"
#include "korvexa/shell/form6.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

void form1::mnuSaveCFG_Click() {
    // A failure, the dialog's Cancel included, ends the command without a message.
    kx::trapSilently([] {
        kx::CommonDialog& d = theForm6().CommonDialog1;
        d.Filter = QStringLiteral("All Files (*.*)|*.*|Korvexa\u00AE Configuration(*.kxc)|*.kxc");
        d.FilterIndex = 2;
        d.CancelError = true;
        d.ShowSave();
    });
}

}  // namespace korvexa
