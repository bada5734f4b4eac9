#include "quorin/link/vehicle_state.h"

#include <algorithm>
#include <cstring>

namespace quorin::link {

VinState& vinState() {
    static VinState state;
    return state;
}

void forgetModules() {
    VinState& v = vinState();
    v.FailureRecordModules.reset();
    v.FunctionalModules.reset();
    v.FunctionalModulesComplete = false;
    v.SupportBitmaps.clear();
}

void noteSupportBitmap(uint8_t module, uint8_t basePid, const uint8_t* bytes) {
    if (basePid != 0x00 && basePid != 0x20 && basePid != 0x40) return;
    std::array<uint8_t, 12>& b = vinState().SupportBitmaps[module];
    std::copy(bytes, bytes + 4, b.begin() + basePid / 8);
}

std::bitset<256> modulesWithPid(uint8_t pid) {
    std::bitset<256> modules;
    if (pid < 0x01 || pid > 0x60) return modules;
    const int bit = pid - 1;
    for (const auto& [module, b] : vinState().SupportBitmaps)
        if ((b[size_t(bit / 8)] >> (7 - bit % 8)) & 1) modules.set(module);
    return modules;
}

void noteFunctionalModule(uint8_t module) { vinState().FunctionalModules.set(module); }

void functionalAnswersEnded(const std::bitset<256>& spoke) {
    if (spoke.none()) return;
    VinState& v = vinState();
    v.FunctionalModules |= spoke;
    v.FunctionalModulesComplete = true;
}

bool everyFunctionalModuleSpoke(const std::bitset<256>& spoke) {
    const VinState& v = vinState();
    return v.FunctionalModulesComplete && (v.FunctionalModules & ~spoke).none();
}

std::bitset<256> functionalModulesSilent(const std::bitset<256>& spoke) { return vinState().FunctionalModules & ~spoke; }

char storedVinChar(int position) {
    const char* vin = vinState().StoredVin;
    if (position < 1 || position > 17) return 0;
    size_t len = strnlen(vin, sizeof vinState().StoredVin);
    return static_cast<size_t>(position) <= len ? vin[position - 1] : 0;
}

char* moduleInfoText() {
    static char text[kModuleInfoSize] = {};
    return text;
}

void resetVehicleState() {
    vinState() = VinState{};
    std::memset(moduleInfoText(), 0, kModuleInfoSize);
}

}  // namespace quorin::link
