/*
 * Stands between the program and its dialogs, menus, sounds, printing and pointer, with two
 * interchangeable implementations. Callers go through ui(), which returns whatever sits in one
 * shared slot and creates the real Qt services when the slot is empty; setUi() swaps the occupant.
 * ScriptedUiServices records calls in calls_, takes prepared answers from queues in order, and
 * notes in misdirected_ the answers that met the wrong window. Both implementations count their
 * open modal windows in openModalWindows, which modalWindowOpen() reads. In the scripted one a
 * call is recorded before its hooks and actions run, so calls nested in them come later in the
 * record.
 */
#include "platform/runtime/ui_services.h"

#include "platform/runtime/help_window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#ifdef KX_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#endif

#include <algorithm>
#include <stdexcept>

namespace kx {

// ---------------------------------------------------------------- service slot

namespace {
std::shared_ptr<UiServices>& slot() {
    static std::shared_ptr<UiServices> services;
    return services;
}

// The real services hold objects of the window system (sound effects, the
// printer). They go while the application object still exists, never with
// the process's statics after it: a sound effect destroyed after the
// application corrupts the heap at exit.
void releaseRealServices() {
    auto& s = slot();
    // Scripted services, if installed, stay where they are. reset() gives up only the slot's
    // share: real services that a caller still holds from setUi() live on.
    if (dynamic_cast<QtUiServices*>(s.get())) s.reset();
}
}  // namespace

// The reference holds only as long as the slot keeps these services; a setUi() whose result is
// dropped can destroy them.
UiServices& ui() {
    auto& s = slot();
    if (!s) s = std::make_shared<QtUiServices>();
    return *s;
}

// Returns the former services so that the caller can put them back. Passing null empties the slot,
// and the next ui() then creates fresh Qt services.
std::shared_ptr<UiServices> setUi(std::shared_ptr<UiServices> services) {
    auto previous = std::move(slot());
    slot() = std::move(services);
    return previous;
}

namespace {
// A count and not a flag, as modal windows nest: a message box over a modal form makes it 2, and
// closing the box must leave 1.
int openModalWindows = 0;

// Counts one modal window as open for as long as it lives.
class ModalWindowOpen {
public:
    ModalWindowOpen() { ++openModalWindows; }
    // Runs on an exception too, so a throwing handler cannot leave the count too high.
    ~ModalWindowOpen() { --openModalWindows; }
    ModalWindowOpen(const ModalWindowOpen&) = delete;
    ModalWindowOpen& operator=(const ModalWindowOpen&) = delete;
};
}  // namespace

bool modalWindowOpen() { return openModalWindows > 0; }

std::shared_ptr<ScriptedUiServices> installScriptedUi() {
    auto s = std::make_shared<ScriptedUiServices>();
    setUi(s);
    return s;
}

// Works on pairs of description and patterns: "Text (*.txt)|*.txt|Data|*.csv;*.dat" gives "Text
// (*.txt)" as written and "Data (*.csv *.dat)". A last part without a partner is dropped, and an
// empty filter gives an empty list.
QStringList vbFilterToQt(const QString& vbFilter) {
    QStringList out;
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        const QString description = parts[i];
        // Qt reads the patterns from the last parentheses of a name filter:
        // a description that already ends with them is kept as written.
        const int open = description.lastIndexOf(QLatin1Char('('));
        if (description.endsWith(QLatin1Char(')')) && open >= 0) {
            QString shown = description.mid(open + 1, description.size() - open - 2);
            shown.replace(QLatin1Char(';'), QLatin1Char(' '));
            if (shown.simplified() == patterns) {
                out << description;
                continue;
            }
        }
        // The two-argument arg() fills both places in one pass, so a %2 inside the description is
        // left alone.
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return out;
}

// ----------------------------------------------------------------- Qt services

namespace {
int answerOf(QMessageBox::StandardButton b) {
    switch (b) {
    case QMessageBox::Ok: return vbOK;
    case QMessageBox::Cancel: return vbCancel;
    case QMessageBox::Abort: return vbAbort;
    case QMessageBox::Retry: return vbRetry;
    case QMessageBox::Ignore: return vbIgnore;
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    default: return vbCancel;
    }
}

// The answer a dialog closed without a choice gives for a button set.
int dismissAnswer(int buttons) {
    // The low three bits hold the button set. Both services use this answer, so a box dismissed on
    // screen and one with no scripted answer agree.
    switch (buttons & 7) {
    case vbOKOnly: return vbOK;
    case vbYesNo: return vbNo;
    case vbAbortRetryIgnore: return vbAbort;
    default: return vbCancel;
    }
}

QWidget* activeParent() { return QApplication::activeWindow(); }
}  // namespace

struct QtUiServices::Impl {
    int pointer = 0;
    std::unique_ptr<QPrinter> printer;
#ifdef KX_HAVE_MULTIMEDIA
    std::vector<std::unique_ptr<QSoundEffect>> sounds;
    bool noAudioTold = false;  // the missing audio device has been told
#endif
    QPrinter& thePrinter() {
        // Made on first need and then kept, so what the user picks in printerDialog() still holds
        // when printForm() prints.
        if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *printer;
    }
};

QtUiServices::QtUiServices() : d(std::make_unique<Impl>()) {
    // Once for the process: the application's destructor releases the real
    // services installed then.
    static const bool registered = [] {
        qAddPostRoutine(releaseRealServices);
        return true;
    }();
    (void)registered;
}
QtUiServices::~QtUiServices() = default;

int QtUiServices::msgBox(const QString& prompt, int buttons, const QString& title) {
    QMessageBox box(activeParent());
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
    box.setText(prompt);
    // The icon sits in bits 4 to 6 and the button set in bits 0 to 2, so vbYesNo + vbQuestion (4 +
    // 32 = 36) splits into 32 here and 4 below.
    switch (buttons & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons & 7) {
    case vbOKCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case vbAbortRetryIgnore: set = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    case vbYesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case vbYesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case vbRetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    default: set = QMessageBox::Ok; break;
    }
    box.setStandardButtons(set);
    const ModalWindowOpen open;
    const int r = box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    // The clicked button decides, not the value of exec(). NoButton means the box went away
    // without a press.
    if (clicked == QMessageBox::NoButton) return dismissAnswer(buttons);
    (void)r;
    return answerOf(clicked);
}

QString QtUiServices::inputBox(const QString& prompt, const QString& title,
                               const QString& defaultText) {
    bool ok = false;
    const ModalWindowOpen open;
    const QString text = QInputDialog::getText(activeParent(), title, prompt, QLineEdit::Normal,
                                               defaultText, &ok);
    // Cancel gives a null string, which compares equal to an empty entry: a caller testing for
    // emptiness cannot tell them apart.
    return ok ? text : QString();
}

// Unlike the dialogs, an open menu does not count for modalWindowOpen(), in either implementation.
QAction* QtUiServices::popupMenu(QMenu* menu) {
    if (!menu) return nullptr;
    // exec() triggers the chosen action (its handlers run) before it returns.
    return menu->exec(QCursor::pos());
}

void QtUiServices::showModal(QWidget* form) {
    if (!form) return;
    const ModalWindowOpen open;
    if (auto* dialog = qobject_cast<QDialog*>(form)) {
        dialog->exec();
        return;
    }
    // A plain window: application-modal, and a local loop until it hides.
    QPointer<QWidget> guard(form);
    // Has to precede show(): a change of modality has no effect on a window that is already
    // visible.
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    QEventLoop loop;
    while (guard && !guard->isHidden()) loop.processEvents(QEventLoop::WaitForMoreEvents);
    // guard is null when a handler deleted the form during the loop; otherwise the form is given
    // back non-modal for a later plain show().
    if (guard) guard->setWindowModality(Qt::NonModal);
}

FileDialogResult QtUiServices::fileDialog(const FileDialogRequest& r) {
    QFileDialog dialog(activeParent(), r.title);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = vbFilterToQt(r.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1: with 3 filters, 0 is taken as 1 and 9 as 3, which select
        // entries 0 and 2.
        const int idx = std::clamp(r.filterIndex, 1, static_cast<int>(filters.size())) - 1;
        dialog.selectNameFilter(filters[idx]);
    }
    if (!r.initDir.isEmpty()) dialog.setDirectory(r.initDir);
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    // Qt asks before overwriting unless told not to, so the flag's absence has to switch the
    // question off.
    if (!(r.flags & cdlOFNOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!r.defaultExt.isEmpty()) dialog.setDefaultSuffix(r.defaultExt);
    FileDialogResult result;
    const ModalWindowOpen open;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
    result.accepted = true;
    result.fileName = dialog.selectedFiles().first();
    // Back to counting from 1: the second filter is at index 1 and gives 2. When there is no match
    // indexOf() gives -1, and the result is 1.
    result.filterIndex = std::max(1, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1);
    return result;
}

bool QtUiServices::printerDialog(int orientation) {
    QPrinter& printer = d->thePrinter();
    printer.setPageOrientation(orientation == cdlLandscape ? QPageLayout::Landscape
                                                           : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, activeParent());
    const ModalWindowOpen open;
    return dialog.exec() == QDialog::Accepted;
}

void QtUiServices::printForm(QWidget* form) {
    if (!form) return;
    QPrinter& printer = d->thePrinter();
    const QPixmap image = form->grab();
    QPainter painter;
    if (!painter.begin(&printer)) return;
    const QRect page = painter.viewport();
    QSize size = image.size();
    // The largest size of the image's shape that fits the page: 400 x 300 on 2000 x 3000 becomes
    // 2000 x 1500, placed at the page's top left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    painter.setWindow(image.rect());
    painter.drawPixmap(0, 0, image);
    painter.end();
}

void QtUiServices::showHelp(const QString& helpFile, int context, int command) {
    if (command == 2) {  // quit
        if (HelpWindow::shared()) HelpWindow::shared()->close();
        return;
    }
    HelpWindow* w = HelpWindow::shared();
    w->showTopic(helpFile, context);
    w->bringUp();
}

#ifdef KX_HAVE_MULTIMEDIA
namespace {
// Whether a sound can be played at all. Without an output device every
// effect would complain on its own, once per alarm: it is said once here
// (`told`: whether it has been said).
bool audioOutputPresent(bool& told) {
    if (!QMediaDevices::defaultAudioOutput().isNull()) return true;
    if (!told) {
        told = true;
        qWarning("No audio device detected: alarm sounds are not played");
    }
    return false;
}
}  // namespace
#endif

void QtUiServices::playSound(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return;  // only regular files; missing is silent
#ifdef KX_HAVE_MULTIMEDIA
    if (!audioOutputPresent(d->noAudioTold)) return;
    // One effect at a time: a new sound replaces the one playing rather than
    // sounding over it.
    d->sounds.clear();
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    effect->play();
    // play() returns at once and the sound runs on; the effect has to live beyond this call, as
    // destroying it would cut the sound off.
    d->sounds.push_back(std::move(effect));
#endif
}

void QtUiServices::beep() { QApplication::beep(); }

void QtUiServices::shellOpen(const QString& target) {
    // Accepts what a user would type: an absolute path becomes a file URL and a bare host name an
    // http one. Input that yields no valid URL is ignored.
    QUrl url = QUrl::fromUserInput(target);
    if (url.isValid()) QDesktopServices::openUrl(url);
}

void QtUiServices::setMousePointer(int pointer) {
    // Qt stacks override cursors. Leaving early on an unchanged value, and taking the old one off
    // before setting another, keeps at most one from here on the stack: hourglass, hourglass,
    // default is one set and one restore.
    if (pointer == d->pointer) return;
    if (d->pointer != vbDefault) QApplication::restoreOverrideCursor();
    d->pointer = pointer;
    if (pointer == vbHourglass) QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (pointer != vbDefault) QApplication::setOverrideCursor(Qt::ArrowCursor);
}

int QtUiServices::mousePointer() const { return d->pointer; }

// ------------------------------------------------------------ scripted service

std::vector<UiCall> ScriptedUiServices::callsOf(UiCallKind kind) const {
    std::vector<UiCall> out;
    for (const auto& c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

// Searches from the newest call back and returns the entry in calls_ itself, not a copy. With no
// such call it throws, so a test that is unsure should ask count() first.
const UiCall& ScriptedUiServices::last(UiCallKind kind) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->kind == kind) return *it;
    throw std::logic_error("no recorded UI call of that kind");
}

int ScriptedUiServices::count(UiCallKind kind) const {
    int n = 0;
    for (const auto& c : calls_)
        if (c.kind == kind) ++n;
    return n;
}

namespace {
// Takes the answer queued for a call. Optional answers that do not fit the
// call are dropped; the first one left is taken when it fits, otherwise it
// stays queued and the mismatch is recorded.
template <class Answer, class Fits, class Misdirected>
bool takeAnswer(std::deque<Answer>& queue, Fits fits, Misdirected misdirected, QStringList& faults,
                Answer& taken) {
    while (!queue.empty() && queue.front().optional && !fits(queue.front())) queue.pop_front();
    // Example: the queue holds an optional answer for A, then a required one for B. A call for B
    // drops A and takes B; a call for C also drops A, but leaves B queued, records the mismatch
    // and returns false, so the caller falls back to its dismissed result.
    if (queue.empty()) return false;
    if (!fits(queue.front())) {
        faults << misdirected(queue.front());
        return false;
    }
    taken = std::move(queue.front());
    queue.pop_front();
    return true;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The buttons of a message box's button set.
std::vector<int> buttonsOf(int buttons) {
    // Must match the sets built in QtUiServices::msgBox(), or a scripted answer could press a
    // button the real box lacks. vbOKOnly falls under default.
    switch (buttons & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

QString buttonName(int button) {
    switch (button) {
    case vbOK: return QStringLiteral("OK");
    case vbCancel: return QStringLiteral("Cancel");
    case vbAbort: return QStringLiteral("Abort");
    case vbRetry: return QStringLiteral("Retry");
    case vbIgnore: return QStringLiteral("Ignore");
    case vbYes: return QStringLiteral("Yes");
    case vbNo: return QStringLiteral("No");
    default: return QString::number(button);
    }
}

QString firstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

// A file dialog's title as the user sees it.
QString shownTitle(const FileDialogRequest& r) {
    if (!r.title.isEmpty()) return r.title;
    return r.save ? QStringLiteral("Save As") : QStringLiteral("Open");
}

// The file types of a VB filter: each description and each pattern.
QStringList fileTypes(const QString& vbFilter) {
    // "Text|*.txt;*.csv|All|*.*" gives Text, *.txt, *.csv, All and *.*, so an answer may name any
    // one of them. Nothing is trimmed: a space after a semicolon stays in the pattern.
    QStringList out;
    const QStringList parts = vbFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i % 2 == 0) out << parts[i];
        else out << parts[i].split(QLatin1Char(';'));
    }
    return out;
}
}  // namespace

void ScriptedUiServices::answerMsgBox(const QString& box, int button, std::function<void()> action) {
    msgBoxAnswers.push_back({box, button, std::move(action)});
}

void ScriptedUiServices::answerInputBox(const QString& box, const QString& text) {
    inputAnswers.push_back({box, text});
}

void ScriptedUiServices::answerFileDialog(const QString& dialog, const QString& path) {
    fileAnswers.push_back({dialog, path});
}

void ScriptedUiServices::cancelFileDialog(const QString& dialog) {
    // No path stands for Cancel: the answer is used up like any other, but the dialog is not
    // accepted.
    fileAnswers.push_back({dialog, std::nullopt});
}

int ScriptedUiServices::msgBox(const QString& prompt, int buttons, const QString& title) {
    // An answer may be addressed by the box's title, by its whole prompt or by the first line of a
    // longer prompt.
    const auto fits = [&](const MsgBoxAnswer& a) {
        return a.box == title || a.box == prompt || a.box == firstLine(prompt);
    };
    const auto misdirected = [&](const MsgBoxAnswer& a) {
        return QStringLiteral("the message box answer for %1 was offered to the box %2: %3")
            .arg(quoted(a.box), quoted(title), quoted(prompt));
    };
    int answer = dismissAnswer(buttons);
    std::function<void()> action;
    if (MsgBoxAnswer a; takeAnswer(msgBoxAnswers, fits, misdirected, misdirected_, a)) {
        // An answer for the right box with an impossible button is used up and recorded as a
        // fault; the box is then dismissed, but the answer's action still runs.
        const std::vector<int> offered = buttonsOf(buttons);
        if (std::find(offered.begin(), offered.end(), a.button) != offered.end())
            answer = a.button;
        else
            misdirected_ << QStringLiteral("the message box answer %1 for %2 is none of that box's buttons")
                                .arg(buttonName(a.button), quoted(a.box));
        action = std::move(a.action);
    }
    UiCall c{UiCallKind::MsgBox, prompt, title, {}, buttons, false, {}, QString::number(answer)};
    calls_.push_back(c);
    const ModalWindowOpen open;
    if (whileOpen) whileOpen(UiCallKind::MsgBox);
    if (action) action();
    return answer;
}

QString ScriptedUiServices::inputBox(const QString& prompt, const QString& title,
                                     const QString& defaultText) {
    const auto fits = [&](const InputBoxAnswer& a) { return a.box == title || a.box == prompt; };
    const auto misdirected = [&](const InputBoxAnswer& a) {
        return QStringLiteral("the input box answer for %1 was offered to the box %2: %3")
            .arg(quoted(a.box), quoted(title), quoted(prompt));
    };
    QString answer;
    // The default text is recorded but not returned: without a fitting answer the result is empty,
    // as after Cancel.
    if (InputBoxAnswer a; takeAnswer(inputAnswers, fits, misdirected, misdirected_, a)) answer = a.text;
    calls_.push_back({UiCallKind::InputBox, prompt, title, defaultText, 0, false, {}, answer});
    const ModalWindowOpen open;
    if (whileOpen) whileOpen(UiCallKind::InputBox);
    return answer;
}

namespace {
void collectEntries(const QMenu* menu, std::vector<MenuEntryState>& out) {
    // Top level only: an entry with a submenu is marked as such and its own entries are not
    // listed. Hidden and disabled entries are included with their state.
    for (QAction* a : menu->actions()) {
        MenuEntryState e;
        e.name = a->objectName();
        e.caption = a->text();
        e.enabled = a->isEnabled();
        e.visible = a->isVisible();
        e.checked = a->isChecked();
        e.separator = a->isSeparator();
        e.submenu = a->menu() != nullptr;
        out.push_back(e);
    }
}

// Finds the entry by name or caption, through submenus, only along a path a
// user could take (visible and enabled menus).
QAction* findEntry(const QMenu* menu, const QString& choice) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) {
            // A submenu's own entry is matched before its state is looked at, so the caller learns
            // that the name exists even if it cannot be chosen.
            if (a->objectName() == choice || a->text() == choice) return a;
            if (!a->isVisible() || !a->isEnabled()) continue;
            if (QAction* inner = findEntry(a->menu(), choice)) return inner;
            continue;
        }
        if (a->objectName() == choice || a->text() == choice) return a;
    }
    return nullptr;
}
}  // namespace

QAction* ScriptedUiServices::popupMenu(QMenu* menu) {
    UiCall c{UiCallKind::PopupMenu, menu ? menu->objectName() : QString(),
             menu ? menu->title() : QString(), {}, 0, false, {}, {}};
    if (menu) collectEntries(menu, c.entries);
    QString choice;
    if (!popupChoices.empty()) {
        // Used up whether or not it can be carried out; an empty choice stands for closing the
        // menu.
        choice = popupChoices.front();
        popupChoices.pop_front();
    }
    QAction* chosen = nullptr;
    if (menu && !choice.isEmpty()) {
        QAction* a = findEntry(menu, choice);
        // An entry that is found but is hidden, disabled or opens a submenu yields no choice and
        // no fault; only a name that is not found is recorded.
        if (a && a->isVisible() && a->isEnabled() && !a->menu()) chosen = a;
        if (!a)
            misdirected_ << QStringLiteral("the popup choice \"%1\" was offered to menu %2, which has no such entry")
                                .arg(choice, menu->objectName());
    }
    c.answer = chosen ? (chosen->objectName().isEmpty() ? chosen->text() : chosen->objectName())
                      : QString();
    calls_.push_back(c);
    if (menu && whileOpen) whileOpen(UiCallKind::PopupMenu);
    // The chosen entry's handler runs to its end before PopupMenu returns.
    if (chosen) chosen->trigger();
    return chosen;
}

void ScriptedUiServices::showModal(QWidget* form) {
    // A form already being shown modally further up the call stack is recorded as refused and not
    // shown again.
    const bool refused = form && std::find(inModal_.begin(), inModal_.end(), form) != inModal_.end();
    calls_.push_back({UiCallKind::ShowModal, form ? form->objectName() : QString(),
                      form ? form->windowTitle() : QString(), {}, 1, refused, {}, {}});
    if (!form || refused) return;
    inModal_.push_back(form);
    // Takes the form off again on every way out, exceptions included. Nested calls end before the
    // outer one, so the last entry is this form.
    struct Leave {
        std::vector<QWidget*>& forms;
        ~Leave() { forms.pop_back(); }
    } leave{inModal_};
    const ModalWindowOpen open;
    form->show();
    if (whileOpen) whileOpen(UiCallKind::ShowModal);
    const QString name = form->objectName();
    const auto fits = [&](const ModalAnswer& a) { return a.form == name; };
    const auto misdirected = [&](const ModalAnswer& a) {
        return QStringLiteral("the answer for %1 was offered to %2").arg(a.form, name);
    };
    // The answer's action plays the user and receives the form. An answer without an action is
    // used up all the same.
    if (ModalAnswer a; takeAnswer(modalActions, fits, misdirected, misdirected_, a) && a.action) a.action(form);
}

QStringList ScriptedUiServices::answerFaults() const {
    // A required answer that met the wrong window stays queued, so it can appear twice: as offered
    // to that window and, if nothing takes it later, as never used.
    QStringList out = misdirected_;
    for (const MsgBoxAnswer& a : msgBoxAnswers)
        if (!a.optional) out << QStringLiteral("the message box answer for %1 never used").arg(quoted(a.box));
    for (const InputBoxAnswer& a : inputAnswers)
        if (!a.optional) out << QStringLiteral("the input box answer for %1 never used").arg(quoted(a.box));
    for (const QString& c : popupChoices) out << QStringLiteral("the popup choice \"%1\" never used").arg(c);
    for (const ModalAnswer& a : modalActions)
        if (!a.optional) out << QStringLiteral("the answer for %1 never used").arg(a.form);
    for (const FileDialogAnswer& a : fileAnswers)
        if (!a.optional)
            out << QStringLiteral("the file dialog answer %1 for %2 never used")
                       .arg(a.path ? *a.path : QStringLiteral("(cancel)"), quoted(a.dialog));
    if (!printerAnswers.empty())
        out << QStringLiteral("printer dialog answers never used: %1").arg(printerAnswers.size());
    return out;
}

void ScriptedUiServices::dropAnswers() {
    // The recorded mismatches go as well, which forgetUnusedAnswers() alone keeps. Neither touches
    // the calls recorded so far.
    forgetUnusedAnswers();
    misdirected_.clear();
}

void ScriptedUiServices::forgetUnusedAnswers() {
    msgBoxAnswers.clear();
    inputAnswers.clear();
    popupChoices.clear();
    modalActions.clear();
    fileAnswers.clear();
    printerAnswers.clear();
}

FileDialogResult ScriptedUiServices::fileDialog(const FileDialogRequest& r) {
    // Matches the title as shown, or any description or pattern of the filter, so an answer for
    // "*.csv" fits a dialog offering that type.
    const auto fits = [&](const FileDialogAnswer& a) {
        return a.dialog == shownTitle(r) || fileTypes(r.filter).contains(a.dialog);
    };
    const auto misdirected = [&](const FileDialogAnswer& a) {
        return QStringLiteral("the file dialog answer for %1 was offered to the dialog %2: %3")
            .arg(quoted(a.dialog), quoted(shownTitle(r)), quoted(r.filter));
    };
    // Stays empty in three cases, all returned as not accepted: nothing queued, an answer for
    // another dialog, and a scripted Cancel.
    std::optional<QString> answer;
    if (FileDialogAnswer a; takeAnswer(fileAnswers, fits, misdirected, misdirected_, a)) answer = a.path;
    UiCall c{UiCallKind::FileDialog, r.fileName, r.title, r.filter, r.flags, r.save, {},
             answer.value_or(QString())};
    calls_.push_back(c);
    {
        const ModalWindowOpen open;
        if (whileOpen) whileOpen(UiCallKind::FileDialog);
    }
    FileDialogResult result;
    if (answer) {
        result.accepted = true;
        result.fileName = *answer;
        result.filterIndex = r.filterIndex;
    }
    return result;
}

bool ScriptedUiServices::printerDialog(int orientation) {
    bool ok = false;
    if (!printerAnswers.empty()) {
        // Answers go strictly by order, with no address to match. An empty queue counts as Cancel.
        ok = printerAnswers.front();
        printerAnswers.pop_front();
    }
    calls_.push_back({UiCallKind::PrinterDialog, {}, {}, {}, orientation, false, {},
                      ok ? QStringLiteral("1") : QStringLiteral("0")});
    const ModalWindowOpen open;
    if (whileOpen) whileOpen(UiCallKind::PrinterDialog);
    return ok;
}

void ScriptedUiServices::printForm(QWidget* form) {
    calls_.push_back({UiCallKind::PrintForm, form ? form->objectName() : QString(), {}, {}, 0,
                      false, {}, {}});
}

void ScriptedUiServices::showHelp(const QString& helpFile, int context, int command) {
    calls_.push_back({UiCallKind::ShowHelp, helpFile, {}, QString::number(command), context,
                      false, {}, {}});
}

void ScriptedUiServices::playSound(const QString& path) {
    calls_.push_back({UiCallKind::PlaySound, path, {}, {}, 0, false, {}, {}});
}

void ScriptedUiServices::beep() {
    calls_.push_back({UiCallKind::Beep, {}, {}, {}, 0, false, {}, {}});
}

void ScriptedUiServices::shellOpen(const QString& target) {
    calls_.push_back({UiCallKind::ShellOpen, target, {}, {}, 0, false, {}, {}});
}

void ScriptedUiServices::setMousePointer(int pointer) {
    // Records each call, even one that sets the same value, where the Qt version returns early.
    pointer_ = pointer;
    calls_.push_back({UiCallKind::MousePointer, {}, {}, {}, pointer, false, {}, {}});
}

}  // namespace kx
