// The generic service $01 entries over the two family 3 transports: the plain
// link (codes 0x2310xxxx) and command $36 (codes 0x33F0xxxx), their decoders,
// their scans and the poll, in virtual time against the simulated tool
// (tools/kxsim) or a TestPort responder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/connection.h"
#include "quorin/link/link.h"
#include "quorin/params/family3.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "quorin/services/methods.h"
#include "tests/quorin/link/fake_vehicle.h"
#include "tests/support/result_texts.h"
#include "tools/kxsim/rig.h"

namespace {

using namespace quorin::params;
using kxcommon::RecordField;
using kxtest::Bytes;
using Texts = std::vector<std::string>;  // Windows-1252

constexpr int32_t kPlainSpeed = 0x2310000C;
constexpr int32_t kCommandSpeed = 0x33F0000C;

using kxtest::textsOf;

std::string fmt(const char* format, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string text(RecordField f) { return std::string(recordText(f)); }

// A scan's ResultArray of 2000 and the host's VARIANT; frees the array when no
// record handed it over.
struct ScanTarget {
    SAFEARRAY* array = quorin::link::createResultArray(kxcommon::ResultSizeGetSupported);
    VARIANT target;
    ScanTarget() { VariantInit(&target); }
    ~ScanTarget() {
        if (target.vt == VT_EMPTY) quorin::link::discardResultArray(array);
        else VariantClear(&target);
    }
    bool written() const { return target.vt != VT_EMPTY; }
    Texts texts() const { return textsOf(target); }
};

// The link on the rig's COM1 in the rig's virtual time; polls go through the
// dispatch forms of EngOrMet and GetM22Data.
struct SimLink {
    explicit SimLink(const std::string& scenario) : rig(scenario) {
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
        EXPECT_EQ(quorin::link::SetComPort() & 0xFF, 3);
        rig.sim.clearLog();
    }
    ~SimLink() { quorin::link::Disconnect(); }

    struct Polled {
        int32_t result = -1;
        bool written = false;
        Texts record;
    };
    Polled poll(int32_t code, int32_t units, int32_t scaleOnly = 0, int32_t raw = 0) {
        quorin::methods::Args set(4);
        set[0].i = units;
        set[1].i = code;
        set[2].i = scaleOnly;
        set[3].i = raw;
        EXPECT_EQ(quorin::methods::EngOrMet(set).hr, S_OK);
        VARIANT out;
        VariantInit(&out);
        quorin::methods::Args get(1);
        get[0].ref = &out;
        const kxauto::MethodResult r = quorin::methods::GetM22Data(get);
        EXPECT_EQ(r.hr, S_OK);
        Polled p;
        p.result = r.value;
        p.written = out.vt != VT_EMPTY;
        const Texts all = textsOf(out);
        if (all.size() >= 6) p.record.assign(all.begin(), all.begin() + 6);
        VariantClear(&out);
        return p;
    }
    size_t sentFrames() const { return rig.sim.log().size(); }

    kxsim::Rig rig;
};

// ---------------------------------------------------------------- polls

// Engine speed and MAF take 256 x A + B from the reply over both transports
// (the primitives deliver other values: one byte on the plain link, three
// bytes through command $36 when a third is non-zero).
TEST(Family3Poll, TwoByteValuesOverBothTransports) {
    struct Case {
        const char* scenario;
        int32_t code;
        const char* statement;
        int32_t units;
        Bytes request;  // frame bytes from byte 1 on
        const char* name;
        const char* unit;
        const char* value;
        const char* raw;
    };
    const Case cases[] = {
        {"family3-plain", kPlainSpeed, "pid 0C bytes 1F 40", kxcommon::UnitsEnglish,
         {0x68, 0x6A, 0xF1, 0x01, 0x0C}, "Engine Speed", "RPM", "2000.0", "     8000"},
        {"family3-plain", 0x23100010, "pid 10 bytes 01 2C", kxcommon::UnitsMetric,
         {0x68, 0x6A, 0xF1, 0x01, 0x10}, "MAF Air Flow Rate", "gm/s", "3.00", "      300"},
        {"family3-command", kCommandSpeed, "pid 0C bytes 1F 40", kxcommon::UnitsMetric,
         {0x36, 0x01, 0x0C}, "Engine Speed", "RPM", "2000.0", "     8000"},
        {"family3-command", 0x33F00010, "pid 10 bytes 01 2C 05", kxcommon::UnitsMetric,
         {0x36, 0x01, 0x10}, "MAF Air Flow Rate", "gm/s", "3.00", "      300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " " + c.statement);
        SimLink l(c.scenario);
        l.rig.sim.apply(c.statement);
        const auto p = l.poll(c.code, c.units);
        ASSERT_EQ(p.result, 0);
        ASSERT_EQ(p.record.size(), 6u);
        EXPECT_EQ(p.record[0], std::to_string(c.code));
        EXPECT_EQ(p.record[2], c.name);
        EXPECT_EQ(p.record[3], c.unit);
        EXPECT_EQ(p.record[4], c.value);
        EXPECT_EQ(p.record[5], c.raw);
        EXPECT_GE(l.rig.sim.countRequests(c.request), 1u);
    }
    // The first engine speed read of the process names the code "Engine Power" uses.
    EXPECT_EQ(paramState().EngineSpeedCode, kPlainSpeed);
}

// Scale-only polls send nothing; a time-out of a family 3 decoder is a failed
// poll without the lost-communication record.
TEST(Family3Poll, ScaleOnlyAndTimeOut) {
    for (const char* scenario : {"family3-plain", "family3-command"}) {
        SCOPED_TRACE(scenario);
        SimLink l(scenario);
        for (int32_t code : {kPlainSpeed, kCommandSpeed}) {
            const auto p = l.poll(code, kxcommon::UnitsEnglish, 1, 3000);
            ASSERT_EQ(p.result, 0);
            ASSERT_EQ(p.record.size(), 6u);
            EXPECT_EQ(p.record[0], std::to_string(code));
            EXPECT_EQ(p.record[4], " 750.0");
            EXPECT_EQ(p.record[5], "     3000");
        }
        EXPECT_EQ(l.sentFrames(), 0u);
        EXPECT_EQ(paramState().EngineSpeedCode, 0);
    }
    {
        SimLink l("family3-plain");
        l.rig.sim.apply("fault pid 0C silence");
        const auto p = l.poll(kPlainSpeed, kxcommon::UnitsEnglish);
        EXPECT_EQ(p.result, 1);
        EXPECT_FALSE(p.written);
    }
    {
        SimLink l("family3-command");
        l.rig.sim.apply("fault cmd36 0C silence");
        const auto p = l.poll(kCommandSpeed, kxcommon::UnitsEnglish);
        EXPECT_EQ(p.result, 1);
        EXPECT_FALSE(p.written);
    }
}

// ---------------------------------------------------------------- plain-link decoder

class Family3Mode01Test : public kxtest::LinkFixture {
protected:
    void SetUp() override {
        vehicle.family = 3;
        LinkFixture::SetUp();
    }
    int32_t fail = 0;

    // Answers the PID $01 request with one frame per control unit (10, 18,
    // ...), data A to D; the frames after the first name PID `laterPid`.
    // Each unit marks PID $01 in its support bitmap, and the car's units are
    // read anew.
    void monitorReplies(std::vector<Bytes> units, uint8_t laterPid = 0x01) {
        vehicle.custom = [units, laterPid](kxserial::TestPort& p, const Bytes& w) {
            if (!(w[1] == 0x68 && w[4] == 0x01 && (w[5] == 0x01 || w[5] == 0x00) && w[12] == 0x00)) return false;
            uint64_t at = p.clock().nowMs() + 20;
            uint8_t address = 0x10;
            for (const Bytes& d : units) {
                Bytes msg = {0x48, 0x6B, address, 0x41};
                if (w[5] == 0x00) msg.insert(msg.end(), {0x00, 0x80, 0x00, 0x00, 0x00});
                else msg.push_back(address == 0x10 ? uint8_t(0x01) : laterPid);
                if (w[5] == 0x01) msg.insert(msg.end(), d.begin(), d.end());
                p.arrive(kxtest::replyFrame(msg), at);
                at += 8;
                address += 8;
            }
            return true;
        };
        quorin::link::connection().forget();
        clock->advance(1000);
        quorin::link::readModules();
        clock->advance(1000);
    }
};

// A monitor the engine unit does not support is looked for in a second
// unit's answer, and its record is built from the frame that passed. A unit
// whose reply names another PID has not answered; a car of one unit has no
// second answer to wait for.
TEST_F(Family3Mode01Test, MonitorOfASecondControlUnit) {
    struct Case {
        const char* what;
        std::vector<Bytes> units;  // A B C D per unit
        int32_t result;
        const char* value;
        const char* raw;
        uint8_t laterPid = 0x01;
    };
    const Case cases[] = {
        {"second unit supports it", {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x80}}, 0, "Incomplete", "      128"},
        // The next frame answers another request: the second unit said nothing.
        {"the next frame names another PID", {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x80, 0x80}}, 1, nullptr, nullptr,
         0x05},
        {"first unit supports it", {{0x00, 0x00, 0x80, 0x00}, {0x00, 0x00, 0x80, 0x80}}, 0, "Complete", "        0"},
        {"no unit supports it", {{0x00, 0x00, 0x00, 0x80}, {0x00, 0x00, 0x7F, 0x80}}, 2, nullptr, nullptr},
        {"single unit without it", {{0x00, 0x00, 0x00, 0x80}}, 2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monitorReplies(c.units, c.laterPid);
        setRecord("x", "x", "x", "x", "x", "x");
        const uint64_t start = clock->nowMs();
        EXPECT_EQ(DecodeFamily3Mode01(0x23100301, 1, fail, 0, 0, 0.0f, nullptr), c.result);  // "EGR System Test"
        if (c.result == 0) {
            EXPECT_EQ(text(kxcommon::RecName), "EGR System Test");
            EXPECT_EQ(text(kxcommon::RecValue), c.value);
            EXPECT_EQ(text(kxcommon::RecRaw), c.raw);
        } else {
            EXPECT_EQ(text(kxcommon::RecName), "x");
        }
        if (c.result == 1) {
            EXPECT_GE(clock->nowMs() - start, 500u);
        } else {
            EXPECT_LT(clock->nowMs() - start, 200u) << "no window waited for";
        }
        clock->advance(1000);  // let every frame of this case arrive before the next one purges
    }
    EXPECT_EQ(fail, 0);
}

// Freeze-frame decoding reads the raw value from the frame it is given, at the
// entry's data position shifted by the offset; "MAF Air Flow Rate" keeps the raw
// value given. Nothing is sent.
TEST_F(Family3Mode01Test, FreezeFrameTakesTheRawValueFromTheFrame) {
    uint8_t frame[15];
    for (int i = 0; i < 15; ++i) frame[i] = static_cast<uint8_t>(11 * i);  // byte 7 = 77, 8 = 88, 10 = 110
    struct Case {
        int32_t code;
        int32_t offset;
        const char* raw;
        const char* value;
    };
    const Case cases[] = {
        {0x2310000F, 1, "       77", "37  "},        // Intake Air Temp: byte 7, metric 77 - 40
        {0x23100301, 1, "      110", "Complete"},    // EGR System Test: byte 10 (0x6E, bit 7 clear)
        {0x23100001, 1, "88.000000", "Incomplete"},  // Comprehensive Comp: byte 8 (0x58, bit 6 set)
        {0x23100103, 1, "       88", "OL - 3"},      // Fuel System 2: byte 8
        {0x2310000C, 1, "    19800", "4950.0"},      // Engine Speed: 256 x byte 7 + byte 8
        {0x23100010, 1, "       99", "0.99"},        // MAF: the raw value given
        {0x2310000F, 0, "       99", "59  "},        // no offset: a plain scale-only decode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(DecodeFamily3Mode01(c.code, kxcommon::UnitsMetric, fail, c.offset, 1, 99.0f, frame), 0);
        EXPECT_EQ(text(kxcommon::RecRaw), c.raw);
        EXPECT_EQ(text(kxcommon::RecValue), c.value);
    }
    // A position beyond the frame makes no record.
    EXPECT_EQ(DecodeFamily3Mode01(0x2310000F, 1, fail, 9, 1, 99.0f, frame), kxcommon::DecodeNotSupported);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(paramState().EngineSpeedCode, 0);
}

// During a scan the support bit comes from the bitmap frame: a clear bit sends
// nothing; codes outside the family 3 transports are refused.
TEST_F(Family3Mode01Test, ScanModeTestsTheBitmapFrame) {
    vehicle.mode01[0x0C] = {0x1F, 0x40};
    vehicle.mode01[0x0D] = {0x32};
    uint8_t bitmap[15] = {0x01};
    bitmap[7] = 0x10;  // PID $0C only
    paramState().ScanMode = true;
    EXPECT_EQ(DecodeFamily3Mode01(0x2310000D, 1, fail, 0, 0, 0.0f, bitmap), kxcommon::DecodeNotSupported);
    EXPECT_EQ(DecodeFamily3Mode01(0x2310000D, 1, fail, 0, 0, 0.0f, nullptr), kxcommon::DecodeNotSupported);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(DecodeFamily3Mode01(kPlainSpeed, 1, fail, 0, 0, 0.0f, bitmap), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "2000.0");
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0][5], 0x0C);
    paramState().ScanMode = false;
    mark();
    for (int32_t code : {0x0110000C, 0x33F0000C, 0x23100013, 0x23100B01, 0x2311000C})
        EXPECT_EQ(DecodeFamily3Mode01(code, 1, fail, 0, 1, 3000.0f, bitmap), kxcommon::DecodeNotSupported) << code;
    for (int32_t code : {0x0110000C, 0x2310000C, 0x33F0001D})
        EXPECT_EQ(DecodeFamily3Command36(code, 1, fail, 0, 1, 3000.0f), kxcommon::DecodeNotSupported) << code;
    EXPECT_TRUE(sent().empty());
}

// ---------------------------------------------------------------- scans

struct Expected {
    int32_t code;
    const char* name;
    const char* value;  // checked when given
};

void expectRecords(const Texts& all, size_t from, const std::vector<Expected>& expected) {
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(all[from + 6 * i], std::to_string(expected[i].code));
        EXPECT_EQ(all[from + 6 * i + 2], expected[i].name);
        if (expected[i].value) {
            EXPECT_EQ(all[from + 6 * i + 4], expected[i].value);
        }
    }
    EXPECT_EQ(all[from + 6 * expected.size()], "");
}

// The plain-link scan reads the bitmap in five passes (keep-alive and 5 s wait
// in the fourth), then appends the supported entries in probe order after what
// the array already holds; ScanMode stays set until the next poll.
TEST(Family3Scan, PlainLinkAppendsWhatTheCarHas) {
    SimLink l("family3-plain");
    ScanTarget t;
    paramState().RecordWriteIndex = 6;  // one record already in the array
    const uint64_t start = l.rig.clock.nowMs();
    EXPECT_EQ(ScanFamily3Mode01(t.array, &t.target), 0);
    EXPECT_TRUE(paramState().ScanMode);
    EXPECT_GE(l.rig.clock.nowMs() - start, 5000u);

    // Five bitmap requests; one keep-alive, right after the fourth.
    const std::vector<uint8_t> bitmapRequest = {0x68, 0x6A, 0xF1, 0x01, 0x00, 0, 0, 0, 0, 0, 0x05, 0x00};
    EXPECT_EQ(l.rig.sim.countRequests(bitmapRequest), 5u);
    const auto& log = l.rig.sim.log();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[4].request[12], 0x40);
    EXPECT_EQ(l.rig.sim.countRequests({0x68, 0x6A, 0xF1, 0x01, 0x00, 0, 0, 0, 0, 0, 0x05, 0x40}), 1u);

    // Monitors B=07 C=65; PID $03 B=0 (no second fuel system); PIDs 04 05 0C 0D 0F 10 11.
    const std::vector<Expected> expected = {
        {0x23100001, "Comprehensive Comp", "Complete"},
        {0x23100101, "Fuel System Test", "Complete"},
        {0x23100201, "Misfire Test", "Complete"},
        {0x23100401, "O2 Heater Test", "Complete"},
        {0x23100501, "O2 Sensor Test", "Complete"},
        {0x23100801, "EVAP System Test", "Complete"},
        {0x23100A01, "Catalyst Test", "Complete"},
        {0x23100003, "Fuel System 1", "CL - 1"},
        {0x23100004, "Calculated Load Value", nullptr},
        {0x23100005, "Engine Coolant Temp", nullptr},
        {0x2310000C, "Engine Speed", nullptr},
        {0x2310000D, "Vehicle Speed", nullptr},
        {0x2310000F, "Intake Air Temp", "86  "},
        {0x23100010, "MAF Air Flow Rate", nullptr},
        {0x23100011, "Throttle Position Angle", nullptr},
    };
    EXPECT_EQ(paramState().RecordWriteIndex, int32_t(6 + 6 * expected.size()));
    ASSERT_TRUE(t.written());
    const Texts all = t.texts();
    ASSERT_EQ(all.size(), size_t(kxcommon::ResultSizeGetSupported));
    EXPECT_EQ(all[0], "");
    expectRecords(all, 6, expected);
    // MAF is two bytes wide (sine 300..2500), English lb/min.
    const size_t maf = 6 + 6 * 13;
    const double mafRaw = std::stod(all[maf + 5]);
    EXPECT_GT(mafRaw, 255);
    EXPECT_EQ(all[maf + 4], fmt("%3.2f", mafRaw * 0.01 * 0.132277));
    // Unsupported PIDs were never requested.
    EXPECT_EQ(l.rig.sim.countRequests({0x68, 0x6A, 0xF1, 0x01, 0x06}), 0u);

    // The next poll clears ScanMode and decodes as usual.
    EXPECT_EQ(l.poll(kPlainSpeed, kxcommon::UnitsEnglish).result, 0);
    EXPECT_FALSE(paramState().ScanMode);
}

// Two control units answer the bitmap request: their bitmaps are merged. A
// vehicle that never answers gives an empty bitmap: no entry is requested.
TEST_F(Family3Mode01Test, PlainScanMergesTwoUnitsAndRequestsNothingWithoutABitmap) {
    vehicle.answersBitmap = false;
    {
        ScanTarget t;
        paramState().RecordWriteIndex = 0;
        EXPECT_EQ(ScanFamily3Mode01(t.array, &t.target), 0);
        EXPECT_FALSE(t.written());
        EXPECT_EQ(paramState().RecordWriteIndex, 0);
        const auto frames = sent();
        ASSERT_EQ(frames.size(), 6u);  // five bitmap requests and the keep-alive
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i][12], i == 4 ? 0x40 : 0x00) << i;
    }
    mark();
    vehicle.mode01[0x0C] = {0x1F, 0x40};
    vehicle.mode01[0x0D] = {0x32};
    // Unit 10 has $0C, unit 18 $0D, whose value is unit 18's.
    vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        if (!(w[1] == 0x68 && w[4] == 0x01 && (w[5] == 0x00 || w[5] == 0x0D) && w[12] == 0x00)) return false;
        const uint64_t at = p.clock().nowMs() + 20;
        if (w[5] == 0x0D) {
            p.arrive(kxtest::replyFrame({0x48, 0x6B, 0x18, 0x41, 0x0D, 0x32}), at);
            return true;
        }
        p.arrive(kxtest::replyFrame({0x48, 0x6B, 0x10, 0x41, 0x00, 0x00, 0x10, 0x00, 0x00}), at);      // $0C
        p.arrive(kxtest::replyFrame({0x48, 0x6B, 0x18, 0x41, 0x00, 0x00, 0x08, 0x00, 0x00}), at + 8);  // $0D
        return true;
    };
    ScanTarget t;
    paramState().RecordWriteIndex = 0;
    EXPECT_EQ(ScanFamily3Mode01(t.array, &t.target), 0);
    ASSERT_TRUE(t.written());
    expectRecords(t.texts(), 0, {{kPlainSpeed, "Engine Speed", "2000.0"}, {0x2310000D, "Vehicle Speed", " 31"}});
}

// A family 3 car of two units whose comprehensive component monitor is the
// second unit's alone (the engine unit's monitors 00 00 00): the catalogue
// lists it, and a poll of it on a connection without a scan decodes it,
// whichever unit answers first.
TEST(Family3Scan, AMonitorOfTheSecondUnitWhicheverAnswersFirst) {
    std::ifstream in(kxsim::scenarioPath("family3-two-units"));
    const std::string car((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(car.find("functional=18,10"), std::string::npos);
    for (const char* order : {"functional=18,10", "functional=10,18"}) {
        SCOPED_TRACE(order);
        std::string text = car;
        text.replace(text.find("functional=18,10"), 16, order);
        {
            SimLink l(text);
            ScanTarget t;
            paramState().RecordWriteIndex = 0;
            EXPECT_EQ(ScanFamily3Mode01(t.array, &t.target), 0);
            ASSERT_TRUE(t.written());
            const Texts all = t.texts();
            EXPECT_EQ(all[0], std::to_string(0x23100001));
            EXPECT_EQ(all[2], "Comprehensive Comp");
            EXPECT_EQ(all[4], "Complete");
        }
        {
            SimLink l(text);
            const auto p = l.poll(0x23100001, kxcommon::UnitsEnglish);
            EXPECT_EQ(p.result, 0);
            ASSERT_EQ(p.record.size(), 6u);
            EXPECT_EQ(p.record[2], "Comprehensive Comp");
            EXPECT_EQ(p.record[4], "Complete");
        }
    }
}

// The second unit refusing PID $01 ($22) has answered it: the monitor that
// only it marks is left out of the catalogue, and its poll is refused, with
// one request and nothing written again; no lost answer, so the scan goes on
// to the engine unit's parameters.
TEST(Family3Scan, ASecondUnitRefusingItsMonitorHasAnswered) {
    std::ifstream in(kxsim::scenarioPath("family3-two-units"));
    const std::string car = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) +
                            "\nfault pid 01 negative 22 module=18\n";
    {
        SimLink l(car);
        ScanTarget t;
        paramState().RecordWriteIndex = 0;
        EXPECT_EQ(ScanFamily3Mode01(t.array, &t.target), 0);
        ASSERT_TRUE(t.written());
        const Texts all = t.texts();
        ASSERT_GE(all.size(), 6u);
        EXPECT_NE(all[2], "Comprehensive Comp");
        EXPECT_NE(std::find(all.begin(), all.end(), "Vehicle Speed"), all.end());
    }
    {
        SimLink l(car);
        l.poll(0x23100001, kxcommon::UnitsEnglish);  // the modules read first
        l.rig.sim.clearLog();
        const auto p = l.poll(0x23100001, kxcommon::UnitsEnglish);
        EXPECT_EQ(p.result, kxcommon::DecodeNegative);
        EXPECT_EQ(l.sentFrames(), 1u);
    }
}

// The command $36 scan: "Comprehensive Comp" first, then the other entries
// without "Engine Speed"; every probe asks for the bitmap anew.
TEST(Family3Scan, CommandLinkListsWhatTheCarHasWithoutEngineSpeed) {
    SimLink l("family3-command");
    ScanTarget t;
    paramState().RecordWriteIndex = 0;
    EXPECT_EQ(ScanFamily3Command36(t.array, &t.target), 0);
    EXPECT_TRUE(paramState().ScanMode);

    // Monitors B=07 C=65; PIDs 05 0C 0D 0F 11.
    const std::vector<Expected> expected = {
        {0x33F00001, "Comprehensive Comp", "Complete"},
        {0x33F00101, "Fuel System Test", "Complete"},
        {0x33F00201, "Misfire Test", "Complete"},
        {0x33F00401, "O2 Heater Test", "Complete"},
        {0x33F00501, "O2 Sensor Test", "Complete"},
        {0x33F00801, "EVAP System Test", "Complete"},
        {0x33F00A01, "Catalyst Test", "Complete"},
        {0x33F00005, "Engine Coolant Temp", nullptr},
        {0x33F0000D, "Vehicle Speed", nullptr},
        {0x33F0000F, "Intake Air Temp", "90  "},
        {0x33F00011, "Throttle Position Angle", nullptr},
    };
    EXPECT_EQ(paramState().RecordWriteIndex, int32_t(6 * expected.size()));
    ASSERT_TRUE(t.written());
    expectRecords(t.texts(), 0, expected);

    // 37 probes, each with its bitmap request; 15 entries found in the bitmap
    // (11 monitors of PID $01, and 05 0D 0F 11) were requested.
    EXPECT_EQ(l.rig.sim.countRequests({0x36, 0x01, 0x00}), 37u);
    EXPECT_EQ(l.rig.sim.countRequests({0x36, 0x01}), 37u + 15u);
    EXPECT_EQ(l.rig.sim.countRequests({0x36, 0x01, 0x0C}), 0u);
    EXPECT_EQ(l.rig.sim.countRequests({0x68}), 0u);  // nothing over the plain link
}

// An interface without command $36 answers the first request with one byte:
// the scan stops at once with 3 and no record.
TEST(Family3Scan, CommandScanStopsWithoutCommand36) {
    SimLink l("family3-command");
    l.rig.sim.apply("cmd36 off");
    ScanTarget t;
    paramState().RecordWriteIndex = 12;
    EXPECT_EQ(ScanFamily3Command36(t.array, &t.target), kxcommon::DecodeNegative11);
    EXPECT_FALSE(t.written());
    EXPECT_EQ(paramState().RecordWriteIndex, 12);
    EXPECT_EQ(l.rig.sim.countRequests({0x36}), 1u);
    EXPECT_TRUE(paramState().ScanMode);
}

}  // namespace
