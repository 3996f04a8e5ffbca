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

// Rows of cells. Columns are parted by the upright lines the page draws
// among the words or, where it draws none, by the gaps that run down the
// whole height of the rows: wider than a space, or as narrow as one where
// the words on one side line up on it (numbers set flush right, text set
// flush left). A phrase that crosses a column's edge (a heading over several
// columns) stays in the first; a currency sign or a per cent sign stays with
// its number. A row is one line of words, or several where a cell's text
// wraps: the lines between two horizontal lines where such lines part most
// rows or the page draws a grid, else lines closer together than the rows
// are. A cell's lines are joined by spaces. Every row has as many cells as
// the table has columns. Empty when the area holds no words.
using TTextTable = std::vector<std::vector<std::u16string>>;
TTextTable TableOfWords(const TPDFPageLines& page, const TPDFTextBox* area);

// The table as text: cells apart by tabs, rows ended by CR LF.
std::u16string TableText(const TTextTable& table);

// The number a table's cell shows, as a spreadsheet takes it.
struct TCellNumber {
  double Value = 0;      // a per cent as its fraction: "12.5%" is 0.125
  int32_t Decimals = 0;  // digits after the decimal point
  bool Grouped = false;  // thousands set apart
  bool Percent = false;
};

// Whether the cell is one number: digits with "," or "." between groups of
// three and a decimal point or comma (both in a number: the last is the
// decimal one; one comma before three digits groups them), a minus sign or
// brackets for a negative amount, a currency sign before or after it and a
// per cent sign after, spaces between them.
bool ReadCellNumber(const std::u16string& cell, TCellNumber& number);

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
