// The exchange of the trouble-code services with the vehicle: the request
// frames, the reads of their replies, and what each module did with each
// request of the service under way (link::ModuleReply), judged by what the
// connection knows of the car's modules (link::CarModules). Shared by the
// code lists, the failure records, the freeze frame and the clear; not part
// of the control's interface.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/connection.h"
#include "quorin/link/link.h"
#include "quorin/link/module_reply.h"
#include "quorin/link/reply_match.h"
#include "quorin/services/dtc.h"

namespace quorin::services::dtc {

using link::AnswerKind;
using link::kEngineModule;
using link::kFrameSize;
using link::ModuleReply;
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

// What the service needs of a request, beside what each module did with it.
enum class Need {
    Answer,    // its answer; a refusal leaves the service without what it asked for (refused)
    Reply,     // a reply; a refusal is a whole one: what was asked is no longer kept
    Optional,  // nothing: a module that may not be there, a record it may not keep
    Judged,    // each module's part as what the module has makes it (CarModules::judge): a lack is
               // whole, silence from a module that has it is lost, a refusal refuses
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
    bool command = false;  // a family 3 command: its replies name no module (its reply is module 0's)
    Codes codes = Codes::None;
    // The kind of request it is for what each module has (link::CarModules).
    std::optional<AnswerKind> kind;
    // A functional request each module answers with its own (a list, the
    // freeze frame code, the lamp): each module of the car is judged by its
    // reply, a module silent to it that never answered its kind is asked
    // alone, and no module answering is no answer.
    bool everyModule = false;
    // A module's refusal of it is a whole answer (the count of stored codes):
    // it does not refuse the service.
    bool refusalWhole = false;
    // A request to one module alone of what functional request `aloneFor`
    // (its index) asked: its codes are that request's, and its reply is the
    // module's part of it. -1 for any other request.
    int aloneFor = -1;
    // What each module sent it (a late reply too): its answer, its refusal,
    // or a reply that was cut at its bound (Damaged).
    link::ModuleReplies replies;
    bool damaged = false;    // bytes that made no frame, or frames of no request, came meanwhile
    Modules foreign;         // the addresses those frames of no request named, and stray modules
    // The modules whose reply to it came late, after a later request was
    // written (a slow module's).
    Modules lateFrom;
    // A late answer to it is no answer lost: its module is asked again (the
    // first failure record of a module silent to it, FailureRecordReading).
    bool askedAgainIfLate = false;
    ListPlace place;
    // The frames of its answer taken so far, and the codes they gave. The
    // lists are laid out in the order of the places, whenever each frame
    // came. A module's codes come from one request: the functional one or
    // the one to it alone, whichever brought them first (`codesFrom`).
    TakenFrames taken;
    std::vector<Collected> stored;
    std::vector<PendingCode> pending;
    std::array<int16_t, 256> codesFrom;
    AskedRequest() { codesFrom.fill(-1); }

    // The modules that sent a reply (an answer or a refusal).
    Modules spoke() const { return replies.spoke(); }
    // Each module of `expected` has sent its reply.
    bool everySpoke(const Modules& expected) const { return replies.everySpoke(expected); }
    // What may have stood for module `m`'s reply, which did not come:
    // damage that came meanwhile. `framesOnly`: only frames of no request
    // count, not bytes that made no frame.
    bool lostInPlaceOf(uint8_t m, bool framesOnly) const {
        return damaged && (!framesOnly || foreign.any()) && !replies[m].spoke();
    }
};

// What a service came to, whatever its requests got, from the best to the
// worst: answered; refused, when a module refused what the service needs;
// lost (no answer), when a module stopped answering part way, or a reply was
// cut at its bound or came too late to be read.
enum class Outcome : uint8_t { Answered, Refused, Lost };

// What one module's reply makes of the request it answers: lost when nothing
// usable came, refused when it refused what it has.
constexpr Outcome outcomeOf(ModuleReply r) {
    return r.lost() ? Outcome::Lost : r.isRefused() ? Outcome::Refused : Outcome::Answered;
}

// What the vehicle does for the service under way, request by request. A
// frame is the reply of the request it matches (link::RequestTrail): a reply
// to another request, or one with a wrong echo, answers nothing, and a frame
// of an earlier request's reply that comes late is that request's, never the
// one under way. At its end (WatchedService) each request is judged: a
// request the service needs that got nothing, a module that lost its part of
// a list, a reply that would not stop, or the late answer of a request that
// was not read leaves the service unanswered; a refusal of a request whose
// data the service needs leaves it answered without that data (refused). The
// scan tool's own answers (to the wake-up forms and the protocol switches)
// are no answer of the vehicle.
struct ReplyWatch {
    // What the service came to, whatever its requests got.
    Outcome outcome = Outcome::Answered;
    link::RequestTrail trail;
    // The requests of the service before this one: a module may still be
    // sending its late reply to one of them.
    link::RequestTrail before;
    std::vector<AskedRequest> asked;       // by their index in the trail
    std::optional<ListPlace> recordPlace;  // the place of the failure record under way
    // The outcome becomes `o` where `o` is worse.
    void worsen(Outcome o);
};
// The connection's (link::Connection, with the lamp held, holdLamp).
ReplyWatch& replyWatch();

// The request under way.
AskedRequest& underWay();

// Watches one service from its start; at its end GetVehicleReply tells what
// the vehicle did. What the service learnt of the modules is the
// connection's once it ends answered or refused; a service left unanswered
// teaches nothing.
class WatchedService {
public:
    WatchedService();
    ~WatchedService();
    WatchedService(const WatchedService&) = delete;
    WatchedService& operator=(const WatchedService&) = delete;

private:
    link::Lesson lesson_;
};

// The car's modules, read before the first functional list of a connection
// (link::readModules). False, with the service left unanswered, when they
// cannot be read: a car that does not answer its support bitmap answers no
// list.
bool modulesKnown();

// Writes a request to the vehicle; the frames read from now on are matched
// to it first. `codes`: what a frame of its answer carries; `kind`: the kind
// of request it is for what each module has.
void ask(const uint8_t* frame, Need need, Codes codes = Codes::None, std::optional<AnswerKind> kind = std::nullopt);
// Writes the request under way once more (after a wake-up): an answer to
// either writing is its answer.
void askAgain(const uint8_t* frame);

// How the answers to the request under way are read.
struct AnswerReading {
    // The read of each frame: a framed read with the short window, or the
    // long window for the first and the short one after it (the family 3
    // pending codes: the car may be slow to begin its answer, and once it has
    // begun, the answer is over at the short window after its last frame,
    // whichever module sent it).
    enum class Window { Short, LongFirst };
    Window window = Window::Short;
    // The first time-out before any frame came: the wake-up, and the request
    // written once more.
    bool wakeUp = false;
    // A refusal ends its module's answer (a list); else it is passed over.
    bool refusalEnds = true;
    // Answers of one frame (the lamp): the reading ends once each of these
    // modules has sent its reply, without waiting for the car to stop.
    std::optional<Modules> until;
    // The frames one module may send; one that sends more would not stop.
    int moduleBound = kMaxListFrames;
    // A wait between the request and the first read (family 3 stored codes).
    uint32_t waitMs = 0;
    // A module asked alone: until it has sent its reply to the request under
    // way, each read waits the long window (a slow module is still one that
    // answers).
    std::optional<uint8_t> awaited;
};

// Reads the answers to the request under way until the car stops sending
// (a read window passes with no frame). Several modules may answer a
// functional request, each with frames of its own, in any order: `take` is
// given each frame of a module's answer, and returns false when the frame
// ends that module's answer (a frame without codes); a refusal may end its
// module's answer too. Frames of other replies are read past. A module that
// sends more than the bound would not stop: the reply is cut there
// (cutAtBound), while a module that stops at the bound has sent a whole
// answer.
void readAnswers(const AnswerReading& how, const std::function<bool(const uint8_t*)>& take);

// After the window of functional list `q` (the request under way): each
// module of the car that said nothing to it and is not known to lack its
// kind is asked alone (`writeAlone` writes the request to it, `read` reads
// its answers, waiting for it up to the long window): a slow module, or one
// whose answer was lost, answers there. A module that answered the kind
// before and is silent to that too has lost its answer.
void askSilentModulesAlone(const std::function<void(uint8_t module)>& writeAlone, const std::function<void()>& read);
// After module `m` was asked alone what list `kind` asked and said nothing:
// its lack is confirmed (confirmLack) while nothing is known of it for the
// kind; one that has it has lost its answer.
void silentAlone(uint8_t m, AnswerKind kind);

// Module `m`, of the car's modules, was silent to a request sent to it
// alone: it lacks what was asked only while it answers at all. Its support
// bitmap, which every module answers, is asked alone; silent to that too, it
// has stopped answering, and the service is not answered.
void confirmLack(uint8_t m);

// A module known to be there: one of the car's modules, or one that
// answered (or refused) a request earlier in this service.
bool moduleKnown(uint8_t m);
// The service is not answered, whatever its requests got: a module stopped
// answering part way.
void leaveUnanswered();
// A reply loop ended at its bound, the module still sending: what it sent is
// no whole answer. The rest is purged.
void cutAtBound();

// A frame read, matched to the requests of the service.
struct Heard {
    bool frame = false;  // a frame came (else the window passed)
    int request = -1;    // the request of the service it replies to; -1 none
    ModuleReply reply;   // its reply to that request; Damaged for a frame of no request
    uint8_t module = 0;  // its sender (byte 3)
    // A frame of its sender's late reply to an earlier request of the
    // service, one it had not replied to before the next was written (a slow
    // module's): read past, no damage to the request under way.
    bool late = false;
    bool underWay() const { return request >= 0 && size_t(request) + 1 == replyWatch().asked.size(); }
    bool timedOut() const { return !frame; }
};

// Matches a frame read to the requests of the service, and keeps what it
// was. A frame of a list's answer that comes late is still that list's: its
// codes go to its request. Any other late answer to a request that had none
// is an answer the service could not read: its data is lost, and the service
// not answered, unless the request is asked again (askedAgainIfLate).
Heard matchToRequest(const uint8_t* frame);
// Framed reads of the vehicle's answers (windows 0.2 s and 5 s).
Heard readShort(uint8_t* buffer);
Heard readLong(uint8_t* buffer);
// Reads until the reply of the request under way or a time-out: frames of
// other replies are read past, as many as a list's answer may bring (a
// module that goes on sending them is cut at the bound).
Heard readOwn(uint8_t* buffer, Heard (*read)(uint8_t*));
// One read of 15 bytes with the port's time-outs: the number of bytes that
// came, and what 15 of them were (no frame for fewer). The answers of a clear
// are 15 bytes.
struct PlainRead {
    size_t got = 0;
    Heard heard;
    bool pending = false;  // a refusal with $78: its module's answer is to come (link::notePendingAnswer)
    bool whole() const { return got == size_t(kFrameSize); }
};
PlainRead plainRead(uint8_t* buffer);
// Whether `f`, which no request of the service matched, is a late reply of
// the service before this one, or of the last service $01 request: a module
// still sending its late reply, no damaged one.
bool lateReplyOfEarlierService(const uint8_t* f);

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
// The same request as functional list `list` (its index), to module `module` alone.
void writeAlone(int list, uint8_t module);
// Physical request to module `module`: byte 1 0x6C (0xC4 when `family2Byte`).
void writePhysical(uint8_t module, uint8_t service, bool family2Byte, Need need, Codes codes = Codes::None,
                   std::optional<AnswerKind> kind = std::nullopt);
// A family 3 command. The link answers every command it is sent; a command
// whose answer is not read needs none.
void writeCommand(uint8_t command, Need need, Codes codes);
// The request for failure record `record` of module `module` (service $12).
void failureRecordFrame(uint8_t* f, uint8_t module, uint8_t record);

// The lamp request (service $01 PID $01): each module's lamp (byte A, bit
// 7) and whether it stores codes (bits 0-6). The modules whose bitmap marks
// PID $01 answer it; a module of them that says nothing and never told its
// lamp in the connection is asked alone. The reading ends once each of them
// has sent its reply.
struct LampAnswers {
    int32_t lamp = 0;   // 128 when a module's lamp is on
    Modules withCodes;  // the modules whose count says they store codes
    Modules told;       // the modules that told their lamp
    Modules refused;    // those that refused to tell it (for another reason than a lack)
    bool whole = false; // no module that has the lamp lost its answer
    size_t request = 0; // the lamp request's index among the service's requests
};
LampAnswers askLamp();

// The lamp of a reading is the one its count read (GetDTCs), and CheckMIL
// after the reading takes it instead of asking again, while nothing but the
// reading's own requests has been written since (GetpDTCs keeps it held).
void holdLamp(const LampAnswers& count);
// Held over one service: the lamp stays held when it was on entry and the
// service wrote nothing but its own requests.
class LampHold {
public:
    LampHold();
    ~LampHold();
    LampHold(const LampHold&) = delete;
    LampHold& operator=(const LampHold&) = delete;

private:
    bool held_;
};
// The held lamp (128 on, 0 off) and what GetVehicleReply says of it, taken
// once: none when nothing was held or other requests were written since.
struct HeldLamp {
    int32_t lamp = 0;
    int32_t reply = kxcommon::ReplyAnswered;
};
std::optional<HeldLamp> takeHeldLamp();

// A vehicle whose VIN has "F" at positions 2 and 8: the generic requests are
// replaced or left out.
bool ffVin();

// Takes the codes of frame `f` of request `q`'s answer into the list it
// belongs to; a copy of a frame taken before is not new and gives none.
// False when nothing was taken.
bool takeCodes(AskedRequest& q, const uint8_t* f);
// A stored entry of request `q`.
void collect(AskedRequest& q, uint16_t code, uint8_t tag, uint8_t module, const char* classText);

}  // namespace quorin::services::dtc
