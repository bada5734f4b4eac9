// The supported-parameter scan and the module information text. GetSupported
// runs the scan lists of the current protocol family once per connection and
// hands every record that decoded to the host; the module information (kept
// with the vehicle state, link/vehicle_state.h) is read from a family 3
// command-link vehicle during that scan, handed to the host by GetModuleInfo
// and set back from a configuration by GetmoduleInfoFromVB.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/parameters.h"
#include "platform/automation/oleauto.h"
#include "quorin/params/computed.h"
#include "quorin/params/family3.h"
#include "quorin/params/mode01.h"
#include "quorin/tables/decoders.h"

namespace quorin::services {

// Fills ModuleInfoText from a family 3 command-link vehicle: byte 0 is 150,
// bytes 1 to 31 one byte of each of the 31 command $2A replies. A request
// whose reply does not come is asked once more. False when a byte was not
// answered (still no reply, or a refusal): the text then ends before it.
bool ReadModuleInfoFamily3();

// The probes and scan lists GetSupported runs, called through this table so
// that a test can stand in for a list whose vehicle it cannot produce and see
// how each is called. Each entry starts as the real function.
struct SupportedScanCalls {
    decltype(&params::ScanMode01) ScanMode01;
    decltype(&tables::DecodeFamily1Mode22) DecodeFamily1Mode22;
    decltype(&tables::ScanFamily1Mode22) ScanFamily1Mode22;
    decltype(&tables::DecodeFamily1DataPacket) DecodeFamily1DataPacket;
    decltype(&tables::ScanFamily1DataPacket) ScanFamily1DataPacket;
    decltype(&tables::ScanFamily2Mode22) ScanFamily2Mode22;
    decltype(&params::ScanComputed) ScanComputed;
    decltype(&params::ScanFamily3Mode01) ScanFamily3Mode01;
    decltype(&services::ReadModuleInfoFamily3) ReadModuleInfoFamily3;
    decltype(&tables::ScanFamily3Command14) ScanFamily3Command14;
    decltype(&params::ScanFamily3Command36) ScanFamily3Command36;
    decltype(&tables::ScanFamily3Command22) ScanFamily3Command22;
};
SupportedScanCalls& supportedScanCalls();
// Every entry the real function again.
void restoreSupportedScanCalls();

// The codes of the two family 1 probes.
constexpr kxcommon::ParameterCode kFamily1Mode22ProbeCode = 0x01E00004;
constexpr kxcommon::ParameterCode kFamily1DataPacketProbeCode = 0x01F10003;
// Below this many decodes in the process, a family 1 enhanced scan found too little.
constexpr int32_t kFamily1MinimumDecodes = 10;
// GetSupported's result when the scan gives no catalogue of the vehicle: the
// family 1 enhanced scan found too little, the module information of the
// family 3 command link did not come whole, or the vehicle stopped answering
// part way through the scan (link::ScanWatch).
constexpr int32_t kSupportedNoCatalogue = 9;

// Result: ProtocolFamily (1, 2, 3); 9 when the family 1 enhanced scan found
// too little, or when the vehicle stopped answering part way or did not give
// its module information whole (the records found are then no catalogue of
// it); 0 for any other family. returnData
// receives the ResultArray of ResultSizeGetSupported elements once a record is
// emitted; it is not written when none is.
int32_t GetSupported(VARIANT* returnData);

// Stores a ResultArray of 1 holding ModuleInfoText (up to its first zero byte,
// at most 32 characters) in ModuleInfo.
void GetModuleInfo(VARIANT* ModuleInfo);

// ModuleInfoText := the first 31 characters of ModInfo and a terminator. Result 0.
int32_t GetmoduleInfoFromVB(std::u16string_view ModInfo);

}  // namespace quorin::services
