// The freeze frame view's reading: the freeze frame of the code that caused
// it, or a family 1 failure record, as parameter records.
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "common/parameters.h"
#include "quorin/link/result_array.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/family3.h"
#include "quorin/params/mode01.h"
#include "quorin/params/records.h"
#include "quorin/services/dtc.h"
#include "quorin/services/dtc_exchange.h"
#include "quorin/tables/decoders.h"

namespace quorin::services {

namespace {

using namespace dtc;

// Big-endian number of `count` bytes from `from`.
float bigEndian(const uint8_t* from, int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | from[i];
    return static_cast<float>(v);
}

// Appends the record a decoder just built to the freeze frame array.
struct RecordSink {
    SAFEARRAY* array;
    VARIANT* target;
    bool emitted = false;

    void emit() {
        params::ParamState& ps = params::paramState();
        ps.RecordWriteIndex += kxcommon::RecordFieldCount;
        if (link::state().ProtocolFamily == 2)
            params::EmitParameterRecordZeroBlank(array, target, ps.RecordWriteIndex);
        else
            params::EmitParameterRecord(array, target, ps.RecordWriteIndex);
        emitted = true;
    }
};

// Reads until module `m`'s answer to the request under way, or its
// refusal: the frames of other modules and of other replies are read past.
// What the module did: Silent when the window passed first.
ModuleReply readModuleAnswer(uint8_t m, uint8_t* reply) {
    for (int frames = 0; frames < kMaxOneFrame * kMaxModules; ++frames) {
        const Heard h = readLong(reply);
        if (h.timedOut()) return ModuleReply::silent();
        if (h.underWay() && h.module == m) return h.reply;
    }
    cutAtBound();
    return ModuleReply::silent();
}

// Decodes the value of one freeze frame PID answer.
void decodeFreezePid(RecordSink& sink, uint8_t pid, uint8_t* reply) {
    const int family = link::state().ProtocolFamily;
    int32_t counter = 0;
    int32_t result = kxcommon::DecodeNotSupported;
    if (family == 3) {
        params::paramState().ScanMode = false;
        result = params::DecodeFamily3Mode01(static_cast<int32_t>(0x23100000u | pid), kxcommon::UnitsEnglish, counter,
                                             1, 1, 0.0f, reply);
    } else if (family == 1 || family == 2) {
        // Data bytes from byte 7, as many as the length says beyond the
        // header, service, PID and frame number; other lengths carry no value.
        const int count = reply[11] - 6;
        if (count < 1 || count > 4) return;
        params::paramState().ScanMode = false;
        result = params::DecodeMode01(static_cast<int32_t>(0x01100000u | pid), kxcommon::UnitsEnglish, counter, 1, 1,
                                      bigEndian(reply + 7, count));
    }
    // Without a family there is no decoder for these codes: no record.
    if (result == kxcommon::DecodeOk) sink.emit();
}

// A module's answer to the request under way was refused: the view tells
// the refusal (with the records it gave).
void refusedBy() { replyWatch().worsen(Outcome::Refused); }

// The freeze frame of module `module`, whose code the entry is: the support
// bitmap of service $02 that the module sends (the other modules' are read
// past), then each PID it marks, the value taken from that module's answer.
// The module kept the frame when its code was read: its silence is a lost
// answer, and its refusal is told; another module's frame is never shown
// for it.
void readFreezeFrame(RecordSink& sink, uint8_t module) {
    Frame request;
    functionalFrame(request, 0x02, 0x00, 0x06);
    clearReceive();
    ask(request, Need::Answer);

    std::optional<std::array<uint8_t, kFrameSize>> bitmap;
    AnswerReading reading;
    reading.wakeUp = true;
    reading.moduleBound = kMaxOneFrame;
    readAnswers(reading, [&bitmap, module](const uint8_t* f) {
        if (link::senderOf(f) == module && !bitmap) {
            bitmap.emplace();
            std::memcpy(bitmap->data(), f, kFrameSize);
        }
        return false;  // one bitmap a module
    });
    if (!bitmap) {
        if (underWay().replies[module].spoke()) refusedBy();
        else leaveUnanswered();
        return;
    }

    for (uint8_t pid = 0x02; pid <= 0x1F; ++pid) {
        if (!params::bitmapHasPid(bitmap->data() + 1, pid)) continue;  // bitmap in bytes 7 to 10
        request[5] = pid;
        clearReceive();
        // The bitmap said the module keeps this PID: it needs its answer.
        ask(request, Need::Answer);
        Frame reply = {};
        const ModuleReply got = readModuleAnswer(module, reply);
        if (got.isSilent()) leaveUnanswered();
        else if (!got.isAnswered()) refusedBy();
        // Only the module's answer for this PID carries its value; a refusal carries none.
        else decodeFreezePid(sink, pid, reply);
    }
}

// A family 1 failure record: the opening frame, then one parameter a frame up
// to the closing frame. The module kept the record when the codes were read:
// it needs a reply. Its refusal is judged by what the module has: one that
// gave its records in this connection refuses what it has, and that is told
// whatever the code; a refusal that says the module keeps no records is a
// whole answer with nothing in it.
void readFailureRecord(RecordSink& sink, uint8_t module, uint8_t record) {
    Frame request;
    failureRecordFrame(request, module, record);
    ask(request, Need::Reply);
    Frame frame = {};
    const Heard first = readOwn(frame, readShort);
    if (first.underWay() && !first.reply.isAnswered() &&
        link::connection().modules.judge(AnswerKind::FailureRecords, module, first.reply, link::Reach::Alone).isRefused())
        refusedBy();
    if (!first.underWay() || !first.reply.isAnswered()) return;  // the opening frame is not decoded
    TakenFrames taken;
    taken.take(frame);
    for (int frames = 0;; ++frames) {
        if (frames == kMaxRecordFrames) return cutAtBound();
        const Heard h = readShort(frame);
        if (h.timedOut()) return;
        if (!h.underWay() || !h.reply.isAnswered()) continue;  // no frame of this record
        if (frame[6] == 0x00 && frame[7] == 0x02) return;  // the closing frame
        if (!taken.take(frame)) continue;
        const int count = frame[11] - 7;
        if (count < 1 || count > 3) continue;  // no value in this frame
        const uint16_t id = uint16_t(frame[6] << 8 | frame[7]);
        const float raw = bigEndian(frame + 8, count);
        int32_t counter = 0;
        int32_t result;
        if (id < 0x100)
            result = params::DecodeMode01(static_cast<int32_t>(0x01100000u | id), kxcommon::UnitsEnglish, counter, 1,
                                          1, raw);
        else
            result = tables::DecodeFamily1Mode22(static_cast<int32_t>(0x01E00000u | id), kxcommon::UnitsEnglish,
                                                 counter, 1, raw);
        if (result == kxcommon::DecodeOk) sink.emit();
    }
}

}  // namespace

void FreezeFrame(VARIANT* returnData, const std::u16string& /*FFpassData: not used*/) {
    WatchedService watched;
    const DtcState& s = dtcState();
    params::paramState().RecordWriteIndex = 0;
    SAFEARRAY* array = link::createResultArray(kxcommon::ResultSizeFreezeFrame);
    RecordSink sink{array, returnData};

    if (!s.StoredDtcList.empty()) {
        if (link::vinState().VinSwitchedFamily) link::SwitchKorvexa(1);
        // An index the host did not take from the list reads nothing.
        const int32_t i = s.FreezeFrameIndex;
        if (i >= 0 && size_t(i) < s.StoredDtcList.size()) {
            const StoredDtc& e = s.StoredDtcList[i];
            if (e.tag == kTagFreezeFrameCode)
                readFreezeFrame(sink, e.module);
            else if (link::state().ProtocolFamily == 1)
                readFailureRecord(sink, e.module, e.tag);
        }
    }
    // returnData holds the array only when a record was emitted.
    if (!sink.emitted) link::discardResultArray(array);
}

}  // namespace quorin::services
