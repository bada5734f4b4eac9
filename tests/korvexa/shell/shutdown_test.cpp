// Shut-down and Exit, the wait routine, Program Help and Print.
#include <QAction>
#include <QLabel>

#include <QPushButton>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form10.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/form5.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/frmsplash.h"
#include "korvexa/model/config_state.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "tests/support/program_fixture.h"

using namespace korvexa;
using namespace quorin_ids;
using kx::UiCallKind;

namespace {

class ShutdownTest : public kxtest::ProgramTest {
protected:
    void TearDown() override {
        kx::resetProgramEnd();
        frmSplash::timerInterval = 5000;
        kxtest::ProgramTest::TearDown();
    }
    // Starts the program with no scan tool and chooses Exit Program in the
    // search's dialog.
    void exitInTheSearchDialog();
};

struct SaveCase {
    bool changed;
    korvexa::Connection connection;
    std::vector<int> answers;
    int prompts;
    int saveDialogs;
};

std::string saveCaseName(const ::testing::TestParamInfo<SaveCase>& info) {
    static const char* const names[] = {"ChangedNotConnected", "UnchangedConnected", "AnsweredNo",
                                        "AnsweredYes", "ChangedCommunicationLost"};
    return names[info.index];
}

class SavePromptTest : public ShutdownTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SavePromptTest, ExitAsksOnlyWhenChangedAndConnected) {
    const SaveCase& c = GetParam();
    startProgram();
    form1& f = theform1();
    cfgchanged = c.changed;
    kxtest::setConnection(c.connection);
    for (int a : c.answers) ui->answerMsgBox(QStringLiteral("Configuration Change"), a);
    ui->clear();
    quorin.clearCalls();

    f.mnuExit_Click();

    int prompts = 0;
    for (const kx::UiCall& call : ui->callsOf(UiCallKind::MsgBox)) {
        EXPECT_EQ(call.text, "The configuration has changed, do you wish to save it?");
        EXPECT_EQ(call.title, "Configuration Change");
        ++prompts;
    }
    EXPECT_EQ(prompts, c.prompts);
    EXPECT_EQ(ui->count(UiCallKind::FileDialog), c.saveDialogs);
    // The program ends whatever the answer: the port is closed and every form unloaded.
    EXPECT_TRUE(f.exitbool);
    EXPECT_TRUE(haltflag);
    EXPECT_EQ(quorin.count(DISPID_Disconnect), 2);  // Exit's own and the unload's
    EXPECT_TRUE(kx::programEnding());
    EXPECT_FALSE(kx::isLoaded<form1>());
    EXPECT_FALSE(kx::isLoaded<Form17>());
    EXPECT_FALSE(kx::isLoaded<frmSplash>());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavePromptTest,
    ::testing::Values(SaveCase{true, Connection::None, {}, 0, 0},             // changed, not connected: no question
                      SaveCase{false, Connection::Connected, {}, 0, 0},       // connected, unchanged: no question
                      SaveCase{true, Connection::Connected, {kx::vbNo}, 1, 0},   // No saves nothing
                      SaveCase{true, Connection::Connected, {kx::vbYes}, 1, 1},  // Yes runs the save command
                      // Exit Program after lost communication: the vehicle's
                      // configuration is still the one on screen.
                      SaveCase{true, Connection::Lost, {kx::vbNo}, 1, 0}),
    saveCaseName);

// The dialogs loaded during the run are unloaded with the others, the graph
// and VIN dialogs among them.
TEST_F(ShutdownTest, ExitUnloadsEveryLoadedDialog) {
    startProgram();
    theForm5();
    theForm10();
    theForm16();
    theForm8();
    ASSERT_TRUE(kx::isLoaded<Form5>());
    ASSERT_TRUE(kx::isLoaded<Form10>());
    ASSERT_TRUE(kx::isLoaded<Form16>());
    theform1().mnuExit_Click();
    EXPECT_TRUE(kx::programEnding());
    EXPECT_FALSE(kx::isLoaded<Form5>());
    EXPECT_FALSE(kx::isLoaded<Form10>());
    EXPECT_FALSE(kx::isLoaded<Form16>());
    EXPECT_FALSE(kx::isLoaded<Form8>());
    EXPECT_FALSE(kx::isLoaded<form1>());
}

TEST_F(ShutdownTest, ClosingTheWindowShutsDown) {
    startProgram();
    quorin.clearCalls();
    theform1().close();
    EXPECT_TRUE(kx::programEnding());
    EXPECT_EQ(quorin.count(DISPID_Disconnect), 1);
    EXPECT_FALSE(kx::isLoaded<form1>());
}

TEST_F(ShutdownTest, ExitProgramInTheStartUpSearchDialogEndsTheRun) { exitInTheSearchDialog(); }

// The splash's timer runs in real time, also while the splash's own Load waits:
// on a heavily loaded machine it can run out first and close the splash. The
// search then does not load the closed splash again (its Load would search
// once more, nested), and Exit Program ends the run all the same.
TEST_F(ShutdownTest, ExitProgramEndsTheRunAlsoWhenTheSplashHasClosedItself) {
    frmSplash::timerInterval = 1;
    exitInTheSearchDialog();
}

void ShutdownTest::exitInTheSearchDialog() {
    scanToolAbsent();
    ui->modalActions.push_back({"Form21", [](QWidget*) { theForm21().cmdExit->click(); }});
    startProgram();
    EXPECT_TRUE(kx::programEnding());
    // Nothing runs on after the end: no form comes back, no second port search,
    // no second dialog, and Load stops where the end came.
    EXPECT_FALSE(kx::isLoaded<form1>());
    EXPECT_FALSE(kx::isLoaded<frmSplash>());
    EXPECT_FALSE(kx::isLoaded<Form17>());
    EXPECT_FALSE(kx::isLoaded<Form21>());
    EXPECT_EQ(quorin.count(DISPID_SetComPort), 1);
    EXPECT_EQ(ui->count(UiCallKind::ShowModal), 1);
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    EXPECT_TRUE(tabnames[0].isEmpty());
}

TEST_F(ShutdownTest, AReferenceToAFormAfterTheEndLoadsNothing) {
    startProgram();
    theform1().mnuExit_Click();
    ASSERT_TRUE(kx::programEnding());
    ui->clear();
    quorin.clearCalls();
    // As from a handler still unwinding: the splash's Load (show, port search)
    // and the control's creation in Form17's Load do not run again.
    thefrmSplash().Show(0);
    EXPECT_FALSE(thefrmSplash().Visible());
    EXPECT_FALSE(Quorin1());
    EXPECT_TRUE(quorin.calls().empty());
    EXPECT_TRUE(ui->calls().empty());
    EXPECT_FALSE(kx::isLoaded<frmSplash>());
    EXPECT_FALSE(kx::isLoaded<Form17>());
    EXPECT_FALSE(kx::isLoaded<form1>());
}

class DelayTest : public ShutdownTest {};

TEST_F(DelayTest, ZeroOrNegativeReturnsWithoutYielding) {
    startProgram();
    for (float d : {0.0f, -1.0f, -86400.0f}) {
        const long long before = kx::yieldCount();
        theform1().delay(d);
        EXPECT_EQ(kx::yieldCount(), before) << d;
    }
}

struct MidnightCase {
    double start;
    float wait;
    double endAfter;   // the clock when the wait returns, at least this
    double endBefore;  // and below this
};

std::string midnightCaseName(const ::testing::TestParamInfo<MidnightCase>& info) {
    static const char* const names[] = {"Daytime", "EndPast86399", "EndBefore86399"};
    return names[info.index];
}

class MidnightTest : public ShutdownTest, public ::testing::WithParamInterface<MidnightCase> {};

TEST_P(MidnightTest, EndsWhereTheClockSays) {
    startProgram();
    step = 0.01;
    now = GetParam().start;
    float d = GetParam().wait;
    theform1().delay(d);
    EXPECT_GE(now, GetParam().endAfter - 0.01);  // the clock is read as a 32-bit float
    EXPECT_LT(now, GetParam().endBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidnightTest,
    ::testing::Values(MidnightCase{40000.0, 1.0f, 40001.0, 40001.05},
                      // End 86399.5: measured after midnight from 86399, so 0.5 s after midnight.
                      MidnightCase{86398.5, 1.0f, 0.5, 0.55},
                      // End 86398: an ordinary wait, no wait for midnight.
                      MidnightCase{86397.0, 1.0f, 86398.0, 86398.05}),
    midnightCaseName);

TEST_F(DelayTest, MidnightMissedByANestedHandlerDoesNotWaitADay) {
    startProgram();
    now = 86398.8;
    // A handler nested in the first yield keeps the wait away for two seconds.
    bool first = true;
    kx::setYieldHook([&] {
        now += first ? 3.0 : 0.01;
        first = false;
        if (now >= 86400.0) now -= 86400.0;
    });
    float d = 1.0f;
    theform1().delay(d);
    EXPECT_LT(now, 2.0);
}

TEST_F(ShutdownTest, ProgramHelpShowsContextTen) {
    startProgram();
    theform1().mnuProgramHelp_Click();
    const kx::UiCall& help = ui->last(UiCallKind::ShowHelp);
    EXPECT_EQ(help.number, 10);
    EXPECT_TRUE(help.text.endsWith("/Korvexa.hlp")) << help.text.toStdString();
}

TEST_F(ShutdownTest, PrintCancelledPrintsNothingAndSaysNothing) {
    startProgram();
    ui->clear();
    ui->printerAnswers.push_back(false);
    theform1().mnuPrint_Click();
    ASSERT_EQ(ui->count(UiCallKind::PrinterDialog), 1);
    EXPECT_EQ(ui->last(UiCallKind::PrinterDialog).number, kx::cdlLandscape);
    EXPECT_EQ(ui->count(UiCallKind::PrintForm), 0);
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
}

TEST_F(ShutdownTest, PrintPrintsTheWindowInLandscape) {
    startProgram();
    ui->clear();
    ui->printerAnswers.push_back(true);
    theform1().mnuPrint_Click();
    ASSERT_EQ(ui->count(UiCallKind::PrintForm), 1);
    EXPECT_EQ(ui->last(UiCallKind::PrintForm).text, "form1");
}

TEST_F(ShutdownTest, UnregisteredControlIsReportedWithTheRegistrationCommand) {
    setQuorinFactory([](kxauto::DispatchClient&) { return REGDB_E_CLASSNOTREG; });
    EXPECT_FALSE(ensureQuorin());
    const kx::UiCall& box = ui->last(UiCallKind::MsgBox);
    EXPECT_TRUE(box.text.contains("not registered"));
    EXPECT_TRUE(box.text.contains("quorin-regsvr ")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("quorin.so"));
}

}  // namespace
