// The scenario language: small, strict, line-numbered errors.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "common/build_paths.h"
#include "tools/kxsim/sim.h"

namespace kxsim {

// Turns scenario text into a Scenario that describes the simulated tool, its vehicle and its
// faults. parseScenario feeds each line to parseLine, which splits it into a Line of words and
// options, and statement writes the result into the Scenario. Lines take effect in order, so some
// depend on earlier ones: ecu needs its module listed by then, and vin takes its default source
// from the family set so far. Errors leave as ParseError with file and line. loadScenario and
// applyStatement keep process-wide caches behind mutexes. The Scenario queries at the end settle
// which module's data or lack applies.
ParseError::ParseError(const std::string& file, int l, const std::string& what)
    : std::runtime_error(file + ":" + std::to_string(l) + ": " + what), line(l) {}

// ---------------------------------------------------------------- values

uint32_t ValueSpec::valueAt(uint64_t nowMs) const {
    // The result depends only on nowMs, so the same virtual time gives the same value however
    // often it is asked. For ramp 0 100 with period=10, 2500 ms is phase 0.25 and gives 50, 5000
    // ms gives 100, and 7500 ms gives 50 again on the way down.
    double v = lo;
    // A period of zero or less would divide by zero in the phase, so it falls back to 1 ms.
    double period = periodS > 0 ? periodS * 1000.0 : 1.0;
    double phase = std::fmod(double(nowMs), period) / period;  // 0 .. 1
    switch (kind) {
    case Const:
    case Bytes:
        v = lo;
        break;
    case Ramp:  // up in the first half, down in the second
        v = lo + (hi - lo) * (phase < 0.5 ? 2 * phase : 2 - 2 * phase);
        break;
    case Sine:
        // The cosine is flipped and halved so that the curve starts at lo at phase 0, reaches hi
        // at phase 0.5 and is back at lo at the end, in step with the ramp.
        v = lo + (hi - lo) * (0.5 - 0.5 * std::cos(2 * M_PI * phase));
        break;
    }
    // Clamped before the conversion, because a double outside the range of the integer type has no
    // defined result when cast.
    if (v < 0) v = 0;
    if (v > 4294967295.0) v = 4294967295.0;
    return uint32_t(std::lround(v));
}

// The larger end, since hi may be below lo: ramp 300 20 starts at 300 and falls first. encode
// sizes the value by this, not by the current value, so the width stays the same while the value
// moves.
uint32_t ValueSpec::maxValue() const { return uint32_t(std::max(lo, hi)); }

// The fewest whole bytes that hold v, and at least one: 0 and 255 take 1, 256 takes 2, 65536 takes
// 3.
static int bytesFor(uint32_t v) {
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFF) return 3;
    return 4;
}

// Big-endian bytes of the value at nowMs. A literal byte list goes out as given and ignores both
// the time and defaultSize.
std::vector<uint8_t> ValueSpec::encode(uint64_t nowMs, int defaultSize) const {
    if (kind == Bytes) return bytes;
    // The width comes from the first of these that is set: the scenario's size=, the caller's
    // default, then the widest value the spec can reach. Without the first two, ramp 0 300 takes 2
    // bytes even while its value is 5, which then goes out as 00 05.
    int n = size > 0 ? size : defaultSize > 0 ? defaultSize : bytesFor(maxValue());
    uint32_t v = valueAt(nowMs);
    std::vector<uint8_t> out(size_t(n), 0);
    // Filled from the last byte back. A width larger than the value needs leaves leading zeros,
    // and a smaller one keeps only the low bytes: 0x1234 with size=1 gives 34.
    for (int i = n - 1; i >= 0; --i) {
        out[size_t(i)] = uint8_t(v & 0xFF);
        v >>= 8;
    }
    return out;
}

// ---------------------------------------------------------------- codes

std::optional<uint16_t> parseDtc(const std::string& t) {
    // The value of one hex digit in either case, or -1 for any other character, which makes the
    // whole code invalid.
    auto hexval = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        c = char(std::toupper(static_cast<unsigned char>(c)));
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string s = t;
    // Only a five-character text with a leading letter is read in letter form, so a short hex word
    // such as C100 falls through and is taken as the raw number 0xC100.
    if (s.size() == 5 && std::isalpha(static_cast<unsigned char>(s[0]))) {
        int letter;
        switch (std::toupper(static_cast<unsigned char>(s[0]))) {
        case 'P': letter = 0; break;
        case 'C': letter = 1; break;
        case 'B': letter = 2; break;
        case 'U': letter = 3; break;
        default: return std::nullopt;
        }
        int d = s[1] - '0';
        // The digit after the letter has two bits in the code, so 4 and above would spill into the
        // letter's bits.
        if (d < 0 || d > 3) return std::nullopt;
        // The letter fills bits 15 and 14, the first digit bits 13 and 12, and the three hex
        // digits the rest. U0100 is 3 << 14 = 0xC000 plus 0x0100, so 0xC100; C1234 is 0x4000 +
        // 0x1000 + 0x234 = 0x5234.
        int v = (letter << 14) | (d << 12);
        for (int i = 2; i < 5; ++i) {
            int h = hexval(s[size_t(i)]);
            if (h < 0) return std::nullopt;
            // The shifts for i = 2, 3, 4 are 8, 4 and 0, so the digits land in reading order.
            v |= h << (4 * (4 - i));
        }
        return uint16_t(v);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
    // At most four hex digits, checked after the prefix is gone, keep the result within 16 bits.
    if (s.empty() || s.size() > 4) return std::nullopt;
    int v = 0;
    for (char c : s) {
        int h = hexval(c);
        if (h < 0) return std::nullopt;
        v = v * 16 + h;
    }
    return uint16_t(v);
}

// ---------------------------------------------------------------- parser

namespace {

// One line split up by parseLine. It holds the file name by reference, so it must not outlive that
// string; the copy made for an ecu line shares the same one. The checks below throw with this
// line's number, so a statement can go on as if its input were good once they return.
struct Line {
    const std::string& file;
    int no;
    std::vector<std::string> words;               // positional words
    // Used for lookup by key and for finding unknown or repeated keys. It sorts its keys, so
    // statements that need the written order read ordered instead.
    std::map<std::string, std::string> options;   // key=value
    std::vector<std::pair<std::string, std::string>> ordered;  // the same, in line order

    [[noreturn]] void fail(const std::string& what) const { throw ParseError(file, no, what); }

    // Throws when the word is absent, with `what` naming it in the message, so callers may use the
    // result without a size check.
    const std::string& word(size_t i, const char* what) const {
        if (i >= words.size()) fail(std::string("missing ") + what);
        return words[i];
    }
    // n is the number of words the statement has used, counting the keyword itself, so the first
    // leftover word is words[n].
    void noMoreWords(size_t n) const {
        if (words.size() > n) fail("unexpected '" + words[n] + "'");
    }
    // A misspelt option would otherwise be ignored without notice. An empty list means the
    // statement takes no options.
    void onlyOptions(std::initializer_list<const char*> keys) const {
        for (const auto& [k, v] : options) {
            bool ok = false;
            for (const char* key : keys) ok = ok || k == key;
            if (!ok) fail("unknown option '" + k + "'");
        }
    }
    std::optional<std::string> opt(const std::string& k) const {
        auto it = options.find(k);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
};

// Reads a whole string as a number of at most 32 bits and leaves out untouched on failure. A 0x
// prefix overrides the base passed in. Signs, blanks and an empty string are refused, which is
// also what catches empty parts from splitting, as in 1..2 for a firmware.
bool parseUnsigned(const std::string& s, int base, uint64_t& out) {
    if (s.empty()) return false;
    size_t start = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        start = 2;
    }
    uint64_t v = 0;
    for (size_t i = start; i < s.size(); ++i) {
        char c = char(std::toupper(static_cast<unsigned char>(s[i])));
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        // Letters pass the digit test above in either base; this is what refuses 1A as a decimal
        // number.
        if (d >= base) return false;
        v = v * uint64_t(base) + uint64_t(d);
        // Checked after every digit, so v is at most 32 bits before each multiplication and the
        // 64-bit sum cannot wrap, however long the text is.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (start == s.size()) return false;
    out = v;
    return true;
}

// A hexadecimal identifier (no prefix needed) of at most `max`.
uint32_t hexId(const Line& l, const std::string& s, uint32_t max, const char* what) {
    uint64_t v;
    if (!parseUnsigned(s, 16, v) || v > max) l.fail(std::string("bad ") + what + " '" + s + "'");
    return uint32_t(v);
}

// A number: decimal, or hexadecimal with 0x.
uint32_t number(const Line& l, const std::string& s, const char* what) {
    uint64_t v;
    if (!parseUnsigned(s, 10, v)) l.fail(std::string("bad ") + what + " '" + s + "'");
    return uint32_t(v);
}

std::string hexText(uint8_t v) {
    const char* digits = "0123456789ABCDEF";
    return {digits[v >> 4], digits[v & 0xF]};
}

// A count with its stated range; out of range is an error of the line.
uint32_t count(const Line& l, const std::string& s, const char* what, uint32_t lo, uint32_t hi) {
    const uint32_t v = number(l, s, what);
    if (v < lo || v > hi)
        l.fail(std::string(what) + " is " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" + s + "'");
    return v;
}

double real(const Line& l, const std::string& s, const char* what) {
    // stod throws on text that is no number or is out of range; that is swallowed here so the
    // error comes from l.fail with the line number. Comparing `used` with the length refuses
    // trailing text such as 10s, and v >= 0 refuses negatives and NaN.
    try {
        size_t used = 0;
        double v = std::stod(s, &used);
        if (used == s.size() && v >= 0) return v;
    } catch (...) {
    }
    l.fail(std::string("bad ") + what + " '" + s + "'");
}

bool yesNo(const Line& l, const std::string& s) {
    if (s == "yes" || s == "on") return true;
    if (s == "no" || s == "off") return false;
    l.fail("expected yes or no, got '" + s + "'");
}

// VALUE: N | ramp LO HI | sine LO HI | bytes HH...; options period=S size=N.
ValueSpec value(const Line& l, size_t from) {
    ValueSpec v;
    const std::string& k = l.word(from, "value");
    if (k == "ramp" || k == "sine") {
        v.kind = k == "ramp" ? ValueSpec::Ramp : ValueSpec::Sine;
        v.lo = number(l, l.word(from + 1, "low value"), "low value");
        v.hi = number(l, l.word(from + 2, "high value"), "high value");
        l.noMoreWords(from + 3);
        if (auto p = l.opt("period")) {
            v.periodS = real(l, *p, "period");
            // Written as a negated range so that zero and infinity, which real() lets through,
            // both fail.
            if (!(v.periodS > 0 && v.periodS <= kMaxPeriodS)) l.fail("period is above 0 and at most 86400 seconds");
        }
    } else if (k == "bytes") {
        v.kind = ValueSpec::Bytes;
        for (size_t i = from + 1; i < l.words.size(); ++i)
            v.bytes.push_back(uint8_t(hexId(l, l.words[i], 0xFF, "byte")));
        if (v.bytes.empty()) l.fail("bytes without any byte");
        if (l.opt("period")) l.fail("period needs ramp or sine");
    } else {
        v.kind = ValueSpec::Const;
        // Both ends get the constant, so maxValue() and with it the automatic width hold for
        // constants too.
        v.lo = v.hi = number(l, k, "value");
        l.noMoreWords(from + 1);
        if (l.opt("period")) l.fail("period needs ramp or sine");
    }
    if (auto s = l.opt("size")) {
        // A byte list already states its own length, so a size beside it could only contradict it.
        if (v.kind == ValueSpec::Bytes) l.fail("size does not go with bytes");
        v.size = int(number(l, *s, "size"));
        if (v.size < 1 || v.size > 4) l.fail("size must be 1 to 4");
    }
    l.onlyOptions({"period", "size"});
    return v;
}

// No codes after `from` give an empty list. As callers assign the result, a bare "dtc stored"
// empties a list that an earlier line filled.
std::vector<uint16_t> dtcList(const Line& l, size_t from) {
    std::vector<uint16_t> out;
    for (size_t i = from; i < l.words.size(); ++i) {
        auto c = parseDtc(l.words[i]);
        if (!c) l.fail("bad trouble code '" + l.words[i] + "'");
        out.push_back(*c);
    }
    return out;
}

// Empty pieces are kept: 10,,28 gives three, and the middle one then fails as a bad module instead
// of vanishing.
std::vector<std::string> splitComma(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// KEY=VALUE pairs after the positional words of freeze and failure lines.
std::vector<std::pair<uint32_t, uint32_t>> pairs(const Line& l, uint32_t maxKey) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& [k, v] : l.ordered)
        out.push_back({hexId(l, k, maxKey, "identifier"), number(l, v, "value")});
    return out;
}

// Where the lines of one module's own functional answers go: the first
// module's are the scenario's fields, another's its ModuleData.
struct Own {
    std::map<uint8_t, ValueSpec>& pids;
    std::array<uint8_t, 3>& monitors;
    std::vector<uint16_t>& stored;
    std::vector<uint16_t>& pending;
    std::optional<FreezeFrame>& freeze;
    bool& mil;
};

Own ownOf(Scenario& s) { return {s.pids, s.monitors, s.stored, s.pending, s.freeze, s.mil}; }
Own ownOf(ModuleData& d) { return {d.pids, d.monitors, d.stored, d.pending, d.freeze, d.mil}; }

// pid, monitors, dtc stored|pending, freeze, mil: false for any other line.
bool ownStatement(Own o, const Line& l) {
    const std::string& kw = l.words[0];
    if (kw == "pid") {
        uint32_t p = hexId(l, l.word(1, "PID"), 0xFF, "PID");
        if (p == 0 || p == 1) l.fail("PID $00 and $01 are made from the other lines (see monitors, mil)");
        o.pids[uint8_t(p)] = value(l, 2);
        return true;
    }
    if (kw == "monitors") {
        l.onlyOptions({});
        if (l.words.size() != 4) l.fail("monitors takes the three bytes B C D");
        for (size_t i = 0; i < 3; ++i) o.monitors[i] = uint8_t(hexId(l, l.words[i + 1], 0xFF, "byte"));
        return true;
    }
    // Other kinds of dtc are left to statement(), so the second word is looked at here without
    // insisting that it exists.
    if (kw == "dtc" && l.words.size() > 1 && (l.words[1] == "stored" || l.words[1] == "pending")) {
        l.onlyOptions({});
        (l.words[1] == "stored" ? o.stored : o.pending) = dtcList(l, 2);
        return true;
    }
    if (kw == "freeze") {
        const std::string& c = l.word(1, "trouble code");
        l.noMoreWords(2);
        if (c == "none") {
            o.freeze.reset();
            return true;
        }
        auto code = parseDtc(c);
        if (!code) l.fail("bad trouble code '" + c + "'");
        // Built aside and assigned whole, so a later freeze line replaces the earlier frame
        // instead of adding PIDs to it, and a bad PID leaves the old frame in place.
        FreezeFrame ff;
        ff.code = *code;
        for (auto [pid, v] : pairs(l, 0xFF)) {
            if (pid < 3 || pid > 0x20) l.fail("freeze frame PIDs are 03 to 20");
            ff.pids[uint8_t(pid)] = v;
        }
        o.freeze = ff;
        return true;
    }
    if (kw == "mil") {
        l.onlyOptions({});
        o.mil = yesNo(l, l.word(1, "on or off"));
        l.noMoreWords(2);
        return true;
    }
    return false;
}

// Tests against modules= as it stands at this line of the scenario, not as it may become later.
bool listed(const Scenario& s, uint8_t module) {
    return std::find(s.modules.begin(), s.modules.end(), module) != s.modules.end();
}

// Dispatches on the first word. Options are stored as they are checked, so a throw can leave s
// partly changed: with a good model and a bad date, the model is already set. parseScenario drops
// its Scenario in that case; a caller of applyStatement still holds its own.
void statement(Scenario& s, const Line& l) {
    const std::string& kw = l.words[0];
    if (ownStatement(ownOf(s), l)) return;
    if (kw == "ecu") {
        const uint8_t m = uint8_t(hexId(l, l.word(1, "module"), 0xFF, "module"));
        if (!listed(s, m)) l.fail("module " + l.words[1] + " is not among the vehicle's modules=");
        if (l.words.size() < 3) l.fail("missing statement after ecu " + l.words[1]);
        if (l.words[2] == "lacks") {
            // SS, or SS.PP for a PID of service $01 or $02; kept by address,
            // whichever module comes first. functional=negative: a functional
            // request for them is refused as not supported, not met with
            // silence.
            l.onlyOptions({"functional"});
            bool said = false;
            if (auto v = l.opt("functional")) {
                if (*v == "negative") said = true;
                else if (*v != "silence") l.fail("functional is negative or silence");
            }
            if (l.words.size() < 4) l.fail("ecu MM lacks takes one or more SS or SS.PP");
            // Lacks add up over several lines for the same module, and their order matters because
            // lackOf takes the first match.
            std::vector<Scenario::Lack>& lacks = s.lacked[m];
            for (size_t i = 3; i < l.words.size(); ++i) {
                const std::string& w = l.words[i];
                const size_t dot = w.find('.');
                Scenario::Lack lack;
                // With no dot, substr gets npos and takes the whole word. 01 names the entire
                // service, while 01.0C names service 0x01 with PID 0x0C.
                lack.service = uint8_t(hexId(l, w.substr(0, dot), 0xFF, "service"));
                if (dot != std::string::npos) {
                    if (lack.service != 0x01 && lack.service != 0x02) l.fail("only services 01 and 02 lack a PID, not '" + w + "'");
                    lack.pid = int(hexId(l, w.substr(dot + 1), 0xFF, "PID"));
                }
                lack.said = said;
                lacks.push_back(lack);
            }
            return;
        }
        // The same line without "ecu MM", so the keyword is words[0] again, as ownStatement
        // expects. File and line number are kept for its errors.
        const Line own{l.file, l.no, {l.words.begin() + 2, l.words.end()}, l.options, l.ordered};
        // The first module's data lives in the scenario's own fields, which is where moduleData
        // looks for it. An entry in ecus for it would never be read.
        if (m == s.firstModule()) {
            if (!ownStatement(ownOf(s), own)) l.fail("ecu MM takes pid, monitors, dtc stored|pending, freeze, mil or lacks");
            return;
        }
        auto it = s.ecus.find(m);
        // Worked on as a copy and stored only once the statement is accepted, so a refused line
        // leaves no half-made entry in ecus. Starting from the existing entry lets several ecu
        // lines build up one module.
        ModuleData d = it == s.ecus.end() ? ModuleData{} : it->second;
        if (!ownStatement(ownOf(d), own)) l.fail("ecu MM takes pid, monitors, dtc stored|pending, freeze, mil or lacks");
        s.ecus[m] = std::move(d);
        return;
    }
    if (kw == "tool") {
        if (l.words.size() > 1 && l.words[1] == "none") {
            l.noMoreWords(2);
            l.onlyOptions({});
            s.toolPresent = false;
            return;
        }
        l.noMoreWords(1);
        l.onlyOptions({"model", "family", "firmware", "date", "switch"});
        s.toolPresent = true;
        if (auto v = l.opt("model")) {
            uint32_t m = number(l, *v, "model");
            if (m > 0xFF) l.fail("model is 0 to 255");
            s.model = uint8_t(m);
        }
        if (auto v = l.opt("family")) {
            uint32_t f = number(l, *v, "family");
            if (f > 0xFF) l.fail("bad family");
            s.family = uint8_t(f);
        }
        if (auto v = l.opt("firmware")) {
            auto parts = std::vector<std::string>();
            std::string cur;
            for (char c : *v) {
                if (c == '.') {
                    parts.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
            parts.push_back(cur);
            // The split keeps empty parts, so 1.2. has three and passes here, but its empty last
            // part is refused by number().
            if (parts.size() != 3) l.fail("firmware is A.B.C");
            for (size_t i = 0; i < 3; ++i) {
                uint32_t n = number(l, parts[i], "firmware number");
                if (n > 255) l.fail("firmware numbers are 0 to 255");
                s.firmware[i] = uint8_t(n);
            }
        }
        if (auto v = l.opt("date")) {  // MM/DD/YY as the host shows it
            std::vector<std::string> parts;
            std::string cur;
            for (char c : *v) {
                if (c == '/') {
                    parts.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
            parts.push_back(cur);
            if (parts.size() != 3) l.fail("date is MM/DD/YY");
            uint32_t mm = number(l, parts[0], "month"), dd = number(l, parts[1], "day"),
                     yy = number(l, parts[2], "year");
            if (mm < 1 || mm > 12 || dd < 1 || dd > 31 || yy > 99) l.fail("bad date '" + *v + "'");
            // Stored year first, unlike the written order: 03/15/98 becomes 98, 3, 15.
            s.date = {uint8_t(yy), uint8_t(mm), uint8_t(dd)};
        }
        if (auto v = l.opt("switch")) s.switches = yesNo(l, *v);
        return;
    }
    if (kw == "vehicle") {
        if (l.words.size() > 1 && l.words[1] == "none") {
            l.noMoreWords(2);
            l.onlyOptions({});
            s.vehiclePresent = false;
            return;
        }
        l.noMoreWords(1);
        l.onlyOptions({"family", "link", "modules", "functional", "interleave", "unsupported"});
        s.vehiclePresent = true;
        if (auto v = l.opt("family")) {
            uint32_t f = number(l, *v, "family");
            if (f < 1 || f > 3) l.fail("vehicle family is 1, 2 or 3");
            s.vehicleFamily = uint8_t(f);
        }
        if (auto v = l.opt("link")) {
            if (*v == "plain") s.commandLink = false;
            else if (*v == "command") s.commandLink = true;
            else l.fail("link is plain or command");
        }
        if (auto v = l.opt("modules")) {
            // The list replaces the earlier one. Its order counts, since the first entry is the
            // module whose data the plain lines describe.
            s.modules.clear();
            for (const auto& m : splitComma(*v)) s.modules.push_back(uint8_t(hexId(l, m, 0xFF, "module")));
        }
        if (auto v = l.opt("functional")) {
            s.functional.clear();
            for (const auto& w : splitComma(*v)) {
                const uint8_t m = uint8_t(hexId(l, w, 0xFF, "module"));
                if (std::find(s.functional.begin(), s.functional.end(), m) != s.functional.end())
                    l.fail("module " + w + " is twice in functional=");
                s.functional.push_back(m);
            }
        }
        if (auto v = l.opt("interleave")) s.interleave = yesNo(l, *v);
        // Run after both lists are read, so the order of the options on the line does not matter.
        // It also runs when only modules= is given, which catches a new list that drops a module
        // still named as functional.
        for (uint8_t m : s.functional)
            if (!listed(s, m)) l.fail("functional module " + hexText(m) + " is not among modules=");
        // If a module with an ecus entry became the first one, moduleData would return the
        // scenario's fields and its entry would be lost. With modules=10,28 and then "ecu 28 mil
        // on", a later modules=28,10 is therefore an error.
        if (s.ecus.count(s.firstModule()))
            l.fail("the first module " + hexText(s.firstModule()) + " has ecu lines before this line: give them after it");
        if (auto v = l.opt("unsupported")) {
            if (*v == "negative") s.unsupportedSilent = false;
            else if (*v == "silence") s.unsupportedSilent = true;
            else l.fail("unsupported is negative or silence");
        }
        return;
    }
    if (kw == "vin") {
        const std::string& v = l.word(1, "VIN");
        l.noMoreWords(2);
        l.onlyOptions({"via"});
        if (v == "none") {
            s.vin.clear();
            s.vinSources = 0;
            return;
        }
        if (v.size() != 17) l.fail("a VIN has 17 characters");
        s.vin = v;
        // Cleared first, so a later vin line replaces the sources of an earlier one; via=3c,42
        // then sets both bits.
        s.vinSources = 0;
        // The default follows the vehicle family known so far, so a vehicle line with family=3
        // must come before the vin line to get 28.
        std::string via = l.opt("via").value_or(s.vehicleFamily == 3 ? "28" : "3c");
        for (const auto& src : splitComma(via)) {
            if (src == "3c" || src == "3C") s.vinSources |= VinBlocks3C;
            else if (src == "42") s.vinSources |= VinPackets42;
            else if (src == "6b" || src == "6B") s.vinSources |= VinPackets6B;
            else if (src == "8b" || src == "8B") s.vinSources |= VinPackets8B;
            else if (src == "28") s.vinSources |= VinCommand28;
            else l.fail("VIN source is 3c, 42, 6b, 8b or 28");
        }
        return;
    }
    if (kw == "m22") {
        uint32_t id = hexId(l, l.word(1, "identifier"), 0xFFFF, "identifier");
        ValueSpec v = value(l, 2);
        if (v.kind == ValueSpec::Bytes && (v.bytes.size() > 3)) l.fail("service $22 data is 1 to 3 bytes");
        // value() lets sizes up to 4 through, so the tighter limit of this service is checked
        // here.
        if (v.size > 3) l.fail("service $22 data is 1 to 3 bytes");
        s.m22[uint16_t(id)] = v;
        return;
    }
    if (kw == "packet") {
        const std::string& w = l.word(1, "packet");
        auto dot = w.find('.');
        uint32_t id = hexId(l, w.substr(0, dot), 0xFF, "packet");
        // Fetched or created, so the base bytes and the moving values of one packet may come on
        // separate lines in either order. A second bytes line overwrites the base, while each DD.P
        // line adds another moving value.
        PacketSpec& p = s.packets[uint8_t(id)];
        if (dot == std::string::npos) {
            if (l.word(2, "bytes") != "bytes") l.fail("packet DD bytes b0 .. b5, or packet DD.P VALUE");
            l.onlyOptions({});
            // Nine words are the keyword, the packet, "bytes" and the six data bytes, which is why
            // the data starts at word 3.
            if (l.words.size() != 9) l.fail("a data packet has 6 bytes");
            for (size_t i = 0; i < 6; ++i) p.base[i] = uint8_t(hexId(l, l.words[i + 3], 0xFF, "byte"));
            return;
        }
        uint32_t pos = number(l, w.substr(dot + 1), "position");
        if (pos > 5) l.fail("packet positions are 0 to 5");
        ValueSpec v = value(l, 2);
        // A value without size= counts as one byte here, whatever its magnitude. Position 4 with
        // size=2 ends at 6 and fits; position 5 with size=2 would end at 7 and is refused.
        size_t width = v.kind == ValueSpec::Bytes ? v.bytes.size() : size_t(v.size > 0 ? v.size : 1);
        if (pos + width > 6) l.fail("value runs past the end of the packet");
        p.moving.push_back({int(pos), v});
        return;
    }
    if (kw == "cmd14" || kw == "cmd22") {
        uint32_t i = hexId(l, l.word(1, "index"), 0xFF, "index");
        ValueSpec v = value(l, 2);
        (kw == "cmd14" ? s.cmd14 : s.cmd22)[uint8_t(i)] = v;
        return;
    }
    if (kw == "modinfo") {
        l.onlyOptions({});
        if (l.words.size() < 2 || l.words.size() > 32) l.fail("modinfo takes 1 to 31 bytes (indexes 1 on)");
        // Cleared first so that a shorter list leaves zeros and not the tail of an earlier one.
        // The first byte, index 1 in the message above, is stored at position 0.
        s.moduleInfo.fill(0);
        for (size_t i = 1; i < l.words.size(); ++i) s.moduleInfo[i - 1] = uint8_t(hexId(l, l.words[i], 0xFF, "byte"));
        return;
    }
    if (kw == "cmd36") {
        l.onlyOptions({});
        s.cmd36 = yesNo(l, l.word(1, "on or off"));
        l.noMoreWords(2);
        return;
    }
    if (kw == "dtc") {
        l.onlyOptions({});
        const std::string& k = l.word(1, "kind of code");
        // Each of these lines replaces the list it names; codes do not add up over lines.
        if (k == "module") s.moduleCodes[uint8_t(hexId(l, l.word(2, "module"), 0xFF, "module"))] = dtcList(l, 3);
        else if (k == "cmd32") s.codes32 = dtcList(l, 2);
        else if (k == "cmd33") s.codes33 = dtcList(l, 2);
        else if (k == "cmd10" || k == "cmd2e" || k == "cmd2E") {
            std::vector<uint8_t> codes;
            for (size_t i = 2; i < l.words.size(); ++i) {
                uint32_t c = hexId(l, l.words[i], 0xFF, "fault code");
                if (c == 0xFE || c == 0xFD) l.fail("FE and FD end the list; they are no fault codes");
                codes.push_back(uint8_t(c));
            }
            (k == "cmd10" ? s.fd10 : s.fd2E) = codes;
        } else {
            l.fail("dtc stored|pending|module MM|cmd10|cmd2e|cmd32|cmd33");
        }
        return;
    }
    if (kw == "failure") {
        FailureRecord r;
        r.module = uint8_t(hexId(l, l.word(1, "module"), 0xFF, "module"));
        uint32_t rec = number(l, l.word(2, "record"), "record");
        if (rec > 9) l.fail("failure records are 0 to 9");
        r.record = uint8_t(rec);
        auto code = parseDtc(l.word(3, "trouble code"));
        if (!code) l.fail("bad trouble code '" + l.words[3] + "'");
        r.code = *code;
        l.noMoreWords(4);
        for (auto [id, v] : pairs(l, 0xFFFF)) {
            if (id == 1 || id == 2) l.fail("identifiers 0001 and 0002 open and close the record");
            if (v > 0xFFFFFF) l.fail("failure record values have at most 3 bytes");
            r.params.push_back({uint16_t(id), v});
        }
        // Failure lines add up, one record each, and nothing here refuses a second record with the
        // same module and number.
        s.failures.push_back(r);
        return;
    }
    if (kw == "clear") {
        l.onlyOptions({});
        const std::string& v = l.word(1, "works or ignored");
        if (v == "works") s.clearWorks = true;
        else if (v == "ignored") s.clearWorks = false;
        else l.fail("clear works|ignored");
        l.noMoreWords(2);
        return;
    }
    if (kw == "timing") {
        l.noMoreWords(1);
        l.onlyOptions({"delay", "gap"});
        if (auto v = l.opt("delay")) s.delayMs = count(l, *v, "delay", 0, kMaxDelayMs);
        if (auto v = l.opt("gap")) s.gapMs = count(l, *v, "gap", 0, kMaxDelayMs);
        return;
    }
    if (kw == "fault") {
        Fault f;
        f.line = l.no;
        // A cursor over the words: each part a fault takes moves it on, so the optional identifier
        // and argument shift what follows. For "fault pid 0C delay 200" it ends at 5, and
        // noMoreWords(i) then refuses anything left over.
        size_t i = 1;
        const std::string& t = l.word(i++, "target");
        // maxId is both the limit of the identifier and the mark that the target takes one: 0
        // means that the next word is already the kind of fault.
        struct T { const char* name; FaultTarget target; uint32_t maxId; };
        static const T targets[] = {
            {"all", FaultTarget::All, 0},          {"ident", FaultTarget::Ident, 0},
            {"switch", FaultTarget::Switch, 0},    {"reset", FaultTarget::Reset, 0},
            {"service", FaultTarget::Service, 0xFF}, {"pid", FaultTarget::Pid, 0xFF},
            {"m22", FaultTarget::M22, 0xFFFF},     {"packet", FaultTarget::Packet, 0xFF},
            {"cmd", FaultTarget::Command, 0xFF},   {"cmd14", FaultTarget::Cmd14, 0xFF},
            {"cmd22", FaultTarget::Cmd22, 0xFF},   {"cmd36", FaultTarget::Cmd36, 0xFF},
        };
        const T* found = nullptr;
        for (const T& x : targets)
            if (t == x.name) found = &x;
        if (!found) l.fail("unknown fault target '" + t + "'");
        f.target = found->target;
        if (found->maxId) f.id = uint16_t(hexId(l, l.word(i++, "identifier"), found->maxId, "identifier"));
        const std::string& k = l.word(i++, "fault");
        if (k == "silence") f.kind = FaultKind::Silence;
        else if (k == "negative") {
            f.kind = FaultKind::Negative;
            f.arg = int(hexId(l, l.word(i++, "response code"), 0xFF, "response code"));
        } else if (k == "wrong-echo") f.kind = FaultKind::WrongEcho;
        else if (k == "short") {
            f.kind = FaultKind::Short;
            // The length may be left out. A following word is taken as the length and must be a
            // valid one; without it the argument is 10.
            f.arg = i < l.words.size() ? int(count(l, l.words[i++], "a short frame's length", 0, 14)) : 10;
        } else if (k == "noise") {
            f.kind = FaultKind::Noise;
            f.arg = i < l.words.size() ? int(count(l, l.words[i++], "noise", 0, kMaxNoise)) : 3;
        } else if (k == "echo") f.kind = FaultKind::Echo;
        else if (k == "delay") {
            f.kind = FaultKind::Delay;
            f.arg = int(count(l, l.word(i++, "milliseconds"), "delay", 0, kMaxDelayMs));
        } else if (k == "endless") f.kind = FaultKind::Endless;
        else if (k == "late") f.kind = FaultKind::Late;
        else if (k == "other-module") f.kind = FaultKind::OtherModule;
        else if (k == "pending") {
            f.kind = FaultKind::Pending;
            f.arg = int(count(l, l.word(i++, "milliseconds"), "pending", 0, kMaxDelayMs));
        } else {
            l.fail("unknown fault '" + k +
                   "' (silence, negative NN, wrong-echo, short [N], noise [N], echo, delay MS, endless, late, "
                   "other-module, pending MS)");
        }
        l.noMoreWords(i);
        l.onlyOptions({"times", "after", "module"});
        if (auto v = l.opt("times")) f.times = int(count(l, *v, "times", 0, kMaxTimes));
        if (auto v = l.opt("after")) f.after = int(count(l, *v, "after", 0, kMaxTimes));
        if (auto v = l.opt("module")) f.module = int(hexId(l, *v, 0xFF, "module"));
        // Faults are kept in the order of their lines, and repeated ones are all kept.
        s.faults.push_back(f);
        return;
    }
    l.fail("unknown statement '" + kw + "'");
}

// Splits at white space after cutting from the first # on. A token with = is an option, and words
// must come before options. A blank or comment-only line changes nothing.
void parseLine(Scenario& s, const std::string& raw, int no, const std::string& file) {
    std::string text = raw.substr(0, raw.find('#'));
    std::istringstream in(text);
    Line l{file, no, {}, {}, {}};
    std::string w;
    while (in >> w) {
        auto eq = w.find('=');
        if (eq == std::string::npos) {
            if (!l.options.empty()) l.fail("'" + w + "' after the options");
            l.words.push_back(w);
        } else {
            // Both sides must be present. Only the first = splits, so a value may itself contain
            // one.
            if (eq == 0 || eq + 1 == w.size()) l.fail("bad option '" + w + "'");
            std::string key = w.substr(0, eq);
            // Keys are compared as text, so 0C and 0x0C count as two different keys here even
            // where they later read as the same identifier.
            if (l.options.count(key)) l.fail("option '" + key + "' given twice");
            l.options[key] = w.substr(eq + 1);
            l.ordered.push_back({key, w.substr(eq + 1)});
        }
    }
    if (l.words.empty()) {
        if (!l.options.empty()) l.fail("options without a statement");
        return;
    }
    statement(s, l);
}

}  // namespace

void applyStatement(Scenario& s, const std::string& line, const std::string& name) {
    // The sweep applies the same few fault statements at request after
    // request: each fault's text is parsed once a process, and its fault
    // (as parsed, before any request used it up) added again.
    if (line.rfind("fault ", 0) != 0) return parseLine(s, line, 1, name);
    static std::mutex lock;
    static std::map<std::string, Fault> parsed;
    // Held while parsing as well. If the text is bad, the exception releases the lock and nothing
    // is cached, so the same text throws again next time.
    std::lock_guard<std::mutex> hold(lock);
    auto it = parsed.find(line);
    if (it == parsed.end()) {
        // Parsed into a scratch Scenario so that the fault can be taken out alone, without
        // whatever s already holds.
        Scenario one;
        parseLine(one, line, 1, name);
        if (one.faults.size() != 1) return parseLine(s, line, 1, name);
        it = parsed.emplace(line, one.faults.front()).first;
    }
    // Adds a copy, so changes made to the fault in s do not reach the cached one.
    s.faults.push_back(it->second);
}

// Starts from a default Scenario and applies the lines in order. Every line counts towards the
// number, blank ones too, so errors match what an editor shows.
Scenario parseScenario(const std::string& text, const std::string& name) {
    Scenario s;
    s.name = name;
    std::istringstream in(text);
    std::string line;
    int no = 0;
    while (std::getline(in, line)) {
        ++no;
        // getline leaves the carriage return of CRLF text, and loadScenario reads in binary mode,
        // so it is dropped here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parseLine(s, line, no, name);
    }
    return s;
}

Scenario loadScenario(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    std::ostringstream text;
    text << in.rdbuf();
    // The same text parses to the same car: the sweep and the live tests
    // load the shipped cars at every case, so each is parsed once a process.
    static std::mutex lock;
    // Keyed by path and content, so a file changed during the run is parsed afresh. The path is
    // part of the key because it becomes the scenario's name.
    static std::map<std::pair<std::string, std::string>, Scenario> parsed;
    std::pair<std::string, std::string> key{path, text.str()};
    {
        const std::lock_guard<std::mutex> held(lock);
        // Returns a copy, so a caller may alter its scenario without affecting later loads.
        if (const auto it = parsed.find(key); it != parsed.end()) return it->second;
    }
    // Parsed without the lock, so a slow parse does not hold up other threads. Two of them may
    // parse the same text at once; emplace keeps the first result and both return equal scenarios.
    // A parse error leaves nothing cached.
    Scenario s = parseScenario(key.second, path);
    const std::lock_guard<std::mutex> held(lock);
    parsed.emplace(std::move(key), s);
    return s;
}

// Without functional= only the first module answers functional requests, so the result is not
// empty even for a plain scenario.
std::vector<uint8_t> Scenario::functionalModules() const {
    if (!functional.empty()) return functional;
    return {firstModule()};
}

// The first entry that matches wins, and one without a PID matches every PID of its service. If
// "lacks 01" comes before "lacks 01.0C functional=negative", PID 0C gets the silent entry. The
// pointer goes into lacked, so it holds only while that is unchanged.
const Scenario::Lack* Scenario::lackOf(uint8_t module, uint8_t service, uint8_t pid) const {
    const auto it = lacked.find(module);
    if (it == lacked.end()) return nullptr;
    const auto l = std::find_if(it->second.begin(), it->second.end(),
                                [&](const Lack& x) { return x.service == service && (x.pid < 0 || x.pid == pid); });
    return l == it->second.end() ? nullptr : &*l;
}

bool Scenario::lacks(uint8_t module, uint8_t service, uint8_t pid) const { return lackOf(module, service, pid) != nullptr; }

// Counts only entries for the whole service. A module that lacks just 01.0C still has service 01,
// so this is false for it while lacks() is true for that PID.
bool Scenario::lacksService(uint8_t module, uint8_t service) const {
    const auto it = lacked.find(module);
    return it != lacked.end() && std::any_of(it->second.begin(), it->second.end(),
                                             [&](const Lack& l) { return l.service == service && l.pid < 0; });
}

// False both when nothing is lacking and when the lack is met with silence, so it cannot stand in
// for lacks().
bool Scenario::saysItLacks(uint8_t module, uint8_t service, uint8_t pid) const {
    const Lack* l = lackOf(module, service, pid);
    return l && l->said;
}

// Returns a copy, put together from the scenario's own fields for the first module. Another module
// without ecu lines gets empty default data, not the first module's.
ModuleData Scenario::moduleData(uint8_t module) const {
    if (module == firstModule()) return {pids, monitors, stored, pending, freeze, mil};
    auto it = ecus.find(module);
    return it == ecus.end() ? ModuleData{} : it->second;
}

std::string scenarioDir() {
#ifdef KXSIM_SCENARIO_DIR
    // Named from the build's bin folder, where every program that loads the
    // shipped cars runs from.
    static const std::string dir = kxcommon::inBuild(KXSIM_SCENARIO_DIR);
    return dir;
#else
    // Relative to the working directory, so without the macro a program must run from the top of
    // the source tree to find the files.
    return "tools/kxsim/scenarios";
#endif
}

// Takes the bare name without folder or extension: "default" becomes default.kxs in the scenario
// folder. Whether the file exists shows only when loadScenario opens it.
std::string scenarioPath(const std::string& name) { return scenarioDir() + "/" + name + ".kxs"; }

}  // namespace kxsim
