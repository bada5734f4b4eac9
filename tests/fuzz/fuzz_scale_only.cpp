// The control's scale-only decoding through its dispatch interface: any units
// flag, code and raw value under each protocol family and any VIN, as playback,
// the export and a loaded configuration ask for it. No request goes out, and a
// decoding depends on its arguments alone: the same call after another one
// gives the same record.
#include <cstring>
#include <string>
#include <vector>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "quorin/link/link.h"
#include "quorin/shell/control.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace quorin_ids;

const kxauto::DispatchClient& control() {
    static const kxauto::DispatchClient c(new quorin::shell::CQuorinCtrl());
    return c;
}

int32_t take32(const uint8_t*& p, const uint8_t* end) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | (p < end ? *p++ : 0u);
    return int32_t(v);
}

// EngOrMet with the scale-only flag, then GetM22Data: the texts of the
// ResultArray handed over (none when there was none), and the result.
struct Decoded {
    int32_t result = 0;
    std::vector<std::u16string> texts;
    bool operator==(const Decoded&) const = default;
};

Decoded decode(int32_t units, int32_t code, int32_t raw) {
    const kxauto::DispatchClient& q = control();
    KX_FUZZ_CHECK(q.call(DISPID_EngOrMet, {kxauto::argI4(units), kxauto::argI4(code), kxauto::argI4(1),
                                           kxauto::argI4(raw)}) == S_OK);
    VARIANT list;
    VariantInit(&list);
    Decoded d;
    HRESULT hr = S_OK;
    d.result = q.callInt(DISPID_GetM22Data, {kxauto::byref(list)}, &hr);
    KX_FUZZ_CHECK(hr == S_OK);
    if (list.vt != VT_EMPTY) {
        KX_FUZZ_CHECK(list.vt == (VT_ARRAY | VT_BSTR) && list.parray);
        int32_t lo = -1, hi = -1;
        SafeArrayGetLBound(list.parray, 1, &lo);
        SafeArrayGetUBound(list.parray, 1, &hi);
        KX_FUZZ_CHECK(lo == 0 && hi == 9);
        for (int32_t i = lo; i <= hi; ++i) {
            BSTR b = nullptr;
            KX_FUZZ_CHECK(SafeArrayGetElement(list.parray, &i, &b) == S_OK);
            d.texts.push_back(kxauto::bstrText(b));
            SysFreeString(b);
        }
    }
    VariantClear(&list);
    return d;
}

}  // namespace

// Input: family (1 byte, 0 to 3), units, code and raw value (4 bytes each,
// most significant first), a second code and raw value, then up to 17 bytes
// of VIN.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    const int32_t family = p < end ? *p++ % 4 : 0;
    const int32_t units = take32(p, end);
    const int32_t code = take32(p, end);
    const int32_t raw = take32(p, end);
    const int32_t otherCode = take32(p, end);
    const int32_t otherRaw = take32(p, end);
    std::u16string vin;
    while (p < end && vin.size() < 17) vin.push_back(char16_t(*p++));

    quorin::link::state().ProtocolFamily = family;
    control().call(DISPID_GetVINfromVB, {kxauto::argText(vin)});

    const Decoded first = decode(units, code, raw);
    decode(units ^ 1, otherCode, otherRaw);
    KX_FUZZ_CHECK(decode(units, code, raw) == first);
    // Scale-only decoding leaves the link alone.
    KX_FUZZ_CHECK(!quorin::link::port().isOpen());
    return 0;
}
