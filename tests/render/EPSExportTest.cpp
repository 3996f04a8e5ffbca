// EPS output: the writer's lines, and whole pages written as EPS through the
// API, read back by ghostscript and compared with pdftoppm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/Kestrel.h"
#include "render/PDFEPSExport.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// Copies each of the writer's lines in order, so a test can compare the whole output with a vector
// literal.
std::vector<std::string> Lines(const TPDFEPSExport& eps) {
  std::vector<std::string> out;
  for (int i = 0; i < eps.Lines().GetCount(); ++i) out.push_back(eps.Lines().GetString(i));
  return out;
}

// Lines after the procedure set, up to the trailer.
std::vector<std::string> Body(const TPDFEPSExport& eps) {
  // Turns on only after the marker line, so the marker and the procedure set are left out; stops
  // at %%EOF. Without the marker the body is empty.
  std::vector<std::string> all = Lines(eps), body;
  bool in = false;
  for (const std::string& l : all) {
    if (l == "%%EOF") break;
    if (in) body.push_back(l);
    if (l == "%%OrvantaPDFLibrary-End") in = true;
  }
  return body;
}

// Counts whole lines equal to text, not substrings; each match adds the bool as 1.
size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  size_t n = 0;
  for (const std::string& l : lines) n += l == text;
  return n;
}

// The cases show halves going to the nearest even integer: 595.5 becomes 596 and 594.5 becomes
// 594, 2.5 becomes 2 and 3.5 becomes 4, while -10.4 and 100.6 round to -10 and 101 as usual.
TEST(EPSExport, HeaderBoxRoundsHalvesToEven) {
  struct Case {
    double llx, lly, urx, ury;
    const char* line;
  } cases[] = {
      {0, 0, 612, 792, "%%BoundingBox: 0 0 612 792"},
      {0, 0, 595.5, 594.5, "%%BoundingBox: 0 0 596 594"},
      {-10.4, 2.5, 100.6, 3.5, "%%BoundingBox: -10 2 101 4"},
  };
  for (const Case& c : cases) {
    TPDFEPSExport eps;
    eps.WriteHeader(c.llx, c.lly, c.urx, c.ury);
    const std::vector<std::string> lines = Lines(eps);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
    EXPECT_EQ(lines[1], c.line);
    EXPECT_EQ(lines[4], "%%EndComments");
  }
}

TEST(EPSExport, ColourLinesAreWrittenOnlyWhenTheyChange) {
  TPDFEPSExport eps;
  eps.WriteHeader(0, 0, 100, 100);
  // A first pure green is written: a PostScript interpreter starts in black.
  eps.SetColor("0 1 0 setrgbcolor");
  // The same colour again writes nothing, so only one green line comes before "f".
  eps.SetColor("0 1 0 setrgbcolor");
  eps.WriteFill(false);
  eps.SaveState();
  eps.SetColor("1 0 0 setrgbcolor");
  eps.RestoreState();
  // RestoreState brings back green as the current colour, so setting green after Q writes no line
  // either.
  eps.SetColor("0 1 0 setrgbcolor");
  eps.WriteFill(true);
  EXPECT_EQ(Body(eps), (std::vector<std::string>{"0 1 0 setrgbcolor", "f", "q", "1 0 0 setrgbcolor", "Q", "f*"}));
}

TEST(EPSExport, LineStateAndPathNumbers) {
  TPDFEPSExport eps;
  eps.WriteHeader(0, 0, 100, 100);
  // The expected lines show this width written as "1 w" and the miter limit 0.5 below as "1 M".
  eps.SetLineWidth(2000);
  eps.SetLineWidth(0.25);
  eps.SetLineCap(1);
  eps.SetLineJoin(2);
  eps.SetMiterLimit(0.5);
  eps.SetDash({3, 1.5}, 0.75);
  // An empty dash array and an all-zero one both come out as "[ ] 0 d".
  eps.SetDash({}, 0);
  eps.SetDash({0, 0}, 0);
  // Coordinates are written with at most four decimals: 1.23456 becomes 1.2346.
  eps.WriteMoveTo(1.23456, -0.5);
  // The v form is written as "cp" then c, with the current point as the first control point.
  eps.WriteCurveToV(1, 2, 3, 4);
  // Raised to a cubic: from (3, 4) with control (6, 0), the first control is (3, 4) + 2/3 of (3,
  // -4), giving (5, 1.3333); the second is (9, 3) + 2/3 of (-3, -3), giving (7, 1).
  eps.QuadCurveTo(6, 0, 9, 3);  // from (3, 4)
  eps.ConcatMatrix(1, 0, 0, 1, 10, 20.5);
  EXPECT_EQ(Body(eps), (std::vector<std::string>{
                           "1 w", "0.25 w", "1 J", "2 j", "1 M", "[ 3 1.5 ] 0.75 d", "[ ] 0 d", "[ ] 0 d",
                           "1.2346 -0.5 m", "cp 1 2 3 4 c", "5 1.3333 7 1 9 3 c", "[ 1 0 0 1 10 20.5 ] cm"}));
}

TEST(EPSExport, CustomColourCommentsEscapeTheName) {
  TPDFEPSExport eps;
  eps.WriteHeader(0, 0, 100, 100);
  eps.SetColor("0 1 0 0 (A\\) pop \\(B) findcmykcustomcolor 0.5 setcustomcolor");
  eps.SetColor("1 0 0 0 (Second) findcmykcustomcolor 1 setcustomcolor");
  eps.SetColor("0 1 0 0 (A\\) pop \\(B) findcmykcustomcolor 1 setcustomcolor");
  eps.WriteTrailer();
  const std::vector<std::string> lines = Lines(eps);
  // After the trailer, the five lines from index 4 are the custom colour comments, with the name's
  // parentheses still escaped by backslashes; the CMYK comment lists each name once with its CMYK
  // values.
  std::vector<std::string> comments(lines.begin() + 4, lines.begin() + 9);
  EXPECT_EQ(comments, (std::vector<std::string>{
                          "%%DocumentCustomColors: (A\\) pop \\(B)", "%%+ (Second)",
                          "%%+ (A\\) pop \\(B)",
                          "%%CMYKCustomColor: 0 1 0 0 (A\\) pop \\(B)", "%%+ 1 0 0 0 (Second)"}));
  EXPECT_EQ(lines.back(), "%%EOF");
}

TEST(EPSExport, ImageDictionaries) {
  TPDFEPSExport eps;
  eps.WriteHeader(0, 0, 100, 100);
  TBitmap rgb(3, 2, TPixelFormat::pf24bit);
  eps.DrawImage(rgb, nullptr, false, "7.0.R");
  std::vector<std::string> body = Body(eps);
  // For 3 x 2 pixels the matrix flips y (-2) and shifts by the height (2), so the first row of
  // data is the top of the image.
  EXPECT_EQ(Count(body, "/ImageMatrix [ 3 0 0 -2 0 2 ] def"), 1u);
  EXPECT_EQ(Count(body, "/DeviceRGB setcolorspace"), 1u);
  // The data dictionary's name ends with the id passed to DrawImage, so each image gets its own.
  EXPECT_EQ(Count(body, "ImageDataDictionaryfor7.0.R image"), 1u);

  TPDFEPSExport masked;
  masked.WriteHeader(0, 0, 100, 100);
  TBitmap picture(10, 10, TPixelFormat::pf32bit), mask(10, 10, TPixelFormat::pf8bit);
  masked.DrawImage(picture, &mask, false, "Inline12");
  body = Body(masked);
  EXPECT_EQ(Count(body, "/ImageMatrix [ 20 0 0 -20 0 20 ] def"), 1u);  // the mask at twice its size
  EXPECT_EQ(Count(body, "/ImageType 3 def"), 1u);
  EXPECT_EQ(Count(body, "MaskedImageDictionaryforInline12 image"), 1u);
}

// ---------------------------------------------------------------------------
// Pages through the API, read back by ghostscript.

std::string BuildPDF(const std::string& content, const std::string& resources = "",
                     const std::string& box = "[0 0 200 150]") {
  // Objects are numbered 1 to 4 in this order: the page's /Contents 4 0 R names the last, whose
  // /Length is the content's byte count.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R /Resources << " + resources +
          " >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  return AssembleTestPDF(objs);
}

// error is filled only when both the open and the render return 1.
bool WriteEPS(const std::string& pdf, std::string& eps, std::string* error = nullptr) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return false;
  TMemoryStream out;
  if (api.RenderPageToImageStream(1, 4, 72, out) != 1) return false;
  eps = out.Bytes();
  if (error) *error = api.RenderErrorText;
  return true;
}

// ghostscript at 150 dpi on the EPS's bounding box; false when it is
// missing or reports an error.
bool RasteriseEPS(const std::string& eps, TRGBImage& image) {
  std::string ppm;
  if (!RunReferenceTool({"gs", "-q", "-dSAFER", "-dEPSCrop", "-sDEVICE=ppmraw", "-r150", "-o", "OUT", "IN"},
                        eps, ppm, "page.eps", "page.ppm"))
    return false;
  return ParsePNM(ppm, image);
}

struct Scene {
  const char* name;
  std::string content;
  std::string resources;
};

const Scene kScenes[] = {
    {"fills", "0 1 0 rg 100 20 m 180 20 l 140 120 l h f 1 0 0 rg 20 20 60 40 re f "
              "0 0.6 0 rg 30 80 m 30 130 l 90 130 l 90 80 l h 45 95 m 75 95 l 75 115 l 45 115 l h f*", ""},
    {"curves", "0.8 0.2 0.2 rg 20 75 m 20 140 100 140 100 75 c 100 10 20 10 20 75 c f "
               "0 0 1 RG 3 w 110 20 m 120 140 150 100 v 190 140 190 20 y S", ""},
    // Wide lines with long gaps: drawn solid, a quarter of the page differs.
    {"dashes", "0 0 0 RG 14 w [20 20] 0 d 10 130 m 190 130 l S [30] 15 d 10 100 m 190 100 l S "
               "[10 20 30] 0 d 10 70 m 190 70 l S [] 0 d 10 40 m 190 40 l S", ""},
    {"clips", "q 20 20 100 80 re W n 1 0 0 rg 0 0 200 150 re f Q "
              "q 100 50 m 190 50 l 145 140 l h W* n 0 0 1 rg 0 0 200 150 re f Q "
              "0 1 0 rg 150 10 40 30 re f", ""},
    {"caps and fill-stroke", "0 0 0 RG 12 w 0 J 20 95 m 80 95 l S 1 J 110 95 m 170 95 l S 2 J 20 60 m 80 60 l S "
                             "1 1 0 rg 0 0 1 RG 4 w 0 J 110 20 40 30 re B", ""},
    {"rotated state", "q 0.8660 0.5 -0.5 0.8660 100 20 cm 0.5 0 0.5 rg 0 0 60 40 re f Q "
                      "q 1 0 0 rg Q 10 10 20 20 re f", ""},
    {"separation", "/CS0 cs 1 scn 20 20 160 110 re f",
     "/ColorSpace << /CS0 [/Separation /A#29#20pop#20#28B /DeviceCMYK "
     "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] >>"},
    {"image", "q 120 0 0 90 40 30 cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>"},
    {"masked image", "0 0 1 rg 0 0 200 150 re f q 120 0 0 90 40 30 cm /Im1 Do Q", "/XObject << /Im1 5 0 R >>"},
    // Rows 0000 1111, 1111 0000, 0000 1111, each padded to a byte.
    {"stencil", "1 0 0 rg q 120 0 0 90 40 30 cm BI /W 4 /H 3 /IM true /BPC 1 ID \x0f\xf0\x0f EI Q", ""},
    {"text", "BT /F1 36 Tf 20 60 Td 0 0 0.6 rg (Crop) Tj 2 Tr 0 1 0 RG 1 w ( it) Tj ET",
     "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"},
};

// Only the two image scenes need objects 5 and 6; every other scene is just a page and its
// content.
std::string BuildScenePDF(const Scene& s) {
  const std::string name = s.name;
  if (name != "image" && name != "masked image") return BuildPDF(s.content, s.resources);
  // A 4 x 3 RGB image with a row per colour; masked, a soft mask hides its
  // right half.
  std::string pixels;
  const unsigned char rows[3][3] = {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}};
  for (const auto& row : rows)
    for (int x = 0; x < 4; ++x) pixels.append(reinterpret_cast<const char*>(row), 3);
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources << " + s.resources +
          " >> >>",
      "<< /Length " + std::to_string(s.content.size()) + " >>\nstream\n" + s.content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8 " +
          std::string(name == "masked image" ? "/SMask 6 0 R " : "") + "/Length " + std::to_string(pixels.size()) +
          " >>\nstream\n" + pixels + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 4 /Height 3 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Length 12 >>\nstream\n" + std::string("\xff\xff\0\0\xff\xff\0\0\xff\xff\0\0", 12) + "\nendstream"};
  return AssembleTestPDF(objs);
}

TEST(EPSExportPeer, TestPagesMatchPdftoppmThroughGhostscript) {
  for (const Scene& s : kScenes) {
    const std::string pdf = BuildScenePDF(s);
    TRGBImage theirs;
    // GTEST_SKIP returns from the whole test, so a missing pdftoppm skips every remaining scene,
    // not just this one.
    if (!RenderPDFBytesWithPdftoppm(pdf, 150, theirs)) GTEST_SKIP() << "pdftoppm is not available";
    std::string eps, error;
    ASSERT_TRUE(WriteEPS(pdf, eps, &error)) << s.name;
    EXPECT_EQ(error, "") << s.name;
    TRGBImage ours;
    if (!RasteriseEPS(eps, ours)) {
      std::string version;
      // A failed read-back is a failure only when ghostscript answers --version; then the EPS is
      // printed and the next scene is tried.
      if (!RunReferenceTool({"gs", "--version"}, "", version)) GTEST_SKIP() << "ghostscript is not available";
      ADD_FAILURE() << s.name << ": ghostscript refused the EPS:\n" << eps;
      continue;
    }
    EXPECT_EQ(ours.Width, theirs.Width) << s.name;
    EXPECT_EQ(ours.Height, theirs.Height) << s.name;
    const double agreement = ImageAgreement(ours, theirs);
    EXPECT_GE(agreement, kMatchShare) << s.name;
    // A scene that falls below the share is saved as a PPM under /tmp for inspection.
    if (agreement < kMatchShare) SavePPM(ours, std::string("/tmp/eps-") + s.name + ".ppm");
  }
}

TEST(EPSExportPeer, ColourantNameCannotInjectPostScript) {
  // The name closes the string and would run "pop" and a showpage-like
  // operator if it went out unescaped.
  const std::string pdf = BuildPDF("/CS0 cs 1 scn 20 20 160 110 re f",
                                   "/ColorSpace << /CS0 [/Separation /A#29#20quit#20#28B /DeviceCMYK "
                                   "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] >>");
  std::string eps;
  ASSERT_TRUE(WriteEPS(pdf, eps));
  // The parentheses must come out backslash-escaped in the PostScript string and in the header
  // comment, which ends with CR LF.
  EXPECT_NE(eps.find("(A\\) quit \\(B) findcmykcustomcolor"), std::string::npos) << eps;
  EXPECT_NE(eps.find("%%DocumentCustomColors: (A\\) quit \\(B)\r\n"), std::string::npos);
  const std::string linebreak = BuildPDF("/CS0 cs 1 scn 20 20 160 110 re f",
                                         "/ColorSpace << /CS0 [/Separation /A#0A#25#25EOF /DeviceCMYK "
                                         "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] >>");
  ASSERT_TRUE(WriteEPS(linebreak, eps));
  // The line feed is written as the octal escape \012, which keeps the name and its comment on one
  // line.
  EXPECT_NE(eps.find("%%DocumentCustomColors: (A\\012%%EOF)\r\n"), std::string::npos) << eps;
}

}  // namespace
