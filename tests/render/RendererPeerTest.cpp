// SPDX-License-Identifier: Apache-2.0
// Whole pages through the API object: vector drawings written here as PDF
// files, rendered to BMP streams and compared with pdftoppm at 72 and 150
// dpi; and the page output formats.
#include <gtest/gtest.h>

#include "tests/common/TestPdfWriter.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"

namespace {

std::string BuildPDF(const std::string& content, const std::string& pageExtra = "") {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R " + pageExtra + ">>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  return AssembleTestPDF(objs);
}

bool RenderOurs(const std::string& pdf, double dpi, int32_t format, TMemoryStream& out,
                std::string* error = nullptr) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return false;
  const bool ok = api.RenderPageToImageStream(1, format, dpi, out) == 1;
  if (error) *error = api.RenderErrorText;
  return ok;
}

struct Scene {
  const char* name;
  std::string content;
  std::string pageExtra;
};

const Scene kScenes[] = {
    {"fills", "1 0 0 rg 20 20 60 40 re f 0 0 1 rg 0.2 g 100 20 m 180 20 l 140 120 l h f "
              "0 0.6 0 rg 30 80 m 30 130 l 90 130 l 90 80 l h 45 95 m 75 95 l 75 115 l 45 115 l h f*", ""},
    {"curves", "0.8 0.2 0.2 rg 20 75 m 20 140 100 140 100 75 c 100 10 20 10 20 75 c f "
               "0 0 1 RG 3 w 110 20 m 120 140 150 100 v 190 140 190 20 y S", ""},
    {"dashes", "0 0 0 RG 4 w [12 6] 0 d 10 130 m 190 130 l S [8] 4 d 10 100 m 190 100 l S "
               "2 w [1 2 3] 0 d 10 70 m 190 70 l S [] 0 d 10 40 m 190 40 l S", ""},
    {"clips", "q 20 20 100 80 re W n 1 0 0 rg 0 0 200 150 re f Q "
              "q 100 50 m 190 50 l 145 140 l h W n 0 0 1 rg 0 0 200 150 re f Q "
              "0 1 0 rg 150 10 40 30 re f", ""},
    {"rotated", "q 0.8660 0.5 -0.5 0.8660 100 20 cm 0.5 0 0.5 rg 0 0 60 40 re f "
                "0 0 0 RG 2 w 0 0 m 60 40 l S Q", ""},
    // Hairlines lie on pixel centres: on a pixel edge each peer places them its own way.
    {"widths", "0 0 0 RG 0 w 10 139.5 m 190 139.5 l S 0.5 w 10 124.5 m 190 124.5 l S "
               "12 w 0 J 20 95 m 80 95 l S 1 J 110 95 m 170 95 l S 2 J 20 60 m 80 60 l S "
               "0 j 110 20 m 140 60 l 170 20 l S 1 j 20 10 m 50 40 l 80 10 l S", ""},
    {"page rotated 90", "1 0 0 rg 10 10 80 40 re f 0 0 1 rg 150 100 40 40 re f", "/Rotate 90 "},
};

TEST(RendererPeer, VectorPagesMatchPdftoppm) {
  for (const Scene& s : kScenes) {
    const std::string pdf = BuildPDF(s.content, s.pageExtra);
    for (int dpi : {72, 150}) {
      TRGBImage theirs;
      if (!RenderPDFBytesWithPdftoppm(pdf, dpi, theirs)) GTEST_SKIP() << "pdftoppm is not available";
      TMemoryStream bmp;
      std::string error;
      ASSERT_TRUE(RenderOurs(pdf, dpi, 0, bmp, &error)) << s.name;
      EXPECT_EQ(error, "") << s.name;
      bmp.SetPosition(0);
      TBitmap bitmap;
      ASSERT_TRUE(bitmap.LoadFromStream(bmp)) << s.name;
      const TRGBImage ours = RGBImageFromBitmap(bitmap);
      EXPECT_EQ(ours.Width, theirs.Width) << s.name << " at " << dpi;
      EXPECT_EQ(ours.Height, theirs.Height) << s.name << " at " << dpi;
      const double agreement = ImageAgreement(ours, theirs);
      EXPECT_GE(agreement, kMatchShare) << s.name << " at " << dpi;
      if (agreement < kMatchShare) {
        SavePPM(ours, std::string("/tmp/velomira-") + s.name + "-ours.ppm");
        SavePPM(theirs, std::string("/tmp/velomira-") + s.name + "-pdftoppm.ppm");
      }
    }
  }
}

TEST(RendererPeer, AUserUnitPageIsDrawnAtItsPrintedSize) {
  // Units of 2.5 points: the page and all on it 2.5 times as large, as
  // mutool draws it (pdftoppm leaves UserUnit aside).
  const std::string pdf = BuildPDF("1 0 0 rg 10 10 60 40 re f 0 0 1 RG 3 w 100 20 m 180 130 l S "
                                   "q 0 w 0 g 20 100 m 90 100 l S Q", "/UserUnit 2.5 /Rotate 90 ");
  for (int dpi : {36, 72}) {
    TRGBImage theirs;
    if (!RenderPDFBytesWithMutool(pdf, dpi, theirs)) GTEST_SKIP() << "mutool is not available";
    TMemoryStream bmp;
    std::string error;
    ASSERT_TRUE(RenderOurs(pdf, dpi, 0, bmp, &error));
    EXPECT_EQ(error, "");
    bmp.SetPosition(0);
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromStream(bmp));
    const TRGBImage ours = RGBImageFromBitmap(bitmap);
    EXPECT_EQ(ours.Width, theirs.Width) << dpi;
    EXPECT_EQ(ours.Height, theirs.Height) << dpi;
    EXPECT_GE(ImageAgreement(ours, theirs), kMatchShare) << dpi;
  }
}

TEST(RendererPeer, OutputFormats) {
  const std::string pdf = BuildPDF("1 0 0 rg 0 0 100 150 re f");
  // BMP carries the resolution in pixels per metre.
  for (auto [dpi, ppm] : {std::pair{96.0, 3780}, {150.0, 5906}}) {
    TMemoryStream bmp;
    ASSERT_TRUE(RenderOurs(pdf, dpi, 0, bmp));
    ASSERT_GE(bmp.Size(), 54);
    int32_t x = 0, y = 0;
    std::memcpy(&x, bmp.Memory() + 38, 4);
    std::memcpy(&y, bmp.Memory() + 42, 4);
    EXPECT_EQ(x, ppm);
    EXPECT_EQ(y, ppm);
  }
  TMemoryStream png, jpeg, other;
  ASSERT_TRUE(RenderOurs(pdf, 72, 5, png));
  EXPECT_EQ(png.Bytes().substr(1, 3), "PNG");
  ASSERT_TRUE(RenderOurs(pdf, 72, 1, jpeg));
  ASSERT_GE(jpeg.Size(), 20);
  EXPECT_EQ(uint8_t(jpeg.Bytes()[0]), 0xFF);
  EXPECT_EQ(uint8_t(jpeg.Bytes()[1]), 0xD8);
  EXPECT_EQ(jpeg.Bytes().substr(6, 4), "JFIF");
  EXPECT_EQ(uint8_t(jpeg.Bytes()[13]), 1);  // density in dots per inch
  EXPECT_EQ(uint8_t(jpeg.Bytes()[15]), 72);
  EXPECT_FALSE(RenderOurs(pdf, 72, 9999, other));  // a format not written: 0 and nothing written
  EXPECT_EQ(other.Size(), 0);
}

TEST(RendererPeer, TheRasterHandedOverIsThePageTheStreamHolds) {
  // The viewer's way to a page: the same pixels as the BMP stream, at 32
  // bits, for pages of odd and even widths, with the page number clamped.
  const std::string pdf = BuildPDF("0 0 1 rg 10 10 50 30 re f 1 0 0 rg 30 5 20 60 re f");
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  for (const double dpi : {72.0, 75.0, 150.0}) {
    TMemoryStream bmp;
    ASSERT_EQ(api.RenderPageToImageStream(1, 0, dpi, bmp), 1);
    bmp.SetPosition(0);
    TBitmap fromStream;
    ASSERT_TRUE(fromStream.LoadFromStream(bmp));
    std::unique_ptr<TBitmap> raster;
    ASSERT_EQ(api.RenderPageToBitmap(9, dpi, raster), 1);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->PixelFormat(), TPixelFormat::pf32bit);
    ASSERT_EQ(raster->Width(), fromStream.Width());
    ASSERT_EQ(raster->Height(), fromStream.Height());
    int differing = 0;
    for (int y = 0; y < raster->Height(); ++y)
      for (int x = 0; x < raster->Width(); ++x) differing += raster->GetPixel(x, y) != fromStream.GetPixel(x, y);
    EXPECT_EQ(differing, 0) << dpi;
  }
  EXPECT_EQ(api.GetActivePageNumber(), 1);
}

TEST(RendererPeer, TheRasterSizeIsKnownWithoutDrawing) {
  // The viewer sizes its picture before the page is drawn: the size must be
  // the drawn one for turned pages and crop boxes too.
  for (const std::string extra : {"", "/Rotate 90 ", "/Rotate -90 /CropBox [10.3 5 150.7 140.2] ",
                                  "/CropBox [-20 -20 300 100] ", "/UserUnit 1.5 /Rotate 90 "}) {
    const std::string pdf = BuildPDF("0 0 1 rg 10 10 50 30 re f", extra);
    TOrvantaPDFLibrary1111 api;
    TMemoryStream in(pdf);
    ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
    for (const double dpi : {35.0, 72.0, 96.5}) {
      int32_t width = 0, height = 0;
      ASSERT_EQ(api.GetPageBitmapSize(1, dpi, width, height), 1) << extra;
      std::unique_ptr<TBitmap> raster;
      ASSERT_EQ(api.RenderPageToBitmap(1, dpi, raster), 1) << extra;
      EXPECT_EQ(width, raster->Width()) << extra << dpi;
      EXPECT_EQ(height, raster->Height()) << extra << dpi;
    }
  }
}

TEST(RendererPeer, PageNumbersAreClampedAndTheSelectionKept) {
  const std::string pdf = BuildPDF("0 0 1 rg 0 0 10 10 re f");
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  for (int32_t page : {0, 1, 6}) {
    TMemoryStream out;
    EXPECT_EQ(api.RenderPageToImageStream(page, 0, 72, out), 1) << page;
    EXPECT_GT(out.Size(), 54) << page;
  }
  EXPECT_EQ(api.GetActivePageNumber(), 1);
}

}  // namespace

namespace {

TEST(RendererPeer, PageFilesAreNamedFromTheTemplate) {
  const std::string pdf = BuildPDF("0 0 1 rg 0 0 10 10 re f");
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  char dir[] = "/tmp/velomira-pages-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = std::string(dir) + "/x.bmp";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  auto exists = [](const std::string& path) { return access(path.c_str(), F_OK) == 0; };
  // The number goes in front of the file name's extension, not a folder's;
  // a reversed range is turned round and clamped to the pages.
  EXPECT_EQ(api.ExportPageRangeImages(3, 1, 72, 0, wide(folder + "/page.bmp")), 1);
  EXPECT_TRUE(exists(folder + "/page1.bmp"));
  EXPECT_FALSE(exists(folder + "/page2.bmp"));
  EXPECT_EQ(api.ExportPageRangeImages(1, 1, 72, 5, wide(std::string(dir) + "/p%p-%p.png")), 1);
  EXPECT_TRUE(exists(std::string(dir) + "/p1-1.png"));
  EXPECT_EQ(api.ExportPageRangeImages(1, 1, 72, 0, wide(std::string(dir) + "/missing/p.bmp")), 0);
  // Formats that page output does not write answer 0 and leave no file, an
  // existing file of the name included.
  for (int32_t format : {11, -1}) {
    const std::string name = std::string(dir) + "/q" + std::to_string(format) + ".out";
    EXPECT_EQ(api.ExportPageRangeImages(1, 1, 72, format, wide(name)), 0) << format;
    EXPECT_FALSE(exists(std::string(dir) + "/q" + std::to_string(format) + "1.out")) << format;
    TMemoryStream stream;
    EXPECT_EQ(api.RenderPageToImageStream(1, format, 72, stream), 0) << format;
    EXPECT_EQ(stream.Size(), 0) << format;
  }
  // The metafiles go to one file per page as well (EMF+ recorded into it).
  for (int32_t format : {2, 3, 8}) {
    const std::string name = std::string(dir) + "/m" + std::to_string(format) + ".out";
    EXPECT_EQ(api.ExportPageRangeImages(1, 1, 72, format, wide(name)), 1) << format;
    const std::string written = std::string(dir) + "/m" + std::to_string(format) + "1.out";
    struct stat st {};
    EXPECT_EQ(stat(written.c_str(), &st), 0) << format;
    EXPECT_GT(st.st_size, 40) << format;
    std::remove(written.c_str());
  }
  // A page that cannot be written is removed only when it is a file: a link
  // (here to a device that refuses every write) stays as it was.
  const std::string link = std::string(dir) + "/full1.bmp";
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  EXPECT_EQ(api.ExportPageRangeImages(1, 1, 72, 0, wide(std::string(dir) + "/full.bmp")), 0);
  struct stat linkStat {};
  EXPECT_EQ(lstat(link.c_str(), &linkStat), 0);
  EXPECT_TRUE(S_ISLNK(linkStat.st_mode));
  std::remove(link.c_str());
  std::remove((folder + "/page1.bmp").c_str());
  rmdir(folder.c_str());
  std::remove((std::string(dir) + "/p1-1.png").c_str());
  rmdir(dir);
}

}  // namespace
