// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/CMap.h"

namespace {

// Parse puts the optional head above a begincmap/endcmap pair around the body, so header lines
// such as /CMapType or usecmap are read outside the mapping sections.
std::unique_ptr<TCMap> Parse(std::string_view body, std::string_view head = "") {
  std::string text = std::string(head) + "\nbegincmap\n" + std::string(body) + "\nendcmap\n";
  return ParseCMap("test", text);
}

// A negative result from MapCodeToText becomes "<unmapped>", so a test can tell a missing code
// apart from a code that maps to empty text (u"").
std::u16string Map(const TCMap& cmap, uint32_t code) {
  std::u16string text;
  if (cmap.MapCodeToText(code, text) < 0) return u"<unmapped>";
  return text;
}

}  // namespace

TEST(CMapParser, BfRangeWithArrayAndPlainTarget) {
  auto cmap = Parse("2 beginbfrange\n<0000> <0002> [<0041> <0042> <0043>]\n<0010> <0011> <0061>\nendbfrange");
  // The array form gives one entry per array item, so three entries plus the plain range make 4.
  ASSERT_EQ(cmap->BfRangeList.size(), 4u);
  EXPECT_EQ(Map(*cmap, 0), u"A");
  EXPECT_EQ(Map(*cmap, 1), u"B");
  EXPECT_EQ(Map(*cmap, 2), u"C");
  EXPECT_EQ(Map(*cmap, 0x10), u"a");
  EXPECT_EQ(Map(*cmap, 0x11), u"b");
  // 0x12 is one past the high end 0x11 of the second range.
  EXPECT_EQ(Map(*cmap, 0x12), u"<unmapped>");
  // The source codes here are written with two bytes, unlike the one-byte codes in the CMapType
  // test, where IsSingleByte comes out true.
  EXPECT_FALSE(cmap->IsSingleByte);
}

TEST(CMapParser, MultiUnitTargets) {
  auto cmap = Parse(
      "1 beginbfchar\n<0003> <D83DDE00>\nendbfchar\n"
      "1 beginbfrange\n<0020> <0022> <D83DDE00>\nendbfrange\n"
      "1 beginbfrange\n<0030> <0031> <006600660069>\nendbfrange");
  // The two units D83D DE00 form one surrogate pair, so the text is the single code point U+1F600.
  EXPECT_EQ(Map(*cmap, 3), u"\U0001F600");
  // Along a range only the last unit counts up.
  EXPECT_EQ(Map(*cmap, 0x22), u"\U0001F602");
  // 0x31 is one step above 0x30, so the last unit 0069 'i' becomes 006A 'j' and "ffi" turns into
  // "ffj".
  EXPECT_EQ(Map(*cmap, 0x31), u"ffj");
  // Targets longer than four units are kept whole; <> maps to no text.
  auto longer = Parse("3 beginbfchar\n<0004> <062D064E0628064A0628064A00200068>\n<0005> <>\n"
                      "<0006> <0041>\nendbfchar\n"
                      "1 beginbfrange\n<0040> <0041> <00610062006300640065>\nendbfrange");
  EXPECT_EQ(Map(*longer, 4), u"\u062D\u064E\u0628\u064A\u0628\u064A h");
  EXPECT_EQ(Map(*longer, 5), u"");
  EXPECT_EQ(Map(*longer, 6), u"A");
  // One step above 0x40 raises only the last unit 0065 'e' to 'f', giving "abcdf".
  EXPECT_EQ(Map(*longer, 0x41), u"abcdf");
  uint16_t units[4];
  // MapCodeByRanges also finds bfchar entries; for the eight-unit target of code 4 it reports 4
  // units.
  EXPECT_EQ(longer->MapCodeByRanges(4, units), 4);
  // An empty target reports 0 units, while code 7, which no entry covers, reports -1.
  EXPECT_EQ(longer->MapCodeByRanges(5, units), 0);
  EXPECT_EQ(longer->MapCodeByRanges(7, units), -1);
}

TEST(CMapParser, CMapTypeDecidesBetweenCIDAndBFRanges) {
  const char* body =
      "1 begincidrange\n<20> <7e> 1\nendcidrange\n"
      "1 beginbfchar\n<41> <0061>\nendbfchar";
  // With /CMapType 2 the code is looked up in the bfchar entry rather than in the cidrange.
  auto toUnicode = Parse(body, "/CMapType 2 def");
  EXPECT_EQ(toUnicode->MapKind, 1);
  EXPECT_EQ(Map(*toUnicode, 0x41), u"a");
  EXPECT_TRUE(toUnicode->IsSingleByte);
  auto toCID = Parse(body, "/CMapType 1 def");
  EXPECT_EQ(toCID->MapKind, 2);
  // With /CMapType 1 the cidrange wins: 0x41 lies 0x21 above the low end 0x20, so it maps to CID 1
  // + 0x21 = 34.
  EXPECT_EQ(Map(*toCID, 0x41), std::u16string(1, char16_t(0x41 - 0x20 + 1)));
  // 0x7f is past the high end 0x7e, and the bfchar entry is not consulted for this kind.
  EXPECT_EQ(Map(*toCID, 0x7f), u"<unmapped>");
}

TEST(CMapParser, UsecmapAndCodespaceRanges) {
  auto cmap = Parse("2 begincodespacerange\n<00> <80>\n<8140> <9ffc>\nendcodespacerange\n"
                    "1 begincidchar\n<8140> 633\nendcidchar",
                    "/CMapType 1 def\n/90ms-RKSJ-H usecmap");
  // The name is stored without its leading slash.
  EXPECT_EQ(cmap->ParentCMapName, "90ms-RKSJ-H");
  ASSERT_EQ(cmap->CodeSpaceList.size(), 2u);
  EXPECT_EQ(cmap->CodeSpaceList[1].Low, 0x8140u);
  EXPECT_EQ(cmap->CodeSpaceList[1].High, 0x9ffcu);
  EXPECT_EQ(Map(*cmap, 0x8140), std::u16string(1, char16_t(633)));
  // Code lengths come from the codespace ranges, whatever is mapped.
  EXPECT_EQ(cmap->CodeLengthAt("\x41\x42"), 1u);
  // 0x81 is above 0x80, so two bytes are read, and 0x8140 is the low end of the second space.
  EXPECT_EQ(cmap->CodeLengthAt("\x81\x40"), 2u);
  // 0xA040 lies above 0x9ffc and fits no space, so the length is 0.
  EXPECT_EQ(cmap->CodeLengthAt("\xA0\x40"), 0u);
  // A lone 0x81 lacks the second byte that its two-byte space needs.
  EXPECT_EQ(cmap->CodeLengthAt("\x81"), 0u);
  TCMap child;
  // A CMap with no codespace ranges of its own measures codes with the ranges of the CMap passed
  // as the second argument.
  EXPECT_EQ(child.CodeLengthAt("\x81\x40", cmap.get()), 2u);  // the used CMap's ranges
}

// Damaged text is skipped entry by entry; nothing throws and nothing loops.
TEST(CMapParser, DamagedEntriesAreSkipped) {
  auto cmap = Parse(
      "x beginbfchar\n<01> <0041>\nendbfchar\n"           // count not a number: no entries read
      "3 begincidrange\n<00> <ff> abc\n<0000> <00ff> -5\n<20> <30> 7\nendcidrange\n"
      "2 beginbfchar\n<zz> <0041>\n<0009> <41>\nendbfchar\n"
      "2 beginbfrange\n<00000000> <7fffffff> <0041>\n<05> <0006> <0042>\nendbfrange\n"
      "1 begincidrange\n<40> <50> [1 2]\n<60> <70> 3\nendcidrange",
      "/CMapType 2 def");
  // Of all the cidrange entries, only <20> <30> 7 survives: the others have a non-numeric or
  // negative start, an array, or come after the stated count.
  EXPECT_EQ(cmap->CidRangeList.size(), 1u);
  EXPECT_EQ(cmap->CidRangeList[0].Low, 0x20u);
  // The huge range is kept as one range; the mismatched lengths are not.
  ASSERT_EQ(cmap->BfRangeList.size(), 2u);
  // The last unit counts up within 16 bits: 0x41 plus an offset of 0x7ffffffe keeps only 0x003F.
  EXPECT_EQ(Map(*cmap, 0x7ffffffe), std::u16string(1, char16_t(0x41 + 0xfffe)));
  EXPECT_EQ(Map(*cmap, 9), u"");  // a short hex target maps nothing
  // Code 6 is taken from the huge range at offset 6, giving 0x41 + 6 = 0x47.
  EXPECT_EQ(Map(*cmap, 6), std::u16string(1, char16_t(0x47)));
}

TEST(CMapParser, EntryCountsAndTruncatedText) {
  // The count of 1 stops reading after <01> <0041>, and the trailing <03> with no target adds
  // nothing.
  auto cmap = ParseCMap("t", "begincmap 1 beginbfchar <01> <0041> <02> <0042> endbfchar 1 beginbfchar <03>");
  EXPECT_EQ(cmap->BfRangeList.size(), 1u);
  // The array is not closed by an endbfrange, so the whole range is dropped.
  auto huge = ParseCMap("t", "begincmap 1 beginbfrange <00> <ff> [" + std::string(5000, ' ') + "<0041>]");
  EXPECT_TRUE(huge->BfRangeList.empty());
  // Lines starting with % before begincmap are skipped as comments.
  auto comment = ParseCMap("t", "%!PS\n% comment\nbegincmap\n1 beginbfchar\n<01> <0041>\nendbfchar endcmap");
  EXPECT_EQ(Map(*comment, 1), u"A");
}

TEST(CMap, SectionsAndIdentity) {
  TCMap cmap;
  // Sections are made in the order their first argument first appears, so the 2 section comes
  // before the 1 section.
  cmap.AddMapping(2, 0x20, std::string("\x00\x01", 2));
  cmap.AddMapping(2, 0x10, std::string("\x12\x34", 2));
  cmap.AddMapping(1, 0x41, "\x05");
  std::string out;
  EXPECT_TRUE(cmap.MapCode(2, 0x10, out));
  EXPECT_EQ(out, std::string("\x12\x34", 2));
  EXPECT_TRUE(cmap.MapCode(2, 0x99, out));  // unmapped: the space's target
  EXPECT_EQ(out, std::string("\x00\x01", 2));
  EXPECT_FALSE(cmap.MapCode(1, 0x42, out));
  // MapCodeToWord takes a section index, 0 or 1 here, and reads the two target bytes big-endian as
  // 0x1234.
  EXPECT_EQ(cmap.MapCodeToWord(0, 0x10), 0x1234);
  EXPECT_EQ(cmap.MapCodeToWord(1, 0x41), 5);
  // A code missing from the section gives 0.
  EXPECT_EQ(cmap.MapCodeToWord(1, 0x10), 0);
  EXPECT_TRUE(cmap.HasCode(2, 0x20));
  EXPECT_FALSE(cmap.HasCode(1, 0x20));
  ASSERT_EQ(cmap.SectionList.size(), 2u);
  // Codes are kept ascending, even though 0x20 was added before 0x10.
  EXPECT_EQ(cmap.SectionList[0].Codes, (std::vector<uint32_t>{0x10, 0x20}));

  // After SetIdentity a code maps to its own bytes: 0x10 gives 00 10, and the earlier 12 34 target
  // is no longer returned.
  cmap.SetIdentity();
  EXPECT_TRUE(cmap.MapCode(2, 0x10, out));
  EXPECT_EQ(out, std::string("\x00\x10", 2));
  EXPECT_TRUE(cmap.HasCode(1, 0x77));
  // In identity mode the text of a code is that code as a single unit.
  EXPECT_EQ(Map(cmap, 0x1234), std::u16string(1, char16_t(0x1234)));
}

// Many ranges are searched through an index; where ranges overlap the
// narrowest one wins (the first of equal width), and ranges added later are
// seen.
TEST(CMap, RangeLookupKeepsNarrowestMatch) {
  // Disjoint range i covers i*10 to i*10+4; overlapping range i covers 1000-10i to 1000+i and
  // contains every narrower one before it.
  TCMap disjoint, overlapping;
  for (uint32_t i = 0; i < 40; ++i) {
    disjoint.AddBFRange(i * 10, i * 10 + 4, std::u16string(1, char16_t(0x100 + i)));
    overlapping.AddBFRange(1000 - i * 10, 1000 + i, std::u16string(1, char16_t(0x200 + i)));
  }
  // 123 falls in range 12 (120-124) at offset 3, giving 0x100 + 15.
  EXPECT_EQ(Map(disjoint, 123), std::u16string(1, char16_t(0x100 + 12 + 3)));
  // 127 lies in the gap from 125 to 129 between ranges 12 and 13.
  EXPECT_EQ(Map(disjoint, 127), u"<unmapped>");
  EXPECT_EQ(Map(disjoint, 0), std::u16string(1, char16_t(0x100)));
  EXPECT_EQ(Map(disjoint, 394), std::u16string(1, char16_t(0x100 + 39 + 4)));
  EXPECT_EQ(Map(disjoint, 395), u"<unmapped>");
  // 396 is one step into the range added last, so 'Z' counts up to '['.
  disjoint.AddBFRange(395, 399, u"Z");
  EXPECT_EQ(Map(disjoint, 396), u"[");
  // Every overlapping range holds 1000; the narrowest, range 0, covers only 1000 itself.
  EXPECT_EQ(Map(overlapping, 1000), std::u16string(1, char16_t(0x200)));
  // Only ranges with i of 1 or more start at or below 995; range 1 (990-1001) is the narrowest,
  // and 995 sits 5 above its low end.
  EXPECT_EQ(Map(overlapping, 995), std::u16string(1, char16_t(0x201 + 5)));
  // Only range 39 (610-1039) reaches 1039, so its target 0x227 is raised by 1039 - 610.
  EXPECT_EQ(Map(overlapping, 1039), std::u16string(1, char16_t(0x227 + 1039 - 610)));

  // A wide range written first does not hide the codes mapped one by one
  // after it; <20> and <0020> are different codes.
  TCMap wide;
  // The last argument is the byte length of the source codes, here two bytes.
  wide.AddBFRange(0x00FF, 0x01FF, u"\u0E0B", 2);
  wide.AddBFRange(0x0130, 0x0130, u"\u0E40", 2);
  wide.AddBFRange(0x0020, 0x0020, u"\u00FE", 2);
  wide.AddBFRange(0x20, 0x20, u" ", 1);
  uint16_t units[4];
  // 0x0130 lies in both the wide range and the single-code range added after it; the narrower one
  // wins.
  ASSERT_EQ(wide.MapCodeByRanges(0x0130, units, 2), 1);
  EXPECT_EQ(units[0], 0x0E40);
  ASSERT_EQ(wide.MapCodeByRanges(0x0131, units, 2), 1);
  // 0x0131 is 0x32 above the low end 0x00FF of the wide range.
  EXPECT_EQ(units[0], 0x0E0B + 0x32);
  // The length picks the entry: one byte finds the " " entry, two bytes find <0020> mapping to
  // 0xFE.
  ASSERT_EQ(wide.MapCodeByRanges(0x20, units, 1), 1);
  EXPECT_EQ(units[0], 0x20);
  ASSERT_EQ(wide.MapCodeByRanges(0x20, units, 2), 1);
  EXPECT_EQ(units[0], 0xFE);
  // A length no range has falls back to any that holds the value.
  ASSERT_EQ(wide.MapCodeByRanges(0x0130, units, 1), 1);
  // Only the two-byte ranges hold 0x0130, and the narrowest of them still wins.
  EXPECT_EQ(units[0], 0x0E40);
}
