// SPDX-License-Identifier: Apache-2.0
// Substitution of installed faces for fonts that bring no usable program:
// the standard-font names, the style rules for any other name, and the CJK
// faces for CID fonts.
#include <algorithm>
#include <cstring>

#include "core/Encoding.h"
#include "core/Utilities.h"
#include "fonts/FontCollection.h"
#include "fonts/FontHostRasterizer.h"

// Rows for the fourteen standard font names. Each alias string lists names, each ended by "*", and
// StandardFontIndex searches it. The last field is the comma-styled name that
// ChooseWindowsFontFrom puts in place of a matching name.
const std::array<TStandardFontRow, 14> StandardFontTable = {{
    {"Courier", -28, -250, 628, 805, 629, -157, "Courier*CourierNew*CourierNewPS*", "CourierNew"},
    {"Courier-Bold", -113, -250, 749, 801, 626, -142,
     "Courier-Bold*Courier,Bold*CourierNew-Bold*CourierNew,Bold*CourierNewPS,Bold*CourierNewPS,BoldMT,Bold*"
     "CourierNewPS-Bold*",
     "CourierNew,Bold"},
    {"Courier-BoldOblique", -56, -250, 868, 801, 626, -142,
     "Courier-BoldOblique*Courier,BoldItalic*CourierNew-BoldItalic*CourierNew,BoldItalic*CourierNewPS-BoldItalic*",
     "CourierNew,BoldItalic"},
    {"Courier-Oblique", -28, -250, 742, 805, 629, -157,
     "Courier-Oblique*Courier,Italic*CourierNew-Italic*CourierNew,Italic*CourierNewPS-Italic*"
     "CourierNewPS,ItalicMT,Italic*",
     "CourierNew,Italic"},
    {"Helvetica", -166, -225, 1000, 931, 718, -207,
     "Helvetica*Arial*HelveticaNeue-Roman*HelveticaNeue-UltraLight*Arial,BoldMT,Bold*", "Arial"},
    {"Helvetica-Bold", -170, -228, 1003, 962, 718, -207,
     "Helvetica-Bold*Helvetica,Bold*Arial-Bold*Arial,Bold*Arial-Bold*HelveticaNeue,Bold*", "Arial,Bold"},
    {"Helvetica-BoldOblique", -174, -228, 1114, 962, 718, -207,
     "Helvetica-BoldOblique*Helvetica-BoldItalic*Helvetica,BoldItalic*Arial-BoldItalic*Arial,BoldItalic*",
     "Arial,BoldItalic"},
    {"Helvetica-Oblique", -170, -225, 1116, 931, 718, -207,
     "Helvetica-Oblique*Helvetica-Italic*Helvetica,Italic*Arial-Italic*Arial,Italic*", "Arial,Italic"},
    {"Times-Roman", -168, -218, 1000, 898, 683, -217, "Times-Roman*TimesNewRoman*TimesNewRomanPS*",
     "TimesNewRoman"},
    {"Times-Bold", -168, -218, 1000, 935, 676, -205,
     "Times-Bold*TimesNewRoman-Bold*TimesNewRoman,Bold*TimesNewRomanPS-Bold*TimesNewRomanPS,Bold*",
     "TimesNewRoman,Bold"},
    {"Times-Italic", -169, -217, 1010, 883, 683, -205,
     "Times-Italic*TimesNewRoman-Italic*TimesNewRoman,Italic*TimesNewRomanPS-Italic*", "TimesNewRoman,Italic"},
    {"Times-BoldItalic", -200, -218, 996, 921, 699, -205,
     "Times-BoldItalic*TimesNewRoman-BoldItalic*TimesNewRoman,BoldItalic*TimesNewRomanPS-BoldItalic*",
     "TimesNewRoman,BoldItalic"},
    {"Symbol", -180, -293, 1090, 1010, 699, -205, "Symbol*", "Symbol"},
    {"ZapfDingbats", -180, -293, 1090, 1010, 699, -205, "ZapfDingbats*", "ZapfDingbats"},
}};

// Returns the 1-based row of Name in StandardFontTable, or 0 when no row holds it. Rows are tried
// from last to first, so a name found in several rows yields the highest. Example: "Arial,Bold"
// becomes the key "Arial,Bold*", which rows 14 down to 7 lack and the Helvetica-Bold row holds, so
// 6 is returned.
int32_t StandardFontIndex(std::string_view Name) {
  // An empty name would match every row through its bare "*".
  if (Name.empty()) return 0;
  std::string key(Name);
  // The appended "*" makes the name end where an alias ends, so "Courier" gives "Courier*", which
  // does not occur in "Courier-Bold*" or "Courier,Bold*".
  key += '*';
  for (int32_t i = static_cast<int32_t>(StandardFontTable.size()); i >= 1; --i)
    if (std::string_view(StandardFontTable[i - 1].Aliases).find(key) != std::string_view::npos) return i;
  return 0;
}

namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
  // The size test comes first so the start passed to substr never wraps below zero.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
// substr clamps to the string, so a prefix longer than s compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  size_t at = 0;
  // The search resumes after the inserted text, so a replacement that itself contains from is not
  // rewritten again and the loop ends.
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    at += to.size();
  }
}

void RemoveChar(std::string& s, char ch) { s.erase(std::remove(s.begin(), s.end(), ch), s.end()); }

// An installed face name without its spaces and hyphens, as PostScript-style
// names write it.
std::string Squeezed(const std::string& face) {
  std::string f = face;
  RemoveChar(f, ' ');
  RemoveChar(f, '-');
  return f;
}

// Face is the name NativeFaceName matches as a prefix; Native and WithSpace are the byte spellings
// it returns for that row.
struct TNativeName {
  const char* Face;
  const char* Native;
  const char* WithSpace;  // nullptr when the face has no spaced form
};

// Japanese names in Shift-JIS, Chinese ones in Big5, as documents and the
// installed-face lists of those code pages spell them.
const TNativeName kNativeNames[] = {
    {"MS Mincho", "\x82\x6C\x82\x72\x96\xBE\x92\xA9", "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"},
    {"MS PMincho", "\x82\x6C\x82\x72\x82\x6F\x96\xBE\x92\xA9", "\x82\x6C\x82\x72\x20\x82\x6F\x96\xBE\x92\xA9"},
    {"MS Gothic", "\x82\x6C\x82\x72\x83\x53\x83\x56\x83\x62\x83\x4E",
     "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"},
    {"MS PGothic", "\x82\x6C\x82\x72\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E",
     "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"},
    {"MingLiu", "\x8D\xD7\x96\xBE\xE9\x93", nullptr},
    {"PMingLiu", "\x90\x56\x8D\xD7\x96\xBE\xE9\x93", nullptr},
    {"DFKai-SB", "\x95\x57\x9E\xB2\xE9\x93", nullptr},
    {"SimSun", "\x91\x76\xE9\x93", nullptr},
    {"NSimSun", "\x90\x56\x91\x76\xE9\x93", nullptr},
};

}  // namespace

// Returns the spelling from the first kNativeNames row whose Face begins FaceName, so a longer
// name starting with "MS Mincho" gets that row too. With WithSpace set it returns the spaced form,
// or an empty string when the row has none; no matching row gives an empty string.
std::string TPDFFontCollection::NativeFaceName(const std::string& FaceName, bool WithSpace) {
  for (const TNativeName& row : kNativeNames)
    if (StartsWith(FaceName, row.Face)) {
      if (!WithSpace) return row.Native;
      return row.WithSpace ? row.WithSpace : std::string();
    }
  return {};
}

void TPDFFontCollection::ChooseWindowsFont(TFont& Font, const std::string& FontName, int32_t Flags) {
  // Matches against the installed names of DEFAULT_CHARSET, whatever charset the caller's font
  // carries.
  ChooseWindowsFontFrom(*GetInstalledFontNames(DEFAULT_CHARSET), Font, FontName, Flags);
}

// Reduces a document font name to a family plus bold and italic flags, then looks for that family
// among Installed and writes the result into Font. Example: "ABCDEF+Arial-BoldMT" loses "MT" and
// the subset prefix to give "Arial-Bold". The standard table maps that to "Arial,Bold", whose
// suffix sets bold and leaves "Arial", so an installed "Arial Bold" (squeezed "ArialBold") is
// chosen first.
void TPDFFontCollection::ChooseWindowsFontFrom(const TKestrelStringList& Installed, TFont& Font,
                                               const std::string& FontName, int32_t Flags) {
  std::string n = FontName;
  // A trailing "MT" and the first "MT-" are dropped, so that names with and without them reach the
  // same table entries.
  if (EndsWith(n, "MT")) n.resize(n.size() - 2);
  if (const size_t at = n.find("MT-"); at != std::string::npos) n.erase(at, 3);
  // Subset prefix: six capitals and "+".
  if (n.size() > 7 && n[6] == '+' &&
      std::all_of(n.begin(), n.begin() + 6, [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
    n.erase(0, 7);
  // A standard name or alias is swapped for its row's comma-styled name, which the suffix steps
  // below then split.
  if (const int32_t standard = StandardFontIndex(n); standard != 0) n = StandardFontTable[standard - 1].TableName;
  // Any "+" still left cuts the name there.
  if (const size_t plus = n.find('+'); plus != std::string::npos) n.resize(plus);

  static const std::pair<const char*, const char*> kSuffixes[] = {
      {"-Bold", ",Bold"},       {"-Medium", ",Bold"},         {"-Italic", ",Italic"},
      {"-It", ",Italic"},       {"-Oblique", ",Italic"},      {"-BoldItalic", ",BoldItalic"},
      {"-BoldOblique", ",BoldItalic"},
  };
  // Each hyphenated style suffix becomes its comma form, and ReplaceAll rewrites every occurrence,
  // not only the trailing one. "-BoldItalic" is not caught by "-Italic", because its last seven
  // characters are "dItalic".
  for (const auto& [from, to] : kSuffixes)
    if (EndsWith(n, from)) ReplaceAll(n, from, to);
  // "Foo,Bold-Bold" becomes "Foo,Bold,Bold" above; this folds the doubled style back to one.
  ReplaceAll(n, ",Bold,Bold", ",Bold");
  // Hyphens go so the family compares with the squeezed installed names.
  RemoveChar(n, '-');

  bool bold = false, italic = false;
  // The three checks run in order, so "Foo,Italic,Bold" sets both flags. ",BoldItalic" ends in
  // neither ",Bold" nor ",Italic" and is caught only by the third.
  if (EndsWith(n, ",Bold")) {
    bold = true;
    n.resize(n.size() - 5);
  }
  if (EndsWith(n, ",Italic")) {
    italic = true;
    n.resize(n.size() - 7);
  }
  if (EndsWith(n, ",BoldItalic")) {
    bold = italic = true;
    n.resize(n.size() - 11);
  }

  std::string face;
  bool addItalic = false;
  const int count = Installed.GetCount();
  // Walks Installed in order and records the first name for which hit accepts the name or its
  // squeezed form. Only names starting with the same character as n are tried, and an empty n
  // finds nothing.
  auto scan = [&](auto&& hit) {
    if (n.empty()) return false;
    for (int i = 0; i < count; ++i) {
      const std::string& name = Installed.GetString(i);
      if (name.empty() || name[0] != n[0]) continue;
      if (hit(name, Squeezed(name))) {
        face = name;
        return true;
      }
    }
    return false;
  };
  bool found = false;
  // With a style, a face whose squeezed name is the family plus "Bold" or "Italic" is preferred,
  // e.g. "Arial Italic" for "Arial" with italic set.
  if (bold || italic)
    found = scan([&](const std::string&, const std::string& f) {
      return (bold && f == n + "Bold") || (italic && f == n + "Italic");
    });
  if (!found)
    found = scan([&](const std::string& name, const std::string& f) {
      if (name == n || f == n) return true;
      // The assignment yields true, which ends the scan.
      if (name + "Italic" == n) return addItalic = true;
      return false;
    });
  // A last try drops a trailing "Regular", so "FooRegular" can meet an installed "Foo".
  if (!found && EndsWith(n, "Regular")) {
    n.resize(n.size() - 7);
    found = scan([&](const std::string& name, const std::string& f) { return name == n || f == n; });
  }

  // A found face sets both style fields outright, replacing whatever Font held.
  if (found) {
    Font.Name = face;
    Font.Bold = bold;
    Font.Italic = italic || addItalic;
    return;
  }
  // No installed face of that name: a generic face, which keeps the style the
  // name spells out ("Tahoma,Bold" is drawn bold) as well as the font's own.
  Font.Name = "Arial";
  // Serif is tested after fixed pitch, so a font flagged both gets "Times New Roman". The style
  // fields below are only ever set true here, never cleared.
  if (Flags & kFontFlagFixedPitch) Font.Name = "Courier New";
  if (Flags & kFontFlagSerif) Font.Name = "Times New Roman";
  if (bold) Font.Bold = true;
  if (italic || (Flags & kFontFlagItalic)) Font.Italic = true;
}

TFont TPDFFontCollection::SubstituteFont(const std::string& FontName, int32_t Flags, int32_t Charset,
                                         const std::string& FaceName) {
  // Style comes from the comma suffix of FontName, and Charset selects the list of installed
  // names.
  TFont font;
  font.Charset = Charset;
  if (EndsWith(FontName, ",Bold")) font.Bold = true;
  if (EndsWith(FontName, ",Italic")) font.Italic = true;
  if (EndsWith(FontName, ",BoldItalic")) font.Bold = font.Italic = true;

  TKestrelStringList& installed = *GetInstalledFontNames(Charset);
  // The face is tried as given, then its native spelling, then the spaced form, each against the
  // charset's installed names.
  if (installed.IndexOf(FaceName) >= 0) {
    font.Name = FaceName;
    return font;
  }
  const std::string native = NativeFaceName(FaceName, false);
  if (!native.empty()) {
    if (installed.IndexOf(native) >= 0) {
      font.Name = native;
      return font;
    }
    const std::string spaced = NativeFaceName(FaceName, true);
    if (!spaced.empty() && installed.IndexOf(spaced) >= 0) {
      font.Name = spaced;
      return font;
    }
  }
  // With no installed names for the charset, the font keeps TFont's default name and only the
  // charset and style set above.
  if (installed.GetCount() > 0) ChooseWindowsFont(font, FontName, Flags);
  return font;
}

void TPDFFontCollection::SubstituteWindowsFont(std::unique_ptr<TPDFFontRasterizer>& Rasterizer,
                                               const std::string& FontName, int32_t Flags,
                                               const std::string& /*CMapName*/, int32_t Charset,
                                               const std::string& FaceName) {
  // The old rasterizer is released before the new one is built.
  Rasterizer.reset();
  auto simple = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
  simple->HolderFont() = SubstituteFont(FontName, Flags, Charset, FaceName);
  Rasterizer = std::move(simple);
}

// Returns the charset for a CID font and sets CodePage to the code page paired with it, leaving it
// 0 when ANSI_CHARSET is returned. Tests run in order and the first hit wins: "UniJIS-UCS2-H"
// counts as Japanese by its "JIS" before the GB, KSC and B5 checks.
int32_t TPDFFontCollection::CIDCollectionCharset(const std::string& CMapName, const std::string& CollectionName,
                                                 int32_t& CodePage) {
  CodePage = 0;
  auto pick = [&](int32_t codePage, int32_t charset) {
    CodePage = codePage;
    return charset;
  };
  if (Contains(CMapName, "JIS") || Contains(CMapName, "RKSJ")) return pick(932, SHIFTJIS_CHARSET);
  // Whole-name list: wrapping the CMap name in "*" lets "H" match while "UniGB-UCS2-H" does not.
  static constexpr std::string_view kJapanese =
      "*H*V*78-H*78-V*EUC-H*EUC-V*78-EUC-H*78-EUC-V*Ext-H*Ext-V*NWP-H*NWP-V*Add-H*Add-V*Hankaku*Hiragana*"
      "Katakana*Roman*WP-Symbol*";
  if (Contains(kJapanese, "*" + CMapName + "*")) return pick(932, SHIFTJIS_CHARSET);
  if (Contains(CMapName, "GB")) return pick(936, GB2312_CHARSET);
  if (Contains(CMapName, "KSC") || Contains(CMapName, "UniKS")) return pick(949, HANGUL_CHARSET);
  if (Contains(CMapName, "B5") || Contains(CMapName, "CNS")) return pick(950, CHINESEBIG5_CHARSET);
  // Only Identity CMaps fall through to the collection name. For example, "Identity-H" with
  // "Adobe-GB1-5" gives GB2312_CHARSET and 936; other unmatched CMaps give ANSI_CHARSET.
  if (!StartsWith(CMapName, "Identity-")) return ANSI_CHARSET;
  if (StartsWith(CollectionName, "Adobe-Japan1-")) return pick(932, SHIFTJIS_CHARSET);
  if (StartsWith(CollectionName, "Adobe-GB1-")) return pick(936, GB2312_CHARSET);
  if (StartsWith(CollectionName, "Adobe-Korea1-")) return pick(949, HANGUL_CHARSET);
  if (StartsWith(CollectionName, "Adobe-CNS1-")) return pick(950, CHINESEBIG5_CHARSET);
  return ANSI_CHARSET;
}

// Picks a CJK face name for a CID font. It tries a BaseFont prefix table (one for TrueType, one
// for other fonts), then the PANOSE bytes, then the descriptor flags. ForceShiftJIS is set only
// for the "MS-Mincho" prefix.
std::string TPDFFontCollection::ChooseCIDFace(const std::string& BaseFont, bool TrueTypeFamily, int32_t Flags,
                                              const std::string& PanoseText, bool& ForceShiftJIS) {
  ForceShiftJIS = false;
  const bool fixed = Flags & kFontFlagFixedPitch;
  const bool serif = Flags & kFontFlagSerif;
  const bool symbolic = Flags & kFontFlagSymbolic;
  const bool script = Flags & kFontFlagScript;
  const bool allThree = serif && symbolic && script;

  if (!TrueTypeFamily) {
    static const std::pair<const char*, const char*> kType1[] = {
        {"HeiseiKakuGo-W5", "MS Gothic"},       {"HYGoThic", "Dotum"},
        {"STSongStd-Light-Acro", "MS Mincho"},  {"AdobeSongStd-Light", "MS PMincho"},
        {"AdobeMingStd-Light", "MS Mincho"},    {"KozMinPr6N", "MS PMincho"},
        {"KozGoPr6N", "MS PGothic"},            {"GothicBBB", "MS PGothic"},
        {"Ryumin-Light", "MS Mincho"},          {"RodinPlus-DB", "MS PGothic"},
        {"MatissePlus-DB", "MS PMincho"},       {"MatissePlus-M", "MS PMincho"},
        {"MatissePlus-B", "MS Mincho"},
    };
    // Entries are tried in order and the first prefix of BaseFont wins, so an entry that is a
    // prefix of a later one would hide it.
    for (const auto& [prefix, face] : kType1)
      if (StartsWith(BaseFont, prefix)) return face;
  } else {
    // The two SoeiKakugothicUB entries choose mincho over gothic only when serif, symbolic and
    // script are all set.
    const char* soei = allThree ? "MS PMincho" : "MS PGothic";
    // The native spellings, plain and spaced, are looked up once here, so base font names written
    // in those spellings also reach the table.
    const std::string nPMincho = NativeFaceName("MS PMincho", false), nMincho = NativeFaceName("MS Mincho", false);
    const std::string nPGothic = NativeFaceName("MS PGothic", false), nGothic = NativeFaceName("MS Gothic", false);
    const std::string sPMincho = NativeFaceName("MS PMincho", true), sMincho = NativeFaceName("MS Mincho", true);
    const std::string sPGothic = NativeFaceName("MS PGothic", true), sGothic = NativeFaceName("MS Gothic", true);
    const std::pair<std::string, std::string> kTrueType[] = {
        {"HGPGothicE", "MS PGothic"},
        {"HGPSoeiKakugothicUB", soei},
        {"HGSSoeiKakugothicUB", soei},
        {"HGSSoeiKakupoptai", "MS PGothic"},
        {"SimSun", "SimSun"},
        {"HYSMyeongJo", "SimSun"},
        {"HGPSoeiKakupoptai", "MS PMincho"},
        {"YentiEGP-Medium-SJIS", "MS PGothic"},
        {"HGPSoeiPresenceEB", "MS PMincho"},
        {"MS-Mincho", "MS Mincho"},
        {"MS-PGothic", "MS PGothic"},
        {"MS-Gothic", "MS Gothic"},
        {"Century", "MS Gothic"},
        {nPMincho, "MS PMincho"},
        {nMincho, "MS Mincho"},
        {nPGothic, "MS PGothic"},
        {nGothic, "MS Gothic"},
        {sPMincho, "MS PMincho"},
        {sMincho, "MS Mincho"},
        {sPGothic, "MS PGothic"},
        {sGothic, "MS Gothic"},
        {"Meiryo", "MS PGothic"},
        {NativeFaceName("MingLiu", false), "MingLiu"},
        {NativeFaceName("PMingLiu", false), "PMingLiu"},
        {NativeFaceName("DFKai-SB", false), "DFKai-SB"},
        {NativeFaceName("SimSun", false), "SimSun"},
        {NativeFaceName("NSimSun", false), "NSimSun"},
        {"RodinPlus-DB", "MS PGothic"},
        {"MatissePlus-DB", "MS PGothic"},
        {"MatissePlus-M", "MS PGothic"},
        {"MatissePlus-B", "MS PGothic"},
        {"HGMaruGothicMPRO", "MS PMincho"},
        {"DFKaiShu-SB-Estd-BF", "DFKai-SB"},
        {"PMingLiU", "PMingLiU"},
    };
    for (const auto& [prefix, face] : kTrueType)
      if (StartsWith(BaseFont, prefix)) {
        if (prefix == "MS-Mincho") ForceShiftJIS = true;
        return face;
      }
  }

  // Any non-empty PANOSE string returns here, so the flag rules below run only without one. Bytes
  // past the end read as 0: a string holding only bytes 2 and 11 leaves b4 at 0 and gives "MS
  // Gothic".
  if (!PanoseText.empty()) {
    auto byteAt = [&](size_t i) { return i < PanoseText.size() ? static_cast<uint8_t>(PanoseText[i]) : uint8_t{0}; };
    const uint8_t b1 = byteAt(0), b2 = byteAt(1), b4 = byteAt(3);
    if (b1 == 2 && b2 == 11 && b4 == 9) return "MS PGothic";
    if (b1 == 2 && b2 == 11 && b4 == 0) return "MS Gothic";
    if (b1 == 2 && b2 == 2 && b4 == 9) return "MS PMincho";
    return "MS Mincho";
  }

  if (!TrueTypeFamily) {
    // For fixed-pitch non-TrueType fonts, serif wins over symbolic and symbolic over script.
    if (fixed) return serif ? "MS PMincho" : symbolic ? "MS PGothic" : script ? "MS PMincho" : "MS Mincho";
    return serif ? "MS Mincho" : symbolic ? "MS Gothic" : "MS Mincho";
  }
  if (fixed) return serif ? "MS Mincho" : symbolic ? "MS Gothic" : "MS Mincho";
  if (allThree || serif) return "MS PMincho";
  if (symbolic) return "MS PGothic";
  if (script) return "MS PMincho";
  // A TrueType font with none of these flags keeps its own BaseFont as the face; "MS Mincho" is
  // used only when BaseFont is empty.
  return BaseFont.empty() ? "MS Mincho" : BaseFont;
}
