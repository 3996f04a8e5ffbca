// SPDX-License-Identifier: Apache-2.0
// The HTML5 canvas page: its exact text for the painter's operations, the
// page through the API object, and the page drawn by a browser next to
// pdftoppm.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "core/Limits.h"
#include "platform/Stream.h"
#include "render/Painter.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// Fixed start of every page the HTML writer makes, with CRLF line ends; the tests compare pages
// byte for byte, so this text has to change along with the writer's preamble.
const std::string kHead =
    "<!DOCTYPE html><html><head><script type=\"text/javascript\">\r\n"
    "function OrvantaPDFLibraryDraw() {\r\n"
    "  var canvas = document.getElementById(\"VrnCanvas\");\r\n"
    "  if (canvas.getContext) {\r\n"
    "    var ctx = canvas.getContext(\"2d\");\r\n";

// Closing text after the drawing statements: the canvas takes the page's size in pixels, and the
// body's onload runs the drawing function that kHead opened.
std::string Tail(int w, int h) {
  return "  }\r\n}\r\n</script>\r\n</head><body onload=\"OrvantaPDFLibraryDraw()\">\r\n"
         "<canvas id=\"VrnCanvas\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"></canvas>\r\n</body></html>";
}

// One painter run: the calls to make and the exact statements expected between kHead and Tail, so
// the whole page must match and nothing else may be written.
struct PainterCase {
  const char* name;
  void (*draw)(TPagePainter&);
  std::string statements;
};

TEST(HTMLPage, StatementsOfThePainter) {
  // The colours show the byte order: the lowest byte becomes the first hex pair, so 0x0000FF is
  // written #FF0000 and 0x563412 is written #123456. Each style comes after the path, just before
  // its paint, and FillAndStroke keeps only the fill, so the stroke colour and width leave no
  // trace.
  const PainterCase cases[] = {
      {"no paths", [](TPagePainter&) {}, ""},
      {"filled and stroked rectangle: only the fill",
       [](TPagePainter& p) {
         p.SetFillColor(0x0000FF);  // pure red
         p.SetStrokeColor(0x00FF00);
         p.SetLineWidth(3);
         p.BeginPath();
         p.MoveTo(10, 20);
         p.LineTo(30, 20);
         p.LineTo(30, 40);
         p.ClosePath();
         p.FillAndStroke();
       },
       "ctx.beginPath();ctx.moveTo(10,20);ctx.lineTo(30,20);ctx.lineTo(30,40);ctx.closePath();"
       "ctx.fillStyle = \"#FF0000\";ctx.fill();"},
      {"quadratic kept, numbers to three decimals",
       [](TPagePainter& p) {
         // Numbers keep at most three decimals with trailing zeros dropped: 12.3456 gives 12.346,
         // 100.0004 gives 100, 0.0001 gives 0, and -0.25 stays as it is.
         p.SetStrokeColor(0x563412);
         p.BeginPath();
         p.MoveTo(12.3456, -0.25);
         p.QuadCurveTo(2.5, 100.0004, 0.0001, 7);
         p.CurveTo(1, 2, 3, 4, 5, 6);
         p.Stroke();
       },
       "ctx.beginPath();ctx.moveTo(12.346,-0.25);ctx.quadraticCurveTo(2.5,100,0,7);"
       "ctx.bezierCurveTo(1,2,3,4,5,6);ctx.strokeStyle = \"#123456\";ctx.stroke();"},
      {"clips, images and state write nothing",
       [](TPagePainter& p) {
         // Save, clip, EndPath and restore add no statement, so only the beginPath and the moveTo
         // reach the page.
         p.SaveState();
         p.SetClip(1);
         p.BeginPath();
         p.MoveTo(1, 1);
         p.EndPath();
         p.RestoreState();
       },
       "ctx.beginPath();ctx.moveTo(1,1);"},
  };
  for (const PainterCase& c : cases) {
    TMemoryStream out;
    PDFLimits::TPageOutputBound bound;
    TPagePainter p;
    p.Start(THtmlStart{out, bound});
    EXPECT_EQ(p.GetBackendMode(), kPainterHTML);
    c.draw(p);
    p.FinishHTML(200, 150);
    EXPECT_EQ(out.Bytes(), kHead + c.statements + Tail(200, 150)) << c.name;
  }
}

// A one-page PDF whose content stream's /Length is counted from the content itself; the default
// box is 200 by 150 points.
std::string BuildPDF(const std::string& content, const std::string& box = "0 0 200 150") {
  return AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 4 0 R >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                              "\nendstream"});
}

// Opens the bytes with an empty password and renders page 1 in format 9, which the checks on kHead
// show to be the HTML page; returns false when either call does not return 1.
bool RenderHTML(const std::string& pdf, double dpi, std::string& html) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return false;
  TMemoryStream out;
  if (api.RenderPageToImageStream(1, 9, dpi, out) != 1) return false;
  html = out.Bytes();
  return true;
}

// At 144 dpi a point is two pixels, and y is flipped against the 300 pixel height: the rectangle
// at 10 20 of 30 by 40 spans x 20 to 80 and y 300 - 40 = 260 up to 300 - 120 = 180.
TEST(HTMLPage, PageInDeviceSpace) {
  std::string html;
  // At 144 dpi the page is 400 x 300 pixels, y counted from the top.
  ASSERT_TRUE(RenderHTML(BuildPDF("0 0 1 rg 10 20 30 40 re f"), 144, html));
  EXPECT_EQ(html.rfind(kHead, 0), 0u);
  EXPECT_NE(html.find("ctx.moveTo(20,260);ctx.lineTo(80,260);ctx.lineTo(80,180);ctx.lineTo(20,180);"
                      "ctx.closePath();ctx.fillStyle = \"#0000FF\";ctx.fill();"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.substr(html.size() - Tail(400, 300).size()), Tail(400, 300));
}

// A page whose drawing passes what an HTML page may take (a form of 200,000
// points drawn 200 times, where the glyph of a damaged font can do the same)
// is written up to the limit, marked where it was cut, and still closed as a
// whole document; the error text names the limit.
TEST(HTMLPage, APageDrawingTooMuchIsCutAtItsLimit) {
  const std::string pdf = LongPathsTestPDF(200000, 200);
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  TMemoryStream out;
  ASSERT_EQ(api.RenderPageToImageStream(1, 9, 72, out), 1);
  const std::string& html = out.Bytes();
  // The text ends close to the limit, within 1024 bytes on either side, which leaves room for the
  // cut mark and the tail.
  EXPECT_LE(html.size(), PDFLimits::kMaxPageOutputBytes + 1024);
  EXPECT_GT(html.size(), PDFLimits::kMaxPageOutputBytes - 1024);
  EXPECT_EQ(html.rfind(kHead, 0), 0u);
  EXPECT_EQ(html.substr(html.size() - Tail(400, 400).size()), Tail(400, 400));
  // The 200 bytes before the tail must hold the last lineTo written and the mark, so the cut falls
  // inside the drawing, not in the head or the tail.
  const std::string cut = html.substr(html.size() - Tail(400, 400).size() - 200, 200);
  EXPECT_NE(cut.find("ctx.lineTo("), std::string::npos) << cut;
  EXPECT_NE(cut.find("// The page was cut here: its drawing passes the 128 MB an HTML page may take.\r\n"),
            std::string::npos)
      << cut;
  EXPECT_NE(api.RenderErrorText.find("HTML page longer than 128 MB"), std::string::npos) << api.RenderErrorText;
}

// The page as a browser draws it, the body's margin cut away.
bool ShootWithChromium(const std::string& html, int w, int h, TRGBImage& image) {
  // mkdtemp fills the six X's in place and makes the folder, so the template has to be a writable
  // array.
  char folder[] = "/tmp/velomira-html-XXXXXX";
  if (!mkdtemp(folder)) return false;
  const std::string page = std::string(folder) + "/page.html", shot = std::string(folder) + "/shot.png";
  std::string png, ppm;
  {
    std::ofstream out(page, std::ios::binary);
    out << html;
  }
  // The window is 16 pixels wider and taller than the page, room for the body's default 8 pixel
  // margin on each side, which the crop below removes.
  const std::string command = "chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=" +
                              std::to_string(w + 16) + "," + std::to_string(h + 16) + " --screenshot=" + shot +
                              " file://" + page + " >/dev/null 2>&1";
  const bool shot_taken = std::system(command.c_str()) == 0;
  {
    std::ifstream in(shot, std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The files and the folder go before the result is looked at, so a failed shot leaves nothing
  // behind.
  std::remove(page.c_str());
  std::remove(shot.c_str());
  rmdir(folder);
  if (!shot_taken || png.empty()) return false;
  const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+8+8";
  return RunReferenceTool({"convert", "IN", "-crop", crop, "+repage", "-alpha", "off", "OUT"}, png, ppm,
                          "shot.png", "shot.ppm") &&
         ParsePNM(ppm, image);
}

TEST(HTMLPage, BrowserMatchesPdftoppm) {
  const char* pages[] = {
      // Nonzero fills: a star whose middle stays filled, a ring by two
      // opposite windings.
      "1 0 0 rg 100 140 m 130 20 l 20 100 l 180 100 l 70 20 l f "
      "0 0 1 rg 10 10 m 60 10 l 60 60 l 10 60 l h 20 20 m 20 50 l 50 50 l 50 20 l h f",
      // Hairlines.
      "0 w 0 0.5 0 RG 5 5 m 195 145 l S 100.5 5 m 100.5 145 l S",
      // Curves, filled and stroked.
      "0.2 0.4 0.8 rg 20 75 m 20 150 180 150 180 75 c 180 0 20 0 20 75 c f "
      "0 0 0 RG 0 w 10 10 m 60 140 140 -60 190 140 c S",
  };
  for (const char* content : pages) {
    const std::string pdf = BuildPDF(content);
    std::string html;
    ASSERT_TRUE(RenderHTML(pdf, 72, html));
    TRGBImage browser, peer;
    // GTEST_SKIP ends the whole test, so a missing tool skips the remaining pages too.
    if (!ShootWithChromium(html, 200, 150, browser)) GTEST_SKIP() << "chromium or convert is missing";
    ASSERT_TRUE(RenderPDFBytesWithPdftoppm(pdf, 72, peer));
    EXPECT_GE(ImageAgreement(browser, peer), kMatchShare) << content;
  }
}

}  // namespace
