// SPDX-License-Identifier: Apache-2.0
#include "fonts/PageFonts.h"

#include <memory>

TPDFPageFonts::TPDFPageFonts() {
  Render.LoadGlyphs = true;
  Text.LoadGlyphs = true;
}

TPDFPageFonts& PageFonts(TPDFPageTree& tree) {
  // Only this function fills the slot, so what it holds is ours.
  if (!tree.Cache) tree.Cache = std::make_unique<TPDFPageFonts>();
  return static_cast<TPDFPageFonts&>(*tree.Cache);
}
