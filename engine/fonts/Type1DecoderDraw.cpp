// SPDX-License-Identifier: Apache-2.0
// Drawing a glyph: its charstring is run once into a recorded shape, which is
// cached per key and replayed through the glyph's matrix.
#include <cmath>

#include "core/Utilities.h"
#include "fonts/Matrix.h"
#include "fonts/Type1Decoder.h"

namespace {

// Draws the commands into a shape as they come, in glyph units times Scale.
class TGlyphShapeOutput final : public TCharStringOutput {
 public:
  TGlyphShapeOutput(TPDFGenericShape& Shape, double Scale) : FShape(Shape), FScale(Scale) {}

  // 1 once the glyph has ended with endchar.
  int32_t Result() const { return FResult; }

  void Command(std::string_view w, std::initializer_list<std::string_view> Operands,
               std::string_view) override {
    const std::string_view* at = Operands.begin();
    // A missing operand reads as 0, as an empty one does.
    auto next = [&]() {
      return at != Operands.end() ? ParsePDFDecimal(std::string(*at++)) : 0.0;
    };
    if (w == "hsbw") {
      sbx = next();
      if (!inComposite) {
        x = sbx;
        y = 0;
      }
    } else if (w == "sbw") {
      sbx = next();
      sby = next();
      if (!inComposite) {
        x = sbx;
        y = sby;
      }
    } else if (w == "rmoveto") {
      FShape.ClosePath();
      x += next();
      y += next();
      MoveTo(x, y);
    } else if (w == "setcurrentpoint") {
      x = next();
      y = next();
    } else if (w == "rlineto") {
      x += next();
      y += next();
      LineTo(x, y);
    } else if (w == "rrcurveto") {
      const double x1 = x + next(), y1 = y + next();
      const double x2 = x1 + next(), y2 = y1 + next();
      x = x2 + next();
      y = y2 + next();
      CurveTo(x1, y1, x2, y2, x, y);
      LineTo(x, y);
    } else if (w == "flex" || w == "t2flex") {
      if (w == "flex") {
        x += next();
        y += next();
      }
      for (int curve = 0; curve < 2; ++curve) {
        const double x1 = x + next(), y1 = y + next();
        const double x2 = x1 + next(), y2 = y1 + next();
        x = x2 + next();
        y = y2 + next();
        CurveTo(x1, y1, x2, y2, x, y);
      }
    } else if (w == "closepath") {
      FShape.ClosePath();
    } else if (w == "endchar") {
      FShape.ClosePath();
      FResult = 1;
    } else if (w == "seac") {
      inComposite = true;
      next();
      const double adx = next(), ady = next();
      x = sbx + adx;
      y = sby + ady;
    }
  }

 private:
  void MoveTo(double px, double py) { FShape.MoveTo(FScale * px, FScale * py); }
  void LineTo(double px, double py) { FShape.LineTo(FScale * px, FScale * py); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    FShape.CurveTo(FScale * x1, FScale * y1, FScale * x2, FScale * y2, FScale * x3, FScale * y3);
  }

  TPDFGenericShape& FShape;
  const double FScale;
  double x = 0, y = 0, sbx = 0, sby = 0;
  bool inComposite = false;
  int32_t FResult = 0;
};

}  // namespace

namespace {

// Takes the advance width from the glyph's hsbw or sbw and ignores the rest.
class TGlyphAdvanceOutput final : public TCharStringOutput {
 public:
  bool Found = false;
  double Width = 0;
  void Command(std::string_view Word, std::initializer_list<std::string_view> Operands,
               std::string_view) override {
    if (Found || (Word != "hsbw" && Word != "sbw"))
      return;
    // hsbw: sbx wx; sbw: sbx sby wx wy. A missing operand reads as 0.
    const size_t at = Word == "hsbw" ? 1 : 2;
    Width = Operands.size() > at ? ParsePDFDecimal(std::string(Operands.begin()[at])) : 0.0;
    Found = true;
  }
};

}  // namespace

bool TPDFType1Decoder::GetGlyphAdvance(const std::string& Key, double& Width) {
  if (FontKind != 1)
    return false;
  TGlyphAdvanceOutput out;
  const auto hold = Sharing.WriteHold();
  if (!TranslateGlyph(Key, out) || !out.Found)
    return false;
  Width = out.Width * GlyphScale;
  return std::isfinite(Width);
}

int32_t TPDFType1Decoder::DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas,
                                    const TPDFMatrix& Matrix, const std::string& Key, bool) {
  TPDFMatrix m = Matrix;
  if (GlyphScale != 1.0)
    ConcatMatrix(m, TPDFMatrix{GlyphScale, 0, 0, GlyphScale, 0, 0}, m);
  const TPDFMatrix placed = [&] {
    TPDFMatrix r;
    ConcatMatrix(r, TPDFMatrix{1, 0, 0, 1, X, Y}, m);
    return r;
  }();

  std::unique_lock<std::shared_mutex> hold;
  if (DrawKeptShape(ShapeCache, Sharing, hold, Key, Canvas, placed))
    return 1;
  // Without a canvas the key keeps an empty shape.
  TPDFGenericShape shape;
  if (Canvas == nullptr) {
    ShapeCache.Keep(Key, shape);
    return 0;
  }
  // Points in the glyph units of the font's first Font DICT.
  double k = 1;
  if (!FDGlyphScale.empty()) {
    std::string unused;
    GetCharString(Key, unused);
    if (CurrentFD >= 0 && CurrentFD < static_cast<int32_t>(FDGlyphScale.size()))
      k = FDGlyphScale[CurrentFD] / GlyphScale;
  }
  // Room for a glyph of body text (most take under 32 commands and 128
  // numbers) at once, rather than doubling up to it.
  shape.Reserve(32, 128);
  TGlyphShapeOutput out(shape, k);
  TranslateGlyph(Key, out);
  ShapeCache.Keep(Key, shape);
  DrawShapeToCanvas(*Canvas, shape, placed);
  return out.Result();
}
