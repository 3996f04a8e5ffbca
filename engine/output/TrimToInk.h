// SPDX-License-Identifier: Apache-2.0
// Trimming a crop area to its ink: the smallest box that holds everything
// the page draws inside the area that is not the page's white.
#pragma once

#include <cstdint>
#include <string>

#include "output/PageCrop.h"

struct TGDIPlusSettings;

// How close the trimmed box comes to the ink: its edges are found at a
// resolution whose pixels are at most this many points wide.
constexpr double kTrimPrecision = 0.25;

enum class TTrimResult : int32_t {
  kFailed = 0,   // no such page, an area that misses it, or drawing failed
  kTrimmed = 1,  // area holds the ink's box plus the padding
  kNoInk = 2,    // the area draws nothing but white: it is left as it was
};

// Shrinks area (points from the top-left corner of the page as drawn) to
// the box of what the page draws inside it in a colour other than white,
// then widens that box by padding points on each side, cut to the area and
// the page: the result never reaches past the area the caller gave, so an
// edge that cuts through ink stays where it was. The area is
// drawn at resolution dots per inch (the display's; areas too large for it
// at a lower one) and each edge found there is refined in a thin strip drawn
// at four times that resolution, again until a pixel is at most
// kTrimPrecision points, so each edge lies within kTrimPrecision of the ink.
// Only the area and the strips are drawn, never the whole page at the fine
// resolutions. area is changed only when kTrimmed; padding below 0 or not
// finite counts as 0. errorText holds the renderer's error text, if any.
TTrimResult TrimAreaToInk(const TPageCropSource& source, TPageArea& area, double padding, double resolution,
                          const TGDIPlusSettings& options, std::string& errorText);
