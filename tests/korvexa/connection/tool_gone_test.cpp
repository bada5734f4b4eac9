// A scan tool that goes away during a connect, with the real control on the
// simulated tool and car in virtual time: whatever step it goes at (the VIN
// read, the VIN entry, the catalogue scan, the configuration load), the
// connect ends with "No Communication With Vehicle", the link given free and
// the window not connected.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "korvexa/files/config/config_io.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "platform/runtime/ui_services.h"
#include "quorin/shell/module.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

using namespace korvexa;

// The default car's VIN.
const QString kCarVin = QStringLiteral("1G1JC5444R7252367");
const QString kNoCommunication = QStringLiteral("No Communication With Vehicle");

bool vinRequest(const uint8_t* f) { return f[4] == 0x3C; }
bool pidRequest(const uint8_t* f) { return f[4] == 0x01 && f[12] != 0x80 && f[12] != 0x40; }

class ToolGoneTest : public LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        startProgram();
        ASSERT_EQ(theform1().lblModelNum->text(), QStringLiteral("KX12- 1"));
        ui->clear();
    }

    // From the request for which `goesAway` says so on, the tool is gone: the
    // request is not answered and the device has left (as when the simulator
    // is ended). Until then the car answers as usual.
    void toolGoesAwayAt(std::function<bool(const uint8_t*)> goesAway) {
        kxserial::TestPort& port = rig->port;
        kxsim::attach(port, rig->sim, [&port, goesAway](const uint8_t* frame) {
            if (!goesAway(frame)) return true;
            port.hangUp();
            return false;
        });
    }

    // The dialog that ends the connect: its reason is noted, with whether
    // the link was open and the wait box up, and `then` runs in it.
    void expectDialog(std::function<void()> then) {
        ui->modalActions.push_back({"Form21", [this, then](QWidget*) {
            reasons.push_back(theForm21().Label1->text());
            portOpenAtDialog = rig->port.isOpen();
            waitBoxAtDialog = waitBoxAtDialog || theForm15().Visible();
            if (then) then();
        }});
    }

    // The same, left with Retry once the tool is back when `retryWithTool`.
    void expectDialog(bool retryWithTool = false) {
        if (!retryWithTool) return expectDialog(std::function<void()>());
        expectDialog([this] {
            toolBack();
            theForm21().cmdRetry->click();
        });
    }

    // The tool is back: the device is there again and answers every request.
    void toolBack() {
        rig->port.plugIn();
        kxsim::attach(rig->port, rig->sim);
    }

    int showings(const char* form) const {
        int n = 0;
        for (const auto& c : ui->callsOf(kx::UiCallKind::ShowModal)) n += c.text == QLatin1String(form);
        return n;
    }

    // The connect ended as without a tool, once, and nothing shows it
    // connected.
    void expectNotConnected() {
        form1& f = theform1();
        EXPECT_EQ(reasons, std::vector<QString>{kNoCommunication});
        EXPECT_FALSE(portOpenAtDialog) << "the link is given free before the dialog";
        EXPECT_FALSE(waitBoxAtDialog) << "the wait box goes before the dialog";
        EXPECT_FALSE(rig->port.isOpen());
        EXPECT_FALSE(vehicleConnected());
        EXPECT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
        EXPECT_TRUE(kx::Visible(f.unconnected));
        EXPECT_FALSE(kx::Visible(f.connected));
        EXPECT_EQ(f.cmdConnect->text(), QStringLiteral("CLICK HERE TO CONNECT"));
        EXPECT_EQ(f.mnuConnected->text(), QStringLiteral("Connect To Vehicle"));
        EXPECT_FALSE(f.SSTab1->TabEnabled(4));
        EXPECT_FALSE(theForm15().Visible());
        EXPECT_EQ(ui->mousePointer(), kx::vbDefault);
        EXPECT_FALSE(liveLoopRunning());
        EXPECT_FALSE(VehicleExchange::busy());
    }

    std::vector<QString> reasons;
    bool portOpenAtDialog = true;
    bool waitBoxAtDialog = false;
};

// Gone at the first VIN request: the user is not asked for a VIN the tool
// could not read. Retry with the tool back connects.
TEST_F(ToolGoneTest, AtTheVinRead) {
    toolGoesAwayAt(vinRequest);
    expectDialog(true);
    form1& f = theform1();
    f.mnuConnected->trigger();
    EXPECT_EQ(reasons, std::vector<QString>{kNoCommunication});
    EXPECT_FALSE(portOpenAtDialog);
    EXPECT_EQ(showings("Form16"), 0);
    // Retry found the tool again and connected the car.
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    EXPECT_EQ(f.lblVIN->text(), kCarVin);
    EXPECT_FALSE(supportedarr[0][0].isEmpty());
}

// Gone between the VIN blocks: the read reports no answer. The other variant
// of the tool is not tried (the search would only say the tool is missing).
TEST_F(ToolGoneTest, BetweenTheVinBlocks) {
    auto blocks = std::make_shared<int>(0);
    toolGoesAwayAt([blocks](const uint8_t* f) { return vinRequest(f) && ++*blocks == 2; });
    expectDialog();
    theform1().mnuConnected->trigger();
    expectNotConnected();
    EXPECT_EQ(showings("Form16"), 0);
    EXPECT_EQ(theform1().lblModelNum->text(), QStringLiteral("KX12- 1"));
}

// Gone while the VIN entry dialog is up, for a car that gives no VIN: the
// typed VIN connects nothing. Also when the typed VIN is the one of the
// vehicle whose catalogue the program holds (a second connect of the run
// with an item list built), where no scan would follow.
TEST_F(ToolGoneTest, WhileTheVinIsTyped) {
    rig->sim.apply("vin none");
    form1& f = theform1();
    auto typeNoVin = [this](bool goAway) {
        ui->modalActions.push_back({"Form16", [this, goAway](QWidget*) {
            if (goAway) rig->port.hangUp();
            theForm16().VINtxt->setText(QStringLiteral("NO VIN"));
            theForm16().OK->click();  // "Connect Using VIN"
        }});
    };
    // First connect of the run, tool present: connected with the typed VIN,
    // and an item list is built from its catalogue.
    typeNoVin(false);
    f.mnuConnected->trigger();
    ASSERT_TRUE(vehicleConnected());
    ASSERT_FALSE(supportedarr[0][0].isEmpty());
    for (int c = 0; c < 6; ++c) itemlistarr[0][c] = supportedarr[0][c];
    f.mnuConnected->trigger();  // disconnect
    ASSERT_FALSE(vehicleConnected());

    for (bool sameVehicle : {true, false}) {
        SCOPED_TRACE(sameVehicle ? "the vehicle of the catalogue held" : "a scan to come");
        if (!sameVehicle) itemlistarr[0][0].clear();
        reasons.clear();
        portOpenAtDialog = true;
        rig->port.plugIn();
        ui->clear();
        typeNoVin(true);
        expectDialog();
        f.mnuConnected->trigger();
        EXPECT_EQ(showings("Form16"), 1);
        expectNotConnected();
    }
}

// Gone at the scan: before its first request (while the wait box says it is
// checking), and part way through, after some parameters answered. No
// catalogue is taken from it.
TEST_F(ToolGoneTest, AtTheCatalogueScan) {
    for (bool partWay : {false, true}) {
        SCOPED_TRACE(partWay ? "part way" : "before the first request");
        if (partWay) {
            auto pids = std::make_shared<int>(0);
            toolGoesAwayAt([pids](const uint8_t* f) { return pidRequest(f) && ++*pids == 8; });
        } else {
            toolBack();
            onYield = [this] {
                if (theForm15().windowTitle() == QStringLiteral("Checking for Supported Parameters.") &&
                    !rig->port.unplugged())
                    rig->port.hangUp();
            };
        }
        reasons.clear();
        portOpenAtDialog = true;
        ui->clear();
        expectDialog();
        theform1().mnuConnected->trigger();
        onYield = nullptr;
        expectNotConnected();
        EXPECT_TRUE(supportedarr[0][0].isEmpty()) << "nothing of the scan kept";
        EXPECT_EQ(theform1().lblVIN->text(), kCarVin);
    }
}

// Gone while the configuration that the state file remembers for this car
// loads at the first connect of the run (no scan follows it).
TEST_F(ToolGoneTest, WhileTheRememberedConfigurationLoads) {
    form1& f = theform1();
    // A configuration of this car with a catalogue of its own.
    const QString path = writeCarConfiguration(kCarVin, {{kEngineSpeed, QStringLiteral("Engine Speed"), {}}});
    writeStateFile({QStringLiteral("Version 1.11"), QString(), path, kCarVin});

    bool loading = false;
    onYield = [&] {
        // The VIN on the Status tab while the connect goes on: the
        // configuration is loading.
        if (connection == Connection::Connecting && f.lblVIN->text() == kCarVin && !rig->port.unplugged()) {
            loading = true;
            rig->port.hangUp();
        }
    };
    expectDialog();
    f.mnuConnected->trigger();
    onYield = nullptr;
    EXPECT_TRUE(loading);
    EXPECT_EQ(rig->sim.countService(0x01), 0u) << "no scan";
    expectNotConnected();

    // The tool back: the next connect loads the configuration again, as
    // the first connect of the run.
    toolBack();
    f.mnuConnected->trigger();
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(f.CFGfile, path);
    EXPECT_EQ(rig->sim.countService(0x01), 0u) << "no scan";
    EXPECT_EQ(supportedarr[0][0], QString::number(kEngineSpeed));
    EXPECT_TRUE(supportedarr[1][0].isEmpty());
}

// The device closed at each request of the connect in turn: the link's
// probe, the VIN blocks, every request of the scan, the identification before
// the connected state. Each time the connect ends as without a tool, and so
// does a Retry with nothing there. At the first request of each kind (where
// one step of the connect hands over to the next) a second Retry, with the
// tool back, connects the car as a connect without a fault does. The requests
// are taken in six parts, one test case each.
class ClosedAtEachRequest : public ToolGoneTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr int kPart = 100;

    // Requests as the tool sees them: 'T' for the tool itself, else the
    // vehicle service asked.
    static int kindOf(const uint8_t* f) { return kxsim::forTheTool(f) ? 'T' : f[4]; }
};

TEST_P(ClosedAtEachRequest, RetryWithNothingThereConnectsNothing) {
    // The connect without a fault: its requests and its catalogue.
    auto kinds = std::make_shared<std::vector<int>>();
    toolGoesAwayAt([kinds](const uint8_t* f) {
        kinds->push_back(kindOf(f));
        return false;
    });
    theform1().mnuConnected->trigger();
    ASSERT_TRUE(vehicleConnected());
    std::vector<QString> whole;
    for (const auto& row : supportedarr)
        if (!row[0].isEmpty()) whole.push_back(row[0]);
    const int total = int(kinds->size());
    ASSERT_LE(total, 6 * kPart);

    for (int n = GetParam() * kPart + 1; n <= std::min(total, (GetParam() + 1) * kPart); ++n) {
        SCOPED_TRACE(n);
        // The program and the control as at the start of a run.
        TearDown();
        quorin::shell::resetModuleState();
        SetUp();
        reasons.clear();
        auto count = std::make_shared<int>(0);
        toolGoesAwayAt([count, n](const uint8_t*) { return ++*count == n; });
        const bool stepBegins = n == 1 || (*kinds)[n - 1] != (*kinds)[n - 2];
        expectDialog([this, stepBegins] {
            // Retry with nothing there ends in the dialog again.
            expectDialog(stepBegins);
            theForm21().cmdRetry->click();
        });
        theform1().mnuConnected->trigger();
        if (stepBegins) {
            EXPECT_EQ(reasons, std::vector<QString>(2, kNoCommunication));
            EXPECT_TRUE(vehicleConnected());
            std::vector<QString> codes;
            for (const auto& row : supportedarr)
                if (!row[0].isEmpty()) codes.push_back(row[0]);
            EXPECT_EQ(codes, whole);
        } else {
            EXPECT_EQ(reasons.size(), 2u);
            reasons.pop_back();
            expectNotConnected();
            EXPECT_TRUE(supportedarr[0][0].isEmpty());
        }
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, ClosedAtEachRequest, ::testing::Range(0, 6));

}  // namespace
}  // namespace kxtest
