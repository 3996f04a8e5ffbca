// SPDX-License-Identifier: Apache-2.0
// The classes of bytes in PDF syntax (and in the PostScript of Type 1 fonts,
// which shares them): one table that every reader of such bytes asks.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace PDFCharacters {

enum : uint8_t {
  kWhiteSpace = 1,  // NUL, tab, line feed, form feed, carriage return, space
  kLineEnd = 2,     // line feed and carriage return
  kDelimiter = 4,   // ( ) < > [ ] { } / %
  kDigit = 8,       // 0-9
  kHexDigit = 16,   // 0-9, a-f, A-F
};

inline constexpr std::array<uint8_t, 256> kTable = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned char c : std::string_view("\0\t\n\f\r ", 6)) t[c] |= kWhiteSpace;
  t['\n'] |= kLineEnd;
  t['\r'] |= kLineEnd;
  for (unsigned char c : std::string_view("()<>[]{}/%")) t[c] |= kDelimiter;
  for (int c = '0'; c <= '9'; ++c) t[size_t(c)] |= kDigit | kHexDigit;
  for (int c = 'a'; c <= 'f'; ++c) t[size_t(c)] |= kHexDigit;
  for (int c = 'A'; c <= 'F'; ++c) t[size_t(c)] |= kHexDigit;
  return t;
}();

constexpr bool Has(unsigned char c, uint8_t classes) { return (kTable[c] & classes) != 0; }

}  // namespace PDFCharacters

// Bytes as PDF syntax reads them; a char is taken as its byte.
constexpr bool IsPDFWhiteSpace(unsigned char c) { return PDFCharacters::Has(c, PDFCharacters::kWhiteSpace); }
constexpr bool IsPDFWhiteSpace(char c) { return IsPDFWhiteSpace(static_cast<unsigned char>(c)); }
// White space within a line: white space other than a line feed or a
// carriage return (between "obj" and its number, say).
constexpr bool IsPDFSpaceInLine(unsigned char c) {
  return PDFCharacters::kTable[c] == PDFCharacters::kWhiteSpace;
}
constexpr bool IsPDFSpaceInLine(char c) { return IsPDFSpaceInLine(static_cast<unsigned char>(c)); }
constexpr bool IsPDFDelimiter(unsigned char c) { return PDFCharacters::Has(c, PDFCharacters::kDelimiter); }
constexpr bool IsPDFDelimiter(char c) { return IsPDFDelimiter(static_cast<unsigned char>(c)); }
// Neither white space nor a delimiter: a byte of a number, name or keyword.
constexpr bool IsPDFRegular(unsigned char c) {
  return !PDFCharacters::Has(c, PDFCharacters::kWhiteSpace | PDFCharacters::kDelimiter);
}
constexpr bool IsPDFRegular(char c) { return IsPDFRegular(static_cast<unsigned char>(c)); }
constexpr bool IsPDFDigit(unsigned char c) { return PDFCharacters::Has(c, PDFCharacters::kDigit); }
constexpr bool IsPDFDigit(char c) { return IsPDFDigit(static_cast<unsigned char>(c)); }
constexpr bool IsPDFHexDigit(unsigned char c) { return PDFCharacters::Has(c, PDFCharacters::kHexDigit); }
constexpr bool IsPDFHexDigit(char c) { return IsPDFHexDigit(static_cast<unsigned char>(c)); }
