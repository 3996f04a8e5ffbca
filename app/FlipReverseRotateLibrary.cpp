#include "app/FlipReverseRotateLibrary.h"

namespace {

// Moves every 3-byte pixel of src to the place that map(x, y) gives in dst.
template <typename Map>
void CopyPixels(const QImage& src, QImage& dst, Map map) {
  const int w = src.width();
  const int h = src.height();
  for (int y = 0; y < h; ++y) {
    const uchar* in = src.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      const QPoint to = map(x, y, w, h);
      uchar* out = dst.scanLine(to.y()) + 3 * to.x();
      out[0] = in[3 * x];
      out[1] = in[3 * x + 1];
      out[2] = in[3 * x + 2];
    }
  }
}

}  // namespace

QImage Rotate90(int angle, const QImage& source, QString* error) {
  if (angle < 0) return {};
  if (angle % 90 != 0) {
    if (error) *error = QStringLiteral("Rotate90:  Angle not positive multiple of 90 degrees");
    return {};
  }
  if (source.isNull()) {
    if (error) *error = QStringLiteral("Can Rotate90 only 24-bit bitmap");
    return {};
  }
  const QImage src = source.convertToFormat(QImage::Format_RGB888);
  const int w = src.width();
  const int h = src.height();
  const int q = (angle / 90) % 4;
  QImage dst(q % 2 == 0 ? QSize(w, h) : QSize(h, w), QImage::Format_RGB888);
  if (dst.isNull()) {
    if (error) *error = QStringLiteral("Not enough memory to rotate the page");
    return {};
  }
  switch (q) {
    case 0:
      CopyPixels(src, dst, [](int x, int y, int, int) { return QPoint(x, y); });
      break;
    case 1:  // counter-clockwise
      CopyPixels(src, dst, [](int x, int y, int W, int) { return QPoint(y, W - 1 - x); });
      break;
    case 2:
      CopyPixels(src, dst, [](int x, int y, int W, int H) { return QPoint(W - 1 - x, H - 1 - y); });
      break;
    default:  // clockwise
      CopyPixels(src, dst, [](int x, int y, int, int H) { return QPoint(H - 1 - y, x); });
      break;
  }
  return dst;
}
