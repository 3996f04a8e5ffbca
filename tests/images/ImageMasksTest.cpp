// SPDX-License-Identifier: Apache-2.0
// Masked images and inline images: soft masks, mask streams, colour keys and
// stencils on pages compared with the peers; the end-of-data search of
// inline images; the stencil PNG palette; the rows for the external
// renderer through the recording back end.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "core/ByteFilters.h"
#include "core/Document.h"
#include "core/Flate.h"
#include "core/Objects.h"
#include "core/PngCodec.h"
#include "images/ImageDecoder.h"
#include "images/InlineImage.h"
#include "platform/Bitmap.h"
#include "platform/Gdi.h"
#include "platform/Stream.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Renderer.h"
#include "tests/common/ChildMemoryGrowth.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/images/ImageTestPdf.h"

namespace {

// Builds small PDFs whose pages draw masked and inline images, renders them with the project's
// renderer and checks that the result agrees with pdftoppm or mutool, skipping when neither is
// installed. Helpers write stream objects, image dictionaries and an 80 x 60 page with a striped
// background, so every masked case shows whether the background comes through where the mask
// leaves it. Other tests call the inline-image reader and the image decoder directly: where inline
// data ends for each filter, how abbreviated keys and colour spaces resolve, how a stencil PNG's
// palette is patched and restored, which colour-key limits and pixel rows reach the painter. A
// last test measures the resident memory each output format takes to draw a huge mask small.
TTestImage Pixels1Bit(int w, int h) { return GradientImage(w, h, 1, 1); }

// A 1-bit disc: masks with edges that resampling moves by a pixel at most.
TTestImage Disc1Bit(int w, int h) {
  TTestImage image;
  image.Width = w;
  image.Height = h;
  image.Components = 1;
  image.Bits = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixel centres are scaled to the unit square and measured from its middle, so the disc
      // keeps its shape at any size; with w 20, column 10 gives dx = 10.5 / 20 - 0.5 = 0.025.
      const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
      // A squared distance under 0.12 (a radius near 0.35 of the side) gives 1; a corner pixel,
      // with dx and dy near 0.475, gives about 0.45 and so 0.
      image.Samples.push_back(dx * dx + dy * dy < 0.12 ? 1 : 0);
    }
  return image;
}


bool RenderOurs(const std::string& pdf, double dpi, TRGBImage& image, std::string* error = nullptr) {
  // The result and the optional error text come straight from RenderPDFBytes.
  return RenderPDFBytes(pdf, dpi, image, error);
}

std::string TempFile(const std::string& bytes) {
  // mkstemp replaces the six X characters in place and creates the file, so the array must stay
  // writable.
  char name[] = "/tmp/velomira-mask-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return {};
  // A short write counts as failure, so a peer is never handed a truncated file; the caller gets
  // an empty name and must unlink a name it does get.
  const bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  return ok ? name : std::string();
}

// Matches either peer by the project's rule at 72 and 150 dpi.
void ExpectPeersAgree(const std::string& pdf, const std::string& name) {
  const std::string path = TempFile(pdf);
  // An ASSERT in a void helper returns from this helper only; the calling test goes on with its
  // next case.
  ASSERT_FALSE(path.empty());
  for (int dpi : {72, 150}) {
    TRGBImage ours, poppler, mupdf;
    std::string error;
    ASSERT_TRUE(RenderOurs(pdf, dpi, ours, &error)) << name;
    EXPECT_EQ(error, "") << name;
    const bool havePoppler = RenderWithPdftoppm(path, dpi, poppler);
    const bool haveMupdf = RenderWithMutool(path, dpi, mupdf);
    // With neither peer installed the temporary file is removed first, because GTEST_SKIP returns
    // from this helper at once.
    if (!havePoppler && !haveMupdf) {
      unlink(path.c_str());
      GTEST_SKIP() << "no peer is available";
    }
    // A missing peer scores 0, so the maximum comes from the peer that ran and one peer at
    // kMatchShare is enough to pass.
    const double a = havePoppler ? ImageAgreement(ours, poppler) : 0;
    const double b = haveMupdf ? ImageAgreement(ours, mupdf) : 0;
    EXPECT_GE(std::max(a, b), kMatchShare) << name << " at " << dpi << " dpi: pdftoppm " << a << ", mutool " << b;
    // When the environment variable names a directory, the three renders of a failing case are
    // saved there as PPM files named by case and dpi.
    if (std::max(a, b) < kMatchShare && getenv("VELOMIRA_KEEP_FAILED")) {
      const std::string base = std::string(getenv("VELOMIRA_KEEP_FAILED")) + "/" + name + "-" + std::to_string(dpi);
      SavePPM(ours, base + "-ours.ppm");
      SavePPM(poppler, base + "-poppler.ppm");
      SavePPM(mupdf, base + "-mutool.ppm");
    }
  }
  unlink(path.c_str());
}

std::string StreamObject(const std::string& dict, const std::string& data) {
  // The /Length is the byte count of data, which may hold any bytes, including compressed ones.
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string ImageDict(const TTestImage& image, const std::string& extra) {
  // The caller's extra text adds the colour space, filter and mask entries; width, height and
  // depth come from the image.
  return "/Type /XObject /Subtype /Image /Width " + std::to_string(image.Width) + " /Height " +
         std::to_string(image.Height) + " /BitsPerComponent " + std::to_string(image.Bits) + " " + extra;
}

// A page of 80 x 60 points: a striped background, then the content.
std::string MaskPage(const std::string& content, const std::vector<std::string>& objects,
                     const std::string& resources) {
  // An orange field with blue bands at heights 0 to 10 and 30 to 40 lies under the content, so any
  // transparent pixel shows one of two known colours.
  const std::string page = "0.9 0.6 0.2 rg 0 0 80 60 re f 0.2 0.3 0.8 rg 0 0 80 10 re f 0 30 80 10 re f\n" + content;
  // Objects are numbered 1 catalog, 2 pages, 3 page, 4 content, and the caller's objects follow
  // from 5, which is why the tests refer to 5 0 R and 6 0 R.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 80 60] /Contents 4 0 R /Resources " + resources + " >>",
      StreamObject("", page)};
  objs.insert(objs.end(), objects.begin(), objects.end());
  return AssembleTestPDF(objs);
}

TEST(ImageMasks, MaskedImagesMatchThePeers) {
  const TTestImage rgb = GradientImage(40, 30, 3, 8);
  // The 40 x 30 RGB image is compressed once and shared by every case; only its dictionary's mask
  // entry changes.
  const std::string rgbData = CompressString(PackSamples(rgb));
  auto gray = [](int w, int h, int bits) { return GradientImage(w, h, 1, bits); };
  struct TCase {
    const char* name;
    std::string imageExtra;  // what the image dictionary adds (its mask)
    std::vector<std::string> more;  // objects 6 on
  };
  // Each mask stream is Flate-compressed with its samples packed at its own depth.
  auto maskObject = [&](const TTestImage& m, const std::string& extra) {
    return StreamObject(ImageDict(m, extra + " /Filter /FlateDecode"), CompressString(PackSamples(m)));
  };
  const TTestImage stencilBits = Pixels1Bit(40, 30);
  // Soft masks of the same size, twice (80 x 60) and half (20 x 15) the image's 40 x 30 check
  // resampling; a Decode of 1 0 inverts; the colour key hides pixels whose red lies in 0 to 120,
  // whatever their green and blue.
  const std::vector<TCase> cases = {
      {"8-bit SMask as large", "/SMask 6 0 R", {maskObject(gray(40, 30, 8), "/ColorSpace /DeviceGray")}},
      {"8-bit SMask larger", "/SMask 6 0 R", {maskObject(gray(80, 60, 8), "/ColorSpace /DeviceGray")}},
      {"8-bit SMask smaller", "/SMask 6 0 R", {maskObject(gray(20, 15, 8), "/ColorSpace /DeviceGray")}},
      {"1-bit SMask larger", "/SMask 6 0 R", {maskObject(Disc1Bit(80, 60), "/ColorSpace /DeviceGray")}},
      {"1-bit SMask smaller", "/SMask 6 0 R", {maskObject(Disc1Bit(20, 15), "/ColorSpace /DeviceGray")}},
      {"SMask Decode 1 0", "/SMask 6 0 R", {maskObject(gray(40, 30, 8), "/ColorSpace /DeviceGray /Decode [1 0]")}},
      {"Mask stream", "/Mask 6 0 R", {maskObject(stencilBits, "/ImageMask true")}},
      {"Mask stream larger, Decode 1 0", "/Mask 6 0 R",
       {maskObject(Disc1Bit(80, 60), "/ImageMask true /Decode [1 0]")}},
      {"RGB colour key", "/Mask [0 120 0 255 0 255]", {}},
  };
  for (const TCase& c : cases) {
    // The image is object 5 and its mask, when it has one, object 6.
    std::vector<std::string> objs = {StreamObject(ImageDict(rgb, "/ColorSpace /DeviceRGB /Filter /FlateDecode " + c.imageExtra), rgbData)};
    objs.insert(objs.end(), c.more.begin(), c.more.end());
    // The matrix maps the unit square to 40 x 30 points at (20, 15), so the image sits centred on
    // the 80 x 60 page.
    ExpectPeersAgree(MaskPage("q 40 0 0 30 20 15 cm /Im0 Do Q", objs, "<< /XObject << /Im0 5 0 R >> >>"), c.name);
  }
  // A 1 x 1 image spreads over its mask.
  const TTestImage dot = Pixels(1, 1, 3, 8, {200, 30, 90});
  // The single colour is stretched over the 40 x 30 mask, so the mask alone shapes what is seen.
  ExpectPeersAgree(MaskPage("q 40 0 0 30 20 15 cm /Im0 Do Q",
                            {StreamObject(ImageDict(dot, "/ColorSpace /DeviceRGB /SMask 6 0 R"), PackSamples(dot)),
                             maskObject(gray(40, 30, 8), "/ColorSpace /DeviceGray")},
                            "<< /XObject << /Im0 5 0 R >> >>"),
                   "1 x 1 image, 40 x 30 SMask");
}

TEST(ImageMasks, ColourKeysInEverySpace) {
  struct TCase {
    const char* name;
    int comps, bits;
    std::string extra;
  };
  const TCase cases[] = {
      {"Gray", 1, 8, "/ColorSpace /DeviceGray /Mask [100 180]"},
      {"Gray 4 bits", 1, 4, "/ColorSpace /DeviceGray /Mask [3 7]"},
      {"CMYK", 4, 8, "/ColorSpace /DeviceCMYK /Mask [0 90 0 255 0 255 0 255]"},
      {"CMYK Decode 1 0", 4, 8, "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] /Mask [0 90 0 255 0 255 0 255]"},
      {"Indexed", 1, 8, "/ColorSpace [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFF00>] /Mask [1 2]"},
  };
  for (const TCase& c : cases) {
    // The Indexed case keeps samples at most 3, its highest index; -1 leaves the gradient
    // unlimited.
    const TTestImage image = GradientImage(40, 30, c.comps, c.bits, c.name == std::string("Indexed") ? 3 : -1);
    ExpectPeersAgree(MaskPage("q 40 0 0 30 20 15 cm /Im0 Do Q",
                              {StreamObject(ImageDict(image, c.extra), PackSamples(image))},
                              "<< /XObject << /Im0 5 0 R >> >>"),
                     c.name);
  }
}

TEST(ImageMasks, StencilsInTheFillColour) {
  const TTestImage stencil = Pixels1Bit(40, 30);
  const std::string image = StreamObject(ImageDict(stencil, "/ImageMask true"), PackSamples(stencil));
  const std::string inverted = StreamObject(ImageDict(stencil, "/ImageMask true /Decode [1 0]"), PackSamples(stencil));
  // Im0 is drawn in red, green and black in three quadrants and its inverted copy Im1 in blue in
  // the fourth, so the fill colour at each Do must reach the stencil.
  ExpectPeersAgree(MaskPage("1 0 0 rg q 40 0 0 30 0 0 cm /Im0 Do Q 0 0.6 0 rg q 40 0 0 30 40 0 cm /Im0 Do Q "
                            "0 0 1 rg q 40 0 0 30 0 30 cm /Im1 Do Q 0 g q 40 0 0 30 40 30 cm /Im0 Do Q",
                            {image, inverted}, "<< /XObject << /Im0 5 0 R /Im1 6 0 R >> >>"),
                   "stencils");

  // A hundred colours: decoded once, wrapped once.
  std::string content;
  // A 10 x 10 grid of 8 x 6 cells covers the 80 x 60 page, each cell with its own fill colour;
  // cell 37 lies at (56, 18).
  for (int i = 0; i < 100; ++i)
    content += std::to_string(i / 100.0) + " 0.2 " + std::to_string(1 - i / 100.0) + " rg q 8 0 0 6 " +
               std::to_string(i % 10 * 8) + " " + std::to_string(i / 10 * 6) + " cm /Im0 Do Q\n";
  // The counters are global, so the test compares differences taken around this one render.
  const TPDFImageDecoderCounters before = ImageDecoderCounters();
  TRGBImage ours;
  ASSERT_TRUE(RenderOurs(MaskPage(content, {image}, "<< /XObject << /Im0 5 0 R >> >>"), 72, ours));
  // Changing the fill colour must reuse the decoded stencil: one decode and one wrap for a hundred
  // draws.
  EXPECT_EQ(ImageDecoderCounters().Decodes - before.Decodes, 1u);
  EXPECT_EQ(ImageDecoderCounters().Wraps - before.Wraps, 1u);
}

TEST(ImageMasks, InlineImagesMatchThePeers) {
  // Every abbreviation; an Indexed lookup holding "/" and "/G"; Flate data
  // holding "EI " (stored deflate keeps the samples as they are).
  std::string indexedLookup = "(ab/Gcd/Ief/RGB)";  // the last entry is short: black
  std::string samples;
  // Indices 0 to 4 repeat over the 6 x 4 image, matching the lookup's highest index of 4 (five
  // entries).
  for (int i = 0; i < 24; ++i) samples += char(i % 5);
  std::string stored;
  // Two "EI " runs lie inside the samples; resized to 96 bytes they fill exactly the 8 x 4 RGB
  // image.
  std::string eiSamples = std::string(30, 'a') + "EI \x01\x02\x03" + std::string(30, 'b') + "EI mm nn oo pp" + std::string(12, 'c');
  eiSamples.resize(96, 'z');
  // Compression level 0 gives stored blocks, so the "EI " bytes appear unchanged in the compressed
  // data and the reader must not end the image there.
  CompressBuffer(eiSamples.data(), eiSamples.size(), stored, 0);
  // An 8 x 6 gray gradient, 48 bytes, feeds the filtered cases.
  const std::string gray = PackSamples(GradientImage(8, 6, 1, 8));
  // Eight images on a grid: filter abbreviations single and in arrays, an inverted Decode, an
  // Indexed lookup given inline, a colour space named in the page resources, a 16 x 2 stencil and
  // unabbreviated keys with DeviceCMYK.
  const std::string content =
      "q 8 0 0 6 2 2 cm BI /W 8 /H 6 /BPC 8 /CS /G /F /AHx ID\n" + EncodeForFilter(gray, "/ASCIIHexDecode") + "\nEI Q\n"
      "q 8 0 0 6 25 2 cm BI /W 8 /H 6 /BPC 8 /CS /G /F [/A85 /Fl] ID\n" + EncodeForFilter(gray, "[ /ASCII85Decode /FlateDecode ]") + "\nEI Q\n"
      "q 8 0 0 6 48 2 cm BI /W 8 /H 6 /BPC 8 /CS /G /F /RL /D [1 0] ID " + EncodeForFilter(gray, "/RunLengthDecode") + "\nEI Q\n"
      "q 6 0 0 4 2 20 cm BI /W 6 /H 4 /BPC 8 /CS [/I /RGB 4 " + indexedLookup + "] ID " + samples + "\nEI Q\n"
      "q 8 0 0 4 25 20 cm BI /W 8 /H 4 /BPC 8 /CS /RGB /F /Fl ID " + stored + "\nEI Q\n"
      "q 8 0 0 6 48 20 cm BI /W 8 /H 6 /BPC 8 /CS /CS0 /F /LZW ID " + EncodeForFilter(std::string(48, '\x01'), "/LZWDecode") + "\nEI Q\n"
      "1 0 0 rg q 16 0 0 2 2 40 cm BI /W 16 /H 2 /IM true ID \x0f\xf0\x33\xcc\nEI Q\n"
      "q 2 0 0 2 25 40 cm BI /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK ID " +
      std::string("\x00\xff\x00\x00\xff\x00\x00\x00\x00\x00\xff\x00\x20\x20\x20\x20", 16) + "\nEI Q\n";
  // The page resources supply CS0, the two-entry Indexed space the LZW image's samples of 1 refer
  // to.
  ExpectPeersAgree(MaskPage(content, {},
                            "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <FF000000FF00>] >> >>"),
                   "inline images");
}

// Inline data ends, one table: what ReadInlineImage takes as the data.
TEST(InlineImages, TheEndOfTheDataByFilter) {
  // Each case gives the text after BI, whether an image is found, the data taken and the text left
  // after EI.
  std::string stored;
  const std::string withEI = std::string(10, 'x') + "EI \x01\x02\x03" + std::string(5, 'y') + "EI abcdefghijk" + "zz";
  // Stored deflate keeps both inner "EI" runs readable in the compressed bytes.
  CompressBuffer(withEI.data(), withEI.size(), stored, 0);
  // The 22 bytes hold "EI" inside segments, so the end can only be found by stepping over
  // segments.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x04" "EI" "\xFF\xDA\x00\x02" "EI \x01\x02\xFF\x00\x05\xFF\xD9", 22);
  struct TCase {
    const char* name;
    std::string content;  // after BI
    bool found;
    std::string data;
    std::string after;  // what follows the image
  };
  // For a mask without a filter the data runs up to EI and keeps the space before it ("ab "); for
  // ASCII85 it stops at the end marker "~>", leaving the space out; raw data may hold an "EI" of
  // its own, as the second case expects.
  const std::vector<TCase> cases = {
      {"mask", " /W 8 /H 2 /IM true ID ab EI 1 w", true, "ab ", " 1 w"},
      {"raw data holding EI", " /W 5 /H 2 /BPC 1 /CS /G ID EI EI q", true, "EI ", " q"},
      {"ASCII85", " /W 1 /H 1 /F /A85 ID 87cURD]i,\"Ebo80~> EI Q", true, "87cURD]i,\"Ebo80~>", " Q"},
      {"DCT walks its segments", " /W 1 /H 1 /F /DCT ID " + jpeg + " EI Q", true, jpeg, " Q"},
      {"Flate inflates to the expected size", " /W 29 /H 1 /BPC 8 /CS /G /F /Fl ID " + stored + " EI Q", true, stored + " ", " Q"},
      {"no EI", " /W 1 /H 1 /F /AHx ID 00", false, "", ""},
      {"no ID", " /W 1 /H 1", false, "", ""},
  };
  for (const TCase& c : cases) {
    // position is 1-based: 3 points at the space after "BI", and after the read position - 1 is
    // the offset of the first character after EI.
    const std::string text = "BI" + c.content;
    int64_t position = 3;
    TPDFInlineImage image;
    // No resources and no fourth argument: only the image's own dictionary decides.
    EXPECT_EQ(ReadInlineImage(text, position, image, nullptr, nullptr), c.found) << c.name;
    // A text without EI or without ID gives false, and then nothing about data or position is
    // checked.
    if (!c.found) continue;
    EXPECT_EQ(image.Data, c.data) << c.name;
    EXPECT_EQ(text.substr(size_t(position - 1)), c.after) << c.name;
  }
}

TEST(InlineImages, KeysAbbreviationsAndColourSpaces) {
  TPDFStructure s;
  // CS0 is an Indexed space and CS1 a CalRGB space, for names resolved through these resources.
  TPDFDictionary* resources = PDFObjectAs<TPDFDictionary>(
      s.ParseObject("<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>] /CS1 [/CalRGB << >>] >> >>"));
  struct TCase {
    std::string keys;
    std::string colorSpace, filter, decodeParms;
  };
  // Abbreviated names expand, CS1 resolves as DeviceRGB, CS0 is written out as its array text, a
  // single DecodeParms dictionary is wrapped in an array and an unknown name gives "/DeviceRGB".
  const TCase cases[] = {
      {"/CS /RGB /F /AHx", "DeviceRGB", "/ASCIIHexDecode", ""},
      {"/CS /G /F [/AHx /Fl]", "DeviceGray", "[ /ASCIIHexDecode /FlateDecode ]", ""},
      {"/CS /CS1 /DP << /K -1 /Columns 8 >>", "DeviceRGB", "", "[ << /K -1 /Columns 8 >> ]"},
      {"/CS /CS0", "[ /Indexed /DeviceRGB 1 <000000FFFFFF> ]", "", ""},
      {"/CS /Nowhere", "/DeviceRGB", "", ""},
  };
  for (const TCase& c : cases) {
    const std::string text = "BI /W 1 /H 1 /BPC 8 " + c.keys + " ID xyzw EI";
    int64_t position = 3;
    TPDFInlineImage image;
    ASSERT_TRUE(ReadInlineImage(text, position, image, resources, nullptr)) << c.keys;
    EXPECT_EQ(image.ColorSpace, c.colorSpace) << c.keys;
    EXPECT_EQ(image.Filter, c.filter) << c.keys;
    EXPECT_EQ(image.DecodeParms, c.decodeParms) << c.keys;
  }
  // Without resources (a glyph procedure) a resource name gives no space.
  int64_t position = 3;
  TPDFInlineImage image;
  // Without resources the name CS0 cannot be resolved and the colour space stays empty.
  ASSERT_TRUE(ReadInlineImage("BI /W 1 /H 1 /CS /CS0 ID x EI", position, image, nullptr, nullptr));
  EXPECT_EQ(image.ColorSpace, "");

  // The lookup of an Indexed space keeps every byte, "/" and "/G" too.
  const std::string text = "BI /W 2 /H 1 /BPC 8 /CS [/I /RGB 1 (/G/I /RGB)] ID \x01\x01 EI";
  position = 3;
  ASSERT_TRUE(ReadInlineImage(text, position, image, nullptr, nullptr));
  TPDFImageDecoder d;
  // Only the lookup's first six bytes are used by two entries, but all nine are kept.
  d.LoadInlineImage(image, nullptr);
  EXPECT_EQ(d.ColorSpace, "Indexed");
  EXPECT_EQ(d.IndexedBase, "DeviceRGB");
  EXPECT_EQ(d.IndexedHival, 1);
  EXPECT_EQ(d.IndexedLookup, "/G/I /RGB");
  ASSERT_TRUE(d.Bitmap);
  // Sample 1 at x 1 takes entry 1, lookup bytes 3 to 5, "I", " " and "/", packed with the first
  // byte lowest.
  EXPECT_EQ(d.Bitmap->GetPixel(1, 0), uint32_t('I') | uint32_t(' ') << 8 | uint32_t('/') << 16);
}

// Returns true when every chunk's CRC-32 over its type and data equals the stored one; trailing
// bytes shorter than a chunk are not read.
bool PNGChunksValid(const std::string& png) {
  // Chunks start after the 8-byte signature; each is a big-endian length, a 4-byte type, the data
  // and a 4-byte CRC, 12 bytes at least.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                            uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    // The CRC covers the type and data, so it starts 4 bytes into the chunk and runs length + 4
    // bytes.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4));
    const size_t c = at + 8 + length;
    const uint32_t stored = uint32_t(uint8_t(png[c])) << 24 | uint32_t(uint8_t(png[c + 1])) << 16 |
                            uint32_t(uint8_t(png[c + 2])) << 8 | uint8_t(png[c + 3]);
    if (crc != stored) return false;
    at = c + 4;
  }
  return true;
}

TEST(ImageMasks, StencilPNGPaletteIsRecolouredAndRestored) {
  // A two-entry palette PNG, black then white.
  const std::string header = std::string("\x00\x00\x00\x02\x00\x00\x00\x01\x01\x03\x00\x00\x00", 13);
  std::string png = "\x89PNG\r\n\x1a\n";
  // WriteChunk appends each chunk with its length and CRC to png.
  TPNGWriter::WriteChunk("IHDR", header, png);
  TPNGWriter::WriteChunk("PLTE", std::string("\x00\x00\x00\xff\xff\xff", 6), png);
  std::string idat;
  CompressBuffer("\x00\x40", 2, idat);
  TPNGWriter::WriteChunk("IDAT", idat, png);
  TPNGWriter::WriteChunk("IEND", "", png);
  TMemoryStream stream(png);
  TPDFImageDecoder d;
  // The colour written is given with blue in bits 16 to 23, as the expected bytes show.
  d.PatchPNGPalette(stream, "SetTrans", 0x00FF0000);  // blue
  const std::string& patched = stream.Bytes();
  EXPECT_TRUE(PNGChunksValid(patched));
  // The black entry followed by a blue one: the white entry was replaced.
  EXPECT_NE(patched.find(std::string("\x00\x00\x00\x00\x00\xff", 6)), std::string::npos);  // white entry now blue
  // A transparency chunk is added so one palette entry can be transparent.
  EXPECT_NE(patched.find("tRNS"), std::string::npos);
  const size_t size = patched.size();
  // Reset, a second SetTrans and Reset again must reuse the tRNS chunk already present, so the
  // stream keeps its size.
  d.PatchPNGPalette(stream, "Reset", 0);
  d.PatchPNGPalette(stream, "SetTrans", 0x000000FF);
  d.PatchPNGPalette(stream, "Reset", 0);
  EXPECT_EQ(stream.Bytes().size(), size);  // one tRNS insertion only
  EXPECT_TRUE(PNGChunksValid(stream.Bytes()));
  // Reset restores the black then white palette.
  EXPECT_NE(stream.Bytes().find(std::string("\x00\x00\x00\xff\xff\xff", 6)), std::string::npos);
  // Swap exchanges the two entries, giving white then black, and the CRCs stay valid.
  d.PatchPNGPalette(stream, "Swap", 0);
  EXPECT_NE(stream.Bytes().find(std::string("\xff\xff\xff\x00\x00\x00", 6)), std::string::npos);
  EXPECT_TRUE(PNGChunksValid(stream.Bytes()));
}

TEST(ImageMasks, ColourKeyLimitsForThePainter) {
  TPDFStructure s;
  auto decoder = [&](const std::string& dict, const std::string& data, uint8_t path) {
    auto d = std::make_unique<TPDFImageDecoder>();
    d->OutputPath = path;
    // The dictionary is parsed and joined to the raw data as a stream the decoder loads like an
    // image XObject.
    d->LoadFromXObject(s.NewStreamWith(data, PDFObjectAs<TPDFDictionary>(s.ParseObject(dict))));
    return d;
  };
  // The key ranges are 0 to 10 for red, 200 to 255 for green and 0 to 0 for blue.
  auto rgb = decoder("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Mask [0 10 200 255 0 0] >>", "abc", 2);
  uint32_t low, high;
  ASSERT_TRUE(rgb->ColorKeyLimits(low, high));
  EXPECT_EQ(low, 0x00C800u);   // red 0, green 200, blue 0
  EXPECT_EQ(high, 0x0AFF00u);  // red 10, green 255, blue 0
  // (A codec without a stage here leaves the space as the dictionary gave it.)
  auto cmyk = decoder("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] "
                      "/Mask [255 255 255 255 255 255 255 255] /Filter /JBIG2Decode >>", "abcd", 0);
  // With every ink inverted by Decode, keys of 255 mean no ink, so the low limit is white.
  ASSERT_TRUE(cmyk->ColorKeyLimits(low, high));
  EXPECT_EQ(low, 0xFFFFFFu);  // inverted keys: no ink
}

TEST(ImageMasks, RowsForTheExternalRenderer) {
  std::vector<std::string> lines;
  TPagePainter painter;
  // The recording back end appends one text line to lines for each image call the painter makes.
  painter.InstallBackend(kPainterExternalRenderer, MakeRecordingBackend(painter, lines));
  TPDFStructure s;
  std::map<int, TPDFObject*> objects;
  auto load = [&](const std::string& dict, const std::string& data) {
    auto d = std::make_unique<TPDFImageDecoder>();
    d->OutputPath = 2;
    d->Painter = &painter;
    // Indirect references resolve through the map; object 7 is the only one set.
    d->OnResolve = [&](TPDFIndRef* r) { return objects[r->TargetNumber]; };
    d->LoadFromXObject(s.NewStreamWith(data, PDFObjectAs<TPDFDictionary>(s.ParseObject(dict))));
    // Each image is drawn at once with the identity matrix and fill colour 0x0000FF, which only
    // the stencil uses.
    d->DrawImage(painter, {1, 0, 0, 1, 0, 0}, 0x0000FF);
    return d;
  };
  // Object 7 is a 1 x 1 gray soft mask with value 0x80, the alpha expected in the masked rows.
  objects[7] = s.NewStreamWith(std::string("\x80", 1),
                               PDFObjectAs<TPDFDictionary>(s.ParseObject("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>")));
  const std::string sep = "[/Separation /S /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>]";
  load("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>", "\x0a\x14\x1e");
  load("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 7 0 R >>", "\x0a\x14\x1e");
  // The tint 0xff maps through C1 to red 1 0 0, and the soft mask adds the alpha.
  load("<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace " + sep + " /SMask 7 0 R >>", "\xff");
  load("<< /Width 8 /Height 1 /ImageMask true >>", "\x0f");
  // One line for each of the four images.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "DrawImageRowsExternalRenderer 3 1 1 1 1 -1 -1 [1E140A]");      // blue, green, red
  EXPECT_EQ(lines[1], "DrawImageRowsExternalRenderer 4 1 1 0 1 -1 -1 [0A141E80]");    // red, green, blue, alpha
  EXPECT_EQ(lines[2], "DrawImageRowsExternalRenderer 4 1 1 0 1 -1 -1 [FF000080]");    // Separation too
  EXPECT_EQ(lines[3], "DrawPaletteImageExternalRenderer 1 8 1 5 8 1 -1 -1 [0F] palette [0000FFFF0000FF00]");
}

// A picture of two pixels, red then blue, under a one-bit mask of
// 16384 x 4096 whose columns alternate between painting and not (a soft
// mask, or a mask stream of the same bits), drawn over a page of 200 x 50
// points: half of each half of the page is covered.
std::string WideMaskPage(bool softMask) {
  // Rows of 16384 / 8 = 2048 bytes times 4096 rows make 8 MiB of alternating bits before Flate.
  const std::string mask = EncodeForFilter(std::string(size_t(16384 / 8) * 4096, char(0xAA)), "/FlateDecode");
  const std::string content = "q 200 0 0 50 0 0 cm /Im0 Do Q";
  const std::string picture("\xFF\x00\x00\x00\x00\xFF", 6);
  // Objects 1 to 6: catalog, pages, page, content, the 2 x 1 picture and the mask it names as 6 0
  // R.
  return AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R "
       ">> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 " +
           std::string(softMask ? "/SMask" : "/Mask") + " 6 0 R /Length 6 >>\nstream\n" + picture + "\nendstream",
       "<< /Type /XObject /Subtype /Image /Width 16384 /Height 4096 " +
           std::string(softMask ? "/ColorSpace /DeviceGray /BitsPerComponent 1" : "/ImageMask true") +
           " /Filter /FlateDecode /Length " + std::to_string(mask.size()) + " >>\nstream\n" + mask + "\nendstream"});
}

TEST(ImageMasks, WideMasksDrawnSmallTakeTheMemoryOfWhatThePageShows) {
  // Merged with its picture at the mask's size, the mask alone would take
  // 256 MB (4 bytes a pixel), and twice that size dithered for EPS more
  // than 1 GB. Each output draws it within a fraction of that.
  constexpr int64_t kBound = int64_t(64) << 20;
  for (bool softMask : {true, false}) {
    const std::string pdf = WideMaskPage(softMask);
    SCOPED_TRACE(softMask ? "soft mask" : "mask stream");
    // 0 BMP, 3 EMF, 4 EPS, 9 HTML canvas; -1 a device context, as printing
    // draws on.
    for (int32_t format : {0, 3, 4, 9, -1}) {
      SCOPED_TRACE(format);
      // The lambda reports failure by _exit(1) rather than through gtest assertions.
      const int64_t growth = ChildMemoryGrowth(TMemoryMeasure::Resident, [&] {
        // A negative format draws the page with the document, renderer and a device context
        // directly instead of the library API.
        if (format < 0) {
          TPDFDocument doc;
          TMemoryStream in(pdf);
          if (doc.LoadFromStream(in, u"") != 0) _exit(1);
          TBitmap bitmap(200, 50);
          TDeviceContext dc(bitmap);
          TPDFRenderer r;
          TRenderOptions options;
          options.Page = doc.PageTree->GetPageDictionary(1);
          TDeviceContextDevice device(&dc, 0, 0, true);
          r.RenderPage(device, options);
          if (!r.ErrorText().empty()) _exit(1);
          return;
        }
        TOrvantaPDFLibrary1111 api;
        TMemoryStream in(pdf);
        TMemoryStream out;
        // The API returns 1 on success; empty output also counts as failure.
        if (api.OpenDocumentStream(in, u"") != 1 || api.RenderPageToImageStream(1, format, 72, out) != 1 ||
            out.Size() == 0)
          _exit(1);
      });
      EXPECT_GE(growth, 0);
      EXPECT_LT(growth, kBound);
    }
    // Each half of the page is its pixel's colour at half coverage over white.
    TRGBImage page;
    std::string error;
    ASSERT_TRUE(RenderOurs(pdf, 72, page, &error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(page.Width, 200);
    ASSERT_EQ(page.Height, 50);
    // Columns 10 and 90 lie over the red pixel and 110 and 190 over the blue one, on the middle
    // row 25; half coverage over white gives 128 in the other channels, within 4.
    for (const auto& [x, want] : std::vector<std::pair<int, std::array<int, 3>>>{{10, {255, 128, 128}},
                                                                                  {90, {255, 128, 128}},
                                                                                  {110, {128, 128, 255}},
                                                                                  {190, {128, 128, 255}}})
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(page.At(x, 25)[c], want[size_t(c)], 4) << "x " << x;
  }
}

}  // namespace
