// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <map>

#include "core/Objects.h"
#include "render/SoftMask.h"

namespace {

TPDFDictionary* Dict(TPDFStructure& store, const char* text) {
  return PDFObjectAs<TPDFDictionary>(store.ParseObject(text));
}

// The kind comes only from an /S name: a string, an unknown name or no /S all give 0. /BC counts
// only for luminosity masks, a non-array /BC reads as empty, and a non-number entry reads as 0, so
// [0.5 /Name 1] gives {0.5, 0, 1}.
TEST(SoftMaskGroup, KindFromSAndBackdropOfLuminosityMasks) {
  TPDFStructure store;
  struct Case {
    const char* dict;
    uint8_t kind;
    std::vector<double> backdrop;
  } cases[] = {
      {"<< /Type /Mask >>", 0, {}},
      {"<< /S /Bogus /BC [1 2] >>", 0, {}},
      {"<< /S (Luminosity) >>", 0, {}},
      {"<< /S /Alpha /BC [1 2] >>", 0, {}},  // BC belongs to luminosity masks only
      {"<< /S /Luminosity >>", 1, {}},
      {"<< /S /Luminosity /BC 5 >>", 1, {}},
      {"<< /S /Luminosity /BC [0.5 /Name 1] >>", 1, {0.5, 0, 1}},
  };
  for (const Case& c : cases) {
    // A fresh group for each case, so no kind or backdrop carries over from the case before.
    TSoftMaskGroup m(nullptr);
    TPDFDictionary* d = Dict(store, c.dict);
    m.LoadFromDictionary(d);
    EXPECT_EQ(m.Source, d);
    EXPECT_EQ(m.MaskKind, c.kind) << c.dict;
    EXPECT_EQ(m.Backdrop, c.backdrop) << c.dict;
  }
  // Loading from null resets a kind that was already set and clears Source.
  TSoftMaskGroup m(nullptr);
  m.MaskKind = 1;
  m.LoadFromDictionary(nullptr);
  EXPECT_EQ(m.MaskKind, 0);
  EXPECT_EQ(m.Source, nullptr);
}

TEST(SoftMaskGroup, ReferencesResolveThroughTheLookupEvent) {
  TPDFStructure store;
  std::map<int32_t, TPDFObject*> objects = {
      {7, store.ParseObject("[0.25 8 0 R true]")},
      {8, store.ParseObject("0.75")},
  };
  TSoftMaskGroup m(nullptr);
  // Resolves a reference by its target number; an unknown number gives null.
  m.OnLookupObject = [&objects](TPDFIndRef* ref) -> TPDFObject* {
    auto it = objects.find(ref->TargetNumber);
    return it == objects.end() ? nullptr : it->second;
  };
  m.LoadFromDictionary(Dict(store, "<< /S /Luminosity /BC 7 0 R >>"));
  // /BC 7 0 R resolves to [0.25 8 0 R true], whose 8 0 R resolves to 0.75 and whose true reads as
  // 0.
  ASSERT_EQ(m.GetBackdropCount(), 3);
  EXPECT_EQ(m.GetBackdropComponent(0), 0.25);
  EXPECT_EQ(m.GetBackdropComponent(1), 0.75);
  EXPECT_EQ(m.GetBackdropComponent(2), 0);
  // An index below or past the backdrop reads as 0.
  EXPECT_EQ(m.GetBackdropComponent(-1), 0);
  EXPECT_EQ(m.GetBackdropComponent(3), 0);

  // A dangling reference reads as no BC; without the event a reference goes
  // to its store, which knows no objects here.
  TSoftMaskGroup n(nullptr);
  n.LoadFromDictionary(Dict(store, "<< /S /Luminosity /BC 9 0 R >>"));
  EXPECT_EQ(n.GetBackdropCount(), 0);
}

TEST(SoftMaskGroup, WithoutTransferFunctionValuesPassUnchanged) {
  TPDFStructure store;
  TSoftMaskGroup m(nullptr);
  m.LoadFromDictionary(Dict(store, "<< /S /Luminosity /TR /Identity >>"));
  // With /Identity the first input comes back unchanged, and an empty input gives 0.
  EXPECT_EQ(m.ApplyTransfer({0.3, 0.9}), 0.3);
  EXPECT_EQ(m.ApplyTransfer({}), 0);
}

}  // namespace
