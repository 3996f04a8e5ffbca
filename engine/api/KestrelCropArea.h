// SPDX-License-Identifier: Apache-2.0
// The crop area the engine's crop, text and trim calls take as one value.
#pragma once

#include <cstdint>

// A crop area: a rectangle of page Page as drawn (its box and /Rotate
// applied) and turned by ViewRotation degrees clockwise (a multiple of 90),
// in points from the top-left corner of the page so turned; a /UserUnit
// page is measured at its printed size. It does not depend on the unit or
// corner chosen for the other calls, so that one value serves every call
// that takes it.
struct TKestrelCropArea {
  int32_t Page = 1;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t ViewRotation = 0;
};
