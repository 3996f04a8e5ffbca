// SPDX-License-Identifier: Apache-2.0
// The glyph rasteriser for fonts whose outlines are PostScript charstrings:
// embedded Type 1 programs, bare and CID-keyed CFF programs, and OpenType
// fonts with a "CFF " table.
//
// Work is done in two stages. Loading turns the program into lists of byte
// strings (glyph names, charstrings, subroutines, a 256-entry encoding and a
// scale). Interpretation runs one glyph's charstring and sends each command,
// in the form shared by Type 1 and Type 2 charstrings, to a
// TCharStringOutput: drawing sends them straight into a recorded shape that
// is cached per glyph key; GetGlyphCommands writes them as text lines such as
// "rmoveto(10,20)" or "rrcurveto(1,2,3,4,5,6) rr".
//
// Nothing here throws on bad font data: loaders return false and keep what
// they could read, and a glyph that cannot be found draws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/NameIndex.h"
#include "fonts/FontRasterizer.h"
#include "fonts/GenericCanvas.h"
#include "fonts/GlyphShapeCache.h"

class TStream;

// Font DICT number per glyph index of a CID-keyed CFF font (FDSelect gives
// one byte per glyph).
using TFDSelect = std::vector<uint8_t>;

// What a charstring interpreter reads, in order.
class TCharStringOutput {
 public:
  virtual ~TCharStringOutput() = default;
  // A command that places the glyph, moves the pen or ends the glyph:
  // hsbw, sbw, setcurrentpoint, rmoveto, rlineto, rrcurveto, flex, t2flex,
  // closepath, endchar and seac. Operands come as read, numbers in text;
  // Tag names the operator an rrcurveto or rlineto was made from.
  virtual void Command(std::string_view Word, std::initializer_list<std::string_view> Operands,
                       std::string_view Tag) = 0;
  // Everything that draws nothing, as its text line: hints and masks,
  // operands that no command took, unknown operators.
  virtual void Note(std::string Line) { (void)Line; }
};

// The commands as the lines of a glyph command list.
class TCharStringText : public TCharStringOutput {
 public:
  explicit TCharStringText(std::vector<std::string>& Lines) : FLines(Lines) {}
  void Command(std::string_view Word, std::initializer_list<std::string_view> Operands,
               std::string_view Tag) override;
  void Note(std::string Line) override { FLines.push_back(std::move(Line)); }

 private:
  std::vector<std::string>& FLines;
};

// Byte strings by position (charstrings, subroutines). Each is either held
// by the list or a view of a program the list keeps alive with it, so that
// a CFF program's charstrings are not copied one by one. A CFF INDEX whose
// offsets never decrease (every well-made one) is kept as it lies in the
// program and its objects are cut from the offsets when asked for: a font
// of 65,535 glyphs then costs no table of views. Changing such a list makes
// the views first.
class TCharStringList {
 public:
  size_t size() const { return FIndexCount > 0 ? FIndexCount : FItems.size(); }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t i) const { return FIndexCount > 0 ? IndexObject(i) : FItems[i]; }
  void clear() {
    FItems.clear();
    FHeld.clear();
    FProgram.reset();
    FIndexCount = 0;
  }
  void reserve(size_t n) { FItems.reserve(n); }
  // Appends a copy held by the list.
  void push_back(std::string bytes) {
    MakeViews();
    FItems.push_back(FHeld.emplace_back(std::move(bytes)));
  }
  // Replaces the string at a position (which must exist) with a held copy.
  void Set(size_t i, std::string bytes) {
    MakeViews();
    FItems[i] = FHeld.emplace_back(std::move(bytes));
  }
  void pop_back() {
    MakeViews();
    FItems.pop_back();
  }
  // Appends a view of the program that ShareProgram gave the list; the
  // caller has cut it to lie within that program.
  void AddView(std::string_view bytes) {
    MakeViews();
    FItems.push_back(bytes);
  }
  // Keeps the program alive while views of it are in the list.
  void ShareProgram(std::shared_ptr<const void> program) { FProgram = std::move(program); }
  // Makes the list the Count objects of a CFF INDEX of the program:
  // Offsets holds Count + 1 offsets of OffSize (1 to 4) bytes that never
  // decrease, Data the program from the INDEX's first object on; an object
  // is cut at the end of Data.
  void SetIndex(std::shared_ptr<const void> program, std::string_view Offsets, int OffSize,
                size_t Count, std::string_view Data);

 private:
  std::string_view IndexObject(size_t i) const;
  uint32_t IndexOffset(size_t i) const;
  void MakeViews();

  std::vector<std::string_view> FItems;
  std::deque<std::string> FHeld;  // a deque never moves what it holds
  std::shared_ptr<const void> FProgram;
  // The INDEX the objects are cut from while FIndexCount is above 0.
  std::string_view FIndexOffsets, FIndexData;
  size_t FIndexCount = 0;
  int FIndexOffSize = 1;
};

class TPDFType1Decoder : public TPDFFontRasterizer {
 public:
  // Decryption modes of Decrypt.
  enum TDecryptMode { dmEExec, dmCharString };

  // Limits that keep damaged or hostile charstrings cheap: subroutine and
  // composite nesting, composite parts inside composite parts, and the
  // number of charstring bytes one glyph may interpret in all.
  static constexpr int kMaxNesting = 20;
  static constexpr int kMaxCompositeNesting = 1;
  static constexpr int64_t kMaxGlyphOperations = 100000;

  // Type 1: the still-encrypted /Subrs entries with their numbers.
  // CFF: the top-level Private DICT's local subroutines (numbers 0, 1, ...).
  TCharStringList Subrs;
  std::vector<int32_t> SubrNumbers;
  TCharStringList GlobalSubrs;
  std::vector<TCharStringList> FDSubrs;
  TFDSelect FDSelect;
  // CID-keyed CFF: the glyph scale of each Font DICT. GlyphScale is the
  // first one's; glyphs of a Font DICT with another scale are recorded
  // with the ratio applied.
  std::vector<double> FDGlyphScale;
  // The three parts of a Type 1 file: the clear text up to and including
  // "eexec", the encrypted part (raw bytes as stored), and the closing zeros.
  std::string ClearText;
  std::string EncryptedPart;
  std::string TrailerPart;
  std::vector<std::string> GlyphCommands;  // the list translated last
  // Glyph names by glyph index (changed only through ClearGlyphs and by
  // adding names at the end: the look-up table holds views of them). A
  // CID-keyed CFF font with a charset of its own has none: GlyphsByCID is
  // set, and GlyphCIDs holds each glyph's CID unless every glyph is its own
  // CID (then it is empty).
  std::vector<std::string> CharStringNames;
  bool GlyphsByCID = false;
  std::vector<int32_t> GlyphCIDs;
  TCharStringList CharStrings;  // Type 1: still encrypted; CFF: plain
  int32_t CurrentFD = -1;
  std::string ReadStringProcName = "RD";
  std::string DefProcName = "ND";
  std::string PutProcName = "NP";
  int32_t FontKind = 1;  // 1 Type 1 charstrings, 2 Type 2 (CFF)
  std::array<std::string, 256> Encoding;
  double GlyphScale = 1.0;
  bool IsCIDKeyed = false;
  // Number of leading plaintext bytes dropped from each decrypted charstring
  // and subroutine; -1 means the charstrings are stored without encryption.
  int32_t LenIV = 4;
  // Values of the clear-text font dictionary that the decoder uses.
  bool HasFontDict = false;
  std::vector<double> FontMatrix;

  TPDFType1Decoder();
  ~TPDFType1Decoder() override;

  // Rasteriser interface. The glyph point p is drawn at
  // p x T(X, Y) x S(GlyphScale) x Matrix. Returns 1 when the glyph's command
  // list ends with endchar (and on every later call for a cached key).
  int32_t DrawGlyph(double& X, double& Y, TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix,
                    const std::string& Key, bool Reserved) override;
  double GetGlyphScale() override { return GlyphScale; }
  // The advance width of a Type 1 glyph in thousandths of an em (its hsbw or
  // sbw width through the font matrix); false for a glyph the font lacks or a
  // CFF font.
  bool GetGlyphAdvance(const std::string& Key, double& Width);

  // --- Type 1 loading ---

  // Resolver for indirect Length1/2/3 values of a /FontFile stream; unset,
  // references resolve through their own structure.
  TResolveEvent OnResolveObject;
  TPDFObject* ResolveObject(TPDFObject* Object) const;
  // A /FontFile stream: Length1, Length2 and Length3 from its dictionary (a
  // value that is no number counts 0) cut Decoded, the stream's decoded
  // data, as LoadFontFileData does.
  bool LoadFontFile(TPDFStream* Stream, const std::string& Decoded);
  // A /FontFile3 stream's decoded data (or any font LoadOpenTypeCFF reads),
  // taken over: its charstrings stay where they lie in it.
  bool LoadCFF(std::string Decoded);
  // Splits the decoded data of a /FontFile stream by its Length1, Length2 and
  // Length3 values. True when every part has exactly its declared length; the
  // parts are stored either way (cut short at the end of the data). Nothing
  // is stored when Length1 or Length2 is not above 0.
  bool LoadFontFileData(const std::string& Data, int64_t Length1, int64_t Length2,
                        int64_t Length3);
  // Reads a Type 1 file held in memory: the segmented (PFB) form, or the
  // plain form of a clear text, "eexec", the encrypted part and the zeros.
  // An empty string gives false.
  bool LoadFromString(const std::string& Data);
  // Reads the segmented form from the stream's position. Consecutive raw
  // segments make one encrypted part. False on a missing segment header or a
  // segment shorter than its declared length.
  bool LoadFromPFBStream(TStream& Stream);
  // Parses ClearText into the font dictionary, Encoding and GlyphScale.
  bool ReadFontInfo();
  // Decrypts EncryptedPart (binary or hexadecimal) and collects Subrs, LenIV,
  // CharStringNames and CharStrings. True when /CharStrings was found.
  bool ReadCharStrings();
  void GetEncoding(std::array<std::string, 256>& Names) const { Names = Encoding; }
  // The key a glyph index is found by: its name, or "CID:n" when the glyphs
  // are found by CID; empty past the last glyph.
  std::string GlyphName(size_t Glyph) const;
  // The charstring of a glyph key (a name, "CID:n", or "GID:n" meaning the
  // glyph index when no name matches); empty when none. Sets CurrentFD.
  void GetCharString(const std::string& Key, std::string& Data);
  // The glyph index GetCharString takes a key's charstring from, -1 when none.
  int32_t CharStringIndex(const std::string& Key);
  // A Type 1 subroutine by number, decrypted; empty when there is none.
  void GetSubr(int32_t Number, std::string& Data) const;
  // Type 1 decryption. Skip leading plaintext bytes are dropped. In eexec
  // mode decryption starts after an "eexec" keyword found in the data.
  static void Decrypt(uint16_t Key, uint16_t Skip, std::string& Plain, std::string_view Data,
                      TDecryptMode Mode);
  // PostScript tokens of a text, collecting subroutines and charstring bytes
  // on the way (see the .cpp for the token forms).
  void Tokenize(const std::string& Text, std::vector<std::string>& Tokens);

  // --- CFF loading ---

  // Reads a CFF program, or an OpenType font with a "CFF " table, from the
  // stream's position. False for data that is neither, or for a CFF whose
  // header, INDEX structures or charstrings are unusable.
  bool LoadOpenTypeCFF(TStream& Stream);
  // The same over a program held in memory, of which the CFF program is
  // copied.
  bool LoadOpenTypeCFF(std::string_view Font);
  // The same over a program that Holder keeps alive, read where it lies.
  bool LoadSharedCFF(std::shared_ptr<const void> Holder, std::string_view Font);
  // Positions the stream at the "CFF " table of an OpenType font; false (and
  // the position unchanged) when the font has none.
  bool SeekCFFTable(TStream& Stream);

  TProgramCopy CopyProgram() const override;
  bool ProgramGlyph(const std::string& Key, int32_t& Index, std::string& Name) override;

  // --- Translation ---

  // Leaves the key's command list in GlyphCommands (cached per key).
  bool GetGlyphCommands(const std::string& Key);
  // Runs the key's charstring into Out. False when the glyph has none.
  bool TranslateGlyph(const std::string& Key, TCharStringOutput& Out);
  void GetLocalSubr(int32_t Index, std::string& Data) const;
  void GetGlobalSubr(int32_t Index, std::string& Data) const;

 private:
  struct TType1State;
  struct TType2State;
  bool TranslateType1Glyph(const std::string& Key, TCharStringOutput& Out);
  bool TranslateType2Glyph(const std::string& Key, TCharStringOutput& Out);
  void InterpretType1(TType1State& s, const std::string& bytes);
  void Type1Seac(TType1State& s);
  void InterpretType2(TType2State& s, const std::string& bytes, bool asGlyph);
  void DecryptCharString(std::string_view data, std::string& plain) const;
  int32_t FindName(const std::string& name);
  // The first glyph index of a CID, -1 when no glyph has it.
  int32_t FindCID(int32_t CID);
  void ClearGlyphs();

  // Lookup tables over CharStringNames and SubrNumbers, rebuilt when the
  // lists have grown or shrunk since they were made.
  TNameIndex FNameIndex;  // views of CharStringNames
  size_t FNameIndexCount = SIZE_MAX;
  const std::string* FNameIndexNames = nullptr;  // CharStringNames.data() it was made over
  // GlyphCIDs' glyph indices ordered by CID (then index), made on the
  // first lookup when GlyphCIDs is not in CID order already.
  std::vector<int32_t> FCIDOrder;
  size_t FCIDOrderCount = SIZE_MAX;
  mutable std::unordered_map<int32_t, int32_t> FSubrIndex;  // number -> first position
  mutable size_t FSubrIndexCount = SIZE_MAX;
  std::map<std::string, std::vector<std::string>> CommandCache;
  // A CFF program as it was loaded (bare or in an OpenType font), which
  // FFontHolder keeps alive.
  std::shared_ptr<const void> FFontHolder;
  std::string_view FFontBytes;
  TGlyphShapeCache ShapeCache;
};

// Helpers shared by the Type 1 and CFF readers.

// The glyph names of the Type 1 StandardEncoding for codes 0..255 (".notdef"
// for unassigned codes).
const std::array<std::string, 256>& Type1StandardEncoding();
// The name of a code in StandardEncoding, or empty for an unassigned code.
std::string_view StandardEncodingName(int32_t Code);
// A CFF standard string by SID 0..390, empty otherwise.
std::string_view CFFStandardString(int32_t SID);
// The SID of a glyph in the predefined charsets 0 (ISOAdobe), 1 (Expert) and
// 2 (Expert Subset); 0 beyond a charset's end.
int32_t CFFPredefinedCharsetSID(int32_t Charset, int32_t Glyph);
// The SID of a code in the CFF Standard Encoding (0 when unassigned).
int32_t CFFStandardEncodingSID(int32_t Code);
