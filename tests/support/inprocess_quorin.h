// The real control in process for the program's tests: Quorin's code on a
// simulated scan tool and car (tools/kxsim) in virtual time, handed to Form17
// in place of the fake. Create it after ProgramTest::SetUp and before the
// program starts (Form17 takes its control when it loads).
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tools/kxsim/rig.h"

namespace kxtest {

class InProcessQuorin {
public:
    // `scenario` as kxsim::Rig takes it ("default", or a scenario's text).
    explicit InProcessQuorin(const std::string& scenario = "default");
    ~InProcessQuorin();
    InProcessQuorin(const InProcessQuorin&) = delete;
    InProcessQuorin& operator=(const InProcessQuorin&) = delete;

    // The supported-parameter scan of the car, as connect copies it into the
    // catalogue: one six-text record per parameter.
    std::vector<std::array<QString, 6>> scan();

    kxsim::Rig rig;
};

}  // namespace kxtest
