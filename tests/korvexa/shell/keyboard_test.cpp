// The main window's keyboard commands with the fake control: what each key
// does on each tab and in each state, whether it is consumed, the table row
// keys at the grids' edges, and the key preview in front of the focused
// control.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/keys.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_folder.h"

namespace kxtest {
namespace {

using namespace korvexa;

const QString kSetup = QStringLiteral("Click (Setup) to add parameters");

class KeyboardTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
    }
    void connectUi() {
        kxtest::setConnection(korvexa::Connection::Connected);
    }
    // Shows a main tab without running a live loop: its Click sees no vehicle.
    void showTab(int tab, int page = -1) {
        form1& f = theform1();
        const korvexa::Connection state = korvexa::connection;
        kxtest::setConnection(korvexa::Connection::None);
        f.SSTab1->setTab(tab);
        if (page >= 0) f.SSTab3->setTab(page);
        kxtest::setConnection(state);
    }
    // Recording on or off: LOGGING, and the pages held as a log with its
    // header holds them.
    static void recording(bool on) {
        theform1().LOGGING = on;
        korvexa::pagesheld = on;
    }
    // Sends one key to the handler; answers the key code it leaves.
    int16_t press(int code, int shift = 0) {
        int16_t k = int16_t(code);
        int16_t s = int16_t(shift);
        theform1().Form_KeyDown(k, s);
        return k;
    }
    // Table page p, grid side, grid row: an item with this code.
    void fillRow(int page, int row, const QString& code = QStringLiteral("17825804")) {
        const ItemRef item = *ItemRef::table(page, row);
        item.setItem(code, QString());
        item.cells()[1] = QStringLiteral("name");
        TablePageView::of(page)->setRow(row, QStringLiteral("Item %1").arg(row), QStringLiteral("1 RPM"));
    }
};

// One table of keys x tabs x states: consumed or not, beep, and what showed.
TEST_F(KeyboardTest, DispatchOverKeysTabsAndStates) {
    enum State { Unconnected, Connected, Logging, Playback };
    struct Case {
        const char* what;
        int key;
        int shift;
        int tab;
        State state;
        bool consumed;
        int beeps;
        int popups;     // popup menus shown
        int msgBoxes;
        int printer;    // printer dialogs
        bool halted;    // haltflag set (the Page menu's Add Item)
    };
    const Case cases[] = {
        {"F2 off the table", kx::vbKeyF2, 0, 2, Connected, true, 0, 0, 0, 0, false},
        {"Shift+F2 off the table", kx::vbKeyF2, 1, 3, Connected, true, 0, 0, 0, 0, false},
        {"Ctrl+F2 on the table", kx::vbKeyF2, 2, 1, Connected, true, 0, 0, 1, 0, false},
        {"Enter on the table", kx::vbKeyReturn, 0, 1, Connected, true, 0, 1, 0, 0, false},
        {"Enter with a log open", kx::vbKeyReturn, 0, 1, Playback, true, 0, 1, 0, 0, false},
        {"Enter with neither", kx::vbKeyReturn, 0, 1, Unconnected, true, 1, 0, 0, 0, false},
        {"Enter while logging", kx::vbKeyReturn, 0, 1, Logging, true, 0, 0, 0, 0, false},
        {"Enter on the Status tab", kx::vbKeyReturn, 0, 0, Connected, true, 1, 0, 0, 0, false},
        {"Insert with neither", kx::vbKeyInsert, 0, 1, Unconnected, true, 1, 0, 0, 0, false},
        {"Insert while logging", kx::vbKeyInsert, 0, 1, Logging, true, 0, 0, 0, 0, false},
        {"Insert on the table", kx::vbKeyInsert, 0, 1, Connected, true, 0, 1, 0, 0, false},
        {"Insert on the gauges", kx::vbKeyInsert, 0, 2, Connected, true, 0, 0, 0, 0, true},
        {"Insert on gauges, nothing named", kx::vbKeyInsert, 0, 2, Unconnected, true, 0, 0, 0, 0, false},
        {"Insert on Trouble Codes", kx::vbKeyInsert, 0, 4, Connected, true, 0, 0, 0, 0, false},
        {"Delete on the Status tab", kx::vbKeyDelete, 0, 0, Connected, true, 0, 0, 0, 0, false},
        {"Space on the Status tab", kx::vbKeySpace, 0, 0, Connected, true, 0, 0, 0, 0, false},
        {"Space unconnected", kx::vbKeySpace, 0, 1, Unconnected, true, 0, 0, 0, 0, false},
        {"Space dropped: no log, no pass", kx::vbKeySpace, 0, 1, Connected, false, 0, 0, 0, 0, false},
        {"Ctrl+Shift+Alt+P", kx::vbKeyA + 15, 7, 0, Unconnected, true, 0, 0, 0, 1, false},
        {"Ctrl+Shift+P", kx::vbKeyA + 15, 3, 0, Unconnected, false, 0, 0, 0, 0, false},
        {"an arrow key", kx::vbKeyDown, 0, 1, Connected, false, 0, 0, 0, 0, false},
    };
    form1& f = theform1();
    fillRow(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::setConnection(korvexa::Connection::None);
        f.Command5[2]->setEnabled(false);
        f.lbllogname->clear();
        recording(false);
        showTab(c.tab);
        if (c.state != Unconnected && c.state != Playback) connectUi();
        if (c.state == Playback) f.Command5[2]->setEnabled(true);
        if (c.state == Logging) recording(true);
        f.MSndx = 0;
        tablerow = 0;
        updating = false;
        haltflag = false;
        ui->clear();
        const int16_t left = press(c.key, c.shift);
        EXPECT_EQ(left == 0, c.consumed);
        if (!c.consumed) {
            EXPECT_EQ(left, c.key);
        }
        EXPECT_EQ(ui->count(kx::UiCallKind::Beep), c.beeps);
        EXPECT_EQ(ui->count(kx::UiCallKind::PopupMenu), c.popups);
        EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), c.msgBoxes);
        EXPECT_EQ(ui->count(kx::UiCallKind::PrinterDialog), c.printer);
        EXPECT_EQ(haltflag, c.halted);
        EXPECT_EQ(ui->count(kx::UiCallKind::FileDialog), 0);
    }
}

TEST_F(KeyboardTest, ItemKeysReadTheRowOfTheGridInUse) {
    form1& f = theform1();
    showTab(1);
    connectUi();
    fillRow(0, 17, QStringLiteral("4242"));
    f.MSHFlexGrid1[1]->setRowSel(4);

    // Shift+F2 on a right-grid row: the code of the page's row + 13.
    f.MSndx = 1;
    tablerow = 4;
    press(kx::vbKeyF2, 1);
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, QStringLiteral("Parameter Reference Number"));
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text, QStringLiteral("4242"));

    // F2 with a grid of another page in use: the page on show's grid is taken
    // (left when its selection ends in column 1, else right) before the row.
    f.MSndx = 7;
    f.MSHFlexGrid1[0]->setColSel(0);
    press(kx::vbKeyF2);
    EXPECT_EQ(f.MSndx, 1);
    EXPECT_EQ(tablerow, 4);
    EXPECT_EQ(f.helpndx, 1);

    // Enter on a filled row, then on an empty one: the popup's entries.
    press(kx::vbKeyReturn);
    const std::vector<kx::MenuEntryState> filled = ui->last(kx::UiCallKind::PopupMenu).entries;
    f.MSHFlexGrid1[1]->setRowSel(5);
    press(kx::vbKeyReturn);
    const std::vector<kx::MenuEntryState> empty = ui->last(kx::UiCallKind::PopupMenu).entries;
    auto enabled = [](const std::vector<kx::MenuEntryState>& entries, const char* name) {
        for (const kx::MenuEntryState& e : entries)
            if (e.name == QLatin1String(name)) return e.enabled;
        ADD_FAILURE() << name;
        return false;
    };
    for (const char* name : {"mnuConfigureItem", "mnuDeleteItem", "mnuHelp2"}) {
        EXPECT_TRUE(enabled(filled, name)) << name;
        EXPECT_FALSE(enabled(empty, name)) << name;
    }
    EXPECT_FALSE(enabled(filled, "mnuItemList"));
    EXPECT_TRUE(enabled(empty, "mnuItemList"));
    EXPECT_EQ(SelectedGrid, 1);
    EXPECT_EQ(theForm8().ndx3, 1);
}

TEST_F(KeyboardTest, InsertFindsAFreeRowOrBeepsOnAFullPage) {
    form1& f = theform1();
    showTab(1, 1);
    connectUi();
    TablePageView::of(1)->setPlaceholder(kSetup);

    // An empty page: the placeholder goes, the popup opens on the left grid;
    // a row cursor outside the grid counts as row 0.
    f.MSndx = 2;
    tablerow = 40;
    press(kx::vbKeyInsert);
    EXPECT_EQ(TablePageView::of(1)->placeholder(), QString());
    EXPECT_EQ(ui->last(kx::UiCallKind::PopupMenu).text, QStringLiteral("mnuItemList"));
    EXPECT_EQ(f.MSndx, 2);
    EXPECT_EQ(listtarget, 8.0);

    // The left grid full: the popup opens for the right grid.
    for (int r = 0; r < kGridRows; ++r) fillRow(1, r);
    ui->clear();
    f.MSndx = 2;
    tablerow = 3;
    press(kx::vbKeyInsert);
    EXPECT_EQ(ui->count(kx::UiCallKind::PopupMenu), 1);
    EXPECT_EQ(ui->count(kx::UiCallKind::Beep), 0);
    EXPECT_EQ(f.MSndx, 3);
    EXPECT_EQ(theForm8().ndx3, 3);

    // All 26 rows filled: a beep and no popup.
    for (int r = kGridRows; r < kTableRows; ++r) fillRow(1, r);
    ui->clear();
    f.MSndx = 2;
    press(kx::vbKeyInsert);
    EXPECT_EQ(ui->count(kx::UiCallKind::PopupMenu), 0);
    EXPECT_EQ(ui->count(kx::UiCallKind::Beep), 1);
}

TEST_F(KeyboardTest, DeleteOnPageThreesRightGridClearsThatRowOnly) {
    form1& f = theform1();
    showTab(1, 3);
    connectUi();
    for (int p = 0; p < kPages; ++p) fillRow(p, 17);
    f.MSndx = 7;
    f.MSHFlexGrid1[7]->setRowSel(4);
    tablespeed[4][1][4] = 2;  // the row's other settings stay
    cfgchanged = false;
    press(kx::vbKeyDelete);
    EXPECT_TRUE(cfgchanged);
    EXPECT_EQ(f.MSHFlexGrid1[7]->TextMatrix(4, 0), QString());
    EXPECT_EQ(f.MSHFlexGrid1[7]->TextMatrix(4, 1), QString());
    EXPECT_EQ(tableitems[3][17][0], QString());
    EXPECT_EQ(tablecells[3][17][1], QString());
    EXPECT_EQ(tablespeed[4][1][4], 2);
    for (int p : {0, 1, 2, 4}) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(tableitems[p][17][0].isEmpty());
        EXPECT_FALSE(TablePageView::of(p)->grid(1)->TextMatrix(4, 0).isEmpty());
    }

    // While recording the key is swallowed and nothing is deleted.
    fillRow(3, 17);
    recording(true);
    EXPECT_EQ(press(kx::vbKeyDelete), 0);
    EXPECT_FALSE(tableitems[3][17][0].isEmpty());
}

TEST_F(KeyboardTest, ThePreviewSeesKeysBeforeTheFocusedControl) {
    form1& f = theform1();
    showTab(1);
    // Shown and active before the vehicle is there: no live loop runs.
    f.show();
    QApplication::setActiveWindow(&f);
    connectUi();
    fillRow(0, 2);
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    grid->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    grid->setRowSel(2);
    // The keys that reach the grid itself.
    struct Counter : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++keys;
            return false;
        }
    } counter;
    grid->installEventFilter(&counter);
    auto send = [&](int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, m);
        QApplication::sendEvent(grid, &press);
    };

    // Enter is the window's: the row popup, and the grid never sees it.
    send(Qt::Key_Return);
    EXPECT_EQ(ui->count(kx::UiCallKind::PopupMenu), 1);
    EXPECT_EQ(counter.keys, 0);
    // An arrow key is not: it reaches the grid.
    send(Qt::Key_Down);
    EXPECT_EQ(counter.keys, 1);
    // Ctrl+Shift+Alt+P prints; the same letter without Alt passes on.
    send(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(ui->count(kx::UiCallKind::PrinterDialog), 1);
    EXPECT_EQ(counter.keys, 1);
    send(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ui->count(kx::UiCallKind::PrinterDialog), 1);
    EXPECT_EQ(counter.keys, 2);
    grid->removeEventFilter(&counter);
    f.hide();
}

// Right after a dialog closes the main window may not be the active window
// yet, while the window system already hands it keys: they go to the window's
// own focus control (here the Setup button that opened the dialog). The
// preview sees them first all the same, so Space records instead of pressing
// the button.
TEST_F(KeyboardTest, ThePreviewSeesKeysAlsoWhileTheWindowIsNotActive) {
    form1& f = theform1();
    showTab(1);
    f.show();
    QApplication::setActiveWindow(nullptr);
    connectUi();
    fillRow(0, 2);
    const QDir dir(kxtest::testFolder("logs"));
    ui->answerFileDialog(QStringLiteral("*.kxl"), dir.filePath(QStringLiteral("table.kxl")));
    f.mnuLogFile_Click();
    QPushButton* setup = TablePageView::of(0)->setupButton();
    setup->setFocus();
    ASSERT_EQ(f.focusWidget(), setup);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    struct Counter : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++keys;
            return false;
        }
    } counter;
    setup->installEventFilter(&counter);

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(setup, &space);
    EXPECT_EQ(counter.keys, 0);
    EXPECT_TRUE(f.startlogging);
    EXPECT_TRUE(logRecorder().hasHeader());
    // A key the window does not act on still reaches the button.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(setup, &down);
    EXPECT_EQ(counter.keys, 1);
    setup->removeEventFilter(&counter);

    // The recording is withdrawn again; nothing is left locked or open.
    EXPECT_EQ(press(kx::vbKeySpace), 0);
    EXPECT_FALSE(f.startlogging);
    EXPECT_FALSE(logRecorder().isOpen());
    ItemRef::table(0, 2)->clearItem();
    f.hide();
}

TEST_F(KeyboardTest, TheLockOnAGaugePageIsLiftedExactlyWhateverTabIsOnShow) {
    form1& f = theform1();
    showTab(2);
    kxtest::setConnection(korvexa::Connection::None);
    f.SSTab2->setTab(3);
    ItemRef::gauge(4, 13)->setItem(QStringLiteral("17825804"), QString());
    connectUi();
    const QDir dir(kxtest::testFolder("logs"));
    ui->answerFileDialog(QStringLiteral("*.kxl"), dir.filePath(QStringLiteral("gauges.kxl")));
    f.mnuLogFile_Click();

    // A log named: Space starts without a live pass, header and lock at once.
    EXPECT_EQ(press(kx::vbKeySpace), 0);
    EXPECT_TRUE(logRecorder().hasHeader());
    for (int t : {0, 1, 3, 4}) EXPECT_FALSE(f.SSTab1->TabEnabled(t)) << t;
    for (int p : {0, 1, 2, 4}) EXPECT_FALSE(f.SSTab2->TabEnabled(p)) << p;
    EXPECT_TRUE(f.SSTab2->TabEnabled(3));
    EXPECT_FALSE(GaugePageView::of(3)->countBox()->isEnabled());
    EXPECT_TRUE(GaugePageView::of(2)->countBox()->isEnabled());
    EXPECT_FALSE(GaugeSlotView::of(8, 30)->setupButton()->isEnabled());
    EXPECT_FALSE(GaugeSlotView::of(4, 1)->helpButton()->isEnabled());
    EXPECT_FALSE(f.mnuOptions->menuAction()->isEnabled());

    // The recording ends with another tab on show: what the lock disabled
    // comes back all the same; the "?" buttons wait for their pages.
    kxtest::setConnection(korvexa::Connection::None);
    f.SSTab1->setTab(0);
    endRecording();
    for (int t = 0; t < 5; ++t) EXPECT_TRUE(f.SSTab1->TabEnabled(t)) << t;
    for (int p = 0; p < kPages; ++p) EXPECT_TRUE(f.SSTab2->TabEnabled(p)) << p;
    EXPECT_TRUE(GaugePageView::of(3)->countBox()->isEnabled());
    EXPECT_TRUE(GaugeSlotView::of(8, 30)->setupButton()->isEnabled());
    EXPECT_FALSE(GaugeSlotView::of(4, 1)->helpButton()->isEnabled());
    EXPECT_TRUE(f.mnuOptions->menuAction()->isEnabled());
    EXPECT_FALSE(f.mnuLogToComma->isEnabled());
    EXPECT_FALSE(logRecorder().isOpen());
}

// A recording's stop, by Space or by the end of the recording (disconnect,
// lost communication), gives the window and the bar back the colours they
// had at start-up: the MIL label keeps its grey box against the window.
TEST_F(KeyboardTest, AStopGivesBackTheColoursOfStartUp) {
    form1& f = theform1();
    struct Look {
        QColor colour;
        bool fills;
        bool own;
        bool operator==(const Look&) const = default;
    };
    const std::vector<QWidget*> widgets{&f, f.Label8, f.Label11, f.Label13, f.EngineLight, f.lbllogname};
    auto look = [&] {
        std::vector<Look> out;
        for (QWidget* w : widgets)
            out.push_back({w->palette().color(QPalette::Window), w->autoFillBackground(),
                           w->testAttribute(Qt::WA_SetPalette)});
        return out;
    };
    const std::vector<Look> startUp = look();
    ASSERT_NE(startUp[0].colour, QColor(0xC0, 0xC0, 0xC0)) << "the window's own grey is not the MIL box's";

    const QDir dir(kxtest::testFolder("logs"));
    fillRow(0, 2);
    for (const bool bySpace : {true, false}) {
        SCOPED_TRACE(bySpace ? "Space" : "end of the recording");
        showTab(1);
        connectUi();
        ui->answerFileDialog(QStringLiteral("*.kxl"), dir.filePath(QStringLiteral("colours.kxl")));
        f.mnuLogFile_Click();
        EXPECT_EQ(press(kx::vbKeySpace), 0);
        ASSERT_EQ(f.palette().color(QPalette::Window), QColor(0xFF, 0, 0));
        ASSERT_EQ(f.Label13->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
        if (bySpace) press(kx::vbKeySpace);
        else endRecording();
        EXPECT_FALSE(logRecorder().isOpen());
        const std::vector<Look> after = look();
        for (size_t i = 0; i < widgets.size(); ++i)
            EXPECT_TRUE(after[i].colour == startUp[i].colour && after[i].fills == startUp[i].fills)
                << widgets[i]->objectName().toStdString() << " " << after[i].colour.name().toStdString() << " was "
                << startUp[i].colour.name().toStdString();
        EXPECT_FALSE(f.testAttribute(Qt::WA_SetPalette));
    }
}

}  // namespace
}  // namespace kxtest
