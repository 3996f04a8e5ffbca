// SPDX-License-Identifier: Apache-2.0
// JPEG 2000 files written by the tests through libopenjp2: components of any
// precision, sign and subsampling, as a JP2 file or a raw codestream.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TJp2Component {
  int Dx = 1, Dy = 1, Prec = 8;
  bool Signed = false;
  bool Alpha = false;  // written as opacity in the channel definitions
};

struct TJp2Fixture {
  int Width = 41, Height = 29;
  std::vector<TJp2Component> Components;
  int ColorSpace = 1;       // OPJ_COLOR_SPACE: 1 sRGB, 2 grey, 3 sYCC
  bool Codestream = false;  // a raw codestream instead of a JP2 file
  bool Smooth = false;      // gentle gradients (for pages compared with the peers)
  std::vector<int> Flat;    // when given, component c is Flat[c] everywhere
  std::vector<int> Samples; // when given, the samples of component 0, then 1 ..., each row by row
  int Tile = 0;             // when given, square tiles of this many pixels a side (else one tile)
  bool Irreversible = false; // the 9-7 wavelet, quantised (lossy), instead of lossless
};

// The sample of component c at (x, y) of its own grid, in its range.
int Jp2FixtureSample(const TJp2Component& comp, int c, int x, int y, bool smooth = false);
// Lossless unless Irreversible; empty when the library refuses.
std::string WriteJp2Fixture(const TJp2Fixture& fixture);
// A JP2 file around a codestream of one index component (indexBits deep):
// a palette box of 8-bit RGB entries and the component mapping that uses it.
std::string WrapJp2WithPalette(const std::string& codestream, int width, int height, int indexBits,
                               const std::vector<std::array<uint8_t, 3>>& palette);
