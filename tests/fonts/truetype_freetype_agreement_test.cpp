// SPDX-License-Identifier: Apache-2.0
// Every glyph drawn through the TrueType rasteriser must equal FreeType's
// unhinted outline of the same glyph, scaled to 1000 units per em.
#include "tests/fonts/freetype_agreement.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ftcompare;

TEST(TrueTypeAgreement, LiberationSansEveryGlyph) {
  const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  std::string data = ReadFile(path);
  if (data.empty())
    GTEST_SKIP() << "fonts-liberation2 is not installed";
  TPDFTrueTypeRasterizer2 r;
  r.TableParser.LoadFromString(data);
  FT_Library lib;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  ASSERT_EQ(FT_New_Face(lib, path, 0, &face), 0);
  TAgreement a = Compare(r, face);
  Report("Liberation Sans", a);
  EXPECT_EQ(a.Glyphs, face->num_glyphs);
  EXPECT_EQ(a.Agree, a.Glyphs) << "first differing glyph " << (a.Differ.empty() ? -1 : a.Differ[0]);
  EXPECT_GT(a.Composites, 100);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

TEST(TrueTypeAgreement, FaceOfCollectionThroughFontHost) {
  const char* path = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << "fonts-wqy-microhei is not installed";
  // The second face of the collection, read as installed-font data: the
  // table offsets count from the start of the collection file.
  TPDFTrueTypeRasterizer2 r;
  r.HolderFont().Name = "WenQuanYi Micro Hei Mono";
  r.LoadSystemFontData();
  ASSERT_GT(r.TableParser.CollectionOffset, 0);
  FT_Library lib;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  ASSERT_EQ(FT_New_Face(lib, path, 1, &face), 0);
  ASSERT_EQ(r.TableParser.GlyphCount(), face->num_glyphs);
  TAgreement a = Compare(r, face);
  Report("WenQuanYi Micro Hei Mono (face 1)", a);
  EXPECT_GT(a.Glyphs, 20000);
  EXPECT_EQ(a.Agree, a.Glyphs) << "first differing glyph " << (a.Differ.empty() ? -1 : a.Differ[0]);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
