// SPDX-License-Identifier: Apache-2.0
#include "core/TextConversion.h"

#include "core/Encoding.h"
#include "core/Utilities.h"
#include "platform/PlatformText.h"

namespace {

constexpr int32_t kReplacement = 0xFFFD;
constexpr int32_t kMark = 0xFEFF;
constexpr int32_t kIllFormed = -1;

char16_t Swap(char16_t u) { return static_cast<char16_t>((u >> 8) | (u << 8)); }

bool IsBigEndian(int form) { return form == utf16BE || form == ucs2BE; }
bool IsUcs2(int form) { return form == ucs2LE || form == ucs2BE; }
bool IsForm(int form) { return form >= utf16LE && form <= ucs2BE; }

bool IsValid(int32_t ch, int form) {
  const int32_t max = IsUcs2(form) ? 0xFFFF : 0x10FFFF;
  if (ch < 0 || ch > max) return false;
  if (ch >= 0xD800 && ch <= 0xDFFF) return false;
  if ((ch & 0xFFFE) == 0xFFFE) return false;
  if (ch >= 0xFDD0 && ch <= 0xFDEF) return false;
  return ch != kReplacement;
}

// Output side of the converters: UTF-16 in a form, or UTF-8.
struct Utf16Sink {
  std::u16string& out;
  int form;
  void Unit(char16_t u) { out.push_back(IsBigEndian(form) ? Swap(u) : u); }
  // Any value as read: a pair above U+FFFF, a lone surrogate as its unit.
  void Put(int32_t ch) {
    if (ch >= 0x10000) {
      ch -= 0x10000;
      Unit(static_cast<char16_t>(0xD800 + (ch >> 10)));
      Unit(static_cast<char16_t>(0xDC00 + (ch & 0x3FF)));
    } else {
      Unit(static_cast<char16_t>(ch));
    }
  }
  size_t Size() const { return out.size(); }
  void Cut(size_t n) { out.resize(n); }
};

struct Utf8Sink {
  std::string& out;
  // Any value as read; a lone surrogate gets the three-byte form of its value.
  void Put(int32_t ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) {
      out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
      out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
      AppendUtf8Char(out, ch);
    }
  }
  size_t Size() const { return out.size(); }
  void Cut(size_t n) { out.resize(n); }
};

// The loop all three converters share. next(value, illFormed) reads one character
// and returns false at the end; a character that cannot be decoded at all comes as
// kIllFormed, a decodable one as its value (valid or not).
template <typename Sink, typename Next>
bool Convert(Sink& sink, Next next, int targetForm, int errorMode, int bomMode) {
  const size_t markEnd = bomMode == bomWrite ? (sink.Put(kMark), sink.Size()) : 0;
  bool first = true;
  int32_t ch;
  while (next(ch)) {
    const bool wasFirst = first;
    first = false;
    if (wasFirst && ch == kMark && (bomMode == bomDrop || bomMode == bomWrite)) continue;
    if (IsValid(ch, targetForm)) {
      sink.Put(ch);
      continue;
    }
    switch (errorMode) {
      case errStopEmpty:
        sink.Cut(markEnd);
        return false;
      case errStop:
        return false;
      case errDrop:
        break;
      case errReplace:
        sink.Put(kReplacement);
        break;
      default:
        sink.Put(ch == kIllFormed ? kReplacement : ch);
        break;
    }
  }
  return true;
}

// Reads characters of a UTF-16 form: pairs combined in the UTF-16 forms, a lone
// surrogate (or any surrogate in UCS-2) given as its unit value.
struct Utf16Source {
  const std::u16string& text;
  int form;
  size_t pos = 0;
  char16_t At(size_t i) const { return IsBigEndian(form) ? Swap(text[i]) : text[i]; }
  bool operator()(int32_t& ch) {
    if (pos >= text.size()) return false;
    const char16_t u = At(pos++);
    ch = u;
    if (!IsUcs2(form) && u >= 0xD800 && u <= 0xDBFF && pos < text.size()) {
      const char16_t l = At(pos);
      if (l >= 0xDC00 && l <= 0xDFFF) {
        ++pos;
        ch = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
      }
    }
    return true;
  }
};

}  // namespace

bool UTF8ToUTF16(const std::string& bytes, std::u16string& out, bool abort, int errorMode,
                 int bomMode, int targetForm) {
  out.clear();
  if (abort || !IsForm(targetForm)) return false;
  out.reserve(bytes.size() + bytes.size() / 10 + 40);
  Utf16Sink sink{out, targetForm};
  size_t pos = 0;
  const auto next = [&](int32_t& ch) {
    if (pos >= bytes.size()) return false;
    ch = DecodeUtf8Char(bytes, pos);
    return true;
  };
  return Convert(sink, next, targetForm, errorMode, bomMode);
}

bool UTF16ToUTF16(const std::u16string& wide, std::u16string& out, int sourceForm, int errorMode,
                  int bomMode, int targetForm) {
  out.clear();
  if (!IsForm(sourceForm) || !IsForm(targetForm)) return false;
  out.reserve(wide.size() + wide.size() / 10 + 40);
  Utf16Sink sink{out, targetForm};
  Utf16Source source{wide, sourceForm};
  return Convert(sink, source, targetForm, errorMode, bomMode);
}

bool UTF16ToUTF8(const std::u16string& wide, std::string& out, int sourceForm, int errorMode,
                 int bomMode, bool abort) {
  out.clear();
  if (abort || !IsForm(sourceForm)) return false;
  out.reserve(wide.size() + wide.size() / 10 + 40);
  Utf8Sink sink{out};
  Utf16Source source{wide, sourceForm};
  // Characters of the UCS-2 forms stay below U+10000 anyway; UTF-8 itself has the
  // full range.
  return Convert(sink, source, utf16LE, errorMode, bomMode);
}

std::u16string UTF8ToWide(const std::string& bytes) {
  std::u16string out;
  UTF8ToUTF16(bytes, out, false, errReplace, bomDrop, utf16LE);
  return out;
}

std::string WideToUTF8(const std::u16string& wide) {
  std::string out;
  UTF16ToUTF8(UnpackTaggedWideText(wide), out, utf16LE, errReplace, bomDrop, false);
  return out;
}

std::u16string PDFTextToWide(const std::string& bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  std::u16string out;
  if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    // Units as they lie in memory (low byte first); the big-endian form swaps them.
    std::u16string units;
    units.reserve(bytes.size() / 2 + 1);
    for (size_t i = 0; i < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(byte(i) | (i + 1 < bytes.size() ? byte(i + 1) << 8 : 0)));
    UTF16ToUTF16(units, out, utf16BE, errReplace, bomDrop, utf16LE);
    return out;
  }
  if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    out.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(byte(i) | byte(i + 1) << 8));
    return out;
  }
  const auto& table = PDFDocEncodingToUnicode();
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) out.push_back(static_cast<char16_t>(table[byte(i)]));
  return out;
}

int UnicodeToPDFDoc(char16_t ch) {
  const auto& table = PDFDocEncodingToUnicode();
  if (table[ch & 0xFF] == ch) return ch & 0xFF;
  for (int i = 0; i < 256; ++i)
    if (table[i] == ch) return i;
  return -1;
}

std::string WideToPDFText(const std::u16string& wide, bool forceUTF16) {
  const std::u16string text = UnpackTaggedWideText(wide);
  if (text.empty()) return {};
  if (!forceUTF16) {
    std::string codes;
    codes.reserve(text.size());
    for (char16_t c : text) {
      const int code = UnicodeToPDFDoc(c);
      if (code < 0) break;
      codes.push_back(static_cast<char>(code));
    }
    // Bytes that begin FE FF or FF FE would read back as UTF-16 ("\u00FE\u00FF..."
    // would come back as other text); such texts take the UTF-16 form.
    const bool looksMarked = codes.size() >= 2 &&
                             ((codes[0] == '\xFE' && codes[1] == '\xFF') ||
                              (codes[0] == '\xFF' && codes[1] == '\xFE'));
    if (codes.size() == text.size() && !looksMarked) return codes;
  }
  std::u16string units;
  UTF16ToUTF16(text, units, utf16LE, errReplace, bomWrite, utf16BE);
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

std::u16string AsciiToWide(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    out.push_back(b <= 126 ? static_cast<char16_t>(b) : u'\uFFFD');
  }
  return out;
}
