// SPDX-License-Identifier: Apache-2.0
// CMaps: reading a large predefined CMap and mapping codes through it, the two
// costs text drawing and extraction of CJK pages pay.
#include <benchmark/benchmark.h>

#include "core/CMap.h"

namespace {

void BM_ReadUniJIS(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadPredefinedCMap("UniJIS-UTF16-H"));
}
BENCHMARK(BM_ReadUniJIS);

void BM_ReadAllPredefined(benchmark::State& state) {
  for (auto _ : state) {
    for (int k = 0; k < kPredefinedCMapCount; ++k)
      benchmark::DoNotOptimize(ReadPredefinedCMap(PredefinedCMapNames[k]));
  }
}
BENCHMARK(BM_ReadAllPredefined)->Unit(benchmark::kMillisecond);

void BM_MapCodesUniJIS(benchmark::State& state) {
  auto cmap = ReadPredefinedCMap("UniJIS-UCS2-H");
  uint16_t units[4];
  uint32_t code = 0x3000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cmap->MapCodeByRanges(code, units));
    code = code < 0x9FFF ? code + 7 : 0x3000;
  }
}
BENCHMARK(BM_MapCodesUniJIS);

}  // namespace

BENCHMARK_MAIN();
