// SPDX-License-Identifier: Apache-2.0
// Objects of the drawing library shared by its source files (not for callers).
#pragma once

#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/Gdi.h"
#include "platform/GdiPlus.h"
#include "platform/Metafile.h"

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
// A clip narrowed by more paths is a record of those paths alone that shares
// the clip it narrows (outer), so each level of nested clips costs its own
// paths, not a copy of every path outside it. A clip of upright rectangles
// alone is kept as one rectangle, their intersection, which cairo would make
// of them anyway: a clip narrowed again and again by rectangles, as content
// does at every level, stays one path. Records are never changed once made,
// but for what a recording made of them.
struct TGdipClip : std::enable_shared_from_this<TGdipClip> {
  std::shared_ptr<const TGdipClip> outer;  // nullptr: none
  std::vector<TGdipPathData> paths;
  size_t depth = 1;  // records from the outermost to this one
  // The record as a metafile clip (see GpGraphics::RecordingClip), made the
  // first time a recording uses it, on the device context's clip rectangle
  // of that time.
  mutable TMetafileClip recorded;
  mutable bool recordedMade = false;
  mutable bool recordedDCClip = false;
  mutable TRect recordedDCRect;
  // Whether every path here and outward is an upright rectangle; their
  // intersection is then left, top, right, bottom (unbounded with no path).
  bool upright = true;
  double left = -INFINITY, top = -INFINITY, right = INFINITY, bottom = INFINITY;

  TGdipClip() = default;
  TGdipClip(const TGdipClip&) = delete;
  TGdipClip& operator=(const TGdipClip&) = delete;
  // Lets go of the records outward one at a time: a chain of a million
  // clips would overflow the stack if each record freed the next.
  ~TGdipClip();

  // Calls f with each path of the clip, the outermost first.
  template <class F>
  void ForEachPath(F&& f) const {
    std::vector<const TGdipClip*> chain;
    for (const TGdipClip* c = this; c; c = c->outer.get()) chain.push_back(c);
    for (auto c = chain.rbegin(); c != chain.rend(); ++c)
      for (const TGdipPathData& p : (*c)->paths) f(p);
  }
};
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
  // A metafile being recorded (no frames): what graphics on it draw, saved
  // as EMF+ into the stream when the image is disposed of.
  std::unique_ptr<TMetafile> recording;
  TStream* recordingOut = nullptr;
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
  // The colour matrix's alpha scale (the only matrix taken).
  double alpha = 1;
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
  // The clip cairo holds, as a stack of cairo_save's, outermost first. A
  // base entry resets the clip to the device context's rectangle for one
  // pixel offset and anti-aliasing; each entry after it intersects one
  // record of the clip, from the outermost record on. A change of clip
  // restores the entries that differ and intersects the records that are
  // new, so that narrowing and restoring a deep clip costs the records that
  // change, not the whole chain each time. Records are held, not only
  // compared: a freed clip's address can come back for a new one.
  struct TAppliedClip {
    TGdipClipRef record;  // nullptr: a base entry
    size_t base = 0;      // the index of the base entry it stands on
    double offset = 0;
    bool dcClipped = false;
    TRect dcRect;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
  };
  std::vector<TAppliedClip> applied;
  // The entry on top of the stack, which is what the stack amounts to: its
  // record is the whole clip in force. nullptr when nothing is applied (no
  // clip, no rectangle).
  const TAppliedClip* AppliedTop() const { return applied.empty() ? nullptr : &applied.back(); }
  // Set when the clip is to be made again even though it has not changed
  // (a group ended): the entries whose anti-aliasing differs from the
  // drawing's are.
  bool clipStale = false;
  // Restores the entries of the stack past its first count.
  void RestoreClips(size_t count);
  // How many clip paths Begin has given cairo: what the changes of clip have
  // cost so far.
  size_t clipPathsGiven = 0;
  // A soft mask (alpha only) and where its top-left pixel lies; nullptr when
  // drawing is not masked.
  cairo_surface_t* softMask = nullptr;
  int32_t maskX = 0, maskY = 0;
  // The blend mode as cairo's operator, and the groups open on cr, innermost
  // last: whether each knocks out, whether it started as a copy of what lies
  // below it, and for a knockout group on its backdrop what lay below it when
  // it began (its drawings blend with that, not with one another).
  cairo_operator_t blend = CAIRO_OPERATOR_OVER;
  struct TGroup {
    bool knockout = false;
    int32_t start = 0;  // GroupStart
    std::shared_ptr<cairo_surface_t> backdrop;
    // The entries of the clip stack below the group: they stay until it ends.
    size_t clipFloor = 0;
  };
  std::vector<TGroup> groups;
  // The coverage a GroupStartCoverage layer left for the next backdrop group.
  cairo_pattern_t* coverage = nullptr;
  // The operator a drawing uses: its blend mode, or in a knockout group the
  // replacing one.
  cairo_operator_t DrawingOperator() const {
    return !groups.empty() && groups.back().knockout ? CAIRO_OPERATOR_SOURCE : blend;
  }
  // What a drawing in the innermost group blends with before it replaces
  // what the group holds: the group's backdrop when the group knocks out on
  // it and the blend mode is not Normal; nullptr when replacing alone is
  // right (Normal, or nothing below to blend with).
  cairo_surface_t* KnockoutBackdrop() const {
    return !groups.empty() && groups.back().knockout && blend != CAIRO_OPERATOR_OVER ? groups.back().backdrop.get()
                                                                                     : nullptr;
  }
  // Recording: drawing goes into the metafile (of the device context or of
  // a metafile image) instead of a surface; the clip as it records it, each
  // of its records converted once (see TGdipClip::recorded).
  TMetafile* recorder = nullptr;
  TGdipClipRef recordedSource;
  bool recordedDCClip = false;
  TRect recordedDCRect;
  TMetafileClip recordedClip;
  TMetafileClip RecordingClip();

  ~GpGraphics() {
    if (cr) cairo_destroy(cr);
    if (softMask) cairo_surface_destroy(softMask);
    if (coverage) cairo_pattern_destroy(coverage);
  }
  // Readies cairo for one drawing call: target, anti-aliasing, pixel offset
  // and clip. nullptr when the target cannot be drawn on.
  // Without State only the target, the anti-aliasing and the clip are made
  // current: for callers that write the target's pixels themselves and set
  // the rest (matrix and operator) only when they draw through cairo after
  // all, with SetDrawingState.
  cairo_t* Begin(bool State = true);
  void SetDrawingState(cairo_t* context);
};

// Brackets one drawing call that has to go to a layer of its own first, and
// does nothing when none is needed:
// - on a graphics with a soft mask, the layer reaches the target through the
//   mask;
// - in a knockout group whose drawings blend with its backdrop (see
//   KnockoutBackdrop), the layer's colours are blended with the backdrop at
//   the drawing's opacity (the constant alpha of its brush, 0..1; other
//   alpha, coverage and the soft mask count as its shape), and the result
//   replaces what the group holds as far as the shape reaches.
// The layer covers only the mask's rectangle, cut to box (device pixels x0,
// y0, x1, y1) when the caller knows what the call reaches, so that a small
// fill under a page-sized mask composites its own pixels and not the page's.
// The current path is kept.
class TGdipLayeredDraw {
 public:
  TGdipLayeredDraw(const GpGraphics& g, cairo_t* cr, const double* box = nullptr, double opacity = 1);
  ~TGdipLayeredDraw();
  TGdipLayeredDraw(const TGdipLayeredDraw&) = delete;
  TGdipLayeredDraw& operator=(const TGdipLayeredDraw&) = delete;

 private:
  const GpGraphics& G;
  cairo_t* Cr;
  cairo_surface_t* Backdrop;  // G's knockout backdrop when blending with it
  double Opacity;
};


bool GdipIsStarted();
// The device pixels (x0, y0, x1, y1) that filling the current path can reach,
// or stroking it with a pen that reaches margin (user space) beyond it.
void GdipPathDeviceBox(cairo_t* cr, double margin, double box[4]);
// Makes a path in cairo from stored points; far coordinates are cut back to a
// box that cairo's fixed-point numbers hold (see the source). margin > 0
// marks a stroke: open pieces are kept open and cut with that margin.
void GdipEmitPath(cairo_t* cr, const TGdipPathData& path, double margin);
cairo_filter_t GdipFilterFor(int32_t interpolation);
// An image surface of 32-bit pixels (with alpha or without).
bool GdipPixelSurface(cairo_surface_t* s);
// A stored path as the metafile keeps it.
TMetafilePath GdipMetafilePath(const TGdipPathData& path);
