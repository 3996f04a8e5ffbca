// SPDX-License-Identifier: Apache-2.0
#include "fonts/TrueTypeParser.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/Stream.h"

namespace {

// Big-endian reader over the font bytes. Reads past the end give zeros and
// the position saturates, so a damaged table can never read outside Data.
class TFontReader {
public:
  explicit TFontReader(std::string_view Data) : FData(Data) {}
  size_t Pos() const { return FPos; }
  size_t Size() const { return FData.size(); }
  void Seek(uint64_t Pos) { FPos = Pos > FData.size() ? FData.size() : static_cast<size_t>(Pos); }
  void Skip(uint64_t Count) { Seek(FPos + Count); }
  bool AtEnd() const { return FPos >= FData.size(); }
  uint8_t U8() {
    if (FPos >= FData.size())
      return 0;
    return static_cast<uint8_t>(FData[FPos++]);
  }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() {
    uint16_t hi = U8();
    return static_cast<uint16_t>((hi << 8) | U8());
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    uint32_t hi = U16();
    return (hi << 16) | U16();
  }
  double Fixed() { return U32() / 65536.0; }
  double F2Dot14() { return S16() / 16384.0; }

private:
  std::string_view FData;
  size_t FPos = 0;
};

const char* const kMacGlyphNames[258] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign",
    "dollar", "percent", "ampersand", "quotesingle", "parenleft", "parenright", "asterisk",
    "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two", "three", "four",
    "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal",
    "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",
    "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "bracketleft", "backslash", "bracketright", "asciicircum", "underscore", "grave",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
    "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde", "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis",
    "Udieresis", "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring",
    "ccedilla", "eacute", "egrave", "ecircumflex", "edieresis", "iacute", "igrave",
    "icircumflex", "idieresis", "ntilde", "oacute", "ograve", "ocircumflex", "odieresis",
    "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger", "degree", "cent",
    "sterling", "section", "bullet", "paragraph", "germandbls", "registered", "copyright",
    "trademark", "acute", "dieresis", "notequal", "AE", "Oslash", "infinity", "plusminus",
    "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation", "product", "pi",
    "integral", "ordfeminine", "ordmasculine", "Omega", "ae", "oslash", "questiondown",
    "exclamdown", "logicalnot", "radical", "florin", "approxequal", "Delta",
    "guillemotleft", "guillemotright", "ellipsis", "nonbreakingspace", "Agrave", "Atilde",
    "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft",
    "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction", "currency",
    "guilsinglleft", "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered",
    "quotesinglbase", "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex",
    "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave",
    "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex", "Ugrave",
    "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla",
    "hungarumlaut", "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron",
    "zcaron", "brokenbar", "Eth", "eth", "Yacute", "yacute", "Thorn", "thorn", "minus",
    "multiply", "onesuperior", "twosuperior", "threesuperior", "onehalf", "onequarter",
    "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla", "scedilla",
    "Cacute", "cacute", "Ccaron", "ccaron", "dcroat"};

constexpr uint32_t kSfnt10 = 0x00010000;
constexpr uint32_t kLastUnicode = 0x10FFFF;

bool CmapFormatDecoded(uint16_t Format) { return Format == 0 || Format == 4 || Format == 6 || Format == 12; }

uint32_t TagValue(std::string_view Tag) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    v = (v << 8) | (i < Tag.size() ? static_cast<uint8_t>(Tag[i]) : 0x20);
  return v;
}

// Collects the code ranges a cmap subtable has already mapped, so that
// overlapping format 4 segments are walked only over codes not yet seen:
// a damaged table with thousands of full-range segments stays cheap.
class TCoveredCodes {
public:
  // Calls Emit(code) for every code of [Low, High] not covered yet, then
  // marks the range as covered.
  template <typename F>
  void Add(uint32_t Low, uint32_t High, F&& Emit) {
    if (Low > High)
      return;
    uint32_t c = Low;
    auto it = FRanges.upper_bound(Low);
    if (it != FRanges.begin()) {
      auto prev = std::prev(it);
      if (prev->second >= Low)
        c = prev->second + 1;
    }
    while (c <= High) {
      uint32_t gapEnd = High;
      if (it != FRanges.end() && it->first <= High)
        gapEnd = it->first - 1;
      for (uint32_t k = c; k <= gapEnd && c <= High; ++k)
        Emit(k);
      if (it == FRanges.end() || it->first > High)
        break;
      c = it->second + 1;
      ++it;
    }
    // Merge [Low, High] into the set.
    uint32_t lo = Low, hi = High;
    auto first = FRanges.upper_bound(Low);
    if (first != FRanges.begin() && std::prev(first)->second + 1 >= Low)
      --first;
    auto last = first;
    while (last != FRanges.end() && last->first <= High + 1) {
      lo = std::min(lo, last->first);
      hi = std::max(hi, last->second);
      ++last;
    }
    FRanges.erase(first, last);
    FRanges.emplace(lo, hi);
  }

private:
  std::map<uint32_t, uint32_t> FRanges;  // start -> end, disjoint
};

}  // namespace

const char* MacStandardGlyphName(int32_t Index) {
  if (Index < 0 || Index >= 258)
    return "";
  return kMacGlyphNames[Index];
}

TPDFTrueTypeParser::TPDFTrueTypeParser() = default;
TPDFTrueTypeParser::~TPDFTrueTypeParser() = default;

void TPDFTrueTypeParser::Clear() {
  SfntVersion = 0;
  TableCount = SearchRange = EntrySelector = RangeShift = 0;
  Unusable = false;
  Directory.clear();
  MaxpVersion = 0;
  GlyphTotal = 0;
  Head = TPDFTTheadTable();
  Loca.clear();
  Post = TPDFTTpostTable();
  FPostNamesAt = 0;
  FPostFormat = 0;
  FPostNameCount = 0;
  FPostNames.clear();
  FPostNamesRead = false;
  FGlyphByNameBuilt = false;
  Cmap = TPDFTTcmapTable();
  Hhea = TPDFTThheaTable();
  Hmtx = TPDFTThmtxTable();
  DropData();
  FGlyfOffset = 0;
  FGlyfLength = 0;
  FHasGlyf = false;
  FCmapOffset = 0;
  FCmapDecoded.clear();
  FCodeIndex.clear();
}

void TPDFTrueTypeParser::DropData() {
  FData = {};
  FOwned.clear();
  FShared.reset();
}

void TPDFTrueTypeParser::LoadFromString(std::string_view Data) {
  Clear();
  if (Data.empty())
    return;
  FOwned.assign(Data.data(), Data.size());
  FData = FOwned;
  ParseData();
}

void TPDFTrueTypeParser::LoadFromOwnedString(std::string&& Data) {
  Clear();
  if (Data.empty())
    return;
  FOwned = std::move(Data);
  FData = FOwned;
  ParseData();
}

void TPDFTrueTypeParser::LoadFromShared(std::shared_ptr<const void> Holder, std::string_view Data) {
  Clear();
  if (Data.empty())
    return;
  FShared = std::move(Holder);
  FData = Data;
  ParseData();
}

std::string TPDFTrueTypeParser::ReleaseData() {
  std::string data = FShared ? std::string(FData) : std::move(FOwned);
  DropData();
  return data;
}

void TPDFTrueTypeParser::ParseData() {
  TFontReader r(FData);
  uint32_t version = r.U32();
  // A font collection (some PDF writers embed a whole .ttc): its first face,
  // whose directory gives offsets from the start of the collection.
  FDirectoryStart = 0;
  if (version == TagValue("ttcf") && CollectionOffset == 0) {
    r.Skip(4);  // collection version
    const uint32_t faces = r.U32();
    const uint32_t first = faces > 0 ? r.U32() : 0;
    if (first >= 12 && first < FData.size()) {
      FDirectoryStart = first;
      r.Seek(first);
      version = r.U32();
    }
  }
  SfntVersion = version / 65536.0;
  if (version != kSfnt10 && version != TagValue("true") && version != TagValue("typ1") &&
      version != TagValue("OTTO")) {
    DropData();
    return;
  }
  ReadDirectory();
  if (HeaderOnly) {
    DropData();
    return;
  }
  if (!RelocateShiftedTables()) {
    Unusable = true;
    DropData();
    return;
  }
  ReadHead();
  ReadMaxp();
  ReadLoca();
  ReadGlyf();
  ReadPost();
  ReadCmap();
  ReadHhea();
  ReadHmtx();
  // Only glyf, cmap and post names are read later; drop the data when
  // neither outlines nor a cmap are there, once the names are read (CFF
  // outlines go to the CFF reader, which takes the data from here).
  if (!FHasGlyf && Cmap.EncodingRecords.empty() && FindTable("CFF ") < 0) {
    GlyphNames();
    DropData();
  }
}

void TPDFTrueTypeParser::LoadFromStream(TStream& Source) {
  constexpr int64_t kMaxFontStream = int64_t(1) << 30;
  std::string data;
  int64_t size = Source.Size();
  if (size > 0 && size <= kMaxFontStream) {
    Source.SetPosition(0);
    Source.ReadString(data, static_cast<size_t>(size));
  }
  LoadFromString(data);
}

void TPDFTrueTypeParser::ReadDirectory() {
  TFontReader r(FData);
  r.Seek(FDirectoryStart + 4);
  TableCount = r.U16();
  SearchRange = r.U16();
  EntrySelector = r.U16();
  RangeShift = r.U16();
  // A directory that claims more entries than the data holds keeps only the
  // entries that are there.
  size_t room = r.Size() > r.Pos() ? (r.Size() - r.Pos()) / 16 : 0;
  size_t count = std::min<size_t>(TableCount, room);
  Directory.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TPDFTTDirectoryEntry e;
    e.Tag = r.U32();
    e.TagText.resize(4);
    for (int k = 0; k < 4; ++k)
      e.TagText[k] = static_cast<char>((e.Tag >> (24 - 8 * k)) & 0xFF);
    e.CheckSum = r.U32();
    e.OffsetPosition = static_cast<int64_t>(r.Pos());
    e.Offset = r.U32() - static_cast<uint32_t>(CollectionOffset);
    e.Length = r.U32();
    Directory.push_back(std::move(e));
  }
}

bool TPDFTrueTypeParser::RelocateShiftedTables() {
  constexpr uint32_t kHeadMagic = 0x5F0F3CF5;
  constexpr int kMaxShift = 3;
  auto headAt = [&](int64_t offset) {
    TFontReader r(FData);
    if (offset < 0 || uint64_t(offset) + 16 > FData.size()) return false;
    r.Seek(uint64_t(offset) + 12);
    return r.U32() == kHeadMagic;
  };
  // The sum of the table's 32-bit words, the last one padded with zeros.
  auto checksumAt = [&](int64_t offset, uint32_t length) {
    if (offset < 0 || uint64_t(offset) + length > FData.size()) return std::optional<uint32_t>();
    uint32_t sum = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(FData.data()) + offset;
    for (uint32_t i = 0; i < length; ++i) sum += uint32_t(p[i]) << (24 - 8 * (i % 4));
    return std::optional<uint32_t>(sum);
  };
  // The nearest shift, either way, at which the table is found; 0 for none.
  auto shiftOf = [&](const TPDFTTDirectoryEntry& e) {
    auto found = [&](int64_t offset) {
      return e.TagText == "head" ? headAt(offset) : checksumAt(offset, e.Length) == e.CheckSum;
    };
    for (int shift = 1; shift <= kMaxShift; ++shift) {
      if (found(int64_t(e.Offset) - shift)) return -shift;
      if (found(int64_t(e.Offset) + shift)) return shift;
    }
    return 0;
  };
  // Only a head table found a few bytes away shows the shift; one whose
  // magic number is wrong everywhere is read where it stands, as before.
  const int32_t head = FindTable("head");
  if (head < 0 || headAt(Directory[head].Offset) || shiftOf(Directory[head]) == 0) return true;
  bool all = true;
  for (TPDFTTDirectoryEntry& e : Directory) {
    if (e.TagText == "head" ? headAt(e.Offset) : checksumAt(e.Offset, e.Length) == e.CheckSum) continue;
    const int shift = shiftOf(e);
    e.Offset = uint32_t(int64_t(e.Offset) + shift);
    all = all && shift != 0;
  }
  return all;
}

int32_t TPDFTrueTypeParser::FindTable(std::string_view Tag) const {
  for (size_t i = 0; i < Directory.size(); ++i)
    if (Directory[i].TagText == Tag)
      return static_cast<int32_t>(i);
  return -1;
}

int64_t TPDFTrueTypeParser::TableOffsetIn(std::string_view Font, std::string_view Tag) {
  if (Font.size() < 12)
    return -1;
  const size_t tables = static_cast<size_t>(static_cast<uint8_t>(Font[4]) << 8 | static_cast<uint8_t>(Font[5]));
  TPDFTrueTypeParser parser;
  parser.HeaderOnly = true;
  parser.LoadFromString(Font.substr(0, 12 + 16 * tables));
  const int32_t i = parser.FindTable(Tag);
  return i < 0 ? -1 : static_cast<int64_t>(parser.Directory[static_cast<size_t>(i)].Offset);
}

uint32_t TPDFTrueTypeParser::CFFTableOffset() const {
  int32_t i = FindTable("CFF ");
  return i < 0 ? 0 : Directory[i].Offset;
}

int32_t TPDFTrueTypeParser::ScaleDiv() const {
  // A head table with unitsPerEm 0 would divide by zero; such a font is
  // taken to use 1000 units per em.
  return Head.UnitsPerEm == 0 ? 1000 : Head.UnitsPerEm;
}

void TPDFTrueTypeParser::ReadHead() {
  int32_t t = FindTable("head");
  if (t < 0)
    return;
  TFontReader r(FData);
  r.Seek(Directory[t].Offset);
  Head.Version = r.Fixed();
  Head.FontRevision = r.Fixed();
  r.Skip(8);
  Head.Flags = r.U16();
  Head.UnitsPerEm = r.U16();
  r.U32();
  Head.Created = r.U32();
  r.U32();
  Head.Modified = r.U32();
  Head.XMin = r.S16();
  Head.YMin = r.S16();
  Head.XMax = r.S16();
  Head.YMax = r.S16();
  Head.MacStyle = r.U16();
  r.Skip(4);
  Head.IndexToLocFormat = r.S16();
  Head.GlyphDataFormat = r.S16();
}

void TPDFTrueTypeParser::ReadMaxp() {
  int32_t t = FindTable("maxp");
  if (t < 0)
    return;
  TFontReader r(FData);
  r.Seek(Directory[t].Offset);
  MaxpVersion = r.Fixed();
  GlyphTotal = r.U16();
}

void TPDFTrueTypeParser::ReadLoca() {
  int32_t t = FindTable("loca");
  if (t < 0)
    return;
  TFontReader r(FData);
  r.Seek(Directory[t].Offset);
  Loca.assign(static_cast<size_t>(GlyphTotal) + 1, 0);
  // Entries past the table's own length would come from the next table:
  // glyphs that the table has no room for repeat the last offset (empty).
  const uint64_t end = static_cast<uint64_t>(Directory[t].Offset) + Directory[t].Length;
  auto room = [&](int width) { return r.Pos() + width <= end && r.Pos() + width <= r.Size(); };
  int32_t last = 0;
  if (Head.IndexToLocFormat == 0) {
    for (auto& v : Loca)
      v = last = room(2) ? static_cast<int32_t>(r.U16()) * 2 : last;
  } else if (Head.IndexToLocFormat == 1 || Head.IndexToLocFormat == 256) {
    for (auto& v : Loca) {
      if (!room(4)) {
        v = last;
        continue;
      }
      uint32_t o = r.U32();
      v = last = o > 16777215u ? 0 : static_cast<int32_t>(o);
    }
  }
}

void TPDFTrueTypeParser::ReadGlyf() {
  int32_t t = FindTable("glyf");
  if (t < 0)
    return;
  // Outlines are decoded on demand (GetGlyph): a CJK font of 20,000 glyphs
  // then costs nothing at load beyond keeping its bytes.
  FHasGlyf = true;
  FGlyfOffset = Directory[t].Offset;
  FGlyfLength = Directory[t].Length;
}

int32_t TPDFTrueTypeParser::GlyphCount() const {
  return GlyphTotal;
}

void TPDFTrueTypeParser::GetGlyph(int32_t Index, TPDFTTglyfTable& Glyph) const {
  Glyph = TPDFTTglyfTable();
  if (!FHasGlyf || Index < 0 || Index >= GlyphTotal || Loca.size() < static_cast<size_t>(Index) + 2)
    return;
  int64_t o = Loca[Index];
  const int64_t next = Loca[Index + 1];
  // A glyph that starts at or past the end of glyf has no outline: its bytes
  // would belong to the next table.
  uint64_t start = static_cast<uint64_t>(FGlyfOffset) + static_cast<uint64_t>(o);
  if (next == o || o >= FGlyfLength || start >= FData.size())
    return;
  // The glyph is read from its own bytes only: up to the next glyph's
  // offset, or up to the end of glyf where loca goes backwards and gives no
  // length (as FreeType reads such fonts), and never past glyf or the data.
  // A damaged glyph of a few bytes whose flags announce thousands of points
  // ends there instead of taking the points from the glyphs after it.
  const uint64_t glyfEnd = std::min<uint64_t>(static_cast<uint64_t>(FGlyfOffset) + FGlyfLength, FData.size());
  const uint64_t end =
      std::min<uint64_t>(next > o ? start + static_cast<uint64_t>(next - o) : glyfEnd, std::max(glyfEnd, start));
  TFontReader r(std::string_view(FData).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  int32_t contours = r.S16();
  int32_t xmin = r.S16(), ymin = r.S16(), xmax = r.S16(), ymax = r.S16();
  if (r.AtEnd())
    return;
  Glyph.XMin = xmin;
  Glyph.YMin = ymin;
  Glyph.XMax = xmax;
  Glyph.YMax = ymax;
  // No contours is an empty glyph (a space); only a negative count announces
  // components.
  if (contours == 0)
    return;
  if (contours >= 1) {
    Glyph.NumberOfContours = contours;
    Glyph.EndPoints.resize(contours);
    for (auto& e : Glyph.EndPoints)
      e = r.U16();
    uint16_t instructionLength = r.U16();
    r.Skip(instructionLength);
    size_t points = static_cast<size_t>(Glyph.EndPoints.back()) + 1;
    Glyph.Flags.reserve(points);
    while (Glyph.Flags.size() < points) {
      // Flags that run past the data: the glyph is damaged, draw nothing
      // rather than invent tens of thousands of points.
      if (r.AtEnd()) {
        Glyph = TPDFTTglyfTable();
        return;
      }
      uint8_t flag = r.U8();
      Glyph.Flags.push_back(flag);
      if (flag & 8) {
        uint8_t repeat = r.U8();
        for (uint32_t k = 0; k < repeat && Glyph.Flags.size() < points; ++k)
          Glyph.Flags.push_back(flag);
      }
    }
    Glyph.Points.resize(points);
    // x then y: a short delta (bit 1 / 2) whose sign is bit 4 / 5, or a
    // 16-bit delta, or unchanged when bit 4 / 5 is set without the short bit.
    auto readCoordinates = [&](uint8_t shortBit, uint8_t sameBit, int32_t TPDFTTPoint::*member) {
      int32_t v = 0;
      for (size_t i = 0; i < points; ++i) {
        uint8_t f = Glyph.Flags[i];
        if (f & shortBit)
          v += (f & sameBit) ? r.U8() : -static_cast<int32_t>(r.U8());
        else if (!(f & sameBit))
          v += r.S16();
        Glyph.Points[i].*member = v;
      }
    };
    readCoordinates(2, 16, &TPDFTTPoint::X);
    readCoordinates(4, 32, &TPDFTTPoint::Y);
    return;
  }
  // Composite: components follow while flag 32 (more components) is set.
  // The loop also ends at the end of the data, where reads give zero flags.
  Glyph.NumberOfContours = 0;
  uint32_t flags;
  do {
    if (r.AtEnd())
      break;
    TPDFTTComponent c;
    flags = r.U16();
    c.Flags = flags;
    c.GlyphIndex = r.U16();
    if (flags & 1) {
      c.Argument1 = r.S16();
      c.Argument2 = r.S16();
    } else {
      c.Argument1 = r.S8();
      c.Argument2 = r.S8();
    }
    if (flags & 8) {
      c.XScale = c.YScale = r.F2Dot14();
    } else if (flags & 64) {
      c.XScale = r.F2Dot14();
      c.YScale = r.F2Dot14();
    } else if (flags & 128) {
      c.XScale = r.F2Dot14();
      c.Scale01 = r.F2Dot14();
      c.Scale10 = r.F2Dot14();
      c.YScale = r.F2Dot14();
    }
    Glyph.Components.push_back(c);
  } while (flags & 32);
}

void TPDFTrueTypeParser::ReadPost() {
  FPostNamesAt = 0;
  FPostNameCount = 0;
  FPostNames.clear();
  FPostNamesRead = false;
  FGlyphByNameBuilt = false;
  int32_t t = FindTable("post");
  if (t < 0)
    return;
  TFontReader r(FData);
  r.Seek(Directory[t].Offset);
  uint32_t format = r.U32();
  Post.Format = format / 65536.0;
  Post.ItalicAngle = r.Fixed();
  Post.UnderlinePosition = r.S16();
  Post.UnderlineThickness = r.S16();
  Post.IsFixedPitch = r.U32();
  r.Skip(16);
  FPostFormat = format;
  FPostNamesAt = r.Pos();
  FPostNameCount = format == 0x00030000 ? 0 : GlyphTotal;
}

const std::vector<std::string>& TPDFTrueTypeParser::GlyphNames() const {
  if (!FPostNamesRead) {
    FPostNamesRead = true;
    ReadPostNames();
  }
  return FPostNames;
}

void TPDFTrueTypeParser::ReadPostNames() const {
  auto& names = FPostNames;
  names.assign(static_cast<size_t>(FPostNameCount), std::string());
  if (FPostNamesAt == 0 || FPostNameCount == 0)
    return;
  TFontReader r(FData);
  r.Seek(FPostNamesAt);
  const uint32_t format = FPostFormat;
  if (format == 0x00010000) {
    for (int32_t i = 0; i < std::min<int32_t>(FPostNameCount, 258); ++i)
      names[i] = kMacGlyphNames[i];
  } else if (format == 0x00020000) {
    uint16_t count = r.U16();
    std::vector<uint16_t> index(count);
    int32_t highest = -1;
    for (auto& v : index) {
      v = r.U16();
      highest = std::max<int32_t>(highest, v);
    }
    int32_t custom = highest - 257;
    // The names the data holds, where they lie; names it does not hold stay
    // empty, and one cut at the data's end keeps what is there.
    std::vector<std::string_view> customNames;
    for (int32_t k = 0; k < custom && !r.AtEnd(); ++k) {
      const size_t n = r.U8();
      const size_t at = r.Pos();
      customNames.push_back(FData.substr(at, std::min(n, FData.size() - at)));
      r.Seek(at + n);
    }
    for (size_t g = 0; g < index.size() && g < names.size(); ++g) {
      uint16_t v = index[g];
      if (v <= 257)
        names[g] = kMacGlyphNames[v];
      else if (static_cast<size_t>(v - 258) < customNames.size())
        names[g] = customNames[v - 258];
    }
  } else if (format == 0x00025000) {
    // The glyph count is a 16-bit count of its own (never below 0).
    const auto count = static_cast<uint16_t>(std::min<int32_t>(r.U16(), FPostNameCount));
    for (uint16_t k = 0; k < count; ++k) {
      int32_t n = k + r.S8();
      if (n >= 1 && n <= 257)
        names[k] = kMacGlyphNames[n];
    }
  }
}

int32_t TPDFTrueTypeParser::FindGlyphByName(std::string_view Name) const {
  if (!FGlyphByNameBuilt) {
    FGlyphByNameBuilt = true;
    FGlyphByName.clear();
    const std::vector<std::string>& names = GlyphNames();
    FGlyphByName.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
      FGlyphByName.insert_or_assign(names[i], static_cast<int32_t>(i));
  }
  const auto found = FGlyphByName.find(Name);
  return found == FGlyphByName.end() ? -1 : found->second;
}

void TPDFTrueTypeParser::ReadCmap() {
  int32_t t = FindTable("cmap");
  if (t < 0)
    return;
  FCmapOffset = Directory[t].Offset;
  TFontReader r(FData);
  r.Seek(FCmapOffset);
  Cmap.Version = r.U16();
  Cmap.NumTables = r.U16();
  size_t room = (r.Size() - r.Pos()) / 8;
  size_t count = std::min<size_t>(Cmap.NumTables, room);
  Cmap.EncodingRecords.resize(count);
  for (auto& rec : Cmap.EncodingRecords) {
    rec.PlatformID = r.U16();
    rec.EncodingID = r.U16();
    rec.Offset = r.U32();
  }
  // Format and language are cheap to read now; the code arrays are expanded
  // when a record is first asked for.
  for (auto& rec : Cmap.EncodingRecords) {
    TFontReader s(FData);
    s.Seek(static_cast<uint64_t>(FCmapOffset) + rec.Offset);
    rec.Format = s.U16();
    s.U16();
    rec.Language = s.U16();
  }
  FCmapDecoded.assign(count, false);
  FCodeIndex.assign(count, {});
}

void TPDFTrueTypeParser::DecodeCmapRecord(TPDFTTEncodingRecord& Rec) const {
  TFontReader r(FData);
  uint64_t base = static_cast<uint64_t>(FCmapOffset) + Rec.Offset;
  r.Seek(base);
  uint16_t format = r.U16();
  uint16_t length = r.U16();
  r.U16();  // language
  auto add = [&](uint32_t code, uint32_t glyph) {
    Rec.Codes.push_back(code);
    Rec.GlyphIndices.push_back(static_cast<uint16_t>(glyph));
  };
  if (format == 0) {
    for (uint32_t c = 0; c < 256; ++c)
      add(c, r.U8());
  } else if (format == 4) {
    uint16_t segCount = r.U16() / 2;
    r.Skip(6);
    std::vector<uint16_t> endCode(segCount), startCode(segCount), idRangeOffset(segCount);
    std::vector<int16_t> idDelta(segCount);
    for (auto& v : endCode) v = r.U16();
    r.U16();
    for (auto& v : startCode) v = r.U16();
    for (auto& v : idDelta) v = r.S16();
    for (auto& v : idRangeOffset) v = r.U16();
    // The glyph index array runs to the subtable's declared end, but never
    // past the data.
    int64_t words = (static_cast<int64_t>(length) - 8 * static_cast<int64_t>(segCount) - 16) / 2 + 1;
    size_t arrayStart = r.Pos();
    int64_t available = static_cast<int64_t>((r.Size() - arrayStart) / 2);
    words = std::clamp<int64_t>(words, 0, available);
    auto glyphArray = [&](int64_t i) -> uint32_t {
      if (i < 0 || i >= words)
        return 0;
      size_t p = arrayStart + static_cast<size_t>(i) * 2;
      return (static_cast<uint8_t>(FData[p]) << 8) | static_cast<uint8_t>(FData[p + 1]);
    };
    TCoveredCodes seen;
    for (uint32_t j = 0; j < segCount; ++j) {
      if (endCode[j] == 0xFFFF)
        continue;
      seen.Add(startCode[j], endCode[j], [&](uint32_t c) {
        uint32_t g;
        if (idRangeOffset[j] == 0) {
          g = (c + static_cast<uint32_t>(idDelta[j])) & 0xFFFF;
        } else {
          int64_t i = idRangeOffset[j] / 2 + static_cast<int64_t>(c - startCode[j]) -
                      static_cast<int64_t>(segCount - j);
          g = glyphArray(i);
          if (g != 0)
            g = (g + static_cast<uint32_t>(idDelta[j])) & 0xFFFF;
        }
        add(c, g);
      });
    }
  } else if (format == 6) {
    uint32_t first = r.U16();
    uint32_t count = r.U16();
    for (uint32_t i = 0; i < count && first + i <= 0xFFFF && !r.AtEnd(); ++i)
      add(first + i, r.U16());
  } else if (format == 12) {
    // Groups of consecutive codes over the whole Unicode range. The header
    // has 32-bit length and language fields, so the group count sits at 12.
    r.Seek(base + 12);
    const uint32_t groups = r.U32();
    const uint32_t room = static_cast<uint32_t>((r.Size() - std::min<size_t>(r.Pos(), r.Size())) / 12);
    TCoveredCodes seen;
    for (uint32_t j = 0; j < std::min(groups, room); ++j) {
      const uint32_t start = r.U32();
      const uint32_t end = std::min<uint32_t>(r.U32(), kLastUnicode);
      const uint32_t glyph = r.U32();
      if (start > end || glyph > 0xFFFF)
        continue;
      // Glyph ids past 65535 cannot exist; the group stops there.
      const uint32_t last = std::min<uint32_t>(end, start + (0xFFFF - glyph));
      seen.Add(start, last, [&](uint32_t c) { add(c, glyph + (c - start)); });
    }
  }
}

const TPDFTTEncodingRecord* TPDFTrueTypeParser::CmapRecord(int32_t Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= Cmap.EncodingRecords.size())
    return nullptr;
  auto& rec = const_cast<TPDFTTEncodingRecord&>(Cmap.EncodingRecords[Index]);
  if (!FCmapDecoded[Index]) {
    FCmapDecoded[Index] = true;
    DecodeCmapRecord(rec);
  }
  return &rec;
}

int32_t TPDFTrueTypeParser::GlyphForCode(int32_t Index, uint32_t Code) const {
  const TPDFTTEncodingRecord* rec = CmapRecord(Index);
  if (!rec || rec->Codes.empty())
    return -1;
  auto& index = FCodeIndex[Index];
  if (index.empty()) {
    // Codes are unique within a decoded subtable, so the sorted pairs keep
    // exactly the first mapping of each code.
    index.reserve(rec->Codes.size());
    for (size_t i = 0; i < rec->Codes.size(); ++i)
      index.emplace_back(rec->Codes[i], rec->GlyphIndices[i]);
    std::stable_sort(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  auto it = std::lower_bound(index.begin(), index.end(), Code,
                             [](const auto& pair, uint32_t code) { return pair.first < code; });
  if (it == index.end() || it->first != Code)
    return -1;
  return it->second;
}

int32_t TPDFTrueTypeParser::FindUnicodeCmapSubtable() const {
  for (const uint16_t encoding : {uint16_t{10}, uint16_t{1}}) {
    const int32_t index = FindCmapSubtable(3, encoding);
    if (index >= 0 && CmapFormatDecoded(Cmap.EncodingRecords[index].Format))
      return index;
  }
  // Unicode-platform subtables: the full repertoire (encodings 4 and 6)
  // before the BMP-only ones.
  int32_t best = -1;
  for (size_t i = 0; i < Cmap.EncodingRecords.size(); ++i) {
    const auto& rec = Cmap.EncodingRecords[i];
    if (rec.PlatformID != 0 || !CmapFormatDecoded(rec.Format))
      continue;
    const bool full = rec.EncodingID == 4 || rec.EncodingID == 6;
    if (best < 0 || (full && !(Cmap.EncodingRecords[best].EncodingID == 4 ||
                               Cmap.EncodingRecords[best].EncodingID == 6)))
      best = static_cast<int32_t>(i);
  }
  return best;
}

int32_t TPDFTrueTypeParser::FindCmapSubtable(uint16_t PlatformID, uint16_t EncodingID) const {
  for (size_t i = Cmap.EncodingRecords.size(); i-- > 0;)
    if (Cmap.EncodingRecords[i].PlatformID == PlatformID &&
        Cmap.EncodingRecords[i].EncodingID == EncodingID)
      return static_cast<int32_t>(i);
  return -1;
}

void TPDFTrueTypeParser::GetCmapEncodingRecord(int32_t Index, TPDFTTEncodingRecord& Record) const {
  const TPDFTTEncodingRecord* rec = CmapRecord(Index);
  if (!rec) {
    Record = TPDFTTEncodingRecord();
    return;
  }
  Record = *rec;
}

void TPDFTrueTypeParser::ReadHhea() {
  int32_t t = FindTable("hhea");
  if (t < 0)
    return;
  TFontReader r(FData);
  r.Seek(Directory[t].Offset);
  if (r.U32() != kSfnt10)
    return;
  int32_t div = ScaleDiv();
  Hhea.Ascender = r.S16() * 1000 / div;
  Hhea.Descender = r.S16() * 1000 / div;
  Hhea.LineGap = r.S16() * 1000 / div;
  Hhea.AdvanceWidthMax = r.U16() * 1000 / div;
  Hhea.MinLeftSideBearing = r.S16() * 1000 / div;
  Hhea.MinRightSideBearing = r.S16() * 1000 / div;
  Hhea.XMaxExtent = r.S16() * 1000 / div;
  Hhea.CaretSlopeRise = r.S16();
  Hhea.CaretSlopeRun = r.S16();
  Hhea.CaretOffset = r.S16();
  r.Skip(10);
  Hhea.NumberOfHMetrics = r.U16();
}

void TPDFTrueTypeParser::ReadHmtx() {
  int32_t t = FindTable("hmtx");
  if (t < 0 || Hhea.NumberOfHMetrics <= 0)
    return;
  TFontReader r(FData);
  r.Seek(Directory[t].Offset);
  int32_t div = ScaleDiv();
  Hmtx.AdvanceWidths.resize(Hhea.NumberOfHMetrics);
  for (auto& w : Hmtx.AdvanceWidths) {
    w = static_cast<uint16_t>(std::min(r.U16() * 1000 / div, 65535));
    r.Skip(2);
  }
}

int32_t TPDFTrueTypeParser::GetGlyphWidth(int32_t Index) const {
  if (Index < 0 || Hmtx.AdvanceWidths.empty())
    return 750;
  if (static_cast<size_t>(Index) >= Hmtx.AdvanceWidths.size())
    return Hmtx.AdvanceWidths.back();
  return Hmtx.AdvanceWidths[Index];
}

void TPDFTrueTypeParser::RebaseTableOffsets(std::string& Data, int64_t Delta) {
  HeaderOnly = true;
  LoadFromString(Data);
  for (const auto& e : Directory) {
    if (e.OffsetPosition < 0 || static_cast<uint64_t>(e.OffsetPosition) + 4 > Data.size())
      continue;
    uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(e.Offset) - Delta);
    for (int k = 0; k < 4; ++k)
      Data[e.OffsetPosition + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xFF);
  }
}
