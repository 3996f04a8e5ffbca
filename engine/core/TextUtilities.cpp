// SPDX-License-Identifier: Apache-2.0
// Small text routines for byte strings and UTF-16 text.
#include "core/Utilities.h"
#include "platform/PlatformText.h"

namespace {

// Only the ASCII letters a to z change; every other byte, UTF-8 bytes included, is kept as it is.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::u16string WideUpper(const std::u16string& text) {
  std::u16string out = text;
  for (auto& c : out) c = WideCharToUpper(c);
  return out;
}

// Replacement over any string type; `search` and `pattern` are what is compared
// (upper-cased copies when case is ignored), `text` is what the result is cut from.
template <typename S>
S ReplaceIn(const S& text, const S& search, const S& pattern, const S& newPart, bool all) {
  // An empty pattern would match at every position, so the text comes back unchanged.
  if (pattern.empty()) return text;
  S out;
  size_t from = 0;
  // Hits found in search cut text at the same offsets, so both must have equal length; the
  // upper-casing here maps one unit to one unit. Example: text "aXa", pattern "x" ignoring case:
  // search "AXA", hit 1, result "a" + newPart + "a".
  while (from <= search.size()) {
    const size_t hit = search.find(pattern, from);
    if (hit == S::npos) break;
    out.append(text, from, hit - from);
    out += newPart;
    // The search resumes after the whole match, so matches never overlap: "aaa" with "aa" replaced
    // everywhere gives newPart + "a".
    from = hit + pattern.size();
    if (!all) break;
  }
  out.append(text, from, S::npos);
  return out;
}

}  // namespace

// The position is 1-based, so 0 means not found; an empty needle also gives 0.
int FindSubText(const std::string& needle, const std::string& haystack) {
  if (needle.empty()) return 0;
  const size_t p = haystack.find(needle);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// Every byte at or below a space counts as blank, control bytes included; text that is all blank
// gives an empty string.
std::string TrimText(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

std::u16string TrimWideSpaces(const std::u16string& text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  return text.substr(b, e - b);
}

// Start is 1-based and clamped up to 1; substr cuts count at the end, so "abc" from 2 for 5 gives
// "bc".
std::string CopyText(const std::string& text, int start, int count) {
  if (start < 1) start = 1;
  if (count <= 0 || static_cast<size_t>(start) > text.size()) return {};
  return text.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(count));
}

bool TextStartsWith(const std::string& text, const std::string& part) {
  return part.size() <= text.size() && text.compare(0, part.size(), part) == 0;
}

bool TextEndsWith(const std::string& text, const std::string& part) {
  return part.size() <= text.size() &&
         text.compare(text.size() - part.size(), part.size(), part) == 0;
}

std::string UpperCaseText(const std::string& text) {
  std::string out = text;
  for (auto& c : out) c = AsciiUpper(c);
  return out;
}

std::string ReplaceText(const std::string& text, const std::string& oldPart,
                        const std::string& newPart, int flags) {
  // The flags combine: without rfReplaceAll only the first match is replaced.
  const bool all = flags & rfReplaceAll;
  if (flags & rfIgnoreCase)
    return ReplaceIn(text, UpperCaseText(text), UpperCaseText(oldPart), newPart, all);
  return ReplaceIn(text, text, oldPart, newPart, all);
}

std::u16string ReplaceWideText(const std::u16string& text, const std::u16string& oldPart,
                               const std::u16string& newPart, int flags) {
  const bool all = flags & rfReplaceAll;
  if (flags & rfIgnoreCase)
    return ReplaceIn(text, WideUpper(text), WideUpper(oldPart), newPart, all);
  return ReplaceIn(text, text, oldPart, newPart, all);
}

int CompareTextCaseSensitive(const std::string& a, const std::string& b) {
  return PlatformCompareText(a, b, false);
}

int CompareTextIgnoreCase(const std::string& a, const std::string& b) {
  return PlatformCompareText(a, b, true);
}

int WidePos(const std::u16string& needle, const std::u16string& haystack) {
  if (needle.empty()) return 0;
  const size_t p = haystack.find(needle);
  return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

void WideInsertText(const std::u16string& text, std::u16string& target, int position) {
  // The 1-based position is clamped to the target: below 1 inserts at the front, past the end
  // appends.
  size_t at = position < 1 ? 0 : static_cast<size_t>(position) - 1;
  if (at > target.size()) at = target.size();
  target.insert(at, text);
}

std::string CopyTextUnique(const std::string& text) { return std::string(text.data(), text.size()); }

std::u16string UnpackTaggedWideText(const std::u16string& text) {
  // Tagged text marks its first two units with high bytes E7 and F8. Their low bytes hold the
  // length, text[1] giving the high byte, so units E703 F800 give 3. substr cuts the length to
  // what follows the two units.
  if (text.size() < 2 || (text[0] >> 8) != 0xE7 || (text[1] >> 8) != 0xF8) return text;
  const size_t length = static_cast<size_t>((text[1] & 0xFF) << 8 | (text[0] & 0xFF));
  return text.substr(2, length);
}
