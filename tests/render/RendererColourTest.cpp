// SPDX-License-Identifier: Apache-2.0
// Colours on rendered pages: small PDF files written here fill and stroke in
// every colour space (device, calibrated, Lab, ICC-based, Indexed over several
// bases, Separation and DeviceN with sampled, exponential and calculator tint
// transforms), with alpha from graphics-state dictionaries, inside q/Q and
// with damaged operands. Each case states the colour its formula gives; the
// page is rendered through the API object and the pixel read back.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "core/Objects.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/RecordingCanvas.h"
#include "render/Renderer.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

struct RGB8 {
  int R, G, B;
};

// A channel value 0..1 as the renderer stores it: clamped, x 255, rounded to
// the nearest integer with halves to even.
int Channel(double v) {
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  return int(std::nearbyint(v * 255));
}
RGB8 Rgb(double r, double g, double b) { return {Channel(r), Channel(g), Channel(b)}; }
RGB8 Gray(double v) { return Rgb(v, v, v); }

// CMYK to RGB with the polynomial the renderer uses by default, written out
// for the cases where it is short: one ink at a time.
RGB8 Cyan(double c) { return Rgb(1 - c, 1 - 0.3216 * c, 1 - 0.0627 * c); }
RGB8 Magenta(double m) { return Rgb(1 - 0.0745 * m, 1 - m, 1 - 0.451 * m); }
RGB8 Yellow(double y) { return Rgb(1, 1 - 0.051 * y, 1 - y); }
RGB8 Black(double k) { return Rgb(1 - 0.8627 * k, 1 - 0.8784 * k, 1 - 0.8745 * k); }

// CIE L*a*b* to sRGB as the colour-management library computes it: L*a*b* to XYZ
// under the space's white point, adapted to the profile connection space's D50
// (Bradford), then through the library's own sRGB profile; a* and b* are held to
// the space's range first. Neutrals of any white point come out neutral.
RGB8 Lab(double L, double a, double b, const double white[3], const double range[4]) {
  a = std::min(std::max(a, range[0]), range[1]);
  b = std::min(std::max(b, range[2]), range[3]);
  cmsCIEXYZ whiteXYZ{white[0], white[1], white[2]};
  cmsCIELab lab{L, a, b};
  cmsCIEXYZ xyz, adapted;
  cmsLab2XYZ(&whiteXYZ, &xyz, &lab);
  cmsAdaptToIlluminant(&adapted, &whiteXYZ, cmsD50_XYZ(), &xyz);
  cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(xyzProfile, TYPE_XYZ_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  double out[3] = {0, 0, 0};
  cmsDoTransform(t, &adapted, out, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(srgb);
  cmsCloseProfile(xyzProfile);
  return Rgb(out[0], out[1], out[2]);
}
const double kD65[3] = {0.9505, 1, 1.089};
const double kD50[3] = {0.9642, 1, 0.8249};
const double kWide[4] = {-100, 100, -100, 100};

// src over dst with the alpha as the painter passes it on (one byte).
RGB8 Over(RGB8 src, double alpha, RGB8 dst) {
  const double a = std::nearbyint(alpha * 255) / 255;
  auto mix = [a](int s, int d) { return int(std::nearbyint(s * a + d * (1 - a))); };
  return {mix(src.R, dst.R), mix(src.G, dst.G), mix(src.B, dst.B)};
}

// A real ICC profile, made by the colour-management library: sRGB, or gray
// with gamma 2.2.
std::string ProfileBytes(bool gray) {
  cmsHPROFILE profile;
  cmsToneCurve* curve = nullptr;
  if (gray) {
    curve = cmsBuildGamma(nullptr, 2.2);
    profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  } else {
    profile = cmsCreate_sRGBProfile();
  }
  cmsUInt32Number size = 0;
  std::string bytes;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  if (profile) cmsCloseProfile(profile);
  if (curve) cmsFreeToneCurve(curve);
  return bytes;
}

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Objects 5 onwards, shared by every page: named colour spaces, tint
// transforms, graphics states. Object numbers are fixed here.
std::vector<std::string> SharedObjects() {
  const std::string type4RGB = "{ dup 0.5 mul 1 2 index sub }";        // t -> t, t/2, 1-t
  const std::string type4Swap = "{ exch 0 0 }";                         // a b -> b a 0 0 (CMYK)
  const std::string type0 = std::string("\xFF\xFF\xFF\x00\x00\xFF", 6);  // white to blue
  return {
      /* 5 */ Stream("/N 3", ProfileBytes(false)),
      /* 6 */ Stream("/N 1", ProfileBytes(true)),
      /* 7 */ Stream("/N 4", "not a profile"),
      /* 8 */ Stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", type4RGB),
      /* 9 */ Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", type4Swap),
      /* 10 */ Stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8", type0),
      /* 11 */ Stream("/N 3 /Alternate /DeviceRGB", ProfileBytes(false)),
  };
}

const char* kResources =
    "<< /ColorSpace <<"
    " /CG [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]"
    " /CR [/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"
    " /LabD65 [/Lab << /WhitePoint [0.9505 1 1.089] >>]"
    " /LabD50 [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-50 50 -60 60] >>]"
    " /IccRGB [/ICCBased 5 0 R] /IccGray [/ICCBased 6 0 R] /IccCMYK [/ICCBased 7 0 R]"
    " /IccAlt [/ICCBased 11 0 R] /IccMissing [/ICCBased 99 0 R]"
    " /RGBName /DeviceRGB"
    " /IxRGB [/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]"
    " /IxCMYK [/Indexed /DeviceCMYK 1 <00000000 FF000000>]"
    " /IxGray [/Indexed /DeviceGray 2 <00 80 FF>]"
    " /IxCalGray [/Indexed [/CalGray << /WhitePoint [0.9505 1 1.089] >>] 1 <40 C0>]"
    " /IxIcc [/Indexed [/ICCBased 5 0 R] 1 <102030 405060>]"
    " /IxLab [/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] >>] 0 <80 80 40>]"
    " /IxSep [/Indexed [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0]"
    "    /C1 [0 1 0 0] /N 1 >>] 1 <00 66>]"
    " /IxDevN [/Indexed [/DeviceN [/A /B] /DeviceCMYK 9 0 R] 0 <00FF>]"
    " /SepCMYK [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0]"
    "    /N 1 >>]"
    " /SepRGB4 [/Separation /Tone /DeviceRGB 8 0 R]"
    " /SepRGB0 [/Separation /Blue /DeviceRGB 10 0 R]"
    " /SepGray [/Separation /Ink /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]"
    " /SepIcc [/Separation /Tone [/ICCBased 5 0 R] 8 0 R]"
    " /SepLab [/Separation /Tone /Lab << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [50 40 -20]"
    "    /N 1 >>]"
    " /DevN4 [/DeviceN [/A /B] /DeviceCMYK 9 0 R]"
    " /DevNGray [/DeviceN [/Ink] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]"
    " /DevNRGB [/DeviceN [/Tone] /DeviceRGB 8 0 R]"
    " /DevNSlash [/DeviceN [/A /B] /DeviceCMYK 9 0 R << /Subtype /NChannel >>]"
    " /Pat [/Pattern /DeviceRGB]"
    " /Bad 12 /Odd [/Unknown 1 2]"
    " >>"
    " /ExtGState <<"
    " /Half << /ca 0.5 /CA 0.5 >> /Quarter << /Type /ExtGState /CA 0.25 >>"
    " /Line << /LW 6 /LC 1 /LJ 1 /D [[8 4] 2] >>"
    " /Mul << /BM /Multiply >> /Typed << /Type /Pattern /ca 0.1 >> /BadAlpha << /ca /x /CA [1] >>"
    " /Hue << /BM /Hue >> /Sat << /BM /Saturation >> /Col << /BM /Color >> /Lum << /BM /Luminosity >>"
    " >> >>";

// A page of the given size (points) whose resources, inherited from the page
// tree, are the ones above.
std::string BuildPDF(const std::string& content, int width = 30, int height = 30) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources " + std::string(kResources) + " >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Contents 4 0 R >>",
      Stream("", content)};
  for (std::string& o : SharedObjects()) objs.push_back(std::move(o));
  return AssembleTestPDF(objs);
}

bool Render(const std::string& pdf, int dpi, TRGBImage& image, std::string& error) {
  return RenderPageThroughApi(pdf, dpi, image, error);
}

struct ColourCase {
  const char* name;
  std::string content;  // paints the middle of a 30 x 30 page
  RGB8 expected;
  int tolerance = 0;
};

// Fills cover the page; strokes are a 10-point line through the middle.
std::string Fill(const std::string& colour) { return colour + " 0 0 30 30 re f"; }
std::string Stroke(const std::string& colour) { return colour + " 10 w 0 15 m 30 15 l S"; }
std::string FillStroke(const std::string& fill, const std::string& stroke) {
  return fill + " " + stroke + " 12 w 0 0 30 30 re B";
}

void CheckCases(const std::vector<ColourCase>& cases) {
  for (const ColourCase& c : cases) {
    TRGBImage image;
    std::string error;
    ASSERT_TRUE(Render(BuildPDF(c.content), 72, image, error)) << c.name;
    EXPECT_EQ(error, "") << c.name;
    ASSERT_EQ(image.Width, 30) << c.name;
    const uint8_t* p = image.At(15, 15);
    EXPECT_NEAR(p[0], c.expected.R, c.tolerance) << c.name << ": red";
    EXPECT_NEAR(p[1], c.expected.G, c.tolerance) << c.name << ": green";
    EXPECT_NEAR(p[2], c.expected.B, c.tolerance) << c.name << ": blue";
  }
}

TEST(RendererColour, DeviceAndCalibratedSpaces) {
  const RGB8 white = Gray(1);
  CheckCases({
      {"g", Fill("0.5 g"), Gray(0.5)},  // 127.5 rounds to the even 128
      {"G", Stroke("0.25 G"), Gray(0.25)},
      {"g above 1", Fill("1.7 g"), white},
      {"rg", Fill("1 0.5 0 rg"), Rgb(1, 0.5, 0)},
      {"RG", Stroke("0 0.2 0.8 RG"), Rgb(0, 0.2, 0.8)},
      {"rg out of range", Fill("1.5 -0.5 0.4 rg"), Rgb(1, 0, 0.4)},
      {"k black", Fill("0 0 0 1 k"), Black(1)},
      {"K cyan", Stroke("1 0 0 0 K"), Cyan(1)},
      {"k yellow", Fill("0 0 0.6 0 k"), Yellow(0.6)},
      {"cs DeviceRGB sc", Fill("/DeviceRGB cs 0.2 0.4 0.6 sc"), Rgb(0.2, 0.4, 0.6)},
      {"CS DeviceCMYK SC", Stroke("/DeviceCMYK CS 0 1 0 0 SC"), Magenta(1)},
      {"cs DeviceGray scn", Fill("/DeviceGray cs 0.8 scn"), Gray(0.8)},
      {"CS DeviceRGB SCN", Stroke("/DeviceRGB CS 0 0 1 SCN"), Rgb(0, 0, 1)},
      {"a name resource", Fill("/RGBName cs 0.2 0.4 0.6 sc"), Rgb(0.2, 0.4, 0.6)},
      // Calibrated spaces are drawn as their device spaces.
      {"CalGray", Fill("/CG cs 0.6 sc"), Gray(0.6)},
      {"CalRGB", Stroke("/CR CS 0.2 0.4 0.6 SC"), Rgb(0.2, 0.4, 0.6)},
      // ICC-based spaces by their alternate or component count.
      {"ICCBased RGB profile", Fill("/IccRGB cs 0.2 0.4 0.6 sc"), Rgb(0.2, 0.4, 0.6)},
      {"ICCBased gray profile", Stroke("/IccGray CS 0.2 SC"), Gray(0.2)},
      {"ICCBased N 4", Fill("/IccCMYK cs 0 0 0 1 scn"), Black(1)},
      {"ICCBased with Alternate", Fill("/IccAlt cs 0 1 0 scn"), Rgb(0, 1, 0)},
      {"fill and stroke", FillStroke("0 0 1 rg", "1 0 0 RG"), Rgb(0, 0, 1)},
      {"white stays white", Fill("1 g"), white},
  });
}

TEST(RendererColour, LabSpaces) {
  const double narrow[4] = {-50, 50, -60, 60};
  CheckCases({
      {"Lab D65", Fill("/LabD65 cs 50 20 -30 sc"), Lab(50, 20, -30, kD65, kWide), 1},
      {"Lab D65 stroke", Stroke("/LabD65 CS 70 -40 50 SC"), Lab(70, -40, 50, kD65, kWide), 1},
      // The space's white point and range go to the converter: D50 adapted to
      // sRGB's white, a* and b* held to the range.
      {"Lab D50 in range", Fill("/LabD50 cs 60 -30 40 sc"), Lab(60, -30, 40, kD50, narrow), 1},
      {"Lab D50 clamped", Fill("/LabD50 cs 60 90 -100 sc"), Lab(60, 50, -60, kD50, narrow), 1},
      {"Lab white", Fill("/LabD65 cs 100 0 0 sc"), Lab(100, 0, 0, kD65, kWide), 1},
  });
}

TEST(RendererColour, IndexedOverSeveralBases) {
  CheckCases({
      {"RGB entry 1", Fill("/IxRGB cs 1 sc"), Rgb(0, 1, 0)},
      {"RGB entry 2 stroke", Stroke("/IxRGB CS 2 SC"), Rgb(0, 0, 1)},
      {"index truncated", Fill("/IxRGB cs 1.9 sc"), Rgb(0, 1, 0)},
      {"index above hival", Fill("/IxRGB cs 7 sc"), Rgb(0, 0, 1)},
      {"negative index", Fill("/IxRGB cs -3 sc"), Rgb(1, 0, 0)},
      {"CMYK", Fill("/IxCMYK cs 1 sc"), Cyan(1)},
      {"Gray", Fill("/IxGray cs 1 sc"), Gray(128 / 255.0)},
      {"CalGray", Fill("/IxCalGray cs 1 sc"), Gray(0xC0 / 255.0)},
      {"ICCBased", Fill("/IxIcc cs 1 sc"), Rgb(0x40 / 255.0, 0x50 / 255.0, 0x60 / 255.0)},
      // Lab entries: L* from 0..100, a* and b* over the range.
      {"Lab", Fill("/IxLab cs 0 sc"),
       Lab(100 * 0x80 / 255.0, -100 + 200 * 0x80 / 255.0, -100 + 200 * 0x40 / 255.0, kD65, kWide), 1},
      {"Separation", Fill("/IxSep cs 1 sc"), Magenta(0x66 / 255.0)},
      {"DeviceN", Fill("/IxDevN cs 0 sc"), Cyan(1)},  // (A, B) = (0, 1) -> CMYK (1, 0, 0, 0)
  });
}

TEST(RendererColour, SeparationAndDeviceN) {
  CheckCases({
      {"Separation CMYK, exponential", Fill("/SepCMYK cs 0.4 sc"), Magenta(0.4)},
      {"Separation CMYK stroke", Stroke("/SepCMYK CS 1 SCN"), Magenta(1)},
      {"Separation RGB, calculator", Fill("/SepRGB4 cs 0.8 scn"), Rgb(0.8, 0.4, 0.2)},
      {"Separation RGB, sampled", Stroke("/SepRGB0 CS 0.2 SC"), Rgb(0.8, 0.8, 1)},
      {"Separation gray", Fill("/SepGray cs 0.25 sc"), Gray(0.75)},
      {"Separation ICCBased", Fill("/SepIcc cs 0.4 sc"), Rgb(0.4, 0.2, 0.6)},
      {"Separation Lab", Fill("/SepLab cs 1 sc"), Lab(50, 40, -20, kD65, kWide), 1},
      {"Separation tint out of domain", Fill("/SepGray cs 2 sc"), Gray(0)},
      {"DeviceN CMYK, calculator", Fill("/DevN4 cs 0 1 scn"), Cyan(1)},
      {"DeviceN CMYK stroke", Stroke("/DevN4 CS 0.5 0 SCN"), Magenta(0.5)},  // (A, B) -> (B, A, 0, 0)
      {"DeviceN gray", Fill("/DevNGray cs 0.6 sc"), Gray(0.4)},
      {"DeviceN RGB", Stroke("/DevNRGB CS 0.8 SC"), Rgb(0.8, 0.4, 0.2)},
      {"DeviceN with attributes", Fill("/DevNSlash cs 0 0.5 sc"), Cyan(0.5)},
      // The same space in q/Q and again after Q.
      {"Separation in q/Q", "q " + Fill("/SepGray cs 0.5 sc") + " Q " + Stroke("/SepGray CS 0 SC"), Gray(1)},
  });
}

TEST(RendererColour, AlphaAndState) {
  const RGB8 white = Gray(1), red = Rgb(1, 0, 0), blue = Rgb(0, 0, 1);
  CheckCases({
      {"fill alpha over white", "/Half gs " + Fill("1 0 0 rg"), Over(red, 0.5, white), 1},
      {"fill alpha over blue", Fill("0 0 1 rg") + " /Half gs " + Fill("1 0 0 rg"), Over(red, 0.5, blue), 1},
      {"stroke alpha", "/Quarter gs " + Stroke("0 G"), Over(Gray(0), 0.25, white), 1},
      {"stroke alpha leaves fills", "/Quarter gs " + Fill("0 g"), Gray(0)},
      {"alpha with a separation", "/Half gs " + Fill("/SepCMYK cs 1 sc"), Over(Magenta(1), 0.5, white), 1},
      {"alpha with Lab", "/Half gs " + Fill("/LabD65 cs 50 20 -30 sc"),
       Over(Lab(50, 20, -30, kD65, kWide), 0.5, white), 1},
      {"two layers", "/Half gs " + Fill("1 0 0 rg") + " " + Fill("0 0 1 rg"),
       Over(blue, 0.5, Over(red, 0.5, white)), 2},
      // q/Q restores colour, colour space and alpha.
      {"colour restored by Q", "q 1 0 0 rg Q " + Fill(""), Gray(0)},
      {"space restored by Q", "q /IxRGB cs Q 0.5 sc 0 0 30 30 re f", Gray(0.5)},
      {"alpha restored by Q", "q /Half gs Q " + Fill("1 0 0 rg"), red},
      {"stroke restored by Q", "0 0 1 RG q 1 0 0 RG Q " + Stroke(""), blue},
      // A Pattern-typed state is not applied; a malformed alpha is skipped.
      {"typed ExtGState ignored", "/Typed gs " + Fill("1 0 0 rg"), red},
      {"malformed alpha", "/BadAlpha gs " + Fill("1 0 0 rg"), red},
      {"missing ExtGState", "/Nothing gs " + Fill("1 0 0 rg"), red},
  });
}

// Names and operands that do not fit: each falls back without failing the
// page (the error text stays empty and painting goes on).
TEST(RendererColour, DamagedColoursFallBackSafely) {
  const RGB8 white = Gray(1);
  CheckCases({
      {"unknown space is RGB", Fill("/Nope cs 0.2 0.4 0.6 sc"), Rgb(0.2, 0.4, 0.6)},
      {"not an array", Fill("/Bad cs 0.2 0.4 0.6 sc"), Rgb(0.2, 0.4, 0.6)},
      {"unknown family", Fill("/Odd cs 0 1 0 sc"), Rgb(0, 1, 0)},
      {"ICCBased without its stream", Fill("/IccMissing cs 0 0 1 sc"), Rgb(0, 0, 1)},
      {"pattern name not found", Fill("/Pattern cs /P9 scn"), white},
      {"pattern space with components", Fill("/Pat cs 1 0 0 /P9 scn"), white},
      {"scn without a name", Fill("/Pattern cs scn"), white},
      {"too few rg operands", Fill("1 rg"), Rgb(0, 0, 1)},
      {"no operands", Fill("1 0 0 rg rg"), Gray(0)},
      {"too few k operands", Fill("0.5 k"), Black(0.5)},
      {"extra operands stay below", Fill("9 9 1 0 0 rg"), Rgb(1, 0, 0)},
      {"names as numbers", Fill("/a /b /c rg"), Gray(0)},
      {"too few DeviceN tints", Fill("/DevN4 cs 1 scn"), Cyan(1)},  // (0, 1)
      {"sc with no space set", Fill("0.4 sc"), Gray(0.4)},
      {"cs without operand", Fill("cs 0.2 0.4 0.6 sc"), Rgb(0.2, 0.4, 0.6)},
      {"then a good colour", "/Nope cs /Pattern cs /P1 scn 0 0 1 rg 0 0 30 30 re f", Rgb(0, 0, 1)},
  });
}

// Blend modes go to the painter with their codes when the next fill colour
// is set and when a path is painted, the four non-separable modes included.
TEST(RendererColour, BlendModesReachThePainter) {
  const char* names[] = {"Normal",    "Multiply",  "Screen",     "Overlay",    "Darken",    "Lighten",
                         "ColorDodge", "ColorBurn", "HardLight",  "SoftLight",  "Difference", "Exclusion",
                         "Hue",       "Saturation", "Color",     "Luminosity", "Compatible", "Unknown"};
  for (uint8_t backend : {uint8_t(kPainterGDIPlus), uint8_t(kPainterExternalRenderer)}) {
    for (int code = 0; code < 18; ++code) {
      TPDFStructure store;
      auto* dict = PDFObjectAs<TPDFDictionary>(store.ParseObject(
          std::string("<< /Resources << /ExtGState << /Start << /BM /Screen >> /B << /BM /") + names[code] +
          " >> >> >> >>"));
      ASSERT_NE(dict, nullptr);
      std::vector<std::string> trace;
      TPDFRenderer r;
      r.UsePainter(std::make_unique<TPagePainter>());
      r.Painter()->InstallBackend(backend, MakeRecordingBackend(*r.Painter(), trace));
      // The colour is set after gs on one back end, before it on the other.
      const std::string content = backend == kPainterGDIPlus ? "/Start gs /B gs 1 0 0 rg 0 0 1 1 re f"
                                                             : "/Start gs 1 0 0 rg /B gs 0 0 1 1 re f";
      r.RunContentStream(*r.Painter(), dict, nullptr, content);
      int expected = code == 16 ? 0 : code == 17 ? 2 : code;  // Compatible is Normal; unknown keeps Screen
      EXPECT_EQ(r.Painter()->GetBlendMode(), expected) << names[code] << " on back end " << int(backend);
      EXPECT_EQ(r.ErrorText(), "");
    }
  }
}

// Blend modes on pages: Multiply of red over blue is black, and at half
// alpha half of that over the blue; after Q the fill is plain again.
TEST(RendererColour, BlendModesOnPagesBlend) {
  const RGB8 red = Rgb(1, 0, 0), blue = Rgb(0, 0, 1), black = Rgb(0, 0, 0);
  CheckCases({
      {"Multiply", Fill("0 0 1 rg") + " /Mul gs " + Fill("1 0 0 rg"), black},
      {"Multiply with alpha", Fill("0 0 1 rg") + " /Mul gs /Half gs " + Fill("1 0 0 rg"), Over(black, 0.5, blue), 1},
      {"Normal after Q", Fill("0 0 1 rg") + " q /Mul gs Q " + Fill("1 0 0 rg"), red},
  });
}

// The non-separable modes of (0.6, 0.8, 0.4) over (0.2, 0.4, 0.8): hue,
// saturation, colour or luminosity of the one with the rest of the other,
// luminosity 0.3 R + 0.59 G + 0.11 B and the colour clipped into the cube.
TEST(RendererColour, NonSeparableBlendModesOnPages) {
  const std::string backdrop = Fill("0.2 0.4 0.8 rg"), source = Fill("0.6 0.8 0.4 rg");
  CheckCases({
      {"Hue", backdrop + " /Hue gs " + source, RGB8{66, 132, 0}, 2},
      {"Saturation", backdrop + " /Sat gs " + source, RGB8{67, 101, 169}, 2},
      {"Color", backdrop + " /Col gs " + source, RGB8{73, 124, 22}, 2},
      {"Luminosity", backdrop + " /Lum gs " + source, RGB8{143, 181, 255}, 2},
      {"Luminosity at half alpha", backdrop + " /Lum gs /Half gs " + source,
       Over(RGB8{143, 181, 255}, 0.5, Rgb(0.2, 0.4, 0.8)), 2},
  });
  // An annotation's appearance blends with the page under it the same way.
  const std::string pdf = AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 30] /Contents 4 0 R /Annots [5 0 R] >>",
      Stream("", backdrop),
      "<< /Type /Annot /Subtype /Square /Rect [0 0 30 30] /AP << /N 6 0 R >> >>",
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 30 30] /Resources << /ExtGState << /Col << /BM /Color >> >> >>",
             "/Col gs " + source),
  });
  TRGBImage image;
  std::string error;
  ASSERT_TRUE(Render(pdf, 72, image, error));
  const uint8_t* p = image.At(15, 15);
  EXPECT_NEAR(p[0], 73, 2);
  EXPECT_NEAR(p[1], 124, 2);
  EXPECT_NEAR(p[2], 22, 2);
}

// Transparency groups over a blue backdrop (0.2, 0.4, 0.8), the group's
// content in the left two thirds of the page (at x 5; x 25 shows the
// backdrop alone). Multiply inside a group that is not isolated multiplies
// the page below, and the group's opacity or soft mask then counts that page
// once; inside an isolated group it multiplies nothing. In a knockout group
// the later shape replaces the earlier one where they overlap (x 15), and
// blends with the page below the group, not with the earlier shape (with
// nothing when the group is isolated); a group inside a knockout group
// replaces only where it painted. A group with a blend mode of its own
// blends its colour, the page taken out of it: Screen of the product over
// the backdrop, also when the product covers only half (content at half
// opacity).
TEST(RendererColour, TransparencyGroupsOnPages) {
  const RGB8 backdrop = Rgb(0.2, 0.4, 0.8), orange = Rgb(1, 0.5, 0), product = Rgb(0.2, 0.2, 0);
  const RGB8 halfProduct = Rgb(0.2, 0.3, 0.4);
  const std::string multiply = "/Mul gs 1 0.5 0 rg 0 0 20 30 re f", red = "1 0 0 rg 0 0 20 30 re f";
  struct Case {
    const char* name;
    std::string page, group, content;
    RGB8 left, middle;
  } cases[] = {
      {"not isolated, half opacity", "/Half gs", "", multiply, halfProduct, halfProduct},
      {"not isolated, soft mask of 0.5", "/Mask gs", "", multiply, halfProduct, halfProduct},
      {"not isolated, opaque", "", "", multiply, product, product},
      {"not isolated, Screen", "/Scr gs", "", multiply, Rgb(0.36, 0.52, 0.8), Rgb(0.36, 0.52, 0.8)},
      {"not isolated, Screen, half coverage", "/Scr gs", "", "/Half gs " + multiply, Rgb(0.28, 0.46, 0.8),
       Rgb(0.28, 0.46, 0.8)},
      {"isolated", "", "/I true", multiply, orange, orange},
      {"isolated, half opacity", "/Half gs", "/I true", multiply, Over(orange, 0.5, backdrop),
       Over(orange, 0.5, backdrop)},
      {"knockout", "", "/K true", "/Half gs 1 0 0 rg 0 0 20 30 re f 0 0 1 rg 10 0 10 30 re f",
       Over(Rgb(1, 0, 0), 0.5, backdrop), Over(Rgb(0, 0, 1), 0.5, backdrop)},
      {"knockout, Multiply", "", "/K true", multiply, product, product},
      {"knockout, Multiply over an earlier shape", "", "/K true", red + " /Mul gs 1 0.5 0 rg 10 0 10 30 re f",
       Rgb(1, 0, 0), product},
      {"knockout, Multiply at half opacity over an earlier shape", "", "/K true",
       red + " /Mul gs /Half gs 1 0.5 0 rg 10 0 10 30 re f", Rgb(1, 0, 0), halfProduct},
      {"knockout, isolated, Multiply over an earlier shape", "", "/K true /I true",
       red + " /Mul gs 1 0.5 0 rg 10 0 10 30 re f", Rgb(1, 0, 0), orange},
      {"knockout, a group inside at half opacity", "", "/K true", red + " /Half gs /Inner Do", Rgb(1, 0, 0),
       Over(Rgb(0, 0, 1), 0.5, backdrop)},
  };
  for (const Case& c : cases) {
    const std::string pdf = AssembleTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 30] /Contents 4 0 R /Resources << /ExtGState << "
        "/Half << /ca 0.5 /CA 0.5 >> /Scr << /BM /Screen >> /Mask << /SMask << /S /Luminosity /G 6 0 R >> >> >> "
        "/XObject << /F 5 0 R >> >> >>",
        Stream("", "0.2 0.4 0.8 rg 0 0 30 30 re f " + c.page + " /F Do"),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 30 30] /Group << /S /Transparency " + c.group +
                   " >> /Resources << /ExtGState << /Half << /ca 0.5 >> /Mul << /BM /Multiply >> >> "
                   "/XObject << /Inner 7 0 R >> >>",
               c.content),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 30 30] /Group << /S /Transparency /CS /DeviceGray >>",
               "0.5 g 0 0 30 30 re f"),
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 30 30] /Group << /S /Transparency >>",
               "0 0 1 rg 10 0 10 30 re f"),
    });
    TRGBImage image;
    std::string error;
    ASSERT_TRUE(Render(pdf, 72, image, error)) << c.name;
    EXPECT_EQ(error, "") << c.name;
    for (auto [x, expected] : {std::pair{5, c.left}, std::pair{15, c.middle}, std::pair{25, backdrop}}) {
      const uint8_t* p = image.At(x, 15);
      EXPECT_NEAR(p[0], expected.R, 2) << c.name << " at " << x;
      EXPECT_NEAR(p[1], expected.G, 2) << c.name << " at " << x;
      EXPECT_NEAR(p[2], expected.B, 2) << c.name << " at " << x;
    }
  }
}

// Pages of device colours, alpha, q/Q and line styles from graphics-state
// dictionaries compared with pdftoppm, which draws these the same way (its
// CMYK and Lab conversions differ).
TEST(RendererColour, DeviceColoursAndAlphaMatchPdftoppm) {
  const std::string content =
      "0.5 g 0 0 50 50 re f 1 0 0 rg 50 0 50 50 re f 0 0.6 0.3 rg 100 0 50 50 re f "
      "q 0 0 1 RG 8 w 10 70 m 140 70 l S Q 0.7 G 4 w 10 85 m 140 85 l S "
      "q /Half gs 1 1 0 rg 25 25 100 50 re f 0 0 1 RG 6 w 0 0 m 150 100 l S Q "
      "q /Quarter gs 0 G 10 w 150 0 m 0 100 l S Q "
      "/DeviceRGB cs 0.9 0.1 0.5 sc /DeviceGray CS 0.2 SC 3 w 60 55 30 20 re B "
      "q /Line gs 0 0.5 0 RG 10 95 m 70 95 l 70 60 l S Q";
  const std::string pdf = BuildPDF(content, 150, 100);
  for (int dpi : {72, 150}) {
    TRGBImage theirs, ours;
    if (!RenderPDFBytesWithPdftoppm(pdf, dpi, theirs)) GTEST_SKIP() << "pdftoppm is not available";
    std::string error;
    ASSERT_TRUE(Render(pdf, dpi, ours, error));
    EXPECT_EQ(error, "");
    const double agreement = ImageAgreement(ours, theirs);
    EXPECT_GE(agreement, kMatchShare) << dpi << " dpi";
    if (agreement < kMatchShare) {
      SavePPM(ours, "/tmp/velomira-colour-ours.ppm");
      SavePPM(theirs, "/tmp/velomira-colour-pdftoppm.ppm");
    }
  }
}

}  // namespace
