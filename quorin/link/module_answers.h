// What each module of the vehicle answered in this connection, kind of
// request by kind of request: the one record of which modules are there for
// what. A car may have several modules that answer one functional request,
// each with frames of its own; a real module is silent to a functional
// request for what it does not support. So a module silent to a kind of
// request it never answered lacks it, and one silent to a kind it answered
// earlier in the connection has lost its answer.
//
// What an exchange hears is kept only when the exchange ends answered
// (Lesson::keep): a reading the vehicle left unanswered teaches nothing, so
// that an answer from a stray address, or a module that stopped part way, is
// not taken for what the car is. A connection begins with the VIN search and
// ends with Disconnect or the switch to playback, which forget everything; a
// clear forgets what the modules answered for their codes, records and
// freeze frames.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>

namespace quorin::link {

// The engine module's address: the module every car has, and the one the
// family 1 and 2 physical requests are sent to even when nothing else is
// asked physically. It also owns a live value wherever it answers it.
constexpr uint8_t kEngineModule = 0x10;

using Modules = std::bitset<256>;

enum class AnswerKind : uint8_t {
    StoredCodes,     // service $03
    PendingCodes,    // service $07
    ModuleCodes,     // service $13, to each module
    FailureRecords,  // service $12
    FreezeCode,      // service $02 PID $02: the code that caused the freeze frame
    Lamp,            // service $01 PID $01
    Bitmap00,        // service $01 support bitmaps
    Bitmap20,
    Bitmap40,
    Count
};

// The kind of a support bitmap of service $01 ($00, $20 or $40).
std::optional<AnswerKind> bitmapKind(uint8_t pid);

// Which modules answer a service $01 PID that is no bitmap, and which one
// the live value is taken from.
struct PidAnswerers {
    Modules modules;        // those that answered it
    bool complete = false;  // read until the car stopped sending: every one of them
    int owner = -1;         // the module whose value it is
};

// What the modules answered: an answer or a refusal counts, a refusal that
// says the module lacks it may not (the lamp's).
struct ModuleAnswerRecord {
    std::array<Modules, size_t(AnswerKind::Count)> answered;
    // Read until the car stopped sending at least once: every module that
    // answers that kind is in `answered`.
    std::array<bool, size_t(AnswerKind::Count)> complete{};
    // Each module's support bitmaps of service $01 (PIDs $01 to $60, four
    // bytes a bitmap).
    std::map<uint8_t, std::array<uint8_t, 12>> bitmaps;
    std::map<uint8_t, PidAnswerers> pids;
};

// The connection's record (what earlier exchanges kept).
const ModuleAnswerRecord& moduleAnswers();
// Whether module `m` answered kind `k` earlier in the connection.
bool answeredBefore(AnswerKind k, uint8_t m);
// The modules that answered kind `k` earlier in the connection.
Modules answeredBefore(AnswerKind k);
// Whether every module that answers kind `k` is known.
bool everyModuleKnown(AnswerKind k);
// The modules that answered or refused a functional request in the
// connection or in the exchange under way: those that answer such requests.
Modules modulesHeardFunctionally();

// What the exchange under way hears, kept when it ends answered.
void noteAnswer(AnswerKind k, uint8_t m);
// A module's reply `frame` (an answer or a refusal, byte 3 its sender) to a
// request of kind `k`, noted as its answer; but a refusal of the lamp that
// says the module lacks it ($11, $12, $31), from a module that never
// answered the lamp in the connection, tells no lamp and is not noted. False
// for such a refusal: the module lacks the lamp.
bool noteReply(AnswerKind k, const uint8_t* frame);
void noteEveryModule(AnswerKind k);
void noteSupportBitmap(uint8_t module, uint8_t basePid, const uint8_t* bytes);
void notePidAnswerers(uint8_t pid, const PidAnswerers& a);
// Whether module `m` answered or refused anything in the exchange under way.
bool heardInExchange(uint8_t m);

// The modules whose support bitmap (kept or heard now) marks `pid`: those
// that answer it. None while no bitmap of its range was read.
Modules modulesWithPid(uint8_t pid);
// The answerers of a PID as known (kept or heard now).
PidAnswerers pidAnswerers(uint8_t pid);

// One exchange with the vehicle (a trouble-code service, a poll): what it
// hears is dropped when it ends, unless kept. Exchanges inside another are
// part of it.
class Lesson {
public:
    Lesson();
    ~Lesson();
    Lesson(const Lesson&) = delete;
    Lesson& operator=(const Lesson&) = delete;
    // The exchange was answered: what it heard is the connection's.
    void keep();

private:
    bool outermost_;
};

// A connection begins or ends: everything is forgotten.
void forgetModules();
// A clear the modules `cleared` carried out: what they answered for their
// codes, records and freeze frames is forgotten (what they hold now is
// another matter).
void forgetCodeAnswers(const Modules& cleared);

}  // namespace quorin::link
