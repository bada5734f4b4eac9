// Form21: the lost-communication dialog, and the one sequence that opens it.
// The opener names a reason, which Label1 shows in words; Retry acts on the
// reason, the one place that decides what it does.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "platform/runtime/forms.h"

class QLabel;
class QPushButton;

namespace korvexa {

// Why the lost-communication dialog is up.
enum class CommReason {
    None,               // the design text: Retry does nothing
    ScanToolNotFound,   // "Unable To Find Korvexa® Scan Tool": Retry searches for the tool again
    NoCommunication,    // "No Communication With Vehicle": Retry connects
    LostCommunication,  // "Lost Communication With Vehicle": Retry carries on with the page on show
};

// The text Label1 shows for a reason.
QString commReasonText(CommReason reason);

// The lost-communication sequence, the one way into the dialog: the mouse
// pointer back to its default; for LostCommunication, every live loop halted,
// a recording closed on whole entries and a connected vehicle declared lost
// (the window in its lost look); then the dialog, showing the reason, modally.
// Returns once the dialog has gone and its button's action has run. The
// dialog closes the link while it is up.
void lostCommunication(CommReason reason);

// Runs a trouble-code command (a read, a clear, a freeze frame view). Retry
// chosen in a lost-communication dialog meanwhile waits until the outermost
// such command has unwound, then runs: a command so repeated that fails again
// leaves its Retry here too, so Retry after Retry runs one after the other,
// never nested inside the command that failed.
void runTroubleCodeCommand(const std::function<void()>& command);

class Form21 : public QDialog, public kx::Form {
    Q_OBJECT
public:
    Form21();

    QLabel* Label1;   // the reason in words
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

    // The reason the dialog is shown for; Label1 takes its text.
    CommReason reason() const { return reason_; }
    void setReason(CommReason reason);

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;  // neither Esc nor the window manager dismisses it
    void afterModal() override;

private:
    void retry();
    bool retryPending_ = false;  // Retry chosen in the modal loop now ending
    CommReason reason_ = CommReason::None;
};

Form21& theForm21();

}  // namespace korvexa
