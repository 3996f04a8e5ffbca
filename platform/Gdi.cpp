// SPDX-License-Identifier: Apache-2.0
#include "platform/Gdi.h"

#include "platform/Metafile.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "platform/PlatformMemory.h"

namespace {

// 1 << 22 is 4194304, half of the ±2^23 that the 24 integer bits of cairo's fixed point can hold,
// leaving room for the half-pixel offset and pen width added to it.
constexpr int32_t kFarCoordinate = 1 << 22;

// TColor keeps red in its low byte (0x00BBGGRR), so 0x0000FF sets a source of pure red.
void SetSourceColor(cairo_t* cr, TColor c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       ((c >> 16) & 0xFF) / 255.0);
}

// Only 24-bit and 32-bit bitmaps get a cairo surface; with any other format drawing calls fail.
bool Drawable(const TBitmap& b) {
  return !b.Empty() &&
         (b.PixelFormat() == TPixelFormat::pf24bit || b.PixelFormat() == TPixelFormat::pf32bit);
}

// Copies rows of 24-bit BGR into cairo's 32-bit xRGB (little-endian B, G, R, X).
void Expand24(const TBitmap& from, uint8_t* to, int toStride) {
  // The destination must have Height rows of at least Width * 4 bytes each; the source rows are
  // read as Width * 3 bytes.
  for (int y = 0; y < from.Height(); ++y) {
    const uint8_t* s = from.ScanLine(y);
    uint8_t* d = to + size_t(y) * toStride;
    for (int x = 0; x < from.Width(); ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      // cairo's RGB24 ignores the fourth byte, which is set to 0xFF so the copy reads as opaque.
      d[3] = 0xFF;
    }
  }
}

// The reverse of Expand24: the fourth byte of each source pixel is dropped.
void Pack24(const uint8_t* from, int fromStride, TBitmap& to) {
  for (int y = 0; y < to.Height(); ++y) {
    const uint8_t* s = from + size_t(y) * fromStride;
    uint8_t* d = to.ScanLine(y);
    for (int x = 0; x < to.Width(); ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

// A cairo image surface holding a copy of any bitmap, for reading.
cairo_surface_t* SurfaceCopyOf(const TBitmap& b) {
  if (b.Empty()) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b.Width(), b.Height());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // cairo requires a flush before its memory is written directly and mark_dirty afterwards, or it
  // may keep using stale cached pixels.
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  if (b.PixelFormat() == TPixelFormat::pf24bit) {
    Expand24(b, data, stride);
  } else {
    for (int y = 0; y < b.Height(); ++y) {
      uint32_t* d = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
      for (int x = 0; x < b.Width(); ++x) {
        const uint32_t c = b.GetPixel(x, y);  // 0x00BBGGRR
        // For c = 0x00123456 (B 0x12, G 0x34, R 0x56), this gives 0xFF563412, cairo's xRGB with
        // red 0x56.
        d[x] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      }
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

bool SetSurfaceJPEGData(void* cairoSurface, const std::string& jpeg) {
  auto* surface = static_cast<cairo_surface_t*>(cairoSurface);
  if (!surface || jpeg.empty() || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  // The copy goes on the heap so that cairo owns it; release deletes it when the surface drops the
  // attached data.
  auto* bytes = new std::string(jpeg);
  auto release = [](void* data) { delete static_cast<std::string*>(data); };
  if (cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG,
                                  reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(), release,
                                  bytes) != CAIRO_STATUS_SUCCESS) {
    // The attach was refused, so the string is freed here.
    delete bytes;
    return false;
  }
  // One id per picture: a document surface writes a picture drawn on many
  // pages once.
  static std::atomic<uint64_t> next{1};
  // The counter is atomic, so surfaces tagged from different threads still get distinct ids: the
  // first is suffix 1, the next 2.
  auto* id = new std::string("velomira-jpeg-" + std::to_string(next++));
  if (cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID,
                                  reinterpret_cast<const unsigned char*>(id->data()), id->size(), release,
                                  id) != CAIRO_STATUS_SUCCESS)
    delete id;
  return true;
}

// The cairo side of a device context. For a 32-bit bitmap the surface is the
// bitmap's own memory; for 24 bits it is a working copy that Prepare loads and
// GdiFlush writes back.
struct TDeviceContext::TSurface {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // Set for a surface built over the vector target; such a surface is never copied back.
  bool vector = false;  // the device context's vector target
  bool copy = false;    // 24 bits: the surface is a working copy
  bool loaded = false;  // the surface holds the bitmap's current bytes
  bool dirty = false;   // drawn since the last flush
  // What the surface was made for, to notice a resized or reformatted bitmap.
  int width = 0, height = 0;
  TPixelFormat format = TPixelFormat::pf24bit;
  // The bitmap's pixel pointer at creation. Matches compares it for 32-bit bitmaps, whose surface
  // draws in that memory, so moved pixels force a new surface.
  const uint8_t* bits = nullptr;

  // Only a 24-bit working copy uses this block; a 32-bit surface draws straight into the bitmap.
  void* block = nullptr;  // memory of a working copy
  size_t blockSize = 0;

  // The cairo_t is destroyed before the surface it draws on.
  ~TSurface() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    PlatformFreeArenaBlock(block, blockSize);
  }
  bool Matches(const TBitmap& b) const {
    // A working copy owns its memory, so the bitmap's pointer only matters when the surface uses
    // the bitmap's bytes directly.
    return b.Width() == width && b.Height() == height && b.PixelFormat() == format &&
           (copy || b.Bits() == bits);
  }
};

TDeviceContext::TDeviceContext(TBitmap& bitmap) : FBitmap(&bitmap) {}

// The flush comes first so drawing held in a 24-bit working copy reaches the bitmap; clearing the
// vector target then drops the surface and releases the target's reference.
TDeviceContext::~TDeviceContext() {
  GdiFlush();
  SetVectorTarget(nullptr, 0, 0);
}

void TDeviceContext::SetVectorTarget(void* cairoSurface, int32_t width, int32_t height) {
  // The old cairo_t and surface go before the target reference is released below.
  FSurface.reset();
  if (FVector) cairo_surface_destroy(static_cast<cairo_surface_t*>(FVector));
  // The context takes its own reference, so the caller may release theirs.
  FVector = cairoSurface ? cairo_surface_reference(static_cast<cairo_surface_t*>(cairoSurface)) : nullptr;
  FVectorWidth = FVector ? std::max(width, 0) : 0;
  FVectorHeight = FVector ? std::max(height, 0) : 0;
  // With a vector target, drawing is always clipped to the page rectangle; negative sizes give an
  // empty page.
  FClipped = FVector != nullptr;
  FClip = TRect{0, 0, FVectorWidth, FVectorHeight};
  FInBracket = FHasPath = false;
  FPath.clear();
}

// FFirstRow is the device row shown as bitmap row 0: with 1000, drawing at y = 1000 lands on the
// bitmap's first row. Pending drawing is flushed under the old mapping, and the surface is dropped
// so Prepare builds one with the new offset.
void TDeviceContext::SetFirstRow(int32_t firstRow) {
  if (firstRow == FFirstRow) return;
  GdiFlush();
  FSurface.reset();
  FFirstRow = firstRow;
}

// Builds the cairo surface on demand and returns it ready for drawing, or nullptr when nothing can
// be drawn.
TDeviceContext::TSurface* TDeviceContext::Prepare() {
  if (FVector) {
    if (!FSurface) {
      auto* target = static_cast<cairo_surface_t*>(FVector);
      if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) return nullptr;
      auto s = std::make_unique<TSurface>();
      s->vector = s->loaded = true;
      s->width = FVectorWidth;
      s->height = FVectorHeight;
      s->surface = cairo_surface_reference(target);
      s->cr = cairo_create(s->surface);
      // Returning here lets the unique_ptr free the half-built surface.
      if (cairo_status(s->cr) != CAIRO_STATUS_SUCCESS) return nullptr;
      // No antialiasing, so edges cover whole pixels as the device's own drawing does.
      cairo_set_antialias(s->cr, CAIRO_ANTIALIAS_NONE);
      // The clip lives in the cairo_t, so a new cairo_t must have the stored rectangle applied
      // again.
      if (FClipped) {
        cairo_rectangle(s->cr, FClip.Left, FClip.Top, FClip.Right - FClip.Left, FClip.Bottom - FClip.Top);
        cairo_clip(s->cr);
      }
      FSurface = std::move(s);
    }
    return FSurface.get();
  }
  TBitmap& b = *FBitmap;
  if (!Drawable(b)) {
    FSurface.reset();
    return nullptr;
  }
  if (FSurface && !FSurface->Matches(b)) {
    FSurface.reset();
    // The new cairo_t carries no clip, so the stored clip no longer applies to bitmap drawing.
    FClipped = false;
  }
  if (!FSurface) {
    auto s = std::make_unique<TSurface>();
    s->width = b.Width();
    s->height = b.Height();
    s->format = b.PixelFormat();
    s->bits = b.Bits();
    s->copy = b.PixelFormat() == TPixelFormat::pf24bit;
    if (s->copy) {
      // The copy lives in a block of our own so that a large page takes huge
      // pages and comes present, as its bitmap does: the copy of the bitmap
      // below writes all of it.
      const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, b.Width());
      // cairo returns a negative stride for a width it cannot hold.
      if (stride <= 0) return nullptr;
      // A 100-pixel-wide bitmap has a stride of 400 bytes, so 50 rows take 20000 bytes.
      s->blockSize = size_t(stride) * size_t(b.Height());
      try {
        s->block = PlatformAllocateArenaBlock(s->blockSize);
        PlatformPopulateBlock(s->block, s->blockSize);
      } catch (const std::bad_alloc&) {
        // Any block already allocated is freed when s is destroyed.
        return nullptr;
      }
      s->surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(s->block),
                                                       CAIRO_FORMAT_RGB24, b.Width(),
                                                       b.Height(), stride);
    } else {
      s->surface = cairo_image_surface_create_for_data(b.Bits(), CAIRO_FORMAT_RGB24, b.Width(),
                                                       b.Height(), static_cast<int>(b.Stride()));
    }
    if (cairo_surface_status(s->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    // A device offset of -FFirstRow maps device row FFirstRow to the surface's first row.
    if (FFirstRow != 0) cairo_surface_set_device_offset(s->surface, 0, -double(FFirstRow));
    s->cr = cairo_create(s->surface);
    if (cairo_status(s->cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_set_antialias(s->cr, CAIRO_ANTIALIAS_NONE);
    FSurface = std::move(s);
  }
  TSurface* s = FSurface.get();
  // GdiFlush clears loaded, so the next Prepare reads the bitmap again and picks up any changes
  // made to it directly in between.
  if (!s->loaded) {
    cairo_surface_flush(s->surface);
    if (s->copy)
      Expand24(b, cairo_image_surface_get_data(s->surface),
               cairo_image_surface_get_stride(s->surface));
    cairo_surface_mark_dirty(s->surface);
    s->loaded = true;
  }
  return s;
}

// Copies the working copy back only when something was drawn and the bitmap still has the same
// size and format, so the rows cannot overrun.
void TDeviceContext::GdiFlush() {
  TSurface* s = FSurface.get();
  if (!s || s->vector) return;
  cairo_surface_flush(s->surface);
  if (s->dirty && s->copy && s->Matches(*FBitmap))
    Pack24(cairo_image_surface_get_data(s->surface), cairo_image_surface_get_stride(s->surface),
           *FBitmap);
  s->dirty = false;
  // Forces the next Prepare to reload the copy from the bitmap.
  s->loaded = false;
}

bool TDeviceContext::CanDraw() const { return FVector || Drawable(*FBitmap); }

// Drawing done by the caller is not seen here, so the surface is marked dirty up front. The clip
// is returned because it lives in this context's cairo_t and not in the surface.
void* TDeviceContext::DrawingSurface(bool& clipped, TRect& clip) {
  TSurface* s = Prepare();
  if (!s) return nullptr;
  s->dirty = true;
  clipped = FClipped;
  clip = FClip;
  return s->surface;
}

int TDeviceContext::SetPolyFillMode(int mode) {
  // An unknown mode returns 0 and leaves the current mode in place; otherwise the previous mode is
  // returned.
  if (mode != ALTERNATE && mode != WINDING) return 0;
  const int old = FFillMode;
  FFillMode = mode;
  return old;
}

// Drops any earlier path; until EndPath, moves and lines are recorded instead of drawn.
bool TDeviceContext::BeginPath() {
  FPath.clear();
  FInBracket = true;
  FHasPath = false;
  return true;
}

// Only a finished bracket sets FHasPath, which StrokePath, FillPath and StrokeAndFillPath require.
bool TDeviceContext::EndPath() {
  if (!FInBracket) return false;
  FInBracket = false;
  FHasPath = true;
  return true;
}

bool TDeviceContext::AbortPath() {
  FPath.clear();
  FInBracket = false;
  FHasPath = false;
  return true;
}

bool TDeviceContext::MoveToEx(int32_t x, int32_t y, TPoint* previous) {
  if (previous) *previous = FPosition;
  FPosition = {x, y};
  // Inside a bracket, each move starts a new figure.
  if (FInBracket) FPath.push_back({kMove, x, y});
  return true;
}

bool TDeviceContext::LineTo(int32_t x, int32_t y) {
  if (FInBracket) {
    if (FPath.empty()) FPath.push_back({kMove, FPosition.x, FPosition.y});
    FPath.push_back({kLine, x, y});
    FPosition = {x, y};
    return true;
  }
  // Drawn at once: a one-figure path stroked with the pen.
  std::vector<TFigurePoint> saved;
  // Moving the recorded path aside keeps a finished path that is still waiting for StrokePath or
  // FillPath.
  saved.swap(FPath);
  FPath = {{kMove, FPosition.x, FPosition.y}, {kLine, x, y}};
  FPosition = {x, y};
  const bool ok = PaintPath(false, true);
  FPath.swap(saved);
  return ok;
}

bool TDeviceContext::PolyBezierTo(const TPoint* p, int count) {
  // Each curve takes two control points and an end point, so a count of 6 draws two curves.
  if (!p || count < 0 || count % 3 != 0) return false;
  if (count == 0) return true;
  std::vector<TFigurePoint> saved;
  if (!FInBracket) saved.swap(FPath);
  if (FPath.empty()) FPath.push_back({kMove, FPosition.x, FPosition.y});
  for (int i = 0; i < count; ++i) FPath.push_back({kBezier, p[i].x, p[i].y});
  FPosition = p[count - 1];
  if (FInBracket) return true;
  const bool ok = PaintPath(false, true);
  FPath.swap(saved);
  return ok;
}

bool TDeviceContext::CloseFigure() {
  // Fails outside a bracket, on an empty path, and when the figure has just been closed.
  if (!FInBracket || FPath.empty() || FPath.back().kind == kClose) return false;
  // The position returns to the figure's start.
  for (auto it = FPath.rbegin(); it != FPath.rend(); ++it) {
    if (it->kind == kMove) {
      FPosition = {it->x, it->y};
      break;
    }
  }
  // For move (0,0), line (10,0), line (10,10), the position and the close point both become (0,0).
  FPath.push_back({kClose, FPosition.x, FPosition.y});
  return true;
}

// Needs FSurface, so it runs only after Prepare has succeeded. Strokes pass 0.5 and fills pass 0.
void TDeviceContext::BuildPath(double offset) {
  cairo_t* cr = FSurface->cr;
  // cairo keeps coordinates in 24.8 fixed point; far-away points are pulled
  // in to a range it holds (the device itself refuses such coordinates).
  auto c = [](int32_t v) { return double(std::clamp(v, -kFarCoordinate, kFarCoordinate)); };
  cairo_new_path(cr);
  for (size_t i = 0; i < FPath.size(); ++i) {
    const TFigurePoint& p = FPath[i];
    switch (p.kind) {
      case kMove: cairo_move_to(cr, c(p.x) + offset, c(p.y) + offset); break;
      case kLine: cairo_line_to(cr, c(p.x) + offset, c(p.y) + offset); break;
      case kBezier:
        // A Bézier uses three points; when fewer than three are left, they are skipped.
        if (i + 2 < FPath.size()) {
          const TFigurePoint& q = FPath[i + 1];
          const TFigurePoint& r = FPath[i + 2];
          cairo_curve_to(cr, c(p.x) + offset, c(p.y) + offset, c(q.x) + offset, c(q.y) + offset,
                         c(r.x) + offset, c(r.y) + offset);
        }
        i += 2;
        break;
      case kClose: cairo_close_path(cr); break;
    }
  }
}

// Converts the path for the recorder: type 0 for a move, 1 for a line, 3 for each Bézier point,
// and a close sets 0x80 on the last point's type.
TMetafilePath TDeviceContext::RecordedPath() const {
  TMetafilePath path;
  path.EvenOdd = FFillMode != WINDING;
  for (size_t i = 0; i < FPath.size(); ++i) {
    const TFigurePoint& p = FPath[i];
    const TMetafilePoint at{float(p.x), float(p.y)};
    switch (p.kind) {
      case kMove:
        path.Points.push_back(at);
        path.Types.push_back(0);
        break;
      case kLine:
        path.Points.push_back(at);
        path.Types.push_back(1);
        break;
      case kBezier:
        if (i + 2 < FPath.size()) {
          for (size_t k = 0; k < 3; ++k) {
            path.Points.push_back({float(FPath[i + k].x), float(FPath[i + k].y)});
            path.Types.push_back(3);
          }
        }
        i += 2;
        break;
      case kClose:
        // A close with no points before it adds nothing.
        if (!path.Types.empty()) path.Types.back() |= 0x80;
        break;
    }
  }
  return path;
}

namespace {

// The same conversion as SurfaceCopyOf's: 0x00123456 gives 0xFF563412.
uint32_t ARGBOf(TColor c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TMetafileClip RectClip(bool clipped, const TRect& r) {
  // Null means the recorder draws without a clip.
  if (!clipped) return nullptr;
  return MetafileClip(nullptr, {MetafileRectanglePath(r.Left, r.Top, r.Right, r.Bottom)});
}

}  // namespace

// Uses the same style tests as PaintPath, and its cap and join codes switch at the same pen width
// of 1.
bool TDeviceContext::RecordPaint(bool fill, bool stroke) {
  const TMetafilePath path = RecordedPath();
  const TMetafileClip clip = RectClip(FClipped, FClip);
  if (fill && FBrush.Style == TBrushStyle::bsSolid) FRecorder->FillPath(path, ARGBOf(FBrush.Color), clip);
  if (stroke && FPen.Style == TPenStyle::psSolid) {
    TMetafilePen pen;
    pen.ARGB = ARGBOf(FPen.Color);
    pen.Width = float(FPen.Width <= 1 ? 1 : FPen.Width);
    pen.Cap = FPen.Width <= 1 ? 1 : 2;
    pen.Join = FPen.Width <= 1 ? 0 : 2;
    FRecorder->StrokePath(path, pen, clip);
  }
  return true;
}

void TDeviceContext::RecordRect(double x, double y, double width, double height, TColor color) {
  FRecorder->FillPath(MetafileRectanglePath(x, y, x + width, y + height), ARGBOf(color), RectClip(FClipped, FClip));
}

bool TDeviceContext::RecordDIB(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                               int32_t swidth, int32_t sheight, const TBitmap& source, uint32_t rop) {
  // Zero sizes succeed without drawing; any raster operation other than SRCCOPY fails.
  if (rop != SRCCOPY || swidth == 0 || sheight == 0 || width == 0 || height == 0) return rop == SRCCOPY;
  // The block of the source, made opaque 32-bit.
  const int32_t x0 = std::clamp(std::min(sx, sx + swidth), 0, source.Width());
  const int32_t x1 = std::clamp(std::max(sx, sx + swidth), 0, source.Width());
  const int32_t y0 = std::clamp(std::min(sy, sy + sheight), 0, source.Height());
  const int32_t y1 = std::clamp(std::max(sy, sy + sheight), 0, source.Height());
  if (x1 <= x0 || y1 <= y0) return true;
  TBitmap block(source);
  // The source is converted on a copy, so its own format does not change.
  if (!block.SetPixelFormat(TPixelFormat::pf32bit)) return false;
  std::vector<uint8_t> pixels;
  pixels.reserve(size_t(x1 - x0) * size_t(y1 - y0) * 4);
  for (int32_t row = y0; row < y1; ++row) {
    const uint8_t* p = block.ScanLine(row) + size_t(x0) * 4;
    for (int32_t col = x0; col < x1; ++col, p += 4) {
      // The first three bytes of each 32-bit pixel are kept, and a fourth byte of 255 is added
      // after them.
      pixels.insert(pixels.end(), p, p + 3);
      pixels.push_back(255);
    }
  }
  // Source pixels to the destination block; negative sizes mirror.
  const double a = double(width) / swidth, d = double(height) / sheight;
  // The translation shifts the image by the source columns cut away by clamping: width 200 over
  // swidth 100 gives a = 2, and sx = -10 clamped to x0 = 0 places the image at x + 20.
  const double matrix[6] = {a, 0, 0, d, x + (x0 - sx) * a, y + (y0 - sy) * d};
  FRecorder->DrawImage(pixels.data(), x1 - x0, y1 - y0, (x1 - x0) * 4, matrix, RectClip(FClipped, FClip));
  return true;
}

// Fill runs before stroke, so the outline is drawn over the fill. When recording, nothing is drawn
// here.
bool TDeviceContext::PaintPath(bool fill, bool stroke) {
  if (FRecorder) return RecordPaint(fill, stroke);
  TSurface* s = Prepare();
  if (!s) return false;
  cairo_t* cr = s->cr;
  if (fill && FBrush.Style == TBrushStyle::bsSolid) {
    // Pixel (x, y) is filled when its centre lies inside; whole-number
    // vertices then fill the same pixels as the device does.
    BuildPath(0);
    cairo_set_fill_rule(cr, FFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                 : CAIRO_FILL_RULE_EVEN_ODD);
    SetSourceColor(cr, FBrush.Color);
    cairo_fill(cr);
  }
  if (stroke && FPen.Style == TPenStyle::psSolid) {
    // Lines run through pixel centres.
    BuildPath(0.5);
    if (FPen.Width <= 1) {
      cairo_set_line_width(cr, 1);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    } else {
      // A very wide pen is held to the same limit as coordinates.
      cairo_set_line_width(cr, std::min(FPen.Width, kFarCoordinate));
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
    SetSourceColor(cr, FPen.Color);
    cairo_stroke(cr);
  }
  // The cairo path is cleared so that later fills and clips do not pick it up.
  cairo_new_path(cr);
  s->dirty = true;
  return true;
}

bool TDeviceContext::StrokePath() {
  if (!FHasPath) return false;
  const bool ok = PaintPath(false, true);
  // Painting uses up the path, whether or not it succeeded.
  AbortPath();
  return ok;
}

bool TDeviceContext::FillPath() {
  if (!FHasPath) return false;
  const bool ok = PaintPath(true, false);
  AbortPath();
  return ok;
}

bool TDeviceContext::StrokeAndFillPath() {
  if (!FHasPath) return false;
  // Open figures are closed for the outline as well as for the fill.
  std::vector<TFigurePoint> closed;
  for (size_t i = 0; i < FPath.size(); ++i) {
    // A close is inserted wherever an open figure is followed by a move: move, line, line, move,
    // line becomes move, line, line, close, move, line, close. The close's coordinates are never
    // read.
    if (FPath[i].kind == kMove && !closed.empty() && closed.back().kind != kClose)
      closed.push_back({kClose, 0, 0});
    closed.push_back(FPath[i]);
  }
  if (!closed.empty() && closed.back().kind != kClose) closed.push_back({kClose, 0, 0});
  FPath.swap(closed);
  const bool ok = PaintPath(true, true);
  AbortPath();
  return ok;
}

// Needs FSurface. The rectangle is clamped to one pixel beyond each edge: with first row 1000 and
// height 500, y stays within 999 to 1501.
void TDeviceContext::FillColorRect(double x, double y, double width, double height,
                                   TColor color) {
  // Limited to the surface: cairo's fixed-point coordinates cannot hold the
  // whole 32-bit range.
  const double x1 = std::clamp(x + width, -1.0, FSurface->width + 1.0);
  const double top = FVector ? 0.0 : double(FFirstRow);
  const double y1 = std::clamp(y + height, top - 1.0, top + FSurface->height + 1.0);
  x = std::clamp(x, -1.0, FSurface->width + 1.0);
  y = std::clamp(y, top - 1.0, top + FSurface->height + 1.0);
  cairo_t* cr = FSurface->cr;
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, x1 - x, y1 - y);
  SetSourceColor(cr, color);
  cairo_fill(cr);
  FSurface->dirty = true;
}

// Writes straight into the 24-bit rows; r and the clip are in device rows, so with FFirstRow 1000
// a top of 0 becomes row 1000, the bitmap's first row.
void TDeviceContext::FillBitmapRect(const TRect& r, TColor color) {
  TBitmap& b = *FBitmap;
  int32_t left = std::max(r.Left, 0), top = std::max(r.Top, FFirstRow);
  int32_t right = std::min(r.Right, b.Width()), bottom = std::min(r.Bottom, FFirstRow + b.Height());
  if (FClipped) {
    left = std::max(left, FClip.Left);
    top = std::max(top, FClip.Top);
    right = std::min(right, FClip.Right);
    bottom = std::min(bottom, FClip.Bottom);
  }
  if (right <= left || bottom <= top) return;
  // The bytes are stored in memory order, blue first, as 24-bit rows keep them.
  const uint8_t bgr[3] = {uint8_t((color >> 16) & 0xFF), uint8_t((color >> 8) & 0xFF),
                          uint8_t(color & 0xFF)};
  // A grey colour has three equal bytes, so a single memset fills the whole row.
  const bool grey = bgr[0] == bgr[1] && bgr[1] == bgr[2];
  const size_t bytes = size_t(right - left) * 3;
  for (int32_t y = top; y < bottom; ++y) {
    uint8_t* d = b.ScanLine(y - FFirstRow) + size_t(left) * 3;
    if (grey) {
      std::memset(d, bgr[0], bytes);
    } else {
      for (size_t i = 0; i < bytes; i += 3) std::memcpy(d + i, bgr, 3);
    }
  }
}

bool TDeviceContext::FillRect(const TRect& r, const TBrush& brush) {
  if (FRecorder) {
    if (brush.Style != TBrushStyle::bsClear && r.Right > r.Left && r.Bottom > r.Top)
      RecordRect(r.Left, r.Top, double(r.Right) - r.Left, double(r.Bottom) - r.Top, brush.Color);
    return true;
  }
  // Filling a 24-bit bitmap that holds everything drawn so far needs no
  // drawing surface: clearing a fresh page this way costs one pass over its
  // bytes instead of a surface, a copy in and a copy back.
  if (!FVector && (!FSurface || !FSurface->loaded) && Drawable(*FBitmap) &&
      FBitmap->PixelFormat() == TPixelFormat::pf24bit) {
    if (brush.Style != TBrushStyle::bsClear) FillBitmapRect(r, brush.Color);
    return true;
  }
  if (!Prepare()) return false;
  if (brush.Style == TBrushStyle::bsClear || r.Right <= r.Left || r.Bottom <= r.Top) return true;
  FillColorRect(r.Left, r.Top, double(r.Right) - r.Left, double(r.Bottom) - r.Top, brush.Color);
  return true;
}

bool TDeviceContext::PatBlt(int32_t x, int32_t y, int32_t width, int32_t height,
                            uint32_t rop) {
  // The surface must exist before FillColorRect runs, so it is prepared first.
  if (!FRecorder && !Prepare()) return false;
  TColor color;
  switch (rop) {
    case WHITENESS: color = 0xFFFFFF; break;
    case BLACKNESS: color = 0; break;
    case PATCOPY:
      if (FBrush.Style == TBrushStyle::bsClear) return true;
      color = FBrush.Color;
      break;
    default: return false;
  }
  // Negative sizes reach from the other side.
  double x0 = x, y0 = y, w = width, h = height;
  // x = 10 with width -4 fills from 6 to 10.
  if (w < 0) { x0 += w; w = -w; }
  if (h < 0) { y0 += h; h = -h; }
  if (FRecorder) RecordRect(x0, y0, w, h, color);
  else FillColorRect(x0, y0, w, h, color);
  return true;
}

int TDeviceContext::IntersectClipRect(int32_t left, int32_t top, int32_t right,
                                      int32_t bottom) {
  // Corners may come in either order; they are normalized first.
  TRect r{std::min(left, right), std::min(top, bottom), std::max(left, right),
          std::max(top, bottom)};
  if (FClipped) {
    r = {std::max(r.Left, FClip.Left), std::max(r.Top, FClip.Top),
         std::min(r.Right, FClip.Right), std::min(r.Bottom, FClip.Bottom)};
  }
  // When recording, the clip is only stored; each recorded drawing call takes it through RectClip.
  if (FRecorder) {
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    FClip = r;
    FClipped = true;
    return (r.Right > r.Left && r.Bottom > r.Top) ? SIMPLEREGION : NULLREGION;
  }
  TSurface* s = Prepare();
  if (!s) return ERROR_REGION;
  r.Left = std::clamp(r.Left, 0, s->width);
  r.Right = std::clamp(r.Right, 0, s->width);
  const int32_t firstRow = s->vector ? 0 : FFirstRow;
  // Rows are clamped in device rows, which are offset by FFirstRow for a bitmap and start at 0 for
  // a vector target.
  r.Top = std::clamp(r.Top, firstRow, firstRow + s->height);
  r.Bottom = std::clamp(r.Bottom, firstRow, firstRow + s->height);
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  FClip = r;
  FClipped = true;
  cairo_new_path(s->cr);
  cairo_rectangle(s->cr, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  // cairo_clip intersects with the clip already in the cairo_t, matching the intersection computed
  // above.
  cairo_clip(s->cr);
  // An empty intersection still clips everything out and reports NULLREGION.
  return (r.Right > r.Left && r.Bottom > r.Top) ? SIMPLEREGION : NULLREGION;
}

// Replaces the clip rather than intersecting it. A null clip with a vector target falls back to
// the page rectangle. Without a cairo_t yet, the rectangle is only stored.
void TDeviceContext::SelectClipRect(const TRect* clip) {
  FClipped = clip != nullptr || FVector != nullptr;
  FClip = clip ? *clip : TRect{0, 0, FVectorWidth, FVectorHeight};
  TSurface* s = FSurface.get();
  if (!s || !s->cr) return;
  cairo_reset_clip(s->cr);
  if (!FClipped) return;
  cairo_new_path(s->cr);
  cairo_rectangle(s->cr, FClip.Left, FClip.Top, FClip.Right - FClip.Left, FClip.Bottom - FClip.Top);
  cairo_clip(s->cr);
}

bool TDeviceContext::Transfer(int32_t x, int32_t y, int32_t width, int32_t height,
                              TDeviceContext* sourceDC, const TBitmap* sourceBitmap, int32_t sx,
                              int32_t sy, int32_t swidth, int32_t sheight, uint32_t rop,
                              const std::string* jpeg) {
  // Any other raster operation is treated as a pattern fill of the destination block.
  if (rop != SRCCOPY) return PatBlt(x, y, width, height, rop);
  // The destination is prepared before the source, so copying a context onto itself finds the same
  // surface.
  TSurface* d = Prepare();
  if (!d) return false;
  if (width == 0 || height == 0 || swidth == 0 || sheight == 0) return true;

  cairo_surface_t* src = nullptr;
  // A vector target keeps no pixels, so it cannot be a source.
  if (sourceDC && sourceDC->FVector) return false;  // nothing to read back
  if (sourceDC) {
    TSurface* s = sourceDC->Prepare();
    if (!s) return false;
    if (s == d) {
      // Reading and writing one surface: copy the source first.
      src = cairo_surface_create_similar_image(d->surface, CAIRO_FORMAT_RGB24, d->width,
                                               d->height);
      double offsetX = 0, offsetY = 0;
      cairo_surface_get_device_offset(d->surface, &offsetX, &offsetY);
      // The snapshot shares the destination's device offset, so source coordinates select the same
      // pixels.
      cairo_surface_set_device_offset(src, offsetX, offsetY);
      cairo_t* c = cairo_create(src);
      cairo_set_source_surface(c, d->surface, 0, 0);
      cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
      cairo_paint(c);
      cairo_destroy(c);
    } else {
      // Drawing still pending on the source surface must be finished before it is read.
      cairo_surface_flush(s->surface);
      src = cairo_surface_reference(s->surface);
    }
  } else {
    src = SurfaceCopyOf(*sourceBitmap);
    if (!src) return false;
    // Only a vector destination can embed the compressed bytes; a bitmap destination just uses the
    // pixels.
    if (jpeg && d->vector) SetSurfaceJPEGData(src, *jpeg);
  }

  // The pattern maps destination pixels back to source pixels; negative sizes
  // on either side mirror the block.
  cairo_t* cr = d->cr;
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(src);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_NONE);
  const double scaleX = double(swidth) / width, scaleY = double(sheight) / height;
  cairo_matrix_t m;
  // Maps destination to source: width 200 with swidth 100 gives scaleX 0.5, so x maps to sx and x
  // + 200 maps to sx + 100.
  cairo_matrix_init(&m, scaleX, 0, 0, scaleY, sx - x * scaleX, sy - y * scaleY);
  cairo_pattern_set_matrix(pat, &m);
  double x0 = x, y0 = y, w = width, h = height;
  if (w < 0) { x0 += w; w = -w; }
  if (h < 0) { y0 += h; h = -h; }
  cairo_new_path(cr);
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_set_source(cr, pat);
  // Parts of the block outside the source leave the destination alone.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_fill(cr);
  cairo_pattern_destroy(pat);
  // The pattern keeps its own reference to src, and this releases the one taken above.
  cairo_surface_destroy(src);
  d->dirty = true;
  return true;
}

bool TDeviceContext::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height,
                            TDeviceContext& source, int32_t sx, int32_t sy, uint32_t rop) {
  // The source block has the destination's size.
  return Transfer(x, y, width, height, &source, nullptr, sx, sy, width, height, rop);
}

bool TDeviceContext::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height,
                                TDeviceContext& source, int32_t sx, int32_t sy, int32_t swidth,
                                int32_t sheight, uint32_t rop) {
  return Transfer(x, y, width, height, &source, nullptr, sx, sy, swidth, sheight, rop);
}

bool TDeviceContext::StretchDIBits(int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t sx, int32_t sy, int32_t swidth, int32_t sheight,
                                   const TBitmap& source, uint32_t rop) {
  if (FRecorder) return RecordDIB(x, y, width, height, sx, sy, swidth, sheight, source, rop);
  return Transfer(x, y, width, height, nullptr, &source, sx, sy, swidth, sheight, rop);
}

bool TDeviceContext::StretchJPEG(int32_t x, int32_t y, int32_t width, int32_t height, const TBitmap& source,
                                 const std::string& jpeg) {
  // The whole bitmap is drawn into the block; when recording, the JPEG bytes are not used.
  if (FRecorder) return RecordDIB(x, y, width, height, 0, 0, source.Width(), source.Height(), source, SRCCOPY);
  return Transfer(x, y, width, height, nullptr, &source, 0, 0, source.Width(), source.Height(), SRCCOPY, &jpeg);
}

TCanvas::TCanvas(TBitmap& bitmap)
    : FOwnDC(std::make_unique<TDeviceContext>(bitmap)), FDC(FOwnDC.get()) {}

TCanvas::TCanvas(TDeviceContext& dc) : FDC(&dc) {}

// Pen and Brush are pushed into the context on each call, so changes to them apply to the next
// drawing.
TDeviceContext& TCanvas::Handle() {
  FDC->SelectPen(Pen);
  FDC->SelectBrush(Brush);
  return *FDC;
}

void TCanvas::Lock() {
  // Locks nest; only the first Lock locks the bitmap.
  if (FLocks++ == 0) FDC->Bitmap().Lock();
}

void TCanvas::Unlock() {
  // An Unlock without a matching Lock is ignored.
  if (FLocks == 0) return;
  if (--FLocks == 0) {
    // Pending drawing is flushed to the bitmap before the last Unlock releases it.
    FDC->GdiFlush();
    FDC->Bitmap().Unlock();
  }
}

void TCanvas::FillRect(const TRect& rect) { Handle().FillRect(rect, Brush); }

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
  // The whole bitmap is stretched to fill rect.
  Handle().StretchDIBits(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, 0,
                         0, bitmap.Width(), bitmap.Height(), bitmap, SRCCOPY);
}
