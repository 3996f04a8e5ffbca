// SPDX-License-Identifier: Apache-2.0
#include "render/CairoGlyphFonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/TextConversion.h"
#include "core/Utilities.h"
#include "fonts/FontRasterizer.h"
#include "fonts/GenericCanvas.h"
#include "fonts/Matrix.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"

namespace {

struct TGlyphOutline {
  TPDFGenericShape Shape;
  double Advance = 0;
  double Em = 1;  // the shape's units to the font's em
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
  const double scale = 1 / glyph.Em;  // the shape's units to ems
  // A subpath is begun only when something is drawn from its start: a
  // move with nothing after it, or closed at once, adds nothing to the
  // fill but bytes to every font a surface writes.
  double cx = 0, cy = 0;  // the current point, for quadratic pieces
  double sx = 0, sy = 0;  // the start of the subpath
  bool begun = false;     // the subpath has a piece
  // A fill closes every subpath itself, but a surface writes a closed box
  // as one rectangle; a subpath closed last leaves a move after it. So a
  // close is written before the next subpath, and at the end only for a
  // glyph that is one box (a text cell).
  bool closing = false;  // the last subpath was closed
  int subpaths = 0, lines = 0, curves = 0;
  auto begin = [&] {
    if (begun) return;
    if (closing) cairo_close_path(cr);
    closing = false;
    cairo_move_to(cr, sx, sy);
    begun = true;
    ++subpaths;
  };
  cairo_new_path(cr);
  cairo_scale(cr, scale, scale);
  glyph.Shape.ForEachCommand([&](uint8_t kind, const double* p) {
    switch (kind) {
      case kShapeMoveTo:
        cx = sx = p[0], cy = sy = p[1];
        begun = false;
        break;
      case kShapeLineTo:
        begin();
        ++lines;
        cairo_line_to(cr, cx = p[0], cy = p[1]);
        break;
      case kShapeCurveTo:
        begin();
        ++curves;
        cairo_curve_to(cr, p[0], p[1], p[2], p[3], cx = p[4], cy = p[5]);
        break;
      case kShapeQuadCurveTo:
        begin();
        ++curves;
        cairo_curve_to(cr, cx + 2.0 / 3.0 * (p[0] - cx), cy + 2.0 / 3.0 * (p[1] - cy),
                       p[2] + 2.0 / 3.0 * (p[0] - p[2]), p[3] + 2.0 / 3.0 * (p[1] - p[3]), p[2], p[3]);
        cx = p[2], cy = p[3];
        break;
      case kShapeClosePath:
        // The next piece starts again where this subpath did.
        closing = closing || begun;
        cx = sx, cy = sy;
        begun = false;
        break;
      default: break;
    }
  });
  if (closing && subpaths == 1 && lines <= 4 && curves == 0) cairo_close_path(cr);
  // Outlines are filled with the non-zero rule, as the rasterisers fill them.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  extents->x_advance = glyph.Advance * scale;
  extents->y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

// The font's extents, which cairo takes for the room a glyph may cover
// before it has drawn it (and cuts what it shows to that room): generous
// ones, in ems. The fonts' units are ems, not the rasterisers' units: cairo
// leaves out a glyph whose origin lies more than ten of them outside the
// surface, which cut off every glyph reaching into a crop area from its
// edge. (In ems cairo also writes an outline's numbers shortest: it keeps
// three decimals of whatever the unit.)
constexpr double kGlyphRoom = 4;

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

double EmOf(const TPDFTextGlyph& glyph) {
  const double em = std::fabs(glyph.Em);
  return std::isfinite(em) && em > 0 ? em : 1000;
}

// The fonts of text cells share one face, under a key no font program has.
const char kTextCellsFont = 0;

// The key of a face's size glyph, which no glyph name or text cell has.
const char kSizeGlyph[] = "\x03";

// A text cell's glyph: a box the width given, half an em high about the
// baseline.
TGlyphOutline TextCell(double width, double advance, double em) {
  TGlyphOutline cell;
  cell.Shape.MoveTo(0, -em / 4);
  cell.Shape.LineTo(width, -em / 4);
  cell.Shape.LineTo(width, em / 4);
  cell.Shape.LineTo(0, em / 4);
  cell.Shape.ClosePath();
  cell.Advance = advance;
  cell.Em = em;
  return cell;
}

// What a text cell is painted with: as faint as cairo still draws (it drops
// paint at or below 255/65535) and far below what a reader's eye or a
// renderer's rounding shows on any background.
constexpr double kTextCellAlpha = 0.005;

// A font program as cairo holds it: the bytes, the FreeType face over them
// and the library the face belongs to (one for each program: a library is
// not to be used from two threads at once, and cairo lets go of a face
// whenever the last surface using it does, on whatever thread). It belongs
// to the cairo font face (its user data), which frees it when cairo no
// longer needs the face; the font face's own check face, made in the same
// library over the same bytes, is freed first (FreeProgramFaces).
struct TProgramBytes {
  std::string Bytes;
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  ~TProgramBytes() {
    if (Face) FT_Done_Face(Face);
    if (Library) FT_Done_FreeType(Library);
  }
};

const cairo_user_data_key_t kProgramBytesKey{};

void FreeProgramBytes(void* data) { delete static_cast<TProgramBytes*>(data); }

// The program's face as cairo draws it: outlines as the program has them,
// unhinted, and no bitmaps a program may carry for small sizes.
constexpr int kProgramLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// The size of a check face: an em of 1000 pixels, as the engine's outlines
// are measured.
constexpr FT_F26Dot6 kCheckEm = 1000 * 64;

// How far the box of a program's glyph may lie from the box of the engine's
// outline, in thousandths of an em: the two interpreters round apart, by
// far less.
constexpr double kGlyphBoxSlack = 4;

// How far the page's advance of a glyph may differ from the program's, in
// thousandths of an em: a page gives its widths in whole thousandths.
constexpr double kAdvanceSlack = 1;

}  // namespace

TCairoGlyphFonts::~TCairoGlyphFonts() {
  for (auto& [font, face] : FFaces) cairo_font_face_destroy(face);
  // A check face before the font face that keeps its library and bytes.
  for (const auto& program : FPrograms) {
    FT_Done_Face(static_cast<FT_Face>(program->CheckFace));
    cairo_font_face_destroy(program->Face);
  }
}

TCairoGlyphFonts::TProgramFace* TCairoGlyphFonts::ProgramFace(const TPDFFontRasterizer& rasterizer) {
  TPDFFontRasterizer::TProgramCopy copy = rasterizer.CopyProgram();
  if (copy.Kind == TPDFFontRasterizer::TProgramKind::None || copy.Bytes.empty()) return nullptr;
  // Fonts of a page often embed the same program each: it is one font of
  // the crop.
  const size_t hash = std::hash<std::string>()(copy.Bytes);
  for (const auto& program : FPrograms)
    if (program->Hash == hash &&
        static_cast<TProgramBytes*>(cairo_font_face_get_user_data(program->Face, &kProgramBytesKey))->Bytes ==
            copy.Bytes)
      return program.get();
  auto bytes = std::make_unique<TProgramBytes>();
  bytes->Bytes = std::move(copy.Bytes);
  const auto* data = reinterpret_cast<const FT_Byte*>(bytes->Bytes.data());
  const auto size = FT_Long(bytes->Bytes.size());
  if (FT_Init_FreeType(&bytes->Library) != 0) {
    bytes->Library = nullptr;
    return nullptr;
  }
  if (FT_New_Memory_Face(bytes->Library, data, size, 0, &bytes->Face) != 0) {
    bytes->Face = nullptr;
    return nullptr;
  }
  FT_Face check = nullptr;
  if (!FT_IS_SCALABLE(bytes->Face) || FT_New_Memory_Face(bytes->Library, data, size, 0, &check) != 0) return nullptr;
  if (FT_Set_Char_Size(check, 0, kCheckEm, 72, 72) != 0) {
    FT_Done_Face(check);
    return nullptr;
  }
  cairo_font_face_t* created = cairo_ft_font_face_create_for_ft_face(bytes->Face, kProgramLoadFlags);
  if (cairo_font_face_status(created) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(created, &kProgramBytesKey, bytes.get(), FreeProgramBytes) !=
          CAIRO_STATUS_SUCCESS) {
    // The face goes before the bytes and library it reads.
    cairo_font_face_destroy(created);
    FT_Done_Face(check);
    return nullptr;
  }
  bytes.release();  // the font face's now
  auto program = std::make_unique<TProgramFace>();
  program->Face = created;
  program->CheckFace = check;
  program->Hash = hash;
  FPrograms.push_back(std::move(program));
  return FPrograms.back().get();
}

const TCairoGlyphFonts::TProgramGlyph* TCairoGlyphFonts::ProgramGlyph(cairo_t* cr, const TPDFTextGlyph& glyph) {
  if (!glyph.Rasterizer || cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_PDF) return nullptr;
  auto [at, added] = FRasterizerGlyphs.try_emplace(glyph.Rasterizer);
  TRasterizerGlyphs& glyphs = at->second;
  if (added) glyphs.Program = ProgramFace(*glyph.Rasterizer);
  if (!glyphs.Program) return nullptr;
  auto known = glyphs.Glyphs.find(glyph.Key);
  if (known == glyphs.Glyphs.end()) {
    // Only a glyph with the outline the engine draws tells whether the
    // program's glyph is the same (text alone comes without one).
    if (!glyph.Outline) return nullptr;
    known = glyphs.Glyphs.emplace(glyph.Key, TProgramGlyph{}).first;
    // The program's glyph for the key, and whether its outline is the one
    // the engine draws: its control box against the box of the engine's
    // outline, both in thousandths of an em.
    auto check = static_cast<FT_Face>(glyphs.Program->CheckFace);
    int32_t found = -1;
    std::string name;
    if (!glyph.Rasterizer->ProgramGlyph(glyph.Key, found, name)) return nullptr;
    FT_UInt ftIndex = name.empty() ? FT_UInt(found) : FT_Get_Name_Index(check, name.c_str());
    if (!name.empty() && ftIndex == 0 && name != ".notdef") return nullptr;
    if (FT_Load_Glyph(check, ftIndex, kProgramLoadFlags) != 0 || check->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return nullptr;
    double left = 1e300, bottom = 1e300, right = -1e300, top = -1e300;
    const double units = 1000 / EmOf(glyph);
    glyph.Outline->ForEachCommand([&](uint8_t kind, const double* p) {
      for (int32_t i = 0; i + 1 < ShapeNumbersOfKind(kind); i += 2) {
        left = std::min(left, p[i] * units), right = std::max(right, p[i] * units);
        bottom = std::min(bottom, p[i + 1] * units), top = std::max(top, p[i + 1] * units);
      }
    });
    const FT_Outline& outline = check->glyph->outline;
    bool same = false;
    if (outline.n_points == 0) {
      same = right < left;  // both empty
    } else if (right >= left) {
      FT_BBox box;
      FT_Outline_Get_CBox(&outline, &box);
      auto near = [](FT_Pos ft, double engine) { return std::fabs(double(ft) / 64 - engine) <= kGlyphBoxSlack; };
      same = near(box.xMin, left) && near(box.xMax, right) && near(box.yMin, bottom) && near(box.yMax, top);
    }
    if (same)
      known->second = {glyphs.Program->Face, long(ftIndex), double(check->glyph->linearHoriAdvance) / 65536,
                       outline.n_points > 0, {left, bottom, right, top}};
  }
  // A reader lays out the text of a font by the advances the font gives
  // (cairo gives the program's): where the page's differ, the program's
  // glyph would draw in place but its text would part or run together
  // words where the page does not.
  if (known->second.Index < 0 ||
      !(std::fabs(glyph.Advance * 1000 / EmOf(glyph) - known->second.Advance) <= kAdvanceSlack))
    return nullptr;
  return &known->second;
}

cairo_font_face_t* TCairoGlyphFonts::Face(const void* font) {
  cairo_font_face_t*& face = FFaces[font];
  if (!face) face = NewFace();
  return face;
}

bool TCairoGlyphFonts::Show(cairo_t* cr, const TPDFTextGlyph& glyph, bool withText) {
  if (!cr || !glyph.Font || !glyph.Outline || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
  // A glyph without text keeps the font of outlines, where it has an index
  // of its own; cairo would give the program's glyph the text of the
  // program's own map.
  if (const TProgramGlyph* program = withText ? ProgramGlyph(cr, glyph) : nullptr) {
    if (!ShowIndex(cr, program->Face, program->Index, glyph, true, false, true)) return false;
    FRun.Inked = true;
    return true;
  }
  cairo_font_face_t* face = Face(glyph.Font);
  auto* glyphs = face ? static_cast<TFaceGlyphs*>(cairo_font_face_get_user_data(face, &kFaceGlyphsKey)) : nullptr;
  if (!glyphs) return false;
  // A font's glyphs are met once a page: the outlines of the first showing
  // serve every later one. The font face is not told of new glyphs, as it
  // asks for each index when it first draws it. A glyph shown without text
  // has an index of its own: a PDF reader takes a glyph's text from its
  // index.
  auto [at, added] = glyphs->Index.try_emplace(withText ? glyph.Key : glyph.Key + '\x01', glyphs->Outlines.size());
  if (added) glyphs->Outlines.push_back({*glyph.Outline, glyph.Advance, EmOf(glyph)});
  return ShowIndex(cr, face, at->second, glyph, withText);
}

// Whether a glyph's ink (a box in thousandths of an em) reaches into the
// surface, whatever the clip: a surface leaves out a run of text whose ink
// lies wholly outside it, text and all.
static bool InkMeetsSurface(cairo_t* cr, const TPDFTextGlyph& glyph, const double (&box)[4]) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  cairo_restore(cr);
  const double units = EmOf(glyph) / 1000;
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  for (double gx : {box[0], box[2]})
    for (double gy : {box[1], box[3]}) {
      const double x = glyph.A * gx * units + glyph.C * gy * units + glyph.X;
      const double y = glyph.B * gx * units + glyph.D * gy * units + glyph.Y;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  constexpr double kInside = 0.01;  // device units
  return right > x1 + kInside && left < x2 - kInside && bottom > y1 + kInside && top < y2 - kInside;
}

bool TCairoGlyphFonts::ShowTextOnly(cairo_t* cr, const TPDFTextGlyph& glyph) {
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
  if (StandsForNoText(glyph.Text)) return false;
  if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_SVG) return false;
  const double em = EmOf(glyph);
  if (!std::isfinite(glyph.Advance)) return false;
  // Where the font's program is handed over, its text goes with the
  // program's glyphs (a reader that meets a glyph's text twice in one
  // font, as where text is drawn again to look bold, takes it once): a
  // glyph with ink painted as faintly as a cell; one without (a space)
  // in the program's run it follows, which holds ink, as a surface leaves
  // out a run with none.
  if (const TProgramGlyph* program = ProgramGlyph(cr, glyph)) {
    if (program->Inked && InkMeetsSurface(cr, glyph, program->Box))
      return ShowIndex(cr, program->Face, program->Index, glyph, true, true, true);
    if (FRun.Program && !FRun.Cells && FRun.Inked && FRun.Context == cr && program->Face == FRun.Face)
      return ShowIndex(cr, program->Face, program->Index, glyph, true, false, true);
  }
  // The cell joins the glyphs of its own font where it has one: a font
  // written apart for cells costs a crop its whole structure again.
  cairo_font_face_t* face = Face(glyph.Font ? glyph.Font : &kTextCellsFont);
  auto* glyphs = face ? static_cast<TFaceGlyphs*>(cairo_font_face_get_user_data(face, &kFaceGlyphsKey)) : nullptr;
  if (!glyphs) return false;
  // One glyph for each text and cell size.
  const double width = std::max(glyph.Advance, em / 10);
  std::string key = "\x02";
  key += WideToUTF8(glyph.Text);
  key += '\x02';
  key += PrintfNumberText(glyph.Advance, std::chars_format::fixed, 6);
  key += '/';
  key += PrintfNumberText(em, std::chars_format::fixed, 6);
  auto [at, added] = glyphs->Index.try_emplace(key, glyphs->Outlines.size());
  if (added) glyphs->Outlines.push_back(TextCell(width, glyph.Advance, em));
  return ShowIndex(cr, face, at->second, glyph, true, true);
}

bool TCairoGlyphFonts::ShowIndex(cairo_t* cr, cairo_font_face_t* face, unsigned long index,
                                 const TPDFTextGlyph& glyph, bool withText, bool cells, bool program) {
  if (TPDFMatrix inverse; !InvertMatrix({glyph.A, glyph.B, glyph.C, glyph.D, 0, 0}, inverse) ||
                          !std::isfinite(glyph.X) || !std::isfinite(glyph.Y))
    return false;
  // Glyph units to the device through the font matrix; cairo's y grows
  // downwards in the font's space as on the device, so the units (y up) are
  // taken through the matrix as they are.
  const double em = EmOf(glyph);
  // A program's outlines stand y up, as cairo turns them into the font's
  // space.
  const double flip = program ? -1 : 1;
  const double matrix[4] = {glyph.A * em, glyph.B * em, flip * glyph.C * em, flip * glyph.D * em};
  const std::string text = withText ? WideToUTF8(glyph.Text) : std::string();
  // A run either carries the text of each of its glyphs or none: a glyph
  // without text among glyphs with theirs would be written as a span of its
  // own.
  if (FRun.Context != cr || FRun.Face != face || !std::equal(matrix, matrix + 4, FRun.Matrix) ||
      FRun.Cells != cells || FRun.Program != program ||
      (!FRun.Indices.empty() && FRun.Text.empty() != text.empty()))
    Flush();
  FRun.Context = cr;
  FRun.Cells = cells;
  FRun.Program = program;
  FRun.Face = face;
  std::copy(matrix, matrix + 4, FRun.Matrix);
  FRun.Indices.push_back(index);
  FRun.Positions.push_back(glyph.X);
  FRun.Positions.push_back(glyph.Y);
  FRun.Text += text;
  FRun.TextBytes.push_back(int(text.size()));
  return true;
}

void TCairoGlyphFonts::Flush() {
  TRun run;
  std::swap(run, FRun);
  cairo_t* cr = run.Context;
  if (!cr || run.Indices.empty() || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
  cairo_save(cr);
  if (run.Cells) {
    // Text alone is shown whatever the clip, which would hide it from the
    // surface too.
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, kTextCellAlpha);
  }
  cairo_identity_matrix(cr);
  cairo_set_font_face(cr, run.Face);
  const cairo_matrix_t m{run.Matrix[0], run.Matrix[1], run.Matrix[2], run.Matrix[3], 0, 0};
  cairo_set_font_matrix(cr, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  if (!run.Program && cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF &&
      FSized.insert({run.Face, {m.xx, m.yx, m.xy, m.yy}}).second)
    ShowSizeGlyph(cr, run.Face);
  std::vector<cairo_glyph_t> shown(run.Indices.size());
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = {run.Indices[i], run.Positions[2 * i], run.Positions[2 * i + 1]};
  if (run.Text.empty()) {
    cairo_show_glyphs(cr, shown.data(), int(shown.size()));
  } else {
    std::vector<cairo_text_cluster_t> clusters(shown.size());
    for (size_t i = 0; i < clusters.size(); ++i) clusters[i] = {run.TextBytes[i], 1};
    cairo_show_text_glyphs(cr, run.Text.data(), int(run.Text.size()), shown.data(), int(shown.size()),
                           clusters.data(), int(clusters.size()), cairo_text_cluster_flags_t(0));
  }
  cairo_restore(cr);
}

// A PDF reader sizes the text of a font such as cairo writes ours (glyph
// procedures named by number) by the width of its first glyph, taken for
// half an em: a first glyph a whole em wide made the text twice its size,
// and narrow gaps between wide letters, which the reader takes for spaces
// at the text's own size, no longer parted its words. So every font of
// ours starts with a space half an em wide, drawn too faintly to be seen
// in the middle of what the context shows (where cairo cannot leave it out
// as unseen; a reader takes a space for the end of a word wherever it is).
void TCairoGlyphFonts::ShowSizeGlyph(cairo_t* cr, cairo_font_face_t* face) {
  auto* glyphs = static_cast<TFaceGlyphs*>(cairo_font_face_get_user_data(face, &kFaceGlyphsKey));
  if (!glyphs) return;
  auto [at, added] = glyphs->Index.try_emplace(kSizeGlyph, glyphs->Outlines.size());
  if (added) glyphs->Outlines.push_back(TextCell(0.5, 0.5, 1));
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, 0, 0, 0, kTextCellAlpha);
  const cairo_glyph_t shown{at->second, (x1 + x2) / 2, (y1 + y2) / 2};
  const cairo_text_cluster_t cluster{1, 1};
  cairo_show_text_glyphs(cr, " ", 1, &shown, 1, &cluster, 1, cairo_text_cluster_flags_t(0));
  cairo_restore(cr);
}
