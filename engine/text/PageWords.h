// SPDX-License-Identifier: Apache-2.0
// The plain text of a page as copying it gives it (one line per block of
// the text funnel, right-to-left lines in reading order), with the box of
// every character on the page as drawn, and the page's words cut from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/Renderer.h"

class TPDFPageTree;
class TPDFDictionary;

// A box on the page as drawn, in points, y upward from its bottom-left
// corner.
struct TPDFTextBox {
  double Left = 0, Bottom = 0, Right = 0, Top = 0;
};

// One line of the plain text and the box of each of its units (surrogate
// pairs share one box).
struct TPDFTextLine {
  std::u16string Text;
  std::vector<TPDFTextBox> Boxes;
};

struct TPDFPageLines {
  std::vector<TPDFTextLine> Lines;
  // With drawnLines: the straight lines the page draws across or down it
  // (its rules), each as the box from one end to the other.
  std::vector<TPDFTextBox> DrawnLines;
  TDrawnPage Frame;
};

// The lines of page n (1-based) of the tree, read with its text fonts, and
// with drawnLines the lines it draws; false when there is no such page. The
// selected page stays as it was.
bool ReadPageLines(TPDFPageTree& tree, int32_t n, int32_t pageBoxCode, TPDFPageLines& page,
                   bool drawnLines = false);

struct TPDFPageWord {
  std::u16string Text;
  TPDFTextBox Box;
  int32_t Line = 0;  // index into the lines
};

// The words of the lines: runs of units between white space, and each
// ideograph or kana of the scripts written without spaces on its own.
std::vector<TPDFPageWord> CutWords(const std::vector<TPDFTextLine>& lines);

// White space as the text of a page holds it (spaces, tabs, the no-break
// and the typographic spaces).
bool IsTextSpace(char16_t c);

// The union of two boxes.
TPDFTextBox UniteBoxes(const TPDFTextBox& a, const TPDFTextBox& b);
