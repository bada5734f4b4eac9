// Everything modal or external that the program does goes through one
// injectable service: message and input boxes, popup menus, modal forms,
// file / printer dialogs, printing a form, help, sounds, beep, shell open and
// the screen's mouse pointer. QtUiServices is the real one; tests install a
// ScriptedUiServices that records every call and answers from queues.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QAction;
class QWidget;

namespace kx {

// MsgBox button sets and icons (may be or'ed: vbYesNo | vbQuestion).
enum : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};

// MsgBox answers.
enum : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// Screen.MousePointer values the program uses.
enum : int {
    vbDefault = 0,
    vbHourglass = 11,
};

// Common dialog flags the program passes (the others are accepted and kept).
enum : int {
    cdlOFNReadOnly = 1,
    cdlOFNOverwritePrompt = 2,
    cdlOFNHideReadOnly = 4,
    cdlOFNNoChangeDir = 8,
    cdlOFNFileMustExist = 4096,
};

// Printer orientation.
enum : int {
    cdlPortrait = 1,
    cdlLandscape = 2,
};

// One file dialog as the common dialog asks for it. The filter is in the VB
// form "Text (*.txt)|*.txt|All Files (*.*)|*.*"; filterIndex is 1-based.
struct FileDialogRequest {
    bool save = false;
    QString title;        // DialogTitle; empty = the platform's default
    QString filter;
    int filterIndex = 1;
    QString fileName;     // preset file name (may be a full path)
    QString initDir;
    int flags = 0;
    QString defaultExt;   // Save: added to a name typed without an extension
};

// The answer: accepted with a full path, or cancelled.
struct FileDialogResult {
    bool accepted = false;
    QString fileName;     // full path
    int filterIndex = 1;
};

// State of one popup menu entry at the moment the menu was shown.
struct MenuEntryState {
    QString name;         // QAction objectName (the mnu... name)
    QString caption;      // text as shown
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    bool separator = false;
    bool submenu = false;
};

enum class UiCallKind {
    MsgBox,        // text, title, number = buttons/style, answer = returned code
    InputBox,      // text = prompt, title, extra = default, answer = returned text
    PopupMenu,     // text = menu objectName, title = menu title, entries, answer = chosen entry name ("" none)
    ShowModal,     // text = form objectName, title = window title, flag = refused: the
                   // form's own modal loop was still on the stack (as a dialog refuses it)
    FileDialog,    // text = preset file name, title, extra = filter, number = flags,
                   // flag = save dialog, answer = chosen path ("" cancelled)
    PrinterDialog, // number = orientation, answer = "1" accepted / "0" cancelled
    PrintForm,     // text = form objectName
    ShowHelp,      // text = help file, number = context id, extra = help command
    PlaySound,     // text = sound file path
    Beep,
    ShellOpen,     // text = url or path
    MousePointer,  // number = new pointer value
};

struct UiCall {
    UiCallKind kind;
    QString text;
    QString title;
    QString extra;
    int number = 0;
    bool flag = false;
    std::vector<MenuEntryState> entries;
    QString answer;
};

// The service interface. Every call runs on the user-interface thread.
class UiServices {
public:
    virtual ~UiServices() = default;

    // MsgBox(prompt, buttons, title): returns vbOK, vbYes, vbNo, ...
    virtual int msgBox(const QString& prompt, int buttons, const QString& title) = 0;

    // InputBox(prompt, title, default): the typed text, "" on Cancel.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;

    // PopupMenu: shows the menu at the pointer; the chosen entry's action is
    // triggered (its handler runs to its end) BEFORE this returns. Returns
    // the chosen action, nullptr when the menu was dismissed.
    virtual QAction* popupMenu(QMenu* menu) = 0;

    // Show vbModal of a form: returns once the form is hidden or closed.
    virtual void showModal(QWidget* form) = 0;

    // Open / save dialog.
    virtual FileDialogResult fileDialog(const FileDialogRequest& request) = 0;

    // Printer choice with the given orientation preselected; true on OK.
    virtual bool printerDialog(int orientation) = 0;
    // PrintForm: prints the current image of the form on the chosen printer.
    virtual void printForm(QWidget* form) = 0;

    // Shows help: helpFile is the help page file (HTML), context the topic's
    // context identifier, command the HelpCommand (1 = show the context).
    virtual void showHelp(const QString& helpFile, int context, int command) = 0;

    // Plays a .wav file asynchronously; a missing or unplayable file is silent.
    virtual void playSound(const QString& path) = 0;
    virtual void beep() = 0;
    // Opens a web address or document with the desktop's handler.
    virtual void shellOpen(const QString& target) = 0;

    // Screen.MousePointer (0 default, 11 hourglass).
    virtual void setMousePointer(int pointer) = 0;
    virtual int mousePointer() const = 0;
};

// The service in use. Until setUi is called, a QtUiServices is created on
// first use.
UiServices& ui();
// Installs a service (tests: a ScriptedUiServices); returns the previous one.
std::shared_ptr<UiServices> setUi(std::shared_ptr<UiServices> services);

// Whether a modal window of the service is open (its modal loop is on the
// stack): a message or input box, a modal form, a file or printer dialog. A
// timer that must not run on under one asks it.
bool modalWindowOpen();

// Real implementation over Qt Widgets (QMessageBox, QInputDialog, QMenu::exec,
// QFileDialog, QPrintDialog, the help window, Qt Multimedia).
class QtUiServices : public UiServices {
public:
    QtUiServices();
    ~QtUiServices() override;
    int msgBox(const QString& prompt, int buttons, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QAction* popupMenu(QMenu* menu) override;
    void showModal(QWidget* form) override;
    FileDialogResult fileDialog(const FileDialogRequest& request) override;
    bool printerDialog(int orientation) override;
    void printForm(QWidget* form) override;
    void showHelp(const QString& helpFile, int context, int command) override;
    void playSound(const QString& path) override;
    void beep() override;
    void shellOpen(const QString& target) override;
    void setMousePointer(int pointer) override;
    int mousePointer() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Scripted answers. Each names the call it is for and is taken only by that
// call: a call that another answer names gets its default answer, the answer
// stays queued and the mismatch is a fault. An answer marked optional is
// dropped, no fault, when another call of its kind comes first or none comes.

// A modal form: its objectName, and what the user does while it is shown
// (nothing when empty).
struct ModalAnswer {
    QString form;
    std::function<void(QWidget* form)> action{};
    bool optional = false;
};

// A message box: its title, its text or the first line of its text; the
// button pressed, which must be one of the box's buttons; what the window
// system does while the box is open, before it is answered (nothing when
// empty).
struct MsgBoxAnswer {
    QString box;
    int button = vbOK;
    std::function<void()> action{};
    bool optional = false;
};

// An input box: its title or its prompt; the text typed and OKed ("" is
// Cancel).
struct InputBoxAnswer {
    QString box;
    QString text{};
    bool optional = false;
};

// A file dialog: its title as shown ("Open" or "Save As" when none is set),
// or one of the file types of its filter ("LOG Files (*.kxl)" or "*.kxl");
// a path accepts, std::nullopt cancels.
struct FileDialogAnswer {
    QString dialog;
    std::optional<QString> path{};
    bool optional = false;
};

// Test implementation: records every call in calls(), answers from queues.
// Defaults when no answer is queued: MsgBox the "negative" answer of the
// button set (vbOK for OK only, vbNo for Yes/No, vbCancel where there is a
// Cancel, vbAbort for Abort/Retry/Ignore); InputBox ""; PopupMenu dismissed;
// file dialog cancelled; printer dialog cancelled; modal forms: nothing done.
// A modal show of a form whose own modal show is still on the stack is
// refused, as a dialog refuses a second modal loop: recorded (flag set),
// nothing shown, no action taken.
//
// An answer is meant for the call it names (see above); a message box answer
// that is not one of the box's buttons and a popup choice that no entry of
// the menu has are faults too. A test's fixture asks answerFaults() at its
// end, where every answer still queued (optional ones aside) is a fault.
//
//     ui->answerMsgBox("Configuration Change", kx::vbYes);
//     ui->answerInputBox("Enter New Tab Name", "Boost");
//     ui->answerFileDialog("*.kxl", dir.filePath("trip.kxl"));
//     ui->cancelFileDialog("*.csv");
//     ui->modalActions.push_back({"Form21", [](QWidget*) { ... }});
class ScriptedUiServices : public UiServices {
public:
    // Queues one answer (the short forms of the queues below).
    void answerMsgBox(const QString& box, int button, std::function<void()> action = {});
    void answerInputBox(const QString& box, const QString& text);
    void answerFileDialog(const QString& dialog, const QString& path);
    void cancelFileDialog(const QString& dialog);

    // Answers, each queue consumed first in first out.
    std::deque<MsgBoxAnswer> msgBoxAnswers;
    std::deque<InputBoxAnswer> inputAnswers;
    std::deque<FileDialogAnswer> fileAnswers;
    // Modal forms, in the order they come: run while the form is shown
    // (e.g. click its OK button).
    std::deque<ModalAnswer> modalActions;
    // Popup: the objectName or the caption of the entry to choose (searched
    // through submenus); "" dismisses the menu. A disabled or invisible
    // entry is not chosen (the menu is dismissed), as a user could not.
    std::deque<QString> popupChoices;
    std::deque<bool> printerAnswers;
    // Runs inside every modal call (message and input boxes, modal forms,
    // file and printer dialogs, popup menus) while its window is open, before
    // the call's own action and answer: what the window system does meanwhile.
    std::function<void(UiCallKind)> whileOpen;

    const std::vector<UiCall>& calls() const { return calls_; }
    // The calls of one kind, in order.
    std::vector<UiCall> callsOf(UiCallKind kind) const;
    // The last call of one kind; throws std::logic_error when there is none.
    const UiCall& last(UiCallKind kind) const;
    int count(UiCallKind kind) const;
    void clear() { calls_.clear(); }

    // What the test scripted in vain, one line each: the answers offered to
    // another call than the one they name or not fit for it, then every
    // answer still queued (optional ones aside). Empty when every answer went
    // where it was meant.
    QStringList answerFaults() const;
    // The answers still queued were meant to go unused (a test that offers
    // an answer to a call that must not come): forgotten, no fault.
    void forgetUnusedAnswers();
    // Forgets the answers still queued and the faults so far (the fixture,
    // once it has reported them).
    void dropAnswers();

    int msgBox(const QString& prompt, int buttons, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    QAction* popupMenu(QMenu* menu) override;
    void showModal(QWidget* form) override;
    FileDialogResult fileDialog(const FileDialogRequest& request) override;
    bool printerDialog(int orientation) override;
    void printForm(QWidget* form) override;
    void showHelp(const QString& helpFile, int context, int command) override;
    void playSound(const QString& path) override;
    void beep() override;
    void shellOpen(const QString& target) override;
    void setMousePointer(int pointer) override;
    int mousePointer() const override { return pointer_; }

private:
    std::vector<UiCall> calls_;
    std::vector<QWidget*> inModal_;  // forms whose modal show is on the stack
    QStringList misdirected_;
    int pointer_ = 0;
};

// Installs a fresh ScriptedUiServices and returns it (tests).
std::shared_ptr<ScriptedUiServices> installScriptedUi();

// Splits a VB filter "A (*.a)|*.a|B|*.b;*.c" into Qt name filters
// "A (*.a)", "B (*.b *.c)". A trailing odd entry is ignored.
QStringList vbFilterToQt(const QString& vbFilter);

}  // namespace kx
