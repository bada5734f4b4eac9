// The scripted UI service: every call recorded, scripted answers, defaults,
// and a popup whose chosen entry runs before PopupMenu returns. The real
// service: what it holds of the window system ends with the application.
#include "platform/runtime/ui_services.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#ifdef KX_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#endif
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/runtime/forms.h"
#include "platform/runtime/help_window.h"
#include "tests/support/test_folder.h"

using namespace kx;

TEST(ScriptedUi, MsgBoxDefaultsByButtonSetAndScriptedAnswers) {
    auto ui = installScriptedUi();
    struct Case {
        int buttons;
        int expected;
    } cases[] = {{vbOKOnly, vbOK},           {vbYesNo, vbNo},
                 {vbYesNo | vbQuestion, vbNo}, {vbOKCancel, vbCancel},
                 {vbYesNoCancel, vbCancel},  {vbRetryCancel, vbCancel},
                 {vbAbortRetryIgnore, vbAbort}};
    for (const auto& c : cases) EXPECT_EQ(kx::ui().msgBox("q", c.buttons, "t"), c.expected) << c.buttons;

    ui->answerMsgBox("Configuration Change", vbYes);
    EXPECT_EQ(kx::ui().msgBox("The configuration has changed, do you wish to save it?", vbYesNo,
                              "Configuration Change"),
              vbYes);
    const UiCall& call = ui->last(UiCallKind::MsgBox);
    EXPECT_EQ(call.text, "The configuration has changed, do you wish to save it?");
    EXPECT_EQ(call.title, "Configuration Change");
    EXPECT_EQ(call.number, vbYesNo);
    EXPECT_EQ(call.answer, "6");
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 8);
}

TEST(ScriptedUi, InputFileAndPrinterAnswersAndOtherCallsAreRecorded) {
    auto ui = installScriptedUi();
    ui->answerInputBox("Rename", "Page A");
    EXPECT_EQ(kx::ui().inputBox("Enter name", "Rename", "User ID 1"), "Page A");
    EXPECT_EQ(kx::ui().inputBox("Enter name", "Rename", "User ID 1"), "");  // Cancel
    EXPECT_EQ(ui->last(UiCallKind::InputBox).extra, "User ID 1");

    FileDialogRequest req;
    req.save = true;
    req.filter = "All Files (*.*)|*.*|LOG Files (*.kxl)|*.kxl";
    req.filterIndex = 2;
    req.flags = 42;
    ui->answerFileDialog("*.kxl", "/tmp/a.kxl");
    ui->cancelFileDialog("Save As");
    auto r1 = kx::ui().fileDialog(req);
    auto r2 = kx::ui().fileDialog(req);
    EXPECT_TRUE(r1.accepted);
    EXPECT_EQ(r1.fileName, "/tmp/a.kxl");
    EXPECT_EQ(r1.filterIndex, 2);
    EXPECT_FALSE(r2.accepted);
    EXPECT_FALSE(kx::ui().fileDialog(req).accepted);  // empty queue: cancelled
    const UiCall fc = ui->callsOf(UiCallKind::FileDialog).front();
    EXPECT_TRUE(fc.flag);
    EXPECT_EQ(fc.extra, req.filter);
    EXPECT_EQ(fc.number, 42);

    ui->printerAnswers = {true};
    EXPECT_TRUE(kx::ui().printerDialog(cdlLandscape));
    EXPECT_FALSE(kx::ui().printerDialog(cdlLandscape));
    EXPECT_EQ(ui->last(UiCallKind::PrinterDialog).number, cdlLandscape);

    kx::ui().setMousePointer(vbHourglass);
    EXPECT_EQ(kx::ui().mousePointer(), vbHourglass);
    kx::ui().setMousePointer(vbDefault);
    kx::ui().beep();
    kx::ui().playSound("/x/alarm.wav");
    kx::ui().shellOpen("http://example.org");
    kx::ui().showHelp("/p/Korvexa.hlp", 40, 1);
    EXPECT_EQ(ui->count(UiCallKind::MousePointer), 2);
    EXPECT_EQ(ui->last(UiCallKind::PlaySound).text, "/x/alarm.wav");
    EXPECT_EQ(ui->last(UiCallKind::ShowHelp).number, 40);
    EXPECT_EQ(ui->count(UiCallKind::Beep), 1);
    EXPECT_EQ(ui->last(UiCallKind::ShellOpen).text, "http://example.org");
}

TEST(ScriptedUi, PopupRunsTheChosenEntryBeforeReturningAndRecordsEntryStates) {
    auto ui = installScriptedUi();
    QMenu menu;
    menu.setObjectName("mnuChoose3");
    std::vector<QString> order;
    QAction* add = menu.addAction("Add Items");
    add->setObjectName("mnuItemList");
    add->setEnabled(false);
    QAction* del = menu.addAction("Delete Item");
    del->setObjectName("mnuDeleteItem");
    QObject::connect(del, &QAction::triggered, [&] { order.push_back("handler"); });
    menu.addSeparator();
    QAction* help = menu.addAction("Help");
    help->setObjectName("mnuHelp2");
    help->setCheckable(true);
    help->setChecked(true);
    help->setVisible(false);

    ui->popupChoices = {"mnuDeleteItem", "mnuItemList", "Help"};
    QAction* chosen = kx::ui().popupMenu(&menu);
    order.push_back("returned");
    EXPECT_EQ(chosen, del);
    EXPECT_EQ(order, (std::vector<QString>{"handler", "returned"}));

    const UiCall& call = ui->last(UiCallKind::PopupMenu);
    EXPECT_EQ(call.text, "mnuChoose3");
    ASSERT_EQ(call.entries.size(), 4u);
    EXPECT_FALSE(call.entries[0].enabled);
    EXPECT_TRUE(call.entries[1].enabled);
    EXPECT_TRUE(call.entries[2].separator);
    EXPECT_FALSE(call.entries[3].visible);
    EXPECT_TRUE(call.entries[3].checked);
    EXPECT_EQ(call.answer, "mnuDeleteItem");

    // A disabled or invisible entry cannot be chosen: the menu is dismissed.
    EXPECT_EQ(kx::ui().popupMenu(&menu), nullptr);
    EXPECT_EQ(kx::ui().popupMenu(&menu), nullptr);
    EXPECT_EQ(order.size(), 2u);
}

TEST(ScriptedUi, PopupChoiceInASubmenu) {
    auto ui = installScriptedUi();
    QMenu menu;
    QMenu* sub = menu.addMenu("Add Items");
    bool ran = false;
    QAction* all = sub->addAction("Show All Items");
    QObject::connect(all, &QAction::triggered, [&] { ran = true; });
    ui->popupChoices = {"Show All Items"};
    EXPECT_EQ(kx::ui().popupMenu(&menu), all);
    EXPECT_TRUE(ran);
}

TEST(ScriptedUi, ShowModalShowsTheFormAndRunsTheScriptedAction) {
    auto ui = installScriptedUi();
    QDialog form;
    form.setObjectName("Form21");
    auto* ok = new QPushButton("Retry", &form);
    bool clicked = false;
    QObject::connect(ok, &QPushButton::clicked, [&] {
        clicked = true;
        form.hide();
    });
    bool wasShown = false;
    ui->modalActions.push_back({"Form21", [&](QWidget* f) {
        wasShown = !f->isHidden();
        f->findChild<QPushButton*>()->click();
    }});
    kx::ui().showModal(&form);
    EXPECT_TRUE(wasShown);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(form.isHidden());
    EXPECT_EQ(ui->last(UiCallKind::ShowModal).text, "Form21");
}

// A modal answer is for the form it names: offered to another form it is not
// run and stays queued for its own; an optional one gives way to the form
// that comes instead. What went astray and what was never used are the
// faults a test's end reports.
TEST(ScriptedUi, AModalAnswerGoesOnlyToTheFormItNames) {
    auto ui = installScriptedUi();
    QDialog vin, lost;
    vin.setObjectName("Form16");
    lost.setObjectName("Form21");
    std::vector<QString> ran;
    auto note = [&ran](const char* what) { return [&ran, what](QWidget*) { ran.push_back(what); }; };

    ui->modalActions.push_back({"Form16", note("VIN")});
    kx::ui().showModal(&lost);
    EXPECT_TRUE(ran.empty());
    kx::ui().showModal(&vin);
    EXPECT_EQ(ran, std::vector<QString>{"VIN"});
    EXPECT_EQ(ui->answerFaults(), QStringList{"the answer for Form16 was offered to Form21"});
    ui->dropAnswers();

    ui->modalActions.push_back({"Form16", note("optional VIN"), true});
    ui->modalActions.push_back({"Form21", note("lost")});
    ui->modalActions.push_back({"Form16", note("optional VIN at the end"), true});
    kx::ui().showModal(&lost);
    EXPECT_EQ(ran, (std::vector<QString>{"VIN", "lost"}));
    EXPECT_EQ(ui->answerFaults(), QStringList());
}

// A message box answer names its box by title, text or the text's first line
// and must be one of its buttons; offered to another box it stays queued and
// that box gets its default answer; a button the box has not is no answer.
TEST(ScriptedUi, AMessageBoxAnswerGoesOnlyToTheBoxItNamesAndIsOneOfItsButtons) {
    auto ui = installScriptedUi();
    const QString saveText = QStringLiteral("The configuration has changed, do you wish to save it?");
    const struct {
        const char* name;
        QString box;  // the name the answer gives
    } names[] = {{"title", "Configuration Change"}, {"text", saveText}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        ui->answerMsgBox(n.box, vbYes);
        EXPECT_EQ(kx::ui().msgBox(saveText, vbYesNo | vbQuestion, "Configuration Change"), vbYes);
        EXPECT_EQ(ui->answerFaults(), QStringList());
    }
    ui->answerMsgBox("Log file is empty.", vbOK);
    EXPECT_EQ(kx::ui().msgBox("Log file is empty.\n\n/tmp/a.kxl: no entries", vbOKOnly, "Log"), vbOK);
    EXPECT_EQ(ui->answerFaults(), QStringList());

    // Offered to another box first: not taken, that box gets its default.
    ui->answerMsgBox("Configuration Change", vbYes);
    EXPECT_EQ(kx::ui().msgBox("Parameter is not graphable", vbOKOnly, "Graph"), vbOK);
    EXPECT_EQ(kx::ui().msgBox(saveText, vbYesNo, "Configuration Change"), vbYes);
    EXPECT_EQ(ui->answerFaults(),
              QStringList{"the message box answer for \"Configuration Change\" was offered to the box \"Graph\": "
                          "\"Parameter is not graphable\""});
    ui->dropAnswers();

    // A button the box has not: the box gets its default, and it is a fault.
    const struct {
        int buttons;
        int answer;
        int returned;
        const char* fault;
    } buttons[] = {
        {vbOKOnly, vbYes, vbOK, "the message box answer Yes for \"Graph\" is none of that box's buttons"},
        {vbYesNo, vbCancel, vbNo, "the message box answer Cancel for \"Graph\" is none of that box's buttons"},
        {vbRetryCancel, vbRetry, vbRetry, nullptr},
        {vbAbortRetryIgnore, vbIgnore, vbIgnore, nullptr},
        {vbYesNoCancel, vbCancel, vbCancel, nullptr},
        {vbOKCancel, vbOK, vbOK, nullptr},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.buttons);
        ui->answerMsgBox("Graph", b.answer);
        EXPECT_EQ(kx::ui().msgBox("Parameter is not graphable", b.buttons, "Graph"), b.returned);
        EXPECT_EQ(ui->answerFaults(), b.fault ? QStringList{b.fault} : QStringList());
        ui->dropAnswers();
    }

    // Optional: dropped when another box comes first, or none comes.
    ui->msgBoxAnswers.push_back({.box = "Configuration Change", .button = vbYes, .optional = true});
    ui->answerMsgBox("Graph", vbOK);
    ui->msgBoxAnswers.push_back({.box = "Configuration Change", .button = vbNo, .optional = true});
    EXPECT_EQ(kx::ui().msgBox("Parameter is not graphable", vbOKOnly, "Graph"), vbOK);
    EXPECT_EQ(ui->answerFaults(), QStringList());
}

// Input boxes are named by title or prompt, file dialogs by their title as
// shown or one of their file types; an answer offered to another is not
// taken (Cancel) and stays queued for its own.
TEST(ScriptedUi, InputBoxAndFileDialogAnswersGoOnlyToTheOneTheyName) {
    auto ui = installScriptedUi();
    ui->answerInputBox("Enter New Tab Name", "Boost");
    ui->answerInputBox("Invalid Tab Name", "Fuel");
    EXPECT_EQ(kx::ui().inputBox("Enter new tab name", "Invalid Tab Name", {}), "");
    EXPECT_EQ(kx::ui().inputBox("Enter New Tab Name", "Rename", {}), "Boost");
    EXPECT_EQ(kx::ui().inputBox("Enter new tab name", "Invalid Tab Name", {}), "Fuel");
    EXPECT_EQ(ui->answerFaults(),
              QStringList{"the input box answer for \"Enter New Tab Name\" was offered to the box "
                          "\"Invalid Tab Name\": \"Enter new tab name\""});
    ui->dropAnswers();

    FileDialogRequest openLog;
    openLog.filter = QStringLiteral("Korvexa Log File (*.kxl)|*.kxl");
    FileDialogRequest createLog;
    createLog.save = true;
    createLog.filter = QStringLiteral("All Files (*.*)|*.*|LOG Files (*.kxl)|*.kxl");
    FileDialogRequest sounds;
    sounds.title = QStringLiteral("Alarm Sound");
    sounds.filter = QStringLiteral("Sounds|*.wav;*.WAV");
    const struct {
        const char* name;
        const FileDialogRequest& request;
    } fits[] = {{"Open", openLog},         {"*.kxl", openLog},     {"Korvexa Log File (*.kxl)", openLog},
                {"Save As", createLog},    {"*.*", createLog},     {"LOG Files (*.kxl)", createLog},
                {"Alarm Sound", sounds},   {"*.WAV", sounds},      {"Sounds", sounds}};
    for (const auto& f : fits) {
        SCOPED_TRACE(f.name);
        ui->answerFileDialog(f.name, "/tmp/x");
        EXPECT_EQ(kx::ui().fileDialog(f.request).fileName, "/tmp/x");
        EXPECT_EQ(ui->answerFaults(), QStringList());
    }
    ui->answerFileDialog("Save As", "/tmp/trip.kxl");
    EXPECT_FALSE(kx::ui().fileDialog(openLog).accepted);
    EXPECT_TRUE(kx::ui().fileDialog(createLog).accepted);
    ui->cancelFileDialog("*.wav");
    EXPECT_FALSE(kx::ui().fileDialog(openLog).accepted);
    EXPECT_FALSE(kx::ui().fileDialog(sounds).accepted);
    EXPECT_EQ(ui->answerFaults(),
              (QStringList{"the file dialog answer for \"Save As\" was offered to the dialog \"Open\": "
                           "\"Korvexa Log File (*.kxl)|*.kxl\"",
                           "the file dialog answer for \"*.wav\" was offered to the dialog \"Open\": "
                           "\"Korvexa Log File (*.kxl)|*.kxl\""}));
}

TEST(ScriptedUi, EveryAnswerNeverUsedIsAFault) {
    auto ui = installScriptedUi();
    QMenu menu;
    menu.setObjectName("mnuChoose");
    menu.addAction("Help")->setObjectName("mnuHelp2");
    ui->popupChoices = {"mnuDeleteItem", "mnuAll"};
    EXPECT_EQ(kx::ui().popupMenu(&menu), nullptr);
    ui->answerMsgBox("Configuration Change", vbYes, [] {});
    ui->answerInputBox("Rename", "Page A");
    ui->modalActions.push_back({"Form21", {}});
    ui->answerFileDialog("*.kxl", "/tmp/a.kxl");
    ui->cancelFileDialog("*.csv");
    ui->printerAnswers = {true};
    EXPECT_EQ(ui->answerFaults(),
              (QStringList{"the popup choice \"mnuDeleteItem\" was offered to menu mnuChoose, which has no such entry",
                           "the message box answer for \"Configuration Change\" never used",
                           "the input box answer for \"Rename\" never used", "the popup choice \"mnuAll\" never used",
                           "the answer for Form21 never used",
                           "the file dialog answer /tmp/a.kxl for \"*.kxl\" never used",
                           "the file dialog answer (cancel) for \"*.csv\" never used",
                           "printer dialog answers never used: 1"}));
    // Answers meant to go unused are forgotten; what went astray is not.
    ui->forgetUnusedAnswers();
    EXPECT_EQ(ui->answerFaults(),
              QStringList{"the popup choice \"mnuDeleteItem\" was offered to menu mnuChoose, which has no such entry"});
    ui->dropAnswers();
    EXPECT_EQ(ui->answerFaults(), QStringList());
}

TEST(VbFilter, ConvertsToQtNameFilters) {
    EXPECT_EQ(vbFilterToQt("All Files (*.*)|*.*|Korvexa\u00AE Configuration(*.kxc)|*.kxc"),
              (QStringList{"All Files (*.*)", "Korvexa\u00AE Configuration(*.kxc)"}));
    EXPECT_EQ(vbFilterToQt("Sounds|*.wav;*.WAV"), (QStringList{"Sounds (*.wav *.WAV)"}));
    EXPECT_TRUE(vbFilterToQt("").isEmpty());
}

namespace {

// A short 8-bit mono .wav file.
QString writeWav(const QDir& dir) {
    const QString path = dir.filePath(QStringLiteral("alarm.wav"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return path;
    const quint32 samples = 800;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(8000) << quint16(1) << quint16(8);
    out.writeRawData("data", 4);
    out << samples;
    for (quint32 i = 0; i < samples; ++i) out << quint8(i % 32 < 16 ? 0x30 : 0xD0);
    return path;
}

}  // namespace

// Sounds played and the help window shown, the application goes: the real
// service and the window are released while it still exists, and the
// process then ends cleanly (no window-system object is left to the statics).
TEST(QtUi, TheApplicationsEndReleasesSoundsAndTheHelpWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QDir dir(kxtest::testFolder("sounds"));
    ASSERT_TRUE(dir.exists());
    const QString wav = writeWav(dir);
    EXPECT_EXIT(
        {
            setUi(std::make_shared<QtUiServices>());
            ui().playSound(wav);
            ui().playSound(wav);
            ui().showHelp(dir.filePath(QStringLiteral("none.hlp")), 10, 1);
            const QPointer<QWidget> help = HelpWindow::shared();
            delete qApp;
            const bool released = !setUi(nullptr) && help.isNull();
            std::exit(released ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A modal window counts as open from its showing until it is answered, for
// every kind the real service shows and for the scripted one, whose hook runs
// while each is open.
TEST(QtUi, AModalWindowIsOpenUntilItIsAnswered) {
    auto before = setUi(std::make_shared<QtUiServices>());
    QDialog dialog;
    QWidget plain;
    FileDialogRequest open;
    open.filter = QStringLiteral("Korvexa Log File (*.kxl)|*.kxl");
    const struct {
        const char* what;
        std::function<void()> show;
    } cases[] = {
        {"message box", [] { ui().msgBox(QStringLiteral("Sure?"), vbYesNo, QStringLiteral("Question")); }},
        {"input box", [] { ui().inputBox(QStringLiteral("Enter New Tab Name"), QStringLiteral("Rename"), {}); }},
        {"dialog shown modally", [&] { ui().showModal(&dialog); }},
        {"window shown modally", [&] { ui().showModal(&plain); }},
        {"file dialog", [&] { ui().fileDialog(open); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool openWhileShown = false;
        QTimer::singleShot(0, [&] {
            openWhileShown = modalWindowOpen();
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
            else modal->hide();
        });
        EXPECT_FALSE(modalWindowOpen());
        c.show();
        EXPECT_TRUE(openWhileShown);
        EXPECT_FALSE(modalWindowOpen());
    }

    auto scripted = installScriptedUi();
    std::vector<UiCallKind> seen;
    scripted->whileOpen = [&](UiCallKind kind) {
        if (modalWindowOpen()) seen.push_back(kind);
    };
    bool openInAction = false;
    scripted->answerMsgBox("Note", vbOK, [&] { openInAction = modalWindowOpen(); });
    ui().msgBox(QStringLiteral("Note"), vbOKOnly, QString());
    ui().inputBox(QStringLiteral("Enter New Tab Name"), QStringLiteral("Rename"), {});
    ui().showModal(&dialog);
    ui().fileDialog(open);
    ui().printerDialog(cdlLandscape);
    ui().showHelp(QStringLiteral("/p/Korvexa.hlp"), 10, 1);
    ui().popupMenu(nullptr);
    EXPECT_TRUE(openInAction);
    EXPECT_EQ(seen, (std::vector<UiCallKind>{UiCallKind::MsgBox, UiCallKind::InputBox, UiCallKind::ShowModal,
                                             UiCallKind::FileDialog, UiCallKind::PrinterDialog}));
    EXPECT_FALSE(modalWindowOpen());
    dialog.hide();
    setUi(before);
}

namespace {
// The help page of a folder: one topic with its context anchor.
bool writeHelpPage(const QDir& dir, int context, const char* title) {
    QFile page(dir.filePath(QStringLiteral("Korvexa.html")));
    if (!page.open(QIODevice::WriteOnly)) return false;
    page.write(QStringLiteral("<html><body><a name=\"ctx%1\"></a><h1>%2</h1><p>Text</p></body></html>")
                   .arg(context)
                   .arg(QLatin1String(title))
                   .toUtf8());
    return true;
}
}  // namespace

// Escape closes the help window, whichever of its parts has the focus, as it
// closes the program's dialogs; other keys leave it open, and the next help
// command shows it again.
TEST(QtUi, EscapeClosesTheHelpWindow) {
    const QDir dir(kxtest::testFolder("help"));
    ASSERT_TRUE(dir.exists());
    ASSERT_TRUE(writeHelpPage(dir, 10, "Program Help"));
    auto before = setUi(std::make_shared<QtUiServices>());
    ui().showHelp(dir.filePath(QStringLiteral("Korvexa.hlp")), 10, 1);
    HelpWindow* w = HelpWindow::shared();
    const struct {
        const char* what;
        QWidget* target;
        Qt::Key key;
        bool closes;
    } cases[] = {
        {"Escape in the page", w->browser(), Qt::Key_Escape, true},
        {"Escape on the window", w, Qt::Key_Escape, true},
        {"Down in the page", w->browser(), Qt::Key_Down, false},
        {"Enter in the page", w->browser(), Qt::Key_Return, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui().showHelp(dir.filePath(QStringLiteral("Korvexa.hlp")), 10, 1);
        ASSERT_FALSE(w->isHidden());
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(c.target, &press);
        EXPECT_EQ(w->isHidden(), c.closes);
    }
    w->hide();
    setUi(before);
}

namespace {
// Counts the mouse presses that reach a widget.
class PressCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};
}  // namespace

// The help window comes up with the keyboard focus and takes the mouse,
// asked for from the main window or from a dialog shown modally (whose
// modality would otherwise block it): a click reaches its page, and the
// Escape the user types next closes it, not the dialog beneath, which is
// active again.
TEST(QtUi, TheHelpWindowTakesTheFocusAndTheMouseOverAModalDialog) {
    const QDir dir(kxtest::testFolder("help"));
    ASSERT_TRUE(dir.exists());
    ASSERT_TRUE(writeHelpPage(dir, 8040, "Graph Configure"));
    const QString file = dir.filePath(QStringLiteral("Korvexa.hlp"));
    auto before = setUi(std::make_shared<QtUiServices>());
    QWidget main;
    main.show();
    HelpWindow* w = HelpWindow::shared();
    PressCounter counter;
    w->browser()->viewport()->installEventFilter(&counter);

    // Help asked for now: it is active with the focus in its page, a click
    // reaches it, and Escape typed to the focused window closes it.
    auto helpIsReachable = [&](QWidget* from) {
        from->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == from; }, 1000));
        ui().showHelp(file, 8040, 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, 1000));
        EXPECT_EQ(QApplication::focusWidget(), w->browser());
        const int presses = counter.presses;
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(counter.presses, presses + 1);
        ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        EXPECT_TRUE(w->isHidden());
        EXPECT_TRUE(from->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == from; }, 1000));
    };
    const struct {
        const char* what;
        bool fromDialog;
        bool openBefore;  // left open from the main window when the dialog opens
    } cases[] = {
        {"from the main window", false, false},
        {"from a modal dialog", true, false},
        {"from a modal dialog, open from the main window before", true, true},
        {"from the main window again", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.fromDialog) {
            helpIsReachable(&main);
            continue;
        }
        if (c.openBefore) ui().showHelp(file, 10, 1);
        QDialog dialog(&main);
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            helpIsReachable(&dialog);
            // The next Escape reaches the dialog again.
            if (QWindow* focus = QGuiApplication::focusWindow()) QTest::keyClick(focus, Qt::Key_Escape);
            if (dialog.isVisible()) {
                ADD_FAILURE() << "Escape did not reach the dialog";
                dialog.reject();
            }
        });
        ui().showModal(&dialog);
        EXPECT_TRUE(ran);
    }
    w->browser()->viewport()->removeEventFilter(&counter);
    setUi(before);
}

namespace {
// A modeless form of the program.
class ModelessForm : public QWidget, public Form {};
}  // namespace

// Help asked for by a handler of a modeless form that the window system has
// not made the active window yet (just shown, or clicked an instant before):
// closed with Escape, the help hands the activation back to that form, not
// to the window that was active.
TEST(QtUi, TheHelpGivesTheActivationBackToTheFormThatAskedForIt) {
    const QDir dir(kxtest::testFolder("help"));
    ASSERT_TRUE(dir.exists());
    ASSERT_TRUE(writeHelpPage(dir, 6040, "Configure Item"));
    auto before = setUi(std::make_shared<QtUiServices>());
    QWidget main;
    main.show();
    ModelessForm asking;
    asking.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000));
    HelpWindow* w = HelpWindow::shared();
    {
        const HandlerScope scope(&asking);
        EXPECT_EQ(runningForm(), &asking);
        ui().showHelp(dir.filePath(QStringLiteral("Korvexa.hlp")), 6040, 1);
    }
    EXPECT_EQ(runningForm(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w; }, 1000));
    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(w->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &asking; }, 1000));
    setUi(before);
}

// Without an audio device each alarm would complain on its own: one line
// says so, at the first alarm, however many sound; with a device, none.
TEST(QtUi, AMissingAudioDeviceIsToldOnce) {
    const QDir dir(kxtest::testFolder("sounds"));
    ASSERT_TRUE(dir.exists());
    const QString wav = writeWav(dir);
    static int told = 0;
    told = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (m == QLatin1String("No audio device detected: alarm sounds are not played")) ++told;
    });
    auto before = setUi(std::make_shared<QtUiServices>());
    ui().playSound(wav);
    const int atFirst = told;
    for (int i = 0; i < 4; ++i) ui().playSound(wav);
    setUi(before);
    qInstallMessageHandler(previous);
#ifdef KX_HAVE_MULTIMEDIA
    const int expected = QMediaDevices::defaultAudioOutput().isNull() ? 1 : 0;
#else
    const int expected = 0;  // built without sound: nothing is played or told
#endif
    EXPECT_EQ(atFirst, expected);
    EXPECT_EQ(told, expected);
}
