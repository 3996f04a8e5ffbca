/*
 * Records a path as an array of fixed-size commands and replays it through a matrix into a canvas,
 * either from that array or from a packed copy that keeps each kind as a byte and only the numbers
 * it uses. ReplayCommand does the mapping and the canvas call for both replay loops. It returns
 * how many numbers the command used, which is how the packed loop advances through its single
 * number array. The packed constructor's use of NumbersOfKind must agree with ReplayCommand on
 * each kind's count, or the packed numbers fall out of step with their kinds.
 */
#include "fonts/PDFGenericCanvas.h"

namespace {

// Initial number of command slots and the step by which the array grows; it matches FCapacity's
// initial 20.
constexpr int32_t kShapeGrowth = 20;

TPDFShapeCommand MakeCommand(uint8_t kind, double p1 = 0, double p2 = 0, double p3 = 0,
                             double p4 = 0, double p5 = 0, double p6 = 0) {
  return TPDFShapeCommand{kind, p1, p2, p3, p4, p5, p6};
}

}  // namespace

TPDFGenericShape::TPDFGenericShape() : FCommands(kShapeGrowth) {}

void TPDFGenericShape::MoveTo(double x, double y) { AddCommand(MakeCommand(kShapeMoveTo, x, y)); }

void TPDFGenericShape::LineTo(double x, double y) { AddCommand(MakeCommand(kShapeLineTo, x, y)); }

void TPDFGenericShape::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  AddCommand(MakeCommand(kShapeCurveTo, x1, y1, x2, y2, x3, y3));
}

void TPDFGenericShape::QuadCurveTo(double x1, double y1, double x2, double y2) {
  AddCommand(MakeCommand(kShapeQuadCurveTo, x1, y1, x2, y2));
}

void TPDFGenericShape::ClosePath() { AddCommand(MakeCommand(kShapeClosePath)); }

// The write goes to slot FCount before any growth, so a free slot must always exist: at 20
// commands FCount reaches FCapacity and the array grows to 40, keeping FCount below FCapacity.
void TPDFGenericShape::AddCommand(const TPDFShapeCommand& command) {
  FCommands[FCount] = command;
  ++FCount;
  if (FCount == FCapacity) {
    FCapacity += kShapeGrowth;
    FCommands.resize(FCapacity);
  }
}

namespace {

// The numbers a command of the kind uses.
int32_t NumbersOfKind(uint8_t kind) {
  switch (kind) {
    case kShapeMoveTo:
    case kShapeLineTo: return 2;
    case kShapeCurveTo: return 6;
    case kShapeQuadCurveTo: return 4;
    default: return 0;
  }
}

// One command with its numbers p (as many as NumbersOfKind) mapped through m;
// returns how many numbers it used. Inlined in both replay loops: glyphs are
// replayed for every mask they make.
[[gnu::always_inline]] inline int32_t ReplayCommand(TPDFGenericCanvas& canvas, uint8_t kind, const double* p,
                                                    const TPDFMatrix& m) {
  auto tx = [&m](double x, double y) { return m.a * x + m.c * y + m.e; };
  auto ty = [&m](double x, double y) { return m.b * x + m.d * y + m.f; };
  switch (kind) {
    case kShapeBeginPath: canvas.BeginPath(); return 0;
    case kShapeMoveTo: canvas.MoveTo(tx(p[0], p[1]), ty(p[0], p[1])); return 2;
    case kShapeLineTo: canvas.LineTo(tx(p[0], p[1]), ty(p[0], p[1])); return 2;
    case kShapeCurveTo:
      canvas.CurveTo(tx(p[0], p[1]), ty(p[0], p[1]), tx(p[2], p[3]), ty(p[2], p[3]), tx(p[4], p[5]),
                     ty(p[4], p[5]));
      return 6;
    case kShapeQuadCurveTo:
      canvas.QuadCurveTo(tx(p[0], p[1]), ty(p[0], p[1]), tx(p[2], p[3]), ty(p[2], p[3]));
      return 4;
    case kShapeClosePath: canvas.ClosePath(); return 0;
    case kShapeStroke: canvas.Stroke(); return 0;
    case kShapeFill: canvas.Fill(); return 0;
    case kShapeFillAndStroke: canvas.FillAndStroke(); return 0;
    default: return 0;  // unknown kinds are skipped
  }
}

}  // namespace

void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape,
                       const TPDFMatrix& m) {
  for (int32_t i = 0; i < shape.GetCount(); ++i) {
    const TPDFShapeCommand& c = shape.GetCommand(i);
    const double p[6] = {c.p1, c.p2, c.p3, c.p4, c.p5, c.p6};
    ReplayCommand(canvas, c.kind, p, m);
  }
}

// Counts first so each vector is reserved to its exact size, which keeps Bytes() equal to what the
// entry holds; for a move, a cubic and a close that is 3 kinds and 2 + 6 + 0 = 8 numbers. Both
// passes skip the same kinds, those above 8.
TPDFPackedShape::TPDFPackedShape(const TPDFGenericShape& shape) {
  size_t kinds = 0, numbers = 0;
  for (int32_t i = 0; i < shape.GetCount(); ++i) {
    const uint8_t kind = shape.GetCommand(i).kind;
    if (kind > kShapeFillAndStroke) continue;
    ++kinds;
    numbers += size_t(NumbersOfKind(kind));
  }
  FKinds.reserve(kinds);
  FNumbers.reserve(numbers);
  for (int32_t i = 0; i < shape.GetCount(); ++i) {
    const TPDFShapeCommand& c = shape.GetCommand(i);
    if (c.kind > kShapeFillAndStroke) continue;
    FKinds.push_back(c.kind);
    const double p[6] = {c.p1, c.p2, c.p3, c.p4, c.p5, c.p6};
    FNumbers.insert(FNumbers.end(), p, p + NumbersOfKind(c.kind));
  }
}

void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFPackedShape& shape, const TPDFMatrix& m) {
  const double* p = shape.FNumbers.data();
  // Each replay returns the count of numbers its kind consumed, moving p to the next command's
  // first number.
  for (const uint8_t kind : shape.FKinds) p += ReplayCommand(canvas, kind, p, m);
}
