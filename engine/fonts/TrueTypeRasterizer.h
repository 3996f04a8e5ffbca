// SPDX-License-Identifier: Apache-2.0
// Glyph rasteriser for TrueType outlines: embedded TrueType programs, the
// built-in dingbats font and the TrueType data of installed fonts. A glyph key
// is resolved through the cmap subtables, the post names and the usual name
// and code conventions; the quadratic outline (simple or composite) is
// recorded once per key in 1000 units per em and replayed through the
// caller's matrix.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fonts/FontRasterizer.h"
#include "fonts/GlyphShapeCache.h"
#include "fonts/TrueTypeParser.h"
#include "platform/FontHost.h"

struct TPDFMatrix;

// Entry n is, for most n, the Unicode value of the CFF standard string n;
// -1 where there is none.
extern const std::array<int32_t, 256> StandardStringUnicodes;

// The Unicode value of a dingbat glyph name "a1" .. "a206"; 0 when the name
// is not one of them.
uint32_t DingbatNameToUnicode(std::string_view Name);

class TPDFTrueTypeRasterizer2 : public TPDFFontRasterizer {
public:
  // An installed font's data as TSystemFont::FontData gives it: Bytes,
  // which Holder keeps alive, and where they start in the font's collection
  // file (0 for a font that is no collection). No Holder: the font cannot be
  // read.
  struct TInstalledFontData {
    std::shared_ptr<const void> Holder;
    std::string_view Bytes;
    uint32_t CollectionOffset = 0;
  };
  // Finds an installed font's data; replaceable for tests.
  using TFontDataSource = std::function<TInstalledFontData(const TFont& Font)>;

  // The font descriptor flags it as symbolic (flag value 4).
  bool SymbolicFont = false;
  TPDFTrueTypeParser TableParser;
  // The installed font's data has a "CFF " table.
  bool SystemDataIsCFF = false;
  // The installed font is a Type 1 program (a .pfb or .pfa file).
  bool SystemDataIsType1 = false;
  // The installed font's data when it has a "CFF " table or is a Type 1
  // program, else empty.
  TInstalledFontData SystemFontData;
  // Set by the loader when "ZapfDingbats" falls back to the face "Symbol".
  bool DingbatsFont = false;
  TFontDataSource FontDataSource;

  TPDFTrueTypeRasterizer2();
  ~TPDFTrueTypeRasterizer2() override;

  // The installed font whose data LoadSystemFontData reads.
  TFont& HolderFont() { return FFontHolder; }
  void SetSymbolic(int32_t DescriptorFlags);
  // Gives the holder font's data to the parser, which reads it where it
  // lies (shared with every other reader of the font's file). A face that
  // cannot be read switches to "Arial"; data the parser cannot read leaves
  // it empty, and every glyph then draws nothing.
  void LoadSystemFontData();
  // Data that holds a Type 1 font program, segmented or plain.
  static bool IsType1Program(std::string_view Data);
  // Widths (1000 units per em) of the glyphs named by 256 keys; a key found
  // neither by name nor as DrawGlyph finds it gets 750 (codes 0 and 1 keep
  // theirs).
  void FillWidthsFromTrueType(const std::array<std::string, 256>& Keys, std::array<double, 256>& Widths);

  int32_t DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix,
                    const std::string& Key, bool Reserved) override;
  double GetGlyphScale() override { return 1.0; }

  // The glyph index a key resolves to, -1 when none.
  int32_t FindGlyphIndex(const std::string& Key) const;
  TProgramCopy CopyProgram() const override;
  bool ProgramGlyph(const std::string& Key, int32_t& Index, std::string& Name) override;
  // The outlines it keeps, for their count and bytes.
  const TGlyphShapeCache& KeptShapes() const { return FShapeCache; }

private:
  void OutlineKey(const std::string& Key, TPDFGenericShape& Shape) const;
  int32_t FirstGlyphForCode(int32_t Subtable, uint32_t Code) const;
  int32_t PostIndexOfUnicode(uint32_t Unicode) const;

  TFont FFontHolder;
  TGlyphShapeCache FShapeCache;
};
