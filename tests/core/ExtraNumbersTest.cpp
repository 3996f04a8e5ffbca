// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/Utilities.h"
#include "tests/common/DecimalCommaLocale.h"

namespace {

// Each case fixes the expected text: the value is rounded to the given number of decimals and
// trailing zeros and the point are trimmed. A result never has a minus sign without a nonzero
// digit, so -0.5 and -0.00004 give "0". NaN and infinity give "0", and negative decimals behave
// like 0. Halves at 0 decimals go to the even neighbour: 2.5 gives "2", 3.5 gives "4", -3.5 gives
// "-4".
TEST(FormatDecimalText, RoundsHalvesToEvenAndTrims) {
  struct Case {
    double value;
    int decimals;
    const char* want;
  } cases[] = {
      {612, 4, "612"},        {0.5, 4, "0.5"},          {-12.25, 4, "-12.25"},
      {1.0 / 3, 4, "0.3333"}, {0.00004, 4, "0"},        {-0.00004, 4, "0"},
      {-0.5, 0, "0"},         {2.5, 0, "2"},            {3.5, 0, "4"},
      {-3.5, 0, "-4"},        {0.00005, 4, "0"},        {0.00015, 4, "0.0001"},
      {0.05, 1, "0"},         {-0.007, 2, "-0.01"},     {10, 2, "10"},
      {100.10, 2, "100.1"},   {72, -1, "72"},           {1234567.891, 6, "1234567.891"},
      {1e20, 4, "100000000000000000000"},               {-1e19, 0, "-10000000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), 4, "0"},
      {std::numeric_limits<double>::infinity(), 2, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDecimalText(c.value, c.decimals), c.want) << c.value << " / " << c.decimals;
    // FormatDecimalValue takes the same two arguments in the opposite order and must give the same
    // text.
    EXPECT_EQ(FormatDecimalValue(c.decimals, c.value), c.want);
  }
}

// Leading spaces are skipped but a tab is not, so "\t1" gives 0. Repeated minus signs count as
// one. One plus sign is allowed, but "++1" and "+-1" give 0. There is no exponent, so "1e5" stops
// at 'e' and gives 1. Reading stops at the first non-digit, and text without a number gives 0.
// Extra digits beyond double precision still give the nearest double.
TEST(ParsePDFDecimal, ReadsOnlyPlainDecimals) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"  --1.5", -1.5}, {"1e5", 1},   {"", 0},        {"abc", 0},  {"+1", 1},
      {"+3", 3}, {" +2.5", 2.5}, {"+.5", 0.5}, {"++1", 0}, {"+-1", 0},
      {"12.75xyz", 12.75}, {".5", 0.5}, {"-.25", -0.25}, {"7.", 7}, {"0.1", 0.1},
      {"3.14159265358979323846264338", 3.141592653589793}, {"\t1", 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ParsePDFDecimal(c.text), c.want) << c.text;
    EXPECT_DOUBLE_EQ(PDFStrToFloat(c.text), c.want) << c.text;
  }
}

// The mantissa is multiplied by ten to the exponent. An 'E' with no digits after it counts as
// exponent 0, and text without 'E' reads as a plain decimal.
TEST(ParsePDFExponentNumber, MantissaTimesPowerOfTen) {
  EXPECT_DOUBLE_EQ(ParsePDFExponentNumber("1.5E3"), 1500);
  EXPECT_DOUBLE_EQ(ParsePDFExponentNumber("-2E-2"), -0.02);
  EXPECT_DOUBLE_EQ(ParsePDFExponentNumber("4E0"), 4);
  EXPECT_DOUBLE_EQ(ParsePDFExponentNumber("4Ex"), 4);
  EXPECT_DOUBLE_EQ(ParsePDFExponentNumber("2.5"), 2.5);
  EXPECT_EQ(ParsePDFExponentNumber("0E99999"), 0);  // no NaN from 0 * infinity
}

// Surrounding spaces, one leading minus and one point are accepted. A second point, an inner
// minus, an exponent or a plus sign make the text non-numeric.
TEST(IsNumericText, Cases) {
  EXPECT_TRUE(IsNumericText(" -12.5 "));
  EXPECT_TRUE(IsNumericText("7"));
  EXPECT_FALSE(IsNumericText("1.2.3"));
  EXPECT_FALSE(IsNumericText("1-2"));
  EXPECT_FALSE(IsNumericText("1e5"));
  EXPECT_FALSE(IsNumericText("+1"));
}

TEST(IntegerText, ConversionsAndPadding) {
  // The width is a minimum, so longer numbers stay whole, and a negative number gives only zeros.
  EXPECT_EQ(IntToZeroPaddedText(7, 3), "007");
  EXPECT_EQ(IntToZeroPaddedText(1234, 3), "1234");
  EXPECT_EQ(IntToZeroPaddedText(-5, 3), "000");

  struct Case {
    const char* text;
    int32_t want;  // 99 = not an integer
  } cases[] = {
      {"42", 42},   {"  -17", -17}, {"+8", 8},          {"$FF", 255},  {"0x1f", 31},
      {"-$10", -16}, {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", 99}, {"$100000000", 99}, {"", 99}, {"-", 99}, {"12 ", 99}, {"1.5", 99},
      {"$", 99},    {"x12", 99},
  };
  // TextToIntDef returns the default on every failure, and TextToInt throws EConvertError on
  // exactly the same inputs. "$" and "0x" mark hex. "$FFFFFFFF" fills 32 bits and comes back as
  // -1, but "$100000000" needs 33 bits and fails. Decimal accepts exactly the int32 range. Leading
  // spaces pass but a trailing space fails.
  for (const auto& c : cases) {
    EXPECT_EQ(TextToIntDef(c.text, 99), c.want) << c.text;
    if (c.want == 99)
      EXPECT_THROW(TextToInt(c.text), EConvertError) << c.text;
    else
      EXPECT_EQ(TextToInt(c.text), c.want) << c.text;
  }
  EXPECT_EQ(TextToInt64Def("9223372036854775807", 0), INT64_MAX);
  EXPECT_EQ(TextToInt64Def("-9223372036854775808", 0), INT64_MIN);
  // One past INT64_MAX does not wrap; it returns the default.
  EXPECT_EQ(TextToInt64Def("9223372036854775808", 5), 5);
  EXPECT_EQ(IntToHexText(255, 4), "00FF");
  // The padding width is a minimum, and -1 prints as 16 hex digits, so the value is formatted as a
  // 64-bit number.
  EXPECT_EQ(IntToHexText(-1, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToText(-12), "-12");
}

TEST(FloatText, GeneralForm) {
  // General form uses at most 15 significant digits (1/3 gives fifteen 3s) and plain notation down
  // to 0.00001. Smaller values switch to an E exponent with no plus sign and no leading zeros.
  EXPECT_EQ(FloatToText(0), "0");
  EXPECT_EQ(FloatToText(1.5), "1.5");
  EXPECT_EQ(FloatToText(-250), "-250");
  EXPECT_EQ(FloatToText(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(FloatToText(0.00001), "0.00001");
  EXPECT_EQ(FloatToText(0.000001), "1E-6");
  EXPECT_EQ(FloatToText(1.5e20), "1.5E20");
  EXPECT_EQ(FloatToText(46000.25), "46000.25");

  // In a pattern, '0' forces a digit, '#' drops a trailing zero, and ',' groups thousands. The
  // double nearest 2.005 lies slightly below 2.005, yet the expected text is "2.01". -0.4 rounds
  // to "0" with no sign.
  EXPECT_EQ(FormatFloatText("00", 7), "07");
  EXPECT_EQ(FormatFloatText("0.00", 2.005), "2.01");
  EXPECT_EQ(FormatFloatText("0.##", 2.5), "2.5");
  EXPECT_EQ(FormatFloatText("#,##0", 1234567), "1,234,567");
  EXPECT_EQ(FormatFloatText("0", -0.4), "0");
}

// The C library in the C locale is the reference: the engine's numbers read
// and write as strtod and printf do there, also while the process runs under
// a locale with a decimal comma.
TEST(LocaleFreeNumbers, ReadAndWrittenAsTheCLibraryDoesInTheCLocale) {
  // The inputs cover partial numbers, overflow and underflow, inf and nan spellings, a decimal
  // comma, lone signs and points, and a mantissa too long for a double.
  const char* texts[] = {"0.001", "  -1.5e3x", "+.5", "5.", "1e400", "-1e400", "1e-400", "inf", "-Infinity",
                         "nan", "abc", "+-1", "", ".", "-", "1e", "2E+", "\t\n 7", "-0", "12.75xyz",
                         "0.00048828125", "1,5", "123456789012345678901234567890.5"};
  const double values[] = {0.001, -1.5, 1e21, 123456.789, 1e-7, 2.5, 0.1 + 0.2, -0.0, 9.2e18 + 0.5, 1e300};
  const struct {
    std::chars_format format;
    const char* printf;
    int precision;
  } forms[] = {{std::chars_format::fixed, "%.*f", 6}, {std::chars_format::fixed, "%.*f", 0},
               {std::chars_format::scientific, "%.*e", 14}, {std::chars_format::general, "%.*g", 6}};
  // The answers in the C locale first.
  std::vector<std::pair<double, size_t>> read;
  // The C library's value and the count of characters it used are recorded while the C locale is
  // still in effect.
  for (const char* text : texts) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    read.emplace_back(v, size_t(end - text));
  }
  std::vector<std::string> written;
  // The loops give four strings per value, in values-then-forms order, and the counter k in check
  // walks them in the same order.
  for (const double v : values)
    for (const auto& form : forms) {
      char buffer[400];
      std::snprintf(buffer, sizeof buffer, form.printf, form.precision, v);
      written.emplace_back(buffer);
    }
  const auto check = [&](const char* where) {
    for (size_t i = 0; i < std::size(texts); ++i) {
      double v = -1;
      const size_t used = ReadLeadingNumber(texts[i], v);
      EXPECT_EQ(used, read[i].second) << where << ": \"" << texts[i] << '"';
      // NaN never equals itself, so a NaN reference is checked with isnan.
      if (std::isnan(read[i].first))
        EXPECT_TRUE(std::isnan(v)) << where << ": " << texts[i];
      else
        EXPECT_EQ(v, read[i].first) << where << ": \"" << texts[i] << '"';
    }
    size_t k = 0;
    for (const double v : values)
      for (const auto& form : forms)
        EXPECT_EQ(PrintfNumberText(v, form.format, form.precision), written[k++]) << where << ": " << form.printf;
    EXPECT_EQ(FormatDecimalText(12345678901234.5, 6), "12345678901234.5") << where;
    EXPECT_EQ(FloatToText(-1.5e-7), "-1.5E-7") << where;
    EXPECT_EQ(FloatToText(46000.25), "46000.25") << where;
  };
  check("C");
  TDecimalCommaLocale comma;
  // The reference answers were all taken before the locale switch, so the second check shows the
  // results do not change under a decimal comma.
  if (!comma.Active()) GTEST_SKIP() << kDecimalCommaLocaleMissing;
  check(kDecimalCommaLocale);
}

TEST(DateTimeText, Patterns) {
  // 2024-02-29 13:05:09.250 as a day count from 1899-12-30.
  const double t = 45351 + (13 * 3600 + 5 * 60 + 9.25) / 86400.0;
  EXPECT_EQ(FormatDateTimeText("yyyymmdd", t), "20240229");
  EXPECT_EQ(FormatDateTimeText("hhmmss", t), "130509");
  EXPECT_EQ(FormatDateTimeText("yyyy-mm-dd hh:mm:ss.zzz", t), "2024-02-29 13:05:09.250");
  // Quoted text is copied as is, single d, m and h print without padding, and yy prints the last
  // two digits of the year.
  EXPECT_EQ(FormatDateTimeText("d/m/yy 'at' h", t), "29/2/24 at 13");
  EXPECT_EQ(FormatDateTimeText("yyyymmdd", 0), "18991230");
  const double now = NowDateTime();
  // The bounds only check that the current time is a day count in a plausible range.
  EXPECT_GT(now, 45000);
  EXPECT_LT(now, 80000);
}

TEST(Mod128, LittleEndianWords) {
  // The 16 bytes form one little-endian 128-bit number, so byte 0 = 10 gives 10 mod 3 = 1 and byte
  // 12 = 1 gives 2^96.
  uint8_t bytes[16] = {};
  bytes[0] = 10;
  EXPECT_EQ(Mod128(bytes, 3), 1u);
  // 2^96 mod 1000000007
  uint8_t high[16] = {};
  high[12] = 1;
  uint64_t r = 1;
  // The reference is computed apart from Mod128 by doubling 96 times modulo the prime.
  for (int i = 0; i < 96; ++i) r = r * 2 % 1000000007;
  EXPECT_EQ(Mod128(high, 1000000007), r);
  // Modulus 0 gives 0 instead of dividing by zero.
  EXPECT_EQ(Mod128(high, 0), 0u);
}

}  // namespace
