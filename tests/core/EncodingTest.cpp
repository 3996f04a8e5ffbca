// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Encoding.h"
#include "core/Utilities.h"
#include "core/Flate.h"
#include "core/Objects.h"
#include "resources/GlyphListTable.h"
#include "resources/VelomiraResources.h"

namespace {
// A look-up made while the program's units are still being initialised finds
// the tables built.
const int kEuroAtStartup = GlyphNameToUnicode("Euro");
// The lambda runs while this unit's statics are initialised, before main, so it calls
// BuildStandardEncoding and GetStandardFontWidths as early as possible. The widths array is
// value-initialised, so a glyph that gets no width reads 0 rather than an indeterminate value.
// Code 128 is the WinAnsi slot that the BaseEncodings cases map to "Euro".
const int kEuroWidthAtStartup = [] {
  TGlyphNameArray names;
  BuildStandardEncoding(kWinAnsiEncoding, names);
  TGlyphWidthArray widths{};
  GetStandardFontWidths(5, names, widths);
  return static_cast<int>(widths[128]);
}();
}  // namespace

// Compares the two values captured at start-up with the Euro code point and its width. A failure
// here means the tables were not filled yet when static initialisation of this unit read them.
TEST(Encoding, TablesAreReadyDuringStartUp) {
  EXPECT_EQ(kEuroAtStartup, 0x20AC);
  EXPECT_EQ(kEuroWidthAtStartup, 556);
}

// Each case builds a fresh 256-entry name array for one encoding type and checks one code. The
// cases include unassigned WinAnsi slots that read "bullet" (127, 129), slots that read ".notdef",
// a Symbol slot that stays empty, and type 9, passed as a bare number, which gives ".notdef" at
// code 65.
TEST(Encoding, BaseEncodings) {
  struct Case {
    int Type;
    int Code;
    const char* Name;
  } cases[] = {
      {kWinAnsiEncoding, 128, "Euro"},      {kWinAnsiEncoding, 127, "bullet"},   {kWinAnsiEncoding, 129, "bullet"},
      {kWinAnsiEncoding, 160, "space"},     {kWinAnsiEncoding, 173, "hyphen"},   {kWinAnsiEncoding, 31, ".notdef"},
      {kWinAnsiEncoding, 39, "quotesingle"}, {kWinAnsiEncoding, 233, "eacute"},  {kMacRomanEncoding, 202, "space"},
      {kMacRomanEncoding, 128, "Adieresis"}, {kMacRomanEncoding, 219, "currency"}, {kStandardEncoding, 39, "quoteright"},
      {kStandardEncoding, 96, "quoteleft"}, {kStandardEncoding, 128, ".notdef"}, {kStandardEncoding, 174, "fi"},
      {kPDFDocEncoding, 138, "minus"},      {kPDFDocEncoding, 24, "breve"},      {kPDFDocEncoding, 160, "Euro"},
      {kMacExpertEncoding, 32, "space"},    {kMacExpertEncoding, 190, "AEsmall"}, {kMacExpertEncoding, 1, ".notdef"},
      {kSymbolEncoding, 65, "Alpha"},       {kSymbolEncoding, 160, "Euro"},      {kSymbolEncoding, 127, ""},
      {9, 65, ".notdef"},
  };
  for (const auto& c : cases) {
    TGlyphNameArray names;
    BuildStandardEncoding(c.Type, names);
    EXPECT_EQ(names[c.Code], c.Name) << "type " << c.Type << " code " << c.Code;
  }
}

// Only the Symbol build yields "U+XXXX" names here, and code 127, which has no glyph, stays empty.
// The same array is reused for the WinAnsi build, and code 65 then reads "". So that build
// overwrites entries left by the Symbol call rather than keeping them.
TEST(Encoding, UnicodeGlyphNamesOfSymbol) {
  TGlyphNameArray names;
  BuildUnicodeGlyphNames(kSymbolEncoding, names);
  EXPECT_EQ(names[65], "U+0391");
  EXPECT_EQ(names[127], "");
  BuildUnicodeGlyphNames(kWinAnsiEncoding, names);
  EXPECT_EQ(names[65], "");
}

TEST(Encoding, StandardWidths) {
  TGlyphNameArray names;
  names[0] = "A";
  names[1] = "Euro";
  names[2] = "a1";
  names[3] = "space";
  TGlyphWidthArray widths;
  // Filling with -1 first makes any entry that GetStandardFontWidths leaves alone stay visible as
  // -1.
  widths.fill(-1);
  GetStandardFontWidths(5, names, widths);  // Helvetica
  EXPECT_EQ(widths[0], 667);
  EXPECT_EQ(widths[2], 750);
  EXPECT_EQ(widths[3], 278);
  // Under each of fonts 1 to 4, "Euro" in names[1] also gets 600, not just plain letters.
  for (int font = 1; font <= 4; ++font) {  // Courier: every Latin glyph 600
    GetStandardFontWidths(font, names, widths);
    EXPECT_EQ(widths[0], 600);
    EXPECT_EQ(widths[1], 600);
  }
  GetStandardFontWidths(9, names, widths);  // Times-Roman
  EXPECT_EQ(widths[0], 722);
  // From here names holds the Symbol encoding, so font 13 is asked for widths by that encoding's
  // glyph names, not by the four names set above.
  BuildStandardEncoding(kSymbolEncoding, names);
  GetStandardFontWidths(13, names, widths);
  EXPECT_EQ(widths[65], 722);  // Alpha
  EXPECT_EQ(widths[32], 250);
  EXPECT_EQ(widths[0], 750);
  // Refilling with -1 shows that font 14 writes code 32 but leaves codes 0 and 255 untouched. Font
  // 15 gives the same 278 at code 32.
  widths.fill(-1);
  GetStandardFontWidths(14, names, widths);
  EXPECT_EQ(widths[32], 278);
  EXPECT_EQ(widths[0], -1);
  EXPECT_EQ(widths[255], -1);
  GetStandardFontWidths(15, names, widths);
  EXPECT_EQ(widths[32], 278);
}

// Cases cover plain list names and "C" followed by decimal digits: C65 gives 65, while an overlong
// number or a non-digit after C gives 0. They also cover "uni" names, which this look-up does not
// decode, names one character short of or past a listed one, and case differences ("Zeta" and
// "zeta" differ). A name with a byte above ASCII or with a space also gives 0.
TEST(Encoding, GlyphNameToUnicode) {
  struct Case {
    const char* Name;
    int Value;
  } cases[] = {
      {"A", 65},       {"C", 67},        {"Euro", 0x20AC}, {"minus", 0x2212}, {"C65", 65},    {"a1", 0},
      {".notdef", 0},  {"", 0},          {"zero", 0x30},   {"zerosuperior", 0x2070}, {"Zeta", 0x396},
      {"afii10017", 0x410}, {"dalethatafpatah", 0x05D3}, {"uni0041", 0}, {"C99999999999", 0}, {"Cx1", 0},
      // Names one character short of or past a listed one, and names the
      // list cannot hold.
      {"AE", 0xC6}, {"AEacute", 0x1FC}, {"AEacut", 0}, {"Eur", 0}, {"Euroo", 0}, {"zeta", 0x3B6},
      {"\xff", 0}, {"a b", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphNameToUnicode(c.Name), c.Value) << c.Name;
  // A 300-character name, longer than any listed name, also looks up to 0.
  EXPECT_EQ(GlyphNameToUnicode(std::string(300, 'a')), 0);
}

// The built-in glyph list is read in place: a table cut anywhere finds a
// name's value or nothing, and reads nothing past its end.
TEST(Encoding, GlyphListTableCutShort) {
  const std::string_view table = FindRCData(15902);
  ASSERT_EQ(GlyphListValue(table, "Euro"), 0x20AC);
  // The cut grows by 1 while below 64 and by 997 after, so short prefixes are tried byte by byte
  // and longer ones sampled. The cuts run 0, 1, ..., 63, 64, 1061, 2058, and so on.
  for (size_t cut = 0; cut < table.size(); cut += cut < 64 ? 1 : 997) {
    const std::string copy(table.substr(0, cut));  // so that a read past it is caught
    for (const char* name : {"Euro", "A", "zeta", "nosuchname"}) {
      const int v = GlyphListValue(copy, name);
      // A truncated table may miss a name (-1) but must never report a value that differs from the
      // full table's.
      EXPECT_TRUE(v == -1 || v == GlyphListValue(table, name)) << cut << " " << name;
    }
  }
}

// A suffix after the first dot is dropped, and underscores join components into several
// characters. "uni" takes groups of four hex digits, and a surrogate or an incomplete group yields
// empty text. "u" takes one code point up to U+10FFFF. A component with no Unicode value empties
// the whole result, as "f_g123" shows.
TEST(Encoding, GlyphNameText) {
  struct Case {
    const char* Name;
    std::u16string Text;
  } cases[] = {
      {"one.oldstyle", u"1"},   {"a.sc", u"a"},         {"f_f_i", u"ffi"},       {"T_h.alt", u"Th"},
      {"uni0041", u"A"},        {"uni00410042", u"AB"}, {"uniD800", u""},        {"uni004", u""},
      {"u1F600", u"\U0001F600"}, {"u0041", u"A"},      {"u110000", u""},        {".notdef", u""},
      {"g123", u""},            {"f_g123", u""},        {"", u""},               {"C65.alt", u"A"},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphNameText(c.Name), c.Text) << c.Name;
}

// Every name of the installed glyph list looks up to its first value.
TEST(Encoding, EveryGlyphListNameLooksUp) {
  std::string path;
  std::error_code ec;
  // The error_code overload yields no entries instead of throwing when the folder is missing, so
  // the test then skips. If several versions are present, the last one met in iteration order is
  // used.
  for (const auto& dir : std::filesystem::directory_iterator("/usr/share/ghostscript", ec)) {
    auto candidate = dir.path() / "Resource/Init/gs_agl.ps";
    if (std::filesystem::exists(candidate)) path = candidate.string();
  }
  if (path.empty()) GTEST_SKIP() << "the glyph list of ghostscript is not installed";
  FILE* f = fopen(path.c_str(), "r");
  char line[512];
  int count = 0;
  std::string seen;
  while (fgets(line, sizeof line, f)) {
    // "/name 16#XXXX", or "% /name 16#XXXX 16#YYYY" for names of several characters.
    std::string_view l(line);
    // After the two-character prefix is removed, a multi-character entry starts with "/" and is
    // parsed like a single-value line.
    if (l.starts_with("% /")) l.remove_prefix(2);
    if (!l.starts_with("/")) continue;
    size_t space = l.find(' ');
    if (space == std::string_view::npos || l.substr(space + 1, 3) != "16#") continue;
    std::string name(l.substr(1, space - 1));
    // seen holds only the previous name, so a name repeated on consecutive lines is counted and
    // checked once, against its first line. "AdobeGlyphList" is skipped by name.
    if (name == seen || name == "AdobeGlyphList") continue;
    seen = name;
    ++count;
    // The value starts four characters past the space, after "16#". stoi stops at the next space
    // or newline, so only the first code of a multi-value entry is compared.
    EXPECT_EQ(GlyphNameToUnicode(name), std::stoi(std::string(l.substr(space + 4)), nullptr, 16)) << name;
  }
  fclose(f);
  EXPECT_EQ(count, 4281);
}

// Misses give "" from UnicodeToGlyphName and 0 from UnicodeToWinAnsiCode. StandardGlyphIndex is
// case-sensitive, since "ZERO" gives 0, and places "a" directly after "Zcaron".
TEST(Encoding, UnicodeToNamesAndCodes) {
  EXPECT_EQ(UnicodeToGlyphName(0x2D), "hyphen");
  EXPECT_EQ(UnicodeToGlyphName(0x391), "Alpha");
  EXPECT_EQ(UnicodeToGlyphName(0x2212), "minus");  // the Symbol set's
  EXPECT_EQ(UnicodeToGlyphName(0x4E00), "");
  EXPECT_EQ(UnicodeToWinAnsiCode(0x20AC), 128);
  EXPECT_EQ(UnicodeToWinAnsiCode(0xFB01), 0);
  EXPECT_EQ(UnicodeToWinAnsiCode(0x4E00), 0);
  EXPECT_EQ(StandardGlyphIndex("A"), 1);
  EXPECT_EQ(StandardGlyphIndex("a"), StandardGlyphIndex("Zcaron") + 1);
  EXPECT_EQ(StandardGlyphIndex("zero"), 229);
  EXPECT_EQ(StandardGlyphIndex("ZERO"), 0);
}

// A "CID:" name carries a decimal number, and 233 becomes the single byte 0xE9, the same as
// "eacute". Non-digits, no digits or a number too large for the conversion give an empty string.
// "fi" has no single-byte form but maps to U+FB01 in GlyphNamesToUnicode, where a "CID:" name
// gives 0.
TEST(Encoding, GlyphNamesToCharsAndUnicode) {
  TGlyphNameArray names, chars;
  names[0] = "fi";
  names[1] = "CID:233";
  names[2] = "CID:12x";  // damaged: no character, no exception
  names[3] = "CID:";
  names[4] = "eacute";
  names[5] = "CID:99999999999999";
  GlyphNamesToChars(names, chars);
  EXPECT_EQ(chars[0], "");
  EXPECT_EQ(chars[1], "\xE9");
  EXPECT_EQ(chars[2], "");
  EXPECT_EQ(chars[3], "");
  EXPECT_EQ(chars[4], "\xE9");
  EXPECT_EQ(chars[5], "");
  std::array<char16_t, 256> units;
  GlyphNamesToUnicode(names, units);
  EXPECT_EQ(units[0], 0xFB01);
  EXPECT_EQ(units[4], 0xE9);
  EXPECT_EQ(units[1], 0);
}

// In the PDFDocEncoding table, codes such as 0x05 and 0x41 map to themselves, while the undefined
// codes 0x7F, 0x9F and 0xAD give U+FFFD. The ZapfDingbats table instead gives 0 for undefined
// codes such as 0, 127 and 240.
TEST(Encoding, CodeToUnicodeTables) {
  const auto& pdf = PDFDocEncodingToUnicode();
  EXPECT_EQ(pdf[0x41], 0x41);
  EXPECT_EQ(pdf[0x80], 0x2022);
  EXPECT_EQ(pdf[0x18], 0x02D8);
  EXPECT_EQ(pdf[0xA0], 0x20AC);
  EXPECT_EQ(pdf[0x9F], 0xFFFD);
  EXPECT_EQ(pdf[0x7F], 0xFFFD);
  EXPECT_EQ(pdf[0xAD], 0xFFFD);
  EXPECT_EQ(pdf[0x05], 0x05);
  const auto& zapf = ZapfDingbatsToUnicode();
  struct Case {
    int Code, Value;
  } cases[] = {{32, 0x20},    {33, 0x2701},  {0x25, 0x260E}, {0x48, 0x2605}, {0x7E, 0x275E}, {0x80, 0xF8D7},
               {0x8D, 0xF8E4}, {0xA1, 0x2761}, {0xAC, 0x2460}, {0xB6, 0x2776}, {0xD4, 0x2794}, {0xD5, 0x2192}, {0xD7, 0x2195}, {0xD8, 0x2798},
               {0xFE, 0x27BE}, {0, 0},        {127, 0},      {150, 0},      {240, 0},      {255, 0}};
  for (const auto& c : cases) EXPECT_EQ(zapf[c.Code], c.Value) << c.Code;
}

// A second call returns the same pointer, so the list is built once and kept, and adjacent entries
// must compare in order. The four CollectFontFaceName calls leave two entries, so the case-only
// repeat and the "@" name do not each add one.
TEST(Encoding, InstalledFontNamesAreCachedAndSorted) {
  TKestrelStringList* ansi = GetInstalledFontNames(0);
  ASSERT_NE(ansi, nullptr);
  EXPECT_EQ(GetInstalledFontNames(0), ansi);
  for (int i = 1; i < ansi->GetCount(); ++i) EXPECT_LE(ansi->CompareStrings(ansi->GetString(i - 1), ansi->GetString(i)), 0);
  TKestrelStringList list;
  CollectFontFaceName(list, "Arial");
  CollectFontFaceName(list, "ARIAL");
  CollectFontFaceName(list, "@MS Mincho");
  CollectFontFaceName(list, "Courier New");
  EXPECT_EQ(list.GetCount(), 2);
}

// data starts as "x", so the checks show the loader replaces the string's contents rather than
// appending to them. Both calls must yield identical bytes.
TEST(Encoding, DingbatsFontIsTheSameOnEveryCall) {
  std::string data = "x", again;
  LoadDingbatsFontData(data);
  LoadDingbatsFontData(again);
  ASSERT_GT(data.size(), 10000u);
  EXPECT_EQ(data.substr(0, 4), std::string("\0\1\0\0", 4));  // a TrueType font
  EXPECT_EQ(again, data);
}

// In a Differences array, a number sets the current code, and each following name fills that code
// and then advances it. Here 32 gives a at 32 and b at 33, and 254.5 gives c at 254 and d at 255.
// /e would land at 256, the string (x) is passed over, /f follows -3, and 65.4 puts g at 65.
TEST(Encoding, Differences) {
  TPDFStructure store;
  auto* array = PDFObjectAs<TPDFArray>(store.ParseObject("[32 /a /b 254.5 /c /d /e (x) -3 /f 65.4 /g]"));
  ASSERT_NE(array, nullptr);
  TGlyphNameArray names;
  BuildStandardEncoding(kStandardEncoding, names);
  ApplyDifferences(names, array);
  EXPECT_EQ(names[32], "a");
  EXPECT_EQ(names[33], "b");
  EXPECT_EQ(names[34], "quotedbl");
  EXPECT_EQ(names[254], "c");  // 254.5 rounds to even
  EXPECT_EQ(names[255], "d");
  EXPECT_EQ(names[65], "g");
  EXPECT_EQ(names[0], ".notdef");  // /e past 255 and /f below 0 are dropped
  // A null array leaves the names as they were.
  ApplyDifferences(names, nullptr);
  EXPECT_EQ(names[32], "a");
}

// The unpacked data is 6 blocks of 513 bytes, 3078 in all. Each block is one byte of high code
// followed by 256 big-endian 16-bit widths indexed by the low byte.
TEST(Encoding, PackedCIDWidths) {
  std::string data = DecompressString(std::string(PackedHeiseiKakuGoW5Widths()));
  ASSERT_EQ(data.size(), 3078u);
  auto width = [&](int block, int low) {
    // For example, block 5 with low 0x61 reads bytes 5*513 + 1 + 97*2 = 2760 and 2761.
    size_t at = static_cast<size_t>(block) * 513 + 1 + static_cast<size_t>(low) * 2;
    return (static_cast<uint8_t>(data[at]) << 8) | static_cast<uint8_t>(data[at + 1]);
  };
  const int highs[] = {0, 32, 3, 1, 251, 255};
  // The first byte of each block is its high byte, and the blocks come in the order listed.
  for (int b = 0; b < 6; ++b) EXPECT_EQ(static_cast<uint8_t>(data[b * 513]), highs[b]);
  EXPECT_EQ(width(0, 32), 278);
  EXPECT_EQ(width(0, 33), 278);
  for (int c = 48; c <= 57; ++c) EXPECT_EQ(width(0, c), 556);
  EXPECT_EQ(width(0, 64), 1015);
  for (int c = 0x61; c <= 0x9F; ++c) EXPECT_EQ(width(5, c), 500);  // U+FF61..U+FF9F
  EXPECT_EQ(width(4, 1), 500);  // fi
}
