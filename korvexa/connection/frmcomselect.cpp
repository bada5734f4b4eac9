/*
 * Offers nine COM ports and automatic detection, and hands a picked port to the control on OK.
 * Each showing enables the port options from the shared comportmask, which readdtcs fills with the
 * result of SetComPort, so the choice follows the last stored search.
 */
#include "korvexa/connection/frmcomselect.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "korvexa/forms/quorin_client.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/form_design.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"


namespace korvexa {

frmComSelect::frmComSelect() {
    setObjectName(QStringLiteral("frmComSelect"));
    setWindowTitle(QStringLiteral("COM Selection"));
    kx::setTwipsGeometry(this, 0, 0, 3600, 4500);
    kx::centreOnScreen(this);
    Label1 = kx::makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Select COM Port"), 240, 120, 3000, 300);
    fraComSelect =
        kx::makeFrame(this, QStringLiteral("fraComSelect"), QStringLiteral("COM Port"), 240, 480, 3000, 3200);
    // Five options fill the first column and four the second: n = 7 gives COM8 at x = 120 + 1400 =
    // 1520, y = 300 + 2 * 330 = 960.
    for (int n = 0; n < 9; ++n) {
        optCOMPort[n] =
            kx::makeOption(fraComSelect, QStringLiteral("optCOMPort(%1)").arg(n), QStringLiteral("COM%1").arg(n + 1),
                           120 + (n / 5) * 1400, 300 + (n % 5) * 330, 1200, 300);
        optCOMPort[n]->setEnabled(false);
    }
    optAutoFind = kx::makeOption(fraComSelect, QStringLiteral("optAutoFind"), QStringLiteral("Auto Detect"), 120, 2700,
                                 2000, 300);
    optAutoFind->setChecked(true);
    cmdOK = kx::makeButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), 1200, 3840, 1200, 400);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        kx::HandlerScope scope(this);
        kx::guard([this] { cmdOK_Click(); });
    });
}

void frmComSelect::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    kx::HandlerScope scope(this);
    kx::guard([this] { Form_Activate(); });
}

// Only the ports that could be opened can be chosen.
void frmComSelect::Form_Activate() {
    // COMn is bit n + 7: COM1 is 0x100, COM9 is 0x10000. The low eight bits are passed over
    // because readdtcs takes the tool's family from them.
    for (int n = 1; n <= 9; ++n) optCOMPort[n - 1]->setEnabled((comportmask & (1 << (n + 7))) != 0);
}

void frmComSelect::cmdOK_Click() {
    // With Auto Detect checked no port matches, so SelectedCom is not called.
    for (int n = 1; n <= 9; ++n) {
        if (optCOMPort[n - 1]->isChecked()) quorinClient().SelectedCom(int16_t(n));
    }
    Hide();
}

frmComSelect& thefrmComSelect() { return kx::formInstance<frmComSelect>(); }

}  // namespace korvexa
