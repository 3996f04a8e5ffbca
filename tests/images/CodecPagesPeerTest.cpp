// SPDX-License-Identifier: Apache-2.0
// Pages with DCT (JPEG) and JPX (JPEG 2000) images in each colour space,
// drawn whole and compared with the peers by the project's rule at 150 dpi.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "core/Flate.h"
#include "images/ImageDecoder.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/Jp2Fixtures.h"
#include "tests/common/JpegFixtures.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/images/ImageTestPdf.h"

namespace {

// A page 2 points per image pixel wide with the image drawn over all of it
// but a 10-point margin; the image stream holds the bytes as they are.
std::string CodecPagePDF(const std::string& bytes, int width, int height, const std::string& filter,
                         const std::string& extra) {
  // Object 6: a soft mask of the image's size, a horizontal ramp, for the
  // images whose extra entries name it.
  std::string ramp;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ramp += char(x * 255 / std::max(width - 1, 1));
  const std::string mask = CompressString(ramp);
  const std::string w = std::to_string(width * 2), h = std::to_string(height * 2);
  const std::string draw = "q " + w + " 0 0 " + h + " 10 10 cm /Im0 Do Q";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width * 2 + 20) + " " +
          std::to_string(height * 2 + 20) + "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
      "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
          " /BitsPerComponent 8 /Filter " + filter + " " + extra + " /Length " + std::to_string(bytes.size()) +
          " >>\nstream\n" + bytes + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
          " /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode /Length " + std::to_string(mask.size()) +
          " >>\nstream\n" + mask + "\nendstream"};
  return AssembleTestPDF(objs);
}

bool RenderOurs(const std::string& pdf, double dpi, TRGBImage& image, std::string* error = nullptr) {
  return RenderPDFBytes(pdf, dpi, image, error);
}

std::string WriteTemp(const std::string& pdf) {
  char name[] = "/tmp/velomira-codec-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  const bool ok = write(fd, pdf.data(), pdf.size()) == ssize_t(pdf.size());
  close(fd);
  return ok ? name : std::string();
}

struct TPeerResult {
  double Poppler = 0, Mupdf = 0;
  bool Any = false;
};

TPeerResult CompareWithPeers(const std::string& pdf, int dpi, std::string* error = nullptr) {
  TPeerResult r;
  TRGBImage ours, poppler, mupdf;
  if (!RenderOurs(pdf, dpi, ours, error)) return r;
  const std::string path = WriteTemp(pdf);
  if (RenderWithPdftoppm(path, dpi, poppler)) r.Poppler = ImageAgreement(ours, poppler), r.Any = true;
  if (RenderWithMutool(path, dpi, mupdf)) r.Mupdf = ImageAgreement(ours, mupdf), r.Any = true;
  std::remove(path.c_str());
  return r;
}

const char kSeparation[] =
    "/ColorSpace [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
    "/C1 [0.1 0.9 0.3 0] /N 1 >>]";

}  // namespace

TEST(CodecPagesPeer, DCTImagesMatchThePeers) {
  auto jpeg = [](int components, bool progressive, bool adobe = true) {
    TJpegFixture f;
    f.Components = components;
    f.Progressive = progressive;
    f.AdobeMarker = adobe;
    f.Quality = 90;
    return WriteJpegFixture(f);
  };
  TJpegFixture lab;
  lab.Components = 3;
  lab.StoreRGB = true;  // no colour transform: the samples are L*, a*, b* codes
  struct TCase {
    const char* Name;
    std::string Jpeg;
    std::string Extra;
  } cases[] = {
      {"Gray", jpeg(1, false), "/ColorSpace /DeviceGray"},
      {"RGB", jpeg(3, false), "/ColorSpace /DeviceRGB"},
      {"RGB progressive", jpeg(3, true), "/ColorSpace /DeviceRGB"},
      {"CMYK", jpeg(4, false), "/ColorSpace /DeviceCMYK"},
      {"CMYK without the Adobe marker", jpeg(4, false, false), "/ColorSpace /DeviceCMYK"},
      {"CMYK Decode 1 0", jpeg(4, false), "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]"},
      {"Separation", jpeg(1, false), kSeparation},
      {"Separation Decode 1 0", jpeg(1, false), std::string(kSeparation) + " /Decode [1 0]"},
      {"Lab", WriteJpegFixture(lab), "/ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-15 15 -15 15] >>]"},
      {"RGB with an SMask", jpeg(3, false), "/ColorSpace /DeviceRGB /SMask 6 0 R"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error;
    const TPeerResult r = CompareWithPeers(CodecPagePDF(c.Jpeg, 67, 45, "/DCTDecode", c.Extra), 150, &error);
    EXPECT_EQ(error, "");
    if (!r.Any) GTEST_SKIP() << "no peer is available";
    EXPECT_GE(std::max(r.Poppler, r.Mupdf), kMatchShare) << "pdftoppm " << r.Poppler << ", mutool " << r.Mupdf;
  }
}

TEST(CodecPagesPeer, JPXImagesMatchThePeers) {
  const TJp2Component c8, half{2, 2, 8, false};
  auto jp2 = [](std::vector<TJp2Component> comps, int space, bool codestream) {
    TJp2Fixture f;
    f.Width = 67;
    f.Height = 45;
    f.Components = std::move(comps);
    f.ColorSpace = space;
    f.Codestream = codestream;
    f.Smooth = true;
    return WriteJp2Fixture(f);
  };
  std::string lookup;
  for (int i = 0; i < 256; ++i) lookup += {char(i), char(255 - i), char(i * 7)};
  std::string hex;
  for (unsigned char b : lookup) {
    static const char* d = "0123456789ABCDEF";
    hex += d[b >> 4];
    hex += d[b & 15];
  }
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Extra;
  } cases[] = {
      {"RGB file", jp2({c8, c8, c8}, 1, false), "/ColorSpace /DeviceRGB"},
      {"RGB without a ColorSpace entry", jp2({c8, c8, c8}, 1, false), ""},
      {"grey file", jp2({c8}, 2, false), "/ColorSpace /DeviceGray"},
      {"CMYK codestream", jp2({c8, c8, c8, c8}, 0, true), "/ColorSpace /DeviceCMYK"},
      {"Indexed codestream", jp2({c8}, 0, true), "/ColorSpace [/Indexed /DeviceRGB 255 <" + hex + ">]"},
      {"sYCC 4:2:0", jp2({c8, half, half}, 3, false), ""},
      {"Separation", jp2({c8}, 2, false), kSeparation},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_FALSE(c.Bytes.empty());
    std::string error;
    const TPeerResult r = CompareWithPeers(CodecPagePDF(c.Bytes, 67, 45, "/JPXDecode", c.Extra), 150, &error);
    EXPECT_EQ(error, "");
    if (!r.Any) GTEST_SKIP() << "no peer is available";
    EXPECT_GE(std::max(r.Poppler, r.Mupdf), kMatchShare) << "pdftoppm " << r.Poppler << ", mutool " << r.Mupdf;
  }
}

TEST(CodecPagesPeer, UnreadableDataFailsTheImageAndThePageGoesOn) {
  for (const char* filter : {"/DCTDecode", "/JPXDecode"}) {
    SCOPED_TRACE(filter);
    const std::string junk(200, '\x5A');
    TRGBImage ours;
    std::string error;
    ASSERT_TRUE(RenderOurs(CodecPagePDF(junk, 20, 10, filter, "/ColorSpace /DeviceRGB"), 72, ours, &error));
    // JPEG bytes that do not start a picture fail the image; JPEG 2000 bytes
    // of no known kind leave it out.
    if (std::string(filter) == "/DCTDecode") {
      EXPECT_NE(error, "");
    }
    EXPECT_EQ(ours.At(25, 15)[0], 255);
  }
}

// Page 1 of every corpus file with JPEG 2000 images at 150 dpi against both
// peers; the peers read encrypted files decrypted by qpdf.
TEST(CodecCorpus, JPXPagesMatchAPeer) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS not set";
  std::map<std::string, std::string> passwords;
  for (const TCorpusReference& r : ReadCorpusReference(root))
    if (r.Password != "-" && r.Password != "(empty)" && r.Password != "(unknown)") passwords[r.Path] = r.Password;
  int files = 0;
  for (const std::string& path : CorpusPdfFiles(root)) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.find("/JPXDecode") == std::string::npos) continue;
    ++files;
    const std::string rel = path.substr(root.size() + 1);
    const std::string password = passwords.count(rel) ? passwords[rel] : "";
    TRGBImage ours;
    ASSERT_TRUE(RenderPDFBytes(bytes, 150, ours, nullptr, password)) << rel;
    std::string peerFile = path;
    std::string decrypted;
    if (!password.empty()) {
      decrypted = WriteTemp("");
      std::string cmd = "qpdf --password=" + password + " --decrypt '" + path + "' " + decrypted + " 2>/dev/null";
      ASSERT_EQ(std::system(cmd.c_str()) & 0xFF00, 0) << rel;
      peerFile = decrypted;
    }
    TRGBImage poppler, mupdf;
    const double a = RenderWithPdftoppm(peerFile, 150, poppler) ? ImageAgreement(ours, poppler) : 0;
    const double b = RenderWithMutool(peerFile, 150, mupdf) ? ImageAgreement(ours, mupdf) : 0;
    if (!decrypted.empty()) std::remove(decrypted.c_str());
    // Pictures of 2 x 1 pixels with their soft mask inside the JPEG 2000
    // data (SMaskInData): pdftoppm draws them opaque, mutool with the mask
    // but smoothed over the 15 times they are enlarged, where we repeat
    // pixels; the page matches neither by the rule.
    const bool maskInData = rel == "render/jpx_smaskindata.pdf";
    std::printf("%-32s pdftoppm %.4f  mutool %.4f%s\n", rel.c_str(), a, b, maskInData ? "  (SMaskInData)" : "");
    if (!maskInData) {
      EXPECT_GE(std::max(a, b), kMatchShare) << rel;
    }
  }
  EXPECT_GT(files, 0);
}

// Every page of every corpus file with fax images at 150 dpi against both peers.
TEST(CodecCorpus, CCITTPagesMatchAPeer) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS not set";
  // Pages whose differences lie outside the fax images: a stencil filled
  // with a tiling pattern of pictures (painted in a plain colour here), a
  // 16-pixel picture on an 8-pixel page (sampled apart; equal to both peers
  // at 1200 dpi), and pages with colour images of other types.
  const std::set<std::pair<std::string, int32_t>> outside = {
      {"render/issue13561_reduced.pdf", 1},
      {"documents/007-imagemagick-images__imagemagick-CCITTFaxDecode.pdf", 1},
      {"structure/fax-decode-parms.pdf", 3},
      {"structure/fax-decode-parms.pdf", 4}};
  int files = 0;
  for (const std::string& path : CorpusPdfFiles(root)) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.find("/CCITTFaxDecode") == std::string::npos) continue;
    ++files;
    const std::string rel = path.substr(root.size() + 1);
    TKestrel api;
    TMemoryStream in(bytes);
    ASSERT_EQ(api.OpenDocumentStream(in, u""), 1) << rel;
    const int32_t pages = api.GetPageTotal();
    for (int32_t page = 1; page <= pages; ++page) {
      TMemoryStream out;
      ASSERT_EQ(api.RenderPageToImageStream(page, 0, 150, out), 1) << rel << " page " << page;
      TBitmap bitmap;
      out.SetPosition(0);
      ASSERT_TRUE(bitmap.LoadFromStream(out));
      const TRGBImage ours = RGBImageFromBitmap(bitmap);
      TRGBImage poppler, mupdf;
      const double a = RenderWithPdftoppm(path, 150, poppler, page) ? ImageAgreement(ours, poppler) : 0;
      const double b = RenderWithMutool(path, 150, mupdf, page) ? ImageAgreement(ours, mupdf) : 0;
      const bool excused = outside.count({rel, page}) != 0;
      std::printf("%-40s page %d pdftoppm %.4f  mutool %.4f%s\n", rel.c_str(), page, a, b,
                  excused ? "  (outside the fax images)" : "");
      if (!excused) {
        EXPECT_GE(std::max(a, b), kMatchShare) << rel << " page " << page;
      }
    }
  }
  EXPECT_GT(files, 0);
}
