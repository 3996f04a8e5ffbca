// The renderer: page geometry, and the page handed to the device of its output.
#include "render/Renderer.h"

#include "images/ImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Limits.h"
#include "core/Objects.h"
#include "core/PageTree.h"
#include "fonts/FontCollection.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Metafile.h"
#include "render/ColorOperators.h"
#include "render/EpsExport.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"

namespace {

// A "Parent" chain longer than this is taken as a loop.
constexpr int kMaxInheritDepth = 64;

TPDFMatrix Prepend(const TPDFMatrix& m, const TPDFMatrix& current) {
  TPDFMatrix r;
  ConcatMatrix(r, m, current);
  return r;
}

}  // namespace

const char* PageBoxName(int32_t code) {
  switch (code) {
    case pbMediaBox: return "MediaBox";
    case pbBleedBox: return "BleedBox";
    case pbTrimBox: return "TrimBox";
    case pbArtBox: return "ArtBox";
    default: return "CropBox";
  }
}

int32_t SizePageSide(double side, double dpi) {
  const double exact = side * dpi / 72.0;
  if (!std::isfinite(exact)) return 0;
  int32_t n = PDFRound(exact);
  if (double(n) * 72.0 < side * dpi && n < INT32_MAX) ++n;
  return n;
}

int32_t NormalizePageRotation(int32_t rotate) {
  int32_t r = ((rotate / 90) % 4) * 90;
  if (r < 0) r += 360;
  return r;
}

// ---------------------------------------------------------------------------
// Recursion guard

TPDFRecursionGuard::TPDFRecursionGuard(TState& state, const void* object)
    : FState(state), FObject(object) {
  if (FState.Depth >= kMaxDepth) return;
  if (FObject) {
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
    : FTargetBitmap(std::make_unique<TBitmap>()),
      FEPSExport(std::make_unique<TPDFEPSExport>()),
      FTargetMetafile(std::make_unique<TMetafile>()),
      FFontCollection(fonts) {
  InitGDIPlusSettings(FSettings);
  FTextFunnel = &FOwnTextFunnel;
}

TPDFRenderer::~TPDFRenderer() = default;

TPDFObject* TPDFRenderer::Resolve(TPDFObject* obj) {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  if (!ref) return obj;
  if (FOnResolve) return FOnResolve(ref);
  return ref->Resolve();
}

TPDFObject* TPDFRenderer::GetInheritedEntry(TPDFDictionary* dict, std::string_view key) {
  for (int depth = 0; dict && depth < kMaxInheritDepth; ++depth) {
    if (TPDFObject* value = Resolve(dict->GetValue(key))) return value;
    dict = PDFObjectAs<TPDFDictionary>(Resolve(dict->GetValue("Parent")));
  }
  return nullptr;
}

bool TPDFRenderer::GetPageBox(std::string_view name, double& llx, double& lly, double& urx,
                              double& ury) {
  TPDFObject* box = GetInheritedEntry(FPage, name);
  if (!box && name != "MediaBox") {
    if (name != "CropBox") box = GetInheritedEntry(FPage, "CropBox");
    if (!box) box = GetInheritedEntry(FPage, "MediaBox");
  }
  TPDFArray* array = PDFObjectAs<TPDFArray>(box);
  if (!array || array->GetCount() < 4) return false;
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

void TPDFRenderer::StartPainter(TCanvas* canvas, double pageHeight, TStream* emfPlus) {
  FPainter = std::make_unique<TPagePainter>();
  FPainter->SetPointArrayPaths(FSettings.PointArrayPaths);
  FPainter->SetPageHeight(pageHeight);
  if (!canvas) return;
  if (emfPlus) FPainter->SetMetafileTarget(FPixelWidth, FPixelHeight, *emfPlus);
  FPainter->FSharedGlyphMasks = FBandGlyphMasks;
  if (FSettings.UseGDIPlus) FPainter->StartGDIPlus(*canvas, FSettings);
  else FPainter->StartGDI(*canvas);
}

TPDFMatrix DrawnPageMatrix(double llx, double lly, double width, double height, int32_t rotate) {
  TPDFMatrix m = TPDFMatrix::Identity();
  switch (rotate) {
    case 90: m = {0, -1, 1, 0, 0, height}; break;
    case 180: m = {-1, 0, 0, -1, width, height}; break;
    case 270: m = {0, 1, -1, 0, width, 0}; break;
    default: break;
  }
  return Prepend({1, 0, 0, 1, -llx, -lly}, m);
}

TDrawnPageFrame DrawnPageFrame(TPDFDictionary* page, int32_t pageBoxCode) {
  TDrawnPageFrame frame;
  if (!page) return frame;
  TPDFRenderer renderer;
  renderer.FPage = page;
  renderer.FPageBoxCode = pageBoxCode;
  const auto box = renderer.DrawnPageBox();
  frame.ToDrawn = DrawnPageMatrix(box.llx, box.lly, box.width, box.height, box.rotate);
  frame.Width = box.width;
  frame.Height = box.height;
  frame.UserUnit = PageUserUnit(renderer.Resolve(page->GetValue("UserUnit")));
  return frame;
}

bool DrawnAreaInPageSpace(const TDrawnPageFrame& frame, double left, double top, double width, double height,
                          double box[4]) {
  // The drawn page's box moved off and its turn undone.
  const TPDFMatrix& m = frame.ToDrawn;
  const double det = m.a * m.d - m.b * m.c;
  if (det == 0 || !std::isfinite(det)) return false;
  auto toPage = [&](double x, double y) {
    x -= m.e, y -= m.f;
    return TPDFPoint{(m.d * x - m.c * y) / det, (m.a * y - m.b * x) / det};
  };
  const TPDFPoint p = toPage(left, top);
  const TPDFPoint q = toPage(left + width, top - height);
  box[0] = std::min(p.x, q.x), box[1] = std::min(p.y, q.y);
  box[2] = std::max(p.x, q.x), box[3] = std::max(p.y, q.y);
  return true;
}

void TPDFRenderer::PrependPageRotation(double llx, double lly, double width, double height,
                                       int32_t rotate) {
  FMatrix = Prepend(DrawnPageMatrix(llx, lly, width, height, rotate), FMatrix);
}

TPDFRenderer::TDrawnPageBox TPDFRenderer::DrawnPageBox() {
  // The box: the chosen one cut to the media box.
  TDrawnPageBox b{0, 0, 612, 792, 0, 0, 0};
  double mllx = 0, mlly = 0, murx = 612, mury = 792;
  GetPageBox(PageBoxName(FPageBoxCode), b.llx, b.lly, b.urx, b.ury);
  GetPageBox("MediaBox", mllx, mlly, murx, mury);
  b.llx = std::max(b.llx, mllx);
  b.lly = std::max(b.lly, mlly);
  b.urx = std::min(b.urx, murx);
  b.ury = std::min(b.ury, mury);
  b.width = b.urx - b.llx;
  b.height = b.ury - b.lly;
  if (b.width == 0) b.width = 1.0;
  if (b.height == 0) b.height = 1.0;
  if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(GetInheritedEntry(FPage, "Rotate")))
    b.rotate = PDFRound(n->GetValue());
  b.rotate = NormalizePageRotation(b.rotate);
  if (FViewRotation % 90 == 0) b.rotate = NormalizePageRotation(b.rotate + FViewRotation % 360);
  if (b.rotate == 90 || b.rotate == 270) std::swap(b.width, b.height);
  return b;
}

void TPDFRenderer::BitmapPageSize(int32_t& width, int32_t& height) {
  width = height = 0;
  if (!FPage) return;
  // At the printed size of a /UserUnit page, as RenderPage draws it.
  const double dpi =
      (FDPI == 0 || !std::isfinite(FDPI) ? 1.0 : FDPI) * PageUserUnit(Resolve(FPage->GetValue("UserUnit")));
  const TDrawnPageBox box = DrawnPageBox();
  width = SizePageSide(box.width, dpi);
  height = SizePageSide(box.height, dpi);
}

void TPDFRenderer::ReportCutOutput(const char* format) {
  if (FPageOutputBound.Cut() && FErrorText.empty())
    FErrorText = std::string("Rendering exception: ") + format + " page longer than " +
                 std::to_string(FPageOutputBound.Limit() >> 20) + " MB (its limit), drawn up to there";
}

void TPDFRenderer::RenderPage() {
  // Each page's output starts under its bound.
  FPageOutputBound.Restart(FPageOutputLimit);
  TOutputDevice& device = Device();
  FBackEndRefused = device.Refuses(*this);
  if (FBackEndRefused) return;
  TBitmapLock bitmapLock(*FTargetBitmap);
  FUseInheritedState = false;
  FColorConverter.FixedGammaCMYK = FSettings.FixedGammaCMYK;
  if (FDPI == 0 || !std::isfinite(FDPI)) FDPI = 1.0;
  if (FFontCollection) {
    FFontCollection->TextExtraction = device.CapturesText();
    if (FSettings.GlyphFontsGDIPlus) FFontCollection->SystemGlyphOutlines = true;
  }
  FErrorText.clear();
  FMaskCache.clear();
  if (!FPage) return;

  const TDrawnPageBox box = DrawnPageBox();
  TDevicePage page{box.llx, box.lly, box.urx, box.ury, box.width, box.height, box.rotate, 10, 10};
  FMatrix = TPDFMatrix::Identity();

  const bool userSpace = device.TakesUserSpace();
  // A page whose /UserUnit is not 1 is drawn at its printed size: as a page
  // of points at that many times the resolution.
  const double unit = userSpace ? 1.0 : PageUserUnit(Resolve(FPage->GetValue("UserUnit")));
  struct TKeptDPI {
    double& DPI;
    double Kept;
    bool Active;
    ~TKeptDPI() {
      if (Active) DPI = Kept;
    }
  } keptDPI{FDPI, FDPI, unit != 1.0};
  FDPI *= unit;
  if (userSpace) {
    FPixelWidth = PDFRound(box.urx) + 1;
    FPixelHeight = PDFRound(box.ury) + 1;
    FPainter = std::make_unique<TPagePainter>();
    TPainterRelease release{FPainter};
    device.DrawPage(*this, page);
    return;
  }
  page.PixelWidth = SizePageSide(box.width, FDPI);
  page.PixelHeight = SizePageSide(box.height, FDPI);
  device.DrawPage(*this, page);
}
