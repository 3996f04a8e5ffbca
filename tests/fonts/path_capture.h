// SPDX-License-Identifier: Apache-2.0
// A canvas that keeps the path operations it receives, for outline tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "fonts/GenericCanvas.h"

struct TPathOp {
  char Kind;  // M L Q C Z
  std::vector<double> P;
};

// Records each call as a letter with its coordinates, in call order. Painting calls record a
// letter with no coordinates, and images record nothing.
class TPathCapture : public TPDFGenericCanvas {
public:
  std::vector<TPathOp> Ops;
  // BeginPath records the same letter, 'B', as FillAndStroke.
  void BeginPath() override { Ops.push_back({'B', {}}); }
  void MoveTo(double x, double y) override { Ops.push_back({'M', {x, y}}); }
  void LineTo(double x, double y) override { Ops.push_back({'L', {x, y}}); }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Ops.push_back({'C', {x1, y1, x2, y2, x3, y3}});
  }
  void QuadCurveTo(double x1, double y1, double x2, double y2) override { Ops.push_back({'Q', {x1, y1, x2, y2}}); }
  void ClosePath() override { Ops.push_back({'Z', {}}); }
  void Stroke() override { Ops.push_back({'S', {}}); }
  void Fill() override { Ops.push_back({'F', {}}); }
  void FillAndStroke() override { Ops.push_back({'B', {}}); }
  void DrawImageWithMatrix(TGraphic*, double, double, double, double, double, double) override {}

  // Joins the letters of all recorded ops. For example, a closed triangle started with BeginPath
  // and then filled gives "BMLLZF".
  std::string Kinds() const {
    std::string s;
    for (const auto& o : Ops) s.push_back(o.Kind);
    return s;
  }
};
