// SPDX-License-Identifier: Apache-2.0
#include "images/CcittFax.h"

#include <algorithm>
#include <cstring>

namespace {

// One code word as a string of '0' and '1' characters with the run length it stands for. ReadRun
// treats a Run below 64 as a terminating code that ends the run, and anything else as a make-up
// code that is summed with what follows.
struct TCode {
  const char* Bits;
  int16_t Run;
};

// T.4 terminating and make-up codes.
const TCode WhiteCodes[] = {
    {"00110101", 0},    {"000111", 1},      {"0111", 2},        {"1000", 3},        {"1011", 4},
    {"1100", 5},        {"1110", 6},        {"1111", 7},        {"10011", 8},       {"10100", 9},
    {"00111", 10},      {"01000", 11},      {"001000", 12},     {"000011", 13},     {"110100", 14},
    {"110101", 15},     {"101010", 16},     {"101011", 17},     {"0100111", 18},    {"0001100", 19},
    {"0001000", 20},    {"0010111", 21},    {"0000011", 22},    {"0000100", 23},    {"0101000", 24},
    {"0101011", 25},    {"0010011", 26},    {"0100100", 27},    {"0011000", 28},    {"00000010", 29},
    {"00000011", 30},   {"00011010", 31},   {"00011011", 32},   {"00010010", 33},   {"00010011", 34},
    {"00010100", 35},   {"00010101", 36},   {"00010110", 37},   {"00010111", 38},   {"00101000", 39},
    {"00101001", 40},   {"00101010", 41},   {"00101011", 42},   {"00101100", 43},   {"00101101", 44},
    {"00000100", 45},   {"00000101", 46},   {"00001010", 47},   {"00001011", 48},   {"01010010", 49},
    {"01010011", 50},   {"01010100", 51},   {"01010101", 52},   {"00100100", 53},   {"00100101", 54},
    {"01011000", 55},   {"01011001", 56},   {"01011010", 57},   {"01011011", 58},   {"01001010", 59},
    {"01001011", 60},   {"00110010", 61},   {"00110011", 62},   {"00110100", 63},   {"11011", 64},
    {"10010", 128},     {"010111", 192},    {"0110111", 256},   {"00110110", 320},  {"00110111", 384},
    {"01100100", 448},  {"01100101", 512},  {"01101000", 576},  {"01100111", 640},  {"011001100", 704},
    {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},   {"010011011", 1728},
};

// The longest black code has 13 bits, the most of the three tables, which sets RunBits.
const TCode BlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216},
    {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408},
    {"0000001010101", 1472}, {"0000001011010", 1536}, {"0000001011011", 1600},
    {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Extended make-up codes, shared by both colours.
const TCode ExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// The order is relied on: mV0 to mVR3 are consecutive, so mode - mV0 gives the right shift 0..3,
// and mVL1 to mVL3 are consecutive, so mode - mVL1 + 1 gives the left shift 1..3. mInvalid marks
// 7-bit prefixes that no mode code starts.
enum TMode : int8_t { mInvalid = -1, mPass, mHoriz, mV0, mVR1, mVR2, mVR3, mVL1, mVL2, mVL3, mEnd, mExt };

// No mode code is longer than seven bits, so one 7-bit peek indexes a 128-entry table.
const struct {
  const char* Bits;
  TMode Mode;
} ModeCodes[] = {
    {"1", mV0},        {"011", mVR1},     {"000011", mVR2}, {"0000011", mVR3}, {"010", mVL1},
    {"000010", mVL2},  {"0000010", mVL3}, {"001", mHoriz},  {"0001", mPass},   {"0000001", mExt},
    {"0000000", mEnd},
};

// Width of the run lookup index: every code of the three run tables fits in 13 bits.
constexpr int RunBits = 13;

// One slot of a prefix-indexed run table; Length is the code's bit count and is what ReadRun
// skips.
struct TRunEntry {
  int16_t Run = 0;
  uint8_t Length = 0;  // 0: no code
};

// Lookup tables indexed by the next bits of the data: every index whose leading bits equal a code
// holds that code, so one peek and one index decode a word whatever its length.
struct TTables {
  TRunEntry White[1 << RunBits];
  TRunEntry Black[1 << RunBits];
  uint8_t ModeLength[128] = {};
  TMode Mode[128] = {};
  uint8_t Reverse[256] = {};

  // Fills every 13-bit index that begins with the code. For a 4-bit code of value 7, first is 7 <<
  // 9 = 3584 and count is 512, so slots 3584..4095 get the entry. The codes are prefix-free, so
  // the ranges of different codes do not overlap.
  static void Put(TRunEntry* table, const TCode& c) {
    const int len = int(std::strlen(c.Bits));
    uint32_t v = 0;
    for (int i = 0; i < len; ++i) v = (v << 1) | uint32_t(c.Bits[i] == '1');
    const uint32_t first = v << (RunBits - len), count = 1u << (RunBits - len);
    for (uint32_t i = 0; i < count; ++i) table[first + i] = {c.Run, uint8_t(len)};
  }

  TTables() {
    for (const TCode& c : WhiteCodes) Put(White, c);
    for (const TCode& c : BlackCodes) Put(Black, c);
    // The extended make-up codes are valid in either colour, so they go into both tables.
    for (const TCode& c : ExtendedCodes) {
      Put(White, c);
      Put(Black, c);
    }
    // Slots whose 7 bits start no mode code stay mInvalid, which Decode2DRow reports as an invalid
    // code.
    for (int i = 0; i < 128; ++i) Mode[i] = mInvalid;
    for (const auto& m : ModeCodes) {
      const int len = int(std::strlen(m.Bits));
      uint32_t v = 0;
      for (int i = 0; i < len; ++i) v = (v << 1) | uint32_t(m.Bits[i] == '1');
      // The same prefix fill as Put, at seven bits; ModeLength keeps how many of the peeked bits
      // the mode really uses.
      const uint32_t first = v << (7 - len), count = 1u << (7 - len);
      for (uint32_t i = 0; i < count; ++i) {
        Mode[first + i] = m.Mode;
        ModeLength[first + i] = uint8_t(len);
      }
    }
    // Bit-reversed bytes for FillOrder 2 data, so that PeekBits can always read most significant
    // bit first; for example 0x01 becomes 0x80 and 0x06 becomes 0x60.
    for (int i = 0; i < 256; ++i) {
      uint8_t r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= uint8_t(0x80 >> b);
      Reverse[i] = r;
    }
  }
};

// Built once, on the first call, as a function-local static; every later call returns the same
// tables.
const TTables& Tables() {
  static const TTables tables;
  return tables;
}

}  // namespace

// Only stores the parameters; Decode checks the size caps and the fill order before it reads
// anything.
TCCITTFaxDecoder::TCCITTFaxDecoder(int32_t columns, int32_t rows, int32_t fillOrder,
                                   bool encodedByteAlign, bool fillBits, int32_t bitsPerComponent)
    : Columns(columns),
      Rows(rows),
      BitsPerComponent(bitsPerComponent),
      EncodedByteAlign(encodedByteAlign),
      FillOrder(fillOrder),
      FillBitsMode(fillBits) {}

// The product is taken in 64 bits so that it cannot overflow. At the widest, 1 << 20 columns,
// RowBytes is 131072, so at most 2048 rows pass the 256 MiB cap.
bool TCCITTFaxDecoder::SizeAllowed() const {
  return Columns > 0 && Columns <= MaxColumns && Rows > 0 &&
         int64_t(RowBytes()) * Rows <= MaxRasterBytes;
}

// Returns the next n bits without consuming them, from a 24-bit window that starts at the byte
// holding BitPos. With n at most 13 and a bit offset at most 7, the bits wanted always lie inside
// those 24.
uint32_t TCCITTFaxDecoder::PeekBits(int n) const {
  // Bytes past the end read as zero.
  const size_t byte = BitPos >> 3;
  const size_t total = BitCount >> 3;
  uint32_t v;
  // Fast path only for most-significant-first data with three whole bytes left; otherwise bytes
  // are gathered one by one, with zeros past the end and reversal for FillOrder 2.
  if (byte + 3 <= total && FillOrder == 1) {
    v = uint32_t(Src[byte]) << 16 | uint32_t(Src[byte + 1]) << 8 | Src[byte + 2];
  } else {
    v = 0;
    for (size_t i = 0; i < 3; ++i) {
      uint8_t b = byte + i < total ? Src[byte + i] : 0;
      if (FillOrder == 2) b = Tables().Reverse[b];
      v = (v << 8) | b;
    }
  }
  // Example: BitPos 10 and n 4 give byte 1 and offset 2; the shift is 24 - 2 - 4 = 18 and the mask
  // 0xF, which yields bits 2..5 of byte 1, counted from its top bit.
  return (v >> (24 - int(BitPos & 7) - n)) & ((1u << n) - 1);
}

// Scans one bit at a time. On success BitPos is left at the start of the EOL rather than past it,
// so that the next row's SkipEOL consumes it.
bool TCCITTFaxDecoder::SeekEOL(size_t from) {
  // The next 000000000001 after from (where the row began), at or after the
  // position decoding stopped at, so that every resynchronisation moves on.
  size_t at = std::max(from + 1, BitPos >= 11 ? BitPos - 11 : 0);
  // Only positions where all 12 bits of the code lie inside the data are tried.
  for (; at + 12 <= BitCount; ++at) {
    BitPos = at;
    if (PeekBits(12) == 1) return true;
  }
  // With no EOL left, moving to the end makes AtEnd stop Decode's loop.
  BitPos = BitCount;
  return false;
}

// Any number of fill zeros is accepted before the 1. On failure BitPos is restored, so the row
// decodes from where it was.
bool TCCITTFaxDecoder::SkipEOL() {
  // Fill zeros, then the EOL code 000000000001; no code word starts with
  // more than seven zeros, so eleven or more zeros and a one are an EOL.
  const size_t save = BitPos;
  size_t zeros = 0;
  while (BitPos < BitCount && PeekBits(1) == 0) {
    ++BitPos;
    ++zeros;
  }
  // The terminating 1 must be inside the data; eleven zeros at the very end are not taken as an
  // EOL.
  if (zeros >= 11 && BitPos < BitCount) {
    ++BitPos;
    return true;
  }
  BitPos = save;
  return false;
}

// Adds make-up codes until a terminating code arrives.
int32_t TCCITTFaxDecoder::ReadRun(bool black) {
  const TRunEntry* table = black ? Tables().Black : Tables().White;
  int64_t run = 0;
  for (;;) {
    // Stops a read that has run more than 64 bits past the data, where PeekBits yields only zeros.
    if (BitPos > BitCount + 64) return -1;
    const TRunEntry& e = table[PeekBits(RunBits)];
    if (e.Length == 0) {
      // Twelve bits equal to 1 are an EOL; only the message differs, and the result is -1 either
      // way.
      Error = PeekBits(12) == 1 ? (black ? "EOL code word encountered in Black run."
                                         : "EOL code word encountered in White run.")
                                : "Invalid code encountered.";
      return -1;
    }
    SkipBits(e.Length);
    run += e.Run;
    // Caps the sum so that a long chain of make-up codes cannot grow past int32. For example, with
    // 100 columns the sum is held at 2660, and AddPixels later cuts it to 100.
    if (run > int64_t(Columns) + 2560) run = int64_t(Columns) + 2560;  // cut at the row end later
    if (e.Run < 64) return int32_t(run);
  }
}

// Consumes only the bits of the mode found; on an invalid code BitPos is left where it was.
int32_t TCCITTFaxDecoder::ReadMode() {
  const uint32_t v = PeekBits(7);
  const TMode m = Tables().Mode[v];
  if (m == mInvalid) return mInvalid;
  SkipBits(Tables().ModeLength[v]);
  return m;
}

// CodingElements lists the changing positions of the row being built. Even indices are where a
// black span starts and odd ones where it ends, and CodingPos is the last one set. Adding a run of
// the other colour opens a new element; a run of the same colour extends the last one, and a run
// that does not move past it changes nothing. Example with 10 columns: white 3, black 4, white 3
// give [3, 7, 10] with CodingPos 2.
void TCCITTFaxDecoder::AddPixels(int32_t a1, int32_t black) {
  int32_t* cl = CodingElements.data();
  // Keeping each element at or below Columns is what ends the row loops, which test for
  // cl[CodingPos] < Columns.
  if (a1 > Columns) a1 = Columns;  // runs past the row end are cut
  if (a1 > cl[CodingPos]) {
    if ((CodingPos & 1) ^ black) ++CodingPos;
    cl[CodingPos] = a1;
  }
}

// Vertical-left modes can put a1 left of the last element; the elements beyond a1 are dropped so
// the list stays increasing. An a1 equal to the last element changes nothing.
void TCCITTFaxDecoder::AddPixelsNeg(int32_t a1, int32_t black) {
  int32_t* cl = CodingElements.data();
  if (a1 > cl[CodingPos]) {
    AddPixels(a1, black);
  } else if (a1 < cl[CodingPos]) {
    if (a1 < 0) a1 = 0;
    while (CodingPos > 0 && a1 < cl[CodingPos - 1]) --CodingPos;
    cl[CodingPos] = a1;
  }
}

// Runs alternate, starting with white, until the last element reaches Columns. A white run of 0
// leaves the list unchanged, so a row that starts black begins with cl[0] = 0. On a bad code it
// returns false with the row only partly built.
bool TCCITTFaxDecoder::Decode1DRow() {
  CodingElements[0] = 0;
  CodingPos = 0;
  int32_t black = 0;
  while (CodingElements[CodingPos] < Columns) {
    const int32_t run = ReadRun(black != 0);
    if (run < 0) return false;
    AddPixels(CodingElements[CodingPos] + run, black);
    black ^= 1;
  }
  return true;
}

// The row just decoded, or the imaginary white row, becomes the reference. Its elements below
// Columns are copied; for the white row, whose cl[0] is Columns, none are.
bool TCCITTFaxDecoder::Decode2DRow(bool& endOfBlock) {
  int32_t* cl = CodingElements.data();
  int32_t* rl = ReferenceElements.data();
  int32_t i = 0;
  for (; cl[i] < Columns; ++i) rl[i] = cl[i];
  // The tail stays at Columns so that lookups past the last element stop there.
  std::fill(rl + i, rl + std::min<size_t>(i + 4, ReferenceElements.size()), Columns);
  cl[0] = 0;
  CodingPos = 0;
  int32_t refPos = 0, black = 0;
  // refPos is kept at or below lastRef so that rl[refPos + 1] stays inside the vector.
  const int32_t lastRef = int32_t(ReferenceElements.size()) - 2;
  // Moves refPos to the first reference element right of a0. It steps by two so that the element
  // keeps the parity, and with it the colour, that it had before.
  auto advance = [&] {
    while (rl[refPos] <= cl[CodingPos] && rl[refPos] < Columns) refPos += 2;
    refPos = std::min(refPos, lastRef);
  };
  while (cl[CodingPos] < Columns) {
    const int32_t mode = ReadMode();
    switch (mode) {
      // Pass mode: a0 moves to b2 and keeps its colour, so black is not toggled.
      case mPass:
        AddPixels(rl[refPos + 1], black);
        if (rl[refPos + 1] < Columns) refPos = std::min(refPos + 2, lastRef);
        break;
      // Horizontal mode: one run of the current colour, then one of the other. Since the colour
      // comes back to where it was, black is not toggled.
      case mHoriz: {
        const int32_t r1 = ReadRun(black != 0);
        if (r1 < 0) return false;
        const int32_t r2 = ReadRun(black == 0);
        if (r2 < 0) return false;
        AddPixels(cl[CodingPos] + r1, black);
        // The second run is added only when the first did not reach the end of the row.
        if (cl[CodingPos] < Columns) AddPixels(cl[CodingPos] + r2, black ^ 1);
        advance();
        break;
      }
      case mV0:
      case mVR1:
      case mVR2:
      case mVR3:
        // a1 = b1 + 0..3; for mVR2, mode - mV0 is 2.
        AddPixels(rl[refPos] + (mode - mV0), black);
        black ^= 1;
        if (cl[CodingPos] < Columns) {
          // One step changes the element's parity to match the new colour; advance then finds the
          // next b1 past the new a0.
          ++refPos;
          advance();
        }
        break;
      case mVL1:
      case mVL2:
      case mVL3:
        // a1 = b1 - 1..3; for mVL3, mode - mVL1 + 1 is 3.
        AddPixelsNeg(rl[refPos] - (mode - mVL1 + 1), black);
        black ^= 1;
        if (cl[CodingPos] < Columns) {
          // Stepping back also changes parity and lets b1 lie left of the old one; at index 0
          // there is nothing before it, so it steps forward instead.
          if (refPos > 0) --refPos;
          else ++refPos;
          advance();
        }
        break;
      case mExt:
        // 0000001 111 enters uncompressed mode; a0 then goes on with the
        // colour its exit code gives, b1 past it.
        if (PeekBits(3) != 7 || !DecodeUncompressed(black)) {
          if (Error.empty()) Error = "Invalid code encountered while decoding 2D group 4 compressed data.";
          return false;
        }
        // Starting from index black gives the parity of the colour that uncompressed mode exited
        // with; the scan then finds b1 past a0.
        refPos = black;
        while (refPos < lastRef && rl[refPos] <= cl[CodingPos] && rl[refPos] < Columns) refPos += 2;
        refPos = std::min(refPos, lastRef);
        break;
      // Seven zeros also match the padding PeekBits returns past the data. Decode decides whether
      // the end is accepted.
      case mEnd:
        // EOFB, an EOL or the end of the data.
        endOfBlock = true;
        return false;
      default:
        Error = "Invalid code encountered while decoding 2D compressed data.";
        return false;
    }
  }
  return true;
}

// Consumes the 111 that Decode2DRow peeked.
bool TCCITTFaxDecoder::DecodeUncompressed(int32_t& black) {
  SkipBits(3);
  // Each code word is its count of 0 bits up to a 1: up to four give that
  // many white pixels and a black one, five give five white pixels, six to
  // ten are the exit code with (zeros - 6) white pixels, and the bit after
  // it is the colour that coding goes on with.
  for (;;) {
    int zeros = 0;
    // Counting stops after eleven zeros, which is already invalid.
    while (zeros <= 10 && BitPos < BitCount && PeekBits(1) == 0) {
      ++BitPos;
      ++zeros;
    }
    // Example: 001 gives two white pixels and one black. 00000001 followed by 1 is an exit with
    // one white pixel, after which coding goes on in black.
    if (zeros > 10 || BitPos >= BitCount) return false;
    SkipBits(1);
    const int32_t a0 = CodingElements[CodingPos];
    if (zeros <= 4) {
      AddPixels(a0 + zeros, 0);
      // The black pixel follows the whites and is placed from the updated last element; when zeros
      // is 0 that element has not moved.
      AddPixels(CodingElements[CodingPos] + 1, 1);
    } else if (zeros == 5) {
      AddPixels(a0 + 5, 0);
    } else {
      AddPixels(a0 + zeros - 6, 0);
      black = int32_t(PeekBits(1));
      SkipBits(1);
      return true;
    }
  }
}

// Sets bits only, never clears them, so the row must already be zero; Decode's assign sees to
// that.
void TCCITTFaxDecoder::PutRow(uint8_t* row) const {
  const int32_t* cl = CodingElements.data();
  // Only complete start/end pairs are painted. A trailing even element sits at Columns and opens
  // an empty span: [3, 7, 10] paints 3..6 only.
  for (int32_t i = 0; i + 1 <= CodingPos; i += 2) {
    const int32_t start = cl[i], end = std::min(cl[i + 1], Columns);
    for (int32_t x = start; x < end;) {
      // Whole bytes are written at once when aligned. A span of 3..13 sets bits 3..7 and then
      // 8..12 one at a time, while a span of 0..16 writes two 0xFF bytes.
      if ((x & 7) == 0 && x + 8 <= end) {
        row[x >> 3] = 0xFF;
        x += 8;
      } else {
        row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        ++x;
      }
    }
  }
}

// Any k below 0 is Group 4, k = 0 is one-dimensional Group 3, and a positive k is Group 3 with a
// tag bit on each row; only the sign matters.
bool TCCITTFaxDecoder::Decode(int32_t k, const uint8_t* data, size_t size, TCCITTByteArray& output) {
  RowsDecoded = 0;
  Error.clear();
  if (!SizeAllowed() || (FillOrder != 1 && FillOrder != 2)) {
    Error = "Image size refused.";
    output.clear();
    return false;
  }
  const size_t rowBytes = size_t(RowBytes());
  // Every row starts white, so rows that are skipped or never reached stay white.
  output.assign(rowBytes * size_t(Rows), 0);
  Src = data;
  BitCount = size * 8;
  BitPos = 0;
  // Columns + 8 entries leaves room for every changing element of a row plus the tail that
  // Decode2DRow fills.
  CodingElements.assign(size_t(Columns) + 8, Columns);
  ReferenceElements.assign(size_t(Columns) + 8, Columns);
  // A single element at Columns is a row with no black, so the first two-dimensional row has an
  // all-white reference.
  CodingElements[0] = Columns;  // the imaginary white row above the first
  CodingPos = 0;

  bool endOfBlock = false;
  bool eolRows = false;  // Group 3 rows seen to start with EOLs
  while (RowsDecoded < Rows) {
    bool twoD = k < 0;
    if (k >= 0) {
      bool gotEOL = SkipEOL();
      // The check is on the EndOfBlock option; with the option off, a second EOL is not taken as
      // the end.
      if (gotEOL && EndOfBlock && RowsDecoded > 0) {
        // A second EOL in a row is the return to control.
        const size_t save = BitPos;
        // In two-dimensional Group 3 each EOL carries a tag bit, which lies between the two EOLs
        // of a return to control.
        if (k > 0) SkipBits(1);
        if (SkipEOL()) break;
        // Not a return to control: back to just after the first EOL, so the row decodes from
        // there.
        BitPos = save;
      }
      // With byte-aligned coding the EOL can start only after the fill to the next byte boundary.
      if (!gotEOL && EncodedByteAlign) {
        SkipToByteBoundary();
        gotEOL = SkipEOL();
      }
      if (gotEOL) {
        eolRows = true;
      } else if (eolRows && RowsDecoded > 0) {
        // The rows carry EOLs, and this one does not start at one: the row
        // before was damaged. Decoding picks up at the next EOL.
        if (Error.empty()) Error = "Damaged row skipped.";
        // Passing BitPos makes the search start past the current position, so repeated skips
        // always move on.
        if (!SeekEOL(BitPos)) break;
        continue;
      }
      if (k > 0) {
        // A tag bit of 1 means a one-dimensional row and 0 a two-dimensional one.
        twoD = PeekBits(1) == 0;
        SkipBits(1);
        if (RowsDecoded == 0 && twoD) {
          Error = "First scanline must be 1D encoded.";
          break;
        }
      }
    } else if (EncodedByteAlign && RowsDecoded > 0) {
      // Aligned Group 4 data starts each row after the first on a byte boundary.
      SkipToByteBoundary();
    }
    // With no bits left, the rows that remain stay white, and the code below names it unless
    // another fault already did.
    if (AtEnd()) break;
    const size_t rowStart = BitPos;
    const bool ok = twoD ? Decode2DRow(endOfBlock) : Decode1DRow();
    // The damaged row is counted but not painted, and decoding goes on from the EOL that SeekEOL
    // found.
    if (!ok && k >= 0 && SeekEOL(rowStart)) {
      // Group 3 rows start at an EOL: after damage, decoding picks up at the
      // next one. The damaged row stays white, and so does the reference of
      // a two-dimensional row after it.
      if (Error.empty()) Error = "Damaged row skipped.";
      endOfBlock = false;
      // Resets to the imaginary white row, which then serves as the reference for a following
      // two-dimensional row.
      CodingElements[0] = Columns;
      CodingPos = 0;
      ++RowsDecoded;
      continue;
    }
    if (!ok) {
      // Without the EndOfBlock option, a Group 4 end code is not accepted as a normal end, so the
      // message below is set.
      if (endOfBlock && k < 0 && !EndOfBlock) endOfBlock = false;
      break;
    }
    PutRow(output.data() + size_t(RowsDecoded) * rowBytes);
    ++RowsDecoded;
  }
  // Example: with 100 rows and data that ends after 60, RowsDecoded is 60, the error reads "Data
  // ended early." and the result is false.
  if (RowsDecoded < Rows && Error.empty() && !endOfBlock) Error = "Data ended early.";
  // Rows skipped over damage leave their message.
  return RowsDecoded == Rows && Error.empty();
}

// k = 0: one-dimensional Group 3.
bool TCCITTFaxDecoder::DecodeMH(TCCITTByteArray& output, const TCCITTByteArray& data) {
  return Decode(0, data.data(), data.size(), output);
}

// Any positive k gives the same decoding; 1 only selects per-row tag bits.
bool TCCITTFaxDecoder::DecodeMR(TCCITTByteArray& output, const TCCITTByteArray& data) {
  return Decode(1, data.data(), data.size(), output);
}

// Any negative k gives Group 4.
bool TCCITTFaxDecoder::DecodeMMR(TCCITTByteArray& output, const TCCITTByteArray& data) {
  return Decode(-1, data.data(), data.size(), output);
}
