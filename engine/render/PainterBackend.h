// SPDX-License-Identifier: Apache-2.0
// The back-end side of the painter: each back end turns the painter's
// operations into calls of one drawing target. The painter owns the back end,
// keeps the state (colours, widths, dashes, alpha, patterns, matrix) and hands
// it over by reference; a back end only translates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fonts/GenericCanvas.h"

class TPagePainter;
class TPDFFontRasterizer;
class TEpsPageWriter;
class TCanvas;

// One glyph of filled text as shown: which font program and glyph, its
// outline in the rasteriser's units (y up), the matrix taking those units to
// the device with the glyph's origin, and the text it stands for. A glyph
// without an outline carries only its text: the glyph is drawn some other
// way (a Type 3 procedure, a stroke, a pattern) or not at all (invisible
// text), and a vector surface that keeps text still wants its words.
struct TPDFTextGlyph {
  const void* Font = nullptr;
  // The rasteriser of an outline font that drew Outline (none for text
  // alone).
  TPDFFontRasterizer* Rasterizer = nullptr;
  std::string Key;
  const TPDFGenericShape* Outline = nullptr;
  double A = 1, B = 0, C = 0, D = 1, X = 0, Y = 0;
  std::u16string Text;
  double Advance = 0;  // rasteriser units along the line
  double Em = 1000;    // the same units to the text space's unit (the font's em)
};

// True for a glyph's text of control characters only, or none: what a font
// without a map to text gives for its gaps, which is no text.
inline bool StandsForNoText(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < u' '; });
}

// A glyph as a coverage mask: the rasteriser that draws it, its name, the
// linear part of its glyph-to-device matrix, the quarter pixels of its origin
// past the whole pixel, and the fill rule.
// How a transparency group's layer starts (render/Painter.h).
enum class TGroupLayerStart : uint8_t;

struct TPDFGlyphMaskKey {
  const void* Font = nullptr;
  std::string Glyph;
  double A = 0, B = 0, C = 0, D = 0;
  uint8_t SubX = 0, SubY = 0;
  uint8_t Rule = 0;
  bool operator==(const TPDFGlyphMaskKey&) const = default;
};
struct TPDFGlyphMaskKeyHash {
  size_t operator()(const TPDFGlyphMaskKey& k) const;
};
// The bytes a back end's glyph masks hold (masks, keys and their map's
// nodes): now, and the most they held on the page.
struct TGlyphMaskBytes {
  int64_t Held = 0, Peak = 0;
};
// The budget of a page's glyph masks, 4 MB; past it the oldest masks go.
// A dense page of body text (about 450 distinct masks: glyph, size and
// quarter-pixel phase) holds 0.2 MB at 150 dpi and 1.1 MB at 600 dpi, where
// masks reach their 160-pixel limit; 4 MB keeps a few such pages' worth, or
// 160 masks of the largest size, and stays under half of a 150-dpi A4
// page's own pixels, so the cache never sets a page's peak memory.
inline constexpr int64_t kGlyphMaskBudget = int64_t(4) << 20;
// A page's glyph masks, oldest first in Order, within kGlyphMaskBudget bytes:
// past it the oldest go and are made again if their glyph comes back. A back
// end keeps its own, or draws with one it is handed: the bands of a page
// share one, so that no band makes a glyph's mask again.
struct GpGlyphMask;
struct TGlyphMaskStore {
  std::unordered_map<TPDFGlyphMaskKey, GpGlyphMask*, TPDFGlyphMaskKeyHash> Masks;
  std::deque<std::pair<const TPDFGlyphMaskKey*, int64_t>> Order;  // a key in Masks, its bytes
  int64_t Bytes = 0, Peak = 0;
  // Lets a mask go (set by the back end that makes them).
  std::function<void(GpGlyphMask*)> Delete;
  TGlyphMaskStore() = default;
  TGlyphMaskStore(const TGlyphMaskStore&) = delete;
  TGlyphMaskStore& operator=(const TGlyphMaskStore&) = delete;
  ~TGlyphMaskStore() { Clear(); }
  // Keeps the mask of bytes under its key, letting the oldest go to stay
  // within the budget. False (nothing kept, the mask still the caller's)
  // when the key is kept already or the mask alone is over the budget.
  bool Add(const TPDFGlyphMaskKey& key, GpGlyphMask* mask, int64_t bytes) {
    if (bytes > kGlyphMaskBudget || Masks.count(key)) return false;
    while (Bytes + bytes > kGlyphMaskBudget && !Order.empty()) {
      const auto [oldest, oldBytes] = Order.front();
      Order.pop_front();
      auto it = Masks.find(*oldest);
      if (Delete) Delete(it->second);
      Masks.erase(it);
      Bytes -= oldBytes;
    }
    auto placed = Masks.emplace(key, mask).first;
    Order.emplace_back(&placed->first, bytes);
    Bytes += bytes;
    Peak = std::max(Peak, Bytes);
    return true;
  }
  void Clear() {
    if (Delete)
      for (auto& [key, mask] : Masks) Delete(mask);
    Masks.clear();
    Order.clear();
    Bytes = 0;
  }
};
class TStream;
class TBitmap;
class TPDFImageDecoder;

// A back end is the canvas the painter draws on: the painter's canvas calls
// (path, paint, glyph runs) reach it as they are, path coordinates as the
// caller gave them. The painter keeps the matrix (a back end reads it with
// TPagePainter::GetMatrix).
class TPainterBackend : public TPDFGenericCanvas {
 public:
  explicit TPainterBackend(TPagePainter& painter) : FPainter(painter) {}

  // Quadratics arrive as the cubic the painter computed, unless the back end
  // takes them as they are: then through QuadCurveTo.
  virtual bool TakesQuadCurves() const { return false; }
  void QuadCurveTo(double x1, double y1, double x2, double y2) override {}
  // Back ends that draw no graphic this way ignore it.
  void DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1, double y1, double x2,
                           double y2) override {}
  // The painter's fill rule changed.
  virtual void FillRuleChanged() {}
  // The painter's soft mask changed.
  virtual void SoftMaskChanged() {}
  // Whether rasters drawn smaller than their size are averaged down first
  // (back ends that draw pixels).
  virtual bool AveragesShrunkRasters() const { return false; }
  // Filled text kept as text (glyphs in a font of the output); false draws
  // the glyph as a path.
  virtual bool ShowTextGlyph(const TPDFTextGlyph& glyph) { return false; }
  // Draws the glyphs ShowTextGlyph still holds, before the state they were
  // shown in changes.
  virtual void FlushTextGlyphs() {}
  // The painter's blend mode changed (back ends that read it at each paint
  // need nothing here).
  virtual void BlendModeChanged() {}
  // Transparency groups: what is painted between BeginGroup and EndGroup
  // goes to a layer of its own, which EndGroup composites with the alpha and
  // the painter's blend mode and soft mask at that moment; in a knockout
  // group each paint replaces what the layer holds where it paints (on its
  // backdrop, after blending with what lay below the layer when it began).
  // A layer on its backdrop (not knockout) starts as a copy of what lies below it,
  // and EndGroup puts it in the place of that copy, through the alpha and
  // soft mask; with a blend mode other than Normal, the coverage of the same
  // content drawn just before into a coverage layer (which EndGroup keeps
  // for this and does not composite) tells the group's own colour from the
  // copy's, and that colour is blended. False from BeginGroup when the back
  // end has no layers: the content is then painted directly, and EndGroup
  // is not called.
  virtual bool BeginGroup(bool knockout, TGroupLayerStart start) { return false; }
  virtual void EndGroup(double alpha) {}
  // The path is ended without painting (a pending clip is applied here).
  virtual void EndPath() {}
  // q and Q, always in pairs: what a back end needs to undo a clip made in
  // between (GDI, which does not clip, needs nothing).
  virtual void SaveState() {}
  virtual void RestoreState() {}
  // A paint of hidden content: nothing is painted and the path ends.
  virtual void DiscardPaint(bool fill, bool stroke) { EndPath(); }
  // Whether text showing that drew no glyph still paints its empty path
  // as the render mode says.
  virtual bool PaintsTextWithoutGlyphs() const { return true; }
  // A content run ended with a path neither painted nor ended.
  virtual void DropOpenPath() { EndPath(); }
  // W and W*: the path becomes the clip (rule 1 nonzero, 2 even-odd). The
  // painter keeps a pending clip for the back ends that apply it when the
  // path is painted or ended; a back end that writes the operator does it
  // here.
  virtual void Clip(uint8_t rule) {}
  // A box the interpreter made (a form's BBox, an annotation's Rect) clips,
  // and a link's border is stroked or, without a width, clips: true when the
  // back end did it its own way, false for the painter's (the box clips
  // even-odd, the path is stroked or ended).
  virtual bool ClipToBox() { return false; }
  virtual bool PaintBorder(bool stroke) { return false; }
  // Whether text in a clipping render mode clips what follows.
  virtual bool ClipsToText() const { return true; }

  // The content's state operators as the interpreter meets them, in user
  // space: back ends that draw read the state the painter hands over before
  // each paint instead and ignore these; a back end that writes the content
  // (EPS) writes them. ConcatUserMatrix (cm) returns true when the back end keeps
  // the current matrix itself: the interpreter then stays in user space.
  virtual bool ConcatUserMatrix(const TPDFMatrix& m) { return false; }
  virtual void LineWidthSet(double width) {}
  virtual void LineCapSet(int32_t cap) {}
  virtual void LineJoinSet(int32_t join) {}
  virtual void MiterLimitSet(double limit) {}
  virtual void DashSet(const std::vector<double>& dash, double phase) {}
  // A colour made current now, as a PostScript command.
  virtual void ColorCommandSet(const std::string& command) {}
  // A back end that records its drawing (a metafile written to a stream)
  // ends the recording here, its drawing target first, and says whether the
  // recording was written; nullopt from a back end that records nothing.
  virtual std::optional<bool> EndRecording() { return std::nullopt; }
  // Quality modes for paths and for images, where the target has them.
  virtual void ApplyPathQuality() {}
  virtual void ApplyImageQuality() {}
  // The current path's bounds grown by the line width; false when unknown.
  virtual bool GetPathBounds(double& x, double& y, double& width, double& height) { return false; }
  virtual bool GetClipBounds(double& x, double& y, double& width, double& height) { return false; }
  // Frame (from 1) of an encoded image into the rectangle.
  virtual void DrawImageStream(TStream& stream, int32_t frame, double x, double y, double width,
                               double height, bool useColorManagement) {}
  // An encoded image through three points, leaving out the pixels whose colour
  // lies between the two ARGB keys.
  virtual void DrawImageColorKey(TStream& stream, int32_t sourceWidth, double x0, double y0,
                                 double x1, double y1, double x2, double y2, int32_t sourceHeight,
                                 uint32_t lowKey, uint32_t highKey) {}
  // An encoded image (PNG, BMP, JPEG ...) whose upper-left, upper-right and
  // lower-left corners land on the three points.
  virtual void DrawImage(TStream& stream, double x0, double y0, double x1, double y1, double x2,
                         double y2) {}
  // The whole bitmap stretched into the rectangle.
  virtual void DrawBitmapRect(TBitmap& bitmap, double x, double y, double width, double height) {}
  // See TPagePainter::DrawRaster.
  virtual void DrawRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                          double x0, double y0, double x1, double y1, double x2, double y2,
                          bool colorKey, uint32_t lowKey, uint32_t highKey) {}
  // See TPDFImagePainter::DrawJPEGRaster.
  virtual void DrawJPEGRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                              const std::string& jpeg, double x0, double y0, double x1, double y1, double x2,
                              double y2) {
    DrawRaster(raster, wrapped, x0, y0, x1, y1, x2, y2, false, 0, 0);
  }
  // A stencil's raster painted with the painter's fill pattern through its
  // alpha; false when the back end cannot (the raster is then drawn as it is).
  virtual bool FillStencilRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped, double x0,
                                 double y0, double x1, double y1, double x2, double y2) {
    return false;
  }
  // Raw rows for the external renderer (see TPDFImagePainter).
  virtual void DrawImageRowsExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width,
                                 int32_t height, int32_t format, bool interpolate, int32_t keyLow,
                                 int32_t keyHigh) {}
  virtual void DrawPaletteImageExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width,
                                    int32_t height, int32_t format, const uint8_t* palette,
                                    size_t paletteBytes, bool interpolate, int32_t keyLow,
                                    int32_t keyHigh) {}
  virtual void FillImageMaskExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                                 int32_t format, const uint8_t* palette, size_t paletteBytes,
                                 bool interpolate) {}
  // The sh operator: paints the fill pattern over the visible area; back ends
  // without their own way fill the current path.
  virtual void FillShading() { Fill(); }
  // What the back end does its own way, asked by the interpreter before it
  // draws a thing the painter's plain operations cannot carry.
  // Paths, images and patterns arrive in user space through the painter's
  // matrix, and line widths and dashes as the content gives them.
  virtual bool DrawsInUserSpace() const { return false; }
  // Every blend mode, the non-separable ones (Hue to Luminosity) included;
  // annotations then draw in page order, a highlight multiplying what lies
  // under it.
  virtual bool BlendsAllModes() const { return false; }
  // The non-separable blend modes (Hue to Luminosity) drawn as they are,
  // whatever order the annotations take.
  virtual bool BlendsNonSeparableModes() const { return BlendsAllModes(); }
  // Transparency groups and soft-mask groups composed by the back end
  // itself, knockout groups included.
  virtual bool DrawsTransparencyGroups() const { return false; }
  // A form with a group is drawn on a layer of its own and composited.
  virtual bool LayersFormGroups() const { return false; }
  // Shadings and tiling patterns taken from their description: shadings
  // keep their functions, tiling cells are drawn as the back end's own
  // tiles, an uncoloured pattern gets its colour when it is used.
  virtual bool DrawsPatternsItself() const { return false; }
  // Soft masks taken as pixel masks the interpreter draws (SetSoftMask).
  virtual bool TakesSoftMaskImages() const { return false; }
  // Tells a picture's decoder, before it loads, what this back end takes;
  // false when it takes the plain pixels every other such back end takes.
  virtual bool PrepareImageDecoder(TPDFImageDecoder& decoder) { return false; }
  // A decoded picture written the back end's own way under the name
  // (a stencil in the painter's fill colour command); false for the
  // decoder to draw it through the painter.
  virtual bool DrawDecodedImage(const TPDFImageDecoder& decoder, const std::string& name) {
    return false;
  }

  // Glyph masks, where the back end keeps them: paint the mask of key with
  // the fill colour with its origin on the whole device pixel (x, y); false
  // when there is none. AddGlyphMask makes it from shape (device pixels about
  // that origin, the glyph's quarter pixels included) and paints it; false
  // when the back end keeps no masks or the glyph is too large for one.
  // Glyph runs (the canvas calls) only the anti-aliased back end has.
  virtual bool HasGlyphMasks() const { return false; }
  virtual TGlyphMaskBytes GlyphMaskBytes() const { return {}; }
  virtual bool FillGlyphMask(const TPDFGlyphMaskKey& key, int32_t x, int32_t y) { return false; }
  virtual bool AddGlyphMask(const TPDFGlyphMaskKey& key, const TPDFGenericShape& shape, int32_t x,
                            int32_t y) {
    return false;
  }

 protected:
  TPagePainter& FPainter;
};

// The GDI back end on a canvas (borrowed).
std::unique_ptr<TPainterBackend> MakeGDIBackend(TPagePainter& painter, TCanvas& canvas);
// The EPS back end: the page as PostScript through the writer (borrowed).
std::unique_ptr<TPainterBackend> MakeEPSBackend(TPagePainter& painter, TEpsPageWriter& writer);
// A back end for tests: appends one line per call to lines (borrowed), paint
// calls with the state they paint with, e.g.
// "Fill fill=0000FF alpha 1 rule 2 clip". Install it with
// TPagePainter::InstallBackend in the mode whose clip rules a test wants; it
// answers the interpreter's questions as that mode's back end does.
std::unique_ptr<TPainterBackend> MakeRecordingBackend(TPagePainter& painter,
                                                          std::vector<std::string>& lines);
