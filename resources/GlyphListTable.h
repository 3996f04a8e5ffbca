// SPDX-License-Identifier: Apache-2.0
// The glyph list (glyph names to Unicode values) as the resource generator
// packs it and the engine reads it in place: a hash table made at build
// time, so that no run spends time building an index of 4,000 names.
//
// Layout, numbers little-endian: the number of names N (16 bits); the number
// of slots S (16 bits, a power of two of at least 1.5 N); S slots of 16 bits,
// each 0 (empty) or a name's number plus 1, a name standing in the slot its
// hash picks or in the first free one after it; N positions of 24 bits, one
// per name, of its entry from the table's start; then the entries: a length
// byte, the name, its value (16 bits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// FNV-1a over the name's bytes: the generator and the reader must agree.
inline uint64_t GlyphListHash(std::string_view name) {
  uint64_t h = 14695981039346656037ull;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return h;
}

// The value of a name in a packed table; -1 when the table lacks the name,
// or is cut short or damaged where the look-up goes.
inline int GlyphListValue(std::string_view table, std::string_view name) {
  const auto byte = [&](size_t at) -> size_t { return static_cast<uint8_t>(table[at]); };
  const auto u16 = [&](size_t at) { return byte(at) | (byte(at + 1) << 8); };
  if (table.size() < 4) return -1;
  const size_t count = u16(0), slots = u16(2);
  if (slots == 0 || (slots & (slots - 1)) != 0 || 4 + 2 * slots + 3 * count > table.size()) return -1;
  const size_t positions = 4 + 2 * slots;
  size_t at = static_cast<size_t>(GlyphListHash(name)) & (slots - 1);
  for (size_t probes = 0; probes < slots; ++probes, at = (at + 1) & (slots - 1)) {
    const size_t number = u16(4 + 2 * at);
    if (number == 0 || number > count) return -1;
    const size_t p = positions + 3 * (number - 1);
    const size_t entry = byte(p) | (byte(p + 1) << 8) | (byte(p + 2) << 16);
    if (entry >= table.size()) return -1;
    const size_t length = byte(entry);
    if (table.size() - entry < 1 + length + 2) return -1;
    if (table.substr(entry + 1, length) == name) return static_cast<int>(u16(entry + 1 + length));
  }
  return -1;
}
