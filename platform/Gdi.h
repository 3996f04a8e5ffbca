// SPDX-License-Identifier: Apache-2.0
// A small stand-in for the GDI drawing that the painter, the renderer and the
// printer use: a device context over a bitmap of 24 or 32 bits per pixel, with
// a path bracket, one pen and one brush, the polygon fill mode, rectangle
// fills, raster operations, a rectangular clip and block transfers. Drawing
// is aliased: every pixel is either painted in the pen or brush colour or left
// alone.
//
// Colours are packed 0x00BBGGRR values. Coordinates are whole device pixels,
// y downwards, with pixel (x, y) the square from (x, y) to (x + 1, y + 1).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/FontHost.h"

class TMetafile;
struct TMetafilePath;

using TColor = uint32_t;

struct TPoint {
  int32_t x = 0, y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRect&) const = default;
};

enum class TPenStyle { psSolid, psClear };
enum class TBrushStyle { bsSolid, bsClear };

// A pen of width 0 or 1 draws one-pixel lines; wider pens have round ends and
// round joins.
struct TPen {
  TColor Color = 0;
  int32_t Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
};

struct TBrush {
  TColor Color = 0xFFFFFF;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

// Polygon fill modes.
constexpr int ALTERNATE = 1;  // even-odd
constexpr int WINDING = 2;    // nonzero

// Raster operations understood by PatBlt, BitBlt and StretchBlt.
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t SRCCOPY = 0x00CC0020;

// Clip results of IntersectClipRect.
constexpr int ERROR_REGION = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// A device context drawing into a bitmap that it borrows (a memory device
// context with a DIB section selected). A 32-bit bitmap is drawn into in
// place; a 24-bit one through a 32-bit working copy, so, as with DIB sections,
// GdiFlush must come between drawing and reading the bitmap's bytes, and
// between writing the bytes and drawing again. A bitmap of another depth, or
// an empty one, makes every drawing call fail.
//
// The context follows the bitmap: when the bitmap's size or format changes,
// the next call starts over on the new pixels with the clip reset. The bitmap
// must outlive the context (the context flushes into it when destroyed).
class TDeviceContext {
 public:
  explicit TDeviceContext(TBitmap& bitmap);
  ~TDeviceContext();  // flushes
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  TBitmap& Bitmap() { return *FBitmap; }

  // A recording target: with a metafile attached, paths, rectangle fills,
  // pattern blocks, the clip rectangle and pictures are recorded into it (in
  // device pixels) instead of painting the bitmap, which then serves only as
  // the reference device. The metafile is borrowed.
  void SetRecorder(TMetafile* metafile) { FRecorder = metafile; }
  TMetafile* Recorder() const { return FRecorder; }
  // A vector target: with a cairo surface attached (a page of a document
  // surface whose device transform takes device pixels to its own units),
  // drawing goes onto that surface instead of the bitmap, which then serves
  // only as the reference device. width x height is the page in device
  // pixels, and the clip starts as that page. nullptr goes back to the
  // bitmap. The surface is referenced while attached. Block transfers from a
  // vector context fail: its pixels cannot be read.
  void SetVectorTarget(void* cairoSurface, int32_t width, int32_t height);
  bool IsVector() const { return FVector != nullptr; }
  // The bitmap as a band of a taller device: its row 0 is the device's row
  // firstRow, and drawing calls take the device's coordinates (a page drawn
  // a band at a time computes every band as the whole page). Set before
  // drawing; 0 by default.
  void SetFirstRow(int32_t firstRow);
  // StretchDIBits of a picture whose JPEG file is also known: a vector
  // target keeps those bytes with the picture, so that a document surface
  // can carry the JPEG data as it is. Elsewhere the same as StretchDIBits.
  bool StretchJPEG(int32_t x, int32_t y, int32_t width, int32_t height, const TBitmap& source,
                   const std::string& jpeg);

  // The clip rectangle, when one is set.
  bool ClipRect(TRect& clip) const {
    clip = FClip;
    return FClipped;
  }

  // The font selected into the context (SelectObject of a font): what
  // GdipCreateFontFromDC realises. nullptr before one is selected.
  void SelectFont(const TFont& font) {
    FFont = font;
    FHasFont = true;
  }
  const TFont* SelectedFont() const { return FHasFont ? &FFont : nullptr; }

  void SelectPen(const TPen& pen) { FPen = pen; }
  void SelectBrush(const TBrush& brush) { FBrush = brush; }
  const TPen& Pen() const { return FPen; }
  const TBrush& Brush() const { return FBrush; }
  // Returns the previous mode, 0 for a mode other than ALTERNATE or WINDING.
  int SetPolyFillMode(int mode);
  int GetPolyFillMode() const { return FFillMode; }

  // Path bracket. BeginPath drops any earlier path; between BeginPath and
  // EndPath, MoveToEx, LineTo, PolyBezierTo and CloseFigure record figures
  // instead of drawing. StrokePath, FillPath and StrokeAndFillPath paint the
  // closed bracket's path and discard it; they fail without one.
  bool BeginPath();
  bool EndPath();
  bool AbortPath();
  // Moves the current position; the old one goes to previous when given.
  bool MoveToEx(int32_t x, int32_t y, TPoint* previous);
  // Outside a bracket: draws with the pen from the current position.
  bool LineTo(int32_t x, int32_t y);
  // Cubic Beziers from the current position: count is a multiple of 3
  // (control, control, end for each).
  bool PolyBezierTo(const TPoint* points, int count);
  bool CloseFigure();
  // Strokes with the pen; open figures stay open.
  bool StrokePath();
  // Closes open figures and fills with the brush in the polygon fill mode.
  bool FillPath();
  // Closes open figures, fills with the brush, then strokes with the pen.
  bool StrokeAndFillPath();
  TPoint CurrentPosition() const { return FPosition; }

  // Paints Left..Right-1 by Top..Bottom-1 with the brush's colour (a clear
  // brush paints nothing).
  bool FillRect(const TRect& rect, const TBrush& brush);
  // WHITENESS, BLACKNESS or PATCOPY (the selected brush) over the rectangle.
  bool PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
  // Narrows the clip to the rectangle; NULLREGION when nothing is left.
  int IntersectClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Makes the rectangle the clip, or with nullptr takes the clip away (a
  // vector target's clip is its page again): what ClipRect read before can
  // be given back.
  void SelectClipRect(const TRect* clip);

  // SRCCOPY of a block from another context (or this one; overlapping blocks
  // copy as if through a buffer). Negative sizes mirror the block.
  bool BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, TDeviceContext& source,
              int32_t sx, int32_t sy, uint32_t rop);
  // StretchBlt scales with the nearest source pixel.
  bool StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, TDeviceContext& source,
                  int32_t sx, int32_t sy, int32_t swidth, int32_t sheight, uint32_t rop);
  // The same from a bitmap of any depth that no context draws into.
  bool StretchDIBits(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                     int32_t sy, int32_t swidth, int32_t sheight, const TBitmap& source,
                     uint32_t rop);

  // Makes the bitmap's bytes hold everything drawn so far, and lets the next
  // drawing call see bytes written directly into the bitmap.
  void GdiFlush();

  // For the GDI+ layer drawing on this context: the cairo image surface
  // (a cairo_surface_t*) that the context draws into, loaded with the
  // bitmap's bytes and marked as drawn into, so that GdiFlush writes it back.
  // The clip rectangle, when one is set, goes to clip. nullptr when the bitmap
  // cannot be drawn into.
  void* DrawingSurface(bool& clipped, TRect& clip);
  // Whether the bitmap can be drawn into at all (without preparing anything).
  bool CanDraw() const;

 private:
  struct TSurface;
  enum TFigureKind : uint8_t { kMove, kLine, kBezier, kClose };
  struct TFigurePoint {
    TFigureKind kind;
    int32_t x, y;
  };

  TSurface* Prepare();  // nullptr when the bitmap cannot be drawn into
  // Recording: the bracket's path as the metafile keeps it, and one paint.
  TMetafilePath RecordedPath() const;
  bool RecordPaint(bool fill, bool stroke);
  void RecordRect(double x, double y, double width, double height, TColor color);
  bool RecordDIB(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy, int32_t swidth,
                 int32_t sheight, const TBitmap& source, uint32_t rop);
  void BuildPath(double offset);
  bool PaintPath(bool fill, bool stroke);
  void FillColorRect(double x, double y, double width, double height, TColor color);
  // FillRect straight into the bytes of a 24-bit bitmap, within the clip.
  void FillBitmapRect(const TRect& r, TColor color);
  bool Transfer(int32_t x, int32_t y, int32_t width, int32_t height, TDeviceContext* sourceDC,
                const TBitmap* sourceBitmap, int32_t sx, int32_t sy, int32_t swidth,
                int32_t sheight, uint32_t rop, const std::string* jpeg = nullptr);

  TBitmap* FBitmap;
  void* FVector = nullptr;  // cairo_surface_t* of a vector target
  int32_t FVectorWidth = 0, FVectorHeight = 0;
  int32_t FFirstRow = 0;
  TMetafile* FRecorder = nullptr;
  std::unique_ptr<TSurface> FSurface;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  bool FHasFont = false;
  int FFillMode = ALTERNATE;
  TPoint FPosition;
  bool FInBracket = false;
  bool FHasPath = false;
  std::vector<TFigurePoint> FPath;
  bool FClipped = false;
  TRect FClip;
};

// Keeps a JPEG file with a cairo surface (a cairo_surface_t*) whose pixels
// are that picture, for document surfaces to write the JPEG data as it is;
// false when the surface refuses it.
bool SetSurfaceJPEGData(void* cairoSurface, const std::string& jpeg);

// The drawing surface of a bitmap (or of a caller's device context) with the
// pen and brush that the next calls use. Handle() hands out the device context
// with the canvas's current pen and brush selected.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap);
  explicit TCanvas(TDeviceContext& dc);  // borrowed

  TPen Pen;
  TBrush Brush;

  TDeviceContext& Handle();
  TBitmap& Bitmap() { return FDC->Bitmap(); }
  // Brackets drawing into the bitmap; the outermost Unlock flushes it.
  void Lock();
  void Unlock();
  bool Locked() const { return FLocks > 0; }

  // Paints the rectangle with the canvas's brush.
  void FillRect(const TRect& rect);
  // Copies the whole bitmap, scaled, into the rectangle.
  void StretchDraw(const TRect& rect, const TBitmap& bitmap);

 private:
  std::unique_ptr<TDeviceContext> FOwnDC;
  TDeviceContext* FDC;
  int FLocks = 0;
};

class TCanvasLock {
 public:
  explicit TCanvasLock(TCanvas& canvas) : FCanvas(canvas) { FCanvas.Lock(); }
  ~TCanvasLock() { FCanvas.Unlock(); }
  TCanvasLock(const TCanvasLock&) = delete;
  TCanvasLock& operator=(const TCanvasLock&) = delete;

 private:
  TCanvas& FCanvas;
};
