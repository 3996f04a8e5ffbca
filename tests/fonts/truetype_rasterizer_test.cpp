// SPDX-License-Identifier: Apache-2.0
#include "fonts/TrueTypeRasterizer.h"
#include "tests/fonts/path_capture.h"
#include "tests/fonts/sfnt_builder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sfnt;

namespace {

std::string Square(int x0 = 0) {
  return SimpleGlyph({{{x0, 0, true}, {x0 + 100, 0, true}, {x0 + 100, 100, true}, {x0, 100, true}}});
}

std::string Composite(std::vector<std::string> components) {
  Bytes b;
  b.s16(-1).s16(0).s16(0).s16(0).s16(0);
  for (size_t i = 0; i < components.size(); ++i) {
    Bytes c;
    c.str(components[i]);
    // set "more components" on all but the last
    if (i + 1 < components.size()) c.s[1] = static_cast<char>(c.s[1] | 32);
    b.str(c.s);
  }
  return b.s;
}

std::string Component(uint16_t flags, uint16_t glyph, int16_t a1, int16_t a2) {
  return Bytes().u16(flags | 1).u16(glyph).s16(a1).s16(a2).s;
}

// A font of the given glyphs with 1000 units per em and the cmap subtables.
std::string Font(const std::vector<std::string>& glyphs, const std::string& cmap = "", uint16_t upem = 1000) {
  auto [glyf, loca] = GlyfLoca(glyphs);
  std::map<std::string, std::string> t{{"head", Head(upem, 1)},
                                       {"maxp", Maxp(static_cast<uint16_t>(glyphs.size()))},
                                       {"loca", loca},
                                       {"glyf", glyf}};
  if (!cmap.empty()) t["cmap"] = cmap;
  return Build(t);
}

std::string Draw(TPDFTrueTypeRasterizer2& r, const std::string& key, TPathCapture& cap, double x = 0,
                 const TPDFMatrix& m = TPDFMatrix::Identity()) {
  double y = 0;
  cap.Ops.clear();
  EXPECT_EQ(r.DrawGlyph(x, y, &cap, m, key, false), 1) << key;
  return cap.Kinds();
}

}  // namespace

TEST(TrueTypeRasterizer, SimpleContours) {
  std::string quad = SimpleGlyph({{{0, 0, true}, {0, 100, false}, {100, 100, false}, {100, 0, true}}});
  std::string offStart = SimpleGlyph({{{50, 100, false}, {100, 0, true}, {0, 0, true}}});
  std::string allOff = SimpleGlyph({{{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}}});
  TPDFTrueTypeRasterizer2 r;
  r.TableParser.LoadFromString(Font({Square(), quad, offStart, allOff}, "", 2000));
  TPathCapture cap;
  // Four on-curve points: move, three lines, close (scaled by 1000/2000).
  EXPECT_EQ(Draw(r, "GID:0", cap), "MLLLZ");
  EXPECT_EQ(cap.Ops[2].P, (std::vector<double>{50, 50}));
  // on, off, off, on: a curve to the midpoint of the off points, then one to the end.
  EXPECT_EQ(Draw(r, "GID:1", cap), "MQQZ");
  EXPECT_EQ(cap.Ops[1].P, (std::vector<double>{0, 50, 25, 50}));
  EXPECT_EQ(cap.Ops[2].P, (std::vector<double>{50, 50, 50, 0}));
  // First point off the curve: the contour starts at its last point.
  EXPECT_EQ(Draw(r, "GID:2", cap), "MQLZ");
  EXPECT_EQ(cap.Ops[0].P, (std::vector<double>{0, 0}));
  EXPECT_EQ(cap.Ops[1].P, (std::vector<double>{25, 50, 50, 0}));
  // Only off-curve points: it starts between the last and the first.
  EXPECT_EQ(Draw(r, "GID:3", cap), "MQQQQZ");
  EXPECT_EQ(cap.Ops[0].P, (std::vector<double>{0, 25}));
  EXPECT_EQ(cap.Ops[4].P, (std::vector<double>{0, 50, 0, 25}));
  // The origin and the matrix place the outline: T(X, Y) x Matrix.
  Draw(r, "GID:0", cap, 10, TPDFMatrix{2, 0, 0, 2, 1, 1});
  EXPECT_EQ(cap.Ops[0].P, (std::vector<double>{21, 1}));
}

TEST(TrueTypeRasterizer, CompositeGlyphs) {
  std::string scaled = Bytes().u16(2 | 8).u16(0).u8(0).u8(0).f2dot14(0.5).s;
  std::string twoByTwo = Bytes().u16(1 | 2 | 128).u16(0).s16(0).s16(0).f2dot14(0).f2dot14(1).f2dot14(-1).f2dot14(0).s;
  std::string pointMatched = Bytes().u16(0).u16(0).u8(3).u8(4).s;  // arguments are point numbers
  TPDFTrueTypeRasterizer2 r;
  r.TableParser.LoadFromString(Font({Square(), Composite({Component(2, 0, 100, 0)}), Composite({scaled}),
                                     Composite({twoByTwo}), Composite({Component(2, 1, 0, 50), pointMatched})}));
  TPathCapture cap;
  EXPECT_EQ(Draw(r, "GID:1", cap), "MLLLZ");
  EXPECT_EQ(cap.Ops[0].P, (std::vector<double>{100, 0}));
  EXPECT_EQ(cap.Ops[2].P, (std::vector<double>{200, 100}));
  Draw(r, "GID:2", cap);
  EXPECT_EQ(cap.Ops[2].P, (std::vector<double>{50, 50}));
  Draw(r, "GID:3", cap);  // rotation by 90 degrees: (x, y) -> (-y, x)
  EXPECT_EQ(cap.Ops[1].P, (std::vector<double>{0, 100}));
  // Nested composite (offset 100 + 0, 0 + 50) and a point-matched component at the origin.
  EXPECT_EQ(Draw(r, "GID:4", cap), "MLLLZMLLLZ");
  EXPECT_EQ(cap.Ops[0].P, (std::vector<double>{100, 50}));
  EXPECT_EQ(cap.Ops[5].P, (std::vector<double>{0, 0}));
}

TEST(TrueTypeRasterizer, CompositeCyclesAndFanOutAreBounded) {
  // Glyph 1 includes itself; glyphs 2 and 3 include each other; glyph 4
  // includes glyph 5 a hundred times, which includes glyph 6 a hundred
  // times, and so on: 100^8 components unless bounded.
  std::vector<std::string> glyphs{Square(), Composite({Component(2, 0, 0, 0), Component(2, 1, 10, 0)}),
                                  Composite({Component(2, 3, 0, 0)}), Composite({Component(2, 2, 0, 0), Component(2, 0, 0, 0)})};
  for (int level = 0; level < 8; ++level) {
    std::vector<std::string> comps(100, Component(2, static_cast<uint16_t>(glyphs.size() + 1), 0, 0));
    glyphs.push_back(Composite(comps));
  }
  glyphs.push_back(Square());
  TPDFTrueTypeRasterizer2 r;
  r.TableParser.LoadFromString(Font(glyphs));
  TPathCapture cap;
  EXPECT_EQ(Draw(r, "GID:1", cap), "MLLLZ");
  EXPECT_EQ(Draw(r, "GID:2", cap), "MLLLZ");
  Draw(r, "GID:4", cap);
  EXPECT_LE(cap.Ops.size(), 5u * 4096);
}

TEST(TrueTypeRasterizer, GlyphKeys) {
  // Glyph 1: 'A' (U+0041) in (3,1); glyph 2: code F041 in the symbolic (3,0)
  // subtable; glyph 3: U+2714, the dingbat "a20"; glyph 4 reached by index
  // and by code F000 of the (3,0) subtable.
  std::string cmap = Cmap({{{3, 0}, Format4({{0xF000, 0xF000, static_cast<int16_t>(4 - 0xF000)},
                                             {0xF020, 0xF0FF, static_cast<int16_t>(2 - 0xF041)}})},
                           {{3, 1}, Format4({{0x41, 0x41, 1 - 0x41}, {0x2714, 0x2714, 3 - 0x2714}})}});
  std::vector<std::string> glyphs{Square(0), Square(1), Square(2), Square(3), Square(4)};
  TPDFTrueTypeRasterizer2 r;
  r.TableParser.LoadFromString(Font(glyphs, cmap));
  struct Case {
    const char* key;
    bool symbolic;
    int glyph;  // -1: none
  } cases[] = {
      {"U+0041", false, 1}, {"GID:3", false, 3},  {"GID:4", false, 4}, {"a20", false, 3},
      {"CID:65", true, 2},  {"CID:65", false, -1}, {"A", false, 1},     {"nosuchglyph", false, -1},
      {"U+0042", false, -1}, {"GID:x", false, 0},  {"GID:99", false, 99}, {"uni2714", false, 3},
      {"PS:A", false, -1},
      // A glyph name in a symbolic font is no code: it is not looked up as
      // code 0 of the (3,0) subtable.
      {"A", true, 1}, {"nosuchglyph", true, -1}, {"CID:0", true, 4},
  };
  for (const auto& c : cases) {
    r.SetSymbolic(c.symbolic ? 4 : 0);
    EXPECT_EQ(r.FindGlyphIndex(c.key), c.glyph) << c.key << " symbolic " << c.symbolic;
  }
  // Drawing goes through the cache: an unknown key draws nothing, returns 1.
  TPathCapture cap;
  EXPECT_EQ(Draw(r, "nosuchglyph", cap), "");
  EXPECT_EQ(Draw(r, "GID:3", cap), "MLLLZ");
  EXPECT_EQ(cap.Ops[0].P[0], 3);
  // A font without glyphs answers 0.
  TPDFTrueTypeRasterizer2 empty;
  double x = 0, y = 0;
  EXPECT_EQ(empty.DrawGlyph(x, y, &cap, TPDFMatrix::Identity(), "A", false), 0);
}

TEST(TrueTypeRasterizer, UnicodeSubtablesOtherThanWindowsBMP) {
  // Fonts whose only Unicode mapping is a Unicode-platform subtable or a
  // format 12 one still reach their glyphs by character, symbolic or not.
  const std::string bmp = Format4({{0x41, 0x41, 1 - 0x41}});
  const std::string full = Format12({{0x41, 0x41, 1}, {0x1F600, 0x1F601, 2}, {0x20, 0x20, 0x1FFFF}});
  const std::string unknownFormat = Bytes().u16(13).u16(0).u32(28).u32(0).u32(1).u32(0x41).u32(0x41).u32(3).s;
  struct Case {
    const char* what;
    std::string cmap;
    int a, smiley;  // glyphs of U+0041 and U+1F601 (-1: none)
  } cases[] = {
      {"(0,3) format 4", Cmap({{{0, 3}, bmp}}), 1, -1},
      {"(0,4) format 12", Cmap({{{0, 4}, full}}), 1, 3},
      {"(3,10) format 12", Cmap({{{3, 10}, full}}), 1, 3},
      {"(0,3) before (0,4)", Cmap({{{0, 3}, bmp}, {{0, 4}, full}}), 1, 3},
      {"(3,10) in a format not read, then (3,1)", Cmap({{{3, 1}, bmp}, {{3, 10}, unknownFormat}}), 1, -1},
  };
  std::vector<std::string> glyphs{Square(0), Square(1), Square(2), Square(3)};
  for (const auto& c : cases) {
    for (int symbolic : {0, 4}) {
      TPDFTrueTypeRasterizer2 r;
      r.TableParser.LoadFromString(Font(glyphs, c.cmap));
      r.SetSymbolic(symbolic);
      if (!symbolic) {
        EXPECT_EQ(r.FindGlyphIndex("A"), c.a) << c.what;
      }
      EXPECT_EQ(r.FindGlyphIndex("U+0041"), c.a) << c.what;
      EXPECT_EQ(r.FindGlyphIndex("U+1F601"), c.smiley) << c.what;
      // The group starting past glyph 65535 maps nothing.
      EXPECT_EQ(r.FindGlyphIndex("U+0020"), -1) << c.what;
    }
  }
  // Symbolic single-byte codes reach a Unicode-platform subtable by their low byte.
  TPDFTrueTypeRasterizer2 r;
  r.TableParser.LoadFromString(Font(glyphs, Cmap({{{0, 3}, bmp}})));
  r.SetSymbolic(4);
  EXPECT_EQ(r.FindGlyphIndex("CID:65"), 1);
}

TEST(TrueTypeRasterizer, PostNamesAndWidths) {
  Bytes post;
  post.u32(0x00020000).u32(0).s16(0).s16(0).u32(0).u32(0).u32(0).u32(0).u32(0);
  post.u16(3).u16(0).u16(36).u16(258).u8(5).str("heart");
  auto [glyf, loca] = GlyfLoca({Square(), Square(1), Square(2)});
  std::string font = Build({{"head", Head(2048, 1)}, {"maxp", Maxp(3)}, {"loca", loca}, {"glyf", glyf},
                            {"post", post.s}, {"hhea", Hhea(3)}, {"hmtx", Hmtx({1024, 2048, 512})}});
  TPDFTrueTypeRasterizer2 r;
  r.TableParser.LoadFromString(font);
  EXPECT_EQ(r.FindGlyphIndex("PS:heart"), 2);
  EXPECT_EQ(r.FindGlyphIndex("A"), 1);
  EXPECT_EQ(r.FindGlyphIndex("U+0041"), 1);  // no (3,1): through the post names
  std::array<std::string, 256> keys;
  std::array<double, 256> widths;
  widths.fill(-5);
  keys[0] = "nothing";
  keys[65] = "A";
  keys[66] = "heart";
  keys[67] = "U+0041";
  r.FillWidthsFromTrueType(keys, widths);
  EXPECT_EQ(widths[0], -5);  // codes 0 and 1 keep theirs when not found
  EXPECT_EQ(widths[65], 1000);
  EXPECT_EQ(widths[66], 250);
  EXPECT_EQ(widths[67], 1000);
  EXPECT_EQ(widths[68], 750);
}

TEST(TrueTypeRasterizer, SystemFontData) {
  // A face that cannot be read is drawn with Arial, whose data the parser
  // reads where the source keeps it.
  const auto font = std::make_shared<const std::string>(Font({Square()}));
  std::vector<std::string> asked;
  TPDFTrueTypeRasterizer2 r;
  r.HolderFont().Name = "Unreadable Face";
  r.FontDataSource = [&](const TFont& f) -> TPDFTrueTypeRasterizer2::TInstalledFontData {
    asked.push_back(f.Name);
    if (f.Name != "Arial")
      return {};
    return {font, *font, 0};
  };
  r.LoadSystemFontData();
  EXPECT_EQ(asked, (std::vector<std::string>{"Unreadable Face", "Arial"}));
  EXPECT_EQ(r.HolderFont().Name, "Arial");
  EXPECT_EQ(r.TableParser.GlyphCount(), 1);
  EXPECT_FALSE(r.SystemDataIsCFF);
  EXPECT_EQ(font.use_count(), 2);  // shared with the parser, not copied
}

TEST(TrueTypeRasterizer, HugeOutlinesStayCorrectPastTheCacheBudget) {
  // One contour of 60,000 on-curve points; thirty keys for it exceed the
  // cache's budget, and every drawing is still complete.
  std::vector<Pt> contour;
  for (int i = 0; i < 60000; ++i) contour.push_back({i % 1000, i / 1000, true});
  TPDFTrueTypeRasterizer2 r;
  r.TableParser.LoadFromString(Font({SimpleGlyph({contour})}));
  TPathCapture cap;
  std::string key = "GID:0";
  for (int k = 0; k < 30; ++k, key += "0") {
    Draw(r, key, cap);
    ASSERT_EQ(cap.Ops.size(), 60001u) << key;
    EXPECT_EQ(cap.Ops.back().Kind, 'Z');
    // Kept as a kind and two floats a point (plus the close and the key):
    // 9 bytes a point, where records of six doubles took 56.
    if (k == 0) {
      EXPECT_LE(r.KeptShapes().Bytes(), 60001 + 60000 * 2 * sizeof(float) + 256);
    }
  }
  EXPECT_LE(r.KeptShapes().Bytes(), TGlyphShapeCache::kBudget);
  EXPECT_GE(r.KeptShapes().Count(), 3u);
}

TEST(TrueTypeRasterizer, InstalledFontWithCFFOutlines) {
  // An OpenType font with CFF outlines: its data is kept for the CFF reader.
  const char* const face = "Standard Symbols PS";
  if (!TFontHost::Instance().IsInstalled(face, DEFAULT_CHARSET))
    GTEST_SKIP() << "no " << face << " installed (fonts-urw-base35)";
  TPDFTrueTypeRasterizer2 r;
  r.HolderFont().Name = face;
  r.LoadSystemFontData();
  EXPECT_TRUE(r.SystemDataIsCFF);
  const std::string_view data = r.SystemFontData.Bytes;
  ASSERT_GE(data.size(), 4u);
  EXPECT_EQ(data.substr(0, 4), "OTTO");
  EXPECT_GT(TPDFTrueTypeParser::TableOffsetIn(data, "CFF "), 0);
  EXPECT_EQ(TPDFTrueTypeParser::TableOffsetIn(data, "glyf"), -1);

  TPDFTrueTypeRasterizer2 arial;
  arial.HolderFont().Name = "Arial";
  arial.LoadSystemFontData();
  EXPECT_FALSE(arial.SystemDataIsCFF);
  EXPECT_TRUE(arial.SystemFontData.Bytes.empty());
  EXPECT_EQ(arial.TableParser.CollectionOffset, 0);
  EXPECT_GT(arial.TableParser.GlyphCount(), 2000);
}

TEST(TrueTypeRasterizer, StandardStringUnicodesAndDingbatNames) {
  struct Entry {
    int index, value;
  } strings[] = {{0, -1}, {1, 32}, {7, 38}, {8, 8217}, {9, 40}, {64, 95}, {65, 8216}, {95, 126}, {99, -1},
                 {107, 8249}, {137, 8212}, {153, 8482}, {192, 352}, {228, 382}, {229, -1}, {253, 8364}, {255, -1}};
  for (const auto& e : strings)
    EXPECT_EQ(StandardStringUnicodes[e.index], e.value) << e.index;
  struct Name {
    const char* name;
    uint32_t value;
  } names[] = {{"a1", 0x2701}, {"a20", 0x2714}, {"a70", 0x274B}, {"a80", 0},      {"a113", 0},
               {"a159", 0},    {"a130", 0x2776}, {"a206", 0xF8DF}, {"a207", 0},   {"a01", 0},
               {"b1", 0},      {"a", 0}};
  for (const auto& n : names)
    EXPECT_EQ(DingbatNameToUnicode(n.name), n.value) << n.name;
}
