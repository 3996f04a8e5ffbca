// SPDX-License-Identifier: Apache-2.0
// Text showing: the strings of Tj, TJ, ' and " turned into glyph outlines
// through the current font, the text matrix moved past them, and the glyphs
// painted, stroked or kept as clip by the text render mode.
//
// Advances are summed in thousandths of the font size (glyph-space units for
// Type 3 fonts) and reach text space once, with the horizontal scaling, when
// the strings end. A rasteriser with its own glyph scale (Type 1 programs
// with an unusual FontMatrix) gets its positions divided by that scale only
// where a glyph is placed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CMap.h"
#include "core/Objects.h"
#include "core/Utilities.h"
#include "fonts/FontCollection.h"
#include "fonts/FontRasterizer.h"
#include "fonts/Type3Rasterizer.h"
#include "images/Type3GlyphImage.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"
#include "render/TextFont.h"

namespace {

TPDFMatrix Times(const TPDFMatrix& m, const TPDFMatrix& current) {
  TPDFMatrix r;
  ConcatMatrix(r, m, current);
  return r;
}

// Passes path operations on to the canvas and keeps a copy of them, for the
// glyphs of a show that also clips.
class TClipCollector : public TPDFGenericCanvas {
 public:
  TClipCollector(TPDFGenericCanvas& target, TPDFGenericShape& shape) : FTarget(target), FShape(shape) {}
  void BeginPath() override { FTarget.BeginPath(); }
  void MoveTo(double x, double y) override {
    FTarget.MoveTo(x, y);
    FShape.MoveTo(x, y);
    Reach(x, y);
  }
  void LineTo(double x, double y) override {
    FTarget.LineTo(x, y);
    FShape.LineTo(x, y);
    Reach(x, y);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    FTarget.CurveTo(x1, y1, x2, y2, x3, y3);
    FShape.CurveTo(x1, y1, x2, y2, x3, y3);
    Reach(x1, y1), Reach(x2, y2), Reach(x3, y3);
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) override {
    FTarget.QuadCurveTo(x1, y1, x2, y2);
    FShape.QuadCurveTo(x1, y1, x2, y2);
    Reach(x1, y1), Reach(x2, y2);
  }
  void ClosePath() override {
    FTarget.ClosePath();
    FShape.ClosePath();
  }
  void Stroke() override { FTarget.Stroke(); }
  void Fill() override { FTarget.Fill(); }
  void FillAndStroke() override { FTarget.FillAndStroke(); }
  void DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1, double y1, double x2,
                           double y2) override {
    FTarget.DrawImageWithMatrix(graphic, x0, y0, x1, y1, x2, y2);
  }
  void SetMatrix(const TPDFMatrix& m) override { FTarget.SetMatrix(m); }
  void GetMatrix(TPDFMatrix& m) override { FTarget.GetMatrix(m); }

  // The box (the canvas's coordinates) outside which a glyph cannot change a
  // pixel: what the clip in force lets through.
  void SetVisibleBox(double x0, double y0, double x1, double y1) {
    FVisible = {x0, y0, x1, y1};
    FCulls = true;
  }
  // Ends a glyph: one wholly outside the visible box leaves the text clip.
  // A glyph's figures are closed when the clip is made, so one apart from
  // the others changes the clip only within its own box, and there the
  // clip in force already shuts all out. The first glyph of the clip stays
  // all the same: a clip of glyphs that all lie outside lets nothing
  // through, where no glyph at all would set no clip and let the next
  // paint cover the whole band or page.
  void EndGlyph() {
    if (FCulls && FStart > 0 &&
        (FX1 < FVisible[0] || FX0 > FVisible[2] || FY1 < FVisible[1] || FY0 > FVisible[3]))
      FShape.Truncate(FStart);
    FStart = FShape.GetCount();
    FX0 = FY0 = INFINITY;
    FX1 = FY1 = -INFINITY;
  }

 private:
  // A point that is not a number makes the glyph's box one that is kept.
  void Reach(double x, double y) {
    FX0 = std::isnan(x) ? -INFINITY : std::min(FX0, x), FX1 = std::isnan(x) ? INFINITY : std::max(FX1, x);
    FY0 = std::isnan(y) ? -INFINITY : std::min(FY0, y), FY1 = std::isnan(y) ? INFINITY : std::max(FY1, y);
  }
  TPDFGenericCanvas& FTarget;
  TPDFGenericShape& FShape;
  bool FCulls = false;
  std::array<double, 4> FVisible{};
  int32_t FStart = FShape.GetCount();
  double FX0 = INFINITY, FY0 = INFINITY, FX1 = -INFINITY, FY1 = -INFINITY;
};

std::string NumberKey(const char* prefix, int64_t n) { return prefix + std::to_string(n); }

// Records a glyph's outline and nothing else.
class TShapeRecorder final : public TPDFGenericCanvas {
 public:
  TPDFGenericShape Shape;
  bool Painted = false;  // the rasteriser painted or drew an image itself

  void BeginPath() override {}
  void MoveTo(double x, double y) override { Shape.MoveTo(x, y); }
  void LineTo(double x, double y) override { Shape.LineTo(x, y); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Shape.CurveTo(x1, y1, x2, y2, x3, y3);
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) override { Shape.QuadCurveTo(x1, y1, x2, y2); }
  void ClosePath() override { Shape.ClosePath(); }
  void Stroke() override { Painted = true; }
  void Fill() override { Painted = true; }
  void FillAndStroke() override { Painted = true; }
  void DrawImageWithMatrix(TGraphic*, double, double, double, double, double, double) override { Painted = true; }
};

// Glyph origins past the whole pixel are kept in quarters.
constexpr double kGlyphSubpixels = 4;

}  // namespace

bool TPDFRenderer::GetTextFont(TPDFTextFont& f) {
  if (!FFontCollection || !FFontCollection->CurrentFont) return false;
  TPDFFontCollection& fonts = *FFontCollection;
  const TPDFFontCollectionData& d = *fonts.CurrentFont;
  f.Rasterizer = d.GlyphRasterizer.get();
  f.ObjectNumber = d.ObjectNumber;
  f.Name = d.LoadedName;
  f.Composite = d.Composite;
  f.Vertical = d.Composite && d.EncodingName.size() >= 2 &&
               d.EncodingName.compare(d.EncodingName.size() - 2, 2, "-V") == 0;
  f.Type3 = d.SubtypeName == "Type3";
  f.Type3Glyphs = d.Type3Glyphs;
  if (TPDFType3Rasterizer* t3 = d.Type3Glyphs) {
    f.FontMatrix = t3->FontMatrix;
    f.Type3Font = t3->FontDictionary;
    f.GetCharProc = [t3](const std::string& key, std::string& text) { return t3->GetCharProc(key, text); };
    if (!t3->OnReadInlineImage) t3->OnReadInlineImage = MakeType3ImageReader(*t3);
  }
  f.Reselect = [&fonts](int32_t number) { fonts.SelectFontByNumber(number); };
  f.Widths = d.Widths.data();
  f.GlyphKeys = d.GlyphKeys.data();
  if (d.CIDWidths) {
    f.CIDWidth = [&d](int32_t cid, int32_t& width) { return d.FindCIDWidth(cid, width); };
    f.DefaultCIDWidth = [&d](int32_t& width) { return d.DefaultCIDWidth(width); };
  }
  f.VerticalOriginY = d.VerticalOriginY;
  f.VerticalAdvance = d.VerticalAdvance;
  f.ToUnicodeCMap = d.ToUnicodeCMap.get();
  f.ToUnicodeOff = d.ToUnicodeOff;
  f.GlyphMap = d.CIDMap;
  f.GlyphMapEnabled = d.GlyphMapEnabled && d.GlyphMapUsable;
  f.CollectionUnicode = d.CollectionUnicode;
  f.ToUnicodeCollection = d.ToUnicodeCollection;
  f.CMapIndex = d.CMapIndex;
  f.SpaceFlag = d.SpaceIsWordSpace;
  f.StandardOrdering = d.StandardOrdering;
  if (d.StandardOrdering) {
    f.StandardLatinCIDs = StandardLatinCIDTable().data();
    f.StandardLatinCIDCount = StandardLatinCIDTable().size();
  }
  f.SubtypeName = d.SubtypeName;
  f.SplitCodes = [&fonts](const std::string& bytes, std::vector<uint16_t>& codes, std::vector<uint8_t>& lengths) {
    fonts.GetCharCodes(bytes, codes, &lengths);
  };
  f.LookupCMapCode = [&fonts](int32_t index, int32_t code, uint32_t length) {
    return fonts.LookupCMapCode(index, code, length);
  };
  f.GetUnicode = [&fonts](int32_t code, std::u16string& text) { fonts.GetUnicode(code, text); };
  f.Ascent = d.AscentHeight;
  f.Descent = d.DescentDepth;
  f.BoxTop = d.FontBox.Top;
  f.BoxBottom = d.FontBox.Bottom;
  return true;
}

void TPDFRenderer::SelectFontObject(TPDFObject* fontObject) {
  if (!FFontCollection) return;
  TPDFFontCollection& fonts = *FFontCollection;
  // A font that cannot be read shows nothing; the page goes on.
  try {
    if (TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(fontObject)) {
      fonts.SelectFont(ref);
    } else if (PDFObjectAs<TPDFDictionary>(fontObject)) {
      fonts.LoadAndSelectFont(fontObject);
    }
  } catch (const std::exception&) {
    fonts.CurrentFont = nullptr;
  }
}

void TPDFRenderer::SelectStateFont(TRun& run) {
  if (!FFontCollection) return;
  const std::string& name = run.GState.FontResource;
  if (name.size() > 2 && name.compare(name.size() - 2, 2, " R") == 0 && FObjectStore)
    SelectFontObject(FObjectStore->ParseObject(name));
  if (run.Resources && !name.empty() && name[0] == '/') {
    TPDFDictionary* fontDict = PDFObjectAs<TPDFDictionary>(Resolve(run.Resources->GetValue("Font")));
    if (!fontDict) return;
    if (TPDFObject* font = fontDict->GetValue(NameTokenKey(name))) SelectFontObject(font);
  }
}

void TPDFRenderer::BeginTextObject(TRun& run) {
  run.TextClip = TPDFGenericShape();
  run.TextClipUsed = false;
}

void TPDFRenderer::EndTextObject(TRun& run) {
  // The glyphs of every clipping show since BT clip together, once: one
  // show's glyphs must not cut away the next one's.
  if (!run.TextClipUsed) return;
  run.TextClipUsed = false;
  TPDFGenericShape shape;
  std::swap(shape, run.TextClip);
  if (shape.GetCount() == 0 || !FPainter || !FPainter->ClipsToText()) return;
  run.GState.AddClipPath();
  TPDFGenericCanvas& canvas = *run.Canvas;
  canvas.BeginPath();
  DrawShapeToCanvas(canvas, shape, TPDFMatrix::Identity());
  FPainter->SetClip(1);
  FPainter->EndPath();
  run.PathBegun = false;
}

void TPDFRenderer::RunType3Glyph(TRun& run, const TPDFTextFont& font, const std::string& key,
                                 const TPDFMatrix& glyphMatrix) {
  std::string text;
  if (!font.Type3Font || !font.GetCharProc || !font.GetCharProc(key, text)) return;
  // A glyph that shows its own font again is refused here, as is nesting
  // beyond the guard's depth.
  TPDFRecursionGuard guard(*FNesting, font.Type3Font);
  if (!guard.Entered()) return;
  SaveGraphicsState(run);
  FParentResources = run.Resources;
  const TPDFMatrix saved = FMatrix;
  struct TRestore {
    TPDFRenderer& R;
    TRun& Run;
    TPDFMatrix Saved;
    const TPDFTextFont& Font;
    TType3Glyph Glyph;
    ~TRestore() {
      R.FUseInheritedState = false;
      R.RestoreGraphicsState(Run, false);
      R.FMatrix = Saved;
      R.FType3Glyph = Glyph;
      if (Font.Reselect) Font.Reselect(Font.ObjectNumber);
    }
  } restore{*this, run, saved, font, FType3Glyph};
  FType3Glyph = {font.Type3Glyphs, &key, text.data()};
  // A painter that keeps the CTM takes the glyph's matrix; the glyph's
  // paths then stay in its own space.
  if (!PainterTakesMatrix(glyphMatrix)) FMatrix = glyphMatrix;
  FUseInheritedState = true;
  FInheritedState = run.GState;
  RunContentStream(*run.Canvas, font.Type3Font, nullptr, text);
}

// ---------------------------------------------------------------------------
// Glyph keys and advances, shared by text showing and text capture.

namespace {

// Key and width of one code of a composite font.
void DecodeCompositeGlyph(const TPDFTextFont& font, int32_t c0, int32_t length, double charSpace,
                          double wordSpace, TPDFShownGlyph& g) {
  int32_t c = c0;
  int32_t r = -1;
  const bool toUnicode = font.ToUnicodeCMap && !font.ToUnicodeOff;
  std::string& key = g.Key;
  key.clear();
  if (toUnicode) {
    uint16_t units[4] = {0, 0, 0, 0};
    if (font.ToUnicodeCMap->MapCodeByRanges(uint32_t(c), units, uint32_t(length)) > 0) {
      // Fonts without their own program find glyphs by the text.
      r = units[0];
      c = units[0];
    }
  }
  if (r == -1 && font.GlyphMapEnabled && font.GlyphMap) {
    // The map is indexed by CID: the code goes through the encoding CMap
    // first.
    if (font.CMapIndex != -1 && font.LookupCMapCode) {
      const int32_t t = font.LookupCMapCode(font.CMapIndex, c, uint32_t(length));
      if (t != -1) c = t;
    }
    key = NumberKey("GID:", font.GlyphMap->Find(uint16_t(c)));
  } else {
    if ((c0 != 32 || !font.SpaceFlag) && r == -1 && font.CMapIndex != -1 && font.LookupCMapCode) {
      const int32_t t = font.LookupCMapCode(font.CMapIndex, c, uint32_t(length));
      if (t != -1) r = c = t;
    }
    if (toUnicode) {
      key = NumberKey("GID:", c);
    } else if (r == -1 && c0 == 32 && font.SpaceFlag) {
      key = "GID:32";
    } else if (font.GlyphMap) {
      const uint16_t gid = font.GlyphMap->Find(uint16_t(c));
      key = NumberKey("GID:", gid != 0 ? gid : c);
    } else if (font.StandardOrdering && !font.ToUnicodeOff && c >= 0 &&
               size_t(c) < font.StandardLatinCIDCount && font.StandardLatinCIDs[c] != -1) {
      const int32_t u = font.StandardLatinCIDs[c];
      key = NumberKey("GID:", font.SubtypeName == "CIDFontType0" ? u : u - 2);
    } else {
      key = NumberKey("GID:", c);
    }
  }
  g.Code0 = c0;
  g.CodeLength = length;
  g.Code = c;

  // Width: by the code as split when ToUnicode chose the glyph, else by CID.
  double w = 1000, spacing = 0;
  if (font.CIDWidth) {
    int32_t width = 0;
    bool found = font.CIDWidth(toUnicode ? c0 : c, width);
    if (!found && font.CMapIndex != -1 && font.LookupCMapCode &&
        (font.SubtypeName == "CIDFontType2" || font.SubtypeName == "CIDFontType0")) {
      const bool byCode = font.ToUnicodeCMap || c == c0;
      const int32_t t = font.LookupCMapCode(font.CMapIndex, byCode ? c0 : c, byCode ? uint32_t(length) : 0);
      if (t != -1) found = font.CIDWidth(t, width);
    }
    if (!found && font.DefaultCIDWidth) found = font.DefaultCIDWidth(width);
    if (found) {
      spacing = charSpace;
      if (c0 == 32 && font.SpaceFlag) spacing += wordSpace;
      w = width;
    }
  }
  g.Width = w;
  g.Spacing = spacing;
}

}  // namespace

void TPDFShownTextWalk::Walk(const std::vector<TPDFOperand>& shown) {
  static const std::string kNoKey;
  TPDFShownGlyph g;
  std::vector<uint16_t> codes;
  std::vector<uint8_t> lengths;
  std::string bytes;
  for (const TPDFOperand& operand : shown) {
    const std::string& token = operand.Text;
    if (token.empty()) continue;
    if (token[0] == '(') {
      bytes = TPDFStructure::DecodeLiteralString(token);
    } else if (token[0] == '<') {
      // Shown by its codes as they stand, also when it starts like UTF-16.
      bytes = TPDFStructure::DecodeHexString(token);
    } else {
      // A TJ adjustment, in thousandths of the size.
      const double v = operand.AsNumber();
      if (!std::isfinite(v)) continue;
      const double move = v / 1000.0 / (Font.Vertical ? UnitY : UnitX);
      if (OnAdjust && !OnAdjust(move)) continue;
      if (Font.Vertical) Y -= move;
      else X -= move;
      continue;
    }

    if (!Font.Composite) {
      for (unsigned char b : bytes) {
        double w = Font.Widths ? Font.Widths[b] : 0;
        if (!std::isfinite(w)) w = 0;
        g.Code0 = g.Code = b;
        g.CodeLength = 1;
        g.Key = Font.GlyphKeys ? *Font.GlyphKeys[b] : kNoKey;
        g.Width = w;
        g.Spacing = CharSpace + (b == 32 ? WordSpace : 0);
        if (OnGlyph) OnGlyph(g);
        X += w + g.Spacing;
      }
      continue;
    }

    codes.clear();
    lengths.clear();
    if (Font.SplitCodes) Font.SplitCodes(bytes, codes, lengths);
    for (size_t k = 0; k < codes.size(); ++k) {
      const uint16_t c0 = codes[k];
      const int32_t length = k < lengths.size() ? lengths[k] : 2;
      DecodeCompositeGlyph(Font, c0, length, CharSpace, WordSpace, g);
      if (OnGlyph) OnGlyph(g);
      if (Font.Vertical) Y += Font.VerticalAdvance + g.Spacing;
      else X += g.Width + g.Spacing;
    }
  }
}

std::vector<TPDFOperand> TPDFRenderer::TakeShownOperands(TRun& run) {
  TPDFOperandStack& st = run.Operands;
  const int32_t count = std::min(run.ShowCount, st.Count());
  // The shown operands, oldest first; they leave the stack whatever happens.
  std::vector<TPDFOperand> shown;
  shown.reserve(size_t(std::max(count, 0)));
  for (int32_t i = st.Count() - count; i < st.Count(); ++i) shown.push_back(st.Operand(i));
  for (int32_t i = 0; i < count; ++i) st.PopOperand();
  run.ShowCount = 0;
  return shown;
}

void TPDFRenderer::AdvanceTextMatrix(TPDFGraphicsState& gs, const TPDFTextFont& font, double X, double Y) {
  // The scaling is horizontal only.
  const double size = gs.FontSize, hscale = gs.HorizontalScaling / 100.0;
  const double O = font.Type3 ? 1.0 : 1000.0;
  double tx = X * size / O * hscale, ty = Y * size / O;
  if (font.Type3) {
    // Glyph widths reach text space through the font matrix's scale along
    // the writing direction only, as the peers place them: a skewed or
    // rotated matrix turns the glyphs, not the line.
    tx = X * size * font.FontMatrix.a * hscale;
    ty = Y * size * font.FontMatrix.d;
  }
  if (std::isfinite(tx) && std::isfinite(ty)) gs.TextMatrix = Times({1, 0, 0, 1, tx, ty}, gs.TextMatrix);
}

TPDFMatrix TPDFRenderer::GlyphMatrix(const TPDFGraphicsState& gs, const TPDFTextFont& font) const {
  // Glyph space (thousandths of the size) to the device.
  const double O = font.Type3 ? 1.0 : 1000.0;
  const double size = gs.FontSize, hscale = gs.HorizontalScaling / 100.0;
  TPDFMatrix M = Times(gs.TextMatrix, FMatrix);
  if (font.Type3) M = Times(font.FontMatrix, M);
  return Times({size / O * hscale, 0, 0, size / O, 0, 0}, M);
}

TPDFShownTextWalk TPDFRenderer::StartWalk(const TPDFGraphicsState& gs, const TPDFTextFont& font) {
  // Text space per glyph unit and point of size, across and up: a thousandth,
  // or for Type 3 what the font matrix makes of one unit.
  auto unit = [&](double k) { return font.Type3 && k != 0 && std::isfinite(k) ? k : 0.001; };
  TPDFShownTextWalk walk{font};
  walk.UnitX = unit(font.FontMatrix.a);
  walk.UnitY = unit(font.FontMatrix.d);
  // Spacing in glyph units; the horizontal scaling reaches it with the advance.
  walk.CharSpace = gs.CharSpacing / gs.FontSize / walk.UnitX;
  walk.WordSpace = gs.WordSpacing / gs.FontSize / walk.UnitX;
  return walk;
}

void TPDFRenderer::ShowText(TRun& run) {
  if (Device().CapturesText()) return CaptureText(run);
  TPDFGraphicsState& gs = run.GState;
  const std::vector<TPDFOperand> shown = TakeShownOperands(run);

  TPDFTextFont font;
  const double size = gs.FontSize;
  if (!GetTextFont(font) || size == 0 || !std::isfinite(size)) return;

  TPDFGenericCanvas& canvas = *run.Canvas;
  const int32_t mode = gs.TextRenderMode;
  const bool fills = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  const bool strokes = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  const bool clips = mode >= 4 && mode <= 7;
  canvas.BeginPath();
  const double U = PrepareRasterizer(run, font);
  ApplyFillState(run, 0);
  ApplyStrokeState(run);

  const TPDFMatrix M = GlyphMatrix(gs, font);
  TPDFShownTextWalk walk = StartWalk(gs, font);
  const double rise = gs.TextRise / size / walk.UnitY;
  // Glyph positions for a rasteriser with its own scale; with none, as they are.
  const double place = U != 0 ? 1.0 / U : 1.0;

  TClipCollector collector(canvas, run.TextClip);
  TPDFGenericCanvas& target = clips ? static_cast<TPDFGenericCanvas&>(collector) : canvas;
  if (clips) run.TextClipUsed = true;
  // Glyphs beyond the clip in force (or the page) are left out of the text
  // clip: 30,000 glyphs shown past the page's edge were each clipped to
  // and filled through. The clip's box is in the canvas's coordinates where
  // the painter is the canvas and draws in the device's; a pixel of margin
  // covers the box's rounding.
  double cx = 0, cy = 0, cw = 0, ch = 0;
  if (clips && FPainter && run.Canvas == FPainter.get() && !FPainter->DrawsInUserSpace() &&
      FPainter->GetClipBounds(cx, cy, cw, ch) && std::isfinite(cx) && std::isfinite(cy) && std::isfinite(cw) &&
      std::isfinite(ch))
    collector.SetVisibleBox(cx - 1, cy - 1, cx + cw + 1, cy + ch + 1);
  const bool draws = run.ContentVisible && (font.Rasterizer || font.Type3);

  // Plain filled text on a painter that keeps glyph masks: each glyph is
  // painted from its mask, made the first time the glyph is met at that size
  // and quarter pixel. Glyphs too large for a mask are filled as paths.
  const bool masks = draws && fills && !strokes && !clips && U != 0 && UsesGlyphMasks(run, font, M);
  TPDFGlyphMaskKey maskKey;
  if (masks) {
    ApplyFillState(run, 1);
    maskKey.Font = font.Rasterizer;
    maskKey.A = M.a, maskKey.B = M.b, maskKey.C = M.c, maskKey.D = M.d;
    maskKey.Rule = 1;
  }
  // One recorder for the glyphs of the show that get a mask made: its room
  // serves them all.
  TShapeRecorder recorder;
  auto drawMasked = [&](double gx, double gy, const std::string& key) {
    // The rasteriser puts the glyph origin at M (gx, gy): its positions are
    // scaled by its glyph scale, which place undoes.
    const TPDFPoint o = TransformByMatrix(M, TPDFPoint{gx, gy});
    if (!(std::fabs(o.x) < 1e7 && std::fabs(o.y) < 1e7)) return false;
    double ix = std::floor(o.x), iy = std::floor(o.y);
    double sx = std::round((o.x - ix) * kGlyphSubpixels), sy = std::round((o.y - iy) * kGlyphSubpixels);
    if (sx >= kGlyphSubpixels) sx = 0, ix += 1;
    if (sy >= kGlyphSubpixels) sy = 0, iy += 1;
    maskKey.Glyph = key;
    maskKey.SubX = uint8_t(sx);
    maskKey.SubY = uint8_t(sy);
    if (FPainter->FillGlyphMask(maskKey, int32_t(ix), int32_t(iy))) return true;
    recorder.Shape.Clear();
    recorder.Painted = false;
    double zx = 0, zy = 0;
    font.Rasterizer->DrawGlyph(zx, zy, &recorder,
                               {M.a, M.b, M.c, M.d, sx / kGlyphSubpixels, sy / kGlyphSubpixels}, key, false);
    return !recorder.Painted && FPainter->AddGlyphMask(maskKey, recorder.Shape, int32_t(ix), int32_t(iy));
  };

  // On a vector surface plainly filled text stays text: each glyph goes to
  // the painter with its outline and the text it stands for.
  const bool asText = draws && fills && !strokes && !clips && !font.Type3 && U != 0 && font.Rasterizer &&
                      Device().KeepsTextAsText() && run.Canvas == FPainter.get() && !gs.FillPattern;
  const TPDFShownGlyph* shownGlyph = nullptr;
  auto drawText = [&](double gx, double gy, const std::string& key) {
    recorder.Shape.Clear();
    recorder.Painted = false;
    double zx = 0, zy = 0;
    font.Rasterizer->DrawGlyph(zx, zy, &recorder, {1, 0, 0, 1, 0, 0}, key, false);
    if (recorder.Painted) return false;
    TPDFTextGlyph glyph;
    glyph.Font = font.Rasterizer;
    // Text a Type 3 glyph draws is part of its picture: it keeps the fonts
    // of outlines.
    glyph.Rasterizer = FType3Glyph.Key ? nullptr : font.Rasterizer;
    glyph.Key = key;
    glyph.Outline = &recorder.Shape;
    glyph.A = M.a, glyph.B = M.b, glyph.C = M.c, glyph.D = M.d;
    const TPDFPoint o = TransformByMatrix(M, TPDFPoint{gx, gy});
    glyph.X = o.x, glyph.Y = o.y;
    if (shownGlyph) {
      glyph.Text = ShownGlyphText(font, *shownGlyph);
      glyph.Advance = shownGlyph->Width;
    }
    return FPainter->ShowTextGlyph(glyph);
  };

  // Glyphs drawn some other way there (Type 3 procedures, strokes, patterns,
  // clips) or not at all (invisible text) still give the surface their text.
  // Text that a Type 3 glyph shows is part of its picture, not of the page's
  // text.
  const bool carriesText = draws && U != 0 && Device().KeepsTextAsText() && run.Canvas == FPainter.get() &&
                           !FType3Glyph.Key;
  auto carryText = [&](double gx, double gy) {
    if (!carriesText || !shownGlyph) return;
    TPDFTextGlyph glyph;
    glyph.Font = font.Type3 ? static_cast<const void*>(font.Type3Glyphs) : font.Rasterizer;
    glyph.Rasterizer = font.Type3 ? nullptr : font.Rasterizer;
    glyph.Key = shownGlyph->Key;
    glyph.Text = ShownGlyphText(font, *shownGlyph);
    // Spaces are kept: a reader joins glyphs standing a narrow gap apart
    // (wide letters, each a word of its own) unless a space stands between.
    if (StandsForNoText(glyph.Text)) return;
    glyph.A = M.a, glyph.B = M.b, glyph.C = M.c, glyph.D = M.d;
    const TPDFPoint o = TransformByMatrix(M, TPDFPoint{gx, gy});
    glyph.X = o.x, glyph.Y = o.y;
    glyph.Advance = shownGlyph->Width;
    glyph.Em = font.Type3 ? 1.0 / std::fabs(walk.UnitY) : 1000.0;
    FPainter->ShowTextGlyph(glyph);
  };

  auto drawGlyph = [&](double gx, double gy, const std::string& key) {
    if (!draws) return;
    if (asText && drawText(gx, gy, key)) return;
    carryText(gx, gy);
    if (masks && drawMasked(gx, gy, key)) return;
    if (font.Type3) {
      // Invisible text stays invisible, whatever its procedures paint.
      if (mode == 3 || mode == 7) return;
      // The glyph origin moves along the line by the font matrix's scale
      // (as the advances do); the matrix then takes the glyph itself to
      // text space.
      const double hscale = gs.HorizontalScaling / 100.0;
      const TPDFMatrix text = Times({size * hscale, 0, 0, size, 0, 0}, Times(gs.TextMatrix, FMatrix));
      const TPDFMatrix at{1, 0, 0, 1, gx * font.FontMatrix.a, gy * font.FontMatrix.d};
      RunType3Glyph(run, font, key, Times(font.FontMatrix, Times(at, text)));
      return;
    }
    double x = gx * place, y = gy * place;
    font.Rasterizer->DrawGlyph(x, y, &target, M, key, false);
    if (clips) collector.EndGlyph();
  };
  walk.OnGlyph = [&](const TPDFShownGlyph& g) {
    shownGlyph = &g;
    // The vertical origin sits half a width right of and vy above the
    // glyph's own origin.
    if (font.Vertical) drawGlyph(walk.X - g.Width / 2, walk.Y - font.VerticalOriginY, g.Key);
    else drawGlyph(walk.X, rise, g.Key);
  };
  walk.OnAdjust = [&](double) { return U != 0; };
  {
    // The glyphs the painter holds are drawn with this string's state.
    struct TFlushGlyphs {
      TPagePainter* Painter;
      ~TFlushGlyphs() {
        if (Painter) Painter->FlushTextGlyphs();
      }
    } flush{asText || carriesText ? FPainter.get() : nullptr};
    walk.Walk(shown);
  }

  // Move the text matrix past the strings.
  AdvanceTextMatrix(gs, font, walk.X, walk.Y);
  PaintShownPath(run, fills, strokes, draws);
}

double TPDFRenderer::PrepareRasterizer(TRun& run, const TPDFTextFont& font) {
  const TPDFGraphicsState& gs = run.GState;
  if (font.Type3Glyphs) font.Type3Glyphs->PaintColor = gs.FillRGB;
  if (!font.Rasterizer) return 1.0;
  font.Rasterizer->SetTextRenderMode(gs.TextRenderMode);
  // Glyph runs are filled as the glyphs come, so the fill state goes to the
  // painter first. Printing's two passes sort glyphs by their paths and keep
  // the outlines.
  if (FOptions.Settings.GlyphFontsGDIPlus && FPainter && FPainter->GetBackendMode() == kPainterGDIPlus &&
      !FPainter->DefersTransparency()) {
    font.Rasterizer->AttachCanvas(run.Canvas);
    if (gs.TextRenderMode == 0 && !gs.FillPattern) ApplyFillState(run, 1);
  }
  const double U = font.Type3 ? 1.0 : font.Rasterizer->GetGlyphScale();
  return std::isfinite(U) ? U : 0;
}

bool TPDFRenderer::UsesGlyphMasks(const TRun& run, const TPDFTextFont& font, const TPDFMatrix& M) const {
  return !font.Type3 && font.Rasterizer && FPainter && run.Canvas == FPainter.get() &&
         !FOptions.Settings.GlyphFontsGDIPlus && !run.GState.FillPattern && FPainter->HasGlyphMasks() && std::isfinite(M.a) &&
         std::isfinite(M.b) && std::isfinite(M.c) && std::isfinite(M.d);
}

void TPDFRenderer::PaintShownPath(TRun& run, bool fills, bool strokes, bool draws) {
  const TPDFGraphicsState& gs = run.GState;
  TPDFGenericCanvas& canvas = *run.Canvas;
  if (!draws && FPainter && !FPainter->PaintsTextWithoutGlyphs()) return;
  if (!FPainter) {
    if (fills && strokes) canvas.FillAndStroke();
    else if (fills) canvas.Fill();
    else if (strokes) canvas.Stroke();
    return;
  }
  if (FPainter->DefersTransparency()) {
    // Printing's first pass: glyphs that are not plainly opaque leave their
    // box (grown by the line width) to the second pass.
    double x = 0, y = 0, w = 0, h = 0;
    if (!FPainter->GetPathBounds(x, y, w, h) || IsInPrinterBox(x, y, x + w, y + h)) {
      FPainter->EndPath();
      return;
    }
    if (!PrintsDirectly(gs, fills, strokes)) {
      AddPrinterBox(x, y, x + w, y + h);
      FPainter->EndPath();
      return;
    }
  }
  if (strokes) ApplyStrokeState(run);
  if (fills) ApplyFillState(run, 1);
  if (fills && strokes) canvas.FillAndStroke();
  else if (fills) canvas.Fill();
  else if (strokes) canvas.Stroke();
  else FPainter->EndPath();
}
