// Item help: the lookup in main.kxh with its messages, the table row whose
// help the "?" button and Help show, and the shipped database's coverage of
// every generic and computed parameter the control emits.
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAction>

#include <sqlite3.h>

#include "common/parameters.h"
#include "korvexa/catalogue/item_help.h"
#include "korvexa/forms/form1.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/datacontrol.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/folders.h"
#include "quorin/params/mode01.h"
#include "tests/support/program_fixture.h"
#include "common/build_paths.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

class ItemHelpTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Nothing is shipped: the help database is the one each test makes
        // in the program folder, never the one beside the test program.
        kx::setShippedFolderOverride(home.filePath(QStringLiteral("shipped")));
        startProgram();
        ui->clear();
    }

    // main.kxh in the program folder with these records (a null text for nullptr).
    void helpDatabase(const std::vector<std::pair<const char*, const char*>>& records) {
        const QString path = QDir(home.path()).filePath(QStringLiteral("main.kxh"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE [Korvexa Help] (PID TEXT, [Scan Tool Definition] TEXT);", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        for (const auto& [pid, text] : records) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO [Korvexa Help] VALUES (?, ?)", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, pid, -1, SQLITE_TRANSIENT);
            if (text) sqlite3_bind_text(st, 2, text, -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }

    bool helpShown() const { return kx::isLoaded<Form13>() && kx::Visible(&theForm13()); }
};

TEST_F(ItemHelpTest, LookupShowsTheFirstRecordOrSaysWhatIsMissing) {
    struct Case {
        const char* name;
        bool database;
        const char* code;
        const char* text;     // shown in the help window; nullptr: the message instead
    };
    const Case cases[] = {
        {"found, first record", true, "17825804", "Engine speed."},
        {"no record", true, "17825805", "Help Not Yet Available"},
        {"record without text", true, "999", nullptr},
        {"no database", false, "17825804", nullptr},
        // The code is a value of the query, never part of its text.
        {"code with a quote", true, "1' OR '1'='1", "Help Not Yet Available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(home.path()).filePath(QStringLiteral("main.kxh")));
        if (c.database) helpDatabase({{"17825804", "Engine speed."}, {"17825804", "Second."}, {"999", nullptr}});
        kx::unloadForm<Form13>();
        ui->clear();

        showitemhelp(QLatin1String(c.code), QStringLiteral("Caption"));

        if (c.text) {
            ASSERT_TRUE(helpShown());
            EXPECT_EQ(theForm13().windowTitle(), "Caption");
            EXPECT_EQ(theForm13().Text1->toPlainText(), QLatin1String(c.text));
            EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        } else {
            EXPECT_FALSE(helpShown());
            const kx::UiCall& box = ui->last(UiCallKind::MsgBox);
            EXPECT_EQ(box.text, "Help file not installed");
            EXPECT_EQ(box.title, "No help file found");
        }
    }
}

TEST_F(ItemHelpTest, ASecondLookupReplacesTheOpenWindowsCaptionAndText) {
    helpDatabase({{"1", "First."}, {"2", "Second."}});
    showitemhelp(QStringLiteral("1"), QStringLiteral("One"));
    Form13* window = &theForm13();
    showitemhelp(QStringLiteral("2"), QStringLiteral("Two"));
    EXPECT_EQ(&theForm13(), window);
    EXPECT_EQ(window->windowTitle(), "Two");
    EXPECT_EQ(window->Text1->toPlainText(), "Second.");
    window->Command1->click();
    EXPECT_FALSE(kx::isLoaded<Form13>());
}

TEST_F(ItemHelpTest, TableHelpShowsTheSelectedRowOfThePageOnShow) {
    helpDatabase({{"31457292", "Engine speed from the engine computer."}});
    form1& f = theform1();
    f.SSTab1->setTab(1);
    f.SSTab3->setTab(1);
    tableitems[1][15][0] = "31457292";  // page 2, right grid, grid row 2
    f.MSHFlexGrid1[3]->setTextMatrix(2, 0, QStringLiteral("Engine Speed"));
    f.helpndx = 3;
    tablerow = 2;

    f.mnuHelp2->setEnabled(true);
    f.mnuHelp2->trigger();

    ASSERT_TRUE(helpShown());
    EXPECT_EQ(theForm13().windowTitle(), "Engine Speed");
    EXPECT_EQ(theForm13().Text1->toPlainText(), "Engine speed from the engine computer.");
    EXPECT_EQ(tablerow, 2);

    // The "?" button shows the same row.
    kx::unloadForm<Form13>();
    f.Command8[1]->setEnabled(true);
    f.Command8[1]->click();
    ASSERT_TRUE(helpShown());
    EXPECT_EQ(theForm13().windowTitle(), "Engine Speed");
}

TEST_F(ItemHelpTest, ItemHelpActsOnTheTableTabOnlyAndNeedsTheFile) {
    form1& f = theform1();
    tableitems[0][0][0] = "1";
    f.SSTab1->setTab(2);
    f.mnuItemHelp_Click();
    EXPECT_EQ(ui->calls().size(), 0u);
    EXPECT_FALSE(helpShown());

    // Without main.kxh the message comes before any query.
    f.SSTab1->setTab(1);
    f.mnuItemHelp_Click();
    const kx::UiCall& box = ui->last(UiCallKind::MsgBox);
    EXPECT_EQ(box.text, "Help file not installed");
    EXPECT_EQ(box.title, "No help file found");
    EXPECT_TRUE(theForm19().Data2.DatabaseName.isEmpty());
}

// The shipped database holds a text for every generic service $01 parameter
// (in each table that carries one) and every computed parameter.
TEST(ShippedItemHelp, EveryGenericAndComputedParameterHasAText) {
    kx::DataControl data;
    data.DatabaseName = QString::fromStdString(kxcommon::inBuild(KX_TEST_MAIN_KXH));
    std::vector<int32_t> codes = {kxcommon::CodeEnginePower, kxcommon::CodeCurrentTime};
    for (uint32_t table : {0x01100000u, 0x23100000u, 0x33F00000u})
        for (uint32_t field : quorin::params::kMode01ScanOrder) codes.push_back(int32_t(table | field));
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        data.setRecordSource(QStringLiteral("SELECT * FROM [Korvexa Help] WHERE [PID] = ?"), {QString::number(code)});
        data.Refresh();
        ASSERT_EQ(data.recordset().RecordCount(), 1);
        EXPECT_GT(data.recordset().Fields(QStringLiteral("Scan Tool Definition")).toString().size(), 20);
    }
}

}  // namespace
