// SPDX-License-Identifier: Apache-2.0
// Pieces shared by the Type 1 and Type 2 charstring translations.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace charstring {

// The number forms common to both formats: one byte 32..246, and two bytes
// starting 247..254. b is bytes[i]; on return i is past the number. False
// (and i past b alone) when the second byte is missing.
inline bool ReadShortNumber(const std::string& bytes, size_t& i, int32_t& value) {
  const int b = static_cast<uint8_t>(bytes[i]);
  if (b <= 246) {
    value = b - 139;
    ++i;
    return true;
  }
  if (i + 1 >= bytes.size()) {
    ++i;
    return false;
  }
  const int w = static_cast<uint8_t>(bytes[i + 1]);
  value = b <= 250 ? (b - 247) * 256 + w + 108 : -(b - 251) * 256 - w - 108;
  i += 2;
  return true;
}

// A command line of the glyph command list: word(a,b,...) and a tag.
inline std::string CommandLine(const char* word, std::initializer_list<std::string> args,
                               const char* tag = "") {
  std::string line = word;
  line += '(';
  bool first = true;
  for (const std::string& a : args) {
    if (!first)
      line += ',';
    line += a;
    first = false;
  }
  line += ')';
  line += tag;
  return line;
}

}  // namespace charstring
