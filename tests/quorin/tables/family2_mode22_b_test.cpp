// The second range of the family 2 service $22 table and the family 2 scan
// list, in virtual time: conversions of every kind in both unit systems, the
// rows with value texts of their own, failed requests, the keys of the table,
// and the scan's order, VIN rules and records against a fake vehicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/link.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "quorin/services/poll.h"
#include "quorin/tables/decoders.h"
#include "tests/quorin/link/fake_vehicle.h"
#include "tools/kxsim/rig.h"

namespace {

using kxcommon::ParameterCode;
using kxtest::Bytes;
using quorin::params::paramState;
using quorin::params::recordText;
using quorin::tables::DecodeFamily2Mode22Continued;
using Texts = std::vector<std::string>;

// Takes the six texts in enum order as copies, so a snapshot stays as it was when later decodes
// overwrite the record.
Texts recordTexts() {
    Texts t;
    for (int f = 0; f < kxcommon::RecordFieldCount; ++f)
        t.emplace_back(recordText(static_cast<kxcommon::RecordField>(f)));
    return t;
}

// Runs a decode without a vehicle, with the given raw in place of a reply. The failure counter is
// thrown away, so tests that check the counter call the decoder directly.
int32_t scaleOnly(ParameterCode code, int32_t units, float raw) {
    int32_t failures = 0;
    return DecodeFamily2Mode22Continued(code, units, failures, 1, raw);
}

// ---------------------------------------------------------------- conversions

struct ConversionCase {
    // One row of the table with one raw value and the record it must produce. The texts are
    // compared exactly, including leading blanks, and the degree sign is the single byte 0xB0. The
    // raw text is not listed because the test derives it from raw.
    ParameterCode code;
    int32_t units;
    float raw;
    const char* category;
    const char* name;
    const char* unit;
    const char* value;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be shown as plain bytes. The switch back to decimal keeps
// the hex format from spreading to later output.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << std::hex << c.code << std::dec << " units " << c.units; }

class Family2SecondRangeScale : public ::testing::TestWithParam<ConversionCase> {};

// Values computed by hand from the table's constants (single-precision
// constants rounded to float first).
TEST_P(Family2SecondRangeScale, RecordOfOneDecode) {
    const ConversionCase& c = GetParam();
    // The cases run on shared state without the link fixture, so the counter is compared with its
    // value before the decode and not with a fixed number.
    const int32_t before = paramState().DecodedCount;
    ASSERT_EQ(scaleOnly(c.code, c.units, c.raw), 0);
    EXPECT_EQ(paramState().DecodedCount, before + 1);
    char rawText[16];
    // Mirrors the format of the raw text: no decimals, right-aligned in nine places, so 100
    // becomes six blanks and the digits.
    std::snprintf(rawText, sizeof rawText, "%9.0f", double(c.raw));
    EXPECT_EQ(recordTexts(), (Texts{std::to_string(c.code), c.category, c.name, c.unit, c.value, rawText}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Family2SecondRangeScale,
    ::testing::Values(
        ConversionCase{0x12E04926, 1, 100, "-1610612736", "Coolant Temperature", "\xB0" "F", "140"},
        ConversionCase{0x12E04926, 0, 100, "-1610612736", "Coolant Temperature", "\xB0" "C", " 60"},
        ConversionCase{0x12E0A152, 1, 10, "-2147483648", "Power Window Driver's Motor Current", "Amps", "2.5"},
        ConversionCase{0x12E0A152, 0, 10, "-2147483648", "Power Window Driver's Motor Current", "Amps", "2.5"},
        ConversionCase{0x12E06180, 1, 1000, "-1543503872", "Odometer", "Mi", "   62.1"},
        ConversionCase{0x12E06180, 0, 1000, "-1543503872", "Odometer", "km", "  100.0"},
        ConversionCase{0x12E06180, 2, 1000, "-1543503872", "Odometer", "Mi", "   62.1"},  // any non-zero: English
        ConversionCase{0x12E0618B, 1, 20, "-1073741824", "Fuel Flow Offset", "%", " -5"},
        ConversionCase{0x12E04923, 0, 65535, "-2147483648", "Battery Pack State Charge", "%", "100.00"},
        ConversionCase{0x12E07123, 1, 255, "-2080374784", "Autolamp Analog Input Status", "%", "100"},
        ConversionCase{0x12E05913, 1, 5, "-2147483648", "Primary Crash Sensor #1 Ground Resistance", "Ohms", " -50"},
        ConversionCase{0x12E06189, 1, 48000, "-1073741824", "Fuel Usage", "Gallons", "  1.0"},
        ConversionCase{0x12E06189, 0, 48000, "-1073741824", "Fuel Usage", "Liters", "     4"},
        ConversionCase{0x12E0492C, 1, 100, "-1073741824", "A/C Pressure", "InHg", " 29.5"},
        ConversionCase{0x12E0492C, 0, 100, "-1073741824", "A/C Pressure", "kPaA", "  100"},
        ConversionCase{0x12E06184, 1, 8000, "-1543503872", "Odometer Rolling Count", "Mi", "1.0000"},
        ConversionCase{0x12E06184, 0, 8000, "-1543503872", "Odometer Rolling Count", "km", "1.6093"},
        ConversionCase{0x12E0618D, 1, 200, "-2147483648", "Temperature Sensor Input #1", "\xB0" "F", "  50"},
        ConversionCase{0x12E0618D, 0, 200, "-2147483648", "Temperature Sensor Input #1", "\xB0" "C", "  10"},
        ConversionCase{0x12E09920, 1, 10, "-1610612736", "Exterior Temperature", "\xB0" "F", "68"},
        ConversionCase{0x12E09920, 0, 10, "-1610612736", "Exterior Temperature", "\xB0" "C", "20"},
        ConversionCase{0x12E0D106, 1, 100, "-1610612736", "Vehicle Speed Low Resolution", "MPH", "100"},
        ConversionCase{0x12E0D106, 0, 100, "-1610612736", "Vehicle Speed Low Resolution", "Km/Hr", "161"},
        ConversionCase{0x12E0D107, 1, 150, "-2147483648", "System Battery Voltage #4", "Volts", "13.45"},
        ConversionCase{0x12E0D10A, 0, 255, "-2147483648", "External Crash Sensor Test Voltage", "Volts", "5.0"},
        ConversionCase{0x12E0A215, 1, 3000, "-2130706432", "Desired Engine RPM", "RPM", "750.00"},
        ConversionCase{0x12E04930, 1, 7, "-2147483648", "ID of Leaking Battery Pack Module", "in HEX", "  7"},
        // One temperature in both branches: raw x 0.5 - 40 Celsius, raw x 0.5 - 30 Celsius.
        ConversionCase{0x12E09923, 0, 100, "-2147483648", "External Temperature Sensor Filtered Data", "\xB0" "C", "10.0"},
        ConversionCase{0x12E09923, 1, 100, "-2147483648", "External Temperature Sensor Filtered Data", "\xB0" "F", "50.0"},
        ConversionCase{0x12E0618C, 0, 100, "-1610612736", "Engine Coolant Temperature Display", "\xB0" "C", " 20"},
        ConversionCase{0x12E0618C, 1, 100, "-1610612736", "Engine Coolant Temperature Display", "\xB0" "F", " 68"},
        // Identifiers and addresses in hexadecimal.
        ConversionCase{0x12E0C130, 1, 43981, "-2147483648", "Last Dealer ID", "HEX", "ABCD"},
        ConversionCase{0x12E0E181, 0, 0, "-2147483648", "Pointer to Level II Diagnostics", "HEX", "0"}),
    [](const ::testing::TestParamInfo<ConversionCase>& i) {
        // Test names must be unique and may hold letters, digits and underscores. The index keeps
        // them apart if a code and unit pair appears twice; the first case is called
        // 12E04926_units1_0.
        char name[32];
        std::snprintf(name, sizeof name, "%08X_units%d_%zu", unsigned(i.param.code), int(i.param.units), i.index);
        return std::string(name);
    });

// Each row has its own category word, so two rows with the same constant both
// print the constant, in either order.
TEST(Family2SecondRange, PretensionerRowsPrintTheirOwnWord) {
    // This row's word prints as -1073741824. If the rows below shared it, they would show that
    // number instead of -2147483648, which is 0x80000000.
    ASSERT_EQ(scaleOnly(0x12E0492C, 1, 1), 0);  // 0xC0000000 on another row first
    ASSERT_EQ(scaleOnly(0x12E05943, 1, 1), 0);
    EXPECT_EQ(recordText(kxcommon::RecCategory), "-2147483648");
    ASSERT_EQ(scaleOnly(0x12E05944, 0, 1), 0);
    EXPECT_EQ(recordText(kxcommon::RecCategory), "-2147483648");
    // Decoding the first row again, now after its twin, shows that neither repetition nor the
    // other row has changed its word.
    ASSERT_EQ(scaleOnly(0x12E05943, 0, 1), 0);
    EXPECT_EQ(recordText(kxcommon::RecCategory), "-2147483648");
}

// The table holds exactly its 177 codes: every other code of the range makes
// no record and changes nothing.
TEST(Family2SecondRange, KeysOfTheTable) {
    // The sweep tries all 39168 codes from 0x4900 to 0xE1FF in the low half, so a row added or
    // lost anywhere in that span changes the count.
    std::vector<ParameterCode> found;
    for (ParameterCode c = 0x12E04900; c <= 0x12E0E1FF; ++c)
        if (scaleOnly(c, 1, 0) == 0) found.push_back(c);
    ASSERT_EQ(found.size(), 177u);
    // The sweep starts below the first row on purpose: 0x12E04907 to 0x12E0490F are keys of the
    // first range and must be refused here.
    EXPECT_EQ(found.front(), 0x12E04914);
    EXPECT_EQ(found.back(), 0x12E0E181);
    // The bare number holds only if the counter is at zero when the test starts; refused codes add
    // nothing to it.
    EXPECT_EQ(paramState().DecodedCount, 177);

    const Texts last = recordTexts();
    int32_t failures = 0;
    // The codes stand for different ways to miss: two keys of the first range, a gap between rows,
    // the code just past the last row, a known identifier with bit 16 set as well, and zero.
    for (ParameterCode c : {0x12E00004, 0x12E0490F, 0x12E04916, 0x12E0E182, 0x12E1A152, 0}) {
        EXPECT_EQ(DecodeFamily2Mode22Continued(c, 1, failures, 1, 5), kxcommon::DecodeNotSupported) << c;
    }
    // An unknown code is not a failed request, so the counter stays untouched.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(recordTexts(), last);
    EXPECT_EQ(paramState().DecodedCount, 177);
}

// Drive time given as a value to scale: the value is the count of seconds.
TEST(Family2SecondRange, DriveTimeScaled) {
    // 93784 seconds are one day (86400), two hours (7200), three minutes (180) and four seconds.
    // The text shows days, hours, minutes and seconds, and the raw text is a dot instead of the
    // number.
    ASSERT_EQ(scaleOnly(0x12E04922, 0, 93784), 0);
    EXPECT_EQ(recordTexts(), (Texts{"316688674", "-2147483648", "Bat Mod Total Dr Time", "Time", "   1:   2:03:04", "."}));
    // Zero is a valid time and makes a record like any other count.
    ASSERT_EQ(scaleOnly(0x12E04922, 1, 0), 0);
    EXPECT_EQ(recordText(kxcommon::RecValue), "   0:   0:00:00");
}

// ---------------------------------------------------------------- against a vehicle

class Family2Vehicle : public kxtest::LinkFixture {
protected:
    // The family must be in place before the base set-up runs.
    void SetUp() override {
        vehicle.family = 2;
        LinkFixture::SetUp();
    }

    // The identifiers of the service $22 requests sent since the last mark.
    std::vector<uint16_t> requested() const {
        std::vector<uint16_t> ids;
        // Keeps the service $22 frames and joins bytes 5 and 6, high byte first: 0xA1, 0x52
        // becomes 0xA152. Repeated requests stay in the list, so the tests can check both order
        // and number.
        for (const Bytes& w : sent())
            if (w[1] == 0xC4 && w[4] == 0x22) ids.push_back(uint16_t(w[5] << 8 | w[6]));
        return ids;
    }
};

TEST_F(Family2Vehicle, LiveDecodeSendsTheLowSixteenBits) {
    vehicle.mode22[0xA152] = {10};
    int32_t failures = 0;
    ASSERT_EQ(DecodeFamily2Mode22Continued(0x12E0A152, 0, failures, 0, 0.0f), 0);
    // Exactly one frame: the decode asks once, and nothing is left over from the set-up.
    ASSERT_EQ(sent().size(), 1u);
    // The whole frame is compared, so besides the identifier in bytes 5 and 6 a change to any
    // other byte shows up too. The reply byte 10 becomes 2.5 amps.
    EXPECT_EQ(sent()[0], (Bytes{0x01, 0xC4, 0x10, 0xF1, 0x22, 0xA1, 0x52, 0, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04}));
    EXPECT_EQ(recordTexts(), (Texts{"316711250", "-2147483648", "Power Window Driver's Motor Current", "Amps", "2.5",
                                    "       10"}));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(paramState().DecodedCount, 1);
}

// The drive time comes from reply bytes 7 to 10, signed, and prints "." as raw text.
TEST_F(Family2Vehicle, DriveTimeFromTheReply) {
    // The four bytes form one number, high byte first: 00 01 6E 58 is 93784. 7F FF FF FF is the
    // largest signed count, 2147483647 seconds or 24855 days and a rest; five digits of days widen
    // the field instead of being cut. FF FF FF FF is -1 and prints as zero time.
    struct Case {
        Bytes data;
        const char* value;
    } cases[] = {
        {{0x00, 0x01, 0x6E, 0x58}, "   1:   2:03:04"},
        {{0x7F, 0xFF, 0xFF, 0xFF}, "24855:   3:14:07"},
        {{0x00, 0x00, 0x00, 0x00}, "   0:   0:00:00"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "   0:   0:00:00"},  // a negative count is no time
    };
    for (const Case& c : cases) {
        // The stored answer is replaced before each decode, and each pass sends a request of its
        // own.
        vehicle.mode22[0x4922] = c.data;
        int32_t failures = 0;
        ASSERT_EQ(DecodeFamily2Mode22Continued(0x12E04922, 1, failures, 0, 0.0f), 0);
        EXPECT_EQ(recordTexts(), (Texts{"316688674", "-2147483648", "Bat Mod Total Dr Time", "Time", c.value, "."}));
    }
}

// A failed request raises the counter and returns the primitive's result;
// record, word and count stay as they were.
TEST_F(Family2Vehicle, FailedRequestChangesNothing) {
    // The two halves of identifier 0x4926, which belongs to the code 0x12E04926 decoded in the
    // loop.
    const uint8_t hi = 0x49, lo = 0x26;
    // The hook captures this by reference, so the loop changes the vehicle's behaviour by
    // assigning to it, without installing a new hook.
    int reply = 0;  // 0 silence, else what to answer
    // Values 0x11 and 0x31 send a negative reply with that value as its last byte. Value 2 sends a
    // positive reply, 0x62, for identifier 0x4927, one above the one asked for. With 0 nothing is
    // queued and the request stays unanswered.
    vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
        if (!(w[1] == 0xC4 && w[4] == 0x22)) return false;
        const uint64_t at = p.clock().nowMs() + 20;
        if (reply == 0x11 || reply == 0x31)
            p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, hi, lo, 0x00, uint8_t(reply)}), at);
        else if (reply == 2)
            p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x62, hi, uint8_t(lo + 1), 0x05}), at);
        return true;
    };
    // Another row is decoded first, so that the record and the counter hold something a failure
    // could damage.
    ASSERT_EQ(scaleOnly(0x12E0A152, 1, 10), 0);
    const Texts before = recordTexts();
    const int32_t count = paramState().DecodedCount;

    const struct {
        int reply;
        int32_t result;
    } cases[] = {{0, 1}, {0x11, 3}, {0x31, 4}, {2, 2}};
    // The four outcomes have results of their own: silence 1, a reply for the wrong identifier 2,
    // and the two refusals 3 and 4.
    for (const auto& c : cases) {
        reply = c.reply;
        // Starting at 5 shows that the decoder adds to the caller's counter; setting it to 1 would
        // not give the 6 expected below.
        int32_t failures = 5;
        EXPECT_EQ(DecodeFamily2Mode22Continued(0x12E04926, 1, failures, 0, 0.0f), c.result) << c.reply;
        EXPECT_EQ(failures, 6);
        EXPECT_EQ(recordTexts(), before);
        EXPECT_EQ(paramState().DecodedCount, count);
    }
    // The row's word was never raised: its first record still prints its own constant.
    ASSERT_EQ(scaleOnly(0x12E04926, 1, 100), 0);
    EXPECT_EQ(recordText(kxcommon::RecCategory), "-1610612736");
}

TEST_F(Family2Vehicle, ScaleOnlySendsNothing) {
    ASSERT_EQ(scaleOnly(0x12E04926, 1, 100), 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(recordText(kxcommon::RecRaw), "      100");
}

// The parameter poll of a simulated family 2 vehicle reaches this range
// through the first one.
TEST(Family2SecondRangeKxsim, PolledThroughTheControl) {
    // The odometer entry states two bytes because 1000 does not fit in one.
    kxsim::Rig rig(
        "tool model=12 family=2 firmware=1.0.5 date=05/11/20 switch=yes\n"
        "vehicle family=2 link=plain\n"
        "vin none\n"
        "m22 4926 100\n"
        "m22 6180 1000 size=2\n");
    // The port opener and the clock are members of the rig on the stack. The empty deleters keep
    // the shared pointers from deleting them.
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
    // The port number is chosen before the port is set up. Of the result below, only the low byte
    // is compared.
    quorin::link::SelectedCom(1);
    ASSERT_EQ(quorin::link::SetComPort() & 0xFF, 2);

    // GetM22Data is given no code, so units and code have to be set through EngOrMet just before
    // it. Each call owns its VARIANT from VariantInit to VariantClear, which also frees the array
    // inside.
    auto poll = [](int32_t code, int32_t units) {
        quorin::services::EngOrMet(units, code, 0, 0);
        VARIANT out;
        VariantInit(&out);
        Texts t;
        EXPECT_EQ(quorin::services::GetM22Data(&out), 0) << std::hex << code;
        // The type test keeps the loop from touching parray when no string array came back; the
        // result is then an empty list, and the comparison fails cleanly.
        for (int32_t i = 0; i < 6 && out.vt == (VT_ARRAY | VT_BSTR); ++i) {
            BSTR b = nullptr;
            SafeArrayGetElement(out.parray, &i, &b);
            // SafeArrayGetElement hands out a copy of the string, which is why it is freed after
            // the conversion. In code page 1252 the degree sign is one byte again and matches the
            // literals.
            t.push_back(kxcommon::u16ToCp1252(kxauto::bstrText(b)));
            SysFreeString(b);
        }
        VariantClear(&out);
        return t;
    };
    EXPECT_EQ(poll(0x12E04926, 0),
              (Texts{"316688678", "-1610612736", "Coolant Temperature", "\xB0" "C", " 60", "      100"}));
    EXPECT_EQ(poll(0x12E06180, 0), (Texts{"316694912", "-1543503872", "Odometer", "km", "  100.0", "     1000"}));
    quorin::link::Disconnect();
}

// ---------------------------------------------------------------- the scan

class Family2Scan : public Family2Vehicle {
protected:
    // The array has one owner at a time. While out is still empty, it belongs to the test and is
    // discarded here; once the scan has put it into out, VariantClear frees it. Doing both would
    // free it twice. The null test covers a test that never called scan().
    void TearDown() override {
        if (out.vt == VT_EMPTY && array) quorin::link::discardResultArray(array);
        VariantClear(&out);
        Family2Vehicle::TearDown();
    }

    // Must be called before scan(), because the VIN rules work on the stored VIN.
    void setVin(const char* vin) { std::strncpy(quorin::link::vinState().StoredVin, vin, 17); }

    // Runs the scan into a fresh array of 2000 strings after `index` strings.
    void scan(int32_t index = 0) {
        // The write index has to be set before the scan, which appends from there, and mark()
        // limits requested() to the probes of this scan.
        array = quorin::link::createResultArray(2000);
        paramState().RecordWriteIndex = index;
        mark();
        quorin::tables::ScanFamily2Mode22(array, &out);
    }

    // Reads through the array pointer kept by the test, which stays valid after out has taken the
    // array over, until TearDown. Elements that were not written come back as empty strings.
    Texts element(int32_t from, int32_t n) const {
        Texts t;
        for (int32_t i = from; i < from + n; ++i) {
            BSTR b = nullptr;
            SafeArrayGetElement(array, &i, &b);
            t.push_back(kxcommon::u16ToCp1252(kxauto::bstrText(b)));
            SysFreeString(b);
        }
        return t;
    }

    SAFEARRAY* array = nullptr;
    // Zero-initialised, which is VT_EMPTY, so TearDown can test and clear it even if no scan ran.
    VARIANT out{};
};

// With no VIN every code is probed once, in the list's order.
TEST_F(Family2Scan, ProbesTheWholeListInOrder) {
    scan();
    const std::vector<uint16_t> ids = requested();
    ASSERT_EQ(ids.size(), 393u);
    const std::vector<uint16_t> head(ids.begin(), ids.begin() + 17);
    EXPECT_EQ(head, (std::vector<uint16_t>{0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C,
                                           0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x6182, 0x0014, 0x0015}));
    const std::vector<uint16_t> tail(ids.end() - 4, ids.end());
    EXPECT_EQ(tail, (std::vector<uint16_t>{0xA441, 0xA514, 0xA600, 0xA601}));
    // Ascending but for 0x6182, each code once.
    std::vector<uint16_t> rest = ids;
    // Index 14 is the place of 0x6182, between 0x0011 and 0x0014. With it taken out, the rest can
    // be checked as one ascending run.
    rest.erase(rest.begin() + 14);
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    // In a sorted list equal codes are neighbours, so one pass finds any repeat.
    EXPECT_EQ(std::adjacent_find(rest.begin(), rest.end()), rest.end());
    // Codes that are decoded only when asked for by code.
    for (uint16_t never : {0x1100, 0x160B, 0x160C, 0x1619, 0x1623, 0x3A10, 0x3A26, 0x9912, 0xA622, 0xA630, 0xA807,
                           0xC104, 0xC131, 0xD102, 0xD10B, 0xD132, 0xE100, 0xE181})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), never), 0) << std::hex << never;
    // Nothing answered: nothing stored.
    EXPECT_EQ(paramState().RecordWriteIndex, 0);
    // With no record stored, out is left empty and the array stays with the test.
    EXPECT_EQ(out.vt, VT_EMPTY);
}

// The number of probes also tells which rules apply: 393 means none, 378 the first, which leaves
// out 15 codes, and 357 both, the second leaving out 21 more.
struct VinCase {
    const char* vin;
    size_t probes;
};

void PrintTo(const VinCase& c, std::ostream* os) { *os << c.vin; }

// Family2Scan already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Family2ScanVin : public Family2Scan, public ::testing::WithParamInterface<VinCase> {};

TEST_P(Family2ScanVin, RulesLeaveCodesOut) {
    setVin(GetParam().vin);
    scan();
    const std::vector<uint16_t> ids = requested();
    EXPECT_EQ(ids.size(), GetParam().probes);
    const bool rule1 = GetParam().probes < 393, rule2 = GetParam().probes == 357;
    // Each comparison works both ways: the code must be missing if its rule applies and present if
    // it does not. 0x0006 and 0x001B stand for the first rule, 0x1127 and 0x1679 for the second.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0006) == 0, rule1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x001B) == 0, rule1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x1127) == 0, rule2);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x1679) == 0, rule2);
    // The one code out of numeric order is not touched by either rule and is probed just once.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x6182), 1);
}

// An F in position 8 is enough for the first rule, while the second needs an F in position 2 as
// well. The last VIN shows that position 2 alone has no effect.
INSTANTIATE_TEST_SUITE_P(Vin, Family2ScanVin,
                         ::testing::Values(VinCase{"1FABCDEF123456789", 357},   // positions 2 and 8 "F"
                                           VinCase{"1GABCDEF123456789", 378},   // position 8 only
                                           VinCase{"1FABCDEG123456789", 393}),  // position 2 only
                         [](const ::testing::TestParamInfo<VinCase>& i) {
                             return "probes" + std::to_string(i.param.probes) + "_" + std::to_string(i.index);
                         });

// Records stand in list order, each after RecordWriteIndex rose by 6, with
// the English unit and value.
TEST_F(Family2Scan, RecordsInListOrder) {
    vehicle.mode22[0x000C] = {0x0B, 0xB8};  // 3000
    vehicle.mode22[0x0014] = {0x80};
    vehicle.mode22[0x6182] = {0x03, 0xE8};  // 1000
    vehicle.mode22[0x4926] = {100};
    // Starting at 12 stands for two records already in the array. Four answers then fill elements
    // 12 to 35.
    scan(12);
    EXPECT_EQ(paramState().RecordWriteIndex, 12 + 4 * 6);
    ASSERT_EQ(out.vt, VT_ARRAY | VT_BSTR);
    // The elements before the start index must be left alone.
    EXPECT_EQ(element(0, 12), Texts(12, ""));
    EXPECT_EQ(element(12, 6), (Texts{"316669964", "-801112064", "Engine Speed", "RPM", "  750", "     3000"}));
    // 0x6182 comes second although its number is higher than 0x0014, because records follow the
    // order of the probes.
    EXPECT_EQ(element(18, 6), (Texts{"316694914", "-1543503872", "Odometer", "Mi", "    2.0", "     1000"}));
    // 316669972 is 0x12E00014. The identifier's other code, 0x12E10014, is not probed, so the next
    // record starts six elements on.
    EXPECT_EQ(element(24, 1), Texts{"316669972"});
    EXPECT_EQ(element(30, 6), (Texts{"316688678", "-1610612736", "Coolant Temperature", "\xB0" "F", "140", "      100"}));
    // The element after the last record is still empty: nothing was written past the final index.
    EXPECT_EQ(element(36, 1), Texts{""});
}

// Two rows of the first range share one word: the later record shows both masks.
TEST_F(Family2Scan, SharedCategoryWord) {
    vehicle.mode22[0x000D] = {50};
    vehicle.mode22[0x11C1] = {3};
    scan();
    // Two answers give two records of six strings, the second starting at element 6.
    ASSERT_EQ(paramState().RecordWriteIndex, 12);
    EXPECT_EQ(element(0, 1), Texts{std::to_string(0x12E0000D)});
    // -255852544 is 0xF0C00000. The speed row probed earlier contributed 0xF0800000, which it
    // prints as -260046848 when decoded alone.
    EXPECT_EQ(element(6, 2), (Texts{std::to_string(0x12E011C1), "-255852544"}));
}

}  // namespace
