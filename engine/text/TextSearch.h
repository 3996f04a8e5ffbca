// SPDX-License-Identifier: Apache-2.0
// Finding text in a page's lines as a reader would: case ignored, characters
// compared as Unicode's compatibility decomposition and case folding make
// them (ligatures as their letters, "ß" as "ss", full-width forms as the
// plain ones), accents ignored where the search has none unless asked to
// count, white space of any width and kind matching one space, the lines read
// as one running text (a line break is a space, none between characters of
// the scripts written without spaces), a word hyphenated at a line's end
// found whole or with its hyphen, soft hyphens ignored, typographic quotes
// matching plain ones. Optionally whole words only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/PageWords.h"

// One match: a box for each line it touches, in line order.
struct TPDFTextHit {
  std::vector<TPDFTextBox> Boxes;
};

struct TPDFFindOptions {
  // Only where the text stands as whole words.
  bool WholeWords = false;
  // Accents count: "resume" does not find "résumé". When they do not, an
  // accent of the search must still be on the page, but the page's accents
  // need not be in the search.
  bool MatchAccents = false;
};

// Searched text is cut to this many characters once folded: longer text
// would be no phrase of one page.
inline constexpr size_t kMaxSearchLength = 1000;

// The search text as it is compared: folded, spaces collapsed and trimmed.
// Empty when nothing is left to look for.
std::u32string PrepareSearchText(const std::u16string& what);

// Every match of the prepared text in the lines, in text order, not
// overlapping one another. The boxes are those of the characters of the page
// that the match covers: a character folded to several ("ﬁ") is covered
// whole when a match takes any of them.
std::vector<TPDFTextHit> FindInLines(const std::vector<TPDFTextLine>& lines, const std::u32string& prepared,
                                     const TPDFFindOptions& options);
