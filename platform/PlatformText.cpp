// SPDX-License-Identifier: Apache-2.0
#include "platform/PlatformText.h"

#include <locale.h>
#include <wctype.h>

namespace {

// C.UTF-8 carries the full Unicode case tables and ships with every Debian system
// (libc-bin); the user's own locale must not change how the engine sorts names.
locale_t UnicodeLocale() {
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

// Scripts without case (Hebrew, Arabic, Thai, the CJK ideographs, kana, Yi,
// Hangul): their characters are their own upper and lower case in every
// Unicode version. Names made of them, such as the installed CJK fonts'
// names, are then compared without loading the Unicode locale, which costs a
// short run about a millisecond.
bool IsCaseless(int32_t ch) {
  static constexpr int32_t kRanges[][2] = {
      {0x0590, 0x06FF}, {0x0E00, 0x0E7F}, {0x2E80, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFF61, 0xFF9F}, {0x20000, 0x3FFFF}};
  for (const auto& range : kRanges)
    if (ch >= range[0] && ch <= range[1]) return true;
  return false;
}

bool IsScalar(int32_t ch) {
  return ch >= 0 && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
}

int32_t FoldChar(int32_t ch) {
  if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
  if (ch > 0x10FFFF || IsCaseless(ch)) return ch;
  const locale_t loc = UnicodeLocale();
  if (loc == static_cast<locale_t>(0)) return ch;
  return static_cast<int32_t>(towlower_l(static_cast<wint_t>(ch), loc));
}

bool IsUpper(int32_t ch) {
  if (ch < 0x80) return ch >= 'A' && ch <= 'Z';
  if (ch > 0x10FFFF || IsCaseless(ch)) return false;
  const locale_t loc = UnicodeLocale();
  return loc != static_cast<locale_t>(0) && iswupper_l(static_cast<wint_t>(ch), loc);
}

// One character for collation: a UTF-8 character, or a stray byte that sorts as
// itself (above every scalar value, so that it cannot equal a real character).
int32_t NextCollationChar(const std::string& s, size_t& pos) {
  const unsigned char b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  size_t p = pos;
  const int32_t ch = DecodeUtf8Char(s, p);
  if (ch < 0) {
    ++pos;
    return 0x110000 + b;
  }
  pos = p;
  return ch;
}

int Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

int32_t DecodeUtf8Char(const std::string& text, size_t& pos) {
  const size_t n = text.size();
  if (pos >= n) return -1;
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = at(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  int32_t ch;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    ch = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    ch = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    ch = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return -1;
  }
  size_t p = pos + 1;
  for (int i = 0; i < extra; ++i, ++p) {
    if (p >= n) {
      pos = p;
      return -1;
    }
    const unsigned char b = at(p);
    const unsigned char min = i == 0 ? lo : 0x80, max = i == 0 ? hi : 0xBF;
    if (b < min || b > max) {
      // The byte that broke the sequence starts the next character.
      pos = p;
      return -1;
    }
    ch = (ch << 6) | (b & 0x3F);
  }
  pos = p;
  return ch;
}

void AppendUtf8Char(std::string& out, int32_t ch) {
  if (!IsScalar(ch)) ch = 0xFFFD;
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

void AppendUtf16Char(std::u16string& out, int32_t ch) {
  if (!IsScalar(ch)) ch = 0xFFFD;
  if (ch < 0x10000) {
    out.push_back(static_cast<char16_t>(ch));
  } else {
    ch -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (ch >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (ch & 0x3FF)));
  }
}

int32_t DecodeUtf16Char(const std::u16string& text, size_t& pos) {
  if (pos >= text.size()) return -1;
  const char16_t u = text[pos++];
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
    const char16_t l = text[pos++];
    return 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
  }
  return -1;
}

std::u16string AnsiToWide(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) AppendUtf16Char(out, DecodeUtf8Char(text, pos));
  return out;
}

std::string WideToAnsi(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) AppendUtf8Char(out, DecodeUtf16Char(text, pos));
  return out;
}

std::u16string WithLineEnds(const std::u16string& text, bool crlf) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c != u'\r' && c != u'\n') {
      out.push_back(c);
      continue;
    }
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    if (crlf) out.push_back(u'\r');
    out.push_back(u'\n');
  }
  return out;
}

char16_t WideCharToUpper(char16_t ch) {
  if (ch < 0x80) return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
  if ((ch >= 0xD800 && ch <= 0xDFFF) || IsCaseless(ch)) return ch;
  const locale_t loc = UnicodeLocale();
  if (loc == static_cast<locale_t>(0)) return ch;
  const wint_t up = towupper_l(ch, loc);
  return up <= 0xFFFF ? static_cast<char16_t>(up) : ch;
}

char16_t WideCharToLower(char16_t ch) {
  if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
  if ((ch >= 0xD800 && ch <= 0xDFFF) || IsCaseless(ch)) return ch;
  const locale_t loc = UnicodeLocale();
  if (loc == static_cast<locale_t>(0)) return ch;
  const wint_t low = towlower_l(ch, loc);
  return low <= 0xFFFF ? static_cast<char16_t>(low) : ch;
}

int PlatformCompareText(const std::string& a, const std::string& b, bool ignoreCase) {
  size_t i = 0, j = 0;
  int caseOrder = 0;  // first difference in case only: -1 when a has the lower case
  while (i < a.size() && j < b.size()) {
    const int32_t ca = NextCollationChar(a, i);
    const int32_t cb = NextCollationChar(b, j);
    if (ca == cb) continue;
    const int32_t fa = FoldChar(ca), fb = FoldChar(cb);
    if (fa != fb) return Sign(static_cast<int64_t>(fa) - fb);
    if (caseOrder == 0) {
      const bool ua = IsUpper(ca), ub = IsUpper(cb);
      caseOrder = ua == ub ? Sign(static_cast<int64_t>(ca) - cb) : (ua ? 1 : -1);
    }
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  if (ignoreCase) return 0;
  return caseOrder;
}
