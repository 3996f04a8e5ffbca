// SPDX-License-Identifier: Apache-2.0
// Page bitmaps written as TIFF: the resolution reaches the file, the
// monochrome threshold darkens the bitmap first, and the pixels survive.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <string>

#include "output/TiffExport.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace {

// Writes the encoded bytes to the temporary file and opens it again with libtiff, which reads from
// a file name; the result is null when libtiff cannot open or parse the file.
TIFF* OpenWritten(const std::string& bytes, const std::string& path) {
  std::ofstream(path, std::ios::binary) << bytes;
  return TIFFOpen(path.c_str(), "r");
}

TEST(PDFTIFFExport, ResolutionThresholdAndPixels) {
  TBitmap bitmap(3, 2, TPixelFormat::pf24bit);
  // Greys laid out row by row, three pixels to a row: 100, 200, 255 on row 0 and 149, 150, 0 on
  // row 1. All three channels get the same grey, so any one channel can be checked.
  const uint8_t greys[6] = {100, 200, 255, 149, 150, 0};
  for (int i = 0; i < 6; ++i) {
    uint8_t* p = bitmap.ScanLine(i / 3) + 3 * (i % 3);
    p[0] = p[1] = p[2] = greys[i];
  }
  // mkstemp replaces the XXXXXX and creates the file; only its name is needed, so the descriptor
  // is closed straight away.
  char path[] = "/tmp/tiff-export-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);

  TGDIPlusSettings settings;
  TMemoryStream colour;
  ASSERT_TRUE(SaveBitmapToTIFFStream(bitmap, colour, settings, 300));
  // 300 dpi at 0.0254 m to the inch is 300 / 0.0254 ≈ 11811.02 pixels per metre, and the save
  // leaves 11811 in the bitmap.
  EXPECT_EQ(bitmap.XPelsPerMeter, 11811);
  TIFF* tif = OpenWritten(colour.Bytes(), path);
  ASSERT_NE(tif, nullptr);
  float x = 0, y = 0;
  uint16_t unit = 0, bits = 0, compression = 0;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y);
  TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  EXPECT_EQ(x, 300.0f);
  EXPECT_EQ(y, 300.0f);
  EXPECT_EQ(unit, RESUNIT_INCH);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(compression, COMPRESSION_LZW);
  // With 8 bits per sample, byte 3 * i + 1 is the middle channel of pixel i. That equals the grey
  // written for it, because every channel was set alike.
  std::string row(size_t(TIFFScanlineSize(tif)), '\0');
  for (uint32_t r = 0; r < 2; ++r) {
    ASSERT_EQ(TIFFReadScanline(tif, row.data(), r, 0), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(uint8_t(row[3 * i + 1]), greys[r * 3 + i]);
  }
  TIFFClose(tif);

  // Threshold 150: 100 and 149 become black in the bitmap itself.
  settings.MonochromeThreshold = 150;
  TMemoryStream mono;
  ASSERT_TRUE(SaveBitmapToCCITT4TIFFStream(bitmap, mono, settings, 300));
  // With threshold 150, greys below it (100 and 149) become 0, and 150 and above keep their value.
  // Only the first channel is checked.
  const uint8_t after[6] = {0, 200, 255, 0, 150, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bitmap.ScanLine(i / 3)[3 * (i % 3)], after[i]) << i;
  tif = OpenWritten(mono.Bytes(), path);
  ASSERT_NE(tif, nullptr);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  EXPECT_EQ(bits, 1);
  EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
  TIFFClose(tif);
  std::remove(path);
}

}  // namespace
