// SPDX-License-Identifier: Apache-2.0
// The painter's anti-aliased back end: start-up with its fall-back to GDI,
// paths, pens, brushes, clips kept as regions across q and Q, quality modes,
// images through three points and the shading and tiling brushes.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/TextConversion.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/ImageBytesStream.h"
#include "render/GdiPlusBinding.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"
#include "render/ShadingRaster.h"

namespace {

// Points further out than this make a path "out of range" (kept for callers
// that ask; clips are applied either way, the library cuts far geometry).
constexpr double kPathRange = 100000;

std::u16string ExecutableFolder() {
  char buf[2001];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  std::string path(buf, size_t(n));
  const size_t cut = path.rfind('/');
  return UTF8ToWide(cut == std::string::npos ? std::string() : path.substr(0, cut + 1));
}

uint32_t RampARGB(const TPDFRGBValue& c, double alpha = 1.0) {
  auto ch = [](double v) { return uint32_t(PDFRound(std::clamp(v, 0.0, 1.0) * 255)); };
  return (ch(alpha) << 24) | (ch(c.R) << 16) | (ch(c.G) << 8) | ch(c.B);
}

struct TQuality {
  int32_t smoothing, interpolation, offset;
};

void SetQuality(TGdiPlusBinding& g, GpGraphics* graphics, TQuality q, bool overrides,
                const TGDIPlusSettings& s) {
  if (overrides) {
    if (s.SmoothingMode > 0) q.smoothing = s.SmoothingMode;
    if (s.InterpolationMode > 0) q.interpolation = s.InterpolationMode;
    if (s.PixelOffsetMode > 0) q.offset = s.PixelOffsetMode;
  }
  g.GdipSetSmoothingMode(graphics, q.smoothing);
  g.GdipSetInterpolationMode(graphics, q.interpolation);
  g.GdipSetPixelOffsetMode(graphics, q.offset);
}

// The library's image over a raster's rows, kept with the raster.
class TGdiPlusRaster final : public TRasterHandle {
 public:
  explicit TGdiPlusRaster(GpImage* image) : Image(image) {}
  ~TGdiPlusRaster() override { GdipDisposeImage(Image); }
  GpImage* const Image;
};

// The library's image kept in wrapped, made over the raster's rows when
// wrapped holds none of ours; nullptr when it cannot be made.
GpImage* WrapRaster(TGdiPlusBinding& g, TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                    bool& made) {
  made = false;
  if (auto* kept = dynamic_cast<TGdiPlusRaster*>(wrapped.get())) return kept->Image;
  GpImage* image = nullptr;
  if (g.GdipCreateBitmapFromScan0(raster.Width(), raster.Height(), int32_t(raster.Stride()),
                                  PixelFormat32bppPARGB, raster.Bits(), &image) != Ok)
    return nullptr;
  wrapped = std::make_unique<TGdiPlusRaster>(image);
  made = true;
  return image;
}

class TGDIPlusBackend final : public TPainterBackend {
 public:
  // With a metafile, the graphics record into it (owned). onPixels: the
  // graphics draw into a bitmap's pixels (not a recording or vector target).
  TGDIPlusBackend(TPagePainter& painter, TGdiPlusBinding& gdip, GpGraphics* graphics,
                  GpImage* metafile, bool onPixels)
      : TPainterBackend(painter), G(gdip), FGraphics(graphics), FMetafile(metafile), FOnPixels(onPixels) {}

  ~TGDIPlusBackend() override {
    ClearGlyphMasks();
    for (TGradientBrush& b : FGradientBrushes) G.GdipDeleteBrush(b.Brush);
    if (FPath) G.GdipDeletePath(FPath);
    for (GpRegion* r : FSavedRegions) G.GdipDeleteRegion(r);
    EndRecording();
    if (FGraphics) G.GdipDeleteGraphics(FGraphics);
  }

  // The graphics go before their metafile, which is written when disposed.
  std::optional<bool> EndRecording() override {
    if (!FMetafile) return std::nullopt;
    if (FGraphics) G.GdipDeleteGraphics(FGraphics);
    FGraphics = nullptr;
    const bool ok = G.GdipDisposeImage(FMetafile) == Ok;
    FMetafile = nullptr;
    return ok;
  }

  TGdiPlusBinding& G;
  GpGraphics* FGraphics;
  GpImage* FMetafile;
  const bool FOnPixels;
  GpPath* FPath = nullptr;
  bool FPathInRange = true;
  GpRegion* FCurrentClip = nullptr;
  std::vector<GpRegion*> FSavedRegions;  // owned: every region made for a save
  std::vector<GpRegion*> FClipStack;     // the region of each open save
  std::vector<GpPointF> FPoints;
  std::vector<uint8_t> FTypes;

  int32_t FillModeOf() const {
    return FPainter.GetFillRule() == 1 ? FillModeWinding : FillModeAlternate;
  }
  bool PointArrays() const { return FPainter.GetPointArrayPaths(); }

  void AddPathPoint(uint8_t type, double x, double y) {
    FPoints.push_back({float(x), float(y)});
    FTypes.push_back(type);
  }

  void BeginPath() override {
    if (FPath) {
      G.GdipDeletePath(FPath);
      FPath = nullptr;
    }
    FPathInRange = true;
    if (PointArrays()) {
      FPoints.clear();
      FTypes.clear();
      FPoints.reserve(32);
      FTypes.reserve(32);
    } else {
      G.GdipCreatePath(FillModeOf(), &FPath);
    }
  }
  void MoveTo(double x, double y) override {
    if (PointArrays()) AddPathPoint(PathPointTypeStart, x, y);
    else if (FPath) G.GdipStartPathFigure(FPath);
  }
  void LineTo(double x, double y) override {
    if (PointArrays()) {
      AddPathPoint(PathPointTypeLine, x, y);
      return;
    }
    if (!FPath) return;
    G.GdipAddPathLine(FPath, float(FPainter.GetCurrentX()), float(FPainter.GetCurrentY()),
                      float(x), float(y));
    if (!(std::fabs(x) <= kPathRange && std::fabs(y) <= kPathRange)) FPathInRange = false;
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    if (PointArrays()) {
      AddPathPoint(PathPointTypeBezier, x1, y1);
      AddPathPoint(PathPointTypeBezier, x2, y2);
      AddPathPoint(PathPointTypeBezier, x3, y3);
      return;
    }
    if (FPath)
      G.GdipAddPathBezier(FPath, float(FPainter.GetCurrentX()), float(FPainter.GetCurrentY()),
                          float(x1), float(y1), float(x2), float(y2), float(x3), float(y3));
  }
  void ClosePath() override {
    if (PointArrays()) {
      if (!FTypes.empty()) FTypes.back() |= PathPointTypeCloseSubpath;
    } else if (FPath) {
      G.GdipClosePathFigure(FPath);
    }
  }
  void SoftMaskChanged() override {
    if (!G.GdipSetSoftMask) return;
    const std::shared_ptr<const TPDFMaskImage>& mask = FPainter.GetSoftMask();
    if (!mask) {
      G.GdipSetSoftMask(FGraphics, nullptr, 0, 0, 0, 0, 0);
      return;
    }
    if (mask->Width > 0 && mask->Height > 0 &&
        mask->Alpha.size() >= size_t(mask->Width) * size_t(mask->Height)) {
      G.GdipSetSoftMask(FGraphics, mask->Alpha.data(), mask->Width, mask->Height, mask->Width, mask->X, mask->Y);
      return;
    }
    // An empty mask hides everything: one pixel of nothing.
    const uint8_t nothing = 0;
    G.GdipSetSoftMask(FGraphics, &nothing, 1, 1, 1, mask->X, mask->Y);
  }

  bool AveragesShrunkRasters() const override { return !FMetafile; }
  // cairo's HSL operators; a metafile keeps no blend mode.
  bool BlendsNonSeparableModes() const override { return !FMetafile; }
  void BlendModeChanged() override {
    if (G.GdipSetBlendMode) G.GdipSetBlendMode(FGraphics, FPainter.GetBlendMode());
  }
  bool BeginGroup(bool knockout, TGroupLayerStart start) override {
    const int32_t how = start == TGroupLayerStart::OnBackdrop ? GroupStartBackdrop
                        : start == TGroupLayerStart::Coverage ? GroupStartCoverage
                                                              : GroupStartClear;
    return G.GdipBeginGroup && G.GdipBeginGroup(FGraphics, knockout, how) == Ok;
  }
  void EndGroup(double alpha) override {
    if (G.GdipEndGroup) G.GdipEndGroup(FGraphics, float(std::clamp(alpha, 0.0, 1.0)));
  }

  void FillRuleChanged() override {
    const uint8_t rule = FPainter.GetFillRule();
    if (FPath && (rule == 1 || rule == 2))
      G.GdipSetPathFillMode(FPath, rule == 1 ? FillModeWinding : FillModeAlternate);
  }

  // Makes the path ready for painting.
  void BuildPath() {
    if (PointArrays() && !FPoints.empty()) {
      if (FPath) G.GdipDeletePath(FPath);
      FPath = nullptr;
      G.GdipCreatePath2(FPoints.data(), FTypes.data(), int32_t(FPoints.size()), FillModeOf(),
                        &FPath);
    }
    int32_t count = 0;
    if (FPath && G.GdipGetPointCount(FPath, &count) == Ok && count == 2) {
      // A lone segment gets a zero-length line at its end, as the library
      // draws nothing for a path of two points with some pens.
      const float x = float(FPainter.GetCurrentX()), y = float(FPainter.GetCurrentY());
      G.GdipAddPathLine(FPath, x, y, x, y);
    }
  }

  // A brush for a pattern colour: axial ramps from the kept gradients
  // (kept set), other patterns made for the path's area (with what a
  // stroke adds to it).
  GpBrush* PatternBrush(TPattern& pattern, double alpha, bool stroke, bool& kept) {
    kept = false;
    if (pattern.Kind == TPattern::kKindAxialRamp) {
      kept = true;
      return GradientBrush(pattern, alpha);
    }
    GpRectF bounds;
    const bool bounded = FPath && G.GdipGetPathWorldBounds(FPath, &bounds, nullptr, nullptr) == Ok;
    if (bounded && stroke) {
      // A stroke reaches past the path by half its width and its joins.
      const TPDFMatrix& m = FPainter.GetPenMatrix();
      const double stretch = FPainter.PenTransformed() ? std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d) : 1.0;
      const float grow = float(FPainter.GetLineWidth() * stretch * std::max(1.0, FPainter.GetMiterLimit()));
      bounds = {bounds.X - grow, bounds.Y - grow, bounds.Width + 2 * grow, bounds.Height + 2 * grow};
    }
    return CreateShadingBrush(pattern, bounded ? &bounds : nullptr, alpha);
  }

  GpPen* MakePen() {
    GpPen* pen = nullptr;
    const float width = float(FPainter.GetLineWidth());
    TPattern* pattern = FPainter.GetStrokePattern();
    if (pattern && pattern->Kind != 0 && G.GdipCreatePen2) {
      // A stroke in a pattern colour strokes with the pattern.
      bool kept = false;
      if (GpBrush* brush = PatternBrush(*pattern, FPainter.GetStrokeAlpha(), true, kept)) {
        G.GdipCreatePen2(brush, width, UnitPixel, &pen);
        if (!kept) G.GdipDeleteBrush(brush);
      }
    }
    if (!pen && G.GdipCreatePen1(FPainter.GetStrokeARGB(), width, UnitPixel, &pen) != Ok) return nullptr;
    const std::vector<float>& dash = FPainter.GetGDIPlusDash();
    if (!dash.empty()) {
      // The library refuses a pattern that is all zeros or has a negative
      // length, and the pen stays solid.
      if (G.GdipSetPenDashArray(pen, dash.data(), int32_t(dash.size())) == Ok)
        G.GdipSetPenDashOffset(pen, float(FPainter.GetGDIPlusDashOffset()));
    }
    switch (FPainter.GetLineJoin()) {
      case 0: G.GdipSetPenLineJoin(pen, LineJoinMiter); break;
      case 1: G.GdipSetPenLineJoin(pen, LineJoinRound); break;
      case 2: G.GdipSetPenLineJoin(pen, LineJoinBevel); break;
      default: break;
    }
    const int32_t cap = FPainter.GetLineCap();
    const int32_t lineCap = cap == 0 ? LineCapFlat : cap == 1 ? LineCapRound : LineCapSquare;
    if (cap >= 0 && cap <= 2) {
      G.GdipSetPenStartCap(pen, lineCap);
      G.GdipSetPenEndCap(pen, lineCap);
    }
    G.GdipSetPenDashCap197819(pen, cap == 1 ? DashCapRound : DashCapFlat);
    G.GdipSetPenMiterLimit(pen, float(FPainter.GetMiterLimit()));
    if (FPainter.PenTransformed() && G.GdipCreateMatrix2 && G.GdipDeleteMatrix && G.GdipSetPenTransform) {
      const TPDFMatrix& m = FPainter.GetPenMatrix();
      GpMatrix* shape = nullptr;
      if (G.GdipCreateMatrix2(float(m.a), float(m.b), float(m.c), float(m.d), 0, 0, &shape) == Ok) {
        G.GdipSetPenTransform(pen, shape);
        G.GdipDeleteMatrix(shape);
      }
    }
    return pen;
  }

  // The fill's brush; kept is set when the brush belongs to the gradient cache
  // and must not be deleted by the caller.
  GpBrush* MakeBrush(bool& kept) {
    kept = false;
    TPattern* pattern = FPainter.GetFillPattern();
    // A shading is painted only where the path reaches.
    if (pattern && pattern->Kind != 0) return PatternBrush(*pattern, FPainter.GetFillAlpha(), false, kept);
    GpBrush* brush = nullptr;
    G.GdipCreateSolidFill(FPainter.GetFillARGB(), &brush);
    return brush;
  }

  void IntersectClip() {
    G.GdipSetClipPath(FGraphics, FPath, CombineModeIntersect);
    FCurrentClip = nullptr;
  }

  void Paint(bool fill, bool stroke) {
    BuildPath();
    if (FPath) {
      GpPen* pen = stroke ? MakePen() : nullptr;
      bool keptBrush = false;
      GpBrush* brush = fill ? MakeBrush(keptBrush) : nullptr;
      if (brush) G.GdipFillPath(FGraphics, brush, FPath);
      if (pen) G.GdipDrawPath(FGraphics, pen, FPath);
      if (FPainter.ClipPending()) {
        IntersectClip();
        FPainter.SetClipPending(false);
      }
      if (pen) G.GdipDeletePen(pen);
      if (brush && !keptBrush) G.GdipDeleteBrush(brush);
      G.GdipDeletePath(FPath);
    }
    FPath = nullptr;
  }

  // Axial gradients as line brushes, kept for the fills that follow: a shading
  // used by many fills (a pattern colour, a shading under strips of a clip) is
  // laid out once for each place and size it is drawn at. The brush depends on
  // the pattern's ramp, the matrix to the device, the fill's alpha and the
  // visible area it spans.
  struct TGradientBrush {
    const TPattern* Pattern;
    const TPDFRGBValue* Ramp;
    size_t RampSize;
    TPDFMatrix Matrix;
    double Alpha;
    GpRectF Visible;
    GpBrush* Brush;  // owned; nullptr when the gradient gives none
  };
  static constexpr size_t kGradientBrushes = 16;
  std::vector<TGradientBrush> FGradientBrushes;

  GpBrush* GradientBrush(TPattern& pattern, double alpha) {
    TPDFMatrix matrix;
    FPainter.GetMatrix(matrix);
    GpRectF visible{0, 0, 0, 0};
    G.GdipGetVisibleClipBounds(FGraphics, &visible);
    auto same = [&](const TGradientBrush& b) {
      return b.Pattern == &pattern && b.Ramp == pattern.Ramp.data() && b.RampSize == pattern.Ramp.size() &&
             b.Matrix == matrix && b.Alpha == alpha && b.Visible.X == visible.X && b.Visible.Y == visible.Y &&
             b.Visible.Width == visible.Width && b.Visible.Height == visible.Height;
    };
    for (size_t i = FGradientBrushes.size(); i-- > 0;) {
      if (!same(FGradientBrushes[i])) continue;
      // The latest used goes last: the first is the one given up when full.
      std::rotate(FGradientBrushes.begin() + std::ptrdiff_t(i), FGradientBrushes.begin() + std::ptrdiff_t(i) + 1,
                  FGradientBrushes.end());
      return FGradientBrushes.back().Brush;
    }
    if (FGradientBrushes.size() >= kGradientBrushes) {
      if (FGradientBrushes.front().Brush) G.GdipDeleteBrush(FGradientBrushes.front().Brush);
      FGradientBrushes.erase(FGradientBrushes.begin());
    }
    GpBrush* brush = CreateShadingBrush(pattern, nullptr, alpha);
    FGradientBrushes.push_back({&pattern, pattern.Ramp.data(), pattern.Ramp.size(), matrix, alpha, visible, brush});
    return brush;
  }

  // Glyph masks of the page (see PainterBackend.h): the painter's shared
  // store, else one of this back end's own.
  static constexpr int32_t kGlyphMaskSide = 160;
  std::shared_ptr<TGlyphMaskStore> FGlyphs;
  GpBrush* FGlyphBrush = nullptr;
  uint32_t FGlyphBrushARGB = 0;

  TGlyphMaskStore& Glyphs() {
    if (!FGlyphs) {
      FGlyphs = FPainter.SharedGlyphMasks() ? FPainter.SharedGlyphMasks() : std::make_shared<TGlyphMaskStore>();
      // The library's own function, which outlives this back end's binding.
      if (!FGlyphs->Delete && G.GdipDeleteGlyphMask) FGlyphs->Delete = G.GdipDeleteGlyphMask;
    }
    return *FGlyphs;
  }
  void ClearGlyphMasks() {
    // A shared store stays for the page's other bands.
    if (FGlyphs && FGlyphs != FPainter.SharedGlyphMasks()) FGlyphs->Clear();
    FGlyphs.reset();
    if (FGlyphBrush) G.GdipDeleteBrush(FGlyphBrush);
    FGlyphBrush = nullptr;
  }
  TGlyphMaskBytes GlyphMaskBytes() const override {
    return FGlyphs ? TGlyphMaskBytes{FGlyphs->Bytes, FGlyphs->Peak} : TGlyphMaskBytes{};
  }
  bool DrawsGlyphRuns() const override { return G.GdipCreateFontFromDC && G.GdipDrawDriverString; }
  GpFont* CreateGlyphRunFont(TDeviceContext& dc) override {
    GpFont* font = nullptr;
    if (!G.GdipCreateFontFromDC || G.GdipCreateFontFromDC(&dc, &font) != Ok) return nullptr;
    return font;
  }
  // One character in a solid brush of the fill colour and alpha; a pattern
  // fill is left to the outline.
  bool DrawGlyphRun(GpFont* font, uint16_t character, const TPDFMatrix& m) override {
    if (!font || !G.GdipDrawDriverString || !FGraphics) return false;
    TPattern* pattern = FPainter.GetFillPattern();
    if (pattern && pattern->Kind != 0) return false;
    GpBrush* brush = nullptr;
    if (G.GdipCreateSolidFill(FPainter.GetFillARGB(), &brush) != Ok) return false;
    GpMatrix* matrix = nullptr;
    GpStatus status = G.GdipCreateMatrix2(float(m.a), float(m.b), float(m.c), float(m.d), float(m.e),
                                          float(m.f), &matrix);
    if (status == Ok) {
      const GpPointF origin{0, 0};
      status = G.GdipDrawDriverString(FGraphics, &character, 1, font, brush, &origin,
                                      DriverStringOptionsCmapLookup, matrix);
      if (G.GdipDeleteMatrix) G.GdipDeleteMatrix(matrix);
    }
    G.GdipDeleteBrush(brush);
    return status == Ok;
  }
  // Glyph masks and soft-mask images are pixels: a page drawn into a
  // bitmap takes them, a recording, a vector target or a printer does not.
  bool DrawsPagePixels() const { return FOnPixels && !FPainter.Printing(); }
  bool HasGlyphMasks() const override { return G.GdipCreateGlyphMask != nullptr && DrawsPagePixels(); }
  bool TakesSoftMaskImages() const override { return DrawsPagePixels(); }
  void PaintGlyphMask(const GpGlyphMask* mask, int32_t x, int32_t y) {
    const uint32_t argb = FPainter.GetFillARGB();
    if (!FGlyphBrush || FGlyphBrushARGB != argb) {
      if (FGlyphBrush) G.GdipDeleteBrush(FGlyphBrush);
      FGlyphBrush = nullptr;
      if (G.GdipCreateSolidFill(argb, &FGlyphBrush) != Ok) return;
      FGlyphBrushARGB = argb;
    }
    G.GdipFillGlyphMask(FGraphics, FGlyphBrush, mask, x, y);
  }
  bool FillGlyphMask(const TPDFGlyphMaskKey& key, int32_t x, int32_t y) override {
    if (!G.GdipCreateGlyphMask) return false;
    TGlyphMaskStore& glyphs = Glyphs();
    auto it = glyphs.Masks.find(key);
    if (it == glyphs.Masks.end()) return false;
    PaintGlyphMask(it->second, x, y);
    return true;
  }
  bool AddGlyphMask(const TPDFGlyphMaskKey& key, const TPDFGenericShape& shape, int32_t x,
                    int32_t y) override {
    if (!G.GdipCreateGlyphMask) return false;
    // Every point the path takes, counted first: a glyph of 100,000 points
    // then takes its arrays once.
    size_t count = 0;
    shape.ForEachCommand([&](uint8_t kind, const double*) {
      count += kind == kShapeCurveTo || kind == kShapeQuadCurveTo ? 3 : kind == kShapeMoveTo || kind == kShapeLineTo;
    });
    std::vector<GpPointF> points;
    std::vector<uint8_t> types;
    points.reserve(count);
    types.reserve(count);
    double cx = 0, cy = 0;
    auto add = [&](uint8_t type, double px, double py) {
      points.push_back({float(px), float(py)});
      types.push_back(type);
      cx = px, cy = py;
    };
    bool outline = true;
    shape.ForEachCommand([&](uint8_t kind, const double* p) {
      switch (kind) {
        case kShapeMoveTo: add(PathPointTypeStart, p[0], p[1]); break;
        case kShapeLineTo: if (!points.empty()) add(PathPointTypeLine, p[0], p[1]); break;
        case kShapeCurveTo:
          if (points.empty()) break;
          add(PathPointTypeBezier, p[0], p[1]);
          add(PathPointTypeBezier, p[2], p[3]);
          add(PathPointTypeBezier, p[4], p[5]);
          break;
        case kShapeQuadCurveTo: {
          if (points.empty()) break;
          const double x0 = cx, y0 = cy;
          add(PathPointTypeBezier, x0 + 2.0 / 3 * (p[0] - x0), y0 + 2.0 / 3 * (p[1] - y0));
          add(PathPointTypeBezier, p[2] + 2.0 / 3 * (p[0] - p[2]), p[3] + 2.0 / 3 * (p[1] - p[3]));
          add(PathPointTypeBezier, p[2], p[3]);
          break;
        }
        case kShapeClosePath:
          if (!types.empty()) types.back() |= PathPointTypeCloseSubpath;
          break;
        default: outline = false;  // painting commands: not a plain outline
      }
    });
    if (!outline) return false;
    GpPath* path = nullptr;
    const int32_t mode = key.Rule == 1 ? FillModeWinding : FillModeAlternate;
    if (points.empty() ? G.GdipCreatePath(mode, &path) != Ok
                       : G.GdipCreatePath2(points.data(), types.data(), int32_t(points.size()), mode, &path) != Ok)
      return false;
    GpGlyphMask* mask = nullptr;
    const GpStatus st = G.GdipCreateGlyphMask(FGraphics, path, kGlyphMaskSide, &mask);
    G.GdipDeletePath(path);
    if (st != Ok || !mask) return false;
    int64_t bytes = 0;
    G.GdipGetGlyphMaskSize(mask, &bytes);
    // The map's node and the glyph's name count too.
    bytes += int64_t(sizeof(TPDFGlyphMaskKey) + 4 * sizeof(void*) + key.Glyph.capacity());
    const bool kept = Glyphs().Add(key, mask, bytes);
    PaintGlyphMask(mask, x, y);
    if (!kept) G.GdipDeleteGlyphMask(mask);
    return true;
  }

  void Fill() override { Paint(true, false); }
  void Stroke() override { Paint(false, true); }
  void FillAndStroke() override { Paint(true, true); }

  void EndPath() override {
    BuildPath();
    if (FPath && FPainter.ClipPending()) {
      // Applied also when the path reaches far out: the library cuts such
      // geometry to what it can hold, so the clip stays right.
      if (FPainter.GetSettings().ApplyClipping) IntersectClip();
      FCurrentClip = nullptr;
      FPainter.SetClipPending(false);
    }
    if (FPath) G.GdipDeletePath(FPath);
    FPath = nullptr;
  }

  void FillShading() override {
    GpRectF r;
    if (G.GdipGetVisibleClipBounds(FGraphics, &r) != Ok) return;
    if (FPath) G.GdipDeletePath(FPath);
    FPath = nullptr;
    FPoints.clear();
    FTypes.clear();
    if (G.GdipCreatePath(FillModeWinding, &FPath) != Ok) return;
    G.GdipAddPathLine(FPath, r.X, r.Y, r.X + r.Width, r.Y);
    G.GdipAddPathLine(FPath, r.X + r.Width, r.Y, r.X + r.Width, r.Y + r.Height);
    G.GdipAddPathLine(FPath, r.X + r.Width, r.Y + r.Height, r.X, r.Y + r.Height);
    G.GdipClosePathFigure(FPath);
    const bool pointArrays = PointArrays();
    FPainter.SetPointArrayPaths(false);  // the rectangle is built already
    FShadingOperator = true;
    Fill();
    FShadingOperator = false;
    FPainter.SetPointArrayPaths(pointArrays);
  }

  // Draws a loaded image through three points with the image quality.
  void DrawLoaded(GpImage* image, const GpPointF* pts, const GpImageAttributes* attributes,
                  int32_t sw, int32_t sh) {
    ApplyImageQuality();
    if (attributes)
      G.GdipDrawImagePointsRect(FGraphics, image, pts, 3, 0, 0, float(sw), float(sh), UnitPixel,
                                attributes, nullptr, nullptr);
    else
      G.GdipDrawImagePoints(FGraphics, image, pts, 3);
    ApplyPathQuality();
  }

  // Set while sh paints: a shading's Background is for pattern fills only.
  bool FShadingOperator = false;

  GpImage* Load(TStream& stream, bool icm = false) {
    stream.SetPosition(0);
    TImageBytesStreamAdapter adapter(stream);
    GpImage* image = nullptr;
    const GpStatus st = icm ? G.GdipLoadImageFromStreamICM(&adapter, &image)
                            : G.GdipLoadImageFromStream(&adapter, &image);
    return st == Ok ? image : nullptr;
  }

  void DrawImage(TStream& stream, double x0, double y0, double x1, double y1, double x2,
                 double y2) override {
    // Printers that take JPEG or PNG data directly are not driven from here;
    // every image is drawn through the library.
    GpImage* image = Load(stream);
    if (!image) return;
    const GpPointF pts[3] = {{float(x0), float(y0)}, {float(x1), float(y1)}, {float(x2), float(y2)}};
    DrawLoaded(image, pts, nullptr, 0, 0);
    G.GdipDisposeImage(image);
  }

  void DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1, double y1,
                           double x2, double y2) override {
    TMemoryStream stream;
    if (!graphic->SaveToStream(stream)) return;
    DrawImage(stream, x0, y0, x1, y1, x2, y2);
  }

  void DrawRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                  double x0, double y0, double x1, double y1, double x2, double y2,
                  bool colorKey, uint32_t lowKey, uint32_t highKey) override {
    if (raster.PixelFormat() != TPixelFormat::pf32bit || raster.Empty()) return;
    bool made = false;
    GpImage* image = WrapRaster(G, raster, wrapped, made);
    if (!image) return;
    const GpPointF pts[3] = {{float(x0), float(y0)}, {float(x1), float(y1)}, {float(x2), float(y2)}};
    GpImageAttributes* attributes = nullptr;
    const double alpha = std::clamp(FPainter.GetFillAlpha(), 0.0, 1.0);
    if ((colorKey || alpha < 1) && G.GdipCreateImageAttributes(&attributes) == Ok) {
      if (colorKey) G.GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeBitmap, 1, lowKey, highKey);
      if (alpha < 1) {
        // The fill alpha scales the picture's own.
        float matrix[25] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, float(alpha), 0, 0, 0, 0, 0, 1};
        G.GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, 1, matrix, nullptr, 0);
      }
    }
    DrawLoaded(image, pts, attributes, raster.Width(), raster.Height());
    if (attributes) G.GdipDisposeImageAttributes(attributes);
  }

  bool FillStencilRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped, double x0, double y0,
                         double x1, double y1, double x2, double y2) override {
    TPattern* pattern = FPainter.GetFillPattern();
    if (!G.GdipFillImageMask || !pattern) return false;
    if (raster.PixelFormat() != TPixelFormat::pf32bit || raster.Empty()) return false;
    bool made = false;
    GpImage* image = WrapRaster(G, raster, wrapped, made);
    if (!image) return false;
    bool kept = false;
    GpBrush* brush = PatternBrush(*pattern, FPainter.GetFillAlpha(), false, kept);
    if (!brush) return false;
    const GpPointF pts[3] = {{float(x0), float(y0)}, {float(x1), float(y1)}, {float(x2), float(y2)}};
    // The stencil is sampled as pictures are.
    ApplyImageQuality();
    const bool painted = G.GdipFillImageMask(FGraphics, brush, image, pts) == Ok;
    ApplyPathQuality();
    if (!kept) G.GdipDeleteBrush(brush);
    return painted;
  }

  void DrawJPEGRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped, const std::string& jpeg,
                      double x0, double y0, double x1, double y1, double x2, double y2) override {
    if (G.GdipSetImageJPEGData && raster.PixelFormat() == TPixelFormat::pf32bit && !raster.Empty()) {
      bool made = false;
      GpImage* image = WrapRaster(G, raster, wrapped, made);
      if (made) G.GdipSetImageJPEGData(image, jpeg.data(), jpeg.size());
    }
    DrawRaster(raster, wrapped, x0, y0, x1, y1, x2, y2, false, 0, 0);
  }

  void DrawBitmapRect(TBitmap& bitmap, double x, double y, double width,
                      double height) override {
    TMemoryStream stream;
    {
      TBitmapLock lock(bitmap);
      if (!bitmap.SaveToStream(stream)) return;
    }
    GpImage* image = Load(stream);
    if (!image) return;
    G.GdipDrawImageRect(FGraphics, image, float(x), float(y), float(width), float(height));
    G.GdipDisposeImage(image);
  }

  // A brush for the pattern (axial ramp or tiling cell) in device pixels; the
  // painter's current matrix maps the pattern's parent space to the device.
  // nullptr when the pattern gives none; the caller deletes it.
  GpBrush* CreateShadingBrush(TPattern& pattern, const GpRectF* area, double alpha) {
    TGdiPlusBinding& g = G;
    TPDFMatrix painterMatrix;
    FPainter.GetMatrix(painterMatrix);
    GpBrush* brush = nullptr;
    // Shadings and tiles are laid out in device pixels over the visible part
    // of the area, then painted as an unscaled texture.
    TPDFShadingArea box;
    auto visibleBox = [&]() {
      GpRectF r;
      if (g.GdipGetVisibleClipBounds(FGraphics, &r) != Ok) return false;
      double x0 = r.X, y0 = r.Y, x1 = double(r.X) + r.Width, y1 = double(r.Y) + r.Height;
      if (area) {
        x0 = std::max(x0, double(area->X));
        y0 = std::max(y0, double(area->Y));
        x1 = std::min(x1, double(area->X) + area->Width);
        y1 = std::min(y1, double(area->Y) + area->Height);
      }
      if (!(x1 > x0) || !(y1 > y0)) return false;
      box.Left = int32_t(std::floor(x0)) - 1;
      box.Top = int32_t(std::floor(y0)) - 1;
      box.Width = int32_t(std::ceil(x1)) + 1 - box.Left;
      box.Height = int32_t(std::ceil(y1)) + 1 - box.Top;
      return true;
    };
    auto deviceTexture = [&](TPixelBuffer& pixels) -> GpBrush* {
      if (alpha < 1) {
        // The fill's constant alpha, over premultiplied pixels.
        const uint32_t f = uint32_t(PDFRound(std::clamp(alpha, 0.0, 1.0) * 256));
        for (uint32_t& px : pixels)
          px = ((((px & 0xFF00FFu) * f) >> 8) & 0xFF00FFu) | ((((px >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u);
      }
      GpBrush* texture = nullptr;
      if (g.GdipCreateTextureFromPixels) {
        if (g.GdipCreateTextureFromPixels(pixels, box.Width, box.Height, &texture) != Ok) return nullptr;
      } else {
        GpBitmap* image = nullptr;
        if (g.GdipCreateBitmapFromScan0(box.Width, box.Height, box.Width * 4, PixelFormat32bppARGB,
                                        reinterpret_cast<uint8_t*>(pixels.data()), &image) != Ok)
          return nullptr;
        if (g.GdipCreateTexture2(image, WrapModeClamp, 0, 0, float(box.Width), float(box.Height), &texture) != Ok)
          texture = nullptr;
        g.GdipDisposeImage(image);
        if (!texture) return nullptr;
      }
      GpMatrix* gm = nullptr;
      if (g.GdipCreateMatrix2(1, 0, 0, 1, float(box.Left), float(box.Top), &gm) == Ok) {
        g.GdipSetTextureTransform(texture, gm);
        if (g.GdipDeleteMatrix) g.GdipDeleteMatrix(gm);
      }
      return texture;
    };
    if (pattern.Kind == TPattern::kKindShading) {
      if (!visibleBox()) return nullptr;
      TPDFMatrix m;
      ConcatMatrix(m, pattern.Matrix, painterMatrix);
      if (pattern.HasShadingBBox() && (pattern.ShadingType == 2 || pattern.ShadingType == 3)) {
        // Outside its BBox an axial or radial shading leaves its pixels 0,
        // and the texture paints nothing past its edges: the raster ends a
        // pixel beyond the BBox above, below and on the right, with the same
        // bytes, instead of covering the whole page. The left edge stays, as
        // each row is stepped along from it (and other types lay their
        // function's grid or measure their work from the area's corner).
        double minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (int i = 0; i < 4; ++i) {
          const TPDFPoint c = TransformByMatrix(m, {pattern.BBox[(i & 1) ? 2 : 0], pattern.BBox[(i & 2) ? 3 : 1]});
          minY = std::min(minY, c.y), maxX = std::max(maxX, c.x), maxY = std::max(maxY, c.y);
        }
        const double top = std::max(double(box.Top), std::floor(minY) - 1);
        const double right = std::min(double(box.Left) + box.Width, std::ceil(maxX) + 1);
        const double bottom = std::min(double(box.Top) + box.Height, std::ceil(maxY) + 1);
        if (right > box.Left && bottom > top) {
          box.Width = int32_t(right - box.Left);
          box.Height = int32_t(bottom - top);
          box.Top = int32_t(top);
        }
      }
      TPixelBuffer pixels;
      if (!RasterizeShading(pattern, m, box, !FShadingOperator, pixels)) return nullptr;
      return deviceTexture(pixels);
    }
    if (pattern.Kind == TPattern::kKindAxialRamp) {
      TPDFMatrix m;
      ConcatMatrix(m, pattern.Matrix, painterMatrix);
      const TPDFPoint p0 = TransformByMatrix(m, {pattern.Coords[0], pattern.Coords[1]});
      const TPDFPoint p1 = TransformByMatrix(m, {pattern.Coords[2], pattern.Coords[3]});
      const double dx = p1.x - p0.x, dy = p1.y - p0.y, len2 = dx * dx + dy * dy;
      if (pattern.Ramp.empty() || !(len2 > 1e-12) || !std::isfinite(len2)) return nullptr;
      const std::vector<TPDFRGBValue> ramp = pattern.RampForLength(std::sqrt(len2));
      const size_t n = ramp.size();
      // The brush spans the whole visible area along the axis, so that beyond
      // each end it paints the end colour (Extend) or nothing, never a repeat.
      double tmin = 0, tmax = 1;
      GpRectF r;
      if (g.GdipGetVisibleClipBounds(FGraphics, &r) == Ok) {
        const double cx[4] = {r.X, r.X + r.Width, r.X, r.X + r.Width};
        const double cy[4] = {r.Y, r.Y, r.Y + r.Height, r.Y + r.Height};
        for (int i = 0; i < 4; ++i) {
          const double t = ((cx[i] - p0.x) * dx + (cy[i] - p0.y) * dy) / len2;
          tmin = std::min(tmin, t);
          tmax = std::max(tmax, t);
        }
      }
      const double span = tmax - tmin;
      std::vector<uint32_t> colors;
      std::vector<float> positions;
      auto add = [&](double t, uint32_t c) {
        float pos = float(std::clamp((t - tmin) / span, 0.0, 1.0));
        if (!positions.empty()) pos = std::max(pos, positions.back());
        positions.push_back(pos);
        colors.push_back(c);
      };
      const uint32_t first = RampARGB(ramp.front(), alpha), last = RampARGB(ramp.back(), alpha);
      if (tmin < 0) {
        add(tmin, pattern.Extend[0] ? first : 0);
        if (!pattern.Extend[0]) add(0, 0);
      }
      if (n == 1) {
        add(0, first);
        add(1, first);
      } else {
        for (size_t i = 0; i < n; ++i) add(double(i) / double(n - 1), RampARGB(ramp[i], alpha));
      }
      if (tmax > 1) {
        if (!pattern.Extend[1]) add(1, 0);
        add(tmax, pattern.Extend[1] ? last : 0);
      }
      positions.front() = 0;
      positions.back() = 1;
      const GpPointF q0{float(p0.x + tmin * dx), float(p0.y + tmin * dy)};
      const GpPointF q1{float(p0.x + tmax * dx), float(p0.y + tmax * dy)};
      if (g.GdipCreateLineBrush(&q0, &q1, colors.front(), colors.back(), WrapModeTile, &brush) != Ok)
        return nullptr;
      if (colors.size() > 2)
        g.GdipSetLinePresetBlend(brush, colors.data(), positions.data(), int32_t(colors.size()));
      return brush;
    }
    if (pattern.Kind == TPattern::kKindTiling) {
      // A cell with alpha (the cells we draw) is laid out here; the library
      // would drop the alpha of a 32-bit BMP.
      const TBitmap* drawn = pattern.CellPixels.get();
      if (!drawn || drawn->Empty()) return nullptr;
      if (drawn->PixelFormat() == TPixelFormat::pf32bit) {
        if (!visibleBox()) return nullptr;
        TPDFMatrix toDevice;
        ConcatMatrix(toDevice, pattern.Matrix, painterMatrix);
        TPixelBuffer pixels;
        if (!RasterizeTilingCell(pattern, toDevice, box, pixels)) return nullptr;
        return deviceTexture(pixels);
      }
      // A cell without alpha goes through the library's texture brush, as
      // opaque 32-bit pixels.
      TBitmap opaque;
      if (!drawn->CopyAs(TPixelFormat::pf32bit, opaque)) return nullptr;
      for (int y = 0; y < opaque.Height(); ++y) {
        uint8_t* row = opaque.ScanLine(y);
        for (int x = 0; x < opaque.Width(); ++x) row[4 * x + 3] = 0xFF;
      }
      GpImage* tile = nullptr;
      if (g.GdipCreateBitmapFromScan0(opaque.Width(), opaque.Height(), int32_t(opaque.Stride()),
                                      PixelFormat32bppARGB, opaque.Bits(), &tile) != Ok)
        return nullptr;
      uint32_t w = 0, h = 0;
      g.GdipGetImageWidth(tile, &w);
      g.GdipGetImageHeight(tile, &h);
      if (g.GdipCreateTexture2(tile, WrapModeTile, 0, 0, float(w), float(h), &brush) == Ok) {
        const double cw = std::fabs(pattern.XStep), ch = std::fabs(pattern.YStep);
        if (cw > 0 && ch > 0 && w > 0 && h > 0) {
          const TPDFMatrix cell{cw / w, 0, 0, -ch / h, pattern.BBox[0], pattern.BBox[1] + ch};
          TPDFMatrix t;
          ConcatMatrix(t, cell, pattern.Matrix);
          ConcatMatrix(t, t, painterMatrix);
          GpMatrix* gm = nullptr;
          if (g.GdipCreateMatrix2(float(t.a), float(t.b), float(t.c), float(t.d), float(t.e),
                                  float(t.f), &gm) == Ok) {
            g.GdipSetTextureTransform(brush, gm);
            if (g.GdipDeleteMatrix) g.GdipDeleteMatrix(gm);
          }
        }
      } else {
        brush = nullptr;
      }
      g.GdipDisposeImage(tile);
      return brush;
    }
    return nullptr;
  }

  // q keeps the current clip as a region; Q makes it the clip again. Two
  // saves without a clip change in between share one region.
  void SaveState() override { FClipStack.push_back(CurrentClipRegion()); }
  void RestoreState() override {
    if (FClipStack.empty()) return;
    GpRegion* region = FClipStack.back();
    FClipStack.pop_back();
    if (!region || region == FCurrentClip) return;
    FCurrentClip = region;
    G.GdipSetClipRegion(FGraphics, region, CombineModeReplace);
  }
  GpRegion* CurrentClipRegion() {
    if (FPainter.ClipChanged()) {
      FPainter.SetClipChanged(false);
      GpRegion* region = nullptr;
      if (G.GdipCreateRegion(&region) == Ok) {
        G.GdipGetClip(FGraphics, region);
        FSavedRegions.push_back(region);
      }
      FCurrentClip = region;
    }
    return FCurrentClip;
  }

  void ApplyPathQuality() override {
    const TGDIPlusSettings& s = FPainter.GetSettings();
    if (s.PlainQuality)
      SetQuality(G, FGraphics, {2, 2, 2}, false, s);
    else if (s.AntiAlias)
      SetQuality(G, FGraphics, {4, 4, 4}, true, s);
    else
      SetQuality(G, FGraphics, {3, 5, 4}, true, s);
  }
  void ApplyImageQuality() override {
    const TGDIPlusSettings& s = FPainter.GetSettings();
    if (s.PlainQuality) return;
    if (s.HighQualityImages)
      SetQuality(G, FGraphics, {2, 6, 2}, true, s);
    else if (s.AntiAlias)
      SetQuality(G, FGraphics, {3, 5, 4}, true, s);
    else
      SetQuality(G, FGraphics, {2, 4, 2}, true, s);
  }

  bool GetClipBounds(double& x, double& y, double& width, double& height) override {
    GpRectF r;
    if (!FGraphics || G.GdipGetVisibleClipBounds(FGraphics, &r) != Ok) return false;
    x = r.X;
    y = r.Y;
    width = r.Width;
    height = r.Height;
    return true;
  }

  bool GetPathBounds(double& x, double& y, double& width, double& height) override {
    if (PointArrays()) BuildPath();
    GpRectF r;
    if (!FPath || G.GdipGetPathWorldBounds(FPath, &r, nullptr, nullptr) != Ok) return false;
    const double w = FPainter.GetLineWidth();
    x = r.X - w;
    y = r.Y - w;
    width = r.Width + 2 * w;
    height = r.Height + 2 * w;
    return true;
  }

  void DrawImageStream(TStream& stream, int32_t frame, double x, double y, double width,
                       double height, bool useColorManagement) override {
    GpImage* image = Load(stream, useColorManagement);
    if (!image) return;
    if (frame <= 1 || G.SelectPageFrame(image, frame) == Ok)
      G.GdipDrawImageRect(FGraphics, image, float(x), float(y), float(width), float(height));
    G.GdipDisposeImage(image);
  }

  void DrawImageColorKey(TStream& stream, int32_t sourceWidth, double x0, double y0, double x1,
                         double y1, double x2, double y2, int32_t sourceHeight, uint32_t lowKey,
                         uint32_t highKey) override {
    GpImage* image = Load(stream);
    if (!image) return;
    GpImageAttributes* attributes = nullptr;
    if (G.GdipCreateImageAttributes(&attributes) == Ok) {
      G.GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeBitmap, 1, lowKey, highKey);
      const GpPointF pts[3] = {{float(x0), float(y0)}, {float(x1), float(y1)}, {float(x2), float(y2)}};
      DrawLoaded(image, pts, attributes, sourceWidth, sourceHeight);
      G.GdipDisposeImageAttributes(attributes);
    }
    G.GdipDisposeImage(image);
  }
};

}  // namespace

void TPagePainter::Begin(const TGdiPlusStart& target) {
  TCanvas& canvas = target.Canvas;
  const TGDIPlusSettings& settings = target.Settings;
  FSettings = settings;
  FGDIPlusToken = 0;
  FGDIPlusStarted = false;
  FBackend.reset();
  ReleaseGDIPlus();
  FGDIPlus = std::make_unique<TGdiPlusBinding>();
  FTargetCanvas = &canvas;
  FMode = kPainterGDIPlus;
  FMetafileTarget = target.Recording != nullptr;
  FSharedGlyphMasks = target.GlyphMasks;

  TGdiPlusBinding& g = *FGDIPlus;
  int32_t status = g.LoadLibrary(GDIPlusLibraryName(settings), settings.ReuseLoadedModule);
  if (status == kGDIPlusNoLibrary)
    status = g.LoadLibrary(ExecutableFolder() + kDefaultGDIPlusLibrary, settings.ReuseLoadedModule);
  if (status != kGDIPlusReady) return FallBackToGDI(canvas);

  const uint8_t policy = GDIPlusStartupPolicy(settings);
  bool start = policy == 0 ? false : policy == 1 ? !g.ModuleNotOwned() : true;
  if (!start) {
    // Somebody in the process may have started it: an encoder list tells.
    CLSID probe;
    if (!g.GetEncoderClsid(u"image/bmp", probe)) start = true;
  }
  if (start) {
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.SuppressBackgroundThread = settings.SuppressBackgroundThread;
    input.SuppressExternalCodecs = 0;
    GdiplusStartupOutput output;
    if (g.GdiplusStartup(&FGDIPlusToken, &input, &output) != Ok) return FallBackToGDI(canvas);
    FGDIPlusStarted = true;
    if (settings.SuppressBackgroundThread) {
      FNotificationUnhook = output.NotificationUnhook;
      if (!output.NotificationHook || output.NotificationHook(&FHookToken) != Ok) {
        FNotificationUnhook = nullptr;
        return FallBackToGDI(canvas);
      }
    }
  }

  GpGraphics* graphics = nullptr;
  GpImage* recording = nullptr;
  GpStatus st = GenericError;
  TDeviceContext& dc = canvas.Handle();
  const bool onPixels = !FMetafileTarget && !dc.IsVector() && !dc.Recorder();
  if (FMetafileTarget) {
    // An EMF+ recording: the graphics draw into the metafile, which is
    // written to the stream when the painter ends.
    GpMetafile* metafile = nullptr;
    TImageBytesStreamAdapter adapter(*target.Recording);
    const GpRectF frame{0, 0, float(target.Width), float(target.Height)};
    st = g.GdipRecordMetafileStream(&adapter, &canvas.Handle(), EmfTypeEmfPlusOnly, &frame,
                                    MetafileFrameUnitPixel, nullptr, &metafile);
    if (st == Ok) {
      st = g.GdipGetImageGraphicsContext(metafile, &graphics);
      if (st == Ok) recording = metafile;
      else g.GdipDisposeImage(metafile);
    }
  } else {
    st = g.GdipCreateFromHDC(&canvas.Handle(), &graphics);
  }
  if (st != Ok) return FallBackToGDI(canvas);
  FBackend = std::make_unique<TGDIPlusBackend>(*this, g, graphics, recording, onPixels);
  ApplyPathQuality();
  g.GdipSetPageUnit(graphics, UnitPixel);
}

bool TPagePainter::EndRecording() {
  const std::optional<bool> written = FBackend ? FBackend->EndRecording() : std::nullopt;
  if (!written) return false;
  FBackend.reset();
  return *written;
}

void TPagePainter::FallBackToGDI(TCanvas& canvas) {
  FBackend.reset();
  ReleaseGDIPlus();
  Begin(TGdiStart{canvas});
}

void TPagePainter::ReleaseGDIPlus() {
  if (!FGDIPlus) return;
  if (FGDIPlusStarted && FGDIPlus->GdiplusShutdown) {
    if (FNotificationUnhook) FNotificationUnhook(FHookToken);
    FGDIPlus->GdiplusShutdown(FGDIPlusToken);
  }
  FNotificationUnhook = nullptr;
  FHookToken = 0;
  FGDIPlusStarted = false;
  FGDIPlusToken = 0;
  FGDIPlus.reset();
}

void TPagePainter::InitImageEncoder() {
  if (FGDIPlus) return;
  FGDIPlus = std::make_unique<TGdiPlusBinding>();
  bool ok = FGDIPlus->LoadLibrary(kDefaultGDIPlusLibrary, true) == kGDIPlusReady;
  if (ok) {
    GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.SuppressBackgroundThread = 0;
    ok = FGDIPlus->GdiplusStartup(&FGDIPlusToken, &input, nullptr) == Ok;
    FGDIPlusStarted = ok;
  }
  CLSID bmp;
  if (ok) ok = FGDIPlus->GetEncoderClsid(u"image/bmp", bmp);
  if (!ok) ReleaseGDIPlus();
}

void TPagePainter::ApplyPathQuality() {
  if (FBackend) FBackend->ApplyPathQuality();
}

void TPagePainter::ApplyImageQuality() {
  if (FBackend) FBackend->ApplyImageQuality();
}

bool TPagePainter::GetClipBounds(double& x, double& y, double& width, double& height) {
  return FBackend && FBackend->GetClipBounds(x, y, width, height);
}

bool TPagePainter::GetPathBounds(double& x, double& y, double& width, double& height) {
  return FBackend && FBackend->GetPathBounds(x, y, width, height);
}

void TPagePainter::DrawImageStream(TStream& stream, int32_t frame, double x, double y,
                                   double width, double height, bool useColorManagement) {
  if (FBackend) FBackend->DrawImageStream(stream, frame, x, y, width, height, useColorManagement);
}

void TPagePainter::DrawImageColorKey(TStream& stream, int32_t sourceWidth, double x0, double y0,
                                     double x1, double y1, double x2, double y2,
                                     int32_t sourceHeight, uint32_t lowKey, uint32_t highKey) {
  if (FBackend)
    FBackend->DrawImageColorKey(stream, sourceWidth, x0, y0, x1, y1, x2, y2, sourceHeight, lowKey,
                                highKey);
}
