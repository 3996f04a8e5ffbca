// SPDX-License-Identifier: Apache-2.0
// The drawing interface that everything the renderer paints goes through, and
// recorded paths (glyph outlines) that can be replayed into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonts/Matrix.h"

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

// One command as AddCommand takes it: kind 1 move, 2 line, 3 cubic,
// 4 quadratic, 5 close. Replay also knows 0 begin path, 6 stroke, 7 fill,
// 8 fill and stroke.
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

// The numbers a command of the kind uses: 2 for a move or line, 6 for a
// cubic, 4 for a quadratic, none for the others.
constexpr int32_t ShapeNumbersOfKind(uint8_t kind) {
  return kind == kShapeMoveTo || kind == kShapeLineTo ? 2
         : kind == kShapeCurveTo                      ? 6
         : kind == kShapeQuadCurveTo                  ? 4
                                                      : 0;
}

// A path in its own coordinate space; it grows until Clear. The kinds are
// kept in one array and, apart from them, the numbers each kind uses in
// argument order: a quadratic takes 33 bytes and a line 17, where a record
// with room for six numbers took 56 whatever the kind.
class TPDFGenericShape {
 public:
  TPDFGenericShape() = default;

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void QuadCurveTo(double x1, double y1, double x2, double y2);
  void ClosePath();
  // Appends the command with the numbers its kind uses; a kind above 8 is
  // kept without numbers (replay skips it).
  void AddCommand(const TPDFShapeCommand& command);

  // Forgets the commands and keeps the room they took, for the next path.
  void Clear();
  // Drops the commands from index count on (none when count is past the
  // last), in time for what it drops.
  void Truncate(int32_t count);
  // Makes room for this many more commands and numbers: exactly in a shape
  // without commands, else, where the room is short, at least twice the
  // room it had.
  void Reserve(size_t commands, size_t numbers);

  int32_t GetCount() const { return int32_t(FKinds.size()); }
  // The bytes the shape holds.
  size_t Bytes() const { return sizeof(*this) + FKinds.capacity() + FNumbers.capacity() * sizeof(double); }
  // Calls visit(kind, numbers) for each command in order, numbers pointing
  // at the ShapeNumbersOfKind(kind) numbers of the command.
  template <class TVisit>
  void ForEachCommand(TVisit&& visit) const {
    const double* p = FNumbers.data();
    for (const uint8_t kind : FKinds) {
      visit(kind, p);
      p += ShapeNumbersOfKind(kind);
    }
  }

 private:
  friend class TPDFPackedShape;
  std::vector<uint8_t> FKinds;
  std::vector<double> FNumbers;
};

// Replays every command of the shape, in order, into the canvas with its
// points mapped through the matrix. It begins and paints no path of its own:
// callers bracket it with BeginPath and Fill (or Stroke). Kinds above 8 are
// skipped; an empty shape does not touch the canvas.
void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFGenericShape& shape,
                       const TPDFMatrix& matrix);

// A finished shape as glyph caches keep it: the kinds and numbers at their
// exact size, kinds above 8 left out, and the numbers as floats when every
// one of them is a float exactly (glyph outlines in font units mostly are),
// else as doubles. Replay gives the canvas the same numbers either way.
// Over the first pages of 149 corpus files 96% of the outlines kept floats.
class TPDFPackedShape {
 public:
  TPDFPackedShape() = default;
  explicit TPDFPackedShape(const TPDFGenericShape& shape);

  bool Empty() const { return FKinds.empty(); }
  // The bytes it holds, for a cache's budget.
  size_t Bytes() const {
    return sizeof(*this) + FKinds.capacity() + FFloats.capacity() * sizeof(float) +
           FDoubles.capacity() * sizeof(double);
  }

 private:
  friend void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFPackedShape& shape,
                                const TPDFMatrix& matrix);
  std::vector<uint8_t> FKinds;
  std::vector<float> FFloats;    // the numbers when all are floats exactly
  std::vector<double> FDoubles;  // else here
};

// Replays a packed shape as DrawShapeToCanvas replays the shape it was made
// from: the same calls with the same numbers.
void DrawShapeToCanvas(TPDFGenericCanvas& canvas, const TPDFPackedShape& shape, const TPDFMatrix& matrix);
