// SPDX-License-Identifier: Apache-2.0
// What the EPS device and its painter back end write a page through: a
// header and trailer around PostScript lines that read like the page's own
// content operators, in user space. The EPS file writer is one. Paths are
// written through its canvas calls: BeginPath starts a new path ("n"), Fill
// fills nonzero, a quadratic is written as a cubic from the current point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fonts/GenericCanvas.h"

class TBitmap;
class TStream;
namespace PDFLimits {
class TPageOutputBound;
}

class TEpsPageWriter : public TPDFGenericCanvas {
 public:
  // Starts a new file with the bounding box. With a bound (borrowed), every
  // line is taken from it and the page is cut where it runs out.
  virtual void WriteHeader(double llx, double lly, double urx, double ury,
                           PDFLimits::TPageOutputBound* bound = nullptr) = 0;
  virtual void WriteTrailer() = 0;
  // The file as written, lines ended with CR LF.
  virtual void SaveToStream(TStream& stream) const = 0;

  virtual void WriteFill(bool evenOdd) = 0;
  virtual void Clip(bool evenOdd) = 0;
  virtual void ConcatMatrix(double a, double b, double c, double d, double e, double f) = 0;
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  virtual void SetLineWidth(double width) = 0;
  virtual void SetLineCap(int32_t cap) = 0;
  virtual void SetLineJoin(int32_t join) = 0;
  virtual void SetMiterLimit(double limit) = 0;
  virtual void SetDash(const std::vector<double>& dash, double phase) = 0;
  // A complete PostScript colour line.
  virtual void SetColor(const std::string& command) = 0;
  // A picture in the unit square of the current matrix, with its mask or
  // as a stencil painted in the current colour.
  virtual void DrawImage(const TBitmap& bitmap, const TBitmap* mask, bool stencil, const std::string& name) = 0;
};
