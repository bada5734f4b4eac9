// One connection state, with the real control on the simulated car: what the
// window shows (caption, indicator, connect button and menu, what is enabled)
// is what the state holds, and a connect completes alike however the
// connection before it ended.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form21.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/log_state.h"
#include "platform/controls/sstab.h"
#include "quorin/link/link.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

class ConnectionStateTest : public LiveTest {
protected:
    // Everything that shows whether a vehicle is connected says the same as
    // the state; after a connection, so does what only a connection enables.
    static void expectShown(bool connected, bool afterAConnection = true) {
        form1& f = theform1();
        EXPECT_EQ(vehicleConnected(), connected);
        EXPECT_EQ(f.lblyesno->text(), connected ? "YES" : "NO");
        EXPECT_EQ(f.cmdConnect->text(), connected ? "CLICK HERE TO DISCONNECT" : "CLICK HERE TO CONNECT");
        EXPECT_EQ(f.mnuConnected->text(), connected ? "Disconnect From Vehicle" : "Connect To Vehicle");
        EXPECT_EQ(kx::Visible(f.connected) || kx::Visible(f.connected2), connected) << "green indicator";
        EXPECT_EQ(kx::Visible(f.unconnected), !connected) << "red indicator";
        EXPECT_EQ(f.SSTab1->TabEnabled(4), connected) << "Trouble Codes tab";
        EXPECT_EQ(f.mnuSetComPort->isEnabled(), !connected);
        if (!afterAConnection) return;
        EXPECT_EQ(f.Command3[0]->isEnabled(), connected) << "the table page's Setup";
        EXPECT_EQ(f.mnuOpenCFG->isEnabled(), connected);
    }
};

// A car that stops echoing the requests after the first two: whichever way
// the connect ends, the window does not say "Connected : YES" beside a red
// indicator and a connect button.
TEST_F(ConnectionStateTest, ACarThatStopsEchoingIsNotShownConnected) {
    rig = std::make_unique<kxsim::Rig>(scenarioText("default") + "fault all wrong-echo after=2\n");
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    startProgram();
    form1& f = theform1();
    // The connect stops at the first wrong echo, before it asks for a VIN:
    // the user chooses Play Back Mode in the dialog; the window then is
    // checked against the state.
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        theForm21().cmdplayback->click();
    }});
    f.mnuConnected->trigger();
    EXPECT_EQ(reason, "No Communication With Vehicle");
    EXPECT_EQ(playstate, PlayState::ChosenInDialog);
    expectShown(false, false);
}

// The car falls silent on a live table page; the user chooses Play Back Mode;
// the car answers again and the user presses F8. That connect, and the next
// one, complete as the first did: connected, the page on show polling.
TEST_F(ConnectionStateTest, AConnectAfterPlayBackModeCompletesLikeTheFirst) {
    startAndConnect();
    form1& f = theform1();
    // An item list built for this car keeps its catalogue: the connects that
    // follow return to the page on show.
    itemlistarr[0][0] = QString::number(kEngineSpeed);
    addTableRow(0, 0, kEngineSpeed);
    bool lost = false;
    onYield = [&] {
        if (!lost && pidRequests(0x0C) >= 5) {
            lost = true;
            rig->sim.scenario().vehiclePresent = false;
        }
    };
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        expectShown(false);
        theForm21().cmdplayback->click();
    }});
    f.SSTab1->setTab(1);
    ASSERT_TRUE(lost);
    ASSERT_FALSE(kx::isLoaded<Form21>());
    expectShown(false);
    EXPECT_FALSE(liveLoopRunning());

    rig->sim.scenario().vehiclePresent = true;
    for (const char* which : {"the connect after Play Back Mode", "the connect after a disconnect"}) {
        SCOPED_TRACE(which);
        const size_t before = pidRequests(0x0C);
        bool polledConnected = false;
        onYield = [&] {
            if (pidRequests(0x0C) < before + 5) return;
            polledConnected = vehicleConnected() && f.Command3[0]->isEnabled();
            f.SSTab1->setTab(0);  // the user leaves the page: the loop, and with it the connect, ends
        };
        f.mnuConnected->trigger();  // F8
        EXPECT_TRUE(polledConnected) << "the page on show polled by itself, connected";
        expectShown(true);
        onYield = nullptr;
        f.mnuConnected->trigger();  // F8 again: disconnect
        expectShown(false);
        f.SSTab1->setTab(1);
    }
}

}  // namespace
}  // namespace kxtest
