// The family 3 command $14 and $22 tables and their scan lists, in virtual
// time: conversions of every class (scale-only), live requests against a
// responder, failures, the module-type choices, the scan order and the
// re-reads of 15 and 240, and a simulated command-link car end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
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
#include "quorin/services/supported.h"
#include "quorin/tables/decoders.h"
#include "tests/quorin/link/fake_vehicle.h"
#include "tests/support/result_texts.h"
#include "tools/kxsim/rig.h"

namespace {

using kxtest::Bytes;
using Texts = std::vector<std::string>;  // Windows-1252
using quorin::params::paramState;
using quorin::params::recordText;
using quorin::tables::DecodeFamily3Command14;
using quorin::tables::DecodeFamily3Command22;

// Decimal text of the signed 32-bit value with just the top bit set. Each row that these tables
// write is expected to carry it as its category.
constexpr const char* kCategory = "-2147483648";

// Snapshot of the shared record in field order: code, category, name, unit, value, raw. It copies
// the texts, so a snapshot taken before a failing decode can be compared with one taken after it.
Texts record() {
    Texts r;
    for (int f = 0; f < kxcommon::RecordFieldCount; ++f)
        r.emplace_back(recordText(static_cast<kxcommon::RecordField>(f)));
    return r;
}

using kxtest::textsOf;

// The records (code, name, unit, value, raw) of a scan's array, which must
// follow each other from element 0; the category of each is the tables' own
// unless other lists ran too.
struct Row {
    std::string code, name, unit, value, raw;
    bool operator==(const Row&) const = default;
};
// Reads the flat array in steps of six and stops at the first empty code or when fewer than six
// elements are left. A row behind a gap is therefore not returned; scan() notices that through the
// write index. Element 1 of each group, the category, is checked here and then dropped, because
// Row has no field for it.
std::vector<Row> rowsOf(const Texts& all, bool onlyTheseTables = true) {
    std::vector<Row> rows;
    for (size_t i = 0; i + 6 <= all.size() && !all[i].empty(); i += 6) {
        if (onlyTheseTables) {
            EXPECT_EQ(all[i + 1], kCategory);
        }
        rows.push_back({all[i], all[i + 2], all[i + 3], all[i + 4], all[i + 5]});
    }
    return rows;
}

// Overwrites four bytes of the shared module info text in place and leaves its other bytes alone.
// Byte 15 is the one the tests below vary to choose between the type 5 and type 6 bit flags.
void setModuleInfo(uint8_t b7, uint8_t b8, uint8_t b15, uint8_t b16) {
    char* m = quorin::link::moduleInfoText();
    m[7] = char(b7);
    m[8] = char(b8);
    m[15] = char(b15);
    m[16] = char(b16);
}

// A family 3 command-link vehicle: command $14 answers each index with a
// sequence of bytes (the last repeating), command $22 with two bytes.
class Family3Commands : public kxtest::LinkFixture {
protected:
    void SetUp() override {
        // Family and responder are set before the base SetUp runs, so they are in place for
        // whatever it starts.
        vehicle.family = 3;
        vehicle.custom = [this](kxserial::TestPort& p, const Bytes& w) {
            // Returning false hands the frame back as not handled here. Only commands $14 and $22
            // with 0x07 at byte 12 are taken, and byte 2 is then the index asked for.
            if ((w[1] != 0x14 && w[1] != 0x22) || w[12] != 0x07) return false;
            const uint8_t cmd = w[1], index = w[2];
            const uint64_t at = p.clock().nowMs() + 10;
            // Counted before the kind of answer is chosen, so refused and unanswered requests are
            // in the totals too. The scan tests rely on this to prove how often an index was
            // asked.
            ++requests[{cmd, index}];
            // The branches are tried in order: a refusal wins over a wrong command, and both win
            // over any stored value. The two sets hold the index alone, so an entry applies to $14
            // and $22 alike.
            if (refused.count(index)) {
                p.arrive(kxtest::replyFrame({cmd, index}, 2), at);
            } else if (wrongCommand.count(index)) {
                p.arrive(kxtest::replyFrame({0x2A, index, 0x55}), at);
            } else if (cmd == 0x14 && c14.count(index)) {
                std::vector<uint8_t>& seq = c14[index];
                const uint8_t v = seq.front();
                // The last byte is kept and repeats for good. With {240, 15, 240} the first
                // request gets 240, the second 15, and every later one 240. A sequence must not be
                // empty, since front() is read before the size is looked at.
                if (seq.size() > 1) seq.erase(seq.begin());
                p.arrive(kxtest::replyFrame({0x14, index, v}), at);
            } else if (cmd == 0x22 && c22.count(index)) {
                p.arrive(kxtest::replyFrame({0x22, index, c22[index][0], c22[index][1]}), at);
            } else if (answerAll14 && cmd == 0x14) {
                p.arrive(kxtest::replyFrame({0x14, index, 0x21}), at);
            }
            // Returning true without an arriving frame makes the vehicle silent, which the
            // decoders report as result 1.
            return true;  // anything else: silence
        };
        kxtest::LinkFixture::SetUp();
    }

    size_t requestCount(uint8_t cmd, uint8_t index) {
        // Uses find() rather than operator[], so asking about an index that was never requested
        // does not add an entry.
        auto it = requests.find({cmd, index});
        return it == requests.end() ? 0 : it->second;
    }
    size_t totalRequests() {
        size_t n = 0;
        for (auto& [k, v] : requests) n += v;
        return n;
    }

    // Runs a scan into a fresh array of the supported-parameter size.
    std::vector<Row> scan(void (*list)(SAFEARRAY*, VARIANT*), bool* written = nullptr) {
        SAFEARRAY* array = quorin::link::createResultArray(kxcommon::ResultSizeGetSupported);
        VARIANT out;
        VariantInit(&out);
        // The list writes its records from this shared index on. It has to start at 0 because
        // rowsOf() reads from element 0.
        paramState().RecordWriteIndex = 0;
        list(array, &out);
        if (written) *written = out.vt != VT_EMPTY;
        // An empty result means the list did not hand the array over, so it is discarded here.
        // Otherwise the array belongs to the VARIANT and goes with VariantClear below.
        if (out.vt == VT_EMPTY) {
            quorin::link::discardResultArray(array);
            return {};
        }
        std::vector<Row> rows = rowsOf(textsOf(out));
        // Six elements per row, so two rows must leave the index at 12. A larger index would mean
        // that records were written behind a gap where rowsOf() stopped.
        EXPECT_EQ(paramState().RecordWriteIndex, static_cast<int32_t>(6 * rows.size()));
        VariantClear(&out);
        return rows;
    }

    std::map<uint8_t, std::vector<uint8_t>> c14;
    std::map<uint8_t, std::array<uint8_t, 2>> c22;
    std::set<uint8_t> refused, wrongCommand;
    bool answerAll14 = false;
    std::map<std::pair<uint8_t, uint8_t>, size_t> requests;
};

// ---------------------------------------------------------------- command $14 conversions

struct Conversion {
    int32_t code;
    // Where a code has both systems, 0 selects the metric and 1 the English unit. Many codes
    // ignore it: the fuel level sensor gives the same text for both.
    int32_t units;
    std::array<uint8_t, 4> module;  // ModuleInfoText bytes 7, 8, 15, 16
    // A float, because a scale-only value may have a fraction, as the 10.75 cases do. A byte from
    // a live reply could not test that.
    float raw;
    const char* name;
    const char* unit;
    const char* value;
};

// GoogleTest picks this up by its name and the argument type when it describes a parameter.
// Without it a failing case would be shown as raw bytes. The code is printed in hex, the form used
// in the table below.
void PrintTo(const Conversion& c, std::ostream* os) {
    *os << std::hex << c.code << std::dec << " units " << c.units << " raw " << c.raw << " module " << int(c.module[0])
        << "," << int(c.module[1]) << "," << int(c.module[2]) << "," << int(c.module[3]);
}

class Command14Conversions : public Family3Commands, public ::testing::WithParamInterface<Conversion> {};

// Runs one table entry with the scale-only argument set to 1, so the value comes from the raw
// argument and no vehicle data is prepared. The whole record is compared, which also catches a
// wrong name or unit.
TEST_P(Command14Conversions, ScaleOnlyGivesTheClassTexts) {
    const Conversion& c = GetParam();
    setModuleInfo(c.module[0], c.module[1], c.module[2], c.module[3]);
    int32_t failures = 0;
    // From here on sent() must stay empty, which shows that a scale-only decode makes no request.
    mark();
    ASSERT_EQ(DecodeFamily3Command14(c.code, c.units, failures, 1, c.raw), 0);
    char rawText[16];
    // The raw text is rounded to a whole number and right-aligned in nine columns. A raw value of
    // 10.75 is thus expected as 11, even where the converted value uses only its integer part.
    std::snprintf(rawText, sizeof rawText, "%9.0f", double(c.raw));
    EXPECT_EQ(record(), (Texts{std::to_string(c.code), kCategory, c.name, c.unit, c.value, rawText}));
    EXPECT_TRUE(sent().empty());
    // The decode must leave both of these shared fields at zero, even for the engine speed code.
    EXPECT_EQ(paramState().DecodedCount, 0);
    EXPECT_EQ(paramState().EngineSpeedCode, 0);
}

// No module type at all. Paired with kTyped, it shows which codes change their unit or scale with
// the module.
constexpr std::array<uint8_t, 4> kPlain{0, 0, 0, 0};
constexpr std::array<uint8_t, 4> kTyped{5, 1, 6, 10};  // bytes 7 = 5, 8 = 1, 15 = 6, 16 = 10

// The texts fit simple arithmetic. Raw 100 as a temperature is 100 - 128 = -28 C for some codes
// and 100 - 64 = 36 C for others, the latter being 96.8 F, shown as 97. Adaptive fuel is 8 usec a
// count: 10 * 8 = 80 for #1 and 10.75 * 8 = 86 for #2. Pairs on both sides of a limit matter: the
// map gauge changes from In.Hg. at 128 to PSI at 129, but stays with In.Hg. on the typed module.
INSTANTIATE_TEST_SUITE_P(
    Family3, Command14Conversions,
    ::testing::Values(
        Conversion{0x33500001, 1, kPlain, 255, "Ambient/battery temp sensor", "Volts", "5.00"},
        Conversion{0x33500075, 0, kPlain, 0, "Minimum Pedal Position #2", "Volts", "0.00"},
        Conversion{0x3350004E, 1, kPlain, 128, "Fuel Level Sensor", "Volts", "2.5"},
        Conversion{0x3350004E, 0, kPlain, 128, "Fuel Level Sensor", "Volts", "2.5"},
        Conversion{0x3350000A, 1, kPlain, 227, "Battery Voltage", "Volts", "14.02"},
        Conversion{0x33500015, 1, kPlain, 41, "Spark Advance", "Deg", "20.5"},
        Conversion{0x3350002A, 0, kPlain, 10, "Set Sync Mode", "Deg", "2.5"},
        Conversion{0x33500035, 1, kPlain, 3, "Ethanol Content %", "%", "1.5"},
        Conversion{0x33500046, 1, kPlain, 51, "Throttle Opening %", "%", "20.0"},
        Conversion{0x33500056, 1, kPlain, 128, "Feedback Factor 1/1", "%", "25.0"},
        Conversion{0x3350005C, 1, kPlain, 7, "Calc Load Value", "%", "  7"},
        Conversion{0x3350000C, 1, kPlain, 42, "IAC Stepper Motor Position", "Steps", " 42"},
        Conversion{0x3350005D, 0, kPlain, 42, "Camshaft Edge Counter", "counts", " 42"},
        Conversion{0x33500014, 1, kPlain, 3, "N/A", ".", "  3"},
        Conversion{0x3350001E, 1, kPlain, 3, "DTC #2 Start/Run Counter", "Counts", " 3"},
        Conversion{0x33500011, 1, kPlain, 25, "Engine Speed", "RPM", " 800"},
        Conversion{0x3350005A, 1, kPlain, 100, "Output Shaft Speed", "RPM", "2000"},
        Conversion{0x3350001A, 1, kPlain, 88, "Boost Pressure Goal", "PSI", "10.0"},
        // #1 takes the integer part of a scale-only raw value, #2 the value itself.
        Conversion{0x3350000D, 1, kPlain, 10.75f, "Additive Adaptive Fuel #1", "usec", "  80"},
        Conversion{0x33500036, 1, kPlain, 10.75f, "Additive Adaptive Fuel #2", "usec", "  86"},
        Conversion{0x33500003, 1, kPlain, 100, "T/body Temperature", "\xB0" "C", "-28"},
        Conversion{0x33500005, 1, kPlain, 0, "Engine coolant temp", "\xB0" "F", "-198"},
        Conversion{0x3350001B, 0, kPlain, 0, "Intake Air Charge Temp", "\xB0" "C", "-128"},
        Conversion{0x3350002D, 2, kTyped, 100, "Ambient Battery Temp", "\xB0" "F", " 97"},
        Conversion{0x33500037, 0, kTyped, 100, "CNG Temperature", "\xB0" "C", " 36"},
        Conversion{0x33500025, 1, kPlain, 100, "Trans Temperature", "\xB0" "F", " 97"},
        Conversion{0x33500025, 0, kPlain, 100, "Trans Temperature", "\xB0" "C", " 36"},
        Conversion{0x33500066, 1, kPlain, 0, "Catalyst Temperature", "\xB0" "C", " 550"},
        Conversion{0x33500066, 0, kPlain, 255, "Catalyst Temperature", "\xB0" "C", "1060"},
        Conversion{0x3350000F, 1, kTyped, 128, "Barometric Pressure", "In.Hg.", "15.57"},
        Conversion{0x3350000F, 0, kTyped, 128, "Barometric Pressure", "kPa", "52.73"},
        Conversion{0x3350000B, 1, kPlain, 128, "Manifold Pressure", "In.Hg.", "29.63"},
        Conversion{0x33500043, 1, kPlain, 129, "Baro Read Update", "In.Hg.", "29.86"},
        Conversion{0x33500045, 1, kPlain, 128, "Map Gauge Reading", "In.Hg.", "29.63"},
        Conversion{0x33500045, 1, kPlain, 129, "Map Gauge Reading", "PSI", "14.45"},
        Conversion{0x33500045, 1, kPlain, 255, "Map Gauge Reading", "PSI", "0.11"},
        Conversion{0x33500045, 0, kPlain, 128, "Map Gauge Reading", "kPa", "100.34"},
        Conversion{0x33500045, 1, kTyped, 129, "Map Gauge Reading", "In.Hg.", "15.69"},
        Conversion{0x3350003D, 1, kPlain, 100, "Oil Pressure", "PSI", "50.0"},
        Conversion{0x33500054, 0, kPlain, 100, "Actual Gov Pressure", "kPa", "344.7"},
        Conversion{0x33500033, 1, kPlain, 100, "A/C Pressure", "PSI", "196"},
        Conversion{0x33500033, 0, kPlain, 100, "A/C Pressure", "kPa", "1352"},
        Conversion{0x33500039, 1, kPlain, 100, "CNG Pressure", "PSI", "100"},
        Conversion{0x33500039, 0, kPlain, 100, "CNG Pressure", "kPa", "689"},
        Conversion{0x3350001D, 1, kPlain, 101, "Speed Control Target", "MPH", "50.5"},
        Conversion{0x33500041, 0, kPlain, 101, "Vehicle Speed", "KPH", "81.3"},
        Conversion{0x3350000E, 1, kTyped, 100, "Adaptive Fuel Factor #1", "%", "20"},
        Conversion{0x3350000E, 0, kPlain, 100, "Adaptive Fuel Factor #1", "%", "39"},
        Conversion{0x33500031, 1, {8, 0, 0, 0}, 100, "Adaptive Fuel Factor #2", "%", " 20"},
        Conversion{0x33500031, 1, {9, 0, 0, 0}, 100, "Adaptive Fuel Factor #2", "%", " 39"},
        Conversion{0x3350004F, 1, kPlain, 101, "Fuel Level", "Gallons", "    13"},
        Conversion{0x3350004F, 0, kPlain, 101, "Fuel Level", "Liters", "    48"},
        Conversion{0x3350004F, 0, kTyped, 101, "Fuel Level", "%", "    39"},
        Conversion{0x3350003E, 1, kTyped, 0, "Calpot Multiplier", "Multiplier", "100"},
        Conversion{0x3350003E, 0, kPlain, 0, "Calpot Multiplier", "%", "  0"},
        Conversion{0x33500042, 1, kPlain, 160, "O2 Sensor 1/1 State", ".", "LEAN"},
        Conversion{0x33500051, 1, kPlain, 161, "O2 State Average", ".", "RICH"},
        Conversion{0x3350004D, 0, kPlain, 255, "O2 Sensor 1/3 State", ".", "NOMINAL"},
        Conversion{0x33500027, 1, kPlain, 0x20, "Theft Alarm Status", ".", "Fuel On"},
        Conversion{0x33500027, 1, kPlain, 0xDF, "Theft Alarm Status", ".", "Fuel Off"},
        Conversion{0x3350003B, 1, kPlain, 0, "Fuel Control Status #1", ".", "OL - 1"},
        Conversion{0x3350003B, 1, kPlain, 1, "Fuel Control Status #1", ".", "CL - 1"},
        Conversion{0x3350003B, 1, kPlain, 2, "Fuel Control Status #1", ".", "OL - 2"},
        Conversion{0x3350003B, 1, kPlain, 3, "Fuel Control Status #1", ".", "OL - 3"},
        Conversion{0x3350003B, 0, kPlain, 4, "Fuel Control Status #1", ".", "CL - 4"},
        Conversion{0x3350003B, 1, kPlain, 7, "Fuel Control Status #1", ".", ""},
        Conversion{0x33580012, 1, kTyped, 1, "Crank signal is missing", ".", "TRUE"},
        Conversion{0x33580012, 1, kTyped, 0, "Crank signal is missing", ".", "FALSE"},
        Conversion{0x335F0012, 1, kTyped, 0x80, "Cam signal is not missing", ".", "TRUE"},
        Conversion{0x335A0012, 1, kTyped, 0xFB, "Crank signal missing one shot occured", ".", "FALSE"},
        Conversion{0x33540012, 1, {0, 0, 5, 0}, 0x10, "Cam/Crank Sync detected", ".", "TRUE"},
        Conversion{0x33500012, 1, {0, 0, 5, 0}, 0xFE, "No Loss Cam/Crank last 15 starts", ".", "FALSE"},
        Conversion{0x3356006C, 1, kPlain, 0x40, "Actual Torque Reduction State", ".", "Active"},
        Conversion{0x3357006C, 0, kPlain, 0x80, "Desired Torque Reduction State", ".", "Inactive"}));

// Flag codes 0x3350 to 0x3356 belong to module type 5 and 0x3358 to 0x335F to type 6. The first
// decode succeeds and leaves TRUE as the value text; that old text is what must still be there
// after the second, which returns 4. Type 7 accepts neither group. The failures counter stays at 0
// throughout, so result 4 is not counted in it.
TEST_F(Family3Commands, BitFlagOfTheOtherModuleTypeWritesNoValueAndGivesFour) {
    int32_t failures = 0;
    setModuleInfo(0, 0, 6, 0);
    ASSERT_EQ(DecodeFamily3Command14(0x33580012, 1, failures, 1, 1), 0);
    // A type 5 flag on a type 6 module: everything but the value text is written.
    ASSERT_EQ(DecodeFamily3Command14(0x33540012, 1, failures, 1, 16), 4);
    EXPECT_EQ(record(), (Texts{"861143058", kCategory, "Cam/Crank Sync detected", ".", "TRUE", "       16"}));
    setModuleInfo(0, 0, 5, 0);
    EXPECT_EQ(DecodeFamily3Command14(0x335C0012, 1, failures, 1, 16), 4);
    setModuleInfo(0, 0, 7, 0);
    EXPECT_EQ(DecodeFamily3Command14(0x33500012, 1, failures, 1, 16), 4);
    EXPECT_EQ(DecodeFamily3Command14(0x335F0012, 1, failures, 1, 16), 4);
    EXPECT_EQ(failures, 0);
}

// ---------------------------------------------------------------- command $14 live

TEST_F(Family3Commands, LiveDecodeSendsTheIndexAndConvertsReplyByteThree) {
    // 227 is expected as 14.02 volts, and 200 lies above 128, so the map gauge reports PSI rather
    // than In.Hg.
    c14[0x0A] = {227};
    c14[0x45] = {200};
    int32_t failures = 0;
    ASSERT_EQ(DecodeFamily3Command14(0x3350000A, 0, failures, 0, 0), 0);
    // Byte 2 is the low byte of the code, 0x0A here. It is the only byte that differs from a $14
    // request for another index.
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0x01, 0x14, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04}}));
    EXPECT_EQ(record(), (Texts{"860880906", kCategory, "Battery Voltage", "Volts", "14.02", "      227"}));

    // The raw text shows the byte received, not the raw argument.
    ASSERT_EQ(DecodeFamily3Command14(0x33500045, 1, failures, 0, 77), 0);
    EXPECT_EQ(record()[3], "PSI");
    EXPECT_EQ(record()[4], "6.37");  // (256 - 200) / 8.79
    EXPECT_EQ(record()[5], "      200");

    // A scale-only byte of 0x100 has a low byte of 0: it requests.
    mark();
    ASSERT_EQ(DecodeFamily3Command14(0x3350000A, 1, failures, uint8_t(0x100 & 0xFF), 0), 0);
    EXPECT_EQ(sent().size(), 1u);

    // Bit flags and torque states send the low byte of their code.
    c14[0x12] = {0x02};
    c14[0x6C] = {0x40};
    // The 0x3359 flag needs module type 6. With another type the request would still go out, but
    // the decode would return 4.
    setModuleInfo(0, 0, 6, 0);
    mark();
    ASSERT_EQ(DecodeFamily3Command14(0x33590012, 1, failures, 0, 0), 0);
    EXPECT_EQ(record()[4], "TRUE");
    ASSERT_EQ(DecodeFamily3Command14(0x3357006C, 1, failures, 0, 0), 0);
    EXPECT_EQ(record()[4], "Active");
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0][2], 0x12);
    EXPECT_EQ(sent()[1][2], 0x6C);
    EXPECT_EQ(failures, 0);
}

// Tells the three failures apart by result: a reply of length 2 gives 4, a reply naming another
// command gives 2, and silence gives 1. None of them may change the shared record or the failures
// counter.
TEST_F(Family3Commands, FailedRequestsLeaveEverythingAsItWas) {
    refused.insert(0x02);
    wrongCommand.insert(0x06);
    c14[0x01] = {90};
    int32_t failures = 0;
    // A successful decode comes first, so that the record holds known texts and any partial write
    // by a failing decode would show.
    ASSERT_EQ(DecodeFamily3Command14(0x33500001, 1, failures, 0, 0), 0);
    const Texts before = record();
    struct Case {
        int32_t code;
        int32_t result;
    };
    for (Case c : {Case{0x33500002, 4}, Case{0x33500006, 2}, Case{0x33500007, 1}}) {
        EXPECT_EQ(DecodeFamily3Command14(c.code, 1, failures, 0, 0), c.result) << std::hex << c.code;
        EXPECT_EQ(record(), before);
    }
    EXPECT_EQ(failures, 0);

    // Codes outside the table send nothing and make no record.
    mark();
    // The list holds gaps in the index range, the index just past the last one (0x78), a flag code
    // and a torque code with an unused second byte, and a command $22 code. All give 2 although
    // scale-only is set, so the code is checked before the value is used.
    for (int32_t code : {0x33500010, 0x33500020, 0x33570012, 0x3350006C, 0x33500078, 0x33B00001})
        EXPECT_EQ(DecodeFamily3Command14(code, 1, failures, 1, 5), 2) << std::hex << code;
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(record(), before);
}

TEST_F(Family3Commands, CategoryTextStaysTheMaskForSharedAndOwnWords) {
    int32_t failures = 0;
    // 0x33500004 comes twice with another code in between, so a decode that altered the category
    // text for later ones would be caught.
    for (int32_t code : {0x33500004, 0x33500044, 0x33500004, 0x33500077}) {
        ASSERT_EQ(DecodeFamily3Command14(code, 1, failures, 1, 1), 0);
        EXPECT_EQ(record()[1], kCategory);
    }
}

// ---------------------------------------------------------------- command $14 scan

TEST_F(Family3Commands, ScanOffersTheListInOrderWithEnglishTexts) {
    // Indexes without a sequence of their own answer 0x21, which is 33. That is neither 15 nor
    // 240, so nothing is read again and the request count equals the number of codes.
    answerAll14 = true;
    c14[0x41] = {101};  // Vehicle Speed
    paramState().ScanMode = true;
    setModuleInfo(0, 0, 6, 0);
    const std::vector<Row> rows = scan(quorin::tables::ScanFamily3Command14);
    // 121 codes less the four type 5 flags.
    ASSERT_EQ(rows.size(), 117u);
    // All 121 codes are requested, including the four type 5 flags: the module type is applied to
    // the reply, not before the request.
    EXPECT_EQ(totalRequests(), 121u);
    EXPECT_EQ(requestCount(0x14, 0x14), 0u);  // "N/A" is not offered
    const std::vector<std::string> head = {"Ambient/battery temp sensor", "O2 sensor 1/1", "T/body Temperature",
                                           "T/body Temp Sensor", "Engine coolant temp"};
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(rows[i].name, head[i]);
    EXPECT_EQ(rows[15].code, std::to_string(0x33500011));  // Engine Speed
    // The type 6 flags follow it directly; the type 5 flags are left out.
    EXPECT_EQ(rows[16].code, std::to_string(0x33580012));
    EXPECT_EQ(rows[23].code, std::to_string(0x335F0012));
    EXPECT_EQ(rows[24].code, std::to_string(0x33500013));
    const std::vector<int32_t> tail = {0x3350006B, 0x3356006C, 0x3357006C, 0x3350006D, 0x3350006E, 0x3350006F,
                                       0x33500070, 0x33500071, 0x33500072, 0x33500073, 0x33500074, 0x33500075,
                                       0x33500076, 0x33500077};
    // Compares the last 14 rows, counted from the end, so the check does not depend on how many
    // flags were listed before them.
    for (size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(rows[rows.size() - tail.size() + i].code, std::to_string(tail[i]));
    // The raw byte 101 is halved to 50.5 MPH. In metric units the same byte would read 81.3 KPH,
    // so this row also proves that the scan uses English units.
    const Row speed{"860880961", "Vehicle Speed", "MPH", "50.5", "      101"};
    EXPECT_NE(std::find(rows.begin(), rows.end(), speed), rows.end());
}

// Runs the whole scan once for each module type and keeps the codes whose low word is 0x0012, the
// index shared by all bit flags. Type 5 yields four, type 6 eight and type 0 none, in list order.
TEST_F(Family3Commands, ScanAddsTheFlagsOfTheModuleType) {
    answerAll14 = true;
    paramState().ScanMode = true;
    auto flags = [&](uint8_t type) {
        setModuleInfo(0, 0, type, 0);
        std::vector<std::string> codes;
        for (const Row& r : scan(quorin::tables::ScanFamily3Command14))
            if ((std::stoul(r.code) & 0xFFFF) == 0x12) codes.push_back(r.code);
        return codes;
    };
    auto text = [](std::vector<int32_t> codes) {
        std::vector<std::string> t;
        for (int32_t c : codes) t.push_back(std::to_string(c));
        return t;
    };
    EXPECT_EQ(flags(5), text({0x33500012, 0x33540012, 0x33550012, 0x33560012}));
    EXPECT_EQ(flags(6), text({0x33580012, 0x33590012, 0x335A0012, 0x335B0012, 0x335C0012, 0x335D0012, 0x335E0012,
                              0x335F0012}));
    EXPECT_TRUE(flags(0).empty());
}

// Bytes 15 and 240 are not believed at once. Index 1 answers 240 and then 15, so it is dropped
// after two requests. Index 2 answers 15 each time and is accepted after 1 + 25 = 26 requests. All
// other indexes are silent and give no row.
TEST_F(Family3Commands, ScanRereadsFifteenAndTwoForty) {
    c14[0x01] = {240, 15, 240};  // flips at once: left out after one re-read
    c14[0x02] = {15};            // steady 15: added after 25 re-reads
    paramState().ScanMode = true;
    const std::vector<Row> rows = scan(quorin::tables::ScanFamily3Command14);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{"860880898", "O2 sensor 1/1", "Volts", "0.29", "       15"}));
    EXPECT_EQ(requestCount(0x14, 0x01), 2u);
    EXPECT_EQ(requestCount(0x14, 0x02), 26u);
}

TEST_F(Family3Commands, SilentVehicleGivesNoRowAfterOneRequestPerCode) {
    paramState().ScanMode = true;
    paramState().RecordWriteIndex = 0;
    // Starts as true, so the false expected below must have been stored by scan().
    bool written = true;
    EXPECT_TRUE(scan(quorin::tables::ScanFamily3Command14, &written).empty());
    EXPECT_FALSE(written);
    EXPECT_EQ(paramState().RecordWriteIndex, 0);
    EXPECT_EQ(totalRequests(), 121u);
    EXPECT_TRUE(scan(quorin::tables::ScanFamily3Command22, &written).empty());
    EXPECT_FALSE(written);
    // The counter runs on over both scans: 121 codes of command $14 plus the 4 of command $22. A
    // silent code is asked once and not retried.
    EXPECT_EQ(totalRequests(), 125u);
}

// ---------------------------------------------------------------- command $22

TEST_F(Family3Commands, Command22TakesReplyBytesThreeAndFour) {
    // The first byte is the high one. 0x3E80 is 16000, and an eighth of that is 2000 RPM; 0x01F4
    // is 500, at 4 usec a count 2000 usec; 0x1770 is 6000, or 750 RPM.
    c22[0x01] = {0x3E, 0x80};
    c22[0x02] = {0x01, 0xF4};
    c22[0x03] = {0x17, 0x70};
    int32_t failures = 0;
    ASSERT_EQ(DecodeFamily3Command22(0x33B00001, 1, failures, 0, 0), 0);
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0x01, 0x22, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04}}));
    const Texts engine{"867172353", kCategory, "Engine Speed", "RPM", " 2000", "    16000"};
    EXPECT_EQ(record(), engine);
    // The units flag is not read.
    ASSERT_EQ(DecodeFamily3Command22(0x33B00001, 0, failures, 0, 0), 0);
    EXPECT_EQ(record(), engine);
    // Scale-only: the recorded raw value gives the same record, without a request.
    mark();
    ASSERT_EQ(DecodeFamily3Command22(0x33B00001, 1, failures, 1, 16000), 0);
    EXPECT_EQ(record(), engine);
    EXPECT_TRUE(sent().empty());

    ASSERT_EQ(DecodeFamily3Command22(0x33B00002, 1, failures, 0, 0), 0);
    EXPECT_EQ(record(), (Texts{"867172354", kCategory, "Injector Pulse Width #1", "uSec", "  2000", "      500"}));
    ASSERT_EQ(DecodeFamily3Command22(0x33B00003, 1, failures, 0, 0), 0);
    EXPECT_EQ(record(), (Texts{"867172355", kCategory, "Target Idle Speed", "RPM", "  750", "     6000"}));
    EXPECT_EQ(sent().back()[2], 0x03);
    EXPECT_EQ(paramState().DecodedCount, 0);
    EXPECT_EQ(paramState().EngineSpeedCode, 0);
    EXPECT_EQ(failures, 0);
}

// Checks the failure results first and the scan afterwards. Index 4 is removed for the silent case
// and put back before the scan, while 2 stays refused and 3 keeps answering with the wrong
// command.
TEST_F(Family3Commands, Command22FailuresAndScan) {
    c22[0x01] = {0x3E, 0x80};
    c22[0x04] = {0x00, 0x64};
    refused.insert(0x02);
    wrongCommand.insert(0x03);
    int32_t failures = 0;
    ASSERT_EQ(DecodeFamily3Command22(0x33B00001, 1, failures, 0, 0), 0);
    const Texts before = record();
    EXPECT_EQ(DecodeFamily3Command22(0x33B00002, 1, failures, 0, 0), 4);
    EXPECT_EQ(DecodeFamily3Command22(0x33B00003, 1, failures, 0, 0), 2);
    c22.erase(0x04);
    EXPECT_EQ(DecodeFamily3Command22(0x33B00004, 1, failures, 0, 0), 1);
    mark();
    EXPECT_EQ(DecodeFamily3Command22(0x33B00005, 1, failures, 1, 5), 2);
    // A command $14 code is unknown to the $22 table and gives 2, just like an index past its end.
    EXPECT_EQ(DecodeFamily3Command22(0x33500001, 1, failures, 1, 5), 2);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(record(), before);
    EXPECT_EQ(failures, 0);

    c22[0x04] = {0x00, 0x64};
    // Drops the counts of the single decodes above, so that the total of 4 stands for the scan
    // alone: one request per code, with no second try for the two that fail.
    requests.clear();
    const std::vector<Row> rows = scan(quorin::tables::ScanFamily3Command22);
    EXPECT_EQ(rows, (std::vector<Row>{{"867172353", "Engine Speed", "RPM", " 2000", "    16000"},
                                      {"867172356", "Injector Pulse Width #2", "uSec", "   400", "      100"}}));
    EXPECT_EQ(totalRequests(), 4u);
}

// ---------------------------------------------------------------- the simulated command-link car

TEST(Family3CommandsKxsim, SupportedScanAndPollsOfTheShippedCar) {
    kxsim::Rig rig("family3-command");
    // The empty deleters leave the opener and the clock with the rig, which is a local object. The
    // link must not use either of them once this test has returned.
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
    quorin::link::SelectedCom(1);
    ASSERT_EQ(quorin::link::SetComPort(), 3);
    // Set by the test itself, after the port is open and before GetSupported, which here has to
    // run the command-link lists.
    quorin::link::vinState().Family3CommandLink = true;

    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(quorin::services::GetSupported(&out), 3);
    const Texts all = textsOf(out);
    // Other lists add rows to this array as well, so the category is not checked row by row; the
    // first row is checked on its own below.
    const std::vector<Row> rows = rowsOf(all, false);
    VariantClear(&out);
    EXPECT_EQ(all[1], kCategory);
    std::vector<std::string> names;
    for (const Row& r : rows) names.push_back(r.name);
    // The command $14 rows come first, in list order, the command $22 rows last.
    ASSERT_GE(names.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"Ambient/battery temp sensor", "O2 sensor 1/1", "Engine Coolant Temp Sensor",
                                        "Throttle Position Sensor #1", "Battery Voltage"}));
    EXPECT_EQ(rows[0], (Row{"860880897", "Ambient/battery temp sensor", "Volts", "1.76", "       90"}));
    EXPECT_EQ(rows[4], (Row{"860880906", "Battery Voltage", "Volts", "14.02", "      227"}));
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"Engine Speed", "Injector Pulse Width #1", "Target Idle Speed",
                                        "Injector Pulse Width #2"}));
    EXPECT_EQ(rows.back().name, "Injector Pulse Width #2");
    EXPECT_EQ(rows[rows.size() - 2], (Row{"867172355", "Target Idle Speed", "RPM", "  750", "     6000"}));

    // Polls through GetM22Data in metric units.
    quorin::services::EngOrMet(kxcommon::UnitsMetric, 0x3350000A, 0, 0);
    VariantInit(&out);
    ASSERT_EQ(quorin::services::GetM22Data(&out), 0);
    Texts polled = textsOf(out);
    VariantClear(&out);
    // Guards the iterator arithmetic below. Only the first six elements, one record, are compared.
    ASSERT_GE(polled.size(), 6u);
    EXPECT_EQ(Texts(polled.begin(), polled.begin() + 6),
              (Texts{"860880906", kCategory, "Battery Voltage", "Volts", "14.02", "      227"}));
    // An index the car does not hold: a refusal of length 2, no record.
    quorin::services::EngOrMet(kxcommon::UnitsEnglish, 0x33500009, 0, 0);
    VariantInit(&out);
    EXPECT_EQ(quorin::services::GetM22Data(&out), 4);
    EXPECT_EQ(out.vt, VT_EMPTY);
    // Closes the link while the rig's port and clock still exist.
    quorin::link::Disconnect();
}

}  // namespace
