// SPDX-License-Identifier: Apache-2.0
// Library fonts: the standard fonts' codes and widths, and installed
// TrueType faces embedded as subset Type0 fonts.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "core/CMap.h"
#include "core/Document.h"
#include "core/Objects.h"
#include "fonts/Font.h"
#include "fonts/TrueTypeParser.h"
#include "platform/FontHost.h"

namespace {

// Gives each test a fresh blank document, whose store receives the objects of the fonts that are
// added.
struct Doc {
  Doc() { doc.InitBlankDocument(); }
  TPDFDocument doc;
};

TEST(LibraryFont, StandardWidthsAndCodes) {
  Doc d;
  struct TCase {
    int32_t index;
    char16_t c;
    int32_t width;
  };
  // The published metrics; the no-break space measures as the space.
  const TCase cases[] = {{0, u'A', 600}, {4, u'A', 667},  {5, u'A', 722},      {8, u'A', 722},
                         {10, u'A', 611}, {11, u'A', 667}, {0, 0x20AC, 600},  {4, 0x20AC, 556},
                         {8, 0x20AC, 500}, {4, 0x00A0, 278}, {4, u' ', 278},    {4, 0x0416, 0},
                         {12, 0x03B1, 631}, {13, 0x0041, 692}};
  for (const TCase& c : cases) {
    // Each call adds a new font to the document, even for an index that was already added.
    TPDFFont* font = AddStandardFont(d.doc, c.index);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetGlyphWidth(c.c), c.width) << c.index << " U+" << std::hex << int(c.c);
  }
  TPDFFont* helvetica = AddStandardFont(d.doc, 4);
  // U+0416 has width 0 in Helvetica and is dropped from the drawable text, while the no-break
  // space and the euro sign are kept.
  EXPECT_EQ(helvetica->GetDrawableText(u"a\u0416b\u00a0\u20ac"), u"ab\u00a0\u20ac");
  // The result is WinAnsi bytes: the euro becomes 0x80 and é becomes 0xE9. U+0416, which
  // GetDrawableText drops, is written here as a space, so the result keeps its length of four
  // characters.
  EXPECT_EQ(helvetica->EncodeText(u"a\u0416\u20ac\u00e9"), "a \x80\xe9");
  EXPECT_EQ(helvetica->GetKerning('A', 'V'), 0);
  EXPECT_EQ(AddStandardFont(d.doc, 13)->EncodeText(u"A"), "A");
  // Font 12 maps Greek alpha to the byte "a", and its dictionary has no Encoding entry, as checked
  // at the end of the next test.
  EXPECT_EQ(AddStandardFont(d.doc, 12)->EncodeText(u"\u03b1"), "a");
  // Index 14 is past the standard fonts and gives null.
  EXPECT_EQ(AddStandardFont(d.doc, 14), nullptr);
}

TEST(LibraryFont, StandardFontDictionaryAndNames) {
  Doc d;
  // The count before the font is added, so the check that comes later can show that adding a
  // standard font creates objects in the store.
  const int32_t objects = d.doc.Store->GetCount();
  TPDFFont* font = AddStandardFont(d.doc, 9);
  ASSERT_NE(font->Reference, nullptr);
  // Kind 1 marks a standard Type1 font; the embedded Type0 font in the embedding test has Kind 9.
  EXPECT_EQ(font->Kind, 1);
  EXPECT_EQ(font->FontDictionary->AsString(),
            "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Times-Bold\n/Encoding /WinAnsiEncoding\n>>\n");
  // The resource name is "KestrelF" and eight hex digits. A second add of the same font gets
  // another name and counts as a second font, which is why the document then has 2.
  EXPECT_TRUE(std::regex_match(font->ResourceName, std::regex("KestrelF[0-9a-fA-F]{8}")));
  EXPECT_NE(AddStandardFont(d.doc, 9)->ResourceName, font->ResourceName);
  EXPECT_EQ(d.doc.GetFontCount(), 2);
  EXPECT_TRUE(d.doc.HasFont(font));
  // A standard font has no subset to rebuild.
  const int32_t before = d.doc.Store->GetCount();
  // The store's count stays the same across this call, so updating a standard font adds no
  // objects.
  font->UpdateEmbeddedSubset(true);
  EXPECT_EQ(d.doc.Store->GetCount(), before);
  EXPECT_GT(before, objects);
  EXPECT_EQ(AddStandardFont(d.doc, 12)->FontDictionary->GetValue("Encoding"), nullptr);
}

TEST(LibraryFont, WidthLookupSortsWhatWasAdded) {
  // The two codes are added out of order, and each is still found by its code; a code that was
  // never added gives width 0.
  TKestrelWidthLookup lookup;
  lookup.Add(0x420, 600);
  lookup.Add(0x41, 500);
  EXPECT_EQ(lookup.Lookup(0x41), 500);
  EXPECT_EQ(lookup.Lookup(0x420), 600);
  EXPECT_EQ(lookup.Lookup(0x42), 0);
  // The codes 2000 down to 1 include 65 and 1056, the two codes added above, yet the count is 2 +
  // 2000 = 2002, so Add keeps a repeated code as a separate entry.
  for (uint16_t c = 2000; c > 0; --c) lookup.Add(c, c);
  EXPECT_EQ(lookup.Lookup(1500), 1500);
  EXPECT_EQ(lookup.GetCount(), 2002);
}

// ---------------------------------------------------------------------------
// Embedding texts

TEST(TrueTypeEmbedding, ToUnicodeRangesStayWithinOneBlock) {
  // Consecutive codes share one range, so 0x41..0x43 gives a single line. 0xFF and 0x100 are
  // consecutive but fall in different 256-code blocks, so each gets a range of its own.
  EXPECT_EQ(BuildToUnicodeRanges({0x41, 0x42, 0x43}), "1 beginbfrange\n<0041> <0043> <0041>\nendbfrange\n");
  EXPECT_EQ(BuildToUnicodeRanges({0xFF, 0x100}),
            "2 beginbfrange\n<00FF> <00FF> <00FF>\n<0100> <0100> <0100>\nendbfrange\n");
  std::vector<uint16_t> apart;
  // Codes two apart never join, so all 250 are ranges of one code. These are written in blocks of
  // at most 100: 100, 100 and 50, the last block starting at 0x100 + 2 * 200 = 0x290.
  for (uint16_t i = 0; i < 250; ++i) apart.push_back(static_cast<uint16_t>(0x100 + 2 * i));
  const std::string text = BuildToUnicodeRanges(apart);
  EXPECT_EQ(text.find("100 beginbfrange\n"), 0u);
  EXPECT_NE(text.find("endbfrange\n100 beginbfrange\n"), std::string::npos);
  EXPECT_NE(text.find("endbfrange\n50 beginbfrange\n<0290> <0290> <0290>\n"), std::string::npos);
  // The last code is 0x100 + 2 * 249 = 0x2F2. Its 21-character line plus the 11 characters of
  // "endbfrange\n" make 32, so the text ends right after that block.
  EXPECT_EQ(text.size() - text.rfind("<02F2> <02F2> <02F2>\nendbfrange\n"), 32u);
}

// The widths that a /W array gives, by CID.
std::map<int, int> ReadW(const std::string& w) {
  TPDFStructure s;
  std::map<int, int> widths;
  auto* array = PDFObjectAs<TPDFArray>(s.ParseObject(w));
  // A /W entry is either a first CID followed by an array of widths for consecutive CIDs, or a
  // first CID, a last CID and one width for the whole span. The index steps by 2 or by 3 to match.
  for (int32_t i = 0; array && i < array->GetCount();) {
    const int first = PDFObjectAs<TPDFNumeric>(array->GetItem(i))->GetInteger();
    if (auto* list = PDFObjectAs<TPDFArray>(array->GetItem(i + 1))) {
      for (int32_t k = 0; k < list->GetCount(); ++k)
        widths[first + k] = PDFObjectAs<TPDFNumeric>(list->GetItem(k))->GetInteger();
      i += 2;
    } else {
      const int last = PDFObjectAs<TPDFNumeric>(array->GetItem(i + 1))->GetInteger();
      for (int c = first; c <= last; ++c) widths[c] = PDFObjectAs<TPDFNumeric>(array->GetItem(i + 2))->GetInteger();
      i += 3;
    }
  }
  return widths;
}

TEST(TrueTypeEmbedding, WidthArrayRunsAndLists) {
  // Three equal widths become one "first last width" run, while differing widths become a list
  // after the first CID; no codes give an empty array.
  EXPECT_EQ(BuildCIDWidths({65, 66, 67}, {500, 500, 500}), "[ 65 67 500 ]");
  EXPECT_EQ(BuildCIDWidths({65, 66}, {500, 600}), "[ 65 [500 600]]");
  EXPECT_EQ(BuildCIDWidths({}, {}), "[ ]");
  // Mixed runs, lists and gaps give back every width.
  const std::vector<std::vector<std::pair<uint16_t, int32_t>>> tables = {
      {{65, 500}, {66, 500}, {67, 600}, {68, 700}},
      {{65, 500}, {66, 600}, {67, 700}, {68, 700}, {69, 700}},
      {{65, 500}, {67, 500}, {68, 500}, {100, 250}, {101, 250}, {300, 1000}},
      {{32, 278}, {65, 667}, {66, 667}, {67, 722}, {0x391, 667}, {0x392, 667}, {0x410, 667}, {0x411, 656}},
  };
  // Each table is written with BuildCIDWidths and read back with ReadW, so the check fixes only
  // the widths each CID gets, whatever runs, lists or gaps the writer chooses.
  for (const auto& table : tables) {
    std::vector<uint16_t> c;
    std::vector<int32_t> w;
    std::map<int, int> expected;
    for (auto [code, width] : table) {
      c.push_back(code);
      w.push_back(width);
      expected[code] = width;
    }
    const std::string text = BuildCIDWidths(c, w);
    EXPECT_EQ(ReadW(text), expected) << text;
  }
}

// ---------------------------------------------------------------------------
// Embedding installed faces

// The subset program that a font embeds.
std::string SubsetProgram(TPDFFont& font) {
  // Follows DescendantFonts[0], then its FontDescriptor, then the FontFile2 stream, and returns
  // the decoded TrueType program, or an empty string when there is no FontFile2.
  auto* descendants = PDFObjectAs<TPDFArray>(font.FontDictionary->GetValue("DescendantFonts"));
  auto* descendant = PDFObjectAs<TPDFDictionary>(PDFObjectAs<TPDFIndRef>(descendants->GetItem(0))->Resolve());
  auto* descriptor = PDFObjectAs<TPDFDictionary>(descendant->GetValue("FontDescriptor", true));
  auto* file = PDFObjectAs<TPDFStream>(descriptor->GetValue("FontFile2", true));
  return file ? file->GetDecodedData() : std::string();
}

TEST(TrueTypeEmbedding, EmbedsAnInstalledFaceWithJustTheUsedCharacters) {
  // The test is skipped, not failed, on systems with no face that the font host installs for the
  // name Arial.
  if (!TFontHost::Instance().IsInstalled("Arial", ANSI_CHARSET)) GTEST_SKIP() << "no face stands for Arial";
  Doc d;
  TPDFFont font(d.doc.Store.get(), "KestrelF00000001");
  const std::u16string text = u"Hello \u03a9\u0416";
  ASSERT_TRUE(font.EmbedTrueTypeFont("Arial [Bold]", text, 2, false, ANSI_CHARSET, true));
  // BaseFont is a six-capital-letter subset tag, then "+", then the font name with its space and
  // brackets kept.
  EXPECT_TRUE(std::regex_match(font.BaseFont, std::regex("[A-Z]{6}\\+Arial \\[Bold\\]"))) << font.BaseFont;
  EXPECT_EQ(font.FontName, "Arial [Bold]");
  EXPECT_EQ(font.Kind, 9);
  ASSERT_NE(font.Reference, nullptr);
  const std::string dict = font.FontDictionary->AsString();
  EXPECT_NE(dict.find("/Subtype /Type0"), std::string::npos) << dict;
  EXPECT_NE(dict.find("/Encoding /Identity-H"), std::string::npos);
  // In the dictionary the BaseFont name escapes the space and the brackets as #20, #5B and #5D;
  // substr(0, 7) is the tag together with its "+".
  EXPECT_NE(dict.find("/BaseFont /" + font.BaseFont.substr(0, 7) + "Arial#20#5BBold#5D"), std::string::npos) << dict;

  auto* toUnicode = PDFObjectAs<TPDFStream>(font.FontDictionary->GetValue("ToUnicode", true));
  ASSERT_NE(toUnicode, nullptr);
  const std::string cmap = toUnicode->GetDecodedData();
  EXPECT_NE(cmap.find("\n/WMode 0 def\n"), std::string::npos);
  // H, e and l are not consecutive codes, so each is written as a range of one code.
  EXPECT_NE(cmap.find("<0048> <0048> <0048>\n<0065> <0065> <0065>\n<006C> <006C> <006C>\n"), std::string::npos)
      << cmap;

  // Bold widths in 1/1000 em: Liberation Sans Bold (Arial's metrics) H is 722.
  EXPECT_EQ(font.GetGlyphWidth(u'H'), 722);
  // "x" is not in the embedded text and gives width 0, while "H" has its bold width.
  EXPECT_EQ(font.GetGlyphWidth(u'x'), 0);
  // Identity-H writes two big-endian bytes per character, equal here to its UTF-16 value: H
  // becomes 00 48 and U+0416 becomes 04 16.
  EXPECT_EQ(font.EncodeText(u"H\u0416"), std::string("\0H\x04\x16", 4));
  // Unlike Helvetica, which drops characters it cannot draw, all three characters are returned
  // even though they are not embedded yet.
  EXPECT_EQ(font.GetDrawableText(u"xyz"), u"xyz");

  // The subset's own cmap holds just the characters given.
  TPDFTrueTypeParser subset;
  subset.LoadFromString(SubsetProgram(font));
  const int32_t index = subset.FindCmapSubtable(3, 1);
  ASSERT_GE(index, 0);
  TPDFTTEncodingRecord record;
  subset.GetCmapEncodingRecord(index, record);
  // The codes mapped by the subset's (3, 1) cmap, sorted, must equal the distinct characters of
  // the text. That is seven characters: H e l o, the space, Ω and Ж.
  std::u16string mapped(record.Codes.begin(), record.Codes.end());
  std::sort(mapped.begin(), mapped.end());
  std::u16string used = text;
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  EXPECT_EQ(mapped, used);
  // The upper bound of 10 glyphs for those seven characters shows the subset does not carry the
  // whole face.
  EXPECT_LE(subset.GlyphCount(), 10);

  // Characters drawn later join the set; the save's update embeds them.
  font.GetDrawableText(u"Z");
  font.UpdateEmbeddedSubset(true);
  subset.LoadFromString(SubsetProgram(font));
  // After the update, the rebuilt program maps Z to a glyph other than glyph 0, and the same
  // ToUnicode stream now holds Z's range.
  EXPECT_GE(subset.GlyphForCode(subset.FindCmapSubtable(3, 1), u'Z'), 1);
  EXPECT_NE(toUnicode->GetDecodedData().find("<005A> <005A> <005A>"), std::string::npos);
}

TEST(TrueTypeEmbedding, FaceOfACollectionIsCutLoose) {
  TFont face;
  face.Name = "WenQuanYi Micro Hei";
  face.Size = 750;
  TSystemFont font(face, 96);
  // GetFontData with the ttcf tag gives the collection's size, or GDI_ERROR when the face is not
  // in a collection. The test is skipped in that case or when the face is not valid.
  const uint32_t collection = font.GetFontData(TSystemFont::Tag("ttcf"), 0, nullptr, 0);
  if (!font.Valid() || collection == GDI_ERROR) GTEST_SKIP() << "no font collection installed";
  const uint32_t size = font.GetFontData(0, 0, nullptr, 0);
  std::string data(size, '\0');
  ASSERT_EQ(font.GetFontData(0, 0, data.data(), size), size);
  TPDFTrueTypeParser parser;
  // The table offsets in the face's data are moved by the collection's size minus the face's size,
  // after which the data loads as a standalone font.
  parser.RebaseTableOffsets(data, static_cast<int64_t>(collection) - size);
  TPDFTrueTypeParser standalone;
  standalone.LoadFromString(data);
  // More than 20000 glyphs and a (3, 1) cmap show that the rebased data was read as the full face.
  EXPECT_GT(standalone.GlyphCount(), 20000);
  EXPECT_GE(standalone.FindCmapSubtable(3, 1), 0);

  Doc d;
  TPDFFont embedded(d.doc.Store.get(), "KestrelF00000002");
  ASSERT_TRUE(embedded.EmbedTrueTypeFont("WenQuanYi Micro Hei", u"\u4e2d\u6587 Ab\u03b2\u0436", 3, false,
                                         DEFAULT_CHARSET, true));
  TPDFTrueTypeParser subset;
  subset.LoadFromString(SubsetProgram(embedded));
  EXPECT_GE(subset.GlyphForCode(subset.FindCmapSubtable(3, 1), 0x4e2d), 1);
  // The subset built from that face maps U+4E2D to a real glyph and keeps at most 10 glyphs out of
  // more than 20000.
  EXPECT_LE(subset.GlyphCount(), 10);
}

}  // namespace
