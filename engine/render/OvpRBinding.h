// The binding of the optional external renderer library: one entry point per
// export the engine calls, bound by name when the library is loaded (the
// back end that draws through the library fills the record). Transparency
// groups and soft masks are drawn through the entries listed here; a record
// whose entries are not all bound is not used for them.
//
// The renderer handle (r) is the first argument of every entry; a group made
// by OvpR_renderer_group_create is a renderer handle of its own.
#pragma once

#include <cstdint>

// The soft-mask transfer callback: output := the mask's transfer function of
// input; closure is the mask (a TVrnSoftmask). Returns nonzero.
using TOvpRTransferCallback = int32_t (*)(void* closure, double input, double* output);

#define VRN_OVPR_GROUP_ENTRIES(X)                                                                \
  X(OvpR_renderer_destroy, void, void* r)                                                        \
  X(OvpR_renderer_group_create, void*, void* r, int32_t transparent, int32_t knockout,           \
    int32_t isolated)                                                                            \
  X(OvpR_renderer_blend_group, void, void* group, double alpha, int32_t op)                      \
  X(OvpR_renderer_clear_surface, void, void* r, double red, double green, double blue,           \
    double alpha)                                                                                \
  X(OvpR_renderer_set_softmask, void, void* r, int32_t kind, TOvpRTransferCallback transfer,     \
    void* closure)                                                                               \
  X(OvpR_renderer_clear_softmask, void, void* r)                                                 \
  X(OvpR_renderer_has_softmask, int32_t, void* r)                                                \
  X(OvpR_has_clip, int32_t, void* r)                                                             \
  X(OvpR_intersect_clip, int32_t, void* r, double x1, double y1, double x2, double y2)           \
  X(OvpR_set_page_matrix, void, void* r, double a, double b, double c, double d, double e,       \
    double f)

class TOrvantaPDFLibraryOvpR {
 public:
#define VRN_OVPR_MEMBER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  VRN_OVPR_GROUP_ENTRIES(VRN_OVPR_MEMBER)
#undef VRN_OVPR_MEMBER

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
};

// The transfer callback handed to OvpR_renderer_set_softmask with a
// TVrnSoftmask as its closure.
int32_t OvpRSoftMaskTransfer(void* closure, double input, double* output);
