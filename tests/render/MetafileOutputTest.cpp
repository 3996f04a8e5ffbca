// SPDX-License-Identifier: Apache-2.0
// Pages written as EMF, WMF and EMF+ through the API: their structure, what
// printemf, emf2svg and libwmf make of them against pdftoppm, and our own
// playback against the bitmap of the same renderer; and the record writers'
// limits.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "platform/Bitmap.h"
#include "platform/Metafile.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/MetafileReader.h"
#include "tests/render/VectorScenes.h"

namespace {

enum : int32_t { kBMP = 0, kWMF = 2, kEMF = 3, kEMFPlus = 8 };

bool RenderPage(const std::string& pdf, int32_t format, double dpi, std::string& out,
                std::string* error = nullptr) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return false;
  TMemoryStream stream;
  if (api.RenderPageToImageStream(1, format, dpi, stream) != 1) return false;
  out = stream.Bytes();
  if (error) *error = api.RenderErrorText;
  return true;
}

bool BitmapOf(const std::string& bmp, TRGBImage& image) {
  TMemoryStream s(bmp);
  TBitmap bitmap;
  if (!bitmap.LoadFromStream(s)) return false;
  image = RGBImageFromBitmap(bitmap);
  return true;
}

// A PNG from a converter, flattened on white and read as PPM.
bool PNGToImage(const std::string& png, TRGBImage& image) {
  std::string ppm;
  if (!RunReferenceTool({"convert", "IN", "-background", "white", "-flatten", "OUT"}, png, ppm, "in.png",
                        "out.ppm"))
    return false;
  return ParsePNM(ppm, image);
}

bool Available(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

constexpr double kDPI = 150;

// What the Debian readers do not show, measured on these pages: emf2svg
// defines clip paths but draws paths unclipped, libwmf's picture output
// draws no clip at all, and both stretch pictures smoothly where the page
// peers (and GDI) take the nearest pixel. EMF and WMF carry no alpha, so a
// masked picture is composed over white. Our own playback decides there.
bool ReadersShow(const std::string& scene) {
  return scene != "clips" && scene != "image" && scene != "masked image" && scene != "stencil";
}
bool OpaqueScene(const std::string& scene) { return scene != "masked image"; }

TEST(MetafileOutput, TestPagesReadBackAndMatch) {
  for (const char* tool : {"printemf", "emf2svg-conv", "rsvg-convert", "wmf2gd", "convert"})
    if (!Available(tool)) GTEST_SKIP() << tool << " is not installed";
  for (const TVectorScene& s : kVectorScenes) {
    const std::string pdf = BuildVectorScenePDF(s);
    TRGBImage peer, bitmap;
    if (!RenderPDFBytesWithPdftoppm(pdf, int(kDPI), peer)) GTEST_SKIP() << "pdftoppm is not available";
    std::string bmp, emf, wmf, plus, error;
    ASSERT_TRUE(RenderPage(pdf, kBMP, kDPI, bmp));
    ASSERT_TRUE(BitmapOf(bmp, bitmap));
    ASSERT_TRUE(RenderPage(pdf, kEMF, kDPI, emf, &error)) << s.name;
    EXPECT_EQ(error, "") << s.name;
    ASSERT_TRUE(RenderPage(pdf, kWMF, kDPI, wmf)) << s.name;
    ASSERT_TRUE(RenderPage(pdf, kEMFPlus, kDPI, plus)) << s.name;

    // Structure.
    TMetafileSummary summary;
    ASSERT_TRUE(CheckEMF(emf, summary, error)) << s.name << ": " << error;
    EXPECT_EQ(summary.Width, 417) << s.name;   // 200 points at 150 dpi, rounded
    EXPECT_EQ(summary.Height, 312) << s.name;  // 312.5, halves to even
    const uint32_t emfRecords = summary.Records;
    ASSERT_TRUE(CheckEMF(plus, summary, error)) << s.name << ": " << error;
    EXPECT_GT(summary.PlusTypes.size(), 2u) << s.name;
    ASSERT_TRUE(CheckWMF(wmf, summary, error)) << s.name << ": " << error;

    // printemf reads every record: one "*NAME*" line each, or a warning for
    // the types it does not name (SELECTCLIPPATH, STRETCHDIBITS).
    std::string listing;
    ASSERT_TRUE(RunReferenceTool({"sh", "-c", "printemf \"$0\" > \"$1\" 2>&1", "IN", "OUT"}, emf, listing,
                                 "page.emf", "list.txt"))
        << s.name;
    size_t named = 0;
    for (size_t at = 0; (at = listing.find("\n*", at)) != std::string::npos; ++at) ++named;
    for (size_t at = 0; (at = listing.find("read unknown record type", at)) != std::string::npos; ++at)
      ++named;
    if (listing.rfind("*", 0) == 0) ++named;
    EXPECT_EQ(named, emfRecords) << s.name;

    // emf2svg and rsvg against pdftoppm; libwmf likewise.
    std::string svg, png;
    TRGBImage image;
    if (ReadersShow(s.name)) {
      ASSERT_TRUE(
          RunReferenceTool({"emf2svg-conv", "-i", "IN", "-o", "OUT"}, emf, svg, "page.emf", "page.svg"))
          << s.name;
      ASSERT_TRUE(RunReferenceTool({"rsvg-convert", "-b", "white", "IN", "-o", "OUT"}, svg, png, "page.svg",
                                   "page.png"));
      ASSERT_TRUE(PNGToImage(png, image));
      EXPECT_GE(ImageAgreement(image, peer), kMatchShare) << s.name << " (EMF through emf2svg)";
      ASSERT_TRUE(RunReferenceTool(
          {"wmf2gd", "--maxwidth=417", "--maxheight=312", "--maxsize", "-t", "png", "-o", "OUT", "IN"}, wmf,
          png, "page.wmf", "page.png"))
          << s.name;
      ASSERT_TRUE(PNGToImage(png, image));
      EXPECT_GE(ImageAgreement(image, peer), kMatchShare) << s.name << " (WMF through libwmf)";
    }

    // Our playback against the renderer's own bitmap: EMF and EMF+.
    ASSERT_TRUE(PlayEMF(emf, false, image, error)) << error;
    if (OpaqueScene(s.name)) {
      EXPECT_GE(ImageAgreement(image, bitmap), kMatchShare) << s.name << " (EMF played back)";
    }
    ASSERT_TRUE(PlayEMF(plus, true, image, error)) << error;
    EXPECT_GE(ImageAgreement(image, bitmap), kMatchShare) << s.name << " (EMF+ played back)";
    // emf2svg's EMF+ support is partial: it has to read the file, not draw it.
    EXPECT_TRUE(
        RunReferenceTool({"emf2svg-conv", "-p", "-i", "IN", "-o", "OUT"}, plus, svg, "page.emf", "page.svg"));
  }
}

// Clips of other shapes than upright rectangles nested deep, and small
// clips made and dropped over and over inside them: each level is written
// once, when it is entered, where every change of clip wrote the whole chain
// again (1,000 nested triangles with 20,000 small clips inside took over
// 100 s and 4 GB as EMF). The page still draws as the bitmap does.
TEST(MetafileOutput, NestedClipsWriteEachLevelOnce) {
  constexpr int kLevels = 150, kInner = 300;
  std::string content;
  for (int i = 0; i < kLevels; ++i) content += "q 0 0 m 200 " + std::to_string(i % 7) + " l 100 150 l h W n\n";
  for (int i = 0; i < kInner; ++i) {
    const int x = 20 + i * 13 % 160, y = 5 + i * 7 % 120;
    const std::string colour[] = {"1 0 0 rg", "0 0.6 0 rg", "0 0 1 rg"};
    content += "q " + std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 14) + " " +
               std::to_string(y) + " l " + std::to_string(x + 7) + " " + std::to_string(y + 14) + " l h W n " +
               colour[i % 3] + " 0 0 200 150 re f Q\n";
  }
  for (int i = 0; i < kLevels; ++i) content += "Q\n";
  const std::string pdf = BuildVectorPDF(content);
  std::string bmp, emf, wmf, plus, error;
  TRGBImage bitmap, image;
  ASSERT_TRUE(RenderPage(pdf, kBMP, 72, bmp));
  ASSERT_TRUE(BitmapOf(bmp, bitmap));
  ASSERT_TRUE(RenderPage(pdf, kEMF, 72, emf));
  ASSERT_TRUE(RenderPage(pdf, kEMFPlus, 72, plus));
  ASSERT_TRUE(RenderPage(pdf, kWMF, 72, wmf));
  // A clip path for each level and each small clip, and the page's.
  constexpr int kPaths = kLevels + kInner + 1;
  TMetafileSummary summary;
  ASSERT_TRUE(CheckEMF(emf, summary, error)) << error;
  EXPECT_LE(summary.Types[EMR_SELECTCLIPPATH], kPaths);
  EXPECT_EQ(summary.Types[EMR_SAVEDC], summary.Types[EMR_RESTOREDC]);
  ASSERT_TRUE(CheckEMF(plus, summary, error)) << error;
  EXPECT_LE(summary.PlusTypes[0x4033], kPaths);  // set clip path
  ASSERT_TRUE(CheckWMF(wmf, summary, error)) << error;
  EXPECT_LE(summary.Types[0x06FF], kPaths);  // regions
  EXPECT_EQ(summary.Types[0x001E], summary.Types[0x0127]);  // saves and restores
  ASSERT_TRUE(PlayEMF(emf, false, image, error)) << error;
  EXPECT_GE(ImageAgreement(image, bitmap), kMatchShare) << "EMF played back";
  ASSERT_TRUE(PlayEMF(plus, true, image, error)) << error;
  EXPECT_GE(ImageAgreement(image, bitmap), kMatchShare) << "EMF+ played back";
}

// A WMF region replaces the clip, so the region of a level nested in
// others holds them all: made from the mask of the level outside it, it is
// the region that the whole clip made as one level, pixel for pixel.
TEST(MetafileOutput, NestedWindowsMetafileRegionsHoldTheLevelsOutside) {
  auto triangle = [](float x0, float y0, float x1, float y1, float x2, float y2) {
    TMetafilePath p;
    p.Points = {{x0, y0}, {x1, y1}, {x2, y2}};
    p.Types = {0, 1, 0x81};
    return p;
  };
  // The regions of a recording, in order.
  auto regions = [](const std::string& wmf) {
    std::vector<std::string> out;
    for (size_t at = 22 + 18; at + 6 <= wmf.size();) {
      const uint32_t words = uint8_t(wmf[at]) | uint8_t(wmf[at + 1]) << 8 | uint8_t(wmf[at + 2]) << 16;
      const uint16_t function = uint16_t(uint8_t(wmf[at + 4]) | uint8_t(wmf[at + 5]) << 8);
      if (words < 3 || function == 0) break;
      if (function == 0x06FF) out.push_back(wmf.substr(at + 6, size_t(words) * 2 - 6));
      at += size_t(words) * 2;
    }
    return out;
  };
  std::vector<TMetafilePath> outside;
  TMetafileClip nested;
  for (int i = 0; i < 4; ++i) {
    outside.push_back(triangle(0, 150, 200, 150 - float(i), 100 - float(i), 0));
    nested = MetafileClip(nested, {outside.back()});
  }
  // The small clips one after another in one recording, where each is
  // made from the outer level's kept mask; and each alone, as one level.
  constexpr int kInner = 12;
  TMetafile many;
  many.Enhanced = false;
  many.Width = 200;
  many.Height = 150;
  std::vector<std::string> alone;
  for (int i = 0; i < kInner; ++i) {
    const float x = 20 + float(i * 13 % 150), y = 140 - float(i * 7 % 100);
    const TMetafilePath inner = triangle(x, y, x + 30, y, x + 15, y - 30);
    many.FillPath(MetafileRectanglePath(0, 0, 200, 150), 0xFF000000, MetafileClip(nested, {inner}));
    TMetafile one;
    one.Enhanced = false;
    one.Width = 200;
    one.Height = 150;
    std::vector<TMetafilePath> all = outside;
    all.push_back(inner);
    one.FillPath(MetafileRectanglePath(0, 0, 200, 150), 0xFF000000, MetafileClip(nullptr, all));
    const std::vector<std::string> r = regions(one.WMFBytes());
    ASSERT_EQ(r.size(), 1u);
    alone.push_back(r[0]);
  }
  const std::vector<std::string> r = regions(many.WMFBytes());
  ASSERT_EQ(r.size(), outside.size() + kInner) << "each outer level once, then the small clips";
  for (int i = 0; i < kInner; ++i) EXPECT_EQ(r[outside.size() + size_t(i)], alone[size_t(i)]) << i;
}

// Text shown as a clip far past the page's edge adds nothing to the clip
// where it could show: its glyphs are left out of the clip path (30,000 of
// them were each written into the clip and filled through), and the page
// draws as it does with the visible text alone.
TEST(MetafileOutput, TextClipsLeaveOutGlyphsBeyondThePage) {
  const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
  const std::string visible = "BT 7 Tr /F1 40 Tf 10 60 Td (AB) Tj ";
  std::string far;
  for (int i = 0; i < 500; ++i) far += "300 0 Td (AB) Tj ";
  const std::string fill = "ET 0 0.5 0 rg 0 0 200 150 re f";
  std::string alone, withFar, bmpAlone, bmpFar;
  ASSERT_TRUE(RenderPage(BuildVectorPDF(visible + fill, font), kEMF, 72, alone));
  ASSERT_TRUE(RenderPage(BuildVectorPDF(visible + far + fill, font), kEMF, 72, withFar));
  TMetafileSummary a, b;
  std::string error;
  ASSERT_TRUE(CheckEMF(alone, a, error)) << error;
  ASSERT_TRUE(CheckEMF(withFar, b, error)) << error;
  EXPECT_GT(a.Types[EMR_SELECTCLIPPATH], 0);
  EXPECT_EQ(b.Types[EMR_MOVETOEX], a.Types[EMR_MOVETOEX]) << "figures of the clip and the fill";
  EXPECT_EQ(withFar.size(), alone.size());
  ASSERT_TRUE(RenderPage(BuildVectorPDF(visible + fill, font), kBMP, 72, bmpAlone));
  ASSERT_TRUE(RenderPage(BuildVectorPDF(visible + far + fill, font), kBMP, 72, bmpFar));
  EXPECT_EQ(bmpFar, bmpAlone);
}

TEST(MetafileOutput, EmptyAndOversizedRecordingsFailToSave) {
  TMetafile m;
  m.Width = m.Height = 10;
  TMemoryStream out;
  EXPECT_FALSE(m.SaveToStream(out));
  EXPECT_EQ(out.Size(), 0);
  // EMF+ has no white page of its own: a recording of nothing is a blank page.
  TMemoryStream blank;
  EXPECT_TRUE(m.SaveEMFPlusToStream(blank));
  TMetafileSummary summary;
  std::string error;
  EXPECT_TRUE(CheckEMF(blank.Bytes(), summary, error)) << error;
  m.FillPath(MetafileRectanglePath(0, 0, 5, 5), 0xFF000000, nullptr);
  EXPECT_TRUE(m.SaveToStream(out));
  // A picture past the cap is refused before anything is copied; the
  // recording then fails as a whole.
  std::vector<uint8_t> row(4 * 4);
  const double matrix[6] = {1, 0, 0, 1, 0, 0};
  m.DrawImage(row.data(), 1 << 16, 1 << 15, 0x7FFFFFFF, matrix, nullptr);
  EXPECT_TRUE(m.Overflowed());
  TMemoryStream again;
  EXPECT_FALSE(m.SaveToStream(again));
  EXPECT_FALSE(m.SaveEMFPlusToStream(again));
  EXPECT_EQ(again.Size(), 0);
}

// Files the reader's fuzz target found harmful, read again: the reader's
// checks and playback must come back, and free what they made (ASan builds).
TEST(MetafileOutput, ReaderFuzzFindingsReplay) {
  const std::string dir = std::string(VELOMIRA_FIXTURES) + "/fuzz/metafile_reader";
  for (const char* name : {"emfplus-picture-degenerate-matrix", "emfplus-picture-width-past-int"}) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TMetafileSummary summary;
    std::string error;
    TRGBImage image;
    CheckEMF(bytes, summary, error);
    CheckWMF(bytes, summary, error);
    PlayEMF(bytes, false, image, error);
    PlayEMF(bytes, true, image, error);
  }
}

TEST(MetafileOutput, WindowsMetafileCoordinatesStayIn16Bits) {
  TMetafile m;
  m.Enhanced = false;
  m.Width = 100000;
  m.Height = 50000;
  m.DPI = 1200;
  m.FillPath(MetafileRectanglePath(50000, 25000, 100000, 50000), 0xFF0000FF, nullptr);
  const std::string wmf = m.WMFBytes();
  TMetafileSummary summary;
  std::string error;
  ASSERT_TRUE(CheckWMF(wmf, summary, error)) << error;
  EXPECT_EQ(summary.Width, 32767);
  EXPECT_EQ(summary.Height, 16384);
  // The units per inch shrink with the coordinates.
  EXPECT_EQ(uint8_t(wmf[14]) | uint8_t(wmf[15]) << 8, 393);
}

}  // namespace
