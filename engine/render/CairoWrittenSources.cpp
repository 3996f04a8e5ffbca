// SPDX-License-Identifier: Apache-2.0
#include "render/CairoWrittenSources.h"

#include <cairo.h>

namespace {

// The heap copy of the shared pointer made by the second overload is deleted here, which drops its
// share when the output surface lets go of its user data.
void ReleaseKeptShared(void* kept) { delete static_cast<std::shared_ptr<cairo_surface_t>*>(kept); }

// The reference taken by the first overload goes to ReleaseWrittenSource, so references left on
// the source by a finished surface go with it.
void ReleaseKept(void* kept) { ReleaseWrittenSource(static_cast<cairo_surface_t*>(kept)); }

}  // namespace

bool KeepUntilOutputFinished(cairo_surface_t* output, cairo_surface_t* source) {
  if (!output || !source) return false;
  // The source is its own key: kept once however often it is drawn.
  if (cairo_surface_get_user_data(output, reinterpret_cast<const cairo_user_data_key_t*>(source))) return true;
  // The reference is taken before it is stored; if storing fails it is dropped again, leaving the
  // count as it was.
  cairo_surface_reference(source);
  if (cairo_surface_set_user_data(output, reinterpret_cast<const cairo_user_data_key_t*>(source), source,
                                  ReleaseKept) == CAIRO_STATUS_SUCCESS)
    return true;
  cairo_surface_destroy(source);
  return false;
}

bool KeepUntilOutputFinished(cairo_surface_t* output, const std::shared_ptr<cairo_surface_t>& source) {
  if (!output || !source) return false;
  const auto* key = reinterpret_cast<const cairo_user_data_key_t*>(source.get());
  if (cairo_surface_get_user_data(output, key)) return true;
  auto* kept = new std::shared_ptr<cairo_surface_t>(source);
  if (cairo_surface_set_user_data(output, key, kept, ReleaseKeptShared) == CAIRO_STATUS_SUCCESS) return true;
  delete kept;
  return false;
}

void ReleaseWrittenSource(cairo_surface_t* source) {
  if (!source) return;
  while (cairo_surface_get_reference_count(source) > 1) cairo_surface_destroy(source);
  cairo_surface_destroy(source);
}
