// A recording holds its page: on the simulated car, in virtual time, every
// command that could add, remove or replace an item of the page being
// recorded either does nothing (Insert and Delete, the Page menu's Add Item
// and Delete Item: no halt, no chooser, no Graph Configure) or is offered
// but cannot do it (its slot buttons, its popup entry, the axis boxes of
// Graph Configure greyed; an item list places nothing), so the log opens in
// Play Back and exports every pass; once the log is closed the same command
// changes the page again. The hold runs from the Space that starts the
// recording to the close of its log, the pass end after the Space that
// stops it, and also reaches an item list or a slot chooser left open when
// the recording started.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "korvexa/files/config/config_format.h"
#include "korvexa/files/log/log_format.h"
#include "korvexa/files/log/log_writer.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form10.h"
#include "korvexa/forms/form22.h"
#include "korvexa/forms/form4.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/form9.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/keys.h"
#include "platform/runtime/listbox.h"
#include "tests/support/live_fixture.h"
#include "tests/support/test_folder.h"

namespace kxtest {
namespace {

using korvexa::form1;
using korvexa::theform1;

// The page of every case: three items, in this order.
const int32_t kOrder[3] = {kEngineSpeed, kVehicleSpeed, kCoolant};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void key(int16_t code) {
    int16_t k = code;
    int16_t s = 0;
    theform1().Form_KeyDown(k, s);
}

// A y within row `row` of a grid, as a press there takes it.
double yOfRow(kx::MSHFlexGrid* grid, int row) {
    double y = 0;
    while (grid->model().rowAtY(y) < row) y += 10;
    return y;
}

// Ticks the catalogue entry of `code` in an item list, as a click does.
void tickItem(kx::ListBox* list, int32_t code) {
    for (int k = 0; k < int(theform1().newcnt); ++k)
        if (korvexa::itemlistarr[k][0] == QString::number(code)) {
            list->press(kx::vbLeftButton, 0, k);
            list->release(kx::vbLeftButton, 0);
        }
}

// What the user does to the page while it is recorded.
struct Attempt {
    std::string name;
    int tab;  // 2 gauges, 3 graphs
    // Right after the Space that stops the recording (the window unlocked,
    // the log written to the pass end), or while recording with the window
    // locked.
    bool afterStop;
    // In a yield of the running loop: after the first item of a pass on a
    // gauge page, between two passes on a graph page (whose pass yields only
    // at its end).
    std::function<void(kx::ScriptedUiServices&)> during;
};

// In Graph Configure, "Select Item" of axis a, Show All Items, and the item
// of `code` ticked and OK'd in the graph item list, as far as the dialog
// lets the user go.
void selectGraphItem(kx::ScriptedUiServices& ui, korvexa::Form5& d, int a, int32_t code) {
    ui.popupChoices.push_back(QStringLiteral("mnuAll"));
    ui.modalActions.push_back({"Form10", [code](QWidget*) {
                                   korvexa::Form10& list = korvexa::theForm10();
                                   tickItem(list.GraphItemEntry, code);
                                   list.OK->click();
                               }});
    d.Command5[a]->click();
    // A greyed Select Item opens nothing.
    ui.forgetUnusedAnswers();
}

// Insert or Delete, or the Page menu's Add Item or Delete Item, while the
// page is held: swallowed, no halt, no chooser, no Graph Configure.
void swallowed(kx::ScriptedUiServices& ui, const std::function<void()>& act) {
    act();
    EXPECT_FALSE(korvexa::haltflag);
    EXPECT_FALSE(kx::isLoaded<korvexa::Form22>() && korvexa::theForm22().isVisible());
    EXPECT_EQ(ui.count(kx::UiCallKind::ShowModal), 0);
    EXPECT_EQ(ui.count(kx::UiCallKind::PopupMenu), 0);
}

const Attempt kAttempts[] = {
    {"gauge Delete key", 2, false, [](kx::ScriptedUiServices& ui) { swallowed(ui, [] { key(kx::vbKeyDelete); }); }},
    {"gauge Insert key", 2, false, [](kx::ScriptedUiServices& ui) { swallowed(ui, [] { key(kx::vbKeyInsert); }); }},
    {"gauge readout popup Delete Gauge", 2, false,
     [](kx::ScriptedUiServices& ui) {
         ui.popupChoices.push_back(QStringLiteral("mnuDeleteGauge"));
         theform1().Label9_MouseUp(1, kx::vbRightButton, 0, 0, 0);
         EXPECT_FALSE(theform1().mnuDeleteGauge->isEnabled());
         EXPECT_EQ(ui.last(kx::UiCallKind::PopupMenu).answer.toStdString(), "") << "nothing chosen";
     }},
    {"gauge Page Delete Item after the stop", 2, true,
     [](kx::ScriptedUiServices& ui) {
         ASSERT_TRUE(theform1().mnuPage->menuAction()->isEnabled());
         swallowed(ui, [] { theform1().mnuDeleteItems_Click(); });
     }},
    {"gauge Page Add Item after the stop", 2, true,
     [](kx::ScriptedUiServices& ui) { swallowed(ui, [] { theform1().mnuAddItem_Click(); }); }},
    {"gauge readout popup Select Item after the stop", 2, true,
     [](kx::ScriptedUiServices& ui) {
         ui.popupChoices.push_back(QStringLiteral("mnuShowAllItems2"));
         theform1().Label9_MouseUp(1, kx::vbRightButton, 0, 0, 0);
         korvexa::Form9& list = korvexa::theForm9();
         ASSERT_TRUE(list.isVisible());
         tickItem(list.GaugeItemEntry, kLoad);
         list.OK->click();
     }},
    {"graph Insert key", 3, false, [](kx::ScriptedUiServices& ui) { swallowed(ui, [] { key(kx::vbKeyInsert); }); }},
    {"graph Delete key", 3, false, [](kx::ScriptedUiServices& ui) { swallowed(ui, [] { key(kx::vbKeyDelete); }); }},
    {"graph Page Delete Item after the stop", 3, true,
     [](kx::ScriptedUiServices& ui) { swallowed(ui, [] { theform1().mnuDeleteItems_Click(); }); }},
    {"graph Configure Item after the stop axis switched off", 3, true,
     [](kx::ScriptedUiServices& ui) {
         ui.modalActions.push_back({"Form5", [](QWidget* w) {
                                        auto& d = *static_cast<korvexa::Form5*>(w);
                                        EXPECT_FALSE(d.Check1[1]->isEnabled());
                                        d.Check1[1]->click();
                                        d.OK->click();
                                    }});
         theform1().mnuConfigItem_Click();
     }},
    {"graph Setup after the stop other item for an axis", 3, true,
     [](kx::ScriptedUiServices& ui) {
         ui.modalActions.push_back({"Form5", [&ui](QWidget* w) {
                                        auto& d = *static_cast<korvexa::Form5*>(w);
                                        EXPECT_FALSE(d.Command5[1]->isEnabled());
                                        selectGraphItem(ui, d, 1, kLoad);
                                        d.OK->click();
                                    }});
         theform1().Command4[0]->click();
     }},
    {"graph Setup after the stop empty axis switched on with an item", 3, true,
     [](kx::ScriptedUiServices& ui) {
         ui.modalActions.push_back({"Form5", [&ui](QWidget* w) {
                                        auto& d = *static_cast<korvexa::Form5*>(w);
                                        EXPECT_FALSE(d.Check1[3]->isEnabled());
                                        d.Check1[3]->click();
                                        selectGraphItem(ui, d, 3, kLoad);
                                        d.OK->click();
                                    }});
         theform1().Command4[0]->click();
     }},
};

class HeldPageTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        path = dir.filePath(QStringLiteral("held.kxl"));
    }

    // The three items on gauge page 0 (four gauges) or on graph page 0.
    void preparePage(int tab) {
        for (int i = 0; i < 3; ++i) {
            if (tab == 2) {
                addGaugeSlot(i, kOrder[i]);
            } else {
                korvexa::graphnames[i] = QStringLiteral("item %1").arg(i);
                korvexa::graphunits[i] = QStringLiteral("unit");
                korvexa::graphitems[0][i][0] = QString::number(kOrder[i]);
            }
        }
    }

    // The item codes of the page, slot or axis 0 to 3, "-" for none.
    static std::string pageCodes(int tab) {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            const QString& c = tab == 2 ? korvexa::gauge4items[i][0] : korvexa::graphitems[0][i][0];
            out += (c.isEmpty() ? QStringLiteral("-") : c).toStdString() + (i < 3 ? " " : "");
        }
        return out;
    }
    static std::string expectedCodes() {
        return std::to_string(kOrder[0]) + " " + std::to_string(kOrder[1]) + " " + std::to_string(kOrder[2]) + " -";
    }

    // Records the page: Space two passes in, `during` in the fourth pass
    // (right after the Space that stops the recording, or three passes before
    // it), the loop halted two passes after the stop. A pass is a poll of the
    // first item.
    void recordWith(const Attempt& a) {
        form1& f = theform1();
        ui->answerFileDialog(QStringLiteral("*.kxl"), path);
        f.mnuLogFile_Click();
        rig->sim.clearLog();
        bool tried = false, stopped = false;
        size_t at = 0;
        onYield = [&] {
            const size_t n = pidRequests(0x0C);
            if (n == 2 && !f.startlogging && !f.LOGGING) space();
            if (!tried && n >= 4 && f.LOGGING) {
                tried = true;
                at = n;
                if (a.afterStop) {
                    stopped = true;
                    space();
                    ASSERT_TRUE(f.LOGGING);
                }
                ui->clear();
                a.during(*ui);
            }
            if (tried && !stopped && n >= at + 3 && f.LOGGING) {
                stopped = true;
                space();
            }
            if (stopped && n >= at + 5) korvexa::haltflag = true;
        };
        f.SSTab1->setTab(a.tab);
        onYield = nullptr;
        ASSERT_TRUE(tried);
        ASSERT_TRUE(stopped) << "the loop ran on after the attempt";
        ASSERT_FALSE(korvexa::liveLoopRunning());
        ASSERT_FALSE(korvexa::logRecorder().isOpen());
    }

    static void space() { key(kx::vbKeySpace); }

    // The passes of the log, each the first items of the page's order (at
    // least one), as a reader that knows the order reads them; -1 for an
    // entry that fits no such pass.
    long passesOfTheOrder() {
        const QByteArray bytes = fileBytes(path);
        const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, path);
        EXPECT_TRUE(r.ok);
        qsizetype pos = r.end;
        korvexa::LogEntry e;
        long passes = 0;
        size_t k = 0;  // items of the pass under way
        while (korvexa::readLogEntryAt(bytes, pos, e) == 3) {
            if (e.code == 0) {
                if (k == 0) return -1;
                k = 0;
                continue;
            }
            if (k < std::size(kOrder) && e.code == uint32_t(kOrder[k])) {
                if (k == 0) ++passes;
                ++k;
            } else if (e.code == uint32_t(kOrder[0])) {
                ++passes;  // the pass before was cut
                k = 1;
            } else {
                ADD_FAILURE() << "item code " << e.code << " as item " << k + 1 << " of pass " << passes;
                return -1;
            }
        }
        return passes;
    }

    // Opens the log in Play Back and exports it: no message, a record per
    // pass and a line per pass.
    void expectPlaysAndExports(long passes) {
        form1& f = theform1();
        f.connected_DblClick();
        ui->clear();
        ui->answerFileDialog(QStringLiteral("*.kxl"), path);
        f.mnuOpenLOG_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0) << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
        const long records = f.Label23->text().toLong();
        EXPECT_EQ(records, passes + 1) << "a record per pass and the empty last one";
        const QString csv = dir.filePath(QStringLiteral("held.csv"));
        korvexa::theForm6().CommonDialog1.FileTitle = QStringLiteral("held.kxl");
        ui->answerFileDialog(QStringLiteral("*.csv"), csv);
        f.mnuLogToComma_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0) << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
        EXPECT_EQ(fileBytes(csv).split('\n').size(), records + 1);
    }

    const QDir dir{kxtest::testFolder("logs")};
    QString path;
};

class HeldPageAttemptTest : public HeldPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(HeldPageAttemptTest, TheRecordedPageKeepsItsItemsAndItsLogPlaysAndExports) {
    const Attempt& a = kAttempts[GetParam()];
    startAndConnect();
    preparePage(a.tab);
    recordWith(a);
    EXPECT_EQ(pageCodes(a.tab), expectedCodes());

    const long passes = passesOfTheOrder();
    ASSERT_GE(passes, a.afterStop ? 2 : 5) << "recorded from the third pass to the stop";

    // Stopped, the user deletes the second item as the attempt tried to.
    form1& f = theform1();
    EXPECT_FALSE(f.LOGGING);
    if (a.tab == 2) {
        key(kx::vbKeyDelete);
        korvexa::Form22& chooser = korvexa::theForm22();
        ASSERT_TRUE(chooser.Command1[1]->isEnabled());
        chooser.Command1[1]->click();
        EXPECT_EQ(korvexa::gauge4items[1][0].toStdString(), "");
    } else {
        onYield = [] { korvexa::haltflag = true; };  // the loop OK starts
        ui->modalActions.push_back({"Form5", [](QWidget* w) {
                                        auto& d = *static_cast<korvexa::Form5*>(w);
                                        ASSERT_TRUE(d.Check1[1]->isEnabled());
                                        d.Check1[1]->click();
                                        d.OK->click();
                                    }});
        key(kx::vbKeyDelete);
        onYield = nullptr;
        EXPECT_EQ(korvexa::graphitems[0][1][0].toStdString(), "");
    }

    expectPlaysAndExports(passes);
}

// A slot chooser left open for a delete when the recording starts: its slot
// buttons go grey at the start and stay so until the log is closed, then take
// the delete again.
TEST_F(HeldPageTest, AChooserLeftOpenTakesNoDeleteUntilTheLogIsClosed) {
    startAndConnect();
    preparePage(2);
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    rig->sim.clearLog();
    korvexa::Form22* chooser = nullptr;
    bool tried = false, stopped = false, closed = false;
    onYield = [&] {
        const size_t n = pidRequests(0x0C);
        if (n == 2 && !chooser) {
            key(kx::vbKeyDelete);
            chooser = &korvexa::theForm22();
            EXPECT_TRUE(chooser->Command1[1]->isEnabled());
            space();
            EXPECT_FALSE(chooser->Command1[1]->isEnabled()) << "the start holds the page";
        }
        if (n >= 4 && f.LOGGING && !tried) {
            tried = true;
            chooser->Command1[1]->click();
            EXPECT_TRUE(chooser->isVisible());
        }
        if (n >= 6 && !stopped) {
            stopped = true;
            space();
            EXPECT_TRUE(f.LOGGING);
            EXPECT_FALSE(chooser->Command1[1]->isEnabled()) << "the log is written to the pass end";
        }
        if (stopped && !f.LOGGING && !closed) {
            closed = true;
            EXPECT_TRUE(chooser->Command1[1]->isEnabled());
            EXPECT_FALSE(chooser->Command1[3]->isEnabled()) << "an empty slot has nothing to delete";
            korvexa::haltflag = true;
        }
    };
    f.SSTab1->setTab(2);
    onYield = nullptr;
    ASSERT_TRUE(tried);
    ASSERT_TRUE(closed);
    EXPECT_EQ(pageCodes(2), expectedCodes());
    EXPECT_GE(passesOfTheOrder(), 3);

    chooser->Command1[1]->click();
    EXPECT_EQ(korvexa::gauge4items[1][0].toStdString(), "");
}

// The gauge item list opened (the loop halted) before the recording starts,
// the loop run again from a readout's popup, then OK while recording: the
// ticked item goes nowhere.
TEST_F(HeldPageTest, AGaugeItemListLeftOpenPlacesNothingWhileRecording) {
    startAndConnect();
    preparePage(2);
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    rig->sim.clearLog();
    bool opened = false;
    onYield = [&] {
        if (pidRequests(0x0C) == 2 && !opened) {
            opened = true;
            key(kx::vbKeyInsert);
        }
    };
    f.SSTab1->setTab(2);
    ASSERT_FALSE(korvexa::liveLoopRunning());
    ui->popupChoices.push_back(QStringLiteral("mnuAll"));
    korvexa::theForm22().Command1[3]->click();
    korvexa::Form9& list = korvexa::theForm9();
    ASSERT_TRUE(list.isVisible());
    tickItem(list.GaugeItemEntry, kLoad);
    space();
    ASSERT_TRUE(f.startlogging);

    bool placed = false, stopped = false;
    size_t at = 0;
    onYield = [&] {
        const size_t n = pidRequests(0x0C);
        if (f.LOGGING && !placed) {
            placed = true;
            at = n;
            list.OK->click();
            EXPECT_FALSE(list.isVisible());
        }
        if (placed && n >= at + 3 && !stopped) {
            stopped = true;
            space();
        }
        if (stopped && n >= at + 5) korvexa::haltflag = true;
    };
    // The popup dismissed; the readout's handler runs the loop again.
    f.Label9_MouseUp(0, kx::vbRightButton, 0, 0, 0);
    onYield = nullptr;
    ASSERT_TRUE(stopped);
    ASSERT_FALSE(korvexa::logRecorder().isOpen());
    EXPECT_EQ(pageCodes(2), expectedCodes());
    EXPECT_GE(passesOfTheOrder(), 3);
}

// A table page is held from the Space that starts the recording until its
// log is closed: before the pass end that begins to record it, Delete is
// swallowed; after the Space that stops it, while the log is still written
// to the pass end, neither the Setup popup nor the row popup deletes.
TEST_F(HeldPageTest, ATablePageIsHeldFromTheStartUntilTheLogIsClosed) {
    startAndConnect();
    for (int r = 0; r < 3; ++r) addTableRow(0, r, kOrder[r]);
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    rig->sim.clearLog();
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    const double row1 = yOfRow(grid, 1);
    bool selected = false, started = false, stopped = false;
    onYield = [&] {
        const size_t n = pidRequests(0x0C);
        if (n == 1 && !selected) {
            // Row 1 selected: the popup's Delete Item is on.
            selected = true;
            grid->press(kx::vbLeftButton, 0, 100, row1);
            EXPECT_TRUE(f.mnuDeleteItem->isEnabled());
        }
        if (n == 2 && !started) {
            started = true;
            space();
            EXPECT_TRUE(f.startlogging);
            EXPECT_FALSE(f.LOGGING);
            key(kx::vbKeyDelete);
            EXPECT_EQ(korvexa::tableitems[0][1][0].toStdString(), std::to_string(kOrder[1]));
        }
        if (n >= 5 && f.LOGGING && !stopped) {
            stopped = true;
            space();
            ASSERT_TRUE(f.LOGGING);
            ui->popupChoices.push_back(QStringLiteral("mnuDeleteItem"));
            f.Command3[0]->click();
            EXPECT_FALSE(f.mnuDeleteItem->isEnabled());
            ui->popupChoices.push_back(QStringLiteral("mnuDeleteItem"));
            grid->press(kx::vbRightButton, 0, 100, row1);
            EXPECT_FALSE(f.mnuDeleteItem->isEnabled());
            EXPECT_EQ(korvexa::tableitems[0][1][0].toStdString(), std::to_string(kOrder[1]));
        }
        if (stopped && !f.LOGGING) korvexa::haltflag = true;
    };
    f.SSTab1->setTab(1);
    onYield = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_EQ(korvexa::tableitems[0][1][0].toStdString(), std::to_string(kOrder[1]));
    EXPECT_GE(passesOfTheOrder(), 2);

    // The log closed, Delete empties the row.
    grid->press(kx::vbLeftButton, 0, 100, row1);
    key(kx::vbKeyDelete);
    EXPECT_EQ(korvexa::tableitems[0][1][0].toStdString(), "");
}

// The Space that stops a recording gives the Page menu back at once, while
// the pass under way is still written to the log (its engine speed answering
// late). Page > Delete Item on the second row then changes nothing: the last
// pass logs all four rows, and the log plays back. Once the log is closed the
// same command deletes the row.
TEST_F(HeldPageTest, PageDeleteItemAfterTheStopLeavesTheLastPassWhole) {
    startAndConnect();
    const int32_t rows[4] = {kEngineSpeed, kVehicleSpeed, kCoolant, kLoad};
    for (int r = 0; r < 4; ++r) addTableRow(0, r, rows[r]);
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    rig->sim.clearLog();
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    const double row1 = yOfRow(grid, 1);
    bool stopped = false;
    size_t at = 0;
    onYield = [&] {
        const size_t n = pidRequests(0x0C);
        if (n == 2 && !f.startlogging && !f.LOGGING) space();
        if (n >= 6 && f.LOGGING && at == 0) {
            at = n;
            rig->sim.apply("fault pid 0C delay 300");
        }
        // Right after the late engine speed of the next pass: the stop, then
        // the second row deleted from the Page menu.
        if (at != 0 && n > at && f.LOGGING && korvexa::logRecorder().passOpen() && !stopped) {
            stopped = true;
            space();
            ASSERT_TRUE(f.stoplogging);
            ASSERT_TRUE(f.mnuPage->menuAction()->isEnabled());
            grid->press(kx::vbLeftButton, 0, 100, row1);
            ASSERT_TRUE(f.mnuDeleteItems->isEnabled());
            f.mnuDeleteItems->trigger();
            EXPECT_EQ(korvexa::tableitems[0][1][0].toStdString(), std::to_string(kVehicleSpeed));
            EXPECT_FALSE(grid->TextMatrix(1, 0).isEmpty());
            EXPECT_FALSE(korvexa::haltflag);
        }
        if (stopped && !f.LOGGING) korvexa::haltflag = true;
    };
    f.SSTab1->setTab(1);
    onYield = nullptr;
    ASSERT_TRUE(stopped);
    ASSERT_FALSE(korvexa::logRecorder().isOpen());

    // Every pass of the log holds the four rows in their order.
    const QByteArray bytes = fileBytes(path);
    const korvexa::ConfigRead r = korvexa::parseConfigSection(bytes, path);
    ASSERT_TRUE(r.ok);
    qsizetype pos = r.end;
    korvexa::LogEntry e;
    long passes = 0;
    size_t k = 0;
    while (korvexa::readLogEntryAt(bytes, pos, e) == 3) {
        if (e.code == 0) {
            EXPECT_EQ(k, 4u) << "pass " << passes;
            ++passes;
            k = 0;
            continue;
        }
        ASSERT_LT(k, 4u);
        EXPECT_EQ(e.code, uint32_t(rows[k])) << "pass " << passes << ", item " << k + 1;
        ++k;
    }
    EXPECT_EQ(k, 0u);
    EXPECT_GE(passes, 3);

    // The log closed, the same command deletes the row.
    grid->press(kx::vbLeftButton, 0, 100, row1);
    f.mnuDeleteItems->trigger();
    EXPECT_EQ(korvexa::tableitems[0][1][0].toStdString(), "");

    expectPlaysAndExports(passes);
}

// The table item list and the Configure Item dialog opened (the loop halted)
// before the recording starts; the dialog's OK runs the loop again, and the
// list then changes no row while recording.
TEST_F(HeldPageTest, ATableItemListLeftOpenChangesNoRowWhileRecording) {
    startAndConnect();
    for (int r = 0; r < 3; ++r) addTableRow(0, r, kOrder[r]);
    form1& f = theform1();
    ui->answerFileDialog(QStringLiteral("*.kxl"), path);
    f.mnuLogFile_Click();
    rig->sim.clearLog();
    bool opened = false;
    onYield = [&] {
        if (pidRequests(0x0C) == 2 && !opened) {
            opened = true;
            ui->popupChoices.push_back(QStringLiteral("mnuConfigureItem"));
            f.MSHFlexGrid1[0]->press(kx::vbRightButton, 0, 100, 100);
        }
    };
    f.SSTab1->setTab(1);
    ASSERT_FALSE(korvexa::liveLoopRunning());
    korvexa::form4& d = korvexa::theform4();
    ASSERT_TRUE(d.isVisible());
    // An empty row selected, then Setup > Add Items > Show All Items.
    kx::MSHFlexGrid* grid = f.MSHFlexGrid1[0];
    double y = 0;
    while (grid->model().rowAtY(y) < 3) y += 10;
    grid->press(kx::vbLeftButton, 0, 100, y);
    ui->popupChoices.push_back(QStringLiteral("mnuAll"));
    f.Command3[0]->click();
    korvexa::Form8& list = korvexa::theForm8();
    ASSERT_TRUE(list.isVisible());
    space();
    ASSERT_TRUE(f.startlogging);

    bool tried = false, stopped = false;
    size_t at = 0;
    onYield = [&] {
        const size_t n = pidRequests(0x0C);
        if (f.LOGGING && !tried) {
            tried = true;
            at = n;
            for (int k = 0; k < int(f.newcnt); ++k)
                if (korvexa::itemlistarr[k][0] == QString::number(kLoad)) {
                    list.TableItemEntry->press(kx::vbLeftButton, 0, k);
                    list.TableItemEntry->release(kx::vbLeftButton, 0);
                    EXPECT_FALSE(list.TableItemEntry->Selected(k)) << "the tick goes back";
                }
        }
        if (tried && n >= at + 3 && !stopped) {
            stopped = true;
            space();
        }
        if (stopped && n >= at + 5) korvexa::haltflag = true;
    };
    d.ConfigOK->click();
    onYield = nullptr;
    ASSERT_TRUE(tried);
    ASSERT_TRUE(stopped);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(korvexa::tableitems[0][r][0], r < 3 ? QString::number(kOrder[r]) : QString()) << r;
    EXPECT_GE(passesOfTheOrder(), 2);
}

INSTANTIATE_TEST_SUITE_P(Attempts, HeldPageAttemptTest, ::testing::Range(0, int(std::size(kAttempts))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kAttempts[info.param].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace kxtest
