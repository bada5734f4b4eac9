// The simulator's own answers, request kind by request kind, and its faults.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/serial/clock.h"
#include "platform/serial/test_port.h"
#include "tools/kxsim/rig.h"
#include "tools/kxsim/sim.h"

using kxsim::Reply;
using kxsim::Simulator;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes frame(std::initializer_list<uint8_t> msg, uint8_t len, uint8_t c12, uint8_t c13) {
    Bytes f(15, 0);
    f[0] = 0x01;
    size_t i = 1;
    for (uint8_t b : msg) f[i++] = b;
    f[11] = len;
    f[12] = c12;
    f[13] = c13;
    f[14] = 0x04;
    return f;
}

const Bytes kIdent = frame({0x68, 0x6A, 0xF1, 0x01}, 0x05, 0x80, 0x00);
const Bytes kReset = frame({}, 0x00, 0x00, 0x04);
Bytes modeFrame(uint8_t service, uint8_t pid, uint8_t hdr = 0x68) {
    return frame({hdr, 0x6A, 0xF1, service, pid}, 0x05, 0x00, 0x00);
}
Bytes switchFrame(uint8_t fam) { return frame({fam}, 0x05, 0x00, 0x80); }
Bytes trialFrame(uint8_t fam) {
    return frame({fam, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00, 0x00, 0x80);
}
Bytes m22Frame(uint8_t hi, uint8_t lo) { return frame({0x6C, 0x10, 0xF1, 0x22, hi, lo, 0x01}, 0x07, 0x0F, 0x00); }
Bytes packetFrame(uint8_t d) { return frame({0x6C, 0x10, 0xF1, 0x2A, 0x01, d}, 0x06, 0x0F, 0x00); }
Bytes vinBlock(uint8_t n) { return frame({0x6C, 0x10, 0xF1, 0x3C, n}, 0x05, 0x0F, 0x00); }
Bytes cmd(uint8_t c, uint8_t a = 0, uint8_t b = 0, uint8_t len = 2) { return frame({c, a, b}, len, 0x07, 0x08); }

// All reply bytes of one request, the frames concatenated.
std::vector<Bytes> ask(Simulator& sim, const Bytes& req, uint64_t now = 0) {
    std::vector<Bytes> out;
    for (const Reply& r : sim.answer(req.data(), now)) out.push_back(r.bytes);
    return out;
}

Bytes one(Simulator& sim, const Bytes& req, uint64_t now = 0) {
    auto r = ask(sim, req, now);
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? Bytes() : r[0];
}

Simulator shipped(const std::string& name) { return Simulator(kxsim::loadScenario(kxsim::scenarioPath(name))); }

std::string hex(const uint8_t* b, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        s += buf;
    }
    return s;
}

// A reply in words: a whole frame as its message (as many bytes as its
// length byte says), anything else as its raw bytes; " again" when it
// repeats without end.
std::string text(const Reply& r) {
    const Bytes& f = r.bytes;
    std::string s;
    if (f.size() == 15 && f[0] == 0x01 && f[14] == 0x04 && f[11] <= 11) {
        s = hex(f.data() + 1, std::min<size_t>(f[11], 10));
        if (f[11] == 11) s += " " + hex(f.data() + 12, 1);
    } else {
        s = "raw " + hex(f.data(), f.size());
    }
    return r.repeatMs > 0 ? s + " again" : s;
}

std::vector<std::string> texts(const std::vector<Reply>& replies) {
    std::vector<std::string> out;
    for (const Reply& r : replies) out.push_back(text(r));
    return out;
}

std::vector<uint32_t> delays(const std::vector<Reply>& replies) {
    std::vector<uint32_t> out;
    for (const Reply& r : replies) out.push_back(r.delayMs);
    return out;
}

Bytes freezeFrame(uint8_t pid) { return frame({0x68, 0x6A, 0xF1, 0x02, pid}, 0x06, 0x00, 0x00); }
const Bytes kClear = frame({0x68, 0x6A, 0xF1, 0x04}, 0x04, 0x00, 0x00);
Bytes physicalFrame(uint8_t module, uint8_t service) { return frame({0x6C, module, 0xF1, service}, 0x04, 0x0F, 0x00); }

// An engine module 10 and a transmission module 18, each with codes of its
// own, a freeze frame and parameters; `vehicle` says which answer
// functional requests, in which order.
std::string twoModules(const std::string& vehicle) {
    return vehicle +
           "\n"
           "pid 0C 3200\n"
           "dtc stored P0301 P0420 P0171 P0174\n"
           "dtc pending P0128\n"
           "freeze P0301 0C=0x1F40\n"
           "mil on\n"
           "ecu 18 pid 0D 40\n"
           "ecu 18 pid 1F 300\n"
           "ecu 18 monitors 04 00 00\n"
           "ecu 18 dtc stored P0700 P0715\n"
           "ecu 18 dtc pending P0720\n"
           "ecu 18 freeze P0700 0D=40\n";
}

// The answers of the two modules of twoModules(), module 10's and 18's.
const char* const kE00 = "48 6B 10 41 00 80 10 00 00";  // PIDs 01, 0C
const char* const kT00 = "48 6B 18 41 00 80 08 00 02";  // PIDs 01, 0D, 1F
const char* const kE01 = "48 6B 10 41 01 84 07 65 00";  // MIL on, four codes
const char* const kT01 = "48 6B 18 41 01 02 04 00 00";  // MIL off, two codes
const char* const kE02 = "48 6B 10 42 02 00 03 01";
const char* const kT02 = "48 6B 18 42 02 00 07 00";
const char* const kE03a = "48 6B 10 43 03 01 04 20 01 71";
const char* const kE03b = "48 6B 10 43 01 74 00 00 00 00";
const char* const kT03 = "48 6B 18 43 07 00 07 15 00 00";
const char* const kE07 = "48 6B 10 47 01 28 00 00 00 00";
const char* const kT07 = "48 6B 18 47 07 20 00 00 00 00";

}  // namespace

TEST(KxsimScenario, ShippedScenariosLoad) {
    for (const char* name : {"default", "family2", "family3-command", "family3-plain", "kx12", "multiprotocol", "multiprotocol-switch", "silent", "two-modules",
                             "three-modules", "lacking-module", "silent-unsupported", "lamp-lacking", "low-module"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(kxsim::loadScenario(kxsim::scenarioPath(name)));
    }
}

TEST(KxsimScenario, ErrorsNameTheLine) {
    struct Case { const char* text; int line; };
    const Case cases[] = {
        {"tool model=12\nbogus 1\n", 2},
        {"\n\npid 0C ramp 1\n", 3},
        {"vin 1234\n", 1},
        {"dtc stored X0301\n", 1},
        {"fault pid 0C explode\n", 1},
        {"# ok\nvehicle family=4\n", 2},
        {"packet 03 bytes 1 2 3\n", 1},
        {"tool model=12 colour=red\n", 1},
        // Every count has its range: beyond it the line is refused.
        {"# noise\nfault all noise 200000000\n", 2},
        {"fault all noise 256\n", 1},
        {"\nfault all short 4294967295\n", 2},
        {"fault all short 15\n", 1},
        {"fault all delay 60001\n", 1},
        {"fault all pending 60001\n", 1},
        {"fault all pending\n", 1},
        {"fault pid 0C silence times=4294967295\n", 1},
        {"timing delay=5\ntiming gap=4294967296\n", 2},
        {"timing delay=60001\n", 1},
        {"pid 04 sine 1 2 period=86401\n", 1},
        {"pid 04 sine 1 2 period=inf\n", 1},
        // The modules that answer functional requests, and their own lines.
        {"vehicle modules=10 functional=18\n", 1},
        {"vehicle modules=10,18 functional=10,10\n", 1},
        {"vehicle modules=10,18 functional=10,\n", 1},
        {"vehicle modules=10,18 functional=18\nvehicle modules=10\n", 2},
        {"vehicle interleave=sometimes\n", 1},
        {"ecu 18 mil on\n", 1},
        {"vehicle modules=10,18\necu 18\n", 2},
        {"vehicle modules=10,18\necu 18 dtc module 18 P0100\n", 2},
        {"vehicle modules=10,18\necu 18 vin none\n", 2},
        {"vehicle modules=10,18\necu 18 pid 01 5\n", 2},
        {"vehicle modules=10,18\necu 18 pid 0D 1 colour=red\n", 2},
        {"vehicle modules=10,18\necu 18 mil on\nvehicle modules=18,10\n", 3},
        // What a module lacks: a service, or a PID of service $01 or $02.
        {"vehicle modules=10,18\necu 18 lacks\n", 2},
        {"vehicle modules=10,18\necu 18 lacks 3G\n", 2},
        {"vehicle modules=10,18\necu 18 lacks 100\n", 2},
        {"vehicle modules=10,18\necu 18 lacks 07 03.01\n", 2},
        {"vehicle modules=10,18\necu 18 lacks 01.100\n", 2},
        {"vehicle modules=10,18\necu 18 lacks 01.\n", 2},
        {"vehicle modules=10,18\necu 18 lacks .01\n", 2},
        {"vehicle modules=10,18\necu 18 lacks 07 times=1\n", 2},
        {"vehicle modules=10,18\necu 18 lacks 07 functional=refused\n", 2},
        {"vehicle modules=10,18\necu 28 lacks 07\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            kxsim::parseScenario(c.text, "t");
            ADD_FAILURE() << "accepted";
        } catch (const kxsim::ParseError& e) {
            EXPECT_EQ(e.line, c.line);
        }
    }
}

TEST(KxsimScenario, TroubleCodeTexts) {
    EXPECT_EQ(kxsim::parseDtc("P0300"), 0x0300);
    EXPECT_EQ(kxsim::parseDtc("C0123"), 0x4123);
    EXPECT_EQ(kxsim::parseDtc("B1234"), 0x9234);
    EXPECT_EQ(kxsim::parseDtc("U0100"), 0xC100);
    EXPECT_EQ(kxsim::parseDtc("P1A2F"), 0x1A2F);
    EXPECT_FALSE(kxsim::parseDtc("P4000"));
}

TEST(KxsimTool, IdentificationSwitchAndReset) {
    Simulator sim(kxsim::parseScenario("tool model=12 family=1 firmware=1.0.5 date=08/01/02\n"));
    EXPECT_EQ(one(sim, kIdent), Bytes({0x01, 1, 2, 8, 1, 1, 0, 5, 12, 0, 0, 0, 0, 0, 0x04}));
    ask(sim, switchFrame(2));
    EXPECT_EQ(sim.toolFamily(), 2);
    EXPECT_EQ(one(sim, kIdent)[1], 2);
    ask(sim, kReset);
    EXPECT_EQ(sim.toolFamily(), 1);

    sim.apply("tool switch=no");
    ask(sim, switchFrame(2));
    EXPECT_EQ(one(sim, kIdent)[1], 1);
}

TEST(KxsimTool, ProtocolTrialFindsTheVehicle) {
    Simulator sim = shipped("multiprotocol");
    EXPECT_EQ(one(sim, kIdent)[8], 123);
    EXPECT_EQ(one(sim, trialFrame(1)).size(), 15u);  // the tool acknowledges
    EXPECT_TRUE(ask(sim, modeFrame(0x01, 0x00)).empty());  // no family 1 vehicle
    ask(sim, trialFrame(2));
    Bytes r = one(sim, modeFrame(0x01, 0x00, 0x61));
    // The trial's test: byte 1 + 0x20 = 0x61, byte 2 = 0x6B, byte 4 = 0x41.
    EXPECT_EQ(r[1], 0x41);
    EXPECT_EQ(r[2], 0x6B);
    EXPECT_EQ(r[4], 0x41);

    // A family 1 vehicle with the command link answers commands only once
    // the tool is switched to family 3.
    Simulator sw = shipped("multiprotocol-switch");
    const Bytes vin28 = cmd(0x28, 0x00, 0x62, 3);
    EXPECT_TRUE(ask(sw, vin28).empty());
    EXPECT_TRUE(ask(sw, vinBlock(1)).empty());  // unsupported=silence
    ask(sw, switchFrame(3));
    EXPECT_EQ(one(sw, vin28)[4], '2');
    EXPECT_TRUE(ask(sw, modeFrame(0x01, 0x00)).empty());
}

TEST(KxsimTool, NoToolAndSilentVehicle) {
    Simulator none(kxsim::parseScenario("tool none\n"));
    EXPECT_TRUE(ask(none, kIdent).empty());
    Simulator silent = shipped("silent");
    EXPECT_EQ(one(silent, kIdent)[0], 0x01);
    EXPECT_TRUE(ask(silent, modeFrame(0x01, 0x00)).empty());
    EXPECT_TRUE(ask(silent, m22Frame(0x00, 0x04)).empty());
    EXPECT_TRUE(ask(silent, modeFrame(0x03, 0x00)).empty());
}

TEST(KxsimMode01, BitmapValuesAndMil) {
    Simulator sim(kxsim::parseScenario(
        "pid 04 100\npid 0C ramp 1000 3000 period=10\npid 14 sine 20 180\npid 21 5\n"
        "monitors 07 65 00\ndtc stored P0301 P0420\nmil on\n"));
    Bytes bm = one(sim, modeFrame(0x01, 0x00));
    EXPECT_EQ(bm[4], 0x41);
    EXPECT_EQ(bm[5], 0x00);
    // PIDs 01, 04 | 0C | 14 | next bitmap; length 3 + 2 + 4.
    EXPECT_EQ(Bytes(bm.begin() + 6, bm.begin() + 10), Bytes({0x90, 0x10, 0x10, 0x01}));
    EXPECT_EQ(bm[11], 9);

    Bytes mil = one(sim, modeFrame(0x01, 0x01));
    EXPECT_EQ(Bytes(mil.begin() + 6, mil.begin() + 10), Bytes({0x82, 0x07, 0x65, 0x00}));

    Bytes load = one(sim, modeFrame(0x01, 0x04));
    EXPECT_EQ(load[6], 100);
    EXPECT_EQ(load[11], 6);
    // Engine speed ramps: low at 0 s, high at half the period, two bytes.
    Bytes rpm0 = one(sim, modeFrame(0x01, 0x0C), 0);
    Bytes rpm5 = one(sim, modeFrame(0x01, 0x0C), 5000);
    EXPECT_EQ(rpm0[6] * 256 + rpm0[7], 1000);
    EXPECT_EQ(rpm5[6] * 256 + rpm5[7], 3000);
    EXPECT_EQ(rpm5[11], 7);
    // O2 sensor: voltage in A, trim not used.
    Bytes o2 = one(sim, modeFrame(0x01, 0x14), 0);
    EXPECT_EQ(o2[6], 20);
    EXPECT_EQ(o2[7], 0xFF);
    // Unsupported PID: negative reply, response code in byte 9.
    Bytes neg = one(sim, modeFrame(0x01, 0x0D));
    EXPECT_EQ(neg[4], 0x7F);
    EXPECT_EQ(neg[9], 0x12);
}

TEST(KxsimVin, BlocksPacketsAndCommand28) {
    const std::string vin = "1G1JC5444R7252367";
    // Read back the way the host takes the characters.
    auto take = [](const Bytes& r, std::initializer_list<int> pos) {
        std::string s;
        for (int p : pos) s += char(r[size_t(p)]);
        return s;
    };
    Simulator blocks(kxsim::parseScenario("vin " + vin + " via=3c\n"));
    std::string got = take(one(blocks, vinBlock(1)), {7, 8, 9, 10, 12}) +
                      take(one(blocks, vinBlock(2)), {6, 7, 8, 9, 10, 12}) +
                      take(one(blocks, vinBlock(3)), {6, 7, 8, 9, 10, 12});
    EXPECT_EQ(got, vin);
    EXPECT_EQ(one(blocks, packetFrame(0x42))[4], 0x7F);  // not in packets

    Simulator packets(kxsim::parseScenario("vin " + vin + " via=6b\n"));
    got = take(one(packets, packetFrame(0x6B)), {6, 7, 8, 9, 10, 12}) +
          take(one(packets, packetFrame(0x6C)), {6, 7, 8, 9, 10, 12}) +
          take(one(packets, packetFrame(0x6D)), {6, 7, 8, 9, 10});
    EXPECT_EQ(got, vin);

    Simulator f3 = shipped("family3-command");
    got.clear();
    for (uint8_t x = 0x62; x <= 0x72; ++x) {
        Bytes r = one(f3, cmd(0x28, 0x00, x, 3));
        EXPECT_EQ(Bytes(r.begin() + 1, r.begin() + 4), Bytes({0x28, 0x00, x}));
        got += char(r[4]);
    }
    EXPECT_EQ(got, "1C3EL46X5SN123456");
    // The plain link never answers the command link.
    Simulator plain = shipped("family3-plain");
    EXPECT_TRUE(ask(plain, cmd(0x28, 0x00, 0x62, 3)).empty());
}

TEST(KxsimEnhanced, Mode22AndDataPackets) {
    Simulator sim(kxsim::parseScenario(
        "m22 1234 0x1F40 size=3\nm22 0005 130\npacket 03 bytes 10 00 0E 00 00 AB\npacket 03.0 4096 size=2\n"));
    Bytes r = one(sim, m22Frame(0x12, 0x34));
    EXPECT_EQ(r[4], 0x62);
    EXPECT_EQ(r[5], 0x12);
    EXPECT_EQ(r[6], 0x34);
    EXPECT_EQ(r[11], 9);
    EXPECT_EQ((r[7] << 16) | (r[8] << 8) | r[9], 0x1F40);
    EXPECT_EQ(one(sim, m22Frame(0x00, 0x05))[11], 7);
    Bytes neg = one(sim, m22Frame(0x00, 0x06));
    EXPECT_EQ(neg[4], 0x7F);
    EXPECT_EQ(neg[9], 0x31);

    Bytes p = one(sim, packetFrame(0x03));
    EXPECT_EQ(p[4], 0x6A);
    EXPECT_EQ(p[5], 0x03);
    EXPECT_EQ(Bytes(p.begin() + 6, p.begin() + 11), Bytes({0x10, 0x00, 0x0E, 0x00, 0x00}));
    EXPECT_EQ(p[11], 11);
    EXPECT_EQ(p[12], 0xAB);  // position 5
}

TEST(KxsimCodes, StoredPendingFreezeAndClear) {
    Simulator sim = shipped("default");
    // Four stored codes: three to a frame, the rest of the second frame zeros.
    auto s = ask(sim, modeFrame(0x03, 0x00));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0][4], 0x43);
    EXPECT_EQ(Bytes(s[0].begin() + 5, s[0].begin() + 11), Bytes({0x03, 0x01, 0x04, 0x20, 0x01, 0x33}));
    EXPECT_EQ(s[1][4], 0x43);
    EXPECT_EQ(Bytes(s[1].begin() + 5, s[1].begin() + 11), Bytes({0x04, 0x42, 0x00, 0x00, 0x00, 0x00}));
    Bytes p = one(sim, modeFrame(0x07, 0x00));
    EXPECT_EQ(Bytes(p.begin() + 4, p.begin() + 7), Bytes({0x47, 0x01, 0x71}));

    Bytes code = one(sim, frame({0x68, 0x6A, 0xF1, 0x02, 0x02}, 0x06, 0x00, 0x00));
    EXPECT_EQ(code[5], 0x02);
    EXPECT_EQ(code[7], 0x03);
    EXPECT_EQ(code[8], 0x01);
    Bytes bm = one(sim, frame({0x68, 0x6A, 0xF1, 0x02, 0x00}, 0x06, 0x00, 0x00));
    EXPECT_EQ(bm[7], 0x5E);  // PIDs 02 (the code), 04 to 07
    Bytes rpm = one(sim, frame({0x68, 0x6A, 0xF1, 0x02, 0x0C}, 0x06, 0x00, 0x00));
    EXPECT_EQ(rpm[11], 8);
    EXPECT_EQ(rpm[7] * 256 + rpm[8], 0x1F40);

    EXPECT_EQ(one(sim, modeFrame(0x01, 0x01))[6] & 0x80, 0x80);
    Bytes ack = one(sim, frame({0x68, 0x6A, 0xF1, 0x04}, 0x04, 0x00, 0x00));
    EXPECT_EQ(ack[4], 0x44);
    EXPECT_EQ(one(sim, modeFrame(0x01, 0x01))[6], 0x00);
    Bytes none = one(sim, modeFrame(0x03, 0x00));
    EXPECT_EQ(Bytes(none.begin() + 5, none.begin() + 11), Bytes(6, 0x00));
    Bytes nocode = one(sim, frame({0x68, 0x6A, 0xF1, 0x02, 0x02}, 0x06, 0x00, 0x00));
    EXPECT_EQ(nocode[7] | nocode[8], 0);
}

TEST(KxsimCodes, FailureRecordsAndModuleCodes) {
    Simulator sim = shipped("kx12");
    auto req = [](uint8_t m, uint8_t r) { return frame({0x6C, m, 0xF1, 0x12, r, 0xFF, 0xFF}, 0x07, 0x0F, 0x00); };
    auto frames = ask(sim, req(0x10, 0));
    ASSERT_EQ(frames.size(), 5u);  // opening frame, three parameters, closing frame
    EXPECT_EQ(frames[1][6] * 256 + frames[1][7], 0x000C);
    EXPECT_EQ(frames[1][11], 9);  // two data bytes
    EXPECT_EQ(frames[1][8] * 256 + frames[1][9], 0x1F40);
    EXPECT_EQ(Bytes(frames[4].begin() + 6, frames[4].begin() + 10), Bytes({0x00, 0x02, 0x03, 0x00}));
    EXPECT_EQ(one(sim, req(0x10, 1))[4], 0x7F);  // no record 1
    EXPECT_TRUE(ask(sim, req(0x40, 0)).empty());  // no such module

    Bytes m = one(sim, frame({0x6C, 0x28, 0xF1, 0x13}, 0x04, 0x0F, 0x00));
    EXPECT_EQ(Bytes(m.begin() + 1, m.begin() + 7), Bytes({0x6C, 0xF1, 0x28, 0x53, 0x40, 0x35}));
}

// Every module that answers functional requests sends its own answer, in
// the order the vehicle line gives, one module's frames after another's or
// interleaved; each is silent to what it lacks, where the first module
// refuses it; a module without lines of its own has nothing to tell.
TEST(KxsimModules, EachModuleAnswersFunctionalRequests) {
    const char* const first10 = "vehicle modules=10,18 functional=10,18";
    const char* const first18 = "vehicle modules=10,18 functional=18,10";
    const char* const mixed10 = "vehicle modules=10,18 functional=10,18 interleave=yes";
    const char* const mixed18 = "vehicle modules=10,18 functional=18,10 interleave=yes";
    struct Case {
        const char* vehicle;
        Bytes request;
        std::vector<std::string> replies;
    };
    const Case cases[] = {
        {first10, modeFrame(0x01, 0x00), {kE00, kT00}},
        {first18, modeFrame(0x01, 0x00), {kT00, kE00}},
        {first10, modeFrame(0x01, 0x01), {kE01, kT01}},
        {first18, modeFrame(0x01, 0x01), {kT01, kE01}},
        {first10, freezeFrame(0x02), {kE02, kT02}},
        {first18, freezeFrame(0x02), {kT02, kE02}},
        {first10, modeFrame(0x07, 0x00), {kE07, kT07}},
        {first18, modeFrame(0x07, 0x00), {kT07, kE07}},
        {mixed18, modeFrame(0x07, 0x00), {kT07, kE07}},
        {first10, modeFrame(0x03, 0x00), {kE03a, kE03b, kT03}},
        {first18, modeFrame(0x03, 0x00), {kT03, kE03a, kE03b}},
        {mixed10, modeFrame(0x03, 0x00), {kE03a, kT03, kE03b}},
        {mixed18, modeFrame(0x03, 0x00), {kT03, kE03a, kE03b}},
        {first10, freezeFrame(0x00), {"48 6B 10 42 00 00 40 10 00 00", "48 6B 18 42 00 00 40 08 00 00"}},
        // What one of them lacks: the engine module refuses it, module 18 is
        // silent; module 18 has no PID above $20, so no second bitmap.
        {first10, modeFrame(0x01, 0x0C), {"48 6B 10 41 0C 0C 80"}},
        {first10, modeFrame(0x01, 0x0D), {"48 6B 10 7F 01 0D 00 00 12", "48 6B 18 41 0D 28"}},
        {first18, modeFrame(0x01, 0x1F), {"48 6B 18 41 1F 01 2C", "48 6B 10 7F 01 1F 00 00 12"}},
        {first10, modeFrame(0x01, 0x20), {"48 6B 10 41 20 00 00 00 00"}},
        {first10, freezeFrame(0x0C), {"48 6B 10 42 0C 00 1F 40"}},
        {first10, freezeFrame(0x0D), {"48 6B 10 7F 02 0D 00 00 12", "48 6B 18 42 0D 00 28"}},
        {"vehicle modules=10,18 functional=10,18 unsupported=silence", modeFrame(0x01, 0x0D), {"48 6B 18 41 0D 28"}},
        // Module 18 alone; and physical requests to it: its own codes, a
        // refusal of what it lacks.
        {"vehicle modules=10,18 functional=18", modeFrame(0x01, 0x01), {kT01}},
        {first10, physicalFrame(0x18, 0x03), {"6C F1 18 43 07 00 07 15 00 00"}},
        {first10, frame({0x6C, 0x18, 0xF1, 0x01, 0x0C}, 0x05, 0x0F, 0x00), {"6C F1 18 7F 01 0C 00 00 12"}},
        // Module 28 has no lines of its own; module 18 answers no
        // functional request here.
        {"vehicle modules=10,18,28 functional=10,28", modeFrame(0x01, 0x00), {kE00, "48 6B 28 41 00 80 00 00 00"}},
        {"vehicle modules=10,18,28 functional=10,28", modeFrame(0x01, 0x01), {kE01, "48 6B 28 41 01 00 00 00 00"}},
        {"vehicle modules=10,18,28 functional=10,28", freezeFrame(0x02), {kE02, "48 6B 28 42 02 00 00 00"}},
        {"vehicle modules=10,18,28 functional=10,28", modeFrame(0x03, 0x00),
         {kE03a, kE03b, "48 6B 28 43 00 00 00 00 00 00"}},
        {"vehicle modules=10,18,28 functional=10,28", modeFrame(0x01, 0x0D), {"48 6B 10 7F 01 0D 00 00 12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vehicle) + " / " + hex(c.request.data() + 1, 5));
        Simulator sim(kxsim::parseScenario(twoModules(c.vehicle)));
        const auto replies = sim.answer(c.request.data(), 0);
        EXPECT_EQ(texts(replies), c.replies);
        // Frame i of the whole answer comes at the delay plus i gaps.
        for (size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i].delayMs, 5u + 8u * i) << i;
    }
}

// A fault aimed at one module takes or changes its frames of a functional
// answer, and leaves the other module's; a fault aimed at no module takes
// the whole answer as before.
TEST(KxsimModules, AModuleFaultTouchesItsFramesOfAFunctionalAnswer) {
    struct Case {
        const char* fault;
        std::vector<std::string> replies;
        std::vector<uint32_t> delays;  // empty: the delay plus i gaps
    };
    const Case cases[] = {
        {"fault service 03 silence module=18", {kE03a, kE03b}, {}},
        {"fault service 03 silence module=10", {kT03}, {}},
        {"fault service 03 negative 22 module=18", {"48 6B 18 7F 03 00 00 00 22", kE03a, kE03b}, {}},
        {"fault service 03 negative 22 module=10", {kT03, "48 6B 10 7F 03 00 00 00 22"}, {}},
        {"fault service 03 wrong-echo module=10",
         {kT03, "48 6B 10 42 59 5B 5E 7A 5B 2B", "48 6B 10 42 5B 2E 5A 5A 5A 5A"}, {}},
        {"fault service 03 other-module module=18", {"48 6B 19 43 5D 5A 5D 4F 5A 5A", kE03a, kE03b}, {}},
        {"fault service 03 short 9 module=18", {"raw 01 48 6B 18 43 07 00 07 15", kE03a, kE03b}, {}},
        {"fault service 03 noise 2 module=10",
         {kT03, "raw AA 55 01 48 6B 10 43 03 01 04 20 01 71 0A 00 00 04",
          "raw AA 55 01 48 6B 10 43 01 74 00 00 00 00 0A 00 00 04"},
         {}},
        {"fault service 03 delay 100 module=10", {kT03, kE03a, kE03b}, {5, 113, 121}},
        {"fault service 03 endless module=10", {kT03, kE03a, std::string(kE03a) + " again"}, {5, 13, 21}},
        // A refusal with $78 at the module's time, its frames the pending time after.
        {"fault service 03 pending 1000 module=10", {kT03, "48 6B 10 7F 03 00 00 00 78", kE03a, kE03b},
         {5, 13, 1013, 1021}},
        {"fault service 03 pending 1000 module=18", {"48 6B 18 7F 03 00 00 00 78", kT03, kE03a, kE03b},
         {5, 1005, 13, 21}},
        {"fault service 03 pending 0 module=18", {"48 6B 18 7F 03 00 00 00 78", kT03, kE03a, kE03b},
         {5, 5, 13, 21}},
        {"fault service 03 silence module=18\nfault service 03 pending 1000 module=18", {kE03a, kE03b}, {}},
        {"fault service 03 silence module=28", {kT03, kE03a, kE03b}, {}},  // no such module
        {"fault service 07 silence module=18", {kT03, kE03a, kE03b}, {}},  // another service
        // Without module=: the whole answer.
        {"fault service 03 silence", {}, {}},
        {"fault service 03 negative 22", {"48 6B 18 7F 03 00 00 00 22"}, {}},
        {"fault service 03 delay 100", {kT03, kE03a, kE03b}, {105, 113, 121}},
        {"fault service 03 endless", {kT03, std::string(kT03) + " again"}, {5, 13}},
        {"fault service 03 pending 500",
         {"48 6B 18 7F 03 00 00 00 78", kT03, "48 6B 10 7F 03 00 00 00 78", kE03a, kE03b}, {5, 505, 13, 513, 521}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Simulator sim(kxsim::parseScenario(twoModules("vehicle modules=10,18 functional=18,10")));
        std::istringstream lines(c.fault);
        for (std::string line; std::getline(lines, line);) sim.apply(line);
        const auto replies = sim.answer(modeFrame(0x03, 0x00).data(), 0);
        EXPECT_EQ(texts(replies), c.replies);
        std::vector<uint32_t> want = c.delays;
        if (want.empty())
            for (size_t i = 0; i < replies.size(); ++i) want.push_back(uint32_t(5 + 8 * i));
        EXPECT_EQ(delays(replies), want);
    }
}

// A module's late frames come with the next request; after= and times= count
// the requests that reach the module: the functional ones it answers and
// those sent to it.
TEST(KxsimModules, AModuleFaultCountsTheRequestsThatReachIt) {
    Simulator sim(kxsim::parseScenario(twoModules("vehicle modules=10,18 functional=18,10")));
    sim.apply("fault service 03 late module=18 times=1");
    EXPECT_EQ(texts(sim.answer(modeFrame(0x03, 0x00).data(), 0)), (std::vector<std::string>{kE03a, kE03b}));
    auto next = sim.answer(modeFrame(0x07, 0x00).data(), 100);
    EXPECT_EQ(texts(next), (std::vector<std::string>{kT03, kT07, kE07}));
    EXPECT_EQ(delays(next), (std::vector<uint32_t>{5, 5, 13}));

    sim.apply("fault service 03 silence module=18 after=2 times=1");
    const std::vector<std::string> whole{kT03, kE03a, kE03b}, engine{kE03a, kE03b};
    EXPECT_EQ(texts(sim.answer(physicalFrame(0x10, 0x03).data(), 0)).size(), 2u);  // not to 18: not counted
    EXPECT_EQ(texts(sim.answer(physicalFrame(0x18, 0x03).data(), 0)).size(), 1u);
    EXPECT_EQ(texts(sim.answer(modeFrame(0x03, 0x00).data(), 0)), whole);
    EXPECT_EQ(texts(sim.answer(modeFrame(0x03, 0x00).data(), 0)), engine);
    EXPECT_EQ(texts(sim.answer(modeFrame(0x03, 0x00).data(), 0)), whole);
}

// A clear clears the codes, freeze frame and lamp of the module that carries
// it out: every answering module for a functional one, the module named for
// a physical one; a module that refuses it, or lacks it, keeps its own, its
// failure records and its module code list among them.
TEST(KxsimModules, AClearClearsTheModulesThatCarryItOut) {
    const std::string records = "dtc module 10 P0507\ndtc module 18 P0700\nfailure 10 0 P0301\nfailure 18 0 P0700\n";
    for (const char* keeping : {"fault service 04 negative 22 module=18 times=1", "ecu 18 lacks 04"}) {
        SCOPED_TRACE(keeping);
        Simulator sim(kxsim::parseScenario(twoModules("vehicle modules=10,18 functional=10,18") + records));
        sim.apply(keeping);
        sim.answer(kClear.data(), 0);
        EXPECT_TRUE(sim.scenario().moduleData(0x10).stored.empty());
        EXPECT_EQ(sim.scenario().moduleData(0x18).stored.size(), 2u);
        ASSERT_EQ(sim.scenario().failures.size(), 1u);
        EXPECT_EQ(sim.scenario().failures[0].module, 0x18);
        EXPECT_EQ(sim.scenario().moduleCodes, (std::map<uint8_t, std::vector<uint16_t>>{{0x18, {0x0700}}}));
    }
    Simulator sim(kxsim::parseScenario(twoModules("vehicle modules=10,18 functional=10,18")));
    sim.apply("fault service 04 negative 22 module=18 times=1");
    EXPECT_EQ(texts(sim.answer(kClear.data(), 0)),
              (std::vector<std::string>{"48 6B 10 44", "48 6B 18 7F 04 00 00 00 22"}));
    EXPECT_TRUE(sim.scenario().moduleData(0x10).stored.empty());
    EXPECT_FALSE(sim.scenario().moduleData(0x10).mil);
    EXPECT_EQ(sim.scenario().moduleData(0x18).stored.size(), 2u);
    EXPECT_EQ(texts(sim.answer(kClear.data(), 0)), (std::vector<std::string>{"48 6B 10 44", "48 6B 18 44"}));
    EXPECT_EQ(texts(sim.answer(modeFrame(0x03, 0x00).data(), 0)),
              (std::vector<std::string>{"48 6B 10 43 00 00 00 00 00 00", "48 6B 18 43 00 00 00 00 00 00"}));
    EXPECT_EQ(texts(sim.answer(modeFrame(0x07, 0x00).data(), 0)),
              (std::vector<std::string>{"48 6B 10 47 00 00 00 00 00 00", "48 6B 18 47 00 00 00 00 00 00"}));
    EXPECT_EQ(texts(sim.answer(freezeFrame(0x02).data(), 0)),
              (std::vector<std::string>{"48 6B 10 42 02 00 00 00", "48 6B 18 42 02 00 00 00"}));
    EXPECT_EQ(texts(sim.answer(modeFrame(0x01, 0x01).data(), 0)),
              (std::vector<std::string>{"48 6B 10 41 01 00 07 65 00", "48 6B 18 41 01 00 04 00 00"}));

    // A module whose answer is pending carries the clear out.
    Simulator pending(kxsim::parseScenario(twoModules("vehicle modules=10,18 functional=10,18")));
    pending.apply("fault service 04 pending 200 module=18");
    const auto replies = pending.answer(kClear.data(), 0);
    EXPECT_EQ(texts(replies), (std::vector<std::string>{"48 6B 10 44", "48 6B 18 7F 04 00 00 00 78", "48 6B 18 44"}));
    EXPECT_EQ(delays(replies), (std::vector<uint32_t>{5, 13, 213}));
    EXPECT_TRUE(pending.scenario().moduleData(0x18).stored.empty());

    Simulator one(kxsim::parseScenario(twoModules("vehicle modules=10,18 functional=10,18")));
    EXPECT_EQ(texts(one.answer(physicalFrame(0x18, 0x14).data(), 0)), (std::vector<std::string>{"6C F1 18 54"}));
    const kxsim::ModuleData engine = one.scenario().moduleData(0x10), gearbox = one.scenario().moduleData(0x18);
    EXPECT_EQ(engine.stored.size(), 4u);
    EXPECT_TRUE(engine.mil);
    EXPECT_TRUE(engine.freeze.has_value());
    EXPECT_TRUE(gearbox.stored.empty());
    EXPECT_TRUE(gearbox.pending.empty());
    EXPECT_FALSE(gearbox.freeze.has_value());
}

// What a car holds for each module that answers functional requests, as its
// scenario says: the lines without `ecu` (or `ecu` of the first module) are
// the first module's.
TEST(KxsimModules, EachModulesOwnData) {
    kxsim::Scenario s = kxsim::parseScenario(twoModules("vehicle modules=10,18 functional=18,10") +
                                             "ecu 10 dtc pending P0100 P0101\n");
    EXPECT_EQ(s.functionalModules(), (std::vector<uint8_t>{0x18, 0x10}));
    const kxsim::ModuleData engine = s.moduleData(0x10), gearbox = s.moduleData(0x18);
    EXPECT_EQ(engine.stored, (std::vector<uint16_t>{0x0301, 0x0420, 0x0171, 0x0174}));
    EXPECT_EQ(engine.pending, (std::vector<uint16_t>{0x0100, 0x0101}));
    EXPECT_EQ(s.pending, engine.pending);
    EXPECT_TRUE(engine.mil);
    EXPECT_EQ(engine.freeze->code, 0x0301);
    EXPECT_EQ(gearbox.stored, (std::vector<uint16_t>{0x0700, 0x0715}));
    EXPECT_EQ(gearbox.pending, (std::vector<uint16_t>{0x0720}));
    EXPECT_FALSE(gearbox.mil);
    EXPECT_EQ(gearbox.freeze->pids, (std::map<uint8_t, uint32_t>{{0x0D, 40}}));
    EXPECT_EQ(gearbox.monitors, (std::array<uint8_t, 3>{0x04, 0x00, 0x00}));
    EXPECT_EQ(gearbox.pids.count(0x1F), 1u);
    EXPECT_TRUE(s.moduleData(0x28).stored.empty());

    // The shipped cars: the default car's engine module answers alone; the
    // two-module car's modules each hold codes of both kinds and a freeze
    // frame, the lamp on in one of them.
    EXPECT_EQ(kxsim::loadScenario(kxsim::scenarioPath("default")).functionalModules(), std::vector<uint8_t>{0x10});
    const kxsim::Scenario two = kxsim::loadScenario(kxsim::scenarioPath("two-modules"));
    ASSERT_EQ(two.functionalModules(), (std::vector<uint8_t>{0x18, 0x10}));
    for (uint8_t m : two.functionalModules()) {
        SCOPED_TRACE(int(m));
        EXPECT_FALSE(two.moduleData(m).stored.empty());
        EXPECT_FALSE(two.moduleData(m).pending.empty());
        EXPECT_TRUE(two.moduleData(m).freeze.has_value());
    }
    EXPECT_NE(two.moduleData(0x10).mil, two.moduleData(0x18).mil);
    EXPECT_GT(two.moduleData(0x10).stored.size(), 3u) << "two frames";
}

// The shipped cars of several modules that all answer functional requests:
// three in an order other than their addresses', their lamps not all alike;
// a second module silent to what it lacks while the engine module answers;
// a car silent to whatever it does not hold, with a failure record in each
// module.
TEST(KxsimModules, TheShippedCarsOfSeveralModules) {
    const kxsim::Scenario three = kxsim::loadScenario(kxsim::scenarioPath("three-modules"));
    ASSERT_EQ(three.functionalModules(), (std::vector<uint8_t>{0x28, 0x10, 0x18}));
    int lamps = 0;
    for (uint8_t m : three.functionalModules()) {
        SCOPED_TRACE(int(m));
        EXPECT_FALSE(three.moduleData(m).stored.empty());
        EXPECT_FALSE(three.moduleData(m).pending.empty());
        EXPECT_TRUE(three.moduleData(m).freeze.has_value());
        EXPECT_TRUE(three.moduleData(m).pids.count(0x0D));
        lamps += three.moduleData(m).mil;
    }
    EXPECT_EQ(lamps, 1);

    Simulator lacking = shipped("lacking-module");
    EXPECT_EQ(texts(lacking.answer(modeFrame(0x07, 0x00).data(), 0)),
              (std::vector<std::string>{"48 6B 10 47 01 28 00 00 00 00"}));
    for (const Bytes& request : {modeFrame(0x01, 0x01), freezeFrame(0x02)}) {
        const auto replies = lacking.answer(request.data(), 0);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].bytes[3], 0x10);
    }
    EXPECT_EQ(lacking.answer(modeFrame(0x03, 0x00).data(), 0).size(), 3u) << "two frames and one";

    Simulator silent = shipped("silent-unsupported");
    EXPECT_EQ(silent.scenario().functionalModules(), (std::vector<uint8_t>{0x10, 0x18}));
    for (uint8_t m : {0x10, 0x18}) {
        SCOPED_TRACE(int(m));
        const Bytes record0 = frame({0x6C, m, 0xF1, 0x12, 0x00}, 0x05, 0x0F, 0x00);
        const Bytes record1 = frame({0x6C, m, 0xF1, 0x12, 0x01}, 0x05, 0x0F, 0x00);
        EXPECT_FALSE(silent.answer(record0.data(), 0).empty());
        EXPECT_TRUE(silent.answer(record1.data(), 0).empty());
    }
    EXPECT_EQ(texts(silent.answer(modeFrame(0x01, 0x0A).data(), 0)), (std::vector<std::string>{"48 6B 18 41 0A 78"}));
}

// A module that lacks a service, or a PID of service $01 or $02, is silent
// to such a functional request whatever it holds, and the other module
// answers; sent to it, the request is refused (a service with $11, a PID
// with $12), or met with silence where the car is silent for what it lacks.
// With functional=negative a functional request for it is refused too. The
// first module may lack something too; a lacked clear clears nothing.
TEST(KxsimModules, AModuleLacksWhatItIsSaidToLack) {
    const std::string vehicle = "vehicle modules=10,18 functional=18,10";
    const std::string lacks = "ecu 18 lacks 07 01.01 02.02\n";
    struct Case {
        std::string scenario;
        Bytes request;
        std::vector<std::string> replies;
    };
    const Case cases[] = {
        {lacks, modeFrame(0x07, 0x00), {kE07}},
        {lacks, modeFrame(0x01, 0x01), {kE01}},
        {lacks, freezeFrame(0x02), {kE02}},
        // What it does not lack: another PID of the same services, another
        // service. Its support bitmaps leave out what it lacks (PID $01 of
        // service $01, PID $02 of service $02), as a sound module's do.
        {lacks, modeFrame(0x01, 0x00), {"48 6B 18 41 00 00 08 00 02", kE00}},
        {lacks, freezeFrame(0x00), {"48 6B 18 42 00 00 00 08 00 00", "48 6B 10 42 00 00 40 10 00 00"}},
        {lacks, modeFrame(0x03, 0x00), {kT03, kE03a, kE03b}},
        {lacks, physicalFrame(0x18, 0x03), {"6C F1 18 43 07 00 07 15 00 00"}},
        // Sent to it: refused, or silent where the car is silent for what it lacks.
        {lacks, physicalFrame(0x18, 0x07), {"6C F1 18 7F 07 00 00 00 11"}},
        {lacks, frame({0x6C, 0x18, 0xF1, 0x01, 0x01}, 0x05, 0x0F, 0x00), {"6C F1 18 7F 01 01 00 00 12"}},
        {lacks + "vehicle unsupported=silence\n", physicalFrame(0x18, 0x07), {}},
        // The engine module lacking its stored codes, and the clear.
        {"ecu 10 lacks 03 04\n", modeFrame(0x03, 0x00), {kT03}},
        {"ecu 10 lacks 03 04\n", physicalFrame(0x10, 0x03), {"6C F1 10 7F 03 00 00 00 11"}},
        {"ecu 10 lacks 03 04\n", kClear, {"48 6B 18 44"}},
        // functional=negative: a functional request for what it lacks
        // refused as a physical one is.
        {"ecu 18 lacks 07 01.01 functional=negative\n", modeFrame(0x01, 0x01), {"48 6B 18 7F 01 01 00 00 12", kE01}},
        {"ecu 18 lacks 07 01.01 functional=negative\n", modeFrame(0x07, 0x00), {"48 6B 18 7F 07 00 00 00 11", kE07}},
        {"ecu 18 lacks 07 functional=silence\n", modeFrame(0x07, 0x00), {kE07}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario + " / " + hex(c.request.data() + 1, 5));
        Simulator sim(kxsim::parseScenario(twoModules(vehicle) + c.scenario));
        EXPECT_EQ(texts(sim.answer(c.request.data(), 0)), c.replies);
    }
    Simulator sim(kxsim::parseScenario(twoModules(vehicle) + "ecu 10 lacks 04\n"));
    sim.answer(kClear.data(), 0);
    EXPECT_EQ(sim.scenario().moduleData(0x10).stored.size(), 4u);
    EXPECT_TRUE(sim.scenario().moduleData(0x18).stored.empty());
    EXPECT_TRUE(sim.scenario().lacks(0x10, 0x04, 0x00));
    EXPECT_TRUE(sim.scenario().lacksService(0x10, 0x04));
    EXPECT_FALSE(sim.scenario().lacks(0x18, 0x04, 0x00));
}

// Module 18 of the default car answers physical requests only: every frame
// of a functional answer is the engine module's.
TEST(KxsimModules, TheDefaultCarsEngineModuleAnswersAlone) {
    Simulator sim = shipped("default");
    for (const Bytes& request : {modeFrame(0x01, 0x00), modeFrame(0x01, 0x01), modeFrame(0x01, 0x0D), freezeFrame(0x00),
                                 freezeFrame(0x02), freezeFrame(0x0C), modeFrame(0x03, 0x00), modeFrame(0x07, 0x00),
                                 modeFrame(0x01, 0x08), kClear}) {
        SCOPED_TRACE(hex(request.data() + 1, 5));
        const auto replies = sim.answer(request.data(), 0);
        EXPECT_FALSE(replies.empty());
        for (const Reply& r : replies) EXPECT_EQ(r.bytes[3], 0x10);
    }
}

TEST(KxsimFamily3, CommandLink) {
    Simulator sim = shipped("family3-command");
    Bytes c14 = one(sim, cmd(0x14, 0x0A));
    EXPECT_EQ(c14[1], 0x14);
    EXPECT_EQ(c14[3], 227);
    EXPECT_NE(c14[11], 2);
    Bytes c22 = one(sim, cmd(0x22, 0x03));
    EXPECT_EQ(c22[3] * 256 + c22[4], 6000);
    EXPECT_EQ(one(sim, cmd(0x22, 0x09))[11], 2);  // refused
    EXPECT_EQ(one(sim, cmd(0x2A, 15))[3], 6);

    // Command $36: the answer, then a frame the host drops.
    auto r = ask(sim, frame({0x36, 0x01, 0x0C}, 0x04, 0x07, 0x08), 0);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(Bytes(r[0].begin() + 1, r[0].begin() + 4), Bytes({0x36, 0x01, 0x0C}));
    EXPECT_EQ(r[0][5], 0x41);
    EXPECT_EQ(r[0][7] * 256 + r[0][8], 3200);  // A and B after the PID echo
    sim.apply("cmd36 off");
    EXPECT_EQ(one(sim, frame({0x36, 0x01, 0x00}, 0x04, 0x07, 0x08))[11], 1);

    Bytes fd = one(sim, cmd(0x10, 0, 0, 1));
    EXPECT_EQ(Bytes(fd.begin() + 1, fd.begin() + 5), Bytes({0x10, 0x12, 0x34, 0xFE}));
    Bytes pairs = one(sim, cmd(0x32, 0, 0, 1));
    EXPECT_EQ(Bytes(pairs.begin() + 2, pairs.begin() + 6), Bytes({0x01, 0x23, 0xFE, 0x00}));
    // The plain family 3 link answers service $01 only.
    Simulator plain = shipped("family3-plain");
    Bytes rpm = one(plain, modeFrame(0x01, 0x0C));
    EXPECT_EQ(rpm[1], 0x48);
    EXPECT_TRUE(ask(plain, cmd(0x14, 0x0A)).empty());
}

TEST(KxsimFaults, EveryKnob) {
    struct Case {
        const char* fault;
        Bytes request;
        std::function<void(const std::vector<Reply>&)> check;
    };
    const Bytes rpm = modeFrame(0x01, 0x0C);
    const Case cases[] = {
        {"fault pid 0C silence", rpm, [](auto& r) { EXPECT_TRUE(r.empty()); }},
        {"fault pid 0C negative 22", rpm,
         [](auto& r) { ASSERT_EQ(r.size(), 1u); EXPECT_EQ(r[0].bytes[4], 0x7F); EXPECT_EQ(r[0].bytes[9], 0x22); }},
        {"fault pid 0C wrong-echo", rpm, [](auto& r) { EXPECT_EQ(r[0].bytes[5], 0x0D); }},
        // Trouble codes carry no identifier: the service byte comes back
        // wrong, and the codes are another reply's.
        {"fault service 03 wrong-echo", modeFrame(0x03, 0x00),
         [](auto& r) { EXPECT_EQ(r[0].bytes[4], 0x42); EXPECT_EQ(r[0].bytes[5], 0x03 ^ 0x5A); }},
        {"fault all wrong-echo", modeFrame(0x01, 0x7E),
         [](auto& r) { EXPECT_EQ(r[0].bytes[4], 0x7F); EXPECT_EQ(r[0].bytes[5], 0x00); }},
        {"fault pid 0C short 9", rpm, [](auto& r) { EXPECT_EQ(r[0].bytes.size(), 9u); }},
        {"fault pid 0C noise 2", rpm,
         [](auto& r) { EXPECT_EQ(r[0].bytes.size(), 17u); EXPECT_EQ(r[0].bytes[2], 0x01); }},
        {"fault ident echo", kIdent, [](auto& r) { EXPECT_EQ(r[0].bytes[1], 0x68); }},
        {"fault all delay 300", rpm, [](auto& r) { EXPECT_EQ(r[0].delayMs, 305u); }},
        // The refusal with $78 names the request as any refusal does; the answer follows.
        {"fault pid 0C pending 1000", rpm,
         [](auto& r) {
             ASSERT_EQ(r.size(), 2u);
             EXPECT_EQ(text(r[0]), "48 6B 10 7F 01 0C 00 00 78");
             EXPECT_EQ(r[0].delayMs, 5u);
             EXPECT_EQ(r[1].bytes[4], 0x41);
             EXPECT_EQ(r[1].delayMs, 1005u);
         }},
        {"fault pid 0C pending 1000 times=1\nfault pid 0C silence", rpm, [](auto& r) { EXPECT_TRUE(r.empty()); }},
        {"fault cmd14 0A pending 1000", cmd(0x14, 0x0A), [](auto& r) { EXPECT_EQ(r.size(), 1u); }},
        {"fault m22 0004 negative 11", m22Frame(0x00, 0x04), [](auto& r) { EXPECT_EQ(r[0].bytes[9], 0x11); }},
        {"fault cmd14 0A negative 0", cmd(0x14, 0x0A), [](auto& r) { EXPECT_EQ(r[0].bytes[11], 2); }},
        {"fault cmd 22 wrong-echo", cmd(0x22, 0x01), [](auto& r) { EXPECT_NE(r[0].bytes[1], 0x22); }},
        {"fault pid 05 silence", rpm, [](auto& r) { EXPECT_EQ(r.size(), 1u); }},  // another PID
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        kxsim::Scenario s = kxsim::loadScenario(kxsim::scenarioPath("default"));
        if (c.request[12] == 0x07) s = kxsim::loadScenario(kxsim::scenarioPath("family3-command"));
        std::istringstream lines(c.fault);
        for (std::string line; std::getline(lines, line);) kxsim::applyStatement(s, line);
        Simulator sim(s);
        if (c.request[12] == 0x07) ask(sim, switchFrame(3));
        c.check(sim.answer(c.request.data(), 0));
    }
}

TEST(KxsimFaults, CountsAtTheirLimitsAndTheirSumsStayBounded) {
    kxsim::Scenario s = kxsim::loadScenario(kxsim::scenarioPath("default"));
    kxsim::applyStatement(s, "timing delay=60000 gap=60000");
    kxsim::applyStatement(s, "fault all short 14");
    kxsim::applyStatement(s, "fault all noise 0");
    for (int i = 0; i < 20; ++i) {
        kxsim::applyStatement(s, "fault all noise 255 times=1000000");
        kxsim::applyStatement(s, "fault all delay 60000");
    }
    Simulator sim(s);
    // Four frames of stored codes: noise and delays add up to one count's limit.
    sim.apply("dtc stored P0100 P0101 P0102 P0103 P0104 P0105 P0106 P0107 P0108 P0110");
    const auto replies = sim.answer(modeFrame(0x03, 0x00).data(), 0);
    ASSERT_EQ(replies.size(), 4u);
    for (size_t i = 0; i < replies.size(); ++i) {
        EXPECT_EQ(replies[i].bytes.size(), size_t(kxsim::kMaxNoise) + 14);
        EXPECT_EQ(replies[i].delayMs, 60000u + kxsim::kMaxDelayMs + i * 60000u);
    }
}

// A late reply comes with the next request, its delays counted from it, and
// before that request's own; another module's reply names another sender.
TEST(KxsimFaults, ALateReplyComesWithTheNextRequest) {
    Simulator sim = shipped("default");
    sim.apply("fault pid 0C late times=1");
    EXPECT_TRUE(sim.answer(modeFrame(0x01, 0x0C).data(), 0).empty());
    const auto replies = sim.answer(modeFrame(0x01, 0x0D).data(), 100);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].bytes[5], 0x0C);
    EXPECT_EQ(replies[0].delayMs, 5u);
    EXPECT_EQ(replies[1].bytes[5], 0x0D);
    EXPECT_EQ(sim.answer(modeFrame(0x01, 0x0D).data(), 200).size(), 1u) << "once";

    const Bytes own = one(sim, m22Frame(0x00, 0x04));
    sim.apply("fault m22 0004 other-module");
    const Bytes other = one(sim, m22Frame(0x00, 0x04));
    EXPECT_EQ(own[3], 0x10);
    EXPECT_EQ(other[3], 0x11);
    EXPECT_TRUE(std::equal(own.begin() + 4, own.begin() + 7, other.begin() + 4)) << "the same identifier";
    EXPECT_NE(own[7], other[7]) << "another module's value";
}

TEST(KxsimFaults, EndlessRepeatsTheFirstFrameUntilTheNextRequest) {
    Simulator sim = shipped("default");
    sim.apply("fault pid 0C endless");
    auto replies = sim.answer(modeFrame(0x01, 0x0C).data(), 0);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].repeatMs, 0u);
    EXPECT_EQ(replies[1].bytes, replies[0].bytes);
    EXPECT_EQ(replies[1].repeatMs, 8u);  // the scenario's gap
    EXPECT_EQ(replies[1].delayMs, 13u);
    // Of a reply of several frames only the first comes, over and over.
    sim.apply("dtc stored P0100 P0101 P0102 P0103");
    sim.apply("fault service 03 endless");
    replies = sim.answer(modeFrame(0x03, 0x00).data(), 0);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].bytes[6], 0x00);  // P0100 first
    EXPECT_EQ(replies[1].bytes, replies[0].bytes);
    // Nothing to repeat when nothing answers.
    sim.apply("fault pid 0C silence");
    EXPECT_TRUE(sim.answer(modeFrame(0x01, 0x0C).data(), 0).empty());

    // On the test port the frames keep coming, read after read, until the
    // next request is written; a purge clears only what has arrived.
    kxsim::Rig rig("default");
    rig.sim.apply("fault pid 0C endless");
    auto port = rig.opener.open("COM1:");
    ASSERT_NE(port, nullptr);
    kxserial::PortTimeouts t;
    t.readTotalTimeoutConstant = 100;
    t.readTotalTimeoutMultiplier = 4;
    port->setTimeouts(t);
    const Bytes rpm = modeFrame(0x01, 0x0C);
    port->write(rpm.data(), rpm.size());
    uint8_t buf[15];
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(port->read(buf, 15), 15u) << i;
        EXPECT_EQ(buf[5], 0x0C);
    }
    EXPECT_EQ(rig.clock.nowMs(), 5u + 999u * 8u);
    EXPECT_LE(rig.port.pendingBytes(), 15u);
    rig.clock.advance(100);
    port->purge(true, false);
    ASSERT_EQ(port->read(buf, 15), 15u);  // the next one still comes
    const Bytes ident = kIdent;
    port->write(ident.data(), ident.size());
    rig.clock.advance(50);
    port->purge(true, false);
    EXPECT_EQ(port->read(buf, 15), 0u);
}

TEST(KxsimFaults, TimesLimitsAFault) {
    Simulator sim = shipped("default");
    sim.apply("fault pid 0C silence times=2");
    EXPECT_TRUE(ask(sim, modeFrame(0x01, 0x0C)).empty());
    EXPECT_TRUE(ask(sim, modeFrame(0x01, 0x0C)).empty());
    EXPECT_EQ(ask(sim, modeFrame(0x01, 0x0C)).size(), 1u);
    EXPECT_EQ(sim.countRequests({0x68, 0x6A, 0xF1, 0x01, 0x0C}), 3u);
    EXPECT_EQ(sim.countService(0x01), 3u);
    EXPECT_TRUE(sim.log()[0].replies.empty());
}

TEST(KxsimFaults, AfterLetsRequestsThroughFirst) {
    Simulator sim = shipped("default");
    sim.apply("fault pid 0C silence after=2 times=1");
    EXPECT_EQ(ask(sim, modeFrame(0x01, 0x0D)).size(), 1u);  // another PID does not count
    EXPECT_EQ(ask(sim, modeFrame(0x01, 0x0C)).size(), 1u);
    EXPECT_EQ(ask(sim, modeFrame(0x01, 0x0C)).size(), 1u);
    EXPECT_TRUE(ask(sim, modeFrame(0x01, 0x0C)).empty());
    EXPECT_EQ(ask(sim, modeFrame(0x01, 0x0C)).size(), 1u);
    EXPECT_THROW(sim.apply("fault all silence after=x"), kxsim::ParseError);
}

// A fault aimed at one module touches only the requests sent to it: module
// 0x18 lacks service $12 (silent to it) while module 0x10 answers it, and
// both answer service $13. A functional request names no module.
TEST(KxsimFaults, AModuleFaultTouchesThatModuleOnly) {
    Simulator sim = shipped("default");
    sim.apply("fault service 12 silence module=18");
    auto physical = [](uint8_t module, uint8_t service) {
        return frame({0x6C, module, 0xF1, service, 0x00, 0xFF, 0xFF}, 0x07, 0x0F, 0x00);
    };
    EXPECT_FALSE(ask(sim, physical(0x10, 0x12)).empty());
    EXPECT_TRUE(ask(sim, physical(0x18, 0x12)).empty());
    EXPECT_TRUE(ask(sim, physical(0x18, 0x12)).empty());
    EXPECT_FALSE(ask(sim, physical(0x18, 0x13)).empty());
    // Module 18 of the default car answers no functional request: a fault
    // aimed at it leaves them; one aimed at the engine module takes its
    // answer.
    sim.apply("fault service 03 silence module=18");
    EXPECT_EQ(ask(sim, modeFrame(0x03, 0x00)).size(), 2u);
    sim.apply("fault service 03 silence module=10");
    EXPECT_TRUE(ask(sim, modeFrame(0x03, 0x00)).empty());
    EXPECT_THROW(sim.apply("fault service 12 silence module=100"), kxsim::ParseError);
}

// A refused request changes nothing in the car: a refused clear leaves the
// codes and the lamp; the clear answered after it clears.
TEST(KxsimFaults, ARefusedRequestIsNotCarriedOut) {
    const Bytes clear = frame({0x68, 0x6A, 0xF1, 0x04}, 0x04, 0x00, 0x00);
    for (const char* fault : {"fault service 04 negative 22 times=1", "fault all negative 22 times=1"}) {
        SCOPED_TRACE(fault);
        Simulator sim = shipped("default");
        sim.apply(fault);
        EXPECT_EQ(one(sim, clear)[4], 0x7F);
        EXPECT_EQ(sim.scenario().stored.size(), 4u);
        EXPECT_TRUE(sim.milOn());
        EXPECT_EQ(one(sim, clear)[4], 0x44);
        EXPECT_TRUE(sim.scenario().stored.empty());
        EXPECT_FALSE(sim.milOn());
    }
    // Silence for the reply: the car cleared, its answer was lost.
    Simulator sim = shipped("default");
    sim.apply("fault service 04 silence times=1");
    EXPECT_TRUE(ask(sim, clear).empty());
    EXPECT_TRUE(sim.scenario().stored.empty());
}

// A silent car, or a tool in another family than the car's, refuses
// nothing: the refusal is the car's own answer. The tool still refuses its
// own frames.
TEST(KxsimFaults, ASilentCarRefusesNothing) {
    Simulator silent = shipped("default");
    silent.apply("fault service 03 negative 22");
    silent.scenario().vehiclePresent = false;
    EXPECT_TRUE(ask(silent, modeFrame(0x03, 0x00)).empty());
    silent.scenario().vehiclePresent = true;
    EXPECT_EQ(one(silent, modeFrame(0x03, 0x00))[4], 0x7F);

    Simulator family1 = shipped("default");
    family1.apply("fault cmd14 0A negative 0");
    family1.apply("fault ident negative 22");
    EXPECT_TRUE(ask(family1, cmd(0x14, 0x0A)).empty()) << "the tool speaks family 1";
    EXPECT_EQ(one(family1, kIdent)[4], 0x7F);

    // The default car has modules 0x10 and 0x18: no module at 0x28 refuses.
    Simulator modules = shipped("default");
    modules.apply("fault service 13 negative 11");
    auto moduleCodes = [](uint8_t m) { return frame({0x6C, m, 0xF1, 0x13}, 0x04, 0x0F, 0x00); };
    EXPECT_TRUE(ask(modules, moduleCodes(0x28)).empty());
    EXPECT_EQ(one(modules, moduleCodes(0x18))[4], 0x7F);
}

// Held values are those of the time held, whatever the time of the request.
TEST(KxsimValues, HeldValuesStayAtTheirTime) {
    Simulator sim(kxsim::parseScenario("pid 0D ramp 0 100 period=20\n"));
    const Bytes speed = modeFrame(0x01, 0x0D);
    const uint8_t at5s = one(sim, speed, 5000)[6];
    EXPECT_NE(one(sim, speed, 9000)[6], at5s);
    sim.holdValues(5000);
    EXPECT_EQ(one(sim, speed, 9000)[6], at5s);
    EXPECT_EQ(one(sim, speed, 14000)[6], at5s);
    sim.holdValues(std::nullopt);
    EXPECT_NE(one(sim, speed, 9000)[6], at5s);
}

TEST(KxsimTransport, RequestKinds) {
    using K = kxsim::RequestKind;
    const struct {
        Bytes frame;
        K kind;
    } cases[] = {
        {kIdent, {K::Ident, 0}},
        {kReset, {K::Reset, 0}},
        {switchFrame(2), {K::Switch, 0}},
        {trialFrame(3), {K::Switch, 0}},
        {frame({0x68, 0x6A, 0xF1, 0x01, 0x00}, 0x05, 0x40, 0x00), {K::KeepAlive, 0}},
        {modeFrame(0x01, 0x0C), {K::Vehicle, 0x01}},
        {m22Frame(0x00, 0x05), {K::Vehicle, 0x22}},
        {cmd(0x14, 0x0A), {K::Command, 0x14}},
        {Bytes(15, 0x00), {K::Invalid, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.frame));
        const K k = kxsim::requestKind(c.frame.data());
        EXPECT_EQ(k.kind, c.kind.kind);
        EXPECT_EQ(k.code, c.kind.code);
    }
}

TEST(KxsimTransport, TestPortInVirtualTime) {
    kxserial::VirtualClock clock(1000);
    kxserial::TestPort port(clock);
    Simulator sim = shipped("default");
    kxsim::attach(port, sim);
    port.write(kIdent.data(), 7);  // a frame may come in parts
    port.write(kIdent.data() + 7, 8);
    kxserial::PortTimeouts t;
    t.readTotalTimeoutConstant = 100;
    t.readTotalTimeoutMultiplier = 4;
    port.setTimeouts(t);
    uint8_t buf[15];
    ASSERT_EQ(port.read(buf, 15), 15u);
    EXPECT_EQ(buf[8], 12);
    EXPECT_EQ(clock.nowMs(), 1005u);  // the reply's delay, nothing more
    ASSERT_EQ(sim.log().size(), 1u);
    EXPECT_EQ(sim.log()[0].atMs, 1000u);
}

TEST(KxsimTransport, AssemblerSyncsOnTheStartByte) {
    kxsim::FrameAssembler a;
    Bytes in = {0xAA, 0x55};
    in.insert(in.end(), kIdent.begin(), kIdent.end());
    auto frames = a.feed(in.data(), in.size());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].end()), kIdent);
}

TEST(KxsimTransport, RigServesTheOpenedPort) {
    kxsim::Rig rig("tool model=123 family=2\nvehicle none\n", 3);
    EXPECT_EQ(rig.opener.open("COM1:"), nullptr);
    auto port = rig.opener.open("COM3:");
    ASSERT_NE(port, nullptr);
    port->write(kIdent.data(), kIdent.size());
    uint8_t buf[15];
    ASSERT_EQ(port->read(buf, 15), 15u);
    EXPECT_EQ(buf[1], 2);
    EXPECT_EQ(buf[8], 123);
}
