// SPDX-License-Identifier: Apache-2.0
// The painter's HTML5 canvas back end: a self-contained page whose script
// draws the page's path geometry in flat fill and stroke colours onto a
// canvas element. Images, line widths, dashes, alpha and clips are not
// written; text arrives as its outlines.
#include <string>

#include "core/Limits.h"
#include "core/Utilities.h"
#include "platform/Stream.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"

namespace {

std::string Number(double v) { return FormatDecimalText(v, 3); }

// "#RRGGBB" of a packed colour (red in the low byte).
std::string ColorText(uint32_t c) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s = "#";
  for (uint32_t channel : {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF}) {
    s += kHex[channel >> 4];
    s += kHex[channel & 15];
  }
  return s;
}

class THTMLBackend final : public TPainterBackend {
 public:
  using TPainterBackend::TPainterBackend;

  void BeginPath() override { Write("ctx.beginPath();"); }
  void MoveTo(double x, double y) override {
    Write("ctx.moveTo(" + Number(x) + "," + Number(y) + ");");
  }
  void LineTo(double x, double y) override {
    Write("ctx.lineTo(" + Number(x) + "," + Number(y) + ");");
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Write("ctx.bezierCurveTo(" + Number(x1) + "," + Number(y1) + "," + Number(x2) + "," +
          Number(y2) + "," + Number(x3) + "," + Number(y3) + ");");
  }
  // The canvas has quadratics of its own: written as they are.
  bool TakesQuadCurves() const override { return true; }
  void QuadCurveTo(double qx, double qy, double x2, double y2) override {
    Write("ctx.quadraticCurveTo(" + Number(qx) + "," + Number(qy) + "," + Number(x2) + "," +
          Number(y2) + ");");
  }
  void ClosePath() override { Write("ctx.closePath();"); }
  void Fill() override {
    Write("ctx.fillStyle = \"" + ColorText(FPainter.GetFillColor()) + "\";ctx.fill();");
  }
  void Stroke() override {
    Write("ctx.strokeStyle = \"" + ColorText(FPainter.GetStrokeColor()) + "\";ctx.stroke();");
  }
  // Only the fill is written for a filled and stroked path.
  void FillAndStroke() override { Fill(); }
  // Pictures are not written: nothing is made of them for drawing.
  bool DrawDecodedImage(const TPDFImageDecoder&, const std::string&) override { return true; }

 private:
  void Write(const std::string& text) { FPainter.WriteHTML(text); }
};

}  // namespace

void TPagePainter::Begin(const THtmlStart& start) {
  // The back end goes in first: installing it sets the mode.
  InstallBackend(kPainterHTML, std::make_unique<THTMLBackend>(*this));
  FHTMLStream = &start.Stream;
  FHTMLBound = &start.Bound;
  WriteHTML(
      "<!DOCTYPE html><html><head><script type=\"text/javascript\">\r\n"
      "function OrvantaPDFLibraryDraw() {\r\n"
      "  var canvas = document.getElementById(\"VrnCanvas\");\r\n"
      "  if (canvas.getContext) {\r\n"
      "    var ctx = canvas.getContext(\"2d\");\r\n");
}

void TPagePainter::FinishHTML(int32_t width, int32_t height) {
  // The tail is written whatever the page's script took: a cut page is
  // still a whole document, drawing what came before the cut.
  if (!FHTMLStream) return;
  const std::string tail = "  }\r\n}\r\n</script>\r\n</head><body onload=\"OrvantaPDFLibraryDraw()\">\r\n"
                           "<canvas id=\"VrnCanvas\" width=\"" + std::to_string(width) + "\" height=\"" +
                           std::to_string(height) + "\"></canvas>\r\n</body></html>";
  FHTMLStream->WriteBuffer(tail.data(), tail.size());
}

void TPagePainter::WriteHTML(std::string_view text) {
  if (!FHTMLStream || text.empty() || FHTMLBound->Cut()) return;
  if (!FHTMLBound->Take(text.size())) {
    const std::string mark = "\r\n    // The page was cut here: its drawing passes the " +
                             std::to_string(FHTMLBound->Limit() >> 20) + " MB an HTML page may take.\r\n";
    FHTMLStream->WriteBuffer(mark.data(), mark.size());
    return;
  }
  FHTMLStream->WriteBuffer(text.data(), text.size());
}
