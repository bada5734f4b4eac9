// The program's name picture: white bold name on a dark blue rounded plate.
#pragma once

#include <QPixmap>

namespace korvexa {

// A picture of width x height pixels, the plate inset by (dx, dy), with the
// given corner radius and text height in pixels.
QPixmap namePlate(int width, int height, int dx, int dy, qreal radius, int textPixels);

}  // namespace korvexa
