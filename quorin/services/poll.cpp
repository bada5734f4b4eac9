/*
 * Answers one parameter read at a time, from settings stored beforehand. EngOrMet fills a single
 * shared PollSettings, and GetM22Data then sorts the code into a decoder group and tries that
 * group's decoders until one gives a record. A record leaves through emitSingle, which marks the
 * fresh array as handed over; without that mark GetM22Data frees it. EngOrMet must run first, and
 * its settings stay in force, so repeated GetM22Data calls read the same parameter again.
 */
#include "quorin/services/poll.h"

#include "common/parameters.h"
#include "quorin/link/link.h"
#include "quorin/params/computed.h"
#include "quorin/params/family3.h"
#include "quorin/params/mode01.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "quorin/services/methods.h"
#include "quorin/tables/decoders.h"

namespace quorin::services {

using namespace kxcommon;
using params::paramState;

namespace {

PollSettings g_poll;
bool g_emitted = false;  // the running GetM22Data handed its array over

using Emitter = void (*)(SAFEARRAY*, VARIANT*, int32_t);

// Emits the record in the RecordBuffers as elements 0 to 5 and hands the array over.
void emitSingle(SAFEARRAY* array, VARIANT* returnData, Emitter emitter) {
    // RecordWriteIndex is shared with the scans, which leave it at their own last position.
    // Setting it to one record's length here makes the poll independent of any scan that ran
    // before.
    paramState().RecordWriteIndex = RecordFieldCount;
    emitter(array, returnData, paramState().RecordWriteIndex);
    g_emitted = true;
}

// The interface is probed again first so that the link state is re-read when it answers.
int32_t lostCommunication(SAFEARRAY* array, VARIANT* returnData, Emitter emitter) {
    link::ProbeInterface();
    // The caller still gets a full record, with 999 around the message, although the result is
    // DecodeNoReply. A host must therefore look at the result and not only at whether an array
    // came back.
    params::setRecord("999", "999", "Lost Communication From Korvexa", "999", "999", "999");
    emitSingle(array, returnData, emitter);
    return DecodeNoReply;
}

// The three groups of decoders. In each, the tests are made in order on the
// unchanged code; the first decoder that answers 0 gives the record.
int32_t group1(SAFEARRAY* array, VARIANT* returnData, uint32_t code, uint32_t top, uint32_t kind) {
    const PollSettings& p = g_poll;
    const ParameterCode c = static_cast<ParameterCode>(code);
    // A float holds whole numbers exactly only up to 16777216, so 16777217 becomes 16777216 here.
    // DecodeComputed is given the integer itself.
    const float raw = static_cast<float>(p.PollRawValue);
    const Emitter emit = params::EmitParameterRecord;
    int32_t fail = 0;
    int32_t result = DecodeNotSupported;  // no decoder ran
    if (kind == 0xF) {
        result = tables::DecodeFamily1DataPacket(c, p.PollUnits, fail, p.PollScaleOnly, raw);
        // The comma operator runs emitSingle first and then makes DecodeOk the value returned.
        if (result == DecodeOk) return emitSingle(array, returnData, emit), DecodeOk;
        if (result == DecodeNoReply) return lostCommunication(array, returnData, emit);
    }
    if (kind == 0) {
        result = params::DecodeComputed(c, p.PollUnits, fail, 0, p.PollScaleOnly, p.PollRawValue, returnData);
        if (result == DecodeOk) return emitSingle(array, returnData, emit), DecodeOk;
    }
    if (kind == 1) {
        result = params::DecodeMode01(c, p.PollUnits, fail, 0, p.PollScaleOnly, raw);
        if (result == DecodeOk) return emitSingle(array, returnData, emit), DecodeOk;
        if (result == DecodeNoReply) return lostCommunication(array, returnData, emit);
    }
    // A code can reach this after an earlier decoder refused it: 0x01F10003 has kind 0xF and top
    // 0, so the data packet decoder runs first. The result of this later decoder then replaces the
    // earlier one.
    if (top == 0) {
        result = tables::DecodeFamily1Mode22(c, p.PollUnits, fail, p.PollScaleOnly, raw);
        if (result == DecodeOk) return emitSingle(array, returnData, emit), DecodeOk;
        if (result == DecodeNoReply) return lostCommunication(array, returnData, emit);
    }
    return result;
}

int32_t group2(SAFEARRAY* array, VARIANT* returnData, uint32_t code, uint32_t top, uint32_t kind) {
    const PollSettings& p = g_poll;
    const ParameterCode c = static_cast<ParameterCode>(code);
    const float raw = static_cast<float>(p.PollRawValue);
    const Emitter emit = params::EmitParameterRecordZeroBlank;
    int32_t fail = 0;
    if (kind == 0) {
        // A refusal here is dropped, unlike in group1, and the code goes on to the test of top.
        // Computed records use the plain emitter, the others in this group
        // EmitParameterRecordZeroBlank.
        if (params::DecodeComputed(c, p.PollUnits, fail, 0, p.PollScaleOnly, p.PollRawValue, returnData) == DecodeOk)
            return emitSingle(array, returnData, params::EmitParameterRecord), DecodeOk;
    }
    if (kind == 1) {
        int32_t result = params::DecodeMode01(c, p.PollUnits, fail, 0, p.PollScaleOnly, raw);
        if (result == DecodeOk) return emitSingle(array, returnData, emit), DecodeOk;
        if (result == DecodeNoReply) return lostCommunication(array, returnData, emit);
    }
    // This returns the no-reply code without sending anything or building a record, so the array
    // is freed by GetM22Data.
    if (top != 1) return DecodeNoReply;
    int32_t result = tables::DecodeFamily2Mode22(c, p.PollUnits, fail, p.PollScaleOnly, raw);
    if (result == DecodeOk) return emitSingle(array, returnData, emit), DecodeOk;
    if (result == DecodeNoReply) return lostCommunication(array, returnData, emit);
    return result;
}

int32_t group3(SAFEARRAY* array, VARIANT* returnData, uint32_t code, uint32_t kind) {
    const PollSettings& p = g_poll;
    const ParameterCode c = static_cast<ParameterCode>(code);
    const float raw = static_cast<float>(p.PollRawValue);
    const uint32_t high12 = code >> 20;
    int32_t fail = 0;
    int32_t result = DecodeNotSupported;  // no decoder ran
    // Keeps the latest decoder result for the final return and emits on success. A no-reply passes
    // through as a bare result, with no lost-communication record as in the other groups.
    auto done = [&](int32_t r) {
        result = r;
        if (r == DecodeOk) emitSingle(array, returnData, params::EmitParameterRecord);
        return r == DecodeOk;
    };
    if (kind == 1) {
        uint8_t frame[link::kFrameSize] = {};
        if (done(params::DecodeFamily3Mode01(c, p.PollUnits, fail, 0, p.PollScaleOnly, raw, frame))) return DecodeOk;
    }
    // The low digit of high12 is kind, so these three values (kinds 5, 0xF and 0xB) exclude each
    // other and the kind 1 branch: at most one decoder runs per call.
    if (high12 == 0x335 && done(tables::DecodeFamily3Command14(c, p.PollUnits, fail, p.PollScaleOnly, raw)))
        return DecodeOk;
    if (high12 == 0x33F && done(params::DecodeFamily3Command36(c, p.PollUnits, fail, 0, p.PollScaleOnly, raw)))
        return DecodeOk;
    if (high12 == 0x33B && done(tables::DecodeFamily3Command22(c, p.PollUnits, fail, p.PollScaleOnly, raw)))
        return DecodeOk;
    return result;
}

}  // namespace

// GetSupported also reads the scale-only flag and raw value through this reference, so a pending
// poll affects the computed part of a scan.
PollSettings& pollSettings() { return g_poll; }

void resetPollState() {
    g_poll = PollSettings{};
    g_emitted = false;
}

int pollGroup(int32_t family, uint32_t code) {
    const uint32_t top = code >> 28;
    const uint32_t kind = (code >> 20) & 0xF;
    // The order of the tests matters. A top digit of 0 wins over the family, so 0x01E00004 is
    // group 1 even in family 3, while family 1 takes every code.
    if (family == 1 || top == 0) return 1;
    // Tested before family 3, so 0x11E00000 goes to group 2 there too. With family 0, 0x11000000
    // has kind 0 and falls into no group.
    if (family == 2 || (top == 1 && (kind == 1 || kind == 0xE))) return 2;
    if (family == 3 || top == 2 || ((code >> 24) & 0xF) == 3) return 3;
    return 0;
}

void EngOrMet(int32_t type, int32_t PIDin, int32_t ScaleOrNot, int32_t RawDataIn) {
    g_poll.PollUnits = type;
    g_poll.PollCode = PIDin;
    // Only the low byte counts: 256 is stored as 0 and 257 as 1.
    g_poll.PollScaleOnly = static_cast<uint8_t>(ScaleOrNot & 0xFF);
    g_poll.PollRawValue = RawDataIn;
    if (g_poll.PollScaleOnly == 1) paramState().ScanMode = false;
}

int32_t GetM22Data(VARIANT* returnData) {
    SAFEARRAY* array = link::createResultArray(ResultSizeGetM22Data);
    paramState().ScanMode = false;
    g_emitted = false;
    // Unsigned, so that the shifts bring in zeros: a code with its highest bit set gives top 8 to
    // 15, not a negative number.
    const uint32_t code = static_cast<uint32_t>(g_poll.PollCode);
    const uint32_t top = code >> 28;
    const uint32_t kind = (code >> 20) & 0xF;
    int32_t result;
    switch (pollGroup(link::state().ProtocolFamily, code)) {
    case 1: result = group1(array, returnData, code, top, kind); break;
    case 2: result = group2(array, returnData, code, top, kind); break;
    case 3: result = group3(array, returnData, code, kind); break;
    default: result = DecodeNotSupported; break;  // a code of no group: no decoder runs
    }
    // Without a record the array is never handed over: free it rather than leak
    // one array per failed poll.
    if (!g_emitted || returnData == nullptr) link::discardResultArray(array);
    return result;
}

}  // namespace quorin::services

namespace quorin::methods {

MethodResult EngOrMet(Args& a) {
    services::EngOrMet(a[0].i, a[1].i, a[2].i, a[3].i);
    return {};
}

MethodResult GetM22Data(Args& a) {
    // A failed decode travels in the result value; the call itself still reports S_OK.
    return {services::GetM22Data(a[0].ref), S_OK};
}

}  // namespace quorin::methods
