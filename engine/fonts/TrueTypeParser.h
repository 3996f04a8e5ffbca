// SPDX-License-Identifier: Apache-2.0
// Reader of sfnt fonts (TrueType, and OpenType with CFF outlines): the table
// directory, head, maxp, loca, glyf, post, cmap (formats 0, 4, 6), hhea and
// hmtx. Every offset and length read from the data is checked against it; a
// damaged font loads as far as it can and never reads outside the bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TStream;

struct TPDFTTDirectoryEntry {
  uint32_t Tag = 0;
  std::string TagText;       // the tag as four characters
  uint32_t CheckSum = 0;
  uint32_t Offset = 0;       // directory value minus CollectionOffset
  uint32_t Length = 0;
  int64_t OffsetPosition = 0;  // where the offset value was read
};

struct TPDFTTComponent {
  uint32_t Flags = 0;
  uint32_t GlyphIndex = 0;
  int32_t Argument1 = 0;
  int32_t Argument2 = 0;
  double XScale = 1.0;
  double YScale = 1.0;
  double Scale01 = 0.0;
  double Scale10 = 0.0;
};

struct TPDFTTPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// One glyf record. NumberOfContours is 0 for composite and empty glyphs; a
// composite glyph has Components. A record whose count of contours is 0 is
// empty, even when bytes follow its header.
struct TPDFTTglyfTable {
  int32_t NumberOfContours = 0;
  int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::vector<uint16_t> EndPoints;
  std::vector<TPDFTTPoint> Points;   // font units
  std::vector<uint8_t> Flags;        // one per point; bit 0 = on the curve
  std::vector<TPDFTTComponent> Components;
};

struct TPDFTTpostTable {
  double Format = 0;
  double ItalicAngle = 0;
  int32_t UnderlinePosition = 0;
  int32_t UnderlineThickness = 0;
  uint32_t IsFixedPitch = 0;
};

// One cmap subtable: parallel arrays of character codes and glyph indices in
// the subtable's own order. A code appears at most once (the first mapping
// wins), so a subtable never holds more than 65,536 pairs.
struct TPDFTTEncodingRecord {
  uint16_t PlatformID = 0;
  uint16_t EncodingID = 0;
  uint32_t Offset = 0;
  uint16_t Language = 0;
  uint16_t Format = 0;
  std::vector<uint32_t> Codes;
  std::vector<uint16_t> GlyphIndices;
};

struct TPDFTTcmapTable {
  uint16_t Version = 0;
  uint16_t NumTables = 0;
  std::vector<TPDFTTEncodingRecord> EncodingRecords;
};

struct TPDFTTheadTable {
  double Version = 0;
  double FontRevision = 0;
  uint16_t Flags = 0;
  uint16_t UnitsPerEm = 2048;
  uint32_t Created = 0;
  uint32_t Modified = 0;
  int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  uint16_t MacStyle = 0;
  int32_t IndexToLocFormat = 0;
  int32_t GlyphDataFormat = 0;
};

struct TPDFTThheaTable {
  int32_t Ascender = 0, Descender = 0, LineGap = 0, AdvanceWidthMax = 0;
  int32_t MinLeftSideBearing = 0, MinRightSideBearing = 0, XMaxExtent = 0;
  int32_t CaretSlopeRise = 0, CaretSlopeRun = 0, CaretOffset = 0;
  int32_t NumberOfHMetrics = 0;
};

struct TPDFTThmtxTable {
  std::vector<uint16_t> AdvanceWidths;  // in 1000 units per em
};

class TPDFTrueTypeParser {
public:
  double SfntVersion = 0;
  uint16_t TableCount = 0;
  uint16_t SearchRange = 0, EntrySelector = 0, RangeShift = 0;
  std::vector<TPDFTTDirectoryEntry> Directory;
  double MaxpVersion = 0;
  int32_t GlyphTotal = 0;
  TPDFTTheadTable Head;
  std::vector<int32_t> Loca;
  TPDFTTpostTable Post;
  TPDFTTcmapTable Cmap;  // records hold their arrays once decoded (see below)
  TPDFTThheaTable Hhea;
  TPDFTThmtxTable Hmtx;
  // When set, a load reads only the table directory.
  bool HeaderOnly = false;
  // Set by a load when the program is damaged past reading: its head table
  // lay away from where the directory puts it, and another table could not
  // be found again by its checksum. Nothing is read from it.
  bool Unusable = false;
  // Subtracted from every table offset of the directory; set for a face
  // whose data starts inside a font collection.
  int32_t CollectionOffset = 0;

  TPDFTrueTypeParser();
  ~TPDFTrueTypeParser();
  // The parsed data is a view of what the parser holds: a copy would point
  // into the original.
  TPDFTrueTypeParser(const TPDFTrueTypeParser&) = delete;
  TPDFTrueTypeParser& operator=(const TPDFTrueTypeParser&) = delete;

  // Parses Data. An empty or unknown sfnt parses nothing; damaged tables are
  // read as far as they go. Glyph outlines and cmap subtables are decoded on
  // first use from a private copy of the data.
  void LoadFromString(std::string_view Data);
  // The same, keeping Data itself instead of a copy.
  void LoadFromOwnedString(std::string&& Data);
  // The same over Data where it lies, which Holder keeps alive (the bytes
  // of an installed font's file, shared with its other readers).
  void LoadFromShared(std::shared_ptr<const void> Holder, std::string_view Data);
  // Hands the loaded data back (a copy of shared data), leaving the parser
  // without it (glyphs, cmap subtables and post names not decoded yet then
  // read as empty). A program with a "CFF " table keeps all of its data through the
  // load.
  std::string ReleaseData();
  // The offset of table Tag as the directory of the font in Font gives it
  // (a single font, its directory at the start); -1 when it has no such
  // table. Only the directory is read.
  static int64_t TableOffsetIn(std::string_view Font, std::string_view Tag);
  // Parses the whole stream (offsets count from its start); the stream is
  // left at its end. A stream over 1 GiB is refused and parses nothing.
  void LoadFromStream(TStream& Source);

  // Reads the directory of Data and writes every table offset minus Delta
  // back into it, so a face taken out of a collection stands alone. Offsets
  // whose position lies outside Data are left alone.
  void RebaseTableOffsets(std::string& Data, int64_t Delta);

  int32_t FindTable(std::string_view Tag) const;
  // The bytes parsed (as repaired by the load), empty when none.
  std::string_view Data() const { return FData; }
  uint32_t CFFTableOffset() const;
  TPDFTTheadTable GetHeadInfo() const { return Head; }
  int32_t GlyphCount() const;
  // The decoded glyph; an index outside the font gives an empty record.
  void GetGlyph(int32_t Index, TPDFTTglyfTable& Glyph) const;
  // Index of the last encoding record with both IDs, or -1.
  int32_t FindCmapSubtable(uint16_t PlatformID, uint16_t EncodingID) const;
  // The subtable that maps Unicode: Windows full repertoire (3,10), Windows
  // BMP (3,1), else any Unicode-platform (0,x) subtable; -1 when none.
  int32_t FindUnicodeCmapSubtable() const;
  // The record with its code and glyph arrays; out of range gives IDs 0.
  void GetCmapEncodingRecord(int32_t Index, TPDFTTEncodingRecord& Record) const;
  // The decoded record itself (nullptr when out of range); the reference
  // stays valid while the parser lives and is not reloaded.
  const TPDFTTEncodingRecord* CmapRecord(int32_t Index) const;
  // The glyph of the first occurrence of Code in a subtable, -1 when the
  // subtable does not hold it (a sorted index is built on first use).
  int32_t GlyphForCode(int32_t Index, uint32_t Code) const;
  // The post table's glyph names, one per glyph (empty when unnamed), read
  // on first use: most fonts are drawn by their cmap alone.
  const std::vector<std::string>& GlyphNames() const;
  int32_t GlyphNameCount() const { return FPostNameCount; }
  // Index of the last post name equal to Name, or -1.
  int32_t FindGlyphByName(std::string_view Name) const;
  // Advance width in 1000 units per em (750 for a negative index or no hmtx;
  // the last entry for an index beyond hmtx).
  int32_t GetGlyphWidth(int32_t Index) const;

private:
  void Clear();
  void ReadDirectory();
  // A font whose head table stands a few bytes from where the directory puts
  // it (a byte lost or added in a table before it): each table that its
  // checksum (the head table: its magic number) does not find at its offset
  // is looked for a few bytes either side, and taken where it is found.
  // False when one is found nowhere.
  bool RelocateShiftedTables();
  // Where the table directory starts: 0, or the first face of a collection.
  size_t FDirectoryStart = 0;
  // Reads the directory and tables of FData.
  void ParseData();
  void ReadHead();
  void ReadMaxp();
  void ReadLoca();
  void ReadGlyf();
  void ReadPost();
  void ReadCmap();
  void ReadHhea();
  void ReadHmtx();
  void DecodeCmapRecord(TPDFTTEncodingRecord& Record) const;
  int32_t ScaleDiv() const;

  // The data parsed: FOwned, or bytes that FShared keeps alive.
  std::string_view FData;
  std::string FOwned;
  std::shared_ptr<const void> FShared;
  void DropData();
  uint32_t FGlyfOffset = 0;
  uint32_t FGlyfLength = 0;
  bool FHasGlyf = false;
  uint32_t FCmapOffset = 0;
  mutable std::vector<bool> FCmapDecoded;
  // Per subtable: (code, glyph) sorted by code, built on first lookup.
  mutable std::vector<std::vector<std::pair<uint32_t, uint16_t>>> FCodeIndex;
  // Where the post table's names start (0: no names) and its format; the
  // names once read.
  size_t FPostNamesAt = 0;
  uint32_t FPostFormat = 0;
  int32_t FPostNameCount = 0;
  mutable std::vector<std::string> FPostNames;
  mutable bool FPostNamesRead = false;
  void ReadPostNames() const;
  // Post name to the last glyph of that name, built on the first lookup by
  // name; emptied whenever the names are read.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  mutable std::unordered_map<std::string, int32_t, TNameHash, std::equal_to<>> FGlyphByName;
  mutable bool FGlyphByNameBuilt = false;
};

// The 258 glyph names of the standard Macintosh order (post formats 1 to 2.5).
const char* MacStandardGlyphName(int32_t Index);
