// SPDX-License-Identifier: Apache-2.0
#include "app/FlipReverseRotateLibrary.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Moves every 3-byte pixel of src to the place that map(x, y) gives in dst.
template <typename Map>
void CopyPixels(const QImage& src, QImage& dst, Map map) {
  // Rows are reached through scanLine, so padding at the end of each row of either image is
  // skipped; the map gets the source's width and height.
  const int w = src.width();
  const int h = src.height();
  for (int y = 0; y < h; ++y) {
    const uchar* in = src.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      const QPoint to = map(x, y, w, h);
      // Three bytes per pixel: the map's x is scaled by 3 inside the destination row.
      uchar* out = dst.scanLine(to.y()) + 3 * to.x();
      out[0] = in[3 * x];
      out[1] = in[3 * x + 1];
      out[2] = in[3 * x + 2];
    }
  }
}

}  // namespace

QImage Rotate90(int angle, const QImage& source, QString* error) {
  // A negative angle gives a null image without touching error.
  if (angle < 0) return {};
  if (angle % 90 != 0) {
    if (error) *error = QCoreApplication::translate("FlipReverseRotateLibrary", "Rotate90:  Angle not positive multiple of 90 degrees");
    return {};
  }
  if (source.isNull()) {
    if (error) *error = QCoreApplication::translate("FlipReverseRotateLibrary", "Can Rotate90 only 24-bit bitmap");
    return {};
  }
  // Converting to RGB888 gives the three bytes per pixel that CopyPixels copies.
  const QImage src = source.convertToFormat(QImage::Format_RGB888);
  const int w = src.width();
  const int h = src.height();
  // Example: 450 degrees is 5 quarters, and 5 % 4 is 1, one quarter turn counter-clockwise; 360
  // gives 0, a plain copy.
  const int q = (angle / 90) % 4;
  // Odd quarter turns swap width and height.
  QImage dst(q % 2 == 0 ? QSize(w, h) : QSize(h, w), QImage::Format_RGB888);
  if (dst.isNull()) {
    if (error) *error = QCoreApplication::translate("FlipReverseRotateLibrary", "Not enough memory to rotate the page");
    return {};
  }
  switch (q) {
    case 0:
      CopyPixels(src, dst, [](int x, int y, int, int) { return QPoint(x, y); });
      break;
    case 1:  // counter-clockwise
      // Example with a 4x2 source: its top-right pixel (3, 0) lands at (0, 0), the top-left of the
      // 2x4 result.
      CopyPixels(src, dst, [](int x, int y, int W, int) { return QPoint(y, W - 1 - x); });
      break;
    case 2:
      CopyPixels(src, dst, [](int x, int y, int W, int H) { return QPoint(W - 1 - x, H - 1 - y); });
      break;
    default:  // clockwise
      // Example: the source's top-left pixel (0, 0) lands at (H-1, 0), the top-right of the
      // result.
      CopyPixels(src, dst, [](int x, int y, int, int H) { return QPoint(H - 1 - y, x); });
      break;
  }
  return dst;
}

void ResizeBitmapBilinear(QImage& bitmap, int w, int h) {
  // Too small a target, or an empty bitmap, leaves the bitmap as it was.
  if (w < 9 || h < 9 || bitmap.isNull()) return;
  const QImage src = bitmap.convertToFormat(QImage::Format_RGB888);
  QImage dst(w, h, QImage::Format_RGB888);
  if (dst.isNull()) return;
  const int sw = src.width();
  const int sh = src.height();
  // Target pixels per source step; a one-pixel side has no step and repeats.
  const float sx = sw > 1 ? static_cast<float>(w) / static_cast<float>(sw - 1) : 0.0f;
  // Example: 101 source rows scaled to 200 give sy = 2, so target row 150 samples source row 75.0.
  const float sy = sh > 1 ? static_cast<float>(h) / static_cast<float>(sh - 1) : 0.0f;
  for (int ty = 0; ty < h; ++ty) {
    const float fy = sy > 0 ? static_cast<float>(ty) / sy : 0.0f;
    // The integer part picks the upper source row, clamped to the last one; the fraction left over
    // weights the row below.
    const int iy = std::min(static_cast<int>(fy), sh - 1);
    const float wy1 = fy - static_cast<float>(iy);
    const float wy0 = 1.0f - wy1;
    const uchar* row0 = src.constScanLine(iy);
    // The row below is clamped, so the last row blends with itself.
    const uchar* row1 = src.constScanLine(std::min(iy + 1, sh - 1));
    uchar* out = dst.scanLine(ty);
    for (int tx = 0; tx < w; ++tx) {
      const float fx = sx > 0 ? static_cast<float>(tx) / sx : 0.0f;
      const int ix = std::min(static_cast<int>(fx), sw - 1);
      const float wx1 = fx - static_cast<float>(ix);
      const float wx0 = 1.0f - wx1;
      const int x0 = 3 * ix;
      // Likewise the column to the right is clamped to the last column.
      const int x1 = 3 * std::min(ix + 1, sw - 1);
      for (int c = 0; c < 3; ++c) {
        // Each channel is the four neighbours weighted by their nearness; the four weights add up
        // to 1.
        const float v = wx0 * wy0 * row0[x0 + c] + wx1 * wy0 * row0[x1 + c] + wx0 * wy1 * row1[x0 + c] +
                        wx1 * wy1 * row1[x1 + c];
        // Rounded to the nearest integer and clamped to 0..255 before narrowing to a byte.
        out[3 * tx + c] = static_cast<uchar>(std::clamp(std::nearbyint(v), 0.0f, 255.0f));
      }
    }
  }
  // The bitmap is replaced only here; every early return leaves it unchanged.
  bitmap = dst;
}
