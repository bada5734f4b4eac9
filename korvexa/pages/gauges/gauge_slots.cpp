// Hiding the slots of the gauge pages.
#include <QComboBox>

#include "korvexa/pages/gauges/gauge_views.h"
#include "korvexa/pages/gauges/gauges_model.h"
#include "korvexa/pages/page_model.h"
#include "korvexa/shell/form1.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// The slot view of a layout, an index outside the layout being a control
// array error.
GaugeSlotView slotView(form1& f, int layout, long long s) {
    std::optional<GaugeSlotView> v;
    if (s >= 0 && s <= kGauge8Slots) v = GaugeSlotView::of(f, layout, int(s));
    if (!v)
        kx::raise(kx::vbErrControlArrayElement, QStringLiteral("Control array element '%1' doesn't exist").arg(s));
    return *v;
}

}  // namespace

void form1::hide4slots(double& first, double& last) {
    kx::trap(QStringLiteral("M3 - 9 - "), [&] {
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s)
            kx::at(gauge4savetype, s) = slotView(*this, 4, s).hide();
        hideGaugeCountBoxes(*this);
    });
}

void form1::hide8slots(double& first, double& last) {
    kx::trap(QStringLiteral("M3 - 10 - "), [&] {
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s) {
            const int kind = slotView(*this, 8, s).hide();
            if (kind != 0) kx::at(gauge8savetype, s) = kind;
        }
        hideGaugeCountBoxes(*this);
    });
}

}  // namespace korvexa
