#include "quorin/services/dtc_records.h"

#include <cstring>
#include <iterator>

#include "quorin/link/connection.h"
#include "quorin/services/dtc_exchange.h"

namespace quorin::services::dtc {

namespace {

using link::Presence;

// Whether module `m` has answered for its failure records in this connection.
bool answeredForRecords(uint8_t m) {
    return link::connection().modules.presence(AnswerKind::FailureRecords, m) == Presence::Has;
}

// One record request: how its module's reply is waited for, and whether it
// came late.
struct RecordAsk {
    // Up to the long window (a slow module's reply comes there), else within
    // the short one.
    bool patient = false;
    // A late answer to it is no answer lost: the module's records are asked
    // again at the reading's end (a first record, at the reading's first pass).
    bool askedAgainIfLate = false;
    // Its reply came past the short window: the module is slow.
    bool late = false;
};

// Whether module `m`'s answer to its first record came late in this
// reading, after the reading had gone past it.
bool firstRecordAnsweredLate(uint8_t m) {
    for (const AskedRequest& q : replyWatch().asked)
        if (q.askedAgainIfLate && link::targetOf(q.frame.data()) == m && q.lateFrom.test(m) &&
            q.replies[m].isAnswered())
            return true;
    return false;
}

// CollectDtcFrames for failure record `r` of module `m`: what the module did
// with the request. Answered: the record's frames, up to its closing frame
// unless a read timed out first, the last in `reply` (the closing frame,
// bytes 6-7 = 00 02). Lacking: refused as not kept. Refused: refused for
// another reason (conditions not correct, ...), so the record may be kept.
// Silent: nothing came. Damaged: frames came, none of them the record's
// (replies to other requests, wrong echoes), or, with `cut`, the frames ran
// past what a record can hold. A module keeps as many records as it keeps:
// the one after its last may go unanswered. A slow module's late reply to
// an earlier request, of the reading or before it (the modules' reading's),
// is read past, no damage.
ModuleReply collectDtcFrames(uint8_t m, uint8_t r, uint8_t* reply, bool& cut, RecordAsk& how) {
    Frame request;
    failureRecordFrame(request, m, r);
    ask(request, Need::Optional, Codes::None, AnswerKind::FailureRecords);
    underWay().askedAgainIfLate = how.askedAgainIfLate;
    const uint64_t writtenAt = link::clock().nowMs();
    std::memset(reply, 0, kFrameSize);
    cut = false;
    auto cutHere = [&cut] {
        cutAtBound();
        cut = true;
        return ModuleReply::damaged();
    };
    // Frames of other replies before the record's own are read past.
    for (int frames = 0, other = 0;; ++frames) {
        if (frames == kMaxRecordFrames) return cutHere();
        const Heard h = how.patient ? readLong(reply) : readShort(reply);
        if (h.timedOut()) return other > 0 ? ModuleReply::damaged() : ModuleReply::silent();
        if (!h.underWay()) {
            if (!h.late && !(h.request < 0 && lateReplyOfEarlierService(reply))) ++other;
            continue;
        }
        how.late = how.late || link::clock().nowMs() > writtenAt + link::kShortWindowMs;
        // The module replies to record requests: one it keeps no more, or
        // does not keep, it refuses as not kept ($11, $12, $31: Lacking);
        // one refused for another reason is not told though it may be kept,
        // and the reading says so, as it says of a refused list.
        link::connection().modules.noteHas(AnswerKind::FailureRecords, m);
        if (h.reply.isRefused()) underWay().need = Need::Answer;
        if (!h.reply.isAnswered()) return h.reply;
        break;
    }
    for (int frames = 0; !(reply[6] == 0x00 && reply[7] == 0x02); ++frames) {
        if (frames == kMaxRecordFrames) return cutHere();
        Frame next = {};
        const Heard h = readShort(next);
        if (h.timedOut()) break;
        if (h.underWay() && h.reply.isAnswered()) std::memcpy(reply, next, kFrameSize);
    }
    return ModuleReply::answered();
}

// How a module's records are asked: the reading's first pass over it, or
// asked again at the reading's end.
enum class RecordsPass {
    First,      // a late answer to the module's first record has them asked again
    Again,      // a module heard since
    AgainSlow,  // a slow module: each record waited for up to the long window
};

// The failure records of module `i` of the table, from record 0, as far as
// it keeps them; each record found goes to the list at its place. What the
// module did with them: Answered (every record it keeps read, up to one it
// does not answer, or all ten), Lacking or Refused (a record refused, as not
// kept or for another reason: told), Silent (its first record got no reply,
// asked again if the module is known: no module there, or one without
// failure records), Damaged (a record cut at its bound, frames of no record,
// or silence from a module that answered for its records before: the reading
// is not answered), as `pass` asks them.
ModuleReply readModuleRecords(size_t i, RecordsPass pass) {
    const uint8_t m = kModuleAddressTable[i];
    ReplyWatch& w = replyWatch();
    ModuleReply end = ModuleReply::answered();
    // Once the module's reply came late, each of its record requests waits
    // for it up to the long window, so that its late frames are its own
    // record's and none falls into another request.
    bool slow = pass == RecordsPass::AgainSlow;
    auto askRecord = [&](uint8_t record, uint8_t* reply, bool& cut, bool patient) {
        RecordAsk how{patient, pass == RecordsPass::First && record == 0, false};
        const ModuleReply got = collectDtcFrames(m, record, reply, cut, how);
        slow = slow || how.late;
        return got;
    };
    for (uint8_t r = 0; r <= 9; ++r) {
        w.recordPlace = ListPlace::record(i, r);
        Frame reply;
        bool cut = false;
        const bool waited = slow;
        ModuleReply got = askRecord(r, reply, cut, waited);
        // Asked once more: a record whose reply was lost from a module known
        // to be there (one of the car's modules, one that answered in this
        // reading, or one that answered for its records in this connection),
        // and one that brought frames none of which is its own. One reply
        // lost, or a frame sent amiss, must not end a module's records. A
        // module that answered for its records before, silent to its first,
        // has them: it is waited for up to the long window (a slow module's
        // answer comes there), as its silence would be a lost answer.
        const bool foreign = got.isDamaged() && !cut;
        if ((got.isSilent() && (moduleKnown(m) || answeredForRecords(m))) || foreign)
            got = askRecord(r, reply, cut, r == 0 && !waited && got.isSilent() && answeredForRecords(m));
        // Frames again, none of them the record's: the module has not said
        // it keeps no more records.
        if (got.isDamaged() && !cut) leaveUnanswered();
        // Still silent to its first record, a module that answered for its
        // records earlier in this connection does not lack them: its answer
        // is lost. Only a module silent to them from its first reading on
        // keeps none.
        if (got.isSilent() && r == 0 && answeredForRecords(m)) {
            leaveUnanswered();
            end = ModuleReply::damaged();
            break;
        }
        // Still no reply after the module gave its record before: it keeps no
        // more records, or it has stopped answering. Asked for that record
        // again, a module that no longer answers with its own record leaves
        // the reading unanswered.
        if (got.isSilent() && r > 0) {
            Frame previous;
            bool previousCut = false;
            if (askRecord(uint8_t(r - 1), previous, previousCut, slow).lost()) leaveUnanswered();
        }
        // No reply, a refusal, or a record cut off at its bound end the
        // module's records: a module that does not stop after one record
        // would not after the next.
        if (!got.isAnswered()) {
            end = got.isSilent() && r > 0 ? ModuleReply::answered() : got;
            break;
        }
        if (reply[6] == 0x00 && reply[7] == 0x02 && (reply[8] != 0 || reply[9] != 0))
            collect(underWay(), uint16_t(reply[8] << 8 | reply[9]), r, m, "2");
    }
    w.recordPlace.reset();
    return end;
}

}  // namespace

void FailureRecordReading::readAll() {
    for (size_t i = 0; i < std::size(kModuleAddressTable); ++i)
        if (readModuleRecords(i, RecordsPass::First).isSilent())
            silentAtFirst_.push_back({i, moduleKnown(kModuleAddressTable[i])});
}

void FailureRecordReading::readModulesKnownSince() {
    // Asked again, a module still silent to its first record keeps none: a
    // module may lack the service and say so by silence, whatever other
    // modules say with refusals. One whose late answer to its first record
    // came since is slow: it is waited for.
    for (const Silent& s : silentAtFirst_) {
        const uint8_t m = kModuleAddressTable[s.index];
        if (firstRecordAnsweredLate(m)) readModuleRecords(s.index, RecordsPass::AgainSlow);
        else if (!s.known && moduleKnown(m)) readModuleRecords(s.index, RecordsPass::Again);
    }
}

}  // namespace quorin::services::dtc
