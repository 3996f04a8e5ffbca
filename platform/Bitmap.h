// SPDX-License-Identifier: Apache-2.0
// The engine's raster exchange type: a device-independent bitmap of 1, 8, 24
// or 32 bits per pixel, held top row first, each row padded to 4 bytes, with
// pixels in Windows DIB order (blue, green, red[, alpha]) and a colour table
// for 1 and 8 bits. It reads and writes BMP files.
//
// A 32-bit bitmap's rows are laid out exactly as a cairo ARGB32/RGB24 image
// surface on a little-endian machine (stride 4 x width), so back ends can draw
// into Bits() directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphic.h"
#include "platform/PlatformMemory.h"

class TStream;

enum class TPixelFormat { pf1bit, pf8bit, pf24bit, pf32bit };

struct TRGBQuad {
  uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
  bool operator==(const TRGBQuad&) const = default;
};

class TBitmap : public TGraphic {
 public:
  // Largest pixel buffer a bitmap may hold; larger sizes are refused.
  static constexpr size_t kMaxBytes = size_t(1) << 30;

  TBitmap() = default;
  // A bitmap of the given size, every byte zero (black; alpha 0 at 32 bits).
  // A size that is negative or over kMaxBytes leaves it 0 x 0.
  TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Empty() const override { return width_ == 0 || height_ == 0; }
  TPixelFormat PixelFormat() const { return format_; }
  int BitsPerPixel() const { return BitsPerPixelOf(format_); }
  static int BitsPerPixelOf(TPixelFormat format);
  // Bytes per row, a multiple of 4.
  size_t Stride() const { return stride_; }
  static size_t StrideFor(int width, TPixelFormat format);

  // Changes the size, keeping the pixels of the common top-left area and
  // zeroing the rest. False (and nothing changed) for a refused size.
  bool SetSize(int width, int height);
  // SetSize for a caller that writes every pixel straight away (a page about
  // to be filled with its background): the pixels' memory is made present in
  // one call (PlatformPopulateBlock) instead of faulting in page by page as
  // it is written.
  bool SetSizeToBeFilled(int width, int height);
  // Converts the pixels to another format: to 24/32 bits through the colour
  // table; 32 to 24 drops alpha; 24/32 to 8 bits gives grey levels with a grey
  // colour table; to 1 bit thresholds the grey level at 128 (black/white).
  // False (nothing changed) when the converted pixels would exceed kMaxBytes.
  bool SetPixelFormat(TPixelFormat format);
  // The pixels converted as SetPixelFormat converts them, into out (which
  // keeps this bitmap's resolution); this bitmap is left as it is. False
  // (out unchanged) when the converted pixels would exceed kMaxBytes.
  bool CopyAs(TPixelFormat format, TBitmap& out) const;

  // Row 0 is the top row. Row indexes out of range give nullptr.
  uint8_t* ScanLine(int row);
  const uint8_t* ScanLine(int row) const;
  uint8_t* Bits() { return pixels_.data(); }
  const uint8_t* Bits() const { return pixels_.data(); }

  // The colour table of 1- and 8-bit bitmaps (2 and 256 entries; black/white
  // and a grey ramp by default); empty for 24 and 32 bits.
  std::vector<TRGBQuad>& Palette() { return palette_; }
  const std::vector<TRGBQuad>& Palette() const { return palette_; }

  // One pixel as a packed colour 0x00BBGGRR (palette looked up); out of range
  // gives 0. SetPixel picks the nearest grey/black-white entry for 1 and 8 bits
  // and sets alpha 255 at 32 bits.
  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t color);
  uint8_t GetAlpha(int x, int y) const;
  // Fills every pixel with one packed colour 0x00BBGGRR (alpha 255 at 32 bits).
  void Fill(uint32_t color);
  // Sets alpha 255 in every pixel of a 32-bit bitmap, colours kept; other
  // formats hold no alpha and stay as they are.
  void MakeOpaque();

  // Resolution stored in BMP files (pixels per metre); 0 when unknown.
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;

  // Writes a BMP file (file header, 40-byte info header, colour table for 1
  // and 8 bits, rows bottom-up) at the stream's position. False when the
  // stream refuses bytes or the bitmap is empty of size.
  bool SaveToStream(TStream& stream) const override;
  // Reads a BMP file from the stream's position: bit counts 1, 4, 8, 16, 24
  // and 32, uncompressed, bit fields, RLE4 and RLE8, bottom-up or top-down.
  // 4 bits become 8 bits, 16 bits become 24 bits; 32 bits keep their alpha.
  // False (bitmap unchanged) for damaged or unsupported data.
  bool LoadFromStream(TStream& stream) override;
  bool SaveToString(std::string& out) const;  // appends
  // Writes a 32-bit bitmap as a 24-bit BMP file, dropping alpha row by row on
  // the way out: the same bytes as SetPixelFormat(pf24bit) and SaveToStream,
  // without the pass over the whole page. Other formats are written as they are.
  bool SaveToStreamAs24Bit(TStream& stream) const;

  // Row conversions of a 32-bit row (blue, green, red, alpha) of width pixels:
  // to blue, green, red, and to red, green, blue. PackRow24 may run in place
  // (dst == src).
  static void PackRow24(const uint8_t* src, uint8_t* dst, int width);
  static void PackRowRGB(const uint8_t* src, uint8_t* dst, int width);
  bool LoadFromString(const std::string& bytes);

  // Canvas lock: marks the bitmap as being drawn into or saved. A bitmap
  // belongs to one thread (threads that draw pages each have their own), so
  // this is a nesting counter that callers bracket with
  // TBitmapLock; Locked() lets code assert the bracket.
  void Lock() { ++locks_; }
  void Unlock() { if (locks_ > 0) --locks_; }
  bool Locked() const { return locks_ > 0; }

 private:
  // The file and info headers and the palette of imageBytes of rows, appended.
  bool SaveHeaders(std::string& out, size_t imageBytes) const;
  bool Resize(int width, int height, bool filled);
  // CopyAs from 1, 8 or 24 bits to 24 or 32 bits, into a zeroed out.
  static void WidenRows(const TBitmap& in, TBitmap& out);

  friend class TBMPRowWriter;

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  size_t stride_ = 0;
  std::vector<uint8_t, TLargeBlockAllocator<uint8_t>> pixels_;
  std::vector<TRGBQuad> palette_;
  int locks_ = 0;
};

// A 24-bit BMP file written from 32-bit rows a band at a time, bottom row
// first as the file holds them: the bytes SaveToStreamAs24Bit writes of the
// whole page, from a page that is never whole in memory.
class TBMPRowWriter {
 public:
  TBMPRowWriter(TStream& stream, int width, int height, int32_t xPelsPerMeter, int32_t yPelsPerMeter);
  // The file and info headers; false when the size cannot be written or the
  // stream refuses bytes.
  bool WriteHeaders();
  // Rows 0 to rows - 1 of a 32-bit bitmap of the file's width, the last
  // first: a band lying above the rows written so far. False when the
  // stream refuses bytes or the band does not fit.
  bool WriteRowsUpward(const TBitmap& band, int rows);

 private:
  TStream& stream_;
  TBitmap shape_;  // the file's size and resolution, without pixels
  std::vector<uint8_t> block_;
};

class TBitmapLock {
 public:
  explicit TBitmapLock(TBitmap& bitmap) : bitmap_(bitmap) { bitmap_.Lock(); }
  ~TBitmapLock() { bitmap_.Unlock(); }
  TBitmapLock(const TBitmapLock&) = delete;
  TBitmapLock& operator=(const TBitmapLock&) = delete;

 private:
  TBitmap& bitmap_;
};
