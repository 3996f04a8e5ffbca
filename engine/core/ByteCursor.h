// SPDX-License-Identifier: Apache-2.0
// A read cursor over a block of bytes, with short-range byte searches. The
// CMap parser reads CMap text through it.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TByteSet = std::bitset<256>;

// Builds a byte set from the bytes of a string.
TByteSet MakeByteSet(std::string_view bytes);

class TByteCursor {
 public:
  // Searches look this many bytes ahead of the position and no further.
  static constexpr int64_t kSearchWindow = 1024;

  TByteCursor() { Clear(); }

  // Empties the buffer: no source, length and position 0.
  void Clear();
  // Reads from a copy of these bytes, from position 0.
  void SetSourceString(std::string bytes);

  uint64_t Position() const { return FPosition; }
  int64_t Length() const { return FLength; }
  // 0 = a byte string, 2 = empty (after Clear).
  uint8_t SourceKind() const { return FSourceKind; }
  const std::string& SourceText() const { return FSourceText; }

  // Ignored when negative or beyond the length.
  void SetPosition(int64_t position);

  // At most Length - Position bytes from the position, which advances by what
  // was read; nothing when count <= 0 or nothing remains.
  std::vector<uint8_t> ReadBytes(int64_t count);
  std::string ReadString(int64_t count);

  // Offset from the position of the first byte that is b / is in the set / is
  // not in the set, looking at most kSearchWindow bytes ahead; -1 when none
  // is found there. The position does not change.
  int64_t IndexOf(uint8_t b) const;
  int64_t IndexOfAny(const TByteSet& set) const;
  int64_t IndexOfNotAny(const TByteSet& set) const;

  // The bytes in the search window (what the searches look at).
  std::string_view Window() const;

 private:
  uint64_t FPosition = 0;
  int64_t FLength = 0;
  uint8_t FSourceKind = 2;
  std::string FSourceText;
};
