// SPDX-License-Identifier: Apache-2.0
// The JBIG2 decoder: the MQ decoder on the standard's test sequence, the
// Huffman tables, hand-made streams for the segment rules (data ends, file
// header, striped pages, caps, damage), the bitmap operations, the bridge
// and the image stage; then every corpus stream against jbig2dec and
// poppler's decoder, and the corpus pages against the peers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "api/Kestrel.h"
#include "images/ImageDecoder.h"
#include "images/Jbig2Decoder.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ChildMemoryGrowth.h"
#include "tests/common/CorpusRunner.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"
#include "tests/images/ImageTestPdf.h"
#include "tests/images/Jbig2StreamWriter.h"

namespace {

using Bytes = TJBIG2ByteArray;

void Put32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// A segment header (short forms) and its data.
void Segment(Bytes& out, uint32_t number, uint8_t type, const Bytes& data, std::vector<uint8_t> referred = {},
             uint8_t page = 1, uint32_t length = 0xFFFFFFFE) {
  Put32(out, number);
  out.push_back(type);
  out.push_back(uint8_t(referred.size() << 5));
  for (uint8_t r : referred) out.push_back(r);
  out.push_back(page);
  Put32(out, length == 0xFFFFFFFE ? uint32_t(data.size()) : length);
  out.insert(out.end(), data.begin(), data.end());
}

Bytes PageInfo(uint32_t width, uint32_t height, uint8_t flags = 0, uint16_t striping = 0) {
  Bytes d;
  Put32(d, width);
  Put32(d, height);
  Put32(d, 0);
  Put32(d, 0);
  d.push_back(flags);
  d.push_back(uint8_t(striping >> 8));
  d.push_back(uint8_t(striping));
  return d;
}

Bytes RegionInfo(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint8_t op = 0) {
  Bytes d;
  Put32(d, w);
  Put32(d, h);
  Put32(d, x);
  Put32(d, y);
  d.push_back(op);
  return d;
}

// An MMR generic region 8 x 4 whose rows have pixels 2 to 4 black: row 0 is
// horizontal mode (white 2, black 3) then V0; the others are three V0s.
Bytes BarRegion(uint32_t x, uint32_t y, Bytes trailing = {}) {
  Bytes d = RegionInfo(8, 4, x, y);
  d.push_back(0x01);  // MMR
  for (uint8_t b : {0x2F, 0x7F, 0xE0}) d.push_back(b);
  d.insert(d.end(), trailing.begin(), trailing.end());
  return d;
}

std::vector<std::string> Rows(const TJBIG2Decoder& d) {
  std::vector<std::string> rows;
  Bytes row;
  for (int32_t y = 0; y < d.Height; ++y) {
    d.GetRow(y, row);
    std::string s;
    for (uint8_t p : row) s += p ? '#' : '.';
    rows.push_back(s);
  }
  return rows;
}

const std::vector<std::string> kBar = {"..###...", "..###...", "..###...", "..###..."};

}  // namespace

TEST(JBIG2Decoders, MQDecoderReproducesTheStandardsTestSequence) {
  // The encoded test sequence of T.88 Annex H.2 and the 256 decisions it
  // codes with a single context.
  const Bytes coded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20, 0x00, 0x00, 0x41, 0x0D, 0xBB,
                       0x86, 0xF4, 0x31, 0x7F, 0xFF, 0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};
  const Bytes expected = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87, 0x2A, 0xAA, 0xAA, 0xAA, 0xAA,
                          0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7, 0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
  TStreamReader reader(coded.data(), coded.size());
  TArithmeticDecoder mq(reader);
  TArithmeticDecoderStats stats(1);
  mq.StartDecoder();
  Bytes decoded;
  for (size_t i = 0; i < expected.size(); ++i) {
    uint8_t byte = 0;
    for (int b = 0; b < 8; ++b) byte = uint8_t(byte << 1 | mq.DecodeDecision(stats, 0));
    decoded.push_back(byte);
  }
  EXPECT_EQ(decoded, expected);
  // The tests' encoder writes the same bytes from the decisions.
  TMQEncoder encoder;
  TMQEncoder::TContexts contexts(1);
  for (uint8_t byte : expected)
    for (int b = 7; b >= 0; --b) encoder.Encode(contexts, 0, byte >> b & 1);
  EXPECT_EQ(encoder.Finish(), coded);
}

// Past its data the decoder reads filler, and one context soon learns to
// decode it without taking in bytes: the decoder counts those decisions and
// says it is exhausted, so that loops with counts from the file end.
TEST(JBIG2Decoders, MQDecoderRunsOutOnFiller) {
  for (const Bytes& data : {Bytes{}, Bytes{0x00, 0x00}, Bytes{0x84, 0xC7, 0x3B, 0xFC}}) {
    TStreamReader reader(data.data(), data.size());
    TArithmeticDecoder mq(reader);
    TArithmeticDecoderStats stats(1);
    mq.StartDecoder();
    int64_t n = 0;
    while (!mq.Exhausted() && n < (int64_t(1) << 26)) {
      mq.DecodeDecision(stats, 0);
      ++n;
    }
    EXPECT_TRUE(mq.Exhausted()) << data.size();
    EXPECT_LE(n, TJBIG2Limits::MaxDecisionsPastEnd + 64) << data.size();
  }
}

TEST(JBIG2Decoders, HuffmanTablesAndAssignedCodes) {
  struct TCase {
    int Table;
    Bytes Data;
    bool Value;
    int32_t Expected;
  };
  const TCase cases[] = {
      {1, {0x28}, true, 5},            // 0 0101
      {2, {0xFC}, false, -1},          // 111111: OOB
      {2, {0xC0}, true, 2},            // 110
      {3, {0xFF, 0x00, 0x00, 0x00, 0x03, 0x00}, true, -257 - 3},  // lower range: 11111111 + 32 bits
      {14, {0x00}, true, 0},           // 0
      {15, {0xA0}, true, 1},           // 101
  };
  for (const TCase& c : cases) {
    TStreamReader reader(c.Data.data(), c.Data.size());
    THuffmanDecoder huff(reader);
    int32_t v = 0;
    EXPECT_EQ(huff.DecodeValue(THuffmanDecoder::StandardTable(c.Table), v), c.Value) << c.Table;
    EXPECT_EQ(v, c.Expected) << c.Table;
  }
  // Prefix lengths 2, 0, 1, 2: codes 10, none, 0, 11.
  const THuffmanTable t = THuffmanDecoder::AssignCodes({{10, 2, 0, 0}, {20, 0, 0, 0}, {30, 1, 0, 0}, {40, 2, 0, 0}});
  EXPECT_EQ(t.Lines[0].Code, 2);
  EXPECT_EQ(t.Lines[2].Code, 0);
  EXPECT_EQ(t.Lines[3].Code, 3);
  const Bytes bits = {0xB0};  // 1 0 | 1 1 | 0
  TStreamReader reader(bits.data(), bits.size());
  THuffmanDecoder huff(reader);
  int32_t v = 0;
  for (int32_t want : {10, 40, 30}) {
    ASSERT_TRUE(huff.DecodeValue(t, v));
    EXPECT_EQ(v, want);
  }
  // A table without codes gives OOB at once, never a loop.
  const THuffmanTable empty = THuffmanDecoder::AssignCodes({{1, 0, 0, 0}});
  EXPECT_FALSE(huff.DecodeValue(empty, v));
}

TEST(JBIG2Bitmaps, ComposeClipsAndAppliesTheOperator) {
  TJBIG2BitmapFactory factory;
  TJBIG2Bitmap* page = factory.NewBitmap(4, 4);
  TJBIG2Bitmap* black = factory.NewBitmap(4, 4);
  black->FillWith(1);
  page->Compose(*black, -2, -2, 0);
  const TJBIG2Pixels corner = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(page->Pixels, corner);
  TJBIG2Bitmap* white = factory.NewBitmap(2, 2);
  page->Compose(*white, 2, 2, 3);  // XNOR of 0 and 0 is 1
  EXPECT_EQ(page->PixelAt(3, 3), 1);
  page->Compose(*white, 0, 0, 7);  // no such operator: nothing drawn
  EXPECT_EQ(page->PixelAt(0, 0), 1);
  page->Compose(*black, int64_t(1) << 40, 0, 0);  // far outside, no overflow
  TJBIG2Bitmap* cut = page->ExtractRegion(-1, -1, 3, 3);
  EXPECT_EQ(cut->Pixels, (TJBIG2Pixels{0, 0, 0, 0, 1, 1, 0, 1, 1}));
  // Sizes over the caps come out empty instead of being allocated.
  EXPECT_EQ(factory.NewBitmap(1 << 20, 1 << 20)->Width, 0);
  EXPECT_EQ(factory.NewBitmap(-5, 3)->Height, 0);
}

// A refinement region coded with typical prediction (TPGRON) in both
// templates, by an encoder that numbers its contexts as T.88 lays the
// pixels out: the row flag's context is the one of a lone black reference
// pixel at the centre, and it shares its statistics with the pixels.
TEST(JBIG2Bitmaps, RefinementWithTypicalPredictionInBothTemplates) {
  TJBIG2BitmapFactory factory;
  constexpr int32_t W = 48, H = 36;
  TJBIG2Bitmap* reference = factory.NewBitmap(W, H);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      reference->PutPixel(x, y, ((x / 7 + y / 5) % 3 == 0 || (x * 3 + y * 5) % 17 == 0) ? 1 : 0);
  TJBIG2Pixels target = reference->Pixels;
  for (int32_t i = 0; i < 60; ++i) target[size_t((i * 131) % (W * H))] ^= 1;  // scattered edits
  for (int32_t x = 10; x < 30; ++x) target[size_t(20 * W + x)] = 1;          // a row left atypical
  auto at = [](const TJBIG2Pixels& p, int32_t x, int32_t y) -> uint32_t {
    return x >= 0 && y >= 0 && x < W && y < H ? p[size_t(y * W + x)] : 0;
  };
  const int32_t atX[2] = {-1, -1}, atY[2] = {-1, -1};
  for (int32_t templ : {0, 1}) {
    SCOPED_TRACE(templ);
    using TPoints = std::vector<std::pair<int32_t, int32_t>>;
    TPoints coding = templ ? TPoints{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}} : TPoints{{0, -1}, {1, -1}, {-1, 0}, {-1, -1}};
    TPoints refs = templ ? TPoints{{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}}
                         : TPoints{{0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {-1, -1}};
    const uint32_t rowFlagContext = templ ? 0x008 : 0x020;
    TMQEncoder encoder;
    TMQEncoder::TContexts contexts(templ ? 1u << 10 : 1u << 13);
    auto uniform = [&](int32_t x, int32_t y, uint32_t& value) {
      value = at(reference->Pixels, x, y);
      for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i)
          if (at(reference->Pixels, x + i, y + j) != value) return false;
      return true;
    };
    bool ltp = false;
    int32_t typicalRows = 0;
    for (int32_t y = 0; y < H; ++y) {
      bool typical = true;
      uint32_t v = 0;
      for (int32_t x = 0; x < W; ++x)
        if (uniform(x, y, v) && at(target, x, y) != v) typical = false;
      typicalRows += typical;
      encoder.Encode(contexts, rowFlagContext, typical != ltp);
      ltp = typical;
      for (int32_t x = 0; x < W; ++x) {
        if (ltp && uniform(x, y, v)) continue;
        uint32_t cx = 0;
        for (auto [dx, dy] : coding) cx = cx << 1 | at(target, x + dx, y + dy);
        for (auto [dx, dy] : refs) cx = cx << 1 | at(reference->Pixels, x + dx, y + dy);
        encoder.Encode(contexts, cx, at(target, x, y));
      }
    }
    ASSERT_GT(typicalRows, 2);
    ASSERT_LT(typicalRows, H - 2);
    const TJBIG2Bytes coded = encoder.Finish();
    TStreamReader reader(coded.data(), coded.size());
    TArithmeticDecoder arith(reader);
    arith.ResetRefinementContexts(templ, nullptr);
    arith.StartDecoder();
    TJBIG2Bitmap* region = factory.NewBitmap(W, H);
    region->DecodeRefinementRegion(templ, true, *reference, 0, 0, atX, atY, arith);
    EXPECT_EQ(region->Pixels, target);
  }
}

// Generic regions in every template, with typical prediction (TPGDON) and
// without, the AT pixels where the template puts them and moved, coded by
// an encoder that numbers its contexts as T.88 lays the pixels out: the
// decoded bits are the picture's.
TEST(JBIG2Bitmaps, GenericRegionInEveryTemplate) {
  constexpr int32_t W = 67, H = 40;
  TJBIG2Pixels target(size_t(W * H), 0);
  for (int32_t y = 1; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      target[size_t(y * W + x)] = ((x / 5 + y / 3) % 4 == 0 || (x * 7 + y * 3) % 23 == 0) ? 1 : 0;
  for (int32_t y : {5, 6, 7, 20, 33})  // rows that repeat the one above
    std::copy_n(target.begin() + (y - 1) * W, W, target.begin() + y * W);
  auto at = [&](int32_t x, int32_t y) -> uint32_t {
    return x >= 0 && y >= 0 && x < W && y < H ? target[size_t(y * W + x)] : 0;
  };
  using TPoints = std::vector<std::pair<int32_t, int32_t>>;
  // Each template's pixels from the context's top bit down; {99, i} stands
  // for AT pixel i.
  const TPoints layout[4] = {
      {{99, 3}, {-1, -2}, {0, -2}, {1, -2}, {99, 2}, {99, 1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {99, 0},
       {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}},
      {{-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {99, 0}, {-3, 0}, {-2, 0},
       {-1, 0}},
      {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {99, 0}, {-2, 0}, {-1, 0}},
      {{-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {99, 0}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}},
  };
  const TPoints nominal[4] = {{{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}, {{3, -1}}, {{2, -1}}, {{2, -1}}};
  const TPoints moved[4] = {{{1, -3}, {-4, -1}, {5, -2}, {-5, 0}}, {{-5, -2}}, {{-1, -4}}, {{4, -1}}};
  const uint32_t rowFlagContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  for (int32_t templ = 0; templ < 4; ++templ) {
    for (const TPoints* ats : {&nominal[templ], &moved[templ]}) {
      for (const bool tpgdon : {false, true}) {
        SCOPED_TRACE(testing::Message() << "template " << templ << (ats == &moved[templ] ? " moved AT" : "")
                                        << (tpgdon ? " TPGDON" : ""));
        TMQEncoder encoder;
        TMQEncoder::TContexts contexts(size_t(1) << layout[templ].size());
        bool ltp = false;
        for (int32_t y = 0; y < H; ++y) {
          if (tpgdon) {
            bool typical = true;
            for (int32_t x = 0; x < W; ++x) typical &= at(x, y) == at(x, y - 1);
            encoder.Encode(contexts, rowFlagContext[templ], typical != ltp);
            ltp = typical;
            if (ltp) continue;
          }
          for (int32_t x = 0; x < W; ++x) {
            uint32_t cx = 0;
            for (auto [dx, dy] : layout[templ]) {
              if (dx == 99) std::tie(dx, dy) = (*ats)[size_t(dy)];
              cx = cx << 1 | at(x + dx, y + dy);
            }
            encoder.Encode(contexts, cx, int(at(x, y)));
          }
        }
        const TJBIG2Bytes coded = encoder.Finish();
        int32_t atX[4] = {}, atY[4] = {};
        for (size_t i = 0; i < ats->size(); ++i) atX[i] = (*ats)[i].first, atY[i] = (*ats)[i].second;
        TStreamReader reader(coded.data(), coded.size());
        TArithmeticDecoder arith(reader);
        TMMRDecoder mmr(reader);
        arith.ResetGenericContexts(templ, nullptr);
        arith.StartDecoder();
        TJBIG2BitmapFactory factory;
        TJBIG2Bitmap* region = factory.NewBitmap(W, H);
        region->DecodeGenericRegion(false, templ, tpgdon, nullptr, atX, atY, 0, arith, mmr);
        EXPECT_EQ(region->Pixels, target);
      }
    }
  }
}

TEST(JBIG2Stream, PageAndGenericRegionInEveryForm) {
  Bytes embedded;
  Segment(embedded, 0, 48, PageInfo(10, 6));
  Segment(embedded, 1, 38, BarRegion(1, 1));
  Segment(embedded, 2, 49, {});
  TJBIG2Decoder d;
  ASSERT_TRUE(d.Decode(embedded));
  EXPECT_EQ(Rows(d), (std::vector<std::string>{"..........", "...###....", "...###....", "...###....",
                                               "...###....", ".........."}));

  // The same segments after a file header: sequential, one page.
  Bytes file = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  Put32(file, 1);
  file.insert(file.end(), embedded.begin(), embedded.end());
  TJBIG2Decoder f;
  ASSERT_TRUE(f.Decode(file));
  EXPECT_EQ(Rows(f), Rows(d));

  // Random access: every header first, then the data in the same order.
  Bytes headers, data;
  const std::vector<Bytes> parts = {PageInfo(10, 6), BarRegion(1, 1)};
  for (size_t i = 0; i < parts.size(); ++i) {
    Bytes one;
    Segment(one, uint32_t(i), i == 0 ? 48 : 38, parts[i]);
    headers.insert(headers.end(), one.begin(), one.end() - std::ptrdiff_t(parts[i].size()));
    data.insert(data.end(), parts[i].begin(), parts[i].end());
  }
  Segment(headers, 2, 51, {});
  Bytes random = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};
  Put32(random, 1);
  random.insert(random.end(), headers.begin(), headers.end());
  random.insert(random.end(), data.begin(), data.end());
  TJBIG2Decoder r;
  ASSERT_TRUE(r.Decode(random));
  EXPECT_EQ(Rows(r), Rows(d));
}

TEST(JBIG2Stream, EachSegmentIsReadWithinItsDeclaredData) {
  // The first region's data carries three bytes its decoding does not use;
  // the next header is still found where the length says.
  Bytes s;
  Segment(s, 0, 48, PageInfo(8, 8));
  Segment(s, 1, 38, BarRegion(0, 0, {0xAA, 0xBB, 0xCC}));
  Segment(s, 2, 38, BarRegion(0, 4));
  TJBIG2Decoder d;
  ASSERT_TRUE(d.Decode(s));
  std::vector<std::string> want = kBar;
  want.insert(want.end(), kBar.begin(), kBar.end());
  EXPECT_EQ(Rows(d), want);

  // An unknown data length is found by the end sequence (0x00 0x00 for MMR)
  // and the row count after it gives the region's height.
  Bytes open;
  Segment(open, 0, 48, PageInfo(8, 6));
  Bytes region = BarRegion(0, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x02});
  Segment(open, 1, 38, region, {}, 1, 0xFFFFFFFF);
  Segment(open, 2, 38, BarRegion(0, 4));
  TJBIG2Decoder o;
  ASSERT_TRUE(o.Decode(open));
  EXPECT_EQ(Rows(o), (std::vector<std::string>{"..###...", "..###...", "........", "........", "..###...",
                                               "..###..."}));
}

TEST(JBIG2Stream, StripedPageGrowsWithItsRegions) {
  Bytes s;
  Segment(s, 0, 48, PageInfo(8, 0xFFFFFFFF, 0, 0x8002));
  Segment(s, 1, 38, BarRegion(0, 0));
  Segment(s, 2, 50, {0, 0, 0, 3});
  Segment(s, 3, 38, BarRegion(0, 4));
  TJBIG2Decoder d;
  ASSERT_TRUE(d.Decode(s));
  EXPECT_EQ(d.Height, 8);
  EXPECT_EQ(Rows(d)[7], kBar[0]);
}

TEST(JBIG2Stream, DamageAndHostileSizesEndQuietly) {
  struct TCase {
    const char* Name;
    Bytes Stream;
    bool Page;
  };
  std::vector<TCase> cases;
  {
    Bytes s;  // a page too large to allocate
    Segment(s, 0, 48, PageInfo(0x7FFFFFFF, 0x7FFFFFFF));
    cases.push_back({"huge page", s, false});
  }
  {
    Bytes s;  // a region too large for the caps draws nothing
    Segment(s, 0, 48, PageInfo(8, 4));
    Bytes region = RegionInfo(0x10000000, 0x10000000, 0, 0);
    region.push_back(0x01);
    Segment(s, 1, 38, region);
    cases.push_back({"huge region", s, true});
  }
  {
    Bytes s;  // long-form referred-to count far beyond the bytes left
    Segment(s, 0, 48, PageInfo(8, 4));
    for (uint8_t b : {0, 0, 0, 1, 38, 0xFF, 0xFF, 0xFF, 0xFF}) s.push_back(b);
    cases.push_back({"referred count", s, true});
  }
  {
    Bytes s;  // a refinement that refers to a segment that does not exist
    Segment(s, 0, 48, PageInfo(8, 4));
    Bytes region = RegionInfo(8, 4, 0, 0);
    region.push_back(0x01);  // template 1
    Segment(s, 1, 42, region, {7});
    cases.push_back({"absent reference", s, true});
  }
  {
    Bytes s;  // the page belongs to page 2
    Segment(s, 0, 48, PageInfo(8, 4), {}, 2);
    cases.push_back({"page 2", s, false});
  }
  {
    Bytes s;  // MMR data that is all junk
    Segment(s, 0, 48, PageInfo(64, 64));
    Bytes region = RegionInfo(64, 64, 0, 0);
    region.push_back(0x01);
    for (int i = 0; i < 40; ++i) region.push_back(uint8_t(i * 37));
    Segment(s, 1, 38, region);
    cases.push_back({"junk MMR", s, true});
  }
  {
    // A dictionary that announces 2^31 symbols, a text region of 2^32
    // instances drawn from it and a halftone of a 2^32-cell grid without a
    // pattern dictionary: all end with their data.
    Bytes s;
    Segment(s, 0, 48, PageInfo(8, 4));
    Bytes dict = {0x00, 0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE};
    Put32(dict, 1);
    Put32(dict, 0x7FFFFFFF);
    dict.insert(dict.end(), {0x12, 0x34, 0x56});
    Segment(s, 1, 0, dict);
    Bytes text = RegionInfo(8, 4, 0, 0);
    text.insert(text.end(), {0x00, 0x00});
    Put32(text, 0xFFFFFFFF);
    text.insert(text.end(), {0x9A, 0xBC});
    Segment(s, 2, 6, text, {1});
    Bytes halftone = RegionInfo(8, 4, 0, 0);
    halftone.push_back(0x00);
    Put32(halftone, 0xFFFF);
    Put32(halftone, 0xFFFF);
    for (int i = 0; i < 12; ++i) halftone.push_back(0);
    Segment(s, 3, 22, halftone, {1});
    cases.push_back({"hostile counts", s, true});
  }
  {
    // A halftone grid of 0xF0000000 x 0xF0000000 cells over a real pattern
    // dictionary (two 1 x 1 patterns): the cell count is past 64 bits.
    Bytes s;
    Segment(s, 0, 48, PageInfo(8, 4));
    Bytes dict = {0x01, 1, 1};  // MMR, 1 x 1
    Put32(dict, 1);
    dict.insert(dict.end(), {0x80, 0x00, 0x10, 0x01});
    Segment(s, 1, 16, dict, {}, 0);
    Bytes halftone = RegionInfo(8, 4, 0, 0);
    halftone.push_back(0x00);
    Put32(halftone, 0xF0000000);
    Put32(halftone, 0xF0000000);
    for (int i = 0; i < 12; ++i) halftone.push_back(0);
    Segment(s, 2, 22, halftone, {1});
    cases.push_back({"halftone grid", s, true});
  }
  {
    // Billions of instances and no symbols: noise never ends a strip, and
    // the instances end with the region's budget.
    Bytes s;
    Segment(s, 0, 48, PageInfo(400, 400));
    Bytes text = RegionInfo(400, 400, 0, 0);
    text.insert(text.end(), {0x00, 0x0C});  // four strips
    Put32(text, 0xFFFFFFFF);
    uint32_t seed = 1;
    for (int i = 0; i < 700; ++i) text.push_back(uint8_t((seed = seed * 1103515245u + 12345u) >> 24));
    Segment(s, 1, 6, text);
    cases.push_back({"instances without symbols", s, true});
  }
  for (const TCase& c : cases) {
    TJBIG2Decoder d;
    EXPECT_EQ(d.Decode(c.Stream), c.Page) << c.Name;
    Bytes row;
    EXPECT_FALSE(d.GetRow(-1, row)) << c.Name;
    EXPECT_FALSE(d.GetRow(d.Height, row)) << c.Name;
    EXPECT_EQ(row.size(), size_t(d.Width)) << c.Name;
  }
  TJBIG2Decoder none;
  EXPECT_FALSE(none.Decode({}));
}

// Streams of a few kilobytes that code hundreds of megabytes of bitmaps for
// a 100 x 100 picture: each decode stops at its budget, having made no more
// than the budget allows, and says why it failed. A stream that needs little
// decodes whatever the picture's size.
TEST(JBIG2Stream, ThePictureSizesTheBudget) {
  const int64_t budget = TJBIG2Limits::BudgetFor(100 * 100);
  for (const THostileJBIG2Stream& h : HostileJBIG2Streams()) {
    SCOPED_TRACE(h.Name);
    EXPECT_LT(h.Stream.size(), 4096u);
    for (bool given : {true, false}) {  // given, or from the page segment
      TJBIG2StreamDecoder stream;
      stream.ShownWidth = given ? h.Width : 0;
      stream.ShownHeight = given ? h.Height : 0;
      stream.DecodeStream(h.Stream);
      EXPECT_TRUE(stream.BitmapFactory.OverBudget());
      EXPECT_LE(stream.BitmapFactory.BytesUsed(), budget);
      TJBIG2Decoder bridge;
      bridge.ShownWidth = stream.ShownWidth;
      bridge.ShownHeight = stream.ShownHeight;
      EXPECT_FALSE(bridge.Decode(h.Stream));
      EXPECT_NE(bridge.Error.find("budget"), std::string::npos) << bridge.Error;
      EXPECT_EQ(bridge.Width, 0);
    }
  }
  Bytes bar;
  Segment(bar, 0, 48, PageInfo(8, 4));
  Segment(bar, 1, 38, BarRegion(0, 0));
  TJBIG2Decoder small;
  small.ShownWidth = small.ShownHeight = 1 << 15;
  ASSERT_TRUE(small.Decode(bar));
  EXPECT_EQ(Rows(small), kBar);
  EXPECT_TRUE(small.Error.empty());

  // A refined instance whose offsets pass 32 bits draws nothing.
  TJBIG2Decoder offsets;
  ASSERT_TRUE(offsets.Decode(RefinementOffsetsPast32Bits()));
  EXPECT_EQ(Rows(offsets), std::vector<std::string>(16, std::string(16, '.')));
}

// The picture bounds the page: what lies past its width or height is never
// shown, so it is never made. The fuzzer's 47 bytes declare a page of
// 16 x 16,777,215 pixels (268 MB) for a 16 x 16 picture; a page of unknown
// height grows no taller than its picture, whatever its regions' places.
// Every hostile stream of the tests decodes in far less than 256 MB.
TEST(JBIG2Stream, ThePictureBoundsThePage) {
  TJBIG2Decoder tall;
  tall.ShownWidth = tall.ShownHeight = 16;
  ASSERT_TRUE(tall.Decode(TallPageForASmallPicture())) << tall.Error;
  EXPECT_EQ(tall.Width, 16);
  EXPECT_EQ(tall.Height, 16);

  Bytes striped;
  Segment(striped, 0, 48, PageInfo(8, 0xFFFFFFFF, 0, 0x8004));
  Segment(striped, 1, 38, BarRegion(0, 0));
  Segment(striped, 2, 38, BarRegion(0, 1 << 24));  // 16 million rows down
  TJBIG2Decoder cut;
  cut.ShownWidth = 4;
  cut.ShownHeight = 6;
  ASSERT_TRUE(cut.Decode(striped)) << cut.Error;
  EXPECT_EQ(Rows(cut), (std::vector<std::string>{"..##", "..##", "..##", "..##", "....", "...."}));
  TJBIG2StreamDecoder grown;
  grown.ShownWidth = 8;
  grown.ShownHeight = 6;
  grown.DecodeStream(striped);
  ASSERT_NE(grown.GetPage1Bitmap(), nullptr);
  EXPECT_EQ(grown.GetPage1Bitmap()->Height, 6);
  EXPECT_LE(grown.BitmapFactory.BytesUsed(), 2 * 8 * 6 + 4 * TJBIG2Limits::BitmapOverhead + 2 * 8 * 4);

  std::vector<THostileJBIG2Stream> streams = HostileJBIG2Streams();
  streams.push_back({"tall page", TallPageForASmallPicture(), 16, 16});
  for (const THostileJBIG2Stream& h : streams) {
    const int64_t growth = ChildMemoryGrowth(TMemoryMeasure::Resident, [&] {
      TJBIG2Decoder d;
      d.ShownWidth = h.Width;
      d.ShownHeight = h.Height;
      Bytes row;
      if (d.Decode(h.Stream)) d.GetRow(d.Height - 1, row);
    });
    ASSERT_GE(growth, 0) << h.Name;
    EXPECT_LT(growth, int64_t(256) << 20) << h.Name;
  }

  // A picture that lacks a size gets the smallest budget, not its page's
  // own: the fuzzer's image without /Width whose page declares 655,759 x
  // 400 pixels fails, having made no page.
  Bytes wide;
  Segment(wide, 0, 48, PageInfo(655759, 400));
  Segment(wide, 1, 38, BarRegion(0, 0));
  TPDFImageDecoder sizeless;
  sizeless.Height = 400;
  sizeless.Data.assign(wide.begin(), wide.end());
  sizeless.DecodeJBIG2ToBitmap(nullptr);
  EXPECT_TRUE(sizeless.Failed);
  EXPECT_FALSE(sizeless.BitmapReady);
}

TEST(JBIG2Stage, PicturesFollowTheColourSpaceDecodeAndStencil) {
  Bytes s;
  Segment(s, 0, 48, PageInfo(8, 4));
  Segment(s, 1, 38, BarRegion(0, 0));
  const std::string data(s.begin(), s.end());
  struct TCase {
    const char* Name;
    std::string ColorSpace, Decode;
    uint8_t MaskKind;
    bool BarDark;  // the bar is drawn dark (or painted, for a stencil)
  };
  const TCase cases[] = {
      {"gray", "DeviceGray", "", 0, true},
      {"gray inverted", "DeviceGray", "[ 1 0 ]", 0, false},
      {"stencil", "", "", 1, true},
      {"stencil inverted", "", "[ 1 0 ]", 1, false},
  };
  for (const TCase& c : cases) {
    TPDFImageDecoder d;
    d.Width = 100;  // the JBIG2 page size wins
    d.Height = 100;
    d.ColorSpace = c.ColorSpace;
    d.Decode = c.Decode;
    d.MaskKind = c.MaskKind;
    d.IsMask = c.MaskKind == 1;
    d.Data = data;
    d.DecodeJBIG2ToBitmap(nullptr);
    ASSERT_TRUE(d.BitmapReady) << c.Name;
    ASSERT_TRUE(d.Bitmap) << c.Name;
    EXPECT_EQ(d.Bitmap->Width(), 8);
    EXPECT_EQ(d.Bitmap->Height(), 4);
    // Ink: a stencil's coverage, a grey picture's dark pixels.
    auto ink = [&](int x) {
      const TBitmap& b = *d.Bitmap;
      if (b.PixelFormat() == TPixelFormat::pf8bit) return b.ScanLine(1)[x] > 127;
      if (b.PixelFormat() == TPixelFormat::pf1bit) return ((b.ScanLine(1)[x >> 3] >> (7 - (x & 7))) & 1) == 0;
      return b.ScanLine(1)[4 * x] < 128;
    };
    EXPECT_EQ(ink(3), c.BarDark) << c.Name;
    EXPECT_EQ(ink(0), !c.BarDark) << c.Name;

    TPDFImageDecoder image;
    image.ColorSpace = c.ColorSpace;
    image.Decode = c.Decode;
    image.MaskKind = c.MaskKind;
    image.IsMask = c.MaskKind == 1;
    image.OutputPath = 2;
    image.RawSamples.assign(data.begin(), data.end());
    image.DecodeJBIG2ToImage(nullptr);
    EXPECT_EQ(image.Width, 8) << c.Name;
    EXPECT_TRUE(image.Image) << c.Name;
  }
}

namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

bool HasTool(const char* name) { return !RunCommand(std::string("command -v ") + name + " 2>/dev/null").empty(); }

// Pixels of a PBM file, padding bits cleared; empty when there is none.
struct TPbm {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // one byte per pixel, 1 = black
};
TPbm ReadPbm(const std::string& path) {
  TPbm p;
  const std::string bytes = ReadWholeFile(path);
  int w = 0, h = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P4 %d %d%n", &w, &h, &used) != 2 || w <= 0 || h <= 0) return p;
  const size_t start = size_t(used) + 1, rowBytes = (size_t(w) + 7) / 8;
  if (bytes.size() < start + rowBytes * size_t(h)) return p;
  p.Width = w, p.Height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.Pixels.push_back((uint8_t(bytes[start + size_t(y) * rowBytes + size_t(x >> 3)]) >> (7 - (x & 7))) & 1);
  return p;
}

struct TCorpusStream {
  std::string File;  // relative to the corpus
  std::string Object;
  std::string Data, Globals;
  TPbm Jbig2dec, Poppler;
};

// Every JBIG2 image stream of the corpus with the pixels of both references.
std::vector<TCorpusStream> CorpusStreams(const std::string& root, const std::string& tmp) {
  std::vector<TCorpusStream> streams;
  for (const std::string& path : CorpusPdfFiles(root)) {
    if (ReadWholeFile(path).find("JBIG2Decode") == std::string::npos) continue;
    const std::string listing = RunCommand("pdfimages -list '" + path + "' 2>/dev/null");
    std::set<std::string> seen;
    size_t lineStart = 0;
    int nth = 0, page = 0;
    for (size_t end; (end = listing.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
      char enc[32] = {}, object[32] = {};
      int p = 0;
      const std::string line = listing.substr(lineStart, end - lineStart);
      if (std::sscanf(line.c_str(), "%d %*d %*s %*d %*d %*s %*d %*d %31s %*s %31s", &p, enc, object) != 3) continue;
      nth = p == page ? nth + 1 : 0;
      page = p;
      if (std::string(enc) != "jbig2" || !seen.insert(object).second) continue;
      TCorpusStream s;
      s.File = path.substr(root.size() + 1);
      s.Object = object;
      s.Data = RunCommand("qpdf --show-object=" + s.Object + " --raw-stream-data '" + path + "' 2>/dev/null");
      const std::string dict = RunCommand("qpdf --show-object=" + s.Object + " '" + path + "' 2>/dev/null");
      int globals = 0;
      const size_t g = dict.find("/JBIG2Globals ");
      if (g != std::string::npos && std::sscanf(dict.c_str() + g, "/JBIG2Globals %d 0 R", &globals) == 1)
        s.Globals = RunCommand("qpdf --show-object=" + std::to_string(globals) + " --raw-stream-data '" + path + "'");
      const std::string stream = tmp + "/s.bin", glob = tmp + "/g.bin", ref = tmp + "/ref.pbm";
      std::ofstream(stream, std::ios::binary) << s.Data;
      std::ofstream(glob, std::ios::binary) << s.Globals;
      std::remove(ref.c_str());
      const bool header = s.Data.compare(0, 4, "\x97JB2") == 0;
      RunCommand("jbig2dec -t pbm -o " + ref + " " + (s.Globals.empty() ? (header ? "" : "-e ") : glob + " ") + stream +
          " >/dev/null 2>&1");
      s.Jbig2dec = ReadPbm(ref);
      RunCommand("pdfimages -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + path + "' " + tmp + "/pop");
      char name[64];
      std::snprintf(name, sizeof name, "/pop-%03d.pbm", nth);
      s.Poppler = ReadPbm(tmp + name);
      RunCommand("rm -f " + tmp + "/pop-*");
      streams.push_back(std::move(s));
    }
  }
  return streams;
}

size_t Differences(const TPbm& ref, const TJBIG2Decoder& ours) {
  if (ref.Width != ours.Width || ref.Height != ours.Height || ref.Pixels.empty()) return SIZE_MAX;
  size_t n = 0;
  Bytes row;
  for (int32_t y = 0; y < ours.Height; ++y) {
    ours.GetRow(y, row);
    for (int32_t x = 0; x < ours.Width; ++x) n += row[size_t(x)] != ref.Pixels[size_t(y) * size_t(ours.Width) + size_t(x)];
  }
  return n;
}

}  // namespace

// Every corpus stream decodes to the pixels of jbig2dec or of poppler's
// decoder (each lacks something: jbig2dec has no intermediate generic
// regions, poppler no file header form).
TEST(JBIG2Corpus, StreamsMatchAReferenceDecoder) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS not set";
  if (!HasTool("jbig2dec") || !HasTool("pdfimages") || !HasTool("qpdf")) GTEST_SKIP() << "reference tools missing";
  char tmpl[] = "/tmp/velomira-jbig2-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string tmp = tmpl;
  const std::vector<TCorpusStream> streams = CorpusStreams(root, tmp);
  RunCommand("rm -rf " + tmp);
  // The render/bitmap-* files code one picture in many ways. Where neither
  // reference reads a stream (jbig2dec stops at intermediate regions and at
  // some refinements, poppler misreads a refinement AT pixel nine rows down
  // and a few Huffman-coded symbols), its pixels are those that jbig2dec
  // makes of most of the others.
  std::map<std::vector<uint8_t>, int> votes;
  for (const TCorpusStream& s : streams)
    if (s.File.starts_with("render/bitmap-")) ++votes[s.Jbig2dec.Pixels];
  TPbm common;
  for (const TCorpusStream& s : streams)
    if (s.File.starts_with("render/bitmap-") && !s.Jbig2dec.Pixels.empty() &&
        (common.Pixels.empty() || votes[s.Jbig2dec.Pixels] > votes[common.Pixels]))
      common = s.Jbig2dec;
  ASSERT_FALSE(common.Pixels.empty());
  int checked = 0;
  for (const TCorpusStream& s : streams) {
    TJBIG2Decoder d;
    const bool ok = d.Decode(Bytes(s.Data.begin(), s.Data.end()), Bytes(s.Globals.begin(), s.Globals.end()));
    ++checked;
    const size_t a = ok ? Differences(s.Jbig2dec, d) : SIZE_MAX, b = ok ? Differences(s.Poppler, d) : SIZE_MAX;
    const bool shared = s.File.starts_with("render/bitmap-");
    const size_t c = ok && shared ? Differences(common, d) : SIZE_MAX;
    auto count = [](size_t n) { return n == SIZE_MAX ? std::string("-") : std::to_string(n); };
    std::printf("%-52s obj %-4s jbig2dec %s  poppler %s  common %s\n", s.File.c_str(), s.Object.c_str(),
                count(a).c_str(), count(b).c_str(), count(c).c_str());
    EXPECT_TRUE(a == 0 || b == 0 || c == 0) << s.File;
    if (shared) {
      EXPECT_EQ(c, 0u) << s.File;
    }
  }
  EXPECT_GE(checked, 55);
}

// Page 1 of every corpus file with JBIG2 images at 150 dpi against the peers;
// encrypted files are read with their passwords (the peers get them
// decrypted by qpdf).
TEST(JBIG2Corpus, PagesMatchAPeer) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS not set";
  std::map<std::string, std::string> passwords;
  for (const TCorpusReference& r : ReadCorpusReference(root))
    if (r.Password != "-" && r.Password != "(empty)" && r.Password != "(unknown)") passwords[r.Path] = r.Password;
  char tmpl[] = "/tmp/velomira-jbig2-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string tmp = tmpl;
  // Neither peer reads a stream with the stand-alone file header (its
  // pixels are checked against jbig2dec's above).
  const std::set<std::string> peersFail = {"render/jbig2_file_header.pdf"};
  int files = 0;
  for (const std::string& path : CorpusPdfFiles(root)) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.find("/JBIG2Decode") == std::string::npos) continue;
    const std::string rel = path.substr(root.size() + 1);
    const std::string password = passwords.count(rel) ? passwords[rel] : "";
    std::string plain = path;
    if (!password.empty()) {
      plain = tmp + "/plain.pdf";
      RunCommand("qpdf --password=" + password + " --decrypt '" + path + "' " + plain + " 2>/dev/null");
    }
    const std::string stream = RunCommand(
        "qpdf --show-object=$(pdfimages -list '" + plain + "' 2>/dev/null | awk '$9==\"jbig2\"{print $11; exit}') "
        "--raw-stream-data '" + plain + "' 2>/dev/null");
    if (stream.empty()) continue;
    ++files;
    TRGBImage ours;
    ASSERT_TRUE(RenderPDFBytes(bytes, 150, ours, nullptr, password)) << rel;
    TRGBImage poppler, mupdf;
    const double a = RenderWithPdftoppm(plain, 150, poppler) ? ImageAgreement(ours, poppler) : 0;
    const double b = RenderWithMutool(plain, 150, mupdf) ? ImageAgreement(ours, mupdf) : 0;
    std::printf("%-52s pdftoppm %.4f  mutool %.4f%s\n", rel.c_str(), a, b, peersFail.count(rel) ? "  (peers fail)" : "");
    if (!peersFail.count(rel)) {
      EXPECT_GE(std::max(a, b), kMatchShare) << rel;
    }
  }
  RunCommand("rm -rf " + tmp);
  EXPECT_GE(files, 55);
}

namespace {

// A one-page PDF with the JBIG2 image drawn 1:1, with a globals stream (6 0 R)
// when one is given.
std::string JBIG2PagePDF(const std::string& data, const std::string& globals, int width, int height) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  const std::string draw = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
          "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
      "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
          " /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode" +
          (globals.empty() ? "" : " /DecodeParms << /JBIG2Globals 6 0 R >>") + " /Length " +
          std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"};
  if (!globals.empty())
    objs.push_back("<< /Length " + std::to_string(globals.size()) + " >>\nstream\n" + globals + "\nendstream");
  return AssembleTestPDF(objs);
}

}  // namespace

// The symbol dictionary of a corpus stream, moved into a globals stream with
// its page association made 0, decodes like the original, like jbig2dec
// with the same globals, and through the image decoder's JBIG2Globals.
TEST(JBIG2Corpus, GlobalSymbolDictionaryDecodesLikeTheOriginal) {
  const std::string root = CorpusRoot();
  if (root.empty()) GTEST_SKIP() << "VELOMIRA_CORPUS not set";
  const std::string pdf = root + "/render/bitmap-symbol.pdf";
  const std::string data = RunCommand("qpdf --show-object=5 --raw-stream-data '" + pdf + "' 2>/dev/null");
  ASSERT_FALSE(data.empty());
  // Walk the segment headers (short forms): the dictionary is type 0.
  std::string globals, page;
  for (size_t at = 0; at + 11 <= data.size();) {
    const size_t start = at;
    const int type = uint8_t(data[at + 4]) & 0x3F;
    const size_t count = uint8_t(data[at + 5]) >> 5;
    at += 6 + count;  // segment numbers below 257: a byte per reference
    const size_t pageAt = at;
    at += 1;
    const size_t length = size_t(uint8_t(data[at])) << 24 | size_t(uint8_t(data[at + 1])) << 16 |
                          size_t(uint8_t(data[at + 2])) << 8 | uint8_t(data[at + 3]);
    at += 4 + length;
    std::string segment = data.substr(start, at - start);
    if (type == 0) {
      segment[pageAt - start] = 0;
      globals += segment;
    } else {
      page += segment;
    }
  }
  ASSERT_FALSE(globals.empty());
  TJBIG2Decoder original, split;
  ASSERT_TRUE(original.Decode(Bytes(data.begin(), data.end())));
  ASSERT_TRUE(split.Decode(Bytes(page.begin(), page.end()), Bytes(globals.begin(), globals.end())));
  EXPECT_EQ(Rows(split), Rows(original));
  // jbig2dec reads the same pair.
  char tmpl[] = "/tmp/velomira-jbig2g-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string tmp = tmpl;
  std::ofstream(tmp + "/g.bin", std::ios::binary) << globals;
  std::ofstream(tmp + "/s.bin", std::ios::binary) << page;
  if (HasTool("jbig2dec")) {
    RunCommand("jbig2dec -t pbm -o " + tmp + "/ref.pbm " + tmp + "/g.bin " + tmp + "/s.bin >/dev/null 2>&1");
    EXPECT_EQ(Differences(ReadPbm(tmp + "/ref.pbm"), split), 0u);
  }
  RunCommand("rm -rf " + tmp);
  // Through a page: the JBIG2Globals stream reaches the decoder.
  TRGBImage withGlobals, whole;
  ASSERT_TRUE(RenderPDFBytes(JBIG2PagePDF(page, globals, original.Width, original.Height), 72, withGlobals));
  ASSERT_TRUE(RenderPDFBytes(JBIG2PagePDF(data, "", original.Width, original.Height), 72, whole));
  EXPECT_GE(ImageAgreement(withGlobals, whole), 0.9999);
  TRGBImage without;
  ASSERT_TRUE(RenderPDFBytes(JBIG2PagePDF(page, "", original.Width, original.Height), 72, without));
  EXPECT_LT(ImageAgreement(without, whole), 0.99);
}
