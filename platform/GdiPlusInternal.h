// Objects of the drawing library shared by its source files (not for callers).
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/GDI.h"
#include "platform/GdiPlus.h"

// A path as stored: points with their types.
struct TGdipPathData {
  std::vector<GpPointF> points;
  std::vector<uint8_t> types;
  int32_t fillMode = FillModeAlternate;
};

struct GpPath : TGdipPathData {
  bool newFigure = true;  // the next point starts a figure
};

// A clip: the intersection of its paths; no record at all means no clip.
using TGdipClip = std::vector<TGdipPathData>;
using TGdipClipRef = std::shared_ptr<const TGdipClip>;

struct GpRegion {
  TGdipClipRef clip;  // nullptr: infinite
};

struct GpMatrix {
  double m[6] = {1, 0, 0, 1, 0, 0};  // m11 m12 m21 m22 dx dy
};

// Pixels in cairo's ARGB32 (premultiplied); one surface per frame.
struct GpImage {
  std::vector<cairo_surface_t*> frames;
  size_t active = 0;
  int32_t pixelFormat = PixelFormat32bppARGB;
  float dpiX = 96, dpiY = 96;
  GpImage() = default;
  GpImage(const GpImage&) = delete;
  GpImage& operator=(const GpImage&) = delete;
  ~GpImage() {
    for (cairo_surface_t* s : frames) cairo_surface_destroy(s);
  }
  cairo_surface_t* Surface() const { return frames.empty() ? nullptr : frames[active]; }
  int Width() const { return Surface() ? cairo_image_surface_get_width(Surface()) : 0; }
  int Height() const { return Surface() ? cairo_image_surface_get_height(Surface()) : 0; }
};

struct GpImageAttributes {
  bool keys = false;
  uint32_t low = 0, high = 0;
};

struct GpGraphics {
  TDeviceContext* dc = nullptr;  // borrowed
  GpImage* image = nullptr;      // borrowed
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int32_t smoothing = SmoothingModeDefault;
  int32_t pixelOffset = PixelOffsetModeDefault;
  int32_t interpolation = InterpolationModeDefault;
  TGdipClipRef clip;
  // What cairo holds at the moment.
  bool clipValid = false;
  // Held, not only compared: a freed clip's address can come back for a new one.
  TGdipClipRef appliedClip;
  double appliedOffset = 0;
  bool appliedDCClip = false;
  TRect appliedDCRect;

  ~GpGraphics() {
    if (cr) cairo_destroy(cr);
  }
  // Readies cairo for one drawing call: target, anti-aliasing, pixel offset
  // and clip. nullptr when the target cannot be drawn on.
  cairo_t* Begin();
};

bool GdipIsStarted();
// Makes a path in cairo from stored points; far coordinates are cut back to a
// box that cairo's fixed-point numbers hold (see the source). margin > 0
// marks a stroke: open pieces are kept open and cut with that margin.
void GdipEmitPath(cairo_t* cr, const TGdipPathData& path, double margin);
cairo_filter_t GdipFilterFor(int32_t interpolation);
