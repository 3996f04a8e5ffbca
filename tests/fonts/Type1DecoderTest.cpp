// SPDX-License-Identifier: Apache-2.0
// Type 1 programs: segments, decryption, the clear text, Subrs and
// CharStrings, the Type 1 charstring translation and glyph drawing.
#include <gtest/gtest.h>


#include "core/Objects.h"
#include "fonts/CharStringCommon.h"
#include "fonts/Type1Decoder.h"
#include "platform/Stream.h"
#include "render/RecordingCanvas.h"

namespace {

using Lines = std::vector<std::string>;

// Type 1 encryption: each cipher byte is the plain byte XOR the high byte of r, and r then
// advances from the cipher byte. With r = 55665 the high byte is 217, so 'a' (97) becomes 184.
// Because r advances from cipher bytes, decryption runs the same recurrence over its input.
std::string Encrypt(uint16_t r, const std::string &plain) {
  std::string out;
  for (unsigned char p : plain) {
    const uint8_t c = p ^ (r >> 8);
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// A Type 1 charstring number.
std::string N(int v) {
  if (v >= -107 && v <= 107)
    return std::string(1, static_cast<char>(v + 139));
  if (v >= 108 && v <= 1131)
    return {static_cast<char>(247 + (v - 108) / 256),
            static_cast<char>((v - 108) % 256)};
  if (v <= -108 && v >= -1131)
    return {static_cast<char>(251 + (-v - 108) / 256),
            static_cast<char>((-v - 108) % 256)};
  return {static_cast<char>(255), static_cast<char>(v >> 24),
          static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
std::string Op(int op) { return std::string(1, static_cast<char>(op)); }
// An escaped operator is byte 12 followed by its code.
std::string Esc(int op) { return {12, static_cast<char>(op)}; }

// These are the Type 1 operator codes: hsbw 13, endchar 14, rmoveto 21, rlineto 5, closepath 9,
// callsubr 10, return 11.
const std::string kHsbw = Op(13), kEndchar = Op(14), kRmoveto = Op(21),
                  kRlineto = Op(5), kClosepath = Op(9), kCallsubr = Op(10),
                  kReturn = Op(11);

// A decoder holding plain (unencrypted) Type 1 charstrings by name.
std::unique_ptr<TPDFType1Decoder>
PlainType1(const std::vector<std::pair<std::string, std::string>> &glyphs,
           const std::vector<std::string> &subrs = {}) {
  // LenIV -1 makes the decoder take the charstrings unencrypted. Names and charstrings are pushed
  // side by side, so CharStringNames[i] names CharStrings[i] and "GID:i" reaches the i-th glyph.
  // Subroutine i gets number i.
  auto holder = std::make_unique<TPDFType1Decoder>();
  TPDFType1Decoder &d = *holder;
  d.LenIV = -1;
  for (const auto &[name, bytes] : glyphs) {
    d.CharStringNames.push_back(name);
    d.CharStrings.push_back(bytes);
  }
  for (size_t i = 0; i < subrs.size(); ++i) {
    d.Subrs.push_back(subrs[i]);
    d.SubrNumbers.push_back(static_cast<int32_t>(i));
  }
  return holder;
}

// The result of GetGlyphCommands is ignored; the list returned is GlyphCommands as that call
// leaves it for key.
Lines Translate(TPDFType1Decoder &d, const std::string &key) {
  d.GetGlyphCommands(key);
  return d.GlyphCommands;
}

// A complete Type 1 program in the plain form, with its procedures under
// the given names, charstrings encrypted with lenIV (or stored plain with -1).
struct TFontSpec {
  // rd, nd and np are the names the Private dictionary gives its read, def and put procedures, and
  // every Subrs and CharStrings entry is written with them.
  std::string rd = "RD", nd = "ND", np = "NP";
  bool defineProcs = true;
  // The program states /lenIV only when it differs from 4.
  int lenIV = 4;
  bool hex = false;
  std::string encoding = "/Encoding StandardEncoding def\n";
  std::string matrix = "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n";
  // A second Subrs array after the first, as hybrid fonts carry for their
  // other resolution: the first one is the font's.
  bool secondSubrs = false;
  // A string holding nested parentheses, which a reader has to balance to find where the string
  // ends.
  std::string fontInfo = "/Notice (a (nested) note) readonly def\n";
};

// Charstrings are encrypted with key 4330 after lenIV filler bytes, which decryption drops; with
// lenIV below zero the bytes stay plain.
std::string CharString(const TFontSpec &s, const std::string &plain) {
  if (s.lenIV < 0)
    return plain;
  return Encrypt(4330, std::string(s.lenIV, 'x') + plain);
}

// The clear part ends with "currentfile eexec", and the font ends with 64 zeros and cleartomark
// after the encrypted Private part.
std::string BuildFont(const TFontSpec &s) {
  std::string clear =
      "%!PS-AdobeFont-1.0: Test 001\n12 dict begin\n/FontInfo 2 dict dup "
      "begin\n" +
      s.fontInfo + "end readonly def\n"
      "/FontName /Test def\n" +
      s.encoding + s.matrix + "currentdict end\ncurrentfile eexec\n";
  std::string priv = "dup /Private 8 dict dup begin\n";
  if (s.defineProcs) {
    priv += "/" + s.rd +
            " {string currentfile exch readstring pop} executeonly def\n";
    priv += "/" + s.nd + " {noaccess def} executeonly def\n";
    priv += "/" + s.np + " {noaccess put} executeonly def\n";
  }
  if (s.lenIV != 4)
    priv += "/lenIV " + std::to_string(s.lenIV) + " def\n";
  // Subrs 0 draws rlineto(10,20) and Subrs 1 draws rlineto(30,40). Glyph A sets hsbw(5,600), calls
  // both and closes, so every case of ProcedureNamesEncryptionAndHexForms expects the same five
  // commands.
  const std::string subr0 = CharString(s, N(10) + N(20) + kRlineto + kReturn);
  const std::string subr1 = CharString(s, N(30) + N(40) + kRlineto + kReturn);
  priv += "/Subrs 2 array\n";
  // Each entry reads "dup index length RD bytes NP", where length counts the encrypted bytes after
  // the one space that follows RD.
  priv += "dup 0 " + std::to_string(subr0.size()) + " " + s.rd + " " + subr0 +
          " " + s.np + "\n";
  priv += "dup 1 " + std::to_string(subr1.size()) + " " + s.rd + " " + subr1 +
          " " + s.np + "\n";
  priv += s.nd + "\n";
  // The second array's routines draw rlineto(-70,-80). The tests still expect (10,20) and (30,40),
  // so the decoder must keep the first array.
  if (s.secondSubrs) {
    const std::string other = CharString(s, N(-70) + N(-80) + kRlineto + kReturn);
    priv += "/Subrs 2 array\n";
    for (int i = 0; i < 2; ++i)
      priv += "dup " + std::to_string(i) + " " + std::to_string(other.size()) + " " + s.rd + " " + other + " " + s.np + "\n";
    priv += s.nd + "\n";
  }
  priv += "2 index /CharStrings 2 dict dup begin\n";
  const std::string a =
      CharString(s, N(5) + N(600) + kHsbw + N(0) + kCallsubr + N(1) +
                        kCallsubr + kClosepath + kEndchar);
  const std::string dot = CharString(s, N(0) + N(250) + kHsbw + kEndchar);
  priv += "/.notdef " + std::to_string(dot.size()) + " " + s.rd + " " + dot +
          " " + s.nd + "\n";
  priv += "/A " + std::to_string(a.size()) + " " + s.rd + " " + a + " " + s.nd +
          "\n";
  priv += "end\nend\nreadonly put\nput\ndup /FontName get exch definefont pop\n"
          "mark currentfile closefile\n";
  // Key 55665, with four leading bytes "abcd" that eexec decryption discards.
  std::string enc = Encrypt(55665, "abcd" + priv);
  // Uppercase digits with CRLF after every 32 bytes, unlike the lowercase, LF-only hex that
  // SplitLikePDF writes.
  if (s.hex) {
    std::string h;
    static const char *digits = "0123456789ABCDEF";
    for (size_t i = 0; i < enc.size(); ++i) {
      h += digits[static_cast<uint8_t>(enc[i]) >> 4];
      h += digits[static_cast<uint8_t>(enc[i]) & 15];
      if (i % 32 == 31)
        h += "\r\n";
    }
    enc = h;
  }
  return clear + enc + "\n" + std::string(64, '0') + "\ncleartomark\n";
}

// The steps run as loading, then font info, then charstrings. EXPECT lets a failing step be
// reported while the decoder is still returned.
std::unique_ptr<TPDFType1Decoder> LoadedFont(const TFontSpec &s) {
  auto d = std::make_unique<TPDFType1Decoder>();
  EXPECT_TRUE(d->LoadFromString(BuildFont(s)));
  EXPECT_TRUE(d->ReadFontInfo());
  EXPECT_TRUE(d->ReadCharStrings());
  return d;
}

// A PFB segment header is byte 128, the type (1 clear text, 2 binary), then the length in four
// little-endian bytes, so "part1" is preceded by 80 02 05 00 00 00.
std::string Segment(int type, const std::string &bytes) {
  std::string s = {static_cast<char>(128), static_cast<char>(type)};
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  s += {static_cast<char>(n), static_cast<char>(n >> 8),
        static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
  return s + bytes;
}

} // namespace

// The four leading bytes are dropped whatever their values, including a zero byte.
TEST(Type1Decrypt, EExecDropsFourLeadingBytes) {
  const std::string cipher =
      Encrypt(55665, std::string("\x01\xfe\x7f\x00", 4) + "abc");
  std::string plain;
  TPDFType1Decoder::Decrypt(55665, 4, plain, cipher, TPDFType1Decoder::dmEExec);
  EXPECT_EQ(plain, "abc");
  // In eexec mode the data may still carry the keyword in front.
  TPDFType1Decoder::Decrypt(55665, 4, plain, "currentfile eexec\n" + cipher,
                            TPDFType1Decoder::dmEExec);
  EXPECT_EQ(plain, "abc");
  // Charstring mode drops lenIV bytes, here 2, so "xy" goes.
  TPDFType1Decoder::Decrypt(4330, 2, plain, Encrypt(4330, "xyhello"),
                            TPDFType1Decoder::dmCharString);
  EXPECT_EQ(plain, "hello");
}

// Type 1 segments before the binary ones form ClearText, consecutive binary segments are joined,
// and the clear segment after them becomes TrailerPart. Bytes 80 03 end the file.
TEST(Type1Segments, SegmentedFormKeepsEveryRawSegment) {
  TPDFType1Decoder d;
  ASSERT_TRUE(d.LoadFromString(
      Segment(1, "clear eexec\r") + Segment(2, "part1") + Segment(2, "part2") +
      Segment(1, "0000 cleartomark") + std::string("\x80\x03", 2)));
  EXPECT_EQ(d.ClearText, "clear eexec\r");
  EXPECT_EQ(d.EncryptedPart, "part1part2");
  EXPECT_EQ(d.TrailerPart, "0000 cleartomark");
}

TEST(Type1Segments, DamagedSegmentsGiveFalse) {
  TPDFType1Decoder d;
  EXPECT_FALSE(d.LoadFromString(""));
  // A length far beyond the data: what is there is kept, nothing more.
  std::string huge = Segment(1, "abc");
  // Bytes 2 to 5 hold the little-endian length, so this segment claims 0xffffffff bytes.
  huge[2] = huge[3] = huge[4] = huge[5] = '\xff';
  EXPECT_FALSE(d.LoadFromString(huge));
  EXPECT_EQ(d.ClearText, "abc");
  EXPECT_FALSE(d.LoadFromString(Segment(1, "abc"))); // no end segment
  // Type 7 is not a segment type.
  EXPECT_FALSE(d.LoadFromString(std::string("\x80\x07", 2)));
  EXPECT_FALSE(d.LoadFromString("no font here"));
}

// The arguments are the data, then Length1, Length2 and Length3. Length1 0 fails and leaves both
// parts empty, while 3, 4, 1 split "abcdefgh" into abc, defg and h.
TEST(Type1Segments, LengthsOfAFontFileStream) {
  TPDFType1Decoder d;
  EXPECT_FALSE(d.LoadFontFileData("abcdefgh", 0, 4, 0));
  EXPECT_TRUE(d.ClearText.empty() && d.EncryptedPart.empty());
  EXPECT_TRUE(d.LoadFontFileData("abcdefgh", 3, 4, 1));
  EXPECT_EQ(d.ClearText, "abc");
  EXPECT_EQ(d.EncryptedPart, "defg");
  EXPECT_EQ(d.TrailerPart, "h");
  // Lengths that run past the data: false, the parts cut where it ends.
  EXPECT_FALSE(d.LoadFontFileData("abcdefgh", 3, 100, 512));
  EXPECT_EQ(d.EncryptedPart, "defgh");
  EXPECT_EQ(d.TrailerPart, "");
}

// Length1 is an indirect reference that OnResolveObject turns into 3, Length2 a plain 4, and
// Length3 a name. The empty trailer expected below shows that a non-numeric Length3 yields no
// trailer bytes.
TEST(Type1Segments, LengthsFromTheStreamDictionary) {
  TPDFStructure store;
  TPDFDictionary* dict = store.NewDictionary();
  dict->SetValue("Length1", store.NewIndRef(12, 0));
  dict->SetValue("Length2", store.NewNumeric(4));
  dict->SetValue("Length3", store.NewName("zero"));
  // The stream's own content is empty; the font bytes come as LoadFontFile's second argument.
  TPDFStream* stream = store.NewStreamWith("", dict);
  TPDFNumeric* three = store.NewNumeric(3);
  TPDFType1Decoder d;
  d.OnResolveObject = [&](TPDFObject* ref) -> TPDFObject* {
    // Only object 12 resolves; any other reference gives null.
    return PDFObjectAs<TPDFIndRef>(ref)->TargetNumber == 12 ? three : nullptr;
  };
  EXPECT_TRUE(d.LoadFontFile(stream, "abcdefgh"));
  EXPECT_EQ(d.ClearText, "abc");
  EXPECT_EQ(d.EncryptedPart, "defg");
  EXPECT_EQ(d.TrailerPart, "");
}

// Every case must yield the same lenIV, glyph names, subroutine numbers and commands for A, so
// each variation changes only how the program is written.
TEST(Type1Program, ProcedureNamesEncryptionAndHexForms) {
  struct Case {
    const char *what;
    TFontSpec spec;
  };
  std::vector<Case> cases;
  cases.push_back({"RD ND NP", {}});
  {
    TFontSpec s;
    s.rd = "-|";
    s.nd = "|-";
    s.np = "|";
    cases.push_back({"-| |- |", s});
  }
  {
    TFontSpec s;
    s.defineProcs = false;
    cases.push_back({"RD without definitions", s});
  }
  {
    TFontSpec s;
    s.lenIV = 2;
    cases.push_back({"lenIV 2", s});
  }
  {
    TFontSpec s;
    s.lenIV = -1;
    cases.push_back({"lenIV -1: no charstring encryption", s});
  }
  {
    TFontSpec s;
    s.hex = true;
    cases.push_back({"hexadecimal eexec", s});
  }
  {
    TFontSpec s;
    s.secondSubrs = true;
    cases.push_back({"a second Subrs array", s});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto dHolder = LoadedFont(c.spec);
    auto &d = *dHolder;
    EXPECT_EQ(d.LenIV, c.spec.lenIV);
    EXPECT_EQ(d.CharStringNames, (Lines{".notdef", "A"}));
    EXPECT_EQ(d.SubrNumbers, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Translate(d, "A"),
              (Lines{"hsbw(5,600)", "rlineto(10,20)", "rlineto(30,40)",
                     "closepath", "endchar"}));
  }
}

// In the default font, StandardEncoding puts A at 65 and quoteright at 39, and the 0.001 matrix
// gives GlyphScale 1.
TEST(Type1Program, ClearTextEncodingAndMatrix) {
  auto standardHolder = LoadedFont({});
  auto &standard = *standardHolder;
  EXPECT_EQ(standard.Encoding[65], "A");
  EXPECT_EQ(standard.Encoding[39], "quoteright");
  EXPECT_EQ(standard.GlyphScale, 1.0);

  TFontSpec s;
  s.encoding = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
               "dup 65 /B put\ndup 66 /A put\nreadonly def\n";
  // A scale of 0.0005, half the default 0.001, gives GlyphScale 0.5.
  s.matrix = "/FontMatrix [0.0005 0 0 0.0005 0 0] readonly def\n";
  auto customHolder = LoadedFont(s);
  auto &custom = *customHolder;
  EXPECT_EQ(custom.Encoding[65], "B");
  EXPECT_EQ(custom.Encoding[66], "A");
  EXPECT_EQ(custom.Encoding[67], "C"); // the standard encoding below the array
  EXPECT_EQ(custom.GlyphScale, 0.5);
  std::array<std::string, 256> names;
  custom.GetEncoding(names);
  EXPECT_EQ(names[65], "B");

  // A matrix with the entries moved off the diagonal but the same 0.001 size still gives 1, so the
  // scale does not come from the first entry alone.
  s.matrix = "/FontMatrix [0 0.001 0.001 0 0 0] readonly def\n";
  EXPECT_EQ(LoadedFont(s)->GlyphScale, 1.0);

  // A dictionary inside FontInfo does not end the clear text: the matrix
  // after it still counts.
  s.fontInfo = "/Notice (n) readonly def\n/Extra << /A 1 /B [1 2] /C << >> >> def\n";
  s.matrix = "/FontMatrix [0.0005 0 0 0.0005 0 0] readonly def\n";
  EXPECT_EQ(LoadedFont(s)->GlyphScale, 0.5);

  // An unloaded decoder fails both reads but already answers with StandardEncoding.
  TPDFType1Decoder none;
  EXPECT_FALSE(none.ReadFontInfo());
  EXPECT_FALSE(none.ReadCharStrings());
  EXPECT_EQ(none.Encoding[65], "A");
}

// "GID:n" picks the n-th charstring. A key without that form, or an index past the last glyph (10
// of 10), yields empty data. An unknown key fails translation once; the second call returns true
// with the empty list it cached.
TEST(Type1Program, GlyphKeys) {
  std::vector<std::pair<std::string, std::string>> glyphs;
  for (int i = 0; i < 10; ++i)
    glyphs.push_back({"g" + std::to_string(i), N(i) + N(0) + kHsbw + kEndchar});
  auto dHolder = PlainType1(glyphs);
  auto &d = *dHolder;
  std::string data;
  d.GetCharString("GID:7", data);
  EXPECT_EQ(data, glyphs[7].second);
  d.GetCharString("G7", data);
  EXPECT_EQ(data, "");
  d.GetCharString("GID:10", data);
  EXPECT_EQ(data, "");
  EXPECT_FALSE(d.GetGlyphCommands("U+0041"));
  EXPECT_TRUE(d.GetGlyphCommands("U+0041")); // cached, still empty
  EXPECT_TRUE(d.GlyphCommands.empty());
}

TEST(Type1Translation, OperatorCases) {
  struct Case {
    const char *what;
    std::string bytes;
    Lines expected;
  };
  // This is the Type 1 flex protocol. Othersubr 1 starts it, and each rmoveto followed by
  // othersubr 2 adds a point: the reference point, then six curve points. The call with 50, 35, 0,
  // 3 and othersubr 0 ends it, and the two pops give setcurrentpoint its 35, 0. The translation
  // gathers the seven rmoveto deltas into one flex line.
  const std::string flex =
      N(0) + N(1) + Esc(16) +                          // start flex
      N(5) + N(0) + kRmoveto + N(0) + N(2) + Esc(16) + // reference point
      N(5) + N(2) + kRmoveto + N(0) + N(2) + Esc(16) + N(5) + N(2) + kRmoveto +
      N(0) + N(2) + Esc(16) + N(5) + N(0) + kRmoveto + N(0) + N(2) + Esc(16) +
      N(5) + N(-2) + kRmoveto + N(0) + N(2) + Esc(16) + N(5) + N(-2) +
      kRmoveto + N(0) + N(2) + Esc(16) + N(5) + N(0) + kRmoveto + N(0) + N(2) +
      Esc(16) + // six curve points
      N(50) + N(35) + N(0) + N(3) + N(0) + Esc(16) + Esc(17) + Esc(17) +
      Esc(33);
  // For hsbw, 0xef and 0xbd are 239 - 139 = 100 and 189 - 139 = 50. Byte 28 yields no command in
  // Type 1, and the missing rlineto operand prints empty. Results no operator uses stay as lines,
  // and 5 / 0 shows as 0. The hint case runs othersubr 3 on 1, pops 3 and calls subroutine 3,
  // leaving 9 as a line. vhcurveto 1 2 3 4 becomes rrcurveto(0,1,2,3,4,0), and hvcurveto 5 6 7 8
  // becomes rrcurveto(5,0,6,7,0,8).
  const std::vector<Case> cases = {
      {"hsbw and endchar",
       std::string("\xef\xbd\x0d\x0e"),
       {"hsbw(100,50)", "endchar"}},
      {"unknown byte, missing operand",
       std::string("\x1c\x8b\x05"),
       {"rlineto(,0)"}},
      {"div", N(1) + N(3) + Esc(12) + N(5) + N(0) + Esc(12), {"0.333333", "0"}},
      {"flex",
       N(0) + N(0) + kHsbw + flex,
       {"hsbw(0,0)", "flex(5,0,5,2,5,2,5,0,5,-2,5,-2,5,0)",
        "setcurrentpoint(35,0)"}},
      {"short of operands after a drawn command",
       N(0) + N(0) + kHsbw + kEndchar + N(7) + kRlineto,
       {"hsbw(0,0)", "endchar", "rlineto(,7)"}},
      {"hint replacement",
       N(9) + N(1) + N(3) + Esc(16) + Esc(17) + kCallsubr,
       {"9", "rlineto(3,3)"}},
      {"curves",
       N(1) + N(2) + N(3) + N(4) + Op(30) + N(5) + N(6) + N(7) + N(8) + Op(31),
       {"rrcurveto(0,1,2,3,4,0) vh", "rrcurveto(5,0,6,7,0,8) hv"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Subroutines 0 to 2 are empty, and 3 draws rlineto(3,3) for the hint replacement case.
    auto dHolder = PlainType1({{"g", c.bytes}},
                              {"", "", "", N(3) + N(3) + kRlineto + kReturn});
    auto &d = *dHolder;
    EXPECT_TRUE(d.GetGlyphCommands("g"));
    EXPECT_EQ(d.GlyphCommands, c.expected);
  }
}

// The number reader both charstring translations share: the forms they have
// in common, and the two where they part.
TEST(CharStringNumbers, TheFormsOfBothFormats) {
  using charstring::TCharStringFormat;
  using charstring::TOperandRead;
  constexpr TCharStringFormat t1 = TCharStringFormat::Type1, t2 = TCharStringFormat::Type2;
  struct Case {
    const char *what;
    std::string bytes;
    TCharStringFormat format;
    TOperandRead read;
    std::string text;
    size_t end;  // where the reader leaves i
  };
  // 0xf7 0x00 is (247 - 247) * 256 + 0 + 108 = 108, and 0xfe 0xff is -(3 * 256 + 255) - 108 =
  // -1131. 0xffffff9c is the 32-bit -100 in Type 1, while 0xffff8000 in Type 2 is 16.16 fixed:
  // -32768 / 65536 = -0.5. A form cut short returns Cut with i just past its first byte, and an
  // operator leaves i at 0.
  const std::vector<Case> cases = {
      {"one byte", "\x8b", t1, TOperandRead::Number, "0", 1},
      {"two bytes, positive", std::string("\xf7\x00", 2), t2, TOperandRead::Number, "108", 2},
      {"two bytes, negative", "\xfe\xff", t1, TOperandRead::Number, "-1131", 2},
      {"two bytes, the second missing", "\xfb", t2, TOperandRead::Cut, "", 1},
      {"255 and a 32-bit integer in Type 1", "\xff\xff\xff\xff\x9c", t1, TOperandRead::Number, "-100", 5},
      {"255 and a 16.16 fixed number in Type 2", std::string("\xff\xff\xff\x80\x00", 5), t2,
       TOperandRead::Number, "-0.5", 5},
      {"255 with three bytes", std::string("\xff\x00\x00\x01", 4), t1, TOperandRead::Cut, "", 1},
      {"255 with three bytes in Type 2", std::string("\xff\x00\x00\x01", 4), t2, TOperandRead::Cut, "", 1},
      {"28 and a 16-bit integer in Type 2", std::string("\x1c\x80\x00", 3), t2, TOperandRead::Number, "-32768", 3},
      {"28 with one byte in Type 2", "\x1c\x01", t2, TOperandRead::Cut, "", 1},
      {"28 is an operator in Type 1", "\x1c\x01\x02", t1, TOperandRead::Operator, "", 0},
      {"an operator", "\x15", t2, TOperandRead::Operator, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    size_t i = 0;
    std::string text;
    EXPECT_EQ(charstring::ReadOperand(c.bytes, i, c.format, text), c.read);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(i, c.end);
  }
}

TEST(Type1Translation, SeacComposesStandardEncodingGlyphs) {
  const std::string a = N(20) + N(600) + kHsbw + N(0) + N(0) + kRmoveto +
                        N(100) + N(0) + kRlineto + kEndchar;
  const std::string acute =
      N(30) + N(300) + kHsbw + N(0) + N(10) + kRmoveto + kEndchar;
  // Esc(6) is seac with asb 30, adx 200, ady 100, base code 65 and accent code 194, which
  // StandardEncoding maps to A and acute. The translation lists the base's commands, then the seac
  // line, then the accent's.
  auto dHolder =
      PlainType1({{"A", a},
                  {"acute", acute},
                  {"Aacute", N(30) + N(200) + N(100) + N(65) + N(194) + Esc(6)},
                  {"bad", N(30) + N(200) + N(100) + N(128) + N(194) + Esc(6)}});
  auto &d = *dHolder;
  EXPECT_EQ(
      Translate(d, "Aacute"),
      (Lines{"hsbw(20,600)", "rmoveto(0,0)", "rlineto(100,0)", "endchar",
             "seac(30,200,100)", "hsbw(30,300)", "rmoveto(0,10)", "endchar"}));
  // Code 128 has no StandardEncoding name, so "bad" translates to nothing.
  EXPECT_EQ(Translate(d, "bad"), Lines{});

  // The accent is placed at the base's sidebearing point plus (adx, ady).
  TPDFRecordingCanvas canvas;
  double x = 0, y = 0;
  EXPECT_EQ(d.DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(), "Aacute", false),
            1);
  const Lines &drawn = canvas.Lines();
  // x is the base's sidebearing 20 plus adx 200 plus the accent's rmoveto 0, giving 220; y is 0
  // plus ady 100 plus 10, giving 110.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(),
                      TPDFRecordingCanvas::Line("MoveTo", {220, 110})),
            drawn.end());
}

TEST(Type1Translation, RecursionIsBounded) {
  // Subroutine 0 calls itself once, subroutine 1 twice: the first stops at
  // 19 levels, the second within the operation budget.
  auto dHolder =
      PlainType1({{"once", N(0) + kCallsubr}, {"twice", N(1) + kCallsubr}},
                 {N(1) + N(1) + kRlineto + N(0) + kCallsubr,
                  N(1) + kCallsubr + N(1) + kCallsubr});
  auto &d = *dHolder;
  EXPECT_TRUE(d.GetGlyphCommands("once"));
  EXPECT_EQ(d.GlyphCommands.size(), 18u); // levels 2 to 19
  EXPECT_TRUE(d.GetGlyphCommands("twice"));
  EXPECT_LT(d.GlyphCommands.size(), size_t(TPDFType1Decoder::kMaxGlyphOperations));
  // Translating again gives the same list from the cache.
  const Lines first = Translate(d, "once");
  // Emptying glyph 0's charstring after the first translation shows the second result comes from
  // the cache.
  d.CharStrings.Set(0, "");
  EXPECT_EQ(Translate(d, "once"), first);
}

// hsbw(50,500) puts the first point at x 50, so rmoveto(0,0) gives MoveTo(50,0), and the lines
// reach (150,0) and (150,100). The recorded list also opens with a ClosePath and ends with two.
TEST(GlyphDrawing, CommandListIntoShapes) {
  const std::string square = N(50) + N(500) + kHsbw + N(0) + N(0) + kRmoveto +
                             N(100) + N(0) + kRlineto + N(0) + N(100) +
                             kRlineto + kClosepath + kEndchar;
  // Op 8 is rrcurveto: the deltas (10,0), (10,10) and (0,10) from the origin give
  // CurveTo(10,0,20,10,20,20). The charstring has no endchar.
  const std::string curve =
      N(0) + N(0) + kHsbw + N(10) + N(0) + N(10) + N(10) + N(0) + N(10) + Op(8);
  auto dHolder = PlainType1({{"square", square}, {"curve", curve}});
  auto &d = *dHolder;
  TPDFRecordingCanvas c;
  double x = 0, y = 0;
  EXPECT_EQ(d.DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "square", false), 1);
  using R = TPDFRecordingCanvas;
  EXPECT_EQ(c.Lines(),
            (Lines{R::Line("ClosePath"), R::Line("MoveTo", {50, 0}),
                   R::Line("LineTo", {150, 0}), R::Line("LineTo", {150, 100}),
                   R::Line("ClosePath"), R::Line("ClosePath")}));
  // Cached: shifted by X in glyph units, then scaled.
  c.Clear();
  d.CharStrings.Set(0, "");
  d.GlyphScale = 0.5;
  x = 20;
  EXPECT_EQ(d.DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "square", false), 1);
  // (150 + 20) * 0.5 = 85.
  EXPECT_EQ(c.Lines()[2], R::Line("LineTo", {85, 0}));
  // DrawGlyph reads x but does not advance it.
  EXPECT_EQ(x, 20);
  // No endchar: 0 on the first drawing, 1 later.
  c.Clear();
  d.GlyphScale = 1;
  x = 0;
  EXPECT_EQ(d.DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "curve", false), 0);
  EXPECT_EQ(c.Lines(), (Lines{R::Line("CurveTo", {10, 0, 20, 10, 20, 20}),
                              R::Line("LineTo", {20, 20})}));
  EXPECT_EQ(d.DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "curve", false), 1);
  // For a missing key, a null canvas returns 0, and the next call, with a canvas, returns 1.
  EXPECT_EQ(
      d.DrawGlyph(x, y, nullptr, TPDFMatrix::Identity(), "missing", false), 0);
  EXPECT_EQ(d.DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "missing", false), 1);
}

TEST(GlyphDrawing, Type1FlexIsDrawnAsTwoCurves) {
  // The glyph starts empty and is replaced below through CharStrings.Set.
  auto dHolder = PlainType1({{"g", ""}});
  auto &d = *dHolder;
  // A flex line reaches the drawer through the translation of the
  // othersubr protocol, tested above; here the drawing of its points.
  const std::string flex =
      N(0) + N(1) + Esc(16) + N(5) + N(0) + kRmoveto + N(0) + N(2) + Esc(16) +
      N(5) + N(2) + kRmoveto + N(0) + N(2) + Esc(16) + N(5) + N(2) + kRmoveto +
      N(0) + N(2) + Esc(16) + N(5) + N(0) + kRmoveto + N(0) + N(2) + Esc(16) +
      N(5) + N(-2) + kRmoveto + N(0) + N(2) + Esc(16) + N(5) + N(-2) +
      kRmoveto + N(0) + N(2) + Esc(16) + N(5) + N(0) + kRmoveto + N(0) + N(2) +
      Esc(16) + N(50) + N(35) + N(0) + N(3) + N(0) + Esc(16) + Esc(17) +
      Esc(17) + Esc(33);
  // The glyph starts at (0,0). The first flex delta (5,0) only reaches the reference point, and
  // the next six accumulate to (10,2), (15,4), (20,4), then (25,2), (30,0), (35,0): the two curves
  // expected below.
  d.CharStrings.Set(0, N(0) + N(0) + kHsbw + N(0) + N(0) + kRmoveto + flex + kEndchar);
  TPDFRecordingCanvas c;
  double x = 0, y = 0;
  d.DrawGlyph(x, y, &c, TPDFMatrix::Identity(), "g", false);
  using R = TPDFRecordingCanvas;
  EXPECT_EQ(c.Lines(), (Lines{R::Line("ClosePath"), R::Line("MoveTo", {0, 0}),
                              R::Line("CurveTo", {10, 2, 15, 4, 20, 4}),
                              R::Line("CurveTo", {25, 2, 30, 0, 35, 0}),
                              R::Line("ClosePath")}));
}
