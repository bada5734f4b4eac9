// The second range of the family 2 service $22 table: battery and traction
// system, restraints, cluster, climate control, body and module data. Every
// row requests the identifier in the low 16 bits of its code through
// RequestFamily2Mode22 and converts the raw value by its conversion; two kinds
// of rows print their value their own way (hexadecimal identifiers and
// addresses, and the battery module drive time read from the reply itself).
#include <cinttypes>
#include <cstdio>
#include <string>

#include "quorin/link/requests.h"
#include "quorin/params/format.h"
#include "quorin/tables/decoders.h"
#include "quorin/tables/entry.h"
#include "quorin/tables/family2_mode22.h"

namespace quorin::tables {

namespace {

using family2::Family2Conversion;
using family2::Family2Mode22Entry;

// Row handlers of this range.
enum : uint8_t { kPlainRow = 0, kHexValue = 1, kDriveTime = 2 };

// Constants written as float are held in single precision, as the table holds
// them; the others are doubles.
#define SP(x) static_cast<double>(x##f)

// Conversions shared by both unit systems.
constexpr Family2Conversion k1{"%", "%3.0f"};
// The factor is 100/65535, so a full 16-bit raw value of 65535 comes out at 100 percent. k3 scales
// the same way and differs only in its decimals: raw 32768 shows as 50 here and as 50.00 there.
constexpr Family2Conversion k2{"%", "%3.0f", SP(0.0015259022)};
constexpr Family2Conversion k3{"%", "%3.2f", SP(0.0015259022)};
// One raw step is 0.4 percent, given here as 0.004 per step of a tenth of that scale's hundred, so
// raw 25000 comes out at 100.
constexpr Family2Conversion k4{"%", "%3.0f", SP(0.004)};
// The factor is 100/255, which spreads one full byte over 0 to 100 percent: raw 255 gives 100 and
// raw 128 gives 50.2, shown as 50.
constexpr Family2Conversion k5{"%", "%3.0f", SP(0.39215687)};
// The factor is 100/63, so the largest 6-bit raw value, 63, comes out at 100 percent.
constexpr Family2Conversion k6{"%", "%3.0f", SP(1.5873016)};
// The first two numbers multiply each other: 100 x 1/65535 is the scale of k3 held as two factors.
// Raw 32768 shows as 50.00.
constexpr Family2Conversion k7{"%", "%2.2f", 100.0, SP(0.000015259022)};
// The same two-factor form for one byte, 100 x 1/255, so raw 255 gives 100.
constexpr Family2Conversion k8{"%", "%3.0f", 100.0, SP(0.003921569)};
// The last number is added after the scaling, so raw 25 shows as 0 and raw 0 as -25. The fields
// are positional, which is why the factors of 1.0 have to be written out to reach it.
constexpr Family2Conversion k9{"%", "%3.0f", 1.0, 1.0, 1.0, -25.0};
constexpr Family2Conversion k10{"Amps", "%2.1f", 0.25};
// The product of the factors is 100/32767, so raw 32767 shows as 100.00 Amps. k12 is ten times as
// coarse: the same raw value shows as 1000.00.
constexpr Family2Conversion k11{"Amps", "%3.2f", 100.0, SP(0.00003051851)};
constexpr Family2Conversion k12{"Amps", "%3.2f", 1000.0, SP(0.00003051851)};
// Each raw step stands for 16 blocks, so raw 4 shows as 64.
constexpr Family2Conversion k13{"Blocks", "%4.0f", 16.0};
constexpr Family2Conversion k14{"Count", "%3.0f"};
constexpr Family2Conversion k15{"Counts", "%3.0f"};
// Differs from k15 only in the minimum width, five places instead of three. The width pads short
// numbers and does not cut long ones.
constexpr Family2Conversion k16{"Counts", "%5.0f"};
// The factor is 1/64, which a double holds exactly: raw 64 shows as 1.00 and raw 96 as 1.50.
constexpr Family2Conversion k17{"Counts", "%4.2f", 0.015625};
constexpr Family2Conversion k18{"Counts", "%4.2f", SP(0.04)};
constexpr Family2Conversion k19{"Counts", "%2.1f", SP(0.1)};
constexpr Family2Conversion k20{"Counts", "%3.1f", 0.5};
// The empty format has no place for a number, so a row that uses this conversion must also carry
// kHexValue. Without it the row would take the default branch of the decoder, which prints through
// this format.
constexpr Family2Conversion k21{"HEX", ""};  // printed by the hexadecimal handler
constexpr Family2Conversion k22{"Hours", "%5.0f"};
constexpr Family2Conversion k23{"in HEX", "%3.0f"};
constexpr Family2Conversion k24{"KOhms", "%3.2f", SP(0.01)};
constexpr Family2Conversion k25{"ms", "%3.0f"};
constexpr Family2Conversion k26{"MTU", "%3.0f"};
constexpr Family2Conversion k27{"Ohms", "%3.2f", SP(0.01)};
constexpr Family2Conversion k28{"Ohms", "%2.1f", SP(0.1)};
constexpr Family2Conversion k29{"Ohms", "%4.2f", SP(0.1)};
constexpr Family2Conversion k30{"Ohms", "%2.2f", SP(0.33333334)};
// k31 to k34 count in steps of 10 Ohms from a negative start, so zero Ohms falls at raw 10, 36, 51
// and 75 in turn. A raw value below that point comes out negative: raw 8 gives -20 here.
constexpr Family2Conversion k31{"Ohms", "%4.0f", 10.0, 1.0, 1.0, -100.0};
constexpr Family2Conversion k32{"Ohms", "%5.0f", 10.0, 1.0, 1.0, -360.0};
constexpr Family2Conversion k33{"Ohms", "%4.0f", 10.0, 1.0, 1.0, -510.0};
constexpr Family2Conversion k34{"Ohms", "%4.0f", 10.0, 1.0, 1.0, -750.0};
// The product is 1000000/65535, so raw 65535 comes out at one million Ohms. That is longer than
// the width of 4 in the format, which is only a minimum.
constexpr Family2Conversion k35{"Ohms", "%4.2f", 1000000.0, SP(0.000015259022)};
constexpr Family2Conversion k36{"RPM", "%5.0f"};
// The raw value counts quarter revolutions per minute, hence the two decimals: raw 3001 shows as
// 750.25.
constexpr Family2Conversion k37{"RPM", "%5.2f", 0.25};
constexpr Family2Conversion k38{"Sec", "%4.0f", 10.0};
constexpr Family2Conversion k39{"Volts", "%2.0f"};
constexpr Family2Conversion k40{"Volts", "%2.1f", SP(0.002)};
constexpr Family2Conversion k41{"Volts", "%2.1f", SP(0.01)};
// The factor is 5/255, so a full byte of 255 shows as 5.0 Volts.
constexpr Family2Conversion k42{"Volts", "%1.1f", SP(0.019607844)};
constexpr Family2Conversion k43{"Volts", "%1.2f", SP(0.02)};
// k44 and k45 both count sixteenths of a Volt and differ in decimals: raw 201 is 12.5625, shown as
// 12.6 here and as 12.56 there.
constexpr Family2Conversion k44{"Volts", "%2.1f", 0.0625};
constexpr Family2Conversion k45{"Volts", "%2.2f", 0.0625};
constexpr Family2Conversion k46{"Volts", "%2.1f", 0.0812};
constexpr Family2Conversion k47{"Volts", "%2.2f", 0.08968609865470852};
constexpr Family2Conversion k48{"Volts", "%2.1f", 0.09832841691248771};
// k49 and k50 both count tenths of a Volt, but this one rounds to whole Volts: raw 126 shows as 13
// here and as 12.6 there.
constexpr Family2Conversion k49{"Volts", "%2.0f", SP(0.1)};
constexpr Family2Conversion k50{"Volts", "%2.1f", SP(0.1)};
// The factor is 35/255, so raw 255 shows as 35.0 Volts.
constexpr Family2Conversion k51{"Volts", "%2.1f", SP(0.13725491)};
// The two factors make 0.004 Volts per raw step, so raw 1000 shows as 4.00.
constexpr Family2Conversion k52{"Volts", "%3.2f", 4.0, SP(0.001)};

// English and metric pairs.
constexpr Family2Conversion k53e{"Gallons", "%5.1f", SP(0.000020833333)};
// Both halves of a pair scale the same raw value, so a change to one factor needs the matching
// change in the other. Here raw 480000 is 10.0 gallons and 37.85 liters, which rounds to 38.
constexpr Family2Conversion k53m{"Liters", "%6.0f", 0.0000788627454999448};
constexpr Family2Conversion k54e{"Gallons", "%3.1f", SP(0.2)};
// The raw value counts fifths of a gallon: raw 50 is 10.0 gallons or 38 liters.
constexpr Family2Conversion k54m{"Liters", "%3.0f", 0.7570823568004253};
constexpr Family2Conversion k55e{"InHg", "%4.1f", 0.029529987507992284};
// The raw value counts tenths of a kPa: raw 1013 is 101.3 kPaA or 29.9 InHg. The k56 pair takes
// whole kPa, so its InHg factor is ten times as large.
constexpr Family2Conversion k55m{"kPaA", "%4.1f", SP(0.1)};
constexpr Family2Conversion k56e{"InHg", "%5.1f", 0.29529987507992284};
constexpr Family2Conversion k56m{"kPaA", "%5.0f"};
constexpr Family2Conversion k57e{"Mi", "%0.4f", SP(0.000125)};
// The raw value counts 1/8000 of a mile: raw 8000 is 1.0000 Mi or 1.6093 km.
constexpr Family2Conversion k57m{"km", "%0.4f", 0.00020116799999994622};
constexpr Family2Conversion k58e{"Mi", "%7.1f", SP(0.002)};
// The raw value counts 1/500 of a mile: raw 500 is 1.0 Mi or 1.6 km. The k59 pair has the same
// units and formats but counts tenths of a kilometer, so the two pairs cannot be exchanged.
constexpr Family2Conversion k58m{"km", "%7.1f", 0.0032186879999965496};
constexpr Family2Conversion k59e{"Mi", "%7.1f", 0.06213711922373339};
// Here the metric side is the plain one: raw 1000 is 100.0 km or 62.1 Mi.
constexpr Family2Conversion k59m{"km", "%7.1f", SP(0.1)};
constexpr Family2Conversion k60e{"MPH", "%3.0f"};
constexpr Family2Conversion k60m{"Km/Hr", "%3.0f", 1.609344};
constexpr Family2Conversion k61e{"MPH", "%3.0f", 0.0078125};
// The raw value counts 1/128 MPH: raw 7680 is 60 MPH or 96.56 Km/Hr, shown as 97.
constexpr Family2Conversion k61m{"Km/Hr", "%3.0f", 0.012572999999996639};
constexpr Family2Conversion k62e{"uGal", "%5.0f", 2.64172052358};
constexpr Family2Conversion k62m{"uL/Sec", "%6.0f", 10.0};
constexpr Family2Conversion k63e{"\xB0" "F", "%4.0f", 0.25};
// The raw value counts quarter degrees Fahrenheit, so Celsius is (raw x 0.25 - 32) / 1.8,
// multiplied out into one factor and one offset: raw 848 is 212 F or 100 C. The degree sign stands
// in a string literal of its own because F and C are hexadecimal digits and would otherwise be
// read as part of the \xB0 escape.
constexpr Family2Conversion k63m{"\xB0" "C", "%4.0f", 0.1388888888888889, 1.0, 1.0, -17.7777778};
// The two external temperature sensors: raw x 0.5 - 40 degrees Celsius, and
// the same temperature in Fahrenheit, (raw x 0.5 - 40) x 1.8 + 32.
constexpr Family2Conversion k64e{"\xB0" "F", "%2.1f", 0.5, 1.8, 1.0, -40.0};
// The offset is added after both factors, so it has to be in the unit shown. It is -40 on both
// sides because -40 x 1.8 + 32 is again -40. Raw 124 gives 22.0 C and 71.6 F.
constexpr Family2Conversion k64m{"\xB0" "C", "%2.1f", 0.5, 1.0, 1.0, -40.0};
// The coolant temperature display: raw x 0.5 - 30 degrees Celsius, and the
// same temperature in Fahrenheit, (raw x 0.5 - 30) x 1.8 + 32.
constexpr Family2Conversion k65e{"\xB0" "F", "%3.0f", 0.5, 1.8, 1.0, -22.0};
// The Fahrenheit offset of -22 is this -30 carried over: -30 x 1.8 + 32. Raw 240 gives 90 C and
// 194 F.
constexpr Family2Conversion k65m{"\xB0" "C", "%3.0f", 0.5, 1.0, 1.0, -30.0};
// One raw step is one degree Celsius, starting at -40, where both scales meet: raw 61 is 21 C or
// 69.8 F, shown as 70. k67 has the same numbers with a minimum width of three places.
constexpr Family2Conversion k66e{"\xB0" "F", "%2.0f", 1.8, 1.0, 1.0, -40.0};
constexpr Family2Conversion k66m{"\xB0" "C", "%2.0f", 1.0, 1.0, 1.0, -40.0};
constexpr Family2Conversion k67e{"\xB0" "F", "%3.0f", 1.8, 1.0, 1.0, -40.0};
constexpr Family2Conversion k67m{"\xB0" "C", "%3.0f", 1.0, 1.0, 1.0, -40.0};
// With no Celsius offset the Fahrenheit side keeps the plain 32: raw 0 is 0 C or 32 F, and raw 11
// is 22 C or 71.6 F, shown as 72.
constexpr Family2Conversion k68e{"\xB0" "F", "%2.0f", 3.6, 1.0, 1.0, 32.0};
constexpr Family2Conversion k68m{"\xB0" "C", "%2.0f", 2.0};

// Battery module total drive time: value from the reply, unit "Time".
constexpr Family2Conversion kTime{"Time", ""};

#undef SP

// Grouped by conversion, in code order within each group.
constexpr Family2Mode22Entry kRows[] = {
    // k1
    {0x12E0A514, "Driver's Seat Pedals Rearward/Forward Position", 0x80000000u, k1, k1},
    // k2
    {0x12E0D130, "PWM Duty Cycle #3", 0x80000000u, k2, k2},
    {0x12E0D131, "PWM Duty Cycle #4", 0x80000000u, k2, k2},
    // k3
    {0x12E09933, "Frequency Fuel Pump", 0xC0000000u, k3, k3},
    // k4
    {0x12E0D132, "PWM Duty Cycle #5", 0x80000000u, k4, k4},
    // k5
    {0x12E07126, "Panel Intensity Analog Input", 0x84000000u, k5, k5},
    {0x12E09101, "Cellular Phone Network Signal Strength", 0x80000000u, k5, k5},
    {0x12E09902, "Climate Control Fan Speed Switch Status", 0x84000000u, k5, k5},
    {0x12E09903, "Climate Control Blend Door Position Feedback", 0x84000000u, k5, k5},
    {0x12E0A600, "Driver's Seat Horizontal Position", 0x84000000u, k5, k5},
    {0x12E0A601, "Driver Seat Vertical Position", 0x84000000u, k5, k5},
    {0x12E0A622, "Driver Seat Front Vertical Position", 0x84000000u, k5, k5},
    {0x12E0A623, "Driver Seat Rear Vertical Position", 0x84000000u, k5, k5},
    {0x12E0A624, "Driver Seat Rear Recline Position", 0x84000000u, k5, k5},
    {0x12E0A625, "Driver Seat Lumbar Position", 0x84000000u, k5, k5},
    {0x12E0A626, "Driver Seat Headrest Position", 0x84000000u, k5, k5},
    {0x12E0D110, "8 Bit Variable Output Voltage #1", 0x80000000u, k5, k5},
    {0x12E0D111, "8 Bit Variable Output Voltage #2", 0x80000000u, k5, k5},
    {0x12E0D128, "PWM Duty Cycle #1", 0x80000000u, k5, k5},
    {0x12E0D129, "PWM Duty Cycle #2", 0x80000000u, k5, k5},
    // k6
    {0x12E0D116, "6 Bit Variable Output Voltage #2", 0x80000000u, k6, k6},
    // k7
    {0x12E04923, "Battery Pack State Charge", 0x80000000u, k7, k7},
    {0x12E04924, "Customer State Charge", 0x80000000u, k7, k7},
    // k8
    {0x12E04927, "Set Temperature", 0x80000000u, k8, k8},
    {0x12E06185, "Fuel Level Analog Input Status", 0xC0000000u, k8, k8},
    {0x12E06187, "Fuel Level Analog Input #2 Status", 0xC0000000u, k8, k8},
    {0x12E07123, "Autolamp Analog Input Status", 0x84000000u, k8, k8},
    // k9
    {0x12E0618B, "Fuel Flow Offset", 0xC0000000u, k9, k9},
    // k10
    {0x12E0A152, "Power Window Driver's Motor Current", 0x80000000u, k10, k10},
    {0x12E0A153, "Power Window Passenger's Motor Current", 0x80000000u, k10, k10},
    {0x12E0A154, "Power Window Left Rear Motor Current", 0x80000000u, k10, k10},
    {0x12E0A155, "Power Window Right Rear Motor Current", 0x80000000u, k10, k10},
    {0x12E0A156, "Power Window Decklid/Hatch Motor Current", 0x80000000u, k10, k10},
    {0x12E0A157, "Power Window Sun/Moon Roof Motor Current", 0x80000000u, k10, k10},
    {0x12E0A158, "Upper and Lower Limits Power Window Motor Current", 0x80000000u, k10, k10},
    {0x12E0A162, "Power Window Driver's Peak Motor Current", 0x80000000u, k10, k10},
    {0x12E0A163, "Power Window Passenger's Peak Motor Current", 0x80000000u, k10, k10},
    {0x12E0A164, "Power Window Left Rear Peak Motor Current", 0x80000000u, k10, k10},
    {0x12E0A165, "Power Window Right Rear Peak Motor Current", 0x80000000u, k10, k10},
    {0x12E0A166, "Power Window Decklid/Hatch Peak Motor Current", 0x80000000u, k10, k10},
    {0x12E0A167, "Power Window Sun/Moon Roof Peak Motor Current", 0x80000000u, k10, k10},
    // k11
    {0x12E04929, "Compressor/Motor Current", 0x80000000u, k11, k11},
    // k12
    {0x12E04914, "Auxiliary Current", 0x80000000u, k12, k12},
    {0x12E04915, "Traction Main Current", 0x80000000u, k12, k12},
    // k13
    {0x12E08032, "32 Bit Addressing Command", 0x80000000u, k13, k13},
    // k14
    {0x12E0E114, "Number of Programmed Transmitters", 0x80000000u, k14, k14},
    {0x12E0E116, "Number of Packets Decoded Since last Transmission", 0x80000000u, k14, k14},
    // k15
    {0x12E0590C, "Driver Side Impact Air Bag Resistance", 0x80000000u, k15, k15},
    {0x12E0590D, "Passenger Side Impact Air Bag Resistance", 0x80000000u, k15, k15},
    {0x12E06190, "Fuel Gauge Commanded Position", 0xC0000000u, k15, k15},
    {0x12E06303, "Oil Pressure Switch Control", 0xA0000000u, k15, k15},
    {0x12E08105, "Audio Steering Switch Circuit Resistance", 0x80000000u, k15, k15},
    {0x12E09905, "Climate Control Recirculation Servo Position Status", 0x84000000u, k15, k15},
    {0x12E09906, "Climate Control Floor Servo Position Status", 0x84000000u, k15, k15},
    {0x12E09907, "Climate Control Panel Servo Position Status", 0x84000000u, k15, k15},
    {0x12E09908, "Climate Control Defrost Servo Position Status", 0x84000000u, k15, k15},
    {0x12E09909, "Climate Control Bypass Servo Position Status", 0x84000000u, k15, k15},
    {0x12E0992B, "Sunload Sensor A/D Range", 0x80000000u, k15, k15},
    {0x12E0992C, "Sunload Passenger Sensor A/D Range", 0x80000000u, k15, k15},
    {0x12E09930, "Overheat Sensor", 0x80000000u, k15, k15},
    {0x12E09931, "Control Sensor", 0x80000000u, k15, k15},
    {0x12E09932, "Flame Sensor", 0x80000000u, k15, k15},
    {0x12E0A171, "Power Window Driver's Temperature Sensor", 0x80000000u, k15, k15},
    {0x12E0A172, "Power Window Driver's Motor Current", 0x80000000u, k15, k15},
    {0x12E0A173, "Power Window Passenger's Motor Current", 0x80000000u, k15, k15},
    {0x12E0A174, "Power Window Left Rear Motor Current", 0x80000000u, k15, k15},
    {0x12E0A175, "Power Window Right Rear Motor Current", 0x80000000u, k15, k15},
    {0x12E0A176, "Power Window Decklid/Hatch Motor Current", 0x80000000u, k15, k15},
    {0x12E0A177, "Power Window Sun/Moon Roof Motor Current", 0x80000000u, k15, k15},
    {0x12E0A212, "Cruise Control Switch input Voltage", 0x84000000u, k15, k15},
    {0x12E0A629, "Driver Mirror Position", 0x84000000u, k15, k15},
    {0x12E0A62A, "Passenger Mirror Position", 0x84000000u, k15, k15},
    {0x12E0A630, "Driver Mirror Horizontal Position", 0x84000000u, k15, k15},
    {0x12E0A806, "Power Sliding Door Position Sensor #1", 0x80000000u, k15, k15},
    {0x12E0A807, "Power Sliding Door Position Sensor #2", 0x80000000u, k15, k15},
    {0x12E0C104, "PATS Number of Ignition Key Codes Supported", 0x80000000u, k15, k15},
    // k16
    {0x12E04919, "Battery Module Charge Cycles", 0x80000000u, k16, k16},
    {0x12E0491A, "Battery Module Low Voltage Flags", 0x80000000u, k16, k16},
    {0x12E05908, "Air Bag Monitor Bracket Ground Resistance", 0x80000000u, k16, k16},
    {0x12E05909, "Primary Crash Sensor #1 Ground Resistance", 0x80000000u, k16, k16},
    {0x12E0A159, "Driver's Window Position Hall Sensor", 0x80000000u, k16, k16},
    {0x12E0A15A, "Passenger's Window Position Hall Sensor", 0x80000000u, k16, k16},
    // k17
    {0x12E0A216, "Cruise Control Switch Input Voltage", 0x80000000u, k17, k17},
    // k18
    {0x12E05906, "Driver Side Airbag Resistance", 0x80000000u, k18, k18},
    {0x12E05907, "Passenger Side Airbag Resistance", 0x80000000u, k18, k18},
    {0x12E0590A, "Driver Pretensioner Circuit Resistance", 0x80000000u, k18, k18},
    {0x12E0590B, "Passenger Pretensioner Circuit Resistance", 0x80000000u, k18, k18},
    // k19
    {0x12E05911, "Passenger Air Bag Resistance", 0x80000000u, k19, k19},
    // k20
    {0x12E09110, "Speech Recognition Effectiveness", 0x80000000u, k20, k20},
    // k21
    {0x12E0C130, "Last Dealer ID", 0x80000000u, k21, k21, kHexValue},
    {0x12E0C131, "Unlimited Transponder Security key ID", 0x80000000u, k21, k21, kHexValue},
    {0x12E0E100, "Module User RAM Start Address", 0x80000000u, k21, k21, kHexValue},
    {0x12E0E111, "Last Received Transmitter ID Code (TIC) Value", 0x80000000u, k21, k21, kHexValue},
    {0x12E0E181, "Pointer to Level II Diagnostics", 0x80000000u, k21, k21, kHexValue},
    // k22
    {0x12E06191, "Run Time in Alternate FuelMode", 0xC0000000u, k22, k22},
    {0x12E06192, "Run Time in Gasoline Mode", 0xC0000000u, k22, k22},
    // k23
    {0x12E04930, "ID of Leaking Battery Pack Module", 0x80000000u, k23, k23},
    // k24
    {0x12E0A62C, "Passenger Mirror Position Sensor", 0x84000000u, k24, k24},
    // k25
    {0x12E0A440, "Measurement Time Unit", 0x80000000u, k25, k25},
    // k26
    {0x12E0A140, "Timeout - One Touch Window Motor", 0x80000000u, k26, k26},
    {0x12E0A441, "Windshield Wiper Park to Park Time", 0x80000000u, k26, k26},
    // k27
    {0x12E05900, "Driver Side Airbag Resistance", 0x80000000u, k27, k27},
    {0x12E05901, "Passenger Side Airbag Resistance", 0x80000000u, k27, k27},
    {0x12E05902, "Air Bag Monitor Bracket Ground Resistance", 0x80000000u, k27, k27},
    {0x12E05903, "Primary Crash Sensor #1 Ground Resistance", 0x80000000u, k27, k27},
    {0x12E05904, "Primary Crash Sensor #2 Ground Resistance", 0x80000000u, k27, k27},
    {0x12E05943, "Driver Side Pretensioner Circuit Resistance", 0x80000000u, k27, k27},
    {0x12E05944, "Passenger Side Pretensioner Circuit Resistance", 0x80000000u, k27, k27},
    // k28
    {0x12E05910, "Driver Air Bag Resistance", 0x80000000u, k28, k28},
    {0x12E05914, "Driver Pretensioner Circuit Resistance", 0x80000000u, k28, k28},
    {0x12E05915, "Passenger Pretensioner Circuit Resistance", 0x80000000u, k28, k28},
    {0x12E05945, "Driver Airbag Loop #2 Resistance", 0x80000000u, k28, k28},
    {0x12E05946, "Passenger Airbag Loop #2 Resistance", 0x80000000u, k28, k28},
    // k29
    {0x12E05916, "Driver Side Airbag Resistance", 0x80000000u, k29, k29},
    {0x12E05917, "Passenger Side Airbag Resistance", 0x80000000u, k29, k29},
    // k30
    {0x12E06302, "Low Oil Pressure Sender", 0xA0000000u, k30, k30},
    // k31
    {0x12E05913, "Primary Crash Sensor #1 Ground Resistance", 0x80000000u, k31, k31},
    // k32
    {0x12E05912, "Air Bag Monitor Bracket Ground Resistance", 0x80000000u, k32, k32},
    // k33
    {0x12E05918, "Driver Buckle Resistance", 0x80000000u, k33, k33},
    {0x12E05919, "Passenger Side Airbag Resistance", 0x80000000u, k33, k33},
    // k34
    {0x12E0591A, "Airbag Bracket Ground Bracket Resistance", 0x80000000u, k34, k34},
    {0x12E0591B, "Airbag Bracket Ground Bracket Resistance", 0x80000000u, k34, k34},
    // k35
    {0x12E04931, "Parallel Combination of Bus Leakage Resistance", 0x80000000u, k35, k35},
    // k36
    {0x12E04928, "Compressor/Motor Speed", 0x84000000u, k36, k36},
    // k37
    {0x12E0A215, "Desired Engine RPM", 0x81000000u, k37, k37},
    // k38
    {0x12E07125, "Autolamp Delay Time", 0x84000000u, k38, k38},
    // k39
    {0x12E0D108, "System Battery Voltage #5", 0x80000000u, k39, k39},
    // k40
    {0x12E04920, "Auxiliary Sensor Voltage", 0x80000000u, k40, k40},
    {0x12E04921, "Main Sensor Voltage", 0x80000000u, k40, k40},
    // k41
    {0x12E0491D, "Accelerator Position Sensor 1 Voltage", 0x80000000u, k41, k41},
    {0x12E0491E, "Accelerator Position Sensor 2 Voltage", 0x80000000u, k41, k41},
    {0x12E0491F, "Accelerator Position Sensor 3 Voltage", 0x80000000u, k41, k41},
    // k42
    {0x12E0D10A, "External Crash Sensor Test Voltage", 0x80000000u, k42, k42},
    // k43
    {0x12E0591C, "Vehicle ID Voltage #1", 0x80000000u, k43, k43},
    {0x12E0591D, "Vehicle ID Voltage #2", 0x80000000u, k43, k43},
    {0x12E0591E, "Vehicle ID Voltage #3", 0x80000000u, k43, k43},
    // k44
    {0x12E0D105, "System Battery Voltage Value #3", 0x80000000u, k44, k44},
    // k45
    {0x12E09112, "Cellular Phone Microphone Sense Voltage", 0x80000000u, k45, k45},
    // k46
    {0x12E0D10B, "Ignition Voltage", 0x80000000u, k46, k46},
    // k47
    {0x12E0D107, "System Battery Voltage #4", 0x80000000u, k47, k47},
    // k48
    {0x12E0D104, "System Battery Voltage Value #2", 0x80000000u, k48, k48},
    // k49
    {0x12E0D109, "Referance Voltage", 0x80000000u, k49, k49},
    // k50
    {0x12E0492B, "Blower Fan Sense Voltage", 0x80000000u, k50, k50},
    {0x12E0D102, "System Battery Voltage Value #1", 0x80000000u, k50, k50},
    // k51
    {0x12E0D103, "Internal Backup Power Supply Voltage Value", 0x80000000u, k51, k51},
    // k52
    {0x12E0618F, "Cluster Fuel Gauge Drive Signal", 0xC0000000u, k52, k52},
    // k53
    {0x12E06189, "Fuel Usage", 0xC0000000u, k53e, k53m},
    // k54
    {0x12E06188, "Fuel Level Analog Input #3 Status", 0xC0000000u, k54e, k54m},
    // k55
    {0x12E0492A, "Vacuum Pressure", 0x80000000u, k55e, k55m},
    // k56
    {0x12E0492C, "A/C Pressure", 0xC0000000u, k56e, k56m},
    // k57
    {0x12E06184, "Odometer Rolling Count", 0xA4000000u, k57e, k57m},
    // k58
    {0x12E06182, "Odometer", 0xA4000000u, k58e, k58m},
    {0x12E06183, "Trip Odometer", 0xA4000000u, k58e, k58m},
    // k59
    {0x12E06180, "Odometer", 0xA4000000u, k59e, k59m},
    {0x12E06181, "Trip Odometer", 0xA4000000u, k59e, k59m},
    // k60
    {0x12E0D106, "Vehicle Speed Low Resolution", 0xA0000000u, k60e, k60m},
    // k61
    {0x12E0A210, "Vehicle Speed Setting", 0x84000000u, k61e, k61m},
    // k62
    {0x12E0618A, "Fuel Flow", 0xC0000000u, k62e, k62m},
    // k63
    {0x12E0618D, "Temperature Sensor Input #1", 0x80000000u, k63e, k63m},
    {0x12E0618E, "Temperature Sensor Input #2", 0x80000000u, k63e, k63m},
    // k64
    {0x12E09923, "External Temperature Sensor Filtered Data", 0x80000000u, k64e, k64m},
    {0x12E09924, "External Temperature Sensor Unfiltered Data", 0x80000000u, k64e, k64m},
    // k65
    {0x12E0618C, "Engine Coolant Temperature Display", 0xA0000000u, k65e, k65m},
    // k66
    {0x12E09927, "Interior Actual Temperature #2", 0x80000000u, k66e, k66m},
    // k67
    {0x12E04926, "Coolant Temperature", 0xA0000000u, k67e, k67m},
    {0x12E0492D, "A/C Compressor Temperature", 0x84000000u, k67e, k67m},
    {0x12E0990B, "A/C Driver Heater Sensor", 0x84000000u, k67e, k67m},
    {0x12E0990C, "A/C Passenger Heater Sensor", 0x84000000u, k67e, k67m},
    {0x12E0990F, "Climate Control Heater Coolant Temperature Sensor", 0x84000000u, k67e, k67m},
    {0x12E09928, "External Temperature Sensor Filtered Data #2", 0x80000000u, k67e, k67m},
    {0x12E09929, "External Temperature Sensor Unfiltered Data #2", 0x80000000u, k67e, k67m},
    {0x12E0992A, "External Temperature Sensor Filtered Data #3", 0x80000000u, k67e, k67m},
    // k68
    {0x12E09912, "Sun Load Temperature", 0xA0000000u, k68e, k68m},
    {0x12E09920, "Exterior Temperature", 0xA0000000u, k68e, k68m},
    {0x12E09921, "Interior Set Temperature", 0xA0000000u, k68e, k68m},
    {0x12E09922, "Interior Actual Temperature", 0xA0000000u, k68e, k68m},
    // drive time in days, hours, minutes and seconds
    {0x12E04922, "Bat Mod Total Dr Time", 0x80000000u, kTime, kTime, kDriveTime},
};

// Taken from the table itself, so the search and the array of category words have the same length
// as the rows.
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
// Stops the build when a row is added or dropped until the number here is changed too, so the
// table cannot grow or shrink unnoticed.
static_assert(kRowCount == 177);

// One category word per row, zero at load, never cleared.
uint32_t g_words[kRowCount] = {};

// Walks the table from the start, because the rows are sorted by code only within each conversion
// group and a binary search over the whole table would miss some. On a match it sets index, which
// also selects the row's word in g_words; on a miss it returns null and leaves index as it was.
const Family2Mode22Entry* findRow(ParameterCode code, size_t& index) {
    for (size_t i = 0; i < kRowCount; ++i) {
        // The whole code is compared, not just the identifier in its low 16 bits, so a code with
        // the same identifier under another upper half does not match.
        if (kRows[i].code == code) {
            index = i;
            return &kRows[i];
        }
    }
    return nullptr;
}

// Hexadecimal digits of the raw value cut to a whole number (uppercase, no
// prefix); a raw value beyond 32 bits, only possible when scaling a given
// value, saturates.
std::string hexText(float raw) {
    // A double holds both a float and the limit 4294967295 exactly. A float would round that limit
    // up to 4294967296, which no longer fits 32 bits.
    const double v = static_cast<double>(raw);
    // Only a NaN differs from itself. It has to leave here, since converting it to an integer
    // below would be undefined.
    if (!(v == v)) return "0";
    // Values between -1 and 0 are cut to zero, so they do not count as negative; otherwise -0.5
    // would print as -0. Raw -26 prints as -1A.
    const bool negative = v <= -1.0;
    double m = negative ? -v : v;
    // Must come before the cast, because converting a double outside the range of uint32_t is
    // undefined. Infinity ends up here too and prints as FFFFFFFF.
    if (m > 4294967295.0) m = 4294967295.0;
    // The longest text is a minus sign and eight digits, nine characters and the closing zero.
    char buf[16];
    // The cast drops the fraction rather than rounding it: 255.9 prints as FF.
    std::snprintf(buf, sizeof buf, "%s%" PRIX32, negative ? "-" : "", static_cast<uint32_t>(m));
    return buf;
}

// A count of seconds as days, hours, minutes and seconds "%4u:%4u:%02u:%02u";
// no time (zero or a negative count) shows as zero.
std::string driveTimeText(int32_t seconds) {
    // The sign is dealt with before the cast, since -1 turned straight into an unsigned number
    // would show as more than 49000 days.
    const uint32_t s = seconds > 0 ? static_cast<uint32_t>(seconds) : 0u;
    // The largest count, 2147483647, is 24855 days, 3 hours, 14 minutes and 7 seconds. Its days
    // overrun the width of 4 by one place, giving 16 characters, which still fit.
    char buf[24];
    // Each remainder removes the larger units before the division. For 93784 seconds: 1 day leaves
    // 7384, which is 2 hours, 3 minutes and 4 seconds, printed as "   1:   2:03:04". Days and
    // hours are padded with blanks, minutes and seconds with zeros.
    std::snprintf(buf, sizeof buf, "%4u:%4u:%02u:%02u", s / 86400u, (s % 86400u) / 3600u, (s % 3600u) / 60u,
                  s % 60u);
    return buf;
}

}  // namespace

// Looks up the row, makes the request, then writes one record in the way the row asks for. A
// nonzero scaleOnly means that raw comes in as a value to be scaled. failureCounter goes up only
// when the request fails, not for a code that is not in this table. raw is the function's own
// copy, so the caller's variable stays unchanged.
int32_t DecodeFamily2Mode22Continued(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly,
                                     float raw) {
    size_t index = 0;
    const Family2Mode22Entry* row = findRow(code, index);
    // Leaves before any request is made, so an unknown code touches neither the counters nor the
    // category words.
    if (!row) return kxcommon::DecodeNotSupported;

    // Zeroed so that bytes the request does not fill read as 0. The drive time branch reads as far
    // as index 10.
    uint8_t reply[15] = {};
    // For code 0x12E04922 the identifier is 0x4922, passed on as the bytes 0x49 and 0x22.
    const uint32_t id = static_cast<uint32_t>(code) & 0xFFFF;
    const int32_t result = link::RequestFamily2Mode22(static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
                                                          reply, scaleOnly, raw);
    // The result of a failed request goes back unchanged, and no record is written for it.
    if (result != kxcommon::DecodeOk) {
        ++failureCounter;
        return result;
    }
    // Reached only after a successful request, so failures and unknown codes are not counted as
    // decodes.
    countDecodes(1);

    // Rows that name the same conversion twice look alike in both unit systems; only the rows with
    // an e and m pair depend on units.
    const Family2Conversion& conv = family2::conversionFor(*row, units);
    switch (row->special) {
    // The braces keep seconds local, as a jump to a later case may not skip its initialization.
    // Each of the top three bytes is widened to unsigned before its shift, so a set top bit does
    // not overflow a signed int. Bytes 00 01 6E 58 give 93784 seconds; FF FF FF FF gives -1, which
    // shows as zero time.
    case kDriveTime: {
        // Reply bytes 7 to 10: a signed count of seconds, most significant
        // first. Scaling a given value takes that value as the count.
        const int32_t seconds =
            scaleOnly != 0 ? params::truncToInt32(raw)
                           : static_cast<int32_t>(static_cast<uint32_t>(reply[7]) << 24 |
                                                  static_cast<uint32_t>(reply[8]) << 16 |
                                                  static_cast<uint32_t>(reply[9]) << 8 | reply[10]);
        // The count comes from the reply bytes and not from raw, so a "." is passed as the raw
        // text. The conversion supplies only the unit here, and its empty format is not used.
        writeEntryRecordRawText(code, g_words[index], row->mask, row->name, ".", conv.unit, driveTimeText(seconds));
        break;
    }
    case kHexValue:
        // The digits are made from raw itself: the factors of the conversion are not applied, and
        // only its unit is taken.
        writeEntryRecord(code, g_words[index], row->mask, row->name, raw, conv.unit, hexText(raw));
        break;
    default:
        // The record gets both the raw value and its converted text. With the metric half of k64,
        // raw 124 is passed on as it is, next to the text for 22.0 degrees.
        writeEntryRecord(code, g_words[index], row->mask, row->name, raw, conv.unit,
                         valueText(conv.format, family2::convert(conv, raw)));
        break;
    }
    return kxcommon::DecodeOk;
}

// Puts the category words back to the zero they have at load. Between calls they persist, one per
// row, and each successful decode of a code hands the same word to the record writer again.
void resetFamily2Mode22BWords() {
    for (uint32_t& w : g_words) w = 0;
}

}  // namespace quorin::tables
