// System information: the desktop work area and the screen size in twips,
// and the character height of the system font in pixels (what the layout
// compares with 16 to choose small or large fonts). Every value can be
// overridden for tests.
#pragma once

#include <QVariant>

#include <optional>

namespace kx {

// Dispatch identifiers of the values the program reads by number.
enum : int {
    DISPID_SYSINFO_WorkAreaTop = 6,
    DISPID_SYSINFO_WorkAreaLeft = 7,
    DISPID_SYSINFO_WorkAreaHeight = 8,
    DISPID_SYSINFO_WorkAreaWidth = 9,
};

struct ScreenMetrics {
    double workAreaLeft = 0;     // twips
    double workAreaTop = 0;      // twips
    double workAreaWidth = 0;    // twips
    double workAreaHeight = 0;   // twips
    double screenWidth = 0;      // twips (Screen.Width)
    double screenHeight = 0;     // twips (Screen.Height)
};

// The metrics of the primary screen (QScreen::availableGeometry and
// geometry, converted with the logical DPI), or the override.
ScreenMetrics screenMetrics();
// Tests: fix the metrics; std::nullopt returns to the real screen.
void setScreenMetricsOverride(std::optional<ScreenMetrics> metrics);

// Character height of the system font in pixels: 16 at 96 DPI ("small
// fonts"), 20 at 120 DPI ("large fonts"), in proportion between; the value
// the text metrics of the desktop gave. Or the override.
int systemFontHeight();
void setSystemFontHeightOverride(std::optional<int> height);

// The control as the forms hold it (SysInfo1).
class SysInfo {
public:
    // By dispatch identifier (6, 7, 8, 9) as a Single; others throw 438.
    QVariant property(int dispid) const;
};

}  // namespace kx
