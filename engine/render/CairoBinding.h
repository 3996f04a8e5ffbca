// SPDX-License-Identifier: Apache-2.0
// The binding of the optional cairo library that the painter's cairo back end
// draws through: one entry point per export the engine calls, bound by name
// when the library is loaded. The library is the caller's: it is loaded only
// from an absolute path, and one that lacks any of the names below, or is
// older than 1.10, is refused.
//
// Surfaces never cross between this library and the cairo the engine links
// for its own drawing: the back end hands the loaded library plain pixel
// memory and reads the pixels back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// cairo's own opaque types, as its header names them.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

class TSharedLibrary;
class TStream;

// cairo_matrix_t: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct TCairoMatrix {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};
using TCairoReadFunc = int32_t (*)(void* closure, unsigned char* data, unsigned int length);

// cairo's content kinds, formats, operators and other enumerations the
// engine names.
enum : int32_t {
  kCairoContentAlpha = 0x2000,
  kCairoContentColorAlpha = 0x3000,
  kCairoFormatARGB32 = 0,
  kCairoFormatRGB24 = 1,
  kCairoFormatA8 = 2,
  kCairoOperatorClear = 0,
  kCairoOperatorSource = 1,
  kCairoOperatorOver = 2,
  kCairoOperatorDestOut = 9,
  kCairoOperatorMultiply = 14,
  kCairoFillRuleWinding = 0,
  kCairoFillRuleEvenOdd = 1,
  kCairoExtendNone = 0,
  kCairoExtendRepeat = 1,
  kCairoExtendPad = 3,
  kCairoFilterNearest = 3,
  kCairoStatusSuccess = 0,
  kCairoStatusReadError = 10,
};
// Layers that groups draw into take the size of the surface they are made
// for; this many pixels square when that size is unknown.
constexpr int32_t kCairoLayerSize = 1000;
// cairo 1.10.0 as cairo_version() gives it.
constexpr int32_t kCairoMinimumVersion = 11000;

// The entries that transparency groups and their masks use.
#define VRN_CAIRO_GROUP_ENTRIES(X)                                                                 \
  X(cairo_create, cairo_t*, cairo_surface_t* target)                                               \
  X(cairo_destroy, void, cairo_t* cr)                                                              \
  X(cairo_surface_destroy, void, cairo_surface_t* surface)                                         \
  X(cairo_surface_create_similar, cairo_surface_t*, cairo_surface_t* other, int32_t content,       \
    int32_t width, int32_t height)                                                                 \
  X(cairo_set_source_rgba, void, cairo_t* cr, double red, double green, double blue, double alpha) \
  X(cairo_set_source_surface, void, cairo_t* cr, cairo_surface_t* surface, double x, double y)     \
  X(cairo_set_operator, void, cairo_t* cr, int32_t op)                                             \
  X(cairo_paint, void, cairo_t* cr)                                                                \
  X(cairo_mask_surface, void, cairo_t* cr, cairo_surface_t* surface, double x, double y)

// The rest of what the back end calls.
#define VRN_CAIRO_DRAWING_ENTRIES(X)                                                               \
  X(cairo_version, int32_t, void)                                                                  \
  X(cairo_image_surface_create_for_data, cairo_surface_t*, unsigned char* data, int32_t format,    \
    int32_t width, int32_t height, int32_t stride)                                                 \
  X(cairo_surface_flush, void, cairo_surface_t* surface)                                           \
  X(cairo_move_to, void, cairo_t* cr, double x, double y)                                          \
  X(cairo_line_to, void, cairo_t* cr, double x, double y)                                          \
  X(cairo_close_path, void, cairo_t* cr)                                                           \
  X(cairo_fill, void, cairo_t* cr)                                                                 \
  X(cairo_new_path, void, cairo_t* cr)                                                             \
  X(cairo_stroke, void, cairo_t* cr)                                                               \
  X(cairo_curve_to, void, cairo_t* cr, double x1, double y1, double x2, double y2, double x3,      \
    double y3)                                                                                     \
  X(cairo_set_line_width, void, cairo_t* cr, double width)                                         \
  X(cairo_set_line_cap, void, cairo_t* cr, int32_t cap)                                            \
  X(cairo_set_line_join, void, cairo_t* cr, int32_t join)                                          \
  X(cairo_set_dash, void, cairo_t* cr, const double* dashes, int32_t count, double offset)         \
  X(cairo_set_miter_limit, void, cairo_t* cr, double limit)                                        \
  X(cairo_image_surface_create_from_png_stream, cairo_surface_t*, TCairoReadFunc read,             \
    void* closure)                                                                                 \
  X(cairo_rectangle, void, cairo_t* cr, double x, double y, double width, double height)          \
  X(cairo_set_matrix, void, cairo_t* cr, const TCairoMatrix* matrix)                               \
  X(cairo_identity_matrix, void, cairo_t* cr)                                                      \
  X(cairo_transform, void, cairo_t* cr, const TCairoMatrix* matrix)                                \
  X(cairo_image_surface_get_width, int32_t, cairo_surface_t* surface)                              \
  X(cairo_image_surface_get_height, int32_t, cairo_surface_t* surface)                             \
  X(cairo_push_group, void, cairo_t* cr)                                                           \
  X(cairo_pop_group_to_source, void, cairo_t* cr)                                                  \
  X(cairo_paint_with_alpha, void, cairo_t* cr, double alpha)                                       \
  X(cairo_pattern_create_linear, cairo_pattern_t*, double x0, double y0, double x1, double y1)    \
  X(cairo_pattern_add_color_stop_rgba, void, cairo_pattern_t* pattern, double offset, double red, \
    double green, double blue, double alpha)                                                       \
  X(cairo_set_source, void, cairo_t* cr, cairo_pattern_t* source)                                  \
  X(cairo_pattern_set_matrix, void, cairo_pattern_t* pattern, const TCairoMatrix* matrix)          \
  X(cairo_pattern_set_extend, void, cairo_pattern_t* pattern, int32_t extend)                      \
  X(cairo_pattern_destroy, void, cairo_pattern_t* pattern)                                         \
  X(cairo_matrix_invert, int32_t, TCairoMatrix* matrix)                                            \
  X(cairo_save, void, cairo_t* cr)                                                                 \
  X(cairo_restore, void, cairo_t* cr)                                                              \
  X(cairo_fill_preserve, void, cairo_t* cr)                                                        \
  X(cairo_status, int32_t, cairo_t* cr)                                                            \
  X(cairo_clip, void, cairo_t* cr)                                                                 \
  X(cairo_clip_preserve, void, cairo_t* cr)                                                        \
  X(cairo_set_fill_rule, void, cairo_t* cr, int32_t rule)                                          \
  X(cairo_stroke_preserve, void, cairo_t* cr)                                                      \
  X(cairo_clip_extents, void, cairo_t* cr, double* x1, double* y1, double* x2, double* y2)         \
  X(cairo_reset_clip, void, cairo_t* cr)                                                           \
  X(cairo_surface_status, int32_t, cairo_surface_t* surface)                                       \
  X(cairo_get_source, cairo_pattern_t*, cairo_t* cr)                                               \
  X(cairo_pattern_set_filter, void, cairo_pattern_t* pattern, int32_t filter)                      \
  X(cairo_pattern_create_for_surface, cairo_pattern_t*, cairo_surface_t* surface)                  \
  X(cairo_mask, void, cairo_t* cr, cairo_pattern_t* pattern)                                       \
  X(cairo_surface_reference, cairo_surface_t*, cairo_surface_t* surface)                           \
  X(cairo_surface_set_user_data, int32_t, cairo_surface_t* surface, const void* key, void* data,   \
    void (*destroy)(void* data))

class TCairoDLL {
 public:
  TCairoDLL();
  ~TCairoDLL();  // frees the module
  TCairoDLL(const TCairoDLL&) = delete;
  TCairoDLL& operator=(const TCairoDLL&) = delete;

#define VRN_CAIRO_MEMBER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  VRN_CAIRO_GROUP_ENTRIES(VRN_CAIRO_MEMBER)
  VRN_CAIRO_DRAWING_ENTRIES(VRN_CAIRO_MEMBER)
#undef VRN_CAIRO_MEMBER

  // Loads the library at the absolute path (UTF-8) and binds every entry.
  // False, with nothing bound and nothing kept loaded, for an empty or
  // relative path, a file that does not load, a missing name or a cairo
  // older than 1.10.
  bool LoadLibrary(const std::string& path);
  // Binds every entry to the cairo the engine itself links, for drawing on
  // surfaces made by that cairo (the vector surfaces of crop areas). Always
  // succeeds; Loaded() stays false, as no module is held.
  void BindLinked();
  bool Loaded() const;
  bool Bound() const { return cairo_create != nullptr; }

  // True when every group entry is bound.
  bool HasGroupEntries() const {
    bool all = true;
#define VRN_CAIRO_BOUND(name, ...) all = all && name != nullptr;
    VRN_CAIRO_GROUP_ENTRIES(VRN_CAIRO_BOUND)
#undef VRN_CAIRO_BOUND
    return all;
  }

  // PDF blend codes 1 Multiply .. 15 Luminosity are cairo's operators 14 .. 28
  // in the same order; Normal and anything else is OVER.
  static int32_t BlendModeToOperator(int32_t blendMode) {
    return blendMode >= 1 && blendMode <= 15 ? kCairoOperatorMultiply - 1 + blendMode : kCairoOperatorOver;
  }

 private:
  void Unbind();
  std::unique_ptr<TSharedLibrary> FModule;
};

// The read callback handed to cairo's PNG reader with a TStream as closure:
// success when exactly length bytes were read, else a read error.
int32_t CairoReadStream(void* closure, unsigned char* data, unsigned int length);
