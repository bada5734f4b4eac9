#include "korvexa/forms/form21.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "common/parameters.h"
#include "korvexa/connection/findscantool.h"
#include "korvexa/connection/frmcomselect.h"
#include "korvexa/connection/scantool_text.h"
#include "korvexa/connection/trouble_codes.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/playback_bar.h"
#include "korvexa/forms/quorin_client.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/form_design.h"
#include "platform/serial/port.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

QString commReasonText(CommReason reason) {
    switch (reason) {
        case CommReason::ScanToolNotFound: return QStringLiteral("Unable To Find Korvexa\u00AE Scan Tool");
        case CommReason::NoCommunication: return QStringLiteral("No Communication With Vehicle");
        case CommReason::LostCommunication: return QStringLiteral("Lost Communication With Vehicle");
        case CommReason::None: break;
    }
    return QStringLiteral("Unable to communicate with vehicle.");
}

namespace {

// The place where the dialog a command ends with goes back to the Retry that
// runs the command: set while Retry starts it, taken by its CommandDialog.
std::optional<DialogShowing>* armedHandback = nullptr;

// Hands the command now starting the place for its dialog (nullptr: none).
class ArmHandback {
public:
    explicit ArmHandback(std::optional<DialogShowing>* place) : previous_(std::exchange(armedHandback, place)) {}
    ~ArmHandback() { armedHandback = previous_; }
    ArmHandback(const ArmHandback&) = delete;
    ArmHandback& operator=(const ArmHandback&) = delete;

private:
    std::optional<DialogShowing>* previous_;
};

// What the loss changes before the dialog shows: every live loop halted, a
// recording ended on whole entries and its lock lifted (whatever the dialog
// leads to, Retry, playback or the end of the program, the log is complete),
// a connected vehicle declared lost and the window in its lost look. The
// recording first, so that the lost look is what the window shows.
void enterLostCommunication(CommReason reason) {
    if (reason != CommReason::LostCommunication) return;
    haltflag = true;
    endRecording();
    if (connection == Connection::Connected) connection = Connection::Lost;
    showLostCommunication(theform1());
}

void runRetry(CommReason reason, std::optional<DialogShowing>* handback);

}  // namespace

void lostCommunication(CommReason reason, ToolSearch search) {
    enterLostCommunication(reason);
    std::optional<DialogShowing> next = DialogShowing{reason, search};
    bool handedBack = false;
    while (next && !kx::programEnding()) {
        const DialogShowing showing = *std::exchange(next, std::nullopt);
        // The window shows the loss while the dialog is up, whatever the
        // command did after it handed its dialog back.
        if (handedBack && showing.reason == CommReason::LostCommunication) showLostCommunication(theform1());
        handedBack = true;
        // A wait box says the program is still at work: it goes before the
        // dialog that says the work stopped.
        if (kx::isLoaded<Form15>()) theForm15().Hide();
        Form21& dialog = theForm21();
        dialog.setReason(showing.reason);
        dialog.setToolSearch(showing.search);
        dialog.Hide();
        const QPointer<Form21> shown(&dialog);
        dialog.Show(1);
        if (!shown || !shown->takeRetry()) return;
        // Retry: the dialog goes before its command runs, and a dialog the
        // command ends with comes back here to be shown afresh.
        kx::unloadForm<Form21>();
        runRetry(showing.reason, &next);
    }
}

CommandDialog::CommandDialog() : handback_(std::exchange(armedHandback, nullptr)) {}

bool CommandDialog::lostCommunication(CommReason reason, ToolSearch search) {
    if (!handback_) {
        korvexa::lostCommunication(reason, search);
        return true;
    }
    enterLostCommunication(reason);
    *std::exchange(handback_, nullptr) = DialogShowing{reason, search};
    return false;
}

Form21::Form21() {
    // Wider than the start-up splash, which it covers when a search fails.
    kx::makeFixedDialog(this, QStringLiteral("Form21"), QStringLiteral("Lost Communictaion"), 7800, 5700);
    Label1 = kx::makeLabel(this, QStringLiteral("Label1"), commReasonText(CommReason::None), 120, 120, 7560, 300);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 =
        kx::makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Check these possiblities:"), 120, 540, 7560, 255);
    Label3 =
        kx::makeLabel(this, QStringLiteral("Label3"),
                      QStringLiteral("1.  Check to make sure ignition is in the ON position."), 240, 840, 7440, 255);
    Label4 = kx::makeLabel(this, QStringLiteral("Label4"),
                           QStringLiteral("2.  Check the cables to the vehicle, to the Korvexa, and to the computer "
                                          "and make sure there is a good connection."),
                           240, 1140, 7440, 510);
    Label4->setWordWrap(true);
    for (int n = 0; n < 9; ++n) {
        lblCom[n] = kx::makeLabel(this, QStringLiteral("lblCom(%1)").arg(n), QStringLiteral("COM%1:").arg(n + 1), 240,
                                  1800 + n * 330, 800, 255);
        lblInfo[n] =
            kx::makeLabel(this, QStringLiteral("lblInfo(%1)").arg(n), QString(), 1100, 1800 + n * 330, 6500, 255);
    }
    auto button = [this](const char* name, const QString& caption, double left) {
        return kx::makeButton(this, QLatin1String(name), caption, left, 5000, 2000, 450);
    };
    cmdRetry = button("cmdRetry", QStringLiteral("Retry"), 240);
    cmdplayback = button("cmdplayback", QStringLiteral("Play Back Mode"), 2900);
    cmdExit = button("cmdExit", QStringLiteral("Exit Program"), 5560);
    connect(cmdRetry, &QPushButton::clicked, this, [this] { kx::guard([this] { cmdRetry_Click(); }); });
    connect(cmdplayback, &QPushButton::clicked, this, [this] { kx::guard([this] { cmdplayback_Click(); }); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { kx::guard([this] { cmdExit_Click(); }); });
}

void Form21::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    kx::guard([this] { Form_Activate(); });
}

void Form21::setReason(CommReason reason) {
    reason_ = reason;
    Label1->setText(commReasonText(reason));
}

// The dialog has no close box and no Cancel button: it ends only through one
// of its three buttons, each of which acts and unloads it.
void Form21::reject() {}

namespace {

// The port (1 to 9) a search result names: the last port it opened. A search
// of a port chosen by the user sets no port bits; that port is the one
// ticked in the port choice. 0 when neither tells.
int portOfSearch(int32_t result) {
    for (int n = 9; n >= 1; --n)
        if (result & (1 << (n + 7))) return n;
    if (kx::isLoaded<frmComSelect>())
        for (int n = 1; n <= 9; ++n)
            if (thefrmComSelect().optCOMPort[n - 1]->isChecked()) return n;
    return 0;
}

// Closes the link while the dialog is up. GetComPort closes it before it
// looks at the ports and leaves it closed; Disconnect would also end the
// connection, and a Retry resumes it: what the control learnt of the car's
// modules (which one answers what) must hold for the Retry, so that a
// module still silent is lost communication again, never a module without
// the service.
void closeLink(const QuorinClient& q) { comportmask = q.GetComPort(); }

// The scan tool that answers: the ports are searched, the tool found is
// asked who it is, and the link is closed again.
struct AnsweringTool {
    bool answered = false;
    int port = 0;  // 1 to 9; 0 when no port can be told
    QString model;
};

AnsweringTool answeringTool(const QuorinClient& q) {
    AnsweringTool tool;
    const int32_t r = q.SetComPort();
    if ((r & 0xFF) != kxcommon::DecodeNoTool) {
        ResultList list;
        // A reply that is no valid identification names no tool.
        if (q.GetKorvexa(list) == 0 && validIdentification(list)) {
            try {
                tool = {true, portOfSearch(r), scanToolModelText(identBytes(list))};
            } catch (const kx::VbError&) {
                // An incomplete reply names no tool.
            }
        }
    }
    closeLink(q);
    return tool;
}

const QString kNoPort = QStringLiteral("No COM port found or in use by another application");

// The line of port n (1 to 9), which the control could not open: why, as the
// port layer tells it ("No COM port found" for a port this machine has not;
// the device and the reason for one that is there or was named: in use by
// another application, no access, not a terminal). The port is tried as the
// control tries it, and closed again at once; when it opens now, or cannot
// be tried, the dialog's own words stand. A device path too long for the
// line is shortened in its middle; the line's tip holds it whole.
void showPortLine(QLabel* line, int n) {
    kxserial::PosixPortOpener opener;
    const std::string com = "COM" + std::to_string(n) + ":";
    line->setToolTip(QString());
    if (std::unique_ptr<kxserial::SerialPort> port = opener.open(com)) {
        port->close();
        line->setText(kNoPort);
        return;
    }
    const kxserial::OpenFailure& why = opener.lastFailure();
    if (why.devicePath.empty() || why.error == 0) {
        line->setText(kNoPort);
    } else if (why.absent) {
        line->setText(QStringLiteral("No COM port found"));
    } else {
        const QString device = QString::fromLocal8Bit(why.devicePath.c_str());
        const QString reason =
            QStringLiteral(": ") + QString::fromLocal8Bit(kxserial::openFailureReason(why).c_str());
        const QFontMetrics metrics(line->font());
        const int room = line->width() - metrics.horizontalAdvance(reason);
        line->setText(metrics.elidedText(device, Qt::ElideMiddle, std::max(room, 0)) + reason);
        if (line->text() != device + reason) line->setToolTip(device + reason);
    }
}

}  // namespace

void Form21::Form_Activate() {
    kx::HandlerScope scope(this);
    // The ports are looked at before the dialog comes on screen: the
    // hourglass meanwhile. Then the dialog waits for the user, without it.
    if (kx::ui().mousePointer() != kx::vbHourglass) kx::ui().setMousePointer(kx::vbHourglass);
    struct PointerBack {
        ~PointerBack() { kx::ui().setMousePointer(kx::vbDefault); }
    } pointerBack;
    // The link is closed while the dialog is up; each port's line tells what
    // was found. The tool is looked for on the ports (an identification over
    // the closed link cannot be answered), and its port's line names it;
    // unless the opener's own search has just found none there.
    const QuorinClient& q = quorinClient().quietly();
    closeLink(q);
    const bool search = toolSearch_ != ToolSearch::FoundNone && (comportmask & (0x1FF << 8)) != 0;
    const AnsweringTool tool = search ? answeringTool(q) : AnsweringTool{};
    for (int n = 1; n <= 9; ++n) {
        if (!(comportmask & (1 << (n + 7)))) {
            showPortLine(lblInfo[n - 1], n);
        } else if (tool.answered && (n == tool.port || tool.port == 0)) {
            // A tool whose port cannot be told leaves every line as it was.
            if (n == tool.port) lblInfo[n - 1]->setText(tool.model);
        } else {
            ResultList list;
            if (q.GetKorvexa(list) != 0)
                lblInfo[n - 1]->setText(QStringLiteral("No Korvexa\u00AE module found"));
        }
    }
    // The search took the tool's protocol family; a log still open for
    // playback (the connect that failed came from it) is decoded again.
    if (PlaybackMode) q.PlayBack(1);
}

// Retry hides the dialog, which ends its modal showing; the one who showed it
// then unloads it and runs the command for the reason (lostCommunication).
// A dialog not shown modally runs the command at once.
void Form21::cmdRetry_Click() {
    kx::HandlerScope scope(this);
    Hide();
    if (inModalShow()) {
        retryChosen_ = true;
        return;
    }
    const CommReason reason = reason_;
    kx::unloadForm<Form21>();
    runRetry(reason, nullptr);
}

namespace {

// Trouble-code commands on the stack, and the Retry chosen in a dialog that
// one of them showed, left for the outermost one to run.
int troubleCodeCommands = 0;
CommReason retryAfterCommand = CommReason::None;

// What Retry found of the connection lost.
enum class Resume {
    Resumed,       // connected again
    NoConnection,  // none to resume: a disconnect or the switch to playback ended it meanwhile
    OtherLink,     // the tool answers in another protocol family than the connection's
};

// The connection lost resumes over the link opened again: the vehicle, its
// catalogue and configuration are the ones of the connect that completed, so
// the window is connected again, with what the loss took from it. A tool
// that now names another protocol family (the multi-protocol tool aside,
// whose family the control switches itself) has the control ask in a
// protocol the vehicle does not speak: that link is not the connection's.
// No tool at all is left to the tab's work, which finds no answer.
Resume resumeConnection() {
    haltflag = false;
    const int32_t family = quorinClient().quietly().SetComPort() & 0xFF;
    if (connection != Connection::Lost) return Resume::NoConnection;
    if (family != kxcommon::DecodeNoTool && family != connectedTool.family && !connectedTool.switchesFamily)
        return Resume::OtherLink;
    connection = Connection::Connected;
    showResumedConnection(theform1());
    return Resume::Resumed;
}

// Retry after lost communication: the connection resumes and the tab on show
// does its work afresh, the page's loop polling, the Status tab asking the
// scan tool who it is, the Trouble Codes tab repeating its last command (each
// declares the loss again when nothing answers). Over a link that is not the
// connection's nothing is asked: the loss stands, and the dialog says so.
void retryLostCommunication(std::optional<DialogShowing>* handback) {
    const Resume resumed = resumeConnection();
    if (resumed == Resume::OtherLink) {
        ArmHandback arm(handback);
        CommandDialog().lostCommunication(CommReason::LostCommunication);
        return;
    }
    form1& f = theform1();
    const int tab = f.SSTab1->Tab();
    if (tab == 4) {
        repeatTroubleCodeCommand();
        return;
    }
    if (resumed != Resume::Resumed) return;
    int16_t previous = 0;
    if (tab == 0) {
        ArmHandback arm(handback);
        f.SSTab1_Click(previous);
    } else if (tab == 1) {
        f.realTable();
    } else if (tab == 2) {
        f.realGauge();
    } else if (tab == 3) {
        f.realGraph();
    }
}

// What Retry does for a reason: search for the tool, connect, or resume the
// connection lost. A dialog that a trouble-code command showed without a
// connection repeats that command as it was, never turned into a connect.
// The dialog the search, the connect or the resume ends with goes to
// `handback` when there is one.
void retryCommunication(CommReason reason, bool afterTroubleCodeCommand,
                        std::optional<DialogShowing>* handback = nullptr) {
    switch (reason) {
        case CommReason::ScanToolNotFound: {
            ArmHandback arm(handback);
            findscantool();
            break;
        }
        case CommReason::NoCommunication:
            if (afterTroubleCodeCommand) {
                repeatTroubleCodeCommand();
            } else {
                ArmHandback arm(handback);
                theform1().unconnected_DblClick();
            }
            break;
        case CommReason::LostCommunication: retryLostCommunication(handback); break;
        case CommReason::None: break;
    }
}

// Retry's command, run once its dialog has gone. Retry in a dialog that a
// trouble-code command showed waits until that command has unwound: it then
// repeats the command, instead of running nested inside the one that failed.
void runRetry(CommReason reason, std::optional<DialogShowing>* handback) {
    kx::trap(QStringLiteral("21 - 3 - "), [&] {
        if (troubleCodeCommands > 0) retryAfterCommand = reason;
        else retryCommunication(reason, false, handback);
    });
}

}  // namespace

void runTroubleCodeCommand(const std::function<void()>& command) {
    struct Running {
        Running() { ++troubleCodeCommands; }
        ~Running() {
            if (--troubleCodeCommands == 0) retryAfterCommand = CommReason::None;
        }
    } running;
    command();
    if (troubleCodeCommands > 1) return;
    while (retryAfterCommand != CommReason::None && !kx::programEnding())
        retryCommunication(std::exchange(retryAfterCommand, CommReason::None), true);
}

void Form21::cmdplayback_Click() {
    kx::HandlerScope scope(this);
    kx::trap(
        QStringLiteral("21 - 2 - "),
        [] {
            kx::unloadForm<Form21>();
            form1& f = theform1();
            f.mnuLog->menuAction()->setEnabled(true);
            digitalsize8 = 14;
            PlaybackBar(f).setEnabled(PlaybackBar::Record, false);
            playstate = PlayState::ChosenInDialog;
        },
        kx::ErrorText::NumberOnly);
}

void Form21::cmdExit_Click() {
    kx::HandlerScope scope(this);
    kx::trap(
        QStringLiteral("21 - 1 - "),
        [] {
            kx::unloadForm<Form21>();
            theform1().mnuExit_Click();
        },
        kx::ErrorText::NumberOnly);
}

Form21& theForm21() { return kx::formInstance<Form21>(); }

}  // namespace korvexa
