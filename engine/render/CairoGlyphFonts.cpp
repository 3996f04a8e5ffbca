#include "render/CairoGlyphFonts.h"

#include <cairo.h>

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/TextConversion.h"
#include "fonts/GenericCanvas.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"

namespace {

struct TGlyphOutline {
  TPDFGenericShape Shape;
  double Advance = 0;
};

// What a cairo font of ours holds: the outlines by glyph index, and the
// index of each glyph key. It belongs to the font face (its user data), so
// it lives as long as a surface still needs the glyphs: a PDF surface draws
// them again when it writes its fonts.
struct TFaceGlyphs {
  std::vector<TGlyphOutline> Outlines;
  std::unordered_map<std::string, unsigned long> Index;
};

const cairo_user_data_key_t kFaceGlyphsKey{};

void FreeFaceGlyphs(void* data) { delete static_cast<TFaceGlyphs*>(data); }

cairo_status_t RenderGlyph(cairo_scaled_font_t* scaledFont, unsigned long index, cairo_t* cr,
                           cairo_text_extents_t* extents) {
  auto* glyphs = static_cast<TFaceGlyphs*>(
      cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaledFont), &kFaceGlyphsKey));
  if (!glyphs || index >= glyphs->Outlines.size()) return CAIRO_STATUS_SUCCESS;
  const TGlyphOutline& glyph = glyphs->Outlines[index];
  double cx = 0, cy = 0;  // the current point, for quadratic pieces
  cairo_new_path(cr);
  glyph.Shape.ForEachCommand([&](uint8_t kind, const double* p) {
    switch (kind) {
      case kShapeMoveTo: cairo_move_to(cr, cx = p[0], cy = p[1]); break;
      case kShapeLineTo: cairo_line_to(cr, cx = p[0], cy = p[1]); break;
      case kShapeCurveTo: cairo_curve_to(cr, p[0], p[1], p[2], p[3], cx = p[4], cy = p[5]); break;
      case kShapeQuadCurveTo:
        cairo_curve_to(cr, cx + 2.0 / 3.0 * (p[0] - cx), cy + 2.0 / 3.0 * (p[1] - cy),
                       p[2] + 2.0 / 3.0 * (p[0] - p[2]), p[3] + 2.0 / 3.0 * (p[1] - p[3]), p[2], p[3]);
        cx = p[2], cy = p[3];
        break;
      case kShapeClosePath: cairo_close_path(cr); break;
      default: break;
    }
  });
  // Outlines are filled with the non-zero rule, as the rasterisers fill them.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  extents->x_advance = glyph.Advance;
  extents->y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

// The font's extents, which cairo takes for the room a glyph may cover
// before it has drawn it (and cuts what it shows to that room): generous
// ones in the rasterisers' units, whose em is 1000 to 2048 of them.
constexpr double kGlyphRoom = 4096;

cairo_status_t InitFont(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
  extents->ascent = kGlyphRoom;
  extents->descent = kGlyphRoom;
  extents->height = 2 * kGlyphRoom;
  extents->max_x_advance = 2 * kGlyphRoom;
  extents->max_y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

cairo_font_face_t* NewFace() {
  cairo_font_face_t* face = cairo_user_font_face_create();
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  cairo_user_font_face_set_init_func(face, InitFont);
  cairo_user_font_face_set_render_glyph_func(face, RenderGlyph);
  auto* glyphs = new TFaceGlyphs;
  if (cairo_font_face_set_user_data(face, &kFaceGlyphsKey, glyphs, FreeFaceGlyphs) != CAIRO_STATUS_SUCCESS) {
    delete glyphs;
    cairo_font_face_destroy(face);
    return nullptr;
  }
  return face;
}

}  // namespace

TCairoGlyphFonts::~TCairoGlyphFonts() {
  for (auto& [font, face] : FFaces) cairo_font_face_destroy(face);
}

bool TCairoGlyphFonts::Show(cairo_t* cr, const TPDFTextGlyph& glyph) {
  if (!cr || !glyph.Font || !glyph.Outline || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
  const double det = glyph.A * glyph.D - glyph.B * glyph.C;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(glyph.X) || !std::isfinite(glyph.Y))
    return false;
  cairo_font_face_t*& face = FFaces[glyph.Font];
  if (!face) face = NewFace();
  if (!face) return false;
  auto* glyphs = static_cast<TFaceGlyphs*>(cairo_font_face_get_user_data(face, &kFaceGlyphsKey));
  if (!glyphs) return false;
  // A font's glyphs are met once a page: the outlines of the first showing
  // serve every later one. The font face is not told of new glyphs, as it
  // asks for each index when it first draws it.
  auto [at, added] = glyphs->Index.try_emplace(glyph.Key, glyphs->Outlines.size());
  if (added) glyphs->Outlines.push_back({*glyph.Outline, glyph.Advance});

  // Glyph units to the device through the font matrix; cairo's y grows
  // downwards in the font's space as on the device, so the units (y up) are
  // taken through the matrix as they are.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_font_face(cr, face);
  const cairo_matrix_t m{glyph.A, glyph.B, glyph.C, glyph.D, 0, 0};
  cairo_set_font_matrix(cr, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  const cairo_glyph_t shown{at->second, glyph.X, glyph.Y};
  std::string text = WideToUTF8(glyph.Text);
  bool drawn = false;
  if (text.empty()) {
    cairo_show_glyphs(cr, &shown, 1);
  } else {
    const cairo_text_cluster_t cluster{int(text.size()), 1};
    cairo_show_text_glyphs(cr, text.data(), int(text.size()), &shown, 1, &cluster, 1, cairo_text_cluster_flags_t(0));
  }
  drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_restore(cr);
  return drawn;
}
