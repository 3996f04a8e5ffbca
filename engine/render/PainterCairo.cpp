// SPDX-License-Identifier: Apache-2.0
// The painter's cairo back end: paths, fills, strokes, clips, blend modes,
// axial ramps, shadings and images through a cairo library loaded at run
// time, drawn into a 32-bit copy of the target bitmap's pixels that goes back
// to the bitmap when the page is finished.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <cairo.h>

#include "core/TextConversion.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/CairoBinding.h"
#include "render/CairoWrittenSources.h"
#include "render/CairoGlyphFonts.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"
#include "render/ShadingRaster.h"
#include "render/SvgPictures.h"

namespace {

// The key under which a surface keeps the pixels it was made over.
const int kOwnedPixelsKey = 0;

template <typename TBuffer>
void DeleteOwnedPixels(void* buffer) {
  delete static_cast<TBuffer*>(buffer);
}

// A cairo image surface over pixels that it takes from the caller: they go
// with the surface's last reference. A vector surface keeps a reference to
// every source and mask until it is finished, long after the draw that used
// them; pixels the back end kept would be gone (or reused) by then.
template <typename TBuffer>
cairo_surface_t* SurfaceOwningPixels(const TCairoDLL& c, TBuffer&& pixels, int32_t format, int32_t width,
                                     int32_t height, int32_t stride) {
  auto owned = std::make_unique<TBuffer>(std::move(pixels));
  cairo_surface_t* surface = c.cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(owned->data()),
                                                                   format, width, height, stride);
  if (!surface) return nullptr;
  if (c.cairo_surface_status(surface) != kCairoStatusSuccess ||
      c.cairo_surface_set_user_data(surface, &kOwnedPixelsKey, owned.get(), DeleteOwnedPixels<TBuffer>) !=
          kCairoStatusSuccess) {
    c.cairo_surface_destroy(surface);
    return nullptr;
  }
  owned.release();
  return surface;
}

// Whether a sample drawn through m is wider and taller than a unit of the
// surface (a point of an SVG surface).
bool EnlargedOnSurface(cairo_t* cr, const TCairoMatrix& m) {
  double ax = m.xx, ay = m.yx, bx = m.xy, by = m.yy;
  cairo_user_to_device_distance(cr, &ax, &ay);
  cairo_user_to_device_distance(cr, &bx, &by);
  // The device's pixels to the surface's units.
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
  return std::hypot(ax * sx, ay * sy) > 1 && std::hypot(bx * sx, by * sy) > 1;
}

// The picture's PNG, as cairo's SVG surface would write it, with the mark
// of sharp pixels, given to cairo to write instead. Only SVG surfaces take
// it, and they link cairo itself.
void MarkSharpPicture(cairo_surface_t* image) {
  std::string png;
  auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  if (cairo_surface_write_to_png_stream(image, append, &png) != CAIRO_STATUS_SUCCESS) return;
  auto* marked = new std::string(MarkSharpPixels(png));
  if (cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_PNG, reinterpret_cast<const unsigned char*>(marked->data()),
                                  marked->size(), [](void* p) { delete static_cast<std::string*>(p); },
                                  marked) != CAIRO_STATUS_SUCCESS)
    delete marked;
}

class TCairoBackend final : public TPainterBackend {
 public:
  TCairoBackend(TPagePainter& painter, TCairoDLL& cairo, bool vector = false, bool marksSharpPictures = false,
                double shadingScale = 1)
      : TPainterBackend(painter),
        C(cairo),
        FVector(vector),
        FMarksSharpPictures(marksSharpPictures),
        FShadingScale(std::isfinite(shadingScale) && shadingScale > 0 ? std::min(shadingScale, 1.0) : 1) {}

  // A form with a group is drawn on a layer of its own.
  bool LayersFormGroups() const override { return true; }

  // Building a path and choosing its fill rule leave held glyphs held: they
  // neither paint nor change how glyphs are drawn.
  void BeginPath() override {
    if (cairo_t* cr = FPainter.GetCairoContext()) {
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
  // On a vector surface pictures keep their own samples.
  bool AveragesShrunkRasters() const override { return !FVector; }

  // Plainly filled text on a vector surface: a glyph of a font of the
  // output, with its text. Under a soft mask or a knockout group, or filled
  // with a pattern, it is a path as on bitmaps. A glyph without an outline
  // only carries its text.
  bool ShowTextGlyph(const TPDFTextGlyph& glyph) override {
    cairo_t* cr = FPainter.GetCairoContext();
    if (!FVector || !cr || MaskContext() || FMaskSurface) return false;
    // In a knockout group's layer a glyph that does not cover what the group
    // drew under it is a path, which takes that out.
    if (FPainter.CairoKnockoutLayerPainted() && !CoversItsShape(TDrawing::Fill)) return false;
    FPainter.MarkCairoKnockoutLayerPainted();
    if (glyph.Outline) {
      const TPattern* pattern = FPainter.GetFillPattern();
      if (pattern && pattern->Kind != TPattern::kKindNone) return false;
    }
    // What is seen (the clip in force) and the area (the surface's extent).
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
    C.cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    C.cairo_save(cr);
    C.cairo_reset_clip(cr);
    C.cairo_clip_extents(cr, &ax1, &ay1, &ax2, &ay2);
    C.cairo_restore(cr);
    // The glyph's text belongs to the area when its cell does: the line from
    // its origin along its advance, as readers take text from an area, also
    // where a clip hides the glyph (as it stays in the page's text). A line
    // on the area's edge (text standing on its bottom edge) is in, whatever
    // the rounding of the matrices that took it there.
    const double ex = glyph.A * glyph.Advance + glyph.X, ey = glyph.B * glyph.Advance + glyph.Y;
    constexpr double kEdge = 1e-6;
    const bool cellIn = std::max(glyph.X, ex) >= ax1 - kEdge && std::min(glyph.X, ex) <= ax2 + kEdge &&
                        std::max(glyph.Y, ey) >= ay1 - kEdge && std::min(glyph.Y, ey) <= ay2 + kEdge;
    auto showTextOnly = [&](const TPDFTextGlyph& g) { return FGlyphFonts.ShowTextOnly(cr, g); };
    if (!glyph.Outline) return cellIn && showTextOnly(glyph);
    // Text painted fully transparent (a scan's recognised text over its
    // picture) paints nothing, and the surface leaves such a glyph out with
    // its text: it keeps only its text.
    if (!(FPainter.GetFillAlpha() > 0)) {
      if (cellIn) showTextOnly(glyph);
      return true;
    }
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    glyph.Outline->ForEachCommand([&](uint8_t kind, const double* p) {
      for (int32_t i = 0; i + 1 < ShapeNumbersOfKind(kind); i += 2) {
        const double x = glyph.A * p[i] + glyph.C * p[i + 1] + glyph.X;
        const double y = glyph.B * p[i] + glyph.D * p[i + 1] + glyph.Y;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    });
    // An empty outline (a space) has nothing to show but its text. One that
    // advances and stands for no text or a control character (what a font's
    // map to text may give its gaps) parts words as a space does.
    if (right < left) {
      if (!cellIn) return true;
      if (glyph.Advance > 0 && StandsForNoText(glyph.Text)) {
        TPDFTextGlyph space = glyph;
        space.Text.assign(1, u' ');
        return showTextOnly(space);
      }
      return showTextOnly(glyph);
    }
    // Ink that only touches the area's edge is not in it (cairo leaves out
    // such a glyph's text).
    const bool inkIn = right > x1 + kEdge && left < x2 - kEdge && bottom > y1 + kEdge && top < y2 - kEdge;
    // A glyph whose ink the area or a clip cuts off wholly may still have
    // its text there; one whose ink reaches in from a cell outside shows no
    // text.
    if (!inkIn) {
      if (cellIn) showTextOnly(glyph);
      return true;
    }
    C.cairo_set_operator(cr, BlendOperator());
    SetSource(cr, false);
    return FGlyphFonts.Show(cr, glyph, cellIn);
  }
  void FlushTextGlyphs() override { FGlyphFonts.Flush(); }
  bool BlendsNonSeparableModes() const override { return true; }
  void FillRuleChanged() override {
    cairo_t* cr = FPainter.GetCairoContext();
    const uint8_t rule = FPainter.GetFillRule();
    if (cr && (rule == 1 || rule == 2))
      C.cairo_set_fill_rule(cr, rule == 1 ? kCairoFillRuleWinding : kCairoFillRuleEvenOdd);
  }

  void Fill() override {
    cairo_t* cr = Context();
    if (!cr) return;
    KnockOutUnder(cr, TDrawing::Fill);
    if (cairo_t* m = MaskContext()) {
      // Knockout: the shape's coverage goes to the mask, and what the group
      // drew so far reaches the page through it before the shape is filled.
      C.cairo_set_source_rgba(m, 0, 0, 0, 1);
      if (FMaskSurface) {
        // Under a soft mask the shape knocks out as far as the mask lets it
        // show, as both peers draw it: the shape is filled on the group's
        // backdrop, and that replaces the page through shape and mask once
        // (the mask counted twice would leave the backdrop showing).
        C.cairo_save(m);
        C.cairo_clip(m);
        C.cairo_identity_matrix(m);
        C.cairo_mask_surface(m, FMaskSurface, FMaskX, FMaskY);
        C.cairo_restore(m);
        C.cairo_push_group(cr);
        C.cairo_set_operator(cr, kCairoOperatorSource);
        C.cairo_set_source_surface(cr, FPainter.GetCairoGroupSurface(), 0, 0);
        C.cairo_paint(cr);
        C.cairo_set_operator(cr, BlendOperator());
        SetSource(cr, false);
        C.cairo_fill_preserve(cr);
        PopGroupToSource(cr);
        C.cairo_set_operator(cr, kCairoOperatorOver);
        C.cairo_mask_surface(cr, FPainter.GetCairoMaskSurface(), 0, 0);
        FPainter.RenewCairoMask();
        ClipOrClearPath(cr);
        return;
      }
      C.cairo_fill(m);
      C.cairo_set_operator(cr, kCairoOperatorOver);
      C.cairo_set_source_surface(cr, FPainter.GetCairoGroupSurface(), 0, 0);
      C.cairo_mask_surface(cr, FPainter.GetCairoMaskSurface(), 0, 0);
      FPainter.RenewCairoMask();
    }
    if (FMaskSurface) {
      BeginMasked(cr);
      SetSource(cr, false);
      C.cairo_fill_preserve(cr);
      EndMasked(cr);
      ClipOrClearPath(cr);
      return;
    }
    C.cairo_set_operator(cr, BlendOperator());
    FGradientClipsToBBox = true;
    SetSource(cr, false);
    FGradientClipsToBBox = false;
    if (FPainter.ClipPending()) {
      FillPreserveWithinShadingBBox(cr);
      C.cairo_clip(cr);
      FPainter.SetClipPending(false);
    } else if (C.cairo_status(cr) == kCairoStatusSuccess) {
      FillPreserveWithinShadingBBox(cr);
      C.cairo_new_path(cr);
    }
  }

  // Fills the path, which stays, with the source: where that is the
  // gradient of a shading with a bounding box, only within the box.
  void FillPreserveWithinShadingBBox(cairo_t* cr) {
    // (Gradients are set on vector surfaces only, through the cairo linked.)
    const TPattern* pattern = FPainter.GetFillPattern();
    const bool gradient = FVector && pattern && pattern->Kind == TPattern::kKindShading &&
                          pattern->HasShadingBBox() &&
                          (cairo_pattern_get_type(cairo_get_source(cr)) == CAIRO_PATTERN_TYPE_LINEAR ||
                           cairo_pattern_get_type(cairo_get_source(cr)) == CAIRO_PATTERN_TYPE_RADIAL);
    if (!gradient) {
      C.cairo_fill_preserve(cr);
      return;
    }
    TPDFMatrix painterMatrix, toDevice;
    FPainter.GetMatrix(painterMatrix);
    ConcatMatrix(toDevice, pattern->Matrix, painterMatrix);
    cairo_path_t* path = cairo_copy_path(cr);
    // The path is no part of what save and restore keep.
    C.cairo_save(cr);
    C.cairo_new_path(cr);
    for (int i = 0; i < 4; ++i) {
      // The box's corners in turn around it.
      const TPDFPoint p = TransformByMatrix(toDevice, {pattern->BBox[i == 1 || i == 2 ? 2 : 0], pattern->BBox[i >= 2 ? 3 : 1]});
      if (i == 0) C.cairo_move_to(cr, p.x, p.y);
      else C.cairo_line_to(cr, p.x, p.y);
    }
    C.cairo_close_path(cr);
    C.cairo_clip(cr);
    cairo_append_path(cr, path);
    C.cairo_fill_preserve(cr);
    C.cairo_restore(cr);
    cairo_path_destroy(path);
  }

  void Stroke() override {
    cairo_t* cr = Context();
    if (!cr) return;
    KnockOutUnder(cr, TDrawing::Stroke);
    if (FMaskSurface) {
      BeginMasked(cr);
      StrokeCurrentPath(cr, true);
      EndMasked(cr);
      ClipOrClearPath(cr);
      return;
    }
    // A stroke after a blended fill must not keep the fill's operator.
    C.cairo_set_operator(cr, BlendOperator());
    StrokeCurrentPath(cr);
  }

  void FillAndStroke() override {
    cairo_t* cr = Context();
    if (!cr) return;
    KnockOutUnder(cr, TDrawing::FillAndStroke);
    if (FMaskSurface) {
      // Fill and stroke reach the page as one shape through the mask.
      BeginMasked(cr);
      SetSource(cr, false);
      C.cairo_fill_preserve(cr);
      StrokeCurrentPath(cr, true);
      EndMasked(cr);
      ClipOrClearPath(cr);
      return;
    }
    C.cairo_set_operator(cr, BlendOperator());
    SetSource(cr, false);
    C.cairo_fill_preserve(cr);
    StrokeCurrentPath(cr);
  }

  // The soft mask in force as cairo's alpha surface over the device pixels
  // it covers; outside them nothing painted shows.
  void SoftMaskChanged() override {
    if (FMaskSurface) C.cairo_surface_destroy(FMaskSurface);
    FMaskSurface = nullptr;
    const std::shared_ptr<const TPDFMaskImage>& mask = FPainter.GetSoftMask();
    if (!mask) return;
    // An empty mask hides everything: one pixel of nothing.
    const int32_t w = std::max(mask->Width, 1), h = std::max(mask->Height, 1);
    const int32_t stride = (w + 3) & ~3;  // cairo's rows of 8-bit alpha start on 4-byte boundaries
    std::vector<uint8_t> bytes(size_t(stride) * size_t(h), 0);
    if (mask->Width > 0 && mask->Height > 0 && mask->Alpha.size() >= size_t(w) * size_t(h))
      for (int32_t y = 0; y < h; ++y)
        std::copy_n(&mask->Alpha[size_t(y) * size_t(w)], w, &bytes[size_t(y) * size_t(stride)]);
    FMaskSurface = SurfaceOwningPixels(C, std::move(bytes), kCairoFormatA8, w, h, stride);
    FMaskX = mask->X, FMaskY = mask->Y;
  }
  ~TCairoBackend() override {
    if (FMaskSurface) C.cairo_surface_destroy(FMaskSurface);
  }
  bool TakesSoftMaskImages() const override { return true; }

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
    DrawRasterSurface(cr, raster, x0, y0, x1, y1, x2, y2,
                      [&](cairo_surface_t* image, const TCairoMatrix& m, int32_t width, int32_t height) {
      C.cairo_transform(cr, &m);
      C.cairo_set_source_surface(cr, image, 0, 0);
      // Enlarged pictures keep their pixels square, as on bitmap pages
      // (pictures drawn smaller arrive averaged to about their drawn size).
      C.cairo_pattern_set_filter(C.cairo_get_source(cr), kCairoFilterNearest);
      C.cairo_new_path(cr);
      C.cairo_rectangle(cr, 0, 0, width, height);
      const double alpha = std::clamp(FPainter.GetFillAlpha(), 0.0, 1.0);
      if (alpha < 1 && C.cairo_paint_with_alpha) {
        // The fill alpha scales the picture's own.
        C.cairo_clip(cr);
        C.cairo_paint_with_alpha(cr, alpha);
      } else {
        C.cairo_fill(cr);
      }
    });
  }

  // A transparency group with its own opacity, blend mode or soft mask:
  // drawn on a layer, which takes them once as it goes onto what is below.
  // The layer starts clear (one asked to start on its backdrop too); no
  // coverage layers.
  bool BeginGroup(bool knockout, TGroupLayerStart start) override {
    cairo_t* cr = Context();
    if (!cr || knockout || start == TGroupLayerStart::Coverage) return false;
    C.cairo_push_group(cr);
    C.cairo_set_operator(cr, kCairoOperatorOver);
    return true;
  }
  void EndGroup(double alpha) override {
    cairo_t* cr = Context();
    if (!cr) return;
    alpha = std::clamp(alpha, 0.0, 1.0);
    PopGroupToSource(cr);
    if (FMaskSurface) {
      if (alpha < 1) {
        // The opacity first, then the mask.
        C.cairo_push_group(cr);
        C.cairo_paint_with_alpha(cr, alpha);
        PopGroupToSource(cr);
      }
      EndMasked(cr, false);
      return;
    }
    C.cairo_save(cr);
    C.cairo_set_operator(cr, BlendOperator());
    C.cairo_paint_with_alpha(cr, alpha);
    C.cairo_restore(cr);
  }

  // A stencil painted with the fill's colour or pattern through the raster's
  // alpha.
  bool FillStencilRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped, double x0, double y0,
                         double x1, double y1, double x2, double y2) override {
    cairo_t* cr = Context();
    if (!cr || raster.PixelFormat() != TPixelFormat::pf32bit || raster.Empty()) return false;
    DrawRasterSurface(cr, raster, x0, y0, x1, y1, x2, y2,
                      [&](cairo_surface_t* image, const TCairoMatrix& m, int32_t, int32_t) {
      // The source is set in device space, before the raster's matrix.
      SetSource(cr, false);
      C.cairo_transform(cr, &m);
      // Square samples when enlarged, as pictures are drawn.
      if (cairo_pattern_t* stencil = C.cairo_pattern_create_for_surface(image)) {
        C.cairo_pattern_set_filter(stencil, kCairoFilterNearest);
        C.cairo_mask(cr, stencil);
        C.cairo_pattern_destroy(stencil);
      }
    });
    return true;
  }

 private:
  TCairoDLL& C;
  // Drawing on a vector surface (TCairoVectorStart).
  const bool FVector;
  // An SVG surface, which draws every picture smoothed: pictures drawn
  // with sharp pixels carry a mark that the SVG's compaction turns into a
  // request for them (MarkSharpPicture).
  const bool FMarksSharpPictures;
  // Shadings laid out as pixels (not tiling cells) are laid out at this
  // share of the device's resolution.
  const double FShadingScale;
  // Glyphs of text held until they can be drawn together: whatever else
  // reaches the context draws them first.
  mutable TCairoGlyphFonts FGlyphFonts;

  cairo_t* Context() const {
    FGlyphFonts.Flush();
    return FPainter.GetCairoContext();
  }
  cairo_t* MaskContext() const { return FPainter.CairoMaskActive() ? FPainter.GetCairoMaskContext() : nullptr; }

  template <typename F>
  void ForEachPathContext(F call) {
    if (cairo_t* cr = FPainter.GetCairoContext()) call(cr);
    if (cairo_t* m = MaskContext()) call(m);
  }

  // The soft mask in force (SoftMaskChanged) and its corner in device
  // pixels.
  cairo_surface_t* FMaskSurface = nullptr;
  int32_t FMaskX = 0, FMaskY = 0;

  // What is drawn between these two goes to a layer of its own, which then
  // reaches the page through the soft mask with the blend mode in force.
  // The current path and clip are kept across them.
  // The group drawn since cairo_push_group as the source. A vector surface
  // writes it when it is finished: it is kept until then (let go before,
  // cairo would copy it, and its SVG writer loses such copies).
  void PopGroupToSource(cairo_t* cr) {
    C.cairo_pop_group_to_source(cr);
    cairo_surface_t* group = nullptr;
    if (FVector && cairo_pattern_get_surface(C.cairo_get_source(cr), &group) == CAIRO_STATUS_SUCCESS)
      FPainter.KeepCairoSourceUntilFinished(group);
  }
  // The operator of the blend mode in force. In a knockout group's layer
  // on a vector surface a drawing meets nothing of its group where it blends
  // (KnockOutUnder cleared it, or it covers what is there): it is drawn
  // plainly.
  int32_t BlendOperator() const {
    if (FVector && FPainter.InCairoKnockoutLayer()) return kCairoOperatorOver;
    return TCairoDLL::BlendModeToOperator(FPainter.GetBlendMode());
  }

  enum class TDrawing { Fill, Stroke, FillAndStroke };
  // Whether a drawing of plain colour at full opacity, which covers what
  // lies under its shape as a knockout does.
  bool CoversItsShape(TDrawing drawing) const {
    if (FMaskSurface) return false;
    auto opaque = [&](bool stroke) {
      const TPattern* pattern = stroke ? FPainter.GetStrokePattern() : FPainter.GetFillPattern();
      // A shading painted by sh covers the area it paints.
      if (pattern && pattern->Kind != TPattern::kKindNone && !(FShadingOperator && !stroke)) return false;
      return (stroke ? FPainter.GetStrokeAlpha() : FPainter.GetFillAlpha()) >= 1;
    };
    return (drawing == TDrawing::Stroke || opaque(false)) && (drawing == TDrawing::Fill || opaque(true));
  }
  // In a knockout group's layer on a vector surface: what the group drew
  // before goes where the drawing about to be made on the current path
  // reaches (as far as the soft mask lets it show), unless the drawing
  // covers it anyway. The path stays.
  void KnockOutUnder(cairo_t* cr, TDrawing drawing) {
    if (!FVector || !FPainter.InCairoKnockoutLayer()) return;
    const bool painted = FPainter.CairoKnockoutLayerPainted();
    FPainter.MarkCairoKnockoutLayerPainted();
    if (!painted || CoversItsShape(drawing)) return;
    C.cairo_save(cr);
    if (FMaskSurface) C.cairo_push_group(cr);
    C.cairo_set_operator(cr, FMaskSurface ? kCairoOperatorOver : kCairoOperatorDestOut);
    FShapeOnly = true;
    if (drawing != TDrawing::Stroke) {
      C.cairo_set_source_rgba(cr, 0, 0, 0, 1);
      C.cairo_fill_preserve(cr);
    }
    if (drawing != TDrawing::Fill) StrokeCurrentPath(cr, true);
    FShapeOnly = false;
    if (FMaskSurface) {
      PopGroupToSource(cr);
      C.cairo_identity_matrix(cr);
      C.cairo_set_operator(cr, kCairoOperatorDestOut);
      C.cairo_mask_surface(cr, FMaskSurface, FMaskX, FMaskY);
    }
    C.cairo_restore(cr);
  }
  // Set while KnockOutUnder strokes a shape: the source is opaque black.
  bool FShapeOnly = false;

  void BeginMasked(cairo_t* cr) {
    C.cairo_push_group(cr);
    C.cairo_set_operator(cr, kCairoOperatorOver);
  }
  void EndMasked(cairo_t* cr, bool popGroup = true) {
    if (popGroup) PopGroupToSource(cr);
    C.cairo_save(cr);
    C.cairo_identity_matrix(cr);
    C.cairo_set_operator(cr, BlendOperator());
    C.cairo_mask_surface(cr, FMaskSurface, FMaskX, FMaskY);
    C.cairo_restore(cr);
  }
  // A premultiplied 32-bit raster as a cairo surface for draw(image, m), m
  // taking its pixels to the three points; drawn with the blend mode in
  // force, through the soft mask when one is.
  template <typename F>
  void DrawRasterSurface(cairo_t* cr, TBitmap& raster, double x0, double y0, double x1, double y1, double x2,
                         double y2, F draw) {
    const double w = raster.Width(), h = raster.Height();
    TCairoMatrix m{(x1 - x0) / w, (y1 - y0) / w, (x2 - x0) / h, (y2 - y0) / h, x0, y0};
    // On a vector surface only the samples that reach what the surface shows
    // (its clip) are embedded: a crop holds no more of a picture than it
    // shows.
    int32_t left = 0, top = 0, width = raster.Width(), height = raster.Height();
    FPainter.MarkCairoKnockoutLayerPainted();
    if (FVector) VisibleSamples(cr, m, left, top, width, height);
    if (width <= 0 || height <= 0) return;
    m.x0 += m.xx * left + m.xy * top;
    m.y0 += m.yx * left + m.yy * top;
    const uint8_t* first = raster.Bits() + size_t(top) * raster.Stride() + size_t(left) * 4;
    cairo_surface_t* image = nullptr;
    if (FVector) {
      // The surface reads the samples when it is finished: it gets a copy.
      std::vector<uint8_t> samples(size_t(width) * 4 * size_t(height));
      for (int32_t y = 0; y < height; ++y)
        std::copy_n(first + size_t(y) * raster.Stride(), size_t(width) * 4, &samples[size_t(y) * size_t(width) * 4]);
      image = SurfaceOwningPixels(C, std::move(samples), kCairoFormatARGB32, width, height, width * 4);
    } else {
      // A bitmap draws them at once.
      image = C.cairo_image_surface_create_for_data(const_cast<uint8_t*>(first), kCairoFormatARGB32, width, height,
                                                    int32_t(raster.Stride()));
    }
    if (!image) return;
    if (C.cairo_surface_status(image) == kCairoStatusSuccess) {
      // Both callers draw with the nearest filter: a picture enlarged on
      // the surface keeps its pixels sharp.
      if (FMarksSharpPictures && EnlargedOnSurface(cr, m)) MarkSharpPicture(image);
      const bool masked = FMaskSurface != nullptr;
      if (masked) BeginMasked(cr);
      C.cairo_save(cr);
      if (!masked) C.cairo_set_operator(cr, BlendOperator());
      draw(image, m, width, height);
      C.cairo_restore(cr);
      if (masked) EndMasked(cr);
    }
    C.cairo_surface_destroy(image);
  }
  // The samples of a picture drawn through m that fall inside the clip, with
  // a sample of margin for the filter: none when it is wholly outside.
  void VisibleSamples(cairo_t* cr, const TCairoMatrix& m, int32_t& left, int32_t& top, int32_t& width,
                      int32_t& height) {
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    C.cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    TCairoMatrix back = m;
    if (C.cairo_matrix_invert(&back) != kCairoStatusSuccess) return;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const auto& [x, y] : {std::pair{cx1, cy1}, {cx2, cy1}, {cx1, cy2}, {cx2, cy2}}) {
      const double u = back.xx * x + back.xy * y + back.x0, v = back.yx * x + back.yy * y + back.y0;
      minX = std::min(minX, u), maxX = std::max(maxX, u);
      minY = std::min(minY, v), maxY = std::max(maxY, v);
    }
    if (!(std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY))) return;
    const double l = std::max(0.0, std::floor(minX) - 1), t = std::max(0.0, std::floor(minY) - 1);
    const double r = std::min(double(width), std::ceil(maxX) + 1), b = std::min(double(height), std::ceil(maxY) + 1);
    left = int32_t(l), top = int32_t(t);
    width = r > l ? int32_t(r - l) : 0;
    height = b > t ? int32_t(b - t) : 0;
  }

  // After a masked draw: the path becomes the pending clip, or goes.
  void ClipOrClearPath(cairo_t* cr) {
    if (FPainter.ClipPending()) {
      C.cairo_clip(cr);
      FPainter.SetClipPending(false);
    } else {
      C.cairo_new_path(cr);
    }
  }

  // Set while sh paints: a shading's Background is for pattern fills only.
  bool FShadingOperator = false;
  // Set while a plain fill sets its source, which then honours a shading's
  // bounding box.
  bool FGradientClipsToBBox = false;

  void SetSource(cairo_t* cr, bool stroke) {
    if (FShapeOnly) return C.cairo_set_source_rgba(cr, 0, 0, 0, 1);
    TPattern* pattern = stroke ? FPainter.GetStrokePattern() : FPainter.GetFillPattern();
    if (pattern && pattern->Kind == TPattern::kKindTiling && pattern->CellRecording) {
      SetRecordedCellSource(cr, *pattern, stroke ? FPainter.GetStrokeAlpha() : FPainter.GetFillAlpha());
      return;
    }
    if (pattern && (pattern->Kind == TPattern::kKindShading || pattern->Kind == TPattern::kKindAxialRamp) && FVector &&
        SetGradientSource(cr, *pattern, stroke ? FPainter.GetStrokeAlpha() : FPainter.GetFillAlpha()))
      return;
    if (pattern && (pattern->Kind == TPattern::kKindShading || pattern->Kind == TPattern::kKindTiling)) {
      SetDevicePixelsSource(cr, *pattern, stroke ? FPainter.GetStrokeAlpha() : FPainter.GetFillAlpha());
      return;
    }
    if (pattern && pattern->Kind != TPattern::kKindNone) {
      FPainter.SetCairoPatternSource(*pattern,
                                     std::clamp(stroke ? FPainter.GetStrokeAlpha() : FPainter.GetFillAlpha(), 0.0, 1.0));
      return;
    }
    const uint32_t c = stroke ? FPainter.GetStrokeColor() : FPainter.GetFillColor();
    C.cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                            std::clamp(stroke ? FPainter.GetStrokeAlpha() : FPainter.GetFillAlpha(), 0.0, 1.0));
  }

  // A tiling pattern whose cell was recorded (on vector surfaces): the cell
  // repeated one step apart by cairo, which writes it once.
  void SetRecordedCellSource(cairo_t* cr, TPattern& pattern, double alpha) {
    TPDFMatrix painterMatrix, toDevice, cellToDevice;
    FPainter.GetMatrix(painterMatrix);
    ConcatMatrix(toDevice, pattern.Matrix, painterMatrix);
    ConcatMatrix(cellToDevice, pattern.CellRecordingMatrix, toDevice);
    TCairoMatrix m{cellToDevice.a, cellToDevice.b, cellToDevice.c, cellToDevice.d, cellToDevice.e, cellToDevice.f};
    alpha = std::clamp(alpha, 0.0, 1.0);
    // The constant alpha: a cell of its own, the cell painted through it.
    const std::shared_ptr<cairo_surface_t> cell =
        alpha < 1 ? FadedCell(pattern.CellRecording, alpha) : pattern.CellRecording;
    // The surface writes the cell when it is finished: it stays until then.
    cairo_pattern_t* cells = cell && C.cairo_matrix_invert(&m) == kCairoStatusSuccess &&
                                     KeepUntilOutputFinished(FPainter.GetCairoOutputSurface(), cell)
                                 ? C.cairo_pattern_create_for_surface(cell.get())
                                 : nullptr;
    if (!cells) {
      C.cairo_set_source_rgba(cr, 0, 0, 0, 0);
      return;
    }
    C.cairo_pattern_set_matrix(cells, &m);
    C.cairo_pattern_set_extend(cells, kCairoExtendRepeat);
    C.cairo_set_source(cr, cells);
    C.cairo_pattern_destroy(cells);
  }
  // A recorded cell painted through a constant alpha, as a recording of the
  // same extent. (A group of cairo's own would be let go before the surface
  // is written, and cairo's SVG writer loses the copy it then makes.)
  static std::shared_ptr<cairo_surface_t> FadedCell(const std::shared_ptr<cairo_surface_t>& cell, double alpha) {
    cairo_rectangle_t extents{};
    if (!cairo_recording_surface_get_extents(cell.get(), &extents)) return nullptr;
    std::shared_ptr<cairo_surface_t> faded(
        cairo_recording_surface_create(cairo_surface_get_content(cell.get()), &extents), ReleaseWrittenSource);
    if (cairo_surface_status(faded.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_t* cr = cairo_create(faded.get());
    cairo_set_source_surface(cr, cell.get(), 0, 0);
    cairo_paint_with_alpha(cr, alpha);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // The faded cell holds the cell as a source: it stays with it.
    if (!drawn || !KeepUntilOutputFinished(faded.get(), cell)) return nullptr;
    return faded;
  }

  // Shadings described in full (Kind kKindShading) and tiling cells, laid
  // out by our own rasteriser over the clip's extent in device pixels and set
  // there as the source; where they cannot be laid out, nothing is painted (a
  // transparent source).
  // An axial or radial shading on a vector surface as a gradient of the
  // surface, which writes it as one: its colours sampled along the axis as
  // finely as the pixels of its own drawing would be, and no more stops
  // than it takes to follow them within half a level. False for what a
  // gradient does not say (a background for a pattern fill, a bounding box,
  // one end extended and not the other, a function that fails).
  bool SetGradientSource(cairo_t* cr, TPattern& pattern, double alpha) {
    // An axial shading may come as its ramp of samples already.
    const bool ramp = pattern.Kind == TPattern::kKindAxialRamp;
    const int32_t type = ramp ? 2 : pattern.ShadingType;
    if (type != 2 && type != 3) return false;
    if (ramp ? pattern.Ramp.empty() : !pattern.Function) return false;
    // A bounding box clips the fill (FillPreserveWithinShadingBBox) where
    // it may.
    if (!ramp && pattern.HasShadingBBox() && !FGradientClipsToBBox) return false;
    if (!FShadingOperator && !ramp && pattern.HasBackground()) return false;
    const double* k = pattern.Coords;
    for (int i = 0; i < (type == 2 ? 4 : 6); ++i)
      if (!std::isfinite(k[i])) return false;
    if (type == 3 && (k[2] < 0 || k[5] < 0)) return false;
    if (type == 2 && k[0] == k[2] && k[1] == k[3]) return false;
    std::vector<TPDFRGBValue> colours;
    if (ramp) {
      colours = pattern.Ramp;
      if (colours.size() == 1) colours.push_back(colours[0]);
    } else {
      colours.resize(1024);
      const double t0 = pattern.Domain[0], t1 = pattern.Domain[1];
      try {
        for (size_t i = 0; i < colours.size(); ++i)
          pattern.EvaluateColor({t0 + (t1 - t0) * double(i) / double(colours.size() - 1)}, colours[i]);
      } catch (const EPDFFunctionError&) {
        return false;
      }
    }
    const int kSamples = int(colours.size());
    TPDFMatrix painterMatrix, toDevice;
    FPainter.GetMatrix(painterMatrix);
    ConcatMatrix(toDevice, pattern.Matrix, painterMatrix);
    TCairoMatrix m{toDevice.a, toDevice.b, toDevice.c, toDevice.d, toDevice.e, toDevice.f};
    if (cairo_matrix_invert(reinterpret_cast<cairo_matrix_t*>(&m)) != CAIRO_STATUS_SUCCESS) return false;
    // A gradient of the surface extends both ends or neither, and an SVG
    // reader extends every gradient: in an SVG one that stops at an end
    // runs on over an axis three times as long (a radial one over circles
    // twice as far), clear beyond that end. (cairo's PDF loses such clear
    // stops: there one end extended and not the other stays a picture.)
    if (pattern.Extend[0] != pattern.Extend[1] && !FMarksSharpPictures) return false;
    const bool stopsAtEnds = FMarksSharpPictures && !(pattern.Extend[0] && pattern.Extend[1]);
    double c[6] = {k[0], k[1], k[2], k[3], k[4], k[5]};
    double first = 0, span = 1;  // where the shading's own stops lie on the gradient
    if (stopsAtEnds && type == 2) {
      const double dx = k[2] - k[0], dy = k[3] - k[1];
      c[0] -= dx, c[1] -= dy, c[2] += dx, c[3] += dy;
      first = span = 1.0 / 3;
    } else if (stopsAtEnds) {
      c[3] = 2 * k[3] - k[0], c[4] = 2 * k[4] - k[1], c[5] = 2 * k[5] - k[2];
      if (c[5] < 0) return false;
      span = 0.5;
    }
    cairo_pattern_t* gradient = type == 2 ? cairo_pattern_create_linear(c[0], c[1], c[2], c[3])
                                                         : cairo_pattern_create_radial(c[0], c[1], c[2], c[3], c[4], c[5]);
    if (cairo_pattern_status(gradient) != CAIRO_STATUS_SUCCESS) {
      cairo_pattern_destroy(gradient);
      return false;
    }
    alpha = std::clamp(alpha, 0.0, 1.0);
    auto clamped = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    auto addStop = [&](int i, double stopAlpha) {
      const TPDFRGBValue& rgb = colours[i];
      cairo_pattern_add_color_stop_rgba(gradient, first + span * double(i) / (kSamples - 1), clamped(rgb.R),
                                        clamped(rgb.G), clamped(rgb.B), stopAlpha);
    };
    // Each stop as far from the last as the samples between them lie on
    // the line between the two.
    constexpr double kLevel = 0.5 / 255;
    if (stopsAtEnds && !pattern.Extend[0]) addStop(0, 0);
    addStop(0, alpha);
    for (int from = 0; from < kSamples - 1;) {
      int to = from + 1;
      while (to + 1 < kSamples) {
        const int next = to + 1;
        bool straight = true;
        for (int j = from + 1; j < next && straight; ++j) {
          const double f = double(j - from) / (next - from);
          const TPDFRGBValue &a = colours[from], &b = colours[next], &v = colours[j];
          straight = std::fabs(a.R + (b.R - a.R) * f - v.R) <= kLevel &&
                     std::fabs(a.G + (b.G - a.G) * f - v.G) <= kLevel &&
                     std::fabs(a.B + (b.B - a.B) * f - v.B) <= kLevel;
        }
        if (!straight) break;
        to = next;
      }
      addStop(to, alpha);
      from = to;
    }
    if (stopsAtEnds && !pattern.Extend[1]) addStop(kSamples - 1, 0);
    cairo_pattern_set_matrix(gradient, reinterpret_cast<const cairo_matrix_t*>(&m));
    cairo_pattern_set_extend(gradient, pattern.Extend[0] || stopsAtEnds ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_set_source(cr, gradient);
    cairo_pattern_destroy(gradient);
    return true;
  }

  void SetDevicePixelsSource(cairo_t* cr, TPattern& pattern, double alpha) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    C.cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    TPixelBuffer pixels;
    TPDFShadingArea box;
    // A shading is laid out in pixels of its own, as fine as the device's
    // or coarser, and drawn enlarged.
    const double scale = pattern.Kind == TPattern::kKindTiling ? 1 : FShadingScale;
    if (std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) && x2 > x1 && y2 > y1) {
      x1 *= scale, y1 *= scale, x2 *= scale, y2 *= scale;
      box.Left = int32_t(std::floor(x1)) - 1;
      box.Top = int32_t(std::floor(y1)) - 1;
      box.Width = int32_t(std::ceil(x2)) + 1 - box.Left;
      box.Height = int32_t(std::ceil(y2)) + 1 - box.Top;
      TPDFMatrix painterMatrix, toDevice;
      FPainter.GetMatrix(painterMatrix);
      ConcatMatrix(toDevice, pattern.Matrix, painterMatrix);
      if (scale != 1) ConcatMatrix(toDevice, TPDFMatrix(toDevice), TPDFMatrix{scale, 0, 0, scale, 0, 0});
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
      // The source's surface holds its pixels for as long as cairo needs them.
      image = SurfaceOwningPixels(C, std::move(pixels), kCairoFormatARGB32, box.Width, box.Height, box.Width * 4);
    }
    if (image && scale != 1) {
      cairo_pattern_t* enlarged = C.cairo_pattern_create_for_surface(image);
      const TCairoMatrix m{scale, 0, 0, scale, -double(box.Left), -double(box.Top)};
      C.cairo_pattern_set_matrix(enlarged, &m);
      C.cairo_set_source(cr, enlarged);
      C.cairo_pattern_destroy(enlarged);
      C.cairo_surface_destroy(image);
    } else if (image) {
      C.cairo_set_source_surface(cr, image, box.Left, box.Top);
      C.cairo_surface_destroy(image);
    } else {
      C.cairo_set_source_rgba(cr, 0, 0, 0, 0);
    }
  }

  // The stroke source, width, caps, joins, miter limit and dashes, then the
  // stroke (or the clip the path is to become).
  void StrokeCurrentPath(cairo_t* cr, bool keepPath = false) {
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
    if (FPainter.PenTransformed()) {
      // The path stays in device space; the matrix in force when it is
      // stroked shapes the pen and measures the dashes. The clip, made
      // after, must not be taken back with that matrix.
      const TPDFMatrix& m = FPainter.GetPenMatrix();
      const TCairoMatrix shape{m.a, m.b, m.c, m.d, 0, 0};
      C.cairo_save(cr);
      C.cairo_transform(cr, &shape);
      C.cairo_stroke_preserve(cr);
      C.cairo_restore(cr);
      if (keepPath) return;
      if (FPainter.ClipPending()) {
        C.cairo_clip(cr);
        FPainter.SetClipPending(false);
      } else {
        C.cairo_new_path(cr);
      }
    } else if (keepPath) {
      C.cairo_stroke_preserve(cr);
    } else if (FPainter.ClipPending()) {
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

void TPagePainter::Begin(const TCairoBitmapStart& start) {
  TBitmap& target = start.Target;
  auto binding = std::make_unique<TCairoDLL>();
  if (target.Empty() || !binding->LoadLibrary(WideToUTF8(start.Library))) return;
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
  if (start.PaintWhite) {
    c.cairo_set_source_rgba(context, 1, 1, 1, 1);
    c.cairo_paint(context);
  }
  FCairoPixels = std::move(pixels);
  FCairoTarget = &target;
  TCairoDLL& bound = *binding;
  AttachCairo(std::move(binding), surface, context);
  InstallBackend(kPainterCairo, std::make_unique<TCairoBackend>(*this, bound));
}

void TPagePainter::Begin(const TCairoVectorStart& start) {
  cairo_surface_t* const surface = start.Surface;
  auto binding = std::make_unique<TCairoDLL>();
  binding->BindLinked();
  if (!surface || binding->cairo_surface_status(surface) != kCairoStatusSuccess) return;
  cairo_t* context = binding->cairo_create(surface);
  if (!context || binding->cairo_status(context) != kCairoStatusSuccess) {
    if (context) binding->cairo_destroy(context);
    return;
  }
  // The painter lets go of its start surface with the page: this reference
  // is the one it lets go of, the caller keeps its own.
  cairo_surface_reference(surface);
  TCairoDLL& bound = *binding;
  AttachCairo(std::move(binding), surface, context);
  FCairoOutputSurface = start.Output ? start.Output : surface;
  const bool svg = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_SVG;
  InstallBackend(kPainterCairo, std::make_unique<TCairoBackend>(*this, bound, true, svg, start.ShadingScale));
}

bool TPagePainter::ShowTextGlyph(const TPDFTextGlyph& glyph) { return FBackend && FBackend->ShowTextGlyph(glyph); }

void TPagePainter::FlushTextGlyphs() {
  if (FBackend) FBackend->FlushTextGlyphs();
}

void TPagePainter::FinishCairo() {
  if (FMode != kPainterCairo || !FCairo || !FCairoStartSurface || !FCairoTarget) return;
  FCairo->cairo_surface_flush(FCairoStartSurface);
  if (!FCairoPixels.empty()) CopyFromCairo(FCairoPixels.data(), size_t(FCairoTarget->Width()) * 4, *FCairoTarget);
}

void TPagePainter::SetCairoPatternSource(TPattern& pattern, double alpha) {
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
    c.cairo_pattern_add_color_stop_rgba(linear, n > 1 ? double(i) / double(n - 1) : 0.0, ramp[i].R, ramp[i].G,
                                        ramp[i].B, alpha);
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
