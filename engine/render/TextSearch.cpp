// The lines become one stream of folded units, each knowing the character it
// came from; a unit that a reader may or may not see (the hyphen of a word
// broken at a line's end, the break between two lines of unspaced script)
// can be matched or passed over.
#include "render/TextSearch.h"

#include <algorithm>

#include "platform/PlatformText.h"
#include "render/TextFunnel.h"

namespace {

constexpr int32_t kNoSource = -1;

struct TUnit {
  char16_t Folded;
  bool Optional;           // may be passed over
  int32_t Line, Position;  // where it came from; kNoSource for a line break
};

char16_t Fold(char16_t c) {
  switch (c) {
    case 0x2018: case 0x2019: case 0x201B: case 0x2032: return u'\'';
    case 0x201C: case 0x201D: case 0x201F: case 0x2033: return u'"';
    case 0x2010: case 0x2011: return u'-';
    default: break;
  }
  if (IsTextSpace(c)) return u' ';
  return WideCharToLower(c);
}

bool IsHyphen(char16_t c) { return c == u'-' || c == 0x2010 || c == 0x00AD; }

// Letters and digits of any script; punctuation, symbols and space are not.
bool IsWordUnit(char16_t c) {
  if (c < 0x80) return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  if (IsTextSpace(c)) return false;
  if (c <= 0xBF || c == 0xD7 || c == 0xF7) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20))
    return false;
  return true;
}

bool IsLetter(char16_t c) { return IsWordUnit(c) && !(c >= u'0' && c <= u'9'); }

std::vector<TUnit> BuildStream(const std::vector<TPDFTextLine>& lines) {
  std::vector<TUnit> units;
  size_t total = 0;
  for (const TPDFTextLine& line : lines) total += line.Text.size() + 1;
  units.reserve(total);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& text = lines[i].Text;
    // The line's own units, spaces collapsed; a soft hyphen inside a line
    // shows nothing.
    const size_t lineStart = units.size();
    for (size_t k = 0; k < text.size(); ++k) {
      const char16_t c = Fold(text[k]);
      if (text[k] == 0x00AD && k + 1 < text.size()) continue;
      if (c == u' ' && (units.size() == lineStart || units.back().Folded == u' ')) continue;
      units.push_back({c, false, int32_t(i), int32_t(k)});
    }
    while (units.size() > lineStart && units.back().Folded == u' ') units.pop_back();
    if (units.size() == lineStart || i + 1 >= lines.size()) continue;
    // The break to the next line.
    const std::u16string& next = lines[i + 1].Text;
    const size_t first = std::find_if_not(next.begin(), next.end(), IsTextSpace) - next.begin();
    if (first == next.size()) continue;
    const TUnit& last = units.back();
    const char16_t lastChar = text[size_t(last.Position)];
    const bool broken = IsHyphen(lastChar) && units.size() >= lineStart + 2 &&
                        IsLetter(text[size_t(units[units.size() - 2].Position)]) && IsLetter(next[first]);
    if (broken) {
      units.back().Optional = true;
      units.back().Folded = u'-';
    } else if (IsUnspacedScript(lastChar) || IsUnspacedScript(next[first])) {
      units.push_back({u' ', true, kNoSource, kNoSource});
    } else {
      units.push_back({u' ', false, kNoSource, kNoSource});
    }
  }
  return units;
}

// Matches query[q..] from units[u]; end is one past the last unit taken.
// A unit that may be passed over is tried both ways, never as the first;
// steps bounds the tries, so that no text and query can make it run long.
bool MatchFrom(const std::vector<TUnit>& units, const std::u16string& query, size_t q, size_t u, size_t& end,
               int32_t& steps) {
  while (q < query.size()) {
    if (u >= units.size() || --steps < 0) return false;
    const TUnit& unit = units[u];
    if (unit.Optional) {
      if (q == 0) return false;
      if (unit.Folded == query[q] && MatchFrom(units, query, q + 1, u + 1, end, steps)) return true;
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
  auto word = [&](size_t i) {
    return IsWordUnit(units[i].Folded) && !IsUnspacedScript(units[i].Folded);
  };
  const bool left = before == 0 || !word(before - 1) || !word(before);
  const bool right = after >= units.size() || !word(after) || !word(after - 1);
  return left && right;
}

}  // namespace

std::u16string PrepareSearchText(const std::u16string& what) {
  std::u16string out;
  for (char16_t c : what) {
    if (out.size() >= kMaxSearchLength) break;
    if (c == 0x00AD) continue;
    const char16_t f = Fold(c);
    if (f == u' ' && (out.empty() || out.back() == u' ')) continue;
    out.push_back(f);
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

std::vector<TPDFTextHit> FindInLines(const std::vector<TPDFTextLine>& lines, const std::u16string& prepared,
                                     bool wholeWords) {
  std::vector<TPDFTextHit> hits;
  if (prepared.empty()) return hits;
  const std::vector<TUnit> units = BuildStream(lines);
  for (size_t u = 0; u < units.size();) {
    size_t end = 0;
    int32_t steps = int32_t(prepared.size()) * 4 + 64;
    if (units[u].Folded != prepared[0] || units[u].Line == kNoSource ||
        !MatchFrom(units, prepared, 0, u, end, steps) || (wholeWords && !WordEdge(units, u, end))) {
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
