// Page renaming: the right-button press on the table, gauge and graph page
// tabs and Options > "Change &Tab Name".
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

#include <vector>

#include "korvexa/forms/form1.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/twips.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

enum class Kind { Table, Gauge, Graph };

struct Pages {
    kx::SSTab* tabs;
    int base;                  // first tabnames entry of the kind
    QAction* entries[5];       // Page > Select entries
    QString message;           // the name rule's message
    QString repromptTitle;
};

Pages pagesOf(form1& f, Kind kind) {
    switch (kind) {
        case Kind::Table:
            return {f.SSTab3, 0,
                    {f.mnuUserID1, f.mnuUserID2, f.mnuUserID3, f.mnuUserID4, f.mnuUserID5},
                    "New tab name to long", ""};
        case Kind::Gauge:
            return {f.SSTab2, 5,
                    {f.mnuUserID1Ga, f.mnuUserID2Ga, f.mnuUserID3Ga, f.mnuUserID4Ga, f.mnuUserID5Ga},
                    "New tab name to long", "New Tab Name"};
        case Kind::Graph:
        default:
            return {f.SSTab4, 10,
                    {f.mnuUserID1Gr, f.mnuUserID2Gr, f.mnuUserID3Gr, f.mnuUserID4Gr, f.mnuUserID5Gr},
                    "Tab name to long", "New Tab Name"};
    }
}

// The names the user types: the first at the rename's prompt, the others at
// the prompts that ask again after a refused name.
void answerTabNames(kx::ScriptedUiServices& ui, const std::vector<QString>& names) {
    for (size_t i = 0; i < names.size(); ++i)
        ui.answerInputBox(i == 0 ? QStringLiteral("Enter New Tab Name") : QStringLiteral("Enter new tab name"),
                          names[i]);
}

// A press over tab k on the strip along the bottom edge (or at a height of y
// twips).
void pressTab(kx::SSTab* tabs, int button, int k, double y = -1) {
    const double w = kx::twipsWidth(tabs);
    if (y < 0) y = kx::twipsHeight(tabs) - 100;
    tabs->press(button, 0, (k + 0.5) * w / 5, y);
}

class RenameTest : public kxtest::ProgramTest {
protected:
    form1& f() {
        startProgram();
        return theform1();
    }
};

const QString k30(30, QLatin1Char('n'));
const QString k31(31, QLatin1Char('n'));

struct RightCase {
    const char* what;
    Kind kind;
    std::vector<QString> answers;
    QString expected;
    int messages;
};

TEST_F(RenameTest, RightButtonRenamesThePageUnderThePointer) {
    const std::vector<RightCase> cases = {
        {"name taken", Kind::Table, {"Engine"}, "Engine", 0},
        {"name taken", Kind::Gauge, {"Engine"}, "Engine", 0},
        {"name taken", Kind::Graph, {"Engine"}, "Engine", 0},
        {"cancel keeps old", Kind::Table, {""}, "User ID 4", 0},
        {"cancel keeps old", Kind::Gauge, {""}, "User ID 4", 0},
        {"cancel keeps old", Kind::Graph, {""}, "User ID 4", 0},
        {"31 refused, 30 taken", Kind::Table, {k31, k30}, k30, 1},
        {"31 refused, 30 taken", Kind::Gauge, {k31, k30}, k30, 1},
        {"31 refused, 30 taken", Kind::Graph, {k31, k30}, k30, 1},
        {"empty re-prompt asks again", Kind::Gauge, {k31, "", "Fuel"}, "Fuel", 2},
        {"empty re-prompt asks again", Kind::Graph, {k31, "", "Fuel"}, "Fuel", 2},
    };
    form1& fm = f();
    for (const RightCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " on kind " << static_cast<int>(c.kind));
        Pages p = pagesOf(fm, c.kind);
        const int k = 3;
        p.tabs->setTab(0);
        p.tabs->setTabCaption(k, "User ID 4");
        p.entries[k]->setText("User ID 4");
        tabnames[p.base + k] = "User ID 4";
        cfgchanged = false;
        ui->clear();
        answerTabNames(*ui, c.answers);

        pressTab(p.tabs, 2, k);

        EXPECT_EQ(p.tabs->Tab(), k);  // brought to the front first
        EXPECT_EQ(p.tabs->TabCaption(k), c.expected);
        EXPECT_EQ(tabnames[p.base + k], c.expected);
        EXPECT_EQ(p.entries[k]->text(), c.expected);
        const auto inputs = ui->callsOf(UiCallKind::InputBox);
        ASSERT_EQ(inputs.size(), c.answers.size());
        EXPECT_EQ(inputs[0].text, "Enter New Tab Name");
        EXPECT_EQ(inputs[0].title, "New Tab Name");
        EXPECT_EQ(inputs[0].extra, "User ID 4");
        for (size_t i = 1; i < inputs.size(); ++i) {
            EXPECT_EQ(inputs[i].text, "Enter new tab name");
            EXPECT_EQ(inputs[i].title, p.repromptTitle);
        }
        const auto msgs = ui->callsOf(UiCallKind::MsgBox);
        ASSERT_EQ(static_cast<int>(msgs.size()), c.messages);
        for (const auto& m : msgs) {
            EXPECT_EQ(m.text, p.message);
            EXPECT_EQ(m.title, "Invalid Tab Name");
            EXPECT_EQ(m.number, kx::vbOKOnly);
        }
        // Only the table path marks the configuration changed itself.
        EXPECT_EQ(cfgchanged, c.kind == Kind::Table);
        EXPECT_EQ(tabmousedown, c.kind == Kind::Table);
        tabmousedown = false;
    }
}

TEST_F(RenameTest, TablePageOldOverlongNameKeptWhenGivenBack) {
    form1& fm = f();
    const QString old40(40, QLatin1Char('o'));
    fm.SSTab3->setTabCaption(1, old40);
    answerTabNames(*ui, {"", old40});
    pressTab(fm.SSTab3, 2, 1);
    EXPECT_EQ(fm.SSTab3->TabCaption(1), old40);
    EXPECT_EQ(tabnames[1], old40);
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 1);
    EXPECT_EQ(ui->count(UiCallKind::InputBox), 2);
}

TEST_F(RenameTest, PressesThatRenameNothing) {
    form1& fm = f();
    for (Kind kind : {Kind::Table, Kind::Gauge, Kind::Graph}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Pages p = pagesOf(fm, kind);
        for (int button : {1, 2, 3, 4}) {
            const bool onStrip = button != 2;
            tabmousedown = true;  // set beforehand: shows who writes it
            cfgchanged = false;
            ui->clear();
            ui->answerInputBox("Enter New Tab Name", "Never");
            // Off the strip in the page area with the right button; other
            // buttons on the strip.
            pressTab(p.tabs, button, 2, onStrip ? -1 : 3000);
            EXPECT_EQ(ui->count(UiCallKind::InputBox), 0);
            EXPECT_FALSE(cfgchanged);
            EXPECT_EQ(tabnames[p.base + 2], "User ID 3");
            EXPECT_EQ(tabmousedown, kind != Kind::Gauge);
        }
    }
    ui->forgetUnusedAnswers();  // "Never" was there for a rename that must not be asked
}

TEST_F(RenameTest, TheStripIsTheLastTabHeightOfTheControl) {
    form1& fm = f();
    kx::SSTab* t = fm.SSTab3;
    const double top = kx::twipsHeight(t) - t->TabHeight();
    struct Press {
        double x, y;
        int renamed;  // the tab renamed, -1 none
    };
    const double w = kx::twipsWidth(t) / 5;
    for (const Press& p : {Press{2.5 * w, top - 1, -1}, Press{2.5 * w, top, 2}, Press{w - 1, top + 10, 0},
                           Press{w, top + 10, 1}, Press{5 * w - 1, kx::twipsHeight(t) - 1, 4}}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        ui->clear();
        ui->inputAnswers = {{"Enter New Tab Name", "Renamed"}};
        t->press(2, 0, p.x, p.y);
        EXPECT_EQ(ui->count(UiCallKind::InputBox), p.renamed >= 0 ? 1 : 0);
        if (p.renamed >= 0) {
            EXPECT_EQ(t->Tab(), p.renamed);
            EXPECT_EQ(tabnames[p.renamed], "Renamed");
        }
    }
}

// Presses as the window system delivers them, on the laid-out window: a
// click anywhere on a page tab reaches the tab control, never the page's grid,
// gauge or graph.
TEST_F(RenameTest, AClickAnywhereOnAPageTabSwitchesOrRenames) {
    form1& fm = f();
    fm.show();
    auto pressAt = [&](kx::SSTab* t, QPoint inTab, Qt::MouseButton button) {
        const QPoint pos = t->mapTo(&fm, inTab);
        QWidget* w = fm.childAt(pos);
        ASSERT_NE(w, nullptr);
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(w->mapFrom(&fm, pos)), QPointF(fm.mapToGlobal(pos)),
                      button, button, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    for (Kind kind : {Kind::Table, Kind::Gauge, Kind::Graph}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Pages p = pagesOf(fm, kind);
        fm.SSTab1->setTab(kind == Kind::Table ? 1 : kind == Kind::Gauge ? 2 : 3);
        const QRect strip = p.tabs->stripRect();
        const int tabWidth = strip.width() / 5;
        // Left button, middle of tab 1: the page switches.
        pressAt(p.tabs, QPoint(tabWidth + tabWidth / 2, strip.center().y()), Qt::LeftButton);
        EXPECT_EQ(p.tabs->Tab(), 1);
        // Right button, top edge of tab 3, just below the page: renamed.
        ui->clear();
        ui->answerInputBox("Enter New Tab Name", "Boost");
        pressAt(p.tabs, QPoint(3 * tabWidth + tabWidth / 2, strip.top()), Qt::RightButton);
        EXPECT_EQ(p.tabs->Tab(), 3);
        EXPECT_EQ(tabnames[p.base + 3], "Boost");
    }
}

// The rename ends by rebuilding the graph of the renamed page (now on show)
// through the Graph Configure dialog's OK; the other pages' graphs stay.
TEST_F(RenameTest, RenamingAGraphPageRebuildsOnlyItsOwnGraph) {
    form1& fm = f();
    fm.SSTab1->setTab(3);
    for (kx::Pesgoa* g : fm.Pesgoa1) {
        g->setProperty(kx::DISPID_PESGOA_ResetPoints, QVariant(5.0));
        g->model().clearLog();
    }
    for (int k : {0, 2}) {
        ui->answerInputBox("Enter New Tab Name", "Fuel");
        pressTab(fm.SSTab4, 2, k);
        EXPECT_EQ(fm.SSTab4->TabCaption(k), "Fuel");
    }
    for (int p = 0; p < 5; ++p) {
        const kx::PesgoaModel& g = fm.Pesgoa1[p]->model();
        const bool renamed = p == 0 || p == 2;
        EXPECT_EQ(g.log().empty(), !renamed) << p;
        EXPECT_EQ(g.pointCount(), renamed ? 999 : 5) << p;
    }
}

TEST_F(RenameTest, GaugeErrorShowsCodeAndLeavesFlagSet) {
    form1& fm = f();
    fm.Combo2->clear();  // no gauge count: the conversion fails
    ui->answerInputBox("Enter New Tab Name", "Boost");
    pressTab(fm.SSTab2, 2, 1);
    EXPECT_EQ(tabnames[6], "Boost");  // what was set before the error stays
    EXPECT_TRUE(tabmousedown);
    // The page tab's own Click, raised by the switch, meets the same box first.
    ASSERT_EQ(ui->count(UiCallKind::MsgBox), 2);
    EXPECT_TRUE(ui->callsOf(UiCallKind::MsgBox)[0].text.contains("59 - 13"));
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.contains("118 - 13"));
}

struct MenuCase {
    int mainTab;
    std::vector<QString> answers;
    QString expected;
    int messages;
};

TEST_F(RenameTest, ChangeTabNameCommand) {
    const QString k40(40, QLatin1Char('x'));
    const std::vector<MenuCase> cases = {
        {1, {"Engine"}, "Engine", 0},
        {1, {k40, "Short"}, "Short", 1},  // the table page keeps the name rule
        {1, {""}, "User ID 3", 0},
        {2, {k40}, k40, 0},               // gauge and graph pages take any length
        {3, {k40}, k40, 0},
        {2, {""}, "User ID 3", 0},
        {3, {""}, "User ID 3", 0},
    };
    form1& fm = f();
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.mainTab);
        Pages p = pagesOf(fm, c.mainTab == 1 ? Kind::Table : c.mainTab == 2 ? Kind::Gauge : Kind::Graph);
        fm.SSTab1->setTab(c.mainTab);
        p.tabs->setTab(2);
        p.tabs->setTabCaption(2, "User ID 3");
        p.entries[2]->setText("User ID 3");
        tabnames[p.base + 2] = "User ID 3";
        cfgchanged = false;
        ui->clear();
        answerTabNames(*ui, c.answers);
        fm.mnuChangeTabName_Click();
        EXPECT_TRUE(cfgchanged);
        EXPECT_EQ(p.tabs->TabCaption(2), c.expected);
        EXPECT_EQ(tabnames[p.base + 2], c.expected);
        EXPECT_EQ(p.entries[2]->text(), c.expected);
        EXPECT_EQ(ui->count(UiCallKind::InputBox), static_cast<int>(c.answers.size()));
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), c.messages);
    }
    // Status and Trouble Codes: nothing asked, but the configuration is marked changed.
    for (int tab : {0, 4}) {
        fm.SSTab1->setTab(tab);
        cfgchanged = false;
        ui->clear();
        fm.mnuChangeTabName_Click();
        EXPECT_TRUE(cfgchanged);
        EXPECT_EQ(ui->count(UiCallKind::InputBox), 0);
    }
}

}  // namespace
