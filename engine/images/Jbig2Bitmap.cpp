// SPDX-License-Identifier: Apache-2.0
// JBIG2 bitmaps and their factory, and the two decoding procedures that the
// region types rest on: generic regions (arithmetic templates 0 to 3 with
// typical prediction and a skip bitmap, or MMR) and refinement regions.
#include <algorithm>
#include <cstring>
#include <vector>

#include "images/Jbig2Decoder.h"

// ---- Factory --------------------------------------------------------------

int64_t TJBIG2Limits::BudgetFor(int64_t shownPixels) {
  const int64_t shown = std::clamp<int64_t>(shownPixels, 0, MaxTotalBytes);
  return std::min(shown * BudgetPerShownPixel + BudgetFloor, MaxTotalBytes);
}

bool TJBIG2BitmapFactory::Reserve(int64_t bytes) {
  if (bytes < 0) return false;
  if (Exceeded || bytes > Budget - Used) {
    Exceeded = true;
    return false;
  }
  Used += bytes;
  return true;
}

TJBIG2Bitmap* TJBIG2BitmapFactory::NewBitmap(int64_t width, int64_t height) {
  if (!Reserve(TJBIG2Limits::BitmapOverhead)) return &Empty;
  auto bitmap = std::make_unique<TJBIG2Bitmap>();
  bitmap->Factory = this;
  if (width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
      width * height <= TJBIG2Limits::MaxPixels && Reserve(width * height)) {
    bitmap->Width = int32_t(width);
    bitmap->Height = int32_t(height);
    bitmap->Pixels.resize(size_t(width * height));  // zero, as the blocks come
  }
  Bitmaps.push_back(std::move(bitmap));
  return Bitmaps.back().get();
}

// ---- Bitmap ---------------------------------------------------------------

void TJBIG2Bitmap::FillWith(uint8_t value) { std::fill(Pixels.begin(), Pixels.end(), uint8_t(value ? 1 : 0)); }

void TJBIG2Bitmap::CopyRowFromAbove(int32_t y) {
  if (y < 0 || y >= Height) return;
  if (y == 0) std::memset(Row(0), 0, size_t(Width));
  else std::memcpy(Row(y), Row(y - 1), size_t(Width));
}

void TJBIG2Bitmap::Compose(const TJBIG2Bitmap& source, int64_t x, int64_t y, int32_t op) {
  if (op < 0 || op > 4) return;
  const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + source.Width, Width);
  const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + source.Height, Height);
  if (x0 >= x1 || y0 >= y1) return;
  const size_t n = size_t(x1 - x0);
  for (int64_t yy = y0; yy < y1; ++yy) {
    const uint8_t* s = source.Row(int32_t(yy - y)) + (x0 - x);
    uint8_t* d = Row(int32_t(yy)) + x0;
    switch (op) {
      case 0:
        for (size_t i = 0; i < n; ++i) d[i] |= s[i];
        break;
      case 1:
        for (size_t i = 0; i < n; ++i) d[i] &= s[i];
        break;
      case 2:
        for (size_t i = 0; i < n; ++i) d[i] ^= s[i];
        break;
      case 3:
        for (size_t i = 0; i < n; ++i) d[i] = uint8_t((d[i] ^ s[i]) ^ 1);
        break;
      default:
        std::memcpy(d, s, n);
        break;
    }
  }
}

TJBIG2Bitmap* TJBIG2Bitmap::ExtractRegion(int64_t x, int64_t y, int32_t height, int32_t width) const {
  TJBIG2Bitmap* out = Factory->NewBitmap(width, height);
  out->Compose(*this, -x, -y, 4);
  return out;
}

bool TJBIG2Bitmap::GrowHeight(int32_t newHeight, uint8_t value) {
  if (newHeight <= Height || Width <= 0) return newHeight <= Height;
  const int64_t add = int64_t(newHeight - Height) * Width;
  if (int64_t(newHeight) * Width > TJBIG2Limits::MaxPixels || !Factory->Reserve(add)) return false;
  Pixels.resize(Pixels.size() + size_t(add), uint8_t(value ? 1 : 0));
  Height = newHeight;
  return true;
}

void TJBIG2Bitmap::CopyRowBytes(int32_t y, TJBIG2ByteArray& bytes) const {
  bytes.assign(size_t(std::max(Width, 0)), 0);
  if (y >= 0 && y < Height) std::memcpy(bytes.data(), Row(y), size_t(Width));
}

int64_t TJBIG2Bitmap::DrawingBudget() const { return 16 * int64_t(Width) * Height + (int64_t(1) << 20); }

// ---- Generic regions ------------------------------------------------------

namespace {

// The fixed neighbours of a template as three windows that slide one pixel
// per step: the coded row (N0 bits left of x), the row above (N1 bits ending
// Lead1 right of x) and the row two above; then where the windows and the
// AT pixels sit in the context number.
struct TGenericShape {
  int N0, N1, Lead1, Shift1, N2, Lead2, Shift2, AtCount;
  int AtShift[4];
};

constexpr TGenericShape kShapes[4] = {
    {4, 5, 2, 5, 3, 1, 12, 4, {4, 10, 11, 15}},
    {3, 5, 2, 4, 4, 2, 9, 1, {3, 0, 0, 0}},
    {2, 4, 1, 3, 3, 1, 7, 1, {2, 0, 0, 0}},
    {4, 5, 1, 5, 0, 0, 0, 1, {4, 0, 0, 0}},
};

// The contexts that code a row's typical-prediction flag.
constexpr uint32_t kSLTPContexts[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

inline uint32_t RowPixel(const uint8_t* row, int64_t x, int64_t width) {
  return row && x >= 0 && x < width ? row[x] : 0;
}

uint32_t Window(const uint8_t* row, int64_t x, int bits, int lead, int64_t width) {
  uint32_t v = 0;
  for (int64_t i = x + lead - bits + 1; i <= x + lead; ++i) v = (v << 1) | RowPixel(row, i, width);
  return v;
}

// The AT pixels where each template puts them unless the stream moves them,
// as x, y pairs.
constexpr int32_t kNominalAT[4][8] = {{3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};

bool AtNominalPlaces(int32_t templ, const int32_t* atX, const int32_t* atY) {
  for (int i = 0; i < kShapes[templ].AtCount; ++i)
    if (atX[i] != kNominalAT[templ][2 * i] || atY[i] != kNominalAT[templ][2 * i + 1]) return false;
  return true;
}

// With its AT pixels at their nominal places, each template's context is
// three runs of adjacent pixels, each run in adjacent bits: the coded row's
// last pixels from bit 0 up, the row above's ending Lead1 right of x at
// Bit1, the row two above's ending Lead2 right of x at Bit2 (template 3 has
// none). From one pixel to the next every run moves up a bit: Keep drops the
// bit that leaves each run, and the pixel coded and the two that enter come
// in at the runs' bottoms.
struct TNominalRuns {
  uint32_t Keep;
  int Lead1, Bit1, Lead2, Bit2;
};

constexpr TNominalRuns kNominalRuns[4] = {
    {0x7BF7, 3, 4, 2, 11},
    {0x0EFB, 3, 3, 2, 9},
    {0x01BD, 2, 2, 1, 7},
    {0x01F7, 2, 4, 0, 0},
};

// Decodes one row of a region of template T whose AT pixels are at their
// nominal places, with no skip bitmap, as the general loop decodes it: the
// same contexts in the same order, each made from the last by a shift and
// two loads. up1 and up2 hold the rows above, zero past their ends (and
// all zero above the region) for four pixels. cx is the context of the
// row's first pixel. False when the data ran out within the row.
template <int T>
bool DecodeNominalRow(uint8_t* row, int64_t w, const uint8_t* up1, const uint8_t* up2, uint32_t cx,
                      TArithmeticDecoder& arith, TArithmeticDecoderStats& stats) {
  constexpr TNominalRuns r = kNominalRuns[T];
  for (int64_t x = 0; x < w; ++x) {
    const uint32_t pixel = uint32_t(arith.DecodeDecision(stats, cx));
    row[x] = uint8_t(pixel);
    // Long rows look for the end of the data within the row too.
    if ((x & 1023) == 1023 && arith.Exhausted()) return false;
    cx = ((cx & r.Keep) << 1) | pixel | uint32_t(up1[x + 1 + r.Lead1]) << r.Bit1;
    if constexpr (T != 3) cx |= uint32_t(up2[x + 1 + r.Lead2]) << r.Bit2;
  }
  return true;
}

}  // namespace

void TJBIG2Bitmap::DecodeGenericRegion(bool mmr, int32_t templ, bool tpgdon, const TJBIG2Bitmap* skip,
                                       const int32_t* atX, const int32_t* atY, int64_t mmrDataLength,
                                       TArithmeticDecoder& arith, TMMRDecoder& mmrDecoder) {
  if (mmr) {
    mmrDecoder.DecodeBitmap(*this, mmrDataLength);
    return;
  }
  if (Width <= 0 || Height <= 0) return;
  templ &= 3;
  const TGenericShape& shape = kShapes[templ];
  TArithmeticDecoderStats& stats = arith.GenericContexts;
  const uint32_t mask0 = (1u << shape.N0) - 1, mask1 = (1u << shape.N1) - 1, mask2 = (1u << shape.N2) - 1;
  const int64_t w = Width;
  // An AT pixel at a nominal place in the row above still reads through its
  // own lookup; the windows stay fixed.
  int atDx[4] = {}, atDy[4] = {};
  for (int i = 0; i < shape.AtCount; ++i) atDx[i] = atX[i], atDy[i] = atY[i];
  // The common case, AT pixels where the template puts them and no skip
  // bitmap, takes a loop that slides the whole context along the rows above,
  // copied with four zero pixels past their ends.
  const bool nominal = !skip && AtNominalPlaces(templ, atX, atY);
  constexpr int64_t kTail = 4;
  std::vector<uint8_t> lines(nominal ? size_t(2 * (w + kTail)) : 0, 0);
  auto lineUp = [&](uint8_t* line, int32_t rowY) {
    if (rowY >= 0) std::memcpy(line, Row(rowY), size_t(w));
    else std::memset(line, 0, size_t(w));
  };
  bool ltp = false;
  for (int32_t y = 0; y < Height && !arith.Exhausted(); ++y) {
    if (tpgdon) {
      if (arith.DecodeDecision(stats, kSLTPContexts[templ])) ltp = !ltp;
      if (ltp) {
        CopyRowFromAbove(y);
        continue;
      }
    }
    uint8_t* row = Row(y);
    const uint8_t* up1 = y >= 1 ? Row(y - 1) : nullptr;
    const uint8_t* up2 = y >= 2 ? Row(y - 2) : nullptr;
    if (nominal) {
      uint8_t* line1 = lines.data();
      uint8_t* line2 = line1 + w + kTail;
      lineUp(line1, y - 1);
      lineUp(line2, y - 2);
      // The first pixel's context as the general loop makes it.
      uint32_t cx = Window(up1, 0, shape.N1, shape.Lead1, w) << shape.Shift1;
      if (shape.N2) cx |= Window(up2, 0, shape.N2, shape.Lead2, w) << shape.Shift2;
      for (int i = 0; i < shape.AtCount; ++i)
        cx |= RowPixel(y + atDy[i] >= 0 ? Row(y + atDy[i]) : nullptr, atDx[i], w) << shape.AtShift[i];
      bool whole = true;
      switch (templ) {
        case 0: whole = DecodeNominalRow<0>(row, w, line1, line2, cx, arith, stats); break;
        case 1: whole = DecodeNominalRow<1>(row, w, line1, line2, cx, arith, stats); break;
        case 2: whole = DecodeNominalRow<2>(row, w, line1, line2, cx, arith, stats); break;
        default: whole = DecodeNominalRow<3>(row, w, line1, line2, cx, arith, stats); break;
      }
      if (!whole) return;
      continue;
    }
    const uint8_t* skipRow = skip && y < skip->Height ? skip->Row(y) : nullptr;
    const int64_t skipWidth = skip ? skip->Width : 0;
    uint32_t v0 = 0;
    uint32_t v1 = Window(up1, 0, shape.N1, shape.Lead1, w);
    uint32_t v2 = shape.N2 ? Window(up2, 0, shape.N2, shape.Lead2, w) : 0;
    const uint8_t* atRows[4];
    bool atInside[4];
    for (int i = 0; i < shape.AtCount; ++i) {
      const int64_t ay = int64_t(y) + atDy[i];
      atInside[i] = ay >= 0 && ay < Height;
      atRows[i] = atInside[i] ? Row(int32_t(ay)) : nullptr;
    }
    for (int64_t x = 0; x < w; ++x) {
      uint32_t pixel = 0;
      if (!(skipRow && x < skipWidth && skipRow[x])) {
        uint32_t cx = v0 | (v1 << shape.Shift1) | (v2 << shape.Shift2);
        for (int i = 0; i < shape.AtCount; ++i) cx |= RowPixel(atRows[i], x + atDx[i], w) << shape.AtShift[i];
        pixel = uint32_t(arith.DecodeDecision(stats, cx));
        row[x] = uint8_t(pixel);
      }
      // Long rows look for the end of the data within the row too.
      if ((x & 1023) == 1023 && arith.Exhausted()) return;
      v0 = ((v0 << 1) | pixel) & mask0;
      v1 = ((v1 << 1) | RowPixel(up1, x + 1 + shape.Lead1, w)) & mask1;
      if (shape.N2) v2 = ((v2 << 1) | RowPixel(up2, x + 1 + shape.Lead2, w)) & mask2;
    }
  }
}

// ---- Refinement regions ---------------------------------------------------

void TJBIG2Bitmap::DecodeRefinementRegion(int32_t templ, bool tpgron, const TJBIG2Bitmap& reference,
                                          int32_t dx, int32_t dy, const int32_t* atX, const int32_t* atY,
                                          TArithmeticDecoder& arith) {
  if (Width <= 0 || Height <= 0) return;
  TArithmeticDecoderStats& stats = arith.RefinementContexts;
  const bool t0 = templ == 0;
  // The row flag of typical prediction is coded in the context of a lone
  // black reference pixel at the centre (rc's middle bit in either layout).
  const uint32_t sltp = t0 ? 0x0100 : 0x0080;
  bool ltp = false;
  const TJBIG2Bitmap& r = reference;
  const int64_t w = Width, rw = r.Width;
  // The neighbours come from copies of the rows they lie on, lined up with
  // the coded row and two pixels wider each side, so that no read needs a
  // bounds check: the coded row above, and the reference rows above, at and
  // below the reference pixel. Windows three pixels wide slide along them
  // one pixel a step (bit 2 the pixel left of the centre, bit 0 the one right
  // of it); the pixel left of x is the last one coded, and the AT pixels keep
  // a lookup each.
  constexpr int64_t kPad = 2;
  std::vector<uint8_t> lines(size_t(6 * (w + 2 * kPad)), 0);
  uint8_t* up = lines.data() + kPad;
  uint8_t* rUp = up + w + 2 * kPad;
  uint8_t* rAt = rUp + w + 2 * kPad;
  uint8_t* rDown = rAt + w + 2 * kPad;
  // Template 0's AT pixels, lined up with x: the coded one where it lies on
  // a row above (on the coded row it is read as it is coded), the reference one.
  uint8_t* atLine = rDown + w + 2 * kPad;
  uint8_t* rAtLine = atLine + w + 2 * kPad;
  // line[i] takes pixel i - shift of row (zero outside it), for i in [-kPad, w + kPad).
  auto lineUp = [&](uint8_t* line, const uint8_t* row, int64_t rowWidth, int64_t shift) {
    std::memset(line - kPad, 0, size_t(w + 2 * kPad));
    if (!row) return;
    const int64_t from = std::max(-kPad, shift), to = std::min(w + kPad, rowWidth + shift);
    if (from < to) std::memcpy(line + from, row + (from - shift), size_t(to - from));
  };
  auto refRow = [&](int64_t ry) -> const uint8_t* { return ry >= 0 && ry < r.Height ? r.Row(int32_t(ry)) : nullptr; };
  for (int64_t y = 0; y < Height && !arith.Exhausted(); ++y) {
    if (tpgron && arith.DecodeDecision(stats, sltp)) ltp = !ltp;
    const int64_t ry = y - dy;
    uint8_t* row = Row(int32_t(y));
    lineUp(up, y >= 1 ? Row(int32_t(y - 1)) : nullptr, w, 0);
    lineUp(rUp, refRow(ry - 1), rw, dx);
    lineUp(rAt, refRow(ry), rw, dx);
    lineUp(rDown, refRow(ry + 1), rw, dx);
    const uint8_t* atRow = nullptr;  // the coded row, when the AT pixel is on it
    if (t0) {
      const int64_t atY0 = y + atY[0];
      if (atY[0] < 0) lineUp(atLine, atY0 >= 0 ? Row(int32_t(atY0)) : nullptr, w, -int64_t(atX[0]));
      else atRow = atY[0] == 0 ? row : nullptr;
      lineUp(rAtLine, refRow(ry + atY[1]), rw, int64_t(dx) - atX[1]);
    }
    uint32_t tu = uint32_t(up[-1]) << 2 | up[0] << 1 | up[1];
    uint32_t ru = uint32_t(rUp[-1]) << 2 | rUp[0] << 1 | rUp[1];
    uint32_t rc = uint32_t(rAt[-1]) << 2 | rAt[0] << 1 | rAt[1];
    uint32_t rd = uint32_t(rDown[-1]) << 2 | rDown[0] << 1 | rDown[1];
    uint32_t left = 0;
    for (int64_t x = 0; x < w; ++x) {
      bool predicted = false;
      if (ltp) {
        // Typical prediction: a pixel inside a uniform 3 x 3 reference
        // neighbourhood takes its value without decoding.
        const uint32_t all = ru | rc << 3 | rd << 6;
        if (all == 0 || all == 0x1FF) {
          row[x] = uint8_t(all & 1);
          predicted = true;
        }
      }
      if (!predicted) {
        uint32_t cx;
        if (t0) {
          const uint32_t at = atY[0] < 0 ? atLine[x] : RowPixel(atRow, x + atX[0], w);
          cx = left | (tu & 3) << 1 | at << 3 | rd << 4 | rc << 7 | (ru & 3) << 10 | uint32_t(rAtLine[x]) << 12;
        } else {
          cx = left | tu << 1 | (rd & 3) << 4 | rc << 6 | (ru >> 1 & 1) << 9;
        }
        if (arith.DecodeDecision(stats, cx)) row[x] = 1;
        if ((x & 1023) == 1023 && arith.Exhausted()) return;
      }
      left = row[x];
      tu = (tu << 1 | up[x + 2]) & 7;
      ru = (ru << 1 | rUp[x + 2]) & 7;
      rc = (rc << 1 | rAt[x + 2]) & 7;
      rd = (rd << 1 | rDown[x + 2]) & 7;
    }
  }
}
