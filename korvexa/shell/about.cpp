// The main window's activation and termination, and the About command.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "korvexa/connection/findscantool.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/frmsplash.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

void form1::Form_Activate() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("30 - "), [this] {
        Command5[6]->setEnabled(false);
        if (!vehicleConnected()) return;
        // The live loop of the main tab on show runs inside this handler.
        switch (SSTab1->Tab()) {
            case 1: realTable(); break;
            case 2: realGauge(); break;
            case 3: realGraph(); break;
            default: break;
        }
    });
}

void form1::Form_Terminate() { kx::End(); }

void form1::mnuAbout_Click() {
    kx::HandlerScope scope(this);
    kx::trap(QStringLiteral("31 - "), [this] {
        aboutmode = true;
        thefrmSplash().Command1->setVisible(true);
        findscantool();
        if (!lblModelNum->text().isEmpty()) {
            frmSplash& s = thefrmSplash();
            kx::setVisible({s.Label1, s.Label3, s.Label2, s.Label4, s.Label5, s.Label6}, true);
        }
        thefrmSplash().Show(0);
        thefrmSplash().Timer1->stop();
    });
}

}  // namespace korvexa
