// SPDX-License-Identifier: Apache-2.0
// The painter's GDI back end: whole-pixel paths on a canvas's device context,
// painted in solid pen and brush colours. It draws no dashes, caps, joins,
// alpha, blend modes, patterns or clips, and leaves the fill mode to the
// device context.
#include "platform/Gdi.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"

namespace {

class TGDIBackend : public TPainterBackend {
 public:
  TGDIBackend(TPagePainter& painter, TCanvas& canvas)
      : TPainterBackend(painter), FCanvas(canvas) {}

  void BeginPath() override { FCanvas.Handle().BeginPath(); }
  void MoveTo(double x, double y) override {
    FCanvas.Handle().MoveToEx(PDFRound(x), PDFRound(y), nullptr);
  }
  void LineTo(double x, double y) override { FCanvas.Handle().LineTo(PDFRound(x), PDFRound(y)); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    const TPoint p[3] = {{PDFRound(x1), PDFRound(y1)},
                         {PDFRound(x2), PDFRound(y2)},
                         {PDFRound(x3), PDFRound(y3)}};
    FCanvas.Handle().PolyBezierTo(p, 3);
  }
  void ClosePath() override { FCanvas.Handle().CloseFigure(); }

  void Stroke() override {
    FCanvas.Pen.Color = FPainter.GetStrokeColor();
    FCanvas.Pen.Width = PDFRound(FPainter.GetLineWidth());
    FCanvas.Brush.Style = TBrushStyle::bsClear;
    FCanvas.Pen.Style = TPenStyle::psSolid;
    TDeviceContext& dc = FCanvas.Handle();
    dc.EndPath();
    dc.StrokePath();
  }
  void Fill() override {
    FCanvas.Brush.Color = FPainter.GetFillColor();
    FCanvas.Brush.Style = TBrushStyle::bsSolid;
    FCanvas.Pen.Style = TPenStyle::psClear;
    TDeviceContext& dc = FCanvas.Handle();
    dc.EndPath();
    dc.FillPath();
  }
  void FillAndStroke() override {
    FCanvas.Brush.Color = FPainter.GetFillColor();
    FCanvas.Pen.Color = FPainter.GetStrokeColor();
    FCanvas.Pen.Width = PDFRound(FPainter.GetLineWidth());
    FCanvas.Brush.Style = TBrushStyle::bsSolid;
    FCanvas.Pen.Style = TPenStyle::psSolid;
    TDeviceContext& dc = FCanvas.Handle();
    dc.EndPath();
    dc.StrokeAndFillPath();
  }

 private:
  TCanvas& FCanvas;
};

}  // namespace

std::unique_ptr<TPainterBackend> MakeGDIBackend(TPagePainter& painter, TCanvas& canvas) {
  return std::make_unique<TGDIBackend>(painter, canvas);
}
