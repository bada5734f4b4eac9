/*
 * Keeps what one connection has learnt about the car's modules and judges new replies by it.
 * Support bitmaps decide which addresses are modules and which of them supplies a PID. What
 * replies teach goes first into heard_, which overrides kept_ on lookup and is merged into it only
 * if the outermost exchange is kept. Lesson ties this to a scope, so nested exchanges share one
 * set of lessons.
 */
#include "quorin/link/car_modules.h"

#include <algorithm>

#include "common/parameters.h"
#include "quorin/link/connection.h"

namespace quorin::link {

namespace {

size_t at(AnswerKind k) { return size_t(k); }

// The lowest-addressed module of `m`.
std::optional<uint8_t> lowest(const Modules& m) {
    for (size_t a = 0; a < m.size(); ++a)
        if (m.test(a)) return uint8_t(a);
    return std::nullopt;
}

// The kinds a clear makes uncertain. The lamp is not among them, so a Has noted for it survives
// forgetCodes().
constexpr AnswerKind kCodeKinds[] = {AnswerKind::StoredCodes, AnswerKind::PendingCodes, AnswerKind::ModuleCodes,
                                     AnswerKind::FailureRecords, AnswerKind::FreezeCode};

}  // namespace

int32_t decodeResultOf(ModuleReply r) {
    using namespace kxcommon;
    switch (r.kind()) {
    case ModuleReply::Kind::Answered: return DecodeOk;
    case ModuleReply::Kind::Silent: return DecodeNoReply;
    case ModuleReply::Kind::Damaged: return DecodeNotSupported;
    case ModuleReply::Kind::Refused:
    case ModuleReply::Kind::Lacking: return r.code() == 0x11 ? DecodeNegative11 : DecodeNegative;
    case ModuleReply::Kind::LackJudged: return DecodeNegative;
    }
    return DecodeNotSupported;
}

bool CarModules::known() const { return read_; }

bool CarModules::needReading() const { return !read_ || toAsk_.any(); }

Modules CarModules::toAsk() const { return toAsk_; }

void CarModules::dropStray(uint8_t m) {
    toAsk_.reset(m);
    strays_.set(m);
    missing_.reset(m);
}

bool CarModules::isStray(uint8_t m) const { return strays_.test(m); }

void CarModules::noteMissing(const Modules& m) { missing_ |= m; }

// A module that joined after being noted missing is still in missing_; it is masked out here.
Modules CarModules::missing() const { return missing_ & ~modules_; }

bool CarModules::firstUnmarkedPoll(uint8_t pid) {
    if (withPid(pid).any() || unmarkedPolled_.test(pid)) return false;
    unmarkedPolled_.set(pid);
    return true;
}

Modules CarModules::all() const { return modules_; }

bool CarModules::isModule(uint8_t m) const { return modules_.test(m); }

void CarModules::noteBitmap(uint8_t module, uint8_t basePid, const uint8_t* bytes) {
    // Another base would not fit the 12 bytes: $00, $20 and $40 go to offsets 0, 4 and 8, and $60
    // would start past the end.
    if (basePid != 0x00 && basePid != 0x20 && basePid != 0x40) return;
    if (basePid == 0x00) {
        modules_.set(module);
        toAsk_.reset(module);
        strays_.reset(module);
    }
    // A new entry starts zeroed, so ranges not yet answered mark no PID.
    std::array<uint8_t, 12>& b = bitmaps_[module];
    std::copy(bytes, bytes + 4, b.begin() + basePid / 8);
}

void CarModules::modulesRead() { read_ = true; }

Modules CarModules::withPid(uint8_t pid) const {
    Modules with;
    if (pid < 0x01 || pid > 0x60) return with;
    // The highest bit of a byte is its lowest PID: $0C is bit 11, so byte 1 shifted right by 4.
    const int bit = pid - 1;
    for (const auto& [module, b] : bitmaps_)
        if (modules_.test(module) && ((b[size_t(bit / 8)] >> (7 - bit % 8)) & 1)) with.set(module);
    return with;
}

std::optional<uint8_t> CarModules::owner(uint8_t pid) const {
    if (!read_ || modules_.none()) return std::nullopt;
    const Modules with = withPid(pid);
    if (with.test(kEngineModule)) return kEngineModule;
    if (with.any()) return lowest(with);
    if (modules_.test(kEngineModule)) return kEngineModule;
    return lowest(modules_);
}

bool CarModules::heardFrom(uint8_t m, bool itsBitmap) {
    // Until the modules are read there is no list to compare with, so any address is accepted.
    if (!read_ || modules_.test(m)) return true;
    if (!strays_.test(m)) {
        toAsk_.set(m);
    } else if (itsBitmap && !askedAgain_.test(m)) {
        // Stays set until forget(), so a stray gets just one more chance.
        askedAgain_.set(m);
        toAsk_.set(m);
    }
    return false;
}

void CarModules::noteSlow(uint8_t m, bool slow) { slow_.set(m, slow); }

Modules CarModules::slow() const { return slow_; }

Presence CarModules::presence(AnswerKind k, uint8_t m) const {
    const Presence now = heard_.of[at(k)][m];
    return now != Presence::Unknown ? now : kept_.of[at(k)][m];
}

Modules CarModules::lacking(AnswerKind k) const {
    Modules l;
    for (size_t m = 0; m < 256; ++m)
        if (presence(k, uint8_t(m)) == Presence::Lacks) l.set(m);
    return l;
}

void CarModules::note(AnswerKind k, uint8_t m, Presence p) {
    heard_.of[at(k)][m] = p;
    heardNew_ = true;
}

void CarModules::clearHeard() {
    // New knowledge must go through note(), which sets this flag; an entry written without it
    // could outlive its exchange.
    if (!heardNew_) return;
    heard_ = {};
    heardNew_ = false;
}

void CarModules::noteHas(AnswerKind k, uint8_t m) { note(k, m, Presence::Has); }

ModuleReply CarModules::judge(AnswerKind k, uint8_t m, ModuleReply heard, Reach reach) {
    // What a module's bitmap marks, it has.
    const Presence p = k == AnswerKind::Lamp && withPid(0x01).test(m) ? Presence::Has : presence(k, m);
    // p was taken before any note() below, because the verdict rests on what was known before this
    // reply.
    switch (heard.kind()) {
    case ModuleReply::Kind::Answered:
        note(k, m, Presence::Has);
        return heard;
    case ModuleReply::Kind::Refused:
    case ModuleReply::Kind::Lacking:
        // The same $12 is a lack from a module of which nothing is known, but a plain refusal from
        // one that has answered this kind.
        if (heard.code() && lacksCode(*heard.code()) && p != Presence::Has) {
            note(k, m, Presence::Lacks);
            return ModuleReply::lacking(*heard.code());
        }
        note(k, m, Presence::Has);
        return heard.isRefused() ? heard : ModuleReply::refused(*heard.code());
    case ModuleReply::Kind::Damaged: return heard;
    case ModuleReply::Kind::LackJudged:  // a lack already judged from silence
    case ModuleReply::Kind::Silent: break;
    }
    // For silence, earlier knowledge decides first. Reach matters only when nothing is known, and
    // only silence to a request sent alone is noted as a lack.
    if (p == Presence::Has) return ModuleReply::silent();
    if (p == Presence::Lacks) return ModuleReply::lackJudged();
    if (reach == Reach::Functional) return ModuleReply::silent();
    note(k, m, Presence::Lacks);
    return ModuleReply::lackJudged();
}

std::optional<AnswerKind> answerKindOf(const uint8_t* reply) {
    // A positive answer carries the request's service plus $40, so $43 answers $03. The caller
    // must supply five bytes, or six when this one is $41 or $42.
    switch (reply[4]) {
    case 0x43: return AnswerKind::StoredCodes;
    case 0x47: return AnswerKind::PendingCodes;
    case 0x53: return AnswerKind::ModuleCodes;
    case 0x52: return AnswerKind::FailureRecords;
    case 0x42: return reply[5] == 0x02 ? std::optional(AnswerKind::FreezeCode) : std::nullopt;
    case 0x41: return reply[5] == 0x01 ? std::optional(AnswerKind::Lamp) : std::nullopt;
    default: return std::nullopt;
    }
}

void CarModules::noteAnswerHeard(const uint8_t* reply) {
    // A vehicle reply's header: to the functional request's answer target,
    // or to the tester.
    const uint8_t m = reply[3];
    if (!isModule(m) || (reply[2] != 0x6B && reply[2] != 0xF1)) return;
    if (const std::optional<AnswerKind> k = answerKindOf(reply)) note(*k, m, Presence::Has);
}

void CarModules::forget() {
    const int depth = depth_;  // the exchanges open stay open
    *this = CarModules{};
    // Open Lessons will still call endExchange(). From a depth of 0 that would give -1, and the
    // next exchange would not count as outermost.
    depth_ = depth;
}

void CarModules::forgetCodes(const Modules& cleared) {
    // heard_ is cleaned too, or an old Has in it would return when the exchange is kept.
    for (Kinds* r : {&kept_, &heard_})
        for (AnswerKind k : kCodeKinds)
            for (size_t m = 0; m < 256; ++m)
                if (cleared.test(m) && r->of[at(k)][m] == Presence::Has) r->of[at(k)][m] = Presence::Unknown;
}

bool CarModules::beginExchange() {
    if (depth_++ != 0) return false;
    clearHeard();
    return true;
}

void CarModules::endExchange(bool outermost) {
    --depth_;
    // An inner exchange must leave heard_ alone, since its lessons belong to the outer one.
    if (outermost) clearHeard();
}

// Unknown entries are skipped, so an exchange that heard nothing of a module does not erase what
// was known. Anything learnt after this call needs another keep.
void CarModules::keepExchange() {
    if (!heardNew_) return;
    for (size_t k = 0; k < kept_.of.size(); ++k)
        for (size_t m = 0; m < 256; ++m)
            if (heard_.of[k][m] != Presence::Unknown) kept_.of[k][m] = heard_.of[k][m];
    clearHeard();
}

Lesson::Lesson() : outermost_(connection().modules.beginExchange()) {}

Lesson::~Lesson() { connection().modules.endExchange(outermost_); }

void Lesson::keep() {
    if (outermost_) connection().modules.keepExchange();
}

}  // namespace quorin::link
