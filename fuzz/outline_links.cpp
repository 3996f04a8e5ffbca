// SPDX-License-Identifier: Apache-2.0
// The outline, link and name-tree readers over arbitrary bytes: a document
// loaded from them, its outline and the links of its first pages read as the
// viewer reads them, and its named destinations resolved (see
// tests/common/FuzzDocuments.h). Seeds: the corpus's files that have an
// outline, links or named destinations (fuzz/make_seeds.py).
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/common/FuzzDocuments.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadFuzzNavigation(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
