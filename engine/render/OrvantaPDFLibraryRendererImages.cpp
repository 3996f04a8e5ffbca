// Image XObjects: the decoder per image, the cache of decoded images, the
// painting of an image and its record in the image-listing mode.
#include <cmath>

#include "core/OrvantaPDFLibraryStructure.h"
#include "images/OrvantaPDFLibraryImageDecoder.h"
#include "render/OrvantaPDFLibraryRenderer.h"
#include "render/OrvantaPDFLibraryRendererRun.h"
#include "render/PDFBrushwen.h"

// Drops the decoded images along with the colour spaces and sets the byte count back to zero, so
// the cache and its running total stay in step.
void TPDFRenderer::ClearColorSpaces() {
  FColorSpaces.ClearColorSpaces();
  FImageCache.clear();
  FImageCacheBytes = 0;
}

// Recounts the total from each entry's decoder data size, with a negative size counted as zero. If
// the bytes pass kImageCacheBytes or the entries pass kImageCacheEntries, it empties the whole
// cache rather than evicting single entries. DoImageXObject calls it before it adds a new entry.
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

// Runs Do in the images-only pass. It needs visible content, resources and a name operand. The
// operand is parsed so that "#xx" escapes match the dictionary key. An indirect entry keeps its
// reference, which lets the decoder be cached. Only streams whose Subtype is Image go on; anything
// else is passed over.
void TPDFRenderer::DoXObjectImagesOnly(TRun& run) {
  const std::string operand = run.Operands.PopOperand();
  if (!run.ContentVisible || !run.Resources || operand.size() < 2 || operand[0] != '/') return;
  TPDFDictionary* xobjects = PDFObjectAs<TPDFDictionary>(Resolve(run.Resources->GetValue("XObject")));
  if (!xobjects) return;
  // The operand as a name, "#xx" escapes resolved.
  TPDFStructure parser;
  const TPDFName* name = PDFObjectAs<TPDFName>(parser.ParseObject(operand));
  if (!name) return;
  TPDFObject* entry = xobjects->GetValue(name->GetValue());
  TPDFIndRef* reference = PDFObjectAs<TPDFIndRef>(entry);
  TPDFStream* stream = PDFObjectAs<TPDFStream>(Resolve(entry));
  if (!stream) return;
  const TPDFName* subtype = PDFObjectAs<TPDFName>(Resolve(stream->Dictionary->GetValue("Subtype")));
  if (subtype && subtype->GetValue() == "Image") DoImageXObject(run, stream, reference);
}

void TPDFRenderer::DoImageXObject(TRun& run, TPDFStream* stream, TPDFIndRef* reference) {
  if (FOutputMode == omText || !stream) return;
  // The object number goes in the high 32 bits and the generation in the low 32 bits; for example,
  // object 12 with generation 0 gives 12·2^32 = 51539607552. A direct stream gets 0, but the cache
  // is only searched and filled when there is a reference.
  const int64_t key =
      reference ? int64_t(reference->TargetNumber) * (int64_t(1) << 32) + int64_t(reference->TargetGeneration)
                : 0;
  TPDFImageDecoder* decoder = nullptr;
  if (reference) {
    for (TPDFImageCacheEntry& e : FImageCache)
      if (e.Key == key && e.Decoder) {
        decoder = e.Decoder.get();
        break;
      }
  }
  // Maps the unit square through the current matrix: p1 is the top-left corner (0,1), p2
  // top-right, p3 bottom-right and p4 bottom-left.
  const TPDFPoint p1 = TransformPoint(0, 1), p2 = TransformPoint(1, 1);
  const TPDFPoint p3 = TransformPoint(1, 0), p4 = TransformPoint(0, 0);
  if (FPainter) FPainter->SetMatrix(FMatrix);

  std::unique_ptr<TPDFImageDecoder> uncached;
  if (!decoder) {
    auto made = std::make_unique<TPDFImageDecoder>();
    // The x distance between the top corners and the y distance between the left corners, each
    // over FDPI; a turned image gives small or zero hints here.
    made->HorizontalSizeHint = std::fabs(p1.x - p2.x) / FDPI;
    made->VerticalSizeHint = std::fabs(p1.y - p4.y) / FDPI;
    // The image list gets path 1 and keeps only viewable data; the external renderer gets path 2
    // and draws through the painter; other modes keep the decoder's default path.
    if (FOutputMode == omImageList) {
      made->OutputPath = 1;
      made->KeepOnlyViewable = true;
    } else if (IsExternalRendererMode(FOutputMode)) {
      made->OutputPath = 2;
      made->Painter = FPainter.get();
    }
    made->ForEPS = FOutputMode == omEPS;
    made->SetColorManager(&FColorConverter);
    made->OnResolve = FOnResolve;
    made->OnBeforeLoad = FOnBeforeStreamRead;
    made->OnAfterLoad = FOnAfterStreamRead;
    made->FillColor = run.GState.FillRGB;
    made->IgnoreICCProfiles = FSettings.IgnoreICCProfiles;
    made->ICCCache = FICCCache;
    made->ICCCacheObjectNumber = FICCCacheObjectNumber;
    if (reference && FOnBeforeStreamRead) FOnBeforeStreamRead(stream, reference);
    made->LoadFromXObject(stream);
    if (reference && FOnAfterStreamRead) FOnAfterStreamRead(stream, reference);
    // The decoder may replace the shared ICC cache while it loads, so the renderer adopts it and
    // the next decoder starts from it.
    if (made->ICCCacheObjectNumber != FICCCacheObjectNumber || made->ICCCache != FICCCache) {
      FICCCache = made->ICCCache;
      FICCCacheObjectNumber = made->ICCCacheObjectNumber;
    }
    // A failed decoder is destroyed without being cached, so the same reference is decoded again
    // at its next use.
    if (made->Failed) {
      FErrorText = "Error rendering image";
      return;
    }
    decoder = made.get();
    // The trim runs before the new entry, so the entry's own size is added after the recount. A
    // direct stream's decoder lives in uncached until the function returns, which keeps the
    // pointer in decoder valid.
    if (reference) {
      TrimImageCache();
      FImageCacheBytes += uint64_t(std::max<int64_t>(made->GetDataSize(), 0));
      FImageCache.push_back({key, reference, std::move(made)});
    } else {
      uncached = std::move(made);
    }
  }

  if (FOutputMode == omImageList) {
    if (!FImageList) return;
    TPDFImageListItem item;
    // Keeps 1 (JPEG) and 3 (TIFF) from the decoder; every other kind is listed as 2.
    item.DataKind = decoder->DataKind == 3 ? 3 : decoder->DataKind == 1 ? 1 : 2;
    decoder->GetImageFileData(item.Data);
    item.Width = decoder->Width;
    item.Height = decoder->Height;
    // The listing order is top-left, top-right, bottom-left, bottom-right, which differs from the
    // p1..p4 numbering.
    item.Corners[0] = p1;
    item.Corners[1] = p2;
    item.Corners[2] = p4;
    item.Corners[3] = p3;
    const int32_t bpc = decoder->BitsPerComponent;
    const std::string& cs = decoder->ColorSpace;
    // PixelBits is the component bits times the component count; for example, 8-bit RGB gives 24
    // and 8-bit CMYK gives 32. A 1-bit image with no colour space counts as grey. Any other colour
    // space is listed as RGB BMP data, which replaces the file data fetched above.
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
      decoder->GetBitmapAsBMP(item.Data);
    }
    // Direct streams list reference 0, and MaskKind 1 marks a stencil mask.
    item.Reference = reference ? reference->TargetNumber : 0;
    item.BitsPerComponent = bpc;
    item.Stencil = decoder->MaskKind == 1;
    FImageList->AddItem(item);
    return;
  }
  // Outside the listing, the decoder paints itself with the current matrix and the fill colour.
  if (FPainter) decoder->DrawImage(*FPainter, FMatrix, run.GState.FillRGB);
}
