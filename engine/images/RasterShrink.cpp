// SPDX-License-Identifier: Apache-2.0
#include "images/RasterShrink.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A target pixel from the sums of its four channels: their rounded means.
struct TPutMeans {
  void operator()(const uint64_t* sums, uint64_t count, uint8_t* out) const {
    const uint64_t half = count / 2;
    out[0] = uint8_t((sums[0] + half) / count);
    out[1] = uint8_t((sums[1] + half) / count);
    out[2] = uint8_t((sums[2] + half) / count);
    out[3] = uint8_t((sums[3] + half) / count);
  }
};

// The averaging of ShrinkPicture, fed one source row at a time, top to
// bottom. Each source column keeps kSums sums over the rows of one target
// row: Next(add) hands them to add(columns, first), which adds the next
// source row to them, or stores it when it is the first row of the target
// row; the target row is written once its last source row is in.
// put(sums, count, out) writes one target pixel from the sums over its
// columns, count being the number of source pixels they hold.
template <size_t kSums, typename PutPixel>
  requires(kSums == 1 || kSums == 4)
class TShrinkRows {
 public:
  // runs, when given, are the sums kept for each row in place of one per
  // source column: run i sums the source columns [runs[i], runs[i + 1]),
  // the runs ending where target columns do.
  TShrinkRows(int32_t sw, int32_t sh, int32_t width, int32_t height, PutPixel put,
              const std::vector<int32_t>* runs = nullptr)
      : FSourceHeight(sh), FWidth(width), FHeight(height), FPut(std::move(put)) {
    if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0 || width > sw || height > sh) return;
    // Every row of it is written (no larger than the page it is drawn on).
    FMade = TBitmap(0, 0, TPixelFormat::pf32bit);
    if (!FMade.SetSizeToBeFilled(width, height) || FMade.Width() != width || FMade.Height() != height) return;
    // Source columns of each target column: [first[x], first[x + 1]), never
    // empty since the target is no wider than the source (rows likewise).
    FFirst.resize(size_t(width) + 1);
    for (int32_t x = 0; x <= width; ++x) FFirst[size_t(x)] = int32_t(int64_t(x) * sw / width);
    FSummed = FFirst;
    if (runs) {
      // The runs of each target column instead of its source columns.
      if (runs->size() < 2 || runs->front() != 0 || runs->back() != sw) return;
      size_t run = 0;
      for (int32_t x = 0; x <= width; ++x) {
        while (run < runs->size() && (*runs)[run] < FFirst[size_t(x)]) ++run;
        if (run == runs->size() || (*runs)[run] != FFirst[size_t(x)]) return;
        FSummed[size_t(x)] = int32_t(run);
      }
    }
    // A column holds at most 2^31 / 255 rows' worth, more than a picture has
    // (a run's caller keeps it as short).
    FColumns.resize(size_t(FSummed.back()) * kSums);
    FBottom = int32_t(int64_t(1) * sh / height);
    FReady = true;
  }
  bool Ready() const { return FReady; }
  // Rows past the last are ignored.
  template <typename AddRow>
  void Next(AddRow&& add) {
    if (!FReady || FY >= FHeight) return;
    add(FColumns.data(), FRow == FTop);
    if (++FRow < FBottom) return;
    PutRow();
    if (++FY < FHeight) {
      FTop = FBottom;
      FBottom = int32_t(int64_t(FY + 1) * FSourceHeight / FHeight);
    }
  }
  // target := the averaged picture, once every source row came.
  bool Finish(TBitmap& target) {
    if (!FReady || FY < FHeight) return false;
    target = std::move(FMade);
    FReady = false;
    return true;
  }

 private:
  void PutRow() {
    // Locals: the pixels written could alias the members as far as the
    // compiler knows.
    const uint64_t rows = uint64_t(FBottom - FTop);
    const uint32_t* columns = FColumns.data();
    const int32_t* first = FSummed.data();
    const int32_t* pixels = FFirst.data();
    const int32_t width = FWidth;
    PutPixel& put = FPut;
    uint8_t* out = FMade.ScanLine(FY);
#if defined(__SSE2__)
    // Means of the four channels at once, where a block holds at most 4096
    // pixels (nearly always): the division by the count n is a
    // multiplication. With s the sum plus n / 2 (below 256 n) and
    // m = ceil(2^32 / n), s * m / 2^32 overshoots s / n by
    // s (m n - 2^32) / (n 2^32), under 256 n * n / (n 2^32) <= 1 / n for n up
    // to 4096: never past the next whole number, so s * m >> 32 is s / n
    // rounded down. Blocks differ in width by one at the most, so m is worked
    // out again only when the width changes.
    uint64_t lastCount = 0;
    __m128i multiplier = _mm_setzero_si128(), half = _mm_setzero_si128();
    const __m128i highHalves = _mm_set_epi32(-1, 0, -1, 0);
#endif
    for (int32_t x = 0; x < width; ++x, out += 4) {
      const size_t from = size_t(first[x]), to = size_t(first[x + 1]);
      const uint64_t count = rows * uint64_t(pixels[x + 1] - pixels[x]);
      uint64_t sums[kSums] = {};
#if defined(__SSE2__)
      if constexpr (kSums == 4 && std::is_same_v<PutPixel, TPutMeans>) {
        if (count <= 4096) {
          __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + from * 4));
          for (const uint32_t* col = columns + from * 4 + 4; col != columns + to * 4; col += 4)
            block = _mm_add_epi32(block, _mm_loadu_si128(reinterpret_cast<const __m128i*>(col)));
          if (count > 1) {
            if (count != lastCount) {
              lastCount = count;
              multiplier = _mm_set1_epi32(int32_t(uint32_t(((uint64_t(1) << 32) + count - 1) / count)));
              half = _mm_set1_epi32(int32_t(count / 2));
            }
            block = _mm_add_epi32(block, half);
            // Lanes 0 and 2, then 1 and 3, times m; the high halves are the means.
            const __m128i even = _mm_srli_epi64(_mm_mul_epu32(block, multiplier), 32);
            const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(block, 32), multiplier);
            block = _mm_or_si128(even, _mm_and_si128(odd, highHalves));
          }
          const __m128i words = _mm_packs_epi32(block, block);
          const int32_t pixel = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
          std::memcpy(out, &pixel, 4);
          continue;
        }
      }
      // Four channels at once while a block's sums stay within 32 bits.
      if constexpr (kSums == 4) {
        if (count <= (uint64_t(1) << 24)) {
          __m128i block = _mm_setzero_si128();
          for (const uint32_t* col = columns + from * 4; col != columns + to * 4; col += 4)
            block = _mm_add_epi32(block, _mm_loadu_si128(reinterpret_cast<const __m128i*>(col)));
          uint32_t four[4];
          _mm_storeu_si128(reinterpret_cast<__m128i*>(four), block);
          for (size_t c = 0; c < 4; ++c) sums[c] = four[c];
          put(sums, count, out);
          continue;
        }
      }
#endif
      for (const uint32_t* col = columns + from * kSums; col != columns + to * kSums; col += kSums) {
        sums[0] += col[0];
        if constexpr (kSums == 4) {
          sums[1] += col[1];
          sums[2] += col[2];
          sums[3] += col[3];
        }
      }
      put(sums, count, out);
    }
  }

  int32_t FSourceHeight, FWidth, FHeight;
  PutPixel FPut;
  bool FReady = false;
  TBitmap FMade;
  std::vector<int32_t> FFirst;   // source columns of each target column
  std::vector<int32_t> FSummed;  // column sums of each target column (FFirst without runs)
  std::vector<uint32_t> FColumns;
  int32_t FRow = 0, FY = 0;        // the next source row, the target row it adds to
  int32_t FTop = 0, FBottom = 0;   // the source rows of target row FY
};

// The whole source at once: add(row, columns, first) adds source row row.
template <size_t kSums, typename AddRow, typename PutPixel>
bool Shrink(int32_t sw, int32_t sh, int32_t width, int32_t height, TBitmap& target, AddRow add,
            PutPixel put) {
  TShrinkRows<kSums, PutPixel> rows(sw, sh, width, height, std::move(put));
  if (!rows.Ready()) return false;
  for (int32_t row = 0; row < sh; ++row)
    rows.Next([&](uint32_t* columns, bool first) { add(row, columns, first); });
  return rows.Finish(target);
}

constexpr TPutMeans kPutMeans;

// Stores or adds one source row's values to the column sums.
template <typename Value>
void AddColumns(uint32_t* columns, size_t count, bool first, Value value) {
  if (first) {
    for (size_t i = 0; i < count; ++i) columns[i] = value(i);
  } else {
    for (size_t i = 0; i < count; ++i) columns[i] += value(i);
  }
}

// Stores or adds count bytes to as many column sums, sixteen at a time
// where the processor has SSE2.
void AddBytes(uint32_t* columns, const uint8_t* in, size_t count, bool first) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
    const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                              _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
    __m128i* sums = reinterpret_cast<__m128i*>(columns + i);
    if (first) {
      _mm_storeu_si128(sums, words[0]);
      _mm_storeu_si128(sums + 1, words[1]);
      _mm_storeu_si128(sums + 2, words[2]);
      _mm_storeu_si128(sums + 3, words[3]);
    } else {
      _mm_storeu_si128(sums, _mm_add_epi32(_mm_loadu_si128(sums), words[0]));
      _mm_storeu_si128(sums + 1, _mm_add_epi32(_mm_loadu_si128(sums + 1), words[1]));
      _mm_storeu_si128(sums + 2, _mm_add_epi32(_mm_loadu_si128(sums + 2), words[2]));
      _mm_storeu_si128(sums + 3, _mm_add_epi32(_mm_loadu_si128(sums + 3), words[3]));
    }
  }
#endif
  AddColumns(columns + i, count - i, first, [in = in + i](size_t j) { return uint32_t(in[j]); });
}

// Stores or adds the 0 or 1 of each of count samples of a row to the column
// sums, eight at a time: lanes(x, n) gives those of samples x .. x + n - 1
// (n at most 8) in its bytes, sample x in the lowest. Eight samples that are
// all 0 add nothing.
template <typename Lanes>
void AddSetSamples(uint32_t* columns, size_t count, bool first, Lanes lanes) {
  size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const uint64_t v = lanes(x, 8);
    uint32_t* c = columns + x;
    if (first && !v) {
      std::fill_n(c, 8, 0u);
    } else if (first) {
      for (size_t j = 0; j < 8; ++j) c[j] = uint32_t(v >> (8 * j)) & 1;
    } else if (v) {
      for (size_t j = 0; j < 8; ++j) c[j] += uint32_t(v >> (8 * j)) & 1;
    }
  }
  if (x == count) return;
  const uint64_t v = lanes(x, count - x);
  for (size_t j = 0; x + j < count; ++j) columns[x + j] = (first ? 0 : columns[x + j]) + (uint32_t(v >> (8 * j)) & 1);
}

// The pixel of a block of count pixels of which set are on and the rest
// off: k * on + (n - k) * off over n in each channel, rounded. Blocks come in
// at most four sizes (their widths and heights differ by one at the most),
// so the pixels of each small size are worked out once, for every k.
class TTwoPixelMeans {
 public:
  TTwoPixelMeans(const uint8_t* off, const uint8_t* on) : FOff(off), FOn(on) {}
  void operator()(const uint64_t* sums, uint64_t count, uint8_t* out) {
    const uint64_t set = std::min(sums[0], count);
    for (size_t i = 0; i < kTables; ++i)
      if (FCounts[i] == count) {
        std::memcpy(out, FPixels[i].data() + 4 * set, 4);
        return;
      }
    Untabled(set, count, out);
  }

 private:
  static constexpr size_t kTables = 4;
  static constexpr uint64_t kTabledCount = 4096;
  // Tabulates the size when there is room, and writes the pixel.
  [[gnu::noinline]] void Untabled(uint64_t set, uint64_t count, uint8_t* out) {
    for (size_t i = 0; i < kTables && count <= kTabledCount; ++i) {
      if (FCounts[i] != 0) continue;
      FPixels[i].resize(4 * (size_t(count) + 1));
      for (uint64_t k = 0; k <= count; ++k) Mean(k, count, FPixels[i].data() + 4 * k);
      FCounts[i] = count;
      break;
    }
    Mean(set, count, out);
  }
  void Mean(uint64_t set, uint64_t count, uint8_t* out) const {
    const uint64_t half = count / 2;
    for (size_t c = 0; c < 4; ++c) out[c] = uint8_t((set * FOn[c] + (count - set) * FOff[c] + half) / count);
  }
  const uint8_t* FOff;
  const uint8_t* FOn;
  // Block sizes tabulated (0: none yet), and 4 bytes for each number on.
  std::array<uint64_t, kTables> FCounts{};
  std::array<std::vector<uint8_t>, kTables> FPixels;
};

// Two pixels only, off and on: a column counts the samples that are on
// (lanesOf(row) gives the lanes of AddSetSamples for a row).
template <typename LanesOfRow>
bool ShrinkTwoPixels(const TBitmap& source, const uint8_t* off, const uint8_t* on, int32_t width, int32_t height,
                     TBitmap& target, LanesOfRow lanesOf) {
  const size_t sw = size_t(std::max(source.Width(), 0));
  return Shrink<1>(
      source.Width(), source.Height(), width, height, target,
      [&](int32_t row, uint32_t* columns, bool first) { AddSetSamples(columns, sw, first, lanesOf(row)); },
      TTwoPixelMeans(off, on));
}

}  // namespace

bool ShrinkPicture(const TBitmap& source, int32_t width, int32_t height, TBitmap& target) {
  if (source.PixelFormat() != TPixelFormat::pf32bit) return false;
  const size_t channels = size_t(source.Width()) * 4;
  return Shrink<4>(
      source.Width(), source.Height(), width, height, target,
      [&](int32_t row, uint32_t* columns, bool first) {
        AddBytes(columns, source.ScanLine(row), channels, first);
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
  // The eight samples of a byte, each in a byte of its own.
  static const std::array<uint64_t, 256> spread = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
      for (unsigned j = 0; j < 8; ++j) t[v] |= uint64_t((v >> (7 - j)) & 1) << (8 * j);
    return t;
  }();
  return ShrinkTwoPixels(source, pixels[0], pixels[1], width, height, target, [&source](int32_t row) {
    const uint8_t* in = source.ScanLine(row);
    return [in](size_t x, size_t) { return spread[in[x >> 3]]; };
  });
}

bool ShrinkTwoLevelPicture(const TBitmap& source, const uint8_t (*pixels)[4], int32_t width, int32_t height,
                           TBitmap& target) {
  if (!pixels || source.PixelFormat() != TPixelFormat::pf8bit) return false;
  return ShrinkTwoPixels(source, pixels[0], pixels[255], width, height, target, [&source](int32_t row) {
    const uint8_t* in = source.ScanLine(row);
    return [in](size_t x, size_t n) {
      uint64_t v = 0;
      if (std::endian::native == std::endian::little && n == 8) std::memcpy(&v, in + x, 8);
      else
        for (size_t j = 0; j < n; ++j) v |= uint64_t(in[x + j]) << (8 * j);
      return v & 0x0101010101010101u;
    };
  });
}

struct TRowShrinker::TState {
  TState(int32_t sw, int32_t sh, int32_t width, int32_t height)
      : Rows(sw, sh, width, height, kPutMeans), Channels(size_t(std::max(sw, 0)) * 4) {}
  TShrinkRows<4, TPutMeans> Rows;
  size_t Channels;
};

TRowShrinker::TRowShrinker(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height)
    : FState(std::make_unique<TState>(sourceWidth, sourceHeight, width, height)) {}

TRowShrinker::~TRowShrinker() = default;

bool TRowShrinker::Ready() const { return FState->Rows.Ready(); }

void TRowShrinker::AddRow(const uint8_t* row) {
  FState->Rows.Next([&](uint32_t* columns, bool first) { AddBytes(columns, row, FState->Channels, first); });
}

bool TRowShrinker::Finish(TBitmap& target) { return FState->Rows.Finish(target); }

namespace {

// The set bits of a byte, and among its first k bits (the high ones) for k
// from 0 to 7.
struct TBitCounts {
  uint8_t All[256];
  uint8_t Leading[256][8];
  TBitCounts() {
    for (unsigned v = 0; v < 256; ++v) {
      All[v] = uint8_t(std::popcount(v));
      for (unsigned k = 0; k < 8; ++k) Leading[v][k] = uint8_t(std::popcount(v >> (8 - k)));
    }
  }
};
const TBitCounts kBitCounts;

// Two 32-bit sums in one word, as they lie in memory one after the other:
// multiplied by a number and added to, each stays in its half while it fits.
uint64_t TwoSums(uint32_t first, uint32_t second) {
  const uint32_t two[2] = {first, second};
  uint64_t word;
  std::memcpy(&word, two, 8);
  return word;
}

// Where runs of merged columns start (and the end): a run keeps to one
// picture column and one target column, and is short enough that its
// sums over the rows of a target row stay within 32 bits. Empty when the
// columns do not fit.
std::vector<int32_t> MaskedRuns(int32_t sw, int32_t sh, int32_t width, int32_t height,
                                const std::vector<int32_t>& columnOf) {
  std::vector<int32_t> runs;
  if (sw <= 0 || sh <= 0 || width <= 0 || height <= 0 || columnOf.size() != size_t(sw)) return runs;
  const int64_t rowsPerTarget = sh / height + 1;
  const int64_t longest = std::max<int64_t>(1, int64_t(UINT32_MAX) / (255 * rowsPerTarget));
  int32_t target = 0, nextTarget = int32_t(int64_t(1) * sw / width), start = 0;
  for (int32_t x = 0; x < sw; ++x) {
    bool starts = x == 0 || columnOf[size_t(x)] != columnOf[size_t(x - 1)] || x - start >= longest;
    while (x == nextTarget && target < width) {
      starts = true;
      ++target;
      nextTarget = int32_t(int64_t(target + 1) * sw / width);
    }
    if (starts) runs.push_back(start = x);
  }
  runs.push_back(sw);
  return runs;
}

}  // namespace

struct TMaskedRowShrinker::TState {
  TState(int32_t sw, int32_t sh, int32_t width, int32_t height, const std::vector<int32_t>& columnOf)
      : Runs(MaskedRuns(sw, sh, width, height, columnOf)), Rows(sw, sh, width, height, kPutMeans, &Runs) {
    RunColumn.reserve(Runs.size());
    for (size_t r = 0; r + 1 < Runs.size(); ++r) RunColumn.push_back(columnOf[size_t(Runs[r])]);
    for (int32_t c : columnOf) PictureWidth = std::max(PictureWidth, c + 1);
  }
  std::vector<int32_t> Runs;
  std::vector<int32_t> RunColumn;  // the picture column of each run
  TShrinkRows<4, TPutMeans> Rows;
  // Of the row being added: the set bits before each byte, and each picture
  // column's pixels under a set and a clear bit, two channels to a word (a
  // run's sums stay below 2^32 in each half).
  std::vector<uint32_t> SetBefore;
  std::vector<std::array<uint64_t, 4>> Packed;
  int32_t PictureWidth = 0;
};

TMaskedRowShrinker::TMaskedRowShrinker(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                                       const std::vector<int32_t>& columnOf)
    : FState(std::make_unique<TState>(sourceWidth, sourceHeight, width, height, columnOf)) {}

TMaskedRowShrinker::~TMaskedRowShrinker() = default;

bool TMaskedRowShrinker::Ready() const { return FState->Rows.Ready(); }

void TMaskedRowShrinker::AddRow(const uint8_t* bits, const uint8_t (*pairs)[4]) {
  const std::vector<int32_t>& runs = FState->Runs;
  if (runs.size() < 2) return;
  // The set bits before each byte, in one pass over the row's bytes; those
  // of a run are then the difference of the counts before its two ends.
  std::vector<uint32_t>& before = FState->SetBefore;
  const size_t bytes = (size_t(runs.back()) + 7) / 8;
  before.resize(bytes + 1);
  uint32_t set = 0;
  for (size_t i = 0; i < bytes; ++i) {
    before[i] = set;
    set += kBitCounts.All[bits[i]];
  }
  before[bytes] = set;
  auto setBefore = [&](size_t x) {
    const size_t k = x & 7;
    return before[x >> 3] + (k ? kBitCounts.Leading[bits[x >> 3]][k] : 0u);
  };
  std::vector<std::array<uint64_t, 4>>& packed = FState->Packed;
  packed.resize(size_t(FState->PictureWidth));
  for (size_t c = 0; c < packed.size(); ++c) {
    const uint8_t* clear = pairs[2 * c];
    const uint8_t* on = pairs[2 * c + 1];
    packed[c] = {TwoSums(on[0], on[1]), TwoSums(on[2], on[3]), TwoSums(clear[0], clear[1]),
                 TwoSums(clear[2], clear[3])};
  }
  const int32_t* column = FState->RunColumn.data();
  FState->Rows.Next([&](uint32_t* sums, bool first) {
    uint32_t start = 0;
    for (size_t r = 0; r + 1 < runs.size(); ++r, sums += 4) {
      const uint32_t end = setBefore(size_t(runs[r + 1]));
      const uint64_t on = end - start, off = uint64_t(runs[r + 1] - runs[r]) - on;
      start = end;
      const std::array<uint64_t, 4>& p = packed[size_t(column[r])];
      uint64_t v[2] = {on * p[0] + off * p[2], on * p[1] + off * p[3]};
      if (!first) {
        uint64_t had[2];
        std::memcpy(had, sums, 16);
        v[0] += had[0];
        v[1] += had[1];
      }
      std::memcpy(sums, v, 16);
    }
  });
}

bool TMaskedRowShrinker::Finish(TBitmap& target) { return FState->Rows.Finish(target); }
