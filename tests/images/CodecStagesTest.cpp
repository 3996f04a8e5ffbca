// SPDX-License-Identifier: Apache-2.0
// The DCT and JPX stages of the image decoder on their own: what each output
// path leaves behind, the CMYK senses, palettes and damaged data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "core/Utilities.h"
#include "images/ColorManager.h"
#include "images/ImageDecoder.h"
#include "images/JpegImage.h"
#include "images/RasterShrink.h"
#include "platform/Bitmap.h"
#include "platform/JpegCodec.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/Jp2Fixtures.h"
#include "tests/common/JpegFixtures.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/images/ImageTestPdf.h"

namespace {

std::string Jpeg(int components) {
  TJpegFixture f;
  f.Components = components;
  return WriteJpegFixture(f);
}

uint32_t SimpleCMYK(double c, double m, double y, double k) {
  TPDFSimpleColorManager manager;
  TPDFRGBValue rgb;
  manager.CMYKToRGB({c, m, y, k}, rgb);
  return PackRGB(rgb.R, rgb.G, rgb.B);
}

}  // namespace

TEST(DCTStage, PathsAndLeadingLineFeed) {
  const std::string rgb = Jpeg(3);
  TPDFJPEGImage reference;
  TMemoryStream in(rgb);
  ASSERT_TRUE(reference.LoadFromStream(in));

  // Path 0: the JPEG's own size (not the dictionary's), opaque 32 bits, the
  // pixels of the JPEG graphic; a line feed before the JPEG is dropped.
  for (const std::string& data : {rgb, "\n" + rgb}) {
    TPDFImageDecoder d;
    d.Data = data;
    d.Width = 10;
    d.Height = 10;
    d.ColorSpace = "DeviceRGB";
    d.DecodeDCTToBitmap();
    ASSERT_TRUE(d.BitmapReady && d.Bitmap);
    EXPECT_FALSE(d.Failed);
    EXPECT_EQ(d.Bitmap->Width(), 67);
    EXPECT_EQ(d.Bitmap->PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(d.Bitmap->GetPixel(30, 20), reference.GetBitmap()->GetPixel(30, 20));
    EXPECT_EQ(d.Bitmap->GetAlpha(30, 20), 255);
  }
  // Two line feeds are not ours to drop: the data is no JPEG, the image fails.
  for (const std::string& data : {"\n\n" + rgb, std::string(100, 'x'), std::string()}) {
    TPDFImageDecoder d;
    d.Data = data;
    d.ColorSpace = "DeviceRGB";
    d.DecodeDCTToBitmap();
    EXPECT_TRUE(d.Failed);
    EXPECT_FALSE(d.BitmapReady);
  }

  // Path 1 keeps the JPEG file for the list; with KeepOnlyViewable only
  // DeviceRGB pictures stay JPEG, the others are decoded.
  struct TCase {
    const char* Space;
    bool KeepOnlyViewable, Kept;
  } cases[] = {{"DeviceRGB", false, true}, {"DeviceRGB", true, true}, {"DeviceGray", true, false}};
  for (const TCase& c : cases) {
    TPDFImageDecoder d;
    d.Data = "\n" + rgb;
    d.ColorSpace = c.Space;
    d.OutputPath = 1;
    d.KeepOnlyViewable = c.KeepOnlyViewable;
    d.DecodeDCTToBitmap();
    EXPECT_EQ(d.DataKind, c.Kept ? 1 : 0) << c.Space;
    EXPECT_EQ(d.EncodedData != nullptr, c.Kept);
    if (c.Kept) {
      EXPECT_EQ(d.EncodedData->Bytes(), rgb);
      EXPECT_TRUE(d.Data.empty());
    } else {
      EXPECT_TRUE(d.Bitmap != nullptr);
    }
  }

  // Path 2: colour rows in blue-green-red order; grey rows keep a Separation
  // space for the tint conversion, and become DeviceGray otherwise.
  struct TImageCase {
    int Components;
    const char* Space;
    const char* After;
    int ImageComponents;
  } images[] = {{3, "DeviceRGB", "DeviceBGR", 3}, {4, "DeviceCMYK", "DeviceBGR", 3},
                {1, "Separation", "Separation", 1}, {1, "DeviceGray", "DeviceGray", 1}, {1, "ICCBased", "DeviceGray", 1}};
  for (const TImageCase& c : images) {
    const std::string bytes = "\n" + Jpeg(c.Components);
    TPDFImageDecoder d;
    d.RawSamples.assign(bytes.begin(), bytes.end());
    d.ColorSpace = c.Space;
    d.OutputPath = 2;
    d.DecodeDCTToImage(TKestrelStringList());
    ASSERT_TRUE(d.Image) << c.Space;
    EXPECT_EQ(d.ColorSpace, c.After);
    EXPECT_EQ(d.Image->Components, c.ImageComponents);
    EXPECT_EQ(d.Image->Width, 67);
  }
}

TEST(DCTStage, LabRowsKeepTheSampleOrderForTheRasterBuffer) {
  TJpegFixture f;
  f.StoreRGB = true;
  const std::string lab = WriteJpegFixture(f);
  TPDFJPEGImage reference;
  TMemoryStream in(lab);
  ASSERT_TRUE(reference.LoadFromStream(in));
  TPDFImageDecoder d;
  d.RawSamples.assign(lab.begin(), lab.end());
  d.ColorSpace = "Lab";
  d.OutputPath = 2;
  d.DecodeDCTToImage(TKestrelStringList());
  ASSERT_TRUE(d.Image);
  EXPECT_EQ(d.ColorSpace, "Lab");
  const uint8_t* bgr = reference.GetBitmap()->ScanLine(7) + 9 * 3;
  const uint8_t* samples = d.Image->GetRowPointer(7) + 9 * 3;
  EXPECT_EQ(samples[0], bgr[2]);  // L*
  EXPECT_EQ(samples[1], bgr[1]);
  EXPECT_EQ(samples[2], bgr[0]);
}

TEST(DCTStage, CMYKSenses) {
  // A flat picture: C = 255 and the other inks 0 as stored bytes.
  const std::string cmyk = [] {
    TJpegFixture f;
    f.Components = 4;
    f.Width = f.Height = 16;
    f.Quality = 100;
    f.Flat = {255, 0, 0, 0};
    return WriteJpegFixture(f);
  }();
  struct TCase {
    const char* Decode;
    uint32_t Expected;
  } cases[] = {{"", SimpleCMYK(1, 0, 0, 0)},
               {"[ 0 1 0 1 0 1 0 1 ]", SimpleCMYK(1, 0, 0, 0)},
               {"[ 1 0 1 0 1 0 1 0 ]", SimpleCMYK(0, 1, 1, 1)}};
  for (const TCase& c : cases) {
    TPDFImageDecoder d;
    d.Data = cmyk;
    d.ColorSpace = "DeviceCMYK";
    d.Decode = c.Decode;
    d.DecodeDCTToBitmap();
    ASSERT_TRUE(d.Bitmap) << c.Decode;
    const uint32_t got = d.Bitmap->GetPixel(8, 8);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((got >> shift) & 255), int((c.Expected >> shift) & 255), 2) << c.Decode;
  }
}

TEST(DCTStage, DecodeArraysOnGreyAndRGB) {
  // Flat pictures (red 200, green 40, blue 100; grey 200) under Decode
  // arrays: inverted, narrowed, the default.
  auto flat = [](std::vector<int> samples) {
    TJpegFixture f;
    f.Components = int(samples.size());
    f.Width = f.Height = 16;
    f.Quality = 100;
    f.Flat = samples;
    return WriteJpegFixture(f);
  };
  struct TCase {
    const char* Space;
    const char* Decode;
    int R, G, B;
  } cases[] = {{"DeviceRGB", "", 200, 40, 100},
               {"DeviceRGB", "[ 0 1 0 1 0 1 ]", 200, 40, 100},
               {"DeviceRGB", "[ 1 0 1 0 1 0 ]", 55, 215, 155},
               {"DeviceRGB", "[ 1 0 0 1 0 0.5 ]", 55, 40, 50},
               {"DeviceGray", "[ 1 0 ]", 55, 55, 55},
               {"DeviceGray", "[ 0 0.5 ]", 100, 100, 100}};
  for (const TCase& c : cases) {
    const bool grey = std::string(c.Space) == "DeviceGray";
    const std::string jpeg = grey ? flat({200}) : flat({200, 40, 100});
    TPDFImageDecoder d;
    d.Data = jpeg;
    d.ColorSpace = c.Space;
    d.Decode = c.Decode;
    d.DecodeDCTToBitmap();
    ASSERT_TRUE(d.Bitmap) << c.Decode;
    const uint32_t got = d.Bitmap->GetPixel(8, 8);
    EXPECT_NEAR(int(got & 255), c.R, 3) << c.Space << " " << c.Decode;
    EXPECT_NEAR(int((got >> 8) & 255), c.G, 3) << c.Space << " " << c.Decode;
    EXPECT_NEAR(int((got >> 16) & 255), c.B, 3) << c.Space << " " << c.Decode;
    // The rows for the raster buffer (blue, green, red) get the same values.
    TPDFImageDecoder rows;
    rows.RawSamples.assign(jpeg.begin(), jpeg.end());
    rows.ColorSpace = c.Space;
    rows.Decode = c.Decode;
    rows.OutputPath = 2;
    rows.DecodeDCTToImage(TKestrelStringList());
    ASSERT_TRUE(rows.Image) << c.Decode;
    const uint8_t* p = rows.Image->GetRowPointer(8) + 8 * rows.Image->Components;
    EXPECT_NEAR(int(p[0]), grey ? c.R : c.B, 3) << c.Space << " " << c.Decode;
  }
}

TEST(JPXStage, CMYKIndexedAndPaths) {
  // Four components whose first is full: with a CMYK space it is cyan ink.
  TJp2Fixture four;
  four.Width = 4;
  four.Height = 2;
  four.Codestream = true;
  four.Components = {TJp2Component{}, TJp2Component{}, TJp2Component{}, TJp2Component{}};
  four.Flat = {255, 0, 0, 0};
  const std::string cmyk = WriteJp2Fixture(four);
  {
    TPDFImageDecoder d;
    d.Data = cmyk;
    d.ColorSpace = "DeviceCMYK";
    d.DecodeJPXToBitmap();
    ASSERT_TRUE(d.BitmapReady && d.Bitmap);
    EXPECT_EQ(d.Bitmap->GetPixel(1, 1), SimpleCMYK(1, 0, 0, 0));
    EXPECT_EQ(d.Bitmap->GetAlpha(1, 1), 255);
  }
  {
    TPDFImageDecoder d;
    d.RawSamples.assign(cmyk.begin(), cmyk.end());
    d.ColorSpace = "DeviceCMYK";
    d.OutputPath = 2;
    d.DecodeJPXToImage();
    ASSERT_TRUE(d.Image);
    EXPECT_EQ(d.Image->Components, 4);
    EXPECT_EQ(d.Image->GetRowPointer(0)[0], 255);  // C first
    EXPECT_EQ(d.Image->GetRowPointer(0)[3], 0);
  }

  // Indexed RGB, hival 1: index 0 red, 1 blue, anything above 1 blue.
  TJp2Fixture indices;
  indices.Width = 3;
  indices.Height = 1;
  indices.Codestream = true;
  indices.Components = {TJp2Component{}};
  indices.Samples = {0, 1, 200};
  const std::string indexed = WriteJp2Fixture(indices);
  {
    TPDFImageDecoder d;
    d.Data = indexed;
    d.ColorSpace = "Indexed";
    d.IndexedBase = "DeviceRGB";
    d.IndexedHival = 1;
    d.IndexedLookup = std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    d.BitsPerComponent = 8;
    d.Width = 3;
    d.Height = 1;
    d.DecodeJPXToBitmap();
    ASSERT_TRUE(d.Bitmap);
    EXPECT_EQ(d.Bitmap->GetPixel(0, 0), 0x0000FFu);
    EXPECT_EQ(d.Bitmap->GetPixel(1, 0), 0xFF0000u);
    EXPECT_EQ(d.Bitmap->GetPixel(2, 0), 0xFF0000u);
  }
  // A picture that did not decode is 1 x 1: the palette reads that pixel
  // only, and the rest of Width x Height stays black.
  {
    TPDFImageDecoder d;
    d.Data = std::string("\xFF\x4F\xFF\x51\x00\x02", 6);
    d.ColorSpace = "Indexed";
    d.IndexedBase = "DeviceGray";
    d.IndexedHival = 255;
    d.IndexedLookup = std::string(256, '\x80');
    d.BitsPerComponent = 8;
    d.Width = 50;
    d.Height = 40;
    d.DecodeJPXToBitmap();
    ASSERT_TRUE(d.Bitmap);
    EXPECT_EQ(d.Bitmap->Width(), 50);
    EXPECT_EQ(d.Bitmap->GetPixel(0, 0), 0x808080u);
    EXPECT_EQ(d.Bitmap->GetPixel(49, 39), 0u);
  }

  // RGB without a ColorSpace entry: 24 bits in path 0, blue-green-red rows
  // in path 2; data of no JPEG 2000 kind leaves no picture and no failure.
  TJp2Fixture rgbFixture;
  rgbFixture.Components = {TJp2Component{}, TJp2Component{}, TJp2Component{}};
  const std::string rgb = WriteJp2Fixture(rgbFixture);
  {
    TPDFImageDecoder d;
    d.Data = rgb;
    d.DecodeJPXToBitmap();
    ASSERT_TRUE(d.Bitmap);
    EXPECT_EQ(d.Bitmap->PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(d.Bitmap->GetAlpha(3, 3), 255);
    TPDFImageDecoder p;
    p.RawSamples.assign(rgb.begin(), rgb.end());
    p.ColorSpace = "DeviceRGB";
    p.OutputPath = 2;
    p.DecodeJPXToImage();
    ASSERT_TRUE(p.Image);
    EXPECT_EQ(p.ColorSpace, "DeviceBGR");
    EXPECT_EQ(p.Image->Components, 3);
  }
  {
    TPDFImageDecoder d;
    d.Data = "not JPEG 2000 at all";
    d.ColorSpace = "DeviceRGB";
    d.DecodeJPXToBitmap();
    EXPECT_FALSE(d.BitmapReady);
    EXPECT_FALSE(d.Failed);
    EXPECT_FALSE(d.Bitmap);
  }
}

// A 4-bit palette picture under a PDF Indexed space whose BitsPerComponent
// is 4 takes its colours from the PDF's table; the opacity channel inside the
// data is the soft mask when the dictionary has SMaskInData, and four colour
// components without channel definitions are red, green, blue, opacity.
TEST(JPXStage, PaletteOfFourBitsAndOpacityInTheData) {
  TJp2Fixture indices;
  indices.Width = 3;
  indices.Height = 1;
  indices.Codestream = true;
  indices.Components = {TJp2Component{1, 1, 4, false}};
  indices.Samples = {0, 5, 15};
  std::vector<std::array<uint8_t, 3>> palette;
  std::string lookup;
  for (int i = 0; i < 16; ++i) {
    palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 8)});
    lookup += std::string{char(i * 16), char(255 - i * 16), char(i * 8)};
  }
  {
    TPDFImageDecoder d;
    d.Data = WrapJp2WithPalette(WriteJp2Fixture(indices), 3, 1, 4, palette);
    d.ColorSpace = "Indexed";
    d.IndexedBase = "DeviceRGB";
    d.IndexedHival = 15;
    d.IndexedLookup = lookup;
    d.BitsPerComponent = 4;
    d.Width = 3;
    d.Height = 1;
    d.DecodeJPXToBitmap();
    ASSERT_TRUE(d.Bitmap);
    for (int x = 0; x < 3; ++x) {
      const auto& e = palette[size_t(indices.Samples[size_t(x)])];
      EXPECT_EQ(d.Bitmap->GetPixel(x, 0), uint32_t(e[0] | e[1] << 8 | e[2] << 16)) << x;
    }
  }

  const TJp2Component c8, alpha{1, 1, 8, false, true};
  struct TCase {
    const char* Name;
    std::vector<TJp2Component> Components;
    int Space;
    bool Codestream;
    std::vector<int> Flat;
    const char* ColorSpace;
    uint32_t Colour;
    int Opacity;
  } cases[] = {
      {"RGB with opacity in the channel definitions", {c8, c8, c8, alpha}, 1, false, {200, 100, 50, 128}, "DeviceRGB",
       PackRGB(200 / 255.0, 100 / 255.0, 50 / 255.0), 128},
      {"four components without definitions", {c8, c8, c8, c8}, 1, true, {200, 100, 50, 60}, "DeviceRGB",
       PackRGB(200 / 255.0, 100 / 255.0, 50 / 255.0), 60},
      {"grey with opacity", {c8, alpha}, 2, false, {90, 40}, "DeviceGray", PackRGB(90 / 255.0, 90 / 255.0, 90 / 255.0),
       40},
  };
  for (const TCase& c : cases) {
    TJp2Fixture f;
    f.Width = 4;
    f.Height = 2;
    f.Components = c.Components;
    f.ColorSpace = c.Space;
    f.Codestream = c.Codestream;
    f.Flat = c.Flat;
    const std::string bytes = WriteJp2Fixture(f);
    ASSERT_FALSE(bytes.empty()) << c.Name;
    for (int maskInData : {0, 1, 2}) {
      TPDFImageDecoder d;
      d.Data = bytes;
      d.ColorSpace = c.ColorSpace;
      d.SMaskInData = maskInData;
      d.DecodeJPXToBitmap();
      ASSERT_TRUE(d.Bitmap) << c.Name;
      EXPECT_EQ(d.Bitmap->GetPixel(2, 1) & 0xFFFFFF, c.Colour) << c.Name;
      if (maskInData == 0) {
        EXPECT_EQ(d.MaskKind, 0) << c.Name;
        continue;
      }
      EXPECT_EQ(d.MaskKind, 3) << c.Name;
      ASSERT_TRUE(d.MaskBitmap) << c.Name;
      EXPECT_EQ(d.MaskBitmap->ScanLine(1)[2], c.Opacity) << c.Name;
    }
  }
}

// The image list's JPEG data is the stream's JPEG file, as pdfimages -j
// writes it.
TEST(DCTStage, ListedJPEGIsWhatPdfimagesWrites) {
  const std::string jpeg = Jpeg(3);
  const std::string content = "q 67 0 0 45 0 0 cm /Im0 Do Q";
  const std::string pdf = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 67 45] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /XObject /Subtype /Image /Width 67 /Height 45 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
       "/Filter /DCTDecode /Length " + std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream"});
  char dir[] = "/tmp/velomira-pdfimages-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/in.pdf";
  std::ofstream(path, std::ios::binary) << pdf;
  const std::string cmd = "pdfimages -j " + path + " " + dir + "/img >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "pdfimages is not available";
  }
  std::ifstream in(std::string(dir) + "/img-000.jpg", std::ios::binary);
  const std::string listed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(dir);

  TPDFImageDecoder d;
  d.Data = jpeg;
  d.ColorSpace = "DeviceRGB";
  d.OutputPath = 1;
  d.DecodeDCTToBitmap();
  ASSERT_TRUE(d.EncodedData);
  EXPECT_EQ(d.DataKind, 1);
  EXPECT_EQ(d.EncodedData->Bytes(), listed);
}

// A JPEG picture drawn far smaller than its size is decoded at the smallest
// DCT scale still no smaller than the size it is averaged down to, and only
// when nothing else needs its whole grid; averaged down, it shows what the
// whole picture shows, within the differences of the library's scaled
// transform.
TEST(DCTStage, PicturesDrawnFarSmallerDecodeAtAFraction) {
  // A photograph's smooth changes, and a dark box with hard edges.
  TBitmap photo(400, 300, TPixelFormat::pf24bit);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool box = x >= 150 && x < 250 && y >= 100 && y < 180;
      const int r = box ? 20 : int(128 + 100 * std::sin(x / 37.0)), g = box ? 30 : int(128 + 100 * std::cos(y / 29.0));
      photo.SetPixel(x, y, uint32_t(r) | uint32_t(g) << 8 | uint32_t(box ? 40 : (x + y) / 3) << 16);
    }
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(photo, TJpegEncodeOptions{}, jpeg, error)) << error;
  auto decoded = [&](bool may, double across, double down, bool onItsSide,
                     const std::function<void(TPDFImageDecoder&)>& set = {}) {
    auto d = std::make_unique<TPDFImageDecoder>();
    d->Data = jpeg;
    d->Width = 400;
    d->Height = 300;
    d->ColorSpace = "DeviceRGB";
    d->MayDecodeSmaller = may;
    d->DeviceCorners[0] = {10, 10};
    d->DeviceCorners[1] = onItsSide ? TPDFPoint{10, 10 + across} : TPDFPoint{10 + across, 10};
    d->DeviceCorners[2] = onItsSide ? TPDFPoint{10 + down, 10} : TPDFPoint{10, 10 + down};
    if (set) set(*d);
    d->DecodeDCTToBitmap();
    return d;
  };
  struct TCase {
    const char* what;
    bool may;
    double across, down;
    bool onItsSide;
    std::function<void(TPDFImageDecoder&)> set;
    int width, height;  // of the decoded picture
  } const cases[] = {
      {"a quarter, twice as large", true, 50, 37, false, {}, 100, 75},
      {"on its side", true, 50, 37, true, {}, 100, 75},
      {"half, exactly", true, 200, 150, false, {}, 200, 150},
      {"an eighth, rounded up", true, 25, 19, false, {}, 50, 38},
      {"an eighth, exactly", true, 50, 38, false, {}, 50, 38},
      {"a half, under twice as large", true, 150, 120, false, {}, 400, 300},
      {"a pixel more than half", true, 201, 150, false, {}, 400, 300},
      {"at its size", true, 400, 300, false, {}, 400, 300},
      {"narrow but whole in height", true, 40, 300, false, {}, 400, 300},
      {"not asked", false, 40, 30, false, {}, 400, 300},
      {"soft mask", true, 40, 30, false, [](TPDFImageDecoder& d) { d.MaskKind = 3; }, 400, 300},
      {"colour key", true, 40, 30, false, [](TPDFImageDecoder& d) { d.MaskKind = 4; }, 400, 300},
      {"a mask itself", true, 40, 30, false, [](TPDFImageDecoder& d) { d.IsMask = true; }, 400, 300},
      {"JPEG kept", true, 40, 30, false, [](TPDFImageDecoder& d) { d.KeepJPEG = true; }, 400, 300},
      {"for EPS", true, 40, 30, false, [](TPDFImageDecoder& d) { d.ForEPS = true; }, 400, 300},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto d = decoded(c.may, c.across, c.down, c.onItsSide, c.set);
    ASSERT_TRUE(d->BitmapReady && d->Bitmap);
    EXPECT_EQ(d->Bitmap->Width(), c.width);
    EXPECT_EQ(d->Bitmap->Height(), c.height);
    EXPECT_EQ(d->DecodedSmaller(), c.width < 400);
  }
  // The listing keeps the file itself.
  const auto listed = decoded(true, 40, 30, false, [](TPDFImageDecoder& d) { d.OutputPath = 1; });
  EXPECT_EQ(listed->DataKind, 1);
  EXPECT_FALSE(listed->DecodedSmaller());

  // Averaged down to the pixels it covers, the fraction gives the whole
  // picture's pixels within a few levels on average, and matches them as a
  // peer's page must; an edge may fall a pixel to one side when the
  // fraction's pixels are not whole blocks of the picture's.
  for (const auto& [across, down] : {std::pair{100.0, 75.0}, std::pair{200.0, 150.0}, std::pair{90.0, 70.0},
                                     std::pair{40.0, 30.0}, std::pair{25.0, 19.0}}) {
    SCOPED_TRACE(across);
    const auto small = decoded(true, across, down, false), whole = decoded(false, across, down, false);
    ASSERT_TRUE(small->DecodedSmaller());
    TBitmap a, b;
    ASSERT_TRUE(ShrinkPicture(*small->Bitmap, int32_t(across), int32_t(down), a));
    ASSERT_TRUE(ShrinkPicture(*whole->Bitmap, int32_t(across), int32_t(down), b));
    int64_t total = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < 4 * a.Width(); ++x) total += std::abs(int(a.ScanLine(y)[x]) - int(b.ScanLine(y)[x]));
    const bool wholeBlocks = small->Bitmap->Width() == across;
    EXPECT_LE(double(total) / (4.0 * a.Width() * a.Height()), wholeBlocks ? 1.5 : 3.5);
    EXPECT_GE(ImageAgreement(RGBImageFromBitmap(a), RGBImageFromBitmap(b)), kMatchShare);
  }

  // Drawn larger later, the picture decoded at a fraction is no longer
  // large enough; the whole one always is.
  const auto quarter = decoded(true, 50, 37, false);
  EXPECT_TRUE(quarter->LargeEnoughFor({0, 0}, {50, 0}, {0, 37}));
  EXPECT_TRUE(quarter->LargeEnoughFor({0, 0}, {25, 0}, {0, 19}));
  EXPECT_FALSE(quarter->LargeEnoughFor({0, 0}, {95, 0}, {0, 75}));
  EXPECT_FALSE(quarter->LargeEnoughFor({0, 0}, {400, 0}, {0, 300}));
  EXPECT_TRUE(decoded(false, 90, 70, false)->LargeEnoughFor({0, 0}, {400, 0}, {0, 300}));
}

// A picture drawn small and then at its size, or at another small size, on
// one page: the second drawing decodes it again instead of stretching the
// fraction or the averaged raster kept from the first, and shows what it
// shows alone.
TEST(DCTStage, PictureDecodedSmallIsDecodedAgainForALargerDrawing) {
  TJpegFixture f;
  f.Width = 400;
  f.Height = 300;
  const std::string jpeg = WriteJpegFixture(f);
  auto page = [&](const std::string& content) {
    return AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 620 420] /Contents 4 0 R"
                            " /Resources << /XObject << /Im 5 0 R >> >> >>",
                            TestStreamObject("", content),
                            TestStreamObject("/Type /XObject /Subtype /Image /Width 400 /Height 300 /ColorSpace /DeviceRGB"
                                             " /BitsPerComponent 8 /Filter /DCTDecode",
                                             jpeg)});
  };
  // The second drawing, at (200, 100) on the page.
  for (const auto& [width, height] : {std::pair{400, 300}, std::pair{150, 110}}) {
    SCOPED_TRACE(width);
    const std::string second =
        "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 200 100 cm /Im Do Q\n";
    TRGBImage both, alone;
    ASSERT_TRUE(RenderPDFBytes(page("q 80 0 0 60 10 10 cm /Im Do Q\n" + second), 72, both));
    ASSERT_TRUE(RenderPDFBytes(page(second), 72, alone));
    ASSERT_EQ(both.Width, alone.Width);
    ASSERT_EQ(both.Height, alone.Height);
    int differing = 0;
    for (int y = 420 - 100 - height; y < 320; ++y)
      for (int x = 200; x < 200 + width; ++x) differing += std::memcmp(both.At(x, y), alone.At(x, y), 3) != 0;
    EXPECT_EQ(differing, 0);
  }
}
