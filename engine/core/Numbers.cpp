// SPDX-License-Identifier: Apache-2.0
// Number parsing and formatting. Everything written into a PDF goes through
// FormatDecimalText, so its output is part of the saved file format.
#include <charconv>
#include <cmath>
#include <limits>

#include "core/CharacterClasses.h"
#include "core/Utilities.h"
#include "platform/PlatformTime.h"

namespace {

// Powers of ten up to 1e22 are exact doubles.
double PowerOfTen(int n) {
  // The table covers exponents 0 to 22, so scaling by up to 22 decimals multiplies by an exact
  // power; any other n, negative ones included, falls back to pow.
  static const double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n >= 0 && n <= 22) return kExact[n];
  return std::pow(10.0, n);
}

// Doubles in this range convert to int64 without overflow.
constexpr double kInt64Limit = 9.2e18;

// Decimal text of a whole-numbered double.
std::string WholeNumberText(double whole) {
  // Below the limit the value is cast to int64 without loss, e.g. -42.0 gives "-42"; 1e19 is too
  // big for the cast and is printed in fixed notation with no decimals instead.
  if (std::fabs(whole) < kInt64Limit) return std::to_string(static_cast<int64_t>(whole));
  return PrintfNumberText(whole, std::chars_format::fixed, 0);
}

// Drops trailing zeros after a ".", then the "." itself when nothing follows it.
void TrimFraction(std::string& s) {
  // Only text with a point is trimmed, so the zeros of "100" stay; "1.500" becomes "1.5" and
  // "2.000" becomes "2".
  if (s.find('.') == std::string::npos) return;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A negative value that rounded to zero ends up as "-0.000" and then "-0", which reads as plain
  // "0".
  if (s == "-0") s = "0";
}

// The class library's integer conversion: spaces, a sign, "$"/"0x" for hex, digits,
// nothing after; the value must fit `bits` (hex may use the full unsigned range and
// wraps, as "$FFFFFFFF" is -1).
bool ParseInteger(const std::string& text, int bits, int64_t& out) {
  // Only spaces are skipped, not tabs, and any character after the digits makes the text invalid.
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  // The sign comes before the hex prefix, so "-$10" is -16.
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  bool hex = false;
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Text with no digits after the sign or prefix ("", "-", "$", "0x") is rejected.
  if (i >= n) return false;
  // Digits of either base accumulate against the unsigned limit; a decimal result is checked
  // against the signed range afterwards.
  const uint64_t unsignedMax = bits == 64 ? ~uint64_t{0} : 0xFFFFFFFFull;
  const uint64_t signedMax = (uint64_t{1} << (bits - 1)) - 1;
  uint64_t v = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    unsigned d;
    if (IsPDFDigit(c))
      d = static_cast<unsigned>(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    const unsigned base = hex ? 16 : 10;
    // This tests overflow before the multiply: v * base + d fits exactly when v <= (unsignedMax -
    // d) / base in integer division.
    if (v > (unsignedMax - d) / base) return false;
    v = v * base + d;
  }
  // A negative decimal may be one larger in magnitude: with 32 bits "-2147483648" passes and
  // "2147483648" fails.
  if (!hex && v > signedMax + (negative ? 1 : 0)) return false;
  // A 32-bit hex value is sign-extended from its low 32 bits, so "$FFFFFFFF" (0xFFFFFFFF) becomes
  // -1 in 64 bits.
  if (hex && bits == 32) v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)));
  const int64_t s = static_cast<int64_t>(v);
  // Negating through uint64 keeps -2^63 from overflowing a signed negation.
  out = negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(s)) : s;
  if (bits == 32) out = static_cast<int32_t>(out);
  return true;
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // The shift moves day 0 to a 1 March, so each computed year runs March to February and its leap
  // day comes last.
  z += 719468;
  // An era is 400 Gregorian years of 146097 days; subtracting 146096 first makes the division
  // round down for negative days.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // yoe is the year within the era (0 to 399), with the leap days of the 4-, 100- and 400-year
  // rules taken out of the day count.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11). Trace for z = 0: era 4, doe 135080, yoe 369,
  // doy 306, mp 10, giving 1970-01-01.
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February (mp 10 and 11) belong to the next civil year, as the year was counted
  // from March.
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// This is the inverse of CivilFromDays, e.g. (1970, 1, 1) gives 0 and (1899, 12, 30) gives
// kDateTimeEpochDays.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Whether a number that a double cannot hold (the characters from first to
// last, without a sign) is too large rather than too small: its decimal
// magnitude, from the digits before the "." and the exponent, is above 0.
bool DecimalTextOverflows(const char* first, const char* last) {
  const char* p = first;
  while (p < last && *p == '0') ++p;
  int64_t magnitude = 0;
  bool integerPart = false;
  for (; p < last && IsPDFDigit(*p); ++p) {
    integerPart = true;
    // Magnitude and exponent are capped near 100000, so a very long digit string cannot overflow
    // the int64 counters and the sign of the sum stays right.
    if (magnitude < 100000) ++magnitude;
  }
  if (p < last && *p == '.') ++p;
  if (!integerPart) {
    // Zeros after the point lower the magnitude only when no integer digits came first: "0.001"
    // has magnitude -2.
    for (; p < last && *p == '0'; ++p)
      if (magnitude > -100000) --magnitude;
  }
  while (p < last && IsPDFDigit(*p)) ++p;
  if (p < last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    int64_t exponent = 0;
    for (; p < last && IsPDFDigit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    magnitude += negative ? -exponent : exponent;
  }
  // Examples: "123e400" gives 3 + 400 > 0, so too large; "1e-400" gives 1 - 400, so too small.
  return magnitude > 0;
}

// Day 0 of the class library's date-time values is 1899-12-30.
constexpr int64_t kDateTimeEpochDays = -25569;

}  // namespace

// ---------------------------------------------------------------------------------

double ParsePDFDecimal(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  // A sign is part of a PDF number: one "+" in front reads as the number itself.
  if (i < n && text[i] == '+') {
    ++i;
  } else {
    // Several minus signs read as one: "--5" is -5. "+-5" reads no digits after the "+" and gives
    // 0.
    while (i < n && text[i] == '-') {
      negative = true;
      ++i;
    }
  }
  double value = 0;
  while (i < n && IsPDFDigit(text[i])) value = value * 10 + (text[i++] - '0');
  if (i < n && text[i] == '.') {
    ++i;
    // Digits beyond 18 are below a double's precision; they are read but not added.
    int64_t fraction = 0;
    int count = 0;
    while (i < n && IsPDFDigit(text[i])) {
      // Eighteen digits stay below 10^18, within int64.
      if (count < 18) {
        fraction = fraction * 10 + (text[i] - '0');
        ++count;
      }
      ++i;
    }
    // For "0.125" the fraction is 125 with count 3, adding 125 / 1000.
    if (count > 0) value += static_cast<double>(fraction) / PowerOfTen(count);
  }
  return negative ? -value : value;
}

double PDFStrToFloat(const std::string& text) { return ParsePDFDecimal(text); }

// Only an uppercase "E" is taken as the exponent mark: "1.5E3" is 1500, while "1.5e3" is read by
// PDFStrToFloat, which stops at the "e" and gives 1.5.
double ParsePDFExponentNumber(const std::string& text) {
  const size_t e = text.find('E');
  if (e == std::string::npos) return PDFStrToFloat(text);
  const double mantissa = PDFStrToFloat(text.substr(0, e));
  // The exponent must be a whole integer text; "1E" or "1Ex" parse as exponent 0.
  int64_t exponent = TextToInt64Def(text.substr(e + 1), 0);
  // An exponent of 0, including an unreadable one, returns the mantissa unchanged.
  if (exponent == 0 || mantissa == 0) return mantissa;
  // Beyond these the result is 0 or infinite anyway; keep pow in its range.
  if (exponent > 400) exponent = 400;
  if (exponent < -400) exponent = -400;
  return mantissa * std::pow(10.0, static_cast<double>(exponent));
}

// Accepts digits, at most one point and a leading "-": "12.5" passes, "1.2.3" and "1e5" fail.
bool IsNumericText(const std::string& text) {
  const std::string t = TrimText(text);
  bool dot = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.') {
      if (dot) return false;
      dot = true;
    } else if (c == '-') {
      if (t.find('-') != 0) return false;
    } else if (!IsPDFDigit(c)) {
      return false;
    }
  }
  return true;
}

size_t ReadLeadingNumber(std::string_view text, double& value) {
  value = 0;
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // from_chars reads a "-" itself; one sign only.
  if (at >= text.size() || text[at] == '+' || text[at] == '-') return 0;
  const char* first = text.data() + at;
  double v = 0;
  // from_chars in its default general format reads fixed and exponent forms.
  const auto [stop, error] = std::from_chars(first, text.data() + text.size(), v);
  if (stop == first) return 0;
  // On out-of-range results from_chars leaves v unset, so the digits decide: "1e999" gives
  // infinity and "1e-999" gives 0.
  if (error == std::errc::result_out_of_range)
    v = DecimalTextOverflows(first, stop) ? std::numeric_limits<double>::infinity() : 0.0;
  value = negative ? -v : v;
  // The return is the offset just past the number, counted from the start of text including
  // skipped whitespace: " 12x" returns 3; 0 means nothing was read and value stays 0.
  return static_cast<size_t>(stop - text.data());
}

std::string PrintfNumberText(double value, std::chars_format format, int precision) {
  if (precision < 0) precision = 0;
  // A double has at most 309 digits before the point; the sign, point and
  // exponent take a few more.
  std::string s(static_cast<size_t>(precision) + 330, '\0');
  const auto [end, error] = std::to_chars(s.data(), s.data() + s.size(), value, format, precision);
  // A failed conversion returns an empty string.
  s.resize(error == std::errc() ? static_cast<size_t>(end - s.data()) : 0);
  return s;
}

std::string FormatDecimalText(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  // nearbyint rounds halves to even in the default rounding mode (2.5 gives "2"); adding 0.0 turns
  // -0.0 into +0.0.
  if (decimals < 1) return WholeNumberText(std::nearbyint(value) + 0.0);
  if (decimals > 340) decimals = 340;
  // Example: 1.23456 with 3 decimals scales to 1234.56 and rounds to 1235.
  const double scaled = std::nearbyint(value * PowerOfTen(decimals));
  // A value that rounds to zero at this precision is written "0", never "-0".
  if (scaled == 0) return "0";
  // The negated test also sends an infinite product, such as 1e300 scaled by 1e10, to the exact
  // route.
  if (!(std::fabs(scaled) < kInt64Limit)) {
    // Too large for the integer route: the exact decimal form, rounded.
    std::string s = PrintfNumberText(value, std::chars_format::fixed, decimals);
    TrimFraction(s);
    return s;
  }
  const int64_t n = static_cast<int64_t>(scaled);
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (digits.size() <= static_cast<size_t>(decimals))
    digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
  digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
  if (n < 0) digits.insert(0, 1, '-');
  TrimFraction(digits);
  return digits;
}

// Same as FormatDecimalText with the arguments in the other order.
std::string FormatDecimalValue(int decimals, double value) {
  return FormatDecimalText(value, decimals);
}

std::string IntToZeroPaddedText(int64_t number, int width) {
  // A negative number yields only zeros: (-5, 3) gives "000", and a width of 0 or less gives "".
  if (number < 0) return std::string(width > 0 ? static_cast<size_t>(width) : 0, '0');
  std::string s = std::to_string(number);
  // Padding never shortens: (7, 2) gives "07" and (123, 2) stays "123".
  if (width > 0 && s.size() < static_cast<size_t>(width))
    s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

int32_t TextToInt(const std::string& text) {
  int64_t v;
  // The exception message quotes the whole input text.
  if (!ParseInteger(text, 32, v)) throw EConvertError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(v);
}

int32_t TextToIntDef(const std::string& text, int32_t def) {
  int64_t v;
  return ParseInteger(text, 32, v) ? static_cast<int32_t>(v) : def;
}

int64_t TextToInt64Def(const std::string& text, int64_t def) {
  int64_t v;
  return ParseInteger(text, 64, v) ? v : def;
}

std::string IntToText(int64_t value) { return std::to_string(value); }

std::string IntToHexText(int64_t value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  // A negative value prints its 64-bit two's complement form: -1 gives sixteen "F"s.
  uint64_t v = static_cast<uint64_t>(value);
  std::string s;
  // The do-while makes 0 print as "0".
  do {
    s.insert(s.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v != 0);
  if (digits > 0 && s.size() < static_cast<size_t>(digits))
    s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  // 15 significant digits: d.dddddddddddddde+XX
  std::string s = PrintfNumberText(value, std::chars_format::scientific, 14);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const size_t ePos = s.find('e');
  const int exponent = std::atoi(s.c_str() + ePos + 1);
  // The point at index 1 is dropped: "1.23450000000000e+03" gives digits "123450000000000",
  // trimmed to "12345".
  std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  // Large and tiny values use the exponent form: 1e20 gives "1E20" and 1e-6 gives "1E-6".
  if (exponent >= 15 || exponent < -5) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    // For exponent -4, "0." is followed by three zeros, so 0.0001 gives "0.0001".
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    // For 1234.5 the exponent is 3, so four integer digits come before the point: "1234.5".
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out = digits + std::string(intDigits - digits.size(), '0');
    } else {
      out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  }
  return negative ? "-" + out : out;
}

std::string FormatFloatText(const std::string& pattern, double value) {
  // The prefix and suffix are the text before the first and after the last of "0#.,"; the body
  // between them is the number pattern.
  const size_t first = pattern.find_first_of("0#.,");
  if (first == std::string::npos) return pattern;
  const size_t last = pattern.find_last_of("0#.,");
  const std::string prefix = pattern.substr(0, first);
  const std::string suffix = pattern.substr(last + 1);
  const std::string body = pattern.substr(first, last - first + 1);
  const size_t dot = body.find('.');
  const std::string intPart = body.substr(0, dot);
  const std::string fracPart = dot == std::string::npos ? "" : body.substr(dot + 1);
  int minInt = 0, minFrac = 0, maxFrac = 0;
  bool thousands = false;
  for (char c : intPart) {
    if (c == '0') ++minInt;
    if (c == ',') thousands = true;
  }
  // Each "0" after the point is a required decimal and each "#" an optional one: "0.0#" gives
  // minFrac 1 and maxFrac 2.
  for (char c : fracPart) {
    if (c == '0') ++minFrac, ++maxFrac;
    if (c == '#') ++maxFrac;
  }
  if (!std::isfinite(value)) return prefix + FloatToText(value) + suffix;
  // Halves away from zero, on the value as written with a few guard digits.
  const double scale = PowerOfTen(maxFrac);
  double scaled = std::fabs(value) * scale;
  // The small nudge lets values stored just below a half round as written: 2.675 with "0.00"
  // becomes 268, giving "2.68".
  scaled = std::floor(scaled + 0.5 + 1e-9 * scaled);
  std::string digits = WholeNumberText(scaled);
  if (digits.size() <= static_cast<size_t>(maxFrac))
    digits.insert(0, static_cast<size_t>(maxFrac) + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(maxFrac));
  std::string frac = digits.substr(digits.size() - static_cast<size_t>(maxFrac));
  while (frac.size() > static_cast<size_t>(minFrac) && frac.back() == '0') frac.pop_back();
  // With no required integer digit a zero whole part vanishes: 0.5 with "#.00" gives ".50".
  if (whole == "0" && minInt == 0) whole.clear();
  if (whole.size() < static_cast<size_t>(minInt))
    whole.insert(0, static_cast<size_t>(minInt) - whole.size(), '0');
  if (thousands)
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), 1, ',');
  std::string out = whole;
  if (!frac.empty()) out += "." + frac;
  // A pattern such as "#" with value 0 would otherwise print nothing.
  if (out.empty()) out = "0";
  const bool zero = scaled == 0;
  // The minus is shown only when the rounded magnitude is nonzero, so -0.001 with "0.00" gives
  // "0.00".
  return prefix + (value < 0 && !zero ? "-" : "") + out + suffix;
}

TDateTimeValue NowDateTime() {
  TSystemTime t{};
  int offset = 0;
  PlatformLocalTimeNow(t, offset);
  // Days count from 1899-12-30 and the time of day is the fraction, so noon on 1970-01-01 is
  // 25569.5.
  const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - kDateTimeEpochDays;
  const double dayFraction =
      ((t.wHour * 60.0 + t.wMinute) * 60.0 + t.wSecond + t.wMilliseconds / 1000.0) / 86400.0;
  return static_cast<double>(days) + dayFraction;
}

std::string FormatDateTimeText(const std::string& pattern, TDateTimeValue value) {
  // Non-finite values and those beyond 3e6 are formatted as 0, which is 1899-12-30 00:00.
  if (!std::isfinite(value) || std::fabs(value) > 3e6) value = 0;
  // Times before day 0 count their fraction forwards too (-1.25 is 1899-12-29 06:00).
  const double dayPart = std::trunc(value);
  int64_t ms = static_cast<int64_t>(std::llround(std::fabs(value - dayPart) * 86400000.0));
  int64_t days = static_cast<int64_t>(dayPart);
  // Rounding to milliseconds can reach a full day: a fraction of 0.9999999999 becomes 00:00 of the
  // next day, or of the previous day for negative values.
  if (ms >= 86400000) {
    ms -= 86400000;
    days += value < 0 ? -1 : 1;
  }
  int y, m, d;
  CivilFromDays(days + kDateTimeEpochDays, y, m, d);
  const int hour = static_cast<int>(ms / 3600000), minute = static_cast<int>(ms / 60000 % 60);
  const int second = static_cast<int>(ms / 1000 % 60), milli = static_cast<int>(ms % 1000);
  std::string out;
  bool afterHour = false;
  const auto put = [&](int64_t v, int width) { out += IntToZeroPaddedText(v, width); };
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    const char lc = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // The run takes the same letter in either case, so "yyYY" is one run of four.
    size_t run = 1;
    while (i + run < pattern.size() &&
           (pattern[i + run] == c || pattern[i + run] == (lc == c ? c - 32 : lc)))
      ++run;
    // Quoted text is copied without its quotes; an unclosed quote copies the rest of the pattern.
    if (c == '"' || c == '\'') {
      const size_t end = pattern.find(c, i + 1);
      out += pattern.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? pattern.size() : end + 1;
      continue;
    }
    switch (lc) {
      case 'y':
        // One to three "y" give two digits, four or more give all four.
        if (run >= 4) put(y, 4); else put(y % 100, 2);
        break;
      case 'm':
        // An "m" right after an hour (with only ":", spaces or "m" between) means minutes, so
        // "hh:mm" shows minutes and "dd/mm" shows the month.
        if (afterHour) put(minute, run >= 2 ? 2 : 1);
        else put(m, run >= 2 ? 2 : 1);
        break;
      case 'd': put(d, run >= 2 ? 2 : 1); break;
      case 'h': put(hour, run >= 2 ? 2 : 1); break;
      case 'n': put(minute, run >= 2 ? 2 : 1); break;
      case 's': put(second, run >= 2 ? 2 : 1); break;
      case 'z': put(milli, run >= 3 ? 3 : 1); break;
      // Any other character is copied as it stands, the whole run at once.
      default: out.append(pattern, i, run); break;
    }
    if (lc == 'h') afterHour = true;
    else if (lc != ':' && lc != ' ' && lc != 'm') afterHour = false;
    i += run;
  }
  return out;
}

// The 16 bytes form one 128-bit number with the last 4-byte word most significant and each word
// little-endian; a divisor of 0 returns 0.
uint32_t Mod128(const uint8_t bytes[16], uint32_t divisor) {
  if (divisor == 0) return 0;
  uint64_t remainder = 0;
  for (int w = 3; w >= 0; --w) {
    const uint64_t word = uint64_t{bytes[w * 4]} | uint64_t{bytes[w * 4 + 1]} << 8 |
                          uint64_t{bytes[w * 4 + 2]} << 16 | uint64_t{bytes[w * 4 + 3]} << 24;
    // remainder is below the divisor, so shifting it by 32 still fits 64 bits; bytes[0] = 5 with
    // the rest 0 and divisor 3 gives 2.
    remainder = ((remainder << 32) | word) % divisor;
  }
  return static_cast<uint32_t>(remainder);
}
