// SPDX-License-Identifier: Apache-2.0
#include "render/CairoBinding.h"

#include <cairo.h>

#include "platform/SharedLibrary.h"
#include "platform/Stream.h"

TCairoDLL::TCairoDLL() = default;
TCairoDLL::~TCairoDLL() = default;

bool TCairoDLL::Loaded() const { return FModule && FModule->Loaded(); }

void TCairoDLL::Unbind() {
#define VRN_CAIRO_CLEAR(name, ...) name = nullptr;
  VRN_CAIRO_GROUP_ENTRIES(VRN_CAIRO_CLEAR)
  VRN_CAIRO_DRAWING_ENTRIES(VRN_CAIRO_CLEAR)
#undef VRN_CAIRO_CLEAR
  FModule.reset();
}

bool TCairoDLL::LoadLibrary(const std::string& path) {
  Unbind();
  auto module = std::make_unique<TSharedLibrary>();
  if (!module->Open(path)) return false;
  bool all = true;
#define VRN_CAIRO_BIND(name, ...)                                            \
  name = reinterpret_cast<decltype(name)>(module->Symbol(#name));           \
  all = all && name != nullptr;
  VRN_CAIRO_GROUP_ENTRIES(VRN_CAIRO_BIND)
  VRN_CAIRO_DRAWING_ENTRIES(VRN_CAIRO_BIND)
#undef VRN_CAIRO_BIND
  FModule = std::move(module);
  // A library missing a name would be called through an empty entry later.
  if (!all || cairo_version() < kCairoMinimumVersion) {
    Unbind();
    return false;
  }
  return true;
}

void TCairoDLL::BindLinked() {
  Unbind();
  // cairo's own declarations take its enumerations where the entries take
  // int32_t and cairo_matrix_t where they take TCairoMatrix: the same
  // representations.
#define VRN_CAIRO_BIND_LINKED(name, ...) name = reinterpret_cast<decltype(name)>(&::name);
  VRN_CAIRO_GROUP_ENTRIES(VRN_CAIRO_BIND_LINKED)
  VRN_CAIRO_DRAWING_ENTRIES(VRN_CAIRO_BIND_LINKED)
#undef VRN_CAIRO_BIND_LINKED
}

int32_t CairoReadStream(void* closure, unsigned char* data, unsigned int length) {
  TStream* stream = static_cast<TStream*>(closure);
  if (!stream || !data) return kCairoStatusReadError;
  return stream->Read(data, length) == length ? kCairoStatusSuccess : kCairoStatusReadError;
}
