// SPDX-License-Identifier: Apache-2.0
// A page drawn onto a caller's device context, beside the
// same page drawn to a BMP file through the API.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Document.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Stream.h"
#include "render/Renderer.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

std::string PagePDF(const std::string& content) {
  return AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 /Contents 4 0 R >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                              "\nendstream"});
}

uint32_t RGBAt(const TRGBImage& image, int x, int y) {
  const uint8_t* p = image.At(x, y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

constexpr uint32_t kGreen = 0x00FF00;  // the caller's background, as RGB

TEST(DeviceContextOutput, DrawsThePageOfTheFileAtTheOffset) {
  // Rotated a quarter: 100 x 200 pixels at 72 dpi. A blue bar, a red curve
  // with round caps and a dark green square over both.
  const std::string pdf = PagePDF(
      "0 0 1 rg 10 10 80 40 re f 1 0 0 RG 4 w 1 J 20 90 m 60 0 120 140 190 20 c S "
      "0 0.5 0 rg 70 30 60 50 re f");
  TRGBImage file;
  std::string error;
  ASSERT_TRUE(RenderPageThroughApi(pdf, 72, file, error));
  ASSERT_EQ(file.Width, 100);
  ASSERT_EQ(file.Height, 200);
  TPDFDocument doc;
  TMemoryStream in(pdf);
  ASSERT_EQ(doc.LoadFromStream(in, u""), 0);

  struct Case {
    const char* name;
    bool whiten;
    std::vector<TPrinterBBox> clips;  // in the context's pixels
  } cases[] = {
      {"white", true, {}},
      {"over the caller's pixels", false, {}},
      {"cut to two rectangles", true, {{40, 30, 90, 130}, {100, 180, 140, 230}}},
  };
  const int X = 40, Y = 30;
  for (const Case& c : cases) {
    TBitmap bitmap(300, 260);
    bitmap.Fill(0x00FF00);
    TDeviceContext dc(bitmap);
    for (int pass = 0; pass < 2; ++pass) {
      // The second page goes beside the first: the first left no clip.
      TPDFRenderer r;
      TRenderOptions options;
      options.Page = doc.PageTree->GetPageDictionary(1);
      TDeviceContextDevice device(&dc, X + pass * 150, Y, c.whiten, pass == 0 ? c.clips : TPrinterBBoxArray{});
      r.RenderPage(device, options);
      EXPECT_EQ(r.ErrorText(), "") << c.name;
    }
    TRect clip;
    EXPECT_FALSE(dc.ClipRect(clip)) << c.name;
    const TRGBImage drawn = RGBImageFromBitmap(bitmap);
    auto inClips = [&](int x, int y) {
      if (c.clips.empty()) return true;
      for (const TPrinterBBox& b : c.clips)
        if (x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom) return true;
      return false;
    };
    int wrong = 0;
    for (int y = 0; y < drawn.Height; ++y)
      for (int x = 0; x < drawn.Width; ++x) {
        const int px = x - X, py = y - Y;
        const bool first = px >= 0 && px < 100 && py >= 0 && py < 200;
        const bool second = px - 150 >= 0 && px - 150 < 100 && py >= 0 && py < 200;
        uint32_t want = kGreen;
        if (second) {
          const uint32_t page = RGBAt(file, px - 150, py);
          want = c.whiten || page != 0xFFFFFF ? page : kGreen;
        } else if (first) {
          const uint32_t page = RGBAt(file, px, py);
          if (!inClips(x, y)) want = c.whiten ? 0xFFFFFF : kGreen;
          else want = c.whiten || page != 0xFFFFFF ? page : kGreen;
        }
        // Without white, edges blend with the caller's green: only the
        // page's plain pixels are compared there.
        const bool plain = c.whiten || !(first || second) || want == kGreen ||
                           want == 0x0000FF || want == 0xFF0000;
        // Under a clip, the edges of what is drawn may round a step apart.
        const int tolerance = c.clips.empty() ? 0 : 2;
        const uint32_t got = RGBAt(drawn, x, y);
        int off = 0;
        for (int k = 0; k < 24; k += 8) off = std::max(off, std::abs(int((got >> k) & 0xFF) - int((want >> k) & 0xFF)));
        if (plain && off > tolerance) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(DeviceContextOutput, NoContextDrawsNothing) {
  TPDFDocument doc;
  TMemoryStream in(PagePDF("0 0 1 rg 0 0 200 100 re f"));
  ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
  TPDFRenderer r;
  TRenderOptions options;
  options.Page = doc.PageTree->GetPageDictionary(1);
  TDeviceContextDevice device(nullptr, 0, 0, false);
  r.RenderPage(device, options);
  EXPECT_EQ(r.ErrorText(), "");
}

}  // namespace
