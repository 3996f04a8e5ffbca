// SPDX-License-Identifier: Apache-2.0
// The predefined CMaps built into the program and the CID-to-Unicode tables
// of the four CJK character collections.
#include <algorithm>

#include "core/CMap.h"
#include "core/Utilities.h"
#include "resources/VelomiraResources.h"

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
  if (k == 0) return nullptr;
  // Stored as it is read: the CMap searches the resource bytes in place.
  const std::string_view bytes = FindRCData(11000 + k);
  return bytes.empty() ? nullptr : ReadCompiledCMap(bytes);
}

// ---------------------------------------------------------------------------
// CID-to-Unicode tables
//
// Resource N (11000 + code page) holds a little-endian 16-bit Unicode value
// for every CID from 0 on, 0 for none and for values beyond the BMP; resource
// N + 1000 holds those values as 6-byte entries (CID, low 16 bits, high 16
// bits), ordered by CID. Both are read where they lie.

namespace {

// Views of the tables, made on first use; each thread that draws pages (page
// export runs several) has views of its own, since a list's look-up notes
// whether it found the key. The bytes they view are shared and read-only.
thread_local std::unique_ptr<TWordPairList> gCIDToUnicodeSlots[4];
thread_local std::string_view gBeyondBMPSlots[4];

uint16_t LE16(const char* p) { return static_cast<uint16_t>(uint8_t(p[0]) | uint8_t(p[1]) << 8); }

constexpr size_t kBeyondBMPEntrySize = 6;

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
    // A missing table leaves the list empty: every CID unmapped.
    auto list = std::make_unique<TWordPairList>();
    list->ViewIndexed(FindRCData(11000 + codePage));
    const std::string_view beyond = FindRCData(12000 + codePage);
    gBeyondBMPSlots[slot] = beyond.substr(0, beyond.size() - beyond.size() % kBeyondBMPEntrySize);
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
    // Halving through the entries, ordered by CID.
    const std::string_view beyond = gBeyondBMPSlots[slot];
    size_t first = 0, count = beyond.size() / kBeyondBMPEntrySize;
    while (count > 0) {
      const size_t half = count / 2;
      if (LE16(beyond.data() + (first + half) * kBeyondBMPEntrySize) < cid) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    const char* entry = beyond.data() + first * kBeyondBMPEntrySize;
    if (first * kBeyondBMPEntrySize >= beyond.size() || LE16(entry) != cid) return 0;
    return LE16(entry + 2) | uint32_t(LE16(entry + 4)) << 16;
  }
  return 0;
}
