// SPDX-License-Identifier: Apache-2.0
#include "fonts/FontHostRasterizer.h"
#include "tests/fonts/path_capture.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>

// The expected sizes fall as the resolution rises, with 96 × 750 and 120 × 600 both giving 72000;
// a resolution of 0 is expected to give the same 750 as 96.
TEST(SimpleTrueTypeRasterizer, OutlineFontSizeAndKeys) {
  EXPECT_EQ(TPDFSimpleTrueTypeRasterizer::OutlineFontSize(96), 750);
  EXPECT_EQ(TPDFSimpleTrueTypeRasterizer::OutlineFontSize(120), 600);
  EXPECT_EQ(TPDFSimpleTrueTypeRasterizer::OutlineFontSize(0), 750);
  // The number after "GID:" is read in decimal and used as the character itself, since 26085 is
  // 0x65E5; "U+" and "uni" take hex, a lone character gives its own code, "a20" is expected to
  // give 0x2714, and a number that can't be read or a name that isn't known gives 0.
  struct Case {
    const char* key;
    uint32_t code;
  } cases[] = {{"GID:26085", 0x65E5}, {"CID:65", 65}, {"CID:x", 0}, {"U+0041", 0x41},
               {"A", 0x41},           {"uni65E5", 0x65E5}, {"a20", 0x2714}, {"nosuchname", 0}};
  // Streaming the key names the failing case in the test output.
  for (const auto& c : cases)
    EXPECT_EQ(TPDFSimpleTrueTypeRasterizer::KeyToCharacter(c.key), c.code) << c.key;
}

TEST(SimpleTrueTypeRasterizer, QuadraticRecordsBecomeCubicPieces) {
  // A polygon from (0, 0) with a quadratic record of three points: two
  // cubic pieces, the first ending halfway between the first two points.
  TGlyphOutline o;
  TOutlinePolygon poly;
  poly.Start = {0, 0};
  poly.Curves.push_back({TT_PRIM_QSPLINE, {{0, 90}, {60, 90}, {60, 0}}});
  poly.Curves.push_back({TT_PRIM_LINE, {{30, -10}}});
  o.Polygons.push_back(poly);
  // The second piece runs from the implied point (30, 90) with control (60, 90) to (60, 0), so its
  // first cubic control is 30 + 2/3 × 30 = 50 on X, which matches the 50 checked below.
  TTTFToVectorConverter conv;
  conv.AddOutline(o);
  // One polygon gives one contour, and std::get throws on a part of the wrong kind, so the checks
  // below also fix the order as spline, spline, line.
  ASSERT_EQ(conv.Contours.ContourParts.size(), 1u);
  const auto& parts = conv.Contours.ContourParts[0];
  ASSERT_EQ(parts.size(), 3u);
  const auto& s0 = std::get<TFontSpline>(parts[0]);
  EXPECT_DOUBLE_EQ(s0.SplineEnd.X, 30);
  EXPECT_DOUBLE_EQ(s0.SplineEnd.Y, 90);
  EXPECT_DOUBLE_EQ(s0.Control1.Y, 60);  // (2 * 90 + 0) / 3
  EXPECT_DOUBLE_EQ(s0.Control2.X, 10);  // (2 * 0 + 30) / 3
  const auto& s1 = std::get<TFontSpline>(parts[1]);
  EXPECT_DOUBLE_EQ(s1.Control1.X, 50);  // (2 * 60 + 30) / 3
  EXPECT_DOUBLE_EQ(s1.SplineEnd.X, 60);
  EXPECT_DOUBLE_EQ(s1.SplineEnd.Y, 0);
  EXPECT_DOUBLE_EQ(std::get<TFontLine>(parts[2]).LineEnd.Y, -10);
}

TEST(SimpleTrueTypeRasterizer, DrawsCharacterOfSubstituteFace) {
  const char* ipa = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
  // The outline below is compared with this file, so the test relies on the rasterizer drawing "MS
  // Mincho" in Shift-JIS from IPA Mincho.
  if (!std::filesystem::exists(ipa))
    GTEST_SKIP() << "fonts-ipafont-mincho is not installed";
  TPDFSimpleTrueTypeRasterizer r;
  r.HolderFont().Name = "MS Mincho";
  r.HolderFont().Charset = SHIFTJIS_CHARSET;
  TPathCapture cap;
  double x = 0, y = 0;
  // DrawGlyph returns 1 when it draws an outline for the key; "GID:26085" resolves to U+65E5, as
  // in the key test above.
  ASSERT_EQ(r.DrawGlyph(x, y, &cap, TPDFMatrix::Identity(), "GID:26085", false), 1);
  // The outline of U+65E5 in IPA Mincho, in thousandths of an em: as many
  // contours, each starting at an on-curve point of FreeType's outline.
  FT_Library lib;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  ASSERT_EQ(FT_New_Face(lib, ipa, 0, &face), 0);
  ASSERT_EQ(FT_Load_Char(face, 0x65E5, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
  const FT_Outline& o = face->glyph->outline;
  std::string kinds = cap.Kinds();
  // Each contour is expected to open with one move and end with one close, so both counts equal
  // FreeType's contour count.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 'M'), o.n_contours);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 'Z'), o.n_contours);
  EXPECT_EQ(kinds.find_first_of("BFSQ"), std::string::npos);  // no painting, no quadratics
  double s = 1000.0 / face->units_per_EM;
  EXPECT_NEAR(cap.Ops[0].P[0], o.points[0].x * s, 1e-3);
  EXPECT_NEAR(cap.Ops[0].P[1], o.points[0].y * s, 1e-3);
  // Placed at the origin and through the matrix.
  TPathCapture moved;
  x = 500;
  // The pen offset is added before the matrix is applied: a captured X of 100 becomes (100 + 500)
  // × 0.01 + 3 = 9.
  r.DrawGlyph(x, y, &moved, TPDFMatrix{0.01, 0, 0, 0.01, 3, 4}, "GID:26085", false);
  EXPECT_NEAR(moved.Ops[0].P[0], (cap.Ops[0].P[0] + 500) * 0.01 + 3, 1e-9);
  EXPECT_NEAR(moved.Ops[0].P[1], cap.Ops[0].P[1] * 0.01 + 4, 1e-9);
  // Drawing does not advance the pen, so x keeps the 500 set above.
  EXPECT_EQ(x, 500);
  // No character, no outline.
  TPathCapture none;
  // "GID:0" gives character 0, so DrawGlyph returns 0 and emits no operations.
  EXPECT_EQ(r.DrawGlyph(x, y, &none, TPDFMatrix::Identity(), "GID:0", false), 0);
  EXPECT_TRUE(none.Ops.empty());
  // The face is released before the library that owns it.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
