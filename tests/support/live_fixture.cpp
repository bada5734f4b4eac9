/*
 * Runs the program against the control's own code on a simulated car, with one virtual clock
 * behind both. Set-up lays the rig's port, clock and yield hook over what the base fixture
 * installed; each yield advances the rig's clock, which the program's time source reads, and then
 * lets the test act. The helpers put items straight into the page model and its views, and read
 * the simulator's request log to show what was polled.
 */
#include "tests/support/live_fixture.h"

#include <QLabel>

#include <fstream>
#include <sstream>

#include "common/quorin_ids.h"
#include "korvexa/forms/form1.h"
#include "korvexa/forms/form17.h"
#include "korvexa/forms/gauge_views.h"
#include "korvexa/forms/table_views.h"
#include "korvexa/model/page_model.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/timing.h"
#include "quorin/link/link.h"
#include "tests/support/quorin_control.h"

namespace kxtest {

std::string scenarioText(const std::string& name) {
    std::ifstream in(kxsim::scenarioPath(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void LiveTest::SetUp() {
    ProgramTest::SetUp();
    rig = std::make_unique<kxsim::Rig>("default");
    // The empty deleter keeps the shared pointer from freeing an opener that belongs to the rig.
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig->opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig->clock, [](kxserial::Clock*) {}));
    korvexa::setQuorinFactory(createQuorinControl);
    // Taken once as the base for rig time: from 36000, a rig clock at 1500 ms reads as 36001.5
    // seconds.
    const double start = now;
    kx::setTimeSource([this, start] { return start + double(rig->clock.nowMs()) / 1000.0; });
    kx::setYieldHook([this] {
        rig->clock.advance(stepMs);
        yieldedMs += stepMs;
        if (onYield) onYield();
        // A loop the test failed to stop ends with the program.
        if (rig->clock.nowMs() > 30 * 60 * 1000 && !kx::programEnding()) {
            ADD_FAILURE() << "the live loop ran for half an hour of virtual time";
            kx::End();
        }
    });
}

void LiveTest::TearDown() {
    onYield = nullptr;
    // Disconnects while the rig still exists; the base tear-down then drops the time and yield
    // hooks that capture this fixture.
    quorin::link::Disconnect();
    ProgramTest::TearDown();
}

void LiveTest::startAndConnect() {
    startProgram();
    korvexa::theform1().unconnected_DblClick();
    ASSERT_EQ(korvexa::theform1().lblyesno->text(), QStringLiteral("YES"));
    ASSERT_EQ(korvexa::theform1().SSTab1->Tab(), 0);
}

void LiveTest::addTableRow(int page, int row, int32_t code, double speed, const QString& name) {
    const korvexa::ItemRef item = *korvexa::ItemRef::table(page, row);
    item.setItem(QString::number(code), QString());
    *item.speed() = speed;
    korvexa::TablePageView::of(page)->setRow(row, name, QString());
}

void LiveTest::addGaugeSlot(int slot, int32_t code, double speed) {
    const korvexa::ItemRef item = *korvexa::ItemRef::gauge(4, slot);
    item.setItem(QString::number(code), QString());
    *item.speed() = speed;
    korvexa::GaugeSlotView::of(4, slot)->readout()->setText(QStringLiteral("item"));
}

size_t LiveTest::pidRequests(uint8_t pid) const { return rig->sim.countRequests({0x68, 0x6A, 0xF1, 0x01, pid}); }

// Byte 4 of a logged request is compared with the service and byte 5 is printed as the PID, so
// 0x0C then 0x0D gives "0C 0D " with its trailing space. Entries whose byte 12 is 0x80 are left
// out.
std::string LiveTest::pidSequence() const {
    std::string out;
    for (const auto& e : rig->sim.log()) {
        if (e.request[4] != 0x01 || e.request[12] == 0x80) continue;
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X ", e.request[5]);
        out += buf;
    }
    return out;
}

}  // namespace kxtest
