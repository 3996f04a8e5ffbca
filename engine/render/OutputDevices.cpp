// SPDX-License-Identifier: Apache-2.0
// The renderer's outputs, one device each, and the factory that maps an
// output mode to its device.
#include "render/OutputDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/Objects.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Metafile.h"
#include "render/DrawnLineCapture.h"
#include "render/ExternalRendererBinding.h"
#include "render/ExternalRendererTarget.h"
#include "render/ExternalRendererTiles.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Renderer.h"

TOutputDevice& TOutputDeviceChoice::Device() const {
  if (!FDevice || FDeviceMode != FOutputMode) {
    FDevice = MakeOutputDevice(FOutputMode);
    FDeviceMode = FOutputMode;
  }
  return *FDevice;
}

void TOutputDeviceChoice::UseDevice(std::unique_ptr<TOutputDevice> device) {
  FDevice = std::move(device);
  FDeviceMode = FOutputMode;
}

namespace {

// The renderer's page run on its painter (or on a canvas in front of it)
// from the current matrix.
void RunPage(TPDFRenderer& r, TPDFGenericCanvas* canvas = nullptr) {
  r.FPageMatrix = r.FPatternBaseMatrix = r.FMatrix;
  r.RunContentStream(canvas ? *canvas : *r.FPainter, r.FPage, nullptr, {});
}

// Page space to pixels: scale with y flipped, the bottom edge at `bottom`,
// then the rotation, then the box's corner to the origin.
void PlacePageOnPixels(TPDFRenderer& r, const TDevicePage& page, double bottom) {
  const double k = r.FDPI / 72.0;
  r.FMatrix = PrependMatrix({k, 0, 0, -k, 0, bottom}, r.FMatrix);
  r.PrependPageRotation(page.Llx, page.Lly, page.Width, page.Height, page.Rotate);
}

// The page in pixels of FPixelWidth x FPixelHeight, the bottom edge on the
// last row.
void PlacePageOnRows(TPDFRenderer& r, const TDevicePage& page) {
  r.FPixelWidth = page.PixelWidth;
  r.FPixelHeight = page.PixelHeight;
  PlacePageOnPixels(r, page, double(r.FPixelHeight));
}

// ---------------------------------------------------------------------------
// Pages in user space

// Text capture: the shown text measured into the renderer's text funnel.
class TTextCaptureDevice final : public TOutputDevice {
 public:
  bool TakesUserSpace() const override { return true; }
  bool CapturesText() const override { return true; }
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    r.FDPI = 72;
    if (TTextCaptureSink* sink = r.FTextSink) {
      sink->Clear();
      // An empty or inverted box (a damaged MediaBox) hides nothing.
      if (page.Urx > page.Llx && page.Ury > page.Lly) sink->SetPageBox(page.Llx, page.Lly, page.Urx, page.Ury);
      else sink->HasPageBox = false;
      if (sink->WantsDrawnLines) {
        // The page runs on a canvas that shows the sink the lines it draws.
        TDrawnLineCapture lines(*r.FPainter, *sink);
        RunPage(r, &lines);
        return;
      }
    }
    RunPage(r);
  }
};

// The image list: every picture of the page with its own data.
class TImageListDevice final : public TOutputDevice {
 public:
  bool TakesUserSpace() const override { return true; }
  bool ListsImages() const override { return true; }
  void DrawPage(TPDFRenderer& r, const TDevicePage&) override { RunPage(r); }
};

// EPS: the page written as PostScript through the renderer's EPS writer.
class TEpsDevice final : public TOutputDevice {
 public:
  bool TakesUserSpace() const override { return true; }
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    if (!r.FEPSExport) return;  // nowhere to write the page
    // An empty box is a point wide, as for the other outputs.
    r.FEPSExport->WriteHeader(page.Llx, page.Lly, page.Urx == page.Llx ? page.Llx + 1 : page.Urx,
                              page.Ury == page.Lly ? page.Lly + 1 : page.Ury, &r.PageOutputBound());
    r.FPainter->StartEPS(*r.FEPSExport);
    RunPage(r);
    r.ReportCutOutput("EPS");
    r.FEPSExport->WriteTrailer();
  }
};

// ---------------------------------------------------------------------------
// Pages on pixels

// The HTML5 canvas page, written to FHTMLStream as it is drawn.
class THtmlCanvasDevice final : public TOutputDevice {
 public:
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    PlacePageOnRows(r, page);
    TPainterRelease release{r.FPainter};
    r.StartPainter(nullptr, page.PainterHeight());
    if (r.FHTMLStream) r.FPainter->StartHTML(*r.FHTMLStream, r.PageOutputBound());
    RunPage(r);
    r.ReportCutOutput("HTML");
    r.FPainter->FinishHTML(page.PixelWidth, page.PixelHeight);
  }
};

// WMF and EMF into FTargetMetafile, or EMF+ recorded into FEMFPlusStream.
class TMetafileDevice final : public TOutputDevice {
 public:
  enum class TKind { WMF, EMF, EMFPlus };
  explicit TMetafileDevice(TKind kind) : FKind(kind) {}
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    const bool metafile = FKind != TKind::EMFPlus;
    r.FPixelWidth = page.PixelWidth;
    r.FPixelHeight = page.PixelHeight;
    if (metafile) {
      // Metafiles take the rounded size.
      r.FPixelWidth = PDFRound(page.Width * r.FDPI / 72);
      r.FPixelHeight = PDFRound(page.Height * r.FDPI / 72);
    }
    PlacePageOnPixels(r, page, double(r.FPixelHeight));
    TPainterRelease release{r.FPainter};
    r.FMetafileWritten = false;
    if (metafile) {
      r.FTargetMetafile->Clear();
      r.FTargetMetafile->Enhanced = FKind == TKind::EMF;
      r.FTargetMetafile->Width = r.FPixelWidth;
      r.FTargetMetafile->Height = r.FPixelHeight;
      r.FTargetMetafile->DPI = r.FDPI;
    } else if (!r.FEMFPlusStream) {
      return;
    }
    if (r.FPixelWidth <= 0 || r.FPixelHeight <= 0) return;
    // The reference device: a pixel of a bitmap that says the resolution.
    TBitmap reference(1, 1, TPixelFormat::pf24bit);
    reference.XPelsPerMeter = reference.YPelsPerMeter = PDFRound(r.FDPI / 0.0254);
    TDeviceContext dc(reference);
    if (metafile) dc.SetRecorder(r.FTargetMetafile.get());
    TCanvas canvas(dc);
    if (metafile) {
      canvas.Brush.Color = 0xFFFFFF;
      canvas.Brush.Style = TBrushStyle::bsSolid;
      canvas.FillRect(TRect{0, 0, r.FPixelWidth, r.FPixelHeight});
    }
    // The painter goes before the canvas it draws on.
    TPainterRelease canvasRelease{r.FPainter};
    r.StartPainter(&canvas, page.PainterHeight(), metafile ? nullptr : r.FEMFPlusStream);
    if (metafile) {
      // The records take their bytes from the page's bound; the white
      // page above is the first and always kept.
      r.FTargetMetafile->Bound = [&r](uint64_t bytes) { return r.PageOutputBound().Take(size_t(bytes)); };
    }
    RunPage(r);
    if (metafile) {
      r.FTargetMetafile->Bound = nullptr;
      r.ReportCutOutput(FKind == TKind::EMF ? "EMF" : "WMF");
    } else {
      r.FMetafileWritten = r.FPainter->EndRecording();
    }
  }

 private:
  TKind FKind;
};

// The caller's device context (FTargetDC), the page at its offsets.
class TDeviceContextDevice final : public TOutputDevice {
 public:
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    PlacePageOnRows(r, page);
    TPainterRelease release{r.FPainter};
    if (r.FTargetDC) Draw(r, *r.FTargetDC, page.PainterHeight());
  }

 private:
  static void Draw(TPDFRenderer& r, TDeviceContext& dc, double pageHeight) {
    const int32_t width = r.FPixelWidth, height = r.FPixelHeight;
    if (width <= 0 || height <= 0) return;
    // The context's clip narrows to the page while it is drawn and is given
    // back afterwards, so the caller can draw further pages beside it.
    struct TClipBack {
      TDeviceContext& DC;
      TRect Clip;
      bool Clipped;
      ~TClipBack() {
        DC.SelectClipRect(Clipped ? &Clip : nullptr);
        DC.GdiFlush();
      }
    } clipBack{dc, {}, false};
    clipBack.Clipped = dc.ClipRect(clipBack.Clip);
    dc.IntersectClipRect(r.FTargetX, r.FTargetY, r.FTargetX + width, r.FTargetY + height);
    if (r.FTargetWhiten) dc.PatBlt(r.FTargetX, r.FTargetY, width, height, WHITENESS);
    TPDFMatrix shifted;
    ConcatMatrix(shifted, r.FMatrix, {1, 0, 0, 1, double(r.FTargetX), double(r.FTargetY)});
    r.FMatrix = shifted;

    TCanvas canvas(dc);
    TCanvasLock canvasLock(canvas);
    // The painter goes before the canvas it draws on.
    TPainterRelease release{r.FPainter};
    r.StartPainter(&canvas, pageHeight);
    if (!r.FClipRects.empty()) {
      std::vector<TPDFQuadrilateral> quads;
      for (const TPrinterBBox& b : r.FClipRects) {
        const double left = b.Left, top = b.Top, right = b.Right, bottom = b.Bottom;
        quads.push_back({{{left, top}, {left, bottom}, {right, bottom}, {right, top}}});
      }
      r.FPainter->ClipToQuadrilaterals(quads);
    }
    RunPage(r);
  }
};

// cairo on a vector surface (FVectorSurface): paths stay paths, text stays
// text, tiling cells are recorded.
class TCairoVectorDevice final : public TOutputDevice {
 public:
  bool KeepsTextAsText() const override { return true; }
  bool RecordsPatternCells() const override { return true; }
  std::unique_ptr<TOutputDevice> MakeRecordedCellDevice() const override {
    return std::make_unique<TCairoVectorDevice>();
  }
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    r.FPixelWidth = page.PixelWidth;
    r.FPixelHeight = page.PixelHeight;
    // A vector surface has no rows: there the box's top edge is the origin,
    // as the crop area is measured, not the top of a whole pixel.
    PlacePageOnPixels(r, page, page.Height * (r.FDPI / 72.0));
    TPainterRelease release{r.FPainter};
    if (!r.FVectorSurface) return;
    r.StartPainter(nullptr, page.PainterHeight());
    r.FPainter->StartCairoVector(r.FVectorSurface);
    r.FBackEndRefused = r.FPainter->GetBackendMode() != kPainterCairo;
    if (r.FBackEndRefused) return;
    RunPage(r);
  }
};

// The page through the cairo library loaded from FCairoLibrary onto the
// target; a library that does not load leaves the target as it was.
void DrawThroughLoadedCairo(TPDFRenderer& r, TBitmap& target, double pageHeight) {
  r.StartPainter(nullptr, pageHeight);
  r.FPainter->StartCairo(target, r.FCairoLibrary, r.FCairoFlag);
  r.FBackEndRefused = r.FPainter->GetBackendMode() != kPainterCairo;
  if (r.FBackEndRefused) return;
  RunPage(r);
  r.FPainter->FinishCairo();
}

// The page through the external renderer onto the target, or into
// FExternalRendererBuffer with inMemory; clipped to the target's pixels, or
// to clipBoxes (device pixels) when there are any. A library that does not
// load leaves the target as it was.
void DrawThroughExternalRenderer(TPDFRenderer& r, TExternalRendererTarget* target, bool inMemory, double pageHeight,
                                 const TPrinterBBoxArray* clipBoxes = nullptr) {
  r.StartPainter(nullptr, pageHeight);
  TPagePainter& painter = *r.FPainter;
  if (inMemory) painter.StartExternalRendererMemory(r.FPixelWidth, r.FPixelHeight, r.FExternalRendererLibrary);
  else painter.StartExternalRenderer(target, r.FExternalRendererLibrary, r.FExternalRendererFlag);
  TExternalRenderer* o = painter.GetExternalRenderer();
  r.FBackEndRefused = painter.GetBackendMode() != kPainterExternalRenderer || !o;
  if (r.FBackEndRefused) return;
  // Tiling cells are drawn by tiles of the library's own.
  TExternalRendererTiles tiles;
  tiles.OvpR_renderer_tile_create = o->OvpR_renderer_tile_create;
  tiles.OvpR_renderer_tile_copy_buffer = o->OvpR_renderer_tile_copy_buffer;
  tiles.OvpR_renderer_destroy = o->OvpR_renderer_destroy;
  TPagePainter* held = &painter;
  tiles.GetPainterHandle = [held] { return held->GetExternalRendererHandle(); };
  tiles.SetPainterHandle = [held](void* handle) { held->SetExternalRendererHandle(handle); };
  struct TTilesInUse {
    TExternalRendererTiles*& Slot;
    ~TTilesInUse() { Slot = nullptr; }
  } inUse{r.FExternalRendererTiles = &tiles};

  // The library draws in user space: the page is clipped to its pixels with
  // the identity, then the matrix goes to the painter.
  if (clipBoxes && !clipBoxes->empty()) {
    // Boxes in device pixels, the target starting at the offsets.
    void* handle = painter.GetExternalRendererHandle();
    o->OvpR_set_matrix(handle, 1, 0, 0, 1, -double(r.FExternalRendererOffsetX), -double(r.FExternalRendererOffsetY));
    o->OvpR_set_fill_rule(handle, 0);
    o->OvpR_new_path(handle);
    for (const TPrinterBBox& b : *clipBoxes) {
      o->OvpR_move_to(handle, b.Left, b.Top);
      o->OvpR_line_to(handle, b.Right, b.Top);
      o->OvpR_line_to(handle, b.Right, b.Bottom);
      o->OvpR_line_to(handle, b.Left, b.Bottom);
      o->OvpR_close_path(handle);
    }
    o->OvpR_set_bin_clip(handle);
  } else {
    painter.SetMatrix(TPDFMatrix::Identity());
    const double w = r.FPixelWidth, h = r.FPixelHeight;
    painter.ClipToQuadrilateral({{{0, 0}, {0, h}, {w, h}, {w, 0}}});
  }
  r.FMatrix.e -= r.FExternalRendererOffsetX;
  r.FMatrix.f -= r.FExternalRendererOffsetY;
  painter.SetMatrix(r.FMatrix);
  RunPage(r);
  if (inMemory)
    painter.FinishExternalRendererMemory(r.FExternalRendererBuffer, r.FExternalRendererWidth,
                                         r.FExternalRendererHeight, r.FExternalRendererBitsPerPixel);
  else
    painter.FinishExternalRenderer(target);
}

// cairo loaded from a path onto the bitmap of the caller's device context;
// the context keeps its pixels unless the page is to be white.
class TCairoDeviceContextDevice final : public TOutputDevice {
 public:
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    PlacePageOnRows(r, page);
    TPainterRelease release{r.FPainter};
    if (r.FCairoDC) DrawThroughLoadedCairo(r, r.FCairoDC->Bitmap(), page.PainterHeight());
  }
};

// The external renderer onto the caller's target (FExternalRendererDC) or
// into the caller's buffer (FExternalRendererBuffer).
class TExternalRendererDevice final : public TOutputDevice {
 public:
  explicit TExternalRendererDevice(bool inMemory) : FInMemory(inMemory) {}
  bool Refuses(const TPDFRenderer& r) const override { return r.FExternalRendererLibrary.empty(); }
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    TDevicePage sized = page;
    if (FInMemory) {
      sized.PixelWidth = r.FExternalRendererWidth;
      sized.PixelHeight = r.FExternalRendererHeight;
      r.FTargetBitmap->SetSize(1, 1);
    }
    PlacePageOnRows(r, sized);
    TPainterRelease release{r.FPainter};
    if (FInMemory ? r.FExternalRendererBuffer != nullptr : r.FExternalRendererDC != nullptr)
      DrawThroughExternalRenderer(r, r.FExternalRendererDC, FInMemory, page.PainterHeight());
  }

 private:
  bool FInMemory;
};

// A page of FTargetBitmap: the bitmap made the page's size and white, then
// drawn by the device's way.
class TBitmapPageDevice : public TOutputDevice {
 public:
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    PlacePageOnRows(r, page);
    TPainterRelease release{r.FPainter};
    r.FBandsDrawn = false;
    if (DrawInBands(r, page)) return;
    const int32_t pixelWidth = page.PixelWidth, pixelHeight = page.PixelHeight;
    TBitmap& bitmap = *r.FTargetBitmap;
    // An empty or refused size leaves an empty bitmap and nothing is drawn.
    // A 24-bit page is drawn at 32 bits, where the drawing library works in
    // place, and packed to 24 bits in place when the page is done: no
    // working copy of the page, nothing copied per drawing call.
    const TPixelFormat format = bitmap.PixelFormat();
    bool packAfter = false;
    if (format == TPixelFormat::pf24bit && pixelWidth > 0 && pixelHeight > 0) {
      bitmap.SetSize(0, 0);
      packAfter = bitmap.SetPixelFormat(TPixelFormat::pf32bit) && bitmap.SetSizeToBeFilled(pixelWidth, pixelHeight);
      if (!packAfter) bitmap.SetPixelFormat(format);
    }
    // The whole page is filled with white below.
    if (pixelWidth <= 0 || pixelHeight <= 0 || !bitmap.SetSizeToBeFilled(pixelWidth, pixelHeight)) {
      bitmap.SetSize(0, 0);
      return;
    }
    struct TPack {
      TBitmap& Bitmap;
      bool Active;
      ~TPack() {
        if (Active) Bitmap.SetPixelFormat(TPixelFormat::pf24bit);
      }
    } pack{bitmap, packAfter && !r.FKeep32Bits};
    TCanvas canvas(bitmap);
    TCanvasLock canvasLock(canvas);
    canvas.Brush.Color = 0xFFFFFF;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(TRect{0, 0, pixelWidth, pixelHeight});
    DrawOnBitmap(r, canvas, page);
  }

 protected:
  // The page drawn in bands instead (FBandRows): true when it was.
  virtual bool DrawInBands(TPDFRenderer& r, const TDevicePage& page) { return false; }
  // The page drawn on the white bitmap through its canvas.
  virtual void DrawOnBitmap(TPDFRenderer& r, TCanvas& canvas, const TDevicePage& page) = 0;
};

// The bitmap through the painter's own back ends (GDI or GDI+), whole or in
// bands.
class TBitmapDevice final : public TBitmapPageDevice {
 protected:
  bool DrawInBands(TPDFRenderer& r, const TDevicePage& page) override {
    if (!r.FOnBand || r.FBandRows <= 0 || page.PixelWidth <= 0 || r.FBandRows >= page.PixelHeight) return false;
    DrawBands(r, page.PixelWidth, page.PixelHeight, page.PainterHeight());
    return true;
  }
  void DrawOnBitmap(TPDFRenderer& r, TCanvas& canvas, const TDevicePage& page) override {
    // The painter goes before the canvas it draws on.
    TPainterRelease canvasRelease{r.FPainter};
    r.StartPainter(&canvas, page.PainterHeight());
    RunPage(r);
  }

 private:
  // Sets FBandsDrawn.
  static void DrawBands(TPDFRenderer& r, int32_t pixelWidth, int32_t pixelHeight, double pageHeight) {
    TBitmap& band = *r.FTargetBitmap;
    band.SetSize(0, 0);
    // The block of a whole band serves every band, the shorter last one too.
    if (!band.SetPixelFormat(TPixelFormat::pf32bit) || !band.SetSizeToBeFilled(pixelWidth, r.FBandRows)) {
      band.SetSize(0, 0);
      return;
    }
    // Every band is drawn in the page's device space, the band's surface
    // moved under it and ending where the page ends: what is drawn is
    // computed as for the whole page, so the band's pixels are those rows of
    // the page drawn whole.
    struct TPageAfterBands {
      TPDFRenderer& R;
      ~TPageAfterBands() {
        R.FBandTop = R.FBandSurfaceRows = 0;
        R.FBandGlyphMasks.reset();
      }
    } after{r};
    // A glyph's mask made for one band serves the others.
    r.FBandGlyphMasks = std::make_shared<TGlyphMaskStore>();
    const TPDFMatrix page = r.FMatrix;
    const int32_t count = (pixelHeight - 1) / r.FBandRows + 1;
    for (int32_t i = 0; i < count; ++i) {
      r.FBandTop = (r.FBandsBottomUp ? count - 1 - i : i) * r.FBandRows;
      const int32_t rows = std::min(r.FBandRows, pixelHeight - r.FBandTop);
      if (!band.SetSize(pixelWidth, rows)) {
        band.SetSize(0, 0);
        return;
      }
      r.FBandSurfaceRows = rows;
      r.FMatrix = page;
      r.ForgetSoftMasks();
      {
        TCanvas canvas(band);
        TCanvasLock canvasLock(canvas);
        canvas.Handle().SetFirstRow(r.FBandTop);
        canvas.Brush.Color = 0xFFFFFF;
        canvas.Brush.Style = TBrushStyle::bsSolid;
        canvas.FillRect(TRect{0, r.FBandTop, pixelWidth, r.FBandTop + rows});
        // The painter goes before the canvas it draws on.
        TPainterRelease release{r.FPainter};
        r.StartPainter(&canvas, pageHeight);
        RunPage(r);
      }
      if (!r.FErrorText.empty() || !r.FOnBand(band, r.FBandTop, rows)) return;
    }
    r.FBandsDrawn = true;
  }
};

// The bitmap through the cairo library loaded from FCairoLibrary.
class TCairoBitmapDevice final : public TBitmapPageDevice {
 protected:
  void DrawOnBitmap(TPDFRenderer& r, TCanvas&, const TDevicePage& page) override {
    DrawThroughLoadedCairo(r, *r.FTargetBitmap, page.PainterHeight());
  }
};

// The bitmap through the external renderer.
class TExternalRendererBitmapDevice final : public TBitmapPageDevice {
 public:
  bool Refuses(const TPDFRenderer& r) const override { return r.FExternalRendererLibrary.empty(); }

 protected:
  void DrawOnBitmap(TPDFRenderer& r, TCanvas&, const TDevicePage& page) override {
    TBitmap& bitmap = *r.FTargetBitmap;
    TExternalRendererTarget target{bitmap.Bits(), page.PixelWidth, page.PixelHeight, int32_t(bitmap.Stride()),
                                   bitmap.BitsPerPixel()};
    DrawThroughExternalRenderer(r, &target, false, page.PainterHeight());
  }
};

// ---------------------------------------------------------------------------
// Printing

// A page placed on the paper of a print job (FTargetPrinter). With
// deferTransparency the page is printed in two passes: what is plainly
// opaque goes straight to the printer, and the boxes of the rest are drawn
// again through the external renderer and printed over it.
class TPrinterDevice final : public TOutputDevice {
 public:
  explicit TPrinterDevice(bool deferTransparency) : FDefersTransparency(deferTransparency) {}
  bool Refuses(const TPDFRenderer& r) const override {
    return FDefersTransparency && r.FExternalRendererLibrary.empty();
  }
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    r.FPixelWidth = page.PixelWidth;
    r.FPixelHeight = page.PixelHeight;
    TPrintSurface* printer = r.FTargetPrinter;
    TCanvas* canvas = printer ? printer->GetCanvas() : nullptr;
    if (!canvas) return;  // no job running: nothing to draw on
    int32_t pixelWidth = printer->GetPageWidth();
    int32_t pixelHeight = printer->GetPageHeight();
    const int32_t physicalWidth = printer->GetPhysicalWidth();
    const int32_t physicalHeight = printer->GetPhysicalHeight();
    double offsetX = printer->GetOffsetX(), offsetY = printer->GetOffsetY();
    r.FSettings.PlainQuality = true;
    // A renderer prints page after page: each page records its own boxes.
    r.FPrinterBoxes.clear();
    r.FPixelWidth = pixelWidth;
    r.FPixelHeight = pixelHeight;

    TCanvasLock canvasLock(*canvas);
    canvas->Brush.Color = 0xFFFFFF;
    canvas->Brush.Style = TBrushStyle::bsSolid;
    canvas->FillRect(TRect{0, 0, pixelWidth, pixelHeight});

    double width = page.Width, height = page.Height;
    int32_t rotate = page.Rotate;
    r.FMatrix = TPDFMatrix::Identity();
    // A preview shows the whole sheet, margins included.
    if (printer->IsPreview()) r.FMatrix = PrependMatrix({1, 0, 0, 1, offsetX, offsetY}, r.FMatrix);
    if (r.FPrintScaling != 0) {
      offsetX = offsetY = 0;
    } else {
      pixelWidth = physicalWidth;
      pixelHeight = physicalHeight;
    }
    if (r.FPrintAutoRotate &&
        ((width > height && pixelHeight > pixelWidth) || (width < height && pixelHeight < pixelWidth))) {
      rotate = r.FPrintRotateReverse ? (rotate - 90) % 360 : (rotate + 90) % 360;
      if (rotate < 0) rotate += 360;
      std::swap(width, height);
    }
    const double k = r.FDPI / 72.0;
    r.FMatrix = PrependMatrix({1, 0, 0, 1, -offsetX, -offsetY}, r.FMatrix);
    r.FMatrix = PrependMatrix({k, 0, 0, -k, 0, 0}, r.FMatrix);
    // Paper size in points.
    const double paperWidth = pixelWidth * 72.0 / r.FDPI, paperHeight = pixelHeight * 72.0 / r.FDPI;
    double s = 1.0;
    if (r.FPrintScaling == 1 || r.FPrintScaling == 2) {
      s = std::min(paperWidth / width, paperHeight / height);
      if (r.FPrintScaling == 2) s = std::min(s, 1.0);
      if (s != 1.0 && std::isfinite(s) && s > 0) r.FMatrix = PrependMatrix({s, 0, 0, s, 0, 0}, r.FMatrix);
      else s = 1.0;
    }
    r.FMatrix = PrependMatrix({1, 0, 0, 1, 0, -height}, r.FMatrix);
    if (r.FPrintAutoRotate) {
      const double cx = (width * s - paperWidth) / 2, cy = (height * s - paperHeight) / 2;
      r.FMatrix = PrependMatrix({1, 0, 0, 1, -cx / s, cy / s}, r.FMatrix);
    }
    r.PrependPageRotation(page.Llx, page.Lly, width, height, rotate);
    TPainterRelease release{r.FPainter};
    const double pageHeight = rotate == 90 || rotate == 270 ? width : height;
    r.StartPainter(canvas, pageHeight);
    if (r.FPainter) r.FPainter->SetPrinting(true, FDefersTransparency);
    if (r.FPainter && !printer->IsPreview()) r.FPainter->SetPrinterPassThrough(printer->TakesPicturesAsTheyAre());
    const TPDFMatrix deviceMatrix = r.FMatrix;
    RunPage(r);
    r.FPainter.reset();
    if (FDefersTransparency) PrintTransparentBoxes(r, *canvas, deviceMatrix, pageHeight);
  }

 private:
  // The second pass: the union of FPrinterBoxes through the external
  // renderer into a 24-bit buffer, each box printed from it onto canvas.
  static void PrintTransparentBoxes(TPDFRenderer& r, TCanvas& canvas, const TPDFMatrix& deviceMatrix,
                                    double pageHeight) {
    if (r.FPrinterBoxes.empty()) return;
    TPrinterBBox u = r.FPrinterBoxes.front();
    for (const TPrinterBBox& b : r.FPrinterBoxes) {
      u.Left = std::min(u.Left, b.Left);
      u.Top = std::min(u.Top, b.Top);
      u.Right = std::max(u.Right, b.Right);
      u.Bottom = std::max(u.Bottom, b.Bottom);
    }
    const int64_t w = std::abs(int64_t(u.Right) - u.Left), h = std::abs(int64_t(u.Bottom) - u.Top);
    // The boxes lie within the printer page, so the buffer is at most a page
    // of 24-bit pixels; one that cannot be had leaves the boxes unprinted.
    if (w < 1 || h < 1 || w > INT32_MAX / 3 / h) return;
    std::vector<uint8_t> buffer;
    try {
      buffer.assign(size_t(w) * size_t(h) * 3, 0xFF);  // paper white under the page
    } catch (const std::bad_alloc&) {
      return;
    }
    // Spaces and patterns are made again for the library.
    r.ClearColorSpaces();
    r.ClearPatterns();
    struct TBufferBack {
      TPDFRenderer& R;
      int32_t Width, Height;
      ~TBufferBack() {
        R.FExternalRendererBuffer = nullptr;
        R.FPixelWidth = Width;
        R.FPixelHeight = Height;
      }
    } back{r, r.FPixelWidth, r.FPixelHeight};
    r.FExternalRendererBuffer = buffer.data();
    r.FExternalRendererWidth = r.FPixelWidth = int32_t(w);
    r.FExternalRendererHeight = r.FPixelHeight = int32_t(h);
    r.FExternalRendererBitsPerPixel = 24;
    r.FExternalRendererFlag = false;
    r.FExternalRendererOffsetX = u.Left;
    r.FExternalRendererOffsetY = u.Top;
    r.FMatrix = deviceMatrix;
    const TPrinterBBoxArray boxes = r.FPrinterBoxes;
    {
      TPainterRelease release{r.FPainter};
      DrawThroughExternalRenderer(r, nullptr, true, pageHeight, &boxes);
      if (r.FBackEndRefused) return;
    }
    TPrintSurface& printer = *r.FTargetPrinter;
    for (const TPrinterBBox& b : boxes)
      printer.PrintPixelBand(canvas.Handle(), buffer.data(), u.Left, u.Top, int32_t(w), int32_t(h), b.Left - u.Left,
                     b.Top - u.Top, b.Right - b.Left, b.Bottom - b.Top, r.FSettings.PrinterImageLevel);
  }

  bool FDefersTransparency;
};

// A mode value without an output: the page is measured and nothing drawn.
class TNoOutputDevice final : public TOutputDevice {
 public:
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override { PlacePageOnRows(r, page); }
};

}  // namespace

std::unique_ptr<TOutputDevice> TOutputDevice::MakePixelCellDevice() const { return std::make_unique<TBitmapDevice>(); }

std::unique_ptr<TOutputDevice> MakeOutputDevice(uint8_t outputMode) {
  switch (outputMode) {
    case omBitmap: return std::make_unique<TBitmapDevice>();
    case omWMF: return std::make_unique<TMetafileDevice>(TMetafileDevice::TKind::WMF);
    case omEMF: return std::make_unique<TMetafileDevice>(TMetafileDevice::TKind::EMF);
    case omEPS: return std::make_unique<TEpsDevice>();
    case omPrinter: return std::make_unique<TPrinterDevice>(false);
    case omText: return std::make_unique<TTextCaptureDevice>();
    case omImageList: return std::make_unique<TImageListDevice>();
    case omEMFPlusStream: return std::make_unique<TMetafileDevice>(TMetafileDevice::TKind::EMFPlus);
    case omDeviceContext: return std::make_unique<TDeviceContextDevice>();
    case omHTML5: return std::make_unique<THtmlCanvasDevice>();
    case omCairoDC: return std::make_unique<TCairoDeviceContextDevice>();
    case omCairoBitmap: return std::make_unique<TCairoBitmapDevice>();
    case omOvpRDC: return std::make_unique<TExternalRendererDevice>(false);
    case omOvpRBitmap: return std::make_unique<TExternalRendererBitmapDevice>();
    case omPrinterOvpR: return std::make_unique<TPrinterDevice>(true);
    case omOvpRMemory: return std::make_unique<TExternalRendererDevice>(true);
    case omCairoVector: return std::make_unique<TCairoVectorDevice>();
    default: return std::make_unique<TNoOutputDevice>();
  }
}
