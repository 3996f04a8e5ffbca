// SPDX-License-Identifier: Apache-2.0
// Text laid invisibly over a one-page PDF (the words read from a scan's
// picture), so that readers search, select and copy it where it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A word and its box in points from the page's top-left corner. Turns: the
// quarter turns clockwise that stand the word upright (1: its text runs up
// the page).
struct TInvisibleWord {
  std::u16string Text;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Turns = 0;
};

// Appends to pdf (a whole, unencrypted one-page file with a classic
// cross-reference table, as cairo writes them) an update that draws the
// words over the page in text render mode 3, each stretched across its box,
// with a font that has no glyphs and a map from its codes to the words'
// text. The result goes to out; false, with out untouched, when pdf cannot
// be read so, or when no word has a box of some size.
bool AddInvisibleTextLayer(std::string_view pdf, const std::vector<TInvisibleWord>& words, std::string& out);
