// SPDX-License-Identifier: Apache-2.0
// A painter back end that writes every call as a line of text, with the
// painter state that the call paints with, for exact traces of what the
// interpreter asks of a painter.
#include <algorithm>
#include <cstdio>

#include "images/ImageDecoder.h"
#include "platform/Bitmap.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/RecordingCanvas.h"

namespace {

using L = TPDFRecordingCanvas;

// Records each painter back-end call as one text line appended to a caller-owned vector, so a
// trace lists exactly what the interpreter asked of a painter. Path calls write only their
// coordinates through L::Line. Painting calls also append the painter state they paint with, read
// from FPainter at the moment of the call, and a clip marker when a clip is pending. The
// capability queries answer as the back end of the painter's current mode would, so the
// interpreter takes the same branches it takes with that back end. MakeRecordingBackend builds
// one; the painter and the vector stay borrowed and must outlive it.
class TRecordingBackend : public TPainterBackend {
 public:
  TRecordingBackend(TPagePainter& painter, std::vector<std::string>& lines)
      : TPainterBackend(painter), FLines(lines) {}

  void BeginPath() override { FLines.push_back("BeginPath"); }
  void MoveTo(double x, double y) override { FLines.push_back(L::Line("MoveTo", {x, y})); }
  void LineTo(double x, double y) override { FLines.push_back(L::Line("LineTo", {x, y})); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    FLines.push_back(L::Line("CurveTo", {x1, y1, x2, y2, x3, y3}));
  }
  void ClosePath() override { FLines.push_back("ClosePath"); }
  // Stroke state comes first and the clip marker last; this fixed order lets traces be compared
  // line for line.
  void Stroke() override { FLines.push_back("Stroke" + StrokeState() + ClipState()); }
  void Fill() override { FLines.push_back("Fill" + FillState() + ClipState()); }
  // Fill state precedes stroke state, so a combined line reads as the Fill line's state followed
  // by the Stroke line's state.
  void FillAndStroke() override {
    FLines.push_back("FillAndStroke" + FillState() + StrokeState() + ClipState());
  }
  // Only the six placement numbers are recorded; the graphic itself is ignored.
  void DrawImageWithMatrix(TGraphic*, double x0, double y0, double x1, double y1, double x2,
                           double y2) override {
    FLines.push_back(L::Line("DrawImageWithMatrix", {x0, y0, x1, y1, x2, y2}));
  }
  // The raster's width and height come before the six placement numbers, and the raster handle is
  // ignored.
  void DrawRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>&, double x0,
                  double y0, double x1, double y1, double x2, double y2, bool colorKey,
                  uint32_t lowKey, uint32_t highKey) override {
    std::string line = L::Line("DrawRaster", {double(raster.Width()), double(raster.Height()), x0,
                                              y0, x1, y1, x2, y2});
    // The key bounds appear only when colorKey is set; a low key of 0xFF prints as 0000FF.
    if (colorKey) line += " key " + Hex(lowKey) + " " + Hex(highKey);
    FLines.push_back(line);
  }
  void DrawImage(TStream&, double x0, double y0, double x1, double y1, double x2,
                 double y2) override {
    FLines.push_back(L::Line("DrawImage", {x0, y0, x1, y1, x2, y2}));
  }
  // Every parameter but the row pointer is written as a number, with interpolate as 0 or 1,
  // followed by at most the first 16 row bytes.
  void DrawImageRowsExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                         int32_t format, bool interpolate, int32_t keyLow,
                         int32_t keyHigh) override {
    FLines.push_back(L::Line("DrawImageRowsExternalRenderer", {double(stride), double(width), double(height),
                                                   double(format), double(interpolate),
                                                   double(keyLow), double(keyHigh)}) +
                     RowBytes(rows, stride, height));
  }
  void DrawPaletteImageExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                            int32_t format, const uint8_t* palette, size_t paletteBytes,
                            bool interpolate, int32_t keyLow, int32_t keyHigh) override {
    FLines.push_back(L::Line("DrawPaletteImageExternalRenderer",
                             {double(stride), double(width), double(height), double(format),
                              double(paletteBytes), double(interpolate), double(keyLow),
                              double(keyHigh)}) +
                     RowBytes(rows, stride, height) + " palette" + RowBytes(palette, int32_t(std::min<size_t>(paletteBytes, 8)), 1));
  }
  void FillImageMaskExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                         int32_t format, const uint8_t* palette, size_t paletteBytes,
                         bool interpolate) override {
    FLines.push_back(L::Line("FillImageMaskExternalRenderer", {double(stride), double(width), double(height),
                                                   double(format), double(paletteBytes),
                                                   double(interpolate)}) +
                     FillState() + RowBytes(rows, stride, height));
  }
  void FillRuleChanged() override {
    // The fill rule is recorded as a number when it changes; Fill lines also repeat it in their
    // state.
    FLines.push_back(L::Line("FillRule", {double(FPainter.GetFillRule())}));
  }
  void EndPath() override { FLines.push_back("EndPath" + ClipState()); }
  void SaveState() override { FLines.push_back("SaveState"); }
  void RestoreState() override { FLines.push_back("RestoreState"); }

  // What the back end of the mode it is installed in answers, so that a
  // trace shows what the interpreter asks of that back end.
  bool DrawsInUserSpace() const override { return External() || Mode() == kPainterEPS; }
  bool BlendsAllModes() const override { return External(); }
  bool BlendsNonSeparableModes() const override {
    return External() || Mode() == kPainterCairo || Mode() == kPainterGDIPlus;
  }
  bool DrawsTransparencyGroups() const override { return External(); }
  bool LayersFormGroups() const override { return Mode() == kPainterCairo; }
  bool DrawsPatternsItself() const override { return External(); }
  // GDI+ takes soft mask images only while the painter is not printing.
  bool TakesSoftMaskImages() const override { return Mode() == kPainterGDIPlus && !FPainter.Printing(); }
  // In EPS mode this sets ForEPS and returns true. In external renderer mode it sets OutputPath to
  // 2, points the decoder at this painter and returns true. Every other mode leaves the decoder as
  // it is and returns false.
  bool PrepareImageDecoder(TPDFImageDecoder& decoder) override {
    if (Mode() == kPainterEPS) decoder.ForEPS = true;
    if (!External()) return Mode() == kPainterEPS;
    decoder.OutputPath = 2;
    decoder.Painter = &FPainter;
    return true;
  }

 private:
  // The mode is read from the painter on every query rather than cached, so the answers follow the
  // painter's current mode.
  uint8_t Mode() const { return FPainter.GetBackendMode(); }
  bool External() const { return Mode() == kPainterExternalRenderer; }

  static std::string Hex(uint32_t v) {
    char buf[16];
    // %06X pads to at least six digits; a value above 0xFFFFFF prints all its digits, up to eight,
    // which fit in the buffer.
    std::snprintf(buf, sizeof buf, "%06X", unsigned(v));
    return buf;
  }
  // The pattern marker is added only when a fill pattern is set.
  std::string FillState() const {
    return " fill=" + Hex(FPainter.GetFillColor()) + L::Line(" alpha", {FPainter.GetFillAlpha()}) +
           L::Line(" rule", {double(FPainter.GetFillRule())}) +
           (FPainter.GetFillPattern() ? " pattern" : "");
  }
  std::string StrokeState() const {
    std::string s = " stroke=" + Hex(FPainter.GetStrokeColor()) +
                    L::Line(" alpha", {FPainter.GetStrokeAlpha()}) +
                    L::Line(" width", {FPainter.GetLineWidth()});
    // The dash lengths and phase are written only when a dash is set; a solid line leaves them
    // out.
    if (!FPainter.GetDash().empty()) {
      s += " dash";
      for (double d : FPainter.GetDash()) s += L::Line("", {d});
      s += L::Line(" phase", {FPainter.GetDashPhase()});
    }
    return s + (FPainter.GetStrokePattern() ? " pattern" : "");
  }
  // The first bytes of the rows, in hexadecimal.
  static std::string RowBytes(const uint8_t* rows, int32_t stride, int32_t height) {
    std::string s = " [";
    // The byte count is stride times height, with negatives taken as zero and capped at 16; stride
    // 3 and height 2 give 6 bytes, or 12 hex digits. A zero or negative size prints [] and reads
    // no bytes.
    const size_t n = std::min<size_t>(size_t(std::max(stride, 0)) * size_t(std::max(height, 0)), 16);
    // Two hex digits and the terminating NUL fit in four chars.
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", rows[i]);
      s += buf;
    }
    return s + "]";
  }
  std::string ClipState() const { return FPainter.ClipPending() ? " clip" : ""; }

  std::vector<std::string>& FLines;
};

}  // namespace

// The back end's class is local to this file, so this is how other code gets one; the caller owns
// the result.
std::unique_ptr<TPainterBackend> MakeRecordingBackend(TPagePainter& painter,
                                                          std::vector<std::string>& lines) {
  return std::make_unique<TRecordingBackend>(painter, lines);
}
