// Shut-down, Exit, the wait routine, Program Help, Print and the two Options
// commands that open another subsystem's dialog.
#include <QLabel>

#include "korvexa/catalogue/item_help.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form10.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/form7.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/form9.h"
#include "korvexa/forms/frmsplash.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/timing.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

void form1::delay(float& DelayTime) {
    kx::trap(QStringLiteral("41 - "), [&] { kx::delay(DelayTime); });
}

void form1::Form_Unload(int& Cancel) {
    kx::HandlerScope scope(this);
    // The shut-down always ends the program, whatever fails on the way.
    kx::guard([this] {
        if (cfgchanged && vehicleSession()) {
            const int answer = kx::ui().msgBox(
                QStringLiteral("The configuration has changed, do you wish to save it?"), kx::vbYesNo,
                QStringLiteral("Configuration Change"));
            if (answer == kx::vbYes) mnuSaveCFG_Click();
        }
    });
    exitbool = true;
    haltflag = true;
    kx::guard([] {
        if (kx::isLoaded<Form17>()) quorinClient().quietly().Disconnect();
    });
    // The other forms, in order. form1 itself is being unloaded by the caller.
    kx::guard([] {
        kx::unloadForm<form2>();
        kx::unloadForm<form3>();
        kx::unloadForm<form4>();
        kx::unloadForm<Form5>();
        kx::unloadForm<Form6>();
        kx::unloadForm<Form7>();
        kx::unloadForm<Form8>();
        kx::unloadForm<Form9>();
        kx::unloadForm<Form10>();
        kx::unloadForm<Form13>();
        kx::unloadForm<Form14>();
        kx::unloadForm<Form15>();
        kx::unloadForm<Form16>();
        kx::unloadForm<Form17>();
        kx::unloadForm<Form18>();
        kx::unloadForm<Form19>();
        kx::unloadForm<frmSplash>();
    });
    Cancel = 0;
    kx::End();
}

void form1::mnuExit_Click() {
    kx::HandlerScope scope(this);
    kx::guard([] {
        if (kx::isLoaded<Form17>()) quorinClient().quietly().Disconnect();
    });
    kx::unloadForm<form1>();
}

void form1::mnuProgramHelp_Click() {
    kx::CommonDialog& d = theForm6().CommonDialog2;
    d.HelpFile = programHelpFile();
    d.HelpContext = 10;
    d.HelpCommand = kx::cdlHelpContext;
    d.ShowHelp();
}

void form1::mnuPrint_Click() {
    // Every failure, a Cancel in the printer dialog included, ends it silently.
    kx::trapSilently([this] {
        kx::CommonDialog& d = theForm6().CommonDialog2;
        d.CancelError = true;
        d.Orientation = kx::cdlLandscape;
        d.ShowPrinter();
        kx::ui().printForm(this);
    });
}

// The Clear DTC's and MIL confirmation, shown modeless.
void form1::mnuClearDTCandMIL_Click() { theform2().Show(); }

// The English/Metric dialog, shown modeless.
void form1::mnuEnglishorMetric_Click() { theForm7().Show(); }

}  // namespace korvexa
