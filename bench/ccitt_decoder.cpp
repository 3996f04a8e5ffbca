// SPDX-License-Identifier: Apache-2.0
// Fax decoding, rows per second: our decoder next to libtiff's on the same
// strips (a 1728 x 2200 page of shapes and noise in G3 1-D, G3 2-D and G4).
// Compare the rows_per_second counters of the Ours and Libtiff pairs.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "images/CcittFax.h"

namespace {

// Each file holds the whole page in one strip, so one decode per iteration covers all 2200 rows,
// the count the rows_per_second counters are built on.
constexpr int32_t kWidth = 1728, kHeight = 2200;

// Path lets libtiff reopen the file it wrote; Strip holds the still-coded bytes of strip 0 that
// our decoder is given.
struct TFaxFile {
  std::string Path;
  std::vector<uint8_t> Strip;
};

// A page with text-like strokes, bars and sparse noise, written by libtiff
// in one strip of the coding.
TFaxFile MakeFax(uint16_t compression, uint32_t g3Options) {
  TFaxFile f;
  // The process id, compression and options in the name keep the three codings, and parallel runs,
  // from writing to the same file.
  f.Path = "/tmp/velomira_bench_ccitt_" + std::to_string(getpid()) + "_" + std::to_string(compression) + "_" +
           std::to_string(g3Options) + ".tif";
  TIFF* t = TIFFOpen(f.Path.c_str(), "w");
  if (!t) return f;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  // With MinIsWhite a set bit is black, so the bits set below are the strokes and the noise.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(kHeight));
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0f);
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, g3Options);
  // One packed row, most significant bit first: (1728 + 7) / 8 = 216 bytes.
  std::vector<uint8_t> row(size_t(kWidth + 7) / 8);
  uint32_t seed = 7;
  for (int32_t y = 0; y < kHeight; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int32_t x = 0; x < kWidth; ++x) {
      // A fixed seed stepped once per pixel, so every run writes the same page.
      seed = seed * 1103515245u + 12345u;
      // Strokes lie on rows 9 to 29 of each 40-row band, 2 to 4 pixels wide every 13 columns, and
      // only in even 200-pixel column blocks; noise sets a pixel when 8 bits of the seed are all
      // zero, about one pixel in 256.
      const bool line = (y % 40) > 8 && (y % 40) < 30 && (x % 13) < 2 + (y % 3);
      const bool noise = ((seed >> 16) & 255) == 0;
      // Pixel x = 10 lands in byte 1 under the mask 0x80 >> 2 = 0x20.
      if ((line && (x / 200) % 2 == 0) || noise) row[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  TIFFClose(t);
  t = TIFFOpen(f.Path.c_str(), "r");
  if (!t) return f;
  const tmsize_t raw = TIFFRawStripSize(t, 0);
  f.Strip.resize(size_t(raw));
  TIFFReadRawStrip(t, 0, f.Strip.data(), raw);
  TIFFClose(t);
  return f;
}

const TFaxFile& Fax(int coding) {
  // Made once, on first use, and shared by both benchmarks; the index is the 0 to 2 that
  // DenseRange passes.
  static const TFaxFile files[3] = {MakeFax(COMPRESSION_CCITTFAX3, 0),
                                    MakeFax(COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING),
                                    MakeFax(COMPRESSION_CCITTFAX4, 0)};
  return files[coding];
}

const char* const kNames[3] = {"G3-1D", "G3-2D", "G4"};
// One K per coding, in the order of kNames and of the files in Fax.
const int32_t kK[3] = {0, 4, -1};

void Ours(benchmark::State& state) {
  const int coding = int(state.range(0));
  const TFaxFile& f = Fax(coding);
  state.SetLabel(kNames[coding]);
  TCCITTByteArray out;
  for (auto _ : state) {
    // A new decoder each iteration, so no state carries over from the previous decode.
    TCCITTFaxDecoder d(kWidth, kHeight, 1, false, false, 1);
    if (!d.Decode(kK[coding], f.Strip.data(), f.Strip.size(), out)) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(double(kHeight), benchmark::Counter::kIsIterationInvariantRate);
}

void Libtiff(benchmark::State& state) {
  const int coding = int(state.range(0));
  const TFaxFile& f = Fax(coding);
  state.SetLabel(kNames[coding]);
  TIFF* t = TIFFOpen(f.Path.c_str(), "r");
  if (!t) {
    state.SkipWithError("no file");
    return;
  }
  // Sized once from the decoded strip size, outside the timed loop.
  std::vector<uint8_t> out(size_t(TIFFStripSize(t)));
  for (auto _ : state) {
    // Reading the strip again decodes it again.
    TIFFReadEncodedStrip(t, 0, out.data(), tmsize_t(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  TIFFClose(t);
  state.counters["rows_per_second"] =
      benchmark::Counter(double(kHeight), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Libtiff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
