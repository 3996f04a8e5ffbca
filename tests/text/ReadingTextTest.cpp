// SPDX-License-Identifier: Apache-2.0
// Page text as a reader copies it, one small page for each way text used to
// come out wrong: right-to-left lines in reading order, presentation forms
// as letters, letters drawn twice over themselves read once, lines set with
// kerning in TJ arrays kept, no spaces between the characters of CJK runs,
// codes of a ToUnicode CMap told apart by their length, codes split by the
// codespace ranges, and ToUnicode targets long or empty. Every case reads
// the same through the loaded document (whole page and an area around it)
// and straight from the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "tests/common/TestPdfWriter.h"
#include "text/TextReadingOrder.h"

namespace {

std::string Stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A 400 x 300 page showing content with the fonts F1 (Helvetica, WinAnsi),
// F2 (a composite font whose Identity-H codes are their own Unicode values,
// every glyph half an em wide), F3 (a composite font of the Japanese
// collection without ToUnicode, glyphs an em wide) and F4 (a composite font
// whose encoding and ToUnicode CMaps have a one-byte codespace <20> beside a
// two-byte one, where <20> is a space and <0020> a thorn, <1941> is a Z
// whose first byte the encoding's ranges also map by value, <0043> stands
// for six letters and <0044>, a glyph without width, for no text).
std::string PageFile(const std::string& content) {
  const std::string identity =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 beginbfrange <0000> <FFFF> <0000> endbfrange\nendcmap end end";
  const std::string twoSpacesEncoding =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CMapName /TwoSpaces def /CMapType 1 def\n"
      "2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange\n"
      "1 begincidchar <20> 3 endcidchar\n1 begincidrange <0001> <19FF> 1 endcidrange\nendcmap end end";
  const std::string twoSpacesUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CMapType 2 def\n"
      "2 begincodespacerange <20> <20> <0000> <19FF> endcodespacerange\n"
      "7 beginbfchar <0020> <00FE> <0041> <0041> <0042> <0042> <20> <0020> <1941> <005A>\n"
      "<0043> <006800610062006900620069> <0044> <> endbfchar\nendcmap end end";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 9 0 R /F4 11 0 R >> >> >>",
      Stream(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /Uni /Encoding /Identity-H /DescendantFonts [7 0 R] "
      "/ToUnicode 8 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Uni "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>",
      Stream(identity),
      "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /Identity-H /DescendantFonts [10 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /DW 1000 >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /Two /Encoding 12 0 R /DescendantFonts [13 0 R] "
      "/ToUnicode 14 0 R >>",
      Stream(twoSpacesEncoding),
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Two "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 /W [68 [0]] >>",
      Stream(twoSpacesUnicode),
  });
}

using TempFile = TestTempFile;

// The units of a string of code points written as hex, four digits each.
std::string Hex(const std::u16string& codes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out = "<";
  for (char16_t c : codes)
    for (int shift : {12, 8, 4, 0}) out += kDigits[(c >> shift) & 15];
  return out + ">";
}

std::string Visible(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c >= 32 && c < 127) {
      out += char(c);
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\n') {
      out += "\\n";
    } else {
      char buf[12];
      std::snprintf(buf, sizeof buf, "<%04X>", unsigned(c));
      out += buf;
    }
  }
  return out;
}

TEST(ReadingText, EachCauseReadsAsWrittenInEveryPath) {
  struct Case {
    const char* name;
    std::string content;
    std::u16string want;
  };
  // Shalom, then 123, drawn left to right as a right-to-left line shows them:
  // the number at the left, the word's last letter first.
  const std::u16string hebrewDrawn = u"123 \u05DD\u05D5\u05DC\u05E9";
  // Salam in presentation forms drawn left to right: final meem, the
  // lam-alef ligature, initial seen.
  const std::u16string arabicDrawn = u"\uFEE1\uFEFC\uFEB3";
  const std::vector<Case> cases = {
      {"Hebrew line with a number", "BT /F2 10 Tf 50 200 Td " + Hex(hebrewDrawn) + " Tj ET",
       u"\u05E9\u05DC\u05D5\u05DD 123\r\n"},
      {"Arabic line in presentation forms", "BT /F2 10 Tf 50 200 Td " + Hex(arabicDrawn) + " Tj ET",
       u"\u0633\u0644\u0627\u0645\r\n"},
      {"Latin words around a Hebrew one", "BT /F2 10 Tf 50 200 Td " + Hex(u"one \u05D1\u05D0 two") + " Tj ET",
       u"one \u05D0\u05D1 two\r\n"},
      {"fake bold drawn twice", "BT /F1 10 Tf 50 200 Td (Test words) Tj ET BT /F1 10 Tf 50.4 200 Td (Test) Tj "
       "ET BT /F1 10 Tf 50.4 200.2 Td (Test words) Tj ET", u"Test words\r\n"},
      {"fake bold letter by letter", "BT /F1 10 Tf 50 200 Td [(T) 581 (T) 30 (e) 526 (e) 30 (s) 470 (s)] TJ ET",
       u"Tes\r\n"},
      {"double letters stay", "BT /F1 10 Tf 50 200 Td (all eels) Tj ET", u"all eels\r\n"},
      {"TJ-kerned line", "BT /F1 10 Tf 50 200 Td [(T) 80 (o) 15 (w) 20 (a) -10 (r) 5 (d) -250 (l) -100 (i) "
       "-100 (n) -100 (e) -100 (s)] TJ ET", u"Toward lines\r\n"},
      {"CJK run without ToUnicode", "BT /F3 10 Tf 50 200 Td [<034B> -200 <034C> -200 <034D>] TJ ET",
       u"\u3042\u3043\u3044\r\n"},
      {"CJK run spaced by the layout", "BT /F2 10 Tf 50 200 Td [<65E5> -200 <672C> -200 <8A9E>] TJ ET",
       u"\u65E5\u672C\u8A9E\r\n"},
      {"Latin run spaced the same keeps its gaps", "BT /F2 10 Tf 50 200 Td [<0041> -300 <0042>] TJ ET",
       u"A B\r\n"},
      {"codes told apart by length", "BT /F4 10 Tf 50 200 Td <00412000420020> Tj ET", u"A B\u00FE\r\n"},
      {"code lengths by the codespace", "BT /F4 10 Tf 50 200 Td <194100412000420020> Tj ET", u"ZA B\u00FE\r\n"},
      {"a ToUnicode target of six letters", "BT /F4 10 Tf 50 200 Td <00430041> Tj ET", u"habibiA\r\n"},
      {"a code mapped to no text", "BT /F4 10 Tf 50 200 Td <004100440042> Tj ET", u"AB\r\n"},
  };
  for (const Case& c : cases) {
    TempFile file(PageFile(c.content));
    ASSERT_FALSE(file.path.empty());
    TOrvantaPDFLibrary1111 loaded, direct;
    ASSERT_EQ(loaded.OpenDocumentFile(file.Wide(), u""), 1) << c.name;
    ASSERT_EQ(loaded.ActivatePage(1), 1);
    EXPECT_EQ(Visible(loaded.ExtractActivePageText(8)), Visible(c.want)) << c.name;
    EXPECT_EQ(Visible(direct.ExtractFilePageText(file.Wide(), u"", 1, 8)), Visible(c.want)) << c.name;
    // An area around the line: the same text.
    ASSERT_EQ(loaded.LimitTextToArea(20, 250, 360, 100), 1);
    EXPECT_EQ(Visible(loaded.ExtractActivePageText(8)), Visible(c.want)) << c.name << " (area)";
    direct.DirectTextOptions.AreaOn = true;
    direct.DirectTextOptions.AreaLeft = 20;
    direct.DirectTextOptions.AreaTop = 250;
    direct.DirectTextOptions.AreaWidth = 360;
    direct.DirectTextOptions.AreaHeight = 100;
    EXPECT_EQ(Visible(direct.ExtractFilePageText(file.Wide(), u"", 1, 8)), Visible(c.want)) << c.name << " (area)";
  }
}

TEST(ReadingText, ReadingOrderOfLines) {
  struct Case {
    std::u16string drawn, want;
  };
  const std::vector<Case> cases = {
      {u"plain Latin", u"plain Latin"},
      {u"\u05D3\u05D2 \u05D1\u05D0", u"\u05D0\u05D1 \u05D2\u05D3"},
      // A Latin word inside a Hebrew line keeps its spelling.
      {u"\u05D2 PDF \u05D1\u05D0", u"\u05D0\u05D1 PDF \u05D2"},
      // A mark is drawn left of its letter and read after it.
      {u"\u0627\u064E\u0628", u"\u0628\u064E\u0627"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string line = c.drawn;
    PutLineInReadingOrder(line);
    EXPECT_EQ(Visible(line), Visible(c.want)) << Visible(c.drawn);
  }
  std::u16string glyph = u"\u0644\u0627";
  PutGlyphTextInDrawnOrder(glyph);
  EXPECT_EQ(Visible(glyph), Visible(u"\u0627\u0644"));
  glyph = u"\u0644a";
  PutGlyphTextInDrawnOrder(glyph);
  EXPECT_EQ(Visible(glyph), Visible(u"\u0644a"));
  // One glyph for an Arabic word and a Latin letter: only the word turns,
  // so that the line reads the word, then the letter.
  glyph = u"\u062D\u064E\u0628 h";
  PutGlyphTextInDrawnOrder(glyph);
  EXPECT_EQ(Visible(glyph), Visible(u"\u0628\u064E\u062D h"));
  std::u16string line = glyph + u"abibi";
  PutLineInReadingOrder(line);
  EXPECT_EQ(Visible(line), Visible(u"\u062D\u064E\u0628 habibi"));
  std::u16string forms = u"x\uFEFB\uFE8E\uFB2A";
  ExpandPresentationForms(forms);
  EXPECT_EQ(Visible(forms), Visible(u"x\u0644\u0627\u0627\u05E9\u05C1"));
}

}  // namespace
