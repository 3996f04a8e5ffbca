// SPDX-License-Identifier: Apache-2.0
// Text as a reader reads it: lines that hold right-to-left script (Hebrew,
// Arabic) put from the order they are drawn in, left to right on the page,
// into reading order, and the presentation forms of those scripts (the
// shaped letters a font draws) taken back to the letters they show.
#pragma once

#include <string>
#include <vector>

// True when the text holds a letter of a right-to-left script.
bool HasRightToLeftText(const std::u16string& text);

// One line drawn left to right, put into reading order by the Unicode
// bidirectional algorithm: the line's direction is that of most of its
// letters, runs of right-to-left letters read from the right, and numbers
// and Latin words inside them stay left to right. A line without
// right-to-left letters, or when the bidirectional library cannot be
// loaded, is left as it is.
void PutLineInReadingOrder(std::u16string& line);
// The same order as a map: order[k] is the unit of the drawn line that
// stands at k in reading order. False (order empty) when the line keeps the
// order it is drawn in.
bool ReadingOrderOfLine(const std::u16string& line, std::vector<size_t>& order);

// The text of one glyph as it stands in a line drawn left to right: the
// letters of a right-to-left ligature (lam and alef) reversed, so that
// putting the line into reading order puts them back in theirs. Beside
// digits or left-to-right letters only the right-to-left stretches are
// reversed; text without right-to-left letters is left as it is.
void PutGlyphTextInDrawnOrder(std::u16string& text);

// Hebrew and Arabic presentation forms (U+FB1D to U+FDFF, U+FE70 to
// U+FEFF) become the letters and marks they show (their compatibility
// decomposition, without the space before an isolated vowel sign): the
// ligature U+FEFB gives lam and alef, U+FE8E alef. Other text is kept.
void ExpandPresentationForms(std::u16string& text);
