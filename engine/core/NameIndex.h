// SPDX-License-Identifier: Apache-2.0
// Names found in constant time: an open-addressed table of the positions of
// names kept as views, in the order they were added; of equal names the
// first is found. The names' bytes must stay where they are while the index
// is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TNameIndex {
 public:
  void Clear() {
    FNames.clear();
    FSlots.clear();
  }
  void Reserve(size_t count) { FNames.reserve(count); }
  void Add(std::string_view name) { FNames.push_back(name); }
  // Makes the table over the names added; call before Find.
  void Build() {
    size_t size = 16;
    while (size < 2 * FNames.size()) size *= 2;
    FSlots.assign(size, 0);
    for (size_t i = 0; i < FNames.size(); ++i) {
      size_t at = Slot(FNames[i]);
      if (FSlots[at] == 0) FSlots[at] = static_cast<uint32_t>(i + 1);
    }
  }
  // The position of the name, -1 when it was not added.
  int Find(std::string_view name) const {
    if (FSlots.empty()) return -1;
    const uint32_t found = FSlots[Slot(name)];
    return static_cast<int>(found) - 1;
  }

 private:
  // The slot holding the name, or the empty slot where it would go.
  size_t Slot(std::string_view name) const {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    const size_t mask = FSlots.size() - 1;
    size_t at = static_cast<size_t>(h) & mask;
    while (FSlots[at] != 0 && FNames[FSlots[at] - 1] != name) at = (at + 1) & mask;
    return at;
  }
  std::vector<std::string_view> FNames;
  std::vector<uint32_t> FSlots;
};
