// frmSplash: the splash screen at start-up, and the About box (the same window
// with its OK button, showing the scan tool's model, firmware and date).
#pragma once

#include <QDialog>

#include "platform/runtime/forms.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace korvexa {

class frmSplash : public QDialog, public kx::Form {
    Q_OBJECT
public:
    frmSplash();
    void Form_Load() override;

    QFrame* Frame1;
    QLabel* imgLogo;
    QLabel* lblProductName;
    QLabel* lblWebLink;
    QLabel* lblPlatform;
    QLabel* lblVersion;
    QLabel* Label1;  // "Model #:"
    QLabel* Label3;  // scan tool model
    QLabel* Label2;  // "Firmware Version:"
    QLabel* Label4;  // firmware version
    QLabel* Label6;  // "Date:"
    QLabel* Label5;  // scan tool date
    QLabel* lblCompany;    // first maker line
    QLabel* lblCopyright;  // second maker line
    QPushButton* Command1;  // "OK"
    QTimer* Timer1;         // unloads the splash 5 s after loading

    // Handlers.
    void Command1_Click();
    void lblWebLink_Click();
    void Timer1_Timer();

    // The interval of Timer1 for splashes loaded from now on (tests shorten it).
    static int timerInterval;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

frmSplash& thefrmSplash();

}  // namespace korvexa
