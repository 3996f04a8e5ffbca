// SPDX-License-Identifier: Apache-2.0
#include "render/ShadingRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/Pattern.h"

namespace {

constexpr int kTableSize = 1024;
// Patches are cut into at most this many steps a side.
constexpr int kMaxPatchSteps = 32;
// Pixels a mesh may touch, as a multiple of its area: overlapping triangles
// beyond this are left out rather than painted for ever.
constexpr int64_t kMeshWorkFactor = 64;

// Inlined: a mesh calls it for every pixel it fills.
[[gnu::always_inline]] inline uint32_t Opaque(const TPDFRGBValue& c) {
  auto byte = [](double v) {
    if (!(v > 0)) return 0u;
    if (v >= 1) return 255u;
    return uint32_t(v * 255 + 0.5);
  };
  return 0xFF000000u | (byte(c.R) << 16) | (byte(c.G) << 8) | byte(c.B);
}

// Colours at evenly spaced values of one parameter from lo to hi.
struct TColorTable {
  double Lo = 0, Hi = 1;
  std::vector<uint32_t> Colors;
  template <class F>
  void Build(double lo, double hi, F colorAt) {
    Lo = lo, Hi = hi;
    Colors.resize(kTableSize);
    for (int i = 0; i < kTableSize; ++i) Colors[size_t(i)] = colorAt(lo + (hi - lo) * i / (kTableSize - 1));
  }
  uint32_t At(double v) const {
    double s = Hi != Lo ? (v - Lo) / (Hi - Lo) : 0;
    if (!(s > 0)) s = 0;
    if (s > 1) s = 1;
    return Colors[size_t(s * (kTableSize - 1) + 0.5)];
  }
};

struct TVertex {
  double X = 0, Y = 0;
  double C[3] = {0, 0, 0};  // RGB, or the parameter in C[0] when a table colours
};

class TRaster {
 public:
  TRaster(const TPDFShadingArea& area, TPixelBuffer& pixels) : A(area), P(pixels) {}
  const TPDFShadingArea& A;
  TPixelBuffer& P;
  const TColorTable* Table = nullptr;  // set: vertices carry a parameter
  int64_t Budget = 0;

  void Triangle(const TVertex& a, const TVertex& b, const TVertex& c) {
    const double area2 = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    if (!std::isfinite(area2) || std::fabs(area2) < 1e-12) return;
    const double minX = std::min({a.X, b.X, c.X}), maxX = std::max({a.X, b.X, c.X});
    const double minY = std::min({a.Y, b.Y, c.Y}), maxY = std::max({a.Y, b.Y, c.Y});
    // Clamped to the area before they become ints: a corner may lie billions
    // of pixels away.
    const int x0 = int(std::clamp(std::floor(minX - A.Left), 0.0, double(A.Width)));
    const int x1 = int(std::clamp(std::ceil(maxX - A.Left), 0.0, double(A.Width)));
    const int y0 = int(std::clamp(std::floor(minY - A.Top), 0.0, double(A.Height)));
    const int y1 = int(std::clamp(std::ceil(maxY - A.Top), 0.0, double(A.Height)));
    if (x0 >= x1 || y0 >= y1) return;
    Budget -= int64_t(x1 - x0) * (y1 - y0);
    if (Budget < 0) return;
    const double inv = 1.0 / area2;
    // The barycentric weights, and so the colour, are linear in x: along a
    // row each is its value at the row's first pixel centre plus k steps.
    const double d0x = -(c.Y - b.Y) * inv, d1x = -(a.Y - c.Y) * inv, d2x = -d0x - d1x;
    const int n = x1 - x0;
    const int channels = Table ? 1 : 3;
    double step[3] = {0, 0, 0};
    for (int i = 0; i < channels; ++i) step[i] = d0x * a.C[i] + d1x * b.C[i] + d2x * c.C[i];
    for (int y = y0; y < y1; ++y) {
      const double py = A.Top + y + 0.5, px = A.Left + x0 + 0.5;
      const double w0 = ((b.X - px) * (c.Y - py) - (b.Y - py) * (c.X - px)) * inv;
      const double w1 = ((c.X - px) * (a.Y - py) - (c.Y - py) * (a.X - px)) * inv;
      const double w2 = 1 - w0 - w1;
      // Pixels whose centres lie inside: each weight at least kInside over
      // one interval of k, and the row's span is where the three meet.
      int lo = 0, hi = n;
      if (!Within(w0, d0x, n, lo, hi) || !Within(w1, d1x, n, lo, hi) || !Within(w2, d2x, n, lo, hi)) continue;
      const auto inside = [&](int k) {
        return w0 + k * d0x >= kInside && w1 + k * d1x >= kInside && w2 + k * d2x >= kInside;
      };
      while (lo < hi && !inside(lo)) ++lo;
      while (hi > lo && !inside(hi - 1)) --hi;
      if (lo >= hi) continue;
      double start[3] = {0, 0, 0};
      for (int i = 0; i < channels; ++i) start[i] = w0 * a.C[i] + w1 * b.C[i] + w2 * c.C[i];
      uint32_t* row = P.data() + size_t(y) * size_t(A.Width) + size_t(x0);
      if (Table) {
        for (int k = lo; k < hi; ++k) row[k] = Table->At(start[0] + k * step[0]);
        continue;
      }
      for (int k = lo; k < hi; ++k)
        row[k] = Opaque({start[0] + k * step[0], start[1] + k * step[1], start[2] + k * step[2]});
    }
  }

 private:
  // A weight on a pixel centre a hair outside the triangle still counts, so
  // that triangles sharing an edge leave no gap between them.
  static constexpr double kInside = -1e-9;

  // Narrows [lo, hi) to the k where w + k * d >= kInside, give or take a pixel
  // at each end (the caller tests those); false when no k is left.
  static bool Within(double w, double d, int n, int& lo, int& hi) {
    const double limit = (kInside - w) / d;  // the k where the weight crosses
    if (d > 0) {  // rising: inside from limit on
      if (!(limit <= n)) return false;
      if (limit > lo) lo = std::max(lo, int(std::floor(limit)) - 1);
    } else if (d < 0) {  // falling: inside up to limit
      if (!(limit >= 0)) return false;
      if (limit < hi) hi = std::min(hi, int(std::floor(limit)) + 2);
    } else if (!(w >= kInside)) {
      return false;
    }
    return lo < hi;
  }
};

class TBitReader {
 public:
  explicit TBitReader(const std::string& data) : FData(data) {}
  bool Read(int bits, uint32_t& value) {
    if (bits <= 0 || bits > 32 || FPos + size_t(bits) > FData.size() * 8) return false;
    uint64_t v = 0;
    for (int n = bits; n > 0;) {
      const size_t byte = FPos >> 3;
      const int offset = int(FPos & 7), take = std::min(8 - offset, n);
      const uint32_t b = uint8_t(FData[byte]);
      v = (v << take) | ((b >> (8 - offset - take)) & ((1u << take) - 1));
      FPos += size_t(take);
      n -= take;
    }
    value = uint32_t(v);
    return true;
  }
  void Align() { FPos = (FPos + 7) & ~size_t(7); }

 private:
  const std::string& FData;
  size_t FPos = 0;
};

// Reads mesh vertices: coordinates into device space and their colour.
class TMeshReader {
 public:
  TMeshReader(TPattern& p, const TPDFMatrix& toDevice, bool table)
      : Pat(p), M(toDevice), Bits(p.StreamData), UseTable(table) {
    Components = p.Function ? 1 : p.ComponentTotal;
  }
  TPattern& Pat;
  TPDFMatrix M;
  TBitReader Bits;
  bool UseTable;
  int Components = 0;
  int32_t Count = 0;

  double Decoded(uint32_t v, int bits, size_t index) const {
    const double max = bits >= 32 ? 4294967295.0 : double((uint64_t(1) << bits) - 1);
    const double lo = Pat.Decode[index], hi = Pat.Decode[index + 1];
    return lo + double(v) * (hi - lo) / max;
  }
  bool Point(double& x, double& y) {
    uint32_t vx = 0, vy = 0;
    if (!Bits.Read(Pat.BitsPerCoordinate, vx) || !Bits.Read(Pat.BitsPerCoordinate, vy)) return false;
    const TPDFPoint d = TransformByMatrix(M, {Decoded(vx, Pat.BitsPerCoordinate, 0), Decoded(vy, Pat.BitsPerCoordinate, 2)});
    x = d.x, y = d.y;
    return std::isfinite(x) && std::isfinite(y);
  }
  bool Color(double c[3]) {
    TPDFDoubleArray v(size_t(Components), 0.0);
    for (int i = 0; i < Components; ++i) {
      uint32_t raw = 0;
      if (!Bits.Read(Pat.BitsPerComponent, raw)) return false;
      v[size_t(i)] = Decoded(raw, Pat.BitsPerComponent, 4 + 2 * size_t(i));
    }
    if (UseTable) {
      c[0] = v[0];
      return true;
    }
    TPDFRGBValue rgb;
    Pat.ColorToRGB(v, rgb);
    c[0] = rgb.R, c[1] = rgb.G, c[2] = rgb.B;
    return true;
  }
  bool Vertex(TVertex& v) {
    if (++Count > kMaxMeshVertices) return false;
    return Point(v.X, v.Y) && Color(v.C);
  }
};

bool ValidMesh(const TPattern& p) {
  auto oneOf = [](int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); };
  if (!oneOf(p.BitsPerCoordinate, {1, 2, 4, 8, 12, 16, 24, 32})) return false;
  if (!oneOf(p.BitsPerComponent, {1, 2, 4, 8, 12, 16})) return false;
  if (p.ShadingType != 5 && !oneOf(p.BitsPerFlag, {2, 4, 8})) return false;
  if (p.ShadingType == 5 && (p.VerticesPerRow < 2 || p.VerticesPerRow > kMaxMeshVertices)) return false;
  const int components = p.Function ? 1 : p.ComponentTotal;
  if (components < 1 || components > 32) return false;
  if (p.Decode.size() < size_t(4 + 2 * components)) return false;
  for (double d : p.Decode)
    if (!std::isfinite(d)) return false;
  return true;
}

double Bernstein(int i, double t) {
  const double s = 1 - t;
  switch (i) {
    case 0: return s * s * s;
    case 1: return 3 * t * s * s;
    case 2: return 3 * t * t * s;
    default: return t * t * t;
  }
}

struct TPatch {
  TPDFPoint P[4][4];  // [u index][v index], device space
  TVertex C[4];       // colours at (0,0), (0,1), (1,1), (1,0)
};

void PaintPatch(TRaster& r, const TPatch& patch) {
  double minX = patch.P[0][0].x, maxX = minX, minY = patch.P[0][0].y, maxY = minY;
  for (const auto& col : patch.P)
    for (const TPDFPoint& q : col) {
      if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
      minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
      minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    }
  if (maxX < r.A.Left || minX > r.A.Left + r.A.Width || maxY < r.A.Top || minY > r.A.Top + r.A.Height) return;
  const int n = int(std::clamp(std::ceil(std::max(maxX - minX, maxY - minY) / 3), 1.0, double(kMaxPatchSteps)));
  std::vector<TVertex> grid(size_t(n + 1) * size_t(n + 1));
  for (int iu = 0; iu <= n; ++iu) {
    const double u = double(iu) / n;
    for (int iv = 0; iv <= n; ++iv) {
      const double v = double(iv) / n;
      TVertex& g = grid[size_t(iu) * size_t(n + 1) + size_t(iv)];
      for (int i = 0; i < 4; ++i) {
        const double bu = Bernstein(i, u);
        for (int j = 0; j < 4; ++j) {
          const double w = bu * Bernstein(j, v);
          g.X += w * patch.P[i][j].x;
          g.Y += w * patch.P[i][j].y;
        }
      }
      for (int k = 0; k < 3; ++k)
        g.C[k] = (1 - u) * (1 - v) * patch.C[0].C[k] + (1 - u) * v * patch.C[1].C[k] + u * v * patch.C[2].C[k] +
                 u * (1 - v) * patch.C[3].C[k];
    }
  }
  for (int iu = 0; iu < n; ++iu)
    for (int iv = 0; iv < n; ++iv) {
      const TVertex& a = grid[size_t(iu) * size_t(n + 1) + size_t(iv)];
      const TVertex& b = grid[size_t(iu + 1) * size_t(n + 1) + size_t(iv)];
      const TVertex& c = grid[size_t(iu + 1) * size_t(n + 1) + size_t(iv + 1)];
      const TVertex& d = grid[size_t(iu) * size_t(n + 1) + size_t(iv + 1)];
      r.Triangle(a, b, c);
      r.Triangle(a, c, d);
    }
}

bool PaintMesh(TPattern& p, const TPDFMatrix& toDevice, TRaster& r, TColorTable& table) {
  if (!ValidMesh(p)) return false;
  const int components = p.Function ? 1 : p.ComponentTotal;
  const bool useTable = components == 1;
  if (useTable) {
    table.Build(p.Decode[4], p.Decode[5], [&](double t) {
      TPDFRGBValue rgb;
      if (p.Function) p.EvaluateColor({t}, rgb);
      else p.ColorToRGB({t}, rgb);
      return Opaque(rgb);
    });
    r.Table = &table;
  }
  TMeshReader m(p, toDevice, useTable);
  const auto flag = [&](uint32_t& f) { return m.Bits.Read(p.BitsPerFlag, f); };
  if (p.ShadingType == 4) {
    TVertex va, vb, vc;
    bool have = false;
    for (;;) {
      uint32_t f = 0;
      TVertex v;
      if (!flag(f) || !m.Vertex(v)) break;
      m.Bits.Align();
      if (f == 0) {
        TVertex v1, v2;
        uint32_t ignored = 0;
        if (!flag(ignored) || !m.Vertex(v1)) break;
        m.Bits.Align();
        if (!flag(ignored) || !m.Vertex(v2)) break;
        m.Bits.Align();
        va = v, vb = v1, vc = v2;
        have = true;
      } else if (have && f == 1) {
        va = vb, vb = vc, vc = v;
      } else if (have && f == 2) {
        vb = vc, vc = v;
      } else {
        continue;
      }
      r.Triangle(va, vb, vc);
    }
    return true;
  }
  if (p.ShadingType == 5) {
    const size_t perRow = size_t(p.VerticesPerRow);
    std::vector<TVertex> previous, row;
    for (;;) {
      TVertex v;
      if (!m.Vertex(v)) break;
      m.Bits.Align();
      row.push_back(v);
      if (row.size() < perRow) continue;
      if (!previous.empty())
        for (size_t i = 0; i + 1 < perRow; ++i) {
          r.Triangle(previous[i], previous[i + 1], row[i]);
          r.Triangle(previous[i + 1], row[i + 1], row[i]);
        }
      previous.swap(row);
      row.clear();
    }
    return true;
  }
  // Coons (6) and tensor-product (7) patches; the order in which their
  // boundary points are written, as [u][v] positions.
  static const int kOrder[16][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 2},
                                    {3, 1}, {3, 0}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}};
  const int points = p.ShadingType == 7 ? 16 : 12;
  TPatch previous{};
  bool have = false;
  for (;;) {
    uint32_t f = 0;
    if (!flag(f)) break;
    TPatch patch{};
    int first = 0, firstColor = 0;
    if (f != 0) {
      if (!have || f > 3) break;
      // The new patch's first edge is an edge of the one before.
      static const int kEdge[3][4][2] = {{{0, 3}, {1, 3}, {2, 3}, {3, 3}},
                                         {{3, 3}, {3, 2}, {3, 1}, {3, 0}},
                                         {{3, 0}, {2, 0}, {1, 0}, {0, 0}}};
      static const int kEdgeColor[3][2] = {{1, 2}, {2, 3}, {3, 0}};
      for (int k = 0; k < 4; ++k) patch.P[0][k] = previous.P[kEdge[f - 1][k][0]][kEdge[f - 1][k][1]];
      patch.C[0] = previous.C[kEdgeColor[f - 1][0]];
      patch.C[1] = previous.C[kEdgeColor[f - 1][1]];
      first = 4, firstColor = 2;
    }
    bool ok = true;
    for (int k = first; k < points && ok; ++k) {
      if (++m.Count > kMaxMeshVertices) ok = false;
      else ok = m.Point(patch.P[kOrder[k][0]][kOrder[k][1]].x, patch.P[kOrder[k][0]][kOrder[k][1]].y);
    }
    for (int k = firstColor; k < 4 && ok; ++k) ok = m.Color(patch.C[k].C);
    if (!ok) break;
    m.Bits.Align();
    if (p.ShadingType == 6) {
      // The inner points of a Coons patch from its boundary.
      auto& P = patch.P;
      auto inner = [&](const TPDFPoint& c0, const TPDFPoint& e1, const TPDFPoint& e2, const TPDFPoint& f1,
                       const TPDFPoint& f2, const TPDFPoint& g1, const TPDFPoint& g2, const TPDFPoint& o) {
        return TPDFPoint{(-4 * c0.x + 6 * (e1.x + e2.x) - 2 * (f1.x + f2.x) + 3 * (g1.x + g2.x) - o.x) / 9,
                         (-4 * c0.y + 6 * (e1.y + e2.y) - 2 * (f1.y + f2.y) + 3 * (g1.y + g2.y) - o.y) / 9};
      };
      P[1][1] = inner(P[0][0], P[0][1], P[1][0], P[0][3], P[3][0], P[3][1], P[1][3], P[3][3]);
      P[1][2] = inner(P[0][3], P[0][2], P[1][3], P[0][0], P[3][3], P[3][2], P[1][0], P[3][0]);
      P[2][2] = inner(P[3][3], P[3][2], P[2][3], P[3][0], P[0][3], P[2][0], P[0][2], P[0][0]);
      P[2][1] = inner(P[3][0], P[3][1], P[2][0], P[3][3], P[0][0], P[2][3], P[0][1], P[0][3]);
    }
    PaintPatch(r, patch);
    previous = patch;
    have = true;
  }
  return true;
}

}  // namespace

bool RasterizeShading(TPattern& p, const TPDFMatrix& toDevice, const TPDFShadingArea& area,
                      bool background, TPixelBuffer& pixels) {
  pixels.clear();
  if (area.Width <= 0 || area.Height <= 0 || int64_t(area.Width) * area.Height > kMaxShadingPixels) return false;
  if (p.ShadingType < 1 || p.ShadingType > 7 || p.ComponentTotal <= 0) return false;
  TPDFMatrix inv;
  if (!InvertMatrix(toDevice, inv)) return false;
  ZeroedPixels(pixels, size_t(area.Width) * size_t(area.Height));
  TRaster raster(area, pixels);
  raster.Budget = kMeshWorkFactor * int64_t(area.Width) * area.Height;
  TColorTable table;
  // Each pixel's centre in shading space, stepped along the rows.
  auto perPixel = [&](const TPDFMatrix& m, auto colorAt) {
    for (int y = 0; y < area.Height; ++y) {
      const TPDFPoint s = TransformByMatrix(m, {area.Left + 0.5, area.Top + y + 0.5});
      double sx = s.x, sy = s.y;
      uint32_t* row = pixels.data() + size_t(y) * size_t(area.Width);
      for (int x = 0; x < area.Width; ++x, sx += m.a, sy += m.b) colorAt(sx, sy, row[x]);
    }
  };
  try {
    switch (p.ShadingType) {
      case 1: {
        TPDFMatrix toShading;
        ConcatMatrix(toShading, p.ShadeMatrix, toDevice);
        TPDFMatrix back;
        if (!InvertMatrix(toShading, back)) return pixels.clear(), false;
        TPDFDoubleArray in(2);
        const double x0 = std::min(p.Domain[0], p.Domain[1]), x1 = std::max(p.Domain[0], p.Domain[1]);
        const double y0 = std::min(p.Domain[2], p.Domain[3]), y1 = std::max(p.Domain[2], p.Domain[3]);
        // The function is evaluated on a grid of device pixels kGridStep
        // apart, its points clamped into the domain, and the colours between
        // them are interpolated: a pixel's colour then costs a few
        // multiplications instead of a run of the function (a sampled or
        // calculator function costs thousands of instructions). Peers go
        // coarser: MuPDF draws these shadings as a mesh of 64 x 64 cells over
        // the domain, poppler splits the domain until neighbouring colours are
        // close. Only the colour is interpolated; whether a pixel is painted
        // is decided at its own centre.
        constexpr int kGridStep = 4;
        const int columns = (area.Width - 1) / kGridStep + 2, rows = (area.Height - 1) / kGridStep + 2;
        std::vector<TPDFRGBValue> grid(size_t(columns) * size_t(rows));
        for (int gy = 0; gy < rows; ++gy) {
          for (int gx = 0; gx < columns; ++gx) {
            const TPDFPoint s =
                TransformByMatrix(back, {area.Left + gx * kGridStep + 0.5, area.Top + gy * kGridStep + 0.5});
            in[0] = std::clamp(s.x, x0, x1), in[1] = std::clamp(s.y, y0, y1);
            if (!std::isfinite(in[0]) || !std::isfinite(in[1])) return pixels.clear(), false;
            p.EvaluateColor(in, grid[size_t(gy) * size_t(columns) + size_t(gx)]);
          }
        }
        constexpr double kPart = 1.0 / kGridStep;
        for (int y = 0; y < area.Height; ++y) {
          const TPDFPoint s = TransformByMatrix(back, {area.Left + 0.5, area.Top + y + 0.5});
          double u = s.x, v = s.y;
          uint32_t* row = pixels.data() + size_t(y) * size_t(area.Width);
          const TPDFRGBValue* above = grid.data() + size_t(y / kGridStep) * size_t(columns);
          const TPDFRGBValue* below = above + columns;
          const double fy = (y % kGridStep) * kPart;
          for (int x = 0; x < area.Width; ++x, u += back.a, v += back.b) {
            if (u < x0 || u > x1 || v < y0 || v > y1) continue;
            const int gx = x / kGridStep;
            const double fx = (x % kGridStep) * kPart;
            const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
            const TPDFRGBValue &a = above[gx], &b = above[gx + 1], &c = below[gx], &d = below[gx + 1];
            TPDFRGBValue rgb;
            rgb.R = w00 * a.R + w10 * b.R + w01 * c.R + w11 * d.R;
            rgb.G = w00 * a.G + w10 * b.G + w01 * c.G + w11 * d.G;
            rgb.B = w00 * a.B + w10 * b.B + w01 * c.B + w11 * d.B;
            row[x] = Opaque(rgb);
          }
        }
        break;
      }
      case 2:
      case 3: {
        const double t0 = p.Domain[0], t1 = p.Domain[1];
        table.Build(0, 1, [&](double s) {
          TPDFRGBValue rgb;
          p.EvaluateColor({t0 + (t1 - t0) * s}, rgb);
          return Opaque(rgb);
        });
        const bool e0 = p.Extend[0], e1 = p.Extend[1];
        if (p.ShadingType == 2) {
          const double ax = p.Coords[0], ay = p.Coords[1], dx = p.Coords[2] - ax, dy = p.Coords[3] - ay;
          const double len2 = dx * dx + dy * dy;
          if (!(len2 > 0) || !std::isfinite(len2)) return pixels.clear(), false;
          perPixel(inv, [&](double x, double y, uint32_t& px) {
            double s = ((x - ax) * dx + (y - ay) * dy) / len2;
            if (s < 0) {
              if (!e0) return;
              s = 0;
            } else if (s > 1) {
              if (!e1) return;
              s = 1;
            }
            px = table.At(s);
          });
        } else {
          const double cx = p.Coords[0], cy = p.Coords[1], r0 = p.Coords[2];
          const double dx = p.Coords[3] - cx, dy = p.Coords[4] - cy, dr = p.Coords[5] - r0;
          const double a = dx * dx + dy * dy - dr * dr;
          if (!std::isfinite(a) || r0 < 0 || p.Coords[5] < 0) return pixels.clear(), false;
          // The largest s whose circle passes through the point, within
          // 0..1 or an extended end, with a radius not below 0.
          auto accept = [&](double s, double& out) {
            if (!std::isfinite(s) || r0 + s * dr < 0) return false;
            if (s < 0) {
              if (!e0) return false;
              out = 0;
            } else if (s > 1) {
              if (!e1) return false;
              out = 1;
            } else {
              out = s;
            }
            return true;
          };
          perPixel(inv, [&](double x, double y, uint32_t& out) {
            const double px = x - cx, py = y - cy;
            const double b = px * dx + py * dy + r0 * dr;
            const double c = px * px + py * py - r0 * r0;
            double s = 0;
            if (std::fabs(a) < 1e-9) {
              if (b != 0 && accept(c / (2 * b), s)) out = table.At(s);
              return;
            }
            const double disc = b * b - a * c;
            if (disc < 0) return;
            const double q = std::sqrt(disc);
            const double s1 = (b + q) / a, s2 = (b - q) / a;
            if (accept(std::max(s1, s2), s) || accept(std::min(s1, s2), s)) out = table.At(s);
          });
        }
        break;
      }
      default:
        if (!PaintMesh(p, toDevice, raster, table)) return pixels.clear(), false;
        break;
    }
  } catch (const EPDFFunctionError&) {
    pixels.clear();
    return false;
  }
  if (background && p.HasBackground()) {
    const uint32_t bg = Opaque(p.BackgroundColor);
    for (uint32_t& px : pixels)
      if (px == 0) px = bg;
  }
  if (p.HasShadingBBox()) {
    const double bx0 = p.BBox[0], by0 = p.BBox[1], bx1 = p.BBox[2], by1 = p.BBox[3];
    perPixel(inv, [&](double sx, double sy, uint32_t& px) {
      if (sx < bx0 || sx > bx1 || sy < by0 || sy > by1) px = 0;
    });
  }
  return true;
}

bool RasterizeTiles(const std::vector<uint32_t>& cell, int32_t width, int32_t height, double periodX,
                    double periodY, const TPDFMatrix& cellToDevice, const TPDFShadingArea& area,
                    TPixelBuffer& pixels) {
  pixels.clear();
  if (width <= 0 || height <= 0 || cell.size() < size_t(width) * size_t(height)) return false;
  if (!(periodX >= width) || !(periodY >= height) || !std::isfinite(periodX) || !std::isfinite(periodY)) return false;
  if (area.Width <= 0 || area.Height <= 0 || int64_t(area.Width) * area.Height > kMaxShadingPixels) return false;
  TPDFMatrix inv;
  if (!InvertMatrix(cellToDevice, inv)) return false;
  ZeroedPixels(pixels, size_t(area.Width) * size_t(area.Height));
  auto wrap = [](double v, double n) {
    v = std::fmod(v, n);
    return v < 0 ? v + n : v;
  };
  // Two pixels mixed, f/256 of q: red with blue and alpha with green in one
  // multiplication each.
  auto mix = [](uint32_t p, uint32_t q, uint32_t f) {
    const uint32_t rb = (((p & 0xFF00FFu) * (256 - f) + (q & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    const uint32_t ag = (((p >> 8) & 0xFF00FFu) * (256 - f) + ((q >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
  };
  // Four pixels mixed across, then down; inside a flat area all four are
  // the same, and so is their mix.
  auto bilinear = [&mix](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy) {
    return a == b && a == c && a == d ? a : mix(mix(a, b, fx), mix(c, d, fx), fy);
  };
  // The two cell pixels either side of v (within one period) and the share
  // of the second; -1 stands for the gap between cells.
  auto split = [](double v, int32_t n, double period, int& i0, int& i1, uint32_t& f) {
    const int i = int(v);
    f = std::min(uint32_t((v - i) * 256), 256u);
    i0 = i < n ? i : -1;
    i1 = i + 1 < n ? i + 1 : (period - n < 1e-6 && i0 >= 0 ? 0 : -1);
  };
  auto at = [](const uint32_t* row, int i) { return row && i >= 0 ? row[i] : 0u; };
  auto rowOf = [&](int i) { return i >= 0 ? cell.data() + size_t(i) * size_t(width) : nullptr; };
  if (inv.b == 0 && inv.c == 0) {
    // Unrotated: each column falls at the same place of the cell on every row.
    // A column in the gap between cells reads the cell's first pixel and
    // masks it to 0, without a test for each pixel.
    struct TColumn {
      int X0, X1;
      uint32_t F, Mask0, Mask1;
    };
    std::vector<TColumn> columns(size_t(area.Width));
    for (int x = 0; x < area.Width; ++x) {
      const double u = wrap(inv.a * (area.Left + x + 0.5) + inv.e - 0.5, periodX);
      if (!std::isfinite(u)) return pixels.clear(), false;
      TColumn& c = columns[size_t(x)];
      split(u, width, periodX, c.X0, c.X1, c.F);
      c.Mask0 = c.X0 >= 0 ? ~0u : 0u, c.Mask1 = c.X1 >= 0 ? ~0u : 0u;
      c.X0 = std::max(c.X0, 0), c.X1 = std::max(c.X1, 0);
    }
    const std::vector<uint32_t> gapRow(size_t(width), 0);
    // A row depends only on the two cell rows it mixes and the share of the
    // second: rows that fall on the same place of the cell (a whole step
    // apart, most rows of a fill many cells high) are copies of the first.
    struct TDoneRow {
      int Y1 = 0;
      uint32_t F = 0;
      int Row = -1;
    };
    std::vector<TDoneRow> done(size_t(height) + 1);  // by first cell row + 1 (-1 is the gap)
    const size_t rowBytes = size_t(area.Width) * sizeof(uint32_t);
    for (int y = 0; y < area.Height; ++y) {
      const double v = wrap(inv.d * (area.Top + y + 0.5) + inv.f - 0.5, periodY);
      if (!std::isfinite(v)) return pixels.clear(), false;
      int y0, y1;
      uint32_t fy;
      split(v, height, periodY, y0, y1, fy);
      if (y0 < 0 && y1 < 0) continue;
      const uint32_t* r0 = y0 >= 0 ? rowOf(y0) : gapRow.data();
      const uint32_t* r1 = y1 >= 0 ? rowOf(y1) : gapRow.data();
      uint32_t* row = pixels.data() + size_t(y) * size_t(area.Width);
      TDoneRow& same = done[size_t(y0 + 1)];
      if (same.Row >= 0 && same.Y1 == y1 && same.F == fy) {
        std::memcpy(row, pixels.data() + size_t(same.Row) * size_t(area.Width), rowBytes);
        continue;
      }
      for (int x = 0; x < area.Width; ++x) {
        const TColumn& c = columns[size_t(x)];
        row[x] = bilinear(r0[c.X0] & c.Mask0, r0[c.X1] & c.Mask1, r1[c.X0] & c.Mask0, r1[c.X1] & c.Mask1, c.F, fy);
      }
      same = {y1, fy, y};
    }
    return true;
  }
  // Steps along a row, less than a period each way.
  const double du = std::fmod(inv.a, periodX), dv = std::fmod(inv.b, periodY);
  if (!std::isfinite(du) || !std::isfinite(dv)) return pixels.clear(), false;
  for (int y = 0; y < area.Height; ++y) {
    // Cell coordinates of the pixel centres of the row, relative to pixel
    // centres of the cell.
    const TPDFPoint s = TransformByMatrix(inv, {area.Left + 0.5, area.Top + y + 0.5});
    double uu = wrap(s.x - 0.5, periodX), vv = wrap(s.y - 0.5, periodY);
    if (!std::isfinite(uu) || !std::isfinite(vv)) continue;
    uint32_t* row = pixels.data() + size_t(y) * size_t(area.Width);
    for (int x = 0; x < area.Width; ++x, uu += du, vv += dv) {
      // Stepped along the row and kept within the period.
      if (uu >= periodX) uu -= periodX;
      else if (uu < 0) uu += periodX;
      if (vv >= periodY) vv -= periodY;
      else if (vv < 0) vv += periodY;
      int x0, x1, y0, y1;
      uint32_t fx, fy;
      split(uu, width, periodX, x0, x1, fx);
      split(vv, height, periodY, y0, y1, fy);
      const uint32_t* r0 = rowOf(y0);
      const uint32_t* r1 = rowOf(y1);
      row[x] = bilinear(at(r0, x0), at(r0, x1), at(r1, x0), at(r1, x1), fx, fy);
    }
  }
  return true;
}

bool RasterizeTilingCell(const TPattern& pattern, const TPDFMatrix& toDevice, const TPDFShadingArea& area,
                         TPixelBuffer& pixels) {
  pixels.clear();
  const TBitmap* drawn = pattern.CellPixels.get();
  if (!drawn || drawn->Empty() || drawn->PixelFormat() != TPixelFormat::pf32bit) return false;
  const TBitmap& cellBitmap = *drawn;
  std::vector<uint32_t> argb;
  const int cw = cellBitmap.Width(), chh = cellBitmap.Height();
  argb.resize(size_t(cw) * size_t(chh));
  for (int y = 0; y < chh; ++y) {
    const uint8_t* s = cellBitmap.ScanLine(y);
    uint32_t* out = argb.data() + size_t(y) * size_t(cw);
    for (int x = 0; x < cw; ++x, s += 4) {
      // Read as one word, a pixel is the ARGB value: an opaque one is its
      // own premultiplied form, an empty one is 0.
      uint32_t px;
      std::memcpy(&px, s, 4);
      const uint32_t a = px >> 24;
      if (a == 255 || a == 0) {
        out[x] = a == 0 ? 0 : px;
        continue;
      }
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (pm(s[2]) << 16) | (pm(s[1]) << 8) | pm(s[0]);
    }
  }
  // A cell drawn far finer than the page shows it (small cells are drawn
  // at ten times the resolution) is averaged down to its device size
  // first, so that each device pixel gets the mean of what it covers.
  const double sx = std::hypot(toDevice.a, toDevice.b) * std::fabs(pattern.XStep);
  const double sy = std::hypot(toDevice.c, toDevice.d) * std::fabs(pattern.YStep);
  int tw = cw, th = chh;
  if (std::isfinite(sx) && std::isfinite(sy)) {
    // A step of 24 pixels computed as 24.000000000000004 is 24 wide,
    // not 25: one pixel more would blur the cell and move its rows.
    tw = int(std::clamp(std::ceil(sx - 1e-6), 1.0, double(cw)));
    th = int(std::clamp(std::ceil(sy - 1e-6), 1.0, double(chh)));
  }
  if (tw * 2 > cw && th * 2 > chh) tw = cw, th = chh;
  if (tw < cw || th < chh) {
    std::vector<uint32_t> small(size_t(tw) * size_t(th));
    for (int y = 0; y < th; ++y) {
      const int y0 = int(int64_t(y) * chh / th), y1 = std::max(y0 + 1, int(int64_t(y + 1) * chh / th));
      for (int x = 0; x < tw; ++x) {
        const int x0 = int(int64_t(x) * cw / tw), x1 = std::max(x0 + 1, int(int64_t(x + 1) * cw / tw));
        uint64_t sum[4] = {0, 0, 0, 0};
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx) {
            const uint32_t px = argb[size_t(yy) * size_t(cw) + size_t(xx)];
            for (int c = 0; c < 4; ++c) sum[c] += (px >> (8 * c)) & 0xFF;
          }
        const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) out |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
        small[size_t(y) * size_t(tw) + size_t(x)] = out;
      }
    }
    argb.swap(small);
  }
  // The cell image covers the box from its lower left corner, cut to a
  // step each way, top row at the top; the cells lie a step apart. Cell
  // pixels go to pattern space, then through the pattern matrix and the
  // painter's matrix to device pixels.
  const double stepX = std::fabs(pattern.XStep), stepY = std::fabs(pattern.YStep);
  const double cellW = std::min(pattern.BBox[2] - pattern.BBox[0], stepX);
  const double cellH = std::min(pattern.BBox[3] - pattern.BBox[1], stepY);
  if (!(cellW > 0) || !(cellH > 0)) return false;
  const TPDFMatrix cell{cellW / tw, 0, 0, -cellH / th, pattern.BBox[0], pattern.BBox[1] + cellH};
  TPDFMatrix t;
  ConcatMatrix(t, cell, toDevice);
  return RasterizeTiles(argb, tw, th, std::max(double(tw), stepX / cellW * tw),
                        std::max(double(th), stepY / cellH * th), t, area, pixels);
}
