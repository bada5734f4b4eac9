// The VIN services: reading the vehicle identification number from the
// vehicle (GetVIN), taking one typed by the user (GetVINfromVB), the protocol
// trial of the multi-protocol interface and the VIN check. The VIN itself and
// the flags these services set live in link/vehicle_state.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"

namespace quorin::services {

// Model code of the multi-protocol interface, whose protocol GetVIN finds by trial.
constexpr int32_t kMultiProtocolModel = kxcommon::MultiProtocolModel;

// Reads the VIN. 0: a ResultArray of 10 stored in VINnumber, element 0 the
// VIN or "VIN not detected"; 1: a family-1 VIN request got no answer; 99: the
// protocol trial found no protocol. VINnumber is only written with 0.
int32_t GetVIN(VARIANT* VINnumber);

// StoredVin := the first 17 characters of the Windows-1252 text (a shorter
// text whole); 0 when CheckVin accepts it, 1 otherwise.
int32_t GetVINfromVB(std::string_view vin);

// Sends one VIN request frame with its retries. 0: the reply to the request
// is in `reply` (15 bytes: the positive reply with the block, packet or
// character asked for); 1: the last try read nothing; 2: bytes came but no
// reply to the request, or its refusal.
int SendVinRequest(const uint8_t* request, uint8_t* reply);

// Finds the vehicle's protocol family on the multi-protocol interface: the
// family found (1, 2, 3), which becomes ProtocolFamily, or 99 (ProtocolFamily 0).
int DetectProtocolByTrial();

// The VIN check of StoredVin: model-year filter, then the check digit at
// position 9. 0 valid, 2 invalid.
int CheckVin();

}  // namespace quorin::services
