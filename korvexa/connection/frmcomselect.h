// frmComSelect: the COM port choice. It fixes the port of the control's next
// port search; "Auto Detect" leaves the search as it is.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace korvexa {

class frmComSelect : public QDialog, public kx::Form {
    Q_OBJECT
public:
    frmComSelect();

    QLabel* Label1;
    QGroupBox* fraComSelect;
    QRadioButton* optCOMPort[9];
    QRadioButton* optAutoFind;
    QPushButton* cmdOK;

    void Form_Activate();
    void cmdOK_Click();

protected:
    void showEvent(QShowEvent* e) override;
};

frmComSelect& thefrmComSelect();

}  // namespace korvexa
