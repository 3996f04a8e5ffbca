// SPDX-License-Identifier: Apache-2.0
// The lines become one stream of folded characters, each knowing the
// character of the page it came from (a character folded to several gives
// several, all from it); a unit that a reader may or may not see (the hyphen
// of a word broken at a line's end, the break between two lines of unspaced
// script, an accent when accents do not count) can be matched or passed over.
#include "text/TextSearch.h"

#include <algorithm>

#include "platform/PlatformText.h"
#include "resources/UnicodeFolding.h"
#include "text/TextFunnel.h"

namespace {

constexpr int32_t kNoSource = -1;

struct TUnit {
  char32_t Folded;
  uint8_t Classes;         // of the folded character (UnicodeFolding.h)
  bool Optional;           // may be passed over
  int32_t Line, Position;  // where it came from; kNoSource for a line break
};

// The character at text[pos], pos moved past it; a lone surrogate stands for
// itself.
char32_t CodeAt(const std::u16string& text, size_t& pos) {
  const size_t at = pos;
  const int32_t c = DecodeUtf16Char(text, pos);
  return c < 0 ? char32_t(text[at]) : char32_t(c);
}

char32_t CodeAt(const std::u16string& text, int32_t pos) {
  size_t at = size_t(pos);
  return CodeAt(text, at);
}

uint8_t ClassesOf(char32_t c) {
  if (c < 0x80) {
    if (c >= u'0' && c <= u'9') return kCharDigit;
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z' ? kCharLetter : 0;
  }
  return FoldCharacter(c).Classes;
}

// Calls emit with each character c is compared as: white space as one
// space, typographic quotes and hyphens as the plain ones, the soft hyphen
// as itself (the callers decide where it counts), everything else as the
// folding table has it.
template <class F>
void ForEachFolded(char32_t c, F&& emit) {
  if (c <= 0xFFFF && IsTextSpace(char16_t(c))) {
    emit(u' ');
    return;
  }
  if (c < 0x80) {
    emit(c >= u'A' && c <= u'Z' ? c + 32 : c);
    return;
  }
  switch (c) {
    case 0x2018: case 0x2019: case 0x201B: case 0x2032: emit(u'\''); return;
    case 0x201C: case 0x201D: case 0x201F: case 0x2033: emit(u'"'); return;
    case 0x2010: case 0x2011: emit(u'-'); return;
    case 0x00AD: emit(c); return;
    default: break;
  }
  const TCharFolding f = FoldCharacter(c);
  if (!f.Text) {
    emit(c);
    return;
  }
  for (uint8_t i = 0; i < f.Length; ++i) emit(f.Text[i]);
}

bool IsHyphen(char32_t c) { return c == u'-' || c == 0x2010 || c == 0x00AD; }

// Ideographs and kana of every plane: the text funnel's test, which knows
// the basic plane, and the ideographs and kana beyond it.
bool IsUnspaced(char32_t c) {
  if (c <= 0xFFFF) return IsUnspacedScript(char16_t(c));
  return (c >= 0x1B000 && c <= 0x1B2FF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Letters, digits and marks of any script and plane; punctuation, symbols
// and space are not.
bool IsWordUnit(const TUnit& unit) {
  return (unit.Classes & (kCharLetter | kCharDigit | kCharMark)) != 0 && !IsUnspaced(unit.Folded);
}

// Marks on one letter compare in one order (of their code points), whichever
// order the page or the search writes them in: a shadda before or after a
// fatha is the same mark pair. code gives the character of an element.
template <class C, class Code>
void OrderMarks(C& text, size_t from, Code code) {
  auto isMark = [&](size_t k) { return (ClassesOf(code(text[k])) & kCharMark) != 0; };
  for (size_t i = from; i < text.size();) {
    if (!isMark(i)) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && isMark(end)) ++end;
    if (end - i > 1)
      std::stable_sort(text.begin() + std::ptrdiff_t(i), text.begin() + std::ptrdiff_t(end),
                       [&](const auto& a, const auto& b) { return code(a) < code(b); });
    i = end;
  }
}

std::vector<TUnit> BuildStream(const std::vector<TPDFTextLine>& lines, bool matchAccents) {
  std::vector<TUnit> units;
  size_t total = 0;
  for (const TPDFTextLine& line : lines) total += line.Text.size() + 1;
  units.reserve(total);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& text = lines[i].Text;
    // The line's own units, spaces collapsed; a soft hyphen inside a line
    // shows nothing.
    const size_t lineStart = units.size();
    for (size_t k = 0; k < text.size();) {
      const int32_t at = int32_t(k);
      const char32_t c = CodeAt(text, k);
      if (c == 0x00AD && k < text.size()) continue;
      ForEachFolded(c, [&](char32_t f) {
        if (f == u' ' && (units.size() == lineStart || units.back().Folded == u' ')) return;
        const uint8_t classes = ClassesOf(f);
        units.push_back({f, classes, !matchAccents && (classes & kCharAccent) != 0, int32_t(i), at});
      });
    }
    while (units.size() > lineStart && units.back().Folded == u' ') units.pop_back();
    OrderMarks(units, lineStart, [](const TUnit& unit) { return unit.Folded; });
    // A space between two characters of the scripts written without spaces
    // is the text layer's (justification, a gap between glyphs drawn apart),
    // not the writer's: a search need not have it.
    for (size_t k = lineStart + 1; k + 1 < units.size(); ++k)
      if (units[k].Folded == u' ' && IsUnspaced(units[k - 1].Folded) && IsUnspaced(units[k + 1].Folded))
        units[k].Optional = true;
    if (units.size() == lineStart || i + 1 >= lines.size()) continue;
    // The break to the next line.
    const std::u16string& next = lines[i + 1].Text;
    const size_t first = std::find_if_not(next.begin(), next.end(), IsTextSpace) - next.begin();
    if (first == next.size()) continue;
    size_t nextAt = first;
    const char32_t nextChar = CodeAt(next, nextAt);
    const char32_t lastChar = CodeAt(text, units.back().Position);
    auto letter = [](uint8_t classes) { return (classes & (kCharLetter | kCharMark)) != 0; };
    const bool broken = IsHyphen(lastChar) && units.size() >= lineStart + 2 &&
                        letter(units[units.size() - 2].Classes) && letter(ClassesOf(nextChar));
    if (broken) {
      units.back().Optional = true;
      units.back().Folded = u'-';
    } else if (IsUnspaced(lastChar) || IsUnspaced(nextChar)) {
      units.push_back({u' ', 0, true, kNoSource, kNoSource});
    } else {
      units.push_back({u' ', 0, false, kNoSource, kNoSource});
    }
  }
  return units;
}

// Matches query[q..] from units[u]; end is one past the last unit taken.
// A unit that may be passed over is tried both ways, never as the first
// unless it is an accent;
// steps bounds the tries, so that no text and query can make it run long.
bool MatchFrom(const std::vector<TUnit>& units, const std::u32string& query, size_t q, size_t u, size_t& end,
               int32_t& steps) {
  while (q < query.size()) {
    if (u >= units.size() || --steps < 0) return false;
    const TUnit& unit = units[u];
    if (unit.Optional) {
      // Only an accent may begin a match (a search for the accent alone).
      if (q == 0 && !(unit.Classes & kCharAccent)) return false;
      if (unit.Folded == query[q] && MatchFrom(units, query, q + 1, u + 1, end, steps)) return true;
      if (q == 0) return false;
      ++u;
      continue;
    }
    if (unit.Folded != query[q]) return false;
    ++q;
    ++u;
  }
  end = u;
  return true;
}

bool WordEdge(const std::vector<TUnit>& units, size_t before, size_t after) {
  const bool left = before == 0 || !IsWordUnit(units[before - 1]) || !IsWordUnit(units[before]);
  const bool right = after >= units.size() || !IsWordUnit(units[after]) || !IsWordUnit(units[after - 1]);
  return left && right;
}

}  // namespace

std::u32string PrepareSearchText(const std::u16string& what) {
  std::u32string out;
  for (size_t k = 0; k < what.size() && out.size() < kMaxSearchLength;) {
    const char32_t c = CodeAt(what, k);
    if (c == 0x00AD) continue;
    ForEachFolded(c, [&](char32_t f) {
      if (out.size() >= kMaxSearchLength || (f == u' ' && (out.empty() || out.back() == u' '))) return;
      out.push_back(f);
    });
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  OrderMarks(out, 0, [](char32_t c) { return c; });
  // Spaces typed between ideographs or kana are not needed on the page.
  for (size_t k = 1; k + 1 < out.size(); ++k)
    if (out[k] == u' ' && IsUnspaced(out[k - 1]) && IsUnspaced(out[k + 1])) out.erase(k, 1);
  return out;
}

std::vector<TPDFTextHit> FindInLines(const std::vector<TPDFTextLine>& lines, const std::u32string& prepared,
                                     const TPDFFindOptions& options) {
  std::vector<TPDFTextHit> hits;
  if (prepared.empty()) return hits;
  const std::vector<TUnit> units = BuildStream(lines, options.MatchAccents);
  for (size_t u = 0; u < units.size();) {
    size_t end = 0;
    int32_t steps = int32_t(prepared.size()) * 8 + 64;
    if (units[u].Folded != prepared[0] || units[u].Line == kNoSource ||
        !MatchFrom(units, prepared, 0, u, end, steps)) {
      ++u;
      continue;
    }
    // The accents of the last letter belong to the match: taken with it when
    // they do not count, and a match that would leave them behind is none
    // when they do ("cafe" is not in "café").
    const auto accent = [&](size_t k) { return k < units.size() && (units[k].Classes & kCharAccent) != 0; };
    if (!options.MatchAccents) {
      while (accent(end)) ++end;
    } else if (accent(end)) {
      ++u;
      continue;
    }
    if (options.WholeWords && !WordEdge(units, u, end)) {
      ++u;
      continue;
    }
    TPDFTextHit hit;
    int32_t line = kNoSource;
    for (size_t k = u; k < end; ++k) {
      const TUnit& unit = units[k];
      if (unit.Line == kNoSource) continue;
      const TPDFTextBox& box = lines[size_t(unit.Line)].Boxes[size_t(unit.Position)];
      if (unit.Line != line) {
        hit.Boxes.push_back(box);
        line = unit.Line;
      } else {
        hit.Boxes.back() = UniteBoxes(hit.Boxes.back(), box);
      }
    }
    hits.push_back(std::move(hit));
    u = end;
  }
  return hits;
}
