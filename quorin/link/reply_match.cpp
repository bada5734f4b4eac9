#include "quorin/link/reply_match.h"

#include "quorin/link/link.h"

#include <algorithm>

namespace quorin::link {

namespace {

constexpr uint8_t kNegative = 0x7F;

bool isCommand(const uint8_t* request) { return request[12] == 0x07 && request[13] == 0x08; }

constexpr std::optional<ModuleReply> kNoReply = std::nullopt;

std::optional<ModuleReply> matchCommand(const uint8_t* q, const uint8_t* r) {
    const uint8_t command = q[1];
    const ModuleReply answer = ModuleReply::answered();
    if (r[1] != command) return kNoReply;
    if (command == 0x36) {
        if (r[11] == 1) return ModuleReply::lacking(0x11);  // the command is not available
        if (r[2] != q[2] || r[3] != q[3]) return kNoReply;
        if (r[5] == 0x41) return answer;
        return r[5] == kNegative && r[6] == q[2] ? std::optional(ModuleReply::refusedWithoutCode()) : kNoReply;
    }
    if (r[11] == 2 && r[2] == q[2]) return ModuleReply::refusedWithoutCode();
    switch (command) {
    case 0x14:
    case 0x22:
    case 0x2A: return r[2] == q[2] ? std::optional(answer) : kNoReply;
    case 0x28: return r[2] == q[2] && r[3] == q[3] ? std::optional(answer) : kNoReply;
    default: return answer;
    }
}

// How many bytes of the request from byte 5 name what it asks for (a PID, a
// record, a block, an identifier, a data packet): a refusal echoes them
// after the service. The code lists and the clears name nothing more.
int identifierBytes(uint8_t service) {
    switch (service) {
    case 0x01:
    case 0x02:
    case 0x12:
    case 0x3C: return 1;
    case 0x22:
    case 0x2A: return 2;
    default: return 0;
    }
}

std::optional<ModuleReply> matchVehicle(const uint8_t* q, const uint8_t* r) {
    const uint8_t service = q[4];
    if (targetOf(q) != kFunctionalTarget && senderOf(r) != targetOf(q)) return kNoReply;  // another module
    if (r[4] == kNegative) {
        // Response pending ($78): the answer is still to come (link.h).
        if (r[9] == 0x78) return kNoReply;
        if (r[5] != service) return kNoReply;
        for (int i = 0; i < identifierBytes(service); ++i)
            if (r[6 + i] != q[5 + i]) return kNoReply;  // the refusal of another PID or record
        return refusalOf(r[9]);
    }
    if (r[4] != uint8_t(service + 0x40)) return kNoReply;
    bool echoes = true;
    switch (service) {
    case 0x01:
    case 0x02:
    case 0x12:
    case 0x3C: echoes = r[5] == q[5]; break;
    case 0x22: echoes = r[5] == q[5] && r[6] == q[6]; break;
    case 0x2A: echoes = r[5] == q[6]; break;
    default: break;
    }
    return echoes ? std::optional(ModuleReply::answered()) : kNoReply;
}

}  // namespace

std::optional<ModuleReply> replyTo(const uint8_t* request, const uint8_t* reply) {
    if (reply[0] != 0x01 || reply[14] != 0x04) return kNoReply;
    return isCommand(request) ? matchCommand(request, reply) : matchVehicle(request, reply);
}

int RequestTrail::add(const uint8_t* request) {
    std::array<uint8_t, 15> frame;
    std::copy(request, request + 15, frame.begin());
    requests_.push_back(frame);
    return int(requests_.size()) - 1;
}

RequestTrail::Match RequestTrail::match(const uint8_t* reply) const {
    // A reply whose header is a functional one (its target the functional
    // target plus one) answers a functional request before a physical one
    // that asks the same: a module's late answer to a list, come while it is
    // asked the list alone, is the list's.
    const bool functionalHeader = reply[2] == uint8_t(kFunctionalTarget + 1);
    Match physical;
    for (int i = int(requests_.size()) - 1; i >= 0; --i) {
        const uint8_t* q = requests_[size_t(i)].data();
        const auto r = replyTo(q, reply);
        if (!r) continue;
        const Match m{r, i, i != int(requests_.size()) - 1};
        if (!functionalHeader || isCommand(q) || q[2] == kFunctionalTarget) return m;
        if (!physical.reply) physical = m;
    }
    return physical;
}

void addressAlone(uint8_t* frame, uint8_t m) {
    frame[1] = state().ProtocolFamily == 2 ? 0xC4 : 0x6C;
    frame[2] = m;
    frame[12] = 0x0F;
}

}  // namespace quorin::link
