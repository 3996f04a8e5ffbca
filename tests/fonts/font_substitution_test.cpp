// SPDX-License-Identifier: Apache-2.0
// Installed faces for fonts without a program: standard names, style rules,
// the fallbacks by descriptor flags, and the CJK faces of CID fonts.
#include <gtest/gtest.h>

#include <memory>

#include "core/Encoding.h"
#include "core/Utilities.h"
#include "fonts/FontCollection.h"
#include "fonts/FontHostRasterizer.h"

// StandardFontIndex is 1-based, with 0 for names outside the table such as "Verdana" and the empty
// string. Helvetica and Arial share rows, and the style is read from the part after a comma or
// hyphen, so "CourierNewPS,BoldMT,Bold" still gives bold Courier at 2.
TEST(FontSubstitution, StandardFontIndex) {
  const std::pair<const char*, int32_t> cases[] = {
      {"Courier", 1},          {"CourierNewPS", 1},        {"Arial,Bold", 6},
      {"Helvetica-Oblique", 8}, {"TimesNewRomanPS-BoldItalic", 12}, {"Symbol", 13},
      {"ZapfDingbats", 14},    {"Verdana", 0},             {"", 0},
      {"Helvetica", 5},        {"Times-Roman", 9},         {"CourierNewPS,BoldMT,Bold", 2},
  };
  for (const auto& [name, index] : cases) EXPECT_EQ(StandardFontIndex(name), index) << name;
  // The index is 1-based, so the row for index 6 ("Arial,Bold" above) sits at array position 5.
  EXPECT_STREQ(StandardFontTable[5].TableName, "Arial,Bold");
  EXPECT_EQ(StandardFontTable[0].Ascent, 629);
  EXPECT_EQ(StandardFontTable[6].Right, 1114);
}

TEST(FontSubstitution, ChooseWindowsFont) {
  // ChooseWindowsFontFrom takes the face list as a parameter, so these cases don't depend on the
  // fonts installed on the machine.
  TKestrelStringList installed;
  for (const char* face : {"Arial", "Courier New", "Gill Sans Bold", "Minion Pro", "Times New Roman", "Verdana"})
    installed.Add(face);
  // The rules checked here: an upper-case "ABCDEF+" subset prefix is dropped, "BoldMT" and
  // "Medium" count as bold, and "Oblique" counts as italic. A face not in the list falls back by
  // flags, with serif winning over fixed pitch, and the style from the name is kept on the generic
  // face.
  struct Case {
    const char* name;
    int32_t flags;
    const char* face;
    bool bold, italic;
  } cases[] = {
      {"ABCDEF+Arial,BoldMT", 0, "Arial", true, false},
      {"Helvetica-Oblique", 0, "Arial", false, true},
      {"TimesNewRomanPS-BoldItalicMT", 0, "Times New Roman", true, true},
      {"CourierNewPS", 0, "Courier New", false, false},
      {"Courier", 0, "Courier New", false, false},
      {"Verdana-Bold", 0, "Verdana", true, false},
      {"GillSans-Bold", 0, "Gill Sans Bold", true, false},  // a face that carries the style in its name
      {"VerdanaItalic", 0, "Verdana", false, true},
      {"Verdana-Medium", 0, "Verdana", true, false},
      {"MinionPro-Regular", 0, "Minion Pro", false, false},
      {"Unknown-Font", kFontFlagFixedPitch | kFontFlagSerif, "Times New Roman", false, false},
      {"Unknown-Font", kFontFlagFixedPitch, "Courier New", false, false},
      {"Unknown-Font", kFontFlagItalic, "Arial", false, true},
      {"Tahoma,Bold", 0, "Arial", true, false},  // not installed: the generic face keeps the style
      {"Unknown-BoldItalic", kFontFlagSerif, "Times New Roman", true, true},
      {"", 0, "Arial", false, false},
      {"abcdef+Verdana", 0, "Arial", false, false},  // lower case is no subset prefix
  };
  for (const Case& c : cases) {
    // A fresh TFont for each case keeps bold or italic from one case out of the next.
    TFont font;
    TPDFFontCollection::ChooseWindowsFontFrom(installed, font, c.name, c.flags);
    EXPECT_EQ(font.Name, c.face) << c.name;
    EXPECT_EQ(font.Bold, c.bold) << c.name;
    EXPECT_EQ(font.Italic, c.italic) << c.name;
  }
  // The fallback only adds italic to the style the font already has.
  TFont bold;
  bold.Bold = true;
  TPDFFontCollection::ChooseWindowsFontFrom(installed, bold, "Nothing", kFontFlagItalic);
  EXPECT_TRUE(bold.Bold);
  EXPECT_TRUE(bold.Italic);
}

// Charsets 128, 134, 129 and 136 are the Windows Shift-JIS, GB2312, Hangul and Big5 values, paired
// with code pages 932, 936, 949 and 950. The cmap name decides first, so "H" with a GB collection
// is still Japanese. Only an Identity cmap looks at the collection, which is why "Custom" with
// Adobe-Japan1 gives 0.
TEST(FontSubstitution, CIDCollectionCharset) {
  struct Case {
    const char* cmap;
    const char* collection;
    int32_t charset, codePage;
  } cases[] = {
      {"Identity-H", "Adobe-Japan1-6", 128, 932}, {"Identity-H", "Adobe-Identity-0", 0, 0},
      {"UniGB-UCS2-H", "", 134, 936},             {"90ms-RKSJ-H", "", 128, 932},
      {"H", "Adobe-GB1-4", 128, 932},             {"Hiragana", "", 128, 932},
      {"KSC-EUC-H", "", 129, 949},                {"UniKS-UCS2-V", "", 129, 949},
      {"ETen-B5-H", "", 136, 950},                {"UniCNS-UTF16-H", "", 136, 950},
      {"Identity-V", "Adobe-Korea1-2", 129, 949}, {"Identity-H", "Adobe-CNS1-0", 136, 950},
      {"Identity-H", "Adobe-GB1-5", 134, 936},    {"Custom", "Adobe-Japan1-6", 0, 0},
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that the call writes 0 itself when no charset matches.
    int32_t codePage = -1;
    EXPECT_EQ(TPDFFontCollection::CIDCollectionCharset(c.cmap, c.collection, codePage), c.charset) << c.cmap;
    EXPECT_EQ(codePage, c.codePage) << c.cmap << " " << c.collection;
  }
}

TEST(FontSubstitution, ChooseCIDFace) {
  // NativeFaceName gives a byte spelling only for faces it knows, and empty for others such as
  // "Arial". The results are reused below as base names, so the native spelling maps back to the
  // English face.
  const std::string nativeGothic = TPDFFontCollection::NativeFaceName("MS Gothic", false);
  const std::string spacedPMincho = TPDFFontCollection::NativeFaceName("MS PMincho", true);
  EXPECT_EQ(nativeGothic, "\x82\x6C\x82\x72\x83\x53\x83\x56\x83\x62\x83\x4E");
  EXPECT_EQ(TPDFFontCollection::NativeFaceName("PMingLiu", true), "");
  EXPECT_EQ(TPDFFontCollection::NativeFaceName("Arial", false), "");
  struct Case {
    std::string base;
    bool trueType;
    int32_t flags;
    std::string panose;
    std::string face;
    bool shiftJIS;
  } cases[] = {
      {"HeiseiKakuGo-W5-UniJIS-UCS2-H", false, 0, "", "MS Gothic", false},
      {"HYGoThic-Medium", false, 0, "", "Dotum", false},
      {"KozMinPr6N-Regular", false, 0, "", "MS PMincho", false},
      {"HGSSoeiKakugothicUB", true, kFontFlagSerif | kFontFlagSymbolic | kFontFlagScript, "", "MS PMincho", false},
      {"HGSSoeiKakugothicUB", true, kFontFlagSerif, "", "MS PGothic", false},
      {"MS-Mincho", true, 0, "", "MS Mincho", true},
      {"MS-PMincho", true, 0, "", "MS-PMincho", false},  // no row: the font's own name
      {nativeGothic + ",Bold", true, 0, "", "MS Gothic", false},
      {spacedPMincho, true, 0, "", "MS PMincho", false},
      {"PMingLiU", true, 0, "", "PMingLiU", false},
      {"RodinPlus-DB", false, 0, "", "MS PGothic", false},
      {"Unlisted", true, 0, std::string("\x02\x0B\x06\x09", 4), "MS PGothic", false},
      {"Unlisted", true, 0, std::string("\x02\x0B\x06\x00", 4), "MS Gothic", false},
      {"Unlisted", false, 0, std::string("\x02\x02\x06\x09", 4), "MS PMincho", false},
      {"Unlisted", false, 0, std::string("\x02", 1), "MS Mincho", false},
      {"Unlisted", false, kFontFlagFixedPitch | kFontFlagSymbolic, "", "MS PGothic", false},
      {"Unlisted", false, kFontFlagFixedPitch | kFontFlagScript, "", "MS PMincho", false},
      {"Unlisted", false, kFontFlagSymbolic, "", "MS Gothic", false},
      {"Unlisted", false, 0, "", "MS Mincho", false},
      {"Unlisted", true, kFontFlagFixedPitch | kFontFlagSymbolic, "", "MS Gothic", false},
      {"Unlisted", true, kFontFlagSymbolic, "", "MS PGothic", false},
      {"Unlisted", true, kFontFlagScript, "", "MS PMincho", false},
      {"", true, 0, "", "MS Mincho", false},
  };
  for (const Case& c : cases) {
    // shiftJIS starts opposite to the expected value, so the check below proves the call wrote it
    // in both directions.
    bool shiftJIS = !c.shiftJIS;
    EXPECT_EQ(TPDFFontCollection::ChooseCIDFace(c.base, c.trueType, c.flags, c.panose, shiftJIS), c.face) << c.base;
    EXPECT_EQ(shiftJIS, c.shiftJIS) << c.base;
  }
}

TEST(FontSubstitution, SubstituteWindowsFontUsesInstalledFaces) {
  // The font host lists a Windows face as installed when one of its
  // substitutes is; the substitute packages come with the project's setup.
  if (GetInstalledFontNames(SHIFTJIS_CHARSET)->IndexOf("MS Mincho") < 0 ||
      GetInstalledFontNames(DEFAULT_CHARSET)->IndexOf("Times New Roman") < 0)
    GTEST_SKIP() << "the substitute fonts are not installed";
  // The substitute comes back through the unique_ptr. Its holder font keeps the requested face and
  // charset and takes bold from the ",Bold" in the base name.
  std::unique_ptr<TPDFFontRasterizer> rasterizer;
  TPDFFontCollection::SubstituteWindowsFont(rasterizer, "Ryumin-Light,Bold", 0, "90ms-RKSJ-H", SHIFTJIS_CHARSET,
                                            "MS Mincho");
  auto* simple = dynamic_cast<TPDFSimpleTrueTypeRasterizer*>(rasterizer.get());
  ASSERT_NE(simple, nullptr);
  EXPECT_EQ(simple->HolderFont().Name, "MS Mincho");
  EXPECT_EQ(simple->HolderFont().Charset, SHIFTJIS_CHARSET);
  EXPECT_TRUE(simple->HolderFont().Bold);

  // A face that is not installed falls back to the style rules on the font's
  // own name.
  const TFont font = TPDFFontCollection::SubstituteFont("TimesNewRoman,Italic", kFontFlagSerif, DEFAULT_CHARSET,
                                                        "No Such Face");
  // The face comes from the standard-name rules, and the style comes only from ",Italic" in the
  // name, so bold stays off.
  EXPECT_EQ(font.Name, "Times New Roman");
  EXPECT_TRUE(font.Italic);
  EXPECT_FALSE(font.Bold);
}
