// SPDX-License-Identifier: Apache-2.0
// The in-memory TIFF builder: its layout, and fax and LZW strips made by
// libtiff, wrapped again, read back by tiffinfo and libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "images/TiffMaker.h"
#include "platform/Stream.h"

namespace {

// Reads a little-endian 16-bit value at byte offset `at`, as the "II" header makes every TIFF
// field; U32 joins two of them, low half first, so bytes 2A 00 00 00 read as 42.
uint32_t U16(const std::string& s, size_t at) { return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8; }
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | U16(s, at + 2) << 16; }

// Writes the maker into a memory stream and returns the bytes, recording a test failure if Write
// reports false but still returning what was written.
std::string Make(TPDFTIFFMaker& maker) {
  TMemoryStream stream;
  EXPECT_TRUE(maker.Write(stream));
  return stream.Bytes();
}

// Each case gives the compression kind, strip length, resolution, the expected offset of the
// directory and the exact tag list in order; the strip always sits at offset 128.
TEST(PDFTIFFMaker, Layout) {
  struct Case {
    uint8_t kind;
    size_t length;
    int32_t dpi;
    uint32_t directory;
    std::vector<uint16_t> tags;
  } cases[] = {
      {TPDFTIFFMaker::kindG4, 100, 0, 288, {256, 257, 258, 259, 262, 266, 273, 277, 278, 279, 293}},
      {TPDFTIFFMaker::kindG3TwoD, 0, 0, 160, {256, 257, 258, 259, 262, 266, 273, 277, 278, 279, 292}},
      {TPDFTIFFMaker::kindLZW, 100, 96, 320, {256, 257, 258, 259, 262, 266, 273, 277, 278, 279, 282, 283, 296}},
      {0, 10, 96, 224, {256, 257, 258, 262, 266, 273, 277, 278, 279, 282, 283, 296}},
  };
  for (const Case& c : cases) {
    TPDFTIFFMaker maker;
    maker.Data = std::string(c.length, '\x5A');
    maker.Width = 33;
    maker.Height = 7;
    maker.CompressionKind = c.kind;
    maker.XResolution = maker.YResolution = c.dpi;
    const std::string tiff = Make(maker);
    EXPECT_EQ(tiff.substr(0, 4), std::string("II\x2A\x00", 4));
    ASSERT_EQ(U32(tiff, 4), c.directory) << int(c.kind);
    EXPECT_EQ(tiff.substr(128, c.length), maker.Data);
    ASSERT_EQ(U16(tiff, c.directory), c.tags.size());
    // The directory must end the file: a 2-byte entry count, 12 bytes per entry and a 4-byte
    // next-directory offset, so the G3 2-D case ends at 160 + 2 + 132 + 4 = 298.
    ASSERT_EQ(tiff.size(), c.directory + 2 + 12 * c.tags.size() + 4);
    for (size_t i = 0; i < c.tags.size(); ++i) {
      const size_t at = c.directory + 2 + 12 * i;
      EXPECT_EQ(U16(tiff, at), c.tags[i]);
      const uint32_t value = U32(tiff, at + 8);
      if (c.tags[i] == 279) {
        EXPECT_EQ(value, c.length);
      }
      if (c.tags[i] == 273) {
        EXPECT_EQ(value, 128u);
      }
      if (c.tags[i] == 259) {
        // TIFF compression codes: 4 for T.6 (G4), 5 for LZW, 3 for T.4 fax; the raw-data case with
        // kind 0 has no 259 entry.
        EXPECT_EQ(value, c.kind == TPDFTIFFMaker::kindG4 ? 4u : c.kind == 3 ? 5u : 3u);
      }
      // Tag 292 is T4Options, where bit 0 set marks two-dimensional coding.
      if (c.tags[i] == 292) {
        EXPECT_EQ(value, 1u);
      }
      // Resolution rationals are placed after the strip, rounded up to 32 bytes: a 100-byte strip
      // gives (128 + 100 + 31) / 32 * 32 = 256 for X and 264 for Y; a 10-byte strip gives 160 and
      // 168.
      if (c.tags[i] == 282 || c.tags[i] == 283) {
        // At the data offset after the strip, one after the other.
        EXPECT_EQ(value, (128 + c.length + 31) / 32 * 32 + (c.tags[i] == 283 ? 8 : 0));
        EXPECT_EQ(U32(tiff, value), 96u);
        EXPECT_EQ(U32(tiff, value + 4), 1u);
      }
    }
  }
  EXPECT_EQ(MakeBlankG4Strip(100, 20), "\xFF\xFF\xFF");
}

// A bilevel test picture: diagonal bands, with a border.
std::vector<std::vector<uint8_t>> Picture(int w, int h) {
  // Rows are packed one bit per pixel, leftmost pixel in the high bit, so 61 pixels take 8 bytes
  // and the last 3 bits stay zero.
  std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>((w + 7) / 8));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (((x + 2 * y) / 5) % 3 == 0 || x == 0 || y == h - 1) rows[y][x / 8] |= uint8_t(0x80 >> (x % 8));
  return rows;
}

// libtiff encodes the picture as one strip, the raw strip is lifted out undecoded and rewrapped by
// the maker, then tiffinfo must accept the file and libtiff must decode every row back to the
// picture.
TEST(PDFTIFFMaker, LibtiffStripsWrapAgainAndDecode) {
  const int w = 61, h = 23;
  const auto picture = Picture(w, h);
  char dir[] = "/tmp/tiff-maker-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Case {
    uint8_t kind;
    uint16_t compression;
    uint32_t group3;
  } cases[] = {{TPDFTIFFMaker::kindG4, COMPRESSION_CCITTFAX4, 0},
               {TPDFTIFFMaker::kindG3OneD, COMPRESSION_CCITTFAX3, 0},
               {TPDFTIFFMaker::kindG3TwoD, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING},
               {TPDFTIFFMaker::kindLZW, COMPRESSION_LZW, 0}};
  for (const Case& c : cases) {
    const std::string made = std::string(dir) + "/made.tif", wrapped = std::string(dir) + "/wrapped.tif";
    TIFF* out = TIFFOpen(made.c_str(), "w");
    ASSERT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    // A single strip holding every row lets strip 0 carry all the encoded data.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_COMPRESSION, c.compression);
    if (c.compression == COMPRESSION_CCITTFAX3) TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, c.group3);
    for (int y = 0; y < h; ++y) {
      std::vector<uint8_t> row = picture[y];
      ASSERT_GE(TIFFWriteScanline(out, row.data(), y, 0), 0);
    }
    TIFFClose(out);

    TIFF* in = TIFFOpen(made.c_str(), "r");
    ASSERT_NE(in, nullptr);
    // The raw size and raw read give the compressed bytes exactly as libtiff stored them, which is
    // what the maker takes as Data.
    std::string strip(size_t(TIFFRawStripSize(in, 0)), '\0');
    ASSERT_EQ(TIFFReadRawStrip(in, 0, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
    TIFFClose(in);

    TPDFTIFFMaker maker;
    maker.Data = strip;
    maker.Width = w;
    maker.Height = h;
    maker.CompressionKind = c.kind;
    std::ofstream(wrapped, std::ios::binary) << Make(maker);
    // tiffinfo must be on the PATH; a nonzero exit status fails the case.
    EXPECT_EQ(std::system(("tiffinfo " + wrapped + " >/dev/null 2>&1").c_str()), 0) << int(c.kind);
    TIFF* back = TIFFOpen(wrapped.c_str(), "r");
    ASSERT_NE(back, nullptr);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(back)));
    for (int y = 0; y < h; ++y) {
      ASSERT_EQ(TIFFReadScanline(back, row.data(), uint32_t(y), 0), 1) << int(c.kind) << " row " << y;
      // Clears the bits past the width in the last byte (61 % 8 = 5 keeps 0xF8), since the picture
      // leaves them zero and the decoder need not.
      row.back() &= uint8_t(0xFF << (8 - w % 8));
      EXPECT_EQ(row, picture[y]) << int(c.kind) << " row " << y;
    }
    TIFFClose(back);
    std::remove(made.c_str());
    std::remove(wrapped.c_str());
  }
  // On POSIX std::remove deletes an empty directory, which the per-case removals leave behind.
  std::remove(dir);
}

}  // namespace
