// SPDX-License-Identifier: Apache-2.0
// The GIF writer: exact bitstreams of the smallest pictures, the quantiser's
// palette, the string table's slot-0 keys, and pictures read back by giflib's
// own tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "images/GifWriter.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace {

// The signature (6 bytes), the screen descriptor (7), the image descriptor (10) and a 256-entry
// palette of 3 bytes each (768); the LZW minimum code size byte follows at this offset.
constexpr size_t kHeader = 6 + 7 + 10 + 768;

struct RGB {
  uint8_t r, g, b;
};

// Pixels are row-major and must hold w * h entries; each goes into the 24-bit scan line as blue,
// green, red.
TBitmap MakeBitmap(int w, int h, const std::vector<RGB>& pixels) {
  TBitmap bitmap(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const RGB& c = pixels[size_t(y) * w + x];
      uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
  return bitmap;
}

// A failed save is recorded as a test failure, but whatever bytes the stream holds are still
// returned.
std::string WriteGif(TBitmap& bitmap, TPDFGIFWriter& writer) {
  writer.SetBitmap(bitmap);
  TMemoryStream stream;
  EXPECT_TRUE(writer.SaveToStream(stream));
  return stream.Bytes();
}

// The image data of a GIF this writer made: sub-blocks joined, then decoded
// with a plain LZW decoder; counts the clear codes after the first.
std::vector<uint8_t> DecodeImage(const std::string& gif, int* laterClears) {
  // After the code size byte come sub-blocks, each led by its length byte, up to a zero-length
  // block; only the ';' trailer may follow.
  size_t at = kHeader;
  const int minSize = uint8_t(gif[at++]);
  std::string data;
  while (uint8_t n = uint8_t(gif[at++])) {
    data += gif.substr(at, n);
    at += n;
  }
  EXPECT_EQ(gif.substr(at), ";");
  // With a minimum size of 8, clear is 256 and end is 257, and codes start 9 bits wide.
  const uint32_t clear = 1u << minSize, end = clear + 1;
  std::vector<std::vector<uint8_t>> table;
  auto reset = [&] {
    table.assign(clear + 2, {});
    for (uint32_t i = 0; i < clear; ++i) table[i] = {uint8_t(i)};
  };
  reset();
  int bits = minSize + 1, codes = 0;
  *laterClears = 0;
  std::vector<uint8_t> out, previous;
  size_t bitPos = 0;
  for (;;) {
    // Fewer bits left than one code needs are the last byte's padding, so decoding ends there.
    if (bitPos + bits > data.size() * 8) break;
    uint32_t code = 0;
    // Codes are packed least significant bit first, crossing byte boundaries.
    for (int i = 0; i < bits; ++i, ++bitPos)
      code |= uint32_t((uint8_t(data[bitPos / 8]) >> (bitPos % 8)) & 1) << i;
    if (code == clear) {
      // The opening clear is the first one seen and is not counted; every clear after it is.
      if (codes++ > 0) ++*laterClears;
      reset();
      bits = minSize + 1;
      previous.clear();
      continue;
    }
    if (code == end) break;
    std::vector<uint8_t> entry;
    if (code < table.size())
      entry = table[code];
    else {
      // A code one past the table is the string just decoded plus its own first byte; previous.at
      // throws if such a code comes straight after a clear.
      entry = previous;
      entry.push_back(previous.at(0));
    }
    // The first code after a clear adds no entry, since there is no string before it.
    if (!previous.empty()) {
      std::vector<uint8_t> added = previous;
      added.push_back(entry[0]);
      table.push_back(added);
    }
    out.insert(out.end(), entry.begin(), entry.end());
    previous = entry;
    // Codes widen once the table fills the current width: at 512 entries 9 bits become 10, and
    // they stay at 12 at most.
    if (table.size() == (1u << bits) && bits < 12) ++bits;
  }
  return out;
}

// Joins the index rows of the quantized 8-bit bitmap, Width bytes each, leaving out any row
// padding.
std::vector<uint8_t> QuantizedPixels(const TPDFGIFWriter& writer) {
  const TBitmap& q = *writer.Quantized();
  std::vector<uint8_t> pixels;
  for (int y = 0; y < q.Height(); ++y) pixels.insert(pixels.end(), q.ScanLine(y), q.ScanLine(y) + q.Width());
  return pixels;
}

TEST(PDFGIFWriter, SmallestPicturesAreExact) {
  struct Case {
    int w, h;
    std::string tail;  // from the code size byte on
  } cases[] = {
      // clear 256, pixel 0, end 257 at 9 bits in one sub-block of four bytes
      {1, 1, std::string("\x08\x04\x00\x01\x04\x04\x00;", 8)},
      // only the end code
      {0, 0, std::string("\x08\x02\x01\x01\x00;", 6)},
  };
  // For 1 x 1, the codes 256, 0 and 257 at 9 bits each pack into 00 01 04 04. For 0 x 0, code 257
  // alone packs into 01 01.
  for (const Case& c : cases) {
    TBitmap bitmap = MakeBitmap(c.w, c.h, std::vector<RGB>(size_t(c.w) * c.h, RGB{200, 10, 30}));
    TPDFGIFWriter writer;
    const std::string gif = WriteGif(bitmap, writer);
    ASSERT_EQ(gif.size(), kHeader + c.tail.size()) << c.w;
    EXPECT_EQ(gif.substr(0, 6), "GIF87a");
    // Width and height are little-endian 16-bit values. The flags 0x70 give no global table and a
    // colour resolution field of 7.
    EXPECT_EQ(gif.substr(6, 7), std::string({char(c.w), 0, char(c.h), 0, 0x70, 0, 0}));
    // 0x2C starts the image descriptor at 0, 0. The flags 0x87 give a local table of 2^(7+1) = 256
    // entries.
    EXPECT_EQ(gif.substr(13, 10), std::string({0x2C, 0, 0, 0, 0, char(c.w), 0, char(c.h), 0, char(0x87)}));
    EXPECT_EQ(gif.substr(kHeader), c.tail);
    if (c.w) {
      // The first palette entry is the picture's only colour, 200, 10, 30.
      EXPECT_EQ(gif.substr(23, 3), "\xC8\x0A\x1E");
    }
  }
}

TEST(PDFGIFWriter, FewColoursAreExactAndCellsShareTheFirstEntry) {
  // Two colours in one 5-5-5 cell: both are leaves, the cell keeps the first.
  const std::vector<RGB> pixels = {{255, 0, 0}, {0, 0, 255}, {16, 16, 16}, {17, 18, 19}, {0, 255, 0}, {255, 0, 0}};
  TBitmap bitmap = MakeBitmap(3, 2, pixels);
  TPDFGIFWriter writer;
  const std::string gif = WriteGif(bitmap, writer);
  // Depth-first order of the octree paths: the darkest first, then blue,
  // green, red.
  const std::string palette = gif.substr(23, 15);
  EXPECT_EQ(palette, std::string("\x10\x10\x10\x11\x12\x13\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00", 15));
  // The second dark colour has palette entry 1, yet its pixel gets index 0: the entry its cell
  // took first.
  EXPECT_EQ(QuantizedPixels(writer), (std::vector<uint8_t>{4, 2, 0, 0, 3, 4}));
  int clears = 0;
  EXPECT_EQ(DecodeImage(gif, &clears), QuantizedPixels(writer));
}

TEST(PDFGIFWriter, StringTableBoundsTheSlotZeroKeys) {
  // Key 0 and key 30 shl 8 or 163 both start at slot 0.
  THashTable table;
  table.Insert(0, 300);
  // The key probes past key 0's entry at slot 0 and must report kNotFound rather than code 300.
  EXPECT_EQ(table.Lookup(30u << 8 | 163), THashTable::kNotFound);
  table.Insert(30u << 8 | 163, 301);
  EXPECT_EQ(table.Lookup(0), 300u);
  EXPECT_EQ(table.Lookup(30u << 8 | 163), 301u);

  // In a picture: 256 distinct colours, so the indices follow the palette;
  // the pairs 0 0 and 30 163 both occur, in both orders of first use.
  std::vector<RGB> pixels;
  for (int i = 0; i < 256; ++i) pixels.push_back(RGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  TBitmap probe = MakeBitmap(256, 1, pixels);
  TPDFGIFWriter probeWriter;
  WriteGif(probe, probeWriter);
  const std::vector<uint8_t> index = QuantizedPixels(probeWriter);
  std::vector<RGB> byIndex(256);
  // Inverts the quantizer's mapping, so a colour can be chosen for any wanted index.
  for (int i = 0; i < 256; ++i) byIndex[index[i]] = pixels[i];
  for (const std::vector<int>& order : {std::vector<int>{0, 0, 30, 163}, std::vector<int>{30, 163, 0, 0}}) {
    std::vector<RGB> picture = pixels;
    for (int repeat = 0; repeat < 4; ++repeat)
      for (int i : order) picture.push_back(byIndex[i]);
    // Row 2 holds the chosen index pairs four times (16 pixels), then the colour of index 0 for
    // the rest. Row 1's 256 colours keep the palette as in the probe.
    picture.resize(256 * 2, byIndex[0]);
    TBitmap bitmap = MakeBitmap(256, 2, picture);
    TPDFGIFWriter writer;
    const std::string gif = WriteGif(bitmap, writer);
    int clears = 0;
    EXPECT_EQ(DecodeImage(gif, &clears), QuantizedPixels(writer));
  }
}

TEST(PDFGIFWriter, ManyStringsForceAClearAndGiflibReadsIt) {
  // Noise of 256 colours gives well over 4096 strings.
  std::vector<RGB> pixels;
  uint32_t seed = 12345;
  for (int i = 0; i < 200 * 150; ++i) {
    // A linear congruential step; its higher bits give the colour value.
    seed = seed * 1103515245u + 12345u;
    const uint8_t v = uint8_t(seed >> 16);
    pixels.push_back(RGB{v, uint8_t(v ^ 0x5A), uint8_t(255 - v)});
  }
  TBitmap bitmap = MakeBitmap(200, 150, pixels);
  TPDFGIFWriter writer;
  const std::string gif = WriteGif(bitmap, writer);
  int clears = 0;
  EXPECT_EQ(DecodeImage(gif, &clears), QuantizedPixels(writer));
  // A clear after the first one shows the table filled and the writer started it over.
  EXPECT_GT(clears, 0);

  char dir[] = "/tmp/gif-writer-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/noise.gif", rgb = std::string(dir) + "/noise.rgb";
  std::ofstream(path, std::ios::binary) << gif;
  std::string listing;
  // stderr is merged into the listing. If popen fails, the listing stays empty and the searches
  // below fail.
  if (std::FILE* p = popen(("giftext " + path + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) listing.append(buffer, n);
    EXPECT_EQ(pclose(p), 0) << listing;
  }
  EXPECT_EQ(gif.substr(0, 6), "GIF87a");
  EXPECT_NE(listing.find("Width = 200, Height = 150"), std::string::npos) << listing;
  EXPECT_NE(listing.find("BitsPerPixel = 8.\n\tImage Has Color Map"), std::string::npos) << listing;
  // Exactly one image descriptor is expected.
  EXPECT_EQ(listing.find("Image #2"), std::string::npos) << listing;
  EXPECT_NE(listing.find("terminated normally"), std::string::npos) << listing;
  // With -1, gif2rgb writes the pixels as one file of red, green, blue triples.
  ASSERT_EQ(std::system(("gif2rgb -1 -o " + rgb + " " + path).c_str()), 0);
  std::ifstream in(rgb, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const TBitmap& q = *writer.Quantized();
  std::string expected;
  // Each index is expanded through the quantized bitmap's palette, to compare with what gif2rgb
  // wrote.
  for (uint8_t i : QuantizedPixels(writer)) {
    const TRGBQuad& c = q.Palette()[i];
    expected += char(c.Red), expected += char(c.Green), expected += char(c.Blue);
  }
  EXPECT_TRUE(got == expected);
  std::remove(path.c_str());
  std::remove(rgb.c_str());
  std::remove(dir);
}

TEST(PDFGIFWriter, SizesAboveSixteenBitsAreRefused) {
  // 65536 does not fit the 16-bit width fields of the descriptors, so SaveToStream must return
  // false.
  TBitmap bitmap(65536, 1, TPixelFormat::pf24bit);
  TPDFGIFWriter writer;
  writer.SetBitmap(bitmap);
  TMemoryStream stream;
  EXPECT_FALSE(writer.SaveToStream(stream));
}

}  // namespace
