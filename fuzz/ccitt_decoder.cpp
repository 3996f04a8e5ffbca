// SPDX-License-Identifier: Apache-2.0
// CCITT fax data from untrusted bytes: the first bytes pick K, the size and
// the flags, the rest is the encoded data.
#include <cstddef>
#include <cstdint>

#include "images/CcittFax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5)
    return 0;
  const int32_t k = int32_t(data[0] % 3) - 1;
  const int32_t columns = 1 + ((int32_t(data[1]) << 8 | data[2]) % 4096);
  const int32_t rows = 1 + data[3] % 200;
  const uint8_t flags = data[4];
  TCCITTFaxDecoder d(columns, rows, (flags & 1) ? 2 : 1, (flags & 2) != 0, false, 1);
  d.EndOfBlock = (flags & 4) != 0;
  TCCITTByteArray out;
  d.Decode(k, data + 5, size - 5, out);
  return 0;
}
