// SPDX-License-Identifier: Apache-2.0
// Decoder of CCITT fax data (ITU-T T.4 Group 3 one- and two-dimensional,
// T.6 Group 4) into a packed one-bit raster: row r starts at byte
// r * RowBytes, RowBytes = (Columns + 7) / 8, first pixel in bit 7, 1 = black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using TCCITTByteArray = std::vector<uint8_t>;
using TCCITTIntegerArray = std::vector<int32_t>;

class TCCITTFaxDecoder {
 public:
  // Widths and heights beyond these are refused before anything is allocated.
  static constexpr int32_t MaxColumns = 1 << 20;
  static constexpr int64_t MaxRasterBytes = int64_t(256) << 20;

  // fillOrder 1: first bit is a byte's most significant; 2: its least.
  TCCITTFaxDecoder(int32_t columns, int32_t rows, int32_t fillOrder, bool encodedByteAlign,
                   bool fillBits, int32_t bitsPerComponent);

  // Whether the sizes are within the caps (the decoding operations refuse
  // the data otherwise).
  bool SizeAllowed() const;
  int32_t RowBytes() const { return (Columns + 7) / 8; }

  // Each fills Output with Rows rows (white where nothing was decoded) and
  // returns true when every row decoded cleanly; false when decoding stopped
  // early (end of block, damage). Rows decoded before the stop stay, and
  // RowsDecoded says how many there are; Error names the fault, if any.
  bool DecodeMH(TCCITTByteArray& output, const TCCITTByteArray& data);   // K = 0
  bool DecodeMR(TCCITTByteArray& output, const TCCITTByteArray& data);   // K > 0
  bool DecodeMMR(TCCITTByteArray& output, const TCCITTByteArray& data);  // K < 0
  // The same on a plain byte range; k picks the coding by its sign.
  bool Decode(int32_t k, const uint8_t* data, size_t size, TCCITTByteArray& output);

  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t BitsPerComponent = 1;
  bool EncodedByteAlign = false;
  int32_t FillOrder = 1;
  bool FillBitsMode = false;
  // Group 4 / Group 3: stop at an end-of-block code (EOFB, RTC) before Rows.
  bool EndOfBlock = true;
  int32_t RowsDecoded = 0;
  std::string Error;
  // Bits taken from the data by the last decode (where the next data starts).
  size_t BitsRead() const { return BitPos; }

 private:
  uint32_t PeekBits(int n) const;
  void SkipBits(int n) { BitPos += size_t(n); }
  bool AtEnd() const { return BitPos >= BitCount; }
  void SkipToByteBoundary() { BitPos = (BitPos + 7) & ~size_t(7); }
  // Fill zeros then 000000000001; consumed when present.
  bool SkipEOL();
  // Moves to the next EOL code past from; false (at the end) when none.
  bool SeekEOL(size_t from);
  // One run of the colour: make-up codes and a terminating code; -1 on an
  // invalid code or an EOL.
  int32_t ReadRun(bool black);
  int32_t ReadMode();
  void AddPixels(int32_t a1, int32_t black);
  void AddPixelsNeg(int32_t a1, int32_t black);
  bool Decode1DRow();
  bool Decode2DRow(bool& endOfBlock);
  // The code words of uncompressed mode up to its exit; black takes the
  // colour that follows. False on an invalid code or the end of the data.
  bool DecodeUncompressed(int32_t& black);
  void PutRow(uint8_t* row) const;

  const uint8_t* Src = nullptr;
  size_t BitCount = 0;
  size_t BitPos = 0;
  TCCITTIntegerArray CodingElements;
  TCCITTIntegerArray ReferenceElements;
  int32_t CodingPos = 0;
};
