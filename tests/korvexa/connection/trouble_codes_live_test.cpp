// The Trouble Codes page with the real control on the simulated car: a car
// that falls silent, or a scan tool that goes away, during a read or a clear
// is never shown as a car without codes, and Retry does what the user asked.
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "korvexa/model/log_state.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/sstab.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/vberror.h"
#include "quorin/link/link.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

// The default car's first reading: failure records 0 and 1 of module 0x10,
// record 0 of module 0x18, the freeze frame code, the four stored codes,
// module 0x10's code. Its second reading finds record 1 of module 0x10 gone.
const std::string kFirstReading = "P0300 P0171 P0700 P0301 P0301 P0420 P0133 P0442 P0507";
const std::string kSecondReading = "P0300 P0700 P0301 P0301 P0420 P0133 P0442 P0507";

class TroubleCodesLiveTest : public LiveTest {
protected:
    // Connected to the default car (failure records P0300, P0171 and P0700,
    // stored P0301, P0420, P0133 and P0442, module code P0507, the freeze
    // frame of P0301, pending P0171, the lamp on)
    // with its codes read on the page. Unless `shorterLater`, the car then
    // answers every reading alike: its one-time refusal of failure record 1
    // is dropped.
    void connectAndRead(bool shorterLater = false) {
        startAndConnect();
        form1& f = theform1();
        f.SSTab1->setTab(4);
        f.ReReadDTC->click();
        ASSERT_EQ(storedCodes(), kFirstReading);
        ASSERT_EQ(f.EngineLight->text(), QStringLiteral("MIL ON"));
        if (!shorterLater) rig->sim.scenario().faults.clear();
        rig->sim.clearLog();
        ui->clear();
    }

    // The stored grid's code texts, and the pending grid's first row.
    static std::string storedCodes() {
        QStringList codes;
        for (int r = 0; r < theform1().MSHFlexGrid2[0]->Rows(); ++r) {
            const QString text = theform1().MSHFlexGrid2[0]->TextMatrix(r, 0);
            if (!text.isEmpty()) codes << text.left(5);
        }
        return codes.join(QLatin1Char(' ')).toStdString();
    }
    static QString pending() { return theform1().MSHFlexGrid2[1]->TextMatrix(0, 0).left(5); }

    // A click on row `row` of the stored-code grid.
    static void clickStoredRow(int row) {
        kx::MSHFlexGrid* g = theform1().MSHFlexGrid2[0];
        g->press(1, 0, 200, (row + 0.5) * (g->RowHeight(0) + 14));
    }

    void silent(bool on) { rig->sim.scenario().vehiclePresent = !on; }

    // The car on another scenario, before the program starts.
    void useScenario(const std::string& name) {
        rig = std::make_unique<kxsim::Rig>(name);
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    }
};

// A read the car answers only in part (some requests answered, the stored or
// pending codes not) is a read it did not answer: lost communication, both
// grids as they were, the lamp not claimed. Retry with the car back reads the
// car's codes.
struct PartialAnswer {
    const char* what;
    std::function<void(kxsim::Rig&)> fault;
};

const PartialAnswer kPartialAnswers[] = {
    // Only the failure record requests answered (refused).
    {"freeze frame code, stored and module codes silent",
     [](kxsim::Rig& r) {
         r.sim.apply("fault service 02 silence");
         r.sim.apply("fault service 03 silence");
         r.sim.apply("fault service 13 silence");
     }},
    {"silent after module 0x10's two failure record replies",
     [](kxsim::Rig& r) { r.sim.apply("fault all silence after=2"); }},
    {"the tool gone after module 0x10's two failure record replies", [](kxsim::Rig& r) { r.hangUpAtRequest(2); }},
    {"a module silent for its stored codes", [](kxsim::Rig& r) { r.sim.apply("fault service 13 silence after=1"); }},
    {"stored codes answering another service", [](kxsim::Rig& r) { r.sim.apply("fault service 03 wrong-echo"); }},
    // Record 1 of module 0x10, asked twice, answered with frames of record 0
    // only: the module has not said it keeps no more.
    {"failure records answering for another record", [](kxsim::Rig& r) {
         r.sim.apply("fault service 12 wrong-echo after=1");
     }},
    // Both modules answered for their failure records in the first reading:
    // silent to them now, they have not lost them.
    {"failure records silent from the second reading on",
     [](kxsim::Rig& r) { r.sim.apply("fault service 12 silence"); }},
    {"pending codes silent", [](kxsim::Rig& r) { r.sim.apply("fault service 07 silence"); }},
    // A reply that does not stop is cut at its bound: no whole list.
    {"stored codes that do not stop", [](kxsim::Rig& r) { r.sim.apply("fault service 03 endless"); }},
    {"pending codes that do not stop", [](kxsim::Rig& r) { r.sim.apply("fault service 07 endless"); }},
};

class PartialReadLiveTest : public TroubleCodesLiveTest, public ::testing::WithParamInterface<int> {};

TEST_P(PartialReadLiveTest, AReadAnsweredOnlyInPartIsLostCommunication) {
    const PartialAnswer& c = kPartialAnswers[GetParam()];
    SCOPED_TRACE(c.what);
    connectAndRead();
    form1& f = theform1();
    c.fault(*rig);
    QString reason, pendingDuringDialog, lampDuringDialog;
    std::string codesDuringDialog;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        codesDuringDialog = storedCodes();
        pendingDuringDialog = pending();
        lampDuringDialog = f.EngineLight->styleSheet();
        // The car answers again.
        rig->sim.scenario().faults.clear();
        rig->hangUpAtRequest(SIZE_MAX);
        rig->port.plugIn();
        theForm21().cmdRetry->click();
    }});
    f.ReReadDTC->click();
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    EXPECT_EQ(codesDuringDialog, kFirstReading);
    EXPECT_EQ(pendingDuringDialog, "P0171");
    EXPECT_FALSE(lampDuringDialog.contains("#FF0000")) << "the lamp is not claimed on";
    EXPECT_EQ(storedCodes(), kFirstReading);
    EXPECT_EQ(pending(), "P0171");
    // Retry resumed the connection; the lamp is the car's answer again.
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(milReading, MilReading::Current);
    EXPECT_EQ(f.EngineLight->text(), "MIL ON");
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 1);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_FALSE(kx::isLoaded<Form21>());
}

INSTANTIATE_TEST_SUITE_P(EveryFault, PartialReadLiveTest,
                         ::testing::Range(0, int(std::size(kPartialAnswers))));

// Another module's codes in place of the engine module's answer to the stored
// codes, the engine module having answered the freeze frame code in the same
// reading: the list is not the engine module's, and the read is lost
// communication with the grids as they were and the lamp not claimed.
TEST_F(TroubleCodesLiveTest, AnotherModulesCodesInPlaceOfTheEnginesAreNoAnswer) {
    connectAndRead();
    form1& f = theform1();
    rig->sim.apply("fault service 03 other-module");
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) { reason = theForm21().Label1->text(); }});
    f.ReReadDTC->click();
    theForm21().Hide();
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    EXPECT_EQ(storedCodes(), kFirstReading);
    EXPECT_EQ(pending(), "P0171");
    EXPECT_NE(milReading, MilReading::Current);
}

// The clear of a car that does not answer, after a read that lost it and a
// Retry, and after Play Back Mode (so without a connection): Retry with the
// car back asks the clear's question again and clears, on the page, and
// never turns into a connect.
class ClearRetryLiveTest : public TroubleCodesLiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClearRetryLiveTest, RetryAfterAClearTheCarDidNotAnswerClears) {
    const bool playBackFirst = GetParam();  // Play Back Mode in the dialog of the read
    connectAndRead();
    form1& f = theform1();
    // Lost during a read; Retry reads again, or Play Back Mode.
    silent(true);
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        silent(false);
        if (playBackFirst) theForm21().cmdplayback->click();
        else theForm21().cmdRetry->click();
    }});
    f.ReReadDTC->click();
    ASSERT_EQ(storedCodes(), kFirstReading);
    ASSERT_EQ(vehicleConnected(), !playBackFirst);
    // The clear, with the car silent.
    silent(true);
    rig->sim.clearLog();
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        silent(false);
        theForm21().cmdRetry->click();
    }});
    bool askedAgain = false;
    ui->modalActions.push_back({"form2", [&](QWidget*) {
        askedAgain = !kx::isLoaded<Form21>();
        theform2().yesclear->click();
    }});
    f.ClearDTCMIL->click();
    EXPECT_EQ(reason, playBackFirst ? "No Communication With Vehicle" : "Lost Communication With Vehicle");
    EXPECT_TRUE(askedAgain);
    EXPECT_TRUE(rig->sim.scenario().stored.empty()) << "the car's codes were cleared";
    EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), "No Trouble Codes Detected");
    EXPECT_EQ(f.SSTab1->Tab(), 4);
    EXPECT_EQ(rig->sim.countService(0x3C), 0u) << "no connect: no VIN asked";
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_FALSE(kx::isLoaded<Form21>());
    playstate = PlayState::Stopped;
}

INSTANTIATE_TEST_SUITE_P(AfterRetryOrPlayBackMode, ClearRetryLiveTest, ::testing::Bool());

// A freeze frame the silent car does not answer is lost communication, not
// an error box; Retry with the car back shows the freeze frame.
TEST_F(TroubleCodesLiveTest, ASilentFreezeFrameIsLostCommunication) {
    connectAndRead();
    form1& f = theform1();
    ASSERT_EQ(f.MSHFlexGrid2[0]->TextMatrix(3, 1), "Click For Freeze Frame Data");
    silent(true);
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        silent(false);
        theForm21().cmdRetry->click();
    }});
    ui->modalActions.push_back({"Form14", [](QWidget*) {}});
    clickStoredRow(3);
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_EQ(theForm14().Label2->text().left(5), "P0301");
    EXPECT_EQ(theForm14().MSHFlexGrid1->TextMatrix(0, 0), "Calculated Load Value");
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(milReading, MilReading::Current);
}

// A failure record the car answers only with invalid replies (each echoing
// another request) is lost communication; Retry while every reply, the scan
// tool's identification included, is still invalid finds no tool in the
// connection's family: the loss stands, the dialog again, no error box.
// Retry with the car answering shows the record.
TEST_F(TroubleCodesLiveTest, RetryWithEveryReplyInvalidStaysLost) {
    connectAndRead();
    ASSERT_EQ(theform1().MSHFlexGrid2[0]->TextMatrix(1, 1), "Click For Failure Record  1");
    rig->sim.apply("fault all wrong-echo");
    std::vector<QString> reasons;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reasons.push_back(theForm21().Label1->text());
        theForm21().cmdRetry->click();
    }});
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reasons.push_back(theForm21().Label1->text());
        EXPECT_FALSE(vehicleConnected());
        rig->sim.scenario().faults.clear();
        theForm21().cmdRetry->click();
    }});
    ui->modalActions.push_back({"Form14", [](QWidget*) {}});
    clickStoredRow(1);
    EXPECT_EQ(reasons, (std::vector<QString>(2, QStringLiteral("Lost Communication With Vehicle"))));
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_EQ(theForm14().Label2->text().left(5), "P0171");
    EXPECT_EQ(theForm14().MSHFlexGrid1->TextMatrix(0, 0), "Engine Speed");
    EXPECT_TRUE(vehicleConnected());
}

// A reading shorter than the one before (the default car's second reading
// finds failure record 1 gone) replaces it whole: no code, hint or row class
// of the longer one stays, and a click reads what this reading's row holds.
TEST_F(TroubleCodesLiveTest, AShorterReadingReplacesTheLongerOneWhole) {
    connectAndRead(/*shorterLater=*/true);
    form1& f = theform1();
    kx::MSHFlexGrid* g = f.MSHFlexGrid2[0];
    ASSERT_EQ(g->TextMatrix(1, 1), "Click For Failure Record  1");
    f.ReReadDTC->click();
    EXPECT_EQ(storedCodes(), kSecondReading);
    const char* hints[] = {"Click For Failure Record  0", "Click For Failure Record  1", "Click For Freeze Frame Data",
                           "", "", "", "", ""};
    for (int r = 0; r < g->Rows(); ++r) {
        EXPECT_EQ(g->TextMatrix(r, 1), r < 8 ? hints[r] : "") << "row " << r;
        if (r >= 8) {
            EXPECT_EQ(g->TextMatrix(r, 0), "") << "row " << r;
        }
    }
    EXPECT_EQ(dtcclassarr, (QStringList{"2", "2", "1", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(pending(), "P0171");
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);

    // Row 2, P0700's failure record before, is now the freeze frame's code;
    // row 8, P0507 before, is empty and asks nothing.
    QString viewCode;
    ui->modalActions.push_back({"Form14", [&](QWidget*) { viewCode = theForm14().Label2->text().left(5); }});
    clickStoredRow(2);
    EXPECT_EQ(viewCode, "P0301");
    EXPECT_EQ(theForm14().MSHFlexGrid1->TextMatrix(0, 0), "Calculated Load Value");
    rig->sim.clearLog();
    clickStoredRow(8);
    EXPECT_TRUE(rig->sim.log().empty());
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

// A freeze frame view with fewer records than the one before shows only its
// own: P0300's failure record (three parameters), OK, then P0171's (Engine
// Speed alone). The view OK hid comes back as it was left with F6.
TEST_F(TroubleCodesLiveTest, AShorterViewReplacesTheLongerOneWhole) {
    connectAndRead();
    // The rows of the view that hold any text, as "name = value".
    auto viewRows = [] {
        kx::MSHFlexGrid* v = theForm14().MSHFlexGrid1;
        QStringList rows;
        for (int r = 0; r < v->Rows(); ++r)
            if (!v->TextMatrix(r, 0).isEmpty() || !v->TextMatrix(r, 1).isEmpty())
                rows << v->TextMatrix(r, 0) + QStringLiteral(" = ") + v->TextMatrix(r, 1).trimmed();
        return rows.join(QStringLiteral("; ")).toStdString();
    };
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i)
        ui->modalActions.push_back({"Form14", [&](QWidget*) {
            shown.push_back(theForm14().Label2->text().left(5).toStdString() + ": " + viewRows());
            theForm14().Command1->click();
        }});
    clickStoredRow(0);
    clickStoredRow(1);
    theform1().mnuFreezeFrameData->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "P0300: Engine Speed = 2000.0 RPM; Engine Coolant Temp = 266 °F; Vehicle Speed = 25 MPH",
                         "P0171: Engine Speed = 2000.0 RPM", "P0171: Engine Speed = 2000.0 RPM"}));
    for (int j = 1; j < int(std::size(ffdataarr)); ++j)
        for (const QString& c : ffdataarr[j]) EXPECT_EQ(c.toStdString(), "") << "record " << j;
    EXPECT_EQ(ffdataarr[0][2], "Engine Speed");
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

// A car that refuses the stored-code or the pending-code request has
// answered, but gave no list: no dialog, and the page claims nothing of the
// codes it did not give. The codes it gave (the failure records, the freeze
// frame code and the module's codes) stand, the page's line after them; the
// lamp is the car's own answer.
TEST_F(TroubleCodesLiveTest, ARefusedListIsNeitherLostNorEmpty) {
    struct Case {
        const char* fault;
        std::vector<std::string> storedRows, pendingRows;  // code and line texts, then empty rows
    };
    const Case cases[] = {
        {"fault service 03 negative 22",
         {"P0300", "P0171", "P0700", "P0301", "P0507", "Vehicle Refused Trouble Code Request"},
         {"P0171"}},
        {"fault service 07 negative 22",
         {"P0300", "P0171", "P0700", "P0301", "P0301", "P0420", "P0133", "P0442", "P0507"},
         {"Vehicle Refused Pending Trouble Code Request"}},
        // A failure record refused as out of range is a whole answer: the
        // module keeps no such record, and none after it.
        {"fault service 12 negative 31 after=1", {"P0300", "P0301", "P0301", "P0420", "P0133", "P0442", "P0507"},
         {"P0171"}},
        // Refused for another reason (conditions not correct), the record
        // may be kept: the list says it is not whole. Module 0x18's record
        // is read.
        {"fault service 12 negative 22 after=1 times=1",
         {"P0300", "P0700", "P0301", "P0301", "P0420", "P0133", "P0442", "P0507",
          "Vehicle Refused Trouble Code Request"},
         {"P0171"}},
    };
    connectAndRead();
    form1& f = theform1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        rig->sim.scenario().faults.clear();
        rig->sim.apply(c.fault);
        ui->clear();
        f.ReReadDTC->click();
        // The code of each row (the line of a refusal whole), as many rows as shown.
        auto shown = [](kx::MSHFlexGrid* g, size_t rows) {
            std::vector<std::string> out;
            for (int r = 0; r < g->Rows(); ++r) {
                const QString t = g->TextMatrix(r, 0);
                const bool line = t.startsWith(QStringLiteral("Vehicle"));
                if (line) {
                    EXPECT_EQ(g->TextMatrix(r, 1), "") << "no hint beside the line";
                }
                out.push_back((line ? t : t.left(5)).toStdString());
            }
            for (size_t r = rows; r < out.size(); ++r) EXPECT_EQ(out[r], "") << "row " << r;
            out.resize(rows);
            return out;
        };
        EXPECT_EQ(shown(f.MSHFlexGrid2[0], c.storedRows.size()), c.storedRows);
        EXPECT_EQ(shown(f.MSHFlexGrid2[1], c.pendingRows.size()), c.pendingRows);
        EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
        EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
        EXPECT_TRUE(vehicleConnected());
        EXPECT_EQ(f.EngineLight->text(), "MIL ON");
        EXPECT_EQ(milReading, MilReading::Current);
    }
}

// A car whose engine and transmission modules both answer the functional
// requests (two-modules.kxs: module 0x18 first, the lamp on in the engine
// module only), changed as each case says, read on the page: every module's
// codes in the grids (more than ten), a list one module refused told as
// refused after the other's codes, the lamp on when any module's is.
struct TwoModuleCar {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;  // text replaced in the scenario
    std::string more;                                          // lines added
    std::vector<std::string> stored, pending;                  // each row's code, or its line
    const char* lamp;
};

const std::vector<std::string> kTwoModulesStored = {
    "P0301", "P0700",                                      // failure records of modules 0x10 and 0x18
    "P0700", "P0301",                                      // the freeze frame codes, in the order they came
    "P0700", "P0715", "P0301", "P0420", "P0171", "P0174",  // service $03
    "P0507", "P0700", "P0715"};                            // service $13 of modules 0x10 and 0x18
const std::vector<std::string> kEnginePending = {"P0128", "P0401", "P0402", "P0403"};
const std::string kEngineFirst = "functional=10,18";
const std::pair<std::string, std::string> kFirst = {"functional=18,10", kEngineFirst};

const TwoModuleCar kTwoModuleCars[] = {
    {"transmission first", {}, "", kTwoModulesStored, {"P0720", "P0128", "P0401", "P0402", "P0403"}, "MIL ON"},
    {"engine first",
     {kFirst},
     "",
     {"P0301", "P0700", "P0301", "P0700", "P0301", "P0420", "P0171", "P0174", "P0700", "P0715", "P0507", "P0700",
      "P0715"},
     {"P0128", "P0401", "P0402", "P0403", "P0720"},
     "MIL ON"},
    {"engine first, frames interleaved",
     {{"functional=18,10 interleave=no", kEngineFirst + " interleave=yes"}},
     "",
     {"P0301", "P0700", "P0301", "P0700", "P0301", "P0420", "P0171", "P0700", "P0715", "P0174", "P0507", "P0700",
      "P0715"},
     {"P0128", "P0401", "P0402", "P0720", "P0403"},
     "MIL ON"},
    {"the transmission refusing the pending codes before the engine's",
     {},
     "fault service 07 negative 22 module=18",
     kTwoModulesStored,
     {"P0128", "P0401", "P0402", "P0403", "Vehicle Refused Pending Trouble Code Request"},
     "MIL ON"},
    {"the transmission refusing the pending codes after them",
     {kFirst},
     "fault service 07 negative 22 module=18",
     {"P0301", "P0700", "P0301", "P0700", "P0301", "P0420", "P0171", "P0174", "P0700", "P0715", "P0507", "P0700",
      "P0715"},
     {"P0128", "P0401", "P0402", "P0403", "Vehicle Refused Pending Trouble Code Request"},
     "MIL ON"},
    {"the transmission without codes",
     {{"ecu 18 dtc stored P0700 P0715\n", ""}, {"ecu 18 dtc pending P0720\n", ""}},
     "",
     {"P0301", "P0700", "P0700", "P0301", "P0301", "P0420", "P0171", "P0174", "P0507", "P0700", "P0715"},
     kEnginePending,
     "MIL ON"},
    {"the lamp on in the transmission only", {{"\nmil on", "\nmil off"}, {"ecu 18 mil off", "ecu 18 mil on"}}, "",
     kTwoModulesStored, {"P0720", "P0128", "P0401", "P0402", "P0403"}, "MIL ON"},
    {"the lamp off in both", {{"\nmil on", "\nmil off"}}, "", kTwoModulesStored,
     {"P0720", "P0128", "P0401", "P0402", "P0403"}, "MIL OFF"},
};

class TwoModulesLiveTest : public TroubleCodesLiveTest, public ::testing::WithParamInterface<int> {};

TEST_P(TwoModulesLiveTest, EveryModuleIsReadOntoThePage) {
    const TwoModuleCar& c = kTwoModuleCars[GetParam()];
    SCOPED_TRACE(c.what);
    std::string text = scenarioText("two-modules");
    for (const auto& [from, to] : c.edits) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    useScenario(text + "\n" + c.more + "\n");
    startAndConnect();
    ASSERT_TRUE(vehicleConnected());
    form1& f = theform1();
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    // The code of each row (the line of a refusal whole), and nothing after them.
    auto shown = [](kx::MSHFlexGrid* g) {
        std::vector<std::string> out;
        for (int r = 0; r < g->Rows(); ++r) {
            const QString t = g->TextMatrix(r, 0);
            if (!t.isEmpty()) out.push_back((t.startsWith(QStringLiteral("Vehicle")) ? t : t.left(5)).toStdString());
        }
        return out;
    };
    EXPECT_EQ(shown(f.MSHFlexGrid2[0]), c.stored);
    EXPECT_EQ(shown(f.MSHFlexGrid2[1]), c.pending);
    EXPECT_EQ(f.EngineLight->text(), QString::fromLatin1(c.lamp));
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
    EXPECT_TRUE(vehicleConnected());
}

INSTANTIATE_TEST_SUITE_P(Cars, TwoModulesLiveTest, ::testing::Range(0, int(std::size(kTwoModuleCars))));

// ---- each module's own answer --------------------------------------------------

// The car of two modules (the transmission module first, the lamp on in the
// engine module), with `more` lines, connected and on the Trouble Codes page.
class TwoModulesTroubleCodesTest : public TroubleCodesLiveTest {
protected:
    void connectToTwoModules(const std::string& more, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
        std::string text = scenarioText("two-modules");
        for (const auto& [from, to] : edits) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        useScenario(text + "\n" + more + "\n");
        startAndConnect();
        ASSERT_TRUE(vehicleConnected());
        theform1().SSTab1->setTab(4);
    }
    // The lost-communication dialogs shown.
    int dialogs() const {
        int n = 0;
        for (const kx::UiCall& c : ui->calls()) n += c.kind == kx::UiCallKind::ShowModal && c.text == "Form21";
        return n;
    }
    static std::vector<std::string> rows(kx::MSHFlexGrid* g) {
        std::vector<std::string> out;
        for (int r = 0; r < g->Rows(); ++r) {
            const QString t = g->TextMatrix(r, 0);
            if (!t.isEmpty()) out.push_back((t.startsWith(QStringLiteral("Vehicle")) ? t : t.left(5)).toStdString());
        }
        return out;
    }
};

// A module silent to what it never answered lacks it, as a real module is
// silent to a functional request it does not support: the transmission
// without pending codes, or without the lamp (its bitmap not marking it, the
// engine's lamp off), is read every time without the dialog.
TEST_F(TwoModulesTroubleCodesTest, AModuleSilentToWhatItLacksIsReadWithoutIt) {
    const struct {
        const char* what;
        std::string more;
        std::vector<std::pair<std::string, std::string>> edits;
        std::vector<std::string> pending;
        const char* lamp;
    } cases[] = {
        {"silent to $07", "fault service 07 silence module=18", {}, kEnginePending, "MIL ON"},
        {"silent to the lamp", "ecu 18 lacks 01.01", {{"\nmil on", "\nmil off"}},
         {"P0720", "P0128", "P0401", "P0402", "P0403"}, "MIL OFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connectToTwoModules(c.more, c.edits);
        form1& f = theform1();
        for (int reading = 1; reading <= 3; ++reading) {
            SCOPED_TRACE(reading);
            f.ReReadDTC->click();
            EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
            EXPECT_EQ(rows(f.MSHFlexGrid2[0]), kTwoModulesStored);
            EXPECT_EQ(rows(f.MSHFlexGrid2[1]), c.pending);
            EXPECT_EQ(f.EngineLight->text(), QString::fromLatin1(c.lamp));
        }
        f.mnuConnected->trigger();  // disconnect
    }
}

// A car silent for what it does not hold, with a failure record in each
// module: read, cleared, read again. The clear erased the records; that the
// modules answered for them before says nothing now.
TEST_F(TwoModulesTroubleCodesTest, ReadClearReadOnACarSilentForWhatItLacks) {
    connectToTwoModules("", {{"functional=18,10 interleave=no\n", "functional=18,10 interleave=no unsupported=silence\n"}});
    form1& f = theform1();
    f.ReReadDTC->click();
    ASSERT_EQ(rows(f.MSHFlexGrid2[0]), kTwoModulesStored);
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    f.ClearDTCMIL->click();
    EXPECT_EQ(dialogs(), 0);
    EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), "No Trouble Codes Detected");
    EXPECT_EQ(f.MSHFlexGrid2[1]->TextMatrix(0, 0), "No Pending Trouble Codes Detected");
    EXPECT_EQ(f.EngineLight->text(), "MIL OFF");
    ui->clear();
    f.ReReadDTC->click();
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
    EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), "No Trouble Codes Detected");
}

// An answer to the clear from an address outside the car's modules (module
// 0x18's from 0x19, once) is no module's answer, and no damaged one: it is
// read past, and the clear is what the modules made of it. Cleared without
// the dialog, whichever module answers first.
TEST_F(TwoModulesTroubleCodesTest, AStrayAnswerToTheClearIsReadPast) {
    for (const auto& edits : {std::vector<std::pair<std::string, std::string>>{},
                              std::vector<std::pair<std::string, std::string>>{kFirst}}) {
        SCOPED_TRACE(edits.empty() ? "the transmission first" : "the engine first");
        connectToTwoModules("fault service 04 other-module times=1 module=18", edits);
        form1& f = theform1();
        f.ReReadDTC->click();
        ASSERT_EQ(rows(f.MSHFlexGrid2[0]).size(), kTwoModulesStored.size());
        ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
        f.ClearDTCMIL->click();
        EXPECT_EQ(dialogs(), 0);
        EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), "No Trouble Codes Detected");
        EXPECT_EQ(f.EngineLight->text(), "MIL OFF");
        EXPECT_TRUE(vehicleConnected());
        f.mnuConnected->trigger();  // disconnect
        ui->clear();
    }
}

// A reading that ends in the dialog teaches nothing: an answer from another
// address once (in place of the engine module's stored codes) leaves that
// reading unanswered, and the Retry reads the car whole.
TEST_F(TwoModulesTroubleCodesTest, RetryAfterAStrayAnswerReadsTheCar) {
    connectToTwoModules("fault service 03 other-module times=1 module=10");
    form1& f = theform1();
    int dialogs = 0;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        ++dialogs;
        theForm21().cmdRetry->click();
    }});
    f.ReReadDTC->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(rows(f.MSHFlexGrid2[0]), kTwoModulesStored);
    EXPECT_EQ(f.EngineLight->text(), "MIL ON");
    EXPECT_TRUE(vehicleConnected());
}

// A module whose $13 request sent to it alone brings another address's frame
// in its place (twice: the request and its repeat) has not shown by its
// silence that it lacks its codes: the reading is lost, never a list without
// them, and the Retry reads the car whole.
TEST_F(TwoModulesTroubleCodesTest, AnotherAddressInPlaceOfAModulesOwnCodesIsNoLack) {
    connectToTwoModules("fault service 13 other-module times=2 module=18");
    form1& f = theform1();
    int shown = 0;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        ++shown;
        theForm21().cmdRetry->click();
    }});
    for (int reading = 1; reading <= 2; ++reading) {
        SCOPED_TRACE(reading);
        f.ReReadDTC->click();
        EXPECT_EQ(rows(f.MSHFlexGrid2[0]), kTwoModulesStored);
        EXPECT_EQ(f.EngineLight->text(), "MIL ON");
    }
    EXPECT_LE(shown, 1);
    EXPECT_TRUE(vehicleConnected());
}

// A module that refuses the lamp request has not told its lamp: the engine
// module (its lamp on) refusing while the transmission says off is "MIL ?",
// in either order; the transmission's lamp on is "MIL ON".
TEST_F(TwoModulesTroubleCodesTest, ARefusalIsNoLamp) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
        const char* lamp;
    } cases[] = {
        {"the transmission first", {}, "MIL ?"},
        {"the engine first", {kFirst}, "MIL ?"},
        {"the transmission's lamp on", {{"ecu 18 mil off", "ecu 18 mil on"}}, "MIL ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        connectToTwoModules("", c.edits);
        rig->sim.apply("fault pid 01 negative 22 module=10");
        form1& f = theform1();
        f.ReReadDTC->click();
        EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
        EXPECT_EQ(f.EngineLight->text(), QString::fromLatin1(c.lamp));
        f.mnuConnected->trigger();  // disconnect
    }
}

// Each freeze frame row is its module's: the view of P0700 (the
// transmission's) shows the transmission's frame only, that of P0301 the
// engine's. The engine module silent to the freeze frame code it answered
// in the reading before, asked alone too, is lost communication, not a
// shorter list.
TEST_F(TwoModulesTroubleCodesTest, AFreezeFrameIsOneModules) {
    connectToTwoModules("");
    form1& f = theform1();
    f.ReReadDTC->click();
    ASSERT_EQ(rows(f.MSHFlexGrid2[0]), kTwoModulesStored);
    const struct {
        int row;
        QString code;
        QStringList names;
    } views[] = {
        {2, QStringLiteral("P0700"), {QStringLiteral("Fuel Pressure"), QStringLiteral("Vehicle Speed")}},
        {3, QStringLiteral("P0301"),
         {QStringLiteral("Calculated Load Value"), QStringLiteral("Engine Coolant Temp"), QStringLiteral("Engine Speed"),
          QStringLiteral("Vehicle Speed"), QStringLiteral("Throttle Position Angle")}},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.code.toStdString());
        QStringList names;
        QString code;
        ui->modalActions.push_back({"Form14", [&](QWidget*) {
            kx::MSHFlexGrid* g = theForm14().MSHFlexGrid1;
            for (int r = 0; r < g->Rows(); ++r)
                if (!g->TextMatrix(r, 0).isEmpty()) names << g->TextMatrix(r, 0);
            code = theForm14().Label2->text().left(5);
            theForm14().Command1->click();
        }});
        clickStoredRow(v.row);
        EXPECT_EQ(code, v.code);
        EXPECT_EQ(names, v.names);
    }

    rig->sim.apply("fault service 02 silence module=10 times=2");
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        theForm21().cmdRetry->click();
    }});
    f.ReReadDTC->click();
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    EXPECT_EQ(rows(f.MSHFlexGrid2[0]), kTwoModulesStored);
}

// A parameter of a freeze frame that its module refuses is told after the
// records the module gave, as a list tells a refused request: the view of
// P0700 (the transmission's) with its vehicle speed refused shows its fuel
// pressure, then the refusal.
TEST_F(TwoModulesTroubleCodesTest, ARefusedFreezeFrameParameterIsTold) {
    connectToTwoModules("");
    form1& f = theform1();
    f.ReReadDTC->click();
    ASSERT_EQ(rows(f.MSHFlexGrid2[0]), kTwoModulesStored);
    rig->sim.apply("fault pid 0D negative 22 module=18");
    QStringList shown;
    ui->modalActions.push_back({"Form14", [&](QWidget*) {
        kx::MSHFlexGrid* g = theForm14().MSHFlexGrid1;
        for (int r = 0; r < g->Rows(); ++r)
            if (!g->TextMatrix(r, 0).isEmpty()) shown << g->TextMatrix(r, 0);
        theForm14().Command1->click();
    }});
    clickStoredRow(2);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Fuel Pressure"), QStringLiteral("Vehicle Refused Freeze Frame Request")}));
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_TRUE(vehicleConnected());
}

// ---- a slow module ------------------------------------------------------------

// A module slow to answer at every request (to one kind, or to whatever it
// is asked, from the connect on or from the first reading), or one that says
// its answer is pending ($78) and sends it a second later, has what it
// answers: on the car of two modules, connected, each of three readings shows
// every code and the car's lamp without the dialog, and a clear after them
// clears, without the dialog and with no refused line. What each case costs
// (the requests and the virtual time of the three readings and the clear) is
// recorded.
struct SlowCase {
    std::string fault;         // a kxsim statement; the first case has none: the costs without one
    bool fromConnect = false;  // the car is so from the connect on (its modules' reading too)
};

void PrintTo(const SlowCase& c, std::ostream* os) {
    *os << '"' << c.fault << '"' << (c.fromConnect ? " from the connect" : "");
}

std::vector<SlowCase> slowCases() {
    std::vector<SlowCase> cases = {{}};
    for (const char* what : {"service 07", "pid 01", "all"})
        for (const char* module : {"18", "10"})
            for (int ms : {300, 600, 1200, 3000})
                cases.push_back({"fault " + std::string(what) + " delay " + std::to_string(ms) + " module=" + module});
    for (const char* module : {"18", "10"})
        for (int ms : {600, 3000})
            cases.push_back({"fault all delay " + std::to_string(ms) + " module=" + module, true});
    for (const char* what : {"service 03", "service 07", "service 04", "service 13", "pid 01", "service 02", "service 12"})
        for (const char* module : {"18", "10"})
            cases.push_back({"fault " + std::string(what) + " pending 1000 module=" + module});
    return cases;
}

class SlowModuleLiveTest : public TwoModulesTroubleCodesTest, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowModuleLiveTest, ASlowModuleIsReadWholeAndCleared) {
    const SlowCase& c = GetParam();
    connectToTwoModules(c.fromConnect ? c.fault : "");
    if (!c.fromConnect && !c.fault.empty()) rig->sim.apply(c.fault);
    rig->sim.clearLog();
    const uint64_t start = rig->clock.nowMs();
    form1& f = theform1();
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (int reading = 1; reading <= 3; ++reading) {
        SCOPED_TRACE(reading);
        f.ReReadDTC->click();
        EXPECT_EQ(dialogs(), 0);
        EXPECT_EQ(sorted(rows(f.MSHFlexGrid2[0])), sorted(kTwoModulesStored));
        EXPECT_EQ(sorted(rows(f.MSHFlexGrid2[1])), sorted({"P0720", "P0128", "P0401", "P0402", "P0403"}));
        EXPECT_EQ(f.EngineLight->text(), "MIL ON");
    }
    RecordProperty("reading_requests", int(rig->sim.log().size()));
    RecordProperty("reading_ms", int(rig->clock.nowMs() - start));
    rig->sim.clearLog();
    const uint64_t clearStart = rig->clock.nowMs();
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    f.ClearDTCMIL->click();
    EXPECT_EQ(dialogs(), 0);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0) << "no refusal told";
    EXPECT_TRUE(rig->sim.scenario().moduleData(0x10).stored.empty());
    EXPECT_TRUE(rig->sim.scenario().moduleData(0x18).stored.empty());
    EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), "No Trouble Codes Detected");
    EXPECT_EQ(f.MSHFlexGrid2[1]->TextMatrix(0, 0), "No Pending Trouble Codes Detected");
    EXPECT_EQ(f.EngineLight->text(), "MIL OFF");
    EXPECT_TRUE(vehicleConnected());
    RecordProperty("clear_requests", int(rig->sim.log().size()));
    RecordProperty("clear_ms", int(rig->clock.nowMs() - clearStart));
}

INSTANTIATE_TEST_SUITE_P(Faults, SlowModuleLiveTest, ::testing::ValuesIn(slowCases()),
                         [](const ::testing::TestParamInfo<SlowCase>& i) {
                             const std::string& fault = i.param.fault;
                             std::string name = fault.empty() ? "none" : "";
                             for (char ch : fault.substr(std::min<size_t>(6, fault.size())))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return i.param.fromConnect ? name + "_from_the_connect" : name;
                         });

// The late answer of a reading's request that comes after the reading ended
// (a slow module's pending codes once more) is no part of the clear after it:
// the clear reads past it and clears both modules, without the dialog.
TEST_F(TwoModulesTroubleCodesTest, ALateAnswerBeforeTheClearIsNoneOfItsOwn) {
    connectToTwoModules("");
    form1& f = theform1();
    f.ReReadDTC->click();
    ASSERT_EQ(dialogs(), 0);
    const std::vector<uint8_t> latePending = {0x01, 0x48, 0x6B, 0x18, 0x47, 0x07, 0x20, 0x00,
                                              0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x04};
    rig->port.arrive(latePending, rig->clock.nowMs() + 1);
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    f.ClearDTCMIL->click();
    EXPECT_EQ(dialogs(), 0);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    EXPECT_TRUE(rig->sim.scenario().moduleData(0x10).stored.empty());
    EXPECT_TRUE(rig->sim.scenario().moduleData(0x18).stored.empty());
    EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), "No Trouble Codes Detected");
    EXPECT_EQ(f.EngineLight->text(), "MIL OFF");
}

// A module that says its answer is pending ($78) and sends it a second
// later has answered the views too: the transmission's freeze frame and its
// failure record are shown whole.
TEST_F(TwoModulesTroubleCodesTest, APendingViewIsShownWhole) {
    const struct {
        const char* fault;
        int row;
        QStringList names;
    } cases[] = {
        {"fault service 02 pending 1000 module=18", 2, {QStringLiteral("Fuel Pressure"), QStringLiteral("Vehicle Speed")}},
        {"fault service 12 pending 1000 module=18", 1, {QStringLiteral("Vehicle Speed")}},
    };
    connectToTwoModules("");
    form1& f = theform1();
    f.ReReadDTC->click();
    ASSERT_EQ(rows(f.MSHFlexGrid2[0]), kTwoModulesStored);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        rig->sim.scenario().faults.clear();
        rig->sim.apply(c.fault);
        QStringList names;
        ui->modalActions.push_back({"Form14", [&](QWidget*) {
            kx::MSHFlexGrid* g = theForm14().MSHFlexGrid1;
            for (int r = 0; r < g->Rows(); ++r)
                if (!g->TextMatrix(r, 0).isEmpty()) names << g->TextMatrix(r, 0);
            theForm14().Command1->click();
        }});
        clickStoredRow(c.row);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(dialogs(), 0);
        EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
    }
}

// The view of a failure record the car refuses tells the refusal, whatever
// its code: the module gave that record in the reading, so even a refusal
// that says it lacks records is a refusal of what it has. It opens neither
// the view nor the lost-communication dialog, and the car stays connected.
TEST_F(TroubleCodesLiveTest, AViewedRecordRefusedIsTold) {
    connectAndRead();
    const struct {
        const char* fault;
        QString title;
        QString text;
    } cases[] = {
        {"fault service 12 negative 22", QStringLiteral("Freeze Frame or Failure Record"),
         QStringLiteral("Vehicle refused the Freeze Frame or Failure Record request.")},
        {"fault service 12 negative 31", QStringLiteral("Freeze Frame or Failure Record"),
         QStringLiteral("Vehicle refused the Freeze Frame or Failure Record request.")},
        {"fault service 12 negative 11", QStringLiteral("Freeze Frame or Failure Record"),
         QStringLiteral("Vehicle refused the Freeze Frame or Failure Record request.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        rig->sim.scenario().faults.clear();
        rig->sim.apply(c.fault);
        ui->clear();
        clickStoredRow(0);
        EXPECT_FALSE(kx::isLoaded<Form21>());
        EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0) << "the view is not shown";
        ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
        EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, c.title);
        EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text, c.text);
        EXPECT_TRUE(vehicleConnected());
    }
}

// Modules that answered for their failure records in this connection and
// are silent to them now: lost communication, however often Retry reads
// while they stay silent; with the car back the reading is whole. A new
// connect forgets them (another car may be behind the tool): modules silent
// to their records from its first reading on keep none, and the list is
// whole without them.
TEST_F(TroubleCodesLiveTest, SilentFailureRecordsAreLostUntilTheNextConnect) {
    connectAndRead();
    form1& f = theform1();
    rig->sim.apply("fault service 12 silence");
    std::vector<QString> reasons;
    std::vector<std::string> codesAtDialog;
    for (int i = 0; i < 2; ++i)
        ui->modalActions.push_back({"Form21", [&, i](QWidget*) {
            reasons.push_back(theForm21().Label1->text());
            codesAtDialog.push_back(storedCodes());
            if (i == 1) rig->sim.scenario().faults.clear();
            theForm21().cmdRetry->click();
        }});
    f.ReReadDTC->click();
    EXPECT_EQ(reasons, (std::vector<QString>(2, QStringLiteral("Lost Communication With Vehicle"))));
    EXPECT_EQ(codesAtDialog, (std::vector<std::string>(2, kFirstReading)));
    EXPECT_EQ(storedCodes(), kFirstReading);
    EXPECT_TRUE(vehicleConnected());

    // Disconnected, then connected again.
    f.mnuConnected->trigger();
    ASSERT_FALSE(vehicleConnected());
    f.mnuConnected->trigger();
    ASSERT_TRUE(vehicleConnected());
    rig->sim.apply("fault service 12 silence");
    ui->clear();
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
    EXPECT_EQ(storedCodes(), "P0301 P0301 P0420 P0133 P0442 P0507");
    EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 1), "Click For Freeze Frame Data");
}

// A freeze frame the car refuses says so and keeps the last view; one whose
// single parameter the car refuses shows the parameters it gave.
TEST_F(TroubleCodesLiveTest, ARefusedFreezeFrameIsNeitherLostNorAnError) {
    connectAndRead();
    struct Case {
        const char* fault;
        const char* message;  // "" none: the view
        const char* firstName;
    };
    const Case cases[] = {
        {"fault pid 00 negative 22", "Vehicle refused the Freeze Frame or Failure Record request.", "Engine Speed"},
        {"fault pid 0C negative 22", "", "Calculated Load Value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The view of P0300's failure record first.
        rig->sim.scenario().faults.clear();
        ui->modalActions.push_back({"Form14", [](QWidget*) { theForm14().Command1->click(); }});
        clickStoredRow(0);
        rig->sim.apply(c.fault);
        ui->clear();
        bool engineSpeedShown = false;
        if (!*c.message)
            ui->modalActions.push_back({"Form14", [&](QWidget*) {
                kx::MSHFlexGrid* v = theForm14().MSHFlexGrid1;
                for (int r = 0; r < v->Rows(); ++r)
                    if (v->TextMatrix(r, 0) == "Engine Speed") engineSpeedShown = true;
                theForm14().Command1->click();
            }});
        clickStoredRow(3);  // the freeze frame's code
        EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), *c.message ? 1 : 0);
        if (*c.message) {
            EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text, c.message);
        }
        EXPECT_FALSE(engineSpeedShown);
        EXPECT_EQ(theForm14().MSHFlexGrid1->TextMatrix(0, 0), c.firstName);
        EXPECT_FALSE(kx::isLoaded<Form21>());
        EXPECT_TRUE(vehicleConnected());
    }
}

// Over the family 3 command link of the multi-protocol tool no pending code
// is asked for: the page says so, and claims nothing of the car's pending
// codes. A click on the page's placeholder asks nothing and states nothing.
TEST_F(TroubleCodesLiveTest, WhatWasNotAskedIsNotStated) {
    useScenario("multiprotocol-switch");
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(4);
    rig->sim.clearLog();
    clickStoredRow(0);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).text, "Click [Read DTCs] to read this vehicle's trouble codes first.");
    EXPECT_TRUE(rig->sim.log().empty());
    ui->clear();
    f.ReReadDTC->click();
    EXPECT_EQ(storedCodes(), "45 67 P0301 P0302");
    EXPECT_EQ(f.MSHFlexGrid2[1]->TextMatrix(0, 0), "Pending Trouble Codes Not Read From This Vehicle");
    EXPECT_EQ(rig->sim.countService(0x07), 0u);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
}

// A car with more codes than the grids' first ten rows (kxsim's kx12 car:
// module $10's failure record, the freeze frame code, nine stored codes in
// three frames, module $28's three codes; eleven pending codes in four
// frames): every code reaches the page, in the control's order, each with
// its hint and class, and each grid takes the rows it needs.
TEST_F(TroubleCodesLiveTest, MoreThanTenCodesReachThePage) {
    useScenario("kx12");
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    EXPECT_EQ(storedCodes(), "P0300 P0300 P0300 P0301 P0302 P0303 P0304 P0305 P0306 P0171 P0174 C0035 C0040 C0045");
    QStringList pendingCodes;
    for (int r = 0; r < f.MSHFlexGrid2[1]->Rows(); ++r)
        if (!f.MSHFlexGrid2[1]->TextMatrix(r, 0).isEmpty()) pendingCodes << f.MSHFlexGrid2[1]->TextMatrix(r, 0).left(5);
    EXPECT_EQ(pendingCodes.join(QLatin1Char(' ')).toStdString(),
              "P0128 P0401 P0402 P0403 P0404 P0405 P0406 P0407 P0408 P0409 P0410");
    kx::MSHFlexGrid* stored = f.MSHFlexGrid2[0];
    EXPECT_EQ(stored->TextMatrix(0, 1).toStdString(), "Click For Failure Record  0");
    EXPECT_EQ(stored->TextMatrix(1, 1).toStdString(), "Click For Freeze Frame Data");
    for (int r = 2; r < stored->Rows(); ++r) EXPECT_EQ(stored->TextMatrix(r, 1).toStdString(), "") << "row " << r;
    EXPECT_EQ(dtcclassarr.join(QLatin1Char(' ')).toStdString(), "2 1 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_GE(stored->Rows(), 14);
    EXPECT_GE(f.MSHFlexGrid2[1]->Rows(), 11);
    EXPECT_EQ(f.EngineLight->text(), QStringLiteral("MIL ON"));
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

// The multi-protocol tool switched to family 3 for the car's command link:
// the car answers its lamp on family 1 only. The lamp is asked there, as the
// codes are, and the tool is switched back to the command link.
TEST_F(TroubleCodesLiveTest, TheLampOfACarBehindASwitchedToolIsRead) {
    useScenario("multiprotocol-switch");
    startAndConnect();
    form1& f = theform1();
    ASSERT_EQ(rig->sim.toolFamily(), 3);
    f.SSTab1->setTab(4);
    rig->sim.clearLog();
    f.ReReadDTC->click();
    EXPECT_EQ(f.EngineLight->text(), QStringLiteral("MIL ON"));
    EXPECT_EQ(milReading, MilReading::Current);
    EXPECT_EQ(rig->sim.toolFamily(), 3);
    // The lamp's request went out with the tool on family 1, and was answered.
    bool askedOnFamily1 = false;
    uint8_t family = 3;
    for (const kxsim::LogEntry& e : rig->sim.log()) {
        if (e.request[13] == 0x80) family = e.request[1];  // a protocol switch
        if (e.request[4] == 0x01 && e.request[5] == 0x01 && e.request[12] == 0x00)
            askedOnFamily1 = family == 1 && !e.replies.empty();
    }
    EXPECT_TRUE(askedOnFamily1);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 0);
}

// Requests to the car (not to the scan tool) since the log was last cleared.
size_t carRequests(const kxsim::Rig& rig) {
    size_t n = 0;
    for (const kxsim::LogEntry& e : rig.sim.log()) n += !kxsim::forTheTool(e.request.data());
    return n;
}

// On the family 3 command link, the car lost during a read, then back, and
// the scan tool now naming family 2 when Retry opens the link (its family
// byte corrupted on the way, or another tool): the control would ask the car
// in a protocol it does not speak, and the read would ask it nothing. The
// loss stands: the dialog again, nothing asked of the car, the window not
// connected. Retry with the tool as before reads the car's codes.
TEST_F(TroubleCodesLiveTest, RetryOverAToolNamingAnotherFamilyStaysLost) {
    useScenario("family3-command");
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    const std::string codes = storedCodes();
    ASSERT_FALSE(codes.empty());
    ASSERT_EQ(f.EngineLight->text(), "MIL ON");
    silent(true);
    struct AtDialog {
        QString reason;
        bool connected;
        size_t carRequests;
    };
    std::vector<AtDialog> dialogs;
    auto note = [&] {
        dialogs.push_back({theForm21().Label1->text(), vehicleConnected() || f.lblyesno->text() == "YES",
                           carRequests(*rig)});
    };
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        note();
        silent(false);
        rig->sim.apply("fault ident wrong-echo");  // family 3 named as 2
        rig->sim.clearLog();
        theForm21().cmdRetry->click();
    }});
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        note();
        rig->sim.scenario().faults.clear();
        theForm21().cmdRetry->click();
    }});
    f.ReReadDTC->click();
    ASSERT_EQ(dialogs.size(), 2u);
    for (const AtDialog& d : dialogs) {
        EXPECT_EQ(d.reason, "Lost Communication With Vehicle");
        EXPECT_FALSE(d.connected);
    }
    EXPECT_EQ(dialogs[1].carRequests, 0u) << "asked the car over a link in another family";
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(storedCodes(), codes);
    EXPECT_EQ(milReading, MilReading::Current);
    EXPECT_FALSE(kx::isLoaded<Form21>());
}

// The multi-protocol tool, whose family the control switches itself: a clear
// leaves it in family 1, where the car answers its clear, though the
// connection was made in family 3. Lost during the clear, the car back,
// Retry resumes the connection over the tool in family 1 and clears.
TEST_F(TroubleCodesLiveTest, RetryResumesOverTheMultiProtocolToolInEitherFamily) {
    useScenario("multiprotocol-switch");
    startAndConnect();
    form1& f = theform1();
    ASSERT_EQ(connectedTool.family, 3);
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    ASSERT_EQ(storedCodes(), "45 67 P0301 P0302");
    silent(true);
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    int toolFamily = 0;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        toolFamily = rig->sim.toolFamily();
        silent(false);
        theForm21().cmdRetry->click();
    }});
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    f.ClearDTCMIL->click();
    EXPECT_EQ(toolFamily, 1);
    EXPECT_TRUE(vehicleConnected());
    EXPECT_TRUE(rig->sim.scenario().stored.empty()) << "the car's codes were cleared";
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 3);
    EXPECT_FALSE(kx::isLoaded<Form21>());
}

// A read the silent car does not answer ends in lost communication with the
// codes read before still on the page; Retry with the car back reads again
// once the failed read has unwound, and the page shows the car's codes.
TEST_F(TroubleCodesLiveTest, ASilentReadIsLostCommunicationAndRetryReadsAgain) {
    connectAndRead();
    form1& f = theform1();
    silent(true);
    QString reason, pendingDuringDialog;
    std::string codesDuringDialog;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        codesDuringDialog = storedCodes();
        pendingDuringDialog = pending();
        silent(false);
        theForm21().cmdRetry->click();
    }});
    f.ReReadDTC->click();
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    EXPECT_EQ(codesDuringDialog, kFirstReading);
    EXPECT_EQ(pendingDuringDialog, "P0171");
    EXPECT_EQ(storedCodes(), kFirstReading);
    EXPECT_EQ(pending(), "P0171");
    // The silent read and the read of Retry asked for the stored codes.
    EXPECT_EQ(rig->sim.countService(0x03), 2u);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 1);
    EXPECT_FALSE(kx::isLoaded<Form21>());
    EXPECT_EQ(dtcaction, DtcAction::Read);
}

// The scan tool goes away while the read waits: the dialog comes at once, and
// Retry with the tool back reads the codes.
TEST_F(TroubleCodesLiveTest, AToolGoneDuringTheReadIsLostAtOnce) {
    connectAndRead();
    form1& f = theform1();
    onYield = [&] {
        if (kx::isLoaded<Form15>() && !rig->port.unplugged()) rig->port.hangUp();
    };
    uint64_t clickedAt = rig->clock.nowMs();
    uint64_t dialogAt = 0;
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        dialogAt = rig->clock.nowMs();
        reason = theForm21().Label1->text();
        onYield = nullptr;
        rig->port.plugIn();
        theForm21().cmdRetry->click();
    }});
    f.ReReadDTC->click();
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    // The read's one-second wait, and no reply window waited out.
    EXPECT_LT(dialogAt - clickedAt, 2000u);
    EXPECT_EQ(storedCodes(), kFirstReading);
    EXPECT_EQ(pending(), "P0171");
    EXPECT_FALSE(kx::isLoaded<Form21>());
}

// A clear the silent car does not answer clears nothing and says so; Retry
// with the car back asks again and clears, and the page shows the car
// without codes.
TEST_F(TroubleCodesLiveTest, RetryAfterAFailedClearClears) {
    connectAndRead();
    form1& f = theform1();
    silent(true);
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    QString reason;
    std::string codesDuringDialog;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        codesDuringDialog = storedCodes();
        silent(false);
        theForm21().cmdRetry->click();
    }});
    bool askedAgain = false;
    ui->modalActions.push_back({"form2", [&](QWidget*) {
        askedAgain = kx::isLoaded<form2>() && !kx::isLoaded<Form21>();
        theform2().yesclear->click();
    }});
    f.ClearDTCMIL->click();
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    EXPECT_EQ(codesDuringDialog, kFirstReading);
    EXPECT_TRUE(askedAgain);
    EXPECT_TRUE(rig->sim.scenario().stored.empty()) << "the car's codes were cleared";
    EXPECT_EQ(f.MSHFlexGrid2[0]->TextMatrix(0, 0), "No Trouble Codes Detected");
    EXPECT_EQ(f.MSHFlexGrid2[1]->TextMatrix(0, 0), "No Pending Trouble Codes Detected");
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 3);
    EXPECT_FALSE(kx::isLoaded<Form21>());
}

// A car that refuses the clear is there and has cleared nothing: no dialog,
// a message says so, and the read that follows shows the codes it still
// holds. Connected; not connected (after Play Back Mode, the page opens and
// closes the link); and the car behind the multi-protocol tool switched to
// its command link, which the clear switches away from and the read brings
// back.
struct RefusedClear {
    const char* what;
    const char* scenario;
    bool playBackFirst;
    std::string codes;
};

const RefusedClear kRefusedClears[] = {
    {"connected", "default", false, kFirstReading},
    {"not connected", "default", true, kFirstReading},
    {"the tool switched to the command link", "multiprotocol-switch", false, "45 67 P0301 P0302"},
};

class RefusedClearLiveTest : public TroubleCodesLiveTest, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedClearLiveTest, ARefusedClearClearsNothingAndSaysSo) {
    const RefusedClear& c = kRefusedClears[GetParam()];
    SCOPED_TRACE(c.what);
    useScenario(c.scenario);
    startAndConnect();
    form1& f = theform1();
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    ASSERT_EQ(storedCodes(), c.codes);
    rig->sim.scenario().faults.clear();
    if (c.playBackFirst) {
        silent(true);
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            silent(false);
            theForm21().cmdplayback->click();
        }});
        f.ReReadDTC->click();
        ASSERT_FALSE(vehicleConnected());
    }
    const uint8_t family = rig->sim.toolFamily();
    rig->sim.apply("fault service 04 negative 22");
    ui->clear();
    ui->modalActions.push_back({"form2", [](QWidget*) { theform2().yesclear->click(); }});
    std::string codesAtMessage;
    ui->answerMsgBox("The vehicle refused to clear its DTC's and MIL.", kx::vbOK,
                     [&] { codesAtMessage = storedCodes(); });
    f.ClearDTCMIL->click();
    ASSERT_EQ(ui->count(kx::UiCallKind::MsgBox), 1);
    EXPECT_EQ(ui->last(kx::UiCallKind::MsgBox).title, "Clear DTC's and MIL");
    EXPECT_EQ(codesAtMessage, c.codes);
    EXPECT_FALSE(rig->sim.scenario().stored.empty()) << "the car keeps its codes";
    EXPECT_EQ(storedCodes(), c.codes);
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), 1) << "the question alone: no dialog";
    EXPECT_EQ(vehicleConnected(), !c.playBackFirst);
    EXPECT_EQ(rig->sim.toolFamily(), family);
    if (!c.playBackFirst) {
        EXPECT_EQ(f.EngineLight->text(), "MIL ON");
        EXPECT_EQ(milReading, MilReading::Current);
    }
    playstate = PlayState::Stopped;
}

INSTANTIATE_TEST_SUITE_P(EveryCar, RefusedClearLiveTest, ::testing::Range(0, int(std::size(kRefusedClears))));

// With the car silent, Yes closes the question at once and the wait (the
// hourglass and the wait window) stays up while the clear is tried again and
// again, about half a minute; the dialog then comes with the wait gone.
TEST_F(TroubleCodesLiveTest, ASilentClearShowsItsWaitUntilTheDialog) {
    connectAndRead();
    form1& f = theform1();
    silent(true);
    struct Seen {
        bool question, wait;
        QString caption;
        int pointer;
        uint64_t atMs;
    };
    std::vector<Seen> atClear;  // at each clear request the car is sent
    auto look = [&] {
        const bool wait = kx::isLoaded<Form15>() && theForm15().Visible();
        return Seen{kx::isLoaded<form2>() && theform2().Visible(), wait, wait ? theForm15().windowTitle() : QString(),
                    ui->mousePointer(), rig->clock.nowMs()};
    };
    kxsim::attach(rig->port, rig->sim, [&](const uint8_t* frame) {
        if (frame[4] == 0x04) atClear.push_back(look());
        return true;
    });
    uint64_t yesAt = 0;
    ui->modalActions.push_back({"form2", [&](QWidget*) {
        yesAt = rig->clock.nowMs();
        theform2().yesclear->click();
    }});
    std::optional<Seen> atDialog;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        atDialog = look();
        theForm21().cmdplayback->click();
    }});
    f.ClearDTCMIL->click();
    ASSERT_FALSE(atClear.empty());
    for (const Seen& seen : atClear) {
        EXPECT_FALSE(seen.question);
        EXPECT_TRUE(seen.wait);
        EXPECT_EQ(seen.caption, "Clearing DTC's and MIL.");
        EXPECT_EQ(seen.pointer, kx::vbHourglass);
    }
    ASSERT_TRUE(atDialog.has_value());
    EXPECT_GT(atDialog->atMs - yesAt, 15000u) << "the clear was tried for a while";
    EXPECT_FALSE(atDialog->wait);
    EXPECT_FALSE(atDialog->question);
    EXPECT_EQ(atDialog->pointer, kx::vbDefault);
    EXPECT_EQ(storedCodes(), kFirstReading);
    playstate = PlayState::Stopped;
}

// The scan tool goes away while the clear's question is up: the clear gives
// up at once (no wake-ups waited out on a port with no device), the dialog
// says the vehicle is lost and the codes stay on the page.
TEST_F(TroubleCodesLiveTest, AToolGoneBeforeTheClearIsLostAtOnce) {
    connectAndRead();
    form1& f = theform1();
    uint64_t yesAt = 0;
    ui->modalActions.push_back({"form2", [&](QWidget*) {
        rig->port.hangUp();
        yesAt = rig->clock.nowMs();
        theform2().yesclear->click();
    }});
    uint64_t dialogAt = 0;
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        dialogAt = rig->clock.nowMs();
        reason = theForm21().Label1->text();
        theForm21().cmdplayback->click();
    }});
    f.ClearDTCMIL->click();
    EXPECT_EQ(reason, "Lost Communication With Vehicle");
    // The clear's one-second wait, and no wake-ups waited out.
    EXPECT_LT(dialogAt - yesAt, 2000u);
    EXPECT_EQ(storedCodes(), kFirstReading);
    EXPECT_FALSE(kx::isLoaded<form2>());
    playstate = PlayState::Stopped;
}

// Not connected (after lost communication the user chose Play Back Mode and
// stays on the page): a read the car does not answer is "No Communication
// With Vehicle", and the grids still hold what they held.
TEST_F(TroubleCodesLiveTest, ASilentReadWithoutAConnectionIsNoCommunication) {
    connectAndRead();
    form1& f = theform1();
    silent(true);
    std::vector<QString> reasons;
    for (int i = 0; i < 2; ++i)
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            reasons.push_back(theForm21().Label1->text());
            theForm21().cmdplayback->click();
        }});
    f.ReReadDTC->click();
    ASSERT_FALSE(vehicleConnected());
    f.ReReadDTC->click();
    EXPECT_EQ(reasons, (std::vector<QString>{QStringLiteral("Lost Communication With Vehicle"),
                                             QStringLiteral("No Communication With Vehicle")}));
    EXPECT_EQ(storedCodes(), kFirstReading);
    EXPECT_EQ(pending(), "P0171");
    playstate = PlayState::Stopped;
}

}  // namespace
}  // namespace kxtest
