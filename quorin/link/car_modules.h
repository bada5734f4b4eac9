// The car's modules, known for the connection: the one record of which
// modules the car has, which of them owns each live value, and what each
// module has or lacks, with the rules that judge a module's reply by it.
//
// The modules are the addresses that answer their own support bitmap of
// service $01 (PID $00): a real module must answer it. They are read once per
// connection, at the catalogue scan or before the first command that needs
// them (readModules, requests.h): the functional request names the
// candidates, and each but the engine module is asked its bitmap alone. An
// address outside them is no module: its frames are read past, and at the
// next need it is asked its bitmap alone, so that a module whose reply to
// the reading was lost joins then; one silent to that is a stray.
//
// What a module has or lacks is learnt kind by kind from its replies: an
// answer, or a refusal for another reason than a lack, says it has that
// kind; a refusal with $11, $12 or $31 from a module that never answered
// it, or its silence when asked alone, says it lacks it. What an exchange
// learns is kept only when the exchange ends answered (Lesson::keep): a
// reading the vehicle left unanswered teaches nothing. The record is the
// connection's (connection.h): the VIN search that begins a connection and
// the Disconnect or the switch to playback that ends it forget it all; a
// clear forgets what the modules that carried it out had for their codes,
// records and freeze frames.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>

#include "quorin/link/module_reply.h"

namespace quorin::link {

// The engine module's address: the module every car has, the one the family
// 1 and 2 physical requests go to even when nothing else is asked
// physically, and the owner of each live value it supports.
constexpr uint8_t kEngineModule = 0x10;

// The kinds of request a module has or lacks.
enum class AnswerKind : uint8_t {
    StoredCodes,     // service $03
    PendingCodes,    // service $07
    ModuleCodes,     // service $13, to each module
    FailureRecords,  // service $12
    FreezeCode,      // service $02 PID $02: the code that caused the freeze frame
    Lamp,            // service $01 PID $01: the lamp and the count of stored codes
    Count
};

// What a module is known to do with a kind of request in this connection.
enum class Presence : uint8_t { Unknown, Has, Lacks };

// How a request reached the module.
enum class Reach : uint8_t {
    Functional,  // one request to every module: a module silent to it may lack it
    Alone,       // sent to it alone: it answers, refuses, or lacks it
};

class CarModules {
public:
    // ---- the modules and their bitmaps ----
    // The modules were read in this connection.
    bool known() const;
    // They are to be read before a command that needs them: not read yet,
    // or an address outside them has answered since (it is to be asked
    // alone, toAsk).
    bool needReading() const;
    // The addresses outside the modules heard since the modules were read,
    // not yet asked their bitmap alone.
    Modules toAsk() const;
    // An address asked its bitmap alone stayed silent: a stray for the
    // connection, its frames read past wherever they come.
    void dropStray(uint8_t m);
    bool isStray(uint8_t m) const;
    // Addresses that answered a reading of the modules and then said
    // nothing to their bitmap asked alone, with no module in their place:
    // modules that may have stopped answering. A reading is no whole one
    // while one of them is missing from it; one joins when it answers.
    void noteMissing(const Modules& m);
    Modules missing() const;
    // True the first time in the connection that a live value of `pid`,
    // which no module's bitmap marks, is asked: its poll reads on past its
    // owner's refusal, so that a module whose reply to the reading was lost
    // is heard.
    bool firstUnmarkedPoll(uint8_t pid);
    Modules all() const;
    bool isModule(uint8_t m) const;
    // A module's support bitmap `basePid` ($00, $20, $40: four bytes of PIDs
    // base+1 to base+$20) as it answered it. A module that answers $00 joins
    // the car (it is no longer to be asked); one that answers a later bitmap
    // is one already.
    void noteBitmap(uint8_t module, uint8_t basePid, const uint8_t* bytes);
    // The bitmap request $00 was read whole: the modules are known until an
    // address outside them answers.
    void modulesRead();
    // The modules whose bitmaps mark `pid` (a service $01 PID, bitmaps
    // included: $20 is marked by the last bit of $00).
    Modules withPid(uint8_t pid) const;
    // The module a live value of `pid` is taken from: the engine module
    // where its bitmap marks the PID, else the lowest-addressed module whose
    // bitmap does; a PID no bitmap marks is the engine module's (else the
    // lowest module's), which refuses it or is silent as a car of one module
    // is. None while the modules are not known.
    std::optional<uint8_t> owner(uint8_t pid) const;
    // A frame that answers or refuses a request came from `m`: an address
    // outside the modules is no module, and it is asked its bitmap alone at
    // the next need (once: one silent to that is a stray, however often it
    // is heard). A stray whose frame answers a support bitmap $00
    // (`itsBitmap`) says it is a module whose replies were lost: it is asked
    // once more. False for an address outside the modules.
    bool heardFrom(uint8_t m, bool itsBitmap = false);
    // A module seen slow: one of its frames came after the request it
    // answers was followed by another, or past the short window. A request
    // that needs its reply waits for it up to the long window, so that its
    // answers do not fall one request behind. One silent through a long
    // window is no longer taken as slow.
    void noteSlow(uint8_t m, bool slow);
    Modules slow() const;

    // ---- what each module has ----
    Presence presence(AnswerKind k, uint8_t m) const;
    Modules lacking(AnswerKind k) const;
    // Notes that `m` has kind `k` (its count of stored codes says it has
    // codes, so it has the stored codes).
    void noteHas(AnswerKind k, uint8_t m);
    // What module `m`'s reply `heard` to a request of kind `k` tells, and
    // noted: an answer says it has the kind; a refusal with $11, $12 or $31
    // from a module that never answered it says it lacks it (else it is a
    // refusal of what it has); silence from a module that has it is a lost
    // answer (Silent), from one known to lack it its lack, and from one of
    // which nothing is known a lack when asked alone (Silent when the request
    // was functional: it is to be asked alone). A module whose bitmap marks
    // the lamp's PID has the lamp: its lack code is a refusal, its silence a
    // lost answer.
    ModuleReply judge(AnswerKind k, uint8_t m, ModuleReply heard, Reach reach);
    // A module's answer read, whichever request it is read with (a late
    // one, read past): it has the kind it answers (answerKindOf), and a lack
    // judged from its silence is undone.
    void noteAnswerHeard(const uint8_t* reply);

    // ---- the connection ----
    // A connection begins or ends: everything is forgotten.
    void forget();
    // A clear that the modules `cleared` carried out: what they had for
    // their codes, records and freeze frames says nothing of what they keep
    // now. What they lack stays lacked.
    void forgetCodes(const Modules& cleared);

    // ---- an exchange's lessons (Lesson) ----
    // An exchange begins: true for the outermost one, whose end drops what
    // it learnt unless kept.
    bool beginExchange();
    void endExchange(bool outermost);
    // What the exchange under way learnt becomes the connection's.
    void keepExchange();

private:
    struct Kinds {
        std::array<std::array<Presence, 256>, size_t(AnswerKind::Count)> of{};
    };
    void note(AnswerKind k, uint8_t m, Presence p);
    void clearHeard();

    Modules modules_;
    Modules toAsk_;   // addresses outside the modules heard, to be asked their bitmap alone
    Modules strays_;  // addresses silent to their bitmap asked alone
    Modules askedAgain_;  // strays asked once more, having answered a bitmap
    std::bitset<256> unmarkedPolled_;  // PIDs no bitmap marks, polled once
    Modules missing_;                  // candidates silent alone (noteMissing)
    Modules slow_;                     // modules seen slow (noteSlow)
    std::map<uint8_t, std::array<uint8_t, 12>> bitmaps_;  // PIDs $01 to $60, four bytes a bitmap
    bool read_ = false;
    Kinds kept_;   // the connection's
    Kinds heard_;  // the exchange under way's (Unknown: nothing new)
    bool heardNew_ = false;  // heard_ holds something: most exchanges note nothing
    int depth_ = 0;
};

// The kind of request a vehicle reply answers (not refuses): the lists,
// a failure record, the freeze frame code, the lamp; none for any other.
std::optional<AnswerKind> answerKindOf(const uint8_t* reply);

// One exchange with the vehicle (a trouble-code service, a poll): what it
// learns of the modules is dropped when it ends, unless kept. Exchanges
// inside another are part of it.
class Lesson {
public:
    Lesson();
    ~Lesson();
    Lesson(const Lesson&) = delete;
    Lesson& operator=(const Lesson&) = delete;
    // The exchange was answered: what it learnt is the connection's.
    void keep();

private:
    bool outermost_;
};

}  // namespace quorin::link
