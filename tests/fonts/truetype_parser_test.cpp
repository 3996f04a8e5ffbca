// SPDX-License-Identifier: Apache-2.0
#include "fonts/TrueTypeParser.h"
#include "platform/Stream.h"
#include "tests/fonts/sfnt_builder.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>

using namespace sfnt;

namespace {

std::string ReadFile(const char* path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::string SquareGlyph() {
  return SimpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}}});
}

}  // namespace

TEST(TrueTypeParser, SfntVersionsAndCollections) {
  auto tables = std::map<std::string, std::string>{{"maxp", Maxp(3)}};
  struct Case {
    uint32_t version;
    bool accepted;
  } cases[] = {{0x00010000, true}, {0x74727565 /*true*/, true}, {0x74797031 /*typ1*/, true},
               {0x4F54544F /*OTTO*/, true}, {0x74746366 /*ttcf*/, false}, {0x00020000, false}};
  for (const auto& c : cases) {
    TPDFTrueTypeParser p;
    p.LoadFromString(Build(tables, c.version));
    EXPECT_EQ(p.GlyphCount(), c.accepted ? 3 : 0) << std::hex << c.version;
  }
  // A collection (".ttc" embedded as it is): its first face is read; the
  // face's directory counts offsets from the start of the collection.
  {
    const uint32_t start = 20;
    std::string face = Build(tables);
    for (size_t i = 0; i < tables.size(); ++i) {
      const size_t at = 12 + 16 * i + 8;
      uint32_t offset = 0;
      for (int k = 0; k < 4; ++k) offset = offset << 8 | static_cast<uint8_t>(face[at + k]);
      offset += start;
      for (int k = 0; k < 4; ++k) face[at + k] = static_cast<char>(offset >> (24 - 8 * k));
    }
    Bytes ttc;
    ttc.u32(0x74746366).u32(0x00010000).u32(2).u32(start).u32(start);
    TPDFTrueTypeParser p;
    p.LoadFromString(ttc.s + face);
    EXPECT_EQ(p.GlyphCount(), 3);
  }
  // From a stream: offsets count from its start, wherever it stood.
  TMemoryStream stream(Build(tables));
  stream.SetPosition(7);
  TPDFTrueTypeParser fromStream;
  fromStream.LoadFromStream(stream);
  EXPECT_EQ(fromStream.GlyphCount(), 3);
  TPDFTrueTypeParser empty;
  empty.LoadFromString("");
  EXPECT_EQ(empty.GlyphCount(), 0);
  EXPECT_EQ(empty.GetHeadInfo().UnitsPerEm, 2048);
}

TEST(TrueTypeParser, MetricsWithoutHeadAndShortHmtx) {
  TPDFTrueTypeParser p;
  p.LoadFromString(Build({{"maxp", Maxp(6)}, {"hhea", Hhea(3)}, {"hmtx", Hmtx({2048, 1024, 512})}}));
  EXPECT_EQ(p.GetHeadInfo().UnitsPerEm, 2048);
  EXPECT_EQ(p.GetGlyphWidth(0), 1000);
  EXPECT_EQ(p.GetGlyphWidth(1), 500);
  EXPECT_EQ(p.GetGlyphWidth(5), 250);  // beyond hmtx: the last entry
  EXPECT_EQ(p.GetGlyphWidth(-1), 750);
  EXPECT_EQ(p.Hhea.Ascender, 800 * 1000 / 2048);

  TPDFTrueTypeParser none;
  none.LoadFromString(Build({{"maxp", Maxp(1)}}));
  EXPECT_EQ(none.GetGlyphWidth(0), 750);

  // unitsPerEm 0 loads, with values as if 1000 units per em.
  TPDFTrueTypeParser zero;
  zero.LoadFromString(Build({{"head", Head(0, 0)}, {"maxp", Maxp(1)}, {"hhea", Hhea(1)}, {"hmtx", Hmtx({600})}}));
  EXPECT_EQ(zero.GetGlyphWidth(0), 600);
}

TEST(TrueTypeParser, LocaFormatsAndShortGlyphs) {
  // Long offsets stored as 256 (the byte-swapped 1) are read as long offsets.
  // Glyph 1 has a non-zero length but only its ten header bytes: empty.
  std::string g1 = Bytes().s16(1).s16(0).s16(0).s16(0).s16(0).s;
  auto [glyf, loca] = GlyfLoca({SquareGlyph(), g1, SquareGlyph()});
  for (int16_t fmt : {1, 256}) {
    TPDFTrueTypeParser p;
    p.LoadFromString(Build({{"head", Head(1000, fmt)}, {"maxp", Maxp(3)}, {"loca", loca}, {"glyf", glyf}}));
    TPDFTTglyfTable g;
    p.GetGlyph(0, g);
    EXPECT_EQ(g.NumberOfContours, 1) << fmt;
    ASSERT_EQ(g.Points.size(), 4u);
    EXPECT_EQ(g.Points[2].X, 100);
    EXPECT_EQ(g.Points[2].Y, 100);
    p.GetGlyph(1, g);
    EXPECT_EQ(g.NumberOfContours, 0);
    EXPECT_TRUE(g.Points.empty());
    p.GetGlyph(2, g);
    EXPECT_EQ(g.NumberOfContours, 1);
    p.GetGlyph(3, g);
    EXPECT_EQ(g.NumberOfContours, 0);
    p.GetGlyph(-1, g);
    EXPECT_EQ(g.NumberOfContours, 0);
  }
  // A loca that points past the data leaves the glyph empty.
  std::string badLoca = Bytes().u32(0).u32(0x00FFFFF0).u32(0x00FFFFFF).s;
  TPDFTrueTypeParser p;
  p.LoadFromString(Build({{"head", Head(1000, 1)}, {"maxp", Maxp(2)}, {"loca", badLoca}, {"glyf", SquareGlyph()}}));
  TPDFTTglyfTable g;
  p.GetGlyph(1, g);
  EXPECT_EQ(g.NumberOfContours, 0);
}

TEST(TrueTypeParser, GlyphsAreReadFromTheirOwnBytesOnly) {
  // Glyph 0 announces four points but loca ends it after its header and end
  // points: its flags and coordinates are missing, and the bytes after it
  // are glyph 1's. Read on into glyph 1, a 25-byte glyph of a damaged font
  // became tens of thousands of points.
  const std::string square = SquareGlyph();
  const std::string cut = square.substr(0, 14);
  for (const bool last : {false, true}) {
    // Also as the last glyph, where the next table's bytes follow.
    auto [glyf, loca] = last ? GlyfLoca({square, cut}) : GlyfLoca({cut, square});
    TPDFTrueTypeParser p;
    p.LoadFromString(Build({{"head", Head(1000, 1)}, {"maxp", Maxp(2)}, {"loca", loca}, {"glyf", glyf}}));
    TPDFTTglyfTable g;
    p.GetGlyph(last ? 1 : 0, g);
    EXPECT_TRUE(g.Points.empty() && g.Flags.empty()) << last;
    p.GetGlyph(last ? 0 : 1, g);
    EXPECT_EQ(g.Points.size(), 4u) << last;
  }
}

TEST(TrueTypeParser, GlyphsWithoutContoursOrOutsideGlyfAreEmpty) {
  // Glyph 1 counts no contours but has bytes after its header that would
  // read as a component; glyph 2 starts where glyf ends, and the bytes there
  // are those of the next table (a composite header, had they been glyf's).
  Bytes noContours;
  noContours.s16(0).s16(0).s16(0).s16(0).s16(0).u16(0).u16(0).u8(0).u8(0);
  while ((SquareGlyph().size() + noContours.s.size()) % 4)
    noContours.u8(0);  // so that the next table follows glyf at once
  auto [glyf, loca] = GlyfLoca({SquareGlyph(), noContours.s});
  // Glyph 2 runs from the end of glyf back to 0: a reversed entry.
  Bytes longLoca{loca};
  longLoca.u32(0);
  Bytes next;
  next.s16(-1).s16(0).s16(0).s16(0).s16(0).u16(0).u16(0).u8(0).u8(0);
  TPDFTrueTypeParser p;
  p.LoadFromString(Build({{"head", Head(1000, 1)}, {"maxp", Maxp(3)}, {"loca", longLoca.s}, {"glyf", glyf},
                          {"gvar", next.s}}));
  TPDFTTglyfTable g;
  p.GetGlyph(0, g);
  EXPECT_EQ(g.NumberOfContours, 1);
  for (int32_t gid : {1, 2}) {
    p.GetGlyph(gid, g);
    EXPECT_TRUE(g.Points.empty() && g.Components.empty()) << gid;
  }
}

TEST(TrueTypeParser, CompositeTransforms) {
  Bytes c;
  c.s16(-1).s16(0).s16(0).s16(0).s16(0);
  c.u16(1 | 2 | 128 | 32).u16(0).s16(10).s16(20).f2dot14(1).f2dot14(0.25).f2dot14(-0.25).f2dot14(1);
  c.u16(2 | 8 | 32).u16(0).u8(5).u8(0xFB).f2dot14(0.5);
  c.u16(2 | 64).u16(0).u8(0).u8(0).f2dot14(1.5).f2dot14(-1);
  auto [glyf, loca] = GlyfLoca({SquareGlyph(), c.s});
  TPDFTrueTypeParser p;
  p.LoadFromString(Build({{"head", Head(1000, 1)}, {"maxp", Maxp(2)}, {"loca", loca}, {"glyf", glyf}}));
  TPDFTTglyfTable g;
  p.GetGlyph(1, g);
  EXPECT_EQ(g.NumberOfContours, 0);
  ASSERT_EQ(g.Components.size(), 3u);
  EXPECT_EQ(g.Components[0].Argument1, 10);
  EXPECT_DOUBLE_EQ(g.Components[0].Scale01, 0.25);
  EXPECT_DOUBLE_EQ(g.Components[0].Scale10, -0.25);
  // Flag 8 after a two-by-two component: uniform scale, no skew.
  EXPECT_DOUBLE_EQ(g.Components[1].XScale, 0.5);
  EXPECT_DOUBLE_EQ(g.Components[1].YScale, 0.5);
  EXPECT_DOUBLE_EQ(g.Components[1].Scale01, 0);
  EXPECT_DOUBLE_EQ(g.Components[1].Scale10, 0);
  EXPECT_EQ(g.Components[1].Argument1, 5);
  EXPECT_EQ(g.Components[1].Argument2, -5);
  EXPECT_DOUBLE_EQ(g.Components[2].XScale, 1.5);
  EXPECT_DOUBLE_EQ(g.Components[2].YScale, -1);
}

TEST(TrueTypeParser, PostNames) {
  auto postHeader = [](uint32_t format) {
    Bytes b;
    b.u32(format).u32(0).s16(-100).s16(50).u32(0).u32(0).u32(0).u32(0).u32(0);
    return b;
  };
  Bytes v2 = postHeader(0x00020000);
  v2.u16(4).u16(0).u16(259).u16(258).u16(36);
  v2.u8(3).str("foo").u8(4).str("barz");
  TPDFTrueTypeParser p;
  p.LoadFromString(Build({{"maxp", Maxp(4)}, {"post", v2.s}}));
  ASSERT_EQ(p.GlyphNameCount(), 4);
  EXPECT_EQ(p.GlyphNames()[0], ".notdef");
  EXPECT_EQ(p.GlyphNames()[1], "barz");
  EXPECT_EQ(p.GlyphNames()[2], "foo");
  EXPECT_EQ(p.GlyphNames()[3], "A");
  EXPECT_EQ(p.FindGlyphByName("foo"), 2);
  EXPECT_EQ(p.FindGlyphByName("nothere"), -1);
  EXPECT_EQ(p.Post.UnderlinePosition, -100);

  // Format 2.0 with a custom index whose name is missing from the data.
  Bytes shortNames = postHeader(0x00020000);
  shortNames.u16(2).u16(3).u16(300);
  TPDFTrueTypeParser s;
  s.LoadFromString(Build({{"maxp", Maxp(2)}, {"post", shortNames.s}}));
  EXPECT_EQ(s.GlyphNames()[0], "space");
  EXPECT_EQ(s.GlyphNames()[1], "");

  Bytes v25 = postHeader(0x00025000);
  v25.u16(2).u8(0).u8(2);
  TPDFTrueTypeParser q;
  q.LoadFromString(Build({{"maxp", Maxp(2)}, {"post", v25.s}}));
  EXPECT_EQ(q.GlyphNames()[1], "space");

  TPDFTrueTypeParser v1, v3;
  v1.LoadFromString(Build({{"maxp", Maxp(300)}, {"post", postHeader(0x00010000).s}}));
  EXPECT_EQ(v1.GlyphNames()[257], "dcroat");
  EXPECT_EQ(v1.GlyphNames()[258], "");
  v3.LoadFromString(Build({{"maxp", Maxp(3)}, {"post", postHeader(0x00030000).s}}));
  EXPECT_EQ(v3.GlyphNameCount(), 0);

  // A name given to two glyphs finds the later one; a font loaded into the
  // same parser afterwards answers with its own names only.
  Bytes twice = postHeader(0x00020000);
  twice.u16(3).u16(258).u16(36).u16(258);
  twice.u8(3).str("foo");
  TPDFTrueTypeParser t;
  t.LoadFromString(Build({{"maxp", Maxp(3)}, {"post", twice.s}}));
  EXPECT_EQ(t.FindGlyphByName("foo"), 2);
  EXPECT_EQ(t.FindGlyphByName("A"), 1);
  t.LoadFromString(Build({{"maxp", Maxp(2)}, {"post", v25.s}}));
  EXPECT_EQ(t.FindGlyphByName("foo"), -1);
  EXPECT_EQ(t.FindGlyphByName("space"), 1);
  t.LoadFromString(Build({{"maxp", Maxp(2)}}));
  EXPECT_EQ(t.FindGlyphByName("space"), -1);
}

TEST(TrueTypeParser, CmapFormats) {
  Bytes f0;
  f0.u16(0).u16(262).u16(0);
  for (int c = 0; c < 256; ++c) f0.u8(c == 65 ? 7 : 0);
  Bytes f6;
  f6.u16(6).u16(16).u16(0).u16(0xF020).u16(3).u16(1).u16(2).u16(3);
  // Overlapping segments: every code keeps its first mapping, so a table of
  // full-range segments cannot expand into billions of pairs.
  std::vector<Seg> overlapping;
  for (int i = 0; i < 2000; ++i) overlapping.push_back({0, 0xFFFE, static_cast<int16_t>(i)});
  std::string cmap = Cmap({{{1, 0}, f0.s}, {{3, 0}, f6.s}, {{3, 1}, Format4({{0x41, 0x43, 10}, {0x20, 0x20, 1}})},
                           {{3, 10}, Format4(overlapping)}, {{3, 1}, Format4({{0x30, 0x31, -0x2F}})}});
  TPDFTrueTypeParser p;
  p.LoadFromString(Build({{"maxp", Maxp(100)}, {"cmap", cmap}}));
  EXPECT_EQ(p.FindCmapSubtable(3, 1), 4);  // the last matching record
  EXPECT_EQ(p.FindCmapSubtable(2, 2), -1);
  TPDFTTEncodingRecord r;
  p.GetCmapEncodingRecord(0, r);
  EXPECT_EQ(r.Format, 0);
  ASSERT_EQ(r.Codes.size(), 256u);
  EXPECT_EQ(r.GlyphIndices[65], 7);
  p.GetCmapEncodingRecord(1, r);
  EXPECT_EQ(r.Codes, (std::vector<uint32_t>{0xF020, 0xF021, 0xF022}));
  EXPECT_EQ(r.GlyphIndices, (std::vector<uint16_t>{1, 2, 3}));
  p.GetCmapEncodingRecord(2, r);
  EXPECT_EQ(r.Codes, (std::vector<uint32_t>{0x41, 0x42, 0x43, 0x20}));  // segment order
  EXPECT_EQ(r.GlyphIndices, (std::vector<uint16_t>{0x4B, 0x4C, 0x4D, 0x21}));
  p.GetCmapEncodingRecord(3, r);
  EXPECT_EQ(r.Codes.size(), 0xFFFFu);
  EXPECT_EQ(r.GlyphIndices[0x41], 0x41);  // from the first segment (delta 0)
  p.GetCmapEncodingRecord(4, r);
  EXPECT_EQ(r.GlyphIndices, (std::vector<uint16_t>{1, 2}));
  p.GetCmapEncodingRecord(9, r);
  EXPECT_EQ(r.PlatformID, 0);
  EXPECT_TRUE(r.Codes.empty());
}

TEST(TrueTypeParser, CmapFormat4GlyphArray) {
  // One segment through the glyph index array, one entry of which is 0, and
  // one whose idRangeOffset points past the array.
  Bytes b;
  uint16_t n = 3;
  b.u16(4).u16(16 + 8 * n + 4).u16(0).u16(2 * n).u16(0).u16(0).u16(0);
  b.u16(0x62).u16(0x70).u16(0xFFFF).u16(0);
  b.u16(0x61).u16(0x70).u16(0xFFFF);
  b.s16(5).s16(0).s16(1);
  b.u16(6).u16(40).u16(0);
  b.u16(20).u16(0);  // glyph index array
  TPDFTrueTypeParser p;
  p.LoadFromString(Build({{"maxp", Maxp(30)}, {"cmap", Cmap({{{3, 1}, b.s}})}}));
  TPDFTTEncodingRecord r;
  p.GetCmapEncodingRecord(0, r);
  EXPECT_EQ(r.Codes, (std::vector<uint32_t>{0x61, 0x62, 0x70}));
  EXPECT_EQ(r.GlyphIndices, (std::vector<uint16_t>{25, 0, 0}));
}

TEST(TrueTypeParser, TablesAFewBytesFromTheirOffsetsAreFound) {
  // A byte lost from glyf's padding (or one added there): the tables after
  // it stand a byte before (or after) where the directory puts them. Their
  // checksums, and the head table's magic number, find them. A font whose
  // head table stands where the directory puts it is read as it is, its
  // checksums unchecked.
  auto [glyf, loca] = GlyfLoca({SquareGlyph(), SquareGlyph()});
  while (glyf.size() % 4 != 1) glyf.push_back('\0');  // three bytes of padding follow
  std::string font = Build({{"glyf", glyf}, {"head", Head(1000, 1)}, {"loca", loca}, {"maxp", Maxp(2)}});
  auto u32At = [&](size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(font[at + k]);
    return v;
  };
  uint32_t headOffset = 0, glyfOffset = 0;
  for (size_t entry = 12; entry < 12 + 16 * 4; entry += 16) {
    const uint32_t offset = u32At(entry + 8), length = u32At(entry + 12);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += uint32_t(static_cast<uint8_t>(font[offset + i])) << (24 - 8 * (i % 4));
    for (int k = 0; k < 4; ++k) font[entry + 4 + k] = static_cast<char>(sum >> (24 - 8 * k));
    if (font.compare(entry, 4, "head") == 0) headOffset = offset;
    if (font.compare(entry, 4, "glyf") == 0) glyfOffset = offset;
  }
  for (int shift : {-1, 1}) {
    std::string damaged = font;
    if (shift < 0) damaged.erase(headOffset - 1, 1);
    else damaged.insert(headOffset - 1, 1, '\0');
    TPDFTrueTypeParser p;
    p.LoadFromString(damaged);
    EXPECT_EQ(p.GlyphCount(), 2) << shift;
    EXPECT_EQ(p.GetHeadInfo().UnitsPerEm, 1000) << shift;
    TPDFTTglyfTable g;
    p.GetGlyph(1, g);
    EXPECT_EQ(g.NumberOfContours, 1) << shift;
    ASSERT_EQ(g.Points.size(), 4u) << shift;
    EXPECT_EQ(g.Points[2].X, 100) << shift;
    EXPECT_FALSE(p.Unusable) << shift;
  }
  // The byte lost inside glyf: its glyphs cannot be trusted, and nothing is
  // read from the font (the caller draws a substitute).
  std::string damaged = font;
  damaged.erase(glyfOffset + 5, 1);
  TPDFTrueTypeParser p;
  p.LoadFromString(damaged);
  EXPECT_TRUE(p.Unusable);
  EXPECT_EQ(p.GlyphCount(), 0);
  // A head table without its magic number shows no shift: the font is read
  // where its directory puts the tables.
  std::string noMagic = font;
  noMagic.replace(headOffset + 12, 4, 4, '\0');
  TPDFTrueTypeParser q;
  q.LoadFromString(noMagic);
  EXPECT_FALSE(q.Unusable);
  EXPECT_EQ(q.GlyphCount(), 2);
}

TEST(TrueTypeParser, RebaseTableOffsets) {
  std::string font = Build({{"head", Head(1000, 0)}, {"maxp", Maxp(1)}});
  std::string moved = font;
  TPDFTrueTypeParser p;
  p.RebaseTableOffsets(moved, 100);
  TPDFTrueTypeParser q;
  q.LoadFromString(font);
  TPDFTrueTypeParser r;
  r.CollectionOffset = -100;
  r.LoadFromString(moved);
  ASSERT_EQ(r.Directory.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(r.Directory[i].Offset, q.Directory[i].Offset);
  std::string tiny = font.substr(0, 20);  // directory cut inside the first entry
  p.RebaseTableOffsets(tiny, 4);
  EXPECT_EQ(tiny, font.substr(0, 20));
}

TEST(TrueTypeParser, AgreesWithFreeTypeOnLiberationSans) {
  std::string data = ReadFile(kLiberationSans);
  if (data.empty())
    GTEST_SKIP() << "fonts-liberation2 is not installed";
  TPDFTrueTypeParser p;
  p.LoadFromString(data);
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), 0, &face), 0);
  EXPECT_EQ(p.GlyphCount(), face->num_glyphs);
  EXPECT_EQ(p.GetHeadInfo().UnitsPerEm, face->units_per_EM);
  int named = 0;
  for (int g = 0; g < face->num_glyphs; ++g) {
    char name[128];
    if (FT_Get_Glyph_Name(face, g, name, sizeof name) == 0 && name[0]) {
      EXPECT_EQ(p.GlyphNames()[g], name) << g;
      ++named;
    }
    ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE), 0);
    EXPECT_EQ(p.GetGlyphWidth(g), face->glyph->metrics.horiAdvance * 1000 / face->units_per_EM) << g;
  }
  EXPECT_GT(named, 1000);
  int idx = p.FindCmapSubtable(3, 1);
  ASSERT_GE(idx, 0);
  TPDFTTEncodingRecord r;
  p.GetCmapEncodingRecord(idx, r);
  ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
  size_t mapped = 0;
  for (size_t i = 0; i < r.Codes.size(); ++i) {
    EXPECT_EQ(r.GlyphIndices[i], FT_Get_Char_Index(face, r.Codes[i])) << r.Codes[i];
    mapped += r.GlyphIndices[i] != 0;
  }
  EXPECT_GT(mapped, 2000u);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}
