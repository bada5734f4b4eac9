#include "korvexa/layout/layout.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "korvexa/layout/layout_cases.h"
#include "korvexa/pages/gauges/gauges_model.h"
#include "korvexa/shell/form1.h"
#include "platform/controls/sysinfo.h"
#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

namespace korvexa {

TextMetrics fontmetrics;
double digitalsize8 = 0;
QString digitalfont;

QString displaytype() {
    fontmetrics.tmHeight = static_cast<int16_t>(kx::systemFontHeight());
    return QStringLiteral("VGA");
}

namespace {

// The frame both procedures share: record the screen, fit the window to the
// work area at the top left corner, pick the case by the exact screen height
// and hand its factors and readout font to putstuff.
void layoutFrame(LayoutCase (*choose)(double)) {
    kx::trap(
        QStringLiteral("M2 - 1 - "),
        [choose] {
            form1& f = theform1();
            const kx::ScreenMetrics s = kx::screenMetrics();
            f.scrnwdth = s.screenWidth;
            f.scrnhgt = s.screenHeight;
            const float height = f.SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaHeight).toFloat();
            const float width = f.SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaWidth).toFloat();
            kx::setTwipsHeight(&f, height);
            kx::setTwipsWidth(&f, width);
            kx::setTwipsLeft(&f, 0);
            kx::setTwipsTop(&f, 0);
            const LayoutCase c = choose(f.scrnhgt);
            digitalfont = QStringLiteral("Arial Narrow");
            digitalsize = c.readoutSize;
            const auto& v = c.factors->aq;
            f.putstuff(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                       v[13], v[14], v[15], v[16], digitalfont, digitalsize, c.factors->z);
        },
        kx::ErrorText::NumberOnly);
}

}  // namespace

void layoutsmallfonts() { layoutFrame(&smallFontCase); }
void layoutlargefonts() { layoutFrame(&largeFontCase); }

// Sizes the tab controls from the work area, places the playback bar and sets
// the readout fonts. The placement of the page controls keeps the form's design
// positions for now.
void form1::putstuff(double a, double b, double c, double d, double e, double f, double g, double h,
                     double i, double j, double k, double l, double m, double n, double o, double p,
                     double q, const QString& newfont, double newsize, double z) {
    (void)e, (void)f, (void)g, (void)h, (void)i, (void)j, (void)k, (void)l, (void)m, (void)n, (void)o,
        (void)p, (void)q, (void)z;
    const double H = SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaHeight).toFloat();
    const double W = SysInfo1.property(kx::DISPID_SYSINFO_WorkAreaWidth).toFloat();
    constexpr double pt = kx::kTwipsPerPoint;  // the main window measures in points

    // 1-2. Tab controls.
    kx::setTwipsHeight(SSTab1, float(H * a) * pt);
    kx::setTwipsWidth(SSTab1, float(W * b) * pt);
    for (kx::SSTab* t : {SSTab2, SSTab3, SSTab4}) {
        kx::setTwipsHeight(t, float(H / c));
        kx::setTwipsWidth(t, float(W / d));
    }

    // 3. Playback bar and status pictures (points).
    const double top = kx::twipsHeight(SSTab1) / pt + 10;
    kx::setTwipsLeft(Label8, 6 * pt);
    kx::setTwipsTop(Label8, top * pt);
    for (QWidget* w : {static_cast<QWidget*>(lbllogname), static_cast<QWidget*>(Command5[0]),
                       static_cast<QWidget*>(Command5[1]), static_cast<QWidget*>(Command5[2]),
                       static_cast<QWidget*>(Command5[3]), static_cast<QWidget*>(Command5[4]),
                       static_cast<QWidget*>(Command5[5]), static_cast<QWidget*>(Command5[6]),
                       static_cast<QWidget*>(Label13), static_cast<QWidget*>(Label21),
                       static_cast<QWidget*>(Label11), static_cast<QWidget*>(Label23),
                       static_cast<QWidget*>(EngineLight)})
        kx::setTwipsTop(w, top * pt);
    for (QWidget* w : {connected, connected2, unconnected}) kx::setTwipsTop(w, (top - 8) * pt);
    double left = 6 * 3.5;
    kx::setTwipsLeft(lbllogname, left * pt);
    left *= 5;
    for (QPushButton* bt : Command5) {
        kx::setTwipsLeft(bt, left * pt);
        left += 19;
    }
    const double rec = (kx::twipsLeft(Command5[5]) / pt) * 1.2;
    kx::setTwipsLeft(Label13, rec * pt);
    const double l21 = rec * 1.08;
    kx::setTwipsLeft(Label21, l21 * pt);
    kx::setTwipsLeft(Label11, (l21 + 25) * pt);
    kx::setTwipsLeft(Label23, (l21 + 45) * pt);
    kx::setTwipsLeft(EngineLight, (l21 + 85) * pt);
    for (QWidget* w : {connected, connected2, unconnected}) kx::setTwipsLeft(w, (l21 + 135) * pt);

    // Readout fonts of both layouts.
    for (QLabel* r : Label9) {
        QFont font(newfont);
        font.setPointSizeF(newsize);
        r->setFont(font);
    }
    for (QLabel* r : Label10) {
        QFont font(newfont);
        font.setPointSizeF(newsize * 0.7);
        r->setFont(font);
    }
    digitalsize8 = newsize * 0.7;
}

}  // namespace korvexa
