// The first range of the family 2 service $22 table: conversions, the rows
// with handlers of their own, shared category words, engine marks, failed
// requests and live requests against a TestPort vehicle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/parameters.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"
#include "tests/quorin/link/fake_vehicle.h"

namespace {

using namespace quorin::params;
using kxcommon::RecordField;
using kxtest::Bytes;
using quorin::tables::DecodeFamily2Mode22;

// The tests reach the decoder in two ways: scaled() hands it a raw value and needs no vehicle,
// while live() makes it ask the fake vehicle for one. Both pass the same failure counter, so its
// value adds up over the calls of one test. The record read back by text() and record() is that of
// the last decode that succeeded.
class Family2Mode22ATest : public kxtest::LinkFixture {
protected:
    // The family has to be set before the base SetUp runs, so that the set-up already meets a
    // family 2 vehicle.
    void SetUp() override {
        vehicle.family = 2;
        kxtest::LinkFixture::SetUp();
    }

    // Passed to the decoder by reference; a failed request adds one and a successful decode leaves
    // it alone. googletest builds a new fixture for each test, so it starts at 0 each time.
    int32_t fail = 0;

    // The 1 before raw selects scale-only mode: raw is taken as if a reply had delivered it, and
    // nothing is sent. Units default to 1, English; 0 is metric.
    int32_t scaled(int32_t code, float raw, int32_t units = 1) {
        return DecodeFamily2Mode22(code, units, fail, 1, raw);
    }
    // The 0 after the counter selects a real request. The value then comes from the reply, so the
    // 0.0f is just a filler.
    int32_t live(int32_t code, int32_t units = 1) { return DecodeFamily2Mode22(code, units, fail, 0, 0.0f); }
    static std::string text(RecordField f) { return std::string(recordText(f)); }
    // Copies the fields in enum order: code, category, name, unit, value, raw text. Being copies,
    // they can be compared with the record as it stands after a later call.
    static std::vector<std::string> record() {
        std::vector<std::string> r;
        for (int f = 0; f < kxcommon::RecordFieldCount; ++f) r.push_back(text(static_cast<RecordField>(f)));
        return r;
    }
    // Service $22 identifiers requested since the last mark.
    std::vector<int> identifiersSent() const {
        std::vector<int> ids;
        // The frames wanted have 0xC4 in byte 1 and the service in byte 4. The identifier follows
        // with its high byte first, so 0x00, 0x14 becomes 0x0014. Repeats are kept, in sending
        // order, which lets a test count requests.
        for (const Bytes& f : sent())
            if (f[1] == 0xC4 && f[4] == 0x22) ids.push_back(f[5] << 8 | f[6]);
        return ids;
    }
};

TEST_F(Family2Mode22ATest, ConversionsInBothUnitSystems) {
    struct Case {
        int32_t code;
        float raw;
        int32_t units;
        const char* unit;
        const char* value;
    };
    // The degree sign stands in a literal of its own because a hex escape takes in every hex digit
    // after it, and both C and F are hex digits. Blanks in the values are part of the expected
    // text. In the first pair, 100 * 1.8 - 40 gives 140 Fahrenheit, and (140 - 32) * 5/9 gives the
    // 60 Celsius of the metric row.
    const Case cases[] = {
        {0x12E00005, 100, 1, "\xB0" "F", "140"},  // raw * 1.8 - 40
        {0x12E00005, 100, 0, "\xB0" "C", " 60"},
        {0x12E00004, 255, 1, "%", "100.0"},
        {0x12E0114A, 65535, 1, "Volts", "5.00"},  // raw * 0.015625 * 0.0009765625 * 5
        {0x12E01619, 3, 0, ".", "  196608"},      // raw * 65536
        {0x12E03988, 100, 1, "MPH", " 62"},
        {0x12E03988, 100, 0, "km/hr", "100"},
        {0x12E03998, 100, 1, "MPH", "100"},
        {0x12E03998, 100, 0, "km/hr", "161"},
        {0x12E03961, 1000, 1, "in", "0.154"},
        {0x12E03961, 1000, 0, "mm", "3.91"},
        {0x12E01123, 50, 1, "\xB0" "F", "100"},  // raw + raw
        {0x12E01123, 50, 0, "\xB0" "C", " 38"},  // (raw + raw - 32) * 5/9
        {0x12E01674, 800, 0, "\xB0" "C", " 38"},  // (raw * 0.125 - 32) * 5/9
        {0x12E01403, 20, 1, "ft-lbs", "  94"},
        {0x12E01403, 20, 0, "N-m", " 128"},
        {0x12E03201, 40000, 1, "\xB0", "362"},
        {0x12E03A45, 10, 0, "Deg/Sec", "  9"},
        {0x12E01412, 1000000, 1, "oz", "2.205109"},
        {0x12E01412, 1000000, 0, "mg", "62500.00"},
        {0x12E04907, 65535, 1, "Ohms", "1000000"},
        {0x12E10014, 192, 1, "%", " 50"},  // fuel trim of identifier 0x0014
        {0x12E00014, 192, 1, "Volts", "0.960"},
        {0x12E0163B, 40960, 1, ".", "2.50"},
        {0x12E01505, 1000, 2, "MPH", "4.9"},  // any non-zero flag is English
        {0x12E01671, 1000, 1, "lbs/min", "1.32"},
        {0x12E01155, 1000, 0, "Volts", "0.15"},
        {0x12E0168E, 50, 0, "\xB0" "C", "212"},
        {0x12E0168E, 50, 1, "\xB0" "F", "100"},
        {0x12E03A10, 7, 1, "ft/sec\xB2", "  7"},
        {0x12E01411, 1000, 0, "mm\xB3", "62.50"},
        {0x12E01694, 4660, 1, "HEX Address", "4660"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " raw " << c.raw << " units " << c.units);
        // A decode that fails leaves the previous row's record in place, so the test stops here
        // instead of comparing texts that belong to another code.
        ASSERT_EQ(scaled(c.code, c.raw, c.units), 0);
        // The code is printed in decimal: 0x12E00005 appears as 316669957.
        EXPECT_EQ(text(kxcommon::RecCode), std::to_string(c.code));
        EXPECT_EQ(text(kxcommon::RecUnit), c.unit);
        EXPECT_EQ(text(kxcommon::RecValue), c.value);
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(fail, 0);
}

TEST_F(Family2Mode22ATest, RowsWithHandlersOfTheirOwn) {
    struct Case {
        int32_t code;
        float raw;
        const char* value;
        const char* rawText;
    };
    // Halved PRNDL positions are cut, not rounded: 7 gives 3.5 and shows 3. The hexadecimal row
    // prints value and raw text alike in four places, so 6699 is 1A2B. Signed bytes differ by row:
    // 255 means -1 in 0x12E01157 and shows -0.39, but in 0x12E01158 it is a sign bit with 127, and
    // 127 * 0.78125 is 99.21875.
    const Case cases[] = {
        // PRNDL: position raw * 0.5; positions without a state text show the number.
        {0x12E011B6, 2, "Low", "        2"},   {0x12E011B6, 3, "Low", "        3"},
        {0x12E011B6, 4, "2nd", "        4"},   {0x12E011B6, 8, "Drive", "        8"},
        {0x12E011B6, 10, "Neutral", "       10"}, {0x12E011B6, 12, "Reverse", "       12"},
        {0x12E011B6, 15, "PARK", "       15"},  {0x12E011B6, 1, "0", "        1"},
        {0x12E011B6, 7, "3", "        7"},     {0x12E011B6, 16, "8", "       16"},
        {0x12E01125, 0, "Wide Open Throttle", "        0"},
        {0x12E01125, 1, "Closed Throttle", "        1"},
        {0x12E01100, 6699, "1A2B", "1A2B"},
        {0x12E01100, 10, "   A", "   A"},
        {0x12E0160B, 1234, "1234", "     1234"},
        {0x12E0160C, 0, "0", "        0"},
        // Reply-byte rows in scale-only mode: the given raw stands for the byte.
        {0x12E01156, 127, "49.80", "      127"},
        {0x12E01156, 128, "-50.20", "      128"},
        {0x12E01157, 255, "-0.39", "      255"},
        {0x12E01158, 255, "-99.21875", "      255"},
        {0x12E01159, 64, "50.00000", "       64"},
        {0x12E01340, 255, "100", "      255"},
        {0x12E01695, 32768, "32.00", "    32768"},
        {0x12E0169A, 65535, "0.00", "    65535"},
        {0x12E01699, 1024, "1.00", "     1024"},
        // Whole-number rows: raw cut toward zero first; negative gives 0.
        {0x12E016C0, 40960, "4.00", "    40960"},
        {0x12E016C0, -5, "-16.00", "       -5"},
        {0x12E016C1, 16.9f, "0.0", "       17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " raw " << c.raw);
        ASSERT_EQ(scaled(c.code, c.raw), 0);
        EXPECT_EQ(text(kxcommon::RecValue), c.value);
        // Raw text is right-aligned in nine places and comes from the uncut raw: 16.9 prints as 17
        // although the value was worked out from 16, and -5 stays -5 although the value counts it
        // as 0.
        EXPECT_EQ(text(kxcommon::RecRaw), c.rawText);
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(Family2Mode22ATest, RecordOfAScaleOnlyDecode) {
    const int32_t before = paramState().DecodedCount;
    // 100 / 32768 * 100 is 0.30518 percent. The category prints as a signed number, so a word of
    // 0x80000000 reads -2147483648.
    ASSERT_EQ(scaled(0x12E0115A, 100), 0);
    EXPECT_EQ(record(), (std::vector<std::string>{"316674394", "-2147483648", "Universal Load", "%", "0.30518",
                                                  "      100"}));
    ASSERT_EQ(scaled(0x12E0115A, 100, 0), 0);
    // The units flag has no effect on the category word, and repeating the row leaves the word as
    // it was while the decode counter still rises.
    EXPECT_EQ(text(kxcommon::RecCategory), "-2147483648");
    EXPECT_EQ(paramState().DecodedCount, before + 2);
}

TEST_F(Family2Mode22ATest, EnrichmentUnitIsCarriedWholeWithTheCode) {
    // A raw of 128 is the zero point of the fuel trim: (160 - 128) / 128 is 25 percent. The twelve
    // characters of the unit must all arrive, and the code next to it must stay intact.
    ASSERT_EQ(scaled(0x12E00006, 160), 0);
    EXPECT_EQ(text(kxcommon::RecCode), "316669958");
    EXPECT_EQ(text(kxcommon::RecUnit), "% enrichment");
    EXPECT_EQ(text(kxcommon::RecValue), " 25");
    EXPECT_EQ(text(kxcommon::RecName), "Short Term Fuel Trim Bank 1");
}

TEST_F(Family2Mode22ATest, SharedCategoryWords) {
    // The order of the three decodes matters. The word first holds 0xF0800000, printed as
    // -260046848. The second row adds the bit 0x00400000 to the same word, giving 0xF0C00000 or
    // -255852544. The bits stay, so the first row then prints the wider word too.
    ASSERT_EQ(scaled(0x12E0000D, 100), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-260046848");
    EXPECT_EQ(text(kxcommon::RecValue), " 62");
    ASSERT_EQ(scaled(0x12E011C1, 100), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-255852544");
    ASSERT_EQ(scaled(0x12E0000D, 100), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-255852544");

    // Equal masks share a word without changing its text.
    ASSERT_EQ(scaled(0x12E03202, 5), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-2145386496");
    ASSERT_EQ(scaled(0x12E01165, 5), 0);
    // This is 0xD0400000, the same text that 0x12E0000C prints for engine speed.
    EXPECT_EQ(text(kxcommon::RecCategory), "-801112064");
}

TEST_F(Family2Mode22ATest, EngineMarksAreSetOnceAndNotByFailures) {
    // The two data bytes are 0x0BB8, a raw of 3000.
    vehicle.mode22[0x1165] = {0x0B, 0xB8};
    ASSERT_EQ(live(0x12E01400), 1);  // no answer
    EXPECT_EQ(paramState().EngineTorqueCode, 0);
    ASSERT_EQ(live(0x12E01165), 0);
    EXPECT_EQ(paramState().EngineSpeedCode, 0x12E01165);
    // This is a second engine speed row. It decodes, but the mark already names 0x12E01165 and
    // keeps it.
    ASSERT_EQ(scaled(0x12E0000C, 3000), 0);
    EXPECT_EQ(paramState().EngineSpeedCode, 0x12E01165);
    // The earlier failure left the torque mark at 0, so this decode can still set it. A scale-only
    // decode in metric units sets a mark just as a live one does.
    ASSERT_EQ(scaled(0x12E01400, 100, 0), 0);
    EXPECT_EQ(text(kxcommon::RecValue), " 400");
    EXPECT_EQ(paramState().EngineTorqueCode, 0x12E01400);
}

TEST_F(Family2Mode22ATest, LiveDecodeRequestsTheCodesIdentifier) {
    vehicle.mode22[0x000C] = {0x0B, 0xB8};
    // Starts a new span for sent(), so that the identifier list holds just the requests made from
    // here on.
    mark();
    ASSERT_EQ(live(0x12E0000C), 0);
    // The reply 0x0B, 0xB8 is 3000, and a quarter of that gives 750 RPM. The requested identifier
    // is the low half of the code, 0x000C.
    EXPECT_EQ(record(), (std::vector<std::string>{"316669964", "-801112064", "Engine Speed", "RPM", "  750",
                                                  "     3000"}));
    EXPECT_EQ(identifiersSent(), std::vector<int>{0x000C});
    EXPECT_EQ(fail, 0);

    // First and second value of one oxygen sensor identifier: one request each.
    vehicle.mode22[0x0014] = {0xC0};
    mark();
    ASSERT_EQ(live(0x12E00014), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "0.960");
    // This code differs from the previous one in bit 16 alone, which is not part of the
    // identifier, so both ask for 0x0014. The byte 0xC0 is 192: 192 * 0.005 is 0.960 volts, and
    // (192 - 128) / 128 is 50 percent. The second decode sends its own request instead of using
    // the first reply again.
    ASSERT_EQ(live(0x12E10014, 0), 0);
    EXPECT_EQ(text(kxcommon::RecValue), " 50");
    EXPECT_EQ(text(kxcommon::RecRaw), "      192");
    EXPECT_EQ(identifiersSent(), (std::vector<int>{0x0014, 0x0014}));
}

TEST_F(Family2Mode22ATest, LiveReplyByteRows) {
    vehicle.mode22[0x1156] = {0x12, 0x80};  // raw 0x1280; the row reads byte 8
    vehicle.mode22[0x1158] = {0x40};        // one data byte
    vehicle.mode22[0x1340] = {0xFF, 0x00};  // byte 7 only
    // The first data byte is reply byte 7 and the second is byte 8. This row takes 0x80, that is
    // 128; reading both bytes as one number would give 4736.
    ASSERT_EQ(live(0x12E01156), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "-50.20");
    EXPECT_EQ(text(kxcommon::RecRaw), "      128");
    ASSERT_EQ(live(0x12E01158), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "50.00000");
    EXPECT_EQ(text(kxcommon::RecRaw), "       64");
    // The first byte, 255, is full scale. Joined with the zero after it, it would be 65280, and
    // the raw text would show that.
    ASSERT_EQ(live(0x12E01340), 0);
    EXPECT_EQ(text(kxcommon::RecValue), "100");
    EXPECT_EQ(text(kxcommon::RecRaw), "      255");
}

TEST_F(Family2Mode22ATest, FailedRequestChangesNothingButTheCounter) {
    // A good decode comes first so that the record has texts which a failure could spoil.
    ASSERT_EQ(scaled(0x12E00004, 255), 0);
    const std::vector<std::string> before = record();
    const int32_t decoded = paramState().DecodedCount;

    EXPECT_EQ(live(0x12E0000D), 1);  // silent vehicle
    EXPECT_EQ(fail, 1);
    // Answers service $22 with a negative reply that repeats the identifier from the request, so
    // it belongs to the request just sent. Its last byte, 0x11, leads to the result 3, where
    // silence led to 1. The reply is queued for 20 ms ahead on the port's clock.
    vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        if (w[4] != 0x22) return false;
        p.arrive(kxtest::replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, w[5], w[6], 0x00, 0x11}), p.clock().nowMs() + 20);
        return true;
    };
    EXPECT_EQ(live(0x12E0000D), 3);
    EXPECT_EQ(fail, 2);
    EXPECT_EQ(record(), before);
    EXPECT_EQ(paramState().DecodedCount, decoded);

    // The shared word was not touched by the failures.
    ASSERT_EQ(scaled(0x12E0000D, 0), 0);
    EXPECT_EQ(text(kxcommon::RecCategory), "-260046848");
}

TEST_F(Family2Mode22ATest, CodesOutsideTheRangeGoToTheSecondRange) {
    ASSERT_EQ(scaled(0x12E00004, 255), 0);
    const std::vector<std::string> before = record();
    const int32_t decoded = paramState().DecodedCount;
    mark();
    int32_t other = 0;
    // The expected result is taken from the second range itself, with a counter of its own. The
    // test thereby checks that the first range passes result and counter through. The mode is
    // live, yet an unknown code must send nothing.
    const int32_t expected = quorin::tables::DecodeFamily2Mode22Continued(0x12E00012, 1, other, 0, 0.0f);
    EXPECT_NE(expected, 0);
    EXPECT_EQ(live(0x12E00012), expected);
    EXPECT_EQ(fail, other);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(record(), before);
    EXPECT_EQ(paramState().DecodedCount, decoded);

    // A code of the second range decodes through the entry point of the first.
    ASSERT_EQ(scaled(0x12E0A601, 10), 0);
    EXPECT_EQ(text(kxcommon::RecCode), std::to_string(0x12E0A601));
}

// Every key of the range decodes; its neighbours outside the table do not.
TEST_F(Family2Mode22ATest, EveryKeyOfTheRange) {
    // Codes with bit 16 set are keys in their own right, present for the identifiers 0x0014 to
    // 0x001B. The scan does not probe them.
    const int32_t keys[] = {
        // Probed by the scan, in its order.
        0x12E00004, 0x12E00005, 0x12E00006, 0x12E00007, 0x12E00008, 0x12E00009, 0x12E0000A, 0x12E0000B,
        0x12E0000C, 0x12E0000D, 0x12E0000E, 0x12E0000F, 0x12E00010, 0x12E00011, 0x12E00014, 0x12E00015,
        0x12E00016, 0x12E00017, 0x12E00018, 0x12E00019, 0x12E0001A, 0x12E0001B, 0x12E00100, 0x12E00101,
        0x12E00200, 0x12E00201, 0x12E00202, 0x12E01123, 0x12E01125, 0x12E01126, 0x12E01127, 0x12E01128,
        0x12E01129, 0x12E01135, 0x12E0113C, 0x12E01141, 0x12E01142, 0x12E0114A, 0x12E0114B, 0x12E0114D,
        0x12E0114E, 0x12E01151, 0x12E01153, 0x12E01154, 0x12E01155, 0x12E01156, 0x12E01157, 0x12E01158,
        0x12E01159, 0x12E0115A, 0x12E01165, 0x12E01166, 0x12E01167, 0x12E01169, 0x12E0116B, 0x12E01172,
        0x12E01173, 0x12E01174, 0x12E01175, 0x12E01176, 0x12E01177, 0x12E011B0, 0x12E011B2, 0x12E011B3,
        0x12E011B4, 0x12E011B5, 0x12E011B6, 0x12E011B7, 0x12E011B8, 0x12E011B9, 0x12E011BA, 0x12E011BD,
        0x12E011C0, 0x12E011C1, 0x12E011C2, 0x12E011C3, 0x12E011C4, 0x12E01308, 0x12E01309, 0x12E01310,
        0x12E01311, 0x12E01313, 0x12E01340, 0x12E01400, 0x12E01403, 0x12E01410, 0x12E01411, 0x12E01412,
        0x12E01430, 0x12E01433, 0x12E01434, 0x12E01440, 0x12E01441, 0x12E01442, 0x12E01443, 0x12E01444,
        0x12E01445, 0x12E01446, 0x12E01450, 0x12E01451, 0x12E01452, 0x12E01505, 0x12E01600, 0x12E01601,
        0x12E01602, 0x12E01603, 0x12E01604, 0x12E01605, 0x12E01606, 0x12E01607, 0x12E01608, 0x12E01609,
        0x12E0160A, 0x12E0160E, 0x12E0160F, 0x12E01610, 0x12E01611, 0x12E01612, 0x12E01613, 0x12E01614,
        0x12E01615, 0x12E01616, 0x12E01617, 0x12E01618, 0x12E01624, 0x12E01625, 0x12E01626, 0x12E01627,
        0x12E01628, 0x12E01629, 0x12E0162A, 0x12E0162B, 0x12E0162C, 0x12E01633, 0x12E01634, 0x12E01635,
        0x12E01636, 0x12E01637, 0x12E01638, 0x12E01639, 0x12E0163A, 0x12E0163B, 0x12E0163D, 0x12E0163E,
        0x12E0163F, 0x12E01671, 0x12E01672, 0x12E01673, 0x12E01674, 0x12E01675, 0x12E01676, 0x12E01677,
        0x12E01678, 0x12E01679, 0x12E0167A, 0x12E0167B, 0x12E0167C, 0x12E0167E, 0x12E0167F, 0x12E01680,
        0x12E01682, 0x12E01683, 0x12E01684, 0x12E01685, 0x12E01686, 0x12E01687, 0x12E0168B, 0x12E0168C,
        0x12E0168D, 0x12E0168E, 0x12E0168F, 0x12E01690, 0x12E01694, 0x12E01695, 0x12E01696, 0x12E01699,
        0x12E0169A, 0x12E016A7, 0x12E016A8, 0x12E016AA, 0x12E016AB, 0x12E016AC, 0x12E016AD, 0x12E016AE,
        0x12E016AF, 0x12E016BA, 0x12E016BB, 0x12E016BF, 0x12E016C0, 0x12E016C1, 0x12E016CA, 0x12E016CD,
        0x12E016CE, 0x12E016CF, 0x12E016D0, 0x12E016E8, 0x12E016E9, 0x12E01918, 0x12E01919, 0x12E02915,
        0x12E02916, 0x12E02920, 0x12E02924, 0x12E02925, 0x12E03100, 0x12E03101, 0x12E03201, 0x12E03202,
        0x12E03960, 0x12E03961, 0x12E03962, 0x12E03963, 0x12E03964, 0x12E03970, 0x12E03971, 0x12E03972,
        0x12E03973, 0x12E03974, 0x12E03988, 0x12E03989, 0x12E0398A, 0x12E0398B, 0x12E03998, 0x12E03999,
        0x12E0399A, 0x12E0399B, 0x12E0399C, 0x12E03A20, 0x12E03A21, 0x12E03A27, 0x12E03A28, 0x12E03A29,
        0x12E03A2A, 0x12E03A2B, 0x12E03A2C, 0x12E03A2D, 0x12E03A2E, 0x12E03A2F, 0x12E03A40, 0x12E03A41,
        0x12E03A43, 0x12E03A44, 0x12E03A45, 0x12E03A46, 0x12E04100, 0x12E04907, 0x12E04908, 0x12E04909,
        0x12E0490A, 0x12E0490B, 0x12E0490C, 0x12E0490D, 0x12E0490E, 0x12E0490F,
        // Decoded only when asked for by code.
        0x12E01100, 0x12E0160B, 0x12E0160C, 0x12E01619, 0x12E0161A, 0x12E0161B, 0x12E0161C, 0x12E0161D,
        0x12E0161E, 0x12E0161F, 0x12E01620, 0x12E01621, 0x12E01622, 0x12E01623, 0x12E03A10, 0x12E03A11,
        0x12E03A23, 0x12E03A24, 0x12E03A25, 0x12E03A26, 0x12E10014, 0x12E10015, 0x12E10016, 0x12E10017,
        0x12E10018, 0x12E10019, 0x12E1001A, 0x12E1001B,
    };
    // Adding or removing a key stops the build here until the number is changed; the counter check
    // after the loop uses the same number.
    static_assert(sizeof keys / sizeof keys[0] == 282);
    const int32_t before = paramState().DecodedCount;
    for (int32_t code : keys) {
        ASSERT_EQ(scaled(code, 1), 0) << std::hex << code;
        EXPECT_EQ(text(kxcommon::RecCode), std::to_string(code));
        EXPECT_FALSE(text(kxcommon::RecName).empty());
        EXPECT_FALSE(text(kxcommon::RecUnit).empty());
        EXPECT_FALSE(text(kxcommon::RecValue).empty()) << std::hex << code;
    }
    // A rise of exactly 282 shows that each key made one record and was counted once.
    EXPECT_EQ(paramState().DecodedCount, before + 282);
    // The codes lie in gaps or just past the ends of a run. 0x12E1000C carries the identifier of a
    // known row, 0x000C, but the whole code is the key, so it is refused.
    for (int32_t code : {0x12E00003, 0x12E00012, 0x12E00013, 0x12E0001C, 0x12E10013, 0x12E1001C, 0x12E1000C})
        EXPECT_NE(scaled(code, 1), 0) << std::hex << code;
}

}  // namespace
