// The binding of the optional cairo library that the painter's cairo back end
// draws through: one entry point per export the engine calls, bound by name
// when the library is loaded (the back end fills the record). The painter's
// layer operations (transparency groups and their masks) use the entries
// listed here.
#pragma once

#include <cstdint>

// cairo's own opaque types, as its header names them.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// cairo's content kinds and the operators the engine names.
enum : int32_t {
  kCairoContentAlpha = 0x2000,
  kCairoContentColorAlpha = 0x3000,
  kCairoOperatorSource = 1,
  kCairoOperatorOver = 2,
};
// The layers that groups draw into are this many units square.
constexpr int32_t kCairoLayerSize = 1000;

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

class TCairoDLL {
 public:
#define VRN_CAIRO_MEMBER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  VRN_CAIRO_GROUP_ENTRIES(VRN_CAIRO_MEMBER)
#undef VRN_CAIRO_MEMBER

  // True when every entry above is bound.
  bool HasGroupEntries() const {
    bool all = true;
#define VRN_CAIRO_BOUND(name, ...) all = all && name != nullptr;
    VRN_CAIRO_GROUP_ENTRIES(VRN_CAIRO_BOUND)
#undef VRN_CAIRO_BOUND
    return all;
  }
};
