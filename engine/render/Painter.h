// SPDX-License-Identifier: Apache-2.0
// The painter: the canvas that produces pixels or drawing commands, through
// one of several back ends chosen once per render.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/GenericCanvas.h"
#include "images/ImagePainter.h"
#include "render/GdiPlusSettings.h"
#include "render/GraphicsState.h"
#include "render/PainterStart.h"

class TCanvas;
class TDeviceContext;
class TPattern;
class TPainterBackend;
class TPDFImageDecoder;
struct TPDFGlyphMaskKey;
struct TGlyphMaskBytes;
struct TGlyphMaskStore;
class TGdiPlusBinding;
class TEpsPageWriter;
namespace PDFLimits {
class TPageOutputBound;
}
class TStream;
class TMemoryStream;
class TBitmap;
class TCairoDLL;
struct TPDFTextGlyph;
class TExternalRenderer;
struct TExternalRendererTarget;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;


// How a transparency group's layer starts (TPainterBackend::BeginGroup):
// transparent; as a copy of what lies below it; or transparent and taking
// only coverage.
enum class TGroupLayerStart : uint8_t { Clear, OnBackdrop, Coverage };

// The corners of a quadrilateral in the order its outline goes through them.
using TPDFQuadrilateral = std::array<TPDFPoint, 4>;

// Back-end modes.
enum : uint8_t {
  kPainterNone = 0,    // every drawing operation does nothing
  kPainterGDI = 1,
  kPainterGDIPlus = 2,
  kPainterHTML = 3,
  kPainterCairo = 4,
  kPainterExternalRenderer = 5,
  kPainterEPS = 6,
};

// Packed colour (R + 256 G + 65536 B) and alpha 0..1 to a 32-bit ARGB value,
// alpha in the high byte. Alpha outside 0..1 is taken as its nearest end.
uint32_t ColorToARGB(uint32_t color, double alpha);

class TPagePainter : public TPDFGenericCanvas, public TPDFImagePainter {
 public:
  TPagePainter();
  ~TPagePainter() override;
  TPagePainter(const TPagePainter&) = delete;
  TPagePainter& operator=(const TPagePainter&) = delete;

  // Canvas operations, dispatched to the back end; MoveTo, LineTo, CurveTo
  // and QuadCurveTo set the current point in every mode.
  void BeginPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  // Drawn as the cubic with control points P0 + 2/3 (Q - P0) and
  // Q + 1/3 (P2 - Q), P0 the current point.
  void QuadCurveTo(double x1, double y1, double x2, double y2) override;
  void ClosePath() override;
  void Stroke() override;
  void Fill() override;
  void FillAndStroke() override;
  void DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1, double y1,
                           double x2, double y2) override;
  // The matrix is kept for images and patterns; it does not move path points.
  void SetMatrix(const TPDFMatrix& m) override { FMatrix = m; }
  void GetMatrix(TPDFMatrix& m) override { m = FMatrix; }

  // Starts the back end the start names on its target; see TPainterStart.
  void Start(const TPainterStart& start);
  // For tests and for the back ends' starts: makes the back end current in
  // the given mode; settings, when given, become the painter's copy.
  void InstallBackend(uint8_t mode, std::unique_ptr<TPainterBackend> backend,
                      const TGDIPlusSettings* settings = nullptr);
  // Ends the back end and writes the recording; false when none was made or
  // it could not be written (empty, or over the metafile cap).
  bool EndRecording();
  // The store of glyph masks the anti-aliased back end keeps its masks in
  // when the start gave one (see TGdiPlusStart); nullptr otherwise.
  const std::shared_ptr<TGlyphMaskStore>& SharedGlyphMasks() const { return FSharedGlyphMasks; }
  // The quality modes for paths and for images (set again after each image).
  void ApplyPathQuality();
  void ApplyImageQuality();
  // The current path's bounds grown by the line width on every side; false
  // without a path or outside the anti-aliased back end.
  bool GetPathBounds(double& x, double& y, double& width, double& height);
  // The bounds of the clip in device pixels; false (the values untouched)
  // outside the anti-aliased back end.
  bool GetClipBounds(double& x, double& y, double& width, double& height);
  // Loads and starts the library for image conversion only, with the BMP
  // encoder; leaves the painter without a binding when that fails.
  void InitImageEncoder();
  // Shuts the library down when this painter started it and frees the binding.
  void ReleaseGDIPlus();
  TGdiPlusBinding* GetGDIPlus() const { return FGDIPlus.get(); }
  bool StartedGDIPlus() const { return FGDIPlusStarted; }

  // Images (an image that cannot be read draws nothing).
  // An encoded image through three device points (upper-left, upper-right,
  // lower-left corner).
  void DrawImage(TStream& stream, double x0, double y0, double x1, double y1, double x2,
                 double y2) override;
  // Raw rows for the external renderer (see TPDFImagePainter); passed to the
  // back end.
  void DrawImageRowsExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                         int32_t format, bool interpolate, int32_t keyLow, int32_t keyHigh) override;
  void DrawPaletteImageExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                            int32_t format, const uint8_t* palette, size_t paletteBytes,
                            bool interpolate, int32_t keyLow, int32_t keyHigh) override;
  void FillImageMaskExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                         int32_t format, const uint8_t* palette, size_t paletteBytes,
                         bool interpolate) override;
  bool FillsWithExternalRendererPattern() const override;
  // With a fill pattern, the back end paints it through the stencil's
  // coverage where it can; else the raster as it is.
  void FillStencilRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped, double x0,
                         double y0, double x1, double y1, double x2, double y2) override;
  // Where the back end draws pixels onto a canvas (not a metafile or a
  // device context).
  bool AveragesShrunkRasters() const override;
  // Frame (from 1) of an encoded image into the rectangle.
  void DrawImageStream(TStream& stream, int32_t frame, double x, double y, double width,
                       double height, bool useColorManagement);
  // Pixels whose colour lies between the two ARGB keys are left out.
  void DrawImageColorKey(TStream& stream, int32_t sourceWidth, double x0, double y0, double x1,
                         double y1, double x2, double y2, int32_t sourceHeight,
                         uint32_t lowKey, uint32_t highKey);
  void DrawBitmapRect(TBitmap& bitmap, double x, double y, double width, double height);
  // See TPDFImagePainter.
  void DrawRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                  double x0, double y0, double x1, double y1, double x2, double y2,
                  bool colorKey = false, uint32_t lowKey = 0, uint32_t highKey = 0) override;
  void DrawJPEGRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped, const std::string& jpeg,
                      double x0, double y0, double x1, double y1, double x2, double y2) override;
  // The sh operator with the shading as the fill pattern.
  void FillShading();
  // Glyph masks of the back end (see TPainterBackend), filled with the
  // fill colour.
  bool HasGlyphMasks() const;
  bool FillGlyphMask(const TPDFGlyphMaskKey& key, int32_t x, int32_t y);
  TGlyphMaskBytes GlyphMaskBytes() const;
  // Glyph runs of installed fonts (see TPDFGenericCanvas): the anti-aliased
  // back end draws them through the library's driver strings.
  bool DrawsGlyphRuns() const override;
  GpFont* CreateGlyphRunFont(TDeviceContext& dc) override;
  bool DrawGlyphRun(GpFont* font, uint16_t character, const TPDFMatrix& matrix) override;
  bool AddGlyphMask(const TPDFGlyphMaskKey& key, const TPDFGenericShape& shape, int32_t x, int32_t y);
  // A BMP or PNG stream read directly, anything else through the library's
  // BMP encoder; nullptr when unreadable.
  std::unique_ptr<TBitmap> LoadBitmapFromStream(TStream& stream);
  // A BMP stream as PNG; nullptr for anything else (read as PNG as it is).
  std::unique_ptr<TMemoryStream> ConvertToPNGStream(TStream& stream);
  // Re-encodes the source with the library's encoder for the MIME type
  // ("image/bmp", "image/jpeg" ...); needs the binding.
  bool EncodeImage(TStream& source, TStream& target, std::u16string_view mimeType);
  // Black and white TIFF with CCITT group 4; needs the binding.
  bool ConvertToTIFFG4(TStream& source, TStream& target);

  // The HTML5 canvas page (THtmlStart): the start writes the page's head,
  // the canvas operations write script statements, and FinishHTML the tail
  // with the canvas's pixel size.
  void FinishHTML(int32_t width, int32_t height);
  // Writes the text to the HTML stream when there is one, while the bound
  // takes it; the statement that would pass the bound is not written and
  // the script is marked as cut there.
  void WriteHTML(std::string_view text);

  // The cairo back end on a bitmap (TCairoBitmapStart): FinishCairo puts
  // the drawn pixels into the target.
  void FinishCairo();
  // A glyph of plainly filled text, for a back end that keeps text as text:
  // false when it does not, and the glyph is then drawn as a path.
  bool ShowTextGlyph(const TPDFTextGlyph& glyph);
  // Draws the glyphs that a back end holds to draw together: at the end of
  // each shown string, before the text state or colour changes.
  void FlushTextGlyphs();
  // The fill or stroke pattern as the cairo source: axial ramps only, other
  // kinds leave the source as it is.
  void SetCairoPatternSource(TPattern& pattern, double alpha);
  cairo_t* GetCairoMaskContext() const { return FCairoMaskContext; }
  cairo_surface_t* GetCairoMaskSurface() const { return FCairoMaskSurface; }
  cairo_surface_t* GetCairoGroupSurface() const { return FCairoGroupSurface; }

  // The cairo back end's binding and drawing target (mode 4). The back end
  // that loads the library attaches them; the painter owns the binding.
  void AttachCairo(std::unique_ptr<TCairoDLL> binding, cairo_surface_t* surface, cairo_t* context);
  TCairoDLL* GetCairo() const { return FCairo.get(); }
  cairo_surface_t* GetCairoSurface() const { return FCairoSurface; }
  cairo_t* GetCairoContext() const { return FCairoContext; }
  bool CairoMaskActive() const { return FCairoMaskActive; }
  // Layers for transparency groups (mode 4 with a complete binding; else
  // nothing happens and the outputs are nullptr). BeginCairoGroup hands out
  // the current surface and context and makes a new layer the size of the
  // current surface current: alpha only, or colour and alpha.
  void BeginCairoGroup(cairo_surface_t*& savedSurface, cairo_surface_t*& newSurface,
                       cairo_t*& savedContext, cairo_t*& newContext, bool alphaOnly);
  void SetCairoTarget(cairo_surface_t* surface, cairo_t* context);
  void DestroyCairoPair(cairo_surface_t* surface, cairo_t* context);
  // On a vector surface: the source (a group's layer) is let go only after
  // the output surface is finished, when it has been written. False when
  // it cannot be kept.
  bool KeepCairoSourceUntilFinished(cairo_surface_t* source);
  // The surface a vector page is written to (nullptr on bitmaps).
  cairo_surface_t* GetCairoOutputSurface() const { return FCairoOutputSurface; }
  // Knockout groups on a vector surface: the mask layer, once drawn through,
  // is kept as it is until the surface is written, and a new clear one takes
  // its place (on a bitmap the same one is cleared).
  void RenewCairoMask();
  // Knockout groups: fills go to the mask layer as well and the group layer
  // is composited through it; the backdrop context is painted white or with
  // the current surface, and the mask layer cleared.
  void BeginCairoMask(cairo_surface_t* maskSurface, cairo_surface_t* groupSurface,
                      cairo_t* maskContext, cairo_t* backdropContext, bool whiteBackdrop);
  void EndCairoMask(cairo_surface_t* surface, cairo_t* context);
  // On the current context: white through the mask, then the source
  // surface through the mask.
  void CompositeCairoMask(cairo_surface_t* maskSurface, cairo_surface_t* sourceSurface);
  // Knockout groups on a vector surface, which cannot copy what lies below a
  // group: the group is drawn on a layer of its own that starts clear, and
  // each drawing in it takes out first what the group drew before under its
  // shape (the back end does that where a drawing would not cover it
  // anyway). The layer then goes onto what is below; inside another
  // knockout group it takes out that group's drawings under it first.
  // Groups nest: each has its own layer.
  void BeginCairoKnockoutLayer();
  void EndCairoKnockoutLayer();
  bool InCairoKnockoutLayer() const { return !FCairoKnockoutLayers.empty(); }
  // Whether the innermost knockout layer holds drawings yet; a drawing in it
  // marks it.
  bool CairoKnockoutLayerPainted() const { return InCairoKnockoutLayer() && FCairoKnockoutLayers.back(); }
  void MarkCairoKnockoutLayerPainted() {
    if (InCairoKnockoutLayer()) FCairoKnockoutLayers.back() = true;
  }

  // The external renderer back end (TExternalRendererStart): the finish
  // operations put the page onto the target or into the caller's buffer.
  void FinishExternalRenderer(TExternalRendererTarget* dc);
  void FinishExternalRendererMemory(uint8_t* buffer, int32_t width, int32_t height, int32_t bitsPerPixel);
  // Describes a fill or stroke pattern (tiling, or shading types 1 to 7) to
  // the library.
  void SetPatternExternalRenderer(TPattern& pattern, bool forStroke);

  // The external renderer's binding and renderer handle (mode 5); the back
  // end that loads the library attaches them, the painter owns the binding.
  void AttachExternalRenderer(std::unique_ptr<TExternalRenderer> binding, void* renderer);
  TExternalRenderer* GetExternalRenderer() const { return FExternalRenderer.get(); }
  void* GetExternalRendererHandle() const { return FExternalRendererHandle; }
  void SetExternalRendererHandle(void* renderer) { FExternalRendererHandle = renderer; }
  // Mode 5: the page matrix of the renderer handle.
  void SetPageMatrixExternalRenderer(const TPDFMatrix& m);
  // Destroys what AttachCairo and AttachExternalRenderer handed over (the painter's
  // destructor does it).
  void ReleaseLayerLibraries();

  uint8_t GetBackendMode() const { return FMode; }
  TCanvas* GetTargetCanvas() const { return FTargetCanvas; }

  // State setters, mirroring the interpreter's graphics state.
  void SetFillColor(uint32_t color);    // drops the fill pattern
  void SetStrokeColor(uint32_t color);  // drops the stroke pattern
  void SetFillPattern(TPattern* pattern) { FFillPattern = pattern; }
  void SetStrokePattern(TPattern* pattern) { FStrokePattern = pattern; }
  // The colours as PostScript commands, for back ends that write PostScript.
  void SetFillColorCommand(const std::string& command) { FFillColorCommand = command; }
  void SetStrokeColorCommand(const std::string& command) { FStrokeColorCommand = command; }
  void SetFillAlpha(double alpha) { FFillAlpha = alpha; }
  void SetStrokeAlpha(double alpha) { FStrokeAlpha = alpha; }
  // In GDI+ mode with a minimum line width set, widths up to 1 become it.
  // The pen becomes round in the device again (see SetPenMatrix).
  void SetLineWidth(double width);
  // The shape of the pen a device-space stroke draws with: a circle of the
  // line width mapped through the linear part of m (the current matrix
  // scaled so that its y axis keeps its length), as a line width in user
  // space under a matrix that stretches one way more than the other is
  // drawn. The identity (the default) keeps the pen round.
  void SetPenMatrix(const TPDFMatrix& m);
  bool PenTransformed() const { return FPenTransformed; }
  const TPDFMatrix& GetPenMatrix() const { return FPenMatrix; }
  void SetLineCap(int32_t cap) { FLineCap = cap; }
  void SetLineJoin(int32_t join) { FLineJoin = join; }
  void SetMiterLimit(double limit) { FMiterLimit = limit; }
  void SetDash(const std::vector<double>& dashes, double phase);
  void SetGDIPlusDash(const std::vector<float>& dashes, double offset);
  void SetBlendMode(uint8_t mode);
  // A layer for a transparency group (see TPainterBackend::BeginGroup):
  // false when the back end has none, and then EndGroup does nothing.
  bool BeginGroup(bool knockout, TGroupLayerStart start = TGroupLayerStart::Clear);
  void EndGroup(double alpha);
  // The soft mask that painting goes through from now on (nullptr: none);
  // back ends without masks ignore it.
  void SetSoftMask(const std::shared_ptr<const TPDFMaskImage>& mask);
  const std::shared_ptr<const TPDFMaskImage>& GetSoftMask() const { return FSoftMask; }
  // 1 nonzero winding, 2 even-odd; passed on to the back end at once.
  void SetFillRule(uint8_t rule);
  // Sets the rule; the path becomes a clip when it is painted or ended (GDI+,
  // cairo and external renderer; GDI and HTML do not clip; EPS writes the
  // clip at once).
  void SetClip(uint8_t rule);
  void EndPath();
  // A new path of the quadrilaterals, each closed, becomes the clip
  // (nonzero) and is ended.
  void ClipToQuadrilaterals(std::span<const TPDFQuadrilateral> quads);
  void ClipToQuadrilateral(const TPDFQuadrilateral& quad) { ClipToQuadrilaterals({&quad, 1}); }
  // A paint of hidden content: nothing is painted, the path ends.
  void DiscardPaint(bool fill, bool stroke);
  // A content run ended with a path neither painted nor ended.
  void DropOpenPath();
  // A box the interpreter made becomes the clip, and a link's border is
  // stroked (or clips without a width), where the back end has its own way:
  // false when the caller is to do it the painter's way.
  bool ClipToBox();
  bool PaintBorder(bool stroke);
  // Whether text in a clipping render mode clips what follows, and whether
  // text that drew no glyph paints its empty path.
  bool ClipsToText() const;
  bool PaintsTextWithoutGlyphs() const;
  // What the back end does its own way (see TPainterBackend); false
  // without a back end.
  bool DrawsInUserSpace() const;
  bool BlendsAllModes() const;
  bool BlendsNonSeparableModes() const;
  bool DrawsTransparencyGroups() const;
  bool LayersFormGroups() const;
  bool DrawsPatternsItself() const;
  bool TakesSoftMaskImages() const;
  bool PrepareImageDecoder(TPDFImageDecoder& decoder);
  bool DrawDecodedImage(const TPDFImageDecoder& decoder, const std::string& name);
  // The page goes to a printer or its preview. With deferTransparency it is
  // the first of two passes: what is not plainly opaque leaves its box to
  // the second pass.
  void SetPrinting(bool printing, bool deferTransparency) {
    FPrinting = printing;
    FDefersTransparency = printing && deferTransparency;
  }
  bool Printing() const { return FPrinting; }
  bool DefersTransparency() const { return FDefersTransparency; }
  // The content's state operators in user space, as the interpreter meets
  // them (cm, w, J, j, M, d), for the back ends that write them; the state a
  // paint uses is handed over before it (the setters below). ConcatUserMatrix
  // is true when the back end keeps the current matrix: the interpreter then
  // stays in user space. DashOperator also keeps the dash for painting.
  bool ConcatUserMatrix(const TPDFMatrix& m);
  void LineWidthOperator(double width);
  void LineCapOperator(int32_t cap);
  void LineJoinOperator(int32_t join);
  void MiterLimitOperator(double limit);
  void DashOperator(const std::vector<double>& dash, double phase);
  // A colour made current now (a link's border), as a PostScript command,
  // for the back ends that write colour commands.
  void ColorCommandOperator(const std::string& command);
  // q and Q: the back end keeps what it needs to undo a clip (GDI+ keeps the
  // clip region, cairo its own state); the interpreter only pairs the calls.
  void SaveState();
  void RestoreState();
  void SetPageHeight(double height) { FPageHeight = height; }
  void SetPrinterPassThrough(bool on) { FPrinterPassThrough = on; }
  void SetPointArrayPaths(bool on) { FPointArrayPaths = on; }

  // State, read by the back ends.
  double GetCurrentX() const { return FCurrentX; }
  double GetCurrentY() const { return FCurrentY; }
  const TGDIPlusSettings& GetSettings() const { return FSettings; }
  uint32_t GetFillColor() const { return FFillColor; }
  uint32_t GetStrokeColor() const { return FStrokeColor; }
  const std::string& GetFillColorCommand() const { return FFillColorCommand; }
  const std::string& GetStrokeColorCommand() const { return FStrokeColorCommand; }
  double GetFillAlpha() const { return FFillAlpha; }
  double GetStrokeAlpha() const { return FStrokeAlpha; }
  uint32_t GetFillARGB() const { return ColorToARGB(FFillColor, FFillAlpha); }
  uint32_t GetStrokeARGB() const { return ColorToARGB(FStrokeColor, FStrokeAlpha); }
  double GetLineWidth() const { return FLineWidth; }
  int32_t GetLineCap() const { return FLineCap; }
  int32_t GetLineJoin() const { return FLineJoin; }
  double GetMiterLimit() const { return FMiterLimit; }
  const std::vector<double>& GetDash() const { return FDash; }
  double GetDashPhase() const { return FDashPhase; }
  const std::vector<float>& GetGDIPlusDash() const { return FGDIPlusDash; }
  double GetGDIPlusDashOffset() const { return FGDIPlusDashOffset; }
  uint8_t GetBlendMode() const { return FBlendMode; }
  uint8_t GetFillRule() const { return FFillRule; }
  TPattern* GetFillPattern() const { return FFillPattern; }
  TPattern* GetStrokePattern() const { return FStrokePattern; }
  double GetPageHeight() const { return FPageHeight; }
  bool GetPrinterPassThrough() const { return FPrinterPassThrough; }
  bool GetPointArrayPaths() const { return FPointArrayPaths; }
  // Clip bookkeeping shared with the back ends that clip.
  bool ClipPending() const { return FClipPending; }
  void SetClipPending(bool on) { FClipPending = on; }
  bool ClipChanged() const { return FClipChanged; }
  void SetClipChanged(bool on) { FClipChanged = on; }

 private:
  void SetCurrentPoint(double x, double y) { FCurrentX = x; FCurrentY = y; }
  // The starts of the back ends, each with its back end.
  void Begin(std::monostate) {}
  void Begin(const TGdiStart& start);
  void Begin(const TGdiPlusStart& start);
  void Begin(const TEpsStart& start);
  void Begin(const THtmlStart& start);
  void Begin(const TCairoBitmapStart& start);
  void Begin(const TCairoVectorStart& start);
  void Begin(const TExternalRendererStart& start);
  void FallBackToGDI(TCanvas& canvas);

  double FCurrentX = 0, FCurrentY = 0;
  TGDIPlusSettings FSettings;  // all zero until a back end hands over its copy
  uint32_t FFillColor = 0, FStrokeColor = 0;
  std::string FFillColorCommand, FStrokeColorCommand;
  double FLineWidth = 0;
  TPDFMatrix FPenMatrix = TPDFMatrix::Identity();
  bool FPenTransformed = false;
  int32_t FLineCap = 0, FLineJoin = 0;
  double FMiterLimit = 0;
  std::vector<float> FGDIPlusDash;
  double FGDIPlusDashOffset = 0;
  std::vector<double> FDash;
  double FDashPhase = 0;
  uint8_t FMode = kPainterNone;
  std::unique_ptr<TPainterBackend> FBackend;
  TCanvas* FTargetCanvas = nullptr;
  double FStrokeAlpha = 1.0, FFillAlpha = 1.0;
  uint8_t FBlendMode = 0;
  int32_t FOpenGroups = 0;
  std::shared_ptr<const TPDFMaskImage> FSoftMask;
  uint8_t FFillRule = 0;
  bool FClipPending = false;
  bool FClipChanged = true;
  TPattern* FFillPattern = nullptr;
  TPattern* FStrokePattern = nullptr;
  double FPageHeight = 0;
  TPDFMatrix FMatrix;
  bool FPrinterPassThrough = false;
  bool FPrinting = false;
  bool FDefersTransparency = false;
  bool FPointArrayPaths = false;
  TStream* FHTMLStream = nullptr;
  PDFLimits::TPageOutputBound* FHTMLBound = nullptr;
  std::unique_ptr<TCairoDLL> FCairo;
  std::vector<uint8_t> FCairoPixels;  // what the cairo surface made at start draws on
  TBitmap* FCairoTarget = nullptr;
  cairo_surface_t* FCairoSurface = nullptr;
  cairo_t* FCairoContext = nullptr;
  cairo_surface_t* FCairoStartSurface = nullptr;
  cairo_t* FCairoStartContext = nullptr;
  cairo_surface_t* FCairoOutputSurface = nullptr;  // borrowed: vector pages only
  bool FCairoMaskActive = false;
  cairo_surface_t* FCairoGroupSurface = nullptr;
  cairo_t* FCairoBackdropContext = nullptr;
  cairo_surface_t* FCairoMaskSurface = nullptr;
  cairo_t* FCairoMaskContext = nullptr;
  // The mask state of the knockout groups around the current one, which
  // BeginCairoMask replaces and EndCairoMask puts back.
  struct TCairoMaskState {
    bool Active;
    cairo_surface_t* GroupSurface;
    cairo_t* BackdropContext;
    cairo_surface_t* MaskSurface;
    cairo_t* MaskContext;
  };
  std::vector<TCairoMaskState> FCairoMaskStack;
  // The knockout layers open on a vector surface, innermost last: whether
  // each holds drawings yet.
  std::vector<bool> FCairoKnockoutLayers;
  std::unique_ptr<TExternalRenderer> FExternalRenderer;
  void* FExternalRendererHandle = nullptr;
  // The library binding and its start-up, which outlive the back end.
  std::unique_ptr<TGdiPlusBinding> FGDIPlus;
  uintptr_t FGDIPlusToken = 0;
  bool FGDIPlusStarted = false;
  void (*FNotificationUnhook)(uintptr_t) = nullptr;
  uintptr_t FHookToken = 0;
  bool FMetafileTarget = false;  // the anti-aliased back end records EMF+
  std::shared_ptr<TGlyphMaskStore> FSharedGlyphMasks;
};
