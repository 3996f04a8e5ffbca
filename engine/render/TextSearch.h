// Finding text in a page's lines as a reader would: case ignored, white
// space of any width and kind matching one space, the lines read as one
// running text (a line break is a space, none between characters of the
// scripts written without spaces), a word hyphenated at a line's end found
// whole or with its hyphen, soft hyphens ignored, typographic quotes
// matching plain ones. Optionally whole words only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/PageWords.h"

// One match: a box for each line it touches, in line order.
struct TPDFTextHit {
  std::vector<TPDFTextBox> Boxes;
};

// Searched text is cut to this many characters: longer text would be no
// phrase of one page.
inline constexpr size_t kMaxSearchLength = 1000;

// The search text as it is compared: folded, spaces collapsed and trimmed.
// Empty when nothing is left to look for.
std::u16string PrepareSearchText(const std::u16string& what);

// Every match of the prepared text in the lines, in text order, not
// overlapping one another.
std::vector<TPDFTextHit> FindInLines(const std::vector<TPDFTextLine>& lines, const std::u16string& prepared,
                                     bool wholeWords);
