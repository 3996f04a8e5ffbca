// SPDX-License-Identifier: Apache-2.0
// A minimal little-endian TIFF around one already encoded strip (CCITT fax or
// LZW data), built in memory so that a TIFF decoder can read the strip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TMemoryStream;

struct TTIFFEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint32_t Count = 0;
  uint32_t Value = 0;
};

class TPDFTIFFMaker {
 public:
  enum : uint8_t { kindG4 = 1, kindLZW = 3, kindG3OneD = 4, kindG3TwoD = 5 };

  std::string Data;  // the encoded strip
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t CompressionKind = 0;  // other kinds write no Compression entry
  bool Photometric = false;     // true: black is zero; false: white is zero
  int32_t XResolution = 96;     // dots per inch; 0 or less writes none
  int32_t YResolution = 96;
  bool ByteAlign = false;  // Group 3 lines start on a byte

  // Writes the file into the (empty) stream; false when its offsets would pass
  // 32 bits, and nothing is written then.
  bool Write(TMemoryStream& stream);
  const std::vector<TTIFFEntry>& Entries() const { return FEntries; }

 private:
  void AddEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value);
  void AddLongEntry(uint16_t tag, uint32_t value) { AddEntry(tag, 4, 1, value); }
  void AddShortEntry(uint16_t tag, uint16_t value) { AddEntry(tag, 3, 1, value); }
  void AddRationalEntry(uint16_t tag, uint32_t numerator, uint32_t denominator);

  std::vector<TTIFFEntry> FEntries;
  std::string FFile;
  uint64_t FDataOffset = 0;
};

// Group 4 data of at least height white rows (every 1 bit is a vertical-0
// code); stands in for byte-aligned Group 4 data, which TIFF cannot describe.
std::string MakeBlankG4Strip(int32_t width, int32_t height);
