// SPDX-License-Identifier: Apache-2.0
// Crop areas through the API: SVG and PDF that keep text and paths, pictures
// cut to the area, turned pages and views, encrypted documents, and text
// read from pictures where a page has none.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/SvgPictures.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

namespace {

// A 400 x 200 point page: "LEFT WORDS" in the left half, "RIGHT SIDE" in the
// right half, a red square at the top-left corner and a 64 x 64 sample
// picture over the whole bottom half.
std::string CropPage(const std::string& pageExtras = "") {
  std::string picture;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) picture += {char(x * 4), char(y * 4), char(128)};
  const std::string content =
      "q 400 0 0 100 0 0 cm /Im Do Q "
      "1 0 0 rg 0 180 20 20 re f "
      "BT /F 14 Tf 20 140 Td (LEFT WORDS) Tj 200 0 Td (RIGHT SIDE) Tj ET";
  return AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] " + pageExtras +
          " /Resources << /Font << /F 5 0 R >> /XObject << /Im 6 0 R >> >> /Contents 4 0 R >>",
      TestStreamObject("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      TestStreamObject("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8",
                       picture),
  });
}

// A 400 x 200 page of the content given, with Helvetica as /F.
std::string HelveticaPage(const std::string& content) { return HelveticaPageTestPDF("400 200", content); }

std::string Output(const std::string& command) { return CommandOutput(command); }

bool HavePoppler() {
  return Output("for t in pdftotext pdfinfo pdfimages; do command -v $t; done | wc -l") == "3\n";
}

struct TOpened {
  TOrvantaPDFLibrary1111 Api;
  bool Open(const std::string& bytes, const std::u16string& password = u"") {
    TMemoryStream in(bytes);
    return Api.OpenDocumentStream(in, password) == 1;
  }
  std::string Crop(int32_t format, double x, double y, double w, double h, int32_t turn = 0, double dpi = 72) {
    TMemoryStream out;
    if (Api.RenderPageAreaToStream(1, format, dpi, x, y, w, h, turn, out) != 1) return {};
    return out.Bytes();
  }
  std::unique_ptr<TBitmap> Pixels(double x, double y, double w, double h, int32_t turn = 0) {
    std::unique_ptr<TBitmap> bitmap;
    Api.RenderPageAreaToBitmap(1, 72, x, y, w, h, turn, bitmap);
    return bitmap;
  }
};

TEST(PageCrop, VectorFormatsKeepTheAreasTextAndNothingElse) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  struct TCase {
    int32_t Format;
    const char* Start;
  } cases[] = {{TKestrel::kAreaPDF, "%PDF-"}, {TKestrel::kAreaSVG, "<?xml"}};
  for (const TCase& c : cases) {
    TOpened doc;
    ASSERT_TRUE(doc.Open(CropPage()));
    const std::string crop = doc.Crop(c.Format, 0, 30, 200, 60);
    ASSERT_EQ(crop.rfind(c.Start, 0), 0u) << c.Format;
    if (c.Format == TKestrel::kAreaSVG) {
      // The area's size in points, glyphs as outlines.
      EXPECT_NE(crop.find("width=\"200pt\""), std::string::npos);
      EXPECT_NE(crop.find("height=\"60pt\""), std::string::npos);
      continue;
    }
    TestTempFile file(crop);
    EXPECT_NE(Output("pdfinfo " + file.path).find("200 x 60 pts"), std::string::npos);
    // Text as text: the left words only, searchable.
    const std::string text = Output("pdftotext " + file.path + " -");
    EXPECT_NE(text.find("LEFT WORDS"), std::string::npos) << text;
    EXPECT_EQ(text.find("RIGHT"), std::string::npos) << text;
  }
}

// Text of a PDF crop as a reader takes it: every glyph whose cell (its
// origin along its advance) the area reaches, also where its ink lies
// outside the area or is drawn some other way (invisible text, a Type 3
// procedure), and ligatures as their letters. The SVG holds outlines only.
TEST(PageCrop, PdfCropsKeepTheTextOfEveryGlyphTheAreaReaches) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  const std::string content =
      "BT /F 14 Tf 20 140 Td (LEFT WORDS) Tj ET "
      "q /Clear gs BT /F 14 Tf 250 140 Td (CLEAR) Tj ET Q "
      "BT /F 14 Tf 3 Tr 20 100 Td (HIDDEN WORDS) Tj ET "
      "BT /T3 14 Tf 20 60 Td (TYPE) Tj ET "
      "BT /F 14 Tf 20 20 Td (\\256le) Tj ET "
      "q 0 0 10 10 re W n BT /F 14 Tf 250 100 Td (CLIPPED) Tj ET Q "
      "q 0 65 400 20 re W n BT /F 14 Tf 250 60 Td (HALF) Tj ET Q";
  const std::string page = AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F 5 0 R /T3 6 0 R >> "
      "/ExtGState << /Clear << /ca 0 >> >> >> /Contents 4 0 R >>",
      TestStreamObject("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /T 7 0 R /Y 7 0 R /P 7 0 R /E 7 0 R >> "
      "/Encoding << /Type /Encoding /Differences [69 /E 80 /P 84 /T 89 /Y] >> /FirstChar 69 /LastChar 89 "
      "/Widths [900 0 0 0 0 0 0 0 0 0 0 900 0 0 0 900 0 0 0 0 900] >>",
      TestStreamObject("", "900 0 0 0 800 800 d1 100 0 700 800 re f"),
  });
  // Areas in points from the page's top: "LEFT WORDS" has its baseline 60
  // down, L's cell spans 20 to 27.8 and E's 27.8 to 37.1 (E's ink ends at
  // 36.4); the hidden words stand 100 down, the Type 3 ones 140 and the
  // ligature ("fi" and "le") 180.
  struct TCase {
    double X, Y;
    const char* Text;
  } cases[] = {
      {21.5, 45, "LEFT WORDS"},    // L's origin outside, its ink inside
      {36.8, 45, "EFT WORDS"},     // E's ink outside, its cell inside
      {10, 40, "LEFT WORDS"},      // standing on the area's bottom edge
      {10, 60, "LEFT WORDS"},      // on its top edge, the ink all outside
      {10, 85, "HIDDEN WORDS"},    // invisible text
      {240, 45, "CLEAR"},          // text painted fully transparent
      {10, 125, "TYPE"},           // a Type 3 font
      {10, 165, "file"},           // a ligature
      {240, 85, "CLIPPED"},        // hidden by a clip
      {240, 125, "HALF"},          // half hidden by a clip
  };
  TOpened doc;
  ASSERT_TRUE(doc.Open(page));
  for (const TCase& c : cases) {
    TestTempFile file(doc.Crop(TKestrel::kAreaPDF, c.X, c.Y, 150, 20));
    std::string text = Output("pdftotext " + file.path + " -");
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    EXPECT_EQ(text, c.Text) << c.X << "," << c.Y;
  }
  // What carries only text is not seen, and the SVG has none of it.
  TestTempFile hidden(doc.Crop(TKestrel::kAreaPDF, 10, 85, 150, 20));
  const std::string grey = Output("pdftoppm -r 72 -gray " + hidden.path + " | tail -c 3000");
  ASSERT_EQ(grey.size(), 3000u);
  EXPECT_TRUE(std::all_of(grey.begin(), grey.end(), [](char v) { return static_cast<unsigned char>(v) >= 0xFA; }));
  EXPECT_EQ(doc.Crop(TKestrel::kAreaSVG, 10, 85, 150, 20).find("<use"), std::string::npos);
}

// Glyphs shown one after another in one font, size and colour are written
// as one run (one group of the SVG), in the colour and order they were
// painted in, around the page's other drawing; the shortened outlines of the
// SVG draw what the PDF crop draws, and the PDF keeps every string's text.
TEST(PageCrop, TextIsWrittenInRunsDrawnAsThePage) {
  if (!HavePoppler() || Output("for t in rsvg-convert compare; do command -v $t; done | wc -l") != "2\n")
    GTEST_SKIP() << "poppler, rsvg-convert or ImageMagick is not installed";
  const std::string content =
      "BT /F 10 Tf 20 160 Td (SMALL WORDS) Tj ET "
      "BT 1 0 0 rg /F 24 Tf 20 110 Td (LARGE BOARD) Tj 0 0 1 rg (BLUE) Tj ET "
      "0 1 0 RG 3 w 20 80 m 380 80 l S "
      "BT 0 g /F 10 Tf 20 40 Td (SMALL AGAIN) Tj ET";
  TOpened doc;
  ASSERT_TRUE(doc.Open(HelveticaPage(content)));
  const std::string svg = doc.Crop(TKestrel::kAreaSVG, 0, 0, 400, 200);
  // The groups of glyphs in turn, by their fill, and where the green stroke
  // stands among them.
  // A run is a group whose first element uses a glyph; black, the fill
  // every element starts with, is not written.
  std::vector<std::string> runs;
  const size_t stroke = svg.find("stroke:#0f0");
  size_t runsBeforeStroke = 0;
  for (size_t at = svg.find("<g"); at != std::string::npos; at = svg.find("<g", at + 1)) {
    const size_t end = svg.find('>', at);
    if (svg.find_first_not_of(" \n", end + 1) != svg.find("<use", end)) continue;
    const std::string tag = svg.substr(at, end - at);
    const size_t fill = tag.find("fill:");
    runs.push_back(fill == std::string::npos ? "#000" : tag.substr(fill + 5, tag.find_first_of(";\"", fill) - fill - 5));
    if (at < stroke) ++runsBeforeStroke;
  }
  // Every glyph shown in a group of its own would be a group each.
  const std::vector<std::string> expected{"#000", "#f00", "#00f", "#000"};
  EXPECT_EQ(runs, expected);
  ASSERT_NE(stroke, std::string::npos);
  EXPECT_EQ(runsBeforeStroke, 3u);
  TestTempFile svgFile(svg);
  TestTempFile pdfFile(doc.Crop(TKestrel::kAreaPDF, 0, 0, 400, 200));
  const std::string text = Output("pdftotext " + pdfFile.path + " -");
  for (const char* words : {"SMALL WORDS", "LARGE BOARD", "BLUE", "SMALL AGAIN"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in " << text;
  // The SVG draws what the PDF does: drawn by two libraries at 144 dpi and
  // averaged over blocks of four by four pixels (their edges' smoothing
  // differs), hardly a block differs; a hole of a letter out of place
  // differs in hundreds.
  const std::string base = pdfFile.path + ".drawn";
  const std::string differing =
      Output("rsvg-convert -d 144 -p 144 -b white " + svgFile.path + " | convert - -filter box -resize 25% " + base +
             "-svg.png && pdftoppm -r 144 -png -singlefile " + pdfFile.path + " " + base + " && convert " + base +
             ".png -filter box -resize 25% " + base + "-pdf.png && compare -metric AE -fuzz 25% " + base + "-svg.png " +
             base + "-pdf.png null: 2>&1; rm -f " + base + ".png " + base + "-svg.png " + base + "-pdf.png");
  ASSERT_FALSE(differing.empty());
  EXPECT_LT(std::atof(differing.c_str()), 20) << differing;
}

// Words of a PDF crop part where they part on the page: a reader sizes the
// text of the crop's fonts by their first glyph, and one a whole em wide
// made it take letters half an em apart for one word.
TEST(PageCrop, PdfCropsPartWordsWhereThePageDoes) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  const char* contents[] = {
      "BT /F 20 Tf 20 140 Td 10 Tc (WIDE) Tj ET",     // letters half an em apart
      "BT /F 20 Tf 20 140 Td 6 Tc (W I D E) Tj ET",   // and spaces between them
  };
  for (const char* content : contents) {
    TOpened doc;
    ASSERT_TRUE(doc.Open(HelveticaPage(content)));
    TestTempFile file(doc.Crop(TKestrel::kAreaPDF, 10, 40, 300, 40));
    std::string text = Output("pdftotext " + file.path + " -");
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    EXPECT_EQ(text, "W I D E") << content;
    // The spaces' text cells belong to the font of the letters beside them:
    // a font of their own would double the crop's fonts.
    EXPECT_EQ(Output("pdffonts " + file.path + " | tail -n +3 | wc -l"), "1\n") << content;
  }
}

// The streams of a PDF decoded, each in turn.
std::vector<std::string> DecodedStreams(const std::string& pdf) {
  std::vector<std::string> streams;
  TPDFDocument doc;
  if (doc.LoadFromBorrowedBytes(pdf, u"") != 0) return streams;
  std::vector<int32_t> numbers;
  for (const auto& ind : doc.IndirectObjects) numbers.push_back(ind->ObjectNumber);
  for (int32_t number : numbers)
    if (auto* stream = PDFObjectAs<TPDFStream>(doc.GetObjectByNumber(number)))
      if (!stream->Dictionary->GetValue("Type")) streams.push_back(stream->GetDecodedData());
  return streams;
}

// A PDF crop carries a glyph's outline once whatever the sizes it is shown
// at, and words of text alone (invisible text, as over a scan) as one text
// object: a crop of a few words was mostly repeated structure.
TEST(PageCrop, PdfCropsWriteRepeatedGlyphsAndTextOnce) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  const struct {
    const char* content;
    const char* text;
  } cases[] = {
      {"BT /F 10 Tf 20 150 Td (AXE) Tj /F 14 Tf 0 -30 Td (AXE) Tj /F 18 Tf 0 -30 Td (AXE) Tj ET", "AXE"},
      {"BT 3 Tr /F 12 Tf 20 120 Td (HIDDEN WORDS HERE) Tj ET", "HIDDEN WORDS HERE"},
  };
  for (const auto& c : cases) {
    TOpened doc;
    ASSERT_TRUE(doc.Open(HelveticaPage(c.content)));
    const std::string pdf = doc.Crop(TKestrel::kAreaPDF, 0, 0, 400, 200);
    TestTempFile file(pdf);
    EXPECT_NE(Output("pdftotext " + file.path + " -").find(c.text), std::string::npos) << c.content;
    const std::vector<std::string> streams = DecodedStreams(pdf);
    ASSERT_FALSE(streams.empty()) << c.content;
    for (size_t i = 0; i < streams.size(); ++i)
      for (size_t j = i + 1; j < streams.size(); ++j) EXPECT_NE(streams[i], streams[j]) << c.content;
    // The page's content: the faint space that sizes the font, then the
    // text, each a text object.
    size_t textObjects = 0;
    for (const std::string& stream : streams)
      if (stream.find(" Tf") != std::string::npos)
        for (size_t at = stream.find("BT"); at != std::string::npos; at = stream.find("BT", at + 2)) ++textObjects;
    if (std::string(c.text) == "HIDDEN WORDS HERE") {
      EXPECT_EQ(textObjects, 2u) << c.content;
    }
  }
}

std::string InstalledFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A PDF crop carries an embedded font program once, whatever the sizes its
// glyphs are shown at, and draws with it the glyphs the page draws: each
// program type is a page of one font at three sizes, whose crop holds that
// one font (not a font of outlines for each size), gives the page's text
// back and looks as the PNG crop of the same area. A Type 3 font stays a
// font of outlines.
TEST(PageCrop, PdfCropsEmbedEachFontProgramOnce) {
  if (!HavePoppler() || Output("command -v convert").empty())
    GTEST_SKIP() << "poppler or ImageMagick is not installed";
  const std::string trueType = InstalledFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  const std::string type1 = InstalledFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  const std::string openType = InstalledFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  if (trueType.empty() || type1.empty() || openType.empty()) GTEST_SKIP() << "installed fonts missing";
  // Codes 32 to 88: a space, then letters.
  std::string widths = "/FirstChar 32 /LastChar 88 /Widths [278";
  for (int code = 33; code <= 88; ++code) widths += " 667";
  widths += "]";
  struct TCase {
    const char* Name;
    std::string Font, Program;
    const char* FontType;  // as pdffonts names the crop's fonts
  } cases[] = {
      {"TrueType", "<< /Type /Font /Subtype /TrueType /BaseFont /Sans /Encoding /WinAnsiEncoding " + widths +
                       " /FontDescriptor 6 0 R >>",
       TestStreamObject("", trueType), "TrueType"},
      {"Type 1", "<< /Type /Font /Subtype /Type1 /BaseFont /Sans " + widths + " /FontDescriptor 6 0 R >>",
       TestStreamObject("/Length1 " + std::to_string(type1.size()) + " /Length2 0 /Length3 0", type1), "Type 1"},
      {"OpenType CFF", "<< /Type /Font /Subtype /Type1 /BaseFont /Sans " + widths + " /FontDescriptor 6 0 R >>",
       TestStreamObject("/Subtype /OpenType", openType), "Type 1C"},
      // Letters of one triangle, in glyph units of a thousandth.
      {"Type 3", "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0] "
                 "/CharProcs << /space 8 0 R /A 7 0 R /X 7 0 R /E 7 0 R >> "
                 "/Encoding << /Type /Encoding /Differences [32 /space 65 /A 69 /E 88 /X] >> " + widths + " >>",
       TestStreamObject("", "667 0 0 0 600 700 d1 50 0 m 600 0 l 300 700 l f"), "Type 3"},
  };
  for (const TCase& c : cases) {
    const std::string fileKey = c.Program.find("/Length1") != std::string::npos ? "FontFile"
                                : c.Program.find("OpenType") != std::string::npos ? "FontFile3"
                                                                                   : "FontFile2";
    const std::string page = AssembleTestPDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /Font << /F 5 0 R >> >> "
        "/Contents 4 0 R >>",
        TestStreamObject("", "BT /F 12 Tf 20 170 Td (AXE AXE) Tj /F 30 Tf 0 -50 Td (AXE AXE) Tj "
                             "/F 60 Tf 0 -80 Td (AXE AXE) Tj ET"),
        c.Font,
        "<< /Type /FontDescriptor /FontName /Sans /Flags 32 /FontBBox [-200 -250 1200 950] /ItalicAngle 0 "
        "/Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /" + fileKey + " 7 0 R >>",
        c.Program,
        TestStreamObject("", "278 0 d0"),  // the Type 3 font's space
    });
    TOpened doc;
    ASSERT_TRUE(doc.Open(page)) << c.Name;
    TestTempFile file(doc.Crop(TKestrel::kAreaPDF, 10, 10, 380, 180));
    // One font of the program's own type; a Type 3 font's glyphs keep a
    // font of outlines for each size.
    const std::string fonts = Output("pdffonts " + file.path + " | tail -n +3");
    const size_t sizes = c.Name == std::string("Type 3") ? 3 : 1;
    EXPECT_EQ(Output("pdffonts " + file.path + " | tail -n +3 | grep -c ' " + c.FontType + " '"),
              std::to_string(sizes) + "\n")
        << c.Name << "\n" << fonts;
    EXPECT_EQ(Output("pdffonts " + file.path + " | tail -n +3 | wc -l"), std::to_string(sizes) + "\n")
        << c.Name << "\n" << fonts;
    // The text of each size, words apart.
    const std::string text = Output("pdftotext " + file.path + " -");
    size_t pairs = 0;
    for (size_t at = text.find("AXE AXE"); at != std::string::npos; at = text.find("AXE AXE", at + 1)) ++pairs;
    EXPECT_EQ(pairs, 3u) << c.Name << ": " << text;
    // Drawn as the page draws it: the crop through poppler against our PNG
    // of the same area at the same resolution.
    TRGBImage drawn, png;
    ASSERT_TRUE(RenderWithPdftoppm(file.path, 144, drawn)) << c.Name;
    TestTempFile pngFile(doc.Crop(TKestrel::kAreaPNG, 10, 10, 380, 180, 0, 144));
    TestTempFile ppm("");
    ASSERT_EQ(Output("convert " + pngFile.path + " -background white -flatten ppm:" + ppm.path + " && echo ok"),
              "ok\n")
        << c.Name;
    ASSERT_TRUE(LoadPNM(ppm.path, png)) << c.Name;
    EXPECT_GE(ImageAgreement(drawn, png), 0.99) << c.Name;
  }
}

TEST(PageCrop, PicturesAreEmbeddedCutToTheArea) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler's tools are not installed";
  TOpened doc;
  ASSERT_TRUE(doc.Open(CropPage()));
  // The bottom-left quarter of the picture (400 x 100 points over 64 x 64
  // samples): about 32 x 32 of its samples, at their own resolution.
  TestTempFile file(doc.Crop(TKestrel::kAreaPDF, 0, 100, 200, 100));
  const std::string list = Output("pdfimages -list " + file.path + " | tail -n +3");
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(list.c_str(), "%*d %*d %*s %d %d", &width, &height), 2) << list;
  EXPECT_GE(width, 32);
  EXPECT_LE(width, 35);
  EXPECT_GE(height, 62);
  EXPECT_LE(height, 64);
}

// A 400 x 300 point page of five pictures with soft masks of their own at
// different places and scales, over a yellow page: masks finer and coarser
// than their pictures, of eight bits and of one, one picture drawn twice,
// and a sixth picture under the graphics state's luminosity soft mask.
std::string SoftMaskedPicturesPage() {
  struct TPlace {
    int x, y, w, h;
  } const places[] = {{20, 180, 100, 80}, {150, 200, 60, 60}, {240, 150, 140, 120}, {30, 20, 200, 120}, {280, 30, 50, 90}};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "", ""};
  std::string content = "0.9 0.9 0.6 rg 0 0 400 300 re f\n", names;
  for (int i = 0; i < 5; ++i) {
    const int pw = 16 + 24 * i, ph = 12 + 10 * i;  // the picture
    const int mw = 90 - 15 * i, mh = 70 - 12 * i;  // its mask, an ellipse filling it
    const int bits = i == 1 || i == 3 ? 1 : 8;
    std::string picture, mask;
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) picture += {char(x * 255 / pw), char(y * 255 / ph), char(i % 2 ? 200 : 40)};
    const int stride = (mw * bits + 7) / 8;
    mask.assign(size_t(stride) * mh, '\0');
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x) {
        const double dx = (x + 0.5) / mw - 0.5, dy = (y + 0.5) / mh - 0.5;
        if (dx * dx + dy * dy >= 0.25) continue;
        if (bits == 8) mask[size_t(y * stride + x)] = char(255 - int(600 * (dx * dx + dy * dy)));
        else mask[size_t(y * stride + x / 8)] |= char(0x80 >> (x % 8));
      }
    const size_t number = objects.size() + 1;
    objects.push_back(TestStreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(pw) + " /Height " +
                                           std::to_string(ph) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask " +
                                           std::to_string(number + 1) + " 0 R",
                                       picture));
    objects.push_back(TestStreamObject("/Type /XObject /Subtype /Image /Width " + std::to_string(mw) + " /Height " +
                                           std::to_string(mh) + " /ColorSpace /DeviceGray /BitsPerComponent " +
                                           std::to_string(bits),
                                       mask));
    names += "/Im" + std::to_string(i) + " " + std::to_string(number) + " 0 R ";
    const TPlace& p = places[i];
    content += "q " + std::to_string(p.w) + " 0 0 " + std::to_string(p.h) + " " + std::to_string(p.x) + " " +
               std::to_string(p.y) + " cm /Im" + std::to_string(i) + " Do Q\n";
  }
  // The first picture again, smaller, and the third under a diamond of the
  // state's soft mask.
  content += "q 40 0 0 30 330 250 cm /Im0 Do Q\nq /Diamond gs 60 0 0 40 160 100 cm /Im2 Do Q\n";
  const size_t form = objects.size() + 1;
  objects.push_back(TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 400 300] /Group << /S /Transparency "
                                     "/CS /DeviceGray >>",
                                     "1 g 190 100 m 220 120 l 190 140 l 160 120 l f"));
  objects.push_back("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G " + std::to_string(form) + " 0 R >> >>");
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /XObject << " + names +
               ">> /ExtGState << /Diamond " + std::to_string(form + 1) + " 0 R >> >> /Contents 4 0 R >>";
  objects[3] = TestStreamObject("", content);
  return AssembleTestPDF(objects);
}

// Pictures with soft masks come whole into SVG and PDF crops, where the page
// and the PNG crop show them: each crop drawn by its peer (rsvg-convert,
// pdftoppm) at 72 dpi differs from the PNG crop in a few edge pixels, where
// a picture left out or cut to a corner differs in thousands. The whole page
// and an area that cuts through pictures.
TEST(PageCrop, SoftMaskedPicturesComeWholeIntoVectorCrops) {
  if (Output("for t in pdftoppm rsvg-convert compare; do command -v $t; done | wc -l") != "3\n")
    GTEST_SKIP() << "pdftoppm, rsvg-convert or ImageMagick is not installed";
  TOpened doc;
  ASSERT_TRUE(doc.Open(SoftMaskedPicturesPage()));
  for (const std::array<int, 4>& area : {std::array<int, 4>{0, 0, 400, 300}, std::array<int, 4>{50, 40, 300, 200}}) {
    SCOPED_TRACE(std::to_string(area[0]) + "," + std::to_string(area[1]));
    TestTempFile png(doc.Crop(TKestrel::kAreaPNG, area[0], area[1], area[2], area[3]));
    TestTempFile svg(doc.Crop(TKestrel::kAreaSVG, area[0], area[1], area[2], area[3]));
    TestTempFile pdf(doc.Crop(TKestrel::kAreaPDF, area[0], area[1], area[2], area[3]));
    ASSERT_FALSE(png.path.empty() || svg.path.empty() || pdf.path.empty());
    const std::string base = pdf.path + ".drawn";
    const std::string fromSvg = Output("rsvg-convert -d 72 -p 72 -b white " + svg.path + " -o " + base + "-svg.png && compare -metric AE -fuzz 20% " +
                                       base + "-svg.png " + png.path + " null: 2>&1; rm -f " + base + "-svg.png");
    const std::string fromPdf = Output("pdftoppm -r 72 -png -singlefile " + pdf.path + " " + base + " && compare -metric AE -fuzz 20% " +
                                       base + ".png " + png.path + " null: 2>&1; rm -f " + base + ".png");
    ASSERT_FALSE(fromSvg.empty() || fromPdf.empty());
    const double pixels = area[2] * area[3];
    EXPECT_LT(std::atof(fromSvg.c_str()), pixels * 0.015) << fromSvg;
    EXPECT_LT(std::atof(fromPdf.c_str()), pixels * 0.015) << fromPdf;
  }
}

// Pattern fills and knockout groups on a vector crop: cairo writes a
// source when the crop is finished, long after the fill that set it, so what
// a source reads must still be there then, as it was when it was drawn.
// Pages: a tiling fill, a radial shading fill, a second tiling fill and an
// sh, each over a quarter, the second tiling fill half transparent; an
// isolated knockout group whose fills overlap, one of them with a pattern;
// knockout groups nested in knockout groups, isolated and not, with half
// transparent fills. The picture crop of those looks as mutool draws the
// page, and the SVG and the PDF drawn by rsvg-convert and mutool look as
// the picture crop does (pdftoppm draws a pattern whose matrix scales it
// with seams between its cells, on the page too). Under the sanitizers nothing is read
// after it is freed, nor lost.
TEST(PageCrop, PatternAndShadingFillsKeepTheirPixelsUntilTheCropIsWritten) {
  if (Output("for t in mutool rsvg-convert convert; do command -v $t; done | wc -l") != "3\n")
    GTEST_SKIP() << "mutool, rsvg-convert or ImageMagick is not installed";
  const std::string radial =
      "/ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 50 0 300 50 90] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >>";
  const std::string dots = TestStreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                                            "/YStep 10 /Resources << >>",
                                            "1 0 0 rg 0 0 5 5 re f");
  struct TPage {
    const char* Name;
    std::string Bytes;
    bool AsMutoolDraws;  // the picture crop looks as mutool draws the page
  };
  std::vector<TPage> pages = {
      {"pattern fills",
       AssembleTestPDF({
           "<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << "
           "/Pattern << /Dots 5 0 R /Glow 6 0 R /Bars 7 0 R >> /Shading << /Fan 8 0 R >> "
           "/ExtGState << /Half 9 0 R >> >> >>",
           TestStreamObject("", "/Pattern cs /Dots scn 0 0 200 100 re f /Glow scn 200 0 200 100 re f "
                                "q /Half gs /Bars scn 0 100 200 100 re f Q q 200 100 200 100 re W n /Fan sh Q"),
           dots,
           "<< /PatternType 2 /Shading << " + radial + " >> >>",
           TestStreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 20] /XStep 20 /YStep 20 "
                            "/Resources << >>",
                            "0 0 1 rg 0 0 12 20 re f"),
           "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [200 0 400 0] "
           "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 1] /C1 [0 1 1] /N 1 >> >>",
           "<< /Type /ExtGState /ca 0.5 >>",
       }),
       false},
      // mutool and pdftoppm let the group's drawings show through the gaps
      // of the pattern's cells.
      {"knockout group",
       AssembleTestPDF({
           "<< /Type /Catalog /Pages 2 0 R >>",
           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << "
           "/XObject << /Group 5 0 R >> >> >>",
           TestStreamObject("", "0 0 1 rg 360 0 40 200 re f /Group Do"),
           TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 400 200] /Group << /S /Transparency /K true /I true >> "
                            "/Resources << /Pattern << /Dots 6 0 R >> >>",
                            "1 0 0 rg 40 20 200 120 re f 0 0.6 0 rg 140 60 200 120 re f "
                            "/Pattern cs /Dots scn 90 10 120 60 re f"),
           dots,
       }),
       false},
  };
  // Knockout groups nested, isolated or not, on a light blue page: in each
  // the half transparent fills show the page through them and nothing of the
  // drawings of their group that they overlap (a half black square on the
  // inner group's yellow, a half green rectangle on the outer one's red,
  // and after the inner group, a half blue square on the green).
  for (const char* isolated : {"true", "false"}) {
    const std::string group = std::string("/Group << /S /Transparency /K true /I ") + isolated + " >> ";
    pages.push_back(TPage{
        isolated[0] == 't' ? "nested isolated knockout groups" : "nested knockout groups",
        AssembleTestPDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << "
            "/XObject << /Outer 5 0 R >> >> >>",
            TestStreamObject("", "0.6 0.8 1 rg 0 0 400 200 re f /Outer Do"),
            TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 400 200] " + group +
                                 "/Resources << /XObject << /Inner 6 0 R >> /ExtGState << /Half 7 0 R >> >>",
                             "1 0 0 rg 20 20 160 100 re f q /Half gs 0 0.6 0 rg 120 60 160 100 re f Q "
                             "/Inner Do /Half gs 0 0 1 rg 240 100 80 80 re f"),
            TestStreamObject("/Type /XObject /Subtype /Form /BBox [0 0 400 200] " + group +
                                 "/Resources << /ExtGState << /Half 7 0 R >> >>",
                             "1 1 0 rg 300 10 90 80 re f /Half gs 0 0 0 rg 330 30 40 40 re f"),
            "<< /Type /ExtGState /ca 0.5 >>",
        }),
        true});
  }
  for (const auto& [name, page, asMutoolDraws] : pages) {
    SCOPED_TRACE(name);
    TOpened doc;
    ASSERT_TRUE(doc.Open(page));
    const auto bitmap = doc.Pixels(0, 0, 400, 200);
    ASSERT_TRUE(bitmap && !bitmap->Empty());
    const TRGBImage expected = RGBImageFromBitmap(*bitmap);
    if (asMutoolDraws) {
      TRGBImage peer;
      ASSERT_TRUE(RenderPDFBytesWithMutool(page, 72, peer));
      EXPECT_GE(ImageAgreement(peer, expected), kMatchShare);
    }
    for (const int32_t format : {TKestrel::kAreaSVG, TKestrel::kAreaPDF}) {
      const std::string crop = doc.Crop(format, 0, 0, 400, 200);
      ASSERT_FALSE(crop.empty()) << format;
      TRGBImage drawn;
      if (format == TKestrel::kAreaPDF) {
        ASSERT_TRUE(RenderPDFBytesWithMutool(crop, 72, drawn));
      } else {
        std::string png, ppm;
        ASSERT_TRUE(RunReferenceTool({"rsvg-convert", "-d", "72", "-p", "72", "-b", "white", "IN", "-o", "OUT"}, crop,
                                     png, "crop.svg", "crop.png"));
        ASSERT_TRUE(RunReferenceTool({"convert", "IN", "OUT"}, png, ppm, "crop.png", "crop.ppm"));
        ASSERT_TRUE(ParsePNM(ppm, drawn));
      }
      EXPECT_GE(ImageAgreement(drawn, expected), kMatchShare) << format;
    }
  }
}

// Axial and radial shadings come into SVG crops as gradients, not pictures,
// also where one end is extended and the other not or a bounding box cuts
// them, and rsvg-convert draws them as the picture crop shows them.
TEST(PageCrop, AxialAndRadialShadingsAreGradientsOfSvgCrops) {
  if (Output("for t in rsvg-convert convert; do command -v $t; done | wc -l") != "2\n")
    GTEST_SKIP() << "rsvg-convert or ImageMagick is not installed";
  const std::string page = AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << "
      "/Pattern << /Glow 5 0 R >> /Shading << /Fan 6 0 R >> >> >>",
      TestStreamObject("", "/Pattern cs /Glow scn 0 0 400 100 re f q 0 100 400 100 re W n /Fan sh Q"),
      "<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 50 20 300 50 60] "
      "/Extend [false true] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >> >>",
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [250 0 350 0] /Extend [true false] /BBox [20 120 300 180] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 1] /C1 [0 1 1] /N 1.7 >> >>",
  });
  TOpened doc;
  ASSERT_TRUE(doc.Open(page));
  const std::string svg = doc.Crop(TKestrel::kAreaSVG, 0, 0, 400, 200);
  EXPECT_NE(svg.find("<radialGradient"), std::string::npos);
  EXPECT_NE(svg.find("<linearGradient"), std::string::npos);
  EXPECT_EQ(svg.find("<image"), std::string::npos);
  const auto bitmap = doc.Pixels(0, 0, 400, 200);
  ASSERT_TRUE(bitmap && !bitmap->Empty());
  std::string png, ppm;
  TRGBImage drawn;
  ASSERT_TRUE(RunReferenceTool({"rsvg-convert", "-d", "72", "-p", "72", "-b", "white", "IN", "-o", "OUT"}, svg, png,
                               "crop.svg", "crop.png"));
  ASSERT_TRUE(RunReferenceTool({"convert", "IN", "OUT"}, png, ppm, "crop.png", "crop.ppm"));
  ASSERT_TRUE(ParsePNM(ppm, drawn));
  EXPECT_GE(ImageAgreement(drawn, RGBImageFromBitmap(*bitmap)), kMatchShare);
}

// A shading an SVG has no gradient for (here one of a function of x and y)
// comes as a picture of the crop's resolution, no finer than 300 dpi, that
// rsvg-convert draws as the picture crop shows the area.
TEST(PageCrop, ShadingsWithoutGradientsArePicturesAtTheCropsResolution) {
  const std::string page = AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << "
      "/Shading << /Field 5 0 R >> >> >>",
      TestStreamObject("", "q 20 20 360 160 re W n /Field sh Q"),
      "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 400 0 200] /Function 6 0 R >>",
      TestStreamObject("/FunctionType 4 /Domain [0 400 0 200] /Range [0 1 0 1 0 1]",
                       "{ 200 div exch 400 div exch 0.5 }"),
  });
  TOpened doc;
  ASSERT_TRUE(doc.Open(page));
  for (const double dpi : {72.0, 144.0, 1200.0}) {
    SCOPED_TRACE(dpi);
    const std::string svg = doc.Crop(TKestrel::kAreaSVG, 0, 0, 400, 200, 0, dpi);
    const size_t image = svg.find("<image");
    ASSERT_NE(image, std::string::npos);
    const size_t width = svg.find(" width=\"", image);
    ASSERT_NE(width, std::string::npos);
    // The clip's 360 points and a pixel of margin on either side.
    const double expected = 360 * std::min(dpi, 300.0) / 72 + 2;
    const double pixels = std::atof(svg.c_str() + width + 8);
    EXPECT_LE(pixels, expected + 1);
    EXPECT_GE(pixels, expected - 2);
  }
  if (Output("for t in rsvg-convert convert; do command -v $t; done | wc -l") != "2\n")
    GTEST_SKIP() << "rsvg-convert or ImageMagick is not installed";
  const auto bitmap = doc.Pixels(0, 0, 400, 200);
  ASSERT_TRUE(bitmap && !bitmap->Empty());
  std::string png, ppm;
  TRGBImage drawn;
  ASSERT_TRUE(RunReferenceTool({"rsvg-convert", "-d", "72", "-p", "72", "-b", "white", "IN", "-o", "OUT"},
                               doc.Crop(TKestrel::kAreaSVG, 0, 0, 400, 200, 0, 144), png, "crop.svg", "crop.png"));
  ASSERT_TRUE(RunReferenceTool({"convert", "IN", "OUT"}, png, ppm, "crop.png", "crop.ppm"));
  ASSERT_TRUE(ParsePNM(ppm, drawn));
  EXPECT_GE(ImageAgreement(drawn, RGBImageFromBitmap(*bitmap)), kMatchShare);
}

// An enlarged picture keeps its pixels sharp in an SVG crop, as in the PNG
// crop: its <image> asks for them by name, and a picture drawn at its own
// size or smaller is left to the reader. A 4 x 4 checkerboard over 160 x 160
// points and a 64 x 64 ramp over 32 x 32 points.
TEST(PageCrop, EnlargedPicturesAskForSharpPixelsInSvgCrops) {
  std::string board, ramp;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) board += char((x + y) % 2 ? 0 : 255);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ramp += char(x * 4);
  const std::string page = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /XObject << /Board 5 0 R /Ramp 6 0 R >> "
       ">> /Contents 4 0 R >>",
       TestStreamObject("", "q 160 0 0 160 20 20 cm /Board Do Q q 32 0 0 32 240 20 cm /Ramp Do Q"),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8",
                        board),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8",
                        ramp)});
  TOpened doc;
  ASSERT_TRUE(doc.Open(page));
  const std::string svg = doc.Crop(TKestrel::kAreaSVG, 0, 0, 300, 200);
  std::vector<std::string> images;
  for (size_t at = svg.find("<image"); at != std::string::npos; at = svg.find("<image", at + 1))
    images.push_back(svg.substr(at, svg.find('>', at) - at));
  ASSERT_EQ(images.size(), 2u) << svg;
  int sharp = 0;
  for (const std::string& image : images) {
    const bool board = image.find("width=\"4\"") != std::string::npos;
    EXPECT_EQ(image.find("image-rendering=\"pixelated\"") != std::string::npos, board) << image.substr(0, 200);
    sharp += board;
    // The mark that carried the request through cairo is gone.
    const size_t link = image.find("base64,");
    std::string png;
    ASSERT_NE(link, std::string::npos);
    ASSERT_TRUE(Base64Decode(image.substr(link + 7, image.find('"', link) - link - 7), png));
    EXPECT_FALSE(TakeSharpPixelsMark(png));
  }
  EXPECT_EQ(sharp, 1);
}

// cairo numbers the pictures of an SVG by a count that runs over the whole
// process: a crop made after other drawing (the viewer's pages drawn on other
// threads) must still come out with the same bytes.
TEST(PageCrop, SvgCropsAreTheSameWhateverWasDrawnBefore) {
  const std::string page = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Pic 5 0 R >> >> "
       "/Contents 4 0 R >>",
       TestStreamObject("", "q 100 0 0 100 50 50 cm /Pic Do Q q 40 0 0 40 10 10 cm /Pic Do Q"),
       TestStreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8",
                        std::string("\x00\xff\xff\x00", 4))});
  TOpened doc;
  ASSERT_TRUE(doc.Open(page));
  const std::string first = doc.Crop(TKestrel::kAreaSVG, 0, 0, 200, 200);
  ASSERT_NE(first.find("<image"), std::string::npos);
  for (int i = 0; i < 5; ++i) cairo_surface_destroy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
  EXPECT_EQ(doc.Crop(TKestrel::kAreaSVG, 0, 0, 200, 200), first);
  EXPECT_NE(first.find("id=\"image1\""), std::string::npos) << first.substr(0, 2000);
}

// Where the red square of the page's top-left corner lands on the page as
// drawn, for the page's own /Rotate and the view's turn.
TEST(PageCrop, TurnedPagesAndViewsAreCroppedAsDrawn) {
  struct TCase {
    const char* Rotate;
    int32_t View;
    double X, Y;  // the square's middle on the drawn page
  } cases[] = {
      {"", 0, 10, 10},          {"/Rotate 90", 0, 190, 10}, {"", 90, 190, 10},
      {"/Rotate 90", 90, 390, 190}, {"", 180, 390, 190},   {"/Rotate 270", 0, 10, 390},
  };
  for (const TCase& c : cases) {
    TOpened doc;
    ASSERT_TRUE(doc.Open(CropPage(c.Rotate)));
    const auto red = doc.Pixels(c.X - 4, c.Y - 4, 8, 8, c.View);
    ASSERT_TRUE(red && !red->Empty()) << c.Rotate << " " << c.View;
    const uint8_t* p = red->ScanLine(red->Height() / 2) + 4 * (red->Width() / 2);
    EXPECT_TRUE(p[2] > 200 && p[1] < 60 && p[0] < 60) << c.Rotate << " " << c.View;
    // The text of an area follows the same turn: the left half of the
    // unturned page holds "LEFT WORDS", wherever it is drawn.
    double width = 400, height = 200;
    const bool across = (c.View + (c.Rotate[0] ? std::atoi(c.Rotate + 8) : 0)) % 180 == 90;
    if (across) std::swap(width, height);
    std::u16string all = doc.Api.ExtractPageAreaText(1, 0, 0, width, height, c.View);
    EXPECT_NE(all.find(u"LEFT WORDS"), std::u16string::npos);
    EXPECT_NE(all.find(u"RIGHT SIDE"), std::u16string::npos);
  }
}

// A page with a /UserUnit is drawn at its printed size, and a crop area is
// measured on it in points as the whole page is: at 3 points a unit, the red
// square of the page's top-left corner (20 units) fills a quarter of an area
// of 40 units, 120 points, in the picture, the SVG and the PDF, upright and
// turned; the text of an area is that of the same part of the page.
TEST(PageCrop, UserUnitPagesAreCroppedAtTheirPrintedSize) {
  if (!HavePoppler() || Output("for t in rsvg-convert convert; do command -v $t; done | wc -l") != "2\n")
    GTEST_SKIP() << "poppler, rsvg-convert or ImageMagick is not installed";
  struct TCase {
    double Unit;
    const char* Rotate;
    double Left;        // the area's left edge on the drawn page, in units
    bool RedOnTheLeft;  // the square in the area's top-left quarter, else its top-right
  } cases[] = {{1, "", 0, true}, {3, "", 0, true}, {1, "/Rotate 90", 160, false}, {3, "/Rotate 90", 160, false}};
  for (const TCase& c : cases) {
    const std::string label = "UserUnit " + std::to_string(int(c.Unit)) + " " + c.Rotate;
    TOpened doc;
    ASSERT_TRUE(doc.Open(CropPage("/UserUnit " + std::to_string(c.Unit) + " " + c.Rotate)));
    const double u = c.Unit, side = 40 * u;
    auto check = [&](const TRGBImage& image, const char* format) {
      ASSERT_NEAR(image.Width, side, 1) << label << " " << format;
      ASSERT_NEAR(image.Height, side, 1) << label << " " << format;
      auto red = [&](int x, int y) {
        const uint8_t* p = image.At(x, y);
        return p[0] > 200 && p[1] < 60 && p[2] < 60;
      };
      const int q = image.Width / 4, red_x = c.RedOnTheLeft ? q : 3 * q, white_x = c.RedOnTheLeft ? 3 * q : q;
      EXPECT_TRUE(red(red_x, q)) << label << " " << format;
      EXPECT_FALSE(red(white_x, q)) << label << " " << format;
      EXPECT_FALSE(red(red_x, 3 * q)) << label << " " << format;
    };
    const std::unique_ptr<TBitmap> pixels = doc.Pixels(c.Left * u, 0, side, side);
    ASSERT_TRUE(pixels) << label;
    check(RGBImageFromBitmap(*pixels), "pixels");
    TRGBImage image;
    ASSERT_TRUE(RenderPDFBytesWithPdftoppm(doc.Crop(TKestrel::kAreaPDF, c.Left * u, 0, side, side), 72, image));
    check(image, "PDF");
    TestTempFile svg(doc.Crop(TKestrel::kAreaSVG, c.Left * u, 0, side, side));
    ASSERT_TRUE(ParsePNM(Output("rsvg-convert -d 72 -p 72 -b white " + svg.path + " | convert png:- ppm:-"), image));
    check(image, "SVG");
    // The unturned page's left half is the drawn page's left half, or its
    // top half when the page is turned: 200 units square either way.
    const std::u16string text = doc.Api.ExtractPageAreaText(1, 0, 0, 200 * u, 200 * u, 0);
    EXPECT_NE(text.find(u"LEFT WORDS"), std::u16string::npos) << label;
    EXPECT_EQ(text.find(u"RIGHT"), std::u16string::npos) << label;
  }
}

// A crop area is one value, in points of the page as drawn: it needs no
// unit or corner of the caller's, turns with the view onto the same part of the page (boxes,
// /Rotate and /UserUnit taken into account), and reads the same text however
// it is turned.
TEST(PageCrop, CropAreasAreOneValueTurnedWithTheView) {
  struct TCase {
    const char* Extras;
    double Width, Height;  // the page as drawn upright, in points
  } cases[] = {{"", 400, 200},
               {"/Rotate 90", 200, 400},
               {"/UserUnit 3", 1200, 600},
               {"/CropBox [50 20 350 180] /Rotate 270", 160, 300}};
  for (const TCase& c : cases) {
    TOpened doc;
    ASSERT_TRUE(doc.Open(CropPage(c.Extras)));
    double width = 0, height = 0;
    ASSERT_EQ(doc.Api.GetDrawnPageSize(1, 0, width, height), 1) << c.Extras;
    EXPECT_DOUBLE_EQ(width, c.Width) << c.Extras;
    EXPECT_DOUBLE_EQ(height, c.Height) << c.Extras;
    ASSERT_EQ(doc.Api.GetDrawnPageSize(1, 270, width, height), 1) << c.Extras;
    EXPECT_DOUBLE_EQ(width, c.Height) << c.Extras;
    EXPECT_EQ(doc.Api.GetDrawnPageSize(2, 0, width, height), 0) << c.Extras;
    // The top half of the page as drawn upright.
    const TKestrelCropArea upright{1, 0, 0, c.Width, c.Height / 2, 0};
    const std::string svg = doc.Crop(TKestrel::kAreaSVG, 0, 0, c.Width, c.Height / 2);
    ASSERT_FALSE(svg.empty()) << c.Extras;
    doc.Api.ChooseUnits(TKestrel::kUnitInches);
    doc.Api.ChooseOriginCorner(TKestrel::kCornerBottomRight);
    TMemoryStream out;
    ASSERT_EQ(doc.Api.RenderPageAreaToStream(upright, TKestrel::kAreaSVG, 72, out), 1) << c.Extras;
    EXPECT_EQ(out.Bytes(), svg) << c.Extras;
    const std::u16string text = doc.Api.ExtractPageAreaText(upright);
    ASSERT_FALSE(text.empty()) << c.Extras;
    ASSERT_EQ(doc.Api.LimitTextToArea(upright), 1);
    const std::u16string kept = doc.Api.ExtractActivePageText(8);
    for (int32_t view : {90, 180, 270}) {
      const std::string label = std::string(c.Extras) + " view " + std::to_string(view);
      const TKestrelCropArea turned = doc.Api.TurnCropArea(upright, view);
      EXPECT_EQ(turned.ViewRotation, view) << label;
      // The top half of the upright page: at the bottom of the page turned
      // upside down, on the right of the page turned a quarter clockwise,
      // on the left of the page turned a quarter the other way.
      EXPECT_DOUBLE_EQ(turned.Width, view == 180 ? c.Width : c.Height / 2) << label;
      EXPECT_DOUBLE_EQ(turned.Height, view == 180 ? c.Height / 2 : c.Width) << label;
      EXPECT_DOUBLE_EQ(turned.Left, view == 90 ? c.Height / 2 : 0) << label;
      EXPECT_DOUBLE_EQ(turned.Top, view == 180 ? c.Height / 2 : 0) << label;
      const TKestrelCropArea back = doc.Api.TurnCropArea(turned, 0);
      EXPECT_NEAR(back.Left, 0, 1e-9) << label;
      EXPECT_NEAR(back.Top, 0, 1e-9) << label;
      EXPECT_NEAR(back.Width, upright.Width, 1e-9) << label;
      EXPECT_NEAR(back.Height, upright.Height, 1e-9) << label;
      EXPECT_EQ(doc.Api.ExtractPageAreaText(turned), text) << label;
      ASSERT_EQ(doc.Api.LimitTextToArea(turned), 1);
      EXPECT_EQ(doc.Api.ExtractActivePageText(8), kept) << label;
    }
  }
}

TEST(PageCrop, EncryptedDocumentsAreCroppedWithTheirPassword) {
  if (!HavePoppler() || Output("command -v qpdf") .empty()) GTEST_SKIP() << "qpdf or poppler is not installed";
  TestTempFile plain(CropPage());
  const std::string locked = plain.path + ".locked.pdf";
  ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- " + plain.path + " " + locked).c_str()), 0);
  std::string bytes = Output("cat " + locked);
  std::remove(locked.c_str());
  TOpened refused;
  EXPECT_FALSE(refused.Open(bytes, u"wrong"));
  TOpened doc;
  ASSERT_TRUE(doc.Open(bytes, u"user"));
  TestTempFile crop(doc.Crop(TKestrel::kAreaPDF, 0, 30, 200, 60));
  // The crop is a document of its own, readable without the password.
  EXPECT_NE(Output("pdftotext " + crop.path + " -").find("LEFT WORDS"), std::string::npos);
  EXPECT_EQ(doc.Api.ExtractPageAreaText(1, 0, 30, 200, 60, 0), u"LEFT WORDS");
}

TEST(PageCrop, AreasOutsideThePageAndEmptyPagesGiveNothing) {
  TOpened doc;
  ASSERT_TRUE(doc.Open(CropPage()));
  EXPECT_EQ(doc.Crop(TKestrel::kAreaPDF, 500, 0, 10, 10), "");
  EXPECT_EQ(doc.Crop(TKestrel::kAreaSVG, 0, 0, 0, 10), "");
  EXPECT_EQ(doc.Crop(7, 0, 0, 10, 10), "");

  TOpened blank;
  ASSERT_TRUE(blank.Open(AssembleTestPDF({"<< /Type /Catalog /Pages 2 0 R >>",
                                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"})));
  bool recognised = true;
  EXPECT_EQ(blank.Api.ExtractOrRecognisePageAreaText(1, 0, 0, 200, 100, 0, recognised), u"");
  EXPECT_FALSE(recognised);
  // An empty page still crops to an empty picture of the area's size.
  EXPECT_EQ(blank.Crop(TKestrel::kAreaPDF, 0, 0, 200, 100).rfind("%PDF-", 0), 0u);
}

// A page holding only a picture of text: the text is recognised from it,
// also when the picture stands upside down, and never where the page has
// text of its own.
// An area that cuts off the start of a line has the page's text still: the
// words whose middle it holds, never text recognised in their picture.
TEST(PageCrop, AreasCuttingOffALinesStartGiveItsWords) {
  TOpened doc;
  ASSERT_TRUE(doc.Open(HelveticaPage("BT /F 20 Tf 20 140 Td (LEFT WORDS HERE) Tj 0 -30 Td (NEXT LINE) Tj ET")));
  const struct {
    double x, y, w, h;
    int32_t turn;
    const char16_t* text;
  } cases[] = {
      {60, 40, 340, 40, 0, u"WORDS HERE"},         // "LEFT" cut off, the line's start outside
      {60, 40, 340, 70, 0, u"WORDS HERE\r\nLINE"},  // and the line below from its second word
      {120, 60, 40, 340, 90, u"WORDS HERE"},       // the first, on a view turned a quarter
  };
  for (const auto& c : cases) {
    bool recognised = true;
    EXPECT_EQ(doc.Api.ExtractOrRecognisePageAreaText(1, c.x, c.y, c.w, c.h, c.turn, recognised), c.text)
        << c.x << "," << c.y << " turned " << c.turn;
    EXPECT_FALSE(recognised);
  }
}

TEST(PageCrop, TextIsRecognisedInPicturesOnly) {
  TOpened source;
  ASSERT_TRUE(source.Open(CropPage()));
  if (source.Api.RecognisePageAreaText(1, 0, 0, 10, 10, 0).empty() && source.Api.TakeErrorCode() == 501)
    GTEST_SKIP() << "text recognition is not installed";
  // The words drawn at 200 dpi as a picture of their own.
  std::unique_ptr<TBitmap> words;
  ASSERT_EQ(source.Api.RenderPageAreaToBitmap(1, 200, 10, 40, 380, 30, 0, words), 1);
  auto scan = [&](const std::string& matrix, const std::string& size = "400 100") {
    return PicturePageTestPDF(*words, size, matrix);
  };
  for (const char* matrix : {"380 0 0 30 10 35", "-380 0 0 -30 390 65"}) {
    TOpened scanned;
    ASSERT_TRUE(scanned.Open(scan(matrix)));
    bool recognised = false;
    const std::u16string text = scanned.Api.ExtractOrRecognisePageAreaText(1, 0, 0, 400, 100, 0, recognised);
    EXPECT_TRUE(recognised) << matrix;
    EXPECT_NE(text.find(u"LEFT WORDS"), std::u16string::npos) << matrix;
    EXPECT_NE(text.find(u"RIGHT SIDE"), std::u16string::npos) << matrix;
  }
  // The words on a sheet of 222 by 56 inches: at 300 dpi the page would be
  // more than a picture may hold; it is read at a lower resolution.
  {
    TOpened sheet;
    ASSERT_TRUE(sheet.Open(scan("3800 0 0 300 100 3500", "16000 4000")));
    bool recognised = false;
    const std::u16string text = sheet.Api.ExtractOrRecognisePageAreaText(1, 0, 0, 16000, 4000, 0, recognised);
    EXPECT_TRUE(recognised);
    EXPECT_NE(text.find(u"LEFT WORDS"), std::u16string::npos);
  }
  // Cancelled before it starts: nothing, and the API says why.
  TOpened scanned;
  ASSERT_TRUE(scanned.Open(scan("380 0 0 30 10 35")));
  std::atomic<bool> cancel{true};
  EXPECT_EQ(scanned.Api.RecognisePageAreaText(1, 0, 0, 400, 100, 0, &cancel), u"");
  EXPECT_EQ(scanned.Api.TakeErrorCode(), 502);
  // The page's own text wins.
  bool recognised = true;
  EXPECT_EQ(source.Api.ExtractOrRecognisePageAreaText(1, 0, 30, 200, 60, 0, recognised), u"LEFT WORDS");
  EXPECT_FALSE(recognised);
}

}  // namespace
