// SPDX-License-Identifier: Apache-2.0
// Painter images outside the back ends: dispatch by mode, bitmaps read from
// encoded streams, and the conversions that go through the drawing library.
#include <functional>
#include <string>

#include "core/PngCodec.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/ImageBytesStream.h"
#include "render/GdiPlusBinding.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"

namespace {

// The first two bytes of the stream; the stream is left at its start.
std::string Signature(TStream& stream) {
  // Rewinds first so the two bytes are read from the start even when the caller left the stream
  // elsewhere, then rewinds again so the loaders that follow read from byte 0.
  std::string sig;
  stream.SetPosition(0);
  stream.ReadString(sig, 2);
  stream.SetPosition(0);
  return sig;
}

// An image read from the stream's position; nullptr when unreadable.
GpImage* LoadImage(TGdiPlusBinding& g, TStream& stream) {
  // The adapter lets the drawing library read the engine stream; on a failed load the result is
  // nullptr, not whatever the call wrote to the out-pointer. A returned image belongs to the
  // caller, who must dispose of it.
  TImageBytesStreamAdapter adapter(stream);
  GpImage* image = nullptr;
  return g.GdipLoadImageFromStream(&adapter, &image) == Ok ? image : nullptr;
}

// Writes through an adapter over the target; params may be nullptr, in which case the encoder uses
// its own defaults.
bool SaveImage(TGdiPlusBinding& g, GpImage* image, TStream& target, const GpGUID& encoder,
               const EncoderParameters* params) {
  TImageBytesStreamAdapter adapter(target);
  return g.GdipSaveImageToStream(image, &adapter, &encoder, params) == Ok;
}

}  // namespace

void TPagePainter::DrawImage(TStream& stream, double x0, double y0, double x1, double y1,
                             double x2, double y2) {
  if (FBackend) FBackend->DrawImage(stream, x0, y0, x1, y1, x2, y2);
}

void TPagePainter::DrawBitmapRect(TBitmap& bitmap, double x, double y, double width,
                                  double height) {
  // In GDI mode with a target canvas the bitmap is stretched straight onto it while the canvas is
  // locked. Each other case goes to the back end, and with no back end nothing is drawn.
  if (FMode == kPainterGDI && FTargetCanvas) {
    TCanvasLock lock(*FTargetCanvas);
    // The right and bottom edges are rounded from x + width and y + height, not from rounded
    // parts: a 10.4-wide origin with width 20.3 ends at the rounding of 30.7.
    FTargetCanvas->StretchDraw(
        {PDFRound(x), PDFRound(y), PDFRound(x + width), PDFRound(y + height)}, bitmap);
  } else if (FBackend) {
    FBackend->DrawBitmapRect(bitmap, x, y, width, height);
  }
}

void TPagePainter::DrawRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                              double x0, double y0, double x1, double y1, double x2, double y2,
                              bool colorKey, uint32_t lowKey, uint32_t highKey) {
  if (FBackend)
    FBackend->DrawRaster(raster, wrapped, x0, y0, x1, y1, x2, y2, colorKey, lowKey, highKey);
}

void TPagePainter::DrawJPEGRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                                  const std::string& jpeg, double x0, double y0, double x1, double y1, double x2,
                                  double y2) {
  if (FBackend) FBackend->DrawJPEGRaster(raster, wrapped, jpeg, x0, y0, x1, y1, x2, y2);
}

void TPagePainter::DrawImageRowsExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width,
                                     int32_t height, int32_t format, bool interpolate,
                                     int32_t keyLow, int32_t keyHigh) {
  if (FBackend)
    FBackend->DrawImageRowsExternalRenderer(rows, stride, width, height, format, interpolate, keyLow, keyHigh);
}

void TPagePainter::DrawPaletteImageExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width,
                                        int32_t height, int32_t format, const uint8_t* palette,
                                        size_t paletteBytes, bool interpolate, int32_t keyLow,
                                        int32_t keyHigh) {
  if (FBackend)
    FBackend->DrawPaletteImageExternalRenderer(rows, stride, width, height, format, palette, paletteBytes,
                                   interpolate, keyLow, keyHigh);
}

void TPagePainter::FillImageMaskExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width,
                                     int32_t height, int32_t format, const uint8_t* palette,
                                     size_t paletteBytes, bool interpolate) {
  if (FBackend)
    FBackend->FillImageMaskExternalRenderer(rows, stride, width, height, format, palette, paletteBytes,
                                interpolate);
}

bool TPagePainter::FillsWithExternalRendererPattern() const {
  // True only for the external renderer mode with a fill pattern set; other modes report false
  // even with a pattern.
  return FMode == kPainterExternalRenderer && FFillPattern != nullptr;
}

void TPagePainter::FillStencilRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                                     double x0, double y0, double x1, double y1, double x2, double y2) {
  // The back end gets first try only when a pattern of some kind is set. If it declines by
  // returning false, the raster is drawn as a plain raster with the declaration's default key
  // arguments.
  if (FBackend && FFillPattern && FFillPattern->Kind != TPattern::kKindNone &&
      FBackend->FillStencilRaster(raster, wrapped, x0, y0, x1, y1, x2, y2))
    return;
  DrawRaster(raster, wrapped, x0, y0, x1, y1, x2, y2);
}

bool TPagePainter::AveragesShrunkRasters() const {
  // A metafile target turns averaging off even when the back end would average shrunk rasters.
  return FBackend && FBackend->AveragesShrunkRasters() && !FMetafileTarget;
}

void TPagePainter::FillShading() {
  if (FBackend) FBackend->FillShading();
}

size_t TPDFGlyphMaskKeyHash::operator()(const TPDFGlyphMaskKey& k) const {
  // Combines the glyph text, the font's address (its identity, not its contents), the four matrix
  // entries and the packed small fields, so two keys differing in any of these usually hash apart.
  size_t h = std::hash<std::string>()(k.Glyph);
  auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(std::hash<const void*>()(k.Font));
  for (double v : {k.A, k.B, k.C, k.D}) mix(std::hash<double>()(v));
  // Packs SubX into bits 0 to 7, SubY from bit 8 and Rule from bit 16: SubX 3, SubY 1, Rule 0 give
  // 3 | 256 = 259.
  mix(size_t(k.SubX) | size_t(k.SubY) << 8 | size_t(k.Rule) << 16);
  return h;
}

// Each glyph call below answers false, empty or nullptr when no back end is installed.
bool TPagePainter::HasGlyphMasks() const { return FBackend && FBackend->HasGlyphMasks(); }

TGlyphMaskBytes TPagePainter::GlyphMaskBytes() const { return FBackend ? FBackend->GlyphMaskBytes() : TGlyphMaskBytes{}; }

bool TPagePainter::DrawsGlyphRuns() const { return FBackend && FBackend->DrawsGlyphRuns(); }

GpFont* TPagePainter::CreateGlyphRunFont(TDeviceContext& dc) {
  return FBackend ? FBackend->CreateGlyphRunFont(dc) : nullptr;
}

bool TPagePainter::DrawGlyphRun(GpFont* font, uint16_t character, const TPDFMatrix& matrix) {
  return FBackend && FBackend->DrawGlyphRun(font, character, matrix);
}

bool TPagePainter::FillGlyphMask(const TPDFGlyphMaskKey& key, int32_t x, int32_t y) {
  return FBackend && FBackend->FillGlyphMask(key, x, y);
}

bool TPagePainter::AddGlyphMask(const TPDFGlyphMaskKey& key, const TPDFGenericShape& shape, int32_t x,
                                int32_t y) {
  return FBackend && FBackend->AddGlyphMask(key, shape, x, y);
}

std::unique_ptr<TBitmap> TPagePainter::LoadBitmapFromStream(TStream& stream) {
  const std::string sig = Signature(stream);
  // A bitmap file loads directly; a failed load returns nullptr rather than a half-read bitmap.
  if (sig == "BM") {
    auto bmp = std::make_unique<TBitmap>();
    if (bmp->LoadFromStream(stream)) return bmp;
    return nullptr;
  }
  // The PNG reader handles these streams itself, without the drawing library.
  if (sig == "\x89P") {
    TPNGReader reader;
    if (!reader.LoadFromStream(stream)) return nullptr;
    return reader.GetBitmap();
  }
  // Any other format needs the drawing library, started lazily on first need; if it still cannot
  // be started the stream cannot be read.
  if (!FGDIPlus) InitImageEncoder();
  if (!FGDIPlus) return nullptr;
  TMemoryStream bmpStream;
  // The image is re-encoded as a bitmap file in memory so the same bitmap loader can read it.
  if (!EncodeImage(stream, bmpStream, u"image/bmp")) return nullptr;
  // Encoding leaves the memory stream at its end; rewinding lets the loader see the whole bitmap.
  bmpStream.SetPosition(0);
  auto bmp = std::make_unique<TBitmap>();
  if (!bmp->LoadFromStream(bmpStream)) return nullptr;
  return bmp;
}

std::unique_ptr<TMemoryStream> TPagePainter::ConvertToPNGStream(TStream& stream) {
  // Only bitmap-file input is converted; anything else gives nullptr.
  if (Signature(stream) != "BM") return nullptr;
  TBitmap bmp;
  if (!bmp.LoadFromStream(stream)) return nullptr;
  auto out = std::make_unique<TMemoryStream>();
  TPNGWriter writer(bmp);
  if (!writer.SaveToStream(*out)) return nullptr;
  // Rewound so the caller reads the PNG from its first byte.
  out->SetPosition(0);
  return out;
}

bool TPagePainter::EncodeImage(TStream& source, TStream& target, std::u16string_view mimeType) {
  if (!FGDIPlus) return false;
  CLSID encoder;
  // Fails when the drawing library has no encoder for the requested MIME type.
  if (!FGDIPlus->GetEncoderClsid(std::u16string(mimeType), encoder)) return false;
  GpImage* image = LoadImage(*FGDIPlus, source);
  if (!image) return false;
  const bool ok = SaveImage(*FGDIPlus, image, target, encoder, nullptr);
  // The loaded image is disposed whether or not saving succeeded.
  FGDIPlus->GdipDisposeImage(image);
  return ok;
}

bool TPagePainter::ConvertToTIFFG4(TStream& source, TStream& target) {
  if (!FGDIPlus) return false;
  CLSID tiff;
  if (!FGDIPlus->GetEncoderClsid(u"image/tiff", tiff)) return false;
  GpImage* image = LoadImage(*FGDIPlus, source);
  if (!image) return false;
  // Group 4 fax compression needs one bit per pixel, hence a depth of 1 alongside it.
  const int32_t compression = EncoderValueCompressionCCITT4, depth = 1;
  // The parameter entries point at the two locals, which stay alive through the save call below.
  const EncoderParameter list[2] = {
      {EncoderCompression, 1, EncoderParameterValueTypeLong, &compression},
      {EncoderColorDepth, 1, EncoderParameterValueTypeLong, &depth},
  };
  // The count of 2 must match the entries in list.
  const EncoderParameters params{2, list};
  const bool ok = SaveImage(*FGDIPlus, image, target, tiff, &params);
  FGDIPlus->GdipDisposeImage(image);
  return ok;
}
