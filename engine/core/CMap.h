// SPDX-License-Identifier: Apache-2.0
// CMaps of composite fonts: character codes to CIDs and to Unicode, the parser
// of CMap text, the predefined CMaps built into the program and the
// CID-to-Unicode tables of the four CJK character collections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>


class TWordPairList;

// Length is the byte length of the range's codes (0 when not known).
struct TCMapCodespaceRange {
  uint32_t Low = 0, High = 0;
  uint8_t Length = 0;
};

// Length is the byte length of the range's codes as the CMap writes them
// (0 when not known): <20> and <0020> are different codes.
struct TCMapCIDRange {
  uint32_t Low = 0, High = 0, FirstCID = 0;
  uint8_t Length = 0;
};

// Starts holds the first UTF-16 units of the target of Low (0 beyond the
// target); Count is the target's length in units, 0 for an empty target
// (<>: the code stands for no text). The units beyond the fourth are kept in
// the CMap's LongTargets from position More on.
struct TCMapBFRange {
  uint32_t Low = 0, High = 0;
  uint16_t Starts[4] = {0, 0, 0, 0};
  uint16_t Count = 0;
  uint8_t Length = 0;
  uint32_t More = 0;
};

// Codes of one byte length mapped to targets of one byte length.
struct TCMapSection {
  std::vector<uint32_t> Codes;  // ascending
  std::string Targets;          // TargetLength bytes per code, in the order of Codes
  uint32_t CodeLength = 0;
  uint32_t TargetLength = 0;

  // Index of the first entry holding the code, or -1.
  int64_t Find(uint32_t code) const;
  std::string_view Target(size_t index) const {
    return std::string_view(Targets).substr(index * TargetLength, TargetLength);
  }
};

class TCMap {
 public:
  TCMap() = default;
  virtual ~TCMap() = default;

  std::vector<TCMapSection> SectionList;
  std::vector<TCMapCodespaceRange> CodeSpaceList;
  std::vector<TCMapCIDRange> CidRangeList;
  // The CID ranges of a compiled CMap (ReadCompiledCMap), read where its
  // bytes lie: Count ranges ordered by Low, no two holding one code, so the
  // one range holding a code answers it whatever the code's byte length.
  // Empty for a parsed CMap, whose ranges are in CidRangeList.
  struct TCompiledCIDRanges {
    const char* Lows = nullptr;     // Count little-endian 32-bit first codes, ascending
    const char* Entries = nullptr;  // Count words: (High - Low) | FirstCID << 16
    size_t Count = 0;
    // Position of the range holding the code, or -1.
    int64_t Find(uint32_t code) const;
    // The range at a position (Length 0: the form does not keep it).
    TCMapCIDRange At(size_t i) const;
  };
  TCompiledCIDRanges CompiledCIDRanges;
  size_t CIDRangeCount() const { return CidRangeList.size() + CompiledCIDRanges.Count; }
  std::vector<TCMapBFRange> BfRangeList;
  std::u16string LongTargets;  // units of bf targets beyond their fourth
  std::string CMapName;  // set by whoever keeps the CMap
  bool IsIdentity = false;
  // 2 = code to CID (/CMapType 0 or 1), 1 = code to Unicode (/CMapType 2), 0 = not stated.
  uint8_t MapKind = 0;
  bool IsSingleByte = false;  // some range of the text used one-byte codes
  int32_t ParentCMapIndex = -1;
  std::string ParentCMapName;  // from usecmap

  // Stores code -> target bytes in the section for this code and target size;
  // an equal code goes after the one already there.
  void AddMapping(uint32_t inputSize, uint32_t code, std::string_view target);
  // The target bytes of the code in the first section of that input size that
  // holds it, or else of code 32 (an unmapped code takes the space's mapping).
  // When nothing is found, or for an identity CMap, a 2-byte input gives the
  // code's own two bytes, high byte first; otherwise false.
  bool MapCode(uint32_t inputSize, uint32_t code, std::string& out) const;
  // A 1-byte target as it is, a 2-byte target high byte first, else 0; 0 when
  // unmapped. Input size 0 matches any section.
  uint16_t MapCodeToWord(uint32_t inputSize, uint32_t code) const;
  bool HasCode(uint32_t inputSize, uint32_t code) const;
  void SetIdentity() { IsIdentity = true; }

  // The target of the code by the range tables: the code itself (identity),
  // one CID (code-to-CID CMaps with CID ranges) or the first four UTF-16
  // units of a bf target. Returns the number of units written, 0 for a code
  // mapped to no text, -1 when the code is unmapped. A code of known byte
  // length (length > 0) takes a range of that length when one holds it, else
  // any range that holds its value. Among ranges of one length that hold it
  // the narrowest wins (the first of equal ones).
  int MapCodeByRanges(uint32_t code, uint16_t units[4], uint32_t length = 0) const;
  // The same look-up giving the whole target as text, however long.
  int MapCodeToText(uint32_t code, std::u16string& text, uint32_t length = 0) const;

  // The byte length of the code that starts the bytes by the codespace
  // ranges (of this CMap, else of the one it uses): the shortest n for which
  // an n-byte range holds the first n bytes; 0 when no range does.
  uint32_t CodeLengthAt(std::string_view bytes, const TCMap* parent = nullptr) const;

  void AddCodespaceRange(uint32_t low, uint32_t high, uint8_t length = 0);
  void AddCIDRange(uint32_t low, uint32_t high, uint32_t firstCID, uint8_t length = 0);
  // A target longer than kMaxTargetUnits keeps its first ones.
  static constexpr size_t kMaxTargetUnits = 512;
  void AddBFRange(uint32_t low, uint32_t high, std::u16string_view target, uint8_t length = 0);

  // Position in the list of the range holding the code, or -1, by the rule
  // of MapCodeByRanges. Large tables whose ranges of one length do not
  // overlap are searched by halving through an index built on first use.
  struct TRangeIndex {
    size_t Count = SIZE_MAX;  // ranges indexed; another count means stale
    bool Disjoint = false;
    uint32_t Lengths = 0;          // bit k set: some range has length k
    std::vector<uint32_t> ByLow;   // positions, ordered by (Length, Low)
  };
  template <class TRange>
  static int64_t FindRange(const std::vector<TRange>& ranges, TRangeIndex& index, uint32_t code,
                           uint32_t length = 0);

 private:
  mutable TRangeIndex FCidIndex, FBfIndex;
};

class TCMapParser {
 public:
  // Reads CMap text up to "endcmap" or the end. Malformed entries are
  // skipped; never throws on damaged text. The caller owns the result; its
  // ParentCMapName holds the usecmap name, if any. A token is looked for at
  // most kSearchWindow bytes ahead (blanks before it included); the text
  // ends where one is not found.
  std::unique_ptr<TCMap> Parse(std::string_view text);

  static constexpr size_t kSearchWindow = 1024;

 private:
  // The next token as a view of the text; empty at the end of the text (or
  // when a token does not fit in the search window).
  std::string_view NextToken();
  std::string_view FText;
  size_t FPosition = 0;
};

// Parses CMap text (the name is only for the caller's bookkeeping).
std::unique_ptr<TCMap> ParseCMap(std::string_view name, std::string_view text);

// A code-to-CID CMap as compact bytes, the form the predefined CMaps are
// built into the program in: codespace and CID ranges (ordered by their first
// code), the kind, the one-byte flag and the parent's name. False (out empty)
// for a CMap that holds more than that (bf ranges, code sections, identity),
// a range whose High is below its Low, ranges that share a code, a range of
// more than 65536 codes or a CID above 65535.
bool WriteCompiledCMap(const TCMap& cmap, std::string& out);
// The CMap of bytes that WriteCompiledCMap gave, its CID ranges read in place:
// the bytes must outlive it. nullptr for bytes of another form, cut short or
// with anything left over.
std::unique_ptr<TCMap> ReadCompiledCMap(std::string_view bytes);

// The 165 predefined CMaps; the name at 1-based position k is resource 11000 + k.
extern const char* const PredefinedCMapNames[];
constexpr int kPredefinedCMapCount = 165;
// 1-based position of a predefined CMap name (case-sensitive), 0 when none.
int PredefinedCMapIndex(std::string_view name);
// A predefined CMap from the program's resources (its parent, named in
// ParentCMapName, is not loaded); nullptr for a name that is not predefined
// or a resource that is missing or damaged.
std::unique_ptr<TCMap> ReadPredefinedCMap(std::string_view name);

// The CID -> Unicode table of a CJK collection by its code page: 932
// Adobe-Japan1, 936 Adobe-GB1, 949 Adobe-Korea1, 950 Adobe-CNS1. Loaded once
// and kept until exit (the same list on every call); an empty list when the
// resource is missing or damaged; nullptr for any other code page.
TWordPairList* GetCIDToUnicodeMap(int codePage);
// The Unicode value of a CID in a table that GetCIDToUnicodeMap gave, values
// beyond the BMP (which the table itself holds as 0) included; 0 when unmapped.
uint32_t CIDToUnicodeValue(TWordPairList* table, uint16_t cid);
