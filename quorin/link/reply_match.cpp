#include "quorin/link/reply_match.h"

namespace quorin::link {

namespace {

constexpr uint8_t kNegative = 0x7F;
constexpr uint8_t kFunctionalTarget = 0x6A;

bool isCommand(const uint8_t* request) { return request[12] == 0x07 && request[13] == 0x08; }

ReplyMatch matchCommand(const uint8_t* q, const uint8_t* r) {
    const uint8_t command = q[1];
    if (r[1] != command) return ReplyMatch::Neither;
    if (command == 0x36) {
        if (r[11] == 1) return ReplyMatch::Refuses;
        if (r[2] != q[2] || r[3] != q[3]) return ReplyMatch::Neither;
        if (r[5] == 0x41) return ReplyMatch::Answers;
        return r[5] == kNegative && r[6] == q[2] ? ReplyMatch::Refuses : ReplyMatch::Neither;
    }
    if (r[11] == 2 && r[2] == q[2]) return ReplyMatch::Refuses;
    switch (command) {
    case 0x14:
    case 0x22:
    case 0x2A: return r[2] == q[2] ? ReplyMatch::Answers : ReplyMatch::Neither;
    case 0x28: return r[2] == q[2] && r[3] == q[3] ? ReplyMatch::Answers : ReplyMatch::Neither;
    default: return ReplyMatch::Answers;
    }
}

ReplyMatch matchVehicle(const uint8_t* q, const uint8_t* r) {
    const uint8_t service = q[4];
    if (q[2] != kFunctionalTarget && r[3] != q[2]) return ReplyMatch::Neither;  // another module
    if (r[4] == kNegative) return r[5] == service ? ReplyMatch::Refuses : ReplyMatch::Neither;
    if (r[4] != uint8_t(service + 0x40)) return ReplyMatch::Neither;
    bool echoes = true;
    switch (service) {
    case 0x01:
    case 0x02:
    case 0x12:
    case 0x3C: echoes = r[5] == q[5]; break;
    case 0x22: echoes = r[5] == q[5] && r[6] == q[6]; break;
    case 0x2A: echoes = r[5] == q[6]; break;
    default: break;  // the code lists and the clears name nothing more
    }
    return echoes ? ReplyMatch::Answers : ReplyMatch::Neither;
}

}  // namespace

ReplyMatch matchReply(const uint8_t* request, const uint8_t* reply) {
    if (reply[0] != 0x01 || reply[14] != 0x04) return ReplyMatch::Neither;
    return isCommand(request) ? matchCommand(request, reply) : matchVehicle(request, reply);
}

}  // namespace quorin::link
