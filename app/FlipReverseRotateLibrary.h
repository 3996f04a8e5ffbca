// Quarter-turn rotation of page bitmaps.
#pragma once

#include <QImage>
#include <QString>

// A new bitmap holding source turned by angle degrees: 90 is a quarter turn
// counter-clockwise, 270 a quarter turn clockwise, and angles wrap every 360.
// A null image with error set when the angle is negative or not a multiple of 90
// (or the source is empty); the source is left as it is.
QImage Rotate90(int angle, const QImage& source, QString* error = nullptr);
