#include "quorin/services/supported.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "common/cp1252.h"
#include "quorin/link/link.h"
#include "quorin/link/reply_match.h"
#include "quorin/link/requests.h"
#include "quorin/link/vehicle_state.h"
#include "quorin/params/computed.h"
#include "quorin/params/family3.h"
#include "quorin/params/mode01.h"
#include "quorin/params/records.h"
#include "quorin/link/result_array.h"
#include "quorin/services/methods.h"
#include "quorin/services/poll.h"
#include "quorin/tables/decoders.h"

namespace quorin::services {

using namespace kxcommon;
using params::paramState;

namespace {

constexpr SupportedScanCalls kRealCalls = {
    params::ScanMode01,
    tables::DecodeFamily1Mode22,
    tables::ScanFamily1Mode22,
    tables::DecodeFamily1DataPacket,
    tables::ScanFamily1DataPacket,
    tables::ScanFamily2Mode22,
    params::ScanComputed,
    params::ScanFamily3Mode01,
    ReadModuleInfoFamily3,
    tables::ScanFamily3Command14,
    params::ScanFamily3Command36,
    tables::ScanFamily3Command22,
};
SupportedScanCalls g_calls = kRealCalls;

// The computed parameters follow the scale-only flag and raw value of the pending poll.
void scanComputed(const SupportedScanCalls& c, SAFEARRAY* array, VARIANT* returnData) {
    const PollSettings& poll = pollSettings();
    c.ScanComputed(array, returnData, poll.PollScaleOnly, poll.PollRawValue);
}

// A probe whose answer was "no answer" (1) or "service not supported" (3)
// says the list behind it is not worth trying.
bool probeAnswered(int32_t result) { return result != DecodeNoReply && result != DecodeNegative11; }

// Family 1: false when the enhanced service $22 scan found too little.
bool scanFamily1(SAFEARRAY* array, VARIANT* returnData) {
    const SupportedScanCalls& c = g_calls;
    c.ScanMode01(array, returnData);
    // The probes decode a record that is not emitted: their parameter is
    // emitted again when its list reaches it. A probe that got no reply is
    // asked once more, as every request of the scan is (link::ScanWatch).
    int32_t fail = 0;
    if (probeAnswered(c.DecodeFamily1Mode22(kFamily1Mode22ProbeCode, UnitsEnglish, fail, 0, 0.0f))) {
        c.ScanFamily1Mode22(array, returnData);
        // DecodedCount counts every decode since load, so in practice this
        // acts on the first connection of the process only.
        if (paramState().DecodedCount < kFamily1MinimumDecodes) return false;
    }
    if (probeAnswered(c.DecodeFamily1DataPacket(kFamily1DataPacketProbeCode, UnitsEnglish, fail, 0, 0.0f)))
        c.ScanFamily1DataPacket(array, returnData);
    scanComputed(c, array, returnData);
    return true;
}

// One scan into a fresh array; `again`: a module joined while it ran, whose
// PIDs its catalogue lacks (the array then discarded).
int32_t scanOnce(VARIANT* returnData, bool& again) {
    SAFEARRAY* array = link::createResultArray(ResultSizeGetSupported);
    params::ParamState& st = paramState();
    st.RecordWriteIndex = 0;
    link::port().purge(true, true);
    st.ScanMode = true;

    const SupportedScanCalls& c = g_calls;
    const int32_t family = link::state().ProtocolFamily;
    link::ScanWatch watch;
    int32_t result = 0;
    switch (family) {
    case 1:
        result = scanFamily1(array, returnData) ? 1 : kSupportedNoCatalogue;
        break;
    case 2:
        c.ScanMode01(array, returnData);
        c.ScanFamily2Mode22(array, returnData);
        scanComputed(c, array, returnData);
        result = 2;
        break;
    case 3:
        if (link::vinState().Family3CommandLink) {
            // Module information that did not come whole decides nothing:
            // the command tables are not scanned on it.
            if (!c.ReadModuleInfoFamily3()) {
                result = kSupportedNoCatalogue;
                break;
            }
            c.ScanFamily3Command14(array, returnData);
            c.ScanFamily3Command36(array, returnData);
            c.ScanFamily3Command22(array, returnData);
        } else {
            c.ScanFamily3Mode01(array, returnData);
        }
        result = 3;
        break;
    default:  // 0 after PlayBack(1), or any other value: nothing to scan
        break;
    }
    // A vehicle that stopped answering part way left its catalogue cut short:
    // the host gets none, as when the scan found too little.
    if (result == family && !watch.vehicleAnswers()) result = kSupportedNoCatalogue;
    again = result == family && watch.modulesJoined();
    // Every list advances RecordWriteIndex just before it emits, and the
    // emitter hands the array over. Without a record the array never reached
    // the caller: free it rather than leak one array per scan.
    if (again || st.RecordWriteIndex == 0 || returnData == nullptr) link::discardResultArray(array);
    if (again && returnData) VariantInit(returnData);
    return result;
}

}  // namespace

SupportedScanCalls& supportedScanCalls() { return g_calls; }

void restoreSupportedScanCalls() { g_calls = kRealCalls; }

int32_t GetSupported(VARIANT* returnData) {
    // A module that joined while the scan ran (one slow to the modules'
    // reading, heard later) was left out of the rows read before it joined:
    // the scan is made once more, with it. One that joins in that scan too
    // leaves no catalogue, rather than one cut short.
    bool again = false;
    const int32_t result = scanOnce(returnData, again);
    if (!again) return result;
    const int32_t second = scanOnce(returnData, again);
    return again ? kSupportedNoCatalogue : second;
}

bool ReadModuleInfoFamily3() {
    char* info = link::moduleInfoText();
    info[0] = static_cast<char>(150);
    uint8_t frame[link::kFrameSize] = {0x01, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x07, 0x08, 0x04};
    // One request; its reply, its refusal, or no reply to it (a time-out, or
    // a frame that answers another request).
    auto ask = [&frame](uint8_t* reply) -> std::optional<link::ModuleReply> {
        link::WriteFrame(frame);
        if (link::ReadFrameShort(reply) != 0) return std::nullopt;
        return link::replyTo(frame, reply);
    };
    for (int i = 1; i < link::kModuleInfoSize; ++i) {
        frame[2] = static_cast<uint8_t>(i);
        uint8_t reply[link::kFrameSize] = {};
        std::optional<link::ModuleReply> m = ask(reply);
        // Each byte decides how the tables read the vehicle: one whose reply
        // was lost is asked once more.
        if (!m) m = ask(reply);
        if (m != link::ModuleReply::answered()) {
            // A byte not answered is known of no vehicle: the text holds
            // nothing from here on rather than another reply's byte.
            std::memset(info + i, 0, link::kModuleInfoSize - i);
            return false;
        }
        info[i] = static_cast<char>(reply[3]);
    }
    return true;
}

void GetModuleInfo(VARIANT* ModuleInfo) {
    SAFEARRAY* array = link::createResultArray(ResultSizeGetModuleInfo);
    const char* info = link::moduleInfoText();
    link::putResultText(array, 0, std::string_view(info, strnlen(info, link::kModuleInfoSize)));
    if (!ModuleInfo) {
        link::discardResultArray(array);
        return;
    }
    link::storeResultArray(ModuleInfo, array);
}

int32_t GetmoduleInfoFromVB(std::u16string_view ModInfo) {
    constexpr size_t kSize = link::kModuleInfoSize;
    const std::string text = u16ToCp1252(ModInfo.substr(0, kSize - 1));
    char* info = link::moduleInfoText();
    std::memset(info, 0, kSize);
    std::memcpy(info, text.data(), std::min(text.size(), kSize - 1));
    return 0;
}

}  // namespace quorin::services

namespace quorin::methods {

MethodResult GetSupported(Args& a) {
    return {services::GetSupported(a[0].ref), S_OK};
}

MethodResult GetModuleInfo(Args& a) {
    services::GetModuleInfo(a[0].ref);
    return {};
}

MethodResult GetmoduleInfoFromVB(Args& a) {
    return {services::GetmoduleInfoFromVB(a[0].text), S_OK};
}

}  // namespace quorin::methods
