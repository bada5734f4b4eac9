// The first range of the family 1 service $22 table: conversions in both unit
// systems, the VIN and raw-value choices, the key set, hand-over of unknown
// codes, and live requests against a fake vehicle in virtual time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"
#include "tests/quorin/link/fake_vehicle.h"

namespace {

using namespace kxcommon;
using quorin::params::paramState;
using quorin::params::recordText;
using quorin::tables::DecodeFamily1Mode22;
using quorin::tables::DecodeFamily1Mode22Continued;

// The degree sign is the single byte 0xB0, and the letter sits in its own literal because a hex
// escape takes in every hex digit that follows: "\xB0F" would be read as one number too large for
// a char. kCases copies these strings while statics are initialised, so they must stay defined
// above it.
const std::string kDegF = "\xB0"
                          "F";
const std::string kDegC = "\xB0"
                          "C";

// Replaces the process-wide StoredVin that the table's VIN choices read. Callers pass just the
// leading characters that matter; the positions after them become zero, so an empty string leaves
// no character set at all.
void setVin(const char* vin) {
    // Bound by reference so that sizeof gives the size of the whole array, which the next two
    // lines rely on.
    auto& v = quorin::link::vinState().StoredVin;
    std::memset(v, 0, sizeof v);
    // Copies at most one byte less than the array holds. With the zero fill before it, this keeps
    // the text terminated even for a VIN that is too long.
    std::strncpy(v, vin, sizeof v - 1);
}

// Makes an own copy, so a text taken here does not change when a later decode writes the next
// record.
std::string text(RecordField f) { return std::string(recordText(f)); }

// Scale-only decode: sends nothing, so no port is needed.
int32_t convert(ParameterCode code, int32_t units, float raw) {
    // A fresh counter for each call, so the check below sees failures of this one conversion and
    // nothing carried over.
    int32_t failures = 0;
    const int32_t r = DecodeFamily1Mode22(code, units, failures, 1, raw);
    // EXPECT and not ASSERT, because the fatal form returns without a value and does not compile
    // in a function that returns a result.
    EXPECT_EQ(failures, 0);
    return r;
}

// One conversion with the two texts it must leave in the record. The StoredVin it runs under is
// part of the input, since several codes change factor with it: 0x01E011A3 with raw 10 shows 626
// under "1G1Z" but 176 under "1G1J".
struct Case {
    ParameterCode code;
    // 0 asks for metric and a non-zero value for English. Raw 130 of 0x01E00005 shows it: 130 - 40
    // = 90 in Celsius for 0, and 90 * 1.8 + 32 = 194 in Fahrenheit for both 1 and 2.
    int32_t units;
    float raw;
    const char* vin;
    std::string unit;
    // Compared character for character, leading blanks included, so " 90" and "90" differ. A
    // changed field width in a format fails the case even when the number is right.
    std::string value;
};

// Expected texts worked out from the table's constants and formats.
const std::vector<Case> kCases = {
    // plain classes: unsigned, offset, single-precision and reversed factors
    {0x01E00004, 1, 255, "", "%", "99.6"},
    {0x01E00004, 0, 255, "", "%", "99.6"},
    {0x01E00005, 1, 130, "", kDegF, "194"},
    {0x01E00005, 0, 130, "", kDegC, " 90"},
    {0x01E00005, 2, 130, "", kDegF, "194"},
    {0x01E00006, 1, 0, "", "%", "-100.0"},
    {0x01E00006, 1, 128, "", "%", " 0.0"},
    {0x01E00006, 0, 255, "", "%", "99.2"},
    {0x01E0000C, 0, 3000, "", "RPM", "750.0"},
    {0x01E0000E, 1, 0, "", "\xB0", "64.0"},
    {0x01E0000E, 1, 200, "", "\xB0", "-36.0"},
    {0x01E011D9, 1, 200, "", "Volts", "0.312"},
    {0x01E01120, 0, 200, "", "Volts", "3.92"},
    {0x01E011A7, 1, 100, "", "\xB0", "35.2"},
    {0x01E111A7, 1, 100, "", "\xB0", "35.2"},
    {0x01E01212, 1, 100, "", ".", "6.2"},
    {0x01E011BC, 1, 0, "", "Volts", "-2.50"},
    {0x01E01276, 1, 1000, "", "\xB0", "58.84"},
    {0x01E01246, 1, 100, "", "ms", "   78"},
    {0x01E0124F, 1, 1000, "", "RPM", "   1311"},
    {0x01E0124F, 1, 0, "", "RPM", "      0"},  // no quotient for 0: shown as 0
    {0x01E01256, 1, 1000, "", "RPM", "   218"},
    {0x01E0115D, 1, 42, "", ".", " 42"},
    {0x01E01145, 1, 100, "", "mV", " 434"},
    {0x01E01145, 0, 100, "", "mV", "434.0"},
    {0x01E0115A, 0, 90, "", kDegC, " 10"},
    {0x01E0115B, 1, 90, "", kDegF, " 50"},
    {0x01E0115B, 0, 90, "", kDegC, "122"},
    {0x01E0000D, 1, 100, "", "MPH", " 62"},
    {0x01E0000D, 0, 100, "", "Km/h", "100"},
    {0x01E11224, 0, 100, "", "km/hr", "161"},
    {0x01E00010, 1, 1234, "", "lb/min", "1.633"},
    {0x01E00010, 0, 1234, "", "g/s", "12.34"},
    {0x01E01122, 1, 0, "", "InHg", "3.05"},
    {0x01E01122, 0, 0, "", "kPa", "10.3"},
    {0x01E0114B, 1, 100, "", "PSI", "6.82"},
    {0x01E0114B, 0, 100, "", "kPa", " 47"},
    {0x01E0114E, 1, 100, "", "InH20", "-2.25"},
    {0x01E0114E, 0, 100, "", "kPa", "-0.56"},
    {0x01E0114E, 1, 77, "", "InH20", "0.00"},
    {0x01E011AB, 1, 56, "", "InHg", "18.5"},
    {0x01E011AB, 0, 56, "", "kPa", "62.50"},
    {0x01E01222, 1, 1000, "", "in3", "0.01907"},
    {0x01E01222, 0, 1000, "", "mm3", "312.5"},
    // choices by the raw value
    {0x01E011E3, 1, 0, "", "RPM", "    0"},
    {0x01E011E3, 1, 1000, "", "RPM", " 2949"},
    {0x01E01277, 0, 1000, "", "RPM", "  184"},
    {0x01E011E9, 1, 0x1F, "", ".", "  0"},
    {0x01E011E9, 1, 0x15, "", ".", "  5"},
    {0x01E111E9, 1, 0x5A, "", ".", " 80"},
    {0x01E111E9, 1, 0xF3, "", ".", "  0"},
    {0x01E011C0, 1, 100, "", "PSI", " 5.4"},
    {0x01E011C0, 1, 65535, "", "PSI", " 0.1"},
    {0x01E011C0, 0, 65535, "", "kPa", "    0"},
    {0x01E011C0, 0, 32767, "", "kPa", "12091"},
    {0x01E011C0, 0, 32768, "", "kPa", "12092"},
    {0x01E011A1, 1, 3725, "", "Sec", "01:02:05"},
    {0x01E011A1, 0, 3600, "", "Sec", "01:00:00"},
    {0x01E011A1, 1, 59, "", "Sec", "00:00:59"},
    {0x01E011A1, 1, 86399, "", "Sec", "23:59:59"},
    // choices by StoredVin
    {0x01E01155, 1, 200, "1G1W", "%", "152.7"},
    {0x01E01155, 0, 200, "1G1J", "%", "78.1"},
    {0x01E011A3, 1, 10, "1G1Z", kDegF, " 626"},
    {0x01E011A3, 0, 10, "1G1Z", kDegC, " 330"},
    {0x01E011A3, 1, 10, "1G1J", kDegF, " 176"},
    {0x01E011A3, 0, 10, "1G1J", kDegC, "  80"},
    {0x01E011A6, 1, 100, "1G1L56740T", "Deg", "17.6"},
    {0x01E011A6, 1, 100, "1G1L56750T", "Deg", "8.8"},
    {0x01E011A6, 0, 100, "1G2J567D0S", "Deg", "17.6"},
    {0x01E011A6, 1, 100, "1GJX567T0T", "Deg", "17.6"},
    {0x01E011A6, 1, 100, "1G4A56740S", "Deg", "8.8"},
    {0x01E0120F, 1, 100, "1G1Z", "Sec", "  100"},
    {0x01E01211, 0, 100, "1G1J", "ms", "   98"},
    {0x01E0121E, 1, 1000, "1G1J", "Mi", "   3102"},
    {0x01E0121E, 1, 1000, "1G1A5671", "Mi", "  16000"},
    {0x01E0121E, 0, 1000, "1G1A5675", "km", "   4992"},
    {0x01E0121E, 0, 1000, "1G1A5671", "km", "  25750"},
    {0x01E01234, 1, 100, "1G1Z", "Mi", "   200"},
    {0x01E01234, 0, 100, "1G1Z", "km", "   320"},
    {0x01E01234, 1, 100, "1G1J", "Mi", "   311"},
    {0x01E01234, 0, 100, "1G1J", "km", "   500"},
    {0x01E01235, 1, 100, "1G1JC1230X", "Mi", "   311"},
    {0x01E01236, 0, 100, "1G1JK1230X", "km", "   500"},
    {0x01E01236, 1, 100, "1G1JC1230Y", "Mi", "   200"},
    {0x01E01235, 0, 100, "1G1JA1230X", "km", "   320"},
    {0x01E01296, 1, 1000, "1G1Z", "InH2O/s", "6.103"},
    {0x01E01296, 0, 1000, "1G1Z", "kPa/s", "1.519"},
    {0x01E01296, 1, 1000, "1G1J", "InH2O/s", "4.883"},
    {0x01E01296, 0, 1000, "1G1J", "kPa/s", "1.215"},
    {0x01E01297, 1, 100, "1G1J", "InH2O/s", "0.977"},
    {0x01E01297, 0, 100, "1G1J", "kPa/s", "0.243"},
    {0x01E01297, 1, 1000, "1G1Z", "InH2O/s", "6.103"},
};

TEST(Family1Mode22A, ScaleOnlyConversionsInBothUnitSystems) {
    for (const Case& c : kCases) {
        // std::hex stays in force after the code, so the units flag is printed in hex too; the raw
        // value is a float and still appears in decimal.
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " units " << c.units << " raw " << c.raw << " vin "
                                        << c.vin);
        // Set for every case, even those with an empty VIN, because StoredVin would otherwise keep
        // the characters of the case before and could steer this one to another factor.
        setVin(c.vin);
        // Stops at the first decode that does not succeed. Going on would compare against the
        // texts an earlier case left in the record.
        ASSERT_EQ(convert(c.code, c.units, c.raw), DecodeOk);
        EXPECT_EQ(text(RecUnit), c.unit);
        EXPECT_EQ(text(RecValue), c.value);
        // The code is recorded in decimal, though the table here is written in hex: 0x01E00004
        // becomes "31457284".
        EXPECT_EQ(text(RecCode), std::to_string(c.code));
        char raw[32];
        // Rebuilds the raw text by its format: no decimals, right-aligned in nine characters, so
        // 255 comes out as six blanks and "255".
        std::snprintf(raw, sizeof raw, "%9.0f", double(c.raw));
        EXPECT_EQ(text(RecRaw), raw);
    }
}

// Checks all six texts of one record together. Raw 255 gives 99.6 and not 100, so the largest byte
// value stops just short of full scale.
TEST(Family1Mode22A, RecordTextsOfTheLoadProbe) {
    ASSERT_EQ(convert(0x01E00004, 1, 255), DecodeOk);
    EXPECT_EQ(text(RecCode), "31457284");
    // The category is a 32-bit word printed as a signed number. This one is 0x80400000, and the
    // set top bit makes the text negative.
    EXPECT_EQ(text(RecCategory), "-2143289344");
    EXPECT_EQ(text(RecName), "Calculated Load Value");
    EXPECT_EQ(text(RecUnit), "%");
    EXPECT_EQ(text(RecValue), "99.6");
    EXPECT_EQ(text(RecRaw), "      255");
}

TEST(Family1Mode22A, NamesAndCategoryTexts) {
    // The category text is the signed decimal form of a bit word, which is easier to check in hex:
    // -1073741824 is 0xC0000000, -801112064 is 0xD0400000 and -264241152 is 0xF0400000.
    struct Named {
        ParameterCode code;
        const char* name;
        const char* category;
    };
    const Named cases[] = {
        {0x01E0124A, "Catalyst Monitor Filtered Deviation Difference", "-2147483648"},
        {0x01E01145, "Oxygen Sensor 1 Volts", "-1073741824"},
        {0x01E01146, "Oxygen Sensor 2 Volts", "-1073741824"},
        {0x01E0000C, "Engine Speed", "-801112064"},
        {0x01E0000D, "Vehicle Speed", "-264241152"},
        {0x01E0121E, "Odometer", "-1543503872"},
        {0x01E011F5, "Number of Failed Catalyst Misfire Tests of Last 16 Since Code Clear", "-2004877312"},
        {0x01E00011, "Throttle Postition Angle", "-1073741824"},
        {0x01E0117D, "Coolant Guage Command", "-2147483648"},
        {0x01E01212, "O2 # of Rich/Lean to Lean/Rich TransitionsBank 1 Sensor 1", "-1073741824"},
        {0x01E0119D, "Barometric Pressure", "-1610612736"},
        {0x01E11251, "Baro Pressure", "-1610612736"},
        {0x01E1125E, "Saturn (Z-Body): Idle ESC Noise Channel Learned Value", "-2147483648"},
        {0x01E011E4, "Cylinder Mode Misfire Index", "-2122317824"},
    };
    for (int pass = 0; pass < 2; ++pass)  // the word is ORed again: same text
        for (const Named& n : cases) {
            SCOPED_TRACE(n.name);
            // Raw 1 merely gets the entry to run; the converted value is not looked at here.
            ASSERT_EQ(convert(n.code, 1, 1), DecodeOk);
            EXPECT_EQ(text(RecName), n.name);
            EXPECT_EQ(text(RecCategory), n.category);
        }
}

TEST(Family1Mode22A, DecodedCountAmountsAndEngineSpeedMark) {
    struct Amount {
        ParameterCode code;
        int32_t added;
    };
    // The step is a property of the entry and ranges from 1 to 4. The same amount must come out
    // under both VINs and both unit systems, so these 18 codes make 72 conversions.
    const Amount cases[] = {
        {0x01E00004, 1}, {0x01E00005, 2}, {0x01E0000C, 1}, {0x01E01155, 2}, {0x01E011A3, 3},
        {0x01E011A6, 2}, {0x01E011C0, 2}, {0x01E011E3, 1}, {0x01E011E9, 1}, {0x01E0120F, 2},
        {0x01E0121E, 4}, {0x01E01234, 3}, {0x01E01235, 3}, {0x01E01277, 1}, {0x01E01296, 3},
        {0x01E111E9, 1}, {0x01E011A1, 1}, {0x01E11251, 2},
    };
    auto& st = paramState();
    // These two VINs lead to different branches, as with 0x01E011A3, so an amount that was changed
    // in one branch alone shows up here.
    for (const char* vin : {"1G1Z", "1G1J5671X"}) {
        setVin(vin);
        for (int units : {0, 1}) {
            for (const Amount& a : cases) {
                SCOPED_TRACE(testing::Message() << std::hex << a.code << " " << vin << " " << units);
                // DecodedCount runs on through the whole process and is not reset between
                // conversions, so the test can look just at the difference made by one call.
                const int32_t before = st.DecodedCount;
                ASSERT_EQ(convert(a.code, units, 100), DecodeOk);
                EXPECT_EQ(st.DecodedCount - before, a.added);
            }
        }
    }

    // Only "Engine Speed" marks the engine speed, and only while none is marked.
    st.EngineSpeedCode = 0;
    // 0x01E011E3 and 0x01E01277 also read in RPM, yet they must leave the mark at 0: the unit does
    // not decide it.
    ASSERT_EQ(convert(0x01E011E3, 1, 100), DecodeOk);
    ASSERT_EQ(convert(0x01E01277, 1, 100), DecodeOk);
    ASSERT_EQ(convert(0x01E01192, 1, 100), DecodeOk);
    EXPECT_EQ(st.EngineSpeedCode, 0);
    ASSERT_EQ(convert(0x01E0000C, 1, 3000), DecodeOk);
    EXPECT_EQ(st.EngineSpeedCode, 0x01E0000C);
    // A code from outside this table stands in as the earlier mark. It must survive the next
    // engine speed decode, which means the first one marked wins.
    st.EngineSpeedCode = 0x0110000C;
    ASSERT_EQ(convert(0x01E0000C, 1, 3000), DecodeOk);
    EXPECT_EQ(st.EngineSpeedCode, 0x0110000C);
}

// The range's key set: 52 runs of 0x01E0pppp identifiers and seven Z-body codes.
std::set<ParameterCode> firstRangeCodes() {
    // Both ends of a pair belong to the run, so {0x0004, 0x0008} stands for five identifiers and a
    // pair with equal ends for one.
    const std::pair<int, int> runs[] = {
        {0x0004, 0x0008}, {0x000B, 0x0011}, {0x110F, 0x110F}, {0x1111, 0x1111}, {0x1120, 0x1122}, {0x1140, 0x1149},
        {0x114B, 0x114E}, {0x1150, 0x1152}, {0x1154, 0x1155}, {0x1157, 0x1158}, {0x115A, 0x1162}, {0x1164, 0x1165},
        {0x1167, 0x116D}, {0x116F, 0x1172}, {0x1174, 0x1177}, {0x1179, 0x117D}, {0x1180, 0x1180}, {0x1190, 0x1196},
        {0x119B, 0x119B}, {0x119D, 0x11AD}, {0x11AF, 0x11B0}, {0x11B5, 0x11B6}, {0x11BB, 0x11BE}, {0x11C0, 0x11C1},
        {0x11C6, 0x11C6}, {0x11C8, 0x11CD}, {0x11D0, 0x11D0}, {0x11D3, 0x11D4}, {0x11D6, 0x11D9}, {0x11DF, 0x11DF},
        {0x11E3, 0x11ED}, {0x11F2, 0x11FB}, {0x1200, 0x121C}, {0x121E, 0x121E}, {0x1221, 0x1224}, {0x1227, 0x122A},
        {0x1232, 0x1239}, {0x123D, 0x123D}, {0x1246, 0x1246}, {0x1248, 0x1248}, {0x124A, 0x124A}, {0x124F, 0x1250},
        {0x1255, 0x1256}, {0x1258, 0x1258}, {0x125A, 0x125E}, {0x1262, 0x1269}, {0x1276, 0x1278}, {0x1282, 0x1282},
        {0x1284, 0x1284}, {0x1286, 0x1286}, {0x1292, 0x1292}, {0x1296, 0x1297},
    };
    // A set drops duplicates, so runs that overlapped by mistake would make the total fall below
    // the 225 that the caller asserts: 218 from the runs plus the seven added last.
    std::set<ParameterCode> codes;
    for (auto [from, to] : runs)
        for (int id = from; id <= to; ++id) codes.insert(0x01E00000 + id);
    // These carry 0x10000 on top of the plain form. Two of them, 0x01E1123A and 0x01E11251, have
    // no plain twin in the runs above, so the list cannot be derived from the runs.
    for (ParameterCode z : {0x01E111A7, 0x01E111E9, 0x01E11223, 0x01E11224, 0x01E1123A, 0x01E11251, 0x01E1125E})
        codes.insert(z);
    return codes;
}

TEST(Family1Mode22A, HoldsExactlyItsKeySetAndHandsEveryOtherCodeOn) {
    const std::set<ParameterCode> codes = firstRangeCodes();
    ASSERT_EQ(codes.size(), 225u);
    for (ParameterCode code : codes) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        // No VIN is set here, so membership in the key set must not depend on whatever StoredVin
        // happens to hold.
        ASSERT_EQ(convert(code, 1, 7), DecodeOk);
        // Proves that this decode wrote the record; the non-empty checks below would also pass on
        // texts left by the code before.
        EXPECT_EQ(text(RecCode), std::to_string(code));
        EXPECT_FALSE(text(RecName).empty());
        EXPECT_FALSE(text(RecUnit).empty());
        EXPECT_FALSE(text(RecValue).empty());
    }
    // Below the second range's first identifier, codes outside the key set
    // make no record here, in ordinary and Z-body form.
    auto& st = paramState();
    // Both forms are walked up to 0x1298, which gives 2 * 4761 codes. Less the 225 held, 9297
    // calls must come back without a record.
    for (ParameterCode base : {0x01E00000, 0x01E10000}) {
        for (int id = 0; id < 0x1299; ++id) {
            const ParameterCode code = base + id;
            if (codes.count(code)) continue;
            SCOPED_TRACE(testing::Message() << std::hex << code);
            const int32_t before = st.DecodedCount;
            int32_t failures = 0;
            // Just the absence of success is required here. The exact result comes from the second
            // range and is compared in the hand-over test further down.
            ASSERT_NE(DecodeFamily1Mode22(code, 1, failures, 1, 7), DecodeOk);
            EXPECT_EQ(st.DecodedCount, before);
            // A code without an entry is not a failed request, so the caller's failure counter
            // must not move.
            EXPECT_EQ(failures, 0);
        }
    }
}

// Adds nothing to the link fixture; the separate name groups the tests that need its vehicle,
// while the scale-only tests above run without one.
class Family1Mode22ALive : public kxtest::LinkFixture {};

TEST_F(Family1Mode22ALive, LiveRequestSendsTheIdentifierAndConvertsTheReply) {
    // Replies are keyed by the low 16 bits of the code, with the data high byte first: 0x2E, 0xE0
    // is 0x2EE0 = 12000, which the engine speed entry divides by 4.
    vehicle.mode22[0x000C] = {0x2E, 0xE0};        // 12000
    vehicle.mode22[0x11A7] = {0x64};              // 100
    vehicle.mode22[0x11A1] = {0x00, 0x0E, 0x8D};  // 3725
    int32_t failures = 0;

    // The fourth argument 0 asks the vehicle. The raw argument 0 then plays no part, as the
    // recorded raw value is the 12000 from the reply.
    ASSERT_EQ(DecodeFamily1Mode22(0x01E0000C, 2, failures, 0, 0), DecodeOk);
    EXPECT_EQ(text(RecValue), "3000.0");
    EXPECT_EQ(text(RecRaw), "    12000");
    ASSERT_EQ(sent().size(), 1u);
    // Index 4 holds the service and indexes 5 and 6 the identifier, high byte first. The whole
    // frame is compared, so a change to the other bytes fails here as well.
    const kxtest::Bytes expected = {0x01, 0x6C, 0x10, 0xF1, 0x22, 0x00, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x07, 0x0F, 0x00, 0x04};
    EXPECT_EQ(sent()[0], expected);

    // A Z-body variant sends the identifier of its 0x01E0pppp twin.
    mark();
    // sent() counts from the last mark, hence one frame again. The variant's extra 0x10000 lies
    // above the 16 bits that are sent, which leaves 0x11A7.
    ASSERT_EQ(DecodeFamily1Mode22(0x01E111A7, 0, failures, 0, 0), DecodeOk);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0][5], 0x11);
    EXPECT_EQ(sent()[0][6], 0xA7);
    EXPECT_EQ(text(RecName), "Z-Body: Low ESC Adaptive Integer");
    EXPECT_EQ(text(RecValue), "35.2");

    // Three data bytes make one 24-bit raw value.
    ASSERT_EQ(DecodeFamily1Mode22(0x01E011A1, 1, failures, 0, 0), DecodeOk);
    // 0x000E8D is 3725 seconds: 3600 for the hour, 120 for two minutes and 5 left over.
    EXPECT_EQ(text(RecValue), "01:02:05");
    EXPECT_EQ(text(RecRaw), "     3725");

    // Scale-only: nothing on the line, the given raw value shown.
    mark();
    // The vehicle would still answer 12000 for this identifier, so 25.0, which is 100 / 4, can
    // come just from the raw value passed in.
    ASSERT_EQ(DecodeFamily1Mode22(0x01E0000C, 1, failures, 1, 100), DecodeOk);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(text(RecRaw), "      100");
    EXPECT_EQ(text(RecValue), "25.0");
    EXPECT_EQ(failures, 0);
}

TEST_F(Family1Mode22ALive, FailedRequestsCountOneFailureAndChangeNothingElse) {
    ASSERT_EQ(convert(0x01E00004, 1, 255), DecodeOk);  // a record to keep
    auto& st = paramState();
    // Returning true marks a request as dealt with even if no reply was queued, which is how
    // silence is produced. The replies that are queued arrive 20 ms later on the port's virtual
    // clock.
    vehicle.custom = [](kxserial::TestPort& p, const kxtest::Bytes& w) {
        if (w[4] != 0x22) return false;
        // The low identifier byte picks the outcome. A negative reply carries 0x7F, repeats the
        // service and identifier, and ends with the response code.
        if (w[6] == 0x05)  // negative reply, response code 0x11
            p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, w[5], w[6], 0x00, 0x11}), p.clock().nowMs() + 20);
        if (w[6] == 0x06)  // other negative reply
            p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, w[5], w[6], 0x00, 0x31}), p.clock().nowMs() + 20);
        return true;  // everything else: silence
    };
    struct Failing {
        ParameterCode code;
        int32_t result;
    };
    // One code for each way to fail: 0x01E0000C gets no answer, 0x01E00005 the response code 0x11
    // that has its own result, and 0x01E00006 the general negative result.
    for (Failing f : {Failing{0x01E0000C, DecodeNoReply}, Failing{0x01E00005, DecodeNegative11},
                      Failing{0x01E00006, DecodeNegative}}) {
        SCOPED_TRACE(testing::Message() << std::hex << f.code);
        const int32_t count = st.DecodedCount;
        // Cleared so that the engine speed code would be free to mark itself; the mark still being
        // 0 afterwards shows that a failure skips that step.
        st.EngineSpeedCode = 0;
        // Starts at 5 to show that the decoder adds one to the caller's counter and does not set
        // it.
        int32_t failures = 5;
        EXPECT_EQ(DecodeFamily1Mode22(f.code, 1, failures, 0x00, 0), f.result);
        EXPECT_EQ(failures, 6);
        EXPECT_EQ(st.DecodedCount, count);
        EXPECT_EQ(st.EngineSpeedCode, 0);
        // The record must still be the one of the load probe decoded at the start, for all three
        // failures.
        EXPECT_EQ(text(RecCode), "31457284");
        EXPECT_EQ(text(RecName), "Calculated Load Value");
        EXPECT_EQ(text(RecValue), "99.6");
        EXPECT_EQ(text(RecRaw), "      255");
    }
    // The category word of a failed entry stays untouched: its first success
    // still shows the constant.
    vehicle.custom = nullptr;
    // With the handler removed, the reply table answers again: 0x0BB8 is 3000, shown as 750.0.
    vehicle.mode22[0x000C] = {0x0B, 0xB8};
    int32_t failures = 0;
    ASSERT_EQ(DecodeFamily1Mode22(0x01E0000C, 0, failures, 0, 0), DecodeOk);
    EXPECT_EQ(text(RecCategory), "-801112064");
    EXPECT_EQ(text(RecValue), "750.0");
}

TEST_F(Family1Mode22ALive, UnknownCodesGoToTheSecondRangeUnchanged) {
    // The vehicle could answer these two identifiers, so the empty line checked at the end means
    // that nothing was asked, not that nothing came back.
    vehicle.mode22[0x0009] = {0x10};
    vehicle.mode22[0xFFFF] = {0x10};
    ASSERT_EQ(convert(0x01E00004, 1, 255), DecodeOk);
    const int32_t count = paramState().DecodedCount;
    // A gap inside the first range, a code above all entries, and a Z-body form that has no entry.
    for (ParameterCode code : {0x01E00009, 0x01E0FFFF, 0x01E11A03}) {
        for (uint8_t scaleOnly : {0, 1}) {
            SCOPED_TRACE(testing::Message() << std::hex << code << " scale-only " << int(scaleOnly));
            int32_t failuresA = 0, failuresB = 0;
            const int32_t here = DecodeFamily1Mode22(code, 1, failuresA, scaleOnly, 9);
            // The same call made directly on the second range must give the same result. Comparing
            // instead of naming a number leaves the choice of that result to the second range.
            EXPECT_EQ(here, DecodeFamily1Mode22Continued(code, 1, failuresB, scaleOnly, 9));
            EXPECT_NE(here, DecodeOk);
            // A no-reply result would mean that a request had been made for a code without an
            // entry.
            EXPECT_NE(here, DecodeNoReply);
            EXPECT_EQ(failuresA, failuresB);
        }
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(paramState().DecodedCount, count);
    EXPECT_EQ(text(RecCode), "31457284");
}

}  // namespace
