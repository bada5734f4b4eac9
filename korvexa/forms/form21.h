// Form21: the lost-communication dialog. Its opener writes the reason into
// Label1 and shows it modally; Retry acts on the reason.
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QLabel;
class QPushButton;

namespace korvexa {

class Form21 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form21();

    QLabel* Label1;   // the reason
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* lblCom[9];
    QLabel* lblInfo[9];
    QPushButton* cmdRetry;
    QPushButton* cmdplayback;
    QPushButton* cmdExit;

    void Form_Activate();
    void cmdRetry_Click();
    void cmdplayback_Click();
    void cmdExit_Click();
    void resumeAfterLostCommunication();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;  // neither Esc nor the window manager dismisses it
    void afterModal() override;

private:
    void retry();
    bool retryPending_ = false;  // Retry chosen in the modal loop now ending
};

Form21& theForm21();

}  // namespace korvexa
