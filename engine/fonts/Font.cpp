// SPDX-License-Identifier: Apache-2.0
// Library fonts: the standard fonts' codes and widths, the used-character set
// of embedded fonts, and TrueType embedding with subsetting.
#include "fonts/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/CMap.h"
#include "core/Document.h"
#include "core/Encoding.h"
#include "core/Objects.h"
#include "core/Utilities.h"
#include "fonts/FontCollection.h"
#include "fonts/TrueTypeParser.h"
#include "platform/FontHost.h"
#include "platform/FontPackage.h"
#include "platform/PlatformRandom.h"
#include "resources/StandardFontMetrics.h"

// Index i is standard font number i + 1 (see AddStandardFont). SetupStandardFont picks Symbol and
// ZapfDingbats by these exact names, and uses number − 1 as the row of its tables, so the order
// here must stay in step with those tables.
const char* const kStandardFontNames[14] = {
    "Courier",         "Courier-Bold", "Courier-BoldOblique",   "Courier-Oblique", "Helvetica",
    "Helvetica-Bold",  "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-Italic",    "Times-BoldItalic",      "Symbol",            "ZapfDingbats"};

namespace {

// Measured as the space and always kept by GetDrawableText, even when the code map has no entry
// for it.
constexpr char16_t kNoBreakSpace = 0x00A0;
// Column indexes into TStandardGlyph::Codes.
constexpr int kWinAnsiColumn = 2, kMacRomanColumn = 1;
// 65,536 bits: one per UTF-16 code unit.
constexpr size_t kUsedSetBytes = 8192;

// Widths of codes 24..255 in a standard text font (number 1..12) through one
// encoding column; the no-break space measures as the space.
std::vector<int32_t> BuildStandardWidths(int column, int32_t number) {
  // 232 slots for codes 24..255 (255 − 24 + 1); code c is stored at index c − 24, and a code with
  // no glyph keeps width 0.
  std::vector<int32_t> widths(232, 0);
  const TStandardGlyph* glyphs = StandardGlyphTable();
  for (int32_t code = 24; code <= 255; ++code) {
    int32_t wanted = code;
    // The no-break space has code 160 in the WinAnsi column and code 202 in the MacRoman column.
    // Either one takes the width of the glyph at code 32.
    if ((code == 160 && column == kWinAnsiColumn) || (code == 202 && column == kMacRomanColumn)) wanted = 32;
    // Every Latin glyph is scanned for each code. When several glyphs share a code, the last one's
    // width wins.
    for (int i = 0; i < kLatinGlyphCount; ++i)
      if (glyphs[i].Codes[column] == wanted) widths[static_cast<size_t>(code - 24)] = kStandardLatinWidths[number - 1][i];
  }
  return widths;
}

// Four hexadecimal digits, as each ToUnicode range entry needs them.
std::string Hex4(uint32_t c) { return IntToHexText(c, 4); }

// The face name without its style suffix, and the style.
void SplitStyle(std::string& name, bool& bold, bool& italic) {
  // Both flags are cleared first, so a name with no suffix comes back as a plain face.
  bold = italic = false;
  auto strip = [&name](std::string_view suffix) {
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      name.resize(name.size() - suffix.size());
      return true;
    }
    return false;
  };
  // Only a suffix at the very end is stripped. "Face [BoldItalic]" matches only the third test,
  // because its ending lacks " [" before "Italic]".
  if (strip(" [Bold]")) bold = true;
  if (strip(" [Italic]")) italic = true;
  if (strip(" [BoldItalic]")) bold = italic = true;
}

// Six letters A..Z, one per random byte (r % 26). A fresh embedding writes them as "TAG+face",
// which is why an update looks for '+' at index 6.
std::string SubsetTag() {
  uint8_t random[6] = {};
  PlatformRandomBytes(random, sizeof random);
  std::string tag;
  for (uint8_t r : random) tag += static_cast<char>('A' + r % 26);
  return tag;
}

// A new dictionary on each call, because the ToUnicode stream and the descendant font each get
// their own.
TPDFDictionary* IdentitySystemInfo(TPDFStructure& s) {
  TPDFDictionary* info = s.NewDictionary();
  info->SetValue("Registry", s.NewString("Adobe", 0));
  info->SetValue("Ordering", s.NewString("Identity", 0));
  info->SetValue("Supplement", s.NewNumeric(0));
  return info;
}

}  // namespace

// ---------------------------------------------------------------------------
// Width lookup

void TKestrelWidthLookup::Add(uint16_t code, int32_t width) {
  // Any Add marks the table unsorted, so the next Lookup sorts again. Storage grows 1024 entries
  // at a time, so the vectors can be longer than Count until Sort trims them.
  Sorted = false;
  if (static_cast<size_t>(Count) == Codes.size()) {
    Codes.resize(Codes.size() + 1024);
    Widths.resize(Widths.size() + 1024);
  }
  Codes[static_cast<size_t>(Count)] = code;
  Widths[static_cast<size_t>(Count)] = width;
  ++Count;
}

// Sorts a permutation of indices and then applies it to both vectors, so each code stays paired
// with its width. The sort is stable, so a code added twice keeps its entries in insertion order,
// and lower_bound then finds the first one added.
void TKestrelWidthLookup::Sort() {
  Codes.resize(static_cast<size_t>(Count));
  Widths.resize(static_cast<size_t>(Count));
  Sorted = true;
  std::vector<size_t> order(Codes.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) { return Codes[a] < Codes[b]; });
  std::vector<uint16_t> codes(order.size());
  std::vector<int32_t> widths(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    codes[i] = Codes[order[i]];
    widths[i] = Widths[order[i]];
  }
  Codes.swap(codes);
  Widths.swap(widths);
}

// Sorts on demand and then binary-searches. For example, after Add(66,600) and Add(65,500),
// Lookup(65) sorts to codes [65,66] and returns 500; Lookup(67) returns 0.
int32_t TKestrelWidthLookup::Lookup(uint16_t code) {
  if (!Sorted) Sort();
  auto it = std::lower_bound(Codes.begin(), Codes.end(), code);
  return it != Codes.end() && *it == code ? Widths[static_cast<size_t>(it - Codes.begin())] : 0;
}

// ---------------------------------------------------------------------------
// Font

TPDFFont::TPDFFont(TPDFStructure* structure, std::string_view resourceName)
    : TPDFWritingFont(structure, resourceName), CodeMap(std::make_unique<TCMap>()) {}

TPDFFont::~TPDFFont() = default;

// The number and generation come from the structure's callback when one is set; without it, the
// reference is 0 0.
TPDFIndRef* TPDFFont::RegisterIndirect(TPDFObject* obj) {
  int32_t number = 0, generation = 0;
  if (Structure->OnRegisterIndirect) Structure->OnRegisterIndirect(this, number, generation, obj);
  return Structure->NewIndRef(number, generation);
}

// The table holds 223 widths for codes 32..254; widths[k] belongs to code 32 + k.
void TPDFFont::LoadSymbolicWidths(const int16_t* widths) {
  FirstCode = 32;
  LastCode = 254;
  Widths.assign(widths, widths + 223);
}

// A number outside 1..14 leaves the font untouched: no dictionary and no reference.
void TPDFFont::SetupStandardFont(std::string_view name, int32_t number) {
  if (number < 1 || number > 14) return;
  TPDFStructure& s = *Structure;
  BaseFont = std::string(name);
  FontDictionary = s.NewDictionary();
  FontDictionary->SetValue("Type", s.InternName("Font"));
  FontDictionary->SetValue("Subtype", s.InternName("Type1"));
  FontDictionary->SetValue("BaseFont", s.InternName(name));
  if (name == "Symbol") {
    // Codes in 32..254 with no Symbol glyph keep width 0. The code map takes any glyph whose code
    // fits one byte and whose Unicode fits in 16 bits.
    int16_t widths[223] = {};
    CodeMap = std::make_unique<TCMap>();
    CodeMap->AddCodespaceRange(32, 254);
    for (int i = 0; i < kSymbolGlyphCount; ++i) {
      const TSymbolGlyph& g = kSymbolGlyphs[i];
      if (g.Code >= 32 && g.Code <= 254) widths[g.Code - 32] = static_cast<int16_t>(g.Width);
      if (g.Unicode <= 0xFFFF && g.Code >= 0 && g.Code <= 255)
        CodeMap->AddMapping(2, g.Unicode, std::string(1, static_cast<char>(g.Code)));
    }
    LoadSymbolicWidths(widths);
  } else if (name == "ZapfDingbats") {
    // ZapfDingbats maps each code 32..254 to itself. Its characters are its codes, not Unicode.
    LoadSymbolicWidths(kZapfDingbatsWidths);
    CodeMap = std::make_unique<TCMap>();
    CodeMap->AddCodespaceRange(32, 254);
    for (uint32_t code = 32; code <= 254; ++code) CodeMap->AddMapping(2, code, std::string(1, static_cast<char>(code)));
  } else {
    FontDictionary->SetValue("Encoding", s.InternName("WinAnsiEncoding"));
    FirstCode = 24;
    LastCode = 255;
    // The width row is clamped to the twelve text-font rows of kStandardLatinWidths.
    Widths = BuildStandardWidths(kWinAnsiColumn, std::min(number, 12));
    SetEncoding("WinAnsiEncoding");
  }
  // The metrics are in 1/1000 em, hence Units 1000. The dictionary is registered last, after every
  // entry is set.
  const TStandardFontRow& row = StandardFontTable[static_cast<size_t>(number - 1)];
  Units = 1000;
  Ascent = row.Ascent;
  Descent = row.Descent;
  BoxLeft = row.Left;
  BoxBottom = row.Bottom;
  BoxRight = row.Right;
  BoxTop = row.Top;
  Reference = RegisterIndirect(FontDictionary);
  Kind = 1;
}

void TPDFFont::SetEncoding(std::string_view name) {
  // Any name other than "MacRomanEncoding" gets the WinAnsi column.
  const int column = name == "MacRomanEncoding" ? kMacRomanColumn : kWinAnsiColumn;
  CodeMap = std::make_unique<TCMap>();
  // A Unicode value of 0 marks a code with no glyph, and such a code gets no mapping.
  uint16_t unicode[256] = {};
  int lowest = 256, highest = -1;
  const TStandardGlyph* glyphs = StandardGlyphTable();
  for (int i = 0; i < kLatinGlyphCount; ++i) {
    const int code = glyphs[i].Codes[column];
    if (code < 0 || code > 255) continue;
    unicode[code] = glyphs[i].Unicode;
    lowest = std::min(lowest, code);
    highest = std::max(highest, code);
  }
  // When no glyph has a code in 0..255, the new code map stays empty, with no codespace range.
  if (highest < 0) return;
  CodeMap->AddCodespaceRange(static_cast<uint32_t>(lowest), static_cast<uint32_t>(highest));
  for (int code = 0; code < 256; ++code)
    if (unicode[code] != 0) CodeMap->AddMapping(2, unicode[code], std::string(1, static_cast<char>(code)));
}

// Asks the code map about c with selector 2, the same selector every mapping in this file is added
// with.
bool TPDFFont::HasGlyph(char16_t c) const { return CodeMap->HasCode(2, c); }

// Embedded fonts, whose WidthLookup is filled, look c up directly. Standard fonts map c to its
// code and index Widths: for example, code 65 with FirstCode 24 reads Widths[41]. A code outside
// FirstCode..LastCode gives 0.
int32_t TPDFFont::GetGlyphWidth(char16_t c) {
  if (c == kNoBreakSpace) c = u' ';
  if (WidthLookup.GetCount() > 0) return WidthLookup.Lookup(c);
  const int32_t code = CodeMap->MapCodeToWord(2, c);
  if (code < FirstCode || code > LastCode || code - FirstCode >= static_cast<int32_t>(Widths.size())) return 0;
  return Widths[static_cast<size_t>(code - FirstCode)];
}

// A linear search: the index of the first pair with that key, or −1.
int32_t TPDFFont::FindKerningPair(uint32_t key) const {
  for (size_t i = 0; i < KerningPairs.size(); ++i)
    if (KerningPairs[i].Key == key) return static_cast<int32_t>(i);
  return -1;
}

int32_t TPDFFont::GetKerning(uint32_t first, uint32_t second) const {
  // For example, codes 65 and 86 give key 65 × 65536 + 86 = 4259926.
  const int32_t i = FindKerningPair(first * 65536u + second);
  return i < 0 ? 0 : KerningPairs[static_cast<size_t>(i)].Adjustment;
}

std::string TPDFFont::EncodeText(std::u16string_view text) const {
  std::string out, target;
  // Reserves two bytes per character, the code length of embedded fonts.
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    CodeMap->MapCode(2, c, target);
    out += target;
  }
  return out;
}

std::u16string TPDFFont::GetDrawableText(std::u16string_view text) {
  // Characters drawn with an embedded font join its set even when the font
  // does not re-embed at once, so that the subset the document writes holds
  // them.
  if (Subsetting) RecordUsedCharacters(text, SubsetAsUsed);
  // Kind 9 is the embedded two-byte font (see TwoByteCodes), which keeps every character; other
  // kinds drop what their code map lacks.
  if (Kind == 9) return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c == kNoBreakSpace || HasGlyph(c)) out += c;
  return out;
}

void TPDFFont::RecordUsedCharacters(std::u16string_view text, bool update) {
  if (!Subsetting) return;
  // The 8192-byte set is created on first use. This is how the subsetting state is kept even when
  // EmbedTrueTypeFont did not create it.
  if (UsedSet.size() != kUsedSetBytes) UsedSet.assign(kUsedSetBytes, 0);
  // The flag stays set until the next embedding takes the new characters in.
  for (char16_t c : text) {
    // Bit c & 7 of byte c >> 3. For example, 'A' (0x41) is bit 1 of byte 8.
    uint8_t& byte = UsedSet[c >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (c & 7));
    if ((byte & bit) == 0) SetChanged = true;
    byte |= bit;
  }
  // With update, only a set that gained characters re-embeds, and only through
  // UpdateEmbeddedSubset's checks.
  if (update && SetChanged) UpdateEmbeddedSubset(false);
}

// Nothing happens unless subsetting is on, the set has changed and has its full size.
void TPDFFont::UpdateEmbeddedSubset(bool final) {
  if (!Subsetting || !SetChanged || UsedSet.size() != kUsedSetBytes) return;
  std::u16string characters;
  // Every set bit is collected in ascending code order, so the characters passed on are sorted and
  // free of duplicates.
  for (uint32_t c = 0; c <= 0xFFFF; ++c)
    if (UsedSet[c >> 3] & (1u << (c & 7))) characters += static_cast<char16_t>(c);
  if (characters.empty()) return;
  // SetChanged is cleared before embedding. The inner call to RecordUsedCharacters then finds
  // every character already set, leaves the flag clear, and the chain stops. Without final the
  // type is 0, which leaves the subsetting fields unchanged and uses the Microsoft platform.
  SetChanged = false;
  EmbedTrueTypeFont(BaseFont, characters, final ? EmbeddingType : 0, true, CharacterSet, EmbedProgram);
}

// ---------------------------------------------------------------------------
// Embedding

std::string BuildToUnicodeRanges(const std::vector<uint16_t>& characters) {
  struct TEntry {
    uint32_t Start, End, Destination;
  };
  // The characters must be sorted for runs to form. A repeated character cannot extend its own
  // range, so it makes a separate one-character entry.
  std::vector<TEntry> entries;
  for (uint16_t c : characters) {
    // Runs of consecutive characters within one block of 256 become one range.
    if (!entries.empty()) {
      TEntry& e = entries.back();
      // The destination is always the start, so only adjacency and the high byte matter. For
      // example, 0x41, 0x42, 0x43 give <0041> <0043> <0041>, but 0xFF and 0x100 stay two ranges.
      if (e.End + 1 == c && e.Destination + (e.End - e.Start) + 1 == c && (e.End >> 8) == (uint32_t(c) >> 8)) {
        e.End = c;
        continue;
      }
    }
    entries.push_back({c, c, c});
  }
  std::string text;
  // At most 100 entries per beginbfrange block. For example, 250 entries become blocks of 100, 100
  // and 50.
  for (size_t i = 0; i < entries.size(); i += 100) {
    const size_t n = std::min<size_t>(100, entries.size() - i);
    text += IntToText(static_cast<int64_t>(n)) + " beginbfrange\n";
    for (size_t k = i; k < i + n; ++k)
      text += "<" + Hex4(entries[k].Start) + "> <" + Hex4(entries[k].End) + "> <" + Hex4(entries[k].Destination) + ">\n";
    text += "endbfrange\n";
  }
  return text;
}

// Worked example: C = [65,66,67] with widths [500,500,600] gives "[ 65 66 500  67 [600]]". C =
// [65,66] with [500,600] gives "[ 65 [500 600]]". C = [65,70] gives "[ 65 [500] 70 [500]]".
std::string BuildCIDWidths(const std::vector<uint16_t>& C, const std::vector<int32_t>& Wd) {
  // A run of equal widths becomes "first last width"; other consecutive
  // characters "first [w1 w2 ...]".
  bool inList = false, inRun = false;
  // S is the first character of the open run, and P is the previous character's width. G holds the
  // open list text, R the open run text, and T the finished output.
  int32_t S = 0, P = 0;
  std::string G, R, T;
  // Characters beyond the shorter of the two vectors are ignored.
  const size_t n = std::min(C.size(), Wd.size());
  // Starts a new list at k. It becomes a run candidate only when the next width equals this one.
  auto restart = [&](size_t k) {
    S = C[k];
    R.clear();
    G = IntToText(C[k]) + " [" + IntToText(Wd[k]);
    inList = true;
    inRun = k + 1 < n && Wd[k] == Wd[k + 1];
  };
  for (size_t k = 0; k < n; ++k) {
    // Only the first character takes this branch: after it, restart keeps inList set.
    if (!inList && !inRun) {
      S = C[k];
      R.clear();
      G = IntToText(C[k]) + " [" + IntToText(Wd[k]);
      inList = inRun = true;
    } else {
      // When the next two widths are equal but differ from the previous width, the list is closed
      // before k, so that k can open a run.
      if (k + 1 < n && !inRun && Wd[k] == Wd[k + 1] && P != Wd[k]) inList = false;
      // A gap between characters ends the list. Reading C[k − 1] relies on k ≥ 1 here.
      if (C[k] - 1 == C[k - 1] && inList)
        G += " " + IntToText(Wd[k]);
      else
        inList = false;
      // The run text is rewritten for each further equal width, so R always covers S through C[k].
      if (P == Wd[k] && inList && inRun)
        R = IntToText(S) + " " + IntToText(C[k]) + " " + IntToText(Wd[k]) + " ";
      else
        inRun = false;
      // A run that has ended is written out, and k, whose width differs or which follows a gap,
      // starts anew.
      if (!R.empty() && !inRun) {
        T += R + " ";
        restart(k);
      } else if (!inList && !inRun) {
        T += G + "] ";
        restart(k);
      }
    }
    // P must be updated after every branch, since both tests above compare against the previous
    // width.
    P = Wd[k];
  }
  // Whatever is still open at the end is written: the run if there is one, otherwise the list.
  if (n > 0) T += !R.empty() ? R : G + "]";
  return "[ " + T + "]";
}

bool TPDFFont::EmbedTrueTypeFont(std::string_view name, std::u16string_view characters, int32_t type, bool update,
                                 int32_t charset, bool embedProgram) {
  TPDFStructure& s = *Structure;
  EmbedProgram = embedProgram;
  // Each embedding rebuilds the code map as identity. The codespace and the used characters are
  // added further down.
  CodeMap = std::make_unique<TCMap>();
  CodeMap->SetIdentity();
  // Types outside 2..5, such as type 0 from UpdateEmbeddedSubset, leave the earlier subsetting
  // fields as they were.
  if (type >= 2 && type <= 5) {
    Subsetting = true;
    SubsetAsUsed = type == 4 || type == 5;
    EmbeddingType = type;
    CharacterSet = charset;
    if (UsedSet.size() != kUsedSetBytes) UsedSet.assign(kUsedSetBytes, 0);
  }
  // Types 1, 3 and 5 package on the Unicode platform. The others use the Microsoft platform, with
  // the symbol encoding for the symbol character set and Unicode encoding otherwise.
  const bool unicodePlatform = type == 1 || type == 3 || type == 5;
  const uint16_t platform = unicodePlatform ? TTFCFP_UNICODE_PLATFORMID : TTFCFP_MS_PLATFORMID;
  const uint16_t encoding = unicodePlatform ? TTFCFP_DONT_CARE
                            : charset == SYMBOL_CHARSET ? TTFCFP_SYMBOL_CHAR_SET
                                                        : TTFCFP_UNICODE_CHAR_SET;

  // Names: a fresh embedding tags the face name; an update finds the face
  // name behind the tag.
  std::string windowsName(name);
  if (!update) {
    FontName = windowsName;
    BaseFont = SubsetTag() + "+" + windowsName;
    Kind = 9;
  } else if (windowsName.size() > 7 && windowsName[6] == '+') {
    windowsName = windowsName.substr(7);
    FontName = windowsName;
  }

  // The face at 1000 pixels per em, so that its metrics come in 1/1000 em.
  TFont face;
  SplitStyle(windowsName, face.Bold, face.Italic);
  face.Name = windowsName;
  face.Charset = charset;
  // 750 points at 96 dpi is 750 × 96 / 72 = 1000 pixels, so widths and metrics come in 1/1000 em.
  face.Size = 750;
  TSystemFont font(face, 96);
  TOutlineTextMetrics metrics;
  font.GetOutlineTextMetrics(metrics);
  // Glyph indices for all 65,536 code units are filled in one call, to be used as the fallback for
  // CIDToGIDMap.
  UnicodeToGlyph.assign(65536, 0xFFFF);
  {
    std::u16string all(65536, u'\0');
    for (uint32_t c = 0; c <= 0xFFFF; ++c) all[c] = static_cast<char16_t>(c);
    font.GetGlyphIndices(all.data(), all.size(), UnicodeToGlyph.data());
  }
  // A sorted copy, which the range and width builders require. Duplicates stay in.
  UsedCharacters.assign(characters.begin(), characters.end());
  std::sort(UsedCharacters.begin(), UsedCharacters.end());

  // The font file; a face of a collection is cut loose from it.
  std::string fontFile;
  // The first call, with a null buffer, asks for the size. An error or a short read leaves
  // fontFile empty, and the packaging below then fails.
  const uint32_t size = font.GetFontData(0, 0, nullptr, 0);
  if (size != 0 && size != GDI_ERROR) {
    fontFile.resize(size);
    if (font.GetFontData(0, 0, fontFile.data(), size) != size) fontFile.clear();
  }
  // When the face belongs to a collection, its table offsets are shifted by the difference between
  // the collection's size and the face's data size.
  const uint32_t collection = font.GetFontData(TSystemFont::Tag("ttcf"), 0, nullptr, 0);
  if (collection != 0 && collection != GDI_ERROR && !fontFile.empty()) {
    TPDFTrueTypeParser parser;
    parser.RebaseTableOffsets(fontFile, static_cast<int64_t>(collection) - static_cast<int64_t>(size));
  }

  const std::string ranges = BuildToUnicodeRanges(UsedCharacters);

  // Code map and widths.
  CodeMap->AddCodespaceRange(0x0000, 0xFFFF);
  std::vector<int32_t> widths(UsedCharacters.size(), 0);
  for (size_t i = 0; i < UsedCharacters.size(); ++i) {
    const uint16_t c = UsedCharacters[i];
    // Each character maps to itself as two big-endian bytes; for example, U+20AC becomes 0x20
    // 0xAC.
    CodeMap->AddMapping(2, c, std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)});
    int32_t w = 0;
    font.GetCharWidth32(c, c, &w);
    widths[i] = static_cast<uint16_t>(w);
  }
  const std::string cidWidths = BuildCIDWidths(UsedCharacters, widths);
  // Rebuilt from nothing, so GetGlyphWidth sees only this embedding's characters.
  WidthLookup = TKestrelWidthLookup();
  for (size_t i = 0; i < UsedCharacters.size(); ++i) WidthLookup.Add(UsedCharacters[i], widths[i]);

  std::string subset;
  // The character count passed on is capped at 0xFFFF to fit the 16-bit argument.
  const uint32_t packaged =
      fontFile.empty() ? ERR_READOUTOFBOUNDS
                       : CreateFontPackage(fontFile, subset, TTFCFP_FLAGS_SUBSET, 0, 0, 0, platform, encoding,
                                           UsedCharacters.data(), static_cast<uint16_t>(std::min<size_t>(UsedCharacters.size(), 0xFFFF)));
  // On failure no PDF object is created or changed; the characters are still recorded as used.
  if (packaged != 0) {
    if (Subsetting) RecordUsedCharacters(characters, true);
    return false;
  }

  // CIDToGIDMap: CID (= character) to the subset's glyph.
  std::string cidToGid;
  {
    TPDFTrueTypeParser parser;
    parser.LoadFromString(subset);
    // Prefers the subset's own platform 3, encoding 1 cmap. The table has two big-endian bytes per
    // CID, up to the highest code: for example, highest 0x7A gives 246 bytes. Codes with no glyph
    // stay 0.
    const int32_t index = parser.FindCmapSubtable(3, 1);
    if (const TPDFTTEncodingRecord* record = index >= 0 ? parser.CmapRecord(index) : nullptr) {
      uint32_t highest = 0;
      for (uint32_t code : record->Codes) highest = std::max<uint32_t>(highest, std::min<uint32_t>(code, 0xFFFF));
      cidToGid.assign(2 * static_cast<size_t>(highest) + 2, '\0');
      for (size_t i = 0; i < record->Codes.size() && i < record->GlyphIndices.size(); ++i) {
        if (record->Codes[i] > 0xFFFF) continue;
        cidToGid[2 * size_t(record->Codes[i])] = static_cast<char>(record->GlyphIndices[i] >> 8);
        cidToGid[2 * size_t(record->Codes[i]) + 1] = static_cast<char>(record->GlyphIndices[i] & 0xFF);
      }
    } else {
      // Without that cmap, the face's full glyph indices are used, for the used characters only.
      const uint32_t highest = UsedCharacters.empty() ? 0 : UsedCharacters.back();
      cidToGid.assign(2 * static_cast<size_t>(highest) + 2, '\0');
      for (uint16_t c : UsedCharacters) {
        cidToGid[2 * size_t(c)] = static_cast<char>(UnicodeToGlyph[c] >> 8);
        cidToGid[2 * size_t(c) + 1] = static_cast<char>(UnicodeToGlyph[c] & 0xFF);
      }
    }
  }

  TPDFStream* toUnicode = nullptr;
  TPDFStream* cidToGidMap = nullptr;
  TPDFDictionary* descendant = nullptr;
  TPDFDictionary* descriptor = nullptr;
  TPDFStream* fontFile2 = nullptr;
  // An update with no dictionary yet builds everything as a fresh embedding would.
  const bool fresh = FontDictionary == nullptr || !update;
  if (fresh) {
    FontDictionary = s.NewDictionary();
    toUnicode = s.NewStream("", false);
    FontDictionary->SetValue("ToUnicode", RegisterIndirect(toUnicode));
    descendant = s.NewDictionary();
    cidToGidMap = s.NewStream("", false);
    descendant->SetValue("CIDToGIDMap", RegisterIndirect(cidToGidMap));
    descriptor = s.NewDictionary();
    descendant->SetValue("FontDescriptor", RegisterIndirect(descriptor));
    if (EmbedProgram) {
      fontFile2 = s.NewStream("", false);
      descriptor->SetValue("FontFile2", RegisterIndirect(fontFile2));
    }
    FontDictionary->SetValue("DescendantFonts", s.NewArrayOfObjects({RegisterIndirect(descendant)}));
    // The Type0 dictionary is registered only after its descendant, stream and descriptor
    // references are in place.
    Reference = RegisterIndirect(FontDictionary);
    FontDictionary->SetValue("Type", s.InternName("Font"));
    FontDictionary->SetValue("Subtype", s.InternName("Type0"));
    FontDictionary->SetValue("Encoding", s.InternName("Identity-H"));
    FontDictionary->SetValue("BaseFont", s.InternName(BaseFont));
  } else {
    // On an update the existing objects are reached through the dictionary. Any link that does not
    // resolve stays null, and its data is not rewritten.
    toUnicode = ResolvedAs<TPDFStream>(FontDictionary->GetValue("ToUnicode"));
    auto* descendants = FontDictionary->GetArray("DescendantFonts");
    if (descendants != nullptr && descendants->GetCount() == 1)
      descendant = ResolvedAs<TPDFDictionary>(descendants->GetItem(0));
    if (descendant != nullptr) {
      cidToGidMap = ResolvedAs<TPDFStream>(descendant->GetValue("CIDToGIDMap"));
      descriptor = descendant->GetDictionary("FontDescriptor");
    }
    if (descriptor != nullptr && EmbedProgram) fontFile2 = ResolvedAs<TPDFStream>(descriptor->GetValue("FontFile2"));
  }

  // Rewritten on every embedding, since the ranges follow the current characters.
  if (toUnicode != nullptr)
    toUnicode->SetData(
        "%!PS-Adobe-3.0 Resource-CMap\r/CIDInit /ProcSet findresource begin\n12 dict begin\n\nbegincmap\n"
        "/CIDSystemInfo 3 dict dup begin\n/Registry (Adobe) def\n/Ordering (Identity) def\n/Supplement 0 def\n"
        "end def\n\n/CMapName /Identity-H def\n/CMapType 2 def\n\n/WMode 0 def\n\n1 begincodespacerange\n"
        "<0000> <FFFF>\nendcodespacerange\n" +
            ranges +
            "\nendcmap\nCMapName currentdict /CMap\ndefineresource pop\nend\nend",
        false);
  if (cidToGidMap != nullptr) cidToGidMap->SetData(cidToGid, true);
  // The widths text is parsed into a PDF array, replacing the earlier W entry.
  if (descendant != nullptr) descendant->SetValue("W", s.ParseObject(cidWidths));

  // The fixed entries and the face metrics are set only once, on a fresh embedding. Updates keep
  // them.
  if (fresh) {
    toUnicode->Dictionary->SetValue("Type", s.InternName("CMap"));
    toUnicode->Dictionary->SetValue("CMapName", s.InternName("Adobe-Identity-0"));
    toUnicode->Dictionary->SetValue("CIDSystemInfo", IdentitySystemInfo(s));
    toUnicode->Dictionary->SetValue("WMode", s.NewNumeric(0));
    descendant->SetValue("Type", s.InternName("Font"));
    descendant->SetValue("Subtype", s.InternName("CIDFontType2"));
    descendant->SetValue("BaseFont", s.InternName(BaseFont));
    descendant->SetValue("CIDSystemInfo", IdentitySystemInfo(s));
    descendant->SetValue("DW", s.NewNumeric(1000));
    BoxLeft = metrics.FontBoxLeft;
    BoxBottom = metrics.FontBoxBottom;
    BoxRight = metrics.FontBoxRight;
    BoxTop = metrics.FontBoxTop;
    Ascent = metrics.Ascent;
    // The descent is stored as a negative value, whatever sign the metrics give.
    Descent = -std::abs(metrics.Descent);
    descriptor->SetValue("Type", s.InternName("FontDescriptor"));
    descriptor->SetValue("FontName", s.InternName(BaseFont));
    descriptor->SetValue("FontBBox", s.NewArrayOfIntegers({BoxLeft, BoxBottom, BoxRight, BoxTop}));
    // Symbolic for a symbol character set, else non-symbolic; fixed pitch
    // only for a face whose advances are all equal.
    descriptor->SetValue("Flags", s.NewNumeric((charset == SYMBOL_CHARSET ? 4 : 32) + (metrics.FixedPitch ? 1 : 0)));
    descriptor->SetValue("MissingWidth", s.NewNumeric(750));
    descriptor->SetValue("StemV", s.NewNumeric(0));
    // The metrics give tenths of a degree.
    descriptor->SetValue("ItalicAngle", s.NewNumeric(metrics.ItalicAngle / 10.0));
    descriptor->SetValue("CapHeight", s.NewNumeric(Ascent));
    descriptor->SetValue("Ascent", s.NewNumeric(Ascent));
    descriptor->SetValue("Descent", s.NewNumeric(Descent));
    descriptor->SetValue("MaxWidth", s.NewNumeric(metrics.MaxCharWidth));
    descriptor->SetValue("AvgWidth", s.NewNumeric(metrics.AvgCharWidth));
  }
  // The program stream is filled only when it was asked for and exists. Length1 is the subset's
  // unpacked size.
  if (EmbedProgram && fontFile2 != nullptr) {
    fontFile2->SetData(subset, true);
    fontFile2->Dictionary->SetValue("Length1", s.NewNumeric(static_cast<double>(subset.size())));
  }
  // On a fresh embedding these characters are new to the set, so this call embeds once more as an
  // update.
  if (Subsetting) RecordUsedCharacters(characters, true);
  return true;
}

// ---------------------------------------------------------------------------
// Document fonts

TPDFFont* AddStandardFont(TPDFDocument& doc, int32_t index) {
  // Index 0..13 becomes standard font number index + 1. The document's font list owns the font.
  if (index < 0 || index > 13) return nullptr;
  auto font = std::make_unique<TPDFFont>(doc.Store.get(), "KestrelF" + MakeUniqueName8());
  font->SetupStandardFont(kStandardFontNames[index], index + 1);
  TPDFFont* result = font.get();
  doc.Fonts.push_back(std::move(font));
  return result;
}

// nullptr for a writing font of any other class, or for a null pointer.
TPDFFont* AsLibraryFont(TPDFWritingFont* font) { return dynamic_cast<TPDFFont*>(font); }
