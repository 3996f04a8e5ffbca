// SPDX-License-Identifier: Apache-2.0
// A rendered page bitmap written as TIFF through the painter's image
// encoders: 8-bit RGB with LZW, or black and white with CCITT Group 4.
#pragma once

#include "platform/Bitmap.h"
#include "render/GdiPlusSettings.h"

class TStream;

// False when no TIFF encoder is available or encoding failed; nothing is then
// written. dpi > 0 becomes the file's resolution.
bool SaveBitmapToTIFFStream(TBitmap& bitmap, TStream& target, const TGDIPlusSettings& settings, double dpi);
// Pixels darker than the settings' monochrome threshold are first set black.
bool SaveBitmapToCCITT4TIFFStream(TBitmap& bitmap, TStream& target, const TGDIPlusSettings& settings,
                                  double dpi);
