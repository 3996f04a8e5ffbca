// The font collection: the font cache of one document view. So far it holds
// the light ToUnicode scanner and the rules that pick an installed face for a
// font without a usable program of its own; the cache itself builds on these.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FontHost.h"

class TKestrelStringList;
class TPDFFontRasterizer;

// The UTF-16 units that the first code of a range maps to; the code low + k
// maps to each unit + k.
using TResultCodes = std::vector<int32_t>;

struct TPDFCMapEntry {
  uint16_t Low = 0;
  uint16_t High = 0;
  TResultCodes Targets;
};

// Ranges of a ToUnicode CMap in the order they were read; a bfchar entry is a
// range whose low equals its high.
using TPDFCMap = std::vector<TPDFCMapEntry>;

// Font descriptor /Flags bits that substitution looks at.
enum : int32_t {
  kFontFlagFixedPitch = 1,
  kFontFlagSerif = 2,
  kFontFlagSymbolic = 4,
  kFontFlagScript = 8,
  kFontFlagItalic = 64,
};

class TPDFFontCollection {
 public:
  // --- ToUnicode text reader -------------------------------------------------
  // The scanner consumes its text from the front; none of these throws.

  // Reads the next "<hex>" token and consumes the text through its ">".
  // Returns -2 (and consumes through the "[") when an array opens before the
  // next token, -1 (and empties the text) when no token is left, and -1 for a
  // token that is not a hexadecimal number. Digits gets the token's length.
  static int32_t ReadHexCode(std::string_view& Text, int32_t& Digits);
  // Like ReadHexCode, but a token longer than four digits gives one value per
  // group of four (a shorter remainder is ignored). The end and array signals
  // come back as the one-item lists (-1) and (-2).
  static TResultCodes ReadHexTargets(std::string_view& Text);
  // The bfrange/bfchar (or cidrange/cidchar) entries of a ToUnicode CMap text.
  // A text without a codespace gives no ranges. OneByte is set when the first
  // codespace code has exactly two digits.
  static TPDFCMap ReadToUnicodeRanges(std::string_view Text, bool& OneByte);
  // The 256 texts with every code that a range covers replaced by that range's
  // text; when ranges overlap, the last one decides.
  static std::array<std::u16string, 256> RangesToUnicodes(const TPDFCMap& Ranges,
                                                          const std::array<std::u16string, 256>& Texts);

  // --- Font substitution -------------------------------------------------------

  // Sets Font's face and style for the font named FontName (the loader's
  // current name) from the faces installed for the default character set;
  // without a fitting face it picks Arial, Courier New or Times New Roman by
  // the descriptor flags and adds italic when Flags say so.
  static void ChooseWindowsFont(TFont& Font, const std::string& FontName, int32_t Flags);
  // The same over a given list of installed faces.
  static void ChooseWindowsFontFrom(const TKestrelStringList& Installed, TFont& Font, const std::string& FontName,
                                    int32_t Flags);
  // Replaces Rasterizer by a new installed-font rasteriser whose font gets
  // FaceName when installed for Charset, else the face's native name, else a
  // face chosen by ChooseWindowsFont; it keeps the default face when nothing
  // is installed for Charset at all.
  static void SubstituteWindowsFont(std::unique_ptr<TPDFFontRasterizer>& Rasterizer, const std::string& FontName,
                                    int32_t Flags, const std::string& CMapName, int32_t Charset,
                                    const std::string& FaceName);
  // The font object SubstituteWindowsFont gives its rasteriser.
  static TFont SubstituteFont(const std::string& FontName, int32_t Flags, int32_t Charset,
                              const std::string& FaceName);
  // The character set of a CID font by its CMap name and collection name
  // ("Adobe-Japan1-6"); CodePage gets the code page of the CID-to-Unicode
  // table (932, 936, 949, 950) or 0 when the table stays unchanged.
  static int32_t CIDCollectionCharset(const std::string& CMapName, const std::string& CollectionName,
                                      int32_t& CodePage);
  // The face for a CID font without a program, from its /BaseFont, family
  // (TrueType for CIDFontType2), descriptor flags and /Style /Panose bytes.
  // ForceShiftJIS is set when the face must use character set 128 whatever
  // the CMap says.
  static std::string ChooseCIDFace(const std::string& BaseFont, bool TrueTypeFamily, int32_t Flags,
                                   const std::string& PanoseText, bool& ForceShiftJIS);
  // The native (code-page) name of a CJK face, found by prefix of FaceName;
  // WithSpace asks for the spaced form of the four Japanese faces. Empty
  // when there is none.
  static std::string NativeFaceName(const std::string& FaceName, bool WithSpace);
};

// The fourteen standard fonts, numbered 1..14 as the font loader and the
// library fonts use them.
struct TStandardFontRow {
  const char* BaseFont;
  int32_t Left, Bottom, Right, Top;  // 1/1000 em
  int32_t Ascent, Descent;
  const char* Aliases;    // names separated (and ended) by "*"
  const char* TableName;  // the Windows face with its style, "Arial,Bold"
};
extern const std::array<TStandardFontRow, 14> StandardFontTable;

// The standard-font number of a name: the last row whose alias list holds the
// name followed by "*"; 0 when none (and for an empty name).
int32_t StandardFontIndex(std::string_view Name);
