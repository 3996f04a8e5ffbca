// SPDX-License-Identifier: Apache-2.0
#include "images/GifWriter.h"

#include <cstdlib>

#include "platform/Stream.h"

// ---- octree quantiser ----

TColorQuantizer::TColorQuantizer(int32_t maxColors, int32_t colorBits)
    : maxColors_(maxColors), colorBits_(colorBits < 1 ? 1 : colorBits > 8 ? 8 : colorBits) {}

// Adds one colour by descending one level per bit, from the most significant bit down. Nodes are
// created on first visit. A node at depth colorBits_ becomes a counted leaf. A shallower node is
// pushed onto reducible_ for its level, so ReduceTree can later fold the most recently created
// one.
void TColorQuantizer::AddColor(std::unique_ptr<TOctreeNode>& node, uint8_t r, uint8_t g, uint8_t b,
                               int32_t level) {
  if (!node) {
    node = std::make_unique<TOctreeNode>();
    if (level == colorBits_) {
      node->Leaf = true;
      ++leafCount_;
    } else {
      node->NextReducible = reducible_[level];
      reducible_[level] = node.get();
    }
  }
  if (node->Leaf) {
    ++node->PixelCount;
    node->RedSum += r;
    node->GreenSum += g;
    node->BlueSum += b;
    return;
  }
  const int32_t shift = 7 - level;
  const uint8_t m = uint8_t(0x80 >> level);
  // Each channel's bit at this level gives one bit of the child index. At level 0 (mask 0x80,
  // shift 7), r=0xFF, g=0x00, b=0x80 gives 1*4 + 0*2 + 1 = 5.
  const int32_t child = ((r & m) >> shift) * 4 + ((g & m) >> shift) * 2 + ((b & m) >> shift);
  AddColor(node->Children[child], r, g, b, level + 1);
}

// Folds one interior node into a leaf. It searches from the deepest interior level upward and
// takes the first node it finds. Merging n children changes the leaf count by 1 - n: three
// children lower it by two. If even level 0 has no node, nothing changes.
void TColorQuantizer::ReduceTree() {
  int32_t level = colorBits_ - 1;
  while (level > 0 && !reducible_[level]) --level;
  TOctreeNode* node = reducible_[level];
  if (!node) return;
  reducible_[level] = node->NextReducible;
  int32_t children = 0;
  for (auto& child : node->Children) {
    if (!child) continue;
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    child.reset();
    ++children;
  }
  node->Leaf = true;
  // The node itself becomes one new leaf, while every child it absorbed is dropped.
  leafCount_ += 1 - children;
}

// Walks depth-first, so palette order follows child index order. A zero pixel count is treated as
// 1 to avoid dividing by zero. TRGBQuad is filled blue, green, red, then a zero byte.
void TColorQuantizer::FillPalette(TOctreeNode* node, std::vector<TRGBQuad>& palette) {
  if (!node) return;
  if (node->Leaf) {
    node->PaletteIndex = int32_t(palette.size());
    const uint32_t n = node->PixelCount ? node->PixelCount : 1;
    palette.push_back(TRGBQuad{uint8_t(node->BlueSum / n), uint8_t(node->GreenSum / n),
                               uint8_t(node->RedSum / n), 0});
    return;
  }
  for (auto& child : node->Children) FillPalette(child.get(), palette);
}

// Reads the source as 3 bytes per pixel with red at offset 2. The tree is trimmed after each row,
// so within a row the leaf count may exceed maxColors_. The leaf colours are copied into a
// 256-entry palette, and any entries past the leaves stay zero.
std::unique_ptr<TBitmap> TColorQuantizer::Quantize(const TBitmap& source) {
  const int w = source.Width(), h = source.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = source.ScanLine(y);
    for (int x = 0; x < w; ++x) AddColor(root_, row[3 * x + 2], row[3 * x + 1], row[3 * x], 0);
    while (leafCount_ > maxColors_) ReduceTree();
  }
  std::vector<TRGBQuad> leaves;
  FillPalette(root_.get(), leaves);
  auto result = std::make_unique<TBitmap>(w, h, TPixelFormat::pf8bit);
  std::vector<TRGBQuad> palette(256);
  for (size_t i = 0; i < leaves.size() && i < palette.size(); ++i) palette[i] = leaves[i];
  result->Palette() = palette;
  // Only the leaf colours take part in the lookup; the rest of the table is filler.
  TFastColorLookup lookup(leaves);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* out = result->ScanLine(y);
    // Each pixel's index comes from the nearest-colour search over the leaves, not from the leaf's
    // PaletteIndex.
    for (int x = 0; x < w; ++x) out[x] = uint8_t(lookup.Lookup(in[3 * x + 2], in[3 * x + 1], in[3 * x]));
  }
  return result;
}

// ---- nearest-colour lookup ----

namespace {
// Keeps the top 5 bits of each channel, giving 32768 cells. For r=255, g=0, b=8: 1*1024 + 0*32 +
// 31 = 1055.
int32_t Cell(uint8_t r, uint8_t g, uint8_t b) { return (b >> 3) * 1024 + (g >> 3) * 32 + (r >> 3); }
}  // namespace

// Keeps at most 256 entries. Each palette colour seeds its own cell. When colours share a cell,
// the one with the lowest index wins.
TFastColorLookup::TFastColorLookup(const std::vector<TRGBQuad>& palette)
    : palette_(palette.size() > 256 ? std::vector<TRGBQuad>(palette.begin(), palette.begin() + 256) : palette),
      cache_(32768, -1) {
  for (size_t i = 0; i < palette_.size(); ++i) {
    int16_t& cell = cache_[Cell(palette_[i].Red, palette_[i].Green, palette_[i].Blue)];
    if (cell < 0) cell = int16_t(i);
  }
}

// A cell's answer, once computed, is reused for every colour falling in that cell. So the result
// is the nearest entry to the first colour looked up there, by summed absolute channel
// differences. The starting distance is above the largest possible sum, 765. An empty palette
// gives 0.
int32_t TFastColorLookup::Lookup(uint8_t r, uint8_t g, uint8_t b) {
  int16_t& cell = cache_[Cell(r, g, b)];
  if (cell >= 0) return cell;
  int32_t best = 0, bestDistance = 0x30000;
  for (size_t i = 0; i < palette_.size(); ++i) {
    const int32_t d = std::abs(int32_t(r) - palette_[i].Red) + std::abs(int32_t(g) - palette_[i].Green) +
                      std::abs(int32_t(b) - palette_[i].Blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = int32_t(i);
    }
  }
  cell = int16_t(best);
  return best;
}

// ---- string table ----

void THashTable::Clear() { std::fill(slots_.begin(), slots_.end(), 0xFFFFFFFFu); }

// Doubling modulo the table size; slot 0 (which doubling keeps at 0) goes on
// to the last slot, so every probe sequence moves.
int32_t THashTable::NextSlot(int32_t i) {
  if (i == 0) return kSize - 1;
  const int32_t next = 2 * i - kSize;
  return next >= 0 ? next : 2 * i;
}

namespace {
constexpr bool SlotEmpty(uint32_t slot) { return (slot >> 12) == 0xFFFFF; }
int32_t StartSlot(uint32_t key) { return int32_t((key ^ (key >> 4)) % THashTable::kSize); }
}  // namespace

// A slot packs the key into its upper 20 bits and the code into its lower 12. Probing stops at the
// first empty slot or after kSize probes.
uint32_t THashTable::Lookup(uint32_t key) const {
  int32_t i = StartSlot(key);
  for (int32_t probes = 0; probes < kSize; ++probes, i = NextSlot(i)) {
    const uint32_t slot = slots_[i];
    if (SlotEmpty(slot)) break;
    if ((slot >> 12) == key) return slot & 0xFFF;
  }
  return kNotFound;
}

void THashTable::Insert(uint32_t key, uint32_t code) {
  int32_t i = StartSlot(key);
  for (int32_t probes = 0; probes < kSize; ++probes, i = NextSlot(i)) {
    if (SlotEmpty(slots_[i])) {
      slots_[i] = (key << 12) | (code & 0xFFF);
      return;
    }
  }
  // A full probe cycle: the string stays unknown, which costs only compression.
}

// ---- block writer ----

void TGIFStream::Put(uint8_t byte) {
  // GIF image data is written as sub-blocks of at most 255 bytes, so a full buffer is flushed at
  // once.
  buffer_[count_++] = byte;
  if (count_ == 255) Flush();
}

void TGIFStream::Flush() {
  if (count_ == 0) return;
  const uint8_t length = uint8_t(count_);
  // Writes a length byte, then the data. Once a write fails, ok_ stays false and the short-circuit
  // skips all later writes.
  ok_ = ok_ && stream_.WriteBuffer(&length, 1) && stream_.WriteBuffer(buffer_, size_t(count_));
  count_ = 0;
}

// ---- LZW encoder ----

bool TAbstractGIFEncoder::Encode(TStream& stream, int32_t bitsPerPixel, int32_t width, int32_t height,
                                 bool interlace, const uint8_t* pixels, int32_t maxColor) {
  (void)maxColor;
  // GIF requires an LZW minimum code size of at least 2. With 8 bits per pixel: clear code 256,
  // end code 257, first free code 258, and codes start at 9 bits.
  bitsPerPixel_ = bitsPerPixel < 2 ? 2 : bitsPerPixel;
  const uint8_t codeSize = uint8_t(bitsPerPixel_);
  if (!stream.WriteBuffer(&codeSize, 1)) return false;
  initBits_ = bitsPerPixel_ + 1;
  bits_ = initBits_;
  maxCode_ = (1u << bits_) - 1;
  clearCode_ = 1u << bitsPerPixel_;
  endCode_ = clearCode_ + 1;
  baseCode_ = clearCode_ + 2;
  freeCode_ = baseCode_;
  clearFlag_ = false;
  bucket_ = 0;
  bucketBits_ = 0;
  interlace_ = interlace;
  remaining_ = interlace ? int64_t(width) : int64_t(width) * height;
  pixel_ = pixels;
  TGIFStream writer(stream);
  writer_ = &writer;
  // An empty image still produces a valid stream: just the end code and the terminator.
  if (pixels && width > 0 && height > 0) Compress();
  Output(endCode_);
  writer.Flush();
  writer_ = nullptr;
  const uint8_t terminator = 0;
  // The zero byte is the empty sub-block that ends the image data.
  return writer.Ok() && stream.WriteBuffer(&terminator, 1);
}

// Packs codes least significant bit first. bucket_ holds the bits not yet written. Example: a
// 9-bit code into an empty bucket writes one byte and carries 1 bit over.
void TAbstractGIFEncoder::Output(uint32_t code) {
  if (bucketBits_ == 0)
    bucket_ = code;
  else
    bucket_ = (code << bucketBits_) | (bucket_ & ((1u << bucketBits_) - 1));
  bucketBits_ += bits_;
  while (bucketBits_ >= 8) {
    writer_->Put(uint8_t(bucket_));
    bucket_ >>= 8;
    bucketBits_ -= 8;
  }
  // The end code is the last code, so its trailing partial byte is padded out and written.
  if (code == endCode_) FlushBits();
}

void TAbstractGIFEncoder::FlushBits() {
  while (bucketBits_ > 0) {
    writer_->Put(uint8_t(bucket_));
    bucket_ >>= 8;
    bucketBits_ = bucketBits_ > 8 ? bucketBits_ - 8 : 0;
  }
}

void TAbstractGIFEncoder::Clear() {
  clearFlag_ = true;
  Output(clearCode_);
}

// The width check follows each written code. After a clear, the width returns to initBits_.
// Otherwise it widens by one bit once freeCode_ passes maxCode_. Setting maxCode_ to 4096 at 12
// bits keeps the width from growing beyond 12.
void TGIFEncoder::Output(uint32_t code) {
  TAbstractGIFEncoder::Output(code);
  if (clearFlag_) {
    bits_ = initBits_;
    maxCode_ = (1u << bits_) - 1;
    clearFlag_ = false;
  } else if (freeCode_ > maxCode_) {
    ++bits_;
    maxCode_ = bits_ == 12 ? 4096 : (1u << bits_) - 1;
  }
}

void TGIFEncoder::Clear() {
  TAbstractGIFEncoder::Clear();
  table_->Clear();
  freeCode_ = clearCode_ + 2;
}

// Standard LZW: a clear code comes first, and prefix_ holds the code of the longest matched
// string. A key is that code shifted left by 8 plus the next pixel, so pixel values must be below
// 256.
void TGIFEncoder::Compress() {
  table_ = std::make_unique<THashTable>();
  Clear();
  prefix_ = *pixel_++;
  while (--remaining_ > 0) {
    const uint32_t c = *pixel_++;
    const uint32_t key = (prefix_ << 8) | c;
    const uint32_t code = table_->Lookup(key);
    if (code != THashTable::kNotFound) {
      prefix_ = code;
      continue;
    }
    Output(prefix_);
    prefix_ = c;
    // When the code space nears 4095, a clear code is emitted and the dictionary restarts instead
    // of growing.
    if (freeCode_ > 4094) {
      Clear();
    } else {
      table_->Insert(key, freeCode_);
      ++freeCode_;
    }
  }
  Output(prefix_);
  table_.reset();
}

// ---- the writer ----

void TPDFGIFWriter::SetBitmap(TBitmap& bitmap) {
  bitmap_.reset();
  // Converts the caller's bitmap to 24 bits in place before it is reduced to at most 256 colours.
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  TColorQuantizer quantizer(256, 8);
  bitmap_ = quantizer.Quantize(bitmap);
  width_ = bitmap_->Width();
  height_ = bitmap_->Height();
  const auto& palette = bitmap_->Palette();
  for (size_t i = 0; i < palette_.size(); ++i) palette_[i] = i < palette.size() ? palette[i] : TRGBQuad{};
}

// Writes a GIF87a header with no global colour table. The 256-entry palette goes into the image
// descriptor as a local table. Each dimension must fit in 16 bits.
bool TPDFGIFWriter::SaveToStream(TStream& stream) const {
  if (width_ < 0 || height_ < 0 || width_ > 65535 || height_ > 65535) return false;
  std::string head = "GIF87a";
  auto put16 = [&head](int32_t v) {
    head += char(v & 0xFF);
    head += char((v >> 8) & 0xFF);
  };
  put16(width_);
  put16(height_);
  // Packed screen field: no global colour table, colour resolution of 8 bits.
  head += char(0x70);
  // Background colour index 0, then pixel aspect ratio 0 (unspecified).
  head += char(0);
  head += char(0);
  // 0x2C is the image separator; the image sits at 0,0 and covers the whole screen.
  head += char(0x2C);
  put16(0);
  put16(0);
  put16(width_);
  put16(height_);
  // Local colour table present, not interlaced, table size field 7, meaning 2^(7+1) = 256 entries.
  head += char(0x87);
  for (const TRGBQuad& q : palette_) {
    head += char(q.Red);
    head += char(q.Green);
    head += char(q.Blue);
  }
  if (!stream.WriteString(head)) return false;
  // Rows are gathered into one contiguous block, which is the layout the encoder reads.
  std::vector<uint8_t> pixels(size_t(width_) * size_t(height_));
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* row = bitmap_->ScanLine(y);
    std::copy(row, row + width_, pixels.begin() + ptrdiff_t(size_t(y) * size_t(width_)));
  }
  TGIFEncoder encoder;
  if (!encoder.Encode(stream, 8, width_, height_, false, pixels.data(), 255)) return false;
  // ";" is the GIF trailer byte.
  return stream.WriteString(";");
}
