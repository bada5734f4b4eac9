// Connecting with the real control to the simulated scan tool, in virtual
// time: a car that answers nothing is not reported as connected.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "korvexa/connection/findscantool.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form21.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/live/live_loops.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/live_state.h"
#include "platform/controls/flexgrid.h"
#include "platform/controls/sstab.h"
#include "platform/runtime/ui_services.h"
#include "platform/serial/port.h"
#include "quorin/link/link.h"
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

    // How often the form was shown modally.
    int formShowings(const char* form) const {
        int n = 0;
        for (const kx::UiCall& c : ui->callsOf(kx::UiCallKind::ShowModal)) n += c.text == QLatin1String(form);
        return n;
    }

    // The codes of the catalogue, in order.
    static std::vector<QString> catalogueCodes() {
        std::vector<QString> codes;
        for (const auto& row : supportedarr) {
            if (row[0].isEmpty()) break;
            codes.push_back(row[0]);
        }
        return codes;
    }

    // The catalogue of the car answering throughout: connected once and
    // disconnected again, the program then back to where a first connect
    // starts.
    std::vector<QString> wholeCatalogue() {
        startDisconnected();
        form1& f = theform1();
        f.mnuConnected->trigger();
        EXPECT_TRUE(vehicleConnected());
        const std::vector<QString> whole = catalogueCodes();
        f.mnuConnected->trigger();  // disconnect
        return whole;
    }

    // The car answers as usual until the n-th of its requests of one kind
    // (the VIN blocks, or the requests of the parameter scan after them);
    // `stop` changes it at that request.
    enum class Requests { Vin, Scan };
    void changeAtRequest(Requests kind, int n, std::function<void()> stop) {
        auto count = std::make_shared<int>(0);
        kxsim::attach(rig->port, rig->sim, [count, kind, n, stop](const uint8_t* f) {
            const bool vin = f[4] == 0x3C;
            if (!kxsim::forTheTool(f) && vin == (kind == Requests::Vin) && ++*count == n) stop();
            return true;
        });
    }
};

// The scan tool answers, the car behind it stays silent: no VIN, and no
// answer to the MIL request either. The user is not asked for the VIN of a
// car that answered nothing: the connect ends with the program's own
// message, not connected.
TEST_F(ConnectLiveTest, ASilentCarEndsWithNoCommunication) {
    rig->sim.scenario().vehiclePresent = false;
    startDisconnected();
    form1& f = theform1();
    ASSERT_EQ(f.lblModelNum->text(), QStringLiteral("KX12- 1"));
    ui->modalActions.push_back({"Form16", [](QWidget*) { theForm16().Cancel->click(); }, true});
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) { reason = theForm21().Label1->text(); }});
    f.mnuConnected->trigger();

    EXPECT_EQ(formShowings("Form16"), 0) << "asked for the VIN of a silent car";
    EXPECT_EQ(reason, QStringLiteral("No Communication With Vehicle"));
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("NO"));
    EXPECT_TRUE(kx::Visible(f.unconnected));
    EXPECT_FALSE(kx::Visible(f.connected));
    EXPECT_EQ(f.mnuConnected->text(), QStringLiteral("Connect To Vehicle"));
    EXPECT_TRUE(supportedarr[0][0].isEmpty());
    EXPECT_FALSE(theForm15().Visible());
    EXPECT_FALSE(liveLoopRunning());
    EXPECT_EQ(rig->sim.countService(0x3C), 5u) << "asked once, without the other variant";
    EXPECT_EQ(rig->sim.toolFamily(), 1);
}

// The same car answering again: Retry in the dialog connects it, with the
// catalogue of a car that answered from the start.
TEST_F(ConnectLiveTest, RetryConnectsOnceTheCarAnswers) {
    const std::vector<QString> whole = wholeCatalogue();
    ASSERT_FALSE(whole.empty());
    form1& f = theform1();

    rig->sim.scenario().vehiclePresent = false;
    startDisconnected();
    ui->modalActions.push_back({"Form21", [this](QWidget*) {
        rig->sim.scenario().vehiclePresent = true;
        theForm21().cmdRetry->click();
    }});
    f.mnuConnected->trigger();
    EXPECT_EQ(f.lblyesno->text(), QStringLiteral("YES"));
    EXPECT_TRUE(kx::Visible(f.connected));
    EXPECT_EQ(f.lblVIN->text(), QStringLiteral("1G1JC5444R7252367"));
    EXPECT_EQ(catalogueCodes(), whole);
    EXPECT_EQ(formShowings("Form16"), 0);
}

// A car that stops answering during the scan of its parameters, 250 requests
// in (it falls silent, or echoes every request wrongly), on the first connect
// of a run: the connect ends with "No Communication With Vehicle" and the
// window not connected, nothing of the scan kept, the wait box and the
// hourglass gone. Retry while the car still does not answer ends so again;
// Retry with the car answering connects it with its whole catalogue.
TEST_F(ConnectLiveTest, ACarThatStopsDuringTheScanIsNotConnected) {
    const std::vector<QString> whole = wholeCatalogue();
    ASSERT_GT(whole.size(), 40u);
    form1& f = theform1();

    for (const std::string fault : {"silence", "wrong-echo"}) {
        SCOPED_TRACE(fault);
        startDisconnected();
        auto stop = [this, fault] {
            if (fault == "silence") rig->sim.scenario().vehiclePresent = false;
            else rig->sim.apply("fault all wrong-echo");
        };
        changeAtRequest(Requests::Scan, 250, stop);
        struct AtDialog {
            QString reason;
            bool connected, waitBox, catalogue;
            int pointer;
        };
        std::vector<AtDialog> dialogs;
        auto note = [&] {
            dialogs.push_back({theForm21().Label1->text(), vehicleConnected() || f.lblyesno->text() == "YES",
                               theForm15().Visible(), !supportedarr[0][0].isEmpty(), ui->mousePointer()});
        };
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            note();
            // Retry with the car stopped as before: the scan starts afresh and
            // the car stops at the same request of it.
            changeAtRequest(Requests::Scan, 250, stop);
            rig->sim.scenario().vehiclePresent = true;
            rig->sim.scenario().faults.clear();
            theForm21().cmdRetry->click();
        }});
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            note();
            rig->sim.scenario().vehiclePresent = true;
            rig->sim.scenario().faults.clear();
            kxsim::attach(rig->port, rig->sim);
            theForm21().cmdRetry->click();
        }});
        f.mnuConnected->trigger();

        ASSERT_EQ(dialogs.size(), 2u);
        for (const AtDialog& d : dialogs) {
            EXPECT_EQ(d.reason, QStringLiteral("No Communication With Vehicle"));
            EXPECT_FALSE(d.connected);
            EXPECT_FALSE(d.waitBox);
            EXPECT_FALSE(d.catalogue) << "nothing of the scan kept";
            EXPECT_EQ(d.pointer, kx::vbDefault);
        }
        EXPECT_TRUE(vehicleConnected());
        EXPECT_EQ(catalogueCodes(), whole);
        f.mnuConnected->trigger();  // disconnect
    }
}

// The car of two modules whose transmission module answers first: at the
// bitmap request before the scan asks the engine's fuel system (a PID of the
// engine module alone), the transmission sends its bitmap over and over and
// the engine module's never comes. That bitmap is not taken for the car's:
// the connect asks again and ends connected with the whole catalogue, no
// dialog.
TEST_F(ConnectLiveTest, AModuleWhoseBitmapDoesNotStopLeavesNoParameterOut) {
    rig = std::make_unique<kxsim::Rig>("two-modules");
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    form1& f = theform1();
    auto isVehicle = [](const kxsim::LogEntry& e) {
        return kxsim::requestKind(e.request.data()).kind == kxsim::RequestKind::Vehicle && e.request[4] == 0x01;
    };
    startDisconnected();
    rig->sim.clearLog();
    f.mnuConnected->trigger();
    ASSERT_TRUE(vehicleConnected());
    const std::vector<QString> whole = catalogueCodes();
    ASSERT_NE(std::find(whole.begin(), whole.end(), QStringLiteral("17825795")), whole.end()) << "Fuel System 1";
    // The bitmap requests before the first request of PID $03.
    int bitmaps = 0;
    for (const kxsim::LogEntry& e : rig->sim.log()) {
        if (!isVehicle(e)) continue;
        if (e.request[5] == 0x03) break;
        bitmaps += e.request[5] == 0x00;
    }
    ASSERT_GT(bitmaps, 1);
    f.mnuConnected->trigger();  // disconnect

    startDisconnected();
    rig->sim.apply("fault pid 00 endless times=1 after=" + std::to_string(bitmaps - 1));
    f.mnuConnected->trigger();
    EXPECT_EQ(formShowings("Form21"), 0);
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(catalogueCodes(), whole);
    EXPECT_TRUE(rig->sim.scenario().faults.empty() || rig->sim.scenario().faults.back().times == 0)
        << "the fault was not met";
}

// A car that falls silent between its VIN blocks, behind a tool with no
// other variant to try: "No Communication With Vehicle", and the wait box
// and the hourglass are gone when the dialog shows.
TEST_F(ConnectLiveTest, ACarSilentPartWayThroughItsVinIsNotConnected) {
    rig->sim.scenario().model = 7;
    startDisconnected();
    form1& f = theform1();
    ASSERT_EQ(f.lblModelNum->text(), QStringLiteral("KX7- 1"));
    changeAtRequest(Requests::Vin, 2, [this] { rig->sim.scenario().vehiclePresent = false; });
    bool waitBox = true;
    int pointer = kx::vbHourglass;
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        waitBox = theForm15().Visible();
        pointer = ui->mousePointer();
    }});
    f.mnuConnected->trigger();
    EXPECT_EQ(reason, QStringLiteral("No Communication With Vehicle"));
    EXPECT_FALSE(waitBox);
    EXPECT_EQ(pointer, kx::vbDefault);
    EXPECT_FALSE(vehicleConnected());
    EXPECT_EQ(rig->sim.countService(0x01), 0u) << "no scan";
}

// The same behind the two-variant tool: the VIN read cut short gets no
// answer, so the tool's other variant is tried, and finds nothing either.
// The connect ends without the car, the tool switched back to the variant it
// was found in; Retry with the car answering connects it as on the first
// try, with its VIN and its whole catalogue.
TEST_F(ConnectLiveTest, ACarSilentPartWayThroughItsVinLeavesTheToolAsFound) {
    const std::vector<QString> whole = wholeCatalogue();
    ASSERT_FALSE(whole.empty());
    form1& f = theform1();

    startDisconnected();
    ASSERT_EQ(f.lblModelNum->text(), QStringLiteral("KX12- 1"));
    changeAtRequest(Requests::Vin, 2, [this] { rig->sim.scenario().vehiclePresent = false; });
    struct AtDialog {
        QString reason, model;
        int family;
    };
    std::vector<AtDialog> dialogs;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        dialogs.push_back({theForm21().Label1->text(), f.lblModelNum->text(), rig->sim.toolFamily()});
        rig->sim.scenario().vehiclePresent = true;
        kxsim::attach(rig->port, rig->sim);
        theForm21().cmdRetry->click();
    }});
    f.mnuConnected->trigger();

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].reason, QStringLiteral("No Communication With Vehicle"));
    EXPECT_EQ(dialogs[0].model, QStringLiteral("KX12- 1"));
    EXPECT_EQ(dialogs[0].family, 1) << "the tool left on its other variant";
    EXPECT_EQ(formShowings("Form16"), 0);
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(f.lblVIN->text(), QStringLiteral("1G1JC5444R7252367"));
    EXPECT_EQ(f.lblModelNum->text(), QStringLiteral("KX12- 1"));
    EXPECT_EQ(catalogueCodes(), whole);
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

// A tool and car whose every reply is invalid (each echoing another request,
// or coming after noise): the connect ends with "No Communication With
// Vehicle", and Retry, with the car as before, makes the same requests as the
// first try and takes no longer.
class RetryAsTheFirstTryTest : public ConnectLiveTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RetryAsTheFirstTryTest, RetryAsksAndWaitsAsTheFirstTry) {
    rig->sim.apply(GetParam());
    startDisconnected();
    form1& f = theform1();
    struct Try {
        std::vector<std::array<uint8_t, 15>> requests;
        uint64_t tookMs = 0;
    };
    std::vector<Try> tries;
    uint64_t startedAt = 0;
    auto tryEnds = [&] {
        Try t;
        for (const kxsim::LogEntry& e : rig->sim.log()) t.requests.push_back(e.request);
        t.tookMs = rig->clock.nowMs() - startedAt;
        tries.push_back(t);
        rig->sim.clearLog();
        startedAt = rig->clock.nowMs();
    };
    for (int i = 0; i < 3; ++i)
        ui->modalActions.push_back({"Form21", [&, i](QWidget*) {
            EXPECT_EQ(theForm21().Label1->text(), QStringLiteral("No Communication With Vehicle"));
            tryEnds();
            if (i < 2) theForm21().cmdRetry->click();
        }});
    rig->sim.clearLog();
    startedAt = rig->clock.nowMs();
    f.mnuConnected->trigger();
    theForm21().Hide();

    ASSERT_EQ(tries.size(), 3u);
    EXPECT_FALSE(vehicleConnected());
    // Each try: the connect, and the dialog it ends with.
    for (size_t i = 1; i < tries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tries[i].requests, tries[0].requests);
        EXPECT_LE(tries[i].tookMs, tries[0].tookMs) << "the Retry took longer than the first try";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, RetryAsTheFirstTryTest, ::testing::Values("fault all wrong-echo", "fault all noise 3"));

// Eight ports that open and stay silent beside the tool's. The dialog looks
// at the ports before it comes on screen, under the hourglass, and comes up
// without it. When the connect's own search has just found no tool, the
// dialog does not search the ports again: it shows at once what that search
// found. When the tool answered the connect (the car did not), the dialog
// finds it again and names it on its port.
struct SilentPorts {
    const char* name;
    int toolPort;     // the port the scan tool is on; the others are silent
    bool toolSilent;  // no tool answers (else the tool answers, the car does not)
};

void PrintTo(const SilentPorts& c, std::ostream* os) { *os << c.name; }

class SilentPortsTest : public ConnectLiveTest, public ::testing::WithParamInterface<SilentPorts> {};

// Hands out the rig's ports; tells each open first.
class WatchedOpener : public kxserial::PortOpener {
public:
    WatchedOpener(kxserial::PortOpener& ports, std::function<void()> onOpen)
        : ports_(ports), onOpen_(std::move(onOpen)) {}
    std::unique_ptr<kxserial::SerialPort> open(const std::string& comName) override {
        onOpen_();
        std::unique_ptr<kxserial::SerialPort> port = ports_.open(comName);
        if (!port) lastFailure_ = ports_.lastFailure();
        return port;
    }

private:
    kxserial::PortOpener& ports_;
    std::function<void()> onOpen_;
};

TEST_P(SilentPortsTest, TheDialogLooksAtThePortsUnderTheHourglass) {
    const SilentPorts& c = GetParam();
    rig = std::make_unique<kxsim::Rig>("default", c.toolPort);
    for (int n = 1; n <= 9; ++n)
        if (n != c.toolPort) rig->opener.add(n);
    // The ports opened while the dialog gets ready to come on screen: when
    // the first was, and whether the hourglass was up at each.
    uint64_t preparingSince = 0;
    std::vector<int> pointersAtOpen;
    auto opener = std::make_shared<WatchedOpener>(rig->opener, [&] {
        if (!kx::isLoaded<Form21>() || theForm21().isHidden()) return;
        if (pointersAtOpen.empty()) preparingSince = rig->clock.nowMs();
        pointersAtOpen.push_back(kx::ui().mousePointer());
    });
    quorin::link::setPortOpener(opener);
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    startDisconnected();
    form1& f = theform1();
    if (c.toolSilent) rig->sim.apply("fault all silence");
    else rig->sim.scenario().vehiclePresent = false;

    struct Showing {
        std::vector<int> pointersAtOpen;
        uint64_t preparedMs;
        int pointer;
        std::vector<QString> lines;
    };
    std::vector<Showing> showings;
    for (int i = 0; i < 2; ++i)
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            Showing s{std::exchange(pointersAtOpen, {}), rig->clock.nowMs() - preparingSince,
                      kx::ui().mousePointer(), {}};
            for (QLabel* l : theForm21().lblInfo) s.lines.push_back(l->text());
            showings.push_back(s);
            if (showings.size() == 1) theForm21().cmdRetry->click();
            else theForm21().cmdplayback->click();
        }});
    f.mnuConnected->trigger();

    ASSERT_EQ(showings.size(), 2u) << "the dialog, and again after Retry";
    const QString noModule = QStringLiteral("No Korvexa\u00AE module found");
    for (size_t i = 0; i < showings.size(); ++i) {
        SCOPED_TRACE(i);
        const Showing& s = showings[i];
        ASSERT_FALSE(s.pointersAtOpen.empty());
        for (int pointer : s.pointersAtOpen) EXPECT_EQ(pointer, kx::vbHourglass) << "a port opened without the hourglass";
        EXPECT_EQ(s.pointer, kx::vbDefault) << "the hourglass over the dialog";
        if (c.toolSilent) {
            EXPECT_EQ(s.preparedMs, 0u) << "the ports the connect just searched were searched again";
        }
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(s.lines[n - 1], n == c.toolPort && !c.toolSilent ? QStringLiteral("KX12- 1") : noModule) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, SilentPortsTest,
                         ::testing::Values(SilentPorts{"NoToolAnswers", 1, true},
                                           SilentPorts{"ToolBehindEightSilentPorts", 9, false}),
                         [](const ::testing::TestParamInfo<SilentPorts>& i) { return std::string(i.param.name); });

// Retry after Retry while nothing answers (no tool on any port, the car or
// the tool silent over a connection): each Retry's command runs once its
// dialog has gone, and the dialog it ends with comes afresh at the depth of
// the stack where the first came, however often the user presses Retry.
enum class Lost { NoToolAtConnect, NoToolAtSearch, StatusTab, OtherFamily, TableLoop };

struct RetryDepth {
    const char* name;
    Lost how;
    const char* reason;  // of every showing
};

void PrintTo(const RetryDepth& c, std::ostream* os) { *os << c.name; }

class RetryDepthTest : public ConnectLiveTest, public ::testing::WithParamInterface<RetryDepth> {};

TEST_P(RetryDepthTest, RetryAfterRetryRunsAtOneDepth) {
    const RetryDepth& c = GetParam();
    constexpr size_t kShowings = 5;
    struct Showing {
        QString reason;
        const void* frame;
        bool lostLook;  // the window disconnected, its log menu off
    };
    std::vector<Showing> showings;
    for (size_t i = 0; i < kShowings; ++i)
        ui->modalActions.push_back({"Form21", [&](QWidget*) {
            form1& f = theform1();
            showings.push_back({theForm21().Label1->text(), __builtin_frame_address(0),
                                kx::Visible(f.unconnected) && !f.mnuLog->menuAction()->isEnabled()});
            // The tool answers again, naming another family than the
            // connection's: the loss stands.
            if (c.how == Lost::OtherFamily && showings.size() == 1) {
                rig->sim.scenario().faults.clear();
                rig->sim.apply("fault ident wrong-echo");
            }
            if (showings.size() < kShowings) theForm21().cmdRetry->click();
            else theForm21().cmdplayback->click();
        }});

    const bool connects = c.how != Lost::NoToolAtConnect && c.how != Lost::NoToolAtSearch;
    if (connects) startAndConnect();
    else startDisconnected();
    form1& f = theform1();
    switch (c.how) {
        case Lost::NoToolAtConnect:
            rig->sim.apply("fault all silence");
            f.mnuConnected->trigger();
            break;
        case Lost::NoToolAtSearch:
            rig->sim.apply("fault all silence");
            findscantool();
            break;
        case Lost::StatusTab:
        case Lost::OtherFamily:
            // The Status tab asks the tool who it is; it no longer answers.
            f.SSTab1->setTab(4);
            rig->sim.apply("fault all silence");
            f.SSTab1->setTab(0);
            break;
        case Lost::TableLoop:
            addTableRow(0, 0, kEngineSpeed);
            onYield = [&] {
                if (pidRequests(0x0C) >= 5) rig->sim.scenario().vehiclePresent = false;
            };
            f.SSTab1->setTab(1);
            break;
    }

    ASSERT_EQ(showings.size(), kShowings);
    for (size_t i = 0; i < showings.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(showings[i].reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(showings[i].frame, showings[0].frame) << "the dialog came nested in the Retry before";
        if (connects) {
            EXPECT_TRUE(showings[i].lostLook) << "the connection lost shown resumed behind the dialog";
        }
    }
    EXPECT_FALSE(kx::isLoaded<Form21>());
    EXPECT_FALSE(vehicleConnected());
    EXPECT_FALSE(liveLoopRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RetryDepthTest,
    ::testing::Values(RetryDepth{"NoToolAtConnect", Lost::NoToolAtConnect, "No Communication With Vehicle"},
                      RetryDepth{"NoToolAtSearch", Lost::NoToolAtSearch, "Unable To Find Korvexa\u00AE Scan Tool"},
                      RetryDepth{"StatusTab", Lost::StatusTab, "Lost Communication With Vehicle"},
                      RetryDepth{"OtherFamily", Lost::OtherFamily, "Lost Communication With Vehicle"},
                      RetryDepth{"TableLoop", Lost::TableLoop, "Lost Communication With Vehicle"}),
    [](const ::testing::TestParamInfo<RetryDepth>& i) { return std::string(i.param.name); });

// The scan tool names another protocol family than the one the car was
// reached in when the connect asks, after the scan, whether it is still
// there (a family byte corrupted on the way, or another tool): the control
// would now ask the car in a protocol it does not speak, so the connect does
// not complete. Retry with the tool answering as before connects.
struct ChangedFamily {
    const char* scenario;
    int family;  // the car's, which the tool names until the scan is over
};

void PrintTo(const ChangedFamily& c, std::ostream* os) { *os << c.scenario; }

class ChangedFamilyTest : public ConnectLiveTest, public ::testing::WithParamInterface<ChangedFamily> {};

TEST_P(ChangedFamilyTest, AToolThatNamesAnotherFamilyAfterTheScanConnectsNothing) {
    const ChangedFamily& c = GetParam();
    rig = std::make_unique<kxsim::Rig>(c.scenario);
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    startDisconnected();
    form1& f = theform1();
    // A car without a VIN is connected without one.
    for (int i = 0; i < 2; ++i)
        ui->modalActions.push_back({"Form16", [](QWidget*) { theForm16().Cancel->click(); }, true});
    bool changed = false;
    onYield = [&] {
        if (!changed && theForm15().windowTitle() == QStringLiteral("Checking for Supported Parameters.")) {
            changed = true;
            rig->sim.apply("fault ident wrong-echo");  // the family byte's lowest bit flipped
        }
    };
    struct AtDialog {
        QString reason;
        bool connected;
    };
    std::vector<AtDialog> dialogs;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        dialogs.push_back({theForm21().Label1->text(), vehicleConnected() || f.lblyesno->text() == "YES"});
        rig->sim.scenario().faults.clear();
        onYield = nullptr;
        theForm21().cmdRetry->click();
    }});
    f.mnuConnected->trigger();

    ASSERT_TRUE(changed);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].reason, QStringLiteral("No Communication With Vehicle"));
    EXPECT_FALSE(dialogs[0].connected);
    // Retry, the tool answering as before: connected in the car's family.
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(connectedTool.family, c.family);
}

// A second module or unit that refuses the lamp request ($22) has answered
// it: the car is there. The connect ends connected, without the dialog, with
// the catalogue of the car answering throughout but for what the refusal
// withholds: on the family 3 car the comprehensive component monitor, which
// only the refusing unit marks (the engine unit's monitors 00 00 00).
struct RefusedLamp {
    const char* scenario;
    std::vector<QString> withheld;
};
void PrintTo(const RefusedLamp& c, std::ostream* os) { *os << c.scenario; }

class RefusedLampTest : public ConnectLiveTest, public ::testing::WithParamInterface<RefusedLamp> {};

TEST_P(RefusedLampTest, AModuleRefusingTheLampRequestIsConnected) {
    const RefusedLamp& c = GetParam();
    rig = std::make_unique<kxsim::Rig>(c.scenario);
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    // A car without a VIN connects without one.
    ui->modalActions.push_back({"Form16", [](QWidget*) { theForm16().Cancel->click(); }, true});
    std::vector<QString> expected = wholeCatalogue();
    ASSERT_FALSE(expected.empty());
    for (const QString& code : c.withheld) {
        const auto at = std::find(expected.begin(), expected.end(), code);
        ASSERT_NE(at, expected.end()) << code.toStdString();
        expected.erase(at);
    }

    startDisconnected();
    rig->sim.apply("fault pid 01 negative 22 module=18");
    ui->modalActions.push_back({"Form16", [](QWidget*) { theForm16().Cancel->click(); }, true});
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        theForm21().cmdplayback->click();
    }, true});
    form1& f = theform1();
    f.mnuConnected->trigger();
    EXPECT_EQ(reason, QString());
    EXPECT_TRUE(vehicleConnected());
    EXPECT_EQ(catalogueCodes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cars, RefusedLampTest,
                         ::testing::Values(RefusedLamp{"family3-two-units", {QString::number(0x23100001)}},
                                           RefusedLamp{"two-modules", {}}),
                         [](const ::testing::TestParamInfo<RefusedLamp>& i) {
                             std::string name = i.param.scenario;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// A module slow on every reply from the scan's reading on: its bitmap comes
// after the reading has ended, and it is heard only later in the scan (its
// late frames read past the enhanced requests). It joins then, and the scan
// is made again with it: connected, without the dialog, with every
// parameter of the car, those it alone marks too.
struct SlowAtTheScan {
    const char* scenario;
    const char* fault;
};
void PrintTo(const SlowAtTheScan& c, std::ostream* os) { *os << c.scenario << ": " << c.fault; }

class SlowAtTheScanTest : public ConnectLiveTest, public ::testing::WithParamInterface<SlowAtTheScan> {};

TEST_P(SlowAtTheScanTest, AModuleSlowFromTheReadingOnLeavesNoParameterOut) {
    const SlowAtTheScan& c = GetParam();
    rig = std::make_unique<kxsim::Rig>(c.scenario);
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    const std::vector<QString> whole = wholeCatalogue();
    ASSERT_FALSE(whole.empty());

    startDisconnected();
    rig->sim.apply(c.fault);
    QString reason;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reason = theForm21().Label1->text();
        theForm21().cmdplayback->click();
    }, true});
    theform1().mnuConnected->trigger();
    EXPECT_EQ(reason.toStdString(), "");
    EXPECT_TRUE(vehicleConnected());
    auto text = [](const std::vector<QString>& codes) {
        QStringList l(codes.begin(), codes.end());
        return l.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(text(catalogueCodes()), text(whole));
}

INSTANTIATE_TEST_SUITE_P(Cars, SlowAtTheScanTest,
                         ::testing::Values(SlowAtTheScan{"two-modules", "fault all delay 1200 module=18"},
                                           SlowAtTheScan{"lacking-module", "fault all delay 600 module=18"},
                                           SlowAtTheScan{"silent-unsupported", "fault all delay 600 module=18"},
                                           SlowAtTheScan{"three-modules", "fault all delay 1200 module=28"}),
                         [](const ::testing::TestParamInfo<SlowAtTheScan>& i) {
                             std::string name = i.param.scenario;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// A module slow to PID $01 (the lamp, the count of codes, the monitors)
// from the connect on, 300 to 3,000 ms late (within the long window): the
// engine module, which owns it, or the transmission, which answers it first.
// Through a remembered configuration or with the scan, the connect ends
// connected without the dialog; a table pass shows each value its owner's
// (vehicle speed and the monitor the engine's, fuel pressure the
// transmission's) with no poll lost (no keep-alive frame, which a request
// sends only after tries without its owner's reply); a reading shows the
// engine's lamp on. What each case costs (the requests and the virtual time
// of the connect, the pass and the reading) is recorded; the first case of
// each connect has no fault.
struct SlowLamp {
    bool remembered;
    int ms;  // 0: no fault
    int module;
};
void PrintTo(const SlowLamp& c, std::ostream* os) {
    *os << (c.remembered ? "remembered" : "scan");
    if (c.ms) *os << ", pid 01 delay " << c.ms << " module=" << std::hex << c.module;
}

std::vector<SlowLamp> slowLampCases() {
    std::vector<SlowLamp> cases;
    for (bool remembered : {true, false}) {
        cases.push_back({remembered, 0, 0});
        for (int module : {0x10, 0x18})
            for (int ms : {300, 600, 1200, 3000}) cases.push_back({remembered, ms, module});
    }
    return cases;
}

class SlowLampConnectTest : public ConnectLiveTest, public ::testing::WithParamInterface<SlowLamp> {
protected:
    size_t keepAlives() const {
        size_t n = 0;
        for (const kxsim::LogEntry& e : rig->sim.log())
            n += kxsim::requestKind(e.request.data()).kind == kxsim::RequestKind::KeepAlive;
        return n;
    }
    // The requests and the virtual time since the last call (or since the
    // log was cleared), recorded as `what`'s cost.
    void recordCost(const std::string& what) {
        RecordProperty(what + "_requests", int(rig->sim.log().size()));
        RecordProperty(what + "_ms", int(rig->clock.nowMs() - since_));
        rig->sim.clearLog();
        since_ = rig->clock.nowMs();
    }
    uint64_t since_ = 0;
};

TEST_P(SlowLampConnectTest, ACarWithAModuleSlowToItsLampConnects) {
    const SlowLamp& c = GetParam();
    constexpr int32_t kFuelPressure = 0x0110000A, kComprehensive = 0x01100001;
    // Values held, and the transmission's comprehensive component monitor
    // incomplete (the engine's complete), so that a value that is not its
    // owner's shows.
    std::string text = scenarioText("two-modules");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"pid 0D ramp 0 100 period=20", "pid 0D 40"},
                                   {"ecu 18 pid 0D ramp 0 100 period=20", "ecu 18 pid 0D 90"},
                                   {"ecu 18 monitors 04 00 00", "ecu 18 monitors 44 00 00"}}) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    if (c.ms) {
        char fault[64];
        std::snprintf(fault, sizeof fault, "fault pid 01 delay %d module=%02X", c.ms, c.module);
        text += std::string("\n") + fault + "\n";
    }
    rig = std::make_unique<kxsim::Rig>(text);
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    startDisconnected();
    const QString vin = QStringLiteral("1G1ZT52875F204631");
    if (c.remembered) {
        const QString path =
            writeCarConfiguration(vin, {{kVehicleSpeed, QStringLiteral("Vehicle Speed"), QStringLiteral("MPH")},
                                        {kFuelPressure, QStringLiteral("Fuel Pressure"), QStringLiteral("psig")},
                                        {kComprehensive, QStringLiteral("Comprehensive Comp"), QStringLiteral(".")}});
        writeStateFile({QStringLiteral("Version 1.11"), QString(), path, vin});
    }
    QStringList reasons;
    ui->modalActions.push_back({"Form21", [&](QWidget*) {
        reasons << theForm21().Label1->text();
        theForm21().cmdplayback->click();
    }, true});
    auto dialogs = [&] { return reasons.join(QLatin1Char('|')).toStdString(); };
    rig->sim.clearLog();
    since_ = rig->clock.nowMs();
    form1& f = theform1();
    f.mnuConnected->trigger();
    EXPECT_EQ(dialogs(), "");
    ASSERT_TRUE(vehicleConnected());
    EXPECT_EQ(f.lblVIN->text(), vin);
    EXPECT_EQ(keepAlives(), 0u) << "a request lost at the connect";
    recordCost("connect");

    // A table pass, the connection's first on the remembered configuration
    // (the modules read before its first poll).
    const int32_t rows[] = {kVehicleSpeed, kFuelPressure, kComprehensive};
    for (int r = 0; r < int(std::size(rows)); ++r) addTableRow(0, r, rows[r]);
    const int cycleBefore = cyclecnt;
    QStringList firstPass;
    onYield = [&] {
        if (firstPass.isEmpty() && cyclecnt != cycleBefore) {
            for (int r = 0; r < int(std::size(rows)); ++r) firstPass << f.MSHFlexGrid1[0]->TextMatrix(r, 1);
            f.SSTab1->setTab(0);
        }
    };
    f.SSTab1->setTab(1);
    onYield = nullptr;
    EXPECT_EQ(firstPass.join(QLatin1Char('|')).toStdString(), "25 MPH|43.5 psig|Complete");
    EXPECT_EQ(keepAlives(), 0u) << "a poll lost";
    EXPECT_EQ(dialogs(), "");
    recordCost("pass");

    // A trouble-code reading: the engine's lamp.
    f.SSTab1->setTab(4);
    f.ReReadDTC->click();
    EXPECT_EQ(f.EngineLight->text(), QStringLiteral("MIL ON"));
    EXPECT_EQ(dialogs(), "");
    recordCost("reading");
}

INSTANTIATE_TEST_SUITE_P(Faults, SlowLampConnectTest, ::testing::ValuesIn(slowLampCases()),
                         [](const ::testing::TestParamInfo<SlowLamp>& i) {
                             char name[48];
                             std::snprintf(name, sizeof name, i.param.ms ? "%s_%d_ms_module_%02X" : "%s_no_fault",
                                           i.param.remembered ? "remembered" : "scan", i.param.ms, i.param.module);
                             return std::string(name);
                         });

INSTANTIATE_TEST_SUITE_P(Cars, ChangedFamilyTest,
                         ::testing::Values(ChangedFamily{"family2", 2}, ChangedFamily{"family3-plain", 3},
                                           ChangedFamily{"family3-command", 3}),
                         [](const ::testing::TestParamInfo<ChangedFamily>& i) {
                             std::string name = i.param.scenario;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
}  // namespace kxtest
