// The generic service $01 decoder and its supported-parameter scan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/automation/dispatch.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/mode01.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "tests/quorin/link/fake_vehicle.h"

namespace {

using namespace quorin::params;
using kxtest::Bytes;

// Checks the service $01 decoder by handing it a code, a unit choice and either a raw value or a
// simulated vehicle, then reading back the shared record fields, the parameter state and the
// requests sent. Scale-only calls turn the given raw value into text without sending a request,
// while live calls fetch the bytes from the fake vehicle first. The result tells the outcome: 0
// decoded, 1 no answer, 2 unknown or unsupported, 3 negative reply. The scan tests build on the
// same fixture and run the whole table of entries into a result array, with a support bitmap
// deciding which entries become records.
class Mode01Test : public kxtest::LinkFixture {
protected:
    int32_t fail = 0;

    // The defaults give a scale-only decode in English units. The arguments come in another order
    // than DecodeMode01 takes them, so a live call has to spell out raw and units before it can
    // set scaleOnly to 0.
    int32_t decode(int32_t code, float raw, int32_t units = 1, uint8_t scaleOnly = 1, int32_t offset = 0) {
        return DecodeMode01(code, units, fail, offset, scaleOnly, raw);
    }
    std::string text(kxcommon::RecordField f) { return std::string(recordText(f)); }
    // Keeps the request order, repeats included, because the tests check both the sequence and the
    // number of requests. Frames that are not service $01 requests are passed over.
    std::vector<uint8_t> pidsRequested() const {
        std::vector<uint8_t> pids;
        for (const Bytes& f : sent())
            if (f[12] == 0x00 && f[4] == 0x01) pids.push_back(f[5]);
        return pids;
    }
};

TEST_F(Mode01Test, StatusTextsFromRawValues) {
    struct Case {
        int32_t code;
        float raw;
        const char* value;
    };
    // The low byte of a code is the PID and the byte above it picks an item within that PID:
    // 0x01100003 and 0x01100103 are the two fuel systems of PID $03. A monitor's text hangs on its
    // own incomplete bit: for 0x01100001, 4 leaves bit 6 clear and reads "Complete", while 0x44
    // sets it. For 0x01100701 that bit is 0x08, so 0x10 still reads "Complete".
    const Case cases[] = {
        {0x01100003, 3, "OL - 1"},  {0x01100003, 2, "CL - 1"},  {0x01100003, 4, "OL - 2"},
        {0x01100003, 8, "OL - 3"},  {0x01100003, 16, "CL - 2"}, {0x01100003, 32, "None"},
        {0x01100103, 0, "None"},    {0x01100012, 4, "Atmos_Off"}, {0x01100012, 1, "Up-1Cat_Con"},
        {0x01100012, 2, "Dn-1Cat_Con"}, {0x01100012, 0, "Dn-1Cat_Con"},
        {0x0110001C, 1, "OBDII_CA"}, {0x0110001C, 2, "OBD_FED"}, {0x0110001C, 3, "OBD_OBDII"},
        {0x0110001C, 4, "OBD_I"},   {0x0110001C, 5, "Not_OBD"}, {0x0110001C, 0x105, "Not_OBD"},
        {0x0110001E, 1, "PTO-Active"}, {0x0110001E, 2, "PTO-Not Act"},
        {0x01100001, 4, "Complete"}, {0x01100001, 0x44, "Incomplete"},
        {0x01100701, 0x10, "Complete"}, {0x01100701, 0x08, "Incomplete"},
        {0x01100201, 3e9f, "Incomplete"},  // a raw value beyond 32 bits saturates to all ones
    };
    for (const Case& c : cases) {
        ASSERT_EQ(decode(c.code, c.raw), 0);
        EXPECT_EQ(text(kxcommon::RecValue), c.value) << std::hex << c.code << " " << c.raw;
        EXPECT_EQ(text(kxcommon::RecUnit), ".");
    }
    // A status entry writes its scale-only raw value with six decimals, unlike the value entries,
    // which round it to a whole number.
    ASSERT_EQ(decode(0x01100001, 4), 0);
    EXPECT_EQ(text(kxcommon::RecRaw), "4.000000");
    EXPECT_TRUE(sent().empty());
}

TEST_F(Mode01Test, ScalingFactorsAndFormatsOfTheValueEntries) {
    // A scale-only raw value of 1000000 magnifies a factor that is off in its
    // fourth or fifth digit; small values show the field width and alignment.
    struct Case {
        int32_t code;
        float raw;
        const char* english;
        const char* metric;
    };
    // Some rows pin an offset as well as a factor. Coolant at raw 40 is 40 - 40 = 0 metric and 0 *
    // 1.8 + 32 = 32 English; at 1000000 it is 999960 and 1799960. The percentages of PIDs $04 and
    // $11 use different factors, 100/255 and 0.3922, so 392156.86 and 392200.0 are both intended.
    // Blanks matter too: intake air is left-aligned ("32  "), coolant right-aligned (" 32").
    const Case cases[] = {
        {0x01100004, 1000000, "392156.86", "392156.86"},
        {0x01100005, 40, " 32", "  0"},
        {0x01100005, 1000000, "1799960", "999960"},
        {0x01100006, 128, " 0.0", " 0.0"},
        {0x01100006, 1000000, "781150.0", "781150.0"},
        {0x01100007, 1000000, "781150.0", "781150.0"},
        {0x01100008, 1000000, "781150.0", "781150.0"},
        {0x01100009, 1000000, "781150.0", "781150.0"},
        {0x0110000A, 1000000, "435110.5", "3000000.0"},
        {0x0110000B, 5, " 1.5", " 5.0"},
        {0x0110000B, 1000000, "295300.0", "1000000.0"},
        {0x0110000C, 3000, " 750.0", " 750.0"},
        {0x0110000C, 1000000, "250000.0", "250000.0"},
        {0x0110000D, 5, "  3", "  5"},
        {0x0110000D, 1000000, "621388", "1000000"},
        {0x0110000E, 0, "-64.0", "-64.0"},
        {0x0110000E, 1000000, "499936.0", "499936.0"},
        {0x0110000F, 40, "32  ", "0   "},
        {0x0110000F, 1000000, "1799960", "999960"},
        {0x01100010, 1000000, "1322.77", "10000.00"},
        {0x01100011, 5, " 2.0", " 2.0"},
        {0x01100011, 1000000, "392200.0", "392200.0"},
        {0x01100014, 1000000, "5000.000", "5000.000"},
        {0x01100015, 1000000, "5000.000", "5000.000"},
        {0x01100016, 1000000, "5000.000", "5000.000"},
        {0x01100017, 1000000, "5000.000", "5000.000"},
        {0x01100018, 1000000, "5000.000", "5000.000"},
        {0x01100019, 1000000, "5000.000", "5000.000"},
        {0x0110001A, 1000000, "5000.000", "5000.000"},
        {0x0110001B, 1000000, "5000.000", "5000.000"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(decode(c.code, c.raw, 1), 0);
        EXPECT_EQ(text(kxcommon::RecValue), c.english) << std::hex << c.code << " " << c.raw;
        // Units 0 selects the metric text and 1 the English one; the same raw value goes through
        // both.
        ASSERT_EQ(decode(c.code, c.raw, 0), 0);
        EXPECT_EQ(text(kxcommon::RecValue), c.metric) << std::hex << c.code << " " << c.raw;
    }
    ASSERT_EQ(decode(0x01100005, 1000000), 0);
    EXPECT_EQ(text(kxcommon::RecRaw), "1000000");  // "%7.0f"
    ASSERT_EQ(decode(0x01100004, 1000000), 0);
    EXPECT_EQ(text(kxcommon::RecRaw), "  1000000");  // "%9.0f"
    EXPECT_TRUE(sent().empty());
}

TEST_F(Mode01Test, EngineSpeedScaleOnlyAndLive) {
    ASSERT_EQ(decode(0x0110000C, 3000), 0);
    EXPECT_EQ(text(kxcommon::RecValue), " 750.0");
    EXPECT_EQ(text(kxcommon::RecUnit), "RPM");
    EXPECT_EQ(paramState().EngineSpeedCode, 0);  // scale-only records nothing

    // 0x0B, 0xB8 is 11 * 256 + 184 = 3000, and a quarter of that is the same 750 RPM as the
    // scale-only call above.
    vehicle.mode01[0x0C] = {0x0B, 0xB8};
    ASSERT_EQ(decode(0x0110000C, 0, 0, 0), 0);
    EXPECT_EQ(text(kxcommon::RecValue), " 750.0");
    EXPECT_EQ(paramState().EngineSpeedCode, 0x0110000C);
    // A different non-zero code is planted so that an overwrite by the next live decode would
    // show.
    paramState().EngineSpeedCode = 0x01E0000C;
    ASSERT_EQ(decode(0x0110000C, 0, 0, 0), 0);
    EXPECT_EQ(paramState().EngineSpeedCode, 0x01E0000C);  // only the first is kept
    // The scale-only decode counts as well: one of those and two live ones make three.
    EXPECT_EQ(paramState().DecodedCount, 3);
    EXPECT_EQ(fail, 0);  // this decoder never counts failures
}

TEST_F(Mode01Test, LiveChecksOfMonitorsAndSecondFuelSystem) {
    // The second byte belongs to the second fuel system. Zero there means no such system in a live
    // decode, which gives 2, although the scale-only decode of 0 gives the text "None".
    vehicle.mode01[0x03] = {0x02, 0x00};
    EXPECT_EQ(decode(0x01100103, 0, 1, 0), 2);
    EXPECT_EQ(decode(0x01100003, 0, 1, 0), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "CL - 1");
    vehicle.mode01[0x03] = {0x02, 17};
    EXPECT_EQ(decode(0x01100103, 0, 1, 0), 2);

    // Supported bit clear: 2 even when the incomplete bit is set.
    vehicle.mode01[0x01] = {0x00, 0x7A, 0x00, 0xFF};
    EXPECT_EQ(decode(0x01100201, 0, 1, 0), 2);   // B bit 0 clear
    EXPECT_EQ(decode(0x01100A01, 0, 1, 0), 2);   // C bit 0 clear
    // B is 0x7A, which holds both 0x02 (supported) and 0x20 (incomplete). The raw text is that
    // whole byte, 122, not the single bit.
    EXPECT_EQ(decode(0x01100101, 0, 1, 0), 0);   // B bit 1 set
    EXPECT_EQ(text(kxcommon::RecValue), "Incomplete");
    EXPECT_EQ(text(kxcommon::RecRaw), "      122");
    // C bit 3 (0x08) marks the monitor supported. Its incomplete bit in D is also bit 3, and D
    // holds only bit 4 (0x10), so the test is complete.
    vehicle.mode01[0x01] = {0x00, 0x00, 0x08, 0x10};
    EXPECT_EQ(decode(0x01100701, 0, 1, 0), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "Complete");
}

TEST_F(Mode01Test, DataOffsetShiftsTheDataBytes) {
    vehicle.mode01[0x0F] = {0x10, 0x41};  // A = 16, the byte after it 65
    // With an offset of 1 the decoder reads 65 instead of 16, and 65 - 40 = 25 in metric units.
    // Without the shift the result would be -24.
    ASSERT_EQ(decode(0x0110000F, 0, 0, 0, 1), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "25  ");
    vehicle.mode01[0x01] = {0x00, 0x04, 0x00, 0x00};
    // The supported bit, 0x04, is in the second data byte. Shifting by one would read the zero
    // after it and give 2 instead of 0.
    ASSERT_EQ(decode(0x01100001, 0, 0, 0, 1), 0);  // monitors ignore the offset
}

TEST_F(Mode01Test, UnknownCodesAndFailedRequestsLeaveTheRecord) {
    // Fills the record with markers, so that any write by a decode that fails would show in the
    // checks at the end.
    setRecord("a", "b", "c", "d", "e", "f");
    EXPECT_EQ(decode(0x01100013, 5), 2);
    EXPECT_EQ(decode(0x01100002, 5), 2);
    // The low bytes match the coolant entry, but the whole code has to match, not just the PID.
    EXPECT_EQ(decode(0x23100005, 5), 2);
    EXPECT_EQ(decode(0x0110000D, 0, 1, 0), 1);  // silence
    // A negative reply gives 3, which keeps a refusal apart from the silence just before it.
    vehicle.mode01Negative[0x0D] = 0x11;
    EXPECT_EQ(decode(0x0110000D, 0, 1, 0), 3);
    EXPECT_EQ(text(kxcommon::RecCode), "a");
    EXPECT_EQ(text(kxcommon::RecRaw), "f");
    EXPECT_EQ(paramState().DecodedCount, 0);
}

TEST_F(Mode01Test, BitmapDecidesDuringScanMode) {
    paramState().ScanMode = true;
    // The highest bit of the first byte is PID 1, so 0x18 (bits 4 and 3) marks PIDs 4 and 5.
    vehicle.mode01[0x00] = {0x18, 0x00, 0x00, 0x00};  // PIDs 4 and 5 only
    vehicle.mode01[0x04] = {0x80};
    // The vehicle would answer PID $0D if asked, so the 2 below can come only from the bitmap.
    vehicle.mode01[0x0D] = {0x50};
    EXPECT_EQ(decode(0x01100004, 0, 1, 0), 0);
    EXPECT_EQ(decode(0x0110000D, 0, 1, 0), 2);
    // The bitmap is requested again for each decode, not remembered from the one before.
    EXPECT_EQ(pidsRequested(), (std::vector<uint8_t>{0x00, 0x04, 0x00}));  // no request for PID $0D

    // Monitors test PID $01 (A bit 7), fuel systems PID $03 (A bit 5).
    EXPECT_TRUE(bitmapHasPid(kxtest::replyFrame({0, 0, 0, 0x41, 0, 0x80}).data(), 0x01));
    EXPECT_TRUE(bitmapHasPid(kxtest::replyFrame({0, 0, 0, 0x41, 0, 0x20}).data(), 0x03));
    // PID $1E is 30, in the fourth byte, which covers 25 to 32; its bit is 32 - 30 = 2, or 0x04.
    // The next check sets every bit but that one.
    EXPECT_TRUE(bitmapHasPid(kxtest::replyFrame({0, 0, 0, 0x41, 0, 0, 0, 0, 0x04}).data(), 0x1E));
    EXPECT_FALSE(bitmapHasPid(kxtest::replyFrame({0, 0, 0, 0x41, 0, 0xFF, 0xFF, 0xFF, 0xFB}).data(), 0x1E));

    // A silent PID $00 ends the probe with its result.
    vehicle.mode01.erase(0x00);
    vehicle.answersBitmap = false;
    EXPECT_EQ(decode(0x01100004, 0, 1, 0), 1);
}

// A record takes six consecutive elements with the name third, so record 1 has its name at index
// 8. The caller gives the number of records to read, since the array is larger than what the scan
// fills.
std::vector<std::u16string> names(const VARIANT& v, int32_t records) {
    std::vector<std::u16string> out;
    for (int32_t r = 0; r < records; ++r) {
        int32_t i = r * 6 + 2;
        BSTR b = nullptr;
        SafeArrayGetElement(v.parray, &i, &b);
        out.push_back(kxauto::bstrText(b));
        // SafeArrayGetElement hands out a copy of the string, which the caller has to free.
        SysFreeString(b);
    }
    return out;
}

class ScanMode01Test : public Mode01Test {
protected:
    void SetUp() override {
        Mode01Test::SetUp();
        vehicle.mode01[0x00] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (uint8_t p = 1; p <= 0x1E; ++p) vehicle.mode01[p] = {0x20, 0x01, 0xFF, 0x00};
        // Replaces the bytes the loop gave PID $01. B = 0x07 supports three monitors and C = 0xFF
        // eight more, so all eleven take part in the full scan.
        vehicle.mode01[0x01] = {0x00, 0x07, 0xFF, 0x00};
    }
    // Rewinds the write index so that records start at the front of the new array. A scan that
    // runs passes the array on through the VARIANT, and clearing that frees it; a skipped scan
    // leaves it with the test.
    int32_t scan(VARIANT& v) {
        array = quorin::link::createResultArray(2000);
        paramState().RecordWriteIndex = 0;
        return ScanMode01(array, &v);
    }
    SAFEARRAY* array = nullptr;
};

TEST_F(ScanMode01Test, Family1ProbesAll38InOrder) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(scan(v), 0);
    EXPECT_FALSE(paramState().ScanMode);
    // 11 monitors, 2 fuel systems and 25 value or status entries make 38 records of six elements,
    // 228 in all.
    EXPECT_EQ(paramState().RecordWriteIndex, 38 * 6);
    const std::vector<std::u16string> expected = {
        u"Comprehensive Comp", u"Fuel System Test", u"Misfire Test", u"EGR System Test", u"O2 Heater Test",
        u"O2 Sensor Test", u"A/C System Test", u"Secondary Air Sys Test", u"EVAP System Test",
        u"Heated Catalyst Test", u"Catalyst Test", u"Fuel System 1", u"Fuel System 2", u"Calculated Load Value",
        u"Engine Coolant Temp", u"STerm Fuel Trim B1", u"LTerm Fuel Trim B1", u"STerm Fuel Trim B2",
        u"LTerm Fuel Trim B2", u"Fuel Pressure", u"MAP", u"Engine Speed", u"Vehicle Speed",
        u"Ignition Timing Advance", u"Intake Air Temp", u"MAF Air Flow Rate", u"Throttle Position Angle",
        u"Command Sec Air Status", u"O2 Sensor - B1S1", u"O2 Sensor - B1S2", u"O2 Sensor - B1S3",
        u"O2 Sensor - B1S4", u"O2 Sensor - B2S1", u"O2 Sensor - B2S2", u"O2 Sensor - B2S3", u"O2 Sensor - B2S4",
        u"OBD System", u"Auxiliary Input Status",
    };
    EXPECT_EQ(names(v, 38), expected);
    // Two requests per probe: PID $00 then the entry's PID.
    std::vector<uint8_t> pids = pidsRequested();
    // Stops the test here on a wrong count, because the checks below index up to element 75.
    ASSERT_EQ(pids.size(), 76u);
    EXPECT_EQ(pids[0], 0x00);
    EXPECT_EQ(pids[1], 0x01);
    EXPECT_EQ(pids[75], 0x1E);
    VariantClear(&v);
}

TEST_F(ScanMode01Test, UnsupportedEntriesAreLeftOutAndFamily2SkipsFuelSystemTest) {
    quorin::link::state().ProtocolFamily = 2;
    // 0xA0 sets bits 7 and 5, for PIDs 1 and 3. The other PIDs would still answer, so only the
    // bitmap keeps them out.
    vehicle.mode01[0x00] = {0xA0, 0x00, 0x00, 0x00};  // PIDs 1 and 3
    vehicle.mode01[0x01] = {0x00, 0x07, 0x00, 0x00};  // B monitors only
    VARIANT v;
    VariantInit(&v);
    scan(v);
    // Comprehensive, Misfire (fuel test skipped in family 2), no C monitors supported, two fuel systems.
    EXPECT_EQ(names(v, 4), (std::vector<std::u16string>{u"Comprehensive Comp", u"Misfire Test", u"Fuel System 1",
                                                        u"Fuel System 2"}));
    EXPECT_EQ(paramState().RecordWriteIndex, 24);
    VariantClear(&v);
}

TEST_F(ScanMode01Test, VinWithFAtSecondAndEighthSkipsTheScan) {
    struct Case {
        const char* vin;
        bool skipped;
    };
    const Case cases[] = {{"1FAHP3FF0XX000000", true}, {"1FAHP3F10XX000000", false}, {"", false}};
    for (const Case& c : cases) {
        // strncpy fills the rest of the 17 bytes with zeros, so the empty VIN wipes out the one
        // left by the case before.
        std::strncpy(quorin::link::vinState().StoredVin, c.vin, 17);
        mark();
        VARIANT v;
        VariantInit(&v);
        scan(v);
        EXPECT_EQ(sent().empty(), c.skipped) << c.vin;
        EXPECT_EQ(v.vt == VT_EMPTY, c.skipped) << c.vin;
        EXPECT_FALSE(paramState().ScanMode);
        // A skipped scan never put the array into the VARIANT, so VariantClear would not free it.
        if (v.vt == VT_EMPTY) quorin::link::discardResultArray(array);
        VariantClear(&v);
    }
}

}  // namespace
