// SPDX-License-Identifier: Apache-2.0
// The renderer's outputs, one device each.
#include "render/OutputDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <cairo.h>

#include "core/Objects.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Metafile.h"
#include "render/CairoWrittenSources.h"
#include "render/DrawnLineCapture.h"
#include "render/ExternalRendererBinding.h"
#include "render/ExternalRendererTarget.h"
#include "render/ExternalRendererTiles.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Renderer.h"

namespace {

// Page space to pixels: scale with y flipped, the bottom edge at `bottom`,
// then the rotation, then the box's corner to the origin.
void PlacePageOnPixels(TPDFRenderer& r, const TDevicePage& page, double bottom) {
  const double k = r.DPI() / 72.0;
  r.PrependToMatrix({k, 0, 0, -k, 0, bottom});
  r.PrependPageRotation(page.Llx, page.Lly, page.Width, page.Height, page.Rotate);
}

// The page in the device's pixels (its size given to the renderer), the
// bottom edge on the last row.
void PlacePageOnRows(TPDFRenderer& r, const TDevicePage& page) {
  r.SetPixelSize(page.PixelWidth, page.PixelHeight);
  PlacePageOnPixels(r, page, double(r.PixelHeight()));
}

// ---------------------------------------------------------------------------
// Pages in user space

}  // namespace

void TTextCaptureDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  r.DrawInPoints();
  if (TTextCaptureSink* sink = FSink) {
    sink->Clear();
    // An empty or inverted box (a damaged MediaBox) hides nothing.
    if (page.Urx > page.Llx && page.Ury > page.Lly) sink->SetPageBox(page.Llx, page.Lly, page.Urx, page.Ury);
    else sink->HasPageBox = false;
    if (sink->WantsDrawnLines) {
      // The page runs on a canvas that shows the sink the lines it draws.
      TDrawnLineCapture lines(*r.Painter(), *sink);
      r.RunPageFromMatrix(&lines);
      return;
    }
  }
  r.RunPageFromMatrix();
}

void TImageListDevice::DrawPage(TPDFRenderer& r, const TDevicePage&) { r.RunPageFromMatrix(); }

void TEpsDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  if (!FWriter) return;  // nowhere to write the page
  // An empty box is a point wide, as for the other outputs.
  FWriter->WriteHeader(page.Llx, page.Lly, page.Urx == page.Llx ? page.Llx + 1 : page.Urx,
                       page.Ury == page.Lly ? page.Lly + 1 : page.Ury, &r.PageOutputBound());
  r.Painter()->Start(TEpsStart{*FWriter});
  r.RunPageFromMatrix();
  r.ReportCutOutput("EPS");
  FWriter->WriteTrailer();
}

// ---------------------------------------------------------------------------
// Pages on pixels

void THtmlCanvasDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  PlacePageOnRows(r, page);
  TPainterRelease release{r};
  if (FStream) r.StartPainter(page.PainterHeight(), THtmlStart{*FStream, r.PageOutputBound()});
  else r.StartPainter(page.PainterHeight());
  r.RunPageFromMatrix();
  r.ReportCutOutput("HTML");
  r.Painter()->FinishHTML(page.PixelWidth, page.PixelHeight);
}

void TMetafileDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  const bool metafile = FKind != TKind::EMFPlus;
  r.SetPixelSize(page.PixelWidth, page.PixelHeight);
  if (metafile) {
    // Metafiles take the rounded size.
    r.SetPixelSize(PDFRound(page.Width * r.DPI() / 72), PDFRound(page.Height * r.DPI() / 72));
  }
  PlacePageOnPixels(r, page, double(r.PixelHeight()));
  TPainterRelease release{r};
  r.SetMetafileWritten(false);
  if (metafile) {
    FMetafile->Clear();
    FMetafile->Enhanced = FKind == TKind::EMF;
    FMetafile->Width = r.PixelWidth();
    FMetafile->Height = r.PixelHeight();
    FMetafile->DPI = r.DPI();
  } else if (!FStream) {
    return;
  }
  if (r.PixelWidth() <= 0 || r.PixelHeight() <= 0) return;
  // The reference device: a pixel of a bitmap that says the resolution.
  TBitmap reference(1, 1, TPixelFormat::pf24bit);
  reference.XPelsPerMeter = reference.YPelsPerMeter = PDFRound(r.DPI() / 0.0254);
  TDeviceContext dc(reference);
  if (metafile) dc.SetRecorder(FMetafile);
  TCanvas canvas(dc);
  if (metafile) {
    canvas.Brush.Color = 0xFFFFFF;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(TRect{0, 0, r.PixelWidth(), r.PixelHeight()});
  }
  // The painter goes before the canvas it draws on.
  TPainterRelease canvasRelease{r};
  r.StartPainter(page.PainterHeight(), r.CanvasStart(canvas, metafile ? nullptr : FStream));
  if (metafile) {
    // The records take their bytes from the page's bound; the white
    // page above is the first and always kept.
    FMetafile->Bound = [&r](uint64_t bytes) { return r.PageOutputBound().Take(size_t(bytes)); };
  }
  r.RunPageFromMatrix();
  if (metafile) {
    FMetafile->Bound = nullptr;
    r.ReportCutOutput(FKind == TKind::EMF ? "EMF" : "WMF");
  } else {
    r.SetMetafileWritten(r.Painter()->EndRecording());
  }
}

void TDeviceContextDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  PlacePageOnRows(r, page);
  TPainterRelease release{r};
  if (FDC) Draw(r, *FDC, page.PainterHeight());
}

void TDeviceContextDevice::Draw(TPDFRenderer& r, TDeviceContext& dc, double pageHeight) {
  const int32_t width = r.PixelWidth(), height = r.PixelHeight();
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
  dc.IntersectClipRect(FX, FY, FX + width, FY + height);
  if (FWhiten) dc.PatBlt(FX, FY, width, height, WHITENESS);
  TPDFMatrix shifted;
  ConcatMatrix(shifted, r.Matrix(), {1, 0, 0, 1, double(FX), double(FY)});
  r.SetMatrix(shifted);

  TCanvas canvas(dc);
  TCanvasLock canvasLock(canvas);
  // The painter goes before the canvas it draws on.
  TPainterRelease release{r};
  r.StartPainter(pageHeight, r.CanvasStart(canvas));
  if (!FClipRects.empty()) {
    std::vector<TPDFQuadrilateral> quads;
    for (const TPrinterBBox& b : FClipRects) {
      const double left = b.Left, top = b.Top, right = b.Right, bottom = b.Bottom;
      quads.push_back({{{left, top}, {left, bottom}, {right, bottom}, {right, top}}});
    }
    r.Painter()->ClipToQuadrilaterals(quads);
  }
  r.RunPageFromMatrix();
}

void TCairoVectorDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  r.SetPixelSize(page.PixelWidth, page.PixelHeight);
  // A vector surface has no rows: there the box's top edge is the origin,
  // as the crop area is measured, not the top of a whole pixel.
  PlacePageOnPixels(r, page, page.Height * (r.DPI() / 72.0));
  TPainterRelease release{r};
  if (!FSurface) return;
  r.StartPainter(page.PainterHeight(), CellPainterStart(r.DPI()));
  r.SetBackEndRefused(r.Painter()->GetBackendMode() != kPainterCairo);
  if (r.BackEndRefused()) return;
  r.RunPageFromMatrix();
}

TPainterStart TCairoVectorDevice::CellPainterStart(double dpi) const {
  // Shadings laid out as pixels take the finer of the device's resolution
  // for them and the render's.
  const double scale = FShadingResolution > 0 && FShadingResolution < dpi ? FShadingResolution / dpi : 1;
  return TCairoVectorStart{FSurface, FOutput, scale};
}

std::unique_ptr<TOutputDevice> TCairoVectorDevice::MakeRecordedCellDevice(double width, double height) const {
  const cairo_rectangle_t extents{0, 0, width, height};
  std::shared_ptr<cairo_surface_t> recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents),
                                             ReleaseWrittenSource);
  if (cairo_surface_status(recording.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // What the cell draws is written with the page's output.
  return std::unique_ptr<TOutputDevice>(
      new TCairoVectorDevice(std::move(recording), FOutput ? FOutput : FSurface, FShadingResolution));
}

namespace {

// The page through the cairo library loaded from library onto the target;
// a library that does not load leaves the target as it was.
void DrawThroughLoadedCairo(TPDFRenderer& r, TBitmap& target, const std::u16string& library, bool paintWhite,
                            double pageHeight) {
  r.StartPainter(pageHeight, TCairoBitmapStart{target, library, paintWhite});
  r.SetBackEndRefused(r.Painter()->GetBackendMode() != kPainterCairo);
  if (r.BackEndRefused()) return;
  r.RunPageFromMatrix();
  r.Painter()->FinishCairo();
}

// The page through the external renderer onto the output's target, or into
// its buffer with inMemory; clipped to the target's pixels, or to clipBoxes
// (device pixels) when there are any. A library that does not load leaves
// the target as it was.
void DrawThroughExternalRenderer(TPDFRenderer& r, const TExternalRendererOutput& out, bool inMemory,
                                 double pageHeight, const TPrinterBBoxArray* clipBoxes = nullptr) {
  if (inMemory) r.StartPainter(pageHeight, TExternalRendererStart{out.Library, nullptr, r.PixelWidth(), r.PixelHeight()});
  else r.StartPainter(pageHeight, TExternalRendererStart{out.Library, out.Target});
  TPagePainter& painter = *r.Painter();
  TExternalRenderer* o = painter.GetExternalRenderer();
  r.SetBackEndRefused(painter.GetBackendMode() != kPainterExternalRenderer || !o);
  if (r.BackEndRefused()) return;
  // Tiling cells are drawn by tiles of the library's own.
  TExternalRendererTiles tiles;
  tiles.OvpR_renderer_tile_create = o->OvpR_renderer_tile_create;
  tiles.OvpR_renderer_tile_copy_buffer = o->OvpR_renderer_tile_copy_buffer;
  tiles.OvpR_renderer_destroy = o->OvpR_renderer_destroy;
  TPagePainter* held = &painter;
  tiles.GetPainterHandle = [held] { return held->GetExternalRendererHandle(); };
  tiles.SetPainterHandle = [held](void* handle) { held->SetExternalRendererHandle(handle); };
  r.SetExternalRendererTiles(&tiles);
  struct TTilesInUse {
    TPDFRenderer& Renderer;
    ~TTilesInUse() { Renderer.SetExternalRendererTiles(nullptr); }
  } inUse{r};

  // The library draws in user space: the page is clipped to its pixels with
  // the identity, then the matrix goes to the painter.
  if (clipBoxes && !clipBoxes->empty()) {
    // Boxes in device pixels, the target starting at the offsets.
    void* handle = painter.GetExternalRendererHandle();
    o->OvpR_set_matrix(handle, 1, 0, 0, 1, -double(out.OffsetX), -double(out.OffsetY));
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
    const double w = r.PixelWidth(), h = r.PixelHeight();
    painter.ClipToQuadrilateral({{{0, 0}, {0, h}, {w, h}, {w, 0}}});
  }
  TPDFMatrix onTarget = r.Matrix();
  onTarget.e -= out.OffsetX;
  onTarget.f -= out.OffsetY;
  r.SetMatrix(onTarget);
  painter.SetMatrix(onTarget);
  r.RunPageFromMatrix();
  if (inMemory)
    painter.FinishExternalRendererMemory(out.Buffer, out.Width, out.Height, out.BitsPerPixel);
  else
    painter.FinishExternalRenderer(out.Target);
}

}  // namespace

void TCairoDeviceContextDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  PlacePageOnRows(r, page);
  TPainterRelease release{r};
  if (FDC) DrawThroughLoadedCairo(r, FDC->Bitmap(), FLibrary, FPaintWhite, page.PainterHeight());
}

void TExternalRendererDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  TDevicePage sized = page;
  if (FInMemory) {
    sized.PixelWidth = FOutput.Width;
    sized.PixelHeight = FOutput.Height;
  }
  PlacePageOnRows(r, sized);
  TPainterRelease release{r};
  if (FInMemory ? FOutput.Buffer != nullptr : FOutput.Target != nullptr)
    DrawThroughExternalRenderer(r, FOutput, FInMemory, page.PainterHeight());
}

void TBitmapPageDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  TBitmapLock bitmapLock(FTarget);
  PlacePageOnRows(r, page);
  TPainterRelease release{r};
  if (DrawInBands(r, page)) return;
  const int32_t pixelWidth = page.PixelWidth, pixelHeight = page.PixelHeight;
  TBitmap& bitmap = FTarget;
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
  } pack{bitmap, packAfter && !FKeep32Bits};
  TCanvas canvas(bitmap);
  TCanvasLock canvasLock(canvas);
  canvas.Brush.Color = 0xFFFFFF;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(TRect{0, 0, pixelWidth, pixelHeight});
  DrawOnBitmap(r, canvas, page);
}

bool TBitmapDevice::DrawInBands(TPDFRenderer& r, const TDevicePage& page) {
  FBandsDrawn = false;
  if (!FOnBand || FBandRows <= 0 || page.PixelWidth <= 0 || FBandRows >= page.PixelHeight) return false;
  DrawBands(r, page.PixelWidth, page.PixelHeight, page.PainterHeight());
  return true;
}

void TBitmapDevice::DrawOnBitmap(TPDFRenderer& r, TCanvas& canvas, const TDevicePage& page) {
  // The painter goes before the canvas it draws on.
  TPainterRelease canvasRelease{r};
  r.StartPainter(page.PainterHeight(), r.CanvasStart(canvas));
  r.RunPageFromMatrix();
}

// Sets FBandsDrawn.
void TBitmapDevice::DrawBands(TPDFRenderer& r, int32_t pixelWidth, int32_t pixelHeight, double pageHeight) {
  TBitmap& band = FTarget;
  band.SetSize(0, 0);
  // The block of a whole band serves every band, the shorter last one too.
  if (!band.SetPixelFormat(TPixelFormat::pf32bit) || !band.SetSizeToBeFilled(pixelWidth, FBandRows)) {
    band.SetSize(0, 0);
    return;
  }
  // Every band is drawn in the page's device space, the band's surface
  // moved under it and ending where the page ends: what is drawn is
  // computed as for the whole page, so the band's pixels are those rows of
  // the page drawn whole.
  struct TPageAfterBands {
    TPDFRenderer& R;
    ~TPageAfterBands() { R.EndBands(); }
  } after{r};
  // A glyph's mask made for one band serves the others.
  r.BeginBands();
  const TPDFMatrix page = r.Matrix();
  const int32_t count = (pixelHeight - 1) / FBandRows + 1;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t top = (FBandsBottomUp ? count - 1 - i : i) * FBandRows;
    const int32_t rows = std::min(FBandRows, pixelHeight - top);
    if (!band.SetSize(pixelWidth, rows)) {
      band.SetSize(0, 0);
      return;
    }
    r.SetBand(top, rows);
    r.SetMatrix(page);
    r.ForgetSoftMasks();
    {
      TCanvas canvas(band);
      TCanvasLock canvasLock(canvas);
      canvas.Handle().SetFirstRow(top);
      canvas.Brush.Color = 0xFFFFFF;
      canvas.Brush.Style = TBrushStyle::bsSolid;
      canvas.FillRect(TRect{0, top, pixelWidth, top + rows});
      // The painter goes before the canvas it draws on.
      TPainterRelease release{r};
      r.StartPainter(pageHeight, r.CanvasStart(canvas));
      r.RunPageFromMatrix();
    }
    if (!r.ErrorText().empty() || !FOnBand(band, top, rows)) return;
  }
  FBandsDrawn = true;
}

void TCairoBitmapDevice::DrawOnBitmap(TPDFRenderer& r, TCanvas&, const TDevicePage& page) {
DrawThroughLoadedCairo(r, FTarget, FLibrary, FPaintWhite, page.PainterHeight());
}

void TExternalRendererBitmapDevice::DrawOnBitmap(TPDFRenderer& r, TCanvas&, const TDevicePage& page) {
TBitmap& bitmap = FTarget;
TExternalRendererTarget target{bitmap.Bits(), page.PixelWidth, page.PixelHeight, int32_t(bitmap.Stride()),
                               bitmap.BitsPerPixel()};
TExternalRendererOutput out = FOutput;
out.Target = &target;
DrawThroughExternalRenderer(r, out, false, page.PainterHeight());
}

// ---------------------------------------------------------------------------
// Printing

void TPrinterDevice::DrawPage(TPDFRenderer& r, const TDevicePage& page) {
  r.SetPixelSize(page.PixelWidth, page.PixelHeight);
  TPrintSurface* printer = FPrinter;
  TCanvas* canvas = printer ? printer->GetCanvas() : nullptr;
  if (!canvas) return;  // no job running: nothing to draw on
  int32_t pixelWidth = printer->GetPageWidth();
  int32_t pixelHeight = printer->GetPageHeight();
  const int32_t physicalWidth = printer->GetPhysicalWidth();
  const int32_t physicalHeight = printer->GetPhysicalHeight();
  double offsetX = printer->GetOffsetX(), offsetY = printer->GetOffsetY();
  // A renderer prints page after page: each page records its own boxes.
  r.StartPrintedPage();
  r.SetPixelSize(pixelWidth, pixelHeight);

  TCanvasLock canvasLock(*canvas);
  canvas->Brush.Color = 0xFFFFFF;
  canvas->Brush.Style = TBrushStyle::bsSolid;
  canvas->FillRect(TRect{0, 0, pixelWidth, pixelHeight});

  double width = page.Width, height = page.Height;
  int32_t rotate = page.Rotate;
  r.SetMatrix(TPDFMatrix::Identity());
  // A preview shows the whole sheet, margins included.
  if (printer->IsPreview()) r.PrependToMatrix({1, 0, 0, 1, offsetX, offsetY});
  if (FPlacement.Scaling != 0) {
    offsetX = offsetY = 0;
  } else {
    pixelWidth = physicalWidth;
    pixelHeight = physicalHeight;
  }
  if (FPlacement.AutoRotate &&
      ((width > height && pixelHeight > pixelWidth) || (width < height && pixelHeight < pixelWidth))) {
    rotate = FPlacement.RotateReverse ? (rotate - 90) % 360 : (rotate + 90) % 360;
    if (rotate < 0) rotate += 360;
    std::swap(width, height);
  }
  const double k = r.DPI() / 72.0;
  r.PrependToMatrix({1, 0, 0, 1, -offsetX, -offsetY});
  r.PrependToMatrix({k, 0, 0, -k, 0, 0});
  // Paper size in points.
  const double paperWidth = pixelWidth * 72.0 / r.DPI(), paperHeight = pixelHeight * 72.0 / r.DPI();
  double s = 1.0;
  if (FPlacement.Scaling == 1 || FPlacement.Scaling == 2) {
    s = std::min(paperWidth / width, paperHeight / height);
    if (FPlacement.Scaling == 2) s = std::min(s, 1.0);
    if (s != 1.0 && std::isfinite(s) && s > 0) r.PrependToMatrix({s, 0, 0, s, 0, 0});
    else s = 1.0;
  }
  r.PrependToMatrix({1, 0, 0, 1, 0, -height});
  if (FPlacement.AutoRotate) {
    const double cx = (width * s - paperWidth) / 2, cy = (height * s - paperHeight) / 2;
    r.PrependToMatrix({1, 0, 0, 1, -cx / s, cy / s});
  }
  r.PrependPageRotation(page.Llx, page.Lly, width, height, rotate);
  TPainterRelease release{r};
  const double pageHeight = rotate == 90 || rotate == 270 ? width : height;
  r.StartPainter(pageHeight, r.CanvasStart(*canvas));
  if (r.Painter()) r.Painter()->SetPrinting(true, FDefersTransparency);
  if (r.Painter() && !printer->IsPreview()) r.Painter()->SetPrinterPassThrough(printer->TakesPicturesAsTheyAre());
  const TPDFMatrix deviceMatrix = r.Matrix();
  r.RunPageFromMatrix();
  r.ReleasePainter();
  if (FDefersTransparency) PrintTransparentBoxes(r, *canvas, deviceMatrix, pageHeight);
}

// The second pass: the union of the printer boxes through the external renderer
// into a 24-bit buffer, each box printed from it onto canvas.
void TPrinterDevice::PrintTransparentBoxes(TPDFRenderer& r, TCanvas& canvas, const TPDFMatrix& deviceMatrix,
                                         double pageHeight) {
  if (r.PrinterBoxes().empty()) return;
  TPrinterBBox u = r.PrinterBoxes().front();
  for (const TPrinterBBox& b : r.PrinterBoxes()) {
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
  struct TSizeBack {
    TPDFRenderer& R;
    int32_t Width, Height;
    ~TSizeBack() {
      R.SetPixelSize(Width, Height);
    }
  } back{r, r.PixelWidth(), r.PixelHeight()};
  TExternalRendererOutput out;
  out.Library = FLibrary;
  out.Buffer = buffer.data();
  out.Width = int32_t(w);
  out.Height = int32_t(h);
  r.SetPixelSize(out.Width, out.Height);
  out.BitsPerPixel = 24;
  out.OffsetX = u.Left;
  out.OffsetY = u.Top;
  r.SetMatrix(deviceMatrix);
  const TPrinterBBoxArray boxes = r.PrinterBoxes();
  {
    TPainterRelease release{r};
    DrawThroughExternalRenderer(r, out, true, pageHeight, &boxes);
    if (r.BackEndRefused()) return;
  }
  TPrintSurface& printer = *FPrinter;
  for (const TPrinterBBox& b : boxes)
    printer.PrintPixelBand(canvas.Handle(), buffer.data(), u.Left, u.Top, int32_t(w), int32_t(h), b.Left - u.Left,
                   b.Top - u.Top, b.Right - b.Left, b.Bottom - b.Top, r.Settings().PrinterImageLevel);
}

namespace {

// The page measured and nothing drawn.
class TMeasuringDevice final : public TOutputDevice {
 public:
  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override { PlacePageOnRows(r, page); }
};

}  // namespace

std::unique_ptr<TOutputDevice> MakeMeasuringDevice() { return std::make_unique<TMeasuringDevice>(); }

// A cell's pixels are drawn into its renderer's own bitmap (RenderCell): its
// device answers as a bitmap's does and draws no page.
std::unique_ptr<TOutputDevice> TOutputDevice::MakePixelCellDevice() const { return MakeMeasuringDevice(); }
