// SPDX-License-Identifier: Apache-2.0
// A small page built from the input (content stream and font program, see
// FuzzPages.h) whose text is extracted in every type: the direct extractor,
// text capture into the funnel and each of its writers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/FuzzPages.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string pdf = RenderTextFuzzPDF(data, size);
  if (pdf.empty()) return 0;
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1 || api.ActivatePage(1) != 1) return 0;
  for (int32_t type = 0; type <= 8; ++type) api.ExtractActivePageText(type);
  // The viewer's copy: an area in inches from the top-left corner.
  api.ChooseUnits(2);
  api.ChooseOriginCorner(1);
  api.LimitTextToArea(1, 1, 4, 3);
  api.ExtractActivePageText(8);
  return 0;
}
