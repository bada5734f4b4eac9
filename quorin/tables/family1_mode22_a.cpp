// Family 1 service $22 table, first range: engine, fuel trim, oxygen sensor,
// ignition and knock, misfire, idle, EGR, catalyst monitor, mileage and
// diesel pump parameters, and the Z-body variants of a few identifiers. Codes
// this range does not hold go on to the second range unchanged.
#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/format.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"
#include "quorin/tables/entry.h"
#include "quorin/tables/family1_mode22.h"

namespace quorin::tables {

namespace {

using namespace family1;
using params::EngineMark;
using C = Family1Conversion;

// Handlers of the entries that choose by StoredVin or by the raw value.
enum Special : uint8_t {
    // Zero is also the default of the special field, so a row that names no handler reaches the
    // default branch in decodeEntry and is shown by its conversion alone.
    Plain = 0,
    FuelLevel,          // factor by VIN index 3 'W'
    ConverterTemp,      // conversion by VIN index 3 'Z'
    KnockRetardVin,     // factor by a group of VINs
    DecelEwma,          // raw above 32767 counts down from 65536
    MisfireLowNibble,   // whole(raw) AND 0x0F, 0x0F showing 0
    MisfireHighNibble,  // whole(raw) AND 0xF0, 0xF0 showing 0
    O2AverageTime,      // seconds unconverted on VIN index 3 'Z'
    Odometer,           // factors by VIN index 3 'J' or index 7 '5'
    MileageSinceClear,  // factors by VIN index 3 'Z'
    OdometerCodeSet,    // factors by VIN index 4 'C'/'K' with index 9 'X'
    EvapVacuum,         // factors by VIN index 3 'Z'
    EngineRunTime,      // hh:mm:ss of raw seconds
};

// Puts the same conversion in both unit slots, so the units flag makes no difference to these
// rows. A successful decode adds 1 to the decode count.
constexpr Family1Mode22Entry B(ParameterCode code, const char* name, uint32_t mask, const C& c) {
    return {code, name, mask, c, c, 1, Plain, EngineMark::None};
}
// Builds a row whose conversion follows the units flag. Such a decode adds 2 to the decode count
// although decodeEntry writes one record for it.
constexpr Family1Mode22Entry E(ParameterCode code, const char* name, uint32_t mask, const C& english, const C& metric) {
    return {code, name, mask, english, metric, 2, Plain, EngineMark::None};
}
// Builds the rows that need a handler, an engine mark or a count of their own. The count runs from
// 1 to 4 in this table. A handler id that decodeEntry does not switch on falls back to the plain
// conversion.
constexpr Family1Mode22Entry S(ParameterCode code, const char* name, uint32_t mask, const C& english, const C& metric,
                               uint8_t count, uint8_t special, EngineMark engine = EngineMark::None) {
    return {code, name, mask, english, metric, count, special, engine};
}

// Conversions of the classes that present the value alike in both unit systems.
constexpr C B1{".", "%3.0f"};
constexpr C B2{".", "%5.0f"};
// The factor is 100 / 255, so a full byte reads full scale: raw 255 gives 100.0.
constexpr C B3{"%", "%3.1f", 0.3921568627450981};
// About 5 / 255 held in single precision: raw 255 gives 5.00 and raw 128 gives 2.51. B17 and B24
// use the same factor with one decimal, where raw 128 reads 2.5.
constexpr C B4{"Volts", "%1.2f", 0.019607844f};
constexpr C B5{"ms", "%3.1f", 1.5625};
constexpr C B6{"Volts", "%2.1f", 0.1f};
// The factor is 1000 / 65535, so raw 65535 gives 1000.00. B22 divides by 65536 instead and gives
// 999.98 for the same raw value, so the two are not interchangeable.
constexpr C B7{"ms", "%4.2f", 0.015259021896696423};
constexpr C B8{"\xB0", "%2.1f", 0.3515625f};
constexpr C B9{"%", "%3.1f", 0.78125, -128};
constexpr C B10{"Sec", "%3.0f"};
constexpr C B11{"%", "%4.1f", 0.78125, -128};
constexpr C B12{"mV", "%3.1f", 4.34};
constexpr C B13{"%", "%2.1f", 0.390625};
constexpr C B14{"%", "%3.0f", 0.3921568627450981};
constexpr C B15{"%", "%3.1f", 0.390625};
constexpr C B16{"Amps", "%1.2f", 0.02};
constexpr C B17{"Volts", "%2.1f", 0.019607844f};
constexpr C B18{"\xB0", "%2.1f", 0.1f};
constexpr C B19{"Volts", "%1.3f", 0.004340277777777778, -128};
constexpr C B20{"Sec", "%5.0f"};
constexpr C B21{"Volts", "%1.2f", 0.004340277777777778};
constexpr C B22{"ms", "%4.2f", 0.0152587890625};
// The negative factor does the subtraction, so the kind stays Linear and the 64 is added after
// scaling: raw 88 gives -44 + 64 = 20.0.
constexpr C B23{"\xB0", "%2.1f", -0.5, 0, 64};  // 64 - raw x 0.5
constexpr C B24{"Volts", "%3.1f", 0.019607844f};
constexpr C B25{"Volts", "%6.0f", 0.01953125f};
constexpr C B26{"Volts", "%2.1f", 0.09216589861751152};
constexpr C B27{"Volts", "%1.2f", 0.01953125f};
constexpr C B28{"Volts", "%2.1f", 0.7692308f};
constexpr C B29{"RPM", "%4.1f", 12.5};
constexpr C B30{":1", "%2.1f", 0.1f};
// The format describes three unsigned integers, while valueText formats one double, so a row with
// this conversion has to name a handler that makes the text itself.
constexpr C B31{"Sec", "%02u:%02u:%02u"};  // printed by the EngineRunTime handler
constexpr C B32{".", "%3.0f", 0.3921568627450981};
constexpr C B33{"ms", "%2.2f", 0.3003003003003003};
constexpr C B34{"\xB0", "%2.1f", 0.32};
constexpr C B35{"Volts", "%1.2f", 0.01953125f, 0, -2.5};
constexpr C B36{"Deg", "%3.1f", 0.088};
constexpr C B37{"Deg", "%2.1f", 0.35161744022503516};
constexpr C B38{"RPM", "%4.0f", 8};
constexpr C B39{".", "%2.1f", 0.0625f};
constexpr C B40{"mV", "%4.0f", 4.424778761061947};
constexpr C B41{"\xB0", "%2.1f", 0.088};
constexpr C B42{"ms", "%5.0f", 0.78125};  // raw x 0.125 x 6.25: the first step is exact
// Reciprocal divides the factor by the raw value, so a larger raw value means a lower speed: raw
// 1024 gives 1280 and raw 2048 gives 640. A raw 0 is shown as 0 instead of being divided by. The
// 0, 0, 1 are the neutral defaults, written out to reach the kind, which is the last member.
constexpr C B43{"RPM", "%7.0f", 1310720, 0, 0, 1, ConvKind::Reciprocal};
constexpr C B44{"Hz", "%5.0f", 0.48828125};
constexpr C B45{"RPM", "%6.0f", 163840, 0, 0, 1, ConvKind::Reciprocal};
constexpr C B46{"RPM", "%6.0f", 218443, 0, 0, 1, ConvKind::Reciprocal};
constexpr C B47{"Deg", "%3.0f"};
constexpr C B48{"\xB0", "%2.1f", 0.0625};
constexpr C B49{".", "%6.0f"};
constexpr C B50{"\xB0", "%2.2f", -0.0013736264f, 0, 60.21256};  // 60.21256 - raw x 0.0013736264
constexpr C B51{"Sec", "%2.2f", 0.05};
constexpr C B52{"RPM", "%5.1f", 0.195313};
constexpr C B53{"%", "%3.0f", 0.78125, -128};

// English and metric conversions of the classes that choose by the units flag.
constexpr C E1e{"\xB0"
                "F",
                "%3.0f", 1.8, 0, -40};
// The degree sign and the letter are separate literals because a hex escape takes in every hex
// digit that follows, and both C and F are hex digits. In this pair raw 100 gives 100 x 1.8 - 40 =
// 140 F in English units and 100 - 40 = 60 C here, the same temperature.
constexpr C E1m{"\xB0"
                "C",
                "%3.0f", 1, -40};
constexpr C E2e{"mV", "%4.0f", 4.340277777777778};
constexpr C E2m{"mV", "%3.1f", 4.34};
constexpr C E3e{"\xB0"
                "F",
                "%3.0f", 1, -40};
// The raw value counts Fahrenheit degrees from -40, so the metric side scales by 5 / 9 first and
// then subtracts 40: raw 100 gives 60 F and 15.6 C, printed as 16.
constexpr C E3m{"\xB0"
                "C",
                "%3.0f", 0.5555555555555556, 0, -40};
constexpr C E4e{"MPH", "%3.0f"};
constexpr C E4m{"km/hr", "%3.0f", 1.609344};
constexpr C E5e{"Hg", "%4.1f", 0.2953};
constexpr C E5m{"kPaA", "%4.1f"};
// The raw value is in km/h and the factor is 1 / 1.609, so raw 100 gives 62 here. E4 works the
// other way round: its raw value is in miles per hour and the metric side scales.
constexpr C E6e{"MPH", "%3.0f", 0.6215040397762586};
constexpr C E6m{"Km/h", "%3.0f"};
constexpr C E7e{"lb/min", "%2.3f", 0.001323};
constexpr C E7m{"g/s", "%3.2f", 0.01f};
constexpr C E8e{"InHg", "%2.2f", 0.1089667435720341, 28.01};
constexpr C E8m{"kPa", "%3.1f", 0.36900369003690037, 28.01};
constexpr C E9e{"lb/min", "%2.3f", 0.0010334168539901897};
constexpr C E9m{"g/s", "%3.1f", 0.0078125f};
constexpr C E10e{"Hg", "%2.1f", 0.0321646831778707, 28};
constexpr C E10m{"kPa", "%3.1f", 0.36900369003690037, 28};
constexpr C E11e{"PSI", "%2.2f", 0.05366, 0, 1.45};
constexpr C E11m{"kPa", "%3.0f", 0.37, 0, 10};
// Reverse subtracts the raw value from 77, so the sign changes there: raw 67 gives 0.98, raw 77
// gives 0.00 and raw 87 gives -0.98.
constexpr C E12e{"InH20", "%2.2f", 0.097656f, 77, 0, 1, ConvKind::Reverse};
constexpr C E12m{"kPa", "%2.2f", 0.024300719f, 77, 0, 1, ConvKind::Reverse};
constexpr C E13e{"%", "%3.1f", 0.3921568627450981};
constexpr C E13m{"Deg", "%3.0f", 3.125};
constexpr C E14e{"PSI", "%2.2f", 0.053516574082993505, -28};
constexpr C E14m{"kPa", "%3.1f", 0.36900369003690037, -28};
constexpr C E15e{"\xB0"
                 "F",
                 "%3.0f", 1, -40};
constexpr C E15m{"\xB0"
                 "C",
                 "%3.0f", 1.8, 0, -40};
constexpr C E16e{"MPH", "%3.0f", 0.6215040397762586};
constexpr C E16m{"km/h", "%3.0f"};
constexpr C E17e{"PSI", "%2.1f", 0.14503773773};
constexpr C E17m{"kPa", "%3.0f"};
constexpr C E18e{"Hg", "%2.2f", 0.10896674366583675, 28};
constexpr C E18m{"kPa", "%3.1f", 0.36900369003690037, 28};
constexpr C E19e{"Ft-LB", "%3.0f"};
constexpr C E19m{"N-m", "%3.0f", 1.3558179};
// Counts down from 256: raw 96 leaves 160, which gives 14.8 InHg here and 50.00 kPa through E20m.
constexpr C E20e{"InHg", "%2.1f", 0.09228122889066889, 256, 0, 1, ConvKind::Reverse};
constexpr C E20m{"kPa", "%2.2f", 0.3125, 256, 0, 1, ConvKind::Reverse};
constexpr C E21e{"lbs/min", "%2.3f", 0.0010330578f};
constexpr C E21m{"gm/sec", "%3.2f", 0.0078125f};
constexpr C E22e{"in3", "%0.5f", 0.00001906992002960384};
constexpr C E22m{"mm3", "%2.1f", 0.3125f};
constexpr C E23e{"lbs/min", "%2.1f", 0.132277357311};
constexpr C E23m{"g/s", "%3.0f"};
constexpr C E24e{"Hg", "%2.2f", 0.2953};
constexpr C E24m{"kPa", "%3.0f"};

// The special entries' default presentation; their handlers replace it where
// the VIN or the raw value chooses otherwise.
constexpr C kEngineSpeed{"RPM", "%4.1f", 0.25};
constexpr C kFuelLevel{"%", "%3.1f", 0.390625};
constexpr C kConverterTempE{"\xB0"
                            "F",
                            "%4.0f", 14.4, 0, 32};
constexpr C kConverterTempM{"\xB0"
                            "C",
                            "%4.0f", 8};
constexpr C kKnockRetard{"Deg", "%2.1f", 0.087890625};
constexpr C kDecelEwmaE{"PSI", "%4.1f", 0.05351946041701201};
constexpr C kDecelEwmaM{"kPa", "%5.0f", 0.36900369003690037};
constexpr C kRpmFine{"RPM", "%5.0f", 2949120, 0, 0, 1, ConvKind::Reciprocal};
constexpr C kMisfireStatus{".", "%3.0f"};
constexpr C kO2AverageTime{"ms", "%5.0f", 0.9765};
constexpr C kOdometerE{"Mi", "%7.0f", 16};
constexpr C kOdometerM{"km", "%7.0f", 25.749504};
constexpr C kMileageE{"Mi", "%6.0f", 3.10685596118};
constexpr C kMileageM{"km", "%6.0f", 5};
constexpr C kCodeSetE{"Mi", "%6.0f", 2};
constexpr C kCodeSetM{"km", "%6.0f", 3.2};
constexpr C kCsPosSpeed{"RPM", "%5.0f", 184320, 0, 0, 1, ConvKind::Reciprocal};
constexpr C kEvapSlopeE{"InH2O/s", "%3.3f", 0.0048828125};
constexpr C kEvapSlopeM{"kPa/s", "%3.3f", 0.0012150390624995763};
constexpr C kEvapFilteredE{"InH2O/s", "%3.3f", 0.009765625};
constexpr C kEvapFilteredM{"kPa/s", "%3.3f", 0.0024300781464530333};

// clang-format off
constexpr Family1Mode22Entry kEntries[] = {
    // B1
    B(0x01E0115D, "Medium Resolution Engine Speed Activity", 0x81000000, B1),
    B(0x01E0115E, "CAM Engine Speed Activity", 0x81000000, B1),
    B(0x01E0115F, "Medium Resolution Re-Syncs Counter", 0x81000000, B1),
    B(0x01E01160, "CAM Re-Syncs Counter", 0x81000000, B1),
    B(0x01E01162, "4X Ref Pulses Between CAM Counter", 0x81000000, B1),
    B(0x01E0116C, "Injection Pump CAM Ref Missed", 0xC0000000, B1),
    B(0x01E01176, "Current IAC Memory", 0xC0000000, B1),
    B(0x01E01179, "IAC Motor Position", 0xC0000000, B1),
    B(0x01E0117A, "IAC Learned Position with A/C", 0xC0000000, B1),
    B(0x01E01190, "Fuel Trim Cell", 0xC0000000, B1),
    B(0x01E011A0, "ESC Active Counter", 0x90000000, B1),
    B(0x01E011A2, "Number of Current Malfunctions", 0x81000000, B1),
    B(0x01E011AD, "Ignition Cycle Counter", 0x90000000, B1),
    B(0x01E011AF, "Bank 1 HO2S Crossover Counts", 0xC0000000, B1),
    B(0x01E011B0, "Bank 2 HO2S Crossover Counts", 0xC0000000, B1),
    B(0x01E011BD, "EGR Test Count", 0x81000000, B1),
    B(0x01E011BE, "Decel EWMA Threshold", 0x80000000, B1),
    B(0x01E011D7, "O2 Response Lean to Rich Switches Bank 1 Sensor 1", 0xC0000000, B1),
    B(0x01E011D8, "Catalyst Monitor EWMA Sample Counter Bank 1", 0x88000000, B1),
    B(0x01E011DF, "Response Rich to Lean Switches Bank 1 Sensor 2", 0xC0000000, B1),
    B(0x01E011E8, "Misfire Cycle Delay Counter", 0x80800000, B1),
    B(0x01E011EA, "Misfire Current Cyl #5", 0x80800000, B1),
    B(0x01E011EB, "Misfire Current Cyl #6", 0x80800000, B1),
    B(0x01E011EC, "Misfire Current Cyl #7", 0x80800000, B1),
    B(0x01E011ED, "Misfire Current Cyl #8", 0x80800000, B1),
    B(0x01E011F2, "Abnormal/Misfire Test Ratio", 0x80800000, B1),
    B(0x01E011F3, "Total Misfires per Test Special", 0x80800000, B1),
    B(0x01E011F4, "Number of Failed Catalyst Misfire Tests of Last 16", 0x88800000, B1),
    B(0x01E011F5, "Number of Failed Catalyst Misfire Tests of Last 16 Since Code Clear", 0x88800000, B1),
    B(0x01E011F6, "Number of Fail Emission MIS Tests out of Last 16", 0x88800000, B1),
    B(0x01E011F7, "Maximum Number of Failed Emission Tests Out of Last 16", 0x88800000, B1),
    B(0x01E01200, "Total Misfire", 0x80800000, B1),
    B(0x01E01205, "Misfire Current Cyl #2", 0x80800000, B1),
    B(0x01E01206, "Misfire Current Cyl #1", 0x80800000, B1),
    B(0x01E01207, "Misfire Current Cyl #3", 0x80800000, B1),
    B(0x01E01208, "Misfire Current Cyl #4", 0x80800000, B1),
    B(0x01E01209, "Converter Test Samples", 0x80000000, B1),
    B(0x01E0120D, "Fuel Trim Index", 0xC0000000, B1),
    B(0x01E01213, "O2 Response Lean to Rich Switches Bank 1 Sensor 2", 0xC0000000, B1),
    B(0x01E01216, "O2 Response Rich to Lean Switches Bank 2 Sensor 1", 0xC0000000, B1),
    B(0x01E01217, "O2 Response Lean to Rich Switches Bank 2 Sensor 1", 0xC0000000, B1),
    B(0x01E0121A, "O2 Response Rich to Lean Switches Bank 1 Sensor 1", 0xC0000000, B1),
    B(0x01E01221, "Device Control Reject Code", 0x80000000, B1),
    B(0x01E01224, "Default: Crank Ref Missed (Diesel) TDC Offset", 0x90000000, B1),
    B(0x01E01227, "Total Misfire Fail", 0x80800000, B1),
    B(0x01E01228, "Misfire Test Passes Since 1st Fail", 0x80800000, B1),
    B(0x01E01229, "Revolution Mode Misfire Index Level", 0x80800000, B1),
    B(0x01E0122A, "Cycles of Misfire Data", 0x80800000, B1),
    B(0x01E01232, "Warm Up Cycles Without Emission Faults", 0x88000000, B1),
    B(0x01E01233, "Warm Up Cycles Without Non-Emission Faults", 0x88000000, B1),
    B(0x01E01237, "Freeze Frame Counter", 0x80000000, B1),
    B(0x01E01238, "Freeze Frame Pass Counter", 0x80000000, B1),
    B(0x01E01239, "Freeze Frame Not Run Counter", 0x80000000, B1),
    B(0x01E01262, "Long Term Fuel Trim Decal", 0x80000000, B1),
    B(0x01E01263, "Long Term Fuel Trim Idle", 0x80000000, B1),
    B(0x01E01264, "Long Term Fuel Trim Cruise", 0x80000000, B1),
    B(0x01E01265, "Long Term Fuel Trim Accel", 0x80000000, B1),
    B(0x01E01266, "Purge Long Term Fuel Trim #1", 0x80000000, B1),
    B(0x01E01267, "Purge Long Term Fuel Trim #2", 0x80000000, B1),
    B(0x01E01268, "Purge Long Term Fuel Trim #3", 0x80000000, B1),
    B(0x01E01269, "Purge Long Term Fuel Trim #4", 0x80000000, B1),
    B(0x01E1125E, "Saturn (Z-Body): Idle ESC Noise Channel Learned Value", 0x80000000, B1),
    // B2
    B(0x01E01172, "Idle Air Control Motor Position", 0xC0000000, B2),
    B(0x01E011AA, "Malf History Display", 0x81000000, B2),
    B(0x01E011E4, "Cylinder Mode Misfire Index", 0x81800000, B2),
    B(0x01E011E5, "Cylinder Mode Misfire Index Level (1st Peak)", 0x81800000, B2),
    B(0x01E011E6, "Revolution Mode Misfire Index (Balance Time)", 0x81800000, B2),
    B(0x01E011E7, "Wheel Acceleration Acel/Decel", 0x81000000, B2),
    B(0x01E011F8, "Misfire History Cyl #5", 0x80800000, B2),
    B(0x01E011F9, "Misfire History Cyl #6", 0x80800000, B2),
    B(0x01E011FA, "Misfire History Cyl #7", 0x80800000, B2),
    B(0x01E011FB, "Misfire History Cyl #8", 0x80800000, B2),
    B(0x01E01201, "Misfire History Cyl #1", 0x80800000, B2),
    B(0x01E01202, "Misfire History Cyl #2", 0x80800000, B2),
    B(0x01E01203, "Misfire History Cyl #3", 0x80800000, B2),
    B(0x01E01204, "Misfire History Cyl #4", 0x80800000, B2),
    B(0x01E0120E, "O2 Lean/Rich Transitions", 0xC0000000, B2),
    B(0x01E01210, "O2 Rich/Lean Transitions", 0xC0000000, B2),
    // B3
    B(0x01E01152, "Linear Exhaust Gas Recirculation Normalized", 0x88000000, B3),
    B(0x01E01158, "Desired Torque Level", 0x80400000, B3),
    B(0x01E01170, "Controlled Canister Purge Solenoid PWM", 0x88000000, B3),
    B(0x01E01171, "EGR Duty Cycle", 0x88000000, B3),
    B(0x01E01175, "Traction Control Delivered Torque", 0x82000000, B3),
    B(0x01E01177, "Linear EGR Commanded Position", 0x88000000, B3),
    B(0x01E0119F, "Engine Oil Life", 0xA0000000, B3),
    // B4
    B(0x01E01120, "EST1 Volts at Fail", 0x80000000, B4),
    B(0x01E01121, "EST2 Volts at Fail", 0x80000000, B4),
    B(0x01E01144, "Air Conditioner Pressure A/D", 0x84000000, B4),
    B(0x01E01180, "Cruise Switch A/D Input Voltage", 0x80000000, B4),
    B(0x01E01191, "Electronic Spark Control (ESC) Noise Control", 0x90000000, B4),
    B(0x01E011BB, "Linear EGR Closed Valve Pintel Position", 0x88000000, B4),
    // B5
    B(0x01E011D6, "O2 Response Lean to Rich Transition Time Bank 1 Sensor 1", 0xC0000000, B5),
    B(0x01E01214, "O2 Response Rich to Lean Transition Time Bank 1 Sensor 2", 0x88000000, B5),
    B(0x01E01215, "O2 Response Lean to Rich Transition Time Bank 1 Sensor 2", 0xC0000000, B5),
    B(0x01E01218, "O2 Response Rich to Lean Transition Times Bank 2 Sensor 1", 0xC0000000, B5),
    B(0x01E01219, "O2 Response Lean to Rich Transition Times Bank 2 Sensor 1", 0xC0000000, B5),
    B(0x01E0121B, "O2 Response Rich to Lean Transition Times Bank 1 Sensor 1", 0xC0000000, B5),
    // B6
    B(0x01E01141, "Ignition Voltage", 0x90000000, B6),
    B(0x01E01150, "Fuel Pump Voltage Feedback A/D", 0xC0000000, B6),
    B(0x01E01165, "Ignition 1 Voltage", 0x90000000, B6),
    B(0x01E01167, "Ignition 0 Voltage to ECM side", 0x90000000, B6),
    B(0x01E0116B, "Glow Plug Volts", 0x90000000, B6),
    // B7
    B(0x01E01193, "Injector Pulse Width", 0xC0000000, B7),
    B(0x01E01194, "Injector Pulse Width Cylinder 2", 0xC0000000, B7),
    B(0x01E01195, "Injector Pulse Width Cylinder 3", 0xC0000000, B7),
    B(0x01E01196, "Injector Pulse Width Cylinder 4", 0xC0000000, B7),
    // B8
    B(0x01E011A7, "Low Octane Fuel Spark Modifier", 0xC0000000, B8),
    B(0x01E011A8, "Mid ESC Adaptive Integer", 0xC0000000, B8),
    B(0x01E011A9, "High ESC Adaptive Integer", 0xC0000000, B8),
    B(0x01E111A7, "Z-Body: Low ESC Adaptive Integer", 0xC0000000, B8),
    // B9
    B(0x01E011C1, "EGR Pintle Position Error", 0x88000000, B9),
    B(0x01E0120A, "Short Term Fuel Trim Bank 1", 0xC0000000, B9),
    B(0x01E0120B, "Long Term Fuel Trim Bank 1", 0xC0000000, B9),
    B(0x01E0120C, "Short Term Fuel Trim Bank 2", 0xC0000000, B9),
    // B10
    B(0x01E011CA, "O2 Heater Time to Activity Sensor 1", 0xC0000000, B10),
    B(0x01E011CB, "O2 Heater Time to Activity Sensor 2", 0xC0000000, B10),
    B(0x01E011CC, "O2 Heater Time to Activity Bank 2 Sensor 3", 0xC0000000, B10),
    B(0x01E011CD, "O2 Heater Time to Activity Bank 2 Sensor 1", 0xC0000000, B10),
    // B11
    B(0x01E00006, "STerm Fuel Trim B1", 0xC0000000, B11),
    B(0x01E00007, "LTerm Fuel Trim B1", 0xC0000000, B11),
    B(0x01E00008, "STerm Fuel Trim B2", 0xC0000000, B11),
    // B12
    B(0x01E01147, "Oxygen Sensor Volts--Bank 1 Sensor 3", 0xC0000000, B12),
    B(0x01E01148, "Oxygen Sensor Volts--Bank 2 Sensor 1", 0xC0000000, B12),
    B(0x01E01149, "Oxygen Sensor Volts--Bank 2 Sensor 2", 0xC0000000, B12),
    // B13
    B(0x01E0114D, "Alternator F-Terminal A/D", 0x84000000, B13),
    B(0x01E01174, "Supercharger Boost", 0xC0000000, B13),
    B(0x01E0119B, "Desired Linear EGR Position", 0x88000000, B13),
    // B14
    B(0x01E0117B, "EVO Duty Cycle", 0x80000000, B14),
    B(0x01E01282, "Air Pump Diag. Percent Lean Time", 0x80000000, B14),
    B(0x01E01284, "Air Pump Diag. Percent Rich Time", 0x80000000, B14),
    // B15
    B(0x01E00004, "Calculated Load Value", 0x80400000, B15),
    B(0x01E00011, "Throttle Postition Angle", 0xC0000000, B15),
    // B16
    B(0x01E0110F, "Rear O2 Current Non-Volatile", 0xC0000000, B16),
    B(0x01E01111, "Rear O2 Heater Current", 0xC0000000, B16),
    // B17
    B(0x01E01169, "Throttle Position #2 (A.K.A. Applied Pedal Position)", 0x80000000, B17),
    B(0x01E0116A, "Throttle Position #3 (A.K.A. Applied Pedal Position)", 0x80000000, B17),
    // B18
    B(0x01E011D0, "Desired Diesel Injection Pump Timing", 0xC0000000, B18),
    B(0x01E011D3, "Measured Diesel Fuel Injection Pump Timing", 0xC0000000, B18),
    // B19
    B(0x01E011D4, "CarMon Deviation Defference Failure Threshold", 0x80000000, B19),
    B(0x01E011D9, "CatMon Average Deviation Defference Failure Threshold", 0x88000000, B19),
    // B20
    B(0x01E0123D, "Rear O2 Failtime Left", 0x80000000, B20),
    B(0x01E01258, "Rear O2 Time to Activity", 0x80000000, B20),
    // B21
    B(0x01E01248, "Catalyst Monitor Average Deviation", 0x80000000, B21),
    B(0x01E0124A, "Catalyst Monitor Filtered Deviation Difference", 0x80000000, B21),
    // B22
    B(0x01E0125A, "Average BPW Bank 1", 0xC0000000, B22),
    B(0x01E0125B, "Average BPW Bank 2", 0xC0000000, B22),
    // B23 to B53, one entry each
    B(0x01E0000E, "Ignition Timing Advance #1 Cylinder", 0x90000000, B23),
    B(0x01E01143, "Throttle Position Sensor A/D", 0xC0000000, B24),
    B(0x01E0115C, "Engine Oil Pressure", 0xA0000000, B25),
    B(0x01E01168, "Lift Pump Volts", 0x80000000, B26),
    B(0x01E0117C, "EVO Feedback Voltage", 0x80000000, B27),
    B(0x01E0117D, "Coolant Guage Command", 0x80000000, B28),
    B(0x01E01192, "Desired Idle Speed", 0x81000000, B29),
    B(0x01E0119E, "Air Fuel Ratio", 0xC0000000, B30),
    S(0x01E011A1, "Engine Run Time", 0xA0000000, B31, B31, 1, EngineRunTime),
    B(0x01E011A5, "Purge Learned Memory", 0xC0000000, B32),
    B(0x01E011B5, "Passkey II Input Time Period", 0x84000000, B33),
    B(0x01E011B6, "TPS Learned Correction Factor", 0xC0000000, B34),
    B(0x01E011BC, "Ref. Low Voltage", 0x81000000, B35),
    B(0x01E011C6, "Fuel Injection Pump Injection Angle", 0xC0000000, B36),
    B(0x01E011C8, "Service Spark Retard", 0x90000000, B37),
    B(0x01E011C9, "Desired Idle Speed", 0x81000000, B38),
    B(0x01E01212, "O2 # of Rich/Lean to Lean/Rich TransitionsBank 1 Sensor 1", 0xC0000000, B39),
    B(0x01E0121C, "O2 Average Bias Voltage", 0x80000000, B40),
    B(0x01E01223, "TDC Offset", 0x90000000, B41),
    B(0x01E01246, "O2 Response Rich to Lean Average Time B2S1", 0x80000000, B42),
    B(0x01E0124F, "3X Engine Speed Activity", 0x81000000, B43),
    B(0x01E01250, "Mass Air Flow Raw Input Frequency", 0xC0000000, B44),
    B(0x01E01255, "24X Sensor RPM", 0x81000000, B45),
    B(0x01E01256, "18X Crank Sensor RPM", 0x81000000, B46),
    B(0x01E0125C, "Spark Retard", 0x90000000, B47),
    B(0x01E0125D, "Knock Retard", 0x80400000, B48),
    B(0x01E0125E, "Default: Knock Counter", 0x80400000, B49),
    B(0x01E01276, "Crankshaft Position Sensor Low Resolution Angle", 0x81000000, B50),
    B(0x01E01286, "Air Pump Diagnostic Active Time", 0x80000000, B51),
    B(0x01E01292, "Idle Diagnostic Filtered RPM Error", 0x81000000, B52),
    B(0x01E1123A, "Long Term Fuel Trim Bank 2", 0xC0000000, B53),
    // E1
    E(0x01E00005, "Engine Coolant Temp", 0xA0000000, E1e, E1m),
    E(0x01E0000F, "Intake Air Temp", 0xA0000000, E1e, E1m),
    E(0x01E0114C, "Fuel Temp", 0xC0000000, E1e, E1m),
    E(0x01E01154, "Trans Oil Temp", 0x82000000, E1e, E1m),
    E(0x01E0116F, "Start Up Coolant Temp", 0xA0000000, E1e, E1m),
    // E2
    E(0x01E01145, "Oxygen Sensor 1 Volts", 0xC0000000, E2e, E2m),
    E(0x01E01146, "Oxygen Sensor 2 Volts", 0xC0000000, E2e, E2m),
    // E3
    E(0x01E0115A, "A/C Lowside Temp", 0x84000000, E3e, E3m),
    E(0x01E01161, "Outside Air Temp", 0xA0000000, E3e, E3m),
    // E4
    E(0x01E11223, "Saturn (Z-Body): Cruise Vehicle Set Speed", 0x80000000, E4e, E4m),
    E(0x01E11224, "Saturn (Z-Body): Cruise Delta", 0x80000000, E4e, E4m),
    // E5 to E24, one entry each
    E(0x01E0000B, "MAP", 0xC0000000, E5e, E5m),
    E(0x01E0000D, "Vehicle Speed", 0xF0400000, E6e, E6m),
    E(0x01E00010, "Mass Air Flow", 0xC0000000, E7e, E7m),
    E(0x01E01122, "High MAP RAT Fail Count", 0x80000000, E8e, E8m),
    E(0x01E01140, "Mass Air Flow Sensor 1", 0xC0000000, E9e, E9m),
    E(0x01E01142, "Manifold Absolute Pressure", 0xC0000000, E10e, E10m),
    E(0x01E0114B, "Linear Exhaust Gas Recirculation Feedback A/D", 0x88000000, E11e, E11m),
    E(0x01E0114E, "Fuel Tank Pressure", 0xC0000000, E12e, E12m),
    E(0x01E01151, "Throttle Position Sensor Normalized", 0xC0000000, E13e, E13m),
    E(0x01E01157, "Brake Booster Vacuum", 0x84000000, E14e, E14m),
    E(0x01E0115B, "A/C Highside Temp", 0x84000000, E15e, E15m),
    E(0x01E01164, "Non-Driven Wheel Speed", 0x82000000, E16e, E16m),
    E(0x01E0116D, "Turbo Boost Pressure", 0xC0000000, E17e, E17m),
    E(0x01E0119D, "Barometric Pressure", 0xA0000000, E18e, E18m),
    E(0x01E011A4, "Calculated A/C Load", 0x84000000, E19e, E19m),
    E(0x01E011AB, "Calculated Vacuum", 0x80000000, E20e, E20m),
    E(0x01E011AC, "Calculated Flow", 0xC0000000, E21e, E21m),
    E(0x01E01222, "Fuel Rate", 0xC0000000, E22e, E22m),
    E(0x01E01278, "Average Air Flow When Rear O2 Went Active", 0x80000000, E23e, E23m),
    E(0x01E11251, "Baro Pressure", 0xA0000000, E24e, E24m),
    // Entries with a choice, an enumerated value or the engine-speed mark
    S(0x01E0000C, "Engine Speed", 0xD0400000, kEngineSpeed, kEngineSpeed, 1, Plain, EngineMark::Speed),
    S(0x01E01155, "Fuel Level Sensor", 0xC0000000, kFuelLevel, kFuelLevel, 2, FuelLevel),
    S(0x01E011A3, "Calculated Converter Temp", 0x88000000, kConverterTempE, kConverterTempM, 3, ConverterTemp),
    S(0x01E011A6, "Knock Retard", 0x90000000, kKnockRetard, kKnockRetard, 2, KnockRetardVin),
    S(0x01E011C0, "Decel exponentially weighted moving average (EWMA)", 0x88000000, kDecelEwmaE, kDecelEwmaM, 2,
      DecelEwma),
    S(0x01E011E3, "RPM (Fine Resolution)", 0x80400000, kRpmFine, kRpmFine, 1, Plain),
    S(0x01E011E9, "Misfire Per Cylinder Status", 0x80800000, kMisfireStatus, kMisfireStatus, 1, MisfireLowNibble),
    S(0x01E0120F, "O2 Lean/Rich Average Time", 0xC0000000, kO2AverageTime, kO2AverageTime, 2, O2AverageTime),
    S(0x01E01211, "O2 Rich/Lean Average Time", 0xC0000000, kO2AverageTime, kO2AverageTime, 2, O2AverageTime),
    S(0x01E0121E, "Odometer", 0xA4000000, kOdometerE, kOdometerM, 4, Odometer),
    S(0x01E01234, "Milage Since Last Code Clear", 0x81000000, kMileageE, kMileageM, 3, MileageSinceClear),
    S(0x01E01235, "Odometer When 1st Code Set Since Cleared", 0x80000000, kCodeSetE, kCodeSetM, 3, OdometerCodeSet),
    S(0x01E01236, "Odometer When Last Code Set Was Cleared", 0x80000000, kCodeSetE, kCodeSetM, 3, OdometerCodeSet),
    S(0x01E01277, "CS Pos Sen Eng Speed", 0x81000000, kCsPosSpeed, kCsPosSpeed, 1, Plain),
    S(0x01E01296, "Evap Tank Vacuum Decay Slope", 0x88000000, kEvapSlopeE, kEvapSlopeM, 3, EvapVacuum),
    S(0x01E01297, "Evap Tank Vacuum Filtered", 0x88000000, kEvapFilteredE, kEvapFilteredM, 3, EvapVacuum),
    S(0x01E111E9, "Misfire Per Cylinder Status", 0x80800000, kMisfireStatus, kMisfireStatus, 1, MisfireHighNibble),
};
// clang-format on

constexpr size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];
// categoryWords is sized from the same count and shares its index with kEntries, so adding or
// removing a row resizes both; this number must then be changed by hand or the build stops.
static_assert(kEntryCount == 225, "the first range holds 225 entries");

// Category words, one per entry. The three pairs the table shares a word
// between OR the same constant, so a word of their own shows the same texts.
std::array<uint32_t, kEntryCount> categoryWords{};

// StoredVin character at index n (VIN position n + 1).
char vin(int index) { return link::storedVinChar(index + 1); }

// Tests the VIN at indexes 2, 3, 7 and 9 against a fixed list and returns true for a match, which
// makes decodeEntry double the Knock Retard factor. A VIN that matches nothing gets false and
// keeps the table's factor, so an unlisted vehicle still yields a value.
bool knockRetardVin() {
    const char i2 = vin(2), i3 = vin(3), i7 = vin(7), i9 = vin(9);
    if (i9 == 'S') return i2 == '2' && i3 == 'J' && i7 == 'D';
    if (i9 != 'T') return false;
    // The first three alternatives fix indexes 2, 3 and 7. The last one leaves index 3 free, so
    // any character there passes when index 2 is 'J' and index 7 is 'T'.
    return (i2 == '4' && i3 == 'A' && i7 == '4') || (i2 == '2' && i3 == 'J' && i7 == '4') ||
           (i2 == '1' && i3 == 'L' && i7 == '4') || (i2 == 'J' && i7 == 'T');
}

// Value text of a nibble-coded misfire status: the masked bits, all set showing 0.
std::string nibbleText(const char* format, float raw, int32_t mask) {
    // The raw value arrives as a float and is cut to an integer so that it can be masked. With
    // mask 0x0F raw 53 (0x35) leaves 5; with 0xF0 it leaves 48, as the high nibble is not shifted
    // down. Raw 47 (0x2F) with 0x0F leaves 15, which equals the mask and shows 0.
    const int32_t n = params::truncToInt32(raw) & mask;
    return valueText(format, n == mask ? 0 : n);
}

// Splits raw seconds by taking out whole hours, then whole minutes of what remains, then the
// seconds left over. The order matters, as each step subtracts the earlier ones: raw 3725 gives 1
// hour, 125 / 60 cut to 2 minutes, and 3725 - 120 - 3600 = 5 seconds.
std::string engineRunTimeText(float raw) {
    const double r = raw;
    // The single-precision constant widens to slightly more than 1 / 3600, so an exact hour does
    // not fall short when cut: raw 3600 gives about 1.00000002 and so 1 hour. The minute constant
    // below likewise lies just above 1 / 60.
    const int64_t hours = params::truncToInt32(r * double(0.00027777778f));
    const int64_t minutes = params::truncToInt32((r - 3600.0 * double(hours)) * double(0.016666668f));
    // Done in integers on the truncated raw value, so a fraction of a second is dropped, not
    // rounded: raw 59.9 gives 0, 0 and 59.
    const int64_t seconds = int64_t(params::truncToInt32(r)) - 60 * minutes - 3600 * hours;
    return params::formatClock(uint32_t(hours), uint32_t(minutes), uint32_t(seconds));
}

// Requests one entry and, on success, turns raw into text, writes the record and notes the engine
// code. The index picks both the row and its category word and is not checked here, so it must be
// below kEntryCount; DecodeFamily1Mode22 passes one found by its search.
int32_t decodeEntry(size_t index, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw) {
    const Family1Mode22Entry& e = kEntries[index];
    uint8_t reply[15] = {};
    // The low 16 bits of the code are passed as two bytes: 0x01E0115D gives 0x11 and 0x5D. Codes
    // that differ only above those bits give the same pair, such as 0x01E01223 and 0x01E11223, and
    // the row then decides name and conversion. The steps below work from raw and do not read
    // reply.
    const int32_t result = link::RequestFamily1Mode22(uint8_t(e.code >> 8), uint8_t(e.code), reply, scaleOnly, raw);
    if (result != kxcommon::DecodeOk) {
        // Stops at INT32_MAX, since adding one more would overflow a signed integer, which is
        // undefined behaviour.
        if (failureCounter < INT32_MAX) ++failureCounter;
        // The request's result goes back unchanged. Up to here nothing has been added to the
        // decode count, no category bits are set and no record is written, so a failed entry
        // leaves only the raised failure counter.
        return result;
    }
    countDecodes(e.count);

    const bool english = units != 0;
    // A copy, because the handlers below change its factor, kind or unit for this one decode while
    // the constant table stays as it is. Any units value other than 0 chooses English.
    C c = english ? e.english : e.metric;
    std::string value;
    switch (e.special) {
    case FuelLevel:
        // Only the factor changes; unit and format stay. Raw 100 reads 76.3 with 'W' at index 3
        // and 39.1 otherwise.
        if (vin(3) == 'W') c.factor = 0.7633587786259541;
        break;
    case ConverterTemp:
        // Replaces the whole conversion because the offset changes too: raw 50 reads 842 F or 450
        // C here, against 752 F or 400 C from the table.
        if (vin(3) == 'Z') c = english ? C{"\xB0" "F", "%4.0f", 5.4, 0, 572} : C{"\xB0" "C", "%4.0f", 3, 0, 300};
        break;
    case KnockRetardVin:
        // Twice the table's factor: raw 256 reads 45.0 instead of 22.5.
        if (knockRetardVin()) c.factor = 0.17578125;
        break;
    case DecelEwma:
        // The text shows no sign: values above 32767 count down from 65536.
        if (raw > 32767.0f) {
            // Kind and add have to change together: the table's add is 0, and Reverse with 0 would
            // give a negative number. Raw 65436 becomes 65536 - 65436 = 100, shown as 37 kPa or
            // 5.4 PSI. Raw 32767 itself still takes the linear path.
            c.kind = ConvKind::Reverse;
            c.add = 65536;
        }
        break;
    case MisfireLowNibble:
        value = nibbleText(c.format, raw, 0x0F);
        break;
    case MisfireHighNibble:
        value = nibbleText(c.format, raw, 0xF0);
        break;
    case O2AverageTime:
        // Unit and factor change together: the new conversion has the default factor 1, so raw 30
        // reads 30 Sec, where the table gives 29 ms.
        if (vin(3) == 'Z') c = C{"Sec", "%5.0f"};
        break;
    case Odometer:
        // Either character is enough. Raw 1000 then reads 3102 Mi or 4992 km instead of 16000 Mi
        // or 25750 km.
        if (vin(3) == 'J' || vin(7) == '5') c.factor = english ? 3.1017728619 : 4.991819;
        break;
    case MileageSinceClear:
        // Raw 100 then reads 200 Mi or 320 km instead of 311 Mi or 500 km.
        if (vin(3) == 'Z') c.factor = english ? 2 : 3.2;
        break;
    case OdometerCodeSet:
        // Index 9 must be 'X' along with 'C' or 'K' at index 4; one alone leaves the table's
        // factor. The factor pairs are those of MileageSinceClear the other way round: raw 100
        // goes from 200 Mi to 311 Mi, or from 320 km to 500 km.
        if ((vin(4) == 'C' || vin(4) == 'K') && vin(9) == 'X') c.factor = english ? 3.10685596118 : 5;
        break;
    case EvapVacuum:
        // Both rows that use this handler get the same pair of factors, whatever their table
        // factors: raw 1000 reads 6.103 InH2O/s or 1.519 kPa/s.
        if (vin(3) == 'Z') c.factor = english ? 0.006103 : 0.0015186;
        break;
    case EngineRunTime:
        value = engineRunTimeText(raw);
        break;
    default:
        break;
    }
    // An empty value marks that no handler has made the text, so the conversion runs with whatever
    // changes a handler made to c. A handler that builds its own text must therefore return
    // something non-empty.
    if (value.empty()) value = valueText(c.format, convert(c, raw));

    // The unconverted raw value goes along beside the value text, and the unit comes from c, not
    // from the row, so that a handler's change of unit reaches the record.
    writeEntryRecord(e.code, categoryWords[index], e.mask, e.name, raw, c.unit, value);
    // Reached only after a successful decode. In this table the Engine Speed row carries a mark;
    // the other rows pass EngineMark::None.
    params::noteEngineCode(e.engine, e.code);
    return kxcommon::DecodeOk;
}

}  // namespace

// Looks the code up by a linear search in which the first match wins, so a second row with the
// same code would not be reached. Row order has no other effect on the lookup. Once a row matches,
// its result is final: a failed request is returned and the second range is not tried.
int32_t DecodeFamily1Mode22(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw) {
    for (size_t i = 0; i < kEntryCount; ++i)
        if (kEntries[i].code == code) return decodeEntry(i, units, failureCounter, scaleOnly, raw);
    // The second range's result is returned as it is, so this function raises the failure counter
    // itself only for codes that have a row above.
    return DecodeFamily1Mode22Continued(code, units, failureCounter, scaleOnly, raw);
}

// Zeroes every word of this table at once. decodeEntry ORs in the row's fixed mask before the word
// is printed, so a record shows the same category text before and after a reset.
void resetFamily1Mode22AWords() { categoryWords.fill(0); }

}  // namespace quorin::tables
