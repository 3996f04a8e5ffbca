// SPDX-License-Identifier: Apache-2.0
// The painter's external-renderer back end: every operation handed to the
// library loaded at run time, which keeps its own graphics state. Each paint
// starts the library's state afresh (matrix, colours, alpha, operator, line
// state) before it paints.
#include "core/TextConversion.h"
#include "images/ImageDecoder.h"
#include "render/ExternalRendererBinding.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"

namespace {

// Hands every path, paint, clip, shading and picture operation of the page painter to an external
// rendering library loaded at run time, addressed through the renderer handle the painter holds.
// Each paint first resets the library's graphics state and writes the painter's current matrix,
// then sets the operator, alpha and source (a solid colour or a pattern), adds the line state for
// strokes, paints, and finally applies any pending clip and clears the path. TPagePainter::Begin
// creates the library binding and renderer and installs this back end, SetPatternExternalRenderer
// describes patterns to the library, and the two Finish methods copy the finished page out.
class TExternalRendererBackend final : public TPainterBackend {
 public:
  TExternalRendererBackend(TPagePainter& painter, TExternalRenderer& library)
      : TPainterBackend(painter), O(library) {}

  // The library keeps the matrix, blends every mode, composes groups and
  // soft masks, draws shadings and tiles from their description and takes
  // pictures as rows.
  bool DrawsInUserSpace() const override { return true; }
  bool BlendsAllModes() const override { return true; }
  bool DrawsTransparencyGroups() const override { return true; }
  bool DrawsPatternsItself() const override { return true; }
  bool PrepareImageDecoder(TPDFImageDecoder& decoder) override {
    decoder.OutputPath = 2;
    // The decoder gets the painter, so decoded pictures come back through the row-drawing methods
    // below.
    decoder.Painter = &FPainter;
    return true;
  }

  void BeginPath() override {
    // Any painter rule other than 1 becomes the library's rule 1; for example painter rule 2 gives
    // 1 and rule 1 gives 0.
    O.OvpR_set_fill_rule(R(), FPainter.GetFillRule() != 1 ? 1 : 0);
    O.OvpR_new_path(R());
  }
  void MoveTo(double x, double y) override { O.OvpR_move_to(R(), x, y); }
  void LineTo(double x, double y) override { O.OvpR_line_to(R(), x, y); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    O.OvpR_curve_to(R(), x1, y1, x2, y2, x3, y3);
  }
  void ClosePath() override { O.OvpR_close_path(R()); }
  void FillRuleChanged() override {
    const uint8_t rule = FPainter.GetFillRule();
    // Unlike BeginPath, values other than 1 or 2 leave the library's current rule untouched.
    if (rule == 1 || rule == 2) O.OvpR_set_fill_rule(R(), rule == 1 ? 0 : 1);
  }

  void Fill() override {
    // Begin resets the library's state, so alpha, operator and source must be set after it or they
    // would be wiped.
    Begin();
    O.OvpR_set_fill_alpha(R(), FPainter.GetFillAlpha());
    O.OvpR_set_operator(R(), Operator());
    Source(false);
    O.OvpR_fill_path(R());
    EndPaint();
  }
  void Stroke() override {
    Begin();
    O.OvpR_set_stroke_alpha(R(), FPainter.GetStrokeAlpha());
    O.OvpR_set_operator(R(), Operator());
    Source(true);
    LineState();
    O.OvpR_stroke_path(R());
    EndPaint();
  }
  void FillAndStroke() override {
    Begin();
    // The operator is set once for both paints, while fill and stroke each get their own source
    // and alpha.
    O.OvpR_set_operator(R(), Operator());
    Source(false);
    O.OvpR_set_fill_alpha(R(), FPainter.GetFillAlpha());
    Source(true);
    O.OvpR_set_stroke_alpha(R(), FPainter.GetStrokeAlpha());
    LineState();
    O.OvpR_stroke_and_fill_path(R());
    EndPaint();
  }
  void EndPath() override {
    // A clip with no paint: no Begin has run, so the matrix is written here before the clip is
    // set, and the path is then cleared.
    if (FPainter.ClipPending()) {
      ApplyMatrix();
      O.OvpR_set_clip(R());
      FPainter.SetClipPending(false);
      O.OvpR_clear_path(R());
    } else {
      O.OvpR_new_path(R());
    }
  }
  void SaveState() override { O.OvpR_save(R()); }
  void RestoreState() override { O.OvpR_restore(R()); }

  void FillShading() override {
    TPattern* pattern = FPainter.GetFillPattern();
    // Only shading patterns are drawn here; a missing pattern or any other type returns without
    // touching the library.
    if (!pattern || pattern->PatternType != 2) return;
    Begin();
    O.OvpR_set_operator(R(), Operator());
    O.OvpR_set_fill_alpha(R(), FPainter.GetFillAlpha());
    FPainter.SetPatternExternalRenderer(*pattern, false);
    O.OvpR_draw_shading(R());
  }

  void DrawImageRowsExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height, int32_t format,
                         bool interpolate, int32_t keyLow, int32_t keyHigh) override {
    // The state is reset even when the stride is not positive and nothing is drawn.
    ImageState();
    if (stride > 0) O.OvpR_draw_image(R(), rows, width, height, stride, format, interpolate, keyLow, keyHigh);
  }
  void DrawPaletteImageExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height, int32_t format,
                            const uint8_t* palette, size_t paletteBytes, bool interpolate, int32_t keyLow,
                            int32_t keyHigh) override {
    ImageState();
    if (stride > 0)
      O.OvpR_draw_palette_image(R(), rows, width, height, stride, format, palette, int32_t(paletteBytes),
                                interpolate, keyLow, keyHigh);
  }
  // A stencil mask: the unit square filled through the mask as a clip.
  void FillImageMaskExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height, int32_t format,
                         const uint8_t*, size_t, bool interpolate) override {
    Begin();
    if (stride <= 0) return;
    // The mask is installed as a clip inside a save, and the picture's unit square is filled
    // through the painter's own Fill, so the fill colour or pattern, alpha and operator all apply;
    // the restore drops the mask clip.
    FPainter.SaveState();
    O.OvpR_set_image_clip(R(), rows, width, height, stride, interpolate, format);
    FPainter.BeginPath();
    FPainter.MoveTo(0, 0);
    FPainter.LineTo(0, 1);
    FPainter.LineTo(1, 1);
    FPainter.LineTo(1, 0);
    FPainter.ClosePath();
    FPainter.Fill();
    FPainter.RestoreState();
  }

 private:
  TExternalRenderer& O;

  // The handle is read from the painter on every call rather than kept here.
  void* R() const { return FPainter.GetExternalRendererHandle(); }
  int32_t Operator() const { return TExternalRenderer::BlendModeToOperator(FPainter.GetBlendMode()); }
  void ApplyMatrix() {
    TPDFMatrix m;
    FPainter.GetMatrix(m);
    O.OvpR_set_matrix(R(), m.a, m.b, m.c, m.d, m.e, m.f);
  }
  void Begin() {
    // Everything set before this call is reset, which is why every paint calls it first.
    O.OvpR_gState_init(R());
    ApplyMatrix();
  }
  void ImageState() {
    Begin();
    O.OvpR_set_operator(R(), Operator());
    O.OvpR_set_fill_alpha(R(), FPainter.GetFillAlpha());
  }
  void Source(bool stroke) {
    TPattern* pattern = stroke ? FPainter.GetStrokePattern() : FPainter.GetFillPattern();
    // Pattern type 0 counts as no pattern and falls through to the solid colour.
    if (pattern && pattern->PatternType != 0) {
      FPainter.SetPatternExternalRenderer(*pattern, stroke);
      return;
    }
    const uint32_t c = stroke ? FPainter.GetStrokeColor() : FPainter.GetFillColor();
    // Red sits in the low byte; for example 0x00FF8000 gives red 0, green 128/255 and blue 1.
    // Alpha is set separately by the caller.
    const double red = (c & 0xFF) / 255.0, green = ((c >> 8) & 0xFF) / 255.0, blue = ((c >> 16) & 0xFF) / 255.0;
    if (stroke) O.OvpR_set_stroke_rgba(R(), red, green, blue);
    else O.OvpR_set_fill_rgba(R(), red, green, blue);
  }
  void LineState() {
    const int32_t cap = FPainter.GetLineCap(), join = FPainter.GetLineJoin();
    // Caps or joins outside 0 to 2 are not sent, so the library keeps the value its state reset
    // gave it.
    if (cap >= 0 && cap <= 2) O.OvpR_set_line_cap(R(), cap);
    if (join >= 0 && join <= 2) O.OvpR_set_line_join(R(), join);
    O.OvpR_set_line_width(R(), FPainter.GetLineWidth());
    O.OvpR_set_miter_limit(R(), FPainter.GetMiterLimit());
    const std::vector<double>& dash = FPainter.GetDash();
    // An empty dash array goes as a null pointer with count 0.
    O.OvpR_set_dash(R(), dash.empty() ? nullptr : dash.data(), int32_t(dash.size()), FPainter.GetDashPhase());
  }
  void EndPaint() {
    // The pending clip is applied after the paint, so the painted path is also the new clip.
    if (FPainter.ClipPending()) {
      O.OvpR_set_clip(R());
      FPainter.SetClipPending(false);
    }
    O.OvpR_clear_path(R());
  }
};

}  // namespace

void TPagePainter::Begin(const TExternalRendererStart& start) {
  auto binding = std::make_unique<TExternalRenderer>();
  // If the library cannot be loaded or the renderer cannot be created, the binding is freed and no
  // back end is installed.
  if (!binding->LoadLibrary(WideToUTF8(start.Library))) return;
  // A non-null target selects the window renderer; otherwise the renderer is created with the
  // given width and height.
  void* renderer = start.Target ? binding->OvpR_renderer_win32_create(start.Target)
                                : binding->OvpR_renderer_create(start.Width, start.Height);
  if (!renderer) return;
  // The reference is taken before the move, since the binding object itself stays alive inside the
  // painter afterwards.
  TExternalRenderer& bound = *binding;
  AttachExternalRenderer(std::move(binding), renderer);
  InstallBackend(kPainterExternalRenderer, std::make_unique<TExternalRendererBackend>(*this, bound));
}

void TPagePainter::FinishExternalRenderer(TExternalRendererTarget* dc) {
  // Does nothing unless this painter runs in external-renderer mode with a library attached.
  if (FMode != kPainterExternalRenderer || !FExternalRenderer) return;
  ReleaseGDIPlus();
  FExternalRenderer->OvpR_renderer_draw_to_DC(FExternalRendererHandle, dc, 0, 0, 32);
}

void TPagePainter::FinishExternalRendererMemory(uint8_t* buffer, int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (FMode != kPainterExternalRenderer || !FExternalRenderer) return;
  ReleaseGDIPlus();
  FExternalRenderer->OvpR_renderer_draw_to_memory(FExternalRendererHandle, buffer, width, height, bitsPerPixel);
}

void TPagePainter::SetPatternExternalRenderer(TPattern& p, bool forStroke) {
  if (!FExternalRenderer) return;
  const TExternalRenderer& o = *FExternalRenderer;
  void* const r = FExternalRendererHandle;
  // The library tells fill and stroke patterns apart by this flag: 1 for stroke, 0 for fill.
  const int32_t s = forStroke;
  const TPDFMatrix& m = p.Matrix;
  // For example, a box of [0 0 10 5] is valid while [0 0 0 5] is not; the flag is passed on rather
  // than used to skip the pattern.
  const bool validBox = p.BBox[2] > p.BBox[0] && p.BBox[3] > p.BBox[1];
  if (p.PatternType == 1) {
    o.OvpR_pattern_init(r, s, 1);
    o.OvpR_pattern_set_matrix(r, s, m.a, m.b, m.c, m.d, m.e, m.f);
    o.OvpR_pattern_set_bBox(r, s, p.BBox[0], p.BBox[1], p.BBox[2], p.BBox[3], validBox);
    o.OvpR_pattern_set_stepX(r, s, p.XStep);
    o.OvpR_pattern_set_stepY(r, s, p.YStep);
    o.OvpR_pattern_set_tilingType(r, s, p.TilingType);
    o.OvpR_pattern_set_paintType(r, s, p.PaintType);
    // An empty cell buffer is sent as a null pointer.
    o.OvpR_pattern_set_tile_buffer(r, s, p.CellBuffer.empty() ? nullptr : p.CellBuffer.data());
    o.OvpR_pattern_set_tile_size(r, s, p.CellWidth, p.CellHeight);
    return;
  }
  if (p.PatternType != 2) return;
  // The matrix is written before the type check, so a shading type outside 1 to 7 leaves only the
  // matrix set.
  o.OvpR_pattern_set_matrix(r, s, m.a, m.b, m.c, m.d, m.e, m.f);
  if (p.ShadingType < 1 || p.ShadingType > 7) return;
  o.OvpR_pattern_init(r, s, 2);
  o.OvpR_shading_init(r, s, p.ShadingType);
  if (p.HasBackground())
    o.OvpR_shading_set_background_color(r, s, p.BackgroundColor.R, p.BackgroundColor.G, p.BackgroundColor.B);
  o.OvpR_shading_set_bBox(r, s, p.BBox[0], p.BBox[1], p.BBox[2], p.BBox[3], validBox);
  o.OvpR_shading_set_domain(r, s, p.Domain[0], p.Domain[1], p.Domain[2], p.Domain[3]);
  o.OvpR_shading_set_coords(r, s, p.Coords[0], p.Coords[1], p.Coords[2], p.Coords[3], p.Coords[4], p.Coords[5]);
  o.OvpR_shading_set_matrix(r, s, m.a, m.b, m.c, m.d, m.e, m.f);
  const TPDFMatrix& sm = p.ShadeMatrix;
  o.OvpR_shading_set_shading_matrix(r, s, sm.a, sm.b, sm.c, sm.d, sm.e, sm.f);
  o.OvpR_shading_set_extend(r, s, p.Extend[0], p.Extend[1]);
  // The pattern's address is passed as the context for the colour callback.
  o.OvpR_shading_set_function(r, s, ExternalRendererShadingColor, &p);
  o.OvpR_shading_set_color_components(r, s, p.ComponentTotal);
  // Types 4 and above also receive their bit widths, decode array and raw stream bytes.
  if (p.ShadingType >= 4) {
    o.OvpR_shading_set_bitsPerCoordinate(r, s, p.BitsPerCoordinate);
    o.OvpR_shading_set_bitsPerComponent(r, s, p.BitsPerComponent);
    o.OvpR_shading_set_bitsPerFlag(r, s, p.BitsPerFlag);
    o.OvpR_shading_set_verticesPerRow(r, s, p.VerticesPerRow);
    o.OvpR_shading_set_decode(r, s, p.GetDecode(), p.GetDecodeCount());
    o.OvpR_shading_set_buffer(r, s, reinterpret_cast<const uint8_t*>(p.StreamData.data()),
                              int32_t(p.StreamData.size()));
  }
}
