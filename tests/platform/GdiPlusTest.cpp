// SPDX-License-Identifier: Apache-2.0
// The drawing library on its own: modules by file name, clip regions that a
// later clip change leaves alone, and the lending stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "platform/GdiPlus.h"
#include "platform/GdiPlusInternal.h"
#include "platform/ImageBytesStream.h"
#include "platform/Stream.h"

namespace {

class GdiPlusLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    ASSERT_EQ(GdipCreateBitmapFromScan0(20, 20, 0, PixelFormat32bppRGB, nullptr, &bitmap_), Ok);
    ASSERT_EQ(GdipGetImageGraphicsContext(bitmap_, &g_), Ok);
  }
  void TearDown() override {
    GdipDeleteGraphics(g_);
    GdipDisposeImage(bitmap_);
    GdiplusShutdown(token_);
  }
  // A closed rectangle path; the caller deletes it.
  static GpPath* Rectangle(float x0, float y0, float x1, float y1) {
    GpPath* path;
    GdipCreatePath(FillModeWinding, &path);
    GdipAddPathLine(path, x0, y0, x1, y0);
    GdipAddPathLine(path, x1, y0, x1, y1);
    GdipAddPathLine(path, x1, y1, x0, y1);
    GdipClosePathFigure(path);
    return path;
  }
  void FillAll(uint32_t argb) {
    GpPath* path = Rectangle(-5, -5, 25, 25);
    GpBrush* brush;
    GdipCreateSolidFill(argb, &brush);
    EXPECT_EQ(GdipFillPath(g_, brush, path), Ok);
    GdipDeleteBrush(brush);
    GdipDeletePath(path);
  }
  uint32_t Pixel(int x, int y) {
    uint32_t argb = 0;
    GdipBitmapGetPixel(bitmap_, x, y, &argb);
    return argb;
  }
  uintptr_t token_ = 0;
  GpImage* bitmap_ = nullptr;
  GpGraphics* g_ = nullptr;
};

TEST_F(GdiPlusLibrary, GlyphMasksPaintWhatTheirPathFills) {
  // A glyph-like outline (a curved triangle with a hole, and a figure inside
  // it turning the same way) at a fractional origin, with and without
  // antialiasing and pixel offset, in a translucent and an opaque colour: its
  // mask moved by whole pixels paints what filling the moved path paints, also
  // through a clip; each pixel is compared, allowing the rounding of coverage
  // times alpha and coverage measured by area instead of by samples (a few
  // levels) but no moved or missing edge.
  auto outline = [](float dx, float dy) {
    GpPath* path;
    GdipCreatePath(FillModeWinding, &path);
    GdipAddPathBezier(path, 1.3f + dx, 1.1f + dy, 6.2f + dx, 0.4f + dy, 9.7f + dx, 3.2f + dy, 8.9f + dx, 9.6f + dy);
    GdipAddPathLine(path, 8.9f + dx, 9.6f + dy, 0.6f + dx, 7.7f + dy);
    GdipClosePathFigure(path);
    GdipStartPathFigure(path);
    GdipAddPathLine(path, 4.f + dx, 4.f + dy, 4.f + dx, 6.f + dy);
    GdipAddPathLine(path, 4.f + dx, 6.f + dy, 6.f + dx, 6.f + dy);
    GdipClosePathFigure(path);
    // Inside the first figure and turning the same way: it covers nothing more.
    GdipStartPathFigure(path);
    GdipAddPathLine(path, 6.5f + dx, 5.5f + dy, 8.f + dx, 5.5f + dy);
    GdipAddPathLine(path, 8.f + dx, 5.5f + dy, 8.f + dx, 7.5f + dy);
    GdipAddPathLine(path, 8.f + dx, 7.5f + dy, 6.5f + dx, 7.5f + dy);
    GdipClosePathFigure(path);
    return path;
  };
  GpBrush* brush;
  GdipCreateSolidFill(0xC0206080, &brush);
  GpBrush* opaque;
  GdipCreateSolidFill(0xFF206080, &opaque);
  GpRegion* all;
  ASSERT_EQ(GdipCreateRegion(&all), Ok);
  ASSERT_EQ(GdipGetClip(g_, all), Ok);
  GpPath* strip = Rectangle(10.5f, 0, 20, 20);
  for (const int smoothing : {SmoothingModeAntiAlias, SmoothingModeNone}) {
    for (const int offset : {PixelOffsetModeHalf, PixelOffsetModeNone}) {
      for (const bool clipped : {false, true}) {
        for (GpBrush* paint : {brush, opaque}) {
          GdipSetSmoothingMode(g_, smoothing);
          GdipSetPixelOffsetMode(g_, offset);
          // White everywhere, the clip too, before each drawing.
          auto clear = [&] {
            GdipSetClipRegion(g_, all, CombineModeReplace);
            FillAll(0xFFFFFFFF);
            if (clipped) GdipSetClipPath(g_, strip, CombineModeIntersect);
          };
          clear();
          GpPath* moved = outline(7, 5);
          ASSERT_EQ(GdipFillPath(g_, paint, moved), Ok);
          GdipDeletePath(moved);
          uint32_t filled[20][20];
          for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) filled[y][x] = Pixel(x, y);
          clear();
          GpPath* at = outline(0, 0);
          GpGlyphMask* mask = nullptr;
          ASSERT_EQ(GdipCreateGlyphMask(g_, at, 64, &mask), Ok);
          GdipDeletePath(at);
          ASSERT_EQ(GdipFillGlyphMask(g_, paint, mask, 7, 5), Ok);
          int64_t bytes = 0;
          EXPECT_EQ(GdipGetGlyphMaskSize(mask, &bytes), Ok);
          EXPECT_GT(bytes, 0);
          GdipDeleteGlyphMask(mask);
          for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
              for (int shift : {0, 8, 16, 24})
                ASSERT_NEAR(int(Pixel(x, y) >> shift & 0xFF), int(filled[y][x] >> shift & 0xFF), 12)
                    << x << "," << y << " smoothing " << smoothing << " offset " << offset
                    << (clipped ? " clipped" : "") << (paint == opaque ? " opaque" : "");
        }
      }
    }
  }
  GdipSetClipRegion(g_, all, CombineModeReplace);
  GdipDeletePath(strip);
  GdipDeleteRegion(all);
  // Too large for the side given: no mask. An empty path: a mask of nothing.
  GpPath* big = outline(0, 0);
  GdipAddPathLine(big, 0, 0, 100, 0);
  GpGlyphMask* mask = nullptr;
  EXPECT_EQ(GdipCreateGlyphMask(g_, big, 64, &mask), ValueOverflow);
  EXPECT_EQ(mask, nullptr);
  GdipDeletePath(big);
  GpPath* empty;
  GdipCreatePath(FillModeWinding, &empty);
  FillAll(0xFFFFFFFF);
  ASSERT_EQ(GdipCreateGlyphMask(g_, empty, 64, &mask), Ok);
  ASSERT_EQ(GdipFillGlyphMask(g_, brush, mask, 3, 3), Ok);
  EXPECT_EQ(Pixel(3, 3), 0xFFFFFFFFu);
  GdipDeleteGlyphMask(mask);
  GdipDeletePath(empty);
  GdipDeleteBrush(opaque);
  GdipDeleteBrush(brush);
}

TEST_F(GdiPlusLibrary, GlyphMasksBlendAsCairoDoes) {
  // A mask filled directly gives the bytes cairo gives for the same mask
  // (a clip with a fractional edge, outside the glyph, sends it through
  // cairo), for black, whose blend takes a shorter way, and for colours;
  // over a page of many colours and at many coverage values.
  auto background = [&] {
    GdipSetSmoothingMode(g_, SmoothingModeNone);
    for (int i = 0; i < 20; ++i) {
      GpPath* column = Rectangle(float(i), 0, float(i + 1), 20);
      GpBrush* paint;
      GdipCreateSolidFill(0xFF000000u | uint32_t(i * 13) << 16 | uint32_t(255 - i * 11) << 8 | uint32_t(i * 7 % 256),
                          &paint);
      GdipFillPath(g_, paint, column);
      GdipDeleteBrush(paint);
      GdipDeletePath(column);
    }
    GdipSetSmoothingMode(g_, SmoothingModeAntiAlias);
  };
  GpRegion* all;
  ASSERT_EQ(GdipCreateRegion(&all), Ok);
  ASSERT_EQ(GdipGetClip(g_, all), Ok);
  GpPath* fractional = Rectangle(0, 0, 19.5f, 20);
  for (const uint32_t colour : {0xFF000000u, 0xFF206080u, 0xFFFFFFFFu, 0xFF010000u}) {
    GpBrush* paint;
    GdipCreateSolidFill(colour, &paint);
    for (const float shift : {0.f, 0.3f, 0.55f, 0.8f}) {
      GpPath* glyph;
      GdipCreatePath(FillModeWinding, &glyph);
      auto ellipse = [&](float cx, float cy, float rx, float ry) {
        const float k = 0.5523f;  // four béziers through the quarter points
        GdipStartPathFigure(glyph);
        GdipAddPathBezier(glyph, cx + rx, cy, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
        GdipAddPathBezier(glyph, cx, cy + ry, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
        GdipAddPathBezier(glyph, cx - rx, cy, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
        GdipAddPathBezier(glyph, cx, cy - ry, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
        GdipClosePathFigure(glyph);
      };
      ellipse(9.2f + shift, 8.4f + shift, 8.0f, 7.7f);
      ellipse(8.3f, 8.9f + shift, 3.1f, 3.8f);  // the same way round: no hole
      GpGlyphMask* mask = nullptr;
      ASSERT_EQ(GdipCreateGlyphMask(g_, glyph, 64, &mask), Ok);
      GdipDeletePath(glyph);
      uint32_t direct[20][19];
      GdipSetClipRegion(g_, all, CombineModeReplace);
      background();
      ASSERT_EQ(GdipFillGlyphMask(g_, paint, mask, 0, 0), Ok);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 19; ++x) direct[y][x] = Pixel(x, y);
      background();
      GdipSetClipPath(g_, fractional, CombineModeIntersect);
      ASSERT_EQ(GdipFillGlyphMask(g_, paint, mask, 0, 0), Ok);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 19; ++x)
          ASSERT_EQ(Pixel(x, y) & 0xFFFFFF, direct[y][x] & 0xFFFFFF)
              << std::hex << colour << std::dec << " shift " << shift << " at " << x << "," << y;
      GdipDeleteGlyphMask(mask);
    }
    GdipDeleteBrush(paint);
  }
  GdipSetClipRegion(g_, all, CombineModeReplace);
  GdipDeletePath(fractional);
  GdipDeleteRegion(all);
}

// Content narrows the clip at every level of q and again and again within
// one: a clip of upright rectangles stays one rectangle however often it is
// narrowed, and nested clips of other shapes, each level kept to be restored,
// hold each path once (a copy of every outer path per level took 1 GB and
// 14 s for 4,000 levels of 727 bytes of content).
TEST_F(GdiPlusLibrary, NarrowedClipsHoldEachPathOnce) {
  auto pathsOf = [](const TGdipClipRef& clip) {
    size_t n = 0;
    if (clip) clip->ForEachPath([&](const TGdipPathData&) { ++n; });
    return n;
  };
  GpRegion* all;
  ASSERT_EQ(GdipCreateRegion(&all), Ok);
  ASSERT_EQ(GdipGetClip(g_, all), Ok);
  for (int i = 0; i < 10000; ++i) {
    GpPath* box = Rectangle(2 + float(i % 3), 3, 17 - float(i % 2), 16);
    ASSERT_EQ(GdipSetClipPath(g_, box, CombineModeIntersect), Ok);
    GdipDeletePath(box);
  }
  EXPECT_EQ(pathsOf(g_->clip), 1u);
  FillAll(0xFFFF0000);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  for (const auto& [x, y] : {std::pair{3, 10}, std::pair{16, 10}, std::pair{10, 2}, std::pair{10, 16}})
    EXPECT_EQ(Pixel(x, y), 0xFF000000u) << x << "," << y;
  // Rectangles that do not meet leave nothing to draw in.
  GpPath* apart = Rectangle(0, 0, 2, 2);
  ASSERT_EQ(GdipSetClipPath(g_, apart, CombineModeIntersect), Ok);
  GdipDeletePath(apart);
  FillAll(0xFF00FF00);
  EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(Pixel(1, 1), 0xFF000000u);

  // Triangles nested 2,000 deep, the clip of each level kept in a region.
  ASSERT_EQ(GdipSetClipRegion(g_, all, CombineModeReplace), Ok);
  constexpr int kLevels = 2000;
  std::vector<GpRegion*> saved;
  for (int i = 0; i < kLevels; ++i) {
    GpPath* wedge;
    GdipCreatePath(FillModeWinding, &wedge);
    GdipAddPathLine(wedge, 0, 0, 20, 0);
    GdipAddPathLine(wedge, 20, 0, 0, 20 + float(i));
    GdipClosePathFigure(wedge);
    ASSERT_EQ(GdipSetClipPath(g_, wedge, CombineModeIntersect), Ok);
    GdipDeletePath(wedge);
    saved.push_back(nullptr);
    GdipCreateRegion(&saved.back());
    GdipGetClip(g_, saved.back());
  }
  EXPECT_EQ(pathsOf(g_->clip), size_t(kLevels));
  std::set<const TGdipClip*> records;
  size_t held = 0;
  for (GpRegion* r : saved)
    for (const TGdipClip* c = r->clip.get(); c && records.insert(c).second; c = c->outer.get()) held += c->paths.size();
  EXPECT_EQ(held, size_t(kLevels)) << "each level holds its own path alone";
  ASSERT_EQ(GdipSetClipRegion(g_, saved[0], CombineModeReplace), Ok);
  FillAll(0xFF0000FF);
  EXPECT_EQ(Pixel(5, 5), 0xFF0000FFu);
  EXPECT_EQ(Pixel(18, 18), 0xFF000000u) << "beyond the first wedge";
  for (GpRegion* r : saved) GdipDeleteRegion(r);

  ASSERT_EQ(GdipSetClipRegion(g_, all, CombineModeReplace), Ok);
  EXPECT_EQ(g_->clip, nullptr);
  GdipDeleteRegion(all);
}

// Content that narrows a deep clip again and again, each time for one
// drawing (q W n f Q inside many levels of q W n): cairo is given the records
// that change, not the whole chain at every change (1,000 nested triangles
// with 20,000 small clips inside took 8.7 s). A group in between keeps the
// clip outside it, and finds it again when it ends.
TEST_F(GdiPlusLibrary, ChangesOfClipGiveCairoOnlyTheRecordsThatDiffer) {
  GpRegion* all;
  ASSERT_EQ(GdipCreateRegion(&all), Ok);
  ASSERT_EQ(GdipGetClip(g_, all), Ok);
  auto triangle = [](float x0, float y0, float x1, float y1) {
    GpPath* path;
    GdipCreatePath(FillModeWinding, &path);
    GdipAddPathLine(path, x0, y0, x1, y0);
    GdipAddPathLine(path, x1, y0, (x0 + x1) / 2, y1);
    GdipClosePathFigure(path);
    return path;
  };
  constexpr int kLevels = 1000, kInner = 2000;
  for (int i = 0; i < kLevels; ++i) {
    GpPath* wedge = triangle(0, 0, 20 + float(i % 5), 20);
    ASSERT_EQ(GdipSetClipPath(g_, wedge, CombineModeIntersect), Ok);
    GdipDeletePath(wedge);
  }
  GpRegion* deep;
  ASSERT_EQ(GdipCreateRegion(&deep), Ok);
  ASSERT_EQ(GdipGetClip(g_, deep), Ok);
  const size_t before = g_->clipPathsGiven;
  for (int i = 0; i < kInner; ++i) {
    ASSERT_EQ(GdipSetClipRegion(g_, deep, CombineModeReplace), Ok);
    GpPath* small = triangle(float(2 + i % 3), 2, float(8 + i % 3), 8);
    ASSERT_EQ(GdipSetClipPath(g_, small, CombineModeIntersect), Ok);
    GdipDeletePath(small);
    FillAll(i % 2 ? 0xFFFF0000 : 0xFF0000FF);
  }
  EXPECT_LE(g_->clipPathsGiven - before, size_t(kLevels + kInner));
  EXPECT_EQ(Pixel(6, 3), 0xFFFF0000u);
  EXPECT_EQ(Pixel(6, 12), 0xFF000000u) << "outside the small clips";
  EXPECT_EQ(Pixel(19, 19), 0xFF000000u);

  // A group inside the deep clip, with clips of its own; after it the deep
  // clip holds again.
  ASSERT_EQ(GdipSetClipRegion(g_, deep, CombineModeReplace), Ok);
  ASSERT_EQ(GdipBeginGroup(g_, false), Ok);
  GpPath* band = Rectangle(0, 10, 20, 14);
  ASSERT_EQ(GdipSetClipPath(g_, band, CombineModeReplace), Ok);
  GdipDeletePath(band);
  FillAll(0xFF00FF00);
  ASSERT_EQ(GdipSetClipRegion(g_, deep, CombineModeReplace), Ok);
  ASSERT_EQ(GdipEndGroup(g_, 1), Ok);
  EXPECT_EQ(Pixel(10, 12), 0xFF00FF00u);
  EXPECT_EQ(Pixel(1, 12), 0xFF000000u) << "the group goes on through the deep clip";
  EXPECT_EQ(Pixel(6, 3), 0xFFFF0000u) << "outside the group's band";
  FillAll(0xFFFFFFFF);
  EXPECT_EQ(Pixel(10, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(10, 12), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(1, 12), 0xFF000000u) << "outside the deep clip";
  EXPECT_LE(g_->clipPathsGiven - before, size_t(2 * kLevels + kInner + 4));

  ASSERT_EQ(GdipSetClipRegion(g_, all, CombineModeReplace), Ok);
  GdipDeleteRegion(deep);
  GdipDeleteRegion(all);
}

TEST_F(GdiPlusLibrary, RegionsKeepTheClipTheyWereGiven) {
  GpRegion* all;
  ASSERT_EQ(GdipCreateRegion(&all), Ok);
  ASSERT_EQ(GdipGetClip(g_, all), Ok);
  GpPath* box = Rectangle(0, 0, 10, 10);
  ASSERT_EQ(GdipSetClipPath(g_, box, CombineModeIntersect), Ok);
  GpRegion* small;
  GdipCreateRegion(&small);
  GdipGetClip(g_, small);
  FillAll(0xFFFF0000);
  EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
  EXPECT_EQ(Pixel(15, 15), 0xFF000000u);
  // The region taken before the clip narrowed still holds everything.
  ASSERT_EQ(GdipSetClipRegion(g_, all, CombineModeReplace), Ok);
  FillAll(0xFF0000FF);
  EXPECT_EQ(Pixel(15, 15), 0xFF0000FFu);
  ASSERT_EQ(GdipSetClipRegion(g_, small, CombineModeReplace), Ok);
  FillAll(0xFF00FF00);
  EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
  EXPECT_EQ(Pixel(15, 15), 0xFF0000FFu);
  EXPECT_EQ(GdipSetClipRegion(g_, small, CombineModeXor), NotImplemented);
  GdipDeletePath(box);
  GdipDeleteRegion(all);
  GdipDeleteRegion(small);
}

TEST_F(GdiPlusLibrary, EveryNewClipIsAppliedEvenAtAFreedClipsAddress) {
  // Clips replaced one after another, each applied by a query in between
  // or not: the freed clip's memory is handed out again for a later one,
  // which must not pass for the clip applied before.
  auto box = [](float x0, float x1) {
    GpPath* p;
    GdipCreatePath(FillModeWinding, &p);
    GdipAddPathLine(p, x0, 0, x1, 0);
    GdipAddPathLine(p, x1, 0, x1, 20);
    GdipAddPathLine(p, x1, 20, x0, 20);
    GdipClosePathFigure(p);
    return p;
  };
  for (int round = 0; round < 20; ++round) {
    const float x0 = float(round % 3) * 6;
    GpPath* a = box(x0, x0 + 2);
    GpPath* b = box(x0 + 3, x0 + 4);
    GpPath* c = box(x0 + 4, x0 + 6);
    GpRectF r;
    ASSERT_EQ(GdipSetClipPath(g_, a, CombineModeReplace), Ok);
    ASSERT_EQ(GdipGetVisibleClipBounds(g_, &r), Ok);
    const float left = r.X;  // x0, as far as the pixel grid lets it
    ASSERT_EQ(GdipSetClipPath(g_, b, CombineModeReplace), Ok);
    ASSERT_EQ(GdipSetClipPath(g_, c, CombineModeReplace), Ok);
    ASSERT_EQ(GdipGetVisibleClipBounds(g_, &r), Ok);
    EXPECT_EQ(r.X, left + 4) << "round " << round;
    GdipDeletePath(a);
    GdipDeletePath(b);
    GdipDeletePath(c);
  }
}

TEST_F(GdiPlusLibrary, BlendModesAndGroups) {
  auto fill = [&](float x0, float x1, uint32_t argb) {
    GpPath* path = Rectangle(x0, 0, x1, 20);
    GpBrush* brush;
    GdipCreateSolidFill(argb, &brush);
    EXPECT_EQ(GdipFillPath(g_, brush, path), Ok);
    GdipDeleteBrush(brush);
    GdipDeletePath(path);
  };
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
    return true;
  };
  // Multiply: red over grey keeps the grey's red share only.
  FillAll(0xFF808080);
  ASSERT_EQ(GdipSetBlendMode(g_, 1), Ok);
  fill(0, 10, 0xFFFF0000);
  EXPECT_TRUE(near(Pixel(5, 5), 0xFF800000)) << std::hex << Pixel(5, 5);
  EXPECT_TRUE(near(Pixel(15, 5), 0xFF808080));
  ASSERT_EQ(GdipSetBlendMode(g_, 0), Ok);

  // A group at half alpha: its blue covers its red inside the layer, and
  // the layer goes on white once.
  FillAll(0xFFFFFFFF);
  ASSERT_EQ(GdipBeginGroup(g_, false), Ok);
  fill(0, 12, 0xFFFF0000);
  fill(8, 20, 0xFF0000FF);
  ASSERT_EQ(GdipEndGroup(g_, 0.5f), Ok);
  EXPECT_TRUE(near(Pixel(10, 5), 0xFF8080FF)) << std::hex << Pixel(10, 5);
  EXPECT_TRUE(near(Pixel(2, 5), 0xFFFF8080)) << std::hex << Pixel(2, 5);

  // Knockout: the translucent blue replaces the translucent red under it.
  FillAll(0xFFFFFFFF);
  ASSERT_EQ(GdipBeginGroup(g_, true), Ok);
  fill(0, 12, 0x80FF0000);
  fill(8, 20, 0x800000FF);
  ASSERT_EQ(GdipEndGroup(g_, 1), Ok);
  EXPECT_TRUE(near(Pixel(10, 5), 0xFF7F7FFF)) << std::hex << Pixel(10, 5);
  // Later drawing is plain again.
  fill(0, 4, 0x800000FF);
  EXPECT_TRUE(near(Pixel(2, 5), 0xFF7F3FBF)) << std::hex << Pixel(2, 5);

  // Knockout on the backdrop: green multiplies the grey below the group, not
  // the red the group drew before it, and at half opacity half of the grey
  // stays; a group inside replaces only where it painted.
  for (auto [alpha, overlap] : {std::pair{0xFFu, 0xFF008000u}, std::pair{0x80u, 0xFF408040u}}) {
    FillAll(0xFF808080);
    ASSERT_EQ(GdipBeginGroup(g_, true, GroupStartBackdrop), Ok);
    fill(0, 12, 0xFFFF0000);
    ASSERT_EQ(GdipSetBlendMode(g_, 1), Ok);
    fill(8, 20, alpha << 24 | 0x00FF00);
    ASSERT_EQ(GdipSetBlendMode(g_, 0), Ok);
    ASSERT_EQ(GdipBeginGroup(g_, false), Ok);
    fill(0, 4, 0xFF0000FF);
    ASSERT_EQ(GdipEndGroup(g_, 0.5f), Ok);
    ASSERT_EQ(GdipEndGroup(g_, 1), Ok);
    EXPECT_TRUE(near(Pixel(10, 5), overlap)) << std::hex << Pixel(10, 5);
    EXPECT_TRUE(near(Pixel(2, 5), 0xFF4040C0)) << std::hex << Pixel(2, 5);
    EXPECT_TRUE(near(Pixel(6, 5), 0xFFFF0000)) << std::hex << Pixel(6, 5);
  }

  EXPECT_EQ(GdipEndGroup(g_, 1), WrongState);
  EXPECT_EQ(GdipSetBlendMode(g_, 16), InvalidParameter);
}

// A texture that takes over its pixels paints what a texture copied from an
// image of the same pixels paints; a size that does not match is refused and
// leaves the pixels with the caller.
TEST_F(GdiPlusLibrary, TextureFromPixelsPaintsAsTheCopiedTexture) {
  const int32_t w = 7, h = 5;
  TPixelBuffer pixels;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = 0x80 + 0x10 * uint32_t(y), c = (a * uint32_t(x)) / uint32_t(w);
      pixels.push_back(a << 24 | c << 16 | (a - c) << 8 | a / 2);  // premultiplied
    }
  std::vector<uint32_t> copy(pixels.begin(), pixels.end());
  auto paint = [&](GpBrush* brush, std::vector<uint32_t>& out) {
    FillAll(0xFFFFFFFF);
    GpMatrix* m = nullptr;
    ASSERT_EQ(GdipCreateMatrix2(1, 0, 0, 1, 3, 4, &m), Ok);
    ASSERT_EQ(GdipSetTextureTransform(brush, m), Ok);
    GdipDeleteMatrix(m);
    GpPath* path = Rectangle(-5, -5, 25, 25);
    EXPECT_EQ(GdipFillPath(g_, brush, path), Ok);
    GdipDeletePath(path);
    GdipDeleteBrush(brush);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) out.push_back(Pixel(x, y));
  };
  GpBitmap* image = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(copy.data()),
                                      &image), Ok);
  GpBrush* copied = nullptr;
  ASSERT_EQ(GdipCreateTexture2(image, WrapModeClamp, 0, 0, float(w), float(h), &copied), Ok);
  GdipDisposeImage(image);
  std::vector<uint32_t> expected;
  paint(copied, expected);

  GpBrush* taken = nullptr;
  EXPECT_EQ(GdipCreateTextureFromPixels(pixels, w + 1, h, &taken), InvalidParameter);
  EXPECT_EQ(pixels.size(), size_t(w * h));
  ASSERT_EQ(GdipCreateTextureFromPixels(pixels, w, h, &taken), Ok);
  EXPECT_TRUE(pixels.empty());
  std::vector<uint32_t> got;
  paint(taken, got);
  EXPECT_EQ(got, expected);
  EXPECT_NE(expected[size_t(4 * 20 + 3)], 0xFFFFFFFFu) << "the texture painted";
}

TEST_F(GdiPlusLibrary, ARectangleFilledThroughASoftMaskInPiecesGivesTheBytesOfOneLayer) {
  // A large upright rectangle filled through a soft mask is drawn in pieces:
  // its whole pixels straight through the mask, the pixels its edges or the
  // clip's cover in part through layers of their own. The bytes must be
  // those of one layer over the whole fill, which the same rectangle gets as
  // a path of five points (one in the middle of a side). Edges whole and
  // fractional, with a clip whose edges cut pixels and without, in both
  // anti-aliasing and pixel offset modes, for a texture with alpha, a
  // translucent colour and a blend mode, over a page of many colours.
  const int32_t w = 600, h = 560;
  std::vector<uint32_t> page(size_t(w) * h);
  GpImage* bitmap = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<uint8_t*>(page.data()),
                                      &bitmap), Ok);
  GpGraphics* g = nullptr;
  ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &g), Ok);
  std::vector<uint8_t> alpha(size_t(w - 20) * (h - 10));
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 7 + i / (w - 20) * 13);
  ASSERT_EQ(GdipSetSoftMask(g, alpha.data(), w - 20, h - 10, w - 20, 7, 3), Ok);
  TPixelBuffer texels;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = 0x40 + uint32_t(x + y) % 0xC0, c = a * uint32_t(x % 50) / 50;
      texels.push_back(a << 24 | c << 16 | (a - c) << 8 | a / 3);  // premultiplied
    }
  GpBrush* texture = nullptr;
  ASSERT_EQ(GdipCreateTextureFromPixels(texels, w, h, &texture), Ok);
  GpMatrix* shift = nullptr;
  ASSERT_EQ(GdipCreateMatrix2(1, 0, 0, 1, -2, 1, &shift), Ok);
  ASSERT_EQ(GdipSetTextureTransform(texture, shift), Ok);
  GdipDeleteMatrix(shift);
  GpBrush* translucent = nullptr;
  ASSERT_EQ(GdipCreateSolidFill(0xA0C04020, &translucent), Ok);
  struct TBrushCase {
    GpBrush* brush;
    int32_t blend;
  } const brushes[] = {{texture, 0}, {translucent, 0}, {texture, 1}};
  struct TBox {
    float x0, y0, x1, y1;
  } const fills[] = {{10, 10, 590, 550}, {10.3f, 9.6f, 589.25f, 550.7f}, {-5, -5, 700, 700}};
  auto path = [](const TBox& b, bool fivePoints) {
    std::vector<GpPointF> points{{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    if (fivePoints) points.insert(points.begin() + 1, {(b.x0 + b.x1) / 2, b.y0});
    std::vector<uint8_t> types(points.size(), PathPointTypeLine);
    types.front() = PathPointTypeStart;
    types.back() |= PathPointTypeCloseSubpath;
    GpPath* p = nullptr;
    GdipCreatePath2(points.data(), types.data(), int32_t(points.size()), FillModeAlternate, &p);
    return p;
  };
  GpPath* clip = path({20.5f, 15.25f, 580.75f, 540.5f}, false);
  GpRegion* all = nullptr;
  ASSERT_EQ(GdipCreateRegion(&all), Ok);
  ASSERT_EQ(GdipGetClip(g, all), Ok);
  auto draw = [&](const TBrushCase& b, const TBox& fill, bool clipped, bool fivePoints) {
    for (size_t i = 0; i < page.size(); ++i) page[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    GdipSetClipRegion(g, all, CombineModeReplace);
    if (clipped) GdipSetClipPath(g, clip, CombineModeReplace);
    GdipSetBlendMode(g, b.blend);
    GpPath* p = path(fill, fivePoints);
    EXPECT_EQ(GdipFillPath(g, b.brush, p), Ok);
    GdipDeletePath(p);
    return page;
  };
  for (const int smoothing : {SmoothingModeAntiAlias, SmoothingModeNone}) {
    for (const int offset : {PixelOffsetModeHalf, PixelOffsetModeNone}) {
      GdipSetSmoothingMode(g, smoothing);
      GdipSetPixelOffsetMode(g, offset);
      for (const TBrushCase& b : brushes) {
        for (const TBox& fill : fills) {
          for (const bool clipped : {false, true}) {
            const std::vector<uint32_t> pieces = draw(b, fill, clipped, false);
            const std::vector<uint32_t> layer = draw(b, fill, clipped, true);
            const auto differ = std::mismatch(pieces.begin(), pieces.end(), layer.begin());
            ASSERT_TRUE(differ.first == pieces.end())
                << "pixel " << (differ.first - pieces.begin()) % w << "," << (differ.first - pieces.begin()) / w
                << " smoothing " << smoothing << " offset " << offset << " blend " << b.blend
                << (b.brush == texture ? " texture" : " colour") << " fill from " << fill.x0 << ","
                << fill.y0 << (clipped ? " clipped" : "");
          }
        }
      }
    }
  }
  GdipDeleteRegion(all);
  GdipDeletePath(clip);
  GdipDeleteBrush(translucent);
  GdipDeleteBrush(texture);
  GdipDeleteGraphics(g);
  GdipDisposeImage(bitmap);
}

TEST_F(GdiPlusLibrary, RefusalsAndStatusCodes) {
  GpPen* pen;
  ASSERT_EQ(GdipCreatePen1(0xFF000000, 2, UnitPixel, &pen), Ok);
  const float zeros[2] = {0, 0}, negative[2] = {-1, 2}, fine[2] = {0, 2};
  EXPECT_EQ(GdipSetPenDashArray(pen, zeros, 2), InvalidParameter);
  EXPECT_EQ(GdipSetPenDashArray(pen, negative, 2), InvalidParameter);
  EXPECT_EQ(GdipSetPenDashArray(pen, fine, 2), Ok);
  EXPECT_EQ(GdipSetPenLineJoin(pen, 7), InvalidParameter);
  GdipDeletePen(pen);
  EXPECT_EQ(GdipSetSmoothingMode(g_, -1), InvalidParameter);
  GdiplusStartupInput v2;
  v2.GdiplusVersion = 2;
  uintptr_t t;
  EXPECT_EQ(GdiplusStartup(&t, &v2, nullptr), UnsupportedGdiplusVersion);
  GdiplusStartupInput quiet;
  quiet.SuppressBackgroundThread = 1;
  EXPECT_EQ(GdiplusStartup(&t, &quiet, nullptr), InvalidParameter) << "needs the output";
  TMemoryStream junk(std::string("GIF89a"));
  TImageBytesStreamAdapter adapter(junk);
  GpImage* image = nullptr;
  EXPECT_EQ(GdipLoadImageFromStream(&adapter, &image), UnknownImageFormat);
  GpPointF p{1, 1};
  GpBrush* brush = nullptr;
  EXPECT_EQ(GdipCreateLineBrush(&p, &p, 0, 0, WrapModeTile, &brush), InvalidParameter);
}

// A path with points far beyond what cairo's fixed-point numbers hold is
// flattened and cut by the library. Curves wholly outside what can show go
// as their chords (a far-off glyph outline of many curves costs one segment
// each), while a curve that can show keeps its shape.
TEST(GdiPlusPathCut, FarOffCurvesGoAsChordsAndVisibleCurvesKeepTheirShape) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_t* cr = cairo_create(surface);
  TGdipPathData path;
  path.fillMode = FillModeWinding;
  auto add = [&](float x, float y, uint8_t type) {
    path.points.push_back({x, y});
    path.types.push_back(type);
  };
  // Bulging up to y = 4 between (2, 10) and (18, 10), closed far to the right.
  add(2, 10, PathPointTypeStart);
  for (const GpPointF& q : {GpPointF{2, 2}, GpPointF{18, 2}, GpPointF{18, 10}}) add(q.X, q.Y, PathPointTypeBezier);
  add(1.5e6f, 10, PathPointTypeLine);
  add(1.5e6f, 30, PathPointTypeLine);
  add(2, 30, PathPointTypeLine | PathPointTypeCloseSubpath);
  // A figure of many curves, all a million pixels to the right.
  constexpr int kFarCurves = 1000;
  add(1.2e6f, 0, PathPointTypeStart);
  for (int i = 0; i < kFarCurves; ++i) {
    const float y = float(i + 1);
    add(1.3e6f, y - 0.7f, PathPointTypeBezier);
    add(1.3e6f, y - 0.3f, PathPointTypeBezier);
    add(i % 2 ? 1.25e6f : 1.2e6f, y, PathPointTypeBezier);  // a zigzag of chords: cairo joins none
  }
  path.types.back() |= PathPointTypeCloseSubpath;

  GdipEmitPath(cr, path, 0);
  cairo_path_t* emitted = cairo_copy_path(cr);
  int segments = 0;
  for (int i = 0; i < emitted->num_data; i += emitted->data[i].header.length) ++segments;
  cairo_path_destroy(emitted);
  EXPECT_GT(segments, kFarCurves) << "every far curve is still there";
  EXPECT_LT(segments, kFarCurves + 600) << "far curves flattened instead of going as chords";

  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  cairo_surface_flush(surface);
  const uint8_t* bytes = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto alpha = [&](int x, int y) { return bytes[y * stride + x * 4 + 3]; };
  EXPECT_EQ(alpha(10, 6), 255) << "inside the bulge";
  EXPECT_EQ(alpha(10, 2), 0) << "above the bulge";
  EXPECT_EQ(alpha(10, 15), 255);
  EXPECT_EQ(alpha(1, 15), 0);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Pages drawn on several threads each start and shut the library down and
// load and free its module: no count is lost, so a page still drawing never
// finds the library shut down under it.
TEST(GdiPlusModules, StartsAndLoadsFromManyThreadsKeepTheirCounts) {
  GdiplusStartupInput input;
  uintptr_t held = 0;
  ASSERT_EQ(GdiplusStartup(&held, &input, nullptr), Ok);
  const TGdipProcessState before = GdipProcessState();
  std::vector<std::thread> threads;
  std::vector<int> stoppedUnderUs(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        uintptr_t token = 0;
        GdiplusStartup(&token, &input, nullptr);
        TGdipModule* module = LoadGdipModule(u"gdiplus.dll");
        if (GdipProcessState().Startups <= 0 || !FindLoadedGdipModule(u"gdiplus.dll")) ++stoppedUnderUs[size_t(t)];
        FreeGdipModule(module);
        GdiplusShutdown(token);
      }
    });
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(stoppedUnderUs[size_t(t)], 0) << "thread " << t;
  EXPECT_EQ(GdipProcessState().Startups, before.Startups);
  GdiplusShutdown(held);
}

TEST(GdiPlusModules, FileNamesAndLetterCase) {
  TGdipModule* a = LoadGdipModule(u"/usr/lib/GdiPlus.DLL");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FindLoadedGdipModule(u"gdiplus.dll"), a);
  EXPECT_NE(GetGdipProcAddress(a, "GdipFillPath"), nullptr);
  EXPECT_EQ(GetGdipProcAddress(a, "gdipfillpath"), nullptr) << "export names keep their case";
  EXPECT_EQ(LoadGdipModule(u"/usr/lib/libcairo.so.2"), nullptr);
  FreeGdipModule(a);
}

TEST(ImageBytesStream, LendsBlocksAndTakesThemBack) {
  TMemoryStream s(std::string("0123456789"));
  TImageBytesStreamAdapter adapter(s);
  EXPECT_EQ(adapter.CountBytes(), 10u);
  const uint8_t* a = adapter.LockBytes(3, 2);
  const uint8_t* b = adapter.LockBytes(4, 8);  // only two bytes are there
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a), 3), "234");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 2), "89");
  adapter.UnlockBytes(a);
  adapter.UnlockBytes(a);  // no longer lent: nothing happens
  EXPECT_EQ(adapter.LentBlocks(), 1u);
  adapter.UnlockBytes(b);
  EXPECT_EQ(adapter.LentBlocks(), 0u);
}

}  // namespace
