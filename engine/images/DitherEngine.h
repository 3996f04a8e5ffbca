// SPDX-License-Identifier: Apache-2.0
// Error-diffusion dithering of a 24-bit picture to black and white: rows are
// walked in serpentine order and the error spreads with the Stucki kernel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

// The luminance (77 R + 150 G + 29 B) above which a pixel is white.
extern int32_t MonochromeThreshold;

class TColorLookup {
 public:
  explicit TColorLookup(int32_t colors) : FColors(colors) {}
  virtual ~TColorLookup() = default;
  // The palette index of the colour and the colour that index stands for.
  virtual int32_t Lookup(int32_t r, int32_t g, int32_t b, int32_t& outR, int32_t& outG, int32_t& outB) = 0;
  int32_t Colors() const { return FColors; }

 protected:
  int32_t FColors;
};

class TMonochromeLookup : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}
  int32_t Lookup(int32_t r, int32_t g, int32_t b, int32_t& outR, int32_t& outG, int32_t& outB) override;
};

class TDitherEngine {
 public:
  TDitherEngine(int32_t width, TColorLookup& lookup) : FWidth(width), FLookup(lookup) {}
  virtual ~TDitherEngine() = default;
  virtual int32_t DitherPixel(int32_t r, int32_t g, int32_t b, int32_t& outR, int32_t& outG, int32_t& outB);
  virtual void NextRow();
  int32_t Column() const { return FColumn; }
  int32_t Direction() const { return FDirection; }
  int32_t Width() const { return FWidth; }

 protected:
  void StepColumn() { FColumn += FDirection; }
  int32_t FDirection = 1;
  int32_t FColumn = 0;
  int32_t FWidth;
  TColorLookup& FLookup;
};

// Errors for a kernel three rows high and five columns wide.
class T5by3Ditherer : public TDitherEngine {
 public:
  T5by3Ditherer(int32_t width, TColorLookup& lookup, int32_t divisor = 1);
  int32_t DitherPixel(int32_t r, int32_t g, int32_t b, int32_t& outR, int32_t& outG, int32_t& outB) override;
  void NextRow() override;

 protected:
  // The error rows at the current column: current row, next, the one after.
  virtual void Propagate(int32_t* row0, int32_t* row1, int32_t* row2, int32_t error) = 0;
  int32_t FDivisor;
  int32_t FDirection2 = 2;

 private:
  // [channel][row], each width + 4 entries with two guards on either side.
  std::array<std::array<std::vector<int32_t>, 3>, 3> FErrors;
  int32_t Index() const { return FColumn + 2; }
};

class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int32_t width, TColorLookup& lookup) : T5by3Ditherer(width, lookup, 42) {}

 protected:
  void Propagate(int32_t* row0, int32_t* row1, int32_t* row2, int32_t error) override;
};

// source: 24-bit; target: 8-bit of the same size, gets 0 (black) or 1 (white).
void DitherToMonochrome(const TBitmap& source, TBitmap& target);
