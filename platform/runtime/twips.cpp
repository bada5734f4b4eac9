/*
 * Converts between twips and whole pixels and applies the results to widgets. Each conversion goes
 * through twipsPerPixel(), and so through logicalDpi(), which is asked afresh every time. A change
 * of DPI or of the override therefore affects the next call, not geometry already set.
 */
#include "platform/runtime/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kx {

namespace {
double& dpiOverride() {
    static double dpi = 0;
    return dpi;
}
}  // namespace

double logicalDpi() {
    if (dpiOverride() > 0) return dpiOverride();
    // Without a GUI application there is no screen to ask: the cast gives null for a plain
    // QCoreApplication and for none.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const double dpi = s->logicalDotsPerInchY();
            if (dpi > 0) return dpi;
        }
    }
    return 96.0;
}

void setDpiOverride(double dpi) { dpiOverride() = dpi; }

double twipsPerPixel() { return kTwipsPerInch / logicalDpi(); }

double pixelsToTwips(double pixels) { return pixels * twipsPerPixel(); }

int twipsToPixels(double twips) {
    const double p = std::round(twips / twipsPerPixel());
    // Bounds the value before the cast, which is undefined for a double outside the range of int.
    if (p > 1e9) return 1000000000;
    if (p < -1e9) return -1000000000;
    return static_cast<int>(p);
}

QRect twipsToPixels(double left, double top, double width, double height) {
    // Edges rounded, so adjacent controls meet without gaps.
    const int l = twipsToPixels(left);
    const int t = twipsToPixels(top);
    // At 15 twips a pixel, left 20 and width 20 give edges 1 and 3, and a neighbour at 40 starts
    // at 3; rounding the width alone would give 1 and a gap.
    const int r = twipsToPixels(left + width);
    const int b = twipsToPixels(top + height);
    return QRect(l, t, std::max(0, r - l), std::max(0, b - t));
}

void setTwipsGeometry(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsToPixels(left, top, width, height));
}
void setTwipsLeft(QWidget* w, double left) { w->move(twipsToPixels(left), w->y()); }
void setTwipsTop(QWidget* w, double top) { w->move(w->x(), twipsToPixels(top)); }
void setTwipsWidth(QWidget* w, double width) { w->resize(std::max(0, twipsToPixels(width)), w->height()); }
void setTwipsHeight(QWidget* w, double height) { w->resize(w->width(), std::max(0, twipsToPixels(height))); }
double twipsLeft(const QWidget* w) { return pixelsToTwips(w->x()); }
double twipsTop(const QWidget* w) { return pixelsToTwips(w->y()); }
double twipsWidth(const QWidget* w) { return pixelsToTwips(w->width()); }
double twipsHeight(const QWidget* w) { return pixelsToTwips(w->height()); }

void centreOnScreen(QWidget* w) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
}

}  // namespace kx
