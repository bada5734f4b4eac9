/*
 * Plays one session against the control through its dispatch interface, on a test port in virtual
 * time. A Rig resets the module state and installs its port opener and clock, and the caller's
 * answer function is then hooked up as the port's responder. The step bits choose which calls are
 * made, in a fixed order, and codes read from the supported list feed the later polls. Result
 * texts are read out and dropped without being compared with anything.
 */
#include "tests/fuzz/control_session.h"

#include <memory>
#include <string>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"
#include "platform/serial/clock.h"
#include "quorin/link/link.h"
#include "quorin/shell/control.h"
#include "quorin/shell/module.h"

namespace kxfuzz {

namespace {

using namespace quorin_ids;

// A session's own port, clock and control. Everything a session allocates
// goes with it: memory held past an input looks like a leak to libFuzzer,
// which then runs its whole-process leak check after that input.
struct Rig {
    // The order of the members matters. The opener is built on the clock and the port comes from
    // the opener, while the control is declared last and so destroyed first, with the other three
    // still alive.
    kxserial::VirtualClock clock{36000000};
    kxserial::TestPortOpener opener{clock};
    kxserial::TestPort& port = opener.add(1);
    kxauto::DispatchClient control{new quorin::shell::CQuorinCtrl()};

    // The control's state as at load, its link on this rig's port and clock.
    Rig() {
        quorin::shell::resetModuleState();
        // The deleter does nothing because the opener is a member of the rig and must not be freed
        // through the shared pointer. The same holds for the clock below.
        quorin::link::setPortOpener(std::shared_ptr<kxserial::PortOpener>(&opener, [](kxserial::PortOpener*) {}));
        quorin::link::setClock(std::shared_ptr<kxserial::Clock>(&clock, [](kxserial::Clock*) {}));
    }
    // Runs before the members are destroyed, so the module state is reset while the opener and
    // clock still exist.
    ~Rig() { quorin::shell::resetModuleState(); }
};

// The texts of a ResultArray argument after a call; empty when none came.
struct List {
    VARIANT v;
    // Needed before the destructor's VariantClear, which must find a valid variant even when a
    // call stored nothing.
    List() { VariantInit(&v); }
    ~List() { VariantClear(&v); }
    VARIANT ref() { return kxauto::byref(v); }
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> out;
        if (v.vt != (VT_ARRAY | VT_BSTR) || !v.parray) return out;
        // Starting with hi below lo leaves the loop empty if the bounds cannot be read.
        int32_t lo = 0, hi = -1;
        SafeArrayGetLBound(v.parray, 1, &lo);
        SafeArrayGetUBound(v.parray, 1, &hi);
        for (int32_t i = lo; i <= hi; ++i) {
            BSTR b = nullptr;
            if (SafeArrayGetElement(v.parray, &i, &b) != S_OK) break;
            out.push_back(kxauto::bstrText(b));
            // SafeArrayGetElement returns a copy of the string, which the caller has to free.
            SysFreeString(b);
        }
        return out;
    }
};

// Returns 0 for empty text, any character that is not a digit, or a value above 2147483647. The
// limit is checked after each digit, so the 64-bit sum cannot overflow.
int32_t codeOf(const std::u16string& text) {
    int64_t v = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return 0;
        v = v * 10 + (c - u'0');
        if (v > 2147483647) return 0;
    }
    return int32_t(v);
}

// Polls one code as the live loops do (scale-only 0) or as playback does (1).
void poll(const kxauto::DispatchClient& q, int32_t units, int32_t code, int32_t scaleOnly, int32_t raw) {
    q.call(DISPID_EngOrMet, {kxauto::argI4(units), kxauto::argI4(code), kxauto::argI4(scaleOnly), kxauto::argI4(raw)});
    List record;
    q.call(DISPID_GetM22Data, {record.ref()});
    record.texts();
}

}  // namespace

void runControlSession(uint32_t steps, const Answer& answer) {
    Rig r;
    const kxauto::DispatchClient& q = r.control;
    // Both captures are references; they hold because the answer and the rig outlive the calls
    // made below.
    r.port.setResponder([&answer, &r](kxserial::TestPort& port, const std::vector<uint8_t>& written) {
        answer(port, written, r.clock.nowMs());
    });

    std::vector<int32_t> codes = {0x0110000C, 0x0110000D, 0x01E0000C, 0x01E011A1, 0x2310000C, 0x02E00005};
    if (steps & kConnect) q.callInt(DISPID_SetComPort);
    if (steps & kIdentify) {
        List info;
        q.call(DISPID_GetKorvexa, {info.ref()});
        info.texts();
    }
    if (steps & kVin) {
        List vin;
        q.call(DISPID_GetVIN, {vin.ref()});
        vin.texts();
    }
    if (steps & kSupported) {
        List list;
        q.call(DISPID_GetSupported, {list.ref()});
        const auto texts = list.texts();
        // Reads every sixth text as a code. The starting six count towards the limit of 40, so at
        // most 34 are added; duplicates are kept.
        for (size_t i = 0; i < texts.size() && codes.size() < 40; i += 6)
            if (const int32_t c = codeOf(texts[i])) codes.push_back(c);
    }
    if (steps & kModuleInfo) {
        List info;
        q.call(DISPID_GetModuleInfo, {info.ref()});
        info.texts();
    }
    if (steps & kStoredCodes) {
        List classes, texts;
        q.callInt(DISPID_GetDTCs, {classes.ref()});
        q.call(DISPID_GetAndDisplayDTC, {texts.ref()});
        classes.texts();
        texts.texts();
    }
    if (steps & kPendingCodes) {
        List unused, texts;
        q.callInt(DISPID_GetpDTCs, {unused.ref()});
        q.call(DISPID_GetAndDisplayPDTC, {texts.ref()});
        texts.texts();
    }
    if (steps & kFreezeFrames) {
        for (int32_t i = 0; i < 2; ++i) {
            q.call(DISPID_FrameIn, {kxauto::argI4(i)});
            List data;
            q.call(DISPID_FreezeFrame, {data.ref(), kxauto::argText(u"")});
            data.texts();
        }
    }
    if (steps & kClear) q.callInt(DISPID_ClearDTC);
    if (steps & kMil) q.callInt(DISPID_CheckMIL);
    if (steps & kLivePolls)
        for (int32_t c : codes) poll(q, 1, c, 0, 0);
    // Uses units 0 where the live polls use 1, so both unit settings are exercised.
    if (steps & kScaleOnly)
        for (int32_t c : codes) poll(q, 0, c, 1, 200);
    if (steps & kSwitches) {
        q.call(DISPID_SwitchKorvexa, {kxauto::argI2(3)});
        q.call(DISPID_SwitchKorvexa, {kxauto::argI2(1)});
    }
    if (steps & kReset) q.call(DISPID_ResetKorvexa);
    // Runs whatever the step bits are, even when none is set.
    q.call(DISPID_Disconnect);
}

}  // namespace kxfuzz
