// SPDX-License-Identifier: Apache-2.0
// The anti-aliased back end's own rules: dash patterns it cannot draw, clip
// regions across q and Q, bad coordinates, and the image conversions.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "fonts/FontHostRasterizer.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/ImageBytesStream.h"
#include "platform/Stream.h"
#include "render/GdiPlusBinding.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "tests/common/ImageCompare.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000;

struct TTarget {
  TBitmap bmp{60, 40};
  std::unique_ptr<TCanvas> canvas;
  TPagePainter painter;
  TTarget() {
    bmp.Fill(kWhite);
    canvas = std::make_unique<TCanvas>(bmp);
    TGDIPlusSettings s;
    InitGDIPlusSettings(s);
    painter.Start(TGdiPlusStart{*canvas, s});
  }
  void Rect(double x0, double y0, double x1, double y1) {
    painter.BeginPath();
    painter.MoveTo(x0, y0);
    painter.LineTo(x1, y0);
    painter.LineTo(x1, y1);
    painter.LineTo(x0, y1);
    painter.ClosePath();
  }
  uint32_t At(int x, int y) {
    canvas->Handle().GdiFlush();
    return bmp.GetPixel(x, y);
  }
};

TEST(GDIPlusPainter, DashPatternsThatCannotBeDrawnStrokeSolid) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> bad = {{0, 0}, {0}, {-1, 2}, {3, -3}, {nan, 2}};
  for (const auto& dash : bad) {
    TTarget t;
    ASSERT_EQ(t.painter.GetBackendMode(), kPainterGDIPlus);
    t.painter.SetStrokeColor(kRed);
    t.painter.SetLineWidth(4);
    t.painter.SetGDIPlusDash(dash, 0.5);
    t.painter.BeginPath();
    t.painter.MoveTo(5, 10);
    t.painter.LineTo(55, 10);
    t.painter.Stroke();
    for (int x = 6; x < 55; x += 3) EXPECT_EQ(t.At(x, 10), kRed) << "x " << x;
    // Drawing goes on afterwards.
    t.painter.SetFillColor(kBlue);
    t.Rect(10, 25, 50, 35);
    t.painter.Fill();
    EXPECT_EQ(t.At(30, 30), kBlue);
  }
  // A pattern that can be drawn leaves gaps, in units of the line width.
  TTarget t;
  t.painter.SetStrokeColor(kRed);
  t.painter.SetLineWidth(4);
  t.painter.SetGDIPlusDash({1, 1}, 0);
  t.painter.BeginPath();
  t.painter.MoveTo(0, 10);
  t.painter.LineTo(60, 10);
  t.painter.Stroke();
  EXPECT_EQ(t.At(2, 10), kRed);
  EXPECT_EQ(t.At(6, 10), kWhite);
  EXPECT_EQ(t.At(10, 10), kRed);
}

TEST(GDIPlusPainter, CoordinatesCairoCannotHoldDoNotStopDrawing) {
  TTarget t;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  t.painter.SetFillColor(kRed);
  t.painter.BeginPath();
  t.painter.MoveTo(nan, 0);
  t.painter.LineTo(1e30, nan);
  t.painter.LineTo(-1e30, 1e30);
  t.painter.Fill();
  t.painter.SetStrokeColor(kRed);
  t.painter.SetLineWidth(1e30);
  t.painter.BeginPath();
  t.painter.MoveTo(-1e12, 5);
  t.painter.LineTo(1e12, 5);
  t.painter.Stroke();
  t.painter.SetFillColor(kBlue);
  t.painter.SetLineWidth(1);
  t.Rect(10, 25, 50, 35);
  t.painter.Fill();
  EXPECT_EQ(t.At(30, 30), kBlue);
}

TEST(GDIPlusPainter, ClipRegionsAcrossSaveAndRestore) {
  TTarget t;
  // Two saves without a clip change between them, then two nested clips:
  // each restore brings back the clip of its own save.
  t.painter.SaveState();
  t.painter.SaveState();
  t.Rect(0, 0, 40, 40);
  t.painter.SetClip(1);
  t.painter.EndPath();
  t.painter.SaveState();
  t.Rect(0, 0, 20, 40);
  t.painter.SetClip(1);
  t.painter.EndPath();
  t.painter.SetFillColor(kRed);
  t.Rect(0, 0, 60, 40);
  t.painter.Fill();
  EXPECT_EQ(t.At(10, 20), kRed);
  EXPECT_EQ(t.At(30, 20), kWhite);
  t.painter.RestoreState();
  t.painter.SetFillColor(kBlue);
  t.Rect(25, 0, 60, 40);
  t.painter.Fill();
  EXPECT_EQ(t.At(30, 20), kBlue);
  EXPECT_EQ(t.At(50, 20), kWhite);
  t.painter.RestoreState();
  t.painter.RestoreState();
  t.painter.SetFillColor(kRed);
  t.Rect(45, 0, 60, 40);
  t.painter.Fill();
  EXPECT_EQ(t.At(50, 20), kRed);
  t.painter.RestoreState();  // one too many: nothing to undo
  t.painter.SetFillColor(kBlue);
  t.Rect(55, 0, 60, 40);
  t.painter.Fill();
  EXPECT_EQ(t.At(57, 20), kBlue);
  // With clipping of ended paths switched off, n leaves the clip alone.
  TBitmap bmp(20, 20);
  TCanvas canvas(bmp);
  TGDIPlusSettings s;
  InitGDIPlusSettings(s);
  s.ApplyClipping = false;
  TPagePainter p;
  p.Start(TGdiPlusStart{canvas, s});
  p.BeginPath();
  p.MoveTo(0, 0);
  p.LineTo(5, 0);
  p.LineTo(5, 5);
  p.ClosePath();
  p.SetClip(1);
  p.EndPath();
  EXPECT_FALSE(p.ClipPending());
  p.SetFillColor(kRed);
  p.BeginPath();
  p.MoveTo(0, 0);
  p.LineTo(20, 0);
  p.LineTo(20, 20);
  p.LineTo(0, 20);
  p.Fill();
  canvas.Handle().GdiFlush();
  EXPECT_EQ(bmp.GetPixel(15, 15), kRed);
}

TEST(GDIPlusPainter, PathBoundsGrowByTheLineWidth) {
  TTarget t;
  t.painter.SetLineWidth(2);
  t.Rect(10, 5, 30, 25);
  double x, y, w, h;
  ASSERT_TRUE(t.painter.GetPathBounds(x, y, w, h));
  EXPECT_DOUBLE_EQ(x, 8);
  EXPECT_DOUBLE_EQ(y, 3);
  EXPECT_DOUBLE_EQ(w, 24);
  EXPECT_DOUBLE_EQ(h, 24);
}

TBitmap TwoColours() {
  TBitmap b(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) b.SetPixel(x, y, x < 8 ? 0x000000 : kWhite);
  return b;
}

TEST(GDIPlusPainter, BitmapsFromEncodedStreams) {
  TPagePainter painter;
  const TBitmap src = TwoColours();
  TMemoryStream bmpStream;
  ASSERT_TRUE(src.SaveToStream(bmpStream));

  // BMP read as it is, and converted to PNG; PNG is not converted again.
  auto bmp = painter.LoadBitmapFromStream(bmpStream);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetPixel(12, 3), kWhite);
  auto png = painter.ConvertToPNGStream(bmpStream);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->Bytes().substr(1, 3), "PNG");
  EXPECT_EQ(png->Position(), 0);
  EXPECT_FALSE(painter.ConvertToPNGStream(*png));
  auto fromPng = painter.LoadBitmapFromStream(*png);
  ASSERT_TRUE(fromPng);
  EXPECT_EQ(fromPng->GetPixel(3, 3), 0u);
  EXPECT_EQ(painter.GetGDIPlus(), nullptr) << "BMP and PNG need no library";

  // JPEG goes through the library's BMP encoder.
  painter.InitImageEncoder();
  ASSERT_NE(painter.GetGDIPlus(), nullptr);
  TMemoryStream jpeg;
  bmpStream.SetPosition(0);
  ASSERT_TRUE(painter.EncodeImage(bmpStream, jpeg, u"image/jpeg"));
  EXPECT_EQ(uint8_t(jpeg.Bytes()[0]), 0xFF);
  auto fromJpeg = painter.LoadBitmapFromStream(jpeg);
  ASSERT_TRUE(fromJpeg);
  EXPECT_LT(fromJpeg->GetPixel(2, 4) & 0xFF, 40u);
  EXPECT_GT(fromJpeg->GetPixel(13, 4) & 0xFF, 215u);

  TMemoryStream junk(std::string("not an image at all"));
  EXPECT_FALSE(painter.LoadBitmapFromStream(junk));
}

TEST(GDIPlusPainter, GroupFourTIFF) {
  TPagePainter painter;
  TMemoryStream src, tiff;
  ASSERT_TRUE(TwoColours().SaveToStream(src));
  src.SetPosition(0);
  EXPECT_FALSE(painter.ConvertToTIFFG4(src, tiff)) << "needs the library";
  painter.InitImageEncoder();
  src.SetPosition(0);
  ASSERT_TRUE(painter.ConvertToTIFFG4(src, tiff));
  EXPECT_EQ(tiff.Bytes().substr(0, 2), "II");

  // libtiff reads it back: one bit, CCITT group 4, the same picture.
  tiff.SetPosition(0);
  TMemoryStream back;
  ASSERT_TRUE(painter.EncodeImage(tiff, back, u"image/bmp"));
  TBitmap decoded;
  back.SetPosition(0);
  ASSERT_TRUE(decoded.LoadFromStream(back));
  EXPECT_EQ(decoded.GetPixel(2, 2), 0u);
  EXPECT_EQ(decoded.GetPixel(12, 2), kWhite);
  const std::string path = ::testing::TempDir() + "/g4.tif";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(tiff.Bytes().data(), 1, tiff.Bytes().size(), f);
    std::fclose(f);
  }
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(tif);
  uint16_t compression = 0, bits = 0;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(bits, 1);
  TIFFClose(tif);
}

// A TIFF of two pages, red then blue, through libtiff.
std::string TwoPageTIFF() {
  const std::string path = ::testing::TempDir() + "/two.tif";
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  for (int page = 0; page < 2; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    uint8_t row[12];
    for (int x = 0; x < 4; ++x) {
      row[x * 3] = page ? 0 : 255;
      row[x * 3 + 1] = 0;
      row[x * 3 + 2] = page ? 255 : 0;
    }
    for (int y = 0; y < 4; ++y) TIFFWriteScanline(tif, row, y, 0);
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

TEST(GDIPlusPainter, ImageFramesByNumber) {
  const std::string tiff = TwoPageTIFF();
  for (int frame : {1, 2, 3}) {
    TTarget t;
    TMemoryStream s(tiff);
    t.painter.DrawImageStream(s, frame, 10, 10, 20, 20, false);
    const uint32_t expected = frame == 1 ? kRed : frame == 2 ? kBlue : kWhite;
    EXPECT_EQ(t.At(20, 20), expected) << "frame " << frame;
  }
}

TEST(GDIPlusPainter, BitmapsAndGraphicsThroughThreePoints) {
  TTarget t;
  TBitmap b = TwoColours();  // black left half, white right half
  // Turned a quarter: the image's top edge runs down the left side.
  t.painter.DrawImageWithMatrix(&b, 40, 4, 40, 36, 24, 4);
  EXPECT_EQ(t.At(32, 10), 0u);
  EXPECT_EQ(t.At(32, 30), kWhite);
  t.painter.DrawBitmapRect(b, 0, 0, 16, 8);
  EXPECT_EQ(t.At(3, 3), 0u);
}

}  // namespace

namespace {

// Draws a triangle with a slanted edge; true when the edge has in-between
// shades (anti-aliased).
bool DrawsSmoothEdges(const TGDIPlusSettings& s, bool pointArrays, TBitmap* out = nullptr) {
  TBitmap bmp(40, 40);
  bmp.Fill(kWhite);
  bool smooth = false;
  {
    TCanvas canvas(bmp);
    TPagePainter p;
    p.Start(TGdiPlusStart{canvas, s});
    p.SetPointArrayPaths(pointArrays);
    p.SetFillColor(0);
    p.SetFillRule(2);
    p.BeginPath();
    p.MoveTo(2, 2);
    p.LineTo(37, 9);
    p.CurveTo(30, 20, 20, 30, 5, 37);
    p.ClosePath();
    p.MoveTo(10, 10);
    p.LineTo(20, 12);
    p.LineTo(12, 20);
    p.ClosePath();
    p.Fill();
    canvas.Handle().GdiFlush();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const uint32_t c = bmp.GetPixel(x, y) & 0xFF;
        if (c != 0 && c != 0xFF) smooth = true;
      }
  }
  if (out) *out = bmp;
  return smooth;
}

TEST(GDIPlusPainter, QualityModesAndTheirOverrides) {
  struct TCase {
    bool antiAlias, plain;
    int32_t smoothing;
    bool smooth;
  };
  const TCase cases[] = {
      {true, false, 0, true},    // the default
      {false, false, 0, false},  // no anti-aliasing
      {true, false, -1, true},   // a negative override is none
      {true, false, 3, false},   // overridden to none
      {false, false, 4, true},   // overridden to anti-alias
      {false, true, 3, true},    // plain quality: high quality, no overrides
  };
  for (const TCase& c : cases) {
    TGDIPlusSettings s;
    InitGDIPlusSettings(s);
    s.AntiAlias = c.antiAlias;
    s.PlainQuality = c.plain;
    s.SmoothingMode = c.smoothing;
    EXPECT_EQ(DrawsSmoothEdges(s, false), c.smooth)
        << c.antiAlias << " " << c.plain << " " << c.smoothing;
  }
}

TEST(GDIPlusPainter, PointArrayPathsDrawTheSame) {
  TGDIPlusSettings s;
  InitGDIPlusSettings(s);
  TBitmap direct, arrays;
  DrawsSmoothEdges(s, false, &direct);
  DrawsSmoothEdges(s, true, &arrays);
  std::string a, b;
  direct.SaveToString(a);
  arrays.SaveToString(b);
  EXPECT_EQ(a, b);
}

}  // namespace

namespace {

// Inputs the fuzzer found slow or harmful, read again: each must be refused
// or drawn quickly, never crash.
TEST(GDIPlusPainter, FuzzFindingsReplay) {
  const std::string dir = std::string(VELOMIRA_FIXTURES) + "/fuzz/gdiplus_images";
  for (const char* name : {"png-wider-than-any-surface.png", "png-cut-to-a-few-rows-of-80-million-pixels.png"}) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
    ASSERT_TRUE(f) << name;
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    TTarget t;
    TMemoryStream s(bytes);
    t.painter.DrawImage(s, 0, 0, 60, 0, 0, 40);
    EXPECT_EQ(t.At(30, 20), kWhite) << name;
  }
}

TEST(GDIPlusPainter, GlyphRunsFillWhereTheOutlineWould) {
  // One glyph of an installed font, 30 pixels to the em: as an outline on one
  // target, as a glyph run on another.
  const TPDFMatrix m{0.03, 0, 0, -0.03, 15, 32};
  TTarget outlined, run;
  TPDFSimpleTrueTypeRasterizer outlines, runs;
  outlines.AttachCanvas(nullptr);
  EXPECT_FALSE(outlines.HasGlyphRunFont());
  runs.AttachCanvas(&run.painter);
  ASSERT_TRUE(runs.HasGlyphRunFont()) << "no installed face for Arial";
  for (TTarget* t : {&outlined, &run}) {
    t->painter.SetFillColor(kBlue);
    t->painter.BeginPath();
  }
  double x = 0, y = 0;
  EXPECT_EQ(outlines.DrawGlyph(x, y, &outlined.painter, m, "G", false), 1);
  EXPECT_EQ(runs.DrawGlyph(x, y, &run.painter, m, "G", false), 1);
  auto inked = [](TTarget& t) {
    t.At(0, 0);
    const TRGBImage image = RGBImageFromBitmap(t.bmp);
    int n = 0;
    for (int py = 0; py < image.Height; ++py)
      for (int px = 0; px < image.Width; ++px) n += image.At(px, py)[0] < 128;
    return n;
  };
  // The run is drawn at once; the outline waits for the fill.
  EXPECT_GT(inked(run), 100);
  EXPECT_EQ(inked(outlined), 0);
  outlined.painter.Fill();
  run.painter.Fill();
  outlined.At(0, 0);
  run.At(0, 0);
  EXPECT_GE(ImageAgreement(RGBImageFromBitmap(outlined.bmp), RGBImageFromBitmap(run.bmp)), kMatchShare);

  // Text that is stroked (or clips, or is invisible) keeps its outline.
  runs.TextRenderMode = 1;
  TTarget stroked;
  stroked.painter.SetFillColor(kBlue);
  stroked.painter.BeginPath();
  EXPECT_EQ(runs.DrawGlyph(x, y, &stroked.painter, m, "G", false), 1);
  EXPECT_EQ(inked(stroked), 0);
  stroked.painter.Fill();
  EXPECT_GT(inked(stroked), 100);
}

TEST(GDIPlusPainter, GlyphMasksStayWithinTheirBudget) {
  // Distinct glyphs, each a 100-pixel square (10,000 bytes of coverage),
  // enough for twice the budget: the masks held never pass it, the oldest
  // go first, and every glyph still paints.
  TTarget t;
  ASSERT_TRUE(t.painter.HasGlyphMasks());
  t.painter.SetFillColor(kBlue);
  TPDFGenericShape square;
  square.MoveTo(0, 0);
  square.LineTo(100, 0);
  square.LineTo(100, 100);
  square.LineTo(0, 100);
  square.ClosePath();
  const int glyphs = int(2 * kGlyphMaskBudget / 10000);
  TPDFGlyphMaskKey key;
  key.Font = &square;
  key.A = key.D = 1;
  key.Rule = 1;
  auto named = [&](int n) {
    key.Glyph = "g" + std::to_string(n);
    return key;
  };
  for (int n = 0; n < glyphs; ++n) {
    ASSERT_TRUE(t.painter.AddGlyphMask(named(n), square, -50 - n % 7, -50)) << n;
    ASSERT_LE(t.painter.GlyphMaskBytes().Held, kGlyphMaskBudget) << n;
  }
  const TGlyphMaskBytes bytes = t.painter.GlyphMaskBytes();
  EXPECT_LE(bytes.Peak, kGlyphMaskBudget);
  EXPECT_GT(bytes.Peak, kGlyphMaskBudget - 20000);  // it filled up before letting go
  EXPECT_FALSE(t.painter.FillGlyphMask(named(0), 0, 0));
  EXPECT_TRUE(t.painter.FillGlyphMask(named(glyphs - 1), 0, 0));
  EXPECT_EQ(t.At(30, 20), kBlue);
}

}  // namespace

