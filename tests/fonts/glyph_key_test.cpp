// SPDX-License-Identifier: Apache-2.0
#include "core/Objects.h"
#include "fonts/FontRasterizer.h"

#include <gtest/gtest.h>

// Each case pairs a key with the number GlyphKeyNumber must read after the colon: a decimal with
// an optional sign, so "CID:+7" gives 7 and "CID:-1" gives -1. A key gives 0 when nothing follows
// the colon, when letters follow the digits, when a space precedes them, when it has no prefix, or
// when the value cannot fit in int32_t, as 99999999999 is above 2147483647.
TEST(GlyphKey, DecimalNumberAfterPrefix) {
  struct Case {
    const char* key;
    int32_t want;
  } cases[] = {
      {"CID:65", 65},     {"GID:3", 3},        {"GID:0", 0},
      {"GID:", 0},        {"GID:12ab", 0},     {"GID: 5", 0},
      {"CID:-1", -1},     {"CID:+7", 7},       {"GID:99999999999", 0},
      {"A", 0},           {"GID:26085", 26085},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GlyphKeyNumber(c.key), c.want) << c.key;
}

TEST(GlyphKey, HexAndPrefix) {
  // v starts at 1 and holds 0xF041 before the failing parse, so the later check shows that a
  // rejected key such as "00G1" still sets v to 0.
  uint32_t v = 1;
  EXPECT_TRUE(ParseGlyphKeyHex("0041", v));
  EXPECT_EQ(v, 0x41u);
  EXPECT_TRUE(ParseGlyphKeyHex("f041", v));
  EXPECT_EQ(v, 0xF041u);
  EXPECT_FALSE(ParseGlyphKeyHex("00G1", v));
  EXPECT_EQ(v, 0u);
  EXPECT_FALSE(ParseGlyphKeyHex("", v));
  EXPECT_TRUE(GlyphKeyHasPrefix("U+0041", "U+"));
  EXPECT_FALSE(GlyphKeyHasPrefix("U", "U+"));
}

namespace {
// Draws nothing and has a fixed scale, just enough to build a rasteriser and reach the base
// class's ResolveObject.
class TNoGlyphs : public TPDFFontRasterizer {
public:
  int32_t DrawGlyph(double&, double&, TPDFGenericCanvas*, const TPDFMatrix&, const std::string&, bool) override {
    return 0;
  }
  double GetGlyphScale() override { return 1.0; }
};
}  // namespace

TEST(FontRasterizer, ResolveObject) {
  TPDFStructure store;
  TPDFNumeric* target = store.NewNumeric(7);
  TPDFIndRef* ref = store.NewIndRef(3, 0);
  // The store resolves object number 3 to target and any other number to null.
  store.OnResolveIndirect = [&](TPDFIndRef*, int32_t number, int32_t, TPDFObject*& result) {
    result = number == 3 ? target : nullptr;
  };
  TNoGlyphs r;
  EXPECT_EQ(r.ResolveObject(ref), target);
  EXPECT_EQ(r.ResolveObject(target), target);
  EXPECT_EQ(r.ResolveObject(nullptr), nullptr);
  TPDFNumeric* other = store.NewNumeric(8);
  // Once OnResolve is set, its result is returned for the reference instead of the store's answer.
  r.OnResolve = [&](TPDFObject*) -> TPDFObject* { return other; };
  EXPECT_EQ(r.ResolveObject(ref), other);
}
