/*
 * Shapes are built as lists of path and painting records, replayed by DrawShapeToCanvas onto a
 * recording canvas whose Lines() give the calls received, and compared; the packed form must
 * replay the same calls, the glyph outline cache must stay within a byte budget by dropping its
 * oldest entries, and a canvas that keeps no matrix must report zeroes.
 */
#include <gtest/gtest.h>

#include "fonts/GlyphShapeCache.h"
#include "fonts/PDFGenericCanvas.h"
#include "render/PDFRecordingCanvas.h"

namespace {

using L = TPDFRecordingCanvas;

// Storage starts at 20 records and grows by 20 once the count reaches it: 19 LineTo calls leave
// one record free, and the ClosePath that fills the twentieth raises the capacity to 40.
TEST(PDFGenericShape, GrowsByTwentyKeepingOneFreeRecord) {
  TPDFGenericShape s;
  EXPECT_EQ(s.GetCapacity(), 20);
  EXPECT_EQ(s.GetCount(), 0);
  for (int i = 0; i < 19; ++i) s.LineTo(i, -i);
  EXPECT_EQ(s.GetCapacity(), 20);
  s.ClosePath();
  EXPECT_EQ(s.GetCount(), 20);
  EXPECT_EQ(s.GetCapacity(), 40);
  for (int i = 0; i < 1000; ++i) s.MoveTo(i, i);
  EXPECT_EQ(s.GetCount(), 1020);
  EXPECT_GT(s.GetCapacity(), s.GetCount());
  EXPECT_EQ(s.GetCommand(7).kind, kShapeLineTo);
  // Record 7 is LineTo(7, -7), so its second number is -7.
  EXPECT_EQ(s.GetCommand(7).p2, -7);
  EXPECT_EQ(s.GetCommand(19).kind, kShapeClosePath);
}

TEST(PDFGenericShape, ReplaysEveryKindThroughTheMatrix) {
  TPDFGenericShape s;
  s.MoveTo(1, 1);
  s.LineTo(2, 0);
  s.CurveTo(0, 1, 1, 2, 3, 4);
  s.QuadCurveTo(5, 6, 7, 8);
  s.ClosePath();
  // Kinds 9 and 200 are unknown: the replay below shows only the four known painting calls, so
  // unknown records are skipped.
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
  // With a=2, b=0, c=1, d=2, e=10, f=20, MoveTo(1, 1) gives x' = 2 + 1 + 10 = 13 and y' = 0 + 2 +
  // 20 = 22; the quadratic's (5, 6) gives (26, 32).
  DrawShapeToCanvas(moved, s, TPDFMatrix{2, 0, 1, 2, 10, 20});
  EXPECT_EQ(moved.Lines()[0], L::Line("MoveTo", {13, 22}));
  EXPECT_EQ(moved.Lines()[2], L::Line("CurveTo", {11, 22, 14, 24, 20, 28}));
  EXPECT_EQ(moved.Lines()[3], L::Line("QuadCurveTo", {26, 32, 32, 36}));
}

// The packed form replays the same calls with the same numbers, in every
// kind and through any matrix, and holds less than the shape.
TEST(PDFGenericShape, PackedShapeReplaysTheSameCalls) {
  TPDFGenericShape s;
  // Fractions such as 1.125, 0.1 and 1e-9 * i check that packing keeps each number exactly, since
  // the lines must match string for string.
  s.MoveTo(1.125, -3);
  s.LineTo(2, 0.1);
  s.CurveTo(0, 1, 1, 2, 3, 4);
  s.QuadCurveTo(5, 6, 7, 8);
  s.ClosePath();
  for (uint8_t k : std::initializer_list<uint8_t>{kShapeBeginPath, kShapeStroke, kShapeFill, kShapeFillAndStroke, 9, 200})
    s.AddCommand(TPDFShapeCommand{k, 1, 2, 3, 4, 5, 6});
  for (int i = 0; i < 30; ++i) s.CurveTo(i, i + 0.5, i / 3.0, 7, -i, 1e-9 * i);
  const TPDFPackedShape packed(s);
  // The packed form must take under half the bytes of the shape's full record storage.
  EXPECT_LT(packed.Bytes(), size_t(s.GetCapacity()) * sizeof(TPDFShapeCommand) / 2);
  for (const TPDFMatrix& m : {TPDFMatrix::Identity(), TPDFMatrix{2, 0, 1, 2, 10, 20}, TPDFMatrix{0.3, -0.7, 0.7, 0.3, -5.5, 1e3}}) {
    L fromShape, fromPacked;
    DrawShapeToCanvas(fromShape, s, m);
    DrawShapeToCanvas(fromPacked, packed, m);
    EXPECT_EQ(fromPacked.Lines(), fromShape.Lines());
  }
  L none;
  // A packed empty shape replays nothing.
  DrawShapeToCanvas(none, TPDFPackedShape(TPDFGenericShape()), TPDFMatrix::Identity());
  EXPECT_TRUE(none.Lines().empty());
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
  // One 10-line outline's size sets the budget below, so the test holds whatever a record costs.
  const size_t one = probe.Bytes();
  ASSERT_GT(one, 10 * 2 * sizeof(double));

  // The budget fits three such outlines and half of a fourth, so adding "d" drops the oldest, "a".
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
  // The first outline of "b" replays as one MoveTo, ten LineTo and one ClosePath: 12 calls.
  EXPECT_EQ(replay.Lines().size(), 12u);

  cache.Keep("huge", outline(1000));
  // An outline larger than the whole budget is refused without dropping any kept entry.
  EXPECT_EQ(cache.Find("huge"), nullptr);
  EXPECT_EQ(cache.Count(), 3u);

  // A large outline pushes out as many old ones as it needs.
  cache.Keep("e", outline(25));
  // "b" goes before "d" although it was found and kept again after "d" was added, so neither Find
  // nor a repeated Keep makes an entry newer.
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_EQ(cache.Find("c"), nullptr);
  EXPECT_NE(cache.Find("d"), nullptr);
  EXPECT_NE(cache.Find("e"), nullptr);
  EXPECT_LE(cache.Bytes(), 3 * one + one / 2);
}

TEST(PDFGenericShape, EmptyShapeTouchesNothing) {
  TPDFGenericShape s;
  L c;
  // Even with a scaling and shifting matrix, an empty shape sends no call.
  DrawShapeToCanvas(c, s, TPDFMatrix{2, 0, 0, 2, 10, 20});
  EXPECT_TRUE(c.Lines().empty());
}

// A canvas that keeps no matrix: only the abstract operations are given.
class BareCanvas : public TPDFGenericCanvas {
 public:
  // Only the abstract calls are overridden, so SetMatrix and GetMatrix are the base class's own.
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
  // The base GetMatrix overwrites the identity with all zeroes and ignores the matrix set just
  // before.
  c.GetMatrix(m);
  EXPECT_EQ(m, (TPDFMatrix{0, 0, 0, 0, 0, 0}));
}

}  // namespace
