// SPDX-License-Identifier: Apache-2.0
// Patterns and shadings as loaded from their dictionaries, the shading
// rasteriser's limits on damaged meshes and the shading fuzzer's findings,
// tiling cells drawn by a cell renderer, and the printer boxes of transparent
// content.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Objects.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "render/ExternalRendererTiles.h"
#include "render/Painter.h"
#include "render/PainterBackend.h"
#include "render/Pattern.h"
#include "render/RecordingCanvas.h"
#include "render/Renderer.h"
#include "render/ShadingRaster.h"
#include "tests/common/CorpusRunner.h"
#include "tests/common/FuzzPages.h"
#include "tests/render/RenderThroughApi.h"

namespace {

TPDFDictionary* Dict(TPDFStructure& store, const std::string& text) {
  return PDFObjectAs<TPDFDictionary>(store.ParseObject(text));
}

struct Loaded {
  TPDFStructure store;
  TPDFSimpleColorManager colours;
  TPattern pattern{&colours};
  Loaded(const std::string& dict, bool full = false, const std::string& data = "") {
    if (full) pattern.SetFullModel();
    TPDFDictionary* d = Dict(store, dict);
    TPDFStream* stream = data.empty() ? nullptr : store.NewStreamWith(data, d);
    pattern.Load(d, stream, nullptr);
  }
};

const char* kRedBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

TEST(Pattern, TilingParameters) {
  struct Case {
    const char* dict;
    uint8_t kind;
    double box[4], xstep, ystep;
  } cases[] = {
      {"<< /PatternType 1 /TilingType 1 /PaintType 1 /BBox [10 20 0 0] >>", 3, {0, 0, 10, 20}, 10, 20},
      {"<< /PatternType 1 /TilingType 2 /BBox [0 0 5 5] /XStep 7 /YStep -3 >>", 3, {0, 0, 5, 5}, 7, -3},
      {"<< /PatternType 1 /TilingType 4 /BBox [0 0 5 5] >>", 0, {0, 0, 0, 0}, 0, 0},
      // Without a TilingType the pattern tiles as type 1.
      {"<< /PatternType 1 /PaintType 1 /BBox [0 0 5 5] /XStep 6 /YStep 6 >>", 3, {0, 0, 5, 5}, 6, 6},
      {"<< /PatternType 1 /TilingType 1 /BBox [0 0 5] >>", 0, {0, 0, 0, 0}, 0, 0},
      {"<< /PatternType 1 /TilingType 1 /BBox [0 0 5 /x] >>", 0, {0, 0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    Loaded l(c.dict, false, "0 0 1 1 re f");
    EXPECT_EQ(l.pattern.Kind, c.kind) << c.dict;
    EXPECT_EQ(l.pattern.PatternType, 1) << c.dict;
    EXPECT_EQ(l.pattern.StreamData, "0 0 1 1 re f");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.pattern.GetBBox(i), c.box[i]) << c.dict;
    EXPECT_EQ(l.pattern.GetStep(0), c.xstep) << c.dict;
    EXPECT_EQ(l.pattern.GetStep(1), c.ystep) << c.dict;
  }
  Loaded l("<< /PatternType 1 /TilingType 1 /PaintType 2 /BBox [0 0 1 1] /Matrix [2 0 0 2 5 6] >>");
  EXPECT_EQ(l.pattern.GetPaintType(), 2);
  EXPECT_EQ(l.pattern.GetPatternMatrix(4), 5);
  EXPECT_EQ(l.pattern.GetStep(2), 1.0);
  EXPECT_EQ(l.pattern.GetBBox(4), 0);
  EXPECT_EQ(l.pattern.GetPatternMatrix(6), 0);
}

TEST(Pattern, SampledModelRamp) {
  {
    Loaded l(std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function ") + kRedBlue + " >>");
    ASSERT_EQ(l.pattern.Kind, TPattern::kKindAxialRamp);
    EXPECT_EQ(l.pattern.PatternType, 2);
    EXPECT_EQ(l.pattern.Matrix, TPDFMatrix::Identity());
    ASSERT_EQ(l.pattern.GetRampCount(), 2);
    EXPECT_EQ(l.pattern.GetRampColor(0, 0), 1);
    EXPECT_EQ(l.pattern.GetRampColor(1, 2), 1);
    EXPECT_EQ(l.pattern.GetRampColor(2, 0), 0);
  }
  {
    // A sampled function of 256 entries gives 256 samples.
    TPDFStructure store;
    TPDFSimpleColorManager colours;
    TPattern p(&colours);
    std::string samples;
    for (int i = 0; i < 256; ++i) samples += {char(i), char(0), char(255 - i)};
    TPDFStream* f = store.NewStreamWith(samples, Dict(store, "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [256] /BitsPerSample 8 >>"));
    TPDFDictionary* sh = Dict(store, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >>");
    sh->SetValue("Function", f);
    p.Load(sh, nullptr, nullptr);
    EXPECT_EQ(p.GetRampCount(), 256);
  }
  {
    // The ramp runs over the Domain, not over 0..1.
    Loaded l("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Domain [0.5 1] /Function "
             "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >>");
    ASSERT_EQ(l.pattern.GetRampCount(), 2);
    EXPECT_DOUBLE_EQ(l.pattern.GetRampColor(0, 1), 0.5);
    EXPECT_DOUBLE_EQ(l.pattern.GetDomain(0), 0.5);
  }
  // What the ramp does not take is described for our rasteriser.
  for (const std::string& d : {std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 1 1 5] /Function ") + kRedBlue + " >>",
                               std::string("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function "
                                           "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> >>"),
                               // a box to cut to: the line brush has none
                               std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /BBox [0 0 5 5] /Coords [0 0 1 0] /Function ") +
                                   kRedBlue + " >>"}) {
    Loaded l(d);
    EXPECT_EQ(l.pattern.GetRampCount(), 0) << d;
    EXPECT_EQ(l.pattern.Kind, TPattern::kKindShading) << d;
  }
  // Arrays of one-output functions are taken as one function.
  Loaded arrays("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function ["
                "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] >> << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] >> "
                "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >>] >>");
  ASSERT_EQ(arrays.pattern.Kind, TPattern::kKindAxialRamp);
  EXPECT_EQ(arrays.pattern.GetRampColor(0, 0), 1);
  EXPECT_EQ(arrays.pattern.GetRampColor(arrays.pattern.GetRampCount() - 1, 2), 1);
}

// A gradient takes no more stops than its axis has pixels (plus one), nor more
// than the cap; the ends stay the ramp's ends and each stop lies between the
// two ramp samples around it.
TEST(Pattern, RampForLengthKeepsWhatTheDeviceShows) {
  TPattern p;
  for (int i = 0; i < 4096; ++i) p.Ramp.push_back({i / 4095.0, (i % 2) * 1.0, 1 - i / 4095.0});
  struct Case {
    double length;
    size_t stops;
  } cases[] = {
      {100, 101}, {99.2, 101}, {1, 2}, {0, 2}, {-50, 51}, {1e6, TPattern::kMaxGradientStops}, {NAN, 4096}, {INFINITY, 4096},
  };
  for (const Case& c : cases) {
    const std::vector<TPDFRGBValue> ramp = p.RampForLength(c.length);
    ASSERT_EQ(ramp.size(), c.stops) << c.length;
    EXPECT_DOUBLE_EQ(ramp.front().R, 0) << c.length;
    EXPECT_DOUBLE_EQ(ramp.back().R, 1) << c.length;
    EXPECT_DOUBLE_EQ(ramp.back().B, 0) << c.length;
    for (size_t i = 0; i < ramp.size(); ++i) {
      const double at = double(i) / double(ramp.size() - 1);
      EXPECT_NEAR(ramp[i].R, at, 1.0 / 4095) << c.length << " " << i;
    }
  }
  // A short ramp is kept as it is.
  p.Ramp.resize(2);
  EXPECT_EQ(p.RampForLength(0.5).size(), 2u);
}

TEST(Pattern, FullModelDescription) {
  Loaded cmyk("<< /ShadingType 3 /ColorSpace /DeviceCMYK /Background [0 0 0 1] /BBox [0 0 10 /x] "
              "/Coords [1 2 3 4 5 6 7] /Extend [true /no] >>",
              true);
  EXPECT_EQ(cmyk.pattern.ShadingType, 3);
  EXPECT_EQ(cmyk.pattern.ComponentTotal, 4);
  TPDFRGBValue black;
  cmyk.colours.CMYKToRGB({0, 0, 0, 1}, black);
  EXPECT_DOUBLE_EQ(cmyk.pattern.BackgroundColor.R, black.R);
  EXPECT_TRUE(cmyk.pattern.HasBackground());
  EXPECT_EQ(cmyk.pattern.GetBBox(2), 10);
  EXPECT_EQ(cmyk.pattern.GetBBox(3), -1);  // not a number: the default stays
  EXPECT_EQ(cmyk.pattern.GetCoords(0), 0);  // seven numbers are not Coords
  EXPECT_TRUE(cmyk.pattern.GetExtend(0));
  EXPECT_FALSE(cmyk.pattern.GetExtend(1));

  Loaded short_bg("<< /ShadingType 2 /ColorSpace /DeviceCMYK /Background [1 1 1] >>", true);
  EXPECT_EQ(short_bg.pattern.Background.size(), 3u);
  EXPECT_EQ(short_bg.pattern.BackgroundColor.R, 0);

  Loaded mesh("<< /ShadingType 5 /ColorSpace [/CalRGB << >>] /BitsPerCoordinate 16 /BitsPerComponent 8 "
              "/BitsPerFlag 8 /VerticesPerRow 4 /Decode [0 1 0 1 0 1 0 1 0 1] /Matrix [1 0 0 1 2 3] >>",
              true, "data");
  EXPECT_EQ(mesh.pattern.ComponentTotal, 3);
  EXPECT_EQ(mesh.pattern.BitsPerFlag, 0);  // not read for a lattice
  EXPECT_EQ(mesh.pattern.VerticesPerRow, 4);
  EXPECT_EQ(mesh.pattern.GetDecodeCount(), 10);
  EXPECT_EQ(mesh.pattern.GetShadingMatrix(5), 3);
  EXPECT_EQ(mesh.pattern.Matrix, TPDFMatrix::Identity());
  EXPECT_EQ(mesh.pattern.StreamData, "data");

  // Without a function the components pass through.
  TPDFRGBValue rgb;
  mesh.pattern.EvaluateColor({0.2, 0.4, 0.6, 0.8}, rgb);
  EXPECT_DOUBLE_EQ(rgb.G, 0.4);
  Loaded gray("<< /ShadingType 1 /ColorSpace /DeviceGray /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> >>", true);
  gray.pattern.EvaluateColor({0.25}, rgb);
  EXPECT_DOUBLE_EQ(rgb.B, 0.25);
}

TEST(Pattern, UncolouredColours) {
  TPDFSimpleColorManager colours;
  TPattern p(&colours);
  p.SetColor("DeviceRGB", {1, 0, 0});
  EXPECT_EQ(p.Color, 0x0000FFu);
  p.SetColor("DeviceGray", {0.5});
  EXPECT_EQ(p.Color, 0x808080u);
  p.SetColor("Lab", {1, 2, 3});
  EXPECT_EQ(p.Color, 0x808080u);
  EXPECT_EQ(p.ColorSpaceName, "Lab");
}

// Damaged mesh data paints nothing or what it holds, never reads past it.
TEST(ShadingRaster, DamagedMeshes) {
  struct Case {
    const char* dict;
    const char* data;
    bool painted;
  } cases[] = {
      {"/ShadingType 4 /BitsPerCoordinate 7 /BitsPerComponent 8 /BitsPerFlag 8", "", false},
      {"/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 3 /BitsPerFlag 8", "", false},
      {"/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 3", "", false},
      {"/ShadingType 5 /BitsPerCoordinate 8 /BitsPerComponent 8 /VerticesPerRow 1", "", false},
      {"/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 1 0 1]", "", false},
      {"/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8", "\x00\x10", true},
      {"/ShadingType 6 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8", "\x01\x10\x10", true},
      {"/ShadingType 7 /BitsPerCoordinate 32 /BitsPerComponent 16 /BitsPerFlag 8", "\x00\xff\xff\xff\xff", true},
  };
  for (const Case& c : cases) {
    std::string dict = std::string("<< ") + c.dict + " /ColorSpace /DeviceGray";
    if (!std::string(c.dict).starts_with("/ShadingType 4 /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 /Decode"))
      dict += " /Decode [0 10 0 10 0 1]";
    Loaded l(dict + " >>", false, c.data);
    TPixelBuffer pixels;
    EXPECT_EQ(RasterizeShading(l.pattern, TPDFMatrix::Identity(), {0, 0, 10, 10}, false, pixels), c.painted) << c.dict;
  }
  // Too large an area is refused before anything is allocated.
  Loaded big("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] >>");
  TPixelBuffer pixels;
  EXPECT_FALSE(RasterizeShading(big.pattern, TPDFMatrix::Identity(), {0, 0, 100000, 100000}, false, pixels));
  EXPECT_TRUE(pixels.empty());
}

// Inputs of the shading fuzzer (laid out as FuzzPages.h says) that once broke
// a shading's fill, such as a mesh triangle billions of pixels off the page:
// their pages draw, as the fuzzer draws them.
TEST(ShadingRaster, FuzzFixturesDraw) {
  const std::filesystem::path dir = std::filesystem::path(VELOMIRA_FIXTURES) / "fuzz/shading";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string bytes = ReadWholeFile(entry.path().string());
    const std::string pdf = ShadingFuzzPDF(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_FALSE(pdf.empty()) << entry.path();
    TRGBImage page;
    std::string error;
    EXPECT_TRUE(RenderPageThroughApi(pdf, 36, page, error)) << entry.path();
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

// A triangle paints exactly the pixels whose centres it covers, edges
// included, in the colour interpolated between its corners; triangles of
// both windings, thin ones and ones reaching past the area.
TEST(ShadingRaster, TrianglesPaintThePixelCentresTheyCover) {
  struct Corner {
    int x, y;
  };
  const Corner triangles[][3] = {
      {{2, 3}, {40, 5}, {12, 33}},   {{12, 33}, {40, 5}, {2, 3}},   {{0, 0}, {10, 10}, {0, 20}},
      {{2, 2}, {44, 3}, {45, 4}},    {{-15, -10}, {60, 20}, {5, 70}}, {{30, 1}, {31, 38}, {29, 20}},
      {{5, 5}, {5, 30}, {35, 30}},
  };
  const int width = 48, height = 40;
  for (const auto& t : triangles) {
    // One triangle of a free-form mesh, coordinates offset by 20 to let them
    // go below 0; corners red, green and blue.
    std::string data;
    for (int i = 0; i < 3; ++i) {
      data += char(0);
      data += char(t[i].x + 20);
      data += char(t[i].y + 20);
      for (int c = 0; c < 3; ++c) data += char(c == i ? 255 : 0);
    }
    Loaded l("<< /ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
             "/Decode [-20 235 -20 235 0 1 0 1 0 1] >>",
             false, data);
    TPixelBuffer pixels;
    ASSERT_TRUE(RasterizeShading(l.pattern, TPDFMatrix::Identity(), {0, 0, width, height}, false, pixels));
    // Edge functions of integer corners at half-integer centres are exact
    // in doubles: a centre on an edge gives exactly 0.
    const auto edge = [](const Corner& a, const Corner& b, double x, double y) {
      return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    const double area = edge(t[0], t[1], t[2].x, t[2].y);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double cx = x + 0.5, cy = y + 0.5;
        const double w[3] = {edge(t[1], t[2], cx, cy) / area, edge(t[2], t[0], cx, cy) / area,
                             edge(t[0], t[1], cx, cy) / area};
        const uint32_t got = pixels[size_t(y * width + x)];
        const bool inside = w[0] >= 0 && w[1] >= 0 && w[2] >= 0;
        ASSERT_EQ(got != 0, inside) << "corner " << t[0].x << "," << t[0].y << " pixel " << x << "," << y;
        if (!inside) continue;
        for (int c = 0; c < 3; ++c) {
          const int channel = int(got >> (16 - 8 * c) & 0xFF);
          EXPECT_NEAR(channel, w[c] * 255, 1.0) << "pixel " << x << "," << y;
        }
      }
  }
}

// Extend decides what lies before and after the axis; Background fills what
// the shading leaves in pattern fills.
TEST(ShadingRaster, ExtendAndBackground) {
  Loaded l("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [4 0 6 0] /Extend [false true] /Background [0.5] "
           "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> >>");
  ASSERT_EQ(l.pattern.Kind, TPattern::kKindShading);
  TPixelBuffer pixels;
  ASSERT_TRUE(RasterizeShading(l.pattern, TPDFMatrix::Identity(), {0, 0, 10, 1}, false, pixels));
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[9], 0xFFFFFFFFu);
  ASSERT_TRUE(RasterizeShading(l.pattern, TPDFMatrix::Identity(), {0, 0, 10, 1}, true, pixels));
  EXPECT_EQ(pixels[0], 0xFF808080u);
  // Large rasters reuse the blocks of those let go before: one laid out
  // without Background after one with it still leaves its pixels 0.
  const TPDFShadingArea large{0, 0, 400, 200};
  {
    TPixelBuffer before;
    ASSERT_TRUE(RasterizeShading(l.pattern, TPDFMatrix::Identity(), large, true, before));
  }
  TPixelBuffer after;
  ASSERT_TRUE(RasterizeShading(l.pattern, TPDFMatrix::Identity(), large, false, after));
  for (int y = 0; y < large.Height; y += 7)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(after[size_t(y * large.Width + x)], 0u) << x << "," << y;
}

TEST(ShadingRaster, TilesRepeatLeaveGapsAndBlend) {
  // A 2 x 2 cell every 3 pixels, one cell pixel to a device pixel: each cell
  // pixel lands whole, the third row and column of every step stay empty,
  // and every step repeats the first.
  const std::vector<uint32_t> cell = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80404040u};
  TPixelBuffer pixels;
  ASSERT_TRUE(RasterizeTiles(cell, 2, 2, 3, 3, TPDFMatrix::Identity(), {0, 0, 9, 8}, pixels));
  ASSERT_EQ(pixels.size(), 72u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x) {
      const uint32_t expected = x % 3 < 2 && y % 3 < 2 ? cell[size_t(y % 3 * 2 + x % 3)] : 0u;
      EXPECT_EQ(pixels[size_t(y * 9 + x)], expected) << x << "," << y;
    }

  // Half a pixel off: each device pixel is the mean of two cell pixels, the
  // last one wrapping round to the first where the cells touch; a flat
  // cell stays exactly its colour.
  const std::vector<uint32_t> blackWhite = {0xFF000000u, 0xFFFFFFFFu};
  ASSERT_TRUE(RasterizeTiles(blackWhite, 2, 1, 2, 1, {1, 0, 0, 1, 0.5, 0}, {0, 0, 4, 2}, pixels));
  for (uint32_t px : pixels) {
    EXPECT_EQ(px >> 24, 0xFFu);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(double((px >> shift) & 0xFF), 127.5, 1) << std::hex << px;
  }
  // Cell rows drawn 1.5 pixels high: the same cell row comes back with
  // other shares (white with five sixths of black, then with a sixth).
  ASSERT_TRUE(RasterizeTiles(blackWhite, 1, 2, 1, 2, {1, 0, 0, 1.5, 0, 0}, {0, 0, 1, 4}, pixels));
  ASSERT_EQ(pixels.size(), 4u);
  EXPECT_NEAR(double(pixels[0] & 0xFF), 255 / 6.0, 2);
  EXPECT_NEAR(double(pixels[2] & 0xFF), 255 * 5 / 6.0, 2);
  EXPECT_EQ(pixels[3], pixels[0]);
  const std::vector<uint32_t> flat(6, 0x80402010u);
  ASSERT_TRUE(RasterizeTiles(flat, 3, 2, 3, 2, {1.3, 0, 0, 0.7, 0.25, 0.1}, {0, 0, 7, 5}, pixels));
  for (uint32_t px : pixels) EXPECT_EQ(px, 0x80402010u);
}

TEST(PatternCells, ResolutionAndScale) {
  struct Case {
    double width, height, dpi;
    int pixelsWide, pixelsHigh;
    double scale;
  } cases[] = {
      {5, 5, 72, 50, 50, 0.1},                 // under ten pixels a side: ten times the resolution
      {2000, 500, 300, 3000, 750, 300.0 / 108},  // the longer side kept to 3000 pixels
      {100, 50, 72, 100, 50, 1.0},
  };
  for (const Case& c : cases) {
    TPDFStructure store;
    TPDFRenderer renderer;
    TRenderOptions options;
    options.DPI = c.dpi;
    renderer.UseOptions(options);
    TPDFStream* cell = store.NewStreamWith("0 0 1 rg 0 0 1 1 re f", Dict(store, "<< >>"));
    TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(store.ParseObject("1 0 R"));
    std::unique_ptr<TBitmap> out;
    double scale = 0;
    ASSERT_TRUE(renderer.RenderPatternCell(cell, ref, out, 0, 0, c.width, c.height, scale));
    EXPECT_NEAR(scale, c.scale, 1e-9) << c.width;
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Width(), c.pixelsWide) << c.width;
    EXPECT_EQ(out->Height(), c.pixelsHigh) << c.width;
  }
  // Zero, negative and non-finite sizes give no cell.
  TPDFRenderer renderer;
  std::unique_ptr<TBitmap> out;
  double scale = 0;
  for (double w : {0.0, -4.0, double(NAN), double(INFINITY)})
    EXPECT_FALSE(renderer.RenderPatternCell(nullptr, nullptr, out, 0, 0, w, 10, scale)) << w;
  EXPECT_FALSE(out);
}

TEST(PatternCells, TransparentWhereNothingIsDrawn) {
  TPDFStructure store;
  TPDFRenderer renderer;
  // The fill's right edge halves the pixels of column 9.
  TPDFStream* cell = store.NewStreamWith("0 0 1 rg 0 0 9.5 10 re f", Dict(store, "<< >>"));
  std::unique_ptr<TBitmap> out;
  double scale = 0;
  TPattern pattern;
  pattern.BBox[2] = pattern.BBox[3] = 10;
  pattern.XStep = pattern.YStep = 20;  // steps wider than the box leave gaps
  ASSERT_TRUE(renderer.RenderPatternCell(cell, PDFObjectAs<TPDFIndRef>(store.ParseObject("1 0 R")), out, 0, 0, 20, 20,
                                         scale, &pattern));
  ASSERT_TRUE(out);
  const TBitmap& bmp = *out;
  ASSERT_EQ(bmp.PixelFormat(), TPixelFormat::pf32bit);
  EXPECT_EQ(bmp.GetAlpha(5, 15), 255);  // the box (bottom left of the cell)
  EXPECT_EQ(bmp.GetPixel(5, 15), 0xFF0000u);
  EXPECT_EQ(bmp.GetAlpha(15, 5), 0);  // the gap
  EXPECT_EQ(bmp.GetPixel(15, 5), 0u);
  // Half covered: half the alpha, and the colour as drawn.
  EXPECT_NEAR(bmp.GetAlpha(9, 15), 128, 16);
  EXPECT_EQ(bmp.GetPixel(9, 15), 0xFF0000u);
}

// Draws the page at 72 dpi into a bitmap the test does not look at: what is
// checked is what the renderer kept of its patterns.
void DrawOnBitmap(TPDFRenderer& renderer, TPDFDictionary* page) {
  TBitmap bitmap;
  TBitmapDevice device(bitmap);
  TRenderOptions options;
  options.Page = page;
  renderer.RenderPage(device, options);
  EXPECT_EQ(renderer.ErrorText(), "");
}

TEST(PatternCells, LookupLoadsOncePerPageAndFindsShadings) {
  TPDFStructure store;
  TPDFDictionary* page = Dict(store, "<< /Type /Page /MediaBox [0 0 100 100] /Contents 1 0 R >>");
  TPDFDictionary* resources = Dict(store,
      std::string("<< /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function ") +
      kRedBlue + " >> >> >> /Shading << /S0 << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 0 0 1] /Function " + kRedBlue + " >> >> >>");
  page->SetValue("Resources", resources);
  // Two fills with P0 and an sh with a name only in the Shading dictionary.
  TPDFStream* content = store.NewStreamWith("/Pattern cs /P0 scn 0 0 10 10 re f /P0 scn 0 0 10 10 re f /S0 sh /Pattern cs /S0 scn 0 0 5 5 re f",
                                            Dict(store, "<< >>"));
  TPDFRenderer renderer;
  renderer.SetOnResolve([content](TPDFIndRef*) -> TPDFObject* { return content; });
  DrawOnBitmap(renderer, page);
  ASSERT_EQ(renderer.Patterns().size(), 2u);
  EXPECT_EQ(renderer.Patterns()[0]->Kind, TPattern::kKindAxialRamp);
  EXPECT_EQ(renderer.Patterns()[1]->ShadingType, 3);
  renderer.ClearColorSpaces();
  EXPECT_TRUE(renderer.Patterns().empty());
}

// A pattern whose cell fills with itself, and a chain of patterns each
// filling with the next, end without drawing for ever. The page fills three
// cells a side: a fill within one cell would draw the content in place.
TEST(PatternCells, PatternsInsideTheirOwnCells) {
  TPDFStructure store;
  const std::string self = "/Pattern cs /P0 scn 0 0 30 30 re f";
  TPDFStream* cell = store.NewStreamWith(self, Dict(store, "<< /PatternType 1 /TilingType 1 /PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>"));
  TPDFDictionary* resources = Dict(store, "<< /Pattern << /P0 2 0 R >> >>");
  cell->Dictionary->SetValue("Resources", resources);
  TPDFDictionary* page = Dict(store, "<< /Type /Page /MediaBox [0 0 100 100] /Contents 1 0 R >>");
  page->SetValue("Resources", resources);
  TPDFStream* content = store.NewStreamWith(self, Dict(store, "<< >>"));
  TPDFRenderer renderer;
  renderer.SetOnResolve([&](TPDFIndRef* ref) -> TPDFObject* {
    return ref->TargetNumber == 1 ? static_cast<TPDFObject*>(content) : cell;
  });
  DrawOnBitmap(renderer, page);
  ASSERT_FALSE(renderer.Patterns().empty());
  ASSERT_TRUE(renderer.Patterns()[0]->CellPixels);
  EXPECT_FALSE(renderer.Patterns()[0]->CellPixels->Empty());
}

TEST(PrinterBoxes, NormaliseAddAndMerge) {
  TPDFRenderer r;
  r.SetPixelSize(100, 80);
  struct Norm {
    double x1, y1, x2, y2;
    bool ok;
    double e1, f1, e2, f2;
  } norms[] = {
      {-5, -5, 3, 3, true, 0, 0, 3, 3},
      {3.5, 2.2, 1.5, 7.9, true, 1, 2, 4, 8},
      {5, 5, 5, 9, false, 0, 0, 0, 0},
      {-10, 0, -2, 5, false, 0, 0, 0, 0},
      {101, 0, 120, 5, false, 0, 0, 0, 0},
      {90, 70, 130, 130, true, 90, 70, 100, 80},
      {0, 0, NAN, 4, false, 0, 0, 0, 0},
  };
  for (const Norm& n : norms) {
    double x1 = n.x1, y1 = n.y1, x2 = n.x2, y2 = n.y2;
    EXPECT_EQ(r.NormalisePrinterBox(x1, y1, x2, y2), n.ok) << n.x1 << " " << n.y1;
    if (n.ok) {
      EXPECT_EQ(x1, n.e1);
      EXPECT_EQ(y1, n.f1);
      EXPECT_EQ(x2, n.e2);
      EXPECT_EQ(y2, n.f2);
    }
  }
  r.AddPrinterBox(10, 10, 20, 20);
  r.AddPrinterBox(15, 12, 30, 18);
  EXPECT_EQ(r.PrinterBoxes(), (TPrinterBBoxArray{{10, 10, 30, 20}}));
  EXPECT_TRUE(r.IsInPrinterBox(12, 12, 28, 19));
  EXPECT_FALSE(r.IsInPrinterBox(12, 12, 31, 19));
  EXPECT_TRUE(r.IsInPrinterBox(-20, -20, -10, -10));  // off the page: nothing to paint
  // Far-apart boxes stay two.
  r.AddPrinterBox(70, 60, 75, 65);
  EXPECT_EQ(r.PrinterBoxes().size(), 2u);
  r.DeletePrinterBox(5);
  r.DeletePrinterBox(0);  // the newest box comes first
  EXPECT_EQ(r.PrinterBoxes(), (TPrinterBBoxArray{{10, 10, 30, 20}}));
}

}  // namespace

namespace {

// The external renderer's tile entries, faked: they note what they are asked.
struct FakeTiles {
  static inline std::vector<std::string> calls;
  static inline int failCreate = 0;
  static void* Create(int32_t w, int32_t h) {
    calls.push_back("create " + std::to_string(w) + "x" + std::to_string(h));
    static int tile;
    return failCreate ? nullptr : &tile;
  }
  static void Copy(void*, uint8_t* buffer) {
    buffer[0] = 7;
    calls.push_back("copy");
  }
  static void Destroy(void*) { calls.push_back("destroy"); }
};

TEST(PatternTiles, ExternalRendererTileOfTheCellsDeviceSize) {
  struct Case {
    const char* matrix;
    int fail;
    int width, height;
    uint8_t patternType;
  } cases[] = {
      {"[1 0 0 1 0 0]", 0, 10, 20, 1},      // the box at 72 dpi
      {"[0.04 0 0 0.02 0 0]", 0, 1, 1, 1},  // 0.4 x 0.4 pixels: a 1 x 1 tile
      {"[2 0 0 2 0 0]", 1, 20, 40, 0},      // the library makes no tile: the pattern is not painted
  };
  for (const Case& c : cases) {
    TPDFStructure store;
    TPDFStream* cell = store.NewStreamWith(
        "1 0 0 rg 0 0 5 5 re f",
        Dict(store, std::string("<< /PatternType 1 /TilingType 1 /PaintType 1 /BBox [0 0 10 20] /Matrix ") + c.matrix + " >>"));
    TPDFDictionary* page = Dict(store, "<< /Type /Page /MediaBox [0 0 100 100] >>");
    TPDFDictionary* resources = Dict(store, "<< /Pattern << /P0 2 0 R >> >>");
    page->SetValue("Resources", resources);
    TPDFRenderer renderer;
    // A painter whose back end draws tiles as the external renderer's does.
    std::vector<std::string> trace;
    renderer.UsePainter(std::make_unique<TPagePainter>());
    renderer.Painter()->InstallBackend(kPainterExternalRenderer, MakeRecordingBackend(*renderer.Painter(), trace));
    renderer.SetOnResolve([cell](TPDFIndRef*) -> TPDFObject* { return cell; });
    void* handle = &renderer;
    TExternalRendererTiles tiles;
    tiles.OvpR_renderer_tile_create = FakeTiles::Create;
    tiles.OvpR_renderer_tile_copy_buffer = FakeTiles::Copy;
    tiles.OvpR_renderer_destroy = FakeTiles::Destroy;
    tiles.GetPainterHandle = [&] { return handle; };
    tiles.SetPainterHandle = [&](void* h) {
      FakeTiles::calls.push_back(h == &renderer ? "painter back" : "painter to tile");
      handle = h;
    };
    renderer.SetExternalRendererTiles(&tiles);
    FakeTiles::calls.clear();
    FakeTiles::failCreate = c.fail;
    TPDFRecordingCanvas canvas;
    renderer.RunContentStream(canvas, page, nullptr, "2 0 0 2 0 0 cm /Pattern cs /P0 scn 0 0 10 10 re f");
    ASSERT_EQ(renderer.Patterns().size(), 1u) << c.matrix;
    TPattern& p = *renderer.Patterns()[0];
    EXPECT_EQ(p.PatternType, c.patternType) << c.matrix;
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    if (c.fail) {
      EXPECT_EQ(FakeTiles::calls, (std::vector<std::string>{"create " + size, "painter back"}));
      EXPECT_TRUE(p.CellBuffer.empty());
    } else {
      EXPECT_EQ(FakeTiles::calls, (std::vector<std::string>{"create " + size, "painter to tile", "copy",
                                                             "painter back", "destroy"}));
      EXPECT_EQ(p.CellWidth, c.width);
      EXPECT_EQ(p.CellHeight, c.height);
      ASSERT_EQ(p.CellBuffer.size(), size_t(c.width * c.height * 4));
      EXPECT_EQ(p.CellBuffer[0], 7);
    }
    EXPECT_EQ(handle, &renderer);
    // The run goes on with the matrix it had (the tile drew with its own).
    EXPECT_EQ(renderer.Matrix(), (TPDFMatrix{2, 0, 0, 2, 0, 0}));
  }
}

}  // namespace
