// SPDX-License-Identifier: Apache-2.0
// The JPEG graphic against djpeg: the same library decodes the same bytes,
// so colour and grey pictures must come out byte for byte as djpeg writes
// them; CMYK goes through the colour manager and is checked against djpeg's
// own ink product.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "api/Kestrel.h"
#include "images/ColorManager.h"
#include "images/JpegImage.h"
#include "platform/Bitmap.h"
#include "platform/JpegCodec.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/JpegFixtures.h"

namespace {

// Extra options go between -pnm and -outfile, so the input stays the last argument as djpeg
// expects; the tool's PNM output is parsed into the same TRGBImage form that our bitmaps are
// turned into for comparison.
bool Djpeg(const std::string& jpeg, std::vector<std::string> options, TRGBImage& image) {
  std::vector<std::string> args = {"djpeg", "-pnm"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-outfile", "OUT", "IN"});
  std::string pnm;
  return RunReferenceTool(args, jpeg, pnm, "in.jpg", "out.pnm") && ParsePNM(pnm, image);
}

// A failed load is only an EXPECT, so the test goes on and the later checks, such as a null bitmap
// or a LastError, say what went wrong; the graphic is returned so a call can be chained.
TPDFJPEGImage& Load(TPDFJPEGImage& graphic, const std::string& bytes) {
  TMemoryStream stream(bytes);
  EXPECT_TRUE(graphic.LoadFromStream(stream));
  return graphic;
}

// The ASSERTs return only from this helper, and only when the sizes differ, so the pixel loop
// never indexes past the shorter vector; the loop counts the pixels that differ, so a failure
// reports how many.
void ExpectSamePixels(const TRGBImage& ours, const TRGBImage& peer, const std::string& what) {
  ASSERT_EQ(ours.Width, peer.Width) << what;
  ASSERT_EQ(ours.Height, peer.Height) << what;
  size_t differ = 0;
  for (size_t i = 0; i < ours.Pixels.size(); ++i) differ += ours.Pixels[i] != peer.Pixels[i];
  EXPECT_EQ(differ, 0u) << what;
}

// The ink product djpeg applies to CMYK on the stored values
// (red = C x K / 255 ...): the manager's formula R = (1 - C)(1 - K) on inks
// that are the complements of the stored bytes.
class TProductManager final : public TPDFColorManager {
 public:
  // The values run from 0 to 1, and the graphic hands in inks that are complements of the stored
  // bytes, so 1 - C is C/255 on the byte. For example, stored C = 255 and K = 128 give (1 - 0) x
  // (1 - 0.498) = 0.502, about 128, which is djpeg's 255 x 128 / 255.
  void CMYKToRGB(const TPDFCMYKValue& v, TPDFRGBValue& rgb) override {
    rgb.R = (1 - v.C) * (1 - v.K);
    rgb.G = (1 - v.M) * (1 - v.K);
    rgb.B = (1 - v.Y) * (1 - v.K);
  }
  // No further colour conversion, so the packed colour is exactly the ink product above.
  uint32_t RGBToColor(TPDFRGBValue& rgb) override { return PackRGB(rgb.R, rgb.G, rgb.B); }
  void LabToRGB(const TPDFLabValue&, TPDFRGBValue&) override {}
};

struct TDecodeCase {
  const char* Name;
  TJpegFixture Fixture;
};

// Only these four fields are set; every other fixture field, such as the size, keeps its default.
TJpegFixture Fixture(int components, bool progressive, bool half, int restart) {
  TJpegFixture f;
  f.Components = components;
  f.Progressive = progressive;
  f.HalfChroma = half;
  f.RestartRows = restart;
  return f;
}

// The density and the DC entry of the luminance table of JPEG bytes.
struct TJpegHeaderFacts {
  // A density unit of 1 is dots per inch in the JFIF header.
  int DensityUnit = -1, XDensity = 0, YDensity = 0, Components = 0, LumaDC = 0;
};

// Only the header is read, with no decompression started, which is enough for the density, the
// component count and the quantisation tables.
TJpegHeaderFacts HeaderFacts(const std::string& bytes) {
  TJpegHeaderFacts facts;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  facts.DensityUnit = cinfo.density_unit;
  facts.XDensity = cinfo.X_density;
  facts.YDensity = cinfo.Y_density;
  facts.Components = cinfo.num_components;
  // Slot 0 holds the luminance table, and entry 0 is its DC step; LumaDC stays 0 if that slot has
  // no table.
  if (cinfo.quant_tbl_ptrs[0]) facts.LumaDC = cinfo.quant_tbl_ptrs[0]->quantval[0];
  jpeg_destroy_decompress(&cinfo);
  return facts;
}

}  // namespace

TEST(PDFJPEGImage, ColourAndGreyDecodeAsDjpeg) {
  const TDecodeCase cases[] = {
      {"baseline 4:2:0", Fixture(3, false, true, 0)},
      {"baseline 4:4:4", Fixture(3, false, false, 0)},
      {"progressive 4:2:0", Fixture(3, true, true, 0)},
      {"progressive 4:4:4", Fixture(3, true, false, 0)},
      {"restart markers", Fixture(3, false, true, 1)},
      {"grey baseline", Fixture(1, false, false, 0)},
      {"grey progressive", Fixture(1, true, false, 2)},
  };
  for (const TDecodeCase& c : cases) {
    const std::string bytes = WriteJpegFixture(c.Fixture);
    TRGBImage peer;
    // Every case compares against djpeg, so without the tool the test cannot go on.
    ASSERT_TRUE(Djpeg(bytes, {}, peer)) << "djpeg (libjpeg-turbo-progs) is needed";
    TPDFJPEGImage graphic;
    Load(graphic, bytes);
    // The stored data counts as grey only for one-component fixtures.
    EXPECT_EQ(graphic.SharedData().Grayscale, c.Fixture.Components == 1) << c.Name;
    EXPECT_EQ(graphic.ProgressiveEncoding, c.Fixture.Progressive) << c.Name;
    EXPECT_EQ(graphic.Width(), c.Fixture.Width);
    const TBitmap* bitmap = graphic.GetBitmap();
    ASSERT_NE(bitmap, nullptr) << c.Name;
    if (c.Fixture.Components == 1) {
      // Grey output keeps all 256 levels in an 8-bit picture with a grey palette.
      EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf8bit) << c.Name;
      // Palette index 200 maps to the grey level 200, which shows the palette is the identity
      // ramp.
      EXPECT_EQ(bitmap->Palette()[200], (TRGBQuad{200, 200, 200, 0}));
    } else {
      EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf24bit) << c.Name;
    }
    // Both sides are compared as RGB images, so an 8-bit palette picture is expanded before the
    // byte-for-byte check.
    ExpectSamePixels(RGBImageFromBitmap(*bitmap), peer, c.Name);
  }
}

// Each case pairs djpeg switches with the graphic's settings that must give the same output. Scale
// 1 is 1/2 and scale 3 is 1/8, and PixelFormat 1 is the 236-colour quantised output.
TEST(PDFJPEGImage, DecodingSettingsFollowTheLibrary) {
  const std::string progressive = WriteJpegFixture(Fixture(3, true, true, 0));
  struct TCase {
    const char* Name;
    std::vector<std::string> DjpegOptions;
    void (*Set)(TPDFJPEGImage&);
  } cases[] = {
      {"scale 1/2", {"-scale", "1/2"}, [](TPDFJPEGImage& g) { g.Scale = 1; }},
      {"scale 1/8", {"-scale", "1/8"}, [](TPDFJPEGImage& g) { g.Scale = 3; }},
      {"grey output", {"-grayscale"}, [](TPDFJPEGImage& g) { g.Grayscale = true; }},
      {"fast", {"-dct", "fast", "-dither", "ordered", "-onepass", "-colors", "236"},
       [](TPDFJPEGImage& g) { g.Performance = 1; g.PixelFormat = 1; }},
      {"236 colours", {"-colors", "236"}, [](TPDFJPEGImage& g) { g.PixelFormat = 1; }},
  };
  for (const TCase& c : cases) {
    TRGBImage peer;
    ASSERT_TRUE(Djpeg(progressive, c.DjpegOptions, peer)) << c.Name;
    TPDFJPEGImage graphic;
    // The settings are made before loading, so they apply when the data is decoded.
    c.Set(graphic);
    Load(graphic, progressive);
    const TBitmap* bitmap = graphic.GetBitmap();
    ASSERT_NE(bitmap, nullptr) << c.Name;
    ExpectSamePixels(RGBImageFromBitmap(*bitmap), peer, c.Name);
  }
}

TEST(PDFJPEGImage, CMYKInksThroughTheColourManager) {
  struct TCase {
    const char* Name;
    bool YCCK, Adobe, Progressive;
  } cases[] = {
      {"CMYK with Adobe marker", false, true, false},
      {"CMYK without Adobe marker", false, false, false},
      {"YCCK", true, true, false},
      {"progressive CMYK", false, true, true},
  };
  for (const TCase& c : cases) {
    TJpegFixture f = Fixture(4, c.Progressive, false, 0);
    f.YCCK = c.YCCK;
    f.AdobeMarker = c.Adobe;
    const std::string bytes = WriteJpegFixture(f);
    TRGBImage peer;
    ASSERT_TRUE(Djpeg(bytes, {}, peer)) << c.Name;
    TProductManager product;
    TPDFJPEGImage graphic;
    // The manager is set before loading, so the CMYK to RGB conversion during decoding uses the
    // ink product.
    graphic.SetColorManager(&product);
    Load(graphic, bytes);
    ASSERT_NE(graphic.GetBitmap(), nullptr) << c.Name;
    // CMYK input comes out as 24-bit RGB, with no fourth channel.
    EXPECT_EQ(graphic.GetBitmap()->PixelFormat(), TPixelFormat::pf24bit);
    ExpectSamePixels(RGBImageFromBitmap(*graphic.GetBitmap()), peer, c.Name);
  }
}

TEST(PDFJPEGImage, DirectCMYKReadsTheStoredBytesAsInks) {
  const std::string bytes = WriteJpegFixture(Fixture(4, false, false, 0));
  TBitmap stored;
  std::string error;
  // Empty options give the raw four stored bytes a pixel; they are the reference that both senses
  // of the inks are computed from.
  ASSERT_TRUE(DecodeJpeg(bytes.data(), bytes.size(), {}, stored, error));
  ASSERT_EQ(stored.PixelFormat(), TPixelFormat::pf32bit);
  TPDFSimpleColorManager manager;
  TPDFJPEGImage graphic;
  graphic.SetColorManager(&manager);
  Load(graphic, bytes);
  // Copied because after UseDirectCMYK, GetBitmap gives the picture converted the other way.
  TBitmap complemented = *graphic.GetBitmap();
  graphic.UseDirectCMYK();
  EXPECT_TRUE(graphic.InvertedCMYK());
  const TBitmap& direct = *graphic.GetBitmap();
  // directSense reads a byte as the ink itself, and the other sense reads it as its complement;
  // the result is listed blue, green, red to match the byte order of a 24-bit scan line, rounded
  // to the nearest value and clamped to 0..255.
  auto expected = [&](const uint8_t* s, bool directSense, int channel) {
    auto ink = [&](int i) { return directSense ? s[i] / 255.0 : 1 - s[i] / 255.0; };
    TPDFRGBValue rgb;
    manager.CMYKToRGB({ink(0), ink(1), ink(2), ink(3)}, rgb);
    const double v[3] = {rgb.B, rgb.G, rgb.R};
    return int(std::clamp(std::nearbyint(v[channel] * 255), 0.0, 255.0));
  };
  // Only every fifth row and third column is checked, which is enough to catch a wrong sense or
  // channel order.
  for (int y = 0; y < stored.Height(); y += 5)
    for (int x = 0; x < stored.Width(); x += 3) {
      const uint8_t* s = stored.ScanLine(y) + x * 4;
      for (int ch = 0; ch < 3; ++ch) {
        ASSERT_EQ(complemented.ScanLine(y)[x * 3 + ch], expected(s, false, ch)) << x << "," << y;
        ASSERT_EQ(direct.ScanLine(y)[x * 3 + ch], expected(s, true, ch)) << x << "," << y;
      }
    }
}

TEST(PDFJPEGImage, ConversionTableOfTheSimpleManager) {
  // Pure inks through the default manager, in both senses of the bytes.
  struct TCase {
    uint8_t C, M, Y, K;
    bool Direct;
  } cases[] = {{255, 0, 0, 0, true}, {0, 255, 255, 255, false}, {0, 0, 0, 0, true},
               {0, 0, 0, 255, true}, {128, 64, 32, 16, true}};
  for (const TCase& c : cases) {
    TBitmap bitmap(1, 1, TPixelFormat::pf32bit);
    uint8_t* p = bitmap.ScanLine(0);
    p[0] = c.C, p[1] = c.M, p[2] = c.Y, p[3] = c.K;
    TPDFSimpleColorManager manager;
    // The conversion turns the 32-bit bitmap into 24 bits in place; the expected colour goes
    // through the same manager and PackRGB, so the check is about byte sense and order, not the
    // formula.
    ConvertCMYKBitmap(bitmap, manager, c.Direct);
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    auto ink = [&](uint8_t v) { return c.Direct ? v / 255.0 : 1 - v / 255.0; };
    TPDFRGBValue rgb;
    manager.CMYKToRGB({ink(c.C), ink(c.M), ink(c.Y), ink(c.K)}, rgb);
    EXPECT_EQ(bitmap.GetPixel(0, 0), PackRGB(rgb.R, rgb.G, rgb.B));
  }
  // Cyan ink alone: no red, full green and blue.
  TBitmap cyan(1, 1, TPixelFormat::pf32bit);
  cyan.ScanLine(0)[0] = 255;
  TPDFSimpleColorManager manager;
  ConvertCMYKBitmap(cyan, manager, true);
  // Byte 2 is red and byte 0 is blue in the 24-bit layout; the thresholds are loose, so they hold
  // for the manager's formula without pinning its exact values.
  EXPECT_LT(cyan.ScanLine(0)[2], 64);
  EXPECT_GT(cyan.ScanLine(0)[0], 192);
}

TEST(PDFJPEGImage, DamagedData) {
  const std::string bytes = WriteJpegFixture(Fixture(3, false, true, 0));
  TPDFJPEGImage full;
  Load(full, bytes);
  const TBitmap whole = *full.GetBitmap();

  // Cut in the middle of the entropy data: the picture keeps its size and
  // the rows that were read.
  TPDFJPEGImage cut;
  // Half the bytes cut the entropy data while the header and tables survive.
  Load(cut, bytes.substr(0, bytes.size() / 2));
  const TBitmap* part = cut.GetBitmap();
  ASSERT_NE(part, nullptr) << cut.LastError();
  EXPECT_EQ(part->Width(), whole.Width());
  EXPECT_EQ(part->Height(), whole.Height());
  // Only the first 8 rows are compared; they lie well within the data that was kept.
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(std::memcmp(part->ScanLine(y), whole.ScanLine(y), size_t(whole.Width()) * 3), 0) << y;

  // Bytes that do not start a JPEG are refused and leave the graphic as it was.
  TPDFJPEGImage graphic;
  Load(graphic, bytes);
  // The bytes start with the SOI and APP0 markers, so they get past the start of the file and fail
  // only later.
  TMemoryStream junk(std::string("\xFF\xD8\xFF\xE0 not a jpeg at all", 24));
  EXPECT_FALSE(graphic.LoadFromStream(junk));
  // The failed load keeps the earlier stored data unchanged.
  EXPECT_EQ(graphic.SharedData().Data, bytes);

  // A header that reads but whose scan has no quantisation tables: the
  // library gives up before the first row; no picture, and a reason.
  std::string noTables;
  // Each DQT segment is skipped using its big-endian length, which counts itself but not the
  // marker, so 2 is added; a length of 0x43 skips 69 bytes. From SOS on, the rest is copied whole,
  // so no byte of the scan data is taken for a marker.
  for (size_t i = 0; i < bytes.size();) {
    if (i + 4 <= bytes.size() && uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == 0xDB) {
      i += 2 + (size_t(uint8_t(bytes[i + 2])) << 8 | uint8_t(bytes[i + 3]));
      continue;
    }
    if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == 0xDA) {
      noTables += bytes.substr(i);
      break;
    }
    noTables += bytes[i++];
  }
  TPDFJPEGImage bad;
  Load(bad, noTables);
  // Loading succeeds at the stream level, but decoding yields no bitmap, so there is nothing to
  // write as BMP.
  EXPECT_EQ(bad.GetBitmap(), nullptr);
  EXPECT_FALSE(bad.LastError().empty());
  EXPECT_FALSE(bad.SaveBitmapAsBMP(junk));
  TPDFJPEGImage none;
  // A default-constructed graphic holds no data and no picture.
  EXPECT_EQ(none.GetBitmap(), nullptr);
  EXPECT_TRUE(none.Empty());
}

TEST(PDFJPEGImage, CompressionWritesQualityAndResolution) {
  TBitmap bitmap(40, 30, TPixelFormat::pf24bit);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) bitmap.SetPixel(x, y, uint32_t(x * 6) | uint32_t(y * 8) << 8 | 0x400000);
  for (bool grey : {false, true}) {
    TPDFJPEGImage graphic;
    graphic.Assign(bitmap);
    graphic.Quality = 75;
    graphic.Resolution = 150;
    graphic.Grayscale = grey;
    TMemoryStream out;
    ASSERT_TRUE(graphic.SaveToStream(out));
    EXPECT_EQ(graphic.SharedData().Grayscale, grey);
    const TJpegHeaderFacts facts = HeaderFacts(out.Bytes());
    EXPECT_EQ(facts.DensityUnit, 1);
    EXPECT_EQ(facts.XDensity, 150);
    EXPECT_EQ(facts.YDensity, 150);
    EXPECT_EQ(facts.Components, grey ? 1 : 3);
    // Quality 75 scales the standard luminance table by one half: its DC
    // entry 16 becomes 8.
    EXPECT_EQ(facts.LumaDC, 8);

    TPDFJPEGImage back;
    Load(back, out.Bytes());
    const TRGBImage a = RGBImageFromBitmap(*back.GetBitmap());
    TBitmap reference = bitmap;
    // The reference for the grey case is converted to 8 bits, so that both sides hold grey.
    if (grey) reference.SetPixelFormat(TPixelFormat::pf8bit);
    // The coding is lossy, so agreement within a tolerance is checked instead of equal bytes.
    EXPECT_GE(ImageAgreement(a, RGBImageFromBitmap(reference), 12), 0.99);
  }
}

TEST(PDFJPEGImage, StoredFormSharingAndEquality) {
  TPDFJPEGImage empty;
  TMemoryStream stored;
  ASSERT_TRUE(empty.WriteData(stored));
  // An empty graphic writes only a 4-byte count of zero.
  EXPECT_EQ(stored.Bytes(), std::string(4, '\0'));
  stored.SetPosition(0);
  TPDFJPEGImage readBack;
  ASSERT_TRUE(readBack.ReadData(stored));
  EXPECT_TRUE(readBack.Empty());

  const std::string bytes = WriteJpegFixture(Fixture(3, false, true, 0));
  TPDFJPEGImage a;
  Load(a, bytes);
  TMemoryStream form;
  ASSERT_TRUE(a.WriteData(form));
  // The stored form is the 4-byte count followed by the JPEG bytes as loaded.
  EXPECT_EQ(form.Bytes().size(), bytes.size() + 4);
  form.SetPosition(0);
  TPDFJPEGImage b;
  ASSERT_TRUE(b.ReadData(form));
  EXPECT_TRUE(a.Equals(b));
  // A count beyond the stream's end reads nothing.
  TMemoryStream shortForm(form.Bytes().substr(0, 100));
  TPDFJPEGImage c;
  EXPECT_FALSE(c.ReadData(shortForm));

  TPDFJPEGImage shared;
  shared.Assign(a);
  // Assign shares the same data object, not a copy, as the equal addresses show.
  EXPECT_EQ(&shared.SharedData(), &a.SharedData());
  EXPECT_TRUE(shared.Equals(a) && a.Equals(shared));

  TPDFJPEGImage other;
  Load(other, WriteJpegFixture(Fixture(3, true, true, 0)));
  EXPECT_FALSE(other.Equals(a));
  TPDFJPEGImage fromBitmap, fromBitmap2;
  fromBitmap.Assign(TBitmap(4, 4));
  fromBitmap2.Assign(TBitmap(4, 4));
  // Two graphics made from equal bitmaps do not compare equal, and neither does a graphic against
  // a bitmap.
  EXPECT_FALSE(fromBitmap.Equals(fromBitmap2));
  EXPECT_FALSE(fromBitmap.Equals(TBitmap(4, 4)));

  TBitmap out;
  ASSERT_TRUE(a.AssignTo(out));
  // 67 is the fixture's width.
  EXPECT_EQ(out.Width(), 67);
  TMemoryStream bmp;
  ASSERT_TRUE(a.SaveBitmapAsBMP(bmp));
  TBitmap fromBmp;
  // The BMP written from the graphic reads back with the same pixels as AssignTo gives.
  ASSERT_TRUE(fromBmp.LoadFromString(bmp.Bytes()));
  EXPECT_EQ(fromBmp.GetPixel(10, 10), out.GetPixel(10, 10));
}

TEST(PDFJPEGImage, PageOutputAtQuality75AndThePageResolution) {
  TKestrel kestrel;
  TMemoryStream out;
  ASSERT_EQ(kestrel.RenderPageToImageStream(1, 1, 150, out), 1);
  const TJpegHeaderFacts facts = HeaderFacts(out.Bytes());
  EXPECT_EQ(facts.DensityUnit, 1);
  EXPECT_EQ(facts.XDensity, 150);
  // A DC step of 8 means the page was coded at quality 75.
  EXPECT_EQ(facts.LumaDC, 8);
  TPDFJPEGImage page;
  Load(page, out.Bytes());
  // At 150 pixels per inch, 1275 pixels is 8.5 inches of page width.
  EXPECT_EQ(page.Width(), 1275);
}
