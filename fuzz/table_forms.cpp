// SPDX-License-Identifier: Apache-2.0
// A page whose content stream is the input, after four bytes that place an
// area on it, read as a table and as joined paragraphs: the whole page and
// the area, each cell also read as a number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"
#include "text/TextForms.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::string content(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string pdf = AssembleTestPDF(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
       "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
       TestStreamObject("", content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"});
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1 || api.ActivatePage(1) != 1) return 0;
  const auto readCells = [&] {
    TCellNumber number;
    for (const auto& row : api.ExtractActivePageTable())
      for (const std::u16string& cell : row) ReadCellNumber(cell, number);
  };
  for (int32_t pass = 0; pass < 2; ++pass) {
    readCells();
    api.TextForm = TKestrel::kTextTable;
    api.ExtractActivePageText(8);
    api.TextForm = TKestrel::kTextJoined;
    api.ExtractActivePageText(8);
    api.TextForm = TKestrel::kTextLayout;
    // Then an area of the page, in points from its top-left corner.
    api.ChooseOriginCorner(1);
    api.LimitTextToArea(data[0] * 2.4, data[1] * 3.1, data[2] * 2.4 + 1, data[3] * 3.1 + 1);
  }
  return 0;
}
