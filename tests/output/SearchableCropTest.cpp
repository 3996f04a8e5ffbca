// SPDX-License-Identifier: Apache-2.0
// PDF crops of scanned areas: the words recognition reads in the picture
// laid over it as invisible text, which other readers find and copy; the
// languages read in, and those asked for that are not installed.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "output/InvisibleTextLayer.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

std::string Output(const std::string& command) { return CommandOutput(command); }

bool HavePoppler() { return Output("for t in pdftotext pdftoppm; do command -v $t; done | wc -l") == "2\n"; }

struct TOpened {
  TOrvantaPDFLibrary1111 Api;
  bool Open(const std::string& bytes) {
    TMemoryStream in(bytes);
    return Api.OpenDocumentStream(in, u"") == 1;
  }
  std::string Crop(double x, double y, double w, double h) {
    TMemoryStream out;
    return Api.RenderPageAreaToStream(1, TKestrel::kAreaPDF, 72, x, y, w, h, 0, out) == 1 ? out.Bytes() : "";
  }
  std::string SearchableCrop(double x, double y, double w, double h, bool& recognised) {
    TMemoryStream out;
    return Api.RenderPageAreaToSearchablePDF(1, x, y, w, h, 0, out, recognised) == 1 ? out.Bytes() : "";
  }
};

// A 400 x 200 page of Helvetica text as content draws it, scanned: drawn at
// 200 dpi and put on a page of its size as a picture, with matrix (400 0 0
// 200 0 0 upright) placing it; the page has no text of its own.
std::string ScanOf(const std::string& content, const std::string& matrix = "400 0 0 200 0 0") {
  TOpened source;
  if (!source.Open(HelveticaPageTestPDF("400 200", content))) return {};
  std::unique_ptr<TBitmap> picture;
  if (source.Api.RenderPageAreaToBitmap(1, 200, 0, 0, 400, 200, 0, picture) != 1 || !picture) return {};
  return PicturePageTestPDF(*picture, "400 200", matrix);
}

bool RecognitionInstalled() {
  TOpened probe;
  return probe.Open(HelveticaPageTestPDF("400 200", "")) &&
         !(probe.Api.RecognisePageAreaText(1, 0, 0, 10, 10, 0).empty() && probe.Api.TakeErrorCode() == 501);
}

bool LanguageInstalled(const std::string& name) {
  TOrvantaPDFLibrary1111 api;
  for (const std::string& installed : api.InstalledRecognitionLanguages())
    if (installed == name) return true;
  return false;
}

// The words pdftotext finds in the PDF with their boxes (-bbox): each word
// and its box (points from the top-left corner).
struct TFoundWord {
  std::string Text;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
std::vector<TFoundWord> FoundWords(const std::string& pdf) {
  TestTempFile file(pdf);
  std::vector<TFoundWord> words;
  std::istringstream lines(Output("pdftotext -bbox " + file.path + " -"));
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("<word xMin=\"");
    if (at == std::string::npos) continue;
    TFoundWord word;
    word.Left = std::stod(line.substr(at + 12));
    word.Top = std::stod(line.substr(line.find("yMin=\"") + 6));
    word.Right = std::stod(line.substr(line.find("xMax=\"") + 6));
    word.Bottom = std::stod(line.substr(line.find("yMax=\"") + 6));
    const size_t start = line.find('>') + 1;
    word.Text = line.substr(start, line.find("</word>") - start);
    words.push_back(word);
  }
  return words;
}

const TFoundWord* FindWord(const std::vector<TFoundWord>& words, const std::string& text) {
  for (const TFoundWord& word : words)
    if (word.Text == text) return &word;
  return nullptr;
}

TEST(SearchableCrop, ScannedAreasCarryTheWordsRecognitionReadWhereTheyStand) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  if (!RecognitionInstalled()) GTEST_SKIP() << "text recognition is not installed";
  const std::string content = "BT /F 20 Tf 20 150 Td (LEFT WORDS) Tj 200 0 Td (RIGHT SIDE) Tj ET "
                              "BT /F 20 Tf 20 60 Td (LOWER LINE) Tj ET";
  // Upright, and the scan upside down on its page: read turned, the words'
  // boxes taken back to where the page shows them.
  for (const char* matrix : {"400 0 0 200 0 0", "-400 0 0 -200 400 200"}) {
    TOpened scanned;
    ASSERT_TRUE(scanned.Open(ScanOf(content, matrix))) << matrix;
    const std::u16string read = scanned.Api.RecognisePageAreaText(1, 0, 0, 400, 200, 0);
    ASSERT_NE(read.find(u"RIGHT SIDE"), std::u16string::npos) << matrix;
    bool recognised = false;
    const std::string crop = scanned.SearchableCrop(0, 0, 400, 200, recognised);
    ASSERT_FALSE(crop.empty()) << matrix;
    EXPECT_TRUE(recognised);
    const std::vector<TFoundWord> words = FoundWords(crop);
    const bool upright = matrix[0] != '-';
    // Where the page shows each word, upright (points from its top-left
    // corner): the upside-down scan's boxes are turned back to compare.
    const struct {
      const char* Text;
      double Left, Top;
    } expected[] = {{"LEFT", 20, 36}, {"RIGHT", 220, 36}, {"LOWER", 20, 126}};
    for (const auto& e : expected) {
      const TFoundWord* word = FindWord(words, e.Text);
      ASSERT_TRUE(word) << e.Text << " " << matrix;
      EXPECT_NEAR(upright ? word->Left : 400 - word->Right, e.Left, 4) << e.Text << " " << matrix;
      EXPECT_NEAR(upright ? word->Top : 200 - word->Bottom, e.Top, 4) << e.Text << " " << matrix;
    }
    // The whole text as a reader extracts it, in the reading's order.
    TestTempFile file(crop);
    const std::string text = Output("pdftotext " + file.path + " -");
    EXPECT_NE(text.find("LEFT WORDS"), std::string::npos) << text;
    EXPECT_NE(text.find("LOWER LINE"), std::string::npos) << text;
    // Invisible: the crop draws as the crop without its words does.
    TRGBImage with, without;
    ASSERT_TRUE(RenderPDFBytesWithPdftoppm(crop, 72, with));
    ASSERT_TRUE(RenderPDFBytesWithPdftoppm(scanned.Crop(0, 0, 400, 200), 72, without));
    EXPECT_EQ(with.Pixels, without.Pixels) << matrix;
  }
}

TEST(SearchableCrop, AreasWithTextOfTheirOwnAreNotRecognised) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  TOpened doc;
  ASSERT_TRUE(doc.Open(HelveticaPageTestPDF("400 200", "BT /F 20 Tf 20 150 Td (OWN WORDS) Tj ET")));
  bool recognised = true;
  const std::string crop = doc.SearchableCrop(0, 0, 400, 200, recognised);
  EXPECT_FALSE(recognised);
  EXPECT_EQ(crop, doc.Crop(0, 0, 400, 200));
}

// Languages read together, and those asked for that are missing: named,
// and the rest (English where none is left) read instead of failing.
TEST(SearchableCrop, LanguagesAskedForAreReadOrNamedAsMissing) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  if (!RecognitionInstalled()) GTEST_SKIP() << "text recognition is not installed";
  // "Größe Übung straße" in WinAnsi.
  const std::string scan = ScanOf("BT /F 28 Tf 20 120 Td (Gr\\366\\337e \\334bung) Tj ET");
  const std::string missing = LanguageInstalled("xyz") ? "" : "xyz";
  ASSERT_FALSE(missing.empty());
  const bool german = LanguageInstalled("deu");
  const struct {
    std::string Languages;
    std::string Notice;
    const char* Word;  // a word read, UTF-8
  } cases[] = {
      {"eng+deu", "", german ? "Größe" : nullptr},
      {"deu+" + missing + "+eng", "not installed: " + missing, german ? "Übung" : nullptr},
      {missing, "not installed: " + missing, "bung"},  // English alone
      {"../" + missing, "not installed: ../" + missing, "bung"},
  };
  for (const auto& c : cases) {
    if (!c.Word) continue;
    TOpened scanned;
    ASSERT_TRUE(scanned.Open(scan));
    scanned.Api.RecognitionLanguages = c.Languages;
    bool recognised = false;
    const std::string crop = scanned.SearchableCrop(0, 0, 400, 200, recognised);
    EXPECT_EQ(scanned.Api.RecognitionNotice, c.Notice) << c.Languages;
    ASSERT_TRUE(recognised) << c.Languages;
    TestTempFile file(crop);
    const std::string text = Output("pdftotext -enc UTF-8 " + file.path + " -");
    EXPECT_NE(text.find(c.Word), std::string::npos) << c.Languages << ": " << text;
  }
  if (!german) GTEST_SKIP() << "German recognition data (tesseract-ocr-deu) is not installed";
}

// The layer over any one-page PDF: text beyond Latin and beyond the BMP
// reaches a reader whole, turned words read along their turn, and what is
// not a PDF or has no words is refused.
TEST(SearchableCrop, InvisibleTextLayerKeepsAnyTextAndRefusesWhatItCannotPlace) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  TOpened doc;
  ASSERT_TRUE(doc.Open(HelveticaPageTestPDF("400 200", "0 0 1 rg 10 10 50 50 re f")));
  const std::string plain = doc.Crop(0, 0, 400, 200);
  const std::vector<TInvisibleWord> words = {
      {u"Привет", 20, 20, 120, 40, 0},
      {u"κόσμε", 150, 20, 250, 40, 0},
      {u"\U0001D54F\u6F22\u5B57", 20, 80, 120, 100, 0},
      {u"UPWARDS", 300, 60, 320, 180, 1},
  };
  std::string layered;
  ASSERT_TRUE(AddInvisibleTextLayer(plain, words, layered));
  TestTempFile file(layered);
  const std::string text = Output("pdftotext -enc UTF-8 -raw " + file.path + " -");
  for (const char* word : {"Привет", "κόσμε", "\U0001D54F漢字", "UPWARDS"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  // Other readers take the layer's font without complaint, and so does ours.
  EXPECT_EQ(Output("pdftoppm -r 20 " + file.path + " 2>&1 >/dev/null"), "");
  if (!Output("command -v mutool").empty()) {
    const std::string said = Output("mutool draw -o /dev/null " + file.path + " 2>&1");
    EXPECT_EQ(said.find("error"), std::string::npos) << said;
    EXPECT_EQ(said.find("font"), std::string::npos) << said;
  }
  TOpened reread;
  ASSERT_TRUE(reread.Open(layered));
  EXPECT_NE(reread.Api.ExtractPageAreaText(1, 0, 0, 400, 200, 0).find(u"Привет"), std::u16string::npos);

  std::string untouched = "kept";
  EXPECT_FALSE(AddInvisibleTextLayer("not a PDF", words, untouched));
  EXPECT_FALSE(AddInvisibleTextLayer(plain, {}, untouched));
  EXPECT_FALSE(AddInvisibleTextLayer(plain, {{u"EMPTY", 10, 10, 10, 30, 0}}, untouched));
  EXPECT_EQ(untouched, "kept");
}

}  // namespace
