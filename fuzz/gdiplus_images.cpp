// SPDX-License-Identifier: Apache-2.0
// Encoded images (BMP, PNG, JPEG, TIFF and anything else) read by the
// anti-aliased drawing library from untrusted bytes, then drawn turned and
// colour-keyed and saved again: nothing may crash, hang or allocate without
// bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ImageBytesStream.h"
#include "platform/Stream.h"
#include "render/GdiPlusBinding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The binding is built on the first input only and kept in a function-local static, so the
  // library is loaded and started once for the whole process.
  static TGdiPlusBinding* g = [] {
    auto* binding = new TGdiPlusBinding;
    binding->LoadLibrary(u"gdiplus.dll", false);
    uintptr_t token = 0;
    GdiplusStartupInput input;
    binding->GdiplusStartup(&token, &input, nullptr);
    return binding;
  }();
  TMemoryStream bytes(std::string(reinterpret_cast<const char*>(data), size));
  TImageBytesStreamAdapter in(bytes);
  GpImage* image = nullptr;
  // Inputs the library cannot read end the run here.
  if (g->GdipLoadImageFromStream(&in, &image) != Ok) return 0;
  uint32_t frames = 0;
  g->GdipImageGetFrameCount(image, &FrameDimensionPage, &frames);
  // For an image with several pages, such as a multi-page TIFF, the last page is made active, so
  // the draw and the save read past the first frame.
  if (frames > 1) g->GdipImageSelectActiveFrame(image, &FrameDimensionPage, frames - 1);
  GpImage* target = nullptr;
  GpGraphics* graphics = nullptr;
  if (g->GdipCreateBitmapFromScan0(32, 32, 0, PixelFormat32bppARGB, nullptr, &target) == Ok &&
      g->GdipGetImageGraphicsContext(target, &graphics) == Ok) {
    // Upper-left, upper-right and lower-left corners of the source go to these points, drawing it
    // as a diamond turned by 45 degrees inside the 32 by 32 target.
    const GpPointF pts[3] = {{16, 0}, {32, 16}, {0, 16}};
    GpImageAttributes* attributes = nullptr;
    g->GdipCreateImageAttributes(&attributes);
    // Colours from opaque black up to opaque mid grey are keyed out as transparent.
    g->GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeBitmap, 1, 0xFF000000,
                                       0xFF808080);
    // Only the 4 by 4 source rectangle at the origin is drawn.
    g->GdipDrawImagePointsRect(graphics, image, pts, 3, 0, 0, 4, 4, UnitPixel, attributes,
                               nullptr, nullptr);
    g->GdipDisposeImageAttributes(attributes);
    g->GdipDeleteGraphics(graphics);
  }
  // The target is freed even when no graphics context was made.
  if (target) g->GdipDisposeImage(target);
  TMemoryStream out;
  TImageBytesStreamAdapter outAdapter(out);
  // The decoded image is encoded again as PNG, whatever its source format.
  g->GdipSaveImageToStream(image, &outAdapter, &kPngEncoderClsid, nullptr);
  g->GdipDisposeImage(image);
  return 0;
}
