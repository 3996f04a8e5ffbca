// SPDX-License-Identifier: Apache-2.0
#include "platform/Metafile.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/SharedChain.h"
#include "platform/Stream.h"

// A recorded drawing call. Kind decides which fields count: Path and ARGB for a fill, Path and Pen
// for a stroke, and the image fields, Pixels and Matrix for a picture. Clip applies to all three
// kinds.
struct TMetafile::TRecord {
  enum TKind : uint8_t { kFill, kStroke, kImage } Kind = kFill;
  TMetafilePath Path;
  uint32_t ARGB = 0;
  TMetafilePen Pen;
  TMetafileClip Clip;
  int32_t ImageWidth = 0, ImageHeight = 0;
  std::vector<uint8_t> Pixels;  // premultiplied BGRA, top row first, no padding
  bool Opaque = true;
  // Maps picture pixels to the page as x' = m0 x + m2 y + m4 and y' = m1 x + m3 y + m5; the
  // identity by default.
  double Matrix[6] = {1, 0, 0, 1, 0, 0};
};

namespace {

using TRecord = TMetafile::TRecord;

// The way from one clip to another: how many levels of from to leave
// (innermost first) and which levels of to to enter then (outermost first,
// as enter holds them from the last). Only the levels that differ are walked.
size_t ClipChange(const TMetafileClip& from, const TMetafileClip& to, std::vector<const TMetafileClipLevel*>& enter) {
  enter.clear();
  const TMetafileClipLevel* a = from.get();
  const TMetafileClipLevel* b = to.get();
  // A null clip counts as depth 0, so leaving a clip entirely leaves every one of its levels.
  auto depth = [](const TMetafileClipLevel* l) { return l ? l->Depth : 0; };
  size_t leave = 0;
  while (depth(b) > depth(a)) enter.push_back(b), b = b->Outer.get();
  while (depth(a) > depth(b)) ++leave, a = a->Outer.get();
  // Once both sides are at the same depth, they step outward together until they share a level.
  // For example, going from A3 (inside A2, inside C1) to B2 (inside C1): A3 is left first; then A2
  // differs from B2, so A2 is left and B2 is entered, and the walk stops at C1 with leave 2 and
  // enter {B2}.
  while (a != b) {
    ++leave, a = a->Outer.get();
    enter.push_back(b), b = b->Outer.get();
  }
  return leave;
}

// ---------------------------------------------------------------------------
// Little-endian record bytes.

struct TBytes {
  // Values are appended low byte first, as EMF, EMF+ and WMF all expect.
  std::string Data;
  void U8(uint8_t v) { Data += char(v); }
  void U16(uint32_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Negative values go in two's complement, so -1 becomes FF FF; values outside 16 bits keep only
  // their low 16 bits.
  void I16(int32_t v) { U16(uint16_t(int16_t(v))); }
  void I32(int32_t v) { U32(uint32_t(v)); }
  // The float's IEEE bits are copied through memcpy and written as a little-endian 32-bit word.
  void F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void Raw(const void* p, size_t n) { Data.append(static_cast<const char*>(p), n); }
  void Pad4() {
    while (Data.size() % 4) U8(0);
  }
  // This overwrites four bytes that were already written, for sizes that are known only later; at
  // + 3 must lie inside Data.
  void PutU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) Data[at + size_t(i)] = char(v >> (8 * i));
  }
};

// NaN and infinities become 0. Other values are rounded to the nearest integer and kept within
// ±1e9, so 2.5e9 gives 1e9.
int32_t Clamp32(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::clamp(std::nearbyint(v), -1.0e9, 1.0e9));
}

// Alpha is dropped: 0x80FF8000 becomes 0x000080FF.
uint32_t ColorRef(uint32_t argb) {
  // 0x00BBGGRR from 0xAARRGGBB.
  return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// A picture as a bottom-up 24-bit DIB composed over white (EMF and WMF keep
// no alpha): the info header, then the rows.
void AppendDIB(TBytes& out, const TRecord& r, uint32_t& headerBytes, uint32_t& bitsBytes) {
  const int32_t w = r.ImageWidth, h = r.ImageHeight;
  // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes, so the stride is 16.
  const uint32_t stride = uint32_t((w * 3 + 3) & ~3);
  // This is a 40-byte info header: width, a positive height (meaning bottom-up rows), one plane,
  // 24 bits, no compression, and the image size; the resolution and colour-count fields are zero.
  out.U32(40);
  out.I32(w);
  out.I32(h);
  out.U16(1);
  out.U16(24);
  out.U32(0);
  out.U32(stride * uint32_t(h));
  out.U32(0);
  out.U32(0);
  out.U32(0);
  out.U32(0);
  headerBytes = 40;
  std::string rows(size_t(stride) * size_t(h), '\0');
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = r.Pixels.data() + size_t(y) * size_t(w) * 4;
    // Source row y becomes DIB row h - 1 - y, because a positive height stores the bottom row
    // first.
    char* d = rows.data() + size_t(h - 1 - y) * stride;
    for (int32_t x = 0; x < w; ++x, p += 4, d += 3) {
      // The pixels are premultiplied, so adding 255 minus alpha to each channel gives the colour
      // over white. Half-transparent red stored as (0, 0, 128, 128) becomes (127, 127, 255).
      const int white = 255 - p[3];
      d[0] = char(std::min(255, p[0] + white));
      d[1] = char(std::min(255, p[1] + white));
      d[2] = char(std::min(255, p[2] + white));
    }
  }
  out.Raw(rows.data(), rows.size());
  bitsBytes = uint32_t(rows.size());
}

// Cubic curves cut into line pieces no longer than about two pixels.
void FlattenFigures(const TMetafilePath& path, std::vector<std::vector<TMetafilePoint>>& figures,
                    std::vector<bool>& closed) {
  // Only the low three bits of a type choose the kind of point (0 starts a figure, 3 is a cubic
  // point, anything else adds a line point), and 0x80 closes the figure. Points and types are read
  // only as far as the shorter of the two lists.
  const size_t n = std::min(path.Points.size(), path.Types.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t type = path.Types[i] & 0x07;
    const TMetafilePoint p = path.Points[i];
    // A first point that is not a start still opens a figure, so points are never dropped.
    if (type == 0 || figures.empty()) {
      figures.emplace_back();
      closed.push_back(false);
      figures.back().push_back(p);
    } else if (type == 3 && i + 2 < n && !figures.back().empty()) {
      const TMetafilePoint p0 = figures.back().back(), p1 = p, p2 = path.Points[i + 1],
                           p3 = path.Points[i + 2];
      const double length = std::hypot(p1.X - p0.X, p1.Y - p0.Y) + std::hypot(p2.X - p1.X, p2.Y - p1.Y) +
                            std::hypot(p3.X - p2.X, p3.Y - p2.Y);
      // The step count is half the control polygon's length, rounded up and kept within 1 .. 64: a
      // polygon 30 units long gives 15 steps. A non-finite length gives a single step.
      const int steps = std::isfinite(length) ? std::clamp(int(std::ceil(length / 2)), 1, 64) : 1;
      for (int s = 1; s <= steps; ++s) {
        const double t = double(s) / steps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        figures.back().push_back({float(a * p0.X + b * p1.X + c * p2.X + d * p3.X),
                                  float(a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y)});
      }
      // This skips the two control points that were used, and reads the close flag from the
      // curve's last point.
      i += 2;
      if (path.Types[i] & 0x80) closed.back() = true;
      continue;
    } else {
      figures.back().push_back(p);
    }
    if (path.Types[i] & 0x80) closed.back() = true;
  }
}

// A stroke's figures cut into the pen's dashes (WMF pens draw no dashes of
// their own).
void DashFigures(std::vector<std::vector<TMetafilePoint>>& figures, std::vector<bool>& closed,
                 const TMetafilePen& pen) {
  if (pen.Dashes.empty()) return;
  // Dash lengths are given in pen widths; a width of 0 or less counts as 1.
  const double unit = pen.Width > 0 ? pen.Width : 1;
  std::vector<double> dash;
  double period = 0;
  for (float d : pen.Dashes) {
    dash.push_back(std::max(0.0, double(d) * unit));
    period += dash.back();
  }
  // If every dash is zero or the total is not finite, the figures stay solid.
  if (!(period > 0) || !std::isfinite(period)) return;
  std::vector<std::vector<TMetafilePoint>> out;
  for (size_t f = 0; f < figures.size(); ++f) {
    std::vector<TMetafilePoint> pts = figures[f];
    // A closed figure gets its first point again at the end, so its closing edge is dashed as
    // well.
    if (closed[f] && !pts.empty()) pts.push_back(pts.front());
    // The offset is taken modulo the period and made positive. For example, dashes {3, 1} with
    // width 2 become {6, 2} with a period of 8; an offset of 5 gives a phase of 2, so the walk
    // starts in dash 0 with 4 units left, drawing.
    double phase = std::fmod(double(pen.DashOffset) * unit, period);
    if (phase < 0) phase += period;
    size_t index = 0;
    while (phase >= dash[index]) {
      phase -= dash[index];
      index = (index + 1) % dash.size();
    }
    double left = dash[index] - phase;
    // Even entries are drawn dashes and odd entries are gaps.
    bool on = index % 2 == 0;
    std::vector<TMetafilePoint> piece;
    if (on && !pts.empty()) piece.push_back(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) {
      TMetafilePoint a = pts[i - 1];
      const TMetafilePoint b = pts[i];
      double segment = std::hypot(b.X - a.X, b.Y - a.Y);
      // While a segment is longer than what remains of the current entry, it is cut at that
      // entry's end. Output is capped at 100000 pieces, after which the remaining segments are not
      // cut.
      while (segment > left && out.size() < 100000) {
        const double t = left / segment;
        const TMetafilePoint m{float(a.X + (b.X - a.X) * t), float(a.Y + (b.Y - a.Y) * t)};
        if (on) {
          piece.push_back(m);
          out.push_back(std::move(piece));
          piece.clear();
        } else {
          piece = {m};
        }
        on = !on;
        index = (index + 1) % dash.size();
        segment -= left;
        a = m;
        left = dash[index];
      }
      // Whatever of the segment is left is taken from the current entry.
      left -= segment;
      if (on) piece.push_back(b);
    }
    // A dash still open at the figure's end is kept only if it has a length, that is, two or more
    // points.
    if (on && piece.size() > 1) out.push_back(std::move(piece));
  }
  figures = std::move(out);
  // Every dash piece is an open figure.
  closed.assign(figures.size(), false);
}

// Windows metafile pens end lines round: for a flat end the open figures
// are shortened by half the width at both ends (round ends then stay inside
// the line's own length).
void TrimFlatEnds(std::vector<std::vector<TMetafilePoint>>& figures, const std::vector<bool>& closed,
                  double half) {
  // This removes half the pen width from the start of a figure, dropping whole segments that are
  // shorter than the amount still to remove.
  auto trim = [half](std::vector<TMetafilePoint>& f) {
    double left = half;
    while (f.size() >= 2 && left > 0) {
      const TMetafilePoint a = f[0], b = f[1];
      const double d = std::hypot(b.X - a.X, b.Y - a.Y);
      if (d > left) {
        const double t = left / d;
        f[0] = {float(a.X + (b.X - a.X) * t), float(a.Y + (b.Y - a.Y) * t)};
        return;
      }
      left -= d;
      f.erase(f.begin());
    }
  };
  for (size_t i = 0; i < figures.size(); ++i) {
    std::vector<TMetafilePoint>& f = figures[i];
    if (closed[i] || f.size() < 2) continue;
    double length = 0;
    for (size_t k = 1; k < f.size(); ++k) length += std::hypot(f[k].X - f[k - 1].X, f[k].Y - f[k - 1].Y);
    // A figure no longer than its width becomes a zero-length figure at the midpoint of its ends,
    // and the round end draws it as a dot.
    if (length <= 2 * half) {
      // Shorter than its width: a dot at its middle.
      const TMetafilePoint m{(f.front().X + f.back().X) / 2, (f.front().Y + f.back().Y) / 2};
      f = {m, m};
      continue;
    }
    // The end is trimmed by reversing the figure, trimming its start and reversing it back. A line
    // from 0 to 10 with width 4 becomes 2 to 8, and round ends reach back to 0 and 10.
    trim(f);
    std::reverse(f.begin(), f.end());
    trim(f);
    std::reverse(f.begin(), f.end());
  }
}

// The stroke's dashes as open line figures.
TMetafilePath DashedPath(const TMetafilePath& path, const TMetafilePen& pen) {
  std::vector<std::vector<TMetafilePoint>> figures;
  std::vector<bool> closed;
  FlattenFigures(path, figures, closed);
  DashFigures(figures, closed, pen);
  TMetafilePath out;
  out.EvenOdd = path.EvenOdd;
  for (const auto& f : figures) {
    for (size_t i = 0; i < f.size(); ++i) {
      out.Points.push_back(f[i]);
      // Each figure becomes one start point followed by line points, with no close flags.
      out.Types.push_back(i == 0 ? 0 : 1);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// EMF.

constexpr uint32_t kNullBrush = 0x80000005, kNullPen = 0x80000008;
// The brush uses handle slot 1 and the pen slot 2. kHandles counts slot 0 as well, which the
// format reserves.
constexpr uint32_t kBrushHandle = 1, kPenHandle = 2, kHandles = 3;

class TEMFWriter {
 public:
  explicit TEMFWriter(const TMetafile& m) : FMeta(m) {}

  void Header() {
    // Bounds are inclusive device pixels, and the frame is in 0.01 mm: 960 pixels at 96 dpi give
    // 960 × 2540 / 96 = 25400, so the right edge is 25399.
    const int32_t w = std::max(1, FMeta.Width), h = std::max(1, FMeta.Height);
    const double dpi = FMeta.DPI > 0 && std::isfinite(FMeta.DPI) ? FMeta.DPI : 96;
    TBytes b;
    b.I32(0), b.I32(0), b.I32(w - 1), b.I32(h - 1);  // bounds
    b.I32(0), b.I32(0);
    b.I32(Clamp32(w * 2540.0 / dpi) - 1),
        b.I32(Clamp32(h * 2540.0 / dpi) - 1);  // frame, 0.01 mm
    b.U32(0x464D4520);                         // " EMF"
    b.U32(0x10000);
    // These sit at byte offsets 48 and 52 of the file, where Finish patches them.
    b.U32(0);  // bytes, set at the end
    b.U32(0);  // records, set at the end
    b.U16(kHandles);
    b.U16(0);
    b.U32(0), b.U32(0), b.U32(0);  // description, palette
    b.I32(w), b.I32(h);            // the reference device in pixels
    // This is the reference device in millimetres here and in micrometres below: 960 pixels at 96
    // dpi give 254 mm and 254000 µm.
    b.I32(std::max(1, Clamp32(w * 25.4 / dpi))), b.I32(std::max(1, Clamp32(h * 25.4 / dpi)));
    b.U32(0), b.U32(0), b.U32(0);  // no pixel format, no OpenGL
    b.U32(uint32_t(Clamp32(w * 25400.0 / dpi))), b.U32(uint32_t(Clamp32(h * 25400.0 / dpi)));
    Record(EMR_HEADER, b);
  }

  void Record(uint32_t type, const TBytes& body) {
    FOut.U32(type);
    // The size counts the 8-byte type and size fields plus the body rounded up to four bytes, so a
    // 10-byte body gives 20.
    FOut.U32(uint32_t(8 + ((body.Data.size() + 3) & ~size_t(3))));
    FOut.Raw(body.Data.data(), body.Data.size());
    FOut.Pad4();
    ++FRecords;
  }
  void Record0(uint32_t type) { Record(type, TBytes{}); }
  void Record1(uint32_t type, uint32_t v) {
    TBytes b;
    b.U32(v);
    Record(type, b);
  }

  // The end-of-file record has no palette entries, a palette offset of 16 and its own size of 20.
  // The totals are patched in after it, so they include it. FOut is moved out, so a writer
  // produces one file only.
  std::string Finish() {
    TBytes b;
    b.U32(0), b.U32(16), b.U32(20);
    Record(EMR_EOF, b);
    FOut.PutU32(48, uint32_t(FOut.Data.size()));
    FOut.PutU32(52, FRecords);
    return std::move(FOut.Data);
  }

  // EMF+ records travel in comments.
  void PlusComment(const TBytes& plus) {
    TBytes b;
    // The data size counts the 4-byte signature as well as the EMF+ records.
    b.U32(uint32_t(plus.Data.size() + 4));
    b.U32(0x2B464D45);  // "EMF+"
    b.Raw(plus.Data.data(), plus.Data.size());
    Record(EMR_COMMENT, b);
  }

  void Path(const TMetafilePath& path) {
    Record0(EMR_BEGINPATH);
    const size_t n = std::min(path.Points.size(), path.Types.size());
    size_t i = 0;
    while (i < n) {
      const uint8_t type = path.Types[i] & 0x07;
      // A start point becomes a move, and a close flag on it closes that one-point figure.
      if (type == 0) {
        TBytes b;
        b.I32(Clamp32(path.Points[i].X)), b.I32(Clamp32(path.Points[i].Y));
        Record(EMR_MOVETOEX, b);
        if (path.Types[i] & 0x80) Record0(EMR_CLOSEFIGURE);
        ++i;
        continue;
      }
      // A run of points of one type, up to a closing point.
      size_t j = i;
      // A run of consecutive points of the same kind ends after the first point that carries a
      // close flag.
      while (j < n && (path.Types[j] & 0x07) == type) {
        ++j;
        if (path.Types[j - 1] & 0x80) break;
      }
      size_t count = j - i;
      // Bezier runs are cut to whole curves: a run of 7 points writes 6.
      if (type == 3) count -= count % 3;
      if (count > 0) Points(type == 3, path, i, count);
      if (path.Types[j - 1] & 0x80) Record0(EMR_CLOSEFIGURE);
      i = j;
    }
    Record0(EMR_ENDPATH);
  }

  // Each record starts with the bounding box of its points. The 16-bit forms are used only when
  // every coordinate fits in 16 bits, which halves the point data.
  void Points(bool bezier, const TMetafilePath& path, size_t from, size_t count) {
    int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    bool small = true;
    std::vector<int32_t> v;
    for (size_t k = 0; k < count; ++k) {
      const int32_t x = Clamp32(path.Points[from + k].X), y = Clamp32(path.Points[from + k].Y);
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      if (x < -32768 || x > 32767 || y < -32768 || y > 32767) small = false;
      v.push_back(x), v.push_back(y);
    }
    TBytes b;
    b.I32(x1), b.I32(y1), b.I32(x2), b.I32(y2);
    b.U32(uint32_t(count));
    for (int32_t c : v) small ? b.I16(c) : b.I32(c);
    Record(bezier ? (small ? EMR_POLYBEZIERTO16 : EMR_POLYBEZIERTO)
                  : (small ? EMR_POLYLINETO16 : EMR_POLYLINETO),
           b);
  }

  // Fill and stroke records carry the whole page as their bounds.
  void Bounds(TBytes& b) {
    b.I32(0), b.I32(0), b.I32(std::max(0, FMeta.Width - 1)), b.I32(std::max(0, FMeta.Height - 1));
  }

  // Each level of the clip inside a SAVEDC of its own; leaving it restores
  // the state before it.
  void Clip(const TMetafileClip& clip) {
    // Clips are compared by pointer, so an identical clip in another object still counts as a
    // change.
    if (clip == FClip) return;
    for (size_t leave = ClipChange(FClip, clip, FEnter); leave > 0; --leave) {
      TBytes b;
      // Restoring with -1 pops one saved state, which leaves one clip level.
      b.I32(-1);
      Record(EMR_RESTOREDC, b);
    }
    FClip = clip;
    // enter holds the innermost level first, so it is walked backwards to save and narrow from the
    // outermost level in.
    for (auto level = FEnter.rbegin(); level != FEnter.rend(); ++level) {
      Record0(EMR_SAVEDC);
      for (const TMetafilePath& p : (*level)->Paths) {
        // Fill mode 1 is alternate (even-odd) and 2 is winding.
        Record1(EMR_SETPOLYFILLMODE, p.EvenOdd ? 1 : 2);
        Path(p);
        // Intersected with the clip outside the level (the whole device at first).
        Record1(EMR_SELECTCLIPPATH, 1);  // RGN_AND
      }
    }
  }

  void Fill(const TRecord& r) {
    Clip(r.Clip);
    TBytes brush;
    brush.U32(kBrushHandle);
    brush.U32(0);  // BS_SOLID
    brush.U32(ColorRef(r.ARGB));
    brush.U32(0);
    Record(EMR_CREATEBRUSHINDIRECT, brush);
    // The brush is selected together with the null pen, so the fill draws no outline.
    Record1(EMR_SELECTOBJECT, kBrushHandle);
    Record1(EMR_SELECTOBJECT, kNullPen);
    Record1(EMR_SETPOLYFILLMODE, r.Path.EvenOdd ? 1 : 2);
    Path(r.Path);
    TBytes b;
    Bounds(b);
    Record(EMR_FILLPATH, b);
    // The null brush is selected first so that slot 1 is not in use when it is deleted; the next
    // fill creates it again.
    Record1(EMR_SELECTOBJECT, kNullBrush);
    Record1(EMR_DELETEOBJECT, kBrushHandle);
  }

  void Stroke(const TRecord& r) {
    Clip(r.Clip);
    const TMetafilePen& pen = r.Pen;
    const double width = pen.Width > 0 ? pen.Width : 1;
    uint32_t style = 0x10000;  // geometric
    // Cap 2 maps to a round end, 1 to a square end and anything else to a flat end; joins map the
    // same way to round, bevel and miter.
    style |= pen.Cap == 2 ? 0 : pen.Cap == 1 ? 0x100 : 0x200;
    style |= pen.Join == 2 ? 0 : pen.Join == 1 ? 0x1000 : 0x2000;
    // EMF pens have no dash phase and whole-unit dashes: the dashes are cut
    // here and stroked solid.
    const TMetafilePath path = pen.Dashes.empty() ? r.Path : DashedPath(r.Path, pen);
    TBytes b;
    b.U32(kPenHandle);
    // The pen has no brush bitmap: both offsets point at the end of the 52-byte record, and both
    // sizes are zero.
    b.U32(52), b.U32(0), b.U32(52), b.U32(0);
    b.U32(style);
    // The width is rounded, with at least one unit.
    b.U32(uint32_t(std::max(1, Clamp32(width))));
    b.U32(0);  // BS_SOLID
    b.U32(ColorRef(pen.ARGB));
    b.U32(0);
    b.U32(0);
    Record(EMR_EXTCREATEPEN, b);
    Record1(EMR_SELECTOBJECT, kPenHandle);
    Record1(EMR_SELECTOBJECT, kNullBrush);
    Path(path);
    TBytes s;
    Bounds(s);
    Record(EMR_STROKEPATH, s);
    Record1(EMR_SELECTOBJECT, kNullPen);
    Record1(EMR_DELETEOBJECT, kPenHandle);
  }

  void Image(const TRecord& r) {
    Clip(r.Clip);
    const double* m = r.Matrix;
    // An upright picture (no turn or shear, positive scales) is stretched straight into a
    // rectangle. With m = {2, 0, 0, 2, 10, 20}, a 50x40 picture lands at 10, 20 with a size of
    // 100x80.
    const bool upright = m[1] == 0 && m[2] == 0 && m[0] > 0 && m[3] > 0;
    int32_t dx = 0, dy = 0, dw = r.ImageWidth, dh = r.ImageHeight;
    if (upright) {
      dx = Clamp32(m[4]), dy = Clamp32(m[5]);
      dw = std::max(1, Clamp32(m[4] + m[0] * r.ImageWidth) - dx);
      dh = std::max(1, Clamp32(m[5] + m[3] * r.ImageHeight) - dy);
    } else {
      // Turned or mirrored pictures go through the world transform.
      Record0(EMR_SAVEDC);
      Record1(EMR_SETGRAPHICSMODE, 2);
      TBytes x;
      for (int i = 0; i < 6; ++i) x.F32(float(m[i]));
      x.U32(2);  // MWT_LEFTMULTIPLY
      Record(EMR_MODIFYWORLDTRANSFORM, x);
    }
    TBytes b;
    Bounds(b);
    b.I32(dx), b.I32(dy), b.I32(0), b.I32(0), b.I32(r.ImageWidth), b.I32(r.ImageHeight);
    // This is the offset of the bitmap header from the record's start: the body so far, the 8-byte
    // record header, and the eight 32-bit fields that follow up to and including the destination
    // size. The bits come 40 bytes after it.
    const size_t fixed = b.Data.size() + 8 + 4 * 8;
    b.U32(uint32_t(fixed)), b.U32(40), b.U32(uint32_t(fixed + 40));
    const size_t bitsSizeAt = b.Data.size();
    // This is a placeholder for the bits' size, which is patched in once the DIB has been written.
    b.U32(0);
    b.U32(0);           // DIB_RGB_COLORS
    b.U32(0x00CC0020);  // SRCCOPY
    b.I32(dw), b.I32(dh);
    uint32_t headerBytes = 0, bitsBytes = 0;
    AppendDIB(b, r, headerBytes, bitsBytes);
    b.PutU32(bitsSizeAt, bitsBytes);
    Record(EMR_STRETCHDIBITS, b);
    if (!upright) {
      TBytes x;
      x.I32(-1);
      Record(EMR_RESTOREDC, x);
    }
  }

  void Play() {
    Header();
    // Mode 1 is a transparent background.
    Record1(EMR_SETBKMODE, 1);
    for (const auto& r : Records()) {
      switch (r->Kind) {
        case TRecord::kFill:
          Fill(*r);
          break;
        case TRecord::kStroke:
          Stroke(*r);
          break;
        case TRecord::kImage:
          Image(*r);
          break;
      }
    }
    // Leaving the clip restores every saved level, so saves and restores balance by the end of the
    // file.
    Clip(nullptr);
  }

  const std::vector<const TRecord*>& Records() const { return FList; }
  // EMFBytes fills this list before calling Play.
  std::vector<const TRecord*> FList;

 private:
  const TMetafile& FMeta;
  TBytes FOut;
  uint32_t FRecords = 0;
  TMetafileClip FClip;
  std::vector<const TMetafileClipLevel*> FEnter;
};

// ---------------------------------------------------------------------------
// EMF+.

enum : uint16_t {
  kPlusHeader = 0x4001,
  kPlusEndOfFile = 0x4002,
  kPlusObject = 0x4008,
  kPlusFillPath = 0x4014,
  kPlusDrawPath = 0x4015,
  kPlusDrawImagePoints = 0x401B,
  kPlusSave = 0x4025,
  kPlusRestore = 0x4026,
  kPlusResetClip = 0x4031,
  kPlusSetClipPath = 0x4033,
  kPlusSetPageTransform = 0x4030,
};
// The same version word goes in the header and at the start of every object.
constexpr uint32_t kPlusVersion = 0xDBC01002;

// The size counts the 12-byte record header plus the data padded to four bytes; the data size is
// also the padded size.
void PlusRecord(TBytes& out, uint16_t type, uint16_t flags, const TBytes& data) {
  out.U16(type);
  out.U16(flags);
  const size_t padded = (data.Data.size() + 3) & ~size_t(3);
  out.U32(uint32_t(12 + padded));
  out.U32(uint32_t(padded));
  out.Raw(data.Data.data(), data.Data.size());
  out.Pad4();
}

// The flags carry object type 3 (a path) in the high byte and the object id in the low byte. The
// points follow as float pairs, then one type byte per point, padded to four bytes.
void PlusPathObject(TBytes& out, uint8_t id, const TMetafilePath& path) {
  const size_t n = std::min(path.Points.size(), path.Types.size());
  TBytes d;
  d.U32(kPlusVersion);
  d.U32(uint32_t(n));
  d.U32(0);  // float points
  for (size_t i = 0; i < n; ++i) d.F32(path.Points[i].X), d.F32(path.Points[i].Y);
  for (size_t i = 0; i < n; ++i) d.U8(path.Types[i]);
  d.Pad4();
  PlusRecord(out, kPlusObject, uint16_t((3 << 8) | id), d);
}

// The pictures' records: up to this size each; larger ones continue.
constexpr size_t kPlusObjectChunk = 32000;

void PlusObjectChunks(TBytes& out, uint8_t id, uint8_t type, const TBytes& object) {
  if (object.Data.size() <= kPlusObjectChunk) {
    PlusRecord(out, kPlusObject, uint16_t((type << 8) | id), object);
    return;
  }
  // Continued objects: each part says the whole size first.
  for (size_t at = 0; at < object.Data.size(); at += kPlusObjectChunk) {
    TBytes part;
    part.U32(uint32_t(object.Data.size()));
    const size_t n = std::min(kPlusObjectChunk, object.Data.size() - at);
    part.Raw(object.Data.data() + at, n);
    const bool more = at + n < object.Data.size();
    PlusRecord(out, kPlusObject, uint16_t((more ? 0x8000 : 0) | (type << 8) | id), part);
  }
}

std::string EMFPlus(const TMetafile& meta, const std::vector<const TRecord*>& records) {
  TEMFWriter emf(meta);
  // Ordinary EMF records carry only the header and the comments, so a player without EMF+ sees a
  // blank page.
  emf.Header();
  const double dpi = meta.DPI > 0 && std::isfinite(meta.DPI) ? meta.DPI : 96;
  {
    TBytes plus, d;
    d.U32(kPlusVersion);
    d.U32(0);
    d.U32(uint32_t(Clamp32(dpi))), d.U32(uint32_t(Clamp32(dpi)));
    PlusRecord(plus, kPlusHeader, 0, d);
    TBytes page;
    page.F32(1);
    // A page transform of scale 1 in pixels makes record coordinates device pixels.
    PlusRecord(plus, kPlusSetPageTransform, 2 /* pixels */, page);
    emf.PlusComment(plus);
  }
  TMetafileClip current;
  std::vector<const TMetafileClipLevel*> enter;
  for (const TRecord* r : records) {
    TBytes plus;
    if (r->Clip != current) {
      // The outermost level is set on a reset clip; each level inside it is
      // entered by a save whose stack index is its depth, and a restore of
      // that index leaves it and every level inside it.
      const size_t from = current ? current->Depth : 0;
      const size_t leave = ClipChange(current, r->Clip, enter);
      const size_t common = from - leave;
      // The clip is restored to the save just above the shared level. For example, going from
      // depth 3 to a level at depth 2 that shares depth 1: common is 1, so index 2 is restored,
      // back to the clip of level 1 alone, and level 2 is then entered with a save of index 2.
      if (from > std::max<size_t>(common, 1)) {
        TBytes index;
        index.U32(uint32_t(std::max<size_t>(common, 1) + 1));
        PlusRecord(plus, kPlusRestore, 0, index);
      }
      // With no shared level the whole clip is reset. Depth 1 takes no save of its own, since the
      // reset undoes it.
      if (common == 0) PlusRecord(plus, kPlusResetClip, 0, TBytes{});
      current = r->Clip;
      for (auto level = enter.rbegin(); level != enter.rend(); ++level) {
        if ((*level)->Depth > 1) {
          TBytes index;
          index.U32(uint32_t((*level)->Depth));
          PlusRecord(plus, kPlusSave, 0, index);
        }
        for (const TMetafilePath& p : (*level)->Paths) {
          // Object id 1 is reused for every clip path; the flags of the clip record name object 1
          // and the intersect mode.
          PlusPathObject(plus, 1, p);
          PlusRecord(plus, kPlusSetClipPath, uint16_t((1 << 8) | 1), TBytes{});  // intersect
        }
      }
    }
    if (r->Kind == TRecord::kFill) {
      // EMF+ paths fill by the even-odd rule.
      PlusPathObject(plus, 0, r->Path);
      TBytes d;
      d.U32(r->ARGB);
      // Flag 0x8000 gives the brush as the ARGB colour in the data instead of as an object; the
      // path is object 0.
      PlusRecord(plus, kPlusFillPath, 0x8000, d);
    } else if (r->Kind == TRecord::kStroke) {
      PlusPathObject(plus, 0, r->Path);
      const TMetafilePen& pen = r->Pen;
      TBytes o;
      o.U32(kPlusVersion);
      o.U32(0);
      // The flags announce the optional fields written below, in this order: start cap, end cap,
      // join and miter limit, and with dashes also the line style, dash offset and dash lengths.
      uint32_t flags = 0x02 | 0x04 | 0x08 | 0x10;
      if (!pen.Dashes.empty()) flags |= 0x20 | 0x80 | 0x100;
      o.U32(flags);
      o.U32(2);  // pixels
      o.F32(pen.Width > 0 ? pen.Width : 1);
      const uint32_t cap = pen.Cap == 2 ? 2 : pen.Cap == 1 ? 1 : 0;
      o.U32(cap), o.U32(cap);
      o.U32(pen.Join == 2 ? 2 : pen.Join == 1 ? 1 : 0);
      o.F32(std::max(1.0f, pen.MiterLimit));
      if (!pen.Dashes.empty()) {
        o.U32(5);  // custom line style
        o.F32(pen.DashOffset);
        o.U32(uint32_t(pen.Dashes.size()));
        for (float v : pen.Dashes) o.F32(v);
      }
      // The pen's brush is a solid colour object embedded in the pen.
      o.U32(kPlusVersion);  // the pen's brush: a solid colour
      o.U32(0);
      o.U32(pen.ARGB);
      PlusRecord(plus, kPlusObject, uint16_t((2 << 8) | 2), o);
      TBytes d;
      // The data names pen object 2, and the flags' low byte names path object 0.
      d.U32(2);
      PlusRecord(plus, kPlusDrawPath, 0, d);
    } else {
      TBytes o;
      o.U32(kPlusVersion);
      o.U32(1);  // bitmap
      // The rows are stored at a stride of width × 4, matching Pixels, which has no padding.
      o.I32(r->ImageWidth), o.I32(r->ImageHeight), o.I32(r->ImageWidth * 4);
      o.U32(0x000E200B);  // 32 bits premultiplied ARGB
      o.U32(0);           // pixel data
      o.Raw(r->Pixels.data(), r->Pixels.size());
      // The picture is image object 3, split into parts when it is larger than kPlusObjectChunk.
      PlusObjectChunks(plus, 3, 5, o);
      TBytes d;
      d.U32(0);  // no image attributes
      d.U32(2);  // source in pixels
      d.F32(0), d.F32(0), d.F32(float(r->ImageWidth)), d.F32(float(r->ImageHeight));
      // The three points are where the picture's top-left, top-right and bottom-left corners land
      // under Matrix, which carries turning and mirroring.
      d.U32(3);
      const double* m = r->Matrix;
      auto point = [&](double x, double y) {
        d.F32(float(m[0] * x + m[2] * y + m[4]));
        d.F32(float(m[1] * x + m[3] * y + m[5]));
      };
      point(0, 0);
      point(r->ImageWidth, 0);
      point(0, r->ImageHeight);
      // The low byte of the flags names image object 3.
      PlusRecord(plus, kPlusDrawImagePoints, 3, d);
    }
    // Each recorded call, together with any clip change before it, goes in one comment.
    emf.PlusComment(plus);
  }
  TBytes end;
  PlusRecord(end, kPlusEndOfFile, 0, TBytes{});
  emf.PlusComment(end);
  return emf.Finish();
}

// ---------------------------------------------------------------------------
// WMF.

class TWMFWriter {
 public:
  explicit TWMFWriter(const TMetafile& m) : FMeta(m) {
    const int32_t w = std::max(1, m.Width), h = std::max(1, m.Height);
    // Coordinates are 16 bits: large pages are scaled down into them.
    FScale = std::min(1.0, 32767.0 / std::max(w, h));
    FW = std::max(1, Clamp32(w * FScale));
    FH = std::max(1, Clamp32(h * FScale));
  }

  // This is used for both axes: the value is scaled, rounded and clamped into 16 bits.
  int32_t X(double v) const { return std::clamp(Clamp32(v * FScale), -32768, 32767); }

  void Record(uint16_t function, const TBytes& params) {
    // Sizes are counted in 16-bit words: 3 for the size and function fields plus the parameters
    // rounded up, with an odd byte count padded. FMaxRecord keeps the largest size for the file
    // header.
    const size_t words = 3 + (params.Data.size() + 1) / 2;
    FBody.U32(uint32_t(words));
    FBody.U16(function);
    FBody.Raw(params.Data.data(), params.Data.size());
    if (params.Data.size() % 2) FBody.U8(0);
    FMaxRecord = std::max<size_t>(FMaxRecord, words);
  }
  void Record1(uint16_t function, int32_t v) {
    TBytes b;
    b.I16(v);
    Record(function, b);
  }

  void Polygons(const std::vector<std::vector<TMetafilePoint>>& figures) {
    TBytes b;
    size_t count = 0;
    // Figures with fewer than two points are left out, and nothing is written when none remain;
    // the counts come first, then all the points.
    for (const auto& f : figures) count += f.size() >= 2;
    if (count == 0) return;
    b.U16(uint16_t(count));
    for (const auto& f : figures)
      if (f.size() >= 2) b.U16(uint16_t(f.size()));
    for (const auto& f : figures)
      if (f.size() >= 2)
        for (const TMetafilePoint& p : f) b.I16(X(p.X)), b.I16(X(p.Y));
    Record(0x0538, b);  // META_POLYPOLYGON
  }

  // Each level of the clip inside a META_SAVEDC of its own; leaving it
  // restores the state before it.
  void Clip(const TMetafileClip& clip) {
    if (clip == FClip) return;
    for (size_t leave = ClipChange(FClip, clip, FEnter); leave > 0; --leave)
      Record1(0x0127, -1);  // META_RESTOREDC
    FClip = clip;
    for (auto level = FEnter.rbegin(); level != FEnter.rend(); ++level) Enter(**level);
  }

  void Enter(const TMetafileClipLevel& level) {
    Record(0x001E, TBytes{});  // META_SAVEDC
    // A clip of upright rectangles alone is their intersection, each level
    // narrowing the one outside; any other clip goes as a region of scan
    // lines, which replaces the clip and so holds the levels outside as well.
    if (!level.Upright) {
      // At depth 1 there is nothing outside the level, so its own paths are rasterised over the
      // whole page. A deeper level uses a mask that already holds its outer levels, because a
      // region replaces the clip.
      if (level.Depth == 1) return Region(level.Paths);
      const TClipMask& mask = MaskOf(level);
      return EncodeRegion(mask.Surface ? cairo_image_surface_get_data(mask.Surface) : nullptr,
                          mask.Surface ? cairo_image_surface_get_stride(mask.Surface) : 0, mask.X, mask.Y, mask.W,
                          mask.H);
    }
    double left = -1e9, top = -1e9, right = 1e9, bottom = 1e9;
    for (const TMetafilePath& p : level.Paths) NarrowToUprightRectangle(p.Points, p.Types, left, top, right, bottom);
    TBytes b;
    // The rectangle's parameters are stored in reverse order: bottom, right, top, left.
    b.I16(X(bottom)), b.I16(X(right)), b.I16(X(top)), b.I16(X(left));
    Record(0x0416, b);  // META_INTERSECTCLIPRECT
  }

  // The figures of a clip path in cr, at the metafile's own scale.
  void AddClipPath(cairo_t* cr, const TMetafilePath& path) const {
    std::vector<std::vector<TMetafilePoint>> figures;
    std::vector<bool> closed;
    FlattenFigures(path, figures, closed);
    cairo_new_path(cr);
    for (const auto& f : figures) {
      for (size_t i = 0; i < f.size(); ++i) {
        const double x = std::clamp(double(f[i].X) * FScale, -1e6, 1e6);
        const double y = std::clamp(double(f[i].Y) * FScale, -1e6, 1e6);
        // std::clamp leaves NaN as it is, so a point with a non-finite coordinate is dropped while
        // infinities are clamped; every figure is closed.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
      }
      cairo_close_path(cr);
    }
    cairo_set_fill_rule(cr, path.EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  }

  // The clip paths rasterised together at the metafile's own scale into
  // bands of equal rows: a region object, selected as the clip and deleted.
  void Region(const std::vector<TMetafilePath>& paths) {
    cairo_surface_t* s = RasteriseClip(paths, 0, 0, FW, FH);
    // If the page surface cannot be made, the level adds only its save and the clip stays as it
    // was.
    if (!s) return;
    EncodeRegion(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), 0, 0, FW, FH);
    cairo_surface_destroy(s);
  }

  // The intersection of the paths at the metafile's own scale, without
  // anti-aliasing, as an A8 surface of w x h pixels whose top-left pixel is
  // x0, y0; nullptr when no such surface can be made.
  cairo_surface_t* RasteriseClip(const std::vector<TMetafilePath>& paths, int x0, int y0, int w, int h) const {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The translation places page pixel x0, y0 at the surface's origin. Each path intersects the
    // clip, and a single paint fills what remains, without anti-aliasing.
    cairo_translate(cr, -x0, -y0);
    for (const TMetafilePath& path : paths) {
      AddClipPath(cr, path);
      cairo_clip(cr);
    }
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
  }

  // The region of a mask (A8 rows, w by h, whose top-left pixel is x0, y0;
  // nothing outside it) selected as the clip.
  void EncodeRegion(const uint8_t* data, int stride, int x0, int y0, int w, int h) {
    // Each run is a start and an exclusive end of pixels at or above 128, shifted by x0: the row
    // 0, 255, 255, 0 at x0 = 10 gives {11, 13}.
    auto runs = [&](int y) {
      std::vector<int32_t> r;
      const uint8_t* row = data + size_t(y) * size_t(stride);
      int x = 0;
      while (x < w) {
        while (x < w && row[x] < 128) ++x;
        if (x >= w) break;
        const int start = x;
        while (x < w && row[x] >= 128) ++x;
        r.push_back(x0 + start), r.push_back(x0 + x);
      }
      return r;
    };
    TBytes scans;
    int scanCount = 0, maxScan = 0;
    int left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
    for (int y = 0; data && y < h;) {
      const std::vector<int32_t> r = runs(y);
      int y2 = y + 1;
      while (y2 < h && runs(y2) == r) ++y2;
      if (!r.empty()) {
        // Each scan holds its count of values, its top and bottom, the x pairs, and the count
        // again.
        scans.U16(uint16_t(r.size()));
        scans.U16(uint16_t(y0 + y)), scans.U16(uint16_t(y0 + y2));
        for (int32_t v : r) scans.U16(uint16_t(v));
        scans.U16(uint16_t(r.size()));
        ++scanCount;
        maxScan = std::max(maxScan, int(r.size() / 2));
        left = std::min(left, int(r.front())), right = std::max(right, int(r.back()));
        top = std::min(top, y0 + y), bottom = std::max(bottom, y0 + y2);
      }
      y = y2;
    }
    // An empty region gets all-zero bounds.
    if (scanCount == 0) left = top = right = bottom = 0;
    TBytes b;
    b.U16(0);  // nextInChain
    b.U16(6);  // region object
    b.U32(0);
    // The size is the 22-byte region header plus the scans.
    b.I16(int32_t(22 + scans.Data.size()));
    b.I16(scanCount);
    b.I16(maxScan);
    b.I16(left), b.I16(top), b.I16(right), b.I16(bottom);
    b.Raw(scans.Data.data(), scans.Data.size());
    // The region takes slot 2, the slot left free between recorded calls, and is deleted straight
    // after being selected so that the slot is free again.
    Record(0x06FF, b);   // META_CREATEREGION: slot 2
    Record1(0x012C, 2);  // META_SELECTCLIPREGION
    Record1(0x01F0, 2);  // META_DELETEOBJECT
  }

  // A level's clip with every level outside it, rasterised within the box
  // that holds it (metafile pixels; no surface when the box is empty).
  struct TClipMask {
    TMetafileClip Level;
    int X = 0, Y = 0, W = 0, H = 0;
    cairo_surface_t* Surface = nullptr;
    TClipMask() = default;
    // The mask owns Surface and destroys it, so it cannot be copied.
    TClipMask(const TClipMask&) = delete;
    TClipMask& operator=(const TClipMask&) = delete;
    ~TClipMask() {
      if (Surface) cairo_surface_destroy(Surface);
    }
  };
  // The masks made last, the latest used first. Nested levels of a region
  // are made from the mask of the level outside them, so that entering a
  // level costs its own paths over its own box; content that returns to an
  // outer level and narrows it again (q W n ... Q over and over) finds that
  // level's mask here. Up to kMasks masks and kMaskBytes bytes are kept
  // (the latest two whatever their size).
  static constexpr size_t kMasks = 16;
  static constexpr size_t kMaskBytes = size_t(64) << 20;
  std::vector<std::unique_ptr<TClipMask>> FMasks;

  const TClipMask& MaskOf(const TMetafileClipLevel& level) {
    // The nearest level outward (or this one) with its mask kept, and the
    // levels inside it to make masks for, innermost first.
    std::vector<const TMetafileClipLevel*> make;
    const TClipMask* outer = nullptr;
    // The search goes outward from the level. A kept mask that is found is moved to the front as
    // the most recently used, and every level passed on the way is queued to be made.
    for (const TMetafileClipLevel* l = &level; l && !outer; l = l->Outer.get()) {
      for (size_t i = 0; i < FMasks.size() && !outer; ++i)
        if (FMasks[i]->Level.get() == l) {
          std::rotate(FMasks.begin(), FMasks.begin() + std::ptrdiff_t(i), FMasks.begin() + std::ptrdiff_t(i) + 1);
          outer = FMasks.front().get();
        }
      if (!outer) make.push_back(l);
    }
    // Masks are made from the outermost missing level inward, each from the one before it, so the
    // last one made belongs to the level itself.
    for (auto l = make.rbegin(); l != make.rend(); ++l) {
      FMasks.insert(FMasks.begin(), MakeMask(**l, outer));
      outer = FMasks.front().get();
      size_t bytes = 0, keep = 0;
      // Front entries are kept while there are fewer than 16 and their pixel total stays within 64
      // MiB, but the first two are always kept. Sizes of 10, 20, 30 and 10 MiB keep the first
      // three, since adding the fourth would reach 70 MiB.
      while (keep < FMasks.size() &&
             (keep < 2 || (keep < kMasks && bytes + size_t(FMasks[keep]->W) * FMasks[keep]->H <= kMaskBytes)))
        bytes += size_t(FMasks[keep]->W) * FMasks[keep]->H, ++keep;
      FMasks.resize(keep);
    }
    return *outer;
  }

  std::unique_ptr<TClipMask> MakeMask(const TMetafileClipLevel& level, const TClipMask* outer) const {
    auto mask = std::make_unique<TClipMask>();
    mask->Level = level.shared_from_this();
    // NaN or values at or below 0 give 0, values at or above the limit give the limit, and
    // otherwise left and top round down while right and bottom round up: 10.4 gives 10 and 20.2
    // gives 21.
    auto edge = [&](double v, int limit, bool up) {
      const double scaled = v * FScale;
      if (!(scaled > 0)) return 0;
      if (!(scaled < limit)) return limit;
      return int(up ? std::ceil(scaled) : std::floor(scaled));
    };
    int x0 = edge(level.Left, FW, false), y0 = edge(level.Top, FH, false);
    int x1 = edge(level.Right, FW, true), y1 = edge(level.Bottom, FH, true);
    // The box is cut to the outer mask's box, so every pixel read from the outer mask below lies
    // inside it.
    if (outer) {
      x0 = std::max(x0, outer->X), y0 = std::max(y0, outer->Y);
      x1 = std::min(x1, outer->X + outer->W), y1 = std::min(y1, outer->Y + outer->H);
    }
    // A mask with no surface clips everything, and every level inside it inherits that.
    if (x1 <= x0 || y1 <= y0 || (outer && !outer->Surface)) return mask;
    cairo_surface_t* s = RasteriseClip(level.Paths, x0, y0, x1 - x0, y1 - y0);
    if (!s) return mask;
    if (outer) {
      // Cut to the mask outside, pixel by pixel (cairo, painting one A8
      // surface through a clip onto another, left out parts of the clip).
      uint8_t* d = cairo_image_surface_get_data(s);
      const int stride = cairo_image_surface_get_stride(s);
      const uint8_t* o = cairo_image_surface_get_data(outer->Surface);
      const int outerStride = cairo_image_surface_get_stride(outer->Surface);
      for (int y = y0; y < y1; ++y) {
        uint8_t* row = d + size_t(y - y0) * size_t(stride);
        const uint8_t* from = o + size_t(y - outer->Y) * size_t(outerStride) + size_t(x0 - outer->X);
        for (int x = 0; x < x1 - x0; ++x)
          if (from[x] < 128) row[x] = 0;
      }
      // The pixels were written directly, so cairo has to be told they changed.
      cairo_surface_mark_dirty(s);
    }
    mask->X = x0, mask->Y = y0, mask->W = x1 - x0, mask->H = y1 - y0;
    mask->Surface = s;
    return mask;
  }

  void Brush(uint16_t style, uint32_t argb) {
    TBytes b;
    // Style 1 is the null brush and 0 a solid one; the hatch field follows the colour.
    b.U16(style);
    b.U32(ColorRef(argb));
    b.U16(0);
    Record(0x02FC, b);
  }
  void Pen(uint16_t style, int32_t width, uint32_t argb) {
    TBytes b;
    b.U16(style);
    // The width goes as a point with y = 0; style 5 is the null pen.
    b.I16(width), b.I16(0);
    b.U32(ColorRef(argb));
    Record(0x02FA, b);
  }

  std::string Play(const std::vector<const TRecord*>& records) {
    TBytes b;
    b.I16(0), b.I16(0);
    // The window's origin is 0, 0 and its extent is FW by FH, with height stored first.
    Record(0x020B, TBytes(b));  // SETWINDOWORG
    TBytes e;
    e.I16(FH), e.I16(FW);
    Record(0x020C, e);   // SETWINDOWEXT
    Record1(0x0102, 1);  // SETBKMODE transparent
    // A newly created object takes the lowest free slot, so the null pen lands in slot 0, the null
    // brush in slot 1, and each call's brush or pen in slot 2, which is deleted afterwards for
    // reuse.
    Pen(5, 0, 0);        // slot 0: the null pen
    Brush(1, 0);         // slot 1: the null brush
    for (const TRecord* r : records) {
      Clip(r->Clip);
      if (r->Kind == TRecord::kFill) {
        std::vector<std::vector<TMetafilePoint>> figures;
        std::vector<bool> closed;
        FlattenFigures(r->Path, figures, closed);
        Brush(0, r->ARGB);   // slot 2
        Record1(0x012D, 2);  // select
        Record1(0x012D, 0);  // the null pen
        // Mode 1 is alternate and 2 winding, matching the path's rule.
        Record1(0x0106, r->Path.EvenOdd ? 1 : 2);
        Polygons(figures);
        // The null brush is selected back so that slot 2 is not in use when it is deleted.
        Record1(0x012D, 1);
        Record1(0x01F0, 2);
      } else if (r->Kind == TRecord::kStroke) {
        std::vector<std::vector<TMetafilePoint>> figures;
        std::vector<bool> closed;
        FlattenFigures(r->Path, figures, closed);
        DashFigures(figures, closed, r->Pen);
        const TMetafilePen& pen = r->Pen;
        // Only a cap of 0 with a width above 1 is trimmed, and it is trimmed after dashing, so
        // each dash gets flat ends.
        if (pen.Cap == 0 && pen.Width > 1) TrimFlatEnds(figures, closed, pen.Width / 2);
        uint16_t style = 0;
        style |= pen.Cap == 2 ? 0 : pen.Cap == 1 ? 0x100 : 0x200;
        style |= pen.Join == 2 ? 0 : pen.Join == 1 ? 0x1000 : 0x2000;
        Pen(style, std::max(1, X(pen.Width > 0 ? pen.Width : 1)),
            pen.ARGB);  // slot 2
        Record1(0x012D, 2);
        Record1(0x012D, 1);  // the null brush
        for (size_t f = 0; f < figures.size(); ++f) {
          std::vector<TMetafilePoint> pts = figures[f];
          // A closed figure repeats its first point so that its closing edge is drawn.
          if (closed[f] && !pts.empty()) pts.push_back(pts.front());
          if (pts.size() < 2) continue;
          TBytes p;
          // Each polyline takes at most 8000 points.
          p.I16(int32_t(std::min<size_t>(pts.size(), 8000)));
          for (size_t i = 0; i < pts.size() && i < 8000; ++i) p.I16(X(pts[i].X)), p.I16(X(pts[i].Y));
          Record(0x0325, p);  // META_POLYLINE
        }
        Record1(0x012D, 0);
        Record1(0x01F0, 2);
      } else {
        Image(*r);
      }
    }
    Clip(nullptr);
    Record(0x0000, TBytes{});  // META_EOF

    TBytes file;
    // The placeable header: its checksum is the XOR of its first ten words.
    TBytes place;
    // The placeable header: the key, a zero handle, the box 0, 0, FW, FH, units per inch, a
    // reserved word and a checksum.
    place.U32(0x9AC6CDD7);
    place.U16(0);
    place.I16(0), place.I16(0), place.I16(FW), place.I16(FH);
    const double dpi = FMeta.DPI > 0 && std::isfinite(FMeta.DPI) ? FMeta.DPI : 96;
    // Units per inch are scaled along with the coordinates, so the physical size is kept: 96 dpi
    // at FScale 0.5 gives 48.
    place.U16(uint16_t(std::clamp(Clamp32(dpi * FScale), 1, 65535)));
    place.U32(0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
      sum ^= uint16_t(uint8_t(place.Data[i]) | (uint8_t(place.Data[i + 1]) << 8));
    place.U16(sum);
    file.Raw(place.Data.data(), place.Data.size());
    file.U16(1);  // in memory
    file.U16(9);  // header words
    file.U16(0x0300);
    // The file size in words counts the 9 header words plus the body.
    file.U32(uint32_t(9 + FBody.Data.size() / 2));
    file.U16(3);  // objects: null pen, null brush, one at a time
    file.U32(uint32_t(FMaxRecord));
    file.U16(0);
    file.Raw(FBody.Data.data(), FBody.Data.size());
    return std::move(file.Data);
  }

  // Pictures are placed upright: turned ones are resampled into their box
  // first.
  void Image(const TRecord& r) {
    const double* m = r.Matrix;
    // These are the four corners mapped by Matrix, and their box is where the picture lands on the
    // page.
    const double xs[4] = {m[4], m[4] + m[0] * r.ImageWidth, m[4] + m[2] * r.ImageHeight,
                          m[4] + m[0] * r.ImageWidth + m[2] * r.ImageHeight};
    const double ys[4] = {m[5], m[5] + m[1] * r.ImageWidth, m[5] + m[3] * r.ImageHeight,
                          m[5] + m[1] * r.ImageWidth + m[3] * r.ImageHeight};
    const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    TRecord upright;
    upright.Kind = TRecord::kImage;
    const bool plain = m[1] == 0 && m[2] == 0 && m[0] > 0 && m[3] > 0;
    // An upright picture keeps its own pixels and is stretched into the box.
    if (plain) {
      upright.ImageWidth = r.ImageWidth, upright.ImageHeight = r.ImageHeight;
      upright.Pixels = r.Pixels;
    } else {
      // A turned picture is resampled into a surface of the box's size, clamped to 1 .. 8192
      // pixels per side; if either surface fails, nothing is drawn.
      const int w = std::clamp(Clamp32(x1 - x0), 1, 8192), h = std::clamp(Clamp32(y1 - y0), 1, 8192);
      cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_surface_t* src =
          cairo_image_surface_create_for_data(const_cast<uint8_t*>(r.Pixels.data()), CAIRO_FORMAT_ARGB32,
                                              r.ImageWidth, r.ImageHeight, r.ImageWidth * 4);
      if (cairo_surface_status(dst) == CAIRO_STATUS_SUCCESS &&
          cairo_surface_status(src) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(dst);
        // Scaling maps the box onto w × h: a box 300.5 wide with w = 301 scales by about 1.0017
        // before the picture's own matrix is applied.
        cairo_scale(cr, w / (x1 - x0), h / (y1 - y0));
        cairo_translate(cr, -x0, -y0);
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, m[0], m[1], m[2], m[3], m[4], m[5]);
        cairo_transform(cr, &cm);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(dst);
        upright.ImageWidth = w, upright.ImageHeight = h;
        const uint8_t* d = cairo_image_surface_get_data(dst);
        const int stride = cairo_image_surface_get_stride(dst);
        for (int y = 0; y < h; ++y)
          upright.Pixels.insert(upright.Pixels.end(), d + size_t(y) * stride,
                                d + size_t(y) * stride + size_t(w) * 4);
      }
      cairo_surface_destroy(src);
      cairo_surface_destroy(dst);
      if (upright.Pixels.empty()) return;
    }
    TBytes b;
    b.U32(0x00CC0020);
    // The parameters are in reverse order: raster operation, colour usage, source height, width, y
    // and x, then destination height, width, top and left.
    b.U16(0);
    b.I16(upright.ImageHeight), b.I16(upright.ImageWidth), b.I16(0), b.I16(0);
    const int32_t left = X(x0), top = X(y0);
    b.I16(std::max(1, X(y1) - top)), b.I16(std::max(1, X(x1) - left)), b.I16(top), b.I16(left);
    uint32_t hb = 0, bb = 0;
    AppendDIB(b, upright, hb, bb);
    Record(0x0F43, b);  // META_STRETCHDIB
  }

 private:
  const TMetafile& FMeta;
  double FScale = 1;
  int32_t FW = 1, FH = 1;
  TBytes FBody;
  size_t FMaxRecord = 3;
  TMetafileClip FClip;
  std::vector<const TMetafileClipLevel*> FEnter;
};

// An estimate of a path's memory: 64 bytes plus 9 per point (two floats and a type byte).
uint64_t PathBytes(const TMetafilePath& p) { return 64 + p.Points.size() * 9; }

}  // namespace

TMetafilePath MetafileRectanglePath(double left, double top, double right, double bottom) {
  TMetafilePath p;
  p.Points = {{float(left), float(top)},
              {float(right), float(top)},
              {float(right), float(bottom)},
              {float(left), float(bottom)}};
  // The last point is a line point with the close flag, so the rectangle is one closed figure.
  p.Types = {0, 1, 1, 0x81};
  return p;
}

TMetafileClipLevel::~TMetafileClipLevel() { ReleaseSharedChain(std::move(Outer), &TMetafileClipLevel::Outer); }

TMetafileClip MetafileClip(TMetafileClip outer, std::vector<TMetafilePath> paths) {
  auto level = std::make_shared<TMetafileClipLevel>();
  // A new level starts from its outer level's depth plus one, its uprightness and its bounds, so
  // bounds only ever narrow inward.
  if (outer) {
    level->Depth = outer->Depth + 1;
    level->Upright = outer->Upright;
    level->Left = outer->Left, level->Top = outer->Top, level->Right = outer->Right, level->Bottom = outer->Bottom;
  }
  for (const TMetafilePath& p : paths) {
    double l = -1e9, t = -1e9, r = 1e9, u = 1e9;
    // The && stops checking once a path is not an upright rectangle; the level then stays
    // non-upright.
    level->Upright = level->Upright && NarrowToUprightRectangle(p.Points, p.Types, l, t, r, u);
    if (p.Points.empty()) continue;
    double a = p.Points[0].X, b = p.Points[0].Y, c = a, d = b;
    for (const TMetafilePoint& q : p.Points) {
      a = std::min<double>(a, q.X), b = std::min<double>(b, q.Y);
      c = std::max<double>(c, q.X), d = std::max<double>(d, q.Y);
    }
    // The bounds narrow to each path's point box.
    level->Left = std::max(level->Left, a), level->Top = std::max(level->Top, b);
    level->Right = std::min(level->Right, c), level->Bottom = std::min(level->Bottom, d);
  }
  level->Outer = std::move(outer);
  level->Paths = std::move(paths);
  return level;
}

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::Clear() {
  FRecords.clear();
  FBytes = 0;
  // Clear is the only thing that lifts an overflow.
  FOverflowed = false;
}

size_t TMetafile::RecordCount() const { return FRecords.size(); }

bool TMetafile::Keep(uint64_t bytes) {
  if (FOverflowed) return false;
  // Once the total would pass kMaxBytes, every record is dropped and the overflow stays until
  // Clear, so every output is empty from then on.
  if (bytes > kMaxBytes || FBytes + bytes > kMaxBytes) {
    FOverflowed = true;
    FRecords.clear();
    return false;
  }
  // Bound can refuse a single record without causing an overflow; it is asked only while the
  // budget holds.
  if (Bound && !Bound(bytes)) return false;
  FBytes += bytes;
  return true;
}

TMetafile::TRecord* TMetafile::AddPath(const TMetafilePath& path, const TMetafileClip& clip, uint64_t extra) {
  // Empty paths are not recorded. extra covers data beyond the points, such as dash lengths.
  if (path.Points.empty() || !Keep(PathBytes(path) + extra)) return nullptr;
  FRecords.push_back(std::make_unique<TRecord>());
  TRecord* r = FRecords.back().get();
  r->Path = path;
  r->Clip = clip;
  return r;
}

void TMetafile::FillPath(const TMetafilePath& path, uint32_t argb, const TMetafileClip& clip) {
  if (TRecord* r = AddPath(path, clip, 0)) {
    r->Kind = TRecord::kFill;
    r->ARGB = argb;
  }
}

void TMetafile::StrokePath(const TMetafilePath& path, const TMetafilePen& pen, const TMetafileClip& clip) {
  // Each dash length adds 4 bytes to the estimate.
  if (TRecord* r = AddPath(path, clip, pen.Dashes.size() * 4)) {
    r->Kind = TRecord::kStroke;
    r->Pen = pen;
  }
}

void TMetafile::DrawImage(const uint8_t* bgra, int32_t width, int32_t height, int32_t stride,
                          const double matrix[6], const TMetafileClip& clip) {
  // The stride must cover a full row, and any matrix entry that is not finite drops the picture.
  if (!bgra || width <= 0 || height <= 0 || stride < width * 4) return;
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(matrix[i])) return;
  // The size is computed in 64 bits and the rows are copied without stride padding; 128 bytes are
  // added for the record itself.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  if (!Keep(bytes + 128)) return;
  auto r = std::make_unique<TRecord>();
  r->Kind = TRecord::kImage;
  r->ImageWidth = width;
  r->ImageHeight = height;
  r->Pixels.resize(size_t(bytes));
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(r->Pixels.data() + size_t(y) * size_t(width) * 4, bgra + size_t(y) * size_t(stride),
                size_t(width) * 4);
  std::copy(matrix, matrix + 6, r->Matrix);
  r->Clip = clip;
  FRecords.push_back(std::move(r));
}

std::string TMetafile::EMFBytes() const {
  // A file is produced only when something was recorded and the budget held.
  if (FRecords.empty() || FOverflowed) return {};
  TEMFWriter w(*this);
  for (const auto& r : FRecords) w.FList.push_back(r.get());
  w.Play();
  return w.Finish();
}

std::string TMetafile::EMFPlusBytes() const {
  // An EMF+ recording has no white page of its own: one that drew nothing
  // is a blank page, not a failure.
  if (FOverflowed) return {};
  std::vector<const TRecord*> list;
  for (const auto& r : FRecords) list.push_back(r.get());
  return EMFPlus(*this, list);
}

std::string TMetafile::WMFBytes() const {
  if (FRecords.empty() || FOverflowed) return {};
  std::vector<const TRecord*> list;
  for (const auto& r : FRecords) list.push_back(r.get());
  return TWMFWriter(*this).Play(list);
}

bool TMetafile::SaveToStream(TStream& stream) const {
  // Enhanced chooses EMF over WMF; empty bytes are reported as a failure.
  const std::string bytes = Enhanced ? EMFBytes() : WMFBytes();
  return !bytes.empty() && stream.WriteString(bytes);
}

bool TMetafile::SaveEMFPlusToStream(TStream& stream) const {
  const std::string bytes = EMFPlusBytes();
  return !bytes.empty() && stream.WriteString(bytes);
}
