// The second range of the family 1 service $22 table and the family 1
// service $22 scan list, in virtual time against a TestPort vehicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "quorin/tables/decoders.h"
#include "tests/quorin/link/fake_vehicle.h"

namespace {

using kxcommon::RecordField;
using kxtest::Bytes;
using quorin::params::paramState;
using quorin::params::recordText;
using quorin::tables::DecodeFamily1Mode22Continued;

// A VIN of 'A's with the given characters at StoredVin indexes (VIN position index + 1).
std::string vinWith(const std::map<int, char>& at) {
    std::string v(17, 'A');
    // The indexes are not checked and must stay below 17. {{3, 'Z'}} gives "AAAZ" followed by
    // thirteen more 'A's.
    for (const auto& [index, c] : at) v[static_cast<size_t>(index)] = c;
    return v;
}

// Replaces the process-wide VIN that the table's choices read. The copy is bounded by the
// argument's length alone, so the text must be shorter than StoredVin; the zeros written first
// then end it.
void storeVin(const std::string& vin) {
    auto& stored = quorin::link::vinState().StoredVin;
    std::memset(stored, 0, sizeof stored);
    std::memcpy(stored, vin.data(), vin.size());
}

std::string text(RecordField f) { return std::string(recordText(f)); }

// Takes a copy of every field in enum order: code, category, name, unit, value, raw. Tests compare
// two such copies to show that a call left the record alone.
std::vector<std::string> record() {
    std::vector<std::string> r;
    for (int f = 0; f < kxcommon::RecordFieldCount; ++f) r.push_back(text(RecordField(f)));
    return r;
}

// Wraps the second range's decoder so that a test names just what varies. It is called directly
// and not through the first range, so codes of the first range count as unknown here.
class F1M22bTest : public kxtest::LinkFixture {
protected:
    // Shared by all calls within one test and never reset there, so it holds a running total. It
    // starts at 0 again in the next test because each test gets a new fixture object.
    int32_t failures = 0;

    // Converts the given raw value without using the line; units default to English.
    int32_t scaleOnly(int32_t code, float raw, int32_t units = 1) {
        return DecodeFamily1Mode22Continued(code, units, failures, 1, raw);
    }
    // Asks the vehicle. The raw argument is a filler, since the value converted is the one in the
    // reply.
    int32_t live(int32_t code, int32_t units = 1) { return DecodeFamily1Mode22Continued(code, units, failures, 0, 0.0f); }

    // Identifiers of the service $22 requests sent since the last mark.
    std::vector<uint16_t> identifiersSent() const {
        // Filters on the header byte and the service, then joins the identifier from its two
        // bytes, high byte first: 0x12 and 0xC2 become 0x12C2.
        std::vector<uint16_t> ids;
        for (const Bytes& f : sent())
            if (f[1] == 0x6C && f[4] == 0x22) ids.push_back(uint16_t(f[5] << 8 | f[6]));
        return ids;
    }
};

// One raw value with its expected texts in both unit systems. Where an entry ignores the units
// flag, the metric pair simply repeats the English one.
struct ConversionCase {
    int32_t code;
    float raw;
    // Characters to place in a VIN that is otherwise all 'A'. Some choices need more than one:
    // 0x01E01942 shows RPM with 'Z' at index 3 alone, and changes to MPH or km/hr when index 1 is
    // 'G' as well.
    std::map<int, char> vin;
    const char* name;
    const char* englishUnit;
    const char* english;
    const char* metricUnit;
    const char* metric;
};

// Each row is decoded three times under the same VIN, with flag 1, 0 and 2, so a unit choice that
// stuck from one call to the next would show in the following one.
TEST_F(F1M22bTest, ConvertsEachKindForBothUnitSystems) {
    // The two columns can be checked against each other: 12345.6 miles * 1.609344 = 19868.3 km,
    // and 80 degrees C * 1.8 + 32 = 176 degrees F for 0x01E0134E. The rows chosen by VIN come in
    // pairs on both sides of a condition, such as 125.00 and 109.89 RPM for raw 1000 of
    // 0x01E01941.
    const ConversionCase cases[] = {
        // Plain conversions: pass-through, single-precision factors, chained factors,
        // offsets before and after the factor, decreasing, whole-number and unit bytes.
        {0x01E012AB, 7, {}, "Enhanced Evap Fault History", ".", "  7", ".", "  7"},
        {0x01E01992, 100, {}, "Time of Latest Shift", "Sec", "2.50", "Sec", "2.50"},
        {0x01E01328, 255, {}, "Intake Air Temp", "Volts", "5.00", "Volts", "5.00"},
        {0x01E012FC, 160, {}, "Knock Retard", "\xB0", " 10", "\xB0", " 10"},
        {0x01E012D9, 255, {}, "Knock Retard", "Deg", "45.0", "Deg", "45.0"},
        {0x01E0199B, 100, {}, "Current Adaptive Memory", ".", "-3.50", ".", "-3.50"},
        {0x01E019F5, 2, {}, "Current Gear", ".", "  3", ".", "  3"},
        {0x01E11A02, 0, {}, "Z-Body: Filtered Grade Load", "%", "-10", "%", "-10"},
        {0x01E01A01, 16384, {}, "Default: Speed Ratio", "RPM/MPH", "2.000", "RPM/MPH", "2.000"},
        {0x01E01303, 64, {}, "Desired MAF/EGR Flow", "oz/cyl", "0.018", "g/cyl", "0.50"},
        {0x01E01940, 100, {}, "Trans Oil Temp", "\xB0" "F", "140", "\xB0" "C", " 60"},
        {0x01E012C2, 123456, {}, "Odometer", "Mi", "12345.6", "km", "19868.3"},
        {0x01E012E3, 10, {}, "Fuel Tank Pressure", "InH2O", "6.5", "mmHg", "12.2"},
        {0x01E01337, 100.75f, {}, "Delivered Torque (Engine to Trans Input)", "FT-LB", "1.95", "N-m", "2.65"},
        {0x01E0134E, 90, {}, "Calculated Engine Coolant Temp", "\xB0" "F", "176", "\xB0" "C", " 80"},
        {0x01E01601, 100, {}, "A/C Evap Temp", "\xB0" "F", " 50", "\xB0" "C", " 10"},
        {0x01E01945, 72, {}, "Map Pressure MAP-TCM", "InHg", "10.89", "kPa", "36.9"},
        {0x01E019A4, 10, {}, "Pressure Torque Signal", "psi", " 10", "kPa", "  69"},
        {0x01E019A2, 100, {}, "Gear Box Torque", "FT-LB", "200", "N-m", "271"},
        {0x01E019FC, 100, {}, "Engine Torque", "FT-LB", "  100", "N-m", "  136"},
        // Choices by StoredVin and the state texts.
        {0x01E01299, 1000, {}, "Evap Tank Vapor Pressure Slope", "InH2O/s", "4.883", "kPa/s", "1.215"},
        {0x01E01299, 1000, {{3, 'Z'}}, "Evap Tank Vapor Pressure Slope", "InH2O/s", "6.103", "kPa/s", "1.519"},
        {0x01E012C5, 255, {}, "Fuel Level", "%", "5.0", "%", "5.0"},
        {0x01E012C5, 255, {{7, 'T'}}, "Fuel Level", "%", "100.0", "%", "100.0"},
        {0x01E01941, 1000, {}, "Trans Input Speed", "RPM", "125.00", "RPM", "125.00"},
        {0x01E01941, 1000, {{3, 'Z'}}, "Trans Input Speed", "RPM", "109.89", "RPM", "109.89"},
        {0x01E01942, 10000, {{3, 'Z'}}, "Trans Output Speed", "RPM", "1250.00", "RPM", "1250.00"},
        {0x01E01942, 10000, {{1, 'G'}, {3, 'Z'}}, "Trans Output Speed", "MPH", " 18", "km/hr", " 29"},
        {0x01E01971, 0, {{7, 'P'}}, "3-2 Downshift Solenoid PWM", ".", "OFF", ".", "OFF"},
        {0x01E01971, 1, {{7, 'P'}}, "3-2 Downshift Solenoid PWM", ".", "ON", ".", "ON"},
        {0x01E01971, 200, {{7, 'G'}}, "3-2 Downshift Solenoid PWM", ".", "ON", ".", "ON"},
        {0x01E01971, 0, {{7, 'A'}}, "3-2 Downshift Solenoid PWM", ".", "  0", ".", "  0"},
        {0x01E01991, 100, {}, "TCC Slip Speed", "RPM", "12.00", "RPM", "12.00"},
        {0x01E01991, 100, {{3, 'Z'}}, "TCC Slip Speed", "RPM", "10.99", "RPM", "10.99"},
        {0x01E0199D, 50, {{1, '6'}, {3, 'Z'}}, "Trans Force Motor Pressure", "PSI", " 50", "kPa", " 345"},
        {0x01E0199D, 50, {{1, '6'}, {3, 'Y'}}, "Trans Force Motor Pressure", "PSI", " 44", "kPa", " 300"},
        {0x01E019A6, 100, {}, "Throttle Angle At Shift", "%", "32.0", "%", "32.0"},
        {0x01E019A6, 100, {{3, 'Z'}}, "Throttle Angle At Shift", "%", "39.1", "%", "39.1"},
        {0x01E019A6, 100, {{9, 'W'}, {7, 'Y'}, {2, '6'}, {3, 'E'}}, "Throttle Angle At Shift", "%", "39.1", "%", "39.1"},
        {0x01E019A6, 100, {{9, 'W'}, {7, 'Y'}, {2, '6'}}, "Throttle Angle At Shift", "%", "32.0", "%", "32.0"},
        {0x01E019CA, 10, {}, "TCC Ramp", "PSI", " 10", "kPa", "  69"},
        {0x01E019CA, 10, {{9, 'V'}, {7, '9'}, {2, 'K'}}, "TCC Ramp", ".", " 10", ".", " 10"},
        {0x01E019D4, 1000, {}, "Turbine Speed", "RPM", "125.00", "RPM", "125.00"},
        {0x01E019D4, 1000, {{3, 'Z'}}, "Turbine Speed", "RPM", "109.89", "RPM", "109.89"},
        {0x01E019DE, 100, {{7, 'K'}}, "Delivered Engine Torque", "FT_LB", "25.0", "N-m", "33.9"},
        {0x01E019DE, 100, {{7, '9'}}, "Delivered Engine Torque", "FT_LB", "200.0", "N-m", "271.2"},
        {0x01E019DE, 100, {{7, 'A'}}, "Delivered Engine Torque", "FT_LB", "50.0", "N-m", "67.8"},
        {0x01E019DE, 100, {{3, 'Z'}}, "Delivered Engine Torque", ".", "100", ".", "100"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " raw " << c.raw);
        // Needed even for rows without special characters, since the VIN of the row before would
        // otherwise still steer the choice.
        storeVin(vinWith(c.vin));
        // A result of 0 is success. Failing here ends the test, because the record would still
        // show the previous row.
        ASSERT_EQ(scaleOnly(c.code, c.raw, 1), 0);
        EXPECT_EQ(text(kxcommon::RecCode), std::to_string(c.code));
        EXPECT_EQ(text(kxcommon::RecName), c.name);
        EXPECT_EQ(text(kxcommon::RecUnit), c.englishUnit);
        EXPECT_EQ(text(kxcommon::RecValue), c.english);
        ASSERT_EQ(scaleOnly(c.code, c.raw, 0), 0);
        EXPECT_EQ(text(kxcommon::RecUnit), c.metricUnit);
        EXPECT_EQ(text(kxcommon::RecValue), c.metric);
        ASSERT_EQ(scaleOnly(c.code, c.raw, 2), 0);  // any non-zero flag is English
        EXPECT_EQ(text(kxcommon::RecValue), c.english);
    }
    // All decodes above were scale-only, so neither a frame nor a failure may have come up in the
    // whole loop.
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(failures, 0);
}

TEST_F(F1M22bTest, RawTextAndCategoryText) {
    ASSERT_EQ(scaleOnly(0x01E012C2, 123456), 0);
    // The raw value is right-aligned in nine characters: three blanks before 123456, six before
    // 100.
    EXPECT_EQ(text(kxcommon::RecRaw), "   123456");
    EXPECT_EQ(text(kxcommon::RecCategory), "-1543503872");  // 0xA4000000
    ASSERT_EQ(scaleOnly(0x01E012B2, 100), 0);
    EXPECT_EQ(text(kxcommon::RecRaw), "      100");
    EXPECT_EQ(text(kxcommon::RecCategory), "-2147483648");
    // A second decode ORs the same bits into the word again, so the text must not change.
    ASSERT_EQ(scaleOnly(0x01E012B2, 100), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-2147483648");
    ASSERT_EQ(scaleOnly(0x01E01946, 100), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-1610612736");
}

// Some entries keep their category bits in a common word, so the text shown for one depends on
// which others were decoded before it. The order of the calls is therefore part of the test, and
// the words must start without bits left by other tests.
TEST_F(F1M22bTest, SharedCategoryWordsCollectTheirMembersMasks) {
    ASSERT_EQ(scaleOnly(0x01E019AE, 1), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-2113929216");  // 0x82000000
    // This entry's own mask is 0xC0000000. Joined with the 0x82000000 already in the word it gives
    // 0xC2000000.
    ASSERT_EQ(scaleOnly(0x01E019A0, 1), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-1040187392");  // 0xC2000000
    // The third member shows the collected bits too and adds none of its own to them.
    ASSERT_EQ(scaleOnly(0x01E019D3, 1), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-1040187392");

    ASSERT_EQ(scaleOnly(0x01E019A1, 1), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-1073741824");  // 0xC0000000, a word of its own group
    // The second word grows in the same way, from 0xC0000000 to 0xC2000000, once this member
    // joins.
    ASSERT_EQ(scaleOnly(0x01E019F4, 1), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-1040187392");

    ASSERT_EQ(scaleOnly(0x01E01992, 1), 0);  // another transmission entry keeps its own word
    EXPECT_EQ(text(kxcommon::RecCategory), "-2113929216");
}

TEST_F(F1M22bTest, DecodedCountAmounts) {
    struct Case {
        int32_t code;
        std::map<int, char> vin;
        int amount;
    };
    // Unlike the amounts tested for the first range, these can depend on the VIN: 0x01E01942 adds
    // 2 or 3, 0x01E019CA 3 or 1, and 0x01E019DE 4 or 1. A code may therefore appear twice with
    // different characters.
    const Case cases[] = {
        {0x01E012AB, {}, 1},                               // class B1
        {0x01E019A9, {}, 2},                               // class E1
        {0x01E01299, {}, 3},
        {0x01E012C5, {}, 1},
        {0x01E01941, {}, 2},
        {0x01E01942, {}, 2},
        {0x01E01942, {{1, 'G'}, {3, 'Z'}}, 3},
        {0x01E01971, {{7, 'P'}}, 2},
        {0x01E01991, {}, 2},
        {0x01E0199D, {}, 3},
        {0x01E019A6, {}, 1},
        {0x01E019CA, {}, 3},
        {0x01E019CA, {{9, 'V'}, {7, '9'}, {2, 'K'}}, 1},
        {0x01E019D4, {}, 1},
        {0x01E019DE, {{3, 'A'}, {7, 'K'}}, 4},
        {0x01E019DE, {{3, 'Z'}}, 1},
    };
    for (const Case& c : cases) {
        storeVin(vinWith(c.vin));
        // Earlier decodes of the loop have already raised the count, so the step is measured from
        // here.
        const int32_t before = paramState().DecodedCount;
        // Runs with the default English units; the metric side of these amounts is not covered by
        // this loop.
        ASSERT_EQ(scaleOnly(c.code, 5), 0);
        EXPECT_EQ(paramState().DecodedCount - before, c.amount) << std::hex << c.code;
    }
}

TEST_F(F1M22bTest, FirstTorqueEntryDecodedWinsEngineTorqueCode) {
    // The rest of the test makes sense just from an unmarked state, as a code already stored would
    // block the ones below.
    ASSERT_EQ(paramState().EngineTorqueCode, 0);
    ASSERT_EQ(scaleOnly(0x01E01336, 5), 0);  // a torque unit but no torque mark
    EXPECT_EQ(paramState().EngineTorqueCode, 0);
    ASSERT_EQ(scaleOnly(0x01E019FC, 5), 0);
    EXPECT_EQ(paramState().EngineTorqueCode, 0x01E019FC);
    // Both of these can mark torque as well, but the code stored first must stay.
    ASSERT_EQ(scaleOnly(0x01E01337, 5), 0);
    ASSERT_EQ(scaleOnly(0x01E019DE, 5), 0);
    EXPECT_EQ(paramState().EngineTorqueCode, 0x01E019FC);
}

// With 'Z' at index 3 this entry shows the raw value unscaled and with the unit ".", so it no
// longer looks like a torque. It must still store its code as the torque code.
TEST_F(F1M22bTest, DeliveredEngineTorqueMarksTorqueOnTheZBodyPathToo) {
    storeVin(vinWith({{3, 'Z'}}));
    ASSERT_EQ(scaleOnly(0x01E019DE, 5), 0);
    EXPECT_EQ(paramState().EngineTorqueCode, 0x01E019DE);
}

TEST_F(F1M22bTest, LiveRequestSendsTheCodesIdentifierAndConvertsTheReply) {
    // Three data bytes, high byte first: 0x01E240 is 123456, the same raw value as in the
    // scale-only odometer row.
    vehicle.mode22[0x12C2] = {0x01, 0xE2, 0x40};  // 123456
    vehicle.mode22[0x1A00] = {0x07};
    ASSERT_EQ(live(0x01E012C2, 0), 0);
    // Compares the whole record at once, in field order, for a metric request.
    EXPECT_EQ(record(), (std::vector<std::string>{std::to_string(0x01E012C2), "-1543503872", "Odometer", "km", "19868.3",
                                                  "   123456"}));
    // The Z-body variant asks with the same identifier as its plain code.
    ASSERT_EQ(live(0x01E11A00), 0);
    // The record keeps the full code of the variant, 0x01E11A00, although just its low 16 bits
    // went out on the line.
    EXPECT_EQ(text(kxcommon::RecCode), "31529472");
    EXPECT_EQ(text(kxcommon::RecName), "Z-Body: Shift Fail Counter");
    EXPECT_EQ(text(kxcommon::RecValue), "  70");
    EXPECT_EQ(text(kxcommon::RecRaw), "        7");
    // Exactly one request per decode, in the order of the calls.
    EXPECT_EQ(identifiersSent(), (std::vector<uint16_t>{0x12C2, 0x1A00}));
    const Bytes frame = sent().back();
    EXPECT_EQ(frame, (Bytes{0x01, 0x6C, 0x10, 0xF1, 0x22, 0x1A, 0x00, 0x01, 0, 0, 0, 0x07, 0x0F, 0x00, 0x04}));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(paramState().DecodedCount, 3);  // class E13 counts two, class B47 one
}

TEST_F(F1M22bTest, FailedRequestCountsAFailureAndChangesNothingElse) {
    ASSERT_EQ(scaleOnly(0x01E019A0, 1), 0);  // a record to keep
    // Both values are taken before the handler is installed, so they describe the state that the
    // failing requests must leave behind.
    const auto kept = record();
    const int32_t decoded = paramState().DecodedCount;

    vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        // Takes over just the service $22 identifiers 0x19xx. Within them it answers 0xAE with a
        // refusal and leaves the rest without a reply.
        if (w[4] != 0x22 || w[5] != 0x19) return false;
        if (w[6] == 0xAE)  // negative reply, response code 0x12
            p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, 0x19, 0xAE, 0x00, 0x12}), p.clock().nowMs() + 5);
        return true;  // any other identifier of the run: silence
    };
    // 4 is the result for this negative reply and 1, further down, the one for silence; both raise
    // the failure counter by one.
    EXPECT_EQ(live(0x01E019AE), 4);
    EXPECT_EQ(failures, 1);
    // This entry marks torque when it succeeds, which is why the torque code is checked for 0
    // below.
    EXPECT_EQ(live(0x01E019DE), 1);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(record(), kept);
    EXPECT_EQ(paramState().DecodedCount, decoded);
    EXPECT_EQ(paramState().EngineTorqueCode, 0);

    // The shared word did not take the failed entry's mask.
    ASSERT_EQ(scaleOnly(0x01E019A0, 1), 0);
    // 0xC0000000 is this entry's own mask. Had the refused 0x01E019AE added its 0x82000000 to the
    // common word, the text would show 0xC2000000.
    EXPECT_EQ(text(kxcommon::RecCategory), "-1073741824");
}

TEST_F(F1M22bTest, CodesOutsideTheTableReachNoEntry) {
    ASSERT_EQ(scaleOnly(0x01E012AB, 3), 0);
    const auto kept = record();
    const int32_t decoded = paramState().DecodedCount;
    // 0x01E01298 lies just below the first entry, and 0x01E11A03 is a Z-body form that the table
    // lacks. The last two belong to the first range: control passes from there to here, never
    // back.
    for (int32_t code : {0x01E01298, 0x01E11A03, 0x01E0FFFF, 0x01E011A7, 0x01E00004}) {
        const int32_t result = live(code);
        EXPECT_NE(result, 0) << std::hex << code;
        // 1 would mean that a request was sent and stayed unanswered, which must not happen for a
        // code without an entry.
        EXPECT_NE(result, 1) << std::hex << code;
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(record(), kept);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(paramState().DecodedCount, decoded);
}

// ---------------------------------------------------------------- the scan list

// The scan list in order, as a vehicle that answers everything is asked for it.
const int32_t kScanOrder[] = {
    0x01E00004, 0x01E00005, 0x01E00006, 0x01E00007, 0x01E00008, 0x01E00009, 0x01E0000B, 0x01E0000C, 0x01E0000D,
    0x01E0000E, 0x01E0000F, 0x01E00010, 0x01E00011, 0x01E0110F, 0x01E01111, 0x01E01120, 0x01E01121, 0x01E01122,
    0x01E01140, 0x01E01141, 0x01E01142, 0x01E01143, 0x01E01144, 0x01E01145, 0x01E01146, 0x01E01147, 0x01E01148,
    0x01E01149, 0x01E0114B, 0x01E0114C, 0x01E0114D, 0x01E0114E, 0x01E01150, 0x01E01151, 0x01E01152, 0x01E01154,
    0x01E01155, 0x01E01157, 0x01E01158, 0x01E0115A, 0x01E0115B, 0x01E0115C, 0x01E0115D, 0x01E0115E, 0x01E0115F,
    0x01E01160, 0x01E01161, 0x01E01162, 0x01E01164, 0x01E01165, 0x01E01167, 0x01E01168, 0x01E01169, 0x01E0116A,
    0x01E0116B, 0x01E0116C, 0x01E0116D, 0x01E0116F, 0x01E01170, 0x01E01171, 0x01E01172, 0x01E01174, 0x01E01175,
    0x01E01177, 0x01E01179, 0x01E0117A, 0x01E0117B, 0x01E0117C, 0x01E0117D, 0x01E01180, 0x01E01190, 0x01E01191,
    0x01E01192, 0x01E01193, 0x01E01194, 0x01E01195, 0x01E01196, 0x01E0119B, 0x01E0119D, 0x01E0119E, 0x01E0119F,
    0x01E011A0, 0x01E011A1, 0x01E011A2, 0x01E011A3, 0x01E011A4, 0x01E011A5, 0x01E011A6, 0x01E011A7, 0x01E011A8,
    0x01E011A9, 0x01E011AA, 0x01E011AB, 0x01E011AC, 0x01E011AD, 0x01E011AF, 0x01E011B0, 0x01E011B5, 0x01E011B6,
    0x01E011BB, 0x01E011BC, 0x01E011BD, 0x01E011BE, 0x01E011C0, 0x01E011C1, 0x01E011C6, 0x01E011C8, 0x01E011C9,
    0x01E011CA, 0x01E011CB, 0x01E011CC, 0x01E011CD, 0x01E011D0, 0x01E011D3, 0x01E011D4, 0x01E011D6, 0x01E011D7,
    0x01E011D8, 0x01E011D9, 0x01E011DF, 0x01E011E2, 0x01E011E3, 0x01E011E4, 0x01E011E5, 0x01E011E6, 0x01E011E7,
    0x01E011E8, 0x01E011E9, 0x01E011E9, 0x01E011EA, 0x01E011EB, 0x01E011EC, 0x01E011ED, 0x01E011F2, 0x01E011F3,
    0x01E011F4, 0x01E011F5, 0x01E011F6, 0x01E011F7, 0x01E011F8, 0x01E011F9, 0x01E011FA, 0x01E011FB, 0x01E01200,
    0x01E01201, 0x01E01202, 0x01E01203, 0x01E01204, 0x01E01205, 0x01E01206, 0x01E01207, 0x01E01208, 0x01E01209,
    0x01E0120A, 0x01E0120B, 0x01E0120C, 0x01E0120D, 0x01E0120E, 0x01E0120F, 0x01E01210, 0x01E01211, 0x01E01212,
    0x01E01213, 0x01E01214, 0x01E01215, 0x01E01216, 0x01E01217, 0x01E01218, 0x01E01219, 0x01E0121A, 0x01E0121B,
    0x01E0121C, 0x01E0121E, 0x01E01221, 0x01E01222, 0x01E01223, 0x01E01224, 0x01E01227, 0x01E01228, 0x01E01229,
    0x01E0122A, 0x01E01232, 0x01E01233, 0x01E01234, 0x01E01235, 0x01E01236, 0x01E01237, 0x01E01238, 0x01E01239,
    0x01E0123A, 0x01E0123D, 0x01E01246, 0x01E01248, 0x01E0124A, 0x01E0124F, 0x01E01250, 0x01E01251, 0x01E01255,
    0x01E01256, 0x01E01258, 0x01E0125A, 0x01E0125B, 0x01E0125C, 0x01E0125D, 0x01E0125E, 0x01E01262, 0x01E01263,
    0x01E01264, 0x01E01265, 0x01E01266, 0x01E01267, 0x01E01268, 0x01E01269, 0x01E01276, 0x01E01277, 0x01E01278,
    0x01E01282, 0x01E01284, 0x01E01286, 0x01E01292, 0x01E01296, 0x01E01297, 0x01E01299, 0x01E012AB, 0x01E012AC,
    0x01E012AD, 0x01E012AE, 0x01E012AF, 0x01E012B0, 0x01E012B1, 0x01E012B2, 0x01E012B3, 0x01E012B4, 0x01E012B5,
    0x01E012B6, 0x01E012B7, 0x01E012B8, 0x01E012B9, 0x01E012BA, 0x01E012BB, 0x01E012BC, 0x01E012BD, 0x01E012C2,
    0x01E012C3, 0x01E012C4, 0x01E012C5, 0x01E012D9, 0x01E012DA, 0x01E012E0, 0x01E012E2, 0x01E012E3, 0x01E012EA,
    0x01E012EB, 0x01E012EC, 0x01E012F6, 0x01E012F7, 0x01E012FC, 0x01E01301, 0x01E01302, 0x01E01303, 0x01E01304,
    0x01E01305, 0x01E01306, 0x01E01307, 0x01E01308, 0x01E01309, 0x01E0130C, 0x01E01313, 0x01E01314, 0x01E0131D,
    0x01E0131E, 0x01E0131F, 0x01E01320, 0x01E01321, 0x01E01322, 0x01E01323, 0x01E01324, 0x01E0132A, 0x01E01327,
    0x01E01328, 0x01E0132B, 0x01E0132C, 0x01E01336, 0x01E01337, 0x01E01338, 0x01E01339, 0x01E0134E, 0x01E0134F,
    0x01E01351, 0x01E01354, 0x01E01357, 0x01E01358, 0x01E01359, 0x01E01448, 0x01E01449, 0x01E0144A, 0x01E0144B,
    0x01E0144C, 0x01E01600, 0x01E01601, 0x01E01602, 0x01E01604, 0x01E01609, 0x01E0160A, 0x01E0160B, 0x01E0160C,
    0x01E0160D, 0x01E0160E, 0x01E0160F, 0x01E01610, 0x01E01614, 0x01E01925, 0x01E0192A, 0x01E01940, 0x01E01941,
    0x01E01942, 0x01E01945, 0x01E01946, 0x01E01947, 0x01E01948, 0x01E01949, 0x01E01970, 0x01E01971, 0x01E01972,
    0x01E01990, 0x01E01991, 0x01E01992, 0x01E01993, 0x01E01994, 0x01E01995, 0x01E01996, 0x01E01997, 0x01E01998,
    0x01E01999, 0x01E0199A, 0x01E0199B, 0x01E0199C, 0x01E0199D, 0x01E0199E, 0x01E0199F, 0x01E019A0, 0x01E019A1,
    0x01E019A2, 0x01E019A3, 0x01E019A4, 0x01E019A5, 0x01E019A6, 0x01E019A7, 0x01E019A8, 0x01E019A9, 0x01E019AA,
    0x01E019AB, 0x01E019AD, 0x01E019AE, 0x01E019B2, 0x01E019B3, 0x01E019B4, 0x01E019B9, 0x01E019BB, 0x01E019BC,
    0x01E019BD, 0x01E019BE, 0x01E019BF, 0x01E019C0, 0x01E019C1, 0x01E019C2, 0x01E019C3, 0x01E019C4, 0x01E019C5,
    0x01E019C6, 0x01E019C9, 0x01E019CA, 0x01E019CB, 0x01E019CC, 0x01E019CE, 0x01E019CF, 0x01E019D0, 0x01E019D1,
    0x01E019D3, 0x01E019D4, 0x01E019DA, 0x01E019DB, 0x01E019DE, 0x01E019DF, 0x01E019E0, 0x01E019E1, 0x01E019E2,
    0x01E019E3, 0x01E019E4, 0x01E019E5, 0x01E019E6, 0x01E019E7, 0x01E019E8, 0x01E019E9, 0x01E019EA, 0x01E019EB,
    0x01E019EC, 0x01E019ED, 0x01E019F0, 0x01E019F3, 0x01E019F4, 0x01E019F5, 0x01E019FA, 0x01E019FB, 0x01E019FC,
    0x01E019FD, 0x01E019FF, 0x01E01A00, 0x01E01A01, 0x01E01A02, 0x01E01A03, 0x01E01A04, 0x01E01A05, 0x01E01A11,
    0x01E01A12, 0x01E01A13, 0x01E03145, 0x01E03146, 0x01E03149, 0x01E0314E, 0x01E03162, 0x01E03163,
};
constexpr size_t kPositions = sizeof(kScanOrder) / sizeof(kScanOrder[0]);
// Guards the counts further down, which are derived from this length: 422 - 5 - 3 = 414 for a
// plain VIN and 422 - 5 = 417 for a Z-body one. A position added to the list changes those as
// well.
static_assert(kPositions == 422);

// Positions of the scan list for which no table has an entry, so the scan sends nothing and
// appends nothing there. 0x123A and 0x1251 do exist in Z-body form, but not as the plain codes
// listed.
bool heldByNeitherRange(int32_t code) {
    return code == 0x01E00009 || code == 0x01E011E2 || code == 0x01E0123A || code == 0x01E01251 ||
           code == 0x01E01614;
}
// Positions the scan passes over unless the VIN is a Z-body one.
bool zBodyOnly(int32_t code) { return code == 0x01E01A00 || code == 0x01E01A01 || code == 0x01E01A02; }

// Adds the result array and the output variant of a scan to the decoder fixture, together with two
// vehicles: one that answers everything and one that stays silent.
class F1M22bScanTest : public F1M22bTest {
protected:
    // Belongs to the fixture until a scan hands it over through out; TearDown tells the two cases
    // apart by out.vt.
    SAFEARRAY* array = nullptr;
    VARIANT out;

    void SetUp() override {
        F1M22bTest::SetUp();
        // Gives out a defined type, VT_EMPTY. TearDown reads it even when a test ends before its
        // scan has run.
        VariantInit(&out);
        array = quorin::link::createResultArray(kxcommon::ResultSizeGetSupported);
    }
    void TearDown() override {
        // Once out holds the array, clearing the variant frees it, so discarding it as well would
        // free it twice. In the other case nobody else has taken it and it has to be discarded
        // here.
        if (out.vt == (VT_ARRAY | VT_BSTR)) VariantClear(&out);
        else quorin::link::discardResultArray(array);
    }

    // Answers every service $22 identifier with one data byte.
    void answerEverything() {
        vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
            if (w[1] != 0x6C || w[4] != 0x22) return false;
            // A positive reply carries 0x62, the service plus 0x40, repeats the identifier, and
            // brings the single data byte 0x10. It arrives after 5 ms of virtual time.
            p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x62, w[5], w[6], 0x10}), p.clock().nowMs() + 5);
            return true;
        };
    }
    void answerNothing() {
        // Claims each service $22 request but queues no reply, so the decoder waits until it gives
        // up.
        vehicle.custom = [](kxserial::TestPort&, const Bytes& w) { return w[1] == 0x6C && w[4] == 0x22; };
    }

    // The code texts of the records appended, in order.
    std::vector<std::string> codeTexts() const {
        std::vector<std::string> codes;
        // A record takes six consecutive elements with the code first, so steps of 6 visit just
        // the code texts. RecordWriteIndex is the next free element and therefore the end.
        for (int32_t i = 0; i < paramState().RecordWriteIndex; i += 6) {
            BSTR b = nullptr;
            // SafeArrayGetElement hands out a copy of the string that the caller owns, hence the
            // SysFreeString at the end of each round.
            SafeArrayGetElement(array, &i, &b);
            codes.push_back(kxcommon::u16ToCp1252(kxauto::bstrText(b)));
            SysFreeString(b);
        }
        return codes;
    }
};

// Builds the expected requests and records from the list itself, then compares whole sequences, so
// a missing, doubled or swapped position fails.
TEST_F(F1M22bScanTest, AsksEveryPositionInOrderAndAppendsWhatDecodes) {
    storeVin("1G1JC5444R7252367");  // index 3 'J': the plain codes, no Z-body positions
    answerEverything();
    quorin::tables::ScanFamily1Mode22(array, &out);

    std::vector<uint16_t> ids;
    std::vector<std::string> codes;
    for (int32_t code : kScanOrder) {
        // Skips the five positions without an entry and the three meant for Z-body cars, eight in
        // all.
        if (heldByNeitherRange(code) || zBodyOnly(code)) continue;
        // The request carries the low 16 bits, while the record text beside it uses the full code
        // in decimal.
        ids.push_back(uint16_t(code & 0xFFFF));
        codes.push_back(std::to_string(code));
    }
    // Checked before the comparison, so that a change to the list or to the two filters is not
    // hidden by both sides changing together.
    ASSERT_EQ(ids.size(), 414u);
    EXPECT_EQ(identifiersSent(), ids);
    EXPECT_EQ(codeTexts(), codes);
    // 414 records of six elements each make 2484, counted from an index of 0 at the start.
    EXPECT_EQ(paramState().RecordWriteIndex, 6 * 414);
    EXPECT_EQ(out.vt, VT_ARRAY | VT_BSTR);
    // The repeated position and the one out of ascending order.
    const auto twice = std::find(codes.begin(), codes.end(), "31461865");  // 0x01E011E9
    ASSERT_LT(twice + 2, codes.end());
    // find stops at the first of the two, so the repeated one follows directly and 0x01E011EA
    // comes after it.
    EXPECT_EQ(twice[1], "31461865");
    EXPECT_EQ(twice[2], std::to_string(0x01E011EA));
    const auto before = std::find(codes.begin(), codes.end(), std::to_string(0x01E0132A));
    ASSERT_LT(before + 1, codes.end());
    // 0x132A is asked between 0x1324 and 0x1327; sorting the list would break this.
    EXPECT_EQ(before[-1], std::to_string(0x01E01324));
    EXPECT_EQ(before[1], std::to_string(0x01E01327));
}

TEST_F(F1M22bScanTest, ZBodyVinTakesTheVariantsAtTheChoicePositions) {
    // This VIN has both 'G' at index 1 and 'Z' at index 3.
    storeVin(vinWith({{1, 'G'}, {3, 'Z'}}));
    answerEverything();
    int asks1A00 = 0;
    // A copy of the handler, taken before it is replaced. The new handler passes requests on to
    // this copy; calling vehicle.custom from inside would call itself without end.
    auto answer = vehicle.custom;
    // The first ask of 0x1A00 (the variant) gets a negative reply, the plain code's ask a value.
    vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
        // The counter stands last in the condition, so it moves just for requests of 0x1A00. Its
        // old value is 0 once, which singles out the first ask.
        if (w[1] == 0x6C && w[4] == 0x22 && w[5] == 0x1A && w[6] == 0x00 && asks1A00++ == 0) {
            p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, 0x1A, 0x00, 0x00, 0x31}), p.clock().nowMs() + 5);
            return true;
        }
        return answer(p, w);
    };
    quorin::tables::ScanFamily1Mode22(array, &out);

    const auto codes = codeTexts();
    ASSERT_EQ(codes.size(), 417u);  // 422 positions less the five no range holds
    const auto has = [&](int32_t code) { return std::find(codes.begin(), codes.end(), std::to_string(code)) != codes.end(); };
    // Variant and plain code send the same identifier, so the recorded code alone shows which one
    // was used; after the variant succeeds, the plain one must not appear.
    EXPECT_TRUE(has(0x01E111A7));
    EXPECT_FALSE(has(0x01E011A7));
    EXPECT_TRUE(has(0x01E11223) && has(0x01E11224) && has(0x01E1125E));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "31527335"), 1);  // 0x01E111A7
    // After 0x01E019FF: the plain 0x1A00 after the variant's negative reply,
    // then the variants of 0x1A01 and 0x1A02, asked once each.
    const auto at = std::find(codes.begin(), codes.end(), std::to_string(0x01E019FF));
    // The upper end of the copied range is not read, so it may equal end(); hence LE and not LT.
    ASSERT_LE(at + 5, codes.end());
    // "31463936" is 0x01E01A00, the plain code used after its variant failed. The next two
    // variants succeeded, so their plain codes are left out.
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
              (std::vector<std::string>{"31463936", std::to_string(0x01E11A01), std::to_string(0x01E11A02),
                                        std::to_string(0x01E01A03)}));
    // One ask for the refused variant and one for the plain code that followed it.
    EXPECT_EQ(asks1A00, 2);
    const auto ids = identifiersSent();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x1A01), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x1A02), 1);
}

TEST_F(F1M22bScanTest, SilentVehicleAppendsNothing) {
    struct Case {
        std::string vin;
        size_t frames;  // decodes less the five codes no range holds
    };
    // The plain VIN gives the 414 requests derived above. With the Z-body VIN, 417 positions are
    // asked, and at three of them, 0x1A00 to 0x1A02, the unanswered variant is followed by the
    // plain code: 417 + 3 = 420.
    const Case cases[] = {{vinWith({{1, 'G'}, {3, 'A'}}), 414}, {vinWith({{1, 'G'}, {3, 'Z'}}), 420}};
    for (const Case& c : cases) {
        storeVin(c.vin);
        answerNothing();
        // Starts the frame count anew for this VIN; without it the second case would include the
        // requests of the first.
        mark();
        // 18 is the place after three records. Starting away from 0 shows that the scan neither
        // advances the index nor sets it back.
        paramState().RecordWriteIndex = 18;
        quorin::tables::ScanFamily1Mode22(array, &out);
        EXPECT_EQ(sent().size(), c.frames) << c.vin;
        EXPECT_EQ(paramState().RecordWriteIndex, 18);
        // With nothing appended the array is not handed over, which lets the second case reuse it
        // and leaves it for TearDown to discard.
        EXPECT_EQ(out.vt, VT_EMPTY);
    }
}

}  // namespace
