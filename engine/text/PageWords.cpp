// SPDX-License-Identifier: Apache-2.0
// Page lines with character boxes: the page read in text mode into a funnel
// set for plain text, each block's characters placed along its baseline,
// then put into reading order as the plain text puts them.
#include "text/PageWords.h"

#include <algorithm>
#include <cmath>

#include "core/PageTree.h"
#include "fonts/PageFonts.h"
#include "text/PageText.h"
#include "text/TextFunnel.h"
#include "text/TextReadingOrder.h"

namespace {

// The box of character j of a block: the stretch of its baseline from the
// character's start to the next one's, raised by the block's height. The
// starts are the characters' page x where the baseline runs across the page,
// else the characters share the baseline evenly.
TPDFTextBox CharacterBox(const TPDFTextFunnelBlock& b, size_t j, const TPDFMatrix& toDrawn) {
  const size_t n = b.Text.size();
  const double bx = b.Corner2.x - b.Corner1.x, by = b.Corner2.y - b.Corner1.y;
  const bool across = std::fabs(bx) >= std::fabs(by) && std::fabs(bx) > 1e-9 && b.CharX.size() == n;
  auto at = [&](size_t k) {
    if (k >= n) return 1.0;
    const double t = across ? (b.CharX[k] - b.Corner1.x) / bx : double(k) / double(n);
    return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
  };
  const double t0 = at(j), t1 = at(j + 1);
  const TPDFPoint up{b.Corner4.x - b.Corner1.x, b.Corner4.y - b.Corner1.y};
  const TPDFPoint upEnd{b.Corner3.x - b.Corner2.x, b.Corner3.y - b.Corner2.y};
  const TPDFPoint p0{b.Corner1.x + t0 * bx, b.Corner1.y + t0 * by};
  const TPDFPoint p1{b.Corner1.x + t1 * bx, b.Corner1.y + t1 * by};
  TPDFTextBox box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const TPDFPoint& q : {p0, p1, TPDFPoint{p0.x + up.x, p0.y + up.y}, TPDFPoint{p1.x + up.x, p1.y + up.y},
                             TPDFPoint{p0.x + upEnd.x, p0.y + upEnd.y}, TPDFPoint{p1.x + upEnd.x, p1.y + upEnd.y}}) {
    const TPDFPoint d = TransformByMatrix(toDrawn, q);
    box.Left = std::min(box.Left, d.x);
    box.Right = std::max(box.Right, d.x);
    box.Bottom = std::min(box.Bottom, d.y);
    box.Top = std::max(box.Top, d.y);
  }
  if (!std::isfinite(box.Left) || !std::isfinite(box.Right) || !std::isfinite(box.Bottom) || !std::isfinite(box.Top))
    box = {};
  return box;
}

}  // namespace

bool IsTextSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

TPDFTextBox UniteBoxes(const TPDFTextBox& a, const TPDFTextBox& b) {
  return {std::min(a.Left, b.Left), std::min(a.Bottom, b.Bottom), std::max(a.Right, b.Right),
          std::max(a.Top, b.Top)};
}

bool ReadPageLines(TPDFPageTree& tree, int32_t n, int32_t pageBoxCode, TPDFPageLines& page, bool drawnLines) {
  page = {};
  TPDFDictionary* dict = tree.PageKeepingSelection(n);
  if (!dict) return false;
  page.Frame = DrawnPageOf(dict, pageBoxCode);
  TPDFTextFunnel funnel;
  SetFunnelForType(funnel, 8);
  funnel.WantsDrawnLines = drawnLines;
  TPDFRenderer renderer(&PageFonts(tree).Text);
  TTextCaptureDevice device(&funnel);
  TRenderOptions render;
  render.Page = dict;
  render.AcroForm = tree.InteractiveForm();
  renderer.RenderPage(device, render);
  // The plain text's writer orders the blocks.
  std::u16string text;
  funnel.GetPlainText(text);
  std::vector<size_t> order;
  page.Lines.reserve(funnel.OrderList.size());
  for (int32_t index : funnel.OrderList) {
    const TPDFTextFunnelBlock& b = funnel.Blocks[size_t(index)];
    TPDFTextLine line;
    const bool reordered = ReadingOrderOfLine(b.Text, order);
    line.Text.reserve(b.Text.size());
    line.Boxes.reserve(b.Text.size());
    for (size_t k = 0; k < b.Text.size(); ++k) {
      const size_t j = reordered ? order[k] : k;
      line.Text.push_back(b.Text[j] == u'\r' ? u' ' : b.Text[j]);
      line.Boxes.push_back(CharacterBox(b, j, page.Frame.ToDrawn));
    }
    page.Lines.push_back(std::move(line));
  }
  page.DrawnLines.reserve(funnel.DrawnLines.size());
  for (const TPDFTextFunnel::TDrawnLine& drawn : funnel.DrawnLines) {
    const TPDFPoint a = TransformByMatrix(page.Frame.ToDrawn, drawn.From);
    const TPDFPoint b = TransformByMatrix(page.Frame.ToDrawn, drawn.To);
    const TPDFTextBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (std::isfinite(box.Left + box.Bottom + box.Right + box.Top)) page.DrawnLines.push_back(box);
  }
  return true;
}

std::vector<TPDFPageWord> CutWords(const std::vector<TPDFTextLine>& lines) {
  std::vector<TPDFPageWord> words;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TPDFTextLine& line = lines[i];
    TPDFPageWord word;
    auto finish = [&]() {
      if (!word.Text.empty()) words.push_back(std::move(word));
      word = {};
    };
    for (size_t k = 0; k < line.Text.size(); ++k) {
      const char16_t c = line.Text[k];
      if (IsTextSpace(c)) {
        finish();
        continue;
      }
      const bool alone = IsUnspacedScript(c);
      if (alone) finish();
      word.Box = word.Text.empty() ? line.Boxes[k] : UniteBoxes(word.Box, line.Boxes[k]);
      word.Text.push_back(c);
      word.Line = int32_t(i);
      // A surrogate pair stays whole.
      if (c >= 0xD800 && c <= 0xDBFF && k + 1 < line.Text.size()) word.Text.push_back(line.Text[++k]);
      if (alone) finish();
    }
    finish();
  }
  return words;
}
