// SPDX-License-Identifier: Apache-2.0
/* A stand-in for the external renderer library, for tests: it exports the
   names the back end binds, logs every call (FakeOvpR_Log), and draws paths
   in flat colours with cairo, composited onto the target when the page is
   finished. Images, shadings, patterns and masks are only logged. Built a
   second time without OvpR_set_miter_limit (FAKE_OVPR_MISSING). */
#include <cairo.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "render/ExternalRendererTarget.h"

// Gives each exported function default visibility, so the back end can find it by name even when
// the library is built with symbols hidden by default.
#define EXPORT __attribute__((visibility("default")))

// One log is shared by every renderer and by calls made with no renderer. It is NUL-terminated
// text with one line per call, and stays NULL until the first line is added.
static char* g_log;
static size_t g_log_size, g_log_cap;

// Formats one call as a line ending in a newline and appends it to the log. Output past 510
// characters is cut so the line, its newline and the NUL fit the 512-byte buffer. A format error
// or a failed realloc drops the line and leaves the log as it was.
static void Log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (n < 0) return;
  if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
  line[n++] = '\n';
  // The +1 keeps room for the terminating NUL. Growth doubles the needed size: an empty log
  // receiving a 12-byte line gets (0 + 12 + 1) * 2 = 26 bytes.
  if (g_log_size + (size_t)n + 1 > g_log_cap) {
    size_t cap = (g_log_cap + (size_t)n + 1) * 2;
    char* grown = realloc(g_log, cap);
    if (!grown) return;
    g_log = grown, g_log_cap = cap;
  }
  memcpy(g_log + g_log_size, line, (size_t)n);
  g_log_size += (size_t)n;
  g_log[g_log_size] = 0;
}

// Returns an empty string before anything is logged. The next Log may realloc and move the buffer,
// so read the returned text before making further calls.
EXPORT const char* FakeOvpR_Log(void) { return g_log ? g_log : ""; }
// Empties the log but keeps its buffer, so later lines reuse the capacity.
EXPORT void FakeOvpR_ClearLog(void) {
  g_log_size = 0;
  if (g_log) g_log[0] = 0;
}

// One recorded path step. kind sets how many of v are used: two for a move or line, six for a
// curve's two control points and end point, none for a close.
typedef struct {
  int kind; /* 0 move, 1 line, 2 curve, 3 close */
  double v[6];
} Op;

// Drawing state of one renderer, group or tile. The path and graphics state live in these fields
// rather than in cairo, and reach cairo only when Paint or set_clip replays them. m is in
// cairo_matrix_init order (xx, yx, xy, yy, x0, y0); colours are RGBA in 0..1; cap and join are
// passed straight through as cairo enum values; parent is set only for groups and is not owned.
typedef struct Renderer {
  cairo_surface_t* surface;
  cairo_t* cr;
  int width, height;
  struct Renderer* parent;
  Op* path;
  int count, capacity;
  double m[6];
  double fill[4], stroke[4];
  double line_width, miter;
  int cap, join, op, rule;
  double dash[16];
  int dash_count;
  double phase;
  int softmask;
} Renderer;

// Resets to the identity matrix, opaque black fill and stroke, width 1, miter 10, butt caps, miter
// joins, source-over and no dash. The fill rule, the softmask flag and the stored path are left as
// they are.
static void InitState(Renderer* r) {
  static const double identity[6] = {1, 0, 0, 1, 0, 0};
  memcpy(r->m, identity, sizeof identity);
  r->fill[0] = r->fill[1] = r->fill[2] = 0, r->fill[3] = 1;
  r->stroke[0] = r->stroke[1] = r->stroke[2] = 0, r->stroke[3] = 1;
  r->line_width = 1, r->miter = 10, r->cap = r->join = r->op = 0;
  r->dash_count = 0, r->phase = 0;
}

static Renderer* Make(int width, int height) {
  // Sizes from 1 to 20000 in each direction are accepted; anything else returns NULL. calloc
  // leaves the path empty, the fill rule at nonzero winding, no parent and no softmask.
  if (width <= 0 || height <= 0 || width > 20000 || height > 20000) return NULL;
  Renderer* r = calloc(1, sizeof *r);
  if (!r) return NULL;
  r->width = width, r->height = height;
  r->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  r->cr = cairo_create(r->surface);
  InitState(r);
  return r;
}

// Appends a step, growing the array to 64 and then by doubling. If realloc fails the step is
// dropped and the earlier steps stay. n is the number of values copied, so a close with n 0 needs
// only a non-null pointer.
static void AddOp(Renderer* r, int kind, const double* v, int n) {
  if (r->count == r->capacity) {
    int capacity = r->capacity ? r->capacity * 2 : 64;
    Op* grown = realloc(r->path, sizeof(Op) * (size_t)capacity);
    if (!grown) return;
    r->path = grown, r->capacity = capacity;
  }
  Op* op = &r->path[r->count++];
  op->kind = kind;
  memcpy(op->v, v, sizeof(double) * (size_t)n);
}

/* The stored path under the current matrix, the matrix left in place. */
static void Replay(Renderer* r) {
  // Steps are recorded untransformed and mapped here by the matrix current at paint or clip time,
  // not the one current when each step was added.
  cairo_matrix_t m;
  cairo_matrix_init(&m, r->m[0], r->m[1], r->m[2], r->m[3], r->m[4], r->m[5]);
  cairo_set_matrix(r->cr, &m);
  cairo_new_path(r->cr);
  for (int i = 0; i < r->count; ++i) {
    const double* v = r->path[i].v;
    switch (r->path[i].kind) {
      case 0: cairo_move_to(r->cr, v[0], v[1]); break;
      case 1: cairo_line_to(r->cr, v[0], v[1]); break;
      case 2: cairo_curve_to(r->cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
      default: cairo_close_path(r->cr); break;
    }
  }
  // A nonzero rule selects even-odd; zero selects the nonzero winding rule.
  cairo_set_fill_rule(r->cr, r->rule ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

static cairo_operator_t Operator(int op) {
  // Values 1 to 15 map in order onto cairo's blend operators starting at MULTIPLY (1 multiply, 2
  // screen, up to 15 HSL luminosity). Zero and any value out of range draw with OVER.
  return op >= 1 && op <= 15 ? (cairo_operator_t)(CAIRO_OPERATOR_MULTIPLY + op - 1) : CAIRO_OPERATOR_OVER;
}

static void Paint(Renderer* r, int fill, int stroke) {
  // save and restore undo the matrix, operator, source and line settings set below, so none carry
  // into the next call. The stored path is not cleared, so it can be painted again until new_path
  // or clear_path.
  cairo_save(r->cr);
  Replay(r);
  cairo_set_operator(r->cr, Operator(r->op));
  if (fill) {
    cairo_set_source_rgba(r->cr, r->fill[0], r->fill[1], r->fill[2], r->fill[3]);
    // When a stroke follows, the path must survive the fill, so the preserving form is used.
    if (stroke) cairo_fill_preserve(r->cr);
    else cairo_fill(r->cr);
  }
  if (stroke) {
    cairo_set_source_rgba(r->cr, r->stroke[0], r->stroke[1], r->stroke[2], r->stroke[3]);
    cairo_set_line_width(r->cr, r->line_width);
    cairo_set_line_cap(r->cr, (cairo_line_cap_t)r->cap);
    cairo_set_line_join(r->cr, (cairo_line_join_t)r->join);
    // A limit below 1 is replaced by 10, the value InitState starts from.
    cairo_set_miter_limit(r->cr, r->miter >= 1 ? r->miter : 10);
    double total = 0;
    for (int i = 0; i < r->dash_count; ++i) total += r->dash[i];
    // An empty pattern, or one whose lengths sum to zero, is passed as no dash, so the line is
    // solid. Dash lengths, like the line width, are in user space under m.
    cairo_set_dash(r->cr, r->dash, total > 0 ? r->dash_count : 0, r->phase);
    cairo_stroke(r->cr);
  }
  cairo_restore(r->cr);
}

/* The renderer's pixels over the target's: premultiplied ARGB onto BGR(X). */
static void Composite(Renderer* r, uint8_t* pixels, int width, int height, int stride, int bpp) {
  // Only 24- and 32-bit targets are written, and the fourth byte of a 32-bit pixel is left alone.
  // The area covered is the overlap of the target and renderer sizes, starting at the top-left of
  // both.
  if (!pixels || (bpp != 24 && bpp != 32)) return;
  // The flush makes cairo's pending drawing visible in the image data before it is read.
  cairo_surface_flush(r->surface);
  const uint8_t* data = cairo_image_surface_get_data(r->surface);
  const int source_stride = cairo_image_surface_get_stride(r->surface);
  for (int y = 0; y < height && y < r->height; ++y)
    for (int x = 0; x < width && x < r->width; ++x) {
      uint32_t s;
      // The pixel is read as a native uint32, so the shifts below take blue, green and red for
      // target bytes 0, 1 and 2, and alpha from the top byte.
      memcpy(&s, data + (size_t)y * (size_t)source_stride + 4 * (size_t)x, 4);
      uint8_t* d = pixels + (size_t)y * (size_t)stride + (size_t)x * (size_t)(bpp / 8);
      const unsigned a = s >> 24;
      // Source-over with premultiplied colour: result = source + target * (255 - alpha) / 255,
      // which cannot pass 255 because each channel is at most alpha. Pure blue at alpha 128 (blue
      // 128) over white gives blue 128 + 127 = 255, and red and green 0 + 127 = 127.
      for (int c = 0; c < 3; ++c) d[c] = (uint8_t)(((s >> (8 * c)) & 0xFF) + d[c] * (255 - a) / 255);
    }
}

#define R(handle) ((Renderer*)(handle))

EXPORT void OvpR_renderer_destroy(void* r) {
  // The log line comes before the null check, so destroying NULL still shows in the log. Freeing a
  // group leaves its parent untouched.
  Log("renderer_destroy");
  if (!r) return;
  cairo_destroy(R(r)->cr);
  cairo_surface_destroy(R(r)->surface);
  free(R(r)->path);
  free(r);
}
EXPORT void* OvpR_renderer_win32_create(TExternalRendererTarget* dc) {
  // When dc is NULL the logged size and depth are zeros.
  Log("renderer_win32_create %d %d %d", dc ? dc->Width : 0, dc ? dc->Height : 0, dc ? dc->BitsPerPixel : 0);
  return dc ? Make(dc->Width, dc->Height) : NULL;
}
EXPORT void* OvpR_renderer_create(int32_t width, int32_t height) {
  Log("renderer_create %d %d", width, height);
  return Make(width, height);
}
EXPORT void OvpR_renderer_draw_to_DC(void* r, TExternalRendererTarget* dc, int32_t x, int32_t y, int32_t bpp) {
  // x, y and bpp are only logged: the pixels go to the target's origin in the target's own format.
  Log("renderer_draw_to_DC %d %d %d", x, y, bpp);
  if (dc) Composite(R(r), dc->Pixels, dc->Width, dc->Height, dc->Stride, dc->BitsPerPixel);
}
EXPORT void OvpR_renderer_draw_to_memory(void* r, uint8_t* buffer, int32_t width, int32_t height, int32_t bpp) {
  Log("renderer_draw_to_memory %d %d %d", width, height, bpp);
  // Rows are taken as packed with no padding: width 100 at 24 bits gives a 300-byte stride.
  Composite(R(r), buffer, width, height, width * (bpp / 8), bpp);
}
EXPORT void* OvpR_renderer_group_create(void* r, int32_t transparent, int32_t knockout, int32_t isolated) {
  // The flags are only logged. The group is a separate surface of the parent's size, drawn into on
  // its own until blend_group composites it, so the parent must outlive it.
  Log("renderer_group_create %d %d %d", transparent, knockout, isolated);
  Renderer* group = Make(R(r)->width, R(r)->height);
  if (group) group->parent = R(r);
  return group;
}
EXPORT void OvpR_renderer_blend_group(void* group, double alpha, int32_t op) {
  // Paints the whole group onto its parent at the origin, with the identity matrix, the given
  // blend operator and constant alpha. The parent's matrix and operator come back afterwards. A
  // handle without a parent does nothing beyond the log line.
  Log("renderer_blend_group %g %d", alpha, op);
  Renderer* g = R(group);
  if (!g || !g->parent) return;
  cairo_surface_flush(g->surface);
  cairo_save(g->parent->cr);
  cairo_identity_matrix(g->parent->cr);
  cairo_set_operator(g->parent->cr, Operator(op));
  cairo_set_source_surface(g->parent->cr, g->surface, 0, 0);
  cairo_paint_with_alpha(g->parent->cr, alpha);
  cairo_restore(g->parent->cr);
}
EXPORT void OvpR_renderer_clear_surface(void* r, double red, double green, double blue, double alpha) {
  Log("renderer_clear_surface %g %g %g %g", red, green, blue, alpha);
  cairo_save(R(r)->cr);
  // SOURCE replaces pixels, alpha included, instead of blending, so alpha 0 leaves the whole
  // surface transparent.
  cairo_set_operator(R(r)->cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(R(r)->cr, red, green, blue, alpha);
  cairo_paint(R(r)->cr);
  cairo_restore(R(r)->cr);
}
EXPORT void OvpR_renderer_set_softmask(void* r, int32_t kind, int32_t (*transfer)(void*, double, double*),
                                       void* closure) {
  // transfer is called only once, at 0.5, and its output is logged, so tests can see the callback
  // was reached. The flag set here is what has_softmask reports; no mask is applied to drawing.
  double out = 0;
  if (transfer) transfer(closure, 0.5, &out);
  Log("renderer_set_softmask %d %g", kind, out);
  R(r)->softmask = 1;
}
EXPORT void OvpR_renderer_clear_softmask(void* r) {
  Log("renderer_clear_softmask");
  R(r)->softmask = 0;
}
EXPORT void* OvpR_renderer_tile_create(int32_t width, int32_t height) {
  Log("renderer_tile_create %d %d", width, height);
  return Make(width, height);
}
EXPORT void OvpR_renderer_tile_copy_buffer(void* r, uint8_t* buffer) {
  // Copies the tile's premultiplied ARGB32 pixels in cairo's native order. Rows are packed to 4 *
  // width bytes without cairo's stride padding, so buffer must hold 4 * width * height bytes.
  Log("renderer_tile_copy_buffer");
  cairo_surface_flush(R(r)->surface);
  const uint8_t* data = cairo_image_surface_get_data(R(r)->surface);
  const int stride = cairo_image_surface_get_stride(R(r)->surface);
  for (int y = 0; y < R(r)->height; ++y)
    memcpy(buffer + (size_t)y * 4 * (size_t)R(r)->width, data + (size_t)y * (size_t)stride, 4 * (size_t)R(r)->width);
}
EXPORT int32_t OvpR_renderer_has_softmask(void* r) { return R(r)->softmask; }

EXPORT void OvpR_save(void* r) {
  // Only cairo's state is saved, chiefly the clip from set_clip. The colours, line settings,
  // matrix and path held in the Renderer fields are not brought back by OvpR_restore.
  Log("save");
  cairo_save(R(r)->cr);
}
EXPORT void OvpR_restore(void* r) {
  Log("restore");
  cairo_restore(R(r)->cr);
}
EXPORT void OvpR_set_matrix(void* r, double a, double b, double c, double d, double e, double f) {
  // The matrix is only stored. It takes effect at the next fill, stroke or clip and applies to the
  // whole stored path, including steps added before it.
  Log("set_matrix %g %g %g %g %g %g", a, b, c, d, e, f);
  const double m[6] = {a, b, c, d, e, f};
  memcpy(R(r)->m, m, sizeof m);
}
EXPORT void OvpR_set_page_matrix(void* r, double a, double b, double c, double d, double e, double f) {
  Log("set_page_matrix %g %g %g %g %g %g", a, b, c, d, e, f);
}
EXPORT void OvpR_set_clip(void* r) {
  // Intersects the clip with the stored path under the current matrix; the stored steps stay.
  // cairo keeps clips in device space, so resetting the matrix afterwards does not move it.
  Log("set_clip");
  Replay(R(r));
  cairo_clip(R(r)->cr);
  cairo_identity_matrix(R(r)->cr);
}
// Its log line reads set_clip, since it goes through OvpR_set_clip.
EXPORT void OvpR_set_bin_clip(void* r) { OvpR_set_clip(r); }
EXPORT void OvpR_set_image_clip(void* r, const uint8_t* rows, int32_t width, int32_t height, int32_t stride,
                                int32_t flag, int32_t value) {
  Log("set_image_clip %d %d %d %d %d", width, height, stride, flag, value);
}
// Both report a clip as present and write nothing to the log.
EXPORT int32_t OvpR_intersect_clip(void* r, double x1, double y1, double x2, double y2) { return 1; }
EXPORT int32_t OvpR_has_clip(void* r) { return 1; }
EXPORT void OvpR_set_text_clip(void* r) { Log("set_text_clip"); }
EXPORT void OvpR_add_to_text_clip(void* r) { Log("add_to_text_clip"); }
EXPORT void OvpR_clear_text_clip(void* r) { Log("clear_text_clip"); }
EXPORT void OvpR_new_path(void* r) {
  // Like clear_path, it drops the stored steps but keeps the array for reuse.
  Log("new_path");
  R(r)->count = 0;
}
EXPORT void OvpR_clear_path(void* r) {
  Log("clear_path");
  R(r)->count = 0;
}
EXPORT void OvpR_move_to(void* r, double x, double y) {
  Log("move_to %g %g", x, y);
  const double v[2] = {x, y};
  AddOp(R(r), 0, v, 2);
}
EXPORT void OvpR_line_to(void* r, double x, double y) {
  Log("line_to %g %g", x, y);
  const double v[2] = {x, y};
  AddOp(R(r), 1, v, 2);
}
EXPORT void OvpR_curve_to(void* r, double x1, double y1, double x2, double y2, double x3, double y3) {
  Log("curve_to %g %g %g %g %g %g", x1, y1, x2, y2, x3, y3);
  const double v[6] = {x1, y1, x2, y2, x3, y3};
  AddOp(R(r), 2, v, 6);
}
EXPORT void OvpR_rectangle(void* r, double x, double y, double width, double height) {
  // Four corners, then a close. For (10, 20, 30, 40) that is a move to (10, 20), lines to (40,
  // 20), (40, 60) and (10, 60), and a close: five steps.
  Log("rectangle %g %g %g %g", x, y, width, height);
  const double p[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
  for (int i = 0; i < 4; ++i) AddOp(R(r), i ? 1 : 0, p[i], 2);
  AddOp(R(r), 3, p[0], 0);
}
EXPORT void OvpR_close_path(void* r) {
  Log("close_path");
  // m is passed only as a non-null pointer; a close copies no values.
  AddOp(R(r), 3, R(r)->m, 0);
}
EXPORT void OvpR_fill_path(void* r) {
  Log("fill_path");
  Paint(R(r), 1, 0);
}
EXPORT void OvpR_stroke_path(void* r) {
  Log("stroke_path");
  Paint(R(r), 0, 1);
}
EXPORT void OvpR_stroke_and_fill_path(void* r) {
  Log("stroke_and_fill_path");
  Paint(R(r), 1, 1);
}
EXPORT void OvpR_draw_image(void* r, const uint8_t* rows, int32_t width, int32_t height, int32_t stride,
                            int32_t format, int32_t flag, int32_t value1, int32_t value2) {
  Log("draw_image %d %d %d %d", width, height, stride, format);
}
EXPORT void OvpR_draw_palette_image(void* r, const uint8_t* rows, int32_t width, int32_t height, int32_t stride,
                                    int32_t format, const uint8_t* palette, int32_t bytes, int32_t interpolate,
                                    int32_t low, int32_t high) {
  Log("draw_palette_image %d %d %d %d %d", width, height, stride, format, bytes);
}

// Each macro defines an exported OvpR_ function that only logs its bare name and arguments.
// LOG_INT(pattern_init) defines OvpR_pattern_init, which logs "pattern_init 1 2" for s 1 and v 2.
#define LOG_INT(name)                                       \
  EXPORT void OvpR_##name(void* r, int32_t s, int32_t v) { \
    Log(#name " %d %d", s, v);                              \
  }
#define LOG_DOUBLE(name)                                   \
  EXPORT void OvpR_##name(void* r, int32_t s, double v) { \
    Log(#name " %d %g", s, v);                             \
  }
#define LOG_SIX(name)                                                                               \
  EXPORT void OvpR_##name(void* r, int32_t s, double a, double b, double c, double d, double e,    \
                          double f) {                                                               \
    Log(#name " %d %g %g %g %g %g %g", s, a, b, c, d, e, f);                                        \
  }
#define LOG_BOX(name)                                                                               \
  EXPORT void OvpR_##name(void* r, int32_t s, double a, double b, double c, double d, int32_t ok) { \
    Log(#name " %d %g %g %g %g %d", s, a, b, c, d, ok);                                             \
  }

LOG_INT(shading_init)
LOG_INT(shading_set_color_components)
LOG_INT(shading_set_bitsPerCoordinate)
LOG_INT(shading_set_bitsPerComponent)
LOG_INT(shading_set_bitsPerFlag)
LOG_INT(shading_set_verticesPerRow)
LOG_INT(pattern_init)
LOG_INT(pattern_set_tilingType)
LOG_INT(pattern_set_paintType)
LOG_DOUBLE(pattern_set_stepX)
LOG_DOUBLE(pattern_set_stepY)
LOG_SIX(shading_set_coords)
LOG_SIX(shading_set_matrix)
LOG_SIX(shading_set_shading_matrix)
LOG_SIX(pattern_set_matrix)
LOG_BOX(shading_set_bBox)
LOG_BOX(pattern_set_bBox)

EXPORT void OvpR_shading_set_background_color(void* r, int32_t s, double red, double green, double blue) {
  Log("shading_set_background_color %d %g %g %g", s, red, green, blue);
}
EXPORT void OvpR_shading_set_domain(void* r, int32_t s, double a, double b, double c, double d) {
  Log("shading_set_domain %d %g %g %g %g", s, a, b, c, d);
}
EXPORT void OvpR_shading_set_extend(void* r, int32_t s, int32_t start, int32_t end) {
  Log("shading_set_extend %d %d %d", s, start, end);
}
EXPORT void OvpR_shading_set_function(void* r, int32_t s,
                                      int32_t (*color)(void*, const double*, int32_t, double*, double*, double*),
                                      void* closure) {
  // Calls the colour function once, at t = 0.5 with one input. With no callback the logged colour
  // stays -1 -1 -1.
  double t = 0.5, red = -1, green = -1, blue = -1;
  if (color) color(closure, &t, 1, &red, &green, &blue);
  Log("shading_set_function %d %.3g %.3g %.3g", s, red, green, blue);
}
EXPORT void OvpR_shading_set_decode(void* r, int32_t s, const double* decode, int32_t count) {
  // Logs only the count and the last decode value, or 0 when there is none.
  Log("shading_set_decode %d %d %g", s, count, count > 0 && decode ? decode[count - 1] : 0.0);
}
EXPORT void OvpR_shading_set_buffer(void* r, int32_t s, const uint8_t* data, int32_t length) {
  Log("shading_set_buffer %d %d", s, length);
}
EXPORT void OvpR_draw_shading(void* r) { Log("draw_shading"); }
EXPORT void OvpR_pattern_set_tile_size(void* r, int32_t s, int32_t width, int32_t height) {
  Log("pattern_set_tile_size %d %d %d", s, width, height);
}
EXPORT void OvpR_pattern_set_tile_buffer(void* r, int32_t s, const uint8_t* buffer) {
  Log("pattern_set_tile_buffer %d %d", s, buffer != NULL);
}

EXPORT void OvpR_gState_init(void* r) {
  Log("gState_init");
  // Goes through InitState, so the fill rule and the stored path survive the reset.
  InitState(R(r));
}
EXPORT void OvpR_set_fill_rgba(void* r, double red, double green, double blue) {
  Log("set_fill_rgba %g %g %g", red, green, blue);
  // Alpha is untouched: it stays as set_fill_alpha or InitState left it.
  R(r)->fill[0] = red, R(r)->fill[1] = green, R(r)->fill[2] = blue;
}
EXPORT void OvpR_set_stroke_rgba(void* r, double red, double green, double blue) {
  Log("set_stroke_rgba %g %g %g", red, green, blue);
  R(r)->stroke[0] = red, R(r)->stroke[1] = green, R(r)->stroke[2] = blue;
}
EXPORT void OvpR_set_line_width(void* r, double width) {
  Log("set_line_width %g", width);
  R(r)->line_width = width;
}
EXPORT void OvpR_set_line_cap(void* r, int32_t cap) {
  Log("set_line_cap %d", cap);
  R(r)->cap = cap;
}
EXPORT void OvpR_set_line_join(void* r, int32_t join) {
  Log("set_line_join %d", join);
  R(r)->join = join;
}
EXPORT void OvpR_set_dash(void* r, const double* dashes, int32_t count, double phase) {
  // At most 16 lengths are logged and kept, the size of dash. The logged count is the one given,
  // so a count of 20 logs 20 but keeps 16 entries.
  char text[256] = "";
  size_t used = 0;
  for (int i = 0; i < count && i < 16 && dashes; ++i)
    used += (size_t)snprintf(text + used, sizeof text - used, " %g", dashes[i]);
  Log("set_dash %d%s %g", count, text, phase);
  R(r)->dash_count = 0;
  for (int i = 0; i < count && i < 16 && dashes; ++i) R(r)->dash[R(r)->dash_count++] = dashes[i];
  R(r)->phase = phase;
}
#ifndef FAKE_OVPR_MISSING
EXPORT void OvpR_set_miter_limit(void* r, double limit) {
  // When this function is not built, the miter limit stays at 10 from InitState.
  Log("set_miter_limit %g", limit);
  R(r)->miter = limit;
}
#endif
EXPORT void OvpR_set_fill_alpha(void* r, double alpha) {
  Log("set_fill_alpha %g", alpha);
  R(r)->fill[3] = alpha;
}
EXPORT void OvpR_set_stroke_alpha(void* r, double alpha) {
  Log("set_stroke_alpha %g", alpha);
  R(r)->stroke[3] = alpha;
}
EXPORT void OvpR_set_operator(void* r, int32_t op) {
  Log("set_operator %d", op);
  // The back end's number is stored as given; Operator maps it to a cairo operator at paint or
  // blend time.
  R(r)->op = op;
}
EXPORT void OvpR_set_fill_rule(void* r, int32_t rule) {
  Log("set_fill_rule %d", rule);
  // Any nonzero value selects even-odd at the next Replay.
  R(r)->rule = rule;
}
