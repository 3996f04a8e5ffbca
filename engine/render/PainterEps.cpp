// SPDX-License-Identifier: Apache-2.0
// The EPS back end: the page written as PostScript through the EPS writer,
// in user space. The content's own state operators (q, Q, cm, w, J, j, M, d,
// W) are written as the interpreter meets them; paths are painted in the
// colour commands the painter holds, a colour line written only when it
// changes.
#include <memory>

#include "images/ImageDecoder.h"
#include "render/EpsPageWriter.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"

namespace {

class TEPSBackend final : public TPainterBackend {
 public:
  TEPSBackend(TPagePainter& painter, TEpsPageWriter& writer) : TPainterBackend(painter), W(writer) {}

  void BeginPath() override { W.BeginPath(); }
  void MoveTo(double x, double y) override { W.MoveTo(x, y); }
  void LineTo(double x, double y) override { W.LineTo(x, y); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    W.CurveTo(x1, y1, x2, y2, x3, y3);
  }
  // The writer makes the cubic from its own current point.
  bool TakesQuadCurves() const override { return true; }
  void QuadCurveTo(double qx, double qy, double x2, double y2) override { W.QuadCurveTo(qx, qy, x2, y2); }
  void ClosePath() override { W.ClosePath(); }

  void Fill() override {
    W.SetColor(FPainter.GetFillColorCommand());
    W.WriteFill(FPainter.GetFillRule() == 2);
  }
  void Stroke() override {
    W.SetColor(FPainter.GetStrokeColorCommand());
    W.Stroke();
  }
  // PostScript's fill consumes the path: the fill runs on a saved copy so
  // the stroke still has it.
  void FillAndStroke() override {
    W.SaveState();
    W.SetColor(FPainter.GetFillColorCommand());
    W.WriteFill(FPainter.GetFillRule() == 2);
    W.RestoreState();
    W.SetColor(FPainter.GetStrokeColorCommand());
    W.Stroke();
  }
  // Hidden content keeps the colour bookkeeping only.
  void DiscardPaint(bool fill, bool stroke) override {
    if (fill) W.SetColor(FPainter.GetFillColorCommand());
    if (stroke) W.SetColor(FPainter.GetStrokeColorCommand());
  }
  // Text that drew no glyph writes nothing.
  bool PaintsTextWithoutGlyphs() const override { return false; }
  // Shadings are not written.
  void FillShading() override {}
  // The next path starts with its own newpath.
  void EndPath() override {}
  void DropOpenPath() override { W.BeginPath(); }

  void SaveState() override { W.SaveState(); }
  void RestoreState() override { W.RestoreState(); }
  void Clip(uint8_t rule) override { W.Clip(rule == 2); }
  bool ClipToBox() override {
    W.Clip(false);
    return true;
  }
  bool PaintBorder(bool stroke) override {
    if (stroke) W.Stroke();
    else W.Clip(false);
    return true;
  }
  // Text clips are not written.
  bool ClipsToText() const override { return false; }

  // The content's own matrix is written (cm): the page stays in user space.
  bool DrawsInUserSpace() const override { return true; }
  // Pictures are written with their own samples and masks.
  bool PrepareImageDecoder(TPDFImageDecoder& decoder) override {
    decoder.ForEPS = true;
    return true;
  }
  // A stencil paints in the fill colour; a picture with a mask or soft mask
  // is written through it.
  bool DrawDecodedImage(const TPDFImageDecoder& decoder, const std::string& name) override {
    if (!decoder.Bitmap) return true;
    if (decoder.MaskKind == 1) W.SetColor(FPainter.GetFillColorCommand());
    const bool masked = decoder.MaskKind == 2 || decoder.MaskKind == 3;
    W.DrawImage(*decoder.Bitmap, masked ? decoder.MaskBitmap.get() : nullptr, decoder.MaskKind == 1, name);
    return true;
  }

  bool ConcatUserMatrix(const TPDFMatrix& m) override {
    W.ConcatMatrix(m.a, m.b, m.c, m.d, m.e, m.f);
    return true;
  }
  // Width 0 is PostScript's thinnest line as well.
  void LineWidthSet(double width) override { W.SetLineWidth(width); }
  void LineCapSet(int32_t cap) override { W.SetLineCap(cap); }
  void LineJoinSet(int32_t join) override { W.SetLineJoin(join); }
  void MiterLimitSet(double limit) override { W.SetMiterLimit(limit); }
  void DashSet(const std::vector<double>& dash, double phase) override { W.SetDash(dash, phase); }
  void ColorCommandSet(const std::string& command) override { W.SetColor(command); }

 private:
  TEpsPageWriter& W;
};

}  // namespace

std::unique_ptr<TPainterBackend> MakeEPSBackend(TPagePainter& painter, TEpsPageWriter& writer) {
  return std::make_unique<TEPSBackend>(painter, writer);
}
