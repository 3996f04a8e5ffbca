// A pattern or shading as the painter's back ends read it: a tiling cell
// already drawn into an image, or an axial shading reduced to a ramp of RGB
// samples along its axis.
//
// This holds the fields and readers the brushes use. Reading a pattern or
// shading dictionary (and sampling its function into Ramp) belongs with the
// PDF functions and colour spaces; until that is there, callers fill the
// fields themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/PDFMatrix.h"
#include "images/PDFColorManager.h"
#include "platform/Stream.h"

class TVrnPattern {
 public:
  // What is usable.
  enum : uint8_t { kKindNone = 0, kKindAxialRamp = 1, kKindTiling = 3 };

  uint8_t Model = 0;        // 0 sampled, 1 full
  uint8_t Kind = kKindNone;
  uint8_t PatternType = 0;  // 1 tiling, 2 shading
  TPDFMatrix Matrix = TPDFMatrix::Identity();
  TMemoryStream CellImage;  // the drawn tiling cell (BMP), covering the cell box
  double Coords[6] = {};
  double Domain[4] = {0, 1, 0, 1};
  bool Extend[2] = {false, false};
  std::vector<TPDFRGBValue> Ramp;  // sample i sits at i / (n - 1) along the axis
  double BBox[4] = {};
  double XStep = 0, YStep = 0;
  double CellScale = 1.0;

  // Readers; an index out of range gives 0 (false for Extend).
  double GetBBox(int i) const { return (i >= 0 && i < 4) ? BBox[i] : 0; }
  double GetCoords(int i) const { return (i >= 0 && i < 6) ? Coords[i] : 0; }
  bool GetExtend(int i) const { return (i >= 0 && i < 2) ? Extend[i] : false; }
  double GetDomain(int i) const { return (i >= 0 && i < 4) ? Domain[i] : 0; }
  // 0 XStep, 1 YStep, anything else 1.0.
  double GetStep(int i) const { return i == 0 ? XStep : i == 1 ? YStep : 1.0; }
  int GetRampCount() const { return int(Ramp.size()); }
  // Channel 0 red, 1 green, 2 blue.
  double GetRampColor(int entry, int channel) const;
};
