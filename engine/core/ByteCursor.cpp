// SPDX-License-Identifier: Apache-2.0
#include "core/ByteCursor.h"

#include <algorithm>

// Each byte of the string sets the bit at its unsigned value, so repeated bytes change nothing and
// an empty string gives an empty set.
TByteSet MakeByteSet(std::string_view bytes) {
  TByteSet set;
  for (char c : bytes) set.set(static_cast<uint8_t>(c));
  return set;
}

void TByteCursor::Clear() {
  FSourceKind = 2;
  FLength = 0;
  FPosition = 0;
  FSourceText.clear();
  // Releasing the text's storage matters because a cursor may hold a large CMap text until it is
  // cleared.
  FSourceText.shrink_to_fit();
}

void TByteCursor::SetSourceString(std::string bytes) {
  Clear();
  FSourceText = std::move(bytes);
  FSourceKind = 0;
  FLength = static_cast<int64_t>(FSourceText.size());
}

void TByteCursor::SetPosition(int64_t position) {
  // A position equal to the length is accepted; reads from there return nothing.
  if (position < 0 || position > FLength) return;
  FPosition = static_cast<uint64_t>(position);
}

std::string TByteCursor::ReadString(int64_t count) {
  int64_t remaining = FLength - static_cast<int64_t>(FPosition);
  if (count <= 0 || remaining <= 0) return {};
  // For example, with length 10, position 7 and count 5, three bytes are read and the position
  // becomes 10.
  int64_t n = std::min(count, remaining);
  std::string out = FSourceText.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
  FPosition += static_cast<uint64_t>(n);
  return out;
}

std::vector<uint8_t> TByteCursor::ReadBytes(int64_t count) {
  std::string s = ReadString(count);
  // The bytes are copied out of the string that ReadString built.
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string_view TByteCursor::Window() const {
  int64_t remaining = FLength - static_cast<int64_t>(FPosition);
  if (remaining <= 0) return {};
  // With 5000 bytes remaining the view is only 1024 bytes long, so a byte 1100 ahead is not found
  // by IndexOf, IndexOfAny or IndexOfNotAny.
  return std::string_view(FSourceText).substr(static_cast<size_t>(FPosition),
                                              static_cast<size_t>(std::min(remaining, kSearchWindow)));
}

int64_t TByteCursor::IndexOf(uint8_t b) const {
  std::string_view w = Window();
  size_t i = w.find(static_cast<char>(b));
  return i == std::string_view::npos ? -1 : static_cast<int64_t>(i);
}

int64_t TByteCursor::IndexOfAny(const TByteSet& set) const {
  std::string_view w = Window();
  for (size_t i = 0; i < w.size(); ++i)
    if (set.test(static_cast<uint8_t>(w[i]))) return static_cast<int64_t>(i);
  return -1;
}

int64_t TByteCursor::IndexOfNotAny(const TByteSet& set) const {
  std::string_view w = Window();
  for (size_t i = 0; i < w.size(); ++i)
    if (!set.test(static_cast<uint8_t>(w[i]))) return static_cast<int64_t>(i);
  return -1;
}
