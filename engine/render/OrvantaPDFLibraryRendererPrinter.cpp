// The renderer's printer mode: a page placed on the paper of a print job.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/GDI.h"
#include "render/OrvantaPDFLibraryRenderer.h"

#include "core/OrvantaPDFLibraryStructure.h"
#include "render/PDFBrushwen.h"
#include "render/VrnPrinter.h"

namespace {

// Wraps ConcatMatrix(r, m, current) as a value.
TPDFMatrix Prepend(const TPDFMatrix& m, const TPDFMatrix& current) {
  TPDFMatrix r;
  ConcatMatrix(r, m, current);
  return r;
}

}  // namespace

// Builds FMatrix from printer pixels back to the page step by step, then runs the page's content
// on the print job's canvas. Without a canvas it returns at once.
void TPDFRenderer::RenderPrinterPage(double llx, double lly, double width, double height,
                                     int32_t rotate) {
  TVrnPrinter* printer = FTargetPrinter;
  TCanvas* canvas = printer ? printer->GetCanvas() : nullptr;
  if (!canvas) return;  // no job running: nothing to draw on
  int32_t pixelWidth = printer->GetPageWidth();
  int32_t pixelHeight = printer->GetPageHeight();
  const int32_t physicalWidth = printer->GetPhysicalWidth();
  const int32_t physicalHeight = printer->GetPhysicalHeight();
  double offsetX = printer->GetOffsetX(), offsetY = printer->GetOffsetY();
  FSettings.PlainQuality = true;
  FPixelWidth = pixelWidth;
  FPixelHeight = pixelHeight;

  TCanvasLock canvasLock(*canvas);
  canvas->Brush.Color = 0xFFFFFF;
  canvas->Brush.Style = TBrushStyle::bsSolid;
  canvas->FillRect(TRect{0, 0, pixelWidth, pixelHeight});

  FMatrix = TPDFMatrix::Identity();
  // A preview shows the whole sheet, margins included.
  if (printer->IsPreview()) FMatrix = Prepend({1, 0, 0, 1, offsetX, offsetY}, FMatrix);
  // When scaling, the page is placed from the printable area's corner. Without scaling, the
  // physical paper size is used and the offsets are taken off.
  if (FPrintScaling != 0) {
    offsetX = offsetY = 0;
  } else {
    pixelWidth = physicalWidth;
    pixelHeight = physicalHeight;
  }
  // For example, an 842×595 page on portrait paper turns by +90 (by -90 with reverse), the result
  // is brought into 0..359, and width and height swap.
  if (FPrintAutoRotate && ((width > height && pixelHeight > pixelWidth) ||
                           (width < height && pixelHeight < pixelWidth))) {
    rotate = FPrintRotateReverse ? (rotate - 90) % 360 : (rotate + 90) % 360;
    if (rotate < 0) rotate += 360;
    std::swap(width, height);
  }
  // k turns points into pixels (4.1667 at 300 dpi), with the y axis flipped.
  const double k = FDPI / 72.0;
  FMatrix = Prepend({1, 0, 0, 1, -offsetX, -offsetY}, FMatrix);
  FMatrix = Prepend({k, 0, 0, -k, 0, 0}, FMatrix);
  // Paper size in points.
  const double paperWidth = pixelWidth * 72.0 / FDPI, paperHeight = pixelHeight * 72.0 / FDPI;
  double s = 1.0;
  if (FPrintScaling == 1 || FPrintScaling == 2) {
    // The fit takes the smaller of the two ratios; shrink-only also caps it at 1. For example, an
    // 842 pt tall page on 792 pt paper gives s ≈ 0.94. A result that is not finite or not positive
    // is treated as 1.
    s = std::min(paperWidth / width, paperHeight / height);
    if (FPrintScaling == 2) s = std::min(s, 1.0);
    if (s != 1.0 && std::isfinite(s) && s > 0) FMatrix = Prepend({s, 0, 0, s, 0, 0}, FMatrix);
    else s = 1.0;
  }
  FMatrix = Prepend({1, 0, 0, 1, 0, -height}, FMatrix);
  if (FPrintAutoRotate) {
    // Half the size difference, divided by s because this step applies before the scale.
    const double cx = (width * s - paperWidth) / 2, cy = (height * s - paperHeight) / 2;
    FMatrix = Prepend({1, 0, 0, 1, -cx / s, cy / s}, FMatrix);
  }
  PrependPageRotation(llx, lly, width, height, rotate);
  // Drops the painter on every way out, a throw included.
  struct TPainterRelease {
    std::unique_ptr<TPDFBrushwen>& P;
    ~TPainterRelease() { P.reset(); }
  } release{FPainter};
  StartPainter(canvas, rotate == 90 || rotate == 270 ? width : height);
  // Pattern space is the placed page's space.
  FPageMatrix = FPatternBaseMatrix = FMatrix;
  RunContentStream(*FPainter, FPage, nullptr, {});
}
