// A held key acts once: its first press opens its window or starts its
// command, and the window system's repeats while the key is held do nothing,
// neither in the main window (where they would run the command again, nested
// in the first) nor in the window the first press opened. Keys go the window
// system's way here (shortcuts, the focus control, the key preview).
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form22.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "tests/support/live_fixture.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_folder.h"

namespace kxtest {
namespace {

using namespace korvexa;
using Kind = kx::UiCallKind;

// Key events as the window system delivers them: to the focus control of a
// window (the shortcuts of the window first), each with its time stamp. A
// held key repeats as a release and a press at the same instant, marked as a
// repeat, or not always (as seen under X): both kinds come here in turn.
class Keyboard {
public:
    void press(QWidget* window, int code, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        now_ += 100;
        send(window, QEvent::KeyPress, code, mods, false);
    }
    void release(QWidget* window, int code, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        now_ += 100;
        send(window, QEvent::KeyRelease, code, mods, false);
    }
    void repeat(QWidget* window, int code, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        now_ += 33;
        marked_ = !marked_;
        send(window, QEvent::KeyRelease, code, mods, marked_);
        send(window, QEvent::KeyPress, code, mods, marked_);
    }

private:
    void send(QWidget* window, QEvent::Type type, int code, Qt::KeyboardModifiers mods, bool marked) {
        QString text;
        if (code == Qt::Key_Return) text = QStringLiteral("\r");
        else if (code == Qt::Key_Space) text = QStringLiteral(" ");
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        if (type == QEvent::KeyPress && window->windowHandle() &&
            qt_sendShortcutOverrideEvent(target, ulong(now_), code, mods, text, marked))
            return;
        QKeyEvent e(type, code, mods, text, marked);
        e.setTimestamp(now_);
        QApplication::sendEvent(target, &e);
    }
    quint64 now_ = 1000;
    bool marked_ = false;
};

// Counts the key presses a widget gets (and takes them when `take`: the
// widget does nothing with them).
struct KeyCounter : QObject {
    int presses = 0;
    bool take = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        ++presses;
        return take;
    }
};

// Counts the times a window comes on screen.
struct ShowCounter : QObject {
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++shows;
        return false;
    }
};

class HeldKeyTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        form1& f = theform1();
        f.show();
        QApplication::setActiveWindow(&f);
        other.setWindowTitle(QStringLiteral("another window"));
        other.show();
        other.installEventFilter(&elsewhere);
    }
    void TearDown() override {
        ui->whileOpen = nullptr;
        other.hide();
        ProgramTest::TearDown();
    }
    // Shows a main tab without running a live loop.
    void showTab(int tab) {
        const korvexa::Connection state = korvexa::connection;
        kxtest::setConnection(korvexa::Connection::None);
        theform1().SSTab1->setTab(tab);
        kxtest::setConnection(state);
    }
    void fillRow(int page, int row) {
        const ItemRef item = *ItemRef::table(page, row);
        item.setItem(QStringLiteral("17825804"), QString());
        item.cells()[1] = QStringLiteral("name");
        TablePageView::of(page)->setRow(row, QStringLiteral("Engine Speed"), QStringLiteral("1 RPM"));
    }
    // The key held: its press, repeats while any window it opened is open
    // (they go to that window, here a stand-in) and afterwards in the main
    // window, then its release. `afterPress` runs between the press and the
    // repeats.
    void hold(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, const std::function<void()>& afterPress = {}) {
        QWidget* f = &theform1();
        ui->whileOpen = [&](Kind) {
            QApplication::setActiveWindow(&other);
            for (int i = 0; i < 4; ++i) keys.repeat(&other, code, mods);
            QApplication::setActiveWindow(f);
        };
        keys.press(f, code, mods);
        ui->whileOpen = nullptr;
        if (afterPress) afterPress();
        for (int i = 0; i < 6; ++i) keys.repeat(f, code, mods);
        keys.release(f, code, mods);
    }

    Keyboard keys;
    QWidget other;
    KeyCounter elsewhere;
};

// Every key of the main window that opens a window or starts a command, held:
// what it does once, and nothing more.
TEST_F(HeldKeyTest, EveryCommandKeyActsOncePerPress) {
    form1& f = theform1();
    const QString log = QString::fromStdString((kxtest::testFolder("logs") / "held.kxl").string());
    // The gauge chooser (of four or eight gauges) is closed again at once:
    // a repeat would show it once more.
    ShowCounter chooser;
    const auto closeChooser = [] {
        theForm22().hide();
        theForm23().hide();
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        int code;
        Qt::KeyboardModifiers mods;
        std::function<int()> acted;  // how many times the key acted
        std::function<void()> afterPress = {};
    };
    const Case cases[] = {
        {"Enter: the row popup",
         [&] {
             showTab(1);
             fillRow(0, 2);
             f.MSHFlexGrid1[0]->setFocus();
             f.MSHFlexGrid1[0]->setRowSel(2);
         },
         Qt::Key_Return, Qt::NoModifier, [&] { return ui->count(Kind::PopupMenu); }},
        {"Insert: the Add Items popup", [&] { showTab(1); }, Qt::Key_Insert, Qt::NoModifier,
         [&] { return ui->count(Kind::PopupMenu); }},
        {"Shift+F2: the item code's box", [&] { showTab(1); }, Qt::Key_F2, Qt::ShiftModifier,
         [&] { return ui->count(Kind::MsgBox); }},
        {"Ctrl+Shift+Alt+P: the printout's printer dialog", [] {}, Qt::Key_P,
         Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
         [&] { return ui->count(Kind::PrinterDialog); }},
        {"Insert on the gauges: the gauge chooser",
         [&] {
             showTab(2);
             theForm22().installEventFilter(&chooser);
             theForm23().installEventFilter(&chooser);
         },
         Qt::Key_Insert, Qt::NoModifier, [&] { return chooser.shows; }, closeChooser},
        {"Delete on the gauges: the gauge chooser", [&] { showTab(2); }, Qt::Key_Delete, Qt::NoModifier,
         [&] { return chooser.shows; }, closeChooser},
        {"F1: program help (a menu shortcut)", [] {}, Qt::Key_F1, Qt::NoModifier,
         [&] { return ui->count(Kind::ShowHelp); }},
        {"Ctrl+S: save the configuration (a menu shortcut)", [] {}, Qt::Key_S, Qt::ControlModifier,
         [&] { return ui->count(Kind::FileDialog); }},
        // Last: the recording's lock greys the menus.
        {"Space: the start of a recording",
         [&] {
             showTab(1);
             ui->answerFileDialog(QStringLiteral("*.kxl"), log);
             f.mnuLogFile_Click();
             ui->clear();
         },
         Qt::Key_Space, Qt::NoModifier, [&] { return int(f.startstopkey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::setConnection(korvexa::Connection::Connected);
        ui->clear();
        c.before();
        const int before = c.acted();
        hold(c.code, c.mods, c.afterPress);
        EXPECT_EQ(c.acted(), before + 1);
        EXPECT_EQ(elsewhere.presses, 0);
        EXPECT_EQ(ui->count(Kind::Beep), 0);
    }
    // The recording started is withdrawn again.
    keys.press(&f, Qt::Key_Space);
    EXPECT_FALSE(f.startlogging);
    EXPECT_FALSE(logRecorder().isOpen());
}

// A key released and pressed again acts again.
TEST_F(HeldKeyTest, APressAfterTheReleaseActsAgain) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::Connected);
    showTab(1);
    f.MSHFlexGrid1[0]->setFocus();
    hold(Qt::Key_Return);
    hold(Qt::Key_Return);
    EXPECT_EQ(ui->count(Kind::PopupMenu), 2);
}

// The key pressed afresh in the window its first press opened reaches it:
// Enter opens the row popup, and Down and Enter there choose an entry.
TEST_F(HeldKeyTest, AFreshPressReachesTheWindowTheFirstPressOpened) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::Connected);
    showTab(1);
    f.MSHFlexGrid1[0]->setFocus();
    KeyCounter atPopup;
    atPopup.take = true;
    f.mnuChoose3->installEventFilter(&atPopup);
    ui->whileOpen = [&](Kind) {
        for (int i = 0; i < 3; ++i) keys.repeat(f.mnuChoose3, Qt::Key_Return);
        EXPECT_EQ(atPopup.presses, 0);
        keys.release(f.mnuChoose3, Qt::Key_Return);
        keys.press(f.mnuChoose3, Qt::Key_Down);
        keys.press(f.mnuChoose3, Qt::Key_Return);
    };
    keys.press(&f, Qt::Key_Return);
    ui->whileOpen = nullptr;
    EXPECT_EQ(atPopup.presses, 2);
    EXPECT_EQ(ui->count(Kind::PopupMenu), 1);
    f.mnuChoose3->removeEventFilter(&atPopup);
}

class HeldKeyLiveTest : public LiveTest {};

// Enter held on a table page while the table loop polls the car: one row
// popup, none of the repeats reaches it or runs the command again (each would
// otherwise open one more popup over the last, nested in the one before, with
// the loop stuck under them), and the loop polls on through the hold; once
// the key is released a new press opens the popup again.
TEST_F(HeldKeyLiveTest, HeldEnterOpensOneRowPopupAndTheLoopPollsOn) {
    startAndConnect();
    form1& f = theform1();
    addTableRow(0, 0, kEngineSpeed, 4, QStringLiteral("Engine Speed"));
    addTableRow(0, 1, kVehicleSpeed, 4, QStringLiteral("Vehicle Speed"));
    f.show();
    QApplication::setActiveWindow(&f);
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    grid->setFocus();
    grid->setRowSel(0);
    f.MSndx = 0;
    // The popup's own window gets the repeats while it is open.
    KeyCounter atPopup;
    f.mnuChoose3->installEventFilter(&atPopup);
    int chosen = 0;
    QObject::connect(f.mnuChoose3, &QMenu::triggered, [&] { ++chosen; });
    Keyboard keys;
    ui->whileOpen = [&](Kind kind) {
        if (kind != Kind::PopupMenu) return;
        for (int i = 0; i < 6; ++i) keys.repeat(f.mnuChoose3, Qt::Key_Return);
    };

    enum class Phase { Before, Held, Released, Done };
    Phase phase = Phase::Before;
    int passes = 0;
    int seen = cyclecnt;
    int heldYields = 0;
    int passesAtPress = -1;
    int passesAtRelease = -1;
    int popupsHeld = -1;
    onYield = [&] {
        if (cyclecnt != seen) {
            seen = cyclecnt;
            ++passes;
        }
        switch (phase) {
            case Phase::Before:
                if (passes < 2) return;
                phase = Phase::Held;
                passesAtPress = passes;
                keys.press(&f, Qt::Key_Return);
                return;
            case Phase::Held:
                // A repeat every 20 ms for two seconds, wherever the loop or
                // the command is.
                if (++heldYields <= 100) {
                    keys.repeat(&f, Qt::Key_Return);
                    return;
                }
                phase = Phase::Released;
                keys.release(&f, Qt::Key_Return);
                passesAtRelease = passes;
                popupsHeld = ui->count(Kind::PopupMenu);
                return;
            case Phase::Released:
                if (passes < passesAtRelease + 2) return;
                phase = Phase::Done;
                keys.press(&f, Qt::Key_Return);
                keys.release(&f, Qt::Key_Return);
                return;
            case Phase::Done:
                if (passes >= passesAtRelease + 4) haltflag = true;
                return;
        }
    };
    f.SSTab1->setTab(1);
    onYield = nullptr;
    ui->whileOpen = nullptr;

    EXPECT_EQ(phase, Phase::Done);
    EXPECT_EQ(popupsHeld, 1);
    EXPECT_EQ(ui->count(Kind::PopupMenu), 2);
    EXPECT_EQ(ui->last(Kind::PopupMenu).text, QStringLiteral("mnuChoose3"));
    EXPECT_EQ(atPopup.presses, 0);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(ui->count(Kind::Beep), 0);
    // Two seconds held: the loop went on polling the car all along.
    EXPECT_GT(passesAtRelease - passesAtPress, 10);
    EXPECT_FALSE(liveLoopRunning());
}

}  // namespace
}  // namespace kxtest
