// frmPrint: one printed page listing the names of the vehicle's supported
// parameters under a header line and a VIN line. Loading it lays the page out
// and, after the printer dialog, prints the window's image; it lives for one
// printout only.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QLabel;

namespace korvexa {

class frmPrint : public QDialog, public kx::Form {
    Q_OBJECT
public:
    frmPrint();
    void Form_Load() override;

    QLabel* lblHeader;    // "Korvexa"
    QLabel* lblR;         // " (R) "
    QLabel* lblLogo2;     // "OBDII Diagnostic Scanner"
    QLabel* lblNotice;    // one line below the header
    QLabel* lblVIN;       // "List of supported parameters on vehicle: " and the VIN
    QLabel* lblName[207]; // the names, 0 to 149 used

protected:
    void keyPressEvent(QKeyEvent* e) override;  // any key unloads it
};

frmPrint& thefrmPrint();

// Ctrl+Shift+Alt+P of the main window: frmPrint shown modeless, which prints
// while it loads, and unloaded at once.
void printSupportedParameters();

}  // namespace korvexa
