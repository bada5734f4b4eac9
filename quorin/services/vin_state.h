// The VIN as Quorin keeps it, process-wide: read by the enhanced scan lists,
// the computed parameters and the trouble-code services; written by the VIN
// services.
#pragma once

namespace quorin::services {

struct VinState {
    char StoredVin[18] = {};          // VIN positions 1 to 17 at indexes 0 to 16, zero-terminated
    bool Family3CommandLink = false;  // the family-3 command interface answered; never cleared
    bool VinSwitchedFamily = false;   // GetVIN switched the interface to family 3; never cleared
};

VinState& vinState();

// Character at VIN position `position` (1 to 17), or 0 past the end of the text.
char storedVinChar(int position);

}  // namespace quorin::services
