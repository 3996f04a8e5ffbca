// SPDX-License-Identifier: Apache-2.0
// The text of a page, or of an area of it, in two forms besides its lines as
// the page sets them: joined into paragraphs, and as a table of cells. Both
// are made from the page's words and their boxes (PageWords.h); the area is
// a box of the page as drawn, and a word is in it when its middle is.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "text/PageWords.h"

// The lines of each paragraph joined by single spaces (none between
// characters of the scripts written without spaces), a word hyphenated at a
// line's end made whole as JoinHyphenatedWord decides, paragraphs apart by a
// blank line, columns in the order the plain text reads them. Lines end with
// CR LF. Empty when the area holds no words.
//
// A paragraph ends where the next line is further below than the lines of
// its column are apart, where it is indented, where its font is of another
// size, and after a short line: one that left room for the next line's first
// word.
std::u16string JoinedText(const TPDFPageLines& page, const TPDFTextBox* area);

// Rows of cells: the words' rows (words side by side on the page), their
// columns parted by the upright lines the page draws among them or, where it
// draws none, by the gaps that run down the whole height of the rows. Rows
// that horizontal lines part are kept apart; where such lines part most rows,
// the lines of text between two of them (a cell's text that wraps) are one
// row. Every row has as many cells as the table has columns. Empty when the
// area holds no words.
using TTextTable = std::vector<std::vector<std::u16string>>;
TTextTable TableOfWords(const TPDFPageLines& page, const TPDFTextBox* area);

// The table as text: cells apart by tabs, rows ended by CR LF.
std::u16string TableText(const TTextTable& table);

// The words of the lines as JoinHyphenatedWord looks them up: case and
// accents folded, the punctuation around them cut off, a hyphen inside a
// word kept as "-".
std::unordered_set<std::u16string> WordsForHyphenation(const std::vector<TPDFTextLine>& lines);

// The word that head (the last word of a line, ending in a hyphen) and tail
// (the first word of the next line) make. There is no dictionary; the
// evidence is taken in this order:
// 1. a soft hyphen (U+00AD) goes: the word is whole without it;
// 2. the compound written with its hyphen inside a line elsewhere in the
//    page's words keeps the hyphen ("well-" "known" and "well-known");
// 3. the word written whole elsewhere loses it ("net-" "work" and "network");
// 4. a capital letter or a digit after the hyphen keeps it ("Franco-"
//    "German", "1990-" "1995");
// 5. otherwise the hyphen goes: a line's end is where automatic hyphenation
//    breaks words.
// Empty when head does not end in a hyphen after a letter or digit, or tail
// does not start with one: then the two are words of their own.
std::u16string JoinHyphenatedWord(const std::u16string& head, const std::u16string& tail,
                                  const std::unordered_set<std::u16string>& pageWords);
