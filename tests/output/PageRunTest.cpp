// SPDX-License-Identifier: Apache-2.0
// Runs of pages drawn on several threads: the files are those one thread
// writes, byte for byte, in every format; a page that cannot be drawn or
// written stops the run and is named; the caller can stop a run; pages arrive
// in order. Nothing here depends on timing or on the machine's cores: the
// thread counts are set.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// Pages that each ask for something different: text in standard and
// substituted fonts (the process-wide font answers), a shading, a picture,
// a dash, transparency. Page `huge` (when not 0) is far too large to draw.
std::string Book(int pages, int huge = 0) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  const int fonts = 3, shading = 4, picture = 5, alpha = 6;
  objects.push_back("<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                    "/F2 << /Type /Font /Subtype /TrueType /BaseFont /Arial,BoldItalic >> "
                    "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >>");
  objects.push_back("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] "
                    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >>");
  std::string pixels;
  for (int i = 0; i < 16 * 16; ++i) pixels += char(i), pixels += char(255 - i), pixels += char(i * 7);
  objects.push_back(TestStreamObject("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                                     "/BitsPerComponent 8",
                                     pixels));
  objects.push_back("<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
  for (int p = 1; p <= pages; ++p) {
    const std::string n = std::to_string(p);
    const std::string content =
        "q 0.5 0 0 0.5 0 0 cm /Sh sh Q "
        "BT /F" + std::to_string(1 + p % 3) + " " + std::to_string(10 + p) + " Tf 20 100 Td (Page " + n +
        " of the book) Tj ET "
        "q /A gs 0 1 0 rg " + n + " 20 80 40 re f Q "
        "q [4 " + n + "] 0 d 2 w 10 10 m 190 " + std::to_string(10 + 7 * p) + " l S Q "
        "q 40 0 0 40 " + std::to_string(100 + p) + " 40 cm /Im Do Q";
    const int contentNumber = int(objects.size()) + 2;
    const std::string box = p == huge ? "[0 0 14400 14400]" : "[0 0 200 150]";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents " + std::to_string(contentNumber) +
                      " 0 R /Resources << /Font " + std::to_string(fonts) + " 0 R /Shading << /Sh " +
                      std::to_string(shading) + " 0 R >> /XObject << /Im " + std::to_string(picture) +
                      " 0 R >> /ExtGState << /A " + std::to_string(alpha) + " 0 R >> >> >>");
    objects.push_back(TestStreamObject("", content));
    kids += std::to_string(objects.size() - 1) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return AssembleTestPDF(objects);
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

class PageRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/velomira-page-run-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    Folder = dir;
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  std::string Folder;
};

TEST_F(PageRunTest, ThreadsWriteTheFilesOneThreadWrites) {
  constexpr int kPages = 13;
  const std::string plain = Book(kPages);
  // The same book with a password: each thread's copy must open it too.
  std::string locked;
  {
    TestTempFile in(plain);
    const std::string out = Folder + "/locked.pdf";
    const std::string command = "qpdf --encrypt user owner 256 -- " + in.path + " " + out + " 2>/dev/null";
    if (std::system(command.c_str()) == 0) locked = Read(out);
  }
  struct TCase {
    const char* name;
    int32_t format;
    const char* extension;
  };
  const TCase cases[] = {{"bmp", 0, "bmp"},  {"jpeg", 1, "jpg"},  {"wmf", 2, "wmf"},    {"emf", 3, "emf"},
                         {"eps", 4, "eps"},  {"png", 5, "png"},   {"gif", 6, "gif"},    {"tiff", 7, "tif"},
                         {"emf+", 8, "emf"}, {"html", 9, "html"}, {"tiffbw", 10, "tif"}};
  for (const TCase& c : cases) {
    for (const std::string* file : std::vector<const std::string*>{&plain, &locked}) {
      if (file->empty()) continue;
      const std::string kind = std::string(c.name) + (file == &locked ? " (password)" : "");
      std::vector<std::string> written[2];
      for (int run = 0; run < 2; ++run) {
        TOrvantaPDFLibrary1111 api;
        TMemoryStream in(*file);
        ASSERT_EQ(api.OpenDocumentStream(in, file == &locked ? u"user" : u""), 1) << kind;
        api.PageWorkers = run == 0 ? 1 : 4;
        const std::string name = Folder + "/run" + std::to_string(run) + "-%p." + c.extension;
        ASSERT_EQ(api.ExportPageRangeImages(1, kPages, 50, c.format, Wide(name)), 1) << kind;
        EXPECT_EQ(api.FailedPage, 0) << kind;
        for (int p = 1; p <= kPages; ++p) {
          const std::string page = Folder + "/run" + std::to_string(run) + "-" + std::to_string(p) + "." + c.extension;
          written[run].push_back(Read(page));
          std::remove(page.c_str());
        }
      }
      for (int p = 0; p < kPages; ++p) {
        EXPECT_GT(written[0][p].size(), 40u) << kind << " page " << p + 1;
        EXPECT_TRUE(written[0][p] == written[1][p]) << kind << " page " << p + 1;
      }
    }
  }
}

TEST_F(PageRunTest, ThreadsShareEmbeddedFontsAndWriteTheFilesOneThreadWrites) {
  // Every page shows text in embedded TrueType, Type 1 and CFF programs, and
  // in a symbolic font over the TrueType program: the threads read each
  // program once and share its outlines.
  std::ifstream ttfIn("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
  std::ifstream t1In("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", std::ios::binary);
  std::ifstream otfIn("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", std::ios::binary);
  std::ostringstream ttf, t1, otf;
  ttf << ttfIn.rdbuf();
  t1 << t1In.rdbuf();
  otf << otfIn.rdbuf();
  if (ttf.str().empty() || t1.str().empty() || otf.str().empty()) GTEST_SKIP() << "installed fonts missing";
  constexpr int kPages = 9;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "",
      "<< /F1 4 0 R /F2 6 0 R /F3 8 0 R /F4 10 0 R >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /Sans /Encoding /WinAnsiEncoding /FontDescriptor 5 0 R >>",
      "<< /Type /FontDescriptor /Flags 32 /FontFile2 12 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Sans1 /FontDescriptor 7 0 R >>",
      "<< /Type /FontDescriptor /Flags 32 /FontFile 13 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /SansC /FontDescriptor 9 0 R >>",
      "<< /Type /FontDescriptor /Flags 32 /FontFile3 14 0 R >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /Sym /FontDescriptor 11 0 R >>",
      "<< /Type /FontDescriptor /Flags 4 /FontFile2 12 0 R >>",
      TestStreamObject("", ttf.str()),
      TestStreamObject("", t1.str()),
      TestStreamObject("/Subtype /OpenType", otf.str())};
  std::string kids;
  for (int p = 1; p <= kPages; ++p) {
    std::string content = "BT 20 120 Td";
    for (int f = 1; f <= 4; ++f)
      content += " /F" + std::to_string(1 + (p + f) % 4) + " " + std::to_string(8 + p + f) +
                 " Tf 0 -25 Td (Page " + std::to_string(p) + " Quick brown fox WAVY) Tj";
    content += " ET";
    const int contentNumber = int(objects.size()) + 2;
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] /Contents " +
                      std::to_string(contentNumber) + " 0 R /Resources << /Font 3 0 R >> >>");
    objects.push_back(TestStreamObject("", content));
    kids += std::to_string(objects.size() - 1) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  const std::string file = AssembleTestPDF(objects);
  std::vector<TPageToDraw> pages;
  for (int p = 1; p <= kPages; ++p) pages.push_back({p, 72});
  std::vector<std::string> written[2];
  for (int run = 0; run < 2; ++run) {
    TOrvantaPDFLibrary1111 api;
    TMemoryStream in(file);
    ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
    api.PageWorkers = run == 0 ? 1 : 4;
    ASSERT_EQ(api.ExportPagesInOrder(pages, 5, [&](int32_t, const std::string& bytes, const std::string&) {
      written[run].push_back(bytes);
      return true;
    }), 1);
  }
  ASSERT_EQ(written[0].size(), size_t(kPages));
  for (int p = 0; p < kPages; ++p) EXPECT_TRUE(written[0][p] == written[1][p]) << "page " << p + 1;
}

TEST_F(PageRunTest, PageThatFailsStopsTheRunAndIsNamed) {
  // Page 7 is too large to draw; page 4's name is a folder, so it cannot be
  // written. Either way the pages before it are written, the failing one
  // leaves nothing and no page after it is written.
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(Book(12, 7));
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  for (int32_t workers : {1, 3, 8}) {
    for (int failing : {7, 4}) {
      const std::string stem = Folder + "/w" + std::to_string(workers) + "f" + std::to_string(failing) + "-";
      if (failing == 4) {
        ASSERT_EQ(mkdir((stem + "4.png").c_str(), 0700), 0);
      }
      api.PageWorkers = workers;
      EXPECT_EQ(api.ExportPageRangeImages(1, 12, 600, 5, Wide(stem + ".png")), 0);
      EXPECT_EQ(api.FailedPage, failing) << workers;
      for (int p = 1; p <= 12; ++p) {
        struct stat st {};
        const bool file = stat((stem + std::to_string(p) + ".png").c_str(), &st) == 0 && S_ISREG(st.st_mode);
        EXPECT_EQ(file, p < failing) << "workers " << workers << " failing " << failing << " page " << p;
      }
    }
  }
}

TEST_F(PageRunTest, PagesArriveInOrderAndTheCallerCanStop) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(Book(20));
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  std::vector<TPageToDraw> pages;
  for (int p = 1; p <= 20; ++p) pages.push_back({p, p % 2 ? 30.0 : 40.0});
  for (int32_t workers : {1, 2, 8}) {
    api.PageWorkers = workers;
    std::vector<int32_t> taken;
    std::vector<size_t> sizes;
    EXPECT_EQ(api.ExportPagesInOrder(pages, 0, [&](int32_t page, const std::string& bytes, const std::string&) {
      taken.push_back(page);
      sizes.push_back(bytes.size());
      return true;
    }), 1);
    std::vector<int32_t> all;
    for (int p = 1; p <= 20; ++p) all.push_back(p);
    EXPECT_EQ(taken, all) << workers;
    // Each page at its own resolution: BMP sizes alternate.
    EXPECT_NE(sizes[0], sizes[1]);
    EXPECT_EQ(sizes[0], sizes[2]);
    // Stopped after the third page: nothing more arrives, no page is blamed.
    taken.clear();
    EXPECT_EQ(api.ExportPagesInOrder(pages, 5, [&](int32_t page, const std::string&, const std::string&) {
      taken.push_back(page);
      return page < 3;
    }), 0);
    EXPECT_EQ(taken, (std::vector<int32_t>{1, 2, 3})) << workers;
    EXPECT_EQ(api.FailedPage, 0);
  }
}

TEST_F(PageRunTest, ChangedDocumentIsDrawnAsItIsNow) {
  // Copies come from the file's bytes: text written into the document since
  // it was loaded must still be on every page the threads draw.
  std::string before[2];
  for (int run = 0; run < 2; ++run) {
    TOrvantaPDFLibrary1111 api;
    TMemoryStream in(Book(3));
    ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
    if (run == 1) {
      ASSERT_EQ(api.ActivatePage(2), 1);
      api.AddStandardFontByIndex(0);
      ASSERT_EQ(api.WriteTextAt(20, 20, u"Written since"), 1);
    }
    api.PageWorkers = 3;
    ASSERT_EQ(api.ExportPagesInOrder({{1, 40}, {2, 40}, {3, 40}}, 0,
                                     [&](int32_t page, const std::string& bytes, const std::string&) {
                                       if (page == 2) before[run] = bytes;
                                       return true;
                                     }),
              1);
  }
  EXPECT_FALSE(before[0] == before[1]);
}

}  // namespace
