/*
 * Stands in for the Quorin control behind IDispatch, so client code can be tested without a
 * vehicle. The constructor registers each method with its signature in a dispatch table, and Impl
 * passes name lookups and calls on to that table. Every call that reaches a table entry is logged
 * first, then answered by a handler if one is set, otherwise by a stored result or 0. The set
 * functions install such handlers, and lists go back to the caller as string arrays built by
 * fillList. Clients must be released before the FakeQuorin is destroyed, because their references
 * do not keep it alive.
 */
#include "tests/support/fake_quorin.h"

#include <algorithm>

using namespace quorin_ids;
using kxauto::Arg;
using kxauto::ArgType;
using kxauto::MethodResult;

namespace kxtest {

// The COM object: reference counted, forwards Invoke to the table.
class FakeQuorin::Impl final : public IDispatch {
public:
    explicit Impl(FakeQuorin* owner) : owner_(owner) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        // All three interface ids yield the same IDispatch pointer. Any other id sets the output
        // to null, as COM requires of a failed query.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID__DQuorin) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs_; }
    // Reaching zero deletes nothing, and surplus releases stop at zero instead of wrapping round.
    uint32_t Release() override { return refs_ > 0 ? --refs_ : 0; }  // owned by FakeQuorin
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, uint32_t, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const GUID&, char16_t** names, uint32_t count, uint32_t,
                          int32_t* dispids) override {
        return owner_->table_.getIDsOfNames(names, count, dispids);
    }
    HRESULT Invoke(int32_t dispid, const GUID&, uint32_t, uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, void*, uint32_t* argerr) override {
        return owner_->table_.invoke(dispid, flags, params, result, argerr);
    }

private:
    FakeQuorin* owner_;
    uint32_t refs_ = 0;
};

FakeQuorin::FakeQuorin() : impl_(new Impl(this)) {
    struct Sig {
        int32_t id;
        const char16_t* name;
        std::vector<ArgType> params;
        ArgType result;
    };
    const ArgType I2 = ArgType::I2, I4 = ArgType::I4, T = ArgType::Text, R = ArgType::VariantRef,
                  N = ArgType::None;
    const std::vector<Sig> sigs = {
        {DISPID_Disconnect, u"Disconnect", {}, N},
        {DISPID_GetVINfromVB, u"GetVINfromVB", {T}, I4},
        {DISPID_ClearFreezeAndFail, u"ClearFreezeAndFail", {}, I4},
        {DISPID_ClearDTC, u"ClearDTC", {}, I4},
        {DISPID_GetSupported, u"GetSupported", {R}, I4},
        {DISPID_GetAndDisplayDTC, u"GetAndDisplayDTC", {R}, N},
        {DISPID_GetAndDisplayPDTC, u"GetAndDisplayPDTC", {R}, N},
        {DISPID_FrameIn, u"FrameIn", {I4}, N},
        {DISPID_FreezeFrame, u"FreezeFrame", {R, T}, N},
        {DISPID_GetDTCs, u"GetDTCs", {R}, I4},
        {DISPID_GetpDTCs, u"GetpDTCs", {R}, I4},
        {DISPID_EngOrMet, u"EngOrMet", {I4, I4, I4, I4}, N},
        {DISPID_GetM22Data, u"GetM22Data", {R}, I4},
        {DISPID_GetVIN, u"GetVIN", {R}, I4},
        {DISPID_GetKorvexa, u"GetKorvexa", {R}, I4},
        {DISPID_SetComPort, u"SetComPort", {}, I4},
        {DISPID_GetComPort, u"GetComPort", {}, I4},
        {DISPID_SelectedCom, u"SelectedCom", {I2}, I2},
        {DISPID_CheckMIL, u"CheckMIL", {}, I4},
        {DISPID_SwitchKorvexa, u"SwitchKorvexa", {I2}, N},
        {DISPID_PlayBack, u"PlayBack", {I2}, N},
        {DISPID_InitOCX, u"InitOCX", {}, I2},
        {DISPID_ResetKorvexa, u"ResetKorvexa", {}, N},
        {DISPID_GetModuleInfo, u"GetModuleInfo", {R}, N},
        {DISPID_GetmoduleInfoFromVB, u"GetmoduleInfoFromVB", {T}, I4},
        {DISPID_GetVehicleReply, u"GetVehicleReply", {}, I4},
        {DISPID_AboutBox, u"AboutBox", {}, N},
    };
    for (const Sig& s : sigs) {
        const int32_t id = s.id;
        // The id is captured by value because the signature list ends with the constructor.
        table_.add({id, s.name, s.params, s.result, [this, id](std::vector<Arg>& args) {
                        // Logged before the handler runs, so calls_ holds the arguments as they
                        // came in.
                        calls_.push_back({id, args});
                        if (auto h = handlers_.find(id); h != handlers_.end()) return h->second(args);
                        if (id == DISPID_GetKorvexa && !ident_.empty() && !args.empty()) {
                            std::vector<std::u16string> items;
                            // One element per identification byte, each a string of a single
                            // character. A zero byte stays a string of length 1.
                            for (uint8_t b : ident_) items.push_back(std::u16string(1, char16_t(b)));
                            fillList(args[0].ref, items);
                        }
                        auto r = results_.find(id);
                        return MethodResult{r == results_.end() ? 0 : r->second, S_OK};
                    }});
    }
}

FakeQuorin::~FakeQuorin() { delete impl_; }

// Links two calls: EngOrMet stores its four arguments, and the next GetM22Data decodes them.
// Repeated polls reuse the stored conversion until EngOrMet is called again.
void FakeQuorin::setDecoder(std::function<Decoded(const Conversion&)> decode) {
    setHandler(DISPID_EngOrMet, [this](std::vector<Arg>& a) {
        conversion_ = {a[0].i, a[1].i, a[2].i, a[3].i};
        return MethodResult{};
    });
    setHandler(DISPID_GetM22Data, [this, decode = std::move(decode)](std::vector<Arg>& a) {
        const Decoded d = decode(conversion_);
        // Without a record the caller's VARIANT is left untouched, and only the result code tells
        // what happened.
        if (!d.record.empty()) fillList(a[0].ref, d.record);
        return MethodResult{d.result, S_OK};
    });
}

namespace {

// A code list as the control hands it over: max(10, count) elements, those
// past the list empty.
std::vector<std::u16string> codeList(const std::vector<QString>& items) {
    std::vector<std::u16string> out;
    for (const QString& s : items) out.push_back(s.toStdU16String());
    // Three codes give ten elements, seven of them empty; twelve codes give twelve.
    out.resize(std::max<size_t>(10, out.size()));
    return out;
}

}  // namespace

void FakeQuorin::setStoredCodes(std::vector<QString> classes, std::vector<QString> texts) {
    // Taken before the placeholder text is added, so an empty list reports 0 while the display
    // call still shows one line of text.
    const auto count = int32_t(texts.size());
    // Gives both lists the same length: missing classes become empty and surplus ones are cut off.
    classes.resize(texts.size());
    setHandler(DISPID_GetDTCs, [count, list = codeList(classes)](std::vector<Arg>& a) {
        if (count > 0) fillList(a[0].ref, list);
        return MethodResult{count, S_OK};
    });
    if (texts.empty()) texts.push_back(QStringLiteral("No Trouble Codes Detected"));
    setHandler(DISPID_GetAndDisplayDTC, [list = codeList(texts)](std::vector<Arg>& a) {
        fillList(a[0].ref, list);
        return MethodResult{};
    });
}

void FakeQuorin::setPendingCodes(std::vector<QString> texts) {
    const auto count = int32_t(texts.size());
    // Unlike GetDTCs, this handler returns the count alone and does not fill the caller's VARIANT.
    setHandler(DISPID_GetpDTCs, [count](std::vector<Arg>&) { return MethodResult{count, S_OK}; });
    if (texts.empty()) texts.push_back(QStringLiteral("No Pending Trouble Codes Detected"));
    setHandler(DISPID_GetAndDisplayPDTC, [list = codeList(texts)](std::vector<Arg>& a) {
        fillList(a[0].ref, list);
        return MethodResult{};
    });
}

kxauto::DispatchClient FakeQuorin::client() {
    // All clients share the one Impl, so their calls end up in the same log.
    impl_->AddRef();
    return kxauto::DispatchClient(impl_);
}

std::vector<int32_t> FakeQuorin::dispids() const {
    std::vector<int32_t> out;
    for (const Call& c : calls_) out.push_back(c.dispid);
    return out;
}

int FakeQuorin::count(int32_t dispid) const {
    return int(std::count_if(calls_.begin(), calls_.end(),
                             [dispid](const Call& c) { return c.dispid == dispid; }));
}

void FakeQuorin::fillList(VARIANT* ref, const std::vector<std::u16string>& items) {
    if (!ref) return;
    // A reference to another VARIANT is followed, so the list lands in the caller's own variable.
    VARIANT* target = (ref->vt == (VT_BYREF | VT_VARIANT)) ? ref->pvarVal : ref;
    // Frees what the target held before, so a VARIANT used for several calls does not leak its
    // earlier list.
    VariantClear(target);
    SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, uint32_t(items.size()));
    for (int32_t i = 0; i < int32_t(items.size()); ++i) {
        BSTR b = SysAllocStringLen(items[size_t(i)].data(), uint32_t(items[size_t(i)].size()));
        // The array stores its own copy of the string, which is why the local one is freed right
        // after.
        SafeArrayPutElement(sa, &i, b);
        SysFreeString(b);
    }
    target->vt = VT_ARRAY | VT_BSTR;
    target->parray = sa;
}

// Builds the 15-byte identification frame. The parameters are not in byte order: family comes
// first at byte 1, then the date as year, month, day, then firmware, and model at byte 8. Bytes 9
// to 13 stay zero.
std::vector<uint8_t> identification(uint8_t model, uint8_t family, uint8_t fw1, uint8_t fw2,
                                    uint8_t fw3, uint8_t month, uint8_t day, uint8_t year) {
    std::vector<uint8_t> b(15, 0);
    b[0] = 0x01;
    b[14] = 0x04;
    b[1] = family;
    b[2] = year;
    b[3] = month;
    b[4] = day;
    b[5] = fw1;
    b[6] = fw2;
    b[7] = fw3;
    b[8] = model;
    return b;
}

}  // namespace kxtest
