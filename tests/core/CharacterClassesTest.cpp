// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/CharacterClasses.h"

namespace {

// Every byte against the sets PDF syntax names: white space (NUL among it),
// the line ends within it, the ten delimiters, digits and hex digits; the
// rest, high bytes included, are regular.
TEST(CharacterClasses, EveryByteInItsClasses) {
  const std::string white("\0\t\n\f\r ", 6), delimiters = "()<>[]{}/%", digits = "0123456789";
  const std::string hex = digits + "abcdefABCDEF";
  auto in = [](std::string_view set, int c) { return set.find(char(c)) != std::string_view::npos; };
  for (int c = 0; c < 256; ++c) {
    const unsigned char b = static_cast<unsigned char>(c);
    SCOPED_TRACE(c);
    EXPECT_EQ(IsPDFWhiteSpace(b), in(white, c));
    EXPECT_EQ(IsPDFSpaceInLine(b), in(white, c) && c != '\n' && c != '\r');
    EXPECT_EQ(IsPDFDelimiter(b), in(delimiters, c));
    EXPECT_EQ(IsPDFRegular(b), !in(white, c) && !in(delimiters, c));
    EXPECT_EQ(IsPDFDigit(b), in(digits, c));
    EXPECT_EQ(IsPDFHexDigit(b), in(hex, c));
    // A char is read as its byte: the high half is not negative white space.
    EXPECT_EQ(IsPDFWhiteSpace(char(b)), IsPDFWhiteSpace(b));
    EXPECT_EQ(IsPDFRegular(char(b)), IsPDFRegular(b));
  }
}

}  // namespace
