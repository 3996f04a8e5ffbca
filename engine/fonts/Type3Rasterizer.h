// SPDX-License-Identifier: Apache-2.0
// Type 3 fonts: glyphs are content-stream procedures of the font's own
// (CharProcs), placed in text space through the font matrix. The renderer runs
// a procedure through its full interpreter (GetCharProc gives its text);
// DrawGlyph is the reduced path-only form for callers without one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/FontRasterizer.h"
#include "fonts/Matrix.h"

class TPDFDictionary;

// An image met in a glyph procedure, decoded once and drawn at every use of
// the glyph. The image layer makes them (the font engine sits below it).
class TPDFType3GlyphImage {
 public:
  virtual ~TPDFType3GlyphImage() = default;
  // Draws the image into the unit square of Matrix on the canvas; stencils
  // in Color (packed R + 256 G + 65536 B).
  virtual void Draw(TPDFGenericCanvas& Canvas, const TPDFMatrix& Matrix, uint32_t Color) = 0;
  // Bytes the decoded image holds, for the cache's budget.
  virtual int64_t GetDataSize() const = 0;
};

// Reads the inline image that starts at Position of Text (just after its
// BI) and moves Position past its EI; nullptr when there is none to draw.
// Position moves forward even then.
using TPDFType3ImageReader =
    std::function<std::unique_ptr<TPDFType3GlyphImage>(std::string_view Text, int64_t& Position)>;

class TPDFType3Rasterizer final : public TPDFFontRasterizer {
 public:
  // Glyph procedures kept per font; past these the rest are left out.
  static constexpr size_t kMaxProcedures = 65536;
  static constexpr size_t kMaxProcedureBytes = size_t(64) << 20;

  // Reads FontMatrix (identity when absent) and decodes every procedure of
  // CharProcs, between the load events for those reached by reference.
  void LoadFromDictionary(TPDFDictionary* Font);

  // The decoded procedure of the glyph named Key; false when there is none
  // or the font matrix cannot place glyphs.
  bool GetCharProc(const std::string& Key, std::string& Text) const;

  int32_t DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix,
                    const std::string& Key, bool Reserved) override;
  double GetGlyphScale() override { return 1.0; }

  // Decoded inline images of the glyphs, by glyph name and the position of
  // the image in the glyph's procedure (just after its BI). Past the budget
  // images are decoded at every use and not kept.
  static constexpr int64_t kImageCacheBytes = int64_t(64) << 20;
  struct TImageEntry {
    std::unique_ptr<TPDFType3GlyphImage> Image;
    int64_t EndPosition = 0;  // just after the image's EI
  };
  TImageEntry* FindImage(const std::string& Key, int64_t Position);
  // Keeps Image under Key and Position unless the budget is spent; the entry
  // kept, or nullptr when the image was refused (it is then dropped).
  TImageEntry* AddImage(const std::string& Key, int64_t Position,
                        std::unique_ptr<TPDFType3GlyphImage> Image, int64_t EndPosition);
  // Set by the renderer: how DrawGlyph reads inline images. Without it the
  // reduced path stops at the first image.
  TPDFType3ImageReader OnReadInlineImage;

  // The font dictionary: resource owner of the procedures.
  TPDFDictionary* FontDictionary = nullptr;
  // Glyph space to text space; when the file's matrix is not finite it stays
  // the usual thousandth so that advances remain finite.
  TPDFMatrix FontMatrix{0.001, 0, 0, 0.001, 0, 0};
  // The matrix is finite and invertible: only then are glyphs drawn.
  bool MatrixUsable = true;
  // Colour (packed R + 256 G + 65536 B) that DrawGlyph's fills take; the renderer sets it to
  // the fill colour before each string.
  uint32_t PaintColor = 0;

 private:
  // Sorted by name.
  std::vector<std::pair<std::string, std::string>> FProcedures;
  std::map<std::pair<std::string, int64_t>, TImageEntry> FImageCache;
  int64_t FImageCacheBytes = 0;
};
