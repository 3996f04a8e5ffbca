// SPDX-License-Identifier: Apache-2.0
// Widths of the 14 standard fonts (1/1000 em), generated at build time from
// the installed metrics of their metric-compatible URW counterparts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kLatinGlyphCount = 229;

// A glyph of the Symbol font: its name, its code in the font's built-in
// encoding, its Unicode value and its width.
struct TSymbolGlyph {
  const char* Name;
  int Code;
  uint32_t Unicode;
  int Width;
};

// Fonts in the order Courier, Courier-Bold, Courier-BoldOblique,
// Courier-Oblique, Helvetica, Helvetica-Bold, Helvetica-BoldOblique,
// Helvetica-Oblique, Times-Roman, Times-Bold, Times-Italic, Times-BoldItalic;
// glyphs in the order of the Latin glyph set (resources/LatinGlyphSet.inc).
extern const int16_t kStandardLatinWidths[12][kLatinGlyphCount];

// The Symbol glyphs in code order.
extern const TSymbolGlyph kSymbolGlyphs[];
extern const int kSymbolGlyphCount;

// ZapfDingbats widths of codes 32..254 (0 for codes outside its encoding).
extern const int16_t kZapfDingbatsWidths[223];

// Built-in widths of CID fonts named HeiseiKakuGo-W5, keyed by Unicode value:
// zlib data that inflates to blocks of 513 bytes, each the high byte of its
// codes followed by 256 big-endian 16-bit widths (0 for none).
extern const unsigned char kHeiseiKakuGoW5Widths[];
extern const size_t kHeiseiKakuGoW5WidthsSize;
