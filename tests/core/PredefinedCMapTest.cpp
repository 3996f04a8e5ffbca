// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/CMap.h"
#include "core/Utilities.h"

namespace {

// The first unit of a code in a CMap or, when it has none, in its parent.
int Lookup(std::string_view name, uint32_t code) {
  auto cmap = ReadPredefinedCMap(name);
  if (!cmap) return -2;
  uint16_t units[4];
  if (cmap->MapCodeByRanges(code, units) > 0) return units[0];
  if (cmap->ParentCMapName.empty()) return -1;
  return Lookup(cmap->ParentCMapName, code);
}

}  // namespace

TEST(PredefinedCMaps, EveryNameLoadsWithItsParent) {
  for (int k = 1; k <= kPredefinedCMapCount; ++k) {
    const char* name = PredefinedCMapNames[k - 1];
    SCOPED_TRACE(name);
    EXPECT_EQ(PredefinedCMapIndex(name), k);
    auto cmap = ReadPredefinedCMap(name);
    ASSERT_TRUE(cmap);
    EXPECT_EQ(cmap->MapKind, 2);
    if (cmap->ParentCMapName.empty()) {
      EXPECT_FALSE(cmap->CodeSpaceList.empty());
      EXPECT_GT(cmap->CIDRangeCount(), 0u);
    } else {
      EXPECT_TRUE(ReadPredefinedCMap(cmap->ParentCMapName)) << cmap->ParentCMapName;
    }
  }
  EXPECT_FALSE(ReadPredefinedCMap("No-Such-CMap"));
  EXPECT_EQ(PredefinedCMapIndex("identity-h"), 0);
}

// The program keeps the predefined CMaps compiled and searches them in place;
// each must answer as the parser's reading of the text they were compiled
// from: at both ends of every range, just outside them (between ranges) and
// inside, with and without the code's byte length.
TEST(PredefinedCMaps, CompiledFormAnswersAsTheParsedText) {
  namespace fs = std::filesystem;
  const fs::path root = VELOMIRA_CMAP_SOURCE_DIR;
  for (int k = 0; k < kPredefinedCMapCount; ++k) {
    const std::string name = PredefinedCMapNames[k];
    SCOPED_TRACE(name);
    fs::path path = root / name;
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.is_directory() && fs::is_regular_file(entry.path() / name)) path = entry.path() / name;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    const auto parsed = ParseCMap(name, text.str());
    const auto kept = ReadPredefinedCMap(name);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->MapKind, parsed->MapKind);
    EXPECT_EQ(kept->IsSingleByte, parsed->IsSingleByte);
    EXPECT_EQ(kept->ParentCMapName, parsed->ParentCMapName);
    ASSERT_EQ(kept->CodeSpaceList.size(), parsed->CodeSpaceList.size());
    for (size_t i = 0; i < parsed->CodeSpaceList.size(); ++i) {
      const auto &a = kept->CodeSpaceList[i], &b = parsed->CodeSpaceList[i];
      EXPECT_TRUE(a.Low == b.Low && a.High == b.High && a.Length == b.Length) << i;
    }
    ASSERT_EQ(kept->CIDRangeCount(), parsed->CidRangeList.size());
    for (const TCMapCIDRange& r : parsed->CidRangeList) {
      for (uint32_t code : {r.Low - 1, r.Low, r.Low + (r.High - r.Low) / 2, r.High, r.High + 1}) {
        for (uint32_t length : {0u, uint32_t(r.Length)}) {
          uint16_t a[4], b[4];
          const int n = kept->MapCodeByRanges(code, a, length);
          ASSERT_EQ(n, parsed->MapCodeByRanges(code, b, length)) << std::hex << code << " " << length;
          if (n > 0) {
            ASSERT_EQ(a[0], b[0]) << std::hex << code << " " << length;
          }
        }
      }
    }
  }
}

TEST(PredefinedCMaps, CompiledFormRefusesWhatItCannotHoldAndDamage) {
  auto cmap = ParseCMap("t", "/CMapType 1 def begincmap 1 begincodespacerange <00> <ff> endcodespacerange "
                             "2 begincidrange <20> <7e> 1 <a0> <a0> 96 endcidrange endcmap");
  std::string bytes;
  ASSERT_TRUE(WriteCompiledCMap(*cmap, bytes));
  auto back = ReadCompiledCMap(bytes);
  ASSERT_TRUE(back);
  uint16_t units[4];
  EXPECT_EQ(back->MapCodeByRanges(0xa0, units, 1), 1);
  EXPECT_EQ(units[0], 96);
  EXPECT_TRUE(back->IsSingleByte);
  // Every cut, and anything after the end, is refused.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(ReadCompiledCMap(bytes.substr(0, n))) << n;
  EXPECT_FALSE(ReadCompiledCMap(bytes + '\0'));
  // Ranges that share a code cannot be searched in place.
  auto overlapping = ParseCMap("t", "/CMapType 1 def begincmap 2 begincidrange <20> <7e> 1 <7e> <80> 200 "
                                    "endcidrange endcmap");
  EXPECT_FALSE(WriteCompiledCMap(*overlapping, bytes));
  // A CMap to Unicode is not kept in this form.
  auto bf = ParseCMap("t", "begincmap 1 beginbfchar <01> <0041> endbfchar endcmap");
  EXPECT_FALSE(WriteCompiledCMap(*bf, bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST(PredefinedCMaps, CodesMapToCIDs) {
  struct Case {
    const char* Name;
    uint32_t Code;
    int CID;
  } cases[] = {
      {"90ms-RKSJ-H", 0x8140, 633},  {"90ms-RKSJ-H", 0x41, 264},   {"UniJIS-UCS2-H", 0x3042, 843},
      {"UniJIS-UTF32-H", 0x3042, 843}, {"Identity-H", 0x1234, 0x1234}, {"90ms-RKSJ-V", 0x8141, 7887},
      {"UniGB-UCS2-H", 0x4E00, 4162}, {"UniKS-UCS2-H", 0xAC00, 1086}, {"UniCNS-UCS2-H", 0x4E00, 595},
      {"90ms-RKSJ-V", 0x8140, 633},
  };
  for (const auto& c : cases) EXPECT_EQ(Lookup(c.Name, c.Code), c.CID) << c.Name << " " << std::hex << c.Code;
}

TEST(CIDToUnicode, TablesLoadOnceByCodePage) {
  TWordPairList* japan = GetCIDToUnicodeMap(932);
  ASSERT_NE(japan, nullptr);
  EXPECT_EQ(GetCIDToUnicodeMap(932), japan);
  EXPECT_EQ(japan->Find(1), 0x0020);
  EXPECT_EQ(japan->Find(0), 0xFFFD);
  EXPECT_EQ(japan->Find(843), 0x3042);  // hiragana a
  EXPECT_EQ(GetCIDToUnicodeMap(936)->Find(4162), 0x4E00);
  EXPECT_EQ(GetCIDToUnicodeMap(949)->Find(1086), 0xAC00);
  EXPECT_EQ(GetCIDToUnicodeMap(950)->Find(595), 0x4E00);
  EXPECT_EQ(GetCIDToUnicodeMap(1252), nullptr);
  // Values beyond the BMP: the table holds 0, the lookup gives the character.
  EXPECT_EQ(japan->Find(13706), 0);
  EXPECT_EQ(CIDToUnicodeValue(japan, 13706), 0x20BB7u);
  EXPECT_EQ(CIDToUnicodeValue(japan, 843), 0x3042u);
  EXPECT_EQ(CIDToUnicodeValue(GetCIDToUnicodeMap(949), 1086), 0xAC00u);
  EXPECT_EQ(CIDToUnicodeValue(nullptr, 843), 0u);
}

// The built-in tables are read in place; every CID must give what the source
// table says (the .notdef CID U+FFFD, a no-break space a plain space), values
// beyond the BMP included, and a CID past the end nothing.
TEST(CIDToUnicode, TablesAnswerAsTheirSource) {
  namespace fs = std::filesystem;
  const std::pair<int, const char*> collections[] = {
      {932, "Adobe-Japan1"}, {936, "Adobe-GB1"}, {949, "Adobe-Korea1"}, {950, "Adobe-CNS1"}};
  for (const auto& [codePage, collection] : collections) {
    SCOPED_TRACE(collection);
    std::ifstream in(fs::path(VELOMIRA_CID_TO_UNICODE_SOURCE_DIR) / collection);
    ASSERT_TRUE(in);
    TWordPairList* table = GetCIDToUnicodeMap(codePage);
    ASSERT_NE(table, nullptr);
    std::string line;
    uint32_t cid = 0, beyond = 0;
    while (std::getline(in, line)) {
      if (line.empty() || line == "\r") continue;
      uint32_t want = static_cast<uint32_t>(std::stoul(line, nullptr, 16));
      if (cid == 0) want = 0xFFFD;
      if (want == 0xA0) want = 0x20;
      if (want > 0x10FFFF) want = 0;
      beyond += want > 0xFFFF;
      ASSERT_EQ(CIDToUnicodeValue(table, static_cast<uint16_t>(cid)), want) << cid;
      ASSERT_EQ(table->Find(static_cast<uint16_t>(cid)), want > 0xFFFF ? 0 : want) << cid;
      ++cid;
    }
    EXPECT_GT(cid, 10000u);
    EXPECT_EQ(table->Find(static_cast<uint16_t>(cid)), 0);
    EXPECT_FALSE(table->Found);
    EXPECT_EQ(CIDToUnicodeValue(table, static_cast<uint16_t>(cid)), 0u);
    if (codePage == 932) {
      EXPECT_GT(beyond, 0u);
    }
  }
}

// A view of an indexed table: a value per key, nothing past the end, and an
// odd trailing byte or no bytes at all read as no value rather than past the end.
TEST(CIDToUnicode, IndexedViewStopsAtItsEnd) {
  TWordPairList list;
  list.Add(7, 70);
  const std::string bytes("\x41\x00\x00\x4e\x01", 5);
  list.ViewIndexed(bytes);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Find(0), 0x41);
  EXPECT_EQ(list.Find(1), 0x4E00);
  EXPECT_TRUE(list.Found);
  EXPECT_EQ(list.Find(2), 0);
  EXPECT_FALSE(list.Found);
  EXPECT_EQ(list.Find(7), 0);  // pairs added before the view are gone
  list.ViewIndexed({});
  EXPECT_EQ(list.Find(0), 0);
  EXPECT_FALSE(list.Found);
}
