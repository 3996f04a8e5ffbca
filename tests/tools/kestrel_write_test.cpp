// SPDX-License-Identifier: Apache-2.0
// Text written onto pages and saved, as the peers read the files back:
// qpdf checks them, pdftotext finds the text where it was asked for,
// pdffonts lists the fonts, and the pages render as pdftoppm draws them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/Objects.h"
#include "fonts/Font.h"
#include "fonts/PageContentWriter.h"
#include "platform/Bitmap.h"
#include "platform/FontHost.h"
#include "platform/PlatformText.h"
#include "tests/common/CorpusRunner.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

namespace fs = std::filesystem;

// Status is the command's exit status, or -1 when popen failed or the process did not exit
// normally; Output holds its standard output and standard error together.
struct TRun {
  int Status = -1;
  std::string Output;
};

// " 2>&1" is added to every command, so error messages reach Output and are printed with any
// failed expectation.
TRun Shell(const std::string& command) {
  TRun run;
  if (std::FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.Output.append(buffer, n);
    // pclose returns the wait status, which WIFEXITED and WEXITSTATUS decode; a command killed by
    // a signal leaves Status at -1.
    const int status = pclose(p);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

std::string Kestrel() { return std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel"; }

// Each test gets a scratch folder that TearDown removes with everything in it; Path names files
// inside it.
class KestrelWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the folders of test processes running at once apart; tests in one
    // process reuse the name, since TearDown removes it before the next SetUp.
    dir_ = fs::temp_directory_path() / ("kestrel_write_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // qpdf finds nothing to complain about.
  static void ExpectClean(const std::string& pdf) {
    // Any nonzero exit of qpdf --check fails here, and qpdf's report is shown with the failure.
    const TRun check = Shell("qpdf --check " + pdf);
    EXPECT_EQ(check.Status, 0) << check.Output;
  }
  // Our page matches pdftoppm's by the comparison rule.
  static void ExpectRendersLikePdftoppm(const std::string& pdf, int page) {
    // The file written is opened again through the engine's API and page is drawn at 72 dpi, then
    // compared with pdftoppm's drawing at the same resolution; each ASSERT ends the helper at the
    // first step that fails.
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentFile(AnsiToWide(pdf), u""), 1);
    std::unique_ptr<TBitmap> bitmap;
    ASSERT_EQ(api.RenderPageToBitmap(page, 72, bitmap), 1);
    TRGBImage theirs;
    ASSERT_TRUE(RenderWithPdftoppm(pdf, 72, theirs, page));
    const TRGBImage ours = RGBImageFromBitmap(*bitmap);
    EXPECT_TRUE(ImagesMatch(ours, theirs)) << pdf << " page " << page << ": " << ImageAgreement(ours, theirs);
  }

  fs::path dir_;
};

// Without FILE, write puts the text on the blank document's page 1.
TEST_F(KestrelWrite, SampleSentenceOnTheBlankDocument) {
  const std::string out = Path("s.pdf");
  const TRun write = Shell(Kestrel() + " write --out " + out + " --x 200 --y 660 --text 'This is a sample PDF document.'");
  ASSERT_EQ(write.Status, 0) << write.Output;
  ExpectClean(out);
  // pdftotext prints the line, a blank line, and a form feed that ends the page.
  EXPECT_EQ(Shell("pdftotext " + out + " -").Output, "This is a sample PDF document.\n\n\f");
  const TRun fonts = Shell("pdffonts " + out);
  // The row shows the standard Helvetica, neither embedded nor subset and with no Unicode map: the
  // three "no" columns.
  EXPECT_TRUE(std::regex_search(fonts.Output, std::regex("\nHelvetica +Type 1 +WinAnsi +no +no +no"))) << fonts.Output;
  // Where it was asked for: the baseline at 660, the left edge at 200.
  const TRun bbox = Shell("pdftotext -bbox " + out + " -");
  // xMin exactly 200 means the text begins at --x; pdftotext prints its boxes in points.
  EXPECT_NE(bbox.Output.find("xMin=\"200.000000\""), std::string::npos) << bbox.Output;
  ExpectRendersLikePdftoppm(out, 1);

  // Usage errors and a page the file does not have.
  EXPECT_EQ(Shell(Kestrel() + " write --out " + out).Status, 64);
  EXPECT_EQ(Shell(Kestrel() + " write --out " + out + " --text x --font 14").Status, 64);
  EXPECT_EQ(Shell(Kestrel() + " write --out " + out + " --text x --page 2").Status, 1);
}

// The content scales by 2 with cm and never restores it, so text written after it would land at
// twice its place (x 200 for --x 100) unless the written text stands apart from that matrix.
TEST_F(KestrelWrite, TextLandsWhereAskedAfterAnUnbalancedMatrix) {
  const std::string in = Path("cm.pdf"), out = Path("cm-out.pdf");
  std::ofstream(in, std::ios::binary) << AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      TestStreamObject("", "2 0 0 2 0 0 cm 0 0 1 rg 10 10 50 50 re f"),
  });
  // --font 9 gives Times-Bold, which the pdffonts check below looks for.
  const TRun write = Shell(Kestrel() + " write " + in + " --out " + out + " --x 100 --y 500 --size 20 --font 9 --text Bracketed");
  ASSERT_EQ(write.Status, 0) << write.Output;
  ExpectClean(out);
  const TRun bbox = Shell("pdftotext -bbox " + out + " -");
  const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">Bracketed<");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(bbox.Output, m, word)) << bbox.Output;
  EXPECT_NEAR(std::stod(m[1]), 100, 1);
  // Top-down coordinates: the text stands on the baseline 792 - 500 = 292.
  EXPECT_GT(std::stod(m[4]), 288);
  EXPECT_LT(std::stod(m[4]), 300);
  EXPECT_NE(Shell("pdffonts " + out).Output.find("Times-Bold"), std::string::npos);
  ExpectRendersLikePdftoppm(out, 1);
}

TEST_F(KestrelWrite, OntoPageTwoOfACorpusDocument) {
  const std::string root = CorpusRoot();
  const std::string in = root + "/documents/004-pdflatex-4-pages__pdflatex-4-pages.pdf";
  // A missing corpus skips the test instead of failing it.
  if (root.empty() || !fs::exists(in)) GTEST_SKIP() << "corpus not found";
  const std::string out = Path("p2.pdf");
  const TRun write = Shell(Kestrel() + " write " + in + " --page 2 --out " + out + " --x 72 --y 40 --text 'Written by Velomira'");
  ASSERT_EQ(write.Status, 0) << write.Output;
  ExpectClean(out);
  const std::string before = Shell("pdftotext -f 2 -l 2 " + in + " -").Output;
  const std::string after = Shell("pdftotext -f 2 -l 2 " + out + " -").Output;
  EXPECT_NE(after.find("Written by Velomira"), std::string::npos) << after;
  // The page's own text is all still there.
  std::string rest = after;
  // Takes the written sentence out once, so that only the page's own words are left to compare
  // with the page before.
  rest.erase(rest.find("Written by Velomira"), std::string("Written by Velomira").size());
  // Joins the whitespace-separated words with single spaces, so a change in line breaks or spacing
  // does not count as a difference.
  auto words = [](const std::string& text) {
    std::istringstream in(text);
    std::string word, all;
    while (in >> word) all += word + " ";
    return all;
  };
  EXPECT_EQ(words(rest), words(before));
  EXPECT_NE(Shell("pdffonts " + out).Output.find("Helvetica "), std::string::npos);
  // Equal "Pages:" lines: writing onto page 2 adds no page and drops none.
  EXPECT_EQ(Shell("pdfinfo " + out + " | grep Pages:").Output, Shell("pdfinfo " + in + " | grep Pages:").Output);
  ExpectRendersLikePdftoppm(out, 2);
}

// ---------------------------------------------------------------------------
// Embedded faces

struct TFace {
  // A style suffix such as " [Bold]" stays part of the name given to EmbedTrueTypeFont.
  const char* Name;  // with its style suffix
  std::u16string Text;
};

// Draws through the engine's painter on the blank document's page instead of through kestrel, so
// that faces can be embedded and written in scripts beyond WinAnsi.
TEST_F(KestrelWrite, EmbeddedFacesReadBackAsSubsetCIDFonts) {
  const TFace faces[] = {
      {"Arial", u"Arial: Hello \u0391\u03b8\u03b7\u03bd\u03b1 \u041c\u043e\u0441\u043a\u0432\u0430"},
      {"Times New Roman [Bold]", u"Times: Bold \u03a9\u03bc\u03b5\u03b3\u03b1 \u041a\u0438\u0435\u0432"},
      {"WenQuanYi Micro Hei", u"Hei: Latin \u03b2\u03b5\u03c4\u03b1 \u0416\u0443\u043a"},
  };
  TOrvantaPDFLibrary1111 api;
  TPDFDocument& doc = *api.SelectedDocument;
  TPDFPageTree& tree = *doc.PageTree;
  TPDFPainter& painter = PagePainter(tree);
  std::vector<TPDFFont*> fonts;
  double y = 700;
  for (const TFace& face : faces) {
    auto font = std::make_unique<TPDFFont>(doc.Store.get(), "KestrelF" + MakeUniqueName8());
    // Embedded with the first word only: the rest joins the subset as it is drawn.
    const std::u16string first = face.Text.substr(0, face.Text.find(u' '));
    ASSERT_TRUE(font->EmbedTrueTypeFont(face.Name, first, 3, false, DEFAULT_CHARSET, true)) << face.Name;
    tree.AddFontResource(*font);
    painter.SetFont(font.get(), 16);
    painter.DrawText(font->GetDrawableText(face.Text), 72, y);
    y -= 40;
    fonts.push_back(font.get());
    // doc.Fonts takes ownership; the raw pointers in fonts stay valid for the checks after the
    // file is written.
    doc.Fonts.push_back(std::move(font));
  }
  const std::string out = Path("embedded.pdf");
  ASSERT_EQ(api.WriteDocumentFile(AnsiToWide(out)), 1);
  ExpectClean(out);

  // pdffonts: each one a subset CID TrueType font, embedded, with a Unicode map.
  const std::string list = Shell("pdffonts " + out).Output;
  for (TPDFFont* font : fonts) {
    // [, ] and + in BaseFont are escaped for the regex, because a subset name joins its tag to the
    // face name with a "+".
    const std::regex row("\n" + std::regex_replace(font->BaseFont, std::regex("[\\[\\]+]"), "\\$&") +
                         " +CID TrueType +Identity-H +yes +yes +yes");
    EXPECT_TRUE(std::regex_search(list, row)) << font->BaseFont << "\n" << list;
  }
  std::string text = Shell("pdftotext " + out + " -").Output;
  for (const TFace& face : faces) EXPECT_NE(text.find(WideToAnsi(face.Text)), std::string::npos) << text;

  // The subset programs map exactly the characters written (fontTools reads them).
  if (Shell("/usr/bin/python3 -c 'import fontTools'").Status != 0) GTEST_SKIP() << "python3-fonttools is not installed";
  for (size_t i = 0; i < fonts.size(); ++i) {
    // Follows the Type0 font to its TrueType program: the first DescendantFonts entry, which is
    // resolved through its indirect reference, then that font's FontDescriptor, then the FontFile2
    // stream.
    auto* descendants = PDFObjectAs<TPDFArray>(fonts[i]->FontDictionary->GetValue("DescendantFonts"));
    auto* descendant = PDFObjectAs<TPDFDictionary>(PDFObjectAs<TPDFIndRef>(descendants->GetItem(0))->Resolve());
    auto* descriptor = PDFObjectAs<TPDFDictionary>(descendant->GetValue("FontDescriptor", true));
    auto* file = PDFObjectAs<TPDFStream>(descriptor->GetValue("FontFile2", true));
    ASSERT_NE(file, nullptr);
    const std::string ttf = Path("subset" + std::to_string(i) + ".ttf");
    std::ofstream(ttf, std::ios::binary) << file->GetDecodedData();
    const TRun cmap = Shell("/usr/bin/python3 -c 'import sys; from fontTools.ttLib import TTFont; "
                          "print(\" \".join(\"%04X\" % c for c in sorted(TTFont(sys.argv[1]).getBestCmap())))' " + ttf);
    // The expected cmap is the text's distinct UTF-16 units, sorted, each as four hex digits and a
    // space; "ab a" gives "0020 0061 0062\n".
    std::u16string used = faces[i].Text;
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::string expected;
    for (char16_t c : used) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(c));
      expected += hex;
    }
    // The last space becomes the newline that Python's print ends with; the text is never empty,
    // so back() always has a character to replace.
    expected.back() = '\n';
    EXPECT_EQ(cmap.Output, expected) << faces[i].Name;
  }
  ExpectRendersLikePdftoppm(out, 1);
}

}  // namespace
