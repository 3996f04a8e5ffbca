// SPDX-License-Identifier: Apache-2.0
// Crop areas trimmed to their ink: the box of what is drawn in a colour other
// than white, within a quarter of a point of it, plus the padding, never
// past the page; an area with nothing drawn in it stays as it was.
#include <gtest/gtest.h>

#include <string>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// A 400 x 200 point page of the content given, turned by rotate.
std::string ShapesPage(const std::string& content, int rotate = 0) {
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Rotate " + std::to_string(rotate) +
          " /Contents 4 0 R >>",
      TestStreamObject("", content),
  });
}

// A dark grey box from (100.3, 50.6) to (180.7, 120.2) in the page's space
// (y up): from the top-left corner, left 100.3, top 79.8, right 180.7,
// bottom 149.4. Under it the whole page is filled white, which is no ink.
const std::string kBox = "1 g 0 0 400 200 re f 0.2 g 100.3 50.6 80.4 69.6 re f";

struct TTrimCase {
  const char* Name;
  std::string Content;
  int Rotate;
  int ViewRotation;
  double Area[4];     // X, Y, W, H from the top-left corner as drawn
  double Padding;
  int Result;         // 1 trimmed, 2 no ink
  double Expected[4];  // left, top, right, bottom
};

TEST(TrimToInk, BoxOfTheInkWithinAQuarterPointPlusPadding) {
  const TTrimCase cases[] = {
      {"whole page, no padding", kBox, 0, 0, {0, 0, 400, 200}, 0, 1, {100.3, 79.8, 180.7, 149.4}},
      {"padding widens it", kBox, 0, 0, {0, 0, 400, 200}, 2, 1, {98.3, 77.8, 182.7, 151.4}},
      // Ink cut off by the area's edge ends there, and so does the padding:
      // trimming never grows the area.
      {"area cuts the box", kBox, 0, 0, {120, 0, 280, 100}, 3, 1, {120, 76.8, 183.7, 100}},
      {"padding stops at the page", "0 g 0.5 0.5 10 10 re f 390 190 9.5 9.5 re f", 0, 0, {0, 0, 400, 200}, 5, 1,
       {0, 0, 400, 200}},
      // A hairline a tenth of a point wide, and a stroke with round caps.
      {"hairline and caps", "0 G 0.1 w 300.05 20 m 300.05 40 l S 10 w 1 J 40 100 m 60 100 l S", 0, 0,
       {0, 0, 400, 200}, 0, 1, {35, 95, 300.1, 180}},
      // The page turned a quarter clockwise: 200 wide, 400 high as drawn.
      {"page turned", kBox, 90, 0, {0, 0, 200, 400}, 0, 1, {50.6, 100.3, 120.2, 180.7}},
      {"view turned", kBox, 0, 90, {0, 0, 200, 400}, 0, 1, {50.6, 100.3, 120.2, 180.7}},
      {"white only", kBox, 0, 0, {200, 0, 200, 200}, 2, 2, {200, 0, 400, 200}},
  };
  for (const TTrimCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOrvantaPDFLibrary1111 api;
    TMemoryStream in(ShapesPage(c.Content, c.Rotate));
    ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
    double x = c.Area[0], y = c.Area[1], w = c.Area[2], h = c.Area[3];
    ASSERT_EQ(api.TrimPageAreaToInk(1, 72, c.Padding, x, y, w, h, c.ViewRotation), c.Result);
    EXPECT_NEAR(x, c.Expected[0], 0.25);
    EXPECT_NEAR(y, c.Expected[1], 0.25);
    EXPECT_NEAR(x + w, c.Expected[2], 0.25);
    EXPECT_NEAR(y + h, c.Expected[3], 0.25);
  }
}

// The area and the padding are in the caller's unit; a display resolution
// above or below 72 dpi finds the same box; an area off the page fails and
// is left as it was.
TEST(TrimToInk, UnitsResolutionsAndAreasOffThePage) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(ShapesPage(kBox));
  ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
  for (double dpi : {20.0, 96.0, 300.0}) {
    double x = 0, y = 0, w = 400, h = 200;
    ASSERT_EQ(api.TrimPageAreaToInk(1, dpi, 0, x, y, w, h, 0), 1) << dpi;
    EXPECT_NEAR(x, 100.3, 0.25) << dpi;
    EXPECT_NEAR(y + h, 149.4, 0.25) << dpi;
  }
  api.ChooseUnits(TKestrel::kUnitMillimetres);
  const double mm = 25.4 / 72;
  double x = 0, y = 0, w = 400 * mm, h = 200 * mm;
  ASSERT_EQ(api.TrimPageAreaToInk(1, 72, 1, x, y, w, h, 0), 1);
  EXPECT_NEAR(x, 100.3 * mm - 1, 0.25 * mm);
  EXPECT_NEAR(y + h, 149.4 * mm + 1, 0.25 * mm);

  api.ChooseUnits(TKestrel::kUnitPoints);
  x = 500, y = 0, w = 10, h = 10;
  EXPECT_EQ(api.TrimPageAreaToInk(1, 72, 0, x, y, w, h, 0), 0);
  EXPECT_EQ(x, 500);
  EXPECT_EQ(w, 10);
}

}  // namespace
