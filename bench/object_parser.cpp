// SPDX-License-Identifier: Apache-2.0
// Object syntax parsing speed over ~100 MB of generated objects of the kinds
// real files are made of (page, font and image dictionaries, number arrays,
// reference arrays, literal and hex strings), read one object after another as
// the loader reads them. Reports MB/s, objects per second, and how often the
// heap was called per parsed token (the store's pool should make that ~0).
#include <benchmark/benchmark.h>

// The counting allocator below pairs malloc with free; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/Objects.h"

namespace {

std::atomic<uint64_t> g_heapCalls{0};

}  // namespace

void* operator new(std::size_t n) {
  g_heapCalls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  g_heapCalls.fetch_add(1, std::memory_order_relaxed);
  const size_t align = static_cast<size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

std::string MakeObjects(size_t targetBytes, size_t& tokens) {
  std::string t;
  t.reserve(targetBytes + 4096);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  tokens = 0;
  for (int i = 1; t.size() < targetBytes; ++i) {
    switch (i % 6) {
      case 0:
        t += "<< /Type /Page /Parent 3 0 R /MediaBox [ 0 0 612 792 ] /Contents " + std::to_string(i + 1) +
             " 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R >> /ProcSet [ /PDF /Text /ImageB ] >> "
             "/Rotate 0 >>\n";
        tokens += 35;
        break;
      case 1:
        t += "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSans-Bold /FirstChar 32 "
             "/LastChar 126 /Widths [";
        for (int k = 0; k < 40; ++k) t += " " + std::to_string(200 + next() % 800);
        t += " ] /Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>\n";
        tokens += 62;
        break;
      case 2:
        t += "[ ";
        for (int k = 0; k < 12; ++k) t += std::to_string(next()) + " 0 R ";
        t += "]\n";
        tokens += 38;
        break;
      case 3:
        t += "<< /Title (Annual report \\(draft\\) for the board, section " + std::to_string(i) +
             ") /Author <FEFF0041006E006E0061> /CreationDate (D:20240101120000+01'00') /Count -3 >>\n";
        tokens += 10;
        break;
      case 4:
        t += "[ " + std::to_string(next() % 1000) + "." + std::to_string(next() % 10000) + " -0.5 1 0 0 1 " +
             std::to_string(next()) + ".25 true false null ]\n";
        tokens += 12;
        break;
      case 5:
        t += "<< /Type /XObject /Subtype /Image /Width 640 /Height 480 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(next()) + " >>\n";
        tokens += 18;
        break;
    }
  }
  return t;
}

const std::string& Objects(size_t& tokens) {
  static size_t count = 0;
  static const std::string text = MakeObjects(100u << 20, count);
  tokens = count;
  return text;
}

void BM_ParseObjectSequence(benchmark::State& state) {
  size_t tokens = 0;
  const std::string& text = Objects(tokens);
  const int64_t n = static_cast<int64_t>(text.size());
  uint64_t heap = 0;
  int64_t objects = 0;
  for (auto _ : state) {
    TPDFStructure store;
    const uint64_t before = g_heapCalls.load();
    int64_t position = 1;
    objects = 0;
    while (position <= n) {
      int64_t consumed = 0;
      benchmark::DoNotOptimize(store.ParseObjectAt(text, consumed, position));
      if (consumed == 0) break;
      position += consumed;
      ++objects;
    }
    heap = g_heapCalls.load() - before;
    state.PauseTiming();
    store.Reset();  // freeing is not parsing
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
  state.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(objects) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["heap_calls_per_token"] = static_cast<double>(heap) / static_cast<double>(tokens);
  state.counters["store_objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_ParseObjectSequence)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same text in 1 MB pieces, each into a store that is then reset: the
// parser's own cost with the memory already mapped, as when a viewer parses
// objects on demand.
void BM_ParseObjectsWarmStore(benchmark::State& state) {
  size_t tokens = 0;
  const std::string& text = Objects(tokens);
  const int64_t n = static_cast<int64_t>(text.size());
  TPDFStructure store;
  for (auto _ : state) {
    int64_t position = 1;
    int64_t sliceEnd = 1 << 20;
    while (position <= n) {
      int64_t consumed = 0;
      benchmark::DoNotOptimize(store.ParseObjectAt(text, consumed, position));
      if (consumed == 0) break;
      position += consumed;
      if (position > sliceEnd) {
        store.Reset();
        sliceEnd += 1 << 20;
      }
    }
    store.Reset();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_ParseObjectsWarmStore)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writing the same objects back, for the document writer's share of a save.
void BM_WriteObjects(benchmark::State& state) {
  size_t tokens = 0;
  const std::string& text = Objects(tokens);
  const std::string_view part(text.data(), text.size() / 4);
  TPDFStructure store;
  std::vector<TPDFObject*> objs;
  int64_t position = 1;
  while (position <= static_cast<int64_t>(part.size())) {
    int64_t consumed = 0;
    objs.push_back(store.ParseObjectAt(part, consumed, position));
    if (consumed == 0) break;
    position += consumed;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    for (TPDFObject* o : objs) o->AppendTo(out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteObjects)->Unit(benchmark::kMillisecond);

// Writes the generated objects as a PDF of indirect objects (one page, every
// object listed in the cross-reference table), for the peer comparison script.
bool WritePdf(const char* path) {
  size_t tokens = 0;
  const std::string& text = Objects(tokens);
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  auto add = [&](std::string_view body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n";
    out += body;
    out += "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
  add("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>");
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    add(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  char line[24];
  for (size_t o : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-pdf") return WritePdf(argv[2]) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
