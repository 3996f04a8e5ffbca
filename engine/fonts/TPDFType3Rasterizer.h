// Type 3 fonts: glyphs are content-stream procedures of the font's own
// (CharProcs), placed in text space through the font matrix. The renderer runs
// a procedure through its full interpreter (GetCharProc gives its text);
// DrawGlyph is the reduced path-only form for callers without one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fonts/OrvantaPDFLibraryFontRasterizer.h"
#include "fonts/PDFMatrix.h"

class TPDFDictionary;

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
};
