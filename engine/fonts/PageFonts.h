// SPDX-License-Identifier: Apache-2.0
// The font caches that page output and page text keep per document view.
#pragma once

#include "core/PageTree.h"
#include "fonts/FontCollection.h"

// The font caches of one document view: one for page output and printing, one
// for page text. Both may install substitute fonts.
class TPDFPageFonts final : public TPDFPageTreeCache {
 public:
  TPDFPageFonts();
  TPDFFontCollection Render;
  TPDFFontCollection Text;
};

// The tree's font caches, made on first use; they go with the tree.
TPDFPageFonts& PageFonts(TPDFPageTree& tree);
