// SPDX-License-Identifier: Apache-2.0
// Annotations on whole pages through the API object, next to pdftoppm (or
// mutool draw when pdftoppm disagrees) at 72 and 150 dpi by the tolerance
// rule of ImageCompare.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

std::string Stream(const std::string& dict, const std::string& content) { return TestStreamObject(dict, content); }

std::string Form(const std::string& extra, const std::string& content) {
  return Stream("/Type /XObject /Subtype /Form " + extra, content);
}

// Objects 1 to 5: catalog, page tree, page (200 x 150, Annots given), its
// content and its resources (Helvetica as /F1); extras are 6, 7, ...
std::string Page(const std::string& content, const std::string& annots, const std::vector<std::string>& extras) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources 5 0 R /Annots [" +
          annots + "] >>",
      Stream("", content),
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>"};
  objs.insert(objs.end(), extras.begin(), extras.end());
  return AssembleTestPDF(objs);
}

std::vector<TPeerScene> Scenes() {
  std::vector<TPeerScene> s;
  const std::string grey = "0.85 g 0 0 200 150 re f ";
  // Check boxes: the state AS names is drawn, the other not; a hidden
  // annotation and one written in place draw nothing.
  s.push_back({"appearance states",
               Page(grey, "6 0 R 7 0 R 10 0 R",
                    {"<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [20 20 60 60] /AS /On "
                     "/AP << /N << /On 8 0 R /Off 9 0 R >> >> >>",
                     "<< /Type /Annot /Subtype /Widget /FT /Btn /Rect [80 20 120 60] /AS /Off "
                     "/AP << /N << /On 8 0 R /Off 9 0 R >> >> >>",
                     Form("/BBox [0 0 20 20]", "1 1 1 rg 0 0 20 20 re f 0 0 0.6 RG 2 w 1 1 18 18 re S "
                                               "0 0.5 0 RG 3 w 4 10 m 8 5 l 16 16 l S"),
                     Form("/BBox [0 0 20 20]", "1 1 1 rg 0 0 20 20 re f 0 0 0.6 RG 2 w 1 1 18 18 re S"),
                     "<< /Type /Annot /Subtype /Square /F 2 /Rect [0 0 200 150] /AP << /N 11 0 R >> >>",
                     Form("/BBox [0 0 1 1]", "0 0 0 rg 0 0 1 1 re f")})});
  // A quarter turn by the appearance's Matrix, and a BBox away from the
  // origin: both fitted onto their rectangles.
  const std::string arrow = "1 0 0 rg 0 0 10 20 re f 0 0 1 rg 10 0 m 40 10 l 10 20 l h f";
  s.push_back({"rotated Matrix and offset BBox",
               Page(grey, "6 0 R 7 0 R",
                    {"<< /Type /Annot /Subtype /Square /Rect [20 20 50 100] /AP << /N 8 0 R >> >>",
                     "<< /Type /Annot /Subtype /Square /Rect [90 40 170 80] /AP << /N 9 0 R >> >>",
                     Form("/BBox [0 0 40 20] /Matrix [0 1 -1 0 0 0]", arrow),
                     Form("/BBox [100 100 140 120]", "1 0 0 1 100 100 cm " + arrow)})});
  // A highlight goes under the text; its Multiply keeps the text black at
  // the peers, which draw it over.
  s.push_back({"highlight under the text",
               Page("BT /F1 24 Tf 20 60 Td (Marked words) Tj ET", "6 0 R",
                    {"<< /Type /Annot /Subtype /Highlight /Rect [15 52 185 86] "
                     "/QuadPoints [15 86 185 86 15 52 185 52] /AP << /N 7 0 R >> >>",
                     Form("/BBox [0 0 170 34] /Resources << /ExtGState << /M << /BM /Multiply >> >> >>",
                          "/M gs 1 1 0 rg 0 0 170 34 re f")})});
  // Link borders: BS with a dash, Border with an odd dash and a solid one.
  // Lines of odd widths sit on half units, so that at 72 dpi their edges
  // fall between pixels as the peers snap them.
  s.push_back({"link borders",
               Page(grey, "6 0 R 7 0 R 8 0 R 9 0 R",
                    {"<< /Type /Annot /Subtype /Link /Rect [10 10 90 60] /C [0 0 1] "
                     "/BS << /W 2 /S /D /D [4 2] >> >>",
                     "<< /Type /Annot /Subtype /Link /Rect [110.5 10.5 190.5 60.5] /C [1 0 0] /Border [0 0 1 [3]] >>",
                     "<< /Type /Annot /Subtype /Link /Rect [10.5 80.5 90.5 140.5] /C [0 0.5 0] /Border [0 0 3] >>",
                     "<< /Type /Annot /Subtype /Link /Rect [110 80 190 140] /C [0 0 0] /Border [0 0 0] >>"})});
  // Markup annotations without an appearance are drawn from their entries:
  // a line, a polyline, a filled polygon and ink strokes ...
  s.push_back({"lines without appearance",
               Page(grey, "6 0 R 7 0 R 8 0 R 9 0 R",
                    {"<< /Type /Annot /Subtype /Line /Rect [0 0 200 150] /L [20 130 180 110] /C [1 0 0] "
                     "/BS << /W 4 >> >>",
                     "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 200 150] /Vertices [20 20 60 90 100 20] "
                     "/C [0 0 1] /Border [0 0 3] >>",
                     "<< /Type /Annot /Subtype /Polygon /Rect [0 0 200 150] /Vertices [120 20 180 20 150 80] "
                     "/C [0 0.5 0] /IC [1 1 0] /BS << /W 2 >> >>",
                     "<< /Type /Annot /Subtype /Ink /Rect [0 0 200 150] /InkList [[20 100 60 100 90 70] "
                     "[110 95 180 95]] /C [0.5 0 0.5] /BS << /W 5 >> >>"})});
  // ... squares and circles inside their rectangles less half the border
  // (RD left aside, as the peers leave it), filled with IC, dashed by BS or
  // by Border ...
  s.push_back({"squares and circles without appearance",
               Page(grey, "6 0 R 7 0 R 8 0 R 9 0 R",
                    {"<< /Type /Annot /Subtype /Square /Rect [10 80 90 140] /C [0 0 0.6] /Border [0 0 5] >>",
                     "<< /Type /Annot /Subtype /Square /Rect [110 80 190 140] /C [1 0 0] /IC [1 1 0] "
                     "/BS << /W 2 /S /D /D [6 3] >> /RD [5 5 5 5] >>",
                     "<< /Type /Annot /Subtype /Circle /Rect [10 10 90 70] /C [0 0.5 0] /Border [0 0 3 [4]] >>",
                     "<< /Type /Annot /Subtype /Circle /Rect [110 10 190 70] /C [0 0 1] /IC [0.6 0.6 0.6] "
                     "/BS << /W 4 >> /RD [10 2 10 2] >>"})});
  // ... and text markups over their boxes: a highlight, an underline, a
  // strike-out and a squiggly line.
  s.push_back({"text markup without appearance",
               Page("",
                    "6 0 R 7 0 R 8 0 R 9 0 R",
                    {"<< /Type /Annot /Subtype /Highlight /Rect [15 100 120 135] "
                     "/QuadPoints [15 135 120 135 15 100 120 100] /C [1 1 0] >>",
                     "<< /Type /Annot /Subtype /Underline /Rect [15 60 100 95] "
                     "/QuadPoints [15 95 100 95 15 60 100 60] /C [0 0 1] >>",
                     "<< /Type /Annot /Subtype /StrikeOut /Rect [15 20 100 55] "
                     "/QuadPoints [15 55 100 55 15 20 100 20] /C [1 0 0] >>",
                     "<< /Type /Annot /Subtype /Squiggly /Rect [120 60 190 95] "
                     "/QuadPoints [120 95 190 95 120 60 190 60] /C [0 0.6 0] >>"})});
  return s;
}

TEST(RendererAnnotationsPeer, PagesMatchAPeer) { ExpectScenesMatchAPeer(Scenes()); }

}  // namespace
