// What Quorin knows of the vehicle at the other end of the link, process-wide:
// its VIN and how its interface answered (written by the VIN services), which
// of its modules answered for their failure records (written by the stored-code
// reading), which answer functional requests and which PIDs each supports
// (written as their answers are read), and its module information (written by
// the supported-parameter scan and by the host). Read by the decoders, the enhanced scan lists and the
// trouble-code services.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>

namespace quorin::link {

struct VinState {
    char StoredVin[18] = {};          // VIN positions 1 to 17 at indexes 0 to 16, zero-terminated
    bool Family3CommandLink = false;  // the family-3 command interface answered the last VIN search
    bool VinSwitchedFamily = false;   // the last VIN search switched the interface to family 3
    // The modules (by address) that answered a failure record request, with
    // a record or its refusal, in this connection: forgotten by the VIN
    // search that begins a connect, and by the switch to playback (the
    // connect back from it reads no VIN). Another vehicle may be behind the
    // interface then. Such a module keeps the service; its silence to it is a
    // lost answer.
    std::bitset<256> FailureRecordModules;
    // The modules that answered or refused a functional request in this
    // connection (reply byte 3): several modules of a car may answer one
    // functional request, each with frames of its own. Forgotten with
    // FailureRecordModules.
    std::bitset<256> FunctionalModules;
    // A functional request was read until the car stopped sending: every
    // module that answers such requests is in FunctionalModules.
    bool FunctionalModulesComplete = false;
    // Each module's support bitmaps of service $01 (PIDs $01 to $60, four
    // bytes a bitmap) as read in this connection: which modules answer a PID.
    std::map<uint8_t, std::array<uint8_t, 12>> SupportBitmaps;
};

VinState& vinState();

// A connection begins (the VIN search) or ends (the switch to playback):
// what the modules answered is forgotten, another vehicle may be next.
void forgetModules();

// Notes a module that answered or refused a functional request.
void noteFunctionalModule(uint8_t module);
// A functional request's answers were read until the car stopped sending, and
// `spoke` (the modules that answered or refused it) is not empty: every
// module that answers functional requests is known from now on.
void functionalAnswersEnded(const std::bitset<256>& spoke);
// Whether every module known to answer functional requests is in `spoke`,
// once all of them are known: the rest of the answer need not be waited for.
bool everyFunctionalModuleSpoke(const std::bitset<256>& spoke);
// The modules known to answer functional requests that are not in `spoke`.
std::bitset<256> functionalModulesSilent(const std::bitset<256>& spoke);
// Notes module `module`'s support bitmap of the PIDs after `basePid` ($00,
// $20 or $40): the four bytes from `bytes`.
void noteSupportBitmap(uint8_t module, uint8_t basePid, const uint8_t* bytes);
// The modules whose support bitmap marks `pid`: those that answer it. None
// while no bitmap of its range was read.
std::bitset<256> modulesWithPid(uint8_t pid);

// Character at VIN position `position` (1 to 17), or 0 past the end of the text.
char storedVinChar(int position);

// ModuleInfoText: 32 bytes of Windows-1252 text, all zero at load. Read from
// the vehicle it may fill all 32 bytes without a terminator.
constexpr int kModuleInfoSize = 32;
char* moduleInfoText();

// VinState and ModuleInfoText as at load.
void resetVehicleState();

}  // namespace quorin::link
