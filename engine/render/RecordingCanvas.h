// SPDX-License-Identifier: Apache-2.0
// A canvas that writes every call as one line of text, for exact traces in
// tests of the code that drives a canvas (interpreter, glyphs, painter).
#pragma once

#include <string>
#include <vector>

#include "fonts/GenericCanvas.h"

class TPDFRecordingCanvas : public TPDFGenericCanvas {
 public:
  void BeginPath() override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void QuadCurveTo(double x1, double y1, double x2, double y2) override;
  void ClosePath() override;
  void Stroke() override;
  void Fill() override;
  void FillAndStroke() override;
  void DrawImageWithMatrix(TGraphic* graphic, double x0, double y0, double x1, double y1,
                           double x2, double y2) override;
  void SetMatrix(const TPDFMatrix& m) override;
  void GetMatrix(TPDFMatrix& m) override;

  // One line per call, e.g. "MoveTo 12 22"; numbers in their shortest exact form.
  const std::vector<std::string>& Lines() const { return FLines; }
  // All lines joined with '\n' (each line ended by one).
  std::string Trace() const;
  void Clear() { FLines.clear(); }

  // Formats a call the same way, for building expected traces.
  static std::string Line(const char* op, std::initializer_list<double> numbers = {});

 private:
  void Add(const char* op, std::initializer_list<double> numbers = {});

  std::vector<std::string> FLines;
  TPDFMatrix FMatrix = TPDFMatrix::Identity();
};
