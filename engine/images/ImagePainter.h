// SPDX-License-Identifier: Apache-2.0
// What the image decoder needs of a painter to draw a decoded image. The
// painter of the renderer fills it; the decoder sits below the renderer and
// reaches it only through this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TBitmap;
class TStream;

// What a painter's back end keeps of a raster between draws (its drawing
// library's image over the raster's rows). The raster's owner keeps it
// beside the raster, which must outlive it; a back end that finds a handle
// of another back end's kind makes its own in its place.
class TRasterHandle {
 public:
  virtual ~TRasterHandle() = default;
};

// Pixel formats of raw rows handed to the external renderer.
enum : int32_t {
  kExternalRendererRowsRGBA = 0,         // 8 bits, 4 components
  kExternalRendererRowsRGB = 1,          // 8 bits, 3 components
  kExternalRendererRowsGray = 2,         // 8 bits, 1 component
  kExternalRendererRowsBits = 3,         // 1 bit, 1 component
  kExternalRendererRowsPalette8 = 4,     // 8-bit indices with a palette
  kExternalRendererRowsPalette1 = 5,     // 1-bit indices with a palette
};

// The longest side of a raster that painters draw: the drawing library's
// surfaces take up to 32767 pixels a side, but sample a picture that wide
// under a transformation no more (its sample positions are fixed-point
// numbers below 32768). A longer picture is averaged down to it first.
constexpr int32_t kLongestDrawnRasterSide = 32766;

class TPDFImagePainter {
 public:
  virtual ~TPDFImagePainter() = default;
  // A 32-bit raster whose rows are the drawing library's premultiplied ARGB
  // through three device points (upper-left, upper-right, lower-left
  // corner). The library's image over the rows is made on the first call and
  // kept in wrapped for later calls; the raster must outlive it. With
  // colorKey, pixels whose colour lies between the two keys (red in bits
  // 16-23) are left out.
  virtual void DrawRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                          double x0, double y0, double x1, double y1, double x2, double y2,
                          bool colorKey = false, uint32_t lowKey = 0, uint32_t highKey = 0) = 0;
  // DrawRaster of a picture decoded from the JPEG file jpeg (same size),
  // for painters whose target can carry those bytes as they are.
  virtual void DrawJPEGRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped,
                              const std::string& jpeg, double x0, double y0, double x1, double y1, double x2,
                              double y2) {
    DrawRaster(raster, wrapped, x0, y0, x1, y1, x2, y2);
  }
  // A stencil's raster (painted in the fill colour, its alpha the coverage)
  // through three device points: painters filling with a pattern paint the
  // pattern through its coverage instead.
  virtual void FillStencilRaster(TBitmap& raster, std::unique_ptr<TRasterHandle>& wrapped, double x0,
                                 double y0, double x1, double y1, double x2, double y2) {
    DrawRaster(raster, wrapped, x0, y0, x1, y1, x2, y2);
  }
  // Whether a raster drawn smaller than its size is to be averaged down to
  // the device pixels it covers before it is drawn: painters that draw
  // pixels (others keep the picture's resolution).
  virtual bool AveragesShrunkRasters() const { return false; }
  // An encoded image (PNG, BMP ...) through three device points.
  virtual void DrawImage(TStream& stream, double x0, double y0, double x1, double y1, double x2,
                         double y2) = 0;

  // Raw rows for the external renderer, drawn into the unit square of the
  // painter's matrix. Colour-key limits are packed with red in bits 16-23;
  // -1 for both means no key. Painters without that renderer draw nothing.
  virtual void DrawImageRowsExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width,
                                 int32_t height, int32_t format, bool interpolate, int32_t keyLow,
                                 int32_t keyHigh) {}
  // The same for indices; the palette holds blue, green, red, alpha entries.
  virtual void DrawPaletteImageExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width,
                                    int32_t height, int32_t format, const uint8_t* palette,
                                    size_t paletteBytes, bool interpolate, int32_t keyLow,
                                    int32_t keyHigh) {}
  // A stencil filled with the painter's current fill pattern.
  virtual void FillImageMaskExternalRenderer(const uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                                 int32_t format, const uint8_t* palette, size_t paletteBytes,
                                 bool interpolate) {}
  // True when the painter fills with a pattern that the external renderer
  // draws itself.
  virtual bool FillsWithExternalRendererPattern() const { return false; }
};
