// One connection with the vehicle, in one object: every record the control
// keeps of it, from the VIN search that begins it to the Disconnect or the
// switch to playback that ends it. Both call Connection::forget, the one place
// where a connection's records are let go; the module's load makes a new
// object (resetConnection).
//
// What a connection's end forgets is what the control knows of the car (its
// modules, and the leftovers of their reading and of the last poll). What is
// still on the wire is not forgotten with it, since the port stays open and
// the late replies of the requests written may still come: the record of the
// requests written (RecentRequests), the modules whose answer is pending, and
// the trouble-code services' trail of the service before; nor what an
// exchange or a scan under way holds (a Disconnect cannot cut them short).
// The held lamp judges its own freshness by the frames written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "quorin/link/car_modules.h"
#include "quorin/link/link.h"

namespace quorin::link {

using FrameBytes = std::array<uint8_t, kFrameSize>;

// The service $01 requests written last (the keep-alive and the
// identification, which share their bytes 1 to 5, are none), the latest at
// the back, each with how often it was written in a row and how many
// replies each address has sent to it: a slow module's late reply to any of
// them may still come, and a module sends one reply to each writing, so one
// that has sent as many as its request was written has no late reply of it
// to come. Of them, the request asked last (the one a later exchange may
// still meet the late replies of) and the one being tried after it count
// their replies. Each request is written (its tries) and then asked last
// before another is written.
class RecentRequests {
public:
    // One try of service $01 request `f` written.
    void wrote(const uint8_t* f);
    // The exchange of request `f` ended: it is the request asked last.
    void askedLast(const uint8_t* f);
    // A reply of address `m` to request `request`: counted against its
    // writings when it is the request asked last or the one being tried.
    void countReply(const uint8_t* request, uint8_t m);
    // Another reply of `m` to the request asked last, counted: true while
    // it has sent no more than one a writing (a late one).
    bool lateToLastAsked(uint8_t m);
    // Whether `f` replies to one of the recent requests.
    bool repliesToAny(const uint8_t* f) const;
    // The request asked last, all zero before the first; `asked`: one was
    // asked on the port open now (the port's closing forgets that).
    const uint8_t* lastAsked() const;
    bool askedOnThisPort() const { return askedOnPort_; }
    void portClosed() { askedOnPort_ = false; }

private:
    struct Written {
        FrameBytes frame{};
        int writes = 0;
        std::array<int, 256> heard{};
    };
    static constexpr size_t kKept = 8;
    std::vector<Written> written_;
    int last_ = -1;        // the request asked last, by its index; -1 none yet
    bool tried_ = false;   // the latest is being tried (not asked last yet)
    bool askedOnPort_ = false;
};

// The functional reading of the modules under way (readModules): the
// addresses that answered it, one frame each in the order they came (the
// candidates, not yet modules); the addresses heard with something else;
// and an answer to it as a module sent it.
struct ModulesReading {
    std::vector<FrameBytes> candidates;
    Modules heard;
    FrameBytes answer{};
};

// The replies (answers and refusals) of the modules other than its owner to
// the last service $01 request, read with it (otherModulesAnswer): one
// frame a module, in the order they came, and each one's reply.
struct OthersAnswers {
    std::vector<FrameBytes> frames;
    ModuleReplies replies;
};

// A primitive's exchange into a reply buffer and a value: its DecodeResult.
using Exchange = std::function<int32_t(uint8_t* reply, float& value)>;

// The kinds of request a scan makes: one service or command each, whose
// first answered request is that service's witness.
enum class ScanKind { Family1Mode22, Family2Mode22, Mode01, Command36, DataPacket, Command14, Command22, Count };

// The supported-parameter scan under way (ScanWatch, requests.h).
struct ScanRecord {
    bool active = false;
    bool stopped = false;  // the vehicle did not answer a witness
    bool asking = false;   // a witness is being asked again
    int unanswered = 0;    // requests unanswered since the vehicle last answered one
    Exchange witness;      // the scan's first request answered with its value
    ScanKind witnessKind = ScanKind::Count;
    std::array<Exchange, size_t(ScanKind::Count)> serviceWitness;  // the same for each kind of request
    std::optional<Modules> modulesAtStart;  // the car's modules as the scan's first service $01 request found them
};

// What the services above the link keep of the connection (the trouble-code
// exchange's records), made by them at first use.
class ServicesPart {
public:
    virtual ~ServicesPart() = default;
};

class Connection {
public:
    // The car's modules and what each has.
    CarModules modules;
    // The reading of the modules under way.
    ModulesReading reading;
    // The other modules' replies to the last service $01 request.
    OthersAnswers othersAnswers;
    // The service $01 requests written, and the replies counted to them.
    RecentRequests requests;
    // The modules whose answer is pending: each said so with a refusal with
    // $78, and its answer is due by the time kept (link.cpp).
    std::map<uint8_t, uint64_t> pendingAnswers;
    // The scan under way.
    ScanRecord scan;
    // The services' part; none until they first use it.
    std::unique_ptr<ServicesPart> services;

    // The connection begins or ends: what is known of the car is forgotten.
    void forget();
};

// The connection.
Connection& connection();
// A new connection object, as at the module's load.
void resetConnection();

}  // namespace quorin::link
