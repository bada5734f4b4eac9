// Quorin's link and parameter poll against the simulated scan tool and
// vehicles of tools/kxsim, in virtual time: what the shipped scenarios hold is
// what Quorin reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/link.h"
#include "quorin/params/records.h"
#include "quorin/params/mode01.h"
#include "quorin/link/result_array.h"
#include "quorin/services/poll.h"
#include "tools/kxsim/rig.h"
#include "tests/support/result_texts.h"

namespace {

using Texts = std::vector<std::string>;  // Windows-1252

constexpr int32_t kEngineSpeed = 0x0110000C;

// The strings of a returned ResultArray.
using kxtest::textsOf;

// Quorin's link on the rig's COM1, in the rig's virtual time.
struct SimLink {
    explicit SimLink(const std::string& scenario) : rig(scenario) {
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
    }
    ~SimLink() { quorin::link::Disconnect(); }

    struct Polled {
        int32_t result = -1;
        bool written = false;
        Texts record;  // elements 0 to 5
    };
    Polled poll(int32_t code, int32_t units = kxcommon::UnitsEnglish) {
        quorin::services::EngOrMet(units, code, 0, 0);
        VARIANT out;
        VariantInit(&out);
        Polled p;
        p.result = quorin::services::GetM22Data(&out);
        p.written = out.vt != VT_EMPTY;
        Texts all = textsOf(out);
        if (all.size() >= 6) p.record.assign(all.begin(), all.begin() + 6);
        VariantClear(&out);
        return p;
    }
    // Identification frames written so far.
    size_t probes() const { return rig.sim.countRequests({0x68, 0x6A, 0xF1, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x80}); }

    kxsim::Rig rig;
};

std::string fmt(const char* format, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// ---------------------------------------------------------------- every scenario

std::vector<std::string> shippedScenarios() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(kxsim::scenarioDir()))
        if (e.path().extension() == ".kxs") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class KxsimScenarioLink : public ::testing::TestWithParam<std::string> {};

// SetComPort finds the tool on COM1 and keeps the port; GetKorvexa hands over
// the identification bytes the scenario's tool sends.
TEST_P(KxsimScenarioLink, SetComPortAndGetKorvexaReportTheTool) {
    SimLink l(GetParam());
    const kxsim::Scenario& sc = l.rig.sim.scenario();
    if (!sc.toolPresent) {
        EXPECT_EQ(quorin::link::SetComPort(), 0x100 | 9);
        EXPECT_FALSE(l.rig.port.isOpen());
        return;
    }
    EXPECT_EQ(quorin::link::SetComPort(), 0x100 | sc.family);
    EXPECT_TRUE(l.rig.port.isOpen());
    EXPECT_EQ(quorin::link::state().ProtocolFamily, sc.family);
    EXPECT_EQ(quorin::link::state().InterfaceModelCode, sc.model != 0 ? sc.model : sc.family);

    VARIANT info;
    VariantInit(&info);
    ASSERT_EQ(quorin::link::GetKorvexa(&info), 0);
    const Texts got = textsOf(info);
    VariantClear(&info);
    const uint8_t expected[15] = {0x01, sc.family, sc.date[0], sc.date[1], sc.date[2], sc.firmware[0],
                                  sc.firmware[1], sc.firmware[2], sc.model, 0, 0, 0, 0, 0, 0x04};
    ASSERT_EQ(got.size(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(got[size_t(i)], std::string(1, char(expected[i]))) << "byte " << i;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

INSTANTIATE_TEST_SUITE_P(Shipped, KxsimScenarioLink, ::testing::ValuesIn(shippedScenarios()), testName);

// ---------------------------------------------------------------- polls

class KxsimPoll : public ::testing::TestWithParam<std::string> {};

// Engine speed is decoded from the bytes the car sent for the request; a PID
// the car lacks is a failed poll without a record.
TEST_P(KxsimPoll, EngineSpeedAndAMissingPid) {
    SimLink l(GetParam());
    const kxsim::Scenario& sc = l.rig.sim.scenario();
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, sc.family);

    l.rig.sim.clearLog();
    auto p = l.poll(kEngineSpeed);
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.record.size(), 6u);
    EXPECT_EQ(p.record[0], std::to_string(kEngineSpeed));
    EXPECT_EQ(p.record[1], std::to_string(int32_t(0xD0400000u)));
    EXPECT_EQ(p.record[2], "Engine Speed");
    EXPECT_EQ(p.record[3], "RPM");
    // The reply to the PID $0C request is the value the car had at that time.
    const kxsim::LogEntry& e = l.rig.sim.log().back();
    ASSERT_EQ(e.request[4], 0x01);
    ASSERT_EQ(e.request[5], 0x0C);
    ASSERT_EQ(e.replies.size(), 1u);
    const uint32_t raw = e.replies[0].bytes[6] * 256u + e.replies[0].bytes[7];
    const kxsim::ValueSpec& pidValue = sc.pids.at(0x0C);
    EXPECT_EQ(raw, pidValue.valueAt(e.atMs));
    EXPECT_GE(raw, pidValue.lo);
    EXPECT_LE(raw, pidValue.hi);
    EXPECT_EQ(p.record[4], fmt("%6.1f", raw * 0.25));
    EXPECT_EQ(p.record[5], fmt("%9.0f", raw));

    ASSERT_EQ(sc.pids.count(0x08), 0u);
    auto missing = l.poll(0x01100008);  // STerm Fuel Trim B2
    EXPECT_NE(missing.result, 0);
    EXPECT_NE(missing.result, 1);  // the car answered: no lost communication
    EXPECT_FALSE(missing.written);
}

INSTANTIATE_TEST_SUITE_P(Shipped, KxsimPoll, ::testing::Values(std::string("default"), std::string("family2")),
                         testName);

// The generic scan lists the PIDs the default car defines (and the monitors
// it marks supported), in probe order, with their values.
TEST(KxsimGenericScan, DefaultCarListsWhatItHas) {
    SimLink l("default");
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);

    SAFEARRAY* array = quorin::link::createResultArray(kxcommon::ResultSizeGetSupported);
    VARIANT target;
    VariantInit(&target);
    quorin::params::paramState().RecordWriteIndex = 0;
    EXPECT_EQ(quorin::params::ScanMode01(array, &target), 0);
    EXPECT_FALSE(quorin::params::paramState().ScanMode);
    ASSERT_EQ(target.vt, VT_ARRAY | VT_BSTR);
    const Texts all = textsOf(target);
    VariantClear(&target);

    struct Expected {
        int32_t code;
        const char* name;
        const char* value;  // checked when given
    };
    // monitors B=07 C=65: comprehensive, fuel system, misfire, O2 heater, O2
    // sensor, EVAP, catalyst; PID $03 B=0: no second fuel system.
    const Expected expected[] = {
        {0x01100001, "Comprehensive Comp", "Complete"},
        {0x01100101, "Fuel System Test", "Complete"},
        {0x01100201, "Misfire Test", "Complete"},
        {0x01100401, "O2 Heater Test", "Complete"},
        {0x01100501, "O2 Sensor Test", "Complete"},
        {0x01100801, "EVAP System Test", "Complete"},
        {0x01100A01, "Catalyst Test", "Complete"},
        {0x01100003, "Fuel System 1", "CL - 1"},
        {0x01100004, "Calculated Load Value", nullptr},
        {0x01100005, "Engine Coolant Temp", nullptr},
        {0x01100006, "STerm Fuel Trim B1", nullptr},
        {0x01100007, "LTerm Fuel Trim B1", " 2.3"},
        {0x0110000B, "MAP", nullptr},
        {0x0110000C, "Engine Speed", nullptr},
        {0x0110000D, "Vehicle Speed", nullptr},
        {0x0110000E, "Ignition Timing Advance", nullptr},
        {0x0110000F, "Intake Air Temp", "86  "},
        {0x01100010, "MAF Air Flow Rate", nullptr},
        {0x01100011, "Throttle Position Angle", nullptr},
        {0x01100014, "O2 Sensor - B1S1", nullptr},
        {0x01100015, "O2 Sensor - B1S2", nullptr},
        {0x0110001C, "OBD System", "OBDII_CA"},
    };
    const size_t n = std::size(expected);
    EXPECT_EQ(quorin::params::paramState().RecordWriteIndex, int32_t(6 * n));
    ASSERT_EQ(all.size(), size_t(kxcommon::ResultSizeGetSupported));
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(all[6 * i], std::to_string(expected[i].code));
        EXPECT_EQ(all[6 * i + 2], expected[i].name);
        if (expected[i].value) {
            EXPECT_EQ(all[6 * i + 4], expected[i].value);
        }
    }
    EXPECT_EQ(all[6 * n], "");
}

// The default car's data packet 08 holds its intake air and coolant
// temperatures: decoded through the control, they agree with what its generic
// PIDs give at the same moment, in either unit, all along the coolant's ramp
// (within the scales' steps: 1 C for the generic, 0.75 C for the packet, both
// shown in whole degrees).
TEST(KxsimDataPackets, DefaultCarTemperaturesAgreeWithTheGenericOnes) {
    SimLink l("default");
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);
    const struct {
        const char* what;
        int32_t generic, packet;  // PID $0F and $05; packet 08, bytes 2 and 3
    } items[] = {{"intake air", 0x0110000F, 0x01F00208}, {"coolant", 0x01100005, 0x01F00308}};
    const struct {
        int32_t units;
        double within;
    } scales[] = {{kxcommon::UnitsEnglish, 2}, {kxcommon::UnitsMetric, 1}};
    const double period = l.rig.sim.scenario().pids.at(0x05).periodS * 1000;
    const uint64_t start = l.rig.clock.nowMs();
    for (int step = 0; step < 24; ++step) {
        const uint64_t at = start + uint64_t(step * period / 24);
        l.rig.sim.holdValues(at);
        for (const auto& item : items) {
            for (const auto& scale : scales) {
                SCOPED_TRACE(std::string(item.what) + " at " + std::to_string(at) + " ms, units " +
                             std::to_string(scale.units));
                const auto generic = l.poll(item.generic, scale.units);
                const auto packet = l.poll(item.packet, scale.units);
                ASSERT_EQ(generic.result, 0);
                ASSERT_EQ(packet.result, 0);
                EXPECT_EQ(packet.record[3], generic.record[3]);
                EXPECT_NEAR(std::stod(packet.record[4]), std::stod(generic.record[4]), scale.within)
                    << packet.record[4] << " against " << generic.record[4];
            }
        }
    }
}

// ---------------------------------------------------------------- faults

// A car that stops answering one PID: the poll reports lost communication with
// the "999" record after one more probe of the tool, which still answers its
// own keep-alive frames.
TEST(KxsimFaults, SilentPidGivesTheLostCommunicationRecord) {
    SimLink l("default");
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);
    l.rig.sim.apply("fault pid 0C silence");
    l.rig.sim.clearLog();

    auto p = l.poll(kEngineSpeed);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.record, Texts({"999", "999", "Lost Communication From Korvexa", "999", "999", "999"}));
    EXPECT_EQ(l.probes(), 1u);
    EXPECT_EQ(l.rig.sim.countRequests({0x68, 0x6A, 0xF1, 0x01, 0x0C}), 10u);
    size_t keepAlives = 0;
    for (const kxsim::LogEntry& e : l.rig.sim.log()) {
        if (e.request[12] != 0x40) continue;
        ++keepAlives;
        EXPECT_EQ(e.replies.size(), 1u);
    }
    EXPECT_EQ(keepAlives, 2u);

    // The other PIDs still answer.
    EXPECT_EQ(l.poll(0x0110000D).result, 0);
}

// The probe after a poll that went unanswered reads noise or a cut reply
// where the tool's identification should be: the link keeps the family and
// model of the tool it found, and the next poll asks the car in the frames of
// its family (service $01 in family 2: header 0x61).
TEST(KxsimFaults, AGarbledProbeKeepsTheToolsFamily) {
    struct Case {
        const char* what;
        std::vector<std::string> faults;  // on the next identification only
    };
    const Case cases[] = {
        {"noise alone", {"fault ident short 0 times=1", "fault ident noise 15 times=1"}},
        {"noise before a cut reply", {"fault ident noise 10 times=1", "fault ident short 5 times=1"}},
        {"a reply cut after a false start", {"fault ident noise 1 times=1", "fault ident short 14 times=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimLink l("family2");
        ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 2);
        ASSERT_EQ(quorin::link::state().ProtocolFamily, 2);
        ASSERT_EQ(quorin::link::state().InterfaceModelCode, 12);
        l.rig.sim.apply("fault pid 0C silence times=10");
        for (const std::string& f : c.faults) l.rig.sim.apply(f);
        l.rig.sim.clearLog();

        const auto lost = l.poll(kEngineSpeed);
        EXPECT_EQ(lost.result, 1);
        ASSERT_EQ(l.probes(), 1u);
        EXPECT_EQ(quorin::link::state().ProtocolFamily, 2);
        EXPECT_EQ(quorin::link::state().InterfaceModelCode, 12);

        l.rig.sim.clearLog();
        EXPECT_EQ(l.poll(kEngineSpeed).result, 0);
        ASSERT_FALSE(l.rig.sim.log().empty());
        for (const kxsim::LogEntry& e : l.rig.sim.log()) {
            const std::vector<uint8_t> sent(e.request.begin(), e.request.end());
            EXPECT_EQ(sent, std::vector<uint8_t>({0x01, 0x61, 0x6A, 0xF1, 0x01, 0x0C, 0, 0, 0, 0, 0, 0x05, 0x00, 0x00, 0x04}));
        }
    }
}

// Damaged replies to engine speed: noise before a frame is skipped, cut frames
// are a time-out (lost communication), wrong echoes are no valid reply.
TEST(KxsimFaults, DamagedRepliesToOnePid) {
    struct Case {
        const char* fault;
        int32_t result;
        bool lost;  // the "999" record
    };
    const Case cases[] = {
        {"fault pid 0C noise 4", 0, false},
        {"fault pid 0C delay 150", 0, false},
        {"fault pid 0C short 5", 1, true},
        // Cut after the first data byte, after a keep-alive answer has filled
        // the buffer: still lost communication, never a mixed value.
        {"fault pid 0C short 7", 1, true},
        // Replies that name another PID (no request asked) are the car's
        // replies, none valid: no reading, and no lost communication.
        {"fault pid 0C wrong-echo", 2, false},
        {"fault pid 0C negative 12", 2, false},
        // A refusal whose echo is damaged so that it names a service never
        // asked, with $78 as its code: no answer pending, but the reply
        // with another echo.
        {"fault pid 0C negative 22\nfault pid 0C wrong-echo", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SimLink l("default");
        ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);
        std::istringstream faults(c.fault);
        for (std::string line; std::getline(faults, line);) l.rig.sim.apply(line);
        auto p = l.poll(kEngineSpeed);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.written, c.result == 0 || c.lost);
        if (p.written) {
            EXPECT_EQ(p.record[2], c.lost ? "Lost Communication From Korvexa" : "Engine Speed");
        }
        quorin::link::Disconnect();
    }
}

// A refusal with $78 promises the answer within the long window. Sent
// after it, the answer is the poll's; never sent, the poll has waited its
// owner through the long window, more than its ten tries would give a silent
// one, and ends there: lost, one request and one long window, not ten.
TEST(KxsimFaults, AnAnswerPendingPastTheLongWindowEndsThePollsTries) {
    struct Case {
        const char* fault;
        int32_t result;
        size_t requests;     // of engine speed
        uint64_t atMostMs;   // the poll's virtual time
    };
    const Case cases[] = {
        {"fault pid 0C pending 1000", 0, 1, 1500},
        {"fault pid 0C negative 78", 1, 1, 5500},
    };
    const std::vector<uint8_t> engineSpeed = {0x68, 0x6A, 0xF1, 0x01, 0x0C};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        SimLink l("default");
        ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);
        ASSERT_EQ(l.poll(kEngineSpeed).result, 0);  // the modules read
        l.rig.sim.apply(c.fault);
        l.rig.sim.clearLog();
        const uint64_t start = l.rig.clock.nowMs();
        const auto p = l.poll(kEngineSpeed);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(l.rig.sim.countRequests(engineSpeed), c.requests);
        EXPECT_LE(l.rig.clock.nowMs() - start, c.atMostMs);
    }
}

// A data-packet item takes its value only from its own packet's reply: a
// reply that names another packet is no reading of it.
TEST(KxsimFaults, APacketReplyNamingAnotherPacketIsNoReading) {
    constexpr int32_t kIntakeAir = 0x01F00301;  // packet 01, byte 3 (0x5E on the default car)
    SimLink l("default");
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);
    const auto plain = l.poll(kIntakeAir);
    ASSERT_EQ(plain.result, 0);
    EXPECT_EQ(plain.record[5], fmt("%9.0f", 0x5E));

    l.rig.sim.apply("fault packet 01 wrong-echo");
    const auto p = l.poll(kIntakeAir);
    EXPECT_EQ(p.result, kxcommon::DecodeNotSupported);
    EXPECT_FALSE(p.written);
    EXPECT_EQ(l.rig.sim.countRequests({0x6C, 0x10, 0xF1, 0x2A, 0x01, 0x01}), 11u);  // the tries
}

// Noise before the tool's identification reply: the probe of the search and
// of a chosen port, and GetKorvexa, find the frame behind it as the vehicle
// reads do. An echo of the request behind noise is still no tool.
TEST(KxsimFaults, NoiseBeforeTheIdentification) {
    const uint8_t expected[15] = {0x01, 1, 20, 5, 11, 1, 0, 5, 12, 0, 0, 0, 0, 0, 0x04};
    for (int noise : {1, 3, 14, 15, 16, 20, 255}) {
        const std::string fault = "fault ident noise " + std::to_string(noise);
        SCOPED_TRACE(fault);
        for (bool chosenPort : {false, true}) {
            SCOPED_TRACE(chosenPort ? "chosen port" : "search");
            SimLink l("default");
            // A chosen port is chosen for the life of the link: the next case searches again.
            struct Unchoose {
                ~Unchoose() { quorin::link::state() = quorin::link::LinkState{}; }
            } unchoose;
            l.rig.sim.apply(fault);
            if (chosenPort) quorin::link::SelectedCom(1);
            EXPECT_EQ(quorin::link::SetComPort(), chosenPort ? 1 : 0x100 | 1);
            EXPECT_EQ(quorin::link::state().ProtocolFamily, 1);
            EXPECT_EQ(quorin::link::state().InterfaceModelCode, 12);

            VARIANT info;
            VariantInit(&info);
            ASSERT_EQ(quorin::link::GetKorvexa(&info), 0);
            const Texts got = textsOf(info);
            VariantClear(&info);
            ASSERT_EQ(got.size(), 15u);
            for (int i = 0; i < 15; ++i) EXPECT_EQ(got[size_t(i)], std::string(1, char(expected[i]))) << "byte " << i;
            // The vehicle is reached after it.
            EXPECT_EQ(l.poll(kEngineSpeed).result, 0);
        }
    }
    SimLink l("default");
    l.rig.sim.apply("fault ident echo");
    l.rig.sim.apply("fault ident noise 3");
    EXPECT_EQ(quorin::link::SetComPort(), 0x100 | 9);
    EXPECT_FALSE(l.rig.port.isOpen());
}

// silent.kxs: the tool is there (family 1), the car never answers. Without a
// tool the search reports 9 and keeps no port.
TEST(KxsimFaults, SilentCarAndMissingTool) {
    {
        SimLink l("silent");
        EXPECT_EQ(quorin::link::SetComPort(), 0x100 | 1);
        auto p = l.poll(kEngineSpeed);
        EXPECT_EQ(p.result, 1);
        ASSERT_EQ(p.record.size(), 6u);
        EXPECT_EQ(p.record[2], "Lost Communication From Korvexa");
        // Only the keep-alives and the probe were answered, each by the tool.
        for (const kxsim::LogEntry& e : l.rig.sim.log()) {
            EXPECT_EQ(e.replies.empty(), e.request[12] == 0x00) << int(e.request[12]);
        }
    }
    {
        SimLink l("tool none\n");
        EXPECT_EQ(quorin::link::SetComPort(), 0x100 | 9);
        EXPECT_FALSE(l.rig.port.isOpen());
        VARIANT info;
        VariantInit(&info);
        EXPECT_EQ(quorin::link::GetKorvexa(&info), 9);
        EXPECT_EQ(info.vt, VT_EMPTY);
    }
}

}  // namespace
