// SPDX-License-Identifier: Apache-2.0
// The damaged-file scan: rebuilds an object table for a file whose cross-reference
// chain is unusable by finding every "n g obj" header and the last trailer, without
// parsing any object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStream;

class TDamagedFileScan {
 public:
  // Headers in file order; one object number may appear several times (one per
  // incremental update): the scan does not decide between them.
  int32_t HeaderCount = 0;
  std::vector<int32_t> ObjectNumbers;
  std::vector<int32_t> Generations;
  std::vector<int64_t> Offsets;  // absolute offset of the first digit of the number
  // The last trailer dictionary from "<<" through the first ">>", or empty.
  std::string TrailerText;

  // Fills the fields from the whole stream; the stream position is changed. A file
  // without headers gives HeaderCount 0, one without a trailer an empty TrailerText.
  void Scan(TStream& stream);

  // Entry i; 0 when i is out of range.
  int32_t GetObjectNumber(int32_t i) const;
  int32_t GetGeneration(int32_t i) const;
  int64_t GetOffset(int32_t i) const;
};
