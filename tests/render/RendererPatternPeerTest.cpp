// SPDX-License-Identifier: Apache-2.0
// Shadings and patterns on whole pages, compared with pdftoppm and mutool
// draw at 72 and 150 dpi: shading types 1 to 7 painted by sh and as fill
// patterns, many-stop shadings under soft masks, and tiling patterns, coloured
// and uncoloured, also inside a form.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

// A 200 x 150 page whose resources are given; extra objects follow the
// content as objects 5, 6, ...
std::string PatternPage(const std::string& content, const std::string& resources,
                        const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources " + resources + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
  objs.insert(objs.end(), extra.begin(), extra.end());
  return AssembleTestPDF(objs);
}

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

const char* kRedBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

struct Scene {
  const char* name;
  std::string content;
  std::string resources;
  std::vector<std::string> extra{};
};

// An RGB ramp of 4,096 samples with a ripple on every sample, as ASCII hex:
// a function whose shading needs all of them.
std::string ManyStopFunction() {
  std::string hex;
  const char* digits = "0123456789ABCDEF";
  for (int i = 0; i < 4096; ++i) {
    const int ripple = (i * 37) % 9;
    const int rgb[3] = {(i * 255 / 4095) ^ ripple, (255 - i * 255 / 4095) ^ ripple, (i / 16) % 256};
    for (int c : rgb) hex += {digits[c >> 4], digits[c & 15]};
  }
  return Stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [4096] /BitsPerSample 8 "
                "/Filter /ASCIIHexDecode",
                hex + ">");
}

// Many-stop axial shadings, each under a luminosity soft mask whose group box
// is +-32,768 (white, with a grey band that lets 40% through), two forms deep:
// one painted by sh in a clip, one as a pattern colour.
Scene MaskedManyStopShadings() {
  const std::string axial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Extend [true true] /Function 5 0 R ";
  const std::string mask = Stream(
      "/Type /XObject /Subtype /Form /BBox [-32768 -32768 32768 32768] /Group << /S /Transparency /CS /DeviceGray >> "
      "/Resources << >>",
      "1 g -32768 -32768 65536 65536 re f 0.4 g 0 30 200 20 re f");
  const std::string inner = Stream(
      "/Type /XObject /Subtype /Form /BBox [0 0 200 150] /Resources << /Shading << /Sh0 " + axial +
          "/Coords [20 0 180 40] >> >> /Pattern << /P0 << /PatternType 2 /Shading " + axial +
          "/Coords [20 80 180 130] >> >> >> /ExtGState << /GS0 << /SMask << /S /Luminosity /G 6 0 R >> >> "
          "/GS1 << /SMask << /S /Luminosity /G 7 0 R >> >> >> >>",
      "q /GS0 gs 10 10 180 60 re W n /Sh0 sh Q q /GS1 gs /Pattern cs /P0 scn 10 80 180 60 re f Q");
  const std::string secondMask = Stream(
      "/Type /XObject /Subtype /Form /BBox [-32768 -32768 32768 32768] /Group << /S /Transparency /CS /DeviceGray >> "
      "/Resources << >>",
      "1 g -32768 -32768 65536 65536 re f 0.4 g 0 100 200 20 re f");
  const std::string outer = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 150] /Resources << /XObject << /In 8 0 R >> >>",
                                   "/In Do");
  return {"many-stop shadings under soft masks in nested forms", "/Out Do", "<< /XObject << /Out 9 0 R >> >>",
          {ManyStopFunction(), mask, secondMask, inner, outer}};
}

std::vector<Scene> Scenes() {
  // Mesh data in ASCII hex; coordinates 0..255 stand for the whole page.
  const std::string meshDecode = "/Decode [0 200 0 150 0 1 0 1 0 1]";
  const std::string mesh4 = Stream(
      "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " +
          meshDecode + " /Filter /ASCIIHexDecode",
      "00 14 14 FF 00 00  00 E0 20 00 FF 00  00 70 E8 00 00 FF  01 F0 F0 FF FF 00 >");
  const std::string mesh5 = Stream(
      "/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 3 " +
          meshDecode + " /Filter /ASCIIHexDecode",
      "10 10 FF 00 00  80 18 00 FF 00  F0 10 00 00 FF "
      "18 80 FF FF 00  80 70 FF FF FF  E8 80 00 FF FF "
      "10 F0 80 00 80  80 E0 00 00 00  F0 F0 FF 80 00 >");
  const std::string coons =
      "00 28 14 1E 3C 32 64 28 82 5A 8C 8C 78 BE 82 C8 64 B4 3C BE 14 8C 1E 5A 0A "
      "FF 00 00 00 FF 00 00 00 FF FF FF 00";
  const std::string mesh6 = Stream(
      "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " +
          meshDecode + " /Filter /ASCIIHexDecode",
      coons + " >");
  const std::string mesh7 = Stream(
      "/ShadingType 7 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 " +
          meshDecode + " /Filter /ASCIIHexDecode",
      "00 28 14 1E 3C 32 64 28 82 5A 8C 8C 78 BE 82 C8 64 B4 3C BE 14 8C 1E 5A 0A "
      "5A 3C 5A 64 8C 64 8C 3C FF 00 00 00 FF 00 00 00 FF FF FF 00 >");
  // A parametric mesh: one value per vertex through a function.
  const std::string mesh4t = Stream(
      "/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [0 200 0 150 0 1] /Function " + std::string(kRedBlue) + " /Filter /ASCIIHexDecode",
      "00 14 14 00  00 E0 20 80  00 70 E8 FF >");
  const std::string tile = Stream(
      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 /Resources << >>",
      "1 0 0 rg 0 0 12 12 re f 0 0 1 rg 12 12 12 12 re f");
  return {
      {"axial extend", "/Sh0 sh",
       "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 20 160 100] /Function " +
           std::string(kRedBlue) + " /Extend [true true] >> >> >>"},
      // A family without parameters may stand alone in an array.
      {"axial colour space in a one-element array", "/Sh0 sh",
       "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace [/DeviceGray] /Coords [40 0 160 0] /Extend [true true] "
       "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1] /C1 [0.9] /N 1 >> >> >> >>"},
      MaskedManyStopShadings(),
      {"axial no extend gray domain", "0 1 0 rg 0 0 200 150 re f /Sh0 sh",
       "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [40 0 160 0] /Domain [0.2 0.8] "
       "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>"},
      {"axial function array cmyk", "/Sh0 sh",
       "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 200 150] /Extend [true true] "
       "/Function [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> "
       "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.5] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >>] >> >> >>"},
      {"radial extend", "/Sh0 sh",
       "<< /Shading << /Sh0 << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [80 70 5 110 80 60] /Function " +
           std::string(kRedBlue) + " /Extend [true true] >> >> >>"},
      {"radial separation", "0.9 g 0 0 200 150 re f /Sh0 sh",
       "<< /Shading << /Sh0 << /ShadingType 3 /ColorSpace [/Separation /Spot /DeviceCMYK "
       "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>] /Coords [100 75 0 100 75 60] "
       "/Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >> >>"},
      {"function based", "/Sh0 sh",
       "<< /Shading << /Sh0 5 0 R >> >>",
       {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [160 0 0 110 20 20] /Function 6 0 R >>",
        Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 2 copy mul 3 1 roll }")}},
      {"triangles", "/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>", {mesh4}},
      {"triangles parametric", "/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>", {mesh4t}},
      {"lattice", "/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>", {mesh5}},
      {"coons", "/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>", {mesh6}},
      {"tensor", "/Sh0 sh", "<< /Shading << /Sh0 5 0 R >> >>", {mesh7}},
      {"radial pattern with background and bbox", "/Pattern cs /P0 scn 10 10 180 130 re f",
       "<< /Pattern << /P0 << /PatternType 2 /Matrix [1 0 0 1 20 10] /Shading << /ShadingType 3 "
       "/ColorSpace /DeviceRGB /Background [0 1 0] /BBox [0 0 150 120] /Coords [80 60 0 80 60 40] /Function " +
           std::string(kRedBlue) + " >> >> >> >>"},
      {"mesh pattern rotated", "/Pattern cs /P0 scn 20 20 160 110 re f",
       "<< /Pattern << /P0 << /PatternType 2 /Matrix [0.7 0.3 -0.3 0.7 60 0] /Shading 5 0 R >> >> >>", {mesh6}},
      {"f after sh", "0 0 1 rg /Sh0 sh 20 20 60 40 re f",
       "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function " +
           std::string(kRedBlue) + " /Extend [true true] >> >> >>"},
      {"sh and tiles with fill alpha", "0 0.6 0 rg 0 0 200 150 re f /GS0 gs /Sh0 sh /Pattern cs /P0 scn 20 20 80 80 re f",
       "<< /ExtGState << /GS0 << /ca 0.5 >> >> /Pattern << /P0 5 0 R >> /Shading << /Sh0 << /ShadingType 3 "
       "/ColorSpace /DeviceRGB /Coords [100 75 0 100 75 70] /Function " + std::string(kRedBlue) + " >> >> >>", {tile}},
      {"sh in a clip", "q 30 30 m 170 30 l 100 140 l h W n /Sh0 sh Q",
       "<< /Shading << /Sh0 << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [100 75 0 100 75 80] /Function " +
           std::string(kRedBlue) + " >> >> >>"},
      {"tiling", "/Pattern cs /P0 scn 10 10 180 130 re f", "<< /Pattern << /P0 5 0 R >> >>", {tile}},
      {"tiling gaps over a fill", "0 1 0 rg 0 0 200 150 re f /Pattern cs /P0 scn 10 10 180 130 re f",
       "<< /Pattern << /P0 5 0 R >> >>",
       {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 36 /YStep 30 /Resources << >>",
               "1 0 0 rg 0 0 20 20 re f")}},
      {"tiling step below box", "/Pattern cs /P0 scn 10 10 180 130 re f", "<< /Pattern << /P0 5 0 R >> >>",
       {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 36 36] /XStep 24 /YStep 24 /Resources << >>",
               "1 0 0 rg 0 0 12 12 re f 0 0 1 rg 12 24 12 12 re f")}},
      {"tiling rotated", "/Pattern cs /P0 scn 10 10 180 130 re f", "<< /Pattern << /P0 5 0 R >> >>",
       {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 48 48] /XStep 48 /YStep 48 "
               "/Matrix [0.866 0.5 -0.5 0.866 0 0] /Resources << >>",
               "0 0.5 0 rg 8 8 24 24 re f")}},
      {"tiling uncoloured", "/CS0 cs 1 0 0 /P0 scn 10 10 90 130 re f 0 0 1 /P0 scn 100 10 90 130 re f",
       "<< /ColorSpace << /CS0 [/Pattern /DeviceRGB] >> /Pattern << /P0 5 0 R >> >>",
       {Stream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 /Resources << >>",
               "0 1 0 rg 4 4 16 16 re f")}},
      {"tiling under a scaled ctm", "2 0 0 2 0 0 cm /Pattern cs /P0 scn 5 5 90 65 re f",
       "<< /Pattern << /P0 5 0 R >> >>", {tile}},
      // Strokes in a pattern colour stroke with the pattern, and a stencil in a
      // pattern colour is filled with it.
      {"stroke in shading and tiling patterns",
       "/Pattern CS /P0 SCN 16 w 10 110 m 190 110 l S /P1 SCN 12 w 20 20 m 100 80 l 180 20 l S",
       "<< /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
       "/Coords [0 0 200 0] /Function " + std::string(kRedBlue) + " >> >> /P1 5 0 R >> >>", {tile}},
      {"stencil in a shading pattern", "/Pattern cs /P0 scn q 160 0 0 120 20 15 cm /Im0 Do Q",
       "<< /XObject << /Im0 5 0 R >> /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 "
       "/ColorSpace /DeviceRGB /Coords [20 0 180 0] /Function " + std::string(kRedBlue) + " >> >> >> >>",
       {Stream("/Type /XObject /Subtype /Image /Width 16 /Height 6 /ImageMask true",
               std::string("\x0F\xF0\x0F\xF0\x0F\xF0\xF0\x0F\xF0\x0F\xF0\x0F", 12))}},
      // A form's patterns tile from the form's own space: the cm before Do and
      // the form's Matrix both move the cells.
      {"tiling inside a form", "q 1 0 0 1 13 7 cm /Fx Do Q", "<< /XObject << /Fx 6 0 R >> >>",
       {tile, Stream("/Type /XObject /Subtype /Form /BBox [0 0 170 130] /Matrix [0.9 0.2 -0.2 0.9 20 0] "
                     "/Resources << /Pattern << /P0 5 0 R >> >>",
                     "/Pattern cs /P0 scn 0 0 160 120 re f")}},
  };
}

// Each run writes its scenes into a folder of its own, so runs from several
// build trees at once never read each other's files. The folder stays when a
// scene does not match, with the pictures to look at.
const std::string& ScratchDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/velomira-pattern-XXXXXX";
    return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
  }();
  return dir;
}

std::string SceneFile(const Scene& s, const std::string& pdf) {
  std::string name = ScratchDir() + "/" + s.name;
  for (char& c : name)
    if (c == ' ') c = '-';
  FILE* f = std::fopen((name + ".pdf").c_str(), "wb");
  if (f) {
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
  }
  return name;
}

TEST(RendererPatternPeer, ShadingsAndPatternsMatchAPeer) {
  for (const Scene& s : Scenes()) {
    const std::string pdf = PatternPage(s.content, s.resources, s.extra);
    const std::string path = SceneFile(s, pdf);
    bool matched = true;
    for (int dpi : {72, 150}) {
      TRGBImage poppler, mupdf, ours;
      if (!RenderPDFBytesWithPdftoppm(pdf, dpi, poppler)) GTEST_SKIP() << "pdftoppm is not available";
      std::string error;
      ASSERT_TRUE(RenderPageThroughApi(pdf, dpi, ours, error)) << s.name;
      EXPECT_EQ(error, "") << s.name;
      double best = ImageAgreement(ours, poppler);
      if (best < kMatchShare && RenderWithMutool(path + ".pdf", dpi, mupdf))
        best = std::max(best, ImageAgreement(ours, mupdf));
      EXPECT_GE(best, kMatchShare) << s.name << " at " << dpi << " dpi";
      if (best < kMatchShare) {
        matched = false;
        SavePPM(ours, path + "-" + std::to_string(dpi) + "-ours.ppm");
        SavePPM(poppler, path + "-" + std::to_string(dpi) + "-pdftoppm.ppm");
      }
    }
    if (matched) std::remove((path + ".pdf").c_str());
  }
  rmdir(ScratchDir().c_str());  // only when empty: every scene matched
}

// A cell whose box is millions of units that the pattern matrix makes 24
// points wide draws as the same cell written in points. (The peers differ
// here: pdftoppm moves such cells by a pixel and mutool draws one cell.)
TEST(RendererPatternPeer, CellInTinyUnitsDrawsLikeTheSameCellInPoints) {
  auto page = [](const std::string& unit, const std::string& half, const std::string& matrix) {
    return PatternPage("/Pattern cs /P0 scn 5 5 190 140 re f", "<< /Pattern << /P0 5 0 R >> >>",
                       {Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + unit + " " + unit +
                                   "] /XStep " + unit + " /YStep " + unit + " /Matrix [" + matrix +
                                   "] /Resources << >>",
                               "1 0 0 rg 0 0 " + half + " " + half + " re f 0 0 1 rg " + half + " " + half +
                                   " " + half + " " + half + " re f")});
  };
  const std::string points = page("24", "12", "1 0 0 1 3 2");
  const std::string tiny = page("2400000", "1200000", "0.00001 0 0 0.00001 3 2");
  for (int dpi : {72, 150}) {
    TRGBImage a, b;
    std::string error;
    ASSERT_TRUE(RenderPageThroughApi(points, dpi, a, error));
    ASSERT_TRUE(RenderPageThroughApi(tiny, dpi, b, error));
    EXPECT_GE(ImageAgreement(b, a), kMatchShare) << dpi << " dpi";
  }
}

}  // namespace

// A page keeps a bounded amount of drawn cells: twenty patterns of 2000 x
// 2000 units take more, so the first one's cell is let go while the others
// draw, and using it again at the end draws it again. The cells meet at
// y = 75, so that every fill meets two of them and needs the drawn cell.
TEST(RendererPatternPeer, CellsLetGoForTheBudgetAreDrawnAgain) {
  const int kPatterns = 20;
  std::string resources = "<< /Pattern << ";
  std::vector<std::string> extra;
  for (int k = 0; k < kPatterns; ++k) {
    resources += "/P" + std::to_string(k) + " " + std::to_string(5 + k) + " 0 R ";
    extra.push_back(Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2000 2000] /XStep 2000 "
                           "/YStep 2000 /Matrix [1 0 0 1 0 -1925] /Resources << >>",
                           std::string(k == 0 ? "1 0 0" : "0 1 0") + " rg 0 0 2000 2000 re f"));
  }
  resources += ">> >>";
  std::string content = "/Pattern cs /P0 scn 0 0 50 150 re f";
  for (int k = 1; k < kPatterns; ++k) content += " /P" + std::to_string(k) + " scn 50 0 100 150 re f";
  content += " /P0 scn 150 0 50 150 re f";
  TRGBImage page;
  std::string error;
  ASSERT_TRUE(RenderPageThroughApi(PatternPage(content, resources, extra), 72, page, error));
  struct {
    int x;
    uint8_t r, g;
  } const expected[] = {{25, 255, 0}, {100, 0, 255}, {175, 255, 0}};
  for (const auto& e : expected) {
    const uint8_t* px = page.At(e.x, 40);
    EXPECT_EQ(px[0], e.r) << "x " << e.x;
    EXPECT_EQ(px[1], e.g) << "x " << e.x;
    EXPECT_EQ(px[2], 0) << "x " << e.x;
  }
}
