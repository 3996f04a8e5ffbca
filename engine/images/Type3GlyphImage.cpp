// SPDX-License-Identifier: Apache-2.0
#include "images/Type3GlyphImage.h"

#include "core/Objects.h"
#include "fonts/GenericCanvas.h"
#include "images/ImagePainter.h"
#include "images/InlineImage.h"
#include "platform/Bitmap.h"

namespace {

// Hands the decoder's raster to a generic canvas as a picture.
class TCanvasImagePainter final : public TPDFImagePainter {
 public:
  // Holds the canvas by reference, so it must not outlive Draw.
  explicit TCanvasImagePainter(TPDFGenericCanvas& canvas) : FCanvas(canvas) {}
  void DrawRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>&, double x0,
                  double y0, double x1, double y1, double x2, double y2, bool, uint32_t,
                  uint32_t) override {
    // Passes on only the raster and its three mapped corners. The raster handle and the remaining
    // arguments are ignored.
    FCanvas.DrawImageWithMatrix(&raster, x0, y0, x1, y1, x2, y2);
  }
  void DrawImage(TStream&, double, double, double, double, double, double) override {}

 private:
  TPDFGenericCanvas& FCanvas;
};

}  // namespace

void TPDFType3InlineImage::Draw(TPDFGenericCanvas& Canvas, const TPDFMatrix& Matrix,
                                uint32_t Color) {
  TCanvasImagePainter painter(Canvas);
  Decoder.DrawImage(painter, Matrix, Color);
}

TPDFType3ImageReader MakeType3ImageReader(TPDFType3Rasterizer& Font) {
  // The lambdas capture this pointer rather than the font, so the font must outlive the returned
  // reader.
  TPDFType3Rasterizer* font = &Font;
  const TPDFLookupObjectEvent resolver = [font](TPDFIndRef* r) {
    return font->ResolveObject(r);
  };
  return [resolver](std::string_view text, int64_t& position) -> std::unique_ptr<TPDFType3GlyphImage> {
    // The reader counts from 1.
    int64_t at = position + 1;
    TPDFInlineImage record;
    const bool found = ReadInlineImage(text, at, record, nullptr, resolver);
    // The position is stored back before the result is checked, so it advances even when no image
    // is found.
    position = at - 1;
    if (!found) return nullptr;
    auto image = std::make_unique<TPDFType3InlineImage>();
    // Set before LoadInlineImage, so that references in the image record are resolved through the
    // font.
    image->Decoder.OnResolve = resolver;
    image->Decoder.LoadInlineImage(record, nullptr);
    // A decoding failure gives nullptr, just like a missing image.
    if (image->Decoder.Failed) return nullptr;
    return image;
  };
}
