// SPDX-License-Identifier: Apache-2.0
// The loader's repair of damaged files: a file cut short and with bytes
// flipped where the input's first bytes say (tests/common/FuzzDocuments.h),
// loaded and read as a viewer reads it. Seeds: small corpus files behind
// headers that cut them at a few places (fuzz/make_seeds.py).
#include <cstddef>
#include <cstdint>

#include "tests/common/FuzzDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadDamagedPDF(CutAndFlippedPDF(data, size));
  return 0;
}
