// SPDX-License-Identifier: Apache-2.0
// The font cache: records by object number, the current font, code splitting,
// Unicode text of codes and the CMaps that the fonts share.
#include "fonts/FontCollection.h"

#include <algorithm>
#include <stdexcept>

#include "core/Encoding.h"
#include "core/Objects.h"
#include "fonts/SharedFontPrograms.h"
#include "fonts/TrueTypeRasterizer.h"
#include "fonts/Type1Decoder.h"

namespace {

// A usecmap chain longer than this is damaged (or circular) and is cut.
constexpr int kMaxUseCMapDepth = 8;

// Each CID is looked up as a CFF standard string and then as a glyph name; CID 0, names that come
// back empty and names with no positive Unicode value are all stored as -1.
std::array<int32_t, 355> BuildStandardLatinCIDTable() {
  std::array<int32_t, 355> table{};
  for (int32_t cid = 0; cid < 355; ++cid) {
    const std::string_view name = CFFStandardString(cid);
    const int u = cid == 0 || name.empty() ? 0 : GlyphNameToUnicode(name);
    table[cid] = u > 0 ? u : -1;
  }
  return table;
}

}  // namespace

// The table is a function-local static, so it is built on the first call only, and C++ makes that
// one-time initialisation safe when several threads make the first call together.
const std::array<int32_t, 355>& StandardLatinCIDTable() {
  static const std::array<int32_t, 355> table = BuildStandardLatinCIDTable();
  return table;
}

// --- Records ------------------------------------------------------------------

TPDFFontCollectionData::TPDFFontCollectionData() = default;
TPDFFontCollectionData::~TPDFFontCollectionData() = default;

// The request is skipped when Last is outside 0..0xFFFF or the capacity already covers it. For
// example, with capacity 100 and Last 120 it reserves max(121, 200) = 200 slots, and no request
// ever goes above 0x10000.
void TCIDWidthTable::ReserveUpTo(int64_t Last) {
  if (Last < 0 || Last > 0xFFFF || static_cast<size_t>(Last) < ByCID.capacity())
    return;
  // At least doubled: a /W of many short runs in rising order would
  // otherwise move the whole table once per run.
  ByCID.reserve(std::min<size_t>(std::max<size_t>(static_cast<size_t>(Last) + 1, 2 * ByCID.capacity()), 0x10000));
}

// The table grows to CID + 1 entries and fills the new ones with -1. For example, Add(5, 500) on
// an empty table gives six entries, where 0..4 are -1 and entry 5 is 500; a second Add(5, 600)
// leaves 500 in place.
void TCIDWidthTable::Add(int64_t CID, int32_t Width) {
  if (CID < 0 || CID > 0xFFFF)
    return;
  if (static_cast<size_t>(CID) >= ByCID.size())
    ByCID.resize(static_cast<size_t>(CID) + 1, -1);
  if (ByCID[static_cast<size_t>(CID)] == -1)
    ByCID[static_cast<size_t>(CID)] = Width;
}

void TCIDWidthTable::SetDefault(int32_t Width) {
  if (HasDefault)
    return;
  HasDefault = true;
  DefaultWidth = Width;
}

bool TCIDWidthTable::Find(int32_t CID, int32_t& Width) const {
  if (CID < 0 || static_cast<size_t>(CID) >= ByCID.size() || ByCID[static_cast<size_t>(CID)] == -1)
    return false;
  Width = ByCID[static_cast<size_t>(CID)];
  return true;
}

bool TCIDWidthTable::Default(int32_t& Width) const {
  if (!HasDefault)
    return false;
  Width = DefaultWidth;
  return true;
}

// The count is a linear scan over the whole table, which can be up to 65536 entries, so it should
// not be called per glyph.
size_t TCIDWidthTable::GetCount() const {
  return static_cast<size_t>(std::count_if(ByCID.begin(), ByCID.end(), [](int32_t w) { return w != -1; }));
}

// Simple fonts have no CIDWidths, so for them both this and DefaultCIDWidth return false.
bool TPDFFontCollectionData::FindCIDWidth(int32_t CID, int32_t& Width) const {
  return CIDWidths && CIDWidths->Find(CID, Width);
}

bool TPDFFontCollectionData::DefaultCIDWidth(int32_t& Width) const {
  return CIDWidths && CIDWidths->Default(Width);
}

// --- The collection -----------------------------------------------------------

TPDFFontCollection::TPDFFontCollection() = default;
TPDFFontCollection::~TPDFFontCollection() = default;

// If the result is still a reference after four resolutions, it counts as a damaged chain and
// nullptr is returned. For example, five references in a row give nullptr.
TPDFObject* TPDFFontCollection::ResolveObject(TPDFObject* Obj) const {
  // A reference to a reference is damaged but harmless; a few steps are
  // followed, a longer chain gives nothing.
  for (int step = 0; step < 4; ++step) {
    auto* ref = PDFObjectAs<TPDFIndRef>(Obj);
    if (ref == nullptr)
      return Obj;
    Obj = OnResolve ? OnResolve(ref) : ref->Resolve();
  }
  return PDFObjectAs<TPDFIndRef>(Obj) ? nullptr : Obj;
}

// The key joins the face name, a NUL separator and one letter per flag, so a name cannot run into
// the flag letters. For example, "Arial" bold with charset 0 becomes "Arial\0b---0". The same key
// is used for the local map and for the store shared between threads.
std::shared_ptr<TPDFFontRasterizer> TPDFFontCollection::InstalledFaceRasterizer(
    const TFont& Face, bool Dingbats, const std::function<std::shared_ptr<TPDFFontRasterizer>()>& Load) {
  std::string key = Face.Name;
  key += '\0';
  key += Face.Bold ? 'b' : '-';
  key += Face.Italic ? 'i' : '-';
  key += Face.StandardFont ? 's' : '-';
  key += Dingbats ? 'd' : '-';
  key += std::to_string(Face.Charset);
  auto found = FInstalledFaces.find(key);
  if (found != FInstalledFaces.end())
    return found->second;
  std::shared_ptr<TPDFFontRasterizer> made =
      SharedPrograms ? SharedPrograms->FindOrMake({0, 0, 0, key}, [&] { return TSharedFontProgram{Load(), 0}; }).Rasterizer
                     : Load();
  // Only a non-null rasteriser is cached, so a failed Load is tried again on the next request for
  // the face.
  if (made)
    FInstalledFaces.emplace(std::move(key), made);
  return made;
}

// Every slot points to one static empty string, so operator[] can dereference any code before keys
// are set.
TGlyphKeyTable::TGlyphKeyTable() {
  static const std::string kNone;
  FKeys.fill(&kNone);
}

// A code with exactly one UTF-16 unit goes into FUnits. Any other code is flagged in FAside, and
// only non-empty texts, such as the two units of a ligature, are copied into FOthers.
TCodeTexts::TCodeTexts(const std::array<std::u16string, 256>& Texts) {
  for (size_t code = 0; code < 256; ++code) {
    if (Texts[code].size() == 1) {
      FUnits[code] = Texts[code][0];
    } else {
      // A code without a text is only marked: most codes of a subset font
      // have none, and a list of empty texts would cost more than it saves.
      FAside.set(code);
      if (!Texts[code].empty())
        FOthers.emplace_back(static_cast<uint8_t>(code), Texts[code]);
    }
  }
}

// Code must be below 256, because std::bitset::test throws std::out_of_range otherwise. A flagged
// code that has no entry in FOthers has no text, so it gives an empty string.
std::u16string TCodeTexts::operator[](size_t Code) const {
  if (!FAside.test(Code))
    return std::u16string(1, FUnits[Code]);
  for (const auto& [code, text] : FOthers)
    if (code == Code)
      return text;
  return {};
}

// The pointers stay valid as the set grows, because std::unordered_set keeps its elements in place
// when it rehashes. Erasing from FGlyphKeys would leave the tables of existing records pointing to
// freed strings.
TGlyphKeyTable TPDFFontCollection::KeepGlyphKeys(const std::array<std::string, 256>& Keys) {
  TGlyphKeyTable table;
  for (size_t code = 0; code < 256; ++code) {
    const std::string& key = Keys[code];
    // Runs of one key (".notdef", "") are common, and so are fonts with the
    // encoding of the font before: those keys serve without a look-up.
    if (code > 0 && key == *table.FKeys[code - 1])
      table.FKeys[code] = table.FKeys[code - 1];
    else if (key == *FLastGlyphKeys.FKeys[code])
      table.FKeys[code] = FLastGlyphKeys.FKeys[code];
    else
      table.FKeys[code] = &*FGlyphKeys.insert(key).first;
  }
  // The table is kept so that the next call can reuse these pointers for codes whose keys are
  // unchanged.
  FLastGlyphKeys = table;
  return table;
}

// FontNumbers is searched by binary search, and FontPositions holds, at the same index, the
// record's place in Fonts.
int32_t TPDFFontCollection::FindFont(int32_t Number) const {
  auto it = std::lower_bound(FontNumbers.begin(), FontNumbers.end(), Number);
  if (it == FontNumbers.end() || *it != Number)
    return -1;
  return FontPositions[static_cast<size_t>(it - FontNumbers.begin())];
}

void TPDFFontCollection::SelectFont(TPDFIndRef* Ref) {
  if (Ref == nullptr)
    throw std::invalid_argument("No font reference");
  const int32_t number = Ref->TargetNumber;
  const int32_t found = FindFont(number);
  if (found >= 0) {
    CurrentFont = Fonts[static_cast<size_t>(found)].get();
    return;
  }
  // LoadFont is expected to append exactly one record, which is why the record is taken from
  // Fonts.back() and its position is Fonts.size() - 1.
  LoadFont(Ref, nullptr);
  TPDFFontCollectionData* record = Fonts.back().get();
  record->ObjectNumber = number;
  // Insert keeping the numbers sorted (equal numbers cannot meet here: a
  // number is looked up before it is loaded).
  auto at = std::lower_bound(FontNumbers.begin(), FontNumbers.end(), number);
  const size_t i = static_cast<size_t>(at - FontNumbers.begin());
  FontNumbers.insert(at, number);
  // Both vectors are inserted at the same index to keep them parallel. For example, with numbers
  // [3, 9], loading number 5 gives i = 1 and numbers [3, 5, 9], and the new record's position goes
  // in at index 1 of FontPositions.
  FontPositions.insert(FontPositions.begin() + static_cast<ptrdiff_t>(i), static_cast<int32_t>(Fonts.size() - 1));
  CurrentFont = record;
}

void TPDFFontCollection::SelectFontByNumber(int32_t Number) {
  const int32_t found = FindFont(Number);
  if (found >= 0)
    CurrentFont = Fonts[static_cast<size_t>(found)].get();
}

// Only a dictionary gets a text key. Any other object is loaded again on every call and is never
// cached.
void TPDFFontCollection::LoadAndSelectFont(TPDFObject* FontDict) {
  std::string key;
  if (const auto* dict = PDFObjectAs<TPDFDictionary>(FontDict)) {
    key = dict->AsString();
    auto it = FDirectFonts.find(key);
    if (it != FDirectFonts.end()) {
      CurrentFont = Fonts[static_cast<size_t>(it->second)].get();
      return;
    }
  }
  LoadFont(FontDict, nullptr);
  if (Fonts.empty())
    return;
  CurrentFont = Fonts.back().get();
  if (!key.empty())
    FDirectFonts.emplace(std::move(key), static_cast<int32_t>(Fonts.size() - 1));
}

// A font with a collection name whose encoding CMap is single-byte gets codes of mixed length, of
// one or two bytes. Every other string is read as big-endian pairs, and an odd trailing byte is
// dropped. For example, the bytes 00 41 42 give the single code 0x0041.
int32_t TPDFFontCollection::GetCharCodes(std::string_view Bytes, TKestrelCodeList& Codes,
                                         std::vector<uint8_t>* Lengths) const {
  Codes.clear();
  if (Lengths)
    Lengths->clear();
  if (Bytes.empty() || CurrentFont == nullptr)
    return 0;
  const TPDFFontCollectionData& font = *CurrentFont;
  if (!font.CollectionName.empty()) {
    const int32_t index = font.CMapIndex;
    if (index < 0 || index >= static_cast<int32_t>(CMaps.size()))
      return 0;
    const TCMap& cmap = *CMaps[static_cast<size_t>(index)];
    if (cmap.IsSingleByte) {
      const int32_t parentIndex = cmap.ParentCMapIndex;
      const TCMap* parent = parentIndex >= 0 && parentIndex < static_cast<int32_t>(CMaps.size()) && parentIndex != index
                                ? CMaps[static_cast<size_t>(parentIndex)].get()
                                : nullptr;
      Codes.reserve(Bytes.size());
      for (size_t i = 0; i < Bytes.size();) {
        const uint8_t b = static_cast<uint8_t>(Bytes[i]);
        // The codespace ranges say how long the code is; bytes that no range
        // holds are one-byte codes when the CMap maps them so.
        const uint32_t length = cmap.CodeLengthAt(Bytes.substr(i, 2), parent);
        // A one-byte code is taken for the final byte, for a codespace length of 1, or for a byte
        // outside every range that the CMap maps. For example, with 20 as a one-byte range and 81
        // opening a two-byte range, the bytes 20 81 40 give the codes 0x20 and 0x8140 with lengths
        // 1 and 2.
        if (i + 1 >= Bytes.size() || length == 1 || (length == 0 && LookupCMapCode(index, b) != -1)) {
          Codes.push_back(b);
          if (Lengths)
            Lengths->push_back(1);
          ++i;
        } else {
          Codes.push_back(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(Bytes[i + 1])));
          if (Lengths)
            Lengths->push_back(2);
          i += 2;
        }
      }
      if (!Codes.empty())
        return static_cast<int32_t>(Codes.size());
      if (Lengths)
        Lengths->clear();
    }
  }
  Codes.reserve(Bytes.size() / 2);
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2)
    Codes.push_back(static_cast<uint16_t>(static_cast<uint8_t>(Bytes[i]) << 8 | static_cast<uint8_t>(Bytes[i + 1])));
  if (Lengths)
    Lengths->assign(Codes.size(), 2);
  return static_cast<int32_t>(Codes.size());
}

// For a composite font the ranges are scanned in order and the first range that holds the code
// decides. For example, with <20><22> mapped to <0041>, the code 0x21 gives 0x42. A composite font
// with no ranges gives the code itself only when it has a collection name.
void TPDFFontCollection::GetUnicode(int32_t Code, std::u16string& Text) const {
  Text.clear();
  if (CurrentFont == nullptr)
    return;
  const TPDFFontCollectionData& font = *CurrentFont;
  if (font.Composite) {
    if (font.ToUnicodeRanges.empty()) {
      if (!font.CollectionName.empty() && Code >= 0 && Code <= 0xFFFF)
        Text.push_back(static_cast<char16_t>(Code));
      return;
    }
    for (const TPDFCMapEntry& range : font.ToUnicodeRanges) {
      if (Code < range.Low || Code > range.High)
        continue;
      for (int32_t t : range.Targets)
        Text.push_back(static_cast<char16_t>(t + Code - range.Low));
      return;
    }
    return;
  }
  if (Code < 0 || Code > 255)
    return;
  Text = font.Unicodes[static_cast<size_t>(Code)];
  // A single zero unit in Unicodes marks a code whose text is unknown.
  if (Text.size() == 1 && Text[0] == 0) {
    // A code that the font's ToUnicode leaves out and whose glyph is
    // .notdef is no character; any other unknown code stands for itself.
    const std::string& key = font.GlyphKeys[static_cast<size_t>(Code)];
    if (font.ToUnicodeCMap && (key.empty() || key == ".notdef"))
      Text.clear();
    else
      Text[0] = static_cast<char16_t>(Code);
  }
}

// The lookup tries the CMap's own ranges, then only its direct parent. The check parent != Index
// keeps a CMap that names itself from being searched twice.
int32_t TPDFFontCollection::LookupCMapCode(int32_t Index, int32_t Code, uint32_t Length) const {
  if (Index < 0 || Index >= static_cast<int32_t>(CMaps.size()) || Code < 0)
    return -1;
  const TCMap& cmap = *CMaps[static_cast<size_t>(Index)];
  uint16_t units[4];
  if (cmap.MapCodeByRanges(static_cast<uint32_t>(Code), units, Length) > 0)
    return units[0];
  const int32_t parent = cmap.ParentCMapIndex;
  if (parent >= 0 && parent < static_cast<int32_t>(CMaps.size()) && parent != Index &&
      CMaps[static_cast<size_t>(parent)]->MapCodeByRanges(static_cast<uint32_t>(Code), units, Length) > 0)
    return units[0];
  return -1;
}

// An existing CMap of the same name is returned without parsing Text. An empty name is always
// appended, and a failed parse still appends an empty TCMap, so the index returned always points
// to a CMap.
int32_t TPDFFontCollection::LoadCMapFromText(const std::string& Name, std::string_view Text) {
  if (!Name.empty())
    for (size_t i = 0; i < CMaps.size(); ++i)
      if (CMaps[i]->CMapName == Name)
        return static_cast<int32_t>(i);
  std::unique_ptr<TCMap> cmap = ParseCMap(Name, Text);
  if (!cmap)
    cmap = std::make_unique<TCMap>();
  cmap->CMapName = Name;
  CMaps.push_back(std::move(cmap));
  return static_cast<int32_t>(CMaps.size() - 1);
}

namespace {

// The search runs from the end, so the most recently added CMap of a name wins.
int32_t LastCMapNamed(const std::vector<std::unique_ptr<TCMap>>& cmaps, const std::string& name) {
  for (size_t i = cmaps.size(); i-- > 0;)
    if (cmaps[i]->CMapName == name)
      return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

// The chain stops at the depth limit, at a CMap that was already loaded, at a CMap with no parent,
// or at a CMap that names itself. For example, with A using B, A goes in at index 0 and B at index
// 1, CMaps[0]->ParentCMapIndex becomes 1, and 0 is returned. If a later parent cannot be read, the
// chain is cut there and first is still returned.
int32_t TPDFFontCollection::LoadPredefinedCMap(const std::string& Name) {
  // The usecmap chain is followed iteratively: each parent is loaded, then
  // linked to its child. Predefined CMaps name at most one parent.
  int32_t first = -1, child = -1;
  if (Name.empty())
    return -1;
  std::string name = Name;
  for (int depth = 0; depth < kMaxUseCMapDepth; ++depth) {
    int32_t index = LastCMapNamed(CMaps, name);
    const bool loaded = index >= 0;
    if (!loaded) {
      std::unique_ptr<TCMap> cmap = ReadPredefinedCMap(name);
      // When even the first name is not predefined, first is still -1 here, so -1 is returned.
      if (!cmap)
        return first;
      cmap->CMapName = name;
      CMaps.push_back(std::move(cmap));
      index = static_cast<int32_t>(CMaps.size() - 1);
    }
    if (child >= 0 && index != child)
      CMaps[static_cast<size_t>(child)]->ParentCMapIndex = index;
    if (first < 0)
      first = index;
    TCMap& cmap = *CMaps[static_cast<size_t>(index)];
    if (loaded || cmap.ParentCMapName.empty() || cmap.ParentCMapName == name)
      break;
    child = index;
    name = cmap.ParentCMapName;
  }
  return first;
}
