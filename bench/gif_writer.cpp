// SPDX-License-Identifier: Apache-2.0
// The GIF writer on a page bitmap read from a binary PPM.
//   bench_gif_writer PAGE.ppm OUT.gif   writes the GIF once (for time and
//                                       peak memory beside the peers)
//   bench_gif_writer                    a synthetic 150 dpi page in Google Benchmark
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "images/GifWriter.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"

namespace {

bool ReadPPM(const char* path, TBitmap& bitmap) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P6" || w <= 0 || h <= 0 || max != 255 || w > 30000 || h > 30000) return false;
  bitmap = TBitmap(w, h, TPixelFormat::pf24bit);
  std::string row(size_t(w) * 3, '\0');
  for (int y = 0; y < h; ++y) {
    if (!in.read(row.data(), std::streamsize(row.size()))) return false;
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) p[3 * x] = uint8_t(row[3 * x + 2]), p[3 * x + 1] = uint8_t(row[3 * x + 1]),
                                p[3 * x + 2] = uint8_t(row[3 * x]);
  }
  return true;
}

void BM_GIFPage(benchmark::State& state) {
  // A text-like page: white with dark strokes and a few coloured bands.
  TBitmap page(1275, 1650, TPixelFormat::pf24bit);
  for (int y = 0; y < page.Height(); ++y) {
    uint8_t* p = page.ScanLine(y);
    for (int x = 0; x < page.Width(); ++x) {
      const bool ink = (y % 24 < 14) && ((x * 7 + y * 3) % 11 < 4);
      const uint8_t v = ink ? uint8_t((x + y) % 64) : 255;
      p[3 * x] = v, p[3 * x + 1] = v, p[3 * x + 2] = y > 1400 ? uint8_t(x % 256) : v;
    }
  }
  for (auto _ : state) {
    TPDFGIFWriter writer;
    writer.SetBitmap(page);
    TMemoryStream out;
    benchmark::DoNotOptimize(writer.SaveToStream(out));
  }
}
BENCHMARK(BM_GIFPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && argv[1][0] != '-') {
    TBitmap bitmap;
    if (!ReadPPM(argv[1], bitmap)) return 1;
    TPDFGIFWriter writer;
    writer.SetBitmap(bitmap);
    TMemoryStream out;
    if (!writer.SaveToStream(out)) return 1;
    std::ofstream(argv[2], std::ios::binary) << out.Bytes();
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
