// Form21: the lost-communication dialog, and the one sequence that opens it.
// The opener names a reason, which Label1 shows in words; Retry acts on the
// reason, the one place that decides what it does.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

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

// What the opener's own search of the ports found just before it opened the
// dialog. The dialog looks for the scan tool on the ports to name its port;
// after a search that found none it does not search again, since it would
// find what the opener just found.
enum class ToolSearch {
    NotMade,    // nothing known: the dialog looks for the tool itself
    FoundNone,  // no scan tool answered on any port
};

// The lost-communication sequence, the one way into the dialog: for
// LostCommunication, every live loop halted, a recording closed on whole
// entries and a connected vehicle declared lost (the window in its lost
// look); then the dialog, showing the reason, modally. Returns once the
// dialog has gone and its button's action has run. The dialog closes the
// link while it is up; it looks at the ports under the hourglass before it
// comes on screen, and waits for the user without it.
//
// Retry unloads the dialog and then runs its command here, at this level; a
// dialog that command ends with comes back here (see CommandDialog) and is
// shown afresh, so Retry after Retry runs at one depth of the stack.
void lostCommunication(CommReason reason, ToolSearch search = ToolSearch::NotMade);

// A dialog to be shown: its reason and what the opener's search found.
struct DialogShowing {
    CommReason reason;
    ToolSearch search;
};

// The dialog a command may end with. A command that Retry can run (the
// connect, the scan tool search) makes one as it starts, before anything can
// run nested in it; when Retry is what runs the command, the dialog it ends
// with is handed back to that Retry, which shows it once the command has
// returned. Otherwise, or for a command started further in, the dialog is
// shown where the command stands.
class CommandDialog {
public:
    CommandDialog();
    CommandDialog(const CommandDialog&) = delete;
    CommandDialog& operator=(const CommandDialog&) = delete;

    // The lost-communication sequence for the command's ending. True when the
    // dialog was shown here (and has gone); false when it was handed back to
    // the Retry that runs the command, which shows it when the command has
    // returned: the command then ends without waiting for it.
    bool lostCommunication(CommReason reason, ToolSearch search = ToolSearch::NotMade);

private:
    std::optional<DialogShowing>* handback_;
};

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
    // What the opener's search found (the dialog's Activate reads it).
    void setToolSearch(ToolSearch search) { toolSearch_ = search; }

    // True once when Retry ended the dialog's modal showing; the one who
    // showed it then runs Retry's command.
    bool takeRetry() { return std::exchange(retryChosen_, false); }

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;  // neither Esc nor the window manager dismisses it

private:
    bool retryChosen_ = false;  // Retry chosen in the modal showing now ending
    CommReason reason_ = CommReason::None;
    ToolSearch toolSearch_ = ToolSearch::NotMade;
};

Form21& theForm21();

}  // namespace korvexa
