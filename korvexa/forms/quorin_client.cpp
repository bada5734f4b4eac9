/*
 * Wraps the control's numbered methods as typed calls. The named methods pack their arguments into
 * Variants and go through call or callQuietly, which reduce the reply to one integer; longer
 * answers are written by reference into the caller's ResultList. decode goes to the control
 * directly, because it needs two calls in a row and reports failure in its own result. Two shared
 * clients differ only in whether call raises an error or answers 0.
 */
#include "korvexa/forms/quorin_client.h"

#include "common/parameters.h"
#include "common/quorin_ids.h"
#include "korvexa/forms/form17.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

using namespace quorin_ids;

namespace {

// Reads 32-bit and 16-bit integers only; an empty Variant, as from a method without a result, or
// any other type counts as 0.
int32_t resultOf(const VARIANT& result) {
    if (result.vt == VT_I4) return result.lVal;
    if (result.vt == VT_I2) return result.iVal;
    return 0;
}

VARIANT text(const QString& s) { return kxauto::argText(s.toStdU16String()); }

}  // namespace

QString ResultList::item(long long i) const {
    // Starts as an empty range, low bound above high.
    int32_t lo = 0, hi = -1;
    if (!kxauto::stringArrayBounds(v_, lo, hi)) kx::raise(kx::vbErrTypeMismatch);
    std::u16string s;
    // The index counts from the array's own lower bound, which need not be 0: with bounds 1 to 6,
    // item 0 is out of range. The test runs on the long long, so the cast to int32_t cannot wrap a
    // large index into a valid one.
    if (i < lo || i > hi || !kxauto::stringArrayElement(v_, int32_t(i), s)) kx::raise(kx::vbErrSubscript);
    return QString::fromStdU16String(s);
}

long long ResultList::size() const {
    int32_t lo = 0, hi = -1;
    if (!kxauto::stringArrayBounds(v_, lo, hi)) return 0;
    // Widened before subtracting, so extreme bounds cannot overflow; bounds 0 to 5 give 6, and 0
    // to -1 give 0.
    return hi >= lo ? (long long)hi - lo + 1 : 0;
}

std::vector<QString> ResultList::items() const {
    std::vector<QString> out;
    for (const std::u16string& s : kxauto::stringArrayElements(v_)) out.push_back(QString::fromStdU16String(s));
    return out;
}

int32_t QuorinClient::call(int32_t dispid, std::vector<VARIANT> args) const {
    if (quiet_) return callQuietly(dispid, std::move(args));
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Quorin1().call(dispid, std::move(args), &result);
    if (FAILED(hr)) kx::raise(int(hr), QStringLiteral("Automation error"));
    // Copied out before the Variant is cleared, since clearing resets it.
    const int32_t value = resultOf(result);
    VariantClear(&result);
    return value;
}

int32_t QuorinClient::callQuietly(int32_t dispid, std::vector<VARIANT> args) const {
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Quorin1().call(dispid, std::move(args), &result);
    // A failure and a genuine result of 0 look the same to the caller.
    const int32_t value = SUCCEEDED(hr) ? resultOf(result) : 0;
    VariantClear(&result);
    return value;
}

// Presets the not-supported result, so both early returns report it without a record. The quiet
// flag plays no part: either client behaves the same here.
Decoded QuorinClient::decode(int32_t units, int32_t code, bool scaleOnly, int32_t raw) const {
    Decoded d;
    d.result = kxcommon::DecodeNotSupported;
    const kxauto::DispatchClient& q = Quorin1();
    if (FAILED(q.call(DISPID_EngOrMet, {kxauto::argI4(units), kxauto::argI4(code), kxauto::argI4(scaleOnly ? 1 : 0),
                                        kxauto::argI4(raw)})))
        return d;
    // A fresh list for each decode, so texts from an earlier call can never be taken for this
    // one's.
    ResultList list;
    HRESULT hr = S_OK;
    // The result comes back as the return value and the call's own success through hr; the result
    // is kept only once hr has been checked.
    const int32_t result = q.callInt(DISPID_GetM22Data, {list.ref()}, &hr);
    if (FAILED(hr)) return d;
    d.result = result;
    // The record is only ever the one this call delivered: six texts or none.
    const std::vector<QString> texts = list.items();
    // Guards the fixed indexes below. With fewer texts the record stays empty while d.result still
    // holds what the control answered, so callers must test the record separately.
    if (texts.size() >= kxcommon::RecordFieldCount) {
        using namespace kxcommon;
        d.record = ParameterRecord{texts[RecCode],  texts[RecCategory], texts[RecName],
                                   texts[RecUnit], texts[RecValue],    texts[RecRaw]};
    }
    return d;
}

std::optional<ParameterRecord> QuorinClient::decodeRecord(int32_t units, int32_t code, bool scaleOnly,
                                                          int32_t raw) const {
    return decode(units, code, scaleOnly, raw).record;
}

void QuorinClient::Disconnect() const { call(DISPID_Disconnect); }
void QuorinClient::PlayBack(int16_t value) const { call(DISPID_PlayBack, {kxauto::argI2(value)}); }
int32_t QuorinClient::SetComPort() const { return call(DISPID_SetComPort); }
int32_t QuorinClient::GetComPort() const { return call(DISPID_GetComPort); }
int32_t QuorinClient::SelectedCom(int16_t port) const { return call(DISPID_SelectedCom, {kxauto::argI2(port)}); }
int32_t QuorinClient::GetKorvexa(ResultList& list) const { return call(DISPID_GetKorvexa, {list.ref()}); }
void QuorinClient::SwitchKorvexa(int16_t variant) const { call(DISPID_SwitchKorvexa, {kxauto::argI2(variant)}); }
int32_t QuorinClient::GetVIN(ResultList& list) const { return call(DISPID_GetVIN, {list.ref()}); }
int32_t QuorinClient::GetVINfromVB(const QString& vin) const { return call(DISPID_GetVINfromVB, {text(vin)}); }
int32_t QuorinClient::GetSupported(ResultList& list) const { return call(DISPID_GetSupported, {list.ref()}); }
void QuorinClient::GetModuleInfo(ResultList& list) const { call(DISPID_GetModuleInfo, {list.ref()}); }
// Bypasses call, so a failure raises nothing even on the client that normally raises.
void QuorinClient::GetmoduleInfoFromVB(const QString& info) const {
    callQuietly(DISPID_GetmoduleInfoFromVB, {text(info)});
}
int32_t QuorinClient::GetDTCs(ResultList& list) const { return call(DISPID_GetDTCs, {list.ref()}); }
int32_t QuorinClient::GetpDTCs(ResultList& list) const { return call(DISPID_GetpDTCs, {list.ref()}); }
void QuorinClient::GetAndDisplayDTC(ResultList& list) const { call(DISPID_GetAndDisplayDTC, {list.ref()}); }
void QuorinClient::GetAndDisplayPDTC(ResultList& list) const { call(DISPID_GetAndDisplayPDTC, {list.ref()}); }
void QuorinClient::FrameIn(int32_t index) const { call(DISPID_FrameIn, {kxauto::argI4(index)}); }
void QuorinClient::FreezeFrame(ResultList& list, const QString& t) const {
    call(DISPID_FreezeFrame, {list.ref(), text(t)});
}
int32_t QuorinClient::ClearDTC() const { return call(DISPID_ClearDTC); }
int32_t QuorinClient::CheckMIL() const { return call(DISPID_CheckMIL); }
// Answers 0 on failure for both clients, so asking about the last call cannot itself raise an
// error.
int32_t QuorinClient::GetVehicleReply() const { return callQuietly(DISPID_GetVehicleReply); }

// Returns one shared object whichever client it is called on, so the reference stays valid after
// the call and the caller's own mode is unchanged.
const QuorinClient& QuorinClient::quietly() const {
    static const QuorinClient quiet(true);
    return quiet;
}

const QuorinClient& quorinClient() {
    static const QuorinClient client(false);
    return client;
}

}  // namespace korvexa
