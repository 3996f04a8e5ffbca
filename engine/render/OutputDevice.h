// SPDX-License-Identifier: Apache-2.0
// Outputs as devices. Every output the renderer draws a page for (a bitmap,
// cairo on a bitmap or a vector surface, metafiles, EPS, the HTML canvas, a
// printer, the external renderer, text capture, the image list) is a device
// of its own that holds what it draws into: a caller makes the device with
// its target and hands it to TPDFRenderer::RenderPage with the render's
// options. The device sets up its target, starts the painter with the back
// end it draws with, has the renderer run the page's content and finishes
// the output. The interpreter draws through the painter (paths, fills,
// strokes, clips, glyphs, images, groups and soft masks go to the painter's
// back end) and asks the device whatever an output needs of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fonts/Matrix.h"
#include "render/PainterStart.h"

class TBitmap;
class TCanvas;
class TDeviceContext;
class TEpsPageWriter;
class TImageSink;
class TMetafile;
class TPDFRenderer;
class TPrintSurface;
class TStream;
class TTextCaptureSink;
struct TExternalRendererTarget;
typedef struct _cairo_surface cairo_surface_t;

// A device rectangle of the printer page (left, top, right, bottom).
struct TPrinterBBox {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TPrinterBBox&) const = default;
};
using TPrinterBBoxArray = std::vector<TPrinterBBox>;

// The page as the renderer hands it to a device: the drawn box (the chosen
// box cut to the media box; width and height swapped for a quarter turn),
// its turn, and its size in pixels at the render's resolution (none for a
// device that takes the page in user space).
struct TDevicePage {
  double Llx = 0, Lly = 0, Urx = 0, Ury = 0, Width = 0, Height = 0;
  int32_t Rotate = 0;
  int32_t PixelWidth = 0, PixelHeight = 0;
  // The height the painter measures the page by (the unturned page's).
  double PainterHeight() const { return Rotate == 90 || Rotate == 270 ? Width : Height; }
};

class TOutputDevice {
 public:
  virtual ~TOutputDevice() = default;

  // Before the render touches anything: true when the device cannot draw
  // at all (its library not named); the target is left as it was.
  virtual bool Refuses() const { return false; }
  // The page goes to the device in user space (points, y up, no pixels at
  // the render's resolution): what it writes or collects keeps the
  // content's own coordinates, and a /UserUnit does not scale it.
  virtual bool TakesUserSpace() const { return false; }
  // Shown text is measured and handed to TextSink instead of drawn; fonts
  // are read for their text, and pictures are passed over.
  virtual bool CapturesText() const { return false; }
  // The collector of captured text; nullptr: the text is measured and
  // dropped.
  virtual TTextCaptureSink* TextSink() const { return nullptr; }
  // Pictures are listed (to ImageSink, when there is one) with their own
  // data instead of drawn.
  virtual bool ListsImages() const { return false; }
  virtual TImageSink* ImageSink() const { return nullptr; }
  // Plainly filled text stays text: each glyph goes to the painter with its
  // outline and the text it stands for, and text drawn any other way still
  // gives the output its words.
  virtual bool KeepsTextAsText() const { return false; }
  // Tiling pattern cells are recorded as vectors for the surface to repeat,
  // not drawn as pixels.
  virtual bool RecordsPatternCells() const { return false; }
  // The device a tiling pattern's cell is drawn with on its own, as the
  // pixels the pattern is filled with: a bitmap, whatever the output.
  virtual std::unique_ptr<TOutputDevice> MakePixelCellDevice() const;
  // Where RecordsPatternCells: the device a cell is recorded with, on a
  // recording surface of its own of width x height units whose drawings are
  // written with this device's output. None elsewhere, or when no surface
  // can be made.
  virtual std::unique_ptr<TOutputDevice> MakeRecordedCellDevice(double width, double height) const {
    return nullptr;
  }
  // A recorded cell's device: the recording that holds the cell, for the
  // pattern to repeat, and how the cell's painter starts on it for a
  // render at dpi dots per inch.
  virtual std::shared_ptr<cairo_surface_t> CellRecording() const { return nullptr; }
  virtual TPainterStart CellPainterStart(double /*dpi*/) const { return {}; }

  // Draws the renderer's page onto the device's target. The renderer has
  // read the page's box, reset its state and set the device matrix to the identity.
  virtual void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) = 0;
};

// A page drawn into a bitmap (made the page's size and white first), at 24
// bits or, with keep32Bits, left at the 32 bits it is drawn at (the fourth
// byte of each pixel unused).
class TBitmapPageDevice : public TOutputDevice {
 public:
  TBitmapPageDevice(TBitmap& target, bool keep32Bits) : FTarget(target), FKeep32Bits(keep32Bits) {}
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 protected:
  // The page drawn in bands instead: true when it was.
  virtual bool DrawInBands(TPDFRenderer&, const TDevicePage&) { return false; }
  // The page drawn on the white bitmap through its canvas.
  virtual void DrawOnBitmap(TPDFRenderer& renderer, TCanvas& canvas, const TDevicePage& page) = 0;
  TBitmap& FTarget;
  bool FKeep32Bits;
};

// The bitmap through the painter's own back ends (GDI or GDI+), whole or in
// bands.
class TBitmapDevice final : public TBitmapPageDevice {
 public:
  explicit TBitmapDevice(TBitmap& target, bool keep32Bits = false) : TBitmapPageDevice(target, keep32Bits) {}
  // Gets each band, the page row of its top and its rows; false stops the
  // page.
  using TBandHandler = std::function<bool(const TBitmap& band, int32_t top, int32_t rows)>;
  // The page in bands, to keep its pixels small: a page taller than rows is
  // drawn that many rows at a time (the page's last band may have fewer)
  // into the target at 32 bits, bottom band first with bottomUp, each band
  // handed to onBand. BandsDrawn then says whether every band was drawn and
  // taken without an error text; a page with one is for the caller to draw
  // again whole, as one piece.
  void DrawInBands(int32_t rows, bool bottomUp, TBandHandler onBand) {
    FBandRows = rows;
    FBandsBottomUp = bottomUp;
    FOnBand = std::move(onBand);
  }
  bool BandsDrawn() const { return FBandsDrawn; }

 protected:
  bool DrawInBands(TPDFRenderer& renderer, const TDevicePage& page) override;
  void DrawOnBitmap(TPDFRenderer& renderer, TCanvas& canvas, const TDevicePage& page) override;

 private:
  void DrawBands(TPDFRenderer& renderer, int32_t pixelWidth, int32_t pixelHeight, double pageHeight);
  int32_t FBandRows = 0;
  bool FBandsBottomUp = false;
  TBandHandler FOnBand;
  bool FBandsDrawn = false;
};

// The bitmap through the cairo library loaded from an absolute path; with
// paintWhite the page starts white. A library that does not load leaves
// the bitmap as it was and sets the renderer's BackEndRefused().
class TCairoBitmapDevice final : public TBitmapPageDevice {
 public:
  TCairoBitmapDevice(TBitmap& target, std::u16string library, bool paintWhite, bool keep32Bits = false)
      : TBitmapPageDevice(target, keep32Bits), FLibrary(std::move(library)), FPaintWhite(paintWhite) {}

 protected:
  void DrawOnBitmap(TPDFRenderer& renderer, TCanvas& canvas, const TDevicePage& page) override;

 private:
  std::u16string FLibrary;
  bool FPaintWhite;
};

// Where the external renderer loaded from Library draws: onto Target (the
// caller's, not owned), or into Buffer (not owned) of Width x Height pixels
// at BitsPerPixel. The offsets move the page on the target.
struct TExternalRendererOutput {
  std::u16string Library;
  bool Flag = false;
  int32_t OffsetX = 0, OffsetY = 0;
  TExternalRendererTarget* Target = nullptr;
  uint8_t* Buffer = nullptr;
  int32_t Width = 0, Height = 0, BitsPerPixel = 32;
};

// The bitmap through the external renderer (no library named: refused).
class TExternalRendererBitmapDevice final : public TBitmapPageDevice {
 public:
  TExternalRendererBitmapDevice(TBitmap& target, std::u16string library, bool keep32Bits = false)
      : TBitmapPageDevice(target, keep32Bits) {
    FOutput.Library = std::move(library);
  }
  bool Refuses() const override { return FOutput.Library.empty(); }

 protected:
  void DrawOnBitmap(TPDFRenderer& renderer, TCanvas& canvas, const TDevicePage& page) override;

 private:
  TExternalRendererOutput FOutput;
};

// The external renderer onto the output's Target, or with inMemory into its
// Buffer (no library named: refused; no target or buffer: nothing drawn).
class TExternalRendererDevice final : public TOutputDevice {
 public:
  TExternalRendererDevice(TExternalRendererOutput output, bool inMemory)
      : FOutput(std::move(output)), FInMemory(inMemory) {}
  bool Refuses() const override { return FOutput.Library.empty(); }
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  TExternalRendererOutput FOutput;
  bool FInMemory;
};

// The caller's device context (not owned; a bitmap's or a vector surface's;
// none: nothing drawn), the page with its top-left corner at the offsets,
// on white first with whiten, else over what the context holds; clipRects
// (the context's pixels) cut it further where not empty. The context's own
// clip is as it was when the render ends.
class TDeviceContextDevice final : public TOutputDevice {
 public:
  TDeviceContextDevice(TDeviceContext* dc, int32_t x, int32_t y, bool whiten, TPrinterBBoxArray clipRects = {})
      : FDC(dc), FX(x), FY(y), FWhiten(whiten), FClipRects(std::move(clipRects)) {}
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  void Draw(TPDFRenderer& renderer, TDeviceContext& dc, double pageHeight);
  TDeviceContext* FDC;
  int32_t FX, FY;
  bool FWhiten;
  TPrinterBBoxArray FClipRects;
};

// cairo loaded from an absolute path onto the bitmap of the caller's device
// context (not owned; none: nothing drawn); the context keeps its pixels
// unless the page is to be white. A library that does not load leaves the
// bitmap as it was and sets the renderer's BackEndRefused().
class TCairoDeviceContextDevice final : public TOutputDevice {
 public:
  TCairoDeviceContextDevice(TDeviceContext* dc, std::u16string library, bool paintWhite)
      : FDC(dc), FLibrary(std::move(library)), FPaintWhite(paintWhite) {}
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  TDeviceContext* FDC;
  std::u16string FLibrary;
  bool FPaintWhite;
};

// WMF or EMF into a metafile (cleared first, read after the render), or
// EMF+ recorded into a stream (the renderer's MetafileWritten() then says
// whether the recording reached it). No target: nothing is drawn.
class TMetafileDevice final : public TOutputDevice {
 public:
  enum class TKind { WMF, EMF, EMFPlus };
  TMetafileDevice(TMetafile& metafile, bool enhanced)
      : FKind(enhanced ? TKind::EMF : TKind::WMF), FMetafile(&metafile) {}
  explicit TMetafileDevice(TStream* emfPlus) : FKind(TKind::EMFPlus), FStream(emfPlus) {}
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  TKind FKind;
  TMetafile* FMetafile = nullptr;
  TStream* FStream = nullptr;
};

// EPS: the page in user space written as PostScript through the writer
// (not owned), read after the render. Without one the page is not written.
class TEpsDevice final : public TOutputDevice {
 public:
  explicit TEpsDevice(TEpsPageWriter* writer) : FWriter(writer) {}
  bool TakesUserSpace() const override { return true; }
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  TEpsPageWriter* FWriter;
};

// The HTML5 canvas page, written to the stream (not owned) as it is drawn.
class THtmlCanvasDevice final : public TOutputDevice {
 public:
  explicit THtmlCanvasDevice(TStream* stream) : FStream(stream) {}
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  TStream* FStream;
};

// How a page goes onto the paper: Scaling 0 none, 1 fit the page, 2 shrink
// only; AutoRotate turns a page whose orientation differs from the paper's
// (by -90 degrees with RotateReverse) and centres it.
struct TPrintPlacement {
  uint8_t Scaling = 0;
  bool AutoRotate = false;
  bool RotateReverse = false;
};

// A page placed on the paper of a print job (not owned). With a library
// the page is printed in two passes: what is plainly opaque goes straight
// to the printer, and the boxes of the rest are drawn again through the
// external renderer loaded from it and printed over it.
class TPrinterDevice final : public TOutputDevice {
 public:
  TPrinterDevice(TPrintSurface* printer, const TPrintPlacement& placement) : FPrinter(printer), FPlacement(placement) {}
  // Two passes; refused without a library.
  TPrinterDevice(TPrintSurface* printer, const TPrintPlacement& placement, std::u16string library)
      : FPrinter(printer), FPlacement(placement), FDefersTransparency(true), FLibrary(std::move(library)) {}
  bool Refuses() const override { return FDefersTransparency && FLibrary.empty(); }
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  void PrintTransparentBoxes(TPDFRenderer& renderer, TCanvas& canvas, const TPDFMatrix& deviceMatrix,
                             double pageHeight);
  TPrintSurface* FPrinter;
  TPrintPlacement FPlacement;
  bool FDefersTransparency = false;
  std::u16string FLibrary;
};

// Text capture: the shown text measured into the sink (not owned; none:
// measured and dropped), in user space.
class TTextCaptureDevice final : public TOutputDevice {
 public:
  explicit TTextCaptureDevice(TTextCaptureSink* sink) : FSink(sink) {}
  bool TakesUserSpace() const override { return true; }
  bool CapturesText() const override { return true; }
  TTextCaptureSink* TextSink() const override { return FSink; }
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  TTextCaptureSink* FSink;
};

// The image list: every picture of the page with its own data, handed to
// the sink (not owned).
class TImageListDevice final : public TOutputDevice {
 public:
  explicit TImageListDevice(TImageSink* sink) : FSink(sink) {}
  bool TakesUserSpace() const override { return true; }
  bool ListsImages() const override { return true; }
  TImageSink* ImageSink() const override { return FSink; }
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  TImageSink* FSink;
};

// cairo on a vector surface (not owned), in the device's pixels at the
// render's resolution (the caller sets the surface's device scale and offset
// to place them): paths stay paths, text stays text, tiling cells are
// recorded. Shadings that are no gradient of the surface are laid out as
// pixels at no more than shadingResolution dots per inch (0: the render's
// resolution).
class TCairoVectorDevice final : public TOutputDevice {
 public:
  explicit TCairoVectorDevice(cairo_surface_t* surface, double shadingResolution = 0)
      : FSurface(surface), FShadingResolution(shadingResolution) {}
  bool KeepsTextAsText() const override { return true; }
  bool RecordsPatternCells() const override { return true; }
  std::unique_ptr<TOutputDevice> MakeRecordedCellDevice(double width, double height) const override;
  std::shared_ptr<cairo_surface_t> CellRecording() const override { return FRecording; }
  TPainterStart CellPainterStart(double dpi) const override;
  void DrawPage(TPDFRenderer& renderer, const TDevicePage& page) override;

 private:
  // A cell's device: the recording is its surface, written to output.
  TCairoVectorDevice(std::shared_ptr<cairo_surface_t> recording, cairo_surface_t* output, double shadingResolution)
      : FSurface(recording.get()),
        FShadingResolution(shadingResolution),
        FOutput(output),
        FRecording(std::move(recording)) {}
  cairo_surface_t* FSurface;
  double FShadingResolution;
  // The surface the page is written to, when FSurface records a cell for
  // it (nullptr: FSurface itself).
  cairo_surface_t* FOutput = nullptr;
  std::shared_ptr<cairo_surface_t> FRecording;  // a cell's own surface
};

// A device that measures the page and draws nothing: what a pattern cell's
// renderer draws with (it draws the cell's pixels itself), and what the
// renderer answers with outside a render.
std::unique_ptr<TOutputDevice> MakeMeasuringDevice();
