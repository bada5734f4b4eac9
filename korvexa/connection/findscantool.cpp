#include "korvexa/connection/findscantool.h"

#include <QLabel>
#include <QTimer>

#include "common/cp1252.h"
#include "common/quorin_ids.h"
#include "korvexa/connection/connection_state.h"
#include "korvexa/connection/form21.h"
#include "korvexa/connection/scantool_text.h"
#include "korvexa/shell/form1.h"
#include "korvexa/shell/form17.h"
#include "korvexa/shell/frmsplash.h"
#include "korvexa/shell/shell_state.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/ui_services.h"
#include "platform/runtime/vberror.h"

using namespace quorin_ids;

namespace korvexa {

namespace {

// The identification list the control fills: fifteen one-character strings.
class IdentList {
public:
    IdentList() { VariantInit(&v_); }
    ~IdentList() { VariantClear(&v_); }
    IdentList(const IdentList&) = delete;
    IdentList& operator=(const IdentList&) = delete;
    VARIANT& variant() { return v_; }

    // Reply byte i as its character code (0 to 255).
    uint8_t byte(int32_t i) const {
        if (v_.vt != (VT_ARRAY | VT_BSTR) || !v_.parray) kx::raise(kx::vbErrTypeMismatch);
        int32_t lo = 0, hi = -1;
        SafeArrayGetLBound(v_.parray, 1, &lo);
        SafeArrayGetUBound(v_.parray, 1, &hi);
        if (i < lo || i > hi) kx::raise(kx::vbErrSubscript);
        BSTR b = nullptr;
        if (FAILED(SafeArrayGetElement(v_.parray, &i, &b))) kx::raise(kx::vbErrSubscript);
        const std::u16string s = kxauto::bstrText(b);
        SysFreeString(b);
        if (s.empty()) kx::raise(kx::vbErrInvalidCall);
        return kxcommon::charToCp1252(s[0]);
    }

private:
    VARIANT v_;
};

// A call into the control; a failed call is a run-time error.
int32_t quorin(int32_t dispid, std::vector<VARIANT> args = {}) {
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Quorin1().call(dispid, std::move(args), &result);
    if (FAILED(hr)) kx::raise(int(hr), QStringLiteral("Automation error"));
    int32_t value = 0;
    if (result.vt == VT_I4) value = result.lVal;
    else if (result.vt == VT_I2) value = result.iVal;
    VariantClear(&result);
    return value;
}

}  // namespace

void findscantool() {
    form1& f = theform1();
    try {
        IdentList list;
        int32_t found = 0;
        const bool searchPorts = kx::Visible(f.unconnected);
        if (searchPorts) {
            comportmask = quorin(DISPID_GetComPort);
            found = quorin(DISPID_SetComPort) & 0xFF;
            f.KorvexaModel = found;
            quorin(DISPID_GetKorvexa, {kxauto::byref(list.variant())});
        }
        if (found == 9) {
            if (aboutmode != 1.0) {
                theForm21().Label1->setText(QStringLiteral("Unable To Find Korvexa\u00AE Scan Tool"));
                thefrmSplash().Timer1->stop();
                theForm21().Hide();
                theForm21().Show(1);
                // Exit Program in the dialog ended the run: nothing goes on
                // after it (touching the unloaded splash would load it again,
                // and its Load would search the ports once more).
                if (kx::programEnding()) return;
                thefrmSplash().Hide();
                aboutmode = 0.0;
            }
            return;
        }
        quorin(DISPID_GetKorvexa, {kxauto::byref(list.variant())});
        if (kx::Visible(f.unconnected)) quorin(DISPID_Disconnect);

        IdentBytes b{};
        for (int i = 1; i <= 8; ++i) b[size_t(i)] = list.byte(i);
        f.lblModelNum->setText(scanToolModelText(b));
        f.Label28->setText(scanToolFirmwareText(b));
        frmSplash& s = thefrmSplash();
        s.Label3->setText(f.lblModelNum->text());
        s.Label4->setText(f.Label28->text());
        s.Label5->setText(scanToolDateText(b));
    } catch (const kx::VbError& e) {
        f.lblModelNum->setText(QString());
        f.Label28->setText(QString());
        frmSplash& s = thefrmSplash();
        s.Label5->setText(QString());
        s.Label3->setText(f.lblModelNum->text());
        s.Label4->setText(f.Label28->text());
        kx::showStandardError(QStringLiteral("M3 - 17 - "), e);
    }
}

}  // namespace korvexa
