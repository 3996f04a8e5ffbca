// SPDX-License-Identifier: Apache-2.0
// Text pages drawn through the API object next to pdftoppm at 150 dpi, by the
// tolerance rule of ImageCompare.h: pages written here with the standard fonts
// that come without a program (the dingbats font is built in), and a sample of
// corpus pages in every kind of font that matched when it was taken; each must
// keep matching. bench/text_pages.py runs the whole comparison by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "api/Kestrel.h"
#include "core/Encoding.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

constexpr int kDpi = 150;

// Page `page` of a PDF held in memory, through the API object as the viewer
// asks for it; false when it cannot be opened or drawn.
bool RenderOurs(const std::string& pdf, int page, TRGBImage& image) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return false;
  TMemoryStream out;
  if (api.RenderPageToImageStream(page, 0, kDpi, out) != 1) return false;
  out.SetPosition(0);
  TBitmap bitmap;
  if (!bitmap.LoadFromStream(out)) return false;
  image = RGBImageFromBitmap(bitmap);
  return !image.Empty();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TextPage(const std::string& fonts, const std::string& content) {
  return AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 300] /Contents 4 0 R "
                          "/Resources << /Font << " + fonts + " >> >> >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                              "\nendstream"});
}

// The codes of the ZapfDingbats encoding that StandardEncoding names (a font
// without an /Encoding is keyed by those names), 32 to a line.
std::string DingbatLines() {
  TGlyphNameArray standard;
  BuildStandardEncoding(kStandardEncoding, standard);
  std::string s = "BT /D 14 Tf 16 TL 10 280 Td";
  std::string line;
  auto flush = [&] {
    s += " (" + line + ") '";
    line.clear();
  };
  for (int code = 33; code <= 254; ++code) {
    if ((code > 126 && code < 161) || code == 240 || standard[code].empty() || standard[code] == ".notdef")
      continue;
    char esc[8];
    std::snprintf(esc, sizeof esc, "\\%03o", code);
    line += esc;
    if (line.size() >= 32 * 4) flush();
  }
  if (!line.empty()) flush();
  return s + " ET";
}

}  // namespace

TEST(TextPagesPeer, StandardFontsWithoutProgramMatchPdftoppm) {
  struct Case {
    const char* name;
    std::string fonts, content;
  } cases[] = {
      {"dingbats", "/D << /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", DingbatLines()},
      {"latin",
       "/H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
       "/T << /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >> "
       "/C << /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
       "BT 10 270 Td /H 11 Tf (Helvetica: the quick brown fox jumps over the lazy dog 0123456789) Tj "
       "0 -20 Td /T 11 Tf (Times-Bold: The Quick Brown Fox Jumps Over The Lazy Dog) Tj "
       "0 -20 Td /C 11 Tf (Courier: fixed pitch, ten characters) Tj ET"},
  };
  for (const Case& c : cases) {
    const std::string pdf = TextPage(c.fonts, c.content);
    TRGBImage theirs, ours;
    if (!RenderPDFBytesWithPdftoppm(pdf, kDpi, theirs)) GTEST_SKIP() << "pdftoppm is not available";
    ASSERT_TRUE(RenderOurs(pdf, 1, ours)) << c.name;
    const double agreement = ImageAgreement(ours, theirs);
    EXPECT_GE(agreement, kMatchShare) << c.name;
    if (agreement < kMatchShare) {
      SavePPM(ours, std::string("/tmp/velomira-text-") + c.name + "-ours.ppm");
      SavePPM(theirs, std::string("/tmp/velomira-text-") + c.name + "-pdftoppm.ppm");
    }
  }
}

TEST(TextPagesPeer, CorpusPagesKeepMatchingPdftoppm) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || access(corpus, R_OK) != 0) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  // Pages that matched pdftoppm when the sample was taken, a few of each kind
  // of font: what they show in brackets.
  struct Page {
    const char* file;
    int page;
  } pages[] = {
      {"documents/015-arabic__habibi-rotated.pdf", 2},                          // CID TrueType, rotated
      {"documents/016-libre-office-link__libre-office-link.pdf", 1},            // TrueType subset
      {"documents/002-trivial-libre-office-writer__002-trivial-libre-office-writer.pdf", 1},  // TrueType
      {"documents/012-libreoffice-form__libreoffice-form.pdf", 1},              // TrueType and a stand-in
      {"documents/010-pdflatex-forms__pdflatex-forms.pdf", 1},                  // Type 1
      {"documents/026-latex-multicolumn__multicolumn.pdf", 3},                  // Type 1, two columns
      {"documents/009-pdflatex-geotopo__GeoTopo-komprimiert.pdf", 5},           // CFF
      {"render/issue6132.pdf", 1},                                              // CFF
      {"render/issue16538.pdf", 1},                                             // CFF and CID
      {"render/bug1529502.pdf", 1},                                             // CID TrueType
      {"render/complex_ttf_font.pdf", 1},                                       // CID TrueType
      {"render/ThuluthFeatures.pdf", 1},                                        // CID with and without program
      {"render/issue14130.pdf", 1},                                             // standard fonts
      {"render/opt_demo.pdf", 1},                                               // standard fonts
  };
  for (const Page& p : pages) {
    const std::string path = std::string(corpus) + "/" + p.file;
    const std::string pdf = ReadAll(path);
    if (pdf.empty()) {
      ADD_FAILURE() << "missing from the corpus: " << p.file;
      continue;
    }
    TRGBImage theirs, ours;
    if (!RenderWithPdftoppm(path, kDpi, theirs, p.page)) GTEST_SKIP() << "pdftoppm is not available";
    ASSERT_TRUE(RenderOurs(pdf, p.page, ours)) << p.file;
    EXPECT_GE(ImageAgreement(ours, theirs), kMatchShare) << p.file << " page " << p.page;
  }
}
