// Hiding the slots of the gauge pages.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "korvexa/pages/gauges/gauges_model.h"
#include "korvexa/shell/form1.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

namespace {

// Hides the slot's visible analog gauge and answers its kind (0 none).
template <std::size_t N>
int hideAnalog(long long s, kx::AGauge* (&tach)[N], kx::AGauge* (&speed)[N], kx::AGauge* (&multi)[N],
               kx::AGauge* (&temp)[N]) {
    const std::pair<kx::AGauge*, int> kinds[] = {{kx::element(tach, s), 1},
                                                 {kx::element(speed, s), 2},
                                                 {kx::element(multi, s), 3},
                                                 {kx::element(temp, s), 4}};
    int kind = 0;
    for (const auto& [g, k] : kinds) {
        if (kx::Visible(g)) {
            g->setVisible(false);
            kind = k;
        }
    }
    return kind;
}

void hideCountBoxes(form1& f) {
    for (int p = 0; p < 5; ++p) f.gaugeCountBox(p)->setVisible(false);
}

}  // namespace

void form1::hide4slots(double& first, double& last) {
    kx::trap(QStringLiteral("M3 - 9 - "), [&] {
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s) {
            kx::element(Command1, s)->setVisible(false);
            kx::element(Command6, s)->setVisible(false);
            kx::element(Label3, s)->setVisible(false);
            kx::element(Label9, s)->setVisible(false);
            kx::at(gauge4savetype, s) = hideAnalog(s, Tachometer, Speedometer, MultiPurpose, Temperature);
        }
        hideCountBoxes(*this);
    });
}

void form1::hide8slots(double& first, double& last) {
    kx::trap(QStringLiteral("M3 - 10 - "), [&] {
        for (long long s = kx::saturate(first); s <= kx::saturate(last); ++s) {
            kx::element(Command2, s)->setVisible(false);
            kx::element(Command7, s)->setVisible(false);
            kx::element(Label4, s)->setVisible(false);
            kx::element(Label10, s)->setVisible(false);
            const int kind = hideAnalog(s, Tach2, Speed2, Multi2, temp2);
            if (kind != 0) kx::at(gauge8savetype, s) = kind;
        }
        hideCountBoxes(*this);
    });
}

}  // namespace korvexa
