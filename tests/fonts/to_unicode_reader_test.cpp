// SPDX-License-Identifier: Apache-2.0
// The light ToUnicode scanner: codespace, bfrange (plain and array form),
// bfchar, cid sections, damaged text.
#include <gtest/gtest.h>

#include "fonts/FontCollection.h"

namespace {

std::string Wrap(const std::string& codespace, const std::string& body) {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n1 begincodespacerange\n" + codespace +
         "\nendcodespacerange\n" + body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

TPDFCMap Read(const std::string& text, bool* oneByte = nullptr) {
  bool flag = true;
  TPDFCMap ranges = TPDFFontCollection::ReadToUnicodeRanges(text, flag);
  if (oneByte) *oneByte = flag;
  return ranges;
}

std::u16string TextOf(const TPDFCMap& ranges, int code) {
  std::array<std::u16string, 256> empty;
  return TPDFFontCollection::RangesToUnicodes(ranges, empty)[code];
}

}  // namespace

TEST(ToUnicodeReader, HexTokens) {
  struct Case {
    std::string text;
    int32_t value;
    int32_t digits;
    std::string rest;
  } cases[] = {
      {" <0041> <0042>", 0x41, 4, " <0042>"},
      {"<41>", 0x41, 2, ""},
      {"<0041\r>x", 0x41, 4, "x"},    // line end before ">"
      {"<00zz> <0041>", -1, 4, " <0041>"},  // not hexadecimal
      {"[<0041>]", -2, -7, "<0041>]"},  // array signal
      {"no token here", -1, -7, ""},
      {"> <", -1, -7, ""},
  };
  for (const Case& c : cases) {
    std::string_view text = c.text;
    int32_t digits = -7;
    EXPECT_EQ(TPDFFontCollection::ReadHexCode(text, digits), c.value) << c.text;
    EXPECT_EQ(digits, c.digits) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(ToUnicodeReader, HexTargets) {
  struct Case {
    std::string text;
    TResultCodes targets;
  } cases[] = {
      {"<0066>", {0x66}},
      {"<00660069>", {0x66, 0x69}},
      {"<006600>", {0x66}},  // a six-digit token keeps its first four
      {"<D835DC00>", {0xD835, 0xDC00}},
      {"<0066 0069>", {0x66, -1}},
      {"[<0041>", {-2}},
      {"<>", {}},  // an empty target: no text
      {"", {-1}},
  };
  for (const Case& c : cases) {
    std::string_view text = c.text;
    EXPECT_EQ(TPDFFontCollection::ReadHexTargets(text), c.targets) << c.text;
  }
  // A runaway token gives a bounded list.
  std::string huge = "<";
  for (int i = 0; i < 5000; ++i) huge += "0041";
  huge += ">";
  std::string_view text = huge;
  EXPECT_EQ(TPDFFontCollection::ReadHexTargets(text).size(), 512u);
}

TEST(ToUnicodeReader, CodespaceSetsOneByteFlag) {
  bool oneByte = false;
  Read(Wrap("<00> <FF>", ""), &oneByte);
  EXPECT_TRUE(oneByte);
  Read(Wrap("<0000> <FFFF>", ""), &oneByte);
  EXPECT_FALSE(oneByte);
  // A token written right after the keyword still counts.
  Read("begincodespacerange<00><FF>endcodespacerange", &oneByte);
  EXPECT_TRUE(oneByte);
}

TEST(ToUnicodeReader, RangeAndCharSections) {
  const TPDFCMap ranges = Read(Wrap("<0000> <FFFF>",
                                    "1 beginbfrange\n<0003> <0005> <0041>\nendbfrange\n"
                                    "2 beginbfrange\n<0010> <0011> [<0061> <00660069>]\n<0020> <0021> <0030>\nendbfrange\n"
                                    "1 beginbfchar\n<0020> <0020>\nendbfchar\n"));
  ASSERT_EQ(ranges.size(), 5u);
  EXPECT_EQ(ranges[0].Low, 3);
  EXPECT_EQ(ranges[0].High, 5);
  EXPECT_EQ(ranges[0].Targets, TResultCodes{0x41});
  EXPECT_EQ(TextOf(ranges, 5), u"C");
  EXPECT_EQ(ranges[1].Low, 16);
  EXPECT_EQ(ranges[1].High, 16);
  EXPECT_EQ(ranges[1].Targets, TResultCodes{97});
  EXPECT_EQ(ranges[2].Low, 17);
  EXPECT_EQ(ranges[2].Targets, (TResultCodes{102, 105}));
  EXPECT_EQ(TextOf(ranges, 17), u"fi");
  EXPECT_EQ(ranges[3].Low, 0x20);
  EXPECT_EQ(ranges[3].High, 0x21);
  EXPECT_EQ(TextOf(ranges, 0x21), u"1");
  EXPECT_EQ(ranges[4].Low, 32);
  EXPECT_EQ(ranges[4].High, 32);
  EXPECT_EQ(ranges[4].Targets, TResultCodes{32});
  // The later bfchar entry decides code 32 over the range before it.
  EXPECT_EQ(TextOf(ranges, 32), u" ");

  // A code mapped to <> stands for no text and the entries after it are read.
  const TPDFCMap empty = Read(Wrap("<00> <FF>", "2 beginbfchar\n<03> <>\n<04> <0044>\nendbfchar\n"
                                                "1 beginbfrange\n<05> <06> [<> <0046>]\nendbfrange\n"));
  std::array<std::u16string, 256> texts;
  texts.fill(u"?");
  const auto mapped = TPDFFontCollection::RangesToUnicodes(empty, texts);
  EXPECT_EQ(mapped[3], u"");
  EXPECT_EQ(mapped[4], u"D");
  EXPECT_EQ(mapped[5], u"");
  EXPECT_EQ(mapped[6], u"F");
}

TEST(ToUnicodeReader, CidSectionsAndOrderAcrossSections) {
  const TPDFCMap ranges = Read(Wrap("<00> <FF>",
                                    "1 begincidchar\n<41> <0061>\nendcidchar\n"
                                    "1 begincidrange\n<30> <39> <0660>\nendcidrange\n"));
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(TextOf(ranges, 0x41), u"a");
  EXPECT_EQ(TextOf(ranges, 0x32), u"\u0662");
}

TEST(ToUnicodeReader, DamagedText) {
  // No codespace: nothing, even with bfchar sections.
  EXPECT_TRUE(Read("1 beginbfchar\n<01> <0041>\nendbfchar\n").empty());
  // A codespace with one code only.
  EXPECT_TRUE(Read(Wrap("<00>", "1 beginbfchar\n<01> <0041>\nendbfchar\n")).empty());
  // A token that is not hexadecimal ends the section; the next one is read.
  TPDFCMap ranges = Read(Wrap("<00> <FF>", "2 beginbfchar\n<01> <0041>\n<0x> <0042>\n<03> <0043>\nendbfchar\n"
                                           "1 beginbfchar\n<04> <0044>\nendbfchar\n"));
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1].Low, 4);
  // Sections without their end keyword, or with it before the begin, end the
  // scan instead of finding the same section again.
  EXPECT_TRUE(Read(Wrap("<00> <FF>", "endbfrange 1 beginbfrange\n<01> <02> <0041>\n")).empty());
  ranges = Read("begincodespacerange <00> <FF> endcodespacerange endbfchar beginbfchar <01> <0041>");
  EXPECT_TRUE(ranges.empty());
  // A bfchar section cut off before its end keyword reads up to endcmap.
  ranges = Read(Wrap("<00> <FF>", "1 beginbfchar\n<01> <0041>\n"));
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(TextOf(ranges, 1), u"A");
  // Codes beyond 16 bits are dropped.
  EXPECT_TRUE(Read(Wrap("<0000> <FFFF>", "1 beginbfrange\n<10000> <10001> <0041>\nendbfrange\n")).empty());
}

TEST(ToUnicodeReader, RangeArraysAreBounded) {
  // A huge code range with a short array: only the array's codes are mapped,
  // and the entry after the array is still read as an entry of its own.
  const TPDFCMap ranges =
      Read(Wrap("<0000> <FFFF>", "2 beginbfrange\n<0000> <7FFFFFFF> [<0041> <0042>]\n<0100> <0100> <0043>\n"
                                 "endbfrange\n"));
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[1].Low, 1);
  EXPECT_EQ(ranges[1].Targets, TResultCodes{0x42});
  EXPECT_EQ(ranges[2].Low, 0x100);
  EXPECT_EQ(ranges[2].Targets, TResultCodes{0x43});
  // A long array does not spill into the next entry either.
  const TPDFCMap longer =
      Read(Wrap("<00> <FF>", "2 beginbfrange\n<01> <01> [<0041> <0042> <0044>]\n<05> <05> <0045>\nendbfrange\n"));
  ASSERT_EQ(longer.size(), 2u);
  EXPECT_EQ(longer[1].Low, 5);
}

TEST(ToUnicodeReader, RangesToUnicodesKeepsUncoveredTexts) {
  std::array<std::u16string, 256> texts;
  texts[0x41] = u"x";
  texts[0x42] = u"y";
  TPDFCMap ranges{{0x42, 0x43, {0xFFFF}}, {0x200, 0x300, {0x41}}};
  const auto out = TPDFFontCollection::RangesToUnicodes(ranges, texts);
  EXPECT_EQ(out[0x41], u"x");
  EXPECT_EQ(out[0x42], u"\uFFFF");
  EXPECT_EQ(out[0x43], std::u16string(1, u'\0'));  // wraps modulo 65536
}
