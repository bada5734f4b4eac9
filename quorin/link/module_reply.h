// What one module did with one request: the one vocabulary in which every
// exchange with the vehicle (the code lists, the failure records, the freeze
// frame, the lamp, the polls, the clear) says what the car did. A small value
// whose kind says what happened, with the refusal's response code; the
// control's own results (a DecodeResult, a clear's 0/1/2, what
// GetVehicleReply answers) are made from it at the interface.
#pragma once

#include <cstdint>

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
        Lacking,   // it does not have what was asked: a refusal that says so, or silence asked alone
        Damaged,   // what came cannot be its answer: bytes of no frame, frames of no request, a reply
                   // that would not stop
    };

    constexpr ModuleReply() = default;
    static constexpr ModuleReply silent() { return {}; }
    static constexpr ModuleReply answered() { return ModuleReply(Kind::Answered, 0); }
    static constexpr ModuleReply refused(uint8_t code) { return ModuleReply(Kind::Refused, code); }
    // `code`: the refusal that said so, 0 for silence.
    static constexpr ModuleReply lacking(uint8_t code = 0) { return ModuleReply(Kind::Lacking, code); }
    static constexpr ModuleReply damaged() { return ModuleReply(Kind::Damaged, 0); }

    constexpr Kind kind() const { return kind_; }
    // The refusal's response code (byte 9 of a negative reply); 0 otherwise.
    constexpr uint8_t code() const { return code_; }
    constexpr bool isSilent() const { return kind_ == Kind::Silent; }
    constexpr bool isAnswered() const { return kind_ == Kind::Answered; }
    constexpr bool isRefused() const { return kind_ == Kind::Refused; }
    constexpr bool isLacking() const { return kind_ == Kind::Lacking; }
    constexpr bool isDamaged() const { return kind_ == Kind::Damaged; }
    // It sent its reply: an answer or a refusal of either kind.
    constexpr bool spoke() const { return kind_ == Kind::Answered || kind_ == Kind::Refused || (kind_ == Kind::Lacking && code_ != 0); }
    // What it sent is whole: its part of the request needs nothing more
    // (an answer, a refusal, or the lack known).
    constexpr bool whole() const { return kind_ == Kind::Answered || kind_ == Kind::Refused || kind_ == Kind::Lacking; }
    // Nothing usable came: the part is a lost answer unless the module may lack it.
    constexpr bool lost() const { return kind_ == Kind::Silent || kind_ == Kind::Damaged; }

    constexpr bool operator==(const ModuleReply&) const = default;

private:
    constexpr ModuleReply(Kind k, uint8_t code) : kind_(k), code_(code) {}
    Kind kind_ = Kind::Silent;
    uint8_t code_ = 0;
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
