// SPDX-License-Identifier: Apache-2.0
// Trim to ink on a page drawn from the input: the first twelve bytes give
// the crop area (four 16-bit numbers, tenths of a point from the top-left
// corner of the page as drawn), the padding (one byte, tenths of a point),
// the view's turn and the page's /Rotate (the low four bits of one byte,
// quarter turns), the resolution it is looked at (one byte, 1 to 256 dpi)
// and the page's width and height (four bits each); the rest is the page's
// content stream. Beside the sanitizers
// it checks what a trim promises: the area only shrinks, and it is left as
// it was unless trimmed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/TestPdfWriter.h"

// fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr size_t kHeader = 12;

double Tenths(const uint8_t* p) { return (p[0] << 8 | p[1]) / 10.0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const double area[4] = {Tenths(data), Tenths(data + 2), Tenths(data + 4), Tenths(data + 6)};
  const double padding = data[8] / 10.0;
  const int32_t viewTurn = (data[9] & 3) * 90, pageTurn = (data[9] >> 2 & 3) * 90;
  const double dpi = 1 + data[10];
  // Pages from 20 x 20 to 650 x 410 points.
  const int width = 20 + (data[11] & 15) * 42, height = 20 + (data[11] >> 4) * 26;
  const std::string content(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
  const std::string pdf = AssembleTestPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Rotate " + std::to_string(pageTurn) +
          " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
          "/Contents 4 0 R >>",
      TestStreamObject("", content),
  });
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1 || api.GetPageTotal() < 1) return 0;
  api.ChooseUnits(TKestrel::kUnitPoints);
  double left = area[0], top = area[1], w = area[2], h = area[3];
  const int32_t result = api.TrimPageAreaToInk(1, dpi, padding, left, top, w, h, viewTurn);
  if (result != TKestrel::kTrimmed) {
    // Not trimmed: the area is as it was.
    if (left != area[0] || top != area[1] || w != area[2] || h != area[3]) std::abort();
    return 0;
  }
  // Trimmed: within the area given, and a box, not a negative one.
  const double slack = 1e-6 * (1 + area[0] + area[2] + area[1] + area[3]);
  if (!(std::isfinite(left) && std::isfinite(top) && std::isfinite(w) && std::isfinite(h)) || w < 0 || h < 0 ||
      left < area[0] - slack || top < area[1] - slack || left + w > area[0] + area[2] + slack ||
      top + h > area[1] + area[3] + slack)
    std::abort();
  return 0;
}
