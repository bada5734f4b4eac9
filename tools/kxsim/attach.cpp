// The in-process transport: the simulator behind a TestPort in virtual time.
#include <memory>

#include "platform/serial/test_port.h"
#include "tools/kxsim/sim.h"

namespace kxsim {

namespace {

// The simulator's replies to one frame, scheduled on the port.
void answerOnPort(kxserial::TestPort& p, Simulator& sim, const std::array<uint8_t, 15>& frame) {
    const uint64_t now = p.clock().nowMs();
    p.stopRepeating();  // a new request ends an endless answer
    for (const Reply& r : sim.answer(frame.data(), now)) {
        if (r.repeatMs > 0) p.arriveRepeating(r.bytes, now + r.delayMs, r.repeatMs);
        else p.arrive(r.bytes, now + r.delayMs);
    }
}

}  // namespace

void attach(kxserial::TestPort& port, Simulator& sim) { attach(port, sim, nullptr); }

void attach(kxserial::TestPort& port, Simulator& sim, BeforeAnswer before) {
    auto assembler = std::make_shared<FrameAssembler>();
    port.setResponder([&sim, assembler, before](kxserial::TestPort& p, const std::vector<uint8_t>& written) {
        for (const auto& frame : assembler->feed(written.data(), written.size()))
            if (!before || before(frame.data())) answerOnPort(p, sim, frame);
    });
}

}  // namespace kxsim
