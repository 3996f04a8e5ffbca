// SPDX-License-Identifier: Apache-2.0
// Helpers of the charstring fuzz targets.
#pragma once

#include <string>
#include <vector>

#include "fonts/GenericCanvas.h"

// A canvas that only counts calls, so that the targets spend their time in
// the decoder rather than in formatting.
class TCountingCanvas : public TPDFGenericCanvas {
 public:
  long calls = 0;
  void BeginPath() override { ++calls; }
  void MoveTo(double, double) override { ++calls; }
  void LineTo(double, double) override { ++calls; }
  void CurveTo(double, double, double, double, double, double) override { ++calls; }
  void QuadCurveTo(double, double, double, double) override { ++calls; }
  void ClosePath() override { ++calls; }
  void Stroke() override {}
  void Fill() override {}
  void FillAndStroke() override {}
  void DrawImageWithMatrix(TGraphic*, double, double, double, double, double, double) override {}
};

// The parts of the data between 0xFF 0xFF separators.
inline std::vector<std::string> SplitParts(const std::string& bytes) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find("\xff\xff", start);
    if (end == std::string::npos)
      end = bytes.size();
    parts.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return parts;
}
