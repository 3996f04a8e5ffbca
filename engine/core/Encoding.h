// SPDX-License-Identifier: Apache-2.0
// Fixed knowledge about simple-font encodings: the Latin, expert and Symbol
// glyph sets with their codes, the widths of the 14 standard fonts, the glyph
// name to Unicode list, the PDFDocEncoding and ZapfDingbats code to Unicode
// tables, the dingbats substitute font and the installed font names.
//
// The tables are built when the program starts and are read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TPDFArray;
class TKestrelStringList;

// 256 glyph names indexed by code.
using TGlyphNameArray = std::array<std::string, 256>;
// 256 widths (1/1000 em) indexed by code.
using TGlyphWidthArray = std::array<double, 256>;

// Base encodings (the type argument of BuildStandardEncoding).
enum : int {
  kStandardEncoding = 0,
  kMacRomanEncoding = 1,
  kWinAnsiEncoding = 2,
  kPDFDocEncoding = 3,
  kMacExpertEncoding = 4,
  kSymbolEncoding = 5,  // the Symbol font's built-in encoding
};

// Standard-font numbers (GetStandardFontWidths): 1..12 Courier, Courier-Bold,
// Courier-BoldOblique, Courier-Oblique, Helvetica, Helvetica-Bold,
// Helvetica-BoldOblique, Helvetica-Oblique, Times-Roman, Times-Bold,
// Times-Italic, Times-BoldItalic; 13 Symbol; 14 ZapfDingbats.

// The glyph names of a base encoding. Codes without a glyph get ".notdef",
// except WinAnsiEncoding ("space" at 160, "hyphen" at 173, "bullet" at every
// other unused code from 33), MacRomanEncoding ("space" at 202) and the Symbol
// encoding (empty names). An unknown type gives ".notdef" everywhere.
void BuildStandardEncoding(int type, TGlyphNameArray& names);

// For the Symbol encoding: "U+XXXX" names of each glyph's Unicode value; other
// types give empty names.
void BuildUnicodeGlyphNames(int type, TGlyphNameArray& names);

// The glyph key "U+XXXX" (at least four upper-case hex digits) of a Unicode value.
std::string UnicodeGlyphKey(uint32_t value);

// Applies a /Differences array: numbers set the code, names are stored at
// successive codes (codes outside 0..255 are skipped), other items ignored.
void ApplyDifferences(TGlyphNameArray& names, const TPDFArray* differences);

// Each name's Unicode value as one UTF-16 unit (0 when unknown).
void GlyphNamesToUnicode(const TGlyphNameArray& names, std::array<char16_t, 256>& out);

// Each name as a WinAnsiEncoding character (one byte), or for a "CID:n" name
// without one the character n; empty when there is none. A "CID:" name whose
// number is damaged gives an empty string.
void GlyphNamesToChars(const TGlyphNameArray& names, TGlyphNameArray& out);

// Widths of the glyphs named at each code in a standard font: 750 for a name
// the font lacks; ZapfDingbats widths go by code (codes 0..31 and 255 are left
// as they are); another font number leaves the widths untouched.
void GetStandardFontWidths(int font, const TGlyphNameArray& names, TGlyphWidthArray& widths);

// One glyph of the Latin glyph set: its name, Unicode value and codes in
// StandardEncoding, MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding
// (-1 where not encoded).
struct TStandardGlyph {
  const char* Name;
  uint16_t Unicode;
  int16_t Codes[4];
};
// The Latin glyph set (kLatinGlyphCount entries, resources/StandardFontMetrics.h).
const TStandardGlyph* StandardGlyphTable();

// 1-based index of a name in the Latin glyph set (case-sensitive), 0 when absent.
int StandardGlyphIndex(std::string_view name);

// The Unicode value of a glyph name from the glyph list; "C" followed by
// decimal digits gives that number; 0 when unknown.
int GlyphNameToUnicode(std::string_view name);

// The text a glyph name stands for when the glyph list does not hold the
// name itself: a variant's suffix is dropped ("one.oldstyle" is "1"), a
// ligature's parts are joined by "_" ("f_f_i" is "ffi"), and "uniXXXX..." and
// "uXXXX" to "uXXXXXX" give their hexadecimal values. Empty when a part has
// no value.
std::u16string GlyphNameText(std::string_view name);

// The first Latin, else Symbol glyph with this Unicode value; empty when none.
std::string UnicodeToGlyphName(uint32_t value);

// The WinAnsiEncoding code of the first Latin glyph with this Unicode value;
// 0 when none has it or that glyph is not in WinAnsiEncoding.
uint8_t UnicodeToWinAnsiCode(uint32_t value);

// Code to Unicode tables, filled at start-up.
const std::array<uint16_t, 256>& PDFDocEncodingToUnicode();
const std::array<uint16_t, 256>& ZapfDingbatsToUnicode();

// The face names of the installed fonts that cover a Windows character set
// (0 ANSI, 2 Symbol, 128 Shift-JIS, 129 Hangul, 134 GB2312, 136 Big5, ...),
// sorted; built on first use and kept (the cache owns the list).
TKestrelStringList* GetInstalledFontNames(int charSet);

// The enumeration step of GetInstalledFontNames: appends a face name unless it
// repeats the last one (ignoring case) or names a vertical-writing face ("@").
void CollectFontFaceName(TKestrelStringList& list, const std::string& face);

// Fills the PDFDocEncoding and ZapfDingbats code-to-Unicode tables.
void FillUnicodeTables(std::array<uint16_t, 256>& pdfDoc, std::array<uint16_t, 256>& zapfDingbats);

// The built-in widths of CID fonts named HeiseiKakuGo-W5, packed and
// zlib-compressed (see resources/StandardFontMetrics.h for the layout).
std::string_view PackedHeiseiKakuGoW5Widths();

// The dingbats substitute font (TrueType), a copy of the bytes built into
// the program; empty when the program carries none.
void LoadDingbatsFontData(std::string& out);
