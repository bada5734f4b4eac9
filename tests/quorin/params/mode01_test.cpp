// The generic service $01 decoder and its supported-parameter scan.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "platform/automation/dispatch.h"
#include "quorin/params/mode01.h"
#include "quorin/params/records.h"
#include "quorin/params/result_array.h"
#include "quorin/services/vin_state.h"
#include "tests/quorin/services/fake_vehicle.h"

namespace {

using namespace quorin::params;
using kxtest::Bytes;

class Mode01Test : public kxtest::LinkFixture {
protected:
    int32_t fail = 0;

    int32_t decode(int32_t code, float raw, int32_t units = 1, uint8_t scaleOnly = 1, int32_t offset = 0) {
        return DecodeMode01(code, units, fail, offset, scaleOnly, raw);
    }
    std::string text(kxcommon::RecordField f) { return std::string(recordText(f)); }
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
    ASSERT_EQ(decode(0x01100001, 4), 0);
    EXPECT_EQ(text(kxcommon::RecRaw), "4.000000");
    EXPECT_TRUE(sent().empty());
}

TEST_F(Mode01Test, EngineSpeedScaleOnlyAndLive) {
    ASSERT_EQ(decode(0x0110000C, 3000), 0);
    EXPECT_EQ(text(kxcommon::RecValue), " 750.0");
    EXPECT_EQ(text(kxcommon::RecUnit), "RPM");
    EXPECT_EQ(paramState().EngineSpeedCode, 0);  // scale-only records nothing

    vehicle.mode01[0x0C] = {0x0B, 0xB8};
    ASSERT_EQ(decode(0x0110000C, 0, 0, 0), 0);
    EXPECT_EQ(text(kxcommon::RecValue), " 750.0");
    EXPECT_EQ(paramState().EngineSpeedCode, 0x0110000C);
    paramState().EngineSpeedCode = 0x01E0000C;
    ASSERT_EQ(decode(0x0110000C, 0, 0, 0), 0);
    EXPECT_EQ(paramState().EngineSpeedCode, 0x01E0000C);  // only the first is kept
    EXPECT_EQ(paramState().DecodedCount, 3);
    EXPECT_EQ(fail, 0);  // this decoder never counts failures
}

TEST_F(Mode01Test, LiveChecksOfMonitorsAndSecondFuelSystem) {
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
    EXPECT_EQ(decode(0x01100101, 0, 1, 0), 0);   // B bit 1 set
    EXPECT_EQ(text(kxcommon::RecValue), "Incomplete");
    EXPECT_EQ(text(kxcommon::RecRaw), "      122");
    vehicle.mode01[0x01] = {0x00, 0x00, 0x08, 0x10};
    EXPECT_EQ(decode(0x01100701, 0, 1, 0), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "Complete");
}

TEST_F(Mode01Test, DataOffsetShiftsTheDataBytes) {
    vehicle.mode01[0x0F] = {0x10, 0x41};  // A = 16, the byte after it 65
    ASSERT_EQ(decode(0x0110000F, 0, 0, 0, 1), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "25  ");
    vehicle.mode01[0x01] = {0x00, 0x04, 0x00, 0x00};
    ASSERT_EQ(decode(0x01100001, 0, 0, 0, 1), 0);  // monitors ignore the offset
}

TEST_F(Mode01Test, UnknownCodesAndFailedRequestsLeaveTheRecord) {
    setRecord("a", "b", "c", "d", "e", "f");
    EXPECT_EQ(decode(0x01100013, 5), 2);
    EXPECT_EQ(decode(0x01100002, 5), 2);
    EXPECT_EQ(decode(0x23100005, 5), 2);
    EXPECT_EQ(decode(0x0110000D, 0, 1, 0), 1);  // silence
    vehicle.mode01Negative[0x0D] = 0x11;
    EXPECT_EQ(decode(0x0110000D, 0, 1, 0), 3);
    EXPECT_EQ(text(kxcommon::RecCode), "a");
    EXPECT_EQ(text(kxcommon::RecRaw), "f");
    EXPECT_EQ(paramState().DecodedCount, 0);
}

TEST_F(Mode01Test, BitmapDecidesDuringScanMode) {
    paramState().ScanMode = true;
    vehicle.mode01[0x00] = {0x18, 0x00, 0x00, 0x00};  // PIDs 4 and 5 only
    vehicle.mode01[0x04] = {0x80};
    vehicle.mode01[0x0D] = {0x50};
    EXPECT_EQ(decode(0x01100004, 0, 1, 0), 0);
    EXPECT_EQ(decode(0x0110000D, 0, 1, 0), 2);
    EXPECT_EQ(pidsRequested(), (std::vector<uint8_t>{0x00, 0x04, 0x00}));  // no request for PID $0D

    // Monitors test PID $01 (A bit 7), fuel systems PID $03 (A bit 5).
    EXPECT_TRUE(bitmapHasPid(kxtest::replyFrame({0, 0, 0, 0x41, 0, 0x80}).data(), 0x01));
    EXPECT_TRUE(bitmapHasPid(kxtest::replyFrame({0, 0, 0, 0x41, 0, 0x20}).data(), 0x03));
    EXPECT_TRUE(bitmapHasPid(kxtest::replyFrame({0, 0, 0, 0x41, 0, 0, 0, 0, 0x04}).data(), 0x1E));
    EXPECT_FALSE(bitmapHasPid(kxtest::replyFrame({0, 0, 0, 0x41, 0, 0xFF, 0xFF, 0xFF, 0xFB}).data(), 0x1E));

    // A silent PID $00 ends the probe with its result.
    vehicle.mode01.erase(0x00);
    EXPECT_EQ(decode(0x01100004, 0, 1, 0), 1);
}

std::vector<std::u16string> names(const VARIANT& v, int32_t records) {
    std::vector<std::u16string> out;
    for (int32_t r = 0; r < records; ++r) {
        int32_t i = r * 6 + 2;
        BSTR b = nullptr;
        SafeArrayGetElement(v.parray, &i, &b);
        out.push_back(kxauto::bstrText(b));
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
        vehicle.mode01[0x01] = {0x00, 0x07, 0xFF, 0x00};
    }
    int32_t scan(VARIANT& v) {
        array = createResultArray(2000);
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
    EXPECT_EQ(paramState().RecordWriteIndex, 38 * 6);
    std::vector<std::u16string> got = names(v, 38);
    EXPECT_EQ(got[0], u"Comprehensive Comp");
    EXPECT_EQ(got[1], u"Fuel System Test");
    EXPECT_EQ(got[10], u"Catalyst Test");
    EXPECT_EQ(got[11], u"Fuel System 1");
    EXPECT_EQ(got[12], u"Fuel System 2");
    EXPECT_EQ(got[13], u"Calculated Load Value");
    EXPECT_EQ(got[27], u"Command Sec Air Status");
    EXPECT_EQ(got[28], u"O2 Sensor - B1S1");
    EXPECT_EQ(got[36], u"OBD System");
    EXPECT_EQ(got[37], u"Auxiliary Input Status");
    for (size_t i = 0; i < kMode01EntryCount; ++i) {
        const Mode01Entry* e = findMode01Field(kMode01ScanOrder[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(got[i], kxcommon::cp1252ToU16(e->name));
    }
    // Two requests per probe: PID $00 then the entry's PID.
    std::vector<uint8_t> pids = pidsRequested();
    ASSERT_EQ(pids.size(), 76u);
    EXPECT_EQ(pids[0], 0x00);
    EXPECT_EQ(pids[1], 0x01);
    EXPECT_EQ(pids[75], 0x1E);
    VariantClear(&v);
}

TEST_F(ScanMode01Test, UnsupportedEntriesAreLeftOutAndFamily2SkipsFuelSystemTest) {
    quorin::link::state().ProtocolFamily = 2;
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
        std::strncpy(quorin::services::vinState().StoredVin, c.vin, 17);
        mark();
        VARIANT v;
        VariantInit(&v);
        scan(v);
        EXPECT_EQ(sent().empty(), c.skipped) << c.vin;
        EXPECT_EQ(v.vt == VT_EMPTY, c.skipped) << c.vin;
        EXPECT_FALSE(paramState().ScanMode);
        if (v.vt == VT_EMPTY) quorin::params::discardResultArray(array);
        VariantClear(&v);
    }
}

}  // namespace
