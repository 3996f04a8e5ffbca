// SPDX-License-Identifier: Apache-2.0
// The drawing library over cairo: modules, start-up, graphics, paths, pens,
// brushes and clips. Images and encoders are in GdiPlusImage.cpp.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/GdiPlusInternal.h"
#include "platform/ImageBytesStream.h"
#include "platform/SharedChain.h"

namespace {

// ---------------------------------------------------------------------------
// Modules and start-up.

struct TModuleRecord {
  // Each name once: a search may start anywhere in the table.
  TGdipEntryTable entries;
  int loads = 0;
  // Where the search for the next name starts: a painter binds over a
  // hundred entries in the table's order each time it starts (once per page
  // and per pattern cell), and a search from the top cost 0.2 M
  // instructions. Under gModulesLock.
  size_t next = 0;

  void* Find(std::string_view name) {
    const size_t n = entries.size();
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (next + k) % n;
      if (entries[i].first == name) {
        next = i + 1;
        return entries[i].second;
      }
    }
    return nullptr;
  }
};

std::u16string FoldName(const std::u16string& name) {
  std::u16string out = name;
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

std::u16string FileNameOf(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::map<std::u16string, TModuleRecord>& Modules() {
  static std::map<std::u16string, TModuleRecord> modules = [] {
    std::map<std::u16string, TModuleRecord> m;
    m[FoldName(kGdipModuleName)].entries = GdipStandInEntries();
    return m;
  }();
  return modules;
}

// Pages drawn on several threads each start and shut the library down, and
// load and free its module: the counts and the module table are shared.
std::mutex gModulesLock;
std::atomic<int> gStartups{0}, gHooks{0};

void CountDown(std::atomic<int>& count) {
  int now = count.load();
  while (now > 0 && !count.compare_exchange_weak(now, now - 1)) {
  }
}

GpStatus HookProc(uintptr_t* token) {
  if (!token) return InvalidParameter;
  ++gHooks;
  *token = 0x484F4F4B;  // any value other than zero
  return Ok;
}

void UnhookProc(uintptr_t token) {
  if (token != 0) CountDown(gHooks);
}

// ---------------------------------------------------------------------------
// Geometry.

// Cairo keeps coordinates as 24.8 fixed-point numbers: beyond about 8 million
// they wrap. Paths with points beyond kSafe are flattened and cut to a box
// of kBox; the cut keeps every winding number inside the box, so fills and
// clips stay right where anything can be seen.
constexpr double kSafe = 1 << 20;
constexpr double kBox = 1 << 21;
constexpr double kHuge = 1e15;

double Tame(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -kHuge, kHuge);
}

struct TPt {
  double x, y;
};

struct TPolyline {
  std::vector<TPt> pts;
  bool closed = false;
};

// An axis-aligned box in the path's coordinates.
struct TBox {
  double x0, y0, x1, y1;
};

// True when the four points all lie beyond one side of the box: the curve
// they control, inside their hull, lies there too.
bool BeyondOneSide(const TPt (&q)[4], const TBox& box) {
  auto all = [&](auto test) { return test(q[0]) && test(q[1]) && test(q[2]) && test(q[3]); };
  return all([&](const TPt& p) { return p.x > box.x1; }) || all([&](const TPt& p) { return p.x < box.x0; }) ||
         all([&](const TPt& p) { return p.y > box.y1; }) || all([&](const TPt& p) { return p.y < box.y0; });
}

// The path as polylines, curves flattened. A curve wholly beyond one side of
// the box becomes its chord: the two differ only out there, where the loop
// they make winds around no point of the box, so neither what a fill covers
// inside the box nor what a stroke cut to it keeps changes. A far-off outline
// of many curves then stays as small as its points.
void Flatten(const TGdipPathData& path, const TBox& box, std::vector<TPolyline>& out) {
  const auto& p = path.points;
  const auto& t = path.types;
  const size_t n = std::min(p.size(), t.size());
  for (size_t i = 0; i < n; ++i) {
    const uint8_t kind = t[i] & PathPointTypePathTypeMask;
    const TPt q{Tame(p[i].X), Tame(p[i].Y)};
    if (kind == PathPointTypeStart || out.empty() || out.back().closed) {
      out.push_back({{q}, false});
    } else if (kind == PathPointTypeBezier && i + 2 < n) {
      const TPt a = out.back().pts.back();
      const TPt b = q, c{Tame(p[i + 1].X), Tame(p[i + 1].Y)}, d{Tame(p[i + 2].X), Tame(p[i + 2].Y)};
      if (BeyondOneSide({a, b, c, d}, box)) {
        out.back().pts.push_back(d);
      } else {
        const double len = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) +
                           std::hypot(d.x - c.x, d.y - c.y);
        const int steps = int(std::clamp(std::sqrt(len), 8.0, 512.0));
        for (int k = 1; k <= steps; ++k) {
          const double s = double(k) / steps, r = 1 - s;
          out.back().pts.push_back({r * r * r * a.x + 3 * r * r * s * b.x + 3 * r * s * s * c.x + s * s * s * d.x,
                                    r * r * r * a.y + 3 * r * r * s * b.y + 3 * r * s * s * c.y + s * s * s * d.y});
        }
      }
      i += 2;
    } else {
      out.back().pts.push_back(q);
    }
    if ((t[i] & PathPointTypeCloseSubpath) && !out.empty()) out.back().closed = true;
  }
}

// Cuts a closed polygon in place to a half-plane (Sutherland-Hodgman): axis 0 is x,
// 1 is y; keep the side where sign * (coordinate - limit) <= 0.
void CutPolygon(std::vector<TPt>& polygon, int axis, double limit, double sign) {
  auto inside = [&](const TPt& p) { return sign * ((axis ? p.y : p.x) - limit) <= 0; };
  // Wholly inside, the cut would give back the same points.
  if (std::all_of(polygon.begin(), polygon.end(), inside)) return;
  std::vector<TPt> out;
  out.reserve(polygon.size() + 2);
  auto cross = [&](const TPt& a, const TPt& b) {
    const double av = axis ? a.y : a.x, bv = axis ? b.y : b.x;
    const double s = (limit - av) / (bv - av);
    TPt r{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)};
    (axis ? r.y : r.x) = limit;
    return r;
  };
  TPt prev = polygon.back();
  bool prevIn = inside(prev);
  for (const TPt& cur : polygon) {
    const bool curIn = inside(cur);
    if (curIn != prevIn) out.push_back(cross(prev, cur));
    if (curIn) out.push_back(cur);
    prev = cur;
    prevIn = curIn;
  }
  polygon = std::move(out);
}

// Cuts segment a-b to the box (Liang-Barsky); false when nothing is left.
bool CutSegment(TPt& a, TPt& b, double box) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x + box, box - a.x, a.y + box, box - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const TPt a0 = a;
  a = {a0.x + t0 * dx, a0.y + t0 * dy};
  b = {a0.x + t1 * dx, a0.y + t1 * dy};
  return true;
}

bool NeedsCut(const TGdipPathData& path) {
  for (const GpPointF& p : path.points)
    if (!(std::fabs(p.X) <= kSafe && std::fabs(p.Y) <= kSafe)) return true;
  return false;
}

cairo_fill_rule_t RuleOf(int32_t fillMode) {
  return fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

void SetARGB(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

void AddStop(cairo_pattern_t* p, double offset, uint32_t argb) {
  cairo_pattern_add_color_stop_rgba(p, offset, ((argb >> 16) & 0xFF) / 255.0,
                                    ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                                    (argb >> 24) / 255.0);
}

cairo_extend_t ExtendOf(int32_t wrap) {
  switch (wrap) {
    case WrapModeTile: return CAIRO_EXTEND_REPEAT;
    case WrapModeClamp: return CAIRO_EXTEND_NONE;
    default: return CAIRO_EXTEND_REFLECT;
  }
}

bool Finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Cairo's matrix from ours (same row-vector convention).
cairo_matrix_t CairoMatrix(const GpMatrix& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5]);
  return c;
}

// r = a then b.
GpMatrix Then(const GpMatrix& a, const GpMatrix& b) {
  GpMatrix r;
  r.m[0] = a.m[0] * b.m[0] + a.m[1] * b.m[2];
  r.m[1] = a.m[0] * b.m[1] + a.m[1] * b.m[3];
  r.m[2] = a.m[2] * b.m[0] + a.m[3] * b.m[2];
  r.m[3] = a.m[2] * b.m[1] + a.m[3] * b.m[3];
  r.m[4] = a.m[4] * b.m[0] + a.m[5] * b.m[2] + b.m[4];
  r.m[5] = a.m[4] * b.m[1] + a.m[5] * b.m[3] + b.m[5];
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Brushes and pens.

struct GpBrush {
  enum Kind { kSolid, kLine, kTexture } kind = kSolid;
  uint32_t argb = 0;
  // Linear gradient.
  GpPointF p0, p1;
  std::vector<uint32_t> colors;
  std::vector<float> positions;
  int32_t wrap = WrapModeTile;
  GpMatrix transform;  // line or texture transform
  cairo_surface_t* texture = nullptr;
  // The gradient's stops laid out by cairo, made at the brush's first use and
  // kept while its colours stay: a brush that fills many paths adds its stops
  // once (cairo's cost grows with the square of their number).
  mutable cairo_pattern_t* gradient = nullptr;
  ~GpBrush() {
    if (texture) cairo_surface_destroy(texture);
    if (gradient) cairo_pattern_destroy(gradient);
  }
};

struct GpPen {
  uint32_t argb = 0;
  std::unique_ptr<GpBrush> brush;  // strokes with it instead of argb
  float width = 1;
  std::vector<float> dashes;
  float dashOffset = 0;
  int32_t join = LineJoinMiter, startCap = LineCapFlat, endCap = LineCapFlat,
          dashCap = DashCapFlat;
  float miterLimit = 10;
  // The pen's shape: its width (and dashes) mapped through this matrix's
  // linear part; transformed is false for the identity.
  GpMatrix transform;
  bool transformed = false;
};

namespace {

// The alpha a brush paints everywhere (0..1); the alpha of gradients and
// textures varies and counts as their shape.
double ConstantOpacity(const GpBrush& brush) {
  return brush.kind == GpBrush::kSolid ? (brush.argb >> 24) / 255.0 : 1.0;
}

}  // namespace

const char16_t kGdipModuleName[] = u"gdiplus.dll";

TGdipModule* LoadGdipModule(const std::u16string& path) {
  std::lock_guard<std::mutex> hold(gModulesLock);
  auto it = Modules().find(FoldName(FileNameOf(path)));
  if (it == Modules().end()) return nullptr;
  ++it->second.loads;
  return reinterpret_cast<TGdipModule*>(&it->second);
}

TGdipModule* FindLoadedGdipModule(const std::u16string& name) {
  std::lock_guard<std::mutex> hold(gModulesLock);
  auto it = Modules().find(FoldName(FileNameOf(name)));
  if (it == Modules().end() || it->second.loads == 0) return nullptr;
  return reinterpret_cast<TGdipModule*>(&it->second);
}

void FreeGdipModule(TGdipModule* module) {
  std::lock_guard<std::mutex> hold(gModulesLock);
  auto* record = reinterpret_cast<TModuleRecord*>(module);
  if (record && record->loads > 0) --record->loads;
}

void* GetGdipProcAddress(TGdipModule* module, const char* name) {
  std::lock_guard<std::mutex> hold(gModulesLock);
  auto* record = reinterpret_cast<TModuleRecord*>(module);
  if (!record || !name) return nullptr;
  return record->Find(name);
}

void RegisterGdipModule(const std::u16string& fileName, TGdipEntryTable entries) {
  // A module that is replaced keeps its record (and address) and load count.
  std::lock_guard<std::mutex> hold(gModulesLock);
  TModuleRecord& record = Modules()[FoldName(FileNameOf(fileName))];
  record.entries = std::move(entries);
  record.next = 0;
}

void UnregisterGdipModule(const std::u16string& fileName) {
  const std::u16string key = FoldName(FileNameOf(fileName));
  std::lock_guard<std::mutex> hold(gModulesLock);
  if (key != FoldName(kGdipModuleName)) Modules().erase(key);
}

TGdipProcessState GdipProcessState() { return {gStartups.load(), gHooks.load()}; }

bool GdipIsStarted() { return gStartups.load() > 0; }

GpStatus GdiplusStartup(uintptr_t* token, const GdiplusStartupInput* input,
                        GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) {
    output->NotificationHook = input->SuppressBackgroundThread ? HookProc : nullptr;
    output->NotificationUnhook = input->SuppressBackgroundThread ? UnhookProc : nullptr;
  }
  *token = uintptr_t(0x47500000 + ++gStartups);
  return Ok;
}

void GdiplusShutdown(uintptr_t token) {
  if (token != 0) CountDown(gStartups);
}

// ---------------------------------------------------------------------------
// Geometry into cairo.

namespace {

// The upright box around the corners of box, mapped from user space to the
// device (toDevice) or back.
TBox MappedBox(cairo_t* cr, const TBox& box, bool toDevice) {
  const double xs[4] = {box.x0, box.x1, box.x0, box.x1}, ys[4] = {box.y0, box.y0, box.y1, box.y1};
  TBox mapped{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i];
    if (toDevice) cairo_user_to_device(cr, &x, &y);
    else cairo_device_to_user(cr, &x, &y);
    mapped = {std::min(mapped.x0, x), std::min(mapped.y0, y), std::max(mapped.x1, x), std::max(mapped.y1, y)};
  }
  return mapped;
}

// What of the context's user space can reach its target: the clip's extents
// widened by 64 device pixels, as a box in user space.
TBox VisibleBox(cairo_t* cr) {
  TBox clip{};
  cairo_clip_extents(cr, &clip.x0, &clip.y0, &clip.x1, &clip.y1);
  constexpr double kMargin = 64;
  const TBox device = MappedBox(cr, clip, true);
  const TBox user = MappedBox(
      cr, {device.x0 - kMargin, device.y0 - kMargin, device.x1 + kMargin, device.y1 + kMargin}, false);
  // Nothing usable (a context in error): the box that the cut keeps.
  if (!(user.x0 <= user.x1 && user.y0 <= user.y1)) return {-kBox, -kBox, kBox, kBox};
  return user;
}

}  // namespace

void GdipEmitPath(cairo_t* cr, const TGdipPathData& path, double margin) {
  cairo_new_path(cr);
  if (!NeedsCut(path)) {
    const auto& p = path.points;
    const auto& t = path.types;
    const size_t n = std::min(p.size(), t.size());
    for (size_t i = 0; i < n; ++i) {
      const uint8_t kind = t[i] & PathPointTypePathTypeMask;
      if (kind == PathPointTypeStart) {
        cairo_move_to(cr, p[i].X, p[i].Y);
      } else if (kind == PathPointTypeBezier && i + 2 < n) {
        cairo_curve_to(cr, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
        i += 2;
      } else {
        cairo_line_to(cr, p[i].X, p[i].Y);
      }
      if (t[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
    }
    return;
  }
  std::vector<TPolyline> lines;
  if (margin <= 0) {
    // Filled or clipped: every figure is a closed polygon, and only what
    // can show counts.
    Flatten(path, VisibleBox(cr), lines);
    for (TPolyline& l : lines) {
      std::vector<TPt>& poly = l.pts;
      CutPolygon(poly, 0, kBox, 1);
      CutPolygon(poly, 0, -kBox, -1);
      CutPolygon(poly, 1, kBox, 1);
      CutPolygon(poly, 1, -kBox, -1);
      if (poly.empty()) continue;
      cairo_move_to(cr, poly[0].x, poly[0].y);
      for (size_t i = 1; i < poly.size(); ++i) cairo_line_to(cr, poly[i].x, poly[i].y);
      cairo_close_path(cr);
    }
    return;
  }
  // Stroked: the visible pieces of each segment, joined where they meet.
  const double box = kBox + margin;
  Flatten(path, {-box, -box, box, box}, lines);
  for (TPolyline& l : lines) {
    std::vector<TPt> pts = l.pts;
    if (l.closed && !pts.empty()) pts.push_back(pts.front());
    bool open = false;
    TPt last{0, 0};
    for (size_t i = 1; i < pts.size(); ++i) {
      TPt a = pts[i - 1], b = pts[i];
      if (!CutSegment(a, b, box)) {
        open = false;
        continue;
      }
      if (!open || a.x != last.x || a.y != last.y) cairo_move_to(cr, a.x, a.y);
      cairo_line_to(cr, b.x, b.y);
      last = b;
      open = true;
    }
  }
}

cairo_filter_t GdipFilterFor(int32_t interpolation) {
  switch (interpolation) {
    case InterpolationModeNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case InterpolationModeBilinear:
    case InterpolationModeHighQualityBilinear:
    case InterpolationModeLowQuality: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
  }
}

void GpGraphics::RestoreClips(size_t count) {
  while (applied.size() > count) {
    cairo_restore(cr);
    applied.pop_back();
  }
}

cairo_t* GpGraphics::Begin(bool State) {
  bool dcClipped = false;
  TRect dcRect;
  cairo_surface_t* target = nullptr;
  if (dc) target = static_cast<cairo_surface_t*>(dc->DrawingSurface(dcClipped, dcRect));
  else if (image) target = image->Surface();
  if (!target) return nullptr;
  if (target != surface || !cr) {
    if (cr) cairo_destroy(cr);
    surface = target;
    cr = cairo_create(surface);
    applied.clear();
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    // Never expected (the library checks what it hands cairo), but a context
    // in an error state would silently drop every later call: start afresh.
    cairo_destroy(cr);
    cr = cairo_create(surface);
    applied.clear();
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return nullptr;
  }
  const bool aa = smoothing == SmoothingModeHighQuality || smoothing == SmoothingModeAntiAlias ||
                  smoothing == SmoothingModeAntiAlias8x8;
  const cairo_antialias_t antialias = aa ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE;
  // With no pixel offset, pixel (x, y) is centred on the whole coordinate.
  const double offset =
      (pixelOffset == PixelOffsetModeHighQuality || pixelOffset == PixelOffsetModeHalf) ? 0 : 0.5;
  // A clip that has not changed stays as cairo holds it, whatever the
  // anti-aliasing of now.
  if (const TAppliedClip* top = AppliedTop(); top && !clipStale && top->record == clip && top->offset == offset &&
                                               top->dcClipped == dcClipped && (!dcClipped || top->dcRect == dcRect)) {
    cairo_set_antialias(cr, antialias);
    if (State) SetDrawingState(cr);
    return cr;
  }
  clipStale = false;
  // The entries to keep: the base in force when it is for this offset,
  // rectangle and anti-aliasing (a changed clip is made with the drawing's
  // anti-aliasing, and cairo clips with that of the time), and the records
  // the clip shares with the stack above it, which were made with the same.
  const size_t floor = groups.empty() ? 0 : groups.back().clipFloor;
  std::vector<const TGdipClip*> enter;
  size_t keep = 0;
  if (!applied.empty()) {
    const size_t b = applied.back().base;
    const TAppliedClip& base = applied[b];
    if (base.offset == offset && base.dcClipped == dcClipped && (!dcClipped || base.dcRect == dcRect) &&
        base.antialias == antialias) {
      const size_t levels = applied.size() - 1 - b;
      const TGdipClip* c = clip.get();
      size_t depth = c ? c->depth : 0;
      for (; depth > levels; --depth) enter.push_back(c), c = c->outer.get();
      for (; c && applied[b + depth].record.get() != c; --depth) enter.push_back(c), c = c->outer.get();
      keep = b + 1 + depth;
    }
  }
  const bool rebase = keep == 0 || keep < floor;
  if (rebase) {
    // A new base above the group's floor, and every record of the clip.
    keep = floor;
    enter.clear();
    for (const TGdipClip* c = clip.get(); c; c = c->outer.get()) enter.push_back(c);
  }
  RestoreClips(keep);
  // The saved states hold no picture as their source (it would stay alive
  // as long as the entry).
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_antialias(cr, antialias);
  if (rebase) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    if (dcClipped) {
      cairo_new_path(cr);
      cairo_rectangle(cr, dcRect.Left, dcRect.Top, dcRect.Right - dcRect.Left, dcRect.Bottom - dcRect.Top);
      cairo_clip(cr);
    }
    applied.push_back({nullptr, applied.size(), offset, dcClipped, dcRect, antialias});
  }
  const size_t base = applied.back().base;
  for (auto c = enter.rbegin(); c != enter.rend(); ++c) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, offset, offset);
    for (const TGdipPathData& p : (*c)->paths) {
      GdipEmitPath(cr, p, 0);
      cairo_set_fill_rule(cr, RuleOf(p.fillMode));
      cairo_clip(cr);
      ++clipPathsGiven;
    }
    applied.push_back({(*c)->shared_from_this(), base, offset, dcClipped, dcRect, antialias});
  }
  cairo_identity_matrix(cr);
  cairo_translate(cr, offset, offset);
  if (State) SetDrawingState(cr);
  return cr;
}

void GpGraphics::SetDrawingState(cairo_t* context) {
  const double offset =
      (pixelOffset == PixelOffsetModeHighQuality || pixelOffset == PixelOffsetModeHalf) ? 0 : 0.5;
  cairo_identity_matrix(context);
  cairo_translate(context, offset, offset);
  cairo_set_operator(context, DrawingOperator());
}

// ---------------------------------------------------------------------------
// Graphics.

TMetafilePath GdipMetafilePath(const TGdipPathData& path) {
  TMetafilePath m;
  m.Points.reserve(path.points.size());
  for (const GpPointF& p : path.points) m.Points.push_back({p.X, p.Y});
  m.Types = path.types;
  m.EvenOdd = path.fillMode != FillModeWinding;
  return m;
}

TMetafileClip GpGraphics::RecordingClip() {
  TRect dcRect;
  const bool dcClipped = dc && dc->ClipRect(dcRect);
  if (recordedSource == clip && recordedDCClip == dcClipped && (!dcClipped || recordedDCRect == dcRect))
    return recordedClip;
  recordedSource = clip;
  recordedDCClip = dcClipped;
  recordedDCRect = dcRect;
  // The records from clip outward that have no level made for this
  // rectangle yet: only they are converted, each to a level inside the one
  // of the record outside it. The rectangle goes with the outermost level.
  auto made = [&](const TGdipClip* c) {
    return c->recordedMade && c->recordedDCClip == dcClipped && (!dcClipped || c->recordedDCRect == dcRect);
  };
  std::vector<const TGdipClip*> make;
  const TGdipClip* c = clip.get();
  for (; c && !made(c); c = c->outer.get()) make.push_back(c);
  TMetafileClip level = c ? c->recorded : nullptr;
  bool rectangle = !c && dcClipped;
  for (auto r = make.rbegin(); r != make.rend(); ++r) {
    const TGdipClip& record = **r;
    if (!record.paths.empty() || rectangle) {
      std::vector<TMetafilePath> paths;
      if (rectangle) paths.push_back(MetafileRectanglePath(dcRect.Left, dcRect.Top, dcRect.Right, dcRect.Bottom));
      rectangle = false;
      for (const TGdipPathData& p : record.paths) paths.push_back(GdipMetafilePath(p));
      level = MetafileClip(std::move(level), std::move(paths));
    }
    record.recorded = level;
    record.recordedMade = true;
    record.recordedDCClip = dcClipped;
    record.recordedDCRect = dcRect;
  }
  if (rectangle) level = MetafileClip(nullptr, {MetafileRectanglePath(dcRect.Left, dcRect.Top, dcRect.Right, dcRect.Bottom)});
  recordedClip = std::move(level);
  return recordedClip;
}

GpStatus GdipCreateFromHDC(TDeviceContext* hdc, GpGraphics** graphics) {
  if (!hdc || !graphics) return InvalidParameter;
  if (!GdipIsStarted()) return GdiplusNotInitialized;
  if (hdc->Recorder()) {
    // A recording context: nothing is drawn on its bitmap.
    auto* g = new GpGraphics;
    g->dc = hdc;
    g->recorder = hdc->Recorder();
    *graphics = g;
    return Ok;
  }
  // The surface itself is made on the first drawing call: a page that draws
  // nothing never needs one.
  if (!hdc->CanDraw()) return OutOfMemory;
  auto* g = new GpGraphics;
  g->dc = hdc;
  *graphics = g;
  return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  if (!image || !graphics || (!image->Surface() && !image->recording)) return InvalidParameter;
  if (!GdipIsStarted()) return GdiplusNotInitialized;
  auto* g = new GpGraphics;
  g->image = image;
  g->recorder = image->recording.get();
  *graphics = g;
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  if (graphics->image && graphics->image->Surface())
    cairo_surface_flush(graphics->image->Surface());
  delete graphics;
  return Ok;
}

GpStatus GdipSetSmoothingMode(GpGraphics* g, int32_t mode) {
  if (!g || mode < 0 || mode > SmoothingModeAntiAlias8x8) return InvalidParameter;
  g->smoothing = mode;
  return Ok;
}

GpStatus GdipSetPixelOffsetMode(GpGraphics* g, int32_t mode) {
  if (!g || mode < 0 || mode > PixelOffsetModeHalf) return InvalidParameter;
  g->pixelOffset = mode;
  return Ok;
}

GpStatus GdipSetInterpolationMode(GpGraphics* g, int32_t mode) {
  if (!g || mode < 0 || mode > InterpolationModeHighQualityBicubic) return InvalidParameter;
  g->interpolation = mode;
  return Ok;
}

GpStatus GdipSetCompositingMode(GpGraphics* g, int32_t mode) {
  return g ? (mode == 0 ? Ok : NotImplemented) : InvalidParameter;
}

GpStatus GdipSetCompositingQuality(GpGraphics* g, int32_t quality) {
  return g ? Ok : InvalidParameter;
}

GpStatus GdipSetPageUnit(GpGraphics* g, int32_t unit) {
  if (!g) return InvalidParameter;
  // Only pixels: the world and device spaces coincide.
  return (unit == UnitPixel || unit == UnitWorld) ? Ok : NotImplemented;
}

GpStatus GdipGraphicsClear(GpGraphics* g, uint32_t argb) {
  if (!g) return InvalidParameter;
  if (g->recorder) {
    g->recorder->FillPath(MetafileRectanglePath(0, 0, g->recorder->Width, g->recorder->Height), argb,
                          g->RecordingClip());
    return Ok;
  }
  cairo_t* cr = g->Begin();
  if (!cr) return GenericError;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetARGB(cr, argb);
  cairo_paint(cr);
  cairo_restore(cr);
  return Ok;
}

// ---------------------------------------------------------------------------
// Regions and clips.

GpStatus GdipCreateRegion(GpRegion** region) {
  if (!region) return InvalidParameter;
  *region = new GpRegion;
  return Ok;
}

GpStatus GdipDeleteRegion(GpRegion* region) {
  if (!region) return InvalidParameter;
  delete region;
  return Ok;
}

GpStatus GdipGetClip(GpGraphics* g, GpRegion* region) {
  if (!g || !region) return InvalidParameter;
  region->clip = g->clip;  // shared: clips are never changed in place
  return Ok;
}

TGdipClip::~TGdipClip() { ReleaseSharedChain(std::move(outer), &TGdipClip::outer); }

namespace {

// The clip of outer (nullptr: none) narrowed by paths. Upright rectangles
// that meet a clip of upright rectangles become one rectangle, their
// intersection (none when they do not overlap); a single rectangle with no
// clip outside it, and a clip without paths, are kept as they came.
TGdipClipRef NarrowClip(const TGdipClipRef& outer, std::vector<TGdipPathData> paths) {
  auto clip = std::make_shared<TGdipClip>();
  if (outer) {
    clip->upright = outer->upright;
    clip->left = outer->left, clip->top = outer->top, clip->right = outer->right, clip->bottom = outer->bottom;
  }
  for (const TGdipPathData& p : paths)
    clip->upright = clip->upright &&
                    NarrowToUprightRectangle(p.points, p.types, clip->left, clip->top, clip->right, clip->bottom);
  const bool bounded = std::isfinite(clip->left) && std::isfinite(clip->top) && std::isfinite(clip->right) &&
                       std::isfinite(clip->bottom);
  if (!clip->upright || !bounded || (!outer && paths.size() <= 1)) {
    clip->depth = outer ? outer->depth + 1 : 1;
    clip->outer = outer;
    clip->paths = std::move(paths);
    return clip;
  }
  // Rectangles that do not overlap leave an empty one, which clips away everything.
  clip->right = std::max(clip->left, clip->right);
  clip->bottom = std::max(clip->top, clip->bottom);
  TGdipPathData box;
  const float l = float(clip->left), t = float(clip->top), r = float(clip->right), b = float(clip->bottom);
  box.points = {{l, t}, {r, t}, {r, b}, {l, b}};
  box.types = {PathPointTypeStart, PathPointTypeLine, PathPointTypeLine,
               PathPointTypeLine | PathPointTypeCloseSubpath};
  clip->paths.push_back(std::move(box));
  return clip;
}

GpStatus CombineClip(GpGraphics* g, const TGdipClipRef& with, int32_t mode) {
  if (mode == CombineModeReplace) {
    g->clip = with;
    return Ok;
  }
  if (mode != CombineModeIntersect) return NotImplemented;
  if (!with) return Ok;
  if (!g->clip) {
    g->clip = with;
    return Ok;
  }
  std::vector<TGdipPathData> paths;
  with->ForEachPath([&](const TGdipPathData& p) { paths.push_back(p); });
  g->clip = NarrowClip(g->clip, std::move(paths));
  return Ok;
}

}  // namespace

GpStatus GdipSetClipRegion(GpGraphics* g, GpRegion* region, int32_t mode) {
  if (!g || !region) return InvalidParameter;
  return CombineClip(g, region->clip, mode);
}

GpStatus GdipSetClipPath(GpGraphics* g, GpPath* path, int32_t mode) {
  if (!g || !path) return InvalidParameter;
  return CombineClip(g, NarrowClip(nullptr, {static_cast<const TGdipPathData&>(*path)}), mode);
}

GpStatus GdipGetVisibleClipBounds(GpGraphics* g, GpRectF* rect) {
  if (!g || !rect) return InvalidParameter;
  if (g->recorder) {
    // The frame, narrowed to the bounds of every clip path.
    double x1 = 0, y1 = 0, x2 = g->recorder->Width, y2 = g->recorder->Height;
    if (const TMetafileClip clip = g->RecordingClip()) {
      x1 = std::max(x1, clip->Left), y1 = std::max(y1, clip->Top);
      x2 = std::min(x2, clip->Right), y2 = std::min(y2, clip->Bottom);
    }
    *rect = {float(x1), float(y1), float(std::max(0.0, x2 - x1)), float(std::max(0.0, y2 - y1))};
    return Ok;
  }
  cairo_t* cr = g->Begin();
  if (!cr) return GenericError;
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  *rect = {float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
  return Ok;
}

// ---------------------------------------------------------------------------
// Paths.

GpStatus GdipCreatePath(int32_t fillMode, GpPath** path) {
  if (!path) return InvalidParameter;
  auto* p = new GpPath;
  p->fillMode = fillMode == FillModeWinding ? FillModeWinding : FillModeAlternate;
  *path = p;
  return Ok;
}

GpStatus GdipCreatePath2(const GpPointF* points, const uint8_t* types, int32_t count,
                         int32_t fillMode, GpPath** path) {
  if (!path || count < 0 || (count > 0 && (!points || !types))) return InvalidParameter;
  auto* p = new GpPath;
  p->fillMode = fillMode == FillModeWinding ? FillModeWinding : FillModeAlternate;
  p->points.assign(points, points + count);
  p->types.assign(types, types + count);
  p->newFigure = count == 0 || (types[count - 1] & PathPointTypeCloseSubpath);
  *path = p;
  return Ok;
}

GpStatus GdipDeletePath(GpPath* path) {
  if (!path) return InvalidParameter;
  delete path;
  return Ok;
}

namespace {

// Starts a figure at (x, y), or joins the figure's end to it with a line.
void Connect(GpPath* p, float x, float y) {
  if (p->newFigure || p->points.empty()) {
    p->points.push_back({x, y});
    p->types.push_back(PathPointTypeStart);
    p->newFigure = false;
  } else if (p->points.back().X != x || p->points.back().Y != y) {
    p->points.push_back({x, y});
    p->types.push_back(PathPointTypeLine);
  }
}

}  // namespace

GpStatus GdipAddPathLine(GpPath* p, float x1, float y1, float x2, float y2) {
  if (!p) return InvalidParameter;
  Connect(p, x1, y1);
  p->points.push_back({x2, y2});
  p->types.push_back(PathPointTypeLine);
  return Ok;
}

GpStatus GdipAddPathBezier(GpPath* p, float x1, float y1, float x2, float y2, float x3, float y3,
                           float x4, float y4) {
  if (!p) return InvalidParameter;
  Connect(p, x1, y1);
  p->points.insert(p->points.end(), {{x2, y2}, {x3, y3}, {x4, y4}});
  p->types.insert(p->types.end(), 3, PathPointTypeBezier);
  return Ok;
}

GpStatus GdipClosePathFigure(GpPath* p) {
  if (!p) return InvalidParameter;
  if (!p->types.empty()) p->types.back() |= PathPointTypeCloseSubpath;
  p->newFigure = true;
  return Ok;
}

GpStatus GdipStartPathFigure(GpPath* p) {
  if (!p) return InvalidParameter;
  p->newFigure = true;
  return Ok;
}

GpStatus GdipSetPathFillMode(GpPath* p, int32_t fillMode) {
  if (!p) return InvalidParameter;
  p->fillMode = fillMode == FillModeWinding ? FillModeWinding : FillModeAlternate;
  return Ok;
}

GpStatus GdipGetPointCount(GpPath* p, int32_t* count) {
  if (!p || !count) return InvalidParameter;
  *count = int32_t(p->points.size());
  return Ok;
}

GpStatus GdipGetPathWorldBounds(GpPath* p, GpRectF* bounds, const GpMatrix* matrix,
                                const GpPen* pen) {
  if (!p || !bounds) return InvalidParameter;
  if (matrix || pen) return NotImplemented;
  if (p->points.empty()) {
    *bounds = {};
    return Ok;
  }
  // The control points bound each curve.
  float x1 = p->points[0].X, y1 = p->points[0].Y, x2 = x1, y2 = y1;
  for (const GpPointF& q : p->points) {
    x1 = std::min(x1, q.X);
    y1 = std::min(y1, q.Y);
    x2 = std::max(x2, q.X);
    y2 = std::max(y2, q.Y);
  }
  *bounds = {x1, y1, x2 - x1, y2 - y1};
  return Ok;
}

namespace {

// Sets the brush as cairo's source; false when it cannot be drawn.
bool SetBrushSource(cairo_t* cr, const GpBrush& b, int32_t interpolation) {
  if (b.kind == GpBrush::kSolid) {
    SetARGB(cr, b.argb);
    return true;
  }
  cairo_pattern_t* pat = nullptr;
  if (b.kind == GpBrush::kLine) {
    if (!b.gradient) {
      b.gradient = cairo_pattern_create_linear(b.p0.X, b.p0.Y, b.p1.X, b.p1.Y);
      for (size_t i = 0; i < b.colors.size(); ++i) AddStop(b.gradient, b.positions[i], b.colors[i]);
    }
    pat = cairo_pattern_reference(b.gradient);
  } else {
    if (!b.texture) return false;
    pat = cairo_pattern_create_for_surface(b.texture);
    cairo_pattern_set_filter(pat, GdipFilterFor(interpolation));
  }
  cairo_pattern_set_extend(pat, ExtendOf(b.wrap));
  cairo_matrix_t m = CairoMatrix(b.transform);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pat);
    return false;
  }
  cairo_pattern_set_matrix(pat, &m);
  cairo_set_source(cr, pat);
  cairo_pattern_destroy(pat);
  return true;
}

cairo_line_cap_t CapOf(int32_t cap) {
  switch (cap) {
    case LineCapSquare: return CAIRO_LINE_CAP_SQUARE;
    case LineCapRound: return CAIRO_LINE_CAP_ROUND;
    default: return CAIRO_LINE_CAP_BUTT;
  }
}

// Width in pixels that a pen draws: 0 is a one-pixel line.
double DrawnWidth(const GpPen& pen) { return pen.width > 0 ? pen.width : 1.0; }

void SetPen(cairo_t* cr, const GpPen& pen, int32_t interpolation) {
  const double w = DrawnWidth(pen);
  cairo_set_line_width(cr, w);
  if (!pen.dashes.empty()) {
    std::vector<double> d(pen.dashes.begin(), pen.dashes.end());
    for (double& v : d) v *= w;
    cairo_set_dash(cr, d.data(), int(d.size()), pen.dashOffset * w);
    // One cap for every dash; a dash cap other than round is flat.
    cairo_set_line_cap(cr, pen.dashCap == DashCapRound ? CAIRO_LINE_CAP_ROUND
                                                       : CAIRO_LINE_CAP_BUTT);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CapOf(pen.startCap));
  }
  switch (pen.join) {
    case LineJoinBevel: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
    case LineJoinRound: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
  }
  cairo_set_miter_limit(cr, std::max(1.0f, pen.miterLimit));
  if (!pen.brush || !SetBrushSource(cr, *pen.brush, interpolation)) SetARGB(cr, pen.argb);
}

}  // namespace

void GdipPathDeviceBox(cairo_t* cr, double margin, double box[4]) {
  // The path's own extents, widened by what a stroke adds: cheaper than
  // cairo's fill or stroke extents, which tessellate.
  TBox path{};
  cairo_path_extents(cr, &path.x0, &path.y0, &path.x1, &path.y1);
  const TBox device =
      MappedBox(cr, {path.x0 - margin, path.y0 - margin, path.x1 + margin, path.y1 + margin}, true);
  box[0] = device.x0, box[1] = device.y0, box[2] = device.x1, box[3] = device.y1;
}

namespace {

// A layer from cairo_pop_group, the target it goes onto (the group target of
// the context) and the graphics' soft mask, pixel by pixel. Open is false
// when layer or target are not 32-bit pixels.
struct TLayerOverTarget {
  cairo_surface_t* LayerSurface = nullptr;
  cairo_surface_t* TargetSurface = nullptr;
  const uint8_t* Layer = nullptr;
  uint8_t* Target = nullptr;
  int LayerWidth = 0, LayerHeight = 0, LayerStride = 0, TargetWidth = 0, TargetHeight = 0, TargetStride = 0;
  // The layer's device offset: its pixel (i, j) lies at device (i - X, j - Y).
  double X = 0, Y = 0;
  // Layer pixel (i, j) is target pixel (i + TargetX, j + TargetY) and mask
  // pixel (i + MaskX, j + MaskY).
  int TargetX = 0, TargetY = 0, MaskX = 0, MaskY = 0;
  const uint8_t* Mask = nullptr;
  int MaskWidth = 0, MaskHeight = 0, MaskStride = 0;

  bool Open(const GpGraphics& g, cairo_t* cr, cairo_pattern_t* layer) {
    cairo_surface_t* src = nullptr;
    cairo_surface_t* dst = cairo_get_group_target(cr);
    if (cairo_pattern_get_surface(layer, &src) != CAIRO_STATUS_SUCCESS || !src || !dst) return false;
    if (!GdipPixelSurface(src) || !GdipPixelSurface(dst)) return false;
    cairo_surface_flush(src);
    cairo_surface_flush(dst);
    LayerSurface = src, TargetSurface = dst;
    Layer = cairo_image_surface_get_data(src), Target = cairo_image_surface_get_data(dst);
    if (!Layer || !Target) return false;
    LayerWidth = cairo_image_surface_get_width(src), LayerHeight = cairo_image_surface_get_height(src);
    LayerStride = cairo_image_surface_get_stride(src);
    TargetWidth = cairo_image_surface_get_width(dst), TargetHeight = cairo_image_surface_get_height(dst);
    TargetStride = cairo_image_surface_get_stride(dst);
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(src, &X, &Y);
    cairo_surface_get_device_offset(dst, &dx, &dy);
    TargetX = int(std::lround(dx - X)), TargetY = int(std::lround(dy - Y));
    MaskX = int(std::lround(-X)) - g.maskX, MaskY = int(std::lround(-Y)) - g.maskY;
    if (g.softMask) {
      cairo_surface_flush(g.softMask);
      Mask = cairo_image_surface_get_data(g.softMask);
      MaskWidth = cairo_image_surface_get_width(g.softMask), MaskHeight = cairo_image_surface_get_height(g.softMask);
      MaskStride = cairo_image_surface_get_stride(g.softMask);
    }
    return true;
  }
  const uint32_t* LayerRow(int j) const {
    return reinterpret_cast<const uint32_t*>(Layer + size_t(j) * LayerStride);
  }
  // The target's row under layer row j, or nullptr outside the target.
  uint32_t* TargetRow(int j) const {
    const int y = j + TargetY;
    return y < 0 || y >= TargetHeight ? nullptr : reinterpret_cast<uint32_t*>(Target + size_t(y) * TargetStride);
  }
  // The soft mask (0..1) at layer pixel (i, j); 1 without a mask.
  double MaskAt(int i, int j) const {
    if (!Mask) return 1;
    const int u = i + MaskX, v = j + MaskY;
    return u < 0 || v < 0 || u >= MaskWidth || v >= MaskHeight ? 0 : Mask[size_t(v) * MaskStride + u] / 255.0;
  }
};

// In a knockout group: what drawn holds (a layer from cairo_pop_group) at the
// opacity (0..1), blended with backdrop by g's blend mode (nullptr: with
// nothing, as Normal), replaces what cr's target holds as far as its shape
// reaches: drawn's alpha over the opacity, times g's soft mask. False when
// the surfaces are not 32-bit pixels with alpha.
bool KnockOut(const GpGraphics& g, cairo_t* cr, cairo_pattern_t* drawn, cairo_surface_t* backdrop, double opacity) {
  TLayerOverTarget pixels;
  if (!pixels.Open(g, cr, drawn) || cairo_image_surface_get_format(pixels.TargetSurface) != CAIRO_FORMAT_ARGB32 ||
      (backdrop && !GdipPixelSurface(backdrop)))
    return false;
  if (!(opacity > 0)) return true;
  const int sw = pixels.LayerWidth, sh = pixels.LayerHeight;
  // The drawing's colours at full alpha, then (with a backdrop) blended onto
  // a copy of it: the colour each pixel takes at full opacity.
  cairo_surface_t* colour = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  if (cairo_surface_status(colour) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(colour);
    return false;
  }
  cairo_surface_flush(colour);
  const int cs = cairo_image_surface_get_stride(colour);
  uint8_t* cd = cairo_image_surface_get_data(colour);
  for (int j = 0; j < sh && cd; ++j) {
    const uint32_t* s = pixels.LayerRow(j);
    uint32_t* c = reinterpret_cast<uint32_t*>(cd + size_t(j) * cs);
    for (int i = 0; i < sw; ++i) {
      const uint32_t a = s[i] >> 24;
      uint32_t out = 0;
      if (a) {
        out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
          out |= std::min<uint32_t>(255, (((s[i] >> shift) & 0xFF) * 255 + a / 2) / a) << shift;
      }
      c[i] = out;
    }
  }
  cairo_surface_mark_dirty(colour);
  cairo_surface_t* full = colour;
  if (backdrop) {
    full = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
    cairo_surface_set_device_offset(full, pixels.X, pixels.Y);
    cairo_surface_set_device_offset(colour, pixels.X, pixels.Y);
    cairo_t* mix = cairo_create(full);
    cairo_set_operator(mix, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(mix, backdrop, 0, 0);
    cairo_paint(mix);
    cairo_set_operator(mix, g.blend);
    cairo_set_source_surface(mix, colour, 0, 0);
    cairo_paint(mix);
    cairo_destroy(mix);
    cairo_surface_destroy(colour);
    if (cairo_surface_status(full) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(full);
      return false;
    }
  }
  cairo_surface_flush(full);
  const int fs = cairo_image_surface_get_stride(full);
  const uint8_t* fd = cairo_image_surface_get_data(full);
  const double alpha = std::round(opacity * 255);
  for (int j = 0; j < sh && fd; ++j) {
    uint32_t* d = pixels.TargetRow(j);
    if (!d) continue;
    const uint32_t* s = pixels.LayerRow(j);
    const uint32_t* f = reinterpret_cast<const uint32_t*>(fd + size_t(j) * fs);
    for (int i = 0; i < sw; ++i) {
      const int tx = i + pixels.TargetX;
      const uint32_t a = s[i] >> 24;
      if (tx < 0 || tx >= pixels.TargetWidth || a == 0) continue;
      const double shape = std::min(1.0, a / std::max(alpha, 1.0)) * pixels.MaskAt(i, j);
      if (shape <= 0) continue;
      // The pixel at the drawing's opacity, premultiplied, replaces the
      // target's as far as the shape reaches.
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const double was = (d[tx] >> shift) & 0xFF;
        const double now = shift == 24 ? alpha : ((f[i] >> shift) & 0xFF) * opacity;
        out |= uint32_t(std::clamp<long>(std::lround(was + (now - was) * shape), 0, 255)) << shift;
      }
      d[tx] = out;
    }
  }
  cairo_surface_mark_dirty(pixels.TargetSurface);
  cairo_surface_destroy(full);
  return true;
}

}  // namespace

namespace {

// The device pixels (x0, y0, x1, y1; infinite where nothing bounds them) that
// a layer for g needs: outside the mask's rectangle the mask lets nothing
// through, so no pixel there, nor any that a call reaching box cannot reach.
void LayerRectangle(const GpGraphics& g, const double* box, double r[4]) {
  r[0] = r[1] = -INFINITY;
  r[2] = r[3] = INFINITY;
  if (g.softMask) {
    r[0] = g.maskX, r[1] = g.maskY;
    r[2] = r[0] + cairo_image_surface_get_width(g.softMask), r[3] = r[1] + cairo_image_surface_get_height(g.softMask);
  }
  if (box && std::isfinite(box[0]) && std::isfinite(box[1]) && std::isfinite(box[2]) && std::isfinite(box[3])) {
    // Anti-aliased edges reach the pixel beyond.
    r[0] = std::max(r[0], std::floor(box[0]) - 1), r[1] = std::max(r[1], std::floor(box[1]) - 1);
    r[2] = std::min(r[2], std::ceil(box[2]) + 1), r[3] = std::min(r[3], std::ceil(box[3]) + 1);
  }
}

}  // namespace

TGdipLayeredDraw::TGdipLayeredDraw(const GpGraphics& g, cairo_t* cr, const double* box, double opacity)
    : G(g), Cr(cr), Backdrop(g.KnockoutBackdrop()), Opacity(std::clamp(opacity, 0.0, 1.0)) {
  if (!G.softMask && !Backdrop) return;
  double layer[4];
  LayerRectangle(G, box, layer);
  const double x0 = layer[0], y0 = layer[1], x1 = layer[2], y1 = layer[3];
  cairo_path_t* path = cairo_copy_path(Cr);
  cairo_save(Cr);
  if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) {
    cairo_new_path(Cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(Cr, &matrix);
    cairo_identity_matrix(Cr);
    cairo_rectangle(Cr, x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
    cairo_clip(Cr);
    cairo_set_matrix(Cr, &matrix);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(Cr, path);
  }
  cairo_path_destroy(path);
  // Drawn plainly into the layer; the blend mode applies where the layer
  // goes through the mask, or onto the knockout group's backdrop.
  cairo_push_group(Cr);
  cairo_set_operator(Cr, CAIRO_OPERATOR_OVER);
}

namespace {

// A picture that a drawing set as the source goes once drawn: held as the
// source it would keep its pixels until the next drawing, after the next
// picture (a shading laid out in pixels, a few megabytes) has been made.
void LetGoOfPictureSource(cairo_t* cr) {
  if (cairo_pattern_get_type(cairo_get_source(cr)) == CAIRO_PATTERN_TYPE_SURFACE) cairo_set_source_rgba(cr, 0, 0, 0, 0);
}

}  // namespace

TGdipLayeredDraw::~TGdipLayeredDraw() {
  if (Backdrop) {
    cairo_pattern_t* drawn = cairo_pop_group(Cr);
    if (!KnockOut(G, Cr, drawn, Backdrop, Opacity)) {
      // Not pixels: the drawing replaces without blending.
      cairo_save(Cr);
      cairo_identity_matrix(Cr);
      cairo_set_source(Cr, drawn);
      cairo_paint(Cr);
      cairo_restore(Cr);
    }
    cairo_pattern_destroy(drawn);
    cairo_restore(Cr);  // the clip to the layer's rectangle
  } else if (G.softMask) {
    cairo_pop_group_to_source(Cr);
    cairo_save(Cr);
    cairo_identity_matrix(Cr);
    cairo_mask_surface(Cr, G.softMask, G.maskX, G.maskY);
    cairo_restore(Cr);
    cairo_restore(Cr);  // the clip to the layer's rectangle
  }
  LetGoOfPictureSource(Cr);
}

GpStatus GdipFillImageMask(GpGraphics* g, GpBrush* brush, GpImage* mask, const GpPointF* pts) {
  if (!g || !brush || !mask || !pts || !mask->Surface()) return InvalidParameter;
  if (g->recorder) return NotImplemented;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(pts[i].X) || !std::isfinite(pts[i].Y)) return InvalidParameter;
  const double w = mask->Width(), h = mask->Height();
  cairo_matrix_t place;
  cairo_matrix_init(&place, (pts[1].X - pts[0].X) / w, (pts[1].Y - pts[0].Y) / w, (pts[2].X - pts[0].X) / h,
                    (pts[2].Y - pts[0].Y) / h, pts[0].X, pts[0].Y);
  cairo_matrix_t toMask = place;
  if (cairo_matrix_invert(&toMask) != CAIRO_STATUS_SUCCESS) return Ok;  // a line at most
  cairo_t* cr = g->Begin();
  if (!cr) return GenericError;
  TGdipLayeredDraw layered(*g, cr, nullptr, ConstantOpacity(*brush));
  if (!SetBrushSource(cr, *brush, g->interpolation)) return InvalidParameter;
  cairo_pattern_t* coverage = cairo_pattern_create_for_surface(mask->Surface());
  cairo_pattern_set_matrix(coverage, &toMask);
  cairo_pattern_set_filter(coverage, GdipFilterFor(g->interpolation));
  cairo_pattern_set_extend(coverage, CAIRO_EXTEND_NONE);
  cairo_mask(cr, coverage);
  cairo_pattern_destroy(coverage);
  return Ok;
}

GpStatus GdipSetBlendMode(GpGraphics* g, int32_t mode) {
  if (!g || mode < 0 || mode > 15) return InvalidParameter;
  // Multiply .. Luminosity are cairo's operators in the same order.
  g->blend = mode == 0 ? CAIRO_OPERATOR_OVER : cairo_operator_t(CAIRO_OPERATOR_MULTIPLY + mode - 1);
  return Ok;
}

bool GdipPixelSurface(cairo_surface_t* s) {
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t f = cairo_image_surface_get_format(s);
  return f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24;
}

GpStatus GdipBeginGroup(GpGraphics* g, bool knockout, int32_t start) {
  if (!g || start < GroupStartClear || start > GroupStartCoverage) return InvalidParameter;
  if (g->recorder) return NotImplemented;
  cairo_t* cr = g->Begin(false);
  if (!cr) return GenericError;
  cairo_surface_t* below = cairo_get_group_target(cr);
  // A knockout layer starts clear; on its backdrop it keeps what lies below
  // for its drawings to blend with. Inside a knockout group what lies below
  // is that group's backdrop, not the drawings before: a knockout group on
  // it blends with the outer one's backdrop, and another group on it starts
  // as a copy of that backdrop when the coverage of its drawing was made
  // just before (its own colour then replaces as one drawing), or clear
  // (its layer replaces as one drawing).
  const GpGraphics::TGroup* outer = g->groups.empty() ? nullptr : &g->groups.back();
  const bool inKnockout = outer && outer->knockout;
  std::shared_ptr<cairo_surface_t> backdrop;
  if (start == GroupStartBackdrop) {
    if (inKnockout && (knockout || g->coverage)) backdrop = outer->backdrop;
    else if (knockout && GdipPixelSurface(below))
      backdrop.reset(cairo_surface_reference(below), cairo_surface_destroy);
  }
  cairo_surface_t* copied = inKnockout ? backdrop.get() : below;
  if (knockout || !GdipPixelSurface(below) || (start == GroupStartBackdrop && !GdipPixelSurface(copied)))
    start = GroupStartClear;
  if (start == GroupStartCoverage) cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  else cairo_push_group(cr);
  if (start == GroupStartBackdrop) {
    // All of the layer, inside the clip or not: what the group does not
    // paint goes back unchanged.
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, copied, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  g->groups.push_back({knockout, start, std::move(backdrop), g->applied.size()});
  return Ok;
}

namespace {

// A layer that began as a copy of its target put back in the copy's place:
// each target pixel moves towards the layer's by the alpha times the soft
// mask (where the group painted nothing they are the same, and stay so to
// the bit). Pixel surfaces only; false for others.
bool ReplaceBackdrop(const GpGraphics& g, cairo_t* cr, cairo_pattern_t* layer, double alpha) {
  TLayerOverTarget pixels;
  if (!pixels.Open(g, cr, layer)) return false;
  // A target without alpha keeps its unused byte.
  const uint32_t used =
      cairo_image_surface_get_format(pixels.TargetSurface) == CAIRO_FORMAT_RGB24 ? 0x00FFFFFF : 0xFFFFFFFF;
  for (int j = 0; j < pixels.LayerHeight; ++j) {
    uint32_t* d = pixels.TargetRow(j);
    if (!d) continue;
    const uint32_t* s = pixels.LayerRow(j);
    for (int i = 0; i < pixels.LayerWidth; ++i) {
      const int tx = i + pixels.TargetX;
      if (tx < 0 || tx >= pixels.TargetWidth || ((s[i] ^ d[tx]) & used) == 0) continue;
      const double m = alpha * pixels.MaskAt(i, j);
      if (m <= 0) continue;
      uint32_t out = d[tx] & ~used;
      for (int shift = 0; shift < 32; shift += 8) {
        if (!((used >> shift) & 0xFF)) continue;
        const double a = (d[tx] >> shift) & 0xFF, b = (s[i] >> shift) & 0xFF;
        out |= uint32_t(std::lround(a + (b - a) * m)) << shift;
      }
      d[tx] = out;
    }
  }
  cairo_surface_mark_dirty(pixels.TargetSurface);
  return true;
}

// The group's own colour in a layer that began as a copy of dst (its target,
// or a knockout group's backdrop), as the layer it would have been on a
// transparent start: with coverage a the layer holds the group's colour over
// (1 - a) of the copy, which is taken out. nullptr when the surfaces are not
// pixels.
cairo_pattern_t* OwnColourOfBackdropLayer(cairo_surface_t* dst, cairo_pattern_t* layer, cairo_pattern_t* coverage) {
  cairo_surface_t *src = nullptr, *cov = nullptr;
  if (cairo_pattern_get_surface(layer, &src) != CAIRO_STATUS_SUCCESS ||
      cairo_pattern_get_surface(coverage, &cov) != CAIRO_STATUS_SUCCESS || !src || !cov || !dst)
    return nullptr;
  if (!GdipPixelSurface(src) || !GdipPixelSurface(dst) || cairo_surface_get_type(cov) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(cov) != CAIRO_FORMAT_A8)
    return nullptr;
  cairo_surface_flush(src);
  cairo_surface_flush(dst);
  cairo_surface_flush(cov);
  const int sw = cairo_image_surface_get_width(src), sh = cairo_image_surface_get_height(src);
  cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  if (cairo_surface_status(own) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(own);
    return nullptr;
  }
  double sx = 0, sy = 0, dx = 0, dy = 0, cx = 0, cy = 0;
  cairo_surface_get_device_offset(src, &sx, &sy);
  cairo_surface_get_device_offset(dst, &dx, &dy);
  cairo_surface_get_device_offset(cov, &cx, &cy);
  const int dw = cairo_image_surface_get_width(dst), dh = cairo_image_surface_get_height(dst);
  const int cw = cairo_image_surface_get_width(cov), ch = cairo_image_surface_get_height(cov);
  const int ss = cairo_image_surface_get_stride(src), ds = cairo_image_surface_get_stride(dst);
  const int cs = cairo_image_surface_get_stride(cov), os = cairo_image_surface_get_stride(own);
  const uint8_t *sd = cairo_image_surface_get_data(src), *dd = cairo_image_surface_get_data(dst);
  const uint8_t* cd = cairo_image_surface_get_data(cov);
  uint8_t* od = cairo_image_surface_get_data(own);
  const bool opaque = cairo_image_surface_get_format(dst) == CAIRO_FORMAT_RGB24;
  const int ox = int(std::lround(dx - sx)), oy = int(std::lround(dy - sy));
  const int kx = int(std::lround(cx - sx)), ky = int(std::lround(cy - sy));
  for (int j = 0; j < sh && sd && dd && cd && od; ++j) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(sd + size_t(j) * ss);
    uint32_t* o = reinterpret_cast<uint32_t*>(od + size_t(j) * os);
    const int ty = j + oy, vy = j + ky;
    for (int i = 0; i < sw; ++i) {
      const int tx = i + ox, vx = i + kx;
      const int a = vx < 0 || vy < 0 || vx >= cw || vy >= ch ? 0 : cd[size_t(vy) * cs + vx];
      if (a == 0) {
        o[i] = 0;
        continue;
      }
      uint32_t b = 0;
      if (tx >= 0 && ty >= 0 && tx < dw && ty < dh) {
        b = reinterpret_cast<const uint32_t*>(dd + size_t(ty) * ds)[tx];
        if (opaque) b |= 0xFF000000u;
      }
      uint32_t out = uint32_t(a) << 24;
      for (int shift = 0; shift < 24; shift += 8) {
        const double v = double((s[i] >> shift) & 0xFF) - (255 - a) / 255.0 * double((b >> shift) & 0xFF);
        out |= uint32_t(std::clamp<long>(std::lround(v), 0, a)) << shift;
      }
      o[i] = out;
    }
  }
  cairo_surface_mark_dirty(own);
  cairo_surface_set_device_offset(own, sx, sy);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(own);
  cairo_surface_destroy(own);
  return pattern;
}

}  // namespace

GpStatus GdipEndGroup(GpGraphics* g, float alpha) {
  if (!g || !std::isfinite(alpha)) return InvalidParameter;
  if (g->groups.empty() || !g->cr) return WrongState;
  cairo_t* cr = g->cr;
  const int32_t start = g->groups.back().start;
  // A layer that began as a copy of the enclosing knockout group's backdrop.
  const std::shared_ptr<cairo_surface_t> knockoutBackdrop =
      g->groups.back().knockout ? nullptr : g->groups.back().backdrop;
  // The clips made in the group go first (cairo pops a group only from its
  // own state); the state of the push then comes back with the layer, and
  // with it the clip of that time, made again at the next drawing with the
  // anti-aliasing of then.
  g->RestoreClips(g->groups.back().clipFloor);
  g->clipStale = true;
  g->groups.pop_back();
  cairo_pattern_t* layer = cairo_pop_group(cr);
  if (start == GroupStartCoverage) {
    if (g->coverage) cairo_pattern_destroy(g->coverage);
    g->coverage = layer;
    return Ok;
  }
  cairo_pattern_t* coverage = start == GroupStartBackdrop ? g->coverage : nullptr;
  if (coverage) g->coverage = nullptr;
  // The clip of now is made again, and the layer is placed in device pixels.
  if (g->Begin() != cr) {
    cairo_pattern_destroy(layer);
    return GenericError;
  }
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  cairo_pattern_set_matrix(layer, &identity);
  const double a = std::clamp(double(alpha), 0.0, 1.0);
  // In a knockout group the layer is one drawing: it replaces what the group
  // holds only as far as it painted.
  if (start == GroupStartClear && !g->groups.empty() && g->groups.back().knockout &&
      KnockOut(*g, cr, layer, g->KnockoutBackdrop(), a)) {
    cairo_pattern_destroy(layer);
    return Ok;
  }
  if (start == GroupStartBackdrop && knockoutBackdrop) {
    // The group's own colour, found through the coverage, is one drawing of
    // the knockout group.
    cairo_pattern_t* own = coverage ? OwnColourOfBackdropLayer(knockoutBackdrop.get(), layer, coverage) : nullptr;
    if (coverage) cairo_pattern_destroy(coverage);
    if (own) {
      cairo_pattern_destroy(layer);
      layer = own;
    }
    if (KnockOut(*g, cr, layer, g->KnockoutBackdrop(), a)) {
      cairo_pattern_destroy(layer);
      return Ok;
    }
  } else if (start == GroupStartBackdrop) {
    // Normal puts the layer in place; another blend mode blends the group's
    // own colour, found through the coverage, as a layer that began clear.
    cairo_pattern_t* own = g->blend != CAIRO_OPERATOR_OVER && coverage
                               ? OwnColourOfBackdropLayer(cairo_get_group_target(cr), layer, coverage)
                               : nullptr;
    if (coverage) cairo_pattern_destroy(coverage);
    if (own) {
      cairo_pattern_destroy(layer);
      layer = own;
    } else if (ReplaceBackdrop(*g, cr, layer, a)) {
      cairo_pattern_destroy(layer);
      return Ok;
    }
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (g->softMask) {
    if (a < 1) {
      cairo_push_group(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      cairo_set_source(cr, layer);
      cairo_paint_with_alpha(cr, a);
      cairo_pop_group_to_source(cr);
    } else {
      cairo_set_source(cr, layer);
    }
    cairo_mask_surface(cr, g->softMask, g->maskX, g->maskY);
  } else {
    cairo_set_source(cr, layer);
    cairo_paint_with_alpha(cr, a);
  }
  cairo_restore(cr);
  cairo_pattern_destroy(layer);
  return Ok;
}

GpStatus GdipSetSoftMask(GpGraphics* g, const uint8_t* alpha, int32_t width, int32_t height, int32_t stride,
                         int32_t x, int32_t y) {
  if (!g) return InvalidParameter;
  cairo_surface_t* copy = nullptr;
  if (alpha) {
    if (width <= 0 || height <= 0 || stride < width) return InvalidParameter;
    copy = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(copy);
      return OutOfMemory;
    }
    cairo_surface_flush(copy);
    uint8_t* rows = cairo_image_surface_get_data(copy);
    const size_t rowStride = size_t(cairo_image_surface_get_stride(copy));
    for (int32_t row = 0; row < height; ++row)
      std::memcpy(rows + size_t(row) * rowStride, alpha + size_t(row) * size_t(stride), size_t(width));
    cairo_surface_mark_dirty(copy);
  }
  if (g->softMask) cairo_surface_destroy(g->softMask);
  g->softMask = copy;
  g->maskX = x;
  g->maskY = y;
  return Ok;
}

namespace {

// A fill with a gradient or texture brush is recorded as the picture it
// paints over the path's box, clipped to the path.
GpStatus RecordBrushFill(GpGraphics* g, const GpBrush& brush, const GpPath& path) {
  TMetafile& m = *g->recorder;
  if (path.points.empty()) return Ok;
  double x1 = path.points[0].X, y1 = path.points[0].Y, x2 = x1, y2 = y1;
  for (const GpPointF& p : path.points) {
    x1 = std::min<double>(x1, p.X), y1 = std::min<double>(y1, p.Y);
    x2 = std::max<double>(x2, p.X), y2 = std::max<double>(y2, p.Y);
  }
  x1 = std::max(std::floor(x1), 0.0), y1 = std::max(std::floor(y1), 0.0);
  x2 = std::min(std::ceil(x2), double(m.Width)), y2 = std::min(std::ceil(y2), double(m.Height));
  if (!(x2 > x1) || !(y2 > y1)) return Ok;
  const int w = int(x2 - x1), h = int(y2 - y1);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return OutOfMemory;
  }
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, -x1, -y1);
  if (SetBrushSource(cr, brush, g->interpolation)) cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  // The clip's innermost level with the path added: the levels outside it
  // are shared, not copied.
  const TMetafileClip outer = g->RecordingClip();
  std::vector<TMetafilePath> paths;
  if (outer) paths = outer->Paths;
  paths.push_back(GdipMetafilePath(path));
  const TMetafileClip clip = MetafileClip(outer ? outer->Outer : nullptr, std::move(paths));
  const double matrix[6] = {1, 0, 0, 1, x1, y1};
  m.DrawImage(cairo_image_surface_get_data(s), w, h, cairo_image_surface_get_stride(s), matrix, clip);
  cairo_surface_destroy(s);
  return Ok;
}

}  // namespace

// A glyph's coverage as the bytes of an A8 image (rows of stride bytes,
// zero past the width). A page holds thousands of these, so the bytes are
// kept bare; a surface over them is made only when cairo must draw or fill
// the mask.
struct GpGlyphMask {
  std::unique_ptr<uint8_t[]> bytes;  // none for an empty path
  int32_t width = 0, height = 0, stride = 0;
  int32_t left = 0, top = 0;
  cairo_surface_t* Surface() const {
    if (!surface_ && bytes)
      surface_ = cairo_image_surface_create_for_data(bytes.get(), CAIRO_FORMAT_A8, width, height, stride);
    return surface_;
  }
  ~GpGlyphMask() {
    if (surface_) cairo_surface_destroy(surface_);
  }

 private:
  mutable cairo_surface_t* surface_ = nullptr;
};

namespace {

// The half-pixel shift and the antialiasing that Begin gives the graphics.
double PixelOffsetOf(const GpGraphics& g) {
  return (g.pixelOffset == PixelOffsetModeHighQuality || g.pixelOffset == PixelOffsetModeHalf) ? 0 : 0.5;
}

bool SmoothsPaths(const GpGraphics& g) {
  return g.smoothing == SmoothingModeHighQuality || g.smoothing == SmoothingModeAntiAlias ||
         g.smoothing == SmoothingModeAntiAlias8x8;
}

}  // namespace

namespace {

// The coverage of a small outline by the nonzero rule, each pixel the exact
// share of its area inside (cairo's fill samples rows instead; the two differ
// by a few levels on an edge). Every line adds its signed area to the cells it
// crosses; a running sum along each row gives the winding area. Overlapping
// figures of the same direction count once (the sum is clamped), which is
// what the nonzero rule gives wherever the figures do not meet inside one
// pixel. The points must lie inside the box, a margin of at least one pixel
// to the right.
class TGlyphCoverage {
 public:
  TGlyphCoverage(int32_t width, int32_t height)
      : width_(width), height_(height), stride_(size_t(width) + 2), area_(stride_ * size_t(height), 0.0f) {}

  void Line(double ax, double ay, double bx, double by) {
    if (ay == by) return;
    const float dir = ay < by ? 1.0f : -1.0f;
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    ay = std::clamp(ay, 0.0, double(height_)), by = std::clamp(by, 0.0, double(height_));
    ax = std::clamp(ax, 0.0, double(width_)), bx = std::clamp(bx, 0.0, double(width_));
    if (ay >= by) return;
    const double dxdy = (bx - ax) / (by - ay);
    double x = ax;
    const int32_t yEnd = std::min(int32_t(std::ceil(by)), height_);
    for (int32_t y = int32_t(ay); y < yEnd; ++y) {
      float* row = area_.data() + size_t(y) * stride_;
      const double dy = std::min(double(y + 1), by) - std::max(double(y), ay);
      const double xNext = x + dxdy * dy;
      const float d = float(dy) * dir;
      const double x0 = std::min(x, xNext), x1 = std::max(x, xNext);
      const double x0Floor = std::floor(x0);
      const int32_t x0i = int32_t(x0Floor);
      const int32_t x1i = int32_t(std::ceil(x1));
      if (x1i <= x0i + 1) {
        // Within one pixel: the share right of the line's middle goes to the next.
        const float right = float(0.5 * (x + xNext) - x0Floor);
        row[x0i] += d - d * right;
        row[x0i + 1] += d * right;
      } else {
        // Across pixels: the line's height shared out by its horizontal extent.
        const double s = 1.0 / (x1 - x0);
        const double x0f = x0 - x0Floor;
        const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
        const double x1f = x1 - std::ceil(x1) + 1;
        const double am = 0.5 * s * x1f * x1f;
        row[x0i] += float(d * a0);
        if (x1i == x0i + 2) {
          row[x0i + 1] += float(d * (1 - a0 - am));
        } else {
          const double a1 = s * (1.5 - x0f);
          row[x0i + 1] += float(d * (a1 - a0));
          for (int32_t xi = x0i + 2; xi < x1i - 1; ++xi) row[xi] += float(d * s);
          const double a2 = a1 + (x1i - x0i - 3) * s;
          row[x1i - 1] += float(d * (1 - a2 - am));
        }
        row[x1i] += float(d * am);
      }
      x = xNext;
    }
  }

  // A cubic Bezier as lines, finer where it bends (within 1/10 pixel, as cairo).
  void Curve(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    const double ddx = std::max(std::fabs(ax - 2 * bx + cx), std::fabs(bx - 2 * cx + dx));
    const double ddy = std::max(std::fabs(ay - 2 * by + cy), std::fabs(by - 2 * cy + dy));
    const int steps = std::clamp(int(std::ceil(std::sqrt(7.5 * std::hypot(ddx, ddy)))), 1, 256);
    double px = ax, py = ay;
    for (int k = 1; k <= steps; ++k) {
      const double t = double(k) / steps, r = 1 - t;
      const double qx = k == steps ? dx : r * r * r * ax + 3 * r * t * (r * bx + t * cx) + t * t * t * dx;
      const double qy = k == steps ? dy : r * r * r * ay + 3 * r * t * (r * by + t * cy) + t * t * t * dy;
      Line(px, py, qx, qy);
      px = qx, py = qy;
    }
  }

  void Write(uint8_t* out, int32_t outStride) const {
    for (int32_t y = 0; y < height_; ++y) {
      const float* row = area_.data() + size_t(y) * stride_;
      uint8_t* dst = out + size_t(y) * outStride;
      float sum = 0;
      for (int32_t x = 0; x < width_; ++x) {
        sum += row[x];
        dst[x] = uint8_t(std::min(std::fabs(sum), 1.0f) * 255.0f + 0.5f);
      }
    }
  }

 private:
  int32_t width_, height_;
  size_t stride_;
  std::vector<float> area_;
};

// The path's figures, moved by (dx, dy), into the coverage; open figures are
// closed as a fill closes them.
void AddPathCoverage(TGlyphCoverage& cover, const TGdipPathData& path, double dx, double dy) {
  const auto& p = path.points;
  const auto& t = path.types;
  const size_t n = std::min(p.size(), t.size());
  double sx = 0, sy = 0, cx = 0, cy = 0;
  bool open = false;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t kind = t[i] & PathPointTypePathTypeMask;
    const double x = p[i].X + dx, y = p[i].Y + dy;
    if (kind == PathPointTypeStart || !open) {
      if (open) cover.Line(cx, cy, sx, sy);
      sx = cx = x, sy = cy = y;
      open = true;
    } else if (kind == PathPointTypeBezier && i + 2 < n) {
      const double ex = p[i + 2].X + dx, ey = p[i + 2].Y + dy;
      cover.Curve(cx, cy, x, y, p[i + 1].X + dx, p[i + 1].Y + dy, ex, ey);
      cx = ex, cy = ey;
      i += 2;
    } else {
      cover.Line(cx, cy, x, y);
      cx = x, cy = y;
    }
    if (t[i] & PathPointTypeCloseSubpath) {
      cover.Line(cx, cy, sx, sy);
      open = false;
    }
  }
  if (open) cover.Line(cx, cy, sx, sy);
}

}  // namespace

GpStatus GdipCreateGlyphMask(GpGraphics* g, GpPath* path, int32_t maxSide, GpGlyphMask** mask) {
  if (!g || !path || !mask || maxSide <= 0) return InvalidParameter;
  *mask = nullptr;
  // A recording or a vector target keeps glyphs as paths.
  if (g->recorder || (g->dc && g->dc->IsVector())) return NotImplemented;
  const double offset = PixelOffsetOf(*g);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (const GpPointF& p : path->points) {
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return ValueOverflow;
    if (!any) {
      x0 = x1 = p.X;
      y0 = y1 = p.Y;
      any = true;
    }
    x0 = std::min(x0, double(p.X)), x1 = std::max(x1, double(p.X));
    y0 = std::min(y0, double(p.Y)), y1 = std::max(y1, double(p.Y));
  }
  auto made = std::make_unique<GpGlyphMask>();
  if (any) {
    if (x0 < -maxSide || y0 < -maxSide || x1 > maxSide || y1 > maxSide) return ValueOverflow;
    // One pixel of room on every side for the antialiased edge.
    made->left = int32_t(std::floor(x0 + offset)) - 1;
    made->top = int32_t(std::floor(y0 + offset)) - 1;
    const int32_t w = int32_t(std::ceil(x1 + offset)) + 1 - made->left;
    const int32_t h = int32_t(std::ceil(y1 + offset)) + 1 - made->top;
    made->width = w, made->height = h;
    made->stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    if (made->stride <= 0) return OutOfMemory;
    made->bytes = std::make_unique<uint8_t[]>(size_t(made->stride) * size_t(h));
    if (SmoothsPaths(*g) && path->fillMode == FillModeWinding) {
      // Our own coverage: a cairo fill costs tens of thousands of
      // instructions to set up for the few pixels of a glyph.
      TGlyphCoverage cover(w, h);
      AddPathCoverage(cover, *path, offset - made->left, offset - made->top);
      cover.Write(made->bytes.get(), made->stride);
      *mask = made.release();
      return Ok;
    }
    cairo_surface_t* surface = made->Surface();
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, SmoothsPaths(*g) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, offset - made->left, offset - made->top);
    GdipEmitPath(cr, *path, 0);
    cairo_set_fill_rule(cr, RuleOf(path->fillMode));
    cairo_fill(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok) return GenericError;
    cairo_surface_flush(surface);
  }
  *mask = made.release();
  return Ok;
}

namespace {

// The drawing library's arithmetic on the four bytes of a pixel at once, two
// bytes in each half of a word: every byte of x times a over 255, rounded;
// and the bytes of x and y added, saturating at 255.
inline uint32_t MulUn8x4(uint32_t x, uint32_t a) {
  uint32_t rb = (x & 0x00FF00FF) * a + 0x00800080;
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  uint32_t ag = ((x >> 8) & 0x00FF00FF) * a + 0x00800080;
  ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return rb | ag;
}

inline uint32_t AddUn8x4(uint32_t x, uint32_t y) {
  uint32_t rb = (x & 0x00FF00FF) + (y & 0x00FF00FF);
  rb = (rb | (0x01000100 - ((rb >> 8) & 0x00FF00FF))) & 0x00FF00FF;
  uint32_t ag = ((x >> 8) & 0x00FF00FF) + ((y >> 8) & 0x00FF00FF);
  ag = (ag | (0x01000100 - ((ag >> 8) & 0x00FF00FF))) & 0x00FF00FF;
  return rb | (ag << 8);
}

#if defined(__SSE2__)
// Every byte of x times the byte of a in the same 16-bit lane over 255,
// rounded as MulUn8x4 rounds.
inline __m128i MulUn8x8(__m128i x, __m128i a) {
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// The blend below four pixels at a time, from x while four are left; the
// same bytes as one at a time (a coverage of 0 leaves a pixel as it is, one
// of 255 gives the colour). Returns where it stopped.
inline int32_t BlendFour(uint32_t* row, const uint8_t* m, int32_t x, int32_t end, uint32_t src) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(int32_t(src)), zero);
  const __m128i full = _mm_set1_epi16(0xFF);
  // Opaque black, the colour of most text: in the coverage it is the
  // coverage in the alpha byte and zero in the others (255 a / 255 = a).
  const bool black = (src & 0x00FFFFFF) == 0;
  const __m128i alphaBytes = _mm_set1_epi32(int32_t(0xFF000000u));
  for (; x + 4 <= end; x += 4) {
    uint32_t cover;
    std::memcpy(&cover, m + x, 4);
    if (cover == 0) continue;
    if (cover == 0xFFFFFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_set1_epi32(int32_t(src)));
      continue;
    }
    // Each pixel's coverage in its four channels' lanes.
    __m128i a = _mm_cvtsi32_si128(int32_t(cover));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);
    const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
    const __m128i page = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    // The colour in the coverage (its alpha is the coverage: it is opaque),
    // then the page under what is left, added with saturation.
    const __m128i in = black ? _mm_and_si128(a, alphaBytes)
                             : _mm_packus_epi16(MulUn8x8(colour, aLo), MulUn8x8(colour, aHi));
    const __m128i under = _mm_packus_epi16(MulUn8x8(_mm_unpacklo_epi8(page, zero), _mm_sub_epi16(full, aLo)),
                                           MulUn8x8(_mm_unpackhi_epi8(page, zero), _mm_sub_epi16(full, aHi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_adds_epu8(under, in));
  }
  return x;
}
#endif

// An opaque solid colour through a glyph's coverage onto a 32-bit image
// surface, blended here pixel by pixel as the drawing library blends it (the
// same bytes: source in coverage, then over the page), without its set-up for
// every call, which costs many times the few pixels of a glyph. Only where
// nothing else is in play: no soft mask or group, no clip or a clip of whole
// pixels. False (nothing drawn) otherwise; the caller then draws through cairo.
bool BlendGlyphDirect(const GpGraphics& g, cairo_t* cr, const GpBrush& brush, const GpGlyphMask& mask, int32_t x0,
                      int32_t y0) {
  if (g.softMask || g.DrawingOperator() != CAIRO_OPERATOR_OVER || brush.kind != GpBrush::kSolid ||
      (brush.argb >> 24) != 0xFF)
    return false;
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  // A target moved by whole pixels (a band of a page) takes the glyph at
  // the pixels it moved to.
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  if (offsetX != std::trunc(offsetX) || offsetY != std::trunc(offsetY) || std::abs(offsetX) > 1e6 ||
      std::abs(offsetY) > 1e6)
    return false;
  const int32_t moveX = int32_t(offsetX), moveY = int32_t(offsetY);
  x0 += moveX;
  y0 += moveY;
  const int32_t width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  const int32_t maskWidth = mask.width, maskHeight = mask.height;
  // The boxes to draw in: the glyph's cut to the surface and to the clip.
  struct TPixelBox {
    int32_t x0, y0, x1, y1;
  };
  const TPixelBox glyph{std::max(x0, 0), std::max(y0, 0), std::min(x0 + maskWidth, width),
                   std::min(y0 + maskHeight, height)};
  if (glyph.x0 >= glyph.x1 || glyph.y0 >= glyph.y1) return true;
  const auto* coverage = static_cast<const uint8_t*>(nullptr);
  uint8_t* pixels = nullptr;
  int32_t stride = 0, maskStride = 0;
  const uint32_t src = brush.argb;
  auto blend = [&](const TPixelBox& box) {
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    if (!pixels) {
      cairo_surface_flush(target);
      pixels = cairo_image_surface_get_data(target);
      coverage = mask.bytes.get();
      stride = cairo_image_surface_get_stride(target);
      maskStride = mask.stride;
    }
#if defined(__SSE2__)
    // Where the box ends at the mask's own right edge, the groups of four may
    // run on over the mask's row padding (no coverage: the page stays as it
    // is) while the page has pixels there.
    int32_t groupsEnd = box.x1;
    if (box.x1 == x0 + maskWidth)
      groupsEnd = std::min({box.x0 + (box.x1 - box.x0 + 3) / 4 * 4, x0 + maskStride, width});
#endif
    for (int32_t y = box.y0; y < box.y1; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * stride);
      const uint8_t* m = coverage + size_t(y - y0) * maskStride - x0;
      int32_t x = box.x0;
#if defined(__SSE2__)
      x = BlendFour(row, m, x, std::max(groupsEnd, box.x1), src);
#endif
      for (; x < box.x1; ++x) {
        const uint32_t a = m[x];
        if (a == 0) continue;
        if (a == 0xFF) {
          row[x] = src;
          continue;
        }
        // The source in the coverage, then over what is there.
        const uint32_t in = MulUn8x4(src, a);
        row[x] = AddUn8x4(MulUn8x4(row[x], 0xFF - (in >> 24)), in);
      }
    }
    cairo_surface_mark_dirty_rectangle(target, box.x0 - moveX, box.y0 - moveY, box.x1 - box.x0, box.y1 - box.y0);
  };
  if (const GpGraphics::TAppliedClip* top = g.AppliedTop(); !top || (!top->record && !top->dcClipped)) {
    blend(glyph);
    return true;
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  const bool whole = list->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; whole && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    blend(TPixelBox{std::max(glyph.x0, int32_t(r.x) + moveX), std::max(glyph.y0, int32_t(r.y) + moveY),
               std::min(glyph.x1, int32_t(r.x + r.width) + moveX), std::min(glyph.y1, int32_t(r.y + r.height) + moveY)});
  }
  cairo_rectangle_list_destroy(list);
  return whole;
}

}  // namespace

GpStatus GdipFillGlyphMask(GpGraphics* g, GpBrush* brush, const GpGlyphMask* mask, int32_t dx, int32_t dy) {
  if (!g || !brush || !mask) return InvalidParameter;
  if (g->recorder || (g->dc && g->dc->IsVector())) return NotImplemented;
  if (!mask->bytes) return Ok;
  cairo_t* cr = g->Begin(false);
  if (!cr) return GenericError;
  if (BlendGlyphDirect(*g, cr, *brush, *mask, mask->left + dx, mask->top + dy)) return Ok;
  g->SetDrawingState(cr);
  const double box[4] = {double(mask->left) + dx, double(mask->top) + dy, double(mask->left) + dx + mask->width,
                         double(mask->top) + dy + mask->height};
  TGdipLayeredDraw layered(*g, cr, box, ConstantOpacity(*brush));
  if (!SetBrushSource(cr, *brush, g->interpolation)) return InvalidParameter;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_mask_surface(cr, mask->Surface(), double(mask->left) + dx, double(mask->top) + dy);
  cairo_restore(cr);
  return Ok;
}

GpStatus GdipGetGlyphMaskSize(const GpGlyphMask* mask, int64_t* bytes) {
  if (!mask || !bytes) return InvalidParameter;
  *bytes = mask->bytes ? int64_t(mask->stride) * mask->height : 0;
  *bytes += int64_t(sizeof(GpGlyphMask));
  return Ok;
}

GpStatus GdipDeleteGlyphMask(GpGlyphMask* mask) {
  if (!mask) return InvalidParameter;
  delete mask;
  return Ok;
}

namespace {

// The device pixels that both the clip of g (as Begin made it current) and
// a fill of path cover whole, as x0, y0, x1, y1 (perhaps none). False when
// the path or a clip path is anything but an upright rectangle.
bool WholePixelsOfFillAndClip(const GpGraphics& g, const TGdipPathData& path, double r[4]) {
  double left = -INFINITY, top = -INFINITY, right = INFINITY, bottom = INFINITY;
  bool upright = NarrowToUprightRectangle(path.points, path.types, left, top, right, bottom);
  // Begin moved every path by the same offset.
  const GpGraphics::TAppliedClip* applied = g.AppliedTop();
  const double o = applied ? applied->offset : 0;
  left += o, top += o, right += o, bottom += o;
  if (upright && applied && applied->record) {
    const TGdipClip& c = *applied->record;
    upright = c.upright;
    left = std::max(left, c.left + o), top = std::max(top, c.top + o);
    right = std::min(right, c.right + o), bottom = std::min(bottom, c.bottom + o);
  }
  if (upright && applied && applied->dcClipped) {
    const TRect& d = applied->dcRect;
    left = std::max(left, double(d.Left)), top = std::max(top, double(d.Top));
    right = std::min(right, double(d.Right)), bottom = std::min(bottom, double(d.Bottom));
  }
  // cairo rounds each coordinate to the nearest 1/256 of a pixel; one half-way
  // between two of those may go either way and is taken on the side that
  // covers less.
  auto from = [](double v) { return std::ceil(std::floor(v * 256 + 0.5) / 256); };
  auto to = [](double v) { return std::floor(std::ceil(v * 256 - 0.5) / 256); };
  r[0] = from(left), r[1] = from(top), r[2] = to(right), r[3] = to(bottom);
  return upright;
}

// A fill of path (the current path of cr, reaching box) through the soft
// mask of g, where it covers whole pixels: there a layer would hold the
// brush's own pixels, so the brush goes through the mask straight, and only
// the strips around (where the path or the clip covers pixels in part) are
// drawn through layers, each the size of its strip. The same bytes as one
// layer over the whole fill, without a second page-sized copy of the brush.
// False (nothing drawn) when the fill is not an upright rectangle under
// upright rectangles of clip, its layer would be small, or the brush gives
// no source.
bool FillThroughMaskAround(GpGraphics& g, cairo_t* cr, const GpBrush& brush, const TGdipPathData& fill,
                           const double box[4]) {
  // A layer below kSplitLayerPixels weighs little, and the strips' set-up
  // costs more than copying it does (a fill of 212 x 170 pixels took 85,000
  // instructions more split, one of 834 x 834 3.8 million fewer).
  constexpr double kSplitLayerPixels = 1 << 18;
  // The layer lies within the mask.
  const double maskPixels =
      double(cairo_image_surface_get_width(g.softMask)) * cairo_image_surface_get_height(g.softMask);
  if (maskPixels < kSplitLayerPixels) return false;
  double outer[4], inner[4];
  LayerRectangle(g, box, outer);
  if (!((outer[2] - outer[0]) * (outer[3] - outer[1]) >= kSplitLayerPixels)) return false;
  if (!WholePixelsOfFillAndClip(g, fill, inner)) return false;
  inner[0] = std::max(inner[0], outer[0]), inner[1] = std::max(inner[1], outer[1]);
  inner[2] = std::min(inner[2], outer[2]), inner[3] = std::min(inner[3], outer[3]);
  if (!(inner[2] > inner[0]) || !(inner[3] > inner[1])) return false;
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_save(cr);
  if (path->status != CAIRO_STATUS_SUCCESS || !SetBrushSource(cr, brush, g.interpolation)) {
    cairo_restore(cr);
    cairo_path_destroy(path);
    return false;
  }
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  auto clipTo = [&](double x0, double y0, double x1, double y1) {
    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
  };
  clipTo(inner[0], inner[1], inner[2], inner[3]);
  cairo_mask_surface(cr, g.softMask, g.maskX, g.maskY);
  cairo_restore(cr);
  const double strips[4][4] = {{outer[0], outer[1], outer[2], inner[1]},
                               {outer[0], inner[3], outer[2], outer[3]},
                               {outer[0], inner[1], inner[0], inner[3]},
                               {inner[2], inner[1], outer[2], inner[3]}};
  for (const double* s : strips) {
    if (!(s[2] > s[0]) || !(s[3] > s[1])) continue;
    cairo_save(cr);
    clipTo(s[0], s[1], s[2], s[3]);
    cairo_set_matrix(cr, &matrix);
    cairo_append_path(cr, path);
    {
      TGdipLayeredDraw layered(g, cr, box, ConstantOpacity(brush));
      SetBrushSource(cr, brush, g.interpolation);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
  cairo_path_destroy(path);
  cairo_new_path(cr);
  return true;
}

}  // namespace

GpStatus GdipFillPath(GpGraphics* g, GpBrush* brush, GpPath* path) {
  if (!g || !brush || !path) return InvalidParameter;
  if (g->recorder) {
    if (brush->kind != GpBrush::kSolid) return RecordBrushFill(g, *brush, *path);
    g->recorder->FillPath(GdipMetafilePath(*path), brush->argb, g->RecordingClip());
    return Ok;
  }
  cairo_t* cr = g->Begin();
  if (!cr) return GenericError;
  GdipEmitPath(cr, *path, 0);
  cairo_set_fill_rule(cr, RuleOf(path->fillMode));
  double box[4] = {0, 0, 0, 0};
  if (g->softMask || g->KnockoutBackdrop()) GdipPathDeviceBox(cr, 0, box);
  if (g->softMask && !g->KnockoutBackdrop() && FillThroughMaskAround(*g, cr, *brush, *path, box)) return Ok;
  TGdipLayeredDraw layered(*g, cr, box, ConstantOpacity(*brush));
  if (!SetBrushSource(cr, *brush, g->interpolation)) {
    cairo_new_path(cr);
    return InvalidParameter;
  }
  cairo_fill(cr);
  return Ok;
}

GpStatus GdipDrawPath(GpGraphics* g, GpPen* pen, GpPath* path) {
  if (!g || !pen || !path) return InvalidParameter;
  if (g->recorder) {
    TMetafilePen m;
    m.ARGB = pen->argb;
    m.Width = pen->width;
    const int32_t cap = pen->dashes.empty() ? pen->startCap : pen->dashCap == DashCapRound ? LineCapRound : LineCapFlat;
    m.Cap = cap == LineCapRound ? 2 : cap == LineCapSquare ? 1 : 0;
    m.Join = pen->join == LineJoinRound ? 2 : pen->join == LineJoinBevel ? 1 : 0;
    m.MiterLimit = pen->miterLimit;
    m.Dashes = pen->dashes;
    m.DashOffset = pen->dashOffset;
    g->recorder->StrokePath(GdipMetafilePath(*path), m, g->RecordingClip());
    return Ok;
  }
  cairo_t* cr = g->Begin();
  if (!cr) return GenericError;
  SetPen(cr, *pen, g->interpolation);
  const double* t = pen->transform.m;
  const double stretch = pen->transformed ? std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2] + t[3] * t[3]) : 1.0;
  const double reach = DrawnWidth(*pen) * stretch * std::max(1.0f, pen->miterLimit) + 2;
  GdipEmitPath(cr, *path, reach);
  double box[4] = {0, 0, 0, 0};
  if (g->softMask || g->KnockoutBackdrop()) GdipPathDeviceBox(cr, reach, box);
  TGdipLayeredDraw layered(*g, cr, box, pen->brush ? ConstantOpacity(*pen->brush) : (pen->argb >> 24) / 255.0);
  if (pen->transformed) {
    // The path is kept in device space as it was made; the matrix in force
    // when it is stroked shapes the pen and measures the dashes.
    cairo_save(cr);
    cairo_matrix_t shape;
    cairo_matrix_init(&shape, t[0], t[1], t[2], t[3], 0, 0);
    cairo_transform(cr, &shape);
    cairo_stroke(cr);
    cairo_restore(cr);
  } else {
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0);
  return Ok;
}

// ---------------------------------------------------------------------------
// Brushes.

GpStatus GdipCreateSolidFill(uint32_t argb, GpBrush** brush) {
  if (!brush) return InvalidParameter;
  auto* b = new GpBrush;
  b->argb = argb;
  *brush = b;
  return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
  if (!brush) return InvalidParameter;
  delete brush;
  return Ok;
}

GpStatus GdipCreateLineBrush(const GpPointF* p1, const GpPointF* p2, uint32_t c1, uint32_t c2,
                             int32_t wrap, GpBrush** brush) {
  if (!p1 || !p2 || !brush || !Finite({p1->X, p1->Y, p2->X, p2->Y})) return InvalidParameter;
  if (p1->X == p2->X && p1->Y == p2->Y) return InvalidParameter;  // no direction
  if (wrap < WrapModeTile || wrap > WrapModeClamp) return InvalidParameter;
  auto* b = new GpBrush;
  b->kind = GpBrush::kLine;
  b->p0 = *p1;
  b->p1 = *p2;
  b->colors = {c1, c2};
  b->positions = {0, 1};
  b->wrap = wrap;
  *brush = b;
  return Ok;
}

GpStatus GdipSetLinePresetBlend(GpBrush* b, const uint32_t* colors, const float* positions,
                                int32_t count) {
  if (!b || b->kind != GpBrush::kLine || !colors || !positions || count < 2)
    return InvalidParameter;
  if (positions[0] != 0 || positions[count - 1] != 1) return InvalidParameter;
  for (int32_t i = 1; i < count; ++i)
    if (!(positions[i] >= positions[i - 1])) return InvalidParameter;
  b->colors.assign(colors, colors + count);
  b->positions.assign(positions, positions + count);
  if (b->gradient) cairo_pattern_destroy(b->gradient);
  b->gradient = nullptr;
  return Ok;
}

GpStatus GdipSetLineTransform(GpBrush* b, const GpMatrix* m) {
  if (!b || !m || b->kind != GpBrush::kLine) return InvalidParameter;
  b->transform = *m;
  return Ok;
}

GpStatus GdipCreateTexture2(GpImage* image, int32_t wrap, float x, float y, float width,
                            float height, GpBrush** brush) {
  if (!image || !brush || !image->Surface() || wrap < WrapModeTile || wrap > WrapModeClamp)
    return InvalidParameter;
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const int iw = int(std::lround(width)), ih = int(std::lround(height));
  if (!Finite({x, y, width, height}) || iw <= 0 || ih <= 0 || ix < 0 || iy < 0 ||
      ix + iw > image->Width() || iy + ih > image->Height())
    return InvalidParameter;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    return OutOfMemory;
  }
  cairo_t* cr = cairo_create(tile);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image->Surface(), -ix, -iy);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto* b = new GpBrush;
  b->kind = GpBrush::kTexture;
  b->texture = tile;
  b->wrap = wrap;
  *brush = b;
  return Ok;
}

GpStatus GdipCreateTextureFromPixels(TPixelBuffer& pixels, int32_t width, int32_t height,
                                     GpBrush** brush) {
  if (!brush || width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) ||
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4)
    return InvalidParameter;
  // The surface reads the vector's pixels where they lie and frees them with itself.
  static const cairo_user_data_key_t kOwnedPixels{};
  auto owned = std::make_unique<TPixelBuffer>(std::move(pixels));
  cairo_surface_t* tile = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(owned->data()),
                                                              CAIRO_FORMAT_ARGB32, width, height, width * 4);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(tile, &kOwnedPixels, owned.get(),
                                  [](void* p) { delete static_cast<TPixelBuffer*>(p); }) !=
          CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    pixels = std::move(*owned);
    return OutOfMemory;
  }
  owned.release();
  auto* b = new GpBrush;
  b->kind = GpBrush::kTexture;
  b->texture = tile;
  b->wrap = WrapModeClamp;
  *brush = b;
  return Ok;
}

GpStatus GdipSetTextureTransform(GpBrush* b, const GpMatrix* m) {
  if (!b || !m || b->kind != GpBrush::kTexture) return InvalidParameter;
  cairo_matrix_t c = CairoMatrix(*m);
  if (cairo_matrix_invert(&c) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  b->transform = *m;
  return Ok;
}

GpStatus GdipMultiplyTextureTransform(GpBrush* b, const GpMatrix* m, int32_t order) {
  if (!b || !m || b->kind != GpBrush::kTexture) return InvalidParameter;
  b->transform = order == MatrixOrderAppend ? Then(b->transform, *m) : Then(*m, b->transform);
  return Ok;
}

GpStatus GdipScaleTextureTransform(GpBrush* b, float sx, float sy, int32_t order) {
  GpMatrix s;
  s.m[0] = sx;
  s.m[3] = sy;
  return GdipMultiplyTextureTransform(b, &s, order);
}

// ---------------------------------------------------------------------------
// Pens.

GpStatus GdipCreatePen1(uint32_t argb, float width, int32_t unit, GpPen** pen) {
  if (!pen || !std::isfinite(width) || width < 0) return InvalidParameter;
  if (unit != UnitPixel && unit != UnitWorld) return NotImplemented;
  auto* p = new GpPen;
  p->argb = argb;
  // Widths cairo cannot hold would put it in an error state.
  p->width = std::min(width, float(kSafe));
  *pen = p;
  return Ok;
}

GpStatus GdipCreatePen2(GpBrush* brush, float width, int32_t unit, GpPen** pen) {
  if (!brush) return InvalidParameter;
  const GpStatus made = GdipCreatePen1(brush->kind == GpBrush::kSolid ? brush->argb : 0xFF000000, width, unit, pen);
  if (made != Ok) return made;
  auto copy = std::make_unique<GpBrush>();
  copy->kind = brush->kind;
  copy->argb = brush->argb;
  copy->p0 = brush->p0, copy->p1 = brush->p1;
  copy->colors = brush->colors;
  copy->positions = brush->positions;
  copy->wrap = brush->wrap;
  copy->transform = brush->transform;
  copy->texture = brush->texture ? cairo_surface_reference(brush->texture) : nullptr;
  (*pen)->brush = std::move(copy);
  return Ok;
}

GpStatus GdipDeletePen(GpPen* pen) {
  if (!pen) return InvalidParameter;
  delete pen;
  return Ok;
}

GpStatus GdipSetPenDashArray(GpPen* pen, const float* dashes, int32_t count) {
  if (!pen || !dashes || count <= 0) return InvalidParameter;
  double sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!std::isfinite(dashes[i]) || dashes[i] < 0) return InvalidParameter;
    sum += dashes[i];
  }
  if (!(sum > 0) || !std::isfinite(sum)) return InvalidParameter;
  pen->dashes.assign(dashes, dashes + count);
  return Ok;
}

GpStatus GdipSetPenDashOffset(GpPen* pen, float offset) {
  if (!pen || !std::isfinite(offset)) return InvalidParameter;
  pen->dashOffset = offset;
  return Ok;
}

GpStatus GdipSetPenLineJoin(GpPen* pen, int32_t join) {
  if (!pen || join < LineJoinMiter || join > LineJoinMiterClipped) return InvalidParameter;
  pen->join = join;
  return Ok;
}

GpStatus GdipSetPenStartCap(GpPen* pen, int32_t cap) {
  if (!pen || cap < LineCapFlat || cap > LineCapTriangle) return InvalidParameter;
  pen->startCap = cap;
  return Ok;
}

GpStatus GdipSetPenEndCap(GpPen* pen, int32_t cap) {
  if (!pen || cap < LineCapFlat || cap > LineCapTriangle) return InvalidParameter;
  pen->endCap = cap;
  return Ok;
}

GpStatus GdipSetPenMiterLimit(GpPen* pen, float limit) {
  if (!pen || !std::isfinite(limit)) return InvalidParameter;
  pen->miterLimit = limit;
  return Ok;
}

GpStatus GdipSetPenDashCap197819(GpPen* pen, int32_t cap) {
  if (!pen || (cap != DashCapFlat && cap != DashCapRound && cap != DashCapTriangle))
    return InvalidParameter;
  pen->dashCap = cap;
  return Ok;
}

GpStatus GdipSetPenTransform(GpPen* pen, const GpMatrix* matrix) {
  if (!pen || !matrix) return InvalidParameter;
  const double* m = matrix->m;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(m[i])) return InvalidParameter;
  // Only the linear part shapes a pen; a singular one is refused.
  if (m[0] * m[3] - m[1] * m[2] == 0) return InvalidParameter;
  pen->transform = *matrix;
  pen->transform.m[4] = pen->transform.m[5] = 0;
  pen->transformed = !(m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1);
  return Ok;
}

// ---------------------------------------------------------------------------
// Matrices.

GpStatus GdipCreateMatrix2(float m11, float m12, float m21, float m22, float dx, float dy,
                           GpMatrix** matrix) {
  if (!matrix) return InvalidParameter;
  auto* m = new GpMatrix;
  const float v[6] = {m11, m12, m21, m22, dx, dy};
  std::copy(v, v + 6, m->m);
  *matrix = m;
  return Ok;
}

GpStatus GdipInvertMatrix(GpMatrix* matrix) {
  if (!matrix) return InvalidParameter;
  cairo_matrix_t c = CairoMatrix(*matrix);
  if (cairo_matrix_invert(&c) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  const double v[6] = {c.xx, c.yx, c.xy, c.yy, c.x0, c.y0};
  std::copy(v, v + 6, matrix->m);
  return Ok;
}

GpStatus GdipDeleteMatrix(GpMatrix* matrix) {
  if (!matrix) return InvalidParameter;
  delete matrix;
  return Ok;
}

// ---------------------------------------------------------------------------
// Calls that this library does not carry out.

GpStatus GdipRecordMetafileFileName(const char16_t*, TDeviceContext*, int32_t, const GpRectF*,
                                    int32_t, const char16_t*, GpMetafile**) {
  return NotImplemented;
}

GpStatus GdipRecordMetafileStream(TImageBytesStreamAdapter* stream, TDeviceContext* referenceDC, int32_t type,
                                  const GpRectF* frame, int32_t frameUnit, const char16_t*, GpMetafile** metafile) {
  if (!stream || !referenceDC || !frame || !metafile) return InvalidParameter;
  if (!GdipIsStarted()) return GdiplusNotInitialized;
  // EMF+ only, framed in pixels.
  if (type != EmfTypeEmfPlusOnly || frameUnit != MetafileFrameUnitPixel) return NotImplemented;
  if (!Finite({frame->X, frame->Y, frame->Width, frame->Height}) || !(frame->Width > 0) || !(frame->Height > 0) ||
      frame->Width > kSafe || frame->Height > kSafe)
    return InvalidParameter;
  auto* image = new GpImage;
  image->recording = std::make_unique<TMetafile>();
  image->recording->Width = int32_t(std::lround(frame->Width));
  image->recording->Height = int32_t(std::lround(frame->Height));
  // The reference device's resolution, from its bitmap's header fields.
  const int32_t ppm = referenceDC->Bitmap().XPelsPerMeter;
  image->recording->DPI = ppm > 0 ? ppm * 0.0254 : 96;
  image->recordingOut = &stream->Stream();
  *metafile = image;
  return Ok;
}

// ---------------------------------------------------------------------------
// Glyph runs: cairo's glyph drawing over the FreeType face of the installed
// font that realises the context's font.

struct GpFont {
  // Holds the system font (and so the FreeType face) through its user data.
  cairo_font_face_t* face = nullptr;
  FT_Face ftFace = nullptr;  // owned by the system font
  double emPixels = 0;
  GpFont() = default;
  GpFont(const GpFont&) = delete;
  GpFont& operator=(const GpFont&) = delete;
  ~GpFont() {
    if (face) cairo_font_face_destroy(face);
  }
};

namespace {
const cairo_user_data_key_t kSystemFontKey{};
void DeleteSystemFont(void* font) { delete static_cast<TSystemFont*>(font); }
}  // namespace

GpStatus GdipCreateFontFromDC(TDeviceContext* hdc, GpFont** font) {
  if (!hdc || !font) return InvalidParameter;
  *font = nullptr;
  const TFont* selected = hdc->SelectedFont();
  if (!selected || selected->Size <= 0) return InvalidParameter;
  auto system = std::make_unique<TSystemFont>(*selected, 96);
  FT_Face ft = system->FreeTypeFace();
  if (!ft) return FontFamilyNotFound;
  // Unhinted, as the outlines of the same font are.
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return OutOfMemory;
  }
  if (cairo_font_face_set_user_data(face, &kSystemFontKey, system.get(), DeleteSystemFont) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return OutOfMemory;
  }
  system.release();  // the face's user data owns it now
  auto made = std::make_unique<GpFont>();
  made->face = face;
  made->ftFace = ft;
  made->emPixels = selected->Size * 96.0 / 72.0;
  *font = made.release();
  return Ok;
}

GpStatus GdipDeleteFont(GpFont* font) {
  if (!font) return InvalidParameter;
  delete font;
  return Ok;
}

GpStatus GdipGetFontSize(const GpFont* font, float* size) {
  if (!font || !size) return InvalidParameter;
  *size = float(font->emPixels);
  return Ok;
}

GpStatus GdipDrawDriverString(GpGraphics* g, const uint16_t* text, int32_t length,
                              const GpFont* font, const GpBrush* brush,
                              const GpPointF* positions, int32_t flags, const GpMatrix* matrix) {
  if (!g || !text || !font || !brush || !positions || length < 0) return InvalidParameter;
  if (g->recorder || brush->kind != GpBrush::kSolid) return NotImplemented;
  cairo_matrix_t transform;
  cairo_matrix_init_identity(&transform);
  if (matrix) {
    const double* m = matrix->m;
    if (!std::all_of(m, m + 6, [](double v) { return std::isfinite(v); })) return InvalidParameter;
    cairo_matrix_init(&transform, m[0], m[1], m[2], m[3], m[4], m[5]);
    cairo_matrix_t inverse = transform;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return InvalidParameter;
  }
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(size_t(length));
  for (int32_t i = 0; i < length; ++i) {
    const unsigned long index =
        flags & DriverStringOptionsCmapLookup ? FT_Get_Char_Index(font->ftFace, text[i]) : text[i];
    if (index == 0 && (flags & DriverStringOptionsCmapLookup)) continue;
    if (!Finite({positions[i].X, positions[i].Y})) return InvalidParameter;
    glyphs.push_back({index, positions[i].X, positions[i].Y});
  }
  if (glyphs.empty()) return Ok;
  cairo_t* cr = g->Begin();
  if (!cr) return GenericError;
  TGdipLayeredDraw layered(*g, cr, nullptr, ConstantOpacity(*brush));
  if (!SetBrushSource(cr, *brush, g->interpolation)) return InvalidParameter;
  cairo_save(cr);
  cairo_transform(cr, &transform);
  cairo_set_font_face(cr, font->face);
  cairo_set_font_size(cr, font->emPixels);
  // Glyphs take the graphics' anti-aliasing, and unhinted metrics.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE ? CAIRO_ANTIALIAS_NONE
                                                                                           : CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
  cairo_restore(cr);
  return Ok;
}

// ---------------------------------------------------------------------------
// The entry table.

const TGdipEntryTable& GdipStandInEntries() {
#define E(name) {#name, reinterpret_cast<void*>(&name)}
  static const TGdipEntryTable table = {
      E(GdiplusStartup), E(GdiplusShutdown), E(GdipCreateFromHDC), E(GdipDeleteGraphics),
      E(GdipSetSmoothingMode), E(GdipSetPixelOffsetMode), E(GdipSetInterpolationMode),
      E(GdipSetCompositingMode), E(GdipSetCompositingQuality), E(GdipSetPageUnit),
      E(GdipGetImageGraphicsContext), E(GdipGraphicsClear), E(GdipCreateRegion), E(GdipGetClip),
      E(GdipDeleteRegion), E(GdipSetClipRegion), E(GdipCreatePath), E(GdipDeletePath),
      E(GdipAddPathLine), E(GdipClosePathFigure), E(GdipAddPathBezier), E(GdipFillPath),
      E(GdipDrawPath), E(GdipSetPathFillMode), E(GdipSetClipPath), E(GdipStartPathFigure),
      E(GdipGetPointCount), E(GdipGetVisibleClipBounds), E(GdipGetPathWorldBounds),
      E(GdipCreatePath2), E(GdipCreateSolidFill), E(GdipDeleteBrush), E(GdipCreateLineBrush),
      E(GdipSetLinePresetBlend), E(GdipSetLineTransform), E(GdipCreateTexture2),
      E(GdipSetTextureTransform), E(GdipMultiplyTextureTransform), E(GdipScaleTextureTransform),
      E(GdipCreatePen1), E(GdipDeletePen), E(GdipSetPenDashArray), E(GdipSetPenDashOffset),
      E(GdipSetPenLineJoin), E(GdipSetPenStartCap), E(GdipSetPenEndCap), E(GdipSetPenMiterLimit),
      E(GdipSetPenDashCap197819), E(GdipSetPenTransform), E(GdipLoadImageFromStream),
      E(GdipLoadImageFromStreamICM), E(GdipSaveImageToStream), E(GdipLoadImageFromFile),
      E(GdipSaveImageToFile), E(GdipDisposeImage), E(GdipDrawImageRect), E(GdipDrawImagePoints),
      E(GdipDrawImagePointsRect), E(GdipDrawImageI), E(GdipDrawImageRectI),
      E(GdipDrawImagePointRectI), E(GdipGetImageDimension), E(GdipGetImageWidth),
      E(GdipGetImageHeight), E(GdipGetImageHorizontalResolution),
      E(GdipGetImageVerticalResolution), E(GdipGetImagePixelFormat),
      E(GdipImageGetFrameDimensionsCount), E(GdipImageGetFrameDimensionsList),
      E(GdipImageGetFrameCount), E(GdipImageSelectActiveFrame),
      E(GdipSetImageAttributesColorKeys), E(GdipCreateImageAttributes),
      E(GdipDisposeImageAttributes), E(GdipSetImageAttributesColorMatrix),
      E(GdipGetImageEncodersSize), E(GdipGetImageEncoders), E(GdipGetEncoderParameterListSize),
      E(GdipGetEncoderParameterList), E(GdipGetPropertyItem), E(GdipSetPropertyItem),
      E(GdipGetPropertyCount), E(GdipGetAllPropertyItems), E(GdipRecordMetafileFileName),
      E(GdipRecordMetafileStream), E(GdipCreateBitmapFromGraphics), E(GdipCreateBitmapFromScan0),
      E(GdipCreateBitmapFromGdiDib), E(GdipCreateBitmapFromHBITMAP), E(GdipBitmapSetResolution),
      E(GdipCreateMatrix2), E(GdipInvertMatrix), E(GdipCreateFontFromDC),
      E(GdipDrawDriverString), E(GdipDeleteFont), E(GdipGetFontSize), E(GdipDeleteMatrix), E(GdipBitmapGetPixel), E(GdipSetSoftMask), E(GdipSetImageJPEGData),
      E(GdipCreateGlyphMask), E(GdipFillGlyphMask), E(GdipGetGlyphMaskSize), E(GdipDeleteGlyphMask),
      E(GdipSetBlendMode), E(GdipBeginGroup), E(GdipEndGroup), E(GdipCreatePen2), E(GdipFillImageMask),
      E(GdipCreateTextureFromPixels),
  };
#undef E
  return table;
}
