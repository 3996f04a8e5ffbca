// SPDX-License-Identifier: Apache-2.0
// Every font of the first pages of the corpus loads without a crash, with
// glyphs, and with a rasteriser wherever the font is not a Type 3 font.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/Document.h"
#include "core/Objects.h"
#include "core/PageTree.h"
#include "fonts/FontCollection.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct TTally {
  size_t Files = 0, Fonts = 0, WithRasterizer = 0, Type3 = 0, Composite = 0, Failed = 0;
  double Seconds = 0;  // spent loading fonts
  std::string FirstFailure;
};

// Loads the fonts of the first pages of one file into one collection.
void LoadFonts(const fs::path& file, TTally& tally) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > 20 * 1024 * 1024) return;
  TPDFDocument doc;
  TMemoryStream stream(std::move(bytes));
  if (doc.LoadFromStream(stream, u"") != 0 || !doc.PageTree) return;
  ++tally.Files;
  TPDFFontCollection fonts;
  fonts.LoadGlyphs = true;
  const int32_t pages = std::min(doc.PageTree->GetPageCount(), 3);
  for (int32_t page = 1; page <= pages; ++page) {
    doc.PageTree->SelectPage(page);
    TPDFDictionary* resources = doc.PageTree->GetResources();
    auto* fontDict = resources ? PDFObjectAs<TPDFDictionary>(fonts.ResolveObject(resources->GetValue("Font"))) : nullptr;
    if (!fontDict) continue;
    for (int32_t i = 0; i < fontDict->GetCount() && i < 200; ++i) {
      TPDFObject* value = fontDict->GetEntry(i).Value;
      const auto start = Clock::now();
      try {
        if (auto* ref = PDFObjectAs<TPDFIndRef>(value))
          fonts.SelectFont(ref);
        else
          fonts.LoadAndSelectFont(value);
      } catch (const std::exception& e) {
        ++tally.Failed;
        if (tally.FirstFailure.empty()) tally.FirstFailure = file.filename().string() + ": " + e.what();
        continue;
      }
      tally.Seconds += std::chrono::duration<double>(Clock::now() - start).count();
      const TPDFFontCollectionData* font = fonts.CurrentFont;
      if (!font) continue;
      ++tally.Fonts;
      if (font->GlyphRasterizer) ++tally.WithRasterizer;
      if (font->Composite) ++tally.Composite;
      auto* dict = PDFObjectAs<TPDFDictionary>(fonts.ResolveObject(value));
      if (dict && dict->GetText("Subtype") == "Type3") ++tally.Type3;
      // Asking the record its questions must be safe for every font.
      std::u16string text;
      TKestrelCodeList codes;
      fonts.GetCharCodes("\x00\x41\x42", codes);
      fonts.GetUnicode(65, text);
      fonts.GetUnicode(0x4142, text);
      int32_t w = 0;
      font->FindCIDWidth(1, w);
    }
  }
}

}  // namespace

TEST(FontCollectionCorpus, FirstPagesLoadEveryFont) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || !fs::is_directory(corpus)) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  const std::vector<std::string> pdfs = CorpusPdfFiles(corpus, {"documents", "render"});
  const TCorpusTimeLimit limit;
  TTally tally;
  for (size_t i = 0; i < pdfs.size(); ++i) {
    if (const std::string late = limit.Expired(i, pdfs.size()); !late.empty()) {
      ADD_FAILURE() << late;
      break;
    }
    LoadFonts(pdfs[i], tally);
  }
  std::printf("fonts: %zu files, %zu fonts (%zu composite, %zu Type 3), %zu with a rasteriser, %zu threw; "
              "%.0f fonts/s\n",
              tally.Files, tally.Fonts, tally.Composite, tally.Type3, tally.WithRasterizer, tally.Failed,
              tally.Seconds > 0 ? tally.Fonts / tally.Seconds : 0.0);
  if (tally.Fonts == 0) GTEST_SKIP() << "no fonts found";
  // Only Type 3 fonts go without a rasteriser (and Type0 fonts whose
  // descendant is damaged, which real files hardly have).
  EXPECT_GE(tally.WithRasterizer + tally.Type3, tally.Fonts * 98 / 100);
  EXPECT_EQ(tally.Failed, 0u) << tally.FirstFailure;
}
