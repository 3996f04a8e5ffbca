// SPDX-License-Identifier: Apache-2.0
// Small pages drawn through the API object and read at a few pixels, where
// both peers agree on the colour: clipping text that lies off the page, a
// tiling pattern without a TilingType, a picture's own soft mask under the
// state's, groups inside a knockout group, a blend at page level over the
// paper, a stroke under a matrix that stretches one way, and annotations
// without an appearance (a highlight over opaque content, a line's endings);
// the raster the viewer shows of each is opaque.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

struct TPixel {
  int X, Y;  // device pixels at 72 dpi, from the top left
  int R, G, B;
};

struct TPageCase {
  const char* Name;
  std::string Content, Resources;
  std::vector<std::string> Extras;  // objects 5, 6, ...
  std::vector<TPixel> Pixels;
  std::string Annots = "";
};

// A 200 x 200 page: objects 1 to 4 are the catalog, page tree, page and
// content.
std::string PagePDF(const TPageCase& c) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << " + c.Resources +
          " >> " + (c.Annots.empty() ? "" : "/Annots [" + c.Annots + "] ") + ">>",
      TestStreamObject("", c.Content)};
  objects.insert(objects.end(), c.Extras.begin(), c.Extras.end());
  return AssembleTestPDF(objects);
}

std::string Form(const std::string& entries, const std::string& content) {
  return TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + entries, content);
}

}  // namespace

TEST(PagePixels, PagesDrawnAsThePeersDrawThem) {
  const std::string helvetica = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
  std::string redPixels;
  for (int i = 0; i < 4; ++i) redPixels += std::string("\xFF\x00\x00", 3);
  const TPageCase cases[] = {
      // The glyphs all lie beyond the page: the clip lets nothing through.
      {"clipping text off the page",
       "BT /F1 20 Tf 7 Tr 300 300 Td (Hi) Tj ET 1 0 0 rg 0 0 200 200 re f",
       helvetica,
       {},
       {{100, 100, 255, 255, 255}, {5, 195, 255, 255, 255}}},
      // Red squares 10 wide every 20.
      {"tiling pattern without a TilingType",
       "/Pattern cs /P scn 0 0 200 200 re f",
       "/Pattern << /P 5 0 R >>",
       {TestStreamObject("/PatternType 1 /PaintType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >>",
                         "1 0 0 rg 0 0 10 10 re f")},
       {{5, 195, 255, 0, 0}, {15, 185, 255, 255, 255}}},
      // The state's soft mask is an empty group, which would hide all; the
      // picture's own opaque mask takes its place.
      {"a picture's own soft mask",
       "q /Masked gs 100 0 0 100 50 50 cm /Im Do Q",
       "/XObject << /Im 5 0 R >> /ExtGState << /Masked << /SMask << /S /Alpha /G 7 0 R >> >> >>",
       {TestStreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /SMask 6 0 R",
                         redPixels),
        TestStreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         std::string(4, '\xFF')),
        Form("/Group << /S /Transparency /CS /DeviceGray >>", "")},
       {{100, 100, 255, 0, 0}, {20, 20, 255, 255, 255}}},
      // Half red, then half blue over it, inside a plain group inside an
      // isolated knockout group: the two are put together before the group
      // knocks out, over the green page.
      {"a group inside a knockout group",
       "0 1 0 rg 0 0 200 200 re f /Out Do",
       "/XObject << /Out 5 0 R >>",
       {Form("/Group << /S /Transparency /I true /K true >> /Resources << /XObject << /In 6 0 R >> >>", "/In Do"),
        Form("/Group << /S /Transparency >> /Resources << /ExtGState << /Half << /ca 0.5 >> >> >>",
             "/Half gs 1 0 0 rg 20 20 100 100 re f 0 0 1 rg 80 80 100 100 re f")},
       {{100, 100, 64, 64, 128}, {40, 160, 128, 128, 0}, {160, 40, 0, 128, 128}}},
      // Two overlapping squares multiplied in a group that is neither
      // isolated nor knockout, inside a knockout group on the grey page:
      // the group multiplies its squares with each other and with the grey
      // before it knocks out, with no blend mode at Do and with Difference.
      {"a blending group inside a knockout group",
       "0.8 g 0 0 200 200 re f /Out Do",
       "/XObject << /Out 5 0 R >>",
       {Form("/Group << /S /Transparency /K true >> /Resources << /XObject << /In 6 0 R >> >>", "/In Do"),
        Form("/Group << /S /Transparency >> /Resources << /ExtGState << /Mul << /BM /Multiply >> >> >>",
             "/Mul gs 1 0.5 0.5 rg 20 20 100 100 re f 0.5 0.5 1 rg 80 80 100 100 re f")},
       {{100, 100, 102, 51, 102}, {40, 160, 204, 102, 102}, {160, 40, 102, 102, 204}, {10, 10, 204, 204, 204}}},
      {"a blending group with a blend mode inside a knockout group",
       "0.8 g 0 0 200 200 re f /Out Do",
       "/XObject << /Out 5 0 R >>",
       {Form("/Group << /S /Transparency /K true >> /Resources << /XObject << /In 6 0 R >> /ExtGState << /Dif << "
             "/BM /Difference >> >> >>",
             "0 1 0 rg 0 0 60 200 re f /Dif gs /In Do"),
        Form("/Group << /S /Transparency >> /Resources << /ExtGState << /Mul << /BM /Multiply >> >> >>",
             "/Mul gs 1 0.5 0.5 rg 20 20 100 100 re f 0.5 0.5 1 rg 80 80 100 100 re f")},
       {{100, 100, 102, 153, 102}, {160, 40, 102, 102, 0}, {10, 10, 0, 255, 0}, {150, 150, 204, 204, 204}}},
      // Difference over the paper shows the colour itself; over the blue
      // half it is the difference.
      {"a page-level blend over the paper",
       "0 0 1 rg 0 0 100 200 re f /Dif gs 0 0.8 0.5 rg 50 50 100 100 re f",
       "/ExtGState << /Dif << /BM /Difference >> >>",
       {},
       {{125, 100, 0, 204, 128}, {75, 100, 0, 204, 128}}},
      // 10 wide in user space: 40 pixels across for the vertical line, 10
      // down for the horizontal one.
      {"a stroke under a matrix that stretches x",
       "q 4 0 0 1 0 0 cm 10 w 5 20 m 45 20 l S 25 100 m 25 180 l S Q",
       "",
       {},
       {{84, 60, 0, 0, 0}, {116, 60, 0, 0, 0}, {76, 60, 255, 255, 255}, {100, 183, 0, 0, 0},
        {100, 188, 255, 255, 255}}},
      // Yellow multiplied over the blue page is black; the line's closed
      // arrow at its end is filled with IC.
      {"annotations without an appearance",
       "0 0 1 rg 0 0 200 200 re f",
       "",
       {"<< /Type /Annot /Subtype /Highlight /Rect [20 20 180 60] /QuadPoints [20 60 180 60 20 20 180 20] "
        "/C [1 1 0] >>",
        "<< /Type /Annot /Subtype /Line /Rect [0 100 200 200] /L [30 150 170 150] /LE [/OpenArrow /ClosedArrow] "
        "/C [1 0 0] /IC [0 1 0] /Border [0 0 3] >>"},
       {{100, 160, 0, 0, 0}, {150, 55, 0, 255, 0}, {100, 50, 255, 0, 0}},
       "5 0 R 6 0 R"},
  };
  for (const TPageCase& c : cases) {
    TRGBImage image;
    std::string error;
    ASSERT_TRUE(RenderPageThroughApi(PagePDF(c), 72, image, error)) << c.Name;
    EXPECT_EQ(error, "") << c.Name;
    ASSERT_EQ(image.Width, 200) << c.Name;
    for (const TPixel& p : c.Pixels) {
      const uint8_t* v = image.At(p.X, p.Y);
      EXPECT_NEAR(v[0], p.R, 3) << c.Name << " at " << p.X << "," << p.Y;
      EXPECT_NEAR(v[1], p.G, 3) << c.Name << " at " << p.X << "," << p.Y;
      EXPECT_NEAR(v[2], p.B, 3) << c.Name << " at " << p.X << "," << p.Y;
    }
    // The raster handed to the viewer is the same page, and opaque: a
    // window with alpha (a Wayland buffer) shows a pixel whose fourth byte
    // is not 255 as a hole, which the blends left under a highlight.
    TOrvantaPDFLibrary1111 api;
    TMemoryStream in(PagePDF(c));
    ASSERT_EQ(api.OpenDocumentStream(in, u""), 1) << c.Name;
    std::unique_ptr<TBitmap> raster;
    ASSERT_EQ(api.RenderPageToBitmap(1, 72, raster), 1) << c.Name;
    ASSERT_TRUE(raster && raster->PixelFormat() == TPixelFormat::pf32bit && raster->Width() == 200) << c.Name;
    int holes = 0, differing = 0;
    for (int y = 0; y < raster->Height(); ++y) {
      for (int x = 0; x < raster->Width(); ++x) {
        holes += raster->GetAlpha(x, y) != 255;
        const uint32_t rgb = raster->GetPixel(x, y);
        const uint8_t* v = image.At(x, y);
        differing += v[0] != (rgb & 0xFF) || v[1] != ((rgb >> 8) & 0xFF) || v[2] != ((rgb >> 16) & 0xFF);
      }
    }
    EXPECT_EQ(holes, 0) << c.Name;
    EXPECT_EQ(differing, 0) << c.Name;
  }
}
