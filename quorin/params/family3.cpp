#include "quorin/params/family3.h"

#include <cstring>

#include "quorin/link/connection.h"
#include "quorin/link/link.h"
#include "quorin/link/reply_match.h"
#include "quorin/link/requests.h"
#include "quorin/params/mode01.h"
#include "quorin/params/records.h"

namespace quorin::params {

using namespace kxcommon;

namespace {

constexpr uint32_t kPlainCodes = 0x231;    // bits 20-31 of 0x2310xxxx
constexpr uint32_t kCommandCodes = 0x33F;  // bits 20-31 of 0x33F0xxxx
constexpr uint32_t kComprehensiveComp = 0x00001;
constexpr uint32_t kEngineSpeed = 0x0000C;
constexpr uint32_t kBitmapPasses = 5;
constexpr uint32_t kKeepAlivePass = 3;
constexpr uint64_t kKeepAliveWaitMs = 5000;

// PID $00 request of the plain-link scan.
constexpr uint8_t kBitmapRequest[link::kFrameSize] = {0x01, 0x68, 0x6A, 0xF1, 0x01, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x04};

// The service $01 entry of a family 3 code whose bits 20-31 are `transport`.
const Mode01Entry* findEntry(ParameterCode code, uint32_t transport) {
    const uint32_t c = static_cast<uint32_t>(code);
    if ((c >> 20) != transport) return nullptr;
    return findMode01Field(c & 0xFFFFFu);
}

bool monitorSupported(const Mode01Entry& e, const uint8_t* reply) {
    return (reply[e.supportedByte] >> e.supportedBit) & 1;
}

// The two-byte value 256 x A + B of a reply whose data starts at byte 6.
float word67(const uint8_t* reply) { return static_cast<float>(256 * reply[6] + reply[7]); }

// Freeze-frame decoding: the raw value read from the freeze-frame reply at the
// entry's data position shifted by `offset`. "MAF Air Flow Rate" keeps the raw
// value given. Result 2 when the position lies outside the frame.
int32_t rawFromFreezeFrame(const Mode01Entry& e, const uint8_t* frame, int32_t offset, float& raw) {
    auto at = [&](int32_t index, int32_t& out) {
        if (index < 0 || index >= link::kFrameSize) return false;
        out = frame[index];
        return true;
    };
    int32_t a = 0, b = 0;
    switch (e.kind) {
    case Mode01Kind::MafFlow:
        return DecodeOk;
    case Mode01Kind::EngineSpeed:
        if (!at(6 + offset, a) || !at(7 + offset, b)) return DecodeNotSupported;
        raw = static_cast<float>(256 * a + b);
        return DecodeOk;
    case Mode01Kind::Monitor:  // byte B, or byte D for the monitors of byte C
        if (!at(e.rawByte + offset, a)) return DecodeNotSupported;
        break;
    case Mode01Kind::FuelSystem2:
        if (!at(7 + offset, a)) return DecodeNotSupported;
        break;
    default:
        if (!at(6 + offset, a)) return DecodeNotSupported;
        break;
    }
    raw = static_cast<float>(a);
    return DecodeOk;
}

}  // namespace

int32_t DecodeFamily3Mode01(ParameterCode code, int32_t units, int32_t& /*failureCounter*/, int32_t dataOffset,
                            uint8_t scaleOnly, float raw, uint8_t* frame) {
    const Mode01Entry* e = findEntry(code, kPlainCodes);
    if (!e) return DecodeNotSupported;

    // During a scan the support bits come from the scan's bitmap frame; nothing is requested.
    if (paramState().ScanMode && (frame == nullptr || !bitmapHasPid(frame, e->pid))) return DecodeNotSupported;

    if (scaleOnly != 1) {
        uint8_t reply[link::kFrameSize] = {};
        float delivered = raw;
        int32_t r = link::RequestMode01(1, e->pid, reply, 0, delivered);
        if (r != DecodeOk) return r;
        // A monitor the owner of PID $01 does not support may be supported by
        // a second control unit, whose answer to the same request is read
        // with the poll or follows it. None when no other unit marks the PID.
        if (e->kind == Mode01Kind::Monitor && !monitorSupported(*e, reply)) {
            const link::ModuleReply other = link::otherModulesAnswer(reply);
            if (other.isSilent()) return DecodeNoReply;
            // That unit's refusal is its answer: the row is refused.
            if (other.spoke() && !other.isAnswered()) return link::decodeResultOf(other);
            if (!other.isAnswered()) return DecodeNotSupported;
        }
        // Over this link the primitive delivers one byte for every PID but $0C.
        if (e->kind == Mode01Kind::MafFlow) delivered = word67(reply);
        r = mode01RawFromReply(*e, reply, dataOffset, delivered, raw);
        if (r != DecodeOk) return r;
        if (e->kind == Mode01Kind::EngineSpeed) noteEngineSpeedCode(code);
    } else if (dataOffset != 0) {
        // Freeze frame: the raw value is taken from the freeze-frame reply.
        if (frame == nullptr) return DecodeNotSupported;
        const int32_t r = rawFromFreezeFrame(*e, frame, dataOffset, raw);
        if (r != DecodeOk) return r;
    }
    fillMode01Record(*e, code, units, raw);
    return DecodeOk;
}

int32_t DecodeFamily3Command36(ParameterCode code, int32_t units, int32_t& /*failureCounter*/, int32_t dataOffset,
                               uint8_t scaleOnly, float raw) {
    const Mode01Entry* e = findEntry(code, kCommandCodes);
    if (!e) return DecodeNotSupported;

    // A reply buffer of this call only, starting zeroed; the primitive leaves
    // the data bytes A to D in bytes 6 to 9, where a service $01 reply has them.
    uint8_t reply[link::kFrameSize] = {};
    if (paramState().ScanMode) {
        float bitmapValue = 0;
        const int32_t r = link::RequestFamily3Command36(1, 0x00, reply, scaleOnly, bitmapValue);
        if (r != DecodeOk) return r;
        if (!bitmapHasPid(reply, e->pid)) return DecodeNotSupported;
    }
    if (scaleOnly != 1) {
        float delivered = raw;
        int32_t r = link::RequestFamily3Command36(1, e->pid, reply, 0, delivered);
        if (r != DecodeOk) return r;
        if (e->kind == Mode01Kind::MafFlow) delivered = word67(reply);
        r = mode01RawFromReply(*e, reply, dataOffset, delivered, raw);
        if (r != DecodeOk) return r;
        if (e->kind == Mode01Kind::EngineSpeed) noteEngineSpeedCode(code);
    }
    fillMode01Record(*e, code, units, raw);
    return DecodeOk;
}

int32_t ScanFamily3Mode01(SAFEARRAY* array, VARIANT* target) {
    ParamState& st = paramState();
    // The bitmap is each unit's of the last pass in which it answered the
    // PID $00 request, merged; all bits clear when none did, so that nothing
    // is requested. A frame that does not answer it (a late reply to another
    // request) is no bitmap. Each unit that answers it is one of the car's
    // modules, whose bitmap tells which live values it owns.
    link::CarModules& car = link::connection().modules;
    auto answersBitmapRequest = [&car](const uint8_t* frame) {
        if (link::replyTo(kBitmapRequest, frame) != link::ModuleReply::answered()) return false;
        car.noteBitmap(link::senderOf(frame), 0x00, frame + 6);
        return true;
    };
    uint8_t bitmap[link::kFrameSize] = {};
    bool answered = false;
    for (uint32_t pass = 0; pass < kBitmapPasses; ++pass) {
        link::port().purge(true, false);
        st.ScanMode = true;
        link::WriteFrame(kBitmapRequest);
        uint8_t first[link::kFrameSize] = {};
        if (link::ReadFrameMedium(first) == 0) {
            // A second control unit's bitmap, when one answers, is merged in.
            uint8_t second[link::kFrameSize] = {};
            const bool secondCame = link::ReadFrameMedium(second) == 0 && answersBitmapRequest(second);
            const bool firstCame = answersBitmapRequest(first);
            if (firstCame || secondCame) {
                car.modulesRead();
                answered = true;
            }
            if (firstCame) {
                if (secondCame)
                    for (int i = 6; i <= 11; ++i) first[i] |= second[i];
                std::memcpy(bitmap, first, sizeof bitmap);
            } else if (secondCame) {
                std::memcpy(bitmap, second, sizeof bitmap);
            }
        }
        if (pass == kKeepAlivePass) {
            link::WriteFrame(link::kKeepAliveFrame);  // its answer is not read
            link::clock().sleepMs(kKeepAliveWaitMs);
        }
    }
    // A unit whose reply to a later pass was lost keeps its bitmap.
    for (uint8_t pid = 0x01; answered && pid <= 0x20; ++pid)
        if (car.withPid(pid).any()) bitmap[6 + (pid - 1) / 8] |= uint8_t(0x80 >> ((pid - 1) % 8));
    for (uint32_t field : kMode01ScanOrder) {
        int32_t fail = 0;
        const ParameterCode code = static_cast<ParameterCode>((kPlainCodes << 20) | field);
        if (DecodeFamily3Mode01(code, UnitsEnglish, fail, 0, 0, 0.0f, bitmap) != DecodeOk) continue;
        st.RecordWriteIndex += RecordFieldCount;
        EmitParameterRecord(array, target, st.RecordWriteIndex);
    }
    return 0;
}

int32_t ScanFamily3Command36(SAFEARRAY* array, VARIANT* target) {
    ParamState& st = paramState();
    st.ScanMode = true;
    auto probe = [&](uint32_t field) {
        int32_t fail = 0;
        const ParameterCode code = static_cast<ParameterCode>((kCommandCodes << 20) | field);
        const int32_t r = DecodeFamily3Command36(code, UnitsEnglish, fail, 0, 0, 0.0f);
        if (r == DecodeOk) {
            st.RecordWriteIndex += RecordFieldCount;
            EmitParameterRecord(array, target, st.RecordWriteIndex);
        }
        return r;
    };
    // The first probe tells whether the interface has command $36 at all.
    if (probe(kComprehensiveComp) == DecodeNegative11) return DecodeNegative11;
    for (uint32_t field : kMode01ScanOrder) {
        if (field == kComprehensiveComp || field == kEngineSpeed) continue;
        probe(field);
    }
    return 0;
}

}  // namespace quorin::params
