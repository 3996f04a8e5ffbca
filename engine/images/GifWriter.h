// SPDX-License-Identifier: Apache-2.0
// GIF output of a rendered page: an octree quantiser reduces the bitmap to at
// most 256 colours, a cached nearest-colour lookup maps the pixels to the
// palette, and the indices are LZW-compressed into a GIF87a file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"

class TStream;

// One node of the colour octree: a leaf sums the colours that reach it.
struct TOctreeNode {
  bool Leaf = false;
  uint32_t PixelCount = 0, RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* NextReducible = nullptr;
  std::array<std::unique_ptr<TOctreeNode>, 8> Children;
  int32_t PaletteIndex = -1;
};

// Octree colour quantiser: at most MaxColors leaves, reduced once per row.
class TColorQuantizer {
 public:
  TColorQuantizer(int32_t maxColors, int32_t colorBits);
  // A new 8-bit bitmap with a 256-entry palette (the source must be 24-bit).
  std::unique_ptr<TBitmap> Quantize(const TBitmap& source);

 private:
  void AddColor(std::unique_ptr<TOctreeNode>& node, uint8_t r, uint8_t g, uint8_t b, int32_t level);
  void ReduceTree();
  void FillPalette(TOctreeNode* node, std::vector<TRGBQuad>& palette);

  std::unique_ptr<TOctreeNode> root_;
  int32_t leafCount_ = 0;
  std::array<TOctreeNode*, 8> reducible_{};
  int32_t maxColors_;
  int32_t colorBits_;
};

// Nearest palette entry by the sum of channel distances, cached per 5-5-5 cell.
class TFastColorLookup {
 public:
  explicit TFastColorLookup(const std::vector<TRGBQuad>& palette);
  int32_t Lookup(uint8_t r, uint8_t g, uint8_t b);

 private:
  std::vector<TRGBQuad> palette_;
  std::vector<int16_t> cache_;
};

// The LZW string table: 8009 open-addressed slots of key shl 12 or code.
class THashTable {
 public:
  static constexpr int32_t kSize = 8009;
  static constexpr uint32_t kNotFound = 0xFFFF;
  THashTable() { Clear(); }
  void Clear();
  uint32_t Lookup(uint32_t key) const;
  void Insert(uint32_t key, uint32_t code);
  // The slot after i in a key's probe sequence.
  static int32_t NextSlot(int32_t i);

 private:
  std::vector<uint32_t> slots_ = std::vector<uint32_t>(kSize);
};

// Data sub-blocks of at most 255 bytes.
class TGIFStream {
 public:
  explicit TGIFStream(TStream& stream) : stream_(stream) {}
  void Put(uint8_t byte);
  void Flush();  // writes the last partial block
  bool Ok() const { return ok_; }

 private:
  TStream& stream_;
  uint8_t buffer_[255];
  int32_t count_ = 0;
  bool ok_ = true;
};

class TAbstractGIFEncoder {
 public:
  virtual ~TAbstractGIFEncoder() = default;
  // False when the stream refused a write.
  bool Encode(TStream& stream, int32_t bitsPerPixel, int32_t width, int32_t height, bool interlace,
              const uint8_t* pixels, int32_t maxColor);

 protected:
  virtual void Output(uint32_t code);
  virtual void Clear();
  virtual void Compress() = 0;
  void FlushBits();

  int32_t bitsPerPixel_ = 0, initBits_ = 0, bits_ = 0;
  uint32_t maxCode_ = 0, clearCode_ = 0, endCode_ = 0, baseCode_ = 0, freeCode_ = 0;
  bool clearFlag_ = false;
  uint32_t bucket_ = 0;
  int32_t bucketBits_ = 0;
  int64_t remaining_ = 0;
  uint32_t prefix_ = 0;
  const uint8_t* pixel_ = nullptr;
  bool interlace_ = false;
  std::unique_ptr<THashTable> table_;
  TGIFStream* writer_ = nullptr;
};

class TGIFEncoder : public TAbstractGIFEncoder {
 protected:
  void Output(uint32_t code) override;
  void Clear() override;
  void Compress() override;
};

class TPDFGIFWriter {
 public:
  // Turns the bitmap into 24 bits per pixel and quantises it.
  void SetBitmap(TBitmap& bitmap);
  // False when the picture is larger than GIF's 16-bit sizes or a write failed.
  bool SaveToStream(TStream& stream) const;
  const TBitmap* Quantized() const { return bitmap_.get(); }

 private:
  int32_t width_ = 0, height_ = 0;
  std::unique_ptr<TBitmap> bitmap_;
  std::array<TRGBQuad, 256> palette_{};
};
