// The scan tool and vehicle behind it: one request frame in, reply frames out.
#include <algorithm>

#include "tools/kxsim/sim.h"

namespace kxsim {

namespace {

using Bytes = std::vector<uint8_t>;

// A reply frame around a message of up to 11 bytes: message in bytes 1-10,
// its length in 11, an 11th message byte in 12.
Bytes frameOf(const Bytes& msg, uint8_t c12 = 0, uint8_t c13 = 0) {
    Bytes f(15, 0);
    f[0] = 0x01;
    size_t n = std::min<size_t>(msg.size(), 11);
    for (size_t i = 0; i < n && i < 10; ++i) f[1 + i] = msg[i];
    f[11] = uint8_t(n);
    f[12] = n == 11 ? msg[10] : c12;
    f[13] = c13;
    f[14] = 0x04;
    return f;
}

// Data bytes of a service $01 PID: how many, how many of them the value
// fills, and the byte after it (O2 sensors: trim not used).
struct PidLayout {
    int size;
    int valueBytes;
    uint8_t pad;
};

PidLayout layoutOf(uint8_t pid) {
    if (pid == 0x00 || pid == 0x01 || pid == 0x20 || pid == 0x40) return {4, 4, 0};
    if (pid == 0x03) return {2, 1, 0x00};
    if (pid >= 0x14 && pid <= 0x1B) return {2, 1, 0xFF};
    if (pid == 0x0C || pid == 0x10 || pid == 0x1F || pid == 0x02) return {2, 2, 0};
    return {1, 1, 0};
}

Bytes pidBytes(uint8_t pid, const ValueSpec& v, uint64_t nowMs) {
    if (v.kind == ValueSpec::Bytes || v.size > 0) return v.encode(nowMs, 0);
    PidLayout lay = layoutOf(pid);
    Bytes b = v.encode(nowMs, lay.valueBytes);
    while (int(b.size()) < lay.size) b.push_back(lay.pad);
    return b;
}

// The value alone, without the bytes that follow it in a live reply: freeze
// frames and failure records carry one number per parameter, all of whose
// bytes the host reads as the raw value.
Bytes pidValueBytes(uint8_t pid, const ValueSpec& v, uint64_t nowMs) {
    if (v.kind == ValueSpec::Bytes || v.size > 0) return v.encode(nowMs, 0);
    return v.encode(nowMs, layoutOf(pid).valueBytes);
}

ValueSpec constant(uint32_t v) {
    ValueSpec s;
    s.lo = s.hi = v;
    return s;
}

// Support bitmap of PIDs base+1 .. base+0x20 from a set of PIDs.
Bytes bitmap(const std::vector<uint8_t>& pids, unsigned base) {
    Bytes b(4, 0);
    for (uint8_t p : pids) {
        if (p > base && p <= base + 0x20) {
            unsigned i = p - base - 1;
            b[i / 8] |= uint8_t(0x80 >> (i % 8));
        } else if (p > base + 0x20) {
            b[3] |= 0x01;  // the next bitmap is supported
        }
    }
    return b;
}

const uint8_t kNoise[] = {0xAA, 0x55, 0xF0, 0x0F, 0xFF, 0x00, 0x3C};

enum class Kind { Invalid, Reset, Switch, Ident, KeepAlive, Command, Vehicle };

Kind classify(const uint8_t* f) {
    if (f[0] != 0x01 || f[14] != 0x04) return Kind::Invalid;
    bool zeros = true;
    for (int i = 1; i <= 12; ++i) zeros = zeros && f[i] == 0;
    if (zeros && f[13] == 0x04) return Kind::Reset;
    if (f[13] == 0x80) return Kind::Switch;
    if (f[12] == 0x80) return Kind::Ident;
    if (f[12] == 0x40) return Kind::KeepAlive;  // keep-alive and wake-up forms: for the tool
    if (f[12] == 0x07 && f[13] == 0x08) return Kind::Command;
    return Kind::Vehicle;
}

// `functional`: the modules that answer functional requests.
bool matches(const Fault& ft, Kind k, const uint8_t* f, const std::vector<uint8_t>& functional) {
    // A fault aimed at one module touches only the requests that reach it:
    // those sent to it, and the functional ones when it answers them.
    if (ft.module >= 0) {
        if (k != Kind::Vehicle) return false;
        const bool reaches = f[2] == 0x6A ? std::find(functional.begin(), functional.end(), ft.module) != functional.end()
                                          : f[2] == ft.module;
        if (!reaches) return false;
    }
    switch (ft.target) {
    case FaultTarget::All: return true;
    case FaultTarget::Ident: return k == Kind::Ident;
    case FaultTarget::Switch: return k == Kind::Switch;
    case FaultTarget::Reset: return k == Kind::Reset;
    case FaultTarget::Service: return k == Kind::Vehicle && f[4] == ft.id;
    case FaultTarget::Pid: return k == Kind::Vehicle && (f[4] == 0x01 || f[4] == 0x02) && f[5] == ft.id;
    case FaultTarget::M22: return k == Kind::Vehicle && f[4] == 0x22 && ((f[5] << 8) | f[6]) == ft.id;
    case FaultTarget::Packet: return k == Kind::Vehicle && f[4] == 0x2A && f[6] == ft.id;
    case FaultTarget::Command: return k == Kind::Command && f[1] == ft.id;
    case FaultTarget::Cmd14: return k == Kind::Command && f[1] == 0x14 && f[2] == ft.id;
    case FaultTarget::Cmd22: return k == Kind::Command && f[1] == 0x22 && f[2] == ft.id;
    case FaultTarget::Cmd36: return k == Kind::Command && f[1] == 0x36 && f[3] == ft.id;
    }
    return false;
}

// Reply header of a vehicle message: a functional request (target 0x6A) is
// answered with priority - 0x20, target + 1 and the module's address; a
// physical one with the request's priority, the tool's and the module's address.
Bytes header(const uint8_t* f, uint8_t module) {
    if (f[2] == 0x6A) return {uint8_t(f[1] - 0x20), uint8_t(f[2] + 1), module};
    return {f[1], f[3], f[2]};
}

Bytes negativeFor(const uint8_t* f, Kind k, uint8_t code, uint8_t module) {
    if (k == Kind::Command) {
        if (f[1] == 0x36) return frameOf({0x36}, 0x07, 0x08);  // command not available
        return frameOf({f[1], f[2]}, 0x07, 0x08);              // length 2: refused
    }
    Bytes msg = header(f, module);
    Bytes tail = {0x7F, f[4], f[5], f[6], f[7], code};
    msg.insert(msg.end(), tail.begin(), tail.end());
    return frameOf(msg);
}

}  // namespace

Simulator::Simulator() : Simulator(Scenario{}) {}

Simulator::Simulator(Scenario s) { load(std::move(s)); }

void Simulator::load(Scenario s) {
    sc_ = std::move(s);
    toolFamily_ = sc_.family;
    log_.clear();
    valuesAtMs_.reset();
    late_.clear();
}

Bytes Simulator::identification() const {
    Bytes f(15, 0);
    f[0] = 0x01;
    f[1] = toolFamily_;
    f[2] = sc_.date[0];
    f[3] = sc_.date[1];
    f[4] = sc_.date[2];
    f[5] = sc_.firmware[0];
    f[6] = sc_.firmware[1];
    f[7] = sc_.firmware[2];
    f[8] = sc_.model;
    f[14] = 0x04;
    return f;
}

bool Simulator::ownAnswers(uint8_t module) const {
    if (module == ecu()) return false;
    const std::vector<uint8_t> f = sc_.functionalModules();
    return std::find(f.begin(), f.end(), module) != f.end();
}

bool Simulator::hasModule(uint8_t m) const {
    return std::find(sc_.modules.begin(), sc_.modules.end(), m) != sc_.modules.end();
}

// The PIDs of service $01 a module answers besides the bitmaps.
static std::vector<uint8_t> pidList(const std::map<uint8_t, ValueSpec>& pids) {
    std::vector<uint8_t> l{0x01};
    for (const auto& [p, v] : pids) l.push_back(p);
    return l;
}

// What a module lacks of a service it does not mark in that service's
// support bitmaps, as a sound module does not.
static std::vector<uint8_t> withoutLacked(const Scenario& sc, uint8_t module, uint8_t service, std::vector<uint8_t> pids) {
    std::erase_if(pids, [&](uint8_t p) { return sc.lacks(module, service, p); });
    return pids;
}

// A clear clears the module's own codes, freeze frame and lamp, and, as
// ever, the car's module code lists, failure records and family 3 code
// lists, but for the lists and records of a module that does not carry out
// the same request (a fault refuses it there, or it lacks it).
void Simulator::clearCodes(uint8_t module) {
    if (ownAnswers(module)) {
        if (auto it = sc_.ecus.find(module); it != sc_.ecus.end()) {
            it->second.stored.clear();
            it->second.pending.clear();
            it->second.freeze.reset();
            it->second.mil = false;
        }
    } else {
        sc_.stored.clear();
        sc_.pending.clear();
        sc_.freeze.reset();
        sc_.mil = false;
    }
    auto kept = [this](uint8_t m) { return std::find(notCarried_.begin(), notCarried_.end(), m) != notCarried_.end(); };
    std::erase_if(sc_.moduleCodes, [&](const auto& codes) { return !kept(codes.first); });
    std::erase_if(sc_.failures, [&](const FailureRecord& r) { return !kept(r.module); });
    sc_.fd10.clear();
    sc_.fd2E.clear();
    sc_.codes32.clear();
    sc_.codes33.clear();
}

// Codes three to a frame after the header and the response service byte; one
// frame of zeros when there are none.
static void codeFrames(const Bytes& head, const std::vector<uint16_t>& codes, std::vector<Bytes>& out) {
    size_t i = 0;
    do {
        Bytes msg = head;
        for (int k = 0; k < 3; ++k, ++i) {
            uint16_t c = i < codes.size() ? codes[i] : 0;
            msg.push_back(uint8_t(c >> 8));
            msg.push_back(uint8_t(c));
        }
        out.push_back(frameOf(msg));
    } while (i < codes.size());
}

void Simulator::unsupported(const uint8_t* f, uint8_t code, std::vector<Bytes>& out) const {
    if (!sc_.unsupportedSilent) out.push_back(negativeFor(f, Kind::Vehicle, code, ecu()));
}

void Simulator::vehicleRequest(const uint8_t* f, uint8_t module, uint64_t now, bool refused, std::vector<Bytes>& out) {
    const uint8_t service = f[4];
    const bool functional = f[2] == 0x6A;
    if (!functional && !hasModule(module)) return;  // nobody at that address
    if (sc_.lacks(module, service, f[5])) {
        // What the module lacks: silence to a functional request (or its
        // refusal, where the module says so); sent to it, a refusal of the
        // service or of the PID.
        const uint8_t code = sc_.lacksService(module, service) ? 0x11 : 0x12;
        if (!functional) unsupported(f, code, out);
        else if (sc_.saysItLacks(module, service, f[5])) out.push_back(negativeFor(f, Kind::Vehicle, code, module));
        return;
    }
    // Services $01, $02, $03 and $07 are answered from the module's own
    // data: the first module's (also for a module that answers no
    // functional request), or another's, which answers no other functional
    // request and is silent to a functional one for what it lacks.
    static const ModuleData kNothing;
    const bool own = ownAnswers(module);
    const ModuleData* other = nullptr;
    if (own) {
        auto it = sc_.ecus.find(module);
        other = it == sc_.ecus.end() ? &kNothing : &it->second;
        if (functional && service != 0x01 && service != 0x02 && service != 0x03 && service != 0x04 && service != 0x07)
            return;
    }
    const auto& pids = own ? other->pids : sc_.pids;
    const auto& monitors = own ? other->monitors : sc_.monitors;
    const auto& freeze = own ? other->freeze : sc_.freeze;
    const bool mil = own ? other->mil : sc_.mil;
    auto lacks = [&](uint8_t code) {
        if (!own || !functional) unsupported(f, code, out);
    };
    Bytes msg = header(f, module);
    msg.push_back(uint8_t(service + 0x40));

    switch (service) {
    case 0x01: {
        uint8_t pid = f[5];
        Bytes data;
        if (pid == 0x00 || pid == 0x20 || pid == 0x40) {
            // Another module answers the bitmaps after $00 only when its
            // previous bitmap says it has them.
            if (own && pid != 0x00 && (pids.empty() || pids.rbegin()->first <= pid)) return lacks(0x12);
            data = bitmap(withoutLacked(sc_, module, 0x01, pidList(pids)), pid);
        } else if (pid == 0x01) {
            const auto& stored = own ? other->stored : sc_.stored;
            uint8_t n = uint8_t(std::min<size_t>(stored.size(), 0x7F));
            data = {uint8_t((mil ? 0x80 : 0) | n), monitors[0], monitors[1], monitors[2]};
        } else if (auto it = pids.find(pid); it != pids.end()) {
            data = pidBytes(pid, it->second, now);
        } else {
            return lacks(0x12);
        }
        msg.push_back(pid);
        msg.insert(msg.end(), data.begin(), data.end());
        out.push_back(frameOf(msg));
        return;
    }
    case 0x02: {
        uint8_t pid = f[5];
        Bytes data;
        if (pid == 0x00) {
            std::vector<uint8_t> kept{0x02};
            if (freeze)
                for (const auto& [p, v] : freeze->pids) kept.push_back(p);
            data = bitmap(withoutLacked(sc_, module, 0x02, kept), 0);
        } else if (pid == 0x02) {
            // No freeze frame: code 0000.
            uint16_t c = freeze ? freeze->code : 0;
            data = {uint8_t(c >> 8), uint8_t(c)};
        } else if (freeze && freeze->pids.count(pid)) {
            data = pidValueBytes(pid, constant(freeze->pids.at(pid)), now);
        } else {
            return lacks(0x12);
        }
        msg.push_back(pid);
        msg.push_back(f[6]);  // frame number
        msg.insert(msg.end(), data.begin(), data.end());
        out.push_back(frameOf(msg));
        return;
    }
    case 0x03:
        return codeFrames(msg, own ? other->stored : sc_.stored, out);
    case 0x07:
        return codeFrames(msg, own ? other->pending : sc_.pending, out);
    case 0x13: {
        auto it = sc_.moduleCodes.find(module);
        return codeFrames(msg, it == sc_.moduleCodes.end() ? std::vector<uint16_t>{} : it->second, out);
    }
    case 0x04:
    case 0x14:
        if (sc_.clearWorks && !refused) clearCodes(module);
        out.push_back(frameOf(msg));
        return;
    case 0x12: {
        uint8_t r = f[5];
        auto it = std::find_if(sc_.failures.begin(), sc_.failures.end(),
                               [&](const FailureRecord& x) { return x.module == module && x.record == r; });
        if (it == sc_.failures.end()) return unsupported(f, 0x31, out);
        auto frame = [&](uint16_t id, const Bytes& data) {
            Bytes m = msg;
            m.push_back(r);
            m.push_back(uint8_t(id >> 8));
            m.push_back(uint8_t(id));
            m.insert(m.end(), data.begin(), data.end());
            out.push_back(frameOf(m));
        };
        frame(0x0001, {r});  // opens the record
        for (const auto& [id, v] : it->params) {
            Bytes data = id < 0x100 ? pidValueBytes(uint8_t(id), constant(v), now) : constant(v).encode(now, 0);
            if (data.size() > 3) data.resize(3);
            frame(id, data);
        }
        frame(0x0002, {uint8_t(it->code >> 8), uint8_t(it->code)});  // closes it with the code
        return;
    }
    case 0x22: {
        uint16_t id = uint16_t((f[5] << 8) | f[6]);
        auto it = sc_.m22.find(id);
        if (it == sc_.m22.end()) return unsupported(f, 0x31, out);
        Bytes data = it->second.encode(now, 0);
        if (data.size() > 3) data.resize(3);
        msg.push_back(f[5]);
        msg.push_back(f[6]);
        msg.insert(msg.end(), data.begin(), data.end());
        out.push_back(frameOf(msg));
        return;
    }
    case 0x2A: {
        uint8_t d = f[6];
        std::array<uint8_t, 6> bytes{};
        auto vinPacket = [&](unsigned source, uint8_t first) -> bool {
            if (!(sc_.vinSources & source) || sc_.vin.size() != 17 || d < first || d > first + 2) return false;
            size_t from = size_t(d - first) * 6;
            for (size_t i = 0; i < 6; ++i) bytes[i] = from + i < 17 ? uint8_t(sc_.vin[from + i]) : 0;
            return true;
        };
        if (auto it = sc_.packets.find(d); it != sc_.packets.end()) {
            bytes = it->second.base;
            for (const auto& o : it->second.moving) {
                Bytes v = o.value.encode(now, 1);
                for (size_t i = 0; i < v.size() && o.pos + i < 6; ++i) bytes[o.pos + i] = v[i];
            }
        } else if (!vinPacket(VinPackets42, 0x42) && !vinPacket(VinPackets6B, 0x6B) &&
                   !vinPacket(VinPackets8B, 0x8B)) {
            return unsupported(f, 0x31, out);
        }
        msg.push_back(d);
        msg.insert(msg.end(), bytes.begin(), bytes.end());
        out.push_back(frameOf(msg));
        return;
    }
    case 0x3C: {
        uint8_t n = f[5];
        if (!(sc_.vinSources & VinBlocks3C) || sc_.vin.size() != 17) return unsupported(f, 0x11, out);
        if (n < 1 || n > 3) return unsupported(f, 0x12, out);
        msg.push_back(n);
        // Block 1 carries a message counter and VIN positions 1-5; blocks 2
        // and 3 carry six characters each.
        if (n == 1) msg.push_back(0x01);
        size_t from = n == 1 ? 0 : n == 2 ? 5 : 11;
        size_t count = n == 1 ? 5 : 6;
        for (size_t i = 0; i < count; ++i) msg.push_back(uint8_t(sc_.vin[from + i]));
        out.push_back(frameOf(msg));
        return;
    }
    default:
        return unsupported(f, 0x11, out);
    }
}

void Simulator::commandRequest(const uint8_t* f, uint64_t now, std::vector<Bytes>& out) {
    const uint8_t cmd = f[1];
    auto reply = [&](const Bytes& msg) { out.push_back(frameOf(msg, 0x07, 0x08)); };
    auto refuse = [&]() {
        if (!sc_.unsupportedSilent) out.push_back(negativeFor(f, Kind::Command, 0, ecu()));
    };
    switch (cmd) {
    case 0x10:
    case 0x2E: {
        Bytes msg{cmd};
        for (uint8_t c : cmd == 0x10 ? sc_.fd10 : sc_.fd2E) {
            if (msg.size() >= 9) break;
            msg.push_back(c);
        }
        msg.push_back(0xFE);
        return reply(msg);
    }
    case 0x32:
    case 0x33: {
        Bytes msg{cmd};
        for (uint16_t c : cmd == 0x32 ? sc_.codes32 : sc_.codes33) {
            if (msg.size() >= 7) break;
            msg.push_back(uint8_t(c >> 8));
            msg.push_back(uint8_t(c));
        }
        msg.push_back(0xFE);
        msg.push_back(0x00);
        return reply(msg);
    }
    case 0x14: {
        auto it = sc_.cmd14.find(f[2]);
        if (it == sc_.cmd14.end()) return refuse();
        Bytes v = it->second.encode(now, 1);
        return reply({0x14, f[2], v.empty() ? uint8_t(0) : v.back()});
    }
    case 0x22: {
        auto it = sc_.cmd22.find(f[2]);
        if (it == sc_.cmd22.end()) return refuse();
        Bytes v = it->second.encode(now, 2);
        while (v.size() < 2) v.insert(v.begin(), 0);
        return reply({0x22, f[2], v[v.size() - 2], v[v.size() - 1]});
    }
    case 0x28: {
        uint8_t x = f[3];
        uint8_t c = 0;  // no character: the command link answers, without a VIN
        if ((sc_.vinSources & VinCommand28) && sc_.vin.size() == 17 && x >= 0x62 && x <= 0x72)
            c = uint8_t(sc_.vin[x - 0x62]);
        return reply({0x28, f[2], x, c});
    }
    case 0x2A: {
        uint8_t i = f[2];
        return reply({0x2A, i, i >= 1 && i <= 31 ? sc_.moduleInfo[i - 1] : uint8_t(0)});
    }
    case 0x36: {
        if (!sc_.cmd36) return refuse();
        uint8_t m = f[2], p = f[3];
        Bytes msg{0x36, m, p, ecu()};
        if (m != 0x01) return refuse();
        if (p == 0x00 || p == 0x20) {
            msg.push_back(0x41);
            msg.push_back(p);
            Bytes b = bitmap(pidList(sc_.pids), p);
            msg.insert(msg.end(), b.begin(), b.end());
        } else if (p == 0x01) {
            uint8_t n = uint8_t(std::min<size_t>(sc_.stored.size(), 0x7F));
            msg.insert(msg.end(), {0x41, p, uint8_t((sc_.mil ? 0x80 : 0) | n), sc_.monitors[0], sc_.monitors[1],
                                   sc_.monitors[2]});
        } else if (auto it = sc_.pids.find(p); it != sc_.pids.end()) {
            msg.push_back(0x41);
            msg.push_back(p);
            Bytes b = pidBytes(p, it->second, now);
            if (b.size() > 4) b.resize(4);
            msg.insert(msg.end(), b.begin(), b.end());
        } else {
            msg.insert(msg.end(), {0x7F, 0x01, p, 0x12});
        }
        reply(msg);
        reply({0x36, m, p, 0xFE});  // end of the command's answer
        return;
    }
    default:
        return;  // the command link ignores what it does not know
    }
}

// The byte of a vehicle reply that echoes the request: the identifier after
// the response service byte ($22: its low byte), or, for the services whose
// replies carry no identifier (trouble codes and clears), the response
// service byte itself; a negative reply echoes the service after its $7F.
static size_t vehicleEcho(uint8_t service, const Bytes& reply) {
    if (reply.size() > 4 && reply[4] == 0x7F) return 5;
    switch (service) {
        case 0x03:
        case 0x04:
        case 0x07:
        case 0x13:
        case 0x14: return 4;
        case 0x22: return 6;
        default: return 5;
    }
}

// Another sender's data in place of a reply frame's own, from byte `from` to
// the last data byte (10).
static void otherData(Bytes& fr, size_t from) {
    for (size_t i = from; i <= 10 && i < fr.size(); ++i) fr[i] ^= 0x5A;
}

namespace {

// The frames one sender answers a request with (a module of a functional
// answer; the whole answer otherwise), and what the faults do to them.
struct Piece {
    int module = -1;  // -1: not one module's
    std::vector<Bytes> frames;
    uint32_t extraDelay = 0;
    uint32_t noise = 0;
    size_t cut = 15;
    bool endless = false;  // its first frame again and again, the rest never
    bool late = false;     // held for the next request
    int pendingMs = -1;    // 0 or more: a refusal with $78 first, its frames this much later
};

}  // namespace

std::vector<Reply> Simulator::answer(const uint8_t f[15], uint64_t nowMs) {
    LogEntry entry;
    entry.atMs = nowMs;
    std::copy(f, f + 15, entry.request.begin());

    Kind kind = classify(f);
    const bool functional = kind == Kind::Vehicle && f[2] == 0x6A;
    const std::vector<uint8_t> answering = sc_.functionalModules();
    // A functional request is answered by each module that answers them, in
    // their order; any other by one sender.
    std::vector<Piece> pieces;
    auto sender = [&](int module) {
        pieces.emplace_back();
        pieces.back().module = module;
    };
    if (functional) {
        for (uint8_t m : answering) sender(m);
    } else {
        sender(kind == Kind::Vehicle ? int(f[2]) : -1);
    }
    // A request that a fault refuses changes nothing in the vehicle (a
    // refused clear clears nothing); one aimed at a module, nothing in that
    // module.
    auto refusedBy = [&](int module) {
        return kind != Kind::Invalid && std::any_of(sc_.faults.begin(), sc_.faults.end(), [&](const Fault& ft) {
                   return ft.kind == FaultKind::Negative && ft.times != 0 && ft.after == 0 &&
                          (ft.module < 0 || ft.module == module) && matches(ft, kind, f, answering);
               });
    };
    std::vector<Bytes>& frames = pieces.front().frames;
    // Whether the request reached what answers it (the tool, or the car
    // through the tool, or the module a physical request names): a silent
    // car refuses nothing either, nor does an address with no module.
    bool reached = false;
    if (kind != Kind::Invalid && sc_.toolPresent) {
        reached = kind == Kind::Vehicle
                      ? sc_.vehiclePresent && toolFamily_ == sc_.vehicleFamily && (f[2] == 0x6A || hasModule(f[2]))
                  : kind == Kind::Command ? sc_.vehiclePresent && toolFamily_ == 3
                                          : true;
        switch (kind) {
        case Kind::Reset:
            toolFamily_ = sc_.family;
            frames.push_back(identification());
            break;
        case Kind::Switch:
            if (sc_.switches && f[1] >= 1 && f[1] <= 3) toolFamily_ = f[1];
            frames.push_back(identification());
            break;
        case Kind::Ident:
            frames.push_back(identification());
            break;
        case Kind::KeepAlive:
            // The tool acknowledges them itself, whatever the vehicle does; the
            // host does not examine the answer, only that one comes.
            frames.push_back(frameOf({0x48, 0x6B, 0xF1, 0x7E, 0x00}));
            break;
        case Kind::Command:
            if (sc_.vehiclePresent && toolFamily_ == 3) {
                if (sc_.commandLink) commandRequest(f, valuesAtMs_.value_or(nowMs), frames);
                else if (f[1] == 0x10 && sc_.vehicleFamily == 3)
                    frames.push_back(frameOf({0x10, 0xFE}, 0x07, 0x08));  // the wake-up is answered on the plain link too
            }
            break;
        case Kind::Vehicle:
            notCarried_.clear();
            for (const Piece& p : pieces)
                if (refusedBy(p.module) || sc_.lacks(uint8_t(p.module), f[4], f[5])) notCarried_.push_back(uint8_t(p.module));
            if (sc_.vehiclePresent && toolFamily_ == sc_.vehicleFamily)
                for (Piece& p : pieces)
                    vehicleRequest(f, uint8_t(p.module), valuesAtMs_.value_or(nowMs), refusedBy(p.module), p.frames);
            break;
        case Kind::Invalid:
            break;
        }
    }

    // Several faults may match one request: their delays and noise add up,
    // each sum held to the range of one count. A fault aimed at a module
    // touches its frames alone.
    bool endless = false;  // of the whole answer
    bool late = false;
    if (kind != Kind::Invalid) {
        for (Fault& ft : sc_.faults) {
            if (ft.times == 0 || !matches(ft, kind, f, answering)) continue;
            if (ft.after > 0) {
                --ft.after;
                continue;
            }
            if (ft.times > 0) --ft.times;
            auto touched = [&](auto&& change) {
                for (Piece& p : pieces)
                    if (ft.module < 0 || p.module == ft.module) change(p);
            };
            // The whole answer in place of every sender's: one frame from the
            // first of them.
            auto instead = [&](Bytes frame) {
                pieces.resize(1);
                pieces.front().frames = {std::move(frame)};
            };
            switch (ft.kind) {
            case FaultKind::Silence:
                touched([](Piece& p) { p.frames.clear(); });
                break;
            case FaultKind::Negative:
                if (!reached) break;
                if (ft.module < 0) instead(negativeFor(f, kind, uint8_t(ft.arg), functional ? answering.front() : ecu()));
                else touched([&](Piece& p) { p.frames = {negativeFor(f, kind, uint8_t(ft.arg), uint8_t(p.module))}; });
                break;
            case FaultKind::WrongEcho:
                // A reply to another request: it names another, and its
                // data are another's. The tool's own frames only name
                // another.
                touched([&](Piece& p) {
                    for (Bytes& fr : p.frames) {
                        if (kind == Kind::Vehicle) {
                            const size_t echo = vehicleEcho(f[4], fr);
                            fr[echo] ^= 0x01;
                            otherData(fr, echo + 1);
                        } else if (kind == Kind::Command && f[1] == 0x36) {
                            fr[3] ^= 0x01;
                            otherData(fr, 4);
                        } else {
                            fr[1] ^= 0x01;
                            if (kind == Kind::Command) otherData(fr, 2);
                        }
                    }
                });
                break;
            case FaultKind::Short:
                touched([&](Piece& p) { p.cut = std::min(p.cut, size_t(ft.arg)); });
                break;
            case FaultKind::Noise:
                touched([&](Piece& p) { p.noise = std::min(p.noise + uint32_t(ft.arg), kMaxNoise); });
                break;
            case FaultKind::Echo:
                if (ft.module < 0) instead(Bytes(f, f + 15));
                else touched([&](Piece& p) { p.frames = {Bytes(f, f + 15)}; });
                break;
            case FaultKind::Delay:
                touched([&](Piece& p) { p.extraDelay = std::min(p.extraDelay + uint32_t(ft.arg), kMaxDelayMs); });
                break;
            case FaultKind::Endless:
                if (ft.module < 0) endless = true;
                else touched([](Piece& p) { p.endless = true; });
                break;
            case FaultKind::Late:
                if (ft.module < 0) late = true;
                else touched([](Piece& p) { p.late = true; });
                break;
            case FaultKind::OtherModule:
                // Another module's answer to the same request: its own data.
                if (kind == Kind::Vehicle)
                    touched([&](Piece& p) {
                        for (Bytes& fr : p.frames) {
                            fr[3] ^= 0x01;
                            otherData(fr, vehicleEcho(f[4], fr) + 1);
                        }
                    });
                break;
            case FaultKind::Pending:
                // A sender that answers: it says first that its answer is
                // pending, then sends it.
                if (kind == Kind::Vehicle)
                    touched([&](Piece& p) {
                        if (!p.frames.empty()) p.pendingMs = int(std::min<uint32_t>(uint32_t(std::max(p.pendingMs, 0) + ft.arg), kMaxDelayMs));
                    });
                break;
            }
        }
    }

    // The frames in the order sent: sender by sender, or, interleaved, each
    // sender's next frame in turn; frame i of them at the delay plus i gaps.
    // A sender that never stops sends its first frame again every gap.
    auto again = [&](const Reply& r) {
        Reply a = r;
        a.repeatMs = std::max<uint32_t>(sc_.gapMs, 1);
        a.delayMs = uint32_t(std::min<uint64_t>(uint64_t(r.delayMs) + a.repeatMs, UINT32_MAX));
        return a;
    };
    auto send = [&](bool held) {
        std::vector<size_t> counts(pieces.size());
        size_t most = 0;
        for (size_t k = 0; k < pieces.size(); ++k) {
            if ((late || pieces[k].late) != held) continue;
            counts[k] = pieces[k].endless ? std::min<size_t>(pieces[k].frames.size(), 1) : pieces[k].frames.size();
            most = std::max(most, counts[k]);
        }
        std::vector<std::pair<size_t, size_t>> order;  // piece, frame
        if (sc_.interleave) {
            for (size_t i = 0; i < most; ++i)
                for (size_t k = 0; k < pieces.size(); ++k)
                    if (i < counts[k]) order.push_back({k, i});
        } else {
            for (size_t k = 0; k < pieces.size(); ++k)
                for (size_t i = 0; i < counts[k]; ++i) order.push_back({k, i});
        }
        std::vector<Reply> out;
        for (size_t i = 0; i < order.size(); ++i) {
            const Piece& p = pieces[order[i].first];
            const Bytes& fr = p.frames[order[i].second];
            Reply r;
            uint64_t at = uint64_t(sc_.delayMs) + p.extraDelay + uint64_t(i) * sc_.gapMs;
            if (p.pendingMs >= 0) {
                // Its refusal with $78 at the frame's time, before its first frame.
                if (order[i].second == 0) {
                    const uint8_t module = p.module >= 0 ? uint8_t(p.module) : ecu();
                    out.push_back({uint32_t(std::min<uint64_t>(at, UINT32_MAX)), negativeFor(f, Kind::Vehicle, 0x78, module)});
                }
                at += uint64_t(p.pendingMs);
            }
            r.delayMs = uint32_t(std::min<uint64_t>(at, UINT32_MAX));
            for (uint32_t k = 0; k < p.noise; ++k) r.bytes.push_back(kNoise[k % sizeof kNoise]);
            r.bytes.insert(r.bytes.end(), fr.begin(), fr.begin() + long(std::min(p.cut, fr.size())));
            out.push_back(std::move(r));
            if (p.endless) out.push_back(again(out.back()));
        }
        if (endless && held == late && !out.empty()) {
            // The first frame over and over; the frames after it never come.
            out.resize(1);
            out.push_back(again(out.front()));
        }
        return out;
    };
    std::vector<Reply> replies = send(false);
    // Nothing is held back unless a fault made the answer, or a sender's, late.
    const bool anyLate = late || std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.late; });
    std::vector<Reply> held = anyLate ? send(true) : std::vector<Reply>{};
    // A reply held back comes now, as this request's; this one's is held
    // when it comes late.
    std::vector<Reply> out = std::move(late_);
    late_ = std::move(held);
    out.insert(out.end(), replies.begin(), replies.end());
    entry.replies = out;
    log_.push_back(std::move(entry));
    return out;
}

size_t Simulator::countRequests(const std::vector<uint8_t>& prefix) const {
    size_t n = 0;
    for (const auto& e : log_)
        if (prefix.size() <= 14 && std::equal(prefix.begin(), prefix.end(), e.request.begin() + 1)) ++n;
    return n;
}

size_t Simulator::countService(uint8_t service) const {
    size_t n = 0;
    for (const auto& e : log_)
        if (classify(e.request.data()) == Kind::Vehicle && e.request[4] == service) ++n;
    return n;
}

std::vector<std::array<uint8_t, 15>> FrameAssembler::feed(const uint8_t* data, size_t n) {
    std::vector<std::array<uint8_t, 15>> out;
    for (size_t i = 0; i < n; ++i) {
        if (count_ == 0 && data[i] != 0x01) continue;  // wait for a start byte
        buf_[count_++] = data[i];
        if (count_ == 15) {
            out.push_back(buf_);
            count_ = 0;
        }
    }
    return out;
}

bool forTheTool(const uint8_t* frame) {
    const Kind k = classify(frame);
    return k == Kind::Reset || k == Kind::Switch || k == Kind::Ident || k == Kind::KeepAlive;
}

RequestKind requestKind(const uint8_t* frame) {
    switch (classify(frame)) {
        case Kind::Invalid: return {RequestKind::Invalid, 0};
        case Kind::Reset: return {RequestKind::Reset, 0};
        case Kind::Switch: return {RequestKind::Switch, 0};
        case Kind::Ident: return {RequestKind::Ident, 0};
        case Kind::KeepAlive: return {RequestKind::KeepAlive, 0};
        case Kind::Command: return {RequestKind::Command, frame[1]};
        case Kind::Vehicle: return {RequestKind::Vehicle, frame[4]};
    }
    return {};
}

}  // namespace kxsim
