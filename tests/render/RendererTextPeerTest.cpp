// SPDX-License-Identifier: Apache-2.0
// Text pages through the API object, compared with pdftoppm at 150 dpi:
// standard fonts and a Chinese font without a program, an embedded TrueType
// and an embedded Type 1 program, with character and word spacing, scaling, TJ adjustments,
// rise and every render mode; and the clipping modes checked pixel by pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

constexpr int kDpi = 150;

const char* const kFonts =
    "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
    "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
    "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
    "/F4 6 0 R /F5 7 0 R /F6 12 0 R /F7 14 0 R /F8 16 0 R";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// A page of 300 x 150 points with the standard fonts as F1 to F3, an
// embedded TrueType font as F4 and an embedded Type 1 font as F5 (both with
// widths of 600 for the printable ASCII codes).
std::string TextPDF(const std::string& content) {
  static const std::string trueType = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  static const std::string type1 = ReadFile("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1");
  std::string widths = "[";
  for (int c = 32; c <= 126; ++c) widths += " 600";
  widths += " ]";
  auto font = [&](const char* subtype, const char* name, int descriptor) {
    return std::string("<< /Type /Font /Subtype /") + subtype + " /BaseFont /" + name +
           " /FirstChar 32 /LastChar 126 /Widths " + widths +
           " /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) + " 0 R >>";
  };
  auto descriptor = [](const char* name, const char* fileKey, int file) {
    return std::string("<< /Type /FontDescriptor /FontName /") + name +
           " /Flags 32 /FontBBox [-200 -250 1200 950] /ItalicAngle 0 /Ascent 900 /Descent -250"
           " /CapHeight 700 /StemV 80 /" + fileKey + " " + std::to_string(file) + " 0 R >>";
  };
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] /Contents 4 0 R "
                  "/Resources << /Font << ") + kFonts + " >> >> >>",
      Stream("", content),
      "<< >>",
      font("TrueType", "DejaVuSans", 8),
      font("Type1", "NimbusRoman-Regular", 9),
      descriptor("DejaVuSans", "FontFile2", 10),
      descriptor("NimbusRoman-Regular", "FontFile", 11),
      Stream("/Length1 " + std::to_string(trueType.size()), trueType),
      Stream("/Length1 " + std::to_string(type1.size()) + " /Length2 0 /Length3 0", type1),
      // A Type 3 font in units of a hundredth whose one glyph paints nothing.
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
      "/CharProcs << /a 13 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
      "/FirstChar 97 /LastChar 97 /Widths [150] /Resources << >> >>",
      Stream("", "150 0 d0"),
      // The TrueType program again as a composite font written top to bottom,
      // glyphs chosen by index.
      "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-V "
      "/DescendantFonts [15 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /CIDToGIDMap /Identity /DW 700 "
      "/W [36 [684 686]] >>",
      // A Chinese font without a program whose name no installed face has:
      // the characters come from an installed face that has them.
      "<< /Type /Font /Subtype /Type0 /BaseFont /NoSuchHeiti-Regular /Encoding /UniGB-UCS2-H "
      "/DescendantFonts [17 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /NoSuchHeiti-Regular /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (GB1) /Supplement 4 >> /FontDescriptor 18 0 R /DW 1000 >>",
      "<< /Type /FontDescriptor /FontName /NoSuchHeiti-Regular /Flags 32 /FontBBox [-163 -283 1087 967] "
      "/ItalicAngle 0 /Ascent 967 /Descent -283 /CapHeight 763 /StemV 80 >>",
  });
}

bool RenderOurs(const std::string& pdf, TRGBImage& image, std::string& error) {
  return RenderPageThroughApi(pdf, kDpi, image, error);
}

struct Scene {
  const char* name;
  std::string content;
};

const Scene kScenes[] = {
    {"spacing",
     "BT /F1 16 Tf 10 125 Td (Plain text line) Tj 0 -22 Td 3 Tc (Char spacing) Tj 0 Tc "
     "0 -22 Td 12 Tw (Word spacing here) Tj 0 Tw 0 -22 Td 60 Tz (Scaled to sixty) Tj "
     "0 -22 Td 150 Tz [(T) 120 (J) -800 (adjust) 300 (ed)] TJ 100 Tz "
     "0 -22 Td (Base) Tj 6 Ts (up) Tj -4 Ts (down) Tj 0 Ts ET"},
    {"modes",
     "1 0 0 rg 0 0 1 RG 0.8 w BT /F2 22 Tf 10 120 Td 0 Tr (Fill) Tj 1 Tr ( Stroke) Tj "
     "2 Tr ( Both) Tj 3 Tr ( Hidden) Tj 0 Tr ( Shown) Tj "
     "/F3 22 Tf 0 -40 Td 4 Tr (Fc) Tj 5 Tr ( Sc) Tj 6 Tr ( Bc) Tj ET "
     "0 0.6 0 rg 0 60 300 40 re f"},
    {"clip",
     "BT /F3 60 Tf 7 Tr 10 40 Td (I) Tj 60 0 Td (I) Tj 60 0 Td (OW) Tj ET "
     "0 0 1 rg 0 0 300 150 re f"},
    {"embedded truetype",
     "BT /F4 18 Tf 10 120 Td (TrueType 0123) Tj 0 -25 Td 2 Tc [(Spa) 200 (ced)] TJ 0 Tc "
     "0 -25 Td 70 Tz 1 Tr 0.5 w (Outline) Tj 0 Tr 100 Tz 0 -25 Td 5 Ts (Risen) Tj ET"},
    {"embedded type 1",
     "BT /F5 18 Tf 10 120 Td (Type One 4567) Tj 0 -25 Td 8 Tw (a b c d) Tj 0 Tw "
     "0 -25 Td 130 Tz (Wide) Tj 100 Tz 0 -25 Td 2 Tr 0 0 1 RG 0.4 w (Both ways) Tj ET"},
    {"vertical",
     "BT /F7 20 Tf 40 130 Td <00240025002600270028> Tj 60 0 Td 2 Tc [<0024> -300 <0025>] TJ 0 Tc "
     "/F1 12 Tf (after) Tj ET"},
    {"chinese without a program", "BT /F8 60 Tf 10 70 Td <76EE5F55> Tj /F1 20 Tf ( after) Tj ET"},
    // Type 3 glyphs take their room through the font matrix.
    {"type 3 advance",
     "BT /F6 20 Tf 10 120 Td (aaa) Tj /F1 20 Tf (X) Tj 0 -30 Td /F6 20 Tf 2 Tc [(a) -1000 (a)] TJ "
     "/F1 20 Tf 0 Tc (Y) Tj 0 -30 Td /F6 20 Tf 50 Tz (aa) Tj /F1 20 Tf 100 Tz (Z) Tj ET"},
};

TEST(RendererTextPeer, TextPagesMatchPdftoppm) {
  for (const Scene& s : kScenes) {
    const std::string pdf = TextPDF(s.content);
    TRGBImage theirs, ours;
    if (!RenderPDFBytesWithPdftoppm(pdf, kDpi, theirs)) GTEST_SKIP() << "pdftoppm is not available";
    std::string error;
    ASSERT_TRUE(RenderOurs(pdf, ours, error)) << s.name;
    EXPECT_EQ(error, "") << s.name;
    const double agreement = ImageAgreement(ours, theirs);
    EXPECT_GE(agreement, kMatchShare) << s.name;
    if (agreement < kMatchShare) {
      SavePPM(ours, std::string("/tmp/velomira-text-") + s.name + "-ours.ppm");
      SavePPM(theirs, std::string("/tmp/velomira-text-") + s.name + "-pdftoppm.ppm");
    }
  }
}

TEST(RendererTextPeer, ClippingTextClipsToAllItsGlyphsAtTheEnd) {
  // Two strings in one text object, both in clipping mode: the page fill
  // shows through both, not through their (empty) overlap. Helvetica-Bold
  // "I" at 60 points: its stem runs from 64 to 214 thousandths.
  const double px = kDpi / 72.0;
  auto at = [&](const TRGBImage& img, double x, double y) {
    return img.At(int(x * px), int((150 - y) * px));
  };
  for (const char* mode : {"7", "4", "6"}) {
    TRGBImage ours;
    std::string error;
    ASSERT_TRUE(RenderOurs(TextPDF(std::string("BT /F3 60 Tf ") + mode +
                                   " Tr 1 0 0 rg 10 40 Td (I) Tj 60 0 Td (I) Tj ET "
                                   "0 0 1 rg 0 0 300 150 re f"),
                           ours, error));
    for (double x : {10 + 60 * 0.139, 70 + 60 * 0.139}) {
      const uint8_t* p = at(ours, x, 60);
      EXPECT_LT(p[0], 40) << mode << " at " << x;
      EXPECT_GT(p[2], 200) << mode << " at " << x;
    }
    for (double x : {50.0, 150.0}) {
      const uint8_t* p = at(ours, x, 60);
      EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255) << mode << " at " << x;
    }
  }
  // Without clipping modes nothing is cut away, and Q takes a text clip back.
  for (const char* content : {"BT /F3 60 Tf 3 Tr 10 40 Td (I) Tj ET 0 0 1 rg 0 0 300 150 re f",
                              "q BT /F3 60 Tf 7 Tr 10 40 Td (I) Tj ET Q 0 0 1 rg 0 0 300 150 re f"}) {
    TRGBImage ours;
    std::string error;
    ASSERT_TRUE(RenderOurs(TextPDF(content), ours, error));
    EXPECT_GT(at(ours, 150, 60)[2], 200) << content;
    EXPECT_LT(at(ours, 150, 60)[0], 40) << content;
  }
}

// A one-page file showing content with font F1 (given whole).
std::string PageWithFont(const std::string& font, const std::string& content) {
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 60] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      Stream("", content),
      font,
      "<< /Type /FontDescriptor /FontName (X) /Flags 4 /FontBBox [0 -140 1000 860] /Ascent 860 /Descent -140 "
      "/CapHeight 860 /ItalicAngle 0 /StemV 80 >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SimSun /FontDescriptor 6 0 R "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> >>",
  });
}

// Simple TrueType fonts that are not embedded, named in GBK bytes after a
// Chinese face, WinAnsi, without ToUnicode and with a string FontName carry
// GBK text: each code is read and drawn as that of a GBK-EUC-H font over
// Adobe-GB1 would be. Byte widths of 500 give two-byte codes the em that a
// CID font's default width gives them.
TEST(RendererTextPeer, GBKTextInSimpleChineseFonts) {
  const std::string widths = "/FirstChar 32 /LastChar 255 /Widths [" + [] {
    std::string w;
    for (int i = 32; i <= 255; ++i) w += "500 ";
    return w;
  }() + "]";
  const std::string composite = PageWithFont(
      "<< /Type /Font /Subtype /Type0 /BaseFont /SimSun /Encoding /GBK-EUC-H /DescendantFonts [7 0 R] >>",
      "BT /F1 20 Tf 10 20 Td <D6D0CEC4> Tj ET");
  TRGBImage want;
  std::string error;
  ASSERT_TRUE(RenderPageThroughApi(composite, 72, want, error));
  struct Case {
    const char* name;
    std::string baseFont;
    bool read;  // as GBK
  };
  const std::vector<Case> cases = {
      {"Song", "\xCB\xCE\xCC\xE5", true},
      {"Hei", "\xBA\xDA\xCC\xE5", true},
      {"Kai", "\xBF\xAC\xCC\xE5_GB2312", true},
      {"FangSong", "\xB7\xC2\xCB\xCE_GB2312", true},
      {"Li", "\xC1\xA5\xCA\xE9", true},
      {"another name", "Arial", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name;
    for (unsigned char b : c.baseFont) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "#%02X", b);
      name += b >= 0x80 ? std::string(hex) : std::string(1, char(b));
    }
    const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /" + name +
                             " /Encoding /WinAnsiEncoding " + widths + " /FontDescriptor 6 0 R >>";
    TOrvantaPDFLibrary1111 api;
    TMemoryStream in(PageWithFont(font, "BT /F1 20 Tf 10 20 Td (AB\xD6\xD0\xCE\xC4) Tj ET"));
    ASSERT_EQ(api.OpenDocumentStream(in, u""), 1);
    ASSERT_EQ(api.ActivatePage(1), 1);
    const std::u16string text = api.ExtractActivePageText(8);
    if (c.read)
      EXPECT_EQ(text, u"AB\u4E2D\u6587\r\n");
    else
      EXPECT_EQ(text, u"AB\u00D6\u00D0\u00CE\u00C4\r\n");
    TRGBImage got;
    ASSERT_TRUE(RenderPageThroughApi(PageWithFont(font, "BT /F1 20 Tf 10 20 Td (\xD6\xD0\xCE\xC4) Tj ET"), 72, got,
                                     error));
    EXPECT_EQ(got.Pixels == want.Pixels, c.read);
  }
}

}  // namespace
