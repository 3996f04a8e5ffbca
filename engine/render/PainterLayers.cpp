// SPDX-License-Identifier: Apache-2.0
// The painter's layers for transparency groups on the two optional
// libraries: cairo layers (mode 4) and the external renderer's handle and
// page matrix (mode 5). The back ends that load the libraries attach their
// bindings here; every operation does nothing without a complete binding.
#include <cairo.h>

#include "render/CairoBinding.h"
#include "render/ExternalRendererBinding.h"
#include "render/Painter.h"
#include "render/CairoWrittenSources.h"
#include "render/SoftMask.h"

int32_t ExternalRendererSoftMaskTransfer(void* closure, double input, double* output) {
  const TSoftMaskGroup* mask = static_cast<const TSoftMaskGroup*>(closure);
  if (output) *output = mask ? mask->ApplyTransfer({input}) : input;
  return 1;
}

void TPagePainter::AttachCairo(std::unique_ptr<TCairoDLL> binding, cairo_surface_t* surface,
                               cairo_t* context) {
  FCairo = std::move(binding);
  FCairoSurface = FCairoStartSurface = surface;
  FCairoContext = FCairoStartContext = context;
}

void TPagePainter::AttachExternalRenderer(std::unique_ptr<TExternalRenderer> binding, void* renderer) {
  FExternalRenderer = std::move(binding);
  FExternalRendererHandle = renderer;
}

void TPagePainter::ReleaseLayerLibraries() {
  if (FCairo) {
    if (FCairoStartContext && FCairo->cairo_destroy) FCairo->cairo_destroy(FCairoStartContext);
    if (FCairoStartSurface && FCairo->cairo_surface_destroy) FCairo->cairo_surface_destroy(FCairoStartSurface);
  }
  FCairoSurface = FCairoStartSurface = FCairoOutputSurface = nullptr;
  FCairoContext = FCairoStartContext = nullptr;
  FCairo.reset();
  if (FExternalRenderer && FExternalRendererHandle && FExternalRenderer->OvpR_renderer_destroy) FExternalRenderer->OvpR_renderer_destroy(FExternalRendererHandle);
  FExternalRendererHandle = nullptr;
  FExternalRenderer.reset();
}

void TPagePainter::SetPageMatrixExternalRenderer(const TPDFMatrix& m) {
  if (FMode != kPainterExternalRenderer || !FExternalRenderer || !FExternalRenderer->OvpR_set_page_matrix) return;
  FExternalRenderer->OvpR_set_page_matrix(FExternalRendererHandle, m.a, m.b, m.c, m.d, m.e, m.f);
}

void TPagePainter::BeginCairoGroup(cairo_surface_t*& savedSurface, cairo_surface_t*& newSurface,
                                   cairo_t*& savedContext, cairo_t*& newContext, bool alphaOnly) {
  savedSurface = FCairoSurface;
  savedContext = FCairoContext;
  newSurface = nullptr;
  newContext = nullptr;
  if (FMode != kPainterCairo || !FCairo || !FCairo->HasGroupEntries() || !FCairoSurface) return;
  const TCairoDLL& c = *FCairo;
  // As large as the surface it is drawn onto, so that a page larger than
  // a fixed layer keeps its groups whole.
  int32_t width = c.cairo_image_surface_get_width ? c.cairo_image_surface_get_width(FCairoSurface) : 0;
  int32_t height = c.cairo_image_surface_get_height ? c.cairo_image_surface_get_height(FCairoSurface) : 0;
  if (width <= 0 || height <= 0) width = height = kCairoLayerSize;
  newSurface = c.cairo_surface_create_similar(FCairoSurface,
                                              alphaOnly ? kCairoContentAlpha : kCairoContentColorAlpha,
                                              width, height);
  newContext = newSurface ? c.cairo_create(newSurface) : nullptr;
  FCairoSurface = newSurface;
  FCairoContext = newContext;
}

void TPagePainter::SetCairoTarget(cairo_surface_t* surface, cairo_t* context) {
  FCairoSurface = surface;
  FCairoContext = context;
}

bool TPagePainter::KeepCairoSourceUntilFinished(cairo_surface_t* source) {
  // A bitmap target draws its sources at once.
  if (!FCairo || FCairoTarget || !FCairoOutputSurface) return false;
  return KeepUntilOutputFinished(FCairoOutputSurface, source);
}

void TPagePainter::RenewCairoMask() {
  if (!FCairo || !FCairoMaskSurface || !FCairoMaskContext) return;
  const TCairoDLL& c = *FCairo;
  if (FCairoTarget || !FCairoOutputSurface) {
    // A bitmap has read the mask already.
    c.cairo_set_source_rgba(FCairoMaskContext, 0, 0, 0, 0);
    c.cairo_set_operator(FCairoMaskContext, kCairoOperatorSource);
    c.cairo_paint(FCairoMaskContext);
    return;
  }
  // A vector surface reads the mask when it is written: drawing on into
  // it would make cairo copy what it had (and its SVG writer loses such
  // copies). A new layer the size of the old one.
  int32_t width = c.cairo_image_surface_get_width ? c.cairo_image_surface_get_width(FCairoMaskSurface) : 0;
  int32_t height = c.cairo_image_surface_get_height ? c.cairo_image_surface_get_height(FCairoMaskSurface) : 0;
  if (width <= 0 || height <= 0) width = height = kCairoLayerSize;
  cairo_surface_t* surface = c.cairo_surface_create_similar(FCairoMaskSurface, kCairoContentAlpha, width, height);
  cairo_t* context = surface ? c.cairo_create(surface) : nullptr;
  if (!context || c.cairo_status(context) != kCairoStatusSuccess) {
    if (context) c.cairo_destroy(context);
    if (surface) c.cairo_surface_destroy(surface);
    return;
  }
  DestroyCairoPair(FCairoMaskSurface, FCairoMaskContext);
  FCairoMaskSurface = surface;
  FCairoMaskContext = context;
}

void TPagePainter::DestroyCairoPair(cairo_surface_t* surface, cairo_t* context) {
  if (!FCairo || !FCairo->HasGroupEntries()) return;
  if (context) FCairo->cairo_destroy(context);
  KeepCairoSourceUntilFinished(surface);
  if (surface) FCairo->cairo_surface_destroy(surface);
}

void TPagePainter::BeginCairoMask(cairo_surface_t* maskSurface, cairo_surface_t* groupSurface,
                                  cairo_t* maskContext, cairo_t* backdropContext, bool whiteBackdrop) {
  if (!FCairo || !FCairo->HasGroupEntries()) return;
  const TCairoDLL& c = *FCairo;
  // A group inside another knockout group has its own mask; the outer one's
  // comes back at its end.
  FCairoMaskStack.push_back(
      {FCairoMaskActive, FCairoGroupSurface, FCairoBackdropContext, FCairoMaskSurface, FCairoMaskContext});
  FCairoMaskActive = true;
  if (backdropContext) {
    if (whiteBackdrop) c.cairo_set_source_rgba(backdropContext, 1, 1, 1, 1);
    else c.cairo_set_source_surface(backdropContext, FCairoSurface, 0, 0);
    c.cairo_paint(backdropContext);
  }
  FCairoGroupSurface = groupSurface;
  FCairoBackdropContext = backdropContext;
  FCairoMaskSurface = maskSurface;
  FCairoMaskContext = maskContext;
  if (maskContext) {
    c.cairo_set_source_rgba(maskContext, 0, 0, 0, 0);
    c.cairo_set_operator(maskContext, kCairoOperatorSource);
    c.cairo_paint(maskContext);
  }
}

void TPagePainter::EndCairoMask(cairo_surface_t* surface, cairo_t* context) {
  TCairoMaskState outer{false, nullptr, nullptr, nullptr, nullptr};
  if (!FCairoMaskStack.empty()) {
    outer = FCairoMaskStack.back();
    FCairoMaskStack.pop_back();
  }
  FCairoMaskActive = outer.Active;
  FCairoGroupSurface = outer.GroupSurface;
  FCairoBackdropContext = outer.BackdropContext;
  FCairoMaskSurface = outer.MaskSurface;
  FCairoMaskContext = outer.MaskContext;
  SetCairoTarget(surface, context);
}

void TPagePainter::BeginCairoKnockoutLayer() {
  if (!FCairo || !FCairoContext || !FCairoOutputSurface || !FCairo->cairo_push_group) return;
  FCairo->cairo_push_group(FCairoContext);
  FCairo->cairo_set_operator(FCairoContext, kCairoOperatorOver);
  FCairoKnockoutLayers.push_back(false);
}

void TPagePainter::EndCairoKnockoutLayer() {
  if (FCairoKnockoutLayers.empty()) return;
  FCairoKnockoutLayers.pop_back();
  const TCairoDLL& c = *FCairo;
  cairo_t* cr = FCairoContext;
  c.cairo_pop_group_to_source(cr);
  // The surface writes the layer when it is finished.
  cairo_surface_t* layer = nullptr;
  if (cairo_pattern_get_surface(c.cairo_get_source(cr), &layer) == CAIRO_STATUS_SUCCESS)
    KeepCairoSourceUntilFinished(layer);
  c.cairo_save(cr);
  c.cairo_identity_matrix(cr);
  // The group is one drawing of a knockout group around it: what that group
  // drew before goes where this one reaches.
  if (CairoKnockoutLayerPainted()) {
    c.cairo_set_operator(cr, kCairoOperatorDestOut);
    c.cairo_paint(cr);
  }
  MarkCairoKnockoutLayerPainted();
  c.cairo_set_operator(cr, kCairoOperatorOver);
  c.cairo_paint(cr);
  c.cairo_restore(cr);
  c.cairo_set_source_rgba(cr, 0, 0, 0, 1);
}

void TPagePainter::CompositeCairoMask(cairo_surface_t* maskSurface, cairo_surface_t* sourceSurface) {
  if (!FCairo || !FCairo->HasGroupEntries() || !FCairoContext) return;
  const TCairoDLL& c = *FCairo;
  c.cairo_set_source_rgba(FCairoContext, 1, 1, 1, 1);
  c.cairo_mask_surface(FCairoContext, maskSurface, 0, 0);
  c.cairo_set_source_surface(FCairoContext, sourceSurface, 0, 0);
  c.cairo_mask_surface(FCairoContext, maskSurface, 0, 0);
}
