// SPDX-License-Identifier: Apache-2.0
// The device-context stand-in: path bracket, fill modes, aliased painting,
// rectangles, clipping, block transfers, DIB-section flushing, and BMP output
// read back by an independent reader and by ImageMagick.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Stream.h"

namespace {

constexpr TColor kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

std::set<TColor> ColoursOf(const TBitmap& b) {
  std::set<TColor> s;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) s.insert(b.GetPixel(x, y));
  return s;
}

// A five-pointed star drawn in one figure: its middle pentagon is covered twice.
void StarPath(TDeviceContext& dc) {
  const TPoint p[5] = {{50, 5}, {79, 95}, {3, 39}, {97, 39}, {21, 95}};
  dc.BeginPath();
  dc.MoveToEx(p[0].x, p[0].y, nullptr);
  for (int i = 1; i < 5; ++i) dc.LineTo(p[i].x, p[i].y);
  dc.CloseFigure();
  dc.EndPath();
}

TEST(GDIDeviceContext, StarFillsEvenOddByDefaultAndWholeWhenWinding) {
  TBitmap bmp(100, 100);
  bmp.Fill(kWhite);
  TDeviceContext dc(bmp);
  EXPECT_EQ(dc.GetPolyFillMode(), ALTERNATE);
  dc.SelectBrush({kRed, TBrushStyle::bsSolid});
  StarPath(dc);
  ASSERT_TRUE(dc.FillPath());
  dc.GdiFlush();
  EXPECT_EQ(bmp.GetPixel(50, 55), kWhite);  // the doubly covered middle
  EXPECT_EQ(bmp.GetPixel(50, 20), kRed);    // a point of the star
  EXPECT_EQ(bmp.GetPixel(20, 42), kRed);
  EXPECT_EQ(bmp.GetPixel(5, 90), kWhite);   // outside
  // The path is used up.
  EXPECT_FALSE(dc.FillPath());

  EXPECT_EQ(dc.SetPolyFillMode(WINDING), ALTERNATE);
  EXPECT_EQ(dc.SetPolyFillMode(7), 0);
  StarPath(dc);
  dc.FillPath();
  dc.GdiFlush();
  EXPECT_EQ(bmp.GetPixel(50, 55), kRed);
}

TEST(GDIDeviceContext, PaintsOnlyTheColoursDrawn) {
  TBitmap bmp(120, 120);
  bmp.Fill(kWhite);
  TDeviceContext dc(bmp);
  dc.SelectBrush({kRed, TBrushStyle::bsSolid});
  dc.SelectPen({kBlue, 5, TPenStyle::psSolid});
  dc.BeginPath();
  dc.MoveToEx(10, 60, nullptr);
  const TPoint curve[6] = {{10, 0}, {110, 0}, {110, 60}, {110, 120}, {37, 100}, {13, 77}};
  dc.PolyBezierTo(curve, 6);
  dc.LineTo(90, 17);  // a slanted edge
  dc.EndPath();
  ASSERT_TRUE(dc.StrokeAndFillPath());
  dc.SelectPen({kGreen, 1, TPenStyle::psSolid});
  dc.MoveToEx(0, 119, nullptr);
  dc.LineTo(119, 3);  // drawn at once, outside a bracket
  dc.GdiFlush();
  EXPECT_EQ(ColoursOf(bmp), (std::set<TColor>{kWhite, kRed, kBlue, kGreen}));
  EXPECT_EQ(bmp.GetPixel(60, 50), kRed);
  EXPECT_EQ(bmp.GetPixel(10, 60), kBlue);
}

TEST(GDIDeviceContext, PenAndBrushStylesAndWidths) {
  TBitmap bmp(40, 40);
  bmp.Fill(kWhite);
  TDeviceContext dc(bmp);
  auto line = [&dc](int y) {
    dc.BeginPath();
    dc.MoveToEx(5, y, nullptr);
    dc.LineTo(35, y);
    dc.EndPath();
  };
  // A one-pixel pen lights the row of its coordinate; a 3-pixel pen the row
  // and one either side.
  dc.SelectPen({kBlue, 0, TPenStyle::psSolid});
  line(5);
  dc.StrokePath();
  dc.SelectPen({kRed, 3, TPenStyle::psSolid});
  line(20);
  dc.StrokePath();
  // A clear pen draws nothing; filling a lone line encloses nothing.
  dc.SelectPen({kGreen, 3, TPenStyle::psClear});
  line(30);
  dc.StrokePath();
  dc.GdiFlush();
  EXPECT_EQ(bmp.GetPixel(20, 4), kWhite);
  EXPECT_EQ(bmp.GetPixel(20, 5), kBlue);
  EXPECT_EQ(bmp.GetPixel(20, 6), kWhite);
  for (int y = 19; y <= 21; ++y) EXPECT_EQ(bmp.GetPixel(20, y), kRed) << y;
  EXPECT_EQ(bmp.GetPixel(20, 18), kWhite);
  EXPECT_EQ(bmp.GetPixel(20, 22), kWhite);
  EXPECT_EQ(bmp.GetPixel(20, 30), kWhite);

  // Stroking an open figure leaves it open; StrokeAndFill closes it.
  TBitmap open(40, 40);
  open.Fill(kWhite);
  TDeviceContext dc2(open);
  dc2.SelectPen({kBlue, 1, TPenStyle::psSolid});
  dc2.SelectBrush({kWhite, TBrushStyle::bsClear});
  auto vee = [&dc2] {
    dc2.BeginPath();
    dc2.MoveToEx(5, 5, nullptr);
    dc2.LineTo(5, 30);
    dc2.LineTo(30, 30);
    dc2.EndPath();
  };
  vee();
  dc2.StrokePath();
  dc2.GdiFlush();
  EXPECT_EQ(open.GetPixel(17, 17), kWhite);  // on the missing diagonal
  vee();
  dc2.StrokeAndFillPath();
  dc2.GdiFlush();
  EXPECT_EQ(open.GetPixel(17, 17), kBlue);
  EXPECT_EQ(open.GetPixel(10, 25), kWhite);  // clear brush: no fill
}

TEST(GDIDeviceContext, RectanglesClipAndRasterOps) {
  TBitmap bmp(20, 20);
  TDeviceContext dc(bmp);
  ASSERT_TRUE(dc.PatBlt(0, 0, 20, 20, WHITENESS));
  // Right and bottom edges are not painted.
  dc.FillRect({2, 3, 6, 8}, {kRed, TBrushStyle::bsSolid});
  dc.FillRect({0, 0, 20, 20}, {kBlue, TBrushStyle::bsClear});
  dc.GdiFlush();
  EXPECT_EQ(bmp.GetPixel(2, 3), kRed);
  EXPECT_EQ(bmp.GetPixel(5, 7), kRed);
  EXPECT_EQ(bmp.GetPixel(6, 7), kWhite);
  EXPECT_EQ(bmp.GetPixel(5, 8), kWhite);
  EXPECT_EQ(bmp.GetPixel(1, 3), kWhite);

  // The clip narrows with each call and holds for every kind of drawing.
  EXPECT_EQ(dc.IntersectClipRect(10, 10, 30, 30), SIMPLEREGION);
  EXPECT_EQ(dc.IntersectClipRect(0, 0, 15, 15), SIMPLEREGION);
  dc.SelectBrush({kGreen, TBrushStyle::bsSolid});
  dc.PatBlt(-5, -5, 100, 100, PATCOPY);
  dc.GdiFlush();
  EXPECT_EQ(bmp.GetPixel(10, 10), kGreen);
  EXPECT_EQ(bmp.GetPixel(14, 14), kGreen);
  EXPECT_EQ(bmp.GetPixel(15, 14), kWhite);
  EXPECT_EQ(bmp.GetPixel(9, 12), kWhite);
  // A fill that goes straight into the flushed bitmap's bytes keeps to it too.
  dc.FillRect({-5, -5, 100, 100}, {kRed});
  dc.GdiFlush();
  EXPECT_EQ(bmp.GetPixel(14, 14), kRed);
  EXPECT_EQ(bmp.GetPixel(10, 10), kRed);
  EXPECT_EQ(bmp.GetPixel(15, 14), kWhite);
  EXPECT_EQ(bmp.GetPixel(9, 12), kWhite);
  EXPECT_EQ(dc.IntersectClipRect(16, 16, 18, 18), NULLREGION);
  EXPECT_FALSE(dc.PatBlt(0, 0, 2, 2, 0x00123456));  // unknown operation
  // Absurd rectangles are harmless.
  EXPECT_TRUE(dc.FillRect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {kRed}));
}

TEST(GDIDeviceContext, BlockTransfersCopyStretchAndMirror) {
  TBitmap src(2, 2);
  src.SetPixel(0, 0, kRed);
  src.SetPixel(1, 0, kGreen);
  src.SetPixel(0, 1, kBlue);
  src.SetPixel(1, 1, kWhite);
  TDeviceContext sdc(src);

  TBitmap dst(8, 8);
  dst.Fill(0x808080);
  TDeviceContext dc(dst);
  ASSERT_TRUE(dc.StretchBlt(0, 0, 4, 4, sdc, 0, 0, 2, 2, SRCCOPY));
  ASSERT_TRUE(dc.BitBlt(6, 0, 2, 2, sdc, 0, 0, SRCCOPY));
  ASSERT_TRUE(dc.StretchBlt(6, 6, -2, 2, sdc, 0, 0, 2, 2, SRCCOPY));  // mirrored
  dc.GdiFlush();
  EXPECT_EQ(dst.GetPixel(0, 0), kRed);
  EXPECT_EQ(dst.GetPixel(1, 1), kRed);
  EXPECT_EQ(dst.GetPixel(2, 0), kGreen);
  EXPECT_EQ(dst.GetPixel(3, 3), kWhite);
  EXPECT_EQ(dst.GetPixel(1, 3), kBlue);
  EXPECT_EQ(dst.GetPixel(4, 4), 0x808080u);
  EXPECT_EQ(dst.GetPixel(7, 0), kGreen);
  EXPECT_EQ(dst.GetPixel(4, 6), kGreen);
  EXPECT_EQ(dst.GetPixel(5, 6), kRed);

  // Overlapping copy within one context reads the block as it was.
  ASSERT_TRUE(dc.BitBlt(1, 0, 4, 4, dc, 0, 0, SRCCOPY));
  dc.GdiFlush();
  EXPECT_EQ(dst.GetPixel(1, 0), kRed);
  EXPECT_EQ(dst.GetPixel(3, 0), kGreen);
  EXPECT_EQ(dst.GetPixel(4, 0), kGreen);

  // From a bitmap of another depth, scaled down.
  TBitmap grey(4, 4, TPixelFormat::pf8bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) grey.SetPixel(x, y, 0xFFFFFF);
  ASSERT_TRUE(dc.StretchDIBits(0, 6, 2, 2, 0, 0, 4, 4, grey, SRCCOPY));
  dc.GdiFlush();
  EXPECT_EQ(dst.GetPixel(0, 7), kWhite);
}

TEST(GDIDeviceContext, FlushSharesTheBitmapBytesBothWays) {
  for (TPixelFormat f : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap bmp(10, 10, f);
    bmp.Fill(kWhite);
    TDeviceContext dc(bmp);
    dc.FillRect({0, 0, 5, 10}, {kRed});
    dc.GdiFlush();
    EXPECT_EQ(bmp.GetPixel(2, 2), kRed);
    // Written directly, then drawn over in part: both survive.
    bmp.SetPixel(8, 8, kGreen);
    dc.GdiFlush();
    dc.FillRect({0, 0, 1, 1}, {kBlue});
    dc.GdiFlush();
    EXPECT_EQ(bmp.GetPixel(8, 8), kGreen);
    EXPECT_EQ(bmp.GetPixel(0, 0), kBlue);
    EXPECT_EQ(bmp.GetPixel(2, 2), kRed);
  }
  // A resized bitmap is followed; a bitmap of another depth is refused.
  TBitmap bmp(4, 4);
  TDeviceContext dc(bmp);
  dc.PatBlt(0, 0, 4, 4, WHITENESS);
  bmp.SetSize(30, 30);
  EXPECT_TRUE(dc.PatBlt(0, 0, 30, 30, BLACKNESS));
  dc.GdiFlush();
  EXPECT_EQ(bmp.GetPixel(29, 29), 0u);
  TBitmap mono(8, 8, TPixelFormat::pf1bit);
  TDeviceContext mdc(mono);
  EXPECT_FALSE(mdc.PatBlt(0, 0, 8, 8, WHITENESS));
}

TEST(GDICanvas, LockFlushesAndHandleCarriesPenAndBrush) {
  TBitmap bmp(10, 10);
  TCanvas canvas(bmp);
  {
    TCanvasLock lock(canvas);
    EXPECT_TRUE(bmp.Locked());
    canvas.Brush.Color = kWhite;
    canvas.FillRect({0, 0, 10, 10});
    canvas.Brush.Color = kRed;
    TDeviceContext& dc = canvas.Handle();
    EXPECT_EQ(dc.Brush().Color, kRed);
    dc.PatBlt(0, 0, 3, 3, PATCOPY);
  }
  EXPECT_FALSE(bmp.Locked());
  EXPECT_EQ(bmp.GetPixel(1, 1), kRed);
  EXPECT_EQ(bmp.GetPixel(5, 5), kWhite);
}

// --- BMP output, read back independently -------------------------------

uint32_t Le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[at + i]);
  return v;
}

struct TReadBmp {
  int32_t width = 0, height = 0, bits = 0, xppm = 0, yppm = 0;
  std::vector<std::vector<TColor>> rows;  // top row first
};

// Reads only what this writer must produce: an uncompressed 24-bit file with
// a 40-byte info header, rows bottom-up, each padded to 4 bytes.
bool ReadBmp24(const std::string& f, TReadBmp& out) {
  if (f.size() < 54 || f.compare(0, 2, "BM") != 0) return false;
  if (Le(f, 2, 4) != f.size() || Le(f, 14, 4) != 40 || Le(f, 26, 2) != 1) return false;
  out.width = int32_t(Le(f, 18, 4));
  out.height = int32_t(Le(f, 22, 4));
  out.bits = int32_t(Le(f, 28, 2));
  out.xppm = int32_t(Le(f, 38, 4));
  out.yppm = int32_t(Le(f, 42, 4));
  if (out.bits != 24 || Le(f, 30, 4) != 0 || out.width <= 0 || out.height <= 0) return false;
  const size_t stride = (size_t(out.width) * 3 + 3) / 4 * 4;
  const size_t offset = Le(f, 10, 4);
  if (offset + stride * out.height != f.size()) return false;
  out.rows.assign(out.height, std::vector<TColor>(out.width));
  for (int r = 0; r < out.height; ++r) {
    const size_t row = offset + stride * (out.height - 1 - r);
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(f.data() + row + 3 * x);
      out.rows[r][x] = p[2] | (p[1] << 8) | (TColor(p[0]) << 16);
    }
  }
  return true;
}

TEST(GDIBmpOutput, DrawingSavedAsBmpReadsBackWithSizeAndResolution) {
  // 37 pixels wide: 111 bytes a row, padded to 112.
  TBitmap bmp(37, 21);
  {
    TCanvas canvas(bmp);
    TCanvasLock lock(canvas);
    canvas.Brush.Color = kWhite;
    canvas.FillRect({0, 0, 37, 21});
    canvas.Brush.Color = kRed;
    canvas.FillRect({0, 0, 10, 5});     // top-left block
    canvas.Brush.Color = kBlue;
    canvas.FillRect({30, 18, 37, 21});  // bottom-right block
  }
  bmp.XPelsPerMeter = bmp.YPelsPerMeter = 3780;  // 96 dpi
  std::string file;
  ASSERT_TRUE(bmp.SaveToString(file));

  TReadBmp r;
  ASSERT_TRUE(ReadBmp24(file, r));
  EXPECT_EQ(r.width, 37);
  EXPECT_EQ(r.height, 21);
  EXPECT_EQ(r.xppm, 3780);
  EXPECT_EQ(r.yppm, 3780);
  EXPECT_EQ(r.rows[0][0], kRed);
  EXPECT_EQ(r.rows[4][9], kRed);
  EXPECT_EQ(r.rows[5][9], kWhite);
  EXPECT_EQ(r.rows[20][36], kBlue);
  EXPECT_EQ(r.rows[17][36], kWhite);

  // ImageMagick agrees on size and resolution.
  const std::string path =
      std::string(VELOMIRA_BINARY_DIR) + "/gdi_bmp_output_" + std::to_string(getpid()) + ".bmp";
  std::ofstream(path, std::ios::binary) << file;
  const std::string cmd =
      "identify -units PixelsPerInch -format '%w %h %[fx:round(resolution.x)] "
      "%[fx:round(resolution.y)]' '" + path + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, p);
  const int rc = pclose(p);
  std::remove(path.c_str());
  ASSERT_EQ(rc, 0) << "identify failed (imagemagick installed?): " << std::string(buf, n);
  EXPECT_EQ(std::string(buf, n), "37 21 96 96");
}

}  // namespace
