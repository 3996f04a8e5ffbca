// SPDX-License-Identifier: Apache-2.0
// The renderer: page geometry, and the page handed to the device of its output.
#include "render/Renderer.h"

#include "images/ImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/Limits.h"
#include "core/Objects.h"
#include "core/PageTree.h"
#include "fonts/FontCollection.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "render/ColorOperators.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"

namespace {

// A "Parent" chain longer than this is taken as a loop.
constexpr int kMaxInheritDepth = 64;


}  // namespace

// Maps a TPDFPageBoxKind code to its dictionary key; pbCropBox and every code outside the enum
// share the default branch.
const char* PageBoxName(int32_t code) {
  switch (code) {
    case pbMediaBox: return "MediaBox";
    case pbBleedBox: return "BleedBox";
    case pbTrimBox: return "TrimBox";
    case pbArtBox: return "ArtBox";
    default: return "CropBox";
  }
}

// Rounds, then steps up one while the count times 72 falls short of side x dpi, which gives the
// ceiling. An exact 816 (612 at 96 dpi) stays 816, and 100.1 at 72 dpi goes from 100 to 101. A
// product that is not finite gives 0.
int32_t SizePageSide(double side, double dpi) {
  const double exact = side * dpi / 72.0;
  if (!std::isfinite(exact)) return 0;
  int32_t n = PDFRound(exact);
  if (double(n) * 72.0 < side * dpi && n < INT32_MAX) ++n;
  return n;
}

int32_t NormalizePageRotation(int32_t rotate) {
  // Integer division truncates toward zero before the quarter count is taken mod 4, so 450 gives
  // 90, and -450 gives -90, which is lifted to 270 below.
  int32_t r = ((rotate / 90) % 4) * 90;
  if (r < 0) r += 360;
  return r;
}

// ---------------------------------------------------------------------------
// Recursion guard

TPDFRecursionGuard::TPDFRecursionGuard(TState& state, const void* object)
    : FState(state), FObject(object) {
  // At the depth cap the guard stays unentered and records nothing, so its destructor has nothing
  // to undo.
  if (FState.Depth >= kMaxDepth) return;
  if (FObject) {
    // An object already in Active is a cycle: it is refused without touching the set, so the outer
    // guard keeps its entry. A null object only counts toward the depth.
    if (!FState.Active.insert(FObject).second) return;
    FAdded = true;
  }
  ++FState.Depth;
  FEntered = true;
}

TPDFRecursionGuard::~TPDFRecursionGuard() {
  if (FEntered) --FState.Depth;
  if (FAdded) FState.Active.erase(FObject);
}

// ---------------------------------------------------------------------------
// Renderer

TPDFRenderer::TPDFRenderer(TPDFFontCollection* fonts)
    : FTargetBitmap(std::make_unique<TBitmap>()), FFontCollection(fonts) {}

TPDFRenderer::~TPDFRenderer() = default;

// Only indirect references are looked up, through FOnResolve when one is set and otherwise by the
// reference itself; any other object is returned as given.
TPDFObject* TPDFRenderer::Resolve(TPDFObject* obj) {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  if (!ref) return obj;
  if (FOnResolve) return FOnResolve(ref);
  return ref->Resolve();
}

TPDFObject* TPDFRenderer::GetInheritedEntry(TPDFDictionary* dict, std::string_view key) {
  // The dictionary's own entry wins, then each Parent's in turn. An entry that resolves to null
  // counts as absent, and a Parent that is not a dictionary ends the walk.
  for (int depth = 0; dict && depth < kMaxInheritDepth; ++depth) {
    if (TPDFObject* value = Resolve(dict->GetValue(key))) return value;
    dict = PDFObjectAs<TPDFDictionary>(Resolve(dict->GetValue("Parent")));
  }
  return nullptr;
}

bool TPDFRenderer::GetPageBox(std::string_view name, double& llx, double& lly, double& urx,
                              double& ury) {
  TPDFObject* box = GetInheritedEntry(FOptions.Page, name);
  if (!box && name != "MediaBox") {
    if (name != "CropBox") box = GetInheritedEntry(FOptions.Page, "CropBox");
    if (!box) box = GetInheritedEntry(FOptions.Page, "MediaBox");
  }
  TPDFArray* array = PDFObjectAs<TPDFArray>(box);
  if (!array || array->GetCount() < 4) return false;
  // Values go to a local array first, so on any failure the caller's outputs stay as they were,
  // and DrawnPage's defaults survive. Every item must be a finite number, even past the fourth.
  double v[4];
  for (int32_t i = 0; i < array->GetCount(); ++i) {
    const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(array->GetItem(i)));
    if (!n || !std::isfinite(n->GetValue())) return false;
    if (i < 4) v[i] = n->GetValue();
  }
  llx = v[0], lly = v[1], urx = v[2], ury = v[3];
  if (llx > urx) std::swap(llx, urx);
  if (lly > ury) std::swap(lly, ury);
  return true;
}

TPDFPoint TPDFRenderer::TransformPoint(double x, double y) const {
  return TransformByMatrix(FMatrix, TPDFPoint{x, y});
}

bool TPDFRenderer::DrawsInUserSpace() const { return FPainter && FPainter->DrawsInUserSpace(); }

void TPDFRenderer::RunPageFromMatrix(TPDFGenericCanvas* canvas) {
  FPageMatrix = FPatternBaseMatrix = FMatrix;
  RunContentStream(canvas ? *canvas : *FPainter, Page(), nullptr, {});
}

void TPDFRenderer::StartPainter(double pageHeight, const TPainterStart& start) {
  FPainter = std::make_unique<TPagePainter>();
  FPainter->SetPointArrayPaths(FOptions.Settings.PointArrayPaths);
  FPainter->SetPageHeight(pageHeight);
  FPainter->Start(start);
}

void TPDFRenderer::UsePainter(std::unique_ptr<TPagePainter> painter) { FPainter = std::move(painter); }

void TPDFRenderer::ReleasePainter() { FPainter.reset(); }

void TPDFRenderer::BeginBands() { FBandGlyphMasks = std::make_shared<TGlyphMaskStore>(); }

void TPDFRenderer::EndBands() {
  FBandTop = FBandSurfaceRows = 0;
  FBandGlyphMasks.reset();
}

TPainterStart TPDFRenderer::CanvasStart(TCanvas& canvas, TStream* emfPlus) const {
  if (!FOptions.Settings.UseGDIPlus) return TGdiStart{canvas};
  return TGdiPlusStart{canvas, FOptions.Settings, FBandGlyphMasks, emfPlus, FPixelWidth, FPixelHeight};
}

TPDFMatrix DrawnPageMatrix(double llx, double lly, double width, double height, int32_t rotate) {
  // Reading m as PDF's [a b c d e f], 90 takes a moved point (x, y) to (y, height - x), which
  // keeps the turned box within width by height. The translation is prepended, so the corner
  // reaches the origin before the turn.
  TPDFMatrix m = TPDFMatrix::Identity();
  switch (rotate) {
    case 90: m = {0, -1, 1, 0, 0, height}; break;
    case 180: m = {-1, 0, 0, -1, width, height}; break;
    case 270: m = {0, 1, -1, 0, width, 0}; break;
    default: break;
  }
  return PrependMatrix({1, 0, 0, 1, -llx, -lly}, m);
}

TDrawnPage DrawnPageOf(TPDFDictionary* page, int32_t pageBoxCode, int32_t viewRotation) {
  if (!page) return {};
  TRenderOptions options;
  options.Page = page;
  options.PageBoxCode = pageBoxCode;
  options.ViewRotation = viewRotation;
  // A throwaway renderer without fonts: only its options are set, so DrawnPage runs without
  // anything being drawn.
  TPDFRenderer renderer;
  renderer.UseOptions(options);
  return renderer.DrawnPage();
}

TPDFBox TDrawnPage::AreaInPageSpace(double left, double top, double width, double height) const {
  // The drawn box moved back and its turn undone. Its matrix only turns by
  // quarters and moves (sides of no length count as 1), so it always has an
  // inverse, and that inverse is exact.
  TPDFMatrix toPage;
  if (!InvertMatrix(ToDrawn, toPage)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan, nan};
  }
  return TransformBox(toPage, {left, top, left + width, top - height});
}

void TCallerUnits::AreaOnDrawnPage(const TDrawnPage& page, double& left, double& top, double& width,
                                   double& height) const {
  // f turns caller units into page units. With PerPoint 1, UserUnit 2, Corner 1 and a page 792
  // high, a top of 100 becomes 792 - 50 = 742.
  const double f = PerPoint * page.UserUnit;
  const bool fromRight = Corner == 2 || Corner == 3;
  const bool fromTop = Corner == 1 || Corner == 2;
  left = fromRight ? page.Width - left / f : left / f;
  top = fromTop ? page.Height - top / f : top / f;
  width /= f;
  height /= f;
}

void TCallerUnits::BoxForCaller(const TDrawnPage& page, const TPDFBox& box, double& x, double& y, double& width,
                                double& height) const {
  const double f = PerPoint * page.UserUnit;
  // Measured from the right or the top, the nearest corner is the box's far edge: with Corner 2 on
  // a page 612 wide, a box spanning 100 to 200 gets x = 412 x f.
  x = (Corner == 2 || Corner == 3 ? page.Width - box.X1 : box.X0) * f;
  y = (Corner == 1 || Corner == 2 ? page.Height - box.Y1 : box.Y0) * f;
  width = (box.X1 - box.X0) * f;
  height = (box.Y1 - box.Y0) * f;
}

void TPDFRenderer::PrependPageRotation(double llx, double lly, double width, double height,
                                       int32_t rotate) {
  FMatrix = PrependMatrix(DrawnPageMatrix(llx, lly, width, height, rotate), FMatrix);
}

TDrawnPage TPDFRenderer::DrawnPage() {
  // The box: the chosen one cut to the media box.
  TDrawnPage b;
  // The media box defaults hold when MediaBox is missing; b keeps TDrawnPage's own defaults when
  // the chosen box is missing.
  double mllx = 0, mlly = 0, murx = 612, mury = 792;
  GetPageBox(PageBoxName(FOptions.PageBoxCode), b.Llx, b.Lly, b.Urx, b.Ury);
  GetPageBox("MediaBox", mllx, mlly, murx, mury);
  b.Llx = std::max(b.Llx, mllx);
  b.Lly = std::max(b.Lly, mlly);
  b.Urx = std::min(b.Urx, murx);
  b.Ury = std::min(b.Ury, mury);
  b.Width = b.Urx - b.Llx;
  b.Height = b.Ury - b.Lly;
  if (b.Width == 0) b.Width = 1.0;
  if (b.Height == 0) b.Height = 1.0;
  b.Rotate = 0;
  if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(GetInheritedEntry(FOptions.Page, "Rotate")))
    b.Rotate = PDFRound(n->GetValue());
  b.Rotate = NormalizePageRotation(b.Rotate);
  // A view's turn counts only when it is a multiple of 90. /Rotate 90 under a view of -90 gives 0,
  // and a view of 45 leaves /Rotate as it is.
  if (FOptions.ViewRotation % 90 == 0) b.Rotate = NormalizePageRotation(b.Rotate + FOptions.ViewRotation % 360);
  // The sides are swapped before ToDrawn is built, because DrawnPageMatrix takes the turned width
  // and height.
  if (b.Rotate == 90 || b.Rotate == 270) std::swap(b.Width, b.Height);
  b.UserUnit = PageUserUnit(FOptions.Page);
  b.ToDrawn = DrawnPageMatrix(b.Llx, b.Lly, b.Width, b.Height, b.Rotate);
  return b;
}

void TPDFRenderer::BitmapPageSize(int32_t& width, int32_t& height) {
  width = height = 0;
  if (!FOptions.Page) return;
  // At the printed size of a /UserUnit page, as RenderPage draws it.
  const TDrawnPage drawn = DrawnPage();
  // A DPI of 0 or not finite reads as 1, as in DrawPageWith. A side of 612 with UserUnit 2 at 72
  // dpi gives 1224 pixels.
  const double dpi = (FOptions.DPI == 0 || !std::isfinite(FOptions.DPI) ? 1.0 : FOptions.DPI) * drawn.UserUnit;
  width = SizePageSide(drawn.Width, dpi);
  height = SizePageSide(drawn.Height, dpi);
}

void TPDFRenderer::ReportCutOutput(const char* format) {
  // Only a cut bound reports, and an earlier error text is kept. Limit() >> 20 gives whole
  // megabytes, rounded down.
  if (FPageOutputBound.Cut() && FErrorText.empty())
    FErrorText = std::string("Rendering exception: ") + format + " page longer than " +
                 std::to_string(FPageOutputBound.Limit() >> 20) + " MB (its limit), drawn up to there";
}

TOutputDevice& TPDFRenderer::Device() const {
  if (FDrawingDevice) return *FDrawingDevice;
  if (!FOwnDevice) FOwnDevice = MakeMeasuringDevice();
  return *FOwnDevice;
}

void TPDFRenderer::UseDevice(std::unique_ptr<TOutputDevice> device) {
  FOwnDevice = std::move(device);
}

void TPDFRenderer::UseOptions(const TRenderOptions& options) {
  FOptions = options;
}

void TPDFRenderer::RenderPage(TOutputDevice& device, const TRenderOptions& options) {
  UseOptions(options);
  DrawPageWith(device);
}

void TPDFRenderer::DrawPageWith(TOutputDevice& device) {
  // Restores the previous drawing device on every exit from this method, including the early
  // returns and anything thrown.
  struct TDrawing {
    TOutputDevice*& Slot;
    TOutputDevice* Kept;
    ~TDrawing() { Slot = Kept; }
  } drawing{FDrawingDevice, FDrawingDevice};
  FDrawingDevice = &device;
  // Each page's output starts under its bound.
  FPageOutputBound.Restart(FOptions.PageOutputLimit);
  // A refused device ends the render before the error text, the mask cache or the painter are
  // touched.
  FBackEndRefused = device.Refuses();
  if (FBackEndRefused) return;
  FUseInheritedState = false;
  FColorConverter.FixedGammaCMYK = FOptions.Settings.FixedGammaCMYK;
  if (FOptions.DPI == 0 || !std::isfinite(FOptions.DPI)) FOptions.DPI = 1.0;
  if (FFontCollection) {
    FFontCollection->TextExtraction = device.CapturesText();
    if (FOptions.Settings.GlyphFontsGDIPlus) FFontCollection->SystemGlyphOutlines = true;
  }
  FErrorText.clear();
  FMaskCache.clear();
  if (!FOptions.Page) return;

  const TDrawnPage drawn = DrawnPage();
  TDevicePage page{drawn.Llx, drawn.Lly, drawn.Urx, drawn.Ury, drawn.Width, drawn.Height, drawn.Rotate, 10, 10};
  FMatrix = TPDFMatrix::Identity();

  const bool userSpace = device.TakesUserSpace();
  // A page whose /UserUnit is not 1 is drawn at its printed size: as a page
  // of points at that many times the resolution.
  const double unit = userSpace ? 1.0 : drawn.UserUnit;
  // Gives back the unscaled DPI when the method ends, so the UserUnit factor is applied afresh on
  // each page rather than compounded.
  struct TKeptDPI {
    double& DPI;
    double Kept;
    bool Active;
    ~TKeptDPI() {
      if (Active) DPI = Kept;
    }
  } keptDPI{FOptions.DPI, FOptions.DPI, unit != 1.0};
  FOptions.DPI *= unit;
  if (userSpace) {
    // Device space is user space here: the pixel size is the box's upper-right corner rounded,
    // plus one. The painter is let go when release goes out of scope after DrawPage.
    FPixelWidth = PDFRound(drawn.Urx) + 1;
    FPixelHeight = PDFRound(drawn.Ury) + 1;
    FPainter = std::make_unique<TPagePainter>();
    TPainterRelease release{*this};
    device.DrawPage(*this, page);
    return;
  }
  // Pixel sizes come from the scaled DPI: a 612 by 792 box at 150 dpi gives 1275 by 1650.
  page.PixelWidth = SizePageSide(drawn.Width, FOptions.DPI);
  page.PixelHeight = SizePageSide(drawn.Height, FOptions.DPI);
  device.DrawPage(*this, page);
}
