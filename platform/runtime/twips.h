// Twips (1440 to the inch, 20 to the point) and pixels, with the screen's
// logical DPI: 15 twips a pixel at 96 DPI, 12 at 120 DPI.
#pragma once

#include <QRect>

class QWidget;

namespace kx {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPoint = 20.0;

// Logical DPI of the primary screen (96 without a screen), or the override.
double logicalDpi();
// Tests: fix the DPI (0 removes the override).
void setDpiOverride(double dpi);

// 1440 / DPI: Screen.TwipsPerPixelX/Y.
double twipsPerPixel();
double pixelsToTwips(double pixels);
// Rounded to the nearest pixel.
int twipsToPixels(double twips);
QRect twipsToPixels(double left, double top, double width, double height);

// Geometry of a control in twips, relative to its parent (Left, Top,
// Width, Height as the forms set them).
void setTwipsGeometry(QWidget* w, double left, double top, double width, double height);
void setTwipsLeft(QWidget* w, double left);
void setTwipsTop(QWidget* w, double top);
void setTwipsWidth(QWidget* w, double width);
void setTwipsHeight(QWidget* w, double height);
double twipsLeft(const QWidget* w);
double twipsTop(const QWidget* w);
double twipsWidth(const QWidget* w);
double twipsHeight(const QWidget* w);

// Moves a top-level window to the centre of the primary screen's work area.
void centreOnScreen(QWidget* w);

}  // namespace kx
