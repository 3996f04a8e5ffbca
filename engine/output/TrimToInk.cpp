// SPDX-License-Identifier: Apache-2.0
#include "output/TrimToInk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "core/Objects.h"
#include "core/PageTree.h"
#include "fonts/Matrix.h"
#include "fonts/PageFonts.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "render/GdiPlusSettings.h"
#include "render/OutputDevice.h"
#include "render/Painter.h"
#include "render/Renderer.h"

namespace {

// The pixels the area is looked at with first (64 MB at 32 bits): a larger
// area is looked at more coarsely. No drawing of the trim, the area's or a
// strip's (their rounding out to whole pixels included), takes more than
// twice this.
constexpr double kMostTrimPixels = 16e6;
// No finer start than this: a display at a higher resolution than this adds
// nothing the strips do not find anyway.
constexpr double kMostStartResolution = 1200;
// Each refinement draws the strips at this many times the resolution before.
constexpr double kRefineFactor = 4;

// A rectangle of device pixels of the page drawn at some resolution.
struct TPixelWindow {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// Draws one window of the page's device pixels into the target bitmap (32
// bits, white first), the page placed as for the whole page drawn
// at the renderer's resolution and moved by whole pixels, so that the
// window's pixels are those of the whole page. Everything is clipped to the
// crop area (device pixels of the whole page): ink outside it never shows.
class TPageWindowDevice final : public TOutputDevice {
 public:
  TPageWindowDevice(TBitmap& target, TPixelWindow window, double clipLeft, double clipTop, double clipRight,
                    double clipBottom)
      : FTarget(target), FWindow(window), FClip{clipLeft, clipTop, clipRight, clipBottom} {}

  void DrawPage(TPDFRenderer& r, const TDevicePage& page) override {
    TBitmap& bitmap = FTarget;
    TBitmapLock bitmapLock(bitmap);
    bitmap.SetSize(0, 0);
    if (!bitmap.SetPixelFormat(TPixelFormat::pf32bit) || !bitmap.SetSizeToBeFilled(FWindow.Width, FWindow.Height)) {
      bitmap.SetSize(0, 0);
      return;
    }
    // The renderer takes the window for the whole device: what it sizes by
    // the device (soft masks, pattern cells) stays the window's size.
    r.SetPixelSize(FWindow.Width, FWindow.Height);
    // The page's top edge on the device's row 0 exactly, as crop areas are
    // measured, then the window's corner to the bitmap's origin.
    const double k = r.DPI() / 72.0;
    r.PrependToMatrix({k, 0, 0, -k, -double(FWindow.Left), page.Height * k - double(FWindow.Top)});
    r.PrependPageRotation(page.Llx, page.Lly, page.Width, page.Height, page.Rotate);

    TCanvas canvas(bitmap);
    TCanvasLock canvasLock(canvas);
    canvas.Brush.Color = 0xFFFFFF;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(TRect{0, 0, FWindow.Width, FWindow.Height});
    // The painter goes before the canvas it draws on.
    TPainterRelease release{r};
    r.StartPainter(page.PainterHeight(), r.CanvasStart(canvas));
    TPagePainter& p = *r.Painter();
    const double left = FClip[0] - FWindow.Left, top = FClip[1] - FWindow.Top;
    const double right = FClip[2] - FWindow.Left, bottom = FClip[3] - FWindow.Top;
    p.ClipToQuadrilateral({{{left, top}, {left, bottom}, {right, bottom}, {right, top}}});
    r.RunPageFromMatrix();
  }

 private:
  TBitmap& FTarget;
  TPixelWindow FWindow;
  double FClip[4];
};

// Ink found in a window: the first and last column and row (window pixels)
// that hold a pixel other than white.
struct TInkPixels {
  int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
  bool Found() const { return Right >= Left && Bottom >= Top; }
};

TInkPixels FindInk(const TBitmap& bitmap) {
  TInkPixels ink;
  ink.Left = bitmap.Width();
  ink.Top = bitmap.Height();
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      // Blue, green, red, and a fourth byte that is not used.
      const uint8_t* p = row + size_t(x) * 4;
      if (p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    ink.Left = std::min(ink.Left, first), ink.Right = std::max(ink.Right, last);
    ink.Top = std::min(ink.Top, y), ink.Bottom = y;
  }
  return ink;
}

// Edges of a box in points from the page's top-left corner.
struct TEdges {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One trim: the page, the area and a renderer kept for every drawing.
class TInkTrimmer {
 public:
  TInkTrimmer(const TPageCropSource& source, TPDFDictionary* page, const TPageArea& area,
              const TGDIPlusSettings& options)
      : FArea{area.Left, area.Top, area.Left + area.Width, area.Top + area.Height},
        FRenderer(&PageFonts(*source.Tree).Render),
        FOptions(CropRenderOptions(page, source, options, 72)) {}
  ~TInkTrimmer() { FRenderer.ReleasePageCaches(); }
  TInkTrimmer(const TInkTrimmer&) = delete;
  TInkTrimmer& operator=(const TInkTrimmer&) = delete;

  // The ink of the part of the area within box (points), drawn at
  // resolution: its edges in points, nothing when the part is all white or
  // could not be drawn.
  std::optional<TEdges> InkIn(const TEdges& box, double resolution) {
    const double k = resolution / 72;
    const TEdges part{std::max(box.Left, FArea.Left), std::max(box.Top, FArea.Top), std::min(box.Right, FArea.Right),
                      std::min(box.Bottom, FArea.Bottom)};
    if (!(part.Right > part.Left && part.Bottom > part.Top)) return std::nullopt;
    const double left = std::floor(part.Left * k), top = std::floor(part.Top * k);
    const double right = std::ceil(part.Right * k), bottom = std::ceil(part.Bottom * k);
    if (!(right - left >= 1 && bottom - top >= 1) || (right - left) * (bottom - top) > 2 * kMostTrimPixels ||
        right > INT32_MAX || bottom > INT32_MAX)
      return std::nullopt;
    const TPixelWindow window{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
    TPageWindowDevice device(FDrawn, window, FArea.Left * k, FArea.Top * k, FArea.Right * k, FArea.Bottom * k);
    FOptions.DPI = resolution;
    FRenderer.RenderPage(device, FOptions);
    if (!FRenderer.ErrorText().empty()) FErrorText = FRenderer.ErrorText();
    const TBitmap& drawn = FDrawn;
    if (drawn.Width() != window.Width || drawn.Height() != window.Height) {
      FDrawingFailed = true;
      return std::nullopt;
    }
    const TInkPixels ink = FindInk(drawn);
    if (!ink.Found()) return std::nullopt;
    // Pixels back to points, no further out than the area: a pixel the
    // area's edge cuts holds only the ink on the area's side of it.
    return TEdges{std::max((window.Left + ink.Left) / k, FArea.Left), std::max((window.Top + ink.Top) / k, FArea.Top),
                  std::min((window.Left + ink.Right + 1) / k, FArea.Right),
                  std::min((window.Top + ink.Bottom + 1) / k, FArea.Bottom)};
  }

  // The ink's box: found at resolution, each edge then refined in a strip
  // three pixels of the resolution before wide around it, at kRefineFactor
  // times that resolution, until a pixel is at most kTrimPrecision points.
  std::optional<TEdges> InkBox(double resolution) {
    std::optional<TEdges> found = InkIn(FArea, resolution);
    if (!found) return std::nullopt;
    TEdges ink = *found;
    for (bool first = true; first || 72 / resolution > kTrimPrecision; first = false) {
      const double step = 72 / resolution;  // a pixel of the drawing before
      resolution *= kRefineFactor;
      // A strip reaches a pixel past the ink found along the edge: the
      // faintest ink of a pixel can stay white at the coarser resolution.
      const double top = ink.Top - step, bottom = ink.Bottom + step;
      const double left = ink.Left - step, right = ink.Right + step;
      TEdges next = ink;
      if (auto strip = InkIn({ink.Left - step, top, ink.Left + 2 * step, bottom}, resolution)) next.Left = strip->Left;
      if (auto strip = InkIn({ink.Right - 2 * step, top, ink.Right + step, bottom}, resolution))
        next.Right = strip->Right;
      if (auto strip = InkIn({left, ink.Top - step, right, ink.Top + 2 * step}, resolution)) next.Top = strip->Top;
      if (auto strip = InkIn({left, ink.Bottom - 2 * step, right, ink.Bottom + step}, resolution))
        next.Bottom = strip->Bottom;
      if (FDrawingFailed) return std::nullopt;
      ink = next;
    }
    return ink;
  }

  bool DrawingFailed() const { return FDrawingFailed; }
  const std::string& ErrorText() const { return FErrorText; }

 private:
  TEdges FArea;
  TPDFRenderer FRenderer;
  TRenderOptions FOptions;
  // What each drawing draws into.
  TBitmap FDrawn;
  std::string FErrorText;
  bool FDrawingFailed = false;
};

}  // namespace

TTrimResult TrimAreaToInk(const TPageCropSource& source, TPageArea& area, double padding, double resolution,
                          const TGDIPlusSettings& options, std::string& errorText) {
  errorText.clear();
  TPDFDictionary* page = source.Tree ? source.Tree->PageKeepingSelection(source.Page) : nullptr;
  TPageArea clipped = area;
  double pageWidth = 0, pageHeight = 0;
  if (!page || !ClipAreaToPage(source, clipped) || !DrawnPageSize(source, pageWidth, pageHeight))
    return TTrimResult::kFailed;
  if (!(resolution > 0) || !std::isfinite(resolution)) resolution = 72;
  resolution = std::min(resolution, kMostStartResolution);
  // An area too large for the resolution is looked at more coarsely first;
  // the strips make up for it.
  const double pixels = clipped.Width * clipped.Height * (resolution / 72) * (resolution / 72);
  if (pixels > kMostTrimPixels) resolution *= std::sqrt(kMostTrimPixels / pixels);

  TInkTrimmer trimmer(source, page, clipped, options);
  const std::optional<TEdges> ink = trimmer.InkBox(resolution);
  errorText = trimmer.ErrorText();
  if (trimmer.DrawingFailed()) return TTrimResult::kFailed;
  if (!ink) return TTrimResult::kNoInk;
  if (!(padding > 0) || !std::isfinite(padding)) padding = 0;
  // Trimming only shrinks: the padding stays within the area (and the page),
  // and an edge that cuts through ink stays where it is.
  const double left = std::max({ink->Left - padding, clipped.Left, 0.0});
  const double top = std::max({ink->Top - padding, clipped.Top, 0.0});
  const double right = std::min({ink->Right + padding, clipped.Left + clipped.Width, pageWidth});
  const double bottom = std::min({ink->Bottom + padding, clipped.Top + clipped.Height, pageHeight});
  area = {left, top, right - left, bottom - top};
  return TTrimResult::kTrimmed;
}
