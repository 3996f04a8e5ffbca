// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include "platform/PlatformDigest.h"
#include "platform/PlatformRandom.h"
#include "platform/PlatformText.h"

namespace {

TEST(Utf8Char, WellFormedOnly) {
  struct Case {
    std::string bytes;
    std::vector<int32_t> chars;
  } cases[] = {
      {"A\xC3\xA9", {'A', 0xE9}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"\xF4\x90\x80\x80", {-1, -1, -1, -1}},   // above U+10FFFF: F4 then stray bytes
      {"\xED\xA0\x80", {-1, -1, -1}},           // an encoded surrogate
      {"\xC0\xAF", {-1, -1}},                   // overlong
      {"\xE2\x82", {-1}},                       // cut short
      {"\xE2\x82" "A", {-1, 'A'}},              // the breaking byte starts the next one
      {"\xFF", {-1}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> got;
    size_t pos = 0;
    while (pos < c.bytes.size()) got.push_back(DecodeUtf8Char(c.bytes, pos));
    EXPECT_EQ(got, c.chars) << c.bytes;
  }
}

TEST(AnsiText, IsUtf8) {
  EXPECT_EQ(AnsiToWide("a\xC3\xA9\xF0\x9F\x98\x80"), u"a\u00E9\U0001F600");
  EXPECT_EQ(WideToAnsi(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(AnsiToWide("\xFF" "b"), u"\uFFFDb");
  EXPECT_EQ(WideToAnsi(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(WideCharToUpper(u'\u00E9'), u'\u00C9');
  EXPECT_EQ(WideCharToLower(u'\u0391'), u'\u03B1');
}

// Every kind of line end becomes the one asked for; nothing else changes.
TEST(OutgoingText, LineEndsBecomeLFOrCRLF) {
  const struct {
    std::u16string In, Lf, CrLf;
  } cases[] = {
      {u"", u"", u""},
      {u"one line", u"one line", u"one line"},
      {u"a\r\nb\r\n", u"a\nb\n", u"a\r\nb\r\n"},
      {u"a\nb", u"a\nb", u"a\r\nb"},
      {u"a\rb\r", u"a\nb\n", u"a\r\nb\r\n"},            // a CR alone ends a line too
      {u"a\r\r\nb", u"a\n\nb", u"a\r\n\r\nb"},          // an empty line between
      {u"\r\n\n\r", u"\n\n\n", u"\r\n\r\n\r\n"},
      {u"\u00E9\U0001F600\tx\r\n", u"\u00E9\U0001F600\tx\n", u"\u00E9\U0001F600\tx\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithLineEnds(c.In, false), c.Lf) << WideToAnsi(c.In);
    EXPECT_EQ(WithLineEnds(c.In, true), c.CrLf) << WideToAnsi(c.In);
  }
}

// Case mapping answers as the Unicode locale does for every character of the
// basic plane, those of the caseless scripts answered without the locale
// included.
TEST(AnsiText, CaseMappingAgreesWithTheUnicodeLocale) {
  const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  ASSERT_NE(loc, static_cast<locale_t>(0));
  int wrong = 0;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const char16_t ch = static_cast<char16_t>(c);
    const wint_t up = towupper_l(c, loc), low = towlower_l(c, loc);
    const char16_t wantUp = up <= 0xFFFF ? static_cast<char16_t>(up) : ch;
    const char16_t wantLow = low <= 0xFFFF ? static_cast<char16_t>(low) : ch;
    if (WideCharToUpper(ch) != wantUp || WideCharToLower(ch) != wantLow) ++wrong;
  }
  freelocale(loc);
  EXPECT_EQ(wrong, 0);
  // Names in caseless scripts order by their characters; a cased letter after them still folds.
  EXPECT_EQ(PlatformCompareText("IPA\xE3\x82\xB4", "IPA\xE6\x98\x8E", true), -1);
  EXPECT_EQ(PlatformCompareText("\xE6\x98\x8E\xC3\xA9", "\xE6\x98\x8E\xC3\x89", true), 0);
  EXPECT_EQ(PlatformCompareText("\xE6\x98\x8E\xC3\xA9", "\xE6\x98\x8E\xC3\x89", false), -1);
}

TEST(CompareText, TotalOrderWithCaseTieBreak) {
  EXPECT_EQ(PlatformCompareText("abc", "ABC", true), 0);
  EXPECT_EQ(PlatformCompareText("abc", "ABC", false), -1);
  EXPECT_EQ(PlatformCompareText("ABC", "abd", false), -1);  // letters before case
  EXPECT_EQ(PlatformCompareText("\xC3\xA9", "\xC3\x89", true), 0);
  EXPECT_EQ(PlatformCompareText("", "a", true), -1);
  EXPECT_EQ(PlatformCompareText("\x80", "\x81", true), -1);
  EXPECT_EQ(PlatformCompareText("\x80", "\x80", false), 0);
}

TEST(PlatformRandom, GuidsDiffer) {
  uint8_t a[16], b[16];
  ASSERT_TRUE(PlatformCreateGuid(a));
  ASSERT_TRUE(PlatformCreateGuid(b));
  EXPECT_NE(std::string(a, a + 16), std::string(b, b + 16));
  EXPECT_EQ(a[7] >> 4, 4);
  EXPECT_EQ(a[8] >> 6, 2);
}

TEST(PlatformDigest, RefusesUnknownSizes) {
  uint8_t out[64];
  EXPECT_FALSE(PlatformShaDigest(160, "abc", 3, out));
  EXPECT_TRUE(PlatformShaDigest(256, "abc", 3, out));
  EXPECT_EQ(out[0], 0xBA);
}

}  // namespace
