// Trouble code and MIL services in virtual time, against the simulated scan
// tool and vehicles (tools/kxsim) and, where exact frames matter, a TestPort
// responder.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "common/parameters.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/connection.h"
#include "quorin/link/link.h"
#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/records.h"
#include "quorin/services/dtc.h"
#include "quorin/services/dtc_exchange.h"
#include "quorin/services/methods.h"
#include "quorin/services/supported.h"
#include "quorin/services/vin.h"
#include "tests/quorin/link/fake_vehicle.h"
#include "tests/support/result_texts.h"
#include "tools/kxsim/rig.h"

namespace {

namespace svc = quorin::services;
using Texts = std::vector<std::string>;
using kxtest::Bytes;

using kxtest::textsOf;

// Elements 0 to n-1 of an array.
Texts head(const Texts& t, size_t n) { return Texts(t.begin(), t.begin() + long(std::min(n, t.size()))); }

// A VARIANT the service must leave alone unless it hands over an array.
struct Slot {
    Slot() {
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = 42;
    }
    ~Slot() { VariantClear(&v); }
    bool untouched() const { return v.vt == VT_I4 && v.lVal == 42; }
    Texts texts() const { return textsOf(v); }
    VARIANT v;
};

// Quorin's link on a test port at COM1, in virtual time, where `vehicle`
// answers: the exact frames of a test, its responder set before connect().
struct FramePort {
    std::shared_ptr<kxserial::VirtualClock> clock = std::make_shared<kxserial::VirtualClock>();
    std::shared_ptr<kxserial::TestPortOpener> opener = std::make_shared<kxserial::TestPortOpener>(*clock);
    kxserial::TestPort& port = opener->add(1);
    kxtest::FakeVehicle vehicle;

    ~FramePort() { quorin::link::Disconnect(); }
    // The vehicle on the port, the link installed, and COM1 connected:
    // SetComPort's result.
    int32_t connect() {
        vehicle.attach(port);
        quorin::link::setPortOpener(opener);
        quorin::link::setClock(clock);
        quorin::link::SelectedCom(1);
        return quorin::link::SetComPort();
    }
};

// Quorin's link on a kxsim rig's COM1, connected through SetComPort.
struct Sim {
    explicit Sim(const std::string& scenario) : rig(scenario) {
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&rig.opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&rig.clock, [](kxserial::Clock*) {}));
        const int32_t r = quorin::link::SetComPort();
        EXPECT_EQ(r & 0xFF, rig.sim.scenario().family);
        rig.sim.clearLog();
    }
    ~Sim() { quorin::link::Disconnect(); }

    // Requests written whose bytes 1 to 14 begin with `prefix`.
    size_t sent(const std::vector<uint8_t>& prefix) const { return rig.sim.countRequests(prefix); }
    size_t wakeUps() const { return sent({0x68, 0x6A, 0xF1, 0x02, 0x02, 0, 0, 0, 0, 0, 0x06, 0x40}); }

    struct Read {
        int32_t count;
        Texts classes;  // elements 0 to count-1 of the class array
        Texts codes;    // elements 0 to count-1 of GetAndDisplayDTC
    };
    Read readStored() {
        Slot classes, codes;
        Read r;
        r.count = svc::GetDTCs(&classes.v);
        svc::GetAndDisplayDTC(&codes.v);
        r.classes = head(classes.texts(), size_t(r.count));
        r.codes = head(codes.texts(), size_t(std::max(r.count, 1)));
        return r;
    }
    Texts readPending(int32_t* count = nullptr) {
        Slot unused, codes;
        const int32_t n = svc::GetpDTCs(&unused.v);
        EXPECT_TRUE(unused.untouched());
        if (count) *count = n;
        svc::GetAndDisplayPDTC(&codes.v);
        return head(codes.texts(), size_t(std::max(n, 1)));
    }
    // FrameIn(index) then FreezeFrame: the records' names and value texts, or
    // nothing when returnData was left alone.
    struct Frozen {
        bool written = false;
        Texts names, values, units;
    };
    Frozen freezeFrame(int32_t index) {
        svc::FrameIn(index);
        Slot data;
        svc::FreezeFrame(&data.v, u"");
        Frozen f;
        f.written = !data.untouched();
        const Texts all = data.texts();
        for (size_t i = 0; i + 6 <= all.size() && !all[i].empty(); i += 6) {
            f.names.push_back(all[i + 2]);
            f.units.push_back(all[i + 3]);
            f.values.push_back(all[i + 4]);
        }
        return f;
    }

    kxsim::Rig rig;
};

constexpr const char* kTool1 = "tool model=12 family=1 firmware=1.0.5 date=05/11/20 switch=yes";
constexpr const char* kTool2 = "tool model=12 family=2 firmware=1.0.5 date=05/11/20 switch=yes";
constexpr const char* kTool3 = "tool model=0 family=3 firmware=2.1.0 date=03/14/98 switch=no";

std::string withLines(const char* base, const std::string& lines, const char* tool = kTool1) {
    std::string text = tool;
    text += "\n";
    text += base;
    text += "\n" + lines + "\n";
    return text;
}

// The default car with more lines.
std::string scenarioWith(const std::string& lines) {
    std::ifstream in(kxsim::scenarioPath("default"));
    std::stringstream text;
    text << in.rdbuf() << "\n" << lines << "\n";
    return text.str();
}

// A family 1 vehicle with one module (0x10) that holds nothing unless told.
std::string family1(const std::string& lines) { return withLines("vehicle family=1 link=plain modules=10", lines); }

// Answers the support bitmap (PID $00) from each of `modules`, the car's
// modules, each marking the lamp (PID $01): functionally, or from the module
// it is sent to alone. True when `w` was that request.
bool answerBitmap(kxserial::TestPort& p, const Bytes& w, std::initializer_list<uint8_t> modules) {
    if (!(w[4] == 0x01 && w[5] == 0x00 && (w[12] == 0x00 || w[12] == 0x0F))) return false;
    uint64_t at = p.clock().nowMs() + 5;
    for (uint8_t m : modules) {
        if (w[12] == 0x0F && w[2] != m) continue;
        p.arrive(kxtest::replyFrame({0x48, 0x6B, m, 0x41, 0x00, 0x80, 0x00, 0x00, 0x00}), at);
        at += 5;
    }
    return true;
}

// ---------------------------------------------------------------- code texts

TEST(DtcText, SaeFormOfTheCodeBytes) {
    const struct {
        uint16_t code;
        const char* text;
    } cases[] = {{0x0300, "P0300"}, {0x4123, "C0123"}, {0x9234, "B1234"}, {0xC100, "U0100"},
                 {0x1A2F, "P1A2F"}, {0x000A, "P000A"}, {0xFFFF, "U3FFF"}};
    for (const auto& c : cases) EXPECT_EQ(svc::FormatDtc(c.code), c.text) << std::hex << c.code;
}

// ---------------------------------------------------------------- GetDTCs

// The default car: two failure records of module 0x10 and one of module 0x18,
// the freeze frame code once, the four stored codes (two frames), then module
// 0x10's code; the pending code; the MIL on. Its second reading finds record
// 1 of module 0x10 gone (refused): a whole answer, one code shorter.
TEST(DtcDefaultCar, ReadsStoredPendingAndMil) {
    Sim s("default");
    const auto r = s.readStored();
    EXPECT_EQ(r.count, 9);
    EXPECT_EQ(r.classes, (Texts{"2", "2", "2", "1", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(r.codes, (Texts{"P0300", "P0171", "P0700", "P0301", "P0301", "P0420", "P0133", "P0442", "P0507"}));
    // A vehicle that answers is not woken up: one freeze frame code request.
    EXPECT_EQ(s.sent({0x68, 0x6A, 0xF1, 0x02, 0x02}), 1u);
    EXPECT_EQ(s.wakeUps(), 0u);
    // Failure records: module 0x10 records 0 to 2 (2 refused), module 0x18
    // records 0 and 1 (1 refused), record 0 of each of the 16 absent modules.
    // The car's refusal of record 1 on the second reading counts on these 21.
    EXPECT_EQ(s.sent({0x6C, 0x10, 0xF1, 0x12}), 3u);
    EXPECT_EQ(s.sent({0x6C, 0x18, 0xF1, 0x12}), 2u);
    EXPECT_EQ(s.rig.sim.countService(0x12), 21u);
    // Service $13 to every module of the table.
    EXPECT_EQ(s.rig.sim.countService(0x13), 18u);

    EXPECT_EQ(s.readPending(), (Texts{"P0171"}));
    EXPECT_EQ(svc::CheckMIL(), 128);

    const auto again = s.readStored();
    EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
    EXPECT_EQ(again.classes, (Texts{"2", "2", "1", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(again.codes, (Texts{"P0300", "P0700", "P0301", "P0301", "P0420", "P0133", "P0442", "P0507"}));
}

// The worked example: a failure record of module 0x10, the freeze frame code,
// two stored codes.
TEST(DtcGetDTCs, FailureRecordFreezeCodeAndStoredCodes) {
    Sim s(family1("failure 10 0 P0300\nfreeze P0300\ndtc stored P0300 P0171"));
    const auto r = s.readStored();
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(r.classes, (Texts{"2", "1", "0", "0"}));
    EXPECT_EQ(r.codes, (Texts{"P0300", "P0300", "P0300", "P0171"}));
    // Record 1 is refused (negative reply): module 0x10 is asked for records 0 and 1 only.
    EXPECT_EQ(s.sent({0x6C, 0x10, 0xF1, 0x12}), 2u);
    EXPECT_EQ(svc::dtcState().StoredDtcList[0].tag, 0);
    EXPECT_EQ(svc::dtcState().StoredDtcList[0].module, 0x10);
}

// A vehicle that first does not answer the freeze frame code request is woken
// up, asked again, and its code is taken once.
TEST(DtcGetDTCs, WakeUpOnlyWhileTheVehicleIsSilent) {
    Sim s(family1("freeze P0300\nfault pid 02 silence times=1"));
    const auto r = s.readStored();
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.codes, (Texts{"P0300"}));
    EXPECT_EQ(s.wakeUps(), 1u);
    EXPECT_EQ(s.sent({0x68, 0x6A, 0xF1, 0x02, 0x02, 0, 0, 0, 0, 0, 0x06, 0x00}), 2u);
}

// Several modules answering the freeze frame code request each add their code.
TEST(DtcGetDTCs, EveryModuleAnsweringTheFreezeCodeAddsIt) {
    FramePort t;
    t.vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        const uint64_t at = p.clock().nowMs() + 10;
        if (answerBitmap(p, w, {0x10, 0x18})) return true;
        if (w[4] == 0x02 && w[5] == 0x02 && w[12] == 0x00) {
            p.arrive(kxtest::replyFrame({0x48, 0x6B, 0x10, 0x42, 0x02, 0x00, 0x03, 0x00}), at);
            p.arrive(kxtest::replyFrame({0x48, 0x6B, 0x18, 0x7F, 0x02, 0x02, 0x00, 0x12}), at + 10);
            p.arrive(kxtest::replyFrame({0x48, 0x6B, 0x18, 0x42, 0x02, 0x00, 0x01, 0x71}), at + 20);
            return true;
        }
        return w[1] != 0x68 || w[12] != 0x80;  // everything but the identification is silent
    };
    ASSERT_EQ(t.connect(), 1);

    Slot classes;
    EXPECT_EQ(svc::GetDTCs(&classes.v), 2);
    EXPECT_EQ(head(classes.texts(), 2), (Texts{"1", "1"}));
    Slot codes;
    svc::GetAndDisplayDTC(&codes.v);
    EXPECT_EQ(head(codes.texts(), 2), (Texts{"P0300", "P0171"}));
}

// What the stored codes request yields, as a table.
TEST(DtcGetDTCs, StoredCodeReplies) {
    const struct {
        const char* lines;
        Texts codes;
    } cases[] = {
        {"dtc stored P0133", {"P0133"}},  // 43 01 33 00 00 00 00: the zero codes are skipped
        {"dtc stored P0133 P0300\nfault service 03 negative 11", {"No Trouble Codes Detected"}},
        {"dtc stored P0101 P0102 P0103 P0104", {"P0101", "P0102", "P0103", "P0104"}},  // two frames
        {"dtc module 10 C0123 B1234", {"C0123", "B1234"}},  // service $13
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Sim s(family1(c.lines));
        EXPECT_EQ(s.readStored().codes, c.codes);
    }
}

// `n` codes from P0101 on, as a scenario lists them and as they are shown.
std::string codeLine(int n, int first = 0x0101) {
    std::string line;
    for (int i = 0; i < n; ++i) line += " " + svc::FormatDtc(uint16_t(first + i));
    return line;
}
Texts codeTexts(int n, int first = 0x0101) {
    Texts t;
    for (int i = 0; i < n; ++i) t.push_back(svc::FormatDtc(uint16_t(first + i)));
    return t;
}
// A code list's array: ten elements, or one a code when there are more.
Texts listArray(Texts t) {
    if (t.size() < 10) t.resize(10);
    return t;
}

// Every list is read until the car stops sending, in every family: 7 codes
// (three frames) and 13 (more than the lists of ten), every one of them
// counted and shown in order, in arrays of one element a code.
TEST(DtcGetDTCs, EveryCodeOfALongList) {
    enum class List { Stored, Pending, Module10, Module18, Records };
    const char* family1Line = "vehicle family=1 link=plain modules=10,18";
    const struct {
        const char* family;
        const char* vehicle;
        const char* tool;
        List list;
    } cars[] = {
        {"family 1, service $03", family1Line, kTool1, List::Stored},
        {"family 1, service $07", family1Line, kTool1, List::Pending},
        {"family 1, service $13 of module 0x10", family1Line, kTool1, List::Module10},
        {"family 1, service $13 of module 0x18", family1Line, kTool1, List::Module18},
        {"family 1, failure records", family1Line, kTool1, List::Records},
        {"family 2, service $03", "vehicle family=2 link=plain", kTool2, List::Stored},
        {"family 2, service $07", "vehicle family=2 link=plain", kTool2, List::Pending},
        {"family 2, service $13", "vehicle family=2 link=plain", kTool2, List::Module10},
        {"family 3, service $03", "vehicle family=3 link=plain", kTool3, List::Stored},
        {"family 3, service $07", "vehicle family=3 link=plain", kTool3, List::Pending},
    };
    for (const auto& car : cars)
        for (int n : {7, 13}) {
            SCOPED_TRACE(std::string(car.family) + ", " + std::to_string(n) + " codes");
            quorin::link::resetVehicleState();
            svc::resetDtcState();
            std::string lines;
            switch (car.list) {
                case List::Stored: lines = "dtc stored" + codeLine(n); break;
                case List::Pending: lines = "dtc pending" + codeLine(n); break;
                case List::Module10: lines = "dtc module 10" + codeLine(n); break;
                case List::Module18: lines = "dtc module 18" + codeLine(n); break;
                case List::Records:
                    // Ten records in module 0x10, the rest in module 0x18.
                    for (int i = 0; i < n; ++i)
                        lines += "failure " + std::string(i < 10 ? "10 " : "18 ") + std::to_string(i % 10) + " " +
                                 svc::FormatDtc(uint16_t(0x0101 + i)) + "\n";
                    break;
            }
            Sim s(withLines(car.vehicle, lines, car.tool));
            Slot classes, codes, unused, pending;
            const int32_t stored = svc::GetDTCs(&classes.v);
            EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
            svc::GetAndDisplayDTC(&codes.v);
            const int32_t pendingCount = svc::GetpDTCs(&unused.v);
            EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
            svc::GetAndDisplayPDTC(&pending.v);
            if (car.list == List::Pending) {
                // Family 3 asks for the pending codes twice: each code is listed once.
                const Texts want = codeTexts(n);
                EXPECT_EQ(pendingCount, int32_t(want.size()));
                EXPECT_EQ(pending.texts(), listArray(want));
                EXPECT_EQ(stored, 0);
                continue;
            }
            EXPECT_EQ(stored, n);
            EXPECT_EQ(codes.texts(), listArray(codeTexts(n)));
            EXPECT_EQ(classes.texts(), listArray(Texts(size_t(n), car.list == List::Records ? "2" : "0")));
            EXPECT_EQ(pendingCount, 0);
        }
}

// A list that runs past what a car can hold (127 codes, 43 frames, and the
// loop's margin of 4 frames) would not stop: it is cut at the loop's bound,
// and the reading is not answered. A car that stops at the bound (47 frames,
// 139 to 141 codes) has sent its whole list.
TEST(DtcGetDTCs, AListPastWhatACarHoldsIsNotAnswered) {
    for (int n : {127, 139, 141, 142, 150}) {
        SCOPED_TRACE(n);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(family1("dtc stored" + codeLine(n)));
        const auto r = s.readStored();
        if (n <= 141) {
            EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
            EXPECT_EQ(r.codes, codeTexts(n));
        } else {
            EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyNone);
        }
    }
}

// No answer at all: 0, the caller's VARIANT untouched, "No Trouble Codes Detected".
TEST(DtcGetDTCs, SilentVehicle) {
    Sim s("silent");
    Slot classes;
    EXPECT_EQ(svc::GetDTCs(&classes.v), 0);
    EXPECT_TRUE(classes.untouched());
    // Its modules cannot be read (no support bitmap): no list is asked.
    EXPECT_EQ(s.wakeUps(), 0u);
    Slot codes;
    svc::GetAndDisplayDTC(&codes.v);
    const Texts t = codes.texts();
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0], "No Trouble Codes Detected");
    EXPECT_TRUE(std::all_of(t.begin() + 1, t.end(), [](const std::string& x) { return x.empty(); }));

    int32_t n = -1;
    EXPECT_EQ(s.readPending(&n), (Texts{"No Pending Trouble Codes Detected"}));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(svc::CheckMIL(), 0);
}

// Family 2: the functional requests carry 0x61, service $13 the C4 frame to 0x10.
TEST(DtcGetDTCs, Family2Frames) {
    Sim s("family2");
    const auto r = s.readStored();
    // The freeze code, the stored codes (three frames), module 0x10's.
    EXPECT_EQ(r.codes, (Texts{"P0171", "P0171", "P0174", "P0101", "P0113", "P0131", "P0137", "P0141", "P0505"}));
    EXPECT_EQ(s.sent({0x61, 0x6A, 0xF1, 0x02, 0x02}), 1u);
    EXPECT_EQ(s.sent({0x61, 0x6A, 0xF1, 0x03}), 1u);
    EXPECT_EQ(s.sent({0xC4, 0x10, 0xF1, 0x13, 0, 0, 0, 0, 0, 0, 0x04, 0x0F}), 1u);
    EXPECT_EQ(s.rig.sim.countService(0x12), 0u);  // failure records are family 1 only
    EXPECT_EQ(s.readPending(), (Texts{"P0300", "P0301", "P0302", "P0303", "P0304", "P0305", "P0306"}));
    EXPECT_EQ(s.sent({0x61, 0x6A, 0xF1, 0x07}), 1u);
}

// Family 3 on the command link: one-byte codes of $10 and $2E, pairs of $32 and $33.
TEST(DtcGetDTCs, Family3Commands) {
    Sim s(withLines("vehicle family=3 link=command",
                    "dtc cmd10 12 34\ndtc cmd2e 0A\ndtc cmd32 P0123 P0456\ndtc cmd33 0x000A", kTool3));
    quorin::link::vinState().Family3CommandLink = true;
    const auto r = s.readStored();
    EXPECT_EQ(r.classes, (Texts{"FD", "FD", "FD", "0", "0", "0"}));
    EXPECT_EQ(r.codes, (Texts{"12", "34", "A", "P0123", "P0456", "P000A"}));
    EXPECT_EQ(s.sent({0x10, 0x00}), 3u);
    EXPECT_EQ(s.rig.sim.countService(0x02) + s.rig.sim.countService(0x03), 0u);
}

// Exact family 3 command replies: length 1, stop bytes, zero codes.
TEST(DtcGetDTCs, Family3CommandReplyBytes) {
    const struct {
        Bytes reply10;  // message of the command $10 reply (length = its size unless 1)
        Bytes reply32;
        Texts codes;
    } cases[] = {
        {{0x10}, {0x32}, {}},                                       // length 1: nothing
        {{0x10, 0x12, 0x34, 0xFE}, {0x32, 0x01, 0x23, 0x04, 0x56, 0xFE, 0x00}, {"12", "34", "P0123", "P0456"}},
        {{0x10, 0x00, 0x05, 0xFD, 0x07}, {0x32, 0x00, 0x00, 0x01, 0xFE}, {"", "5", ""}},  // 0 is a code too
    };
    for (const auto& c : cases) {
        FramePort t;
        t.vehicle.family = 3;
        t.vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
            const uint64_t at = p.clock().nowMs() + 10;
            if (w[12] == 0x07 && w[1] == 0x10) p.arrive(kxtest::replyFrame(c.reply10), at);
            if (w[12] == 0x07 && w[1] == 0x32) p.arrive(kxtest::replyFrame(c.reply32), at);
            return w[12] != 0x80;
        };
        ASSERT_EQ(t.connect(), 3);
        quorin::link::vinState().Family3CommandLink = true;
        Slot classes, codes;
        const int32_t n = svc::GetDTCs(&classes.v);
        EXPECT_EQ(n, int32_t(c.codes.size()));
        if (n > 0) {
            svc::GetAndDisplayDTC(&codes.v);
            EXPECT_EQ(head(codes.texts(), size_t(n)), c.codes);
        } else {
            EXPECT_TRUE(classes.untouched());
        }
    }
}

// An FF VIN: no generic freeze frame code or stored codes request, no MIL
// request; the clear goes to module 0x10.
TEST(DtcFfVin, GenericRequestsLeftOut) {
    Sim s("default");
    std::strcpy(quorin::link::vinState().StoredVin, "1FAFP55F1YG123456");
    Slot classes;
    svc::GetDTCs(&classes.v);
    EXPECT_EQ(s.rig.sim.countService(0x02), 0u);
    EXPECT_EQ(s.rig.sim.countService(0x03), 0u);
    int32_t n = -1;
    s.readPending(&n);
    EXPECT_EQ(s.rig.sim.countService(0x07), 0u);

    s.rig.sim.clearLog();
    EXPECT_EQ(svc::CheckMIL(), 0);
    EXPECT_TRUE(s.rig.sim.log().empty());
    EXPECT_EQ(svc::ClearDTC(), 0);
    ASSERT_EQ(s.rig.sim.log().size(), 1u);
    const auto& f = s.rig.sim.log()[0].request;
    EXPECT_EQ(Bytes(f.begin(), f.end()),
              (Bytes{0x01, 0x6C, 0x10, 0xF1, 0x14, 0, 0, 0, 0, 0, 0, 0x04, 0x0F, 0x00, 0x04}));
}

// After GetVIN switched a multi-protocol tool to family 3: the reads switch to
// family 1 at their start and back to 3 at their end; the clear and the freeze
// frame switch to family 1 and stay there.
TEST(DtcSwitchedFamily, ProtocolSwitches) {
    Sim s("multiprotocol-switch");
    quorin::link::SwitchKorvexa(3);
    quorin::link::VinState& vin = quorin::link::vinState();
    vin.VinSwitchedFamily = true;
    vin.Family3CommandLink = true;
    auto switches = [&] {
        std::vector<int> families;
        for (const auto& e : s.rig.sim.log())
            if (e.request[13] == 0x80 && e.request[12] == 0x00) families.push_back(e.request[1]);
        s.rig.sim.clearLog();
        return families;
    };
    switches();
    const auto r = s.readStored();
    EXPECT_EQ(r.classes, (Texts{"FD", "FD", "0", "0"}));
    EXPECT_EQ(r.codes, (Texts{"45", "67", "P0301", "P0302"}));  // commands $10, $2E, $32, $33
    EXPECT_EQ(switches(), (std::vector<int>{1, 3}));
    int32_t n = -1;
    s.readPending(&n);
    EXPECT_EQ(switches(), (std::vector<int>{3}));
    // The lamp, asked where the car answers it, and the tool switched back.
    EXPECT_EQ(svc::CheckMIL(), 128);
    EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
    EXPECT_EQ(switches(), (std::vector<int>{1, 3}));
    EXPECT_EQ(s.rig.sim.toolFamily(), 3);
    EXPECT_EQ(svc::ClearDTC(), 0);
    EXPECT_EQ(switches(), (std::vector<int>{1}));
    EXPECT_EQ(quorin::link::state().ProtocolFamily, 1);
    quorin::link::SwitchKorvexa(3);
    switches();
    EXPECT_FALSE(s.freezeFrame(0).written);  // a command code has no freeze frame
    EXPECT_EQ(switches(), (std::vector<int>{1}));
    // After a clear the tool is left on family 1: the lamp is asked there.
    EXPECT_EQ(svc::ClearDTC(), 0);
    switches();
    EXPECT_EQ(svc::CheckMIL(), 0);
    EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
    EXPECT_EQ(switches(), (std::vector<int>{}));
}

// ---------------------------------------------------------------- GetpDTCs

// Family 3 on the plain link asks for the pending codes twice and keeps the
// codes of both requests, each code once; a vehicle that answered is not
// woken up again.
TEST(DtcGetpDTCs, Family3AsksTwice) {
    Sim s(withLines("vehicle family=3 link=plain", "dtc pending P0442 P0443 P0444 P0445", kTool3));
    int32_t n = -1;
    const Texts t = s.readPending(&n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(t, (Texts{"P0442", "P0443", "P0444", "P0445"}));
    EXPECT_EQ(s.rig.sim.countService(0x07), 2u);
    EXPECT_EQ(s.wakeUps(), 0u);
}

// Family 3 waits the long window for the car to begin its answer to the
// pending codes, and no longer: once a frame has come, the answer is over at
// the short window after the last, whichever unit sent it and however many
// frames came. A car slow to begin is read without a wake-up.
TEST(DtcGetpDTCs, Family3WaitsTheLongWindowForTheFirstFrameOnly) {
    const char* plain = "vehicle family=3 link=plain";
    const struct {
        const char* what;
        std::string car;
        uint32_t firstFrameMs;  // after the request
        Texts codes;
    } cases[] = {
        {"two units, a frame each", "family3-two-units", 5, {"P0442"}},
        {"one unit, two frames", withLines(plain, "dtc pending P0442 P0443 P0444 P0445", kTool3), 5,
         {"P0442", "P0443", "P0444", "P0445"}},
        {"one unit slow to begin", withLines(plain, "dtc pending P0442\nfault service 07 delay 2000 times=1", kTool3),
         2005, {"P0442"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        Sim s(c.car);
        EXPECT_EQ(s.readPending(), c.codes);
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
        EXPECT_EQ(s.wakeUps(), 0u);
        // The first request's reading: from its writing to the second's.
        std::vector<uint64_t> written;
        for (const kxsim::LogEntry& e : s.rig.sim.log())
            if (kxsim::requestKind(e.request.data()) == kxsim::RequestKind{kxsim::RequestKind::Vehicle, 0x07})
                written.push_back(e.atMs);
        ASSERT_EQ(written.size(), 2u);
        EXPECT_LT(written[1] - written[0], c.firstFrameMs + 400) << "a window waited out after the answer";
    }
}

TEST(DtcGetpDTCs, NegativeReplyAddsNothing) {
    Sim s(family1("dtc pending P0171\nfault service 07 negative 11"));
    int32_t n = -1;
    EXPECT_EQ(s.readPending(&n), (Texts{"No Pending Trouble Codes Detected"}));
    EXPECT_EQ(n, 0);
}

// ---------------------------------------------------------------- FreezeFrame

// The default car's freeze frame: one record per PID of the decoder's table.
TEST(DtcFreezeFrame, DefaultCar) {
    Sim s("default");
    const auto r = s.readStored();
    ASSERT_GT(r.classes.size(), 3u);
    ASSERT_EQ(r.classes[3], "1");  // entry 3: the freeze frame's code
    const auto f = s.freezeFrame(3);
    ASSERT_TRUE(f.written);
    ASSERT_EQ(f.names.size(), 10u);
    const auto it = std::find(f.names.begin(), f.names.end(), "Engine Speed");
    ASSERT_NE(it, f.names.end());
    EXPECT_EQ(f.units[size_t(it - f.names.begin())], "RPM");
    EXPECT_NE(f.values[size_t(it - f.names.begin())].find("2000"), std::string::npos);
    EXPECT_FALSE(quorin::params::paramState().ScanMode);
    EXPECT_EQ(quorin::params::paramState().RecordWriteIndex, 60);
}

// Bitmap 7E 00 00 00: six PID requests, PID 2 (the code itself) gives no record.
TEST(DtcFreezeFrame, BitmapOfPids2To7) {
    Sim s(family1("freeze P0300 03=2 04=153 05=170 06=131 07=129"));
    s.readStored();
    s.rig.sim.clearLog();
    const auto f = s.freezeFrame(0);
    EXPECT_EQ(f.names.size(), 5u);
    size_t pidRequests = 0;
    for (const auto& e : s.rig.sim.log())
        if (e.request[4] == 0x02 && e.request[5] != 0x00 && e.request[12] == 0x00) ++pidRequests;
    EXPECT_EQ(pidRequests, 6u);
    EXPECT_EQ(s.sent({0x68, 0x6A, 0xF1, 0x02, 0x00}), 1u);  // the bitmap once
    EXPECT_EQ(s.wakeUps(), 0u);
}

// A failure record: parameters below 0x100 through the generic decoder; the
// opening and closing frames give no record.
TEST(DtcFreezeFrame, FailureRecord) {
    Sim s(family1("failure 10 0 P0300 0C=0x1F40 0D=64"));
    const auto r = s.readStored();
    ASSERT_EQ(r.classes, (Texts{"2"}));
    const auto f = s.freezeFrame(0);
    ASSERT_TRUE(f.written);
    EXPECT_EQ(f.names, (Texts{"Engine Speed", "Vehicle Speed"}));
}

// Family 2 records go through the zero-blank emitter.
TEST(DtcFreezeFrame, Family2) {
    Sim s("family2");
    s.readStored();
    const auto f = s.freezeFrame(0);
    ASSERT_TRUE(f.written);
    EXPECT_EQ(f.names.size(), 5u);
}

// Family 3 on the plain link: the family 3 decoder reads the values from the replies.
TEST(DtcFreezeFrame, Family3PlainLink) {
    Sim s("family3-plain");
    const auto r = s.readStored();
    EXPECT_EQ(r.codes, (Texts{"P0420", "P0420"}));
    EXPECT_EQ(r.classes, (Texts{"1", "0"}));
    const auto f = s.freezeFrame(0);
    ASSERT_TRUE(f.written);
    ASSERT_EQ(f.names.size(), 4u);
    const auto it = std::find(f.names.begin(), f.names.end(), "Engine Speed");
    ASSERT_NE(it, f.names.end());
    EXPECT_NE(f.values[size_t(it - f.names.begin())].find("800"), std::string::npos);
}

// Nothing decoded: returnData untouched.
TEST(DtcFreezeFrame, NothingToRead) {
    {
        Sim s("default");  // no reading yet: nothing is sent
        EXPECT_FALSE(s.freezeFrame(0).written);
        EXPECT_TRUE(s.rig.sim.log().empty());
    }
    Sim s("default");
    s.readStored();
    s.rig.sim.clearLog();
    for (int32_t index : {9, 10, 11, -1, 1000}) {  // beyond the list of 9: nothing is read
        EXPECT_FALSE(s.freezeFrame(index).written) << index;
        EXPECT_TRUE(s.rig.sim.log().empty()) << index;
    }
    s.rig.sim.apply("fault service 02 silence");
    EXPECT_FALSE(s.freezeFrame(3).written);  // the freeze frame's entry
    EXPECT_EQ(s.wakeUps(), 1u);
}

// ---------------------------------------------------------------- clear and MIL

TEST(DtcClear, ClearsTheCodesAndTheMil) {
    Sim s("default");
    EXPECT_EQ(svc::ClearDTC(), 0);
    EXPECT_EQ(s.sent({0x68, 0x6A, 0xF1, 0x04}), 1u);
    EXPECT_EQ(s.readStored().count, 0);
    EXPECT_EQ(svc::CheckMIL(), 0);
}

TEST(DtcClear, NoAnswerTriesTwiceMore) {
    Sim s("silent");
    const uint64_t t0 = s.rig.clock.nowMs();
    EXPECT_EQ(svc::ClearDTC(), 1);
    EXPECT_EQ(s.wakeUps(), 2u);
    EXPECT_EQ(s.sent({0x68, 0x6A, 0xF1, 0x04}), 3u);
    EXPECT_GE(s.rig.clock.nowMs() - t0, 2u * 3000u);
}

// A port whose device has gone, or no open port, answers no recovery attempt:
// the clear gives up at once instead of waiting out two wake-ups.
TEST(DtcClear, NoDeviceGivesUpAtOnce) {
    for (bool hangUp : {true, false}) {
        SCOPED_TRACE(hangUp ? "device gone" : "port closed");
        Sim s("default");
        if (hangUp) s.rig.port.hangUp();
        else quorin::link::Disconnect();
        const uint64_t t0 = s.rig.clock.nowMs();
        EXPECT_EQ(svc::ClearDTC(), 1);
        EXPECT_LT(s.rig.clock.nowMs() - t0, 1000u);
        EXPECT_EQ(s.wakeUps(), 0u);
    }
}

// Exact answers to the plain read of a clear and to its recovery attempts:
// 0 ("cleared") only for the clear's own answer.
TEST(DtcClear, AnswerBytes) {
    const Bytes cleared = kxtest::replyFrame({0x48, 0x6B, 0x10, 0x44});
    const Bytes refused = kxtest::replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x04, 0x00, 0x00, 0x22});
    const Bytes otherReply = kxtest::replyFrame({0x48, 0x6B, 0x10, 0x43});  // stored codes, not the clear
    const struct {
        const char* what;
        Bytes answer;      // what arrives after the functional clear
        Bytes wakeAnswer;  // what arrives after the second clear (the first recovery attempt)
        int32_t result;
    } cases[] = {
        {"its answer", cleared, {}, 0},
        {"malformed", {0x01, 0x48, 0x6B, 0x10, 0x44, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0x05}, {}, 2},
        {"refused", refused, {}, 2},
        {"the reply to another request", otherReply, {}, 2},
        {"partial, then its answer", {0x01, 0x48, 0x6B}, cleared, 0},
        {"partial, then nothing", {0x01, 0x48, 0x6B}, {}, 1},
        {"partial, then refused", {0x01, 0x48, 0x6B}, refused, 2},
        // Another reply in a recovery attempt is read past: nothing answers.
        {"partial, then the reply to another request", {0x01, 0x48, 0x6B}, otherReply, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FramePort t;
        int clears = 0;
        t.vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
            if (w[4] != 0x04) return false;
            ++clears;
            if (clears == 1) p.arrive(c.answer, p.clock().nowMs() + 5);
            if (clears == 2 && !c.wakeAnswer.empty()) p.arrive(c.wakeAnswer, p.clock().nowMs() + 5);
            return true;
        };
        ASSERT_EQ(t.connect(), 1);
        EXPECT_EQ(svc::ClearDTC(), c.result);
    }
}

TEST(DtcClear, ClearFreezeAndFailSwitchesToFamily2) {
    Sim s("family2");
    quorin::link::state().ProtocolFamily = 1;
    EXPECT_EQ(svc::ClearFreezeAndFail(), 0);
    EXPECT_EQ(quorin::link::state().ProtocolFamily, 2);
    EXPECT_EQ(s.sent({0xC4, 0x10, 0xF1, 0x14, 0, 0, 0, 0, 0, 0, 0x04, 0x0F}), 1u);
}

TEST(DtcMil, ByteSixBitSeven) {
    const struct {
        Bytes answer;
        int32_t result;
    } cases[] = {
        {kxtest::replyFrame({0x48, 0x6B, 0x10, 0x41, 0x01, 0x83, 0x07, 0x65, 0x00}), 128},
        {kxtest::replyFrame({0x48, 0x6B, 0x10, 0x41, 0x01, 0x03, 0x07, 0x65, 0x00}), 0},
        {{0x01, 0x48, 0x6B, 0x10, 0x41, 0x01, 0x83}, 0},  // fewer than 15 bytes
    };
    for (const auto& c : cases) {
        FramePort t;
        t.vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
            if (w[4] != 0x01 || w[5] != 0x01 || w[12] != 0x00) return false;
            EXPECT_EQ(w, (Bytes{0x01, 0x68, 0x6A, 0xF1, 0x01, 0x01, 0, 0, 0, 0, 0, 0x05, 0x00, 0x00, 0x04}));
            p.arrive(c.answer, p.clock().nowMs() + 5);
            return true;
        };
        ASSERT_EQ(t.connect(), 1);
        EXPECT_EQ(svc::CheckMIL(), c.result);
    }
}

// A lamp answer whose bytes come in two parts, the second after a read of
// 15 bytes would have given up on the first: still the module's whole
// answer, its lamp told.
TEST(DtcMil, AnAnswerThatComesInTwoPartsIsWhole) {
    FramePort t;
    const Bytes answer = kxtest::replyFrame({0x48, 0x6B, 0x10, 0x41, 0x01, 0x83, 0x07, 0x65, 0x00});
    t.vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
        if (w[4] != 0x01 || w[5] != 0x01 || w[12] != 0x00) return false;
        const uint64_t now = p.clock().nowMs();
        p.arrive(Bytes(answer.begin(), answer.begin() + 7), now + 5);
        p.arrive(Bytes(answer.begin() + 7, answer.end()), now + 190);
        return true;
    };
    ASSERT_EQ(t.connect(), 1);
    EXPECT_EQ(svc::CheckMIL(), 128);
    EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
}

// ---------------------------------------------------------------- what the vehicle did

// GetVehicleReply tells what the services' results cannot: a vehicle that
// answered "no codes" or "lamp off" from one that answered nothing, and a
// service that had nothing to ask of this vehicle. The scan tool's own
// answers (a wake-up, a protocol switch) are no answer of the vehicle.
TEST(DtcVehicleReply, TellsAnAnswerFromSilence) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNone;
    using kxcommon::ReplyNotAsked;
    auto stored = [](Sim&) { Slot c; return svc::GetDTCs(&c.v); };
    auto pending = [](Sim&) { Slot c; return svc::GetpDTCs(&c.v); };
    auto mil = [](Sim&) { return svc::CheckMIL(); };
    auto clear = [](Sim&) { return svc::ClearDTC(); };
    auto commandLink = [](Sim&) { quorin::link::vinState().Family3CommandLink = true; };
    auto ffVin = [](Sim&) { std::strcpy(quorin::link::vinState().StoredVin, "1FAFP55F1YG123456"); };
    auto gone = [](Sim& s) { s.rig.port.hangUp(); };
    const std::string family3Command = withLines("vehicle family=3 link=command", "dtc cmd32 P0123", kTool3);
    struct Case {
        const char* what;
        std::string scenario;
        std::function<void(Sim&)> before;
        std::function<int32_t(Sim&)> call;
        int32_t result;
        int32_t reply;
    } cases[] = {
        {"no codes", family1(""), {}, stored, 0, ReplyAnswered},
        {"codes of a silent car", "silent", {}, stored, 0, ReplyNone},
        {"codes, the device gone", "default", gone, stored, 0, ReplyNone},
        {"codes on the command link", family3Command, commandLink, stored, 1, ReplyAnswered},
        {"no pending codes", family1(""), {}, pending, 0, ReplyAnswered},
        {"pending codes of a silent car", "silent", {}, pending, 0, ReplyNone},
        {"pending codes on the command link", family3Command, commandLink, pending, 0, ReplyNotAsked},
        {"lamp off", family1("mil off"), {}, mil, 0, ReplyAnswered},
        {"lamp on", family1("mil on"), {}, mil, 128, ReplyAnswered},
        {"lamp of a silent car", "silent", {}, mil, 0, ReplyNone},
        {"lamp, the device gone", "default", gone, mil, 0, ReplyNone},
        {"lamp of an FF VIN", "default", ffVin, mil, 0, ReplyNotAsked},
        {"clear", "default", {}, clear, 0, ReplyAnswered},
        {"clear of a silent car", "silent", {}, clear, 1, ReplyNone},
        // Answered in part: the three failure records came, the stored codes
        // never did.
        {"codes answered in part", scenarioWith("fault service 02 silence\nfault service 03 silence\n"
                                                "fault service 13 silence"),
         {}, stored, 3, ReplyNone},
        {"codes, the stored codes silent", scenarioWith("fault service 03 silence"), {}, stored, 5, ReplyNone},
        // The engine module answers its service $13, and so does a module
        // that answered it earlier in the connection; another module silent
        // to it (module 0x18, which answers for its records) lacks it.
        {"codes, a module silent to $13", scenarioWith("fault service 13 silence after=1"), {}, stored, 9,
         ReplyAnswered},
        {"codes, a module gone silent", scenarioWith("fault service 13 silence after=19"),
         [](Sim& s) { s.readStored(); }, stored, 8, ReplyNone},
        // The engine module silent to $13 from the start, asked twice, lacks it.
        {"codes, the engine module silent to $13", scenarioWith("fault service 13 silence"), {}, stored, 8,
         ReplyAnswered},
        {"codes, no module keeps failure records", scenarioWith("fault service 12 silence"), {}, stored, 6,
         ReplyAnswered},
        {"codes, another service's reply", scenarioWith("fault service 03 wrong-echo"), {}, stored, 5, ReplyNone},
        {"codes on the command link, a wrong echo", withLines("vehicle family=3 link=command",
                                                              "dtc cmd32 P0123\nfault cmd 33 wrong-echo", kTool3),
         commandLink, stored, 1, ReplyNone},
        {"pending codes, another service's reply", scenarioWith("fault service 07 wrong-echo"), {}, pending, 0,
         ReplyNone},
        {"clear, another service's reply", scenarioWith("fault service 04 wrong-echo"), {}, clear, 2, ReplyNone},
        {"lamp, another PID's reply", scenarioWith("fault pid 01 wrong-echo"), {}, mil, 0, ReplyNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        Sim s(c.scenario);
        if (c.before) c.before(s);
        EXPECT_EQ(c.call(s), c.result);
        EXPECT_EQ(svc::GetVehicleReply(), c.reply);
    }
}

// A refusal is an answer without data: the vehicle is there, but what the
// refused request asks for is not told. A service whose data needs the
// refused request (a code list, the lamp, the freeze frame, the clear) says
// so; one that asked for what a vehicle may rightly no longer have (a failure
// record, a module that may not be there) has its whole answer. A negative
// reply that names another service refuses nothing, and a request left
// without its answer wins over a refusal.
TEST(DtcVehicleReply, ARefusalIsAnAnswerWithoutData) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNone;
    using kxcommon::ReplyRefused;
    auto stored = [](Sim& s) { return s.readStored().count; };
    auto pending = [](Sim& s) {
        int32_t n = 0;
        s.readPending(&n);
        return n;
    };
    auto mil = [](Sim&) { return svc::CheckMIL(); };
    auto clear = [](Sim&) { return svc::ClearDTC(); };
    // The records of the default car's freeze frame (its entry 3), and of a failure record (entry 0).
    auto frozen = [](Sim& s) { return int32_t(s.freezeFrame(3).names.size()); };
    auto recorded = [](Sim& s) { return int32_t(s.freezeFrame(0).names.size()); };
    auto read = [](Sim& s) { s.readStored(); };
    auto commandLink = [](Sim&) { quorin::link::vinState().Family3CommandLink = true; };
    const std::string family3Command = withLines("vehicle family=3 link=command", "dtc cmd32 P0123", kTool3);
    const std::string records = "failure 10 0 P0300 0C=0x1F40\nfailure 10 1 P0171 0C=0x1F40\n";
    struct Case {
        const char* what;
        std::string scenario;
        std::function<void(Sim&)> before;  // without the faults
        const char* faults;
        std::function<int32_t(Sim&)> call;
        int32_t result;
        int32_t reply;
    } cases[] = {
        {"stored codes refused", "default", {}, "fault service 03 negative 22", stored, 5, ReplyRefused},
        {"pending codes refused", "default", {}, "fault service 07 negative 22", pending, 0, ReplyRefused},
        {"freeze frame code refused", "default", {}, "fault pid 02 negative 22", stored, 8, ReplyRefused},
        {"engine module's codes refused", "default", {}, "fault service 13 negative 22 times=1", stored, 8,
         ReplyRefused},
        // $11, $12 and $31 say the module lacks what was asked, the engine
        // module as any other: a whole answer.
        {"codes the engine module lacks", "default", {}, "fault service 13 negative 11 times=1", stored, 8,
         ReplyAnswered},
        // Module 0x18 is there, and withholds its codes; saying it lacks
        // them is a whole answer.
        {"codes of a module refused", "default", {}, "fault service 13 negative 22 after=1", stored, 9, ReplyRefused},
        {"codes a module lacks refused", "default", {}, "fault service 13 negative 11 after=1", stored, 9,
         ReplyAnswered},
        {"codes on the command link refused", family3Command, commandLink, "fault cmd 32 negative 0", stored, 0,
         ReplyRefused},
        {"lamp refused", "default", {}, "fault pid 01 negative 12", mil, 0, ReplyRefused},
        {"clear refused", "default", {}, "fault service 04 negative 22", clear, 2, ReplyRefused},
        {"freeze frame refused", "default", read, "fault pid 00 negative 22", frozen, 0, ReplyRefused},
        {"a freeze frame PID refused", "default", read, "fault pid 0C negative 22", frozen, 9, ReplyRefused},
        // A whole answer: the module keeps no record 0 (and so none after
        // it).
        {"failure records refused", family1(records), {}, "fault service 12 negative 31 times=1", stored, 0,
         ReplyAnswered},
        // The module gave that record a moment ago: it has its records, and
        // a refusal of one, whatever its code, is told.
        {"failure record refused after the reading", family1(records), read, "fault service 12 negative 31", recorded,
         0, ReplyRefused},
        {"failure record refused after the reading, $11", family1(records), read, "fault service 12 negative 11",
         recorded, 0, ReplyRefused},
        // Addresses where the car has no module refuse their service $13.
        {"codes of absent modules refused", family1("dtc stored P0300"), {}, "fault service 13 negative 11 after=1",
         stored, 1, ReplyAnswered},
        // A negative reply to another service, then nothing: no answer.
        {"stored codes, another service refused", "default", {},
         "fault service 03 negative 22\nfault service 03 wrong-echo", stored, 5, ReplyNone},
        // Every module silent to $13 lacks it: the refusal stands.
        {"stored codes refused, module codes silent", "default", {},
         "fault service 03 negative 22\nfault service 13 silence", stored, 4, ReplyRefused},
        // ... but not one that answered $13 before, as the engine module did
        // in the reading before.
        {"stored codes refused, module codes gone silent", "default", read,
         "fault service 03 negative 22\nfault service 13 silence", stored, 3, ReplyNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(c.scenario);
        if (c.before) c.before(s);
        std::istringstream faults(c.faults);
        for (std::string line; std::getline(faults, line);) s.rig.sim.apply(line);
        EXPECT_EQ(c.call(s), c.result);
        EXPECT_EQ(svc::GetVehicleReply(), c.reply);
    }
}

// Every service, with the car failing from its N-th request on (silent, with
// a wrong echo, or the device gone) or losing the reply to its N-th request
// alone, for every N: the vehicle either answered and the service gives what
// it gives without the fault, or it did not answer. Never an answer in part
// that passes for a whole one.
TEST(DtcVehicleReply, AFaultAtAnyRequestIsNoAnswerOrChangesNothing) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNone;
    // The stored codes and, when they are answered, the pending ones: the
    // reading as the program makes it (a module silent to a list it never
    // answered may lack it, but a car that has fallen silent answers no
    // reading).
    auto codes = [](Sim& s) {
        const auto r = s.readStored();
        Texts t = r.classes;
        t.insert(t.end(), r.codes.begin(), r.codes.end());
        if (svc::GetVehicleReply() != kxcommon::ReplyAnswered || quorin::link::vinState().Family3CommandLink ||
            quorin::services::dtc::ffVin())
            return t;
        const Texts p = s.readPending();
        t.insert(t.end(), p.begin(), p.end());
        return t;
    };
    auto pending = [](Sim& s) { return s.readPending(); };
    auto frozen = [](Sim& s) {
        const auto f = s.freezeFrame(0);
        Texts t = f.names;
        t.insert(t.end(), f.values.begin(), f.values.end());
        return t;
    };
    auto clear = [](Sim& s) {
        const int32_t r = svc::ClearDTC();
        return Texts{std::to_string(r), s.rig.sim.scenario().stored.empty() ? "cleared" : "kept"};
    };
    auto mil = [](Sim&) { return Texts{std::to_string(svc::CheckMIL())}; };
    auto read = [](Sim& s) { s.readStored(); };
    auto commandLink = [](Sim&) { quorin::link::vinState().Family3CommandLink = true; };
    auto switched = [](Sim&) {
        quorin::link::SwitchKorvexa(3);
        quorin::link::vinState().VinSwitchedFamily = true;
        quorin::link::vinState().Family3CommandLink = true;
    };
    auto ffVin = [](Sim&) { std::strcpy(quorin::link::vinState().StoredVin, "1FAFP55F1YG123456"); };
    struct Op {
        const char* what;
        std::string scenario;
        std::function<void(Sim&)> before;  // without faults
        std::function<Texts(Sim&)> call;
    };
    const std::string failureRecord = family1("failure 10 0 P0300 0C=0x1F40 0D=64\nfailure 10 1 P0171 0D=20\n"
                                              "dtc stored P0420");
    const Op ops[] = {
        {"codes, family 1", "default", {}, codes},
        {"codes with failure records", failureRecord, {}, codes},
        {"codes, family 2", "family2", {}, codes},
        {"codes, family 3", "family3-plain", {}, codes},
        {"codes, command link", "family3-command", commandLink, codes},
        {"codes, switched family", "multiprotocol-switch", switched, codes},
        {"codes, FF VIN", "default", ffVin, codes},
        {"pending, family 1", "default", {}, pending},
        {"pending, family 3", "family3-plain", {}, pending},
        {"freeze frame", "default", read, frozen},
        {"freeze frame, family 3", "family3-plain", read, frozen},
        {"failure record", failureRecord, read, frozen},
        {"clear", "default", {}, clear},
        {"lamp", "default", {}, mil},
    };
    enum class Fault { Silence, WrongEcho, DeviceGone, OneReplyLost, ServiceSilent };
    // Runs the operation on a fresh car with `faults` (statements) applied.
    const auto run = [](const Op& op, const std::string& fault) {
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(op.scenario);
        if (op.before) op.before(s);
        s.rig.sim.clearLog();
        std::istringstream lines(fault);
        for (std::string line; std::getline(lines, line);) s.rig.sim.apply(line);
        const Texts result = op.call(s);
        return std::make_pair(result, svc::GetVehicleReply());
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.what);
        Texts plain;
        std::vector<std::array<uint8_t, 15>> requests;
        {
            quorin::link::resetVehicleState();
            svc::resetDtcState();
            Sim s(op.scenario);
            if (op.before) op.before(s);
            s.rig.sim.clearLog();
            plain = op.call(s);
            ASSERT_EQ(svc::GetVehicleReply(), ReplyAnswered) << "without a fault";
            for (const auto& e : s.rig.sim.log()) requests.push_back(e.request);
            ASSERT_GT(requests.size(), 0u);
        }
        for (Fault fault :
             {Fault::Silence, Fault::WrongEcho, Fault::DeviceGone, Fault::OneReplyLost, Fault::ServiceSilent}) {
            for (size_t n = 0; n < requests.size(); ++n) {
                SCOPED_TRACE("fault " + std::to_string(int(fault)) + " from request " + std::to_string(n));
                if (fault == Fault::ServiceSilent) {
                    // The service (or command) of request N silent from N on;
                    // or the same from its first request, which the car may
                    // answer as a car without that service.
                    const uint8_t* q = requests[n].data();
                    if (kxsim::forTheTool(q)) continue;
                    const bool command = q[12] == 0x07 && q[13] == 0x08;
                    const uint8_t id = command ? q[1] : q[4];
                    size_t before = 0;
                    for (size_t i = 0; i < n; ++i) {
                        const uint8_t* p = requests[i].data();
                        const bool sameKind = (p[12] == 0x07 && p[13] == 0x08) == command && !kxsim::forTheTool(p);
                        before += sameKind && (command ? p[1] : p[4]) == id;
                    }
                    char what[40];
                    std::snprintf(what, sizeof what, "fault %s %02X silence", command ? "cmd" : "service", id);
                    const auto got = run(op, std::string(what) + " after=" + std::to_string(before));
                    if (got.second != ReplyAnswered) {
                        EXPECT_EQ(got.second, ReplyNone);
                    } else if (got.first != plain && got != run(op, what)) {
                        // Or the car whose modules asked for the service only
                        // from N on lack it (a module says so with silence).
                        std::string lacking;
                        std::bitset<256> askedBefore, lack;
                        for (size_t i = 0; i < requests.size(); ++i) {
                            const uint8_t* p = requests[i].data();
                            if (command || kxsim::forTheTool(p) || p[2] == 0x6A || p[4] != id) continue;
                            if (i < n) askedBefore.set(p[2]);
                            else if (!askedBefore.test(p[2]) && !lack.test(p[2])) {
                                lack.set(p[2]);
                                char module[16];
                                std::snprintf(module, sizeof module, " module=%02X\n", p[2]);
                                lacking += what + std::string(module);
                            }
                        }
                        EXPECT_FALSE(lacking.empty()) << what << ": neither the car without the service nor one "
                                                                 "whose modules lack it";
                        if (!lacking.empty()) {
                            EXPECT_EQ(got, run(op, lacking)) << what;
                        }
                    }
                    continue;
                }
                quorin::link::resetVehicleState();
                svc::resetDtcState();
                Sim s(op.scenario);
                if (op.before) op.before(s);
                s.rig.sim.clearLog();
                if (fault == Fault::Silence) s.rig.sim.apply("fault all silence after=" + std::to_string(n));
                if (fault == Fault::WrongEcho) s.rig.sim.apply("fault all wrong-echo after=" + std::to_string(n));
                if (fault == Fault::DeviceGone) s.rig.hangUpAtRequest(n);
                if (fault == Fault::OneReplyLost)
                    s.rig.sim.apply("fault all silence times=1 after=" + std::to_string(n));
                const Texts result = op.call(s);
                const int32_t reply = svc::GetVehicleReply();
                if (reply == ReplyAnswered) EXPECT_EQ(result, plain);
                else EXPECT_EQ(reply, ReplyNone);
            }
        }
    }
}

// ---------------------------------------------------------------- failure records

// A family 1 car whose engine module keeps two failure records.
constexpr const char* kRecordsCar =
    "tool model=12 family=1 firmware=1.0.5 date=05/11/20 switch=yes\n"
    "vehicle family=1 link=plain modules=10,18\n"
    "dtc stored P0301 P0420\ndtc pending P0171\n"
    "freeze P0301 04=153 05=170 0C=0x1F40 0D=64 0F=75 11=60\n"
    "failure 10 0 P0300 000C=0x1F40 0005=170 000D=40\nfailure 10 1 P0171 000C=0x1F40\nmil on\n";

// The stored codes of a fresh `car` with one more statement: what the vehicle
// did, and the codes when it answered.
void expectReading(const std::string& car, const char* statement, int32_t reply, const Texts& codes) {
    SCOPED_TRACE(statement);
    quorin::link::resetVehicleState();
    svc::resetDtcState();
    Sim s(car);
    s.rig.sim.apply(statement);
    const auto r = s.readStored();
    EXPECT_EQ(svc::GetVehicleReply(), reply);
    if (reply == kxcommon::ReplyAnswered) {
        EXPECT_EQ(r.codes, codes);
    }
}

// A record is read only from its own reply. Frames that answer another
// record (a wrong echo, or the late frames of an earlier reply) are no
// answer: asked again, a module that still sends no frame of its own record
// leaves the reading unanswered, never a shorter list. A refusal of a record
// is an answer: the module keeps no more.
TEST(DtcFailureRecords, ARecordIsReadFromItsOwnReplyOnly) {
    const Texts whole = {"P0300", "P0171", "P0301", "P0301", "P0420"};
    const struct {
        const char* fault;
        int32_t reply;
        Texts codes;  // when answered
    } cases[] = {
        {"fault service 12 wrong-echo after=1", kxcommon::ReplyNone, {}},
        {"fault service 12 wrong-echo after=1 times=1", kxcommon::ReplyAnswered, whole},
        {"fault service 12 wrong-echo after=1 times=2", kxcommon::ReplyNone, {}},
        {"fault service 12 negative 31 after=1", kxcommon::ReplyAnswered, {"P0300", "P0301", "P0301", "P0420"}},
        {"fault service 12 delay 300 after=1 times=1", kxcommon::ReplyAnswered, whole},
    };
    for (const auto& c : cases) expectReading(kRecordsCar, c.fault, c.reply, c.codes);
}

// A module silent to its first record may have no module behind it. One that
// answers later in the reading is there: it is asked for its records again,
// and they take their place in the list. Asked twice and still silent, it
// keeps no records (it lacks the service), whatever the other modules say:
// silence from N on is then a car whose modules from N on lack the service.
TEST(DtcFailureRecords, AModuleThatAnswersLaterIsAskedAgain) {
    const std::string withRecord = std::string(kRecordsCar) + "failure 18 0 P0700 000D=40\n";
    const Texts whole = {"P0300", "P0171", "P0700", "P0301", "P0301", "P0420"};
    const Texts without18 = {"P0300", "P0171", "P0301", "P0301", "P0420"};
    // Module 0x10's records 0 to 2, then 0x18's record 0: the fourth request.
    const struct {
        std::string car;
        const char* lines;
        int32_t reply;
        Texts codes;  // when answered
    } cases[] = {
        {withRecord, "fault service 12 silence after=3 times=1", kxcommon::ReplyAnswered, whole},
        {withRecord, "fault service 12 short 9 after=3 times=1", kxcommon::ReplyAnswered, whole},
        {withRecord, "fault service 12 silence after=3", kxcommon::ReplyAnswered, without18},
        // A car that says no record with silence: 0x18, there, keeps none.
        {kRecordsCar, "vehicle family=1 link=plain modules=10,18 unsupported=silence", kxcommon::ReplyAnswered,
         without18},
    };
    for (const auto& c : cases) expectReading(c.car, c.lines, c.reply, c.codes);
}

// Modules that end their records in two ways: module 0x10 refuses the record
// after its last, module 0x18 keeps stored codes but lacks the failure
// records (silent to service $12). Every reading is whole, with every code
// and record.
TEST(DtcFailureRecords, AModuleWithoutFailureRecordsBesideOneThatRefuses) {
    Sim s(std::string(kRecordsCar) + "dtc module 18 B1234\nfault service 12 silence module=18\n");
    for (int reading = 0; reading < 3; ++reading) {
        SCOPED_TRACE(reading);
        const auto r = s.readStored();
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
        EXPECT_EQ(r.codes, (Texts{"P0300", "P0171", "P0301", "P0301", "P0420", "B1234"}));
        EXPECT_EQ(r.classes, (Texts{"2", "2", "1", "0", "0", "0"}));
    }
}

// What a reading showed: the vehicle's reply and the texts read.
using Reading = std::pair<int32_t, Texts>;
using Read = std::function<Reading(Sim&)>;

// A fresh `car` read once with the faults `first`, then, after `before2` and
// with the faults `between` added, twice more; each reading is checked:
// the first against `reply1` and `answer1`, the later ones against `reply2`
// and `answer2` (the texts only of an answered reading).
void expectReadings(const std::string& car, const Read& read, const char* first, const char* between,
                    const std::function<void(Sim&)>& before2, const Reading& reading1, const Reading& reading2) {
    quorin::link::resetVehicleState();
    svc::resetDtcState();
    Sim s(car);
    s.rig.sim.apply(first);
    for (int reading = 1; reading <= 3; ++reading) {
        SCOPED_TRACE(reading);
        if (reading == 2) {
            if (before2) before2(s);
            s.rig.sim.apply(between);
        }
        const Reading& want = reading == 1 ? reading1 : reading2;
        const auto [reply, answer] = read(s);
        EXPECT_EQ(reply, want.first);
        if (reply != kxcommon::ReplyNone) {
            EXPECT_EQ(answer, want.second);
        }
    }
}

// The stored codes read: the reply and the codes.
Reading storedCodes(Sim& s) {
    const Texts codes = s.readStored().codes;
    return {svc::GetVehicleReply(), codes};
}

// A module that has answered for its failure records in this connection
// (with a record, or the refusal of one) does not lack them: its silence to
// its first record in a later reading is a lost answer, never a car whose
// module keeps none. A module silent to them from its first reading on keeps
// none every time. The connection's memory goes with the VIN search of a
// connect and with the switch to playback (the connect back from it reads no
// VIN); the link opened again (a Retry) keeps it. Module 0x10 keeps P0300 and
// P0171 and refuses its record 2, module 0x18 answers service $13 with B1234.
TEST(DtcFailureRecords, SilenceFromAModuleThatAnsweredForItsRecordsIsNoAnswer) {
    const std::string car = std::string(kRecordsCar) + "vin 1G1JC5444R7252367 via=3c\ndtc module 18 B1234\n";
    const std::string with18 = car + "failure 18 0 P0700 000D=40\n";
    const Texts whole = {"P0300", "P0171", "P0301", "P0301", "P0420", "B1234"};
    const Texts whole18 = {"P0300", "P0171", "P0700", "P0301", "P0301", "P0420", "B1234"};
    const Texts noRecords = {"P0301", "P0301", "P0420", "B1234"};
    auto reopened = [](Sim&) { quorin::link::SetComPort(); };
    auto connected = [](Sim&) {
        quorin::link::SetComPort();
        Slot vin;
        svc::GetVIN(&vin.v);
    };
    auto backFromPlayback = [](Sim&) {
        quorin::link::PlayBack(1);
        quorin::link::SetComPort();
    };
    const struct {
        const char* what;
        std::string car;
        const char* first;    // faults from the first reading on
        const char* between;  // faults from the second reading on
        std::function<void(Sim&)> before2;
        Texts reading1;
        int32_t reply2;
        Texts reading2;  // when answered
    } cases[] = {
        // Requests 0 to 2 are module 0x10's records 0 to 2; 0x18 is silent
        // to its record 0 (request 3) from the start.
        {"the car of the issue", car, "fault service 12 silence after=3", "", {}, whole, kxcommon::ReplyNone, {}},
        {"module 0x10 silent from the second reading", car, "fault service 12 silence module=18",
         "fault service 12 silence module=10", {}, whole, kxcommon::ReplyNone, {}},
        {"module 0x18 silent from the second reading", with18, "", "fault service 12 silence module=18", {}, whole18,
         kxcommon::ReplyNone, {}},
        // A refusal is an answer for the records too.
        {"module 0x10 refused its record 0 before", car, "fault service 12 negative 31 times=1",
         "fault service 12 silence", {}, {"P0301", "P0301", "P0420", "B1234"}, kxcommon::ReplyNone, {}},
        {"one reply of module 0x18 lost", with18, "", "fault service 12 silence module=18 times=1", {}, whole18,
         kxcommon::ReplyAnswered, whole18},
        {"module 0x18 silent from the start", with18, "fault service 12 silence module=18", "", {}, whole,
         kxcommon::ReplyAnswered, whole},
        {"the link opened again", car, "", "fault service 12 silence", reopened, whole, kxcommon::ReplyNone, {}},
        {"a connect", car, "", "fault service 12 silence", connected, whole, kxcommon::ReplyAnswered, noRecords},
        {"back from playback", car, "", "fault service 12 silence", backFromPlayback, whole, kxcommon::ReplyAnswered,
         noRecords},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectReadings(c.car, storedCodes, c.first, c.between, c.before2, {kxcommon::ReplyAnswered, c.reading1},
                       {c.reply2, c.reading2});
    }
}

// A refused failure record ends its module's records. A refusal that says
// the module keeps no such record (out of range $31; service or form not
// supported $11, $12) is a whole answer; any other (conditions not correct
// $22, security $33, a general reject $10) withholds a record the module may
// keep: the reading tells it refused, with the codes it gave.
TEST(DtcFailureRecords, ARecordRefusedForAnotherReasonIsTold) {
    const std::string car = family1("failure 10 0 P0300 000C=0x1F40\nfailure 10 1 P0602 000C=0x1F40\n"
                                    "failure 10 2 P0171 000C=0x1F40\ndtc stored P0420");
    const struct {
        uint8_t code;
        int32_t reply;
    } cases[] = {
        {0x31, kxcommon::ReplyAnswered}, {0x11, kxcommon::ReplyAnswered}, {0x12, kxcommon::ReplyAnswered},
        {0x22, kxcommon::ReplyRefused},  {0x33, kxcommon::ReplyRefused},  {0x10, kxcommon::ReplyRefused},
    };
    for (const auto& c : cases) {
        char fault[64];
        std::snprintf(fault, sizeof fault, "fault service 12 negative %02X after=1 times=1", c.code);
        SCOPED_TRACE(fault);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(car);
        s.rig.sim.apply(fault);
        const auto r = s.readStored();
        EXPECT_EQ(svc::GetVehicleReply(), c.reply);
        EXPECT_EQ(r.codes, (Texts{"P0300", "P0420"}));
        EXPECT_EQ(r.classes, (Texts{"2", "0"}));
        EXPECT_EQ(s.sent({0x6C, 0x10, 0xF1, 0x12}), 2u) << "the records end at the refusal";
    }
}

// A frame of a list's answer that comes late, while a later request of the
// reading is under way, is still that list's: its codes take their place in
// the order of the requests, and the later request's own answer is read as
// well. A list service's late frames are never another request's.
TEST(DtcLateFrames, ALateFrameOfAListIsStillItsOwn) {
    const std::string car = std::string(kRecordsCar) +
                            "dtc stored P0101 P0102 P0103 P0104\ndtc module 10 C0123\ndtc module 18 B1234\n";
    const Texts whole = {"P0300", "P0171", "P0301", "P0101", "P0102", "P0103", "P0104", "C0123", "B1234"};
    for (const char* fault : {"", "fault service 02 delay 300 times=1", "fault service 03 delay 300 times=1",
                              "fault service 13 delay 300 times=1", "fault service 13 delay 300 after=1 times=1"}) {
        SCOPED_TRACE(fault);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(car);
        s.rig.sim.apply(fault);
        EXPECT_EQ(s.readStored().codes, whole);
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
    }
}

// ---------------------------------------------------------------- every module of the car

// A car whose modules 0x10 and 0x18 both answer the functional requests, each
// with its own codes: `vehicle` the order of their answers and whether their
// frames interleave, `more` the case's own lines.
std::string twoModules(const std::string& vehicle, const std::string& more = "") {
    return withLines(("vehicle family=1 link=plain modules=10,18 " + vehicle).c_str(),
                     "dtc stored P0301 P0420 P0171 P0174\n"
                     "dtc pending P0128 P0401 P0402 P0403\n"
                     "ecu 18 dtc stored P0700 P0715\n"
                     "ecu 18 dtc pending P0711\n" +
                         more);
}

// Every module's codes are listed, whichever answers first and however their
// frames interleave. A refusal, or a frame without codes, from one module
// ends that module's answer only, and a list one module refused is told as
// refused; a module known to answer that says nothing to a list leaves the
// reading unanswered.
TEST(DtcModules, EveryModulesCodes) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNone;
    using kxcommon::ReplyRefused;
    const Texts engineStored = {"P0301", "P0420", "P0171", "P0174"};
    const Texts enginePending = {"P0128", "P0401", "P0402", "P0403"};
    const struct {
        const char* what;
        std::string car;
        Texts stored;
        int32_t storedReply;
        Texts pending;
        int32_t pendingReply;
        int32_t milReply = kxcommon::ReplyAnswered;
    } cases[] = {
        {"engine first", twoModules("functional=10,18"), {"P0301", "P0420", "P0171", "P0174", "P0700", "P0715"},
         ReplyAnswered, {"P0128", "P0401", "P0402", "P0403", "P0711"}, ReplyAnswered},
        {"transmission first", twoModules("functional=18,10"),
         {"P0700", "P0715", "P0301", "P0420", "P0171", "P0174"}, ReplyAnswered,
         {"P0711", "P0128", "P0401", "P0402", "P0403"}, ReplyAnswered},
        {"interleaved frames", twoModules("functional=10,18 interleave=yes"),
         {"P0301", "P0420", "P0171", "P0700", "P0715", "P0174"}, ReplyAnswered,
         {"P0128", "P0401", "P0402", "P0711", "P0403"}, ReplyAnswered},
        {"transmission refusing $07 before the engine's codes",
         twoModules("functional=18,10", "fault service 07 negative 22 module=18"),
         {"P0700", "P0715", "P0301", "P0420", "P0171", "P0174"}, ReplyAnswered, enginePending, ReplyRefused},
        {"transmission refusing $07 after them", twoModules("functional=10,18", "fault service 07 negative 22 module=18"),
         {"P0301", "P0420", "P0171", "P0174", "P0700", "P0715"}, ReplyAnswered, enginePending, ReplyRefused},
        // A refusal that says the module lacks the list is a whole answer.
        {"transmission saying it lacks $07", twoModules("functional=18,10", "fault service 07 negative 11 module=18"),
         {"P0700", "P0715", "P0301", "P0420", "P0171", "P0174"}, ReplyAnswered, enginePending, ReplyAnswered},
        {"a module without codes",
         withLines("vehicle family=1 link=plain modules=10,18 functional=18,10",
                   "dtc stored P0301 P0420 P0171 P0174\ndtc pending P0128 P0401 P0402 P0403"),
         engineStored, ReplyAnswered, enginePending, ReplyAnswered},
        // In the connection's first reading a module silent to a list it
        // never answered lacks it ...
        {"the engine module silent to $07", twoModules("functional=18,10", "fault service 07 silence module=10"),
         {"P0700", "P0715", "P0301", "P0420", "P0171", "P0174"}, ReplyAnswered, {"P0711"}, ReplyAnswered},
        // ... unless its count of stored codes (PID $01) says it has some.
        {"the transmission silent to $03, after its freeze frame code",
         twoModules("functional=10,18", "fault service 03 silence module=18"), engineStored, ReplyNone,
         {"P0128", "P0401", "P0402", "P0403", "P0711"}, ReplyAnswered},
        // Module 0x11 answered the stored codes of a reading the engine
        // module left unanswered: that reading taught nothing, and the
        // pending codes and the lamp are answered without it.
        {"another module's codes in place of the engine's",
         twoModules("functional=10,18", "fault service 03 other-module module=10"), {}, ReplyNone,
         {"P0128", "P0401", "P0402", "P0403", "P0711"}, ReplyAnswered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(c.car);
        const auto stored = s.readStored();
        EXPECT_EQ(svc::GetVehicleReply(), c.storedReply);
        if (c.storedReply != ReplyNone) {
            EXPECT_EQ(stored.codes, c.stored);
        }
        const Texts pending = s.readPending();
        EXPECT_EQ(svc::GetVehicleReply(), c.pendingReply);
        if (c.pendingReply != ReplyNone) {
            EXPECT_EQ(pending, c.pending);
        }
        // No module's answer is read as the answer to a later request: the
        // lamp, asked next, is off in both modules.
        EXPECT_EQ(svc::CheckMIL(), 0);
        EXPECT_EQ(svc::GetVehicleReply(), c.milReply);
    }
}

// The lamp is on when any module says so. Once the modules that answer are
// known, the check ends as soon as each has spoken (no window waited); a
// known module that says nothing leaves it unclaimed unless another module's
// lamp is on.
TEST(DtcModules, TheLampOfEveryModule) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNone;
    const struct {
        const char* what;
        std::string car;
        int32_t lamp;
        int32_t reply;
    } cases[] = {
        {"engine on, first", twoModules("functional=10,18", "mil on"), 128, ReplyAnswered},
        {"engine on, last", twoModules("functional=18,10", "mil on"), 128, ReplyAnswered},
        {"transmission on, first", twoModules("functional=18,10", "ecu 18 mil on"), 128, ReplyAnswered},
        {"transmission on, last", twoModules("functional=10,18", "ecu 18 mil on"), 128, ReplyAnswered},
        {"both off", twoModules("functional=18,10"), 0, ReplyAnswered},
        {"the transmission refusing as lacking it", twoModules("functional=18,10", "ecu 18 lacks 01.01 functional=negative"),
         0, ReplyAnswered},
        // Its bitmap marks the lamp: a lack code from it is a refusal.
        {"the transmission refusing what its bitmap marks",
         twoModules("functional=18,10", "fault pid 01 negative 12 module=18"), 0, kxcommon::ReplyRefused},
        {"the engine silent, the transmission off",
         twoModules("functional=18,10", "fault pid 01 silence module=10 after=2"), 0, ReplyNone},
        {"the engine silent, the transmission on",
         twoModules("functional=18,10", "ecu 18 mil on\nfault pid 01 silence module=10 after=2"), 128,
         ReplyAnswered},
        // Silent to it from the first check, asked alone too, its bitmap not
        // marking it: it lacks the lamp, and no later check waits for it.
        {"the transmission silent to it from the start", twoModules("functional=18,10", "ecu 18 lacks 01.01"), 0,
         ReplyAnswered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        Sim s(c.car);
        // The first check learns the modules that answer; the next ones wait
        // for them only.
        const uint64_t first = s.rig.clock.nowMs();
        svc::CheckMIL();
        const uint64_t second = s.rig.clock.nowMs();
        svc::CheckMIL();
        EXPECT_LT(s.rig.clock.nowMs() - second, second - first);
        EXPECT_LT(s.rig.clock.nowMs() - second, 100u) << "a check that waited out a window";
        EXPECT_EQ(svc::CheckMIL(), c.lamp);
        EXPECT_EQ(svc::GetVehicleReply(), c.reply);
    }
}

// A car none of whose modules' bitmaps marks the lamp's PID (each silent to
// it): the check asks nothing and waits no window, once the modules are
// read, whether by an earlier command or by the check itself. The lamp is
// not told: nothing was asked, which is no silent car.
TEST(DtcModules, NoLampAskedWhereNoBitmapMarksIt) {
    const std::vector<uint8_t> lampRequest = {0x68, 0x6A, 0xF1, 0x01, 0x01};
    for (const std::string& car : {family1("ecu 10 lacks 01.01"),
                                   twoModules("functional=18,10", "ecu 10 lacks 01.01\necu 18 lacks 01.01")})
        for (bool readFirst : {true, false}) {
            SCOPED_TRACE(car + (readFirst ? "modules read before" : "modules read by the check"));
            quorin::link::resetVehicleState();
            svc::resetDtcState();
            Sim s(car);
            if (readFirst) {
                EXPECT_TRUE(quorin::link::readModules());
                s.rig.sim.clearLog();
            }
            for (int check = 1; check <= 2; ++check) {
                SCOPED_TRACE(check);
                const uint64_t t0 = s.rig.clock.nowMs();
                const size_t before = s.rig.sim.log().size();
                EXPECT_EQ(svc::CheckMIL(), 0);
                EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyNotAsked);
                EXPECT_EQ(s.sent(lampRequest), 0u);
                if (readFirst || check > 1) {
                    EXPECT_EQ(s.rig.sim.log().size(), before);
                    EXPECT_EQ(s.rig.clock.nowMs(), t0);
                }
            }
        }
}

// A reading asks PID $01 once: its count's answers are the reading's lamp,
// and the check after it (stored, then pending codes) takes that lamp
// without a request. A request of another service written between the
// reading and the check has the check ask the car again; a link closed
// between them claims no lamp.
TEST(DtcModules, AReadingsLampIsItsCounts) {
    using kxcommon::ReplyAnswered;
    const std::vector<uint8_t> lampRequest = {0x68, 0x6A, 0xF1, 0x01, 0x01};
    const struct {
        const char* what;
        std::string car;
        int32_t lamp;
    } cases[] = {
        {"one module, on", family1("dtc stored P0300\nmil on"), 128},
        {"two modules, the transmission's on", twoModules("functional=18,10", "ecu 18 mil on"), 128},
        {"two modules, both off", twoModules("functional=10,18"), 0},
    };
    enum class Between { Nothing, Poll, Disconnect };
    for (const auto& c : cases) {
        for (const Between between : {Between::Nothing, Between::Poll, Between::Disconnect}) {
            SCOPED_TRACE(std::string(c.what) + ", between: " + std::to_string(int(between)));
            quorin::link::resetVehicleState();
            svc::resetDtcState();
            Sim s(c.car);
            s.readStored();
            s.readPending();
            ASSERT_EQ(svc::GetVehicleReply(), ReplyAnswered);
            ASSERT_EQ(s.sent(lampRequest), 1u);
            if (between == Between::Poll) {
                uint8_t reply[15] = {};
                float value = 0;
                quorin::link::RequestMode01(1, 0x00, reply, 0, value);
            }
            if (between == Between::Disconnect) {
                quorin::link::Disconnect();
                svc::CheckMIL();
                EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyNone);
                continue;
            }
            EXPECT_EQ(svc::CheckMIL(), c.lamp);
            EXPECT_EQ(svc::GetVehicleReply(), ReplyAnswered);
            EXPECT_EQ(s.sent(lampRequest), between == Between::Poll ? 2u : 1u);
        }
    }
}

// A freeze frame is one module's: the view of each freeze frame code shows
// the frame of the module that sent it, its PIDs and its values, whichever
// module's bitmap comes first.
TEST(DtcModules, EachModulesFreezeFrame) {
    const struct {
        const char* order;
        int transmission;  // the row of the transmission's code P0700
    } cases[] = {
        {"functional=18,10", 0},
        {"functional=10,18", 1},
        {"functional=10,18 interleave=yes", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(twoModules(c.order, "freeze P0301 05=170 0D=64\necu 18 freeze P0700 0D=40 0A=100"));
        const auto r = s.readStored();
        ASSERT_GE(r.codes.size(), 2u);
        EXPECT_EQ(r.codes[size_t(c.transmission)], "P0700");
        EXPECT_EQ(r.codes[size_t(1 - c.transmission)], "P0301");
        EXPECT_EQ(head(r.classes, 2), (Texts{"1", "1"}));
        const auto f18 = s.freezeFrame(c.transmission);
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
        EXPECT_EQ(f18.names, (Texts{"Fuel Pressure", "Vehicle Speed"}));
        ASSERT_EQ(f18.values.size(), 2u);
        EXPECT_EQ(f18.values[1], " 25");  // 40 km/h
        const auto f10 = s.freezeFrame(1 - c.transmission);
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
        EXPECT_EQ(f10.names, (Texts{"Engine Coolant Temp", "Vehicle Speed"}));
        ASSERT_EQ(f10.values.size(), 2u);
        EXPECT_EQ(f10.values[1], " 40");  // 64 km/h
    }
}

// A parameter is supported when any module that answers says so: the
// catalogue holds the transmission's fuel pressure, which the engine module
// lacks.
TEST(DtcModules, ASupportBitmapIsEveryModules) {
    for (const char* order : {"functional=10,18", "functional=18,10"}) {
        SCOPED_TRACE(order);
        quorin::link::resetVehicleState();
        Sim s(twoModules(order, "pid 0C 3200\necu 18 pid 0A 100"));
        Slot out;
        quorin::services::GetSupported(&out.v);
        const Texts t = out.texts();
        EXPECT_NE(std::find(t.begin(), t.end(), "Fuel Pressure"), t.end());
        EXPECT_NE(std::find(t.begin(), t.end(), "Engine Speed"), t.end());
    }
}

// A module that never stops sending its bitmap (kxsim's endless fault: its
// first frame over and over, the other module's never), or a module known to
// answer that is silent to it once, at each bitmap request of the scan in
// turn: a bitmap without every module's is no whole answer, and is asked
// again. The catalogue is the one the car gives without the fault.
TEST(DtcModules, ABitmapWithoutEveryModulesIsAskedAgain) {
    const std::string car = twoModules("functional=18,10", "pid 03 bytes 02 00\npid 0C 3200\necu 18 pid 0A 100");
    const std::vector<uint8_t> bitmap = {0x68, 0x6A, 0xF1, 0x01, 0x00};
    auto names = [](const Slot& out) {
        Texts all = out.texts(), names;
        for (const std::string& t : all)
            if (t == "Fuel System 1" || t == "Engine Speed" || t == "Fuel Pressure") names.push_back(t);
        return names;
    };
    size_t bitmaps = 0;
    {
        quorin::link::resetVehicleState();
        Sim s(car);
        Slot out;
        quorin::services::GetSupported(&out.v);
        ASSERT_EQ(names(out), (Texts{"Fuel System 1", "Fuel Pressure", "Engine Speed"}));
        bitmaps = s.sent(bitmap);
    }
    ASSERT_GT(bitmaps, 10u);
    // A module whose bitmap does not stop, or one that is silent to it once.
    for (const char* fault : {"endless", "silence module=10", "silence module=18"})
        for (size_t n = 0; n < bitmaps; ++n) {
            SCOPED_TRACE(std::string(fault) + ", bitmap request " + std::to_string(n));
            quorin::link::resetVehicleState();
            Sim s(car);
            s.rig.sim.apply("fault pid 00 " + std::string(fault) + " times=1 after=" + std::to_string(n));
            Slot out;
            quorin::services::GetSupported(&out.v);
            EXPECT_EQ(names(out), (Texts{"Fuel System 1", "Fuel Pressure", "Engine Speed"}));
        }
}

// A live value is one module's, from the support bitmaps: the engine
// module's where its bitmap marks the PID, whichever module answers first,
// else the lowest module's that marks it. The other modules' answers are
// read past; a poll waits for the owner alone (no window), and the owner's
// refusal is the poll's, never another module's value. Without a catalogue
// scan (a connect through a remembered configuration) the bitmaps are read
// before the first poll: two requests more (the functional reading, and the
// transmission's bitmap asked alone).
TEST(DtcModules, ALiveValueIsOneModules) {
    const struct {
        const char* what;
        const char* car;
        bool scan;
        uint8_t pid;
        float value;
        const char* fault = "";
        size_t requests = 12;  // one a poll
        int32_t result = kxcommon::DecodeOk;
    } cases[] = {
        {"both, the transmission first", "functional=18,10", true, 0x0D, 40.0f},
        {"both, the engine first", "functional=10,18", true, 0x0D, 40.0f},
        {"both, interleaved", "functional=18,10 interleave=yes", true, 0x0D, 40.0f},
        {"both, without a scan", "functional=18,10", false, 0x0D, 40.0f, "", 14},
        {"both, without a scan, the engine first", "functional=10,18", false, 0x0D, 40.0f, "", 14},
        {"the transmission's alone", "functional=18,10", true, 0x0A, 100.0f},
        {"the transmission's alone, without a scan", "functional=10,18", false, 0x0A, 100.0f, "", 14},
        // The engine module's first reply lost, or damaged: asked again, and
        // never another module's value.
        {"the engine's first reply lost", "functional=18,10", false, 0x0D, 40.0f,
         "fault pid 0D silence module=10 times=1", 15},
        {"the engine's first reply cut short", "functional=18,10", false, 0x0D, 40.0f,
         "fault pid 0D short 7 module=10 times=1", 15},
        // The engine module's refusal is the poll's.
        {"the engine refusing it", "functional=10,18", true, 0x0D, 0, "fault pid 0D negative 22 module=10", 12,
         kxcommon::DecodeNegative},
        {"the engine refusing it, without a scan", "functional=10,18", false, 0x0D, 0,
         "fault pid 0D negative 22 module=10", 14, kxcommon::DecodeNegative},
        // The other module refusing it as one it lacks while the engine's
        // reply is lost, or its bitmap was: the engine's value.
        {"the transmission lacking it, the engine's first reply lost", "functional=18,10", false, 0x0D, 40.0f,
         "fault pid 0D negative 12 module=18\nfault pid 0D silence module=10 times=1", 15},
        {"the transmission lacking it, the engine's first bitmap lost", "functional=18,10", true, 0x0D, 40.0f,
         "fault pid 0D negative 12 module=18\nfault pid 00 silence module=10 times=1"},
        // Another address answering in the transmission's place, for good:
        // asked its bitmap alone (with a retry) once, silent while the
        // engine module answers its own, it stays no module.
        {"a stray address for good", "functional=18,10", false, 0x0D, 40.0f, "fault pid 0D other-module module=18",
         17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        Sim s(twoModules(c.car, "pid 0D 40\necu 18 pid 0D 90\necu 18 pid 0A 100"));
        std::istringstream faults(c.fault);
        for (std::string line; std::getline(faults, line);) s.rig.sim.apply(line);
        if (c.scan) {
            Slot catalogue;
            quorin::services::GetSupported(&catalogue.v);
        }
        s.rig.sim.clearLog();
        std::vector<uint64_t> took;
        for (int poll = 0; poll < 6; ++poll) {
            SCOPED_TRACE(poll);
            // Another PID between the polls, as a table loop asks them.
            uint8_t reply[15] = {};
            float value = 0;
            quorin::link::RequestMode01(1, c.pid == 0x0D ? 0x0A : 0x0D, reply, 0, value);
            const uint64_t start = s.rig.clock.nowMs();
            ASSERT_EQ(quorin::link::RequestMode01(1, c.pid, reply, 0, value), c.result);
            took.push_back(s.rig.clock.nowMs() - start);
            if (c.result == kxcommon::DecodeOk) {
                EXPECT_EQ(value, c.value);
            }
        }
        // One request a poll, no keep-alive: nothing was asked again but the
        // bitmaps and a poll whose engine reply did not come whole.
        EXPECT_EQ(s.rig.sim.log().size(), c.requests);
        for (size_t i = 1; i < took.size(); ++i) EXPECT_LT(took[i], 100u) << "poll " << i << " waited out a window";
    }
}

// A module slow on every reply (300 ms, past the short window) is waited
// for at the polls it owns; its late replies to the polls it does not own
// come during later polls, one or several requests on, and are read past:
// never its own poll's reply with another PID's echo. Each poll gives its
// owner's value.
TEST(DtcModules, ASlowModulesLateRepliesAreReadPast) {
    quorin::link::resetVehicleState();
    Sim s(twoModules("functional=18,10",
                     "pid 0D 40\npid 0C 8000\necu 18 pid 0D 90\necu 18 pid 0C 6000\necu 18 pid 0A 100\n"
                     "fault all delay 300 module=18"));
    const struct {
        uint8_t pid;
        float value;
    } polls[] = {{0x0D, 40.0f}, {0x0C, 8000.0f}, {0x0A, 100.0f}};
    for (int pass = 0; pass < 3; ++pass)
        for (const auto& p : polls) {
            SCOPED_TRACE(::testing::Message() << "pass " << pass << ", PID " << int(p.pid));
            uint8_t reply[15] = {};
            float value = 0;
            ASSERT_EQ(quorin::link::RequestMode01(1, p.pid, reply, 0, value), kxcommon::DecodeOk);
            EXPECT_EQ(value, p.value);
        }
}

// A module of the car slow to its failure records (every reply late by more
// than the short window, to the records alone or to whatever it is asked)
// keeps them: its late answer to its first record, come after the reading
// went past it, has its records asked again at the reading's end, each
// waited for up to the long window; once it has answered for them, its
// silence to its first record is waited for the same way. Its late frames
// are read past, no damage to another request. Each of three readings is
// whole, every record in its place.
TEST(DtcModules, ASlowModulesRecordsAreWaitedFor) {
    const std::string records = "failure 10 0 P0300 000C=0x1F40\nfailure 18 0 P0700 000D=40\n"
                                "failure 18 1 P0715 000D=40\n";
    // The records in their places; the lists' codes in the order they came
    // (a slow module's last), so sorted here.
    const Read recordsInPlace = [](Sim& s) {
        Reading r = storedCodes(s);
        if (r.second.size() > 3) std::sort(r.second.begin() + 3, r.second.end());
        return r;
    };
    const Texts whole = {"P0300", "P0700", "P0715", "P0171", "P0174", "P0301", "P0420", "P0700", "P0715"};
    for (const char* fault : {"fault service 12 delay 600 module=18", "fault service 12 delay 3000 module=18",
                              "fault all delay 1200 module=18", "fault all delay 600 module=10"}) {
        SCOPED_TRACE(fault);
        expectReadings(twoModules("functional=18,10", records), recordsInPlace, fault, "", {},
                       {kxcommon::ReplyAnswered, whole}, {kxcommon::ReplyAnswered, whole});
    }
}

// The engine module owns a PID its bitmap marks whatever the other
// addresses: on the shipped car whose module 0E (below the engine's
// address, answering first) marks vehicle speed too, the poll gives the
// engine's value, never module 0E's; fuel pressure, which module 0E alone
// marks, is its own. With a catalogue scan and without (the bitmaps read
// before the first poll).
TEST(DtcModules, TheEngineOwnsAPidAModuleBelowItMarksToo) {
    for (bool scan : {true, false}) {
        SCOPED_TRACE(scan ? "with a scan" : "without a scan");
        quorin::link::resetVehicleState();
        Sim s("low-module");
        s.rig.sim.apply("pid 0D 40");
        s.rig.sim.apply("ecu 0E pid 0D 90");
        if (scan) {
            Slot catalogue;
            quorin::services::GetSupported(&catalogue.v);
        }
        for (int poll = 0; poll < 3; ++poll) {
            SCOPED_TRACE(poll);
            uint8_t reply[15] = {};
            float speed = 0, pressure = 0;
            ASSERT_EQ(quorin::link::RequestMode01(1, 0x0D, reply, 0, speed), kxcommon::DecodeOk);
            EXPECT_EQ(speed, 40.0f);
            ASSERT_EQ(quorin::link::RequestMode01(1, 0x0A, reply, 0, pressure), kxcommon::DecodeOk);
            EXPECT_EQ(pressure, 100.0f);
        }
    }
}

// ---------------------------------------------------------------- each module's own answer

// A module silent to a functional request it never answered in this
// connection lacks it: its part is empty and the reading whole, every time.
// One silent to a kind it answered earlier in the connection has lost its
// answer; so has one whose count of stored codes (PID $01, asked with the
// stored codes) says it has codes and that sends none, from the first
// reading on. A refusal, a connect (the VIN search) and Disconnect end what
// the connection knows.
TEST(DtcModules, AModuleLacksWhatItNeverAnswered) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNone;
    const Read pending = [](Sim& s) {
        const Texts t = s.readPending();
        return Reading{svc::GetVehicleReply(), t};
    };
    const Read stored = storedCodes;
    const Read lamp = [](Sim&) {
        const int32_t on = svc::CheckMIL();
        return Reading{svc::GetVehicleReply(), Texts{on ? "on" : "off"}};
    };
    auto disconnected = [](Sim&) {
        quorin::link::Disconnect();
        quorin::link::SetComPort();
    };
    auto connected = [](Sim&) {
        Slot vin;
        svc::GetVIN(&vin.v);
    };
    auto scanned = [](Sim&) {
        Slot catalogue;
        quorin::services::GetSupported(&catalogue.v);
    };
    const Texts enginePending = {"P0128", "P0401", "P0402", "P0403"};
    const Texts bothStored = {"P0700", "P0715", "P0301", "P0420", "P0171", "P0174"};
    const Texts bothPending = {"P0711", "P0128", "P0401", "P0402", "P0403"};
    const Texts engineStored = {"P0301", "P0420", "P0171", "P0174"};
    const std::string noCodes18 = withLines("vehicle family=1 link=plain modules=10,18 functional=18,10",
                                            "dtc stored P0301 P0420 P0171 P0174\nvin 1G1JC5444R7252367 via=3c");
    const struct {
        const char* what;
        std::string car;
        const char* first;    // faults from the first reading on
        const char* between;  // faults from the second reading on
        std::function<void(Sim&)> before2;
        Read read;
        int32_t reply1;
        Texts answer1;
        int32_t reply2;
        Texts answer2;
    } cases[] = {
        {"silent to $07 from the start", twoModules("functional=18,10"), "fault service 07 silence module=18", "", {},
         pending, ReplyAnswered, enginePending, ReplyAnswered, enginePending},
        {"silent to $07 from the second reading", twoModules("functional=18,10"), "",
         "fault service 07 silence module=18", {}, pending, ReplyAnswered, bothPending, ReplyNone, {}},
        {"silent to $07 after a refusal of it", twoModules("functional=18,10"),
         "fault service 07 negative 22 module=18 times=1", "fault service 07 silence module=18", {}, pending,
         kxcommon::ReplyRefused, enginePending, ReplyNone, {}},
        {"silent to $07 after Disconnect", twoModules("functional=18,10"), "", "fault service 07 silence module=18",
         disconnected, pending, ReplyAnswered, bothPending, ReplyAnswered, enginePending},
        {"silent to $07 after a connect", twoModules("functional=18,10"), "", "fault service 07 silence module=18",
         connected, pending, ReplyAnswered, bothPending, ReplyAnswered, enginePending},
        {"silent to the lamp from the start", twoModules("functional=18,10", "ecu 18 lacks 01.01"), "", "", {}, lamp,
         ReplyAnswered, {"off"}, ReplyAnswered, {"off"}},
        // Its bitmap marks the lamp: its silence is a lost answer, never a lack.
        {"silent to the lamp its bitmap marks from the start", twoModules("functional=18,10"),
         "fault pid 01 silence module=18", "", {}, lamp, ReplyNone, {"off"}, ReplyNone, {"off"}},
        {"silent to the lamp from the second check", twoModules("functional=18,10"), "",
         "fault pid 01 silence module=18", {}, lamp, ReplyAnswered, {"off"}, ReplyNone, {"off"}},
        // The count says module 0x18 has two codes.
        {"silent to $03 with codes", twoModules("functional=18,10"), "fault service 03 silence module=18", "", {},
         stored, ReplyNone, {}, ReplyNone, {}},
        {"silent to $03 without codes", noCodes18, "fault service 03 silence module=18", "", {}, stored, ReplyAnswered,
         engineStored, ReplyAnswered, engineStored},
        // The count's request is the lamp request: a module that answered it
        // before and says nothing to it now has lost its answer.
        {"silent to the count from the second reading", twoModules("functional=18,10"), "",
         "fault pid 01 silence module=18", {}, stored, ReplyAnswered, bothStored, ReplyNone, {}},
        // The lamp request asked by the scan (a live PID) is the lamp's too.
        {"silent to the lamp after the scan read it", twoModules("functional=18,10"), "",
         "fault pid 01 silence module=18", scanned, lamp, ReplyAnswered, {"off"}, ReplyNone, {}},
        // A module heard in the reading whose first reply to its own codes
        // ($13) is lost is asked once more; one whose reply comes damaged is
        // there, and has lost its answer.
        {"a module's first $13 reply lost", twoModules("functional=18,10", "dtc module 18 P0715"),
         "fault service 13 silence module=18 times=1", "", {}, stored, ReplyAnswered,
         {"P0700", "P0715", "P0301", "P0420", "P0171", "P0174", "P0715"}, ReplyAnswered,
         {"P0700", "P0715", "P0301", "P0420", "P0171", "P0174", "P0715"}},
        {"a module's $13 reply damaged", twoModules("functional=18,10", "dtc module 18 P0715"),
         "fault service 13 wrong-echo module=18", "", {}, stored, ReplyNone, {}, ReplyNone, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectReadings(c.car, c.read, c.first, c.between, c.before2, {c.reply1, c.answer1}, {c.reply2, c.answer2});
    }
}

// A reading that ends without its answer teaches nothing: an answer from
// another address in it is not taken for a module of the car, and the Retry
// that follows reads the car whole.
TEST(DtcModules, AReadingWithoutAnswerTeachesNothing) {
    Sim s(twoModules("functional=10,18", "fault service 03 other-module module=10 times=1"));
    s.readStored();
    EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyNone);
    for (int retry = 1; retry <= 2; ++retry) {
        SCOPED_TRACE(retry);
        quorin::link::SetComPort();
        const auto r = s.readStored();
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
        EXPECT_EQ(r.codes, (Texts{"P0301", "P0420", "P0171", "P0174", "P0700", "P0715"}));
        EXPECT_EQ(svc::CheckMIL(), 0);
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
    }
}

// An address that stood in a module's place at the modules' reading, and
// was silent to its bitmap asked alone, is a stray: its frame in a later
// list, in the module's place again, is read past, never taken for codes of
// the car. The module it hid is asked alone and gives its own codes.
TEST(DtcModules, AStraysFramesInAListAreNoCodes) {
    quorin::link::resetVehicleState();
    svc::resetDtcState();
    Sim s(twoModules("functional=10,18", "fault pid 00 other-module times=1 module=18"));
    ASSERT_TRUE(quorin::link::readModules());
    ASSERT_FALSE(quorin::link::connection().modules.isModule(0x19));
    ASSERT_TRUE(quorin::link::connection().modules.isStray(0x19));
    s.rig.sim.apply("fault service 03 other-module times=1 module=18");
    const auto r = s.readStored();
    EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
    EXPECT_EQ(r.codes, (Texts{"P0301", "P0420", "P0171", "P0174", "P0700", "P0715"}));
}

// A clear as the connection's first command reads the car's modules first:
// its answers are then read until each module has replied, with no window
// waited after the last (nor a reading of the modules after it). A reply to
// the clear from an address outside the modules (module 0x18's from 0x19,
// once) is read past: the clear's result is the modules', cleared, whichever
// answers first and whether the modules were read before or by the clear.
TEST(DtcClear, EveryModulesAnswerAfterTheModulesReading) {
    for (const char* fault : {"", "fault service 04 other-module times=1 module=18"})
        for (const char* order : {"functional=18,10", "functional=10,18"})
            for (bool readFirst : {false, true}) {
                SCOPED_TRACE(std::string(fault) + " " + order + (readFirst ? " after a reading" : " first"));
                quorin::link::resetVehicleState();
                svc::resetDtcState();
                Sim s(twoModules(order, fault));
                if (readFirst) s.readStored();
                s.rig.sim.clearLog();
                EXPECT_EQ(svc::ClearDTC(), 0);
                EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
                const auto& log = s.rig.sim.log();
                ASSERT_FALSE(log.empty());
                EXPECT_EQ(log.back().request[4], 0x04);
                EXPECT_EQ(s.sent({0x68, 0x6A, 0xF1, 0x04}), 1u);
                // Module 0x18 silent in its own name waits the window.
                if (!*fault) {
                    EXPECT_LT(s.rig.clock.nowMs() - log.back().atMs, 50u);
                }
                s.rig.sim.clearLog();
                const auto after = s.readStored();
                EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
                EXPECT_EQ(after.count, 0);
                if (!*fault) {
                    EXPECT_EQ(s.sent({0x68, 0x6A, 0xF1, 0x01, 0x00}), 0u) << "the modules read again";
                }
            }
}

// A clear erases what the modules kept: that they answered for their codes,
// records and freeze frames before it says nothing of them after it. A car
// silent for what it does not hold, with a failure record in each module,
// read, cleared and read again.
TEST(DtcModules, AClearForgetsWhatTheModulesAnsweredForTheirCodes) {
    Sim s(withLines("vehicle family=1 link=plain modules=10,18 functional=10,18 unsupported=silence",
                    "dtc stored P0301\nfreeze P0301 05=170 0D=64\nmil on\necu 18 dtc stored P0700\n"
                    "ecu 18 freeze P0700 0D=40\nfailure 10 0 P0300 000C=0x1F40\nfailure 18 0 P0700 000D=40"));
    const auto before = s.readStored();
    EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
    EXPECT_EQ(before.codes, (Texts{"P0300", "P0700", "P0301", "P0700", "P0301", "P0700"}));
    EXPECT_EQ(svc::ClearDTC(), 0);
    for (int reading = 1; reading <= 2; ++reading) {
        SCOPED_TRACE(reading);
        const auto after = s.readStored();
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
        EXPECT_EQ(after.count, 0);
        s.readPending();
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
        EXPECT_EQ(svc::CheckMIL(), 0);
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered);
    }
}

// A module that refuses the lamp request has not told its lamp: the lamp is
// claimed on when another module's is on, and not at all otherwise. A
// refusal that says a module lacks it, from one that never answered it, is
// a module without it.
TEST(DtcModules, ARefusalIsNoLamp) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyRefused;
    const std::string third = "ecu 28 pid 0D 20";
    const struct {
        const char* what;
        std::string car;
        int32_t lamp;
        int32_t reply;
        bool polledFirst = false;  // PID $01 asked by a live poll (or the scan) first, then PID $00
        bool toldFirst = false;    // the module tells its lamp at the first check; lamp and reply are the later ones
    } cases[] = {
        {"the engine's refused, the transmission's off",
         twoModules("functional=18,10", "mil on\nfault pid 01 negative 22 module=10"), 0, ReplyRefused},
        {"the same, the engine first", twoModules("functional=10,18", "mil on\nfault pid 01 negative 22 module=10"), 0,
         ReplyRefused},
        {"three modules", withLines("vehicle family=1 link=plain modules=10,18,28 functional=28,10,18",
                                    "mil on\n" + third + "\nfault pid 01 negative 22 module=10"),
         0, ReplyRefused},
        {"the engine's refused, the transmission's on",
         twoModules("functional=18,10", "ecu 18 mil on\nfault pid 01 negative 22 module=10"), 128, ReplyAnswered},
        {"the transmission lacks it", twoModules("functional=18,10", "ecu 18 lacks 01.01 functional=negative"), 0,
         ReplyAnswered},
        {"the transmission lacks it, the engine's on",
         twoModules("functional=10,18", "mil on\necu 18 lacks 01.01 functional=negative"), 128, ReplyAnswered},
        // A lack code for the lamp its bitmap marks is a refusal.
        {"the transmission refusing it with $12, its bitmap marking it",
         twoModules("functional=18,10", "fault pid 01 negative 12 module=18"), 0, ReplyRefused},
        {"the transmission refusing it with $11, the engine's on",
         twoModules("functional=10,18", "mil on\nfault pid 01 negative 11 module=18"), 128, ReplyAnswered},
        {"the transmission said it lacks it after telling its lamp",
         twoModules("functional=18,10", "fault pid 01 negative 12 module=18 after=1"), 0, ReplyRefused, false, true},
        // Its refusal heard by a poll first: no answer of its lamp either.
        {"the transmission lacks it, polled first", twoModules("functional=18,10", "ecu 18 lacks 01.01 functional=negative"),
         0, ReplyAnswered, true},
        // Its lamp answered after the engine's at a poll, read past with the
        // poll after it: its refusal since is told.
        {"the transmission said it lacks it after a poll heard its lamp",
         twoModules("functional=10,18", "fault pid 01 negative 12 module=18 after=1"), 0, ReplyRefused, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        Sim s(c.car);
        if (c.polledFirst) {
            uint8_t reply[15] = {};
            float value = 0;
            EXPECT_EQ(quorin::link::RequestMode01(1, 0x01, reply, 0, value), kxcommon::DecodeOk);
            EXPECT_EQ(quorin::link::RequestMode01(1, 0x00, reply, 0, value), kxcommon::DecodeOk);
        }
        for (int check = 1; check <= 3; ++check) {
            SCOPED_TRACE(check);
            const int32_t lamp = svc::CheckMIL();
            if (check == 1 && c.toldFirst) {
                EXPECT_EQ(lamp, 0);
                EXPECT_EQ(svc::GetVehicleReply(), ReplyAnswered);
                continue;
            }
            EXPECT_EQ(lamp, c.lamp);
            EXPECT_EQ(svc::GetVehicleReply(), c.reply);
        }
    }
}

// The freeze frame code is judged module by module, as a list is: a module
// that answered it in an earlier reading and is silent, asked alone too, or
// whose frame comes damaged, leaves the reading unanswered; one that refuses it has the
// reading told refused, its row left out.
TEST(DtcModules, AFreezeFrameCodeIsOneModules) {
    using kxcommon::ReplyAnswered;
    using kxcommon::ReplyNone;
    using kxcommon::ReplyRefused;
    const std::string freezes = "freeze P0301 05=170 0D=64\necu 18 freeze P0700 0D=40 0A=100\n";
    const struct {
        const char* what;
        const char* fault;
        bool secondReading;
        int32_t reply;
        Texts codes;
    } cases[] = {
        {"the engine silent, having answered before", "fault service 02 silence module=10 times=2", true, ReplyNone,
         {}},
        // Asked alone, it answers: one reply lost, or a slow module.
        {"the engine silent once, having answered before", "fault service 02 silence module=10 times=1", true,
         ReplyAnswered, {"P0700", "P0301", "P0700", "P0715", "P0301", "P0420", "P0171", "P0174"}},
        {"the engine slow, having answered before", "fault service 02 delay 1200 module=10", true, ReplyAnswered,
         {"P0700", "P0301", "P0700", "P0715", "P0301", "P0420", "P0171", "P0174"}},
        {"the engine's frame with a wrong echo", "fault pid 02 wrong-echo module=10", false, ReplyNone, {}},
        {"the engine's frame cut short", "fault pid 02 short 7 module=10", false, ReplyNone, {}},
        {"the engine's frame in noise", "fault pid 02 short 0 module=10\nfault pid 02 noise 15 module=10", false,
         ReplyNone, {}},
        {"the engine refusing", "fault pid 02 negative 22 module=10", false, ReplyRefused,
         {"P0700", "P0700", "P0715", "P0301", "P0420", "P0171", "P0174"}},
        {"the transmission refusing", "fault pid 02 negative 22 module=18", true, ReplyRefused,
         {"P0301", "P0700", "P0715", "P0301", "P0420", "P0171", "P0174"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(twoModules("functional=18,10", freezes));
        if (c.secondReading) {
            s.readStored();
            ASSERT_EQ(svc::GetVehicleReply(), ReplyAnswered);
        }
        std::istringstream faults(c.fault);
        for (std::string line; std::getline(faults, line);) s.rig.sim.apply(line);
        const auto r = s.readStored();
        EXPECT_EQ(svc::GetVehicleReply(), c.reply);
        if (c.reply != ReplyNone) {
            EXPECT_EQ(r.codes, c.codes);
        }
    }
}

// The view of a module's freeze frame asks that module: silent, it leaves
// the view unanswered; refusing, the view is told refused with the records
// it gave. Another module's frame is never shown for it.
TEST(DtcModules, AFreezeFrameViewIsOneModules) {
    using kxcommon::ReplyNone;
    using kxcommon::ReplyRefused;
    const struct {
        const char* what;
        const char* fault;
        int32_t reply;
        Texts names;
    } cases[] = {
        {"its bitmap silent", "fault pid 00 silence module=18", ReplyNone, {}},
        {"its bitmap refused", "fault service 02 negative 22 module=18", ReplyRefused, {}},
        {"a PID silent", "fault pid 0A silence module=18", ReplyNone, {"Vehicle Speed"}},
        {"a PID refused", "fault pid 0A negative 22 module=18", ReplyRefused, {"Vehicle Speed"}},
        {"the engine silent", "fault service 02 silence module=10", kxcommon::ReplyAnswered,
         {"Fuel Pressure", "Vehicle Speed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(twoModules("functional=10,18", "freeze P0301 05=170 0D=64\necu 18 freeze P0700 0D=40 0A=100"));
        ASSERT_EQ(s.readStored().codes[1], "P0700");
        s.rig.sim.apply(c.fault);
        const auto f = s.freezeFrame(1);
        EXPECT_EQ(svc::GetVehicleReply(), c.reply);
        if (c.reply != ReplyNone) {
            EXPECT_EQ(f.names, c.names);
        }
    }
}

// The view of one failure record the reading gave: its module has its
// records, and a refusal, even one that says it lacks them, is told.
TEST(DtcFailureRecords, AViewedRecordRefusedIsTold) {
    for (const auto& [code, reply] : {std::pair{0x31, kxcommon::ReplyRefused}, std::pair{0x11, kxcommon::ReplyRefused},
                                      std::pair{0x22, kxcommon::ReplyRefused}, std::pair{0x33, kxcommon::ReplyRefused}}) {
        char fault[48];
        std::snprintf(fault, sizeof fault, "fault service 12 negative %02X", code);
        SCOPED_TRACE(fault);
        quorin::link::resetVehicleState();
        svc::resetDtcState();
        Sim s(kRecordsCar);
        ASSERT_EQ(s.readStored().classes[0], "2");
        s.rig.sim.apply(fault);
        EXPECT_FALSE(s.freezeFrame(0).written);
        EXPECT_EQ(svc::GetVehicleReply(), reply);
    }
}

// ---------------------------------------------------------------- endless answers

// A module that never stops sending (kxsim's endless fault sends a reply's
// first frame over and over until the next request): each reading ends after
// at most its list's worth of frames, within a few seconds of virtual time
// more than the same reading without the fault. A reply cut at its bound is
// no whole answer: the reading is not answered, however whole the list it
// read looks (the copies of a frame are no new codes).
TEST(DtcEndless, AReplyThatDoesNotStopIsNoAnswer) {
    std::string records;
    for (int r = 0; r <= 9; ++r) records += "failure 10 " + std::to_string(r) + " P0300 0C=0x1F40 0D=64\n";
    const auto stored = [](Sim& s) { s.readStored(); };
    const auto frozen = [](Sim& s) {
        s.readStored();
        s.freezeFrame(0);
    };
    const auto failureRecord = [](Sim& s) {
        svc::dtcState().StoredDtcList = {{0x0300, 0, 0x10}};
        s.freezeFrame(0);
    };
    const auto pending = [](Sim& s) { s.readPending(); };
    const struct {
        const char* name;
        std::string scenario;
        const char* fault;
        std::function<void(Sim&)> call;
        int recordRequests;  // requests of module 0x10's failure records with the fault; -1 unchecked
    } cases[] = {
        // The opening frame over and over: module 0x10's first record is cut
        // off and ends its records (the support bitmap, asked first, came whole).
        {"failure records and every other request", family1(records + "freeze P0300\ndtc stored P0171"),
         "fault all endless after=1", stored, 1},
        {"freeze frame code", family1("freeze P0301"), "fault pid 02 endless", stored, -1},
        // One frame holds both codes: the reply looks whole, but does not stop.
        {"stored codes", family1("dtc stored P0301 P0420"), "fault service 03 endless", stored, -1},
        {"module stored codes", family1("dtc module 10 C0123 B1234"), "fault service 13 endless", stored, -1},
        {"freeze frame", family1("freeze P0301 04=153 05=170 0C=0x1F40 0D=64"), "fault service 02 endless", frozen,
         -1},
        {"failure record", family1(records), "fault service 12 endless", failureRecord, 1},
        {"pending codes", family1("dtc pending P0171 P0300"), "fault service 07 endless", pending, -1},
        {"pending codes, family 3", withLines("vehicle family=3 link=plain", "dtc pending P0442", kTool3),
         "fault service 07 endless", pending, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t plainMs = 0;
        {
            Sim s(c.scenario);
            const uint64_t start = s.rig.clock.nowMs();
            c.call(s);
            plainMs = s.rig.clock.nowMs() - start;
            ASSERT_EQ(svc::GetVehicleReply(), kxcommon::ReplyAnswered) << "without the fault";
        }
        Sim s(c.scenario);
        s.rig.sim.apply(c.fault);
        const uint64_t start = s.rig.clock.nowMs();
        c.call(s);
        EXPECT_LT(s.rig.clock.nowMs() - start, plainMs + 3000);
        EXPECT_EQ(svc::GetVehicleReply(), kxcommon::ReplyNone);
        // A record cut off ends its module's records.
        if (c.recordRequests >= 0) {
            EXPECT_EQ(s.sent({0x6C, 0x10, 0xF1, 0x12}), size_t(c.recordRequests));
        }
    }
}

// Frames that come twice within one reply, as a module that repeats itself
// sends them: the second copy adds nothing, while the same codes from another
// module, or from a second request, are kept.
TEST(DtcRepeatedFrames, ACopyOfAFrameIsNoNewCode) {
    FramePort t;
    const Bytes freeze10 = kxtest::replyFrame({0x48, 0x6B, 0x10, 0x42, 0x02, 0x00, 0x03, 0x00});
    const Bytes freeze18 = kxtest::replyFrame({0x48, 0x6B, 0x18, 0x42, 0x02, 0x00, 0x03, 0x00});
    const Bytes stored = kxtest::replyFrame({0x48, 0x6B, 0x10, 0x43, 0x01, 0x71, 0x04, 0x20, 0x00, 0x00});
    t.vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
        const uint64_t at = p.clock().nowMs() + 10;
        if (answerBitmap(p, w, {0x10, 0x18})) return true;
        if (w[4] == 0x02 && w[5] == 0x02 && w[12] == 0x00) {
            // Module 0x10 twice, module 0x18 with the same code once.
            p.arrive(freeze10, at);
            p.arrive(freeze10, at + 10);
            p.arrive(freeze18, at + 20);
            return true;
        }
        if (w[4] == 0x03) {
            p.arrive(stored, at);
            p.arrive(stored, at + 10);
            return true;
        }
        return w[1] != 0x68 || w[12] != 0x80;  // everything but the identification is silent
    };
    ASSERT_EQ(t.connect(), 1);

    Slot classes;
    EXPECT_EQ(svc::GetDTCs(&classes.v), 4);
    EXPECT_EQ(head(classes.texts(), 4), (Texts{"1", "1", "0", "0"}));
    Slot codes;
    svc::GetAndDisplayDTC(&codes.v);
    EXPECT_EQ(head(codes.texts(), 4), (Texts{"P0300", "P0300", "P0171", "P0420"}));
}

// ---------------------------------------------------------------- dispatch

TEST(DtcDispatch, MethodsReachTheServices) {
    Sim s("default");
    namespace m = quorin::methods;
    Slot classes, codes;
    m::Args a(1);
    a[0].ref = &classes.v;
    EXPECT_EQ(m::GetDTCs(a).value, 9);
    a[0].ref = &codes.v;
    EXPECT_EQ(m::GetAndDisplayDTC(a).hr, S_OK);
    ASSERT_GT(codes.texts().size(), 5u);
    EXPECT_EQ(codes.texts()[5], "P0420");
    a[0].i = 2;
    m::FrameIn(a);
    EXPECT_EQ(svc::dtcState().FreezeFrameIndex, 2);
    m::Args none;
    EXPECT_EQ(m::CheckMIL(none).value, 128);
}

}  // namespace


