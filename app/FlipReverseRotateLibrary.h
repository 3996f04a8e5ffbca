// SPDX-License-Identifier: Apache-2.0
// Quarter-turn rotation of page bitmaps.
#pragma once

#include <QImage>
#include <QString>

// A new bitmap holding source turned by angle degrees: 90 is a quarter turn
// counter-clockwise, 270 a quarter turn clockwise, and angles wrap every 360.
// A null image with error set when the angle is negative or not a multiple of 90
// (or the source is empty); the source is left as it is.
QImage Rotate90(int angle, const QImage& source, QString* error = nullptr);

// Resizes bitmap to w x h by bilinear sampling (24-bit result). Nothing happens
// when w or h is below 9. A source one pixel wide or high repeats that column
// or row; samples beyond the last column or row take the last one.
void ResizeBitmapBilinear(QImage& bitmap, int w, int h);
