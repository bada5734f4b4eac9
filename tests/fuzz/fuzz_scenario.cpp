// The kxsim scenario parser, with the simulator answering: any text parses or
// is refused with a line number; a scenario that parsed serves the control a
// whole session (connect, VIN, supported scan, trouble codes, freeze frames,
// clear, MIL, polls) on the test port in virtual time.
#include <string>

#include "tests/fuzz/control_session.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/kxsim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kxsim::Scenario scenario;
    try {
        scenario = kxsim::parseScenario(text, "fuzz");
    } catch (const kxsim::ParseError& e) {
        KX_FUZZ_CHECK(e.line >= 1);
        return 0;
    }
    kxsim::Simulator sim(std::move(scenario));
    kxsim::FrameAssembler assembler;
    kxfuzz::runControlSession(kxfuzz::kAllSteps, [&](kxserial::TestPort& port, const std::vector<uint8_t>& written,
                                                     uint64_t now) {
        port.stopRepeating();
        for (const auto& frame : assembler.feed(written.data(), written.size()))
            for (const kxsim::Reply& r : sim.answer(frame.data(), now)) {
                if (r.repeatMs > 0) port.arriveRepeating(r.bytes, now + r.delayMs, r.repeatMs);
                else port.arrive(r.bytes, now + r.delayMs);
            }
    });
    return 0;
}
