// SPDX-License-Identifier: Apache-2.0
// Runs become blocks: a run that starts where a block's baseline ends (or on
// it) continues that block; one that starts a little further on the same
// baseline follows it after a word gap. The writers then walk the blocks.
#include "text/TextFunnel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/Utilities.h"
#include "resources/UnicodeFolding.h"
#include "text/TextReadingOrder.h"

namespace {

// Baseline ends are indexed in square cells of this many points.
constexpr double kCell = 8.0;

double Distance(const TPDFPoint& a, const TPDFPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

int64_t CellOf(double v) {
  const double c = std::floor(v / kCell);
  return int64_t(std::clamp(c, -1.0e9, 1.0e9));
}

uint64_t CellKey(int64_t cx, int64_t cy) {
  return (uint64_t(uint32_t(int32_t(cx))) << 32) | uint64_t(uint32_t(int32_t(cy)));
}

void AppendWide(std::u16string& out, const std::string& bytes) {
  for (unsigned char c : bytes) out.push_back(char16_t(c));
}

void AppendNumber(std::u16string& out, double v, int decimals) {
  AppendWide(out, FormatDecimalText(v, decimals));
}

// The text with CR as a space and, for the detail lines, every double quote
// escaped with a backslash.
void AppendBlockText(std::u16string& out, const std::u16string& text, bool escapeQuotes) {
  for (char16_t c : text) {
    if (c == u'\r') {
      out.push_back(u' ');
    } else {
      if (c == u'"' && escapeQuotes) out.push_back(u'\\');
      out.push_back(c);
    }
  }
}

bool IsOnlySpaces(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

}  // namespace

// Characters of the scripts written without spaces between words: CJK
// punctuation, kana, ideographs and the full-width forms (not Hangul: Korean
// puts spaces between words).
bool IsUnspacedScript(char16_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3001 && c <= 0x303F) || (c >= 0x3040 && c <= 0x312F) ||
         (c >= 0x3190 && c <= 0x31FF) || (c >= 0x3200 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

void TPDFTextFunnel::Clear() {
  Blocks.clear();
  OrderList.clear();
  DrawnLines.clear();
  FEndCells.clear();
  FEndLines.clear();
  FLetterCells.clear();
}

bool TPDFTextFunnel::IsOverprint(const std::u16string& text, const std::vector<TPDFPoint>& at,
                                 double tolerance) const {
  bool any = false;
  for (size_t j = 0; j < text.size(); ++j) {
    if (text[j] == u' ') continue;
    any = true;
    bool found = false;
    const int64_t cx = CellOf(at[j].x), cy = CellOf(at[j].y);
    for (int64_t dx = -1; dx <= 1 && !found; ++dx)
      for (int64_t dy = -1; dy <= 1 && !found; ++dy) {
        auto it = FLetterCells.find(CellKey(cx + dx, cy + dy));
        if (it == FLetterCells.end()) continue;
        for (const TTakenLetter& l : it->second) {
          const double limit = std::min(tolerance, l.Tolerance);
          if (l.Letter == text[j] && std::fabs(l.X - at[j].x) <= limit && std::fabs(l.Y - at[j].y) <= limit) {
            found = true;
            break;
          }
        }
      }
    if (!found) return false;
  }
  return any;
}

void TPDFTextFunnel::TakeLetters(const std::u16string& text, const std::vector<TPDFPoint>& at, double tolerance) {
  // A cell holds a few dozen letters of ordinary text; one crammed fuller
  // stops taking more, so that checking stays cheap.
  constexpr size_t kMaxLettersPerCell = 256;
  for (size_t j = 0; j < text.size(); ++j) {
    if (text[j] == u' ') continue;
    std::vector<TTakenLetter>& cell = FLetterCells[CellKey(CellOf(at[j].x), CellOf(at[j].y))];
    if (cell.size() < kMaxLettersPerCell) cell.push_back({text[j], at[j].x, at[j].y, tolerance});
  }
}

void TPDFTextFunnel::SetArea(double left, double top, double width, double height) {
  HasLimit = true;
  LimitLeft = left;
  LimitTop = top;
  LimitRight = left + width;
  LimitBottom = top - height;
}

void TPDFTextFunnel::PrepareGlyphText(std::u16string& text) const {
  ExpandPresentationForms(text);
  PutGlyphTextInDrawnOrder(text);
}

void TPDFTextFunnel::SetPageBox(double left, double bottom, double right, double top) {
  HasPageBox = true;
  PageBoxLeft = std::min(left, right);
  PageBoxRight = std::max(left, right);
  PageBoxBottom = std::min(bottom, top);
  PageBoxTop = std::max(bottom, top);
}

void TPDFTextFunnel::IndexBlockEnd(int32_t block, bool add) {
  const TPDFPoint& end = Blocks[size_t(block)].Corner2;
  auto update = [&](std::vector<int32_t>& list) {
    if (add) {
      list.push_back(block);
    } else {
      auto it = std::find(list.begin(), list.end(), block);
      if (it != list.end()) list.erase(it);
    }
  };
  update(FEndCells[CellKey(CellOf(end.x), CellOf(end.y))]);
  update(FEndLines[end.y + 0.0]);
}

bool TPDFTextFunnel::Eligible(const TPDFTextFunnelBlock& b, const std::string& fontName,
                              const std::string& colorText, const std::string& key, bool goesDown) const {
  // Even where matrices do not count, a line down the page and a line across
  // it never continue each other, however close their ends.
  return (MergeAcrossFonts || b.FontLabel == fontName) && (MergeAcrossColors || b.ColorText == colorText) &&
         (IgnoreMatrixKey || b.MatrixKey == key) && b.GoesDown == goesDown;
}

int32_t TPDFTextFunnel::FindMatch(const std::string& fontName, const std::string& colorText,
                                  const std::string& key, double fontSize, const TPDFPoint& s, bool goesDown,
                                  char16_t first, bool marks, bool& continuation, bool& close, bool& script) {
  continuation = close = script = false;
  if (Blocks.empty()) return -1;
  const double gapLimit = WordSpacingFactor != 0 ? fontSize * WordSpacingFactor / 0.7 : 0;
  const double radius = std::max({fontSize / 10, gapLimit, 0.0});

  std::vector<int32_t> candidates;
  if (LastBlockOnly) {
    candidates.push_back(int32_t(Blocks.size()) - 1);
  } else {
    // Blocks whose baseline ends within reach of the start, and blocks whose
    // baseline the start lies on.
    const int64_t x0 = CellOf(s.x - radius), x1 = CellOf(s.x + radius);
    const int64_t y0 = CellOf(s.y - radius), y1 = CellOf(s.y + radius);
    if (double(x1 - x0 + 1) * double(y1 - y0 + 1) > double(Blocks.size())) {
      candidates.resize(Blocks.size());
      std::iota(candidates.begin(), candidates.end(), 0);
    } else {
      for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy) {
          auto it = FEndCells.find(CellKey(cx, cy));
          if (it != FEndCells.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
        }
      auto line = FEndLines.find(s.y + 0.0);
      if (line != FEndLines.end()) candidates.insert(candidates.end(), line->second.begin(), line->second.end());
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
  }

  // Pass 0: combining marks that the font places on their own (raised,
  // lowered, moved onto their letter) join the upright block whose line
  // they sit on, in the order they are drawn in, beside the letter drawn
  // next to them; the block whose end is nearest wins.
  int32_t nearest = -1;
  double nearestDistance = INFINITY;
  for (int32_t i : marks ? candidates : std::vector<int32_t>{}) {
    const TPDFTextFunnelBlock& b = Blocks[size_t(i)];
    if (!Eligible(b, fontName, colorText, key, goesDown) || b.GoesDown || b.Corner1.y != b.Corner2.y) continue;
    const double height = std::fabs(b.Corner4.y - b.Corner1.y), reach = b.FontSize / 2;
    const double d = Distance(b.Corner2, s);
    if (s.x > b.Corner1.x - reach && s.x < b.Corner2.x + reach && std::fabs(s.y - b.Corner1.y) < height / 2 &&
        d < nearestDistance) {
      nearest = i;
      nearestDistance = d;
    }
  }
  if (nearest >= 0) {
    continuation = script = true;
    return nearest;
  }
  // Pass 1: a continuation; pass 2: an index or exponent; pass 3: a word
  // gap. The first block wins.
  for (int32_t i : candidates) {
    const TPDFTextFunnelBlock& b = Blocks[size_t(i)];
    if (!Eligible(b, fontName, colorText, key, goesDown)) continue;
    double d = Distance(b.Corner2, s);
    if (b.Corner1.x < s.x && s.x < b.Corner2.x && b.Corner2.y == s.y) d = 0;
    // The same down a vertical line, whose glyphs may overlap as closely set
    // letters of a horizontal one do.
    if (b.GoesDown && b.Corner2.x == s.x && s.y < b.Corner1.y && s.y > b.Corner2.y) d = 0;
    if (fontSize / 10 > d) {
      continuation = true;
      return i;
    }
  }
  // Pass 2, when the output shows no matrix: a raised or lowered run (an
  // index or an exponent) that starts where an upright block's text ends,
  // within half the block's height.
  for (int32_t i : IgnoreMatrixKey ? candidates : std::vector<int32_t>{}) {
    const TPDFTextFunnelBlock& b = Blocks[size_t(i)];
    if (!Eligible(b, fontName, colorText, key, goesDown) || b.Corner1.y != b.Corner2.y ||
        b.Corner2.x != b.Corner3.x)
      continue;
    const double dx = s.x - b.Corner2.x, dy = s.y - b.Corner2.y;
    const double height = std::fabs(b.Corner3.y - b.Corner2.y);
    if (std::fabs(dx) < b.FontSize * 0.15 && std::fabs(dy) < height / 2) {
      continuation = script = true;
      return i;
    }
  }
  // Pass 3: a word gap.
  for (int32_t i : candidates) {
    const TPDFTextFunnelBlock& b = Blocks[size_t(i)];
    if (!Eligible(b, fontName, colorText, key, goesDown)) continue;
    const double d = Distance(b.Corner2, s);
    const double across = b.GoesDown ? b.Corner2.x - s.x : b.Corner2.y - s.y;
    if (std::fabs(across) < 2 && gapLimit > d) {
      // CJK text has no spaces between words: a gap between two of its
      // characters is layout (justification, tracking), not a word break,
      // unless it is as wide as a space (a quarter of the em or more).
      const bool cjk = !b.Text.empty() && IsUnspacedScript(b.Text.back()) && IsUnspacedScript(first);
      close = d < gapLimit * (cjk ? 0.25 : 0.15);
      return i;
    }
  }
  return -1;
}

void TPDFTextFunnel::AddText(const TPDFMatrix& matrix, const std::u16string& textIn,
                             const std::vector<double>& charPos, double x, double y, double width,
                             double height, double fontSize, const std::string& fontName,
                             const TPDFTextColor& color) {
  std::u16string text = textIn;
  const size_t n = text.size();
  // Positions relative to the first character; characters without a
  // position of their own sit where the last given one does.
  std::vector<double> rel(n, 0.0);
  const double first = charPos.empty() ? 0 : charPos[0];
  for (size_t j = 0; j < n; ++j)
    rel[j] = j < charPos.size() ? charPos[j] - first : (j > 0 ? rel[j - 1] : 0);

  const std::string key = FormatDecimalText(matrix.a, 4) + "," + FormatDecimalText(matrix.b, 4) + "," +
                          FormatDecimalText(matrix.c, 4) + "," + FormatDecimalText(matrix.d, 4);
  if (DropRotatedRuns && (matrix.b != 0 || matrix.c != 0)) return;

  // Keeps characters k0..k1 and moves the start to the first of them.
  auto cut = [&](size_t k0, size_t k1) {
    const double base = rel[k0];
    x += base;
    width = k1 + 1 < text.size() ? rel[k1 + 1] - base : width - base;
    text = text.substr(k0, k1 - k0 + 1);
    std::vector<double> r(rel.begin() + std::ptrdiff_t(k0), rel.begin() + std::ptrdiff_t(k1) + 1);
    for (double& v : r) v -= base;
    rel.swap(r);
  };

  if (TrimSpaces) {
    const size_t k0 = text.find_first_not_of(u' ');
    if (k0 == std::u16string::npos) return;
    cut(k0, text.find_last_not_of(u' '));
  }
  if (DropUnderscoreLines && text.find_first_not_of(u'_') == std::u16string::npos) return;

  TPDFPoint s = TransformByMatrix(matrix, {x, y});
  if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(width) || !std::isfinite(height)) return;
  if (HasPageBox) {
    // The first and last characters whose box meets the page box.
    auto onPage = [&](size_t j) {
      const double x0 = x + rel[j], x1 = j + 1 < text.size() ? x + rel[j + 1] : x + width;
      double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
      for (const TPDFPoint& q : {TPDFPoint{x0, y}, TPDFPoint{x1, y}, TPDFPoint{x0, y + height}, TPDFPoint{x1, y + height}}) {
        const TPDFPoint p = TransformByMatrix(matrix, q);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
      }
      return !(maxX < PageBoxLeft || minX > PageBoxRight || maxY < PageBoxBottom || minY > PageBoxTop);
    };
    size_t k0 = 0, k1 = text.size();
    while (k0 < text.size() && !onPage(k0)) ++k0;
    if (k0 == text.size()) return;
    while (k1 > k0 + 1 && !onPage(k1 - 1)) --k1;
    if (k0 > 0 || k1 < text.size()) {
      cut(k0, k1 - 1);
      s = TransformByMatrix(matrix, {x, y});
    }
  }
  if (HasLimit) {
    if (s.y > LimitTop || s.y < LimitBottom) return;
    if (!TrimToArea) {
      if (s.x < LimitLeft || s.x > LimitRight) return;
    } else {
      if (!(LimitBottom < s.y && s.y < LimitTop)) return;
      size_t k0 = text.size(), k1 = 0;
      for (size_t j = 0; j < text.size(); ++j) {
        const double px = s.x + rel[j] * matrix.a;
        if (LimitLeft < px && px < LimitRight) {
          k0 = std::min(k0, j);
          k1 = j;
        }
      }
      if (k0 == text.size()) return;
      cut(k0, k1);
      s = TransformByMatrix(matrix, {x, y});
    }
  }
  if (SkipOverlapping) {
    if (IsOnlySpaces(text)) return;
    const TPDFPoint c = TransformByMatrix(matrix, {x + width / 2, y + height / 2});
    for (const TPDFTextFunnelBlock& b : Blocks) {
      if (b.Corner1.x <= c.x && c.x <= b.Corner3.x && b.Corner1.y <= c.y && c.y <= b.Corner3.y &&
          (!SkipOnlyDuplicates || b.Text == text))
        return;
    }
  }

  if (DropOverprinted) {
    // Letters of a run that is drawn again over itself stand where the
    // first drawing put them; a tenth of the em (at most a cell) apart.
    const double tolerance = std::min(std::fabs(fontSize) * 0.1, kCell);
    std::vector<TPDFPoint> at(text.size());
    bool finite = std::isfinite(tolerance);
    for (size_t j = 0; j < text.size(); ++j) {
      at[j] = TransformByMatrix(matrix, {x + rel[j], y});
      finite = finite && std::isfinite(at[j].x) && std::isfinite(at[j].y);
    }
    if (finite && IsOverprint(text, at, tolerance)) return;
    if (finite) TakeLetters(text, at, tolerance);
  }

  const TPDFPoint c1 = s;
  const TPDFPoint c2 = TransformByMatrix(matrix, {x + width, y});
  const TPDFPoint c3 = TransformByMatrix(matrix, {x + width, y + height});
  const TPDFPoint c4 = TransformByMatrix(matrix, {x, y + height});

  // The run's baseline goes straight down the page.
  const bool goesDown = matrix.a == 0 && matrix.b < 0;
  int32_t matched = -1;
  bool continuation = false, close = false, script = false;
  const bool marks = !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c >= 0x0300 && (FoldCharacter(c).Classes & kCharMark) != 0;
  });
  if (Match)
    matched = FindMatch(fontName, color.ColorText, key, fontSize, s, goesDown, text.empty() ? u' ' : text[0],
                        marks, continuation, close, script);
  if (matched >= 0 && !continuation && !close && BreakAtWordGaps) matched = -1;

  if (matched >= 0) {
    TPDFTextFunnelBlock& b = Blocks[size_t(matched)];
    IndexBlockEnd(matched, false);
    const size_t from = b.CharX.size();
    if (!continuation && !close) {
      b.Text += u' ';
      b.CharX.push_back(b.Corner2.x);
    }
    b.Text += text;
    for (size_t j = 0; j < text.size(); ++j) b.CharX.push_back(c1.x + rel[j] * matrix.a);
    if (!continuation && close && BreakAtWordGaps && b.CharX.size() > from) b.CharX[from] = b.Corner2.x;
    if (continuation && b.CharX.size() > from) b.CharX[from] = c1.x;
    // An index or exponent moves the block's end along its own line; a mark
    // drawn over a letter before the end leaves it.
    const double endX = marks ? std::max(b.Corner2.x, c2.x) : c2.x, topX = marks ? std::max(b.Corner3.x, c3.x) : c3.x;
    b.Corner2 = script ? TPDFPoint{endX, b.Corner2.y} : c2;
    b.Corner3 = script ? TPDFPoint{topX, b.Corner3.y} : c3;
    IndexBlockEnd(matched, true);
  } else {
    TPDFTextFunnelBlock b;
    b.Text = text;
    b.Corner1 = c1;
    b.Corner2 = c2;
    b.Corner3 = c3;
    b.Corner4 = c4;
    b.FontLabel = fontName;
    b.MatrixKey = key;
    b.ColorText = color.ColorText;
    b.FontSize = fontSize;
    b.GoesDown = goesDown;
    b.Components = color.Components;
    b.CharX.reserve(text.size());
    for (size_t j = 0; j < text.size(); ++j) b.CharX.push_back(c1.x + rel[j] * matrix.a);
    Blocks.push_back(std::move(b));
    IndexBlockEnd(int32_t(Blocks.size()) - 1, true);
  }
  Match = true;
}

void TPDFTextFunnel::PrepareBlocks() {
  OrderList.resize(Blocks.size());
  for (size_t i = 0; i < Blocks.size(); ++i) {
    TPDFTextFunnelBlock& b = Blocks[i];
    b.Left = PDFRound(b.Corner1.x);
    b.Top = PDFRound(PageExtentY - b.Corner3.y);
    b.Right = PDFRound(b.Corner3.x);
    b.Bottom = PDFRound(PageExtentY - b.Corner1.y);
    b.Width = int32_t(std::clamp<int64_t>(int64_t(b.Right) - b.Left, INT32_MIN, INT32_MAX));
    b.Height = int32_t(std::clamp<int64_t>(int64_t(b.Bottom) - b.Top, INT32_MIN, INT32_MAX));
    b.Prev = b.Next = -1;
    b.CenterX = int32_t(std::clamp<int64_t>(int64_t(b.Left) + PDFRound(b.Width / 2.0), INT32_MIN, INT32_MAX));
    b.CenterY = int32_t(std::clamp<int64_t>(int64_t(b.Top) + PDFRound(b.Height / 2.0), INT32_MIN, INT32_MAX));
    OrderList[i] = int32_t(i);
  }
}

void TPDFTextFunnel::SortOrderByPosition() {
  std::stable_sort(OrderList.begin(), OrderList.end(), [this](int32_t a, int32_t b) {
    const TPDFTextFunnelBlock &x = Blocks[size_t(a)], &y = Blocks[size_t(b)];
    return x.Top != y.Top ? x.Top < y.Top : x.Left < y.Left;
  });
}

double TPDFTextFunnel::OutX(double v) const {
  return Origin == 2 || Origin == 3 ? PageExtentX * Scale - v * Scale : v * Scale;
}

double TPDFTextFunnel::OutY(double v) const {
  return Origin == 1 || Origin == 2 ? PageExtentY * Scale - v * Scale : v * Scale;
}

void TPDFTextFunnel::GetTextWithDetails(std::u16string& text) {
  text.clear();
  PrepareBlocks();
  if (OrderByPosition) SortOrderByPosition();
  for (int32_t index : OrderList) {
    const TPDFTextFunnelBlock& b = Blocks[size_t(index)];
    text += u'"';
    AppendWide(text, b.FontLabel);
    text += u"\",";
    AppendWide(text, b.ColorText);
    text += u',';
    AppendNumber(text, b.FontSize, 2);
    for (const TPDFPoint* p : {&b.Corner1, &b.Corner2, &b.Corner3, &b.Corner4}) {
      text += u',';
      AppendNumber(text, OutX(p->x), 4);
      text += u',';
      AppendNumber(text, OutY(p->y), 4);
    }
    text += u",\"";
    AppendBlockText(text, b.Text, true);
    text += u"\"\r\n";
    if (EmitWidthLines) {
      const size_t count = std::min(b.Text.size(), b.CharX.size());
      for (size_t j = 0; j < count; ++j) {
        const double next = j + 1 < count ? b.CharX[j + 1] : b.Corner3.x;
        AppendNumber(text, (next - b.CharX[j]) * Scale, 4);
        if (j + 1 < count) text += u',';
      }
      text += u"\r\n";
    }
  }
}

void TPDFTextFunnel::GetPlainText(std::u16string& text) {
  text.clear();
  PrepareBlocks();
  if (OrderByPosition) SortOrderByPosition();
  // Plain text is what a reader copies: quotes stay as they are, and
  // right-to-left lines read in their own order.
  std::u16string line;
  for (int32_t index : OrderList) {
    line = Blocks[size_t(index)].Text;
    PutLineInReadingOrder(line);
    AppendBlockText(text, line, false);
    text += u"\r\n";
  }
}

void TPDFTextFunnel::BuildLayout() {
  std::vector<int32_t> rows(size_t(kMaxLayoutRows), -1);
  PrepareBlocks();
  std::stable_sort(OrderList.begin(), OrderList.end(), [this](int32_t a, int32_t b) {
    const TPDFTextFunnelBlock &x = Blocks[size_t(a)], &y = Blocks[size_t(b)];
    return x.Left != y.Left ? x.Left < y.Left : x.Top < y.Top;
  });
  const int32_t n = int32_t(OrderList.size());
  auto at = [&](int32_t i) -> TPDFTextFunnelBlock& { return Blocks[size_t(OrderList[size_t(i)])]; };

  // Line anchors: blocks that claim most of their own rows. Kept sorted by
  // centre (then by the order they were found, which wins ties).
  struct TAnchor {
    int32_t CenterY, Order, Block;
  };
  std::vector<TAnchor> anchors;
  for (int32_t i = 0; i < n; ++i) {
    const TPDFTextFunnelBlock& b = at(i);
    if (b.Height > 175) continue;
    int32_t claimed = 0;
    const int32_t r0 = std::max(b.Top, 0), r1 = std::min(b.Bottom, kMaxLayoutRows - 1);
    for (int32_t r = r0; r <= r1; ++r)
      if (rows[size_t(r)] == -1) {
        rows[size_t(r)] = i;
        ++claimed;
      }
    if (claimed > 0 && claimed > b.Height / 2.0)
      anchors.push_back({b.CenterY, int32_t(anchors.size()), i});
  }
  std::sort(anchors.begin(), anchors.end(), [](const TAnchor& a, const TAnchor& b) {
    return a.CenterY != b.CenterY ? a.CenterY < b.CenterY : a.Order < b.Order;
  });
  auto nearest = [&](int32_t cy) -> int32_t {
    auto it = std::lower_bound(anchors.begin(), anchors.end(), cy,
                               [](const TAnchor& a, int32_t v) { return a.CenterY < v; });
    const TAnchor* best = nullptr;
    int64_t bestDistance = 9999;
    auto consider = [&](std::vector<TAnchor>::const_iterator group) {
      // The first anchor found among those with this centre.
      const int64_t d = std::llabs(int64_t(cy) - group->CenterY);
      auto first = std::lower_bound(anchors.cbegin(), anchors.cend(), group->CenterY,
                                    [](const TAnchor& a, int32_t v) { return a.CenterY < v; });
      if (d < bestDistance || (d == bestDistance && best && first->Order < best->Order)) {
        bestDistance = d;
        best = &*first;
      }
    };
    if (it != anchors.end()) consider(it);
    if (it != anchors.begin()) consider(std::prev(it));
    return best ? best->Block : -1;
  };

  for (int32_t i = 0; i < n; ++i) {
    const int32_t anchor = nearest(at(i).CenterY);
    if (anchor < 0 || anchor == i) continue;
    int32_t e = anchor;
    for (int32_t steps = 0; steps < n; ++steps) {
      const int32_t next = at(e).Next;
      if (next < 0 || at(next).Prev != e) break;
      e = next;
    }
    TPDFTextFunnelBlock& E = at(e);
    TPDFTextFunnelBlock& I = at(i);
    if (E.Next == i || !(int64_t(E.Right) < int64_t(I.Left) + 5)) continue;
    if (E.Next == -1) {
      if (I.Prev == -1) I.Prev = e;
      E.Next = i;
    } else if (std::llabs(int64_t(I.CenterY) - E.CenterY) < std::llabs(int64_t(at(E.Next).CenterY) - E.CenterY)) {
      at(E.Next).Prev = -1;
      I.Prev = e;
      E.Next = i;
    }
  }
  for (int32_t i = 0; i < n; ++i)
    if (at(i).Next >= 0) at(at(i).Next).Prev = i;
}

void TPDFTextFunnel::GetLayoutText(std::u16string& text) {
  text.clear();
  const double columnPitch = ColumnPitch > 0 && std::isfinite(ColumnPitch) ? ColumnPitch : 5.0;
  const double rowPitch = RowPitch > 0 && std::isfinite(RowPitch) ? RowPitch : 8.0;
  const double wanted = std::trunc(PageExtentX / columnPitch) * 4;
  const int32_t columns = std::isfinite(wanted) ? int32_t(std::clamp(wanted, 0.0, double(kMaxLayoutColumns))) : 0;
  std::u16string line(size_t(columns), u' ');

  const int32_t n = int32_t(OrderList.size());
  if (n != int32_t(Blocks.size())) return;  // BuildLayout has not run
  auto at = [&](int32_t i) -> TPDFTextFunnelBlock& { return Blocks[size_t(OrderList[size_t(i)])]; };
  std::vector<int32_t> heads;
  for (int32_t i = 0; i < n; ++i) {
    at(i).Written = false;
    if (at(i).Prev == -1) heads.push_back(i);
  }
  std::stable_sort(heads.begin(), heads.end(), [&](int32_t a, int32_t b) { return at(a).Top < at(b).Top; });

  std::vector<int32_t> seen(size_t(n), -1);  // the head whose walk last passed a block
  int64_t row = 1;
  for (int32_t h : heads) {
    const double t = std::nearbyint(at(h).Top / rowPitch);
    const int64_t target = std::isfinite(t) ? int64_t(std::clamp(t, -1.0, double(kMaxLayoutRows))) : 0;
    if (row < target) {
      for (int64_t k = 0; k < target - row - 1; ++k) text += u"\r\n";
      row = target;
    }
    int64_t lastCol = -1, lastRight = -1;
    for (int32_t i = h; i >= 0 && i < n && seen[size_t(i)] != h; i = at(i).Next) {
      seen[size_t(i)] = h;
      TPDFTextFunnelBlock& b = at(i);
      int64_t col = PDFRound(b.Left / columnPitch);
      if (lastCol + 1 >= col) col = b.Height / columnPitch >= double(b.Left - lastRight) ? lastCol + 1 : lastCol + 2;
      if (!b.Written) {
        for (size_t k = 0; k < b.Text.size(); ++k) {
          const int64_t c = col + 1 + int64_t(k);
          if (c >= 0 && c < columns) line[size_t(c)] = b.Text[k];
        }
        lastCol = col + int64_t(b.Text.size());
        b.Written = true;
      }
      lastRight = b.Right;
    }
    size_t end = line.size();
    while (end > 0 && line[end - 1] <= u' ') --end;
    if (HasRightToLeftText(line)) {
      std::u16string ordered = line.substr(0, end);
      PutLineInReadingOrder(ordered);
      while (!ordered.empty() && ordered.back() <= u' ') ordered.pop_back();
      text += ordered;
    } else {
      text.append(line, 0, end);
    }
    text += u"\r\n";
    ++row;
    std::fill(line.begin(), line.end(), u' ');
  }
}
