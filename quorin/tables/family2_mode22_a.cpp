// Family 2 service $22 table, first range: codes 0x12E00004 to 0x12E0490F and
// the second-value codes 0x12E10014 to 0x12E1001B. Every other code goes on to
// the second range.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include "common/parameters.h"
#include "quorin/link/requests.h"
#include "quorin/params/format.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"
#include "quorin/tables/entry.h"
#include "quorin/tables/family2_mode22.h"

namespace quorin::tables {

namespace {

using family2::Family2Conversion;
using params::EngineMark;
using family2::Family2Mode22Entry;

// Handlers of the rows that the plain conversion cannot express.
enum Special : uint8_t {
    // Zero matches the default of the special field in Family2Mode22Entry, so a row that names no
    // handler takes the default branch of the switch in DecodeFamily2Mode22.
    Plain = 0,
    Prndl,             // state texts by raw * 0.5
    ThrottleMode,      // "Wide Open Throttle" for 0, else "Closed Throttle"
    FlashHex,          // raw and value text "%4X"
    AdaptiveTable,     // value text of the raw value (the table's format converts nothing)
    ReplyByte7,        // raw := reply byte 7
    ReplyByte8Signed,  // raw := reply byte 8, 128 and more taken as raw - 256
    // Folding gives the size of a negative 16-bit number without its sign: 65535 becomes 1 and
    // 65024 becomes 512.
    FoldAbove32767,    // raw above 32767 taken as 65536 - raw
    WholeNumber,       // raw cut toward zero to an unsigned 32-bit number
};

// The arguments are positional and the defaults change nothing, so a row with an offset but one
// factor must spell out the others as 1, as in C(unit, format, 0.5, 1, 1, -64).
constexpr Family2Conversion C(const char* unit, const char* format, double f1 = 1.0, double f2 = 1.0, double f3 = 1.0,
                              double offset = 0.0, double scale = 1.0) {
    return Family2Conversion{unit, format, f1, f2, f3, offset, scale};
}

// Builds a row whose two conversions are the same, so the units flag has no effect on it. The
// handler comes before the engine mark, which is why engine speed rows name Plain explicitly.
constexpr Family2Mode22Entry B(int32_t code, const char* name, uint32_t mask, Family2Conversion both,
                               uint8_t special = Plain, EngineMark engine = EngineMark::None) {
    return Family2Mode22Entry{code, name, mask, both, both, special, engine};
}

// Builds a row with separate English and metric conversions. It takes no handler argument and sets
// Plain, so a row that needs both a handler and two unit sets cannot be written with it.
constexpr Family2Mode22Entry D(int32_t code, const char* name, uint32_t mask, Family2Conversion english,
                               Family2Conversion metric, EngineMark engine = EngineMark::None) {
    return Family2Mode22Entry{code, name, mask, english, metric, Plain, engine};
}

// Windows-1252: 0xB0 degree, 0xB2 superscript two, 0xB3 superscript three.
#define DEG "\xB0"
// These marks are separate literals joined to their neighbours, because a hex escape takes in
// every hex digit that follows. Written as one literal, the degree byte followed by F or C would
// be read as a single, longer escape; joining happens after escapes are read, so the byte and the
// letter stay apart.
#define SQ "\xB2"
#define CUBE "\xB3"

// The conversion classes, numbered as the table's classes.
constexpr Family2Conversion k1 = C("Volts", "%4.2f", 0.015625, 0.0009765625, 5);
// No factor is given, so the raw value goes to the format unchanged. The lone dot stands in the
// unit text for plain counts.
constexpr Family2Conversion k2 = C(".", "%5.0f");
constexpr Family2Conversion k3 = C(".", "%3.0f");
// Scales a high word to its place value: a raw 2 becomes 131072.
constexpr Family2Conversion k4 = C(".", "%8.0f", 65536);
// One count is 5 millivolts, so raw 90 shows as 0.450.
constexpr Family2Conversion k5 = C("Volts", "%1.3f", 0.005);
// A signed percentage centred on raw 128: 128 * 100 / 128 - 100 is 0, raw 0 gives -100 and raw 255
// gives 99.2, shown as 99.
constexpr Family2Conversion k6 = C("%", "%3.0f", 100, 0.0078125, 1, -100);
// The second factor is 1/255 rounded to nine decimals, so a full byte of 255 shows as 100.
constexpr Family2Conversion k7 = C("%", "%3.0f", 100, 0.003921569);
// The raw value is already in km/hr, so the English side converts and the metric side passes it
// on: raw 100 shows as 62 MPH or 100 km/hr.
constexpr Family2Conversion k8e = C("MPH", "%3.0f", 0.621371192237334);
constexpr Family2Conversion k8m = C("km/hr", "%3.0f");
// Raw counts are quarter revolutions per minute: 3000 shows as 750.
constexpr Family2Conversion k9 = C("RPM", "%5.0f", 0.25);
// The mirror image of class 8: here the raw value is in MPH and the metric side converts, so raw
// 60 shows as 60 MPH or 97 km/hr. Swapping the two classes would convert speeds in the wrong
// direction.
constexpr Family2Conversion k10e = C("MPH", "%3.0f");
constexpr Family2Conversion k10m = C("km/hr", "%3.0f", 1.609344);
// The arithmetic of k6 with another unit text, so a raw 128 again means no correction.
constexpr Family2Conversion k11 = C("% enrichment", "%3.0f", 100, 0.0078125, 1, -100);
// The factor is 1/1024, so raw 512 shows as 0.50.
constexpr Family2Conversion k12 = C("Volts", "%2.2f", 0.0009765625);
// 1000/256 milliamps for each count: raw 128 shows as 500.
constexpr Family2Conversion k13 = C("mA", "%3.0f", 1000, 0.00390625);
constexpr Family2Conversion k14 = C("Counts", "%5.0f");
// Both sides start from 1/256 mm for each count, and the English factor has the inch conversion
// folded in. Raw 2560 is 10 mm, shown as 0.394 in or 10.00 mm.
constexpr Family2Conversion k15e = C("in", "%1.3f", 0.00015378937007874016);
constexpr Family2Conversion k15m = C("mm", "%3.2f", 0.00390625);
// The raw value is in whole millimetres here, unlike class 15: raw 100 shows as 3.94 in.
constexpr Family2Conversion k16e = C("in", "%2.2f", 0.03937007874015748);
constexpr Family2Conversion k16m = C("mm", "%3.2f");
constexpr Family2Conversion k17 = C("Ohms", "%2.2f");
constexpr Family2Conversion k18 = C("mA", "%4.0f", 10);
constexpr Family2Conversion k19 = C("%", "%3.1f", 0.000030517578125);
// 100/255 as a single factor: raw 51 shows as 20.
constexpr Family2Conversion k20 = C("%", "%3.0f", 0.3921568627450981);
// The second factor is close to 1/65535, so a 16-bit raw value spans 0 to 100 percent: 32768 shows
// as 50.0.
constexpr Family2Conversion k21 = C("%", "%3.1f", 100, 0.000015259022);
// The same factors as k7 with one decimal kept, so raw 128 shows as 50.2 rather than 50.
constexpr Family2Conversion k22 = C("%", "%3.1f", 100, 0.003921569);
// The Celsius value is raw - 40, and converting it, (raw - 40) * 1.8 + 32, reduces to raw * 1.8 -
// 40. That is why both scales carry the same offset. Raw 130 gives 194 here and 90 in the metric
// form.
constexpr Family2Conversion k23e = C(DEG "F", "%3.0f", 1.8, 1, 1, -40);
constexpr Family2Conversion k23m = C(DEG "C", "%3.0f", 1, 1, 1, -40);
// The factor is 1/16384, so raw 16384 shows as 1.0000.
constexpr Family2Conversion k24 = C("Hz", "%1.4f", 0.00006103515625);
constexpr Family2Conversion k25 = C("mS", "%3.2f", 0.010559662090813094);
// 100/32768 as a single factor: raw 16384 shows as 50.00000.
constexpr Family2Conversion k26 = C("%", "%1.5f", 0.0030517578125);
// The factor is 1/4096, so raw 2048 shows as 0.50.
constexpr Family2Conversion k27 = C("Volts", "%2.2f", 0.000244140625);
constexpr Family2Conversion k28 = C(".", "%1.2f", 0.00006103515625);
// Sixteenths of a revolution per minute: raw 800 shows as 50.00.
constexpr Family2Conversion k29 = C("RPM", "%4.2f", 0.0625);
// A quarter kilopascal for each count, expressed in inches of mercury: raw 400 shows as 29.53,
// against 100 kPa on the metric side. It is named rather than numbered because rows outside class
// 30 use it too, paired with other metric unit texts.
constexpr Family2Conversion kInHg = C("InHg", "%4.2f", 0.07382498311253512);
constexpr Family2Conversion k30m = C("kPaG", "%5.0f", 0.25);
// Eighths of a second: raw 80 shows as 10.0.
constexpr Family2Conversion k31 = C("Sec", "%4.1f", 0.125);
// The same factor and format as k24; the unit text differs, so the two cannot be merged without
// changing what is displayed.
constexpr Family2Conversion k32 = C("Hertz", "%1.4f", 0.00006103515625);
// The three factors multiply to 1/4096, so raw 4096 shows as 1.000.
constexpr Family2Conversion k33 = C("Volts", "%4.3f", 0.015625, 0.0009765625, 16);
// The scaling of k1 with a third decimal: the first two factors make 1/65536 and the last spreads
// that over 5 volts, so raw 32768 shows as 2.500.
constexpr Family2Conversion k34 = C("Volts", "%4.3f", 0.015625, 0.0009765625, 5);
// The factor is 1/8192, so raw 8192 shows as 1.0000.
constexpr Family2Conversion k35 = C(".", "%1.4f", 0.0001220703125);
// About 200/65535, which puts 100 percent near raw 32768; raw 16384 shows as 50.
constexpr Family2Conversion k36 = C("%", "%3.0f", 200, 0.000015259022);
// Dividing by 64 removes the weight of the six lowest bits: raw 6400 shows as 100.
constexpr Family2Conversion k37 = C("Counts", "%4.0f", 0.015625);
constexpr Family2Conversion k38 = C("Volts", "%4.0f", 0.015625, 0.0009765625, 5);
// 200/65535 as one factor, the scaling of k36 but with a decimal shown: raw 16384 gives 50.0.
constexpr Family2Conversion k39 = C("%", "%3.1f", 0.0030518043793392844);
constexpr Family2Conversion k40 = C("Counts", "%3.0f");
// Zero acceleration sits at raw 128 and a count is 0.01 G, so raw 228 shows as 1.00 and lower raw
// values than 128 come out negative.
constexpr Family2Conversion k41 = C("G", "%1.2f", 0.01, 1, 1, -1.28);
// Spreads a 16-bit value over about one million ohms: raw 32768 shows as 500008. The width in the
// format is a minimum, so the seven digits of the full scale are printed uncut.
constexpr Family2Conversion k42 = C("Ohms", "%6.0f", 1000000, 0.000015259022);

// Fahrenheit from raw + raw, Celsius from (raw + raw - 32) * 5/9.
constexpr Family2Conversion kTwiceF(const char* format) { return C(DEG "F", format, 2); }
// Relies on convert adding the offset before it applies the scale. Raw 97 doubles to 194, minus 32
// is 162, and 5/9 of that is 90, the Celsius equal of the 194 that kTwiceF shows.
constexpr Family2Conversion kTwiceC(const char* format) { return C(DEG "C", format, 2, 1, 1, -32, 0.5555555555555556); }

// Rows are grouped by conversion, not by code, which is fine because find compares one row after
// another. A row's position matters in one way: it is also its index into g_words, so both must be
// used with the same table order. Codes must be unique, since a second row with the same code
// would not be reached. A code added here is no longer passed on to the second range.
constexpr Family2Mode22Entry kTable[] = {
    // Class 1.
    B(0x12E0114A, "Air Charge Temperature Volts", 0xA0000000, k1),
    B(0x12E0114B, "Barometric Pressure Input Volts", 0x80000000, k1),
    B(0x12E0114D, "Coolant Temperature Volts", 0x80000000, k1),
    B(0x12E0114E, "EGR Sensor Volts", 0x80000000, k1),
    B(0x12E01151, "Neutral/Drive Input Volts", 0x80000000, k1),
    B(0x12E01154, "Throttle Angle Voltage", 0x81000000, k1),
    B(0x12E01169, "Lowest Filtered TP Volts", 0x80000000, k1),
    B(0x12E011B2, "ETV Overcurrent Circuit Monitor (EPC) (Elec Pres Conv Shift V)", 0x82000000, k1),
    B(0x12E01633, "Mass Air Flow Sensor Voltage", 0x80000000, k1),
    B(0x12E01634, "Intake Manifold Runner Control Position Volts- Bank 1", 0x80000000, k1),
    B(0x12E01635, "Intake Manifold Runner Control Position Volts- Bank 2", 0x80000000, k1),
    B(0x12E01636, "Vapor Management Valve Output State Monitor Volts", 0x88000000, k1),
    B(0x12E01637, "Torque Converter Clutch Output State Monitor Volts", 0x82000000, k1),
    B(0x12E01638, "A/C Pressure Transducer Voltage", 0x80000000, k1),
    B(0x12E01639, "Fuel Tank Pressure Monitor Voltage", 0x88000000, k1),
    B(0x12E0167E, "EGR Valve Position Voltage", 0x88000000, k1),
    B(0x12E0168F, "Fuel Rail Temperature Sensor Voltage Bank 2", 0xC0000000, k1),
    B(0x12E016AC, "Raw Battery Voltage Input", 0x90000000, k1),
    B(0x12E016AE, "Exhaust Back Pressure Voltage", 0x88000000, k1),
    B(0x12E016AF, "Engine Oil Temperature Voltage", 0xA0000000, k1),
    // Class 2.
    B(0x12E00101, "Number of Completed OBDII Drive Cycles", 0x81000000, k2),
    B(0x12E0160E, "Cumulative Cylinder #1 Misfires", 0x80800000, k2),
    B(0x12E0160F, "Cumulative Cylinder #2 Misfires", 0x80800000, k2),
    B(0x12E01610, "Cumulative Cylinder #3 Misfires", 0x80800000, k2),
    B(0x12E01611, "Cumulative Cylinder #4 Misfires", 0x80800000, k2),
    B(0x12E01612, "Cumulative Cylinder #5 Misfires", 0x80800000, k2),
    B(0x12E01613, "Cumulative Cylinder #6 Misfires", 0x80800000, k2),
    B(0x12E01614, "Cumulative Cylinder #7 Misfires", 0x80800000, k2),
    B(0x12E01615, "Cumulative Cylinder #8 Misfires", 0x80800000, k2),
    B(0x12E01616, "Cumulative Misfires", 0x80800000, k2),
    B(0x12E01617, "Total Cylinder Events", 0x80800000, k2),
    B(0x12E01618, "MIS_NOCALL", 0x80800000, k2),
    B(0x12E01675, "Info for CARB Verification of Adaptive Fuel Pump Monitor", 0x80000000, k2),
    B(0x12E01676, "Info for CARB Verification of Adaptive Fuel Pump Monitor", 0x80000000, k2),
    // Class 3.
    B(0x12E00100, "Number of Completed OBDII Trips", 0x81000000, k3),
    B(0x12E00200, "Number of Continuous Trouble Codes Set", 0x81000000, k3),
    B(0x12E00201, "Number of Transitions Due to I/O Test", 0x81000000, k3),
    B(0x12E00202, "Number of Trouble Codes Set due to Diagnostic Test", 0x81000000, k3),
    B(0x12E01600, "Maximum Intermittent MAF Fault Filter Value", 0x81000000, k3),
    B(0x12E01601, "Maximum Intermittent IAT Fault Filter Value", 0x81000000, k3),
    B(0x12E01602, "Maximum Intermittent ECT Fault Filter Value", 0x81000000, k3),
    B(0x12E01603, "Maximum Intermittent TP Fault Filter Value", 0x81000000, k3),
    B(0x12E01604, "Maximum Intermittent VSS Fault Filter Value", 0x81000000, k3),
    B(0x12E01605, "Maximum Intermittent HEGO Bank 1 Sensor 1 Fault Filter Value", 0x81000000, k3),
    B(0x12E01606, "Maximum Intermittent HEGO Bank 1 Sensor 2 Fault Filter Value", 0x81000000, k3),
    B(0x12E01607, "Maximum Intermittent HEGO Bank 2 Sensor 1 Fault Filter Value", 0x81000000, k3),
    B(0x12E01608, "Maximum Intermittent HEGO Bank 2 Sensor 2 Fault Filter Value", 0x81000000, k3),
    // Class 4.
    B(0x12E01619, "Cumulative Cylinder #1 Misfires", 0x80800000, k4),
    B(0x12E0161A, "High Byte of Cumulative Cylinder #2 Misfires", 0x80800000, k4),
    B(0x12E0161B, "Cumulative Cylinder #3 Misfires", 0x80800000, k4),
    B(0x12E0161C, "Cumulative Cylinder #4 Misfires", 0x80800000, k4),
    B(0x12E0161D, "Cumulative Cylinder #5 Misfires", 0x80800000, k4),
    B(0x12E0161E, "Cumulative Cylinder #6 Misfires", 0x80800000, k4),
    B(0x12E0161F, "Cumulative Cylinder #7 Misfires", 0x80800000, k4),
    B(0x12E01620, "Cumulative Cylinder #8 Misfires", 0x80800000, k4),
    B(0x12E01621, "Cumulative Misfires", 0x80800000, k4),
    B(0x12E01622, "Total Cylinder Events", 0x80800000, k4),
    B(0x12E01623, "MIS_NOCALL", 0x80800000, k4),
    // Class 5.
    B(0x12E00014, "Oxygen Sensor Voltage Bank1 Sensor1", 0x80400000, k5),
    B(0x12E00015, "Oxygen Sensor Voltage Bank1 Sensor2", 0x80400000, k5),
    B(0x12E00016, "Oxygen Sensor Voltage Bank1 Sensor3", 0x80400000, k5),
    B(0x12E00017, "Oxygen Sensor Voltage Bank1 Sensor4", 0x80400000, k5),
    B(0x12E00018, "Oxygen Sensor Voltage Bank2 Sensor1", 0x80400000, k5),
    B(0x12E00019, "Oxygen Sensor Voltage Bank2 Sensor2", 0x80400000, k5),
    B(0x12E0001A, "Oxygen Sensor Voltage Bank2 Sensor3", 0x80400000, k5),
    B(0x12E0001B, "Oxygen Sensor Voltage Bank2 Sensor4", 0x80400000, k5),
    // Class 6: second values of the oxygen sensor identifiers.
    B(0x12E10014, "Oxygen Sensor Short Term Fuel Trim Bank1 Sensor1", 0x80400000, k6),
    B(0x12E10015, "Oxygen Sensor Short Term Fuel Trim Bank1 Sensor2", 0x80400000, k6),
    B(0x12E10016, "Oxygen Sensor Short Term Fuel Trim Bank1 Sensor3", 0x80400000, k6),
    B(0x12E10017, "Oxygen Sensor Short Term Fuel Trim Bank1 Sensor4", 0x80400000, k6),
    B(0x12E10018, "Oxygen Sensor Short Term Fuel Trim Bank2 Sensor1", 0x80400000, k6),
    B(0x12E10019, "Oxygen Sensor Short Term Fuel Trim Bank2 Sensor2", 0x80400000, k6),
    B(0x12E1001A, "Oxygen Sensor Short Term Fuel Trim Bank2 Sensor3", 0x80400000, k6),
    B(0x12E1001B, "Oxygen Sensor Short Term Fuel Trim Bank2 Sensor4", 0x80400000, k6),
    // Class 7.
    B(0x12E00011, "Absolute Throttle Position", 0x80400000, k7),
    B(0x12E01308, "Intervention Motor Throttle Position", 0x80000000, k7),
    B(0x12E01309, "Intervention Motor Throttle Position", 0x80000000, k7),
    B(0x12E01311, "Engine Oil Level", 0xA0000000, k7),
    B(0x12E02920, "Brake Pedal Position", 0x80200000, k7),
    B(0x12E03100, "Variable Assist Steering Input Current", 0x80200000, k7),
    B(0x12E03101, "Variable Assist Power Steering Output Value", 0x80200000, k7),
    // Class 8.
    D(0x12E01918, "Transmission Transfer Case Rear Output Shaft Speed", 0x82000000, k8e, k8m),
    D(0x12E01919, "Transmission Transfer Case Front Output Shaft Speed", 0x82000000, k8e, k8m),
    D(0x12E03988, "Left Front Wheel Speed Sensor", 0x80000000, k8e, k8m),
    D(0x12E03989, "Right Front Wheel Speed Sensor", 0x80000000, k8e, k8m),
    D(0x12E0398A, "Left Rear Wheel Speed Sensor", 0x80000000, k8e, k8m),
    D(0x12E0398B, "Right Rear Wheel Speed Sensor", 0x80000000, k8e, k8m),
    // Class 9.
    B(0x12E0000C, "Engine Speed", 0xD0400000, k9, Plain, EngineMark::Speed),
    B(0x12E01165, "Engine Speed", 0xD0400000, k9, Plain, EngineMark::Speed),
    B(0x12E011B4, "Turbine Shaft Speed Sensor", 0x82000000, k9),
    B(0x12E011B5, "Transmission Output Shaft Speed", 0x82000000, k9),
    B(0x12E0162B, "Torque Converter Turbine Speed (adjusted for chain ratio)", 0x82000000, k9),
    // Class 10.
    D(0x12E03998, "Left Front Wheel Speed Sensor", 0x80000000, k10e, k10m),
    D(0x12E03999, "Right Front Wheel Speed Sensor", 0x80000000, k10e, k10m),
    D(0x12E0399A, "Left Rear Wheel Speed Sensor", 0x80000000, k10e, k10m),
    D(0x12E0399B, "Right Rear Wheel Speed Sensor", 0x80000000, k10e, k10m),
    D(0x12E0399C, "Rear Differential Wheel Speed Sensor Input", 0x80000000, k10e, k10m),
    // Class 11.
    B(0x12E00006, "Short Term Fuel Trim Bank 1", 0x80400000, k11),
    B(0x12E00007, "Long Term Fuel Trim Bank 1", 0x80400000, k11),
    B(0x12E00008, "Short Term Fuel Trim Bank 2", 0x80400000, k11),
    B(0x12E00009, "Long Term Fuel Trim Bank 2", 0x80400000, k11),
    // Class 12.
    B(0x12E01173, "Bank 1 Upstream HEGO Voltage", 0xC0000000, k12),
    B(0x12E01174, "Bank 1 Downstream HEGO Voltage", 0xC0000000, k12),
    B(0x12E01175, "Bank 2 Upstream HEGO Voltage", 0xC0000000, k12),
    B(0x12E01176, "Bank 2 Downstream HEGO Voltage", 0xC0000000, k12),
    // Class 13.
    B(0x12E01679, "Bank 1 Upstream 02 Sensor Heater Current Monitor", 0xC0000000, k13),
    B(0x12E0167A, "Bank 1 Downstream 02 Sensor Heater Current Monitor", 0xC0000000, k13),
    B(0x12E0167B, "Bank 2 Upstream 02 Sensor Heater Current Monitor", 0xC0000000, k13),
    B(0x12E0167C, "Bank 2 Downstream 02 Sensor Heater Current Monitor", 0xC0000000, k13),
    // Class 14.
    B(0x12E02915, "Brake Hydraulic Pressure Transducer Main Signal", 0x80200000, k14),
    B(0x12E02916, "Brake Hydraulic Pressure Transducer Redundant Signal", 0x80200000, k14),
    B(0x12E03A2F, "Lateral Acceleration Value", 0x80000000, k14),
    B(0x12E03A40, "Yaw Rate Value", 0x80000000, k14),
    // Class 15.
    D(0x12E03961, "Left Front Analog Height Sensor", 0x80000000, k15e, k15m),
    D(0x12E03962, "Right Front Analog Height Sensor", 0x80000000, k15e, k15m),
    D(0x12E03963, "Left Rear Analog Height Sensor", 0x80000000, k15e, k15m),
    D(0x12E03964, "Right Rear Analog Height Sensor", 0x80000000, k15e, k15m),
    // Class 16.
    D(0x12E03971, "Left Front Analog Height Sensor", 0x80000000, k16e, k16m),
    D(0x12E03972, "Right Front Analog Height Sensor", 0x80000000, k16e, k16m),
    D(0x12E03973, "Left Rear Analog Height Sensor", 0x80000000, k16e, k16m),
    D(0x12E03974, "Right Rear Analog Height Sensor", 0x80000000, k16e, k16m),
    // Class 17.
    B(0x12E03A23, "Damper Resistance - Right Front", 0x80000000, k17),
    B(0x12E03A24, "Damper Resistance - Left Front", 0x80000000, k17),
    B(0x12E03A25, "Damper Resistance - Right Rear", 0x80000000, k17),
    B(0x12E03A26, "Damper Resistance - Left Rear", 0x80000000, k17),
    // Class 18.
    B(0x12E03A27, "Damper Current - Left Front", 0x80000000, k18),
    B(0x12E03A28, "Damper Current - Right Front", 0x80000000, k18),
    B(0x12E03A29, "Damper Current - Right Rear", 0x80000000, k18),
    B(0x12E03A2A, "Damper Current - Right Rear", 0x80000000, k18),
    // Class 19.
    B(0x12E01153, "Idle Speed Duty Cycle", 0x81000000, k19),
    B(0x12E01166, "Canister Vent Solenoid Duty Cycle", 0x88000000, k19),
    B(0x12E01167, "Purge Duty Cycle", 0x88000000, k19),
    // Class 20.
    B(0x12E01430, "Glow Plug Coil Duty Cycle", 0x90000000, k20),
    B(0x12E01433, "Exhaust Back Pressure Duty Cycle", 0x88000000, k20),
    B(0x12E01434, "Injection Control Pressure Duty Cycle", 0xC0000000, k20),
    // Class 21.
    B(0x12E0490D, "Charging Capacity", 0x80000000, k21),
    B(0x12E0490E, "State Of Charge", 0x80000000, k21),
    B(0x12E0490F, "Charge Level Output Status", 0x80000000, k21),
    // Class 22.
    B(0x12E00004, "Calculated Load Value", 0x80400000, k22),
    B(0x12E03960, "Height Sensor Power", 0x80000000, k22),
    // Class 23.
    D(0x12E00005, "Engine Coolant Temperature", 0xA0000000, k23e, k23m),
    D(0x12E0000F, "Intake Air Temperature", 0xA0000000, k23e, k23m),
    // Class 24.
    B(0x12E01128, "CAT-1 Test Frequency", 0x88000000, k24),
    B(0x12E01129, "CAT-2 Test Frequency", 0x88000000, k24),
    // Class 25.
    B(0x12E01141, "Fuel Pulse Width EGO1", 0xC0000000, k25),
    B(0x12E01142, "Fuel Pulse Width EGO2", 0xC0000000, k25),
    // Class 26.
    B(0x12E0115A, "Universal Load", 0x80000000, k26),
    B(0x12E011B0, "Bypass Clutch Duty Cycle", 0x82000000, k26),
    // Class 27.
    B(0x12E01177, "Mass Air Flow", 0xC0000000, k27),
    B(0x12E03A41, "IVD Sensors Supply Voltage", 0x80000000, k27),
    // Class 28.
    B(0x12E011B7, "Current Transmission Gear Ratio", 0x82000000, k28),
    B(0x12E0163B, "Transmission Gear Ratio", 0x82000000, k28),
    // Class 29.
    B(0x12E011B9, "Desired Value Of Slip", 0x82000000, k29),
    B(0x12E01677, "Desired Torque Converter Clutch Slip", 0x82000000, k29),
    // Class 30.
    D(0x12E01441, "Manifold Gage Pressure - High Resolution", 0xC0000000, kInHg, k30m),
    D(0x12E01443, "Exhaust Back Pressure", 0x88000000, kInHg, k30m),
    // Class 31.
    B(0x12E01450, "Glow Plug Coil On-Time", 0x90000000, k31),
    B(0x12E01451, "Glow Plug Lamp On-Time", 0x90000000, k31),
    // Class 32.
    B(0x12E01609, "Cat 1- Calibrated Frequency", 0x88000000, k32),
    B(0x12E0160A, "Cat 2- Calibrated Frequency", 0x88000000, k32),
    // Class 33.
    B(0x12E01625, "Power Steering Pressure Transducer Input", 0x80000000, k33),
    B(0x12E01626, "Power Steering Pressure Voltage", 0x80000000, k33),
    // Class 34.
    B(0x12E01627, "Purge Flow Sensor Volts", 0x80000000, k34),
    B(0x12E01628, "Secondary Throttle Relative Position Voltage", 0xC0000000, k34),
    // Class 35.
    B(0x12E0163E, "Rear Bias Trim for Bank 1", 0x80000000, k35),
    B(0x12E0163F, "Rear Bias Trim for Bank 2", 0x80000000, k35),
    // Class 36.
    B(0x12E01678, "Intake Manifold Runner Control Duty Cycle", 0xC0000000, k36),
    B(0x12E01684, "Intake Manifold Communication Control Duty Cycle", 0xC0000000, k36),
    // Class 37.
    B(0x12E0167F, "EGR Valve Desired Position", 0x88000000, k37),
    B(0x12E01680, "EGR/BP Pressure Sensor Input", 0x80000000, k37),
    // Class 38.
    B(0x12E01683, "Current Monitor for 3-2 Coast Clutch Solenoid Voltage", 0x82000000, k38),
    B(0x12E01685, "Cylinder Head Temperature Voltage(before FMEM Substitution)", 0x80000000, k38),
    // Class 39.
    B(0x12E016CF, "VCT Duty Cycle Right Bank", 0xA0000000, k39),
    B(0x12E016D0, "EPC Duty Cycle", 0xA0000000, k39),
    // Class 40.
    B(0x12E02924, "Brake Fluid Level Input", 0x80200000, k40),
    B(0x12E04100, "Throttle Pos Status", 0xC0000000, k40),
    // Class 41.
    B(0x12E03A43, "Accelerometer", 0x80000000, k41),
    B(0x12E03A44, "Lateral Accelerometer", 0x80000000, k41),
    // Class 42.
    B(0x12E04907, "Leakage Resistance (Bus +)", 0x80000000, k42),
    B(0x12E04908, "Leakage Resistance (Bus -)", 0x80000000, k42),
    // Classes 43 to 117, one entry each.
    D(0x12E0000A, "Fuel Pressure", 0x80400000, C("PSI", "%2.1f", 0.43511321319), C("kPaG", "%3.0f", 3)),
    D(0x12E0000B, "Intake Manifold Absolute Pressure", 0x80400000, C("PSI", "%2.1f", 0.14503773773),
      C("kPaA", "%3.0f")),
    D(0x12E0000D, "Vehicle Speed", 0xF0800000, C("MPH", "%3.0f", 0.621371192237), C("km/hr", "%3.0f")),
    B(0x12E0000E, "Ignition Timing Advance", 0x90000000, C(DEG, "%2.1f", 0.5, 1, 1, -64)),
    D(0x12E00010, "Mass Air Flow", 0xC0000000, C("lbs/min", "%2.3f", 0.00132277357311),
      C("gm/sec", "%3.2f", 0.01)),
    D(0x12E01123, "Intake Air Temperature", 0xA0000000, kTwiceF("%3.0f"), kTwiceC("%3.0f")),
    B(0x12E01126, "Time Since Start", 0xA0000000, C("Sec", "%3.0f")),
    D(0x12E01127, "Barometric Pressure", 0xA0000000, C("In-Hg", "%2.1f", 0.125), C("kPa", "%3.1f", 0.423298519736)),
    B(0x12E01135, "Desired Idle Speed Control RPM", 0x88000000, C("RPM", "%4.0f", 16)),
    B(0x12E0113C, "EGR Duty Cycle", 0xA0000000, C("%", "%3.3f", 200, 0.000015259022)),
    B(0x12E01155, "Calibration Voltage Input", 0x81000000, C("Volts", "%4.2f", 0.015625, 0.009640776938644553)),
    B(0x12E0116B, "Total Spark Advance", 0x90000000, C(DEG, "%4.2f", 0.25)),
    B(0x12E01172, "Battery Voltage", 0x90000000, C("Volts", "%2.2f", 0.0625)),
    B(0x12E011B3, "Gear Commanded", 0x82000000, C(".", "%4.0f", 0.5)),
    B(0x12E011B8, "Absolute Value Of Slip", 0x82000000, C("RPM", "%5.2f", 0.25)),
    B(0x12E011BA, "Speed Ratio Across Converter", 0x82000000, C(".", "%5.1f", 0.5)),
    B(0x12E011BD, "Transmission Oil Temperature Voltage", 0x82000000, C("Volts", "%4.2f", 0.015625, 0.0048828125)),
    D(0x12E011C0, "TV Pressure (EPC) (Elec Pres Cont Shift)", 0x82000000, C("PSI", "%3.1f", 0.5),
      C("kPa", "%3.0f", 3.44737864658)),
    D(0x12E011C1, "Vehicle Speed", 0xF0400000, C("MPH", "%3.0f", 0.001953125),
      C("km/hr", "%3.0f", 0.003143249999995208)),
    B(0x12E011C2, "Speed Signal-8K Pulse/Mile Output", 0x80000000, C("Pulses", "%4.3f", 0.125)),
    B(0x12E011C3, "Speed Signal-30K Pulse/Mile Output", 0x80000000, C("Pulses", "%4.1f", 0.5)),
    B(0x12E011C4, "Speed Signal-80K Pulse/Mile Output", 0x80000000, C("Pulses", "%5.2f", 0.0078125)),
    D(0x12E01310, "Engine Oil Temperature", 0xA0000000, C(DEG "F", "%3.1f", 1.8, 0.01, 1, -40),
      C(DEG "C", "%3.1f", 0.01, 1, 1, -40)),
    D(0x12E01313, "Engine Oil Temperature", 0xA0000000, C(DEG "F", "%3.1f", 1.8, 1, 1, -40),
      C(DEG "C", "%3.1f", 1, 1, 1, -40)),
    D(0x12E01400, "Net Engine Torque", 0x80400000, C("ft-lbs", "%4.0f", 2.95024859711), C("N-m", "%4.0f", 4),
      EngineMark::Torque),
    D(0x12E01403, "Actual Axle Torque", 0x82000000, C("ft-lbs", "%4.0f", 23.6019887769, 1, 1, -377.63182043),
      C("N-m", "%4.0f", 32, 1, 1, -512)),
    B(0x12E01410, "Fuel Injector Pulse Width", 0xC0000000, C("ms", "%3.2f", 8, 0.001)),
    D(0x12E01412, "Mass Fuel Desired", 0xC0000000, C("oz", "%0.6f", 0.000002205108765115497),
      C("mg", "%4.2f", 0.0625)),
    D(0x12E01440, "Manifold Absolute Pressure - High Resolution", 0xC0000000, kInHg, C("kPa", "%5.0f", 0.25)),
    D(0x12E01442, "Barometric Pressure - High Resolution", 0xA0000000, kInHg, C("kPaA", "%5.0f", 0.25)),
    D(0x12E01444, "Injection Control Pressure", 0xC0000000, C("PSI", "%5.0f", 1.13310732602),
      C("MPaG", "%5.0f", 0.0078125)),
    D(0x12E01445, "Exhaust Back Pressure", 0x88000000, C("PSI", "%4.2f", 0.0362594344325),
      C("kPa", "%5.0f", 0.25)),
    D(0x12E01446, "Injection Control Pressure", 0xC0000000, C("PSI", "%5.1f", 0.566553663008983),
      C("MPa", "%5.0f", 0.00390625)),
    B(0x12E01452, "MAP Signal Frequency", 0x90000000, C("Hertz", "%3.2f", 0.00390625)),
    D(0x12E01505, "Vehicle Speed", 0xF0400000, C("MPH", "%3.1f", 0.0048544624393541715),
      C("km/hr", "%3.1f", 0.0078125)),
    D(0x12E01624, "Cylinder Head Temperature", 0xA0000000, kTwiceF("%4.0f"), kTwiceC("%4.0f")),
    B(0x12E01629, "Secondary Throttle Position Voltage", 0x80000000, C(".", "%4.3f", 0.015625, 0.0009765625, 5)),
    B(0x12E0162A, "Secondary Throttle Position Duty Cycle (FOR TRACTION CONTROL)", 0xC0000000,
      C(".", "%4.3f", 200, 0.000015259022)),
    B(0x12E0162C, "Alternator Field sig mk- Space Ratio", 0x80000000, C(".", "%1.2f", 0.015625)),
    D(0x12E0163A, "Net Torque in Torque Converter", 0x88000000, C("ft-lbs", "%3.0f", 2),
      C("N-m", "%3.0f", 2.71163589666)),
    B(0x12E0163D, "EGR Output State Monitor", 0x88000000, C(".", "%4.2f", 0.015625)),
    D(0x12E01671, "Air Flow Rate from MAF Sensor", 0xC0000000, C("lbs/min", "%3.2f", 0.132277357311, 0.01),
      C("g/s", "%4.2f", 0.01)),
    B(0x12E01672, "Duty Cycle for Fuel Pump Control Output", 0xC0000000, C("%", "%3.1f", 200, 0.000015259022)),
    B(0x12E01673, "Fuel Pump Monitor Duty Cycle (approx)", 0xC0000000, C("%", "%3.0f", 0.0009765625)),
    D(0x12E01674, "Transmission Oil Temperature before FMEM", 0x82000000, C(DEG "F", "%3.0f", 0.125),
      C(DEG "C", "%3.0f", 0.125, 1, 1, -32, 0.5555555555555556)),
    D(0x12E01682, "Required Pressure for 3-2 Timing Coast Clutch Solenoid", 0x82000000, C("PSI", "%3.0f"),
      C("kPa", "%4.0f", 6.89475729317)),
    D(0x12E01686, "A/C Head Pressure", 0x84000000, C("PSI", "%3.0f", 2), C("kPa", "%4.0f", 13.7895145863)),
    D(0x12E01687, "Fuel Tank Pressure", 0xC0000000, C("InH2O", "%2.2f", 0.001953125),
      C("kPa", "%3.2f", 0.00048590864917395527)),
    B(0x12E0168B, "Fuel Rail Pressure Transducer Raw Input", 0xC0000000, C("Volts", "%1.2f", 0.0000762939453125)),
    B(0x12E0168D, "Fuel Rail Temperature Sensor Raw Input", 0xC0000000, C("Counts", "%6.0f")),
    B(0x12E01694, "Register Address ALC_STRT_KAM", 0x80000000, C("HEX Address", "%4.0f")),
    B(0x12E016A7, "Second Air Charge Temperature Sensor Input", 0x80000000, C("Counts", "%4.2f", 0.015625)),
    B(0x12E016AA, "Variable Speed Fan Level", 0x84000000, C("%", "%3.0f", 100, 0.015625)),
    B(0x12E016AB, "Flexible Fuel Sensor Frequency Input", 0xC0000000, C("Hz", "%5.0f")),
    B(0x12E016AD, "Injection Control Pressure Voltage", 0xC0000000, C("Voltage", "%4.2f", 0.015625, 0.0009765625, 5)),
    B(0x12E016BA, "Knock Sensor Timer", 0x90000000, C("Sec", "%4.2f", 0.125)),
    B(0x12E016BB, "Knock Sensor Voltage", 0x90000000, C("Volts", "%5.0f")),
    B(0x12E016BF, "Fuel Tank Level Voltage", 0xC0000000, C("Volts", "%2.2f", 0.00048828125)),
    B(0x12E016CA, "CCS Duty Cycle", 0x80000000, C("%", "%3.4f", 0.0078125)),
    B(0x12E016CD, "Right Camshaft Position", 0x80000000, C(".", "%3.4f", 0.0625)),
    B(0x12E016CE, "Right Camshaft Advance", 0xA0000000, C("Counts", "%2.2f", 0.0625)),
    B(0x12E016E8, "Alternator Control Field Output Duty Cycle", 0x90000000, C("%", "%3.2f", 200, 0.000015259022)),
    B(0x12E016E9, "Alternator Voltage", 0x90000000, C("Volts", "%2.1f", 0.125)),
    B(0x12E02925, "Master Cylinder Pressure", 0x80200000, C("Volts", "%2.0f", 0.01)),
    B(0x12E03201, "Steering Wheel Angle", 0x80200000, C(DEG, "%3.0f", 0.05, 1, 1, -1638.4)),
    B(0x12E03202, "Steering Wheel Angle", 0x80200000, C("ms", "%5.0f")),
    B(0x12E03970, "Height Sensor Power", 0x80000000, C("%", "%2.2f", 100, 0.000015259022)),
    B(0x12E03A20, "Damper Supply Current", 0x80000000, C("amps", "%2.2f", 0.25)),
    B(0x12E03A21, "Damper Supply Voltage", 0x80000000, C("volts", "%2.2f", 0.0625)),
    B(0x12E03A45, "Yaw Rate Sensor", 0x80000000, C("Deg/Sec", "%3.0f", 1, 1, 1, -1.28)),
    D(0x12E03A46, "Master Cylinder Pressure", 0x80200000, C("PSI", "%4.0f", 14.503773773),
      C("MPaA", "%2.1f", 0.1)),
    B(0x12E04909, "Battery Module Voltage", 0x80000000, C("Volts", "%3.2f", 0.002)),
    B(0x12E0490A, "Battery Module Capacity", 0x80000000, C("Amp-Hrs", "%4.2f", 0.1)),
    B(0x12E0490B, "Battery Pack Voltage", 0x80000000, C("Volts", "%3.2f", 1000, 0.00003051851)),
    B(0x12E0490C, "Battery Integrity", 0x80000000, C(".", "%2.1f", 10, 0.003921569)),

    // Rows with handlers of their own.
    B(0x12E011B6, "PRNDL Position", 0x82000000, C(".", ""), Prndl),
    B(0x12E01125, "Throttle Mode Flag", 0x80000000, C(".", ""), ThrottleMode),
    B(0x12E01100, "Flash Memory Start Address & Configuration", 0x80000000, C(".", ""), FlashHex),
    B(0x12E0160B, "Bank 1 Adaptive Table Address, Size, Format", 0x80000000, C(".", "%.0f"), AdaptiveTable),
    B(0x12E0160C, "Bank 2 Adaptive Table Address, Size, Format", 0x80000000, C(".", "%.0f"), AdaptiveTable),
    B(0x12E01156, "EGO1 Adaptive Fuel Correction", 0xC0000000, C("%", "%3.2f", 0.3921568627450981),
      ReplyByte8Signed),
    B(0x12E01157, "EGO2 Adaptive Fuel Correction", 0xC0000000, C("%", "%3.2f", 0.3921568627450981),
      ReplyByte8Signed),
    // (128 - raw) * 0.78125, written as (raw * -1 + 128) * 0.78125 (the same double).
    B(0x12E01158, "Lambda Equ Ratio EGO1", 0xC0000000, C(".", "%1.5f", -1, 1, 1, 128, 0.78125), ReplyByte7),
    B(0x12E01159, "Lambda Equ Ratio EGO2", 0xC0000000, C(".", "%1.5f", -1, 1, 1, 128, 0.78125), ReplyByte7),
    B(0x12E01340, "Accelerator Pedal Position", 0xC0000000, C("%", "%3.0f", 100, 0.00392156862745098), ReplyByte7),
    B(0x12E01695, "Bank 1 Sensor 1 O2 Sensor Voltage", 0xC0000000, C("Volts", "%2.2f", 0.0009765625),
      FoldAbove32767),
    B(0x12E01696, "Bank 2 Sensor 1 O2 Sensor Voltage", 0xC0000000, C("Volts", "%2.2f", 0.0009765625),
      FoldAbove32767),
    B(0x12E01699, "Bank 1 Sensor 2 O2 Sensor Voltage", 0xC0000000, C("Volts", "%2.2f", 0.0009765625),
      FoldAbove32767),
    B(0x12E0169A, "Bank 2 Sensor 2 O2 Sensor Voltage", 0xC0000000, C("Volts", "%2.2f", 0.0009765625),
      FoldAbove32767),
    B(0x12E016C0, "Gage Volts", 0xC0000000, C("Volts", "%2.2f", 0.00048828125, 1, 1, -16), WholeNumber),
    B(0x12E016C1, "Fuel Tank Level", 0xC0000000, C("%", "%3.1f", 0.0030518043793392844), WholeNumber),

    // Rows whose English and metric conversions are kept as the table holds them.
    D(0x12E01411, "Volume Fuel Desired", 0xC0000000, C("in" CUBE, "%1.5f", 0.000061023984),
      C("mm" CUBE, "%4.2f", 0.0625)),
    D(0x12E0168C, "Fuel Rail Pressure", 0xC0000000, C("PSI", "%3.2f", 0.0078125), C("kPa", "%4.0f", 18.5648304295)),
    D(0x12E03A10, "Lateral Acceleration", 0x80000000, C("ft/sec" SQ, "%3.0f"), C("m/sec" SQ, "%3.0f")),
    D(0x12E03A11, "Longitudinal Acceleration", 0x80000000, C("ft/sec" SQ, "%3.0f"), C("m/sec" SQ, "%3.0f")),
    D(0x12E03A2B, "Vertical Acceleration - Left Front", 0x80000000, C("ft/sec" SQ, "%2.2f", 0.25),
      C("m/sec" SQ, "%2.2f", 0.8202099737532808)),
    D(0x12E03A2C, "Vertical Acceleration - Right Front", 0x80000000, C("ft/sec" SQ, "%2.2f", 0.25),
      C("m/sec" SQ, "%2.2f", 0.8202099737532808)),
    D(0x12E03A2D, "Vertical Acceleration - Rear", 0x80000000, C("ft/sec" SQ, "%2.2f", 0.25),
      C("m/sec" SQ, "%2.2f", 0.8202099737532808)),
    D(0x12E03A2E, "Lateral Acceleration - Front", 0x80000000, C("ft/sec" SQ, "%2.2f", 0.25),
      C("m/sec" SQ, "%2.2f", 0.8202099737532808)),
    D(0x12E0168E, "Fuel Rail Temperature", 0xC0000000, kTwiceF("%3.0f"), C(DEG "C", "%3.0f", 3.6, 1, 1, 32)),
    D(0x12E01690, "Fuel Rail Temperature", 0xC0000000, kTwiceF("%3.0f"), C(DEG "C", "%3.0f", 3.6, 1, 1, 32)),
    D(0x12E016A8, "Second Air Charge Temperature Sensor Input", 0x80000000, C(DEG "F", "%3.0f"),
      C(DEG "C", "%3.0f", 1.8, 1, 1, 32)),
};

#undef DEG
#undef SQ
#undef CUBE

// Taken from the table itself so that g_words and the loop in find keep its length.
constexpr size_t kCount = sizeof kTable / sizeof kTable[0];
// Stops the build when a row is added or dropped by accident; a deliberate change to the table has
// to update the number as well.
static_assert(kCount == 282, "the first range holds 282 codes");

// Entries that share one category word with another: {member, owner}.
constexpr int32_t kSharedWords[][2] = {
    {0x12E01165, 0x12E0000C},
    {0x12E03202, 0x12E03201},
    {0x12E011C1, 0x12E0000D},
};

// One category word for each table row, at the same index, zero until a decode hands it to the
// record writer by reference. The words outlive a single decode and are cleared together by
// resetFamily2Mode22AWords. The slots of the member codes in kSharedWords stay unused, because
// wordOf sends those codes to their owner's slot.
uint32_t g_words[kCount] = {};

// Gives the row index of a code, or -1 when this range does not hold it. The caller must test for
// -1 before using the result as an index.
int find(ParameterCode code) {
    for (size_t i = 0; i < kCount; ++i)
        if (kTable[i].code == code) return static_cast<int>(i);
    // DecodeFamily2Mode22 takes this as the sign to hand the code to the second range.
    return -1;
}

// Picks the category word a decode works on; index must be the row of code. Codes listed as
// members get their owner's word, so 0x12E011C1 and 0x12E0000D use the same one. The result is a
// reference into g_words, so what the record writer does to it is kept for the next decode.
uint32_t& wordOf(ParameterCode code, int index) {
    // The owner's index is used without a test, so each owner in kSharedWords has to be a row of
    // kTable. The redirection is a single step: an owner that was itself listed as a member would
    // not be followed further.
    for (const auto& s : kSharedWords)
        if (s[0] == code) return g_words[find(s[1])];
    // Codes without a shared word use the slot of their own row, which saves a second search.
    return g_words[index];
}

// A real cut toward zero into 0 .. 4294967295 (NaN gives 0).
uint32_t toUnsigned32(double v) {
    // Written as a negated comparison because every comparison with NaN is false; testing v <= 0.0
    // instead would let NaN through to the cast.
    if (!(v > 0.0)) return 0;
    // Converting a double that does not fit the target type is undefined behaviour, so large
    // values are clamped first. The limit itself is exact in a double.
    if (v >= 4294967295.0) return 4294967295u;
    // Here v lies above 0 and below the limit, so the cast is defined and drops the fraction: 3.9
    // becomes 3.
    return static_cast<uint32_t>(v);
}

// Maps a position number, already halved from the raw value, to its state text. The texts are
// literals with static lifetime, so the caller need not copy or free them.
const char* prndlText(int32_t position) {
    switch (position) {
    case 1: return "Low";
    case 2: return "2nd";
    case 4: return "Drive";
    case 5: return "Neutral";
    case 6: return "Reverse";
    case 7: return "PARK";
    // Positions 0 and 3 and everything outside 1 to 7 have no text. The null return must be tested
    // before a string is built from it; the caller falls back to the number.
    default: return nullptr;
    }
}

// Formats in capital hex digits, padded on the left with spaces rather than zeros to at least four
// characters: 0x1A gives two spaces and then 1A. A value above 0xFFFF prints all its digits, at
// most eight, which fits the buffer with its terminator.
std::string hex4(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4X", static_cast<unsigned>(v));
    return buf;
}

}  // namespace

// Decodes one code: finds its row, requests the identifier, applies the row's handler or plain
// conversion and writes one record. Codes outside this table go to the second range with their
// arguments unchanged. A non-zero units value selects the English conversion. With scaleOnly
// non-zero, the handlers that read a reply byte keep the raw value instead, so a given number can
// be run through the same scaling.
int32_t DecodeFamily2Mode22(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly, float raw) {
    const int index = find(code);
    // The test has to come before kTable is indexed, since a missing code has index -1. The same
    // failure counter travels along, so a scan over both ranges keeps a single tally.
    if (index < 0) return DecodeFamily2Mode22Continued(code, units, failureCounter, scaleOnly, raw);
    const Family2Mode22Entry& e = kTable[index];

    // Zero-filled so that a byte the request does not write reads as 0. The handlers below read
    // positions 7 and 8, so the buffer must not shrink below nine bytes.
    uint8_t reply[15] = {};
    // The identifier is the low half of the code, sent as high byte and low byte: 0x12E01156 gives
    // 0x11 and 0x56. The upper half merely tells the table rows apart and does not reach the
    // request.
    const int32_t result = link::RequestFamily2Mode22(static_cast<uint8_t>((code >> 8) & 0xFF),
                                                          static_cast<uint8_t>(code & 0xFF), reply, scaleOnly, raw);
    // A failed request adds one to the counter and returns its status unchanged. No record is
    // written, the category word is left alone and the decode is not counted.
    if (result != kxcommon::DecodeOk) {
        ++failureCounter;
        return result;
    }
    // Counted before the switch because some handlers return from inside it; placed after the
    // switch, their decodes would be missed.
    countDecodes(1);

    // Must stay a reference: a copy would lose any change the record writer makes to the word once
    // this call ends.
    uint32_t& word = wordOf(code, index);
    const Family2Conversion& conv = family2::conversionFor(e, units);
    // Kept apart from raw so that a handler can correct the number that is converted while the
    // record still shows the raw one. It is taken after the request and in double precision, as
    // the conversion expects.
    double value = raw;

    // The handlers fall into two groups. Those that produce a text of their own write their record
    // and return; the others adjust value, and some also raw, then break to the common conversion
    // below.
    switch (e.special) {
    case Prndl: {
        // Raw values count in half positions: raw 8 gives position 4, shown as Drive, and raw 14
        // gives 7, shown as PARK.
        const int32_t position = params::truncToInt32(static_cast<double>(raw) * 0.5);
        // Null here means a position without a name; raw 6, for instance, gives position 3, which
        // is shown as the number 3. The string declared below hides the outer double called value
        // inside this case.
        const char* text = prndlText(position);
        // Positions without a state text show the position number rather than
        // the text of whichever record was made before.
        const std::string value = text ? std::string(text) : params::formatInt(position);
        writeEntryRecord(code, word, e.mask, e.name, raw, conv.unit, value);
        // This return skips noteEngineCode, as do the other two early returns. Nothing is lost,
        // because the rows with these handlers carry EngineMark::None; an engine speed or torque
        // row would have to take the path that breaks out of the switch.
        return kxcommon::DecodeOk;
    }
    // Zero is the single raw value that selects the first text; any other value, fractions
    // included, selects the second. The row's format string is empty and is not used here.
    case ThrottleMode:
        writeEntryRecord(code, word, e.mask, e.name, raw, conv.unit,
                         raw == 0.0f ? "Wide Open Throttle" : "Closed Throttle");
        return kxcommon::DecodeOk;
    // The raw column is given as text too, so it shows the same hex digits as the value instead of
    // a decimal number: raw 65535 appears as FFFF in both.
    case FlashHex: {
        const std::string text = hex4(toUnsigned32(raw));
        // Uses the writer that takes the raw value as a string; writeEntryRecord is handed the
        // number itself and could not carry the hex form.
        writeEntryRecordRawText(code, word, e.mask, e.name, text, conv.unit, text);
        return kxcommon::DecodeOk;
    }
    // The measured value is a single reply byte, so raw itself is replaced and the record shows
    // that byte. For the Lambda rows a byte of 100 gives (-100 + 128) * 0.78125, shown as
    // 21.87500; for the accelerator pedal 255 gives 100.
    case ReplyByte7:
        // The reply byte is taken for a real request alone; in scale-only use the raw value
        // already holds the number to convert and must not be overwritten.
        if (scaleOnly == 0) raw = reply[7];
        // Needed because value was copied from raw before the switch and would otherwise still
        // hold the earlier number.
        value = raw;
        break;
    // Reads the byte as a signed correction. A byte of 200 becomes -56, and with the factor
    // 100/255 shows as -21.96 percent, while the record's raw column keeps 200.
    case ReplyByte8Signed:
        if (scaleOnly == 0) raw = reply[8];
        value = raw;
        // The sign is applied to value and not to raw. The test also runs in scale-only use, so a
        // supplied 200 is treated in the same way as a received one.
        if (value >= 128.0) value -= 256.0;
        break;
    // Converts the distance from 65536 for readings in the upper half of the range, so they show
    // as small positive voltages: raw 65024 folds to 512, and 512/1024 is 0.50. A reading of
    // exactly 32767 is left as it is.
    case FoldAbove32767:
        if (value > 32767.0) value = 65536.0 - value;
        break;
    // Drops a fraction and raises negative values to zero before the scaling, while raw is
    // recorded as it was. For Gage Volts a raw 40960 gives 40960/2048 - 16, shown as 4.00; a
    // negative raw counts as 0 and gives -16.00.
    case WholeNumber:
        value = toUnsigned32(raw);
        break;
    // Plain rows and the adaptive table rows both come here with value equal to raw. The latter
    // have no factors and the format "%.0f", so the common path prints the raw number itself.
    default:
        break;
    }

    // The common end of plain rows and adjusting handlers: value goes through the factors, offset
    // and scale of the chosen unit set, and the result is put into that set's format. The raw
    // column gets raw, which differs from the converted input wherever a handler changed value
    // alone.
    writeEntryRecord(code, word, e.mask, e.name, raw, conv.unit, valueText(conv.format, family2::convert(conv, value)));
    // Reached after the record is written and just for successful decodes. Most rows pass
    // EngineMark::None; the two engine speed codes pass Speed and Net Engine Torque passes Torque.
    params::noteEngineCode(e.engine, code);
    return kxcommon::DecodeOk;
}

// Puts each category word back to its starting zero. Codes that share a word are reset together,
// because clearing the owner's slot covers its member as well.
void resetFamily2Mode22AWords() {
    // The loop variable has to be a reference; by value, the zeros would go into copies and the
    // array would keep its contents.
    for (uint32_t& w : g_words) w = 0;
}

}  // namespace quorin::tables
