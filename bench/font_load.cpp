// SPDX-License-Identifier: Apache-2.0
// Fonts loaded per second: every font of the pages of the corpus files with
// the most fonts, each round into a fresh collection (so every font is loaded,
// none is found in the cache). Needs VELOMIRA_CORPUS.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Objects.h"
#include "core/PageTree.h"
#include "fonts/FontCollection.h"
#include "platform/Stream.h"

namespace fs = std::filesystem;

namespace {

// One corpus file and the distinct font resource values of its first pages; the pointers in Fonts
// belong to Doc, so they stay valid while the entry lives.
struct TFontDocument {
  std::string Name;
  std::unique_ptr<TPDFDocument> Doc;
  std::vector<TPDFObject*> Fonts;  // font resource values of the first pages, distinct
};

std::vector<TFontDocument> LoadFontHeavyFiles(size_t keep) {
  std::vector<TFontDocument> all;
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus) return all;
  for (const char* part : {"documents", "render"}) {
    const fs::path dir = fs::path(corpus) / part;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      // Only PDF files of at most 20 MB are read, whole, into memory.
      if (!e.is_regular_file() || e.path().extension() != ".pdf" || e.file_size() > 20 * 1024 * 1024) continue;
      std::ifstream in(e.path(), std::ios::binary);
      TMemoryStream stream(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
      TFontDocument d{e.path().filename().string(), std::make_unique<TPDFDocument>(), {}};
      // A file that fails to load or has no page tree is left out.
      if (d.Doc->LoadFromStream(stream, u"") != 0 || !d.Doc->PageTree) continue;
      // At most the first 50 pages; SelectPage numbers them from 1.
      const int32_t pages = std::min(d.Doc->PageTree->GetPageCount(), 50);
      for (int32_t p = 1; p <= pages; ++p) {
        d.Doc->PageTree->SelectPage(p);
        TPDFDictionary* res = d.Doc->PageTree->GetResources();
        TPDFObject* fontsValue = res ? res->GetValue("Font") : nullptr;
        if (auto* ref = PDFObjectAs<TPDFIndRef>(fontsValue)) fontsValue = ref->Resolve();
        auto* fonts = PDFObjectAs<TPDFDictionary>(fontsValue);
        for (int32_t i = 0; fonts && i < fonts->GetCount(); ++i) {
          TPDFObject* v = fonts->GetEntry(i).Value;
          auto* r = PDFObjectAs<TPDFIndRef>(v);
          // Two values are the same font when they are the same object or references to the same
          // object number; direct dictionaries are compared by pointer only.
          const bool seen = std::any_of(d.Fonts.begin(), d.Fonts.end(), [&](TPDFObject* o) {
            auto* s = PDFObjectAs<TPDFIndRef>(o);
            return o == v || (r && s && s->TargetNumber == r->TargetNumber);
          });
          if (!seen) d.Fonts.push_back(v);
        }
      }
      all.push_back(std::move(d));
    }
  }
  // Files with the most fonts first, then only the first keep of them kept.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.Fonts.size() > b.Fonts.size(); });
  if (all.size() > keep) all.resize(keep);
  return all;
}

void BM_LoadFontsOfFontHeavyFiles(benchmark::State& state) {
  // Loaded once, for every run of the benchmark.
  static std::vector<TFontDocument> files = LoadFontHeavyFiles(8);
  if (files.empty()) {
    state.SkipWithError("VELOMIRA_CORPUS is not set or has no fonts");
    return;
  }
  int64_t fonts = 0;
  for (auto _ : state) {
    for (TFontDocument& f : files) {
      // A new collection per file and round, so no font is found already loaded.
      TPDFFontCollection collection;
      collection.LoadGlyphs = true;
      for (TPDFObject* v : f.Fonts) {
        // References go to SelectFont, direct values to LoadAndSelectFont.
        if (auto* ref = PDFObjectAs<TPDFIndRef>(v))
          collection.SelectFont(ref);
        else
          collection.LoadAndSelectFont(v);
        ++fonts;
      }
      benchmark::DoNotOptimize(collection.CurrentFont);
    }
  }
  // Counted over all iterations, so items per second is fonts loaded per second.
  state.SetItemsProcessed(fonts);
  size_t total = 0;
  for (const auto& f : files) total += f.Fonts.size();
  // After the sort the first file has the most fonts.
  state.SetLabel(std::to_string(files.size()) + " files, " + std::to_string(total) + " fonts; most in " +
                 files.front().Name);
}
BENCHMARK(BM_LoadFontsOfFontHeavyFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
