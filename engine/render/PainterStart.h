// SPDX-License-Identifier: Apache-2.0
// How the painter starts: the target a device draws into, with the back end
// that draws there, handed to TPagePainter::Start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "render/GdiPlusSettings.h"

class TBitmap;
class TCanvas;
class TEpsPageWriter;
class TStream;
struct TExternalRendererTarget;
struct TGlyphMaskStore;
namespace PDFLimits {
class TPageOutputBound;
}
typedef struct _cairo_surface cairo_surface_t;

// What a device hands the painter to draw into (TPagePainter::Start): each
// start names a back end and borrows its target, which outlives the painter.
// std::monostate: no back end, every drawing operation does nothing.
//
// A canvas through GDI.
struct TGdiStart {
  TCanvas& Canvas;
};
// A canvas through the anti-aliased library; the settings become the
// painter's copy. With Recording, a Width x Height pixel EMF+ metafile is
// recorded into that stream instead (EndRecording writes it). GlyphMasks:
// the store of glyph masks the painters of a page's bands share (none: the
// back end keeps its own). When the library cannot be loaded, bound,
// started or made to draw, the painter draws with GDI on the canvas.
struct TGdiPlusStart {
  TCanvas& Canvas;
  const TGDIPlusSettings& Settings;
  std::shared_ptr<TGlyphMaskStore> GlyphMasks = nullptr;
  TStream* Recording = nullptr;
  int32_t Width = 0, Height = 0;
};
// The page written as PostScript through the writer, in user space.
struct TEpsStart {
  TEpsPageWriter& Writer;
};
// The HTML5 canvas page on the stream; the script takes its bytes from the
// page's output bound.
struct THtmlStart {
  TStream& Stream;
  PDFLimits::TPageOutputBound& Bound;
};
// cairo loaded from the library at the absolute path, drawing on a copy of
// the target's pixels (or on them in place at 32 bits), white first with
// PaintWhite. When the library cannot be loaded or a surface not made, the
// painter draws nothing.
struct TCairoBitmapStart {
  TBitmap& Target;
  std::u16string Library;
  bool PaintWhite = false;
};
// The cairo the engine links on a vector surface (SVG, PDF, a recording):
// paths stay paths, pictures are embedded at their own resolution and cut
// to what the surface shows, filled text goes through ShowTextGlyph. The
// caller finishes the surface. Output is the surface the page is written to
// when Surface records for it (a tiling cell): what it is to write is kept
// there (KeepCairoSourceUntilFinished). No surface: nothing is drawn.
struct TCairoVectorStart {
  cairo_surface_t* Surface = nullptr;
  cairo_surface_t* Output = nullptr;
  // Shadings that are no gradient of the surface are laid out as pixels at
  // this share (at most 1) of the render's resolution.
  double ShadingScale = 1;
};
// The external renderer loaded from the library at the absolute path, onto
// Target, or without one into its own memory of Width x Height pixels.
// When the library cannot be loaded or makes no renderer, the painter
// draws nothing.
struct TExternalRendererStart {
  std::u16string Library;
  TExternalRendererTarget* Target = nullptr;
  int32_t Width = 0, Height = 0;
};
using TPainterStart = std::variant<std::monostate, TGdiStart, TGdiPlusStart, TEpsStart, THtmlStart,
                                   TCairoBitmapStart, TCairoVectorStart, TExternalRendererStart>;
