// SPDX-License-Identifier: Apache-2.0
// A rendered page as Encapsulated PostScript (EPSF 3.0 with DSC comments).
//
// The interpreter writes the page's painting through the line writers in
// user space; the header defines short procedures named after the PDF
// operators (m, l, c, h, f, W, q, Q, cm ...) so the output reads like the
// page's own content. The class is also a drawing canvas, so recorded shapes
// (glyph outlines) replay into it.
//
// Output is one item per line; SaveToStream ends every line with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Utilities.h"
#include "fonts/GenericCanvas.h"
#include "render/EpsPageWriter.h"

class TBitmap;
class TStream;
namespace PDFLimits {
class TPageOutputBound;
}

class TPDFEPSExport final : public TEpsPageWriter {
 public:
  TPDFEPSExport() = default;

  // Canvas operations: the path operators m, l, c, h, n, s and f. A line or
  // curve without a current point starts a figure at its end instead.
  void BeginPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void QuadCurveTo(double x1, double y1, double x2, double y2) override;
  void ClosePath() override;
  void Stroke() override;
  void Fill() override { WriteFill(false); }
  // PostScript's fill consumes the path: the fill runs on a saved copy so
  // the stroke still has it.
  void FillAndStroke() override;
  void DrawImageWithMatrix(TGraphic*, double, double, double, double, double, double) override {}

  // Starts a new file with the bounding box (rounded, halves to even) and
  // the procedure set. With a bound (borrowed), every line (with its line
  // end) is taken from it: the line that would pass it is dropped with all
  // after it, and a comment marks where the page was cut.
  void WriteHeader(double llx, double lly, double urx, double ury,
                   PDFLimits::TPageOutputBound* bound = nullptr) override;
  // The custom-colour comments go in front of "%%EndComments"; "%%EOF" ends
  // the file, a cut one too.
  void WriteTrailer() override;
  void SaveToStream(TStream& stream) const override { FLines.SaveToStream(stream); }
  std::string GetText() const { return FLines.GetText(); }
  const TKestrelStringList& Lines() const { return FLines; }

  // "v": the current point is the first control point.
  void WriteCurveToV(double x2, double y2, double x3, double y3);
  // "y": the end point is the second control point.
  void WriteCurveToY(double x1, double y1, double x3, double y3);
  void WriteFill(bool evenOdd) override;
  void Clip(bool evenOdd) override;
  void ConcatMatrix(double a, double b, double c, double d, double e, double f) override;
  void SaveState() override;
  void RestoreState() override;
  // Widths above 1000 are taken as damage and written as 1.
  void SetLineWidth(double width) override;
  void SetLineCap(int32_t cap) override;
  void SetLineJoin(int32_t join) override;
  void SetMiterLimit(double limit) override;
  // Dash lengths and phase in user space; an empty array is a solid line.
  void SetDash(const std::vector<double>& dash, double phase) override;

  // A complete PostScript colour line (made by the colour operators). A
  // command equal to the last one written is dropped; commands that use a
  // custom CMYK colour are listed for the trailer's comments.
  void SetColor(const std::string& command) override;

  // Defines and draws a picture in the unit square of the current matrix
  // (top row first). Pictures of 1, 8, 24 and 32 bits per pixel; 32-bit
  // pictures are blue-green-red-alpha and are written as RGB. With a mask
  // (grey levels, 255 painting) the picture is a masked image; stencil
  // takes an 8-bit picture as coverage painted in the current colour.
  void DrawImage(const TBitmap& bitmap, const TBitmap* mask, bool stencil, const std::string& name) override;

 private:
  void AddLine(std::string line);
  // x, y and the operator; the point becomes the current point.
  void WritePoint(double x, double y, const char* op);
  static void Number(std::string& line, double value);

  // Whether the page was cut at its bound: nothing more is written.
  bool Cut() const;

  PDFLimits::TPageOutputBound* FBound = nullptr;
  TKestrelStringList FLines;
  TKestrelStringList FCustomColors;
  std::vector<std::string> FColorStack;
  // Nothing written yet: the first colour command is always written.
  std::string FLastColor;
  double FCurrentX = 0, FCurrentY = 0;
  bool FHasPoint = false;  // the PostScript path has a current point
};
