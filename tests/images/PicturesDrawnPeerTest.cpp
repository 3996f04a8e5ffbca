// SPDX-License-Identifier: Apache-2.0
// How pictures are drawn, next to the peers: averaged down when drawn
// smaller than their resolution, wider than the drawing library takes, with
// the graphics state's fill alpha, and with the soft mask inside JPEG 2000
// data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/Jp2Fixtures.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/images/ImageTestPdf.h"
#include "tests/render/RenderThroughApi.h"

namespace {

// A 400 x 300 picture of one-pixel vertical lines, every fourth column dark
// (a quarter of the pixels), or a one-pixel checkerboard.
TTestImage Lines(int bits, bool checker) {
  const int w = 400, h = 300, dark = 0, light = bits == 1 ? 1 : 255;
  std::vector<int> samples;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      samples.push_back((checker ? (x + y) % 2 == 0 : x % 4 == 0) ? dark : light);
  return Pixels(w, h, 1, bits, samples);
}

// Each device pixel takes the mean of the picture's pixels under it
// (coverage for 1-bit pictures and stencils), so patterns finer than a pixel
// come out as the grey they make instead of whichever pixel a sample hits.
TEST(PicturesDrawnPeer, AveragedDownWhenDrawnSmaller) {
  // Upright at a quarter and a fifth of the size, and lying on its side.
  const std::string quarter = "q 100 0 0 75 10 10 cm /Im0 Do Q";
  const std::string fifth = "q 80 0 0 60 10 10 cm /Im0 Do Q";
  const std::string onItsSide = "q 0 75 -100 0 120 10 cm /Im0 Do Q";
  const std::vector<TPeerScene> scenes = {
      {"1-bit lines", ImagePagePDF(Lines(1, false), "/FlateDecode", "/ColorSpace /DeviceGray", {}, quarter)},
      {"8-bit checkerboard", ImagePagePDF(Lines(8, true), "/FlateDecode", "/ColorSpace /DeviceGray", {}, fifth)},
      {"8-bit lines on their side",
       ImagePagePDF(Lines(8, false), "/FlateDecode", "/ColorSpace /DeviceGray", {}, onItsSide)},
      {"stencil lines",
       ImagePagePDF(Lines(1, false), "/FlateDecode", "/ImageMask true /Decode [1 0]", {}, "0.8 0 0 rg " + quarter)},
  };
  ExpectScenesMatchAPeer(scenes);
}

// A picture and a stencil drawn with fill alpha 0.5 over a red band: the
// band shows through both.
TEST(PicturesDrawnPeer, FillAlphaShowsThrough) {
  const TTestImage picture = GradientImage(60, 40, 3, 8);
  const std::string data = PackSamples(picture);
  // The stencil paints its upper half (0 bits paint).
  const std::string stencil = std::string(100, char(0x00)) + std::string(100, char(0xFF));
  const std::string pdf = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
       "/Resources << /XObject << /Im0 5 0 R /Im1 6 0 R >> /ExtGState << /Half << /ca 0.5 >> >> >> >>",
       TestStreamObject("", "1 0 0 rg 0 30 200 40 re f /Half gs q 60 0 0 80 20 10 cm /Im0 Do Q "
                            "0 0 1 rg q 60 0 0 80 120 10 cm /Im1 Do Q"),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 60 /Height 40 /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8",
                        data),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 40 /Height 40 /ImageMask true", stencil)});
  ExpectScenesMatchAPeer({{"pictures at half alpha", pdf}});
}

// A picture 40000 pixels wide (over the drawing library's longest side), in
// 8 bits and as a stencil: drawn smaller, and drawn wider still with only
// part of it on the page.
TEST(PicturesDrawnPeer, WiderThanTheLibraryTakes) {
  const int w = 40000, h = 4;
  auto image = [&](int bits, const std::string& kind) {
    std::vector<int> samples;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) samples.push_back((x / 40) % 2 ? (bits == 1 ? 0 : 40) : (bits == 1 ? 1 : 200));
    const std::string data = EncodeForFilter(PackSamples(Pixels(w, h, 1, bits, samples)), "/FlateDecode");
    return TestStreamObject("/Type /XObject /Subtype /Image /Width 40000 /Height 4 " + kind +
                                " /BitsPerComponent " + std::to_string(bits) + " /Filter /FlateDecode",
                            data);
  };
  auto page = [&](const std::string& picture, const std::string& content) {
    return AssembleTestPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 60] /Contents 4 0 R "
         "/Resources << /XObject << /Im0 5 0 R >> >> >>",
         TestStreamObject("", content), picture});
  };
  const std::string grey = image(8, "/ColorSpace /DeviceGray"), stencil = image(1, "/ImageMask true");
  ExpectScenesMatchAPeer({{"drawn smaller", page(grey, "q 180 0 0 40 10 10 cm /Im0 Do Q")},
                          {"drawn wider", page(grey, "q 50000 0 0 40 -20000 10 cm /Im0 Do Q")},
                          {"stencil drawn wider", page(stencil, "0 0 1 rg q 50000 0 0 40 -20000 10 cm /Im0 Do Q")}});
}

// JPEG 2000 pictures whose opacity channel is their soft mask (SMaskInData),
// drawn 1:1 over stripes: RGB with opacity, and grey with opacity.
TEST(PicturesDrawnPeer, SoftMaskInsideJpeg2000Data) {
  const TJp2Component c8, alpha{1, 1, 8, false, true};
  auto picture = [&](std::vector<TJp2Component> components, int space) {
    TJp2Fixture f;
    f.Components = std::move(components);
    f.ColorSpace = space;
    f.Smooth = true;
    return WriteJp2Fixture(f);
  };
  auto page = [&](const std::string& jpx, const std::string& space) {
    return AssembleTestPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 61 49] /Contents 4 0 R "
         "/Resources << /XObject << /Im0 5 0 R >> >> >>",
         TestStreamObject("", "1 0 0 rg 0 0 61 12 re f 0 0 1 rg 0 24 61 12 re f q 41 0 0 29 10 10 cm /Im0 Do Q"),
         TestStreamObject("/Type /XObject /Subtype /Image /Width 41 /Height 29 /ColorSpace " + space +
                              " /BitsPerComponent 8 /SMaskInData 1 /Filter /JPXDecode",
                          jpx)});
  };
  ExpectScenesMatchAPeer({{"RGB with opacity", page(picture({c8, c8, c8, alpha}, 1), "/DeviceRGB")},
                          {"grey with opacity", page(picture({c8, alpha}, 2), "/DeviceGray")}});
}

}  // namespace
