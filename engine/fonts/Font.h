// SPDX-License-Identifier: Apache-2.0
// Fonts the library writes text with: the 14 standard fonts, and installed
// TrueType faces embedded as Type0 fonts (Identity-H, a CIDFontType2
// descendant whose CIDs are the UTF-16 code units) with a subset of their
// program that holds only the characters used.
//
// For callers:
// - A font turns Unicode text into its codes (EncodeText), measures it in
//   1/1000 em (GetGlyphWidth) and tells which characters it can draw
//   (GetDrawableText). Standard fonts drop what WinAnsiEncoding (Symbol and
//   ZapfDingbats: their built-in encodings) lacks; embedded fonts keep all.
// - An embedded font remembers every character given to it; the document
//   asks it to rebuild its subset before it is written (UpdateEmbeddedSubset).
// - A failed embedding leaves the font without a dictionary and reference;
//   painters, pages and the API refuse such a font.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/WritingFont.h"

class TPDFDocument;
class TCMap;
class TPDFObject;

// Widths (1/1000 em) of single characters, looked up by halving once sorted.
class TKestrelWidthLookup {
 public:
  void Add(uint16_t code, int32_t width);
  // The width of code, 0 when it was never added.
  int32_t Lookup(uint16_t code);
  void Sort();
  int32_t GetCount() const { return Count; }

  int32_t Count = 0;
  std::vector<uint16_t> Codes;
  std::vector<int32_t> Widths;
  bool Sorted = false;
};

// The standard-font number (1..14) of the standard font names by API index 0..13.
extern const char* const kStandardFontNames[14];

class TPDFFont : public TPDFWritingFont {
 public:
  TPDFFont(TPDFStructure* structure, std::string_view resourceName);
  ~TPDFFont() override;

  // Makes the font standard font number (1..14) named name: its dictionary
  // (registered as an indirect object), its codes and widths.
  void SetupStandardFont(std::string_view name, int32_t number);
  // The code map of "MacRomanEncoding", or of WinAnsiEncoding for any other name.
  void SetEncoding(std::string_view name);
  bool HasGlyph(char16_t c) const;
  // 1/1000 em; U+00A0 measures as the space; 0 for a character the font lacks.
  int32_t GetGlyphWidth(char16_t c);
  // Adjustment of the pair of codes, 0 when the pair is not listed.
  int32_t GetKerning(uint32_t first, uint32_t second) const;
  int32_t FindKerningPair(uint32_t key) const;
  // The font's codes of text; a character the font lacks becomes the
  // space's code (one byte) or its own two bytes.
  std::string EncodeText(std::u16string_view text) const;
  // The characters of text that the font can draw, in order (U+00A0 kept).
  std::u16string GetDrawableText(std::u16string_view text);
  // Marks the characters used; with update, a changed set is embedded at once.
  void RecordUsedCharacters(std::u16string_view text, bool update);
  void UpdateEmbeddedSubset(bool final) override;

  // Embeds the installed face name ("Arial", "Arial [Bold]"; for an update the
  // base font with its subset tag) holding characters. type 2..5 subsets
  // (4 and 5 re-embed on every drawable text); charset is the Windows
  // character set (2 symbol). True when the subset was made and written.
  bool EmbedTrueTypeFont(std::string_view name, std::u16string_view characters, int32_t type, bool update,
                         int32_t charset, bool embedProgram);

  std::string BaseFont;
  std::string FontName;  // embedded fonts: the face name with its style suffix
  bool EmbedProgram = false;
  std::vector<int32_t> Widths;  // codes FirstCode..LastCode
  int32_t FirstCode = 0, LastCode = 0;
  int32_t Ascent = 0, Descent = 0;
  int32_t Units = 0;
  int32_t BoxLeft = 0, BoxTop = 0, BoxRight = 0, BoxBottom = 0;
  struct TKerningPair {
    uint32_t Key = 0;  // first code * 65536 + second code
    int32_t Adjustment = 0;
  };
  std::vector<TKerningPair> KerningPairs;
  std::unique_ptr<TCMap> CodeMap;
  TKestrelWidthLookup WidthLookup;
  bool Subsetting = false;
  bool SubsetAsUsed = false;
  bool SetChanged = false;  // characters were added since the last embedding
  int32_t EmbeddingType = 0;
  int32_t CharacterSet = 0;
  std::vector<uint8_t> UsedSet;  // one bit per UTF-16 code unit; 8192 bytes once subsetting
  std::vector<uint16_t> UsedCharacters;
  std::vector<uint16_t> UnicodeToGlyph;  // 65,536 glyph indices, 0xFFFF none

  // Whether the font is the two-byte kind (every code is two bytes long).
  bool TwoByteCodes() const { return Kind == 9; }

 private:
  void LoadSymbolicWidths(const int16_t* widths);
  // obj made an indirect object of the document; its reference.
  TPDFIndRef* RegisterIndirect(TPDFObject* obj);
};

// A new standard font (index 0..13: Courier ... ZapfDingbats) in doc's font
// list, named "KestrelF" and 8 unique hexadecimal characters; nullptr for an
// index out of range.
TPDFFont* AddStandardFont(TPDFDocument& doc, int32_t index);

// The document's font as a library font (nullptr for anything else).
TPDFFont* AsLibraryFont(TPDFWritingFont* font);

// Texts of the embedding, shared with the tests: the ToUnicode ranges of the
// sorted characters (blocks of at most 100), and the /W array of the sorted
// characters with their widths.
std::string BuildToUnicodeRanges(const std::vector<uint16_t>& characters);
std::string BuildCIDWidths(const std::vector<uint16_t>& characters, const std::vector<int32_t>& widths);
