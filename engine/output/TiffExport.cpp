// SPDX-License-Identifier: Apache-2.0
#include "output/TiffExport.h"

#include <cmath>

#include "platform/Gdi.h"
#include "platform/Stream.h"
#include "render/Painter.h"

namespace {

// The bitmap as BMP with the resolution in its header, re-encoded by the
// painter's GDI+ encoders.
bool SaveThroughGDIPlus(TBitmap& bitmap, TStream& target, const TGDIPlusSettings& options, double dpi,
                        bool g4) {
  const TGDIPlusSettings settings = options;
  TMemoryStream bmp;
  TCanvas canvas(bitmap);
  TCanvasLock lock(canvas);
  {
    TBitmapLock bitmapLock(bitmap);
    // At 300 dpi, 300 * 1000 / 25.4 = 11811.02 gives 11811 pixels per metre; a dpi of 0 or below
    // leaves the bitmap's own resolution in the BMP header.
    if (dpi > 0) {
      // Pixels per metre, halves to even.
      bitmap.XPelsPerMeter = bitmap.YPelsPerMeter = int32_t(std::nearbyint(dpi * 1000 / 25.4));
    }
    // Nothing reaches the target when the bitmap cannot be written as BMP.
    if (!bitmap.SaveToStream(bmp)) return false;
  }
  // The encoders read the BMP from its first byte.
  bmp.SetPosition(0);
  TPagePainter painter;
  painter.Start(TGdiPlusStart{canvas, settings});
  const int64_t start = target.Position();
  // g4 picks the CCITT Group 4 conversion; otherwise the generic image/tiff encoder is used.
  const bool ok = g4 ? painter.ConvertToTIFFG4(bmp, target) : painter.EncodeImage(bmp, target, u"image/tiff");
  // A writer that wrote nothing has failed.
  return ok && target.Position() > start;
}

}  // namespace

bool SaveBitmapToTIFFStream(TBitmap& bitmap, TStream& target, const TGDIPlusSettings& settings, double dpi) {
  return SaveThroughGDIPlus(bitmap, target, settings, dpi, false);
}

bool SaveBitmapToCCITT4TIFFStream(TBitmap& bitmap, TStream& target, const TGDIPlusSettings& settings,
                                  double dpi) {
  const int32_t t = settings.MonochromeThreshold;
  // Darkening happens only with a positive threshold on 24-bit pixels, and it changes the caller's
  // bitmap in place.
  if (t > 0 && bitmap.PixelFormat() == TPixelFormat::pf24bit) {
    TBitmapLock lock(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) {
      uint8_t* p = bitmap.ScanLine(y);
      // A pixel turns black when its mean channel value is below t: with t = 128, (100, 120, 140)
      // sums to 360 < 384.
      for (int x = 0; x < bitmap.Width(); ++x, p += 3)
        if (p[0] + p[1] + p[2] < 3 * t) p[0] = p[1] = p[2] = 0;
    }
  }
  return SaveThroughGDIPlus(bitmap, target, settings, dpi, true);
}
