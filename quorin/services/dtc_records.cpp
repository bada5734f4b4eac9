#include "quorin/services/dtc_records.h"

#include <cstring>
#include <iterator>

#include "quorin/link/module_answers.h"
#include "quorin/services/dtc_exchange.h"

namespace quorin::services::dtc {

namespace {

// What CollectDtcFrames got for one failure record.
enum class RecordReply {
    Read,      // the record's frames, up to its closing frame unless a read timed out first
    Refused,   // the module keeps no such record
    Withheld,  // refused for another reason (conditions not correct, ...): the record may be kept
    NoReply,   // nothing came
    Foreign,   // frames came, none of them the record's (replies to other requests, wrong echoes)
    Cut,       // the frames ran past what a record can hold: cut at the bound
};

// Whether module `m` answered a failure record request in this connection.
bool answeredForRecords(uint8_t m) { return link::answeredBefore(AnswerKind::FailureRecords, m); }

// CollectDtcFrames for failure record `r` of module `m`; with Read, the last
// frame of the record read is in `reply` (the closing frame, bytes 6-7 = 00
// 02, unless a read timed out first). A module keeps as many records as it
// keeps: the one after its last may go unanswered.
RecordReply collectDtcFrames(uint8_t m, uint8_t r, uint8_t* reply) {
    Frame request;
    failureRecordFrame(request, m, r);
    ask(request, Need::Optional, Codes::None, AnswerKind::FailureRecords);
    std::memset(reply, 0, kFrameSize);
    // Frames of other replies before the record's own are read past.
    for (int frames = 0, other = 0;; ++frames) {
        if (frames == kMaxRecordFrames) {
            cutAtBound();
            return RecordReply::Cut;
        }
        const FrameRead t = readShort(reply);
        if (t == FrameRead::Refusal) {
            if (lacksWhatWasAsked(reply[9])) return RecordReply::Refused;
            // The record is not told, though the module may keep it: the
            // reading says so, as it says of a refused list.
            underWay().need = Need::Answer;
            return RecordReply::Withheld;
        }
        if (t == FrameRead::Answer) break;
        if (t == FrameRead::TimedOut) return other > 0 ? RecordReply::Foreign : RecordReply::NoReply;
        ++other;
    }
    for (int frames = 0; !(reply[6] == 0x00 && reply[7] == 0x02); ++frames) {
        if (frames == kMaxRecordFrames) {
            cutAtBound();
            return RecordReply::Cut;
        }
        Frame next = {};
        const FrameRead t = readShort(next);
        if (t == FrameRead::TimedOut) break;
        if (t == FrameRead::Answer) std::memcpy(reply, next, kFrameSize);
    }
    return RecordReply::Read;
}

// How a module's failure records ended.
enum class RecordsEnd {
    Refused,        // a record was refused: the module keeps no such record (or withheld it: told)
    SilentAtFirst,  // record 0 got no reply, asked again if the module is known: no module
                    // there, or one without failure records
    Silent,         // a later record got no reply: it keeps no more (or stopped answering: told);
                    // or all ten were read
    Other,          // a record cut at its bound, frames of no record, or silence from a module
                    // that answered for its records before: the reading is not answered
};

// The failure records of module `i` of the table, from record 0, as far as
// it keeps them; each record found goes to the list at its place.
RecordsEnd readModuleRecords(size_t i) {
    const uint8_t m = kModuleAddressTable[i];
    ReplyWatch& w = replyWatch();
    RecordsEnd end = RecordsEnd::Silent;
    for (uint8_t r = 0; r <= 9; ++r) {
        w.recordPlace = ListPlace::record(i, r);
        Frame reply;
        RecordReply got = collectDtcFrames(m, r, reply);
        // Asked once more: a record whose reply was lost from a module known
        // to be there (the engine module, one that answered in this reading,
        // or one that answered for its records in this connection), and one
        // that brought frames none of which is its own. One reply lost, or a
        // frame sent amiss, must not end a module's records.
        if ((got == RecordReply::NoReply && (moduleKnown(m) || answeredForRecords(m))) || got == RecordReply::Foreign)
            got = collectDtcFrames(m, r, reply);
        // Frames again, none of them the record's: the module has not said
        // it keeps no more records.
        if (got == RecordReply::Foreign) leaveUnanswered();
        // Still silent to its first record, a module that answered for its
        // records earlier in this connection does not lack them: its answer
        // is lost. Only a module silent to them from its first reading on
        // keeps none.
        if (got == RecordReply::NoReply && r == 0 && answeredForRecords(m)) {
            leaveUnanswered();
            end = RecordsEnd::Other;
            break;
        }
        // Still no reply after the module gave its record before: it keeps no
        // more records, or it has stopped answering. Asked for that record
        // again, a module that no longer answers with its own record leaves
        // the reading unanswered.
        if (got == RecordReply::NoReply && r > 0) {
            Frame previous;
            const RecordReply again = collectDtcFrames(m, uint8_t(r - 1), previous);
            if (again == RecordReply::NoReply || again == RecordReply::Foreign) leaveUnanswered();
        }
        // No reply, a refusal, or a record cut off at its bound end the
        // module's records: a module that does not stop after one record
        // would not after the next.
        if (got != RecordReply::Read) {
            const bool refused = got == RecordReply::Refused || got == RecordReply::Withheld;
            end = refused                       ? RecordsEnd::Refused
                  : got != RecordReply::NoReply ? RecordsEnd::Other
                  : r == 0                      ? RecordsEnd::SilentAtFirst
                                                : RecordsEnd::Silent;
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
        if (readModuleRecords(i) == RecordsEnd::SilentAtFirst && !moduleKnown(kModuleAddressTable[i]))
            silentAtFirst_.push_back(i);
}

void FailureRecordReading::readModulesKnownSince() {
    // Asked again, a module still silent to its first record keeps none: a
    // module may lack the service and say so by silence, whatever other
    // modules say with refusals.
    for (size_t i : silentAtFirst_)
        if (moduleKnown(kModuleAddressTable[i])) readModuleRecords(i);
}

}  // namespace quorin::services::dtc
