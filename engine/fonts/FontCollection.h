// SPDX-License-Identifier: Apache-2.0
// The font collection: the font cache of one document view. It loads every
// font that a page selects once, keeps one record per font, and answers for
// the current font: code splitting, Unicode text, CMap lookups, widths, glyph
// keys and the glyph rasteriser. It owns the CMaps its fonts use and loads the
// predefined ones by name from the program's resources. The light ToUnicode
// scanner and the rules that pick an installed face for a font without a
// usable program of its own live here too.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/CMap.h"
#include "core/Utilities.h"
#include "fonts/FontRasterizer.h"
#include "platform/FontHost.h"

class TPDFObject;
class TPDFDictionary;
class TPDFArray;
class TPDFStream;
class TPDFIndRef;
class TPDFType3Rasterizer;
class TSharedFontPrograms;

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

// The 16-bit character codes of one shown string.
using TKestrelCodeList = std::vector<uint16_t>;

// /FontBBox as left = llx, top = ury, right = urx, bottom = lly.
struct TFontBoxRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// CID -> Unicode for the CIDs 0..354 of the standard Latin glyph order (the
// CFF standard strings); -1 where a CID has no Unicode value. Entry 0 is -1,
// entry 1 is 32 (space), entry 2 is 33 (exclam). Built on the first call.
const std::array<int32_t, 355>& StandardLatinCIDTable();

// The widths of a composite font's CIDs (/W, or a built-in table) and its
// /DW, by CID: a table as long as the highest CID given, 0xFFFF at most.
class TCIDWidthTable {
 public:
  // The first width given for a CID is the one kept; CIDs outside 0..0xFFFF are ignored.
  void Add(int64_t CID, int32_t Width);
  // Makes room for the CIDs up to Last before a range is added.
  void ReserveUpTo(int64_t Last);
  // The first default given is the one kept.
  void SetDefault(int32_t Width);
  // False when the CID has no width of its own.
  bool Find(int32_t CID, int32_t& Width) const;
  // False when no default was given.
  bool Default(int32_t& Width) const;
  // CIDs with a width of their own.
  size_t GetCount() const;

 private:
  std::vector<int32_t> ByCID;  // -1: no entry (a width of -1 counts as none)
  bool HasDefault = false;
  int32_t DefaultWidth = 0;
};

// The glyph keys of a simple font's 256 codes. Each points to the one copy
// of the key that its collection keeps for all its fonts (most fonts name
// the same glyphs), so a record holds 256 pointers rather than 256 strings.
class TGlyphKeyTable {
 public:
  // Every code with an empty key.
  TGlyphKeyTable();
  const std::string& operator[](size_t Code) const { return *FKeys[Code]; }
  // The 256 keys by code.
  const std::string* const* data() const { return FKeys.data(); }

 private:
  friend class TPDFFontCollection;
  std::array<const std::string*, 256> FKeys;
};

// The Unicode text of a simple font's 256 codes. Most codes have a text of
// one UTF-16 unit, kept in a table of 512 bytes; the texts of the others
// (none, or more than one unit: ligatures) are kept aside; only those of
// more than one unit take room there.
class TCodeTexts {
 public:
  TCodeTexts() = default;
  explicit TCodeTexts(const std::array<std::u16string, 256>& Texts);
  // The text of a code (0..255).
  std::u16string operator[](size_t Code) const;

 private:
  std::array<char16_t, 256> FUnits{};
  std::bitset<256> FAside;
  std::vector<std::pair<uint8_t, std::u16string>> FOthers;
};

// One loaded font. A Type0 font and its descendant share one record.
class TPDFFontCollectionData {
 public:
  TPDFFontCollectionData();
  ~TPDFFontCollectionData();
  TPDFFontCollectionData(const TPDFFontCollectionData&) = delete;
  TPDFFontCollectionData& operator=(const TPDFFontCollectionData&) = delete;

  // The font dictionary's object number; 0 for a dictionary given directly.
  int32_t ObjectNumber = 0;
  // Simple fonts: the advance of each code in thousandths of text space
  // (Type 3 fonts: in glyph space, from /Widths).
  std::array<double, 256> Widths{};
  // Vertical writing: /DW2 (position offset vy and displacement w1).
  int32_t VerticalOriginY = 880;
  int32_t VerticalAdvance = -1000;
  // The /BaseFont name, or the substitute's standard name.
  std::string LoadedName;
  // The glyph source (a Type 3 font's runs its glyph procedures); null when
  // the font was loaded without glyphs. Shared with the other fonts of the
  // collection drawn with the same installed face.
  std::shared_ptr<TPDFFontRasterizer> GlyphRasterizer;
  // The same rasteriser when it runs a Type 3 font's glyph procedures;
  // null otherwise.
  TPDFType3Rasterizer* Type3Glyphs = nullptr;
  // Simple fonts: the glyph key of each code (a glyph name, "CID:n", "U+XXXX").
  TGlyphKeyTable GlyphKeys;
  bool Composite = false;  // a Type0 font
  // Composite fonts: the widths of the CIDs and /DW; null for simple fonts.
  std::unique_ptr<TCIDWidthTable> CIDWidths;
  // From the font descriptor (thousandths; 0 when absent).
  double AscentHeight = 0, DescentDepth = 0;
  TFontBoxRect FontBox;
  // Simple fonts: the Unicode text of each code.
  TCodeTexts Unicodes;
  // Ranges of the /ToUnicode CMap as the light scanner reads them.
  TPDFCMap ToUnicodeRanges;
  int32_t FirstCode = 0, LastCode = 0;
  // Composite fonts: /CIDToGIDMap (CID -> glyph index, owned, OwnsCIDMap set)
  // or, for a substitute, the shared CID -> Unicode table of its collection.
  TWordPairList* CIDMap = nullptr;
  bool OwnsCIDMap = false;
  // Composite fonts of a CJK collection: its shared CID -> Unicode table, the
  // text of CIDs that no ToUnicode maps; null for other fonts.
  TWordPairList* CollectionUnicode = nullptr;
  // A ToUnicode map that builds on a collection's UCS2 map (usecmap
  // /Adobe-Korea1-UCS2): that collection's table, for the codes it leaves
  // out; null for other fonts.
  TWordPairList* ToUnicodeCollection = nullptr;
  bool EmbeddedCMap = false;  // /Encoding was an embedded CMap stream
  // Position of the encoding CMap in the collection's CMaps, -1 when none.
  int32_t CMapIndex = -1;
  // The parsed /ToUnicode CMap (an identity CMap when /ToUnicode is a name
  // of a composite or symbolic TrueType font); null when none.
  std::unique_ptr<TCMap> ToUnicodeCMap;
  bool OneByteCodes = false;
  // Composite fonts: the CMap name (a name ending "-V" writes vertically).
  std::string EncodingName;
  // The descendant's Registry-Ordering-Supplement, empty when absent.
  std::string CollectionName;
  bool IdentityCollection = false;
  std::string PanoseText;
  bool Embedded = false;    // a font program was found
  bool SubsetName = false;  // "ABCDEF+Name"
  // /Subtype of the dictionary that made the record (a Type0 font: its
  // descendant's, "CIDFontType0" or "CIDFontType2").
  std::string SubtypeName;

  // Switches that text showing tests (composite fonts):
  // code 32 is a word space (single-byte codes);
  bool SpaceIsWordSpace = false;
  // CIDMap is a CID -> glyph index table to use for glyph selection (both
  // are set together, from an embedded font's /CIDToGIDMap stream);
  bool GlyphMapEnabled = false;
  bool GlyphMapUsable = false;
  // CIDs follow StandardLatinCIDTable (a Latin Adobe-Identity font drawn
  // with a substitute);
  bool StandardOrdering = false;
  // ToUnicodeCMap is not used to pick glyphs (set for embedded programs,
  // whose glyphs are found by CID or glyph index, never by Unicode);
  bool ToUnicodeOff = false;
  // Passed to DrawGlyph; no rasteriser reads it.
  uint8_t GlyphFlags = 0;

  // Width of a CID from CIDWidths (no /DW fallback); false when the CID
  // has no entry.
  bool FindCIDWidth(int32_t CID, int32_t& Width) const;
  // /DW of a composite font; false for simple fonts.
  bool DefaultCIDWidth(int32_t& Width) const;

 private:
  friend class TPDFFontCollection;
  friend class TPDFFontLoader;
  std::unique_ptr<TWordPairList> FOwnedCIDMap;
};

class TPDFFontCollection {
 public:
  using TResolveEvent = std::function<TPDFObject*(TPDFObject*)>;
  using TLoadEvent = TPDFFontRasterizer::TLoadEvent;

  TPDFFontCollection();
  ~TPDFFontCollection();
  TPDFFontCollection(const TPDFFontCollection&) = delete;
  TPDFFontCollection& operator=(const TPDFFontCollection&) = delete;

  // --- The cache -------------------------------------------------------------

  // Object numbers of the loaded fonts, sorted, and the position of each in
  // Fonts.
  std::vector<int32_t> FontNumbers;
  std::vector<int32_t> FontPositions;
  std::vector<std::unique_ptr<TPDFFontCollectionData>> Fonts;
  // Resolves indirect references; unset, a reference resolves through its own
  // store.
  TResolveEvent OnResolve;
  // Wrap every decoding of a stream reached through a reference.
  TLoadEvent OnBeforeLoad, OnAfterLoad;
  // The selected font's record (not owned); null until a font is selected.
  TPDFFontCollectionData* CurrentFont = nullptr;
  // Make rasterisers while loading (every owner sets it right after creation).
  bool LoadGlyphs = false;
  // Set by the renderer in its text-extraction mode.
  bool TextExtraction = false;
  // Standard fonts without a program draw through installed-font outlines.
  bool SystemGlyphOutlines = false;
  // Embedded font programs and installed faces shared with the collections
  // of other threads drawing the same file (a page run's); null: each is
  // read here.
  std::shared_ptr<TSharedFontPrograms> SharedPrograms;
  // Every CMap loaded for this collection; fonts refer to one by position.
  std::vector<std::unique_ptr<TCMap>> CMaps;

  // Makes the font of Ref's object number current, loading it first when it
  // is not loaded. A null reference throws std::invalid_argument.
  void SelectFont(TPDFIndRef* Ref);
  // Makes an already loaded font current; unknown numbers change nothing.
  void SelectFontByNumber(int32_t Number);
  // Loads a font dictionary given directly and makes it current. A
  // dictionary with the same text as one loaded before gets that record
  // again, so a content stream that selects a direct font in a loop does not
  // load it over and over.
  void LoadAndSelectFont(TPDFObject* FontDict);
  // Turns one font dictionary into one new record (the last of Fonts).
  // Parent is the Type0 font while its descendant loads, else null.
  void LoadFont(TPDFObject* FontObject, TPDFDictionary* Parent);
  // Position of the record of a loaded object number, -1 when none.
  int32_t FindFont(int32_t Number) const;
  // The table of the keys, each kept once for all fonts of the collection.
  TGlyphKeyTable KeepGlyphKeys(const std::array<std::string, 256>& Keys);

  // Splits a string shown with the current composite font into codes.
  // Lengths, when given, receives the byte length of each code.
  int32_t GetCharCodes(std::string_view Bytes, TKestrelCodeList& Codes, std::vector<uint8_t>* Lengths = nullptr) const;
  // The Unicode text of one code of the current font (empty without one).
  void GetUnicode(int32_t Code, std::u16string& Text) const;
  // The first target of the code in the CMap at Index or its usecmap parent;
  // -1 when unmapped or Index is out of range. A code of known byte length
  // (Length > 0) is looked up among codes of that length first: <20> and
  // <0020> are different codes.
  int32_t LookupCMapCode(int32_t Index, int32_t Code, uint32_t Length = 0) const;
  // Parses CMap text and keeps it unless a CMap of that name is loaded.
  int32_t LoadCMapFromText(const std::string& Name, std::string_view Text);
  // The CMap of that name, loaded from the predefined CMaps when needed; -1
  // when it is neither loaded nor predefined.
  int32_t LoadPredefinedCMap(const std::string& Name);
  // The names the renderer's part of the code uses for the same two.
  int32_t FindOrLoadCMap(const std::string& Name) { return LoadPredefinedCMap(Name); }
  int32_t ParseCMapText(const std::string& Name, std::string_view Text) { return LoadCMapFromText(Name, Text); }
  // OnResolve when set, else the reference's own store; other objects come
  // back as they are (a chain of references is followed a few steps).
  TPDFObject* ResolveObject(TPDFObject* Obj) const;
  // The rasteriser of an installed face: Load makes it on the first request
  // for the face, and every later font of the collection drawn with that
  // face shares it, so the face's program is read and parsed once and each
  // glyph outlined once however many font dictionaries name it. Dingbats
  // tells the dingbats stand-in apart from its face. A null result of Load
  // is not kept.
  std::shared_ptr<TPDFFontRasterizer> InstalledFaceRasterizer(
      const TFont& Face, bool Dingbats, const std::function<std::shared_ptr<TPDFFontRasterizer>()>& Load);

  // /W of a CID font; /W arrays that name more CIDs than exist are cut.
  static std::unique_ptr<TCIDWidthTable> ReadCIDWidths(const TPDFArray* W, int32_t DefaultWidth,
                                                       const TResolveEvent& Resolve = nullptr);
  // Widths from packed, compressed data (see ReadPackedCIDWidths in the
  // .cpp for the layout).
  static std::unique_ptr<TCIDWidthTable> ReadPackedCIDWidths(std::string_view Packed, int32_t DefaultWidth);
  // The character set of a CID font without a program; loads its CMap
  // (CMapIndex) and picks its CID -> Unicode table (CIDMap, not owned).
  int32_t ChooseCIDCollection(const std::string& CMapName, const std::string& CollectionName,
                              int32_t& CMapIndex, TWordPairList*& CIDToUnicode);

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

 private:
  // Records of fonts given directly, by the dictionary's text.
  std::unordered_map<std::string, int32_t> FDirectFonts;
  // The glyph keys that the records' key tables point to.
  std::unordered_set<std::string> FGlyphKeys;
  // The table KeepGlyphKeys made last.
  TGlyphKeyTable FLastGlyphKeys;
  // InstalledFaceRasterizer's rasterisers by face.
  std::unordered_map<std::string, std::shared_ptr<TPDFFontRasterizer>> FInstalledFaces;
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
