// SPDX-License-Identifier: Apache-2.0
// The cairo back end with Debian's libcairo loaded at run time: which
// libraries are refused, pages next to pdftoppm, strokes with their caps and
// dashes, blend modes, the white page, and groups on pages larger than a
// fixed layer, shadings filling their clip, pictures through the painter.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/TextConversion.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Stream.h"
#include "render/CairoBinding.h"
#include "render/Painter.h"
#include "render/Renderer.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// Where the system's cairo is, as the loader's cache lists it; empty when
// it lists none.
std::string SystemCairo() {
  std::string path;
  if (std::FILE* p = popen("ldconfig -p", "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
      const std::string s = line;
      const size_t arrow = s.find("=> ");
      if (s.find("libcairo.so.2 (") != std::string::npos && arrow != std::string::npos && path.empty())
        path = s.substr(arrow + 3, s.find_last_not_of("\r\n") - arrow - 2);
    }
    pclose(p);
  }
  return path;
}

std::string PagePDF(const std::string& content, const std::string& box = "0 0 200 150",
                    const std::string& resources = "", const std::vector<std::string>& extras = {}) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 4 0 R /Resources << " + resources +
          " >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objs.insert(objs.end(), extras.begin(), extras.end());
  return AssembleTestPDF(objs);
}

struct TRendered {
  bool Loaded = false;
  TRGBImage Image;
};

// Page 1 at dpi onto a bitmap with the device that device makes of it.
TRendered RenderOnBitmap(const std::string& pdf, double dpi,
                         const std::function<std::unique_ptr<TOutputDevice>(TBitmap&)>& device) {
  TRendered out;
  TPDFDocument doc;
  TMemoryStream in(pdf);
  if (doc.LoadFromStream(in, u"") != 0) return out;
  TPDFRenderer r;
  TRenderOptions options;
  options.Page = doc.PageTree->GetPageDictionary(1);
  options.DPI = dpi;
  TBitmap bitmap;
  r.RenderPage(*device(bitmap), options);
  out.Loaded = true;
  out.Image = RGBImageFromBitmap(bitmap);
  return out;
}

// Page 1 through cairo loaded from library.
TRendered Render(const std::string& pdf, const std::string& library, double dpi = 72, bool paintWhite = true) {
  return RenderOnBitmap(pdf, dpi, [&](TBitmap& bitmap) -> std::unique_ptr<TOutputDevice> {
    return std::make_unique<TCairoBitmapDevice>(bitmap, UTF8ToWide(library), paintWhite);
  });
}

// Page 1 through the painter's own back end.
TRendered RenderBitmap(const std::string& pdf) {
  return RenderOnBitmap(pdf, 72, [](TBitmap& bitmap) -> std::unique_ptr<TOutputDevice> {
    return std::make_unique<TBitmapDevice>(bitmap);
  });
}

uint32_t PixelAt(const TRGBImage& image, int x, int y) {
  const uint8_t* p = image.At(x, y);
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Page 1 through cairo agrees with the bitmap path and with pdftoppm.
void ExpectAsTheBitmapPathAndPdftoppm(const std::string& pdf, const std::string& cairo, const std::string& what) {
  const TRendered ours = Render(pdf, cairo);
  const TRendered bitmap = RenderBitmap(pdf);
  TRGBImage peer;
  ASSERT_TRUE(ours.Loaded) << what;
  ASSERT_TRUE(RenderPDFBytesWithPdftoppm(pdf, 72, peer)) << what;
  EXPECT_GE(ImageAgreement(ours.Image, peer), kMatchShare) << what;
  EXPECT_GE(ImageAgreement(ours.Image, bitmap.Image), kMatchShare) << what;
}

class CairoBackEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    Cairo = SystemCairo();
    if (Cairo.empty()) GTEST_SKIP() << "no libcairo.so.2 in the loader's cache";
  }
  std::string Cairo;
};

TEST_F(CairoBackEnd, LibrariesThatAreRefused) {
  const std::string stubs = std::string(VELOMIRA_BINARY_DIR) + "/testlib/";
  struct Case {
    std::string path;
    bool loads;
  } cases[] = {
      {Cairo, true},
      {"", false},
      {"libcairo.so.2", false},                   // a bare name goes through the search folders
      {"./libcairo.so.2", false},                 // so does a relative one
      {"/nonexistent/libcairo.so.2", false},
      {stubs + "libcairo_stub_missing.so", false},  // lacks one name
      {stubs + "libcairo_stub_old.so", false},      // 1.8
  };
  for (const Case& c : cases) {
    TCairoDLL dll;
    EXPECT_EQ(dll.LoadLibrary(c.path), c.loads) << c.path;
    EXPECT_EQ(dll.cairo_fill != nullptr, c.loads) << c.path;
    // A refused library leaves the bitmap untouched: the size is
    // set and the page whitened before the back end starts, nothing more.
    const TRendered r = Render(PagePDF("1 0 0 rg 0 0 200 150 re f"), c.path);
    ASSERT_TRUE(r.Loaded);
    EXPECT_EQ(PixelAt(r.Image, 100, 75), c.loads ? 0xFF0000u : 0xFFFFFFu) << c.path;
  }
}

TEST_F(CairoBackEnd, BlendTable) {
  for (auto [code, op] : {std::pair{0, 2}, {1, 14}, {2, 15}, {12, 25}, {15, 28}, {16, 2}, {-1, 2}})
    EXPECT_EQ(TCairoDLL::BlendModeToOperator(code), op) << code;
}

TEST_F(CairoBackEnd, PagesMatchPdftoppm) {
  const char* pages[] = {
      // Nonzero and even-odd fills, alpha.
      "1 0 0 rg 100 140 m 130 20 l 20 100 l 180 100 l 70 20 l f "
      "0 0 1 rg 10 10 m 60 10 l 60 60 l 10 60 l h 20 20 m 20 50 l 50 50 l 50 20 l h f* "
      "/A gs 0 1 0 rg 120 10 70 50 re f",
      // Round caps, dashes, bevel joins, miter limit.
      "0 0 0.6 RG 8 w 1 J [12 10] 3 d 20 130 m 180 130 l S "
      "2 J [] 0 d 2 j 20 100 m 60 60 l 100 100 l S 0 j 1 M 120 100 m 150 60 l 180 100 l S "
      "0 J 0 w [4 4] 0 d 10 20 m 190 20 l S",
      // Clip, curves, a multiplied overlap.
      "q 30 30 140 90 re W n 0.2 0.4 0.8 rg 20 75 m 20 150 180 150 180 75 c 180 0 20 0 20 75 c f Q "
      "1 1 0 rg 10 10 60 40 re f /M gs 0 1 1 rg 40 20 60 40 re f",
  };
  const std::string resources = "/ExtGState << /A << /ca 0.5 >> /M << /BM /Multiply >> >>";
  for (const char* content : pages) {
    const std::string pdf = PagePDF(content, "0 0 200 150", resources);
    for (int dpi : {72, 150}) {
      const TRendered ours = Render(pdf, Cairo, dpi);
      TRGBImage peer;
      ASSERT_TRUE(ours.Loaded);
      ASSERT_TRUE(RenderPDFBytesWithPdftoppm(pdf, dpi, peer));
      EXPECT_GE(ImageAgreement(ours.Image, peer), kMatchShare) << content << " at " << dpi;
    }
  }
}

TEST_F(CairoBackEnd, MultiplyDarkensAndStrokesDoNotKeepIt) {
  const std::string resources = "/ExtGState << /M << /BM /Multiply >> /N << /BM /Normal >> >>";
  const TRendered r = Render(PagePDF("1 1 0 rg 0 0 100 150 re f /M gs 0 1 1 rg 50 0 100 150 re f "
                                     "/N gs 0 0 1 RG 20 w 0 20 m 200 20 l S",
                                     "0 0 200 150", resources),
                             Cairo);
  EXPECT_EQ(PixelAt(r.Image, 25, 75), 0xFFFF00u);
  EXPECT_EQ(PixelAt(r.Image, 75, 75), 0x00FF00u);  // yellow times cyan
  EXPECT_EQ(PixelAt(r.Image, 125, 75), 0x00FFFFu);
  EXPECT_EQ(PixelAt(r.Image, 75, 130), 0x0000FFu);  // the stroke over both is plain blue
}

TEST_F(CairoBackEnd, PaintWhiteOrKeepTheContextsPixels) {
  for (bool white : {true, false}) {
    TPDFDocument doc;
    TMemoryStream in(PagePDF("0 0 1 rg 0 0 50 50 re f"));
    ASSERT_EQ(doc.LoadFromStream(in, u""), 0);
    TBitmap bitmap(200, 150);
    bitmap.Fill(0x0000FF);  // red
    {
      TDeviceContext dc(bitmap);
      TPDFRenderer r;
      TRenderOptions options;
      options.Page = doc.PageTree->GetPageDictionary(1);
      TCairoDeviceContextDevice device(&dc, UTF8ToWide(Cairo), white);
      r.RenderPage(device, options);
    }
    EXPECT_EQ(bitmap.GetPixel(25, 125), 0xFF0000u) << white;  // the blue square
    EXPECT_EQ(bitmap.GetPixel(150, 50), white ? 0xFFFFFFu : 0x0000FFu) << white;
  }
}

TEST_F(CairoBackEnd, GroupsCoverPagesLargerThanAFixedLayer) {
  // An isolated group drawn near the far corner of a 1600 x 1400 pixel page.
  const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 1600 1400] "
                           "/Group << /S /Transparency /I true >> /Length 26 >>\nstream\n"
                           "0 0 1 rg 1500 0 80 80 re f\nendstream";
  const TRendered r =
      Render(PagePDF("/F Do", "0 0 1600 1400", "/XObject << /F 5 0 R >>", {form}), Cairo);
  EXPECT_EQ(PixelAt(r.Image, 1540, 1360), 0x0000FFu);
}

// sh fills the clip's extent: axial, radial and function-based shadings,
// and a radial shading as a pattern fill, each cut to its clip.
TEST_F(CairoBackEnd, ShadingsFillTheirClipAsPdftoppmDraws) {
  const std::string redBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
  const std::string resources =
      "/Shading << /Ax << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 180 0] /Function " + redBlue +
      " /Extend [true true] >> /Rad << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 75 5 100 75 70] "
      "/Function " + redBlue + " /Extend [true false] >> /Fn << /ShadingType 1 /ColorSpace /DeviceRGB "
      "/Domain [0 200 0 150] /Function 5 0 R >> >> /Pattern << /P << /PatternType 2 /Shading << "
      "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 40] /Function " + redBlue + " >> >> >>";
  const std::string program = "{ 150 div exch 200 div exch 0.5 }";
  const std::string function = "<< /FunctionType 4 /Domain [0 200 0 150] /Range [0 1 0 1 0 1] /Length " +
                               std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream";
  const char* pages[] = {
      "q 20 20 160 110 re W n /Ax sh Q",
      "q 0 0 200 150 re W n /Rad sh Q",
      "q 10 10 100 60 re W n /Fn sh Q 0 0 1 rg 150 100 30 30 re f",
      "/Pattern cs /P scn 10 10 80 80 re f",
  };
  for (const char* content : pages) {
    const std::string pdf = PagePDF(content, "0 0 200 150", resources, {function});
    const TRendered ours = Render(pdf, Cairo);
    TRGBImage peer;
    ASSERT_TRUE(ours.Loaded);
    ASSERT_TRUE(RenderPDFBytesWithPdftoppm(pdf, 72, peer));
    EXPECT_GE(ImageAgreement(ours.Image, peer), kMatchShare) << content;
  }
  // Outside its clip the page stays white.
  const TRendered clipped =
      Render(PagePDF("q 20 20 160 110 re W n /Ax sh Q", "0 0 200 150", resources, {function}), Cairo);
  EXPECT_EQ(PixelAt(clipped.Image, 5, 5), 0xFFFFFFu);
  EXPECT_NE(PixelAt(clipped.Image, 100, 75), 0xFFFFFFu);
}

// Pictures that reach cairo as an encoded file or as a decoder's raster
// through a canvas (a Type 3 glyph's inline image) are drawn through the
// three points.
TEST_F(CairoBackEnd, EncodedPicturesAndCanvasRasters) {
  TBitmap red(4, 4);
  red.Fill(0x0000FF);
  TMemoryStream bmp;
  ASSERT_TRUE(red.SaveToStream(bmp));
  TBitmap raster(2, 2, TPixelFormat::pf32bit);  // premultiplied: half-transparent blue
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = raster.ScanLine(y) + 4 * x;
      p[0] = 128, p[1] = 0, p[2] = 0, p[3] = 128;
    }
  TBitmap target(40, 40);
  {
    TPagePainter painter;
    painter.Start(TCairoBitmapStart{target, UTF8ToWide(Cairo), true});
    ASSERT_EQ(painter.GetBackendMode(), kPainterCairo);
    painter.DrawImage(bmp, 5, 5, 15, 5, 5, 15);
    painter.DrawImageWithMatrix(&raster, 20, 20, 30, 20, 20, 30);
    painter.FinishCairo();
  }
  EXPECT_EQ(target.GetPixel(10, 10), 0x0000FFu);  // red (0x00BBGGRR)
  EXPECT_EQ(target.GetPixel(2, 2), 0xFFFFFFu);
  const uint32_t half = target.GetPixel(25, 25);
  EXPECT_NEAR(int((half >> 16) & 0xFF), 255, 1);  // blue stays full
  EXPECT_NEAR(int(half & 0xFF), 127, 2);          // red halved: blue at half alpha over white
  EXPECT_EQ(target.GetPixel(35, 35), 0xFFFFFFu);
}

}  // namespace

namespace {

// Tiling patterns fill with their cells, coloured and uncoloured, next to
// the bitmap path and pdftoppm.
TEST_F(CairoBackEnd, TilingPatternsFillWithTheirCells) {
  const std::string cell = "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f";
  const std::string uncoloured = "0 0 10 10 re f";
  const std::string resources = "/Pattern << /P 5 0 R /U 6 0 R >>";
  const std::vector<std::string> extras = {
      "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >> "
      "/Length " + std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream",
      "<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Resources << >> "
      "/Length " + std::to_string(uncoloured.size()) + " >>\nstream\n" + uncoloured + "\nendstream"};
  const char* pages[] = {
      "/Pattern cs /P scn 10 10 120 100 re f",
      "0 1 0 rg 0 0 200 150 re f [/Pattern /DeviceRGB] cs 1 0 1 /U scn 20 20 100 80 re f",
      "/Pattern CS /P SCN 12 w 30 30 m 170 120 l S",
  };
  for (const char* content : pages)
    ExpectAsTheBitmapPathAndPdftoppm(PagePDF(content, "0 0 200 150", resources, extras), Cairo, content);
}

// A raster drawn with a colour key leaves out the keyed pixels.
TEST_F(CairoBackEnd, ColourKeysLeaveOutTheirPixels) {
  // The left half red, inside the key; the right half blue, outside it.
  TBitmap raster(20, 10, TPixelFormat::pf32bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = raster.ScanLine(y) + 4 * x;
      p[0] = x < 10 ? 0 : 255, p[1] = 0, p[2] = x < 10 ? 250 : 0, p[3] = 255;
    }
  TBitmap target(40, 20);
  {
    TPagePainter painter;
    painter.Start(TCairoBitmapStart{target, UTF8ToWide(Cairo), true});
    ASSERT_EQ(painter.GetBackendMode(), kPainterCairo);
    std::unique_ptr<TRasterHandle> none;
    painter.DrawRaster(raster, none, 0, 0, 40, 0, 0, 20, true, 0xC80000, 0xFF3C3C);
    painter.FinishCairo();
  }
  EXPECT_EQ(target.GetPixel(10, 10), 0xFFFFFFu);  // left out: the white page
  EXPECT_EQ(target.GetPixel(30, 10), 0xFF0000u);  // blue (0x00BBGGRR)
  // The raster itself keeps its pixels.
  EXPECT_EQ(raster.ScanLine(0)[2], 250);
}

}  // namespace

namespace {

// Transparency and pictures as the bitmap path and pdftoppm draw them: a
// luminosity soft mask over its backdrop colour, a shading at half opacity,
// a group's opacity taken once by the whole group, a stencil filled with a
// tiling pattern, a small picture enlarged with square pixels, and in a
// knockout group a shape under a soft mask of one half over an earlier one,
// which shows half of the earlier shape through it (not half of the page);
// knockout groups nested.
TEST_F(CairoBackEnd, TransparencyAndPicturesAsTheBitmapPathDraws) {
  const std::string maskGroup = "1 g 0 0 100 150 re f";
  const std::string groupForm = "/Opaque gs 1 0 0 rg 20 20 100 80 re f 0 0 1 rg 60 50 100 80 re f";
  const std::string cell = "0 0 1 rg 0 0 10 10 re f";
  const std::string knockoutForm = "1 0 0 rg 20 30 100 80 re f /HalfMask gs 0 0 1 rg 70 30 100 80 re f";
  const std::string halfMaskGroup = "0.5 g 0 0 200 150 re f";
  // Knockout groups nested: the half transparent fills show the page and
  // nothing of their group's drawings they overlap, also after the inner group.
  const std::string outerKnockoutForm =
      "1 0 0 rg 10 10 80 60 re f q /H gs 0 0.6 0 rg 50 30 80 60 re f Q /Inner Do /H gs 0 0 1 rg 90 50 70 70 re f";
  const std::string innerKnockoutForm = "1 1 0 rg 140 2 55 43 re f /H gs 0 0 0 rg 155 10 25 25 re f";
  const std::string resources =
      "/ExtGState << /Masked << /SMask << /Type /Mask /S /Luminosity /BC [0] /G 5 0 R >> >> "
      "/Half << /ca 0.5 /CA 0.5 >> >> "
      "/Shading << /Ax << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> "
      "/XObject << /G 6 0 R /Stencil 8 0 R /Small 9 0 R /Knockout 10 0 R /Nested 12 0 R >> /Pattern << /P 7 0 R >>";
  const std::vector<std::string> extras = {
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 150] /Group << /S /Transparency /CS /DeviceGray >> "
      "/Length " + std::to_string(maskGroup.size()) + " >>\nstream\n" + maskGroup + "\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 150] /Group << /S /Transparency >> "
      "/Resources << /ExtGState << /Opaque << /ca 1 /CA 1 >> >> >> "
      "/Length " + std::to_string(groupForm.size()) + " >>\nstream\n" + groupForm + "\nendstream",
      "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Resources << >> "
      "/Length " + std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream",
      // An 8 x 8 stencil: a cross of painted samples (0 paints).
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /Filter /ASCIIHexDecode "
      "/Length 17 >>\nstream\nE7E7E70000E7E7E7>\nendstream",
      // Red, blue; green, yellow.
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode /Length 25 >>\nstream\nFF00000000FF00FF00FFFF00>\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 150] /Group << /S /Transparency /I true /K true >> "
      "/Resources << /ExtGState << /HalfMask << /SMask << /Type /Mask /S /Luminosity /BC [0] /G 11 0 R >> >> >> >> "
      "/Length " + std::to_string(knockoutForm.size()) + " >>\nstream\n" + knockoutForm + "\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 150] /Group << /S /Transparency /CS /DeviceGray >> "
      "/Length " + std::to_string(halfMaskGroup.size()) + " >>\nstream\n" + halfMaskGroup + "\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 150] /Group << /S /Transparency /K true >> "
      "/Resources << /XObject << /Inner 13 0 R >> /ExtGState << /H << /ca 0.5 >> >> >> "
      "/Length " + std::to_string(outerKnockoutForm.size()) + " >>\nstream\n" + outerKnockoutForm + "\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 200 150] /Group << /S /Transparency /K true >> "
      "/Resources << /ExtGState << /H << /ca 0.5 >> >> >> "
      "/Length " + std::to_string(innerKnockoutForm.size()) + " >>\nstream\n" + innerKnockoutForm + "\nendstream"};
  const char* pages[] = {
      "/Masked gs 1 0 0 rg 20 20 160 110 re f",
      "/Half gs /Ax sh",
      "/Half gs /G Do",
      "/Pattern cs /P scn q 160 0 0 120 20 15 cm /Stencil Do Q",
      "q 160 0 0 120 20 15 cm /Small Do Q",
      "/Knockout Do",
  };
  for (const char* content : pages)
    ExpectAsTheBitmapPathAndPdftoppm(PagePDF(content, "0 0 200 150", resources, extras), Cairo, content);
  // pdftoppm knocks nothing out: the nested groups as mutool draws them.
  const std::string nested = PagePDF("/Nested Do", "0 0 200 150", resources, extras);
  const TRendered ours = Render(nested, Cairo), bitmap = RenderBitmap(nested);
  TRGBImage peer;
  ASSERT_TRUE(ours.Loaded);
  ASSERT_TRUE(RenderPDFBytesWithMutool(nested, 72, peer));
  EXPECT_GE(ImageAgreement(ours.Image, peer), kMatchShare);
  EXPECT_GE(ImageAgreement(ours.Image, bitmap.Image), kMatchShare);
}

}  // namespace
