// SPDX-License-Identifier: Apache-2.0
// Pages with one masked picture: a 64 x 48 picture, red on its left half and
// green on its right, coded as Flate samples, a JPEG or a JPEG 2000 file,
// masked by a colour key that keys the red out, by a stencil mask (an image
// mask coded with CCITT Group 4) in the shape of a frame, or by a soft mask
// that hides its right part; drawn over a blue page with a yellow band.
// One more page draws the CCITT image mask alone, as a stencil in the fill
// colour.
#pragma once

#include <string>
#include <vector>

struct TMaskedPicturePage {
  std::string Name;  // "DCT colour key" ...
  std::string Pdf;
};

// The nine codec and mask pairs, then the stencil page: pages of 100 x 80
// points, or the same drawing four times as large on A4 paper. Empty when a
// fixture could not be written (a library refused).
std::vector<TMaskedPicturePage> MaskedPicturePages(bool onA4 = false);
