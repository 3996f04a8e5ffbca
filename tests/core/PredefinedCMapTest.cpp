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
      EXPECT_FALSE(cmap->CidRangeList.empty());
    } else {
      EXPECT_TRUE(ReadPredefinedCMap(cmap->ParentCMapName)) << cmap->ParentCMapName;
    }
  }
  EXPECT_FALSE(ReadPredefinedCMap("No-Such-CMap"));
  EXPECT_EQ(PredefinedCMapIndex("identity-h"), 0);
}

// The program keeps the predefined CMaps compiled; each must be what the
// parser makes of the text they were compiled from.
TEST(PredefinedCMaps, CompiledFormEqualsTheParsedText) {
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
    ASSERT_EQ(kept->CidRangeList.size(), parsed->CidRangeList.size());
    for (size_t i = 0; i < parsed->CidRangeList.size(); ++i) {
      const auto &a = kept->CidRangeList[i], &b = parsed->CidRangeList[i];
      ASSERT_TRUE(a.Low == b.Low && a.High == b.High && a.FirstCID == b.FirstCID && a.Length == b.Length) << i;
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
