// The VIN services in virtual time: the VIN check through GetVINfromVB, GetVIN
// against the shipped kxsim scenarios (every family, the protocol trial of the
// multi-protocol tool and its switch to family 3), and the exact request
// sequences and early returns against a scripted TestPort vehicle.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/cp1252.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/link.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/services/methods.h"
#include "quorin/services/vin.h"
#include "tests/quorin/link/fake_vehicle.h"
#include "tests/support/result_texts.h"
#include "tools/kxsim/rig.h"

namespace {

using kxtest::Bytes;
using Texts = std::vector<std::string>;
namespace qs = quorin::services;

using kxtest::textsOf;

std::string storedVin() { return std::string(quorin::link::vinState().StoredVin); }

// One GetVIN call: its result and what it left in the caller's VARIANT.
struct VinCall {
    int32_t result = -1;
    bool written = false;  // false: the VARIANT still holds the marker the test put there
    Texts elements;
};

VinCall callGetVIN() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 4711;
    VinCall c;
    c.result = qs::GetVIN(&v);
    c.written = !(v.vt == VT_I4 && v.lVal == 4711);
    c.elements = textsOf(v);
    VariantClear(&v);
    return c;
}

// ---------------------------------------------------------------- the VIN check

struct CheckCase {
    const char* text;
    int32_t expected;
    const char* why;
};

const CheckCase kCheckCases[] = {
    {"3XYZA5P631B234567", 0, "remainder 3, position 9 the digit 3"},
    {"3XYZA5P641B234567", 1, "position 9 changed to 4"},
    {"2ABCD123XWE567890", 0, "remainder 10, position 9 X"},
    {"2ABCD1230WE567890", 1, "position 9 changed to 0"},
    {"3XYZA5P63NB234567", 1, "position 10 N: model year 1992 refused"},
    {"3XYZA5P63UB234567", 1, "position 10 U refused"},
    {"3XYZA5P63BB234567", 1, "position 10 B refused"},
    {"3XYZA5P63QB234567", 1, "position 10 Q refused"},
    {"3XYZO5P631B234567", 1, "letter O"},
    {"3XYZI5P631B234567", 1, "letter I"},
    {"3xyza5p631b234567", 1, "lower case"},
    {"3XYZA5P631B23456", 1, "16 characters"},
    {"", 1, "empty"},
    {"3XYZA5P631B234567TAIL", 0, "only the first 17 characters count"},
};

TEST(GetVINfromVB, CheckTable) {
    for (const CheckCase& c : kCheckCases) {
        EXPECT_EQ(qs::GetVINfromVB(c.text), c.expected) << c.text << ": " << c.why;
        // StoredVin keeps the text given, valid or not, cut to 17 characters.
        EXPECT_EQ(storedVin(), std::string(c.text).substr(0, 17)) << c.text;
    }
}

TEST(GetVINfromVB, ShorterTextReplacesAWholeVin) {
    ASSERT_EQ(qs::GetVINfromVB("3XYZA5P631B234567"), 0);
    EXPECT_EQ(qs::GetVINfromVB("NO VIN"), 1);
    EXPECT_EQ(storedVin(), "NO VIN");
    EXPECT_EQ(quorin::link::storedVinChar(7), 0);
    EXPECT_EQ(quorin::link::storedVinChar(17), 0);
}

TEST(GetVINfromVB, DispatchForm) {
    std::vector<kxauto::Arg> args(1);
    args[0].text = u"2ABCD123XWE567890";
    auto r = quorin::methods::GetVINfromVB(args);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value, 0);
    args[0].text = u"2ABCD1230WE567890";
    EXPECT_EQ(quorin::methods::GetVINfromVB(args).value, 1);
}

// ---------------------------------------------------------------- kxsim scenarios

struct SimLink {
    explicit SimLink(const std::string& scenario) : rig(scenario) {
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
    }
    ~SimLink() { quorin::link::Disconnect(); }
    kxsim::Rig rig;
};

size_t countVinBlocks(const kxsim::Simulator& sim) { return sim.countService(0x3C); }
size_t countPackets(const kxsim::Simulator& sim) { return sim.countService(0x2A); }
size_t countCommand28(const kxsim::Simulator& sim) { return sim.countRequests({0x28}); }

struct ScenarioCase {
    const char* scenario;  // shipped name, or scenario text
    int32_t result;
    const char* element0;   // nullptr: the VARIANT is not written
    int32_t familyAfter;    // ProtocolFamily
    uint8_t toolFamilyAfter;
    bool commandLink;
    bool switched;
    const char* stored;     // StoredVin afterwards
    size_t blocks, packets, command28;
};

const char kMultiNoVehicle[] = "tool model=123 family=1 switch=yes\nvehicle none\n";
const char kMultiFamily3[] =
    "tool model=123 family=1 switch=yes\nvehicle family=3 link=command\nvin 1C3EL46X5SN123456 via=28\n";
// Family 1 vehicle on the multi-protocol tool with a command link that gives no VIN.
const char kMultiNoVin[] =
    "tool model=123 family=1 switch=yes\nvehicle family=1 link=command unsupported=silence\nvin none\n";

const ScenarioCase kScenarioCases[] = {
    // Attempt A (service $3C blocks) gives the VIN: three requests.
    {"default", 0, "1G1JC5444R7252367", 1, 1, false, false, "1G1JC5444R7252367", 3, 0, 0},
    // Family 2 sends nothing at all.
    {"family2", 0, "VIN not detected", 2, 2, false, false, "", 0, 0, 0},
    // Family 3 command link: 17 command $28 replies.
    {"family3-command", 0, "1C3EL46X5SN123456", 3, 3, true, false, "1C3EL46X5SN123456", 0, 0, 17},
    // Family 3 plain link: the first command $28 gets no answer.
    {"family3-plain", 0, "VIN not detected", 3, 3, false, false, "", 0, 0, 5},
    // Attempt A refused at its first block (a negative reply): B follows.
    {"kx12", 0, "1GNDT13W2S2154321", 1, 1, false, false, "1GNDT13W2S2154321", 1, 3, 0},
    // The trial finds the family 2 vehicle: no VIN request.
    {"multiprotocol", 0, "VIN not detected", 2, 2, false, false, "", 0, 0, 0},
    // Trial finds family 1; no VIN there (first requests silent), switch to family 3.
    {"multiprotocol-switch", 0, "2G4WS52MXW1100200", 3, 3, true, true, "2G4WS52MXW1100200", 5, 15, 17},
    // No vehicle on a tool that cannot switch: every first request silent, not detected.
    {"silent", 0, "VIN not detected", 1, 1, false, false, "", 5, 15, 0},
    // Trial without a vehicle.
    {kMultiNoVehicle, 99, nullptr, 0, 3, false, false, "", 0, 0, 0},
    // The trial finds family 3 directly: no switch.
    {kMultiFamily3, 0, "1C3EL46X5SN123456", 3, 3, true, false, "1C3EL46X5SN123456", 0, 0, 17},
    // Switched to family 3, the command link answers without a character: back to family 1.
    {kMultiNoVin, 0, "VIN not detected", 1, 1, true, true, "", 5, 15, 5},
};

void PrintTo(const ScenarioCase& c, std::ostream* os) {
    std::string n = c.scenario;
    *os << (n.find('\n') == std::string::npos ? n : "inline scenario");
}

class GetVINScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(GetVINScenario, ResultArrayAndStateLeftBehind) {
    const ScenarioCase& c = GetParam();
    SimLink l(c.scenario);
    ASSERT_NE(quorin::link::SetComPort() & 0xFF, 9);
    l.rig.sim.clearLog();

    VinCall call = callGetVIN();
    EXPECT_EQ(call.result, c.result);
    if (c.element0) {
        ASSERT_TRUE(call.written);
        ASSERT_EQ(call.elements.size(), 10u);
        EXPECT_EQ(call.elements[0], c.element0);
        for (size_t i = 1; i < 10; ++i) EXPECT_EQ(call.elements[i], "") << i;
    } else {
        EXPECT_FALSE(call.written);
    }
    EXPECT_EQ(quorin::link::state().ProtocolFamily, c.familyAfter);
    EXPECT_EQ(l.rig.sim.toolFamily(), c.toolFamilyAfter);
    EXPECT_EQ(quorin::link::vinState().Family3CommandLink, c.commandLink);
    EXPECT_EQ(quorin::link::vinState().VinSwitchedFamily, c.switched);
    EXPECT_EQ(storedVin(), c.stored);
    EXPECT_EQ(countVinBlocks(l.rig.sim), c.blocks);
    EXPECT_EQ(countPackets(l.rig.sim), c.packets);
    EXPECT_EQ(countCommand28(l.rig.sim), c.command28);
}

std::string scenarioName(const ::testing::TestParamInfo<ScenarioCase>& info) {
    std::string n = info.param.scenario;
    if (n.find('\n') != std::string::npos) n = "inline" + std::to_string(info.index);
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Kxsim, GetVINScenario, ::testing::ValuesIn(kScenarioCases), scenarioName);

// Each search is about the vehicle behind the interface now: what a search
// found of an earlier vehicle (its command link, the switch to family 3) does
// not carry over to another one, which is searched as by a fresh control.
TEST(GetVINAnotherVehicle, StartsFromNothingFound) {
    {
        SimLink first("multiprotocol-switch");
        ASSERT_NE(quorin::link::SetComPort() & 0xFF, 9);
        ASSERT_EQ(callGetVIN().elements.at(0), "2G4WS52MXW1100200");
        ASSERT_TRUE(quorin::link::vinState().VinSwitchedFamily);
        ASSERT_TRUE(quorin::link::vinState().Family3CommandLink);
    }
    SimLink second("multiprotocol");
    ASSERT_NE(quorin::link::SetComPort() & 0xFF, 9);
    EXPECT_EQ(callGetVIN().elements.at(0), "VIN not detected");
    EXPECT_EQ(quorin::link::state().ProtocolFamily, 2);
    EXPECT_EQ(second.rig.sim.toolFamily(), 2) << "left in the family the trial found";
    EXPECT_FALSE(quorin::link::vinState().Family3CommandLink);
    EXPECT_FALSE(quorin::link::vinState().VinSwitchedFamily);
}

// The trial: switch and test request per family in order; the first family
// whose test reply passes is taken.
TEST(GetVINTrial, FramesInOrderUntilFamily2Passes) {
    SimLink l("multiprotocol");
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);
    l.rig.sim.clearLog();
    EXPECT_EQ(qs::DetectProtocolByTrial(), 2);
    EXPECT_EQ(quorin::link::state().ProtocolFamily, 2);
    const auto& log = l.rig.sim.log();
    ASSERT_EQ(log.size(), 4u);
    const uint8_t switch1[15] = {1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x80, 4};
    const uint8_t test68[15] = {1, 0x68, 0x6A, 0xF1, 1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 4};
    uint8_t switch2[15];
    std::memcpy(switch2, switch1, 15);
    switch2[1] = 2;
    uint8_t test61[15];
    std::memcpy(test61, test68, 15);
    test61[1] = 0x61;
    EXPECT_EQ(0, std::memcmp(log[0].request.data(), switch1, 15));
    EXPECT_EQ(0, std::memcmp(log[1].request.data(), test68, 15));
    EXPECT_EQ(0, std::memcmp(log[2].request.data(), switch2, 15));
    EXPECT_EQ(0, std::memcmp(log[3].request.data(), test61, 15));
}

TEST(GetVINTrial, FiveFailedPassesGive99) {
    SimLink l(kMultiNoVehicle);
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);
    l.rig.sim.clearLog();
    EXPECT_EQ(qs::DetectProtocolByTrial(), 99);
    EXPECT_EQ(quorin::link::state().ProtocolFamily, 0);
    // Three trial switches per pass, five passes.
    EXPECT_EQ(l.rig.sim.countRequests({0x01, 0xFF}) + l.rig.sim.countRequests({0x02, 0xFF}) +
                  l.rig.sim.countRequests({0x03, 0xFF}),
              15u);
}

// The family-3 trial switch may answer late: after the 5 s wait one more
// long read waits for it, so the test request reaches a tool that is ready.
class ScriptedTrial : public kxtest::LinkFixture {
protected:
    int switched = 1;
    uint64_t switchDoneAt = 0;  // the tool takes no request before its switch answer
    void SetUp() override {
        vehicle.custom = [this](kxserial::TestPort& p, const Bytes& w) {
            const uint64_t now = p.clock().nowMs();
            if (w[13] == 0x80 && w[2] == 0xFF) {  // trial switch
                switched = w[1];
                switchDoneAt = now + (switched == 3 ? 11000 : 20);
                p.arrive({0x01, uint8_t(switched), 0, 0, 0, 0, 0, 0, 123, 0, 0, 0, 0, 0, 0x04}, switchDoneAt);
                return true;
            }
            if (w[4] == 0x01 && w[5] == 0x00 && w[12] == 0x00) {  // trial test request
                if (switched == 3 && now >= switchDoneAt)
                    p.arrive(kxtest::replyFrame({0x48, 0x6B, 0x10, 0x41, 0x00, 0xBE, 0x1F, 0xB8, 0x10}), now + 20);
                return true;
            }
            return false;
        };
        kxtest::LinkFixture::SetUp();
    }
};

TEST_F(ScriptedTrial, LateFamily3SwitchAnswerIsReadTwice) {
    EXPECT_EQ(qs::DetectProtocolByTrial(), 3);
    EXPECT_EQ(quorin::link::state().ProtocolFamily, 3);
    ASSERT_EQ(sent().size(), 6u);  // one pass: switch and test for families 1, 2, 3
    EXPECT_EQ(sent()[4][1], 3);
    EXPECT_EQ(sent()[5][1], 0x68);
}

// Family 3: two wake-ups before every command $28 request, addresses 0x62 to
// 0x72 in order, one character from reply byte 4 each.
TEST(GetVINFamily3, WakeUpsAndAddresses) {
    SimLink l("family3-command");
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 3);
    l.rig.sim.clearLog();
    ASSERT_EQ(callGetVIN().elements.at(0), "1C3EL46X5SN123456");
    const auto& log = l.rig.sim.log();
    ASSERT_EQ(log.size(), 17u * 3);
    const uint8_t wake[15] = {1, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 8, 4};
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(0, std::memcmp(log[3 * i].request.data(), wake, 15)) << i;
        EXPECT_EQ(0, std::memcmp(log[3 * i + 1].request.data(), wake, 15)) << i;
        const uint8_t cmd[15] = {1, 0x28, 0, uint8_t(0x62 + i), 0, 0, 0, 0, 0, 0, 0, 3, 7, 8, 4};
        EXPECT_EQ(0, std::memcmp(log[3 * i + 2].request.data(), cmd, 15)) << i;
    }
}

// A family-3 read that stops part way does not report the VIN left over from
// an earlier call as this vehicle's.
TEST(GetVINFamily3, IncompleteReadIsNotDetectedDespiteAValidOldVin) {
    SimLink l("family3-plain");
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 3);
    ASSERT_EQ(qs::GetVINfromVB("1C3EL46X5SN123456"), 0);
    VinCall call = callGetVIN();
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.elements.at(0), "VIN not detected");
}

TEST(GetVINDispatch, StoresTheArrayInTheReference) {
    SimLink l("default");
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);
    VARIANT v;
    VariantInit(&v);
    std::vector<kxauto::Arg> args(1);
    args[0].ref = &v;
    auto r = quorin::methods::GetVIN(args);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(textsOf(v).at(0), "1G1JC5444R7252367");
    VariantClear(&v);
}

// ---------------------------------------------------------------- scripted family-1 vehicle

// A reply frame around a vehicle message of up to 11 bytes; an 11th message
// byte goes to byte 12. Byte 13 carries a marker that no VIN character takes.
Bytes vinFrame(const Bytes& msg) {
    Bytes f(15, 0);
    f[0] = 0x01;
    for (size_t i = 0; i < msg.size() && i < 10; ++i) f[1 + i] = msg[i];
    f[11] = uint8_t(msg.size());
    if (msg.size() >= 11) f[12] = msg[10];
    f[13] = '#';
    f[14] = 0x04;
    return f;
}

// How the scripted vehicle answers one VIN request: not at all, with a cut
// frame, with its frame, with the frame of another block or packet (the one
// whose number differs in the lowest bit), or with a negative reply.
enum class Answer { Silent, Short, Frame, OtherFrame, Refused };

struct Script {
    std::string vin3C;    // the VIN given in the $3C blocks ("" = none)
    std::string vin42;    // in packets $42-$44
    std::string vin6B;    // in packets $6B-$6D
    std::string vin8B;    // in packets $8B-$8D
    std::map<std::pair<uint8_t, uint8_t>, Answer> override;  // (service, id) -> answer
};

class ScriptedVin : public kxtest::LinkFixture {
protected:
    Script script;

    void SetUp() override {
        vehicle.custom = [this](kxserial::TestPort& p, const Bytes& w) { return answer(p, w); };
        kxtest::LinkFixture::SetUp();
    }

    bool answer(kxserial::TestPort& p, const Bytes& w) {
        if (w[1] != 0x6C || (w[4] != 0x3C && w[4] != 0x2A)) return false;
        const uint8_t service = w[4];
        const uint8_t id = service == 0x3C ? w[5] : w[6];
        const uint64_t at = p.clock().nowMs() + 20;
        Answer how = Answer::Frame;
        if (auto o = script.override.find({service, id}); o != script.override.end()) how = o->second;
        if (how == Answer::Refused) {
            p.arrive(vinFrame({0x6C, 0xF1, 0x10, 0x7F, service, id, 0x11}), at);
            return true;
        }
        std::optional<Bytes> msg = message(service, how == Answer::OtherFrame ? uint8_t(id ^ 1) : id);
        if (!msg) how = Answer::Silent;
        if (how == Answer::Silent) return true;
        Bytes f = vinFrame(*msg);
        if (how == Answer::Short) f.resize(9);
        p.arrive(f, at);
        return true;
    }

    std::optional<Bytes> message(uint8_t service, uint8_t id) const {
        if (service == 0x3C) {
            if (script.vin3C.empty() || id < 1 || id > 3) return std::nullopt;
            Bytes m = {0x6C, 0xF1, 0x10, 0x7C, id};
            if (id == 1) m.push_back(0x01);
            const size_t from = id == 1 ? 0 : id == 2 ? 5 : 11;
            const size_t count = id == 1 ? 5 : 6;
            for (size_t i = 0; i < count; ++i) m.push_back(uint8_t(script.vin3C[from + i]));
            return m;
        }
        struct Set {
            uint8_t first;
            const std::string& vin;
        };
        const Set sets[] = {{0x42, script.vin42}, {0x6B, script.vin6B}, {0x8B, script.vin8B}};
        for (const Set& s : sets) {
            if (s.vin.empty() || id < s.first || id > s.first + 2) continue;
            Bytes m = {0x6C, 0xF1, 0x10, 0x6A, id};
            const size_t from = size_t(id - s.first) * 6;
            for (size_t i = 0; i < 6; ++i) m.push_back(from + i < 17 ? uint8_t(s.vin[from + i]) : uint8_t('*'));
            return m;
        }
        return std::nullopt;
    }

    // VIN requests written since the connect, as (service, id) per request.
    std::vector<std::pair<uint8_t, uint8_t>> vinRequests() const {
        std::vector<std::pair<uint8_t, uint8_t>> out;
        for (const Bytes& w : sent())
            if (w.size() == 15 && w[1] == 0x6C && (w[4] == 0x3C || w[4] == 0x2A))
                out.push_back({w[4], w[4] == 0x3C ? w[5] : w[6]});
        return out;
    }
};

const std::string kGood = "1G1JC5444R7252367";
const std::string kOther = "2ABCD123XWE567890";
const std::string kBad = "1G1JC5445R7252367";  // check digit wrong

TEST_F(ScriptedVin, ExactRequestFramesAndReplyPositions) {
    script.vin3C = kGood;
    VinCall call = callGetVIN();
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.elements.at(0), kGood);
    const Bytes block1 = {0x01, 0x6C, 0x10, 0xF1, 0x3C, 0x01, 0, 0, 0, 0, 0, 0x05, 0x0F, 0x00, 0x04};
    ASSERT_EQ(sent().size(), 3u);
    EXPECT_EQ(sent()[0], block1);
    Bytes block3 = block1;
    block3[5] = 0x03;
    EXPECT_EQ(sent()[2], block3);
}

TEST_F(ScriptedVin, DataPacketFramesAndPositions) {
    script.vin42 = kGood;
    VinCall call = callGetVIN();
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.elements.at(0), kGood);
    const Bytes packet42 = {0x01, 0x6C, 0x10, 0xF1, 0x2A, 0x01, 0x42, 0, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04};
    bool seen = false;
    for (const Bytes& w : sent()) seen = seen || w == packet42;
    EXPECT_TRUE(seen);
}

struct FlowCase {
    const char* name;
    std::string vin3C, vin42, vin6B, vin8B;
    std::vector<std::pair<std::pair<uint8_t, uint8_t>, Answer>> overrides;
    int32_t result;
    const char* element0;  // nullptr: not written
    std::vector<std::pair<uint8_t, uint8_t>> requests;  // distinct VIN requests in order (repeats folded)
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::pair<uint8_t, uint8_t>> folded(const std::vector<std::pair<uint8_t, uint8_t>>& all) {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (const auto& r : all)
        if (out.empty() || out.back() != r) out.push_back(r);
    return out;
}

using R = std::pair<uint8_t, uint8_t>;

const FlowCase kFlows[] = {
    {"SecondBlockSilentReturns1", kGood, "", "", "", {{{0x3C, 2}, Answer::Silent}}, 1, nullptr,
     {R{0x3C, 1}, R{0x3C, 2}}},
    {"ThirdBlockSilentReturns1", kGood, "", "", "", {{{0x3C, 3}, Answer::Silent}}, 1, nullptr,
     {R{0x3C, 1}, R{0x3C, 2}, R{0x3C, 3}}},
    {"SecondBlockShortGoesOnToB", kGood, kOther, "", "", {{{0x3C, 2}, Answer::Short}}, 0, "2ABCD123XWE567890",
     {R{0x3C, 1}, R{0x3C, 2}, R{0x2A, 0x42}, R{0x2A, 0x43}, R{0x2A, 0x44}}},
    {"BlocksFailTheCheckBFollows", kBad, kOther, "", "", {}, 0, "2ABCD123XWE567890",
     {R{0x3C, 1}, R{0x3C, 2}, R{0x3C, 3}, R{0x2A, 0x42}, R{0x2A, 0x43}, R{0x2A, 0x44}}},
    {"ThirdPacketOfBSilentGoesOnToC", "", kGood, kOther, "", {{{0x2A, 0x44}, Answer::Silent}}, 0,
     "2ABCD123XWE567890",
     {R{0x3C, 1}, R{0x2A, 0x42}, R{0x2A, 0x43}, R{0x2A, 0x44}, R{0x2A, 0x6B}, R{0x2A, 0x6C}, R{0x2A, 0x6D}}},
    {"ThirdPacketOfCSilentReturns1", "", "", kGood, "", {{{0x2A, 0x6D}, Answer::Silent}}, 1, nullptr,
     {R{0x3C, 1}, R{0x2A, 0x42}, R{0x2A, 0x6B}, R{0x2A, 0x6C}, R{0x2A, 0x6D}}},
    {"SecondPacketOfDSilentReturns1", "", "", "", kGood, {{{0x2A, 0x8C}, Answer::Silent}}, 1, nullptr,
     {R{0x3C, 1}, R{0x2A, 0x42}, R{0x2A, 0x6B}, R{0x2A, 0x8B}, R{0x2A, 0x8C}}},
    {"ThirdPacketOfDSilentNotDetected", "", "", "", kGood, {{{0x2A, 0x8D}, Answer::Silent}}, 0,
     "VIN not detected",
     {R{0x3C, 1}, R{0x2A, 0x42}, R{0x2A, 0x6B}, R{0x2A, 0x8B}, R{0x2A, 0x8C}, R{0x2A, 0x8D}}},
    {"DGivesTheVin", "", "", "", kGood, {}, 0, "1G1JC5444R7252367",
     {R{0x3C, 1}, R{0x2A, 0x42}, R{0x2A, 0x6B}, R{0x2A, 0x8B}, R{0x2A, 0x8C}, R{0x2A, 0x8D}}},
    // Only the reply to a request is its answer: a block that echoes another
    // block is tried five times and gives nothing, and the next attempt follows.
    {"ABlockOfAnotherNumberIsNoBlock", kGood, kOther, "", "", {{{0x3C, 2}, Answer::OtherFrame}}, 0,
     "2ABCD123XWE567890", {R{0x3C, 1}, R{0x3C, 2}, R{0x2A, 0x42}, R{0x2A, 0x43}, R{0x2A, 0x44}}},
    {"APacketOfAnotherNumberIsNoPacket", "", kGood, kOther, "", {{{0x2A, 0x42}, Answer::OtherFrame}}, 0,
     "2ABCD123XWE567890",
     {R{0x3C, 1}, R{0x2A, 0x42}, R{0x2A, 0x6B}, R{0x2A, 0x6C}, R{0x2A, 0x6D}}},
    // A refusal ends the request's tries at once: the next attempt follows.
    {"ARefusedBlockGoesOnToB", kGood, kOther, "", "", {{{0x3C, 1}, Answer::Refused}}, 0, "2ABCD123XWE567890",
     {R{0x3C, 1}, R{0x2A, 0x42}, R{0x2A, 0x43}, R{0x2A, 0x44}}},
    {"AllInvalidNotDetected", kBad, kBad, kBad, kBad, {}, 0, "VIN not detected",
     {R{0x3C, 1}, R{0x3C, 2}, R{0x3C, 3}, R{0x2A, 0x42}, R{0x2A, 0x43}, R{0x2A, 0x44}, R{0x2A, 0x6B},
      R{0x2A, 0x6C}, R{0x2A, 0x6D}, R{0x2A, 0x8B}, R{0x2A, 0x8C}, R{0x2A, 0x8D}}},
};

class ScriptedVinFlow : public ScriptedVin, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(ScriptedVinFlow, AttemptsAndEarlyReturns) {
    const FlowCase& c = GetParam();
    script.vin3C = c.vin3C;
    script.vin42 = c.vin42;
    script.vin6B = c.vin6B;
    script.vin8B = c.vin8B;
    for (const auto& o : c.overrides) script.override[o.first] = o.second;
    VinCall call = callGetVIN();
    EXPECT_EQ(call.result, c.result);
    if (c.element0) {
        ASSERT_TRUE(call.written);
        EXPECT_EQ(call.elements.at(0), c.element0);
    } else {
        EXPECT_FALSE(call.written);
    }
    EXPECT_EQ(folded(vinRequests()), c.requests);
    // A silent request, or one answered by the reply to another, is tried
    // five times; a refused one once.
    for (const auto& o : c.overrides) {
        if (o.second == Answer::Short || o.second == Answer::Frame) continue;
        size_t n = 0;
        for (const auto& r : vinRequests()) n += r == o.first;
        EXPECT_EQ(n, o.second == Answer::Refused ? 1u : 5u);
    }
    EXPECT_FALSE(quorin::link::vinState().VinSwitchedFamily);
    EXPECT_FALSE(quorin::link::vinState().Family3CommandLink);
}

INSTANTIATE_TEST_SUITE_P(Flows, ScriptedVinFlow, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<FlowCase>& i) { return std::string(i.param.name); });

// A rejected assembly is kept in StoredVin all the same.
TEST_F(ScriptedVin, RejectedVinStaysStored) {
    script.vin8B = kBad;
    EXPECT_EQ(callGetVIN().elements.at(0), "VIN not detected");
    EXPECT_EQ(storedVin(), kBad);
}

// Family 3: a reply with the start and end bytes but no echo marks the
// command link and the tries go on; five of them give up on the VIN.
class ScriptedFamily3 : public kxtest::LinkFixture {
protected:
    void SetUp() override {
        vehicle.family = 3;
        vehicle.custom = [this](kxserial::TestPort& p, const Bytes& w) {
            const uint64_t at = p.clock().nowMs() + 20;
            if (w[1] == 0x10 && w[12] == 0x07) {  // wake-up
                p.arrive({0x01, 0x10, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 8, 4}, at);
                return true;
            }
            if (w[1] == 0x28 && refuse) {  // the command and its byte 2, length 2
                p.arrive({0x01, 0x28, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 8, 4}, at);
                return true;
            }
            if (w[1] == 0x28) {  // echo of another address
                p.arrive({0x01, 0x28, 0x00, uint8_t(w[3] + 1), 'A', 0, 0, 0, 0, 0, 0, 4, 7, 8, 4}, at);
                return true;
            }
            return false;
        };
        kxtest::LinkFixture::SetUp();
    }
    bool refuse = false;
};

// A refusal of the VIN character ends that request's tries at once, as in
// family 1: the VIN is not detected.
TEST_F(ScriptedFamily3, ARefusalEndsTheTriesAtOnce) {
    refuse = true;
    VinCall call = callGetVIN();
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.elements.at(0), "VIN not detected");
    EXPECT_TRUE(quorin::link::vinState().Family3CommandLink);
    size_t requests = 0;
    for (const Bytes& w : sent()) requests += w[1] == 0x28;
    EXPECT_EQ(requests, 1u);
}

TEST_F(ScriptedFamily3, WrongEchoSetsCommandLinkAndGivesUp) {
    VinCall call = callGetVIN();
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.elements.at(0), "VIN not detected");
    EXPECT_TRUE(quorin::link::vinState().Family3CommandLink);
    size_t requests = 0;
    for (const Bytes& w : sent()) requests += w[1] == 0x28;
    EXPECT_EQ(requests, 5u);
    uint8_t req[15] = {1, 0x28, 0, 0x62, 0, 0, 0, 0, 0, 0, 0, 3, 7, 8, 4};
    uint8_t reply[15] = {};
    EXPECT_EQ(qs::SendVinRequest(req, reply), 2);
}

}  // namespace
