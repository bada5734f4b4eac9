// The parameter poll through its dispatch-form methods (EngOrMet, GetM22Data)
// against a scripted scan tool and vehicle in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "common/quorin_ids.h"
#include "quorin/params/records.h"
#include "quorin/services/methods.h"
#include "quorin/services/poll.h"
#include "quorin/shell/control.h"
#include "tests/quorin/link/fake_vehicle.h"
#include "tests/support/result_texts.h"

namespace {

using kxtest::Bytes;
using Record = std::vector<std::string>;  // Windows-1252 texts

// Windows-1252 holds the degree sign in one byte. It is a string of its own because a hex escape
// takes every hex digit after it: written as one literal, "\xB0C" would be a single escape and not
// a degree sign with a C.
const std::string kDeg = "\xB0";

// Elements 0 to 5 of a returned ResultArray, and that 6 to 9 stay empty.
Record recordOf(const VARIANT& v) {
    Record r;
    const std::vector<std::string> all = kxtest::textsOf(v);
    // A poll that wrote nothing also comes through here, so no texts give an empty record instead
    // of failing the size check below.
    if (all.empty()) return r;
    EXPECT_EQ(all.size(), 10u);
    for (size_t i = 0; i < all.size(); ++i) {
        if (i < 6) r.push_back(all[i]);
        else EXPECT_TRUE(all[i].empty());
    }
    return r;
}

// The result alone does not tell whether a record came back: lost communication has a non-zero
// result with a record, other failures have one without. Hence written, kept apart from result; -1
// stands until the poll has returned.
struct Polled {
    int32_t result = -1;
    bool written = false;
    Record record;
};

class PollTest : public kxtest::LinkFixture {
protected:
    // Sets up and runs one poll the way a host does: EngOrMet stores the settings, then GetM22Data
    // polls by them and fills the VARIANT passed by reference. All four settings are given on each
    // call, so none lingers from an earlier poll. The defaults make a live poll; raw matters with
    // scaleOnly.
    Polled poll(int32_t units, int32_t code, int32_t scaleOnly = 0, int32_t raw = 0) {
        quorin::methods::Args set(4);
        set[0].i = units;
        set[1].i = code;
        set[2].i = scaleOnly;
        set[3].i = raw;
        quorin::methods::EngOrMet(set);
        VARIANT out;
        VariantInit(&out);
        quorin::methods::Args get(1);
        get[0].ref = &out;
        Polled p;
        p.result = quorin::methods::GetM22Data(get).value;
        // Has to be read before VariantClear, which sets the type back to VT_EMPTY.
        p.written = out.vt != VT_EMPTY;
        p.record = recordOf(out);
        VariantClear(&out);
        return p;
    }
    // Counts what was asked of the vehicle since the last mark(). Byte 12 tells the frames apart:
    // 0x40 is a keep-alive and 0x80 the identification probe, both answered by the interface
    // itself.
    size_t requestsSent() const {
        size_t n = 0;
        for (const Bytes& f : sent()) n += f[12] != 0x40 && f[12] != 0x80;
        return n;
    }
    size_t probesSent() const {
        size_t n = 0;
        for (const Bytes& f : sent()) n += f[12] == 0x80;
        return n;
    }
};

// Every generic entry: the live reply, the raw value a scale-only poll gives for
// the same reading, and the six texts in English and in metric units.
struct GenericCase {
    // The low byte is the PID and the byte above it picks an item within the reply: 0x01100103 is
    // item 1 of PID $03, the second fuel system.
    int32_t code;
    uint8_t pid;
    Bytes data;
    // What the decoder takes out of data: both bytes for engine speed (0x2E, 0xE0 is 12000), but
    // one byte for a monitor, B (0x27) or D (0x0A) depending on which monitor it is.
    int32_t raw;
    // Category is a signed 32-bit number in decimal: engine speed's -801112064 is 0xD0400000. The
    // padding and decimals of rawText differ between entries and are compared exactly.
    std::string name, category, rawText;
    // Blanks count here too, in front (" 50") or behind ("77  "). Status items have "." for a unit
    // and the same text in both systems.
    std::string engValue, engUnit, metValue, metUnit;
};

// In B the low bits mark support and the bits four places higher mark incomplete: 0x27 supports
// bits 0 to 2 and leaves bit 1, the fuel system, incomplete. C is support and D incomplete for the
// other eight: 0x0A sets bits 1 and 3, heated catalyst and secondary air.
const Bytes kMonitors = {0x00, 0x27, 0xFF, 0x0A};  // B: 3 supported, fuel test incomplete; D: 0x0A
// One byte for each system: 2 reads as "CL - 1" for the first, 4 as "OL - 2" for the second.
const Bytes kFuelSystems = {0x02, 0x04};

// Values follow from the raw number by the usual scales. Coolant 90 is 90 - 40 = 50 C, or 122 F;
// trim 144 is (144 - 128) * 100 / 128 = 12.5 %; timing 150 is 150 / 2 - 64 = 11.0 degrees; engine
// speed 12000 / 4 is 3000.0 RPM.
const std::vector<GenericCase> kGeneric = {
    {0x01100004, 0x04, {0x80}, 128, "Calculated Load Value", "-2143289344", "      128", "50.20", "%", "50.20", "%"},
    {0x01100005, 0x05, {0x5A}, 90, "Engine Coolant Temp", "-1610612736", "     90", "122", kDeg + "F", " 50", kDeg + "C"},
    {0x01100006, 0x06, {0x90}, 144, "STerm Fuel Trim B1", "-1073741824", "      144", "12.5", "%", "12.5", "%"},
    {0x01100007, 0x07, {0x70}, 112, "LTerm Fuel Trim B1", "-1073741824", "      112", "-12.5", "%", "-12.5", "%"},
    {0x01100008, 0x08, {0x80}, 128, "STerm Fuel Trim B2", "-1073741824", "      128", " 0.0", "%", " 0.0", "%"},
    {0x01100009, 0x09, {0x81}, 129, "LTerm Fuel Trim B2", "-1073741824", "      129", " 0.8", "%", " 0.8", "%"},
    {0x0110000A, 0x0A, {100}, 100, "Fuel Pressure", "-1073741824", "      100", "43.5", "psig", "300.0", "kPaG"},
    {0x0110000B, 0x0B, {101}, 101, "MAP", "-1073741824", "      101", "29.8", "Hg", "101.0", "kPaA"},
    {0x0110000C, 0x0C, {0x2E, 0xE0}, 12000, "Engine Speed", "-801112064", "    12000", "3000.0", "RPM", "3000.0", "RPM"},
    {0x0110000D, 0x0D, {100}, 100, "Vehicle Speed", "-262144001", "      100", " 62", "MPH", "100", "km/h"},
    {0x0110000E, 0x0E, {150}, 150, "Ignition Timing Advance", "-1879048192", "      150", "11.0", kDeg, "11.0", kDeg},
    {0x0110000F, 0x0F, {65}, 65, "Intake Air Temp", "-1610612736", "       65", "77  ", kDeg + "F", "25  ", kDeg + "C"},
    {0x01100010, 0x10, {0x01, 0x2C}, 300, "MAF Air Flow Rate", "-1073741824", "      300", "0.40", "lb/min", "3.00", "gm/s"},
    {0x01100011, 0x11, {51}, 51, "Throttle Position Angle", "-1073741824", "       51", "20.0", "%", "20.0", "%"},
    {0x01100014, 0x14, {100}, 100, "O2 Sensor - B1S1", "-1073741824", "      100", "0.500", "Volts", "0.500", "Volts"},
    {0x01100015, 0x15, {200}, 200, "O2 Sensor - B1S2", "-1073741824", "      200", "1.000", "Volts", "1.000", "Volts"},
    {0x01100016, 0x16, {1}, 1, "O2 Sensor - B1S3", "-1073741824", "        1", "0.005", "Volts", "0.005", "Volts"},
    {0x01100017, 0x17, {90}, 90, "O2 Sensor - B1S4", "-1073741824", "       90", "0.450", "Volts", "0.450", "Volts"},
    {0x01100018, 0x18, {0}, 0, "O2 Sensor - B2S1", "-1073741824", "        0", "0.000", "Volts", "0.000", "Volts"},
    {0x01100019, 0x19, {255}, 255, "O2 Sensor - B2S2", "-1073741824", "      255", "1.275", "Volts", "1.275", "Volts"},
    {0x0110001A, 0x1A, {10}, 10, "O2 Sensor - B2S3", "-1073741824", "       10", "0.050", "Volts", "0.050", "Volts"},
    {0x0110001B, 0x1B, {20}, 20, "O2 Sensor - B2S4", "-1073741824", "       20", "0.100", "Volts", "0.100", "Volts"},
    {0x01100001, 0x01, kMonitors, 0x27, "Comprehensive Comp", "-2130706432", "39.000000", "Complete", ".", "Complete", "."},
    {0x01100101, 0x01, kMonitors, 0x27, "Fuel System Test", "-2130706432", "       39", "Incomplete", ".", "Incomplete", "."},
    {0x01100201, 0x01, kMonitors, 0x27, "Misfire Test", "-2130706432", "       39", "Complete", ".", "Complete", "."},
    {0x01100301, 0x01, kMonitors, 0x0A, "EGR System Test", "-2130706432", "       10", "Complete", ".", "Complete", "."},
    {0x01100401, 0x01, kMonitors, 0x0A, "O2 Heater Test", "-2130706432", "       10", "Complete", ".", "Complete", "."},
    {0x01100501, 0x01, kMonitors, 0x0A, "O2 Sensor Test", "-2130706432", "       10", "Complete", ".", "Complete", "."},
    {0x01100601, 0x01, kMonitors, 0x0A, "A/C System Test", "-2130706432", "       10", "Complete", ".", "Complete", "."},
    {0x01100701, 0x01, kMonitors, 0x0A, "Secondary Air Sys Test", "-2130706432", "       10", "Incomplete", ".", "Incomplete", "."},
    {0x01100801, 0x01, kMonitors, 0x0A, "EVAP System Test", "-2130706432", "       10", "Complete", ".", "Complete", "."},
    {0x01100901, 0x01, kMonitors, 0x0A, "Heated Catalyst Test", "-2130706432", "       10", "Incomplete", ".", "Incomplete", "."},
    {0x01100A01, 0x01, kMonitors, 0x0A, "Catalyst Test", "-2130706432", "       10", "Complete", ".", "Complete", "."},
    {0x01100003, 0x03, kFuelSystems, 2, "Fuel System 1", "-1073741824", "        2", "CL - 1", ".", "CL - 1", "."},
    {0x01100103, 0x03, kFuelSystems, 4, "Fuel System 2", "-1073741824", "        4", "OL - 2", ".", "OL - 2", "."},
    {0x01100012, 0x12, {4}, 4, "Command Sec Air Status", "-2013265920", "        4", "Atmos_Off", ".", "Atmos_Off", "."},
    {0x0110001C, 0x1C, {1}, 1, "OBD System", "-2013265920", "1.000000", "OBDII_CA", ".", "OBDII_CA", "."},
    {0x0110001E, 0x1E, {1}, 1, "Auxiliary Input Status", "-2080374784", "1.000000", "PTO-Active", ".", "PTO-Active", "."},
};

TEST_F(PollTest, EveryGenericEntryLiveAndScaleOnlyInBothUnitSystems) {
    // Catches an entry lost from the table; the number has to change together with it.
    ASSERT_EQ(kGeneric.size(), 38u);
    for (const GenericCase& c : kGeneric) {
        vehicle.mode01[c.pid] = c.data;
        for (int units : {1, 0}) {
            // Element order of the record: code, category, name, unit, value, raw text. The unit
            // comes before the value, the reverse of the fields in GenericCase.
            const Record expected = {std::to_string(c.code), c.category, c.name,
                                     units ? c.engUnit : c.metUnit, units ? c.engValue : c.metValue, c.rawText};
            mark();
            Polled live = poll(units, c.code);
            EXPECT_EQ(live.result, 0) << c.name;
            EXPECT_EQ(live.record, expected) << c.name << " live, units " << units;
            // Exactly one: a retry or a bitmap request ahead of the reading would show up here.
            EXPECT_EQ(requestsSent(), 1u) << c.name;

            mark();
            Polled scaled = poll(units, c.code, 1, c.raw);
            EXPECT_EQ(scaled.result, 0) << c.name;
            EXPECT_EQ(scaled.record, expected) << c.name << " scale-only, units " << units;
            // Looks at all frames, not just requests: scaling a given raw value sends no
            // keep-alive or probe either.
            EXPECT_TRUE(sent().empty()) << c.name;
        }
    }
}

TEST_F(PollTest, ComputedParametersLiveAndScaleOnly) {
    // The speed code is recorded by the first live engine speed read; the torque
    // code as an enhanced decoder records it.
    vehicle.mode01[0x0C] = {0x2E, 0xE0};                  // 3000 rpm
    // Keyed by the low 16 bits of the torque code set below, 0x01E019FC.
    vehicle.mode22[0x19FC] = {200};                       // raw 200
    ASSERT_EQ(poll(1, 0x0110000C).result, 0);
    EXPECT_EQ(quorin::params::paramState().EngineSpeedCode, 0x0110000C);
    quorin::params::paramState().EngineTorqueCode = 0x01E019FC;

    mark();
    // The raw value is speed times torque, 3000 * 200 = 600000, and horsepower is that over 5252:
    // 114.2.
    EXPECT_EQ(poll(1, 1).record, (Record{"1", "-2143289344", "Engine Power", "HP", "114.2", "   600000"}));
    // Speed first, then torque.
    ASSERT_EQ(requestsSent(), 2u);
    // Byte 4 is the service and the identifier starts at byte 5. A service $22 identifier takes
    // two bytes, high byte first.
    EXPECT_EQ(sent()[0][5], 0x0C);
    EXPECT_EQ(sent()[1][4], 0x22);
    EXPECT_EQ(sent()[1][5], 0x19);
    EXPECT_EQ(sent()[1][6], 0xFC);
    // Live metric polls convert the torque before multiplying: 200 lb-ft is 271.16 Nm, times 3000
    // gives 813491, and over 9549 that is 85.2 kW.
    EXPECT_EQ(poll(0, 1).record, (Record{"1", "-2143289344", "Engine Power", "kW", "85.2", "   813491"}));

    // Code 1 belongs to no family, so the result must be the same under each of them.
    for (int family : {1, 2, 3}) {
        quorin::link::state().ProtocolFamily = family;
        mark();
        Polled p = poll(1, 1, 1, 600000);
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.record, (Record{"1", "-2143289344", "Engine Power", "HP", "114.2", "   600000"}));
        // A scale-only raw value counts as already being in the chosen units: 600000 / 9549 is
        // 62.8, not the 85.2 of the live poll, where the torque was converted first.
        EXPECT_EQ(poll(0, 1, 1, 600000).record[4], "62.8");
        EXPECT_TRUE(sent().empty());
    }
    // The family is shared link state; the rest of the test runs in family 1 again.
    quorin::link::state().ProtocolFamily = 1;

    // The raw value is seconds since midnight: 3661 is 1 h, 1 min and 1 s. The next line takes the
    // last second of the day, 86399.
    EXPECT_EQ(poll(1, 2, 1, 3661).record, (Record{"2", "0", "Current Time", ".", "01:01:01", "     3661"}));
    EXPECT_EQ(poll(0, 2, 1, 86399).record[4], "23:59:59");
    clock->setTimeOfDay({13, 5, 9});
    mark();
    // A live time poll reads the link's clock and not the car: 13 * 3600 + 5 * 60 + 9 = 47109.
    EXPECT_EQ(poll(1, 2).record, (Record{"2", "0", "Current Time", ".", "13:05:09", "    47109"}));
    EXPECT_TRUE(sent().empty());
}

// Only the speed code is known here. Power needs both codes, and the poll must fail before it asks
// for speed; the result must not be 1, which would mean lost communication.
TEST_F(PollTest, EnginePowerWithoutRecordedCodesIsAFailedPoll) {
    quorin::params::paramState().EngineSpeedCode = 0x0110000C;
    Polled p = poll(1, 1);
    EXPECT_NE(p.result, 0);
    EXPECT_NE(p.result, 1);
    EXPECT_FALSE(p.written);
    EXPECT_TRUE(sent().empty());
}

TEST_F(PollTest, LostCommunicationGivesThe999Record) {
    const Record lost = {"999", "999", "Lost Communication From Korvexa", "999", "999", "999"};
    // Family 2 is the telling pass: the scripted interface identifies itself as family 1, so the
    // value found after the poll can only come from the probe.
    for (int family : {1, 2}) {
        quorin::link::state().ProtocolFamily = family;
        mark();
        Polled p = poll(1, 0x0110000D);  // the vehicle does not answer
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.record, lost);
        EXPECT_EQ(probesSent(), 1u);
        EXPECT_EQ(sent().back()[12], 0x80);  // the probe comes after the requests
        EXPECT_EQ(quorin::link::state().ProtocolFamily, 1);  // re-read from the interface
    }
}

TEST_F(PollTest, FailedPollsWriteNothing) {
    // A refusal is still an answer, so the poll ends with 2 and not with the 1 of a silent car.
    vehicle.mode01Negative[0x0D] = 0x12;
    vehicle.mode01[0x03] = {0x02, 0x00};  // no second fuel system
    // Support is in C and completeness in D, so a decoder that looked at D alone would report
    // these monitors as incomplete instead of failing.
    vehicle.mode01[0x01] = {0x00, 0x00, 0x00, 0xFF};  // no monitor supported, all incomplete
    struct Case {
        int family;
        int32_t code;
        int32_t result;
    };
    // Result 2 means that no table or reply gave a reading, 1 that the car stayed silent. Outside
    // group 1 a silent car leaves the VARIANT untouched, unlike the "999" record of the test
    // above.
    const std::vector<Case> cases = {
        {1, 0x0110000D, 2},  // negative reply: goes on to the enhanced table, which does not know it
        {1, 0x01100103, 2},
        {1, 0x01100301, 2},
        {1, 0x01100013, 2},  // generic code outside the table
        {1, 0x01E00009, 2},  // enhanced codes that no table holds: not supported
        {1, 0x01F00414, 2},  // a data-packet code that the packet table does not hold
        {2, 0x12E00012, 2},  // a family 2 code that neither range holds
        {3, 0x33500001, 1},  // family 3 commands the car does not answer: a time-out, no record
        {3, 0x33F0000C, 1},  // family 3 generic codes the car does not answer: a time-out,
        {3, 0x2310000C, 1},  // and no lost-communication record in the family 3 group
        {3, 0x33B00001, 1},
        {2, 0x33500001, 1},  // the family 2 group and a code whose top is not 1
        {0, 0x40000000, 2},  // no group at all
    };
    for (const Case& c : cases) {
        quorin::link::state().ProtocolFamily = c.family;
        Polled p = poll(1, c.code);
        EXPECT_EQ(p.result, c.result) << std::hex << c.code;
        EXPECT_FALSE(p.written) << std::hex << c.code;
    }
    // Fuel System 1 still decodes from the same reply.
    quorin::link::state().ProtocolFamily = 1;
    EXPECT_EQ(poll(1, 0x01100003).record[4], "CL - 1");
}

// pollGroup picks the decoder group from the connected family and the code together; 0 means that
// no group takes the code.
TEST_F(PollTest, GroupsByFamilyAndCode) {
    using quorin::services::pollGroup;
    struct Case {
        int family;
        uint32_t code;
        int group;
    };
    // The cases fix which side wins. Family 1 gives group 1 even for 0x33500001, and a code with
    // top digit 0 gives group 1 even in family 3. 0x12E0000C stays in group 2 under family 3,
    // while 0x12500000 goes by the family: group 3 in family 3, none in family 0.
    const std::vector<Case> cases = {
        {1, 0x12E0000C, 1}, {1, 0x33500001, 1}, {2, 0x0110000C, 1}, {3, 0x00000001, 1},
        {0, 0x01E00004, 1}, {0, 0x12E0000C, 2}, {0, 0x12E10011, 2}, {2, 0x33500001, 2},
        {0, 0x33500001, 3}, {0, 0x2310000C, 3}, {3, 0x12E0000C, 2}, {3, 0x12500000, 3}, {0, 0x13500000, 3},
        {0, 0x12500000, 0}, {0, 0x40000000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(pollGroup(c.family, c.code), c.group) << std::hex << c.code;
}

TEST_F(PollTest, ScanModeIsClearedByEveryPollAndByScaleOnlySettings) {
    auto& st = quorin::params::paramState();
    st.ScanMode = true;
    quorin::methods::Args set(4);
    set[1].i = 0x0110000C;
    quorin::methods::EngOrMet(set);  // live settings leave it
    EXPECT_TRUE(st.ScanMode);
    set[2].i = 0x101;                // only the low byte counts
    quorin::methods::EngOrMet(set);
    EXPECT_FALSE(st.ScanMode);
    EXPECT_EQ(quorin::services::pollSettings().PollScaleOnly, 1);

    // Set again because live settings do not clear it: the clearing seen below is done by the poll
    // itself.
    st.ScanMode = true;
    vehicle.mode01[0x0C] = {0x2E, 0xE0};
    mark();
    EXPECT_EQ(poll(1, 0x0110000C).result, 0);
    EXPECT_FALSE(st.ScanMode);
    EXPECT_EQ(requestsSent(), 1u);  // no bitmap request: not a scan
    // The index stands just past the one record written, six elements from 0.
    EXPECT_EQ(st.RecordWriteIndex, 6);
}

TEST_F(PollTest, ThroughTheControlsDispatchInterface) {
    kxauto::DispatchClient control(new quorin::shell::CQuorinCtrl());
    using namespace quorin_ids;
    // Metric, scale-only, raw 40: 40 - 40 = 0 C, the "  0" expected below.
    ASSERT_EQ(control.call(DISPID_EngOrMet, {kxauto::argI4(0), kxauto::argI4(0x01100005), kxauto::argI4(1),
                                             kxauto::argI4(40)}),
              S_OK);
    VARIANT out;
    VariantInit(&out);
    // Two VARIANTs with separate jobs: out receives the record by reference, result the method's
    // return value as a VT_I4.
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(control.call(DISPID_GetM22Data, {kxauto::byref(out)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);
    EXPECT_EQ(recordOf(out), (Record{"17825797", "-1610612736", "Engine Coolant Temp", kDeg + "C", "  0", "     40"}));
    // The unit reaches the host as UTF-16 with the degree sign U+00B0.
    int32_t i = 3;
    BSTR unit = nullptr;
    // SafeArrayGetElement hands out a copy of the string, which the caller has to free apart from
    // the array that VariantClear releases.
    SafeArrayGetElement(out.parray, &i, &unit);
    EXPECT_EQ(kxauto::bstrText(unit), u"\u00B0C");
    SysFreeString(unit);
    VariantClear(&out);
    EXPECT_TRUE(sent().empty());
}

}  // namespace
