#include "fonts/PDFGenericCanvas.h"

namespace {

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

void TPDFGenericShape::AddCommand(const TPDFShapeCommand& command) {
  FCommands[FCount] = command;
  ++FCount;
  if (FCount == FCapacity) {
    FCapacity += kShapeGrowth;
    FCommands.resize(FCapacity);
  }
}

void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape,
                       const TPDFMatrix& m) {
  auto tx = [&m](double x, double y) { return m.a * x + m.c * y + m.e; };
  auto ty = [&m](double x, double y) { return m.b * x + m.d * y + m.f; };
  for (int32_t i = 0; i < shape.GetCount(); ++i) {
    const TPDFShapeCommand& c = shape.GetCommand(i);
    switch (c.kind) {
      case kShapeBeginPath: canvas.BeginPath(); break;
      case kShapeMoveTo: canvas.MoveTo(tx(c.p1, c.p2), ty(c.p1, c.p2)); break;
      case kShapeLineTo: canvas.LineTo(tx(c.p1, c.p2), ty(c.p1, c.p2)); break;
      case kShapeCurveTo:
        canvas.CurveTo(tx(c.p1, c.p2), ty(c.p1, c.p2), tx(c.p3, c.p4), ty(c.p3, c.p4),
                       tx(c.p5, c.p6), ty(c.p5, c.p6));
        break;
      case kShapeQuadCurveTo:
        canvas.QuadCurveTo(tx(c.p1, c.p2), ty(c.p1, c.p2), tx(c.p3, c.p4), ty(c.p3, c.p4));
        break;
      case kShapeClosePath: canvas.ClosePath(); break;
      case kShapeStroke: canvas.Stroke(); break;
      case kShapeFill: canvas.Fill(); break;
      case kShapeFillAndStroke: canvas.FillAndStroke(); break;
      default: break;  // unknown kinds are skipped
    }
  }
}
