// What Quorin knows of the vehicle at the other end of the link, process-wide:
// its VIN and how its interface answered (written by the VIN services), and
// its module information (written by the supported-parameter scan and by the
// host). Read by the decoders, the enhanced scan lists and the trouble-code
// services. Its modules, and what each has, are in car_modules.h.
#pragma once

#include <cstdint>

namespace quorin::link {

struct VinState {
    char StoredVin[18] = {};          // VIN positions 1 to 17 at indexes 0 to 16, zero-terminated
    bool Family3CommandLink = false;  // the family-3 command interface answered the last VIN search
    bool VinSwitchedFamily = false;   // the last VIN search switched the interface to family 3
};

VinState& vinState();

// Character at VIN position `position` (1 to 17), or 0 past the end of the text.
char storedVinChar(int position);

// ModuleInfoText: 32 bytes of Windows-1252 text, all zero at load. Read from
// the vehicle it may fill all 32 bytes without a terminator.
constexpr int kModuleInfoSize = 32;
char* moduleInfoText();

// VinState, ModuleInfoText and what the modules answered, as at load.
void resetVehicleState();

}  // namespace quorin::link
