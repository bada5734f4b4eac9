// The request primitives: one per protocol family and request kind. Each builds
// one 15-byte frame, sends it, reads and checks the replies with their retries
// and assembles the raw value. With the scale-only flag they send nothing and
// leave the value as the caller set it. Results are DecodeResults.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorin/link/module_reply.h"

namespace quorin::link {

// Reply buffers are the caller's, 15 bytes; after a call they hold the last frame read.
int32_t RequestFamily1Mode22(uint8_t hi, uint8_t lo, uint8_t* reply, uint8_t scaleOnly, float& value);
int32_t RequestFamily2Mode22(uint8_t hi, uint8_t lo, uint8_t* reply, uint8_t scaleOnly, float& value);
int32_t RequestMode01(uint8_t service, uint8_t pid, uint8_t* reply, uint8_t scaleOnly, float& value);
int32_t RequestFamily3Command36(uint8_t service, uint8_t pid, uint8_t* reply, uint8_t scaleOnly, float& value);
int32_t RequestFamily1DataPacket(uint8_t packet, uint8_t* reply, uint8_t scaleOnly);
// `scanMode`: a supported-parameter scan runs (ParamState::ScanMode). Only then
// is a value of 15 or 240 re-read to see whether it flips to its complement.
int32_t RequestFamily3Command14(uint8_t argument, uint8_t* reply, uint8_t scaleOnly, float& value, bool scanMode);
int32_t RequestFamily3Command22(uint8_t argument, uint8_t* reply, uint8_t scaleOnly, float& value);

// A service $01 request's value is its owner's (CarModules::owner): each try
// reads until the owner has answered or refused, whatever other frames come
// (other modules' replies, replies that echo another request): they are read
// past. Before the first request for a value in a connection, and after an
// address outside the car's modules answered, the modules are read
// (readModules); a request whose modules cannot be read gets no reply.

// Reads the car's modules when they are to be read (CarModules::needReading):
// a request for the support bitmap $00, read until the car stops sending,
// written once more when the engine module said nothing to it.
// True when the modules are known, from this reading or an earlier one.
bool readModules();

// Each address heard outside the car's modules since they were read is asked
// its bitmap alone now, with a retry: one that answers joins. One silent to
// that is no stray yet (it is asked again at the next need). True when one
// joined.
bool askHeardNow();

// The answer to the last RequestMode01 of a module other than its owner
// whose bitmap marks the PID (a family 3 car's second unit): one read with
// that request, else the next frame that is one (a window of 0.5 s), the
// request written once more when none came. Lacking when no other module
// marks it, Silent when none came; a refusal (when no other module
// answered) is that module's reply, and no lost one.
ModuleReply otherModulesAnswer(uint8_t* frame);

// The keep-alive frame RequestMode01 sends before its fourth and eighth try.
extern const uint8_t kKeepAliveFrame[15];

// Whether the vehicle still answers while a supported-parameter scan runs
// (while a ScanWatch lives). A vehicle leaves a parameter unanswered when it
// lacks it; one that has stopped answering (or whose service for one list has
// stopped) leaves every later one unanswered, and its catalogue cut short;
// and one reply may be lost on the way. So, while a scan runs, a request that
// got no reply is asked once more (service $01 tries ten times by itself).
// To tell a vehicle that lacks parameters from one that has stopped, the
// primitives keep the first request of the scan, and of each service, that
// the vehicle answered with the value asked for (the witnesses; for service
// $01, a PID it answered on this link before the scan), and ask the
// witness of the request's own service (else the scan's) again, checked as
// the first time, whenever a request goes unanswered (no reply, or none that
// answers it) after one that was answered, and every tenth request of a run
// that goes unanswered; at the end of the scan each witness is asked again,
// the scan's last. A vehicle that does not answer a witness has stopped: from
// then on the primitives send nothing more in this scan and report no reply,
// so that the scan ends at once. So has one whose module leaves a service
// $01 PID its support bitmap marks unanswered: the module has stopped.
class ScanWatch {
public:
    ScanWatch();
    ~ScanWatch();
    ScanWatch(const ScanWatch&) = delete;
    ScanWatch& operator=(const ScanWatch&) = delete;

    // At the end of the scan: false when the vehicle stopped answering part
    // way (a witness not answered, or one asked again now). True when it
    // answers still, and when it answered nothing in the whole scan (no
    // witness: such a scan shows itself by the records it found).
    bool vehicleAnswers();
    // After vehicleAnswers: a module joined while the scan ran (its reply to
    // the modules' reading came late, and it was heard later), and its
    // bitmap marks a PID that none of the modules the scan began with marks:
    // the catalogue lacks that PID's row.
    bool modulesJoined();
};

}  // namespace quorin::link
