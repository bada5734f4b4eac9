// A disconnect and a connect to another car in one run, with the real control
// on the simulated cars: the program ends up as it does when the other car is
// the first of the run. Nothing of the first car stays behind, neither in the
// program's globals nor on screen.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "korvexa/forms/form1.h"
#include "korvexa/forms/form16.h"
#include "korvexa/forms/form8.h"
#include "korvexa/forms/trouble_forms.h"
#include "korvexa/model/catalogue_model.h"
#include "korvexa/model/connection_state.h"
#include "korvexa/model/tables_model.h"
#include "platform/controls/flexgrid.h"
#include "platform/runtime/forms.h"
#include "quorin/link/link.h"
#include "tests/support/live_fixture.h"

namespace kxtest {
namespace {

// Another car of the default car's make behind the same scan tool: kxsim's
// kx12 car.
std::string otherCar() {
    std::string s = scenarioText("kx12");
    const size_t tool = s.find("\ntool ") + 1;
    s.replace(tool, s.find('\n', tool) - tool, "tool model=12 family=1 firmware=1.0.5 date=05/11/20 switch=yes");
    return s;
}

class AnotherCarTest : public LiveTest {
protected:
    // The car on COM1 from now on: another simulated car (and tool) in
    // the same virtual time.
    void plugIn(const std::string& scenario) {
        auto next = std::make_unique<kxsim::Rig>(scenario);
        next->clock.advance(rig->clock.nowMs() - next->clock.nowMs());
        rig = std::move(next);
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    }

    void connect() {
        korvexa::theform1().unconnected_DblClick();
        ASSERT_EQ(korvexa::theform1().lblyesno->text(), QStringLiteral("YES"));
    }

    // A connect to a car that gives no VIN, choosing "Connect Without Using
    // VIN" in the VIN entry dialog.
    void connectWithoutVin() {
        bool asked = false;
        ui->modalActions.push_back({"Form16", [&asked](QWidget*) {
            asked = true;
            korvexa::theForm16().Cancel->click();
        }});
        connect();
        EXPECT_TRUE(asked);
    }

    // The program's globals and the texts of the main window's labels, but
    // for the live values of the catalogue, read at the moment of the scan.
    static QStringList programState() {
        QStringList out = programGlobals();
        // The last trouble-code command (Retry repeats it) and the item list
        // the category entries fill come into play only once a command for
        // this vehicle has set them again; the live loops' stop flag is the
        // loops' own, which a connect clears. What the car said of its lamp is
        // no longer current once it is gone (the indicator shows its caption
        // either way), until the next MIL poll.
        out.removeIf([](const QString& s) {
            static const QRegularExpression value(QStringLiteral(
                "^supportedarr\\[\\d+\\]\\[[45]\\] = |^dtcaction = |^listtarget = |^haltflag = |^milReading = "));
            return value.match(s).hasMatch();
        });
        for (const QLabel* l : korvexa::theform1().findChildren<QLabel*>())
            if (!l->objectName().isEmpty()) out << l->objectName() + QStringLiteral(" shows ") + l->text();
        // The trouble codes and the freeze frame view.
        appendGridTexts(out, QStringLiteral("stored codes"), korvexa::theform1().MSHFlexGrid2[0]);
        appendGridTexts(out, QStringLiteral("pending codes"), korvexa::theform1().MSHFlexGrid2[1]);
        if (kx::isLoaded<korvexa::Form14>()) {
            appendGridTexts(out, QStringLiteral("freeze frame"), korvexa::theForm14().MSHFlexGrid1);
            out << QStringLiteral("freeze frame code ") + korvexa::theForm14().Label2->text();
        }
        return out;
    }

    // Opens the "All" item list of the first table page, which builds the
    // item list from the catalogue.
    void openAnItemList() {
        korvexa::listtarget = 8.0;
        korvexa::theForm8().ndx3 = 0;
        korvexa::theform1().findChild<QAction*>(QStringLiteral("mnuAll"))->trigger();
        ASSERT_FALSE(korvexa::itemlistarr[0][0].isEmpty());
        kx::unloadForm<korvexa::Form8>();
    }

    // Reads the trouble codes and views the freeze frame of the first stored
    // code, as the user does on the Trouble Codes page.
    void readTroubleCodesAndFreezeFrame() {
        korvexa::form1& f = korvexa::theform1();
        f.ReReadDTC_Click();
        kx::MSHFlexGrid* g = f.MSHFlexGrid2[0];
        g->press(1, 0, 200, 0.5 * (g->RowHeight(0) + 14));
    }

    // A new run of the program, with the same program folder as empty as the
    // first run found it.
    void newRun() {
        TearDown();
        QDir dir(home.path());
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) dir.remove(name);
        SetUp();
    }

    // The state after connecting to `car` as the first car of a run.
    QStringList firstCarOfTheRun(const std::string& car, bool withoutVin = false) {
        plugIn(car);
        startProgram();
        if (withoutVin) connectWithoutVin();
        else connect();
        return programState();
    }
};

TEST_F(AnotherCarTest, TheSecondCarOfARunLooksAsIfItWereTheFirst) {
    const QStringList fresh = firstCarOfTheRun(otherCar());

    // A new run: the default car, then the other one.
    newRun();
    startProgram();
    connect();
    openAnItemList();
    readTroubleCodesAndFreezeFrame();
    korvexa::theform1().connected_DblClick();
    plugIn(otherCar());
    connect();
    const QStringList second = programState();

    EXPECT_EQ(stateDifferences(fresh, second, "first car of the run", "after another car"), "");
}

// The same car again: what was read of it stays, and the item list built for
// it keeps its catalogue (no second scan).
TEST_F(AnotherCarTest, TheSameCarAgainKeepsWhatWasReadOfIt) {
    startProgram();
    connect();
    openAnItemList();
    readTroubleCodesAndFreezeFrame();
    const QStringList before = programState();
    korvexa::theform1().connected_DblClick();
    rig->sim.clearLog();
    connect();
    EXPECT_EQ(rig->sim.countService(0x01), 0u) << "no supported-parameter scan";
    EXPECT_EQ(stateDifferences(before, programState(), "before the disconnect", "connected again"), "");
}

// A car that gives no VIN after one that did, connected without a VIN:
// nothing shows it is the same car, so it is another one. Neither the first
// car's VIN, trouble codes, freeze frame and MIL nor its catalogue stay; the
// second car is scanned, and its own codes read and parameters polled.
TEST_F(AnotherCarTest, ACarConnectedWithoutItsVinIsAnotherCar) {
    const QStringList fresh = firstCarOfTheRun(scenarioText("multiprotocol"), true);

    newRun();
    plugIn(scenarioText("multiprotocol-switch"));
    startProgram();
    connect();
    const QString firstVin = korvexa::theform1().lblVIN->text();
    ASSERT_EQ(firstVin, QStringLiteral("2G4WS52MXW1100200"));
    openAnItemList();
    readTroubleCodesAndFreezeFrame();
    korvexa::theform1().connected_DblClick();
    plugIn(scenarioText("multiprotocol"));
    rig->sim.clearLog();
    connectWithoutVin();
    EXPECT_GT(rig->sim.countService(0x01), 0u) << "the supported-parameter scan ran";
    EXPECT_EQ(stateDifferences(fresh, programState(), "first car of the run", "after another car"), "");

    // Its own codes and its own parameters.
    korvexa::form1& f = korvexa::theform1();
    f.ReReadDTC_Click();
    EXPECT_TRUE(f.MSHFlexGrid2[0]->TextMatrix(0, 0).startsWith(QStringLiteral("P0128")))
        << f.MSHFlexGrid2[0]->TextMatrix(0, 0).toStdString();
    // Engine Speed as the item list offers it.
    int row = 0;
    while (row < 500 && korvexa::supportedarr[row][2] != QStringLiteral("Engine Speed")) ++row;
    ASSERT_LT(row, 500);
    addTableRow(0, 0, korvexa::supportedarr[row][0].toInt());
    const int dialogs = ui->count(kx::UiCallKind::ShowModal);
    int passes = 0;
    onYield = [&] {
        if (++passes == 50) f.SSTab1->setTab(0);
    };
    f.SSTab1->setTab(1);
    EXPECT_TRUE(f.MSHFlexGrid1[0]->TextMatrix(0, 1).endsWith(QStringLiteral("RPM")))
        << f.MSHFlexGrid1[0]->TextMatrix(0, 1).toStdString();
    EXPECT_EQ(ui->count(kx::UiCallKind::ShowModal), dialogs) << "no lost communication";
}

}  // namespace
}  // namespace kxtest
