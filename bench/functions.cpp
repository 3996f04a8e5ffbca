// SPDX-License-Identifier: Apache-2.0
// Evaluates a calculator (type 4) function and a sampled (type 0) function a
// million times each, as a tint transform or shading does across a page, and
// reports evaluations per second. The calculator is a typical
// CMYK-from-one-tint program; the sampled function is a 2-input,
// 3-output grid of 33 x 33 points at 8 bits.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/Objects.h"
#include "images/Functions.h"

namespace {

constexpr int kEvaluations = 1000000;

std::unique_ptr<TPDFFunction> Make(TPDFStructure& store, const std::string& dict, const std::string& data) {
  auto* d = PDFObjectAs<TPDFDictionary>(store.ParseObject(dict));
  return TPDFFunction::CreateFromObject(store.NewStreamWith(data, d));
}

void Run(benchmark::State& state, TPDFFunction& f, int inputs) {
  TPDFDoubleArray in(inputs), out;
  for (auto _ : state) {
    for (int i = 0; i < kEvaluations; ++i) {
      const double t = (i % 1000) / 999.0;
      for (int k = 0; k < inputs; ++k) in[k] = k == 0 ? t : 1 - t;
      f.Evaluate(in, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["evaluations/s"] =
      benchmark::Counter(double(kEvaluations) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Calculator(benchmark::State& state) {
  TPDFStructure store;
  auto f = Make(store, "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>",
                "{ dup 0.5 gt { dup 0.2 mul exch 0.8 mul } { dup 0.6 mul exch 0.1 mul } ifelse "
                "2 copy add 0.5 mul 3 1 roll 0 exch }");
  Run(state, *f, 1);
}

void BM_Sampled(benchmark::State& state) {
  TPDFStructure store;
  std::string data;
  for (int i = 0; i < 33 * 33 * 3; ++i) data += static_cast<char>((i * 37) & 0xFF);
  auto f = Make(store,
                "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [33 33] "
                "/BitsPerSample 8 >>",
                data);
  Run(state, *f, 2);
}

BENCHMARK(BM_Calculator)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sampled)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
