// SPDX-License-Identifier: Apache-2.0
// Text kept as text on cairo's vector surfaces: each font program of a page
// becomes a cairo font whose glyphs are the outlines the engine's rasterisers
// draw, shown with the text they stand for. cairo writes such a font into a
// PDF as a font of its own with the text of every glyph (the crop's text can
// be selected and searched) and into an SVG as glyph outlines.
//
// On a PDF surface a font program the document embeds is handed to cairo
// itself, through a FreeType face over a copy of its bytes: cairo then
// writes the program once (a subset of it) for every size it is shown at,
// where a font of outlines is written again for each size. A glyph goes
// that way only when FreeType finds in the program the glyph the engine
// draws (its outline's box within a few thousandths of an em of the
// engine's); Type 3 fonts, installed faces and every other glyph keep the
// fonts of outlines.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

struct TPDFTextGlyph;
class TPDFFontRasterizer;

// Works on contexts of the cairo the engine links (TCairoDLL::BindLinked).
class TCairoGlyphFonts {
 public:
  TCairoGlyphFonts() = default;
  ~TCairoGlyphFonts();  // lets go of the fonts; cairo keeps what its surfaces still use
  TCairoGlyphFonts(const TCairoGlyphFonts&) = delete;
  TCairoGlyphFonts& operator=(const TCairoGlyphFonts&) = delete;

  // Shows the glyph at its origin with the context's source and operator,
  // with its text or (withText false) as a glyph that stands for none.
  // False, with nothing drawn, for a glyph without an outline, a matrix that
  // cannot be inverted or a context in an error state. Glyphs of one font
  // and matrix shown one after another are held and drawn together (a
  // surface then writes them as one run: one text object, one SVG group),
  // by the next glyph that differs or by Flush; the caller flushes before
  // the context's state changes or anything else is drawn.
  bool Show(cairo_t* cr, const TPDFTextGlyph& glyph, bool withText = true);

  // Draws the glyphs held.
  void Flush();

  // The glyph's text alone, where the glyph itself is drawn otherwise or not
  // at all: a glyph of a font of text cells (its advance by half an em about
  // the baseline) painted too faintly to be seen, whatever the clip, which a
  // PDF reader selects and searches as text. Nothing on SVG surfaces, which
  // hold no text. Held in runs as Show's glyphs are.
  bool ShowTextOnly(cairo_t* cr, const TPDFTextGlyph& glyph);

 private:
  cairo_font_face_t* Face(const void* font);
  // cells: a glyph of text alone (ShowTextOnly), painted faintly.
  // program: face is a font program's, whose glyphs stand the other way up.
  bool ShowIndex(cairo_t* cr, cairo_font_face_t* face, unsigned long index, const TPDFTextGlyph& glyph,
                 bool withText, bool cells = false, bool program = false);
  void ShowSizeGlyph(cairo_t* cr, cairo_font_face_t* face);

  std::map<const void*, cairo_font_face_t*> FFaces;

  // A font program as cairo holds it, and a face of its own over the same
  // bytes in which glyphs are checked against the engine's outlines (cairo
  // sets the size of the face it holds as it draws).
  struct TProgramFace {
    cairo_font_face_t* Face = nullptr;
    void* CheckFace = nullptr;  // an FT_Face
    size_t Hash = 0;            // of the program's bytes
  };
  std::vector<std::unique_ptr<TProgramFace>> FPrograms;
  // A glyph key of a rasteriser as the program has it: Index -1 where the
  // program's glyph is not the engine's.
  struct TProgramGlyph {
    cairo_font_face_t* Face = nullptr;
    long Index = -1;
    double Advance = 0;  // the program's, in thousandths of an em
    bool Inked = false;  // the glyph has an outline
    double Box[4] = {0, 0, 0, 0};  // its ink: left, bottom, right, top, in thousandths of an em
  };
  struct TRasterizerGlyphs {
    TProgramFace* Program = nullptr;  // none: the rasteriser's glyphs are not handed over
    std::map<std::string, TProgramGlyph> Glyphs;
  };
  std::map<const TPDFFontRasterizer*, TRasterizerGlyphs> FRasterizerGlyphs;

  // The rasteriser's program as a cairo font (one for every copy of the
  // same program), null when it has none that FreeType reads.
  TProgramFace* ProgramFace(const TPDFFontRasterizer& rasterizer);
  // The glyph as the program of its rasteriser has it, null where it is
  // not handed over (not a PDF surface, no program, not the engine's
  // outline or advance).
  const TProgramGlyph* ProgramGlyph(cairo_t* cr, const TPDFTextGlyph& glyph);

  // The glyphs held: their context, font and matrix, positions and text.
  struct TRun {
    cairo_t* Context = nullptr;
    cairo_font_face_t* Face = nullptr;
    bool Cells = false;  // text alone: painted faintly, whatever the clip
    bool Program = false;  // a font program's glyphs (a FreeType face)
    bool Inked = false;    // some glyph of it has an outline
    double Matrix[4] = {0, 0, 0, 0};
    std::vector<unsigned long> Indices;
    std::vector<double> Positions;  // x, y of each glyph
    std::string Text;               // the UTF-8 text of every glyph in turn
    std::vector<int> TextBytes;     // each glyph's share of it
  } FRun;
  // The faces and sizes whose font in the PDF has its size glyph.
  std::set<std::pair<cairo_font_face_t*, std::array<double, 4>>> FSized;
};
