// The painter's cairo back end: paths, fills, strokes, clips, blend modes,
// axial ramps, shadings and images through a cairo library loaded at run
// time, drawn into a 32-bit copy of the target bitmap's pixels that goes back
// to the bitmap when the page is finished.
#include <algorithm>
#include <cmath>

#include "core/PDFTextConvert.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/CairoBinding.h"
#include "render/PDFShadingRaster.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"

namespace {

class TCairoBackend final : public TPainterBackend {
 public:
  TCairoBackend(TPagePainter& painter, TCairoDLL& cairo) : TPainterBackend(painter), C(cairo) {}

  // A form with a group is drawn on a layer of its own.
  bool LayersFormGroups() const override { return true; }

  void BeginPath() override {
    if (cairo_t* cr = Context()) {
      C.cairo_set_fill_rule(cr, FPainter.GetFillRule() == 1 ? kCairoFillRuleWinding : kCairoFillRuleEvenOdd);
      C.cairo_new_path(cr);
    }
    if (cairo_t* m = MaskContext()) C.cairo_new_path(m);
  }
  void MoveTo(double x, double y) override {
    ForEachPathContext([&](cairo_t* cr) { C.cairo_move_to(cr, x, y); });
  }
  void LineTo(double x, double y) override {
    ForEachPathContext([&](cairo_t* cr) { C.cairo_line_to(cr, x, y); });
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    ForEachPathContext([&](cairo_t* cr) { C.cairo_curve_to(cr, x1, y1, x2, y2, x3, y3); });
  }
  void ClosePath() override {
    ForEachPathContext([&](cairo_t* cr) { C.cairo_close_path(cr); });
  }
  bool AveragesShrunkRasters() const override { return true; }
  bool BlendsNonSeparableModes() const override { return true; }
  void FillRuleChanged() override {
    cairo_t* cr = Context();
    const uint8_t rule = FPainter.GetFillRule();
    if (cr && (rule == 1 || rule == 2))
      C.cairo_set_fill_rule(cr, rule == 1 ? kCairoFillRuleWinding : kCairoFillRuleEvenOdd);
  }

  void Fill() override {
    cairo_t* cr = Context();
    if (!cr) return;
    if (cairo_t* m = MaskContext()) {
      // Knockout: the shape's coverage goes to the mask, and what the group
      // drew so far reaches the page through it before the shape is filled.
      C.cairo_set_source_rgba(m, 0, 0, 0, 1);
      C.cairo_fill(m);
      C.cairo_set_operator(cr, kCairoOperatorOver);
      C.cairo_set_source_surface(cr, FPainter.GetCairoGroupSurface(), 0, 0);
      C.cairo_mask_surface(cr, FPainter.GetCairoMaskSurface(), 0, 0);
      C.cairo_set_source_rgba(m, 0, 0, 0, 0);
      C.cairo_set_operator(m, kCairoOperatorSource);
      C.cairo_paint(m);
    }
    C.cairo_set_operator(cr, TCairoDLL::BlendModeToOperator(FPainter.GetBlendMode()));
    SetSource(cr, false);
    if (FPainter.ClipPending()) {
      C.cairo_fill_preserve(cr);
      C.cairo_clip(cr);
      FPainter.SetClipPending(false);
    } else if (C.cairo_status(cr) == kCairoStatusSuccess) {
      C.cairo_fill(cr);
    }
  }

  void Stroke() override {
    cairo_t* cr = Context();
    if (!cr) return;
    // A stroke after a blended fill must not keep the fill's operator.
    C.cairo_set_operator(cr, TCairoDLL::BlendModeToOperator(FPainter.GetBlendMode()));
    StrokeCurrentPath(cr);
  }

  void FillAndStroke() override {
    cairo_t* cr = Context();
    if (!cr) return;
    C.cairo_set_operator(cr, TCairoDLL::BlendModeToOperator(FPainter.GetBlendMode()));
    SetSource(cr, false);
    C.cairo_fill_preserve(cr);
    StrokeCurrentPath(cr);
  }

  // sh: the clip's extent filled with the shading.
  void FillShading() override {
    cairo_t* cr = Context();
    if (!cr) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    C.cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    ForEachPathContext([&](cairo_t* c) {
      C.cairo_new_path(c);
      C.cairo_move_to(c, x1, y1);
      C.cairo_line_to(c, x2, y1);
      C.cairo_line_to(c, x2, y2);
      C.cairo_line_to(c, x1, y2);
      C.cairo_close_path(c);
    });
    FShadingOperator = true;
    Fill();
    FShadingOperator = false;
  }

  void EndPath() override {
    cairo_t* cr = Context();
    if (!cr) return;
    if (FPainter.ClipPending()) {
      C.cairo_clip(cr);
      FPainter.SetClipPending(false);
    } else {
      C.cairo_new_path(cr);
    }
  }
  void SaveState() override {
    if (cairo_t* cr = Context()) C.cairo_save(cr);
  }
  void RestoreState() override {
    if (cairo_t* cr = Context()) C.cairo_restore(cr);
  }

  // An encoded picture (BMP, PNG, or what the image library reads) through
  // the three points, with its alpha.
  void DrawImage(TStream& stream, double x0, double y0, double x1, double y1, double x2, double y2) override {
    stream.SetPosition(0);
    const std::unique_ptr<TBitmap> picture = FPainter.LoadBitmapFromStream(stream);
    if (!picture || picture->Empty()) return;
    TBitmap raster;
    if (!picture->CopyAs(TPixelFormat::pf32bit, raster)) return;
    // Straight alpha, where the picture has any, to cairo's premultiplied.
    bool alpha = false;
    if (picture->PixelFormat() == TPixelFormat::pf32bit)
      for (int y = 0; y < raster.Height() && !alpha; ++y)
        for (int x = 0; x < raster.Width() && !alpha; ++x) alpha = raster.ScanLine(y)[4 * x + 3] != 0;
    for (int y = 0; y < raster.Height(); ++y) {
      uint8_t* p = raster.ScanLine(y);
      for (int x = 0; x < raster.Width(); ++x, p += 4) {
        const uint32_t a = alpha ? p[3] : 255;
        for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * a + 127) / 255);
        p[3] = uint8_t(a);
      }
    }
    std::unique_ptr<TRasterHandle> none;
    DrawRaster(raster, none, x0, y0, x1, y1, x2, y2, false, 0, 0);
  }
  // A decoder's raster (premultiplied, 32 bits) as it is; another picture
  // through its file.
  void DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1, double y1, double x2,
                           double y2) override {
    if (!graphic) return;
    if (auto* raster = dynamic_cast<TBitmap*>(graphic); raster && raster->PixelFormat() == TPixelFormat::pf32bit) {
      std::unique_ptr<TRasterHandle> none;
      return DrawRaster(*raster, none, x0, y0, x1, y1, x2, y2, false, 0, 0);
    }
    TMemoryStream stream;
    if (graphic->SaveToStream(stream)) DrawImage(stream, x0, y0, x1, y1, x2, y2);
  }

  void DrawRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped, double x0, double y0, double x1,
                  double y1, double x2, double y2, bool colorKey, uint32_t lowKey, uint32_t highKey) override {
    cairo_t* cr = Context();
    // The raster's rows are premultiplied ARGB, which is cairo's ARGB32.
    if (!cr || raster.PixelFormat() != TPixelFormat::pf32bit || raster.Empty()) return;
    if (colorKey) {
      // Pixels whose red, green and blue each lie between the keys' are left
      // out, in a copy: the raster is kept for later draws.
      TBitmap keyed;
      if (!raster.CopyAs(TPixelFormat::pf32bit, keyed)) return;
      auto inside = [&](uint32_t c, int shift) {
        return c >= ((lowKey >> shift) & 0xFF) && c <= ((highKey >> shift) & 0xFF);
      };
      for (int y = 0; y < keyed.Height(); ++y) {
        uint8_t* p = keyed.ScanLine(y);
        for (int x = 0; x < keyed.Width(); ++x, p += 4)
          if (inside(p[2], 16) && inside(p[1], 8) && inside(p[0], 0)) p[0] = p[1] = p[2] = p[3] = 0;
      }
      std::unique_ptr<TRasterHandle> none;
      return DrawRaster(keyed, none, x0, y0, x1, y1, x2, y2, false, 0, 0);
    }
    cairo_surface_t* image = C.cairo_image_surface_create_for_data(
        raster.Bits(), kCairoFormatARGB32, raster.Width(), raster.Height(), int32_t(raster.Stride()));
    if (!image) return;
    if (C.cairo_surface_status(image) == kCairoStatusSuccess) {
      const double w = raster.Width(), h = raster.Height();
      const TCairoMatrix m{(x1 - x0) / w, (y1 - y0) / w, (x2 - x0) / h, (y2 - y0) / h, x0, y0};
      C.cairo_save(cr);
      C.cairo_transform(cr, &m);
      C.cairo_set_operator(cr, TCairoDLL::BlendModeToOperator(FPainter.GetBlendMode()));
      C.cairo_set_source_surface(cr, image, 0, 0);
      C.cairo_new_path(cr);
      C.cairo_rectangle(cr, 0, 0, w, h);
      const double alpha = std::clamp(FPainter.GetFillAlpha(), 0.0, 1.0);
      if (alpha < 1 && C.cairo_paint_with_alpha) {
        // The fill alpha scales the picture's own.
        C.cairo_clip(cr);
        C.cairo_paint_with_alpha(cr, alpha);
      } else {
        C.cairo_fill(cr);
      }
      C.cairo_restore(cr);
    }
    C.cairo_surface_destroy(image);
  }

 private:
  TCairoDLL& C;

  cairo_t* Context() const { return FPainter.GetCairoContext(); }
  cairo_t* MaskContext() const { return FPainter.CairoMaskActive() ? FPainter.GetCairoMaskContext() : nullptr; }

  template <typename F>
  void ForEachPathContext(F call) {
    if (cairo_t* cr = Context()) call(cr);
    if (cairo_t* m = MaskContext()) call(m);
  }

  // Set while sh paints: a shading's Background is for pattern fills only.
  bool FShadingOperator = false;
  // The pixels of the shading or tiling source last made; cairo reads them
  // while that source is current.
  std::vector<uint32_t> FShadingPixels;

  void SetSource(cairo_t* cr, bool stroke) {
    TPattern* pattern = stroke ? FPainter.GetStrokePattern() : FPainter.GetFillPattern();
    if (pattern && (pattern->Kind == TPattern::kKindShading || pattern->Kind == TPattern::kKindTiling)) {
      SetDevicePixelsSource(cr, *pattern, stroke ? FPainter.GetStrokeAlpha() : FPainter.GetFillAlpha());
      return;
    }
    if (pattern && pattern->Kind != TPattern::kKindNone) {
      FPainter.SetCairoPatternSource(*pattern);
      return;
    }
    const uint32_t c = stroke ? FPainter.GetStrokeColor() : FPainter.GetFillColor();
    C.cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                            std::clamp(stroke ? FPainter.GetStrokeAlpha() : FPainter.GetFillAlpha(), 0.0, 1.0));
  }

  // Shadings described in full (Kind kKindShading) and tiling cells, laid
  // out by our own rasteriser over the clip's extent in device pixels and set
  // there as the source; where they cannot be laid out, nothing is painted (a
  // transparent source).
  void SetDevicePixelsSource(cairo_t* cr, TPattern& pattern, double alpha) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    C.cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    std::vector<uint32_t> pixels;
    TPDFShadingArea box;
    if (std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) && x2 > x1 && y2 > y1) {
      box.Left = int32_t(std::floor(x1)) - 1;
      box.Top = int32_t(std::floor(y1)) - 1;
      box.Width = int32_t(std::ceil(x2)) + 1 - box.Left;
      box.Height = int32_t(std::ceil(y2)) + 1 - box.Top;
      TPDFMatrix painterMatrix, toDevice;
      FPainter.GetMatrix(painterMatrix);
      ConcatMatrix(toDevice, pattern.Matrix, painterMatrix);
      const bool laid = pattern.Kind == TPattern::kKindTiling
                            ? RasterizeTilingCell(pattern, toDevice, box, pixels)
                            : RasterizeShading(pattern, toDevice, box, !FShadingOperator, pixels);
      if (!laid) pixels.clear();
    }
    cairo_surface_t* image = nullptr;
    if (!pixels.empty()) {
      if (alpha < 1) {
        // The constant alpha, over premultiplied pixels.
        const uint32_t f = uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
        for (uint32_t& px : pixels)
          px = ((((px & 0xFF00FFu) * f) >> 8) & 0xFF00FFu) | ((((px >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u);
      }
      image = C.cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                    kCairoFormatARGB32, box.Width, box.Height, box.Width * 4);
    }
    if (image && C.cairo_surface_status(image) == kCairoStatusSuccess) {
      C.cairo_set_source_surface(cr, image, box.Left, box.Top);
    } else {
      C.cairo_set_source_rgba(cr, 0, 0, 0, 0);
      pixels.clear();
    }
    if (image) C.cairo_surface_destroy(image);
    // The source made before is let go above: its pixels may go now.
    FShadingPixels.swap(pixels);
  }

  // The stroke source, width, caps, joins, miter limit and dashes, then the
  // stroke (or the clip the path is to become).
  void StrokeCurrentPath(cairo_t* cr) {
    SetSource(cr, true);
    const double width = FPainter.GetLineWidth();
    C.cairo_set_line_width(cr, width);
    const int32_t cap = FPainter.GetLineCap(), join = FPainter.GetLineJoin();
    if (cap >= 0 && cap <= 2) C.cairo_set_line_cap(cr, cap);  // butt, round, square in both
    if (join >= 0 && join <= 2) C.cairo_set_line_join(cr, join);  // miter, round, bevel
    if (FPainter.GetMiterLimit() >= 1) C.cairo_set_miter_limit(cr, FPainter.GetMiterLimit());
    // The dash lengths arrive as multiples of the line width.
    std::vector<double> dashes;
    double total = 0;
    bool valid = width > 0;
    for (float d : FPainter.GetGDIPlusDash()) {
      dashes.push_back(double(d) * width);
      total += dashes.back();
      valid = valid && std::isfinite(dashes.back()) && dashes.back() >= 0;
    }
    // cairo puts a context whose dashes are all zero in an error state.
    if (valid && total > 0)
      C.cairo_set_dash(cr, dashes.data(), int32_t(dashes.size()), FPainter.GetGDIPlusDashOffset() * width);
    else
      C.cairo_set_dash(cr, nullptr, 0, 0);
    if (FPainter.ClipPending()) {
      C.cairo_stroke_preserve(cr);
      C.cairo_clip(cr);
      FPainter.SetClipPending(false);
    } else {
      C.cairo_stroke(cr);
    }
  }
};

// Pixels between the target bitmap and cairo's RGB24 (B, G, R, unused).
void CopyToCairo(const TBitmap& bitmap, uint8_t* pixels, size_t stride) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* out = pixels + size_t(y) * stride;
    const uint8_t* in = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, out += 4) {
      if (bitmap.PixelFormat() == TPixelFormat::pf24bit) {
        out[0] = in[3 * x], out[1] = in[3 * x + 1], out[2] = in[3 * x + 2];
      } else if (bitmap.PixelFormat() == TPixelFormat::pf32bit) {
        out[0] = in[4 * x], out[1] = in[4 * x + 1], out[2] = in[4 * x + 2];
      } else {
        const uint32_t c = bitmap.GetPixel(x, y);
        out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c);
      }
      out[3] = 255;
    }
  }
}

void CopyFromCairo(const uint8_t* pixels, size_t stride, TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* in = pixels + size_t(y) * stride;
    uint8_t* out = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, in += 4) {
      if (bitmap.PixelFormat() == TPixelFormat::pf24bit) {
        out[3 * x] = in[0], out[3 * x + 1] = in[1], out[3 * x + 2] = in[2];
      } else if (bitmap.PixelFormat() == TPixelFormat::pf32bit) {
        out[4 * x] = in[0], out[4 * x + 1] = in[1], out[4 * x + 2] = in[2], out[4 * x + 3] = 255;
      } else {
        bitmap.SetPixel(x, y, uint32_t(in[2]) | uint32_t(in[1]) << 8 | uint32_t(in[0]) << 16);
      }
    }
  }
}

}  // namespace

void TPagePainter::StartCairo(TBitmap& target, const std::u16string& libraryPath, bool paintWhite) {
  auto binding = std::make_unique<TCairoDLL>();
  if (target.Empty() || !binding->LoadLibrary(WideToUTF8(libraryPath))) return;
  const TCairoDLL& c = *binding;
  const size_t stride = size_t(target.Width()) * 4;
  // A 32-bit target is cairo's RGB24 as it is: drawn in place.
  const bool inPlace = target.PixelFormat() == TPixelFormat::pf32bit && target.Stride() == stride;
  std::vector<uint8_t> pixels;
  if (!inPlace) {
    try {
      pixels.resize(stride * size_t(target.Height()));
    } catch (const std::bad_alloc&) {
      return;
    }
    CopyToCairo(target, pixels.data(), stride);
  }
  cairo_surface_t* surface = c.cairo_image_surface_create_for_data(
      inPlace ? target.Bits() : pixels.data(), kCairoFormatRGB24, target.Width(), target.Height(), int32_t(stride));
  if (!surface) return;
  cairo_t* context = c.cairo_create(surface);
  if (c.cairo_surface_status(surface) != kCairoStatusSuccess || !context ||
      c.cairo_status(context) != kCairoStatusSuccess) {
    if (context) c.cairo_destroy(context);
    c.cairo_surface_destroy(surface);
    return;
  }
  if (paintWhite) {
    c.cairo_set_source_rgba(context, 1, 1, 1, 1);
    c.cairo_paint(context);
  }
  FCairoPixels = std::move(pixels);
  FCairoTarget = &target;
  TCairoDLL& bound = *binding;
  AttachCairo(std::move(binding), surface, context);
  InstallBackend(kPainterCairo, std::make_unique<TCairoBackend>(*this, bound));
}

void TPagePainter::FinishCairo() {
  if (FMode != kPainterCairo || !FCairo || !FCairoStartSurface || !FCairoTarget) return;
  FCairo->cairo_surface_flush(FCairoStartSurface);
  if (!FCairoPixels.empty()) CopyFromCairo(FCairoPixels.data(), size_t(FCairoTarget->Width()) * 4, *FCairoTarget);
}

void TPagePainter::SetCairoPatternSource(TPattern& pattern) {
  if (!FCairo || !FCairoContext || pattern.Kind != TPattern::kKindAxialRamp || pattern.Ramp.empty()) return;
  const TCairoDLL& c = *FCairo;
  cairo_pattern_t* linear =
      c.cairo_pattern_create_linear(pattern.Coords[0], pattern.Coords[1], pattern.Coords[2], pattern.Coords[3]);
  if (!linear) return;
  // No more stops than the axis has device pixels.
  const TPDFPoint p0 = TransformByMatrix(FMatrix, {pattern.Coords[0], pattern.Coords[1]});
  const TPDFPoint p1 = TransformByMatrix(FMatrix, {pattern.Coords[2], pattern.Coords[3]});
  const std::vector<TPDFRGBValue> ramp = pattern.RampForLength(std::hypot(p1.x - p0.x, p1.y - p0.y));
  const size_t n = ramp.size();
  for (size_t i = 0; i < n; ++i)
    c.cairo_pattern_add_color_stop_rgb(linear, n > 1 ? double(i) / double(n - 1) : 0.0, ramp[i].R, ramp[i].G,
                                       ramp[i].B);
  // The pattern's coordinates are those that its matrix and the current
  // matrix map to the device; cairo wants the way back.
  TPDFMatrix toDevice;
  ConcatMatrix(toDevice, pattern.Matrix, FMatrix);
  TCairoMatrix m{toDevice.a, toDevice.b, toDevice.c, toDevice.d, toDevice.e, toDevice.f};
  if (c.cairo_matrix_invert(&m) == kCairoStatusSuccess) c.cairo_pattern_set_matrix(linear, &m);
  c.cairo_pattern_set_extend(linear, pattern.Extend[0] ? kCairoExtendPad : kCairoExtendNone);
  c.cairo_set_source(FCairoContext, linear);
  c.cairo_pattern_destroy(linear);
}
