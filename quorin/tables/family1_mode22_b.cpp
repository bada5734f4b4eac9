// The second range of the family 1 service $22 table: evaporative-emission,
// oxygen-sensor, electronic-throttle, EGR, catalyst-monitor, fuel-tank, knock
// and automatic-transmission parameters, and three Z-body variants. The first
// range hands every code it does not hold on to DecodeFamily1Mode22Continued.
#include <cmath>
#include <cstdint>
#include <string>

#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"
#include "quorin/tables/entry.h"
#include "quorin/tables/family1_mode22.h"

namespace quorin::tables {

using family1::Family1Conversion;
using family1::ConvKind;
using family1::Family1Mode22Entry;

namespace {

// A constant the table holds in single precision, widened exactly.
constexpr double S(float v) { return v; }

// Presentations shared by both unit settings: {unit, format, factor, add, offset, scale}.
constexpr Family1Conversion kB1{".", "%3.0f"};
// Written as S(0.025f) and not as 0.025 because the two can round apart. In double arithmetic raw
// 5 gives 0.12500000186 here and prints 0.13, while the plain double would land on the tie 0.125.
constexpr Family1Conversion kB2{"Sec", "%1.2f", S(0.025f)};
// The factor is 5/255, so raw 255 reads 5.00 volts and raw 51 reads 1.00.
constexpr Family1Conversion kB3{"Volts", "%1.2f", S(0.019607844f)};
constexpr Family1Conversion kB4{"Sec", "%1.2f", 0.03125};
constexpr Family1Conversion kB5{"%", "%3.0f"};
constexpr Family1Conversion kB6{"RPM", "%5.0f"};
constexpr Family1Conversion kB7{"ms", "%4.0f", 4.4484};
constexpr Family1Conversion kB8{".", "%5.0f"};
// A 100/255 scale, where raw 255 is 100.0%. The 0.390625 of kB32 and kB46 is 100/256 and puts raw
// 255 at 99.6%, so the two families can't be merged.
constexpr Family1Conversion kB9{"%", "%3.1f", 0.3921568627450981};
constexpr Family1Conversion kB10{"Amps", "%1.2f", 0.01953125};
constexpr Family1Conversion kB11{"ms", "%3.2f", 0.01502403846153846};
constexpr Family1Conversion kB12{"Sec", "%3.0f", 10};
constexpr Family1Conversion kB13{"\xB0", "%3.0f", 0.0625};
constexpr Family1Conversion kB14{"%", "%3.0f", 0.3921568627450981};
// The factor 5/256 per cent needs a raw value wider than a byte to reach full scale: raw 5120
// shows 100.0. kB20 and kB29 scale the same way but print two decimals.
constexpr Family1Conversion kB15{"%", "%3.1f", 0.01953125};
constexpr Family1Conversion kB16{"Sec", "%2.3f", 0.00078125};
constexpr Family1Conversion kB17{".", "%5.0f", 40};
constexpr Family1Conversion kB18{"Amps", "%1.3f", 0.0048828125};
constexpr Family1Conversion kB19{"%DC", "%3.0f"};
constexpr Family1Conversion kB20{"%", "%3.2f", 0.01953125};
// Factor and scale work as a product, 45/255, so raw 255 shows 45.0 degrees and raw 51 shows 9.0.
constexpr Family1Conversion kB21{"Deg", "%2.1f", 45, 0, 0, 0.00392156862745098};
constexpr Family1Conversion kB22{"Hz", "%5.0f"};
constexpr Family1Conversion kB23{"Volts", "%1.2f", 0.02};
constexpr Family1Conversion kB24{".", "%3.0f", 2};
// The same 100/255 ratio as kB14, but held in single precision.
constexpr Family1Conversion kB25{"%", "%3.0f", S(0.39215687f)};
constexpr Family1Conversion kB26{"Deg", "%3.0f", 0.0625};
constexpr Family1Conversion kB27{"Sec", "%3.0f"};
constexpr Family1Conversion kB28{"Volts", "%3.3f", 0.00390625};
constexpr Family1Conversion kB29{"%", "%4.2f", 0.01953125};
constexpr Family1Conversion kB30{"RPM", "%4.0f", 25};
constexpr Family1Conversion kB31{"Volts", "%2.1f", S(0.1f)};
constexpr Family1Conversion kB32{"%", "%3.1f", 0.390625};
constexpr Family1Conversion kB33{".", "%1.0f"};
// The add recentres raw ahead of the factor: raw 128 shows 0.00, raw 136 shows 1.00 and raw 120
// shows -1.00.
constexpr Family1Conversion kB34{".", "%2.2f", 0.125, -128};
constexpr Family1Conversion kB35{".", "%1.2f", 0.015625};
// 90/256 of a degree per count, so raw 128 shows 45.0.
constexpr Family1Conversion kB36{"\xB0", "%2.1f", 0.3515625};
constexpr Family1Conversion kB37{"RPM", "%4.1f", 0.125};
constexpr Family1Conversion kB38{".", "%1.2f", 0.00006103515625};
// Shifts a zero-based number to start at one: raw 0 shows 1 and raw 3 shows 4.
constexpr Family1Conversion kB39{".", "%3.0f", 1, 1};
// The factor is 100/65536, a percentage over a 16-bit range: raw 32768 shows 50.00.
constexpr Family1Conversion kB40{"%", "%3.2f", 0.00152587890625};
constexpr Family1Conversion kB41{".", "%1.2f", 0.0001220703125};
constexpr Family1Conversion kB42{"RPM/MPH", "%0.3f", 0.0001220703125};
constexpr Family1Conversion kB43{".", "%3.3f", 0.00390625};
constexpr Family1Conversion kB44{"ms", "%2.1f", 0.125};
constexpr Family1Conversion kB45{"Ratio", "%3.2f", S(0.01f)};
constexpr Family1Conversion kB46{"%", "%3.0f", 0.390625};
constexpr Family1Conversion kB47{"ms", "%4.0f", 10};
constexpr Family1Conversion kB48{"ms", "%5.0f", 100};
// The zero point sits at raw 96, so raw 96 shows 0, raw 196 shows 10 and smaller raw values turn
// negative.
constexpr Family1Conversion kB49{"%", "%3.0f", S(0.1f), -96};

// English (e) and metric (m) presentations.
constexpr Family1Conversion kE1e{"PSI", "%3.1f", 0.5}, kE1m{"kPa", "%3.0f", 3.4474};
// The offset is in grams and is added before the scale turns grams into ounces, which is why both
// unit settings carry the same 0.25. Raw 0 shows 0.25 g/cyl or 0.009 oz/cyl, and raw 256 shows
// 1.25 g/cyl or 0.044 oz/cyl.
constexpr Family1Conversion kE2e{"oz/cyl", "%0.3f", 0.00390625, 0, 0.25, 0.035273961949580414},
    kE2m{"g/cyl", "%1.2f", 0.00390625, 0, 0.25};
// Near twin of kE10; the metric factors differ in the last digit, 1.7237 against 1.72375, so
// folding the two together would change computed values.
constexpr Family1Conversion kE3e{"PSI", "%2.1f", 0.25}, kE3m{"kPa", "%3.0f", 1.7237};
// The degree sign is the single byte 0xB0, not UTF-8. The literal is split before F and C because
// both are hex digits and would otherwise be read as part of the escape. Raw 40 shows 32 or 0
// degrees, raw 0 shows -40 in both units.
constexpr Family1Conversion kE4e{"\xB0" "F", "%3.0f", 1.8, 0, -40}, kE4m{"\xB0" "C", "%3.0f", 1, 0, -40};
constexpr Family1Conversion kE5e{"\xB0" "F", "%3.0f", 1.35, 0, -40}, kE5m{"\xB0" "C", "%3.0f", 0.75, 0, -40};
constexpr Family1Conversion kE6e{"InHg", "%2.2f", 0.14764993753996142}, kE6m{"kPa", "%3.1f", 0.5};
// Unlike the pairs with an offset of -40, raw 0 is 0.0 degrees C here, so only the Fahrenheit side
// has an offset. Raw 256 shows 10.0 C or 50.0 F.
constexpr Family1Conversion kE7e{"\xB0" "F", "%3.1f", 0.07032348804500703, 0, 32}, kE7m{"\xB0" "C", "%3.1f", 0.0390625};
constexpr Family1Conversion kE8e{"FT-LB", "%3.0f", 2}, kE8m{"N-m", "%3.0f", 2.7116};
constexpr Family1Conversion kE9e{"psi", "%3.0f"}, kE9m{"kPa", "%4.0f", 6.895};
// Differs from kE11 in the case of the unit text, "psi" against "PSI", which reaches the record as
// it stands.
constexpr Family1Conversion kE10e{"PSI", "%2.1f", 0.25}, kE10m{"kPa", "%3.0f", 1.72375};
constexpr Family1Conversion kE11e{"PSI", "%3.0f"}, kE11m{"kPa", "%4.0f", 6.895};
constexpr Family1Conversion kE12e{"PSI", "%3.0f", 0.5}, kE12m{"kPa", "%3.0f", 3.447};
// Raw counts tenths of a mile, and the metric factor is 1.609344 divided by ten: raw 1234 shows
// 123.4 Mi or 198.6 km.
constexpr Family1Conversion kE13e{"Mi", "%7.1f", S(0.1f)}, kE13m{"km", "%7.1f", 0.1609344};
constexpr Family1Conversion kE14e{"oz/cyl", "%1.5f", 0.000015259, 0, 0.25, 0.035273961949580414},
    kE14m{"g/cyl", "%1.5f", 0.000015259, 0, 0.25};
// The factor is negative, so pressure falls as raw rises. Raw 0 shows 7.5 InH2O or 14.0 mmHg, raw
// 128 shows -5.0 InH2O or -9.4 mmHg, and the sign changes near raw 77.
constexpr Family1Conversion kE15e{"InH2O", "%2.1f", -0.09765625, 0, 7.5},
    kE15m{"mmHg", "%2.1f", -0.18315018315018314, 0, 13.995};
constexpr Family1Conversion kE16e{"Gallons", "%2.1f", 0.004127688389245969}, kE16m{"Liters", "%2.1f", 0.015625};
// Scales as kE16 does, 1/64 liter per count, with one more decimal: raw 100 shows 1.56 Liters or
// 0.41 Gallons.
constexpr Family1Conversion kE17e{"Gallons", "%2.2f", 0.004127688389245969}, kE17m{"Liters", "%3.2f", 0.015625};
constexpr Family1Conversion kE18e{"FT-LB", "%4.2f", 0.01953125}, kE18m{"N-m", "%4.2f", 0.026480819333497902};
// The add, offset and scale are spelled out at neutral values because the initializer is
// positional and ConvKind comes after them. Factors match kE18; the kind is what sets this pair
// apart.
constexpr Family1Conversion kE19e{"FT-LB", "%4.2f", 0.01953125, 0, 0, 1, ConvKind::Whole},
    kE19m{"N-m", "%4.2f", 0.026480819333497902, 0, 0, 1, ConvKind::Whole};
// Raw 255 stands for 100.0 Liters, or 26.4 Gallons.
constexpr Family1Conversion kE20e{"Gallons", "%3.1f", 0.10359688380573513}, kE20m{"Liters", "%3.1f", S(0.39215687f)};
constexpr Family1Conversion kE21e{"\xB0" "F", "%3.0f", 2.4, 0, -40}, kE21m{"\xB0" "C", "%3.0f", S(1.3333334f), 0, -40};
constexpr Family1Conversion kE22e{"lbs/min", "%3.2f", 0.0020668337079803793}, kE22m{"g/s", "%4.2f", 0.015625};
constexpr Family1Conversion kE23e{"\xB0" "F", "%4.0f", 5.4, 0, 32}, kE23m{"\xB0" "C", "%3.0f", 3};
// The metric side needs the add because raw counts half degrees Fahrenheit from zero: raw 64 is 32
// F, and (64 - 64) * 0.2778 is 0 C. Applying the add after the factor would break the match
// between the two.
constexpr Family1Conversion kE24e{"\xB0" "F", "%3.0f", 0.5}, kE24m{"\xB0" "C", "%3.0f", 0.2777777777777778, -64};
constexpr Family1Conversion kE25e{"\xB0" "F", "%3.0f", 1.44, 0, -40}, kE25m{"\xB0" "C", "%3.0f", 0.8, 0, -40};
constexpr Family1Conversion kE26e{"InHg", "%2.1f", 0.07943568886629385}, kE26m{"kPa", "%2.1f", 0.269};
constexpr Family1Conversion kE27e{"oz/sec", "%1.4f", 0.00003444722846638712}, kE27m{"g/s", "%2.2f", 0.0009765625};
// The add of 28 counts applies in both units, so raw 0 shows 3.05 InHg or 10.3 kPa and not zero,
// and raw 243 shows 29.52 InHg or 100.0 kPa.
constexpr Family1Conversion kE28e{"InHg", "%2.2f", 0.10893246187363835, 28},
    kE28m{"kPa", "%3.1f", 0.36900369003690037, 28};
constexpr Family1Conversion kE29e{"\xB0" "F", "%3.1f", 1.35, 0, -40}, kE29m{"\xB0" "C", "%3.1f", 0.75, 0, -40};
constexpr Family1Conversion kE30e{"PSI", "%3.0f"}, kE30m{"kPa", "%3.0f", 6.895};
constexpr Family1Conversion kE31e{"MPH", "%2.1f", 0.125}, kE31m{"km/hr", "%3.0f", 0.20116676725005028};
constexpr Family1Conversion kE32e{"FT-LB", "%5.0f"}, kE32m{"N-m", "%5.0f", 1.35581794833};

// Handlers of the entries that depart from a plain conversion.
enum Special : uint8_t {
    // Default of B and E. It has no case of its own in shownValue and takes the default branch, as
    // EngineTorque does too.
    Plain = 0,
    EngineTorque,        // plain conversion, then the engine-torque mark
    EvapSlope,           // 0x01E01299
    FuelLevel,           // 0x01E012C5
    TransInputSpeed,     // 0x01E01941
    TransOutputSpeed,    // 0x01E01942
    DownshiftPwm,        // 0x01E01971
    TccSlipSpeed,        // 0x01E01991
    ForceMotorPressure,  // 0x01E0199D
    ThrottleAngle,       // 0x01E019A6
    TccRamp,             // 0x01E019CA
    TurbineSpeed,        // 0x01E019D4
    // Picks its own scaling by VIN and also receives the engine-torque mark, which EngineTorque
    // entries get after a plain conversion.
    DeliveredTorque,     // 0x01E019DE
};

// Puts the one conversion in both the English and the metric slot, so plain() needs no test for
// entries without a second unit. Such an entry adds 1 to the decode count.
constexpr Family1Mode22Entry B(int32_t code, const char* name, uint32_t mask, const Family1Conversion& c,
                               uint8_t special = Plain) {
    return Family1Mode22Entry{code, name, mask, c, c, 1, special};
}
// The count of 2 is fixed for a two-unit entry and doesn't depend on which of the units is shown.
constexpr Family1Mode22Entry E(int32_t code, const char* name, uint32_t mask, const Family1Conversion& en,
                               const Family1Conversion& me, uint8_t special = Plain) {
    return Family1Mode22Entry{code, name, mask, en, me, 2, special};
}
// Unit, conversion and count come from the handler.
constexpr Family1Conversion kByHandler{".", "%3.0f"};
// The 0 count and the kByHandler conversion are placeholders. A special without a case in
// shownValue would fall through to plain(), show raw under the unit "." and add nothing to the
// count, so a new handler needs both the enum value and the case.
constexpr Family1Mode22Entry V(int32_t code, const char* name, uint32_t mask, uint8_t special) {
    return Family1Mode22Entry{code, name, mask, kByHandler, kByHandler, 0, special};
}

// Grouped by conversion and not sorted by code, so the lookup has to be a linear scan in which the
// first match wins. Several names repeat, "Shift Delay" and "Knock Retard" among them, which
// leaves the code as the only key. Position matters as well: an entry's index selects its slot in
// gCategoryWords.
const Family1Mode22Entry kEntries[] = {
    // Class B1
    B(0x01E012AB, "Enhanced Evap Fault History", 0x81000000, kB1),
    B(0x01E012B0, "Electronic Throttle Control Indicated Pedal Position", 0x81000000, kB1),
    B(0x01E012B2, "TAC Module S/W Level", 0x80000000, kB1),
    B(0x01E012B3, "TAC Module Calibrated ID", 0x80000000, kB1),
    B(0x01E012EA, "VTD Auto-learn Counter", 0x80000000, kB1),
    B(0x01E01302, "Number of EGR Adaptive Learn Matrix Vells out of Range Low", 0x81000000, kB1),
    B(0x01E01309, "Number of EGR Cells out of Range High", 0x81000000, kB1),
    B(0x01E0130C, "EGR Adaptive Learn Matrix Cell Number", 0x81000000, kB1),
    B(0x01E01320, "Current Octane Level", 0xC0000000, kB1),
    B(0x01E01321, "TAC Module Calibration ID Byte 1", 0x81000000, kB1),
    B(0x01E01322, "TAC Module Calibration ID Byte 2", 0x81000000, kB1),
    B(0x01E01323, "TAC Module Calibration ID Byte 3", 0x81000000, kB1),
    B(0x01E01324, "TAC Module Calibration ID Byte 4", 0x81000000, kB1),
    B(0x01E01327, "Number of New Catalyst Monitor Tests Completed", 0x81000000, kB1),
    B(0x01E01359, "ESC Diagnostic Pass Counter", 0x80000000, kB1),
    B(0x01E0144A, "Catalyst Monitor Oxygen Storage Difference Value", 0x80000000, kB1),
    B(0x01E0144B, "Catalyst Monitor Oxygen Storage EWMA Value", 0x80000000, kB1),
    B(0x01E0144C, "Catalyst Monitor Oxygen Storage Fail Threshold", 0x80000000, kB1),
    B(0x01E01925, "Adaptable Shift", 0x82000000, kB1),
    B(0x01E0192A, "Adaptable Shift", 0x82000000, kB1),
    B(0x01E0199C, "Current Adaptive Cell", 0xC0000000, kB1),
    B(0x01E019CC, "Steady State Slip Accumulator", 0x82000000, kB1),
    B(0x01E019D0, "Steady State Mode", 0x82000000, kB1),
    B(0x01E019F0, "Trans Diagnostic Code Set", 0x82000000, kB1),
    B(0x01E01A03, "Fuzzy Down Shift Quadrant", 0x82000000, kB1),
    B(0x01E01A04, "Grade Load Shift Quadrant", 0x82000000, kB1),
    B(0x01E01A05, "Traction Control Shift Quadrant", 0x82000000, kB1),
    B(0x01E01A13, "TCC Mode", 0x80000000, kB1),
    // Class B2
    B(0x01E01992, "Time of Latest Shift", 0x82000000, kB2),
    B(0x01E01993, "Time of Latest 1-2 Shift", 0x82000000, kB2),
    B(0x01E01994, "Time of Latest 2-3 Shift", 0x82000000, kB2),
    B(0x01E01995, "Time of Latest 3-4 Shift", 0x82000000, kB2),
    B(0x01E01996, "Shift Time Error for Latest Shift", 0x82000000, kB2),
    B(0x01E01997, "Shift Time Error for 1-2 Shift", 0x82000000, kB2),
    B(0x01E01998, "Shift Time Error for 2-3 Shift", 0x82000000, kB2),
    B(0x01E01999, "Shift Time Error for 3-4 Shift", 0x82000000, kB2),
    B(0x01E019A0, "Shift Delay", 0xC0000000, kB2),
    B(0x01E019BB, "Garage Shift Adapt-Reverse Low", 0x80000000, kB2),
    B(0x01E019BC, "Garage Shift Adapt-Reverse High", 0x80000000, kB2),
    B(0x01E019BD, "Garage Shift Adapt-Drive High", 0x80000000, kB2),
    B(0x01E019BE, "Garage Shift Adapt-Drive Low", 0x80000000, kB2),
    B(0x01E019D3, "ShiftDelay", 0x82000000, kB2),
    B(0x01E019DF, "4-3 Shift Time", 0x82000000, kB2),
    B(0x01E019E2, "3-2 Shift Time", 0x82000000, kB2),
    B(0x01E019E3, "2-1 Shift Time", 0x82000000, kB2),
    B(0x01E019FF, "TCC Apply Time", 0x82000000, kB2),
    // Class B3
    B(0x01E012B9, "Electronic Throttle Control Throttle Position Sensor 2 RAW", 0x81000000, kB3),
    B(0x01E012BA, "Electronic Throttle Control Throttle Position Sensor 1 RAW", 0x81000000, kB3),
    B(0x01E012BB, "Electronic Throttle Control Pedal Position Sensor 3 RAW", 0x81000000, kB3),
    B(0x01E012BC, "Electronic Throttle Control Pedal Position Sensor 2 RAW", 0x81000000, kB3),
    B(0x01E012BD, "Electronic Throttle Control Pedal Position Sensor 1 RAW", 0x81000000, kB3),
    B(0x01E01328, "Intake Air Temp", 0x80000000, kB3),
    B(0x01E01600, "Throttle Position #1", 0x80000000, kB3),
    B(0x01E01948, "Engine Coolant Temp", 0x80000000, kB3),
    B(0x01E019AD, "Trans Temp Sensor", 0x82000000, kB3),
    // Class B4
    B(0x01E019AE, "Shift Delay", 0x82000000, kB4),
    B(0x01E019E4, "Last Shift Time", 0x82000000, kB4),
    B(0x01E019E5, "Last Shift Time Error", 0x82000000, kB4),
    B(0x01E019E6, "2-3 Shift Time", 0x82000000, kB4),
    B(0x01E019E7, "2-3 Shift Time Error", 0x82000000, kB4),
    B(0x01E019E8, "1-2 Shift Time", 0x82000000, kB4),
    B(0x01E019E9, "1-2 Shift Time Error", 0x82000000, kB4),
    B(0x01E019EB, "3-4 Shift Time Error", 0x82000000, kB4),
    B(0x01E019EC, "3-4 Shift Time", 0x82000000, kB4),
    // Class B5
    B(0x01E012B4, "Electronic Throttle Control Pedal Position Sensor 1 Angle", 0x81000000, kB5),
    B(0x01E012B5, "Electronic Throttle Control Pedal Position Sensor 2 Angle", 0x81000000, kB5),
    B(0x01E012B6, "Electronic Throttle Control Pedal Position Sensor 3 Angle", 0x81000000, kB5),
    B(0x01E012B7, "Electronic Throttle Control Throttle Position Sensor 1 Angle", 0x81000000, kB5),
    B(0x01E012B8, "Electronic Throttle Control Throttle Position Sensor 2 Angle", 0x81000000, kB5),
    // Class B6
    B(0x01E019C5, "Shift RPM", 0x82000000, kB6),
    B(0x01E019EA, "1-2 Shift Desired WOT RPM", 0x82000000, kB6),
    B(0x01E03145, "ATC Slip Speed", 0x80000000, kB6),
    B(0x01E03162, "Front Propshaft Speed", 0x80000000, kB6),
    B(0x01E03163, "Rear Propshaft Speed", 0x80000000, kB6),
    // Class B7
    B(0x01E012AC, "HO2S Sensor 1 Bank 1", 0xC0000000, kB7),
    B(0x01E012AD, "HO2S Sensor 2 Bank 1", 0xC0000000, kB7),
    B(0x01E012AE, "HO2S Sensor 3 Bank 1", 0xC0000000, kB7),
    B(0x01E012AF, "HO2S Sensor 1 Bank 2", 0xC0000000, kB7),
    // Class B8
    B(0x01E0132B, "CAM Signal Input - High to Low", 0x81000000, kB8),
    B(0x01E0132C, "CAM Signal Input - Low to High", 0x81000000, kB8),
    B(0x01E01354, "Number of Catalyst Tests Bank 1", 0x80000000, kB8),
    B(0x01E019A7, "TCM Calibration ID", 0x82000000, kB8),
    // Class B9
    B(0x01E0160F, "Engine Load at Misfire", 0x80800000, kB9),
    B(0x01E01970, "TCC PWM Duty Cycle", 0x82000000, kB9),
    B(0x01E01990, "Trans Oil Life", 0x82000000, kB9),
    // Class B10
    B(0x01E0199E, "Pressure Control Actual Current", 0xC0000000, kB10),
    B(0x01E0199F, "Pressure Control Reference Circuit", 0xC0000000, kB10),
    B(0x01E019B4, "Force Motor Current Error", 0x80000000, kB10),
    // Class B11
    B(0x01E012C3, "Injector PWM Bank 1", 0x80000000, kB11),
    B(0x01E012C4, "Injector PWM Bank 2", 0x80000000, kB11),
    // Class B12
    B(0x01E012EB, "VTD Timer", 0x80000000, kB12),
    B(0x01E012EC, "VTD Seed and Keytimer", 0x80000000, kB12),
    // Class B13
    B(0x01E012FC, "Knock Retard", 0x80400000, kB13),
    B(0x01E01301, "CMP Retard", 0x80400000, kB13),
    // Class B14
    B(0x01E01313, "Minimum Throttle Position", 0x81000000, kB14),
    B(0x01E01314, "Maximum Throttle Position", 0x81000000, kB14),
    // Class B15
    B(0x01E0131E, "Percent Desired Throttle Position", 0x81000000, kB15),
    B(0x01E0131F, "Percent Pedal Rotation", 0x81000000, kB15),
    // Class B16
    B(0x01E01357, "Catalyst Test Time Difference EWMA", 0x80000000, kB16),
    B(0x01E01358, "Catalyst Test Fail Threshold", 0x80000000, kB16),
    // Class B17
    B(0x01E019A8, "Garage Shift Adapt", 0x82000000, kB17),
    B(0x01E019AB, "TCM Software ID", 0x82000000, kB17),
    // Class B18
    B(0x01E019FA, "Force Motor Actual Current", 0x80000000, kB18),
    B(0x01E01A00, "Default: Force Motor Commanded Current", 0x80000000, kB18),
    // Class B19
    B(0x01E03146, "Slip Adapt PWM", 0x80000000, kB19),
    B(0x01E03149, "ast Adapt Highest PWM", 0x80000000, kB19),
    // Class B20
    B(0x01E012B1, "Electronic Throttle Control Indicated Throttle Position", 0x81000000, kB20),
    // Class B21
    B(0x01E012D9, "Knock Retard", 0x90000000, kB21),
    // Class B22
    B(0x01E012DA, "MAF Frequency", 0x90000000, kB22),
    // Class B23
    B(0x01E012F6, "Knock Sensor", 0x80400000, kB23),
    // Class B24
    B(0x01E012F7, "Desired IAC Position", 0x81000000, kB24),
    // Class B25
    B(0x01E01338, "Fuel Level Sensor Right Tank", 0xC0000000, kB25),
    // Class B26
    B(0x01E0134F, "Knock/Octane Adjust", 0x80000000, kB26),
    // Class B27
    B(0x01E01351, "Catalyst Damaging Misfire Timer", 0x80800000, kB27),
    // Class B28
    B(0x01E01609, "ESC Minimum Learned Noise Voltage", 0x90000000, kB28),
    // Class B29
    B(0x01E0160C, "Traction Control System PWM Input", 0x82000000, kB29),
    // Class B30
    B(0x01E0160E, "Engine Speed at Misfire", 0x80800000, kB30),
    // Class B31
    B(0x01E01947, "Ignition 0 Input Voltage TCM Side", 0x80000000, kB31),
    // Class B32
    B(0x01E01972, "Trans Force Motor PWM", 0x82000000, kB32),
    // Class B33
    B(0x01E0199A, "Current Gear", 0x82000000, kB33),
    // Class B34
    B(0x01E0199B, "Current Adaptive Memory", 0xC0000000, kB34),
    // Class B35
    B(0x01E019A1, "Gear Box Ratio", 0xC0000000, kB35),
    // Class B36
    B(0x01E019C9, "Torque Management Spark Retard", 0x90000000, kB36),
    // Class B37
    B(0x01E019D1, "Trans Steady State Clutch Slip Speed", 0x82000000, kB37),
    // Class B38
    B(0x01E019F4, "Gear Box Ratio", 0x82000000, kB38),
    // Class B39
    B(0x01E019F5, "Current Gear", 0x82000000, kB39),
    // Class B40
    B(0x01E019FB, "Trans Diagnostic Code Set", 0x82000000, kB40),
    // Class B41
    B(0x01E019FD, "Present Gear Ratio", 0x82000000, kB41),
    // Class B42
    B(0x01E01A01, "Default: Speed Ratio", 0x82000000, kB42),
    // Class B43
    B(0x01E01A02, "Default: Speed Ratio", 0x82000000, kB43),
    // Class B44
    B(0x01E01A11, "Last TAP", 0x80000000, kB44),
    // Class B45
    B(0x01E01A12, "Engine RPM/MPH Ratio", 0x80000000, kB45),
    // Class B46
    B(0x01E0314E, "Throttle Position Sensor", 0x80000000, kB46),
    // Class B47
    B(0x01E11A00, "Z-Body: Shift Fail Counter", 0x80000000, kB47),
    // Class B48
    B(0x01E11A01, "Z-Body: Steady State Ratio Fail Counter", 0x80000000, kB48),
    // Class B49
    B(0x01E11A02, "Z-Body: Filtered Grade Load", 0x80000000, kB49),
    // Class E1
    E(0x01E019A9, "Steady State Adapt Pressure", 0x82000000, kE1e, kE1m),
    E(0x01E019AA, "Shift Adapt pressure", 0x82000000, kE1e, kE1m),
    E(0x01E019BF, "Steady State Adaptive-4th Gear W/TCC", 0x82000000, kE1e, kE1m),
    E(0x01E019C0, "Steady State Adaptive-4th Gear", 0x82000000, kE1e, kE1m),
    E(0x01E019C1, "Steady State Adaptive-3rd Gear W/TCC", 0x82000000, kE1e, kE1m),
    E(0x01E019C2, "Steady State Adaptive-3rd Gear", 0x82000000, kE1e, kE1m),
    E(0x01E019C3, "Steady State Adaptive-2nd Gear W/TCC", 0x82000000, kE1e, kE1m),
    E(0x01E019C4, "Steady State Adaptive-1st Gear", 0x82000000, kE1e, kE1m),
    // Class E2
    E(0x01E01303, "Desired MAF/EGR Flow", 0x81000000, kE2e, kE2m),
    E(0x01E01304, "MAF Idle Diagnostic No EGR", 0x81000000, kE2e, kE2m),
    E(0x01E01305, "MAF Idle Diagnostic Full EGR", 0x81000000, kE2e, kE2m),
    E(0x01E01306, "Largest Positive MAF Error", 0x81000000, kE2e, kE2m),
    // Class E3
    E(0x01E019DA, "1-2 Adapt Low Cell", 0x82000000, kE3e, kE3m),
    E(0x01E019DB, "1-2 Adapt High Cell", 0x82000000, kE3e, kE3m),
    E(0x01E019E0, "2-3 Adapt High Cell", 0x82000000, kE3e, kE3m),
    E(0x01E019E1, "2-3 Adapt Low Cell", 0x82000000, kE3e, kE3m),
    // Class E4
    E(0x01E012E2, "Fuel Temp", 0x80000000, kE4e, kE4m),
    E(0x01E01940, "Trans Oil Temp", 0x82000000, kE4e, kE4m),
    E(0x01E01946, "Engine Coolant Temp TCM", 0xA0000000, kE4e, kE4m),
    // Class E5
    E(0x01E0160D, "Engine Coolant Temp At Startup", 0xA0000000, kE5e, kE5m),
    E(0x01E01610, "Engine Coolant Temp at Misfire", 0x80800000, kE5e, kE5m),
    E(0x01E019F3, "Trans Temp", 0x82000000, kE5e, kE5m),
    // Class E6
    E(0x01E01307, "Lowest EGR Pressure", 0x81000000, kE6e, kE6m),
    E(0x01E01308, "EGR Pressure Delta", 0x81000000, kE6e, kE6m),
    // Class E7
    E(0x01E0160A, "Start Up Intake Air Temp", 0xA0000000, kE7e, kE7m),
    E(0x01E0160B, "Start Up Coolant Temp", 0xA0000000, kE7e, kE7m),
    // Class E8
    E(0x01E019A2, "Gear Box Torque", 0xC0000000, kE8e, kE8m),
    E(0x01E019A3, "Shift Torque", 0x82000000, kE8e, kE8m),
    // Class E9
    E(0x01E019A4, "Pressure Torque Signal", 0x82000000, kE9e, kE9m),
    E(0x01E019A5, "Shift Time Pressure Error", 0x82000000, kE9e, kE9m),
    // Class E10
    E(0x01E019B2, "3-4 Adapt High Cell", 0x82000000, kE10e, kE10m),
    E(0x01E019B3, "3-4 Adapt Low Cell", 0x82000000, kE10e, kE10m),
    // Class E11
    E(0x01E019C6, "Shift Pressure", 0x82000000, kE11e, kE11m),
    E(0x01E019CB, "TCC Pressure Commanded", 0x82000000, kE11e, kE11m),
    // Class E12
    E(0x01E019CE, "Steady State Adaptive-Reverse", 0x82000000, kE12e, kE12m),
    E(0x01E019CF, "Steady State Adapt 2nd Gear", 0x82000000, kE12e, kE12m),
    // Class E13
    E(0x01E012C2, "Odometer", 0xA4000000, kE13e, kE13m),
    // Class E14
    E(0x01E012E0, "Cylinder Air", 0xC0000000, kE14e, kE14m),
    // Class E15
    E(0x01E012E3, "Fuel Tank Pressure", 0xC0000000, kE15e, kE15m),
    // Class E16
    E(0x01E0131D, "Fuel Tank Rated Capacity", 0xC0000000, kE16e, kE16m),
    // Class E17
    E(0x01E0132A, "Fuel Tank Level Remaining", 0xC0000000, kE17e, kE17m),
    // Class E18
    E(0x01E01336, "Desired Torque (Brake to PCM)", 0x80400000, kE18e, kE18m),
    // Class E19
    E(0x01E01337, "Delivered Torque (Engine to Trans Input)", 0x82000000, kE19e, kE19m, EngineTorque),
    // Class E20
    E(0x01E01339, "Fuel Level (PZM to PCM)", 0x80000000, kE20e, kE20m),
    // Class E21
    E(0x01E0134E, "Calculated Engine Coolant Temp", 0x80000000, kE21e, kE21m),
    // Class E22
    E(0x01E01448, "Catalyst Monitor Non-Volatile Average Airflow", 0x80000000, kE22e, kE22m),
    // Class E23
    E(0x01E01449, "Catalyst Monitor Non-Volatile Storage of Converter Temp at idle", 0x80000000, kE23e, kE23m),
    // Class E24
    E(0x01E01601, "A/C Evap Temp", 0x84000000, kE24e, kE24m),
    // Class E25
    E(0x01E01602, "Engine Oil Temp", 0xA0000000, kE25e, kE25m),
    // Class E26
    E(0x01E01604, "EGR Delta Map Calculation", 0x88000000, kE26e, kE26m),
    // Class E27
    E(0x01E01617, "Desired IAC Airflow", 0x81000000, kE27e, kE27m),
    // Class E28
    E(0x01E01945, "Map Pressure MAP-TCM", 0xC0000000, kE28e, kE28m),
    // Class E29
    E(0x01E01949, "Trans Oil Temp", 0x82000000, kE29e, kE29m),
    // Class E30
    E(0x01E019B9, "High Cell Delta Pressure", 0x80000000, kE30e, kE30m),
    // Class E31
    E(0x01E019ED, "1-2 Shift WOT RPM Adapt", 0x82000000, kE31e, kE31m),
    // Class E32
    E(0x01E019FC, "Engine Torque", 0x80400000, kE32e, kE32m, EngineTorque),
    // Choices by StoredVin or an enumerated value text
    V(0x01E01299, "Evap Tank Vapor Pressure Slope", 0x88000000, EvapSlope),
    V(0x01E012C5, "Fuel Level", 0xC0000000, FuelLevel),
    V(0x01E01941, "Trans Input Speed", 0x82000000, TransInputSpeed),
    V(0x01E01942, "Trans Output Speed", 0x82000000, TransOutputSpeed),
    V(0x01E01971, "3-2 Downshift Solenoid PWM", 0x82000000, DownshiftPwm),
    V(0x01E01991, "TCC Slip Speed", 0x82000000, TccSlipSpeed),
    V(0x01E0199D, "Trans Force Motor Pressure", 0xC0000000, ForceMotorPressure),
    V(0x01E019A6, "Throttle Angle At Shift", 0x82000000, ThrottleAngle),
    V(0x01E019CA, "TCC Ramp", 0x82000000, TccRamp),
    V(0x01E019D4, "Turbine Speed", 0x80400000, TurbineSpeed),
    V(0x01E019DE, "Delivered Engine Torque", 0x80400000, DeliveredTorque),
};

// Sizes gCategoryWords and ends the lookup, so both follow the table when an entry is added.
constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);
// Stops the build when an entry is lost or added by accident; a deliberate change to the table has
// to change this number too.
static_assert(kEntryCount == 203);

// One category word per entry, zero at load; two groups of entries share one.
uint32_t gCategoryWords[kEntryCount];
// Shared by codes 0x01E019A0, 0x01E019AE and 0x01E019D3, although their masks and scaling differ:
// the second uses kB4, the others kB2.
uint32_t gShiftDelayWord;
// Shared by 0x01E019A1 and 0x01E019F4, which scale the ratio by 1/64 and 1/16384.
uint32_t gGearBoxRatioWord;

// Returns a reference to static storage, so each decode of a code hands the same word to
// writeEntryRecord. The index isn't checked and must be below kEntryCount, which the caller
// ensures by leaving early on an unknown code.
uint32_t& categoryWord(size_t index) {
    switch (kEntries[index].code) {
    case 0x01E019A0:
    case 0x01E019AE:
    case 0x01E019D3:
        return gShiftDelayWord;
    case 0x01E019A1:
    case 0x01E019F4:
        return gGearBoxRatioWord;
    default:
        // An equal name is not enough to share: the two "Current Gear" entries, for example, each
        // keep their own word.
        return gCategoryWords[index];
    }
}

// StoredVin at index n (VIN position n + 1).
char vin(int index) { return link::storedVinChar(index + 1); }

// The VIN group of "Throttle Angle At Shift" and "TCC Ramp".
bool throttleAngleGroup() {
    // The indexes are one below the VIN position, so this reads positions 10, 8, 3 and 4. K in
    // position 3 is enough by itself, while 6 there also needs E in position 4. With 9 in position
    // 8 and W in position 10, a VIN with 6E in positions 3 and 4 matches and one with 6Z does not.
    return (vin(9) == 'V' || vin(9) == 'W') && (vin(7) == '9' || vin(7) == 'Y') &&
           (vin(2) == 'K' || (vin(2) == '6' && vin(3) == 'E'));
}

// What one decode shows: unit, value text and the amount added to DecodedCount.
struct Shown {
    // Not owned. It points at a string literal or at the unit of a table constant, both of which
    // live as long as the program, so a Shown can be returned by value.
    const char* unit;
    std::string value;
    int count;
};

// Formats the number at once, so the caller gets finished text. The format must hold exactly one
// floating-point conversion, as value is passed as a double.
Shown show(const char* unit, const char* format, double value, int count) {
    return Shown{unit, valueText(format, value), count};
}

// The path for entries without a handler: the table supplies conversion, format and count, and the
// VIN plays no part.
Shown plain(const Family1Mode22Entry& e, int32_t units, float raw) {
    // Any nonzero units value means English; zero means metric.
    const Family1Conversion& c = units != 0 ? e.english : e.metric;
    return show(c.unit, c.format, family1::convert(c, raw), e.count);
}

// The records of "TCC Ramp" and "Delivered Engine Torque" on the VINs for which
// the table has no conversion carry the raw value, without unit.
Shown unscaled(double r) { return show(".", "%3.0f", r, 1); }

// Turns a raw value into unit, text and count for one entry. Handlers choose their factors from
// the stored VIN on each call, so a changed VIN takes effect with the next decode. The count
// belongs to the branch taken and can differ within one code.
Shown shownValue(const Family1Mode22Entry& e, int32_t units, float raw) {
    const bool english = units != 0;
    // VIN position 4, read up front because most of the handlers below branch on it.
    const bool z = vin(3) == 'Z';
    // Widening float to double is exact, so the factors below work on the unchanged raw value in
    // double precision.
    const double r = raw;
    switch (e.special) {
    case EvapSlope:
        // Both the VIN and the unit setting pick the factor. Raw 1000 shows 4.883 InH2O/s or 1.215
        // kPa/s, and with Z in position 4 it shows 6.103 or 1.519.
        return english ? show("InH2O/s", "%3.3f", r * (z ? 0.006103 : 0.0048828), 3)
                       : show("kPa/s", "%3.3f", r * (z ? 0.0015186 : 0.0012150390628922771), 3);
    case FuelLevel:
        // Two raw widths feed one percentage. For Z in position 4, or G or T in position 8, raw
        // 255 is 100.0%; elsewhere that takes raw 5120. Picking the wrong branch would be off by a
        // factor of about 20.
        return show("%", "%3.1f", (z || vin(7) == 'G' || vin(7) == 'T') ? r * S(0.39215687f) : r * 0.01953125, 1);
    case TransInputSpeed:
        // 0.10989 is 1/9.1, so with Z raw 9100 shows 1000.00 RPM, while elsewhere raw 8000 does.
        return show("RPM", "%4.2f", z ? r * 0.10989010989010989 : r * S(0.125f), 2);
    case TransOutputSpeed:
        // G in position 2 together with Z in position 4 turns this into a road speed that follows
        // the unit setting: raw 20000 shows 36 MPH or 57 km/hr. A Z without that G drops to the
        // RPM line below and its 1/8 factor, not the 1/9.1 used for input speed.
        if (vin(1) == 'G' && z)
            return english ? show("MPH", "%3.0f", r * 0.00178515624999871, 3)
                           : show("km/hr", "%3.0f", r * 0.002850000000003705, 3);
        return show("RPM", "%4.2f", r * S(0.125f), 2);
    case DownshiftPwm:
        // For P or G in position 8 the reading becomes a switch state. The factor can't bring a
        // nonzero raw to zero, so raw 0 is OFF and raw 1 is already ON. The text is set directly,
        // without valueText.
        if (vin(7) == 'P' || vin(7) == 'G') return Shown{".", r * S(0.003921569f) == 0.0 ? "OFF" : "ON", 2};
        return show(".", "%3.0f", r, 2);
    // The braces are required: without them later case labels would jump past the initialization
    // of whole, which C++ rejects.
    case TccSlipSpeed: {
        const double whole = std::trunc(r);
        // Outside the Z branch the quotient is cut a second time, toward zero, so the two decimals
        // are zeros: raw 20 shows 2.00, not 2.50. With Z the fraction stays, and raw 20 shows
        // 2.20.
        return show("RPM", "%4.2f", z ? whole * 0.10989010989010989 : std::trunc(whole / 8), 2);
    }
    case ForceMotorPressure: {
        // Needs 6 in position 2 as well as Z in position 4; Z alone takes the scaled branch. Raw
        // 100 shows 100 PSI or 689 kPa as is, and 87 PSI or 600 kPa scaled.
        const bool asIs = vin(1) == '6' && z;
        return english ? show("PSI", "%3.0f", asIs ? r : r * 0.87022642638, 3)
                       : show("kPa", "%4.0f", asIs ? r * 6.89475729317 : r * 6, 3);
    }
    case ThrottleAngle:
        // Z in position 4 or the VIN group leads to 100/256 per count, so raw 200 shows 78.1; the
        // rest use 0.32 and show 64.0.
        return show("%", "%2.1f", (z || throttleAngleGroup()) ? r * 0.390625 : r * 0.32, 1);
    case TccRamp:
        // Must come before the unit choice, because this group gets no pressure unit and counts 1
        // instead of 3. Z in position 4 makes no difference here, unlike for the throttle angle.
        if (throttleAngleGroup()) return unscaled(r);
        return english ? show("PSI", "%3.0f", r, 3) : show("kPa", "%4.0f", r * 6.895, 3);
    case TurbineSpeed:
        // Same factors as the transmission input speed, but it adds 1 to the count where that one
        // adds 2.
        return show("RPM", "%4.2f", z ? r * 0.10989010989010989 : r * S(0.125f), 1);
    case DeliveredTorque: {
        // Tested first, so position 8 has no influence once position 4 is Z.
        if (z) return unscaled(r);
        const char c7 = vin(7);
        // The two factors describe one torque in two units, about 1.356 N-m per foot-pound, and
        // must change together. With these defaults raw 100 shows 50.0 or 67.8.
        double en = 0.5, me = 0.6779;
        // Half the default resolution step: raw 100 shows 25.0 foot-pounds or 33.9 N-m.
        if (c7 == 'K' || c7 == 'M' || c7 == '1') {
            en = S(0.25f);
            me = 0.3389;
        } else if (c7 == '9' || c7 == '4' || c7 == 'G' || c7 == 'Y') {
            // Four times the default: raw 100 shows 200.0 foot-pounds or 271.2 N-m.
            en = 2;
            me = 2.71164;
        }
        return english ? show("FT_LB", "%3.1f", r * en, 4) : show("N-m", "%3.1f", r * me, 4);
    }
    default:
        // Reached by Plain and EngineTorque entries; the extra step for the latter happens in
        // DecodeFamily1Mode22Continued once the record is written.
        return plain(e, units, raw);
    }
}

}  // namespace

// Looks the code up, sends the request and, when that succeeds, converts, counts and records the
// value. An unknown code leaves without a request and without touching failureCounter, whereas a
// failed request raises the counter and writes no record. scaleOnly is not interpreted here but
// passed on to the request.
int32_t DecodeFamily1Mode22Continued(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly,
                                     float raw) {
    // Ends on the matching index or on kEntryCount. The bound is tested first, so the table isn't
    // read past its end.
    size_t index = 0;
    while (index < kEntryCount && kEntries[index].code != code) ++index;
    // Has to precede every use of index, since kEntryCount is not a valid position in kEntries or
    // gCategoryWords.
    if (index == kEntryCount) return kxcommon::DecodeNotSupported;
    const Family1Mode22Entry& e = kEntries[index];

    // Lives for the length of the request. The conversion below works from raw and doesn't read
    // these bytes.
    uint8_t reply[15] = {};
    // The low 16 bits are the identifier sent, high byte first: 0x01E012C5 becomes 0x12 and 0xC5.
    // The Z-Body code 0x01E11A00 and 0x01E01A00 both reduce to 0x1A00, so the full code has to be
    // kept to tell which name and scaling apply.
    const uint32_t id = static_cast<uint32_t>(code) & 0xFFFF;
    const int32_t result = link::RequestFamily1Mode22(static_cast<uint8_t>(id >> 8),
                                                          static_cast<uint8_t>(id & 0xFF), reply, scaleOnly, raw);
    if (result != kxcommon::DecodeOk) {
        // The counter belongs to the caller and stops at INT32_MAX, because signed overflow is
        // undefined behavior. A successful decode doesn't reset it here.
        if (failureCounter < INT32_MAX) ++failureCounter;
        return result;
    }
    // Computed once, so the count and the record come from the same handler branch.
    const Shown s = shownValue(e, units, raw);
    countDecodes(s.count);
    // The record receives raw unconverted next to the formatted text, together with the category
    // word, which some codes share.
    writeEntryRecord(code, categoryWord(index), e.mask, e.name, raw, s.unit, s.value);
    // Covers 0x01E01337, 0x01E019FC and 0x01E019DE. The last is marked even when its value was
    // shown unscaled, and a failed request never gets this far.
    if (e.special == EngineTorque || e.special == DeliveredTorque) params::noteEngineTorqueCode(code);
    return kxcommon::DecodeOk;
}

// Puts the category words back to their state at load. The storage stays in place, so references
// from categoryWord remain valid.
void resetFamily1Mode22BWords() {
    for (uint32_t& w : gCategoryWords) w = 0;
    // The shared words lie outside the array and the loop misses them; a further shared word would
    // need its own line here.
    gShiftDelayWord = 0;
    gGearBoxRatioWord = 0;
}

}  // namespace quorin::tables
