// SPDX-License-Identifier: Apache-2.0
// Printing: options texts, printer settings, the preview, page selections, and
// jobs on a private scheduler (tests/cups/scheduler.sh, started by ctest's
// fixture; VELOMIRA_CUPS_DIR names its folder). Without the scheduler the job
// tests skip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/Utilities.h"
#include "output/PagePrint.h"
#include "output/PrintTarget.h"
#include "platform/Bitmap.h"
#include "platform/JpegCodec.h"
#include "platform/PlatformText.h"
#include "platform/Printer.h"
#include "platform/Stream.h"
#include "platform/WindowMessages.h"
#include "tests/common/CorpusRunner.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/MaskedPictures.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// stat follows symbolic links, so a link whose target is gone counts as absent, while a fifo
// counts as present.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// mkdtemp writes the created name into the pattern's own buffer. On failure the result is empty,
// which SetUp asserts against.
std::string TempDir() {
  std::string pattern = "/tmp/velomira-print-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

// n A4 pages, each with its number in big text and a coloured bar whose
// place and colour depend on the page.
std::string NumberedDocument(int n) {
  std::vector<std::string> objs;
  objs.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Kids are written as 4 0 R, 6 0 R, and so on, matching the push order below. Page i+1 is object
  // 4+2i and its contents are 5+2i, so page 10 is 22 0 R with contents 23 0 R.
  for (int i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objs.push_back("<< /Type /Pages /Count " + std::to_string(n) + " /Kids [" + kids + "] >>");
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < n; ++i) {
    const int page = i + 1;
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                   std::to_string(5 + 2 * i) + " 0 R >>");
    std::ostringstream c;
    // Example for page 1: fill colour 0.4 0.7 0.5, and a bar at x 90 that is 80 wide and 230 high.
    // Page 3 gets 0 0.7 0.5 and an x of 170.
    c << (page % 3) * 0.4 << " " << (page % 2) * 0.7 << " 0.5 rg " << 50 + 40 * page << " 100 80 "
      << 200 + 30 * page << " re f 0 g BT /F1 96 Tf 150 600 Td (Page " << page << ") Tj ET";
    const std::string content = c.str();
    objs.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return AssembleTestPDF(objs);
}

// One A4 page: text, a stroked curve and a 64 x 48 RGB JPEG picture (jpeg
// receives its bytes).
std::string PictureDocument(std::string& jpeg) {
  TBitmap picture(64, 48, TPixelFormat::pf24bit);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.SetPixel(x, y, uint32_t(x * 4) | uint32_t(y * 5) << 8 | 0x600000u);
  std::string error;
  jpeg.clear();
  EXPECT_TRUE(EncodeJpeg(picture, TJpegEncodeOptions{}, jpeg, error)) << error;
  // The image is drawn scaled to 256 x 192 points with its lower-left corner at (100, 450). The
  // curve is stroked in blue, 4 points wide.
  const std::string content =
      "q 256 0 0 192 100 450 cm /Im1 Do Q 0 0 1 RG 4 w 100 300 m 200 400 300 200 450 350 c S "
      "BT /F1 36 Tf 100 700 Td (Printed text) Tj ET";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] /Resources << /Font << /F1 4 0 R >> "
      "/XObject << /Im1 5 0 R >> >> /Contents 6 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      TestStreamObject("/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Filter /DCTDecode",
                       jpeg),
      TestStreamObject("", content),
  });
}

// The pictures of a PDF file as pdfimages lists them: width, height and
// encoding of each.
struct TListedImage {
  int Width = 0, Height = 0;
  std::string Encoding;
};
std::vector<TListedImage> ListImages(const std::string& file) {
  std::vector<TListedImage> images;
  FILE* p = popen(("pdfimages -list '" + file + "' 2>/dev/null").c_str(), "r");
  if (!p) return images;
  char line[512];
  int row = 0;
  while (std::fgets(line, sizeof line, p)) {
    // Lines that do not yield all nine fields, width and height among them, are dropped. A failed
    // popen gives an empty list.
    if (row++ < 2) continue;  // heading and rule
    std::istringstream fields(line);
    std::string page, num, type, color, comp, bpc;
    TListedImage image;
    if (fields >> page >> num >> type >> image.Width >> image.Height >> color >> comp >> bpc >> image.Encoding)
      images.push_back(image);
  }
  pclose(p);
  return images;
}

// The scheduler's folder, or empty (with the reason in why).
std::string Scheduler(std::string& why) {
  const char* dir = std::getenv("VELOMIRA_CUPS_DIR");
  if (!dir || !*dir) {
    why = "no print scheduler for this run (VELOMIRA_CUPS_DIR unset)";
    return {};
  }
  // The scheduler script can leave a skip file whose text becomes the reason for skipping.
  if (Exists(std::string(dir) + "/skip")) {
    why = "no print scheduler: " + ReadWholeFile(std::string(dir) + "/skip");
    return {};
  }
  return dir;
}

// Declares why and dir in the caller's scope, so it can be used once per test body.
#define REQUIRE_SCHEDULER(dir)              \
  std::string why;                          \
  const std::string dir = Scheduler(why);   \
  if (dir.empty()) GTEST_SKIP() << why;

// Waits for the capture backend to write job id's data.
bool WaitForJob(const std::string& dir, int32_t id, std::string& pdf, std::string& title) {
  const std::string base = dir + "/out/job-" + std::to_string(id);
  // Polls up to 600 times at 50 ms, about 30 seconds. The title is read only once the PDF exists.
  for (int i = 0; i < 600; ++i) {
    if (Exists(base + ".pdf")) {
      pdf = ReadWholeFile(base + ".pdf");
      title = ReadWholeFile(base + ".title");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(PrinterOptions, ParseAndFormat) {
  struct Case {
    const char* text;
    bool ok;
    TPrinterOptions expect;
  };
  const Case cases[] = {
      {"", true, {}},
      {"media=iso_a4_210x297mm copies=2", true, {{"media", "iso_a4_210x297mm"}, {"copies", "2"}}},
      {"job-name='two words' x=\"a b\" y=a\\ b", true, {{"job-name", "two words"}, {"x", "a b"}, {"y", "a b"}}},
      {"fit-to-page copies=1 copies=3", true, {{"fit-to-page", "true"}, {"copies", "3"}}},
      {"a=''", true, {{"a", ""}}},
      {"title='open", false, {}},
      {"=value", false, {}},
      {"na!me=1", false, {}},
      {"a=1\x01", false, {}},
      {"a=\\", false, {}},
      {"\xff\xfe binary", false, {}},
  };
  // Every accepted text must survive a round trip: formatting its result and parsing that again
  // gives the same options.
  for (const Case& c : cases) {
    TPrinterOptions options;
    EXPECT_EQ(ParsePrinterOptions(c.text, options), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(options, c.expect) << c.text;
    TPrinterOptions again;
    ASSERT_TRUE(ParsePrinterOptions(FormatPrinterOptions(options), again)) << FormatPrinterOptions(options);
    EXPECT_EQ(again, options) << c.text;
  }
  std::string many;
  // One option more than kMaxPrinterOptions is rejected, and the options passed in keep their
  // earlier contents.
  for (size_t i = 0; i <= kMaxPrinterOptions; ++i) many += "o" + std::to_string(i) + "=1 ";
  TPrinterOptions options{{"keep", "1"}};
  EXPECT_FALSE(ParsePrinterOptions(many, options));
  EXPECT_EQ(options, (TPrinterOptions{{"keep", "1"}}));
}

TEST(PrinterSettings, EntryOverridesAndSavedDeviceMode) {
  TPrinter printer;
  printer.SetPrinter("velomira-settings");
  TPrinterSettingsEntry entry;
  entry.PrintQuality = 600;
  // A PrintQuality of 600 is applied as a 600dpi resolution, and the printer's resolution follows
  // it.
  ApplyPrinterSettings(entry, printer, "");
  EXPECT_EQ(*FindPrinterOption(printer.DeviceMode(), "printer-resolution"), "600dpi");
  EXPECT_EQ(printer.Resolution(), 600);

  entry.PrintQuality = 2;  // medium
  ApplyPrinterSettings(entry, printer, "");
  EXPECT_EQ(*FindPrinterOption(printer.DeviceMode(), "print-quality"), "4");

  // Quality 7 leaves what the device mode says; a saved mode that cannot be
  // read is ignored, while the entry's overrides still apply.
  TPrinterSettingsEntry other;
  other.PrintQuality = 7;
  other.Copies = 3;
  other.Orientation = 2;
  // The saved mode here has an unterminated quote and so does not parse.
  ApplyPrinterSettings(other, printer, "media='unterminated");
  EXPECT_EQ(*FindPrinterOption(printer.DeviceMode(), "print-quality"), "4");
  EXPECT_EQ(*FindPrinterOption(printer.DeviceMode(), "copies"), "3");
  EXPECT_EQ(*FindPrinterOption(printer.DeviceMode(), "orientation-requested"), "4");
  EXPECT_GT(printer.PhysicalWidth(), printer.PhysicalHeight());  // landscape

  // A readable saved mode replaces the device mode before the overrides.
  TPrinterSettingsEntry none;
  // A default entry adds no overrides, so the device mode is exactly the saved one.
  ApplyPrinterSettings(none, printer, "media=na_letter_8.5x11in");
  EXPECT_EQ(printer.DeviceMode(), (TPrinterOptions{{"media", "na_letter_8.5x11in"}}));
  EXPECT_EQ(printer.PhysicalWidth(), 2550);  // 8.5 in at 300 dpi
}

TEST(PrintTarget, PreviewOnA4At600Dpi) {
  TPrinter printer;
  printer.SetPrinter("velomira-preview");
  SetPrinterOption(printer.DeviceMode(), "printer-resolution", "600dpi");
  TPrintTarget job(&printer, false, u"");
  // The preview size sets the height. The width follows the A4 ratio: 1000 × 595.276 / 841.89 ≈
  // 707.07, which is 707.
  job.SetPreviewSize(1000);
  ASSERT_TRUE(job.IsPreview());
  EXPECT_EQ(job.GetPhysicalHeight(), 1000);
  EXPECT_EQ(job.GetPhysicalWidth(), 707);
  EXPECT_TRUE(job.IsPrinting());
  job.BeginDoc();
  // Beginning a preview document leaves the printer itself not printing.
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(job.EndDoc());
  const std::string bmp = job.GetPreviewData();
  TBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromString(bmp));
  EXPECT_EQ(bitmap.Width(), 707);
  EXPECT_EQ(bitmap.Height(), 1000);
  // Without a printer there is no preview, and the data is empty.
  EXPECT_EQ(TPrintTarget(nullptr, false, u"").GetPreviewData(), "");
}

TEST(PrintTarget, AbortProcedureAnswersOnlyForLivePrinters) {
  // A printer DC that was never started is not live, so the abort procedure answers 0, as it does
  // for null.
  TPrinterDC stranger("velomira-none", {});
  EXPECT_EQ(PrinterAbortProc(&stranger, 0), 0);
  EXPECT_EQ(PrinterAbortProc(nullptr, 0), 0);
  TPrintTarget idle(nullptr, true, u"");
  EXPECT_EQ(idle.GetCanvas(), nullptr);
  EXPECT_FALSE(idle.IsPrinting());
  EXPECT_EQ(PrintJobControl(200, 1, ""), 0);
}

// Where a page lands on the paper: a page of w x h points, red all over
// with a blue square in its top-left corner, printed onto an A4 preview
// with the option bits; the box of what was drawn and the blue square's
// centre, in preview pixels.
struct TPlacement {
  // When the document or preview fails to load, PlacePage returns these defaults, and Width() and
  // Height() both give 0.
  int Left = 0, Top = 0, Right = -1, Bottom = -1;  // inclusive
  double MarkX = 0, MarkY = 0;
  // The printable area, in preview pixels.
  int AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0;
  double PixelsPerPoint = 0;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

TPlacement PlacePage(double w, double h, uint8_t optionBits) {
  const std::string W = std::to_string(w), H = std::to_string(h);
  // The whole page is filled red, then a 40-point blue square is drawn from y = h-40, which is the
  // top-left corner in PDF coordinates.
  const std::string content = "1 0 0 rg 0 0 " + W + " " + H + " re f 0 0 1 rg 0 " + std::to_string(h - 40) + " 40 40 re f";
  const std::string pdf = AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + W + " " + H + "] /Contents 4 0 R >>",
                                           TestStreamObject("", content)});
  TPlacement p;
  TPDFDocument doc;
  TMemoryStream in(pdf);
  if (doc.LoadFromStream(in, u"") != 0) return p;
  TPrinter printer;
  printer.SetPrinter("velomira-preview");
  TPrintTarget job(&printer, false, u"");
  job.SetPreviewSize(842);
  job.BeginDoc();
  TGDIPlusSettings options;
  InitGDIPlusSettings(options);
  // Only page 1 is printed, with the option bits under test.
  PrintPageSelection(*doc.PageTree, job, "1", doc.GetPrintOCGStates(), options, optionBits);
  job.EndDoc();
  p.AreaLeft = job.GetOffsetX();
  p.AreaTop = job.GetOffsetY();
  p.AreaWidth = job.GetPageWidth();
  p.AreaHeight = job.GetPageHeight();
  // Points are 1/72 inch, so at 72 pixels per inch one point is one pixel.
  p.PixelsPerPoint = job.GetPixelsPerInch() / 72.0;
  TBitmap bitmap;
  if (!bitmap.LoadFromString(job.GetPreviewData())) return p;
  const TRGBImage image = RGBImageFromBitmap(bitmap);
  p.Left = image.Width;
  p.Top = image.Height;
  double sx = 0, sy = 0, n = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const uint8_t* c = image.At(x, y);
      // Near-white pixels are paper; every other pixel widens the box.
      if (c[0] > 200 && c[1] > 200 && c[2] > 200) continue;
      p.Left = std::min(p.Left, x), p.Right = std::max(p.Right, x);
      p.Top = std::min(p.Top, y), p.Bottom = std::max(p.Bottom, y);
      // Blue-dominant pixels are averaged to give the square's centre, which shows how the page
      // was turned.
      if (c[2] > 128 && c[0] < 128) sx += x, sy += y, n += 1;
    }
  if (n > 0) p.MarkX = sx / n, p.MarkY = sy / n;
  return p;
}

TEST(PrintPlacement, FitShrinkRotateAndCentre) {
  // Bits: 1 fit, 2 shrink only, 0x10 turn a page to the paper's
  // orientation (and centre it), 0x20 turn the other way.
  const TPlacement plain = PlacePage(300, 200, 0);
  ASSERT_GT(plain.PixelsPerPoint, 0);
  // k converts page points to preview pixels. Every size check below is in points × k, within 2
  // pixels.
  const double k = plain.PixelsPerPoint;
  // As it is: its own size, at the sheet's corner, upright.
  EXPECT_NEAR(plain.Width(), 300 * k, 2);
  EXPECT_NEAR(plain.Height(), 200 * k, 2);
  EXPECT_NEAR(plain.Left, 0, 1);
  EXPECT_NEAR(plain.Top, 0, 1);
  EXPECT_LT(plain.MarkX, plain.Left + 40 * k);
  EXPECT_LT(plain.MarkY, plain.Top + 40 * k);

  // Fit: the width of the printable area, from its corner.
  const TPlacement fit = PlacePage(300, 200, 1);
  EXPECT_NEAR(fit.Width(), fit.AreaWidth, 2);
  EXPECT_NEAR(fit.Height(), 200 * fit.AreaWidth / 300.0, 2);
  EXPECT_NEAR(fit.Left, fit.AreaLeft, 1);
  EXPECT_NEAR(fit.Top, fit.AreaTop, 1);
  // Shrink only: a small page keeps its size, a large one fits.
  const TPlacement small = PlacePage(300, 200, 2);
  EXPECT_NEAR(small.Width(), 300 * k, 2);
  const TPlacement large = PlacePage(1200, 800, 2);
  EXPECT_NEAR(large.Width(), large.AreaWidth, 2);
  EXPECT_NEAR(large.Height(), 800 * large.AreaWidth / 1200.0, 2);

  // A wide page on portrait paper turns a quarter: clockwise, its top-left
  // corner goes to the top right; the other way to the bottom left. Either
  // way it is centred on the printable area.
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "turned back" : "turned");
    // 0x30 is 0x10 with 0x20 added, so the turn happens in the opposite direction.
    const TPlacement turned = PlacePage(400, 200, reverse ? 0x30 : 0x10);
    EXPECT_NEAR(turned.Width(), 200 * k, 2);
    EXPECT_NEAR(turned.Height(), 400 * k, 2);
    const double midX = turned.AreaLeft + turned.AreaWidth / 2.0, midY = turned.AreaTop + turned.AreaHeight / 2.0;
    EXPECT_NEAR((turned.Left + turned.Right) / 2.0, midX, 2);
    EXPECT_NEAR((turned.Top + turned.Bottom) / 2.0, midY, 2);
    // Clockwise puts the mark right of centre and not below it; the reverse turn puts it below and
    // not to the right.
    EXPECT_EQ(turned.MarkX > midX, !reverse);
    EXPECT_EQ(turned.MarkY > midY, reverse);
  }
  // A page that already has the paper's orientation is centred, not turned.
  const TPlacement upright = PlacePage(300, 400, 0x10);
  EXPECT_NEAR(upright.Width(), 300 * k, 2);
  EXPECT_NEAR((upright.Left + upright.Right) / 2.0, upright.AreaLeft + upright.AreaWidth / 2.0, 2);
  EXPECT_NEAR((upright.Top + upright.Bottom) / 2.0, upright.AreaTop + upright.AreaHeight / 2.0, 2);
  EXPECT_LT(upright.MarkX, (upright.Left + upright.Right) / 2.0);
  EXPECT_LT(upright.MarkY, (upright.Top + upright.Bottom) / 2.0);
}

TEST(PrintSelection, PagesOfASelection) {
  struct Case {
    const char* selection;
    int n;
    TKestrelPageList pages;
  };
  const Case cases[] = {
      {"All", 3, {1, 2, 3}},     {"Odd", 5, {1, 3, 5}},      {"Even", 5, {2, 4}},
      {"Odd1-4", 5, {1, 3}},     {"Even1-5", 5, {2, 4}},     {"3-1", 5, {3, 2, 1}},
      {"2,2,9,4", 5, {2, 2, 4}}, {"Odd", 0, {}},             {"x", 5, {}},
  };
  // Ranges may run downwards, duplicates stay, and pages beyond n are dropped ("9" of 5). No pages
  // or an unknown word give an empty list.
  for (const Case& c : cases) EXPECT_EQ(PrintSelectionPages(c.selection, c.n), c.pages) << c.selection;
}

TEST(PrintOptions, WordAndTitles) {
  TOrvantaPDFLibrary1111 api;
  // A second argument of -1 adds 0x20 to the word. Each call stores its title, and the number
  // above bit 8 grows by one, from 450 to 451. The second title sits at index 1 of PrintTitles.
  EXPECT_EQ(api.BuildPrintOptionWord(0, 1, u"a.pdf"), 0x10 | (450 << 8));
  EXPECT_EQ(api.BuildPrintOptionWord(2, -1, u"b.pdf"), 2 | 0x10 | 0x20 | (451 << 8));
  EXPECT_EQ(api.PrintTitles.GetString(1), "b.pdf");
  // An unknown printer prints nothing and says so.
  EXPECT_EQ(api.PrintToPrinter(u"velomira-no-such-printer", 1, 1, 0), 0);
  EXPECT_NE(api.PrintErrorText.find("not known"), std::string::npos);
}

class PrintJobs : public ::testing::Test {
 protected:
  // Each test gets a fresh folder and a ten-page document whose name contains a space. The
  // document is opened in the fixture's api.
  void SetUp() override {
    work = TempDir();
    ASSERT_FALSE(work.empty());
    file = work + "/ten pages.pdf";
    std::ofstream(file, std::ios::binary) << NumberedDocument(10);
    ASSERT_EQ(api.OpenDocumentFile(AnsiToWide(file), u""), 1);
  }
  void TearDown() override {
    // The folder name is single-quoted for the shell because file names inside it contain spaces.
    if (!work.empty()) std::system(("rm -rf '" + work + "'").c_str());
  }
  // Our own rendering of a page at 150 dpi.
  TRGBImage Ours(int page) {
    TMemoryStream stream;
    EXPECT_EQ(api.RenderPageToImageStream(page, 0, 150, stream), 1);
    TBitmap bitmap;
    stream.SetPosition(0);
    EXPECT_TRUE(bitmap.LoadFromStream(stream));
    return RGBImageFromBitmap(bitmap);
  }
  std::string work, file;
  TOrvantaPDFLibrary1111 api;
};

TEST_F(PrintJobs, PageRangeIsOneJobTitledWithTheFileName) {
  REQUIRE_SCHEDULER(dir);
  api.RecordJobSwitch = true;
  // Page 7 is made active before printing, and the check after printing shows that printing pages
  // 3–5 leaves it active.
  api.ActivatePage(7);
  const int32_t options = api.BuildPrintOptionWord(0, 1, u"ten pages.pdf");
  ASSERT_EQ(api.PrintToPrinter(u"VELOMIRA-TEST", 3, 5, options), 1) << api.PrintErrorText;
  EXPECT_EQ(api.GetActivePageNumber(), 7);
  // The printer name given in upper case is recorded in lower case.
  EXPECT_EQ(api.JobPrinterName, "velomira-test");
  ASSERT_GT(api.RecordedJobId, 0);
  std::string pdf, title;
  ASSERT_TRUE(WaitForJob(dir, api.RecordedJobId, pdf, title));
  EXPECT_EQ(title, "ten pages.pdf");
  for (int i = 0; i < 3; ++i) {
    TRGBImage printed;
    ASSERT_TRUE(RenderPDFBytesWithPdftoppm(pdf, 150, printed, i + 1)) << "printed page " << i + 1;
    // Printed page i+1 corresponds to document page 3+i.
    EXPECT_TRUE(ImagesMatch(Ours(3 + i), printed)) << "page " << 3 + i;
  }
  TRGBImage beyond;
  EXPECT_FALSE(RenderPDFBytesWithPdftoppm(pdf, 150, beyond, 4)) << "only three pages";
}

TEST_F(PrintJobs, HeldQueueJobIsHeldReleasedAndCancelled) {
  REQUIRE_SCHEDULER(dir);
  api.RecordJobSwitch = true;
  ASSERT_EQ(api.PrintToPrinter(u"velomira-held", 1, 1, 0), 1) << api.PrintErrorText;
  const int32_t id = api.RecordedJobId;
  const std::string& printer = api.JobPrinterName;
  ASSERT_GT(id, 0);
  // The codes' meanings are not spelled out here. Each result is checked against the job's
  // recorded printer, and the same id under another printer answers 0.
  EXPECT_EQ(PrintJobControl(200, id, printer), 1);
  EXPECT_EQ(PrintJobControl(201, id, printer), id);
  const int32_t age = PrintJobControl(206, id, printer);
  EXPECT_GE(age, 0);
  EXPECT_LT(age, 600000);
  EXPECT_EQ(PrintJobControl(999, id, printer), 0);
  EXPECT_EQ(PrintJobControl(200, id, "velomira-test"), 0) << "not that printer's job";

  EXPECT_EQ(PrintJobControl(301, id, printer), 0);
  EXPECT_EQ(PrintJobControl(401, id, printer), 1);
  EXPECT_EQ(PrintJobControl(301, id, printer), 1) << "held";
  EXPECT_EQ(PrintJobControl(402, id, printer), 1);
  EXPECT_EQ(PrintJobControl(301, id, printer), 0) << "released";
  EXPECT_EQ(PrintJobControl(403, id, printer), 1);
  EXPECT_EQ(PrintJobControl(309, id, printer), 1) << "cancelled";
}

TEST_F(PrintJobs, StartPausedJobWaitsHeld) {
  REQUIRE_SCHEDULER(dir);
  api.StartPausedSwitch = api.RecordJobSwitch = true;
  ASSERT_EQ(api.PrintToPrinter(u"velomira-held", 2, 2, 0), 1) << api.PrintErrorText;
  EXPECT_EQ(PrintJobControl(301, api.RecordedJobId, api.JobPrinterName), 1);
  EXPECT_EQ(PrintJobControl(403, api.RecordedJobId, api.JobPrinterName), 1);
}

TEST_F(PrintJobs, PrintToFileLeavesWholeFileOrNone) {
  REQUIRE_SCHEDULER(dir);
  api.PrintToFileName = AnsiToWide(work + "/out.pdf");
  // Pages 9 to 20 of a ten-page document print only 9 and 10, so the output has two pages.
  ASSERT_EQ(api.PrintToPrinter(u"velomira-test", 9, 20, 0), 1) << api.PrintErrorText;
  const std::string pdf = ReadWholeFile(work + "/out.pdf");
  TRGBImage page;
  EXPECT_TRUE(RenderPDFBytesWithPdftoppm(pdf, 30, page, 2));
  EXPECT_FALSE(RenderPDFBytesWithPdftoppm(pdf, 30, page, 3)) << "pages 9 and 10 only";
  // Nothing of a file that cannot be made.
  api.PrintToFileName = AnsiToWide(work + "/missing/out.pdf");
  EXPECT_EQ(api.PrintToPrinter(u"velomira-test", 1, 1, 0), 0);
  EXPECT_NE(api.PrintErrorText.find("cannot create"), std::string::npos) << api.PrintErrorText;
  // The missing folder is not created as a side effect of the failed job.
  EXPECT_FALSE(Exists(work + "/missing"));
}

TEST_F(PrintJobs, PrintToFileKeepsLinksAndPipes) {
  REQUIRE_SCHEDULER(dir);
  // A link to a file: the file gets the job, the link stays a link.
  const std::string real = work + "/real.pdf", link = work + "/link.pdf";
  std::ofstream(real) << "old";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  api.PrintToFileName = AnsiToWide(link);
  ASSERT_EQ(api.PrintToPrinter(u"velomira-test", 1, 1, 0), 1) << api.PrintErrorText;
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  TRGBImage page;
  EXPECT_TRUE(RenderPDFBytesWithPdftoppm(ReadWholeFile(real), 30, page, 1));
  // A pipe is written into, not replaced by a file.
  const std::string fifo = work + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  api.PrintToFileName = AnsiToWide(fifo);
  const int32_t printed = api.PrintToPrinter(u"velomira-test", 2, 2, 0);
  // Opening a fifo for reading blocks until some writer opens it. If printing failed before
  // opening the pipe, this empty write releases the reader thread so join returns.
  if (printed != 1) std::ofstream{fifo};  // the reader must not wait for ever
  reader.join();
  EXPECT_EQ(printed, 1) << api.PrintErrorText;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(RenderPDFBytesWithPdftoppm(received, 30, page, 1));
}

TEST_F(PrintJobs, PagesStayVectorAndPicturesKeepTheirJPEGData) {
  REQUIRE_SCHEDULER(dir);
  std::string jpeg;
  const std::string source = work + "/picture.pdf";
  std::ofstream(source, std::ios::binary) << PictureDocument(jpeg);
  ASSERT_FALSE(jpeg.empty());
  ASSERT_EQ(api.OpenDocumentFile(AnsiToWide(source), u""), 1);
  api.PrintToFileName = AnsiToWide(work + "/printed.pdf");
  ASSERT_EQ(api.PrintToPrinter(u"velomira-test", 1, 1, 0), 1) << api.PrintErrorText;
  const std::string pdf = ReadWholeFile(work + "/printed.pdf");
  // The picture goes out as its own JPEG bytes ...
  EXPECT_NE(pdf.find("/DCTDecode"), std::string::npos);
  // The exact JPEG bytes written into the source must appear verbatim in the printed file, so they
  // were not decoded and encoded again.
  EXPECT_NE(pdf.find(jpeg), std::string::npos) << "the JPEG data as it is";
  // ... and is the only picture: text and curve are not a page image.
  const std::vector<TListedImage> images = ListImages(work + "/printed.pdf");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].Width, 64);
  EXPECT_EQ(images[0].Height, 48);
  EXPECT_EQ(images[0].Encoding, "jpeg");
  TRGBImage printed;
  ASSERT_TRUE(RenderPDFBytesWithPdftoppm(pdf, 150, printed, 1));
  EXPECT_TRUE(ImagesMatch(Ours(1), printed));
}

// A text field without an appearance is drawn from its value in print as
// on screen: the printed page matches ours and carries the value's ink.
TEST_F(PrintJobs, FormFieldsArePrintedFromTheirValues) {
  REQUIRE_SCHEDULER(dir);
  const std::string source = work + "/form.pdf";
  std::ofstream(source, std::ios::binary) << AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true "
       "/DR << /Font << /Helv 5 0 R >> >> >> >>",
       "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] /Annots [4 0 R] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /F 4 /Rect [100 600 500 660] "
       "/DA (/Helv 36 Tf 0 g) /V (Printed value) >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
  ASSERT_EQ(api.OpenDocumentFile(AnsiToWide(source), u""), 1);
  api.PrintToFileName = AnsiToWide(work + "/printed-form.pdf");
  ASSERT_EQ(api.PrintToPrinter(u"velomira-test", 1, 1, 0), 1) << api.PrintErrorText;
  TRGBImage printed;
  ASSERT_TRUE(RenderPDFBytesWithPdftoppm(ReadWholeFile(work + "/printed-form.pdf"), 150, printed, 1));
  EXPECT_TRUE(ImagesMatch(Ours(1), printed));
  size_t dark = 0;
  // Pixels are RGB triples, and a pixel counts as dark when all three channels are below 100.
  for (size_t i = 0; i + 2 < printed.Pixels.size(); i += 3)
    dark += std::max({printed.Pixels[i], printed.Pixels[i + 1], printed.Pixels[i + 2]}) < 100;
  EXPECT_GT(dark, 500u) << "the value printed";
}

TEST_F(PrintJobs, ProgressGoesToARegisteredWindow) {
  REQUIRE_SCHEDULER(dir);
  std::vector<std::pair<uintptr_t, intptr_t>> received;
  const uintptr_t window = RegisterMessageWindow([&](uint32_t message, uintptr_t wparam, intptr_t lparam) -> intptr_t {
    // Only messages with the configured number are kept; wparam must echo ProgressWParam.
    if (message == 0x8123) received.emplace_back(wparam, lparam);
    return 0;
  });
  api.OutputOptions.ProgressWindow = window;
  api.OutputOptions.ProgressMessage = 0x8123;
  api.OutputOptions.ProgressWParam = 7;
  // The job's own values; each page's rendering sends its progress as well
  // (2000 and its per cent, as on screen).
  auto jobValues = [&] {
    std::vector<intptr_t> values;
    int pageProgress = 0;
    for (const auto& [wparam, value] : received) {
      EXPECT_EQ(wparam, 7u);
      // Values from 2000 to 2100 come from page rendering and are only counted. Everything else is
      // a job value.
      if (value >= 2000 && value <= 2100) ++pageProgress;
      else values.push_back(value);
    }
    received.clear();
    return std::make_pair(values, pageProgress);
  };
  // A job of three pages: begun, first page, a share after each page, ended.
  api.PrintToFileName = AnsiToWide(work + "/three.pdf");
  ASSERT_EQ(api.PrintToPrinter(u"velomira-test", 2, 4, 0), 1) << api.PrintErrorText;
  const auto [values, pageProgress] = jobValues();
  // For three pages the shares are 1/3, 2/3 and 3/3 of 100, truncated to 33, 66 and 100.
  EXPECT_EQ(values, (std::vector<intptr_t>{1020, 1050, 33, 66, 100, 1090}));
  EXPECT_GE(pageProgress, 3);
  // A job that does not start says so instead of ending.
  api.PrintToFileName = AnsiToWide(work + "/missing/out.pdf");
  EXPECT_EQ(api.PrintToPrinter(u"velomira-test", 1, 1, 0), 0);
  EXPECT_EQ(jobValues().first, (std::vector<intptr_t>{1020, 1080}));
  UnregisterMessageWindow(window);
}

TEST_F(PrintJobs, MaskedPicturesPrintAsPdftoppmDrawsThem) {
  REQUIRE_SCHEDULER(dir);
  const std::vector<TMaskedPicturePage> pages = MaskedPicturePages(true);
  ASSERT_EQ(pages.size(), 10u) << "a fixture could not be written";
  int index = 0;
  for (const TMaskedPicturePage& page : pages) {
    SCOPED_TRACE(page.Name);
    const std::string number = std::to_string(++index);
    const std::string source = work + "/masked" + number + ".pdf", printedFile = work + "/printed" + number + ".pdf";
    std::ofstream(source, std::ios::binary) << page.Pdf;
    ASSERT_EQ(api.OpenDocumentFile(AnsiToWide(source), u""), 1);
    api.PrintToFileName = AnsiToWide(printedFile);
    ASSERT_EQ(api.PrintToPrinter(u"velomira-test", 1, 1, 0), 1) << api.PrintErrorText;
    TRGBImage theirs, printed;
    // The reference is pdftoppm's drawing of the source file itself, at the same 100 dpi as the
    // printed file.
    ASSERT_TRUE(RenderPDFBytesWithPdftoppm(page.Pdf, 100, theirs));
    ASSERT_TRUE(RenderPDFBytesWithPdftoppm(ReadWholeFile(printedFile), 100, printed));
    EXPECT_TRUE(ImagesMatch(printed, theirs));
  }
}

TEST_F(PrintJobs, UntitledJobAndPrinterList) {
  REQUIRE_SCHEDULER(dir);
  TKestrelStringList names;
  ListPrinterNames(names);
  EXPECT_GE(names.IndexOf("velomira-test"), 0);
  EXPECT_GE(names.IndexOf("velomira-held"), 0);
  // The name is matched regardless of case.
  EXPECT_TRUE(api.IsKnownPrinter(u"Velomira-Test"));
  api.RecordJobSwitch = true;
  // No title was registered for 500, so the job carries the default title.
  ASSERT_EQ(api.PrintToPrinter(u"velomira-test", 1, 1, 500 << 8), 1) << api.PrintErrorText;
  std::string pdf, title;
  ASSERT_TRUE(WaitForJob(dir, api.RecordedJobId, pdf, title));
  EXPECT_EQ(title, "Kestrel PDF Library Document");
}

}  // namespace
