// The data-packet part of the supported-parameter scan: the stored VIN picks
// the data list the vehicle's packets follow, and every code of that list is
// offered to the data-packet decoder.
#include <string_view>

#include "quorin/link/vehicle_state.h"
#include "quorin/tables/decoders.h"
#include "quorin/tables/entry.h"
#include "quorin/tables/family1_packets.h"

namespace quorin::tables {

namespace family1packets {

namespace {

// By packet identifier, then byte position (0x01F00215 stands before 0x01F00015).
// 0x01F00414 and 0x01F20414 are not in the table: they decode to nothing.
constexpr ParameterCode kList1[] = {
    0x01F10003, 0x01F10103, 0x01F10203, 0x01F10303, 0x01F10403, 0x01F10503, 0x01F10004, 0x01F10104,
    0x01F10204, 0x01F10304, 0x01F10005, 0x01F10205, 0x01F10405, 0x01F10505, 0x01F10006, 0x01F10106,
    0x01F10206, 0x01F10306, 0x01F10406, 0x01F10506, 0x01F10007, 0x01F10407, 0x01F10008, 0x01F10308,
    0x01F10408, 0x01F10508, 0x01F10009, 0x01F10109, 0x01F10309, 0x01F10409, 0x01F10509, 0x01F1000C,
    0x01F1010C, 0x01F1020C, 0x01F1030C, 0x01F1000D, 0x01F1010D, 0x01F1020D, 0x01F1030D, 0x01F1040D,
    0x01F1000E, 0x01F1010E, 0x01F1020E, 0x01F1030E, 0x01F1040E, 0x01F1000F, 0x01F1020F, 0x01F10010,
    0x01F10110, 0x01F10210, 0x01F10310, 0x01F10510, 0x01F10011, 0x01F10111, 0x01F10211, 0x01F10311,
    0x01F10012, 0x01F10112, 0x01F10212, 0x01F10312, 0x01F10412, 0x01F10013, 0x01F10213, 0x01F10413,
    0x01F10014, 0x01F10114, 0x01F10214, 0x01F10314,
};

// Like the other lists, a code here ends in its packet identifier, with the byte position in the
// byte above it: 0x01F20414 is position 4 of packet 0x14. The order of the codes is the order in
// which they are handed to the scan.
constexpr ParameterCode kList2[] = {
    0x01F20001, 0x01F20101, 0x01F20201, 0x01F20301, 0x01F20401, 0x01F20002, 0x01F20102, 0x01F20202,
    0x01F20302, 0x01F20402, 0x01F20502, 0x01F20003, 0x01F20203, 0x01F20403, 0x01F20503, 0x01F20004,
    0x01F20104, 0x01F20204, 0x01F20304, 0x01F20404, 0x01F20504, 0x01F20005, 0x01F20105, 0x01F20205,
    0x01F20405, 0x01F20006, 0x01F20106, 0x01F20206, 0x01F20306, 0x01F20506, 0x01F20207, 0x01F20407,
    0x01F20008, 0x01F20208, 0x01F20308, 0x01F20408, 0x01F20508, 0x01F20009, 0x01F20409, 0x01F2020A,
    0x01F2000B, 0x01F2020B, 0x01F2050B, 0x01F2000C, 0x01F2010C, 0x01F2020C, 0x01F2030C, 0x01F2040C,
    0x01F2050C, 0x01F2000D, 0x01F2010D, 0x01F2020D, 0x01F2030D, 0x01F2000E, 0x01F2020E, 0x01F2040E,
    0x01F2000F, 0x01F2020F, 0x01F2040F, 0x01F20010, 0x01F20210, 0x01F20411, 0x01F20511, 0x01F20013,
    0x01F20113, 0x01F20414, 0x01F20015, 0x01F20215, 0x01F20018, 0x01F20118, 0x01F20218, 0x01F20318,
    0x01F20518, 0x01F20019, 0x01F20119, 0x01F20219, 0x01F20319, 0x01F20419, 0x01F20519, 0x01F2001A,
    0x01F2021A, 0x01F2041A, 0x01F2011B, 0x01F2021B, 0x01F2031B, 0x01F2001C, 0x01F2021C, 0x01F2001D,
    0x01F2011D, 0x01F2041D,
};

// The list-3 codes, then those of list 4.
constexpr ParameterCode kList3[] = {
    0x01F30001, 0x01F30201, 0x01F30301, 0x01F30002, 0x01F30102, 0x01F30302, 0x01F30502, 0x01F30003,
    0x01F30303, 0x01F30404, 0x01F30005, 0x01F30105, 0x01F30205, 0x01F30305, 0x01F30405, 0x01F30006,
    0x01F30206, 0x01F30306, 0x01F30406, 0x01F30007, 0x01F30107, 0x01F30207, 0x01F30307, 0x01F30507,
    0x01F30008, 0x01F30208, 0x01F30408, 0x01F30009, 0x01F30209, 0x01F3030E, 0x01F3040E, 0x01F3030F,
    0x01F3040F, 0x01F40001, 0x01F40101, 0x01F40201, 0x01F40301, 0x01F40401, 0x01F40501, 0x01F40002,
    0x01F40102, 0x01F40202, 0x01F40302,
};

// The fallback list, followed when the VIN matches none of the rules in chooseScanLayout. Its
// codes carry 0x01F0 in the upper half, so they overlap with no code of the other lists.
constexpr ParameterCode kList0[] = {
    0x01F00001, 0x01F00101, 0x01F00201, 0x01F00301, 0x01F00401, 0x01F00501, 0x01F00002, 0x01F00102,
    0x01F00202, 0x01F00302, 0x01F00402, 0x01F00502, 0x01F00003, 0x01F00203, 0x01F00403, 0x01F00503,
    0x01F00004, 0x01F00104, 0x01F00204, 0x01F00304, 0x01F00404, 0x01F00504, 0x01F00005, 0x01F00105,
    0x01F00205, 0x01F00405, 0x01F00006, 0x01F00106, 0x01F00206, 0x01F00306, 0x01F00506, 0x01F00207,
    0x01F00407, 0x01F00008, 0x01F00208, 0x01F00308, 0x01F00408, 0x01F00508, 0x01F00009, 0x01F00409,
    0x01F0020A, 0x01F0000B, 0x01F0020B, 0x01F0050B, 0x01F0000C, 0x01F0010C, 0x01F0020C, 0x01F0030C,
    0x01F0040C, 0x01F0050C, 0x01F0000D, 0x01F0010D, 0x01F0020D, 0x01F0040D, 0x01F0000E, 0x01F0020E,
    0x01F0040E, 0x01F0000F, 0x01F0020F, 0x01F0040F, 0x01F00010, 0x01F00210, 0x01F00411, 0x01F00511,
    0x01F00013, 0x01F00113, 0x01F00014, 0x01F00414, 0x01F00215, 0x01F00015, 0x01F00016, 0x01F00019,
    0x01F00519, 0x01F0001A, 0x01F0011A, 0x01F0021A, 0x01F0031A, 0x01F0041A, 0x01F0051A, 0x01F0021B,
    0x01F0041B, 0x01F0011C, 0x01F0021C, 0x01F0031C, 0x01F0001D, 0x01F0021D, 0x01F0001E, 0x01F0011E,
    0x01F0041E,
};

// A zero character matches no set, so a VIN position that yields zero cannot select a layout
// through this test. The comparison is case-sensitive, and the sets hold capitals.
bool isOneOf(char c, std::string_view set) { return c != 0 && set.find(c) != std::string_view::npos; }

// The pairs of VIN positions 8 and 4 that, with a "T" model year, follow list 2.
bool followsList2(char position8, char position4) {
    // The accepted position 4 letters depend on position 8. For example 'J' with 'P' is accepted,
    // while 'M' with 'P' is not, because 'M' shares the shorter set of 'R'.
    switch (position8) {
    case 'J': return isOneOf(position4, "CKGP");
    case 'M':
    case 'R': return isOneOf(position4, "CKG");
    case 'W': return isOneOf(position4, "CKGPLMST");
    case 'X': return isOneOf(position4, "ST");
    default: return false;
    }
}

}  // namespace

// Turns three VIN characters into a layout number for scanList. The tests run in order and the
// first match wins, so moving one changes the result for VINs that meet two of them.
int chooseScanLayout() {
    const char year = link::storedVinChar(10);
    const char position8 = link::storedVinChar(8);
    const char position4 = link::storedVinChar(4);
    // This has to come before the 'Z' test: year 'S' with position 8 'W' and position 4 'Z' gives
    // layout 1, not 3.
    if (year == 'S' && position8 == 'W') return 1;
    if (year == 'T' && followsList2(position8, position4)) return 2;
    // Reached for any model year. No set in followsList2 contains 'Z', so a "T" vehicle with 'Z'
    // at position 4 also ends here.
    if (position4 == 'Z') return 3;
    return 0;
}

// The span points into a constant array with static lifetime, so it stays valid after the return
// and its length follows the chosen array.
std::span<const ParameterCode> scanList(int layout) {
    switch (layout) {
    case 1: return kList1;
    case 2: return kList2;
    case 3: return kList3;
    // Layout 0 and any number without a case of its own share this list, so the result is never
    // empty.
    default: return kList0;
    }
}

}  // namespace family1packets

// The layout is worked out once, before the scan starts, so one scan stays on one list. The lambda
// captures nothing; it passes the failure counter through by reference and fixes the units to
// English for each code.
void ScanFamily1DataPacket(SAFEARRAY* array, VARIANT* target) {
    const auto list = family1packets::scanList(family1packets::chooseScanLayout());
    runScanList(array, target, list.data(), list.size(), [](ParameterCode code, int32_t& failures) {
        return DecodeFamily1DataPacket(code, kxcommon::UnitsEnglish, failures, 0, 0.0f);
    });
}

}  // namespace quorin::tables
