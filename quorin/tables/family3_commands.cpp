// The family 3 command tables: command $14 (one byte per index, 122 codes
// 0x335vnnnn) and command $22 (a 16-bit value per index, codes 0x33B0000n),
// with their scan lists. Neither table counts DecodedCount, sets the engine
// speed code or touches the caller's failure counter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/parameters.h"
#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/format.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"
#include "quorin/tables/entry.h"

namespace quorin::tables {

namespace {

constexpr uint32_t kMask = 0x80000000u;  // every entry of both tables

// ---------------------------------------------------------------- command $14

// How an entry converts its byte.
enum class Conv : uint8_t {
    SensorVolts,      // "Volts" r / 51, "%1.2f"
    FuelLevelVolts,   // "Volts" r / 51, "%1.1f"
    SystemVolts,      // "Volts" r / 16.19, "%2.2f"
    HalfDegrees,      // "Deg" r * 0.5, "%3.1f"
    QuarterDegrees,   // "Deg" r * 0.25, "%2.1f"
    HalfPercent,      // "%" r * 0.5, "%3.1f"
    PercentOf255,     // "%" r * 100 / 255, "%3.1f"
    FeedbackFactor,   // "%" r * 0.1953125, "%2.1f"
    PlainPercent,     // "%" r, "%3.0f"
    Count3,           // the row's unit, r, "%3.0f"
    Count2,           // "Counts" r, "%2.0f"
    EngineSpeed,      // "RPM" r * 32
    ShaftSpeed,       // "RPM" r * 20
    BoostGoal,        // "PSI" r / 8.79
    Microseconds,     // "usec" r * 8
    OffsetTemp,       // "°C" r - 128
    ModuleTemp,       // by module byte 15
    TransTemp,
    CatalystTemp,
    ModulePressure,   // by module byte 8
    ManifoldGauge,    // by module byte 8 and the value
    HalfPsi,
    AcPressure,
    GasPressure,
    RoadSpeed,
    AdaptiveFuel,     // by module byte 7
    FuelLevel,        // by module byte 15
    CalMultiplier,    // by module byte 16
    O2State,
    TheftAlarm,
    FuelControl,
    BitFlag,          // bit (v AND 7) of index 0x12, valid for one module type
    TorqueReduction,
};

// A row ties a full code to its name and to the conversion that convert() applies. Rows of class
// Count3 must give a unit, because convert() hands that pointer on as it is; for the other classes
// it stays null and is not read.
struct Entry14 {
    ParameterCode code;
    const char* name;
    Conv conv;
    const char* unit = nullptr;  // Count3 only
};

// The index sent is the low byte of the code.
const Entry14 kTable14[] = {
    // Sensor voltage.
    {0x33500001, "Ambient/battery temp sensor", Conv::SensorVolts},
    {0x33500002, "O2 sensor 1/1", Conv::SensorVolts},
    {0x33500004, "T/body Temp Sensor", Conv::SensorVolts},
    {0x33500006, "Engine Coolant Temp Sensor", Conv::SensorVolts},
    {0x33500007, "Throttle Position Sensor #1", Conv::SensorVolts},
    {0x33500008, "Minimum Throttle Position #1", Conv::SensorVolts},
    {0x33500009, "Knock Sensor #1", Conv::SensorVolts},
    {0x3350001C, "Intake Air Charge Temp Sensor", Conv::SensorVolts},
    {0x33500026, "Trans Temp Sensor", Conv::SensorVolts},
    {0x33500029, "Calpot Adjustment", Conv::SensorVolts},
    {0x3350002C, "S/C A/D Switch Input", Conv::SensorVolts},
    {0x3350002E, "Water-In-Fuel Sensor", Conv::SensorVolts},
    {0x3350002F, "O2 Sensor 2/1", Conv::SensorVolts},
    {0x33500030, "Knock Sensor 2", Conv::SensorVolts},
    {0x33500032, "A/C Pressure Sensor", Conv::SensorVolts},
    {0x33500034, "Flex Fuel Sensor", Conv::SensorVolts},
    {0x33500038, "CNG Temp Sensor", Conv::SensorVolts},
    {0x3350003A, "CNG Pressure Sensor", Conv::SensorVolts},
    {0x3350003C, "Oil Pressure Sensor", Conv::SensorVolts},
    {0x3350003F, "O2 Sensor 1/2", Conv::SensorVolts},
    {0x33500040, "Manifold Pressure Sensor", Conv::SensorVolts},
    {0x33500044, "T/Body Temp Sensor", Conv::SensorVolts},
    {0x33500049, "O2 Sensor 2/2", Conv::SensorVolts},
    {0x3350004C, "O2 Sensor 1/3", Conv::SensorVolts},
    {0x33500050, "O2 Volts Average", Conv::SensorVolts},
    {0x33500052, "Transducer Offset", Conv::SensorVolts},
    {0x3350005F, "EGR position Sensor", Conv::SensorVolts},
    {0x33500062, "Radiator Temp Sensor", Conv::SensorVolts},
    {0x33500064, "Purge Current F.B.", Conv::SensorVolts},
    {0x33500065, "Catalyst Temp Sensor", Conv::SensorVolts},
    {0x33500069, "Bus Ambient Temp Voltage", Conv::SensorVolts},
    {0x3350006A, "Inlet Air Temp Sensor", Conv::SensorVolts},
    {0x3350006D, "4WD Mux Switch Input", Conv::SensorVolts},
    {0x3350006E, "Throttle Position Sensor #2", Conv::SensorVolts},
    {0x3350006F, "Minimum Throttle Position #2", Conv::SensorVolts},
    {0x33500070, "Throttle Position #1 Limp-Home", Conv::SensorVolts},
    {0x33500071, "Throttle Position #2 Limp-Home", Conv::SensorVolts},
    {0x33500072, "Pedal Position Sensor #1", Conv::SensorVolts},
    {0x33500073, "Minimum Pedal Position #1", Conv::SensorVolts},
    {0x33500074, "Pedal Position Sensor #2", Conv::SensorVolts},
    {0x33500075, "Minimum Pedal Position #2", Conv::SensorVolts},
    // Fuel-level sensor voltage.
    {0x3350004E, "Fuel Level Sensor", Conv::FuelLevelVolts},
    // System voltage.
    {0x3350000A, "Battery Voltage", Conv::SystemVolts},
    {0x33500023, "Battery Trim Offset", Conv::SystemVolts},
    {0x33500024, "Charging System Target", Conv::SystemVolts},
    // Half degrees.
    {0x33500015, "Spark Advance", Conv::HalfDegrees},
    {0x33500016, "Cylinder #1 Knock Retard", Conv::HalfDegrees},
    {0x33500017, "Cylinder #2 Knock Retard", Conv::HalfDegrees},
    {0x33500018, "Cylinder #3 Knock Retard", Conv::HalfDegrees},
    {0x33500019, "Cylinder #4 Knock Retard", Conv::HalfDegrees},
    {0x33500021, "Overall Knock Retard", Conv::HalfDegrees},
    {0x33500022, "Spark Advance Offset", Conv::HalfDegrees},
    {0x33500047, "Total Spark Advance", Conv::HalfDegrees},
    // Quarter degrees.
    {0x3350002A, "Set Sync Mode", Conv::QuarterDegrees},
    // Half percent.
    {0x33500028, "WasteGate Duty Cycle", Conv::HalfPercent},
    {0x33500035, "Ethanol Content %", Conv::HalfPercent},
    // Percent of 255.
    {0x33500046, "Throttle Opening %", Conv::PercentOf255},
    {0x3350005B, "Gov Pressure Duty-Cycle", Conv::PercentOf255},
    {0x33500060, "EGR Duty-Cycle", Conv::PercentOf255},
    {0x33500076, "Pedal Opening %", Conv::PercentOf255},
    // Feedback factor.
    {0x33500056, "Feedback Factor 1/1", Conv::FeedbackFactor},
    // Plain percent.
    {0x3350005C, "Calc Load Value", Conv::PlainPercent},
    {0x33500077, "Throttle Actuator Duty-Cycle", Conv::PlainPercent},
    // Plain counts, three places, unit of the row.
    {0x3350000C, "IAC Stepper Motor Position", Conv::Count3, "Steps"},
    {0x33500013, "DTC #1 Start/Run Counter", Conv::Count3, "Counts"},
    {0x33500014, "N/A", Conv::Count3, "."},
    {0x33500055, "Present Gear", Conv::Count3, "."},
    {0x3350005D, "Camshaft Edge Counter", Conv::Count3, "counts"},
    {0x3350005E, "Crankshaft Edge Counter", Conv::Count3, "Counts"},
    // Plain counts, two places.
    {0x3350001E, "DTC #2 Start/Run Counter", Conv::Count2},
    {0x3350001F, "DTC #3 Start/Run Counter", Conv::Count2},
    // Speeds.
    {0x33500011, "Engine Speed", Conv::EngineSpeed},
    {0x3350005A, "Output Shaft Speed", Conv::ShaftSpeed},
    {0x3350001A, "Boost Pressure Goal", Conv::BoostGoal},
    // Microseconds.
    {0x3350000D, "Additive Adaptive Fuel #1", Conv::Microseconds},
    {0x33500036, "Additive Adaptive Fuel #2", Conv::Microseconds},
    // Temperatures.
    {0x33500003, "T/body Temperature", Conv::OffsetTemp},
    {0x33500061, "Radiator Temperature", Conv::OffsetTemp},
    {0x3350006B, "Inlet Air Temperature", Conv::OffsetTemp},
    {0x33500005, "Engine coolant temp", Conv::ModuleTemp},
    {0x3350001B, "Intake Air Charge Temp", Conv::ModuleTemp},
    {0x3350002D, "Ambient Battery Temp", Conv::ModuleTemp},
    {0x33500037, "CNG Temperature", Conv::ModuleTemp},
    {0x33500025, "Trans Temperature", Conv::TransTemp},
    {0x33500066, "Catalyst Temperature", Conv::CatalystTemp},
    // Pressures.
    {0x3350000B, "Manifold Pressure", Conv::ModulePressure},
    {0x3350000F, "Barometric Pressure", Conv::ModulePressure},
    {0x33500043, "Baro Read Update", Conv::ModulePressure},
    {0x33500045, "Map Gauge Reading", Conv::ManifoldGauge},
    {0x3350003D, "Oil Pressure", Conv::HalfPsi},
    {0x33500053, "Theoretical Gov Pressure", Conv::HalfPsi},
    {0x33500054, "Actual Gov Pressure", Conv::HalfPsi},
    {0x33500033, "A/C Pressure", Conv::AcPressure},
    {0x33500039, "CNG Pressure", Conv::GasPressure},
    // Road speed.
    {0x3350001D, "Speed Control Target", Conv::RoadSpeed},
    {0x33500041, "Vehicle Speed", Conv::RoadSpeed},
    // Fuel.
    {0x3350000E, "Adaptive Fuel Factor #1", Conv::AdaptiveFuel},
    {0x33500031, "Adaptive Fuel Factor #2", Conv::AdaptiveFuel},
    {0x3350004F, "Fuel Level", Conv::FuelLevel},
    {0x3350003E, "Calpot Multiplier", Conv::CalMultiplier},
    // States.
    {0x33500042, "O2 Sensor 1/1 State", Conv::O2State},
    {0x33500048, "O2 Sensor 2/1 State", Conv::O2State},
    {0x3350004A, "O2 Sensor 1/2 State", Conv::O2State},
    {0x3350004B, "O2 Sensor 2/2 State", Conv::O2State},
    {0x3350004D, "O2 Sensor 1/3 State", Conv::O2State},
    {0x33500051, "O2 State Average", Conv::O2State},
    {0x33500027, "Theft Alarm Status", Conv::TheftAlarm},
    {0x3350003B, "Fuel Control Status #1", Conv::FuelControl},
    // Bit flags of index 0x12.
    {0x33500012, "No Loss Cam/Crank last 15 starts", Conv::BitFlag},
    {0x33540012, "Cam/Crank Sync detected", Conv::BitFlag},
    {0x33550012, "Crankshaft position sensor detected", Conv::BitFlag},
    {0x33560012, "Camshaft position sensor detected", Conv::BitFlag},
    {0x33580012, "Crank signal is missing", Conv::BitFlag},
    {0x33590012, "Crank signal is not missing", Conv::BitFlag},
    {0x335A0012, "Crank signal missing one shot occured", Conv::BitFlag},
    {0x335B0012, "Cam signal intermittent 1 shot occured", Conv::BitFlag},
    {0x335C0012, "Itermittent Cam/Crank Fail", Conv::BitFlag},
    {0x335D0012, "Itermittent Cam/Crank Pass", Conv::BitFlag},
    {0x335E0012, "Cam signal is missing", Conv::BitFlag},
    {0x335F0012, "Cam signal is not missing", Conv::BitFlag},
    // Torque-reduction states of index 0x6C.
    {0x3356006C, "Actual Torque Reduction State", Conv::TorqueReduction},
    {0x3357006C, "Desired Torque Reduction State", Conv::TorqueReduction},
};
constexpr size_t kTable14Size = sizeof kTable14 / sizeof kTable14[0];
// The count is written out so that a row added or dropped by accident stops the build. The scan
// list below carries its own count, one lower, so a new row that should be scanned needs both
// numbers changed.
static_assert(kTable14Size == 122);

// One category word per entry; "T/Body Temp Sensor" uses the word of "T/body Temp Sensor".
uint32_t g_words14[kTable14Size] = {};
// Code 0x33500044 keeps its own row, name and request index; just its category word is redirected.
// The slot at its own position in g_words14 is therefore not handed out and stays zero.
constexpr ParameterCode kSharedWordCode = 0x33500044, kSharedWordOwner = 0x33500004;

// Compares the whole code, not the low byte, because several rows share an index: twelve codes end
// in 0x12 and two in 0x6C. Returns null for an unknown code, which the decoder turns into
// DecodeNotSupported.
const Entry14* findEntry14(ParameterCode code) {
    for (const Entry14& e : kTable14)
        if (e.code == code) return &e;
    return nullptr;
}

// Finds the word by the row's position, the pointer difference into kTable14, so the words need no
// codes of their own. The code must be in the table, since a null from findEntry14 would make the
// difference meaningless; the decoder looks the code up first and returns early when it is
// unknown. The reference points into static storage and may be held.
uint32_t& categoryWord14(ParameterCode code) {
    if (code == kSharedWordCode) code = kSharedWordOwner;
    return g_words14[findEntry14(code) - kTable14];
}

// Byte n of ModuleInfoText, read at every decode.
uint8_t moduleByte(int n) { return static_cast<uint8_t>(link::moduleInfoText()[n]); }

// The unit and value texts of one decode; no value text leaves the buffer's as it is.
struct Texts {
    // A borrowed pointer to a literal or to a table row's unit, so it stays valid after convert()
    // returns. The value text is built for each decode and is owned here.
    const char* unit;
    std::string value;
};

// Takes the value already scaled. The width in the format pads on the left with spaces and does
// not cut longer numbers, so "%3.0f" turns 7 into two spaces and a 7.
Texts number(const char* unit, const char* format, double value) { return {unit, valueText(format, value)}; }

// The unit and value texts of every class but the bit flags, from the raw value r.
Texts convert(const Entry14& e, bool english, float raw) {
    // Widened to double first, so that the factors below are applied in double precision and the
    // rounding happens in the format.
    const double r = raw;
    const int32_t whole = params::truncToInt32(r);  // integer part of r
    // Masking leaves 0 to 255 even for a raw value outside a byte: 256 becomes 0 and -1 becomes
    // 255. The state and gauge tests that use it therefore work on one byte, whatever a scale-only
    // caller passes.
    const int lowByte = whole & 0xFF;
    switch (e.conv) {
    // Full scale is 5 volts: raw 255 gives 5.00 and raw 128 gives 2.51.
    case Conv::SensorVolts: return number("Volts", "%1.2f", r * 0.019607844);
    case Conv::FuelLevelVolts: return number("Volts", "%1.1f", r * 0.019607844);
    // Raw 200 gives 200 * 0.0617665 = 12.35 volts.
    case Conv::SystemVolts: return number("Volts", "%2.2f", r * 0.061766522544780725);
    case Conv::HalfDegrees: return number("Deg", "%3.1f", r * 0.5);
    case Conv::QuarterDegrees: return number("Deg", "%2.1f", r * 0.25);
    case Conv::HalfPercent: return number("%", "%3.1f", r * 0.5);
    // Raw 255 gives 100.0 and raw 128 gives 50.2, unlike HalfPercent, where 200 is already 100.0.
    case Conv::PercentOf255: return number("%", "%3.1f", r * 0.3921568627450981);
    case Conv::FeedbackFactor: return number("%", "%2.1f", r * 0.1953125);
    case Conv::PlainPercent: return number("%", "%3.0f", r);
    case Conv::Count3: return number(e.unit, "%3.0f", r);
    case Conv::Count2: return number("Counts", "%2.0f", r);
    case Conv::EngineSpeed: return number("RPM", "%4.0f", r * 32);
    case Conv::ShaftSpeed: return number("RPM", "%4.0f", r * 20);
    case Conv::BoostGoal: return number("PSI", "%2.1f", r * 0.11376564277588169);
    case Conv::Microseconds:
        // The first of the two rows drops the fraction before scaling and the second keeps it.
        // With a raw value of 10.5, code 0x3350000D shows 80 and code 0x33500036 shows 84; for
        // whole bytes they agree.
        return number("usec", "%4.0f", e.code == 0x3350000D ? static_cast<double>(whole) * 8 : r * 8);
    // The literal is split because a hex escape takes every hex digit that follows, and C and F
    // are both hex digits. Joined up, "\xB0C" would be read as one escape too large for a char.
    case Conv::OffsetTemp: return number("\xB0" "C", "%3.0f", r - 128);
    case Conv::ModuleTemp: {
        const bool type6 = moduleByte(15) == 6;
        // The Fahrenheit constants fold the offset and the 32 into one: (r - 64) * 1.8 + 32 is r *
        // 1.8 - 83.2, and with an offset of 128 it is r * 1.8 - 198.4. Raw 148 on a module other
        // than type 6 gives 68 °F, or 20 °C in metric. If an offset changes, both the Fahrenheit
        // and the Celsius line must follow.
        if (english) return number("\xB0" "F", "%3.0f", type6 ? r * 1.8 - 83.2 : r * 1.8 - 198.4);
        return number("\xB0" "C", "%3.0f", type6 ? r - 64 : r - 128);
    }
    case Conv::TransTemp:
        // The offset is 64 here whatever the module type, so byte 15 is not consulted. Raw 100
        // gives 36 °C, or 96.8 °F, shown as 97.
        if (english) return number("\xB0" "F", "%3.0f", (r - 64) * 1.8 + 32);
        return number("\xB0" "C", "%3.0f", r - 64);
    // Celsius in both unit systems, in steps of two degrees from 550: raw 100 gives 750.
    case Conv::CatalystTemp: return number("\xB0" "C", "%4.0f", r * 2 + 550);
    case Conv::ModulePressure:
    case Conv::ManifoldGauge: {
        const bool type1 = moduleByte(8) == 1;
        // The metric return comes before the gauge test, so in metric both classes show the same
        // kPa figure over the whole range. Raw 200 gives 82.39 kPa on type 1 and 156.78 on the
        // others.
        if (!english) return number("kPa", "%2.2f", r * (type1 ? 0.4119634176485128 : 0.7838833581563063));
        // Type 1 also leaves before the gauge test, so its reading stays in inches of mercury at
        // any raw value; 200 gives 24.33.
        if (type1) return number("In.Hg.", "%2.2f", r * 0.121654501216545);
        // The gauge reads boost above 128.
        if (e.conv == Conv::ManifoldGauge && lowByte > 128)
            return number("PSI", "%2.2f", (256 - r) * 0.11376564277588169);
        // Reached by ModulePressure at any raw value and by ManifoldGauge up to 128. On the gauge,
        // raw 128 shows 29.63 In.Hg., while raw 200 has already left above as (256 - 200) *
        // 0.113766 = 6.37 PSI; the PSI figure falls as the raw value rises.
        return number("In.Hg.", "%2.2f", r * 0.23148148148148145);
    }
    case Conv::HalfPsi:
        if (english) return number("PSI", "%3.1f", r * 0.5);
        // Raw 100 is 50.0 PSI, or 344.7 kPa.
        return number("kPa", "%3.1f", r * 0.5 * 6.894757);
    case Conv::AcPressure:
        if (english) return number("PSI", "%2.0f", r * 1.961);
        // The kPa factor is 6.894 here and 6.894757 in the other pressure classes. Sharing one
        // constant would change the text: raw 255 shows 3447 with this factor and would show 3448
        // with the longer one.
        return number("kPa", "%2.0f", r * 1.961 * 6.894);
    case Conv::GasPressure:
        if (english) return number("PSI", "%3.0f", r);
        return number("kPa", "%3.0f", r * 6.894757);
    case Conv::RoadSpeed:
        if (english) return number("MPH", "%3.1f", r * 0.5);
        // Raw 100 is 50.0 MPH, or 80.5 KPH.
        return number("KPH", "%3.1f", r * 0.5 * 1.609344);
    case Conv::AdaptiveFuel: {
        const uint8_t type = moduleByte(7);
        // Module types 5 to 8 count in steps half as large: raw 128 is 25 percent there and 50
        // percent on the others. The fraction of the raw value is dropped before scaling for both
        // rows, which differ just in the width of the text.
        const double factor = type >= 5 && type <= 8 ? 0.1953125 : 0.390625;
        return number("%", e.code == 0x3350000E ? "%2.0f" : "%3.0f", static_cast<double>(whole) * factor);
    }
    case Conv::FuelLevel:
        // Tested before the unit system, because type 6 gives a percentage in both. Raw 128 is 50
        // percent on type 6; on the others it is 16 gallons or 60.57 liters, shown as 61.
        if (moduleByte(15) == 6) return number("%", "%6.0f", r * 0.390625);
        if (english) return number("Gallons", "%6.0f", r * 0.125);
        return number("Liters", "%6.0f", r * 0.4731711933377496);
    case Conv::CalMultiplier:
        // Here the raw value counts up from 100: raw 0 gives 100 and raw 128 gives (128 + 256) *
        // 0.390625 = 150. On other modules the byte is shown unscaled as a percentage.
        if (moduleByte(16) == 10) return number("Multiplier", "%3.0f", (r + 256) * 0.390625);
        return number("%", "%3.0f", r);
    case Conv::O2State:
        // Must come before the threshold, since 255 is also above 160 and would otherwise read
        // RICH. Exactly 160 reads LEAN.
        if (lowByte == 255) return {".", "NOMINAL"};
        return {".", r > 160 ? "RICH" : "LEAN"};
    // Tests bit 5 alone, so raw 32 reads "Fuel On" and raw 64 reads "Fuel Off".
    case Conv::TheftAlarm: return {".", (whole & 0x20) ? "Fuel On" : "Fuel Off"};
    case Conv::FuelControl: {
        static const char* const kStates[] = {"OL - 1", "CL - 1", "OL - 2", "OL - 3", "CL - 4"};
        // A state outside the five gets an empty value text rather than the last record's.
        return {".", lowByte <= 4 ? kStates[lowByte] : ""};
    }
    case Conv::TorqueReduction: return {".", (whole & 0x40) ? "Active" : "Inactive"};
    case Conv::BitFlag: break;  // see DecodeFamily3Command14
    }
    // Reached for BitFlag, which the decoder handles before it would call convert(). The switch
    // has no default, so a compiler that checks enum switches can point out a new class without a
    // case.
    return {".", ""};
}

// The scan's codes in catalogue order ("N/A" is not offered).
const ParameterCode kScan14[] = {
    0x33500001, 0x33500002, 0x33500003, 0x33500004, 0x33500005, 0x33500006, 0x33500007, 0x33500008,
    0x33500009, 0x3350000A, 0x3350000B, 0x3350000C, 0x3350000D, 0x3350000E, 0x3350000F, 0x33500011,
    0x33500012, 0x33540012, 0x33550012, 0x33560012, 0x33580012, 0x33590012, 0x335A0012, 0x335B0012,
    0x335C0012, 0x335D0012, 0x335E0012, 0x335F0012, 0x33500013, 0x33500015, 0x33500016, 0x33500017,
    0x33500018, 0x33500019, 0x3350001A, 0x3350001B, 0x3350001C, 0x3350001D, 0x3350001E, 0x3350001F,
    0x33500021, 0x33500022, 0x33500023, 0x33500024, 0x33500025, 0x33500026, 0x33500027, 0x33500028,
    0x33500029, 0x3350002A, 0x3350002C, 0x3350002D, 0x3350002E, 0x3350002F, 0x33500030, 0x33500031,
    0x33500032, 0x33500033, 0x33500034, 0x33500035, 0x33500036, 0x33500037, 0x33500038, 0x33500039,
    0x3350003A, 0x3350003B, 0x3350003C, 0x3350003D, 0x3350003E, 0x3350003F, 0x33500040, 0x33500041,
    0x33500042, 0x33500043, 0x33500044, 0x33500045, 0x33500046, 0x33500047, 0x33500048, 0x33500049,
    0x3350004A, 0x3350004B, 0x3350004C, 0x3350004D, 0x3350004E, 0x3350004F, 0x33500050, 0x33500051,
    0x33500052, 0x33500053, 0x33500054, 0x33500055, 0x33500056, 0x3350005A, 0x3350005B, 0x3350005C,
    0x3350005D, 0x3350005E, 0x3350005F, 0x33500060, 0x33500061, 0x33500062, 0x33500064, 0x33500065,
    0x33500066, 0x33500069, 0x3350006A, 0x3350006B, 0x3356006C, 0x3357006C, 0x3350006D, 0x3350006E,
    0x3350006F, 0x33500070, 0x33500071, 0x33500072, 0x33500073, 0x33500074, 0x33500075, 0x33500076,
    0x33500077,
};
// One less than the table, the difference being code 0x33500014. The assert checks the number of
// codes and not their values; a code here without a row in kTable14 would decode as
// DecodeNotSupported.
static_assert(sizeof kScan14 / sizeof kScan14[0] == 121);

// ---------------------------------------------------------------- command $22

struct Entry22 {
    ParameterCode code;
    const char* name;
    const char* unit;
    // Multiplies the 16-bit value before formatting. Reply bytes 0x19 and 0x00 make 6400, which
    // the first row turns into 6400 * 0.125 = 800 RPM. There is one unit per row, so this table
    // has no metric variant.
    double factor;
    const char* format;
};

// The index sent is the low byte of the code.
const Entry22 kTable22[] = {
    {0x33B00001, "Engine Speed", "RPM", 0.125, "%5.0f"},
    {0x33B00002, "Injector Pulse Width #1", "uSec", 4, "%6.0f"},
    {0x33B00003, "Target Idle Speed", "RPM", 0.125, "%5.0f"},
    {0x33B00004, "Injector Pulse Width #2", "uSec", 4, "%6.0f"},
};
constexpr size_t kTable22Size = sizeof kTable22 / sizeof kTable22[0];
// Word i belongs to row i of kTable22. The decoder keeps the row's index for this reason, and
// reordering the rows moves the words with them.
uint32_t g_words22[kTable22Size] = {};

const ParameterCode kScan22[] = {0x33B00001, 0x33B00002, 0x33B00003, 0x33B00004};

}  // namespace

// Looks up the row, makes the request, then writes the record from raw through convert() or, for
// the bit flags, through its own branch. An unknown code returns before any request is made, and a
// failed request returns before this function writes the record.
int32_t DecodeFamily3Command14(ParameterCode code, int32_t units, int32_t& /*failureCounter*/, uint8_t scaleOnly,
                               float raw) {
    const Entry14* e = findEntry14(code);
    if (!e) return kxcommon::DecodeNotSupported;

    // Working space for the request; the conversion below goes by raw and does not read these
    // bytes.
    uint8_t reply[15] = {};
    // Just the low byte identifies the index, so the twelve bit-flag codes all ask for index 0x12
    // and differ only in how the answer is read afterwards.
    const int32_t result = link::RequestFamily3Command14(static_cast<uint8_t>(code & 0xFF), reply, scaleOnly, raw,
                                                         params::paramState().ScanMode);
    if (result != kxcommon::DecodeOk) return result;

    uint32_t& word = categoryWord14(code);
    if (e->conv == Conv::BitFlag) {
        // Variant v of the code picks bit (v AND 7); variants below 8 belong to
        // module type 5, the others to type 6. On the other type the record
        // gets everything but its value text and the result is 4.
        const int variant = static_cast<int>((static_cast<uint32_t>(code) >> 16) & 0xF);
        // Code 0x33540012 has variant 4, so it needs type 5 and reads bit 4. Code 0x335A0012 has
        // variant 10, so it needs type 6 and reads bit 2.
        const uint8_t requiredType = variant < 8 ? 5 : 6;
        // The module type is checked after the request, so a code meant for the other type still
        // costs one, and a failed request is reported ahead of the mismatch.
        if (moduleByte(15) != requiredType) {
            // Copied into a string of its own before the record is rewritten, so the text handed
            // to writeEntryRecord does not depend on the buffer being written.
            const std::string keep(params::recordText(kxcommon::RecValue));
            writeEntryRecord(code, word, kMask, e->name, raw, ".", keep);
            return kxcommon::DecodeNegative;
        }
        // With raw 20, binary 10100, variant 4 gives TRUE and variant 5 gives FALSE. Variant 10
        // looks at bit 2 and gives TRUE.
        const bool set = (params::truncToInt32(raw) >> (variant & 7)) & 1;
        writeEntryRecord(code, word, kMask, e->name, raw, ".", set ? "TRUE" : "FALSE");
        return kxcommon::DecodeOk;
    }

    // Any nonzero units value selects the English texts.
    const Texts t = convert(*e, units != 0, raw);
    writeEntryRecord(code, word, kMask, e->name, raw, t.unit, t.value);
    return kxcommon::DecodeOk;
}

// Hands runScanList the code list and a decoder call with fixed arguments: English units,
// scale-only off and a raw value of zero. The failures counter is passed on to fit the decoder's
// signature, and the decoder leaves it alone.
void ScanFamily3Command14(SAFEARRAY* array, VARIANT* target) {
    runScanList(array, target, kScan14, sizeof kScan14 / sizeof kScan14[0],
                [](ParameterCode code, int32_t& failures) { return DecodeFamily3Command14(code, 1, failures, 0, 0.0f); });
}

// Follows the same path as the command $14 decoder, but builds its value from the reply bytes
// itself. The units argument has no effect.
int32_t DecodeFamily3Command22(ParameterCode code, int32_t /*units*/, int32_t& /*failureCounter*/, uint8_t scaleOnly,
                               float raw) {
    size_t i = 0;
    while (i < kTable22Size && kTable22[i].code != code) ++i;
    if (i == kTable22Size) return kxcommon::DecodeNotSupported;
    const Entry22& e = kTable22[i];

    uint8_t reply[15] = {};
    // The request gets this copy, so raw still holds the caller's value when the scale-only case
    // reads it below. The copy is not read again.
    float byte3 = raw;
    const int32_t result = link::RequestFamily3Command22(static_cast<uint8_t>(code & 0xFF), reply, scaleOnly, byte3);
    if (result != kxcommon::DecodeOk) return result;

    // Live, the value is reply bytes 3 (high) and 4; scale-only, the value given.
    const float r = scaleOnly != 0 ? raw : static_cast<float>(reply[3] * 256 + reply[4]);
    // The record receives the unscaled value r beside the text made from the scaled one. A float
    // holds every 16-bit value exactly, so nothing is lost before the factor is applied in double.
    writeEntryRecord(code, g_words22[i], kMask, e.name, r, e.unit, valueText(e.format, static_cast<double>(r) * e.factor));
    return kxcommon::DecodeOk;
}

// Live decodes as in the command $14 scan; the units value of 1 is only a filler here, because
// this decoder ignores it.
void ScanFamily3Command22(SAFEARRAY* array, VARIANT* target) {
    runScanList(array, target, kScan22, sizeof kScan22 / sizeof kScan22[0],
                [](ParameterCode code, int32_t& failures) { return DecodeFamily3Command22(code, 1, failures, 0, 0.0f); });
}

// Puts the category words of both tables back to zero, the value they have at program start. The
// last record written is not touched.
void resetFamily3CommandWords() {
    for (uint32_t& w : g_words14) w = 0;
    for (uint32_t& w : g_words22) w = 0;
}

}  // namespace quorin::tables
