// SPDX-License-Identifier: Apache-2.0
// Page text read straight from a file: the same text as the loaded
// document's for every type, pages found through a nested tree and the
// sibling shortcut, a catalog whose Pages is a page, the error codes, and
// encrypted copies made by qpdf (wrong password 404, right one the text).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

std::string Stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Four pages, the last three in a nested node that inherits MediaBox and
// Resources; two content streams on page 1.
std::string FourPages() {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 /MediaBox [0 0 300 400] /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents [6 0 R 7 0 R] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 9 0 R 10 0 R] /Count 3 >>",
      font,
      Stream("BT /F1 10 Tf 20 350 Td (One \"quoted\") Tj ET"),
      Stream("BT /F1 10 Tf 20 330 Td [(Sec) -40 (ond) -300 (line)] TJ ET"),
      "<< /Type /Page /Parent 4 0 R /Contents 11 0 R >>",
      "<< /Type /Page /Parent 4 0 R /Contents 12 0 R >>",
      "<< /Type /Page /Parent 4 0 R /Contents 13 0 R >>",
      Stream("BT /F1 12 Tf 20 300 Td (Two) Tj ET"),
      Stream("BT /F1 12 Tf 20 300 Td (Three) Tj 1 0 0 rg 0 -20 Td (red) Tj ET"),
      Stream("BT /F1 12 Tf 20 300 Td (Four) Tj ET"),
  });
}

using TempFile = TestTempFile;

// The loaded document's text of every page and type beside the direct path's.
void ExpectSameTexts(const TempFile& file, const std::u16string& password, int pages) {
  TOrvantaPDFLibrary1111 loaded, direct;
  ASSERT_EQ(loaded.OpenDocumentFile(file.Wide(), password), 1);
  for (int page = 1; page <= pages; ++page) {
    ASSERT_EQ(loaded.ActivatePage(page), 1);
    for (int type = 0; type <= 8; ++type) {
      if (type == 1) continue;  // the loaded path reads 1 as 0, the direct path as 2
      const std::u16string want = loaded.ExtractActivePageText(type);
      EXPECT_EQ(direct.ExtractFilePageText(file.Wide(), password, page, type), want)
          << "page " << page << " type " << type;
      EXPECT_EQ(direct.TakeErrorCode(), 0);
    }
  }
}

TEST(FilePageText, EqualsTheLoadedDocumentsText) {
  TempFile file(FourPages());
  ASSERT_FALSE(file.path.empty());
  ExpectSameTexts(file, u"", 4);

  TOrvantaPDFLibrary1111 api;
  EXPECT_EQ(api.ExtractFilePageText(file.Wide(), u"", 2, 8), u"Two\r\n");
  // Asked in turn, and then out of turn.
  EXPECT_EQ(api.ExtractFilePageText(file.Wide(), u"", 3, 8), u"Three\r\nred\r\n");
  EXPECT_EQ(api.ExtractFilePageText(file.Wide(), u"", 1, 1), api.ExtractFilePageText(file.Wide(), u"", 1, 2));
  EXPECT_EQ(api.ExtractFilePageText(file.Wide(), u"", 5, 8), u"");
  EXPECT_EQ(api.TakeErrorCode(), 0);
}

TEST(FilePageText, CatalogWhosePagesIsAPageAndALoopingTree) {
  TempFile single(AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Page /MediaBox [0 0 200 200] /Contents 3 0 R "
      "/Resources << /Font << /F1 4 0 R >> >> >>",
      Stream("BT /F1 10 Tf 20 100 Td (Alone) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  }));
  TOrvantaPDFLibrary1111 api;
  EXPECT_EQ(api.ExtractFilePageText(single.Wide(), u"", 1, 8), u"Alone\r\n");
  EXPECT_EQ(api.ExtractFilePageText(single.Wide(), u"", 2, 8), u"");

  // A node that lists itself among its kids, with a Count that promises more.
  TempFile loop(AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 5 /Parent 2 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
  }));
  EXPECT_EQ(api.ExtractFilePageText(loop.Wide(), u"", 4, 8), u"");
  EXPECT_EQ(api.TakeErrorCode(), 0);
}

TEST(FilePageText, ErrorCodes) {
  TOrvantaPDFLibrary1111 api;
  TempFile notPdf("plain text, not a PDF file\n");
  EXPECT_EQ(api.ExtractFilePageText(notPdf.Wide(), u"", 1, 8), u"");
  EXPECT_EQ(api.TakeErrorCode(), 409);
  EXPECT_EQ(api.ExtractFilePageText(u"/nonexistent/velomira/missing.pdf", u"", 1, 8), u"");
  EXPECT_EQ(api.TakeErrorCode(), 401);
}

TEST(FilePageText, EncryptedCopies) {
  if (std::system("qpdf --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
  TempFile plain(FourPages());
  struct Case {
    const char* name;
    std::string args;
  };
  const std::vector<Case> cases = {
      {"RC4 40 (R2)", "40 --"},
      {"RC4 128 (R3)", "128 --use-aes=n --"},
      {"AES 128 (R4)", "128 --use-aes=y --"},
      {"AES 256 (R6)", "256 --"},
  };
  for (const Case& c : cases) {
    TempFile copy("");
    const std::string cmd = "qpdf --allow-weak-crypto --encrypt user owner " + c.args + " '" + plain.path + "' '" +
                            copy.path + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << c.name;
    TOrvantaPDFLibrary1111 api;
    EXPECT_EQ(api.ExtractFilePageText(copy.Wide(), u"wrong", 1, 8), u"") << c.name;
    EXPECT_EQ(api.TakeErrorCode(), 404) << c.name;
    for (const std::u16string password : {u"user", u"owner"}) {
      EXPECT_EQ(api.ExtractFilePageText(copy.Wide(), password, 3, 8), u"Three\r\nred\r\n") << c.name;
      EXPECT_EQ(api.TakeErrorCode(), 0) << c.name;
    }
    ExpectSameTexts(copy, u"user", 2);
  }
}

}  // namespace
