// The renderer: page geometry, the output target and the painter of a render.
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
#include "platform/Metafile.h"
#include "render/ColorOperators.h"
#include "render/EpsExport.h"
#include "render/ExternalRendererBinding.h"
#include "render/ExternalRendererTarget.h"
#include "render/ExternalRendererTiles.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"

namespace {

// A "Parent" chain longer than this is taken as a loop.
constexpr int kMaxInheritDepth = 64;

// Lets the renderer's painter go when the scope ends; declared after the
// canvas the painter draws on, it lets the painter go first.
struct TPainterRelease {
  std::unique_ptr<TPagePainter>& P;
  ~TPainterRelease() { P.reset(); }
};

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
  return PrependMatrix({1, 0, 0, 1, -llx, -lly}, m);
}

TDrawnPage DrawnPageOf(TPDFDictionary* page, int32_t pageBoxCode, int32_t viewRotation) {
  if (!page) return {};
  TPDFRenderer renderer;
  renderer.FPage = page;
  renderer.FPageBoxCode = pageBoxCode;
  renderer.FViewRotation = viewRotation;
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
  double mllx = 0, mlly = 0, murx = 612, mury = 792;
  GetPageBox(PageBoxName(FPageBoxCode), b.Llx, b.Lly, b.Urx, b.Ury);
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
  if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(GetInheritedEntry(FPage, "Rotate")))
    b.Rotate = PDFRound(n->GetValue());
  b.Rotate = NormalizePageRotation(b.Rotate);
  if (FViewRotation % 90 == 0) b.Rotate = NormalizePageRotation(b.Rotate + FViewRotation % 360);
  if (b.Rotate == 90 || b.Rotate == 270) std::swap(b.Width, b.Height);
  b.UserUnit = PageUserUnit(FPage);
  b.ToDrawn = DrawnPageMatrix(b.Llx, b.Lly, b.Width, b.Height, b.Rotate);
  return b;
}

void TPDFRenderer::BitmapPageSize(int32_t& width, int32_t& height) {
  width = height = 0;
  if (!FPage) return;
  // At the printed size of a /UserUnit page, as RenderPage draws it.
  const TDrawnPage drawn = DrawnPage();
  const double dpi = (FDPI == 0 || !std::isfinite(FDPI) ? 1.0 : FDPI) * drawn.UserUnit;
  width = SizePageSide(drawn.Width, dpi);
  height = SizePageSide(drawn.Height, dpi);
}

void TPDFRenderer::ReportCutOutput(const char* format) {
  if (FPageOutputBound.Cut() && FErrorText.empty())
    FErrorText = std::string("Rendering exception: ") + format + " page longer than " +
                 std::to_string(FPageOutputBound.Limit() >> 20) + " MB (its limit), drawn up to there";
}

void TPDFRenderer::RenderPage() {
  // Each page's output starts under its bound.
  FPageOutputBound.Restart(FPageOutputLimit);
  // Modes 12 to 15 need the external renderer's library.
  const bool external = FOutputMode == omOvpRDC || FOutputMode == omOvpRBitmap ||
                        FOutputMode == omOvpRMemory || FOutputMode == omPrinterOvpR;
  FBackEndRefused = external && FExternalRendererLibrary.empty();
  if (FBackEndRefused) return;
  TBitmapLock bitmapLock(*FTargetBitmap);
  FUseInheritedState = false;
  FColorConverter.FixedGammaCMYK = FSettings.FixedGammaCMYK;
  if (FDPI == 0 || !std::isfinite(FDPI)) FDPI = 1.0;
  if (FFontCollection) {
    FFontCollection->TextExtraction = FOutputMode == omText;
    if (FSettings.GlyphFontsGDIPlus) FFontCollection->SystemGlyphOutlines = true;
  }
  FErrorText.clear();
  FMaskCache.clear();
  if (!FPage) return;

  const TDrawnPage drawn = DrawnPage();
  const double llx = drawn.Llx, lly = drawn.Lly, urx = drawn.Urx, ury = drawn.Ury;
  const double width = drawn.Width, height = drawn.Height;
  const int32_t rotate = drawn.Rotate;
  FMatrix = TPDFMatrix::Identity();

  const bool userSpace = FOutputMode == omEPS || FOutputMode == omText || FOutputMode == omImageList;
  // A page whose /UserUnit is not 1 is drawn at its printed size: as a page
  // of points at that many times the resolution.
  const double unit = userSpace ? 1.0 : drawn.UserUnit;
  struct TKeptDPI {
    double& DPI;
    double Kept;
    bool Active;
    ~TKeptDPI() {
      if (Active) DPI = Kept;
    }
  } keptDPI{FDPI, FDPI, unit != 1.0};
  FDPI *= unit;
  if (FOutputMode == omText) {
    FDPI = 72;
    FTextFunnel->Clear();
    // An empty or inverted box (a damaged MediaBox) hides nothing.
    if (urx > llx && ury > lly) FTextFunnel->SetPageBox(llx, lly, urx, ury);
    else FTextFunnel->HasPageBox = false;
  }
  int32_t pixelWidth = 10, pixelHeight = 10;
  if (!userSpace) {
    pixelWidth = SizePageSide(width, FDPI);
    pixelHeight = SizePageSide(height, FDPI);
  }

  auto run = [&](TPagePainter& painter) {
    FPageMatrix = FPatternBaseMatrix = FMatrix;
    RunContentStream(painter, FPage, nullptr, {});
  };

  if (userSpace) {
    FPixelWidth = PDFRound(urx) + 1;
    FPixelHeight = PDFRound(ury) + 1;
    FPainter = std::make_unique<TPagePainter>();
    TPainterRelease release{FPainter};
    if (FOutputMode == omEPS) {
      // The painter writes the page through the EPS writer. An empty box is
      // a point wide, as for the other outputs.
      FEPSExport->WriteHeader(llx, lly, urx == llx ? llx + 1 : urx, ury == lly ? lly + 1 : ury,
                              &FPageOutputBound);
      FPainter->StartEPS(*FEPSExport);
      run(*FPainter);
      ReportCutOutput("EPS");
      FEPSExport->WriteTrailer();
      return;
    }
    run(*FPainter);
    return;
  }
  if (FOutputMode == omOvpRMemory) {
    pixelWidth = FExternalRendererWidth;
    pixelHeight = FExternalRendererHeight;
    FTargetBitmap->SetSize(1, 1);
  }
  FPixelWidth = pixelWidth;
  FPixelHeight = pixelHeight;
  if (FOutputMode == omPrinter || FOutputMode == omPrinterOvpR) {
    RenderPrinterPage(llx, lly, width, height, rotate);
    return;
  }
  const bool metafile = FOutputMode == omWMF || FOutputMode == omEMF;
  const bool emfPlus = FOutputMode == omEMFPlusStream;
  if (metafile) {
    // Metafiles take the rounded size.
    FPixelWidth = PDFRound(width * FDPI / 72);
    FPixelHeight = PDFRound(height * FDPI / 72);
  }

  // Page space to pixels: scale with y flipped, the bottom edge on the last
  // row, then the rotation, then the box's corner to the origin.
  const double k = FDPI / 72.0;
  // A vector surface has no rows: there the box's top edge is the origin,
  // as the crop area is measured, not the top of a whole pixel.
  const double bottom = FOutputMode == omCairoVector ? height * k : double(FPixelHeight);
  FMatrix = PrependMatrix({k, 0, 0, -k, 0, bottom}, FMatrix);
  PrependPageRotation(llx, lly, width, height, rotate);
  const double pageHeight = rotate == 90 || rotate == 270 ? width : height;
  TPainterRelease release{FPainter};

  if (FOutputMode == omHTML5) {
    StartPainter(nullptr, pageHeight);
    if (FHTMLStream) FPainter->StartHTML(*FHTMLStream, FPageOutputBound);
    run(*FPainter);
    ReportCutOutput("HTML");
    FPainter->FinishHTML(pixelWidth, pixelHeight);
    return;
  }
  if (metafile || emfPlus) {
    FMetafileWritten = false;
    if (metafile) {
      FTargetMetafile->Clear();
      FTargetMetafile->Enhanced = FOutputMode == omEMF;
      FTargetMetafile->Width = FPixelWidth;
      FTargetMetafile->Height = FPixelHeight;
      FTargetMetafile->DPI = FDPI;
    } else if (!FEMFPlusStream) {
      return;
    }
    if (FPixelWidth <= 0 || FPixelHeight <= 0) return;
    // The reference device: a pixel of a bitmap that says the resolution.
    TBitmap reference(1, 1, TPixelFormat::pf24bit);
    reference.XPelsPerMeter = reference.YPelsPerMeter = PDFRound(FDPI / 0.0254);
    TDeviceContext dc(reference);
    if (metafile) dc.SetRecorder(FTargetMetafile.get());
    TCanvas canvas(dc);
    if (metafile) {
      canvas.Brush.Color = 0xFFFFFF;
      canvas.Brush.Style = TBrushStyle::bsSolid;
      canvas.FillRect(TRect{0, 0, FPixelWidth, FPixelHeight});
    }
    // The painter goes before the canvas it draws on.
    TPainterRelease canvasRelease{FPainter};
    StartPainter(&canvas, pageHeight, emfPlus ? FEMFPlusStream : nullptr);
    if (metafile) {
      // The records take their bytes from the page's bound; the white
      // page above is the first and always kept.
      FTargetMetafile->Bound = [this](uint64_t bytes) { return FPageOutputBound.Take(size_t(bytes)); };
    }
    run(*FPainter);
    if (metafile) {
      FTargetMetafile->Bound = nullptr;
      ReportCutOutput(FOutputMode == omEMF ? "EMF" : "WMF");
    }
    if (emfPlus) FMetafileWritten = FPainter->EndRecording();
    return;
  }
  if (FOutputMode == omCairoDC) {
    // The caller's context keeps its pixels unless the page is to be white.
    if (FCairoDC) RenderCairo(FCairoDC->Bitmap(), pageHeight);
    return;
  }
  if (FOutputMode == omCairoVector) {
    if (FVectorSurface) RenderCairoVector(pageHeight);
    return;
  }
  if (FOutputMode == omDeviceContext) {
    if (FTargetDC) RenderDeviceContext(*FTargetDC, pageHeight);
    return;
  }
  if (FOutputMode == omOvpRDC || FOutputMode == omOvpRMemory) {
    if (FOutputMode == omOvpRMemory ? FExternalRendererBuffer != nullptr : FExternalRendererDC != nullptr)
      RenderExternalRenderer(FExternalRendererDC, pageHeight);
    return;
  }
  if (FOutputMode != omBitmap && FOutputMode != omCairoBitmap && FOutputMode != omOvpRBitmap)
    return;  // a mode without a code of its own draws nothing

  FBandsDrawn = false;
  if (FOutputMode == omBitmap && FOnBand && FBandRows > 0 && pixelWidth > 0 && FBandRows < pixelHeight) {
    RenderBands(pixelWidth, pixelHeight, pageHeight);
    return;
  }
  // An empty or refused size leaves an empty bitmap and nothing is drawn.
  // A 24-bit page is drawn at 32 bits, where the drawing library works in
  // place, and packed to 24 bits in place when the page is done: no working
  // copy of the page, nothing copied per drawing call.
  const TPixelFormat format = FTargetBitmap->PixelFormat();
  bool packAfter = false;
  if (format == TPixelFormat::pf24bit && pixelWidth > 0 && pixelHeight > 0) {
    FTargetBitmap->SetSize(0, 0);
    packAfter = FTargetBitmap->SetPixelFormat(TPixelFormat::pf32bit) &&
                FTargetBitmap->SetSizeToBeFilled(pixelWidth, pixelHeight);
    if (!packAfter) FTargetBitmap->SetPixelFormat(format);
  }
  // The whole page is filled with white below.
  if (pixelWidth <= 0 || pixelHeight <= 0 ||
      !FTargetBitmap->SetSizeToBeFilled(pixelWidth, pixelHeight)) {
    FTargetBitmap->SetSize(0, 0);
    return;
  }
  struct TPack {
    TBitmap& Bitmap;
    bool Active;
    ~TPack() {
      if (Active) Bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    }
  } pack{*FTargetBitmap, packAfter && !FKeep32Bits};
  TCanvas canvas(*FTargetBitmap);
  TCanvasLock canvasLock(canvas);
  canvas.Brush.Color = 0xFFFFFF;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.FillRect(TRect{0, 0, pixelWidth, pixelHeight});
  if (FOutputMode == omCairoBitmap) {
    RenderCairo(*FTargetBitmap, pageHeight);
    return;
  }
  if (FOutputMode == omOvpRBitmap) {
    TExternalRendererTarget target{FTargetBitmap->Bits(), pixelWidth, pixelHeight, int32_t(FTargetBitmap->Stride()),
                       FTargetBitmap->BitsPerPixel()};
    RenderExternalRenderer(&target, pageHeight);
    return;
  }
  // The painter goes before the canvas it draws on.
  TPainterRelease canvasRelease{FPainter};
  StartPainter(&canvas, pageHeight);
  run(*FPainter);
}

void TPDFRenderer::RenderBands(int32_t pixelWidth, int32_t pixelHeight, double pageHeight) {
  TBitmap& band = *FTargetBitmap;
  band.SetSize(0, 0);
  // The block of a whole band serves every band, the shorter last one too.
  if (!band.SetPixelFormat(TPixelFormat::pf32bit) || !band.SetSizeToBeFilled(pixelWidth, FBandRows)) {
    band.SetSize(0, 0);
    return;
  }
  // Every band is drawn in the page's device space, the band's surface
  // moved under it and ending where the page ends: what is drawn is computed
  // as for the whole page, so the band's pixels are those rows of the page
  // drawn whole.
  struct TPageAfterBands {
    TPDFRenderer& R;
    ~TPageAfterBands() {
      R.FBandTop = R.FBandSurfaceRows = 0;
      R.FBandGlyphMasks.reset();
    }
  } after{*this};
  // A glyph's mask made for one band serves the others.
  FBandGlyphMasks = std::make_shared<TGlyphMaskStore>();
  const TPDFMatrix page = FMatrix;
  const int32_t count = (pixelHeight - 1) / FBandRows + 1;
  for (int32_t i = 0; i < count; ++i) {
    FBandTop = (FBandsBottomUp ? count - 1 - i : i) * FBandRows;
    const int32_t rows = std::min(FBandRows, pixelHeight - FBandTop);
    if (!band.SetSize(pixelWidth, rows)) {
      band.SetSize(0, 0);
      return;
    }
    FBandSurfaceRows = rows;
    FMatrix = page;
    FMaskCache.clear();
    {
      TCanvas canvas(band);
      TCanvasLock canvasLock(canvas);
      canvas.Handle().SetFirstRow(FBandTop);
      canvas.Brush.Color = 0xFFFFFF;
      canvas.Brush.Style = TBrushStyle::bsSolid;
      canvas.FillRect(TRect{0, FBandTop, pixelWidth, FBandTop + rows});
      // The painter goes before the canvas it draws on.
      TPainterRelease release{FPainter};
      StartPainter(&canvas, pageHeight);
      FPageMatrix = FPatternBaseMatrix = FMatrix;
      RunContentStream(*FPainter, FPage, nullptr, {});
    }
    if (!FErrorText.empty() || !FOnBand(band, FBandTop, rows)) return;
  }
  FBandsDrawn = true;
}

void TPDFRenderer::RenderCairo(TBitmap& target, double pageHeight) {
  StartPainter(nullptr, pageHeight);
  FPainter->StartCairo(target, FCairoLibrary, FCairoFlag);
  // A library that does not load leaves the target as it was.
  FBackEndRefused = FPainter->GetBackendMode() != kPainterCairo;
  if (FBackEndRefused) return;
  FPageMatrix = FPatternBaseMatrix = FMatrix;
  RunContentStream(*FPainter, FPage, nullptr, {});
  FPainter->FinishCairo();
}

void TPDFRenderer::RenderCairoVector(double pageHeight) {
  StartPainter(nullptr, pageHeight);
  FPainter->StartCairoVector(FVectorSurface, FVectorOutputSurface);
  FBackEndRefused = FPainter->GetBackendMode() != kPainterCairo;
  if (FBackEndRefused) return;
  FPageMatrix = FPatternBaseMatrix = FMatrix;
  RunContentStream(*FPainter, FPage, nullptr, {});
}

void TPDFRenderer::RenderDeviceContext(TDeviceContext& dc, double pageHeight) {
  const int32_t width = FPixelWidth, height = FPixelHeight;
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
  dc.IntersectClipRect(FTargetX, FTargetY, FTargetX + width, FTargetY + height);
  if (FTargetWhiten) dc.PatBlt(FTargetX, FTargetY, width, height, WHITENESS);
  TPDFMatrix shifted;
  ConcatMatrix(shifted, FMatrix, {1, 0, 0, 1, double(FTargetX), double(FTargetY)});
  FMatrix = shifted;

  TCanvas canvas(dc);
  TCanvasLock canvasLock(canvas);
  // The painter goes before the canvas it draws on.
  TPainterRelease release{FPainter};
  StartPainter(&canvas, pageHeight);
  if (!FClipRects.empty()) {
    FPainter->BeginPath();
    for (const TPrinterBBox& b : FClipRects) {
      FPainter->MoveTo(b.Left, b.Top);
      FPainter->LineTo(b.Left, b.Bottom);
      FPainter->LineTo(b.Right, b.Bottom);
      FPainter->LineTo(b.Right, b.Top);
      FPainter->ClosePath();
    }
    FPainter->SetClip(1);
    FPainter->EndPath();
  }
  FPageMatrix = FPatternBaseMatrix = FMatrix;
  RunContentStream(*FPainter, FPage, nullptr, {});
}

void TPDFRenderer::RenderExternalRenderer(TExternalRendererTarget* target, double pageHeight, const TPrinterBBoxArray* clipBoxes) {
  StartPainter(nullptr, pageHeight);
  if (FOutputMode == omOvpRMemory) FPainter->StartExternalRendererMemory(FPixelWidth, FPixelHeight, FExternalRendererLibrary);
  else FPainter->StartExternalRenderer(target, FExternalRendererLibrary, FExternalRendererFlag);
  // A library that does not load leaves the target as it was.
  TExternalRenderer* o = FPainter->GetExternalRenderer();
  FBackEndRefused = FPainter->GetBackendMode() != kPainterExternalRenderer || !o;
  if (FBackEndRefused) return;
  // Tiling cells are drawn by tiles of the library's own.
  TExternalRendererTiles tiles;
  tiles.OvpR_renderer_tile_create = o->OvpR_renderer_tile_create;
  tiles.OvpR_renderer_tile_copy_buffer = o->OvpR_renderer_tile_copy_buffer;
  tiles.OvpR_renderer_destroy = o->OvpR_renderer_destroy;
  TPagePainter* painter = FPainter.get();
  tiles.GetPainterHandle = [painter] { return painter->GetExternalRendererHandle(); };
  tiles.SetPainterHandle = [painter](void* handle) { painter->SetExternalRendererHandle(handle); };
  struct TTilesInUse {
    TExternalRendererTiles*& Slot;
    ~TTilesInUse() { Slot = nullptr; }
  } inUse{FExternalRendererTiles = &tiles};

  // The library draws in user space: the page is clipped to its pixels with
  // the identity, then the matrix goes to the painter.
  if (clipBoxes && !clipBoxes->empty()) {
    // Boxes in device pixels, the target starting at the offsets.
    void* r = FPainter->GetExternalRendererHandle();
    o->OvpR_set_matrix(r, 1, 0, 0, 1, -double(FExternalRendererOffsetX), -double(FExternalRendererOffsetY));
    o->OvpR_set_fill_rule(r, 0);
    o->OvpR_new_path(r);
    for (const TPrinterBBox& b : *clipBoxes) {
      o->OvpR_move_to(r, b.Left, b.Top);
      o->OvpR_line_to(r, b.Right, b.Top);
      o->OvpR_line_to(r, b.Right, b.Bottom);
      o->OvpR_line_to(r, b.Left, b.Bottom);
      o->OvpR_close_path(r);
    }
    o->OvpR_set_bin_clip(r);
  } else {
    FPainter->SetMatrix(TPDFMatrix::Identity());
    const double w = FPixelWidth, h = FPixelHeight;
    FPainter->BeginPath();
    FPainter->MoveTo(0, 0);
    FPainter->LineTo(0, h);
    FPainter->LineTo(w, h);
    FPainter->LineTo(w, 0);
    FPainter->ClosePath();
    FPainter->SetClip(1);
    FPainter->EndPath();
  }
  FMatrix.e -= FExternalRendererOffsetX;
  FMatrix.f -= FExternalRendererOffsetY;
  FPainter->SetMatrix(FMatrix);
  FPageMatrix = FPatternBaseMatrix = FMatrix;
  RunContentStream(*FPainter, FPage, nullptr, {});
  if (FOutputMode == omOvpRMemory)
    FPainter->FinishExternalRendererMemory(FExternalRendererBuffer, FExternalRendererWidth, FExternalRendererHeight, FExternalRendererBitsPerPixel);
  else
    FPainter->FinishExternalRenderer(target);
}
