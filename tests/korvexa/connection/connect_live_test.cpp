// Connecting with the real control to the simulated scan tool, in virtual
// time: a car that answers nothing is not reported as connected.
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

class ConnectLiveTest : public LiveTest {
protected:
    // The program not connected and without a catalogue, whatever an earlier
    // test of this process left behind.
    void startDisconnected() {
        startProgram();
        if (korvexa::theform1().lblyesno->text() == QStringLiteral("YES")) korvexa::theform1().connected_DblClick();
        connectedonce = false;
        for (auto& row : supportedarr)
            for (auto& c : row) c.clear();
        for (auto& row : itemlistarr)
            for (auto& c : row) c.clear();
        ui->clear();
    }
};

// The scan tool answers, the car behind it stays silent: no VIN, so the user
// connects without one; the scan finds nothing of the car's. The connect ends
// with the program's own message, not connected.
TEST_F(ConnectLiveTest, ASilentCarEndsWithNoCommunication) {
    rig->sim.scenario().vehiclePresent = false;
    startDisconnected();
    form1& f = theform1();
    ASSERT_EQ(f.lblModelNum->text(), QStringLiteral("KX12- 1"));
    bool askedForVin = false;
    ui->modalActions.push_back({"Form16", [&](QWidget*) {
        askedForVin = true;
        theForm16().Cancel->click();  // "Connect Without Using VIN"
    }});
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) { reason = theForm21().Label1->text(); }});
    f.mnuConnected->trigger();

    EXPECT_TRUE(askedForVin);
    EXPECT_EQ(reason, QStringLiteral("No Communication With Vehicle"));
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
    EXPECT_TRUE(kx::Visible(f.unconnected));
    EXPECT_FALSE(kx::Visible(f.connected));
    EXPECT_EQ(f.mnuConnected->text(), QStringLiteral("Connect To Vehicle"));
    EXPECT_TRUE(supportedarr[0][0].isEmpty());
    EXPECT_FALSE(theForm15().Visible());
    EXPECT_FALSE(liveLoopRunning());
}

// The same car answering again: the next connect (Retry in the dialog)
// connects it.
TEST_F(ConnectLiveTest, RetryConnectsOnceTheCarAnswers) {
    rig->sim.scenario().vehiclePresent = false;
    startDisconnected();
    form1& f = theform1();
    ui->modalActions.push_back({"Form16", [](QWidget*) { theForm16().Cancel->click(); }});
    ui->modalActions.push_back({"Form21", [this](QWidget*) {
        rig->sim.scenario().vehiclePresent = true;
        theForm21().cmdRetry->click();
    }});
    f.mnuConnected->trigger();
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    EXPECT_TRUE(kx::Visible(f.connected));
    EXPECT_FALSE(supportedarr[0][0].isEmpty());
}

// A scan tool whose identification comes back with a corrupted family byte
// (its echo of the family is wrong): nothing of that reply is shown, neither
// at start-up nor by a connect, which finds no family to scan and ends with
// the program's message.
TEST_F(ConnectLiveTest, AnIdentificationWithAWrongEchoShowsNothing) {
    rig->sim.apply("fault ident wrong-echo");
    startDisconnected();
    form1& f = theform1();
    EXPECT_EQ(f.lblModelNum->text(), QString());
    EXPECT_EQ(f.Label28->text(), QString());
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);

    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) { reason = theForm21().Label1->text(); }});
    f.mnuConnected->trigger();
    EXPECT_EQ(reason, QStringLiteral("No Communication With Vehicle"));
    EXPECT_FALSE(vehicleConnected());
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
    EXPECT_EQ(f.lblModelNum->text(), QString());
    EXPECT_EQ(f.Label28->text(), QString());
    EXPECT_EQ(ui->count(kx::UiCallKind::MsgBox), 0);
}

}  // namespace
}  // namespace kxtest
