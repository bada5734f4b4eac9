// Connect and disconnect, the VIN entry dialog and the COM port choice, with
// the scripted UI and the fake control.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "common/parameters.h"
#include "korvexa/connection/frmcomselect.h"
#include "korvexa/files/config/config_format.h"
#include "korvexa/files/config/config_io.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "korvexa/model/page_model.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/timing.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using namespace quorin_ids;
using kx::UiCallKind;
using kxauto::MethodResult;

namespace {

const QString kVin = QStringLiteral("1FTPW14V88KA12345");

std::vector<std::u16string> records(int n, int base = 16842752) {
    std::vector<std::u16string> out;
    for (int r = 0; r < n; ++r)
        for (const QString& s : {QString::number(base + r), QStringLiteral("-2147483648"),
                                 QStringLiteral("Item %1").arg(r), QStringLiteral("%"), QStringLiteral("1"),
                                 QStringLiteral("1")})
            out.push_back(s.toStdU16String());
    out.resize(out.size() + 12);  // the unwritten rest of the list is empty
    return out;
}

class ConnectTest : public kxtest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        for (auto& row : supportedarr)
            for (auto& c : row) c.clear();
        for (auto& row : itemlistarr)
            for (auto& c : row) c.clear();
        connectedonce = false;
        playstate = PlayState::Stopped;
        quorin.clearCalls();
        ui->clear();
        vinAnswers(kVin, 0);
        supported(40, 1);
        quorin.setHandler(DISPID_GetModuleInfo, [](std::vector<kxauto::Arg>& a) {
            kxtest::FakeQuorin::fillList(a[0].ref, {u"MODULE INFO"});
            return MethodResult{};
        });
    }

    // GetVIN answers these in turn (the last one repeats); "" means no VIN.
    void vinAnswers(const QString& vin, int32_t result, std::vector<int32_t> results = {}) {
        if (results.empty()) results = {result};
        auto n = std::make_shared<size_t>(0);
        quorin.setHandler(DISPID_GetVIN, [vin, results, n](std::vector<kxauto::Arg>& a) {
            const int32_t r = results[std::min(*n, results.size() - 1)];
            ++*n;
            if (r == 0)
                kxtest::FakeQuorin::fillList(
                    a[0].ref, {(vin.isEmpty() ? QStringLiteral("VIN not detected") : vin).toStdU16String()});
            return MethodResult{r, S_OK};
        });
    }

    void supported(int n, int32_t family) {
        quorin.setHandler(DISPID_GetSupported, [n, family](std::vector<kxauto::Arg>& a) {
            if (n > 0) kxtest::FakeQuorin::fillList(a[0].ref, records(n));
            return MethodResult{family, S_OK};
        });
    }

    QStringList stateFileLines() { return kx::readLines(kx::stateFile(QStringLiteral("Korvexa.KXD"))); }

    int modalShowings(const char* form) {
        int n = 0;
        for (const auto& c : ui->callsOf(UiCallKind::ShowModal)) n += c.text == QLatin1String(form);
        return n;
    }

    // Writes a configuration for this VIN holding a catalogue of n rows.
    QString writeConfiguration(const QString& vin, int n) {
        std::vector<CatalogueRow> rows;
        for (int r = 0; r < n; ++r) rows.push_back({16842752 + r, QStringLiteral("Saved %1").arg(r), {}});
        return writeCarConfiguration(vin, rows);
    }
};

TEST_F(ConnectTest, ConnectReadsVinScansCatalogueAndEntersConnectedState) {
    supportedarr[45][0] = QStringLiteral("stale");  // an earlier, longer catalogue
    form1& f = theform1();
    f.mnuConnected->trigger();

    // Another vehicle than none: the control's module information is emptied
    // before the scan.
    // The tool is asked once the scan is over whether it is still there.
    EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_SetComPort, DISPID_GetVIN, DISPID_GetmoduleInfoFromVB,
                                                      DISPID_GetSupported, DISPID_GetKorvexa, DISPID_GetModuleInfo}));
    EXPECT_EQ(pidcnt, 40);
    EXPECT_EQ(supportedarr[39][0], QString::number(16842752 + 39));
    EXPECT_EQ(supportedarr[39][2], "Item 39");
    EXPECT_TRUE(supportedarr[45][0].isEmpty());
    EXPECT_TRUE(cfgchanged);
    EXPECT_EQ(f.KorvexaModel, 1);
    EXPECT_EQ(moduleData, QStringList{"MODULE INFO"});
    EXPECT_EQ(f.lblyesno->text(), "YES");
    EXPECT_EQ(f.lblVIN->text(), kVin);
    EXPECT_EQ(globVIN, kVin);
    EXPECT_TRUE(kx::Visible(f.connected));
    EXPECT_FALSE(kx::Visible(f.unconnected));
    EXPECT_EQ(f.mnuConnected->text(), "Disconnect From Vehicle");
    EXPECT_EQ(f.cmdConnect->text(), "CLICK HERE TO DISCONNECT");
    EXPECT_FALSE(f.mnuSetComPort->isEnabled());
    EXPECT_TRUE(f.SSTab1->TabEnabled(4));
    EXPECT_EQ(f.SSTab1->Tab(), 0);
    EXPECT_FALSE(f.Command5[6]->isEnabled());
    EXPECT_EQ(f.MSHFlexGrid1[4]->TextMatrix(0, 0), "Click (Setup) to add parameters");
    EXPECT_EQ(f.Label9[8]->text(), "Click (Setup) to add parameters");
    EXPECT_FALSE(haltflag);
    EXPECT_TRUE(connectedonce);
    EXPECT_EQ(ui->mousePointer(), 0);
    const QStringList state = stateFileLines();
    ASSERT_EQ(state.size(), 4);
    EXPECT_EQ(state[0], "Version 1.11");
    EXPECT_EQ(state[3], kVin);
    EXPECT_EQ(modalShowings("Form21"), 0);
}

TEST_F(ConnectTest, NoScanToolShowsNoCommunication) {
    scanToolAbsent();
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) { reason = theForm21().Label1->text(); }});
    form1& f = theform1();
    f.cmdConnect->click();
    EXPECT_EQ(reason, "No Communication With Vehicle");
    EXPECT_EQ(f.lblyesno->text(), "NO");
    EXPECT_EQ(quorin.count(DISPID_GetVIN), 0);
    EXPECT_TRUE(kx::Visible(f.unconnected));
    EXPECT_EQ(f.mnuConnected->text(), "Connect To Vehicle");
}

TEST_F(ConnectTest, RetryAfterNoCommunicationConnectsAgain) {
    scanToolAbsent();
    // Two Retries while nothing answers, then the tool is back.
    for (int i = 0; i < 2; ++i) ui->modalActions.push_back({"Form21", [](QWidget*) { theForm21().cmdRetry->click(); }});
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        scanToolPresent();
        theForm21().cmdRetry->click();
    }});
    theform1().mnuConnected->trigger();
    // Every Retry connected again and showed the dialog again, each time in a
    // modal loop of its own.
    const auto shows = ui->callsOf(UiCallKind::ShowModal);
    ASSERT_EQ(shows.size(), 3u);
    for (const kx::UiCall& c : shows) EXPECT_FALSE(c.flag) << "a modal loop nested in the dialog's own";
    EXPECT_EQ(quorin.count(DISPID_SetComPort), 4);
    EXPECT_EQ(theform1().lblyesno->text(), "YES");
    EXPECT_TRUE(kx::Visible(theform1().connected));
    EXPECT_FALSE(kx::isLoaded<Form21>());
}

TEST_F(ConnectTest, NestedConnectIsIgnored) {
    int nested = 0;
    quorin.setHandler(DISPID_GetVIN, [&](std::vector<kxauto::Arg>& a) {
        if (nested++ == 0) theform1().mnuConnected->trigger();  // F8 while the VIN is read
        kxtest::FakeQuorin::fillList(a[0].ref, {kVin.toStdU16String()});
        return MethodResult{0, S_OK};
    });
    theform1().mnuConnected->trigger();
    EXPECT_EQ(quorin.count(DISPID_SetComPort), 1);
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 1);
    EXPECT_EQ(theform1().lblyesno->text(), "YES");
}

TEST_F(ConnectTest, ModelSwitchAndRetry) {
    struct Case {
        const char* model;
        int switchedTo;  // 0: no second attempt
    };
    for (const Case& c : {Case{"KX12- 1", 2}, Case{"KX12- 2", 1}, Case{"KX1", 0}}) {
        SCOPED_TRACE(c.model);
        form1& f = theform1();
        f.connected_DblClick();
        quorin.clearCalls();
        ui->clear();
        f.lblModelNum->setText(QLatin1String(c.model));
        vinAnswers(kVin, 0, {1, 0});
        f.mnuConnected->trigger();
        if (c.switchedTo) {
            ASSERT_EQ(quorin.count(DISPID_SwitchKorvexa), 1);
            for (const auto& call : quorin.calls()) {
                if (call.dispid == DISPID_SwitchKorvexa) {
                    EXPECT_EQ(call.args[0].i, c.switchedTo);
                }
            }
            EXPECT_EQ(quorin.count(DISPID_GetVIN), 2);
            // Whether the tool is there, the scan tool search, and after
            // the scan whether it is still there.
            EXPECT_EQ(quorin.count(DISPID_GetKorvexa), 4);
            EXPECT_EQ(f.lblModelNum->text(), "KX12- 1");    // as the tool now answers
            EXPECT_EQ(f.lblyesno->text(), "YES");
            EXPECT_EQ(modalShowings("Form21"), 0);
        } else {
            EXPECT_EQ(quorin.count(DISPID_SwitchKorvexa), 0);
            EXPECT_EQ(quorin.count(DISPID_GetVIN), 1);
            EXPECT_EQ(f.lblyesno->text(), "NO");
            EXPECT_EQ(modalShowings("Form21"), 1);
            EXPECT_FALSE(theForm15().Visible());
        }
    }
}

TEST_F(ConnectTest, ScanResultsNineAndZero) {
    for (int32_t family : {9, 0}) {
        SCOPED_TRACE(family);
        form1& f = theform1();
        f.connected_DblClick();
        ui->clear();
        supported(0, family);
        QString reason;
        ui->modalActions.push_back({"Form21", [&](QWidget*) { reason = theForm21().Label1->text(); }});
        f.mnuConnected->trigger();
        EXPECT_EQ(quorin.count(DISPID_GetModuleInfo), 0);
        EXPECT_TRUE(kx::Visible(f.unconnected));
        // Neither connected anything: the window says so.
        EXPECT_EQ(f.lblyesno->text(), "NO");
        EXPECT_EQ(f.cmdConnect->text(), "CLICK HERE TO CONNECT");
        // Both end with the program's message, the link given free (the
        // dialog's look at the ports closes it last).
        EXPECT_EQ(modalShowings("Form21"), 1);
        EXPECT_EQ(reason, "No Communication With Vehicle");
        ASSERT_FALSE(quorin.calls().empty());
        EXPECT_EQ(quorin.calls().back().dispid, DISPID_GetComPort);
        EXPECT_FALSE(theForm15().Visible());
    }
}

// A car that answers no request of the scan: it finds only the computed
// parameters (which need no vehicle) or nothing at all. The connect ends with
// the program's own message and the disconnected state, whether the user
// connected without a VIN, typed one, or the car gave its VIN before it fell
// silent.
TEST_F(ConnectTest, AVehicleThatAnsweredNothingIsNotConnected) {
    const auto computed = [](std::vector<int> codes) {
        std::vector<std::u16string> out;
        for (int code : codes)
            for (const QString& s : {QString::number(code), QStringLiteral("0"), QStringLiteral("Computed"),
                                     QStringLiteral("."), QStringLiteral("10:00:00"), QStringLiteral("36000")})
                out.push_back(s.toStdU16String());
        out.resize(out.size() + 12);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<int> codes;  // none: the scan hands back no list
        bool typedVin;
        bool vinRead = false;
    } cases[] = {{"Current Time alone", {2}, false},
                 {"both computed parameters", {1, 2}, false},
                 {"no list at all", {}, false},
                 {"a typed VIN, Current Time alone", {2}, true},
                 {"a VIN read, Current Time alone", {2}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form1& f = theform1();
        for (auto& row : supportedarr)
            for (auto& cell : row) cell.clear();
        quorin.clearCalls();
        ui->clear();
        vinAnswers(c.vinRead ? kVin : QString(), 0);
        const std::vector<std::u16string> list = computed(c.codes);
        const bool withList = !c.codes.empty();
        quorin.setHandler(DISPID_GetSupported, [list, withList](std::vector<kxauto::Arg>& a) {
            if (withList) kxtest::FakeQuorin::fillList(a[0].ref, list);
            return MethodResult{1, S_OK};
        });
        if (!c.vinRead) ui->modalActions.push_back({"Form16", [&c](QWidget*) {
            Form16& d = theForm16();
            if (c.typedVin) {
                d.VINtxt->setText(QStringLiteral("NO VIN"));
                d.OK->click();
            } else {
                d.Cancel->click();  // "Connect Without Using VIN"
            }
        }});
        QString reason;
        ui->modalActions.push_back({"Form21", [&reason](QWidget*) { reason = theForm21().Label1->text(); }});
        f.mnuConnected->trigger();

        EXPECT_EQ(reason, "No Communication With Vehicle");
        EXPECT_EQ(modalShowings("Form21"), 1);
        EXPECT_EQ(f.lblyesno->text(), "NO");
        EXPECT_TRUE(kx::Visible(f.unconnected));
        EXPECT_FALSE(kx::Visible(f.connected));
        EXPECT_EQ(f.mnuConnected->text(), "Connect To Vehicle");
        const std::vector<int32_t> calls = quorin.dispids();
        const auto scan = std::find(calls.begin(), calls.end(), DISPID_GetSupported);
        ASSERT_NE(scan, calls.end());
        EXPECT_NE(std::find(scan, calls.end(), DISPID_Disconnect), calls.end()) << "the link is closed";
        EXPECT_EQ(quorin.count(DISPID_GetModuleInfo), 0);
        EXPECT_TRUE(supportedarr[0][0].isEmpty()) << "nothing of the scan kept";
        EXPECT_FALSE(theForm15().Visible());
        EXPECT_EQ(ui->mousePointer(), kx::vbDefault);
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
        theForm21().Hide();
    }
}

TEST_F(ConnectTest, GetVinWithoutListEndsWithStepThreeError) {
    vinAnswers(QString(), 99);
    theform1().mnuConnected->trigger();
    ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.contains("57.3 - 13"));
}

// A run-time error part way ends the connect with its box, and the connect is
// undone as far as one the vehicle does not answer: nothing connected, the
// wait box and the hourglass gone, the tool switched back to the variant it
// was found in, and the link closed last.
TEST_F(ConnectTest, ARunTimeErrorUndoesTheConnect) {
    form1& f = theform1();
    ASSERT_EQ(f.lblModelNum->text(), "KX12- 1");
    // No answer, then (on the other variant) a result without a VIN list.
    vinAnswers(QString(), 1, {1, 99});
    f.mnuConnected->trigger();
    ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.contains("57.3 - 13"));
    EXPECT_EQ(modalShowings("Form21"), 0) << "the error box told it";
    EXPECT_FALSE(vehicleConnected());
    EXPECT_EQ(f.lblyesno->text(), "NO");
    EXPECT_FALSE(theForm15().Visible());
    EXPECT_EQ(ui->mousePointer(), kx::vbDefault);
    EXPECT_EQ(f.lblModelNum->text(), "KX12- 1");
    std::vector<int32_t> variants;
    for (const auto& call : quorin.calls())
        if (call.dispid == DISPID_SwitchKorvexa) variants.push_back(call.args[0].i);
    EXPECT_EQ(variants, (std::vector<int32_t>{2, 1}));
    ASSERT_FALSE(quorin.calls().empty());
    EXPECT_EQ(quorin.calls().back().dispid, DISPID_Disconnect);
}

TEST_F(ConnectTest, NoVinTypedInVinEntryDialog) {
    vinAnswers(QString(), 0);
    std::vector<QString> checked;
    quorin.setHandler(DISPID_GetVINfromVB, [&](std::vector<kxauto::Arg>& a) {
        checked.push_back(QString::fromStdU16String(a[0].text));
        return MethodResult{0, S_OK};
    });
    lastVIN = QStringLiteral("OLDVIN");
    QString offered;
    ui->modalActions.push_back({"Form16", [&](QWidget*) {
        Form16& d = theForm16();
        offered = d.VINtxt->text();
        d.VINtxt->setText(kVin.toLower());
        d.OK->click();
    }});
    form1& f = theform1();
    f.mnuConnected->trigger();
    EXPECT_EQ(offered, "OLDVIN");
    EXPECT_EQ(checked, (std::vector<QString>{kVin, kVin}));
    EXPECT_EQ(f.lblVIN->text(), kVin);
    EXPECT_EQ(globVIN, kVin);
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 1);
    EXPECT_EQ(f.lblyesno->text(), "YES");
}

// A changed configuration, then a car that gives no VIN, connected without
// one: the connect closes the configuration twice on its way (for the VIN and
// for the new catalogue), and the save question comes once.
TEST_F(ConnectTest, TheSaveQuestionComesOnceAConnect) {
    form1& f = theform1();
    f.mnuConnected->trigger();
    ASSERT_EQ(f.lblyesno->text(), "YES");
    cfgchanged = true;
    f.mnuConnected->trigger();  // disconnect
    for (auto& row : itemlistarr)
        for (auto& c : row) c.clear();
    vinAnswers(QString(), 0);
    quorin.setHandler(DISPID_GetVINfromVB, [](std::vector<kxauto::Arg>&) { return MethodResult{0, S_OK}; });
    ui->modalActions.push_back({"Form16", [](QWidget*) { theForm16().Cancel->click(); }});
    ui->answerMsgBox(QStringLiteral("Configuration Change"), kx::vbNo);
    ui->clear();
    quorin.clearCalls();
    f.mnuConnected->trigger();
    int questions = 0;
    for (const kx::UiCall& c : ui->callsOf(UiCallKind::MsgBox))
        questions += c.text == QStringLiteral("The configuration has changed, do you wish to save it?");
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 1);
    EXPECT_EQ(f.lblyesno->text(), "YES");
    EXPECT_FALSE(SuppressSavePrompt);
}

TEST_F(ConnectTest, FirstConnectLoadsMatchingConfiguration) {
    const QString path = writeConfiguration(kVin, 7);
    writeStateFile({"Version 1.11", "", path, kVin});
    form1& f = theform1();
    f.mnuConnected->trigger();
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 0);
    EXPECT_EQ(pidcnt, 7);
    EXPECT_EQ(supportedarr[6][0], QString::number(16842752 + 6));
    EXPECT_EQ(f.lblVIN->text(), kVin);
    EXPECT_EQ(f.windowTitle(), kStandardTitle + "   " + path.toUpper());
    EXPECT_EQ(f.lblyesno->text(), "YES");
    EXPECT_EQ(stateFileLines().value(2), path);

    // A second connect to the same vehicle keeps the catalogue held.
    f.mnuConnected->trigger();
    quorin.clearCalls();
    ui->clear();
    f.mnuConnected->trigger();
    EXPECT_EQ(quorin.dispids(), (std::vector<int32_t>{DISPID_SetComPort, DISPID_GetVIN, DISPID_GetKorvexa,
                                                      DISPID_GetModuleInfo}));
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    EXPECT_EQ(pidcnt, 7);
    EXPECT_EQ(f.lblyesno->text(), "YES");
}

TEST_F(ConnectTest, FirstConnectRefusesConfigurationOfAnotherVehicle) {
    const QString path = writeConfiguration(QStringLiteral("2G1FP22K8W2100001"), 7);
    writeStateFile({"Version 1.11", "", path, kVin});
    form1& f = theform1();
    f.mnuConnected->trigger();
    ASSERT_GE(ui->count(UiCallKind::MsgBox), 1);
    const kx::UiCall box = ui->callsOf(UiCallKind::MsgBox).front();
    EXPECT_EQ(box.text, "Current configuration does not match vehicle");
    EXPECT_EQ(box.title, "Configuration Error " + path);
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 1);
    EXPECT_EQ(pidcnt, 40);
    EXPECT_EQ(stateFileLines().value(2), "");
    EXPECT_EQ(lastCFGfile, path);
}

// A remembered configuration whose VIN line is the vehicle's but which the
// loader refuses (cut after its second line) is not named in the caption and
// brings no catalogue: the connect scans the car's, whether the VIN was read
// or typed.
TEST_F(ConnectTest, ARefusedRememberedConfigurationIsNeitherNamedNorItsCatalogueUsed) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed VIN" : "VIN read");
        const QString path = writeConfiguration(kVin, 7);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = file.readAll();
            const qsizetype secondLineEnd = bytes.indexOf("\r\n", bytes.indexOf("\r\n") + 2) + 2;
            ASSERT_GT(secondLineEnd, 2);
            ASSERT_TRUE(file.resize(secondLineEnd + 3));
        }
        writeStateFile({"Version 1.11", "", path, kVin});
        connectedonce = false;
        form1& f = theform1();
        f.CFGfile = path;  // as start-up reads it from the state file
        f.setWindowTitle(kStandardTitle);
        f.lblVIN->setText(QStringLiteral("NOT DETECTED"));
        for (auto& row : supportedarr)
            for (auto& c : row) c.clear();
        ui->clear();
        quorin.clearCalls();
        if (typed) {
            vinAnswers(QString(), 0);
            quorin.setHandler(DISPID_GetVINfromVB, [](std::vector<kxauto::Arg>&) { return MethodResult{0, S_OK}; });
            ui->modalActions.push_back({"Form16", [](QWidget*) {
                Form16& d = theForm16();
                d.VINtxt->setText(kVin);
                d.OK->click();
            }});
        } else {
            vinAnswers(kVin, 0);
        }
        f.mnuConnected->trigger();
        std::vector<QString> boxes;
        for (const kx::UiCall& c : ui->callsOf(UiCallKind::MsgBox)) boxes.push_back(c.text);
        const QString refusal = kInvalidConfigMessage + QStringLiteral("\n\n") + path +
                                QStringLiteral(": it ends inside its header lines");
        EXPECT_NE(std::find(boxes.begin(), boxes.end(), refusal), boxes.end());
        EXPECT_EQ(f.windowTitle().toStdString(), kStandardTitle.toStdString());
        EXPECT_TRUE(f.CFGfile.isEmpty());
        // Nothing of the refused file came in: the car's catalogue is scanned.
        EXPECT_EQ(quorin.count(DISPID_GetSupported), 1);
        EXPECT_EQ(pidcnt, 40);
        EXPECT_EQ(f.lblyesno->text(), "YES");
        if (f.lblyesno->text() == "YES") f.mnuConnected->trigger();  // disconnect for the next case
    }
}

TEST_F(ConnectTest, ItemListBuiltKeepsCatalogueAndStartsNoScan) {
    // An item list built in this run for the vehicle connected before, the
    // same one.
    globVIN = kVin;
    theform1().lblVIN->setText(kVin);
    itemlistarr[0][0] = QStringLiteral("16842764");
    for (int r = 0; r < 3; ++r) supportedarr[r][0] = QString::number(r + 1);
    theform1().mnuConnected->trigger();
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 0);
    EXPECT_EQ(pidcnt, 3);
    EXPECT_EQ(theform1().lblyesno->text(), "YES");
    EXPECT_EQ(itemlistarr[0][0], "16842764");
}

// A connect that failed after it showed its vehicle's VIN (here the scan
// found too little) took no catalogue of that vehicle: the program still
// holds the catalogue of the vehicle connected before, and Retry does not
// take it for this one's. The Retry scans and connects this vehicle with its
// own catalogue. Likewise after a typed VIN: the vehicle of the failed
// connect is another vehicle than the one connected before, whose trouble
// codes go.
TEST_F(ConnectTest, AFailedConnectTakesNoCatalogueForItsVehicle) {
    form1& f = theform1();
    // The first connect of the run loads the configuration remembered for
    // this car, with a catalogue of 3 rows: no scan.
    writeStateFile({QStringLiteral("Version 1.11"), QString(), writeConfiguration(kVin, 3), kVin});
    f.mnuConnected->trigger();
    ASSERT_TRUE(vehicleConnected());
    ASSERT_EQ(quorin.count(DISPID_GetSupported), 0);
    ASSERT_EQ(pidcnt, 3);
    f.MSHFlexGrid2[0]->setTextMatrix(0, 0, QStringLiteral("P0301"));  // this car's trouble code
    f.connected_DblClick();

    const QString other = QStringLiteral("1G1JC5444R7252367");
    auto retryOnceTheScanFindsEnough = [&] {
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            EXPECT_EQ(theForm21().Label1->text(), "No Communication With Vehicle");
            supported(40, 1);
            vinAnswers(other, 0);
            theForm21().cmdRetry->click();
        }});
    };
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "the VIN typed" : "the VIN read");
        quorin.clearCalls();
        supported(2, kxcommon::DecodeNoTool);
        if (typed) {
            vinAnswers(QString(), 0);
            ui->modalActions.push_back({"Form16", [&](QWidget*) {
                theForm16().VINtxt->setText(other);
                theForm16().OK->click();
            }});
        } else {
            vinAnswers(other, 0);
        }
        retryOnceTheScanFindsEnough();
        f.mnuConnected->trigger();

        EXPECT_TRUE(vehicleConnected());
        EXPECT_EQ(f.lblVIN->text(), other);
        EXPECT_EQ(quorin.count(DISPID_GetSupported), 2) << "Retry scans afresh";
        EXPECT_EQ(supportedarr[39][2], QStringLiteral("Item 39"));
        EXPECT_TRUE(supportedarr[40][0].isEmpty());
        EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), QStringLiteral("Click [Read DTCs] Button to get DTCs"));

        // Back to the first car's catalogue for the next round.
        f.connected_DblClick();
        for (auto& row : supportedarr)
            for (auto& c : row) c.clear();
        for (int r = 0; r < 3; ++r) supportedarr[r][0] = QString::number(16842752 + r);
        globVIN = kVin;
        f.lblVIN->setText(kVin);
        f.MSHFlexGrid2[0]->setTextMatrix(0, 0, QStringLiteral("P0301"));
    }
}

TEST_F(ConnectTest, ItemListBuiltForAnotherVehicleGoesWithItsCatalogue) {
    globVIN = QStringLiteral("1G1JC5444R7252367");
    theform1().lblVIN->setText(globVIN);
    itemlistarr[0][0] = QStringLiteral("16842764");
    itemlistsource[0] = {ItemSource::Catalogue, 0};
    for (int r = 0; r < 3; ++r) supportedarr[r][0] = QString::number(r + 1);
    theform1().mnuConnected->trigger();
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 1);
    EXPECT_EQ(pidcnt, 40);
    EXPECT_EQ(theform1().lblyesno->text(), "YES");
    EXPECT_EQ(itemlistarr[0][0], "");
    EXPECT_EQ(itemlistsource[0].kind, ItemSource::None);
}

TEST_F(ConnectTest, TabOnShowAfterTheConnect) {
    struct Case {
        int tabBefore;
        bool itemList;  // the catalogue held is reused
        bool item;      // the first table page holds an item
        int tabAfter;
        bool record;    // the record button and Log > Start/Stop
    };
    const Case cases[] = {{1, false, true, 0, false},
                          {1, true, false, 1, false},
                          {1, true, true, 1, true},
                          {4, true, true, 4, false}};
    form1& f = theform1();
    // The table loop the connect starts runs until the user stops it: here at
    // its first yield.
    kx::setYieldHook([this] {
        now += step;
        if (liveLoopRunning()) haltflag = true;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tabBefore << " " << c.itemList << " " << c.item);
        f.connected_DblClick();
        ItemRef::table(0, 0)->setItem(c.item ? QStringLiteral("16842752") : QString(), QString());
        itemlistarr[0][0] = c.itemList ? QStringLiteral("16842752") : QString();
        supportedarr[0][0] = QStringLiteral("16842752");
        f.SSTab1->setTab(c.tabBefore);
        f.mnuConnected->trigger();
        // Green, in whichever half the polls' blink left it.
        EXPECT_TRUE(kx::Visible(f.connected) || kx::Visible(f.connected2));
        EXPECT_EQ(f.SSTab1->Tab(), c.tabAfter);
        EXPECT_EQ(f.Command5[6]->isEnabled(), c.record);
        EXPECT_EQ(f.mnuStartStop->isEnabled(), c.record);
    }
}

// A connect that scans the vehicle closes the configuration, which puts
// every tab control back to its first tab: the Status tab comes to the front
// with its connect button, also when another table page was on show.
TEST_F(ConnectTest, TheStatusTabKeepsItsButtonAfterAConnectFromAnotherTablePage) {
    form1& f = theform1();
    for (int page : {0, 3}) {
        SCOPED_TRACE(page);
        f.connected_DblClick();
        f.SSTab1->setTab(1);
        f.SSTab3->setTab(page);
        ASSERT_FALSE(kx::Visible(f.cmdConnect));
        f.mnuConnected->trigger();
        ASSERT_TRUE(kx::Visible(f.connected));
        EXPECT_EQ(f.SSTab1->Tab(), 0);
        EXPECT_EQ(f.SSTab3->Tab(), 0);
        EXPECT_TRUE(kx::Visible(f.cmdConnect));
        EXPECT_EQ(f.cmdConnect->text(), "CLICK HERE TO DISCONNECT");
        // Away from the Status tab the button is hidden, as before.
        f.SSTab1->setTab(1);
        EXPECT_FALSE(kx::Visible(f.cmdConnect));
        f.SSTab1->setTab(0);
    }
}

TEST_F(ConnectTest, ScratchConfigurationSkipsVinAndScan) {
    form1& f = theform1();
    const QString scratch = kx::programFolder() + "/file0001.swp";
    // The catalogue of the vehicle connected before the log was played: the
    // vehicle is asked for the first of its own parameters (not for the
    // computed Engine Power before it), and the connect completes.
    supportedarr[0][0] = QString::number(kxcommon::CodeEnginePower);
    supportedarr[1][0] = QStringLiteral("16842757");
    ASSERT_TRUE(saveConfigFile(scratch));
    f.CFGfile = scratch;
    f.mnuConnected->trigger();
    EXPECT_EQ(quorin.count(DISPID_GetVIN), 0);
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 0);
    EXPECT_EQ(quorin.count(DISPID_SetComPort), 1);
    EXPECT_TRUE(kx::Visible(f.connected));
    EXPECT_TRUE(vehicleConnected());
    std::vector<int32_t> asked;
    for (const auto& c : quorin.calls())
        if (c.dispid == DISPID_EngOrMet && c.args.size() == 4 && c.args[2].i == 0) asked.push_back(c.args[1].i);
    EXPECT_EQ(asked, std::vector<int32_t>{16842757});

    // A scratch configuration without a catalogue: the vehicle is asked what
    // every car answers (its support bitmap and lamp, CheckMIL), and the
    // connect completes.
    f.connected_DblClick();
    for (auto& row : supportedarr)
        for (auto& c : row) c.clear();
    ASSERT_TRUE(saveConfigFile(scratch));
    f.CFGfile = scratch;
    quorin.clearCalls();
    f.mnuConnected->trigger();
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(quorin.count(DISPID_GetVIN), 0);
    EXPECT_EQ(quorin.count(DISPID_GetSupported), 0);
    EXPECT_EQ(modalShowings("Form21"), 0);
    EXPECT_EQ(quorin.count(DISPID_CheckMIL), 1);

    // A run-time error in this path carries step 0.
    f.connected_DblClick();
    f.CFGfile = kx::programFolder() + "/file0001.swp";
    quorin.setHandler(DISPID_SetComPort, [](std::vector<kxauto::Arg>&) { return MethodResult{0, E_FAIL}; });
    f.mnuConnected->trigger();
    ASSERT_GE(ui->count(UiCallKind::MsgBox), 1);
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.contains("57.0 - "));
    EXPECT_FALSE(kx::Visible(f.connected));
}

// Back from playback, the vehicle asked for a parameter of its catalogue, or,
// when the catalogue holds none of its own, for what every car answers (its
// support bitmap and lamp, CheckMIL): an answer (a reading or a negative
// reply; for CheckMIL any reply but none) connects it, no answer (or no reply
// that answers the request) connects nothing.
TEST_F(ConnectTest, ScratchConfigurationConnectsOnlyAVehicleThatAnswers) {
    form1& f = theform1();
    const QString scratch = kx::programFolder() + "/file0001.swp";
    const struct {
        const char* what;
        std::vector<int32_t> catalogue;
        bool parameter;  // a parameter of the car is asked (else CheckMIL)
    } catalogues[] = {
        {"a parameter of the car", {16842757}, true},
        {"no catalogue", {}, false},
        {"computed parameters only", {kxcommon::CodeEnginePower, kxcommon::CodeCurrentTime}, false},
    };
    struct Case {
        int32_t result;  // of GetM22Data, or of GetVehicleReply after CheckMIL
        bool connects;
    };
    for (const auto& k : catalogues) {
        SCOPED_TRACE(k.what);
        if (vehicleConnected()) f.connected_DblClick();
        for (auto& row : supportedarr)
            for (auto& c : row) c.clear();
        for (size_t r = 0; r < k.catalogue.size(); ++r) supportedarr[r][0] = QString::number(k.catalogue[r]);
        ASSERT_TRUE(saveConfigFile(scratch));
        const std::vector<Case> cases =
            k.parameter ? std::vector<Case>{{0, true}, {3, true}, {4, true}, {1, false}, {2, false}}
                        : std::vector<Case>{{kxcommon::ReplyAnswered, true},
                                            {kxcommon::ReplyRefused, true},
                                            {kxcommon::ReplyNone, false}};
        for (const Case c : cases) {
            SCOPED_TRACE(c.result);
            if (vehicleConnected()) f.connected_DblClick();
            f.CFGfile = scratch;
            ui->clear();
            quorin.clearCalls();
            quorin.setResult(k.parameter ? DISPID_GetM22Data : DISPID_GetVehicleReply, c.result);
            if (!c.connects) ui->modalActions.push_back({"Form21", [](QWidget*) {}});
            f.mnuConnected->trigger();
            EXPECT_EQ(vehicleConnected(), c.connects);
            EXPECT_EQ(f.lblyesno->text(), c.connects ? "YES" : "NO");
            EXPECT_EQ(modalShowings("Form21"), c.connects ? 0 : 1);
            EXPECT_EQ(ui->mousePointer(), kx::vbDefault);
            std::vector<int32_t> asked;
            for (const auto& call : quorin.calls())
                if (call.dispid == DISPID_EngOrMet && call.args.size() == 4 && call.args[2].i == 0)
                    asked.push_back(call.args[1].i);
            EXPECT_EQ(asked, k.parameter ? k.catalogue : std::vector<int32_t>{});
            EXPECT_EQ(quorin.count(DISPID_CheckMIL), k.parameter ? 0 : 1);
            quorin.setResult(DISPID_GetVehicleReply, kxcommon::ReplyAnswered);
        }
    }
}

// Back from playback with no scan tool behind the port: the scratch
// configuration is loaded, but nothing is connected.
TEST_F(ConnectTest, ScratchConfigurationWithoutAToolConnectsNothing) {
    form1& f = theform1();
    f.CFGfile = kx::programFolder() + "/file0001.swp";
    scanToolAbsent();
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) { reason = theForm21().Label1->text(); }});
    f.mnuConnected->trigger();
    EXPECT_EQ(reason, "No Communication With Vehicle");
    EXPECT_FALSE(vehicleConnected());
    EXPECT_EQ(f.lblyesno->text(), "NO");
    EXPECT_TRUE(kx::Visible(f.unconnected));
    EXPECT_EQ(quorin.count(DISPID_GetModuleInfo), 0);
    const std::vector<int32_t> calls = quorin.dispids();
    const auto search = std::find(calls.begin(), calls.end(), DISPID_SetComPort);
    ASSERT_NE(search, calls.end());
    EXPECT_NE(std::find(search, calls.end(), DISPID_Disconnect), calls.end()) << "the link is closed";
}

TEST_F(ConnectTest, DisconnectRestoresNotConnectedState) {
    form1& f = theform1();
    f.mnuConnected->trigger();
    quorin.clearCalls();
    f.mnuConnected->trigger();
    EXPECT_EQ(quorin.dispids(), std::vector<int32_t>{DISPID_Disconnect});
    EXPECT_EQ(f.lblyesno->text(), "NO");
    EXPECT_EQ(f.mnuConnected->text(), "Connect To Vehicle");
    EXPECT_EQ(f.cmdConnect->text(), "CLICK HERE TO CONNECT");
    EXPECT_TRUE(kx::Visible(f.unconnected));
    EXPECT_FALSE(kx::Visible(f.connected));
    EXPECT_TRUE(f.mnuSetComPort->isEnabled());
    EXPECT_FALSE(f.SSTab1->TabEnabled(4));
    EXPECT_FALSE(f.Command3[0]->isEnabled());
    EXPECT_EQ(f.MSHFlexGrid1[0]->TextMatrix(0, 0), "Press (F8) to connect");
    EXPECT_EQ(f.Label9[0]->text(), "Press (F8) to connect");
    EXPECT_EQ(f.Label10[0]->text(), "Click (Setup) to add parameters");  // the 8-gauge readouts keep theirs
    EXPECT_TRUE(haltflag);
}

class VinEntryTest : public kxtest::ProgramTest {};

TEST_F(VinEntryTest, ChangeChecksTheVin) {
    struct Case {
        QString typed;
        int32_t secondCheck;
        QString shown;
        bool enabled;
        int calls;
        bool beep;
    };
    const QString v17 = QStringLiteral("1FTPW14V88KA12345");
    const Case cases[] = {
        {"no vin", 1, "NO VIN", true, 2, false},
        {"1ftpw14v88ka1234", 0, "1FTPW14V88KA1234", false, 0, false},
        {v17, 1, v17, false, 2, false},
        {v17, 0, v17, true, 2, false},
        {v17 + "99", 0, v17, true, 2, true},
    };
    startProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Form16& d = theForm16();
        d.VINtxt->setText(QString());
        quorin.clearCalls();
        ui->clear();
        int n = 0;
        quorin.setHandler(DISPID_GetVINfromVB, [&](std::vector<kxauto::Arg>&) {
            return MethodResult{n++ == 0 ? 0 : c.secondCheck, S_OK};
        });
        d.VINtxt->setText(c.typed);
        EXPECT_EQ(d.VINtxt->text(), c.shown);
        EXPECT_EQ(d.OK->isEnabled(), c.enabled);
        EXPECT_EQ(quorin.count(DISPID_GetVINfromVB), c.calls);
        EXPECT_EQ(ui->count(UiCallKind::Beep), c.beep ? 1 : 0);
    }
}

// Typed characters stop at 17: an 18th is refused, with no beep and no cut.
TEST_F(VinEntryTest, TheBoxTakesAtMostSeventeenTypedCharacters) {
    startProgram();
    Form16& d = theForm16();
    d.VINtxt->setText(QString());
    quorin.setHandler(DISPID_GetVINfromVB, [](std::vector<kxauto::Arg>&) { return MethodResult{0, S_OK}; });
    ui->clear();
    const QString typed = kVin + QStringLiteral("9X");
    for (QChar c : typed) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(d.VINtxt, &key);
    }
    EXPECT_EQ(d.VINtxt->text(), kVin);
    EXPECT_EQ(ui->count(UiCallKind::Beep), 0);
    EXPECT_TRUE(d.OK->isEnabled());
    // A character typed into the middle of a full box is refused too.
    d.VINtxt->setCursorPosition(3);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Z"));
    QApplication::sendEvent(d.VINtxt, &key);
    EXPECT_EQ(d.VINtxt->text(), kVin);
}

TEST_F(VinEntryTest, NoVinConnectsWithPlaceholderVinAndCancelKeepsLabel) {
    startProgram();
    form1& f = theform1();
    Form16& d = theForm16();
    d.VINtxt->setText(QStringLiteral("no vin"));
    d.OK->click();
    EXPECT_EQ(f.lblVIN->text(), "1G1F000F0W0000000");
    EXPECT_EQ(f.windowTitle(), kStandardTitle);
    EXPECT_FALSE(d.Visible());
    EXPECT_EQ(kx::readLines(kx::stateFile(QStringLiteral("Korvexa.KXD"))).value(3), "1G1F000F0W0000000");

    d.Show(0);
    d.VINtxt->setText(QStringLiteral("2G1FP22K8W2100001"));
    d.Cancel->click();
    EXPECT_EQ(f.lblVIN->text(), "1G1F000F0W0000000");
    EXPECT_FALSE(d.Visible());
}

class ComSelectTest : public kxtest::ProgramTest {};

TEST_F(ComSelectTest, OnlyOpenablePortsCanBeChosen) {
    startProgram();
    quorin.setResult(DISPID_GetComPort, (1 << 8) | (1 << 10));  // COM1 and COM3
    form1& f = theform1();
    std::vector<bool> enabled;
    ui->modalActions.push_back({"frmComSelect", [&](QWidget*) {
        frmComSelect& d = thefrmComSelect();
        for (QRadioButton* o : d.optCOMPort) enabled.push_back(o->isEnabled());
        d.optCOMPort[2]->setChecked(true);
        d.cmdOK->click();
    }});
    quorin.clearCalls();
    f.mnuSetComPort->trigger();
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false, false, false, false, false, false}));
    ASSERT_EQ(quorin.count(DISPID_SelectedCom), 1);
    EXPECT_EQ(quorin.calls().back().args[0].i, 3);
    EXPECT_FALSE(thefrmComSelect().Visible());

    // Auto Detect calls nothing.
    quorin.setResult(DISPID_GetComPort, 0);
    ui->modalActions.push_back({"frmComSelect", [&](QWidget*) {
        frmComSelect& d = thefrmComSelect();
        EXPECT_FALSE(d.optCOMPort[0]->isEnabled());
        d.optAutoFind->setChecked(true);
        d.cmdOK->click();
    }});
    f.mnuSetComPort->trigger();
    EXPECT_EQ(quorin.count(DISPID_SelectedCom), 1);
}

}  // namespace
