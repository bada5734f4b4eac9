// Screen layout of the main window: the system font measurement, the choice
// between the small-font and the large-font layout and the fixed cases of each.
#pragma once

#include <QString>
#include <cstdint>

namespace korvexa {

// The text metrics of the desktop's system font; only the character height
// (pixels) is read. All zero until displaytype fills it.
struct TextMetrics {
    int16_t tmHeight = 0;
};
extern TextMetrics fontmetrics;

// Font size of the eight-gauge readouts Label10.
extern double digitalsize8;
// Font name of the four-gauge readouts, set by the layout.
extern QString digitalfont;

// Measures the system font into fontmetrics; always returns "VGA".
QString displaytype();
// Lay the main window out for small (16 pixels and less) or large system fonts.
void layoutsmallfonts();
void layoutlargefonts();

}  // namespace korvexa
