// CMaps: parsing a large predefined CMap and mapping codes through it, the two
// costs text drawing and extraction of CJK pages pay.
#include <benchmark/benchmark.h>

#include "core/CMap.h"

namespace {

std::string Text(const char* name) {
  std::string text;
  LoadPredefinedCMapText(name, text);
  return text;
}

void BM_ParseUniJIS(benchmark::State& state) {
  std::string text = Text("UniJIS-UTF16-H");
  for (auto _ : state) benchmark::DoNotOptimize(ParseCMap("UniJIS-UTF16-H", text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseUniJIS);

void BM_InflateAndParseAllPredefined(benchmark::State& state) {
  for (auto _ : state) {
    for (int k = 0; k < kPredefinedCMapCount; ++k) {
      std::string text;
      LoadPredefinedCMapText(PredefinedCMapNames[k], text);
      benchmark::DoNotOptimize(ParseCMap(PredefinedCMapNames[k], text));
    }
  }
}
BENCHMARK(BM_InflateAndParseAllPredefined)->Unit(benchmark::kMillisecond);

void BM_MapCodesUniJIS(benchmark::State& state) {
  auto cmap = ParseCMap("UniJIS-UCS2-H", Text("UniJIS-UCS2-H"));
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
