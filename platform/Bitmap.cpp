// SPDX-License-Identifier: Apache-2.0
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "platform/Stream.h"

namespace {

// BMP compression codes from the info header: 0 for uncompressed rows, 3 for red, green and blue
// bit masks, 6 for the same plus an alpha mask.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;
// A BMP file header is 14 bytes and a BITMAPINFOHEADER is 40; these sizes set where the colour
// table and pixel offset fall when saving and loading.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

// Integer luma with weights 299, 587 and 114 that sum to 1000; the added 500 rounds to nearest.
// For example, (200, 100, 50) gives 124700 / 1000 = 124.
uint8_t Grey(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// Packs a palette entry into the 0x00BBGGRR form that GetPixel returns, with red in the low byte.
uint32_t Packed(const TRGBQuad& q) { return q.Red | (q.Green << 8) | (uint32_t(q.Blue) << 16); }

// The table is cleared first, so 24- and 32-bit formats end up with an empty palette; 1 bit gets
// black and white, and 8 bits gets a 256-step grey ramp.
void DefaultPalette(TPixelFormat format, std::vector<TRGBQuad>& palette) {
  palette.clear();
  if (format == TPixelFormat::pf1bit) {
    palette = {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
  } else if (format == TPixelFormat::pf8bit) {
    palette.resize(256);
    for (int i = 0; i < 256; ++i) {
      uint8_t v = static_cast<uint8_t>(i);
      palette[i] = TRGBQuad{v, v, v, 0};
    }
  }
}

// Squared RGB distance over every entry. Only a strictly smaller distance replaces the best, so
// ties keep the lowest index, and an empty palette gives 0. With the grey ramp, (10, 20, 30) picks
// entry 20.
int NearestEntry(const std::vector<TRGBQuad>& palette, uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  long bestDist = std::numeric_limits<long>::max();
  for (size_t i = 0; i < palette.size(); ++i) {
    long dr = long(palette[i].Red) - r, dg = long(palette[i].Green) - g, db = long(palette[i].Blue) - b;
    long d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Little-endian writers and readers, as BMP headers store their fields.
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Scales the bits of v selected by mask to 0..255.
struct MaskField {
  // shift is the position of the mask's lowest set bit, and max is the mask moved down to bit 0
  // (its largest value). Both stay 0 for a zero mask.
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit MaskField(uint32_t m) : mask(m) {
    // A zero mask has no set bit, so this return also keeps the shift loop below from running
    // forever.
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  uint8_t Extract(uint32_t v, uint8_t absent) const {
    if (!mask) return absent;
    uint32_t x = (v & mask) >> shift;
    // Rounds x / max onto 0..255. For the 5-bit mask 0x7C00, shift is 10 and max is 31; x = 16
    // gives (4080 + 15) / 31 = 132, and x = 31 gives 255.
    return static_cast<uint8_t>((uint64_t(x) * 255 + max / 2) / max);
  }
};

// The colour of palette entry i as the bytes blue, green, red and an opaque
// alpha; entries past the table's end are black.
uint32_t EntryBGRA(const std::vector<TRGBQuad>& palette, size_t i) {
  // Out-of-range indexes read a default TRGBQuad, which is all zeros, so they give black.
  const TRGBQuad q = i < palette.size() ? palette[i] : TRGBQuad{};
  return q.Blue | (q.Green << 8) | (uint32_t(q.Red) << 16) | 0xFF000000u;
}

}  // namespace

namespace {

// 1-bit rows to pixels of Size bytes, a source byte (eight pixels) at a time
// from a table of every byte value's pixels; colours holds the two pixels.
template <size_t Size>
void WidenBits(const uint32_t colours[2], const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
               int width, int height) {
  // One entry of 8 pixels for each of the 256 byte values, most significant bit first. For
  // example, 0x80 expands to colours[1] followed by seven colours[0]. With Size 4 the table takes
  // 8192 bytes.
  std::vector<uint8_t> eights(256 * 8 * Size);
  for (size_t v = 0; v < 256; ++v)
    for (size_t bit = 0; bit < 8; ++bit)
      std::memcpy(&eights[(v * 8 + bit) * Size], &colours[(v >> (7 - bit)) & 1], Size);
  // A trailing partial byte copies only the first rest pixels of its table entry, so the padding
  // bits beyond the width are never expanded.
  const int whole = width / 8, rest = width % 8;
  for (int y = 0; y < height; ++y, src += srcStride, dst += dstStride) {
    uint8_t* out = dst;
    for (int i = 0; i < whole; ++i, out += 8 * Size) std::memcpy(out, &eights[src[i] * 8 * Size], 8 * Size);
    if (rest) std::memcpy(out, &eights[src[whole] * 8 * Size], size_t(rest) * Size);
  }
}

// 8-bit rows to pixels of Size bytes through the palette made into pixels.
template <size_t Size>
void WidenBytes(const uint32_t lut[256], const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                int width, int height) {
  // Size 3 copies the first three bytes of each word; on a little-endian machine these are blue,
  // green and red from EntryBGRA.
  for (int y = 0; y < height; ++y, src += srcStride, dst += dstStride)
    for (int x = 0; x < width; ++x) std::memcpy(dst + Size * size_t(x), &lut[src[x]], Size);
}

}  // namespace

// 1, 8 and 24 bits to 24 or 32 bits, the same pixels as the per-pixel
// conversion. out is a zeroed bitmap of the same size.
void TBitmap::WidenRows(const TBitmap& in, TBitmap& out) {
  // CopyAs handles equal formats before calling here, so a 24-bit in arrives here only with a
  // 32-bit out. That case just appends alpha 255 to each pixel.
  const bool wide = out.format_ == TPixelFormat::pf32bit;
  const uint8_t* src = in.pixels_.data();
  uint8_t* dst = out.pixels_.data();
  if (in.format_ == TPixelFormat::pf24bit) {
    for (int y = 0; y < in.height_; ++y, src += in.stride_, dst += out.stride_)
      for (int x = 0; x < in.width_; ++x) {
        std::memcpy(dst + 4 * size_t(x), src + 3 * size_t(x), 3);
        dst[4 * size_t(x) + 3] = 255;
      }
    return;
  }
  uint32_t lut[256];
  // A 1-bit source needs only entries 0 and 1 of the lookup table; the rest stay unset because no
  // index can reach them.
  const size_t entries = in.format_ == TPixelFormat::pf1bit ? 2 : 256;
  for (size_t i = 0; i < entries; ++i) lut[i] = EntryBGRA(in.palette_, i);
  // Picks one of four instantiations by source depth and target width; all of them share the same
  // signature, so a single call serves every case.
  const auto widen = in.format_ == TPixelFormat::pf1bit ? (wide ? WidenBits<4> : WidenBits<3>)
                                                        : (wide ? WidenBytes<4> : WidenBytes<3>);
  widen(lut, src, in.stride_, dst, out.stride_, in.width_, in.height_);
}

int TBitmap::BitsPerPixelOf(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf24bit: return 24;
    case TPixelFormat::pf32bit: return 32;
  }
  // Reached only for a value outside the four enumerators; it is treated as 24 bits.
  return 24;
}

size_t TBitmap::StrideFor(int width, TPixelFormat format) {
  // Rows are padded to whole 32-bit words. For example, width 10 at 24 bits is 240 bits, which
  // gives 32 bytes; at 1 bit it is 10 bits, which gives 4 bytes.
  if (width <= 0) return 0;
  uint64_t bits = uint64_t(width) * BitsPerPixelOf(format);
  return static_cast<size_t>(((bits + 31) / 32) * 4);
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : format_(format) {
  // The palette is set before SetSize, and it stays even when the size is refused and the bitmap
  // remains 0 x 0.
  DefaultPalette(format_, palette_);
  SetSize(width, height);
}

bool TBitmap::SetSize(int width, int height) { return Resize(width, height, false); }

bool TBitmap::SetSizeToBeFilled(int width, int height) { return Resize(width, height, true); }

bool TBitmap::Resize(int width, int height, bool filled) {
  // A zero in either dimension collapses both to 0, so an empty bitmap always has stride 0 and no
  // pixel bytes.
  if (width < 0 || height < 0) return false;
  if (width == 0 || height == 0) {
    width = height = 0;
  }
  size_t stride = StrideFor(width, format_);
  // Checked by division so that stride * height cannot overflow. When this refuses, no member has
  // been changed.
  if (height > 0 && stride > kMaxBytes / size_t(height)) return false;
  // An unchanged size keeps the buffer and its pixels as they are, even when filled is asked for.
  if (width == width_ && height == height_) return true;
  // Another height at the same width stays in the block while it has room:
  // the shorter last band of a page drawn in bands takes no second block.
  if (width == width_ && width > 0 && height > 0 && stride * size_t(height) <= pixels_.capacity()) {
    const size_t kept = pixels_.size();
    pixels_.resize(stride * size_t(height));
    // The allocator leaves elements as the block holds them: rows added are
    // cleared here.
    if (pixels_.size() > kept) std::memset(pixels_.data() + kept, 0, pixels_.size() - kept);
    height_ = height;
    return true;
  }
  // Made zeroed by the allocator: a page is not cleared twice (its
  // allocation, then a memset over it).
  std::vector<uint8_t, TLargeBlockAllocator<uint8_t>> pixels(stride * size_t(height));
  // This touches the whole new block once before the old rows are copied in.
  if (filled) PlatformPopulateBlock(pixels.data(), pixels.size());
  size_t keepBytes = std::min(stride, stride_);
  // Only whole bytes of the common width are kept for 1-bit rows; the
  // partial byte's extra bits are harmless padding.
  int keepRows = std::min(height, height_);
  // Only the rows common to both sizes are copied, each taking the shorter stride. Rows and
  // columns beyond them stay zero.
  for (int y = 0; y < keepRows; ++y)
    std::memcpy(pixels.data() + size_t(y) * stride, pixels_.data() + size_t(y) * stride_, keepBytes);
  // The new block replaces the old one only after every check has passed, so a refusal leaves the
  // bitmap unchanged.
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  stride_ = stride;
  return true;
}

uint8_t* TBitmap::ScanLine(int row) {
  // An empty bitmap has height_ 0, so every row index returns nullptr for it.
  if (row < 0 || row >= height_) return nullptr;
  return pixels_.data() + size_t(row) * stride_;
}

const uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= height_) return nullptr;
  return pixels_.data() + size_t(row) * stride_;
}

uint32_t TBitmap::GetPixel(int x, int y) const {
  // Out-of-range coordinates give 0, which is the same value as black.
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
  const uint8_t* row = ScanLine(y);
  switch (format_) {
    case TPixelFormat::pf1bit: {
      // Bits are taken most significant first: pixel x lives in byte x / 8, at bit 7 - x % 8.
      size_t i = (row[x >> 3] >> (7 - (x & 7))) & 1;
      return i < palette_.size() ? Packed(palette_[i]) : 0;
    }
    case TPixelFormat::pf8bit: {
      size_t i = row[x];
      return i < palette_.size() ? Packed(palette_[i]) : 0;
    }
    case TPixelFormat::pf24bit: {
      const uint8_t* p = row + size_t(x) * 3;
      // Stored bytes are blue, green, red; they are repacked so that red is the low byte. At 32
      // bits the alpha byte is ignored.
      return p[2] | (p[1] << 8) | (uint32_t(p[0]) << 16);
    }
    case TPixelFormat::pf32bit: {
      const uint8_t* p = row + size_t(x) * 4;
      return p[2] | (p[1] << 8) | (uint32_t(p[0]) << 16);
    }
  }
  return 0;
}

uint8_t TBitmap::GetAlpha(int x, int y) const {
  // Formats without alpha report fully opaque; out-of-range coordinates in a 32-bit bitmap give 0.
  if (format_ != TPixelFormat::pf32bit) return 255;
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
  return ScanLine(y)[size_t(x) * 4 + 3];
}

void TBitmap::SetPixel(int x, int y, uint32_t color) {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
  // The colour is 0x00BBGGRR, so red is the low byte.
  uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  uint8_t* row = ScanLine(y);
  switch (format_) {
    case TPixelFormat::pf1bit: {
      // Any nonzero nearest index sets the bit, so with a palette larger than two entries, every
      // non-zero index counts as entry 1.
      int i = NearestEntry(palette_, r, g, b);
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      // Only this pixel's bit changes; the other seven pixels sharing the byte are left as they
      // were.
      if (i) row[x >> 3] |= bit; else row[x >> 3] &= static_cast<uint8_t>(~bit);
      break;
    }
    case TPixelFormat::pf8bit:
      row[x] = static_cast<uint8_t>(NearestEntry(palette_, r, g, b));
      break;
    case TPixelFormat::pf24bit: {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = b; p[1] = g; p[2] = r;
      break;
    }
    case TPixelFormat::pf32bit: {
      uint8_t* p = row + size_t(x) * 4;
      p[0] = b; p[1] = g; p[2] = r; p[3] = 255;
      break;
    }
  }
}

void TBitmap::Fill(uint32_t color) {
  if (Empty()) return;
  uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  switch (format_) {
    case TPixelFormat::pf1bit:
      // Whole bytes are written, padding bits included, so every 1-bit pixel gets the same index.
      std::fill(pixels_.begin(), pixels_.end(), NearestEntry(palette_, r, g, b) ? 0xFF : 0x00);
      break;
    case TPixelFormat::pf8bit:
      std::fill(pixels_.begin(), pixels_.end(), static_cast<uint8_t>(NearestEntry(palette_, r, g, b)));
      break;
    case TPixelFormat::pf24bit:
    case TPixelFormat::pf32bit: {
      // Fill the first row, then copy it down.
      for (int x = 0; x < width_; ++x) SetPixel(x, 0, color);
      // The whole stride is copied, so each row's padding matches row 0's.
      for (int y = 1; y < height_; ++y) std::memcpy(ScanLine(y), ScanLine(0), stride_);
      break;
    }
  }
}

void TBitmap::MakeOpaque() {
  if (format_ != TPixelFormat::pf32bit || Empty()) return;
  for (int y = 0; y < height_; ++y) {
    uint8_t* row = ScanLine(y);
    // Only byte 3 of each pixel is written; colours and row padding are left as they are.
    for (int x = 0; x < width_; ++x) row[size_t(x) * 4 + 3] = 0xFF;
  }
}

bool TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return true;
  if (format_ == TPixelFormat::pf32bit && format == TPixelFormat::pf24bit) {
    // In place: a packed row never reaches past the start of the row it
    // comes from, so the page is never held twice.
    const size_t stride = StrideFor(width_, format);
    uint8_t* bits = pixels_.data();
    for (int y = 0; y < height_; ++y) {
      uint8_t* dst = bits + size_t(y) * stride;
      PackRow24(bits + size_t(y) * stride_, dst, width_);
      // The padding after the packed pixels is zeroed, because it still holds bytes left from the
      // wider row.
      std::fill(dst + size_t(width_) * 3, dst + stride, uint8_t(0));
    }
    // Shrinks the vector's size only; whether its capacity is released is up to the vector.
    pixels_.resize(stride * size_t(height_));
    stride_ = stride;
    format_ = format;
    palette_.clear();
    return true;
  }
  TBitmap out;
  if (!CopyAs(format, out)) return false;
  // The move assignment would carry the lock count from out, which is 0, so the count is saved and
  // restored around it.
  int locks = locks_;
  *this = std::move(out);
  locks_ = locks;
  return true;
}

bool TBitmap::CopyAs(TPixelFormat format, TBitmap& result) const {
  if (format == format_) {
    // A plain copy, but its lock count starts at 0, since locks belong to the bitmap being drawn
    // into and not to its copy.
    result = *this;
    result.locks_ = 0;
    return true;
  }
  TBitmap out(0, 0, format);
  out.format_ = format;
  DefaultPalette(format, out.palette_);
  // Every byte of the rows is written below but in 1-bit rows, where only
  // the light pixels' bits are set.
  if (!(format == TPixelFormat::pf1bit ? out.SetSize(width_, height_) : out.SetSizeToBeFilled(width_, height_)))
    return false;
  out.XPelsPerMeter = XPelsPerMeter;
  out.YPelsPerMeter = YPelsPerMeter;
  // Sources of 1, 8 or 24 bits widened to 24 or 32 bits take the table-driven path in WidenRows.
  if ((format == TPixelFormat::pf24bit || format == TPixelFormat::pf32bit) && format_ != TPixelFormat::pf32bit) {
    WidenRows(*this, out);
    result = std::move(out);
    return true;
  }
  // Dropping alpha from 32 bits to 24 bits is done row by row with PackRow24 into the new rows.
  if (format_ == TPixelFormat::pf32bit && format == TPixelFormat::pf24bit) {
    for (int y = 0; y < height_; ++y) PackRow24(ScanLine(y), out.ScanLine(y), width_);
    result = std::move(out);
    return true;
  }
  // Only 1- and 8-bit targets reach this per-pixel loop; every other format pair has returned
  // above.
  for (int y = 0; y < height_; ++y) {
    const uint8_t* src = ScanLine(y);
    uint8_t* dst = out.ScanLine(y);
    for (int x = 0; x < width_; ++x) {
      uint8_t r, g, b, a = 255;
      switch (format_) {
        case TPixelFormat::pf1bit:
        case TPixelFormat::pf8bit: {
          size_t i = format_ == TPixelFormat::pf1bit ? (src[x >> 3] >> (7 - (x & 7))) & 1 : src[x];
          // Indexes beyond the palette read as black, as EntryBGRA also does.
          TRGBQuad q = i < palette_.size() ? palette_[i] : TRGBQuad{};
          r = q.Red; g = q.Green; b = q.Blue;
          break;
        }
        case TPixelFormat::pf24bit:
          b = src[x * 3]; g = src[x * 3 + 1]; r = src[x * 3 + 2];
          break;
        default:
          b = src[x * 4]; g = src[x * 4 + 1]; r = src[x * 4 + 2]; a = src[x * 4 + 3];
          break;
      }
      switch (format) {
        case TPixelFormat::pf1bit:
          // The rows come zeroed from SetSize, so only light pixels need their bit set. Grey 124,
          // for example, stays dark.
          if (Grey(r, g, b) >= 128) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          break;
        case TPixelFormat::pf8bit:
          // The grey level itself is the index, and it matches the default grey ramp that
          // DefaultPalette gave out.
          dst[x] = Grey(r, g, b);
          break;
        case TPixelFormat::pf24bit:
          dst[x * 3] = b; dst[x * 3 + 1] = g; dst[x * 3 + 2] = r;
          break;
        case TPixelFormat::pf32bit:
          dst[x * 4] = b; dst[x * 4 + 1] = g; dst[x * 4 + 2] = r; dst[x * 4 + 3] = a;
          break;
      }
    }
  }
  result = std::move(out);
  return true;
}

namespace {

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  // memcpy permits an unaligned read; the word holds the bytes in the machine's byte order.
  std::memcpy(&v, p, 4);
  return v;
}

// Four pixels of 3 bytes each (the low bytes of a, b, c, d) as three words.
void Store12(uint8_t* dst, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // On a little-endian machine the words hold a's three bytes plus b's first byte, then b's last
  // two bytes plus c's first two, then c's last byte plus d's three.
  const uint32_t out[3] = {(a & 0xFFFFFF) | (b << 24), ((b >> 8) & 0xFFFF) | (c << 16), ((c >> 16) & 0xFF) | (d << 8)};
  std::memcpy(dst, out, 12);
}

// Blue, green, red of a little-endian pixel word as red, green, blue.
uint32_t SwapRB(uint32_t p) { return __builtin_bswap32(p) >> 8; }

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a shuffle where the processor has one: 16 bytes in, the 12
// kept ones out in the order order gives. Each store writes 4 bytes past the
// group, which the next group or the tail overwrites, so it stops while six
// pixels are left. Where the rows share memory (dst <= src) the extra bytes
// still land before the next group's source. Returns the pixels done.
__attribute__((target("ssse3"))) int ShuffleRow(const uint8_t* src, uint8_t* dst, int width, const __m128i order) {
  int x = 0;
  // Each iteration stores 16 bytes, of which 12 count. Stopping while six pixels are left keeps
  // the 4 extra bytes inside the row.
  for (; x + 6 <= width; x += 4, src += 16, dst += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order));
  // x is a multiple of 4 and leaves 2 to 5 pixels (or fewer, for a short row) for the caller's
  // loops.
  return x;
}

bool HasShuffle() {
  // The CPU check runs once, on the first call; later calls read the saved result.
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

// Four pixels at a time: all 16 source bytes are read before the 12 packed
// ones are stored, and a packed group never reaches past its source, so the
// conversion also runs in place.
void TBitmap::PackRow24(const uint8_t* src, uint8_t* dst, int width) {
  int x = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasShuffle()) {
    // The order keeps bytes 0, 1 and 2 of each 4-byte pixel and drops byte 3. Each -1 index writes
    // a zero into the last four lanes.
    x = ShuffleRow(src, dst, width, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    // Both pointers advance past the pixels the shuffle has done, so the word loop resumes where
    // it stopped.
    src += size_t(x) * 4, dst += size_t(x) * 3;
  }
#endif
  // Groups of four go through whole words; the last 0 to 3 pixels are copied one byte at a time
  // below.
  for (; x + 4 <= width; x += 4, src += 16, dst += 12)
    Store12(dst, Load32(src), Load32(src + 4), Load32(src + 8), Load32(src + 12));
  for (; x < width; ++x, src += 4, dst += 3) {
    // All three bytes are read before any is written, which keeps the in-place case correct when
    // dst equals src.
    const uint8_t b = src[0], g = src[1], r = src[2];
    dst[0] = b;
    dst[1] = g;
    dst[2] = r;
  }
}

void TBitmap::PackRowRGB(const uint8_t* src, uint8_t* dst, int width) {
  int x = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasShuffle()) {
    // The same shuffle with each pixel's first three bytes reversed, giving red, green, blue.
    x = ShuffleRow(src, dst, width, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    src += size_t(x) * 4, dst += size_t(x) * 3;
  }
#endif
  for (; x + 4 <= width; x += 4, src += 16, dst += 12)
    Store12(dst, SwapRB(Load32(src)), SwapRB(Load32(src + 4)), SwapRB(Load32(src + 8)), SwapRB(Load32(src + 12)));
  for (; x < width; ++x, src += 4, dst += 3) {
    const uint8_t b = src[0], g = src[1], r = src[2];
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
  }
}

bool TBitmap::SaveHeaders(std::string& out, size_t imageBytes) const {
  const size_t paletteBytes = palette_.size() * 4;
  const size_t offBits = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
  // The file size field is 32 bits, so headers plus rows must fit in it. For an 8-bit bitmap the
  // offset is 14 + 40 + 1024 = 1078.
  if (imageBytes > std::numeric_limits<uint32_t>::max() - offBits) return false;
  out += "BM";
  Put32(out, static_cast<uint32_t>(offBits + imageBytes));
  // The two reserved 16-bit fields, both 0.
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(offBits));
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<uint32_t>(width_));
  Put32(out, static_cast<uint32_t>(height_));  // positive: rows bottom-up
  // One plane, then the bit count of the format.
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(BitsPerPixel()));
  Put32(out, kBiRgb);
  Put32(out, static_cast<uint32_t>(imageBytes));
  Put32(out, static_cast<uint32_t>(XPelsPerMeter));
  Put32(out, static_cast<uint32_t>(YPelsPerMeter));
  // The number of colours used equals the entry count, and the count of important colours is 0.
  Put32(out, static_cast<uint32_t>(palette_.size()));
  Put32(out, 0);
  for (const TRGBQuad& q : palette_) {
    out.push_back(static_cast<char>(q.Blue));
    out.push_back(static_cast<char>(q.Green));
    out.push_back(static_cast<char>(q.Red));
    // Entries are written blue, green, red, then a zero byte, whatever Reserved holds.
    out.push_back(0);
  }
  return true;
}

bool TBitmap::SaveToString(std::string& out) const {
  if (Empty()) return false;
  const size_t imageBytes = stride_ * size_t(height_);
  // Reserves the headers and all rows at once, so the appends below do not regrow the string.
  out.reserve(out.size() + kFileHeaderSize + kInfoHeaderSize + palette_.size() * 4 + imageBytes);
  if (!SaveHeaders(out, imageBytes)) return false;
  // The height field is positive, so the file holds rows bottom-up: the last row is written first.
  for (int y = height_ - 1; y >= 0; --y)
    out.append(reinterpret_cast<const char*>(ScanLine(y)), stride_);
  return true;
}

bool TBitmap::SaveToStreamAs24Bit(TStream& stream) const {
  // Formats other than 32 bits are written as they are, so the result may be a 1-, 8- or 24-bit
  // file.
  if (format_ != TPixelFormat::pf32bit) return SaveToStream(stream);
  if (Empty()) return false;
  TBMPRowWriter writer(stream, width_, height_, XPelsPerMeter, YPelsPerMeter);
  // The whole bitmap is handed over as one band, written from its bottom row up.
  return writer.WriteHeaders() && writer.WriteRowsUpward(*this, height_);
}

TBMPRowWriter::TBMPRowWriter(TStream& stream, int width, int height, int32_t xPelsPerMeter,
                             int32_t yPelsPerMeter)
    : stream_(stream), shape_(0, 0, TPixelFormat::pf24bit) {
  // The fields are set directly rather than through SetSize, so shape_ carries the file's size and
  // stride with no pixel buffer.
  shape_.width_ = std::max(width, 0);
  shape_.height_ = std::max(height, 0);
  shape_.stride_ = TBitmap::StrideFor(shape_.width_, TPixelFormat::pf24bit);
  shape_.XPelsPerMeter = xPelsPerMeter;
  shape_.YPelsPerMeter = yPelsPerMeter;
}

bool TBMPRowWriter::WriteHeaders() {
  // The same size limit as Resize, tested by division; an empty shape is refused before height is
  // used as a divisor.
  if (shape_.Empty() || shape_.stride_ > TBitmap::kMaxBytes / size_t(shape_.height_)) return false;
  const size_t imageBytes = shape_.stride_ * size_t(shape_.height_);
  std::string header;
  if (!shape_.SaveHeaders(header, imageBytes)) return false;
  // The stream is told the full file size before the first byte is written.
  stream_.ExpectWrite(header.size() + imageBytes);
  return stream_.WriteString(header);
}

bool TBMPRowWriter::WriteRowsUpward(const TBitmap& band, int rows) {
  const size_t stride = shape_.stride_;
  const int width = shape_.width_;
  if (band.format_ != TPixelFormat::pf32bit || band.width_ != width || rows < 0 || rows > band.height_)
    return false;
  // Rows are packed into blocks of about 64 KB, each handed to the stream at
  // once: a file stream writes a block straight through instead of copying
  // row after row into its buffer.
  const size_t rowsPerBlock = std::max<size_t>(1, (size_t(1) << 16) / stride);
  // The block is allocated on the first call, no taller than the file, and reused by later bands.
  if (block_.empty()) block_.assign(stride * std::min(rowsPerBlock, size_t(shape_.height_)), 0);
  // Rows go from the band's last to its first, matching the bottom-up order of the file.
  for (int y = rows - 1; y >= 0;) {
    size_t packed = 0;
    for (; packed < rowsPerBlock && y >= 0; ++packed, --y) {
      uint8_t* row = block_.data() + packed * stride;
      TBitmap::PackRow24(band.ScanLine(y), row, width);
      // Padding past the packed pixels is zeroed in every row, so the file's padding bytes are
      // always zero.
      std::fill(row + size_t(width) * 3, row + stride, uint8_t(0));
    }
    if (!stream_.WriteBuffer(block_.data(), packed * stride)) return false;
  }
  return true;
}

bool TBitmap::SaveToStream(TStream& stream) const {
  if (Empty()) return false;
  // The headers, then the rows straight from the pixels: a page bitmap is
  // not copied into a second buffer on its way out.
  const size_t imageBytes = stride_ * size_t(height_);
  std::string header;
  if (!SaveHeaders(header, imageBytes)) return false;
  // The same total as SaveToString, given to the stream ahead of the writes.
  stream.ExpectWrite(header.size() + imageBytes);
  if (!stream.WriteString(header)) return false;
  for (int y = height_ - 1; y >= 0; --y)
    if (!stream.WriteBuffer(ScanLine(y), stride_)) return false;
  return true;
}

bool TBitmap::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  const int64_t size = stream.Size();
  // A negative position, or a size below the position, means the stream cannot say how much is
  // left.
  if (start < 0 || size < start) return false;
  const uint64_t avail = uint64_t(size - start);
  // A BMP larger than a full-size pixel buffer plus headers is not ours to read.
  if (avail < kFileHeaderSize + 12 || avail > kMaxBytes + (1 << 20)) return false;
  std::string bytes;
  // A short read counts as damaged data, and the bitmap is left unchanged.
  if (stream.ReadString(bytes, static_cast<size_t>(avail)) != avail) return false;
  return LoadFromString(bytes);
}

bool TBitmap::LoadFromString(const std::string& bytes) {
  const uint8_t* d = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  // Needs the "BM" signature and room for both the file header and a core header.
  if (n < kFileHeaderSize + 12 || d[0] != 'B' || d[1] != 'M') return false;
  const uint32_t offBits = Get32(d + 10);
  const uint32_t headerSize = Get32(d + 14);
  // The whole info header must lie within the data, so every field read from h below stays in
  // bounds.
  if (headerSize < 12 || headerSize > n - kFileHeaderSize) return false;
  const uint8_t* h = d + kFileHeaderSize;

  int64_t width, height;
  uint32_t bitCount, compression = kBiRgb, colorsUsed = 0;
  int32_t xppm = 0, yppm = 0;
  size_t paletteEntrySize = 4;
  uint32_t masks[4] = {0, 0, 0, 0};
  bool haveMasks = false;
  // The core header has 16-bit unsigned sizes, no compression or resolution fields, and 3-byte
  // colour table entries.
  if (headerSize == 12) {  // OS/2 core header
    width = Get16(h + 4);
    height = Get16(h + 6);
    bitCount = Get16(h + 10);
    paletteEntrySize = 3;
  } else {
    if (headerSize < 40) return false;
    // Sizes are read as signed 32-bit values into int64_t, so that negating a negative height
    // cannot overflow.
    width = static_cast<int32_t>(Get32(h + 4));
    height = static_cast<int32_t>(Get32(h + 8));
    bitCount = Get16(h + 14);
    compression = Get32(h + 16);
    xppm = static_cast<int32_t>(Get32(h + 24));
    yppm = static_cast<int32_t>(Get32(h + 28));
    colorsUsed = Get32(h + 32);
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
      // Masks sit inside a V2+ header, or follow a 40-byte one.
      size_t count = compression == kBiAlphaBitfields ? 4 : 3;
      const uint8_t* m = h + 40;
      // A 40-byte header is followed by separate masks, which must fit in the data.
      if (headerSize == 40 && size_t(m - d) + 4 * count > n) return false;
      // A longer header must itself contain every mask it is said to hold.
      if (headerSize > 40 && headerSize < 40 + 4 * count) return false;
      for (size_t i = 0; i < count; ++i) masks[i] = Get32(m + 4 * i);
      // A header of 56 bytes or more also carries an alpha mask, which is read even under plain
      // bit fields.
      if (headerSize >= 56 && count == 3) masks[3] = Get32(m + 12);
      haveMasks = true;
    }
  }
  if (compression != kBiRgb && !haveMasks) return false;  // RLE and embedded JPEG/PNG are not read
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
      height > std::numeric_limits<int>::max())
    return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    return false;
  // Masks apply only to 16- and 32-bit pixels.
  if (haveMasks && bitCount != 16 && bitCount != 32) return false;

  // Colour table: after the header (and after the masks of a 40-byte header).
  std::vector<TRGBQuad> palette;
  size_t tableStart = kFileHeaderSize + headerSize;
  // With a 40-byte header, the colour table starts after the 12 or 16 bytes of masks.
  if (haveMasks && headerSize == 40) tableStart += compression == kBiAlphaBitfields ? 16 : 12;
  if (bitCount <= 8) {
    // A count of 0 means the full 2^bitCount entries, and larger counts are cut to that. For
    // example, 8 bits with 0 gives 256 entries of 4 bytes.
    size_t entries = colorsUsed ? colorsUsed : (size_t(1) << bitCount);
    entries = std::min<size_t>(entries, size_t(1) << bitCount);
    // Tested by division, so a huge entry count cannot overflow the byte total.
    if (tableStart > n || (n - tableStart) / paletteEntrySize < entries) return false;
    // The table always has 2^bitCount entries; entries the file leaves out stay black.
    palette.resize(size_t(1) << bitCount);
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* p = d + tableStart + i * paletteEntrySize;
      palette[i] = TRGBQuad{p[0], p[1], p[2], 0};
    }
  }

  // The file's rows are padded to 32 bits, just as in StrideFor. For example, width 10 at 4 bits
  // gives 8 bytes.
  const uint64_t srcStride = ((uint64_t(width) * bitCount + 31) / 32) * 4;
  // Every row must lie within the data before any is read.
  if (offBits > n || srcStride == 0 || (n - offBits) / srcStride < uint64_t(height)) return false;

  // 4 bits load as 8-bit indexes, and 16 bits load as 24-bit colour.
  TPixelFormat format = bitCount == 1   ? TPixelFormat::pf1bit
                        : bitCount <= 8 ? TPixelFormat::pf8bit
                        : bitCount == 32 ? TPixelFormat::pf32bit
                                         : TPixelFormat::pf24bit;
  // The same limit Resize applies, checked first so that a refusal returns false here.
  if (uint64_t(StrideFor(static_cast<int>(width), format)) * uint64_t(height) > kMaxBytes) return false;
  TBitmap out(static_cast<int>(width), static_cast<int>(height), format);
  if (out.Empty()) return false;
  if (bitCount <= 8) out.palette_ = palette;
  // The 16 entries of a 4-bit file are padded to 256 black entries, giving the 8-bit bitmap a full
  // table.
  if (bitCount == 4) out.palette_.resize(256);
  out.XPelsPerMeter = xppm;
  out.YPelsPerMeter = yppm;

  // A zero mask yields each Extract's absent value: 0 for colours and 255 for alpha.
  MaskField fr(masks[0]), fg(masks[1]), fb(masks[2]), fa(masks[3]);
  // Uncompressed 16-bit pixels use five bits each for red, green and blue.
  if (bitCount == 16 && !haveMasks) {
    fr = MaskField(0x7C00);
    fg = MaskField(0x03E0);
    fb = MaskField(0x001F);
  }
  for (int64_t y = 0; y < height; ++y) {
    // A bottom-up file keeps the top row last, so row y comes from row height - 1 - y.
    const uint8_t* src = d + offBits + size_t(topDown ? y : height - 1 - y) * srcStride;
    uint8_t* dst = out.ScanLine(static_cast<int>(y));
    switch (bitCount) {
      case 1:
      case 8:
      case 24:
        // For these bit counts the file's row padding follows the same formula as StrideFor, so
        // the strides match and a row copies as is.
        std::memcpy(dst, src, out.stride_);
        break;
      case 4:
        // The high nibble comes first. For example, byte 0xA3 gives index 0xA, then index 0x3.
        for (int64_t x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      case 16:
        for (int64_t x = 0; x < width; ++x) {
          uint32_t v = Get16(src + 2 * x);
          dst[3 * x] = fb.Extract(v, 0);
          dst[3 * x + 1] = fg.Extract(v, 0);
          dst[3 * x + 2] = fr.Extract(v, 0);
        }
        break;
      case 32:
        if (!haveMasks) {
          // Uncompressed 32-bit rows are copied as is, so the fourth byte is kept as alpha.
          std::memcpy(dst, src, out.stride_);
        } else {
          for (int64_t x = 0; x < width; ++x) {
            uint32_t v = Get32(src + 4 * x);
            dst[4 * x] = fb.Extract(v, 0);
            dst[4 * x + 1] = fg.Extract(v, 0);
            dst[4 * x + 2] = fr.Extract(v, 0);
            dst[4 * x + 3] = fa.Extract(v, 255);
          }
        }
        break;
    }
  }
  // The lock count survives the load, as it does in SetPixelFormat.
  int locks = locks_;
  *this = std::move(out);
  locks_ = locks;
  return true;
}
