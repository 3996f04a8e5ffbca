// SPDX-License-Identifier: Apache-2.0
// The raster buffer of decoded image samples handed to the external renderer:
// packed samples of 1, 2, 4, 8 or 16 bits with any number of components, rows
// padded to whole bytes, and the whole-image transformations that the decoder
// needs on the way (depth, inversion, palette, alpha, size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using TOvpImageByteArray = std::vector<uint8_t>;
using TOvpImageIntegerArray = std::vector<int32_t>;

// The largest image that the decoder and its buffers make: 2^28 pixels and
// 1 GiB unless changed (fuzzers lower them to fit their memory budget).
int64_t ImageSizeLimitPixels();
int64_t ImageSizeLimitBytes();
void SetImageSizeLimits(int64_t pixels, int64_t bytes);

class TOvpImage {
 public:
  // A zero-filled buffer; a size, component count or depth that is not
  // usable (or over the limits) gives a 1 x 1 buffer of one 8-bit sample.
  TOvpImage(int32_t width, int32_t height, int32_t components, int32_t bitsPerComponent);

  TOvpImageByteArray ImageData;
  int32_t Width = 1;
  int32_t Height = 1;
  int32_t Stride = 1;
  int32_t Components = 1;
  int32_t BitsPerComponent = 8;

  // Stride x Height.
  int64_t GetDataSize() const { return int64_t(Stride) * Height; }
  uint8_t* GetData() { return ImageData.data(); }
  const uint8_t* GetData() const { return ImageData.data(); }
  // nullptr outside 0 .. Height - 1.
  uint8_t* GetRowPointer(int32_t row);
  const uint8_t* GetRowPointer(int32_t row) const;
  // Copies GetDataSize() bytes; false (nothing copied) when fewer are given.
  bool SetData(const uint8_t* bytes, size_t length);
  // One value per sample of the row; empty for a row outside the buffer.
  void ReadRow(int32_t row, TOvpImageIntegerArray& values) const;
  // Ignored for a row outside the buffer or a value count other than
  // Width x Components.
  void WriteRow(int32_t row, const TOvpImageIntegerArray& values);
  // v -> 2^bits - 1 - v for every sample.
  void Invert();
  // To 1, 2, 4, 8 or 16 bits; with scale the value range is stretched
  // (rounded, halves to even), without it values are clipped.
  void ChangeDepth(int32_t bits, bool scale);
  // Indices of a one-component buffer to 8-bit RGB through triples; an index
  // past the palette is black. Nothing for a palette not made of triples.
  void ApplyPalette(const TOvpImageByteArray& palette);
  // Appends the mask's sample to every pixel when the mask is one component
  // of the same size and depth.
  void AddAlpha(const TOvpImage& mask);
  // Nearest-neighbour resampling; the flag is not used. Nothing for a size
  // below 1 or over the limits.
  void Resize(int32_t width, int32_t height, bool flag = false);

  // Stride for a size, or -1 when it is not usable.
  static int64_t StrideFor(int32_t width, int32_t components, int32_t bits);
  // True when a buffer of this shape may be made (within the size limits;
  // larger shapes give the 1 x 1 stand-in, so a file cannot ask for
  // unbounded memory).
  static bool SizeAllowed(int32_t width, int32_t height, int32_t components, int32_t bits);

 private:
  void Become(TOvpImage& other);
};
