// SPDX-License-Identifier: Apache-2.0
#include "images/DitherEngine.h"

#include <algorithm>

// Compared against 77 R + 150 G + 29 B, whose weights total 256, so for a gray 127 * 256 puts the
// cut between levels 127 and 128.
int32_t MonochromeThreshold = 127 * 256;

int32_t TMonochromeLookup::Lookup(int32_t r, int32_t g, int32_t b, int32_t& outR, int32_t& outG,
                                  int32_t& outB) {
  // Index 1 is white and 0 is black.
  if (77 * r + 150 * g + 29 * b > MonochromeThreshold) {
    outR = outG = outB = 255;
    return 1;
  }
  outR = outG = outB = 0;
  return 0;
}

int32_t TDitherEngine::DitherPixel(int32_t r, int32_t g, int32_t b, int32_t& outR, int32_t& outG,
                                   int32_t& outB) {
  const int32_t index = FLookup.Lookup(r, g, b, outR, outG, outB);
  // The column moves in the row's direction after each pixel, and the caller stops when Column
  // leaves 0..width-1.
  StepColumn();
  return index;
}

void TDitherEngine::NextRow() {
  FDirection = -FDirection;
  // Serpentine order: each row reverses direction and starts at the end it walks from, e.g. width
  // 5 gives columns 4..0 on the second row.
  FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

T5by3Ditherer::T5by3Ditherer(int32_t width, TColorLookup& lookup, int32_t divisor)
    : TDitherEngine(width, lookup), FDivisor(divisor) {
  // Two guard cells on each side keep the kernel's writes two columns out inside the row at the
  // edges.
  for (auto& channel : FErrors)
    for (auto& row : channel) row.assign(size_t(std::max(width, 0)) + 4, 0);
}

int32_t T5by3Ditherer::DitherPixel(int32_t r, int32_t g, int32_t b, int32_t& outR, int32_t& outG,
                                   int32_t& outB) {
  const int32_t at = Index();
  int32_t v[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    const int32_t e = FErrors[c][0][at];
    // Errors are stored multiplied by the weights, and for Stucki FDivisor 42 is the weight sum,
    // so the sum is divided with rounding when it is read.
    v[c] = std::clamp(v[c] + (e + FDivisor / 2) / FDivisor, 0, 255);
  }
  const int32_t index = TDitherEngine::DitherPixel(v[0], v[1], v[2], outR, outG, outB);
  const int32_t out[3] = {outR, outG, outB};
  for (int c = 0; c < 3; ++c)
    Propagate(&FErrors[c][0][at], &FErrors[c][1][at], &FErrors[c][2][at], v[c] - out[c]);
  return index;
}

void T5by3Ditherer::NextRow() {
  for (auto& channel : FErrors) {
    // The finished row is zeroed and rotated to the end, so the next two rows move up and the
    // cleared one becomes the farthest.
    std::fill(channel[0].begin(), channel[0].end(), 0);
    std::rotate(channel.begin(), channel.begin() + 1, channel.end());
  }
  TDitherEngine::NextRow();
  // FDirection2 follows the new direction, so the kernel keeps pointing ahead of the walk.
  FDirection2 = 2 * FDirection;
}

void TStuckiDitherer::Propagate(int32_t* row0, int32_t* row1, int32_t* row2, int32_t e) {
  if (e == 0) return;
  const int32_t d = FDirection, d2 = FDirection2;
  // Weights out of 42: 8 and 4 ahead in this row, 2 4 8 4 2 in the next row and 1 2 4 2 1 in the
  // one after, mirrored by the direction.
  row0[d] += 8 * e;
  row0[d2] += 4 * e;
  row1[-d2] += 2 * e;
  row1[-d] += 4 * e;
  row1[0] += 8 * e;
  row1[d] += 4 * e;
  row1[d2] += 2 * e;
  row2[-d2] += e;
  row2[-d] += 2 * e;
  row2[0] += 4 * e;
  row2[d] += 2 * e;
  row2[d2] += e;
}

void DitherToMonochrome(const TBitmap& source, TBitmap& target) {
  TMonochromeLookup lookup;
  // Only the overlap of the two bitmaps is dithered.
  const int32_t width = std::min(source.Width(), target.Width());
  const int32_t height = std::min(source.Height(), target.Height());
  TStuckiDitherer ditherer(width, lookup);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* out = target.ScanLine(y);
    for (int32_t x = ditherer.Column(); x >= 0 && x < width; x = ditherer.Column()) {
      int32_t r, g, b;
      // Source bytes are read in the order B, G, R, and the output byte is the palette index.
      out[x] = uint8_t(ditherer.DitherPixel(in[3 * x + 2], in[3 * x + 1], in[3 * x], r, g, b));
    }
    ditherer.NextRow();
  }
}
