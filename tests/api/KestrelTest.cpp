// SPDX-License-Identifier: Apache-2.0
// The API object: the blank document, handles, opening files and the error
// mailbox, units and origin corners.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "platform/PlatformText.h"
#include "platform/Stream.h"

namespace {

namespace fs = std::filesystem;

// Turns the narrow test paths into UTF-16 with AnsiToWide, because the open calls take the file
// name as a u16string.
std::u16string Wide(const std::string& s) { return AnsiToWide(s); }

// A minimal well-formed one-page file of the given page size.
std::string OnePageFile(const std::string& mediaBox = "[0 0 612 792]") {
  // The file is assembled by hand so that every byte offset is known: offsets records where each
  // "N 0 obj" begins before it is appended, and xref records where the table starts, for
  // startxref.
  std::string s = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " >>",
  };
  // Object i gets number i + 1, so the catalog is 1, the page tree 2 and the page 3, which matches
  // the references written into the bodies.
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(s.size());
    s += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = s.size();
  // "0 4" covers the free entry for object 0 plus the three objects, and the trailer's /Size 4
  // must agree with it.
  s += "xref\n0 4\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // Each entry is 20 bytes: a ten-digit offset, the generation, "n" and a line end. %010zu pads
    // an offset of 9 to 0000000009, and 32 bytes hold the whole line with its terminator.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    s += line;
  }
  s += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return s;
}

class KestrelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name carries the process id, so runs in separate processes use separate
    // directories; TearDown removes it with every file written into it.
    dir_ = fs::temp_directory_path() / ("kestrel_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    // The temporary ofstream closes at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path dir_;
};

TEST(Kestrel, StartsWithBlankLetterPage) {
  // A new API object holds one blank letter-size document, and that document owns the first
  // handle, kHandleBase.
  TOrvantaPDFLibrary1111 api;
  EXPECT_EQ(api.TakeErrorCode(), 0);
  EXPECT_EQ(api.GetPageTotal(), 1);
  EXPECT_EQ(api.GetActivePageNumber(), 1);
  EXPECT_DOUBLE_EQ(api.GetActivePageWidth(), 612);
  EXPECT_DOUBLE_EQ(api.GetActivePageHeight(), 792);
  ASSERT_EQ(api.Documents.size(), 1u);
  EXPECT_EQ(api.HandleToDocument(TKestrel::kHandleBase), api.SelectedDocument);
  auto* info = PDFObjectAs<TPDFDictionary>(api.SelectedDocument->Trailer->GetValue("Info", true));
  ASSERT_NE(info, nullptr);
  // rfind with position 0 can only match at the start, so a result of 0 means Producer begins with
  // that text.
  EXPECT_EQ(info->GetText("Producer").rfind("Orvanta Kestrel PDF Library 11.11 (", 0), 0u);
  EXPECT_EQ(info->GetText("Creator"), info->GetText("Producer"));
  EXPECT_EQ(info->GetText("CreationDate").rfind("D:", 0), 0u);
}

TEST(Kestrel, HandlesNameOnlyWhatWasHandedOut) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream stream(OnePageFile());
  ASSERT_EQ(api.OpenDocumentStream(stream, u""), 1);
  // Opening the stream adds a second document, selects it and gives it the next handle,
  // kHandleBase + 1. No third document exists, so kHandleBase + 2 names nothing.
  EXPECT_EQ(api.HandleToDocument(TKestrel::kHandleBase + 1), api.SelectedDocument);
  EXPECT_EQ(api.ObjectToHandle(api.SelectedDocument), TKestrel::kHandleBase + 1);
  EXPECT_EQ(api.HandleToDocument(TKestrel::kHandleBase + 2), nullptr);
  EXPECT_EQ(api.HandleToDocument(0x18000000), nullptr);  // the 0x40000000 bit is missing
  EXPECT_EQ(api.HandleToDocument(0), nullptr);
  EXPECT_EQ(api.HandleToFont(TKestrel::kHandleBase), nullptr);  // a document, not a font
  EXPECT_EQ(api.ObjectToHandle(static_cast<TPDFDocument*>(nullptr)), 0);
  EXPECT_EQ(api.ActivateDocument(TKestrel::kHandleBase + 7), 0);
  EXPECT_EQ(api.ActivateDocument(TKestrel::kHandleBase), 1);
  EXPECT_EQ(api.SelectedDocument, api.Documents[0].get());
}

// The five inputs are a missing path, a directory, an empty file, plain text and a file cut after
// 40 bytes. For each one the open returns 0 and posts 401 once, and the selection and the document
// count are left as they were.
TEST_F(KestrelFiles, FailedOpensGive401AndKeepTheSelection) {
  TOrvantaPDFLibrary1111 api;
  TPDFDocument* before = api.SelectedDocument;
  const std::string missing = (dir_ / "missing.pdf").string();
  const std::string empty = Write("empty.pdf", "");
  const std::string text = Write("text.pdf", "hello, this is not a PDF file\n");
  const std::string truncated = Write("cut.pdf", OnePageFile().substr(0, 40));
  for (const std::string& name : {missing, dir_.string(), empty, text, truncated}) {
    EXPECT_EQ(api.OpenDocumentFile(Wide(name), u""), 0) << name;
    EXPECT_EQ(api.TakeErrorCode(), 401) << name;
    EXPECT_EQ(api.TakeErrorCode(), 0) << name;  // reading resets the mailbox
    EXPECT_EQ(api.SelectedDocument, before);
    EXPECT_EQ(api.Documents.size(), 1u);
  }
}

TEST_F(KestrelFiles, UnreadableFileGives401) {
  // A process running as root ignores permission bits, so the open would succeed and the test
  // would show nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string name = Write("locked.pdf", OnePageFile());
  fs::permissions(name, fs::perms::none);
  TOrvantaPDFLibrary1111 api;
  EXPECT_EQ(api.OpenDocumentFile(Wide(name), u""), 0);
  EXPECT_EQ(api.TakeErrorCode(), 401);
}

TEST_F(KestrelFiles, OpeningTwiceGivesTwoDocuments) {
  const std::string name = Write("a4.pdf", OnePageFile("[0 0 595.276 841.89]"));
  TOrvantaPDFLibrary1111 api;
  ASSERT_EQ(api.OpenDocumentFile(Wide(name), u""), 1);
  TPDFDocument* first = api.SelectedDocument;
  ASSERT_EQ(api.OpenDocumentFile(Wide(name), u""), 1);
  EXPECT_NE(api.SelectedDocument, first);
  // Handles count up with each document opened, even for the same file: the blank document has
  // kHandleBase, the first open +1 and the second open +2.
  EXPECT_EQ(api.ObjectToHandle(api.SelectedDocument), TKestrel::kHandleBase + 2);
  EXPECT_EQ(api.GetPageTotal(), 1);
  EXPECT_NEAR(api.GetActivePageWidth(), 595.276, 1e-9);
  EXPECT_NEAR(api.GetActivePageHeight(), 841.89, 1e-9);
}

TEST(Kestrel, UnitsAndCorners) {
  TOrvantaPDFLibrary1111 api;  // 612 x 792
  EXPECT_EQ(api.ChooseUnits(TKestrel::kUnitInches), 1);
  EXPECT_EQ(api.ChooseOriginCorner(TKestrel::kCornerTopLeft), 1);
  // In inches from the top-left corner of a 792-point page, y = 1 lies 72 points below the top,
  // that is 792 - 72 = 720, and x = 1 is 72.
  EXPECT_DOUBLE_EQ(api.UserYToPoints(1), 720);
  EXPECT_DOUBLE_EQ(api.UserXToPoints(1), 72);
  EXPECT_DOUBLE_EQ(api.LengthToPoints(0.5), 36);
  EXPECT_DOUBLE_EQ(api.GetActivePageWidth(), 8.5);
  EXPECT_DOUBLE_EQ(api.GetActivePageHeight(), 11);

  api.ChooseOriginCorner(TKestrel::kCornerTopRight);
  // From the top-right corner, x is measured from the right edge: 612 - 72 = 540.
  EXPECT_DOUBLE_EQ(api.UserXToPoints(1), 540);
  EXPECT_DOUBLE_EQ(api.UserYToPoints(1), 720);
  api.ChooseOriginCorner(TKestrel::kCornerBottomRight);
  EXPECT_DOUBLE_EQ(api.UserXToPoints(1), 540);
  EXPECT_DOUBLE_EQ(api.UserYToPoints(1), 72);

  api.ChooseUnits(TKestrel::kUnitMillimetres);
  // 612 points / 72 × 25.4 = 215.9 millimetres.
  EXPECT_NEAR(api.GetActivePageWidth(), 215.9, 1e-9);
  // Unknown units mean points; corners outside 0..3 mean bottom-left.
  EXPECT_EQ(api.ChooseUnits(7), 1);
  EXPECT_DOUBLE_EQ(api.GetActivePageWidth(), 612);
  for (int corner : {4, -1}) {
    EXPECT_EQ(api.ChooseOriginCorner(corner), 1);
    EXPECT_DOUBLE_EQ(api.UserXToPoints(10), 10);
    EXPECT_DOUBLE_EQ(api.UserYToPoints(10), 10);
  }
  EXPECT_EQ(api.TakeErrorCode(), 0);
}

TEST_F(KestrelFiles, UnitsMeasureAUserUnitPageAtItsPrintedSize) {
  // A page of 100 x 50 units of 2 points is 200 x 100 points; an inch is
  // 36 of its units. A UserUnit that is not a positive number counts 1.
  for (auto [unit, factor] : {std::pair{"2", 2.0}, {"0", 1.0}, {"-3", 1.0}, {"(2)", 1.0}}) {
    // Every pass overwrites unit.pdf and then opens it with a fresh API object, so no units or
    // corner carry over from the pass before.
    const std::string name = Write("unit.pdf", OnePageFile(std::string("[0 0 100 50] /UserUnit ") + unit));
    TOrvantaPDFLibrary1111 api;
    ASSERT_EQ(api.OpenDocumentFile(Wide(name), u""), 1);
    EXPECT_DOUBLE_EQ(api.GetActivePageWidth(), 100 * factor) << unit;
    EXPECT_DOUBLE_EQ(api.GetActivePageHeight(), 50 * factor) << unit;
    api.ChooseUnits(TKestrel::kUnitInches);
    api.ChooseOriginCorner(TKestrel::kCornerTopLeft);
    EXPECT_DOUBLE_EQ(api.GetActivePageWidth(), 100 * factor / 72) << unit;
    // With factor 2, 0.25 inch is 18 points, which is 9 units, so the expected y from the top is
    // 50 - 9 = 41.
    EXPECT_DOUBLE_EQ(api.UserXToPoints(0.25), 18 / factor) << unit;
    EXPECT_DOUBLE_EQ(api.UserYToPoints(0.25), 50 - 18 / factor) << unit;
    EXPECT_DOUBLE_EQ(api.LengthToPoints(0.5), 36 / factor) << unit;
  }
}

TEST(Kestrel, ActivatePageOutOfRangeKeepsTheSelection) {
  TOrvantaPDFLibrary1111 api;
  // Page numbers start at 1 and the blank document has a single page, so both 0 and 2 are refused.
  EXPECT_EQ(api.ActivatePage(0), 0);
  EXPECT_EQ(api.ActivatePage(2), 0);
  EXPECT_EQ(api.GetActivePageNumber(), 1);
  EXPECT_EQ(api.ActivatePage(1), 1);
}

TEST(Kestrel, TextAreaOffWhenEmpty) {
  TOrvantaPDFLibrary1111 api;
  api.ChooseUnits(TKestrel::kUnitInches);
  api.ChooseOriginCorner(TKestrel::kCornerTopLeft);
  // A zero width returns 2 and leaves the area off. The next call, in inches from the top-left,
  // stores points: left 72, top 792 - 72 = 720, width 144, height 36.
  EXPECT_EQ(api.LimitTextToArea(1, 1, 0, 2), 2);
  EXPECT_FALSE(api.SelectedDocument->TextAreaOn);
  EXPECT_EQ(api.LimitTextToArea(1, 1, 2, 0.5), 1);
  TPDFDocument& doc = *api.SelectedDocument;
  EXPECT_TRUE(doc.TextAreaOn);
  EXPECT_DOUBLE_EQ(doc.TextAreaLeft, 72);
  EXPECT_DOUBLE_EQ(doc.TextAreaTop, 720);
  EXPECT_DOUBLE_EQ(doc.TextAreaWidth, 144);
  EXPECT_DOUBLE_EQ(doc.TextAreaHeight, 36);
}

}  // namespace
