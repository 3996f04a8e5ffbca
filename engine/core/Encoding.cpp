// SPDX-License-Identifier: Apache-2.0
#include "core/Encoding.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/Utilities.h"
#include "core/Flate.h"
#include "core/NameIndex.h"
#include "platform/FontHost.h"
#include "resources/GlyphListTable.h"
#include "resources/StandardFontMetrics.h"
#include "resources/VelomiraResources.h"

namespace {

using TLatinGlyph = TStandardGlyph;

// Built from the glyph-set include: each entry carries a name, a Unicode value and its four
// base-encoding codes.
constexpr TLatinGlyph kLatinGlyphs[] = {
#define VRN_LATIN_GLYPH(n, u, s, m, w, p) {n, u, {s, m, w, p}},
#include "resources/LatinGlyphSet.inc"
#undef VRN_LATIN_GLYPH
};
// Loops bounded by kLatinGlyphCount, as in BuildStandardEncoding, index this array, so the two
// counts must agree.
static_assert(std::size(kLatinGlyphs) == kLatinGlyphCount);

// An expert glyph has no Unicode value or width here, only its code; BuildStandardEncoding reaches
// it by position in kExpertGlyphs.
struct TExpertGlyph {
  const char* Name;
  int16_t Code;  // MacExpertEncoding
};

constexpr TExpertGlyph kExpertGlyphs[] = {
#define VRN_EXPERT_GLYPH(n, c) {n, c},
#include "core/ExpertGlyphSet.inc"
#undef VRN_EXPERT_GLYPH
};

// Ids handed to FindRCData for the glyph-list data and the dingbats substitute font.
constexpr int kGlyphListId = 15902;
constexpr int kDingbatsFontId = 15903;

// ZapfDingbats codes map onto the Unicode Dingbats block in code order, except
// where Unicode had unified a dingbat with an older character.
std::array<uint16_t, 256> MakeZapfDingbatsTable() {
  // Zero-initialised, so codes no loop below sets (0 to 31, 0x7F, 0x8E to 0xA0, 0xFF) stay 0,
  // meaning not encoded.
  std::array<uint16_t, 256> t{};
  t[32] = 0x0020;
  // Code 0x21 gives 0x2701 and 0x7E gives 0x275E.
  for (int c = 0x21; c <= 0x7E; ++c) t[c] = static_cast<uint16_t>(0x2700 + (c - 0x20));
  // Code 0xA1 gives 0x2761 and 0xFE gives 0x27BE.
  for (int c = 0xA1; c <= 0xFE; ++c) t[c] = static_cast<uint16_t>(0x2760 + (c - 0xA0));
  // Brackets and ornaments without a Unicode character: private use.
  for (int c = 0x80; c <= 0x8D; ++c) t[c] = static_cast<uint16_t>(0xF8D7 + (c - 0x80));
  static const std::pair<uint8_t, uint16_t> kUnified[] = {
      {0x25, 0x260E}, {0x2A, 0x261B}, {0x2B, 0x261E}, {0x48, 0x2605}, {0x6C, 0x25CF}, {0x6E, 0x25A0},
      {0x73, 0x25B2}, {0x74, 0x25BC}, {0x75, 0x25C6}, {0x77, 0x25D7}, {0xA8, 0x2663}, {0xA9, 0x2666},
      {0xAA, 0x2665}, {0xAB, 0x2660}, {0xD5, 0x2192}, {0xD6, 0x2194}, {0xD7, 0x2195}};
  // Runs after the block loops so the unified values win; for example 0x48 would be 0x2728 from
  // the loop and becomes 0x2605.
  for (const auto& [code, value] : kUnified) t[code] = value;
  // Also overrides the loop above: 0xAC becomes 0x2460 and 0xB5 becomes 0x2469.
  for (int c = 0xAC; c <= 0xB5; ++c) t[c] = static_cast<uint16_t>(0x2460 + (c - 0xAC));  // circled 1..10
  // The block loop would have given 0x27B0 here.
  t[0xF0] = 0;  // not encoded
  return t;
}

// Everything the unit builds at start-up. Built on first use, and forced at
// start-up by kBuiltAtStartup below, so that a look-up from another unit's
// initialisation still finds the tables ready.
struct TEncodingTables {
  // Filled once in the constructor; StandardGlyphIndex adds one to its Find result.
  TNameIndex StandardNames;  // the Latin glyph set's names
  // A view into the resource data itself, not a copy; it stays valid as long as that data does.
  std::string_view GlyphList;  // the glyph-list resource, in place (resources/GlyphListTable.h)
  std::array<uint16_t, 256> PDFDoc{};
  std::array<uint16_t, 256> ZapfDingbats{};

  // Every name is added before Build, and Build runs before any Find, so look-ups see the whole
  // set.
  TEncodingTables() {
    for (const auto& g : kLatinGlyphs) StandardNames.Add(g.Name);
    StandardNames.Build();
    GlyphList = FindRCData(kGlyphListId);
    FillUnicodeTables(PDFDoc, ZapfDingbats);
  }
};

// A function-local static is constructed once, on the first call, and the language makes that
// construction thread-safe, so callers never see a half-built table.
const TEncodingTables& Tables() {
  static const TEncodingTables tables;
  return tables;
}

// Evaluated during this unit's static initialisation, so the tables exist before any later caller.
[[maybe_unused]] const bool kBuiltAtStartup = (Tables(), true);

// Installed font names per character set, filled lazily. Page export draws
// on several threads: one look-up at a time; a list once made stays as it is.
struct TInstalledFontCache {
  // Guards both vectors, whose entries pair up by index: Lists[i] belongs to CharSets[i].
  std::mutex Lock;
  std::vector<int> CharSets;
  // Held by unique_ptr so the raw pointers handed out stay valid when the vector grows.
  std::vector<std::unique_ptr<TKestrelStringList>> Lists;
};

TInstalledFontCache& InstalledFonts() {
  static TInstalledFontCache cache;
  return cache;
}

}  // namespace

// Only the last entry is compared, so a repeat that is not adjacent is kept; the later Sort does
// not remove it.
void CollectFontFaceName(TKestrelStringList& list, const std::string& face) {
  if (face.empty() || face[0] == '@') return;  // vertical-writing faces
  int n = list.GetCount();
  if (n > 0 && strcasecmp(list.GetString(n - 1).c_str(), face.c_str()) == 0) return;
  list.Add(face);
}

void FillUnicodeTables(std::array<uint16_t, 256>& pdfDoc, std::array<uint16_t, 256>& zapfDingbats) {
  // PDFDocEncoding: the identity, with the published values where they differ.
  for (int c = 0; c < 256; ++c) pdfDoc[c] = static_cast<uint16_t>(c);
  static const uint16_t kAccents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  static const uint16_t kHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                     0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                     0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                     0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
  // Codes 0x18 to 0x1F become the eight spacing accents.
  std::copy(std::begin(kAccents), std::end(kAccents), pdfDoc.begin() + 0x18);
  // Codes 0x80 to 0xA0, 33 values, are replaced; 0xA0 ends up as 0x20AC.
  std::copy(std::begin(kHigh), std::end(kHigh), pdfDoc.begin() + 0x80);
  // Codes 0x7F and 0xAD get U+FFFD.
  pdfDoc[0x7F] = 0xFFFD;
  pdfDoc[0xAD] = 0xFFFD;
  zapfDingbats = MakeZapfDingbatsTable();
}

const std::array<uint16_t, 256>& PDFDocEncodingToUnicode() { return Tables().PDFDoc; }
const std::array<uint16_t, 256>& ZapfDingbatsToUnicode() { return Tables().ZapfDingbats; }

// glyph holds an index, not a name, so when two glyphs share a code the later one in the set wins.
void BuildStandardEncoding(int type, TGlyphNameArray& names) {
  std::array<int, 256> glyph;  // index into the set, -1 for none
  glyph.fill(-1);
  // Symbol returns early: its codes without a glyph keep empty names, not ".notdef".
  if (type == kSymbolEncoding) {
    for (auto& n : names) n.clear();
    for (int i = 0; i < kSymbolGlyphCount; ++i) {
      int code = kSymbolGlyphs[i].Code;
      if (code >= 0 && code <= 255) names[code] = kSymbolGlyphs[i].Name;
    }
    return;
  }
  // The type doubles as the index into Codes, which works because these four encodings are
  // numbered 0 to 3 in that array's order.
  if (type >= kStandardEncoding && type <= kPDFDocEncoding) {
    for (int i = 0; i < kLatinGlyphCount; ++i) {
      int code = kLatinGlyphs[i].Codes[type];
      if (code >= 0 && code <= 255) glyph[code] = i;
    }
  } else if (type == kMacExpertEncoding) {
    for (int i = 0; i < static_cast<int>(std::size(kExpertGlyphs)); ++i) {
      int code = kExpertGlyphs[i].Code;
      if (code >= 0 && code <= 255) glyph[code] = i;
    }
  }
  for (int code = 0; code < 256; ++code) {
    if (glyph[code] >= 0) {
      names[code] = type == kMacExpertEncoding ? kExpertGlyphs[glyph[code]].Name : kLatinGlyphs[glyph[code]].Name;
    } else if (type == kWinAnsiEncoding) {
      // For example, code 10 gives ".notdef" and an unused code 0x7F gives "bullet".
      names[code] = code < 33 ? ".notdef" : code == 160 ? "space" : code == 173 ? "hyphen" : "bullet";
    } else if (type == kMacRomanEncoding && code == 202) {
      names[code] = "space";
    } else {
      names[code] = ".notdef";
    }
  }
}

// Every non-Symbol type gives 256 empty names.
void BuildUnicodeGlyphNames(int type, TGlyphNameArray& names) {
  for (auto& n : names) n.clear();
  if (type != kSymbolEncoding) return;
  for (int i = 0; i < kSymbolGlyphCount; ++i) {
    int code = kSymbolGlyphs[i].Code;
    if (code < 0 || code > 255) continue;
    names[code] = UnicodeGlyphKey(kSymbolGlyphs[i].Unicode);
  }
}

std::string UnicodeGlyphKey(uint32_t value) {
  char buf[16];
  // %04X pads to four digits but allows more: 0x41 gives "U+0041" and 0x1D11E gives "U+1D11E".
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(value));
  return buf;
}

int GlyphNameToUnicode(std::string_view name) {
  if (name.empty()) return 0;
  // The glyph list is tried first, so a listed name that happens to look like "C" plus digits
  // keeps its listed value.
  if (const int found = GlyphListValue(Tables().GlyphList, name); found >= 0) return found;
  // "C65" gives 65; "C" alone or "C6x" falls through to 0.
  if (name.size() >= 2 && name[0] == 'C' &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int value = 0;
    for (char c : name.substr(1)) {
      value = value * 10 + (c - '0');
      // Checked after each digit, so value stays below 0x10FFFF * 10 + 10 and cannot overflow an
      // int.
      if (value > 0x10FFFF) return 0;  // no such character
    }
    return value;
  }
  return 0;
}

namespace {

void AppendCodePoint(std::u16string& out, uint32_t u) {
  if (u > 0xFFFF) {
    // A surrogate pair: 0x1F600 minus 0x10000 is 0xF600, giving 0xD83D then 0xDE00.
    out += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(u);
  }
}

// The value of hexadecimal digits, or -1 when one is no digit.
int64_t HexDigitsValue(std::string_view digits) {
  int64_t v = 0;
  for (char c : digits) {
    // Callers pass at most six digits, so v fits easily in int64_t; an empty string gives 0, which
    // IsCharacterValue rejects.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Rejects zero, surrogate values and anything beyond the last Unicode code point.
bool IsCharacterValue(int64_t v) { return v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }

// One part of a glyph name (no "." or "_" in it) appended; false when it has no value.
bool AppendGlyphPart(std::u16string& out, std::string_view part) {
  if (const int u = GlyphNameToUnicode(part); u > 0) {
    AppendCodePoint(out, static_cast<uint32_t>(u));
    return true;
  }
  // "uni" followed by groups of four digits (lengths 7, 11, ...): "uni00410042" gives "AB"; a bad
  // group returns false after earlier groups were appended, and GlyphNameText then discards the
  // whole result.
  if (part.size() >= 7 && (part.size() - 3) % 4 == 0 && part.substr(0, 3) == "uni") {
    for (size_t i = 3; i < part.size(); i += 4) {
      const int64_t v = HexDigitsValue(part.substr(i, 4));
      if (!IsCharacterValue(v)) return false;
      AppendCodePoint(out, static_cast<uint32_t>(v));
    }
    return true;
  }
  // "u" followed by four to six digits: "u1F600" gives one surrogate pair.
  if (part.size() >= 5 && part.size() <= 7 && part[0] == 'u') {
    const int64_t v = HexDigitsValue(part.substr(1));
    if (!IsCharacterValue(v)) return false;
    AppendCodePoint(out, static_cast<uint32_t>(v));
    return true;
  }
  return false;
}

}  // namespace

std::u16string GlyphNameText(std::string_view name) {
  std::u16string out;
  // Drops everything from the first dot, so a name starting with "." such as ".notdef" gives empty
  // text.
  name = name.substr(0, name.find('.'));
  if (name.empty()) return out;
  for (size_t start = 0;;) {
    const size_t end = name.find('_', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty part, from "f__i" or a trailing "_", empties the whole result.
    if (part.empty() || !AppendGlyphPart(out, part)) return std::u16string();
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

void GlyphNamesToUnicode(const TGlyphNameArray& names, std::array<char16_t, 256>& out) {
  // Unknown names give 0.
  for (size_t i = 0; i < 256; ++i) out[i] = static_cast<char16_t>(GlyphNameToUnicode(names[i]));
}

uint8_t UnicodeToWinAnsiCode(uint32_t value) {
  for (const auto& g : kLatinGlyphs) {
    // The first glyph with the value decides; a code of -1 or 0 gives 0, so 0 always means no
    // character.
    if (g.Unicode == value) return g.Codes[kWinAnsiEncoding] > 0 ? static_cast<uint8_t>(g.Codes[kWinAnsiEncoding]) : 0;
  }
  return 0;
}

void GlyphNamesToChars(const TGlyphNameArray& names, TGlyphNameArray& out) {
  for (size_t i = 0; i < 256; ++i) {
    const std::string& name = names[i];
    uint32_t c = UnicodeToWinAnsiCode(static_cast<uint32_t>(GlyphNameToUnicode(name)));
    // The CID fallback runs only when WinAnsiEncoding gave nothing: "CID:65" gives 'A', while
    // "CID:300" or "CID:6a" gives none.
    if (c == 0 && name.rfind("CID:", 0) == 0) {
      // A damaged number is not a character.
      std::string_view digits = std::string_view(name).substr(4);
      uint32_t v = 0;
      // Nine digits at most keep v below 10^9, inside uint32_t.
      bool ok = !digits.empty() && digits.size() <= 9;
      for (char d : digits) {
        if (d < '0' || d > '9') ok = false;
        else v = v * 10 + static_cast<uint32_t>(d - '0');
      }
      c = ok && v <= 255 ? v : 0;
    }
    // A zero result is never stored as a NUL character.
    out[i] = c == 0 ? std::string() : std::string(1, static_cast<char>(c));
  }
}

void GetStandardFontWidths(int font, const TGlyphNameArray& names, TGlyphWidthArray& widths) {
  if (font >= 1 && font <= 12) {
    for (size_t code = 0; code < 256; ++code) {
      int i = StandardGlyphIndex(names[code]);
      // Absent names give index 0 and width 750; otherwise the index is shifted back to 0-based
      // for the width row of font - 1.
      widths[code] = i > 0 ? kStandardLatinWidths[font - 1][i - 1] : 750;
    }
  } else if (font == 13) {
    for (size_t code = 0; code < 256; ++code) {
      widths[code] = 750;
      // A linear scan of the Symbol set for each code; the first glyph with the name gives the
      // width.
      for (int i = 0; i < kSymbolGlyphCount; ++i) {
        if (names[code] == kSymbolGlyphs[i].Name) {
          widths[code] = kSymbolGlyphs[i].Width;
          break;
        }
      }
    }
  } else if (font == 14) {
    // The width table starts at code 32, so codes 32 to 254 use its 223 entries.
    for (int code = 32; code <= 254; ++code) widths[code] = kZapfDingbatsWidths[code - 32];
  }
}

int StandardGlyphIndex(std::string_view name) {
  // An absent name gives -1 + 1 = 0.
  return Tables().StandardNames.Find(name) + 1;
}

std::string UnicodeToGlyphName(uint32_t value) {
  for (const auto& g : kLatinGlyphs)
    if (g.Unicode == value) return g.Name;
  for (int i = 0; i < kSymbolGlyphCount; ++i)
    if (kSymbolGlyphs[i].Unicode == value) return kSymbolGlyphs[i].Name;
  return {};
}

TKestrelStringList* GetInstalledFontNames(int charSet) {
  TInstalledFontCache& cache = InstalledFonts();
  // Held through the enumeration, so a second thread asking for the same set waits and then finds
  // the cached list instead of building it twice.
  std::lock_guard<std::mutex> hold(cache.Lock);
  for (size_t i = 0; i < cache.CharSets.size(); ++i)
    if (cache.CharSets[i] == charSet) return cache.Lists[i].get();
  auto list = std::make_unique<TKestrelStringList>();
  for (const std::string& face : TFontHost::Instance().InstalledFaceNames(charSet)) CollectFontFaceName(*list, face);
  list->Sort();
  cache.CharSets.push_back(charSet);
  cache.Lists.push_back(std::move(list));
  // The cache keeps ownership; the pointer stays valid for the life of the program.
  return cache.Lists.back().get();
}

void LoadDingbatsFontData(std::string& out) {
  // Copies the resource bytes; an absent resource gives an empty string.
  out.assign(FindRCData(kDingbatsFontId));
}

std::string_view PackedHeiseiKakuGoW5Widths() {
  // A view over the static compressed bytes; decompressing them is left to the caller.
  return {reinterpret_cast<const char*>(kHeiseiKakuGoW5Widths), kHeiseiKakuGoW5WidthsSize};
}

const TStandardGlyph* StandardGlyphTable() { return kLatinGlyphs; }
