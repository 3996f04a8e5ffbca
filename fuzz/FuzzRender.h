// Page 1 of a PDF held in memory through the real document load and the
// renderer, for the page-drawing fuzz targets.
#pragma once

#include <string>

#include "platform/Stream.h"
#include "render/Kestrel.h"

inline void DrawFuzzPage(const std::string& pdf, double dpi) {
  if (pdf.empty()) return;
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return;
  TMemoryStream out;
  api.RenderPageToImageStream(1, 0, dpi, out);
}
