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
#include <cmath>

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

// A row of the table: its words left to right, a line of text at a time
// when rows are joined, and the box around them.
struct TTableRow {
  std::vector<const TPDFPageWord*> Words;
  TPDFTextBox Box;
};

// The words side by side: each word joins the row it shares most of its
// height with, rows from the top of the page down.
std::vector<TTableRow> WordRows(std::vector<const TPDFPageWord*> words) {
  std::stable_sort(words.begin(), words.end(), [](const TPDFPageWord* a, const TPDFPageWord* b) {
    return (a->Box.Top + a->Box.Bottom) > (b->Box.Top + b->Box.Bottom);
  });
  std::vector<TTableRow> rows;
  for (const TPDFPageWord* word : words) {
    const double y = (word->Box.Top + word->Box.Bottom) / 2;
    if (rows.empty() || y < rows.back().Box.Bottom || y > rows.back().Box.Top) {
      rows.push_back({{word}, word->Box});
      continue;
    }
    rows.back().Words.push_back(word);
    rows.back().Box = UniteBoxes(rows.back().Box, word->Box);
  }
  for (TTableRow& row : rows)
    std::stable_sort(row.Words.begin(), row.Words.end(),
                     [](const TPDFPageWord* a, const TPDFPageWord* b) { return a->Box.Left < b->Box.Left; });
  return rows;
}

// Values within tolerance of one another taken as one (their mean).
std::vector<double> MergeClose(std::vector<double> values, double tolerance) {
  std::sort(values.begin(), values.end());
  std::vector<double> merged;
  double sum = 0;
  size_t count = 0;
  for (size_t k = 0; k < values.size(); ++k) {
    if (count > 0 && values[k] - values[k - 1] > tolerance) {
      merged.push_back(sum / double(count));
      sum = 0, count = 0;
    }
    sum += values[k];
    ++count;
  }
  if (count > 0) merged.push_back(sum / double(count));
  return merged;
}

// Where columns part: the upright lines drawn across the rows, or else the
// middles of the gaps that no word of any row crosses, wider than a space.
std::vector<double> ColumnEdges(const std::vector<TTableRow>& rows, const std::vector<TPDFTextBox>& drawn,
                                double letterHeight) {
  std::vector<double> edges;
  for (const TPDFTextBox& line : drawn) {
    if (line.Right - line.Left > 0.5) continue;  // across the page
    const double x = (line.Left + line.Right) / 2;
    // It parts the rows it runs beside.
    for (const TTableRow& row : rows) {
      const double y = (row.Box.Top + row.Box.Bottom) / 2;
      if (line.Bottom <= y && line.Top >= y && x > row.Box.Left - 2 * letterHeight &&
          x < row.Box.Right + 2 * letterHeight) {
        edges.push_back(x);
        break;
      }
    }
  }
  if (!edges.empty()) return MergeClose(std::move(edges), 1.5);
  // A gap between columns is wider than a space; the more rows leave it
  // free, the narrower it may be (cells filled almost to their edge).
  const double widest = (rows.size() >= 3 ? 0.3 : rows.size() == 2 ? 0.5 : 1.0) * letterHeight;
  // A row of one phrase (a title over the table, a cell's text running into
  // the empty cells beside it) says nothing of the columns and may cross
  // their gaps; it is left out where other rows say it.
  const auto phrases = [&](const TTableRow& row) {
    size_t count = 1;
    for (size_t k = 1; k < row.Words.size(); ++k)
      if (row.Words[k]->Box.Left - row.Words[k - 1]->Box.Right > widest) ++count;
    return count;
  };
  const size_t parted = size_t(std::count_if(rows.begin(), rows.end(), [&](const TTableRow& row) {
    return phrases(row) > 1;
  }));
  std::vector<std::pair<double, double>> spans;
  for (const TTableRow& row : rows)
    if (parted < 2 || phrases(row) > 1)
      for (const TPDFPageWord* word : row.Words) spans.push_back({word->Box.Left, word->Box.Right});
  std::sort(spans.begin(), spans.end());
  // A narrower gap parts columns where the words on one side of it line up
  // on it and those on the other do not: numbers set flush right beside text
  // set flush left. Words lined up on both sides are a phrase that repeats.
  std::vector<double> starts, ends;
  for (const auto& span : spans) starts.push_back(span.first), ends.push_back(span.second);
  std::sort(ends.begin(), ends.end());
  const auto linedUp = [](const std::vector<double>& sorted, double x) {
    return size_t(std::upper_bound(sorted.begin(), sorted.end(), x + 0.5) -
                  std::lower_bound(sorted.begin(), sorted.end(), x - 0.5));
  };
  double reach = spans.empty() ? 0 : spans.front().second;
  for (size_t k = 1; k < spans.size(); ++k) {
    const double gap = spans[k].first - reach;
    bool parts = gap > widest;
    if (!parts && gap > 0.1 * letterHeight) {
      const size_t before = linedUp(ends, reach), after = linedUp(starts, spans[k].first);
      parts = std::max(before, after) >= 3 && 3 * std::min(before, after) <= std::max(before, after);
    }
    if (parts) edges.push_back((spans[k].first + reach) / 2);
    reach = std::max(reach, spans[k].second);
  }
  return edges;
}

// Whether a line drawn across the page parts rows a (above) and b.
bool RuleBetween(const TTableRow& a, const TTableRow& b, const std::vector<TPDFTextBox>& drawn) {
  const double top = (a.Box.Top + a.Box.Bottom) / 2, bottom = (b.Box.Top + b.Box.Bottom) / 2;
  const double left = std::max(a.Box.Left, b.Box.Left), right = std::min(a.Box.Right, b.Box.Right);
  for (const TPDFTextBox& line : drawn) {
    if (line.Top - line.Bottom > 0.5) continue;  // down the page
    const double y = (line.Top + line.Bottom) / 2;
    if (y < top && y > bottom && line.Left < std::max(left, right) && line.Right > std::min(left, right))
      return true;
  }
  return false;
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
  std::vector<TTableRow> rows = WordRows(std::move(inside));

  // Rows parted by rules: where most are, the lines between two rules are
  // one row.
  size_t ruled = 0;
  std::vector<bool> ruleAfter(rows.size(), false);
  for (size_t r = 0; r + 1 < rows.size(); ++r)
    if ((ruleAfter[r] = RuleBetween(rows[r], rows[r + 1], drawn))) ++ruled;
  const bool joinUnruled = ruled > 0 && 2 * ruled >= rows.size() - 1;

  const std::vector<double> edges = ColumnEdges(rows, drawn, letterHeight);
  TTextTable table;
  bool startRow = true;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (startRow) table.emplace_back(edges.size() + 1);
    std::vector<std::u16string>& cells = table.back();
    for (const TPDFPageWord* word : rows[r].Words) {
      const double x = (word->Box.Left + word->Box.Right) / 2;
      const size_t column = size_t(std::lower_bound(edges.begin(), edges.end(), x) - edges.begin());
      std::u16string& cell = cells[column];
      if (!cell.empty()) cell += u' ';
      cell += word->Text;
    }
    startRow = !joinUnruled || ruleAfter[r];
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
