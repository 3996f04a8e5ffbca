// SPDX-License-Identifier: Apache-2.0
// Lines of a painted path for the text sink: every straight segment of a
// stroke that runs across or down the page, and every filled rectangle thin
// enough to be a rule, as the line through its middle.
#include "render/DrawnLineCapture.h"

#include <algorithm>
#include <cmath>

#include "render/TextCaptureSink.h"

namespace {

// A segment runs across or down the page when it strays from the axis by at
// most one part in fifty of its length.
bool RunsAlongAnAxis(const TPDFPoint& a, const TPDFPoint& b) {
  const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
  return std::max(dx, dy) > 0 && std::min(dx, dy) <= 0.02 * std::max(dx, dy) && std::isfinite(dx + dy);
}

}  // namespace

void TDrawnLineCapture::BeginPath() {
  FPoints.clear();
  FSubpathStart = 0;
  FPainter.BeginPath();
}

void TDrawnLineCapture::Add(double x, double y, bool straight) {
  if (FPoints.size() < kMaxPathPoints) FPoints.push_back({{x, y}, straight});
}

void TDrawnLineCapture::MoveTo(double x, double y) {
  FSubpathStart = FPoints.size();
  Add(x, y, false);
  FPainter.MoveTo(x, y);
}

void TDrawnLineCapture::LineTo(double x, double y) {
  Add(x, y, !FPoints.empty());
  FPainter.LineTo(x, y);
}

void TDrawnLineCapture::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  Add(x3, y3, false);
  FPainter.CurveTo(x1, y1, x2, y2, x3, y3);
}

void TDrawnLineCapture::QuadCurveTo(double x1, double y1, double x2, double y2) {
  Add(x2, y2, false);
  FPainter.QuadCurveTo(x1, y1, x2, y2);
}

void TDrawnLineCapture::ClosePath() {
  // The closing segment back to the subpath's start, then a new subpath
  // there.
  if (FSubpathStart < FPoints.size() && FPoints.size() - FSubpathStart > 1) {
    const TPDFPoint start = FPoints[FSubpathStart].At;
    Add(start.x, start.y, true);
    FSubpathStart = FPoints.size() - 1;
  }
  FPainter.ClosePath();
}

void TDrawnLineCapture::Stroke() {
  HandOver(false, true);
  FPainter.Stroke();
}

void TDrawnLineCapture::Fill() {
  HandOver(true, false);
  FPainter.Fill();
}

void TDrawnLineCapture::FillAndStroke() {
  HandOver(true, true);
  FPainter.FillAndStroke();
}

void TDrawnLineCapture::HandOver(bool fill, bool stroke) {
  if (FSink.WantsDrawnLines) {
    if (stroke) {
      for (size_t k = 1; k < FPoints.size(); ++k)
        if (FPoints[k].Straight && RunsAlongAnAxis(FPoints[k - 1].At, FPoints[k].At))
          FSink.AddDrawnLine(FPoints[k - 1].At, FPoints[k].At);
    }
    if (fill) {
      // Subpaths: from each move to the next.
      size_t start = 0;
      for (size_t k = 1; k <= FPoints.size(); ++k) {
        if (k < FPoints.size() && FPoints[k].Straight) continue;
        // A move or a curve ends the stretch of straight sides.
        HandOverThinRectangle(start, k);
        start = k;
      }
    }
  }
  FPoints.clear();
  FSubpathStart = 0;
}

void TDrawnLineCapture::HandOverThinRectangle(size_t start, size_t end) {
  // Four corners, closed or not, each side along an axis.
  size_t count = end - start;
  if (count == 5 && FPoints[start].At == FPoints[end - 1].At) count = 4;
  if (count != 4) return;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (size_t k = 0; k < 4; ++k) {
    const TPDFPoint& a = FPoints[start + k].At;
    const TPDFPoint& b = FPoints[start + (k + 1) % 4].At;
    if (!RunsAlongAnAxis(a, b)) return;
    x0 = std::min(x0, a.x), y0 = std::min(y0, a.y), x1 = std::max(x1, a.x), y1 = std::max(y1, a.y);
  }
  const double width = x1 - x0, height = y1 - y0;
  if (std::min(width, height) > TTextCaptureSink::kThinFilledLine || std::max(width, height) <= 2 * std::min(width, height))
    return;
  if (width > height)
    FSink.AddDrawnLine({x0, (y0 + y1) / 2}, {x1, (y0 + y1) / 2});
  else
    FSink.AddDrawnLine({(x0 + x1) / 2, y0}, {(x0 + x1) / 2, y1});
}
