// The Trouble Codes page and the freeze frame view, against the fake control
// and a title database made in each test.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "korvexa/catalogue/item_help.h"
#include "korvexa/connection/dtc_titles.h"
#include "korvexa/connection/neighbours.h"
#include "korvexa/connection/trouble_codes.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/trouble_forms.h"
#include "common/parameters.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/forms.h"
#include "tests/support/program_fixture.h"
#include "common/build_paths.h"

using namespace korvexa;
using namespace quorin_ids;
using kx::UiCallKind;
using kxauto::MethodResult;

namespace {

struct Row {
    const char* dtc;
    const char* title;
    const char* m = "";  // Manufacturer Code (VIN 2)
    const char* e = "";  // Engine Code (VIN 8)
    const char* b = "";  // Body Code (VIN 4)
    const char* d = "";  // Division Code (VIN 3)
    const char* y = "";  // Year Code (VIN 10)
    const char* s = "";  // Series (VIN 5)
};

// A title database with the table and columns the page reads.
void makeTitleDatabase(const QString& path, const std::vector<Row>& rows, bool withTable = true) {
    QFile::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const char* schema = withTable ? "CREATE TABLE KorvexaDTCs (DTC TEXT, Title TEXT, [Manufacturer Code] TEXT,"
                                     " [Engine Code] TEXT, [Body Code] TEXT, [Division Code] TEXT,"
                                     " [Year Code] TEXT, [Series] TEXT)"
                                   : "CREATE TABLE Other (x TEXT)";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO KorvexaDTCs VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (const Row& r : rows) {
        const char* v[8] = {r.dtc, r.title, r.m, r.e, r.b, r.d, r.y, r.s};
        for (int i = 0; i < 8; ++i) sqlite3_bind_text(st, i + 1, v[i], -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

std::vector<std::u16string> padded(const std::vector<QString>& items, size_t n) {
    std::vector<std::u16string> out;
    for (const QString& s : items) out.push_back(s.toStdU16String());
    out.resize(std::max(n, out.size()));
    return out;
}

const QString kVin = QStringLiteral("ABCDEFGHJKLMNPRST");  // V2 B, V8 H, V4 D, V3 C, V10 K, V5 E

class TroubleCodesTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        quorin.clearCalls();
        ui->clear();
        form1& f = theform1();
        f.KorvexaModel = 1;
        globVIN = kVin;
        // Nothing is shipped: the title database is the one each test makes
        // in the program folder, never the one beside the test program.
        kx::setShippedFolderOverride(home.filePath(QStringLiteral("shipped")));
        dbPath = home.filePath(QStringLiteral("Main.dtc"));
    }

    void connect() {
        kxtest::setConnection(korvexa::Connection::Connected);
    }

    // What the control answers to the next readings: the stored codes with
    // their classes, and the pending codes.
    void script(std::vector<QString> classes, std::vector<QString> codes, std::vector<QString> pendings) {
        quorin.setStoredCodes(std::move(classes), std::move(codes));
        quorin.setPendingCodes(std::move(pendings));
    }

    // Grid g (0 stored, 1 pending) shows these texts from row 0 in column 0
    // and, in the stored grid, column 1 (the hints); every cell after them is
    // empty, and the grid has the rows column 0 needs, never fewer than ten.
    void expectGrid(int g, const std::vector<QString>& col0, const std::vector<QString>& col1 = {}) {
        const kx::MSHFlexGrid* grid = theform1().MSHFlexGrid2[g];
        EXPECT_EQ(grid->Rows(), std::max(10, int(col0.size()))) << "grid " << g;
        for (int r = 0; r < grid->Rows(); ++r) {
            EXPECT_EQ(grid->TextMatrix(r, 0), r < int(col0.size()) ? col0[size_t(r)] : "")
                << "grid " << g << ", row " << r;
            if (g == 0) {
                EXPECT_EQ(grid->TextMatrix(r, 1), r < int(col1.size()) ? col1[size_t(r)] : "") << "hint, row " << r;
            }
        }
    }

    QString stored(int row, int col = 0) { return theform1().MSHFlexGrid2[0]->TextMatrix(row, col); }
    QString pending(int row) { return theform1().MSHFlexGrid2[1]->TextMatrix(row, 0); }
    void fillGrids(const QString& text) {
        for (int r = 0; r < 10; ++r)
            for (int g = 0; g < 2; ++g)
                for (int c = 0; c < 2; ++c) theform1().MSHFlexGrid2[g]->setTextMatrix(r, c, text);
    }

    // The page opened while connected, the connection then as given, the
    // grids showing an older reading.
    form1& pageWithOldRows(korvexa::Connection state) {
        form1& f = theform1();
        kxtest::setConnection(korvexa::Connection::Connected);
        f.SSTab1->setTab(4);
        kxtest::setConnection(state);
        fillGrids(QStringLiteral("old"));
        return f;
    }

    QString dbPath;
};

// ---- reading ---------------------------------------------------------------------

TEST_F(TroubleCodesTest, ConnectedReadShowsClassesHintsAndTitles) {
    connect();
    makeTitleDatabase(dbPath, {{"P0300", "Random Misfire", "B", "H"},
                               {"P0171", "System too Lean", "B", "H", "D", "C", "K", "E"}});
    script({"2", "1", "0", "0"}, {"P0300", "P0300", "P0300", "P0171"}, {"P0420"});
    QString waitCaption;
    bool waitShown = false;
    quorin.setHandler(DISPID_CheckMIL, [&](std::vector<kxauto::Arg>&) {
        waitCaption = theForm15().windowTitle();
        waitShown = theForm15().Visible();
        return MethodResult{0, S_OK};
    });

    theform1().ReReadDTC->click();

    EXPECT_EQ(dtcaction, DtcAction::Read);
    EXPECT_EQ(quorin.dispids(),
              (std::vector<int32_t>{DISPID_GetDTCs, DISPID_GetVehicleReply, DISPID_GetAndDisplayDTC, DISPID_GetpDTCs,
                                    DISPID_GetVehicleReply, DISPID_GetAndDisplayPDTC, DISPID_CheckMIL,
                                    DISPID_GetVehicleReply}));
    EXPECT_EQ(stored(0), "P0300 Random Misfire");
    EXPECT_EQ(stored(0, 1), "Click For Failure Record  0");
    EXPECT_EQ(stored(1, 1), "Click For Freeze Frame Data");
    EXPECT_EQ(stored(2, 1), "");
    EXPECT_EQ(stored(3), "P0171 System too Lean");
    EXPECT_EQ(pending(0), "P0420");  // no title in the database
    EXPECT_EQ(dtcclassarr, (QStringList{"2", "1", "0", "0"}));
    EXPECT_EQ(theform1().MSHFlexGrid2[0]->ColAlignment(0), kx::flexAlignLeftCenter);
    // The wait box during the read, the hourglass, and both gone afterwards.
    EXPECT_EQ(waitCaption, "Checking for Freeze Frame Data and DTC's.");
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(kx::isLoaded<Form15>());
    const auto pointers = ui->callsOf(UiCallKind::MousePointer);
    ASSERT_FALSE(pointers.empty());
    EXPECT_EQ(pointers.front().number, kx::vbHourglass);
    EXPECT_EQ(pointers.back().number, kx::vbDefault);
    EXPECT_EQ(dtcHintText("2", 3), "Click For Failure Record  3");
}

TEST_F(TroubleCodesTest, TheLinkIsOpenedAndClosedWhenNotConnected) {
    struct Case {
        Connection state;
        std::vector<int32_t> calls;
    };
    const std::vector<Case> cases = {
        // Not connected: opened for the read, closed after the pending codes.
        {Connection::None, {DISPID_SetComPort, DISPID_GetDTCs, DISPID_GetVehicleReply, DISPID_GetAndDisplayDTC,
                            DISPID_GetpDTCs, DISPID_GetVehicleReply, DISPID_Disconnect, DISPID_GetAndDisplayPDTC}},
        // After lost communication the dialog has closed the link: the same.
        {Connection::Lost, {DISPID_SetComPort, DISPID_GetDTCs, DISPID_GetVehicleReply, DISPID_GetAndDisplayDTC,
                            DISPID_GetpDTCs, DISPID_GetVehicleReply, DISPID_Disconnect, DISPID_GetAndDisplayPDTC}},
        // Connected: the open link, left open.
        {Connection::Connected, {DISPID_GetDTCs, DISPID_GetVehicleReply, DISPID_GetAndDisplayDTC, DISPID_GetpDTCs,
                                 DISPID_GetVehicleReply, DISPID_GetAndDisplayPDTC}},
    };
    script({"0"}, {"P0133"}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        form1& f = theform1();
        kxtest::setConnection(c.state);
        const QString caption = f.lblyesno->text();
        quorin.clearCalls();
        readdtcs();
        EXPECT_EQ(quorin.dispids(), c.calls);
        EXPECT_EQ(connection, c.state);
        EXPECT_EQ(f.lblyesno->text(), caption);
    }
    EXPECT_EQ(comportmask, 0x101);
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
}

// What the car (or the scan tool) did not answer is no list: the read ends
// in the lost-communication dialog, lost communication while connected and
// no communication otherwise, with the grids as they were and the MIL not
// asked. The dialog looks for the tool on the ports, unless the read's own
// search has just found none there.
TEST_F(TroubleCodesTest, ANoAnswerIsNoListAndEndsInTheDialog) {
    struct Case {
        const char* what;
        Connection state;
        std::function<void()> silence;
        const char* reason;
        Connection after;
        std::vector<int32_t> calls;  // the read's, up to the dialog
        bool dialogSearches = true;
    };
    auto noTool = [this] { scanToolAbsent(); };
    auto noToolOnThePort = [this] {
        scanToolAbsent();
        quorin.setResult(DISPID_GetComPort, 256);
        quorin.setResult(DISPID_SetComPort, 256 | 9);
    };
    auto silentStored = [this] { quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyNone); };
    auto noVin = [this] {
        neighbourForms().vinEntryText = [] { return QString(); };
        quorin.setResult(DISPID_GetVIN, 1);
    };
    const Case cases[] = {
        {"no port", Connection::None, noTool, "No Communication With Vehicle", Connection::None, {DISPID_SetComPort},
         false},
        {"no tool on the port", Connection::None, noToolOnThePort, "No Communication With Vehicle", Connection::None,
         {DISPID_SetComPort}, false},
        {"no VIN answer", Connection::None, noVin, "No Communication With Vehicle", Connection::None,
         {DISPID_SetComPort, DISPID_GetVIN}},
        {"silent, not connected", Connection::None, silentStored, "No Communication With Vehicle", Connection::None,
         {DISPID_SetComPort, DISPID_GetDTCs, DISPID_GetVehicleReply}},
        {"silent after lost communication", Connection::Lost, silentStored, "No Communication With Vehicle",
         Connection::Lost, {DISPID_SetComPort, DISPID_GetDTCs, DISPID_GetVehicleReply}},
        {"silent, connected", Connection::Connected, silentStored, "Lost Communication With Vehicle",
         Connection::Lost, {DISPID_GetDTCs, DISPID_GetVehicleReply}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form1& f = theform1();
        // The lamp the car said was on, while it was connected.
        milstate = 128;
        milReading = MilReading::Current;
        kxtest::setConnection(c.state);
        scanToolPresent();
        script({"0"}, {"P0300"}, {"P0420"});
        quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);
        quorin.setResult(DISPID_GetVIN, 0);
        neighbourForms().vinEntryText = [] { return QStringLiteral("typed"); };
        c.silence();
        fillGrids(QStringLiteral("old"));
        quorin.clearCalls();
        ui->clear();
        QString reason;
        std::vector<int32_t> calls;
        // The windows on show with the dialog are those on show before the
        // read, and the pointer is the arrow: the wait box and its hourglass
        // are gone.
        auto windowsShown = [](const QWidget* besides) {
            QStringList names;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != besides) names << w->objectName();
            names.sort();
            return names.join(QStringLiteral(", ")).toStdString();
        };
        const std::string shownBefore = windowsShown(nullptr);
        std::string shownWith;
        int pointer = -1;
        ui->modalActions.push_back({"Form21", [&](QWidget* dialog) {
            reason = theForm21().Label1->text();
            calls = quorin.dispids();
            shownWith = windowsShown(dialog);
            pointer = ui->mousePointer();
            theForm21().cmdplayback->click();
        }});
        f.ReReadDTC_Click();
        EXPECT_EQ(ui->count(UiCallKind::ShowModal), 1);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(shownWith, shownBefore);
        EXPECT_EQ(pointer, kx::vbDefault);
        // The read's calls, then the dialog's, which begin by closing the link.
        ASSERT_GT(calls.size(), c.calls.size());
        EXPECT_EQ(std::vector<int32_t>(calls.begin(), calls.begin() + long(c.calls.size())), c.calls);
        EXPECT_EQ(calls[c.calls.size()], DISPID_GetComPort);
        EXPECT_EQ(std::count(calls.begin() + long(c.calls.size()), calls.end(), DISPID_SetComPort),
                  c.dialogSearches ? 1 : 0);
        EXPECT_EQ(connection, c.after);
        EXPECT_EQ(stored(0), "old");
        EXPECT_EQ(stored(9, 1), "old");
        EXPECT_EQ(pending(0), "old");
        // The lamp not asked: the car's last answer, no longer current.
        EXPECT_EQ(quorin.count(DISPID_CheckMIL), 0);
        EXPECT_EQ(milReading, MilReading::Stale);
        EXPECT_EQ(f.EngineLight->text(), "MIL ON");
        EXPECT_FALSE(f.EngineLight->styleSheet().contains("#FF0000"));
        EXPECT_FALSE(kx::isLoaded<Form15>());
        EXPECT_EQ(ui->last(UiCallKind::MousePointer).number, kx::vbDefault);
        playstate = PlayState::Stopped;
    }
}

// A car that answered its stored codes but not its pending ones did not
// answer the read: both grids keep what they held, the class texts too, and
// the rows kept are no longer the control's list.
TEST_F(TroubleCodesTest, AReadAnsweredInPartKeepsBothGrids) {
    connect();
    script({"1"}, {"P0301"}, {});
    readdtcs();
    ASSERT_TRUE(storedListShown);
    fillGrids(QStringLiteral("old"));
    script({"0", "2"}, {"P0300", "P0171"}, {"P0420"});
    quorin.setHandler(DISPID_GetVehicleReply, [this](std::vector<kxauto::Arg>&) {
        const int32_t reply = quorin.count(DISPID_GetpDTCs) > 0 ? kxcommon::ReplyNone : kxcommon::ReplyAnswered;
        return MethodResult{reply, S_OK};
    });
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        theForm21().cmdplayback->click();
    }});
    quorin.clearCalls();
    theform1().ReReadDTC_Click();
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    EXPECT_EQ(quorin.count(DISPID_GetpDTCs), 1);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(stored(r), "old");
        EXPECT_EQ(stored(r, 1), "old");
        EXPECT_EQ(pending(r), "old");
    }
    EXPECT_EQ(dtcclassarr, QStringList{"1"});
    EXPECT_FALSE(storedListShown);
    EXPECT_EQ(quorin.count(DISPID_GetAndDisplayPDTC), 0);
    playstate = PlayState::Stopped;
}

// A list the control asked nothing for (the pending codes over the family 3
// command link, any list of a vehicle it has no request for), or one the car
// refused, is no silence, and no list either: the page says so in a line of
// its own, with no hint and no row class, and claims nothing of the codes
// the car did not give. Every code it gave before the refusal stands, the
// line after them, however many there are. The lamp is the car's own answer
// to its request.
TEST_F(TroubleCodesTest, AListNotAskedForOrRefusedIsNeitherSilenceNorNoCodes) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNotAsked;
    using kxcommon::ReplyRefused;
    const QString notRead = "Trouble Codes Not Read From This Vehicle";
    const QString pendingNotRead = "Pending Trouble Codes Not Read From This Vehicle";
    const QString refused = "Vehicle Refused Trouble Code Request";
    const QString pendingRefused = "Vehicle Refused Pending Trouble Code Request";
    const QString noPending = "No Pending Trouble Codes Detected";
    // n codes, and the same followed by a line.
    auto codes = [](int n) {
        std::vector<QString> out;
        for (int i = 0; i < n; ++i) out.push_back(QStringLiteral("P01%1").arg(i, 2, 10, QLatin1Char('0')));
        return out;
    };
    auto then = [](std::vector<QString> rows, const QString& line) {
        rows.push_back(line);
        return rows;
    };
    const std::vector<QString> tenClasses(10, "0"), twelveClasses(12, "0");
    struct Case {
        const char* what;
        int32_t storedReply, pendingReply;
        std::vector<QString> classes, codes, pendings;
        std::vector<QString> storedRows, hints, pendingRows;  // the rows shown, and no more
        std::vector<QString> rowClasses;
        bool listShown;  // the stored rows are the control's list
    };
    const Case cases[] = {
        {"pending codes not asked", ReplyAnswered, ReplyNotAsked, {"1"}, {"P0300"}, {},
         {"P0300"}, {"Click For Freeze Frame Data"}, {pendingNotRead}, {"1"}, true},
        {"stored codes not asked", ReplyNotAsked, ReplyAnswered, {}, {}, {},
         {notRead}, {}, {noPending}, {}, false},
        {"neither asked", ReplyNotAsked, ReplyNotAsked, {}, {}, {}, {notRead}, {}, {pendingNotRead}, {}, false},
        {"stored codes refused after the failure record and the freeze frame code", ReplyRefused, ReplyAnswered,
         {"2", "1"}, {"P0300", "P0301"}, {"P0171"},
         {"P0300", "P0301", refused}, {"Click For Failure Record  0", "Click For Freeze Frame Data"}, {"P0171"},
         {"2", "1"}, true},
        {"stored codes refused, nothing given", ReplyRefused, ReplyAnswered, {}, {}, {},
         {refused}, {}, {noPending}, {}, false},
        {"stored codes refused after ten", ReplyRefused, ReplyAnswered, tenClasses, codes(10), {},
         then(codes(10), refused), {}, {noPending}, tenClasses, true},
        {"stored codes refused after twelve", ReplyRefused, ReplyAnswered, twelveClasses, codes(12), {},
         then(codes(12), refused), {}, {noPending}, twelveClasses, true},
        {"pending codes refused after twelve", ReplyAnswered, ReplyRefused, {"0"}, {"P0300"}, codes(12),
         {"P0300"}, {}, then(codes(12), pendingRefused), {"0"}, true},
        {"pending codes refused", ReplyAnswered, ReplyRefused, {"0"}, {"P0300"}, {"P0171"},
         {"P0300"}, {}, {"P0171", pendingRefused}, {"0"}, true},
        {"pending codes refused, nothing given", ReplyAnswered, ReplyRefused, {"0"}, {"P0300"}, {},
         {"P0300"}, {}, {pendingRefused}, {"0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        fillGrids(QStringLiteral("old"));
        dtcclassarr = QStringList(11, QStringLiteral("1"));
        script(c.classes, c.codes, c.pendings);
        quorin.setResult(DISPID_CheckMIL, 128);
        quorin.setHandler(DISPID_GetVehicleReply, [this, &c](std::vector<kxauto::Arg>&) {
            const int32_t reply = quorin.count(DISPID_CheckMIL) > 0   ? ReplyAnswered
                                  : quorin.count(DISPID_GetpDTCs) > 0 ? c.pendingReply
                                                                      : c.storedReply;
            return MethodResult{reply, S_OK};
        });
        quorin.clearCalls();
        ui->clear();
        theform1().ReReadDTC_Click();
        EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        expectGrid(0, c.storedRows, c.hints);
        expectGrid(1, c.pendingRows);
        EXPECT_EQ(dtcclassarr, QStringList(c.rowClasses.begin(), c.rowClasses.end()));
        EXPECT_EQ(storedListShown, c.listShown);
        EXPECT_EQ(theform1().EngineLight->text(), "MIL ON");
        EXPECT_EQ(milReading, MilReading::Current);
    }
}

TEST_F(TroubleCodesTest, AnEmptyVinBoxAsksTheVehicleForItsVin) {
    neighbourForms().vinEntryText = [] { return QString(); };
    bool entryShown = false;
    neighbourForms().showVinEntry = [&] { entryShown = true; };
    quorin.setHandler(DISPID_GetVIN, [](std::vector<kxauto::Arg>& a) {
        kxtest::FakeQuorin::fillList(a[0].ref, {u"1FTPW14V88KA12345"});
        return MethodResult{0, S_OK};
    });
    script({}, {}, {});
    readdtcs();
    EXPECT_EQ(theform1().lblVIN->text(), "1FTPW14V88KA12345");
    EXPECT_EQ(globVIN, "1FTPW14V88KA12345");
    EXPECT_FALSE(entryShown);

    quorin.setHandler(DISPID_GetVIN, [](std::vector<kxauto::Arg>& a) {
        kxtest::FakeQuorin::fillList(a[0].ref, {u"VIN not detected"});
        return MethodResult{0, S_OK};
    });
    readdtcs();
    EXPECT_TRUE(entryShown);
    EXPECT_EQ(globVIN, "1FTPW14V88KA12345");
}

// A reading replaces the view of a longer one whole, in both grids: its own
// rows with their hints and row classes, nothing beyond them, no row the
// longer one added, shown from the top. An empty list and the readiness code
// alone show one line and no hint; codes after the readiness code are shown,
// its hint with them.
TEST_F(TroubleCodesTest, AReadingReplacesTheEarlierOneWhole) {
    makeTitleDatabase(dbPath, {{"P1000", "OBD Systems Readiness Test Not Complete", "B", "H"}});
    struct Case {
        const char* what;
        std::vector<QString> classes, codes, pendings;
        std::vector<QString> storedRows, hints, pendingRows;  // the rows shown, and no more
    };
    const Case cases[] = {
        {"empty lists", {}, {}, {}, {"No Trouble Codes Detected"}, {}, {"No Pending Trouble Codes Detected"}},
        {"shorter lists",
         {"0", "2"},
         {"P0201", "P0202"},
         {"P0420"},
         {"P0201", "P0202"},
         {"", "Click For Failure Record  1"},
         {"P0420"}},
        {"the readiness code alone",
         {"1"},
         {"P1000"},
         {"P0300"},
         {"P1000 OBD Systems Readiness Test Not Complete"},
         {},
         {"P0300"}},
        {"the readiness code first, codes after it",
         {"1", "2", "0"},
         {"P1000", "P0171", "P0301"},
         {},
         {"P1000 OBD Systems Readiness Test Not Complete", "P0171", "P0301"},
         {"Click For Freeze Frame Data", "Click For Failure Record  1"},
         {"No Pending Trouble Codes Detected"}},
    };
    // The earlier reading: thirteen codes in each grid, each stored one with
    // a failure record, both grids scrolled to their ends.
    std::vector<QString> thirteen;
    for (int i = 0; i < 13; ++i) thirteen.push_back(QStringLiteral("P02%1").arg(i, 2, 10, QLatin1Char('0')));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        script(std::vector<QString>(13, "2"), thirteen, thirteen);
        readdtcs();
        ASSERT_EQ(stored(12, 1), "Click For Failure Record  12");
        ASSERT_EQ(pending(12), "P0212");
        for (kx::MSHFlexGrid* g : theform1().MSHFlexGrid2) g->setTopRow(g->Rows() - 1);
        script(c.classes, c.codes, c.pendings);
        readdtcs();
        expectGrid(0, c.storedRows, c.hints);
        expectGrid(1, c.pendingRows);
        EXPECT_EQ(dtcclassarr, QStringList(c.classes.begin(), c.classes.end()));
        for (const kx::MSHFlexGrid* g : theform1().MSHFlexGrid2) EXPECT_EQ(g->TopRow(), 0);
    }
}

// Every code of a reading reaches its grid, however long the list: in order,
// with its title and hint, the rows after it empty. The grid has the rows
// the list needs (ten at least) and a vertical bar while they pass its
// height, which brings the last code on show.
TEST_F(TroubleCodesTest, EveryCodeOfALongListIsShownAndReachable) {
    connect();
    theform1().SSTab1->setTab(4);
    std::vector<Row> titles;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back(QStringLiteral("P03%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
    for (const std::string& name : names) titles.push_back({name.c_str(), "Misfire", "B", "H"});
    makeTitleDatabase(dbPath, titles);
    // Entry i of a list: its class and its code.
    auto cls = [](int i) { return i == 0 ? "1" : i % 3 == 0 ? "2" : "0"; };
    auto code = [&](int i) { return QString::fromStdString(names[size_t(i)]); };
    struct Case {
        int stored, pending;
    };
    const Case cases[] = {{7, 1}, {10, 1}, {11, 1}, {13, 1}, {40, 1}, {1, 7}, {1, 10}, {1, 11}, {1, 13}, {1, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " stored, " << c.pending << " pending");
        std::vector<QString> classes, codes, pendings, storedRows, hints, pendingRows;
        for (int i = 0; i < c.stored; ++i) {
            classes.push_back(cls(i));
            codes.push_back(code(i));
            storedRows.push_back(code(i) + " Misfire");
            hints.push_back(dtcHintText(cls(i), i));
        }
        for (int i = 0; i < c.pending; ++i) {
            pendings.push_back(code(39 - i));
            pendingRows.push_back(code(39 - i) + " Misfire");
        }
        script(classes, codes, pendings);
        ui->clear();
        readdtcs();
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        expectGrid(0, storedRows, hints);
        expectGrid(1, pendingRows);
        EXPECT_EQ(dtcclassarr, QStringList(classes.begin(), classes.end()));
        EXPECT_TRUE(storedListShown);
        // Each grid: a bar exactly while its rows pass its height; at the
        // bar's end the last code stands in the grid's last whole row.
        for (int g = 0; g < 2; ++g) {
            kx::MSHFlexGrid* grid = theform1().MSHFlexGrid2[g];
            const int codesInGrid = g == 0 ? c.stored : c.pending;
            QScrollBar* bar = grid->verticalScrollBar();
            EXPECT_EQ(grid->TopRow(), 0);
            EXPECT_EQ(!bar->isHidden(), grid->Rows() > grid->visibleRows()) << "grid " << g;
            if (codesInGrid == 40) {
                ASSERT_FALSE(bar->isHidden()) << "the grid holds 40 rows at once: this case tests no scrolling";
            }
            bar->setValue(bar->maximum());
            EXPECT_LE(grid->TopRow(), codesInGrid - 1) << "grid " << g;
            EXPECT_EQ(grid->TopRow() + std::min(grid->visibleRows(), grid->Rows()), grid->Rows()) << "grid " << g;
        }
    }
}

// Another car: nothing of this car's codes stays, however long its lists,
// and the grids are back to their ten rows.
TEST_F(TroubleCodesTest, AnotherCarLeavesNoRowOfALongList) {
    connect();
    std::vector<QString> codes;
    for (int i = 0; i < 30; ++i) codes.push_back(QStringLiteral("P05%1").arg(i, 2, 10, QLatin1Char('0')));
    script(std::vector<QString>(30, "2"), codes, codes);
    readdtcs();
    ASSERT_EQ(stored(29, 1), "Click For Failure Record  29");
    for (kx::MSHFlexGrid* g : theform1().MSHFlexGrid2) g->setTopRow(g->Rows() - 1);
    forgetTroubleCodes();
    expectGrid(0, {"Click [Read DTCs] Button to get DTCs"});
    expectGrid(1, {});
    EXPECT_TRUE(dtcclassarr.isEmpty());
    for (const kx::MSHFlexGrid* g : theform1().MSHFlexGrid2) {
        EXPECT_EQ(g->TopRow(), 0);
        EXPECT_TRUE(g->verticalScrollBar()->isHidden());
    }
}

// ---- titles ----------------------------------------------------------------------

TEST_F(TroubleCodesTest, TitleChainsFallBackInTheirOrder) {
    makeTitleDatabase(dbPath, {
                                  {"P0001", "six", "B", "H", "D", "C", "K", "E"},
                                  {"P0001", "two", "B", "H", "x"},
                                  {"P0002", "five", "B", "H", "D", "C", "K", "x"},
                                  {"P0002", "two", "B", "H", "x"},
                                  {"P0003", "three", "B", "H", "D"},
                                  {"P0004", "two", "B", "H", "x", "x", "x", "x"},
                                  {"P0005", "ford", "F"},
                                  {"P0006", "plain", "Z"},
                                  {"P0007", "c", "C"},
                                  {"P0007", "plain", "Q"},
                              });
    kx::DataControl data;
    data.DatabaseName = dbPath;
    struct Case {
        TitleChain chain;
        const char* code;
        const char* title;  // "" none found
    };
    const Case cases[] = {
        {TitleChain::Vin, "P0001", "six"},   {TitleChain::Vin, "P0002", "five"},
        {TitleChain::Vin, "P0003", "three"}, {TitleChain::Vin, "P0004", "two"},
        {TitleChain::Vin, "P0005", ""},      {TitleChain::ManufacturerF, "P0005", "ford"},
        {TitleChain::ManufacturerF, "P0001", ""}, {TitleChain::Plain, "P0006", "plain"},
        {TitleChain::ManufacturerC, "P0007", "c"}, {TitleChain::ManufacturerC, "P0006", "plain"},
        {TitleChain::ManufacturerC, "P0004", "two"},
    };
    for (const Case& c : cases) {
        const bool found = runTitleChain(data, c.chain, QString::fromUtf8(c.code), kVin);
        EXPECT_EQ(found, *c.title != 0) << c.code << int(c.chain);
        if (found) {
            EXPECT_EQ(data.recordset().Fields(QStringLiteral("Title")).toString(), c.title)
                << c.code << int(c.chain);
        }
    }
}

TEST_F(TroubleCodesTest, TheScanToolModelChoosesTheQueries) {
    connect();
    makeTitleDatabase(dbPath, {{"P0300", "by vin", "B", "H"},
                               {"P0300", "by F", "F"},
                               {"P0420", "pending by vin", "B", "H"},
                               {"P0420", "pending by F", "F"},
                               {"P0420", "pending by C", "C"}});
    struct Case {
        int model;
        const char* storedText;
        const char* pendingText;
    };
    // Model 3: the plain query finds several titles and shows the first; the
    // pending code takes the manufacturer C query first.
    const Case cases[] = {{1, "P0300 by vin", "P0420 pending by vin"},
                          {2, "P0300 by F", "P0420 pending by F"},
                          {3, "", "P0420 pending by C"}};
    script({"0"}, {"P0300"}, {"P0420"});
    for (const Case& c : cases) {
        theform1().KorvexaModel = c.model;
        readdtcs();
        if (*c.storedText) {
            EXPECT_EQ(stored(0), c.storedText) << c.model;
        } else {
            EXPECT_TRUE(stored(0).startsWith("P0300 by ")) << c.model;
        }
        EXPECT_EQ(pending(0), c.pendingText) << c.model;
    }
}

TEST_F(TroubleCodesTest, AQuoteInTheVinStaysAValue) {
    connect();
    globVIN = QStringLiteral("ABC'EFGHJKLMNPRST");  // the Body Code character is a quote
    makeTitleDatabase(dbPath, {{"P0300", "Random Misfire", "B", "H"}, {"P0420", "Catalyst", "B", "H"}});
    script({"0"}, {"P0300"}, {"P0420"});
    readdtcs();
    // The VIN queries with the quote find nothing and the shortest one finds
    // the title; nothing fails.
    EXPECT_EQ(stored(0), "P0300 Random Misfire");
    EXPECT_EQ(pending(0), "P0420 Catalyst");
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
}

TEST_F(TroubleCodesTest, AMissingOrBrokenDatabase) {
    connect();
    script({"0", "1"}, {"P0300", "P0171"}, {"P0420"});
    readdtcs();  // no Main.dtc: bare codes, no message
    EXPECT_EQ(stored(0), "P0300");
    EXPECT_EQ(pending(0), "P0420");
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);

    makeTitleDatabase(dbPath, {}, false);  // a database without the table
    fillGrids(QStringLiteral("old"));
    script({}, {}, {"P0420"});
    readdtcs();
    const kx::UiCall& box = ui->last(UiCallKind::MsgBox);
    EXPECT_EQ(box.text, "DTC file not found");
    EXPECT_EQ(box.title, "No DTC File");
    EXPECT_EQ(pending(0), "P0420");
    EXPECT_EQ(stored(0), "No Trouble Codes Detected");
    // The DTC file handler ends the read with this reading's rows alone.
    EXPECT_EQ(stored(1), "");
    EXPECT_EQ(pending(1), "");

    // The same with the pending request refused after the code: the line of
    // the refusal stays after it.
    fillGrids(QStringLiteral("old"));
    quorin.setHandler(DISPID_GetVehicleReply, [this](std::vector<kxauto::Arg>&) {
        const int32_t reply = quorin.count(DISPID_GetpDTCs) > 0 ? kxcommon::ReplyRefused : kxcommon::ReplyAnswered;
        return MethodResult{reply, S_OK};
    });
    quorin.clearCalls();
    readdtcs();
    EXPECT_EQ(ui->last(UiCallKind::MsgBox).text, "DTC file not found");
    EXPECT_EQ(pending(0), "P0420");
    EXPECT_EQ(pending(1), "Vehicle Refused Pending Trouble Code Request");
    EXPECT_EQ(pending(2), "");
    quorin.setHandler(DISPID_GetVehicleReply,
                      [](std::vector<kxauto::Arg>&) { return MethodResult{kxcommon::ReplyAnswered, S_OK}; });

    // A stored code whose query fails stands without its title and the read
    // goes on to the pending codes.
    ui->clear();
    script({"1"}, {"P0300"}, {});
    readdtcs();
    EXPECT_EQ(stored(0), "P0300");
    EXPECT_EQ(stored(0, 1), "Click For Freeze Frame Data");
    EXPECT_EQ(pending(0), "No Pending Trouble Codes Detected");
    EXPECT_EQ(pending(1), "");
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
}

TEST_F(TroubleCodesTest, ARunTimeErrorEndsTheReadAndTheMilIsStillRefreshed) {
    connect();
    fillGrids(QStringLiteral("old"));
    // Two codes counted, but no class list handed back.
    quorin.setResult(DISPID_GetDTCs, 2);
    quorin.setResult(DISPID_CheckMIL, 128);
    theform1().ReReadDTC_Click();
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.endsWith("M3 - 14 - 13 Type mismatch"))
        << ui->last(UiCallKind::MsgBox).text.toStdString();
    EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_GetDTCs, DISPID_GetVehicleReply, DISPID_CheckMIL,
                                                      DISPID_GetVehicleReply}));
    EXPECT_EQ(stored(0), "old");
    EXPECT_EQ(theform1().EngineLight->text(), "MIL ON");
    EXPECT_FALSE(kx::isLoaded<Form15>());
}

TEST_F(TroubleCodesTest, TheShippedDatabaseGivesGenericTitlesToEveryModel) {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kxcommon::inBuild(KX_TEST_MAIN_DTC)), dbPath));
    connect();
    script({"0"}, {"P0300"}, {"P0171"});
    for (int model : {1, 2, 3}) {
        theform1().KorvexaModel = model;
        readdtcs();
        EXPECT_EQ(stored(0), "P0300 Random/Multiple Cylinder Misfire Detected") << model;
        EXPECT_EQ(pending(0), "P0171 System too Lean (Bank 1)") << model;
    }
}

// ---- MIL, lost communication, clear ----------------------------------------------

// The indicator claims "MIL ON" or "MIL OFF" only from the car's answer:
// neutral until the car has said, after a poll it did not answer or that
// could not ask it, and for another car; the last answer faded once the car
// is gone.
TEST_F(TroubleCodesTest, TheMilShowsOnlyWhatTheCarSaid) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNone;
    using kxcommon::ReplyNotAsked;
    form1& f = theform1();
    enum Look { Neutral, On, Off, OnFaded, OffFaded };
    auto look = [&f] {
        const QString t = f.EngineLight->text();
        const QString style = f.EngineLight->styleSheet();
        if (t == "MIL ?") return Neutral;
        if (t == "MIL ON") return style.contains("#FF0000") ? On : OnFaded;
        if (t == "MIL OFF") return style.contains("#C0C0C0") ? Off : OffFaded;
        ADD_FAILURE() << t.toStdString();
        return Neutral;
    };
    EXPECT_EQ(look(), Neutral) << "at start-up";
    struct Step {
        const char* what;
        std::function<void()> act;
        Look after;
    };
    auto poll = [this, &f](int32_t lamp, int32_t reply) {
        return [this, &f, lamp, reply] {
            quorin.setResult(DISPID_CheckMIL, lamp);
            quorin.setResult(DISPID_GetVehicleReply, reply);
            f.updatemil();
        };
    };
    auto carGone = [] { kxtest::setConnection(Connection::Lost); };
    const Step steps[] = {
        {"a poll that could not ask", poll(0, ReplyNotAsked), Neutral},
        {"a poll not answered", poll(0, ReplyNone), Neutral},
        {"the lamp on", poll(128, ReplyAnswered), On},
        {"then a poll not answered", poll(0, ReplyNone), Neutral},
        {"on again", poll(128, ReplyAnswered), On},
        {"the car gone", carGone, OnFaded},
        {"then a poll on the closed port", poll(0, ReplyNone), Neutral},
        {"the lamp off", poll(0, ReplyAnswered), Off},
        {"the car gone again", carGone, OffFaded},
        {"then one that could not ask", poll(0, ReplyNotAsked), Neutral},
        {"on again", poll(128, ReplyAnswered), On},
        {"another car", [] { forgetTroubleCodes(); }, Neutral},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(look(), step.after);
    }
}

// Retry after a read the car did not answer reads again, once the failed
// read has unwound (the read under way would refuse one nested in it), over
// the connection resumed, and the page and the lamp show what that read
// found.
TEST_F(TroubleCodesTest, RetryAfterASilentReadReadsAgain) {
    connect();
    theform1().SSTab1->setTab(4);
    fillGrids(QStringLiteral("old"));
    script({"0", "0"}, {"P0301", "P0420"}, {});
    quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyNone);
    quorin.setResult(DISPID_CheckMIL, 128);
    bool shownLost = false;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        // The dialog closes the link: the connection is lost, and shown so.
        shownLost = connection == Connection::Lost && theform1().lblyesno->text() == "NO" &&
                    kx::Visible(theform1().unconnected) && !theform1().SSTab1->TabEnabled(4);
        EXPECT_EQ(stored(0), "old");
        quorin.clearCalls();
        quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);  // the car is back
        theForm21().cmdRetry->click();
        EXPECT_EQ(quorin.count(DISPID_GetDTCs), 0) << "not inside the read that failed";
    }});
    theform1().ReReadDTC_Click();
    EXPECT_TRUE(shownLost);
    // Retry reopened the link and the read used it, connected again; the
    // link stays open.
    EXPECT_EQ(quorin.count(DISPID_SetComPort), 1);
    EXPECT_EQ(quorin.count(DISPID_GetDTCs), 1);
    EXPECT_EQ(quorin.count(DISPID_Disconnect), 0);
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(theform1().lblyesno->text(), "YES");
    EXPECT_EQ(milReading, MilReading::Current);
    EXPECT_EQ(stored(0), "P0301");
    EXPECT_EQ(stored(1), "P0420");
    EXPECT_EQ(pending(0), "No Pending Trouble Codes Detected");
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 1);
    EXPECT_FALSE(kx::isLoaded<Form21>());
    EXPECT_FALSE(kx::isLoaded<Form15>());
}

TEST_F(TroubleCodesTest, RetryOnTheTroubleCodesTabRepeatsTheLastCommand) {
    connect();
    theform1().SSTab1->setTab(4);
    script({"0"}, {"P0300"}, {});
    for (DtcAction action : {DtcAction::Read, DtcAction::Clear}) {
        quorin.clearCalls();
        ui->clear();
        dtcaction = action;
        theForm21().setReason(CommReason::LostCommunication);
        theForm21().cmdRetry->click();
        EXPECT_EQ(quorin.count(DISPID_SetComPort), 1);
        EXPECT_EQ(quorin.count(DISPID_GetDTCs), action == DtcAction::Read ? 1 : 0);
        if (action == DtcAction::Clear) {
            EXPECT_EQ(ui->last(UiCallKind::ShowModal).text, "form2");
        }
        EXPECT_FALSE(kx::isLoaded<Form21>());
    }
}

TEST_F(TroubleCodesTest, ClearAsksFirstAndNoClearsNothing) {
    connect();
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().noclear->click(); }});
    theform1().ClearDTCMIL->click();
    EXPECT_EQ(dtcaction, DtcAction::Clear);
    EXPECT_EQ(ui->last(UiCallKind::ShowModal).title, "Clear DTC's and MIL");
    EXPECT_EQ(quorin.count(DISPID_ClearDTC), 0);
    EXPECT_FALSE(kx::isLoaded<form2>());
}

// Help in the clear question and in the Configure dialog opens the help text
// window beside the dialog.
TEST_F(TroubleCodesTest, HelpInTheDialogsShowsTheHelpWindow) {
    for (QPushButton* help : {theform2().helpclear, theform3().Command3}) {
        SCOPED_TRACE(help->parent()->objectName().toStdString());
        kx::unloadForm<Form13>();
        help->click();
        ASSERT_TRUE(kx::isLoaded<Form13>());
        EXPECT_TRUE(kx::Visible(&theForm13()));
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    }
}

// Yes closes the question at once and shows the wait (the hourglass and the
// wait window) while the car is asked to clear, from the page's button and
// from the Options menu alike. A clear that worked keeps the wait up into the
// read that follows, which ends it; one the car did not answer ends it before
// the dialog.
TEST_F(TroubleCodesTest, YesClosesTheQuestionAndShowsTheWaitWhileTheCarIsAsked) {
    struct Case {
        const char* what;
        bool fromMenu;
        int32_t clearResult;
    };
    const Case cases[] = {
        {"cleared", false, 0},
        {"cleared, from the menu", true, 0},
        {"not answered", false, 1},
        {"not answered, from the menu", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        form1& f = theform1();
        f.SSTab1->setTab(4);
        script({}, {}, {});
        quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);
        ui->clear();
        struct Seen {
            bool question = true, wait = false;
            QString caption, label3, label4;
            int pointer = -1;
        } atClear, atDialog;
        auto look = [this](Seen& seen) {
            seen.question = kx::isLoaded<form2>() && theform2().Visible();
            seen.wait = kx::isLoaded<Form15>() && theForm15().Visible();
            if (seen.wait) {
                seen.caption = theForm15().windowTitle();
                seen.label3 = theForm15().Label3->text();
                seen.label4 = theForm15().Label4->text();
            }
            seen.pointer = ui->mousePointer();
        };
        quorin.setHandler(DISPID_ClearDTC, [&](std::vector<kxauto::Arg>&) {
            look(atClear);
            return MethodResult{c.clearResult, S_OK};
        });
        if (c.clearResult != 0)
            ui->modalActions.push_back({"Form21", [&](QWidget*) {
                look(atDialog);
                theForm21().cmdplayback->click();
            }});
        if (c.fromMenu) {
            f.mnuClearDTCandMIL->trigger();
            theform2().yesclear->click();
        } else {
            ui->modalActions.push_front({"form2", [](QWidget*) { theform2().yesclear->click(); }});
            f.ClearDTCMIL->click();
        }
        EXPECT_FALSE(atClear.question);
        EXPECT_TRUE(atClear.wait);
        EXPECT_EQ(atClear.caption, "Clearing DTC's and MIL.");
        EXPECT_EQ(atClear.label3, "Clearing DTC's and MIL.");
        EXPECT_EQ(atClear.label4, "Please Wait........");
        EXPECT_EQ(atClear.pointer, kx::vbHourglass);
        if (c.clearResult == 0) {
            EXPECT_EQ(ui->count(UiCallKind::ShowModal), c.fromMenu ? 0 : 1);
            EXPECT_EQ(quorin.count(DISPID_GetDTCs), 1);
        } else {
            EXPECT_FALSE(atDialog.wait);
            EXPECT_FALSE(atDialog.question);
            EXPECT_EQ(atDialog.pointer, kx::vbDefault);
            EXPECT_EQ(quorin.count(DISPID_GetDTCs), 0);
        }
        EXPECT_FALSE(kx::isLoaded<Form15>());
        EXPECT_FALSE(kx::isLoaded<form2>());
        EXPECT_EQ(ui->mousePointer(), kx::vbDefault);
        quorin.clearCalls();
        playstate = PlayState::Stopped;
    }
}

TEST_F(TroubleCodesTest, YesWhileNotConnectedClearsThenReadsAgain) {
    script({}, {}, {});
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    theform1().ClearDTCMIL_Click();
    EXPECT_EQ(quorin.dispids(),
              (std::vector<int32_t>{DISPID_SetComPort, DISPID_ClearDTC, DISPID_GetVehicleReply,
                                    DISPID_Disconnect,  // the clear
                                    DISPID_SetComPort, DISPID_GetDTCs, DISPID_GetVehicleReply,
                                    DISPID_GetAndDisplayDTC, DISPID_GetpDTCs, DISPID_GetVehicleReply,
                                    DISPID_Disconnect, DISPID_GetAndDisplayPDTC, DISPID_CheckMIL,
                                    DISPID_GetVehicleReply, DISPID_CheckMIL, DISPID_GetVehicleReply}));
    EXPECT_EQ(dtcaction, DtcAction::Read);
    EXPECT_FALSE(kx::isLoaded<form2>());
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 1);
}

// A car that refuses the clear has answered: it is there (no dialog) and has
// cleared nothing. The page says so, with the question and the wait gone and
// the link it opened for the clear closed again, and then reads the codes
// the car still holds, as after every clear; Yes in the Options menu's
// question alike.
TEST_F(TroubleCodesTest, ARefusedClearIsToldAndTheCodesAreReadAgain) {
    struct Case {
        const char* what;
        Connection state;
        bool fromMenu;
        std::vector<int32_t> clearCalls;  // the clear's, up to the message
    };
    const std::vector<int32_t> overTheConnection = {DISPID_ClearDTC, DISPID_GetVehicleReply};
    const std::vector<int32_t> overALinkOpened = {DISPID_SetComPort, DISPID_ClearDTC, DISPID_GetVehicleReply,
                                                  DISPID_Disconnect};
    const Case cases[] = {
        {"connected", Connection::Connected, false, overTheConnection},
        {"connected, from the menu", Connection::Connected, true, overTheConnection},
        {"not connected", Connection::None, false, overALinkOpened},
        {"after lost communication", Connection::Lost, false, overALinkOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script({"0"}, {"P0301"}, {"P0171"});
        form1& f = pageWithOldRows(c.state);
        // The car refuses the clear and answers everything else.
        bool refusing = false;
        quorin.setHandler(DISPID_ClearDTC, [&](std::vector<kxauto::Arg>&) {
            refusing = true;
            return MethodResult{0, S_OK};
        });
        quorin.setHandler(DISPID_GetVehicleReply, [&](std::vector<kxauto::Arg>&) {
            const bool refused = std::exchange(refusing, false);
            return MethodResult{refused ? kxcommon::ReplyRefused : kxcommon::ReplyAnswered, S_OK};
        });
        quorin.clearCalls();
        ui->clear();
        struct Seen {
            std::vector<int32_t> calls;
            bool question = true, wait = true;
            int pointer = -1;
            QString row0;
        } atMessage;
        ui->answerMsgBox("The vehicle refused to clear its DTC's and MIL.", kx::vbOK, [&] {
            atMessage = {quorin.dispids(), kx::isLoaded<form2>() && theform2().Visible(),
                         kx::isLoaded<Form15>() && theForm15().Visible(), ui->mousePointer(), stored(0)};
        });
        if (c.fromMenu) {
            f.mnuClearDTCandMIL->trigger();
            theform2().yesclear->click();
        } else {
            ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
            f.ClearDTCMIL->click();
        }
        ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
        EXPECT_EQ(ui->last(UiCallKind::MsgBox).title, "Clear DTC's and MIL");
        EXPECT_EQ(atMessage.calls, c.clearCalls);
        EXPECT_FALSE(atMessage.question);
        EXPECT_FALSE(atMessage.wait);
        EXPECT_EQ(atMessage.pointer, kx::vbDefault);
        EXPECT_EQ(atMessage.row0, "old");
        // No lost-communication dialog: the car is there, the connection as it was.
        EXPECT_EQ(ui->count(UiCallKind::ShowModal), c.fromMenu ? 0 : 1);
        EXPECT_FALSE(kx::isLoaded<Form21>());
        EXPECT_EQ(connection, c.state);
        // Cleared once, then the codes the car still holds, read once.
        EXPECT_EQ(quorin.count(DISPID_ClearDTC), 1);
        EXPECT_EQ(quorin.count(DISPID_GetDTCs), 1);
        EXPECT_EQ(stored(0), "P0301");
        EXPECT_EQ(stored(1), "");
        EXPECT_EQ(pending(0), "P0171");
        EXPECT_FALSE(kx::isLoaded<Form15>());
        EXPECT_FALSE(kx::isLoaded<form2>());
        EXPECT_EQ(ui->mousePointer(), kx::vbDefault);
    }
}

// A clear that fails clears nothing and reads nothing as if it had: the
// dialog says so, the grids keep the codes. Retry, once the failed clear has
// unwound, asks again and clears; the page then shows what is left.
TEST_F(TroubleCodesTest, RetryAfterAFailedClearClearsAgain) {
    struct Case {
        const char* what;
        bool fromMenu;  // the Options menu's question, modeless
    };
    for (const Case& c : {Case{"the page's button", false}, Case{"the Options menu", true}}) {
        SCOPED_TRACE(c.what);
        connect();
        form1& f = theform1();
        f.SSTab1->setTab(4);
        dtcaction = DtcAction::Read;
        script({"0"}, {"P0301"}, {});
        fillGrids(QStringLiteral("old"));
        quorin.clearCalls();
        ui->clear();
        quorin.setResult(DISPID_ClearDTC, 1);
        QString reason;
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            reason = theForm21().Label1->text();
            EXPECT_EQ(stored(0), "old");
            quorin.setResult(DISPID_ClearDTC, 0);  // the car is back, and clears
            script({}, {}, {});
            theForm21().cmdRetry->click();
            EXPECT_EQ(quorin.count(DISPID_ClearDTC), 1) << "not inside the clear that failed";
        }});
        ui->modalActions.push_back({"form2", [&](QWidget*) {
            EXPECT_FALSE(kx::isLoaded<Form21>());
            theform2().yesclear->click();
        }});
        if (c.fromMenu) {
            f.mnuClearDTCandMIL->trigger();
            theform2().yesclear->click();
        } else {
            ui->modalActions.push_front({"form2", [](QWidget*) { theform2().yesclear->click(); }});
            f.ClearDTCMIL->click();
        }
        EXPECT_EQ(reason, "Lost Communication With Vehicle");
        EXPECT_EQ(quorin.count(DISPID_ClearDTC), 2);
        EXPECT_EQ(quorin.count(DISPID_GetDTCs), 1) << "read once, after the clear that worked";
        EXPECT_EQ(stored(0), "No Trouble Codes Detected");
        EXPECT_EQ(dtcaction, DtcAction::Read);
        EXPECT_FALSE(kx::isLoaded<form2>());
        EXPECT_FALSE(kx::isLoaded<Form21>());
        for (const kx::UiCall& call : ui->callsOf(UiCallKind::ShowModal)) EXPECT_FALSE(call.flag);
    }
}

// A read or clear that found no car without a connection ("No Communication
// With Vehicle") did nothing: Retry repeats it as it was (the clear with its
// question), never a connect with its configuration question.
TEST_F(TroubleCodesTest, RetryAfterACommandThatFoundNoCarRepeatsIt) {
    struct Case {
        const char* what;
        Connection state;
        bool clear;
        std::function<void()> fail;  // what the car does to the first command
    };
    auto silentRead = [this] { quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyNone); };
    auto unansweredClear = [this] { quorin.setResult(DISPID_ClearDTC, 1); };
    auto anotherReply = [this] { quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyNone); };
    const Case cases[] = {
        {"read, not connected", Connection::None, false, silentRead},
        {"read after lost communication", Connection::Lost, false, silentRead},
        {"clear, not connected", Connection::None, true, unansweredClear},
        {"clear after lost communication", Connection::Lost, true, unansweredClear},
        {"clear answered by another reply", Connection::Lost, true, anotherReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script({"0"}, {"P0301"}, {});
        form1& f = pageWithOldRows(c.state);
        quorin.setResult(DISPID_ClearDTC, 0);
        quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);
        c.fail();
        quorin.clearCalls();
        ui->clear();
        QString reason;
        if (c.clear) ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            reason = theForm21().Label1->text();
            EXPECT_EQ(stored(0), "old");
            // The car answers again.
            quorin.setResult(DISPID_ClearDTC, 0);
            quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);
            if (c.clear) script({}, {}, {});
            theForm21().cmdRetry->click();
        }});
        if (c.clear) {
            ui->modalActions.push_back({"form2", [](QWidget*) {
                EXPECT_FALSE(kx::isLoaded<Form21>());
                theform2().yesclear->click();
            }});
            f.ClearDTCMIL->click();
        } else {
            f.ReReadDTC->click();
        }
        EXPECT_EQ(reason, "No Communication With Vehicle");
        EXPECT_EQ(quorin.count(c.clear ? DISPID_ClearDTC : DISPID_GetDTCs), 2);
        EXPECT_EQ(stored(0), c.clear ? "No Trouble Codes Detected" : "P0301");
        // No connect: no scan of the car, no question, still on the page.
        EXPECT_EQ(quorin.count(DISPID_GetSupported), 0);
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        EXPECT_EQ(f.SSTab1->Tab(), 4);
        EXPECT_EQ(connection, c.state);
        EXPECT_FALSE(kx::isLoaded<Form21>());
        EXPECT_FALSE(kx::isLoaded<form2>());
    }
}

TEST_F(TroubleCodesTest, MenusReachThePage) {
    connect();
    form1& f = theform1();
    script({}, {}, {});
    EXPECT_TRUE(f.mnuClearDTCandMIL->isEnabled());
    EXPECT_TRUE(f.mnuFreezeFrameData->isEnabled());
    f.mnuDTCs->trigger();
    EXPECT_EQ(f.SSTab1->Tab(), 4);
    EXPECT_EQ(quorin.count(DISPID_GetDTCs), 0);
    f.SSTab1->setTab(0);
    f.mnuDTCcodes->trigger();
    EXPECT_EQ(f.SSTab1->Tab(), 4);
    EXPECT_EQ(quorin.count(DISPID_GetDTCs), 1);
    f.mnuClearDTCandMIL->trigger();
    EXPECT_TRUE(theform2().Visible());
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);  // modeless from the menu
    // The Configure dialog's interval box as start-up filled it.
    EXPECT_EQ(theform3().Combo1->count(), 3);
    EXPECT_EQ(theform3().Combo1->currentText(), "20 seconds");
}

// ---- freeze frame view -------------------------------------------------------------

class FreezeFrameTest : public TroubleCodesTest {
protected:
    void SetUp() override {
        TroubleCodesTest::SetUp();
        connect();
        script({"0", "1"}, {"P0171", "P0300"}, {});
        readdtcs();
        quorin.clearCalls();
    }
    // FreezeFrame hands back these records (six strings each) in a list of 600.
    void records(int n, const QString& prefix) {
        quorin.setHandler(DISPID_FreezeFrame, [n, prefix](std::vector<kxauto::Arg>& a) {
            std::vector<QString> items;
            for (int j = 0; j < n; ++j)
                items.insert(items.end(), {QString::number(j), "2147483648", prefix + QString::number(j), "RPM",
                                           QString::number(700 + j), "700"});
            kxtest::FakeQuorin::fillList(a[0].ref, padded(items, 600));
            return MethodResult{};
        });
    }
    // A click where row `row` of the stored grid is drawn, which must be on show.
    void clickRow(int row) {
        kx::MSHFlexGrid* g = theform1().MSHFlexGrid2[0];
        const int shown = row - g->TopRow();
        ASSERT_TRUE(shown >= 0 && shown < g->visibleRows()) << "row " << row << " is not on show";
        g->press(1, 0, 200, (shown + 0.5) * (g->RowHeight(0) + 14));
    }
    kx::MSHFlexGrid* view() { return theForm14().MSHFlexGrid1; }
};

TEST_F(FreezeFrameTest, AClickOnAHintedRowShowsItsRecords) {
    records(5, QStringLiteral("Engine Speed "));
    clickRow(1);
    ASSERT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_FrameIn, DISPID_FreezeFrame, DISPID_GetVehicleReply}));
    EXPECT_EQ(quorin.calls()[0].args[0].i, 1);
    EXPECT_EQ(ui->last(UiCallKind::ShowModal).title, "Freeze Frame Data");
    EXPECT_EQ(theForm14().Label2->text(), "P0300");
    EXPECT_EQ(view()->TextMatrix(0, 0), "Engine Speed 0");
    EXPECT_EQ(view()->TextMatrix(4, 1), "704 RPM");
    EXPECT_EQ(view()->ColAlignment(1), kx::flexAlignRightCenter);
    EXPECT_EQ(view()->ColWidth(0), 4000);
    EXPECT_EQ(view()->ColWidth(1), 2500);
    EXPECT_EQ(ffdataarr[4][5], "700");
    theForm14().Command1->click();
    EXPECT_FALSE(theForm14().Visible());

    // A second, shorter view replaces the first whole.
    records(3, QStringLiteral("Load "));
    clickRow(1);
    EXPECT_EQ(view()->TextMatrix(2, 0), "Load 2");
    for (int r = 3; r < view()->Rows(); ++r) {
        EXPECT_EQ(view()->TextMatrix(r, 0), "") << r;
        EXPECT_EQ(view()->TextMatrix(r, 1), "") << r;
    }
    EXPECT_EQ(ffdataarr[3][2], "");
    EXPECT_EQ(ffdataarr[4][5], "");
}

// A click on the hint of any row reads that entry of the control's list,
// however far down the list it stands (the grid scrolled to it).
TEST_F(FreezeFrameTest, AClickOnALaterRowReadsThatEntry) {
    for (int row : {12, 40}) {
        SCOPED_TRACE(row);
        std::vector<QString> classes(size_t(row) + 1, "0"), codes;
        classes.back() = "2";
        for (int i = 0; i <= row; ++i) codes.push_back(QStringLiteral("P04%1").arg(i, 2, 10, QLatin1Char('0')));
        script(classes, codes, {});
        readdtcs();
        kx::MSHFlexGrid* g = theform1().MSHFlexGrid2[0];
        ASSERT_EQ(g->TextMatrix(row, 1), QStringLiteral("Click For Failure Record  %1").arg(row));
        g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
        records(2, QStringLiteral("Load "));
        quorin.clearCalls();
        ui->clear();
        clickRow(row);
        ASSERT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_FrameIn, DISPID_FreezeFrame, DISPID_GetVehicleReply}));
        EXPECT_EQ(quorin.calls()[0].args[0].i, row);
        EXPECT_EQ(ui->last(UiCallKind::ShowModal).title, "Freeze Frame Data");
        EXPECT_EQ(theForm14().Label2->text(), codes.back());
        EXPECT_EQ(view()->TextMatrix(1, 0), "Load 1");
        // The code above it has no hint: nothing is read.
        clickRow(row - 1);
        EXPECT_EQ(ui->last(UiCallKind::MsgBox).text, "No Freeze Frame or Failure Record data stored.");
        EXPECT_EQ(quorin.count(DISPID_FrameIn), 1);
    }
}

TEST_F(FreezeFrameTest, RowsWithoutDataAndOtherStates) {
    clickRow(0);  // a code without a hint
    EXPECT_EQ(ui->last(UiCallKind::MsgBox).text, "No Freeze Frame or Failure Record data stored.");
    EXPECT_EQ(ui->last(UiCallKind::MsgBox).title, "Freeze Frame or Failure Record");
    ui->clear();
    clickRow(5);  // an empty row
    theform1().MSHFlexGrid2_Click(1);  // the pending grid
    kxtest::setConnection(korvexa::Connection::None);
    clickRow(1);  // not connected
    EXPECT_TRUE(ui->calls().empty());
    EXPECT_TRUE(quorin.calls().empty());
}

// Rows that are not the list the control read last say nothing of the car
// and ask it nothing: the placeholder, a list not read, and rows kept from
// before a read the car did not answer.
TEST_F(FreezeFrameTest, RowsNotReadAskNothingAndStateNothing) {
    const QString readFirst = "Click [Read DTCs] to read this vehicle's trouble codes first.";
    struct Case {
        const char* what;
        std::function<void()> before;
        int row;
    };
    const Case cases[] = {
        {"the placeholder", [] { forgetTroubleCodes(); }, 0},
        {"a list not read",
         [this] {
             quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyNotAsked);
             script({}, {}, {});
             readdtcs();
         },
         0},
        {"rows kept from before a silent read",
         [this] {
             quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);
             script({"0", "1"}, {"P0171", "P0300"}, {});
             readdtcs();
             quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyNone);
             ui->modalActions.push_back({"Form21", [](QWidget*) { theForm21().cmdplayback->click(); }});
             script({"0"}, {"P0420"}, {});
             readdtcs();
             kxtest::setConnection(Connection::Connected);
             playstate = PlayState::Stopped;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        ASSERT_FALSE(stored(c.row).isEmpty());
        quorin.clearCalls();
        ui->clear();
        clickRow(c.row);
        EXPECT_TRUE(quorin.calls().empty());
        ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
        EXPECT_EQ(ui->last(UiCallKind::MsgBox).text, readFirst);
        EXPECT_EQ(ui->last(UiCallKind::MsgBox).title, "Freeze Frame or Failure Record");
        clickRow(8);  // an empty row still gives nothing
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 1);
    }
}

// A freeze frame the car does not answer is lost communication, with no
// error box; Retry with the car back resumes the connection and shows the
// view, once the click that failed has unwound.
TEST_F(FreezeFrameTest, ASilentFreezeFrameIsLostAndRetryShowsIt) {
    theform1().SSTab1->setTab(4);
    quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyNone);
    QString reason;
    bool shownLost = false;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        shownLost = connection == Connection::Lost && theform1().lblyesno->text() == "NO";
        quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);  // the car is back
        records(2, QStringLiteral("Load "));
        theForm21().cmdRetry->click();
        EXPECT_EQ(quorin.count(DISPID_FreezeFrame), 1) << "not inside the view that failed";
    }});
    bool viewShownConnected = false;
    ui->modalActions.push_back({"Form14", [&](QWidget*) {
        viewShownConnected = vehicleConnected() && !kx::isLoaded<Form21>();
    }});
    clickRow(1);
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    EXPECT_TRUE(shownLost);
    EXPECT_TRUE(viewShownConnected);
    EXPECT_EQ(quorin.count(DISPID_FreezeFrame), 2);
    EXPECT_EQ(quorin.count(DISPID_GetDTCs), 0) << "Retry repeats the view, not the read";
    EXPECT_EQ(view()->TextMatrix(1, 0), "Load 1");
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(quorin.count(DISPID_CheckMIL), 1) << "the lamp asked with the resumed connection";
    EXPECT_FALSE(freezeFrameRetry.has_value());
}

// A freeze frame or failure record the car refuses is an answer without
// data: no lost communication, no error box and no claim that nothing is
// stored; the last view stays as it was. Records the car gave before
// refusing a parameter are shown, the refusal told after them.
TEST_F(FreezeFrameTest, ARefusedRecordSaysSoAndKeepsTheLastView) {
    struct Case {
        const char* what;
        int records;  // what the control decoded before the refusal
        const char* row1;
    };
    const Case cases[] = {{"nothing given", 0, "Load 1"}, {"one parameter refused", 2, "Speed 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);
        records(3, QStringLiteral("Load "));
        clickRow(1);
        ASSERT_EQ(view()->TextMatrix(2, 0), "Load 2");
        if (c.records > 0) records(c.records, QStringLiteral("Speed "));
        else quorin.setHandler(DISPID_FreezeFrame, [](std::vector<kxauto::Arg>&) { return MethodResult{}; });
        quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyRefused);
        ui->clear();
        clickRow(1);
        if (c.records == 0) {
            ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
            EXPECT_EQ(ui->last(UiCallKind::MsgBox).text,
                      "Vehicle refused the Freeze Frame or Failure Record request.");
            EXPECT_EQ(ui->last(UiCallKind::MsgBox).title, "Freeze Frame or Failure Record");
            EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
        } else {
            EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
            EXPECT_EQ(ui->last(UiCallKind::ShowModal).title, "Freeze Frame Data");
        }
        EXPECT_TRUE(vehicleConnected());
        EXPECT_FALSE(freezeFrameRetry.has_value());
        EXPECT_EQ(view()->TextMatrix(1, 0), c.row1);
        EXPECT_EQ(view()->TextMatrix(2, 0), c.records == 0 ? "Load 2" : "Vehicle Refused Freeze Frame Request");
        EXPECT_EQ(view()->TextMatrix(3, 0), "");
    }
}

TEST_F(FreezeFrameTest, NothingDecodedGivesTheErrorBoxAFullArrayIsShown) {
    clickRow(1);  // FreezeFrame writes no array
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.contains("103 - 13")) << ui->last(UiCallKind::MsgBox).text.toStdString();
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);

    records(100, QStringLiteral("Item "));
    clickRow(1);
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 1);
    EXPECT_EQ(view()->TextMatrix(99, 0), "Item 99");
    // More records than the dialog shows at once: its grid scrolls to the last.
    QScrollBar* bar = view()->verticalScrollBar();
    ASSERT_FALSE(bar->isHidden());
    bar->setValue(bar->maximum());
    EXPECT_GE(view()->TopRow() + view()->visibleRows(), 100);
}

// A view opens at its first record, however far the last one was scrolled:
// a shorter view does not stand above the rows on show, a long one starts
// from its top. F6 shows the last view as it was left.
TEST_F(FreezeFrameTest, EachViewOpensAtItsFirstRecord) {
    for (int n : {3, 100}) {
        SCOPED_TRACE(n);
        records(100, QStringLiteral("Item "));
        clickRow(1);
        QScrollBar* bar = view()->verticalScrollBar();
        ASSERT_FALSE(bar->isHidden());
        bar->setValue(bar->maximum());
        ASSERT_GT(view()->TopRow(), 3) << "a short view's rows out of sight";
        theForm14().Command1->click();
        records(n, QStringLiteral("Load "));
        int topAtShow = -1;
        ui->modalActions.push_back({"Form14", [&](QWidget*) { topAtShow = view()->TopRow(); }});
        clickRow(1);
        EXPECT_EQ(topAtShow, 0);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(view()->TextMatrix(0, 0), "Load 0");
        bar->setValue(2);
        theform1().mnuFreezeFrameData->trigger();
        EXPECT_EQ(view()->TopRow(), 2);
    }
}

TEST_F(FreezeFrameTest, F6ShowsTheLastViewOrTheDesignState) {
    theform1().mnuFreezeFrameData->trigger();
    EXPECT_EQ(ui->last(UiCallKind::ShowModal).text, "Form14");
    EXPECT_EQ(theForm14().Label1->text(), "DTC that caused last Freeze Frame:");
    EXPECT_EQ(view()->TextMatrix(0, 0), "");
}

}  // namespace
