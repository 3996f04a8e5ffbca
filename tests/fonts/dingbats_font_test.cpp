// SPDX-License-Identifier: Apache-2.0
// The built-in dingbats font: it parses, and every way a ZapfDingbats code
// reaches the TrueType rasteriser (the StandardEncoding name of a font without
// an /Encoding, a dingbat name "aN" from /Differences, a "U+" or "uni" key from
// the Unicode table) finds the glyph of that code, with an outline and the
// width the metrics give.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/Encoding.h"
#include "fonts/Matrix.h"
#include "fonts/TrueTypeRasterizer.h"
#include "tests/fonts/path_capture.h"

namespace {

void LoadDingbats(TPDFTrueTypeRasterizer2& r) {
  std::string data;
  LoadDingbatsFontData(data);
  ASSERT_GT(data.size(), 10000u);
  r.TableParser.LoadFromString(data);
  ASSERT_GT(r.TableParser.GlyphCount(), 200);
}

std::string Hex4(unsigned u) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", u);
  return buf;
}

// Codes of the ZapfDingbats encoding that show a glyph (the space aside).
bool IsDingbatCode(int code) {
  return (code >= 33 && code <= 126) || (code >= 128 && code <= 141) || (code >= 161 && code <= 254 && code != 240);
}

}  // namespace

TEST(DingbatsFont, EveryCodeFoundByEachKeyWithOutlineAndWidth) {
  TPDFTrueTypeRasterizer2 r;
  LoadDingbats(r);
  TGlyphNameArray standard;
  BuildStandardEncoding(kStandardEncoding, standard);
  const auto& unicode = ZapfDingbatsToUnicode();
  int checked = 0;
  for (int code = 32; code <= 254; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    if (!IsDingbatCode(code) && code != 32) continue;
    ASSERT_NE(unicode[code], 0);
    const int32_t g = r.FindGlyphIndex("U+" + Hex4(unicode[code]));
    ASSERT_GT(g, 0);
    EXPECT_EQ(r.FindGlyphIndex("uni" + Hex4(unicode[code])), g);
    // The width of the glyph is the metric width of the code.
    TGlyphNameArray byCode;
    TGlyphWidthArray widths{};
    GetStandardFontWidths(14, byCode, widths);
    EXPECT_EQ(r.TableParser.GetGlyphWidth(g), widths[code]);
    if (!standard[code].empty() && standard[code] != ".notdef") {
      EXPECT_EQ(r.FindGlyphIndex(standard[code]), g) << standard[code];
    }
    if (code == 32) continue;
    // The names of the glyphs are the dingbat names: "aN" finds the same glyph.
    std::string name;
    for (int n = 1; n <= 206 && name.empty(); ++n)
      if (DingbatNameToUnicode("a" + std::to_string(n)) == unicode[code]) name = "a" + std::to_string(n);
    // The rasteriser's name table leaves a159 (code 211) out; the font's own
    // glyph names still find it.
    if (name.empty() && code == 211) name = "a159";
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(r.FindGlyphIndex(name), g);
    EXPECT_EQ(r.TableParser.FindGlyphByName(name), g);
    TPathCapture canvas;
    double x = 0, y = 0;
    EXPECT_EQ(r.DrawGlyph(x, y, &canvas, TPDFMatrix{1, 0, 0, 1, 0, 0}, name, false), 1);
    EXPECT_GT(canvas.Ops.size(), 3u);
    ++checked;
  }
  EXPECT_EQ(checked, 201);
}

TEST(DingbatsFont, KeysOutsideTheRepertoireFindNothing) {
  TPDFTrueTypeRasterizer2 r;
  LoadDingbats(r);
  for (const char* key : {"a80", "a113", "a0", "a207", "uni4E00", "Euro", "", ".notdef"})
    EXPECT_LT(r.FindGlyphIndex(key), 0) << key;
}

// Symbol without a program is drawn by "U+" keys through the face that stands
// in for "Symbol": it must be one whose outlines the TrueType rasteriser
// reads, with the Greek and mathematical characters of the Symbol set.
TEST(SymbolStandIn, GreekAndMathematicalKeysFindOutlines) {
  TPDFTrueTypeRasterizer2 r;
  r.HolderFont().Name = "Symbol";
  r.LoadSystemFontData();
  if (r.TableParser.GlyphCount() < 1) GTEST_SKIP() << "no stand-in for Symbol installed (fonts-dejavu-core)";
  EXPECT_FALSE(r.SystemDataIsCFF);
  for (const char* key : {"U+03B1", "U+03A9", "U+2211", "U+221E", "U+2192", "U+2660"}) {
    TPathCapture canvas;
    double x = 0, y = 0;
    r.DrawGlyph(x, y, &canvas, TPDFMatrix{1, 0, 0, 1, 0, 0}, key, false);
    EXPECT_GT(canvas.Ops.size(), 3u) << key;
  }
}
