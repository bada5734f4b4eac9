// The configuration commands inside the program: Open with its checks and
// fallback, Close with and without the save prompt, Save and its failure, and
// the state file.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "korvexa/files/config/config_commands.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form6.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/gauges_model.h"
#include "korvexa/model/graphs_model.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"
#include "tests/support/file_permissions.h"
#include "tests/support/program_fixture.h"

#include <sys/stat.h>

using namespace korvexa;

namespace {

const QString kVin = QStringLiteral("1G1JC5444R7252367");
const QString kOtherVin = QStringLiteral("1FTRX18W1XKA12345");

class ConfigCommandsTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        quorin.setDecoder([](const kxtest::FakeQuorin::Conversion& c) {
            return kxtest::FakeQuorin::Decoded{0, {QString::number(c.code).toStdU16String(), u"1", u"Speed", u"MPH",
                                                   u"12", u"raw", u"", u"", u"", u""}};
        });
        QFile::remove(stateFile());
        ui->clear();
    }

    static QString stateFile() { return kx::stateFile(QStringLiteral("Korvexa.KXD")); }
    QString path(const QString& name) const { return QDir(home.path()).filePath(name); }

    // A configuration for the VIN with one table item and named pages.
    QString writeConfig(const QString& name, const QString& vin, const QString& page) {
        form1& f = theform1();
        const QString shown = f.lblVIN->text();
        f.lblVIN->setText(vin);
        tabnames[0] = page;
        tableitems[0][0][0] = QStringLiteral("13");
        tablecells[0][0][0] = QStringLiteral("13");
        GaugesPerPage[0] = 4;
        const QString p = path(name);
        EXPECT_TRUE(saveConfigFile(p));
        f.lblVIN->setText(shown);
        return p;
    }

    // Something on screen that a close or load would change.
    void fillScreen() {
        form1& f = theform1();
        tabnames[0] = QStringLiteral("On screen");
        tableitems[2][4][0] = QStringLiteral("12");
        f.MSHFlexGrid1[4]->setTextMatrix(4, 0, QStringLiteral("Engine RPM"));
        f.CFGfile = QStringLiteral("/cfg/current.kxc");
        f.setWindowTitle(QStringLiteral("CURRENT"));
    }

    void expectScreenUntouched() {
        form1& f = theform1();
        EXPECT_EQ(tabnames[0], QStringLiteral("On screen"));
        EXPECT_EQ(tableitems[2][4][0], QStringLiteral("12"));
        EXPECT_EQ(f.MSHFlexGrid1[4]->TextMatrix(4, 0), QStringLiteral("Engine RPM"));
        EXPECT_EQ(f.CFGfile, QStringLiteral("/cfg/current.kxc"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("CURRENT"));
        EXPECT_FALSE(QFile::exists(stateFile()));  // no close ran
    }

    static QStringList stateLines() {
        QFile f(stateFile());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        EXPECT_TRUE(all.endsWith("\r\n"));
        QStringList lines = QString::fromUtf8(all).split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
};

TEST_F(ConfigCommandsTest, OpenLoadsEveryPageAndNamesTheFile) {
    form1& f = theform1();
    f.lblVIN->setText(kVin);
    // A page name with characters Windows-1252 holds at 0x80 to 0x9F.
    const QString engine = QStringLiteral("Engine \u2013 \u20AC\u2122");
    const QString file = writeConfig(QStringLiteral("trip.kxc"), kVin, engine);
    fillScreen();
    cfgchanged = true;  // not connected: no question
    f.SSTab1->setTab(2);
    ui->answerFileDialog(QStringLiteral("*.kxc"), file);

    f.mnuOpenCFG_Click();

    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    const kx::UiCall& dlg = ui->last(kx::UiCallKind::FileDialog);
    EXPECT_FALSE(dlg.flag);
    EXPECT_EQ(dlg.extra, QStringLiteral("Config Files (*.kxc)|*.kxc"));
    EXPECT_EQ(dlg.number, 42);
    EXPECT_FALSE(theForm6().CommonDialog1.CancelError);
    // Loaded and shown; the earlier page model is gone.
    EXPECT_EQ(tabnames[0], engine);
    EXPECT_EQ(f.SSTab3->TabCaption(0), engine);
    EXPECT_EQ(f.mnuUserID1->text(), engine);
    EXPECT_EQ(tablecells[0][0][1], QStringLiteral("Speed"));
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 0), QStringLiteral("Speed"));
    // No value before a reading: the file holds none.
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 1), QString());
    EXPECT_EQ(tableitems[2][4][0], QString());
    EXPECT_EQ(f.MSHFlexGrid1[4]->TextMatrix(4, 0), QString());
    EXPECT_FALSE(haltflag);
    EXPECT_EQ(f.SSTab1->Tab(), 0);
    EXPECT_FALSE(SuppressSavePrompt);
    EXPECT_EQ(f.windowTitle(), file.toUpper() + QStringLiteral("   ") + kStandardTitle);
    EXPECT_EQ(CurrentConfigFile, file);
    EXPECT_EQ(f.CFGfile, file);
    // The state file names the file opened, for the next start.
    EXPECT_EQ(stateLines(), (QStringList{QStringLiteral("Version 1.11"), QString(), file, kVin}));
}

TEST_F(ConfigCommandsTest, RefusedOrCancelledOpenChangesNothing) {
    form1& f = theform1();
    QFile bad(path(QStringLiteral("bad.kxc")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("Version 0.92\r\n1G1JC5444R7252367\r\n");
    bad.close();
    fillScreen();
    kxtest::setConnection(korvexa::Connection::Connected);
    cfgchanged = true;

    // Cancel: no close, no question, the logging request is dropped.
    f.startlogging = true;
    f.mnuOpenCFG_Click();
    EXPECT_TRUE(f.stoplogging);
    EXPECT_FALSE(f.startlogging);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    expectScreenUntouched();

    // Invalid files: an unknown version, and files saved by the program whose
    // version line was changed to one that does not fit the body (read with
    // it, the body would be out of step): the message, and nothing closed or
    // asked; the live loop carries on.
    const QString saved = writeConfig(QStringLiteral("saved.kxc"), kVin, QStringLiteral("Saved"));
    fillScreen();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray body = file.readAll().mid(12);
    file.close();
    for (const char* version : {"Version 1.00", "Version 1.03"}) {
        QFile changed(path(QString::fromLatin1(version).right(4) + QStringLiteral(".kxc")));
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
        changed.write(QByteArray(version) + body);
    }
    // Bytes added after the last record of a sound file, and a page name
    // that holds a byte Windows-1252 leaves undefined (no character).
    for (const int extra : {1, 12}) {
        QFile longer(path(QStringLiteral("plus%1.kxc").arg(extra)));
        ASSERT_TRUE(longer.open(QIODevice::WriteOnly));
        longer.write(QByteArray("Version 1.11") + body + QByteArray(extra, '\0'));
    }
    const QString undefinedByte = path(QStringLiteral("undefined.kxc"));
    {
        QByteArray bytes = QByteArray("Version 1.11") + body;
        const qsizetype name = bytes.indexOf(QByteArray("\x05Saved"));
        ASSERT_GT(name, 0);
        bytes[name + 2] = char(0x81);
        QFile undefined(undefinedByte);
        ASSERT_TRUE(undefined.open(QIODevice::WriteOnly));
        undefined.write(bytes);
    }
    // The message names the file and why, after a blank line.
    const struct {
        QString name;
        const char* reason;
    } invalid[] = {
        {bad.fileName(), ": its first line is none of the versions of a configuration this program reads"},
        // Read with 2-byte integers, the texts come where the item records are.
        {path(QStringLiteral("1.00.kxc")),
         ": its configuration is damaged: a text in the units of the graphs holds unprintable characters"},
        // Read without the module lines, the integers begin with their bytes.
        {path(QStringLiteral("1.03.kxc")),
         ": its configuration is damaged: it holds 821773 in the automatic scaling of the graphs, beyond any "
         "number stored there"},
        {path(QStringLiteral("plus1.kxc")),
         ": 1 byte follows the last record of its configuration, where a configuration file ends"},
        {path(QStringLiteral("plus12.kxc")),
         ": 12 bytes follow the last record of its configuration, where a configuration file ends"},
        {undefinedByte, ": its configuration is damaged: a text in the page names holds unprintable characters"},
    };
    for (const auto& [name, reason] : invalid) {
        SCOPED_TRACE(name.toStdString());
        ui->clear();
        CurrentConfigFile = QStringLiteral("/cfg/current.kxc");
        haltflag = false;
        ui->answerFileDialog(QStringLiteral("*.kxc"), name);
        f.mnuOpenCFG_Click();
        EXPECT_FALSE(haltflag);
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text.toStdString(),
                  (QStringLiteral("Invalid configuration file\n\n") + name + QString::fromUtf8(reason)).toStdString());
        EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, QStringLiteral("Configuration file invalid"));
        expectScreenUntouched();
        for (int t = 0; t < 5; ++t) EXPECT_EQ(f.SSTab3->TabCaption(t), QStringLiteral("User ID %1").arg(t + 1));
        EXPECT_TRUE(cfgchanged);
        EXPECT_EQ(CurrentConfigFile, QStringLiteral("/cfg/current.kxc"));
    }

    // A file that does not exist: the run-time error message with the name
    // and the reason, nothing closed.
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.kxc"), path(QStringLiteral("missing.kxc")));
    f.mnuOpenCFG_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox).text.contains(QStringLiteral("error code 9 - 53 ")));
    EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox)
                    .text.endsWith(QStringLiteral("\n\n") + path(QStringLiteral("missing.kxc")) +
                                   QStringLiteral(": no such file or directory")));
    expectScreenUntouched();
}

// A pipe, a device or a folder chosen in the Open dialog is refused at once
// with the message for a file that cannot be opened, its name and what it
// is; nothing is closed, and the program does not wait on the pipe or read
// the device.
TEST_F(ConfigCommandsTest, ANameThatIsNoRegularFileIsRefusedAtOnce) {
    form1& f = theform1();
    const QString fifo = path(QStringLiteral("pipe.kxc"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = path(QStringLiteral("folder.kxc"));
    ASSERT_TRUE(QDir().mkdir(folder));
    fillScreen();
    const struct {
        QString name;
        const char* reason;
    } cases[] = {
        {fifo, " is a named pipe, not a file"},
        {QStringLiteral("/dev/zero"), " is a device, not a file"},
        {folder, " is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ui->clear();
        haltflag = false;
        ui->answerFileDialog(QStringLiteral("*.kxc"), c.name);
        f.mnuOpenCFG_Click();
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        const QString text = ui->last(kx::UiCallKind::MsgBox).text;
        EXPECT_TRUE(text.contains(QStringLiteral("error code 9 - 75 Path/File access error\n\n") + c.name +
                                  QLatin1String(c.reason)))
            << text.toStdString();
        EXPECT_FALSE(haltflag);
        expectScreenUntouched();
    }
}

TEST_F(ConfigCommandsTest, OtherVehicleWhileConnectedFallsBackOnce) {
    form1& f = theform1();
    kxtest::setConnection(korvexa::Connection::Connected);
    f.lblVIN->setText(kVin);
    globVIN = kVin;
    const QString mine = writeConfig(QStringLiteral("mine.kxc"), kVin, QStringLiteral("Mine"));
    const QString other = writeConfig(QStringLiteral("other.kxc"), kOtherVin, QStringLiteral("Other"));

    // No earlier configuration: one message, the screen as it was.
    fillScreen();
    ui->answerFileDialog(QStringLiteral("*.kxc"), other);
    f.mnuOpenCFG_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text, QStringLiteral("Configuration does not match vehicle"));
    expectScreenUntouched();
    EXPECT_EQ(f.lblVIN->text(), kVin);

    // Two Opens, the second for another vehicle: the first file comes back.
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.kxc"), mine);
    f.mnuOpenCFG_Click();
    ASSERT_EQ(tabnames[0], QStringLiteral("Mine"));
    tabnames[0] = QStringLiteral("Edited");
    ui->answerFileDialog(QStringLiteral("*.kxc"), other);
    f.mnuOpenCFG_Click();
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(tabnames[0], QStringLiteral("Mine"));
    EXPECT_EQ(CurrentConfigFile, mine);
    EXPECT_EQ(PreviousConfigFile, mine);
    EXPECT_EQ(f.windowTitle(), mine.toUpper() + QStringLiteral("   ") + kStandardTitle);
    // The file loaded in the end is the one the next start remembers.
    EXPECT_EQ(stateLines().value(2), mine);
}

// Graph axes store their unit text but no units flag: a load takes each
// axis's flag from its text, so the values drawn are in the label's units.
class GraphUnitsLoadTest : public ConfigCommandsTest {
protected:
    static constexpr int32_t kSpeed = 17825805;     // MPH or km/h
    static constexpr int32_t kThrottle = 17825809;  // % in both

    void SetUp() override {
        ConfigCommandsTest::SetUp();
        quorin.setDecoder([](const kxtest::FakeQuorin::Conversion& c) {
            const bool speed = c.code == kSpeed;
            return kxtest::FakeQuorin::Decoded{
                0, {QString::number(c.code).toStdU16String(), u"1", speed ? u"Vehicle Speed" : u"Throttle",
                    speed ? (c.units ? u"MPH" : u"km/h") : u"%", u"12", u"30", u"", u"", u"", u""}};
        });
    }

    static void axis(int slot, int32_t item, const char* unit, double flag) {
        graphnames[slot] = QStringLiteral("Axis %1").arg(slot);
        graphitems[slot / 4][slot % 4][0] = QString::number(item);
        graphunits[slot] = QLatin1String(unit);
        graphengmet[slot] = flag;
    }
};

TEST_F(GraphUnitsLoadTest, OpenTakesEachAxisFlagFromItsUnitText) {
    form1& f = theform1();
    f.lblVIN->setText(kVin);
    axis(0, kSpeed, "km/h", 0.0);
    axis(1, kSpeed, "MPH", 1.0);
    axis(2, kThrottle, "%", 0.0);  // the same text in both units: English
    axis(11, kSpeed, "km/h", 0.0);
    const QString file = writeConfig(QStringLiteral("units.kxc"), kVin, QStringLiteral("Graphs"));
    // Flags that a loaded file must not inherit, a metric axis left without an item.
    for (double& flag : graphengmet) flag = 0.0;
    graphengmet[11] = 1.0;

    ui->answerFileDialog(QStringLiteral("*.kxc"), file);
    f.mnuOpenCFG_Click();

    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    for (int s = 0; s < kGraphSlots; ++s) EXPECT_EQ(graphengmet[s], s == 0 || s == 11 ? 0.0 : 1.0) << s;
    EXPECT_EQ(graphunits[0], QStringLiteral("km/h"));
    EXPECT_EQ(graphunits[1], QStringLiteral("MPH"));
    // The Graph Configure dialog, filled from the first page, says so too.
    const Form5& d = theForm5();
    EXPECT_TRUE(d.Metric[0]->isChecked());
    for (int a : {1, 2, 3}) EXPECT_TRUE(d.English[a]->isChecked()) << a;
}

TEST_F(ConfigCommandsTest, CloseAsksOnlyWhenChangedAndConnected) {
    form1& f = theform1();
    f.lblVIN->setText(kVin);
    const QString saveTo = path(QStringLiteral("asked.kxc"));

    // Changed and connected: Yes saves through the dialog, then the close goes on.
    fillScreen();
    tabnames[0] = QStringLiteral("Kept");
    gauge4type[3] = 2;
    GaugesPerPage[1] = 8;
    graphminmax[5] = 10;
    f.SSTab2->setTabCaption(0, QStringLiteral("Kept"));
    kx::setVisible(f.Tachometer[3], true);
    kxtest::setConnection(korvexa::Connection::Connected);
    cfgchanged = true;
    ui->answerMsgBox(QStringLiteral("Configuration Change"), kx::vbYes);
    ui->answerFileDialog(QStringLiteral("*.kxc"), saveTo);
    f.mnuNewConfig_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text,
              QStringLiteral("The configuration has changed, do you wish to save it?"));
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, QStringLiteral("Configuration Change"));
    EXPECT_TRUE(QFile::exists(saveTo));
    EXPECT_FALSE(cfgchanged);
    // Closed: the empty page model of a fresh start.
    EXPECT_EQ(tableitems[2][4][0], QString());
    EXPECT_EQ(f.MSHFlexGrid1[4]->TextMatrix(4, 0), QString());
    EXPECT_EQ(GaugesPerPage[1], 4);
    EXPECT_EQ(gauge4type[3], 0);
    EXPECT_EQ(gauge4engmet[3], 1.0);
    EXPECT_EQ(tableengmet[4][25], 1.0);
    EXPECT_EQ(graphminmax[5], -9999);
    EXPECT_FALSE(kx::Visible(f.Tachometer[3]));
    EXPECT_TRUE(kx::Visible(f.Label9[3]));
    EXPECT_EQ(f.SSTab2->TabCaption(0), QStringLiteral("User ID 1"));
    EXPECT_EQ(tabnames[0], QStringLiteral("Kept"));
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 0), QStringLiteral("Click (Setup) to add parameters"));
    EXPECT_TRUE(haltflag);
    EXPECT_EQ(f.windowTitle(), kStandardTitle);
    EXPECT_TRUE(f.CFGfile.isEmpty());
    EXPECT_EQ(stateLines().value(2), QString());

    // Suppressed, or not connected: no question, whatever cfgchanged holds.
    ui->clear();
    cfgchanged = true;
    SuppressSavePrompt = true;
    f.mnuNewConfig_Click();
    SuppressSavePrompt = false;
    kxtest::setConnection(korvexa::Connection::None);
    f.mnuNewConfig_Click();
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_TRUE(cfgchanged);
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 0), QStringLiteral("Press (F8) to connect"));
}

// Closing from a table page other than the first shows the Status tab with
// its connect button, connected or not.
TEST_F(ConfigCommandsTest, CloseFromAnotherTablePageShowsTheStatusTabWithItsButton) {
    form1& f = theform1();
    for (const korvexa::Connection state : {korvexa::Connection::None, korvexa::Connection::Connected}) {
        SCOPED_TRACE(int(state));
        kxtest::setConnection(korvexa::Connection::None);  // no live loop on the way
        f.SSTab1->setTab(1);
        f.SSTab3->setTab(2);
        ASSERT_FALSE(kx::Visible(f.cmdConnect));
        kxtest::setConnection(state);
        cfgchanged = false;
        f.mnuNewConfig_Click();
        EXPECT_EQ(f.SSTab1->Tab(), 0);
        EXPECT_EQ(f.SSTab3->Tab(), 0);
        EXPECT_TRUE(kx::Visible(f.cmdConnect));
    }
    kxtest::setConnection(korvexa::Connection::None);
}

// Closing from a data page ends on the Status tab, where the Page menu's item
// commands have nothing to act on: the page switches of the close leave them
// off, connected or playing a log.
TEST_F(ConfigCommandsTest, CloseLeavesThePageItemCommandsOffOnTheStatusTab) {
    form1& f = theform1();
    const struct {
        const char* what;
        int mainTab;
        kx::SSTab* pages;
        korvexa::Connection state;
        bool playback;
    } cases[] = {
        {"table page, connected", 1, f.SSTab3, korvexa::Connection::Connected, false},
        {"gauge page, connected", 2, f.SSTab2, korvexa::Connection::Connected, false},
        {"graph page, connected", 3, f.SSTab4, korvexa::Connection::Connected, false},
        {"table page, playing a log", 1, f.SSTab3, korvexa::Connection::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kxtest::setConnection(korvexa::Connection::None);  // no live loop on the way
        korvexa::PlaybackMode = c.playback;
        f.lbllogname->setText(c.playback ? QStringLiteral("trip.kxl") : QString());
        f.SSTab1->setTab(c.mainTab);
        c.pages->setTab(2);
        kxtest::setConnection(c.state);
        kx::setEnabled({f.mnuAddItem, f.mnuDeleteItems, f.mnuConfigItem}, true);
        cfgchanged = false;
        f.mnuNewConfig_Click();
        ASSERT_EQ(f.SSTab1->Tab(), 0);
        EXPECT_FALSE(f.mnuAddItem->isEnabled());
        EXPECT_FALSE(f.mnuDeleteItems->isEnabled());
        EXPECT_FALSE(f.mnuConfigItem->isEnabled());
    }
    kxtest::setConnection(korvexa::Connection::None);
}

// A name typed without an extension is saved as a .kxc file, so the Open
// dialog lists it; a name with an extension is kept.
TEST_F(ConfigCommandsTest, SaveToANameWithoutExtensionWritesAKxcFile) {
    form1& f = theform1();
    f.lblVIN->setText(kVin);
    for (const char* name : {"myconf", "myconf.cfg"}) {
        SCOPED_TRACE(name);
        const QString typed = path(QLatin1String(name));
        const QString saved = typed.contains(QLatin1Char('.')) ? typed : typed + QStringLiteral(".kxc");
        cfgchanged = true;
        ui->answerFileDialog(QStringLiteral("*.kxc"), typed);
        f.mnuSaveCFG_Click();
        EXPECT_TRUE(QFile::exists(saved));
        EXPECT_EQ(f.CFGfile, saved);
        EXPECT_FALSE(cfgchanged);
        EXPECT_TRUE(theForm6().CommonDialog1.DefaultExt.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("myconf"))));
}

TEST_F(ConfigCommandsTest, SaveWritesAndNamesTheFileOrReportsTheFailure) {
    form1& f = theform1();
    f.lblVIN->setText(kVin);
    globVIN = kVin;
    cfgchanged = true;
    f.CFGfile = QStringLiteral("/cfg/current.kxc");

    // Cancel: nothing changes.
    f.mnuSaveCFG_Click();
    EXPECT_TRUE(cfgchanged);
    EXPECT_EQ(f.CFGfile, QStringLiteral("/cfg/current.kxc"));
    EXPECT_FALSE(QFile::exists(stateFile()));
    const kx::UiCall dlg = ui->last(kx::UiCallKind::FileDialog);
    EXPECT_TRUE(dlg.flag);
    EXPECT_EQ(dlg.number, 42);

    // A folder that does not exist: reported, the configuration stays unsaved.
    ui->answerFileDialog(QStringLiteral("*.kxc"), path(QStringLiteral("no/such/x.kxc")));
    f.mnuSaveCFG_Click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, kx::kErrorTitle);
    EXPECT_TRUE(ui->last(kx::UiCallKind::MsgBox).text.contains(QStringLiteral("error code 5 - 75 ")));
    EXPECT_TRUE(cfgchanged);
    EXPECT_EQ(f.CFGfile, QStringLiteral("/cfg/current.kxc"));

    // Success.
    const QString file = path(QStringLiteral("saved.kxc"));
    ui->answerFileDialog(QStringLiteral("*.kxc"), file);
    f.mnuSaveCFG_Click();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("Version 1.11\r\n1G1JC5444R7252367\r\n"));
    EXPECT_FALSE(cfgchanged);
    EXPECT_EQ(f.CFGfile, file);
    EXPECT_EQ(f.windowTitle(), file.toUpper() + QStringLiteral("   ") + kStandardTitle);
    EXPECT_EQ(stateLines(), (QStringList{QStringLiteral("Version 1.11"), QString(), file, kVin}));
}

// A page name pasted with characters no one sees (a tab, a byte Windows-1252
// leaves undefined) is saved with "?" in their place: the file opens again
// with the name as it was otherwise.
TEST_F(ConfigCommandsTest, APageNameWithControlCharactersIsSavedSoThatItOpensAgain) {
    form1& f = theform1();
    f.lblVIN->setText(kVin);
    f.SSTab1->setTab(1);
    ui->answerInputBox(QStringLiteral("Enter New Tab Name"), QStringLiteral("Trip\t1 \u0081\u20AC"));
    f.mnuChangeTabName_Click();
    ASSERT_EQ(tabnames[0], QStringLiteral("Trip\t1 \u0081\u20AC"));
    const QString file = path(QStringLiteral("pasted.kxc"));
    ui->answerFileDialog(QStringLiteral("*.kxc"), file);
    f.mnuSaveCFG_Click();
    ASSERT_EQ(f.CFGfile, file);

    fillScreen();
    ui->clear();
    ui->answerFileDialog(QStringLiteral("*.kxc"), file);
    f.mnuOpenCFG_Click();
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_EQ(tabnames[0], QStringLiteral("Trip?1 ?\u20AC"));
    EXPECT_EQ(f.SSTab3->TabCaption(0), QStringLiteral("Trip?1 ?\u20AC"));
    EXPECT_EQ(f.CFGfile, file);
}

// The file is written anew and renamed over the name the user typed: what the
// name leads to decides. A pipe, a device or a folder is refused with the
// command's failure and stays as it was; a link to a regular file, or to a
// file not yet there, is written through and stays a link.
TEST_F(ConfigCommandsTest, SaveReplacesOnlyARegularFileWhateverTheNameLeadsTo) {
    form1& f = theform1();
    f.lblVIN->setText(kVin);
    globVIN = kVin;
    const QByteArray header = "Version 1.11\r\n1G1JC5444R7252367\r\n";
    auto lstatOf = [](const QString& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(p).constData(), &st), 0) << p.toStdString();
        return st;
    };
    auto startsWithHeader = [&](const QString& p) {
        QFile file(p);
        return file.open(QIODevice::ReadOnly) && file.readAll().startsWith(header);
    };

    const QString pipe = path(QStringLiteral("pipe.kxc"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = path(QStringLiteral("folder.kxc"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The device through a link of the test's own: no save names it.
    const QString device = path(QStringLiteral("null.kxc"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    const struct stat nodeBefore = lstatOf(QStringLiteral("/dev/null"));

    // Refused, in this order: the device comes last, only once a pipe has
    // been refused.
    // A folder this user may not write in.
    const QString readOnly = path(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString inReadOnly = readOnly + QStringLiteral("/saved.kxc");
    const std::pair<QString, const char*> cases[] = {{pipe, " is a named pipe, not a file"},
                                                     {folder, " is a folder"},
                                                     {device, " is a device, not a file"},
                                                     {inReadOnly, ": permission denied"}};
    for (const auto& [refused, reason] : cases) {
        SCOPED_TRACE(refused.toStdString());
        const QStringList before = QDir(home.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
        ui->clear();
        cfgchanged = true;
        f.CFGfile = QStringLiteral("/cfg/current.kxc");
        ui->answerFileDialog(QStringLiteral("*.kxc"), refused);
        {
            // Root is held to the permission bits as anyone else.
            const kxtest::PermissionBitsHold permissions;
            f.mnuSaveCFG_Click();
        }
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, kx::kErrorTitle);
        ASSERT_TRUE(ui->last(kx::UiCallKind::MsgBox)
                        .text.endsWith(QStringLiteral("error code 5 - 75 Path/File access error\n\n") + refused +
                                       QLatin1String(reason)))
            << ui->last(kx::UiCallKind::MsgBox).text.toStdString();
        EXPECT_TRUE(cfgchanged);
        EXPECT_EQ(f.CFGfile, QStringLiteral("/cfg/current.kxc"));
        EXPECT_FALSE(QFile::exists(stateFile()));
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), before);
    }
    EXPECT_TRUE(S_ISFIFO(lstatOf(pipe).st_mode));
    EXPECT_TRUE(S_ISDIR(lstatOf(folder).st_mode));
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_TRUE(QDir(readOnly).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(S_ISLNK(lstatOf(device).st_mode));
    EXPECT_EQ(QFile::symLinkTarget(device), QStringLiteral("/dev/null"));
    const struct stat nodeAfter = lstatOf(QStringLiteral("/dev/null"));
    EXPECT_TRUE(S_ISCHR(nodeAfter.st_mode));
    EXPECT_EQ(nodeAfter.st_ino, nodeBefore.st_ino);
    EXPECT_EQ(nodeAfter.st_rdev, nodeBefore.st_rdev);

    // Written through a link: to a regular file, and to a file not there yet.
    const QString target = path(QStringLiteral("real.kxc"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older configuration");
    }
    const QString link = path(QStringLiteral("link.kxc"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString missing = path(QStringLiteral("later.kxc"));
    const QString dangling = path(QStringLiteral("dangling.kxc"));
    ASSERT_TRUE(QFile::link(missing, dangling));
    for (const auto& [name, leadsTo] : {std::pair{link, target}, std::pair{dangling, missing}}) {
        SCOPED_TRACE(name.toStdString());
        ui->clear();
        cfgchanged = true;
        ui->answerFileDialog(QStringLiteral("*.kxc"), name);
        f.mnuSaveCFG_Click();
        EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
        EXPECT_FALSE(cfgchanged);
        EXPECT_EQ(f.CFGfile, name);
        EXPECT_TRUE(S_ISLNK(lstatOf(name).st_mode));
        EXPECT_TRUE(startsWithHeader(leadsTo));
    }
}

TEST_F(ConfigCommandsTest, StateFileLines) {
    form1& f = theform1();
    const QString scratch = kx::programFolder() + QStringLiteral("/file0001.swp");
    struct Case {
        QString cfg, vin, label, line3, line4;
    };
    const Case cases[] = {
        {scratch, kVin, QStringLiteral("x"), QString(), kVin},
        {QStringLiteral("/elsewhere/file0001.swp"), QString(), QStringLiteral("NOT DETECTED"),
         QStringLiteral("/elsewhere/file0001.swp"), QStringLiteral("NOT DETECTED")},
        {QStringLiteral("file0001.swp"), QStringLiteral("VIN Not Detected"), kOtherVin,
         QStringLiteral("file0001.swp"), kOtherVin},
        {QString(), QStringLiteral("vin not detected"), kOtherVin, QString(), QStringLiteral("vin not detected")},
    };
    f.LOGfile = QStringLiteral("/logs/trip.kxl");
    for (const Case& c : cases) {
        f.CFGfile = c.cfg;
        globVIN = c.vin;
        f.lblVIN->setText(c.label);
        savestatefile();
        EXPECT_EQ(stateLines(), (QStringList{QStringLiteral("Version 1.11"), QStringLiteral("/logs/trip.kxl"),
                                             c.line3, c.line4}))
            << c.cfg.toStdString();
    }
}

// A configuration closed and another opened: the program ends up as when the
// other one is the first configuration opened in the run. Nothing of the
// first shows through the second.
TEST_F(ConfigCommandsTest, TheSecondConfigurationOpensAsIfItWereTheFirst) {
    // The first: items on every kind of page, limits, sounds, eight gauges, a
    // graph axis with fixed limits, and named pages.
    theform1().lblVIN->setText(kVin);
    tabnames[0] = QStringLiteral("Engine");
    tabnames[7] = QStringLiteral("Dials");
    tableitems[0][3][0] = tablecells[0][3][0] = QStringLiteral("12");
    tablelimits[0][3][0] = QStringLiteral("3000");
    tablesounds[0][3][0] = path(QStringLiteral("alarm.wav"));
    tablespeed[0][0][3] = 2;
    GaugesPerPage[2] = 8;
    gauge8items[17][0] = gauge8cells[17][0] = QStringLiteral("13");
    gauge8type[17] = 2;
    gauge8limits[17][1] = QStringLiteral("5");
    graphitems[1][2][0] = QStringLiteral("13");
    graphnames[6] = QStringLiteral("Speed");
    graphunits[6] = QStringLiteral("MPH");
    graphauto[6] = 0;
    graphminmax[12] = 10;
    graphminmax[13] = 90;
    const QString first = path(QStringLiteral("first.kxc"));
    ASSERT_TRUE(saveConfigFile(first));
    // The second: one table row and one gauge elsewhere.
    TearDown();
    SetUp();
    theform1().lblVIN->setText(kVin);
    tabnames[1] = QStringLiteral("Other");
    tableitems[1][0][0] = tablecells[1][0][0] = QStringLiteral("5");
    gauge4items[5][0] = gauge4cells[5][0] = QStringLiteral("12");
    const QString second = path(QStringLiteral("second.kxc"));
    ASSERT_TRUE(saveConfigFile(second));

    auto open = [this](const QString& file) {
        theform1().lblVIN->setText(kVin);
        ui->answerFileDialog(QStringLiteral("*.kxc"), file);
        theform1().mnuOpenCFG_Click();
    };
    // A new run of the program, in a program folder without a state file.
    auto newRun = [this] {
        TearDown();
        QFile::remove(stateFile());
        SetUp();
    };
    // The program's globals and the texts of the main window's labels and
    // grids; but for the file chosen before the last, which the loader keeps
    // by design as its fallback.
    auto programState = [] {
        QStringList out = kxtest::programGlobals();
        out.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("PreviousConfigFile = ")); });
        out << kxtest::mainWindowTexts();
        out << QStringLiteral("caption ") + theform1().windowTitle();
        return out;
    };

    newRun();
    open(second);
    const QStringList fresh = programState();

    newRun();
    open(first);
    ASSERT_EQ(tabnames[7], QStringLiteral("Dials"));
    theform1().mnuNewConfig_Click();
    open(second);
    const QStringList after = programState();

    EXPECT_EQ(kxtest::stateDifferences(fresh, after, "first configuration of the run", "after another configuration"),
              "");
}

}  // namespace
