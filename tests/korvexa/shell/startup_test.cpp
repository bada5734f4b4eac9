// Start-up of the main window: the page model's start values, the state file,
// the placeholders and the choice of layout by the system font.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "korvexa/files/config/config_commands.h"
#include "korvexa/files/config/config_format.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form6.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/layout/layout.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/shell_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/regular_file.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"
#include "tests/support/file_permissions.h"
#include "tests/support/program_fixture.h"

#include <sys/stat.h>

using namespace korvexa;
using namespace quorin_ids;
using kx::UiCallKind;

namespace {

class StartupTest : public kxtest::ProgramTest {};

TEST_F(StartupTest, PageModelStartValuesAndRangeEdges) {
    startProgram();
    form1& f = theform1();

    EXPECT_FALSE(f.exitbool);
    EXPECT_EQ(ConfigVersion, "Version 1.11");
    EXPECT_EQ(graphwidth, 1000);
    EXPECT_EQ(tablerows, 26);
    EXPECT_EQ(gridrows, 13);
    EXPECT_EQ(graphrec, 1);
    EXPECT_EQ(graphpoint, 1);
    EXPECT_EQ(f.cnt, 1);
    EXPECT_EQ(theForm6().CommonDialog1.property(kx::DISPID_CDL_MaxFileSize).toInt(), 260);

    // Names of the fifteen pages; the spare entry stays empty.
    EXPECT_EQ(tabnames[0], "User ID 1");
    EXPECT_EQ(tabnames[5], "User ID 1");
    EXPECT_EQ(tabnames[10], "User ID 1");
    EXPECT_EQ(tabnames[9], "User ID 5");
    EXPECT_EQ(tabnames[14], "User ID 5");
    EXPECT_EQ(tabnames[15], "");

    // Ranges set, and the entries just outside them that stay 0.
    for (int i = 0; i <= 19; ++i) {
        EXPECT_EQ(graphengmet[i], 1);
        EXPECT_EQ(gauge4itemrow[i], -1);
        EXPECT_EQ(gauge4type[i], 0);
        EXPECT_EQ(gauge4engmet[i], 1);
    }
    EXPECT_EQ(graphengmet[20], 0);
    EXPECT_EQ(gauge4itemrow[20], 0);
    for (int i = 0; i <= 39; ++i) {
        EXPECT_EQ(gauge8engmet[i], 1);
        EXPECT_EQ(graphminmax[i], -9999);
        EXPECT_EQ(gauge8type[i], 0);
        EXPECT_EQ(gauge8itemrow[i], 0);
    }
    EXPECT_EQ(graphminmax[40], 0);
    EXPECT_EQ(gauge8engmet[40], 0);
    for (int p = 0; p < 5; ++p) {
        for (int r = 0; r <= 25; ++r) EXPECT_EQ(tableengmet[p][r], 1);
        EXPECT_EQ(tableengmet[p][26], 0);
        for (int a = 0; a < 5; ++a) EXPECT_EQ(graphitemrow[p][a], -1);
        EXPECT_EQ(GaugesPerPage[p], 4);
    }
    EXPECT_EQ(GaugesPerPage[5], 0);
    for (int r = 0; r <= 26; ++r) EXPECT_EQ(tablerowused[r], -1);  // the spare row too
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(gauge4savetype[i], 0);
}

TEST_F(StartupTest, ControlsMenusAndPlaceholders) {
    startProgram();
    form1& f = theform1();

    const char* captions[5] = {"Status", "Table", "Gauges", "Graphs", "Trouble Codes"};
    for (int t = 0; t < 5; ++t) EXPECT_EQ(f.SSTab1->TabCaption(t), captions[t]);
    for (kx::SSTab* t : {f.SSTab1, f.SSTab2, f.SSTab3, f.SSTab4}) EXPECT_EQ(t->Tab(), 0);
    EXPECT_FALSE(f.SSTab1->TabEnabled(4));
    EXPECT_TRUE(f.SSTab1->TabEnabled(1));

    // The export waits for a log opened for playback; the configuration
    // commands, as after a disconnect, for a connected vehicle; the Page item
    // commands, as the Status tab on show sets them, for a page.
    for (QAction* a : {f.mnuLogFile, f.mnuStartStop, f.mnuItemHelp, f.mnuEnglishorMetric, f.mnuChangeTabName,
                       f.mnuLogToComma, f.mnuOpenCFG, f.mnuNewConfig, f.mnuSaveCFG, f.mnuAddItem,
                       f.mnuDeleteItems, f.mnuConfigItem})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // The connection pictures tell what a double click does.
    EXPECT_EQ(f.unconnected->toolTip(), "Disconnected:  Double Click to Connect");
    EXPECT_EQ(f.connected->toolTip(), "Connected:  Double Click to Disconnect");
    EXPECT_EQ(f.connected2->toolTip(), "Connected:  Double Click to Disconnect");
    for (QPushButton* b : f.Command5) EXPECT_FALSE(b->isEnabled());
    // Nor the pages' Setup buttons, with no vehicle's or log's items to offer.
    for (const auto* set : {&f.Command3, &f.Command4})
        for (QPushButton* b : *set) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QPushButton* b : f.Command1) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QPushButton* b : f.Command2) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(f.MSHFlexGrid1[2 * p]->TextMatrix(0, 0), "Press (F8) to connect");
        EXPECT_EQ(f.MSHFlexGrid1[2 * p + 1]->TextMatrix(0, 0), "");
        EXPECT_EQ(f.Label9[4 * p]->text(), "Press (F8) to connect");
        EXPECT_EQ(f.Label9[4 * p]->font().pointSizeF(), 12);
        EXPECT_EQ(f.Command3[p]->text(), "Setup");
        EXPECT_EQ(f.Command4[p]->text(), "Setup");
        EXPECT_EQ(f.Pesgoa1[p]->property(kx::DISPID_PESGOA_17), QVariant(false));
        EXPECT_EQ(f.Pesgoa1[p]->property(kx::DISPID_PESGOA_14), QVariant(false));
        QComboBox* c = f.gaugeCountBox(p);
        ASSERT_EQ(c->count(), 2);
        EXPECT_EQ(c->itemText(0), "4");
        EXPECT_EQ(c->itemText(1), "8");
        EXPECT_EQ(c->currentText(), "4");
    }
    EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), "Click [Read DTCs] Button to get DTCs");
    EXPECT_EQ(f.Command1[19]->text(), "Setup");
    EXPECT_EQ(f.Command2[39]->text(), "Setup");

    // Slots hidden at start: 4-gauge positions 2-3 and 8-gauge positions 3-7 of pages 1-4.
    EXPECT_TRUE(kx::Visible(f.Label9[5]));
    EXPECT_FALSE(kx::Visible(f.Label9[6]));
    EXPECT_FALSE(kx::Visible(f.Command1[7]));
    EXPECT_TRUE(kx::Visible(f.Label9[2]));
    EXPECT_TRUE(kx::Visible(f.Combo1));
    EXPECT_FALSE(kx::Visible(f.Combo2));
    EXPECT_FALSE(kx::Visible(f.Combo5));

    EXPECT_EQ(f.lblyesno->text(), "NO");
    EXPECT_EQ(f.lblVIN->text(), "NOT DETECTED");
    EXPECT_EQ(f.cmdConnect->text(), "CLICK HERE TO CONNECT");
    EXPECT_EQ(f.windowTitle(), kStandardTitle);
    EXPECT_TRUE(appHelpFile.endsWith("/Korvexa.hlp"));
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
}

TEST_F(StartupTest, MenuCaptionsAndShortcutKeys) {
    startProgram();
    form1& f = theform1();
    struct Entry {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    };
    const Entry entries[] = {
        {f.mnuFile->menuAction(), "&File", {}},
        {f.mnuOpenCFG, "&Open Config File", {}},
        {f.mnuNewConfig, "&Close Config File", {}},
        {f.mnuSaveCFG, "&Save Config File", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {f.mnuPrint, "&Print", {}},
        {f.mnuExit, "E&xit", {}},
        {f.mnuPage->menuAction(), "&Page", {}},
        {f.mnuAddItem, "Add Item              (Insert)", {}},
        {f.mnuDeleteItems, "Delete Item          (Delete)", {}},
        {f.mnuConfigItem, "Configure Item", {}},
        {f.mnuDTCcodes, "Diagnostic &Trouble Codes", QKeySequence(Qt::Key_F5)},
        {f.mnuFreezeFrameData, "&Freeze Frame Data", QKeySequence(Qt::Key_F6)},
        {f.mnuSelect->menuAction(), "&Select", {}},
        {f.mnuStatus, "Status", {}},
        {f.mnuTable->menuAction(), "Tables", {}},
        {f.mnuGauges->menuAction(), "Gauges", {}},
        {f.mnuGraphs->menuAction(), "Graphs", {}},
        {f.mnuUserID5Ga, "User ID 5", {}},
        {f.mnuDTCs, "Trouble Codes", {}},
        {f.mnuLog->menuAction(), "&Log", {}},
        {f.mnuLogFile, "&Create Log File", {}},
        // "Space" is caption text: the key handler owns the Space bar.
        {f.mnuStartStop, "&Start/Stop               Space", {}},
        {f.mnuOpenLog, "&Open Log File For Playback", {}},
        {f.mnuLogToComma, "Export To Comma Delimited File", {}},
        {f.mnuOptions->menuAction(), "&Options", {}},
        {f.mnuConnected, "Connect To Vehicle", QKeySequence(Qt::Key_F8)},
        {f.mnuSetComPort, "&Select COM Port", {}},
        {f.mnuClearDTCandMIL, "&Clear DTC's and MIL", {}},
        {f.mnuEnglishorMetric, "&English/Metric   (Change All Parameters)", {}},
        {f.mnuChangeTabName, "Change &Tab Name", {}},
        {f.mnuHelp->menuAction(), "&Help", {}},
        {f.mnuProgramHelp, "&Program Help", QKeySequence(Qt::Key_F1)},
        {f.mnuItemHelp, "&Item Help", QKeySequence(Qt::Key_F2)},
        {f.mnuAbout, "&About", {}},
        {f.mnuChoose->menuAction(), "Choose", {}},
        {f.mnuDigitalGauge, "Digital Gauge  (default)", {}},
        {f.mnuChoose3->menuAction(), "Choose3", {}},
        {f.mnuItemList->menuAction(), "Add Items", {}},
        {f.mnu2Choose->menuAction(), "Choose2", {}},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.action->text(), e.caption) << e.action->objectName().toStdString();
        EXPECT_EQ(e.action->shortcut(), e.shortcut) << e.action->objectName().toStdString();
    }
}

TEST_F(StartupTest, WithoutStateFileTheLastFilesAreEmpty) {
    startProgram();
    EXPECT_EQ(lastLOGfile, "");
    EXPECT_EQ(lastCFGfile, "");
    EXPECT_EQ(lastVIN, "");
    EXPECT_EQ(theform1().CFGfile, "");
}

TEST_F(StartupTest, StateFileLinesAreTakenAsWritten) {
    writeStateFile({"anything at all", "/logs/run 1.kxl", "/cfg/my car.kxc", "1FTPW14V88KA12345"});
    startProgram();
    EXPECT_EQ(lastLOGfile, "/logs/run 1.kxl");
    EXPECT_EQ(lastCFGfile, "/cfg/my car.kxc");
    EXPECT_EQ(theform1().CFGfile, "/cfg/my car.kxc");
    EXPECT_EQ(lastVIN, "1FTPW14V88KA12345");
}

// A damaged state file is no remembered configuration: the lines it lacks
// are empty, a file that cannot be read at all remembers nothing. Start-up
// completes, a connect works and the next save of the state file replaces it.
class DamagedStateFileTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        quorin.setHandler(DISPID_GetVIN, [](std::vector<kxauto::Arg>& a) {
            kxtest::FakeQuorin::fillList(a[0].ref, {kVin.toStdU16String()});
            return kxauto::MethodResult{0, S_OK};
        });
        quorin.setHandler(DISPID_GetSupported, [](std::vector<kxauto::Arg>& a) {
            std::vector<std::u16string> list;
            for (const char* s : {"16842764", "-2147483648", "Engine Speed", "RPM", "1", "1"})
                list.push_back(QString::fromLatin1(s).toStdU16String());
            list.resize(list.size() + 6);
            kxtest::FakeQuorin::fillList(a[0].ref, list);
            return kxauto::MethodResult{1, S_OK};
        });
        quorin.setHandler(DISPID_GetModuleInfo, [](std::vector<kxauto::Arg>& a) {
            kxtest::FakeQuorin::fillList(a[0].ref, {u"MODULE INFO"});
            return kxauto::MethodResult{};
        });
    }
    void TearDown() override {
        QFile::setPermissions(statePath(), QFile::ReadOwner | QFile::WriteOwner);
        ProgramTest::TearDown();
    }
    static QString statePath() { return kx::stateFile(QStringLiteral("Korvexa.KXD")); }
    static void writeBytes(const QByteArray& bytes) {
        QFile f(statePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Start-up ran to its end; then a connect to the car, which saves the
    // state file anew.
    void startsAndConnects() {
        startProgram();
        form1& f = theform1();
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0) << ui->last(UiCallKind::MsgBox).text.toStdString();
        EXPECT_EQ(kx::twipsWidth(&f), screenWidth);  // the layout for the screen
        EXPECT_EQ(tabnames[14], "User ID 5");
        EXPECT_EQ(f.Label9[16]->text(), "Press (F8) to connect");
        EXPECT_FALSE(f.mnuItemHelp->isEnabled());
        EXPECT_EQ(f.SSTab1->Tab(), 0);

        f.mnuConnected->trigger();
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0) << ui->last(UiCallKind::MsgBox).text.toStdString();
        EXPECT_EQ(f.lblyesno->text(), "YES");
        EXPECT_EQ(f.lblVIN->text(), kVin);
        EXPECT_EQ(pidcnt, 1);
        EXPECT_FALSE(kx::Visible(&theForm15()));

        const QFileInfo saved(statePath());
        EXPECT_TRUE(saved.isFile());
        EXPECT_TRUE(saved.isReadable());
        const QStringList lines = kx::readLines(statePath());
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], "Version 1.11");
        EXPECT_EQ(lines[3], kVin);
    }

    static inline const QString kVin = QStringLiteral("1G1JC5444R7252367");
};

TEST_F(DamagedStateFileTest, MissingLinesAreEmpty) {
    const struct {
        const char* text;
        const char* log;
        const char* cfg;
    } cases[] = {
        {"", "", ""},
        {"Version 1.11\r\n", "", ""},
        {"Version 1.11\r\n/logs/a.kxl\r\n", "/logs/a.kxl", ""},
        {"Version 1.11\n/logs/a.kxl\n/cfg/a.kxc", "/logs/a.kxl", "/cfg/a.kxc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(c.text);
        const StateFileLines read = readstatefile();
        EXPECT_EQ(read.logFile, c.log);
        EXPECT_EQ(read.configFile, c.cfg);
        EXPECT_EQ(read.vin, "");
    }
    // Start-up takes them so.
    writeBytes("Version 1.11\r\n/logs/a.kxl\r\n");
    startsAndConnects();
    EXPECT_EQ(lastLOGfile, "/logs/a.kxl");
    EXPECT_EQ(lastCFGfile, "");
    EXPECT_EQ(lastVIN, "");
}

TEST_F(DamagedStateFileTest, RandomBytes) {
    QByteArray bytes;
    uint32_t x = 2463534242u;
    for (int i = 0; i < 3000; ++i) {  // xorshift: line ends, NULs, invalid UTF-8 and all
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xFF));
    }
    writeBytes(bytes);
    startsAndConnects();
}

TEST_F(DamagedStateFileTest, AnEmptyFolderInItsPlace) {
    ASSERT_TRUE(QDir().mkdir(statePath()));
    startsAndConnects();
    EXPECT_EQ(lastLOGfile, "");
    EXPECT_EQ(theform1().CFGfile.isEmpty(), true);
}

// A file this user may not read remembers nothing; the connect's save
// replaces it. Root is held to the permission bits as anyone else.
TEST_F(DamagedStateFileTest, UnreadableForThisUser) {
    writeBytes("Version 1.11\r\n/logs/a.kxl\r\n/cfg/a.kxc\r\nOLDVIN\r\n");
    ASSERT_TRUE(QFile::setPermissions(statePath(), QFileDevice::WriteOwner));
    const kxtest::PermissionBitsHold permissions;
    ASSERT_FALSE(QFile(statePath()).open(QIODevice::ReadOnly)) << "the state file is readable all the same";
    startsAndConnects();
    EXPECT_EQ(lastLOGfile, "");
    EXPECT_EQ(lastCFGfile, "");
    EXPECT_EQ(lastVIN, "");
}

// A state file naming a file that is no configuration (too short to hold a
// VIN line): nothing is loaded, the connect scans the car.
TEST_F(DamagedStateFileTest, NamesAFileThatIsNoConfiguration) {
    const QString empty = home.filePath(QStringLiteral("empty.kxc"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    writeStateFile({"Version 1.11", "", empty, kVin});
    startsAndConnects();
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 1);
}

// A pipe in the state file's place holds nothing; a pipe, a device or a
// folder that the state file names as the last configuration is not read:
// start-up and the connect run through on the car's catalogue.
TEST_F(DamagedStateFileTest, APipeADeviceOrAFolderIsNotRead) {
    ASSERT_EQ(mkfifo(QFile::encodeName(statePath()).constData(), 0600), 0);
    startsAndConnects();
    EXPECT_EQ(lastLOGfile, "");
    EXPECT_EQ(lastCFGfile, "");
    theform1().mnuConnected->trigger();  // disconnect

    const QString fifo = home.filePath(QStringLiteral("pipe.kxc"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = home.filePath(QStringLiteral("folder.kxc"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& cfg : {fifo, QStringLiteral("/dev/zero"), folder}) {
        SCOPED_TRACE(cfg.toStdString());
        writeStateFile({"Version 1.11", "", cfg, kVin});
        connectedonce = false;  // the first connect of a run reads the state file
        quorin.clearCalls();
        ui->clear();
        startsAndConnects();
        EXPECT_EQ(lastCFGfile, cfg);
        EXPECT_EQ(theform1().windowTitle(), kStandardTitle);  // nothing loaded
        theform1().mnuConnected->trigger();  // disconnect
    }
}

// A remembered configuration that is there but cannot be read is told at
// start-up in the program's error box, by its name (as the bytes it is) and
// why; it stays remembered and the state file as it was. The connect then
// goes on without it, on the car's catalogue.
struct UnreadableCase {
    const char* what;
    QByteArray name;  // in the program folder unless absolute
    std::function<bool(const QByteArray& path)> make;
    const char* reason;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.what; }

class UnreadableRememberedConfigurationTest : public DamagedStateFileTest,
                                              public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableRememberedConfigurationTest, IsToldAtStartAndStaysRemembered) {
    const UnreadableCase& c = GetParam();
    const QByteArray path = c.name.startsWith('/') ? c.name : QFile::encodeName(home.path()) + "/" + c.name;
    if (c.make) {
        ASSERT_TRUE(c.make(path));
    }
    const QByteArray state = "Version 1.11\r\n/logs/a.kxl\r\n" + path + "\r\n" + kVin.toUtf8() + "\r\n";
    writeBytes(state);
    // Root is held to the permission bits as anyone else.
    const kxtest::PermissionBitsHold permissions;
    startProgram();

    ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
    const kx::UiCall box = ui->last(UiCallKind::MsgBox);
    EXPECT_EQ(box.title, kx::kErrorTitle);
    EXPECT_TRUE(box.text.startsWith("An error has occured running Korvexa\u00AE for Windows."))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith("with the error code 75 - 75 Path/File access error\n\n" +
                                  QString::fromUtf8(path) + QLatin1String(c.reason)))
        << box.text.toStdString();
    EXPECT_EQ(kx::fileNameBytes(lastCFGfile), path);
    EXPECT_EQ(kx::fileNameBytes(theform1().CFGfile), path);
    EXPECT_EQ(lastLOGfile, "/logs/a.kxl");
    EXPECT_EQ(lastVIN, kVin);
    QFile saved(statePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), state);

    theform1().mnuConnected->trigger();
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 1);
    EXPECT_EQ(theform1().lblyesno->text(), "YES");
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnreadableRememberedConfigurationTest,
    ::testing::Values(
        UnreadableCase{"APipe", "pipe.kxc", [](const QByteArray& p) { return mkfifo(p.constData(), 0600) == 0; },
                       " is a named pipe, not a file"},
        UnreadableCase{"AFolder", "folder.kxc", [](const QByteArray& p) { return mkdir(p.constData(), 0700) == 0; },
                       " is a folder"},
        UnreadableCase{"ADevice", "/dev/zero", {}, " is a device, not a file"},
        UnreadableCase{"NoReadAccess", "locked.kxc",
                       [](const QByteArray& p) {
                           const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL, 0200);
                           return fd >= 0 && ::close(fd) == 0;
                       },
                       ": permission denied"},
        UnreadableCase{"APipeWhoseNameIsNotUtf8", "pipe\xE9\xFF.kxc",
                       [](const QByteArray& p) { return mkfifo(p.constData(), 0600) == 0; },
                       " is a named pipe, not a file"}),
    [](const auto& info) { return std::string(info.param.what); });

// A remembered configuration whose name is not UTF-8 is the file of that
// name: start-up says nothing of it, the first connect loads it instead of
// scanning the car, and the state file keeps the name as the bytes it is.
TEST_F(DamagedStateFileTest, ARememberedConfigurationWhoseNameIsNotUtf8IsLoaded) {
    for (int r = 0; r < 3; ++r) supportedarr[r][0] = QString::number(16842752 + r);
    const QByteArray configuration = encodeConfigSection(captureConfig(), kVin, {}, true);
    for (auto& row : supportedarr)
        for (auto& cell : row) cell.clear();
    const QByteArray path = QFile::encodeName(home.path()) + "/caf\xE9 \xFF.kxc";
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, configuration.constData(), size_t(configuration.size())), configuration.size());
        ::close(fd);
    }
    const QByteArray state = "Version 1.11\r\n\r\n" + path + "\r\n" + kVin.toUtf8() + "\r\n";
    writeBytes(state);
    startProgram();
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0) << ui->last(UiCallKind::MsgBox).text.toStdString();
    EXPECT_EQ(kx::fileNameBytes(lastCFGfile), path);

    form1& f = theform1();
    f.mnuConnected->trigger();
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0) << ui->last(UiCallKind::MsgBox).text.toStdString();
    EXPECT_EQ(f.lblyesno->text(), "YES");
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 0);
    EXPECT_EQ(pidcnt, 3);
    EXPECT_EQ(supportedarr[2][0], QString::number(16842752 + 2));
    EXPECT_EQ(kx::fileNameBytes(f.CFGfile), path);
    QFile saved(statePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), state);
}

// A folder that holds something is left alone: the save says it cannot write
// the state file, start-up and the connect go on.
TEST_F(DamagedStateFileTest, AFolderHoldingFilesIsKept) {
    ASSERT_TRUE(QDir().mkdir(statePath()));
    {
        QFile f(statePath() + QStringLiteral("/keep.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    startProgram();
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    theform1().mnuConnected->trigger();
    EXPECT_EQ(theform1().lblyesno->text(), "YES");
    ASSERT_GE(ui->count(UiCallKind::MsgBox), 1);
    for (const kx::UiCall& box : ui->callsOf(UiCallKind::MsgBox))
        EXPECT_TRUE(box.text.contains(" with the error code M3 - 15 - ")) << box.text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(statePath() + QStringLiteral("/keep.txt")));
}

// The Status tab's spacing unit: Label2's height / 2 up to a font height of 16,
// / 2.5 from 17 on; the layout's readout size follows the procedure chosen.
struct FontCase {
    int height;
    double unitDivisor;
    double readoutSize;  // at a screen of 11520 twips
};

class FontSwitchTest : public kxtest::ProgramTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontSwitchTest, ChoosesLayoutAndSpacing) {
    fontHeight = GetParam().height;
    startProgram();
    form1& f = theform1();
    EXPECT_EQ(fontmetrics.tmHeight, GetParam().height);
    EXPECT_EQ(digitalsize, GetParam().readoutSize);
    EXPECT_DOUBLE_EQ(digitalsize8, GetParam().readoutSize * 0.7);
    EXPECT_EQ(digitalfont, "Arial Narrow");
    const double u = kx::twipsHeight(f.Label2) / GetParam().unitDivisor;
    // Label14 sits 5 units below Label2, the connect button 17 units.
    const double px = kx::twipsPerPixel();
    EXPECT_NEAR(kx::twipsTop(f.Label14) - kx::twipsTop(f.Label2), 5 * u, px);
    EXPECT_NEAR(kx::twipsTop(f.cmdConnect) - kx::twipsTop(f.Label2), 17 * u, px);
    // Every caption ends at the middle, its value starts there.
    const double mid = std::floor(screenWidth / 2);
    EXPECT_NEAR(kx::twipsLeft(f.lblyesno), mid, px);
    EXPECT_NEAR(kx::twipsLeft(f.Label15) + kx::twipsWidth(f.Label15), mid, px);
    EXPECT_EQ(kx::twipsTop(f.lblyesno), kx::twipsTop(f.Label15));
    EXPECT_EQ(kx::twipsLeft(&f), 0);
}

INSTANTIATE_TEST_SUITE_P(Heights, FontSwitchTest,
                         ::testing::Values(FontCase{16, 2.0, 55}, FontCase{17, 2.5, 65}),
                         [](const auto& info) { return "Height" + std::to_string(info.param.height); });

}  // namespace
