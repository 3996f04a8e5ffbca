// SPDX-License-Identifier: Apache-2.0
// The canvas text capture runs a page on: it passes every call on to the
// painter and hands the straight lines a paint draws to the text sink, so
// that the page's text can be read together with the rules around it.
#pragma once

#include <cstddef>
#include <vector>

#include "fonts/GenericCanvas.h"

class TTextCaptureSink;

class TDrawnLineCapture final : public TPDFGenericCanvas {
 public:
  // Both borrowed; they outlive the capture.
  TDrawnLineCapture(TPDFGenericCanvas& painter, TTextCaptureSink& sink) : FPainter(painter), FSink(sink) {}

  // A path keeps at most this many points for the sink; the rest is still
  // painted, but not handed over.
  static constexpr size_t kMaxPathPoints = 100000;

  void BeginPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void QuadCurveTo(double x1, double y1, double x2, double y2) override;
  void ClosePath() override;
  void Stroke() override;
  void Fill() override;
  void FillAndStroke() override;
  void DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1, double y1, double x2,
                           double y2) override {
    FPainter.DrawImageWithMatrix(graphic, x0, y0, x1, y1, x2, y2);
  }
  void SetMatrix(const TPDFMatrix& m) override { FPainter.SetMatrix(m); }
  void GetMatrix(TPDFMatrix& m) override { FPainter.GetMatrix(m); }

 private:
  // One point of the path: where it goes, and whether it is reached by a
  // straight segment from the point before it (false for a move or a curve).
  struct TPathPoint {
    TPDFPoint At;
    bool Straight;
  };
  TPDFGenericCanvas& FPainter;
  TTextCaptureSink& FSink;
  std::vector<TPathPoint> FPoints;
  size_t FSubpathStart = 0;

  void Add(double x, double y, bool straight);
  // The path's straight lines (stroke) or thin rectangles (fill) to the
  // sink; the path is done with.
  void HandOver(bool fill, bool stroke);
  void HandOverThinRectangle(size_t start, size_t end);
};
