#include "images/RasterShrink.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Bitmap.h"

namespace {

// Pixels along one side of the picture, from one corner to the other.
int64_t DeviceSpan(const TPDFPoint& from, const TPDFPoint& to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
  double span;
  if (dy == 0)
    span = std::fabs(std::floor(to.x + 0.5) - std::floor(from.x + 0.5));
  else if (dx == 0)
    span = std::fabs(std::floor(to.y + 0.5) - std::floor(from.y + 0.5));
  else
    span = std::ceil(std::hypot(dx, dy));
  return span >= 1 ? int64_t(std::min(span, 1e9)) : 1;
}

}  // namespace

bool ShrunkPictureSize(int32_t width, int32_t height, const TPDFPoint& upperLeft,
                       const TPDFPoint& upperRight, const TPDFPoint& lowerLeft, int32_t& shrunkWidth,
                       int32_t& shrunkHeight) {
  shrunkWidth = width;
  shrunkHeight = height;
  if (width <= 0 || height <= 0) return false;
  const int64_t across = DeviceSpan(upperLeft, upperRight), down = DeviceSpan(upperLeft, lowerLeft);
  if (across == 0 || down == 0) return false;
  shrunkWidth = int32_t(std::min<int64_t>(width, across));
  shrunkHeight = int32_t(std::min<int64_t>(height, down));
  return shrunkWidth < width || shrunkHeight < height;
}

namespace {

// The averaging of ShrinkPicture; add(row, columns, first) adds the channels
// of source row row to the sums of its columns, or stores them there when it
// is the first row of a target row.
template <typename AddRow>
bool Shrink(int32_t sw, int32_t sh, int32_t width, int32_t height, TBitmap& target, AddRow add) {
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0 || width > sw || height > sh) return false;
  TBitmap made(width, height, TPixelFormat::pf32bit);
  if (made.Width() != width || made.Height() != height) return false;
  // Source columns of each target column: [first[x], first[x + 1]), never
  // empty since the target is no wider than the source (rows likewise).
  std::vector<int32_t> first(size_t(width) + 1);
  for (int32_t x = 0; x <= width; ++x) first[size_t(x)] = int32_t(int64_t(x) * sw / width);
  // Channel sums of each source column over the rows of one target row; a
  // column holds at most 2^31 / 255 rows' worth, more than a picture has.
  std::vector<uint32_t> columns(size_t(sw) * 4);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t top = int32_t(int64_t(y) * sh / height), bottom = int32_t(int64_t(y + 1) * sh / height);
    for (int32_t row = top; row < bottom; ++row) add(row, columns.data(), row == top);
    const uint64_t rows = uint64_t(bottom - top);
    uint8_t* out = made.ScanLine(y);
    for (int32_t x = 0; x < width; ++x, out += 4) {
      const size_t from = size_t(first[size_t(x)]), to = size_t(first[size_t(x) + 1]);
      const uint64_t count = rows * (to - from);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (const uint32_t* col = columns.data() + from * 4; col != columns.data() + to * 4; col += 4) {
        sum[0] += col[0];
        sum[1] += col[1];
        sum[2] += col[2];
        sum[3] += col[3];
      }
      const uint64_t half = count / 2;
      out[0] = uint8_t((sum[0] + half) / count);
      out[1] = uint8_t((sum[1] + half) / count);
      out[2] = uint8_t((sum[2] + half) / count);
      out[3] = uint8_t((sum[3] + half) / count);
    }
  }
  target = std::move(made);
  return true;
}

// Stores or adds one source row's values to the column sums.
template <typename Value>
void AddColumns(uint32_t* columns, size_t count, bool first, Value value) {
  if (first) {
    for (size_t i = 0; i < count; ++i) columns[i] = value(i);
  } else {
    for (size_t i = 0; i < count; ++i) columns[i] += value(i);
  }
}

}  // namespace

bool ShrinkPicture(const TBitmap& source, int32_t width, int32_t height, TBitmap& target) {
  if (source.PixelFormat() != TPixelFormat::pf32bit) return false;
  const size_t channels = size_t(source.Width()) * 4;
  return Shrink(source.Width(), source.Height(), width, height, target,
                [&](int32_t row, uint32_t* columns, bool first) {
                  const uint8_t* in = source.ScanLine(row);
                  AddColumns(columns, channels, first, [in](size_t i) { return uint32_t(in[i]); });
                });
}

bool ShrinkPicture(const TBitmap& source, const uint8_t (*pixels)[4], int32_t width, int32_t height,
                   TBitmap& target) {
  const TPixelFormat format = source.PixelFormat();
  if (!pixels || (format != TPixelFormat::pf1bit && format != TPixelFormat::pf8bit)) return false;
  const int32_t sw = source.Width();
  const size_t channels = size_t(sw) * 4;
  if (format == TPixelFormat::pf8bit)
    return Shrink(sw, source.Height(), width, height, target, [&](int32_t row, uint32_t* columns, bool first) {
      const uint8_t* in = source.ScanLine(row);
      AddColumns(columns, channels, first, [in, pixels](size_t i) { return uint32_t(pixels[in[i >> 2]][i & 3]); });
    });
  return Shrink(sw, source.Height(), width, height, target, [&](int32_t row, uint32_t* columns, bool first) {
    const uint8_t* in = source.ScanLine(row);
    AddColumns(columns, channels, first, [in, pixels](size_t i) {
      const size_t x = i >> 2;
      return uint32_t(pixels[(in[x >> 3] >> (7 - (x & 7))) & 1][i & 3]);
    });
  });
}
