// SPDX-License-Identifier: Apache-2.0
// Flate decoding through the engine's wrapper against plain zlib (one
// uncompress call into a buffer of the known size) on the same data, and the
// PNG predictor on top. Inputs: page-content-like text and image-like rows,
// plus, when VELOMIRA_CORPUS is set, every FlateDecode stream body found in
// the corpus's structure folder (up to 64 MB of them). Reports MB/s of
// decoded output; compare the wrapper's line with zlib's.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Flate.h"

namespace {

struct Sample {
  std::vector<std::string> compressed;
  std::vector<size_t> sizes;
  size_t total = 0;
};

std::string ContentLike(size_t n) {
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < n) {
    s += std::to_string(rng() % 600) + "." + std::to_string(rng() % 100) + " " +
         std::to_string(rng() % 800) + " Td (Lorem ipsum dolor sit amet) Tj\n";
    if (rng() % 5 == 0) s += "0 0 1 rg 10 10 200 300 re f\n";
  }
  return s;
}

std::string ImageLike(size_t n) {
  std::mt19937 rng(2);
  std::string s(n, '\0');
  int v = 128;
  for (char& c : s) {
    v = (v + int(rng() % 7) - 3) & 0xFF;
    c = char(v);
  }
  return s;
}

Sample Make(const std::string& raw) {
  Sample s;
  s.compressed.push_back(CompressString(raw));
  s.sizes.push_back(raw.size());
  s.total = raw.size();
  return s;
}

// Stream bodies of /FlateDecode streams without predictors, found by a plain
// scan of the files (good enough for a benchmark input).
Sample CorpusStreams() {
  Sample s;
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus) return s;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(corpus) + "/structure", ec)) {
    if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string file = ss.str();
    size_t at = 0;
    while ((at = file.find("stream", at)) != std::string::npos && s.total < (64u << 20)) {
      size_t body = at + 6;
      if (body < file.size() && file[body] == '\r') ++body;
      if (body < file.size() && file[body] == '\n') ++body;
      size_t end = file.find("endstream", body);
      if (end == std::string::npos) break;
      std::string data = file.substr(body, end - body);
      at = end;
      std::string out;
      if (data.size() < 2 || uint8_t(data[0]) != 0x78) continue;
      if (!DecompressBuffer(data.data(), data.size(), out)) continue;  // whole, undamaged ones only
      s.compressed.push_back(data);
      s.sizes.push_back(out.size());
      s.total += out.size();
    }
  }
  return s;
}

const Sample& Input(int which) {
  static const Sample content = Make(ContentLike(16 << 20));
  static const Sample image = Make(ImageLike(16 << 20));
  static const Sample corpus = CorpusStreams();
  return which == 0 ? content : which == 1 ? image : corpus;
}

void Wrapper(benchmark::State& state) {
  const Sample& s = Input(int(state.range(0)));
  if (s.total == 0) {
    state.SkipWithError("no corpus (set VELOMIRA_CORPUS)");
    return;
  }
  for (auto _ : state) {
    for (const std::string& z : s.compressed) {
      std::string out;
      DecompressBuffer(z.data(), z.size(), out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.total));
}

void PlainZlib(benchmark::State& state) {
  const Sample& s = Input(int(state.range(0)));
  if (s.total == 0) {
    state.SkipWithError("no corpus (set VELOMIRA_CORPUS)");
    return;
  }
  std::vector<unsigned char> buf;
  for (auto _ : state) {
    for (size_t i = 0; i < s.compressed.size(); ++i) {
      const std::string& z = s.compressed[i];
      buf.resize(s.sizes[i] + 1);  // zlib is told the exact size: the best case
      uLongf n = uLongf(buf.size());
      uncompress(buf.data(), &n, reinterpret_cast<const Bytef*>(z.data()), uLong(z.size()));
      benchmark::DoNotOptimize(buf.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.total));
}

void PngPredictor(benchmark::State& state) {
  // 2000 x 2000 RGB rows with PNG tags, as image and xref streams carry them.
  const size_t columns = 2000, row = columns * 3;
  std::string raw = ImageLike(row * 2000);
  std::string tagged;
  for (size_t r = 0; r < 2000; ++r) {
    tagged.push_back(char(1 + r % 4));
    tagged.append(raw, r * row, row);
  }
  const std::string z = CompressString(tagged);
  TPDFFlateParms p;
  p.Predictor = 15;
  p.Colors = 3;
  p.Columns = int32_t(columns);
  for (auto _ : state) {
    std::string out;
    DecodeFlatePredictor(z, p, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}

BENCHMARK(Wrapper)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"input"})->Unit(benchmark::kMillisecond);
BENCHMARK(PlainZlib)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"input"})->Unit(benchmark::kMillisecond);
BENCHMARK(PngPredictor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
