// SPDX-License-Identifier: Apache-2.0
// LZW, ASCII85 and RunLength.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "core/ByteFilters.h"
#include "platform/Stream.h"

namespace {

// A plain LZW encoder (most significant bit first) to make test data.
std::string LzwEncode(const std::string& data, bool earlyChange) {
  std::string out;
  // Bit accumulator, filled most significant bit first; after each put, fewer than 8 bits are
  // still pending, so only the low nbits matter even when older bits shift out of the 32-bit
  // value.
  uint32_t acc = 0;
  int nbits = 0, width = 9;
  // Appends one code of the current width, then writes out every whole byte at the top of the
  // pending bits.
  auto put = [&](int code) {
    acc = (acc << width) | uint32_t(code);
    nbits += width;
    while (nbits >= 8) {
      out.push_back(char((acc >> (nbits - 8)) & 0xFF));
      nbits -= 8;
    }
  };
  std::map<std::string, int> table;
  // Codes 256 (clear) and 257 (end of data) are reserved, so new strings start at 258.
  int next = 258;
  auto reset = [&]() {
    table.clear();
    for (int i = 0; i < 256; ++i) table[std::string(1, char(i))] = i;
    next = 258;
  };
  reset();
  put(256);
  std::string w;
  for (char c : data) {
    std::string wc = w + c;
    if (table.count(wc)) {
      w = wc;
      continue;
    }
    put(table[w]);
    table[wc] = next++;
    // With early change the width grows one code sooner: at width 9, adding entry 511 leaves next
    // at 512, and 513 > 512 widens now, while the other setting waits until next is 513; widths
    // stop at 12 bits.
    if (next + (earlyChange ? 1 : 0) > (1 << width) && width < 12) ++width;
    // Near the 12-bit limit, a clear code is written at the current width and the table starts
    // over at 9 bits.
    if (next == 4094) {
      put(256);
      reset();
      width = 9;
    }
    w = std::string(1, c);
  }
  // Flushes the last pending string, then ends with code 257.
  if (!w.empty()) put(table[w]);
  put(257);
  // The last partial byte is padded on the right with zero bits.
  if (nbits) out.push_back(char((acc << (8 - nbits)) & 0xFF));
  return out;
}

// Runs of one to five copies of a letter from 'a' to 'd' give repetitive text that fills the code
// table quickly; the result can run up to four characters past n.
std::string Text(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += std::string(1 + rng() % 5, char('a' + rng() % 4));
  return s;
}

TEST(LZW, DecodesTheClassicExample) {
  TPDFLZWDecompressor d;
  d.EarlyChangeOn = true;
  std::string out;
  // Nine hand-packed bytes read with early change on must give exactly this text and report
  // success.
  EXPECT_TRUE(d.Decode(std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), out));
  EXPECT_EQ(out, "-----A---B");
}

TEST(LZW, RoundTripsWithBothEarlyChangeSettings) {
  // Long enough to widen to 12 bits and reset the table several times.
  std::string data = Text(300000, 3);
  for (bool early : {true, false}) {
    TPDFLZWDecompressor d;
    d.EarlyChangeOn = early;
    std::string out;
    EXPECT_TRUE(d.Decode(LzwEncode(data, early), out));
    EXPECT_TRUE(out == data) << early;
    // Read with the other setting the widths disagree from code 511 on.
    TPDFLZWDecompressor wrong;
    wrong.EarlyChangeOn = !early;
    std::string garbled;
    // The return value is ignored; only the output has to differ.
    wrong.Decode(LzwEncode(data, early), garbled);
    EXPECT_TRUE(garbled != data);
  }
}

TEST(LZW, MissingEndCodeAndGarbageEndQuietly) {
  std::string enc = LzwEncode("abcabcabcabc", true);
  // Removing two bytes loses the end code and may cut into the last data code, so only a prefix of
  // the input can come back.
  enc.resize(enc.size() - 2);  // drop the end code
  TPDFLZWDecompressor d;
  d.EarlyChangeOn = true;
  std::string out;
  d.Decode(enc, out);
  EXPECT_EQ(out, std::string("abcabcabcabc").substr(0, out.size()));
  // The zero padding bits must not be read as a code for byte 0.
  EXPECT_EQ(out.find('\0'), std::string::npos) << "no bytes made up from padding";

  // Random junk need only decode without crashing or hanging; the result is not checked.
  std::mt19937 rng(9);
  for (int i = 0; i < 200; ++i) {
    std::string junk(rng() % 3000, '\0');
    for (char& c : junk) c = char(rng());
    std::string o;
    TPDFLZWDecompressor g;
    g.Decode(junk, o);
  }
}

TEST(LZW, PredictorAfterLzw) {
  TPDFLZWParms p;
  // Predictor 2 adds each byte to the one before it in the row, so 01 01 01 01 becomes 01 02 03
  // 04.
  p.Predictor = 2;
  p.Colors = 1;
  p.Columns = 4;
  TPDFLZWDecompressor d;
  d.EarlyChangeOn = true;
  std::string out;
  EXPECT_TRUE(d.DecodeWithParms(LzwEncode(std::string("\x01\x01\x01\x01", 4), true), p, out));
  EXPECT_EQ(out, "\x01\x02\x03\x04");
}

TEST(ASCII85, Decodes) {
  // 'z' stands for four zero bytes, and whitespace anywhere, even inside the end marker, is
  // skipped; a group above 2^32 - 1 or a lone final character gives false and no bytes.
  struct Case { const char* in; std::string out; bool ok; } cases[] = {
      {"87cURD]i,\"Ebo7~>", "Hello World", true},
      {" 87cU RD]i,\n\"Eb\r\no7 ~ >", "Hello World", true},
      {"z~>", std::string(4, '\0'), true},
      {"87cURD]i,\"Ebo7", "Hello World", false},  // no end marker: decoded, reported
      {"87cURD]i,\"Ebo7~>87cUR", "Hello World", true},  // after the marker nothing counts
      {"s8W-!~>", "\xFF\xFF\xFF\xFF", true},
      {"s8W-\"~>", std::string(4, '\0'), false},  // over 2^32 - 1
      {"!~>", "", false},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(DecodeASCII85(c.in, out), c.ok) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(ASCII85, Encodes) {
  EXPECT_EQ(EncodeASCII85(std::string(4, '\0')), "z~>");
  // A single zero byte is a partial group of two characters, not 'z'.
  EXPECT_EQ(EncodeASCII85(std::string(1, '\0')), "!!~>");
  EXPECT_EQ(EncodeASCII85("Hello World"), "87cURD]i,\"Ebo7~>");
  std::mt19937 rng(5);
  std::string data(5000, '\0');
  for (char& c : data) c = char(rng());
  // Offset 100 is a multiple of four, so these eight zeros form two whole groups that encode as
  // 'z'.
  data.replace(100, 8, std::string(8, '\0'));
  std::string text = EncodeASCII85(data);
  // Each line up to a CRLF must be 71 to 75 characters long; the text after the last break is not
  // checked.
  size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    EXPECT_GE(end - start, 71u);
    EXPECT_LE(end - start, 75u);
    start = end + 2;
  }
  EXPECT_EQ(text.substr(text.size() - 2), "~>");
  std::string back;
  EXPECT_TRUE(DecodeASCII85(text, back));
  EXPECT_TRUE(back == data);

  TMemoryStream in(data), out;
  in.SetPosition(10);  // the stream form starts from the beginning
  ASSERT_TRUE(EncodeASCII85Stream(in, out));
  EXPECT_EQ(out.Bytes(), text);
}

TEST(RunLength, Decodes) {
  // A length byte of 0 to 127 copies the next n + 1 bytes, 129 to 255 repeats the next byte 257 -
  // n times (0x81 gives 128), and 128 ends the data; a short literal or a missing repeat byte
  // returns false with what was decoded, and empty input succeeds.
  struct Case { std::string in, out; bool ok; } cases[] = {
      {std::string("\x02\x41\x42\x43\xFE\x44\x80", 7), "ABCDDD", true},
      {std::string("\x05\x41\x42", 3), "AB", false},
      {std::string("\x00\x41\x80\x00\x42", 5), "A", true},
      {std::string("\x81\x5A", 2), std::string(128, 'Z'), true},
      {std::string("\xFF", 1), "", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(DecodeRunLength(c.in, out), c.ok);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
