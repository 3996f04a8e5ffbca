// SPDX-License-Identifier: Apache-2.0
// The engine's MD5 against the system crypto library's, and FormatDecimalText (the
// writer's number formatter) against the C library's printf; the ratios are what
// to read.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "core/Digests.h"
#include "core/TextConversion.h"
#include "core/Utilities.h"

namespace {

// One MiB built once: each byte is the index times 2654435761 shifted right by 13 and truncated to
// a char, giving varied non-repeating-looking input.
const std::string& Data() {
  static const std::string data = [] {
    std::string s(1 << 20, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 2654435761u >> 13);
    return s;
  }();
  return data;
}

void BM_MD5_Ours(benchmark::State& state) {
  // Bytes processed turns the time into a throughput that can be set directly beside the library's
  // figure.
  for (auto _ : state) benchmark::DoNotOptimize(MD5OfBuffer(Data()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}

void BM_MD5_Libcrypto(benchmark::State& state) {
  unsigned char out[16];
  for (auto _ : state) {
    // Null size and engine arguments select the default engine and ignore the output length.
    EVP_Digest(Data().data(), Data().size(), out, nullptr, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Data().size()));
}

void BM_FormatDecimal_Ours(benchmark::State& state) {
  // Both formatter benchmarks walk the same values 0, 0.731, 1.462 and so on, so the digits change
  // each call.
  double v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatDecimalText(v, 4));
    v += 0.731;
  }
}

void BM_FormatDecimal_Printf(benchmark::State& state) {
  double v = 0;
  char buf[64];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.4f", v));
    // Builds a string from the buffer so the printf side produces the same kind of result as
    // FormatDecimalText.
    benchmark::DoNotOptimize(std::string(buf));
    v += 0.731;
  }
}

void BM_UTF8ToWide(benchmark::State& state) {
  // Mixes two-, three- and four-byte UTF-8 sequences with ASCII, repeated until at least 65536
  // bytes.
  std::string text;
  while (text.size() < (1 << 16)) text += "Gr\xC3\xBC\xC3\x9F" "e, \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 plain ascii ";
  for (auto _ : state) benchmark::DoNotOptimize(UTF8ToWide(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_MD5_Ours);
BENCHMARK(BM_MD5_Libcrypto);
BENCHMARK(BM_FormatDecimal_Ours);
BENCHMARK(BM_FormatDecimal_Printf);
BENCHMARK(BM_UTF8ToWide);
BENCHMARK_MAIN();
