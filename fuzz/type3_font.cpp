// SPDX-License-Identifier: Apache-2.0
// Type 3 fonts from the input (see FuzzPages.h for the page's layout): font
// matrix, widths and glyph procedures, inline images included, drawn through
// the real document load and the renderer at a small resolution.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzRender.h"
#include "tests/common/FuzzPages.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DrawFuzzPage(Type3FuzzPDF(data, size), 36);
  return 0;
}
