// SPDX-License-Identifier: Apache-2.0
#include "fonts/FontHostRasterizer.h"

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "core/Encoding.h"
#include "fonts/GenericCanvas.h"
#include "fonts/Matrix.h"
#include "fonts/TrueTypeRasterizer.h"

namespace {

// Realising a font (matching the face, opening the file) costs far more than
// outlining one glyph, so realised fonts are kept for the next glyph. Each
// thread keeps its own (page export draws pages on several threads at once);
// the cache is bounded.
TSystemFont& RealisedFont(const TFont& Font, int32_t Dpi) {
  using TKey = std::tuple<std::string, bool, bool, int32_t, int32_t, int32_t>;
  thread_local std::map<TKey, std::unique_ptr<TSystemFont>> cache;
  TKey key{Font.Name, Font.Bold, Font.Italic, Font.Charset, Font.Size, Dpi};
  auto found = cache.find(key);
  if (found != cache.end())
    return *found->second;
  if (cache.size() >= 64)
    cache.clear();
  return *cache.emplace(key, std::make_unique<TSystemFont>(Font, Dpi)).first->second;
}

}  // namespace

void TFontCurveCollection::NewContour(double X, double Y) {
  ContourStarts.push_back({X, Y});
  ContourParts.emplace_back();
}

void TFontCurveCollection::AddLine(double X, double Y) {
  if (!ContourParts.empty())
    ContourParts.back().push_back(TFontLine{{X, Y}});
}

void TFontCurveCollection::AddSpline(const TFontPoint& Control1, const TFontPoint& Control2, const TFontPoint& End) {
  if (!ContourParts.empty())
    ContourParts.back().push_back(TFontSpline{Control1, Control2, End});
}

TTTFToVectorConverter::TTTFToVectorConverter() {
  OutlineFont.Name = "Arial";
  OutlineFont.Size = 28;
}

TTTFToVectorConverter::~TTTFToVectorConverter() = default;

void TTTFToVectorConverter::BuildOutline(uint32_t Code) {
  TSystemFont& font = RealisedFont(OutlineFont, ResolutionDpi);
  if (!font.Valid())
    return;
  TGlyphOutline outline;
  bool ok = font.GetGlyphOutline(Code, outline);
  AdvanceX = outline.CellIncX;
  if (ok)
    AddOutline(outline);
}

void TTTFToVectorConverter::AddOutline(const TGlyphOutline& Outline) {
  for (const auto& poly : Outline.Polygons) {
    if (poly.Type != TT_POLYGON_TYPE)
      break;
    Contours.NewContour(poly.Start.X, poly.Start.Y);
    TFontPoint current{poly.Start.X, poly.Start.Y};
    for (const auto& curve : poly.Curves) {
      const auto& p = curve.Points;
      if (curve.Type == TT_PRIM_LINE) {
        for (const auto& q : p) {
          Contours.AddLine(q.X, q.Y);
          current = {q.X, q.Y};
        }
      } else if (curve.Type == TT_PRIM_QSPLINE && p.size() >= 2) {
        // Each control point Q with its end E (the midpoint to the next
        // control, or the record's last point) is one quadratic piece,
        // raised to a cubic.
        for (size_t i = 0; i + 1 < p.size(); ++i) {
          TFontPoint q{p[i].X, p[i].Y};
          TFontPoint e = i + 2 < p.size() ? TFontPoint{(p[i].X + p[i + 1].X) / 2, (p[i].Y + p[i + 1].Y) / 2}
                                          : TFontPoint{p[i + 1].X, p[i + 1].Y};
          TFontPoint c1{(2 * q.X + current.X) / 3, (2 * q.Y + current.Y) / 3};
          TFontPoint c2{(2 * q.X + e.X) / 3, (2 * q.Y + e.Y) / 3};
          Contours.AddSpline(c1, c2, e);
          current = e;
        }
      } else if (curve.Type == TT_PRIM_CSPLINE) {
        // Fonts with cubic outlines give their pieces as they are.
        for (size_t i = 0; i + 2 < p.size(); i += 3) {
          Contours.AddSpline({p[i].X, p[i].Y}, {p[i + 1].X, p[i + 1].Y}, {p[i + 2].X, p[i + 2].Y});
          current = {p[i + 2].X, p[i + 2].Y};
        }
      }
    }
  }
}

TPDFSimpleTrueTypeRasterizer::TPDFSimpleTrueTypeRasterizer() = default;
TPDFSimpleTrueTypeRasterizer::~TPDFSimpleTrueTypeRasterizer() = default;

int32_t TPDFSimpleTrueTypeRasterizer::OutlineFontSize(int32_t Resolution) {
  if (Resolution < 1)
    return 750;
  return static_cast<int32_t>(std::nearbyint(72000.0 / Resolution));
}

uint32_t TPDFSimpleTrueTypeRasterizer::KeyToCharacter(const std::string& Key) {
  if (GlyphKeyHasPrefix(Key, "CID:") || GlyphKeyHasPrefix(Key, "GID:")) {
    int32_t n = GlyphKeyNumber(Key);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
  }
  uint32_t u = 0;
  if (GlyphKeyHasPrefix(Key, "U+") && ParseGlyphKeyHex(std::string_view(Key).substr(2), u))
    return u;
  if (int v = GlyphNameToUnicode(Key); v > 0)
    return static_cast<uint32_t>(v);
  if (GlyphKeyHasPrefix(Key, "uni") && ParseGlyphKeyHex(std::string_view(Key).substr(3), u))
    return u;
  return DingbatNameToUnicode(Key);
}

void TPDFSimpleTrueTypeRasterizer::AttachCanvas(TPDFGenericCanvas* Canvas) {
  if (!Canvas || !Canvas->DrawsGlyphRuns() || FGlyphRunFontTried) return;
  FGlyphRunFontTried = true;
  // The holder font at the outline size: one em is 1000 pixels of the
  // glyph-run font on a 96 dpi context.
  TFont font = FFontHolder;
  font.Size = OutlineFontSize(96);
  FHolderDC = std::make_unique<TDeviceContext>(FHolderBitmap);
  FHolderDC->SelectFont(font);
  FGlyphRunFont.reset(Canvas->CreateGlyphRunFont(*FHolderDC));
}

int32_t TPDFSimpleTrueTypeRasterizer::DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas,
                                                const TPDFMatrix& Matrix, const std::string& Key, bool) {
  TPDFMatrix m;
  ConcatMatrix(m, TPDFMatrix{1, 0, 0, 1, X, Y}, Matrix);
  const uint32_t code = KeyToCharacter(Key);
  TFont font = FFontHolder;
  font.Size = OutlineFontSize(ScreenResolution);
  const int32_t dpi = ScreenResolution < 1 ? 96 : ScreenResolution;
  // A character the face lacks is drawn from an installed face that has it.
  bool otherFace = false;
  if (code > 0 && code <= 0xFFFF) {
    TSystemFont& held = RealisedFont(font, dpi);
    const char16_t unit = char16_t(code);
    uint16_t index = 0;
    if (held.Valid()) held.GetGlyphIndices(&unit, 1, &index);
    if (index == 0xFFFF) {
      const std::string family = TFontHost::Instance().FamilyCovering(code);
      if (!family.empty()) {
        font.Name = family;
        otherFace = true;
      }
    }
  }
  // A glyph that is only filled goes to the canvas as a glyph run of its
  // character; strokes, clips and invisible text need the outline.
  if (FGlyphRunFont && Canvas && TextRenderMode == 0 && !otherFace) {
    float em = 0;
    if (code > 0 && code <= 0xFFFF && GdipGetFontSize(FGlyphRunFont.get(), &em) == Ok && em > 0) {
      // The font's pixels, y downwards, to glyph space (1000 units to the
      // em, y upwards), then as the outline would be placed.
      TPDFMatrix run;
      ConcatMatrix(run, TPDFMatrix{1000.0 / em, 0, 0, -1000.0 / em, 0, 0}, m);
      if (Canvas->DrawGlyphRun(FGlyphRunFont.get(), uint16_t(code), run)) return 1;
    }
  }
  TTTFToVectorConverter converter;
  converter.SetFont(font);
  converter.ResolutionDpi = dpi;
  if (code > 0)
    converter.BuildOutline(code);
  if (Canvas) {
    const auto& c = converter.Contours;
    for (size_t k = 0; k < c.ContourStarts.size(); ++k) {
      TPDFPoint p = TransformByMatrix(m, {c.ContourStarts[k].X, c.ContourStarts[k].Y});
      Canvas->MoveTo(p.x, p.y);
      for (const auto& piece : c.ContourParts[k]) {
        if (const auto* line = std::get_if<TFontLine>(&piece)) {
          p = TransformByMatrix(m, {line->LineEnd.X, line->LineEnd.Y});
          Canvas->LineTo(p.x, p.y);
        } else {
          const auto& s = std::get<TFontSpline>(piece);
          TPDFPoint a = TransformByMatrix(m, {s.Control1.X, s.Control1.Y});
          TPDFPoint b = TransformByMatrix(m, {s.Control2.X, s.Control2.Y});
          TPDFPoint e = TransformByMatrix(m, {s.SplineEnd.X, s.SplineEnd.Y});
          Canvas->CurveTo(a.x, a.y, b.x, b.y, e.x, e.y);
        }
      }
      Canvas->ClosePath();
    }
  }
  return code > 0 ? 1 : 0;
}
