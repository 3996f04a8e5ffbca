// SPDX-License-Identifier: Apache-2.0
// Our own rasteriser of shadings described in full (types 1 to 7): it paints
// a device rectangle into premultiplied ARGB pixels that a texture brush then
// lays under the path being filled.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/Matrix.h"
#include "platform/PlatformMemory.h"

class TPattern;

struct TPDFShadingArea {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // device pixels
};

// Limits on what a file can make us paint.
constexpr int64_t kMaxShadingPixels = int64_t(1) << 26;
constexpr int32_t kMaxMeshVertices = 1000000;

// Paints the shading of the pattern (Kind kKindShading) over the area;
// toDevice maps shading space (pattern space for a pattern, user space for
// sh) to device pixels. With background, the Background colour fills what the
// shading leaves (pattern fills). Pixels the shading does not reach stay 0.
// False, pixels empty, when nothing can be painted: an unknown type, damaged
// mesh data, a function that fails, an area over the limit.
bool RasterizeShading(TPattern& pattern, const TPDFMatrix& toDevice, const TPDFShadingArea& area,
                      bool background, TPixelBuffer& pixels);

// Lays a tiling cell (premultiplied ARGB, width x height) over the area, one
// every periodX, periodY cell pixels (at least the cell's size; what lies
// between cells stays empty); cellToDevice maps cell pixels to device pixels.
// Each device pixel takes the cell's colour at its centre, blended between
// the four nearest cell pixels. False, pixels empty, for an empty cell, a
// period below the cell, a matrix that cannot be inverted or an area over the
// limit.
bool RasterizeTiles(const std::vector<uint32_t>& cell, int32_t width, int32_t height, double periodX,
                    double periodY, const TPDFMatrix& cellToDevice, const TPDFShadingArea& area,
                    TPixelBuffer& pixels);

// Lays the drawn cell of a tiling pattern (CellPixels, 32 bits with straight
// alpha) over the area; toDevice maps pattern space to device pixels. A cell
// drawn far finer than the page shows it is averaged down to its device size
// first, so that each device pixel gets the mean of what it covers. False,
// pixels empty, without such a cell or when RasterizeTiles refuses.
bool RasterizeTilingCell(const TPattern& pattern, const TPDFMatrix& toDevice, const TPDFShadingArea& area,
                         TPixelBuffer& pixels);
