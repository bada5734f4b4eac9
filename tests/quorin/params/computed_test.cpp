// The computed parameters "Engine Power" and "Current Time" and their scan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/automation/dispatch.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/computed.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "tests/quorin/link/fake_vehicle.h"

namespace {

using namespace quorin::params;
using kxtest::Bytes;

class ComputedTest : public kxtest::LinkFixture {
protected:
    int32_t fail = 0;
    int32_t power(int32_t units = 1) { return DecodeComputed(1, units, fail, 0, 0, 0, nullptr); }
    std::string text(kxcommon::RecordField f) { return std::string(recordText(f)); }
    void setVin(const char* vin) { std::strncpy(quorin::link::vinState().StoredVin, vin, 17); }
};

TEST_F(ComputedTest, TorqueFactorOf19DEFollowsTheVin) {
    paramState().EngineSpeedCode = 0x0110000C;
    paramState().EngineTorqueCode = 0x01E019DE;
    vehicle.mode01[0x0C] = {0x2E, 0xE0};  // 3000 rpm
    vehicle.mode22[0x19DE] = {200};
    struct Case {
        const char* vin;
        int32_t units;
        const char* raw;  // P = 3000 x 200 x factor
    };
    const Case cases[] = {
        {"1G1ZK5000XX000000", 1, "   235294"}, {"1G1ZK5000XX000000", 0, "   235294"},  // "Z": 1/2.55 both ways
        {"1G1AB12K0XX000000", 1, "   150000"}, {"1G1AB12K0XX000000", 0, "   203340"},
        {"1G1AB1290XX000000", 1, "  1200000"}, {"1G1AB1290XX000000", 0, "  1626984"},
        {"1G1AB12X0XX000000", 1, "   300000"}, {"1G1AB12X0XX000000", 0, "   406740"},
    };
    for (const Case& c : cases) {
        setVin(c.vin);
        EXPECT_EQ(power(c.units), 0) << c.vin;
        EXPECT_EQ(text(kxcommon::RecRaw), c.raw) << c.vin << " " << c.units;
    }
}

TEST_F(ComputedTest, PacketAndFamily2Quantities) {
    paramState().EngineSpeedCode = 0x01F30102;
    paramState().EngineTorqueCode = 0x01F00014;
    vehicle.packets[0x02] = {0x00, 0x3C, 0x00};  // R7 R8 = 0x3C00: 15360 x 0.1953125 = 3000 rpm
    vehicle.packets[0x14] = {0x00, 0xCA};        // 202: 37.25 lb-ft, 202 / 4 = 50 N-m
    EXPECT_EQ(power(0), 0);
    EXPECT_EQ(text(kxcommon::RecRaw), "   150000");
    EXPECT_EQ(power(1), 0);
    EXPECT_EQ(text(kxcommon::RecRaw), "   111741");

    quorin::link::state().ProtocolFamily = 2;
    paramState().EngineSpeedCode = 0x12E01165;
    paramState().EngineTorqueCode = 0x12E01400;
    vehicle.mode22[0x1165] = {0x2E, 0xE0};
    vehicle.mode22[0x1400] = {100};
    EXPECT_EQ(power(0), 0);
    EXPECT_EQ(text(kxcommon::RecRaw), "  1200000");
    EXPECT_EQ(text(kxcommon::RecUnit), "kW");
    EXPECT_EQ(sent().back()[1], 0xC4);
}

TEST_F(ComputedTest, FailuresAndMissingCodes) {
    // Speed code set, torque not recorded: 1, no request, nothing filled.
    paramState().EngineSpeedCode = 0x0110000C;
    setRecord("a", "b", "c", "d", "e", "f");
    EXPECT_EQ(power(), 1);
    EXPECT_EQ(text(kxcommon::RecCode), "a");
    EXPECT_TRUE(sent().empty());

    // Family 3 with both codes from an earlier vehicle: nothing requested, P = 0, result 1.
    paramState().EngineTorqueCode = 0x01E019FC;
    quorin::link::state().ProtocolFamily = 3;
    EXPECT_EQ(power(), 1);
    EXPECT_EQ(text(kxcommon::RecValue), "0.0");
    EXPECT_EQ(text(kxcommon::RecName), "Engine Power");
    EXPECT_TRUE(sent().empty());

    // Family 1: the speed answers, the torque is refused: the torque's result,
    // one failure counted, the torque counts as 0.
    quorin::link::state().ProtocolFamily = 1;
    vehicle.mode01[0x0C] = {0x2E, 0xE0};
    vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        if (w[4] != 0x22) return false;
        p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, 0x19, 0xFC, 0, 0x31}), p.clock().nowMs() + 5);
        return true;
    };
    EXPECT_EQ(power(), 4);
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(text(kxcommon::RecRaw), "        0");

    // The speed refused or unanswered, the torque answered: the speed's
    // result, one failure counted; a power of 0 is no reading.
    paramState().EngineTorqueCode = 0x01E019DE;
    vehicle.mode22[0x19DE] = {200};
    const struct {
        const char* what;
        Bytes speedReply;  // empty: no reply
        int32_t result;
    } speedFails[] = {
        {"refused", kxtest::replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x01, 0x0C, 0, 0, 0x22}), 4},
        {"unanswered", {}, 1},
    };
    for (const auto& c : speedFails) {
        SCOPED_TRACE(c.what);
        fail = 0;
        vehicle.custom = [&c](kxserial::TestPort& p, const Bytes& w) {
            if (w[4] != 0x01) return false;
            if (!c.speedReply.empty()) p.arrive(c.speedReply, p.clock().nowMs() + 5);
            return true;
        };
        EXPECT_EQ(power(), c.result);
        EXPECT_GE(fail, 1);
        EXPECT_EQ(text(kxcommon::RecValue), "0.0");
    }
    vehicle.custom = nullptr;

    // A torque code the family's table does not list: no torque request, the speed's result.
    paramState().EngineTorqueCode = 0x12E01400;
    EXPECT_EQ(power(), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "0.0");

    EXPECT_EQ(DecodeComputed(3, 1, fail, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(paramState().DecodedCount, 0);  // computed decodes are not counted
}

TEST_F(ComputedTest, ScanListsBothWhenCodesAreKnown) {
    auto scan = [&](VARIANT& v, uint8_t scaleOnly = 0, int32_t raw = 0) {
        SAFEARRAY* a = quorin::link::createResultArray(2000);
        paramState().RecordWriteIndex = 0;
        ScanComputed(a, &v, scaleOnly, raw);
        return a;
    };
    auto name = [](VARIANT& v, int32_t i) {
        BSTR b = nullptr;
        SafeArrayGetElement(v.parray, &i, &b);
        std::u16string t = kxauto::bstrText(b);
        SysFreeString(b);
        return t;
    };
    VARIANT v;
    VariantInit(&v);
    scan(v);  // no codes recorded: only the time
    EXPECT_EQ(paramState().RecordWriteIndex, 6);
    EXPECT_EQ(name(v, 2), u"Current Time");
    VariantClear(&v);

    // Pending poll scale-only: both without a request, the time of the raw value.
    scan(v, 1, 3661);
    EXPECT_EQ(paramState().RecordWriteIndex, 12);
    EXPECT_EQ(name(v, 2), u"Engine Power");
    EXPECT_EQ(name(v, 8), u"Current Time");
    EXPECT_EQ(name(v, 10), u"01:01:01");
    EXPECT_TRUE(sent().empty());
    VariantClear(&v);

    quorin::link::state().ProtocolFamily = 3;
    SAFEARRAY* a = scan(v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(paramState().RecordWriteIndex, 0);
    quorin::link::discardResultArray(a);
}

}  // namespace
