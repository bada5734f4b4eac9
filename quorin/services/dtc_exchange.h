// The exchange of the trouble-code services with the vehicle: the request
// frames, the reads of their replies, and what the vehicle did for each
// request of the service under way (answered, refused, left unanswered, the
// codes its answer carried). Shared by the code lists, the failure records,
// the freeze frame and the clear; not part of the control's interface.
#pragma once

#include <array>
#include <bitset>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/link/module_answers.h"
#include "quorin/link/reply_match.h"
#include "quorin/services/dtc.h"

namespace quorin::services::dtc {

using link::AnswerKind;
using link::kEngineModule;
using link::kFrameSize;
using link::Modules;
using Frame = uint8_t[kFrameSize];

// The 18 physical module addresses of family 1, in the order they are asked.
constexpr uint8_t kModuleAddressTable[18] = {0x10, 0x18, 0x28, 0x40, 0x41, 0x42, 0x58, 0x60, 0x80,
                                             0x81, 0x91, 0x98, 0xA0, 0xA4, 0xA8, 0xB0, 0xC0, 0xC1};

// Reply loops that read "until a read times out" also end after as many
// frames as a car can send for them plus a small margin: a module that never
// stops sending cannot hold the caller's thread. The receive buffer is then
// purged and the reading goes on, but what it read is no whole answer
// (cutAtBound).
constexpr int kReplyMargin = 4;
// The most codes a car holds: the count it reports of them (PID $01, byte A)
// has seven bits.
constexpr int kMaxCodesHeld = 127;
// A list of codes (services $03, $07, $13): three codes a frame, as many
// frames as the most codes a car holds take.
constexpr int kMaxListFrames = (kMaxCodesHeld + 2) / 3 + kReplyMargin;
// A module's answer of one frame (the freeze frame code, a bitmap, the lamp).
constexpr int kMaxOneFrame = 1 + kReplyMargin;
// The modules of a car that may answer one functional request: as many as
// the physical addresses asked.
constexpr int kMaxModules = int(sizeof kModuleAddressTable);
// A failure record: one parameter a frame, as many as the freeze frame view holds.
constexpr int kMaxRecordFrames =
    int(kxcommon::ResultSizeFreezeFrame) / int(kxcommon::RecordFieldCount) + kReplyMargin;

// The frames one reply has brought so far. A frame identical to one already
// taken (a module sending the same frame again) is not new: it adds no code
// and no record. It still counts towards the loop's bound.
class TakenFrames {
public:
    size_t count() const { return frames_.size(); }
    // True when `f` is new; it is then taken.
    bool take(const uint8_t* f);

private:
    std::vector<std::array<uint8_t, kFrameSize>> frames_;
};

// Whether a request needs its answer, and what its refusal tells.
enum class Need {
    Answer,    // needs its answer; a refusal leaves the service without what it asked for (refused)
    Reply,     // needs a reply; a refusal is a whole one: what was asked is no longer kept
    Optional,  // may go unanswered: a module that may not exist, a record it may not keep
};

// The codes a frame of a list's answer carries.
enum class Codes {
    None,        // not a list: a late answer comes too late to be read
    FreezeCode,  // the code that caused the freeze frame (service $02 PID $02), bytes 7-8
    Stored,      // stored codes (services $03, $13): three pairs from byte 5
    Pending,     // pending codes (service $07): the same
    FaultBytes,  // family 3 commands $10 and $2E: single bytes from byte 2
    CodePairs,   // family 3 commands $32 and $33: byte pairs from byte 2
};

// A stored entry as collected, before it takes its place in the list.
struct Collected {
    StoredDtc entry;
    const char* classText;
};

// A pending code as collected, with the module that sent it.
struct PendingCode {
    uint16_t code = 0;
    uint8_t module = 0;
    bool operator==(const PendingCode&) const = default;
};

// Where a request's codes go in the stored list: the failure records first,
// in the order of the modules and of their records, whenever each record is
// asked; then every other request's codes in the order of the requests.
struct ListPlace {
    int group = 1;   // 0 a failure record, 1 any other request
    int first = 0;   // the module's index in kModuleAddressTable, or the request's index
    int second = 0;  // the record number
    auto operator<=>(const ListPlace&) const = default;

    static ListPlace record(size_t module, uint8_t r) { return {0, int(module), r}; }
    static ListPlace request(size_t index) { return {1, int(index), 0}; }
};

struct AskedRequest {
    std::array<uint8_t, kFrameSize> frame{};
    Need need = Need::Optional;
    bool command = false;  // a family 3 command: its replies name no module
    Codes codes = Codes::None;
    bool answered = false;
    bool refused = false;
    // Refused for another reason than that what it asks is not kept: the
    // module is there and withholds it.
    bool withheld = false;
    // What the modules' answers to it are, for what each module answered in
    // the connection (link::noteAnswer); none for a request whose answers
    // are not kept so.
    std::optional<AnswerKind> kind;
    // A functional request each module answers with its own (a list, the
    // freeze frame code, the lamp): a module silent to it that answered the
    // same kind earlier in the connection, or one in `mustAnswer`, has lost
    // its answer; so has a module silent to it while a damaged frame came.
    bool everyModule = false;
    Modules mustAnswer;
    std::bitset<256> spoke;  // the modules that answered or refused it, late frames too
    Modules lacking;         // those whose refusal said they lack it (not kept as answers)
    bool readToEnd = false;  // its answers were read until the car stopped sending
    bool damaged = false;    // bytes that made no frame, or frames of no request, came meanwhile
    Modules foreign;         // the modules those frames of no request named
    ListPlace place;
    // The frames of its answer taken so far, and the codes they gave. The
    // lists are laid out in the order of the places, whenever each frame came.
    TakenFrames taken;
    std::vector<Collected> stored;
    std::vector<PendingCode> pending;
};

// What the vehicle does for the service under way, request by request. A
// frame is the reply of the request it matches (link::RequestTrail): a reply
// to another request, or one with a wrong echo, answers nothing, and a frame
// of an earlier request's reply that comes late is that request's, never the
// one under way. A request that needs an answer and gets none makes the
// whole service unanswered, and so does a reply that would not stop and was
// cut at its bound, and the answer of an earlier request that comes too late
// to be read; a refusal of a request whose data the service needs leaves it
// answered without that data (refused). A request that a vehicle may leave
// unanswered does neither. The scan tool's own answers (to the wake-up forms
// and the protocol switches) are no answer of the vehicle.
struct ReplyWatch {
    bool unanswered = false;  // the service is not answered, whatever its requests got
    bool refused = false;     // the service was refused what it asked, whatever its requests got
    bool anyAnswer = false;   // a request was answered or refused
    bool cut = false;         // a reply that would not stop was cut at its bound
    link::RequestTrail trail;
    // The requests of the service before this one: a module may still be
    // sending its late reply to one of them.
    link::RequestTrail before;
    std::vector<AskedRequest> asked;         // by their index in the trail
    std::optional<ListPlace> recordPlace;    // the place of the failure record under way
};
ReplyWatch& replyWatch();

// The request under way.
AskedRequest& underWay();

// Watches one service from its start; at its end GetVehicleReply tells what
// the vehicle did: a request that needed an answer and got none leaves the
// service unanswered, one whose data was refused leaves it refused.
// What the modules answered in a service is the connection's once it ends
// answered or refused; a service left unanswered teaches nothing.
class WatchedService {
public:
    WatchedService();
    ~WatchedService();
    WatchedService(const WatchedService&) = delete;
    WatchedService& operator=(const WatchedService&) = delete;

private:
    link::Lesson lesson_;
};

// Writes a request to the vehicle; the frames read from now on are matched
// to it first. `codes`: what a frame of its answer carries; `kind`: the kind
// of request its answers are kept as.
void ask(const uint8_t* frame, Need need, Codes codes = Codes::None, std::optional<AnswerKind> kind = std::nullopt);
// Writes the request under way once more (after a wake-up): an answer to
// either writing is its answer.
void askAgain(const uint8_t* frame);

// How the answers to the request under way are read.
struct AnswerReading {
    // The read of each frame: a framed read with the short window, the long
    // window and the short one in turn (the family 3 pending codes), or a
    // plain read of 15 bytes with the port's time-outs (the lamp), which
    // ends the reading when fewer come.
    enum class Window { Short, LongThenShort, Plain };
    Window window = Window::Short;
    // The first time-out before any frame came: the wake-up, and the request
    // written once more.
    bool wakeUp = false;
    // A refusal ends its module's answer (a list); else it is passed over.
    bool refusalEnds = true;
    // Answers of one frame (the lamp): the reading ends once every module
    // that answers the request's kind is known and has spoken, without
    // waiting for the car to stop sending.
    bool untilEveryModuleSpoke = false;
    // The frames one module may send; one that sends more would not stop.
    int moduleBound = kMaxListFrames;
};

// What the modules did for one request.
struct ModuleAnswers {
    std::bitset<256> answered, refused;
    std::bitset<256> spoke() const { return answered | refused; }
};

// Reads the answers to the request under way until the car stops sending
// (a read window passes with no frame). Several modules may answer a
// functional request, each with frames of its own, in any order: `take` is
// given each frame of a module's answer, and returns false when the frame
// ends that module's answer (a frame without codes); a refusal may end its
// module's answer too. Frames of other replies are read past. A module that
// sends more than the bound would not stop: the reply is cut there
// (cutAtBound), while a module that stops at the bound has sent a whole
// answer. The request notes whether it was read to its end, and whether a
// damaged frame came meanwhile.
ModuleAnswers readAnswers(const AnswerReading& how, const std::function<bool(const uint8_t*)>& take);

// A module known to be there: the engine module, or one that answered (or
// refused) a request earlier in this service.
bool moduleKnown(uint8_t m);
// A physical request of kind `kind` to module `m` needs its answer from the
// engine module, and from a module that answered that kind earlier in the
// connection; any other module may lack it (or not be there) and say so by
// silence.
Need physicalNeed(uint8_t m, AnswerKind kind);
// The service is not answered, whatever its requests got: a module stopped
// answering part way.
void leaveUnanswered();
// A reply loop ended at its bound, the module still sending: what it sent is
// no whole answer. The rest is purged.
void cutAtBound();

// What a framed read brought.
enum class FrameRead {
    TimedOut,
    Answer,   // the answer to the request under way
    Refusal,  // its refusal
    Other,    // a frame that neither answers nor refuses it
};

// Matches a frame read to the requests of the service, and keeps what it
// was. A frame of a list's answer that comes late is still that list's: its
// codes go to its request. Any other late answer to a request that had none
// is an answer the service could not read: its data is lost, and the service
// not answered.
FrameRead matchToRequest(const uint8_t* frame);
// Framed reads of the vehicle's answers (windows 0.2 s and 5 s).
FrameRead readShort(uint8_t* buffer);
FrameRead readLong(uint8_t* buffer);
// Reads until the answer to the request under way, its refusal or a
// time-out: frames of other replies are read past, as many as a list's
// answer may bring (a module that goes on sending them is cut at the bound).
FrameRead readOwn(uint8_t* buffer, FrameRead (*read)(uint8_t*));
// One read of 15 bytes with the port's time-outs: the number of bytes that
// came, and what 15 of them were (TimedOut for fewer). The answers of a clear
// and of the MIL request are 15 bytes.
struct PlainRead {
    size_t got = 0;
    FrameRead read = FrameRead::TimedOut;
    bool whole() const { return got == size_t(kFrameSize); }
};
PlainRead plainRead(uint8_t* buffer);

// The wake-up form of the freeze frame code request (byte 1 always 0x68).
constexpr uint8_t kWakeUp[kFrameSize] = {0x01, 0x68, 0x6A, 0xF1, 0x02, 0x02, 0, 0, 0, 0, 0, 0x06, 0x40, 0x00, 0x04};
// The wake-up, and the tool's answer to it (not examined).
void wakeUp();
void clearReceive();

// A vehicle request of the functional kind: byte 1 is 0x61 in family 2, 0x68 otherwise.
void functionalFrame(uint8_t* f, uint8_t service, uint8_t pid, uint8_t length);
// A functional request: every vehicle answers it, and its data is the service's.
void writeFunctional(uint8_t service, uint8_t pid, uint8_t length, Codes codes = Codes::None,
                     std::optional<AnswerKind> kind = std::nullopt);
// A request each module answers with its own (AskedRequest::everyModule):
// services $03 and $07, the freeze frame code, the lamp.
void writeFunctionalList(uint8_t service, uint8_t pid, uint8_t length, Codes codes, AnswerKind kind);
// Physical request to module `module`: byte 1 0x6C (0xC4 when `family2Byte`).
void writePhysical(uint8_t module, uint8_t service, bool family2Byte, Need need, Codes codes = Codes::None,
                   std::optional<AnswerKind> kind = std::nullopt);
// A family 3 command. The link answers every command it is sent; a command
// whose answer is not read needs none.
void writeCommand(uint8_t command, Need need, Codes codes);
// The request for failure record `record` of module `module` (service $12).
void failureRecordFrame(uint8_t* f, uint8_t module, uint8_t record);

// The lamp request (service $01 PID $01): each module's lamp (byte A, bit
// 7) and whether it stores codes (bits 0-6), read until the car stops
// sending or, once they are known, until each module that answers it has
// spoken.
struct LampAnswers {
    ModuleAnswers got;
    int32_t lamp = 0;     // 128 when a module's lamp is on
    Modules withCodes;    // the modules whose count says they store codes
};
LampAnswers askLamp();

using link::lacksWhatWasAsked;

// A vehicle whose VIN has "F" at positions 2 and 8: the generic requests are
// replaced or left out.
bool ffVin();

// Takes the codes of a frame of q's answer; a copy of a frame taken before
// is not new and gives none. False when nothing was taken.
bool takeCodes(AskedRequest& q, const uint8_t* f);
// A stored entry of request `q`.
void collect(AskedRequest& q, uint16_t code, uint8_t tag, uint8_t module, const char* classText);

}  // namespace quorin::services::dtc
