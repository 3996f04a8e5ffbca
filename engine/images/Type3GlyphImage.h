// SPDX-License-Identifier: Apache-2.0
// Inline images of Type 3 glyph procedures: decoded once per font and kept in
// the font's rasteriser, drawn at every use of the glyph.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "fonts/Type3Rasterizer.h"
#include "images/Functions.h"
#include "images/ImageDecoder.h"

class TPDFType3InlineImage final : public TPDFType3GlyphImage {
 public:
  TPDFImageDecoder Decoder;

  // Onto a canvas of the reduced glyph path: the decoded raster through the
  // three corners of the unit square.
  void Draw(TPDFGenericCanvas& Canvas, const TPDFMatrix& Matrix, uint32_t Color) override;
  int64_t GetDataSize() const override { return Decoder.GetDataSize(); }
};

// The reader that the reduced glyph path of the font uses: images with no
// resource dictionary, references resolved through the font's own resolver.
// The reader keeps a pointer to the font, which owns it.
TPDFType3ImageReader MakeType3ImageReader(TPDFType3Rasterizer& Font);
