// SPDX-License-Identifier: Apache-2.0
// The compact rewrite of a whole file over arbitrary bytes: where it
// succeeds, the pages of what it wrote must hold what the file's held.
// Seeds: PDF crops of corpus pages, as cairo wrote them and as rewritten
// (fuzz/make_seeds.py).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/common/FuzzDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!CompactRewriteKeepsPages(std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
  return 0;
}
