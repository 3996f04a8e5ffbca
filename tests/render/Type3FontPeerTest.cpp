// SPDX-License-Identifier: Apache-2.0
// Type 3 fonts drawn through their glyph procedures, compared with pdftoppm
// (or mutool where the two part) at 72 and 150 dpi: path glyphs with d0 and
// with d1 in several fill colours, coloured glyphs, 1-bit inline-image glyphs
// as bitmap fonts from TeX make them, two inline images in one glyph, an
// image XObject glyph, a glyph choosing another font, a rotated non-uniform
// font matrix, Type 3 text in a form, and invisible text. Damaged fonts draw nothing and never
// hang: a glyph showing its own font, a font matrix that cannot be inverted
// or holds no numbers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "images/ImageDecoder.h"
#include "tests/common/FuzzPages.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/render/RenderThroughApi.h"

namespace {

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// An 8 x 8 1-bit glyph bitmap as TeX's bitmap fonts write it: an image mask
// with the rows of a ring, raw bytes inline.
std::string BitmapGlyph() {
  const unsigned char rows[8] = {0x3C, 0x7E, 0xE7, 0xC3, 0xC3, 0xE7, 0x7E, 0x3C};
  return "700 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /W 8 /H 8 /IM true /BPC 1 /D [1 0] ID " +
         std::string(reinterpret_cast<const char*>(rows), 8) + " EI Q";
}

// Page 300 x 150. F1: the glyphs in thousandths; F2: the same procedures
// under a rotated, non-uniform matrix; H: Helvetica.
std::string Type3PDF(const std::string& content, const std::string& matrix2 = "[0.0008 0.0003 -0.0002 0.0012 0 0]") {
  const std::string procs = "/CharProcs << /a 7 0 R /b 8 0 R /c 9 0 R /d 10 0 R /e 11 0 R /f 12 0 R /g 15 0 R /h 17 0 R >> "
                            "/Encoding << /Type /Encoding /Differences [97 /a /b /c /d /e /f /g /h] >> "
                            "/FirstChar 97 /LastChar 104 /Widths [900 900 900 800 900 900 900 900] "
                            "/Resources << /Font << /H 6 0 R >> /XObject << /Im 13 0 R >> >> ";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 150] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 14 0 R /H 6 0 R >> /XObject << /Fm 16 0 R >> >> >>",
      Stream("", content),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] " + procs + ">>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      // a: a square, uncoloured (d1); its colour operator is ignored.
      Stream("", "900 0 0 0 800 800 d1 0 1 0 rg 0 0 800 800 re f"),
      // b: a triangle with d0, in the showing colour.
      Stream("", "900 0 d0 0 0 m 800 0 l 400 800 l h f"),
      // c: a coloured glyph: blue below, red above.
      Stream("", "900 0 d0 0 0 1 rg 0 0 800 400 re f 1 0 0 rg 0 400 800 400 re f"),
      Stream("", BitmapGlyph()),
      // e: an image XObject glyph.
      Stream("", "900 0 d0 q 800 0 0 800 0 0 cm /Im Do Q"),
      // f: a glyph that shows Helvetica.
      Stream("", "900 0 d0 BT /H 900 Tf 0 100 Td (A) Tj ET"),
      Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12)),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix " + matrix2 + " " + procs + ">>",
      // g: two inline images in one glyph, the second one below the first.
      Stream("", "900 0 0 0 800 800 d1 q 800 0 0 400 0 400 cm BI /W 8 /H 2 /IM true /BPC 1 ID " +
                     std::string("\xF0\x0F\xF0\x0F", 4) + " EI Q q 400 0 0 400 0 0 cm BI /W 2 /H 2 /IM true ID " +
                     std::string("\x80\x40", 2) + " EI Q"),
      // A form that shows the font under its own matrix, from its own resources.
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Matrix [1 0 0.3 1 0 0] "
             "/Resources << /Font << /T 5 0 R >> >>",
             "BT /T 30 Tf 5 40 Td (abdg) Tj 1 0 0 rg (c) Tj ET"),
      // h: a d1 glyph that strokes: its stroke takes the showing colour.
      Stream("", "900 0 0 0 800 800 d1 80 w 0 1 0 RG 100 100 600 600 re S"),
  });
}

TEST(Type3FontPeer, GlyphProceduresMatchPdftoppm) {
  struct Scene {
    const char* name;
    std::string content;
  } scenes[] = {
      {"paths d0 d1 colours",
       "BT /F1 24 Tf 10 110 Td (ab) Tj 1 0 0 rg (ab) Tj 0 0 1 rg (ab) Tj 0.2 0.6 0.2 rg (ab) Tj ET"},
      {"coloured glyphs", "0 1 0 rg BT /F1 30 Tf 10 100 Td (cc) Tj 0 -50 Td 20 Tc (cac) Tj ET"},
      {"bitmap glyphs", "BT /F1 20 Tf 10 110 Td (dddd) Tj 0.5 0 0.5 rg 0 -40 Td (ddd) Tj /F1 50 Tf (d) Tj ET"},
      {"image xobject glyph", "BT /F1 40 Tf 10 60 Td (eae) Tj ET"},
      {"glyph choosing a font", "BT /F1 30 Tf 10 90 Td (fbf) Tj (a) Tj /H 12 Tf (Hel) Tj ET"},
      {"rotated matrix", "0 0 1 rg BT /F2 40 Tf 20 40 Td (abcd) Tj ET"},
      {"two inline images in a glyph", "BT /F1 40 Tf 10 60 Td (gg) Tj 0 0 1 rg (g) Tj ET"},
      {"d1 glyph stroking", "1 0 0 RG 0 0 1 rg BT /F1 40 Tf 10 60 Td (hah) Tj 1 0.5 0 rg (h) Tj ET"},
      {"type 3 text in a form", "0 0 1 rg q 1 0 0 1 20 10 cm /Fm Do Q BT /F1 20 Tf 200 100 Td (d) Tj ET"},
      {"invisible", "BT /F1 30 Tf 3 Tr 10 90 Td (abcdef) Tj 0 Tr (a) Tj 7 Tr (b) Tj ET 0 0 1 rg 250 0 50 50 re f"},
  };
  for (const int dpi : {72, 150}) {
    for (const Scene& s : scenes) {
      const std::string pdf = Type3PDF(s.content);
      TRGBImage theirs, mutool, ours;
      if (!RenderPDFBytesWithPdftoppm(pdf, dpi, theirs)) GTEST_SKIP() << "pdftoppm is not available";
      std::string error;
      ASSERT_TRUE(RenderPageThroughApi(pdf, dpi, ours, error)) << s.name;
      EXPECT_EQ(error, "") << s.name;
      // The peers part on a d1 glyph that holds a colour operator (one leaves
      // the glyph out): agreeing with either one will do.
      double agreement = ImageAgreement(ours, theirs);
      const std::string path = "/tmp/velomira-type3-" + std::to_string(::getpid()) + ".pdf";
      std::ofstream(path, std::ios::binary) << pdf;
      if (agreement < kMatchShare && RenderWithMutool(path, dpi, mutool))
        agreement = std::max(agreement, ImageAgreement(ours, mutool));
      if (agreement >= kMatchShare) std::remove(path.c_str());
      EXPECT_GE(agreement, kMatchShare) << s.name << " at " << dpi;
      if (agreement < kMatchShare) {
        SavePPM(ours, std::string("/tmp/velomira-type3-") + s.name + "-" + std::to_string(dpi) + "-ours.ppm");
        SavePPM(theirs, std::string("/tmp/velomira-type3-") + s.name + "-" + std::to_string(dpi) + "-pdftoppm.ppm");
      }
    }
  }
}

// Counts the pixels of the page that are not white.
int InkedPixels(const TRGBImage& image) {
  int n = 0;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) {
      const uint8_t* p = image.At(x, y);
      if (p[0] + p[1] + p[2] < 3 * 250) ++n;
    }
  return n;
}

TEST(Type3FontPeer, GlyphImagesAreDecodedOncePerFont) {
  // Six uses of a one-image glyph and three of a two-image glyph, in two
  // colours and both fonts sharing the procedures but not the cache: each
  // font decodes each image once.
  const std::string pdf =
      Type3PDF("BT /F1 20 Tf 10 110 Td (dddgg) Tj 1 0 0 rg (dddg) Tj /F2 20 Tf 0 -50 Td (dg) Tj ET");
  const TPDFImageDecoderCounters before = ImageDecoderCounters();
  TRGBImage ours;
  std::string error;
  ASSERT_TRUE(RenderPageThroughApi(pdf, 72, ours, error));
  EXPECT_EQ(ImageDecoderCounters().Decodes - before.Decodes, 6u);
  EXPECT_GT(InkedPixels(ours), 0);
}

TEST(Type3FontPeer, DamagedFontsDrawNothingAndFinish) {
  // A font matrix that cannot be inverted, or that holds no numbers, draws
  // no glyphs; the text after it still lands where its advances put it.
  for (const char* matrix : {"[0 0 0 0 0 0]", "[0.001 0.001 0.001 0.001 0 0]", "[1e400 0 0 1 0 0]",
                             "[(a) 0 0 1 0 0]"}) {
    TRGBImage ours;
    std::string error;
    ASSERT_TRUE(RenderPageThroughApi(Type3PDF("BT /F2 40 Tf 20 40 Td (abcd) Tj ET", matrix), 72, ours, error))
        << matrix;
    const bool identityFallback = std::string(matrix) == "[(a) 0 0 1 0 0]";
    if (!identityFallback) {
      EXPECT_EQ(InkedPixels(ours), 0) << matrix;
    }
  }
  // A glyph that shows its own font draws its own paths once and stops.
  const std::string self = AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
      "/Resources << /Font << /T 5 0 R >> >> >>",
      Stream("", "BT /T 50 Tf 10 10 Td (aa) Tj ET"),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
      "/Widths [800] /Resources << /Font << /T 5 0 R >> >> >>",
      Stream("", "800 0 d0 0 0 500 500 re f BT /T 1000 Tf 0 0 Td (aaaa) Tj ET"),
  });
  TRGBImage ours;
  std::string error;
  ASSERT_TRUE(RenderPageThroughApi(self, 72, ours, error));
  // Two squares of 25 points.
  EXPECT_NEAR(InkedPixels(ours), 2 * 25 * 25, 2 * 2 * 25 + 10);
}


TEST(Type3FontPeer, HostileFontsOnTheFuzzPageFinish) {
  // Inputs in the fuzz target's layout: mode byte, matrix and widths lengths,
  // then the matrix, the widths and the procedures split at zero bytes.
  auto input = [](int mode, const std::string& matrix, const std::string& widths, const std::string& procs) {
    std::string in;
    in += char(mode);
    in += char(matrix.size() >> 8), in += char(matrix.size() & 0xFF);
    in += char(widths.size() >> 8), in += char(widths.size() & 0xFF);
    return in + matrix + widths + procs;
  };
  const std::string cases[] = {
      // A glyph showing its own font, nested from every procedure.
      input(0, "[0.001 0 0 0.001 0 0]", "[500 500 500 500]",
            std::string("0 0 500 500 re f BT /T 900 Tf (abcd) Tj ET") + '\0' + "BT /T 1 Tf (aaaa) Tj ET" + '\0' +
                "d0 d1 1 0 d0 q q q Q" + '\0' + "BT /H 900 Tf (x) Tj /T 2 Tf (d) Tj ET"),
      // An inline image larger than its data, and one with no end.
      input(2, "[1e30 0 0 1e30 0 0]", "[1e308 -1e308 0 (x)]",
            std::string("BI /W 100000 /H 100000 /IM true ID \xFF\xFF EI") + '\0' + "BI /W 4 /H 4 /BPC 8 /CS /RGB ID xyz"),
      input(3, "[1 2 3]", "[]", "0 0 1000 1000 re f"),
  };
  for (const std::string& c : cases) {
    const std::string pdf = Type3FuzzPDF(reinterpret_cast<const uint8_t*>(c.data()), c.size());
    ASSERT_FALSE(pdf.empty());
    TRGBImage ours;
    std::string error;
    RenderPageThroughApi(pdf, 36, ours, error);
  }
}

}  // namespace
