// What the image decoder needs of a painter to draw a decoded image. The
// painter of the renderer fills it; the decoder sits below the renderer and
// reaches it only through this interface.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/GdiPlus.h"

class TBitmap;

class TPDFImagePainter {
 public:
  virtual ~TPDFImagePainter() = default;
  // A 32-bit raster whose rows are the drawing library's premultiplied ARGB
  // through three device points (upper-left, upper-right, lower-left
  // corner). The library's image over the rows is made on the first call and
  // kept in wrapped for later calls; the raster must outlive it. With
  // colorKey, pixels whose colour lies between the two keys (red in bits
  // 16-23) are left out.
  virtual void DrawRaster(TBitmap& raster, std::unique_ptr<GpImage, TGpImageDisposer>& wrapped,
                          double x0, double y0, double x1, double y1, double x2, double y2,
                          bool colorKey = false, uint32_t lowKey = 0, uint32_t highKey = 0) = 0;
};
