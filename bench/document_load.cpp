// SPDX-License-Identifier: Apache-2.0
// Opening a large generated file (100,000 objects, 10,000 pages in a two-level
// page tree) against `qpdf --show-npages` on the same file in the same run. Ours is
// measured twice: the load alone (objects stay unparsed until asked for) and the
// load plus a walk of the page tree that counts the pages, which is the work qpdf
// does for its answer. qpdf's time includes starting its process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/TextConversion.h"
#include "core/Utilities.h"

namespace {

constexpr int kPages = 10000;
constexpr int kPerNode = 100;
std::string g_path;

// Objects: 1 catalog, 2 root Pages, then per page node one Pages object, and per
// page ten objects (page, contents, resources, font, descriptor, widths, four
// annotations), so that 10,000 pages make about 100,000 objects.
void WriteLargeFile(const std::string& path) {
  std::string s = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  // Entry 0 stands for object 0, the xref's free head, so offsets.size() - 1 is always the number
  // of the object being added.
  std::vector<size_t> offsets(1, 0);
  // Records the object's byte offset before appending it and numbers objects 1, 2, 3 in call
  // order, so the numbers worked out below only hold while the calls stay in this order.
  auto add = [&](const std::string& body) {
    offsets.push_back(s.size());
    s += std::to_string(offsets.size() - 1) + " 0 obj\n" + body + "\nendobj\n";
    return static_cast<int>(offsets.size() - 1);
  };
  const int nodes = kPages / kPerNode;
  // The catalog is object 1, the root Pages 2, the 100 nodes 3 to 102, and the first page 103.
  const int firstNode = 3;
  const int firstPage = firstNode + nodes;
  // Each page takes ten consecutive numbers: page 1 is object 113, its contents 114.
  auto pageNumber = [&](int p) { return firstPage + p * 10; };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int n = 0; n < nodes; ++n) kids += std::to_string(firstNode + n) + " 0 R ";
  add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  for (int n = 0; n < nodes; ++n) {
    std::string k;
    for (int p = n * kPerNode; p < (n + 1) * kPerNode; ++p) k += std::to_string(pageNumber(p)) + " 0 R ";
    add("<< /Type /Pages /Parent 2 0 R /Kids [" + k + "] /Count " + std::to_string(kPerNode) + " >>");
  }
  for (int p = 0; p < kPages; ++p) {
    const int me = pageNumber(p);
    auto ref = [&](int i) { return std::to_string(me + i) + " 0 R"; };
    // ref(1) to ref(9) follow the add calls below: contents, resources, font, descriptor, widths,
    // then four annotations; page 250's parent is node 3 + 250 / 100 = 5.
    add("<< /Type /Page /Parent " + std::to_string(firstNode + p / kPerNode) +
        " 0 R /MediaBox [0 0 612 792] /Contents " + ref(1) + " /Resources " + ref(2) + " /Annots [" + ref(6) +
        " " + ref(7) + " " + ref(8) + " " + ref(9) + "] >>");
    const std::string content = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(p + 1) + ") Tj ET";
    add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    add("<< /Font << /F1 " + ref(3) + " >> /ProcSet [/PDF /Text] >>");
    add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor " + ref(4) + " /Widths " + ref(5) +
        " /FirstChar 32 /LastChar 39 >>");
    add("<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] /Ascent 718 "
        "/Descent -207 /ItalicAngle 0 /StemV 88 /CapHeight 718 >>");
    // Eight widths for codes 32 to 39, as FirstChar and LastChar state.
    add("[278 278 355 556 556 889 667 191]");
    for (int a = 0; a < 4; ++a)
      add("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(72 + a * 100) +
          " 72 150 90] /Border [0 0 0] /A << /S /URI /URI (https://example.org/" + std::to_string(p) + ") >> >>");
  }
  const size_t xref = s.size();
  s += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t i = 1; i < offsets.size(); ++i) {
    // Each entry must be exactly 20 bytes: a 10-digit offset, a 5-digit generation, the n flag and
    // the line end.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i]);
    s += line;
  }
  s += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << s;
  std::printf("generated %s: %zu objects, %d pages, %.1f MB\n", path.c_str(), offsets.size() - 1, kPages,
              s.size() / 1048576.0);
}

// Depth-first walk with an explicit stack; a node with no Kids array, or one below depth 64, is
// counted as a page, which also ends descent through cyclic or too deep trees.
int CountPages(TPDFDocument& doc) {
  TPDFDictionary* root = doc.GetPagesRoot();
  if (root == nullptr) return 0;
  int pages = 0;
  std::vector<std::pair<TPDFDictionary*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    auto* kids = PDFObjectAs<TPDFArray>(node->GetValue("Kids", true));
    if (kids == nullptr || depth > 64) {
      ++pages;
      continue;
    }
    // Kids are pushed last to first so they are popped in document order; a kid that is not a
    // reference to a dictionary counts for nothing.
    for (int32_t i = kids->GetCount() - 1; i >= 0; --i) {
      auto* ref = PDFObjectAs<TPDFIndRef>(kids->GetItem(i));
      if (auto* kid = PDFObjectAs<TPDFDictionary>(ref != nullptr ? ref->Resolve() : nullptr)) {
        if (kid->GetTypeName() == "Pages")
          stack.push_back({kid, depth + 1});
        else
          ++pages;
      }
    }
  }
  return pages;
}

// A fresh document per iteration; a nonzero load result marks the run as failed.
void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    auto file = OpenWideFileStream(UTF8ToWide(g_path), 0);
    TPDFDocument doc;
    if (doc.LoadFromStream(*file, u"") != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.IndirectObjects.size());
  }
}

void BM_LoadAndCountPages(benchmark::State& state) {
  int pages = 0;
  for (auto _ : state) {
    auto file = OpenWideFileStream(UTF8ToWide(g_path), 0);
    TPDFDocument doc;
    if (doc.LoadFromStream(*file, u"") != 0) state.SkipWithError("load failed");
    pages = CountPages(doc);
  }
  // Pages found in the last iteration; the generated file has 10,000.
  state.counters["pages"] = pages;
}

void BM_QpdfShowNpages(benchmark::State& state) {
  // The path is single-quoted for the shell and the output thrown away; the time includes starting
  // the shell and qpdf.
  const std::string cmd = "qpdf --show-npages '" + g_path + "' > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("qpdf not available or failed");
  }
}

// Wall-clock time, since qpdf's work happens in a child process that the CPU timer would not see.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAndCountPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QpdfShowNpages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp rewrites the XXXXXX in place, hence a writable array.
  char dir[] = "/tmp/velomira-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  g_path = std::string(dir) + "/large.pdf";
  WriteLargeFile(g_path);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Removes the folder with the generated file after all benchmarks.
  std::filesystem::remove_all(dir);
  return 0;
}
