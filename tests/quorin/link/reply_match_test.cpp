// The one rule that matches a frame to the request it answers or refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "quorin/link/reply_match.h"
#include "tests/quorin/link/fake_vehicle.h"

namespace {

using kxtest::Bytes;
using kxtest::replyFrame;
using quorin::link::ModuleReply;

// What a frame is to a request, as the tables below name it.
enum class ReplyMatch { Neither, Answers, Refuses };

// An empty optional becomes Neither, so it is tested before the dereference. A reply that is not
// an answer counts as Refuses whatever its response code, which is dropped here; the last test
// compares whole replies for that reason.
ReplyMatch kindOf(const std::optional<ModuleReply>& r) {
    if (!r) return ReplyMatch::Neither;
    return r->isAnswered() ? ReplyMatch::Answers : ReplyMatch::Refuses;
}

// Both frames go in as bare pointers with no length, so the caller must keep two whole frames
// alive for the call.
ReplyMatch matchReply(const uint8_t* request, const uint8_t* reply) {
    return kindOf(quorin::link::replyTo(request, reply));
}

// A request frame from its bytes 1 to 13 (start and end bytes added).
Bytes request(const Bytes& middle) {
    // All 15 bytes start as zero, so the positions a caller does not give are zero in the request.
    Bytes f(15, 0);
    f[0] = 0x01;
    // The bound of 13 keeps a long list from reaching the end byte at index 14; bytes beyond it
    // are dropped.
    for (size_t i = 0; i < middle.size() && i < 13; ++i) f[1 + i] = middle[i];
    f[14] = 0x04;
    return f;
}

// Lays out a request with its service in byte 4, its identifiers from byte 5 and its length in
// byte 11. The head should be three bytes, as a fourth would be overwritten by the service. For
// example m22 becomes 01 6C 10 F1 22 00 04 01 00 00 00 07 00 00 04.
Bytes vehicle(std::initializer_list<uint8_t> head, uint8_t service, std::initializer_list<uint8_t> ids,
              uint8_t length) {
    Bytes f = request(head);
    f[4] = service;
    int i = 5;
    // The index is not checked: six identifiers fill bytes 5 to 10, and a seventh would land on
    // byte 11 and be overwritten by the length.
    for (uint8_t b : ids) f[size_t(i++)] = b;
    f[11] = length;
    return f;
}

// Lays out a family 3 command, which has no address header: the command is byte 1 and its
// arguments are bytes 2 and 3. The length is passed in because it does not simply follow from the
// arguments: cmd36 sets three bytes but gives 4. The table also uses this helper to build some
// replies.
Bytes command(uint8_t c, uint8_t b2 = 0, uint8_t b3 = 0, uint8_t length = 1) {
    Bytes f = request({c, b2, b3});
    f[11] = length;
    // The same two values stand in bytes 12 and 13 of the command frames that the request tests
    // expect to be sent.
    f[12] = 0x07;
    f[13] = 0x08;
    return f;
}

// One row of the table: a request, a frame that arrives and what the second must be to the first.
// The text is printed when the row fails.
struct Case {
    const char* what;
    Bytes request;
    Bytes reply;
    ReplyMatch match;
};

// Pairs each request with its right answer and with near misses that mostly change one thing, such
// as the module, the service or the identifier, so a failing row points at the part of the rule
// that broke.
TEST(ReplyMatch, AFrameAnswersOrRefusesOnlyItsOwnRequest) {
    // The answer's service byte is the request's plus 0x40, here 0x41, followed by the PID. A
    // refusal has 0x7F there instead, then the service as it was asked, 0x01, and the PID.
    const Bytes pid0C = vehicle({0x68, 0x6A, 0xF1}, 0x01, {0x0C}, 5);          // functional, service $01
    // The answer swaps the two addresses, 10 F1 to F1 10, and repeats 00 04 but not the third
    // byte, 01. A refusal repeats all three.
    const Bytes m22 = vehicle({0x6C, 0x10, 0xF1}, 0x22, {0x00, 0x04, 0x01}, 7);  // physical, to module 0x10
    // The answer repeats the packet number, 0x03 from byte 6 of the request, and not the 0x01
    // before it, so the echo is not simply the first identifier byte.
    const Bytes packet = vehicle({0x6C, 0x10, 0xF1}, 0x2A, {0x01, 0x03}, 6);
    const Bytes record = vehicle({0x6C, 0x10, 0xF1}, 0x12, {0x01, 0xFF, 0xFF}, 7);
    const Bytes block = vehicle({0x6C, 0x10, 0xF1}, 0x3C, {0x02}, 5);
    // With no identifier to repeat, the service byte alone decides: 0x43 is an answer and 0x47 is
    // not.
    const Bytes stored = vehicle({0x68, 0x6A, 0xF1}, 0x03, {}, 4);
    // The length of 6 is one more than the single identifier accounts for, so it takes in the zero
    // in byte 6.
    const Bytes freezeCode = vehicle({0x68, 0x6A, 0xF1}, 0x02, {0x02}, 6);
    // The row for its refusal has the same bytes as this request: a bare echo of length 2 refuses,
    // while length 3 brings a value and answers.
    const Bytes cmd14 = command(0x14, 0x21, 0, 2);
    // A refusal comes in two shapes, the command byte alone or an echo with 0x7F in byte 5. An
    // 0xFE in byte 4 ends the answer and is neither an answer nor a refusal.
    const Bytes cmd36 = command(0x36, 0x01, 0x0C, 4);
    const Bytes cmd28 = command(0x28, 0x00, 0x65, 3);
    const Bytes cmd2A = command(0x2A, 0x05, 0, 2);
    // There is no argument to compare. A reply of 0xFE straight after the command still answers,
    // with an empty list of codes, whereas 0x00 there refuses.
    const Bytes cmd10 = command(0x10);
    // The same bytes as the first row's answer except for the last, so the end byte alone turns
    // Answers into Neither.
    const Bytes framedBadly = [&] {
        Bytes f = replyFrame({0x48, 0x6B, 0x10, 0x41, 0x0C, 0x1F, 0x40});
        f[14] = 0x05;
        return f;
    }();
    const std::vector<Case> cases = {
        // A functional request: any module answers it, with the PID asked for.
        {"$01 answered", pid0C, replyFrame({0x48, 0x6B, 0x10, 0x41, 0x0C, 0x1F, 0x40}), ReplyMatch::Answers},
        {"$01 by another module", pid0C, replyFrame({0x48, 0x6B, 0x18, 0x41, 0x0C, 0x1F, 0x40}), ReplyMatch::Answers},
        {"$01 another PID", pid0C, replyFrame({0x48, 0x6B, 0x10, 0x41, 0x0D, 0x20}), ReplyMatch::Neither},
        {"$01 another service", pid0C, replyFrame({0x48, 0x6B, 0x10, 0x42, 0x0C, 0x00, 0x1F}), ReplyMatch::Neither},
        {"$01 refused", pid0C, replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x01, 0x0C, 0, 0, 0x12}), ReplyMatch::Refuses},
        {"$01, another service refused", pid0C, replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x22, 0x0C, 0, 0, 0x12}),
         ReplyMatch::Neither},
        {"$01 without its end byte", pid0C, framedBadly, ReplyMatch::Neither},
        // A physical request: the module asked, with the identifier asked for.
        {"$22 answered", m22, replyFrame({0x6C, 0xF1, 0x10, 0x62, 0x00, 0x04, 0x33}), ReplyMatch::Answers},
        {"$22 by another module", m22, replyFrame({0x6C, 0xF1, 0x18, 0x62, 0x00, 0x04, 0x33}), ReplyMatch::Neither},
        {"$22 another identifier", m22, replyFrame({0x6C, 0xF1, 0x10, 0x62, 0x00, 0x05, 0x33}), ReplyMatch::Neither},
        {"$22 refused", m22, replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, 0x00, 0x04, 0x01, 0x31}), ReplyMatch::Refuses},
        {"$22 refused by another module", m22, replyFrame({0x6C, 0xF1, 0x18, 0x7F, 0x22, 0x00, 0x04, 0x01, 0x31}),
         ReplyMatch::Neither},
        {"packet answered", packet, replyFrame({0x6C, 0xF1, 0x10, 0x6A, 0x03, 1, 2, 3, 4, 5, 6}), ReplyMatch::Answers},
        {"another packet", packet, replyFrame({0x6C, 0xF1, 0x10, 0x6A, 0x08, 1, 2, 3, 4, 5, 6}), ReplyMatch::Neither},
        {"packet refused", packet, replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x2A, 0x01, 0x03, 0, 0x31}), ReplyMatch::Refuses},
        {"failure record refused", record, replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x12, 0x01, 0xFF, 0xFF, 0x31}),
         ReplyMatch::Refuses},
        {"another failure record refused", record, replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x12, 0x00, 0xFF, 0xFF, 0x31}),
         ReplyMatch::Neither},
        {"another identifier refused", m22, replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x22, 0x00, 0x05, 0x01, 0x31}),
         ReplyMatch::Neither},
        {"another PID refused", pid0C, replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x01, 0x0D, 0, 0, 0x12}), ReplyMatch::Neither},
        {"failure record answered", record, replyFrame({0x6C, 0xF1, 0x10, 0x52, 0x01, 0x00, 0x0C, 0x1F}),
         ReplyMatch::Answers},
        {"another failure record", record, replyFrame({0x6C, 0xF1, 0x10, 0x52, 0x00, 0x00, 0x0C, 0x1F}),
         ReplyMatch::Neither},
        {"VIN block answered", block, replyFrame({0x6C, 0xF1, 0x10, 0x7C, 0x02, 'A', 'B'}), ReplyMatch::Answers},
        {"another VIN block", block, replyFrame({0x6C, 0xF1, 0x10, 0x7C, 0x01, 'A', 'B'}), ReplyMatch::Neither},
        {"stored codes", stored, replyFrame({0x48, 0x6B, 0x10, 0x43, 0x03, 0x01, 0, 0, 0, 0}), ReplyMatch::Answers},
        {"pending codes to the stored codes' request", stored,
         replyFrame({0x48, 0x6B, 0x10, 0x47, 0x03, 0x01, 0, 0, 0, 0}), ReplyMatch::Neither},
        {"freeze frame code", freezeCode, replyFrame({0x48, 0x6B, 0x10, 0x42, 0x02, 0x00, 0x03, 0x01}),
         ReplyMatch::Answers},
        {"freeze frame bitmap to the code's request", freezeCode,
         replyFrame({0x48, 0x6B, 0x10, 0x42, 0x00, 0x00, 0x7E, 0, 0, 0}), ReplyMatch::Neither},
        // Family 3 commands: the command's echo, with its argument.
        {"$14 answered", cmd14, command(0x14, 0x21, 0x7B, 3), ReplyMatch::Answers},
        {"$14 another index", cmd14, command(0x14, 0x20, 0x7B, 3), ReplyMatch::Neither},
        {"$14 refused", cmd14, command(0x14, 0x21, 0, 2), ReplyMatch::Refuses},
        {"$14, another command", cmd14, command(0x22, 0x21, 0x7B, 3), ReplyMatch::Neither},
        {"$36 answered", cmd36, replyFrame({0x36, 0x01, 0x0C, 0x10, 0x41, 0x0C, 0x1F, 0x40}), ReplyMatch::Answers},
        {"$36 another PID", cmd36, replyFrame({0x36, 0x01, 0x0D, 0x10, 0x41, 0x0D, 0x20}), ReplyMatch::Neither},
        {"$36 not available", cmd36, replyFrame({0x36}), ReplyMatch::Refuses},
        {"$36 PID refused", cmd36, replyFrame({0x36, 0x01, 0x0C, 0x10, 0x7F, 0x01, 0x0C, 0x12}), ReplyMatch::Refuses},
        {"$36 end of answer", cmd36, replyFrame({0x36, 0x01, 0x0C, 0xFE}), ReplyMatch::Neither},
        {"$28 answered", cmd28, replyFrame({0x28, 0x00, 0x65, 'G'}), ReplyMatch::Answers},
        {"$28 another address", cmd28, replyFrame({0x28, 0x00, 0x64, 'G'}), ReplyMatch::Neither},
        {"$28 refused", cmd28, replyFrame({0x28, 0x00}), ReplyMatch::Refuses},
        {"$2A answered", cmd2A, replyFrame({0x2A, 0x05, 0x45}), ReplyMatch::Answers},
        {"$2A another index", cmd2A, replyFrame({0x2A, 0x04, 0x44}), ReplyMatch::Neither},
        {"$2A refused", cmd2A, replyFrame({0x2A, 0x05}), ReplyMatch::Refuses},
        {"$10 with codes", cmd10, replyFrame({0x10, 0x12, 0x34, 0xFE}), ReplyMatch::Answers},
        {"$10 without codes", cmd10, replyFrame({0x10, 0xFE}), ReplyMatch::Answers},
        {"$10 refused", cmd10, replyFrame({0x10, 0x00}), ReplyMatch::Refuses},
        {"$10, another command", cmd10, replyFrame({0x2E, 0x12, 0xFE}), ReplyMatch::Neither},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails.
    for (const Case& c : cases) EXPECT_EQ(matchReply(c.request.data(), c.reply.data()), c.match) << c.what;
}

// A frame of a reading belongs to the request under way when it matches it,
// else to the latest earlier request it matches: the late frames of record
// 1's reply are never record 2's, and a frame that matches no request of
// the reading is nobody's.
TEST(ReplyMatch, AFrameOfAReadingBelongsToTheRequestItMatches) {
    using quorin::link::RequestTrail;
    const Bytes record1 = vehicle({0x6C, 0x10, 0xF1}, 0x12, {0x01, 0xFF, 0xFF}, 7);
    // Differs from record 1 in byte 5 alone, so the record number is what must tell their late
    // frames apart.
    const Bytes record2 = vehicle({0x6C, 0x10, 0xF1}, 0x12, {0x02, 0xFF, 0xFF}, 7);
    const Bytes stored = vehicle({0x68, 0x6A, 0xF1}, 0x03, {}, 4);
    const Bytes ofRecord1 = replyFrame({0x6C, 0xF1, 0x10, 0x52, 0x01, 0x00, 0x0C, 0x1F, 0x40});
    const Bytes ofRecord2 = replyFrame({0x6C, 0xF1, 0x10, 0x52, 0x02, 0x00, 0x0C, 0x1F, 0x40});
    const Bytes record1Refused = replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x12, 0x01, 0xFF, 0xFF, 0x31});
    const Bytes record2Refused = replyFrame({0x6C, 0xF1, 0x10, 0x7F, 0x12, 0x02, 0xFF, 0xFF, 0x31});
    const Bytes storedCodes = replyFrame({0x48, 0x6B, 0x10, 0x43, 0x03, 0x01, 0, 0, 0, 0});
    const Bytes pendingCodes = replyFrame({0x48, 0x6B, 0x10, 0x47, 0x03, 0x01, 0, 0, 0, 0});

    // Requests are numbered from 0 in the order they are added: record 1 is 0 and again 1, record
    // 2 is 2 and the stored codes are 3, the request under way.
    RequestTrail trail;
    EXPECT_EQ(trail.match(ofRecord1.data()).request, -1) << "no request yet";
    trail.add(record1.data());
    trail.add(record1.data());  // asked again
    trail.add(record2.data());
    trail.add(stored.data());
    // A row expects late to be true when the matched request is earlier than number 3. A frame
    // that matches nothing has request -1 and is not late.
    const struct {
        const char* what;
        Bytes reply;
        ReplyMatch match;
        int request;
        bool late;
    } cases[] = {
        {"the request under way's answer", storedCodes, ReplyMatch::Answers, 3, false},
        {"a late frame of record 2", ofRecord2, ReplyMatch::Answers, 2, true},
        {"a late frame of record 1: its latest asking", ofRecord1, ReplyMatch::Answers, 1, true},
        {"a late refusal of record 1", record1Refused, ReplyMatch::Refuses, 1, true},
        {"a late refusal of record 2", record2Refused, ReplyMatch::Refuses, 2, true},
        {"no request of the reading", pendingCodes, ReplyMatch::Neither, -1, false},
    };
    for (const auto& c : cases) {
        const RequestTrail::Match m = trail.match(c.reply.data());
        EXPECT_EQ(kindOf(m.reply), c.match) << c.what;
        EXPECT_EQ(m.request, c.request) << c.what;
        EXPECT_EQ(m.late, c.late) << c.what;
    }
    // The frame tried next matched request 3 before the clear, so finding nothing now shows that
    // the old requests are gone.
    trail.clear();
    EXPECT_EQ(kindOf(trail.match(storedCodes.data()).reply), ReplyMatch::Neither) << "a new reading";
}

// A refusal carries its response code: $11, $12 and $31 say the module
// lacks what was asked, any other code refuses what it has; a family 3
// command not available reads as $11.
TEST(ReplyMatch, ARefusalSaysWhetherTheModuleLacksIt) {
    const Bytes pid0C = vehicle({0x68, 0x6A, 0xF1}, 0x01, {0x0C}, 5);
    const Bytes cmd36 = command(0x36, 0x01, 0x0C, 4);
    // The wanted value holds the response code as well as the kind, so 0x11 and 0x12 are told
    // apart although both mean lacking.
    const struct {
        Bytes request;
        Bytes reply;
        ModuleReply want;
    } cases[] = {
        {pid0C, replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x01, 0x0C, 0, 0, 0x11}), ModuleReply::lacking(0x11)},
        {pid0C, replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x01, 0x0C, 0, 0, 0x12}), ModuleReply::lacking(0x12)},
        {pid0C, replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x01, 0x0C, 0, 0, 0x31}), ModuleReply::lacking(0x31)},
        {pid0C, replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x01, 0x0C, 0, 0, 0x22}), ModuleReply::refused(0x22)},
        {cmd36, replyFrame({0x36}), ModuleReply::lacking(0x11)},
    };
    for (const auto& c : cases) {
        const std::optional<ModuleReply> got = quorin::link::replyTo(c.request.data(), c.reply.data());
        // This must stop the test on an empty result, because the next line dereferences it.
        ASSERT_TRUE(got.has_value());
        // Byte 9 is where the $01 refusals carry their response code, so the message names the row
        // that failed.
        EXPECT_EQ(*got, c.want) << int(c.reply[9]);
    }
}

}  // namespace
