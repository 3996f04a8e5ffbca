// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "core/Utilities.h"

namespace {

TEST(TextRoutines, PositionsAndCopies) {
  // FindSubText takes the pattern first and returns a 1-based position, which is 3 for the first
  // "cd". It returns 0 when the pattern is absent or empty.
  EXPECT_EQ(FindSubText("cd", "abcdcd"), 3);
  EXPECT_EQ(FindSubText("x", "abc"), 0);
  EXPECT_EQ(FindSubText("", "abc"), 0);
  // CopyText starts at a 1-based index, and start 0 acts like 1. The count is clipped at the end
  // of the text, and a start past the end or a negative count gives "".
  EXPECT_EQ(CopyText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(CopyText("abcdef", 0, 2), "ab");
  EXPECT_EQ(CopyText("abcdef", 5, 99), "ef");
  EXPECT_EQ(CopyText("abcdef", 7, 1), "");
  EXPECT_EQ(CopyText("abcdef", 2, -1), "");
  // Control bytes such as \x01 are trimmed at both ends along with spaces.
  EXPECT_EQ(TrimText(" \t\r\nab c\x01 "), "ab c");
  // The trailing U+00A0 is kept, so the wide trim does not treat a non-breaking space as space.
  EXPECT_EQ(TrimWideSpaces(u"  a\tb\u00A0 "), u"a\tb\u00A0");
  EXPECT_TRUE(TextStartsWith("[ 1 0]", "[ 1 0"));
  EXPECT_TRUE(TextStartsWith("abc", ""));
  EXPECT_FALSE(TextStartsWith("ab", "abc"));
  EXPECT_TRUE(TextEndsWith("file.pdf", ".pdf"));
  EXPECT_FALSE(TextEndsWith("df", ".pdf"));
  // Only ASCII letters change; the bytes of multibyte characters are left as they are.
  EXPECT_EQ(UpperCaseText("abc\xC3\xA9z"), "ABC\xC3\xA9Z");
  EXPECT_EQ(WidePos(u"b", u"abcb"), 2);
  EXPECT_EQ(WidePos(u"", u"abc"), 0);
  std::u16string target = u"ad";
  // The 1-based position 2 inserts before the second unit. Positions before the start go to the
  // front, and positions past the end append.
  WideInsertText(u"bc", target, 2);
  EXPECT_EQ(target, u"abcd");
  WideInsertText(u"<", target, -4);
  WideInsertText(u">", target, 99);
  EXPECT_EQ(target, u"<abcd>");
}

TEST(TextRoutines, Replace) {
  // Flags 0 replace only the first match.
  EXPECT_EQ(ReplaceText("a-b-c", "-", "+", 0), "a+b-c");
  EXPECT_EQ(ReplaceText("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
  EXPECT_EQ(ReplaceText("aXbxc", "x", "", rfReplaceAll | rfIgnoreCase), "abc");
  // An empty pattern leaves the text unchanged, and replacement text is not searched again, so
  // "aaa" gives six a's and the loop ends.
  EXPECT_EQ(ReplaceText("abc", "", "z", rfReplaceAll), "abc");
  EXPECT_EQ(ReplaceText("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
  // Ignoring case finds the pattern in any case and keeps the input's own case.
  EXPECT_EQ(ReplaceWideText(u"Stra\u00DFe \u00C9t\u00E9", u"\u00E9T\u00C9", u"x",
                            rfIgnoreCase), u"Stra\u00DFe x");
  // Ignoring case matches both "Ab" and "AB"; without the flag neither is the lowercase "ab".
  EXPECT_EQ(ReplaceWideText(u"AbAB", u"ab", u"-", rfReplaceAll | rfIgnoreCase), u"--");
  EXPECT_EQ(ReplaceWideText(u"AbAB", u"ab", u"-", rfReplaceAll), u"AbAB");
}

TEST(TextRoutines, Compare) {
  // Results are exactly -1, 0 or 1, and case folding also covers multibyte UTF-8 letters.
  EXPECT_EQ(CompareTextIgnoreCase("Helvetica", "HELVETICA"), 0);
  EXPECT_EQ(CompareTextIgnoreCase("a", "B"), -1);
  EXPECT_EQ(CompareTextIgnoreCase("b", "A"), 1);
  EXPECT_EQ(CompareTextIgnoreCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"), 0);
  // The case-sensitive order puts "a" before "A" but "A" before "b", so letters order first and
  // case only breaks ties. A proper prefix sorts first.
  EXPECT_EQ(CompareTextCaseSensitive("a", "A"), -1);
  EXPECT_EQ(CompareTextCaseSensitive("A", "b"), -1);
  EXPECT_EQ(CompareTextCaseSensitive("ab", "ab"), 0);
  EXPECT_EQ(CompareTextCaseSensitive("ab", "abc"), -1);
  // A lone 0xFF byte and a two-byte sequence must not compare equal.
  EXPECT_NE(CompareTextCaseSensitive("\xFF", "\xC3\xBF"), 0);
}

TEST(TextRoutines, TaggedWideText) {
  const std::u16string tagged = {0xE703, 0xF800, u'a', u'b', u'c', u'd'};
  // The two leading tag units are removed. The first case keeps three of the four units that
  // follow, the second keeps its only unit, and untagged text comes back unchanged.
  EXPECT_EQ(UnpackTaggedWideText(tagged), u"abc");
  const std::u16string shortTag = {0xE710, 0xF800, u'a'};
  EXPECT_EQ(UnpackTaggedWideText(shortTag), u"a");
  EXPECT_EQ(UnpackTaggedWideText(u"plain"), u"plain");
  EXPECT_EQ(CopyTextUnique("abc"), "abc");
}

// The cases cover descending ranges, which stay in written order unless sort is set, and
// duplicates, which are dropped unless allowed and fail with failDup. Junk characters are skipped
// unless failOther is set, and pages out of range are clipped unless failOut is set. Malformed
// ranges such as "3-5-7" fail. In the last case the huge end is clipped to 10 and the already
// listed 9 is skipped.
TEST(PageRanges, Cases) {
  struct Case {
    const char* text;
    int last;
    bool failOut, failOther, failDup, allowDup, sort;
    std::vector<int32_t> want;
  } cases[] = {
      {"1,3-5", 10, false, false, false, false, false, {1, 3, 4, 5}},
      {"5-3", 10, false, false, false, false, false, {5, 4, 3}},
      {"5-3", 10, false, false, false, false, true, {3, 4, 5}},
      {"2,2", 10, false, false, false, false, false, {2}},
      {"2,2", 10, false, false, false, true, false, {2, 2}},
      {"2,2", 10, false, false, true, false, false, {}},
      {"1,x2", 10, false, false, false, false, false, {1, 2}},
      {"1,x2", 10, false, true, false, false, false, {}},
      {"0-20", 10, false, false, false, false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"0-20", 10, true, false, false, false, false, {}},
      {"3-5-7,-2,8-", 10, false, false, false, false, false, {}},
      {"", 10, false, false, false, false, false, {}},
      {"abc", 10, false, false, false, false, false, {}},
      {"9,1-2000000000", 10, false, false, false, false, false, {9, 1, 2, 3, 4, 5, 6, 7, 8, 10}},
  };
  for (const auto& c : cases) {
    // The list starts as {99}, which shows the result replaces the old contents and is empty on
    // failure.
    TKestrelPageList pages = {99};
    const bool ok = ParsePageRangeList(c.text, 1, c.last, c.failOut, c.failOther, c.failDup,
                                       c.allowDup, c.sort, pages);
    EXPECT_EQ(pages, c.want) << c.text;
    // Success is reported exactly when pages come out.
    EXPECT_EQ(ok, !c.want.empty()) << c.text;
  }
}

TEST(PDFDate, WellFormedInSeveralZones) {
  // The old TZ is copied, because setenv may invalidate the pointer getenv returned.
  const char* const saved = getenv("TZ");
  const std::string keep = saved ? saved : "";
  struct Case {
    const char* tz;
    const char* suffix;
  } cases[] = {
      {"UTC0", "Z"},           {"CET-2", "+02'00'"},  {"IST-5:30", "+05'30'"},
      {"NST3:30", "-03'30'"},  {"EST5", "-05'00'"},   {"XYZ-12:45", "+12'45'"},
  };
  for (const auto& c : cases) {
    // POSIX TZ offsets count west as positive, so "CET-2" must produce "+02'00'". The cases
    // include half-hour and 45-minute offsets.
    setenv("TZ", c.tz, 1);
    const std::string d = GetPDFDateNow();
    ASSERT_TRUE(TextStartsWith(d, "D:")) << d;
    ASSERT_GE(d.size(), 17u) << d;
    // After "D:" come 14 digits for year, month, day, hour, minute and second, and the zone suffix
    // follows from index 16.
    for (size_t i = 2; i < 16; ++i) EXPECT_TRUE(isdigit(static_cast<unsigned char>(d[i]))) << d;
    const int month = std::stoi(d.substr(6, 2)), day = std::stoi(d.substr(8, 2));
    const int hour = std::stoi(d.substr(10, 2)), minute = std::stoi(d.substr(12, 2));
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << d;
    EXPECT_TRUE(hour < 24 && minute < 60 && std::stoi(d.substr(14, 2)) < 60) << d;
    EXPECT_EQ(d.substr(16), c.suffix) << c.tz;
  }
  if (saved)
    setenv("TZ", keep.c_str(), 1);
  else
    unsetenv("TZ");
}

}  // namespace
