// The serial link in virtual time: port search, selected port, probe,
// identification, framed reads, mode commands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/test_port.h"
#include "quorin/link/link.h"
#include "quorin/link/result_array.h"
#include "quorin/services/methods.h"
#include "tests/support/test_folder.h"

using namespace quorin;
using kxserial::TestPort;
using kxserial::TestPortOpener;
using kxserial::VirtualClock;
using Purges = std::vector<TestPort::Purge>;
using Bytes = std::vector<uint8_t>;

namespace {

const Bytes kIdentification = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0x00, 0x00, 0x00,
                               0x00, 0x00, 0x00, 0x05, 0x80, 0x00, 0x04};

// Identification reply: family (byte 1), date 24-05-17, firmware 2.0.7, model (byte 8).
Bytes idReply(uint8_t family, uint8_t model = 0) {
    return {0x01, family, 24, 5, 17, 2, 0, 7, model, 0, 0, 0, 0, 0, 0x04};
}

// Answers the identification frame with `reply` after `delayMs`.
void answerIdentification(TestPort& port, Bytes reply, uint64_t delayMs = 20) {
    port.setResponder([reply, delayMs](TestPort& p, const Bytes& written) {
        if (written == kIdentification) p.arrive(reply, p.clock().nowMs() + delayMs);
    });
}

class Link : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // A new clock, a new set of ports and the link state as at load.
    void fresh() {
        link::state() = link::LinkState{};
        clock = std::make_shared<VirtualClock>();
        opener = std::make_shared<TestPortOpener>(*clock);
        link::setClock(clock);
        link::setPortOpener(opener);
    }

    // A port with the link's time-outs, held as PortHandle (as after a search).
    TestPort& openAsHandle(int com) {
        TestPort& p = opener->add(com);
        link::state().PortHandle = opener->open("COM" + std::to_string(com) + ":");
        kxserial::PortTimeouts t;
        t.readTotalTimeoutConstant = 100;
        t.readTotalTimeoutMultiplier = 4;
        p.setTimeouts(t);
        return p;
    }

    // A fresh link on COM1, held, of a family 1 tool of model 12, whose
    // identification is answered with `reply`.
    void identifiedBy(const Bytes& reply) {
        fresh();
        TestPort& com1 = openAsHandle(1);
        link::state().ProtocolFamily = 1;
        link::state().InterfaceModelCode = 12;
        answerIdentification(com1, reply);
    }
    // The family and model of idReply(2, 7) when they were taken, else those
    // the link had.
    static void expectFamilyAndModel(bool taken) {
        EXPECT_EQ(link::state().ProtocolFamily, taken ? 2 : 1);
        EXPECT_EQ(link::state().InterfaceModelCode, taken ? 7 : 12);
    }

    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<TestPortOpener> opener;
};

struct SearchCase {
    const char* what;
    std::vector<int> present;
    int toolCom;           // 0: none
    Bytes reply;
    int failSettingsCom;   // 0: none
    int32_t result;
    int openCom;           // port left open, 0: none
    std::vector<std::string> opened;
    uint64_t elapsedMs;    // 100 ms before each probe, 100 ms in it, a read of up to 160 ms
};

TEST_F(Link, SetComPortSearch) {
    const SearchCase cases[] = {
        {"no interface on COM1 and COM3", {1, 3}, 0, {}, 0, 0x509, 0,
         {"COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:", "COM7:", "COM8:", "COM9:"}, 720},
        {"family 1 on COM2", {1, 2}, 2, idReply(1), 0, 0x301, 2, {"COM1:", "COM2:"}, 560},
        {"search stops at the tool", {1, 2, 3}, 2, idReply(3, 12), 0, 0x303, 2, {"COM1:", "COM2:"},
         560},
        // A family byte that names no family is no identification: no tool.
        {"family 0 is no tool", {5}, 5, idReply(0), 0, 0x1009, 0,
         {"COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:", "COM7:", "COM8:", "COM9:"}, 200},
        {"echo is no interface", {1}, 1, idReply(0x68), 0, 0x109, 0,
         {"COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:", "COM7:", "COM8:", "COM9:"}, 200},
        // Not a frame: the probe reads on for a frame behind it, through the
        // short window and the one more that a begun frame gets.
        {"bad end byte", {9}, 9, {0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05}, 0, 0x10009, 0,
         {"COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:", "COM7:", "COM8:", "COM9:"}, 616},
        {"settings fail on COM2: no wait, no probe", {1, 2, 3}, 3, idReply(1), 2, 0x309, 2,
         {"COM1:", "COM2:"}, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        for (int n : c.present) opener->add(n);
        if (c.toolCom) answerIdentification(*opener->port(c.toolCom), c.reply);
        if (c.failSettingsCom) opener->port(c.failSettingsCom)->failSetState = true;

        EXPECT_EQ(link::SetComPort(), c.result);
        EXPECT_EQ(link::state().ComPortMask, c.result & ~0xFF);
        EXPECT_EQ(opener->openLog, c.opened);
        for (int n : c.present)
            EXPECT_EQ(opener->port(n)->isOpen(), n == c.openCom) << "COM" << n;
        EXPECT_EQ(link::port().isOpen(), c.openCom != 0);
        EXPECT_EQ(clock->nowMs(), c.elapsedMs);
    }
}

// A port still held from an earlier search is given up first: the search
// finds the tool on it again instead of finding it busy, and no port is lost.
TEST_F(Link, SearchAgainWhileAPortIsHeld) {
    opener->add(1);
    TestPort& com2 = opener->add(2);
    answerIdentification(com2, idReply(1));
    EXPECT_EQ(link::SetComPort(), 0x301);
    const uint64_t firstOpen = com2.openGeneration();
    EXPECT_EQ(link::SetComPort(), 0x301);
    EXPECT_TRUE(com2.isOpen());
    EXPECT_GT(com2.openGeneration(), firstOpen);

    // GetComPort sees the held port as present and leaves no port open.
    EXPECT_EQ(link::GetComPort(), 0x300);
    EXPECT_FALSE(com2.isOpen());
    EXPECT_FALSE(link::port().isOpen());

    // The selected port as well.
    EXPECT_EQ(link::SetComPort(), 0x301);
    link::SelectedCom(2);
    EXPECT_EQ(link::SetComPort(), 1);
    EXPECT_TRUE(com2.isOpen());
}

TEST_F(Link, SearchConfiguresAndProbes) {
    TestPort& com1 = opener->add(1);
    answerIdentification(com1, idReply(2, 12));
    EXPECT_EQ(link::SetComPort(), 0x102);
    EXPECT_EQ(link::state().ProtocolFamily, 2);
    EXPECT_EQ(link::state().InterfaceModelCode, 12);

    const auto& s = com1.state();
    EXPECT_EQ(s.baudRate, 19200u);
    EXPECT_EQ(s.byteSize, 8);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.stopBits, 0);
    EXPECT_EQ(s.dtrControl, 1);
    EXPECT_EQ(s.rtsControl, 1);
    EXPECT_FALSE(s.outxCtsFlow || s.outxDsrFlow || s.outX || s.inX || s.dsrSensitivity);
    EXPECT_EQ(s.xonChar, 0x11);
    EXPECT_EQ(s.xoffChar, 0x13);
    EXPECT_EQ(s.eofChar, 0x1A);
    EXPECT_EQ(s.evtChar, 0x1B);
    const auto& t = com1.timeouts();
    EXPECT_EQ(t.readIntervalTimeout, 0u);
    EXPECT_EQ(t.readTotalTimeoutConstant, 100u);
    EXPECT_EQ(t.readTotalTimeoutMultiplier, 4u);
    EXPECT_EQ(t.writeTotalTimeoutConstant, 0u);
    EXPECT_EQ(t.writeTotalTimeoutMultiplier, 4u);

    ASSERT_EQ(com1.writes().size(), 1u);
    EXPECT_EQ(com1.writes()[0], kIdentification);
    EXPECT_EQ(com1.purges(), (Purges{{true, false}}));  // the receive buffer only
    // 100 ms before the probe, 100 ms inside it, then the reply read at once.
    EXPECT_EQ(clock->nowMs(), 200u);
}

// The probe's result is the family of a valid identification, else 9 (no
// tool): the link takes family and model only from it, so that noise, a cut
// reply or an echo leave the frames of later requests as they were, and
// SetComPort never reports a tool the link did not take.
TEST_F(Link, ProbeTakesFamilyAndModelOnlyFromAValidIdentification) {
    struct Case {
        const char* what;
        Bytes reply;
        int result;
        bool taken;
    };
    Bytes unframed = idReply(2, 7);
    unframed[14] = 0x00;
    // Noise, then the start of a reply that never ends: the 15 bytes stand.
    const Bytes noiseThenCut = {0xAA, 0x55, 0xF0, 0x0F, 0xFF, 0x00, 0x3C, 0xAA, 0x55, 0xF0, 0x01, 0x02, 24, 5, 17};
    const Case cases[] = {
        {"valid", idReply(2, 7), 2, true},
        {"an echo of the request", idReply(0x68, 7), 9, false},
        {"family byte 0", idReply(0, 7), 9, false},
        {"family byte out of range", idReply(5, 7), 9, false},
        {"not framed", unframed, 9, false},
        {"garbage", {0x55, 0x03, 0xAA, 0x00, 0xF0, 0x0F, 0xFF, 0x3C, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}, 9,
         false},
        {"noise before a cut reply", noiseThenCut, 9, false},
        {"fewer than 15 bytes", Bytes(14, 0x01), 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        identifiedBy(c.reply);
        EXPECT_EQ(link::ProbeInterface(), c.result);
        expectFamilyAndModel(c.taken);
        link::Disconnect();
    }
}

// Bytes before the identification reply (a false start 0x01 among them) are
// slid past as a framed read does. Fifteen bytes behind which no frame comes
// stand as the reply, as they came, and are no identification.
TEST_F(Link, IdentificationResynchronisesOnTheFrame) {
    TestPort& com1 = openAsHandle(1);
    Bytes noisy = {0xAA, 0x01, 0x55};
    const Bytes reply = idReply(2, 12);
    noisy.insert(noisy.end(), reply.begin(), reply.end());
    answerIdentification(com1, noisy);
    EXPECT_EQ(link::ProbeInterface(), 2);
    EXPECT_EQ(link::state().InterfaceModelCode, 12);

    const Bytes garbage = {0x55, 0x03, 0xAA, 0x00, 0xF0, 0x0F, 0xFF, 0x3C, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
    answerIdentification(com1, garbage);
    EXPECT_EQ(link::ProbeInterface(), 9);
    EXPECT_EQ(link::state().ProtocolFamily, 2);
    EXPECT_EQ(link::state().InterfaceModelCode, 12);

    answerIdentification(com1, noisy);
    VARIANT info;
    VariantInit(&info);
    ASSERT_EQ(link::GetKorvexa(&info), 0);
    ASSERT_EQ(info.vt, VT_ARRAY | VT_BSTR);
    for (int32_t i = 0; i < 15; ++i) {
        BSTR b = nullptr;
        ASSERT_EQ(SafeArrayGetElement(info.parray, &i, &b), S_OK);
        ASSERT_EQ(SysStringLen(b), 1u) << "element " << i;
        EXPECT_EQ(b[0], static_cast<char16_t>(reply[size_t(i)])) << "element " << i;
        SysFreeString(b);
    }
    VariantClear(&info);
}

// A port that exists but cannot be opened gives the search's usual result,
// and one line on the standard error output for each time it is tried, with
// its device path and the reason: the system's words, and for a port held by
// another program, that it is in use. Ports that are not there are quiet.
TEST_F(Link, PortsThatCannotBeOpenedAreToldOnStandardError) {
    opener->refuse(1, "/dev/ttyUSB0", EACCES);
    opener->refuse(2, "/dev/ttyS1", EBUSY);
    answerIdentification(opener->add(4), idReply(1));
    const std::string lines = "Quorin: COM1 (/dev/ttyUSB0) cannot be opened: " + std::string(std::strerror(EACCES)) +
                              "\nQuorin: COM2 (/dev/ttyS1) cannot be opened: in use by another application\n";

    testing::internal::CaptureStderr();
    EXPECT_EQ(link::SetComPort(), 0x801);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), lines);

    link::Disconnect();
    testing::internal::CaptureStderr();
    EXPECT_EQ(link::GetComPort(), 0x800);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), lines);

    link::SelectedCom(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(link::SetComPort(), 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Quorin: COM1 (/dev/ttyUSB0) cannot be opened: " + std::string(std::strerror(EACCES)) + "\n");

    link::SelectedCom(3);  // not there at all
    testing::internal::CaptureStderr();
    EXPECT_EQ(link::SetComPort(), 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A port variable that names a file, a pipe or a device other than a
// terminal gives no port: nothing is written to it, the search goes on as for
// a port it cannot open, and the standard error output says why.
TEST_F(Link, ANameThatIsNoTerminalIsNeverWritten) {
    const std::string dir = kxtest::testFolder("ports");
    const std::string file = dir + "/port.txt";
    const std::string fifo = dir + "/port.fifo";
    {
        std::ofstream out(file, std::ios::binary);
        out << "kept as it is";
    }
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The pipe's reader, to see whether anything was written into it.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    link::setPortOpener(std::make_shared<kxserial::PosixPortOpener>());

    for (const std::string& path : {file, fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        setenv("QUORIN_COM3", path.c_str(), 1);
        const std::string line = "Quorin: COM3 (" + path + ") cannot be opened: not a terminal\n";

        link::SelectedCom(3);
        testing::internal::CaptureStderr();
        EXPECT_EQ(link::SetComPort(), 9);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
        EXPECT_FALSE(link::port().isOpen());

        // The search and the port list leave its bit clear.
        link::state().PortName[3] = 0;
        link::state().PortName[4] = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(link::SetComPort() & 0x400, 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(line), std::string::npos);
        testing::internal::CaptureStderr();
        EXPECT_EQ(link::GetComPort() & 0x400, 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(line), std::string::npos);
    }

    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept as it is");
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the pipe";
    ::close(reader);
    unsetenv("QUORIN_COM3");
}

TEST_F(Link, SelectedPortPath) {
    methods::Args none;
    EXPECT_EQ(methods::Disconnect(none).hr, S_OK);  // no port: nothing happens
    methods::Args args(1);
    args[0].i = 4;
    EXPECT_EQ(methods::SelectedCom(args).value, 0);
    EXPECT_STREQ(link::state().PortName, "COM4:");
    EXPECT_EQ(link::state().SelectedPortNumber, 4);

    // COM4 missing.
    opener->add(1);
    answerIdentification(*opener->port(1), idReply(1));
    EXPECT_EQ(link::SetComPort(), 9);
    EXPECT_EQ(opener->openLog, (std::vector<std::string>{"COM4:"}));

    // COM4 present but silent: closed again.
    TestPort& com4 = opener->add(4);
    EXPECT_EQ(link::SetComPort(), 9);
    EXPECT_FALSE(com4.isOpen());

    // The interface on COM4: the family alone, no port bits.
    answerIdentification(com4, idReply(1));
    EXPECT_EQ(methods::SetComPort(none).value, 1);
    EXPECT_EQ(link::state().ComPortMask, 0);
    EXPECT_TRUE(com4.isOpen());
    methods::Disconnect(none);
    EXPECT_FALSE(com4.isOpen());

    // Settings that cannot be applied: 9, the port stays open.
    com4.failSetState = true;
    EXPECT_EQ(link::SetComPort(), 9);
    EXPECT_TRUE(com4.isOpen());
    EXPECT_FALSE(opener->port(1)->isOpen());
}

TEST_F(Link, GetComPortOpensConfiguresAndCloses) {
    for (int n : {1, 3, 5}) answerIdentification(opener->add(n), idReply(1));
    methods::Args none;
    EXPECT_EQ(methods::GetComPort(none).value, 0x1500);
    for (int n : {1, 3, 5}) {
        EXPECT_FALSE(opener->port(n)->isOpen());
        EXPECT_TRUE(opener->port(n)->writes().empty());  // nothing sent
        EXPECT_EQ(opener->port(n)->state().baudRate, 19200u);
    }
    EXPECT_FALSE(link::port().isOpen());

    opener->port(3)->failSetState = true;
    EXPECT_EQ(link::GetComPort(), 0x500);
    EXPECT_TRUE(opener->port(3)->isOpen());
    EXPECT_FALSE(opener->port(5)->isOpen());
}

// ---- framed reads ----

Bytes frameOf(uint8_t tag) { return {0x01, tag, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 0, 0, 0x04}; }

struct Arrival {
    uint64_t at;
    Bytes bytes;
};

struct FrameCase {
    const char* what;
    int (*read)(uint8_t*);
    std::vector<Arrival> arrivals;
    int result;
    Bytes frame;      // expected buffer on 0
    uint64_t endsAt;  // virtual time when the read returns
};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Link, FramedReads) {
    const Bytes f = frameOf(0x41);
    const Bytes head(f.begin(), f.begin() + 7), tail(f.begin() + 7, f.end());
    const Bytes noEnd = {0x01, 0x01, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                         0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x77};
    const Bytes slid = {0x01, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                        0x55, 0x55, 0x55, 0x55, 0x55, 0x77, 0x04};
    const FrameCase cases[] = {
        {"frame in time", link::ReadFrameShort, {{50, f}}, 0, f, 50},
        {"leading noise dropped", link::ReadFrameShort, {{10, cat({{0xAA, 0x04}, f})}}, 0, f, 10},
        {"slides by one byte, whatever byte 0 becomes", link::ReadFrameShort,
         {{10, cat({noEnd, {0x04}})}}, 0, slid, 10},
        {"resync after a frame not ending in 0x04", link::ReadFrameShort,
         {{10, cat({{0x01, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}, f})}}, 0, f, 10},
        {"noise alone begins no frame", link::ReadFrameShort, {{150, {0xAA}}}, 1, {}, 254},
        {"silence: short window", link::ReadFrameShort, {}, 1, {}, 208},
        {"silence: medium window", link::ReadFrameMedium, {}, 1, {}, 520},
        {"silence: long window", link::ReadFrameLong, {}, 1, {}, 5096},
        {"late frame inside the long window", link::ReadFrameLong, {{4000, f}}, 0, f, 4000},
        {"late frame inside the medium window", link::ReadFrameMedium, {{450, f}}, 0, f, 450},
        {"a byte after the window ends it all the same", link::ReadFrameShort, {{205, f}}, 1, {}, 205},
        {"frame begun before the end gets one more window", link::ReadFrameShort,
         {{190, {0x01}}, {350, Bytes(f.begin() + 1, f.end())}}, 0, f, 350},
        {"second expiry ends even a begun frame", link::ReadFrameShort,
         {{190, {0x01}}, {350, Bytes(head.begin() + 1, head.end())}, {600, tail}}, 1, {}, 558},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        TestPort& port = openAsHandle(1);
        for (const auto& a : c.arrivals) port.arrive(a.bytes, a.at);
        uint8_t buf[15] = {};
        EXPECT_EQ(c.read(buf), c.result);
        if (c.result == 0) {
            EXPECT_EQ(Bytes(buf, buf + 15), c.frame);
        }
        EXPECT_EQ(clock->nowMs(), c.endsAt);
    }
}

// The port waits in steps of 100 ms, so a frame's first byte may come just
// past a framed read's window. The window still ends there (a time-out), and
// the frame that byte begins is whole to the next read, whether framed or
// plain; a purge of the receive buffer, or the port closed, drops it with the
// rest.
TEST_F(Link, AFrameBegunPastAWindowIsWholeToTheNextRead) {
    const Bytes f = frameOf(0x41);
    const struct {
        const char* what;
        std::function<void()> between;
        bool whole;
        uint64_t endsAt;
    } cases[] = {
        {"read again", [] {}, true, 205},
        {"the receive buffer purged", [] { link::port().purge(true, false); }, false, 413},
        {"the port closed and opened again",
         [this] {
             link::Disconnect();
             link::state().PortHandle = opener->open("COM1:");
         },
         false, 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        TestPort& port = openAsHandle(1);
        port.arrive(f, 205);
        uint8_t buf[15] = {};
        ASSERT_EQ(link::ReadFrameShort(buf), 1);
        ASSERT_EQ(clock->nowMs(), 205u);
        c.between();
        const uint64_t discarded = link::discardedBytes();
        EXPECT_EQ(link::ReadFrameShort(buf), c.whole ? 0 : 1);
        if (c.whole) {
            EXPECT_EQ(Bytes(buf, buf + 15), f);
            EXPECT_EQ(link::discardedBytes(), discarded);
        }
        EXPECT_EQ(clock->nowMs(), c.endsAt);
    }
    // A plain read of 15 bytes gets it first, then the rest.
    fresh();
    TestPort& port = openAsHandle(1);
    port.arrive(f, 205);
    uint8_t buf[15] = {};
    ASSERT_EQ(link::ReadFrameShort(buf), 1);
    EXPECT_EQ(link::port().read(buf, 15), 15u);
    EXPECT_EQ(Bytes(buf, buf + 15), f);
}

// The frames come since the last read are read at once, in order, without
// the clock moving; bytes that make no frame are dropped without being
// counted as a reply's damage, and the port keeps its time-outs.
TEST_F(Link, TheFramesArrivedAreReadAtOnce) {
    TestPort& port = openAsHandle(1);
    const Bytes a = frameOf(0x41), b = frameOf(0x7F);
    port.arrive(cat({{0xAA}, a}), 10);
    port.arrive(cat({b, {0x01, 0x02}}), 20);
    port.arrive(frameOf(0x43), 90);  // not come yet
    clock->advanceTo(50);
    const uint64_t discarded = link::discardedBytes();
    std::vector<Bytes> seen;
    link::readArrived([&](const uint8_t* f) { seen.emplace_back(f, f + 15); });
    EXPECT_EQ(seen, (std::vector<Bytes>{a, b}));
    EXPECT_EQ(clock->nowMs(), 50u);
    EXPECT_EQ(link::discardedBytes(), discarded);
    EXPECT_EQ(port.timeouts().readTotalTimeoutConstant, 100u);
    EXPECT_EQ(port.timeouts().readTotalTimeoutMultiplier, 4u);
    EXPECT_EQ(port.timeouts().readIntervalTimeout, 0u);
    uint8_t buf[15] = {};
    EXPECT_EQ(link::ReadFrameShort(buf), 0);
    EXPECT_EQ(Bytes(buf, buf + 15), frameOf(0x43));
    EXPECT_EQ(clock->nowMs(), 90u);
}

// A device that goes away ends every wait on it at once: the framed reads,
// the identification and the reset's seven seconds. The port then cannot be
// found until the device is back; Retry's search finds it again.
TEST_F(Link, ADeviceThatHangsUpEndsEveryWaitAtOnce) {
    TestPort& port = openAsHandle(1);
    answerIdentification(port, idReply(1));
    link::SelectedCom(1);
    port.arrive(frameOf(0x41), 3000);  // never comes: the device is gone first
    port.hangUp();
    EXPECT_TRUE(link::port().gone());
    EXPECT_TRUE(link::portDead());

    uint8_t buf[15] = {};
    EXPECT_EQ(link::ReadFrameShort(buf), 1);
    EXPECT_EQ(link::ReadFrameLong(buf), 1);
    link::ResetKorvexa();
    EXPECT_EQ(clock->nowMs(), 0u);
    EXPECT_EQ(link::ProbeInterface(), 9);
    EXPECT_EQ(clock->nowMs(), 100u);  // only the probe's own wait

    link::Disconnect();
    EXPECT_EQ(link::SetComPort(), 9);
    EXPECT_FALSE(link::port().isOpen());
    port.plugIn();
    EXPECT_EQ(link::SetComPort(), 1);
    EXPECT_TRUE(link::port().isOpen());
    EXPECT_FALSE(link::port().gone());
}

TEST_F(Link, ClosedPortIsHarmless) {
    uint8_t buf[15] = {};
    EXPECT_FALSE(link::port().isOpen());
    EXPECT_EQ(link::ReadFrameLong(buf), 1);
    link::WriteFrame(frameOf(1).data());
    EXPECT_EQ(link::ProbeInterface(), 9);
    link::ResetKorvexa();
    link::SwitchKorvexa(2);
    EXPECT_EQ(link::state().ProtocolFamily, 2);
    link::Disconnect();
    link::Disconnect();
    EXPECT_EQ(clock->nowMs(), 100u);  // only the probe's own wait
}

// ---- identification and mode commands ----

TEST_F(Link, GetKorvexaKeepsZeroBytesAsOneCharacter) {
    TestPort& com1 = openAsHandle(1);
    Bytes reply = idReply(1, 12);
    reply[2] = 0;
    reply[3] = 0xB0;
    answerIdentification(com1, reply, 150);  // within the plain read's 160 ms
    com1.arriveNow({0x99});                  // stale input, purged

    VARIANT info;
    VariantInit(&info);
    methods::Args args(1);
    args[0].ref = &info;
    EXPECT_EQ(methods::GetKorvexa(args).value, 0);
    EXPECT_EQ(com1.purges(), (Purges{{true, true}}));  // receive and transmit
    EXPECT_EQ(clock->nowMs(), 150u);  // no wait before the read
    EXPECT_EQ(link::state().ProtocolFamily, 1);
    EXPECT_EQ(link::state().InterfaceModelCode, 12);

    ASSERT_EQ(info.vt, VT_ARRAY | VT_BSTR);
    int32_t lo = -1, hi = -1;
    SafeArrayGetLBound(info.parray, 1, &lo);
    SafeArrayGetUBound(info.parray, 1, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 14);
    for (int32_t i = 0; i < 15; ++i) {
        BSTR b = nullptr;
        ASSERT_EQ(SafeArrayGetElement(info.parray, &i, &b), S_OK);
        ASSERT_EQ(SysStringLen(b), 1u) << "element " << i;
        char16_t expected = i == 3 ? u'\u00B0' : static_cast<char16_t>(reply[i]);
        EXPECT_EQ(b[0], expected) << "element " << i;
        SysFreeString(b);
    }
    VariantClear(&info);
}

TEST_F(Link, GetKorvexaWithoutReplyLeavesArgument) {
    openAsHandle(1);
    link::state().ProtocolFamily = 3;
    VARIANT info;
    VariantInit(&info);
    info.vt = VT_I4;
    info.lVal = 77;
    EXPECT_EQ(link::GetKorvexa(&info), 9);
    EXPECT_EQ(info.vt, VT_I4);
    EXPECT_EQ(info.lVal, 77);
    EXPECT_EQ(link::state().ProtocolFamily, 3);
    // The array made for the reply is freed, not left behind.
    EXPECT_EQ(link::lastResultArray(), nullptr);

    // The same with no port at all (the port choice dialog asks so).
    link::Disconnect();
    EXPECT_EQ(link::GetKorvexa(&info), 9);
    EXPECT_EQ(info.lVal, 77);
    EXPECT_EQ(link::lastResultArray(), nullptr);
}

// A reply that is no valid identification is handed over as it came, but the
// link takes neither family nor model from it: the frames of later requests
// stay those of the tool's family.
TEST_F(Link, GetKorvexaTakesFamilyAndModelOnlyFromAValidIdentification) {
    struct Case {
        const char* what;
        Bytes reply;
        bool taken;
    };
    Bytes unframed = idReply(2, 7);
    unframed[14] = 0x00;
    const Case cases[] = {
        {"valid", idReply(2, 7), true},
        {"family byte corrupted to 0", idReply(0, 7), false},
        {"family byte out of range", idReply(5, 7), false},
        {"an echo of the request", idReply(0x68, 7), false},
        {"not framed", unframed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        identifiedBy(c.reply);
        VARIANT info;
        VariantInit(&info);
        ASSERT_EQ(link::GetKorvexa(&info), 0);
        ASSERT_EQ(info.vt, VT_ARRAY | VT_BSTR);
        int32_t i = 1;
        BSTR b = nullptr;
        ASSERT_EQ(SafeArrayGetElement(info.parray, &i, &b), S_OK);
        EXPECT_EQ(b[0], static_cast<char16_t>(c.reply[1])) << "the family byte as it came";
        SysFreeString(b);
        VariantClear(&info);
        expectFamilyAndModel(c.taken);
        link::Disconnect();
    }
}

TEST_F(Link, SwitchKorvexaSendsSwitchAndReadsTwice) {
    TestPort& com1 = openAsHandle(1);
    com1.setResponder([&](TestPort& p, const Bytes&) {
        p.arrive(frameOf(0x10), p.clock().nowMs() + 30);
        p.arrive(frameOf(0x11), p.clock().nowMs() + 60);
        p.arrive(frameOf(0x12), p.clock().nowMs() + 90);
    });
    methods::Args args(1);
    args[0].i = 2;
    methods::SwitchKorvexa(args);
    EXPECT_EQ(link::state().ProtocolFamily, 2);
    ASSERT_EQ(com1.writes().size(), 1u);
    EXPECT_EQ(com1.writes()[0],
              (Bytes{0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x00, 0x80, 0x04}));
    EXPECT_EQ(com1.pendingBytes(), 15u);  // the framed read and one plain read
    EXPECT_EQ(clock->nowMs(), 60u);

    // No answer: the long window, then the plain read's 160 ms.
    com1.setResponder(nullptr);
    clock->advanceTo(100);
    com1.purge(true, false);
    uint64_t t0 = clock->nowMs();
    link::SwitchKorvexa(-1);
    EXPECT_EQ(link::state().ProtocolFamily, -1);
    EXPECT_EQ(com1.writes()[1][1], 0xFF);
    EXPECT_EQ(clock->nowMs() - t0, 5096u + 160u);
}

TEST_F(Link, ResetKorvexaDiscardsInputForSevenSeconds) {
    TestPort& com1 = openAsHandle(1);
    com1.arrive({1, 2, 3}, 1000);
    com1.arrive({4}, 6990);
    com1.arrive({5}, 7300);
    methods::Args none;
    methods::ResetKorvexa(none);
    ASSERT_EQ(com1.writes().size(), 1u);
    EXPECT_EQ(com1.writes()[0], (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4}));
    EXPECT_GT(clock->nowMs(), 7000u);
    EXPECT_LT(clock->nowMs(), 7300u);
    EXPECT_EQ(com1.pendingBytes(), 1u);
}

TEST_F(Link, PlayBackAndInitOCX) {
    link::state().ProtocolFamily = 2;
    methods::Args args(1);
    args[0].i = 2;
    methods::PlayBack(args);
    EXPECT_EQ(link::state().ProtocolFamily, 2);
    args[0].i = 1;
    methods::PlayBack(args);
    EXPECT_EQ(link::state().ProtocolFamily, 0);
    methods::Args none;
    EXPECT_EQ(methods::InitOCX(none).value, 1);
}

}  // namespace
