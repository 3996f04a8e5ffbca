// SPDX-License-Identifier: Apache-2.0
// EPS output: the writer's lines, and whole pages written as EPS through the
// API, read back by ghostscript and compared with pdftoppm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "output/EpsExport.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/render/EpsReadBack.h"
#include "tests/render/VectorScenes.h"

namespace {

std::vector<std::string> Lines(const TPDFEPSExport& eps) {
  std::vector<std::string> out;
  for (int i = 0; i < eps.Lines().GetCount(); ++i) out.push_back(eps.Lines().GetString(i));
  return out;
}

// Lines after the procedure set, up to the trailer.
std::vector<std::string> Body(const TPDFEPSExport& eps) {
  // The marker line is not collected, because the push happens before `in` is set. Collection
  // stops before "%%EOF". Without the marker, the body is empty.
  std::vector<std::string> all = Lines(eps), body;
  bool in = false;
  for (const std::string& l : all) {
    if (l == "%%EOF") break;
    if (in) body.push_back(l);
    if (l == "%%OrvantaPDFLibrary-End") in = true;
  }
  return body;
}

size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  size_t n = 0;
  // Each line counts only on an exact, whole-line match; the bool adds 0 or 1.
  for (const std::string& l : lines) n += l == text;
  return n;
}

// The header rounds each bounding-box value to the nearest whole point, and halves go to the even
// neighbour: 595.5 becomes 596, 594.5 becomes 594, 2.5 becomes 2, 3.5 becomes 4, and -10.4 becomes
// -10.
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
    // Six lines at least, so that lines[4], where %%EndComments is, can be read.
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
  eps.SetColor("0 1 0 setrgbcolor");
  eps.WriteFill(false);
  eps.SaveState();
  eps.SetColor("1 0 0 setrgbcolor");
  eps.RestoreState();
  // The Q brought back the green that held before q, so this green matches and writes nothing. A
  // colour is remembered for each saved state, not only the last one set.
  eps.SetColor("0 1 0 setrgbcolor");
  eps.WriteFill(true);
  EXPECT_EQ(Body(eps), (std::vector<std::string>{"0 1 0 setrgbcolor", "f", "q", "1 0 0 setrgbcolor", "Q", "f*"}));
}

TEST(EPSExport, LineStateAndPathNumbers) {
  TPDFEPSExport eps;
  eps.WriteHeader(0, 0, 100, 100);
  eps.SetLineWidth(2000);
  eps.SetLineWidth(0.25);
  eps.SetLineCap(1);
  eps.SetLineJoin(2);
  // Below 1 the miter limit comes out as "1 M", and an all-zero dash array comes out as the solid
  // "[ ] 0 d".
  eps.SetMiterLimit(0.5);
  eps.SetDash({3, 1.5}, 0.75);
  eps.SetDash({}, 0);
  eps.SetDash({0, 0}, 0);
  eps.MoveTo(1.23456, -0.5);
  eps.WriteCurveToV(1, 2, 3, 4);
  // The quadratic from (3, 4) through (6, 0) to (9, 3) becomes a cubic whose controls lie two
  // thirds of the way to (6, 0): (3 + 2, 4 - 8/3) = (5, 1.3333) and (9 - 2, 3 - 2) = (7, 1).
  // Coordinates keep at most four decimals, as 1.23456 shows.
  eps.QuadCurveTo(6, 0, 9, 3);  // from (3, 4)
  eps.ConcatMatrix(1, 0, 0, 1, 10, 20.5);
  EXPECT_EQ(Body(eps), (std::vector<std::string>{
                           "2000 w", "0.25 w", "1 J", "2 j", "1 M", "[ 3 1.5 ] 0.75 d", "[ ] 0 d", "[ ] 0 d",
                           "1.2346 -0.5 m", "cp 1 2 3 4 c", "5 1.3333 7 1 9 3 c", "[ 1 0 0 1 10 20.5 ] cm"}));
}

TEST(EPSExport, SegmentsWithoutAStartBeginAFigure) {
  // PostScript refuses lineto and curveto without a current point; damaged
  // content gets a moveto there instead.
  TPDFEPSExport eps;
  eps.WriteHeader(0, 0, 100, 100);
  // No current point yet, so this line becomes "5 5 m" at its end point. After the stroke and
  // after "n" the current point is gone again, so the curves become moves to their own ends, (3,
  // 3) and (4, 4).
  eps.LineTo(5, 5);
  eps.LineTo(6, 5);
  eps.Stroke();
  eps.CurveTo(1, 1, 2, 2, 3, 3);
  eps.BeginPath();
  eps.WriteCurveToV(1, 1, 4, 4);
  EXPECT_EQ(Body(eps), (std::vector<std::string>{"5 5 m", "6 5 l", "s", "3 3 m", "n", "4 4 m"}));
}

TEST(EPSExport, CustomColourCommentsEscapeTheName) {
  TPDFEPSExport eps;
  eps.WriteHeader(0, 0, 100, 100);
  eps.SetColor("0 1 0 0 (A\\) pop \\(B) findcmykcustomcolor 0.5 setcustomcolor");
  eps.SetColor("1 0 0 0 (Second) findcmykcustomcolor 1 setcustomcolor");
  eps.SetColor("0 1 0 0 (A\\) pop \\(B) findcmykcustomcolor 1 setcustomcolor");
  eps.WriteTrailer();
  const std::vector<std::string> lines = Lines(eps);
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
  // A 3 x 2 picture maps its top row first: width 3, height -2, raised by 2.
  EXPECT_EQ(Count(body, "/ImageMatrix [ 3 0 0 -2 0 2 ] def"), 1u);
  EXPECT_EQ(Count(body, "/DeviceRGB setcolorspace"), 1u);
  // The key given to DrawImage is joined into the dictionary's name as it stands.
  EXPECT_EQ(Count(body, "ImageDataDictionaryfor7.0.R image"), 1u);

  TPDFEPSExport masked;
  masked.WriteHeader(0, 0, 100, 100);
  TBitmap picture(10, 10, TPixelFormat::pf32bit), mask(10, 10, TPixelFormat::pf8bit);
  masked.DrawImage(picture, &mask, false, "Inline12");
  body = Body(masked);
  // A 10 x 10 picture with a 10 x 10 mask is written as ImageType 3.
  EXPECT_EQ(Count(body, "/ImageMatrix [ 20 0 0 -20 0 20 ] def"), 1u);  // the mask at twice its size
  EXPECT_EQ(Count(body, "/ImageType 3 def"), 1u);
  EXPECT_EQ(Count(body, "MaskedImageDictionaryforInline12 image"), 1u);
}

// ---------------------------------------------------------------------------
// Pages through the API, read back by ghostscript.

TEST(EPSExportPeer, TestPagesMatchPdftoppmThroughGhostscript) {
  for (const TVectorScene& s : kVectorScenes) {
    const std::string pdf = BuildVectorScenePDF(s);
    TRGBImage theirs;
    // Without pdftoppm the whole test is skipped at the first scene.
    if (!RenderPDFBytesWithPdftoppm(pdf, 150, theirs)) GTEST_SKIP() << "pdftoppm is not available";
    std::string eps, error;
    ASSERT_TRUE(WriteEPS(pdf, eps, &error)) << s.name;
    EXPECT_EQ(error, "") << s.name;
    TRGBImage ours;
    // Ghostscript is asked for its version only after a failed read-back, so that a missing
    // ghostscript skips the test while a refused EPS fails it, with the EPS printed.
    if (!RasteriseEPS(eps, ours)) {
      std::string version;
      if (!RunReferenceTool({"gs", "--version"}, "", version)) GTEST_SKIP() << "ghostscript is not available";
      ADD_FAILURE() << s.name << ": ghostscript refused the EPS:\n" << eps;
      continue;
    }
    EXPECT_EQ(ours.Width, theirs.Width) << s.name;
    EXPECT_EQ(ours.Height, theirs.Height) << s.name;
    const double agreement = ImageAgreement(ours, theirs);
    EXPECT_GE(agreement, kMatchShare) << s.name;
    // A frame that does not agree is kept as a PPM under /tmp, named by its scene.
    if (agreement < kMatchShare) SavePPM(ours, std::string("/tmp/eps-") + s.name + ".ppm");
  }
}

TEST(EPSExportPeer, ColourantNameCannotInjectPostScript) {
  // The name closes the string and would run "pop" and a showpage-like
  // operator if it went out unescaped.
  const std::string pdf = BuildVectorPDF("/CS0 cs 1 scn 20 20 160 110 re f",
                                   "/ColorSpace << /CS0 [/Separation /A#29#20quit#20#28B /DeviceCMYK "
                                   "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] >>");
  std::string eps;
  ASSERT_TRUE(WriteEPS(pdf, eps));
  EXPECT_NE(eps.find("(A\\) quit \\(B) findcmykcustomcolor"), std::string::npos) << eps;
  EXPECT_NE(eps.find("%%DocumentCustomColors: (A\\) quit \\(B)\r\n"), std::string::npos);
  const std::string linebreak = BuildVectorPDF("/CS0 cs 1 scn 20 20 160 110 re f",
                                         "/ColorSpace << /CS0 [/Separation /A#0A#25#25EOF /DeviceCMYK "
                                         "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] >>");
  ASSERT_TRUE(WriteEPS(linebreak, eps));
  EXPECT_NE(eps.find("%%DocumentCustomColors: (A\\012%%EOF)\r\n"), std::string::npos) << eps;
}

}  // namespace
