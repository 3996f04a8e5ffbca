// SPDX-License-Identifier: Apache-2.0
// CMap text from a file: parsing and looking codes up must not crash, hang or
// allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/CMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto cmap = ParseCMap("fuzz", std::string_view(reinterpret_cast<const char*>(data), size));
  uint16_t units[4];
  for (uint32_t code : {0u, 1u, 0x20u, 0x41u, 0xFFu, 0x100u, 0x8140u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
    cmap->MapCodeByRanges(code, units);
    cmap->MapCodeToWord(0, code);
  }
  return 0;
}
