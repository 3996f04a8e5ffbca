// SPDX-License-Identifier: Apache-2.0
// Pieces shared by the Type 1 and Type 2 charstring translations (and the
// number forms the CFF DICTs share with them).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/Utilities.h"

namespace charstring {

// The number forms common to charstrings of both formats and to CFF DICTs:
// one byte 32..246, and two bytes starting 247..254. b is bytes[i]; on
// return i is past the number. False (and i past b alone) when the second
// byte is missing.
inline bool ReadShortNumber(std::string_view bytes, size_t& i, int32_t& value) {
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

// The big-endian 16-bit integer (Type 2 and DICT byte 28) and 32-bit integer
// (Type 1 byte 255, DICT byte 29) whose bytes start at bytes[at]; the caller
// has checked that they are all there.
inline int16_t ReadInt16At(std::string_view bytes, size_t at) {
  return static_cast<int16_t>((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
}
inline int32_t ReadInt32At(std::string_view bytes, size_t at) {
  return static_cast<int32_t>((uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
                              (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]));
}

enum class TCharStringFormat : uint8_t { Type1, Type2 };

// What ReadOperand found at bytes[i].
enum class TOperandRead : uint8_t {
  Operator,  // an operator byte: i is left on it
  Number,    // a number, its text in text: i is past it
  Cut,       // a number whose bytes run past the end: i is past its first byte
};

// Reads the number at bytes[i] as the glyph command list writes it. Besides
// the short forms, 255 starts four bytes: a 32-bit integer in Type 1, a 16.16
// fixed-point number in Type 2 (written with six decimals); in Type 2, 28
// starts a 16-bit integer, which in Type 1 is an operator.
inline TOperandRead ReadOperand(std::string_view bytes, size_t& i, TCharStringFormat format, std::string& text) {
  const uint8_t b = static_cast<uint8_t>(bytes[i]);
  if (b >= 32 && b != 255) {
    int32_t v = 0;
    if (!ReadShortNumber(bytes, i, v))
      return TOperandRead::Cut;
    text = IntToText(v);
    return TOperandRead::Number;
  }
  const bool type2 = format == TCharStringFormat::Type2;
  const size_t size = b == 255 ? 5 : type2 && b == 28 ? 3 : 0;
  if (size == 0)
    return TOperandRead::Operator;
  if (i + size > bytes.size()) {
    ++i;
    return TOperandRead::Cut;
  }
  if (b == 28)
    text = IntToText(ReadInt16At(bytes, i + 1));
  else if (type2)
    text = FormatDecimalText(ReadInt16At(bytes, i + 1) + uint16_t(ReadInt16At(bytes, i + 3)) / 65536.0, 6);
  else
    text = IntToText(ReadInt32At(bytes, i + 1));
  i += size;
  return TOperandRead::Number;
}

// Reads the numbers from bytes[i] on onto the state's stack (Push) up to the
// next operator, each number and the operator costing one of the state's
// budget: true with the operator in op and i past it; false at the end of
// the bytes or of the budget.
template <class TState>
bool NextOperator(std::string_view bytes, size_t& i, TCharStringFormat format, TState& state, uint8_t& op) {
  while (i < bytes.size()) {
    if (--state.budget < 0)
      return false;
    std::string number;
    const TOperandRead read = ReadOperand(bytes, i, format, number);
    if (read == TOperandRead::Number)
      state.Push(std::move(number));
    else if (read == TOperandRead::Operator) {
      op = static_cast<uint8_t>(bytes[i++]);
      return true;
    }
  }
  return false;
}

// A command line of the glyph command list: word(a,b,...) and a tag; a word
// without operands stands alone.
inline std::string CommandLine(std::string_view word, std::initializer_list<std::string_view> args,
                               std::string_view tag = {}) {
  std::string line(word);
  if (args.size() > 0) {
    line += '(';
    bool first = true;
    for (std::string_view a : args) {
      if (!first)
        line += ',';
      line += a;
      first = false;
    }
    line += ')';
  }
  line += tag;
  return line;
}

}  // namespace charstring
