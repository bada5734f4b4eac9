// Whether a frame the vehicle or the command link sent is the reply to a given
// request: the one rule every service uses to match what it reads to what it
// asked. A frame that is neither the request's answer nor its refusal (a
// late reply to another request, a reply that names another identifier or
// comes from another module) is read past by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "quorin/link/module_reply.h"

namespace quorin::link {

// The target byte (request byte 2) of a functional request: every module.
constexpr uint8_t kFunctionalTarget = 0x6A;

// What `reply` says of `request` (15-byte frames): its answer, its refusal
// with the response code (Lacking for $11, $12 and $31: what the module has
// decides the rest, CarModules::judge), or nothing when it is no reply to it.
// Only a frame with its start and end bytes can answer. What a reply must echo:
// - a vehicle request: the response service (request service + 0x40) with
//   the identifier asked for (service $01 and $02 the PID, $12 the record
//   number and $3C the block in byte 5, $22 the identifier in bytes 5-6, $2A
//   the data packet in byte 5), from the module asked when the request is
//   physical (reply byte 3); a refusal is a negative reply (byte 4 0x7F)
//   naming the request's service in byte 5 followed by the identifier it
//   asked for (as the request carries it from byte 5), from that module;
//   one with $78 (response pending) is neither: the answer is to come;
// - a family 3 command: the command in byte 1; with it, the argument in byte
//   2 ($14, $22, $2A), bytes 2-3 ($28), or the service and PID in bytes 2-3
//   and 0x41 in byte 5 ($36). A refusal is the command and the request's
//   byte 2 with length 2 and nothing after them (as $14 and $22 refuse);
//   for command $36 the command alone with length 1 (command not available)
//   or a negative reply (0x7F in byte 5) naming the service. A vehicle
//   refusal's code is its byte 9; a command's refusal has none, but the
//   command $36 not available, which reads as $11.
std::optional<ModuleReply> replyTo(const uint8_t* request, const uint8_t* reply);

// The module a vehicle reply comes from (its byte 3).
constexpr uint8_t senderOf(const uint8_t* reply) { return reply[3]; }

// The module a vehicle request is written to (its byte 2), or
// kFunctionalTarget for every module.
constexpr uint8_t targetOf(const uint8_t* request) { return request[2]; }

// Makes vehicle request `frame` one to module `m` alone: the physical
// header (family 2's own), the module as its target, and the tool's
// physical addressing byte.
void addressAlone(uint8_t* frame, uint8_t m);

// Which request of a reading a frame read answers or refuses. A reading
// writes its requests one after the other; a frame of an earlier request's
// reply can still arrive while a later one is under way (a reply that came
// late, or frames a module went on sending). Such a frame belongs to the
// request it matches, never to the one under way: a frame is the reply of
// the request under way when it matches it, else of the latest earlier
// request of the reading it matches (a request written twice is one
// request for its frames), else of none.
class RequestTrail {
public:
    struct Match {
        std::optional<ModuleReply> reply;  // none: no reply to any request of the trail
        int request = -1;                  // the request's index in the trail; -1 with none
        bool late = false;                 // an earlier request's, not the one under way
    };
    // A request written: the one under way from now on. Its index.
    int add(const uint8_t* request);
    Match match(const uint8_t* reply) const;
    void clear() { requests_.clear(); }

private:
    std::vector<std::array<uint8_t, 15>> requests_;
};

}  // namespace quorin::link
