// Trouble code and MIL services: reading the stored codes (with the code that
// caused the freeze frame and, in family 1, the modules' failure records) and
// the pending codes, their texts, the freeze frame or failure record of one
// stored code, clearing the codes and the MIL, and the MIL state.
//
// The host calls them in pairs and relies on the lists kept between the calls:
// GetDTCs then GetAndDisplayDTC, GetpDTCs then GetAndDisplayPDTC, FrameIn then
// FreezeFrame. All state is process-wide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::services {

// Tags of a stored entry: 0 to 9 the failure record number (family 1).
constexpr uint8_t kTagFreezeFrameCode = 0xFE;  // the code that caused the freeze frame
constexpr uint8_t kTagStoredCode = 0xFF;       // a stored code (also the family 3 commands' codes)

struct StoredDtc {
    uint16_t code = 0;
    uint8_t tag = 0;
    uint8_t module = 0;  // the module that sent it (a failure record, the freeze frame code), else 0
};

// The lists hold every code a reading collected: each list is read until
// the car stops sending, as far as a car can hold (the bounds of the reply
// loops, dtc_exchange.h), so no code read is dropped.
struct DtcState {
    std::vector<StoredDtc> StoredDtcList;
    std::vector<std::string> DtcClassText;  // "0", "1", "2" or "FD", one for each stored entry
    std::vector<uint16_t> PendingDtcList;
    int32_t FreezeFrameIndex = 0;
    int32_t LastReply = kxcommon::ReplyNotAsked;  // what the vehicle did for the last service
};

DtcState& dtcState();
// The lists and the selected entry as at load.
void resetDtcState();

// The five-character SAE J2012 text of a trouble code ("P0300").
std::string FormatDtc(uint16_t code);

// Dispatch methods.
// Collects the stored codes; the class texts go to a ResultArray of 10, or
// of one for each entry when there are more, stored in returnFrameInfo when
// at least one entry was collected. Result: the number of entries.
int32_t GetDTCs(VARIANT* returnFrameInfo);
// Collects the pending codes; returnPendDTCinfo is never written. Result: the
// number of codes.
int32_t GetpDTCs(VARIANT* returnPendDTCinfo);
// The texts of the collected stored / pending codes, in a ResultArray of 10,
// or of one for each code when there are more.
void GetAndDisplayDTC(VARIANT* passDTC);
void GetAndDisplayPDTC(VARIANT* passPDTC);
// Selects the stored entry whose freeze frame or failure record FreezeFrame reads.
void FrameIn(int32_t DTCFrame);
// Reads the freeze frame or failure record of the selected entry; a ResultArray
// of 600 with the decoded records goes to returnData when at least one was decoded.
void FreezeFrame(VARIANT* returnData, const std::u16string& FFpassData);
// 0 cleared, 1 no answer, 2 bad answer.
int32_t ClearDTC();
int32_t ClearFreezeAndFail();
// 128 when the MIL is on, 0 otherwise. A vehicle behind a tool that the VIN
// search switched to family 3 is asked on family 1, and the tool switched back.
int32_t CheckMIL();
// What the vehicle did for the last of the services above that talks to it
// (kxcommon::VehicleReply): answered every request that needs an answer (the
// functional requests, the family 3 commands, a physical request to the engine
// module or to a module that answered earlier in the same service, the first
// failure record of a module that answered for its records in this
// connection); left one of them unanswered, or sent a reply that would not
// stop (cut at its bound); refused one whose data the service needs (the code
// lists, the lamp, the freeze frame, the clear, a failure record of the
// stored codes refused for another reason than that the module keeps no such
// record: an answer that tells nothing of what was asked); or was not asked.
// A refusal of what a vehicle may rightly no longer have (a failure record it
// does not keep, a module that may not be there) is a whole answer. Only the
// reply to a request answers or refuses it (link::matchReply).
int32_t GetVehicleReply();

}  // namespace quorin::services
