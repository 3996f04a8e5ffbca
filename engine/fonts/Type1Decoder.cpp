// SPDX-License-Identifier: Apache-2.0
// Type 1 side of the charstring decoder: file segments, eexec decryption,
// the clear-text dictionary, Subrs and CharStrings, glyph lookup.
#include "fonts/Type1Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CharacterClasses.h"
#include "core/Objects.h"
#include "core/Utilities.h"
#include "platform/Stream.h"

using namespace std::string_view_literals;

namespace {

#include "fonts/CffStandardTables.inc"

// Seed for decrypting the encrypted part of the program: ReadCharStrings hands it to Decrypt
// together with a skip of 4 bytes.
constexpr uint16_t kEExecKey = 55665;
// Seed for each charstring and Subr. DecryptCharString uses it, and it skips LenIV leading bytes.
constexpr uint16_t kCharStringKey = 4330;

// Gives 0..15 for a hex digit in either case and -1 for any other byte. LooksHex and DecodeHex
// rely on the -1 to spot a byte that is not a digit.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads one token at pos (see Tokenize for the forms); empty at the end of
// the text or at a byte that starts no token.
std::string NextToken(const std::string& text, size_t& pos, const std::string& rd,
                      const std::string& nd, const std::string& np) {
  const size_t n = text.size();
  // Passes over whitespace and % comments until a token byte is reached. A comment's CR, LF or
  // CRLF is consumed so that the next round starts on the following line.
  for (;;) {
    while (pos < n && IsPDFWhiteSpace(static_cast<unsigned char>(text[pos])))
      ++pos;
    if (pos < n && text[pos] == '%') {
      while (pos < n && text[pos] != '\r' && text[pos] != '\n')
        ++pos;
      if (pos < n && text[pos] == '\r')
        ++pos;
      if (pos < n && text[pos] == '\n')
        ++pos;
      continue;
    }
    break;
  }
  if (pos >= n)
    return {};
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  // Brackets and braces are always one-byte tokens, even when no space follows them.
  if (c == '[' || c == ']' || c == '{' || c == '}')
    return std::string(1, text[pos++]);
  // Dictionary marks (a FontInfo may hold "<< ... >>"): tokens of their
  // own, where a hex string would swallow the first and the lone ">" left
  // would end the text before the entries after it (the FontMatrix).
  if ((c == '<' || c == '>') && pos + 1 < n && text[pos + 1] == text[pos]) {
    pos += 2;
    return text.substr(pos - 2, 2);
  }
  // Learned procedure names match only when whitespace, a delimiter or the end of the text
  // follows. With rd "RD", the text "RDX" is not taken as RD; it falls through to the name branch
  // and becomes "/ps:RDX".
  for (const std::string* name : {&rd, &nd, &np}) {
    if (!name->empty() && (*name)[0] == text[pos] && text.compare(pos, name->size(), *name) == 0) {
      const size_t after = pos + name->size();
      if (after >= n || IsPDFWhiteSpace(static_cast<unsigned char>(text[after])) ||
          IsPDFDelimiter(static_cast<unsigned char>(text[after]))) {
        pos = after;
        return *name;
      }
    }
  }
  // A number is an optional leading sign or dot, then digits with at most one dot. "-12.5.3"
  // yields "-12.5" and leaves ".3" for the next call.
  if (c == '-' || c == '.' || IsPDFDigit(c)) {
    const size_t start = pos++;
    bool dot = c == '.';
    while (pos < n) {
      const unsigned char d = static_cast<unsigned char>(text[pos]);
      if (IsPDFDigit(d)) {
        ++pos;
      } else if (d == '.' && !dot) {
        dot = true;
        ++pos;
      } else {
        break;
      }
    }
    return text.substr(start, pos - start);
  }
  if (c == '(') {
    const size_t start = pos++;
    int nesting = 1;
    while (pos < n) {
      const char d = text[pos];
      if (d == '\\' && pos + 1 < n &&
          (text[pos + 1] == '(' || text[pos + 1] == ')' || text[pos + 1] == '\\')) {
        pos += 2;
        continue;
      }
      ++pos;
      if (d == '(') {
        ++nesting;
      } else if (d == ')' && --nesting == 0) {
        return text.substr(start, pos - start);
      }
    }
    return {};
  }
  // Returns the hex text without its angle brackets. A missing '>' takes everything to the end. A
  // '<' within the last two bytes is no token.
  if (c == '<' && pos + 2 < n) {
    const size_t start = pos + 1;
    size_t close = text.find('>', start);
    if (close == std::string::npos)
      close = n;
    pos = std::min(close + 1, n);
    return text.substr(start, close - start);
  }
  // Literal names keep their slash, e.g. "/FontMatrix", so they can be compared with the keys
  // below as written.
  if (c == '/') {
    const size_t start = pos++;
    while (pos < n && !IsPDFWhiteSpace(static_cast<unsigned char>(text[pos])) &&
           !IsPDFDelimiter(static_cast<unsigned char>(text[pos])))
      ++pos;
    return text.substr(start, pos - start);
  }
  // Executable names get the "/ps:" prefix, e.g. "dup" becomes "/ps:dup". This keeps them apart
  // from literal names.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    const size_t start = pos;
    while (pos < n && !IsPDFWhiteSpace(static_cast<unsigned char>(text[pos])) &&
           !IsPDFDelimiter(static_cast<unsigned char>(text[pos])))
      ++pos;
    return "/ps:" + text.substr(start, pos - start);
  }
  // Any other byte, such as '|' or a control byte, yields empty, and Tokenize stops there.
  return {};
}

// Matches both usual spellings of the read-string procedure, in plain, literal and executable
// form, or the name learned from the Private dictionary.
bool IsReadStringToken(const std::string& t, const std::string& learned) {
  return t == "-|"sv || t == "/-|"sv || t == "RD"sv || t == "/RD"sv || t == "/ps:RD"sv ||
         t == learned;
}
bool IsDefToken(const std::string& t, const std::string& learned) {
  return t == "|-"sv || t == "/|-"sv || t == "ND"sv || t == "/ND"sv || t == "/ps:ND"sv ||
         t == learned;
}

// Hexadecimal eexec data (PFA files, some PDF producers): the first four
// bytes are hexadecimal digits, which binary data almost never starts with.
bool LooksHex(const std::string& data) {
  // Leading whitespace is skipped before the four bytes are tested.
  size_t i = 0;
  while (i < data.size() && IsPDFWhiteSpace(static_cast<unsigned char>(data[i])))
    ++i;
  // Fewer than four bytes after the whitespace counts as binary.
  if (data.size() - i < 4)
    return false;
  for (size_t k = 0; k < 4; ++k)
    if (HexValue(static_cast<unsigned char>(data[i + k])) < 0)
      return false;
  return true;
}
// Pairs of hex digits become bytes, and whitespace between them is skipped. The first other byte
// ends the data, and a final odd digit is dropped: "4A 6" gives the single byte 0x4A.
std::string DecodeHex(const std::string& data) {
  std::string out;
  out.reserve(data.size() / 2);
  int high = -1;
  for (unsigned char c : data) {
    const int v = HexValue(c);
    if (v < 0) {
      if (IsPDFWhiteSpace(c))
        continue;
      break;
    }
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

}  // namespace

// Built once, on first call, from the SID of each code. Codes with SID 0 get the name of standard
// string 0.
const std::array<std::string, 256>& Type1StandardEncoding() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int i = 0; i < 256; ++i)
      t[i] = kCFFStandardStrings[kStandardEncodingSIDs[i]];
    return t;
  }();
  return table;
}

// Empty for codes outside 0..255 and for codes whose standard-encoding SID is 0.
std::string_view StandardEncodingName(int32_t Code) {
  if (Code < 0 || Code > 255 || kStandardEncodingSIDs[Code] == 0)
    return {};
  return kCFFStandardStrings[kStandardEncodingSIDs[Code]];
}

// Only SIDs 0..390 index the standard strings; any other SID gives empty.
std::string_view CFFStandardString(int32_t SID) {
  if (SID < 0 || SID > 390)
    return {};
  return kCFFStandardStrings[SID];
}

// Charsets 1 and 2 use their tables, and a glyph past a table's end gives SID 0. Any other charset
// value maps glyph i to SID i.
int32_t CFFPredefinedCharsetSID(int32_t Charset, int32_t Glyph) {
  if (Glyph < 0)
    return 0;
  if (Charset == 1)
    return Glyph < static_cast<int32_t>(std::size(kExpertCharsetSIDs)) ? kExpertCharsetSIDs[Glyph]
                                                                       : 0;
  if (Charset == 2)
    return Glyph < static_cast<int32_t>(std::size(kExpertSubsetCharsetSIDs))
               ? kExpertSubsetCharsetSIDs[Glyph]
               : 0;
  return Glyph;  // ISOAdobe: glyph i is SID i
}

int32_t CFFStandardEncodingSID(int32_t Code) {
  return Code < 0 || Code > 255 ? 0 : kStandardEncodingSIDs[Code];
}

// Every code starts as ".notdef" until ReadFontInfo installs an encoding.
TPDFType1Decoder::TPDFType1Decoder() { Encoding.fill(".notdef"); }

TPDFType1Decoder::~TPDFType1Decoder() = default;

void TPDFType1Decoder::ClearGlyphs() {
  CharStringNames.clear();
  CharStrings.clear();
  GlyphsByCID = false;
  GlyphCIDs.clear();
  // SIZE_MAX never equals a real size. This makes FindName and FindCID rebuild their look-up
  // tables on the next lookup.
  FNameIndexCount = SIZE_MAX;
  FCIDOrderCount = SIZE_MAX;
}

// --- file segments ---

TPDFObject* TPDFType1Decoder::ResolveObject(TPDFObject* Object) const {
  // A caller-supplied hook takes over resolution completely when it is set.
  if (OnResolveObject)
    return OnResolveObject(Object);
  if (auto* ref = PDFObjectAs<TPDFIndRef>(Object))
    return ref->Resolve();
  return Object;
}

bool TPDFType1Decoder::LoadFontFile(TPDFStream* Stream, const std::string& Decoded) {
  if (Stream == nullptr || Stream->Dictionary == nullptr)
    return false;
  // Reads a length entry, resolving an indirect reference. Anything non-numeric or non-finite
  // gives 0, and the value is clamped to -1..9e15 so the cast to int64 cannot overflow.
  auto length = [&](std::string_view key) -> int64_t {
    TPDFObject* value = Stream->Dictionary->GetValue(key);
    if (PDFObjectAs<TPDFIndRef>(value) != nullptr)
      value = ResolveObject(value);
    const TPDFNumeric* number = PDFObjectAs<TPDFNumeric>(value);
    if (number == nullptr || !std::isfinite(number->Value))
      return 0;
    return static_cast<int64_t>(std::clamp(number->Value, -1.0, 9.0e15));
  };
  return LoadFontFileData(Decoded, length("Length1"), length("Length2"), length("Length3"));
}

bool TPDFType1Decoder::LoadFontFileData(const std::string& Data, int64_t Length1,
                                        int64_t Length2, int64_t Length3) {
  // Without a clear-text part and an encrypted part there is nothing to read. A negative Length3
  // counts as no trailer.
  if (Length1 <= 0 || Length2 <= 0)
    return false;
  if (Length3 < 0)
    Length3 = 0;
  const uint64_t size = Data.size();
  // Cuts a segment, clamped to the data. A start past the end yields an empty part.
  auto cut = [&](uint64_t start, uint64_t len) {
    if (start >= size)
      return std::string();
    return Data.substr(start, std::min<uint64_t>(len, size - start));
  };
  const uint64_t l1 = static_cast<uint64_t>(Length1), l2 = static_cast<uint64_t>(Length2),
                 l3 = static_cast<uint64_t>(Length3);
  ClearText = cut(0, l1);
  EncryptedPart = cut(l1, l2);
  TrailerPart = cut(l1 + l2, l3);
  // The three parts are stored even when the data is short, but the call returns true only when
  // each part has its full declared length.
  return ClearText.size() == l1 && EncryptedPart.size() == l2 && TrailerPart.size() == l3;
}

bool TPDFType1Decoder::LoadFromString(const std::string& Data) {
  if (Data.empty())
    return false;
  // A first byte of 128 marks the segmented (PFB) form.
  if (static_cast<unsigned char>(Data[0]) == 128) {
    TMemoryStream stream(Data);
    return LoadFromPFBStream(stream);
  }
  // The plain form: clear text up to "eexec" and its line end, the
  // encrypted part, then zeros and cleartomark.
  const size_t key = Data.find("eexec");
  if (key == std::string::npos)
    return false;
  // The encrypted part begins after "eexec", any spaces or tabs after it, and one CR, LF or CRLF.
  size_t start = key + 5;
  while (start < Data.size() && (Data[start] == ' ' || Data[start] == '\t'))
    ++start;
  if (start < Data.size() && Data[start] == '\r')
    ++start;
  if (start < Data.size() && Data[start] == '\n')
    ++start;
  size_t end = Data.size();
  // The last "cleartomark" is used. The zeros and whitespace before it are moved to TrailerPart;
  // without it, all data after the clear text is encrypted.
  const size_t mark = Data.rfind("cleartomark");
  if (mark != std::string::npos && mark > start) {
    end = mark;
    while (end > start && (Data[end - 1] == '0' || IsPDFWhiteSpace(static_cast<unsigned char>(Data[end - 1]))))
      --end;
  }
  ClearText = Data.substr(0, start);
  EncryptedPart = Data.substr(start, end - start);
  TrailerPart = Data.substr(end);
  return true;
}

bool TPDFType1Decoder::LoadFromPFBStream(TStream& Stream) {
  bool ok = true;
  int segment = 0;
  int lastType = 0;
  ClearText.clear();
  EncryptedPart.clear();
  TrailerPart.clear();
  for (;;) {
    unsigned char head[2];
    // Each segment opens with byte 128 and a type: 1 is text, 2 is binary, 3 ends the file. Any
    // other type fails the load.
    if (Stream.Read(head, 1) != 1 || head[0] != 128) {
      ok = false;
      break;
    }
    if (Stream.Read(head + 1, 1) != 1) {
      ok = false;
      break;
    }
    const int type = head[1];
    if (type == 3)
      break;
    if (type == 1 || type == 2) {
      unsigned char len[4];
      if (Stream.Read(len, 4) != 4) {
        ok = false;
        break;
      }
      // The length is little-endian. The bytes 10 27 00 00 give 0x2710, which is 10000.
      const uint32_t length = len[0] | (len[1] << 8) | (len[2] << 16) | (uint32_t(len[3]) << 24);
      // The declared length is checked against what the stream holds before
      // anything is kept; ReadString never allocates from it.
      const int64_t left = Stream.Size() - Stream.Position();
      // A length longer than the stream marks failure, but the bytes that remain are still read
      // and stored before the loop stops at the check further down.
      if (left < 0 || static_cast<int64_t>(length) > left)
        ok = false;
      std::string bytes;
      Stream.ReadString(bytes, std::min<int64_t>(length, std::max<int64_t>(left, 0)));
      // A program whose encrypted part is split over several raw segments
      // keeps all of them.
      if (type == 2 && lastType == 2 && segment >= 2)
        EncryptedPart += bytes;
      else {
        // Only segments that start a new part are counted: first clear text, then encrypted, then
        // trailer. A fourth distinct segment is read and dropped.
        ++segment;
        if (segment == 1)
          ClearText = std::move(bytes);
        else if (segment == 2)
          EncryptedPart = std::move(bytes);
        else if (segment == 3)
          TrailerPart = std::move(bytes);
      }
      lastType = type;
      if (!ok)
        break;
    } else {
      ok = false;
      break;
    }
  }
  return ok;
}

// --- decryption ---

void TPDFType1Decoder::Decrypt(uint16_t Key, uint16_t Skip, std::string& Plain,
                               std::string_view Data, TDecryptMode Mode) {
  // Plain ends up empty when the data has nothing after the start point.
  Plain.clear();
  size_t start = 0;
  if (Mode == dmEExec) {
    // In eexec mode the data starts 6 bytes after a found "eexec", which is the word plus one
    // line-end byte. Otherwise it starts at byte 0.
    const size_t at = Data.find("eexec");
    if (at != std::string::npos)
      start = at + 6;
  }
  if (start >= Data.size())
    return;
  const size_t count = Data.size() - start;
  // Every byte is run through the key, but the first Skip outputs are discarded. So the result is
  // count - Skip bytes, or empty when there are no more than Skip.
  Plain.resize(count > Skip ? count - Skip : 0);
  char* out = Plain.data();
  uint16_t r = Key;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t c = static_cast<uint8_t>(Data[start + i]);
    const uint8_t p = c ^ static_cast<uint8_t>(r >> 8);
    // The key advances on the cipher byte, not the plain byte, and wraps modulo 65536 through the
    // 16-bit cast.
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    if (i >= Skip)
      *out++ = static_cast<char>(p);
  }
}

void TPDFType1Decoder::DecryptCharString(std::string_view data, std::string& plain) const {
  // lenIV -1 marks charstrings stored without encryption.
  if (LenIV < 0) {
    plain.assign(data);
    return;
  }
  Decrypt(kCharStringKey, static_cast<uint16_t>(LenIV), plain, data, dmCharString);
}

// --- tokens ---

void TPDFType1Decoder::Tokenize(const std::string& Text, std::vector<std::string>& Tokens) {
  Tokens.clear();
  // Default procedure names until the Private dictionary teaches others. They are stored back into
  // the members at the end.
  std::string rd = "RD", nd = "ND", np = "NP";
  bool inPrivate = false, inSubrs = false, inCharStrings = false, inProc = false;
  int32_t expected = 0;
  // Hybrid fonts carry a second Subrs array (for another resolution) after
  // the first: its entries are read past but the first array is the font's.
  int32_t subrsArrays = 0, readInArray = 0;
  int32_t subrNumber = 0;
  bool subrNumberValid = false;
  std::string lastName, prev;
  size_t pos = 0;
  const size_t n = Text.size();
  // Copies the length bytes after a read-string token; false when the data
  // ends before them (damaged input stops the scan).
  auto takeBytes = [&](const std::string& lengthText, std::string& out) {
    const int32_t len = std::max(0, TextToIntDef(lengthText, 0));
    size_t from = pos + 1;
    // A length that runs past the text stops the scan: pos jumps to the end.
    if (from > n || static_cast<size_t>(len) > n - from) {
      pos = n;
      return false;
    }
    out = Text.substr(from, len);
    pos = from + len;
    return true;
  };
  for (;;) {
    std::string t = NextToken(Text, pos, rd, nd, np);
    if (t.empty())
      break;
    if (t == "/Private"sv) {
      inPrivate = true;
    } else if (t == "/Subrs"sv) {
      inSubrs = true;
      inCharStrings = false;
      ++subrsArrays;
      readInArray = 0;
      Tokens.push_back(t);
      std::string count = NextToken(Text, pos, rd, nd, np);
      expected = std::max(0, TextToIntDef(count, 0));
      if (count.empty())
        break;
      prev = count;
      Tokens.push_back(count);
      continue;
    } else if (t == "/CharStrings"sv) {
      inCharStrings = true;
      inSubrs = false;
    }
    // Inside Private, the last literal name before a procedure body that calls readstring, def or
    // put becomes that procedure's name. "/-| {string currentfile exch readstring pop} executeonly
    // def" sets rd to "-|". Learning stops at put.
    if (inPrivate) {
      if (t[0] == '/' && t.compare(0, 4, "/ps:") != 0)
        lastName = t.substr(1);
      if (t == "{"sv)
        inProc = true;
      else if (t == "}"sv)
        inProc = false;
      if (inProc) {
        if (t == "/ps:readstring"sv) {
          rd = lastName;
        } else if (t == "/ps:def"sv) {
          nd = lastName;
        } else if (t == "/ps:put"sv) {
          np = lastName;
          inPrivate = false;
        }
      }
    }
    if (inSubrs) {
      if (t == "/ps:dup"sv) {
        std::string num = NextToken(Text, pos, rd, nd, np);
        subrNumber = TextToIntDef(num, 0);
        // Parsing with two different defaults shows whether the text was a number at all. A failed
        // parse returns 0 and -1, which differ, so the number is marked invalid.
        subrNumberValid = TextToIntDef(num, -1) == subrNumber;
        prev = num;
        continue;
      }
      if (IsReadStringToken(t, rd)) {
        std::string bytes;
        if (!takeBytes(prev, bytes))
          break;
        // Entries of only the first Subrs array are kept, under their declared number or else
        // their position. Subr bytes never enter Tokens.
        if (subrsArrays == 1) {
          SubrNumbers.push_back(subrNumberValid ? subrNumber : static_cast<int32_t>(Subrs.size()));
          Subrs.push_back(std::move(bytes));
        }
        subrNumberValid = false;
        prev = t;
        if (expected > 0 && ++readInArray >= expected)
          inSubrs = false;
        continue;
      }
      if (IsDefToken(t, nd))
        inSubrs = false;
    }
    if (inCharStrings) {
      // For "/A 5 RD bytes ND" the tokens become "/A", "5", "RD" and the raw bytes. This is the
      // layout ReadCharStrings reads back.
      if (IsReadStringToken(t, rd)) {
        Tokens.push_back(t);
        std::string bytes;
        if (!takeBytes(prev, bytes))
          break;
        Tokens.push_back(std::move(bytes));
        prev = t;
        continue;
      }
      if (t == "/ps:end"sv)
        inCharStrings = false;
    }
    Tokens.push_back(t);
    prev = std::move(t);
  }
  ReadStringProcName = rd;
  DefProcName = nd;
  PutProcName = np;
}

// --- clear text ---

bool TPDFType1Decoder::ReadFontInfo() {
  // The encoding is reset to the standard one on each call. Entries the program lists then
  // override it.
  Encoding = Type1StandardEncoding();
  std::vector<std::string> tokens;
  // The clear text must not change the procedure names learned from the
  // private part; only the tokens matter here.
  const std::string rd = ReadStringProcName, nd = DefProcName, np = PutProcName;
  Tokenize(ClearText, tokens);
  ReadStringProcName = rd;
  DefProcName = nd;
  PutProcName = np;
  // The font dictionary starts at "N dict ... begin"; FontDirectory
  // bookkeeping before it is not part of the font.
  bool dict = false;
  size_t i = 0;
  for (; i < tokens.size(); ++i) {
    if (tokens[i] == "/ps:FontDirectory") {
      while (i < tokens.size() && tokens[i] != "/ps:dict")
        ++i;
    }
    // The dictionary body is the tokens after the first "begin" that follows "dict". Without both,
    // the call fails and leaves FontMatrix and HasFontDict unchanged.
    if (i < tokens.size() && tokens[i] == "/ps:dict") {
      for (size_t k = i + 1; k < tokens.size(); ++k) {
        if (tokens[k] == "/ps:begin") {
          dict = true;
          i = k + 1;
          break;
        }
      }
      break;
    }
  }
  if (!dict)
    return false;
  HasFontDict = true;
  FontMatrix.clear();
  // Top-level entries are read from the tokens of the font dictionary;
  // nested dictionaries (FontInfo) and procedures are passed over.
  int depth = 0;
  for (; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    // Depth is updated before the test, so the tokens that open and close a nested dictionary are
    // skipped as well. The font dictionary's own "end" at depth 0 does not go negative.
    if (t == "/ps:begin" || t == "<<")
      ++depth;
    else if ((t == "/ps:end" || t == ">>") && depth > 0)
      --depth;
    if (depth != 0)
      continue;
    // Only the first FontMatrix is read, written as an array or as a procedure. Its entries run
    // until the closing bracket.
    if (t == "/FontMatrix" && FontMatrix.empty() && i + 1 < tokens.size() &&
        (tokens[i + 1] == "[" || tokens[i + 1] == "{")) {
      for (size_t k = i + 2; k < tokens.size() && tokens[k] != "]" && tokens[k] != "}"; ++k)
        FontMatrix.push_back(ParsePDFDecimal(tokens[k]));
    } else if (t == "/Encoding" && i + 2 < tokens.size()) {
      if (tokens[i + 1] == "/ps:StandardEncoding")
        continue;
      // Only the "N array" form is read, as in "/Encoding 256 array"; anything else keeps the
      // standard encoding.
      if (tokens[i + 2] != "/ps:array")
        continue;
      // "256 array 0 1 255 {1 index exch /.notdef put} for dup 65 /A put ...
      // readonly def": codes and names after the first dup fill the codes
      // that they list over the standard encoding.
      size_t k = i + 3;
      while (k < tokens.size() && tokens[k] != "/ps:dup")
        ++k;
      int32_t code = 0;
      for (; k < tokens.size(); ++k) {
        const std::string& e = tokens[k];
        if (e == "/ps:def" || e == "/ps:readonly")
          break;
        if (!e.empty() && (IsPDFDigit(static_cast<unsigned char>(e[0])) || e[0] == '-' || e[0] == '.')) {
          // Numbers are clamped to -1..256 and rounded. A code out of range therefore drops the
          // names that follow it. In "dup 65 /A put", the 65 sets the code and "/A" stores "A" at
          // entry 65.
          code = static_cast<int32_t>(std::nearbyint(std::clamp(ParsePDFDecimal(e), -1.0, 256.0)));
        } else if (e[0] == '/' && e.compare(0, 4, "/ps:") != 0) {
          if (code >= 0 && code <= 255)
            Encoding[code] = e.substr(1);
        }
      }
      i = k;
    }
  }
  if (!FontMatrix.empty()) {
    // A FontMatrix of 0.001 gives a scale of 1.0. A zero or non-finite first entry falls back to
    // 1.0.
    GlyphScale = 1000.0 * FontMatrix[0];
    if (GlyphScale == 0 || !std::isfinite(GlyphScale))
      GlyphScale = 1.0;
  }
  return true;
}

// --- encrypted part ---

bool TPDFType1Decoder::ReadCharStrings() {
  std::string plain;
  // Hex or binary, the data is decrypted with its 4 leading random bytes dropped.
  if (LooksHex(EncryptedPart))
    Decrypt(kEExecKey, 4, plain, DecodeHex(EncryptedPart), dmEExec);
  else
    Decrypt(kEExecKey, 4, plain, EncryptedPart, dmEExec);
  std::vector<std::string> tokens;
  // Tokenize appends Subrs, so earlier entries are cleared first.
  Subrs.clear();
  SubrNumbers.clear();
  Tokenize(plain, tokens);
  // lenIV defaults to 4 when the Private dictionary has none, and only its first value counts.
  LenIV = 4;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i] == "/lenIV") {
      LenIV = TextToIntDef(tokens[i + 1], 4);
      break;
    }
  }
  size_t at = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] == "/CharStrings") {
      at = i;
      break;
    }
  }
  // Returns false without touching the existing glyphs when there is no /CharStrings; at index 0
  // it is not accepted either.
  if (at == 0)
    return false;
  ClearGlyphs();
  // At most the declared count of entries is taken. The name is the token two before the bytes,
  // with its slash removed.
  int32_t count = at + 1 < tokens.size() ? TextToIntDef(tokens[at + 1], 0) : 0;
  for (size_t i = at; i + 3 < tokens.size() && count > 0; ++i) {
    if (IsReadStringToken(tokens[i + 1], ReadStringProcName) && i > 0) {
      const std::string& name = tokens[i - 1];
      CharStringNames.push_back(name.empty() ? std::string() : name.substr(1));
      CharStrings.push_back(tokens[i + 2]);
      --count;
      i += 2;
    }
  }
  return true;
}

// --- charstring lists ---

void TCharStringList::SetIndex(std::shared_ptr<const void> program, std::string_view Offsets,
                               int OffSize, size_t Count, std::string_view Data) {
  // Keeps views into the program, which FProgram keeps alive. Offsets are only decoded when
  // IndexObject asks.
  clear();
  FProgram = std::move(program);
  FIndexOffsets = Offsets;
  FIndexOffSize = OffSize;
  FIndexData = Data;
  FIndexCount = Count;
}

// Reads OffSize bytes, big-endian: with OffSize 2, the bytes 01 2C give 300.
uint32_t TCharStringList::IndexOffset(size_t i) const {
  const auto* p = reinterpret_cast<const uint8_t*>(FIndexOffsets.data()) + i * FIndexOffSize;
  uint32_t v = 0;
  for (int k = 0; k < FIndexOffSize; ++k)
    v = (v << 8) | p[k];
  return v;
}

std::string_view TCharStringList::IndexObject(size_t i) const {
  // Offsets never decrease, so object i starts as far past the first
  // object's start as its offset is past the first offset.
  const uint32_t start = IndexOffset(i), end = IndexOffset(i + 1);
  // With offsets 1, 4, 4, object 0 is 3 bytes from data position 0, and object 1 is empty. A
  // decreasing or too-large offset also yields empty.
  const size_t from = start - IndexOffset(0);
  if (end <= start || from >= FIndexData.size())
    return {};
  return FIndexData.substr(from, std::min<size_t>(end - start, FIndexData.size() - from));
}

void TCharStringList::MakeViews() {
  // FIndexCount is zeroed once the views are made, so a second call does nothing.
  if (FIndexCount == 0)
    return;
  FItems.reserve(FIndexCount);
  for (size_t i = 0; i < FIndexCount; ++i)
    FItems.push_back(IndexObject(i));
  FIndexCount = 0;
}

// --- lookup ---

namespace {

// The number of a glyph key "CID:n" written as the loaders write it (decimal,
// no sign, no leading zero); -1 for any other key.
int32_t CanonicalCIDOfKey(std::string_view key) {
  // Between 1 and 5 digits are allowed, so n is at most 99999 and cannot overflow. "CID:0" gives
  // 0, while "CID:07" and "CID:+7" give -1.
  if (key.size() < 5 || key.size() > 9 || key.compare(0, 4, "CID:") != 0)
    return -1;
  const std::string_view digits = key.substr(4);
  if (digits.size() > 1 && digits[0] == '0')
    return -1;
  int32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

int32_t TPDFType1Decoder::FindCID(int32_t CID) {
  if (CID < 0)
    return -1;
  // With no CID list, a CID is simply a glyph index within the charstrings.
  if (GlyphCIDs.empty())
    return static_cast<size_t>(CID) < CharStrings.size() ? CID : -1;
  // The order is rebuilt whenever the CID count changes. An already sorted list leaves FCIDOrder
  // empty and is searched directly.
  if (FCIDOrderCount != GlyphCIDs.size()) {
    FCIDOrder.clear();
    FCIDOrderCount = GlyphCIDs.size();
    if (!std::is_sorted(GlyphCIDs.begin(), GlyphCIDs.end())) {
      FCIDOrder.resize(GlyphCIDs.size());
      for (size_t g = 0; g < FCIDOrder.size(); ++g)
        FCIDOrder[g] = static_cast<int32_t>(g);
      // The stable sort keeps lower glyph indices first among equal CIDs. With GlyphCIDs {0,5,3}
      // the order becomes {0,2,1}, and CID 3 finds glyph 2.
      std::stable_sort(FCIDOrder.begin(), FCIDOrder.end(),
                       [&](int32_t a, int32_t b) { return GlyphCIDs[a] < GlyphCIDs[b]; });
    }
  }
  // The first glyph of the CID: GlyphCIDs in CID order already, or its
  // glyph indices sorted by CID.
  if (FCIDOrder.empty()) {
    const auto it = std::lower_bound(GlyphCIDs.begin(), GlyphCIDs.end(), CID);
    return it != GlyphCIDs.end() && *it == CID ? static_cast<int32_t>(it - GlyphCIDs.begin()) : -1;
  }
  const auto it = std::lower_bound(FCIDOrder.begin(), FCIDOrder.end(), CID,
                                   [&](int32_t g, int32_t cid) { return GlyphCIDs[g] < cid; });
  return it != FCIDOrder.end() && GlyphCIDs[*it] == CID ? *it : -1;
}

std::string TPDFType1Decoder::GlyphName(size_t Glyph) const {
  // Name-keyed fonts answer from their names. CID-keyed fonts build "CID:n" from GlyphCIDs, or
  // from the index itself when no list exists.
  if (!GlyphsByCID)
    return Glyph < CharStringNames.size() ? CharStringNames[Glyph] : std::string();
  if (Glyph >= CharStrings.size())
    return {};
  return "CID:" + std::to_string(Glyph < GlyphCIDs.size() ? GlyphCIDs[Glyph] : static_cast<int32_t>(Glyph));
}

int32_t TPDFType1Decoder::FindName(const std::string& name) {
  // A CID-keyed font names every glyph "CID:n", the number written plainly.
  if (GlyphsByCID)
    return FindCID(CanonicalCIDOfKey(name));
  // The name table is rebuilt when the count or the storage of CharStringNames changes.
  if (FNameIndexCount != CharStringNames.size() || FNameIndexNames != CharStringNames.data()) {
    FNameIndex.Clear();
    FNameIndex.Reserve(CharStringNames.size());
    for (const std::string& n : CharStringNames)
      FNameIndex.Add(n);
    FNameIndex.Build();
    FNameIndexCount = CharStringNames.size();
    FNameIndexNames = CharStringNames.data();
  }
  return FNameIndex.Find(name);
}

int32_t TPDFType1Decoder::CharStringIndex(const std::string& Key) {
  int32_t i = FindName(Key);
  // "GID:12" first tries "CID:12" and then the plain number 12. The bound check below rejects an
  // index past the charstrings.
  if (i < 0 && Key.compare(0, 4, "GID:") == 0) {
    const std::string rest = Key.substr(4);
    i = FindName("CID:" + rest);
    if (i < 0)
      i = TextToIntDef(rest, -1);
  }
  return i >= 0 && i < static_cast<int32_t>(CharStrings.size()) ? i : -1;
}

void TPDFType1Decoder::GetCharString(const std::string& Key, std::string& Data) {
  // CurrentFD is -1 unless FDSelect covers the glyph. The charstring is copied as stored, not
  // decrypted.
  CurrentFD = -1;
  Data.clear();
  const int32_t i = CharStringIndex(Key);
  if (i < 0)
    return;
  Data.assign(CharStrings[i]);
  if (i < static_cast<int32_t>(FDSelect.size()))
    CurrentFD = FDSelect[i];
}

void TPDFType1Decoder::GetSubr(int32_t Number, std::string& Data) const {
  Data.clear();
  int32_t index = -1;
  // Fast path: Subr n is at position n, as in most programs.
  if (Number >= 0 && Number < static_cast<int32_t>(SubrNumbers.size()) &&
      SubrNumbers[Number] == Number) {
    index = Number;
  } else {
    // Otherwise a map from the declared number to the position is built, and rebuilt when the
    // count changes. emplace keeps the first of any duplicate numbers.
    if (FSubrIndexCount != SubrNumbers.size()) {
      FSubrIndex.clear();
      for (size_t i = 0; i < SubrNumbers.size(); ++i)
        FSubrIndex.emplace(SubrNumbers[i], static_cast<int32_t>(i));
      FSubrIndexCount = SubrNumbers.size();
    }
    auto it = FSubrIndex.find(Number);
    if (it != FSubrIndex.end())
      index = it->second;
  }
  // Subrs are decrypted with lenIV on each call.
  if (index >= 0 && index < static_cast<int32_t>(Subrs.size()))
    DecryptCharString(Subrs[index], Data);
}

TPDFFontRasterizer::TProgramCopy TPDFType1Decoder::CopyProgram() const {
  if (!ProgramFromDocument || CharStrings.size() == 0)
    return {};
  // FontKind 2 copies the held CFF bytes, or nothing when none are held.
  if (FontKind == 2)
    return FFontBytes.empty() ? TProgramCopy{} : TProgramCopy{TProgramKind::CFF, std::string(FFontBytes)};
  // A Type 1 program in its plain form: the clear text, the encrypted part
  // as stored (binary or hexadecimal) and the closing zeros.
  if (ClearText.empty() || EncryptedPart.empty())
    return {};
  return {TProgramKind::Type1, ClearText + EncryptedPart + TrailerPart};
}

bool TPDFType1Decoder::ProgramGlyph(const std::string& Key, int32_t& Index, std::string& Name) {
  // The look-up tables are built on first use.
  auto hold = Sharing.WriteHold();
  // CharStringIndex may build look-up tables, so the write hold is taken first.
  Index = CharStringIndex(Key);
  Name.clear();
  if (Index < 0)
    return false;
  if (FontKind == 1) {
    // FreeType orders a Type 1 program's glyphs its own way: found by name.
    if (static_cast<size_t>(Index) >= CharStringNames.size())
      return false;
    Name = CharStringNames[static_cast<size_t>(Index)];
    // Index -1 tells the caller to find the glyph by Name.
    Index = -1;
    return !Name.empty();
  }
  if (IsCIDKeyed) {
    // FreeType finds a glyph of a CID-keyed program by its CID, cairo's
    // font writer by its index: only a glyph whose CID is its index is
    // the same glyph to both.
    const int32_t cid = GlyphCIDs.empty() ? Index
                      : static_cast<size_t>(Index) < GlyphCIDs.size() ? GlyphCIDs[static_cast<size_t>(Index)]
                                                                       : -1;
    return GlyphsByCID && static_cast<size_t>(Index) < CharStrings.size() && cid == Index;
  }
  return true;
}
