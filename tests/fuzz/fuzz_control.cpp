// The control's handling of any reply: every frame it writes on the test port
// is answered with bytes taken from the input, through connect, identification,
// VIN, supported scan, trouble codes, freeze frames, clear, MIL, live and
// scale-only polls.
//
// Input: the steps to run (2 bytes, bit i step i of control_session.h), then
// one answer per request written, in order: a chunk count (1 byte), and for
// each chunk its delay after the request in ms (2 bytes), its length (1 byte)
// and its bytes. Requests after the input has run out get no answer.
#include <cstddef>

#include "tests/fuzz/control_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t pos = 0;
    auto byte = [&]() -> uint32_t { return pos < size ? data[pos++] : 0u; };
    const uint32_t steps = (byte() << 8 | byte()) & kxfuzz::kAllSteps;
    kxfuzz::runControlSession(steps, [&](kxserial::TestPort& port, const std::vector<uint8_t>&, uint64_t now) {
        if (pos >= size) return;
        const uint32_t chunks = byte();
        for (uint32_t c = 0; c < chunks && pos < size; ++c) {
            const uint32_t delay = byte() << 8 | byte();
            const uint32_t length = byte();
            std::vector<uint8_t> bytes;
            while (bytes.size() < length && pos < size) bytes.push_back(data[pos++]);
            port.arrive(bytes, now + delay);
        }
    });
    return 0;
}
