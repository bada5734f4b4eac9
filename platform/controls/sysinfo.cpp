/*
 * Turns the primary screen's geometry into twips and derives the system font height from the
 * logical DPI. SysInfo::property reads through screenMetrics, so a form gets the same numbers as
 * code calling that directly. The two overrides are static optionals consulted first on every
 * call, and no measurement is cached, so a changed override shows at the next read.
 */
#include "platform/controls/sysinfo.h"

#include "platform/runtime/twips.h"
#include "platform/runtime/vberror.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace kx {

namespace {
std::optional<ScreenMetrics>& metricsOverride() {
    static std::optional<ScreenMetrics> m;
    return m;
}
std::optional<int>& fontOverride() {
    static std::optional<int> h;
    return h;
}
// Null without a GUI application, for instance under a plain QCoreApplication; screenMetrics then
// takes its fixed desktop.
QScreen* primary() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::primaryScreen();
}
}  // namespace

ScreenMetrics screenMetrics() {
    if (metricsOverride()) return *metricsOverride();
    ScreenMetrics m;
    QScreen* s = primary();
    if (!s) {
        // No screen: a 1024 x 768 desktop at 96 DPI.
        m.screenWidth = m.workAreaWidth = 1024 * 15.0;
        m.screenHeight = m.workAreaHeight = 768 * 15.0;
        return m;
    }
    const QRect work = s->availableGeometry();
    const QRect all = s->geometry();
    // Offsets count from this screen's own corner: a work area at x 1950 on a screen starting at
    // 1920 gives 30 pixels.
    m.workAreaLeft = pixelsToTwips(work.x() - all.x());
    m.workAreaTop = pixelsToTwips(work.y() - all.y());
    m.workAreaWidth = pixelsToTwips(work.width());
    m.workAreaHeight = pixelsToTwips(work.height());
    m.screenWidth = pixelsToTwips(all.width());
    m.screenHeight = pixelsToTwips(all.height());
    return m;
}

void setScreenMetricsOverride(std::optional<ScreenMetrics> metrics) {
    metricsOverride() = metrics;
}

int systemFontHeight() {
    if (fontOverride()) return *fontOverride();
    // The system font is 16 pixels high at 96 DPI and scales with the DPI.
    return static_cast<int>(std::lround(16.0 * logicalDpi() / 96.0));
}

void setSystemFontHeightOverride(std::optional<int> height) { fontOverride() = height; }

QVariant SysInfo::property(int dispid) const {
    const ScreenMetrics m = screenMetrics();
    switch (dispid) {
    case DISPID_SYSINFO_WorkAreaTop: return static_cast<float>(m.workAreaTop);
    case DISPID_SYSINFO_WorkAreaLeft: return static_cast<float>(m.workAreaLeft);
    case DISPID_SYSINFO_WorkAreaHeight: return static_cast<float>(m.workAreaHeight);
    case DISPID_SYSINFO_WorkAreaWidth: return static_cast<float>(m.workAreaWidth);
    // No return follows, so this call must throw.
    default: raiseError(438);
    }
}

}  // namespace kx
