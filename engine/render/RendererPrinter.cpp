// SPDX-License-Identifier: Apache-2.0
// Printing in two passes: which paints the first pass sends straight to the
// printer.
#include "render/Renderer.h"

bool TPDFRenderer::PrintsDirectly(const TPDFGraphicsState& g, bool fill, bool stroke) {
  return (!fill || (g.FillAlpha >= 1 && !g.FillColorSpace.starts_with("Pattern"))) &&
         (!stroke || (g.StrokeAlpha >= 1 && !g.StrokeColorSpace.starts_with("Pattern"))) && g.BlendMode == 0 &&
         !g.SoftMaskActive;
}
