// Page 1 of a PDF held in memory, rendered through the API object into a BMP
// stream and read back as RGB.
#pragma once

#include <string>

#include "tests/common/ImageCompare.h"
#include "render/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

// False when the file does not open, the render fails or the BMP is
// unreadable; error gets the render's error text.
inline bool RenderPageThroughApi(const std::string& pdf, int dpi, TRGBImage& image, std::string& error) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return false;
  TMemoryStream bmp;
  if (api.RenderPageToImageStream(1, 0, dpi, bmp) != 1) return false;
  error = api.RenderErrorText;
  bmp.SetPosition(0);
  TBitmap bitmap;
  if (!bitmap.LoadFromStream(bmp)) return false;
  image = RGBImageFromBitmap(bitmap);
  return true;
}
