// A simulated scan tool on a test port, for unit tests in virtual time:
//
//   kxsim::Rig rig("default");            // a shipped scenario, on COM1
//   link.setOpener(&rig.opener);          // whatever the code under test opens
//   ... rig.sim.countService(0x01), rig.clock.nowMs() ...
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial/clock.h"
#include "platform/serial/test_port.h"
#include "tools/kxsim/sim.h"

namespace kxsim {

struct Rig {
    // `scenario` names a shipped scenario ("default") or, when it holds a
    // newline, is the scenario text itself.
    explicit Rig(const std::string& scenario, int comNumber = 1)
        : sim(scenario.find('\n') == std::string::npos ? loadScenario(scenarioPath(scenario))
                                                       : parseScenario(scenario)),
          port(opener.add(comNumber)) {
        attach(port, sim);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // The device goes as the request after the first `n` of the simulator's
    // log (counted since it was last cleared) is written; SIZE_MAX: never.
    void hangUpAtRequest(size_t n) {
        attach(port, sim, [this, n](const uint8_t*) {
            if (sim.log().size() != n) return true;
            port.hangUp();
            return false;
        });
    }

    kxserial::VirtualClock clock;
    kxserial::TestPortOpener opener{clock};
    Simulator sim;
    kxserial::TestPort& port;
};

}  // namespace kxsim
