// SPDX-License-Identifier: Apache-2.0
// Writing page content: lines of text per second through the API's
// WriteTextAt on the blank document, and the time to embed an installed
// TrueType face with 100 characters (the subset program, its widths, maps
// and objects). No peer writes content through a comparable call, so these
// are reported as they stand.
#include <benchmark/benchmark.h>

#include <string>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "fonts/Font.h"

namespace {

void BM_WriteTextAtLines(benchmark::State& state) {
  const int64_t lines = state.range(0);
  for (auto _ : state) {
    TOrvantaPDFLibrary1111 api;
    for (int64_t i = 0; i < lines; ++i)
      api.WriteTextAt(72, 720 - static_cast<double>(i % 60) * 11.5, u"The quick brown fox jumps over the lazy dog 0123456789");
    benchmark::DoNotOptimize(api.SelectedDocument);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations() * lines),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteTextAtLines)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// 100 characters: Latin, Greek and Cyrillic letters and digits.
std::u16string HundredCharacters() {
  std::u16string text;
  for (char16_t c = u'A'; c <= u'Z'; ++c) text += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) text += c;
  for (char16_t c = u'0'; c <= u'9'; ++c) text += c;
  for (char16_t c = 0x391; c < 0x391 + 17; ++c) text += c;
  for (char16_t c = 0x410; text.size() < 100; ++c) text += c;
  return text;
}

void BM_EmbedHundredCharacters(benchmark::State& state, const char* face) {
  const std::u16string text = HundredCharacters();
  for (auto _ : state) {
    TPDFDocument doc;
    doc.InitBlankDocument();
    TPDFFont font(doc.Store.get(), "KestrelF00000000");
    if (!font.EmbedTrueTypeFont(face, text, 2, false, 1, true)) state.SkipWithError("the face was not embedded");
    benchmark::DoNotOptimize(font.Reference);
  }
}
BENCHMARK_CAPTURE(BM_EmbedHundredCharacters, Arial, "Arial")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbedHundredCharacters, TimesNewRomanBold, "Times New Roman [Bold]")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EmbedHundredCharacters, CollectionFace, "WenQuanYi Micro Hei")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
