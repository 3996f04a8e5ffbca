// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/TextConversion.h"

namespace {

// Builds the string from raw code units, so a case can hold a lone surrogate, a private-use code
// or an embedded zero that a u"" literal would reject or end at.
std::u16string Units(std::initializer_list<char16_t> u) { return std::u16string(u); }

// A leading FE FF selects big-endian UTF-16 and FF FE little-endian; a trailing odd byte is
// dropped after FF FE ("A" from five bytes) but kept as a zero unit after FE FF. Without a mark,
// each byte goes through the PDFDoc table, and the codes shown here with no character come back as
// U+FFFD.
TEST(PDFText, Decoding) {
  struct Case {
    std::string bytes;
    std::u16string want;
  } cases[] = {
      {std::string("\xFE\xFF\x00\x41\xD8\x3D\xDE\x00", 8), u"A\U0001F600"},
      {std::string("\xFE\xFF\x00", 3), std::u16string(1, u'\0')},
      {std::string("\xFE\xFF", 2), u""},
      {std::string("\xFF\xFE\x41\x00", 4), u"A"},
      {std::string("\xFF\xFE\x41\x00\x42", 5), u"A"},
      {"\x80", u"\u2022"},
      {"\xA0\x18\x9F\x7F\xAD\xE9", u"\u20AC\u02D8\uFFFD\uFFFD\uFFFD\u00E9"},
      {"Plain (text)", u"Plain (text)"},
      {std::string("\x01\x00", 2), Units({1, 0})},  // undefined codes map to themselves
      {std::string("\xFE\xFF\xD8\x3D\x00\x41", 6), u"\uFFFDA"},  // lone surrogate
  };
  // Decoding also has to give the right length, since an extra or missing unit makes the strings
  // differ.
  for (const auto& c : cases) EXPECT_EQ(PDFTextToWide(c.bytes), c.want) << c.bytes;
}

// PDFDoc bytes are written when every character has a PDFDoc code. Otherwise, or when the second
// argument is true, the text is written as big-endian UTF-16 behind FE FF, with characters above
// U+FFFF as surrogate pairs. Empty text stays empty even when forced.
TEST(PDFText, EncodingPrefersPDFDoc) {
  EXPECT_EQ(WideToPDFText(u"\u00E9", false), "\xE9");
  EXPECT_EQ(WideToPDFText(u"\u20AC \u2022", false), "\xA0 \x80");
  EXPECT_EQ(WideToPDFText(u"a\u03B1", false), std::string("\xFE\xFF\x00\x61\x03\xB1", 6));
  EXPECT_EQ(WideToPDFText(u"Hi", true), std::string("\xFE\xFF\x00H\x00i", 6));
  EXPECT_EQ(WideToPDFText(u"\U0001F600", false), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
  EXPECT_EQ(WideToPDFText(u"", true), "");
  // Tagged text is cut to its length first.
  EXPECT_EQ(WideToPDFText(Units({0xE702, 0xF800, u'o', u'k', u'!'}), false), "ok");
  // Codes that would begin with a byte-order mark must not be read back as UTF-16.
  EXPECT_EQ(WideToPDFText(u"\u00FE\u00FFx", false), std::string("\xFE\xFF\x00\xFE\x00\xFF\x00x", 8));
  // The reversed pair FF FE is checked only by a round trip, so either form of output passes as
  // long as decoding does not take the bytes for a little-endian mark.
  EXPECT_EQ(PDFTextToWide(WideToPDFText(u"\u00FF\u00FE", false)), u"\u00FF\u00FE");
  // A single FE cannot begin a two-byte mark, so it stays one PDFDoc byte.
  EXPECT_EQ(WideToPDFText(u"\u00FE", false), "\xFE");
  // Round trips through both forms.
  for (const std::u16string& text : {std::u16string(u"Caf\u00E9 \u2014 \u0141\u00F3d\u017A"),
                                     std::u16string(u"\u65E5\u672C\u8A9E \U0001F600")})
    for (bool force : {false, true}) EXPECT_EQ(PDFTextToWide(WideToPDFText(text, force)), text);

  // UnicodeToPDFDoc returns one character's PDFDoc code, or -1 when there is none. U+FFFD has a
  // code of its own, 0x7F, which matches the decoding case where 7F reads back as U+FFFD.
  EXPECT_EQ(UnicodeToPDFDoc(u'A'), 'A');
  EXPECT_EQ(UnicodeToPDFDoc(u'\u2022'), 0x80);
  EXPECT_EQ(UnicodeToPDFDoc(u'\uFFFD'), 0x7F);
  EXPECT_EQ(UnicodeToPDFDoc(u'\u03B1'), -1);
}

// Inputs the fuzzer once broke: a decoded PDF string must survive being written
// and read again.
TEST(PDFText, FuzzFixturesRoundTrip) {
  // directory_iterator throws when the directory cannot be opened, so a missing fixture directory
  // fails the test instead of skipping it.
  const std::filesystem::path dir = std::filesystem::path(VELOMIRA_FIXTURES) / "fuzz/text_conversions";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text = PDFTextToWide(bytes);
    text.erase(0, text.find_first_not_of(u'\uFEFF') == std::u16string::npos ? text.size()
                                                                             : text.find_first_not_of(u'\uFEFF'));
    // Only decoded text is compared, so whichever form WideToPDFText picks is accepted.
    EXPECT_EQ(PDFTextToWide(WideToPDFText(text, false)), text) << entry.path();
    ++seen;
  }
  // Without this, an empty fixture directory would pass with no cases run.
  EXPECT_GT(seen, 0);
}

// In the cases shown, a sequence above U+10FFFF or an encoded surrogate gives one U+FFFD per byte.
// A noncharacter such as U+FDD0 or U+FFFE gives a single U+FFFD.
TEST(Utf8, NamedRoutinesReplaceInvalid) {
  const std::pair<std::string, std::u16string> toWide[] = {
      {"\xEF\xBB\xBF" "A", u"A"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xEF\xB7\x90", u"\uFFFD"},   // U+FDD0
      {"\xEF\xBF\xBE", u"\uFFFD"},   // U+FFFE
      {"\xC3\xA9\xF0\x9F\x98\x80", u"\u00E9\U0001F600"},
      {"A\xEF\xBB\xBF", u"A\uFEFF"},  // only a leading mark is dropped
      {"", u""},
  };
  for (const auto& [bytes, want] : toWide) EXPECT_EQ(UTF8ToWide(bytes), want) << bytes;

  EXPECT_EQ(WideToUTF8(u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(WideToUTF8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // An unpaired surrogate, high or low, becomes the three bytes of U+FFFD, and a leading U+FEFF is
  // dropped from the output.
  EXPECT_EQ(WideToUTF8(Units({0xD83D})), "\xEF\xBF\xBD");
  EXPECT_EQ(WideToUTF8(Units({0xDE00, u'x'})), "\xEF\xBF\xBDx");
  EXPECT_EQ(WideToUTF8(u"\uFEFFab"), "ab");
  // Only bytes below 0x7F pass through; 0x7F and every byte above it become U+FFFD.
  EXPECT_EQ(AsciiToWide("\x41\x7F\x7E\xC3"), u"A\uFFFD~\uFFFD");
}

// With errStopEmpty the output keeps only a mark that was already written. errStop keeps what was
// converted before the bad byte. errDrop and errReplace go on and return true.
TEST(Utf8, ErrorAndMarkModes) {
  std::u16string w;
  const std::string bad = "ab\xFF" "cd";
  EXPECT_FALSE(UTF8ToUTF16(bad, w, false, errStopEmpty, bomKeep, utf16LE));
  EXPECT_EQ(w, u"");
  EXPECT_FALSE(UTF8ToUTF16(bad, w, false, errStopEmpty, bomWrite, utf16LE));
  EXPECT_EQ(w, u"\uFEFF");  // the written mark stays
  EXPECT_FALSE(UTF8ToUTF16(bad, w, false, errStop, bomKeep, utf16LE));
  EXPECT_EQ(w, u"ab");
  EXPECT_TRUE(UTF8ToUTF16(bad, w, false, errDrop, bomKeep, utf16LE));
  EXPECT_EQ(w, u"abcd");
  EXPECT_TRUE(UTF8ToUTF16(bad, w, false, errReplace, bomKeep, utf16LE));
  EXPECT_EQ(w, u"ab\uFFFDcd");
  // U+FFFD in the input counts as invalid; dropped in mode 2, itself in mode 3.
  EXPECT_TRUE(UTF8ToUTF16("\xEF\xBF\xBDx", w, false, errDrop, bomKeep, utf16LE));
  EXPECT_EQ(w, u"x");
  // Above the UCS-2 range, kept as read in mode 4.
  EXPECT_TRUE(UTF8ToUTF16("\xF0\x9F\x98\x80", w, false, errDrop, bomKeep, ucs2LE));
  EXPECT_EQ(w, u"");
  EXPECT_TRUE(UTF8ToUTF16("\xF0\x9F\x98\x80", w, false, errKeep, bomKeep, ucs2LE));
  EXPECT_EQ(w, u"\U0001F600");
  // With the third argument true the call fails even on valid "abc" and leaves w empty.
  EXPECT_FALSE(UTF8ToUTF16("abc", w, true, errReplace, bomKeep, utf16LE));
  EXPECT_EQ(w, u"");
  // A target of utfNone makes the conversion fail.
  EXPECT_FALSE(UTF8ToUTF16("abc", w, false, errReplace, bomKeep, utfNone));
  EXPECT_TRUE(UTF8ToUTF16("", w, false, errReplace, bomWrite, utf16BE));
  EXPECT_EQ(w, Units({0xFFFE}));  // a big-endian mark
  // Under bomKeep a mark read from the input stays as U+FEFF, unlike UTF8ToWide, which drops a
  // leading one.
  EXPECT_TRUE(UTF8ToUTF16("\xEF\xBB\xBF" "A", w, false, errReplace, bomKeep, utf16LE));
  EXPECT_EQ(w, u"\uFEFFA");

  std::string u8;
  // The mark already in the input and the one bomWrite asks for come out as a single EF BB BF.
  EXPECT_TRUE(UTF16ToUTF8(u"\uFEFFA", u8, utf16LE, errReplace, bomWrite, false));
  EXPECT_EQ(u8, "\xEF\xBB\xBF" "A");
  // In the utf16BE form each unit holds its two bytes swapped: 0x4100 is 'A', and 0x3DD8 with
  // 0x00DE is the surrogate pair of U+1F600.
  EXPECT_TRUE(UTF16ToUTF8(Units({0x4100, 0x3DD8, 0x00DE}), u8, utf16BE, errReplace, bomKeep, false));
  EXPECT_EQ(u8, "A\xF0\x9F\x98\x80");
  EXPECT_TRUE(UTF16ToUTF8(Units({0xD83D, 0xDE00}), u8, ucs2LE, errReplace, bomKeep, false));
  EXPECT_EQ(u8, "\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogates are invalid in UCS-2
  // errKeep writes the lone surrogate in its three-byte form instead of replacing it.
  EXPECT_TRUE(UTF16ToUTF8(Units({0xD800}), u8, utf16LE, errKeep, bomKeep, false));
  EXPECT_EQ(u8, "\xED\xA0\x80");
  // The last argument set to true makes even "a" fail.
  EXPECT_FALSE(UTF16ToUTF8(u"a", u8, utf16LE, errReplace, bomKeep, true));

  std::u16string w2;
  // Read as utf16BE, the pair decodes to one character above U+FFFF, so converting it to ucs2LE
  // gives a single U+FFFD. Read as ucs2LE, as in the UTF-8 case above, the same pair gives two.
  EXPECT_TRUE(UTF16ToUTF16(u"A\U0001F600", w2, utf16LE, errReplace, bomKeep, utf16BE));
  EXPECT_EQ(w2, Units({0x4100, 0x3DD8, 0x00DE}));
  EXPECT_TRUE(UTF16ToUTF16(w2, w, utf16BE, errReplace, bomKeep, ucs2LE));
  EXPECT_EQ(w, u"A\uFFFD");
  EXPECT_FALSE(UTF16ToUTF16(u"a", w, utfNone, errReplace, bomKeep, utf16LE));
}

}  // namespace
