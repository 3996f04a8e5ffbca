// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <limits>

#include "fonts/GenericCanvas.h"
#include "fonts/GlyphShapeCache.h"
#include "render/RecordingCanvas.h"

namespace {

using L = TPDFRecordingCanvas;

// Each command keeps its kind and the numbers it uses, in order; a shape
// of lines holds about 17 bytes a command, where a record of six numbers took
// 56, and Clear keeps the room for the next path.
TEST(PDFGenericShape, KeepsOnlyTheNumbersEachCommandUses) {
  TPDFGenericShape s;
  EXPECT_EQ(s.GetCount(), 0);
  for (int i = 0; i < 19; ++i) s.LineTo(i, -i);
  s.ClosePath();
  for (int i = 0; i < 1000; ++i) s.MoveTo(i, i);
  EXPECT_EQ(s.GetCount(), 1020);
  std::vector<uint8_t> kinds;
  std::vector<double> numbers;
  s.ForEachCommand([&](uint8_t kind, const double* p) {
    kinds.push_back(kind);
    numbers.insert(numbers.end(), p, p + ShapeNumbersOfKind(kind));
  });
  ASSERT_EQ(kinds.size(), 1020u);
  EXPECT_EQ(kinds[7], kShapeLineTo);
  EXPECT_EQ(kinds[19], kShapeClosePath);
  EXPECT_EQ(kinds[20], kShapeMoveTo);
  ASSERT_EQ(numbers.size(), 2u * 1019);
  EXPECT_EQ(numbers[2 * 7 + 1], -7);
  EXPECT_EQ(numbers[2 * 19], 0);  // the first move, right after the close
  EXPECT_EQ(numbers.back(), 999);
  // Growth may leave room to spare, never more than the numbers again.
  const size_t exact = 1020 + 2 * 1019 * sizeof(double);
  EXPECT_LE(s.Bytes(), sizeof(s) + 2 * exact);
  EXPECT_LT(s.Bytes(), 1020 * sizeof(TPDFShapeCommand) / 2);

  const size_t held = s.Bytes();
  s.Clear();
  EXPECT_EQ(s.GetCount(), 0);
  for (int i = 0; i < 1000; ++i) s.LineTo(i, i);
  EXPECT_EQ(s.Bytes(), held);
}

TEST(PDFGenericShape, ReplaysEveryKindThroughTheMatrix) {
  TPDFGenericShape s;
  s.MoveTo(1, 1);
  s.LineTo(2, 0);
  s.CurveTo(0, 1, 1, 2, 3, 4);
  s.QuadCurveTo(5, 6, 7, 8);
  s.ClosePath();
  const uint8_t painting[] = {kShapeBeginPath, kShapeStroke, kShapeFill, kShapeFillAndStroke,
                              9, 200};
  for (uint8_t k : painting)
    s.AddCommand(TPDFShapeCommand{k, 1, 2, 3, 4, 5, 6});

  L identity;
  DrawShapeToCanvas(identity, s, TPDFMatrix::Identity());
  EXPECT_EQ(identity.Lines(), (std::vector<std::string>{
                                  L::Line("MoveTo", {1, 1}), L::Line("LineTo", {2, 0}),
                                  L::Line("CurveTo", {0, 1, 1, 2, 3, 4}),
                                  L::Line("QuadCurveTo", {5, 6, 7, 8}), "ClosePath",
                                  "BeginPath", "Stroke", "Fill", "FillAndStroke"}));

  // x' = a*x + c*y + e, y' = b*x + d*y + f; the quadratic stays a quadratic.
  L moved;
  DrawShapeToCanvas(moved, s, TPDFMatrix{2, 0, 1, 2, 10, 20});
  EXPECT_EQ(moved.Lines()[0], L::Line("MoveTo", {13, 22}));
  EXPECT_EQ(moved.Lines()[2], L::Line("CurveTo", {11, 22, 14, 24, 20, 28}));
  EXPECT_EQ(moved.Lines()[3], L::Line("QuadCurveTo", {26, 32, 32, 36}));
}

// The packed form replays the same calls with the same numbers, in every
// kind and through any matrix, whether its numbers fit floats (outlines in
// font units: four bytes a number) or not (doubles, as the shape has them).
TEST(PDFGenericShape, PackedShapeReplaysTheSameCalls) {
  struct TCase {
    const char* name;
    bool floats;
  };
  for (const TCase& c : {TCase{"font units", true}, TCase{"fractions", false}}) {
    SCOPED_TRACE(c.name);
    TPDFGenericShape s;
    s.MoveTo(1.125, -3);
    s.LineTo(2, c.floats ? 0.5 : 0.1);
    s.CurveTo(0, 1, 1, 2, 3, 4);
    s.QuadCurveTo(5, 6, 7, 8);
    s.ClosePath();
    for (uint8_t k : std::initializer_list<uint8_t>{kShapeBeginPath, kShapeStroke, kShapeFill, kShapeFillAndStroke, 9, 200})
      s.AddCommand(TPDFShapeCommand{k, 1, 2, 3, 4, 5, 6});
    for (int i = 0; i < 30; ++i)
      s.CurveTo(i, i + 0.5, c.floats ? i * 0.25 : i / 3.0, 7, -i, c.floats ? 1e6 * i : 1e-9 * i);
    const TPDFPackedShape packed(s);
    const size_t kinds = 5 + 4 + 30, numbers = 2 + 2 + 6 + 4 + 30 * 6;
    EXPECT_EQ(packed.Bytes(), sizeof(packed) + kinds + numbers * (c.floats ? sizeof(float) : sizeof(double)));
    for (const TPDFMatrix& m : {TPDFMatrix::Identity(), TPDFMatrix{2, 0, 1, 2, 10, 20}, TPDFMatrix{0.3, -0.7, 0.7, 0.3, -5.5, 1e3}}) {
      L fromShape, fromPacked;
      DrawShapeToCanvas(fromShape, s, m);
      DrawShapeToCanvas(fromPacked, packed, m);
      EXPECT_EQ(fromPacked.Lines(), fromShape.Lines());
    }
  }
  // Numbers past a float's range, or NaN, keep the whole shape in doubles.
  for (const double odd : {1e39, -1e300, std::numeric_limits<double>::quiet_NaN(), 1e-46}) {
    TPDFGenericShape s;
    s.MoveTo(1, 2);
    s.LineTo(odd, 3);
    EXPECT_EQ(TPDFPackedShape(s).Bytes(), sizeof(TPDFPackedShape) + 2 + 4 * sizeof(double)) << odd;
    L fromShape, fromPacked;
    DrawShapeToCanvas(fromShape, s, TPDFMatrix::Identity());
    DrawShapeToCanvas(fromPacked, TPDFPackedShape(s), TPDFMatrix::Identity());
    EXPECT_EQ(fromPacked.Lines(), fromShape.Lines());
  }
  L none;
  DrawShapeToCanvas(none, TPDFPackedShape(TPDFGenericShape()), TPDFMatrix::Identity());
  EXPECT_TRUE(none.Lines().empty());
}

// Room reserved for an empty shape is exact, and a shape that reserves
// again for each part (a composite glyph) at least doubles its room.
TEST(PDFGenericShape, ReserveIsExactFirstAndDoublesAfter) {
  TPDFGenericShape s;
  s.Reserve(10, 20);
  const size_t exact = s.Bytes();
  EXPECT_EQ(exact, sizeof(s) + 10 + 20 * sizeof(double));
  for (int i = 0; i < 10; ++i) s.LineTo(i, i);
  EXPECT_EQ(s.Bytes(), exact);
  for (int part = 0; part < 100; ++part) {
    s.Reserve(10, 20);
    for (int i = 0; i < 10; ++i) s.LineTo(i, i);
  }
  EXPECT_LE(s.Bytes(), sizeof(s) + 2 * (1010 + 2020 * sizeof(double)));
}

// Past its budget the cache lets its oldest outlines go; an outline alone over
// the budget is not kept, and a key kept once keeps its first outline.
TEST(GlyphShapeCache, KeepsNewestOutlinesWithinItsBudget) {
  auto outline = [](int lines) {
    TPDFGenericShape s;
    s.MoveTo(0, 0);
    for (int i = 0; i < lines; ++i) s.LineTo(i, 1);
    s.ClosePath();
    return s;
  };
  TGlyphShapeCache probe;
  probe.Keep("a", outline(10));
  const size_t one = probe.Bytes();
  ASSERT_GT(one, 10 * 2 * sizeof(double));

  TGlyphShapeCache cache(3 * one + one / 2);
  for (const char* key : {"a", "b", "c"}) cache.Keep(key, outline(10));
  EXPECT_EQ(cache.Count(), 3u);
  cache.Keep("d", outline(10));
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.Find("a"), nullptr);
  for (const char* key : {"b", "c", "d"}) EXPECT_NE(cache.Find(key), nullptr) << key;
  EXPECT_LE(cache.Bytes(), 3 * one + one / 2);

  cache.Keep("b", outline(1));  // already kept: stays as it was
  L replay;
  DrawShapeToCanvas(replay, *cache.Find("b"), TPDFMatrix::Identity());
  EXPECT_EQ(replay.Lines().size(), 12u);

  cache.Keep("huge", outline(1000));
  EXPECT_EQ(cache.Find("huge"), nullptr);
  EXPECT_EQ(cache.Count(), 3u);

  // A large outline pushes out as many old ones as it needs: one of between
  // one and a half and two and a half small ones, two of them.
  auto bytesOf = [&](int lines) {
    TGlyphShapeCache alone;
    alone.Keep("e", outline(lines));
    return alone.Bytes();
  };
  int lines = 10;
  while (bytesOf(lines) <= one + one / 2) ++lines;
  ASSERT_LE(bytesOf(lines), 2 * one + one / 2);
  cache.Keep("e", outline(lines));
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_EQ(cache.Find("c"), nullptr);
  EXPECT_NE(cache.Find("d"), nullptr);
  EXPECT_NE(cache.Find("e"), nullptr);
  EXPECT_LE(cache.Bytes(), 3 * one + one / 2);
}

TEST(PDFGenericShape, EmptyShapeTouchesNothing) {
  TPDFGenericShape s;
  L c;
  DrawShapeToCanvas(c, s, TPDFMatrix{2, 0, 0, 2, 10, 20});
  EXPECT_TRUE(c.Lines().empty());
}

// A canvas that keeps no matrix: only the abstract operations are given.
class BareCanvas : public TPDFGenericCanvas {
 public:
  void BeginPath() override {}
  void MoveTo(double, double) override {}
  void LineTo(double, double) override {}
  void CurveTo(double, double, double, double, double, double) override {}
  void QuadCurveTo(double, double, double, double) override {}
  void ClosePath() override {}
  void Stroke() override {}
  void Fill() override {}
  void FillAndStroke() override {}
  void DrawImageWithMatrix(TGraphic*, double, double, double, double, double, double) override {}
};

TEST(PDFGenericCanvas, CanvasWithoutMatrixAnswersZeroes) {
  BareCanvas c;
  c.SetMatrix(TPDFMatrix{1, 2, 3, 4, 5, 6});
  TPDFMatrix m = TPDFMatrix::Identity();
  c.GetMatrix(m);
  EXPECT_EQ(m, (TPDFMatrix{0, 0, 0, 0, 0, 0}));
}

}  // namespace
