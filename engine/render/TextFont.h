// SPDX-License-Identifier: Apache-2.0
// What text showing (and text capture) read of the current font: the fields
// of the font collection's current record under the names the text routines
// use, with the two lookups of the collection they need. The renderer fills
// one per shown string (TPDFRenderer::GetTextFont); nothing here is owned.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/Matrix.h"
#include "render/GraphicsState.h"

class TCMap;
class TPDFDictionary;
class TPDFFontRasterizer;
class TPDFType3Rasterizer;
class TWordPairList;

struct TPDFTextFont {
  // The glyph source; without one glyphs take their room but draw nothing.
  TPDFFontRasterizer* Rasterizer = nullptr;
  int32_t ObjectNumber = 0;
  std::string Name;
  bool Composite = false;
  // A composite font whose CMap writes vertically (its name ends in "-V").
  bool Vertical = false;

  // Type 3: widths are in glyph space, FontMatrix takes glyph space to text
  // space. A glyph is the content text GetCharProc gives for its key, run
  // with Type3Font as its resource owner. Reselect makes the font current
  // again after a glyph procedure chose others.
  bool Type3 = false;
  // The rasteriser that keeps the Type 3 font's procedures and inline
  // images; null for other fonts.
  TPDFType3Rasterizer* Type3Glyphs = nullptr;
  TPDFMatrix FontMatrix{0.001, 0, 0, 0.001, 0, 0};
  TPDFDictionary* Type3Font = nullptr;
  std::function<bool(const std::string& key, std::string& text)> GetCharProc;
  std::function<void(int32_t objectNumber)> Reselect;

  // Simple fonts: 256 widths in thousandths of text space (glyph space for
  // Type 3) and 256 glyph keys, indexed by code. Either may be missing.
  const double* Widths = nullptr;
  const std::string* const* GlyphKeys = nullptr;

  // Composite fonts.
  // The width of a CID, and the default width; unset when the font has no
  // width list (every glyph is then one em).
  std::function<bool(int32_t cid, int32_t& width)> CIDWidth;
  std::function<bool(int32_t& width)> DefaultCIDWidth;
  int32_t VerticalOriginY = 880;   // vy: where the vertical origin lies above the glyph's
  int32_t VerticalAdvance = -1000; // w1: the move down from one glyph to the next
  const TCMap* ToUnicodeCMap = nullptr;
  // The ToUnicode CMap does not pick glyphs (the font brings its own program).
  bool ToUnicodeOff = false;
  TWordPairList* GlyphMap = nullptr;  // code or CID to glyph index
  bool GlyphMapEnabled = false;          // the map is the font's own CIDToGIDMap
  // CID -> Unicode of the font's CJK collection, for CIDs without ToUnicode.
  TWordPairList* CollectionUnicode = nullptr;
  // CID -> Unicode of the collection a ToUnicode map builds on, for its gaps.
  TWordPairList* ToUnicodeCollection = nullptr;
  int32_t CMapIndex = -1;                // encoding CMap in the collection, -1 none
  bool SpaceFlag = false;                // code 32 is a word space
  bool StandardOrdering = false;
  // Unicode value of each CID of the standard Latin ordering (-1 none);
  // empty when the table is not available.
  const int32_t* StandardLatinCIDs = nullptr;
  size_t StandardLatinCIDCount = 0;
  std::string SubtypeName;               // "CIDFontType0", "CIDFontType2", "Type1" ...
  // Splits a shown string into character codes (composite fonts) and the
  // byte length of each.
  std::function<void(const std::string& bytes, std::vector<uint16_t>& codes, std::vector<uint8_t>& lengths)>
      SplitCodes;
  // The first target of a code in a CMap of the collection, -1 when unmapped;
  // length is the code's byte length as the text was split (0: not known).
  std::function<int32_t(int32_t cmapIndex, int32_t code, uint32_t length)> LookupCMapCode;

  // Text capture: the Unicode text of a code (a byte of a simple font, a
  // CID or Unicode value of a composite one), and the font's vertical
  // metrics in thousandths (0 when the font gives none).
  std::function<void(int32_t code, std::u16string& text)> GetUnicode;
  double Ascent = 0, Descent = 0;
  double BoxTop = 0, BoxBottom = 0;
};

// One glyph of a shown string as text showing finds it.
struct TPDFShownGlyph {
  int32_t Code0 = 0;  // the code as split from the string (a simple font's byte)
  int32_t CodeLength = 1;  // its length in bytes
  int32_t Code = 0;   // a composite font's code after the encoding CMap
  std::string Key;    // the glyph key the rasteriser draws
  double Width = 0;   // the advance, glyph units, without spacing
  double Spacing = 0; // character and word spacing, glyph units
};

// Walks the operands of one text-showing operator (strings and TJ numbers,
// oldest first) as text showing places glyphs. X and Y are the pen in glyph
// units and move past each glyph after OnGlyph has seen it; a TJ number
// moves them by Adjust (glyph units) when OnAdjust agrees.
struct TPDFShownTextWalk {
  const TPDFTextFont& Font;
  double CharSpace = 0, WordSpace = 0;  // glyph units
  double UnitX = 0.001, UnitY = 0.001;  // text space per glyph unit and point of size
  double X = 0, Y = 0;
  std::function<void(const TPDFShownGlyph& glyph)> OnGlyph{};
  std::function<bool(double adjust)> OnAdjust{};

  void Walk(const std::vector<TPDFOperand>& shown);
};
