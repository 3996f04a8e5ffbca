// SPDX-License-Identifier: Apache-2.0
#include "render/ExternalRendererBinding.h"

#include <cmath>

#include "platform/SharedLibrary.h"
#include "render/Pattern.h"

// Binds the external renderer library's exports to the function-pointer members and supplies the
// shading colour callback. LoadLibrary unbinds, opens the library, looks up every name in both
// entry lists and keeps the module only when all of them resolved. Unbind nulls every entry before
// it releases the module. ExternalRendererShadingColor evaluates the closure's pattern at the
// inputs and clamps each channel.
TExternalRenderer::TExternalRenderer() = default;
TExternalRenderer::~TExternalRenderer() = default;

void TExternalRenderer::Unbind() {
#define VRN_OVPR_CLEAR(name, ...) name = nullptr;
  VRN_OVPR_GROUP_ENTRIES(VRN_OVPR_CLEAR)
  VRN_OVPR_DRAWING_ENTRIES(VRN_OVPR_CLEAR)
#undef VRN_OVPR_CLEAR
  FModule.reset();
}

bool TExternalRenderer::LoadLibrary(const std::string& path) {
  // Unbinding first means a failed load leaves no entry from an earlier library still bound.
  Unbind();
  auto module = std::make_unique<TSharedLibrary>();
  if (!module->Open(path)) return false;
  bool all = true;
#define VRN_OVPR_BIND(name, ...)                                   \
  name = reinterpret_cast<decltype(name)>(module->Symbol(#name)); \
  all = all && name != nullptr;
  VRN_OVPR_GROUP_ENTRIES(VRN_OVPR_BIND)
  VRN_OVPR_DRAWING_ENTRIES(VRN_OVPR_BIND)
#undef VRN_OVPR_BIND
  // A library missing a name would be called through an empty entry later.
  if (!all) {
    Unbind();
    return false;
  }
  FModule = std::move(module);
  return true;
}

int32_t ExternalRendererShadingColor(void* closure, const double* inputs, int32_t count, double* red, double* green,
                         double* blue) {
  TPattern* pattern = static_cast<TPattern*>(closure);
  TPDFRGBValue rgb;
  // With no pattern, no inputs, or a count outside 1 to 32, the pattern is not evaluated and rgb
  // keeps its default value.
  if (pattern && inputs && count > 0 && count <= 32) {
    try {
      pattern->EvaluateColor(TPDFDoubleArray(inputs, inputs + count), rgb);
    } catch (...) {
      rgb = TPDFRGBValue{};  // a function that fails gives black
    }
  }
  // Each channel is clamped to 0..1, and a non-finite value becomes 0: 1.4 gives 1, -0.2 gives 0,
  // NaN gives 0.
  auto channel = [](double v) { return std::isfinite(v) ? std::fmin(std::fmax(v, 0.0), 1.0) : 0.0; };
  if (red) *red = channel(rgb.R);
  if (green) *green = channel(rgb.G);
  if (blue) *blue = channel(rgb.B);
  return 0;
}
