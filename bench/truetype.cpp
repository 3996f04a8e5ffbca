// SPDX-License-Identifier: Apache-2.0
// Cost of a CJK TrueType face: loading it, outlining the glyphs of a page,
// and what decoding every outline at load would cost, beside FreeType doing
// the same work on the same bytes.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>

#include "fonts/Matrix.h"
#include "fonts/TrueTypeRasterizer.h"

namespace {

const char* kFace = "WenQuanYi Micro Hei";
const char* kFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Number of glyphs outlined per page in the two page benchmarks.
constexpr int kPageGlyphs = 2000;  // a dense CJK page

// Reads the font file once into a static string and returns a copy on each call; if the file
// cannot be opened the result is empty.
std::string FileBytes() {
  static std::string data = [] {
    std::ifstream f(kFile, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }();
  return data;
}

// The engine's rasterizer is given only the face name, while FreeType is fed the bytes of kFile
// directly.
void Load(TPDFTrueTypeRasterizer2& r) {
  r.HolderFont().Name = kFace;
  r.LoadSystemFontData();
}

void BM_LoadFace(benchmark::State& state) {
  for (auto _ : state) {
    TPDFTrueTypeRasterizer2 r;
    Load(r);
    benchmark::DoNotOptimize(r.TableParser.GlyphCount());
  }
}
BENCHMARK(BM_LoadFace)->Unit(benchmark::kMillisecond);

void BM_LoadFaceAndOutlinePage(benchmark::State& state) {
  const TPDFMatrix m = TPDFMatrix::Identity();
  for (auto _ : state) {
    TPDFTrueTypeRasterizer2 r;
    Load(r);
    double x = 0, y = 0;
    for (int i = 0; i < kPageGlyphs; ++i) {
      char key[16];
      // Keys step by 7 code points from U+4E00; for example i = 1999 gives 0x4E00 + 13993 =
      // U+84A9.
      std::snprintf(key, sizeof key, "U+%04X", 0x4E00 + i * 7);
      r.DrawGlyph(x, y, nullptr, m, key, false);
    }
  }
}
BENCHMARK(BM_LoadFaceAndOutlinePage)->Unit(benchmark::kMillisecond);

void BM_DecodeEveryOutline(benchmark::State& state) {
  // The face is loaded once outside the loop, so only the outline decoding is timed.
  TPDFTrueTypeRasterizer2 r;
  Load(r);
  TPDFTTglyfTable g;
  for (auto _ : state)
    for (int i = 0; i < r.TableParser.GlyphCount(); ++i) {
      r.TableParser.GetGlyph(i, g);
      benchmark::DoNotOptimize(g.Points.data());
    }
  state.counters["glyphs"] = r.TableParser.GlyphCount();
}
BENCHMARK(BM_DecodeEveryOutline)->Unit(benchmark::kMillisecond);

void BM_FreeTypeLoadFaceAndOutlinePage(benchmark::State& state) {
  // The file is copied before the loop so its read is not timed; FreeType reads from this buffer,
  // which must outlive the face.
  std::string data = FileBytes();
  for (auto _ : state) {
    FT_Library lib;
    FT_Face face;
    FT_Init_FreeType(&lib);
    // Face index 0 takes the first face of the collection file.
    FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(data.data()), static_cast<FT_Long>(data.size()), 0, &face);
    for (int i = 0; i < kPageGlyphs; ++i)
      FT_Load_Char(face, 0x4E00 + i * 7, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
}
BENCHMARK(BM_FreeTypeLoadFaceAndOutlinePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
