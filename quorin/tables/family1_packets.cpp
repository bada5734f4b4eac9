// The family 1 data-packet table: one handler per value of a vehicle's data
// packets. Each decode asks for the whole packet, takes one, two or three of
// its bytes, scales them and fills the record.
#include <string>
#include <unordered_map>
#include <vector>

#include "quorin/link/requests.h"
#include "quorin/params/format.h"
#include "quorin/params/records.h"
#include "quorin/tables/decoders.h"
#include "quorin/tables/entry.h"
#include "quorin/tables/family1_packets.h"

namespace quorin::tables {

namespace family1packets {

// Maps a packet position to an index in the reply, or to -1 when the packet has no such position.
// The highest index returned is 12, which stays inside the 15-byte buffer the decoder passes to
// packetValue. Callers must test for -1 before indexing, as packetValue does.
int replyByteOf(int position) {
    // Five consecutive bytes: position 3, for instance, is reply byte 9.
    if (position >= 0 && position <= 4) return 6 + position;
    // The jump from 10 to 12 is why a wide value has to be mapped one byte at a time. A two-byte
    // value at position 4 takes reply bytes 10 and 12, not 10 and 11.
    if (position == 5) return 12;
    // Reached for a negative position and for a value that runs past the packet, such as the
    // second byte of a two-byte value starting at position 5.
    return -1;
}

}  // namespace family1packets

namespace {

using namespace family1packets;
using params::EngineMark;

// The two temperature curves of the intake air sensor: c0 - x c1 + x^2 c2 - x^3 c3.
enum class Cubic : uint8_t { None, F, C };
// Short names for the one table row that uses the curves. Both describe the same curve: each F
// coefficient is the C one times 1.8, with 32 added to the constant (140.7114 * 1.8 + 32 =
// 285.28052). A change to one set in convert needs the matching change to the other.
constexpr Cubic kCubicF = Cubic::F;
constexpr Cubic kCubicC = Cubic::C;

// One way of turning x into a displayed number, for one unit system. The table rows fill it by
// position and leave off trailing members, so the member order is fixed by the rows and the
// defaults have to mean "no change": {"RPM", "%3.0f"} shows x as it came.
struct Conv {
    const char* unit = "";
    // A printf-style pattern for one floating-point value. It also sets the rounding the user
    // sees, since convert itself does not round.
    const char* format = "";
    // The rows of the cubic class put 0 here. That does no harm, because a cubic returns before
    // the factor is used.
    double factor = 1.0;
    // Added before the multiplication, in units of x. In class 33, x = 100 gives (100 + 28) *
    // 0.369004, about 47.2 kPa.
    double add = 0.0;
    // Added after the multiplication, in the displayed unit. In class 26, x = 80 gives 80 * 0.75 -
    // 40 = 20 degrees C, and 80 * 1.35 - 40 = 68 degrees F.
    double offset = 0.0;
    // Any value other than None replaces the linear formula entirely; factor, add and offset are
    // then ignored.
    Cubic cubic = Cubic::None;
};

// The pair of conversions for one class. The decoder picks english when its units argument is
// nonzero and metric when it is zero.
struct PacketClass {
    Conv english;
    Conv metric;
};

// For quantities shown alike in both unit systems: the conversion is copied to both sides, so the
// units argument makes no difference.
constexpr PacketClass one(Conv c) { return {c, c}; }

// Conversion classes, numbered from 1. {unit, format, factor, add, offset}:
// value = (x + add) * factor + offset. Factors held in single precision are
// float literals. The degree sign is the single byte 0xB0.
#define DEG "\xB0"
// Indexed directly by PacketEntry::cls with no bounds check, so a row's place is its number. Add
// new classes at the end: a row inserted in the middle would shift every later class under the
// handlers that name it. Rows that look like duplicates often differ in field width, decimals or
// unit spelling (20 and 21, 27 to 29), so merging them changes the displayed text. DEG stays a
// separate literal because "\xB0F" or "\xB0C" would be read as one longer hex escape.
const PacketClass kClasses[] = {
    {},  // 0: the handlers with a conversion of their own
    one({"Volts", "%1.2f", 0.00390625}),                                                  // 1
    one({"Volts", "%1.3f", 0.004340277777777778}),                                        // 2
    one({"Volts", "%1.2f", 0.01953125}),                                                  // 3
    one({"Volts", "%1.2f", 0.02f}),                                                       // 4
    one({"Volts", "%2.1f", 0.1}),                                                         // 5
    one({"Volts", "%2.1f", 0.1f}),                                                        // 6
    one({"V", "%1.2f", 0.01953125}),                                                      // 7
    one({"V", "%2.1f", 0.01953125}),                                                      // 8
    one({"V", "%2.1f", 0.1f}),                                                            // 9
    one({"V", "%1.2f", 255.99609375}),                                                    // 10
    one({"mV", "%4.0f", 4.34}),                                                           // 11
    one({"mV", "%4.0f", 4.34028}),                                                        // 12
    one({"%", "%3.0f", 0.0030517578125}),                                                 // 13
    one({"%", "%3.3f", 0.0030517578125}),                                                 // 14
    one({"%", "%3.0f", 0.390625}),                                                        // 15
    one({"%", "%3.0f", 0.3921568627450981}),                                              // 16
    one({"%", "%3.1f", 0.3921568627450981}),                                              // 17
    one({"%", "%3.0f", 0.78125, 0, -100}),                                                // 18
    one({"RPM", "%3.0f"}),                                                                // 19
    one({"RPM", "%5.0f", 0.1953125}),                                                     // 20
    one({"RPM", "%5.1f", 0.1953125}),                                                     // 21
    one({"RPM", "%5.0f", 0.25}),                                                          // 22
    one({"RPM", "%5.0f", 12.5}),                                                          // 23
    one({"RPM", "%4.0f", 28.23}),                                                         // 24
    {{DEG "F", "%3.0f", 0, 0, 0, kCubicF}, {DEG "C", "%3.0f", 0, 0, 0, kCubicC}},         // 25
    {{DEG "F", "%3.0f", 1.35, 0, -40}, {DEG "C", "%3.0f", 0.75, 0, -40}},                 // 26
    {{DEG "F", "%3.0f", 1.35, 0, -40.9}, {DEG "C", "%3.0f", 0.75, 0, -40.5}},             // 27
    {{DEG "F", "%5.0f", 1.35, 0, -40.9}, {DEG "C", "%3.0f", 0.75, 0, -40.5}},             // 28
    {{DEG "F", "%5.0f", 1.35, 0, -40.9}, {DEG "C", "%5.0f", 0.75, 0, -40.5}},             // 29
    {{DEG "F", "%3.0f", 1.8, 0, -40}, {DEG "C", "%3.0f", 1, 0, -40}},                     // 30
    {{"MPH", "%3.0f"}, {"km/hr", "%3.0f", 1.61}},                                         // 31
    {{"MPH", "%3.0f", 0.00390625}, {"km/hr", "%3.0f", 0.0062890625}},                     // 32
    {{"inHg", "%2.1f", 0.10896674247846164, 28}, {"kPa", "%3.1f", 0.36900369003690037, 28}},      // 33
    {{"inHg", "%2.1f", 0.36912491556267557}, {"kPa", "%3.0f", 1.25}},                             // 34
    {{"InHg", "%2.2f", 0.1089667435720341, 28.06}, {"kPa", "%3.1f", 0.36900369003690037, 28.06}}, // 35
    {{"InHg", "%2.2f", 0.36912491556267557}, {"kPa", "%3.0f", 1.25}},                             // 36
    {{"InH2O", "%5.0f"}, {"kPa", "%5.1f", 0.24884}},                                      // 37
    {{"PSI", "%3.0f"}, {"kPa", "%4.0f", 6.89475729317}},                                  // 38
    {{"PSI", "%2.2f", 0.125}, {"kPa", "%3.0f", 0.861844661647}},                          // 39
    {{"PSI", "%3.0f", 0.870226426381}, {"kPa", "%4.0f", 6}},                              // 40
    one({"ms", "%2.3f", 0.00095367431640625}),                                            // 41
    one({"ms", "%3.3f", 0.00762939453125}),                                               // 42
    one({"ms", "%2.1f", 0.04f}),                                                          // 43
    one({"ms", "%5.0f", 40}),                                                             // 44
    one({"mS", "%4.2f", 0.0152587890625}),                                                // 45
    one({"Sec", "%3.1f"}),                                                                // 46
    one({"Deg", "%3.1f", 0.00390625 * 45}),                                               // 47
    one({"Deg", "%4.2f", 0.0625}),                                                        // 48
    one({"Deg", "%3.1f", 0.3515625}),                                                     // 49
    one({DEG, "%2.1f", 0.0625}),                                                          // 50
    one({DEG, "%4.2f", 0.0625}),                                                          // 51
    one({DEG, "%5.2f", 0.0625}),                                                          // 52
    one({":1", "%1.2f", 0.00006103515625}),                                               // 53
    one({":1", "%3.2f", 0.01f}),                                                          // 54
    one({":1", "%2.1f", 0.1f}),                                                           // 55
    one({":1", "%3.1f", 0.1f}),                                                           // 56
    one({"Amps", "%1.2f", 0.0199203187250996}),                                           // 57
    one({"Amps", "%1.2f", 0.019921875}),                                                  // 58
    {{"lb/min", "%3.3f", 0.001613138509863624}, {"g/s", "%3.2f", 0.0121951215f}},         // 59
    {{"ft-lb", "%5.1f", 0.1843905373195068}, {"N-m", "%5.1f", 0.25}},                     // 60
    one({"Hz", "%5.0f"}),                                                                 // 61
    one({"Counts", "%3.0f"}),                                                             // 62
    one({"Cell", "%3.0f"}),                                                               // 63
    one({"Gear", "%3.0f"}),                                                               // 64
    one({".", "%2.0f"}),                                                                  // 65
    one({".", "%3.0f"}),                                                                  // 66
    one({".", "%5.0f"}),                                                                  // 67
    one({".", "%3.0f", 2}),                                                               // 68
};
#undef DEG

// Handlers whose value is worked out otherwise than by a class.
enum class Special : uint8_t {
    // The value comes from the class in cls. The other enumerators have their own case in the
    // decoder, which sets unit and format itself and ignores the units argument.
    None,
    RunTime,          // three bytes, elapsed time "hh:mm:ss"
    TccSlip,          // low byte of x as a signed number, quartered
    AdaptiveSpark,    // "high.low" of the two bytes; raw text "%f"
    ReciprocalSpeed,  // 1966080 / x
};

// Zero could not serve as this marker, because 0 is a real byte position.
constexpr int8_t kFromCode = -1;  // the byte position the code names

// One handler. `twin` is the layout-2 code that shares it (0 for none);
// `width` is the number of packet bytes that form x, from `position`.
struct PacketEntry {
    // The key for the lookup. Its low byte is the identifier sent and the next byte is the
    // position used when `position` is kFromCode.
    ParameterCode code;
    // In each pair the two codes share their low 16 bits, so both send the same identifier and
    // read the same bytes. Both also lead to the same entry and therefore to the same category
    // word. Zero works as "none" because no code of the table is 0.
    ParameterCode twin;
    const char* name;
    // The bits this handler contributes to its category word, passed to the record writer along
    // with the word.
    uint32_t mask;
    // An index into kClasses. Entries with a Special carry 0, and the decoder does not look at the
    // class for them.
    uint8_t cls;
    // From 1 to 3. Three bytes is also the limit for an exact x: the largest, 16777215, still fits
    // a float without rounding, while a fourth byte might not.
    uint8_t width;
    // Set only where the value does not sit at the position in the code. 0x01F10004 names position
    // 0 but is read from position 1, which is reply byte 7.
    int8_t position = kFromCode;
    Special special = Special::None;
    // Handed to noteEngineCode after a successful decode; the engine speed and torque entries set
    // it.
    params::EngineMark mark = params::EngineMark::None;
};

// Rows are filled by position, so a row that needs a mark must also spell out position and special
// before it. Row order carries no meaning beyond grouping, since lookups go by code and the index
// is built from whatever order stands here. A new row needs a code, and a twin if it has one, that
// no other row uses: the index keeps the first row it meets for a code and silently drops later
// ones.
const PacketEntry kEntries[] = {
    // class 1
    {0x01F30307, 0, "EGR pintle position", 0x80000000, 1, 1},
    // class 2
    {0x01F30306, 0, "Averaged front oxygen sensor", 0x80000000, 2, 1},
    {0x01F30406, 0, "Averaged Rear Oxygen Sensor", 0x80000000, 2, 1},
    // class 3
    {0x01F00001, 0x01F20001, "TP Sensor", 0xC0000000, 3, 1},
    {0x01F0001E, 0x01F2001E, "TFT Sensor Voltage", 0x80000000, 3, 1},
    {0x01F00301, 0x01F20301, "IAT Sensor", 0xA0000000, 3, 1},
    {0x01F00401, 0x01F20401, "ECT Sensor", 0xA0000000, 3, 1},
    {0x01F00506, 0x01F20506, "EGR Sensor", 0x88000000, 3, 1},
    {0x01F10003, 0, "TP Sensor", 0x80000000, 3, 1},
    {0x01F10303, 0, "Manifold Air Temperature", 0xC0000000, 3, 1},
    // class 4
    {0x01F00105, 0x01F20105, "Knock Sensor", 0x90000000, 4, 1},
    // class 5
    {0x01F00008, 0x01F20008, "Ignition Voltage", 0x90000000, 5, 1},
    // class 6
    {0x01F30301, 0, "Battery Voltage", 0x80000000, 6, 1},
    // class 7
    {0x01F10106, 0, "EGR Position Sensor", 0x88000000, 7, 1},
    {0x01F10109, 0, "Coolant Temperature Sensor", 0x80000000, 7, 1},
    {0x01F10506, 0, "Knock Sensor", 0x80400000, 7, 1},
    // class 8
    {0x01F10309, 0, "Transmission Temperature Sensor", 0x80000000, 8, 1},
    // class 9
    {0x01F10206, 0, "Ignition Voltage", 0x90000000, 9, 1},
    {0x01F10306, 0, "Fuel Pump Voltage", 0xC0000000, 9, 1},
    {0x01F10510, 0, "Ignition 1 Voltage from PPSW", 0x80000000, 9, 1},
    // class 10
    {0x01F10007, 0, "Engine Run Time", 0xA0000000, 10, 1},
    // class 11
    {0x01F10403, 0, "Exhaust Oxygen Sensor", 0xC0000000, 11, 1},
    {0x01F10503, 0, "Catalyst monitor Oxygen Sensor", 0xC0000000, 11, 1},
    // class 12
    {0x01F00002, 0x01F20002, "HO2S Bank 1 Sensor 1", 0xC0000000, 12, 1},
    {0x01F00004, 0x01F20004, "HO2S Bank 2 Sensor 1", 0xC0000000, 12, 1},
    {0x01F00102, 0x01F20102, "HO2S Bank 1 Sensor 2", 0xC0000000, 12, 1},
    {0x01F00104, 0x01F20104, "HO2S Bank 2 Sensor 2", 0xC0000000, 12, 1},
    // class 13
    {0x01F0001D, 0x01F2001D, "TCC Duty Cycle", 0x82000000, 13, 2},
    {0x01F0031C, 0x01F2031C, "PCS Duty Cycle", 0x80000000, 13, 2},
    {0x01F1000F, 0, "TCC Duty Cycle", 0x82000000, 13, 2},
    {0x01F1040E, 0, "EGR Desired Position", 0x88000000, 13, 2},
    {0x01F2001C, 0, "TCC Duty Cycle", 0x80000000, 13, 2},
    {0x01F2031B, 0, "PCS Duty Cycle", 0x80000000, 13, 2},
    // class 14
    {0x01F00306, 0x01F20306, "Desired EGR Position", 0x88000000, 14, 2},
    // class 15
    {0x01F1000E, 0, "Force Motor Duty Cycle", 0x80000000, 15, 1},
    {0x01F1010E, 0, "CCP Purge Duty Cycle", 0xC0000000, 15, 1},
    {0x01F1020E, 0, "EGR Duty Cycle", 0x88000000, 15, 1},
    {0x01F1030E, 0, "EGR Position", 0x88000000, 15, 1},
    {0x01F10412, 0, "3-2 Solenoid Duty Cycle", 0x80000000, 15, 1},
    {0x01F30206, 0, "EVO Duty Cycle", 0x80000000, 15, 1},
    {0x01F40002, 0, "Throttle Position", 0x80000000, 15, 1},
    // class 16
    {0x01F00006, 0x01F20006, "EVAP Duty Cycle", 0x88000000, 16, 1},
    {0x01F00101, 0x01F20101, "TP Angle", 0xC0000000, 16, 1},
    {0x01F00106, 0x01F20106, "EGR Duty Cycle", 0x88000000, 16, 1},
    {0x01F00206, 0x01F20206, "Actual EGR Position", 0x88000000, 16, 1},
    {0x01F10103, 0, "TP Angle", 0xC0000000, 16, 1},
    {0x01F30002, 0, "Throttle Position", 0x80000000, 16, 1},
    {0x01F30003, 0, "Throttle Position", 0x80000000, 16, 1},
    {0x01F30007, 0, "Desired EGR Position", 0x80000000, 16, 1},
    {0x01F30107, 0, "Actual EGR Position", 0x80000000, 16, 1},
    {0x01F30207, 0, "Calculated EGR Percent", 0x80000000, 16, 1},
    {0x01F40202, 0, "Calculated Engine Torque", 0x80000000, 16, 1},
    // class 17
    {0x01F00013, 0x01F20013, "Engine Load", 0x80400000, 17, 1},
    // class 18
    {0x01F00202, 0x01F20202, "Long Term Fuel Trim Bank 1", 0xC0000000, 18, 1},
    {0x01F00204, 0x01F20204, "Long Term Fuel Trim Bank 2", 0xC0000000, 18, 1},
    {0x01F00402, 0x01F20402, "Short Term Fuel Trim Bank 1", 0xC0000000, 18, 1},
    {0x01F00404, 0x01F20404, "Short Term Fuel Trim Bank 2", 0xC0000000, 18, 1},
    {0x01F10004, 0, "Long Term Fuel Trim Bank 1", 0xC0000000, 18, 1, 1},
    {0x01F10204, 0, "Short Term Fuel Trim Bank 1", 0xC0000000, 18, 1},
    // class 19
    {0x01F40301, 0, "Desired Gear Turbine Slip Speed", 0x80000000, 19, 1},
    // class 20
    {0x01F1020F, 0, "TCC Slip", 0x82000000, 20, 2},
    // class 21
    {0x01F00003, 0x01F20003, "Engine Speed", 0xD0400000, 21, 2, kFromCode, Special::None, EngineMark::Speed},
    {0x01F00203, 0x01F20203, "Desired Idle", 0x81000000, 21, 2},
    {0x01F10005, 0, "Engine Speed", 0xD0400000, 21, 2, kFromCode, Special::None, EngineMark::Speed},
    {0x01F10013, 0, "Transmission Input Speed", 0x82000000, 21, 2},
    {0x01F10205, 0, "Desired Idle", 0x81000000, 21, 2},
    {0x01F10213, 0, "Transmission Output Speed", 0x82000000, 21, 2},
    // class 22
    {0x01F0021B, 0x01F2021B, "Output Speed", 0x82000000, 22, 2},
    {0x01F2041D, 0, "Turbine Speed", 0x80400000, 22, 2},
    // class 23
    {0x01F30502, 0, "Desired Idle Speed", 0x80000000, 23, 1},
    // class 24
    {0x01F40001, 0, "Turbine Speed", 0x80000000, 24, 1},
    {0x01F40101, 0, "Output Speed", 0x80000000, 24, 1},
    {0x01F40102, 0, "Engine Speed", 0x80000000, 24, 1, kFromCode, Special::None, EngineMark::Speed},
    {0x01F40302, 0, "TCC Slip Speed", 0x80000000, 24, 1},
    // class 25
    {0x01F30201, 0, "Intake Air Temperature", 0x80000000, 25, 1},
    // class 26
    {0x01F0011E, 0x01F2011E, "TFT Sensor", 0x80000000, 26, 1},
    {0x01F2011D, 0, "TFT Sensor", 0x80000000, 26, 1},
    {0x01F30404, 0, "Startup Coolant Temperature", 0x80000000, 26, 1},
    {0x01F40501, 0, "Transaxle Oil Temperature", 0x80000000, 26, 1},
    // class 27
    {0x01F00408, 0x01F20408, "Engine Coolant Temperature at startup", 0xA0000000, 27, 1},
    {0x01F10009, 0, "Startup Coolant Temperature", 0xA0000000, 27, 1},
    {0x01F10308, 0, "Coolant Temperature", 0xA0000000, 27, 1},
    {0x01F10409, 0, "Transmission Temperature", 0x82000000, 27, 1},
    {0x01F10508, 0, "Manifold Air Temperature", 0xC0000000, 27, 1},
    // class 28
    {0x01F00208, 0x01F20208, "Intake Air Temperature", 0xA0000000, 28, 1},
    // class 29
    {0x01F00308, 0x01F20308, "Engine Coolant Temperature", 0xA0000000, 29, 1},
    // class 30
    {0x01F30001, 0, "Engine Coolant Temperature", 0x80000000, 30, 1},
    // class 31
    {0x01F0041B, 0x01F2041B, "Vehicle Speed", 0xF0400000, 31, 1},
    {0x01F10014, 0, "Unfiltered ABS Speed (LF)", 0x80000000, 31, 1},
    {0x01F10114, 0, "Unfiltered ABS Speed (RF)", 0x80000000, 31, 1},
    {0x01F10214, 0, "Unfiltered ABS Speed (Rear)", 0x80000000, 31, 1},
    // class 32
    {0x01F10314, 0, "Vehicle Speed", 0xF0400000, 32, 2},
    {0x01F10413, 0, "Vehicle Speed", 0xF0400000, 32, 2},
    // class 33
    {0x01F00201, 0x01F20201, "MAP", 0xC0000000, 33, 1},
    {0x01F10203, 0, "MAP", 0xC0000000, 33, 1},
    // class 34
    {0x01F00501, 0x01F20501, "BARO", 0xA0000000, 34, 1},
    // class 35
    {0x01F30302, 0, "Manifold Absolute Pressure", 0x80000000, 35, 1},
    // class 36
    {0x01F10006, 0, "Calculated Barometric Pressure", 0xA0000000, 36, 1},
    // class 37
    {0x01F00015, 0x01F20015, "Fuel Tank Pressure", 0x80000000, 37, 2},
    // class 38
    {0x01F1000D, 0, "Commanded Pressure", 0x80000000, 38, 1},
    // class 39
    {0x01F10011, 0, "Adaptive Pressure Mod. 2", 0x82000000, 39, 1},
    {0x01F10012, 0, "Adaptive Pressure Mod. 3", 0x82000000, 39, 1},
    {0x01F10111, 0, "Adaptive Pressure Mod. 1-2", 0x82000000, 39, 1},
    {0x01F10112, 0, "Adaptive Pressure Mod. 3-1", 0x82000000, 39, 1},
    {0x01F10211, 0, "Adaptive Pressure Mod. 2-2", 0x82000000, 39, 1},
    {0x01F10212, 0, "Adaptive Pressure Mod. 3-2", 0x82000000, 39, 1},
    {0x01F10311, 0, "Adaptive Pressure Mod. 2-3", 0x82000000, 39, 1},
    {0x01F10312, 0, "Adaptive Pressure Mod. 3-3", 0x82000000, 39, 1},
    {0x01F1040D, 0, "Last Adaptive Pressure", 0x82000000, 39, 1},
    // class 40
    {0x01F40401, 0, "Commanded Line Pressure", 0x80000000, 40, 1},
    // class 41
    {0x01F0000B, 0x01F2000B, "Revolution Mode Misfire Index", 0x80800000, 41, 2},
    // class 42
    {0x01F00207, 0x01F20207, "Injector PWM Average Bank 1", 0xC0000000, 42, 2},
    {0x01F00407, 0x01F20407, "Injector PWM Average Bank 2", 0xC0000000, 42, 2},
    // class 43
    {0x01F0001A, 0x01F2001A, "Shift Time 1-2", 0x82000000, 43, 1},
    {0x01F0011A, 0x01F2011A, "Shift Error 1-2", 0x82000000, 43, 1},
    {0x01F0021A, 0x01F2021A, "Shift Time 2-3", 0x82000000, 43, 1},
    {0x01F0031A, 0x01F2031A, "Shift Error 2-3", 0x82000000, 43, 1},
    {0x01F0041A, 0x01F2041A, "Shift Time 3-4", 0x82000000, 43, 1},
    {0x01F0051A, 0x01F2051A, "Shift Error 3-4", 0x82000000, 43, 1},
    {0x01F20118, 0, "Shift Delay", 0x82000000, 43, 1},
    {0x01F20119, 0, "Shift Error 1-2", 0x82000000, 43, 1},
    {0x01F20219, 0, "Shift Time 2-3", 0x82000000, 43, 1},
    {0x01F20319, 0, "Shift Error 2-3", 0x82000000, 43, 1},
    {0x01F20419, 0, "Shift Time 3-4", 0x82000000, 43, 1},
    // class 44
    {0x01F10010, 0, "Shift Time 1 2", 0x82000000, 44, 1},
    {0x01F1010C, 0, "TCC Ramp Off Time", 0x82000000, 44, 1},
    {0x01F10110, 0, "Shift Time Error 1 2", 0x82000000, 44, 1},
    {0x01F1020C, 0, "TCC Apply Time", 0x82000000, 44, 1},
    {0x01F10210, 0, "Shift Time 2 3", 0x82000000, 44, 1},
    {0x01F1030D, 0, "Shift Delay", 0x82000000, 44, 1},
    {0x01F10310, 0, "Shift Time Error 2 3", 0x82000000, 44, 1},
    // class 45
    {0x01F10408, 0, "Base Pulse Width (LSB)", 0x80000000, 45, 1},
    // class 46
    {0x01F3010E, 0, "Engine RunTime", 0x80000000, 46, 2},
    {0x01F3010F, 0, "Engine RunTime", 0x80000000, 46, 2},
    // class 47
    {0x01F30209, 0, "Knock Retard", 0x80000000, 47, 2},
    // class 48
    {0x01F00205, 0x01F20205, "Spark Advance", 0x90000000, 48, 2},
    // class 49
    {0x01F30009, 0, "Spark Advance", 0x80000000, 49, 2},
    {0x01F30303, 0, "Spark Advance", 0x80000000, 49, 2},
    // class 50
    {0x01F10008, 0, "Electronic Spark Advance Modifier", 0x90000000, 50, 2},
    // class 51
    {0x01F00215, 0x01F20215, "KS Adjust Factor", 0x90000000, 51, 2},
    {0x01F00409, 0x01F20409, "CMP Retard", 0x90000000, 51, 2},
    {0x01F10407, 0, "Spark Advance from Reference", 0x90000000, 51, 2},
    // class 52
    {0x01F00405, 0x01F20405, "Knock Retard", 0x90000000, 52, 2},
    // class 53
    {0x01F1030C, 0, "Present Gear Ratio", 0x82000000, 53, 2},
    {0x01F20318, 0, "Present Gear Ratio", 0x82000000, 53, 2},
    // class 54
    {0x01F0041E, 0x01F2041E, "Speed Ratio", 0x80000000, 54, 2},
    // class 55
    {0x01F00508, 0x01F20508, "Air Fuel Ratio", 0xC0000000, 55, 1},
    {0x01F30006, 0, "Desired Air Fuel Ratio", 0x80000000, 55, 2},
    // class 56
    {0x01F10509, 0, "Air Fuel Ratio", 0xC0000000, 56, 1},
    // class 57
    {0x01F0011C, 0x01F2011C, "PCS Desired Current", 0x80000000, 57, 1},
    {0x01F0021C, 0x01F2021C, "PCS Actual Current", 0x80000000, 57, 1},
    {0x01F2011B, 0, "PCS Desired Current", 0x80000000, 57, 1},
    // class 58
    {0x01F1010D, 0, "Force Motor Current Ref.", 0x80000000, 58, 1},
    {0x01F1020D, 0, "Force Motor Actual Current", 0x80000000, 58, 1},
    // class 59
    {0x01F00113, 0x01F20113, "Mass Air Flow", 0xC0000000, 59, 2},
    // class 60
    {0x01F00014, 0x01F20014, "Engine Torque", 0x80400000, 60, 2, kFromCode, Special::None, EngineMark::Torque},
    // class 61
    {0x01F00016, 0x01F20016, "MAF Frequency", 0xC0000000, 61, 2},
    // class 62
    {0x01F10406, 0, "Electronic Spark Control Activity", 0x90000000, 62, 1},
    // class 63
    {0x01F00519, 0x01F20519, "Current Adaptive Cell", 0x80000000, 63, 1},
    {0x01F20518, 0, "Current Adaptive Cell", 0x82000000, 63, 1},
    // class 64
    {0x01F40201, 0, "Current Commanded Gear", 0x80000000, 64, 1},
    // class 65
    {0x01F00019, 0x01F20019, "Current Gear", 0x82000000, 65, 1},
    {0x01F20018, 0, "Current Gear", 0x82000000, 65, 1},
    // class 66
    {0x01F00005, 0x01F20005, "KS Activity", 0x90000000, 66, 1},
    {0x01F0000C, 0x01F2000C, "Misfire Current #1", 0x80800000, 66, 1},
    {0x01F0000D, 0x01F2000D, "Misfire Current #7", 0x80800000, 66, 1},
    {0x01F0010C, 0x01F2010C, "Misfire Current #2", 0x80800000, 66, 1},
    {0x01F0010D, 0x01F2010D, "Misfire Current #8", 0x80800000, 66, 1},
    {0x01F0020B, 0x01F2020B, "Cycles of Misfire Data", 0x80800000, 66, 1},
    {0x01F0020C, 0x01F2020C, "Misfire Current #3", 0x80800000, 66, 1},
    {0x01F00302, 0x01F20302, "Fuel Trim Cell Bank 1", 0xC0000000, 66, 1},
    {0x01F00304, 0x01F20304, "Fuel Trim Cell Bank 2", 0xC0000000, 66, 1},
    {0x01F0030C, 0x01F2030C, "Misfire Current #4", 0x80800000, 66, 1},
    {0x01F0040C, 0x01F2040C, "Misfire Current #5", 0x80800000, 66, 1},
    {0x01F0040D, 0x01F2040D, "Total Misfire Pass", 0x80800000, 66, 2},
    {0x01F00411, 0x01F20411, "Number of Misfires", 0x80800000, 66, 1},
    {0x01F00502, 0x01F20502, "HO2S Xcounts Bank 1", 0xC0000000, 66, 1},
    {0x01F00504, 0x01F20504, "HO2S Xcounts Bank 2", 0xC0000000, 66, 1},
    {0x01F0050B, 0x01F2050B, "Misfires per Cycle Status", 0x80800000, 66, 1},
    {0x01F0050C, 0x01F2050C, "Misfire Current #6", 0x80800000, 66, 1},
    {0x01F00511, 0x01F20511, "Number of Normals", 0x80800000, 66, 1},
    {0x01F1000C, 0, "Desired Gear", 0x82000000, 66, 1},
    {0x01F10104, 0, "Fuel Trim Cell Bank 1", 0xC0000000, 66, 1, 2},
    {0x01F10304, 0, "HO2S Xcounts Bank 1", 0xC0000000, 66, 1},
    {0x01F20218, 0, "Shift Pattern", 0x82000000, 66, 1},
    {0x01F30005, 0, "Closed Loop Integrator Value", 0x80000000, 66, 1},
    {0x01F30105, 0, "BLM cell 0. Closed throttle, low MAP", 0x80000000, 66, 1},
    {0x01F30205, 0, "BLM cell 1. Closed throttle, normal MAP", 0x80000000, 66, 1},
    {0x01F30305, 0, "BLM Cell 2. Open throttle, low MAP", 0x80000000, 66, 1},
    {0x01F3030E, 0, "IAC Motor Present Position", 0x80000000, 66, 1},
    {0x01F3030F, 0, "IAC Motor Present Position", 0x80000000, 66, 1},
    {0x01F30405, 0, "BLM cell 3. Open throttle, high MAP", 0x80000000, 66, 1},
    {0x01F3040E, 0, "IAC Motor Desired Position", 0x80000000, 66, 1},
    {0x01F3040F, 0, "IAC Motor Desired Position", 0x80000000, 66, 1},
    {0x01F30507, 0, "ESC Active Counter", 0x80000000, 66, 1},
    // class 67
    {0x01F0000E, 0x01F2000E, "Misfire History #1", 0x80800000, 67, 2},
    {0x01F0000F, 0x01F2000F, "Misfire History #4", 0x80800000, 67, 2},
    {0x01F00010, 0x01F20010, "Misfire History #7", 0x80800000, 67, 2},
    {0x01F0020A, 0x01F2020A, "Cylinder Mode Misfire Index", 0x80800000, 67, 2},
    {0x01F0020D, 0x01F2020D, "Misfire Failures", 0x80800000, 67, 2},
    {0x01F0020E, 0x01F2020E, "Misfire History #2", 0x80800000, 67, 2},
    {0x01F0020F, 0x01F2020F, "Misfire History #5", 0x80800000, 67, 2},
    {0x01F00210, 0x01F20210, "Misfire History #8", 0x80800000, 67, 2},
    {0x01F0040E, 0x01F2040E, "Misfire History #3", 0x80800000, 67, 2},
    {0x01F0040F, 0x01F2040F, "Misfire History #6", 0x80800000, 67, 2},
    // class 68
    {0x01F00403, 0x01F20403, "IAC Position", 0xC0000000, 68, 1},
    {0x01F00503, 0x01F20503, "Desired IAC", 0xC0000000, 68, 1},
    {0x01F10405, 0, "IAC Position", 0xC0000000, 68, 1},
    {0x01F10505, 0, "Desired IAC", 0x81000000, 68, 1},
    // handlers of their own
    {0x01F00009, 0x01F20009, "Engine Run Time", 0xA0000000, 0, 3, 1, Special::RunTime},
    {0x01F0021D, 0x01F2021D, "TCC Slip", 0x82000000, 0, 2, kFromCode, Special::TccSlip},
    {0x01F30008, 0, "Adaptive Spark Compensation (Low RPM)", 0x80000000, 0, 2, kFromCode, Special::AdaptiveSpark},
    {0x01F30208, 0, "Adaptive Spark Compensation (Mid RPM)", 0x80000000, 0, 2, kFromCode, Special::AdaptiveSpark},
    {0x01F30408, 0, "Adaptive Spark Compensation (High RPM)", 0x80000000, 0, 2, kFromCode, Special::AdaptiveSpark},
    {0x01F30102, 0, "Engine Speed", 0x80000000, 0, 2, kFromCode, Special::ReciprocalSpeed, EngineMark::Speed},
    // The position the code names (reply bytes 9 and 10), never the frame's length byte.
    {0x01F2030D, 0, "Total Misfire Pass", 0x80800000, 66, 2},
    // x in MPH, converted to km/hr as every other speed of the table.
    {0x01F30103, 0, "Vehicle Speed", 0x80000000, 31, 1},
};

// Sizes both g_words and wordOf, so adding a row here gives it a category word without further
// edits. Indices are stored as uint16_t, which caps the table at 65536 rows.
constexpr size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

// Handlers that OR their mask into the category word of another handler.
constexpr ParameterCode kSharedWords[][2] = {
    {0x01F30404, 0x01F10009},  // "Startup Coolant Temperature"
    {0x01F2001C, 0x01F1000F},  // "TCC Duty Cycle"
    {0x01F20318, 0x01F1030C},  // "Present Gear Ratio"
    {0x01F20118, 0x01F1030D},  // "Shift Delay"
};

// The category words, zero at load and only ever ORed.
uint32_t g_words[kEntryCount] = {};

// Two lookups used one after the other: code to entry, then entry to category word. They are kept
// apart because some entries write into the word of another entry.
struct TableIndex {
    std::unordered_map<ParameterCode, uint16_t> entryOf;  // both codes of a pair
    // Holds the entry's own index except for the first code of each pair in kSharedWords. The slot
    // such an entry has in g_words simply stays unused.
    std::vector<uint16_t> wordOf;                         // entry -> category word
};

// Builds the index on the first call and returns the same object afterwards. A function-local
// static is initialized once even if several threads arrive together, and nothing alters it later.
const TableIndex& tableIndex() {
    static const TableIndex index = [] {
        TableIndex t;
        // Sized up front because the loop assigns by index instead of appending.
        t.wordOf.resize(kEntryCount);
        for (size_t i = 0; i < kEntryCount; ++i) {
            // emplace leaves an existing key alone, so the first row wins if a code is listed
            // twice.
            t.entryOf.emplace(kEntries[i].code, static_cast<uint16_t>(i));
            // Without the test, every row lacking a twin would try to register code 0, and a
            // request for code 0 would then find the first of them.
            if (kEntries[i].twin != 0) t.entryOf.emplace(kEntries[i].twin, static_cast<uint16_t>(i));
            t.wordOf[i] = static_cast<uint16_t>(i);
        }
        // Has to follow the loop, which both fills entryOf and resets each wordOf slot to its own
        // index. at() throws if a code in kSharedWords is not in the table, so a row removed from
        // kEntries must leave kSharedWords too. The target is the second code's own index, not its
        // wordOf, so a chain of shared words would not be followed.
        for (const auto& s : kSharedWords) t.wordOf[t.entryOf.at(s[0])] = t.entryOf.at(s[1]);
        return t;
    }();
    return index;
}

// Turns x into the number to display, in double precision and without rounding or clamping.
// Results may be negative: class 18 maps 0 to -100, 128 to 0 and 255 to about 99.2.
double convert(const Conv& c, float raw) {
    const double x = raw;
    // The curves are tested first because they replace the linear formula instead of feeding it.
    switch (c.cubic) {
    case Cubic::F:
        // At x = 100 this is 285.28052 - 333.63 + 203.4 - 48.294, about 106.8, and the C curve
        // gives about 41.5, the same temperature.
        return 285.28052 - x * 3.3363 + x * x * 0.02034 - x * x * x * 0.000048294;
    case Cubic::C:
        return 140.7114 - x * 1.8535 + x * x * 0.0113 - x * x * x * 0.00002683;
    case Cubic::None:
        break;
    }
    // The order is fixed by how the rows are written: `add` is in units of x and `offset` in
    // displayed units, so neither can move across the multiplication.
    double v = x;
    if (c.add != 0.0) v += c.add;
    v *= c.factor;
    if (c.offset != 0.0) v += c.offset;
    return v;
}

// x from the packet bytes `width` bytes from `position`, most significant first.
float packetValue(const uint8_t* reply, int position, int width) {
    // Collects the bytes as an integer and converts to float only at the end. Bytes 0x10 and 0x00
    // give 16 * 256 + 0 = 4096.
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        // Each byte is mapped on its own, since the packet is not contiguous in the reply. Adding
        // i to a mapped index would pick up the length byte for a value that spans positions 4 and
        // 5.
        const int at = replyByteOf(position + i);
        // A position outside the packet counts as a zero byte and still shifts the others. A
        // two-byte value at position 5 would be reply byte 12 times 256.
        v = v * 256 + (at >= 0 ? reply[at] : 0);
    }
    return static_cast<float>(v);
}

}  // namespace

// Decodes one code: finds its entry, requests the packet, forms x, converts it and writes one
// record. For 0x01F00003 it sends 0x03 and reads reply bytes 6 and 7; 0x10 0x00 makes x 4096, and
// class 21 turns that into 4096 * 0.1953125 = 800.0 RPM. When scaleOnly is nonzero, x is `raw` and
// the reply bytes are not used, which lets a known x go through the same conversion. The code
// passed on to the record is the one requested, even when it is the twin.
int32_t DecodeFamily1DataPacket(ParameterCode code, int32_t units, int32_t& failureCounter, uint8_t scaleOnly,
                                float raw) {
    const TableIndex& index = tableIndex();
    const auto found = index.entryOf.find(code);
    // An unknown code ends here before any request, and failureCounter is not touched: it counts
    // failed requests only.
    if (found == index.entryOf.end()) return kxcommon::DecodeNotSupported;
    const PacketEntry& e = kEntries[found->second];
    // A reference, not a copy, so bits ORed in stay for later decodes. Entries in kSharedWords get
    // another entry's word: once 0x01F10009 has put in 0xA0000000, a decode of 0x01F30404 starts
    // from those bits, though its own mask is only 0x80000000.
    uint32_t& word = g_words[index.wordOf[found->second]];

    float x = 0.0f;
    if (scaleOnly != 0) x = raw;
    // Zeroed so that a byte the request does not fill reads as 0. The size must stay above 12, the
    // highest index replyByteOf returns.
    uint8_t reply[15] = {};
    // Made in both modes, with scaleOnly passed along, so a failure result ends a scale-only call
    // as well. Only the low byte of the code is sent; list and position matter on this side alone.
    const int32_t result = link::RequestFamily1DataPacket(static_cast<uint8_t>(code & 0xFF), reply, scaleOnly);
    if (result != kxcommon::DecodeOk) {
        // On failure the caller gets the request's own result code. No record is written, no
        // category word changes and the decode is not counted.
        ++failureCounter;
        return result;
    }
    if (scaleOnly == 0) {
        // The position comes from the requested code, not from e.code; the two agree because twins
        // share that byte. 0x01F00506 names position 5, which is reply byte 12.
        const int position = e.position != kFromCode ? e.position : static_cast<int>((code >> 8) & 0xFF);
        x = packetValue(reply, position, e.width);
    }
    // Placed after the failure return so that only decodes that go on to write a record are
    // counted, scale-only ones included.
    countDecodes(1);

    using params::truncToInt32;
    // Each branch writes exactly one record and passes x unconverted beside the display text, so
    // the record keeps the raw value whatever the formatting does.
    switch (e.special) {
    case Special::RunTime: {
        // One count is 0.00625 s, that is 160 counts a second. The product is rounded to single
        // precision before it is split.
        const double s = static_cast<float>(x * 0.00625);
        // As floats, this constant and the one for minutes lie just above 1/3600 and 1/60. That
        // matters because the results are truncated: exactly 3600 s yields 1 hour, where a
        // constant slightly too small would yield 0 hours.
        const int32_t h = truncToInt32(s * static_cast<double>(0.00027777778f));
        // Whole hours are taken off first, so the order h, m, c matters. With x = 1000000, s is
        // 6250: h = 1, the remaining 2650 s give m = 44, and c = 10.
        const int32_t m = truncToInt32((s - 3600.0 * h) * static_cast<double>(0.016666668f));
        const int32_t c = truncToInt32(s - 3600.0 * h - 60.0 * m);
        // Hours are not wrapped at 24. The largest three-byte x, 16777215, is about 104857.6 s, or
        // 29 hours, 7 minutes and 37 seconds.
        writeEntryRecord(code, word, e.mask, e.name, x, ".",
                         params::formatClock(static_cast<uint32_t>(h), static_cast<uint32_t>(m),
                                             static_cast<uint32_t>(c)));
        break;
    }
    case Special::TccSlip: {
        // Only the low byte shapes the displayed value; the high byte survives in the raw x. The
        // cast to int8_t gives the sign: 0xF0 becomes -16, while 0x10 stays 16.
        const int low = static_cast<int8_t>(static_cast<uint8_t>(truncToInt32(x) & 0xFF));
        // Integer division drops the fraction toward zero: -16 gives -4, 7 gives 1, and anything
        // from -3 to 3 shows as 0.
        writeEntryRecord(code, word, e.mask, e.name, x, "RPM", valueText("%5.0f", low / 4));
        break;
    }
    case Special::AdaptiveSpark: {
        // Back to an integer so the two bytes can be taken apart again. A two-byte x is exact in a
        // float, so nothing is lost on the way.
        const int32_t whole = truncToInt32(x);
        const std::string value =
            params::formatInt((whole >> 8) & 0xFF) + "." + params::formatInt(whole & 0xFF);
        // "%f" of a two-byte x can be a character longer than the raw buffer; the record cuts it.
        writeEntryRecordRawText(code, word, e.mask, e.name, valueText("%f", x), "Deg", value);
        break;
    }
    case Special::ReciprocalSpeed: {
        // x is inversely related to speed: 1920 gives 1024 RPM and 3840 gives 512. Zero is caught
        // first and shown as 0, which avoids dividing by zero and putting an infinity in the
        // record.
        const double value = x != 0.0f ? static_cast<double>(1966080.0f) / x : static_cast<double>(x);
        writeEntryRecord(code, word, e.mask, e.name, x, "RPM", valueText("%2.1f", value));
        break;
    }
    case Special::None: {
        // Bound by reference into the table, so unit and format come from the same side as the
        // factor. Only entries with Special::None get here, and they all name a class from 1 up.
        const Conv& c = units != 0 ? kClasses[e.cls].english : kClasses[e.cls].metric;
        writeEntryRecord(code, word, e.mask, e.name, x, c.unit, valueText(c.format, convert(c, x)));
        break;
    }
    }

    // Runs for every successful decode, marked or not, and after the record is written. It
    // receives the requested code, so a twin is noted under its own number.
    params::noteEngineCode(e.mark, code);
    return kxcommon::DecodeOk;
}

// Returns every category word to its state at load, so bits gathered by earlier decodes no longer
// show in later ones. Shared words need no special care, because the loop clears the storage
// itself rather than going through wordOf. The index from tableIndex is left as built.
void resetFamily1DataPacketWords() {
    for (uint32_t& w : g_words) w = 0;
}

}  // namespace quorin::tables
