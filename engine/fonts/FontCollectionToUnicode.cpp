// SPDX-License-Identifier: Apache-2.0
// The light ToUnicode scanner: finds the codespace, bfrange and bfchar
// sections by keyword and reads their hexadecimal tokens, without tokenising
// the PostScript around them.
#include "fonts/FontCollection.h"

#include <algorithm>

namespace {

constexpr size_t npos = std::string_view::npos;

// A hexadecimal token as a value; -1 when it is empty, holds anything but
// hexadecimal digits or does not fit in 32 bits.
int32_t HexValue(std::string_view token) {
  if (token.empty() || token.size() > 8) return -1;
  uint32_t value = 0;
  for (char ch : token) {
    int digit;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    else return -1;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

enum class TNextToken { Token, Array, End };

// Finds the next "<...>" token of Text. An array opening before it consumes
// through the "["; a missing token empties the text.
TNextToken NextHexToken(std::string_view& text, std::string_view& token) {
  const size_t a = text.find('<');
  const size_t b = text.find('>');
  const size_t c = text.find('[');
  if (c != npos && a != npos && c < a) {
    text.remove_prefix(c + 1);
    return TNextToken::Array;
  }
  if (a == npos || b == npos || a >= b) {
    text = {};
    return TNextToken::End;
  }
  token = text.substr(a + 1, b - a - 1);
  // A line end left inside a four-digit token by a writer that put the ">"
  // on the next line.
  if (token.size() == 5 && token[4] == '\r') token = token.substr(0, 4);
  text.remove_prefix(b + 1);
  return TNextToken::Token;
}

void AddRange(TPDFCMap& ranges, int32_t low, int32_t high, TResultCodes targets) {
  ranges.push_back({static_cast<uint16_t>(low), static_cast<uint16_t>(high), std::move(targets)});
}

// The entries of one bfrange body.
void ReadRangeBody(std::string_view body, TPDFCMap& ranges) {
  for (;;) {
    int32_t digits = 0;
    const int32_t low = TPDFFontCollection::ReadHexCode(body, digits);
    const int32_t high = TPDFFontCollection::ReadHexCode(body, digits);
    TResultCodes targets = TPDFFontCollection::ReadHexTargets(body);
    if (targets.size() == 1 && targets[0] == -2) {
      // One target per code, up to the array's "]": a short array leaves the
      // last codes unmapped, a long one does not spill into the entries that
      // follow, and a huge code range cannot keep the scan going.
      const size_t close = body.find(']');
      std::string_view items = close == npos ? body : body.substr(0, close);
      body = close == npos ? std::string_view{} : body.substr(close + 1);
      for (int64_t code = low; code <= high && code <= 65535; ++code) {
        if (items.find('<') == npos) break;
        TResultCodes item = TPDFFontCollection::ReadHexTargets(items);
        if (code >= 0 && (item.empty() || (item[0] >= 0 && item[0] < 65535)))
          AddRange(ranges, static_cast<int32_t>(code), static_cast<int32_t>(code), std::move(item));
      }
    } else if (low >= 0 && high >= 0 && low <= 65535 && high <= 65535) {
      AddRange(ranges, low, high, std::move(targets));
    }
    if (low < 0 || high < 0) return;
  }
}

// The entries of one bfchar body.
void ReadCharBody(std::string_view body, TPDFCMap& ranges) {
  for (;;) {
    int32_t digits = 0;
    const int32_t code = TPDFFontCollection::ReadHexCode(body, digits);
    TResultCodes targets = TPDFFontCollection::ReadHexTargets(body);
    // An empty target (<>) maps the code to no text.
    const int32_t first = targets.empty() ? 0 : targets[0];
    if (code < 0 || first < 0) return;
    if (code <= 65535) AddRange(ranges, code, code, std::move(targets));
  }
}

size_t Find(std::string_view text, std::string_view key) { return text.find(key); }

}  // namespace

int32_t TPDFFontCollection::ReadHexCode(std::string_view& Text, int32_t& Digits) {
  std::string_view token;
  switch (NextHexToken(Text, token)) {
    case TNextToken::Array: return -2;
    case TNextToken::End: return -1;
    case TNextToken::Token: break;
  }
  Digits = static_cast<int32_t>(token.size());
  return HexValue(token);
}

TResultCodes TPDFFontCollection::ReadHexTargets(std::string_view& Text) {
  std::string_view token;
  switch (NextHexToken(Text, token)) {
    case TNextToken::Array: return {-2};
    case TNextToken::End: return {-1};
    case TNextToken::Token: break;
  }
  if (token.empty()) return {};
  if (token.size() <= 4) return {HexValue(token)};
  // No glyph stands for more text than this; a longer token is damage, and
  // the 256-entry table would repeat it for every code of a range.
  constexpr size_t kMaxTargets = 512;
  TResultCodes targets;
  targets.reserve(std::min(token.size() / 4, kMaxTargets));
  for (size_t i = 0; i + 4 <= token.size() && targets.size() < kMaxTargets; i += 4) targets.push_back(HexValue(token.substr(i, 4)));
  return targets;
}

TPDFCMap TPDFFontCollection::ReadToUnicodeRanges(std::string_view Text, bool& OneByte) {
  TPDFCMap ranges;
  OneByte = false;
  const size_t a = Find(Text, "begincodespacerange");
  const size_t b = Find(Text, "endcodespacerange");
  if (a == npos || b == npos || a >= b) return ranges;
  // The codespace body starts right after the keyword, so that a token
  // written without a blank before it is still read.
  std::string_view space = Text.substr(a + 19, b - a - 19);
  int32_t digits = 0;
  const int32_t first = ReadHexCode(space, digits);
  if (digits == 2) OneByte = true;
  const int32_t second = ReadHexCode(space, digits);
  if (first < 0 || second < 0) return ranges;

  std::string_view rest = Text.substr(b + 17);
  for (;;) {
    size_t f = Find(rest, "beginbfrange");
    size_t g = Find(rest, "beginbfchar");
    if (f == npos && g == npos) {
      f = Find(rest, "begincidrange");
      g = Find(rest, "endcidchar");
    }
    if (f != npos && (g == npos || f < g)) {
      size_t h = Find(rest, "beginbfrange");
      size_t l = Find(rest, "endbfrange");
      size_t endLength = 10;
      if (h == npos && l == npos) {
        h = Find(rest, "begincidrange");
        l = Find(rest, "endcidrange");
        endLength = 11;
      }
      // An end keyword before its begin (or none at all) ends the scan; going
      // on would find the same section again.
      if (h == npos || l == npos || l < h) return ranges;
      ReadRangeBody(rest.substr(h + 12, l - h - 12), ranges);
      rest.remove_prefix(l + endLength);
    } else if (g != npos && (f == npos || g < f)) {
      size_t h = Find(rest, "beginbfchar");
      size_t l = Find(rest, "endbfchar");
      size_t endLength = 9;
      if (h == npos && l == npos) {
        h = Find(rest, "begincidchar");
        l = Find(rest, "endcidchar");
        endLength = 10;
      }
      if (h != npos && l == npos) {
        l = Find(rest, "endcmap");
        endLength = 7;
      }
      if (h == npos || l == npos || l <= h) return ranges;
      ReadCharBody(rest.substr(h + 11, l - h - 11), ranges);
      rest.remove_prefix(l + endLength);
    } else {
      return ranges;
    }
  }
}

std::array<std::u16string, 256> TPDFFontCollection::RangesToUnicodes(const TPDFCMap& Ranges,
                                                                      const std::array<std::u16string, 256>& Texts) {
  std::array<std::u16string, 256> result = Texts;
  for (const TPDFCMapEntry& range : Ranges) {
    if (range.Low > 255) continue;
    const int32_t last = std::min<int32_t>(range.High, 255);
    for (int32_t code = range.Low; code <= last; ++code) {
      std::u16string text;
      text.reserve(range.Targets.size());
      for (int32_t t : range.Targets) text.push_back(static_cast<char16_t>(static_cast<uint32_t>(t + code - range.Low) & 0xFFFF));
      result[code] = std::move(text);
    }
  }
  return result;
}
