// SPDX-License-Identifier: Apache-2.0
// Flate over zlib and the PNG/TIFF predictors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "core/Flate.h"

namespace {

std::string Noise(size_t n, unsigned seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % unsigned(alphabet));
  return s;
}

TEST(Flate, RoundTripsAtEveryLevel) {
  for (size_t n : {size_t(1), size_t(255), size_t(70000), size_t(300000)}) {
    std::string data = Noise(n, unsigned(n), 7);
    for (int level = 0; level <= 3; ++level) {
      std::string z;
      ASSERT_TRUE(CompressBuffer(data.data(), data.size(), z, level));
      EXPECT_EQ(uint8_t(z[0]) & 0x0F, 8) << "zlib header";
      std::string back;
      EXPECT_TRUE(DecompressBuffer(z.data(), z.size(), back));
      EXPECT_TRUE(back == data) << n << " level " << level;
    }
  }
  EXPECT_EQ(DecompressString(CompressString("abc")), "abc");
  EXPECT_EQ(CompressString(""), "");
}

// Output is written in steps into room estimated from the input: a stream
// that inflates far past the estimate, or short of a hint, still comes out
// whole after what the string held.
TEST(Flate, OutputPastOrShortOfItsEstimateAppendsWhole) {
  std::string data = Noise(3 << 20, 5, 3);
  for (size_t i = 0; i < data.size(); i += 4096) data.replace(i, 2048, 2048, 'z');
  const std::string z = CompressString(data);
  ASSERT_LT(z.size() * 4, data.size());
  for (size_t hint : {size_t(0), size_t(1000), data.size(), data.size() * 3}) {
    std::string out = "head";
    EXPECT_TRUE(DecompressBuffer(z.data(), z.size(), out, hint)) << hint;
    EXPECT_EQ(out.size(), data.size() + 4) << hint;
    EXPECT_TRUE(out.compare(0, 4, "head") == 0 && out.compare(4, std::string::npos, data) == 0) << hint;
  }
}

TEST(Flate, WriterTakesInputInPiecesAndAppends) {
  // Incompressible input makes the output outgrow its first room.
  const std::string data = Noise(400000, 3) + std::string(100000, 'x');
  std::string out = "head";
  {
    TFlateWriter writer(out, 2, data.size());
    for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 7919 + 1)
      ASSERT_TRUE(writer.Write(data.data() + at, std::min(step, data.size() - at)));
    ASSERT_TRUE(writer.Finish());
    EXPECT_FALSE(writer.Write("more", 4));  // the stream is closed
  }
  ASSERT_EQ(out.substr(0, 4), "head");
  std::string back;
  EXPECT_TRUE(DecompressBuffer(out.data() + 4, out.size() - 4, back));
  EXPECT_TRUE(back == data);

  // Abandoned before Finish: out is as it was.
  std::string kept = "kept";
  {
    TFlateWriter writer(kept);
    ASSERT_TRUE(writer.Write(data.data(), 1000));
  }
  EXPECT_EQ(kept, "kept");
}

TEST(Flate, CutStreamKeepsWhatWasDecoded) {
  std::string data = Noise(200000, 1, 16);
  std::string z = CompressString(data);
  std::string half = z.substr(0, z.size() / 2);
  std::string out;
  EXPECT_FALSE(DecompressBuffer(half.data(), half.size(), out));
  ASSERT_GT(out.size(), 10000u);
  EXPECT_TRUE(out == data.substr(0, out.size()));
  EXPECT_TRUE(DecompressString(half) == out);

  // Damaged bytes in the middle: what came before the damage survives.
  std::string broken = z;
  for (size_t i = z.size() / 2; i < z.size() / 2 + 64; ++i) broken[i] = '\xFF';
  std::string partial = DecompressString(broken);
  size_t same = 0;
  while (same < partial.size() && same < data.size() && partial[same] == data[same]) ++same;
  EXPECT_GE(same, out.size() - 1000);

  // A bad checksum still gives all the data.
  std::string badSum = z;
  badSum.back() ^= 1;
  out.clear();
  EXPECT_TRUE(DecompressBuffer(badSum.data(), badSum.size(), out));
  EXPECT_TRUE(out == data);
}

// The Adler-32 value of the trailer is not checked (nor summed): a stream
// with a wrong one decodes whole and counts as ended. Its four bytes must be
// there all the same, and the header is checked as zlib checks it.
TEST(Flate, TrailerChecksumIsNotEnforcedButHeaderIs) {
  const std::string data = Noise(100000, 9, 20);
  const std::string z = CompressString(data);
  std::string damagedSum = z;
  for (size_t i = z.size() - 4; i < z.size(); ++i) damagedSum[i] = char(~damagedSum[i]);
  struct Case {
    const char* what;
    std::string stream;
    bool ended;
    bool whole;  // all the data, else nothing
  };
  auto withHeader = [&](uint8_t cmf, uint8_t flg) { return std::string{char(cmf), char(flg)} + z.substr(2); };
  const Case cases[] = {
      {"the stream as written", z, true, true},
      {"a damaged Adler-32 value", damagedSum, true, true},
      {"no trailer", z.substr(0, z.size() - 4), false, true},
      {"half a trailer", z.substr(0, z.size() - 2), false, true},
      {"a header whose check fails", withHeader(0x78, 0x9D), false, false},
      {"a method other than deflate", withHeader(0x79, 0x18), false, false},
      {"a window over 32 KB", withHeader(0x88, 0x1C), false, false},
      {"a preset dictionary", withHeader(0x78, 0xBB), false, false},
      {"a gzip header", withHeader(0x1F, 0x8B), false, false},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(DecompressBuffer(c.stream.data(), c.stream.size(), out), c.ended) << c.what;
    EXPECT_TRUE(out == (c.whole ? data : std::string())) << c.what;
  }
}

TEST(Flate, NotZlibGivesNothing) {
  EXPECT_EQ(DecompressString("this is not zlib data"), "");
  EXPECT_EQ(DecompressString(""), "");
  std::string out = "keep";
  EXPECT_FALSE(DecompressBuffer("", 0, out));
  EXPECT_EQ(out, "keep");
}

TEST(Flate, OutputIsCapped) {
  std::string bomb = CompressString(std::string(4 << 20, '\0'));
  TDecodedStreamLimitScope limit(100000);
  std::string out = "x";
  EXPECT_FALSE(DecompressBuffer(bomb.data(), bomb.size(), out));
  EXPECT_EQ(out.size(), 100001u);
  std::string small = CompressString(std::string(100000, 'a'));
  out.clear();
  EXPECT_TRUE(DecompressBuffer(small.data(), small.size(), out)) << "exactly at the limit is fine";
}

// A reader's lower limit holds on its own thread: a page drawn on another
// thread at the same time decodes its pictures under the process's limit.
TEST(Flate, ScopedLimitStaysOnItsThread) {
  const size_t processLimit = DecodedStreamLimit();
  size_t seenElsewhere = 0, seenInside = 0;
  {
    TDecodedStreamLimitScope limit(1000);
    seenInside = DecodedStreamLimit();
    std::thread other([&] { seenElsewhere = DecodedStreamLimit(); });
    other.join();
  }
  EXPECT_EQ(seenInside, 1000u);
  EXPECT_EQ(seenElsewhere, processLimit);
  EXPECT_EQ(DecodedStreamLimit(), processLimit);
}

// Reference PNG row filter, written from the PNG standard, to produce test data.
std::string PngEncode(const std::string& raw, size_t rowLen, size_t bpp, int tagFor(size_t)) {
  std::string out;
  std::string prev(rowLen, '\0');
  for (size_t r = 0; r * rowLen < raw.size(); ++r) {
    std::string row = raw.substr(r * rowLen, rowLen);
    int tag = tagFor(r);
    out.push_back(char(tag));
    for (size_t i = 0; i < rowLen; ++i) {
      int a = i >= bpp ? uint8_t(row[i - bpp]) : 0, b = uint8_t(prev[i]),
          c = i >= bpp ? uint8_t(prev[i - bpp]) : 0;
      int pred = 0;
      if (tag == 1) pred = a;
      if (tag == 2) pred = b;
      if (tag == 3) pred = (a + b) / 2;
      if (tag == 4) pred = PaethPredictor(uint8_t(a), uint8_t(b), uint8_t(c));
      out.push_back(char(uint8_t(row[i]) - pred));
    }
    prev = row;
  }
  return out;
}

TEST(Predictor, PngFiltersUndone) {
  // Colors x bits -> bytes per pixel 1, 2 (3 x 4 bits), 3, 6; rows of 3 and
  // 4 bytes a pixel long enough for Sub to go several pixels at a time, with
  // a few bytes left over.
  struct Case { int colors, bits, columns; size_t bpp; } cases[] = {
      {1, 8, 7, 1}, {3, 4, 5, 2}, {3, 8, 4, 3}, {3, 16, 3, 6}, {1, 1, 20, 1}, {3, 8, 41, 3}, {4, 8, 37, 4},
  };
  for (const Case& c : cases) {
    size_t rowLen = (size_t(c.colors) * c.bits * c.columns + 7) / 8;
    std::string raw = Noise(rowLen * 10, unsigned(rowLen));
    std::string enc = PngEncode(raw, rowLen, c.bpp, [](size_t r) { return int(r % 5); });
    TPDFFlateParms p;
    p.Predictor = 15;
    p.Colors = c.colors;
    p.BitsPerComponent = c.bits;
    p.Columns = c.columns;
    std::string out;
    EXPECT_TRUE(DecodeFlatePredictor(CompressString(enc), p, out));
    EXPECT_EQ(out, raw) << c.colors << "x" << c.bits;
  }
}

TEST(Predictor, PngRowsWithTagUpOnFirstRowAndShortLastRow) {
  // Predictor 12, 5 columns: rows of tag + 5 bytes.
  std::string enc = std::string("\x02\x01\x02\x03\x04\x05", 6) + std::string("\x02\x01\x01\x01\x01\x01", 6) +
                    std::string("\x00\x09", 2);
  TPDFFlateParms p;
  p.Predictor = 12;
  p.Columns = 5;
  std::string out;
  EXPECT_TRUE(DecodeFlatePredictor(CompressString(enc), p, out));
  EXPECT_EQ(out, std::string("\x01\x02\x03\x04\x05\x02\x03\x04\x05\x06\x09\x00\x00\x00\x00", 15));
  std::string unknownTag("\x07\x05\x06", 3);
  p.Columns = 2;
  ASSERT_TRUE(UndoPredictor(unknownTag, p));
  EXPECT_EQ(unknownTag, "\x05\x06");
}

TEST(Predictor, TiffHorizontalDifferencing) {
  TPDFFlateParms p;
  p.Predictor = 2;
  p.Colors = 3;
  p.Columns = 2;
  std::string d("\x01\x02\x03\x10\x20\x30" "\x05\x05\x05\xFF\x01\x00", 12);
  ASSERT_TRUE(UndoPredictor(d, p));
  EXPECT_EQ(d, std::string("\x01\x02\x03\x11\x22\x33" "\x05\x05\x05\x04\x06\x05", 12));

  p.Colors = 1;
  p.BitsPerComponent = 1;
  p.Columns = 8;
  std::string bits("\xC0", 1);  // 1 1 0 0 0 0 0 0 -> running xor: 1 0 0 0 0 0 0 0
  ASSERT_TRUE(UndoPredictor(bits, p));
  EXPECT_EQ(uint8_t(bits[0]), 0x80);

  p.BitsPerComponent = 4;
  p.Columns = 3;
  std::string nib("\x1F\x20", 2);  // 1, 15, 2 -> 1, 0, 2
  ASSERT_TRUE(UndoPredictor(nib, p));
  EXPECT_EQ(nib, std::string("\x10\x20", 2));

  p.BitsPerComponent = 16;
  p.Columns = 2;
  std::string wide("\x00\xFF\x00\x02", 4);  // 255, 2 -> 255, 257
  ASSERT_TRUE(UndoPredictor(wide, p));
  EXPECT_EQ(wide, std::string("\x00\xFF\x01\x01", 4));
}

TEST(Predictor, ImpossibleParametersAreDamage) {
  struct Case { int pred, colors, bits, columns; } bad[] = {
      {12, 1, 8, 0}, {2, 1, 8, -3}, {12, 0, 8, 4}, {2, 33, 8, 4}, {12, 1, 3, 4},
      {12, 1, 32, 4}, {2, 1, 0, 4}, {12, 32, 16, 0x7FFFFFFF},
  };
  for (const Case& c : bad) {
    TPDFFlateParms p;
    p.Predictor = c.pred;
    p.Colors = c.colors;
    p.BitsPerComponent = c.bits;
    p.Columns = c.columns;
    std::string data("\x01\x02\x03\x04\x05", 5);
    EXPECT_FALSE(UndoPredictor(data, p)) << c.colors << " " << c.bits << " " << c.columns;
    EXPECT_EQ(data, "\x01\x02\x03\x04\x05");
  }
  TPDFFlateParms none;
  none.Predictor = 5;  // not a predictor we know: the rows pass unchanged
  std::string data("abc");
  EXPECT_TRUE(UndoPredictor(data, none));
  EXPECT_EQ(data, "abc");
}

TEST(Predictor, Paeth) {
  EXPECT_EQ(PaethPredictor(10, 20, 10), 20);
  EXPECT_EQ(PaethPredictor(20, 10, 10), 20);
  EXPECT_EQ(PaethPredictor(10, 10, 20), 10);
  EXPECT_EQ(PaethPredictor(0, 255, 128), 128);
}

}  // namespace
