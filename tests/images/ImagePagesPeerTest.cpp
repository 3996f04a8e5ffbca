// SPDX-License-Identifier: Apache-2.0
// Image XObjects of every colour space, depth and byte filter on pages written
// here, rendered whole and compared with the peers: exactly at 72 dpi where
// image pixels fall on device pixels, by the project's rule at 150 dpi.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "images/ImageDecoder.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/images/ImageTestPdf.h"

namespace {

// Renders one image XObject per case, each a colour space, depth, Decode array and byte filter, on
// a page built by ImagePagePDF, and compares our pixels with mutool exactly at 72 dpi for cases
// marked Exact and with pdftoppm or mutool by ImageAgreement at 72 and 150 dpi. TTempPDF writes
// the bytes to a temporary file for the peers, which read files, and removes it when it goes out
// of scope. Further tests check that an image drawn a hundred times is decoded once and that
// undecodable JBIG2 data or an oversized image leaves the page rendered with the error reported as
// expected.
bool RenderOurs(const std::string& pdf, double dpi, TRGBImage& image, std::string* error = nullptr) {
  return RenderPDFBytes(pdf, dpi, image, error);
}

// The file in a private temporary place for a peer that reads files.
class TTempPDF {
 public:
  // On any failure Path stays empty, which the test asserts against before using it.
  explicit TTempPDF(const std::string& pdf) {
    char name[] = "/tmp/velomira-image-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    FPath = name;
    const bool ok = write(fd, pdf.data(), pdf.size()) == ssize_t(pdf.size());
    close(fd);
    if (!ok) FPath.clear();
  }
  // Only a kept path is unlinked.
  ~TTempPDF() {
    if (!FPath.empty()) unlink(FPath.c_str());
  }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

std::string SRGBProfileStream() {
  // Little CMS is asked twice: first with no buffer for the size, then to write the profile into a
  // string of that size.
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(p, bytes.data(), &size);
  cmsCloseProfile(p);
  // /N 3 matches the three components of the RGB profile.
  return "<< /N 3 /Length " + std::to_string(bytes.size()) + " >>\nstream\n" + bytes + "\nendstream";
}

// Writes each value's low byte as two uppercase hex digits between angle brackets; {0, 255} gives
// "<00FF>".
std::string HexOf(const std::vector<int>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "<";
  for (int b : bytes) {
    s += digits[(b >> 4) & 15];
    s += digits[b & 15];
  }
  return s + ">";
}

// Lookup tables of distinct colours.
std::string RGBLookup(int entries) {
  // Three bytes per entry: entry 0 is 0, 40, 255 and entry 1 is 97, 93, 224.
  std::vector<int> bytes;
  for (int i = 0; i < entries; ++i) {
    bytes.push_back((i * 97) % 256);
    bytes.push_back((i * 53 + 40) % 256);
    bytes.push_back(255 - (i * 31) % 256);
  }
  return HexOf(bytes);
}

struct TPageCase {
  const char* Name;
  int Components;
  int Bits;
  const char* Filter;
  std::string Extra;
  // Extra objects the colour space refers to; the cases refer to the first as 6 0 R.
  std::vector<std::string> Objects;
  bool Exact;     // must equal mutool's pixels inside the image at 72 dpi
  // Passed to GradientImage so index samples stay within the lookup's highest index; -1 leaves
  // samples unlimited.
  int MaxValue = -1;  // samples limited to this value (indices)
};

std::vector<TPageCase> PageCases() {
  const std::string sep =
      "/ColorSpace [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
      "/C1 [0.1 0.8 0.3 0.05] /N 1 >>]";
  const std::string devn = "/ColorSpace [/DeviceN [/Cyan /Magenta] /DeviceCMYK 6 0 R]";
  const std::string devnFunction =
      "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length 9 >>\nstream\n{ 0 0 }\n\nendstream";
  // Cases not marked Exact use spaces that need colour conversion, where only the shared agreement
  // rule applies.
  return {
      {"gray 1 bit", 1, 1, "", "/ColorSpace /DeviceGray", {}, true},
      {"gray 2 bits Flate", 1, 2, "/FlateDecode", "/ColorSpace /DeviceGray", {}, true},
      {"gray 4 bits LZW", 1, 4, "/LZWDecode", "/ColorSpace /DeviceGray", {}, true},
      {"gray 8 bits RunLength", 1, 8, "/RunLengthDecode", "/ColorSpace /DeviceGray", {}, true},
      {"gray 16 bits ASCIIHex", 1, 16, "/ASCIIHexDecode", "/ColorSpace /DeviceGray", {}, true},
      {"gray 8 bits ASCII85 Decode 1 0", 1, 8, "/ASCII85Decode", "/ColorSpace /DeviceGray /Decode [1 0]", {}, true},
      {"gray 1 bit Decode 1 0", 1, 1, "/FlateDecode", "/ColorSpace /DeviceGray /Decode [1 0]", {}, true},
      {"CalGray 8 bits", 1, 8, "/FlateDecode", "/ColorSpace [/CalGray << /WhitePoint [0.9505 1 1.089] >>]", {}, false},
      {"RGB 1 bit", 3, 1, "/FlateDecode", "/ColorSpace /DeviceRGB", {}, true},
      {"RGB 2 bits", 3, 2, "/LZWDecode", "/ColorSpace /DeviceRGB", {}, true},
      {"RGB 4 bits", 3, 4, "/RunLengthDecode", "/ColorSpace /DeviceRGB", {}, true},
      {"RGB 8 bits A85 Flate", 3, 8, "[ /ASCII85Decode /FlateDecode ]", "/ColorSpace /DeviceRGB", {}, true},
      {"RGB 16 bits", 3, 16, "/FlateDecode", "/ColorSpace /DeviceRGB", {}, true},
      {"RGB 8 bits Decode", 3, 8, "/FlateDecode", "/ColorSpace /DeviceRGB /Decode [1 0 0 1 0.2 0.8]", {}, true},
      {"CMYK 8 bits", 4, 8, "/FlateDecode", "/ColorSpace /DeviceCMYK", {}, false},
      {"CMYK 4 bits", 4, 4, "/LZWDecode", "/ColorSpace /DeviceCMYK", {}, false},
      {"CMYK 8 bits Decode 1 0", 4, 8, "/FlateDecode", "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]", {}, false},
      {"Indexed 8 bits", 1, 8, "/FlateDecode", "/ColorSpace [/Indexed /DeviceRGB 255 " + RGBLookup(256) + "]", {}, true},
      {"Indexed 4 bits", 1, 4, "/ASCIIHexDecode", "/ColorSpace [/Indexed /DeviceRGB 15 " + RGBLookup(16) + "]", {}, true},
      {"Indexed 2 bits", 1, 2, "", "/ColorSpace [/Indexed /DeviceRGB 3 " + RGBLookup(4) + "]", {}, true},
      {"Indexed 1 bit", 1, 1, "/RunLengthDecode", "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>]", {}, true},
      {"Indexed gray base", 1, 8, "/FlateDecode", "/ColorSpace [/Indexed /DeviceGray 99 6 0 R]",
       {"<< /Length 100 >>\nstream\n" + std::string(50, '\x20') + std::string(50, '\xC0') + "\nendstream"}, true, 99},
      {"Indexed CMYK base", 1, 8, "/FlateDecode", "/ColorSpace [/Indexed /DeviceCMYK 2 <30000080 38080088 40100090>]", {}, false, 2},
      {"Lab 8 bits", 3, 8, "/FlateDecode", "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-15 15 -15 15] >>]", {}, false},
      {"Separation 8 bits", 1, 8, "/FlateDecode", sep, {}, false},
      {"Separation 4 bits Decode 1 0", 1, 4, "/FlateDecode", sep + " /Decode [1 0]", {}, false},
      {"DeviceN 8 bits", 2, 8, "/FlateDecode", devn, {devnFunction}, false},
      {"ICCBased RGB", 3, 8, "/FlateDecode", "/ColorSpace [/ICCBased 6 0 R]", {SRGBProfileStream()}, false},
  };
}

TEST(ImagePagesPeer, ColourSpacesDepthsAndFiltersMatchThePeers) {
  for (const TPageCase& c : PageCases()) {
    SCOPED_TRACE(c.Name);
    TTestImage image = GradientImage(40, 30, c.Components, c.Bits, c.MaxValue);
    // One page per case; the same bytes go to our renderer and, through the file, to the peers.
    const std::string pdf = ImagePagePDF(image, c.Filter, c.Extra, c.Objects);
    TTempPDF file(pdf);
    ASSERT_FALSE(file.Path().empty());

    TRGBImage ours72;
    std::string error;
    ASSERT_TRUE(RenderOurs(pdf, 72, ours72, &error));
    EXPECT_EQ(error, "");
    if (c.Exact) {
      TRGBImage mutool;
      // GTEST_SKIP returns from the whole test, so the remaining cases are not run either.
      if (!RenderWithMutool(file.Path(), 72, mutool)) GTEST_SKIP() << "mutool is not available";
      ASSERT_EQ(mutool.Width, ours72.Width);
      int worst = 0;
      // The window x 10 to 49, y 10 to 39 covers the image's 40 x 30 device pixels at 72 dpi.
      for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 50; ++x)
          for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(ours72.At(x, y)[k]) - int(mutool.At(x, y)[k])));
      // 16-bit samples: the peer rounds, the high byte truncates.
      EXPECT_LE(worst, c.Bits == 16 ? 1 : 0);
    }
    for (int dpi : {72, 150}) {
      TRGBImage ours, poppler, mupdf;
      ASSERT_TRUE(RenderOurs(pdf, dpi, ours));
      const bool havePoppler = RenderWithPdftoppm(file.Path(), dpi, poppler);
      const bool haveMupdf = RenderWithMutool(file.Path(), dpi, mupdf);
      // As above, a missing pair of peers skips every remaining case.
      if (!havePoppler && !haveMupdf) GTEST_SKIP() << "no peer is available";
      const double a = havePoppler ? ImageAgreement(ours, poppler) : 0;
      const double b = haveMupdf ? ImageAgreement(ours, mupdf) : 0;
      EXPECT_GE(std::max(a, b), kMatchShare) << dpi << " dpi: pdftoppm " << a << ", mutool " << b;
    }
  }
}

TEST(ImagePagesPeer, AnImageDrawnAHundredTimesIsDecodedAndWrappedOnce) {
  TTestImage image = GradientImage(20, 10, 3, 8);
  std::string content;
  // A 10 x 10 grid of offsets 2 points apart across and 3 up, a hundred draws of one XObject.
  for (int i = 0; i < 100; ++i)
    content += "q 20 0 0 10 " + std::to_string(i % 10 * 2) + " " + std::to_string(i / 10 * 3) + " cm /Im0 Do Q\n";
  const std::string pdf = ImagePagePDF(image, "/FlateDecode", "/ColorSpace /DeviceRGB", {}, content);
  const TPDFImageDecoderCounters before = ImageDecoderCounters();
  TRGBImage ours;
  ASSERT_TRUE(RenderOurs(pdf, 72, ours));
  // One decode and one wrap however often the image is drawn.
  EXPECT_EQ(ImageDecoderCounters().Decodes - before.Decodes, 1u);
  EXPECT_EQ(ImageDecoderCounters().Wraps - before.Wraps, 1u);
}

TEST(ImagePagesPeer, UndecodableJBIG2DataDrawsNothingAndThePageGoesOn) {
  TTestImage image = GradientImage(40, 30, 3, 8);
  const std::string content = "q 40 0 0 30 10 10 cm /Im0 Do Q 1 0 0 rg 0 0 5 5 re f";
  // The JBIG2 filter is named over plain RGB samples, so decoding fails.
  const std::string pdf = ImagePagePDF(image, "/JBIG2Decode", "/ColorSpace /DeviceRGB", {}, content);
  TRGBImage ours;
  std::string error;
  ASSERT_TRUE(RenderOurs(pdf, 72, ours, &error));
  // The failed image leaves no error text; the page goes on to the red square drawn after it.
  EXPECT_EQ(error, "");
  EXPECT_EQ(ours.At(20, 20)[0], 255);  // the image left out: white
  EXPECT_EQ(ours.At(2, 47)[1], 0);     // the square after it is drawn
}

TEST(ImagePagesPeer, AnImageOverTheLimitsFailsAndThePageGoesOn) {
  TTestImage image = GradientImage(4, 4, 1, 8);
  // 70000 x 70000 samples: refused before anything is allocated.
  std::string pdf = ImagePagePDF(image, "", "/ColorSpace /DeviceGray");
  // 70000 x 70000 is 4.9 billion samples, more than 32 bits can count.
  const std::string from = "/Width 4 /Height 4", to = "/Width 70000 /Height 70000";
  // The longer text moves every later byte by 8, so the cross-reference offsets no longer match.
  pdf.replace(pdf.find(from), from.size(), to);
  // The cross-reference offsets moved; the reader repairs them.
  TRGBImage ours;
  std::string error;
  ASSERT_TRUE(RenderOurs(pdf, 72, ours, &error));
  // The page still renders, with this error text reported.
  EXPECT_EQ(error, "Error rendering image");
}

}  // namespace
