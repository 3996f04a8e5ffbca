// SPDX-License-Identifier: Apache-2.0
// A page of nested forms, optional content and marked content drawn from the
// input (see FuzzPages.h for its layout) through the real document load and
// the renderer at a small resolution.
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/FuzzPages.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string pdf = RenderFormsFuzzPDF(data, size);
  if (pdf.empty()) return 0;
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return 0;
  TMemoryStream out;
  api.RenderPageToImageStream(1, 0, 36, out);
  return 0;
}
