// SPDX-License-Identifier: Apache-2.0
// Page 1 of a PDF held in memory through the real document load and the
// renderer, for the page-drawing fuzz targets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "api/Kestrel.h"
#include "platform/Stream.h"

// Each format renders the page again and writes it (0 BMP, 6 GIF, 7 TIFF).
inline void DrawFuzzPage(const std::string& pdf, double dpi, std::initializer_list<int32_t> formats = {0}) {
  if (pdf.empty()) return;
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return;
  for (int32_t format : formats) {
    TMemoryStream out;
    api.RenderPageToImageStream(1, format, dpi, out);
  }
}
