// SPDX-License-Identifier: Apache-2.0
// ToUnicode text from a file through the light scanner and the 256-entry
// table: must not crash, hang or allocate without bound.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fonts/FontCollection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool oneByte = false;
  const TPDFCMap ranges =
      TPDFFontCollection::ReadToUnicodeRanges(std::string_view(reinterpret_cast<const char*>(data), size), oneByte);
  std::array<std::u16string, 256> texts;
  TPDFFontCollection::RangesToUnicodes(ranges, texts);
  return 0;
}
