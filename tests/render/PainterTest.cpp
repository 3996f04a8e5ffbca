// SPDX-License-Identifier: Apache-2.0
// The painter: dispatch by back end, the current point, quadratic curves,
// state setters, and its GDI back end drawing on a bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/RecordingCanvas.h"

namespace {

using L = TPDFRecordingCanvas;
// TColor keeps red in the low byte and blue in the high one, so kRed is 0x0000FF; the ColorToARGB
// checks below swap that order into the ARGB word.
constexpr TColor kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000;

// With no back end installed nothing reaches a device, yet path calls still move the current
// point. It stays at the last curve's end point after Fill, here (-1, 9.5).
TEST(PagePainter, NewPainterDrawsNothingButTracksThePoint) {
  TPagePainter p;
  EXPECT_EQ(p.GetBackendMode(), kPainterNone);
  EXPECT_EQ(p.GetFillAlpha(), 1.0);
  EXPECT_EQ(p.GetStrokeAlpha(), 1.0);
  EXPECT_EQ(p.GetFillRule(), 0);
  EXPECT_TRUE(p.ClipChanged());
  p.BeginPath();
  p.MoveTo(3, 4);
  p.CurveTo(1, 1, 2, 2, 7, 8);
  EXPECT_EQ(p.GetCurrentX(), 7);
  EXPECT_EQ(p.GetCurrentY(), 8);
  p.QuadCurveTo(0, 0, -1, 9.5);
  p.Fill();
  EXPECT_EQ(p.GetCurrentX(), -1);
  EXPECT_EQ(p.GetCurrentY(), 9.5);
}

// A quadratic from P0 through Q to P2 becomes a cubic with controls P0 + 2/3(Q - P0) and P2 +
// 2/3(Q - P2). For (0,0), (3,3), (6,0) that gives (2,2) and (4,2). The trace holds four lines:
// each MoveTo, then each CurveTo.
TEST(PagePainter, QuadraticArrivesAsTheEquivalentCubic) {
  TPagePainter p;
  std::vector<std::string> trace;
  p.InstallBackend(kPainterGDI, MakeRecordingBackend(p, trace));
  p.MoveTo(0, 0);
  p.QuadCurveTo(3, 3, 6, 0);
  p.MoveTo(1, 1);
  p.QuadCurveTo(2, 4, 4, 1);  // thirds that are not whole
  // Only the second and fourth lines are checked: they hold the converted curves.
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[1], L::Line("CurveTo", {2, 2, 4, 2, 6, 0}));
  EXPECT_EQ(trace[3],
            L::Line("CurveTo", {1 + 2.0 / 3, 1 + 2 * 3.0 / 3, 2 + 2.0 / 3, 4 - 1.0, 4, 1}));
}

// Setting a fill colour drops only the fill pattern; the stroke pattern survives until a stroke
// colour is set.
TEST(PagePainter, SettersKeepTheirRules) {
  TPagePainter p;
  auto* pattern = reinterpret_cast<TPattern*>(&p);  // only compared, never used
  p.SetFillPattern(pattern);
  p.SetStrokePattern(pattern);
  p.SetFillColor(kRed);
  EXPECT_EQ(p.GetFillPattern(), nullptr);
  EXPECT_EQ(p.GetStrokePattern(), pattern);
  p.SetStrokeColor(kBlue);
  EXPECT_EQ(p.GetStrokePattern(), nullptr);

  // Colours with alpha for GDI+: alpha, red, green, blue from the high byte.
  p.SetFillColor(255);
  // The alpha byte is 0.5 * 255 = 127.5, rounded to 0x80. Alpha outside 0..1 is clamped: 7.0 gives
  // 0xFF and -1 gives 0x00.
  p.SetFillAlpha(0.5);
  EXPECT_EQ(p.GetFillARGB(), 0x80FF0000u);
  EXPECT_EQ(ColorToARGB(0x123456, 1.0), 0xFF563412u);
  EXPECT_EQ(ColorToARGB(0x123456, 7.0), 0xFF563412u);
  EXPECT_EQ(ColorToARGB(0x123456, -1), 0x00563412u);

  // The minimum line width applies in GDI+ mode only, to widths up to 1.
  TGDIPlusSettings s;
  InitGDIPlusSettings(s);
  // MinLineWidth is raised to 2 so that the GDI and GDI+ installs below show whether it takes
  // effect.
  s.MinLineWidth = 2;
  std::vector<std::string> trace;
  // Installed as plain GDI, the setting is present but the 0.5 width is kept as given.
  p.InstallBackend(kPainterGDI, MakeRecordingBackend(p, trace), &s);
  p.SetLineWidth(0.5);
  EXPECT_EQ(p.GetLineWidth(), 0.5);
  // Under GDI+, widths of 1 or less (0.5, 1.0) come back as 2, while 1.5 is left alone.
  p.InstallBackend(kPainterGDIPlus, MakeRecordingBackend(p, trace), &s);
  p.SetLineWidth(0.5);
  EXPECT_EQ(p.GetLineWidth(), 2.0);
  p.SetLineWidth(1.0);
  EXPECT_EQ(p.GetLineWidth(), 2.0);
  p.SetLineWidth(1.5);
  EXPECT_EQ(p.GetLineWidth(), 1.5);

  // A clip becomes pending only where the back end clips.
  p.SetClipChanged(false);
  // The recording back end here runs in GDI+ mode, so the clip is marked pending and changed, and
  // 2 becomes the fill rule.
  p.SetClip(2);
  EXPECT_EQ(p.GetFillRule(), 2);
  EXPECT_TRUE(p.ClipPending());
  EXPECT_TRUE(p.ClipChanged());
  // A painter started on a GDI canvas keeps the clip's fill rule but marks no clip pending,
  // because that back end does not clip.
  TPagePainter g;
  TBitmap bmp(4, 4);
  TCanvas canvas(bmp);
  g.Start(TGdiStart{canvas});
  g.SetClip(1);
  EXPECT_EQ(g.GetFillRule(), 1);
  EXPECT_FALSE(g.ClipPending());
}

// The trace records each call together with the state at that moment. EndPath notes "clip" because
// the clip was still pending when it ran. Stroke alpha shows its default of 1, since only the fill
// alpha was set.
TEST(PagePainter, RecordingBackendTracesCallsWithTheirState) {
  TPagePainter p;
  std::vector<std::string> trace;
  p.InstallBackend(kPainterCairo, MakeRecordingBackend(p, trace));
  p.SaveState();
  p.SetClip(2);
  p.BeginPath();
  p.MoveTo(1, 2);
  p.EndPath();
  p.SetClipPending(false);
  p.SetFillColor(0x0000FF);
  p.SetStrokeColor(0x00FF00);
  p.SetFillAlpha(0.5);
  p.SetLineWidth(3);
  p.SetDash({2, 1}, 0.5);
  p.FillAndStroke();
  p.RestoreState();
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "SaveState", "FillRule 2", "BeginPath", "MoveTo 1 2", "EndPath clip",
                       "FillAndStroke fill=0000FF alpha 0.5 rule 2 stroke=00FF00 alpha 1 "
                       "width 3 dash 2 1 phase 0.5",
                       "RestoreState"}));
}

// Draws the same picture through the painter and straight on a device
// context, and compares the pixels.
class GDIPainterTest : public ::testing::Test {
 protected:
  // Both bitmaps start white. Members are built in declaration order, so FCanvas exists before
  // FPainter.Start binds the painter to it.
  GDIPainterTest() : FBmp(64, 64), FRef(64, 64), FCanvas(FBmp), FRefDC(FRef) {
    FBmp.Fill(kWhite);
    FRef.Fill(kWhite);
    FPainter.Start(TGdiStart{FCanvas});
  }
  // GDI may batch drawing calls, so both device contexts are flushed before any pixel is read.
  void Done() {
    FCanvas.Handle().GdiFlush();
    FRefDC.GdiFlush();
  }
  TBitmap FBmp, FRef;
  TCanvas FCanvas;
  TDeviceContext FRefDC;
  TPagePainter FPainter;
};

// The quadratic (0,0), (30,60), (60,0) turns into the cubic with controls (20,40) and (40,40). The
// reference draws that cubic directly, and the bitmaps must match byte for byte.
TEST_F(GDIPainterTest, QuadraticReachesTheDeviceAsTheComputedCubic) {
  EXPECT_EQ(FPainter.GetBackendMode(), kPainterGDI);
  EXPECT_EQ(FPainter.GetTargetCanvas(), &FCanvas);
  FPainter.SetFillColor(kRed);
  FPainter.BeginPath();
  FPainter.MoveTo(0, 0);
  FPainter.QuadCurveTo(30, 60, 60, 0);
  FPainter.ClosePath();
  FPainter.Fill();

  FRefDC.SelectBrush({kRed});
  FRefDC.BeginPath();
  FRefDC.MoveToEx(0, 0, nullptr);
  const TPoint cubic[3] = {{20, 40}, {40, 40}, {60, 0}};
  FRefDC.PolyBezierTo(cubic, 3);
  FRefDC.CloseFigure();
  FRefDC.EndPath();
  FRefDC.FillPath();
  Done();
  EXPECT_EQ(FBmp.GetPixel(30, 20), kRed);
  EXPECT_EQ(0, memcmp(FBmp.Bits(), FRef.Bits(), FBmp.Stride() * FBmp.Height()));
}

// Each 10-wide square filled by GDI covers pixels lo..hi-1 after rounding. The first square, from
// 0.5 to 10.5, therefore covers columns 0 to 9.
TEST_F(GDIPainterTest, CoordinatesRoundHalvesToEven) {
  // 0.5 -> 0, 10.5 -> 10, 1.5 -> 2, 3.5 -> 4: the squares (0..10) and (2..4).
  FPainter.SetFillColor(kRed);
  FPainter.BeginPath();
  for (double o : {0.5, 20.5}) {
    const double lo = o, hi = o + 10;
    FPainter.MoveTo(lo, lo);
    FPainter.LineTo(hi, lo);
    FPainter.LineTo(hi, hi);
    FPainter.LineTo(lo, hi);
    FPainter.ClosePath();
  }
  FPainter.Fill();
  Done();
  EXPECT_EQ(FBmp.GetPixel(0, 0), kRed);
  EXPECT_EQ(FBmp.GetPixel(9, 9), kRed);
  EXPECT_EQ(FBmp.GetPixel(10, 9), kWhite);
  EXPECT_EQ(FBmp.GetPixel(20, 20), kRed);  // 20.5 -> 20
  EXPECT_EQ(FBmp.GetPixel(29, 29), kRed);  // 30.5 -> 30
  EXPECT_EQ(FBmp.GetPixel(30, 30), kWhite);
}

// GDI ignores the dash, the clip and both alphas, so the reference draws with plain solid pens and
// brushes.
TEST_F(GDIPainterTest, PaintsSolidColoursWithoutDashClipOrAlpha) {
  auto rect = [this](double x0, double y0, double x1, double y1) {
    FPainter.BeginPath();
    FPainter.MoveTo(x0, y0);
    FPainter.LineTo(x1, y0);
    FPainter.LineTo(x1, y1);
    FPainter.LineTo(x0, y1);
    FPainter.ClosePath();
  };
  FPainter.SetClip(1);  // no effect in GDI
  FPainter.EndPath();
  FPainter.SetDash({2, 2}, 0);
  FPainter.SetStrokeAlpha(0.3);
  FPainter.SetFillAlpha(0.3);
  FPainter.SetFillColor(kRed);
  FPainter.SetStrokeColor(kBlue);
  FPainter.SetLineWidth(2.6);  // pen width 3
  rect(10, 10, 50, 50);
  FPainter.FillAndStroke();
  // A width of 0.4 rounds to pen width 0, which GDI draws one pixel wide; the reference selects a
  // 0-width pen to match.
  FPainter.SetLineWidth(0.4);  // a one-pixel pen
  rect(5, 55, 60, 60);
  FPainter.Stroke();
  Done();

  auto refRect = [this](int x0, int y0, int x1, int y1) {
    FRefDC.BeginPath();
    FRefDC.MoveToEx(x0, y0, nullptr);
    FRefDC.LineTo(x1, y0);
    FRefDC.LineTo(x1, y1);
    FRefDC.LineTo(x0, y1);
    FRefDC.CloseFigure();
    FRefDC.EndPath();
  };
  FRefDC.SelectBrush({kRed});
  FRefDC.SelectPen({kBlue, 3});
  refRect(10, 10, 50, 50);
  FRefDC.StrokeAndFillPath();
  FRefDC.SelectPen({kBlue, 0});
  // The clear brush makes the reference StrokePath leave the inside of the thin rectangle
  // unfilled, as the painter's Stroke does.
  FRefDC.SelectBrush({kWhite, TBrushStyle::bsClear});
  refRect(5, 55, 60, 60);
  FRefDC.StrokePath();
  Done();

  EXPECT_EQ(FBmp.GetPixel(30, 30), kRed);
  EXPECT_EQ(FBmp.GetPixel(30, 11), kBlue);
  EXPECT_EQ(FBmp.GetPixel(30, 55), kBlue);  // solid, although dashed
  EXPECT_EQ(FBmp.GetPixel(31, 55), kBlue);
  EXPECT_EQ(FBmp.GetPixel(30, 57), kWhite);
  EXPECT_EQ(0, memcmp(FBmp.Bits(), FRef.Bits(), FBmp.Stride() * FBmp.Height()));
}

// The ring is scaled by 5 and moved by 4, so the outer square spans 4..54 and the hole spans
// 19..39. Pixel (28,28) is in the hole.
TEST_F(GDIPainterTest, GlyphShapeReplayedIntoThePainterFillsEvenOdd) {
  // An outline with a hole, wound the same way both times: the device's
  // even-odd fill keeps the hole.
  TPDFGenericShape ring;
  ring.MoveTo(0, 0);
  ring.LineTo(10, 0);
  ring.LineTo(10, 10);
  ring.LineTo(0, 10);
  ring.ClosePath();
  ring.MoveTo(3, 3);
  ring.LineTo(7, 3);
  ring.LineTo(7, 7);
  ring.LineTo(3, 7);
  ring.ClosePath();
  FPainter.SetFillColor(kBlue);
  FPainter.BeginPath();
  DrawShapeToCanvas(FPainter, ring, TPDFMatrix{5, 0, 0, 5, 4, 4});
  FPainter.Fill();
  Done();
  EXPECT_EQ(FBmp.GetPixel(6, 6), kBlue);
  EXPECT_EQ(FBmp.GetPixel(28, 28), kWhite);
  // Only white and blue may appear: the GDI fill leaves no blended edge pixels.
  std::set<TColor> colours;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) colours.insert(FBmp.GetPixel(x, y));
  EXPECT_EQ(colours, (std::set<TColor>{kWhite, kBlue}));
}

}  // namespace

namespace {

// Infinite, NaN, huge and negative values for coordinates and line widths go through every path
// call. The test only requires that drawing completes; no pixels are checked.
TEST_F(GDIPainterTest, AbsurdNumbersDrawWithoutHarm) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  FPainter.SetFillColor(kRed);
  FPainter.SetStrokeColor(kBlue);
  for (double w : {1e300, -5.0, nan, 3e9}) {
    FPainter.SetLineWidth(w);
    FPainter.BeginPath();
    FPainter.MoveTo(-1e300, nan);
    FPainter.LineTo(inf, 1e12);
    FPainter.CurveTo(nan, -inf, 5e9, 5e9, 32, 32);
    FPainter.QuadCurveTo(1e308, -1e308, 10, 10);
    FPainter.ClosePath();
    FPainter.FillAndStroke();
  }
  Done();
  SUCCEED();
}

}  // namespace
