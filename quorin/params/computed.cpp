/*
 * Produces two computed parameters: engine power, from an engine speed and a torque requested one
 * after the other, and the time of day, from the link's clock. DecodeComputed picks the decoder by
 * code and leaves the result in the current record; ScanComputed runs both and emits the records
 * that succeeded. Power depends on the speed and torque codes already being in ParamState, as they
 * select the request and its scaling. In scale-only mode nothing is requested and the caller's raw
 * value takes the place of the measured one.
 */
#include "quorin/params/computed.h"

#include "quorin/link/link.h"
#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/format.h"
#include "quorin/params/records.h"

namespace quorin::params {

using namespace kxcommon;

namespace {

constexpr double kHpPerRpmLbFt = 0.00019040063478962356;  // 1 / 5252.08333
constexpr double kKwPerRpmNm = 0.00010471975511965977;    // 2 pi / 60000

// One quantity: its request and scaling. `result` is the request's DecodeResult.
struct Quantity {
    // Tells a code with no matching request from a request that failed. The result starts as
    // DecodeOk, so it means something only when this is true.
    bool requested = false;
    int32_t result = DecodeOk;
    double value = 0;
};

// Joins two reply bytes, high byte first: 0x0B and 0xB8 give 256 * 11 + 184 = 3000.
int word(const uint8_t* r, int hi) { return 256 * r[hi] + r[hi + 1]; }

// Splits the PID into the two bytes the request takes, 0x1165 into 0x11 and 0x65. The value stays
// 0 unless the request succeeds.
Quantity requestMode22(int family, int pid, double factor) {
    Quantity q;
    uint8_t reply[link::kFrameSize] = {};
    float raw = 0;
    q.requested = true;
    q.result = family == 2 ? link::RequestFamily2Mode22(pid >> 8, pid & 0xFF, reply, 0, raw)
                           : link::RequestFamily1Mode22(pid >> 8, pid & 0xFF, reply, 0, raw);
    if (q.result == DecodeOk) q.value = raw * factor;
    return q;
}

// A data packet request yields no raw value of its own, so the caller passes a function that picks
// it out of the reply. It runs only after DecodeOk, when the frame has been checked.
template <typename F>
Quantity requestPacket(uint8_t packet, F fromReply) {
    Quantity q;
    uint8_t reply[link::kFrameSize] = {};
    q.requested = true;
    q.result = link::RequestFamily1DataPacket(packet, reply, 0);
    if (q.result == DecodeOk) q.value = fromReply(reply);
    return q;
}

Quantity requestGenericSpeed() {
    Quantity q;
    uint8_t reply[link::kFrameSize] = {};
    float raw = 0;
    q.requested = true;
    q.result = link::RequestMode01(1, 0x0C, reply, 0, raw);
    // The raw value counts quarter turns per minute: 3200 is 800 rpm.
    if (q.result == DecodeOk) q.value = raw * 0.25;
    return q;
}

// Engine speed in rpm by EngineSpeedCode and ProtocolFamily.
Quantity engineSpeed(int family, int32_t code) {
    // The generic code is requested as family 1 does in every family that has a
    // speed table: in family 2 the generic scan records it before any other.
    if (code == 0x0110000C) return requestGenericSpeed();
    if (family == 1) {
        // The code fixes the packet, the byte offset and the scale together. A word of 4096 times
        // 0.1953125 is 800 rpm; the 0x01F40102 form has a single byte in coarser steps of 28.23
        // rpm.
        switch (code) {
        case 0x01E0000C: return requestMode22(1, 0x000C, 0.25);
        case 0x01F00003:
        case 0x01F20003: return requestPacket(3, [](const uint8_t* r) { return word(r, 6) * 0.1953125; });
        case 0x01F10005: return requestPacket(5, [](const uint8_t* r) { return word(r, 6) * 0.1953125; });
        case 0x01F30102: return requestPacket(2, [](const uint8_t* r) { return word(r, 7) * 0.1953125; });
        case 0x01F40102: return requestPacket(2, [](const uint8_t* r) { return r[7] * 28.23; });
        default: break;
        }
    } else if (family == 2) {
        if (code == 0x12E0000C) return requestMode22(2, 0x000C, 0.25);
        if (code == 0x12E01165) return requestMode22(2, 0x1165, 0.25);
    }
    // A code without an entry sends nothing and returns a Quantity whose requested flag is false.
    return {};
}

double torqueFactor19DE(bool english) {
    if (link::storedVinChar(4) == 'Z') return 0.3921568627450981;
    switch (link::storedVinChar(8)) {
    case 'K': case 'M': case '1': return english ? 0.25 : 0.3389;
    case '4': case '9': case 'G': case 'Y': return english ? 2 : 2.71164;
    default: return english ? 0.5 : 0.6779;
    }
}

// Engine torque, lb-ft in English units and N-m in metric units.
Quantity engineTorque(int family, int32_t code, bool english) {
    if (family == 1) {
        switch (code) {
        case 0x01E019DE: return requestMode22(1, 0x19DE, torqueFactor19DE(english));
        case 0x01E01337: return requestMode22(1, 0x1337, english ? 0.01953125 : 0.026480819333497902);
        case 0x01E019FC: return requestMode22(1, 0x19FC, english ? 1.0 : 1.35581794833);
        case 0x01F00014:
        case 0x01F20014:
            return requestPacket(0x14, [english](const uint8_t* r) {
                // The metric branch divides as integers, so the torque is cut to whole N-m: a word
                // of 1001 gives 250, where the English branch gives about 184.6 lb-ft.
                return english ? word(r, 6) * 0.1843905373195068 : static_cast<double>(word(r, 6) / 4);
            });
        default: break;
        }
    } else if (family == 2 && code == 0x12E01400) {
        return requestMode22(2, 0x1400, english ? 2.95024859711 : 4.0);
    }
    return {};
}

// Multiplies speed by torque and scales the product to HP or kW. 3000 rpm at 200 lb-ft is a
// product of 600000, times kHpPerRpmLbFt about 114.2 HP. In scale-only mode rawValue is that
// product, and must be in the unit system asked for.
int32_t decodeEnginePower(int32_t units, int32_t& failureCounter, uint8_t scaleOnlyFlag, int32_t rawValue) {
    const ParamState& st = paramState();
    const bool scaleOnly = scaleOnlyFlag != 0;
    const bool english = units != 0;
    // Without both codes there is nothing to multiply, so it returns before any request and leaves
    // the record untouched.
    if (!scaleOnly && (st.EngineSpeedCode == 0 || st.EngineTorqueCode == 0)) return DecodeNoReply;

    double product = 0;
    int32_t result = DecodeNoReply;  // no request made
    if (scaleOnly) {
        product = rawValue;
        result = DecodeOk;
    } else {
        const int family = link::state().ProtocolFamily;
        Quantity speed, torque;
        if (family == 1 || family == 2) {
            speed = engineSpeed(family, st.EngineSpeedCode);
            // Speed and torque count separately, so one call can add two failures. A quantity that
            // was never requested adds none.
            if (speed.requested && speed.result != DecodeOk) ++failureCounter;
            torque = engineTorque(family, st.EngineTorqueCode, english);
            if (torque.requested && torque.result != DecodeOk) ++failureCounter;
        }
        const double s = speed.requested && speed.result == DecodeOk ? speed.value : 0;
        const double t = torque.requested && torque.result == DecodeOk ? torque.value : 0;
        product = s * t;
        // The torque's result takes precedence; the speed's counts only when no torque was
        // requested or, below, when the torque succeeded.
        if (torque.requested) result = torque.result;
        else if (speed.requested) result = speed.result;
        // A power whose engine speed went unanswered or was refused is no
        // reading, even when the torque came: 0 times the torque is no power
        // the car has.
        if (result == DecodeOk && speed.requested && speed.result != DecodeOk) result = speed.result;
    }
    const double power = product * (english ? kHpPerRpmLbFt : kKwPerRpmNm);
    // The record is written after a failed request too, with a power of 0.0, so callers must go by
    // the returned result. The last field keeps the unscaled product, the same quantity that
    // scale-only mode takes as rawValue.
    setRecord(formatInt(CodeEnginePower), formatInt(static_cast<int32_t>(CatBase | CatPerformance)),
              "Engine Power", english ? "HP" : "kW", formatReal("%3.1f", power), formatReal("%9.0f", product));
    return result;
}

// Needs no reply from the vehicle, so it always returns DecodeOk.
int32_t decodeCurrentTime(uint8_t scaleOnly, int32_t rawValue) {
    uint32_t seconds;
    double rawSeconds;
    if (scaleOnly == 0) {
        kxserial::TimeOfDay t = link::clock().localTime();
        seconds = static_cast<uint32_t>(3600 * t.hour + 60 * t.minute + t.second);
        rawSeconds = seconds;
    } else {
        // The raw value is read as the unsigned seconds the time fields are printed from.
        seconds = static_cast<uint32_t>(rawValue);
        rawSeconds = rawValue;
    }
    // The operators work left to right: 45296 seconds give 12 hours, a remainder of 2096 that
    // makes 34 minutes, and 56 seconds.
    const uint32_t h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    setRecord(formatInt(CodeCurrentTime), "0", "Current Time", ".", formatClock(h, m, s),
              formatReal("%9.0f", rawSeconds));
    return DecodeOk;
}

}  // namespace

int32_t DecodeComputed(ParameterCode code, int32_t units, int32_t& failureCounter, int32_t /*dataOffset*/,
                       uint8_t scaleOnly, int32_t rawValue, VARIANT* /*returnData*/) {
    switch (code) {
    case CodeEnginePower: return decodeEnginePower(units, failureCounter, scaleOnly, rawValue);
    case CodeCurrentTime: return decodeCurrentTime(scaleOnly, rawValue);
    default: return DecodeNoReply;
    }
}

// Appends the computed parameters to a scan's array, in English units, for families 1 and 2 only.
// A parameter that fails is skipped without using up an index, so the records stay contiguous.
void ScanComputed(SAFEARRAY* array, VARIANT* target, uint8_t scaleOnly, int32_t rawValue) {
    const int family = link::state().ProtocolFamily;
    if (family != 1 && family != 2) return;
    ParamState& st = paramState();
    for (ParameterCode code : {CodeEnginePower, CodeCurrentTime}) {
        // The failure count is local and dropped: a failed power request does not reach the scan's
        // caller.
        int32_t fail = 0;
        if (DecodeComputed(code, UnitsEnglish, fail, 0, scaleOnly, rawValue, target) != DecodeOk) continue;
        // The index moves on before the record is emitted, so the emit functions receive the
        // advanced value.
        st.RecordWriteIndex += RecordFieldCount;
        if (family == 1) EmitParameterRecord(array, target, st.RecordWriteIndex);
        else EmitParameterRecordZeroBlank(array, target, st.RecordWriteIndex);
    }
}

}  // namespace quorin::params
