// SPDX-License-Identifier: Apache-2.0
// The binding of the optional external renderer library: one entry point per
// export the engine calls, bound by name (C calling convention) when the
// library is loaded from an absolute path; a library that lacks any name is
// refused. Transparency groups and soft masks are drawn through the group
// entries; a record whose group entries are not all bound is not used for
// them.
//
// The renderer handle (r) is the first argument of every entry; a group made
// by OvpR_renderer_group_create is a renderer handle of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/ExternalRendererTarget.h"

class TSharedLibrary;
struct TExternalRendererTiles;

// The soft-mask transfer callback: output := the mask's transfer function of
// input; closure is the mask (a TSoftMaskGroup). Returns nonzero.
using TExternalRendererTransferCallback = int32_t (*)(void* closure, double input, double* output);
// The shading colour callback: the colour of the closure's pattern at the
// inputs, each channel 0 to 1. Returns 0.
using TExternalRendererColorCallback = int32_t (*)(void* closure, const double* inputs, int32_t count, double* red,
                                       double* green, double* blue);

#define VRN_OVPR_GROUP_ENTRIES(X)                                                                \
  X(OvpR_renderer_destroy, void, void* r)                                                        \
  X(OvpR_renderer_group_create, void*, void* r, int32_t transparent, int32_t knockout,           \
    int32_t isolated)                                                                            \
  X(OvpR_renderer_blend_group, void, void* group, double alpha, int32_t op)                      \
  X(OvpR_renderer_clear_surface, void, void* r, double red, double green, double blue,           \
    double alpha)                                                                                \
  X(OvpR_renderer_set_softmask, void, void* r, int32_t kind, TExternalRendererTransferCallback transfer,     \
    void* closure)                                                                               \
  X(OvpR_renderer_clear_softmask, void, void* r)                                                 \
  X(OvpR_renderer_has_softmask, int32_t, void* r)                                                \
  X(OvpR_has_clip, int32_t, void* r)                                                             \
  X(OvpR_intersect_clip, int32_t, void* r, double x1, double y1, double x2, double y2)           \
  X(OvpR_set_page_matrix, void, void* r, double a, double b, double c, double d, double e,       \
    double f)

// The rest of the library's exports; s is the for-stroke flag.
#define VRN_OVPR_DRAWING_ENTRIES(X)                                                              \
  X(OvpR_renderer_win32_create, void*, TExternalRendererTarget* dc)                                         \
  X(OvpR_renderer_create, void*, int32_t width, int32_t height)                                 \
  X(OvpR_renderer_draw_to_DC, void, void* r, TExternalRendererTarget* dc, int32_t x, int32_t y, int32_t bpp) \
  X(OvpR_renderer_draw_to_memory, void, void* r, uint8_t* buffer, int32_t width, int32_t height, \
    int32_t bpp)                                                                                 \
  X(OvpR_renderer_tile_create, void*, int32_t width, int32_t height)                            \
  X(OvpR_renderer_tile_copy_buffer, void, void* r, uint8_t* buffer)                             \
  X(OvpR_save, void, void* r)                                                                    \
  X(OvpR_restore, void, void* r)                                                                 \
  X(OvpR_set_matrix, void, void* r, double a, double b, double c, double d, double e, double f) \
  X(OvpR_set_clip, void, void* r)                                                                \
  X(OvpR_set_bin_clip, void, void* r)                                                            \
  X(OvpR_set_image_clip, void, void* r, const uint8_t* rows, int32_t width, int32_t height,     \
    int32_t stride, int32_t flag, int32_t value)                                                 \
  X(OvpR_set_text_clip, void, void* r)                                                           \
  X(OvpR_add_to_text_clip, void, void* r)                                                        \
  X(OvpR_clear_text_clip, void, void* r)                                                         \
  X(OvpR_new_path, void, void* r)                                                                \
  X(OvpR_clear_path, void, void* r)                                                              \
  X(OvpR_move_to, void, void* r, double x, double y)                                            \
  X(OvpR_line_to, void, void* r, double x, double y)                                            \
  X(OvpR_curve_to, void, void* r, double x1, double y1, double x2, double y2, double x3,        \
    double y3)                                                                                   \
  X(OvpR_rectangle, void, void* r, double x, double y, double width, double height)             \
  X(OvpR_close_path, void, void* r)                                                              \
  X(OvpR_fill_path, void, void* r)                                                               \
  X(OvpR_stroke_path, void, void* r)                                                             \
  X(OvpR_stroke_and_fill_path, void, void* r)                                                    \
  X(OvpR_draw_image, void, void* r, const uint8_t* rows, int32_t width, int32_t height,         \
    int32_t stride, int32_t format, int32_t flag, int32_t value1, int32_t value2)               \
  X(OvpR_draw_palette_image, void, void* r, const uint8_t* rows, int32_t width, int32_t height, \
    int32_t stride, int32_t format, const uint8_t* palette, int32_t paletteBytes,                \
    int32_t interpolate, int32_t keyLow, int32_t keyHigh)                                        \
  X(OvpR_shading_init, void, void* r, int32_t s, int32_t type)                                  \
  X(OvpR_shading_set_bBox, void, void* r, int32_t s, double x0, double y0, double x1,           \
    double y1, int32_t valid)                                                                    \
  X(OvpR_shading_set_background_color, void, void* r, int32_t s, double red, double green,      \
    double blue)                                                                                 \
  X(OvpR_shading_set_domain, void, void* r, int32_t s, double d0, double d1, double d2,         \
    double d3)                                                                                   \
  X(OvpR_shading_set_coords, void, void* r, int32_t s, double c0, double c1, double c2,         \
    double c3, double c4, double c5)                                                             \
  X(OvpR_shading_set_extend, void, void* r, int32_t s, int32_t start, int32_t end)              \
  X(OvpR_shading_set_matrix, void, void* r, int32_t s, double a, double b, double c, double d,  \
    double e, double f)                                                                          \
  X(OvpR_shading_set_shading_matrix, void, void* r, int32_t s, double a, double b, double c,    \
    double d, double e, double f)                                                                \
  X(OvpR_shading_set_function, void, void* r, int32_t s, TExternalRendererColorCallback color,             \
    void* closure)                                                                               \
  X(OvpR_shading_set_color_components, void, void* r, int32_t s, int32_t count)                 \
  X(OvpR_shading_set_bitsPerCoordinate, void, void* r, int32_t s, int32_t bits)                 \
  X(OvpR_shading_set_bitsPerComponent, void, void* r, int32_t s, int32_t bits)                  \
  X(OvpR_shading_set_bitsPerFlag, void, void* r, int32_t s, int32_t bits)                       \
  X(OvpR_shading_set_verticesPerRow, void, void* r, int32_t s, int32_t count)                   \
  X(OvpR_shading_set_decode, void, void* r, int32_t s, const double* decode, int32_t count)     \
  X(OvpR_shading_set_buffer, void, void* r, int32_t s, const uint8_t* data, int32_t length)     \
  X(OvpR_draw_shading, void, void* r)                                                            \
  X(OvpR_pattern_init, void, void* r, int32_t s, int32_t type)                                  \
  X(OvpR_pattern_set_matrix, void, void* r, int32_t s, double a, double b, double c, double d,  \
    double e, double f)                                                                          \
  X(OvpR_pattern_set_bBox, void, void* r, int32_t s, double x0, double y0, double x1,           \
    double y1, int32_t valid)                                                                    \
  X(OvpR_pattern_set_stepX, void, void* r, int32_t s, double step)                              \
  X(OvpR_pattern_set_stepY, void, void* r, int32_t s, double step)                              \
  X(OvpR_pattern_set_tilingType, void, void* r, int32_t s, int32_t type)                        \
  X(OvpR_pattern_set_paintType, void, void* r, int32_t s, int32_t type)                         \
  X(OvpR_pattern_set_tile_size, void, void* r, int32_t s, int32_t width, int32_t height)        \
  X(OvpR_pattern_set_tile_buffer, void, void* r, int32_t s, const uint8_t* buffer)              \
  X(OvpR_gState_init, void, void* r)                                                             \
  X(OvpR_set_fill_rgba, void, void* r, double red, double green, double blue)                   \
  X(OvpR_set_stroke_rgba, void, void* r, double red, double green, double blue)                 \
  X(OvpR_set_line_width, void, void* r, double width)                                           \
  X(OvpR_set_line_cap, void, void* r, int32_t cap)                                              \
  X(OvpR_set_line_join, void, void* r, int32_t join)                                            \
  X(OvpR_set_dash, void, void* r, const double* dashes, int32_t count, double phase)            \
  X(OvpR_set_miter_limit, void, void* r, double limit)                                          \
  X(OvpR_set_fill_alpha, void, void* r, double alpha)                                           \
  X(OvpR_set_stroke_alpha, void, void* r, double alpha)                                         \
  X(OvpR_set_operator, void, void* r, int32_t op)                                               \
  X(OvpR_set_fill_rule, void, void* r, int32_t rule)

class TExternalRenderer {
 public:
  TExternalRenderer();
  ~TExternalRenderer();  // frees the module
  TExternalRenderer(const TExternalRenderer&) = delete;
  TExternalRenderer& operator=(const TExternalRenderer&) = delete;

#define VRN_OVPR_MEMBER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  VRN_OVPR_GROUP_ENTRIES(VRN_OVPR_MEMBER)
  VRN_OVPR_DRAWING_ENTRIES(VRN_OVPR_MEMBER)
#undef VRN_OVPR_MEMBER

  // Loads the library at the absolute path (UTF-8) and binds all 75 names.
  // False, with nothing bound and nothing kept loaded, for an empty or
  // relative path, a file that does not load or a missing name.
  bool LoadLibrary(const std::string& path);

  // True when every entry above is bound.
  bool HasGroupEntries() const {
    bool all = true;
#define VRN_OVPR_BOUND(name, ...) all = all && name != nullptr;
    VRN_OVPR_GROUP_ENTRIES(VRN_OVPR_BOUND)
#undef VRN_OVPR_BOUND
    return all;
  }

  // PDF blend codes 1 to 15 keep their number as the library's operator;
  // Normal and anything else is 0.
  static int32_t BlendModeToOperator(int32_t blendMode) {
    return blendMode >= 1 && blendMode <= 15 ? blendMode : 0;
  }

 private:
  void Unbind();
  std::unique_ptr<TSharedLibrary> FModule;
};

// The colour callback handed to OvpR_shading_set_function with a
// TPattern as its closure.
int32_t ExternalRendererShadingColor(void* closure, const double* inputs, int32_t count, double* red, double* green,
                         double* blue);

// The transfer callback handed to OvpR_renderer_set_softmask with a
// TSoftMaskGroup as its closure.
int32_t ExternalRendererSoftMaskTransfer(void* closure, double input, double* output);
