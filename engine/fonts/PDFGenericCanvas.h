// The drawing interface that everything the renderer paints goes through, and
// recorded paths (glyph outlines) that can be replayed into it.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fonts/PDFMatrix.h"

class TGraphic;  // a picture of the platform layer (bitmap, JPEG, PNG ...)
class TDeviceContext;
struct GpFont;

// Twelve operations. Path coordinates are in whatever space the caller chose
// for the target (device pixels for the painter's raster back ends); the
// canvas never applies its current matrix to them.
class TPDFGenericCanvas {
 public:
  virtual ~TPDFGenericCanvas() = default;

  virtual void BeginPath() = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  // Cubic Bezier: two control points, then the end point.
  virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
  // Quadratic Bezier: one control point, then the end point.
  virtual void QuadCurveTo(double x1, double y1, double x2, double y2) = 0;
  virtual void ClosePath() = 0;
  virtual void Stroke() = 0;
  virtual void Fill() = 0;
  virtual void FillAndStroke() = 0;
  // The graphic's upper-left, upper-right and lower-left corners land on
  // (x0, y0), (x1, y1) and (x2, y2). The graphic is borrowed.
  virtual void DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1, double y1,
                                   double x2, double y2) = 0;
  // A canvas that keeps no matrix ignores SetMatrix and answers six zeroes.
  virtual void SetMatrix(const TPDFMatrix& m) {}
  virtual void GetMatrix(TPDFMatrix& m) { m = TPDFMatrix{}; }

  // Glyph runs of installed fonts, for a canvas that draws them itself. A
  // canvas without them answers false and nullptr, and glyphs come to it as
  // outlines.
  virtual bool DrawsGlyphRuns() const { return false; }
  // A glyph-run font of the font selected into the device context; the
  // caller frees it with GdipDeleteFont.
  virtual GpFont* CreateGlyphRunFont(TDeviceContext& dc) { return nullptr; }
  // Fills one character of the font in the current fill colour, its glyph
  // (origin at 0, 0, y downwards, in the font's pixels) mapped by the matrix
  // to device space. False when the canvas cannot (a pattern fill, a
  // recording): the caller then draws the outline.
  virtual bool DrawGlyphRun(GpFont* font, uint16_t character, const TPDFMatrix& matrix) { return false; }
};

// One recorded command: kind 1 move, 2 line, 3 cubic, 4 quadratic, 5 close.
// Replay also knows 0 begin path, 6 stroke, 7 fill, 8 fill and stroke.
struct TPDFShapeCommand {
  uint8_t kind = 0;
  double p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0;
};

enum : uint8_t {
  kShapeBeginPath = 0,
  kShapeMoveTo = 1,
  kShapeLineTo = 2,
  kShapeCurveTo = 3,
  kShapeQuadCurveTo = 4,
  kShapeClosePath = 5,
  kShapeStroke = 6,
  kShapeFill = 7,
  kShapeFillAndStroke = 8,
};

// A path in its own coordinate space; it only grows. Numbers are kept in
// argument order.
class TPDFGenericShape {
 public:
  TPDFGenericShape();

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void QuadCurveTo(double x1, double y1, double x2, double y2);
  void ClosePath();
  // Appends a copy; the array grows by 20 records whenever it becomes full,
  // so there is always a free record after the last command.
  void AddCommand(const TPDFShapeCommand& command);

  int32_t GetCount() const { return FCount; }
  // Drops the commands from index count on (none when count is past the last).
  void Truncate(int32_t count) { FCount = std::clamp(count, 0, FCount); }
  int32_t GetCapacity() const { return FCapacity; }
  // The command at index 0 .. count - 1.
  const TPDFShapeCommand& GetCommand(int32_t index) const { return FCommands[index]; }

 private:
  std::vector<TPDFShapeCommand> FCommands;
  int32_t FCapacity = 20;
  int32_t FCount = 0;
};

// Replays every command of the shape, in order, into the canvas with its
// points mapped through the matrix. It begins and paints no path of its own:
// callers bracket it with BeginPath and Fill (or Stroke). Kinds above 8 are
// skipped; an empty shape does not touch the canvas.
void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape,
                       const TPDFMatrix& matrix);

// A finished shape as glyph caches keep it: the kinds in order and only the
// numbers each kind uses (2 for a move or line, 6 for a cubic, none to close),
// without the free records a growing shape holds. A glyph of Latin body text
// takes about a third of the memory of the shape it was made from. Kinds
// above 8 are not kept.
class TPDFPackedShape {
 public:
  TPDFPackedShape() = default;
  explicit TPDFPackedShape(const TPDFGenericShape& shape);

  bool Empty() const { return FKinds.empty(); }
  // The bytes it holds, for a cache's budget.
  size_t Bytes() const { return sizeof(*this) + FKinds.capacity() + FNumbers.capacity() * sizeof(double); }

 private:
  friend void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFPackedShape& shape,
                                const TPDFMatrix& matrix);
  std::vector<uint8_t> FKinds;
  std::vector<double> FNumbers;
};

// Replays a packed shape as DrawShapeToCanvas replays the shape it was made
// from: the same calls with the same numbers.
void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFPackedShape& shape, const TPDFMatrix& matrix);
