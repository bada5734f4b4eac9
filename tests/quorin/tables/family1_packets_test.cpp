// The family 1 data-packet table and its scan, in virtual time: decodes
// against a scripted vehicle that answers packet requests with whole frames,
// scale-only decodes, the choice of scan list by VIN, and a run against kxsim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/link.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/records.h"
#include "quorin/services/poll.h"
#include "quorin/tables/decoders.h"
#include "quorin/tables/family1_packets.h"
#include "tests/quorin/link/fake_vehicle.h"
#include "tools/kxsim/rig.h"

namespace {

using kxcommon::ParameterCode;
using kxtest::Bytes;
using quorin::params::paramState;
using quorin::params::recordText;
using quorin::tables::DecodeFamily1DataPacket;
using quorin::tables::ScanFamily1DataPacket;
namespace packets = quorin::tables::family1packets;

struct Record {
    std::string code, category, name, unit, value, raw;
    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r) {
    return os << "{" << r.code << "|" << r.category << "|" << r.name << "|" << r.unit << "|" << r.value << "|"
              << r.raw << "}";
}

Record current() {
    using namespace kxcommon;
    auto t = [](RecordField f) { return std::string(recordText(f)); };
    return {t(RecCode), t(RecCategory), t(RecName), t(RecUnit), t(RecValue), t(RecRaw)};
}

// A VIN with the given characters at positions 4, 8 and 10.
std::string vinWith(char position4, char position8, char position10) {
    std::string v = "1G1JC5444R7252367";
    v[3] = position4;
    v[7] = position8;
    v[9] = position10;
    return v;
}

void setVin(const std::string& vin) {
    auto& v = quorin::link::vinState().StoredVin;
    std::memset(v, 0, sizeof v);
    std::memcpy(v, vin.data(), std::min<size_t>(vin.size(), 17));
}

// The strings of a ResultArray, Windows-1252.
std::vector<std::string> texts(SAFEARRAY* array, int32_t count) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
        BSTR b = nullptr;
        SafeArrayGetElement(array, &i, &b);
        out.push_back(kxcommon::u16ToCp1252(kxauto::bstrText(b)));
        SysFreeString(b);
    }
    return out;
}

// Frees a scan's array: once a record is emitted, the VARIANT holds it.
void release(SAFEARRAY* array, VARIANT& target) {
    if (target.vt == (VT_ARRAY | VT_BSTR) && target.parray == array) VariantClear(&target);
    else SafeArrayDestroy(array);
}

// A family 1 vehicle whose data packets are whole frames from byte 6 on:
// packet bytes 6..10, the length byte 11 and byte 12. Packets it lacks get no
// answer, or the negative reply set for them.
class PacketVehicle : public kxtest::LinkFixture {
protected:
    void SetUp() override {
        vehicle.custom = [this](kxserial::TestPort& p, const Bytes& w) {
            if (w[1] != 0x6C || w[4] != 0x2A) return false;
            ++requests[w[6]];
            const uint64_t at = p.clock().nowMs() + 20;
            if (auto n = negative.find(w[6]); n != negative.end()) {
                p.arrive({0x01, 0x6C, 0xF1, 0x10, 0x7F, 0x2A, w[5], w[6], 0, n->second, 0, 6, 0, 0, 0x04}, at);
            } else if (auto f = frames.find(w[6]); f != frames.end()) {
                p.arrive(f->second, at);
            } else if (answerAll) {
                p.arrive({0x01, 0x6C, 0xF1, 0x10, 0x6A, w[6], 0x40, 0x40, 0x40, 0x40, 0x40, 11, 0x40, 0, 0x04}, at);
            }
            return true;
        };
        LinkFixture::SetUp();
    }

    // bytes: reply bytes 6 to 10, then 11 (the length byte) and 12.
    void packet(uint8_t id, std::vector<uint8_t> bytes) {
        bytes.resize(7, 0);
        Bytes f = {0x01, 0x6C, 0xF1, 0x10, 0x6A, id};
        f.insert(f.end(), bytes.begin(), bytes.end());
        f.push_back(0x00);
        f.push_back(0x04);
        frames[id] = f;
    }

    int32_t decode(ParameterCode code, int32_t units = 1) { return DecodeFamily1DataPacket(code, units, failures, 0, 0); }

    // Scale-only, with the raw value of a pending poll.
    int32_t scale(ParameterCode code, int32_t raw, int32_t units = 1) {
        return DecodeFamily1DataPacket(code, units, failures, 1, static_cast<float>(raw));
    }

    size_t packetRequests() const {
        size_t n = 0;
        for (const auto& [id, count] : requests) n += static_cast<size_t>(count);
        return n;
    }

    std::map<uint8_t, Bytes> frames;
    std::map<uint8_t, uint8_t> negative;
    std::map<uint8_t, int> requests;
    bool answerAll = false;
    int32_t failures = 0;
};

// ---------------------------------------------------------------- decodes

struct Case {
    ParameterCode code;
    int32_t units;
    std::vector<uint8_t> bytes;  // reply bytes 6.. of the code's packet
    Record expected;
};

// Values worked out by hand from the table: one row per kind of conversion,
// position rule and handler of its own.
TEST_F(PacketVehicle, LiveDecodesGiveTheTableTexts) {
    const Case cases[] = {
        // one byte, position 0 (reply byte 6); "TP Sensor" 128 x 0.01953125
        {0x01F00001, 1, {0x80}, {"32505857", "-1073741824", "TP Sensor", "Volts", "2.50", "      128"}},
        // the layout-2 code of the same handler prints its own code
        {0x01F20001, 0, {0x80}, {"32636929", "-1073741824", "TP Sensor", "Volts", "2.50", "      128"}},
        // (x + 28) x factor, both unit systems; position 2 is reply byte 8
        {0x01F00201, 1, {0, 0, 72}, {"32506369", "-1073741824", "MAP", "inHg", "10.9", "       72"}},
        {0x01F00201, 0, {0, 0, 72}, {"32506369", "-1073741824", "MAP", "kPa", "36.9", "       72"}},
        // x x 0.78125 - 100
        {0x01F00202, 1, {0, 0, 145}, {"32506370", "-1073741824", "Long Term Fuel Trim Bank 1", "%", " 13", "      145"}},
        // the cubic intake air curves, position 2
        {0x01F30201, 1, {0, 0, 100}, {"32702977", "-2147483648", "Intake Air Temperature", "\xB0" "F", "107", "      100"}},
        {0x01F30201, 0, {0, 0, 100}, {"32702977", "-2147483648", "Intake Air Temperature", "\xB0" "C", " 42", "      100"}},
        // position 5 is reply byte 12
        {0x01F40501, 1, {0, 0, 0, 0, 0, 0x0B, 100}, {"32769281", "-2147483648", "Transaxle Oil Temperature", "\xB0" "F", " 95", "      100"}},
        {0x01F40501, 0, {0, 0, 0, 0, 0, 0x0B, 100}, {"32769281", "-2147483648", "Transaxle Oil Temperature", "\xB0" "C", " 35", "      100"}},
        // a two-byte value at position 4 pairs reply bytes 10 and 12, skipping the length byte
        {0x01F00405, 1, {0, 0, 0, 0, 0x01, 0x77, 0x10}, {"32506885", "-1879048192", "Knock Retard", "\xB0", "17.00", "      272"}},
        // x - 40 metric, x x 1.8 - 40 English
        {0x01F30001, 0, {100}, {"32702465", "-2147483648", "Engine Coolant Temperature", "\xB0" "C", " 60", "      100"}},
        {0x01F30001, 1, {100}, {"32702465", "-2147483648", "Engine Coolant Temperature", "\xB0" "F", "140", "      100"}},
        // speeds: MPH as sent, km/hr x 1.61; a two-byte speed at position 3 (reply bytes 9 and 10)
        {0x01F0041B, 0, {0, 0, 0, 0, 100}, {"32506907", "-264241152", "Vehicle Speed", "km/hr", "161", "      100"}},
        {0x01F10314, 1, {0, 0, 0, 0x64, 0x00}, {"32572180", "-264241152", "Vehicle Speed", "MPH", "100", "    25600"}},
        {0x01F10314, 0, {0, 0, 0, 0x64, 0x00}, {"32572180", "-264241152", "Vehicle Speed", "km/hr", "161", "    25600"}},
        // x x 0.00390625 x 45
        {0x01F30209, 1, {0, 0, 0x01, 0x00}, {"32702985", "-2147483648", "Knock Retard", "Deg", "45.0", "      256"}},
        // torque, both unit systems
        {0x01F20014, 1, {0x01, 0x90}, {"32636948", "-2143289344", "Engine Torque", "ft-lb", " 73.8", "      400"}},
        {0x01F20014, 0, {0x01, 0x90}, {"32636948", "-2143289344", "Engine Torque", "N-m", "100.0", "      400"}},
        // entries whose byte is not the one their code names
        {0x01F10004, 1, {0x00, 145, 200}, {"32571396", "-1073741824", "Long Term Fuel Trim Bank 1", "%", " 13", "      145"}},
        {0x01F10104, 1, {0x00, 145, 200}, {"32571652", "-1073741824", "Fuel Trim Cell Bank 1", ".", "200", "      200"}},
        {0x01F10204, 1, {0x00, 145, 200}, {"32571908", "-1073741824", "Short Term Fuel Trim Bank 1", "%", " 56", "      200"}},
        // engine run time from reply bytes 7 to 9
        {0x01F00009, 1, {0xFF, 0x00, 0x8C, 0xA0}, {"32505865", "-1610612736", "Engine Run Time", ".", "00:03:45", "    36000"}},
        {0x01F20009, 0, {0xFF, 0x01, 0x00, 0x00}, {"32636937", "-1610612736", "Engine Run Time", ".", "00:06:49", "    65536"}},
        // TCC slip: the signed low byte, quartered toward zero
        {0x01F0021D, 1, {0, 0, 0x01, 0xF0}, {"32506397", "-2113929216", "TCC Slip", "RPM", "   -4", "      496"}},
        {0x01F2021D, 0, {0, 0, 0x00, 0xFE}, {"32637469", "-2113929216", "TCC Slip", "RPM", "    0", "      254"}},
        // adaptive spark: "high.low", raw text "%f"
        {0x01F30008, 1, {0x0C, 0x05}, {"32702472", "-2147483648", "Adaptive Spark Compensation (Low RPM)", "Deg", "12.5", "3077.000000"}},
        {0x01F30408, 0, {0, 0, 0, 0, 0x02, 0x99, 0x07}, {"32703496", "-2147483648", "Adaptive Spark Compensation (High RPM)", "Deg", "2.7", "519.000000"}},
        // 1966080 / x from reply bytes 7 and 8
        {0x01F30102, 1, {0, 0x07, 0xAE}, {"32702722", "-2147483648", "Engine Speed", "RPM", "1000.0", "     1966"}},
        {0x01F30102, 0, {0, 0x00, 0x00}, {"32702722", "-2147483648", "Engine Speed", "RPM", "0.0", "        0"}},
        // "Total Misfire Pass" of list 2 from the position its code names, never the length byte
        {0x01F2030D, 1, {0, 0, 0, 0x01, 0x02, 0x0B}, {"32637709", "-2139095040", "Total Misfire Pass", ".", "258", "      258"}},
        // the list-3 vehicle speed: MPH as sent, km/hr x 1.61
        {0x01F30103, 1, {0, 60}, {"32702723", "-2147483648", "Vehicle Speed", "MPH", " 60", "       60"}},
        {0x01F30103, 0, {0, 60}, {"32702723", "-2147483648", "Vehicle Speed", "km/hr", " 97", "       60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.code + (c.units ? " English" : " metric"));
        packet(static_cast<uint8_t>(c.code & 0xFF), c.bytes);
        const int32_t before = paramState().DecodedCount;
        ASSERT_EQ(decode(c.code, c.units), 0);
        EXPECT_EQ(current(), c.expected);
        EXPECT_EQ(paramState().DecodedCount, before + 1);
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(PacketVehicle, ScaleOnlyDecodesThePollRawValueAndSendsNothing) {
    const struct {
        ParameterCode code;
        int32_t raw;
        int32_t units;
        Record expected;
    } cases[] = {
        {0x01F00003, 3000, 1, {"32505859", "-801112064", "Engine Speed", "RPM", "585.9", "     3000"}},
        // a units flag of 2 is English
        {0x01F0041B, 100, 2, {"32506907", "-264241152", "Vehicle Speed", "MPH", "100", "      100"}},
        {0x01F00009, 65536, 1, {"32505865", "-1610612736", "Engine Run Time", ".", "00:06:49", "    65536"}},
        {0x01F0021D, 0x01F0, 1, {"32506397", "-2113929216", "TCC Slip", "RPM", "   -4", "      496"}},
        {0x01F30102, 0, 1, {"32702722", "-2147483648", "Engine Speed", "RPM", "0.0", "        0"}},
        // "%f" of a large raw value is one character longer than the raw text holds
        {0x01F30208, 65535, 1, {"32702984", "-2147483648", "Adaptive Spark Compensation (Mid RPM)", "Deg", "255.255", "65535.00000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.code);
        ASSERT_EQ(scale(c.code, c.raw, c.units), 0);
        EXPECT_EQ(current(), c.expected);
    }
    EXPECT_TRUE(sent().empty());
}

// A scale-only poll hands the raw value of its settings to the decoder.
TEST_F(PacketVehicle, ScaleOnlyPollPassesItsRawValueToTheDecoder) {
    quorin::services::EngOrMet(1, 0x01F00003, 1, 3000);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(quorin::services::GetM22Data(&out), 0);
    ASSERT_EQ(out.vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(texts(out.parray, 6),
              (std::vector<std::string>{"32505859", "-801112064", "Engine Speed", "RPM", "585.9", "     3000"}));
    VariantClear(&out);
    EXPECT_TRUE(sent().empty());
}

TEST_F(PacketVehicle, EngineSpeedAndTorqueMarksKeepTheFirstCode) {
    ASSERT_EQ(scale(0x01F40202, 10), 0);  // "Calculated Engine Torque" marks nothing
    EXPECT_EQ(paramState().EngineTorqueCode, 0);
    ASSERT_EQ(scale(0x01F20003, 10), 0);
    ASSERT_EQ(scale(0x01F00003, 10), 0);
    EXPECT_EQ(paramState().EngineSpeedCode, 0x01F20003);
    ASSERT_EQ(scale(0x01F20014, 10), 0);
    ASSERT_EQ(scale(0x01F00014, 10), 0);
    EXPECT_EQ(paramState().EngineTorqueCode, 0x01F20014);
}

TEST_F(PacketVehicle, SharedCategoryWordsPrintTheUnionOfBothMasks) {
    // "Startup Coolant Temperature" of lists 3 and 1 share one word.
    ASSERT_EQ(scale(0x01F30404, 1), 0);
    EXPECT_EQ(current().category, "-2147483648");
    ASSERT_EQ(scale(0x01F10009, 1), 0);
    EXPECT_EQ(current().category, "-1610612736");
    ASSERT_EQ(scale(0x01F30404, 1), 0);
    EXPECT_EQ(current().category, "-1610612736");
    // "TCC Duty Cycle" 0x01F2001C shares the word of 0x01F1000F.
    ASSERT_EQ(scale(0x01F2001C, 1), 0);
    EXPECT_EQ(current().category, "-2147483648");
    ASSERT_EQ(scale(0x01F1000F, 1), 0);
    EXPECT_EQ(current().category, "-2113929216");
    ASSERT_EQ(scale(0x01F2001C, 1), 0);
    EXPECT_EQ(current().category, "-2113929216");
    ASSERT_EQ(scale(0x01F00014, 1), 0);  // an unshared word keeps its own mask
    EXPECT_EQ(current().category, "-2143289344");
}

TEST_F(PacketVehicle, EveryEntryAsksForTheWholePacketAgain) {
    packet(0x01, {0x80, 0x40});
    ASSERT_EQ(decode(0x01F00001), 0);
    ASSERT_EQ(decode(0x01F00101), 0);
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    const Bytes request = {0x01, 0x6C, 0x10, 0xF1, 0x2A, 0x01, 0x01, 0, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04};
    EXPECT_EQ(frames[0], request);
    EXPECT_EQ(frames[1], request);
    EXPECT_EQ(current().value, " 25");  // "TP Angle" 64 x 0.392...
}

TEST_F(PacketVehicle, FailedRequestsAndUnknownCodesLeaveEverythingAsItWas) {
    packet(0x01, {0x80});
    ASSERT_EQ(decode(0x01F00001), 0);
    const Record before = current();
    const int32_t count = paramState().DecodedCount;

    // no answer: lost communication, after the one read window
    EXPECT_EQ(decode(0x01F00002), 1);
    EXPECT_EQ(failures, 1);
    // negative replies
    negative[0x03] = 0x11;
    EXPECT_EQ(decode(0x01F00003), 3);
    negative[0x03] = 0x31;
    EXPECT_EQ(decode(0x01F00003), 4);
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(current(), before);
    EXPECT_EQ(paramState().DecodedCount, count);
    EXPECT_EQ(paramState().EngineSpeedCode, 0);

    // codes the table does not hold: nothing sent, neither 0 nor 1
    mark();
    for (ParameterCode code : {0x01F00414, 0x01F20414, 0x01F00600 + 0x01, 0x01E00004}) {
        EXPECT_EQ(decode(code), kxcommon::DecodeNotSupported);
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(current(), before);
}

// ---------------------------------------------------------------- the table's key set

// Every code 0x01FVbbdd of the key space, decoded scale-only: exactly the
// table's 305 codes answer, per data list as the table holds them.
TEST_F(PacketVehicle, TableHoldsItsCodesAndNoOthers) {
    std::map<int, int> perLayout;
    for (int v = 0; v <= 5; ++v)
        for (int b = 0; b <= 6; ++b)
            for (int d = 0; d <= 0x20; ++d) {
                const ParameterCode code = 0x01F00000 | v << 16 | b << 8 | d;
                const int32_t r = scale(code, 1);
                ASSERT_TRUE(r == 0 || r == kxcommon::DecodeNotSupported) << code;
                if (r == 0) ++perLayout[v];
            }
    EXPECT_EQ(perLayout, (std::map<int, int>{{0, 88}, {1, 68}, {2, 103}, {3, 36}, {4, 10}}));
    EXPECT_TRUE(sent().empty());
}

// ---------------------------------------------------------------- the scan

TEST(Family1PacketScanChoice, VinSelectsTheDataList) {
    const struct {
        std::string vin;
        int layout;
    } cases[] = {
        {vinWith('A', '4', 'S'), 0},
        {vinWith('A', 'W', 'S'), 1},
        {vinWith('Z', 'W', 'S'), 1},  // lists 1 and 2 come before the "Z" test
        {vinWith('L', 'W', 'T'), 2},
        {vinWith('A', 'W', 'T'), 0},
        {vinWith('Z', 'W', 'T'), 3},
        {vinWith('P', 'R', 'T'), 0},  // "P" pairs only with "J" and "W"
        {vinWith('P', 'J', 'T'), 2},
        {vinWith('G', 'M', 'T'), 2},
        {vinWith('T', 'X', 'T'), 2},
        {vinWith('K', 'X', 'T'), 0},
        {vinWith('Z', '4', 'R'), 3},
        {vinWith('l', 'w', 't'), 0},  // lower case matches nothing
        {vinWith('z', '4', 'R'), 0},
        {"", 0},                      // no VIN stored
    };
    for (const auto& c : cases) {
        setVin(c.vin);
        EXPECT_EQ(packets::chooseScanLayout(), c.layout) << c.vin;
    }
}

TEST(Family1PacketScanChoice, ListsInProbeOrder) {
    const auto l1 = packets::scanList(1), l2 = packets::scanList(2), l3 = packets::scanList(3),
               l0 = packets::scanList(0);
    ASSERT_EQ(l1.size(), 68u);
    ASSERT_EQ(l2.size(), 90u);
    ASSERT_EQ(l3.size(), 43u);
    ASSERT_EQ(l0.size(), 89u);
    EXPECT_EQ(std::vector<ParameterCode>(l1.begin(), l1.begin() + 3),
              (std::vector<ParameterCode>{0x01F10003, 0x01F10103, 0x01F10203}));
    EXPECT_EQ(l1.back(), 0x01F10314);
    EXPECT_EQ(l2.front(), 0x01F20001);
    EXPECT_EQ(std::vector<ParameterCode>(l2.end() - 3, l2.end()),
              (std::vector<ParameterCode>{0x01F2001D, 0x01F2011D, 0x01F2041D}));
    EXPECT_EQ(l2[65], 0x01F20414);
    EXPECT_EQ(l3[32], 0x01F3040F);  // the last list-3 code, then list 4
    EXPECT_EQ(l3[33], 0x01F40001);
    EXPECT_EQ(l3.back(), 0x01F40302);
    EXPECT_EQ(std::vector<ParameterCode>(l0.begin() + 66, l0.begin() + 70),
              (std::vector<ParameterCode>{0x01F00014, 0x01F00414, 0x01F00215, 0x01F00015}));
    EXPECT_EQ(l0.back(), 0x01F0041E);
}

class PacketScan : public PacketVehicle {
protected:
    void SetUp() override {
        PacketVehicle::SetUp();
        array = SafeArrayCreateVector(VT_BSTR, 0, 2000);
        VariantInit(&target);
        paramState().RecordWriteIndex = 12;  // records of earlier scans
    }
    void TearDown() override { release(array, target); }
    SAFEARRAY* array = nullptr;
    VARIANT target;
};

TEST_F(PacketScan, VehicleAnsweringEverythingFillsOneRecordPerListedCode) {
    answerAll = true;
    setVin(vinWith('A', 'W', 'S'));  // list 1
    ScanFamily1DataPacket(array, &target);
    EXPECT_EQ(packetRequests(), 68u);
    EXPECT_EQ(paramState().RecordWriteIndex, 12 + 6 * 68);
    const auto t = texts(array, 12 + 6 * 68);
    EXPECT_EQ(std::vector<std::string>(t.begin() + 12, t.begin() + 18),
              (std::vector<std::string>{"32571395", "-2147483648", "TP Sensor", "Volts", "1.25", "       64"}));
    EXPECT_EQ(t[12 + 6 * 67], "32572180");  // 0x01F10314 last
    EXPECT_EQ(target.vt, VT_ARRAY | VT_BSTR);
}

TEST_F(PacketScan, CodesOutsideTheTableAndFailuresAddNothing) {
    answerAll = true;
    setVin(vinWith('A', '4', 'R'));  // list 0, which holds 0x01F00414
    ScanFamily1DataPacket(array, &target);
    EXPECT_EQ(packetRequests(), 88u);
    EXPECT_EQ(paramState().RecordWriteIndex, 12 + 6 * 88);

    // A silent vehicle costs one request per code and adds no record.
    answerAll = false;
    requests.clear();
    paramState().RecordWriteIndex = 12;
    setVin(vinWith('Z', '4', 'R'));  // list 3
    ScanFamily1DataPacket(array, &target);
    EXPECT_EQ(packetRequests(), 43u);
    EXPECT_EQ(paramState().RecordWriteIndex, 12);
}

// ---------------------------------------------------------------- against kxsim

TEST(Family1PacketKxsim, PollAndScanAgainstTheSimulatedVehicle) {
    kxsim::Rig rig(
        "tool model=12 family=1 firmware=1.0.5 date=05/11/20 switch=yes\n"
        "vehicle family=1 link=plain unsupported=negative\n"
        "vin 1G1JC5444R7252367 via=3c\n"
        "packet 01 bytes 21 00 00 5E AE 00\n"
        "packet 03 bytes 10 00 0E 00 00 00\n"
        "packet 1D bytes 00 00 01 F0 00 00\n");
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
    quorin::link::SelectedCom(1);
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 1);

    // A poll through GetM22Data: engine speed 0x1000 x 0.1953125.
    quorin::services::EngOrMet(1, 0x01F00003, 0, 0);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(quorin::services::GetM22Data(&out), 0);
    ASSERT_EQ(out.vt, VT_ARRAY | VT_BSTR);
    const auto polled = texts(out.parray, 6);
    VariantClear(&out);
    EXPECT_EQ(polled, (std::vector<std::string>{"32505859", "-801112064", "Engine Speed", "RPM", "800.0", "     4096"}));

    // The scan of list 0: only the codes of packets 01, 03 and 1D decode.
    setVin("1G1JC5444R7252367");
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 2000);
    VARIANT target;
    VariantInit(&target);
    paramState().RecordWriteIndex = 0;
    ScanFamily1DataPacket(array, &target);
    // packet 01: 6 codes, packet 03: 4, packet 1D: 2
    ASSERT_EQ(paramState().RecordWriteIndex, 6 * 12);
    const auto t = texts(array, 6 * 12);
    EXPECT_EQ(t[0], "32505857");  // 0x01F00001 first
    EXPECT_EQ(t[4], "0.64");      // 0x21 x 0.01953125
    EXPECT_EQ(t[6 * 10], "32505885");  // 0x01F0001D, then 0x01F0021D
    EXPECT_EQ(t[6 * 11 + 2], "TCC Slip");
    EXPECT_EQ(t[6 * 11 + 4], "   -4");
    release(array, target);
    quorin::link::Disconnect();
}

}  // namespace
