// The predefined CMaps built into the program and the CID-to-Unicode tables
// of the four CJK character collections.
#include <algorithm>

#include "core/CMap.h"
#include "core/EmbeddedResources.h"
#include "core/Utilities.h"

// ---------------------------------------------------------------------------
// Predefined CMaps

const char* const PredefinedCMapNames[] = {
#define VRN_CMAP_NAME(n) n,
#include "resources/PredefinedCMapNames.inc"
#undef VRN_CMAP_NAME
};
static_assert(std::size(PredefinedCMapNames) == kPredefinedCMapCount);

int PredefinedCMapIndex(std::string_view name) {
  for (int k = 0; k < kPredefinedCMapCount; ++k)
    if (name == PredefinedCMapNames[k]) return k + 1;
  return 0;
}

std::unique_ptr<TCMap> ReadPredefinedCMap(std::string_view name) {
  const int k = PredefinedCMapIndex(name);
  std::string bytes;
  if (k == 0 || !LoadInflatedResource(11000 + k, bytes)) return nullptr;
  return ReadCompiledCMap(bytes);
}

// ---------------------------------------------------------------------------
// CID-to-Unicode tables

namespace {

// Empty until first asked for; freed when the thread ends. The second list of
// a slot holds the values beyond the BMP: CID -> index into its values. A
// list's look-up notes whether it found the key, so each thread that draws
// pages (page export runs several) has lists of its own.
thread_local std::unique_ptr<TWordPairList> gCIDToUnicodeSlots[4];
thread_local std::unique_ptr<TWordPairList> gBeyondBMPSlots[4];
thread_local std::vector<uint32_t> gBeyondBMPValues[4];

uint16_t LE16(const std::string& data, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) | (static_cast<uint8_t>(data[at + 1]) << 8));
}

}  // namespace

TWordPairList* GetCIDToUnicodeMap(int codePage) {
  int slot;
  switch (codePage) {
    case 932: slot = 0; break;
    case 936: slot = 1; break;
    case 949: slot = 2; break;
    case 950: slot = 3; break;
    default: return nullptr;
  }
  if (!gCIDToUnicodeSlots[slot]) {
    auto list = std::make_unique<TWordPairList>();
    std::string data;
    // A missing or damaged table leaves the list empty: every CID unmapped.
    if (LoadInflatedResource(11000 + codePage, data)) {
      list->Reserve(std::min<size_t>(data.size() / 2, 0x10000));
      for (size_t i = 0; i + 1 < data.size() && i / 2 <= 0xFFFF; i += 2) list->Add(static_cast<uint16_t>(i / 2), LE16(data, i));
      list->Sort();
    }
    auto beyond = std::make_unique<TWordPairList>();
    if (LoadInflatedResource(12000 + codePage, data)) {
      for (size_t i = 0; i + 5 < data.size() && gBeyondBMPValues[slot].size() < 0xFFFF; i += 6) {
        beyond->Add(LE16(data, i), static_cast<uint16_t>(gBeyondBMPValues[slot].size()));
        gBeyondBMPValues[slot].push_back(LE16(data, i + 2) | uint32_t(LE16(data, i + 4)) << 16);
      }
      beyond->Sort();
    }
    gBeyondBMPSlots[slot] = std::move(beyond);
    gCIDToUnicodeSlots[slot] = std::move(list);
  }
  return gCIDToUnicodeSlots[slot].get();
}

uint32_t CIDToUnicodeValue(TWordPairList* table, uint16_t cid) {
  if (!table) return 0;
  const uint16_t u = table->Find(cid);
  if (u != 0) return u;
  for (int slot = 0; slot < 4; ++slot) {
    if (gCIDToUnicodeSlots[slot].get() != table) continue;
    const uint16_t k = gBeyondBMPSlots[slot]->Find(cid);
    return gBeyondBMPSlots[slot]->Found ? gBeyondBMPValues[slot][k] : 0;
  }
  return 0;
}
