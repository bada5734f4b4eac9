// Request primitives against a scripted scan tool in virtual time.
#include <gtest/gtest.h>

#include "common/parameters.h"
#include "quorin/link/requests.h"
#include "tests/quorin/link/fake_vehicle.h"

namespace {

using namespace quorin::link;
using kxtest::Bytes;
using kxtest::replyFrame;

class RequestTest : public kxtest::LinkFixture {
protected:
    uint8_t reply[15] = {};
    float value = -7.0f;

    bool isKeepAlive(const Bytes& f) const { return f[12] == 0x40 && f[1] == 0x68; }
};

TEST_F(RequestTest, ScaleOnlySendsNothingAndKeepsTheValue) {
    struct Case {
        const char* name;
        std::function<int32_t(uint8_t*, float&)> call;
    };
    const std::vector<Case> cases = {
        {"F1 $22", [](uint8_t* r, float& v) { return RequestFamily1Mode22(0, 4, r, 1, v); }},
        {"F2 $22", [](uint8_t* r, float& v) { return RequestFamily2Mode22(0, 4, r, 1, v); }},
        {"$01", [](uint8_t* r, float& v) { return RequestMode01(1, 0x0C, r, 1, v); }},
        {"$36", [](uint8_t* r, float& v) { return RequestFamily3Command36(1, 0x0C, r, 1, v); }},
        {"packet", [](uint8_t* r, float&) { return RequestFamily1DataPacket(3, r, 1); }},
        {"$14", [](uint8_t* r, float& v) { return RequestFamily3Command14(5, r, 1, v, false); }},
        {"$22 F3", [](uint8_t* r, float& v) { return RequestFamily3Command22(1, r, 1, v); }},
    };
    for (const Case& c : cases) {
        float v = 123.5f;
        uint8_t r[15] = {};
        EXPECT_EQ(c.call(r, v), 0) << c.name;
        EXPECT_EQ(v, 123.5f) << c.name;
    }
    EXPECT_TRUE(sent().empty());
}

// When the tool's device goes away (hung up, unplugged) every request fails
// as unanswered at once: no try waits for a reply that cannot come, and none
// is tried again. A silent vehicle, by contrast, costs each its time-outs.
TEST_F(RequestTest, ADeviceThatHasGoneFailsEveryRequestAtOnce) {
    struct Case {
        const char* name;
        std::function<int32_t(uint8_t*, float&)> call;
        uint64_t waitMs;  // the pacing of family 3 before its read
    };
    const std::vector<Case> cases = {
        {"F1 $22", [](uint8_t* r, float& v) { return RequestFamily1Mode22(0, 4, r, 0, v); }, 0},
        {"F2 $22", [](uint8_t* r, float& v) { return RequestFamily2Mode22(0, 4, r, 0, v); }, 0},
        {"$01", [](uint8_t* r, float& v) { return RequestMode01(1, 0x0C, r, 0, v); }, 0},
        {"$36", [](uint8_t* r, float& v) { return RequestFamily3Command36(1, 0x0C, r, 0, v); }, 50},
        {"packet", [](uint8_t* r, float&) { return RequestFamily1DataPacket(3, r, 0); }, 0},
        {"$14", [](uint8_t* r, float& v) { return RequestFamily3Command14(5, r, 0, v, true); }, 0},
        {"$22 F3", [](uint8_t* r, float& v) { return RequestFamily3Command22(1, r, 0, v); }, 0},
    };
    // The vehicle does not answer engine speed: ten tries, each its window.
    const uint64_t before = clock->nowMs();
    EXPECT_EQ(RequestMode01(1, 0x0C, reply, 0, value), kxcommon::DecodeNoReply);
    EXPECT_GT(clock->nowMs() - before, 2000u);

    port->hangUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t start = clock->nowMs();
        float v = 0;
        uint8_t r[15] = {};
        EXPECT_EQ(c.call(r, v), kxcommon::DecodeNoReply);
        EXPECT_EQ(clock->nowMs() - start, c.waitMs);
    }
}

TEST_F(RequestTest, Mode22FramesAndRawValueByLength) {
    vehicle.mode22[0x0004] = {0x12, 0x34};
    EXPECT_EQ(RequestFamily1Mode22(0x00, 0x04, reply, 0, value), 0);
    EXPECT_EQ(value, float(0x1234));
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0], (Bytes{0x01, 0x6C, 0x10, 0xF1, 0x22, 0x00, 0x04, 0x01, 0, 0, 0, 0x07, 0x0F, 0x00, 0x04}));

    mark();
    vehicle.mode22[0x1165] = {1, 2, 3};
    EXPECT_EQ(RequestFamily2Mode22(0x11, 0x65, reply, 0, value), 0);
    EXPECT_EQ(value, float(1 * 65536 + 2 * 256 + 3));
    EXPECT_EQ(sent()[0], (Bytes{0x01, 0xC4, 0x10, 0xF1, 0x22, 0x11, 0x65, 0x00, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04}));

    vehicle.mode22[0x0005] = {0x99};
    EXPECT_EQ(RequestFamily1Mode22(0x00, 0x05, reply, 0, value), 0);
    EXPECT_EQ(value, 153.0f);
    // A length the rules do not list leaves the value alone.
    vehicle.mode22[0x0006] = {1, 2, 3, 4};
    value = 5.0f;
    EXPECT_EQ(RequestFamily1Mode22(0x00, 0x06, reply, 0, value), 0);
    EXPECT_EQ(value, 5.0f);
}

TEST_F(RequestTest, Mode22NegativeRepliesAndTimeouts) {
    for (uint8_t code : {uint8_t(0x11), uint8_t(0x31)}) {
        vehicle.custom = [code](kxserial::TestPort& p, const Bytes& w) {
            if (w[4] != 0x22) return false;
            p.arrive(replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, 0x00, 0x04, 0x01, code}), p.clock().nowMs() + 10);
            return true;
        };
        const int32_t expected = code == 0x11 ? 3 : 4;
        for (int family : {1, 2}) {
            mark();
            uint8_t r[15] = {};
            int32_t got = family == 1 ? RequestFamily1Mode22(0, 4, r, 0, value) : RequestFamily2Mode22(0, 4, r, 0, value);
            EXPECT_EQ(got, expected);
            EXPECT_EQ(sent().size(), 1u);  // never retried
        }
    }
    // Silence: one window, then 1.
    vehicle.custom = nullptr;
    mark();
    EXPECT_EQ(RequestFamily1Mode22(0x77, 0x77, reply, 0, value), 1);
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(RequestTest, Mode22WrongEchoTenTimesIsNotSupported) {
    vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        if (w[4] != 0x22) return false;
        p.arrive(replyFrame({0x6C, 0xF1, 0x10, 0x62, 0x00, 0x05, 0x01}), p.clock().nowMs() + 10);
        return true;
    };
    EXPECT_EQ(RequestFamily1Mode22(0x00, 0x04, reply, 0, value), 2);
    EXPECT_EQ(sent().size(), 10u);
    mark();
    EXPECT_EQ(RequestFamily2Mode22(0x00, 0x04, reply, 0, value), 2);
    EXPECT_EQ(sent().size(), 10u);
}

TEST_F(RequestTest, Mode01RawValueByLengthAndFamilyHeader) {
    vehicle.mode01[0x05] = {0x5A};
    vehicle.mode01[0x0C] = {0x2E, 0xE0};
    vehicle.mode01[0x0D] = {1, 2, 3};
    EXPECT_EQ(RequestMode01(1, 0x05, reply, 0, value), 0);
    EXPECT_EQ(value, 90.0f);
    EXPECT_EQ(RequestMode01(1, 0x0C, reply, 0, value), 0);
    EXPECT_EQ(value, 12000.0f);
    EXPECT_EQ(RequestMode01(1, 0x0D, reply, 0, value), 0);
    EXPECT_EQ(value, float(65536 + 2 * 256 + 3));
    EXPECT_EQ(sent()[0], (Bytes{0x01, 0x68, 0x6A, 0xF1, 0x01, 0x05, 0, 0, 0, 0, 0, 0x05, 0x00, 0x00, 0x04}));

    // A length the rules do not list (four data bytes) leaves the value alone.
    vehicle.mode01[0x01] = {1, 2, 3, 4};
    value = 9.0f;
    EXPECT_EQ(RequestMode01(1, 0x01, reply, 0, value), 0);
    EXPECT_EQ(value, 9.0f);

    quorin::link::state().ProtocolFamily = 2;
    mark();
    EXPECT_EQ(RequestMode01(1, 0x05, reply, 0, value), 0);
    EXPECT_EQ(sent()[0][1], 0x61);
}

TEST_F(RequestTest, Mode01Family3TakesEngineSpeedFromTwoBytesAndPaces) {
    quorin::link::state().ProtocolFamily = 3;
    vehicle.mode01[0x0C] = {0x1F, 0x40, 0x00, 0x00};  // length byte says more
    vehicle.mode01[0x05] = {0x5A, 0x11};
    const uint64_t before = clock->nowMs();
    EXPECT_EQ(RequestMode01(1, 0x0C, reply, 0, value), 0);
    EXPECT_EQ(value, float(0x1F * 256 + 0x40));
    EXPECT_GE(clock->nowMs() - before, 50u + vehicle.latencyMs);
    EXPECT_EQ(RequestMode01(1, 0x05, reply, 0, value), 0);
    EXPECT_EQ(value, 90.0f);
}

TEST_F(RequestTest, Mode01KeepAliveBeforeFourthAndEighthTryOnly) {
    // Silent vehicle, tool present: ten tries, keep-alives before tries 3 and 7.
    EXPECT_EQ(RequestMode01(1, 0x0D, reply, 0, value), 1);
    std::vector<bool> pattern;
    for (const Bytes& f : sent()) pattern.push_back(isKeepAlive(f));
    const std::vector<bool> expected = {false, false, false, true, false, false, false, false, true, false, false, false};
    EXPECT_EQ(pattern, expected);
    EXPECT_EQ(sent()[3], Bytes(kKeepAliveFrame, kKeepAliveFrame + 15));
}

TEST_F(RequestTest, Mode01InvalidRepliesAreNoneAndNegativeEndsAtOnce) {
    // Every reply names another PID (one no request asked): the owner's
    // reply with another's echo is no valid reply (2), taken at once as a
    // refusal is, the request written once, no window waited. (Its bitmap
    // marks the PID: the first poll of one no bitmap marks reads on.)
    vehicle.mode01[0x0D] = {0x10};
    quorin::link::Disconnect();
    connect();
    vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        if (w[4] != 0x01 || w[12] == 0x40 || w[12] == 0x80) return false;
        p.arrive(replyFrame({0x48, 0x6B, 0x10, 0x41, uint8_t(w[5] + 1), 0x10}), p.clock().nowMs() + 10);
        return true;
    };
    const uint64_t start = clock->nowMs();
    EXPECT_EQ(RequestMode01(1, 0x0D, reply, 0, value), 2);
    EXPECT_LT(clock->nowMs() - start, 50u);
    EXPECT_EQ(sent().size(), 1u);

    vehicle.custom = nullptr;
    vehicle.mode01Negative[0x0D] = 0x11;
    vehicle.mode01Negative[0x0E] = 0x12;
    mark();
    EXPECT_EQ(RequestMode01(1, 0x0D, reply, 0, value), 3);
    EXPECT_EQ(RequestMode01(1, 0x0E, reply, 0, value), 4);
    EXPECT_EQ(sent().size(), 2u);
}

// A poll waits for the owner's reply alone: a late refusal of the poll
// before, from whatever address, or a reply that names the poll before, is
// read past, and the answer taken without the request written again. The
// poll before was written three times and answered once: its late replies
// may still come.
TEST_F(RequestTest, Mode01ReadsPastWhatIsNotItsOwnersReply) {
    for (const uint8_t late : {uint8_t(0x18), uint8_t(0x10)}) {
        SCOPED_TRACE(int(late));
        int writings = 0;
        vehicle.custom = [&writings](kxserial::TestPort& p, const Bytes& w) {
            if (w[4] != 0x01 || w[12] == 0x40 || w[12] == 0x80) return false;
            if (w[5] == 0x0A && ++writings < 3) return true;
            p.arrive(replyFrame({0x48, 0x6B, 0x10, 0x41, w[5], 0x33}), p.clock().nowMs() + 5);
            return true;
        };
        ASSERT_EQ(RequestMode01(1, 0x0A, reply, 0, value), 0);
        vehicle.custom = [late = late](kxserial::TestPort& p, const Bytes& w) {
            if (w[4] != 0x01 || w[12] == 0x40 || w[12] == 0x80) return false;
            p.arrive(replyFrame({0x48, 0x6B, late, 0x7F, 0x01, 0x0A, 0x00, 0x00, 0x12}), p.clock().nowMs() + 5);
            p.arrive(replyFrame({0x48, 0x6B, late, 0x41, 0x0A, 0x44}), p.clock().nowMs() + 10);
            p.arrive(replyFrame({0x48, 0x6B, 0x10, 0x41, w[5], 0x33}), p.clock().nowMs() + 15);
            return true;
        };
        mark();
        EXPECT_EQ(RequestMode01(1, 0x0D, reply, 0, value), 0);
        EXPECT_EQ(value, 51.0f);
        EXPECT_EQ(sent().size(), 1u);
        clock->advance(1000);
    }
}

// A module sends one reply to each writing of a request. The owner that
// has answered every writing of the poll before (once) and then sends a
// reply naming it has sent no late reply: it is its reply to this poll with
// the other's echo, no valid reply (2) at once. Another module's reply
// naming the poll before is still read past: it had sent none to it.
TEST_F(RequestTest, Mode01TellsAWrongEchoFromALateReply) {
    vehicle.mode01[0x0C] = {0x33};
    vehicle.mode01[0x0D] = {0x33};
    quorin::link::Disconnect();
    connect();
    vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        if (w[4] != 0x01 || w[12] == 0x40 || w[12] == 0x80) return false;
        p.arrive(replyFrame({0x48, 0x6B, 0x10, 0x41, w[5], 0x33}), p.clock().nowMs() + 5);
        return true;
    };
    ASSERT_EQ(RequestMode01(1, 0x0C, reply, 0, value), 0);
    vehicle.custom = [](kxserial::TestPort& p, const Bytes& w) {
        if (w[4] != 0x01 || w[12] == 0x40 || w[12] == 0x80) return false;
        p.arrive(replyFrame({0x48, 0x6B, 0x18, 0x41, 0x0C, 0x44}), p.clock().nowMs() + 5);
        p.arrive(replyFrame({0x48, 0x6B, 0x10, 0x41, 0x0C, 0x33}), p.clock().nowMs() + 10);
        return true;
    };
    mark();
    const uint64_t start = clock->nowMs();
    EXPECT_EQ(RequestMode01(1, 0x0D, reply, 0, value), 2);
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_LT(clock->nowMs() - start, 50u) << "a window waited";
}

TEST_F(RequestTest, Mode01TimeoutsThenLateReplyStillSucceeds) {
    int n = 0;
    vehicle.custom = [&n](kxserial::TestPort& p, const Bytes& w) {
        if (w[4] != 0x01 || w[12] == 0x40 || w[12] == 0x80) return false;
        if (++n == 5) p.arrive(replyFrame({0x48, 0x6B, 0x10, 0x41, w[5], 0x33}), p.clock().nowMs() + 10);
        return true;
    };
    EXPECT_EQ(RequestMode01(1, 0x0D, reply, 0, value), 0);
    EXPECT_EQ(value, 51.0f);
    EXPECT_EQ(n, 5);
}

TEST_F(RequestTest, DataPacketLeavesFrameForCaller) {
    vehicle.packets[0x14] = {0x03, 0xE8};
    EXPECT_EQ(RequestFamily1DataPacket(0x14, reply, 0), 0);
    EXPECT_EQ(reply[4], 0x6A);
    EXPECT_EQ(reply[6], 0x03);
    EXPECT_EQ(reply[7], 0xE8);
    EXPECT_EQ(sent()[0], (Bytes{0x01, 0x6C, 0x10, 0xF1, 0x2A, 0x01, 0x14, 0, 0, 0, 0, 0x06, 0x0F, 0x00, 0x04}));
    EXPECT_EQ(RequestFamily1DataPacket(0x15, reply, 0), 1);
    vehicle.custom = [](kxserial::TestPort& p, const Bytes&) {
        p.arrive(replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x2A, 0x01, 0x14, 0x00, 0x11}), p.clock().nowMs() + 10);
        return true;
    };
    EXPECT_EQ(RequestFamily1DataPacket(0x14, reply, 0), 3);
}

// A frame that is not the reply to the request a primitive sent (a late reply
// to another packet, another module's reply, a refusal of another service)
// is no reply to it: the try goes by and the next one asks again, until the
// tries end in "no valid reply".
TEST_F(RequestTest, AReplyToAnotherRequestIsNoReplyToThisOne) {
    struct Case {
        const char* what;
        std::function<Bytes(const Bytes& request)> reply;  // what comes to each try, before the right reply
        int wrongReplies;                                   // tries answered so (-1: all)
        std::function<int32_t(uint8_t*, float&)> call;
        int32_t result;
        float value;
    };
    const std::vector<Case> cases = {
        {"another packet's reply",
         [](const Bytes&) { return replyFrame({0x6C, 0xF1, 0x10, 0x6A, 0x15, 0x07, 0xD0}); }, -1,
         [](uint8_t* r, float&) { return RequestFamily1DataPacket(0x14, r, 0); }, 2, 0},
        {"another packet's reply, then its own",
         [](const Bytes&) { return replyFrame({0x6C, 0xF1, 0x10, 0x6A, 0x15, 0x07, 0xD0}); }, 3,
         [](uint8_t* r, float& v) {
             const int32_t result = RequestFamily1DataPacket(0x14, r, 0);
             v = float(r[6] * 256 + r[7]);
             return result;
         },
         0, float(0x03E8)},
        {"another module's $22 reply",
         [](const Bytes& w) { return replyFrame({0x6C, 0xF1, 0x18, 0x62, w[5], w[6], 0x44}); }, -1,
         [](uint8_t* r, float& v) { return RequestFamily1Mode22(0x00, 0x04, r, 0, v); }, 2, 0},
        {"another service's refusal to $22",
         [](const Bytes&) { return replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x2A, 0x01, 0x14, 0x00, 0x11}); }, 2,
         [](uint8_t* r, float& v) { return RequestFamily1Mode22(0x00, 0x04, r, 0, v); }, 0, 0x12},
        {"another service's refusal to $01",
         [](const Bytes&) { return replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x22, 0x0D, 0x00, 0x00, 0x11}); }, 2,
         [](uint8_t* r, float& v) { return RequestMode01(1, 0x0D, r, 0, v); }, 0, 0x32},
    };
    vehicle.packets[0x14] = {0x03, 0xE8};
    vehicle.mode22[0x0004] = {0x12};
    vehicle.mode01[0x0D] = {0x32};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int wrong = c.wrongReplies;
        vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
            if (w[12] == 0x40 || w[12] == 0x80 || wrong == 0) return false;  // the tool's frames, then the car
            if (wrong > 0) --wrong;
            p.arrive(c.reply(w), p.clock().nowMs() + 10);
            return true;
        };
        float v = 0;
        uint8_t r[15] = {};
        EXPECT_EQ(c.call(r, v), c.result);
        if (c.result == 0) {
            EXPECT_EQ(v, c.value);
        }
    }
}

// Family 3 command interface: replies echo the command in byte 1, value in byte 3.
class Family3CommandTest : public RequestTest {
protected:
    std::vector<uint8_t> values;  // byte 3 of successive replies; the last repeats
    size_t next = 0;
    int length = 3;

    void SetUp() override {
        RequestTest::SetUp();
        quorin::link::state().ProtocolFamily = 3;
        vehicle.custom = [this](kxserial::TestPort& p, const Bytes& w) {
            if (w[1] != 0x14 && w[1] != 0x22) return false;
            uint8_t v = values.empty() ? 0 : values[std::min(next, values.size() - 1)];
            ++next;
            Bytes f(15, 0);
            f[0] = 0x01;
            f[1] = w[1];
            f[2] = w[2];
            f[3] = v;
            f[11] = uint8_t(length);
            f[14] = 0x04;
            p.arrive(f, p.clock().nowMs() + 10);
            return true;
        };
    }
};

TEST_F(Family3CommandTest, Command14RereadsFifteenAndTwoFortyOnlyDuringScans) {
    struct Case {
        bool scan;
        std::vector<uint8_t> values;
        int32_t result;
        float value;
        size_t writes;
    };
    const std::vector<Case> cases = {
        {true, {240, 240, 15}, 4, 240, 3},  // flips to its complement on the second re-read
        {true, {240}, 0, 240, 26},          // 25 re-reads of 240
        {true, {15, 240}, 4, 15, 2},
        {true, {77}, 0, 77, 1},
        {false, {240, 15}, 0, 240, 1},      // no re-read outside a scan
    };
    for (const Case& c : cases) {
        values = c.values;
        next = 0;
        mark();
        float v = 0;
        EXPECT_EQ(RequestFamily3Command14(0x21, reply, 0, v, c.scan), c.result);
        if (c.result == 0) {
            EXPECT_EQ(v, c.value);
        }
        EXPECT_EQ(sent().size(), c.writes);
        EXPECT_EQ(sent()[0], (Bytes{0x01, 0x14, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04}));
    }
}

TEST_F(Family3CommandTest, CommandRepliesOfLengthTwoOrWrongEcho) {
    values = {9};
    EXPECT_EQ(RequestFamily3Command22(0x03, reply, 0, value), 0);
    EXPECT_EQ(value, 9.0f);
    EXPECT_EQ(sent().back(), (Bytes{0x01, 0x22, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04}));
    length = 2;
    EXPECT_EQ(RequestFamily3Command22(0x03, reply, 0, value), 4);
    EXPECT_EQ(RequestFamily3Command14(0x03, reply, 0, value, false), 4);
    length = 3;
    vehicle.custom = [](kxserial::TestPort& p, const Bytes&) {
        p.arrive(replyFrame({0x99, 0, 5}), p.clock().nowMs() + 10);
        return true;
    };
    EXPECT_EQ(RequestFamily3Command22(0x03, reply, 0, value), 2);
    EXPECT_EQ(RequestFamily3Command14(0x03, reply, 0, value, false), 2);
    vehicle.custom = [](kxserial::TestPort&, const Bytes&) { return true; };
    EXPECT_EQ(RequestFamily3Command14(0x03, reply, 0, value, false), 1);
    EXPECT_EQ(RequestFamily3Command22(0x03, reply, 0, value), 1);
}

TEST_F(RequestTest, Command36ValueFromNonZeroDataBytes) {
    quorin::link::state().ProtocolFamily = 3;
    Bytes data;
    int replyLength = 8;
    vehicle.custom = [&](kxserial::TestPort& p, const Bytes& w) {
        if (w[1] != 0x36) return false;
        Bytes msg = {0x36, w[2], w[3], 0x00, 0x41, w[3]};
        msg.insert(msg.end(), data.begin(), data.end());
        p.arrive(replyFrame(msg, replyLength), p.clock().nowMs() + 10);
        return true;
    };
    data = {0x12, 0x00, 0x00};
    EXPECT_EQ(RequestFamily3Command36(1, 0x05, reply, 0, value), 0);
    EXPECT_EQ(value, 18.0f);
    EXPECT_EQ(reply[6], 0x12);
    EXPECT_EQ(sent()[0], (Bytes{0x01, 0x36, 0x01, 0x05, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x07, 0x08, 0x04}));
    data = {0x1F, 0x40, 0x00};
    EXPECT_EQ(RequestFamily3Command36(1, 0x0C, reply, 0, value), 0);
    EXPECT_EQ(value, float(0x1F40));
    data = {0x01, 0x00, 0x02};
    EXPECT_EQ(RequestFamily3Command36(1, 0x0C, reply, 0, value), 0);
    EXPECT_EQ(value, float(65536 + 2));
    replyLength = 1;
    EXPECT_EQ(RequestFamily3Command36(1, 0x0C, reply, 0, value), 3);
}

}  // namespace
