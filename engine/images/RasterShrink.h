// SPDX-License-Identifier: Apache-2.0
// Pictures drawn smaller than their resolution: the size they take on the
// device and the picture averaged down to it, so that thin lines, letters
// of scanned text and halftone dots survive instead of whichever source
// pixel nearest sampling happens to hit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fonts/Matrix.h"

class TBitmap;

// The size in device pixels that a width x height picture takes when its
// upper-left, upper-right and lower-left corners land on the three points,
// capped at the picture's own size on each axis: the pixels between the
// rounded corners where the picture stands upright or lies on its side,
// else the distance rounded up; at least 1. False when neither side gets
// smaller (the picture is drawn as it is).
bool ShrunkPictureSize(int32_t width, int32_t height, const TPDFPoint& upperLeft,
                       const TPDFPoint& upperRight, const TPDFPoint& lowerLeft, int32_t& shrunkWidth,
                       int32_t& shrunkHeight);

// target := source (32-bit premultiplied pixels) averaged down to width x
// height, each target pixel the mean of the whole block of source pixels it
// covers. Averaging premultiplied pixels averages coverage too: a 1-bit
// stencil or mask turns into the share of its pixels that paint. False when
// the source is not 32-bit, the size is not smaller or equal on both axes, or
// the target cannot be made.
bool ShrinkPicture(const TBitmap& source, int32_t width, int32_t height, TBitmap& target);
// ShrinkPicture of a 32-bit picture whose rows come one after the other, top
// to bottom, as they are decoded: the same pixels, without the picture ever
// being held whole.
class TRowShrinker {
 public:
  // Averages a sourceWidth x sourceHeight picture down to width x height;
  // Ready() is false when ShrinkPicture would refuse the sizes or the target
  // cannot be made.
  TRowShrinker(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height);
  ~TRowShrinker();
  TRowShrinker(const TRowShrinker&) = delete;
  TRowShrinker& operator=(const TRowShrinker&) = delete;
  bool Ready() const;
  // The next source row: sourceWidth pixels of 4 bytes. Rows past the last
  // are ignored.
  void AddRow(const uint8_t* row);
  // target := the averaged picture once every source row came; false before.
  bool Finish(TBitmap& target);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// ShrinkPicture of a picture merged with a one-bit mask of the same size,
// without the merged picture ever being made: merged pixel x of a row is
// its picture column's pixel (columnOf[x], never decreasing) premultiplied
// by the mask's level for its bit. The bits of a picture column within one
// target column are counted a byte or eight at a time, not widened one by
// one.
class TMaskedRowShrinker {
 public:
  // Averages a sourceWidth x sourceHeight merged picture down to width x
  // height; Ready() is false when ShrinkPicture would refuse the sizes, the
  // columns are not sourceWidth of them, or the target cannot be made.
  TMaskedRowShrinker(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                     const std::vector<int32_t>& columnOf);
  ~TMaskedRowShrinker();
  TMaskedRowShrinker(const TMaskedRowShrinker&) = delete;
  TMaskedRowShrinker& operator=(const TMaskedRowShrinker&) = delete;
  bool Ready() const;
  // The next merged row: sourceWidth bits of the mask, the first in the
  // high bit of bits[0], and for each picture column c its premultiplied
  // pixels where the bit is clear (pairs[2 c]) and where it is set
  // (pairs[2 c + 1]). Rows past the last are ignored.
  void AddRow(const uint8_t* bits, const uint8_t (*pairs)[4]);
  // target := the averaged picture once every row came; false before.
  bool Finish(TBitmap& target);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// The same of a 1- or 8-bit source whose samples index pixels (premultiplied
// blue, green, red, alpha; 2 or 256 of them): each source row is widened as
// it is summed, so that a scan drawn at a fraction of its size never takes
// 32 bits a pixel whole. The pixels are those of widening the source through
// the table and averaging that down.
bool ShrinkPicture(const TBitmap& source, const uint8_t (*pixels)[4], int32_t width, int32_t height,
                   TBitmap& target);
// The same of an 8-bit source whose samples are 0 or 255 only (a stencil of
// one bit a sample, widened to coverage bytes): each block counts its pixels
// at 255, as a 1-bit source counts its set bits, and only pixels[0] and
// pixels[255] are read. Other sample values count as their lowest bit.
bool ShrinkTwoLevelPicture(const TBitmap& source, const uint8_t (*pixels)[4], int32_t width, int32_t height,
                           TBitmap& target);
