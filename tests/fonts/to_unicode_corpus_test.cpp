// SPDX-License-Identifier: Apache-2.0
// ToUnicode CMaps of the corpus: the light scanner must never fail on them
// and must map what it reads as the full CMap parser does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/CMap.h"
#include "core/Document.h"
#include "fonts/FontCollection.h"
#include "platform/Stream.h"
#include "tests/common/CorpusRunner.h"

namespace fs = std::filesystem;

namespace {

// The decoded /ToUnicode streams of a file's font dictionaries.
void CollectToUnicode(const fs::path& file, std::set<std::string>& texts) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > 20 * 1024 * 1024) return;
  TPDFDocument doc;
  TMemoryStream stream(std::move(bytes));
  if (doc.LoadFromStream(stream, u"") != 0) return;
  const std::vector<int32_t> numbers = doc.IndexNumbers;
  for (size_t i = 0; i < numbers.size() && i < 20000; ++i) {
    const int32_t n = numbers[i];
    auto* dict = PDFObjectAs<TPDFDictionary>(doc.GetObjectByNumber(n));
    if (!dict) continue;
    auto* cmap = PDFObjectAs<TPDFStream>(dict->GetValue("ToUnicode", true));
    if (!cmap) continue;
    std::string text;
    if (cmap->Decode(text) && !text.empty()) texts.insert(std::move(text));
  }
}

}  // namespace

TEST(ToUnicodeCorpus, ScannerAgreesWithTheCMapParser) {
  const char* corpus = std::getenv("VELOMIRA_CORPUS");
  if (!corpus || !fs::is_directory(corpus)) GTEST_SKIP() << "VELOMIRA_CORPUS is not set or absent";
  const std::vector<std::string> pdfs = CorpusPdfFiles(corpus, {"documents", "render"});
  const TCorpusTimeLimit limit;
  std::set<std::string> texts;
  for (size_t i = 0; i < pdfs.size(); ++i) {
    if (const std::string late = limit.Expired(i, pdfs.size()); !late.empty()) {
      ADD_FAILURE() << late;
      break;
    }
    CollectToUnicode(pdfs[i], texts);
  }
  if (texts.empty()) GTEST_SKIP() << "no ToUnicode CMaps found";

  size_t withRanges = 0, agreeing = 0, codes = 0, codesAgreeing = 0;
  std::string firstDisagreeing;
  for (const std::string& text : texts) {
    bool oneByte = false;
    const TPDFCMap ranges = TPDFFontCollection::ReadToUnicodeRanges(text, oneByte);
    if (ranges.empty()) continue;
    ++withRanges;
    const auto parsed = ParseCMap("", text);
    bool agree = true;
    for (const TPDFCMapEntry& range : ranges) {
      const uint32_t last = std::min<uint32_t>(range.High, range.Low + 255u);
      for (uint32_t code = range.Low; code <= last; ++code) {
        ++codes;
        uint16_t units[4] = {};
        const int count = parsed->MapCodeByRanges(code, units);
        const uint16_t expected = static_cast<uint16_t>(range.Targets[0] + int32_t(code - range.Low));
        if (count > 0 && units[0] == expected) ++codesAgreeing;
        else agree = false;
      }
    }
    if (agree) ++agreeing;
    else if (firstDisagreeing.empty()) firstDisagreeing = text.substr(0, 600);
  }
  std::printf("ToUnicode CMaps: %zu distinct, %zu with ranges, %zu agree in full; codes %zu of %zu agree\n",
              texts.size(), withRanges, agreeing, codesAgreeing, codes);
  // The two readers part on purpose in a few places: the scanner steps every
  // unit of a multi-unit range target, keeps targets of U+0000 that the
  // parser drops, and lists overlapping ranges in file order.
  EXPECT_GT(withRanges, texts.size() * 9 / 10);
  EXPECT_GE(codesAgreeing, codes * 95 / 100) << firstDisagreeing;
}
