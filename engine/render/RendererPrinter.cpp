// The renderer's printer mode: a page placed on the paper of a print job.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "platform/Gdi.h"
#include "render/Renderer.h"

#include "core/Objects.h"
#include "render/Painter.h"
#include "render/PrintTarget.h"

namespace {

}  // namespace

void TPDFRenderer::RenderPrinterPage(double llx, double lly, double width, double height,
                                     int32_t rotate) {
  TPrintTarget* printer = FTargetPrinter;
  TCanvas* canvas = printer ? printer->GetCanvas() : nullptr;
  if (!canvas) return;  // no job running: nothing to draw on
  int32_t pixelWidth = printer->GetPageWidth();
  int32_t pixelHeight = printer->GetPageHeight();
  const int32_t physicalWidth = printer->GetPhysicalWidth();
  const int32_t physicalHeight = printer->GetPhysicalHeight();
  double offsetX = printer->GetOffsetX(), offsetY = printer->GetOffsetY();
  FSettings.PlainQuality = true;
  // A renderer prints page after page: each page records its own boxes.
  FPrinterBoxes.clear();
  FPixelWidth = pixelWidth;
  FPixelHeight = pixelHeight;

  TCanvasLock canvasLock(*canvas);
  canvas->Brush.Color = 0xFFFFFF;
  canvas->Brush.Style = TBrushStyle::bsSolid;
  canvas->FillRect(TRect{0, 0, pixelWidth, pixelHeight});

  FMatrix = TPDFMatrix::Identity();
  // A preview shows the whole sheet, margins included.
  if (printer->IsPreview()) FMatrix = PrependMatrix({1, 0, 0, 1, offsetX, offsetY}, FMatrix);
  if (FPrintScaling != 0) {
    offsetX = offsetY = 0;
  } else {
    pixelWidth = physicalWidth;
    pixelHeight = physicalHeight;
  }
  if (FPrintAutoRotate && ((width > height && pixelHeight > pixelWidth) ||
                           (width < height && pixelHeight < pixelWidth))) {
    rotate = FPrintRotateReverse ? (rotate - 90) % 360 : (rotate + 90) % 360;
    if (rotate < 0) rotate += 360;
    std::swap(width, height);
  }
  const double k = FDPI / 72.0;
  FMatrix = PrependMatrix({1, 0, 0, 1, -offsetX, -offsetY}, FMatrix);
  FMatrix = PrependMatrix({k, 0, 0, -k, 0, 0}, FMatrix);
  // Paper size in points.
  const double paperWidth = pixelWidth * 72.0 / FDPI, paperHeight = pixelHeight * 72.0 / FDPI;
  double s = 1.0;
  if (FPrintScaling == 1 || FPrintScaling == 2) {
    s = std::min(paperWidth / width, paperHeight / height);
    if (FPrintScaling == 2) s = std::min(s, 1.0);
    if (s != 1.0 && std::isfinite(s) && s > 0) FMatrix = PrependMatrix({s, 0, 0, s, 0, 0}, FMatrix);
    else s = 1.0;
  }
  FMatrix = PrependMatrix({1, 0, 0, 1, 0, -height}, FMatrix);
  if (FPrintAutoRotate) {
    const double cx = (width * s - paperWidth) / 2, cy = (height * s - paperHeight) / 2;
    FMatrix = PrependMatrix({1, 0, 0, 1, -cx / s, cy / s}, FMatrix);
  }
  PrependPageRotation(llx, lly, width, height, rotate);
  struct TPainterRelease {
    std::unique_ptr<TPagePainter>& P;
    ~TPainterRelease() { P.reset(); }
  } release{FPainter};
  const double pageHeight = rotate == 90 || rotate == 270 ? width : height;
  StartPainter(canvas, pageHeight);
  if (FPainter) FPainter->SetPrinting(true, FOutputMode == omPrinterOvpR);
  if (FPainter && !printer->IsPreview()) {
    TPrinterDC* dc = printer->GetDC();
    FPainter->SetPrinterPassThrough(DriverAcceptsJPEG(dc) || DriverAcceptsPNG(dc));
  }
  const TPDFMatrix deviceMatrix = FPageMatrix = FPatternBaseMatrix = FMatrix;
  RunContentStream(*FPainter, FPage, nullptr, {});
  FPainter.reset();
  if (FOutputMode == omPrinterOvpR) PrintTransparentBoxes(*canvas, deviceMatrix, pageHeight);
}

bool TPDFRenderer::PrintsDirectly(const TPDFGraphicsState& g, bool fill, bool stroke) {
  return (!fill || (g.FillAlpha >= 1 && !g.FillColorSpace.starts_with("Pattern"))) &&
         (!stroke || (g.StrokeAlpha >= 1 && !g.StrokeColorSpace.starts_with("Pattern"))) && g.BlendMode == 0 &&
         !g.SoftMaskActive;
}

void TPDFRenderer::PrintTransparentBoxes(TCanvas& canvas, const TPDFMatrix& deviceMatrix, double pageHeight) {
  if (FPrinterBoxes.empty()) return;
  TPrinterBBox u = FPrinterBoxes.front();
  for (const TPrinterBBox& b : FPrinterBoxes) {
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
  ClearColorSpaces();
  ClearPatterns();
  struct TModeBack {
    TPDFRenderer& R;
    int32_t Width, Height;
    ~TModeBack() {
      R.FOutputMode = omPrinterOvpR;
      R.FExternalRendererBuffer = nullptr;
      R.FPixelWidth = Width;
      R.FPixelHeight = Height;
    }
  } back{*this, FPixelWidth, FPixelHeight};
  FOutputMode = omOvpRMemory;
  FExternalRendererBuffer = buffer.data();
  FExternalRendererWidth = FPixelWidth = int32_t(w);
  FExternalRendererHeight = FPixelHeight = int32_t(h);
  FExternalRendererBitsPerPixel = 24;
  FExternalRendererFlag = false;
  FExternalRendererOffsetX = u.Left;
  FExternalRendererOffsetY = u.Top;
  FMatrix = deviceMatrix;
  const TPrinterBBoxArray boxes = FPrinterBoxes;
  {
    struct TPainterRelease {
      std::unique_ptr<TPagePainter>& P;
      ~TPainterRelease() { P.reset(); }
    } release{FPainter};
    RenderExternalRenderer(nullptr, pageHeight, &boxes);
    if (FBackEndRefused) return;
  }
  TPrinterDC* dc = FTargetPrinter ? FTargetPrinter->GetDC() : nullptr;
  for (const TPrinterBBox& b : boxes)
    PrintPixelBand(dc, canvas.Handle(), buffer.data(), u.Left, u.Top, int32_t(w), int32_t(h), b.Left - u.Left,
                   b.Top - u.Top, b.Right - b.Left, b.Bottom - b.Top, FSettings.PrinterImageLevel);
}
