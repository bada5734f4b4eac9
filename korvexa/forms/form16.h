// Form16: the VIN entry dialog. The user types the VIN (or "NO VIN") and
// connects with it, or connects without one; the typed VIN is checked by the
// control.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvexa {

class Form16 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form16();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* VINtxt;
    QPushButton* OK;      // "Connect Using VIN"
    QPushButton* Cancel;  // "Connect Without Using VIN"

    void VINtxt_Change();
    void OK_Click();
    void Cancel_Click();

protected:
    void reject() override;  // Esc answers Cancel
};

Form16& theForm16();

}  // namespace korvexa
