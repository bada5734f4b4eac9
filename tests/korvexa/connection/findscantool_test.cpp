// The scan tool search: the calls it makes, the texts it writes, and what it
// does when no tool answers or the answer is unusable; and the
// lost-communication dialog that it and the connect open.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QFile>
#include <QFontMetrics>
#include <QDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "korvexa/connection/findscantool.h"
#include "korvexa/connection/scantool_text.h"
#include "korvexa/forms/connected_ui.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/frmsplash.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/shell_state.h"
#include "platform/runtime/timing.h"
#include "tests/support/port_line.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_folder.h"

using namespace korvexa;
using namespace quorin_ids;
using kx::UiCallKind;

namespace {

TEST(ScanToolText, ModelFirmwareAndDate) {
    auto bytes = [](uint8_t model, uint8_t family, uint8_t f1, uint8_t f2, uint8_t f3, uint8_t m,
                    uint8_t d, uint8_t y) {
        const auto v = kxtest::identification(model, family, f1, f2, f3, m, d, y);
        IdentBytes b{};
        std::copy(v.begin(), v.end(), b.begin());
        return b;
    };
    EXPECT_EQ(scanToolModelText(bytes(0, 1, 0, 0, 0, 0, 0, 0)), "KX1");
    EXPECT_EQ(scanToolModelText(bytes(12, 2, 0, 0, 0, 0, 0, 0)), "KX12- 2");
    EXPECT_EQ(scanToolFirmwareText(bytes(0, 0, 1, 0, 5, 0, 0, 0)), "1.05");
    EXPECT_EQ(scanToolFirmwareText(bytes(0, 0, 2, 10, 3, 0, 0, 0)), "2.103");
    EXPECT_EQ(scanToolDateText(bytes(0, 0, 0, 0, 0, 12, 31, 1)), "12/31/01");
    EXPECT_EQ(scanToolDateText(bytes(0, 0, 0, 0, 0, 8, 1, 2)), "08/01/02");
    EXPECT_EQ(scanToolDateText(bytes(0, 0, 0, 0, 0, 8, 1, 102)), "08/01/102");
}

class FindScanToolTest : public kxtest::ProgramTest {};

TEST_F(FindScanToolTest, FoundWhileUnconnectedSearchesIdentifiesAndClosesTheLink) {
    startProgram();
    form1& f = theform1();
    EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_GetComPort, DISPID_SetComPort, DISPID_GetKorvexa,
                                                      DISPID_GetKorvexa, DISPID_Disconnect}));
    EXPECT_EQ(comportmask, 256);
    EXPECT_EQ(f.KorvexaModel, 1);
    EXPECT_EQ(f.lblModelNum->text(), "KX12- 1");
    EXPECT_EQ(f.Label28->text(), "1.05");
    frmSplash& s = thefrmSplash();
    EXPECT_EQ(s.Label3->text(), "KX12- 1");
    EXPECT_EQ(s.Label4->text(), "1.05");
    EXPECT_EQ(s.Label5->text(), "08/01/02");
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
}

TEST_F(FindScanToolTest, NotFoundOpensLostCommunicationDialogAndHidesSplash) {
    scanToolAbsent();
    QString reason;
    bool timerRunning = true;
    bool splashCovered = false;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        timerRunning = thefrmSplash().Timer1->isActive();
        // The dialog, in front, covers the splash behind it.
        splashCovered = theForm21().frameGeometry().contains(thefrmSplash().frameGeometry());
    }});
    startProgram();
    // The search, then the dialog's own activation (whose look at the ports
    // closes the link).
    EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_GetComPort, DISPID_SetComPort, DISPID_GetKorvexa,
                                                      DISPID_GetComPort}));
    EXPECT_EQ(theform1().KorvexaModel, 9);
    ASSERT_EQ(ui->count(UiCallKind::ShowModal), 1);
    EXPECT_EQ(reason, "Unable To Find Korvexa\u00AE Scan Tool");
    EXPECT_FALSE(timerRunning);
    EXPECT_TRUE(splashCovered);
    EXPECT_FALSE(thefrmSplash().Visible());
    EXPECT_FALSE(aboutmode);
    EXPECT_EQ(theform1().lblModelNum->text(), "");
}

TEST_F(FindScanToolTest, RetrySearchesAgainAndShowsTheDialogAgainAsOftenAsAsked) {
    scanToolAbsent();
    std::vector<QString> reasons;
    for (int i = 0; i < 3; ++i)
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            reasons.push_back(theForm21().Label1->text());
            theForm21().cmdRetry->click();
        }});
    // The fourth time the tool answers.
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reasons.push_back(theForm21().Label1->text());
        scanToolPresent();
        theForm21().cmdRetry->click();
    }});
    startProgram();
    // Each Retry searched once more and showed the dialog in a modal loop of
    // its own, not nested in the one it was chosen in.
    const auto shows = ui->callsOf(UiCallKind::ShowModal);
    ASSERT_EQ(shows.size(), 4u);
    for (const kx::UiCall& c : shows) {
        EXPECT_EQ(c.text, "Form21");
        EXPECT_FALSE(c.flag) << "a modal loop nested in the dialog's own";
    }
    EXPECT_EQ(reasons, std::vector<QString>(4, QStringLiteral("Unable To Find Korvexa\u00AE Scan Tool")));
    EXPECT_EQ(quorin.count(DISPID_SetComPort), 5);
    EXPECT_EQ(theform1().lblModelNum->text(), "KX12- 1");
    EXPECT_FALSE(kx::isLoaded<Form21>());
    EXPECT_FALSE(thefrmSplash().Visible());
}

TEST_F(FindScanToolTest, NotFoundInAboutModeKeepsTheLabels) {
    startProgram();
    scanToolAbsent();
    aboutmode = true;
    findscantool();
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
    EXPECT_EQ(theform1().lblModelNum->text(), "KX12- 1");
    EXPECT_TRUE(aboutmode);
}

// A tool that answers the port search but not the request for its
// identification (neither of the two) is no tool that can be used: the link
// is closed again and the search ends as when no tool answers, with nothing
// of an earlier identification left on show. At start-up the dialog comes
// over the splash; from the About box there is none.
TEST_F(FindScanToolTest, AToolThatDoesNotIdentifyItselfIsNotFound) {
    const auto silentIdentification = [this] {
        quorin.setIdentification({});
        quorin.setResult(DISPID_GetKorvexa, 9);
    };
    {
        SCOPED_TRACE("start-up");
        silentIdentification();
        std::vector<int32_t> before;
        QString reason;
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            before = quorin.dispids();
            reason = theForm21().Label1->text();
            theForm21().cmdplayback->click();
        }});
        startProgram();
        // The search, which closes the link, then the dialog's activation.
        ASSERT_GE(before.size(), 6u);
        EXPECT_EQ(std::vector<int32_t>(before.begin(), before.begin() + 6),
                  (std::vector<int32_t>{DISPID_GetComPort, DISPID_SetComPort, DISPID_GetKorvexa, DISPID_GetKorvexa,
                                        DISPID_Disconnect, DISPID_GetComPort}));
        EXPECT_EQ(reason, "Unable To Find Korvexa\u00AE Scan Tool");
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        EXPECT_FALSE(thefrmSplash().Visible());
        EXPECT_FALSE(aboutmode);
        EXPECT_EQ(theform1().lblModelNum->text(), "");
        playstate = PlayState::Stopped;
    }
    {
        SCOPED_TRACE("About");
        scanToolPresent();
        form1& f = theform1();
        findscantool();
        ASSERT_EQ(f.lblModelNum->text(), "KX12- 1");
        ui->clear();
        quorin.clearCalls();
        silentIdentification();
        f.mnuAbout_Click();
        EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_GetComPort, DISPID_SetComPort, DISPID_GetKorvexa,
                                                          DISPID_GetKorvexa, DISPID_Disconnect}));
        EXPECT_EQ(ui->count(UiCallKind::ShowModal), 0);
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        frmSplash& s = thefrmSplash();
        for (QLabel* l : {f.lblModelNum, f.Label28, s.Label3, s.Label4, s.Label5})
            EXPECT_EQ(l->text(), "") << l->objectName().toStdString();
        EXPECT_FALSE(kx::Visible(s.Label3));
        EXPECT_TRUE(s.Visible());
        EXPECT_TRUE(aboutmode);
    }
}

// A reply that is no valid identification says nothing of the tool: the
// texts of an earlier tool go, and nothing of the reply is shown in their
// place, without an error box.
TEST_F(FindScanToolTest, AReplyThatIsNoValidIdentificationShowsNothing) {
    const auto with = [](size_t i, uint8_t b) {
        std::vector<uint8_t> v = kxtest::identification(12, 1, 1, 0, 5, 8, 1, 2);
        v[i] = b;
        return v;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
    };
    const Case cases[] = {
        {"family byte corrupted to 0", with(1, 0)},
        {"family byte out of range", with(1, 4)},
        {"an echo of the request", with(1, 0x68)},
        {"no start byte", with(0, 0)},
        {"no end byte", with(14, 0)},
    };
    startProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form1& f = theform1();
        ASSERT_EQ(f.lblModelNum->text(), "KX12- 1");  // the tool found at start
        ui->clear();
        quorin.setIdentification(c.reply);
        findscantool();
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        EXPECT_EQ(f.lblModelNum->text(), "");
        EXPECT_EQ(f.Label28->text(), "");
        EXPECT_EQ(thefrmSplash().Label3->text(), "");
        EXPECT_EQ(thefrmSplash().Label4->text(), "");
        EXPECT_EQ(thefrmSplash().Label5->text(), "");
        // The same tool answering validly again is shown again.
        scanToolPresent();
        findscantool();
    }
}

// The search asks twice. Whichever reply came last is shown: a second
// request left unanswered keeps the first reply, a second answer replaces it.
TEST_F(FindScanToolTest, AnUnansweredSecondRequestKeepsTheFirstReply) {
    startProgram();
    struct Case {
        bool secondAnswered;
        const char* model;
        const char* firmware;
        const char* date;
    };
    const Case cases[] = {{false, "KX12- 2", "2.03", "11/30/04"}, {true, "KX7- 1", "1.10", "01/02/03"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondAnswered);
        int n = 0;
        quorin.setHandler(DISPID_GetKorvexa, [&](std::vector<kxauto::Arg>& a) {
            const bool answer = n++ == 0 || c.secondAnswered;
            if (!answer) return kxauto::MethodResult{9, S_OK};
            const std::vector<uint8_t> bytes = n == 1 ? kxtest::identification(12, 2, 2, 0, 3, 11, 30, 4)
                                                      : kxtest::identification(7, 1, 1, 1, 0, 1, 2, 3);
            std::vector<std::u16string> items;
            for (uint8_t b : bytes) items.push_back(std::u16string(1, char16_t(b)));
            kxtest::FakeQuorin::fillList(a[0].ref, items);
            return kxauto::MethodResult{0, S_OK};
        });
        ui->clear();
        findscantool();
        EXPECT_EQ(n, 2);
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        form1& f = theform1();
        EXPECT_EQ(f.lblModelNum->text(), c.model);
        EXPECT_EQ(f.Label28->text(), c.firmware);
        EXPECT_EQ(thefrmSplash().Label3->text(), c.model);
        EXPECT_EQ(thefrmSplash().Label5->text(), c.date);
    }
}

TEST_F(FindScanToolTest, WhileConnectedOnlyIdentifiesOverTheOpenLink) {
    startProgram();
    form1& f = theform1();
    kxtest::setConnection(Connection::Connected, 2);
    quorin.clearCalls();
    quorin.setIdentification(kxtest::identification(12, 2, 1, 0, 5, 8, 1, 2));
    findscantool();
    EXPECT_EQ(quorin.dispids(), std::vector<int32_t>{DISPID_GetKorvexa});
    EXPECT_EQ(f.lblModelNum->text(), "KX12- 2");
}

// Connected, on the Status tab, with a tool that has stopped answering: its
// identification is not answered. Nothing of the earlier one stays, and the
// vehicle is lost (no run-time error). Retry asks the tool again over the
// link it reopens: still silent, the dialog again; back, connected again
// with its identification.
TEST_F(FindScanToolTest, TheStatusTabWithAToolThatStoppedAnsweringLosesTheConnection) {
    startProgram();
    form1& f = theform1();
    kxtest::setConnection(Connection::Connected);
    f.SSTab1->setTab(4);
    quorin.clearCalls();
    quorin.setIdentification({});
    quorin.setResult(DISPID_GetKorvexa, 9);
    struct Shown {
        QString reason;
        std::vector<int32_t> calls;
        Connection state;
        QString caption, model, firmware, splashModel, splashDate;
    };
    std::vector<Shown> shown;
    const auto note = [&] {
        shown.push_back({theForm21().Label1->text(), quorin.dispids(), connection, f.lblyesno->text(),
                         f.lblModelNum->text(), f.Label28->text(), thefrmSplash().Label3->text(),
                         thefrmSplash().Label5->text()});
        quorin.clearCalls();
    };
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        note();
        theForm21().cmdRetry->click();  // nothing answers yet
    }});
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        note();
        quorin.setResult(DISPID_GetKorvexa, 0);
        quorin.setIdentification(kxtest::identification(7, 1, 2, 1, 0, 12, 31, 1));
        theForm21().cmdRetry->click();
    }});
    f.SSTab1->setTab(0);

    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    ASSERT_EQ(shown.size(), 2u);
    for (const Shown& s : shown) {
        EXPECT_EQ(s.reason, "Lost Communication With Vehicle");
        EXPECT_EQ(s.state, Connection::Lost);
        EXPECT_EQ(s.caption, "NO");
        EXPECT_EQ(s.model, "");
        EXPECT_EQ(s.firmware, "");
        EXPECT_EQ(s.splashModel, "");
        EXPECT_EQ(s.splashDate, "");
    }
    // Asked over the open link only (no port search), then the dialog's own
    // activation, which closes the link.
    ASSERT_GE(shown[0].calls.size(), 2u);
    EXPECT_EQ(std::vector<int32_t>(shown[0].calls.begin(), shown[0].calls.begin() + 2),
              (std::vector<int32_t>{DISPID_GetKorvexa, DISPID_GetComPort}));
    // Retry reopened the link and asked again.
    ASSERT_GE(shown[1].calls.size(), 2u);
    EXPECT_EQ(std::vector<int32_t>(shown[1].calls.begin(), shown[1].calls.begin() + 2),
              (std::vector<int32_t>{DISPID_SetComPort, DISPID_GetKorvexa}));
    EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_SetComPort, DISPID_GetKorvexa}));
    EXPECT_EQ(connection, Connection::Connected);
    EXPECT_EQ(f.lblyesno->text(), "YES");
    EXPECT_TRUE(kx::Visible(f.connected));
    EXPECT_EQ(f.lblModelNum->text(), "KX7- 1");
    EXPECT_EQ(f.Label28->text(), "2.10");
    EXPECT_EQ(thefrmSplash().Label5->text(), "12/31/01");
    EXPECT_EQ(f.SSTab1->Tab(), 0);
    EXPECT_FALSE(kx::isLoaded<Form21>());
}

// Connected, the Status tab's identification names another protocol family
// than the tool of the connection: that is not the connection's link (the
// control would ask the vehicle in the family it names), and the vehicle is
// lost, nothing of the reply shown. The multi-protocol tool switches its
// family itself and is shown in any.
TEST_F(FindScanToolTest, AToolNamingAnotherFamilyWhileConnectedLosesTheVehicle) {
    struct Case {
        const char* what;
        int32_t connectedFamily;
        bool switchesFamily;
        uint8_t namedFamily;
        bool lost;
    };
    const Case cases[] = {
        {"family 2, named 3", 2, false, 3, true},
        {"family 3, named 2", 3, false, 2, true},
        {"family 1, named 2", 1, false, 2, true},
        {"family 2, named 2", 2, false, 2, false},
        {"the multi-protocol tool, named 3", 1, true, 3, false},
    };
    startProgram();
    form1& f = theform1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::setConnection(Connection::Connected, c.connectedFamily);
        connectedTool.switchesFamily = c.switchesFamily;
        quorin.setIdentification(kxtest::identification(12, c.namedFamily, 1, 0, 5, 8, 1, 2));
        ui->clear();
        QString reason;
        ui->modalActions.push_back({"Form21", [&](QWidget*) { reason = theForm21().Label1->text(); }, true});
        findscantool();
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        if (c.lost) {
            EXPECT_EQ(reason, "Lost Communication With Vehicle");
            EXPECT_EQ(connection, Connection::Lost);
            EXPECT_EQ(f.lblyesno->text(), "NO");
            EXPECT_EQ(f.lblModelNum->text(), "");
            EXPECT_EQ(f.Label28->text(), "");
        } else {
            EXPECT_EQ(reason, "");
            EXPECT_EQ(connection, Connection::Connected);
            EXPECT_EQ(f.lblModelNum->text(), QStringLiteral("KX12- %1").arg(c.namedFamily));
        }
        ui->forgetUnusedAnswers();
        if (kx::isLoaded<Form21>()) kx::unloadForm<Form21>();
    }
}

class LostCommunicationTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        quorin.clearCalls();
        ui->clear();
    }
};

// A pseudo-terminal of the test's own: its slave's path, and the master
// that keeps it there.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) path = ::ptsname(master);
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
    int master = -1;
    QString path;
};

// Each port's line tells what it holds. The ports the control opened: no
// module answers there. The others: why the control could not open them, as
// the port layer tells it (the device and the reason; "No COM port found" for
// a port the machine has not); a port that opens by now keeps the dialog's
// own words.
TEST_F(LostCommunicationTest, ActivateClosesTheLinkAndTellsWhatEachPortHolds) {
    const QDir dir(kxtest::testFolder("ports"));
    const QString missing = QString::fromLocal8Bit(qgetenv("QUORIN_COM2"));
    const QString file = dir.filePath(QStringLiteral("port.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept as it is");
    }
    qputenv("QUORIN_COM4", QFile::encodeName(file));
    // Held by another program: open, and locked as the port layer locks it.
    Pty busy;
    ASSERT_FALSE(busy.path.isEmpty());
    const int holder = ::open(QFile::encodeName(busy.path).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    qputenv("QUORIN_COM5", QFile::encodeName(busy.path));
    Pty free;
    ASSERT_FALSE(free.path.isEmpty());
    qputenv("QUORIN_COM6", QFile::encodeName(free.path));
    // A device path too long for its line: shortened in the middle, whole in
    // the line's tip.
    const QString longName = dir.filePath(QStringLiteral("usb-serial-adapter-") + QString(120, QLatin1Char('x')));
    {
        QFile f(longName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qputenv("QUORIN_COM7", QFile::encodeName(longName));
    qunsetenv("QUORIN_COM9");  // the machine's own /dev/ttyS8

    quorin.setResult(DISPID_GetComPort, (1 << 8) | (1 << 10));  // COM1 and COM3 open
    quorin.setResult(DISPID_GetKorvexa, 9);
    std::vector<kxtest::PortLine> lines;
    bool longFits = false;
    bool stillShown = false;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        Form21& d = theForm21();
        for (QLabel* l : d.lblInfo) lines.push_back(kxtest::portLine(*l));
        longFits = QFontMetrics(d.lblInfo[6]->font()).horizontalAdvance(lines[6].text) <= d.lblInfo[6]->width();
        // No close box, no Cancel: Esc leaves the dialog up.
        static_cast<QDialog&>(d).reject();
        stillShown = d.Visible();
        d.cmdRetry->click();  // design text: nothing but the unload
    }});
    lostCommunication(CommReason::None);
    ::close(holder);
    // The search finds a tool that does not identify itself: no port's line
    // names one. The link is closed by looking at the ports, never by
    // Disconnect, which would end the connection a Retry resumes.
    EXPECT_EQ(quorin.dispids(),
              (std::vector<int32_t>{DISPID_GetComPort, DISPID_SetComPort, DISPID_GetKorvexa, DISPID_GetComPort,
                                    DISPID_GetKorvexa, DISPID_GetKorvexa}));
    const QString noModule = QStringLiteral("No Korvexa\u00AE module found");
    const QString notThere = QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT));
    // The test folder's paths are whole or shortened as their length and
    // the line's room say; the long name never fits.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].text, noModule);
    EXPECT_TRUE(kxtest::namesDevice(lines[1], missing, notThere));
    EXPECT_EQ(lines[2].text, noModule);
    EXPECT_TRUE(kxtest::namesDevice(lines[3], file, QStringLiteral(": not a terminal")));
    EXPECT_TRUE(kxtest::namesDevice(lines[4], busy.path, QStringLiteral(": in use by another application")));
    EXPECT_EQ(lines[5].text, QStringLiteral("No COM port found or in use by another application"));
    EXPECT_TRUE(kxtest::namesDevice(lines[6], longName, QStringLiteral(": not a terminal")));
    EXPECT_TRUE(lines[6].text.endsWith(QStringLiteral("xxx: not a terminal"))) << lines[6].text.toStdString();
    EXPECT_TRUE(lines[6].text.contains(QChar(0x2026))) << lines[6].text.toStdString();
    EXPECT_TRUE(longFits);
    EXPECT_EQ(lines[6].tip, longName + QStringLiteral(": not a terminal"));
    EXPECT_TRUE(kxtest::namesDevice(lines[7], missing, notThere));
    if (!QFile::exists(QStringLiteral("/dev/ttyS8"))) {
        EXPECT_EQ(lines[8].text, QStringLiteral("No COM port found"));
    }
    EXPECT_TRUE(stillShown);
    EXPECT_FALSE(kx::isLoaded<Form21>());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "kept as it is");
}

// The tool is asked on the port the search opens, never over the closed
// link: its line names it while the other openable ports have no module.
TEST_F(LostCommunicationTest, ActivateNamesTheToolThatAnswersOnItsPort) {
    struct Case {
        const char* what;
        int32_t search;      // SetComPort's result
        int toolPort;    // the line that names the tool (0: none); the other
                         // openable ports read "No Korvexa® module found"
        uint8_t family = 2;  // the reply's family byte
    };
    const Case cases[] = {
        {"tool on COM3", (1 << 8) | (1 << 9) | (1 << 10) | 1, 3},
        {"no tool", (1 << 8) | (1 << 10) | 9, 0},
        // A reply that is no valid identification names no tool.
        {"corrupted reply on COM3", (1 << 8) | (1 << 9) | (1 << 10) | 1, 0, 0},
    };
    const QString noModule = QStringLiteral("No Korvexa\u00AE module found");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool open = false;
        quorin.setHandler(DISPID_SetComPort, [&](std::vector<kxauto::Arg>&) {
            open = (c.search & 0xFF) != 9;
            return kxauto::MethodResult{c.search, S_OK};
        });
        // Looking at the ports closes the link first.
        quorin.setHandler(DISPID_GetComPort, [&](std::vector<kxauto::Arg>&) {
            open = false;
            return kxauto::MethodResult{(1 << 8) | (1 << 10), S_OK};  // COM1 and COM3
        });
        quorin.setHandler(DISPID_GetKorvexa, [&](std::vector<kxauto::Arg>& a) {
            if (!open) return kxauto::MethodResult{9, S_OK};
            std::vector<std::u16string> items;
            for (uint8_t b : kxtest::identification(12, c.family, 1, 0, 5, 8, 1, 2))
                items.push_back(std::u16string(1, char16_t(b)));
            kxtest::FakeQuorin::fillList(a[0].ref, items);
            return kxauto::MethodResult{0, S_OK};
        });
        std::vector<kxtest::PortLine> lines;
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            for (QLabel* l : theForm21().lblInfo) lines.push_back(kxtest::portLine(*l));
            theForm21().cmdRetry->click();
        }});
        lostCommunication(CommReason::None);
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[0].text, c.toolPort == 1 ? QStringLiteral("KX12- 2") : noModule);
        EXPECT_EQ(lines[2].text, c.toolPort == 3 ? QStringLiteral("KX12- 2") : noModule);
        EXPECT_TRUE(kxtest::namesDevice(lines[1], QString::fromLocal8Bit(qgetenv("QUORIN_COM2")),
                                QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOENT))));
        EXPECT_FALSE(open) << "the link is closed while the dialog is up";
    }
}

// Every opener goes through one sequence: the reason in words, the dialog,
// and Retry acting on the reason (not on the label's text).
TEST_F(LostCommunicationTest, EachReasonHasItsTextAndItsRetry) {
    struct Case {
        CommReason reason;
        const char* text;
        int32_t firstCallOfRetry;  // 0: Retry calls nothing
        bool shownAgain;           // Retry, finding no tool, shows the dialog again
    };
    const Case cases[] = {
        {CommReason::None, "Unable to communicate with vehicle.", 0, false},
        {CommReason::ScanToolNotFound, "Unable To Find Korvexa\u00AE Scan Tool", DISPID_GetComPort, true},  // the search
        {CommReason::NoCommunication, "No Communication With Vehicle", DISPID_SetComPort, true},  // the connect
        {CommReason::LostCommunication, "Lost Communication With Vehicle", DISPID_SetComPort, false},
    };
    theform1().SSTab1->setTab(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(commReasonText(c.reason), c.text);
        QString shown;
        std::vector<int32_t> activation;
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            shown = theForm21().Label1->text();
            activation = quorin.dispids();
            quorin.clearCalls();
            // The label alone says nothing to Retry.
            theForm21().Label1->setText(QStringLiteral("Unable to communicate with vehicle."));
            theForm21().cmdRetry->click();
        }});
        if (c.shownAgain) ui->modalActions.push_back({"Form21", [](QWidget*) { theForm21().cmdplayback->click(); }});
        quorin.clearCalls();
        scanToolAbsent();
        lostCommunication(c.reason);
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(activation.at(0), DISPID_GetComPort) << "the dialog closes the link";
        EXPECT_EQ(std::count(activation.begin(), activation.end(), DISPID_Disconnect), 0)
            << "the connection a Retry resumes is not ended";
        if (c.firstCallOfRetry == 0) {
            EXPECT_TRUE(quorin.dispids().empty());
        } else {
            ASSERT_FALSE(quorin.dispids().empty());
            EXPECT_EQ(quorin.dispids().at(0), c.firstCallOfRetry);
        }
        EXPECT_FALSE(kx::isLoaded<Form21>());
        playstate = PlayState::Stopped;
    }
}

// Lost communication stops every loop, ends a recording and declares a
// connected vehicle lost before the dialog shows; the other reasons leave the
// state to their opener.
TEST_F(LostCommunicationTest, OnlyLostCommunicationDeclaresTheVehicleLost) {
    form1& f = theform1();
    for (CommReason reason : {CommReason::LostCommunication, CommReason::NoCommunication}) {
        SCOPED_TRACE(int(reason));
        kxtest::setConnection(Connection::Connected);
        haltflag = false;
        kx::ui().setMousePointer(kx::vbHourglass);
        bool lost = false, halted = false;
        int pointer = -1;
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            lost = connection == Connection::Lost && f.lblyesno->text() == "NO" && kx::Visible(f.unconnected) &&
                   !f.Command5[6]->isEnabled() && !f.mnuLog->menuAction()->isEnabled();
            halted = haltflag;
            pointer = ui->last(UiCallKind::MousePointer).number;
            theForm21().cmdplayback->click();
        }});
        lostCommunication(reason);
        const bool isLost = reason == CommReason::LostCommunication;
        EXPECT_EQ(lost, isLost);
        EXPECT_EQ(halted, isLost);
        EXPECT_EQ(pointer, kx::vbDefault) << "no hourglass over the dialog";
        EXPECT_EQ(connection, isLost ? Connection::Lost : Connection::Connected);
        playstate = PlayState::Stopped;
    }
}

// Retry reopens the link. On a page of live data it resumes the connection
// lost (connected again, the page's loop polling); on the Status tab too,
// once the scan tool has said who it is (no loop, nothing to record there);
// without a connection lost there is none to resume.
TEST_F(LostCommunicationTest, RetryAfterLostCommunicationReopensTheLink) {
    form1& f = theform1();
    struct Case {
        int tab;
        Connection before;
        bool resumes;
        bool loops;
    } cases[] = {{0, Connection::Lost, true, false},
                 {1, Connection::Lost, true, true},
                 {1, Connection::None, false, false}};
    // A gauge slot with an item gets its "?" back with the connection; an
    // empty one has no help to show.
    ItemRef::gauge(4, 19)->setItem(QStringLiteral("12"), QString());
    // The table page on show holds an item: there is something to record.
    ItemRef::table(0, 0)->setItem(QStringLiteral("12"), QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << ", state " << int(c.before));
        f.SSTab1->setTab(c.tab);
        kxtest::setConnection(c.before);
        showLostCommunication(f);
        f.lblModelNum->clear();
        haltflag = true;
        bool looped = false;
        kx::setYieldHook([&] {
            looped = true;
            haltflag = true;
        });
        quorin.clearCalls();
        theForm21().setReason(CommReason::LostCommunication);
        theForm21().cmdRetry->click();
        kx::setYieldHook({});
        EXPECT_EQ(quorin.dispids().at(0), DISPID_SetComPort);
        EXPECT_EQ(connection, c.resumes ? Connection::Connected : c.before);
        EXPECT_EQ(looped, c.loops);
        EXPECT_EQ(f.lblyesno->text(), c.resumes ? "YES" : "NO");
        // Green, in whichever half the polls' blink left it.
        EXPECT_EQ(kx::Visible(f.connected) || kx::Visible(f.connected2), c.resumes);
        EXPECT_EQ(kx::Visible(f.unconnected), !c.resumes);
        EXPECT_EQ(f.mnuConnected->text(), c.resumes ? "Disconnect From Vehicle" : "Connect To Vehicle");
        EXPECT_EQ(f.Command6[19]->isEnabled(), c.resumes);
        EXPECT_FALSE(f.Command6[18]->isEnabled());
        EXPECT_EQ(f.Command5[6]->isEnabled(), c.loops);
        EXPECT_EQ(f.mnuLog->menuAction()->isEnabled(), c.resumes);
        // The Status tab asked the tool again.
        EXPECT_EQ(f.lblModelNum->text(), c.tab == 0 ? "KX12- 1" : "");
        EXPECT_FALSE(kx::isLoaded<Form21>());
    }
}

TEST_F(LostCommunicationTest, PlayBackModeUnloadsAndPreparesPlayback) {
    form1& f = theform1();
    f.Command5[6]->setEnabled(true);
    f.mnuLog->menuAction()->setEnabled(false);
    playstate = PlayState::Stopped;
    digitalsize8 = 0;
    theForm21().cmdplayback->click();
    EXPECT_EQ(playstate, PlayState::ChosenInDialog);
    EXPECT_EQ(digitalsize8, 14);
    EXPECT_FALSE(f.Command5[6]->isEnabled());
    EXPECT_TRUE(f.mnuLog->menuAction()->isEnabled());
    EXPECT_FALSE(kx::isLoaded<Form21>());
    playstate = PlayState::Stopped;
}

}  // namespace
