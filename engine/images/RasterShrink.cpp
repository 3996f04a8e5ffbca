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

// The averaging of ShrinkPicture. Each source column keeps kSums sums over
// the rows of one target row: add(row, columns, first) adds source row row
// to them, or stores it when it is the first row of the target row.
// put(sums, count, out) writes one target pixel from the sums over its
// columns, count being the number of source pixels they hold.
template <size_t kSums, typename AddRow, typename PutPixel>
  requires(kSums == 1 || kSums == 4)
bool Shrink(int32_t sw, int32_t sh, int32_t width, int32_t height, TBitmap& target, AddRow add,
            PutPixel put) {
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0 || width > sw || height > sh) return false;
  TBitmap made(width, height, TPixelFormat::pf32bit);
  if (made.Width() != width || made.Height() != height) return false;
  // Source columns of each target column: [first[x], first[x + 1]), never
  // empty since the target is no wider than the source (rows likewise).
  std::vector<int32_t> first(size_t(width) + 1);
  for (int32_t x = 0; x <= width; ++x) first[size_t(x)] = int32_t(int64_t(x) * sw / width);
  // A column holds at most 2^31 / 255 rows' worth, more than a picture has.
  std::vector<uint32_t> columns(size_t(sw) * kSums);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t top = int32_t(int64_t(y) * sh / height), bottom = int32_t(int64_t(y + 1) * sh / height);
    for (int32_t row = top; row < bottom; ++row) add(row, columns.data(), row == top);
    const uint64_t rows = uint64_t(bottom - top);
    uint8_t* out = made.ScanLine(y);
    for (int32_t x = 0; x < width; ++x, out += 4) {
      const size_t from = size_t(first[size_t(x)]), to = size_t(first[size_t(x) + 1]);
      uint64_t sums[kSums] = {};
      for (const uint32_t* col = columns.data() + from * kSums; col != columns.data() + to * kSums; col += kSums) {
        sums[0] += col[0];
        if constexpr (kSums == 4) {
          sums[1] += col[1];
          sums[2] += col[2];
          sums[3] += col[3];
        }
      }
      put(sums, rows * (to - from), out);
    }
  }
  target = std::move(made);
  return true;
}

// A target pixel from the sums of its four channels: their rounded means.
constexpr auto kPutMeans = [](const uint64_t* sums, uint64_t count, uint8_t* out) {
  const uint64_t half = count / 2;
  out[0] = uint8_t((sums[0] + half) / count);
  out[1] = uint8_t((sums[1] + half) / count);
  out[2] = uint8_t((sums[2] + half) / count);
  out[3] = uint8_t((sums[3] + half) / count);
};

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
  return Shrink<4>(
      source.Width(), source.Height(), width, height, target,
      [&](int32_t row, uint32_t* columns, bool first) {
        const uint8_t* in = source.ScanLine(row);
        AddColumns(columns, channels, first, [in](size_t i) { return uint32_t(in[i]); });
      },
      kPutMeans);
}

bool ShrinkPicture(const TBitmap& source, const uint8_t (*pixels)[4], int32_t width, int32_t height,
                   TBitmap& target) {
  const TPixelFormat format = source.PixelFormat();
  if (!pixels || (format != TPixelFormat::pf1bit && format != TPixelFormat::pf8bit)) return false;
  const int32_t sw = source.Width();
  if (format == TPixelFormat::pf8bit)
    return Shrink<4>(
        sw, source.Height(), width, height, target,
        [&](int32_t row, uint32_t* columns, bool first) {
          const uint8_t* in = source.ScanLine(row);
          if (first) {
            for (int32_t x = 0; x < sw; ++x, columns += 4) {
              const uint8_t* p = pixels[in[x]];
              columns[0] = p[0], columns[1] = p[1], columns[2] = p[2], columns[3] = p[3];
            }
          } else {
            for (int32_t x = 0; x < sw; ++x, columns += 4) {
              const uint8_t* p = pixels[in[x]];
              columns[0] += p[0], columns[1] += p[1], columns[2] += p[2], columns[3] += p[3];
            }
          }
        },
        kPutMeans);
  // Two pixels only: a column counts its set bits, and a block of n pixels
  // of which k are set sums k * pixel 1 + (n - k) * pixel 0 in each channel.
  return Shrink<1>(
      sw, source.Height(), width, height, target,
      [&](int32_t row, uint32_t* columns, bool first) {
        const uint8_t* in = source.ScanLine(row);
        AddColumns(columns, size_t(sw), first, [in](size_t x) { return uint32_t(in[x >> 3] >> (7 - (x & 7))) & 1; });
      },
      [pixels](const uint64_t* sums, uint64_t count, uint8_t* out) {
        const uint64_t set = sums[0], half = count / 2;
        for (size_t c = 0; c < 4; ++c) out[c] = uint8_t((set * pixels[1][c] + (count - set) * pixels[0][c] + half) / count);
      });
}
