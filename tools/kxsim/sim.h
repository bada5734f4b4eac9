// kxsim: the scan tool and the vehicles behind it, in software.
//
// A Scenario says which tool sits on the port (model, family, firmware, whether
// it switches family), which vehicle is behind it (family, link, VIN, parameter
// values, trouble codes, freeze frame, failure records, MIL) and which faults
// to play. A Simulator answers each 15-byte request frame from a scenario with
// the reply frames, each with the delay after the request at which it arrives.
// Time-dependent values use the time the caller gives (virtual in tests, real
// in the kxsim program).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kxserial {
class TestPort;
}

namespace kxsim {

// A parameter value: constant, moving (ramp up and down, or sine, between lo
// and hi over periodS seconds) or fixed bytes. Numbers are raw values, the
// bytes the vehicle sends, not engineering units.
struct ValueSpec {
    enum Kind { Const, Ramp, Sine, Bytes };
    Kind kind = Const;
    double lo = 0;
    double hi = 0;
    double periodS = 10;
    std::vector<uint8_t> bytes;  // Kind Bytes
    int size = 0;                // bytes of a number; 0 = the default of its place

    uint32_t valueAt(uint64_t nowMs) const;
    // `size` bytes (or this value's own size, or the fewest that hold its
    // largest value), most significant first; Bytes as given.
    std::vector<uint8_t> encode(uint64_t nowMs, int defaultSize) const;
    uint32_t maxValue() const;
};

enum class FaultTarget {
    All,      // every frame
    Ident,    // identification
    Switch,   // protocol switch and trial switch
    Reset,    // reset
    Service,  // vehicle requests of one service byte
    Pid,      // service $01 (and freeze frame $02) for one PID
    M22,      // service $22 for one identifier
    Packet,   // service $2A for one data packet
    Command,  // family 3 command (any argument)
    Cmd14,    // family 3 command $14 for one index
    Cmd22,    // family 3 command $22 for one index
    Cmd36,    // family 3 command $36 for one PID
};

enum class FaultKind {
    Silence,    // no reply
    Negative,   // negative reply with response code `arg`
    WrongEcho,  // the reply echoes another identifier or command, with other data
    Short,      // only the first `arg` bytes of each frame
    Noise,      // `arg` noise bytes before each frame
    Echo,       // the request itself comes back (no tool)
    Delay,      // every frame `arg` ms later
    Endless,    // the reply's first frame comes again and again, every gap ms,
                // until the next request; the frames after it never come (a
                // module that never stops sending)
    Late,       // the reply comes after the next request is written, as if
                // sent to it (its delays counted from that request)
    OtherModule,  // another module answers: a vehicle reply's sender (byte 3)
                  // is another, and so are its data
    Pending,    // a vehicle reply: first a refusal with $78 (response pending)
                // at the reply's time, then the reply `arg` ms later
};

// The ranges of a scenario's counts; a count outside its range is a parse error.
constexpr uint32_t kMaxNoise = 255;       // noise bytes before a frame (also their sum)
constexpr uint32_t kMaxDelayMs = 60000;   // timing delay and gap, fault delay (also their sum)
constexpr uint32_t kMaxTimes = 1000000;   // times=N of a fault
constexpr double kMaxPeriodS = 86400;     // period of a moving value

struct Fault {
    FaultTarget target = FaultTarget::All;
    uint16_t id = 0;
    FaultKind kind = FaultKind::Silence;
    int arg = 0;
    int times = -1;  // how many matching requests it still applies to; -1 always
    int after = 0;   // matching requests still answered normally before it starts
    // -1: every frame of the requests it matches. A module: only the vehicle
    // requests that reach it (sent to it, or functional when it answers
    // those), and of a functional answer only its own frames.
    int module = -1;
    int line = 0;
};

struct FreezeFrame {
    uint16_t code = 0;
    std::map<uint8_t, uint32_t> pids;  // PID -> raw value
};

// What one module answers functional requests with: services $01 (its
// parameters, monitors, lamp and code count), $02 (its freeze frame), $03 and
// $07 (its stored and pending codes).
struct ModuleData {
    std::map<uint8_t, ValueSpec> pids;        // besides $00, $01 and the other bitmaps
    std::array<uint8_t, 3> monitors{0, 0, 0};  // PID $01 B, C, D
    std::vector<uint16_t> stored;
    std::vector<uint16_t> pending;
    std::optional<FreezeFrame> freeze;
    bool mil = false;
};

struct FailureRecord {
    uint8_t module = 0x10;
    uint8_t record = 0;
    uint16_t code = 0;
    std::vector<std::pair<uint16_t, uint32_t>> params;  // identifier -> raw value
};

struct PacketSpec {
    std::array<uint8_t, 6> base{};  // positions 0 to 5
    struct Overlay {
        int pos = 0;
        ValueSpec value;
    };
    std::vector<Overlay> moving;
};

enum VinSource : unsigned {
    VinBlocks3C = 1,   // service $3C blocks 1-3
    VinPackets42 = 2,  // data packets $42-$44
    VinPackets6B = 4,  // data packets $6B-$6D
    VinPackets8B = 8,  // data packets $8B-$8D
    VinCommand28 = 16, // family 3 command $28
};

struct Scenario {
    std::string name;

    // The scan tool.
    bool toolPresent = true;
    uint8_t model = 12;      // identification byte 8; 0 = given by the family byte
    uint8_t family = 1;      // family at power-on (identification byte 1)
    std::array<uint8_t, 3> firmware{1, 0, 5};
    std::array<uint8_t, 3> date{20, 5, 11};  // year (two digits), month, day
    bool switches = true;    // protocol switch frames change the family

    // The vehicle.
    bool vehiclePresent = true;
    uint8_t vehicleFamily = 1;
    bool commandLink = false;             // family 3 command link answered
    std::vector<uint8_t> modules{0x10};   // physical addresses that answer
    // The modules that answer functional requests, in the order their answers
    // come; empty: the first module alone. With `interleave` the frames of
    // their answers alternate module by module, else one module's follow
    // another's.
    std::vector<uint8_t> functional;
    bool interleave = false;
    std::string vin;                      // "" = none
    unsigned vinSources = 0;              // VinSource bits
    std::map<uint8_t, ValueSpec> pids;    // service $01
    std::array<uint8_t, 3> monitors{0x07, 0x65, 0x00};  // PID $01 B, C, D
    std::map<uint16_t, ValueSpec> m22;    // service $22 (families 1 and 2)
    std::map<uint8_t, PacketSpec> packets;  // service $2A data packets
    std::map<uint8_t, ValueSpec> cmd14;   // family 3 command $14 by index
    std::map<uint8_t, ValueSpec> cmd22;   // family 3 command $22 by index
    std::array<uint8_t, 31> moduleInfo{}; // family 3 command $2A, indexes 1-31
    bool cmd36 = true;                    // family 3 command $36 available

    // The first module's own functional answers are pids and monitors above,
    // stored, pending, freeze and mil below. Another module that answers
    // functional requests has its own here (the scenario's `ecu MM` lines),
    // and is silent to a functional request for what it lacks, where the
    // first module refuses it (or, `unsupportedSilent`, is silent).
    std::map<uint8_t, ModuleData> ecus;
    // What a module lacks whatever it holds (the scenario's `ecu MM lacks`
    // lines), any module, the first too: silent to such a functional request
    // (or, `said`, refusing it as below), refusing it when sent to the module
    // (service not supported, or a PID not supported), or silent with
    // `unsupportedSilent`.
    struct Lack {
        uint8_t service = 0;
        int pid = -1;       // a PID of service $01 or $02; -1: the whole service
        bool said = false;  // a functional request for it refused too (functional=negative)
        bool operator==(const Lack&) const = default;
    };
    std::map<uint8_t, std::vector<Lack>> lacked;

    std::vector<uint16_t> stored;         // service $03
    std::vector<uint16_t> pending;        // service $07
    std::map<uint8_t, std::vector<uint16_t>> moduleCodes;  // service $13 by module
    std::optional<FreezeFrame> freeze;    // service $02
    std::vector<FailureRecord> failures;  // service $12
    std::vector<uint8_t> fd10, fd2E;      // family 3 commands $10 and $2E
    std::vector<uint16_t> codes32, codes33;  // family 3 commands $32 and $33
    bool mil = false;
    bool clearWorks = true;

    // Requests for something the vehicle does not hold: a negative reply
    // (request out of range, sub-function not supported) or silence.
    bool unsupportedSilent = false;

    uint32_t delayMs = 5;  // first reply frame after the request
    uint32_t gapMs = 8;    // between the frames of one reply

    std::vector<Fault> faults;

    // The first module (the engine module: the lines without `ecu`), and
    // the modules that answer functional requests, in their answers' order.
    uint8_t firstModule() const { return modules.empty() ? uint8_t(0x10) : modules.front(); }
    std::vector<uint8_t> functionalModules() const;
    // A module's own functional answers as they stand (the first module's
    // from the fields above; a module without any: no codes, lamp off, no
    // parameters but PID $01).
    ModuleData moduleData(uint8_t module) const;
    // Whether `module` lacks the request of `service` (and, for services $01
    // and $02, of `pid`); whether it lacks that service whole; and whether
    // it refuses a functional request for what it lacks (`said`).
    bool lacks(uint8_t module, uint8_t service, uint8_t pid) const;
    bool lacksService(uint8_t module, uint8_t service) const;
    bool saysItLacks(uint8_t module, uint8_t service, uint8_t pid) const;

private:
    // The first of `module`'s lacks that covers the request, if any.
    const Lack* lackOf(uint8_t module, uint8_t service, uint8_t pid) const;
};

struct ParseError : std::runtime_error {
    ParseError(const std::string& file, int line, const std::string& what);
    int line;
};

// Scenario text: one statement a line, '#' starts a comment. See the files
// under tools/kxsim/scenarios/ for every statement.
Scenario parseScenario(const std::string& text, const std::string& name = "scenario");
Scenario loadScenario(const std::string& path);
// Applies one more statement to a scenario (tests change a car on the fly).
void applyStatement(Scenario& s, const std::string& line, const std::string& name = "statement");
// The folder of the shipped scenarios, and the path of a shipped scenario by
// name ("default" -> .../scenarios/default.kxs).
std::string scenarioDir();
std::string scenarioPath(const std::string& name);

// The trouble code bytes of "P0301" (also "0x0301" or "0301").
std::optional<uint16_t> parseDtc(const std::string& text);

struct Reply {
    uint32_t delayMs = 0;        // after the request was written
    std::vector<uint8_t> bytes;  // a frame, or part of one, or noise
    uint32_t repeatMs = 0;       // above 0: the same bytes again every repeatMs ms
                                 // after, without end, until the next request
};

struct LogEntry {
    uint64_t atMs = 0;
    std::array<uint8_t, 15> request{};
    std::vector<Reply> replies;
};

class Simulator {
public:
    Simulator();
    explicit Simulator(Scenario s);

    void load(Scenario s);  // also resets the tool and vehicle state, and lets values move

    Scenario& scenario() { return sc_; }
    const Scenario& scenario() const { return sc_; }
    void apply(const std::string& statement) { applyStatement(sc_, statement); }

    // The replies to one request frame written at nowMs.
    std::vector<Reply> answer(const uint8_t frame[15], uint64_t nowMs);
    // Moving values as they were at `atMs` whenever they are asked for (a
    // test that compares readings taken at different times); nullopt: at
    // the time of each request.
    void holdValues(std::optional<uint64_t> atMs) { valuesAtMs_ = atMs; }

    // The tool's current family (changed by switch frames, restored by reset).
    uint8_t toolFamily() const { return toolFamily_; }
    bool milOn() const { return sc_.mil; }  // the first module's lamp

    const std::vector<LogEntry>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    // Requests whose bytes 1 to 14 begin with `prefix` (bytes after byte 0).
    size_t countRequests(const std::vector<uint8_t>& prefix) const;
    // Vehicle requests of one service byte (byte 4).
    size_t countService(uint8_t service) const;

private:
    // `refused`: a fault refuses the request, and the vehicle does not act on it.
    // The answer of `module` (the one a physical request names, or one that
    // answers a functional request).
    void vehicleRequest(const uint8_t* f, uint8_t module, uint64_t nowMs, bool refused,
                        std::vector<std::vector<uint8_t>>& out);
    void commandRequest(const uint8_t* f, uint64_t nowMs, std::vector<std::vector<uint8_t>>& out);
    void unsupported(const uint8_t* f, uint8_t code, std::vector<std::vector<uint8_t>>& out) const;
    std::vector<uint8_t> identification() const;
    uint8_t ecu() const { return sc_.firstModule(); }
    // Whether `module` answers functional requests with data of its own
    // (not the first module's).
    bool ownAnswers(uint8_t module) const;
    bool hasModule(uint8_t m) const;
    void clearCodes(uint8_t module);

    Scenario sc_;
    uint8_t toolFamily_ = 1;
    std::vector<LogEntry> log_;
    std::optional<uint64_t> valuesAtMs_;
    std::vector<Reply> late_;  // a reply held for the next request (FaultKind::Late)
    std::vector<uint8_t> notCarried_;  // the modules that do not carry out the vehicle request under way
};

// A frame for the scan tool itself (identification, keep-alive or wake-up,
// protocol switch, reset), not for the vehicle.
bool forTheTool(const uint8_t* frame);

// What a request frame asks, as the faults of a scenario tell requests apart:
// the scan tool's own frames by their kind, a vehicle request by its service
// byte, a family 3 command by its command byte (`code`, 0 for the others).
struct RequestKind {
    enum Kind : uint8_t { Invalid, Reset, Switch, Ident, KeepAlive, Command, Vehicle };
    Kind kind = Invalid;
    uint8_t code = 0;
    bool operator==(const RequestKind&) const = default;
};
RequestKind requestKind(const uint8_t* frame);

// Answers every frame written to `port` from `sim`, scheduling each reply at
// the port clock's time of the write plus the reply's delay (a new request
// ends an endless answer). `sim` must outlive the port's use.
void attach(kxserial::TestPort& port, Simulator& sim);

// attach, with `before` shown each frame before it is answered: a test may
// change the car (a fault for this request alone: `times=1`), or the device
// (TestPort::hangUp), at a given request there. A frame for which it returns
// false goes unanswered.
using BeforeAnswer = std::function<bool(const uint8_t* frame)>;
void attach(kxserial::TestPort& port, Simulator& sim, BeforeAnswer before);

// Gathers written bytes into 15-byte frames as a tool would: bytes before a
// 0x01 are dropped, then 15 bytes make a frame.
class FrameAssembler {
public:
    // Feeds bytes; returns the frames completed.
    std::vector<std::array<uint8_t, 15>> feed(const uint8_t* data, size_t n);

private:
    std::array<uint8_t, 15> buf_{};
    size_t count_ = 0;
};

}  // namespace kxsim
