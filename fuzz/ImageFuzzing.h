// SPDX-License-Identifier: Apache-2.0
// What the image fuzz targets share: limits that fit the fuzzer's memory
// budget, and a small page with the anti-aliased painter to draw on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Flate.h"
#include "images/ImageTransform.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "render/GdiPlusSettings.h"
#include "render/Painter.h"

inline void SetImageFuzzingLimits() {
  SetDecodedStreamLimit(size_t(16) << 20);
  SetImageSizeLimits(int64_t(4) << 20, int64_t(64) << 20);
}

struct TImageFuzzPage {
  TBitmap Page{48, 32, TPixelFormat::pf24bit};
  TCanvas Canvas{Page};
  TCanvasLock Lock{Canvas};
  TPagePainter Painter;
  TImageFuzzPage() {
    TGDIPlusSettings settings;
    InitGDIPlusSettings(settings);
    Painter.Start(TGdiPlusStart{Canvas, settings});
  }
};
