// SPDX-License-Identifier: Apache-2.0
// Find's boxes against the page as drawn. In every page here the text
// searched for is drawn red and everything else black: a match's boxes must
// hold the red ink, each box some of it, and no black ink. The pages are
// LibreOffice's prints with real fonts (tests/fixtures/find, right-to-left
// words with their marks, ligatures, a CJK text layer with spaces between
// ideographs, a phrase over two lines) and pages written here (text given by
// /ActualText, one code standing for several characters).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/PlatformText.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

constexpr double kResolution = 144;  // two pixels a point

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VELOMIRA_FIXTURES) + "/find/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A 300 x 80 page drawing content with F1 (Helvetica, WinAnsi), F2
// (Helvetica whose ToUnicode maps the code of "Q" to "abc") and F3 (a
// composite font, every glyph 500 wide, whose ToUnicode gives codes 1 to 3
// no text and code 4 an Arabic word of four letters), and the marked content
// properties /P0 (ActualText "find" in UTF-16) in its resources.
std::string WrittenPage(const std::string& content) {
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 beginbfchar <51> <006100620063> endbfchar\n1 beginbfrange <20> <50> <0020> endbfrange\n"
      "endcmap end end";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 80] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
      "/F2 6 0 R /F3 8 0 R >> /Properties << /P0 << /ActualText <FEFF00660069006E0064> >> >> >> >>",
      TestStreamObject("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 7 0 R >>",
      TestStreamObject("", toUnicode),
      "<< /Type /Font /Subtype /Type0 /BaseFont /Shaped /Encoding /Identity-H /DescendantFonts [9 0 R] "
      "/ToUnicode 10 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Shaped "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>",
      TestStreamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                           "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                           "4 beginbfchar <0001> <> <0002> <> <0003> <> <0004> <0645062D0645062F> endbfchar\n"
                           "endcmap end end"),
  });
}

struct TInk {
  long Red = 0, Black = 0;
};

bool IsRed(const uint8_t* p) { return p[0] > 160 && p[1] < 110 && p[2] < 110; }
bool IsBlack(const uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }

// The pixels of the box (points from the top-left corner) grown by grow
// pixels on every side (shrunk when negative).
TInk InkIn(const TRGBImage& image, const TKestrelRect& box, int grow) {
  const double scale = kResolution / 72;
  const int x0 = std::max(0, int(std::floor(box.X * scale)) - grow);
  const int y0 = std::max(0, int(std::floor(box.Y * scale)) - grow);
  const int x1 = std::min(image.Width, int(std::ceil((box.X + box.Width) * scale)) + grow);
  const int y1 = std::min(image.Height, int(std::ceil((box.Y + box.Height) * scale)) + grow);
  TInk ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      ink.Red += IsRed(image.At(x, y));
      ink.Black += IsBlack(image.At(x, y));
    }
  return ink;
}

struct TCase {
  std::string page;  // a fixture's name, or the bytes of a written page
  std::u16string what;
  size_t parts;  // boxes of the one match; 0: no match
};

// One case; a failed assertion ends only this one.
void CheckCase(const TCase& c) {
  {
    const bool written = c.page.compare(0, 5, "%PDF-") == 0;
    SCOPED_TRACE((written ? std::string("written page") : c.page) + ": " + WideToAnsi(c.what));
    TKestrel api;
    TMemoryStream stream(written ? c.page : Fixture(c.page));
    ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1);
    api.ChooseUnits(TKestrel::kUnitPoints);
    api.ChooseOriginCorner(TKestrel::kCornerTopLeft);
    std::vector<TKestrelTextMatch> matches;
    ASSERT_EQ(api.FindPageText(1, c.what, 0, matches), 1);
    if (c.parts == 0) {
      EXPECT_TRUE(matches.empty());
      return;
    }
    ASSERT_EQ(matches.size(), 1u);
    const TKestrelTextMatch& match = matches[0];
    ASSERT_EQ(match.Parts.size(), c.parts);

    std::unique_ptr<TBitmap> bitmap;
    ASSERT_EQ(api.RenderPageToBitmap(1, kResolution, bitmap), 1);
    const TRGBImage image = RGBImageFromBitmap(*bitmap);
    TKestrelRect page{0, 0, image.Width * 72 / kResolution, image.Height * 72 / kResolution};
    const long allRed = InkIn(image, page, 0).Red;
    ASSERT_GT(allRed, 50);
    long redInside = 0;
    for (const TKestrelRect& part : match.Parts) {
      // A pixel of anti-aliasing either side of the box may belong to
      // either; inside that, the box holds red ink and no black.
      const TInk outer = InkIn(image, part, 1), inner = InkIn(image, part, -1);
      EXPECT_GT(inner.Red, 20) << "a box without the matched glyphs: " << part.X << " " << part.Y << " "
                               << part.Width << " x " << part.Height;
      EXPECT_LE(inner.Black, inner.Red / 50) << "a box on other glyphs: " << part.X << " " << part.Y << " "
                                             << part.Width << " x " << part.Height;
      redInside += outer.Red;
    }
    EXPECT_GE(redInside, allRed * 9 / 10) << "the boxes miss matched glyphs";
  }
}

void Check(const std::vector<TCase>& cases) {
  for (const TCase& c : cases) CheckCase(c);
}

TEST(FindBoxes, RightToLeftWordsWithTheirMarks) {
  Check({
      // An Arabic word with its vowel marks beside its Latin spelling,
      // searched with and without the marks, and the Latin beside it.
      {"arabic_word.pdf", u"\u0643\u064E\u062A\u064E\u0628\u064E", 1},
      {"arabic_word.pdf", u"\u0643\u062A\u0628", 1},
      {"arabic_latin.pdf", u"kataba", 1},
      // A shadda and a fatha on one letter, searched in the other order.
      {"arabic_shadda.pdf", u"\u0645\u064F\u062D\u064E\u0645\u064E\u0651\u062F", 1},
      {"arabic_shadda.pdf", u"\u0645\u062D\u0645\u062F", 1},
      // Lam and alef drawn as one glyph.
      {"arabic_ligature.pdf", u"\u0633\u0644\u0627\u0645", 1},
      // Hebrew with its points, searched without them.
      {"hebrew_points.pdf", u"\u05E9\u05DC\u05D5\u05DD", 1},
  });
}

TEST(FindBoxes, LigaturesAndLinesOfAMatch) {
  Check({
      {"latin_ligature.pdf", u"office", 1},
      // A phrase that runs into the next line: a box on each.
      {"wrapped.pdf", u"three four", 2},
  });
}

TEST(FindBoxes, SpacesOfTheTextLayerBetweenIdeographs) {
  // The page holds a one-point space between every two ideographs and shows
  // none: found typed without spaces, and with them.
  Check({
      {"cjk_spaced.pdf", u"\u5927\u5B66\u56F3\u66F8", 1},
      {"cjk_spaced.pdf", u"\u5927 \u5B66 \u56F3 \u66F8", 1},
      {"cjk_spaced.pdf", u"\u5927\u5B66 \u56F3\u66F8", 1},
  });
}

TEST(FindBoxes, TextGivenForGlyphs) {
  const std::string inPlace =
      WrittenPage("BT /F1 24 Tf 10 30 Td (An ) Tj 1 0 0 rg /Span << /ActualText (find) >> BDC (XY) Tj [(Z) -200 (W)] TJ EMC "
                  "0 g ( end) Tj ET");
  const std::string named =
      WrittenPage("BT /F1 24 Tf 10 30 Td (An ) Tj 1 0 0 rg /Span /P0 BDC (XYZW) Tj EMC 0 g ( end) Tj ET");
  // A section left open stands for its text to the end of the page.
  const std::string open = WrittenPage("BT /F1 24 Tf 10 30 Td (An ) Tj ET 1 0 0 rg /Span /P0 BDC BT /F1 24 Tf "
                                       "60 30 Td (XYZW) Tj ET");
  // An empty /ActualText: the glyphs stand for no text.
  const std::string hidden = WrittenPage("BT /F1 24 Tf 10 30 Td (exam) Tj /Span << /ActualText () >> BDC (-) Tj EMC "
                                         "(ple) Tj ET");
  const std::string severalCharacters =
      WrittenPage("BT /F2 24 Tf 10 30 Td (ab ) Tj 1 0 0 rg (Q) Tj 0 g ( bc) Tj ET");
  Check({
      {inPlace, u"find", 1},
      {inPlace, u"XYZW", 0},
      {named, u"find", 1},
      {open, u"find", 1},
      {hidden, u"-", 0},
      {severalCharacters, u"abc", 1},
  });
}

TEST(FindBoxes, AWordGivenToOneOfItsGlyphsStandsOverThemAll) {
  // A shaped word whose map gives its text to the last glyph drawn and none
  // to the three before: the match covers all four (10 to 50 points), not
  // the last alone.
  TKestrel api;
  TMemoryStream stream(WrittenPage("BT /F3 20 Tf 10 30 Td <0001000200030004> Tj ET"));
  ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1);
  api.ChooseUnits(TKestrel::kUnitPoints);
  std::vector<TKestrelTextMatch> matches;
  ASSERT_EQ(api.FindPageText(1, u"\u0645\u062D\u0645\u062F", 0, matches), 1);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_NEAR(matches[0].Box.X, 10, 0.5);
  EXPECT_NEAR(matches[0].Box.Width, 40, 0.5);
}

}  // namespace
