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

// The averaging of ShrinkPicture; add(row, columns) adds the channels of
// source row row to the sums of its columns.
template <typename AddRow>
bool Shrink(int32_t sw, int32_t sh, int32_t width, int32_t height, TBitmap& target, AddRow add) {
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0 || width > sw || height > sh) return false;
  TBitmap made(width, height, TPixelFormat::pf32bit);
  if (made.Width() != width || made.Height() != height) return false;
  // Source columns of each target column: [first[x], first[x + 1]).
  std::vector<int32_t> first(size_t(width) + 1);
  for (int32_t x = 0; x <= width; ++x) first[size_t(x)] = int32_t(int64_t(x) * sw / width);
  // Channel sums of each source column over the rows of one target row; a
  // column holds at most 2^31 / 255 rows' worth, more than a picture has.
  std::vector<uint32_t> columns(size_t(sw) * 4);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t top = int32_t(int64_t(y) * sh / height), bottom = int32_t(int64_t(y + 1) * sh / height);
    std::fill(columns.begin(), columns.end(), 0u);
    for (int32_t row = top; row < bottom; ++row) add(row, columns.data());
    const uint64_t rows = uint64_t(bottom - top);
    uint8_t* out = made.ScanLine(y);
    for (int32_t x = 0; x < width; ++x, out += 4) {
      const size_t from = size_t(first[size_t(x)]), to = size_t(first[size_t(x) + 1]);
      const uint64_t count = rows * (to - from);
      for (size_t c = 0; c < 4; ++c) {
        uint64_t sum = 0;
        for (size_t col = from; col < to; ++col) sum += columns[col * 4 + c];
        out[c] = uint8_t((sum + count / 2) / count);
      }
    }
  }
  target = std::move(made);
  return true;
}

}  // namespace

bool ShrinkPicture(const TBitmap& source, int32_t width, int32_t height, TBitmap& target) {
  if (source.PixelFormat() != TPixelFormat::pf32bit) return false;
  const size_t channels = size_t(source.Width()) * 4;
  return Shrink(source.Width(), source.Height(), width, height, target, [&](int32_t row, uint32_t* columns) {
    const uint8_t* in = source.ScanLine(row);
    for (size_t i = 0; i < channels; ++i) columns[i] += in[i];
  });
}

bool ShrinkPicture(const TBitmap& source, const uint8_t (*pixels)[4], int32_t width, int32_t height,
                   TBitmap& target) {
  const TPixelFormat format = source.PixelFormat();
  if (!pixels || (format != TPixelFormat::pf1bit && format != TPixelFormat::pf8bit)) return false;
  const int32_t sw = source.Width();
  if (format == TPixelFormat::pf8bit)
    return Shrink(sw, source.Height(), width, height, target, [&](int32_t row, uint32_t* columns) {
      const uint8_t* in = source.ScanLine(row);
      for (int32_t x = 0; x < sw; ++x, columns += 4) {
        const uint8_t* p = pixels[in[x]];
        columns[0] += p[0];
        columns[1] += p[1];
        columns[2] += p[2];
        columns[3] += p[3];
      }
    });
  return Shrink(sw, source.Height(), width, height, target, [&](int32_t row, uint32_t* columns) {
    const uint8_t* in = source.ScanLine(row);
    for (int32_t x = 0; x < sw; ++x, columns += 4) {
      const uint8_t* p = pixels[(in[x >> 3] >> (7 - (x & 7))) & 1];
      columns[0] += p[0];
      columns[1] += p[1];
      columns[2] += p[2];
      columns[3] += p[3];
    }
  });
}
