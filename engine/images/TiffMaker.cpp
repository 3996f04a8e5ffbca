// SPDX-License-Identifier: Apache-2.0
#include "images/TiffMaker.h"

#include "platform/Stream.h"

namespace {

// Writes the low byte first, matching the "II" (little-endian) byte order set in the header. It
// does not grow s, so at + 1 must already lie inside it.
void Put16(std::string& s, uint64_t at, uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}

// The low 16 bits go first, so the four bytes are little-endian too.
void Put32(std::string& s, uint64_t at, uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// For example, 228 becomes 256, while 288 stays 288.
uint64_t RoundUp32(uint64_t v) { return (v + 31) / 32 * 32; }

}  // namespace

void TPDFTIFFMaker::AddEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  FEntries.push_back(TTIFFEntry{tag, type, count, value});
}

void TPDFTIFFMaker::AddRationalEntry(uint16_t tag, uint32_t numerator, uint32_t denominator) {
  // Grows the file with zeros when the rational lands past its end, which also pads the gap left
  // by RoundUp32.
  if (FFile.size() < FDataOffset + 8) FFile.resize(FDataOffset + 8, '\0');
  Put32(FFile, FDataOffset, numerator);
  Put32(FFile, FDataOffset + 4, denominator);
  // Type 5 (RATIONAL) does not fit in the entry, so the entry holds the file offset of the 8 bytes
  // just written.
  AddEntry(tag, 5, 1, uint32_t(FDataOffset));
  FDataOffset += 8;
}

// Entries are added in ascending tag order, as a TIFF directory needs, so any new tag must keep
// that order.
bool TPDFTIFFMaker::Write(TMemoryStream& stream) {
  // The largest file: header, strip, padding, two rationals, the directory.
  if (uint64_t(Data.size()) + 128 + 32 + 16 + 32 + 32 + 2 + 16 * 12 + 4 > 0xFFFFFFFFull) return false;
  FEntries.clear();
  // The first 128 bytes are reserved for the header. The header is written last, once the
  // directory offset is known.
  FFile.assign(128, '\0');
  FDataOffset = 128;
  const bool resolution = XResolution > 0 && YResolution > 0;
  AddLongEntry(256, uint32_t(Width));
  AddLongEntry(257, uint32_t(Height));
  AddShortEntry(258, 1);
  switch (CompressionKind) {
    case kindG4: AddShortEntry(259, 4); break;
    case kindLZW: AddShortEntry(259, 5); break;
    case kindG3OneD:
    case kindG3TwoD: AddShortEntry(259, 3); break;
    default: break;
  }
  AddShortEntry(262, Photometric ? 1 : 0);
  AddShortEntry(266, 1);
  FFile += Data;
  // With 100 strip bytes, 128 + 100 = 228 rounds to 256. The rationals then sit at 256 and 264,
  // leaving FDataOffset at 272.
  FDataOffset = RoundUp32(128 + uint64_t(Data.size()));
  AddLongEntry(273, 128);
  AddShortEntry(277, 1);
  AddLongEntry(278, uint32_t(Height));
  AddLongEntry(279, uint32_t(Data.size()));
  if (resolution) {
    AddRationalEntry(282, uint32_t(XResolution), 1);
    AddRationalEntry(283, uint32_t(YResolution), 1);
  }
  // In the T4Options value, bit 0 marks two-dimensional coding and bit 2 marks fill bits that
  // byte-align the lines.
  if (CompressionKind == kindG3OneD || CompressionKind == kindG3TwoD)
    AddLongEntry(292, (CompressionKind == kindG3TwoD ? 1 : 0) + (ByteAlign ? 4 : 0));
  else if (CompressionKind == kindG4)
    AddLongEntry(293, 0);
  if (resolution) AddShortEntry(296, 2);
  // Continuing the example, 272 + 32 = 304 rounds to 320.
  const uint64_t directory = RoundUp32(FDataOffset + 32);
  if (FFile.size() < directory) FFile.resize(directory, '\0');
  FFile[0] = FFile[1] = 'I';
  Put16(FFile, 2, 42);
  Put32(FFile, 4, uint32_t(directory));
  // The directory is a 2-byte entry count, 12 bytes per entry, then a zero 4-byte next-directory
  // offset.
  FFile.resize(directory + 2 + 12 * FEntries.size() + 4, '\0');
  Put16(FFile, directory, uint32_t(FEntries.size()));
  uint64_t at = directory + 2;
  for (const TTIFFEntry& e : FEntries) {
    Put16(FFile, at, e.Tag);
    Put16(FFile, at + 2, e.Type);
    Put32(FFile, at + 4, e.Count);
    Put32(FFile, at + 8, e.Value);
    at += 12;
  }
  const bool ok = stream.WriteString(FFile);
  FFile.clear();
  return ok;
}

std::string MakeBlankG4Strip(int32_t width, int32_t height) {
  (void)width;
  // Each 0xFF byte carries eight one-bits. Height 10 gives 10 / 8 + 1 = 2 bytes, which is 16 codes
  // for 10 rows. A negative height gives an empty strip.
  return std::string(size_t(height < 0 ? 0 : height / 8 + 1), '\xFF');
}
