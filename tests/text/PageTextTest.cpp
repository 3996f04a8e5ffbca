// SPDX-License-Identifier: Apache-2.0
// Page text of small written pages: text capture into the funnel (runs,
// spacing, scaling, colour, metrics), the direct extractor's running text
// and detail lines, and the API's page text with its area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/PageTree.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"
#include "text/PageText.h"
#include "text/TextFunnel.h"

namespace {

std::string Stream(const std::string& data, const std::string& extra = "") {
  return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// One 612 x 792 page showing content with the fonts F1 (Helvetica,
// WinAnsi), F2 (a composite font with Identity-H codes that are their own
// Unicode values), F3 (Helvetica whose code 0xA0 is a no-break space) and F4
// (Helvetica with Ascent 1800 and Descent -600), F5 (a Type 3 font in
// thousandths of an em with the box -200 to 920), F6 (Helvetica drawing
// byte 32 as "A", byte 49 as "one.oldstyle" and byte 50 as "f_f_i"), F1 again
// under the name "F 7", F8 (F2's codes written down the page, Identity-V),
// and the form Fx, which shows "Inside" in its own F1.
std::string PageFile(const std::string& content) {
  const std::string identity =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 beginbfrange <0000> <FFFF> <0000> endbfrange\nendcmap end end";
  const std::string nbsp =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfchar <A0> <00A0> <AD> <FB01> endbfchar\n1 beginbfrange <20> <7E> <0020> endbfrange\nendcmap end end";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 9 0 R /F4 10 0 R /F5 14 0 R /F6 16 0 R /F#207 5 0 R /F8 17 0 R >> /XObject << /Fx 13 0 R >> >> >>",
      Stream(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /DescendantFonts [7 0 R] "
      "/ToUnicode 8 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>",
      Stream(identity),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 11 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
      "/Widths [" + [] { std::string w; for (int i = 32; i <= 126; ++i) w += "600 "; return w; }() +
          "] /FontDescriptor 12 0 R >>",
      Stream(nbsp),
      "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /Ascent 1800 /Descent -600 "
      "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /StemV 80 /CapHeight 700 >>",
      Stream("BT /F1 10 Tf 0 0 Td (Inside) Tj ET",
             " /Type /XObject /Subtype /Form /BBox [0 0 200 50] /Resources << /Font << /F1 5 0 R >> >>"),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 720 920] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /A 15 0 R >> /Encoding << /Differences [65 /A] >> /FirstChar 65 /LastChar 65 "
      "/Widths [600] >>",
      Stream("600 0 d0 0 0 600 700 re f"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /A 49 /one.oldstyle "
      "/f_f_i] >> >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-V /DescendantFonts [18 0 R] "
      "/ToUnicode 8 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>",
  });
}

struct Page {
  explicit Page(const std::string& content) {
    TMemoryStream stream(PageFile(content));
    loaded = doc.LoadFromStream(stream, u"") == 0;
  }
  std::u16string Text(int32_t type, TPDFTextFunnel* funnel = nullptr) {
    TPDFTextFunnel own;
    if (!funnel) {
      funnel = &own;
      funnel->PageExtentX = 612;
      funnel->PageExtentY = 792;
      funnel->BreakAtWordGaps = type == 4 || type == 6;
      funnel->EmitWidthLines = type == 5 || type == 6;
    }
    return GetPageText(*doc.PageTree, type, funnel);
  }
  TPDFDocument doc;
  bool loaded = false;
};

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? char(c) : '?';
  return out;
}

TEST(PageText, CaptureCutsRunsByTheFunnelsSwitches) {
  struct Case {
    const char* name;
    std::string content;
    int32_t type;
    bool doubleBlank;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"one run", "BT /F1 10 Tf 72 700 Td (Hello World) Tj ET", 8, false, "Hello World\r\n"},
      {"words apart", "BT /F1 10 Tf 72 700 Td (Hello World) Tj ET", 4, false, "Hello|World"},
      {"double blank", "BT /F1 10 Tf 72 700 Td (Hello  World) Tj ET", 3, true, "Hello |World"},
      {"single blank kept", "BT /F1 10 Tf 72 700 Td (Hello World) Tj ET", 3, true, "Hello World"},
      {"wide character spacing", "BT /F1 10 Tf 2 Tc 72 700 Td (AB) Tj ET", 4, false, "A|B"},
      {"TJ gap", "BT /F1 10 Tf 72 700 Td [(Hello) -300 (World)] TJ ET", 8, false, "Hello World\r\n"},
      {"TJ kerning", "BT /F1 10 Tf 72 700 Td [(Hel) -50 (lo)] TJ ET", 8, false, "Hello\r\n"},
      {"lines", "BT /F1 10 Tf 72 700 Td (one) Tj 0 -14 Td (two) Tj ET", 8, false, "one\r\ntwo\r\n"},
      {"composite no-break space", "BT /F2 10 Tf 72 700 Td <004100A00042> Tj ET", 8, false, "A B\r\n"},
      {"off the page", "BT /F1 10 Tf 72 700 Td (Seen) Tj 0 200 Td (Unseen) Tj -101 -300 Td (ABCDEF) Tj ET", 8,
       false, "Seen\r\nEF\r\n"},
      {"ligature spelled out", "BT /F3 10 Tf 72 700 Td (pro\255le) Tj ET", 8, false, "profile\r\n"},
      {"simple no-break space", "BT /F3 10 Tf 72 700 Td (A\240B) Tj ET", 8, false, "A?B\r\n"},
      {"notdef glyph outside the ToUnicode", "BT /F3 10 Tf 72 700 Td (A\340\341B) Tj ET", 8, false, "A?B\r\n"},
      {"comment and marked content", "% (x) Tj\n/P <</MCID 0 /A (y)>> BDC BT /F1 10 Tf (A) Tj ET EMC", 8,
       false, "A\r\n"},
      {"byte 32 drawn as a letter parts words by its spacing", "BT /F6 10 Tf 3 Tw 72 700 Td (B B) Tj ET", 8,
       false, "BA B\r\n"},
      {"variant and ligature glyph names", "BT /F6 10 Tf 72 700 Td (12) Tj ET", 8, false, "1ffi\r\n"},
      {"escaped font name", "BT /F#207 10 Tf 72 700 Td (Spaced) Tj ET", 8, false, "Spaced\r\n"},
      // A vertical line is one run down the page, however its glyphs are
      // spaced: the same letter further down is no overprint.
      {"vertical line", "BT /F8 10 Tf 300 700 Td <0041004200410042> Tj ET", 8, false, "ABAB\r\n"},
      {"vertical line set with TJ", "BT /F8 10 Tf 300 700 Td [<0041> 50 <0042> 50 <0041> 50 <0042>] TJ ET", 8,
       false, "ABAB\r\n"},
      {"vertical line with character spacing", "BT /F8 10 Tf 2 Tc 300 700 Td <0041004200410042> Tj ET", 8,
       false, "ABAB\r\n"},
      {"text inside a form", "BT /F1 10 Tf 72 720 Td (Above) Tj ET q 1 0 0 1 72 700 cm /Fx Do Q", 8, false,
       "Above\r\nInside\r\n"},
  };
  for (const Case& c : cases) {
    Page page(c.content);
    ASSERT_TRUE(page.loaded) << c.name;
    TPDFTextFunnel funnel;
    funnel.PageExtentX = 612;
    funnel.PageExtentY = 792;
    funnel.BreakAtWordGaps = c.type == 4;
    funnel.BreakAtDoubleBlank = c.doubleBlank;
    std::string got = Narrow(page.Text(c.type, &funnel));
    if (c.type != 8) {
      // The texts of the detail lines, joined by "|".
      std::string texts;
      for (size_t at = 0; (at = got.find(",\"", at)) != std::string::npos;) {
        const size_t end = got.find("\"\r\n", at + 2);
        if (!texts.empty()) texts += '|';
        texts += got.substr(at + 2, end - at - 2);
        at = end;
      }
      got = texts;
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(PageText, CapturePositionsColourAndMetrics) {
  // 50% horizontal scaling counts once: A (667) B (667) C (722) at size 10
  // end at 72 + 2056 / 1000 * 10 * 0.5.
  Page scaled("BT /F1 10 Tf 50 Tz 72 700 Td (AB) Tj (C) Tj ET");
  EXPECT_EQ(Narrow(scaled.Text(3)).substr(0, 34), "\"Arial\",#000000,10,72,697.93,82.28");

  // Ascent 1800 and Descent -600 are scaled to 750 and -250: the box runs
  // from 2.5 below the baseline to 7.5 above it.
  Page tall("BT /F4 10 Tf 72 700 Td (A) Tj ET");
  EXPECT_EQ(Narrow(tall.Text(3)), "\"Helvetica\",#000000,10,72,697.5,78,697.5,78,707.5,72,707.5,\"A\"\r\n");

  // A Type 3 font's box is its bounding box and its em the font size.
  Page type3("BT /F5 10 Tf 72 700 Td (A) Tj ET");
  const std::string type3Text = Narrow(type3.Text(3));
  EXPECT_NE(type3Text.find("\",#000000,10,72,698,78,698,78,709.2,72,709.2,\"A\""), std::string::npos) << type3Text;

  // Colour as RGB, or as CMYK when asked.
  Page red("BT /F1 10 Tf 72 700 Td 1 0 0 rg (R) Tj 0 0 0 1 k (K) Tj ET");
  TPDFTextFunnel funnel;
  funnel.PageExtentY = 792;
  std::string got = Narrow(red.Text(3, &funnel));
  EXPECT_NE(got.find("#FF0000"), std::string::npos) << got;
  EXPECT_NE(got.find("#231F20"), std::string::npos) << got;  // CMYK black as shown
  funnel.ReportCMYK = true;
  got = Narrow(red.Text(3, &funnel));
  EXPECT_NE(got.find(",000000FF,"), std::string::npos) << got;
  EXPECT_NE(got.find("#FF0000"), std::string::npos) << got;
}

TEST(PageText, DirectExtractor) {
  struct Case {
    const char* name;
    std::string content;
    int32_t type;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"detail line", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET", 2, "72,700,#000000,12,\"Helvetica\",\"Hello\"\r\n"},
      {"colours", "BT /F1 12 Tf 1 0 0 rg (a) Tj 0 0 1 rg (b) Tj 0.5 g (c) Tj ET", 2,
       "0,0,#FF0000,12,\"Helvetica\",\"a\"\r\n6.67,0,#0000FF,12,\"Helvetica\",\"b\"\r\n"
       "13.34,0,#808080,12,\"Helvetica\",\"c\"\r\n"},
      {"quote in a detail line", "BT /F1 12 Tf (say \"hi\") Tj ET", 2,
       "0,0,#000000,12,\"Helvetica\",\"say \\\"hi\\\"\"\r\n"},
      {"quote in running text", "BT /F1 12 Tf (say \"hi\") Tj ET", 0, "say \"hi\""},
      {"line down", "BT /F1 12 Tf 72 700 Td (A) Tj 0 -14 Td (B) Tj ET", 0, "\r\n\r\nA \r\nB"},
      {"far down by Td", "BT /F1 12 Tf 72 700 Td (A) Tj 0 -30 Td (B) Tj ET", 0, "\r\n\r\nA \r\nB"},
      {"far down by Tm", "BT /F1 12 Tf 1 0 0 1 72 700 Tm (A) Tj 1 0 0 1 72 670 Tm (B) Tj ET", 0, "\r\n\r\nA \r\n\r\nB"},
      {"TJ space", "BT /F1 12 Tf [(A) -300 (B)] TJ ET", 0, "A B"},
      {"TJ kerning", "BT /F1 12 Tf [(A) -100 (B)] TJ ET", 0, "AB"},
      {"quote operator", "BT /F1 12 Tf 14 TL (A) Tj (B) ' ET", 0, "A\r\nB"},
      {"inline image", "BT /F1 12 Tf (A) Tj ET BI /W 1 /H 1 /BPC 8 /CS /G ID (X) Tj\nEI BT /F1 12 Tf (B) Tj ET", 0,
       "AB"},
      {"comment and dictionary", "% (x) Tj\n/P <</A (y) Tj>> BDC BT /F1 12 Tf (A) Tj ET EMC", 0, "A"},
      {"composite", "BT /F2 12 Tf <00480069> Tj ET", 0, "Hi"},
      {"type above 8", "BT /F1 12 Tf (A) Tj ET", 9, ""},
      {"type of the funnel", "BT /F1 12 Tf (A) Tj ET", 1, "A"},
  };
  for (const Case& c : cases) {
    Page page(c.content);
    ASSERT_TRUE(page.loaded) << c.name;
    EXPECT_EQ(Narrow(page.Text(c.type)), c.want) << c.name;
  }
}

TEST(PageText, ApiAreaAndUnits) {
  TMemoryStream stream(PageFile("BT /F1 10 Tf 72 700 Td (Top) Tj 0 -500 Td (Bottom) Tj ET"));
  TOrvantaPDFLibrary1111 api;
  ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1);
  ASSERT_EQ(api.ActivatePage(1), 1);
  EXPECT_EQ(api.ExtractActivePageText(8), u"Top\r\nBottom\r\n");
  EXPECT_EQ(api.ExtractActivePageText(9), u"");
  // The upper half, in inches from the top-left corner.
  api.ChooseUnits(2);
  api.ChooseOriginCorner(1);
  EXPECT_EQ(api.LimitTextToArea(0, 0, 8.5, 5.5), 1);
  EXPECT_EQ(api.ExtractActivePageText(8), u"Top\r\n");
  // Details come in the document's units and corner.
  const std::u16string details = api.ExtractActivePageText(3);
  EXPECT_EQ(Narrow(details).substr(0, 28), "\"Arial\",#000000,10,1,1.3065,") << Narrow(details);
  EXPECT_EQ(api.LimitTextToArea(0, 0, 0, 5), 2);
  EXPECT_EQ(api.ExtractActivePageText(8), u"Top\r\nBottom\r\n");
}

// The area is a rectangle of the page as drawn, as the viewer shows it:
// from the corner of the crop box, with the page's /Rotate applied. "Corner"
// starts at (100, 700) of the page's own space, "Low" at (100, 100).
TEST(PageText, ApiAreaIsOnThePageAsDrawn) {
  struct Case {
    const char* name;
    std::string boxes;  // page entries besides MediaBox
    int32_t corner;
    double left, top, width, height;  // points
    std::u16string text;
  };
  const Case cases[] = {
      {"the media box", "", 1, 90, 82, 30, 20, u"Corner\r\n"},
      {"a crop box off the origin", "/CropBox [50 50 562 742]", 1, 40, 32, 30, 20, u"Corner\r\n"},
      {"a page turned a quarter", "/Rotate 90", 1, 690, 90, 30, 20, u"Corner\r\n"},
      {"a page turned a quarter, lower left", "/Rotate 90", 1, 90, 90, 30, 20, u"Low\r\n"},
      {"a page turned a quarter, from the bottom-left corner", "/Rotate 90", 0, 690, 522, 30, 20,
       u"Corner\r\n"},
      {"a page turned three quarters with a crop box", "/Rotate 270 /CropBox [50 50 562 742]", 1, 30, 450, 30,
       20, u"Corner\r\n"},
      {"a crop box off the origin, from the top-right corner", "/CropBox [50 50 562 742]", 2, 482, 32, 30, 20,
       u"Corner\r\n"},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(AssembleTestPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + c.boxes +
             " /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
         TestStreamObject("", "BT /F1 10 Tf 100 700 Td (Corner) Tj 0 -600 Td (Low) Tj ET"),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1) << c.name;
    ASSERT_EQ(api.ActivatePage(1), 1) << c.name;
    api.ChooseOriginCorner(c.corner);
    ASSERT_EQ(api.LimitTextToArea(c.left, c.top, c.width, c.height), 1) << c.name;
    EXPECT_EQ(api.ExtractActivePageText(8), c.text) << c.name;
  }
}

// Plain text shows no font, colour or matrix: a word or a line that changes
// them stays whole; the detail lines keep one block for each.
TEST(PageText, ApiPlainTextJoinsAcrossFontsColoursAndSizes) {
  TMemoryStream stream(PageFile(
      "BT /F1 10 Tf 72 700 Td (Pro) Tj /F4 10 Tf (file) Tj 1 0 0 rg ( in red) Tj /F1 10 Tf 80 Tz ( narrow) Tj ET"));
  TOrvantaPDFLibrary1111 api;
  ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1);
  ASSERT_EQ(api.ActivatePage(1), 1);
  EXPECT_EQ(api.ExtractActivePageText(8), u"Profile in red narrow\r\n");
  const std::string details = Narrow(api.ExtractActivePageText(3));
  EXPECT_EQ(std::count(details.begin(), details.end(), '\n'), 4) << details;
}

// An exponent or an index right after a letter stays in its word, and the
// line goes on after it; text a line apart does not join.
TEST(PageText, ApiPlainTextKeepsIndexesAndExponentsInTheirWords) {
  TMemoryStream stream(PageFile(
      "BT /F1 10 Tf 72 700 Td (x) Tj /F1 7 Tf 3 Ts (2) Tj 0 Ts /F1 10 Tf ( + a) Tj /F1 7 Tf -2 Ts (1) Tj "
      "0 Ts /F1 10 Tf ( = b) Tj 0 -8 Td (c) Tj ET"));
  TOrvantaPDFLibrary1111 api;
  ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1);
  ASSERT_EQ(api.ActivatePage(1), 1);
  EXPECT_EQ(api.ExtractActivePageText(8), u"x2 + a1 = b\r\nc\r\n");
}

}  // namespace

// A composite font's ToUnicode map that builds on a collection's UCS2 map
// (usecmap) lists only what it changes: the other codes take the
// collection's values of their CIDs (34 and 35 are "A" and "B" in every
// Adobe collection's table).
TEST(PageText, ToUnicodeMapsBuildOnTheCollectionTheyUse) {
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin /Adobe-Korea1-UCS2 usecmap begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 beginbfchar <0001> <0058> endbfchar\nendcmap end end";
  TMemoryStream stream(AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F 5 0 R >> >> "
      "/Contents 4 0 R >>",
      Stream("BT /F 20 Tf 20 140 Td <002200230001> Tj ET"),
      "<< /Type /Font /Subtype /Type0 /BaseFont /K /Encoding /Identity-H /DescendantFonts [6 0 R] "
      "/ToUnicode 7 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /K "
      "/CIDSystemInfo << /Registry (Maker) /Ordering (Korea1) /Supplement 0 >> /DW 500 >>",
      Stream(toUnicode),
  }));
  TPDFDocument doc;
  ASSERT_EQ(doc.LoadFromStream(stream, u""), 0);
  TPDFTextFunnel funnel;
  funnel.PageExtentX = 400;
  funnel.PageExtentY = 200;
  EXPECT_EQ(Narrow(GetPageText(*doc.PageTree, 8, &funnel)), "ABX\r\n");
}
