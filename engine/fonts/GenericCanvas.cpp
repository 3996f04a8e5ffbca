// SPDX-License-Identifier: Apache-2.0
#include "fonts/GenericCanvas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Numbers go in one at a time: a range insert of two or four costs a call
// to memmove each.
void TPDFGenericShape::MoveTo(double x, double y) {
  FKinds.push_back(kShapeMoveTo);
  FNumbers.push_back(x);
  FNumbers.push_back(y);
}

void TPDFGenericShape::LineTo(double x, double y) {
  FKinds.push_back(kShapeLineTo);
  FNumbers.push_back(x);
  FNumbers.push_back(y);
}

void TPDFGenericShape::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  FKinds.push_back(kShapeCurveTo);
  FNumbers.push_back(x1);
  FNumbers.push_back(y1);
  FNumbers.push_back(x2);
  FNumbers.push_back(y2);
  FNumbers.push_back(x3);
  FNumbers.push_back(y3);
}

void TPDFGenericShape::QuadCurveTo(double x1, double y1, double x2, double y2) {
  FKinds.push_back(kShapeQuadCurveTo);
  FNumbers.push_back(x1);
  FNumbers.push_back(y1);
  FNumbers.push_back(x2);
  FNumbers.push_back(y2);
}

void TPDFGenericShape::ClosePath() { FKinds.push_back(kShapeClosePath); }

void TPDFGenericShape::AddCommand(const TPDFShapeCommand& command) {
  const double p[6] = {command.p1, command.p2, command.p3, command.p4, command.p5, command.p6};
  FKinds.push_back(command.kind);
  for (int32_t i = 0; i < ShapeNumbersOfKind(command.kind); ++i) FNumbers.push_back(p[i]);
}

void TPDFGenericShape::Clear() {
  FKinds.clear();
  FNumbers.clear();
}

void TPDFGenericShape::Truncate(int32_t count) {
  size_t numbers = FNumbers.size();
  while (FKinds.size() > size_t(std::max(count, 0))) {
    numbers -= size_t(ShapeNumbersOfKind(FKinds.back()));
    FKinds.pop_back();
  }
  FNumbers.resize(numbers);
}

void TPDFGenericShape::Reserve(size_t commands, size_t numbers) {
  // Room for an empty shape is made exactly; past that it at least doubles,
  // so that the parts of a composite glyph, each reserving its own, copy
  // what came before only a few times.
  auto reserve = [](auto& array, size_t more) {
    const size_t need = array.size() + more;
    if (need > array.capacity()) array.reserve(array.empty() ? need : std::max(need, 2 * array.capacity()));
  };
  reserve(FKinds, commands);
  reserve(FNumbers, numbers);
}

namespace {

// One command with its numbers p (as many as ShapeNumbersOfKind) mapped
// through m. Inlined in the replay loops: glyphs are replayed for every mask
// they make. Numbers kept as floats are widened first, so the sums are those
// of the doubles they were made from.
template <class TNumber>
[[gnu::always_inline]] inline void ReplayCommand(TPDFGenericCanvas& canvas, uint8_t kind, const TNumber* p,
                                                 const TPDFMatrix& m) {
  auto tx = [&m](double x, double y) { return m.a * x + m.c * y + m.e; };
  auto ty = [&m](double x, double y) { return m.b * x + m.d * y + m.f; };
  switch (kind) {
    case kShapeBeginPath: canvas.BeginPath(); return;
    case kShapeMoveTo: canvas.MoveTo(tx(p[0], p[1]), ty(p[0], p[1])); return;
    case kShapeLineTo: canvas.LineTo(tx(p[0], p[1]), ty(p[0], p[1])); return;
    case kShapeCurveTo:
      canvas.CurveTo(tx(p[0], p[1]), ty(p[0], p[1]), tx(p[2], p[3]), ty(p[2], p[3]), tx(p[4], p[5]),
                     ty(p[4], p[5]));
      return;
    case kShapeQuadCurveTo:
      canvas.QuadCurveTo(tx(p[0], p[1]), ty(p[0], p[1]), tx(p[2], p[3]), ty(p[2], p[3]));
      return;
    case kShapeClosePath: canvas.ClosePath(); return;
    case kShapeStroke: canvas.Stroke(); return;
    case kShapeFill: canvas.Fill(); return;
    case kShapeFillAndStroke: canvas.FillAndStroke(); return;
    default: return;  // unknown kinds are skipped
  }
}

template <class TNumber>
void ReplayPacked(TPDFGenericCanvas& canvas, const std::vector<uint8_t>& kinds, const TNumber* p,
                  const TPDFMatrix& m) {
  for (const uint8_t kind : kinds) {
    ReplayCommand(canvas, kind, p, m);
    p += ShapeNumbersOfKind(kind);
  }
}

}  // namespace

void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape, const TPDFMatrix& m) {
  shape.ForEachCommand([&](uint8_t kind, const double* p) { ReplayCommand(canvas, kind, p, m); });
}

TPDFPackedShape::TPDFPackedShape(const TPDFGenericShape& shape) {
  // Kinds above 8 carry no numbers, so leaving them out keeps the numbers
  // as they are.
  size_t kinds = 0;
  for (const uint8_t kind : shape.FKinds) kinds += kind <= kShapeFillAndStroke;
  FKinds.reserve(kinds);
  for (const uint8_t kind : shape.FKinds)
    if (kind <= kShapeFillAndStroke) FKinds.push_back(kind);
  // A number is a float exactly when it lies in a float's range and comes
  // back unchanged from one (NaN never does). One pass converts and checks,
  // and the first number that is not a float ends it.
  const std::vector<double>& numbers = shape.FNumbers;
  const size_t n = numbers.size();
  FFloats.resize(n);
  const double* from = numbers.data();
  float* to = FFloats.data();
  for (size_t i = 0; i < n; ++i) {
    const double v = from[i];
    if (!(std::fabs(v) <= FLT_MAX) || double(to[i] = float(v)) != v) {
      FFloats = std::vector<float>();  // lets go of the room too
      FDoubles = numbers;
      return;
    }
  }
}

void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFPackedShape& shape, const TPDFMatrix& m) {
  if (shape.FDoubles.empty())
    ReplayPacked(canvas, shape.FKinds, shape.FFloats.data(), m);
  else
    ReplayPacked(canvas, shape.FKinds, shape.FDoubles.data(), m);
}
