// SPDX-License-Identifier: Apache-2.0
// Soft masks of the graphics state on bitmap pages. The mask's group is drawn
// into a bitmap of its own at the page's resolution (over its backdrop colour
// for a luminosity mask; over white and over black for an alpha mask, whose
// coverage is what differs between the two), turned into one byte of
// coverage per pixel through the transfer function, and handed to the
// painter, which composites everything painted while the mask is in force
// through it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Objects.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "render/ExternalRendererBinding.h"
#include "render/Painter.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"
#include "render/SoftMask.h"

namespace {

// Masks kept per page for reuse: the same mask set again under the same
// matrix (one per text line or tile, in some files) is drawn once.
constexpr size_t kMaskCacheEntries = 8;

std::string_view NameValue(const TPDFObject* obj) {
  const TPDFName* n = PDFObjectAs<TPDFName>(obj);
  return n ? n->GetValue() : std::string_view();
}

bool FiniteNumbers(TPDFRenderer& r, TPDFObject* obj, size_t count, double* out) {
  const TPDFArray* array = PDFObjectAs<TPDFArray>(r.Resolve(obj));
  if (!array || array->GetCount() != int32_t(count)) return false;
  for (size_t i = 0; i < count; ++i) {
    const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(r.Resolve(array->GetItem(int32_t(i))));
    if (!n || !std::isfinite(n->GetValue())) return false;
    out[i] = n->GetValue();
  }
  return true;
}

}  // namespace

std::string TPDFRenderer::GroupColorSpace(TPDFDictionary* group) {
  if (!group) return "DeviceRGB";
  TPDFObject* cs = Resolve(group->GetValue("CS"));
  if (const TPDFName* n = PDFObjectAs<TPDFName>(cs)) return std::string(n->GetValue());
  if (const TPDFArray* a = PDFObjectAs<TPDFArray>(cs)) {
    if (NameValue(Resolve(a->GetItem(0))) == "ICCBased") {
      if (const TPDFStream* profile = PDFObjectAs<TPDFStream>(Resolve(a->GetItem(1)))) {
        const std::string_view alternate = NameValue(Resolve(profile->Dictionary->GetValue("Alternate")));
        if (!alternate.empty()) return std::string(alternate);
        switch (profile->Dictionary->GetInteger("N", 3)) {
          case 1: return "DeviceGray";
          case 4: return "DeviceCMYK";
          default: return "DeviceRGB";
        }
      }
    }
  }
  return "DeviceRGB";
}

uint32_t TPDFRenderer::SoftMaskBackdrop(const TSoftMaskGroup& mask, const std::string& space) {
  const int32_t n = mask.GetBackdropCount();
  auto unit = [&](int32_t i) { return std::clamp(mask.GetBackdropComponent(i), 0.0, 1.0); };
  if (space == "DeviceRGB" && n >= 3) {
    TPDFRGBValue rgb{unit(0), unit(1), unit(2)};
    return FColorConverter.RGBToColor(rgb);
  }
  if (space == "DeviceCMYK" && n >= 4) {
    TPDFRGBValue rgb;
    FColorConverter.CMYKToRGB(TPDFCMYKValue{unit(0), unit(1), unit(2), unit(3)}, rgb);
    return FColorConverter.RGBToColor(rgb);
  }
  if (space == "DeviceGray" && n >= 1) return uint32_t(PDFRound(unit(0) * 255)) * 65793u;
  return 0;
}

std::shared_ptr<const TPDFMaskImage> TPDFRenderer::DrawSoftMask(TRun& run, TSoftMaskGroup& mask) {
  if (!mask.Source || !FPainter || FPixelWidth <= 0 || FPixelHeight <= 0) return nullptr;
  TPDFObject* groupObject = mask.Source->GetValue("G");
  TPDFIndRef* reference = PDFObjectAs<TPDFIndRef>(groupObject);
  TPDFStream* group = PDFObjectAs<TPDFStream>(Resolve(groupObject));
  if (!group) return nullptr;
  TPDFDictionary* dict = group->Dictionary;
  if (NameValue(Resolve(dict->GetValue("Subtype"))) != "Form") return nullptr;
  if (!IsOptionalContentVisible(dict->GetValue("OC"))) return nullptr;

  TPDFMatrix matrix = TPDFMatrix::Identity();
  double m[6];
  if (FiniteNumbers(*this, dict->GetValue("Matrix"), 6, m)) matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
  TPDFMatrix device;
  ConcatMatrix(device, matrix, FMatrix);

  for (const TMaskCacheEntry& e : FMaskCache)
    if (e.Source == mask.Source && e.Device == device) return e.Mask;

  // Luminosity masks show their backdrop's luminosity outside the group, so
  // they cover the page; otherwise only the group's box is drawn.
  const uint32_t backdrop = mask.MaskKind == 1
      ? SoftMaskBackdrop(mask, GroupColorSpace(PDFObjectAs<TPDFDictionary>(Resolve(dict->GetValue("Group")))))
      : 0;
  auto luminosity = [](uint32_t r, uint32_t g, uint32_t b) { return (r * 77 + g * 151 + b * 28 + 128) >> 8; };
  uint8_t level[256];
  for (int v = 0; v < 256; ++v) {
    const double t = std::clamp(mask.ApplyTransfer({v / 255.0}), 0.0, 1.0);
    level[v] = uint8_t(PDFRound(std::isfinite(t) ? t * 255 : 0));
  }
  const uint8_t outside =
      mask.MaskKind == 1 ? level[luminosity(backdrop & 0xFF, (backdrop >> 8) & 0xFF, backdrop >> 16)] : level[0];

  double box[4];
  const bool hasBox = FiniteNumbers(*this, dict->GetValue("BBox"), 4, box);
  int32_t x0 = 0, y0 = DeviceTop(), x1 = FPixelWidth, y1 = DeviceBottom();
  if (hasBox && outside == 0) {
    const TPDFBox drawn = TransformBox(device, {box[0], box[1], box[2], box[3]});
    if (!IsFiniteBox(drawn)) return nullptr;
    x0 = int32_t(std::clamp(std::floor(drawn.X0), 0.0, double(FPixelWidth)));
    y0 = int32_t(std::clamp(std::floor(drawn.Y0), double(DeviceTop()), double(DeviceBottom())));
    x1 = int32_t(std::clamp(std::ceil(drawn.X1), 0.0, double(FPixelWidth)));
    y1 = int32_t(std::clamp(std::ceil(drawn.Y1), double(DeviceTop()), double(DeviceBottom())));
  }
  auto result = std::make_shared<TPDFMaskImage>();
  result->X = x0, result->Y = y0;
  result->Width = std::max(0, x1 - x0), result->Height = std::max(0, y1 - y0);

  TPDFRecursionGuard guard(*FNesting, group);
  if (result->Width > 0 && result->Height > 0 && guard.Entered()) {
    const int32_t w = result->Width, h = result->Height;
    // The group in the bitmap's pixels: the device matrix moved to the
    // rectangle's corner.
    TPDFMatrix shifted;
    ConcatMatrix(shifted, device, {1, 0, 0, 1, -double(x0), -double(y0)});
    // 32-bit rows are the drawing surface's own memory: nothing is copied
    // into a working surface and back.
    // A bitmap drawn before is drawn over again (the background covers it).
    auto draw = [&](uint32_t background, TBitmap& bitmap) {
      if (bitmap.Width() != w || bitmap.Height() != h || bitmap.PixelFormat() != TPixelFormat::pf32bit)
        bitmap = TBitmap(w, h, TPixelFormat::pf32bit);
      if (bitmap.Width() != w || bitmap.Height() != h) return false;
      TCanvas canvas(bitmap);
      TCanvasLock lock(canvas);
      canvas.Brush.Color = background;
      canvas.Brush.Style = TBrushStyle::bsSolid;
      canvas.FillRect(TRect{0, 0, w, h});
      auto painter = std::make_unique<TPagePainter>();
      painter->SetPageHeight(FPainter->GetPageHeight());
      painter->Start(TGdiPlusStart{canvas, FOptions.Settings});
      if (painter->GetBackendMode() != kPainterGDIPlus) return false;
      std::swap(FPainter, painter);
      const TPDFMatrix saved = FMatrix;
      TPDFDictionary* const parentResources = FParentResources;
      struct TBack {
        TPDFRenderer& R;
        std::unique_ptr<TPagePainter>& Painter;
        TPDFMatrix Saved;
        TPDFDictionary* Parent;
        bool InKnockout;
        ~TBack() {
          std::swap(R.FPainter, Painter);
          R.FMatrix = Saved;
          R.FParentResources = Parent;
          R.FUseInheritedState = false;
          R.FInKnockoutLayer = InKnockout;
        }
      } back{*this, painter, saved, parentResources, FInKnockoutLayer};
      FInKnockoutLayer = false;  // the mask's own painter has no layer yet
      FMatrix = shifted;
      if (hasBox)
        FPainter->ClipToQuadrilateral({TransformPoint(box[0], box[1]), TransformPoint(box[0], box[3]),
                                       TransformPoint(box[2], box[3]), TransformPoint(box[2], box[1])});
      // The group starts from the default graphics state.
      FUseInheritedState = false;
      FParentResources = run.Resources;
      RunContentStream(*FPainter, group, reference, {});
      return true;
    };
    const size_t pixels = size_t(w) * size_t(h);
    TBitmap drawn;
    if (mask.MaskKind == 1) {
      if (!draw(backdrop, drawn)) return nullptr;
      result->Alpha.resize(pixels);
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* px = drawn.ScanLine(y);  // blue, green, red, unused
        uint8_t* out = &result->Alpha[size_t(y) * size_t(w)];
        for (int32_t x = 0; x < w; ++x, px += 4) out[x] = level[luminosity(px[2], px[1], px[0])];
      }
    } else {
      // An alpha mask's coverage is how far the group over white and over
      // black lie apart: 255 - (sum of white's channels - sum of black's) / 3,
      // through the transfer, for each difference of the sums. The sums over
      // white wait in the mask's own bytes, two a pixel, while the group is
      // drawn over black in the same bitmap: one page-sized bitmap is held,
      // not two.
      if (!draw(0xFFFFFF, drawn)) return nullptr;
      std::vector<uint8_t>& alpha = result->Alpha;
      alpha.resize(2 * pixels);
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* __restrict px = drawn.ScanLine(y);
        uint8_t* __restrict sums = &alpha[2 * size_t(y) * size_t(w)];
        for (int32_t x = 0; x < w; ++x) {
          const uint16_t sum = uint16_t(px[4 * x] + px[4 * x + 1] + px[4 * x + 2]);
          std::memcpy(sums + 2 * x, &sum, 2);
        }
      }
      if (!draw(0, drawn)) return nullptr;
      uint8_t byDifference[2 * 765 + 1];
      for (int d = -765; d <= 765; ++d) byDifference[d + 765] = level[std::clamp(255 - d / 3, 0, 255)];
      // Row y's coverage goes to the bytes where the sums of the rows above
      // half of it lay, already read; its own sums are copied aside first
      // (row 0's coverage lies over them).
      std::vector<uint8_t> rowSums(2 * size_t(w));
      for (int32_t y = 0; y < h; ++y) {
        std::memcpy(rowSums.data(), &alpha[2 * size_t(y) * size_t(w)], rowSums.size());
        const uint8_t* __restrict white = rowSums.data();
        const uint8_t* __restrict k = drawn.ScanLine(y);
        uint8_t* __restrict out = &alpha[size_t(y) * size_t(w)];
        for (int32_t x = 0; x < w; ++x) {
          uint16_t sum;
          std::memcpy(&sum, white + 2 * x, 2);
          out[x] = byDifference[int(sum) - k[4 * x] - k[4 * x + 1] - k[4 * x + 2] + 765];
        }
      }
      drawn = TBitmap();
      alpha.resize(pixels);
      alpha.shrink_to_fit();
    }
  } else if (result->Width > 0 && result->Height > 0) {
    result->Alpha.assign(size_t(result->Width) * size_t(result->Height), outside);
  }
  if (FMaskCache.size() >= kMaskCacheEntries) FMaskCache.erase(FMaskCache.begin());
  FMaskCache.push_back({mask.Source, device, result});
  return result;
}

void TPDFRenderer::ApplySoftMaskGroup(TRun& run, TSoftMaskGroup& mask) {
  TPagePainter* p = FPainter.get();
  TExternalRenderer* o = p ? p->GetExternalRenderer() : nullptr;
  if (!run.ContentVisible || !o || !p->DrawsTransparencyGroups() || !o->HasGroupEntries() ||
      !mask.Source)
    return;
  TPDFObject* groupObject = mask.Source->GetValue("G");
  TPDFIndRef* reference = PDFObjectAs<TPDFIndRef>(groupObject);
  TPDFStream* group = PDFObjectAs<TPDFStream>(Resolve(groupObject));
  if (!group) return;
  TPDFDictionary* dict = group->Dictionary;
  if (!IsOptionalContentVisible(dict->GetValue("OC"))) return;
  double box[4];
  const bool hasBox = FiniteNumbers(*this, dict->GetValue("BBox"), 4, box);
  TPDFDictionary* attributes = PDFObjectAs<TPDFDictionary>(Resolve(dict->GetValue("Group")));
  const std::string space = GroupColorSpace(attributes);
  const bool transparent = attributes && NameValue(Resolve(attributes->GetValue("S"))) == "Transparency";
  const TPDFBoolean* k = attributes ? PDFObjectAs<TPDFBoolean>(Resolve(attributes->GetValue("K"))) : nullptr;
  const bool knockout = k && k->GetValue();
  if (NameValue(Resolve(dict->GetValue("Subtype"))) != "Form") return;

  TPDFRecursionGuard guard(*FNesting, group);
  if (!guard.Entered()) return;
  double m[6];
  if (FiniteNumbers(*this, dict->GetValue("Matrix"), 6, m)) {
    ConcatMatrix(FMatrix, TPDFMatrix{m[0], m[1], m[2], m[3], m[4], m[5]}, FMatrix);
    p->SetMatrix(FMatrix);
  }
  FParentResources = run.Resources;
  SaveGraphicsState(run);
  struct TRestore {
    TPDFRenderer& R;
    TRun& Run;
    ~TRestore() { R.RestoreGraphicsState(Run, true); }
  } restore{*this, run};
  if (hasBox) {
    TPDFGenericCanvas& canvas = *run.Canvas;
    run.PathBegun = true;
    canvas.BeginPath();
    canvas.MoveTo(box[0], box[1]);
    canvas.LineTo(box[0], box[3]);
    canvas.LineTo(box[2], box[3]);
    canvas.LineTo(box[2], box[1]);
    canvas.ClosePath();
    p->SetClip(1);
    p->EndPath();
    run.PathBegun = false;
  }
  void* const renderer = p->GetExternalRendererHandle();
  if (!o->OvpR_has_clip(renderer)) return;
  const uint32_t backdrop = SoftMaskBackdrop(mask, space);
  const TPDFMatrix saved = FMatrix;
  void* layer = o->OvpR_renderer_group_create(renderer, transparent, knockout, 1);
  if (!layer) {
    FMatrix = saved;
    return;
  }
  struct TLayer {
    TPDFRenderer& R;
    TExternalRenderer& O;
    void* Layer;
    void* Renderer;
    TPDFMatrix Saved;
    ~TLayer() {
      O.OvpR_renderer_destroy(Layer);
      R.FPainter->SetExternalRendererHandle(Renderer);
      R.FMatrix = Saved;
    }
  } back{*this, *o, layer, renderer, saved};
  o->OvpR_renderer_clear_softmask(layer);
  if (mask.MaskKind == 1)
    o->OvpR_renderer_clear_surface(layer, (backdrop & 0xFF) / 255.0, ((backdrop >> 8) & 0xFF) / 255.0,
                                   ((backdrop >> 16) & 0xFF) / 255.0, 1.0);
  p->SetExternalRendererHandle(layer);
  // The group starts from the default graphics state.
  FUseInheritedState = false;
  RunContentStream(*run.Canvas, group, reference, {});
  o->OvpR_renderer_set_softmask(layer, mask.MaskKind, ExternalRendererSoftMaskTransfer, &mask);
}
