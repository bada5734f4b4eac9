// Screen layout of the main window: the system font measurement, the choice
// between the small-font and the large-font layout, and the placement of the
// gauge slots and of the eight-gauge buttons that putstuff (form1) calls.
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

// Moves one four-gauge slot into the right column of its page.
void place4gauge(double& slot);
// Moves the slots of one eight-gauge page (positions 3, 4, 5, 6, 7, 1, 2)
// into the three-by-three grid; position 0 keeps its designed place.
void place8gauge(double& s3, double& s4, double& s5, double& s6, double& s7, double& s1, double& s2);
// Places the setup and help buttons of one eight-gauge page (positions 0 to 7).
void place8buttons(double& s0, double& s1, double& s2, double& s3, double& s4, double& s5, double& s6,
                   double& s7);

}  // namespace korvexa
