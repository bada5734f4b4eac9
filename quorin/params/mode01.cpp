/*
 * Decodes generic service $01 values from one constant table and scans a vehicle for those it
 * supports. ScanMode01 calls DecodeMode01 for each field in probe order; the decoder finds the
 * entry, requests its PID, lets mode01RawFromReply pick the raw value and lets fillMode01Record
 * turn that into texts. The texts land in the shared record buffers, so a scan must emit each
 * record before the next decode overwrites it. ScanMode in the shared ParamState turns on the
 * support test ahead of each request.
 */
#include "quorin/params/mode01.h"

#include "quorin/link/link.h"
#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/format.h"
#include "quorin/params/records.h"

namespace quorin::params {

using namespace kxcommon;

namespace {

constexpr uint32_t kPerf = CatBase | CatPerformance;
constexpr uint32_t kOper = CatBase | CatOperatingConditions;
constexpr uint32_t kFuel = CatBase | CatFuelSystem;
constexpr uint32_t kDiag = CatBase | CatDiagnostics;
constexpr uint32_t kEmis = CatBase | CatEmissions;

// The factor is 100/255, so a raw byte of 255 gives 100 %.
double loadPct(double x) { return x * 0.3921568627450981; }
// The offset of 40 comes off before the conversion: raw 130 is 90 degrees C, or 194 degrees F.
double tempF(double x) { return (x - 40) * 1.8 + 32; }
double tempC(double x) { return x - 40; }
// Raw 128 is zero trim; 0 gives -100 % and 255 about 99.2 %.
double fuelTrim(double x) { return (x - 128) * 0.78125; }
double fuelPsi(double x) { return x * 3 * 0.14503683935719672; }
double fuelKpa(double x) { return x * 3; }
double mapHg(double x) { return x * 0.2953; }
double same(double x) { return x; }
double quarter(double x) { return x * 0.25; }
double mph(double x) { return x * 0.6213881811967936; }
double timing(double x) { return x * 0.5 - 64; }
double mafLb(double x) { return x * 0.01 * 0.132277; }
double mafGs(double x) { return x * 0.01; }
double throttle(double x) { return x * 0.3922; }
double o2Volts(double x) { return x * 0.005; }

// It has no convert function, so only kinds that fillMode01Record turns into text without scaling
// may carry it.
constexpr Mode01Scaling kNone{nullptr, "", "."};
constexpr Mode01Scaling kLoad{loadPct, "%3.2f", "%"};
constexpr Mode01Scaling kTrim{fuelTrim, "%4.1f", "%"};
constexpr Mode01Scaling kO2{o2Volts, "%1.3f", "Volts"};

Mode01Entry value(uint8_t pid, const char* name, uint32_t mask, Mode01Scaling eng, Mode01Scaling met,
                  Mode01Kind kind = Mode01Kind::Value, const char* rawFormat = "%9.0f") {
    return Mode01Entry{pid, pid, name, mask, kind, rawFormat, eng, met};
}

// All monitors are read from PID $01, so the field, not the PID, tells them apart.
Mode01Entry monitor(uint32_t field, const char* name, uint8_t supportedByte, uint8_t supportedBit,
                    uint8_t rawByte, uint8_t incompleteBit, const char* rawFormat = "%9.0f") {
    return Mode01Entry{field, 0x01, name, kDiag, Mode01Kind::Monitor, rawFormat, kNone, kNone,
                       supportedByte, supportedBit, rawByte, incompleteBit};
}

Mode01Entry status(uint32_t field, uint8_t pid, const char* name, uint32_t mask, Mode01Kind kind,
                   const char* rawFormat) {
    return Mode01Entry{field, pid, name, mask, kind, rawFormat, kNone, kNone};
}

// Lookup goes by field and takes the first match, so fields must be unique but rows may stand in
// any order. The row count must equal kMode01EntryCount, as a missing row would become a zeroed
// entry with a null name. The degree sign is a separate literal before "F" and "C" because the hex
// escape would otherwise take in the letter as another digit.
const Mode01Entry kEntries[kMode01EntryCount] = {
    // Value parameters
    value(0x04, "Calculated Load Value", kPerf, kLoad, kLoad),
    value(0x05, "Engine Coolant Temp", kOper, {tempF, "%3.0f", "\xB0" "F"}, {tempC, "%3.0f", "\xB0" "C"},
          Mode01Kind::Value, "%7.0f"),
    value(0x06, "STerm Fuel Trim B1", kFuel, kTrim, kTrim),
    value(0x07, "LTerm Fuel Trim B1", kFuel, kTrim, kTrim),
    value(0x08, "STerm Fuel Trim B2", kFuel, kTrim, kTrim),
    value(0x09, "LTerm Fuel Trim B2", kFuel, kTrim, kTrim),
    value(0x0A, "Fuel Pressure", kFuel, {fuelPsi, "%-3.1f", "psig"}, {fuelKpa, "%-3.1f", "kPaG"}),
    value(0x0B, "MAP", kFuel, {mapHg, "%4.1f", "Hg"}, {same, "%4.1f", "kPaA"}),
    value(0x0C, "Engine Speed", CatBase | CatFuelSystem | CatIgnition | CatPerformance,
          {quarter, "%6.1f", "RPM"}, {quarter, "%6.1f", "RPM"}, Mode01Kind::EngineSpeed),
    value(0x0D, "Vehicle Speed", 0xF05FFFFFu, {mph, "%3.0f", "MPH"}, {same, "%3.0f", "km/h"}),
    value(0x0E, "Ignition Timing Advance", CatBase | CatIgnition, {timing, "%3.1f", "\xB0"},
          {timing, "%3.1f", "\xB0"}),
    value(0x0F, "Intake Air Temp", kOper, {tempF, "%-4.0f", "\xB0" "F"}, {tempC, "%-4.0f", "\xB0" "C"}),
    value(0x10, "MAF Air Flow Rate", kFuel, {mafLb, "%3.2f", "lb/min"}, {mafGs, "%3.2f", "gm/s"},
          Mode01Kind::MafFlow),
    value(0x11, "Throttle Position Angle", kFuel, {throttle, "%4.1f", "%"}, {throttle, "%4.1f", "%"}),
    value(0x14, "O2 Sensor - B1S1", kFuel, kO2, kO2),
    value(0x15, "O2 Sensor - B1S2", kFuel, kO2, kO2),
    value(0x16, "O2 Sensor - B1S3", kFuel, kO2, kO2),
    value(0x17, "O2 Sensor - B1S4", kFuel, kO2, kO2),
    value(0x18, "O2 Sensor - B2S1", kFuel, kO2, kO2),
    value(0x19, "O2 Sensor - B2S2", kFuel, kO2, kO2),
    value(0x1A, "O2 Sensor - B2S3", kFuel, kO2, kO2),
    value(0x1B, "O2 Sensor - B2S4", kFuel, kO2, kO2),
    // Monitor status: fields of PID $01 (supported bit in B = byte 7 or C = byte 8;
    // raw value B = byte 7 or D = byte 9)
    monitor(0x00001, "Comprehensive Comp", 7, 2, 7, 6, "%f"),
    monitor(0x00101, "Fuel System Test", 7, 1, 7, 5),
    monitor(0x00201, "Misfire Test", 7, 0, 7, 4),
    monitor(0x00301, "EGR System Test", 8, 7, 9, 7),
    monitor(0x00401, "O2 Heater Test", 8, 6, 9, 6),
    monitor(0x00501, "O2 Sensor Test", 8, 5, 9, 5),
    monitor(0x00601, "A/C System Test", 8, 4, 9, 4),
    monitor(0x00701, "Secondary Air Sys Test", 8, 3, 9, 3),
    monitor(0x00801, "EVAP System Test", 8, 2, 9, 2),
    monitor(0x00901, "Heated Catalyst Test", 8, 1, 9, 1),
    monitor(0x00A01, "Catalyst Test", 8, 0, 9, 0),
    // Other status parameters
    status(0x00003, 0x03, "Fuel System 1", kFuel, Mode01Kind::FuelSystem1, "%9.0f"),
    status(0x00103, 0x03, "Fuel System 2", kFuel, Mode01Kind::FuelSystem2, "%9.0f"),
    status(0x00012, 0x12, "Command Sec Air Status", CatBase | CatEmissions, Mode01Kind::SecondaryAir, "%9.0f"),
    status(0x0001C, 0x1C, "OBD System", kEmis, Mode01Kind::ObdSystem, "%f"),
    status(0x0001E, 0x1E, "Auxiliary Input Status", CatBase | CatAccessories, Mode01Kind::AuxInput, "%f"),
};

// The lowest set bit decides: 6 has bits 1 and 2 set and gives "CL - 1".
std::string fuelSystemText(int32_t x) {
    static const char* const texts[5] = {"OL - 1", "CL - 1", "OL - 2", "OL - 3", "CL - 2"};
    for (int bit = 0; bit < 5; ++bit)
        if (x & (1 << bit)) return texts[bit];
    return "None";
}

std::string obdSystemText(int32_t x) {
    static const char* const texts[6] = {nullptr, "OBDII_CA", "OBD_FED", "OBD_OBDII", "OBD_I", "Not_OBD"};
    int low = x & 0xFF;
    if (low >= 1 && low <= 5) return texts[low];
    return formatInt(low);  // a value the table does not name is shown as its number
}

// The index includes the caller's data offset, so it is checked against the frame before the read.
bool readByte(const uint8_t* frame, int32_t index, int32_t& out) {
    if (index < 0 || index >= link::kFrameSize) return false;
    out = frame[index];
    return true;
}

}  // namespace

// This order sets the order of the records in the result. A field with no row in kEntries would be
// refused by the decoder and silently left out.
const uint32_t kMode01ScanOrder[kMode01EntryCount] = {
    0x00001, 0x00101, 0x00201, 0x00301, 0x00401, 0x00501, 0x00601, 0x00701, 0x00801, 0x00901, 0x00A01,
    0x00003, 0x00103,
    0x00004, 0x00005, 0x00006, 0x00007, 0x00008, 0x00009, 0x0000A, 0x0000B, 0x0000C, 0x0000D, 0x0000E,
    0x0000F, 0x00010, 0x00011, 0x00012,
    0x00014, 0x00015, 0x00016, 0x00017, 0x00018, 0x00019, 0x0001A, 0x0001B, 0x0001C,
    0x0001E,
};

const Mode01Entry* findMode01Field(uint32_t field) {
    for (const Mode01Entry& e : kEntries)
        if (e.field == field) return &e;
    return nullptr;
}

const Mode01Entry* findMode01Entry(ParameterCode code) {
    // The upper 12 bits select the transport and the lower 20 the field: 0x0110000C passes and
    // looks up field 0x0000C.
    if ((static_cast<uint32_t>(code) & 0xFFF00000u) != 0x01100000u) return nullptr;
    return findMode01Field(static_cast<uint32_t>(code) & 0xFFFFFu);
}

bool bitmapHasPid(const uint8_t* frame, uint8_t pid) {
    if (pid < 1 || pid > 0x20) return false;
    const int index = pid - 1;
    // The highest bit of each byte is the lowest PID. PID $0C has index 11, hence bit 4 of byte 7.
    return (frame[6 + index / 8] >> (7 - index % 8)) & 1;
}

// `raw` is written only on success; a refused reply leaves the caller's value as it was.
int32_t mode01RawFromReply(const Mode01Entry& e, const uint8_t* r, int32_t off, float primitiveValue,
                           float& raw) {
    int32_t a = 0, b = 0;
    switch (e.kind) {
    case Mode01Kind::MafFlow:
        raw = primitiveValue;
        return DecodeOk;
    case Mode01Kind::Monitor:
        // The data offset plays no part here, as the table gives fixed positions: "EGR System
        // Test" needs bit 7 of byte 8 and then takes byte 9 whole.
        if (!((r[e.supportedByte] >> e.supportedBit) & 1)) return DecodeNotSupported;
        raw = static_cast<float>(r[e.rawByte]);
        return DecodeOk;
    case Mode01Kind::EngineSpeed:
        if (!readByte(r, 6 + off, a) || !readByte(r, 7 + off, b)) return DecodeNotSupported;
        // Bytes 0x0B and 0xB8 give 3000, which the quarter scaling later shows as 750.0 RPM.
        raw = static_cast<float>(256 * a + b);
        return DecodeOk;
    case Mode01Kind::FuelSystem2:
        if (!readByte(r, 7 + off, b)) return DecodeNotSupported;
        // A zero B is refused here, so a live "Fuel System 2" never shows "None", whereas "Fuel
        // System 1" can.
        if (b == 0 || b > 16) return DecodeNotSupported;
        raw = static_cast<float>(b);
        return DecodeOk;
    default:
        if (!readByte(r, 6 + off, a)) return DecodeNotSupported;
        raw = static_cast<float>(a);
        return DecodeOk;
    }
}

// The support and range checks must already be done, because this counts the decode and overwrites
// the shared record unconditionally.
void fillMode01Record(const Mode01Entry& e, ParameterCode code, int32_t units, float raw) {
    paramState().DecodedCount++;
    const double x = raw;
    const int32_t xi = truncToInt32(x);
    std::string valueText;
    std::string unit = ".";
    switch (e.kind) {
    case Mode01Kind::Value:
    case Mode01Kind::EngineSpeed:
    case Mode01Kind::MafFlow: {
        // Any `units` value other than UnitsEnglish selects metric.
        const Mode01Scaling& s = units == UnitsEnglish ? e.english : e.metric;
        valueText = formatReal(s.format, s.convert(x));
        unit = s.unit;
        break;
    }
    case Mode01Kind::Monitor:
        // A set bit means the test has not finished: "Misfire Test" tests bit 4, so a raw value of
        // 0x11 reads "Incomplete".
        valueText = (xi >> e.incompleteBit) & 1 ? "Incomplete" : "Complete";
        break;
    case Mode01Kind::FuelSystem1:
    case Mode01Kind::FuelSystem2:
        valueText = fuelSystemText(xi);
        break;
    case Mode01Kind::SecondaryAir:
        valueText = xi == 4 ? "Atmos_Off" : xi == 1 ? "Up-1Cat_Con" : "Dn-1Cat_Con";
        break;
    case Mode01Kind::ObdSystem:
        valueText = obdSystemText(xi);
        break;
    case Mode01Kind::AuxInput:
        valueText = xi & 1 ? "PTO-Active" : "PTO-Not Act";
        break;
    }
    // The last text is the unscaled value, padded by its own format: 3000 with "%9.0f" gets five
    // leading blanks.
    setRecord(formatInt(code), formatInt(static_cast<int32_t>(e.mask)), e.name, unit, valueText,
              formatReal(e.rawFormat, x));
}

int32_t DecodeMode01(ParameterCode code, int32_t units, int32_t& /*failureCounter*/, int32_t dataOffset,
                     uint8_t scaleOnly, float raw) {
    const Mode01Entry* e = findMode01Entry(code);
    if (!e) return DecodeNotSupported;

    // A reply buffer of this call only, starting zeroed.
    uint8_t reply[link::kFrameSize] = {};
    if (paramState().ScanMode) {
        float bitmapValue = 0;
        // During a scan the bitmap is requested again for each entry, and a failure is returned
        // unchanged. The same buffer then takes the reply for the PID itself.
        int32_t r = link::RequestMode01(1, 0x00, reply, scaleOnly, bitmapValue);
        if (r != DecodeOk) return r;
        if (!bitmapHasPid(reply, e->pid)) return DecodeNotSupported;
    }
    // Only the value 1 skips the request; `raw` then goes to the scaling just as the caller gave
    // it.
    if (scaleOnly != 1) {
        float delivered = raw;
        int32_t r = link::RequestMode01(1, e->pid, reply, 0, delivered);
        if (r != DecodeOk) return r;
        r = mode01RawFromReply(*e, reply, dataOffset, delivered, raw);
        if (r != DecodeOk) return r;
        if (e->kind == Mode01Kind::EngineSpeed) noteEngineSpeedCode(code);
    }
    fillMode01Record(*e, code, units, raw);
    return DecodeOk;
}

int32_t ScanMode01(SAFEARRAY* array, VARIANT* target) {
    ParamState& st = paramState();
    st.ScanMode = true;
    const char* vin = link::vinState().StoredVin;
    // An empty stored VIN never skips the scan. When it is skipped, `target` is not written at
    // all, since only the emit calls store the array there.
    const bool skip = vin[0] != 0 && link::storedVinChar(2) == 'F' && link::storedVinChar(8) == 'F';
    if (!skip) {
        const bool family1 = link::state().ProtocolFamily == 1;
        for (uint32_t field : kMode01ScanOrder) {
            if (!family1 && field == 0x00101) continue;  // no "Fuel System Test" outside family 1
            int32_t fail = 0;
            const ParameterCode code = static_cast<ParameterCode>(0x01100000u | field);
            if (DecodeMode01(code, UnitsEnglish, fail, 0, 0, 0.0f) != DecodeOk) continue;
            // The index moves first because the emit functions take the end of the record: from 12
            // it goes to 18 and elements 12 to 17 are filled. It is not reset here, so the records
            // follow those of earlier scans.
            st.RecordWriteIndex += RecordFieldCount;
            if (family1) EmitParameterRecord(array, target, st.RecordWriteIndex);
            else EmitParameterRecordZeroBlank(array, target, st.RecordWriteIndex);
        }
    }
    // Left set, it would make later single decodes request the bitmap too.
    st.ScanMode = false;
    return 0;
}

}  // namespace quorin::params
