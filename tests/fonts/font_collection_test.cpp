// SPDX-License-Identifier: Apache-2.0
// The font cache and font loading, over fonts in small files written here and
// programs of the installed fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "core/Document.h"
#include "core/Flate.h"
#include "core/Objects.h"
#include "fonts/FontCollection.h"
#include "fonts/FontHostRasterizer.h"
#include "fonts/SharedFontPrograms.h"
#include "fonts/TrueTypeRasterizer.h"
#include "fonts/Type1Decoder.h"
#include "fonts/Type3Rasterizer.h"
#include "images/ImageDecoder.h"
#include "images/Type3GlyphImage.h"
#include "platform/Stream.h"
#include "render/RecordingCanvas.h"
#include "tests/common/TestPdfWriter.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string StreamObject(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A document whose objects 2, 3, ... are the given ones (object 1 is the
// catalog); fonts are selected by these numbers.
struct TFontFile {
  TPDFDocument Doc;
  TPDFFontCollection Fonts;

  explicit TFontFile(const std::vector<std::string>& objects) {
    std::vector<std::string> all = {"<< /Type /Catalog /Pages " + std::to_string(objects.size() + 2) + " 0 R >>"};
    all.insert(all.end(), objects.begin(), objects.end());
    all.push_back("<< /Type /Pages /Kids [] /Count 0 >>");
    TMemoryStream stream(AssembleTestPDF(all));
    EXPECT_EQ(Doc.LoadFromStream(stream, u""), 0);
    Fonts.LoadGlyphs = true;
  }
  TPDFFontCollectionData& Select(int32_t number) {
    Fonts.SelectFont(Doc.Store->NewIndRef(number, 0));
    EXPECT_NE(Fonts.CurrentFont, nullptr);
    return *Fonts.CurrentFont;
  }
};

template <class T>
T* RasterizerAs(const TPDFFontCollectionData& font) {
  return dynamic_cast<T*>(font.GlyphRasterizer.get());
}

// The widths of a composite font as items: "Default" first, then "CID:n" by CID.
std::vector<std::pair<std::string, int32_t>> WidthItems(const TPDFFontCollectionData& font) {
  std::vector<std::pair<std::string, int32_t>> items;
  int32_t w = 0;
  if (font.DefaultCIDWidth(w))
    items.emplace_back("Default", w);
  for (int32_t cid = 0; cid <= 0x10000; ++cid)
    if (font.FindCIDWidth(cid, w))
      items.emplace_back("CID:" + std::to_string(cid), w);
  return items;
}

}  // namespace

TEST(FontCollection, FontsOfOneInstalledFaceShareItsRasterizer) {
  // Fonts without a program that name one installed face share its
  // rasteriser (read and parsed once); each keeps its own keys and widths.
  TFontFile f({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /B] >> >>",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
               "<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT >>",
               "<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /Encoding << /Differences [65 /i] >> >>",
               "<< /Type /Font /Subtype /TrueType /BaseFont /ZapfDingbats >>",
               "<< /Type /Font /Subtype /TrueType /BaseFont /Symbol >>",
               "<< /Type /Font /Subtype /TrueType /BaseFont /ZapfDingbats >>"});
  const TPDFFontCollectionData& plain = f.Select(2);
  const TPDFFontCollectionData& differing = f.Select(3);
  const TPDFFontCollectionData& bold = f.Select(4);
  ASSERT_NE(plain.GlyphRasterizer, nullptr);
  EXPECT_EQ(plain.GlyphRasterizer, differing.GlyphRasterizer);
  EXPECT_NE(plain.GlyphRasterizer, bold.GlyphRasterizer);
  EXPECT_EQ(plain.GlyphKeys['A'], "A");
  EXPECT_EQ(differing.GlyphKeys['A'], "B");

  const TPDFFontCollectionData& arial = f.Select(5);
  const TPDFFontCollectionData& arialI = f.Select(6);
  ASSERT_NE(RasterizerAs<TPDFTrueTypeRasterizer2>(arial), nullptr);
  EXPECT_EQ(arial.GlyphRasterizer, arialI.GlyphRasterizer);
  EXPECT_NEAR(arial.Widths['A'], 667, 1);
  EXPECT_NEAR(arialI.Widths['A'], 222, 1);  // the width of the glyph it draws

  // The dingbats stand-in uses the face "Symbol" but is not the Symbol font.
  const TPDFFontCollectionData& dingbats = f.Select(7);
  const TPDFFontCollectionData& symbol = f.Select(8);
  const TPDFFontCollectionData& dingbatsAgain = f.Select(9);
  ASSERT_NE(RasterizerAs<TPDFTrueTypeRasterizer2>(dingbats), nullptr);
  EXPECT_TRUE(RasterizerAs<TPDFTrueTypeRasterizer2>(dingbats)->DingbatsFont);
  EXPECT_NE(dingbats.GlyphRasterizer, symbol.GlyphRasterizer);
  EXPECT_EQ(dingbats.GlyphRasterizer, dingbatsAgain.GlyphRasterizer);
}

TEST(FontCollection, InstalledType1FaceDrawsItsGlyphs) {
  // A font without a program whose installed face is a Type 1 file (fontconfig
  // gives .pfb files for some families) is drawn by the Type 1 reader, and
  // without /Widths advances by the face's own glyph widths.
  TFontFileRef ref;
  TFont face;
  face.Name = "Nimbus Sans Narrow";
  if (!TFontHost::Instance().Locate(face, ref) ||
      !TPDFTrueTypeRasterizer2::IsType1Program(ReadFile(ref.Path).substr(0, 32)))
    GTEST_SKIP() << "no Type 1 file stands for Nimbus Sans Narrow (fonts-urw-base35)";
  TFontFile f({"<< /Type /Font /Subtype /TrueType /BaseFont /NimbusSansNarrow-Regular /Encoding /WinAnsiEncoding "
               "/FontDescriptor 3 0 R >>",
               "<< /Type /FontDescriptor /Flags 32 >>"});
  const TPDFFontCollectionData& narrow = f.Select(2);
  auto* decoder = RasterizerAs<TPDFType1Decoder>(narrow);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->FontKind, 1);
  std::string charString;
  decoder->GetCharString("W", charString);
  EXPECT_FALSE(charString.empty());
  // Nimbus Sans Narrow is Helvetica's widths times 0.82.
  EXPECT_NEAR(narrow.Widths['W'], 944 * 0.82, 2);
  EXPECT_NEAR(narrow.Widths['i'], 222 * 0.82, 2);
}

TEST(FontCollection, StandardFontsWithoutAProgram) {
  TFontFile f({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
               "<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /Encoding /WinAnsiEncoding >>",
               "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 32 /LastChar 33 "
               "/Widths [100 200 300] >>"});
  const TPDFFontCollectionData& bold = f.Select(2);
  EXPECT_EQ(bold.LoadedName, "Arial,Bold");
  EXPECT_EQ(bold.AscentHeight, 718);
  EXPECT_EQ(bold.DescentDepth, -207);
  EXPECT_EQ(bold.Widths['A'], 722);
  EXPECT_EQ(bold.GlyphKeys['A'], "A");
  // Drawn with the installed face of Helvetica's own design (CFF outlines),
  // not with the Windows face's stand-in.
  EXPECT_NE(RasterizerAs<TPDFType1Decoder>(bold), nullptr);
  EXPECT_FALSE(bold.Composite);

  // A TrueType font without a descriptor falls back to an installed face.
  const TPDFFontCollectionData& arial = f.Select(3);
  EXPECT_NE(RasterizerAs<TPDFTrueTypeRasterizer2>(arial), nullptr);
  // Its widths are those of the glyphs the codes draw in the installed face
  // (metric-compatible with Arial).
  EXPECT_NEAR(arial.Widths['A'], 667, 1);
  EXPECT_NEAR(arial.Widths['i'], 222, 1);
  EXPECT_NEAR(arial.Widths['W'], 944, 1);

  const TPDFFontCollectionData& dingbats = f.Select(4);
  EXPECT_EQ(dingbats.LoadedName, "ORVDingbats");
  EXPECT_NE(RasterizerAs<TPDFTrueTypeRasterizer2>(dingbats), nullptr);
  EXPECT_EQ(dingbats.Widths[0x21], 974);  // a1
  // Without /Encoding every code draws its dingbat, also those that
  // StandardEncoding leaves unnamed.
  EXPECT_EQ(dingbats.GlyphKeys[0x21], "U+2701");
  EXPECT_EQ(dingbats.GlyphKeys[0x80], "U+F8D7");
  EXPECT_EQ(dingbats.GlyphKeys[0xB0], "U+2464");
  EXPECT_EQ(dingbats.Unicodes[0x80], u"\uF8D7");

  const TPDFFontCollectionData& symbol = f.Select(5);
  EXPECT_EQ(symbol.GlyphKeys['a'], "U+03B1");
  EXPECT_EQ(symbol.Widths['a'], 631);  // alpha
  EXPECT_EQ(symbol.Unicodes['a'], u"\u03b1");

  const TPDFFontCollectionData& times = f.Select(6);
  EXPECT_EQ(times.Widths[32], 100);
  EXPECT_EQ(times.Widths[33], 200);
  EXPECT_EQ(times.Widths[34], 0);  // /Widths replaces the standard widths
  EXPECT_EQ(times.FirstCode, 32);
  EXPECT_EQ(times.LastCode, 33);
}

TEST(FontCollection, FontsAreLoadedOnceAndFoundByNumber) {
  std::vector<std::string> objects(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  TFontFile f(objects);
  for (int32_t n : {12, 5, 9}) f.Select(n);
  EXPECT_EQ(f.Fonts.Fonts.size(), 3u);
  EXPECT_EQ(f.Fonts.FontNumbers, (std::vector<int32_t>{5, 9, 12}));
  for (int32_t n : {12, 5, 9}) {
    TPDFFontCollectionData& font = f.Select(n);
    EXPECT_EQ(font.ObjectNumber, n);
  }
  EXPECT_EQ(f.Fonts.Fonts.size(), 3u);
  TPDFFontCollectionData* current = f.Fonts.CurrentFont;
  f.Fonts.SelectFontByNumber(7);
  EXPECT_EQ(f.Fonts.CurrentFont, current);
  f.Fonts.SelectFontByNumber(5);
  EXPECT_EQ(f.Fonts.CurrentFont->ObjectNumber, 5);
  EXPECT_THROW(f.Fonts.SelectFont(nullptr), std::invalid_argument);

  // A dictionary given directly gets a record of its own, outside the map,
  // and the same dictionary selected again finds that record.
  f.Fonts.LoadAndSelectFont(f.Doc.GetObjectByNumber(2));
  EXPECT_EQ(f.Fonts.Fonts.size(), 4u);
  EXPECT_EQ(f.Fonts.CurrentFont->ObjectNumber, 0);
  EXPECT_EQ(f.Fonts.FontNumbers.size(), 3u);
  f.Fonts.SelectFontByNumber(5);
  f.Fonts.LoadAndSelectFont(f.Doc.GetObjectByNumber(2));
  EXPECT_EQ(f.Fonts.Fonts.size(), 4u);
  EXPECT_EQ(f.Fonts.CurrentFont, f.Fonts.Fonts[3].get());
  // Something that is no dictionary still makes a record, without a name.
  f.Fonts.LoadAndSelectFont(nullptr);
  EXPECT_EQ(f.Fonts.Fonts.size(), 5u);
  EXPECT_EQ(f.Fonts.CurrentFont->GlyphRasterizer, nullptr);
}

TEST(FontCollection, DescriptorMetrics) {
  TFontFile f({"<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor 4 0 R >>",
               "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FontDescriptor 5 0 R >>",
               "<< /Type /FontDescriptor /Ascent 0.9 /Descent -0.2 /Flags 32 /FontBBox [-10 -20 1000 900] >>",
               "<< /Type /FontDescriptor /Ascent 0 /Descent 0 /CapHeight 700 /MissingWidth 250 >>"});
  const TPDFFontCollectionData& a = f.Select(2);
  EXPECT_DOUBLE_EQ(a.AscentHeight, 900);
  EXPECT_DOUBLE_EQ(a.DescentDepth, -200);
  const TPDFFontCollectionData& b = f.Select(3);
  EXPECT_DOUBLE_EQ(b.AscentHeight, 700);
  EXPECT_DOUBLE_EQ(b.DescentDepth, 0);
  f.Fonts.SelectFontByNumber(2);
  EXPECT_EQ(f.Fonts.CurrentFont->FontBox.Left, 0);  // the TrueType branch does not read the descriptor's box
}

TEST(FontCollection, CIDWidthLists) {
  struct Case {
    const char* w;
    std::vector<std::pair<std::string, int32_t>> items;
  } cases[] = {
      {"[1 [500 600] 10 12 700]",
       {{"Default", 1000}, {"CID:1", 500}, {"CID:2", 600}, {"CID:10", 700}, {"CID:11", 700}, {"CID:12", 700}}},
      {"[1 /x 5]", {{"Default", 1000}}},
      {"[5 6]", {{"Default", 1000}}},
      {"[65534 70000 300 -3 [1 2 3 4]]", {{"Default", 1000}, {"CID:0", 4}, {"CID:65534", 300},
                                         {"CID:65535", 300}}},
      // The first width of a CID is the one kept.
      {"[3 [7 8] 2 4 9]", {{"Default", 1000}, {"CID:2", 9}, {"CID:3", 7}, {"CID:4", 8}}},
  };
  for (const Case& c : cases) {
    TFontFile f({std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /W ") + c.w + " >>"});
    const TPDFFontCollectionData& font = f.Select(2);
    ASSERT_NE(font.CIDWidths, nullptr);
    EXPECT_EQ(WidthItems(font), c.items) << c.w;
  }
  // A range over every 32-bit CID ends at the last 16-bit one.
  TFontFile big({"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Foo /DW 900 /DW2 [900 /x] "
                 "/W [0 2147483647 500 0 2147483647 600] >>"});
  const TPDFFontCollectionData& font = big.Select(2);
  EXPECT_EQ(font.CIDWidths->GetCount(), 65536u);
  int32_t w = 0;
  EXPECT_TRUE(font.FindCIDWidth(65535, w));
  EXPECT_EQ(w, 500);
  EXPECT_FALSE(font.FindCIDWidth(65536, w));
  EXPECT_TRUE(font.DefaultCIDWidth(w));
  EXPECT_EQ(w, 900);
  EXPECT_EQ(font.VerticalOriginY, 880);
  EXPECT_EQ(font.VerticalAdvance, -1000);
}

TEST(FontCollection, CompositeFonts) {
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> <FFFF> "
      "endcodespacerange 1 beginbfrange <0003> <0005> <0041> endbfrange endcmap end end";
  std::string gidMap;
  for (int cid = 0; cid < 4; ++cid) gidMap += std::string{0, static_cast<char>(10 + cid)};
  TFontFile f({"<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [3 0 R] "
               "/ToUnicode 4 0 R >>",
               "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Identity) /Supplement 0 >> /DW 500 /DW2 [800 -900] /CIDToGIDMap 5 0 R >>",
               StreamObject("", toUnicode), StreamObject("", gidMap),
               // A Type0 font whose descendant is again a Type0 (itself, and another one).
               "<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
               "<< /Type /Font /Subtype /Type0 /BaseFont /Outer /DescendantFonts [2 0 R] >>"});
  // Every stream reached through a reference is decoded between the load
  // events: here the ToUnicode CMap and the CIDToGIDMap.
  std::vector<int32_t> loading, loaded;
  f.Fonts.OnBeforeLoad = [&](TPDFStream*, TPDFIndRef* ref) { loading.push_back(ref->TargetNumber); };
  f.Fonts.OnAfterLoad = [&](TPDFStream*, TPDFIndRef* ref) { loaded.push_back(ref->TargetNumber); };
  TPDFFontCollectionData& font = f.Select(2);
  std::sort(loading.begin(), loading.end());
  EXPECT_EQ(loading, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(loaded.size(), 2u);
  EXPECT_TRUE(font.Composite);
  EXPECT_EQ(font.SubtypeName, "CIDFontType2");
  EXPECT_EQ(font.CollectionName, "Adobe-Identity-0");
  EXPECT_EQ(font.EncodingName, "Identity-H");
  EXPECT_GE(font.CMapIndex, 0);
  EXPECT_EQ(f.Fonts.LookupCMapCode(font.CMapIndex, 0x1234), 0x1234);
  EXPECT_EQ(f.Fonts.LookupCMapCode(-1, 5), -1);
  EXPECT_EQ(font.VerticalOriginY, 800);
  EXPECT_EQ(font.VerticalAdvance, -900);
  ASSERT_NE(font.CIDMap, nullptr);
  EXPECT_TRUE(font.OwnsCIDMap);
  EXPECT_EQ(font.CIDMap->Find(3), 13);
  ASSERT_NE(font.ToUnicodeCMap, nullptr);
  std::u16string text;
  f.Fonts.GetUnicode(5, text);
  EXPECT_EQ(text, u"C");
  f.Fonts.GetUnicode(6, text);
  EXPECT_EQ(text, u"");

  TKestrelCodeList codes;
  EXPECT_EQ(f.Fonts.GetCharCodes("\x01\x02\x03", codes), 1);
  EXPECT_EQ(codes, TKestrelCodeList{0x0102});

  const size_t before = f.Fonts.Fonts.size();
  const TPDFFontCollectionData& loop = f.Select(6);
  EXPECT_TRUE(loop.Composite);
  EXPECT_EQ(loop.GlyphRasterizer, nullptr);
  const TPDFFontCollectionData& outer = f.Select(7);
  EXPECT_TRUE(outer.Composite);
  EXPECT_EQ(f.Fonts.Fonts.size(), before + 2);
  EXPECT_TRUE(f.Fonts.Fonts[0]->Composite);  // the first font's record is left alone
  EXPECT_EQ(f.Fonts.Fonts[0]->ObjectNumber, 2);
}

TEST(FontCollection, CIDType0FontsWithANameKeyedCFFProgram) {
  // A CFF program keyed by glyph names (here inside an OpenType file, and
  // bare) in a CID Type 0 font: its glyphs are found by index, through the
  // /CIDToGIDMap stream when there is one, and the program is read under
  // /FontFile as under /FontFile3.
  const std::string otf = ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  if (otf.empty()) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  const int64_t cffAt = TPDFTrueTypeParser::TableOffsetIn(otf, "CFF ");
  ASSERT_GT(cffAt, 0);
  const std::string bareCFF = otf.substr(static_cast<size_t>(cffAt));
  std::string gidMap;
  for (int cid = 0; cid < 4; ++cid) gidMap += std::string{0, static_cast<char>(30 + cid)};
  struct Case {
    const char* name;
    std::string descriptor, program;
    bool mapped;
  } cases[] = {
      {"OpenType under FontFile3", "/FontFile3", StreamObject("/Subtype /OpenType", otf), true},
      {"OpenType under FontFile", "/FontFile", StreamObject("", otf), true},
      {"bare CFF under FontFile", "/FontFile", StreamObject("", bareCFF), true},
      {"no map", "/FontFile3", StreamObject("/Subtype /OpenType", otf), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFontFile f({"<< /Type /Font /Subtype /Type0 /BaseFont /N /Encoding /Identity-H /DescendantFonts [3 0 R] >>",
                 std::string("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /N /CIDSystemInfo << /Registry (Adobe) "
                             "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 4 0 R") +
                     (c.mapped ? " /CIDToGIDMap 6 0 R >>" : " >>"),
                 "<< /Type /FontDescriptor /Flags 4 " + c.descriptor + " 5 0 R >>", c.program,
                 StreamObject("", gidMap)});
    const TPDFFontCollectionData& font = f.Select(2);
    auto* decoder = RasterizerAs<TPDFType1Decoder>(font);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->FontKind, 2);
    EXPECT_FALSE(decoder->IsCIDKeyed);
    EXPECT_EQ(font.GlyphMapEnabled, c.mapped);
    if (c.mapped) {
      ASSERT_NE(font.CIDMap, nullptr);
      EXPECT_EQ(font.CIDMap->Find(3), 33);
    }
  }
}

TEST(FontCollection, SingleByteEncodingCMap) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Mixed def "
      "2 begincodespacerange <20> <7E> <8140> <9FFC> endcodespacerange "
      "2 begincidrange <20> <7E> 1 <8140> <817E> 633 endcidrange endcmap end end";
  TFontFile f({"<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding 4 0 R /DescendantFonts [3 0 R] >>",
               "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Japan1) /Supplement 2 >> >>",
               StreamObject("/Type /CMap /CMapName /Mixed", cmap)});
  const TPDFFontCollectionData& font = f.Select(2);
  EXPECT_TRUE(font.EmbeddedCMap);
  EXPECT_EQ(font.EncodingName, "Mixed");
  EXPECT_TRUE(font.OneByteCodes);
  EXPECT_TRUE(font.SpaceIsWordSpace);
  TKestrelCodeList codes;
  EXPECT_EQ(f.Fonts.GetCharCodes("\x41\x81\x40\x42", codes), 3);
  EXPECT_EQ(codes, (TKestrelCodeList{0x41, 0x8140, 0x42}));
  EXPECT_EQ(f.Fonts.LookupCMapCode(font.CMapIndex, 0x41), 0x41 - 0x20 + 1);
  // A one-byte code and a two-byte one of the same value are told apart by
  // the length they were split with; without a length either may answer.
  const int32_t mixed = f.Fonts.LoadCMapFromText(
      "MixedSpace", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                    "2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange "
                    "2 begincidchar <0020> 32 <20> 229 endcidchar endcmap end end");
  EXPECT_EQ(f.Fonts.LookupCMapCode(mixed, 0x20, 1), 229);
  EXPECT_EQ(f.Fonts.LookupCMapCode(mixed, 0x20, 2), 32);
}

TEST(FontCollection, PredefinedCMaps) {
  TPDFFontCollection fonts;
  EXPECT_EQ(fonts.LoadPredefinedCMap("No-Such-CMap"), -1);
  EXPECT_EQ(fonts.LoadPredefinedCMap(""), -1);
  EXPECT_TRUE(fonts.CMaps.empty());
  const int32_t index = fonts.FindOrLoadCMap("UniJIS-UCS2-H");
  ASSERT_GE(index, 0);
  EXPECT_EQ(fonts.FindOrLoadCMap("UniJIS-UCS2-H"), index);
  EXPECT_EQ(fonts.LookupCMapCode(index, 0x3042), 843);  // hiragana a
  const int32_t rksj = fonts.LoadPredefinedCMap("90ms-RKSJ-V");
  ASSERT_GE(rksj, 0);
  const int32_t parent = fonts.CMaps[static_cast<size_t>(rksj)]->ParentCMapIndex;
  ASSERT_GE(parent, 0);
  EXPECT_EQ(fonts.CMaps[static_cast<size_t>(parent)]->CMapName, "90ms-RKSJ-H");
  // Codes the vertical CMap does not list come from its parent.
  EXPECT_EQ(fonts.LookupCMapCode(rksj, 0x41), fonts.LookupCMapCode(parent, 0x41));
  EXPECT_NE(fonts.LookupCMapCode(rksj, 0x41), -1);
  EXPECT_EQ(fonts.ParseCMapText("UniJIS-UCS2-H", "whatever"), index);
}

TEST(FontCollection, SimpleFontUnicode) {
  TFontFile f({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /zzzunknown "
               "/B] >> >>",
               "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 /LastChar 65 "
               "/Widths [700] /CharProcs << >> /Resources << >> >>"});
  f.Select(2);
  std::u16string text;
  f.Fonts.GetUnicode(65, text);
  EXPECT_EQ(text, u"A");  // an unknown glyph name gives the code
  f.Fonts.GetUnicode(66, text);
  EXPECT_EQ(text, u"B");
  f.Fonts.GetUnicode(300, text);
  EXPECT_EQ(text, u"");
  const TPDFFontCollectionData& type3 = f.Select(3);
  EXPECT_NE(RasterizerAs<TPDFType3Rasterizer>(type3), nullptr);
  EXPECT_EQ(type3.Widths[65], 700);
}

// Embedded programs of the installed fonts in the objects 2, 3, ...: a
// TrueType program (font 2; again as a symbolic font 11 and without widths
// 13), a Type 1 program (5; with lengths that do not fit 14), an OpenType
// CFF program (8; where a TrueType one belongs 17). Empty when the installed
// fonts are missing.
std::vector<std::string> EmbeddedProgramObjects() {
  const std::string ttf = ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  const std::string t1 = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  const std::string otf = ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  if (ttf.empty() || t1.empty() || otf.empty()) return {};
  size_t clear = t1.find("eexec");
  if (clear == std::string::npos) return {};
  clear += 5;
  while (clear < t1.size() && (t1[clear] == '\r' || t1[clear] == '\n')) ++clear;
  const std::string lengths =
      "/Length1 " + std::to_string(clear) + " /Length2 " + std::to_string(t1.size() - clear) + " /Length3 0";
  return {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSans /Encoding /WinAnsiEncoding "
          "/FontDescriptor 3 0 R /FirstChar 65 /LastChar 65 /Widths [667] >>",
          "<< /Type /FontDescriptor /Flags 32 /FontFile2 4 0 R >>", StreamObject("", ttf),
          "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor 6 0 R >>",
          "<< /Type /FontDescriptor /Flags 32 /FontFile 7 0 R >>",
          StreamObject(lengths, t1),
          "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans /FontDescriptor 9 0 R >>",
          "<< /Type /FontDescriptor /Flags 32 /FontFile3 10 0 R >>",
          StreamObject("/Subtype /OpenType", otf),
          "<< /Type /Font /Subtype /TrueType /BaseFont /Sym /FontDescriptor 12 0 R /Encoding << "
          "/Differences [65 /B] >> >>",
          "<< /Type /FontDescriptor /Flags 4 /FontFile2 4 0 R >>",
          "<< /Type /Font /Subtype /TrueType /BaseFont /NoWidths /FontDescriptor 3 0 R "
          "/Encoding /WinAnsiEncoding >>",
          // Lengths that do not fit the program (as some writers leave them).
          "<< /Type /Font /Subtype /Type1 /BaseFont /Broken /FontDescriptor 15 0 R >>",
          "<< /Type /FontDescriptor /Flags 32 /FontFile 16 0 R >>",
          StreamObject("/Length1 163312838540 /Length2 12838540 /Length3 540", t1),
          // An OpenType program with CFF outlines where a TrueType one belongs.
          "<< /Type /Font /Subtype /TrueType /BaseFont /NimbusSans /FontDescriptor 18 0 R >>",
          "<< /Type /FontDescriptor /Flags 32 /FontFile2 10 0 R >>"};
}

TEST(FontCollection, EmbeddedPrograms) {
  const std::vector<std::string> objects = EmbeddedProgramObjects();
  if (objects.empty()) GTEST_SKIP() << "installed fonts missing";
  TFontFile f(objects);
  const TPDFFontCollectionData& tt = f.Select(2);
  EXPECT_TRUE(tt.Embedded);
  EXPECT_TRUE(tt.SubsetName);
  EXPECT_EQ(tt.Widths['A'], 667);
  auto* ttr = RasterizerAs<TPDFTrueTypeRasterizer2>(tt);
  ASSERT_NE(ttr, nullptr);
  EXPECT_GT(ttr->FindGlyphIndex("A"), 0);

  const TPDFFontCollectionData& type1 = f.Select(5);
  EXPECT_TRUE(type1.Embedded);
  auto* t1r = RasterizerAs<TPDFType1Decoder>(type1);
  ASSERT_NE(t1r, nullptr);
  EXPECT_EQ(type1.GlyphKeys['A'], "A");  // the program's own encoding
  EXPECT_FALSE(t1r->CharStrings.empty());
  // Without /Widths its glyphs' own widths are used.
  EXPECT_NEAR(type1.Widths['W'], 944, 1);
  EXPECT_NEAR(type1.Widths['i'], 222, 1);

  const TPDFFontCollectionData& cff = f.Select(8);
  ASSERT_NE(RasterizerAs<TPDFType1Decoder>(cff), nullptr);
  EXPECT_EQ(RasterizerAs<TPDFType1Decoder>(cff)->FontKind, 2);

  // A symbolic TrueType font draws by code; its /Differences reach only the
  // Unicode texts (and the keys when text is extracted).
  const TPDFFontCollectionData& sym = f.Select(11);
  EXPECT_EQ(sym.GlyphKeys['A'], "CID:65");
  EXPECT_EQ(sym.Unicodes['A'], u"B");
  // Without /Widths the embedded program's advances are used.
  const TPDFFontCollectionData& noWidths = f.Select(13);
  EXPECT_NEAR(noWidths.Widths['W'], 944, 1);
  EXPECT_NEAR(noWidths.Widths['i'], 222, 1);

  // The program is still read, finding its parts by itself.
  const TPDFFontCollectionData& broken = f.Select(14);
  ASSERT_NE(RasterizerAs<TPDFType1Decoder>(broken), nullptr);
  EXPECT_FALSE(RasterizerAs<TPDFType1Decoder>(broken)->CharStrings.empty());

  // The whole program goes on to the CFF reader.
  const TPDFFontCollectionData& cffInTrueType = f.Select(17);
  auto* cffr = RasterizerAs<TPDFType1Decoder>(cffInTrueType);
  ASSERT_NE(cffr, nullptr);
  EXPECT_EQ(cffr->FontKind, 2);
  EXPECT_FALSE(cffr->CharStrings.empty());

  TPDFFontCollection extraction;
  extraction.LoadGlyphs = true;
  extraction.TextExtraction = true;
  extraction.SelectFont(f.Doc.Store->NewIndRef(11, 0));
  EXPECT_EQ(extraction.CurrentFont->GlyphKeys['A'], "B");
}

// The threads of a page run read one file into documents of their own and
// share its embedded programs and the installed faces of fonts without one:
// each is read once, a symbolic and a plain font over one TrueType stream
// keep rasterisers of their own, the records are those of a collection that
// shares nothing, and glyphs drawn on several threads at once are those one
// thread draws.
TEST(FontCollection, ThreadsShareEmbeddedPrograms) {
  std::vector<std::string> objects = EmbeddedProgramObjects();
  if (objects.empty()) GTEST_SKIP() << "installed fonts missing";
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");  // 19
  const auto programs = std::make_shared<TSharedFontPrograms>();
  TFontFile alone(objects), first(objects), second(objects);
  first.Fonts.SharedPrograms = second.Fonts.SharedPrograms = programs;
  const int32_t fonts[] = {2, 5, 8, 11, 13, 14, 17, 19};
  for (const int32_t n : fonts) {
    const TPDFFontCollectionData& own = alone.Select(n);
    const TPDFFontCollectionData& x = first.Select(n);
    const TPDFFontCollectionData& y = second.Select(n);
    ASSERT_NE(x.GlyphRasterizer, nullptr) << n;
    EXPECT_EQ(x.GlyphRasterizer, y.GlyphRasterizer) << n;
    EXPECT_NE(x.GlyphRasterizer, own.GlyphRasterizer) << n;
    EXPECT_EQ(x.Embedded, own.Embedded) << n;
    for (size_t code = 0; code < 256; ++code) {
      EXPECT_EQ(x.Widths[code], own.Widths[code]) << n << " code " << code;
      EXPECT_EQ(x.GlyphKeys[code], own.GlyphKeys[code]) << n << " code " << code;
      EXPECT_EQ(x.Unicodes[code], own.Unicodes[code]) << n << " code " << code;
    }
  }
  // Programs 4 (plain and symbolic), 7, 10 (as CFF and as TrueType) and 16,
  // and Helvetica's face.
  EXPECT_EQ(programs->Count(), 7u);
  EXPECT_EQ(first.Select(2).GlyphRasterizer, first.Select(13).GlyphRasterizer);
  EXPECT_NE(first.Select(2).GlyphRasterizer, first.Select(11).GlyphRasterizer);

  // The printable codes of every font, twice over, as one thread draws them.
  auto draw = [](TPDFFontCollectionData& font) {
    TPDFRecordingCanvas canvas;
    for (int pass = 0; pass < 2; ++pass)
      for (size_t code = 32; code < 127; ++code) {
        double x = 0, y = 0;
        font.GlyphRasterizer->DrawGlyph(x, y, &canvas, TPDFMatrix{0.01, 0, 0, 0.01, 5, 5}, font.GlyphKeys[code],
                                        false);
      }
    return canvas.Trace();
  };
  for (const int32_t n : fonts) {
    const std::string expected = draw(alone.Select(n));
    TPDFFontCollectionData& shared = first.Select(n);
    std::vector<std::string> traces(4);
    std::vector<std::thread> threads;
    for (std::string& trace : traces) threads.emplace_back([&] { trace = draw(shared); });
    for (std::thread& t : threads) t.join();
    for (const std::string& trace : traces) EXPECT_TRUE(trace == expected) << n;
  }
}

TEST(FontCollection, CIDFontsWithoutAProgram) {
  TFontFile f({"<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /UniJIS-UCS2-H "
               "/DescendantFonts [3 0 R] >>",
               "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor << /Flags 6 >> >>",
               "<< /Type /Font /Subtype /Type0 /BaseFont /CourierStd /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
               "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /CourierStd /CIDSystemInfo << /Registry (Adobe) "
               "/Ordering (Identity) /Supplement 0 >> /FontDescriptor << /Flags 32 >> >>",
               "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H "
               "/DescendantFonts [<< /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 /DW 1000 /CIDSystemInfo "
               "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>] >>"});
  const TPDFFontCollectionData& ryumin = f.Select(2);
  auto* simple = RasterizerAs<TPDFSimpleTrueTypeRasterizer>(ryumin);
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->HolderFont().Charset, SHIFTJIS_CHARSET);
  ASSERT_NE(ryumin.CIDMap, nullptr);  // CID -> Unicode, shared
  EXPECT_FALSE(ryumin.OwnsCIDMap);
  EXPECT_FALSE(ryumin.GlyphMapEnabled);
  const int32_t cid = f.Fonts.LookupCMapCode(ryumin.CMapIndex, 0x3042);
  EXPECT_EQ(cid, 843);
  EXPECT_EQ(ryumin.CIDMap->Find(static_cast<uint16_t>(cid)), 0x3042);
  EXPECT_FALSE(ryumin.ToUnicodeOff);
  std::u16string text;
  f.Fonts.GetUnicode(0x3042, text);  // no ToUnicode: the code itself
  EXPECT_EQ(text, u"\u3042");

  const TPDFFontCollectionData& courier = f.Select(4);
  EXPECT_TRUE(courier.IdentityCollection);
  EXPECT_TRUE(courier.StandardOrdering);
  EXPECT_EQ(courier.LoadedName, "Courier");
  ASSERT_NE(RasterizerAs<TPDFSimpleTrueTypeRasterizer>(courier), nullptr);
  EXPECT_EQ(StandardLatinCIDTable()[1], 32);
  EXPECT_EQ(StandardLatinCIDTable()[34], 65);  // A
  EXPECT_EQ(StandardLatinCIDTable()[0], -1);

  // Built-in widths by Unicode value for this one name, after /DW.
  const TPDFFontCollectionData& heisei = f.Select(6);
  int32_t w = 0;
  for (auto [code, width] : {std::pair{32, 278}, {33, 278}, {48, 556}, {57, 556}, {64, 1015}, {65377, 500},
                             {65439, 500}}) {
    EXPECT_TRUE(heisei.FindCIDWidth(code, w)) << code;
    EXPECT_EQ(w, width) << code;
  }
  EXPECT_TRUE(heisei.DefaultCIDWidth(w));
  EXPECT_EQ(w, 1000);
}

TEST(FontCollection, Type3FontsKeepTheirProceduresAndMatrix) {
  TFontFile f({"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
               "/CharProcs << /z 4 0 R /a 5 0 R >> /Encoding << /Differences [97 /a /z] >> "
               "/FirstChar 97 /LastChar 98 /Widths [10 20] >>",
               "<< /Type /Font /Subtype /Type3 /FontMatrix [0 0 0 0 0 0] /CharProcs << /a 5 0 R >> >>",
               StreamObject("", "5 0 d0 0 0 m 5 5 l h f"),
               StreamObject("", "10 0 0 0 10 10 d1 % a comment\n"
                                "2 0 0 2 1 1 cm 10 20 m 30 20 l 1 2 3 4 5 6 c h f BI /W 1 /H 1 ID x EI 9 9 l")});
  const TPDFFontCollectionData& font = f.Select(2);
  auto* t3 = RasterizerAs<TPDFType3Rasterizer>(font);
  ASSERT_NE(t3, nullptr);
  EXPECT_EQ(t3->FontMatrix, (TPDFMatrix{0.1, 0, 0, 0.1, 0, 0}));
  EXPECT_TRUE(t3->MatrixUsable);
  EXPECT_EQ(t3->GetGlyphScale(), 1.0);
  EXPECT_EQ(font.Widths['b'], 20);
  std::string text;
  EXPECT_TRUE(t3->GetCharProc("z", text));
  EXPECT_EQ(text, "5 0 d0 0 0 m 5 5 l h f");
  EXPECT_FALSE(t3->GetCharProc("b", text));
  EXPECT_FALSE(t3->GetCharProc("", text));

  // The reduced drawing: paths under cm, placed at the glyph origin and then
  // by the matrix; with no image reader the first inline image ends it.
  using R = TPDFRecordingCanvas;
  struct Case {
    const char* key;
    double x, y;
    TPDFMatrix matrix;
    std::vector<std::string> lines;
  } cases[] = {
      {"z", 0, 0, TPDFMatrix::Identity(),
       {R::Line("BeginPath"), R::Line("MoveTo", {0, 0}), R::Line("LineTo", {5, 5}), R::Line("ClosePath"),
        R::Line("Fill")}},
      {"z", 10, 20, {2, 0, 0, 2, 1, 0},
       {R::Line("BeginPath"), R::Line("MoveTo", {21, 40}), R::Line("LineTo", {31, 50}), R::Line("ClosePath"),
        R::Line("Fill")}},
      {"a", 0, 0, TPDFMatrix::Identity(),
       {R::Line("BeginPath"), R::Line("MoveTo", {21, 41}), R::Line("LineTo", {61, 41}),
        R::Line("CurveTo", {3, 5, 7, 9, 11, 13}), R::Line("ClosePath"), R::Line("Fill")}},
  };
  for (const Case& c : cases) {
    R canvas;
    double x = c.x, y = c.y;
    EXPECT_EQ(t3->DrawGlyph(x, y, &canvas, c.matrix, c.key, false), 1) << c.key;
    EXPECT_EQ(canvas.Lines(), c.lines) << c.key;
  }
  R canvas;
  double x = 0, y = 0;
  EXPECT_EQ(t3->DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(), "missing", false), 0);

  // A matrix that cannot be inverted keeps the procedures but gives none out.
  auto* flat = RasterizerAs<TPDFType3Rasterizer>(f.Select(3));
  ASSERT_NE(flat, nullptr);
  EXPECT_FALSE(flat->MatrixUsable);
  EXPECT_FALSE(flat->GetCharProc("a", text));
}

TEST(FontCollection, Type3MatrixKeepsItsNumericItems) {
  // A six-item array takes every number in its place; an item that is not a
  // number keeps the identity's element there. Other shapes keep the identity.
  struct TCase {
    const char* matrix;
    TPDFMatrix expected;
  } cases[] = {
      {"[0.001 0 0 0.001 0 /f]", {0.001, 0, 0, 0.001, 0, 0}},
      {"[0.001 0 0 0.001 5 (x)]", {0.001, 0, 0, 0.001, 5, 0}},
      {"[/a 0 0 0.002 0 0]", {1, 0, 0, 0.002, 0, 0}},
      {"[0.001 0 0 0.001 0]", TPDFMatrix::Identity()},
      {"/Identity", TPDFMatrix::Identity()},
  };
  std::vector<std::string> objects;
  for (const TCase& c : cases)
    objects.push_back(std::string("<< /Type /Font /Subtype /Type3 /FontMatrix ") + c.matrix + " /CharProcs << >> >>");
  TFontFile f(objects);
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto* t3 = RasterizerAs<TPDFType3Rasterizer>(f.Select(int32_t(i) + 2));
    ASSERT_NE(t3, nullptr) << cases[i].matrix;
    EXPECT_EQ(t3->FontMatrix, cases[i].expected) << cases[i].matrix;
    EXPECT_TRUE(t3->MatrixUsable) << cases[i].matrix;
  }
}

TEST(FontCollection, Type3ReducedDrawingTakesPathsAndInlineImages) {
  // Glyphs: the square of the drawing rules, a curve short of operands, a
  // d1 line before a path, and two image masks in one procedure (2 x 2, 1
  // bit) with paths around them; q and Q are not among the reduced operators.
  const std::string image = "BI /W 2 /H 2 /IM true ID " + std::string("\x40\x80", 2) + " EI";
  TFontFile f({"<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << "
               "/sq 3 0 R /cv 4 0 R /d1 5 0 R /im 6 0 R >> >>",
               StreamObject("", "0 0 m 100 0 l 100 100 l h f"),
               StreamObject("", "5 6 c"),
               StreamObject("", "10 0 0 0 10 10 d1 1 2 m"),
               StreamObject("", "4 0 0 2 0 0 cm " + image + " 1 1 m 2 0 0 4 0 0 cm " + image + " 2 2 l")});
  auto* t3 = RasterizerAs<TPDFType3Rasterizer>(f.Select(2));
  ASSERT_NE(t3, nullptr);
  t3->OnReadInlineImage = MakeType3ImageReader(*t3);
  using R = TPDFRecordingCanvas;
  const struct {
    const char* key;
    std::vector<std::string> lines;
  } cases[] = {
      {"sq", {R::Line("BeginPath"), R::Line("MoveTo", {10, 20}), R::Line("LineTo", {110, 20}),
              R::Line("LineTo", {110, 120}), R::Line("ClosePath"), R::Line("Fill")}},
      {"cv", {R::Line("BeginPath"), R::Line("CurveTo", {10, 20, 10, 20, 15, 26})}},
      {"d1", {R::Line("BeginPath"), R::Line("MoveTo", {11, 22})}},
      // Each image through the corners of its unit square; the scan goes on
      // after the second image, never back to the first.
      {"im", {R::Line("BeginPath"), R::Line("DrawImageWithMatrix", {10, 22, 14, 22, 10, 20}),
              R::Line("MoveTo", {14, 22}), R::Line("DrawImageWithMatrix", {10, 28, 18, 28, 10, 20}),
              R::Line("LineTo", {26, 36})}},
  };
  const TPDFImageDecoderCounters before = ImageDecoderCounters();
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& c : cases) {
      R canvas;
      double x = 10, y = 20;
      EXPECT_EQ(t3->DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(), c.key, false), 1) << c.key;
      EXPECT_EQ(canvas.Lines(), c.lines) << c.key << " pass " << pass;
    }
  }
  // Both images decoded once, whatever the number of uses.
  EXPECT_EQ(ImageDecoderCounters().Decodes - before.Decodes, 2u);
  // A glyph name that differs only in case is not found.
  R canvas;
  double x = 0, y = 0;
  EXPECT_EQ(t3->DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(), "SQ", false), 0);
  EXPECT_TRUE(canvas.Lines().empty());
}
