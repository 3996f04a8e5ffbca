// SPDX-License-Identifier: Apache-2.0
// The byte reader and the three entropy decoders of the JBIG2 decoder: the
// MQ arithmetic decoder with its integer procedures, Huffman tables (the
// fifteen standard ones and tables built at run time) and MMR.
#include <algorithm>
#include <array>
#include <cstring>

#include "images/CcittFax.h"
#include "images/Jbig2Decoder.h"

// ---- TStreamReader --------------------------------------------------------

uint8_t TStreamReader::NextByte() {
  // Past Limit it sets Overrun and yields 0 without advancing. After a byte read, bit reads start
  // at the top bit of the following byte.
  BitPosition = 7;
  if (BytePosition >= Limit) {
    Overrun = true;
    return 0;
  }
  return Data[BytePosition++];
}

// Bytes are packed big-endian, so 0x12 then 0x34 with count 2 give 0x1234. Counts above 4 shift
// the first bytes out of the 32-bit result.
uint32_t TStreamReader::NextBytesBE(int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | NextByte();
  return v;
}

// Bits come most significant first: BitPosition 7 is the top bit, and after bit 0 the cursor moves
// to the next byte. At Limit it yields 0 and sets Overrun.
int32_t TStreamReader::NextBit() {
  if (BytePosition >= Limit) {
    Overrun = true;
    return 0;
  }
  const int32_t bit = (Data[BytePosition] >> BitPosition) & 1;
  if (--BitPosition < 0) {
    BitPosition = 7;
    ++BytePosition;
  }
  return bit;
}

uint32_t TStreamReader::NextBits(int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 1) | uint32_t(NextBit());
  return v;
}

// The target is computed in signed 64 bits and clamped to 0..Size, so a negative or oversized
// offset stops at an end of the data instead of wrapping around as size_t.
void TStreamReader::MoveBy(int64_t count) {
  const int64_t to = int64_t(BytePosition) + count;
  MoveTo(size_t(std::clamp<int64_t>(to, 0, int64_t(Size))));
}

// The position is clamped to Size rather than Limit, and reading restarts at the top bit. Overrun
// is left as it was.
void TStreamReader::MoveTo(size_t position) {
  BytePosition = std::min(position, Size);
  BitPosition = 7;
}

// Each offset is one signed byte, x before y, so 0xFD reads as -3.
void TStreamReader::ReadAT(int count, int32_t* x, int32_t* y) {
  for (int i = 0; i < count; ++i) {
    x[i] = int8_t(NextByte());
    y[i] = int8_t(NextByte());
  }
}

void TStreamReader::ByteAlign() {
  if (BitPosition != 7) {
    BitPosition = 7;
    ++BytePosition;
  }
}

// ---- Arithmetic decoding --------------------------------------------------

const TMQState kMQStates[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

namespace {

// A retained table is copied only when its size matches, and is otherwise ignored. A table of the
// right size is zeroed in place; any other is replaced by a fresh table of the size asked for.
void ResizeOrClear(TArithmeticDecoderStats& table, size_t size, const TArithmeticDecoderStats* retained) {
  if (retained && retained->ContextSize() == size) {
    table = *retained;
    return;
  }
  if (table.ContextSize() == size) table.Reset();
  else table = TArithmeticDecoderStats(size);
}

}  // namespace

void TArithmeticDecoderStats::CopyFrom(const TArithmeticDecoderStats& other) {
  const size_t n = std::min(Entries.size(), other.Entries.size());
  std::copy_n(other.Entries.begin(), n, Entries.begin());
}

TArithmeticDecoder::TArithmeticDecoder(TStreamReader& reader) : Reader(reader) {}

// Past the readable bytes the decoder sees 0xFF, as after the coder's own
// end marker.
uint8_t TArithmeticDecoder::Byte(size_t at) const { return at < Reader.Limit ? Reader.Data[at] : 0xFF; }

// Feeds the next byte into CLow and sets CT, the bits left before another byte is needed. After
// 0xFF, a byte above 0x8F is a marker: it is not consumed, and 0xFF00 (ones) is fed instead, so
// decoding runs on without entering the marker. Any other byte after 0xFF carries a stuffed bit,
// so it is shifted by 9 and gives only 7 bits.
void TArithmeticDecoder::ByteIn() {
  // The first time the byte supply reaches the last readable byte, the number of decisions made so
  // far is kept in DecisionsAtEnd. Later calls only bump PastEnd.
  if (Position + 1 >= Reader.Limit && PastEnd++ == 0) DecisionsAtEnd = Decisions;
  if (Byte(Position) == 0xFF) {
    if (Byte(Position + 1) > 0x8F) {
      CLow += 0xFF00;
      CT = 8;
    } else {
      ++Position;
      CLow += uint32_t(Byte(Position)) << 9;
      CT = 7;
    }
  } else {
    ++Position;
    CLow += uint32_t(Byte(Position)) << 8;
    CT = 8;
  }
  if (CLow > 0xFFFF) {
    CHigh += CLow >> 16;
    CLow &= 0xFFFF;
  }
}

// Starts at the reader's current byte without moving the reader. With bytes B0 and B1 (no 0xFF),
// CHigh becomes B0 << 7 joined with the top 7 bits of B1, CLow keeps the lowest bit of B1 in bit
// 15, and CT ends at 1. Segments here call it after resetting their context tables.
void TArithmeticDecoder::StartDecoder() {
  Position = Reader.BytePosition;
  PastEnd = 0;
  Decisions = DecisionsAtEnd = 0;
  CHigh = Byte(Position);
  CLow = 0;
  ByteIn();
  CHigh = ((CHigh << 7) & 0xFFFF) | ((CLow >> 9) & 0x7F);
  CLow = (CLow << 7) & 0xFFFF;
  CT -= 7;
  A = 0x8000;
}

// Each context entry packs the state index above bit 0 and the more probable symbol in bit 0. Qe
// is the size of the less probable subinterval. The symbol, the state change and the
// renormalisation all follow from comparing CHigh and the rest of the interval with Qe.
int32_t TArithmeticDecoder::DecodeDecision(TArithmeticDecoderStats& table, uint32_t context) {
  // A context past the table's end yields 0 without counting a decision or touching any state.
  if (context >= table.Entries.size()) return 0;
  ++Decisions;
  uint8_t& entry = table.Entries[context];
  uint32_t index = entry >> 1, mps = entry & 1;
  const TMQState& q = kMQStates[index];
  const uint32_t qe = q.Qe;
  int32_t d;
  uint32_t a = A - qe;
  // CHigh below Qe places the code in the Qe subinterval. When the rest of the interval, a, is
  // smaller than Qe, the two subintervals are exchanged, so this case then yields the more
  // probable symbol.
  if (CHigh < qe) {
    // LPS exchange
    if (a < qe) {
      a = qe;
      d = int32_t(mps);
      index = q.NMPS;
    } else {
      a = qe;
      d = int32_t(1 ^ mps);
      // In states with Switch set, decoding the less probable symbol swaps which symbol is more
      // probable.
      if (q.Switch) mps = uint32_t(d);
      index = q.NLPS;
    }
  } else {
    CHigh -= qe;
    // When the shrunk interval still has its top bit set, no renormalisation is needed and the
    // context keeps its state.
    if (a & 0x8000) {
      A = a;
      return int32_t(mps);
    }
    // MPS exchange
    if (a < qe) {
      d = int32_t(1 ^ mps);
      if (q.Switch) mps = uint32_t(d);
      index = q.NLPS;
    } else {
      d = int32_t(mps);
      index = q.NMPS;
    }
  }
  // Doubles the interval and shifts one code bit from CLow into CHigh until the interval's top bit
  // is set again, fetching a byte whenever CT reaches 0. The state and symbol chosen above are
  // then written back to the context.
  do {
    if (CT == 0) ByteIn();
    a <<= 1;
    CHigh = ((CHigh << 1) & 0xFFFF) | ((CLow >> 15) & 1);
    CLow = (CLow << 1) & 0xFFFF;
    --CT;
  } while ((a & 0x8000) == 0);
  A = a;
  entry = uint8_t((index << 1) | mps);
  return d;
}

// PREV is the context. Below 256 the bit is simply appended. From 256 on, the low nine bits of the
// shifted value are kept with bit 8 forced on: PREV 300 and bit 1 give 601, whose low nine bits
// are 89, ored with 256 to make 345.
int32_t TArithmeticDecoder::DecodeIntegerBit(TArithmeticDecoderStats& table) {
  const int32_t bit = DecodeDecision(table, PREV);
  PREV = PREV < 256 ? (PREV << 1) | uint32_t(bit) : (((PREV << 1) | uint32_t(bit)) & 511) | 256;
  return bit;
}

// A sign bit comes first, then up to five prefix bits that choose how many magnitude bits follow
// and what offset they add: the ranges are 0..3, 4..19, 20..83, 84..339, 340..4435 and 4436 up.
// For example, sign 0, prefix 1 then 0, and magnitude bits 0101 give 5 + 4 = 9. Each call restarts
// PREV at 1.
bool TArithmeticDecoder::DecodeInteger(TArithmeticDecoderStats& table, int32_t& value) {
  PREV = 1;
  const int32_t s = DecodeIntegerBit(table);
  int bits;
  int64_t offset;
  if (!DecodeIntegerBit(table)) {
    bits = 2, offset = 0;
  } else if (!DecodeIntegerBit(table)) {
    bits = 4, offset = 4;
  } else if (!DecodeIntegerBit(table)) {
    bits = 6, offset = 20;
  } else if (!DecodeIntegerBit(table)) {
    bits = 8, offset = 84;
  } else if (!DecodeIntegerBit(table)) {
    bits = 12, offset = 340;
  } else {
    bits = 32, offset = 4436;
  }
  uint32_t v = 0;
  for (int i = 0; i < bits; ++i) v = (v << 1) | uint32_t(DecodeIntegerBit(table));
  int64_t result = int64_t(v) + offset;
  if (s) result = -result;
  // A negative zero is the out-of-band result: value is set to 0 and false is returned.
  if (s && result == 0) {
    value = 0;
    return false;
  }
  // Values past 32 bits come only from damaged data.
  value = int32_t(std::clamp<int64_t>(result, INT32_MIN + 1, INT32_MAX));
  return true;
}

// Reads codeLength bits most significant first; each bit is decided in IAID with the bits so far,
// led by a 1, as its context, and the leading 1 is subtracted at the end. With codeLength 3 and
// bits 1, 0, 1, prev goes 3, 6, 13, giving 13 - 8 = 5.
uint32_t TArithmeticDecoder::DecodeSymbolId(int32_t codeLength) {
  uint32_t prev = 1;
  for (int32_t i = 0; i < codeLength; ++i) prev = (prev << 1) | uint32_t(DecodeDecision(IAID, prev));
  return prev - (uint32_t(1) << codeLength);
}

// Template 0 uses 16-bit contexts, template 1 uses 13 bits, and templates 2 and 3 use 10 bits.
// Masking with 3 keeps any value inside the size table.
void TArithmeticDecoder::ResetGenericContexts(int32_t templ, const TArithmeticDecoderStats* retained) {
  static constexpr size_t sizes[4] = {1u << 16, 1u << 13, 1u << 10, 1u << 10};
  ResizeOrClear(GenericContexts, sizes[templ & 3], retained);
}

void TArithmeticDecoder::ResetRefinementContexts(int32_t templ, const TArithmeticDecoderStats* retained) {
  ResizeOrClear(RefinementContexts, templ ? (1u << 10) : (1u << 13), retained);
}

// Zeroes the thirteen fixed integer tables and gives IAID 2^(codeLength + 1) entries, with the
// exponent held to 1..31: codeLength 5 gives 64 entries.
void TArithmeticDecoder::ResetIntegerContexts(int32_t codeLength) {
  for (auto* t : {&IADH, &IADW, &IAEX, &IAAI, &IADT, &IAIT, &IAFS, &IADS, &IARDX, &IARDY, &IARDW, &IARDH, &IARI})
    t->Reset();
  ResizeOrClear(IAID, size_t(1) << std::clamp(codeLength + 1, 1, 31), nullptr);
}

// ---- Huffman decoding -----------------------------------------------------

namespace {

struct TStdLine {
  int32_t RangeLow, PrefixLength, RangeLength, Code;
};

// The lines of T.88 Tables B.1 to B.15: range low, prefix length, range
// length (or one of the kinds), code. Lower-range lines and OOB lines carry
// their kind; the last ordinary line of each table is its upper range.
constexpr int32_t L = kHuffmanLower, O = kHuffmanOOB;
// In kB1 the value 20 lies in the line starting at 16, so it is coded as prefix 10 followed by 20
// - 16 = 4 in 8 bits.
constexpr TStdLine kB1[] = {{0, 1, 4, 0x0}, {16, 2, 8, 0x2}, {272, 3, 16, 0x6}, {65808, 3, 32, 0x7}};
constexpr TStdLine kB2[] = {{0, 1, 0, 0x0},   {1, 2, 0, 0x2},    {2, 3, 0, 0x6}, {3, 4, 3, 0xe},
                            {11, 5, 6, 0x1e}, {75, 6, 32, 0x3e}, {0, 6, O, 0x3f}};
constexpr TStdLine kB3[] = {{-256, 8, 8, 0xfe}, {0, 1, 0, 0x0},   {1, 2, 0, 0x2},       {2, 3, 0, 0x6},
                            {3, 4, 3, 0xe},     {11, 5, 6, 0x1e}, {-257, 8, L, 0xff}, {75, 7, 32, 0x7e},
                            {0, 6, O, 0x3e}};
constexpr TStdLine kB4[] = {{1, 1, 0, 0x0},  {2, 2, 0, 0x2},   {3, 3, 0, 0x6},
                            {4, 4, 3, 0xe}, {12, 5, 6, 0x1e}, {76, 5, 32, 0x1f}};
constexpr TStdLine kB5[] = {{-255, 7, 8, 0x7e}, {1, 1, 0, 0x0},   {2, 2, 0, 0x2},       {3, 3, 0, 0x6},
                            {4, 4, 3, 0xe},     {12, 5, 6, 0x1e}, {-256, 7, L, 0x7f}, {76, 6, 32, 0x3e}};
constexpr TStdLine kB6[] = {{-2048, 5, 10, 0x1c}, {-1024, 4, 9, 0x8}, {-512, 4, 8, 0x9}, {-256, 4, 7, 0xa},
                            {-128, 5, 6, 0x1d},   {-64, 5, 5, 0x1e},  {-32, 4, 5, 0xb},  {0, 2, 7, 0x0},
                            {128, 3, 7, 0x2},     {256, 3, 8, 0x3},   {512, 4, 9, 0xc},  {1024, 4, 10, 0xd},
                            {-2049, 6, L, 0x3e},  {2048, 6, 32, 0x3f}};
constexpr TStdLine kB7[] = {{-1024, 4, 9, 0x8}, {-512, 3, 8, 0x0}, {-256, 4, 7, 0x9},  {-128, 5, 6, 0x1a},
                            {-64, 5, 5, 0x1b},  {-32, 4, 5, 0xa},  {0, 4, 5, 0xb},     {32, 5, 5, 0x1c},
                            {64, 5, 6, 0x1d},   {128, 4, 7, 0xc},  {256, 3, 8, 0x1},   {512, 3, 9, 0x2},
                            {1024, 3, 10, 0x3}, {-1025, 5, L, 0x1e}, {2048, 5, 32, 0x1f}};
constexpr TStdLine kB8[] = {{-15, 8, 3, 0xfc},  {-7, 9, 1, 0x1fc}, {-5, 8, 1, 0xfd},   {-3, 9, 0, 0x1fd},
                            {-2, 7, 0, 0x7c},   {-1, 4, 0, 0xa},   {0, 2, 1, 0x0},     {2, 5, 0, 0x1a},
                            {3, 6, 0, 0x3a},    {4, 3, 4, 0x4},    {20, 6, 1, 0x3b},   {22, 4, 4, 0xb},
                            {38, 4, 5, 0xc},    {70, 5, 6, 0x1b},  {134, 5, 7, 0x1c},  {262, 6, 7, 0x3c},
                            {390, 7, 8, 0x7d},  {646, 6, 10, 0x3d}, {-16, 9, L, 0x1fe}, {1670, 9, 32, 0x1ff},
                            {0, 2, O, 0x1}};
constexpr TStdLine kB9[] = {{-31, 8, 4, 0xfc},  {-15, 9, 2, 0x1fc}, {-11, 8, 2, 0xfd},   {-7, 9, 1, 0x1fd},
                            {-5, 7, 1, 0x7c},   {-3, 4, 1, 0xa},    {-1, 3, 1, 0x2},     {1, 3, 1, 0x3},
                            {3, 5, 1, 0x1a},    {5, 6, 1, 0x3a},    {7, 3, 5, 0x4},      {39, 6, 2, 0x3b},
                            {43, 4, 5, 0xb},    {75, 4, 6, 0xc},    {139, 5, 7, 0x1b},   {267, 5, 8, 0x1c},
                            {523, 6, 8, 0x3c},  {779, 7, 9, 0x7d},  {1291, 6, 11, 0x3d}, {-32, 9, L, 0x1fe},
                            {3339, 9, 32, 0x1ff}, {0, 2, O, 0x0}};
constexpr TStdLine kB10[] = {{-21, 7, 4, 0x7a},  {-5, 8, 0, 0xfc},    {-4, 7, 0, 0x7b},   {-3, 5, 0, 0x18},
                             {-2, 2, 2, 0x0},    {2, 5, 0, 0x19},     {3, 6, 0, 0x36},    {4, 7, 0, 0x7c},
                             {5, 8, 0, 0xfd},    {6, 2, 6, 0x1},      {70, 5, 5, 0x1a},   {102, 6, 5, 0x37},
                             {134, 6, 6, 0x38},  {198, 6, 7, 0x39},   {326, 6, 8, 0x3a},  {582, 6, 9, 0x3b},
                             {1094, 6, 10, 0x3c}, {2118, 7, 11, 0x7d}, {-22, 8, L, 0xfe},  {4166, 8, 32, 0xff},
                             {0, 2, O, 0x2}};
constexpr TStdLine kB11[] = {{1, 1, 0, 0x0},    {2, 2, 1, 0x2},    {4, 4, 0, 0xc},    {5, 4, 1, 0xd},
                             {7, 5, 1, 0x1c},   {9, 5, 2, 0x1d},   {13, 6, 2, 0x3c},  {17, 7, 2, 0x7a},
                             {21, 7, 3, 0x7b},  {29, 7, 4, 0x7c},  {45, 7, 5, 0x7d},  {77, 7, 6, 0x7e},
                             {141, 7, 32, 0x7f}};
constexpr TStdLine kB12[] = {{1, 1, 0, 0x0},   {2, 2, 0, 0x2},   {3, 3, 1, 0x6},   {5, 5, 0, 0x1c},
                             {6, 5, 1, 0x1d},  {8, 6, 1, 0x3c},  {10, 7, 0, 0x7a}, {11, 7, 1, 0x7b},
                             {13, 7, 2, 0x7c}, {17, 7, 3, 0x7d}, {25, 7, 4, 0x7e}, {41, 8, 5, 0xfe},
                             {73, 8, 32, 0xff}};
constexpr TStdLine kB13[] = {{1, 1, 0, 0x0},    {2, 3, 0, 0x4},    {3, 4, 0, 0xc},    {4, 5, 0, 0x1c},
                             {5, 4, 1, 0xd},    {7, 3, 3, 0x5},    {15, 6, 1, 0x3a},  {17, 6, 2, 0x3b},
                             {21, 6, 3, 0x3c},  {29, 6, 4, 0x3d},  {45, 6, 5, 0x3e},  {77, 7, 6, 0x7e},
                             {141, 7, 32, 0x7f}};
constexpr TStdLine kB14[] = {{-2, 3, 0, 0x4}, {-1, 3, 0, 0x5}, {0, 1, 0, 0x0}, {1, 3, 0, 0x6}, {2, 3, 0, 0x7}};
constexpr TStdLine kB15[] = {{-24, 7, 4, 0x7c}, {-8, 6, 2, 0x3c}, {-4, 5, 1, 0x1c},  {-2, 4, 0, 0xc},
                             {-1, 3, 0, 0x4},   {0, 1, 0, 0x0},   {1, 3, 0, 0x5},    {2, 4, 0, 0xd},
                             {3, 5, 1, 0x1d},   {5, 6, 2, 0x3d},  {9, 7, 4, 0x7d},   {-25, 7, L, 0x7e},
                             {25, 7, 32, 0x7f}};

template <size_t N>
THuffmanTable MakeStandard(const TStdLine (&lines)[N]) {
  THuffmanTable t;
  for (const TStdLine& l : lines) t.Lines.push_back({l.RangeLow, l.PrefixLength, l.RangeLength, l.Code});
  t.Lines.push_back({0, 0, kHuffmanEnd, 0});
  t.Index();
  return t;
}

}  // namespace

// Order lists the lines with prefix lengths 1..32, other than the end line, sorted by length and
// then code. LengthStart[len] is the first Order position whose length is at least len, so lines
// of length len run from LengthStart[len] to LengthStart[len + 1]. Filling through 33 gives length
// 32 its end bound. Lines of prefix length 0 are never matched.
void THuffmanTable::Index() {
  Order.clear();
  for (size_t i = 0; i < Lines.size(); ++i)
    if (Lines[i].RangeLength != kHuffmanEnd && Lines[i].PrefixLength > 0 && Lines[i].PrefixLength <= 32)
      Order.push_back(int32_t(i));
  std::stable_sort(Order.begin(), Order.end(), [&](int32_t a, int32_t b) {
    const THuffmanLine &x = Lines[size_t(a)], &y = Lines[size_t(b)];
    return x.PrefixLength != y.PrefixLength ? x.PrefixLength < y.PrefixLength
                                            : uint32_t(x.Code) < uint32_t(y.Code);
  });
  size_t at = 0;
  for (int32_t len = 0; len <= 33; ++len) {
    while (at < Order.size() && Lines[size_t(Order[at])].PrefixLength < len) ++at;
    LengthStart[len] = int32_t(at);
  }
}

// The fifteen tables are built once, on the first call. n is clamped to 1..15, so 0 gives B.1.
const THuffmanTable& THuffmanDecoder::StandardTable(int n) {
  static const std::array<THuffmanTable, 15> tables = {
      MakeStandard(kB1),  MakeStandard(kB2),  MakeStandard(kB3),  MakeStandard(kB4),  MakeStandard(kB5),
      MakeStandard(kB6),  MakeStandard(kB7),  MakeStandard(kB8),  MakeStandard(kB9),  MakeStandard(kB10),
      MakeStandard(kB11), MakeStandard(kB12), MakeStandard(kB13), MakeStandard(kB14), MakeStandard(kB15)};
  return tables[size_t(std::clamp(n, 1, 15) - 1)];
}

// Assigns canonical codes. Each length's first code is the previous length's first code plus that
// length's line count, shifted left by one, and lines of a length take consecutive codes in their
// order. count[0] is zeroed so length-0 lines, which get no code, do not shift the rest. Lengths
// 1, 2, 3, 3 get codes 0, 10, 110 and 111.
THuffmanTable THuffmanDecoder::AssignCodes(std::vector<THuffmanLine> lines) {
  int32_t lenMax = 0;
  std::vector<int64_t> count(34, 0);
  for (auto& l : lines) {
    l.PrefixLength = std::clamp(l.PrefixLength, 0, 32);
    lenMax = std::max(lenMax, l.PrefixLength);
    ++count[size_t(l.PrefixLength)];
  }
  int64_t firstCode = 0;
  count[0] = 0;
  for (int32_t len = 1; len <= lenMax; ++len) {
    firstCode = (firstCode + count[size_t(len - 1)]) << 1;
    int64_t code = firstCode;
    for (auto& l : lines)
      if (l.PrefixLength == len) l.Code = int32_t(uint32_t(code++));
  }
  THuffmanTable t;
  t.Lines = std::move(lines);
  t.Lines.push_back({0, 0, kHuffmanEnd, 0});
  t.Index();
  return t;
}

void TTablesSegment::DecodeSegment() {
  // T.88 B.2: flags, the lowest and highest value of the table's ordinary
  // lines, then bit-packed prefix and range lengths.
  const uint8_t flags = Reader.NextByte();
  // Flag bit 0 asks for an out-of-band line. Bits 1-3 and 4-6 hold the prefix and range bit widths
  // less one, so each width is 1..8.
  const bool oob = flags & 1;
  const int prefixBits = ((flags >> 1) & 7) + 1, rangeBits = ((flags >> 4) & 7) + 1;
  const int64_t low = int32_t(Reader.NextBytesBE(4)), high = int32_t(Reader.NextBytesBE(4));
  // The bounds are signed. On an overrun or an empty range, Table is not assigned.
  if (Reader.Overrun || low >= high) return;
  std::vector<THuffmanLine> lines;
  // Each line takes bits of the segment's data, which bounds their count.
  for (int64_t at = low; at < high;) {
    const int32_t prefix = int32_t(Reader.NextBits(prefixBits)), range = int32_t(Reader.NextBits(rangeBits));
    if (Reader.Overrun || range > 32) return;
    // Each line covers 2^range values from at: with low 0, high 10 and range lengths 3 then 1,
    // lines start at 0 (covering 0..7) and at 8 (covering 8..9), and at then reaches 10.
    lines.push_back({int32_t(at), prefix, range, 0});
    at += int64_t(1) << range;
  }
  // After the ordinary lines come the lower-range line just below low, the upper-range line at
  // high with 32 extra bits, and the optional out-of-band line; each of these reads only a prefix
  // length.
  lines.push_back({int32_t(low - 1), int32_t(Reader.NextBits(prefixBits)), kHuffmanLower, 0});
  lines.push_back({int32_t(high), int32_t(Reader.NextBits(prefixBits)), 32, 0});
  if (oob) lines.push_back({0, int32_t(Reader.NextBits(prefixBits)), kHuffmanOOB, 0});
  if (Reader.Overrun) return;
  Table = THuffmanDecoder::AssignCodes(std::move(lines));
}

// Reads one bit at a time and, at each length up to 32, binary-searches that length's lines for
// the code read so far. value is -1 whenever false is returned, which covers out-of-band, no match
// and data running out.
bool THuffmanDecoder::DecodeValue(const THuffmanTable& table, int32_t& value) {
  value = -1;
  uint32_t code = 0;
  for (int32_t len = 1; len <= 32; ++len) {
    code = (code << 1) | uint32_t(Reader.NextBit());
    const int32_t* first = table.Order.data() + table.LengthStart[len];
    const int32_t* last = table.Order.data() + table.LengthStart[len + 1];
    const int32_t* hit = std::lower_bound(first, last, code, [&](int32_t i, uint32_t c) {
      return uint32_t(table.Lines[size_t(i)].Code) < c;
    });
    if (hit == last || uint32_t(table.Lines[size_t(*hit)].Code) != code) {
      // Once the data runs out, NextBit returns only zeros, so the search stops instead of
      // matching on them.
      if (Reader.Overrun) return false;
      continue;
    }
    const THuffmanLine& line = table.Lines[size_t(*hit)];
    if (line.RangeLength == kHuffmanOOB) return false;
    int64_t v;
    // Lower-range lines count down: with kB3's line at -257, extra bits of 5 give -262. Lines with
    // no extra bits stand for their RangeLow alone.
    if (line.RangeLength == kHuffmanLower) v = int64_t(line.RangeLow) - int64_t(Reader.NextBits(32));
    else if (line.RangeLength > 0) v = int64_t(line.RangeLow) + int64_t(Reader.NextBits(std::min(line.RangeLength, 32)));
    else v = line.RangeLow;
    value = int32_t(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
    return true;
  }
  return false;
}

// ---- MMR ------------------------------------------------------------------

void TMMRDecoder::DecodeBitmap(TJBIG2Bitmap& bitmap, int64_t dataLength) {
  // Decodes MMR data from the reader's byte, over at most dataLength bytes, or over all that
  // remains when dataLength is negative. The fax decoder's rows are packed most significant bit
  // first and are unpacked to one byte per pixel. The reader moves past the whole size when
  // dataLength is given, when the bitmap is empty or when its size is refused.
  const size_t start = Reader.BytePosition;
  size_t size = Reader.Remaining();
  if (dataLength >= 0) size = size_t(std::min<int64_t>(dataLength, int64_t(size)));
  if (bitmap.Width > 0 && bitmap.Height > 0) {
    TCCITTFaxDecoder fax(bitmap.Width, bitmap.Height, 1, false, false, 1);
    fax.EndOfBlock = true;
    TCCITTByteArray rows;
    if (fax.SizeAllowed()) {
      fax.Decode(-1, Reader.Data + start, size, rows);
      const size_t rowBytes = size_t(fax.RowBytes());
      for (int32_t y = 0; y < fax.RowsDecoded; ++y) {
        const uint8_t* in = rows.data() + size_t(y) * rowBytes;
        uint8_t* out = bitmap.Row(y);
        for (int32_t x = 0; x < bitmap.Width; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
      }
      if (dataLength < 0) {
        // The data of each bitmap ends with EOFB, then the next starts on a
        // byte boundary.
        size_t bits = fax.BitsRead();
        auto bitAt = [&](size_t b) { return (b >> 3) < size ? (Reader.Data[start + (b >> 3)] >> (7 - (b & 7))) & 1 : 0; };
        uint32_t next = 0;
        for (size_t i = 0; i < 24; ++i) next = (next << 1) | uint32_t(bitAt(bits + i));
        // When the next 24 bits are the EOFB pattern, they count as read: 100 bits read plus an
        // EOFB make 124 bits, rounded up to 16 bytes.
        if (next == 0x001001) bits += 24;
        size = std::min(size, (bits + 7) / 8);
      }
    }
  }
  Reader.MoveTo(start + size);
}
