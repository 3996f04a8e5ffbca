// SPDX-License-Identifier: Apache-2.0
// The byte-oriented PDF filters besides Flate: LZW, ASCII85 (both ways) and
// RunLength. Decoders append to the caller's string and return false for
// damaged data, keeping what they decoded before the damage; output stops at
// DecodedStreamLimit().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Flate.h"

class TStream;

class TPDFLZWDecompressor {
 public:
  uint8_t BitOrder = 1;         // 1: codes packed from the most significant bit (PDF); 0: least
  bool EarlyChangeOn = false;   // the code width grows one code early (PDF's EarlyChange 1)
  int32_t FirstCodeWidth = 9;

  // Decodes LZW data until its end code or the end of the input. False when
  // the output limit cut it; malformed codes are decoded as far as they go.
  bool Decode(std::string_view bytes, std::string& out);
  // Decode, then the predictor of parms (TIFF 2 or PNG 10-15).
  bool DecodeWithParms(std::string_view bytes, const TPDFLZWParms& parms, std::string& out);

 private:
  int32_t ReadCode();
  void ResetTable();

  // The input (with three zero bytes appended, so a code can always be read
  // from three bytes) and the bit reader's place in it.
  std::string input_;
  size_t inputIndex_ = 0;
  int32_t bitOffset_ = 0;
  int32_t codeWidth_ = 9;
  int32_t codeMask_ = 511;
  int32_t freeCode_ = 258;
  int32_t widenAt_ = 511;
  // The string table: entry k is arena_[offset_[k] .. offset_[k] + length_[k]).
  std::string arena_;
  std::vector<size_t> offset_;
  std::vector<uint32_t> length_;
};

// ASCII85: whitespace and bytes outside the alphabet are skipped, "z" stands
// for four zero bytes, "~" ends the data. True when the closing "~>" was found
// and no group was malformed; without it the groups read so far are decoded
// and false is returned.
bool DecodeASCII85(std::string_view bytes, std::string& out);
// Encodes with "z" for whole zero groups, CR LF after each line that passes 70
// characters, and "~>" at the end.
std::string EncodeASCII85(const std::string& bytes);
// The same from an input stream (read from its beginning) to an output stream.
bool EncodeASCII85Stream(TStream& input, TStream& output);

// RunLength: true when the data ended with the end byte 128 or at a run
// boundary; false when the last run was cut off (its bytes are kept).
bool DecodeRunLength(std::string_view bytes, std::string& out);
