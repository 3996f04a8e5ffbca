// SPDX-License-Identifier: Apache-2.0
// The drawn page: a page's box, /Rotate and /UserUnit, and a caller's unit
// and corner, taken from the caller's area to page space and back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Document.h"
#include "core/PageTree.h"
#include "platform/Stream.h"
#include "api/Kestrel.h"
#include "render/Renderer.h"
#include "tests/common/TestPdfWriter.h"

namespace {

std::string PageWith(const std::string& entries) {
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + entries + " >>",
  });
}

void ExpectBoxNear(const TPDFBox& got, const TPDFBox& want, const std::string& label) {
  const double tolerance = 1e-9;
  EXPECT_NEAR(got.X0, want.X0, tolerance) << label;
  EXPECT_NEAR(got.Y0, want.Y0, tolerance) << label;
  EXPECT_NEAR(got.X1, want.X1, tolerance) << label;
  EXPECT_NEAR(got.Y1, want.Y1, tolerance) << label;
}

// Every turn, with and without a user unit and a crop box away from the
// media box's corner: the drawn page's size, where a small area at its
// top-left corner lies in page space, and that an area of the caller's,
// from any corner and in millimetres, comes back from page space as it went.
TEST(DrawnPage, CallerAreasGoToPageSpaceAndBack) {
  struct TBox {
    const char* Entry;
    double Llx, Lly, Urx, Ury;
  } boxes[] = {{"", 0, 0, 612, 792}, {"/CropBox [100 200 500 700]", 100, 200, 500, 700}};
  for (const TBox& box : boxes)
    for (int32_t rotate : {0, 90, 180, 270})
      for (double unit : {1.0, 2.5}) {
        const std::string label = std::string(box.Entry) + " /Rotate " + std::to_string(rotate) + " /UserUnit " +
                                  std::to_string(unit);
        TOrvantaPDFLibrary1111 api;
        TMemoryStream in(PageWith(std::string(box.Entry) + " /Rotate " + std::to_string(rotate) + " /UserUnit " +
                                  std::to_string(unit)));
        ASSERT_EQ(api.OpenDocumentStream(in, u""), 1) << label;
        TPDFDictionary* page = api.SelectedDocument->PageTree->PageKeepingSelection(1);
        ASSERT_NE(page, nullptr) << label;
        const TDrawnPage drawn = DrawnPageOf(page, pbCropBox);
        const bool quarter = rotate % 180 != 0;
        const double w = box.Urx - box.Llx, h = box.Ury - box.Lly;
        EXPECT_EQ(drawn.Rotate, rotate) << label;
        EXPECT_EQ(drawn.UserUnit, unit) << label;
        EXPECT_EQ(drawn.Width, quarter ? h : w) << label;
        EXPECT_EQ(drawn.Height, quarter ? w : h) << label;

        // Ten units square at the drawn page's top-left corner, given in
        // points from that corner: the page's corner that the turn brings
        // there.
        double left = 0, top = 0, width = 10 * unit, height = 10 * unit;
        TCallerUnits{1, 1}.AreaOnDrawnPage(drawn, left, top, width, height);
        const TPDFBox corner = drawn.AreaInPageSpace(left, top, width, height);
        const bool right = rotate == 180 || rotate == 270, upper = rotate == 0 || rotate == 270;
        const double x0 = right ? box.Urx - 10 : box.Llx, y0 = upper ? box.Ury - 10 : box.Lly;
        ExpectBoxNear(corner, {x0, y0, x0 + 10, y0 + 10}, label + " top-left corner");

        // From each corner in millimetres, to page space and back.
        for (int32_t origin = 0; origin < 4; ++origin) {
          const TCallerUnits mm{25.4 / 72, origin};
          double l = 30, t = 45, cw = 60, ch = 20;
          mm.AreaOnDrawnPage(drawn, l, t, cw, ch);
          const TPDFBox inPage = drawn.AreaInPageSpace(l, t, cw, ch);
          double x = 0, y = 0, bw = 0, bh = 0;
          mm.BoxForCaller(drawn, drawn.PageBoxOnDrawnPage(inPage), x, y, bw, bh);
          const std::string at = label + " corner " + std::to_string(origin);
          // The caller's x and y are the corner of the area nearest its
          // origin: for an area given by its left and top edges from the
          // right or the top, that is the other edge.
          const bool fromRight = origin == 2 || origin == 3, fromTop = origin == 1 || origin == 2;
          EXPECT_NEAR(x, fromRight ? 30 - 60 : 30, 1e-9) << at;
          EXPECT_NEAR(y, fromTop ? 45 : 45 - 20, 1e-9) << at;
          EXPECT_NEAR(bw, 60, 1e-9) << at;
          EXPECT_NEAR(bh, 20, 1e-9) << at;
        }
      }
}

// A view's turn adds to the page's own, and no page gives a US Letter page.
TEST(DrawnPage, ViewTurnsAddToThePagesTurn) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(PageWith("/Rotate 90"));
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  TPDFDictionary* page = api.SelectedDocument->PageTree->PageKeepingSelection(1);
  EXPECT_EQ(DrawnPageOf(page, pbCropBox, 90).Rotate, 180);
  EXPECT_EQ(DrawnPageOf(page, pbCropBox, 270).Rotate, 0);
  EXPECT_EQ(DrawnPageOf(page, pbCropBox, 270).Width, 612);
  const TDrawnPage none = DrawnPageOf(nullptr, pbCropBox);
  EXPECT_EQ(none.Width, 612);
  EXPECT_EQ(none.Height, 792);
  EXPECT_EQ(none.ToDrawn, TPDFMatrix::Identity());
}

}  // namespace
