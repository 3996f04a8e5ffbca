#include <gtest/gtest.h>

#include "core/CMap.h"
#include "core/Utilities.h"

namespace {

// The first unit of a code in a CMap or, when it has none, in its parent.
int Lookup(std::string_view name, uint32_t code) {
  std::string text;
  if (!LoadPredefinedCMapText(name, text)) return -2;
  auto cmap = ParseCMap(name, text);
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
    std::string text;
    ASSERT_TRUE(LoadPredefinedCMapText(name, text));
    auto cmap = ParseCMap(name, text);
    EXPECT_EQ(cmap->MapKind, 2);
    if (cmap->ParentCMapName.empty()) {
      EXPECT_FALSE(cmap->CodeSpaceList.empty());
      EXPECT_FALSE(cmap->CidRangeList.empty());
    } else {
      std::string parent;
      EXPECT_TRUE(LoadPredefinedCMapText(cmap->ParentCMapName, parent)) << cmap->ParentCMapName;
    }
  }
  std::string text;
  EXPECT_FALSE(LoadPredefinedCMapText("No-Such-CMap", text));
  EXPECT_EQ(PredefinedCMapIndex("identity-h"), 0);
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
