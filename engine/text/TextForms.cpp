// SPDX-License-Identifier: Apache-2.0
// Joined and table text from the page's words. Both work on the words whose
// middle lies in the area, in the order of the page's plain text, with their
// boxes on the page as drawn (points, y upward).
//
// Joined text follows the lines as the plain text orders them (columns one
// after the other) and decides at each line's end whether a paragraph ends,
// and whether a hyphen there breaks a word or belongs to it. Other readers
// of PDF text decide the hyphen by the case of the letter after it alone, or
// join every hyphen; a page's own words are better evidence where it holds
// them.
//
// The table form cuts the words into rows by their height on the page and
// into columns by the upright lines drawn among them, or else by the gaps
// that no word of any row crosses.
#include "text/TextForms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/PlatformText.h"
#include "resources/UnicodeFolding.h"
#include "text/TextFunnel.h"
#include "text/TextReadingOrder.h"

namespace {

bool IsHyphenUnit(char16_t c) { return c == u'-' || c == 0x2010 || c == 0x00AD; }

uint8_t ClassesOf(char32_t c) {
  if (c < 0x80) {
    if (c >= u'0' && c <= u'9') return kCharDigit;
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z' ? kCharLetter : 0;
  }
  return FoldCharacter(c).Classes;
}

bool IsWordUnit(char32_t c) { return (ClassesOf(c) & (kCharLetter | kCharDigit | kCharMark)) != 0; }

// A capital letter of the Latin, Greek or Cyrillic alphabets.
bool IsCapital(char32_t c) {
  if (c >= u'A' && c <= u'Z') return true;
  if (c >= 0xC0 && c <= 0xDE) return c != 0xD7;
  if (c >= 0x100 && c <= 0x17F) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return c != 0x138 && c != 0x149 && (oddUpper ? c % 2 == 1 : c % 2 == 0);
  }
  return (c >= 0x391 && c <= 0x3AB) || (c >= 0x400 && c <= 0x42F);
}

void AppendUnit(std::u16string& out, char32_t c) {
  if (c > 0xFFFF) {
    c -= 0x10000;
    out.push_back(char16_t(0xD800 + (c >> 10)));
    out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(char16_t(c));
  }
}

// The code points of text.
std::u32string CodePoints(const std::u16string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    const size_t at = k;
    const int32_t c = DecodeUtf16Char(text, k);
    out.push_back(c < 0 ? char32_t(text[at]) : char32_t(c));
    if (k == at) ++k;
  }
  return out;
}

// The word at the heart of a token, as the page's words are compared: the
// stretch from its first letter or digit to its last, case and accents
// folded, hyphens as "-" and soft hyphens gone.
std::u16string FoldedWord(const std::u32string& token) {
  size_t first = 0, last = token.size();
  while (first < last && !IsWordUnit(token[first])) ++first;
  while (last > first && !IsWordUnit(token[last - 1])) --last;
  std::u16string key;
  for (size_t k = first; k < last; ++k) {
    const char32_t c = token[k];
    if (c == 0x00AD) continue;
    if (c == u'-' || c == 0x2010 || c == 0x2011) {
      key.push_back(u'-');
      continue;
    }
    if (c < 0x80) {
      key.push_back(char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c));
      continue;
    }
    const TCharFolding f = FoldCharacter(c);
    if (!f.Text) {
      AppendUnit(key, c);
      continue;
    }
    for (uint8_t i = 0; i < f.Length; ++i)
      if (!(ClassesOf(f.Text[i]) & kCharAccent)) AppendUnit(key, f.Text[i]);
  }
  return key;
}

bool Inside(const TPDFPageWord& word, const TPDFTextBox* area) {
  if (!area) return true;
  const double x = (word.Box.Left + word.Box.Right) / 2, y = (word.Box.Bottom + word.Box.Top) / 2;
  return x >= area->Left && x <= area->Right && y >= area->Bottom && y <= area->Top;
}

double Height(const TPDFTextBox& b) { return b.Top - b.Bottom; }

// The middle value of values (0 when there are none).
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// One line of the area: its words in reading order, their box, the height
// of its letters and whether it reads from the right.
struct TAreaLine {
  std::vector<const TPDFPageWord*> Words;
  TPDFTextBox Box;
  double LetterHeight = 0;
  bool RightToLeft = false;
};

// The words of the area, by the plain text's lines; a line the plain text
// gives in two pieces on one baseline (a gap wide enough to part blocks) is
// one.
std::vector<TAreaLine> AreaLines(const std::vector<TPDFPageWord>& words, const TPDFTextBox* area) {
  std::vector<TAreaLine> lines;
  int32_t lineIndex = -1;
  for (const TPDFPageWord& word : words) {
    if (!Inside(word, area)) continue;
    if (lines.empty() || word.Line != lineIndex) {
      const bool sameBaseline =
          !lines.empty() && [&] {
            const TPDFTextBox& b = lines.back().Box;
            const double overlap = std::min(b.Top, word.Box.Top) - std::max(b.Bottom, word.Box.Bottom);
            return overlap > 0.7 * std::min(Height(b), Height(word.Box)) && word.Box.Left >= b.Right - 1;
          }();
      if (!sameBaseline) lines.push_back({{}, word.Box, 0, false});
      lineIndex = word.Line;
    }
    TAreaLine& line = lines.back();
    line.Words.push_back(&word);
    line.Box = UniteBoxes(line.Box, word.Box);
  }
  for (TAreaLine& line : lines) {
    std::vector<double> heights;
    for (const TPDFPageWord* word : line.Words) {
      heights.push_back(Height(word->Box));
      line.RightToLeft = line.RightToLeft || HasRightToLeftText(word->Text);
    }
    line.LetterHeight = Median(heights);
  }
  return lines;
}

double Width(const TPDFPageWord& word) { return word.Box.Right - word.Box.Left; }

// A column's stretch of lines: each below the one before and beside it.
struct TColumnRun {
  size_t First = 0, End = 0;
  double Left = 0, Right = 0;
  double LinePitch = 0;  // the usual distance from one line to the next, 0 when unknown
};

std::vector<TColumnRun> ColumnRuns(const std::vector<TAreaLine>& lines) {
  std::vector<TColumnRun> runs;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TPDFTextBox& b = lines[i].Box;
    bool continues = false;
    if (i > 0) {
      const TPDFTextBox& a = lines[i - 1].Box;
      const double h = std::max(lines[i].LetterHeight, lines[i - 1].LetterHeight);
      continues = b.Top < a.Bottom + 0.5 * h && b.Left < a.Right && b.Right > a.Left;
    }
    if (!continues) runs.push_back({i, i, b.Left, b.Right, 0});
    TColumnRun& run = runs.back();
    run.End = i + 1;
    run.Left = std::min(run.Left, b.Left);
    run.Right = std::max(run.Right, b.Right);
  }
  for (TColumnRun& run : runs) {
    std::vector<double> pitches;
    for (size_t i = run.First + 1; i < run.End; ++i) pitches.push_back(lines[i - 1].Box.Bottom - lines[i].Box.Bottom);
    if (pitches.size() >= 2) run.LinePitch = Median(pitches);
  }
  return runs;
}

// Whether a paragraph ends between lines a and b (b after a), each with its
// column's run.
bool EndsParagraph(const TAreaLine& a, const TColumnRun& runA, const TAreaLine& b, const TColumnRun& runB) {
  const double h = std::max(a.LetterHeight, b.LetterHeight);
  if (h <= 0) return false;
  // Another size of letters: a heading, or the text after it.
  if (std::fabs(a.LetterHeight - b.LetterHeight) > 0.2 * h) return true;
  // Indented against its column (a first line).
  const double indent = b.RightToLeft ? runB.Right - b.Box.Right : b.Box.Left - runB.Left;
  if (indent > 0.6 * b.LetterHeight) return true;
  // A short line: the next line's first word would have fitted after it.
  const double room = a.RightToLeft ? a.Box.Left - runA.Left : runA.Right - a.Box.Right;
  if (!b.Words.empty() && room > Width(*b.Words.front()) + 0.3 * h) return true;
  if (&runA != &runB) return false;
  // Further apart than the column's lines are.
  const double pitch = a.Box.Bottom - b.Box.Bottom;
  const double usual = runA.LinePitch > 0 ? runA.LinePitch : 1.25 * h;
  return pitch > 1.3 * usual + 0.05 * h;
}

// Whether a word ends (last) or starts with a character of the scripts
// written without spaces.
bool IsUnspaced(const std::u16string& text, bool last) {
  return !text.empty() && IsUnspacedScript(last ? text.back() : text.front());
}

}  // namespace

std::unordered_set<std::u16string> WordsForHyphenation(const std::vector<TPDFTextLine>& lines) {
  std::unordered_set<std::u16string> words;
  for (const TPDFPageWord& word : CutWords(lines)) {
    std::u16string key = FoldedWord(CodePoints(word.Text));
    if (!key.empty()) words.insert(std::move(key));
  }
  return words;
}

std::u16string JoinHyphenatedWord(const std::u16string& head, const std::u16string& tail,
                                  const std::unordered_set<std::u16string>& pageWords) {
  const std::u32string h = CodePoints(head), t = CodePoints(tail);
  if (h.size() < 2 || t.empty() || !IsHyphenUnit(char16_t(h.back() <= 0xFFFF ? h.back() : 0)) ||
      !IsWordUnit(h[h.size() - 2]) || !IsWordUnit(t.front()))
    return {};
  const std::u16string whole = head.substr(0, head.size() - 1) + tail;
  if (h.back() == 0x00AD) return whole;
  const std::u16string start = FoldedWord(h.substr(0, h.size() - 1));
  // The tail's word ends at its first character that is no letter or digit
  // (a comma, a full stop, the hyphen of a further compound part).
  size_t end = 0;
  while (end < t.size() && IsWordUnit(t[end])) ++end;
  const std::u16string rest = FoldedWord(t.substr(0, end));
  if (pageWords.count(start + u"-" + rest)) return head + tail;
  if (pageWords.count(start + rest)) return whole;
  if (IsCapital(t.front()) || (ClassesOf(t.front()) & kCharDigit)) return head + tail;
  return whole;
}

std::u16string JoinedText(const TPDFPageLines& page, const TPDFTextBox* area) {
  const std::vector<TPDFPageWord> words = CutWords(page.Lines);
  const std::vector<TAreaLine> lines = AreaLines(words, area);
  if (lines.empty()) return {};
  const std::unordered_set<std::u16string> pageWords = WordsForHyphenation(page.Lines);
  const std::vector<TColumnRun> runs = ColumnRuns(lines);
  std::vector<size_t> runOf(lines.size());
  for (size_t r = 0; r < runs.size(); ++r)
    for (size_t i = runs[r].First; i < runs[r].End; ++i) runOf[i] = r;

  std::u16string text;
  // The word written last, which a hyphen at its end may join to the next.
  std::u16string last;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TAreaLine& line = lines[i];
    size_t first = 0;
    if (i > 0) {
      if (EndsParagraph(lines[i - 1], runs[runOf[i - 1]], line, runs[runOf[i]])) {
        text += u"\r\n\r\n";
      } else {
        const std::u16string& tail = line.Words.front()->Text;
        std::u16string joined = JoinHyphenatedWord(last, tail, pageWords);
        if (!joined.empty()) {
          text.resize(text.size() - last.size());
          text += joined;
          last = std::move(joined);
          first = 1;
        } else if (!IsUnspaced(last, true) && !IsUnspaced(tail, false)) {
          text += u' ';
        }
      }
    }
    for (size_t k = first; k < line.Words.size(); ++k) {
      if (k > 0) text += u' ';
      text += line.Words[k]->Text;
      last = line.Words[k]->Text;
    }
  }
  text += u"\r\n";
  return text;
}

namespace {

// A printed line of the table: its words left to right and the box around
// them.
struct TTableLine {
  std::vector<const TPDFPageWord*> Words;
  TPDFTextBox Box;
};

double Middle(const TPDFTextBox& b) { return (b.Top + b.Bottom) / 2; }

// The words side by side: each word joins the line it shares most of its
// height with, lines from the top of the page down.
std::vector<TTableLine> TableLines(std::vector<const TPDFPageWord*> words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const TPDFPageWord* a, const TPDFPageWord* b) { return Middle(a->Box) > Middle(b->Box); });
  std::vector<TTableLine> lines;
  for (const TPDFPageWord* word : words) {
    const double y = Middle(word->Box);
    if (lines.empty() || y < lines.back().Box.Bottom || y > lines.back().Box.Top) {
      lines.push_back({{word}, word->Box});
      continue;
    }
    lines.back().Words.push_back(word);
    lines.back().Box = UniteBoxes(lines.back().Box, word->Box);
  }
  for (TTableLine& line : lines)
    std::stable_sort(line.Words.begin(), line.Words.end(),
                     [](const TPDFPageWord* a, const TPDFPageWord* b) { return a->Box.Left < b->Box.Left; });
  return lines;
}

// Where two columns part.
struct TColumnEdge {
  double X = 0;
  // The upright rule drawn there: the heights it runs over (bottom, top).
  // Empty for an edge found in the words alone.
  std::vector<std::pair<double, double>> Rule;
};

// The upright rules drawn beside the lines, those less than 1.5 points
// apart taken as one.
std::vector<TColumnEdge> RuledEdges(const std::vector<TTableLine>& lines, const std::vector<TPDFTextBox>& drawn,
                                    double letterHeight) {
  std::vector<const TPDFTextBox*> rules;
  for (const TPDFTextBox& rule : drawn) {
    if (rule.Right - rule.Left > 0.5) continue;  // across the page
    const double x = (rule.Left + rule.Right) / 2;
    const bool beside = std::any_of(lines.begin(), lines.end(), [&](const TTableLine& line) {
      const double y = Middle(line.Box);
      return rule.Bottom <= y && rule.Top >= y && x > line.Box.Left - 2 * letterHeight &&
             x < line.Box.Right + 2 * letterHeight;
    });
    if (beside) rules.push_back(&rule);
  }
  std::sort(rules.begin(), rules.end(), [](const TPDFTextBox* a, const TPDFTextBox* b) { return a->Left < b->Left; });
  std::vector<TColumnEdge> edges;
  double sum = 0;
  size_t count = 0;
  for (size_t k = 0; k < rules.size(); ++k) {
    if (count > 0 && rules[k]->Left - rules[k - 1]->Left > 1.5) {
      edges.back().X = sum / double(count);
      sum = 0, count = 0;
    }
    if (count == 0) edges.emplace_back();
    sum += (rules[k]->Left + rules[k]->Right) / 2;
    ++count;
    edges.back().Rule.push_back({rules[k]->Bottom, rules[k]->Top});
  }
  if (count > 0) edges.back().X = sum / double(count);
  return edges;
}

// Where the page draws no upright rules: the gaps that no word of any line
// crosses, wider than a space or with the words on one side of them set
// flush against them.
std::vector<TColumnEdge> AlignedEdges(const std::vector<TTableLine>& lines, double letterHeight) {
  // A gap between columns is wider than a space (the usual gap between the
  // words of a line); the more lines leave it free, the narrower it may be
  // (cells filled almost to their edge).
  std::vector<double> spaces;
  for (const TTableLine& line : lines)
    for (size_t k = 1; k < line.Words.size(); ++k) {
      const double gap = line.Words[k]->Box.Left - line.Words[k - 1]->Box.Right;
      if (gap > 0 && gap < 0.6 * letterHeight) spaces.push_back(gap);
    }
  const double widest = std::max((lines.size() >= 3 ? 0.3 : lines.size() == 2 ? 0.5 : 1.0) * letterHeight,
                                 1.2 * Median(std::move(spaces)));
  // A line of one phrase (a title over the table, a heading over several
  // columns, a cell's text running into the empty cells beside it) says
  // nothing of the columns and may cross their gaps; it is left out where
  // other lines say it.
  const auto phrases = [&](const TTableLine& line) {
    size_t count = 1;
    for (size_t k = 1; k < line.Words.size(); ++k)
      if (line.Words[k]->Box.Left - line.Words[k - 1]->Box.Right > widest) ++count;
    return count;
  };
  const size_t parted = size_t(std::count_if(lines.begin(), lines.end(), [&](const TTableLine& line) {
    return phrases(line) > 1;
  }));
  std::vector<std::pair<double, double>> spans;
  for (const TTableLine& line : lines)
    if (parted < 2 || phrases(line) > 1)
      for (const TPDFPageWord* word : line.Words) spans.push_back({word->Box.Left, word->Box.Right});
  std::sort(spans.begin(), spans.end());
  // A narrower gap parts columns where words of different widths end on
  // it (a column set flush right: numbers) or start on it (one set flush
  // left), however close the next column's words come: a spreadsheet's
  // print leaves a space between a number and the text of the next cell.
  // Words of one width lined up on both sides are a phrase that repeats.
  const auto setFlush = [&](double x, bool ends) {
    size_t count = 0;
    double shortest = INFINITY, longest = -INFINITY;
    for (const auto& [left, right] : spans)
      if (std::fabs((ends ? right : left) - x) <= 0.5) {
        ++count;
        shortest = std::min(shortest, right - left), longest = std::max(longest, right - left);
      }
    return count >= 3 && longest - shortest > 0.5;
  };
  std::vector<TColumnEdge> edges;
  double reach = spans.empty() ? 0 : spans.front().second;
  for (size_t k = 1; k < spans.size(); ++k) {
    const double gap = spans[k].first - reach;
    if (gap > widest || (gap > 0.1 * letterHeight && (setFlush(reach, true) || setFlush(spans[k].first, false))))
      edges.push_back({(spans[k].first + reach) / 2, {}});
    reach = std::max(reach, spans[k].second);
  }
  return edges;
}

// Whether the edge parts the words of a line: a rule runs beside the line,
// or, found in the words, no word of the line crosses it (a heading over
// several columns stays in the first).
bool PartsLine(const TColumnEdge& edge, const TTableLine& line) {
  if (!edge.Rule.empty()) {
    const double y = Middle(line.Box);
    return std::any_of(edge.Rule.begin(), edge.Rule.end(),
                       [&](const auto& rule) { return rule.first <= y && rule.second >= y; });
  }
  return std::none_of(line.Words.begin(), line.Words.end(),
                      [&](const TPDFPageWord* word) { return word->Box.Left < edge.X && word->Box.Right > edge.X; });
}

// The column of each word of each line: after the last edge left of the
// word's middle that parts the line (every edge, where none does).
std::vector<std::vector<size_t>> WordColumns(const std::vector<TTableLine>& lines,
                                             const std::vector<TColumnEdge>& edges) {
  std::vector<std::vector<size_t>> columns(lines.size());
  std::vector<bool> parts(edges.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t e = 0; e < edges.size(); ++e) parts[e] = PartsLine(edges[e], lines[i]);
    // A line beside none of the rules (a title above a ruled table, a page's
    // header) has its words where they stand.
    if (std::none_of(parts.begin(), parts.end(), [](bool p) { return p; })) parts.assign(edges.size(), true);
    for (const TPDFPageWord* word : lines[i].Words) {
      const double x = (word->Box.Left + word->Box.Right) / 2;
      size_t column = 0;
      for (size_t e = 0; e < edges.size() && edges[e].X < x; ++e)
        if (parts[e]) column = e + 1;
      columns[i].push_back(column);
    }
  }
  return columns;
}

bool IsCurrencySign(char16_t c) {
  return c == u'$' || (c >= 0xA2 && c <= 0xA5) || c == 0x58F || c == 0x60B || c == 0x9F2 || c == 0x9F3 ||
         c == 0xE3F || c == 0x17DB || (c >= 0x20A0 && c <= 0x20C0) || c == 0xFDFC || c == 0xFE69 || c == 0xFF04 ||
         c == 0xFFE0 || c == 0xFFE1 || c == 0xFFE5 || c == 0xFFE6;
}

bool IsMinus(char16_t c) { return c == u'-' || c == 0x2212; }

// A word that is a currency sign, with the minus or the bracket of a
// negative amount before it ("$", "-¥", "(€").
bool IsCurrencyWord(const std::u16string& word) {
  size_t k = 0;
  while (k < word.size() && (IsMinus(word[k]) || word[k] == u'(' || word[k] == u'+')) ++k;
  if (k == word.size()) return false;
  for (; k < word.size(); ++k)
    if (!IsCurrencySign(word[k])) return false;
  return true;
}

// A word that is a unit after a number: a currency sign or a per cent, per
// mille sign, with the bracket that closes a negative amount.
bool IsUnitWord(const std::u16string& word) {
  size_t end = word.size();
  while (end > 0 && word[end - 1] == u')') --end;
  if (end == 0) return false;
  for (size_t k = 0; k < end; ++k)
    if (!IsCurrencySign(word[k]) && word[k] != u'%' && word[k] != 0x2030 && word[k] != 0x2031) return false;
  return true;
}

bool HasDigit(const std::u16string& text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Edges found in the words that part what is one column to a reader: a
// heading from the column below it (a heading set flush left over numbers
// set flush right leaves a gap between them, but no line has words on both
// sides), and a currency sign from the number it stands before, or a unit
// from the number it follows, in every line that holds one.
std::vector<TColumnEdge> JoinParts(const std::vector<TTableLine>& lines, std::vector<TColumnEdge> edges) {
  for (size_t e = 0; e < edges.size();) {
    if (!edges[e].Rule.empty()) {
      ++e;
      continue;
    }
    const std::vector<std::vector<size_t>> columns = WordColumns(lines, edges);
    size_t signs = 0, units = 0, others = 0, both = 0;
    // The lines with words on the left of the edge and on its right.
    size_t lastBefore = 0, firstBefore = SIZE_MAX, lastAfter = 0, firstAfter = SIZE_MAX;
    for (size_t i = 0; i < lines.size(); ++i) {
      // The words either side of the edge.
      std::u16string before, after;
      size_t beforeWords = 0, afterWords = 0;
      for (size_t k = 0; k < lines[i].Words.size(); ++k) {
        if (columns[i][k] == e) before = lines[i].Words[k]->Text, ++beforeWords;
        if (columns[i][k] == e + 1 && afterWords++ == 0) after = lines[i].Words[k]->Text;
      }
      if (beforeWords == 0 && afterWords == 0) continue;
      if (beforeWords > 0) firstBefore = std::min(firstBefore, i), lastBefore = i;
      if (afterWords > 0) firstAfter = std::min(firstAfter, i), lastAfter = i;
      if (beforeWords > 0 && afterWords > 0) ++both;
      if (beforeWords == 1 && IsCurrencyWord(before) && (HasDigit(after) || after == u"-" || after.empty())) ++signs;
      else if (afterWords >= 1 && IsUnitWord(after) && HasDigit(before)) ++units;
      else ++others;
    }
    const bool heading = both == 0 && firstBefore != SIZE_MAX && firstAfter != SIZE_MAX &&
                         (lastBefore < firstAfter || lastAfter < firstBefore);
    const bool amount = others == 0 && (signs > 0) != (units > 0);
    if (heading || amount) edges.erase(edges.begin() + std::ptrdiff_t(e));
    else ++e;
  }
  return edges;
}

// Whether a line drawn across the page parts lines a (above) and b.
bool RuleBetween(const TTableLine& a, const TTableLine& b, const std::vector<TPDFTextBox>& drawn) {
  const double top = Middle(a.Box), bottom = Middle(b.Box);
  const double left = std::max(a.Box.Left, b.Box.Left), right = std::min(a.Box.Right, b.Box.Right);
  for (const TPDFTextBox& line : drawn) {
    if (line.Top - line.Bottom > 0.5) continue;  // down the page
    const double y = (line.Top + line.Bottom) / 2;
    if (y < top && y > bottom && line.Left < std::max(left, right) && line.Right > std::min(left, right))
      return true;
  }
  return false;
}

// Whether line i holds the words of a single column that run on from the
// cell above: that cell's line is full (the line's first word would not have
// fitted after it, before the next column or the column's widest line) and
// the line is no further below it than the lines of a paragraph are.
bool RunsOnInColumn(const std::vector<TTableLine>& lines, const std::vector<std::vector<size_t>>& columns,
                    const std::vector<TColumnEdge>& edges, size_t i, double letterHeight) {
  const std::vector<size_t>& own = columns[i];
  const size_t column = own.front();
  if (std::any_of(own.begin(), own.end(), [&](size_t c) { return c != column; })) return false;
  if (Middle(lines[i - 1].Box) - Middle(lines[i].Box) > 1.45 * letterHeight) return false;
  double reach = -INFINITY;
  for (size_t k = 0; k < lines[i - 1].Words.size(); ++k)
    if (columns[i - 1][k] == column) reach = std::max(reach, lines[i - 1].Words[k]->Box.Right);
  if (reach == -INFINITY) return false;
  double limit = column < edges.size() ? edges[column].X : -INFINITY;
  if (column >= edges.size())
    for (size_t j = 0; j < lines.size(); ++j)
      for (size_t k = 0; k < lines[j].Words.size(); ++k)
        if (columns[j][k] == column) limit = std::max(limit, lines[j].Words[k]->Box.Right);
  return reach + 0.25 * letterHeight + Width(*lines[i].Words.front()) > limit;
}

// Whether each line starts a row of the table. Where rules part the rows
// (most lines, or the boxes of a table ruled both ways), the lines between
// two rules are one row. Elsewhere a row's lines are closer together than
// the rows: a cell's text that wraps runs on at the spacing of its font,
// while the rows have room between them; and a line of one column whose
// text runs on from the cell above, the row's other cells empty, is that
// cell's.
std::vector<bool> RowStarts(const std::vector<TTableLine>& lines, const std::vector<TPDFTextBox>& drawn,
                            const std::vector<TColumnEdge>& edges, const std::vector<std::vector<size_t>>& columns,
                            double letterHeight) {
  std::vector<bool> starts(lines.size(), true);
  if (lines.size() < 2) return starts;
  size_t ruled = 0;
  for (size_t i = 1; i < lines.size(); ++i)
    if (RuleBetween(lines[i - 1], lines[i], drawn)) ++ruled;
    else starts[i] = false;
  const bool ruledColumns = !edges.empty() && !edges.front().Rule.empty();
  if (ruled > 0 && (ruledColumns || 2 * ruled >= lines.size() - 1)) return starts;
  // The spacing of the lines: each line's distance from the one above.
  std::vector<double> pitches;
  for (size_t i = 1; i < lines.size(); ++i) pitches.push_back(Middle(lines[i - 1].Box) - Middle(lines[i].Box));
  std::vector<double> sorted = pitches;
  std::sort(sorted.begin(), sorted.end());
  // The rows are apart by more than the lines of a cell where the spacing
  // takes a step up from its closest: the closest is a cell's lines when it
  // is no wider than the letters' height leaves room for.
  double within = 0;
  if (sorted.front() > 0 && sorted.front() <= 1.25 * letterHeight)
    for (size_t k = 1; k < sorted.size(); ++k)
      if (sorted[k] > 1.08 * sorted[k - 1] + 0.2) {
        within = (sorted[k] + sorted[k - 1]) / 2;
        break;
      }
  // A table whose lines are all that close, but for a gap or two (a title
  // above it), has a row a line.
  size_t rows = 1, longest = 0, run = 1;
  for (size_t i = 1; i < lines.size(); ++i) {
    run = pitches[i - 1] > within ? (++rows, 1) : run + 1;
    longest = std::max(longest, run);
  }
  if (longest > 6 || (rows < 2 && lines.size() > 2)) within = 0;
  for (size_t i = 1; i < lines.size(); ++i)
    starts[i] = !(within > 0 && pitches[i - 1] <= within) && !RunsOnInColumn(lines, columns, edges, i, letterHeight);
  return starts;
}

}  // namespace

TTextTable TableOfWords(const TPDFPageLines& page, const TPDFTextBox* area) {
  const std::vector<TPDFPageWord> words = CutWords(page.Lines);
  std::vector<const TPDFPageWord*> inside;
  std::vector<double> heights;
  for (const TPDFPageWord& word : words)
    if (Inside(word, area)) {
      inside.push_back(&word);
      heights.push_back(Height(word.Box));
    }
  if (inside.empty()) return {};
  const double letterHeight = Median(heights);
  std::vector<TPDFTextBox> drawn;
  for (const TPDFTextBox& line : page.DrawnLines) {
    if (area && (line.Right < area->Left || line.Left > area->Right || line.Top < area->Bottom ||
                 line.Bottom > area->Top))
      continue;
    drawn.push_back(line);
  }
  const std::vector<TTableLine> lines = TableLines(std::move(inside));
  std::vector<TColumnEdge> edges = RuledEdges(lines, drawn, letterHeight);
  if (edges.empty()) edges = JoinParts(lines, AlignedEdges(lines, letterHeight));
  const std::vector<std::vector<size_t>> columns = WordColumns(lines, edges);
  const std::vector<bool> starts = RowStarts(lines, drawn, edges, columns, letterHeight);

  TTextTable table;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (starts[i]) table.emplace_back(edges.size() + 1);
    std::vector<std::u16string>& cells = table.back();
    for (size_t k = 0; k < lines[i].Words.size(); ++k) {
      std::u16string& cell = cells[columns[i][k]];
      if (!cell.empty()) cell += u' ';
      cell += lines[i].Words[k]->Text;
    }
  }
  // Columns no row has a word in (outside a table's frame) go.
  for (size_t c = table.front().size(); c-- > 0;) {
    const bool empty = std::all_of(table.begin(), table.end(), [&](const auto& row) { return row[c].empty(); });
    if (empty)
      for (auto& row : table) row.erase(row.begin() + std::ptrdiff_t(c));
  }
  return table;
}

std::u16string TableText(const TTextTable& table) {
  std::u16string text;
  for (const auto& row : table) {
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) text += u'\t';
      text += row[c];
    }
    text += u"\r\n";
  }
  return text;
}

bool ReadCellNumber(const std::u16string& cell, TCellNumber& number) {
  number = {};
  bool minus = false, bracket = false, currency = false;
  std::string core;  // the digits and separators
  size_t k = 0;
  const size_t n = cell.size();
  const auto skipSpaces = [&] {
    while (k < n && IsTextSpace(cell[k])) ++k;
  };
  const auto takeCurrency = [&] {
    if (currency || k >= n || !IsCurrencySign(cell[k])) return false;
    while (k < n && IsCurrencySign(cell[k])) ++k;
    return currency = true;
  };
  // Before the digits: a sign, a bracket and a currency sign, in any order.
  for (skipSpaces(); k < n; skipSpaces()) {
    if (IsMinus(cell[k]) || cell[k] == u'+') {
      if (minus || bracket) return false;
      minus = cell[k++] != u'+';
    } else if (cell[k] == u'(') {
      if (bracket || minus) return false;
      bracket = true, ++k;
    } else if (!takeCurrency()) {
      break;
    }
  }
  while (k < n && ((cell[k] >= u'0' && cell[k] <= u'9') || cell[k] == u',' || cell[k] == u'.'))
    core.push_back(char(cell[k++]));
  // After them: a currency sign, a per cent sign, the closing bracket.
  for (skipSpaces(); k < n; skipSpaces()) {
    if (cell[k] == u'%' && !number.Percent) number.Percent = true, ++k;
    else if (cell[k] == u')' && bracket) bracket = false, minus = true, ++k;
    else if (!takeCurrency()) return false;
  }
  if (bracket || core.empty() || core.back() == ',' || core.back() == '.' || core.front() == ',') return false;
  const size_t commas = size_t(std::count(core.begin(), core.end(), ',')),
               points = size_t(std::count(core.begin(), core.end(), '.'));
  char decimal = 0;
  if (commas > 0 && points > 0) decimal = core[core.find_last_of(",.")];
  else if (points == 1) decimal = '.';
  else if (commas == 1 && core.size() - core.find(',') - 1 != 3) decimal = ',';
  const size_t point = decimal ? core.rfind(decimal) : core.size();
  if (decimal && std::count(core.begin(), core.end(), decimal) > 1) return false;
  // The whole part: groups of three after the first, or no separator.
  std::string digits;
  size_t group = 0, groups = 0;
  for (size_t i = 0; i < point; ++i) {
    if (core[i] >= '0' && core[i] <= '9') {
      digits.push_back(core[i]);
      ++group;
      continue;
    }
    if ((groups == 0 ? group == 0 || group > 3 : group != 3) || (groups > 0 && core[i] != core[i - 4])) return false;
    ++groups, group = 0;
  }
  if (groups > 0 && group != 3) return false;
  if (decimal) {
    const std::string fraction = core.substr(point + 1);
    if (fraction.find_first_of(",.") != std::string::npos) return false;
    digits += '.' + fraction;
    number.Decimals = int32_t(fraction.size());
  }
  if (digits.empty() || digits.front() == '.') digits.insert(digits.begin(), '0');
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  number.Grouped = groups > 0;
  number.Value = (minus ? -value : value) / (number.Percent ? 100 : 1);
  return true;
}
