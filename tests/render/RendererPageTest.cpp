// SPDX-License-Identifier: Apache-2.0
// Page geometry of a render: boxes, rotation, pixel sizes and the white page.
#include <gtest/gtest.h>

#include <string>

#include "core/Objects.h"
#include "platform/Bitmap.h"
#include "render/Renderer.h"

namespace {

TEST(PageGeometry, SidesAndRotations) {
  EXPECT_EQ(SizePageSide(612, 72), 612);
  EXPECT_EQ(SizePageSide(612, 96), 816);
  EXPECT_EQ(SizePageSide(100, 100), 139);  // 138.9
  EXPECT_EQ(SizePageSide(100, 97.2), 135);  // exactly 135
  EXPECT_EQ(SizePageSide(10.1, 72), 11);    // rounds to 10, which is short
  for (auto [in, out] : {std::pair{0, 0}, {90, 90}, {-90, 270}, {45, 0}, {135, 90}, {450, 90},
                         {-180, 180}, {270, 270}})
    EXPECT_EQ(NormalizePageRotation(in), out) << in;
}

struct PageCase {
  std::string page;    // the page dictionary
  std::string parent;  // its Parent, or empty
  double dpi;
  // The pixel size the render must give, which is the box size times dpi over 72 after rotation.
  int width, height;
};

class PageRender : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageRender, BitmapSize) {
  const PageCase& c = GetParam();
  TPDFStructure store;
  TPDFDictionary* page = PDFObjectAs<TPDFDictionary>(store.ParseObject(c.page));
  ASSERT_NE(page, nullptr);
  // The Parent is set on the parsed page so that entries the page lacks are looked up through it.
  if (!c.parent.empty()) page->SetValue("Parent", store.ParseObject(c.parent));
  TPDFRenderer r;
  TRenderOptions options;
  options.Page = page;
  options.DPI = c.dpi;
  TBitmap bitmap;
  TBitmapDevice device(bitmap);
  r.RenderPage(device, options);
  EXPECT_EQ(r.PixelWidth(), c.width);
  EXPECT_EQ(r.PixelHeight(), c.height);
  EXPECT_EQ(bitmap.Width(), c.width);
  EXPECT_EQ(bitmap.Height(), c.height);
  // Nothing is drawn on these pages, so the centre pixel must show the white page fill.
  EXPECT_EQ(bitmap.GetPixel(c.width / 2, c.height / 2), 0xFFFFFFu);
  EXPECT_EQ(r.ErrorText(), "");
}

// Worked cases: with no MediaBox the 612 x 792 default is used; Rotate 90 turns 200 x 100 into 100
// x 200; a crop of 50 x 30 at 144 dpi gives 100 x 60; the crop [-50 -50 150 300] cut to [0 0 200
// 100] leaves 150 x 100; and at 1 dpi, 100 points gives 1.39 pixels, which rounds up to 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRender,
    ::testing::Values(
        PageCase{"<< /Type /Page >>", "", 72, 612, 792},
        PageCase{"<< /Type /Page >>", "", 96, 816, 1056},
        PageCase{"<< /MediaBox [0 0 200 100] >>", "", 72, 200, 100},
        PageCase{"<< /MediaBox [200 100 0 0] >>", "", 72, 200, 100},  // corners put in order
        PageCase{"<< /MediaBox [0 0 200 100] /Rotate 90 >>", "", 72, 100, 200},
        PageCase{"<< /MediaBox [0 0 200 100] /Rotate -90 >>", "", 72, 100, 200},
        PageCase{"<< /MediaBox [0 0 200 100] /Rotate 180 >>", "", 72, 200, 100},
        PageCase{"<< /MediaBox [0 0 200 100] /Rotate 45 >>", "", 72, 200, 100},
        // The crop box is cut to the media box.
        PageCase{"<< /MediaBox [0 0 200 100] /CropBox [-50 -50 150 300] >>", "", 72, 150, 100},
        PageCase{"<< /MediaBox [0 0 200 100] /CropBox [10 10 60 40] >>", "", 144, 100, 60},
        // Inherited from the parent; a box that is not numbers is ignored.
        PageCase{"<< /Type /Page >>", "<< /MediaBox [0 0 300 400] /Rotate 270 >>", 72, 400, 300},
        PageCase{"<< /MediaBox [0 0 (a) 100] >>", "", 72, 612, 792},
        PageCase{"<< /MediaBox [0 0 100] >>", "", 72, 612, 792},
        PageCase{"<< /MediaBox [0 0 100 100] >>", "", 0, 2, 2}));  // 0 dpi renders at 1

TEST(PageRender, OtherBoxesFallBackToCropThenMedia) {
  TPDFStructure store;
  TPDFRenderer r;
  TRenderOptions options;
  options.Page = PDFObjectAs<TPDFDictionary>(
      store.ParseObject("<< /MediaBox [0 0 300 300] /CropBox [10 20 110 220] /ArtBox [1 2 3 4] >>"));
  // The box queries below read the page given in these options.
  r.UseOptions(options);
  double llx = -1, lly = -1, urx = -1, ury = -1;
  // The page has no TrimBox, so the CropBox is returned. The ArtBox is present and is returned as
  // written.
  ASSERT_TRUE(r.GetPageBox("TrimBox", llx, lly, urx, ury));
  EXPECT_EQ(std::vector<double>({llx, lly, urx, ury}), std::vector<double>({10, 20, 110, 220}));
  ASSERT_TRUE(r.GetPageBox("ArtBox", llx, lly, urx, ury));
  EXPECT_EQ(std::vector<double>({llx, lly, urx, ury}), std::vector<double>({1, 2, 3, 4}));
  options.PageBoxCode = pbTrimBox;
  TBitmap bitmap;
  TBitmapDevice device(bitmap);
  r.RenderPage(device, options);
  // A render of the trim box takes the crop box size of 100 x 200.
  EXPECT_EQ(r.PixelWidth(), 100);
  EXPECT_EQ(r.PixelHeight(), 200);

  // A Parent chain that loops ends without an answer.
  TPDFDictionary* a = store.NewDictionary();
  TPDFDictionary* b = store.NewDictionary();
  a->SetValue("Parent", b);
  b->SetValue("Parent", a);
  options.Page = a;
  r.UseOptions(options);
  // The a to b to a Parent loop must end, returning nullptr instead of following the chain without
  // end.
  EXPECT_EQ(r.GetInheritedEntry(a, "MediaBox"), nullptr);
  r.RenderPage(device, options);
  EXPECT_EQ(r.PixelWidth(), 612);  // the default box
}

// A text capture device renders at 72 dpi whatever DPI was asked for, so the sizes stay close to
// the box size in points.
TEST(PageRender, TextCaptureReportsTheBoxCorner) {
  TPDFStructure store;
  TPDFRenderer r;
  TRenderOptions options;
  options.Page = PDFObjectAs<TPDFDictionary>(store.ParseObject("<< /MediaBox [0 0 200.4 99.6] >>"));
  options.DPI = 300;
  TTextCaptureDevice device(nullptr);
  r.RenderPage(device, options);
  EXPECT_EQ(r.PixelWidth(), 201);
  EXPECT_EQ(r.PixelHeight(), 101);
  EXPECT_EQ(r.DPI(), 72);
}

}  // namespace
