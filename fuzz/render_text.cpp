// SPDX-License-Identifier: Apache-2.0
// A small page drawn from the input (see FuzzPages.h for its layout) through
// the real document load and the renderer at a small resolution.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzRender.h"
#include "tests/common/FuzzPages.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DrawFuzzPage(RenderTextFuzzPDF(data, size), 36, {0, 6, 7});
  return 0;
}
