// SPDX-License-Identifier: Apache-2.0
// Image XObjects: the decoder per image, the cache of decoded images, the
// painting of an image and its record in the image-listing mode.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Objects.h"
#include "images/ImageDecoder.h"
#include "images/InlineImage.h"
#include "images/Type3GlyphImage.h"
#include "platform/PlatformMemory.h"
#include "render/Painter.h"
#include "render/Renderer.h"
#include "render/RendererRun.h"

namespace {

// A picture with an /SMask of its own: that mask, not the soft mask of the
// graphics state, is the one it is painted through. (Alpha that a JPEG 2000
// picture carries in its data leaves the state's mask in force.)
bool HasOwnSoftMask(const TPDFImageDecoder& decoder) {
  return decoder.MaskKind == 3 && decoder.SMaskInData == 0;
}

}  // namespace

void TPDFRenderer::ClearColorSpaces() {
  FColorSpaces.ClearColorSpaces();
  ClearPatterns();
  FImageCache.clear();
  FImageCacheBytes = 0;
}

void TPDFRenderer::ReleasePageCaches() {
  FImageCache.clear();
  FImageCacheBytes = 0;
  FMaskCache.clear();
  FKeptContent.clear();
  FKeptContentBytes = FKeptContentLimit = 0;
  ClearPatterns();
  PlatformReleaseKeptArenaBlocks();
}

void TPDFRenderer::TrimImageCache() {
  uint64_t total = 0;
  for (const TPDFImageCacheEntry& e : FImageCache)
    total += uint64_t(std::max<int64_t>(e.Decoder ? e.Decoder->GetDataSize() : 0, 0));
  FImageCacheBytes = total;
  if (FImageCacheBytes > kImageCacheBytes || FImageCache.size() > kImageCacheEntries) {
    FImageCache.clear();
    FImageCacheBytes = 0;
  }
}

void TPDFRenderer::DoImageXObject(TRun& run, TPDFStream* stream, TPDFIndRef* reference) {
  if (Device().CapturesText() || !stream) return;
  const int64_t key =
      reference ? int64_t(reference->TargetNumber) * (int64_t(1) << 32) + int64_t(reference->TargetGeneration)
                : 0;
  TPDFImageDecoder* decoder = nullptr;
  // A picture decoded smaller for an earlier drawing is decoded again when
  // this one needs more of it.
  const TPDFPoint ul = TransformPoint(0, 1), ur = TransformPoint(1, 1), ll = TransformPoint(0, 0);
  const bool smaller = DecodesPicturesSmaller();
  bool decodedBefore = false;
  if (reference) {
    for (auto e = FImageCache.begin(); e != FImageCache.end(); ++e)
      if (e->Key == key && e->Decoder) {
        if (e->Decoder->DecodedSmaller() && !(smaller && e->Decoder->LargeEnoughFor(ul, ur, ll))) {
          FImageCache.erase(e);
          decodedBefore = true;
        } else {
          decoder = e->Decoder.get();
        }
        break;
      }
  }
  if (FPainter) FPainter->SetMatrix(FMatrix);

  std::unique_ptr<TPDFImageDecoder> uncached;
  if (!decoder) {
    auto made = std::make_unique<TPDFImageDecoder>();
    PrepareImageDecoder(run, *made);
    if (smaller) {
      made->MayDecodeSmaller = true;
      // A picture drawn at more than one size on the page is kept whole the
      // second time: it is then averaged for each drawing, not decoded again.
      made->AverageWhileDecoding = !decodedBefore;
      made->DeviceCorners[0] = ul;
      made->DeviceCorners[1] = ur;
      made->DeviceCorners[2] = ll;
    }
    if (reference && FOnBeforeStreamRead) FOnBeforeStreamRead(stream, reference);
    made->LoadFromXObject(stream);
    if (reference && FOnAfterStreamRead) FOnAfterStreamRead(stream, reference);
    if (made->ICCCacheObjectNumber != FICCCacheObjectNumber || made->ICCCache != FICCCache) {
      FICCCache = made->ICCCache;
      FICCCacheObjectNumber = made->ICCCacheObjectNumber;
    }
    if (made->Failed) {
      FErrorText = "Error rendering image";
      return;
    }
    decoder = made.get();
    if (reference) {
      TrimImageCache();
      FImageCacheBytes += uint64_t(std::max<int64_t>(made->GetDataSize(), 0));
      FImageCache.push_back({key, reference, std::move(made)});
    } else {
      uncached = std::move(made);
    }
  }

  PaintImage(run, *decoder, reference ? reference->TargetNumber : 0);
}

bool TPDFRenderer::KeepsPicturesAsJPEG() const {
  // One-pass printing only: the first of two passes draws them as pixels.
  return FPainter && FPainter->GetPrinterPassThrough() && !FPainter->DefersTransparency() &&
         FOptions.Settings.PrinterImageLevel < 1;
}

bool TPDFRenderer::DecodesPicturesSmaller() const {
  // Pictures averaged down to the pixels they cover anyway; not listed, and
  // not kept as JPEG files for the printer.
  return !Device().ListsImages() && FPainter && FPainter->AveragesShrunkRasters() && !KeepsPicturesAsJPEG();
}

bool TPDFRenderer::TakesPlainPictures() const {
  if (Device().ListsImages() || !FPainter || KeepsPicturesAsJPEG()) return false;
  TPDFImageDecoder probe;
  return !FPainter->PrepareImageDecoder(probe);
}

void TPDFRenderer::PrepareImageDecoder(TRun& run, TPDFImageDecoder& decoder) {
  const TPDFPoint p1 = TransformPoint(0, 1), p2 = TransformPoint(1, 1), p4 = TransformPoint(0, 0);
  decoder.HorizontalSizeHint = std::fabs(p1.x - p2.x) / FOptions.DPI;
  decoder.VerticalSizeHint = std::fabs(p1.y - p4.y) / FOptions.DPI;
  if (Device().ListsImages()) {
    decoder.OutputPath = 1;
    decoder.KeepOnlyViewable = true;
  } else if (FPainter) {
    FPainter->PrepareImageDecoder(decoder);
  }
  decoder.KeepJPEG = KeepsPicturesAsJPEG();
  decoder.SetColorManager(&FColorConverter);
  decoder.OnResolve = FOnResolve;
  decoder.OnBeforeLoad = FOnBeforeStreamRead;
  decoder.OnAfterLoad = FOnAfterStreamRead;
  decoder.FillColor = run.GState.FillRGB;
  decoder.IgnoreICCProfiles = FOptions.Settings.IgnoreICCProfiles;
  decoder.ICCCache = FICCCache;
  decoder.ICCCacheObjectNumber = FICCCacheObjectNumber;
}

void TPDFRenderer::PaintImage(TRun& run, TPDFImageDecoder& decoder, int32_t reference) {
  const TPDFPoint p1 = TransformPoint(0, 1), p2 = TransformPoint(1, 1);
  const TPDFPoint p3 = TransformPoint(1, 0), p4 = TransformPoint(0, 0);
  const bool lists = Device().ListsImages();
  if (FPainter && !lists) {
    // A back end that writes pictures its own way names each by its object,
    // an inline one by its place; a stencil paints in the fill colour.
    if (decoder.MaskKind == 1) FPainter->SetFillColorCommand(run.GState.FillColorText);
    const std::string name = reference ? std::to_string(reference) + ".0.R"
                                       : "Inline" + std::to_string(run.Tokens.Position());
    if (FPainter->DrawDecodedImage(decoder, name)) return;
  }
  if (FPainter && FPainter->DefersTransparency()) {
    // Printing's first pass: an opaque picture goes to the printer; one with
    // a mask, alpha, a blend mode or a soft mask leaves its box to the second
    // pass.
    const double left = std::min({p1.x, p2.x, p3.x, p4.x}), right = std::max({p1.x, p2.x, p3.x, p4.x});
    const double top = std::min({p1.y, p2.y, p3.y, p4.y}), bottom = std::max({p1.y, p2.y, p3.y, p4.y});
    if (IsInPrinterBox(left, top, right, bottom)) return;
    const TPDFGraphicsState& g = run.GState;
    if (g.FillAlpha < 1 || g.BlendMode != 0 || g.SoftMaskActive || decoder.MaskKind >= 2) {
      AddPrinterBox(left, top, right, bottom);
      return;
    }
  }
  if (!lists) {
    if (FPainter) {
      // A picture is painted with the fill alpha and blend mode, through the
      // soft mask; its own /SMask takes the place of the state's soft mask.
      FPainter->SetSoftMask(HasOwnSoftMask(decoder) ? nullptr : run.GState.SoftMask);
      FPainter->SetFillAlpha(run.GState.FillAlpha);
      FPainter->SetBlendMode(run.GState.BlendMode);
      // A stencil in a pattern colour is filled with the pattern.
      TPattern* pattern = decoder.MaskKind == 1 ? run.GState.FillPattern : nullptr;
      if (pattern) {
        KeepPatternCell(pattern);
        FPainter->SetMatrix(PatternMatrix());
        FPainter->SetFillPattern(pattern);
      }
      decoder.DrawImage(*FPainter, FMatrix, run.GState.FillRGB);
      if (pattern) {
        FPainter->SetFillColor(run.GState.FillRGB);
        FPainter->SetMatrix(FMatrix);
      }
    }
    return;
  }
  if (!ImageSink()) return;
  TPDFImageListItem item;
  item.DataKind = decoder.DataKind == 3 ? 3 : decoder.DataKind == 1 ? 1 : 2;
  decoder.GetImageFileData(item.Data);
  item.Width = decoder.Width;
  item.Height = decoder.Height;
  item.Corners[0] = p1;
  item.Corners[1] = p2;
  item.Corners[2] = p4;
  item.Corners[3] = p3;
  const int32_t bpc = decoder.BitsPerComponent;
  const std::string& cs = decoder.ColorSpace;
  if (cs == "DeviceGray" || (cs.empty() && bpc == 1)) {
    item.ColorCode = 1;
    item.PixelBits = bpc;
  } else if (cs == "DeviceRGB") {
    item.ColorCode = 2;
    item.PixelBits = 3 * bpc;
  } else if (cs == "DeviceCMYK") {
    item.ColorCode = 3;
    item.PixelBits = 4 * bpc;
  } else {
    item.ColorCode = 2;
    item.PixelBits = 3 * bpc;
    item.DataKind = 2;
    decoder.GetBitmapAsBMP(item.Data);
  }
  item.Reference = reference;
  item.BitsPerComponent = bpc;
  item.Stencil = decoder.MaskKind == 1;
  ImageSink()->AddItem(item);
}

void TPDFRenderer::DoInlineImage(TRun& run) {
  const std::string_view content = run.Tokens.Content();
  int64_t position = run.Tokens.Position();
  // In a Type 3 glyph's own procedure the image is decoded once per font and
  // kept there under the glyph and the image's place, for the outputs that
  // take plain pixels: the others prepare their decoders otherwise.
  TPDFType3Rasterizer* font = FType3Glyph.Font && run.HasText &&
                                      run.ContentText.data() == FType3Glyph.Text && TakesPlainPictures()
                                  ? FType3Glyph.Font
                                  : nullptr;
  // The font counts positions from 0, the reader from 1.
  const int64_t start = position - 1;
  if (font) {
    if (TPDFType3Rasterizer::TImageEntry* e = font->FindImage(*FType3Glyph.Key, start)) {
      run.Tokens.SetPosition(std::max(e->EndPosition, start) + 1);
      if (Device().CapturesText() || !run.ContentVisible) return;
      if (FPainter) FPainter->SetMatrix(FMatrix);
      PaintImage(run, static_cast<TPDFType3InlineImage&>(*e->Image).Decoder, 0);
      return;
    }
  }
  TPDFInlineImage image;
  const bool found = ReadInlineImage(content, position, image, run.Resources, FOnResolve);
  run.Tokens.SetPosition(position);
  if (!found || Device().CapturesText() || !run.ContentVisible) return;
  // A colour space named in the resources is taken as the object itself.
  if (run.Resources && image.ColorSpaceName.size() > 1 && image.ColorSpaceName[0] == '/' &&
      image.ColorSpaceName != "/DeviceGray" && image.ColorSpaceName != "/DeviceRGB" &&
      image.ColorSpaceName != "/DeviceCMYK" && image.ColorSpaceName != "/Indexed") {
    if (TPDFDictionary* spaces = PDFObjectAs<TPDFDictionary>(Resolve(run.Resources->GetValue("ColorSpace")))) {
      TPDFObject* space = Resolve(spaces->GetValue(NameTokenKey(image.ColorSpaceName)));
      if (PDFObjectAs<TPDFArray>(space) || PDFObjectAs<TPDFName>(space)) image.ColorSpaceObject = space;
    }
  }
  if (FPainter) FPainter->SetMatrix(FMatrix);
  auto kept = std::make_unique<TPDFType3InlineImage>();
  TPDFImageDecoder& decoder = kept->Decoder;
  PrepareImageDecoder(run, decoder);
  decoder.OnBeforeLoad = nullptr;
  decoder.OnAfterLoad = nullptr;
  decoder.LoadInlineImage(image, FObjectStore);
  if (decoder.ICCCacheObjectNumber != FICCCacheObjectNumber || decoder.ICCCache != FICCCache) {
    FICCCache = decoder.ICCCache;
    FICCCacheObjectNumber = decoder.ICCCacheObjectNumber;
  }
  if (decoder.Failed) {
    FErrorText = "Error rendering image";
    return;
  }
  PaintImage(run, decoder, 0);
  if (font) font->AddImage(*FType3Glyph.Key, start, std::move(kept), position - 1);
}
