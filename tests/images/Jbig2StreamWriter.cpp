// SPDX-License-Identifier: Apache-2.0
#include "tests/images/Jbig2StreamWriter.h"

#include <algorithm>

#include "images/Jbig2Decoder.h"

// ---- MQ encoder (T.88 E.2) ------------------------------------------------

TMQEncoder::TMQEncoder() = default;

// The context entry holds (state index << 1) | MPS. A shrinks by Qe. An MPS that leaves A at
// 0x8000 or more only adds Qe to C and needs no renormalisation. Otherwise, when A < Qe, the two
// sub-intervals are exchanged. The new state is stored before Renormalise runs.
void TMQEncoder::Encode(TContexts& contexts, uint32_t context, int bit) {
  uint8_t& entry = contexts[context];
  uint32_t index = entry >> 1, mps = entry & 1;
  const TMQState& q = kMQStates[index];
  A -= q.Qe;
  if (uint32_t(bit) == mps) {
    if (A & 0x8000) {
      C += q.Qe;
      return;
    }
    if (A < q.Qe) A = q.Qe;
    else C += q.Qe;
    index = q.NMPS;
  } else {
    if (A < q.Qe) C += q.Qe;
    else A = q.Qe;
    // The MPS flips only on an LPS in states that carry the switch flag.
    if (q.Switch) mps ^= 1;
    index = q.NLPS;
  }
  entry = uint8_t(index << 1 | mps);
  Renormalise();
}

// With qe = 1 and A = 0x8100, the first branch takes 256 decisions in one step and leaves A =
// 0x8000. The next one falls below 0x8000 + qe and goes through Encode.
void TMQEncoder::EncodeRepeated(TContexts& contexts, uint32_t context, int bit, uint64_t count) {
  while (count > 0) {
    const uint8_t entry = contexts[context];
    const uint32_t qe = kMQStates[entry >> 1].Qe;
    // MPS decisions that leave A at 0x8000 or above change nothing but A and C.
    if (uint32_t(bit) == (entry & 1u) && A >= 0x8000 + qe) {
      // Steps are capped so that A stays at 0x8000 or above after all of them, exactly the case in
      // which each single decision would skip both renormalisation and the state change.
      const uint64_t steps = std::min<uint64_t>(count, (A - 0x8000) / qe);
      A -= uint32_t(steps) * qe;
      C += uint32_t(steps) * qe;
      count -= steps;
      continue;
    }
    Encode(contexts, context, bit);
    --count;
  }
}

void TMQEncoder::Renormalise() {
  do {
    A <<= 1;
    C <<= 1;
    // CT counts shifts left before a byte is due, so ByteOut runs every eight shifts, or every
    // seven after stuffing.
    if (--CT == 0) ByteOut();
  } while ((A & 0x8000) == 0);
}

void TMQEncoder::ByteOut() {
  // The dummy first byte makes back() valid on the first call. After 0xFF only seven bits go out,
  // so the next byte is at most 0x7F.
  if (Out.back() == 0xFF) {
    Out.push_back(uint8_t(C >> 20));
    C &= 0xFFFFF;
    CT = 7;
    return;
  }
  // Bit 27 of C is a carry into the byte already written. If the carry turns that byte into 0xFF,
  // the carry is cleared and the stuffed seven-bit form follows.
  if (C >= 0x8000000) {
    ++Out.back();
    if (Out.back() == 0xFF) {
      C &= 0x7FFFFFF;
      Out.push_back(uint8_t(C >> 20));
      C &= 0xFFFFF;
      CT = 7;
      return;
    }
  }
  Out.push_back(uint8_t(C >> 19));
  C &= 0x7FFFF;
  CT = 8;
}

void TMQEncoder::EncodeIntegerBit(TContexts& table, uint32_t& prev, int bit) {
  Encode(table, prev, bit);
  // After eight bits, prev keeps its low eight bits with bit 8 set, so it stays within 512
  // contexts. For example, 300 with bit 0 gives (600 & 511) | 256 = 344.
  prev = prev < 256 ? (prev << 1) | uint32_t(bit) : (((prev << 1) | uint32_t(bit)) & 511) | 256;
}

// A value is coded as a sign, then a prefix of ones ended by a zero, then fixed bits of magnitude
// minus the range's offset. For example, 5 codes as 0, then 1 0, then the four bits 0001 of 5 - 4.
// The last range has five ones and no zero.
void TMQEncoder::EncodeInteger(TContexts& table, int64_t value) {
  uint32_t prev = 1;
  EncodeIntegerBit(table, prev, value < 0);
  const uint64_t magnitude = uint64_t(value < 0 ? -value : value);
  static constexpr struct {
    uint64_t Below;
    int Prefix, Bits;
    uint64_t Offset;
  } kRanges[] = {{4, 0, 2, 0}, {20, 1, 4, 4}, {84, 2, 6, 20}, {340, 3, 8, 84}, {4436, 4, 12, 340}, {~0ull, 5, 32, 4436}};
  for (const auto& r : kRanges) {
    if (magnitude >= r.Below) continue;
    for (int i = 0; i < r.Prefix; ++i) EncodeIntegerBit(table, prev, 1);
    if (r.Prefix < 5) EncodeIntegerBit(table, prev, 0);
    for (int i = r.Bits - 1; i >= 0; --i) EncodeIntegerBit(table, prev, int((magnitude - r.Offset) >> i & 1));
    return;
  }
}

// Sign 1, prefix 0 and two zero value bits code minus zero.
void TMQEncoder::EncodeOOB(TContexts& table) {
  uint32_t prev = 1;
  for (int bit : {1, 0, 0, 0}) EncodeIntegerBit(table, prev, bit);
}

// prev grows by one bit per decision without wrapping. A codeLength of 0 codes nothing.
void TMQEncoder::EncodeSymbolId(TContexts& table, uint32_t id, int codeLength) {
  uint32_t prev = 1;
  for (int i = codeLength - 1; i >= 0; --i) {
    const int bit = int(id >> i & 1);
    Encode(table, prev, bit);
    prev = prev << 1 | uint32_t(bit);
  }
}

// C is given as many low one bits as the interval allows, the remaining bits are flushed in two
// bytes, and the 0xFF 0xAC marker follows. A trailing 0xFF is reused as the marker's first byte,
// and the dummy byte is dropped.
TJBIG2Bytes TMQEncoder::Finish() {
  const uint32_t top = C + A;
  C |= 0xFFFF;
  if (C >= top) C -= 0x8000;
  C <<= CT;
  ByteOut();
  C <<= CT;
  ByteOut();
  if (Out.back() != 0xFF) Out.push_back(0xFF);
  Out.push_back(0xAC);
  return TJBIG2Bytes(Out.begin() + 1, Out.end());
}

// ---- Segments -------------------------------------------------------------

void PutBE32(TJBIG2Bytes& out, uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// The header is a 4-byte number, the type byte, the referred-to count in the top three bits of one
// byte, one byte per referred segment, the page byte and a 4-byte data length.
void AppendSegment(TJBIG2Bytes& out, uint32_t number, uint8_t type, const TJBIG2Bytes& data,
                   const std::vector<uint8_t>& referred, uint8_t page) {
  PutBE32(out, number);
  out.push_back(type);
  out.push_back(uint8_t(referred.size() << 5));
  out.insert(out.end(), referred.begin(), referred.end());
  out.push_back(page);
  PutBE32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

TJBIG2Bytes PageInformation(uint32_t width, uint32_t height) {
  TJBIG2Bytes d;
  // Width and height are followed by two zero resolutions.
  for (uint32_t v : {width, height, 0u, 0u}) PutBE32(d, v);
  d.insert(d.end(), {0, 0, 0});  // flags, no striping
  return d;
}

TJBIG2Bytes RegionInformation(uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
  TJBIG2Bytes d;
  for (uint32_t v : {width, height, x, y}) PutBE32(d, v);
  // The region information is 17 bytes: size, place, then the combination operator.
  d.push_back(0);  // OR
  return d;
}

namespace {

using TContexts = TMQEncoder::TContexts;

// Template 0's nominal AT pixels.
const TJBIG2Bytes kNominalAT = {0x03, 0xFF, 0xFD, 0xFF, 0x02, 0xFE, 0xFE, 0xFE};

// A symbol dictionary (arithmetic, template 0) of white symbols of one
// height, all exported.
TJBIG2Bytes WhiteSymbols(uint32_t width, uint32_t height, uint32_t count) {
  // The two flag bytes select arithmetic coding, template 0 and no refinement. The exported and
  // new symbol counts are both count.
  TJBIG2Bytes d = {0x00, 0x00};
  d.insert(d.end(), kNominalAT.begin(), kNominalAT.end());
  PutBE32(d, count);
  PutBE32(d, count);
  TMQEncoder mq;
  TContexts generic(1 << 16), dh(512), dw(512), ex(512);
  // All the symbols form one height class, whose delta height is the height itself.
  mq.EncodeInteger(dh, height);
  for (uint32_t i = 0; i < count; ++i) {
    // The first symbol's width delta is the full width and later deltas are 0, so every symbol is
    // width wide.
    mq.EncodeInteger(dw, i == 0 ? width : 0);
    // White pixels with white neighbours all take context 0.
    mq.EncodeRepeated(generic, 0, 0, uint64_t(width) * height);
  }
  // OOB ends the height class. The export runs then mark 0 symbols skipped and count exported.
  mq.EncodeOOB(dw);
  mq.EncodeInteger(ex, 0);
  mq.EncodeInteger(ex, count);
  const TJBIG2Bytes coded = mq.Finish();
  d.insert(d.end(), coded.begin(), coded.end());
  return d;
}

}  // namespace

std::vector<THostileJBIG2Stream> HostileJBIG2Streams() {
  constexpr uint32_t kSide = 16384;  // 2^28 pixels: the most one bitmap may have
  std::vector<THostileJBIG2Stream> streams;
  {
    TJBIG2Bytes s;
    // Both symbols need 2^28 pixels each, for a page of 100 x 100.
    AppendSegment(s, 0, 48, PageInformation(100, 100));
    AppendSegment(s, 1, 0, WhiteSymbols(kSide, kSide, 2));
    streams.push_back({"jbig2-huge-symbols.pdf", s, 100, 100});
  }
  {
    // A refinement of the page's own pixels, far larger than the page.
    TJBIG2Bytes s;
    AppendSegment(s, 0, 48, PageInformation(100, 100));
    TJBIG2Bytes region = RegionInformation(kSide, kSide, 0, 0);
    region.push_back(0x01);  // template 1, no typical prediction
    TMQEncoder mq;
    TContexts refinement(1 << 10);
    // The 2^28 white decisions take one context. EncodeRepeated batches them, so the stream stays
    // small.
    mq.EncodeRepeated(refinement, 0, 0, uint64_t(kSide) * kSide);
    const TJBIG2Bytes coded = mq.Finish();
    region.insert(region.end(), coded.begin(), coded.end());
    AppendSegment(s, 1, 42, region);
    streams.push_back({"jbig2-huge-refinement.pdf", s, 100, 100});
  }
  {
    // Two 1 x 1 patterns on a grid of 8192 x 8192 cells two pixels apart.
    TJBIG2Bytes s;
    AppendSegment(s, 0, 48, PageInformation(100, 100));
    // The flag byte 0x00 selects arithmetic coding. The pattern size is 1 x 1 and the gray maximum
    // is 1, so there are two patterns whose collective bitmap is 2 x 1, coded as two white
    // decisions below.
    TJBIG2Bytes patterns = {0x00, 1, 1};
    PutBE32(patterns, 1);
    {
      TMQEncoder mq;
      TContexts generic(1 << 16);
      mq.EncodeRepeated(generic, 0, 0, 2);
      const TJBIG2Bytes coded = mq.Finish();
      patterns.insert(patterns.end(), coded.begin(), coded.end());
    }
    AppendSegment(s, 1, 16, patterns);
    TJBIG2Bytes halftone = RegionInformation(kSide, kSide, 0, 0);
    halftone.push_back(0x00);
    // The grid is 8192 x 8192 cells, and its offsets follow as two zeros.
    PutBE32(halftone, kSide / 2);
    PutBE32(halftone, kSide / 2);
    PutBE32(halftone, 0);
    PutBE32(halftone, 0);
    halftone.insert(halftone.end(), {0x02, 0x00, 0x00, 0x00});  // step 2 pixels across
    TMQEncoder mq;
    TContexts generic(1 << 16);
    // A gray maximum of 1 needs one bit plane: one white decision per cell.
    mq.EncodeRepeated(generic, 0, 0, uint64_t(kSide / 2) * (kSide / 2));
    const TJBIG2Bytes coded = mq.Finish();
    halftone.insert(halftone.end(), coded.begin(), coded.end());
    // The halftone refers to segment 1 for its patterns.
    AppendSegment(s, 2, 22, halftone, {1});
    streams.push_back({"jbig2-huge-halftone.pdf", s, 100, 100});
  }
  return streams;
}

TJBIG2Bytes RefinementOffsetsPast32Bits() {
  TJBIG2Bytes s;
  AppendSegment(s, 0, 48, PageInformation(16, 16));
  AppendSegment(s, 1, 0, WhiteSymbols(1, 1, 1));
  // A 16 x 16 text region at the origin draws from the one 1 x 1 white symbol of segment 1.
  TJBIG2Bytes text = RegionInformation(16, 16, 0, 0);
  text.insert(text.end(), {0x80, 0x02});  // refinement template 1
  PutBE32(text, 1);                       // one instance
  TMQEncoder mq;
  TContexts dt(512), fs(512), ri(512), rdw(512), rdh(512), rdx(512), rdy(512), ds(512);
  mq.EncodeInteger(dt, 0);  // the first strip
  mq.EncodeInteger(dt, 0);
  mq.EncodeInteger(fs, 0);
  // One symbol: its ID takes no bits.
  mq.EncodeInteger(ri, 1);
  // INT32_MAX lies past 4436, so it takes the 32-bit range. Added to the symbol's width of 1, it
  // passes the 32-bit range.
  mq.EncodeInteger(rdw, INT32_MAX);
  mq.EncodeInteger(rdh, 0);
  mq.EncodeInteger(rdx, INT32_MAX);
  mq.EncodeInteger(rdy, 0);
  // OOB in the delta S ends the strip after its one instance.
  mq.EncodeOOB(ds);
  const TJBIG2Bytes coded = mq.Finish();
  text.insert(text.end(), coded.begin(), coded.end());
  AppendSegment(s, 2, 6, text, {1});
  return s;
}

TJBIG2Bytes TallPageForASmallPicture() {
  return {0x00, 0x00, 0x80, 0x00, 0x30, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x10, 0x00,
          0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x27, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
}
