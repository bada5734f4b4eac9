// The program with the real control in process: quorin_core's control,
// created through its class factory as Form17's Quorin1, on the simulated scan
// tool and car of kxsim (kxsim::Rig on COM1), all in the rig's virtual time.
// The program's clock reads the rig's clock; every yield lets `stepMs` pass
// and then runs `onYield`, the test's user, who may click, switch tabs or
// change the car there, nested in the live loop as a real user's events are.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/program_fixture.h"
#include "tools/kxsim/rig.h"

namespace kxtest {

// ParameterCodes of the default car's generic parameters.
constexpr int32_t kEngineSpeed = 0x0110000C;
constexpr int32_t kVehicleSpeed = 0x0110000D;
constexpr int32_t kCoolant = 0x01100005;
constexpr int32_t kLoad = 0x01100004;

// The text of a scenario of tools/kxsim/scenarios, to be changed before a
// rig is made of it.
std::string scenarioText(const std::string& name);

class LiveTest : public ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program and connects to the car as the user does (the
    // connect ends on the Status tab, the catalogue read).
    void startAndConnect();
    // An item on table page `page`, row 0-25, as the table item list puts it:
    // its code and speed, and its name in the grid.
    void addTableRow(int page, int row, int32_t code, double speed = 4, const QString& name = QStringLiteral("item"));
    // An item on four-gauge slot 0-19, shown as a digital readout.
    void addGaugeSlot(int slot, int32_t code, double speed = 4);

    // Requests of the car's service $01 for one PID since the log was last cleared.
    size_t pidRequests(uint8_t pid) const;
    // The PIDs of the service $01 requests since the log was last cleared, in order.
    std::string pidSequence() const;

    std::unique_ptr<kxsim::Rig> rig;
    std::function<void()> onYield;
    uint32_t stepMs = 20;
    // The virtual time the yields have let pass (stepMs each), since SetUp.
    uint64_t yieldedMs = 0;
};

}  // namespace kxtest
