// SPDX-License-Identifier: Apache-2.0
// kestrel crop --trim PAD: the area trimmed to the box of its ink plus the
// padding (never past the area) before it is written, printed as X,Y,W,H. Checked against
// Ghostscript's bounding box device, which takes what a page paints other
// than white, on a fixture of our own and on the first pages of a few
// corpus documents; bad padding values are refused in one line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/TestPdfWriter.h"

namespace {

const std::string kKestrel = std::string(VELOMIRA_BINARY_DIR) + "/bin/kestrel";

// The padding every comparison trims with, in points.
constexpr double kPadding = 2;

// Paths only, so that no font differs between Ghostscript and us: a white
// page under a blue box, a circle of four Bezier arcs from its extremes (the
// control points stay inside the circle's box, where Ghostscript measures a
// curve) and a stroke with round caps, and a white box apart that is no ink.
std::string ShapesFixture() {
  const double k = 0.5523 * 30;
  char circle[400];
  std::snprintf(circle, sizeof circle,
                "0 0.5 0 rg 230 120 m 230 %.3f %.3f 150 200 150 c %.3f 150 170 %.3f 170 120 c "
                "170 %.3f %.3f 90 200 90 c %.3f 90 230 %.3f 230 120 c f ",
                120 + k, 200 + k, 200 - k, 120 + k, 120 - k, 200 - k, 200 + k, 120 - k);
  const std::string content = "1 g 0 0 300 200 re f 0 0 1 rg 40.4 30.2 50 20 re f " + std::string(circle) +
                              "1 0 0 RG 6 w 1 J 120 160.5 m 180 170 l S 1 g 250 10 40 40 re f";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
      TestStreamObject("", content),
  });
}

// Standard output and exit status of a shell command.
std::string RunShell(const std::string& command, int& status) {
  std::string text;
  status = -1;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    const int raw = pclose(p);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  return text;
}

bool HaveGhostscript() {
  int status = 0;
  return !RunShell("command -v gs", status).empty();
}

// Page 1's size as drawn, in points.
bool PageSize(const std::string& pdf, double& width, double& height) {
  int status = 0;
  std::istringstream info(RunShell(kKestrel + " info '" + pdf + "' 2>/dev/null", status));
  width = height = 0;
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("Page 1 width: ", 0) == 0) width = std::atof(line.c_str() + 14);
    if (line.rfind("Page 1 height: ", 0) == 0) height = std::atof(line.c_str() + 15);
  }
  return width > 0 && height > 0;
}

// Ghostscript's box of page 1's ink: left, top, right, bottom from the
// page's top-left corner. Measured at 1440 dpi, where Ghostscript draws
// glyphs as pixels: at its default 4000 dpi it measures a glyph drawn as a
// path by its outline's control points, up to a point past its ink (and at
// 720 dpi its own box moves by half a point from one resolution to the next).
bool GhostscriptInk(const std::string& pdf, double height, std::array<double, 4>& box) {
  int status = 0;
  const std::string said = RunShell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox -r1440 -dFirstPage=1 -dLastPage=1 '" +
                                   pdf + "' 2>&1",
                               status);
  const size_t at = said.find("%%HiResBoundingBox:");
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (at == std::string::npos ||
      std::sscanf(said.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1) != 4)
    return false;
  box = {x0, height - y1, x1, height - y0};
  return true;
}

// kestrel crop of the whole page 1 with --trim: the area it printed (left,
// top, right, bottom) and the PNG's width and height at 72 dpi.
bool TrimmedCrop(const std::string& pdf, double width, double height, std::array<double, 4>& box, int& pngWidth,
                 int& pngHeight) {
  char dir[] = "/tmp/kestrel-trim-XXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string png = std::string(dir) + "/area.png";
  char area[100];
  std::snprintf(area, sizeof area, "0,0,%.4f,%.4f", width, height);
  int status = 0;
  const std::string said = RunShell(kKestrel + " crop '" + pdf + "' --page 1 --area " + area + " --trim " +
                                   std::to_string(kPadding) + " --format png --dpi 72 --out " + png + " 2>/dev/null",
                               status);
  double x = 0, y = 0, w = 0, h = 0;
  const bool read = status == 0 && std::sscanf(said.c_str(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h) == 4;
  box = {x, y, x + w, y + h};
  // The PNG's header: width and height, big-endian, from byte 16.
  std::ifstream in(png, std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  pngWidth = header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19];
  pngHeight = header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
  std::remove(png.c_str());
  rmdir(dir);
  return read;
}

// The trimmed area lies within half a point of Ghostscript's box plus the
// padding, cut to the page.
void ExpectTrimmedToGhostscriptsBox(const std::string& pdf) {
  SCOPED_TRACE(pdf);
  double width = 0, height = 0;
  ASSERT_TRUE(PageSize(pdf, width, height));
  std::array<double, 4> ours{}, theirs{};
  int pngWidth = 0, pngHeight = 0;
  ASSERT_TRUE(TrimmedCrop(pdf, width, height, ours, pngWidth, pngHeight));
  ASSERT_TRUE(GhostscriptInk(pdf, height, theirs));
  const double expected[4] = {std::max(theirs[0] - kPadding, 0.0), std::max(theirs[1] - kPadding, 0.0),
                              std::min(theirs[2] + kPadding, width), std::min(theirs[3] + kPadding, height)};
  for (int edge = 0; edge < 4; ++edge) EXPECT_NEAR(ours[edge], expected[edge], 0.5) << "edge " << edge;
  // The crop written is the trimmed area: the pixels whose centres it holds.
  EXPECT_EQ(pngWidth, std::lround(ours[2]) - std::lround(ours[0]));
  EXPECT_EQ(pngHeight, std::lround(ours[3]) - std::lround(ours[1]));
}

TEST(KestrelTrim, OwnShapesWithinHalfAPointOfGhostscript) {
  if (!HaveGhostscript()) GTEST_SKIP() << "gs (ghostscript) is not installed";
  TestTempFile pdf(ShapesFixture());
  ASSERT_FALSE(pdf.path.empty());
  ExpectTrimmedToGhostscriptsBox(pdf.path);
}

// First pages where what Ghostscript counts as ink is what we do: text in
// embedded fonts, rules, pictures without white margins, blend modes, ink
// annotations. Left out: pages with
// link borders (pdflatex's hyperref boxes, which we draw as poppler does and
// Ghostscript's box leaves out), pictures whose pixels are partly white
// (Ghostscript takes a picture's whole box), form fields (whose appearances
// differ) and turned pages (Ghostscript's box is in the unturned page's
// space).
TEST(KestrelTrim, CorpusFirstPagesWithinHalfAPointOfGhostscript) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || access(corpus, R_OK) != 0) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  if (!HaveGhostscript()) GTEST_SKIP() << "gs (ghostscript) is not installed";
  for (const char* file : {
           "documents/002-trivial-libre-office-writer__002-trivial-libre-office-writer.pdf",
           "documents/003-pdflatex-image__pdflatex-image.pdf",
           "documents/009-pdflatex-geotopo__GeoTopo-komprimiert.pdf",
           "documents/012-libreoffice-form__libreoffice-form.pdf",
           "documents/016-libre-office-link__libre-office-link.pdf",
           "documents/026-latex-multicolumn__multicolumn.pdf",
           "render/blendmode.pdf",
           "render/calgray.pdf",
           "render/inks_basic.pdf",
       }) {
    const std::string path = std::string(corpus) + "/" + file;
    if (access(path.c_str(), R_OK) != 0) {
      ADD_FAILURE() << "missing from the corpus: " << file;
      continue;
    }
    ExpectTrimmedToGhostscriptsBox(path);
  }
}

// kestrel crop of page 1 of pdf with options (redirections included): what
// it printed and its exit status.
std::string CropPage1(const TestTempFile& pdf, const std::string& options, int& status) {
  return RunShell(kKestrel + " crop " + pdf.path + " --page 1 " + options, status);
}

// Trimming only shrinks: where the area cuts through ink its edge stays,
// and the padding never reaches past it. The area holds part of the blue
// box (40.4 to 90.4 across, 149.8 to 169.8 down), cut on the left and below.
TEST(KestrelTrim, AreaCuttingInkOnlyShrinks) {
  TestTempFile pdf(ShapesFixture());
  ASSERT_FALSE(pdf.path.empty());
  int status = 0;
  const std::string said = CropPage1(pdf, "--area 60,100,100,60 --trim 2 --format png --out /dev/null 2>/dev/null", status);
  ASSERT_EQ(status, 0);
  double x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h), 4) << said;
  EXPECT_NEAR(x, 60, 0.01);
  EXPECT_NEAR(y, 149.8 - kPadding, 0.3);
  EXPECT_NEAR(x + w, 90.4 + kPadding, 0.3);
  EXPECT_NEAR(y + h, 160, 0.01);
}

// An area with nothing drawn in it is written as it was and stderr says so;
// a padding that is not a number of at least 0 is refused in one line, the
// usage's first line after it.
TEST(KestrelTrim, BlankAreasAndRefusedPaddings) {
  TestTempFile pdf(ShapesFixture());
  ASSERT_FALSE(pdf.path.empty());
  int status = 0;
  const std::string blank = CropPage1(pdf, "--area 240,140,60,60 --trim 2 --format txt --out /dev/null 2>&1", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(blank.find("nothing is drawn in the area"), std::string::npos) << blank;
  EXPECT_NE(blank.find("240,140,60,60\n"), std::string::npos) << blank;
  for (const char* refused : {"-1", "abc", "2pt", "nan", "inf", "1e9", ""}) {
    SCOPED_TRACE(refused);
    const std::string said =
        CropPage1(pdf, "--area 0,0,300,200 --trim '" + std::string(refused) + "' --format txt --out /dev/null 2>&1", status);
    EXPECT_EQ(status, 64);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_NE(said.find("\nusage: kestrel crop "), std::string::npos) << said;
  }
}

}  // namespace
