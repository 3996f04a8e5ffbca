// SPDX-License-Identifier: Apache-2.0
// JBIG2 data written for the tests: the MQ coder as T.88 Annex E writes it,
// the integer and symbol ID codes of Annex A, segment headers, and the
// hostile streams that ask the decoder for far more than the page they
// draw (each a few kilobytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TJBIG2Bytes = std::vector<uint8_t>;

class TMQEncoder {
 public:
  // A table of contexts, one state byte each ((state index << 1) | MPS) as
  // the decoder keeps them.
  using TContexts = std::vector<uint8_t>;

  TMQEncoder();
  void Encode(TContexts& contexts, uint32_t context, int bit);
  // The same decision count times (white runs of large bitmaps), as fast
  // as the coder's state allows.
  void EncodeRepeated(TContexts& contexts, uint32_t context, int bit, uint64_t count);
  // IAx (a table of 512 contexts); OOB is the code for minus zero.
  void EncodeInteger(TContexts& table, int64_t value);
  void EncodeOOB(TContexts& table);
  // IAID (a table of 2^(codeLength + 1) contexts).
  void EncodeSymbolId(TContexts& table, uint32_t id, int codeLength);
  // The coded bytes, ended by the 0xFF 0xAC marker.
  TJBIG2Bytes Finish();

 private:
  void EncodeIntegerBit(TContexts& table, uint32_t& prev, int bit);
  void Renormalise();
  void ByteOut();

  uint32_t A = 0x8000, C = 0;
  int CT = 12;
  TJBIG2Bytes Out{0};  // the first byte is the coder's dummy, dropped at the end
};

void PutBE32(TJBIG2Bytes& out, uint32_t value);
// A segment header (short forms) and its data.
void AppendSegment(TJBIG2Bytes& out, uint32_t number, uint8_t type, const TJBIG2Bytes& data,
                   const std::vector<uint8_t>& referred = {}, uint8_t page = 1);
TJBIG2Bytes PageInformation(uint32_t width, uint32_t height);
TJBIG2Bytes RegionInformation(uint32_t width, uint32_t height, uint32_t x, uint32_t y);

struct THostileJBIG2Stream {
  std::string Name;
  TJBIG2Bytes Stream;
  int32_t Width = 0, Height = 0;  // the picture's size in the image dictionary
};

// Streams for a 100 x 100 picture that ask for hundreds of megabytes of
// bitmaps and as many decoded pixels, coded validly: a symbol dictionary
// with two 16384 x 16384 symbols, a refinement region and a halftone region
// of 16384 x 16384 pixels each.
std::vector<THostileJBIG2Stream> HostileJBIG2Streams();
// A text region whose one refined instance has offsets past 32 bits.
TJBIG2Bytes RefinementOffsetsPast32Bits();
// The fuzzer's 47 bytes: a page of 16 x 16,777,215 pixels (268 MB, one byte
// a pixel) with nothing drawn on it but a truncated symbol dictionary.
TJBIG2Bytes TallPageForASmallPicture();
