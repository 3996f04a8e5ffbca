// SPDX-License-Identifier: Apache-2.0
// Patterns of a render: looking them up, drawing tiling cells with a cell
// renderer, the sh operator, and the printer boxes of transparent content.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <cairo.h>

#include "core/Objects.h"
#include "fonts/FontCollection.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Stream.h"
#include "render/CairoWrittenSources.h"
#include "render/ExternalRendererTiles.h"
#include "render/Painter.h"
#include "render/Pattern.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"
#include "render/ShadingRaster.h"

namespace {

// Pattern cells drawn inside pattern cells: deeper ones are not drawn.
constexpr int kMaxCellDepth = 4;
// Copies of the content, per direction, that fill a cell narrower than its box.
constexpr int kMaxCellCopies = 16;
// Copies of the content in one cell, all told; a cell that would need more
// draws its box once, cut to the cell.
constexpr int kMaxCellCopiesInAll = 64;
// Cells drawn inside other cells on one page.
constexpr int kMaxNestedCells = 64;
// Bytes of drawn cells a page keeps; older cells beyond it are drawn again
// when they paint. A cell can take four times the page's pixels, and a page
// can use hundreds of patterns, most of them painting once: the memory of a
// cell let go serves the next one instead of fresh pages.
constexpr size_t kCellBudget = size_t(32) << 20;

// The bytes a pattern's drawn cell holds.
size_t CellBytes(const TPattern& pattern) {
  return pattern.CellPixels ? pattern.CellPixels->Stride() * size_t(pattern.CellPixels->Height()) : 0;
}

int64_t Area(const TPrinterBBox& b) { return int64_t(b.Right - b.Left) * int64_t(b.Bottom - b.Top); }

}  // namespace

void TPDFRenderer::ClearPatterns() {
  FPatterns.clear();
  FCellBytes = 0;
  FExternalRendererFillPattern.reset();
  FExternalRendererStrokePattern.reset();
  FUnlistedPattern.reset();
}

// ---------------------------------------------------------------------------
// Lookup

TPattern* TPDFRenderer::FindPattern(const std::string& name) { return LookupPattern(name, false); }

TPattern* TPDFRenderer::LookupPattern(const std::string& name, bool shadingFirst) {
  TPDFDictionary* resources = FRun ? FRun->Resources : nullptr;
  if (!resources || name.empty()) return nullptr;
  const std::string key = NameTokenKey(name);
  auto entryIn = [&](const char* category) -> TPDFObject* {
    TPDFDictionary* d = PDFObjectAs<TPDFDictionary>(Resolve(resources->GetValue(category)));
    return d ? d->GetValue(key) : nullptr;
  };
  TPDFObject* entry = entryIn(shadingFirst ? "Shading" : "Pattern");
  if (!entry) entry = entryIn(shadingFirst ? "Pattern" : "Shading");
  TPDFIndRef* reference = PDFObjectAs<TPDFIndRef>(entry);
  TPDFObject* obj = Resolve(entry);
  TPDFStream* stream = PDFObjectAs<TPDFStream>(obj);
  TPDFDictionary* source = stream ? stream->Dictionary : PDFObjectAs<TPDFDictionary>(obj);
  if (!source) return nullptr;
  for (size_t i = FPatterns.size(); i-- > 0;)
    if (FPatterns[i]->Source == source) return FPatterns[i].get();

  auto pattern = std::make_unique<TPattern>(&FColorConverter);
  pattern->OnLookupObject = [this](TPDFIndRef* ref) { return Resolve(ref); };
  pattern->OnDecryptStream = FOnBeforeStreamRead;
  pattern->OnEncryptStream = FOnAfterStreamRead;
  // A back end that draws patterns from their description gets them whole.
  const bool described = FPainter && FPainter->DrawsPatternsItself();
  if (described) pattern->SetFullModel();
  pattern->Load(source, stream, reference);
  const bool tiling = pattern->Kind == TPattern::kKindTiling;
  if (tiling && described && pattern->PaintType == 2) {
    // Kept by the colour operator that asked for it, with its colour.
    FUnlistedPattern = std::move(pattern);
    return FUnlistedPattern.get();
  }
  // A coloured cell is drawn when it first paints (most paint once, and a
  // fill within one cell paints without it); an uncoloured one when its
  // colour is known.
  if (tiling && stream && pattern->PaintType != 2 && FillsWithCellPixels()) {
    pattern->CellStream = stream;
    pattern->CellReference = reference;
    pattern->CellReleased = true;
  }
  FPatterns.push_back(std::move(pattern));
  return FPatterns.back().get();
}

bool TPDFRenderer::FillsWithCellPixels() const {
  return FPainter && (FPainter->GetBackendMode() == kPainterGDIPlus || FPainter->GetBackendMode() == kPainterCairo);
}

void TPDFRenderer::DrawPatternCell(TPattern& pattern, TPDFStream* stream, TPDFIndRef* reference) {
  if (!FillsWithCellPixels()) return;
  pattern.CellStream = stream;
  pattern.CellReference = reference;
  pattern.CellReleased = false;
  pattern.CellScale = 1.0;
  double scale = 1.0;
  // The box cut to a step each way; the brush leaves the rest of a step
  // empty.
  const double width = std::min(pattern.BBox[2] - pattern.BBox[0], std::fabs(pattern.XStep));
  const double height = std::min(pattern.BBox[3] - pattern.BBox[1], std::fabs(pattern.YStep));
  pattern.CellRecording.reset();
  if (Device().RecordsPatternCells() && RecordPatternCell(pattern, stream, reference, width, height)) return;
  if (RenderPatternCell(stream, reference, pattern.CellPixels, pattern.BBox[0], pattern.BBox[1], width,
                        height, scale, &pattern))
    pattern.CellScale = scale;
  FCellBytes += CellBytes(pattern);
  TrimPatternCells(&pattern);
}

void TPDFRenderer::KeepPatternCell(TPattern* pattern) {
  if (!pattern || !pattern->CellReleased || !pattern->CellStream) return;
  DrawPatternCell(*pattern, pattern->CellStream, pattern->CellReference);
}

void TPDFRenderer::TrimPatternCells(const TPattern* keep) {
  if (FCellBytes <= kCellBudget) return;
  const TPattern* fill = FRun ? FRun->GState.FillPattern : nullptr;
  const TPattern* stroke = FRun ? FRun->GState.StrokePattern : nullptr;
  for (auto& owned : FPatterns) {
    if (FCellBytes <= kCellBudget) return;
    TPattern* p = owned.get();
    const size_t bytes = CellBytes(*p);
    if (p == keep || p == fill || p == stroke || bytes == 0 || !p->CellStream) continue;
    p->CellPixels.reset();
    p->CellReleased = true;
    FCellBytes -= std::min(bytes, FCellBytes);
  }
}

void TPDFRenderer::UsePattern(TRun& run, TPattern* pattern, const std::string& name,
                              const std::string& underlying, bool stroke) {
  if (!pattern || pattern->PatternType != 1) return;
  if (FPainter && FPainter->DrawsPatternsItself()) {
    if (pattern->PaintType == 2) {
      const int n = underlying == "DeviceCMYK" ? 4 : underlying == "DeviceRGB" ? 3 : underlying == "DeviceGray" ? 1 : 0;
      double v[4] = {0, 0, 0, 0};
      for (int i = n; i-- > 0;) v[i] = run.Operands.PopNumber();
      pattern->SetColor(underlying, v, size_t(n));
      if (FUnlistedPattern.get() == pattern) (stroke ? FExternalRendererStrokePattern : FExternalRendererFillPattern) = std::move(FUnlistedPattern);
    }
    RenderPatternTile(*pattern, name);
    return;
  }
  if (pattern->PaintType == 2)
    (stroke ? run.GState.StrokePattern : run.GState.FillPattern) = ColouredVariant(run, *pattern, name, underlying);
}

TPattern* TPDFRenderer::ColouredVariant(TRun& run, TPattern& pattern, const std::string& name,
                                          const std::string& underlying) {
  // The components in the underlying space; a resource name stands for the
  // space it names.
  std::string space = underlying;
  if (space != "DeviceGray" && space != "DeviceRGB" && space != "DeviceCMYK" && !space.empty())
    space = SelectColorSpace(run.Colour, "/" + space);
  const int n = space == "DeviceCMYK" ? 4 : space == "DeviceRGB" ? 3 : space == "DeviceGray" ? 1 : 0;
  uint32_t color = 0;
  std::string deviceSpace = space;
  double v[4] = {0, 0, 0, 0};
  if (n > 0) {
    for (int i = n; i-- > 0;) v[i] = run.Operands.PopNumber();
  } else if (!space.empty() && space != "Pattern") {
    // Another space: its colour operator sets the colour, read back as RGB.
    TPDFGraphicsState saved = run.GState;
    run.GState.FillColorSpace = space;
    SetFillColor(run.Colour);
    color = run.GState.FillRGB;
    run.GState = saved;
    v[0] = (color & 0xFF) / 255.0, v[1] = ((color >> 8) & 0xFF) / 255.0, v[2] = ((color >> 16) & 0xFF) / 255.0;
    deviceSpace = "DeviceRGB";
  }
  auto probe = std::make_unique<TPattern>(&FColorConverter);
  probe->SetColor(deviceSpace.empty() ? "DeviceGray" : deviceSpace, v, 4);
  color = probe->Color;
  for (size_t i = FPatterns.size(); i-- > 0;) {
    TPattern& p = *FPatterns[i];
    if (p.Source == pattern.Source && p.PaintType == 2 && p.Color == color && (CellBytes(p) > 0 || p.CellRecording))
      return &p;
  }
  TPDFStream* stream = nullptr;
  TPDFIndRef* reference = nullptr;
  if (run.Resources && name.size() > 1) {
    if (TPDFDictionary* d = PDFObjectAs<TPDFDictionary>(Resolve(run.Resources->GetValue("Pattern")))) {
      TPDFObject* entry = d->GetValue(NameTokenKey(name));
      stream = PDFObjectAs<TPDFStream>(Resolve(entry));
      reference = PDFObjectAs<TPDFIndRef>(entry);
      if (stream && stream->Dictionary != pattern.Source) stream = nullptr;
    }
  }
  if (!stream) return &pattern;
  auto variant = std::make_unique<TPattern>(&FColorConverter);
  variant->OnLookupObject = pattern.OnLookupObject;
  variant->OnDecryptStream = pattern.OnDecryptStream;
  variant->OnEncryptStream = pattern.OnEncryptStream;
  variant->Load(pattern.Source, stream, reference);
  variant->Color = color;
  variant->ColorSpaceName = deviceSpace;
  DrawPatternCell(*variant, stream, reference);
  FPatterns.push_back(std::move(variant));
  return FPatterns.back().get();
}

void TPDFRenderer::RenderPatternTile(TPattern& pattern, const std::string& name) {
  if (!FPainter || !FPainter->DrawsPatternsItself() || !FRun || !FRun->Resources || name.size() < 2) return;
  if (pattern.PatternType != 1 || pattern.Kind != TPattern::kKindTiling) return;
  TRun& run = *FRun;
  TPDFDictionary* patterns = PDFObjectAs<TPDFDictionary>(Resolve(run.Resources->GetValue("Pattern")));
  TPDFObject* entry = patterns ? patterns->GetValue(NameTokenKey(name)) : nullptr;
  TPDFStream* stream = PDFObjectAs<TPDFStream>(Resolve(entry));
  if (!stream) return;
  TPDFIndRef* reference = PDFObjectAs<TPDFIndRef>(entry);
  TExternalRendererTiles* tiles = FExternalRendererTiles && FExternalRendererTiles->Bound() ? FExternalRendererTiles : nullptr;

  // The device box of the cell through the pattern matrix, moved to 0, 0.
  const double x1 = std::min(pattern.BBox[0], pattern.BBox[2]), x2 = std::max(pattern.BBox[0], pattern.BBox[2]);
  const double y1 = std::min(pattern.BBox[1], pattern.BBox[3]), y2 = std::max(pattern.BBox[1], pattern.BBox[3]);
  TPDFMatrix w = PrependMatrix(pattern.Matrix, FPatternBaseMatrix);
  const TPDFBox bounds = TransformBox(w, {x1, y1, x2, y2});
  w.e -= bounds.X0;
  w.f -= bounds.Y0;
  const double width = std::ceil(bounds.X1 - bounds.X0), height = std::ceil(bounds.Y1 - bounds.Y0);

  // The state is kept on the run's stack while the cell runs.
  SaveGraphicsState(run);
  void* tile = nullptr;
  void* painterHandle = tiles ? tiles->GetPainterHandle() : nullptr;
  struct TAfter {
    TPDFRenderer& R;
    TRun& Run;
    TExternalRendererTiles* Tiles;
    void*& Tile;
    void* Handle;
    ~TAfter() {
      if (Tiles) Tiles->SetPainterHandle(Handle);
      R.RestoreGraphicsState(Run, false);
      if (Tile) Tiles->OvpR_renderer_destroy(Tile);
    }
  } after{*this, run, tiles, tile, painterHandle};

  std::vector<uint8_t> buffer;
  const bool sized = width >= 1 && height >= 1 && width * height <= double(kMaxShadingPixels);
  if (sized && tiles) {
    buffer.assign(size_t(width) * size_t(height) * 4, 0);
    tile = tiles->OvpR_renderer_tile_create(int32_t(width), int32_t(height));
  }
  if (!tile) {
    pattern.PatternType = 0;  // not painted
    return;
  }
  TPDFRecursionGuard guard(*FNesting, stream);
  if (!guard.Entered()) {
    pattern.PatternType = 0;
    return;
  }
  tiles->SetPainterHandle(tile);
  FInheritedState = TPDFGraphicsState{};
  FInheritedState.FillRGB = FInheritedState.StrokeRGB = pattern.Color;
  FInheritedState.FillColorSpace = FInheritedState.StrokeColorSpace = pattern.ColorSpaceName;
  FInheritedState.FillColorText = FInheritedState.StrokeColorText = "0 setgray";
  FUseInheritedState = true;
  FMatrix = w;
  RunContentStream(*run.Canvas, stream, reference, {});
  tiles->OvpR_renderer_tile_copy_buffer(tile, buffer.data());
  pattern.CellBuffer = std::move(buffer);
  pattern.CellWidth = int32_t(width);
  pattern.CellHeight = int32_t(height);
}

// ---------------------------------------------------------------------------
// A fill within one cell

bool TPDFRenderer::PaintTilingInPlace(TRun& run, uint8_t rule) {
  const TPDFGraphicsState& gs = run.GState;
  TPattern* pattern = gs.FillPattern;
  if (!pattern || !FPainter || pattern->Kind != TPattern::kKindTiling || pattern->PatternType != 1 ||
      pattern->PaintType != 1 || !pattern->CellStream || FPainter->GetBackendMode() != kPainterGDIPlus ||
      FPainter->DefersTransparency() || FPainter->DrawsInUserSpace())
    return false;
  // The brush carries the fill's opacity, soft mask and blend mode; content
  // drawn in place would not.
  if (gs.FillAlpha != 1.0 || gs.BlendMode != 0 || gs.SoftMask || gs.SoftMaskActive) return false;
  TPDFRecursionGuard::TState& nesting = *FNesting;
  if (nesting.CellDepth >= kMaxCellDepth) return false;

  // The device box the fill can reach: the path's, cut to the clip and the page.
  double x = 0, y = 0, w = 0, h = 0, cx = 0, cy = 0, cw = 0, ch = 0;
  if (!FPainter->GetPathBounds(x, y, w, h)) return false;
  double x0 = std::max(x, 0.0), y0 = std::max(y, double(DeviceTop()));
  double x1 = std::min(x + w, double(FPixelWidth)), y1 = std::min(y + h, double(DeviceBottom()));
  if (FPainter->GetClipBounds(cx, cy, cw, ch)) {
    x0 = std::max(x0, cx), y0 = std::max(y0, cy);
    x1 = std::min(x1, cx + cw), y1 = std::min(y1, cy + ch);
  }
  if (!std::isfinite(x0 + y0 + x1 + y1)) return false;
  if (!(x1 > x0 && y1 > y0)) {
    // Nothing of the fill can show (a band of the page it does not reach):
    // the path ends as it does below, and no cell is drawn.
    FPainter->SaveState();
    FPainter->SetClip(rule);
    FPainter->EndPath();
    FPainter->RestoreState();
    return true;
  }

  // That box in pattern space, and the cells (their boxes a step apart) it meets.
  const TPDFMatrix toDevice = PrependMatrix(pattern->Matrix, FPatternBaseMatrix);
  TPDFMatrix toPattern;
  if (!InvertMatrix(toDevice, toPattern)) return false;
  const TPDFBox reach = TransformBox(toPattern, {x0, y0, x1, y1});
  const double u0 = reach.X0, v0 = reach.Y0, u1 = reach.X1, v1 = reach.Y1;
  const double bx0 = std::min(pattern->BBox[0], pattern->BBox[2]), bx1 = std::max(pattern->BBox[0], pattern->BBox[2]);
  const double by0 = std::min(pattern->BBox[1], pattern->BBox[3]), by1 = std::max(pattern->BBox[1], pattern->BBox[3]);
  const double sx = std::fabs(pattern->XStep), sy = std::fabs(pattern->YStep);
  if (!(sx > 0) || !(sy > 0) || !std::isfinite(u0 + u1 + v0 + v1)) return false;
  // The one step n, if any, whose box [lo, hi] + n step meets [a, b].
  auto onlyStep = [](double a, double b, double lo, double hi, double step, double& n) {
    const double first = std::floor((a - hi) / step) + 1, last = std::ceil((b - lo) / step) - 1;
    if (first != last || std::fabs(first) > 1e9) return false;
    n = first;
    return true;
  };
  double i = 0, j = 0;
  if (!onlyStep(u0, u1, bx0, bx1, sx, i) || !onlyStep(v0, v1, by0, by1, sy, j)) return false;

  TPDFStream* stream = pattern->CellStream;
  TPDFRecursionGuard guard(nesting, stream);
  if (!guard.Entered()) return false;
  // The path clips the cell's content, drawn in its place and cut to its box.
  TPagePainter& p = *FPainter;
  p.SaveState();
  p.SetClip(rule);
  p.EndPath();
  const TPDFMatrix outerMatrix = FMatrix, outerPatternBase = FPatternBaseMatrix;
  ++nesting.CellDepth;
  struct TLeave {
    TPDFRenderer& R;
    TPagePainter& P;
    int& Depth;
    TPDFMatrix Matrix, PatternBase;
    ~TLeave() {
      --Depth;
      P.RestoreState();
      R.FMatrix = Matrix;
      R.FPatternBaseMatrix = PatternBase;
      P.SetMatrix(Matrix);
    }
  } leave{*this, p, nesting.CellDepth, outerMatrix, outerPatternBase};
  FMatrix = FPatternBaseMatrix = PrependMatrix({1, 0, 0, 1, i * sx, j * sy}, toDevice);
  p.ClipToQuadrilateral({TransformPoint(bx0, by0), TransformPoint(bx1, by0), TransformPoint(bx1, by1),
                         TransformPoint(bx0, by1)});
  FInheritedState = TPDFGraphicsState{};
  FUseInheritedState = true;
  RunContentStream(*run.Canvas, stream, pattern->CellReference, {});
  return true;
}

// ---------------------------------------------------------------------------
// Cells

bool TPDFRenderer::RenderPatternCell(TPDFObject* cell, TPDFIndRef* cellReference,
                                     std::unique_ptr<TBitmap>& out, double x0, double y0, double width,
                                     double height, double& scale, const TPattern* pattern) {
  out.reset();
  scale = 1.0;
  const double dpi = FOptions.DPI == 0 || !std::isfinite(FOptions.DPI) ? 1.0 : FOptions.DPI;
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) ||
      !std::isfinite(x0) || !std::isfinite(y0))
    return false;
  TPDFRecursionGuard::TState& nesting = *FNesting;
  if (nesting.CellDepth >= kMaxCellDepth) return false;
  if (nesting.CellDepth > 0 && ++nesting.NestedCells > kMaxNestedCells) return false;
  // A cell whose content fills with its own pattern draws nothing there.
  TPDFRecursionGuard guard(nesting, cell);
  if (!guard.Entered()) return false;

  // The resolution: the page's, ten times that for a cell under ten pixels
  // a side, and the longer side kept to 3000 pixels.
  double r = dpi;
  if (width * r / 72 < 10 && height * r / 72 < 10) r = dpi * 10;
  double rw = r, rh = r;
  if (width * r / 72 > 3000) rw = 3000 / (width * r / 72) * dpi;
  if (height * r / 72 > 3000) rh = 3000 / (height * r / 72) * dpi;
  double cellDPI = std::min(rw, rh);
  // On a page, a cell much larger than the page (steps far apart) is kept to
  // four times the page's pixels, and at least 2 million: only a page's
  // worth of it can show, and each pixel is drawn, flushed and combined twice.
  if (FPixelWidth > 0 && FPixelHeight > 0) {
    const double pagePixels = std::max(4.0 * double(FPixelWidth) * double(FPixelHeight), 2e6);
    const double cellPixels = (width * cellDPI / 72) * (height * cellDPI / 72);
    if (cellPixels > pagePixels) cellDPI *= std::sqrt(pagePixels / cellPixels);
  }
  // A cell the pattern matrix shrinks on the page (a huge box in tiny units)
  // is drawn at most four times finer than the page shows it, ten times for
  // a cell under ten device pixels a side: the brush averages it down to its
  // device size anyway, and drawing it in pattern units could take millions
  // of pixels for a cell a few pixels wide.
  if (pattern) {
    const TPDFMatrix toDevice = PrependMatrix(pattern->Matrix, FPatternBaseMatrix);
    const double kx = std::hypot(toDevice.a, toDevice.b), ky = std::hypot(toDevice.c, toDevice.d);
    const double deviceW = width * kx, deviceH = height * ky;
    const double oversample = deviceW < 10 && deviceH < 10 ? 10 : 4;
    // Device pixels per unit, kept to at least 16 pixels along the longer side.
    const double perUnit = std::max(oversample * std::max(kx, ky), 16 / std::max(width, height));
    const double cap = perUnit * 72;
    if (std::isfinite(cap) && cap > 0 && cap < cellDPI) cellDPI = cap;
  }
  if (!(cellDPI > 0) || !std::isfinite(cellDPI)) return false;
  scale = dpi / cellDPI;

  // The content is drawn once on white and once on black: where the two
  // differ, what lies under the cell shows through.
  std::unique_ptr<TBitmap> drawn[2];
  for (int pass = 0; pass < 2; ++pass) {
    TPDFRenderer child(FFontCollection);
    SetUpCellRenderer(child, Device().MakePixelCellDevice(), cellDPI);
    child.FCellBackground = pass == 0 ? 0xFFFFFF : 0;
    ++nesting.CellDepth;
    struct TLeave {
      int& Depth;
      ~TLeave() { --Depth; }
    } leave{nesting.CellDepth};
    child.RenderCell(cell, cellReference, x0, y0, width, height, pattern);
    FICCCache = std::move(child.FICCCache);
    FICCCacheObjectNumber = child.FICCCacheObjectNumber;
    if (child.FTargetBitmap->Empty()) return false;
    drawn[pass] = std::move(child.FTargetBitmap);
  }
  const TBitmap& white = *drawn[0];
  TBitmap& black = *drawn[1];
  if (white.PixelFormat() != TPixelFormat::pf32bit || black.PixelFormat() != TPixelFormat::pf32bit ||
      white.Width() != black.Width() || white.Height() != black.Height())
    return false;
  // The cell with its alpha takes the place of the pass on black.
  const int cellWidth = white.Width(), cellHeight = white.Height();
  for (int y = 0; y < cellHeight; ++y) {
    const uint8_t* w = white.ScanLine(y);
    uint8_t* b = black.ScanLine(y);
    for (int x = 0; x < cellWidth; ++x, w += 4, b += 4) {
      // Most of a cell is opaque (the same over both) or empty (white over
      // white, black over black): those pixels need no division. A pixel
      // read as one word holds blue in its low byte, alpha in its high one.
      uint32_t wp, bp;
      std::memcpy(&wp, w, 4);
      std::memcpy(&bp, b, 4);
      if (((wp ^ bp) & 0xFFFFFFu) == 0) {
        b[3] = 255;
        continue;
      }
      if ((wp & 0xFFFFFFu) == 0xFFFFFFu && (bp & 0xFFFFFFu) == 0) {
        b[3] = 0;
        continue;
      }
      // Over black a colour c with alpha a gives a c; over white a c + 255 (1 - a).
      const int a = 255 - std::clamp((int(w[0]) - b[0] + int(w[1]) - b[1] + int(w[2]) - b[2]) / 3, 0, 255);
      b[3] = uint8_t(a);
      for (int c = 0; c < 3; ++c) b[c] = a == 0 ? 0 : uint8_t(std::min(255, (b[c] * 255 + a / 2) / a));
    }
  }
  drawn[0].reset();
  out = std::move(drawn[1]);
  return true;
}

void TPDFRenderer::SetUpCellRenderer(TPDFRenderer& child, std::unique_ptr<TOutputDevice> device, double dpi) {
  child.FOptions.Settings = FOptions.Settings;
  child.FOnResolve = FOnResolve;
  child.FOnBeforeStreamRead = FOnBeforeStreamRead;
  child.FOnAfterStreamRead = FOnAfterStreamRead;
  child.UseDevice(std::move(device));
  child.FOptions.Page = FOptions.Page;
  child.FOptions.DPI = dpi;
  child.FNesting = FNesting;
  // The cell's pictures share the page's last ICC profile, both ways.
  child.FICCCache = FICCCache;
  child.FICCCacheObjectNumber = FICCCacheObjectNumber;
}

bool TPDFRenderer::RecordPatternCell(TPattern& pattern, TPDFObject* cell, TPDFIndRef* cellReference, double width,
                                     double height) {
  // Recording units: device pixels of the pattern's larger scale, so that
  // what the cell holds as pixels (pictures, shadings) has the page's
  // resolution.
  // cairo keeps a recording's extent in whole units: each step is a whole
  // number of them, and at least enough for a small cell's detail (as a
  // small cell is drawn finer on bitmaps).
  const TPDFMatrix toDevice = PrependMatrix(pattern.Matrix, FPatternBaseMatrix);
  const double deviceScale = std::max(std::hypot(toDevice.a, toDevice.b), std::hypot(toDevice.c, toDevice.d));
  const double stepX = std::fabs(pattern.XStep), stepY = std::fabs(pattern.YStep);
  constexpr double kLeastPeriod = 64;
  const double periodX = std::max(std::round(stepX * deviceScale), kLeastPeriod);
  const double periodY = std::max(std::round(stepY * deviceScale), kLeastPeriod);
  // A step far larger than any page (readers of the SVG draw a pattern's
  // tile whole, and refuse one that large), or no step at all, is drawn as
  // pixels.
  constexpr double kMostPeriod = 1 << 15;
  if (!std::isfinite(deviceScale) || !(stepX > 0) || !(stepY > 0) || !(width > 0) || !(height > 0) ||
      !(periodX < kMostPeriod) || !(periodY < kMostPeriod) || !std::isfinite(pattern.BBox[0] + pattern.BBox[1]))
    return false;
  const double scaleX = periodX / stepX, scaleY = periodY / stepY;
  TPDFRecursionGuard::TState& nesting = *FNesting;
  if (nesting.CellDepth >= kMaxCellDepth) return false;
  if (nesting.CellDepth > 0 && ++nesting.NestedCells > kMaxNestedCells) return false;
  TPDFRecursionGuard guard(nesting, cell);
  if (!guard.Entered()) return false;

  // The cell is recorded on a surface the device gives.
  std::unique_ptr<TOutputDevice> cellDevice = Device().MakeRecordedCellDevice(periodX, periodY);
  if (!cellDevice) return false;
  std::shared_ptr<cairo_surface_t> recording = cellDevice->CellRecording();
  const double cellDpi = 72 * std::max(scaleX, scaleY);
  const TPainterStart start = cellDevice->CellPainterStart(cellDpi);
  TPDFRenderer child(FFontCollection);
  SetUpCellRenderer(child, std::move(cellDevice), cellDpi);
  child.FPixelWidth = int32_t(std::ceil(periodX));
  child.FPixelHeight = int32_t(std::ceil(periodY));
  ++nesting.CellDepth;
  {
    struct TLeave {
      int& Depth;
      std::unique_ptr<TPagePainter>& Painter;
      ~TLeave() {
        Painter.reset();
        --Depth;
      }
    } leave{nesting.CellDepth, child.FPainter};
    child.StartPainter(height, start);
    if (child.FPainter->GetBackendMode() != kPainterCairo) return false;
    // The cell's top left corner at the origin, y down.
    const double x0 = pattern.BBox[0], y0 = pattern.BBox[1];
    const TPDFMatrix base = PrependMatrix({1, 0, 0, 1, -x0, -y0}, {scaleX, 0, 0, -scaleY, 0, height * scaleY});
    child.DrawCellCopies(cell, cellReference, base, x0, y0, width, height, &pattern);
  }
  FICCCache = std::move(child.FICCCache);
  FICCCacheObjectNumber = child.FICCCacheObjectNumber;
  pattern.CellPixels.reset();
  pattern.CellRecording = std::move(recording);
  pattern.CellRecordingMatrix = {1 / scaleX, 0, 0, -1 / scaleY, pattern.BBox[0], pattern.BBox[1] + height};
  return true;
}

void TPDFRenderer::RenderCell(TPDFObject* object, TPDFIndRef* reference, double x0, double y0,
                              double width, double height, const TPattern* pattern) {
  FUseInheritedState = false;
  if (FFontCollection) FFontCollection->TextExtraction = Device().CapturesText();
  if (FOptions.DPI == 0 || !std::isfinite(FOptions.DPI)) FOptions.DPI = 1.0;
  FMatrix = TPDFMatrix::Identity();
  const int32_t w = SizePageSide(width, FOptions.DPI), h = SizePageSide(height, FOptions.DPI);
  FPixelWidth = w;
  FPixelHeight = h;
  // At 32 bits the drawing library works on the cell's own memory: a 24-bit
  // cell would be expanded to a working copy and packed back on every flush.
  if (w <= 0 || h <= 0 || !FTargetBitmap->SetPixelFormat(TPixelFormat::pf32bit) ||
      !FTargetBitmap->SetSize(w, h)) {
    FTargetBitmap->SetSize(0, 0);
    return;
  }
  FTargetBitmap->Fill(FCellBackground);
  TBitmapLock bitmapLock(*FTargetBitmap);
  TCanvas canvas(*FTargetBitmap);
  TCanvasLock canvasLock(canvas);
  const TPDFMatrix base =
      PrependMatrix({1, 0, 0, 1, -x0, -y0}, {double(w) / width, 0, 0, -double(h) / height, 0, double(h)});
  StartPainter(height, CanvasStart(canvas));
  TPainterRelease release{*this};
  DrawCellCopies(object, reference, base, x0, y0, width, height, pattern);
}

void TPDFRenderer::DrawCellCopies(TPDFObject* object, TPDFIndRef* reference, const TPDFMatrix& base, double x0,
                                  double y0, double width, double height, const TPattern* pattern) {
  // Copies one step apart cover the cell where the box is wider than a step;
  // each is cut to its box.
  int ilo = 0, ihi = 0, jlo = 0, jhi = 0;
  double sx = 0, sy = 0;
  if (pattern) {
    sx = std::fabs(pattern->XStep), sy = std::fabs(pattern->YStep);
    auto range = [](double lo, double hi, double cellLo, double cellHi, double step, int& a, int& b) {
      a = b = 0;
      if (!(step > 0)) return;
      a = int(std::clamp(std::floor((cellLo - hi) / step) + 1, -double(kMaxCellCopies), 0.0));
      b = int(std::clamp(std::ceil((cellHi - lo) / step) - 1, 0.0, double(kMaxCellCopies)));
    };
    range(pattern->BBox[0], pattern->BBox[2], x0, x0 + width, sx, ilo, ihi);
    range(pattern->BBox[1], pattern->BBox[3], y0, y0 + height, sy, jlo, jhi);
    if ((ihi - ilo + 1) * (jhi - jlo + 1) > kMaxCellCopiesInAll) ilo = ihi = jlo = jhi = 0;
  }
  const bool uncoloured = pattern && pattern->PaintType == 2;
  for (int j = jlo; j <= jhi; ++j) {
    for (int i = ilo; i <= ihi; ++i) {
      FMatrix = PrependMatrix({1, 0, 0, 1, i * sx, j * sy}, base);
      FPageMatrix = FPatternBaseMatrix = FMatrix;
      if (pattern) {
        FPainter->SaveState();
        FPainter->ClipToQuadrilateral({TransformPoint(pattern->BBox[0], pattern->BBox[1]),
                                       TransformPoint(pattern->BBox[2], pattern->BBox[1]),
                                       TransformPoint(pattern->BBox[2], pattern->BBox[3]),
                                       TransformPoint(pattern->BBox[0], pattern->BBox[3])});
      }
      if (uncoloured) {
        // Uncoloured content paints in the pattern's colour, whatever
        // colours it sets itself.
        FInheritedState = TPDFGraphicsState{};
        FInheritedState.FillRGB = FInheritedState.StrokeRGB = pattern->Color;
        FUseInheritedState = true;
        FStartUncoloured = true;
      }
      RunContentStream(*FPainter, object, reference, {});
      if (pattern) FPainter->RestoreState();
    }
  }
}

// ---------------------------------------------------------------------------
// sh

void TPDFRenderer::PaintShading(TRun& run, const std::string& name) {
  TPattern* pattern = LookupPattern(name, true);
  if (!pattern || !FPainter || !run.ContentVisible) return;
  TPagePainter& p = *FPainter;
  if (p.DefersTransparency()) {
    // A shading is never simple: the page it may cover is left to the
    // second pass.
    if (!IsInPrinterBox(0, 0, FPixelWidth, FPixelHeight)) AddPrinterBox(0, 0, FPixelWidth, FPixelHeight);
    return;
  }
  // The shading is painted in user space at the moment of sh, through the
  // graphics state's soft mask like any fill; the current colours stay as they
  // were.
  p.SetSoftMask(run.GState.SoftMask);
  p.SetBlendMode(run.GState.BlendMode);
  p.SetFillAlpha(run.GState.FillAlpha);
  p.SetBlendMode(run.GState.BlendMode);
  p.SetMatrix(FMatrix);
  p.SetFillPattern(pattern);
  p.FillShading();
  p.SetFillColor(run.GState.FillRGB);
}

// ---------------------------------------------------------------------------
// Printer boxes

bool TPDFRenderer::NormalisePrinterBox(double& x1, double& y1, double& x2, double& y2) const {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x2 - x1 > 0 && y2 - y1 > 0) {
    x1 = std::floor(x1);
    y1 = std::floor(y1);
    x2 = std::ceil(x2);
    y2 = std::ceil(y2);
  }
  if (!(x2 - x1 > 0 && y2 - y1 > 0 && x2 >= 0)) return false;
  x2 = std::min(x2, double(FPixelWidth));
  x1 = std::max(x1, 0.0);
  if (x1 > FPixelWidth) return false;
  y1 = std::max(y1, 0.0);
  if (y1 > FPixelHeight || y2 < 0) return false;
  y2 = std::min(y2, double(FPixelHeight));
  return x2 - x1 > 0 && y2 - y1 > 0;
}

bool TPDFRenderer::IsInPrinterBox(double x1, double y1, double x2, double y2) const {
  if (!NormalisePrinterBox(x1, y1, x2, y2)) return true;
  for (const TPrinterBBox& b : FPrinterBoxes)
    if (b.Left <= x1 && b.Top <= y1 && b.Right >= x2 && b.Bottom >= y2) return true;
  return false;
}

void TPDFRenderer::AddPrinterBox(double x1, double y1, double x2, double y2) {
  InsertPrinterBox(x1, y1, x2, y2);
  MergePrinterBoxes();
}

void TPDFRenderer::InsertPrinterBox(double x1, double y1, double x2, double y2) {
  if (!NormalisePrinterBox(x1, y1, x2, y2)) return;
  const TPrinterBBox n{int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2)};
  TPrinterBBoxArray list{n};
  for (const TPrinterBBox& b : FPrinterBoxes) {
    const TPrinterBBox i{std::max(n.Left, b.Left), std::max(n.Top, b.Top), std::min(n.Right, b.Right),
                         std::min(n.Bottom, b.Bottom)};
    if (i.Bottom - i.Top <= 0 || i.Right - i.Left <= 0) {
      list.push_back(b);
      continue;
    }
    // The parts of b outside n.
    if (b.Top < i.Top && i.Top - 1 - b.Top > 0) list.push_back({b.Left, b.Top, b.Right, i.Top - 1});
    if (b.Left < i.Left && i.Left - 1 - b.Left > 0) list.push_back({b.Left, i.Top, i.Left - 1, i.Bottom});
    if (b.Right > i.Right && b.Right - i.Right - 1 > 0) list.push_back({i.Right + 1, i.Top, b.Right, i.Bottom});
    if (b.Bottom > i.Bottom && b.Bottom - i.Bottom - 1 > 0) list.push_back({b.Left, i.Bottom + 1, b.Right, b.Bottom});
  }
  FPrinterBoxes = std::move(list);
}

void TPDFRenderer::MergePrinterBoxes() {
  const size_t n = FPrinterBoxes.size();
  bool merged = true;
  for (size_t pass = 0; pass < n * n && merged; ++pass) {
    merged = false;
    for (size_t a = FPrinterBoxes.size(); a-- > 1 && !merged;) {
      for (size_t j = a; j-- > 0 && !merged;) {
        const TPrinterBBox& A = FPrinterBoxes[a];
        const TPrinterBBox& J = FPrinterBoxes[j];
        const TPrinterBBox u{std::min(A.Left, J.Left), std::min(A.Top, J.Top), std::max(A.Right, J.Right),
                             std::max(A.Bottom, J.Bottom)};
        const int64_t area = Area(u);
        if (area <= 0 || double(Area(A) + Area(J)) / double(area) <= 0.8) continue;
        DeletePrinterBox(a);
        DeletePrinterBox(j);
        InsertPrinterBox(u.Left, u.Top, u.Right, u.Bottom);
        merged = true;
      }
    }
  }
}

void TPDFRenderer::DeletePrinterBox(size_t index) {
  if (index < FPrinterBoxes.size()) FPrinterBoxes.erase(FPrinterBoxes.begin() + std::ptrdiff_t(index));
}
