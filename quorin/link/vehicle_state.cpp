/*
 * Holds the vehicle's state in function-local statics, built on first use and then shared by all
 * callers.
 */
#include "quorin/link/vehicle_state.h"

#include <cstring>

#include "quorin/link/connection.h"

namespace quorin::link {

VinState& vinState() {
    static VinState state;
    return state;
}

char storedVinChar(int position) {
    const char* vin = vinState().StoredVin;
    if (position < 1 || position > 17) return 0;
    size_t len = strnlen(vin, sizeof vinState().StoredVin);
    // Positions count from 1: with ten characters stored, position 10 reads index 9 and position
    // 11 gives 0.
    return static_cast<size_t>(position) <= len ? vin[position - 1] : 0;
}

char* moduleInfoText() {
    static char text[kModuleInfoSize] = {};
    return text;
}

void resetVehicleState() {
    vinState() = VinState{};
    connection().forget();
    std::memset(moduleInfoText(), 0, kModuleInfoSize);
}

}  // namespace quorin::link
