// What one module did with one request: the one vocabulary in which every
// exchange with the vehicle (the code lists, the failure records, the freeze
// frame, the lamp, the polls, the clear) says what the car did. A small value
// whose kind says what happened, with the refusal's response code; the
// control's own results (a DecodeResult, a clear's 0/1/2, what
// GetVehicleReply answers) are made from it at the interface.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorin::link {

// A refusal's response code that says the module does not have what was
// asked: the service or its form not supported ($11, $12), or out of range
// ($31).
constexpr bool lacksCode(uint8_t responseCode) {
    return responseCode == 0x11 || responseCode == 0x12 || responseCode == 0x31;
}

class ModuleReply {
public:
    enum class Kind : uint8_t {
        Silent,    // nothing came from it (or nothing yet)
        Answered,  // its answer
        Refused,   // a refusal of what it has: the answer without the data asked for
        Lacking,   // it does not have what was asked: its refusal says so
        LackJudged,  // it does not have what was asked: judged so from its silence asked alone (it sent
                     // nothing)
        Damaged,   // what came cannot be its answer: bytes of no frame, frames of no request, a reply
                   // that would not stop
    };

    constexpr ModuleReply() = default;
    static constexpr ModuleReply silent() { return {}; }
    static constexpr ModuleReply answered() { return ModuleReply(Kind::Answered, std::nullopt); }
    static constexpr ModuleReply refused(uint8_t code) { return ModuleReply(Kind::Refused, code); }
    // A refusal that names no response code (a family 3 command's).
    static constexpr ModuleReply refusedWithoutCode() { return ModuleReply(Kind::Refused, std::nullopt); }
    // `code`: the refusal that said so.
    static constexpr ModuleReply lacking(uint8_t code) { return ModuleReply(Kind::Lacking, code); }
    static constexpr ModuleReply lackJudged() { return ModuleReply(Kind::LackJudged, std::nullopt); }
    static constexpr ModuleReply damaged() { return ModuleReply(Kind::Damaged, std::nullopt); }

    constexpr Kind kind() const { return kind_; }
    // The refusal's response code (byte 9 of a negative reply), where it
    // named one.
    constexpr std::optional<uint8_t> code() const { return code_; }
    constexpr bool isSilent() const { return kind_ == Kind::Silent; }
    constexpr bool isAnswered() const { return kind_ == Kind::Answered; }
    constexpr bool isRefused() const { return kind_ == Kind::Refused; }
    // It does not have what was asked, whether its refusal said so or its
    // silence was judged so.
    constexpr bool isLacking() const { return kind_ == Kind::Lacking || kind_ == Kind::LackJudged; }
    constexpr bool isDamaged() const { return kind_ == Kind::Damaged; }
    // It sent its reply: an answer or a refusal of either kind.
    constexpr bool spoke() const { return kind_ == Kind::Answered || kind_ == Kind::Refused || kind_ == Kind::Lacking; }
    // What it sent is whole: its part of the request needs nothing more
    // (an answer, a refusal, or the lack known).
    constexpr bool whole() const { return spoke() || kind_ == Kind::LackJudged; }
    // Nothing usable came: the part is a lost answer unless the module may lack it.
    constexpr bool lost() const { return kind_ == Kind::Silent || kind_ == Kind::Damaged; }

    constexpr bool operator==(const ModuleReply&) const = default;

private:
    constexpr ModuleReply(Kind k, std::optional<uint8_t> code) : kind_(k), code_(code) {}
    Kind kind_ = Kind::Silent;
    std::optional<uint8_t> code_;
};

// A set of module addresses.
using Modules = std::bitset<256>;

// What each module sent one request, by its address: its reply, or Silent
// while nothing came from it.
class ModuleReplies {
public:
    ModuleReply& operator[](size_t m) { return of_[m]; }
    const ModuleReply& operator[](size_t m) const { return of_[m]; }
    auto begin() const { return of_.begin(); }
    auto end() const { return of_.end(); }
    static constexpr size_t size() { return 256; }
    // The modules that sent their reply (an answer or a refusal).
    Modules spoke() const {
        Modules m;
        for (size_t a = 0; a < of_.size(); ++a)
            if (of_[a].spoke()) m.set(a);
        return m;
    }
    // Each module of `expected` has sent its reply.
    bool everySpoke(const Modules& expected) const { return (expected & ~spoke()).none(); }

private:
    std::array<ModuleReply, 256> of_{};
};

// A refusal heard, before anything else is known of the module: Lacking when
// its code says it lacks what was asked, else Refused.
constexpr ModuleReply refusalOf(uint8_t responseCode) {
    return lacksCode(responseCode) ? ModuleReply::lacking(responseCode) : ModuleReply::refused(responseCode);
}

// The DecodeResult of a request primitive's reply: 0 answered, 1 silent (no
// complete frame), 2 damaged (no valid reply), 3 refused with $11, 4 any
// other refusal.
int32_t decodeResultOf(ModuleReply r);

}  // namespace quorin::link
