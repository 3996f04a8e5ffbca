// SPDX-License-Identifier: Apache-2.0
// The bitmap type: layout, format conversion, BMP writing and reading.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace {

uint32_t Le32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8) | (uint8_t(s[at + 2]) << 16) |
         (uint32_t(uint8_t(s[at + 3])) << 24);
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}

// A BMP file built by hand, independent of the writer under test.
std::string MakeBmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression,
                    const std::string& extra, const std::string& pixels) {
  std::string s = "BM";
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, uint32_t(14 + 40 + extra.size()));
  Put32(s, 40);
  Put32(s, uint32_t(w));
  Put32(s, uint32_t(h));
  Put16(s, 1);
  Put16(s, bits);
  Put32(s, compression);
  Put32(s, 0);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  return s + extra + pixels;
}

TEST(Bitmap, RowsArePaddedToFourBytes) {
  struct Case { TPixelFormat f; int w; size_t stride; } cases[] = {
      {TPixelFormat::pf1bit, 1, 4},   {TPixelFormat::pf1bit, 33, 8}, {TPixelFormat::pf8bit, 5, 8},
      {TPixelFormat::pf24bit, 3, 12}, {TPixelFormat::pf24bit, 1, 4}, {TPixelFormat::pf32bit, 3, 12},
  };
  for (const Case& c : cases) {
    TBitmap b(c.w, 2, c.f);
    EXPECT_EQ(b.Stride(), c.stride) << c.w;
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), ptrdiff_t(c.stride));
    EXPECT_EQ(b.ScanLine(2), nullptr);
    EXPECT_EQ(b.ScanLine(-1), nullptr);
  }
}

TEST(Bitmap, PixelsAreBgrWithPackedColoursRgb) {
  TBitmap b(2, 1, TPixelFormat::pf24bit);
  b.SetPixel(1, 0, 0x00332211);  // red 0x11, green 0x22, blue 0x33
  const uint8_t* row = b.ScanLine(0);
  EXPECT_EQ(row[3], 0x33);
  EXPECT_EQ(row[4], 0x22);
  EXPECT_EQ(row[5], 0x11);
  EXPECT_EQ(b.GetPixel(1, 0), 0x00332211u);
}

TEST(Bitmap, RefusesOversizeWithoutAllocating) {
  TBitmap b(100000, 100000, TPixelFormat::pf32bit);
  EXPECT_TRUE(b.Empty());
  TBitmap c(10, 10);
  EXPECT_FALSE(c.SetSize(-1, 5));
  EXPECT_FALSE(c.SetSize(1 << 20, 1 << 20));
  EXPECT_EQ(c.Width(), 10);
  TBitmap big(16384, 16400, TPixelFormat::pf1bit);  // 34 MB at 1 bit, over 1 GiB at 32
  ASSERT_FALSE(big.Empty());
  EXPECT_FALSE(big.SetPixelFormat(TPixelFormat::pf32bit));
  EXPECT_EQ(big.PixelFormat(), TPixelFormat::pf1bit);
}

TEST(Bitmap, SetSizeKeepsTopLeft) {
  TBitmap b(2, 2);
  b.SetPixel(0, 0, 0xFF);
  b.SetPixel(1, 1, 0xFF00);
  ASSERT_TRUE(b.SetSize(3, 1));
  EXPECT_EQ(b.GetPixel(0, 0), 0xFFu);
  EXPECT_EQ(b.GetPixel(2, 0), 0u);
  // Fewer rows at the same width keep the block; rows given back are zero,
  // not what they held before.
  TBitmap tall(4, 6, TPixelFormat::pf32bit);
  tall.Fill(0x123456);
  const uint8_t* block = tall.Bits();
  ASSERT_TRUE(tall.SetSize(4, 2));
  ASSERT_TRUE(tall.SetSize(4, 5));
  EXPECT_EQ(tall.Bits(), block);
  EXPECT_EQ(tall.GetPixel(3, 1), 0x123456u);
  for (int y = 2; y < 5; ++y) EXPECT_EQ(tall.GetPixel(0, y), 0u) << y;
}

TEST(Bitmap, FormatConversions) {
  TBitmap b(3, 1, TPixelFormat::pf24bit);
  b.SetPixel(0, 0, 0xFFFFFF);
  b.SetPixel(1, 0, 0x0000FF);  // pure red: grey 76
  b.SetPixel(2, 0, 0x000000);
  TBitmap c = b;
  ASSERT_TRUE(c.SetPixelFormat(TPixelFormat::pf32bit));
  EXPECT_EQ(c.GetPixel(1, 0), 0x0000FFu);
  ASSERT_TRUE(c.SetPixelFormat(TPixelFormat::pf24bit));
  EXPECT_EQ(c.GetPixel(1, 0), 0x0000FFu);
  TBitmap g = b;
  ASSERT_TRUE(g.SetPixelFormat(TPixelFormat::pf8bit));
  EXPECT_EQ(g.ScanLine(0)[0], 255);
  EXPECT_EQ(g.ScanLine(0)[1], 76);
  EXPECT_EQ(g.GetPixel(1, 0), 0x4C4C4Cu);
  TBitmap m = b;
  ASSERT_TRUE(m.SetPixelFormat(TPixelFormat::pf1bit));
  EXPECT_EQ(m.ScanLine(0)[0], 0x80);  // white, black, black from the top bit
  ASSERT_TRUE(m.SetPixelFormat(TPixelFormat::pf24bit));
  EXPECT_EQ(m.GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(m.GetPixel(1, 0), 0u);
}

TEST(Bitmap, ThirtyTwoBitsPackToTwentyFourInPlace) {
  // Rows of odd widths (24-bit rows with padding; whole groups of four pixels
  // and the pixels after them) keep every pixel, and the file written is byte
  // for byte the one of a bitmap made at 24 bits, whether the page is packed
  // first or its rows are packed on the way out. Alpha is dropped either way.
  // The tall page is written in several blocks of rows, the last one short.
  for (const auto& [width, height] : std::initializer_list<std::pair<int, int>>{
           {1, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {13, 3}, {13, 3500}}) {
    TBitmap direct(width, height, TPixelFormat::pf24bit), packed(width, height, TPixelFormat::pf32bit);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t c = uint32_t(x * 40 + 1) | uint32_t(y * 70 + 2) << 8 | uint32_t(x * y + 3) << 16;
        direct.SetPixel(x, y, c);
        packed.SetPixel(x, y, c);
        packed.ScanLine(y)[x * 4 + 3] = uint8_t(x * 17 + y);
      }
    std::string a, b;
    TMemoryStream rows;
    ASSERT_TRUE(direct.SaveToString(a));
    ASSERT_TRUE(packed.SaveToStreamAs24Bit(rows));
    EXPECT_EQ(packed.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(rows.Bytes(), a) << width;
    ASSERT_TRUE(packed.SetPixelFormat(TPixelFormat::pf24bit));
    EXPECT_EQ(packed.Stride(), direct.Stride());
    ASSERT_TRUE(packed.SaveToString(b));
    EXPECT_EQ(a, b) << width;
  }
}

TEST(Bitmap, WideningGivesEachPixelItsPaletteColour) {
  // 1-, 8- and 24-bit rows widened to 24 and 32 bits (a byte or a pixel at a
  // time) against pixels set one by one from GetPixel: odd widths around
  // whole bytes of 1-bit pixels, both senses of a black-and-white table,
  // tables shorter than the pixel values (black past their end), and stray
  // bits in the rows' padding, which must not show.
  const TRGBQuad white{255, 255, 255, 0}, black{}, teal{0x80, 0x70, 0x10, 0}, rose{0x60, 0x20, 0xF0, 0};
  struct Source {
    TPixelFormat format;
    std::vector<TRGBQuad> palette;
  };
  std::vector<TRGBQuad> grey(256), shortTable = {teal, rose, white};
  for (int i = 0; i < 256; ++i) grey[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  const Source sources[] = {
      {TPixelFormat::pf1bit, {black, white}}, {TPixelFormat::pf1bit, {white, black}},
      {TPixelFormat::pf1bit, {teal, rose}},   {TPixelFormat::pf1bit, {rose}},
      {TPixelFormat::pf1bit, {}},             {TPixelFormat::pf8bit, grey},
      {TPixelFormat::pf8bit, shortTable},     {TPixelFormat::pf24bit, {}},
  };
  uint32_t seed = 12345;
  auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
  for (const Source& source : sources) {
    for (const int width : {1, 5, 7, 8, 9, 15, 16, 17, 31, 33}) {
      TBitmap in(width, 3, source.format);
      in.Palette() = source.palette;
      in.XPelsPerMeter = 3780;
      for (int y = 0; y < 3; ++y)
        for (size_t i = 0; i < in.Stride(); ++i) in.ScanLine(y)[i] = next();
      for (const TPixelFormat to : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        if (to == source.format) continue;
        TBitmap expected(width, 3, to);
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < width; ++x) expected.SetPixel(x, y, in.GetPixel(x, y));
        expected.XPelsPerMeter = 3780;
        std::string want, copied, converted;
        ASSERT_TRUE(expected.SaveToString(want));
        TBitmap copy, same = in;
        ASSERT_TRUE(in.CopyAs(to, copy));
        ASSERT_TRUE(same.SetPixelFormat(to));
        ASSERT_TRUE(copy.SaveToString(copied));
        ASSERT_TRUE(same.SaveToString(converted));
        const std::string what = std::to_string(int(source.format)) + "/" +
                                 std::to_string(source.palette.size()) + " width " + std::to_string(width);
        EXPECT_EQ(copied, want) << what;
        EXPECT_EQ(converted, want) << what;
        EXPECT_EQ(in.PixelFormat(), source.format);
      }
    }
  }
}

TEST(Bitmap, BmpLayoutIsBottomUpWithResolution) {
  TBitmap b(3, 2, TPixelFormat::pf24bit);
  b.SetPixel(0, 0, 0x0000FF);  // top-left red
  b.SetPixel(2, 1, 0xFF0000);  // bottom-right blue
  b.XPelsPerMeter = b.YPelsPerMeter = 3780;
  std::string s;
  ASSERT_TRUE(b.SaveToString(s));
  ASSERT_EQ(s.size(), 54u + 2 * 12);
  EXPECT_EQ(s.substr(0, 2), "BM");
  EXPECT_EQ(Le32(s, 2), s.size());
  EXPECT_EQ(Le32(s, 10), 54u);
  EXPECT_EQ(Le32(s, 14), 40u);
  EXPECT_EQ(Le32(s, 18), 3u);
  EXPECT_EQ(Le32(s, 22), 2u);
  EXPECT_EQ(Le32(s, 38), 3780u);
  EXPECT_EQ(Le32(s, 42), 3780u);
  // First stored row is the bottom one: its third pixel is blue (B G R order).
  EXPECT_EQ(uint8_t(s[54 + 6]), 0xFF);
  EXPECT_EQ(uint8_t(s[54 + 8]), 0x00);
  // Second stored row is the top one: its first pixel is red.
  EXPECT_EQ(uint8_t(s[54 + 12 + 2]), 0xFF);
}

TEST(Bitmap, BmpRoundTripEveryFormat) {
  for (TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit,
                         TPixelFormat::pf32bit}) {
    TBitmap b(13, 5, f);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) b.SetPixel(x, y, ((x + y) % 3) ? 0xFFFFFF : 0x000000);
    if (f == TPixelFormat::pf32bit) b.ScanLine(2)[3] = 17;
    b.XPelsPerMeter = 100;
    b.YPelsPerMeter = 200;
    TMemoryStream ms;
    ms.WriteString("xx");  // not at position 0
    ASSERT_TRUE(b.SaveToStream(ms));
    ms.SetPosition(2);
    TBitmap r;
    ASSERT_TRUE(r.LoadFromStream(ms)) << int(f);
    EXPECT_EQ(r.PixelFormat(), f);
    EXPECT_EQ(r.Width(), 13);
    EXPECT_EQ(r.Height(), 5);
    EXPECT_EQ(r.XPelsPerMeter, 100);
    EXPECT_EQ(r.YPelsPerMeter, 200);
    EXPECT_EQ(r.Palette(), b.Palette());
    for (int y = 0; y < 5; ++y)
      EXPECT_EQ(std::memcmp(r.ScanLine(y), b.ScanLine(y), b.Stride()), 0) << int(f) << " row " << y;
  }
}

TEST(Bitmap, ReadsForeignBmpVariants) {
  {  // top-down 24-bit
    std::string px = std::string("\x01\x02\x03", 3) + std::string(1, '\0') +
                     std::string("\x04\x05\x06", 3) + std::string(1, '\0');
    TBitmap b;
    ASSERT_TRUE(b.LoadFromString(MakeBmp(1, -2, 24, 0, "", px)));
    EXPECT_EQ(b.GetPixel(0, 0), 0x010203u);
    EXPECT_EQ(b.GetPixel(0, 1), 0x040506u);
  }
  {  // 4 bits become 8 bits
    std::string pal = std::string("\0\0\0\0", 4) + std::string("\x10\x20\x30\0", 4) +
                      std::string(14 * 4, '\0');
    std::string px("\x01\x10\0\0", 4);  // pixels 0,1,1,0
    TBitmap b;
    ASSERT_TRUE(b.LoadFromString(MakeBmp(4, 1, 4, 0, pal, px)));
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
    EXPECT_EQ(b.GetPixel(0, 0), 0u);
    EXPECT_EQ(b.GetPixel(1, 0), 0x102030u);
    EXPECT_EQ(b.GetPixel(2, 0), 0x102030u);
  }
  {  // 16 bits 5-5-5, pure red
    std::string px("\x00\x7C\0\0", 4);
    TBitmap b;
    ASSERT_TRUE(b.LoadFromString(MakeBmp(1, 1, 16, 0, "", px)));
    EXPECT_EQ(b.GetPixel(0, 0), 0x0000FFu);
  }
  {  // 32 bits with bit fields R G B in the low three bytes (RGBX byte order)
    std::string masks;
    Put32(masks, 0x000000FF);
    Put32(masks, 0x0000FF00);
    Put32(masks, 0x00FF0000);
    std::string px("\x11\x22\x33\x00", 4);
    TBitmap b;
    ASSERT_TRUE(b.LoadFromString(MakeBmp(1, 1, 32, 3, masks, px)));
    EXPECT_EQ(b.GetPixel(0, 0), 0x332211u);
    EXPECT_EQ(b.GetAlpha(0, 0), 255);
  }
}

TEST(Bitmap, DamagedBmpLeavesBitmapUnchanged) {
  std::string good = MakeBmp(2, 2, 24, 0, "", std::string(16, '\x7F'));
  const std::string bad[] = {
      "", "BM", good.substr(0, good.size() - 1),           // pixels cut short
      MakeBmp(0, 2, 24, 0, "", std::string(16, 0)),          // no width
      MakeBmp(2, 2, 7, 0, "", std::string(16, 0)),           // unknown bit count
      MakeBmp(2, 2, 8, 1, std::string(1024, 0), std::string(8, 0)),  // RLE8
      MakeBmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, "", std::string(16, 0)),  // claims petabytes
      MakeBmp(2, 2, 8, 0, std::string(10, 0), std::string(8, 0)),    // colour table cut short
      "XM" + good.substr(2),
  };
  for (const std::string& s : bad) {
    TBitmap b(1, 1);
    b.SetPixel(0, 0, 0x123456);
    EXPECT_FALSE(b.LoadFromString(s)) << s.size();
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.GetPixel(0, 0), 0x123456u);
  }
}

TEST(Bitmap, CanvasLockNests) {
  TBitmap b(1, 1);
  {
    TBitmapLock outer(b);
    TBitmapLock inner(b);
    EXPECT_TRUE(b.Locked());
  }
  EXPECT_FALSE(b.Locked());
}

TEST(MemoryStream, ReadWriteSeek) {
  TMemoryStream s;
  EXPECT_TRUE(s.WriteString("abc"));
  EXPECT_EQ(s.Seek(2, TSeekOrigin::soCurrent), 5);
  EXPECT_TRUE(s.WriteString("z"));
  EXPECT_EQ(s.Bytes(), std::string("abc\0\0z", 6));
  EXPECT_EQ(s.Seek(-1, TSeekOrigin::soBeginning), -1);
  s.SetPosition(1);
  std::string out;
  EXPECT_EQ(s.ReadString(out, 100), 5u);
  EXPECT_EQ(out, std::string("bc\0\0z", 5));
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0u);
  // Over the middle, and over the end and on past it.
  s.SetPosition(1);
  EXPECT_TRUE(s.WriteString("Q"));
  s.SetPosition(4);
  EXPECT_TRUE(s.WriteString("XYZ"));
  EXPECT_EQ(s.Bytes(), std::string("aQc\0XYZ", 7));
  EXPECT_EQ(s.Position(), 7);
}

}  // namespace
