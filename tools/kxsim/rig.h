// A simulated scan tool on a test port, for unit tests in virtual time:
//
//   kxsim::Rig rig("default");            // a shipped scenario, on COM1
//   link.setOpener(&rig.opener);          // whatever the code under test opens
//   ... rig.sim.countService(0x01), rig.clock.nowMs() ...
#pragma once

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

    kxserial::VirtualClock clock;
    kxserial::TestPortOpener opener{clock};
    Simulator sim;
    kxserial::TestPort& port;
};

}  // namespace kxsim
