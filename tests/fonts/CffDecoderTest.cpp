// SPDX-License-Identifier: Apache-2.0
// CFF programs: header, INDEX and DICT reading, charsets, encodings,
// CID-keyed fonts with Font DICTs, and the Type 2 charstring translation.
#include <gtest/gtest.h>

#include "fonts/Type1Decoder.h"
#include "platform/Stream.h"
#include "render/RecordingCanvas.h"
#include "tests/common/DecimalCommaLocale.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::string;

// Type 2 charstring pieces.
Bytes N(int v) {
  if (v >= -107 && v <= 107)
    return Bytes(1, static_cast<char>(v + 139));
  if (v >= 108 && v <= 1131)
    return {static_cast<char>(247 + (v - 108) / 256), static_cast<char>((v - 108) % 256)};
  if (v <= -108 && v >= -1131)
    return {static_cast<char>(251 + (-v - 108) / 256), static_cast<char>((-v - 108) % 256)};
  return {28, static_cast<char>(v >> 8), static_cast<char>(v)};
}
Bytes Op(int op) { return Bytes(1, static_cast<char>(op)); }
Bytes Esc(int op) { return {12, static_cast<char>(op)}; }
Bytes Ns(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values)
    b += N(v);
  return b;
}

// DICT pieces: every integer in the five-byte form, so that sizes do not
// depend on the offsets written into them.
Bytes DInt(int32_t v) {
  return {29, static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
Bytes DOp(int op) { return op >= 1200 ? Esc(op - 1200) : Op(op); }

Bytes Index(const std::vector<Bytes>& items, int offSize = 4) {
  Bytes out = {static_cast<char>(items.size() >> 8), static_cast<char>(items.size())};
  if (items.empty())
    return out;
  out += static_cast<char>(offSize);
  uint32_t offset = 1;
  auto put = [&](uint32_t v) {
    for (int k = offSize - 1; k >= 0; --k)
      out += static_cast<char>(v >> (8 * k));
  };
  put(offset);
  for (const Bytes& item : items) {
    offset += static_cast<uint32_t>(item.size());
    put(offset);
  }
  for (const Bytes& item : items)
    out += item;
  return out;
}

struct TCFFSpec {
  int headerSize = 4;
  Bytes fontMatrix;  // DICT operands of a FontMatrix, empty for none
  std::vector<Bytes> strings;
  std::vector<Bytes> globalSubrs;
  std::vector<Bytes> charStrings;
  int charStringOffSize = 4;
  int predefinedCharset = 0;  // used when charset is empty
  Bytes charset;
  int predefinedEncoding = 0;
  Bytes encoding;
  std::vector<Bytes> localSubrs;
  // CID-keyed: ROS, FDSelect and one Font DICT per entry of fdSubrs.
  bool cid = false;
  Bytes fdSelect;
  std::vector<std::vector<Bytes>> fdSubrs;
  std::vector<Bytes> fdMatrix;  // FontMatrix entries (operands and operator) per Font DICT
};

// A Private DICT with its Subrs INDEX right after it.
Bytes PrivateWithSubrs(const std::vector<Bytes>& subrs) {
  if (subrs.empty())
    return DInt(0) + DOp(20);  // defaultWidthX only
  return DInt(6) + DOp(19) + Index(subrs);
}

Bytes BuildCFF(const TCFFSpec& s) {
  const Bytes header = {1, 0, static_cast<char>(s.headerSize), 4};
  const Bytes names = Index({"Test"});
  const Bytes strings = Index(s.strings);
  const Bytes globals = Index(s.globalSubrs);
  const Bytes privateDict = PrivateWithSubrs(s.localSubrs);
  const size_t privateSize = s.localSubrs.empty() ? privateDict.size() : 6;
  // The Top DICT's size is fixed by which entries it has.
  auto topDict = [&](uint32_t charStrings, uint32_t charset, uint32_t encoding, uint32_t priv,
                     uint32_t fdSelect, uint32_t fdArray) {
    Bytes t;
    if (s.cid)
      t += DInt(391) + DInt(392) + DInt(0) + DOp(1230);
    if (!s.fontMatrix.empty())
      t += s.fontMatrix + DOp(1207);
    t += DInt(charStrings) + DOp(17);
    t += DInt(s.charset.empty() ? s.predefinedCharset : charset) + DOp(15);
    if (!s.cid)
      t += DInt(s.encoding.empty() ? s.predefinedEncoding : encoding) + DOp(16);
    t += DInt(static_cast<int32_t>(privateSize)) + DInt(priv) + DOp(18);
    if (s.cid)
      t += DInt(fdSelect) + DOp(1237) + DInt(fdArray) + DOp(1236);
    return t;
  };
  const size_t topSize = Index({topDict(0, 0, 0, 0, 0, 0)}).size();
  size_t at = s.headerSize + names.size() + topSize + strings.size() + globals.size();
  const Bytes charStrings = Index(s.charStrings, s.charStringOffSize);
  const uint32_t charStringsAt = static_cast<uint32_t>(at);
  at += charStrings.size();
  const uint32_t charsetAt = static_cast<uint32_t>(at);
  at += s.charset.size();
  const uint32_t encodingAt = static_cast<uint32_t>(at);
  at += s.encoding.size();
  const uint32_t fdSelectAt = static_cast<uint32_t>(at);
  at += s.fdSelect.size();
  // Font DICTs point at their Private DICTs, which follow the FDArray.
  std::vector<Bytes> fdPrivates;
  for (const auto& subrs : s.fdSubrs)
    fdPrivates.push_back(PrivateWithSubrs(subrs));
  const uint32_t fdArrayAt = static_cast<uint32_t>(at);
  auto fdPrefix = [&](size_t f) { return f < s.fdMatrix.size() ? s.fdMatrix[f] : Bytes(); };
  std::vector<Bytes> fontDicts;
  for (size_t f = 0; f < s.fdSubrs.size(); ++f)
    fontDicts.push_back(fdPrefix(f) + Bytes(11, 0));
  at += s.fdSubrs.empty() ? 0 : Index(fontDicts).size();
  for (size_t f = 0; f < s.fdSubrs.size(); ++f) {
    fontDicts[f] = fdPrefix(f) + DInt(s.fdSubrs[f].empty() ? static_cast<int32_t>(fdPrivates[f].size()) : 6) +
                   DInt(static_cast<int32_t>(at)) + DOp(18);
    at += fdPrivates[f].size();
  }
  const uint32_t privateAt = static_cast<uint32_t>(at);
  Bytes out = header + Bytes(s.headerSize - 4, '\x55') + names +
              Index({topDict(charStringsAt, charsetAt, encodingAt, privateAt, fdSelectAt,
                             fdArrayAt)}) +
              strings + globals + charStrings + s.charset + s.encoding + s.fdSelect;
  if (!s.fdSubrs.empty())
    out += Index(fontDicts);
  for (const Bytes& p : fdPrivates)
    out += p;
  return out + privateDict;
}

std::unique_ptr<TPDFType1Decoder> LoadCFF(const Bytes& data, bool expected = true) {
  auto d = std::make_unique<TPDFType1Decoder>();
  TMemoryStream stream(data);
  EXPECT_EQ(d->LoadOpenTypeCFF(stream), expected);
  return d;
}

Lines Translate(TPDFType1Decoder& d, const std::string& key) {
  d.GetGlyphCommands(key);
  return d.GlyphCommands;
}

// A decoder with plain Type 2 charstrings named g0, g1, ...
std::unique_ptr<TPDFType1Decoder> Type2(const std::vector<Bytes>& glyphs) {
  auto d = std::make_unique<TPDFType1Decoder>();
  d->FontKind = 2;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    d->CharStringNames.push_back("g" + std::to_string(i));
    d->CharStrings.push_back(glyphs[i]);
  }
  return d;
}

}  // namespace

TEST(CFFReader, HeaderIndexDictAndPredefinedCharset) {
  TCFFSpec s;
  s.headerSize = 5;
  // 5E-4 as a real: nibbles 5 c 4 f.
  s.fontMatrix = Bytes{30, 0x5c, 0x4f} + DInt(0) + DInt(0) + Bytes{30, 0x0a, 0x00, 0x05, '\xff'} +
                 DInt(0) + DInt(0);
  s.charStrings = {Ns({0, 0}) + Op(21) + Op(14), Bytes{'\x8b', '\x8b', 21},
                   Bytes{'\x8b', 14}};
  s.charStringOffSize = 1;
  auto d = LoadCFF(BuildCFF(s));
  EXPECT_EQ(d->FontKind, 2);
  EXPECT_FALSE(d->IsCIDKeyed);
  EXPECT_DOUBLE_EQ(d->GlyphScale, 0.5);
  EXPECT_EQ(d->CharStringNames, (Lines{".notdef", "space", "exclam"}));
  ASSERT_EQ(d->CharStrings.size(), 3u);
  EXPECT_EQ(d->CharStrings[1].size(), 3u);
  EXPECT_EQ(d->CharStrings[2].size(), 2u);
  EXPECT_EQ(d->Encoding[65], "A");  // the predefined standard encoding
  EXPECT_EQ(d->Encoding[128], ".notdef");
  EXPECT_EQ(Translate(*d, "space"), (Lines{"hsbw(0,0)", "rmoveto(0,0)"}));
}

TEST(CFFReader, RealsReadTheSameUnderADecimalComma) {
  // A FontMatrix of 0.00048828125 (1/2048) and 0.0005 as reals.
  for (const Bytes& scale : {Bytes{30, 0x0a, 0x00, 0x04, (char)0x88, 0x28, 0x12, 0x5f}, Bytes{30, 0x0a, 0x00, 0x05, '\xff'}}) {
    TCFFSpec s;
    s.fontMatrix = scale + DInt(0) + DInt(0) + scale + DInt(0) + DInt(0);
    s.charStrings = {Op(14), Op(14)};
    const double plain = LoadCFF(BuildCFF(s))->GlyphScale;
    EXPECT_GT(plain, 0.48);
    TDecimalCommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << kDecimalCommaLocaleMissing;
    EXPECT_EQ(LoadCFF(BuildCFF(s))->GlyphScale, plain);
  }
}

TEST(CFFReader, ExpertCharsets) {
  TCFFSpec s;
  s.charStrings = {Op(14), Op(14), Op(14)};
  s.predefinedCharset = 1;
  EXPECT_EQ(LoadCFF(BuildCFF(s))->CharStringNames, (Lines{".notdef", "space", "exclamsmall"}));
  s.predefinedCharset = 2;
  EXPECT_EQ(LoadCFF(BuildCFF(s))->CharStringNames, (Lines{".notdef", "space", "dollaroldstyle"}));
}

TEST(CFFReader, CustomCharsetEncodingAndStrings) {
  TCFFSpec s;
  s.strings = {"alpha", "beta"};
  s.charStrings = {Op(14), Op(14), Op(14)};
  s.charset = Bytes{0, 1, '\x87', 1, '\x88'};  // format 0: SIDs 391, 392
  s.encoding = Bytes{0, 2, 65, 66};             // format 0: codes 65, 66
  auto d = LoadCFF(BuildCFF(s));
  EXPECT_EQ(d->CharStringNames, (Lines{".notdef", "alpha", "beta"}));
  EXPECT_EQ(d->Encoding[65], "alpha");
  EXPECT_EQ(d->Encoding[66], "beta");
  EXPECT_EQ(d->Encoding[67], ".notdef");
  EXPECT_EQ(d->Encoding[32], ".notdef");
  std::string data;
  d->GetCharString("beta", data);
  EXPECT_EQ(data, Op(14));
}

TEST(CFFReader, CIDKeyedFontDictsSelectLocalSubroutines) {
  TCFFSpec s;
  s.cid = true;
  // Glyph g moves to (g, 0) and calls local subroutine 0 of its Font DICT.
  for (int g = 0; g < 20; ++g)
    s.charStrings.push_back(Ns({g, 0}) + Op(21) + N(-107) + Op(10) + Op(14));
  // Format 2: glyph 1 is CID 5, glyphs 2 to 19 are CIDs 1225 to 1242.
  s.charset = Bytes{2, 0, 5, 0, 0, 0x04, '\xc9', 0, 17};
  // Format 3: glyphs 0-9 Font DICT 1, 10-19 Font DICT 0, sentinel 20.
  s.fdSelect = Bytes{3, 0, 2, 0, 0, 1, 0, 10, 0, 0, 20};
  s.fdSubrs = {{Ns({1, 1}) + Op(5)}, {Ns({2, 2}) + Op(5)}};
  auto d = LoadCFF(BuildCFF(s));
  EXPECT_TRUE(d->IsCIDKeyed);
  ASSERT_EQ(d->FDSelect.size(), 20u);
  EXPECT_EQ(d->FDSelect[9], 1);
  EXPECT_EQ(d->FDSelect[10], 0);
  EXPECT_EQ(d->GlyphName(1), "CID:5");
  EXPECT_EQ(d->GlyphName(19), "CID:1242");
  EXPECT_EQ(d->GlyphName(20), "");
  EXPECT_EQ(Translate(*d, "CID:1234"),
            (Lines{"hsbw(0,0)", "rmoveto(11,0)", "rlineto(1,1)", "endchar"}));
  EXPECT_EQ(d->CurrentFD, 0);
  // GID:5 finds CID 5 (glyph 1); GID:7 falls back to glyph index 7.
  EXPECT_EQ(Translate(*d, "GID:5"),
            (Lines{"hsbw(0,0)", "rmoveto(1,0)", "rlineto(2,2)", "endchar"}));
  EXPECT_EQ(Translate(*d, "GID:7"),
            (Lines{"hsbw(0,0)", "rmoveto(7,0)", "rlineto(2,2)", "endchar"}));
  // Keys are found by their exact text: a CID the font lacks, another
  // spelling of a CID, or one past every CID finds nothing.
  const std::pair<const char*, int> lookups[] = {{"CID:0", 0}, {"CID:5", 1},    {"CID:1242", 19},
                                                 {"CID:6", -1}, {"CID:05", -1}, {"CID:+5", -1},
                                                 {"CID:", -1},  {"CID:99999", -1}, {"5", -1}};
  for (const auto& [key, glyph] : lookups) {
    std::string data;
    d->GetCharString(key, data);
    EXPECT_EQ(data, glyph < 0 ? std::string() : d->CharStrings[glyph]) << key;
  }
  // A name that is not a CID finds nothing in a CID-keyed font.
  std::string odd;
  d->GetCharString("odd", odd);
  EXPECT_EQ(odd, "");
  TPDFRecordingCanvas c;
  double x = 0, y = 0;
  EXPECT_EQ(d->DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "CID:1234", false), 1);
  EXPECT_EQ(c.Lines()[2], TPDFRecordingCanvas::Line("LineTo", {12, 1}));

  // A Font DICT with its own units-per-em scale: its glyphs are drawn at
  // that scale, those of the first Font DICT at the Top DICT's.
  const Bytes half = Bytes{30, 0x0a, 0x00, 0x05, '\xff'} + DInt(0) + DInt(0) +
                     Bytes{30, 0x0a, 0x00, 0x05, '\xff'} + DInt(0) + DInt(0) + DOp(1207);
  s.fdMatrix = {Bytes(), half};
  auto scaled = LoadCFF(BuildCFF(s));
  EXPECT_EQ(scaled->GlyphScale, 1.0);
  c.Clear();
  scaled->DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "GID:7", false);
  EXPECT_EQ(c.Lines()[1], TPDFRecordingCanvas::Line("MoveTo", {3.5, 0}));
  c.Clear();
  scaled->DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "CID:1234", false);
  EXPECT_EQ(c.Lines()[1], TPDFRecordingCanvas::Line("MoveTo", {11, 0}));
}

// A CID-keyed font's glyphs are found by CID whatever order its charset
// gives them in; a CID given twice finds its first glyph.
TEST(CFFReader, CIDKeyedCharsetsFindTheFirstGlyphOfACID) {
  struct Case {
    const char* what;
    Bytes charset;  // the glyphs after glyph 0 (CID 0)
    std::vector<std::pair<int, int>> lookups;  // CID, glyph (-1: none)
  };
  const std::vector<Case> cases = {
      {"every glyph its own CID (one range)", Bytes{2, 0, 1, 0, 4},
       {{0, 0}, {1, 1}, {5, 5}, {6, -1}, {65535, -1}}},
      {"in CID order, one CID twice", Bytes{0, 0, 2, 0, 4, 0, 4, 0, 8, 0, 9},
       {{0, 0}, {2, 1}, {4, 2}, {8, 4}, {9, 5}, {3, -1}, {10, -1}}},
      {"out of CID order, one CID twice", Bytes{0, 0, 7, 0, 3, 0, 7, 0, 2, 0, 9},
       {{0, 0}, {7, 1}, {3, 2}, {2, 4}, {9, 5}, {1, -1}, {8, -1}}},
      {"a range past the largest Card16 CID", Bytes{1, '\xff', '\xfe', 4},
       {{0, 0}, {65534, 1}, {65535, 2}, {65536, 3}, {65538, 5}, {65539, -1}}},
  };
  for (const Case& c : cases) {
    TCFFSpec s;
    s.cid = true;
    for (int g = 0; g < 6; ++g)
      s.charStrings.push_back(Ns({g, 0}) + Op(21) + Op(14));
    s.charset = c.charset;
    s.fdSelect = Bytes{0, 0, 0, 0, 0, 0, 0};
    s.fdSubrs = {{}};
    auto d = LoadCFF(BuildCFF(s));
    ASSERT_TRUE(d->IsCIDKeyed) << c.what;
    for (const auto& [cid, glyph] : c.lookups) {
      std::string data;
      d->GetCharString("CID:" + std::to_string(cid), data);
      EXPECT_EQ(data, glyph < 0 ? std::string() : std::string(d->CharStrings[glyph]))
          << c.what << " CID " << cid;
      if (glyph >= 0) {
        EXPECT_EQ(d->GlyphName(glyph).substr(0, 4), "CID:") << c.what;
      }
    }
  }
}

// An INDEX whose offsets go back is read as before: the object with a
// length below 1 is empty and the next starts where the last one ended.
TEST(CFFReader, IndexOffsetsThatGoBack) {
  TCFFSpec s;
  s.charStrings = {Op(14), Ns({1, 1}) + Op(21) + Op(14), Ns({2, 2}) + Op(21) + Op(14), Op(14)};
  s.charStringOffSize = 1;
  Bytes font = BuildCFF(s);
  const Bytes index = Index(s.charStrings, 1);
  const size_t at = font.find(index);
  ASSERT_NE(at, Bytes::npos);
  // Offsets 1 2 6 10 11 become 1 2 1 10 11: object 1 goes back, object 2
  // runs from where object 0 ended over nine bytes, object 3 one byte on.
  font[at + 3 + 2] = 1;
  auto d = LoadCFF(font);
  ASSERT_EQ(d->CharStrings.size(), 4u);
  EXPECT_EQ(d->CharStrings[0], Op(14));
  EXPECT_EQ(d->CharStrings[1], "");
  EXPECT_EQ(d->CharStrings[2], s.charStrings[1] + s.charStrings[2] + Op(14));
  // The last object is then the byte after the INDEX.
  EXPECT_EQ(d->CharStrings[3], font.substr(at + index.size(), 1));
}

TEST(CFFReader, DataThatIsNoCFFIsRefused) {
  LoadCFF("", false);
  LoadCFF("%PDF-1.4 this is not a font at all", false);
  LoadCFF(Bytes{'O', 'T', 'T', 'O', 0, 0, 0, 0, 0, 0, 0, 0}, false);  // no CFF table
  LoadCFF(Bytes{2, 0, 4, 4, 0, 0}, false);                             // major version 2
  TCFFSpec s;
  s.charStrings = {Op(14), Op(14)};
  const Bytes good = BuildCFF(s);
  // Every truncation loads without reading outside the data.
  for (size_t n = 0; n < good.size(); ++n) {
    TPDFType1Decoder d;
    TMemoryStream stream(good.substr(0, n));
    d.LoadOpenTypeCFF(stream);
    d.GetGlyphCommands("GID:1");
  }
}

// Charstrings and subroutines are kept as views of the program: an object
// whose INDEX offsets run past the data is cut at its end, never read beyond.
TEST(CFFReader, ObjectsRunningPastTheDataAreCutOrRefused) {
  TCFFSpec s;
  s.globalSubrs = {Ns({1, 1}) + Op(5) + Op(11)};
  s.charStrings = {Op(14), Ns({0, 0}) + Op(21) + Op(14)};
  const Bytes good = BuildCFF(s);
  // The last offset of an INDEX (offset size 4) made to point far past the data.
  auto stretched = [&](const std::vector<Bytes>& items) {
    const Bytes index = Index(items);
    const size_t at = good.find(index);
    EXPECT_NE(at, Bytes::npos);
    Bytes bad = good;
    bad.replace(at + 3 + 4 * items.size(), 4, Bytes{'\x7f', '\xff', '\xff', '\x00'});
    return bad;
  };
  // A global subroutine past the end: the program is refused.
  LoadCFF(stretched(s.globalSubrs), false);
  // The last charstring past the end: it runs to the end of the data.
  const Bytes cut = stretched(s.charStrings);
  auto d = LoadCFF(cut);
  ASSERT_EQ(d->CharStrings.size(), 2u);
  const std::string_view last = d->CharStrings[1];
  EXPECT_EQ(std::string(last), cut.substr(cut.size() - last.size()));
  EXPECT_EQ(last.substr(0, 3), Ns({0, 0}) + Op(21));
  EXPECT_EQ(Translate(*d, ".notdef"), (Lines{"hsbw(0,0)", "endchar"}));
}

TEST(Type2Translation, OperatorCases) {
  struct Case {
    const char* what;
    Bytes bytes;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"rmoveto endchar", Bytes{'\x8b', '\x8b', 21, 14}, {"rmoveto(0,0)", "endchar"}},
      {"width before rmoveto, then hmoveto with two operands",
       Bytes{'\xef', '\x8b', '\x8b', 21} + Ns({5, 6}) + Op(22),
       {"rmoveto(0,0)", "rmoveto(5,0)"}},
      {"even hstem keeps the width pending", Ns({10, 20}) + Op(1) + Ns({99, 1, 2}) + Op(21),
       {"hstem(10,20)", "rmoveto(1,2)"}},
      {"vmoveto with width", Ns({300, 7}) + Op(4), {"rmoveto(0,7)"}},
      {"16-bit and fixed numbers", Bytes{28, '\xff', '\x9c'} + Bytes{'\xff', 0, 1, '\x80', 0} +
                                        Op(5),
       {"rlineto(-100,1.5)"}},
      {"hstem and hintmask", Ns({10, 20, 30, 40}) + Op(1) + Op(19) + Bytes{'\xc0'} + Ns({1, 2}) +
                                 Op(5),
       {"hstem(10,20,30,40)", "hintmask(1,1)", "rlineto(1,2)"}},
      {"hintmask with implicit vstems", Ns({1, 2}) + Op(18) + Ns({3, 4, 5, 6}) + Op(19) +
                                            Bytes{'\xa0'},
       {"hstem(1,2)", "vstem(3,4,5,6)", "hintmask(1,0,1)"}},
      {"vhcurveto 4", Ns({1, 2, 3, 4}) + Op(30), {"rrcurveto(0,1,2,3,4,0) vh1"}},
      {"vhcurveto 8", Ns({1, 2, 3, 4, 5, 6, 7, 8}) + Op(30),
       {"rrcurveto(0,1,2,3,4,0) vh4", "rrcurveto(5,0,6,7,0,8) vh5"}},
      {"vhcurveto 9", Ns({1, 2, 3, 4, 5, 6, 7, 8, 9}) + Op(30),
       {"rrcurveto(0,1,2,3,4,0) vh4", "rrcurveto(5,0,6,7,9,8) vh5"}},
      {"hvcurveto 5", Ns({1, 2, 3, 4, 5}) + Op(31), {"rrcurveto(1,0,2,3,5,4) hv1"}},
      {"hhcurveto and vvcurveto", Ns({9, 1, 2, 3, 4}) + Op(27) + Ns({9, 1, 2, 3, 4}) + Op(26),
       {"rrcurveto(1,9,2,3,4,0) hh", "rrcurveto(9,1,2,3,0,4) vv"}},
      {"rcurveline and rlinecurve", Ns({1, 2, 3, 4, 5, 6, 7, 8}) + Op(24) +
                                        Ns({1, 2, 3, 4, 5, 6, 7, 8}) + Op(25),
       {"rrcurveto(1,2,3,4,5,6)", "rlineto(7,8) cl", "rlineto(1,2)",
        "rrcurveto(3,4,5,6,7,8) lc"}},
      {"hlineto alternates", Ns({1, 2, 3}) + Op(6), {"rlineto(1,0)", "rlineto(0,2)", "rlineto(3,0)"}},
      {"hflex", Ns({1, 2, 3, 4, 5, 6, 7}) + Esc(34),
       {"t2flex(1,0,2,3,4,0,5,0,6,-3,7,0,50)"}},
      {"flex1", Ns({100, 5, 50, 5, 50, 5, 50, 5, 50, 0, 9}) + Esc(37),
       {"t2flex(100,5,50,5,50,5,50,5,50,0,9,-20,50)"}},
      {"hflex1", Ns({1, 2, 3, 4, 5, 6, 7, 8, 9}) + Esc(36),
       {"t2flex(1,2,3,4,5,0,6,0,7,8,9,-14,50)"}},
      {"arithmetic", Ns({1, 3}) + Esc(12) + Ns({2, 3}) + Esc(24) + Ns({-4}) + Esc(9) + Op(5),
       {"rlineto(0.333333,6)"}},
      {"index and roll", Ns({7, 8, 9, 3, 1}) + Esc(30) + Ns({4, 5, 6, 3, -1}) + Esc(30) + Op(8) +
                              Ns({5, 0}) + Esc(29) + Op(5),
       {"rrcurveto(9,7,8,5,6,4) rr", "rlineto(5,5)"}},
      {"roll with huge counts", Ns({1, 2, 3}) + N(30000) + N(-30001) + Esc(30) + Op(5),
       {"rlineto(2,3)"}},
      {"reserved operator", Op(15) + Op(14), {"Unknown: 15", "endchar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = Type2({c.bytes});
    EXPECT_TRUE(d->GetGlyphCommands("g0"));
    Lines expected = {"hsbw(0,0)"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(d->GlyphCommands, expected);
  }
}

TEST(Type2Translation, SubroutineBias) {
  struct Case {
    size_t count;
    int bias;
  };
  for (const Case c : {Case{10, 107}, Case{1240, 1131}, Case{33900, 32768}}) {
    SCOPED_TRACE(c.count);
    auto d = Type2({N(-c.bias) + Op(10) + N(-c.bias) + Op(29)});
    d->Subrs.push_back(Ns({1, 1}) + Op(5));
    d->GlobalSubrs.push_back(Ns({2, 2}) + Op(5));
    for (size_t k = 1; k < c.count; ++k) {
      d->Subrs.push_back(Bytes());
      d->GlobalSubrs.push_back(Bytes());
    }
    EXPECT_EQ(Translate(*d, "g0"), (Lines{"hsbw(0,0)", "rlineto(1,1)", "rlineto(2,2)"}));
  }
}

TEST(Type2Translation, EndcharCompositeAndBoundedRecursion) {
  TCFFSpec s;
  s.charStrings = {Op(14), Ns({10, 20}) + Op(18) + Ns({5, 0}) + Op(21) + Op(14),
                   Ns({0, 7}) + Op(21) + Op(14),
                   Ns({700, 200, 100, 65, 194}) + Op(14)};
  s.strings = {};
  s.charset = Bytes{0, 0, 34, 0, 125, 0, 35};  // A, acute, B
  auto d = LoadCFF(BuildCFF(s));
  EXPECT_EQ(Translate(*d, "B"),
            (Lines{"hsbw(0,0)", "hstem(10,20)", "rmoveto(5,0)", "endchar", "seac(0,200,100)",
                   "rmoveto(0,7)", "endchar", "endchar"}));
  TPDFRecordingCanvas c;
  double x = 0, y = 0;
  d->DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "B", false);
  EXPECT_EQ(c.Lines()[4], TPDFRecordingCanvas::Line("MoveTo", {200, 107}));

  // A global subroutine calling itself twice per level ends within the
  // operation budget; one calling itself once ends at the nesting limit.
  auto r = Type2({N(-107) + Op(29), N(-106) + Op(29)});
  r->GlobalSubrs.push_back(N(-107) + Op(29) + N(-107) + Op(29));
  r->GlobalSubrs.push_back(Ns({1, 1}) + Op(5) + N(-106) + Op(29));
  EXPECT_TRUE(r->GetGlyphCommands("g0"));
  EXPECT_TRUE(r->GetGlyphCommands("g1"));
  EXPECT_EQ(r->GlyphCommands.size(), 19u);  // hsbw and 18 nested levels
}
