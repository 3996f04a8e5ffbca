// SPDX-License-Identifier: Apache-2.0
// Metafiles written by our own record writers: a recording of what a device
// context (or a drawing-library graphics on one) painted, in device pixels,
// saved as an enhanced metafile (EMF), a Windows metafile (WMF, with the
// placeable header) or an EMF+ only recording.
//
// What a recording holds: filled and stroked paths (lines and cubic curves),
// solid colours, pens with width, caps, joins, miter limit and dashes, the
// clip as an intersection of paths, and pictures placed by an affine matrix.
// EMF and WMF carry no alpha: translucent colours are written opaque and
// pictures are composed over white. EMF+ keeps the colours' alpha and the
// pictures' premultiplied alpha.
//
// A recording is capped (kMaxBytes): past the cap nothing more is kept and
// saving fails, as it does for a recording that holds nothing. A caller may
// bound it lower (Bound): a record the bound refuses is dropped, and the
// records kept before it are saved as a whole file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;

// The EMF record types that the writer uses.
enum TEMFRecordType : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_EOF = 14,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_MOVETOEX = 27,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_COMMENT = 70,
  EMR_SETGRAPHICSMODE = 76,
  EMR_STRETCHDIBITS = 81,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_EXTCREATEPEN = 95,
};

struct TMetafilePoint {
  float X = 0, Y = 0;
};

// Point types as the drawing library keeps them: 0 starts a figure, 1 is a
// line end, 3 a cubic curve point (three in a row); 0x80 on a point closes
// its figure after it.
struct TMetafilePath {
  std::vector<TMetafilePoint> Points;
  std::vector<uint8_t> Types;
  bool EvenOdd = true;
};

// Whether points and types make one closed figure of four points whose sides
// are upright (TMetafilePath's, or the drawing library's own paths); if so, it
// narrows the rectangle given to the figure's.
template <class TPoint>
bool NarrowToUprightRectangle(const std::vector<TPoint>& points, const std::vector<uint8_t>& types, double& left,
                              double& top, double& right, double& bottom) {
  if (points.size() != 4 || types.size() != 4 || (types[0] & 7) != 0) return false;
  for (size_t i = 1; i < 4; ++i)
    if ((types[i] & 7) != 1) return false;
  const TPoint* q = points.data();
  const bool across = q[0].Y == q[1].Y && q[1].X == q[2].X && q[2].Y == q[3].Y && q[3].X == q[0].X;
  const bool down = q[0].X == q[1].X && q[1].Y == q[2].Y && q[2].X == q[3].X && q[3].Y == q[0].Y;
  if (!across && !down) return false;
  left = std::max<double>(left, std::min(q[0].X, q[2].X));
  right = std::min<double>(right, std::max(q[0].X, q[2].X));
  top = std::max<double>(top, std::min(q[0].Y, q[2].Y));
  bottom = std::min<double>(bottom, std::max(q[0].Y, q[2].Y));
  return true;
}

// A clip: the intersection of the paths of its levels; nullptr means no
// clip. A level narrows the clip outside it (Outer) by its own paths, so
// nested clips share their outer levels. The writers enter a level once
// (saving the state, then intersecting its paths) and leave it by restoring
// that state: a change of clip costs the levels that differ, not every path
// of the new clip. Levels are never changed once made.
struct TMetafileClipLevel : std::enable_shared_from_this<TMetafileClipLevel> {
  std::shared_ptr<const TMetafileClipLevel> Outer;  // nullptr: the outermost
  std::vector<TMetafilePath> Paths;
  size_t Depth = 1;  // levels from the outermost to this one
  // Whether every path here and outward is an upright rectangle.
  bool Upright = true;
  // The box (device pixels) that holds every path with points here and
  // outward: the clip lies inside it.
  double Left = -1e300, Top = -1e300, Right = 1e300, Bottom = 1e300;

  TMetafileClipLevel() = default;
  TMetafileClipLevel(const TMetafileClipLevel&) = delete;
  TMetafileClipLevel& operator=(const TMetafileClipLevel&) = delete;
  // Lets go of the levels outward one at a time: a chain of many thousands
  // would overflow the stack if each level freed the next.
  ~TMetafileClipLevel();
};
using TMetafileClip = std::shared_ptr<const TMetafileClipLevel>;

// The clip outer (nullptr: none) narrowed by paths, as a level of its own.
TMetafileClip MetafileClip(TMetafileClip outer, std::vector<TMetafilePath> paths);

struct TMetafilePen {
  uint32_t ARGB = 0xFF000000;
  float Width = 1;   // pixels; 0 draws a one-pixel line
  int32_t Cap = 0;   // 0 flat, 1 square, 2 round
  int32_t Join = 0;  // 0 miter, 1 bevel, 2 round
  float MiterLimit = 10;
  std::vector<float> Dashes;  // in widths; empty: solid
  float DashOffset = 0;       // in widths
};

class TMetafile {
 public:
  static constexpr uint64_t kMaxBytes = uint64_t(1) << 30;

  TMetafile();
  ~TMetafile();
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  // Drops every record; keeps the kind, size and resolution.
  void Clear();
  bool Enhanced = true;           // false: a Windows metafile
  int32_t Width = 0, Height = 0;  // the frame in pixels
  double DPI = 96;
  // Asked for the bytes of each record before it is kept (as the cap counts
  // them); false drops the record. Empty: only the cap bounds the recording.
  std::function<bool(uint64_t bytes)> Bound;

  void FillPath(const TMetafilePath& path, uint32_t argb, const TMetafileClip& clip);
  void StrokePath(const TMetafilePath& path, const TMetafilePen& pen, const TMetafileClip& clip);
  // Rows of premultiplied blue-green-red-alpha pixels, top row first; the
  // matrix (a b c d e f, x' = a x + c y + e) takes picture pixels to device
  // pixels.
  void DrawImage(const uint8_t* bgra, int32_t width, int32_t height, int32_t stride, const double matrix[6],
                 const TMetafileClip& clip);

  size_t RecordCount() const;
  bool Overflowed() const { return FOverflowed; }

  // EMF when Enhanced, else WMF. False (nothing written) when the recording
  // is empty (the page's white fill is its first record, so a recording that
  // ran is never empty), over the cap, or the stream refuses the bytes.
  bool SaveToStream(TStream& stream) const;
  // EMF+ only: a recording without records is a blank page; false over the
  // cap or when the stream refuses the bytes.
  bool SaveEMFPlusToStream(TStream& stream) const;
  // The files as bytes; empty when they cannot be saved.
  std::string EMFBytes() const;
  std::string WMFBytes() const;
  std::string EMFPlusBytes() const;

  struct TRecord;

 private:
  bool Keep(uint64_t bytes);
  // A new record for the path, or nullptr when the cap refuses it.
  TRecord* AddPath(const TMetafilePath& path, const TMetafileClip& clip, uint64_t extra);
  std::vector<std::unique_ptr<TRecord>> FRecords;
  uint64_t FBytes = 0;
  bool FOverflowed = false;
};

// A rectangle as a clip path (device pixels).
TMetafilePath MetafileRectanglePath(double left, double top, double right, double bottom);
