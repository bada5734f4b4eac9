// The supported-parameter scan and the module information text, in virtual
// time: which lists GetSupported runs for each family and probe answer (with
// stand-ins for lists no vehicle here can feed), what reaches the host, the
// module information read from a family 3 vehicle, and a scan of the simulated
// default car through the control's dispatch interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/link.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "quorin/services/dtc.h"
#include "quorin/services/methods.h"
#include "quorin/services/poll.h"
#include "quorin/services/supported.h"
#include "quorin/services/vin.h"
#include "quorin/shell/control.h"
#include "quorin/shell/module.h"
#include "tests/quorin/link/fake_vehicle.h"
#include "tests/support/result_texts.h"
#include "tools/kxsim/rig.h"

namespace {

using kxtest::Bytes;
using Texts = std::vector<std::string>;  // Windows-1252
using quorin::params::paramState;
using quorin::link::moduleInfoText;
using quorin::services::supportedScanCalls;

using kxtest::textsOf;

// The names (element 2) of the records in a scan's array, which must follow
// each other from element 0 with only empty elements after them.
Texts namesOf(const Texts& all) {
    Texts names;
    size_t i = 0;
    for (; i + 6 <= all.size() && !all[i].empty(); i += 6) names.push_back(all[i + 2]);
    for (; i < all.size(); ++i) EXPECT_EQ(all[i], "") << "element " << i;
    return names;
}

// A VARIANT the host has not given anything: a call that must not write it leaves it so.
VARIANT untouched() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 4711;
    return v;
}

bool isUntouched(const VARIANT& v) { return v.vt == VT_I4 && v.lVal == 4711; }

// ---------------------------------------------------------------- stand-in lists

// What the stand-ins saw, in order, and how each answers.
std::vector<std::string> g_calls;
std::map<std::string, int> g_emits;  // records a stand-in list appends
int32_t g_probe22 = 2, g_probePacket = 2;
bool g_moduleInfoWhole = true;
VARIANT* g_target = nullptr;

// A list that appends `g_emits[name]` records the way every list does: one
// decode each, RecordWriteIndex += 6, then the emitter.
void runList(const char* name, SAFEARRAY* array, VARIANT* target) {
    g_calls.push_back(name);
    EXPECT_EQ(array, quorin::link::lastResultArray()) << name;
    EXPECT_EQ(target, g_target) << name;
    for (int k = 0; k < g_emits[name]; ++k) {
        ++paramState().DecodedCount;
        quorin::params::setRecord("7", "-2147483648", std::string(name) + " " + std::to_string(k), ".", "1", "1");
        paramState().RecordWriteIndex += 6;
        quorin::params::EmitParameterRecord(array, target, paramState().RecordWriteIndex);
    }
}

template <const char* Name, typename R, typename... More>
R standIn(SAFEARRAY* array, VARIANT* target, More...) {
    runList(Name, array, target);
    if constexpr (!std::is_void_v<R>) return R{};
}

template <const char* Name, typename R, typename... More>
void install(R (*&slot)(SAFEARRAY*, VARIANT*, More...)) {
    slot = &standIn<Name, R, More...>;
}

std::string probeText(const char* name, int32_t code, int32_t units, int scaleOnly, float raw) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s(%08X,%d,%d,%g)", name, unsigned(code), units, scaleOnly, double(raw));
    return buf;
}

int32_t probe22(kxcommon::ParameterCode code, int32_t units, int32_t&, uint8_t scaleOnly, float raw) {
    g_calls.push_back(probeText("probe22", code, units, scaleOnly, raw));
    if (g_probe22 == 0) ++paramState().DecodedCount;
    return g_probe22;
}

int32_t probePacket(kxcommon::ParameterCode code, int32_t units, int32_t&, uint8_t scaleOnly, float raw) {
    g_calls.push_back(probeText("probePacket", code, units, scaleOnly, raw));
    if (g_probePacket == 0) ++paramState().DecodedCount;
    return g_probePacket;
}

bool moduleInfo() {
    g_calls.push_back("ReadModuleInfoFamily3");
    return g_moduleInfoWhole;
}

constexpr char kMode01[] = "ScanMode01", kF1M22[] = "ScanFamily1Mode22", kF1Packet[] = "ScanFamily1DataPacket",
               kF2M22[] = "ScanFamily2Mode22", kComputed[] = "ScanComputed", kF3M01[] = "ScanFamily3Mode01",
               kF3C14[] = "ScanFamily3Command14", kF3C36[] = "ScanFamily3Command36",
               kF3C22[] = "ScanFamily3Command22";

// The stand-ins in place of the real lists and probes, with nothing seen yet.
void installStandIns() {
    g_calls.clear();
    g_emits.clear();
    auto& c = supportedScanCalls();
    install<kMode01>(c.ScanMode01);
    install<kF1M22>(c.ScanFamily1Mode22);
    install<kF1Packet>(c.ScanFamily1DataPacket);
    install<kF2M22>(c.ScanFamily2Mode22);
    install<kComputed>(c.ScanComputed);
    install<kF3M01>(c.ScanFamily3Mode01);
    install<kF3C14>(c.ScanFamily3Command14);
    install<kF3C36>(c.ScanFamily3Command36);
    install<kF3C22>(c.ScanFamily3Command22);
    c.DecodeFamily1Mode22 = probe22;
    c.DecodeFamily1DataPacket = probePacket;
    c.ReadModuleInfoFamily3 = moduleInfo;
    g_moduleInfoWhole = true;
}

const std::string kProbe22 = "probe22(01E00004,1,0,0)";
const std::string kProbePacket = "probePacket(01F10003,1,0,0)";
const std::string kModuleInfo = "ReadModuleInfoFamily3";

struct SequenceCase {
    const char* what;
    int32_t family;
    bool commandLink;
    int32_t probe22, probePacket;  // what the probes give (the module information: whole unless 9)
    int32_t decodedBefore;         // decodes earlier in the process
    std::map<std::string, int> emits;
    std::vector<std::string> calls;
    int32_t result;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.what; }

class SupportedSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SupportedSequence, RunsTheFamilysListsAndHandsOverWhatTheyFound) {
    const SequenceCase& c = GetParam();
    installStandIns();
    quorin::link::state().ProtocolFamily = c.family;
    quorin::link::vinState().Family3CommandLink = c.commandLink;
    paramState().DecodedCount = c.decodedBefore;
    paramState().RecordWriteIndex = 42;
    paramState().ScanMode = false;
    g_probe22 = c.probe22;
    g_probePacket = c.probePacket;
    g_moduleInfoWhole = c.probe22 != 9;
    g_emits = c.emits;
    VARIANT out = untouched();
    g_target = &out;

    EXPECT_EQ(quorin::services::GetSupported(&out), c.result);
    EXPECT_EQ(g_calls, c.calls);
    int total = 0;
    for (const auto& [name, n] : c.emits) {
        bool ran = std::find(c.calls.begin(), c.calls.end(), name) != c.calls.end();
        total += ran ? n : 0;
    }
    EXPECT_EQ(paramState().RecordWriteIndex, 6 * total);
    EXPECT_TRUE(paramState().ScanMode);  // set at the start; only the real generic scans clear it
    if (total == 0) {
        EXPECT_TRUE(isUntouched(out));
    } else {
        Texts all = textsOf(out);
        ASSERT_EQ(all.size(), size_t(kxcommon::ResultSizeGetSupported));
        EXPECT_EQ(namesOf(all).size(), size_t(total));
        VariantClear(&out);
    }
}

const std::vector<std::string> kFamily1Full = {kMode01, kProbe22, kF1M22, kProbePacket, kF1Packet, kComputed};

INSTANTIATE_TEST_SUITE_P(
    Families, SupportedSequence,
    ::testing::Values(
        SequenceCase{"family0", 0, false, 2, 2, 0, {}, {}, 0},
        SequenceCase{"family7", 7, true, 2, 2, 0, {{kMode01, 3}}, {}, 0},
        // Service $22 refused (0x11) or unanswered: no $22 list and no test of
        // the decode count, though it is far below 10; the packet probe still runs.
        SequenceCase{"f1_m22_refused", 1, false, 3, 2, 0, {{kComputed, 1}},
                     {kMode01, kProbe22, kProbePacket, kF1Packet, kComputed}, 1},
        SequenceCase{"f1_nothing_answers", 1, false, 1, 1, 0, {}, {kMode01, kProbe22, kProbePacket, kComputed}, 1},
        SequenceCase{"f1_packets_refused", 1, false, 0, 3, 20, {}, {kMode01, kProbe22, kF1M22, kProbePacket, kComputed}, 1},
        // First connection: 4 generic records, the probe and 3 service $22
        // records make 8 decodes: too few, nothing follows the $22 list.
        SequenceCase{"f1_too_few", 1, false, 0, 0, 0, {{kMode01, 4}, {kF1M22, 3}, {kF1Packet, 5}, {kComputed, 2}},
                     {kMode01, kProbe22, kF1M22}, 9},
        // A probe answered "not supported" (2) still runs the list.
        SequenceCase{"f1_too_few_nothing_found", 1, false, 2, 2, 0, {}, {kMode01, kProbe22, kF1M22}, 9},
        // Exactly 10 decodes are enough.
        SequenceCase{"f1_exactly_ten", 1, false, 0, 0, 0, {{kMode01, 6}, {kF1M22, 3}, {kF1Packet, 2}, {kComputed, 1}},
                     kFamily1Full, 1},
        // A later connection of the process: earlier decodes count too.
        SequenceCase{"f1_later_connection", 1, false, 2, 2, 30, {{kComputed, 1}}, kFamily1Full, 1},
        SequenceCase{"family2", 2, false, 2, 2, 0, {{kMode01, 2}, {kF2M22, 2}, {kComputed, 2}},
                     {kMode01, kF2M22, kComputed}, 2},
        SequenceCase{"family3_plain", 3, false, 2, 2, 0, {{kF3M01, 5}}, {kF3M01}, 3},
        SequenceCase{"family3_command_link", 3, true, 2, 2, 0, {{kF3C14, 1}, {kF3C36, 1}, {kF3C22, 1}},
                     {kModuleInfo, kF3C14, kF3C36, kF3C22}, 3},
        // Module information that did not come whole: no table is scanned on it.
        SequenceCase{"family3_module_info_not_whole", 3, true, 9, 2, 0, {{kF3C14, 1}, {kF3C36, 1}, {kF3C22, 1}},
                     {kModuleInfo}, 9}),
    [](const ::testing::TestParamInfo<SequenceCase>& i) { return std::string(i.param.what); });

// Up to 500 whole records: the 501st is dropped while the scan counts on.
TEST(SupportedArray, HoldsFiveHundredWholeRecords) {
    installStandIns();
    quorin::link::state().ProtocolFamily = 2;
    g_emits = {{kMode01, 300}, {kF2M22, 201}};
    VARIANT out = untouched();
    g_target = &out;
    EXPECT_EQ(quorin::services::GetSupported(&out), 2);
    EXPECT_EQ(paramState().RecordWriteIndex, 6 * 501);
    Texts all = textsOf(out);
    ASSERT_EQ(all.size(), 3000u);
    Texts names = namesOf(all);
    ASSERT_EQ(names.size(), 500u);
    EXPECT_EQ(names.back(), "ScanFamily2Mode22 199");
    VariantClear(&out);
}

// ---------------------------------------------------------------- against a vehicle

class SupportedVehicle : public kxtest::LinkFixture {
protected:
    // A family 1 car with four generic parameters, no monitors, and the
    // service $22 parameter of the probe.
    void SetUp() override {
        vehicle.mode01[0x00] = {0x18, 0x18, 0x00, 0x00};  // $04, $05, $0C, $0D
        vehicle.mode01[0x04] = {100};
        vehicle.mode01[0x05] = {120};
        vehicle.mode01[0x0C] = {0x2E, 0xE0};
        vehicle.mode01[0x0D] = {50};
        vehicle.mode22[0x0004] = {100};  // the service $22 probe's parameter answers
        kxtest::LinkFixture::SetUp();
    }
};

TEST_F(SupportedVehicle, PlaybackFamilyScansNothing) {
    quorin::link::PlayBack(1);
    const int32_t decoded = paramState().DecodedCount;
    const int purges = port->purgeCount();
    VARIANT out = untouched();
    EXPECT_EQ(quorin::services::GetSupported(&out), 0);
    EXPECT_TRUE(isUntouched(out));
    EXPECT_TRUE(sent().empty());
    ASSERT_EQ(port->purgeCount(), purges + 1);
    EXPECT_EQ(port->purges().back(), (kxserial::TestPort::Purge{true, true}));
    EXPECT_EQ(paramState().DecodedCount, decoded);
    EXPECT_EQ(paramState().RecordWriteIndex, 0);
    EXPECT_TRUE(paramState().ScanMode);
}

// First connection of the process: the service $22 probe answers, so its list
// runs; four generic decodes and what the enhanced list finds are too few, and
// no computed record follows.
TEST_F(SupportedVehicle, TooFewDecodesOnTheFirstConnectionGiveNine) {
    VARIANT out = untouched();
    EXPECT_EQ(quorin::services::GetSupported(&out), quorin::services::kSupportedNoCatalogue);
    // The last record is the enhanced list's 0x01E00004, which the car answers.
    EXPECT_EQ(namesOf(textsOf(out)), (Texts{"Calculated Load Value", "Engine Coolant Temp", "Engine Speed",
                                            "Vehicle Speed", "Calculated Load Value"}));
    EXPECT_FALSE(paramState().ScanMode);  // the generic scan cleared it
    VariantClear(&out);

    // A second connection of the same process has enough decodes behind it:
    // the scan goes on to the computed parameters.
    paramState().DecodedCount = 10;
    VARIANT again = untouched();
    EXPECT_EQ(quorin::services::GetSupported(&again), 1);
    EXPECT_EQ(namesOf(textsOf(again)), (Texts{"Calculated Load Value", "Engine Coolant Temp", "Engine Speed",
                                              "Vehicle Speed", "Calculated Load Value", "Current Time"}));
    VariantClear(&again);
}

// No answer at all in family 1: the array holds only what the computed scan
// builds without the vehicle.
TEST_F(SupportedVehicle, SilentCarGivesOnlyTheCurrentTime) {
    vehicle.mode01.clear();
    vehicle.answersBitmap = false;
    auto& c = supportedScanCalls();
    c.DecodeFamily1Mode22 = [](kxcommon::ParameterCode, int32_t, int32_t&, uint8_t, float) { return 1; };
    c.DecodeFamily1DataPacket = [](kxcommon::ParameterCode, int32_t, int32_t&, uint8_t, float) { return 1; };
    VARIANT out = untouched();
    EXPECT_EQ(quorin::services::GetSupported(&out), 1);
    EXPECT_EQ(namesOf(textsOf(out)), (Texts{"Current Time"}));
    VariantClear(&out);
}

// The computed scan follows a pending scale-only poll: Engine Power decodes
// without recorded codes and the time is that of the poll's raw value.
TEST_F(SupportedVehicle, ComputedScanTakesThePendingScaleOnlyPoll) {
    vehicle.mode01.clear();
    vehicle.answersBitmap = false;
    auto& c = supportedScanCalls();
    c.DecodeFamily1Mode22 = [](kxcommon::ParameterCode, int32_t, int32_t&, uint8_t, float) { return 1; };
    c.DecodeFamily1DataPacket = [](kxcommon::ParameterCode, int32_t, int32_t&, uint8_t, float) { return 1; };
    quorin::services::EngOrMet(1, 2, 1, 3661);
    VARIANT out = untouched();
    EXPECT_EQ(quorin::services::GetSupported(&out), 1);
    const Texts all = textsOf(out);
    EXPECT_EQ(namesOf(all), (Texts{"Engine Power", "Current Time"}));
    ASSERT_GE(all.size(), 12u);
    EXPECT_EQ(all[10], "01:01:01");
    VariantClear(&out);
}

// ---------------------------------------------------------------- module information

const Bytes kModuleInfoRequest = {0x01, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04};

class ModuleInfoVehicle : public kxtest::LinkFixture {
protected:
    void SetUp() override {
        vehicle.family = 3;
        // Command $2A i answers 0x40 + i in byte 3, but as `odd` says for one index.
        vehicle.custom = [this](kxserial::TestPort& p, const Bytes& w) {
            if (w[1] != 0x2A || w[12] != 0x07) return false;
            const uint64_t at = p.clock().nowMs() + 20;
            if (w[2] == oddIndex && oddTimes != 0) {
                if (oddTimes > 0) --oddTimes;
                if (odd == Odd::Refused) p.arrive(kxtest::replyFrame({0x2A, w[2]}), at);
                if (odd == Odd::OtherIndex) p.arrive(kxtest::replyFrame({0x2A, uint8_t(w[2] - 1), 0x11}), at);
                return true;
            }
            p.arrive(kxtest::replyFrame({0x2A, w[2], uint8_t(0x40 + w[2])}), at);
            return true;
        };
        kxtest::LinkFixture::SetUp();
        quorin::link::vinState().Family3CommandLink = true;
    }
    enum class Odd { Silent, Refused, OtherIndex };
    Odd odd = Odd::Silent;
    uint8_t oddIndex = 0;
    int oddTimes = 0;  // -1: always
};

// Each byte is the reply to its own request. A request whose reply does not
// come (a time-out, or a reply to another index) is asked once more; a byte
// still not answered, or refused, ends the text there and the scan gives no
// catalogue: the command tables are not read on information that is not
// the vehicle's.
TEST_F(ModuleInfoVehicle, ARequestWithoutItsReplyIsAskedOnceMore) {
    const struct {
        const char* what;
        Odd odd;
        int times;
        int32_t result;
        size_t requestsOfByte5;
        bool whole;
    } cases[] = {
        {"one reply lost", Odd::Silent, 1, 3, 2, true},
        {"one reply to another index", Odd::OtherIndex, 1, 3, 2, true},
        {"silent", Odd::Silent, -1, quorin::services::kSupportedNoCatalogue, 2, false},
        {"replies to another index", Odd::OtherIndex, -1, quorin::services::kSupportedNoCatalogue, 2, false},
        {"refused", Odd::Refused, -1, quorin::services::kSupportedNoCatalogue, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        quorin::link::vinState().Family3CommandLink = true;
        odd = c.odd;
        oddIndex = 5;
        oddTimes = c.times;
        mark();
        VARIANT out = untouched();
        EXPECT_EQ(quorin::services::GetSupported(&out), c.result);
        VariantClear(&out);

        size_t byte5 = 0, commands = 0;
        for (const Bytes& f : sent()) {
            if (f[1] == 0x2A && f[2] == 5) ++byte5;
            if (f[1] == 0x14 || f[1] == 0x22 || f[1] == 0x36) ++commands;
        }
        EXPECT_EQ(byte5, c.requestsOfByte5);
        EXPECT_EQ(commands > 0, c.whole);
        const auto* text = reinterpret_cast<const uint8_t*>(moduleInfoText());
        EXPECT_EQ(text[0], 150);
        for (int i = 1; i < 32; ++i) EXPECT_EQ(text[i], c.whole || i < 5 ? 0x40 + i : 0) << i;
        if (!c.whole) {
            // The text the host gets ends there.
            VARIANT info;
            VariantInit(&info);
            quorin::services::GetModuleInfo(&info);
            EXPECT_EQ(textsOf(info), (Texts{"\x96" "ABCD"}));
            VariantClear(&info);
        }
    }
}

// The requests, one per byte.
TEST_F(ModuleInfoVehicle, OneRequestPerByteAfterCharacter150) {
    VARIANT out = untouched();
    EXPECT_EQ(quorin::services::GetSupported(&out), 3);
    EXPECT_TRUE(isUntouched(out));  // the command lists found nothing
    std::vector<Bytes> expected;
    for (int i = 1; i <= 31; ++i) {
        Bytes f = kModuleInfoRequest;
        f[2] = uint8_t(i);
        expected.push_back(f);
    }
    std::vector<Bytes> moduleRequests;
    for (const Bytes& f : sent())
        if (f.size() == 15 && f[1] == 0x2A) moduleRequests.push_back(f);
    EXPECT_EQ(moduleRequests, expected);
}

TEST_F(ModuleInfoVehicle, AllThirtyTwoBytesReachTheHost) {
    VARIANT out = untouched();
    EXPECT_EQ(quorin::services::GetSupported(&out), 3);
    VARIANT info;
    VariantInit(&info);
    quorin::services::GetModuleInfo(&info);
    std::string expected = "\x96";
    for (int i = 1; i <= 31; ++i) expected += char(0x40 + i);
    EXPECT_EQ(textsOf(info), (Texts{expected}));
    // Character 150 is the en dash of Windows-1252 in the host's string.
    BSTR b = nullptr;
    int32_t zero = 0;
    SafeArrayGetElement(info.parray, &zero, &b);
    EXPECT_EQ(kxauto::bstrText(b).substr(0, 2), u"\u2013A");
    SysFreeString(b);
    VariantClear(&info);
}

TEST(ModuleInfo, FromTheHostKeepsThirtyOneCharacters) {
    using namespace quorin;
    VARIANT info;
    VariantInit(&info);
    services::GetModuleInfo(&info);  // nothing given yet
    EXPECT_EQ(textsOf(info), (Texts{""}));
    VariantClear(&info);

    methods::Args args(1);
    args[0].text = u"0123456789ABCDEFGHIJ\u00B0KLMNOPQRSTUVWXYZabc";  // 40 characters
    ASSERT_EQ(args[0].text.size(), 40u);
    kxauto::MethodResult r = methods::GetmoduleInfoFromVB(args);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value, 0);
    args.assign(1, {});
    VariantInit(&info);
    args[0].ref = &info;
    EXPECT_EQ(methods::GetModuleInfo(args).hr, S_OK);
    EXPECT_EQ(textsOf(info), (Texts{"0123456789ABCDEFGHIJ\xB0KLMNOPQRST"}));
    VariantClear(&info);

    // A shorter text replaces it whole.
    EXPECT_EQ(services::GetmoduleInfoFromVB(u"KX"), 0);
    VariantInit(&info);
    services::GetModuleInfo(&info);
    EXPECT_EQ(textsOf(info), (Texts{"KX"}));
    VariantClear(&info);
}

// ---------------------------------------------------------------- the simulated default car

TEST(SupportedKxsim, DefaultCarThroughTheDispatchInterface) {
    kxsim::Rig rig("default");
    quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
    quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
    kxauto::DispatchClient control(new quorin::shell::CQuorinCtrl());
    using namespace quorin_ids;
    ASSERT_EQ(control.callInt(DISPID_SelectedCom, {kxauto::argI2(1)}), 0);
    ASSERT_EQ(control.callInt(DISPID_SetComPort), 1);

    VARIANT out;
    VariantInit(&out);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(control.callInt(DISPID_GetSupported, {kxauto::byref(out)}, &hr), 1);
    EXPECT_EQ(hr, S_OK);
    Texts all = textsOf(out);
    ASSERT_EQ(all.size(), 3000u);
    // The monitors the car reports (B 07, C 65), its fuel system 1 (fuel
    // system 2 is 0), its PIDs in probe order, then what the enhanced lists
    // find (the service $22 list first, from 0x01E00004), and last the
    // computed "Current Time".
    const Texts names = namesOf(all);
    const Texts generic = {"Comprehensive Comp", "Fuel System Test", "Misfire Test", "O2 Heater Test",
                           "O2 Sensor Test", "EVAP System Test", "Catalyst Test", "Fuel System 1",
                           "Calculated Load Value", "Engine Coolant Temp", "STerm Fuel Trim B1",
                           "LTerm Fuel Trim B1", "MAP", "Engine Speed", "Vehicle Speed", "Ignition Timing Advance",
                           "Intake Air Temp", "MAF Air Flow Rate", "Throttle Position Angle", "O2 Sensor - B1S1",
                           "O2 Sensor - B1S2", "OBD System"};
    ASSERT_GT(names.size(), generic.size() + 1);
    EXPECT_EQ(Texts(names.begin(), names.begin() + 22), generic);
    EXPECT_EQ(all[6 * 22], std::to_string(0x01E00004));
    EXPECT_EQ(names.back(), "Current Time");
    EXPECT_EQ(all[0], std::to_string(0x01100001));
    EXPECT_EQ(all[6 * 13], std::to_string(0x0110000C));
    EXPECT_EQ(all[6 * 13 + 1], std::to_string(int32_t(0xD0400000u)));
    EXPECT_EQ(all[6 * (names.size() - 1)], "2");
    EXPECT_FALSE(quorin::params::paramState().ScanMode);
    VariantClear(&out);

    // Families 1 and 2 never fill the module information.
    VARIANT info;
    VariantInit(&info);
    EXPECT_EQ(control.call(DISPID_GetModuleInfo, {kxauto::byref(info)}), S_OK);
    EXPECT_EQ(textsOf(info), (Texts{""}));
    VariantClear(&info);
    quorin::link::Disconnect();
}

}  // namespace

// ---------------------------------------------------------------- a vehicle that stops part way

namespace {

// A simulated car behind the control, connected as the host does it (the
// link, then the VIN), whose vehicle requests the scan test counts.
class ScanningCar {
public:
    explicit ScanningCar(const std::string& scenario) : rig(scenario) {
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
        quorin::link::SetComPort();
        VARIANT vin;
        VariantInit(&vin);
        quorin::services::GetVIN(&vin);
        VariantClear(&vin);
        family = quorin::link::state().ProtocolFamily;  // the VIN search may have found another
        // From here on the responder counts the vehicle's requests, and
        // changes the car (or the device) at the one `atRequest` names.
        kxsim::attach(rig.port, rig.sim, [this](const uint8_t* f) {
            if (!kxsim::forTheTool(f)) {
                requests.push_back(Bytes(f, f + 15));
                if (int(requests.size()) == atRequest && change) change();
                if (int(requests.size()) == unansweredRequest) return false;
            }
            return !rig.port.unplugged();
        });
    }
    ~ScanningCar() { quorin::link::Disconnect(); }

    // GetSupported: its result, and the names of the records handed over.
    int32_t scan(Texts* names = nullptr) {
        VARIANT out;
        VariantInit(&out);
        const int32_t result = quorin::services::GetSupported(&out);
        if (names) *names = out.vt == VT_EMPTY ? Texts{} : namesOf(textsOf(out));
        VariantClear(&out);
        return result;
    }

    kxsim::Rig rig;
    int32_t family = 0;           // the protocol family the scan runs in
    std::vector<Bytes> requests;  // the vehicle's, since the VIN
    int atRequest = 0;
    std::function<void()> change;
    int unansweredRequest = 0;  // the one request whose reply is lost, from 1
};

struct StopCase {
    const char* scenario;
    const char* fault;  // what happens at the request: the car falls silent, echoes wrongly, the device goes
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.scenario << " " << c.fault; }

class SupportedStop : public ::testing::TestWithParam<StopCase> {};

}  // namespace

// A car that answers to the end keeps its family and its records, and the
// scan asks once more, last, the first request the car answered with its
// value. A car that lacks parameters by saying nothing has not stopped: the
// same records as when it refuses them.
TEST(SupportedWatch, ACarThatAnswersToTheEndKeepsItsCatalogue) {
    for (const char* scenario :
         {"default", "family2", "family3-command", "family3-plain", "kx12", "multiprotocol", "multiprotocol-switch"}) {
        SCOPED_TRACE(scenario);
        quorin::shell::resetModuleState();
        ScanningCar car(scenario);
        Texts names;
        EXPECT_EQ(car.scan(&names), car.family);
        EXPECT_GT(names.size(), 1u);
    }
    Texts refused;
    {
        quorin::shell::resetModuleState();
        ScanningCar car("default");
        EXPECT_EQ(car.scan(&refused), 1);
        // The first request, the car's bitmap of supported PIDs ($00), is
        // the last again.
        ASSERT_GE(car.requests.size(), 2u);
        EXPECT_EQ(car.requests.back(), car.requests.front());
        EXPECT_EQ(car.requests.front()[4], 0x01);
        EXPECT_EQ(car.requests.front()[5], 0x00);
    }
    quorin::shell::resetModuleState();
    ScanningCar car("default");
    car.rig.sim.scenario().unsupportedSilent = true;
    Texts names;
    EXPECT_EQ(car.scan(&names), 1);
    EXPECT_EQ(names, refused);
}

// The probes that decide whether the service $22 list and the data-packet
// list are scanned: one reply lost to either is asked again, and the
// catalogue is the one the car gives without the fault. A refusal of the
// service is an answer: not asked again, and the list is left out.
TEST(SupportedWatch, OneReplyLostToAListsProbeLeavesNoListOut) {
    const Bytes m22Probe = {0x6C, 0x10, 0xF1, 0x22, 0x00, 0x04};
    const Bytes packetProbe = {0x6C, 0x10, 0xF1, 0x2A, 0x01, 0x03};
    Texts plain;
    size_t plainM22 = 0, plainPacket = 0;  // the probe's request, and its list's own
    {
        ScanningCar car("default");
        ASSERT_EQ(car.scan(&plain), 1);
        plainM22 = car.rig.sim.countRequests(m22Probe);
        plainPacket = car.rig.sim.countRequests(packetProbe);
    }
    const struct {
        const char* fault;
        const Bytes& probe;
        size_t probeRequests;
        size_t rowsLeftOut;
    } cases[] = {
        {"fault m22 0004 silence times=1", m22Probe, plainM22 + 1, 0},
        {"fault packet 03 silence times=1", packetProbe, plainPacket + 1, 0},
        {"fault m22 0004 negative 11 times=1", m22Probe, 1, 13},
        {"fault packet 03 negative 11 times=1", packetProbe, 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        quorin::shell::resetModuleState();
        ScanningCar car("default");
        car.rig.sim.apply(c.fault);
        Texts names;
        EXPECT_EQ(car.scan(&names), 1);
        EXPECT_EQ(names.size() + c.rowsLeftOut, plain.size());
        if (c.rowsLeftOut == 0) {
            EXPECT_EQ(names, plain);
        }
        EXPECT_EQ(car.rig.sim.countRequests(c.probe), c.probeRequests);
    }
}

// One reply lost anywhere in the scan, on every car: the request is asked
// again, and the catalogue is the one the car gives without the loss. Every
// request of the default car's scan; every seventh of the other cars'.
TEST(SupportedWatch, OneReplyLostAnywhereLeavesNothingOut) {
    for (const char* scenario : {"default", "family2", "family3-command", "family3-plain", "multiprotocol-switch"}) {
        SCOPED_TRACE(scenario);
        Texts plain;
        size_t total = 0;
        {
            quorin::shell::resetModuleState();
            ScanningCar car(scenario);
            ASSERT_EQ(car.scan(&plain), car.family);
            total = car.requests.size();
        }
        const size_t stride = std::string(scenario) == "default" ? 1 : 7;
        for (size_t n = 1; n <= total; n += stride) {
            SCOPED_TRACE(n);
            quorin::shell::resetModuleState();
            ScanningCar car(scenario);
            car.unansweredRequest = int(n);
            Texts names;
            EXPECT_EQ(car.scan(&names), car.family);
            EXPECT_EQ(names, plain);
        }
    }
}

// One service that stops answering part way through the scan, while the
// others answer: the car gives no catalogue (9), or, where the service's
// silence comes before the car answered any request of it, the catalogue of
// the same car whose service is silent from the start.
TEST(SupportedWatch, AServiceThatStopsPartWayLeavesNoCatalogue) {
    struct Case {
        const char* scenario;
        std::string fault;  // the service silent after its first requests
        std::string fromTheStart;
    };
    std::vector<Case> cases = {
        {"default", "fault service 22 silence after=20", "fault service 22 silence"},
        {"default", "fault service 22 silence after=2", "fault service 22 silence"},
        {"default", "fault service 2A silence after=3", "fault service 2A silence"},
        {"family2", "fault service 22 silence after=40", "fault service 22 silence"},
        {"family3-command", "fault cmd 14 silence after=20", "fault cmd 14 silence"},
        {"family3-command", "fault cmd 36 silence after=30", "fault cmd 36 silence"},
    };
    // Service $22 silent from the scan's last request of it on: the torque
    // that Engine Power reads again at the end.
    {
        quorin::shell::resetModuleState();
        ScanningCar car("default");
        ASSERT_EQ(car.scan(), 1);
        size_t before = 0, lastTorque = 0;
        for (size_t i = 0; i < car.requests.size(); ++i)
            if (car.requests[i][4] == 0x22 && car.requests[i][5] == 0x19 && car.requests[i][6] == 0xDE) lastTorque = i;
        for (size_t i = 0; i < lastTorque; ++i) before += car.requests[i][4] == 0x22;
        cases.push_back({"default", "fault service 22 silence after=" + std::to_string(before), "fault service 22 silence"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + ": " + c.fault);
        quorin::shell::resetModuleState();
        Texts reference;
        int32_t referenceResult = 0;
        {
            ScanningCar car(c.scenario);
            car.rig.sim.apply(c.fromTheStart);
            referenceResult = car.scan(&reference);
        }
        quorin::shell::resetModuleState();
        ScanningCar car(c.scenario);
        car.rig.sim.apply(c.fault);
        Texts names;
        const int32_t result = car.scan(&names);
        if (result != quorin::services::kSupportedNoCatalogue) {
            EXPECT_EQ(result, referenceResult);
            EXPECT_EQ(names, reference);
        }
    }
}

// The car answered its lamp (service $01) on this link, then its service $01
// falls silent before the scan: the generic list is not left out as if the
// car had none, the scan gives no catalogue. A car not asked before keeps
// the catalogue it gives without service $01.
TEST(SupportedWatch, AServiceAnsweredBeforeTheScanThatFallsSilentLeavesNoCatalogue) {
    for (const bool lampAnswered : {true, false}) {
        SCOPED_TRACE(lampAnswered ? "lamp answered before" : "nothing asked before");
        quorin::shell::resetModuleState();
        ScanningCar car("default");
        if (lampAnswered) {
            ASSERT_EQ(quorin::services::CheckMIL(), 128);
        }
        car.rig.sim.apply("fault service 01 silence");
        Texts names;
        const int32_t result = car.scan(&names);
        if (lampAnswered) {
            EXPECT_EQ(result, quorin::services::kSupportedNoCatalogue);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_FALSE(names.empty());
        }
    }
}

// One reply of a row's request that echoes another PID is a damaged reply:
// the scan, which asks each row once, asks it again, and the row is in the
// catalogue (a poll on a page takes it as no valid reply at once). Every
// reply of a row its bitmap marks so, the car has stopped answering it: no
// catalogue, as for silence.
TEST(SupportedWatch, ARowWhoseReplyEchoesAnotherPidOnceIsKept) {
    Texts whole;
    {
        ScanningCar car("default");
        ASSERT_EQ(car.scan(&whole), car.family);
        ASSERT_NE(std::find(whole.begin(), whole.end(), "Vehicle Speed"), whole.end());
    }
    for (const char* times : {" times=1", ""}) {
        SCOPED_TRACE(times);
        quorin::shell::resetModuleState();
        ScanningCar car("default");
        car.rig.sim.apply(std::string("fault pid 0D wrong-echo") + times);
        Texts names;
        if (!*times) {
            EXPECT_EQ(car.scan(&names), quorin::services::kSupportedNoCatalogue);
            continue;
        }
        EXPECT_EQ(car.scan(&names), car.family);
        EXPECT_EQ(names, whole);
    }
}

// A car that stops answering part way (falls silent, echoes every request
// wrongly, or its device goes) has no catalogue: the scan gives 9, as when it
// found too little. Wherever the stop comes once the car has answered: at the
// request after its first answer, half way through the scan, at its last
// request, at the request that asks again at the end. A car that falls silent
// or whose device goes is not asked for every parameter left.
TEST_P(SupportedStop, ACarThatStopsPartWayHasNoCatalogue) {
    size_t total = 0;
    size_t firstAnswer = 0;  // the request asked again at the end, from 1
    {
        ScanningCar car(GetParam().scenario);
        ASSERT_EQ(car.scan(), car.family);
        total = car.requests.size();
        firstAnswer = size_t(std::find(car.requests.begin(), car.requests.end(), car.requests.back()) -
                             car.requests.begin()) + 1;
        ASSERT_LT(firstAnswer, total);
    }
    const std::string fault = GetParam().fault;
    for (const size_t at : {firstAnswer + 1, (firstAnswer + total) / 2, total - 1, total}) {
        SCOPED_TRACE(at);
        quorin::shell::resetModuleState();
        ScanningCar car(GetParam().scenario);
        car.atRequest = int(at);
        car.change = [&car, fault] {
            if (fault == "silence") car.rig.sim.scenario().vehiclePresent = false;
            else if (fault == "wrong-echo") car.rig.sim.apply("fault all wrong-echo");
            else car.rig.port.hangUp();
        };
        EXPECT_EQ(car.scan(), quorin::services::kSupportedNoCatalogue);
        if (fault != "wrong-echo") {
            EXPECT_LT(car.requests.size(), at + 30) << "the scan goes on after the car stopped";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cars, SupportedStop,
    ::testing::Values(StopCase{"default", "silence"}, StopCase{"default", "wrong-echo"},
                      StopCase{"default", "closed"}, StopCase{"family2", "silence"},
                      StopCase{"family2", "wrong-echo"}, StopCase{"family3-command", "silence"},
                      StopCase{"family3-command", "wrong-echo"}, StopCase{"family3-plain", "silence"},
                      StopCase{"multiprotocol-switch", "silence"}),
    [](const ::testing::TestParamInfo<StopCase>& i) {
        std::string name = std::string(i.param.scenario) + "_" + i.param.fault;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

// Silent for a while and then answering again: the scan asks the car's first
// answer again as soon as a request goes unanswered, so a pause longer than
// that request's own tries is not taken for parameters the car lacks.
TEST(SupportedWatch, ACarThatPausesPartWayHasNoCatalogue) {
    ScanningCar car("default");
    car.atRequest = 250;
    car.change = [&car] {
        car.rig.sim.scenario().vehiclePresent = false;
        car.atRequest = 290;
        car.change = [&car] { car.rig.sim.scenario().vehiclePresent = true; };
    };
    EXPECT_EQ(car.scan(), quorin::services::kSupportedNoCatalogue);
}
