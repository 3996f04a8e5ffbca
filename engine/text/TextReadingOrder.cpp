// SPDX-License-Identifier: Apache-2.0
// Reading order by FriBidi's implementation of the bidirectional algorithm,
// run over a line as it is drawn: for a line of one main direction, with
// numbers and foreign words inside it, resolving levels on the drawn order and
// reversing as the algorithm does gives back the order it was written in.
#include "text/TextReadingOrder.h"

#include <fribidi.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct TPresentationForm {
  char16_t Form;
  uint16_t First, Count;
};

#include "text/PresentationForms.inc"

bool IsRightToLeftUnit(char16_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

bool IsPresentationForm(char16_t c) { return (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF); }

}  // namespace

bool HasRightToLeftText(const std::u16string& text) {
  return std::any_of(text.begin(), text.end(), IsRightToLeftUnit);
}

bool ReadingOrderOfLine(const std::u16string& line, std::vector<size_t>& order) {
  order.clear();
  if (!HasRightToLeftText(line)) return false;
  // Code points, each with the span of units it came from.
  std::vector<FriBidiChar> chars;
  std::vector<size_t> starts;
  chars.reserve(line.size());
  starts.reserve(line.size() + 1);
  for (size_t i = 0; i < line.size(); ++i) {
    starts.push_back(i);
    const char16_t c = line[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF) {
      chars.push_back(0x10000 + ((FriBidiChar(c) - 0xD800) << 10) + (FriBidiChar(line[i + 1]) - 0xDC00));
      ++i;
    } else {
      chars.push_back(c);
    }
  }
  starts.push_back(line.size());
  const FriBidiStrIndex n = FriBidiStrIndex(chars.size());
  if (size_t(n) != chars.size()) return false;

  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  size_t rightToLeft = 0, leftToRight = 0;
  for (FriBidiCharType t : types) {
    if (!FRIBIDI_IS_LETTER(t)) continue;
    if (FRIBIDI_IS_RTL(t)) ++rightToLeft;
    else ++leftToRight;
  }
  FriBidiParType direction = rightToLeft >= leftToRight ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // The line is drawn from the left, so a right-to-left word's marks come
  // before their letters: marks followed by a right-to-left letter belong to
  // it, unless a left-to-right letter stands right before them (whose marks
  // they then are), and not to what precedes them (a space, a number).
  for (size_t i = 0; i < types.size();) {
    if (types[i] != FRIBIDI_TYPE_NSM) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < types.size() && types[end] == FRIBIDI_TYPE_NSM) ++end;
    const bool afterLeftToRight = i > 0 && types[i - 1] == FRIBIDI_TYPE_LTR;
    if (end < types.size() && FRIBIDI_IS_LETTER(types[end]) && FRIBIDI_IS_RTL(types[end]) && !afterLeftToRight)
      std::fill(types.begin() + std::ptrdiff_t(i), types.begin() + std::ptrdiff_t(end), types[end]);
    i = end;
  }
  std::vector<FriBidiLevel> levels(chars.size());
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
    return false;
  std::vector<FriBidiStrIndex> map(chars.size());
  for (FriBidiStrIndex i = 0; i < n; ++i) map[size_t(i)] = i;
  // A mark is drawn before (left of) its letter in a right-to-left run, so
  // plain reversal puts it after the letter again.
  if (fribidi_reorder_line(0, types.data(), n, 0, direction, levels.data(), nullptr, map.data()) == 0)
    return false;

  order.reserve(line.size());
  for (FriBidiStrIndex k : map) {
    if (k < 0 || k >= n) {
      order.clear();
      return false;
    }
    for (size_t u = starts[size_t(k)]; u < starts[size_t(k) + 1]; ++u) order.push_back(u);
  }
  if (order.size() != line.size()) order.clear();
  return !order.empty();
}

void PutLineInReadingOrder(std::u16string& line) {
  std::vector<size_t> order;
  if (!ReadingOrderOfLine(line, order)) return;
  std::u16string out;
  out.reserve(line.size());
  for (size_t u : order) out.push_back(line[u]);
  line.swap(out);
}

void PutGlyphTextInDrawnOrder(std::u16string& text) {
  if (text.size() < 2 || !HasRightToLeftText(text)) return;
  const bool mixed = std::any_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           (c >= 0x00C0 && c < 0x0590) || (c >= 0xD800 && c <= 0xDFFF);
  });
  if (!mixed) {
    std::reverse(text.begin(), text.end());
    return;
  }
  // A glyph standing for a right-to-left word and left-to-right text beside
  // it: each right-to-left stretch is drawn reversed, the rest as it reads.
  for (auto it = text.begin(); it != text.end();) {
    auto end = std::find_if_not(it, text.end(), IsRightToLeftUnit);
    std::reverse(it, end);
    it = end == text.end() ? end : end + 1;
  }
}

void ExpandPresentationForms(std::u16string& text) {
  if (std::none_of(text.begin(), text.end(), IsPresentationForm)) return;
  std::u16string out;
  out.reserve(text.size() + 8);
  for (char16_t c : text) {
    const auto* end = std::end(kPresentationForms);
    const auto* it = std::lower_bound(std::begin(kPresentationForms), end, c,
                                      [](const TPresentationForm& f, char16_t v) { return f.Form < v; });
    if (it != end && it->Form == c)
      out.append(kPresentationFormLetters + it->First, it->Count);
    else
      out.push_back(c);
  }
  text.swap(out);
}
