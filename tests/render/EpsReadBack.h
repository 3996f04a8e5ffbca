// SPDX-License-Identifier: Apache-2.0
// Page 1 of a PDF held in memory, written as EPS through the API and read
// back by ghostscript.
#pragma once

#include <string>

#include "api/Kestrel.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"

// False when the file does not open or the page is not written; error gets
// the render's error text.
inline bool WriteEPS(const std::string& pdf, std::string& eps, std::string* error = nullptr) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, u"") != 1) return false;
  TMemoryStream out;
  if (api.RenderPageToImageStream(1, 4, 72, out) != 1) return false;
  eps = out.Bytes();
  if (error) *error = api.RenderErrorText;
  return true;
}

// ghostscript at 150 dpi on the EPS's bounding box; false when it is
// missing or reports an error.
inline bool RasteriseEPS(const std::string& eps, TRGBImage& image) {
  std::string ppm;
  if (!RunReferenceTool({"gs", "-q", "-dSAFER", "-dEPSCrop", "-sDEVICE=ppmraw", "-r150", "-o", "OUT", "IN"},
                        eps, ppm, "page.eps", "page.ppm"))
    return false;
  return ParsePNM(ppm, image);
}
