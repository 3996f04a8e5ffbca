// SPDX-License-Identifier: Apache-2.0
// Where the renderer's image-listing mode hands every picture it paints,
// with its own data, in content order. The caller's image list is one.
#pragma once

#include <cstdint>
#include <string>

#include "fonts/Matrix.h"

struct TPDFImageListItem {
  uint8_t DataKind = 0;  // 1 JPEG file data, 2 other image data, 3 TIFF file data
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PixelBits = 0;
  int32_t ColorCode = 0;  // 1 grey, 2 RGB, 3 CMYK
  std::string Data;
  TPDFPoint Corners[4];
  int32_t Reference = 0;
  int32_t Slot = 0;  // -1 once in the list
  // Not part of the listing's record in the other fields: the bits per
  // component as the image gave them, and whether it is a stencil mask.
  int32_t BitsPerComponent = 0;
  bool Stencil = false;
};

class TImageSink {
 public:
  virtual ~TImageSink() = default;
  // One painted picture; the sink keeps a copy.
  virtual void AddItem(const TPDFImageListItem& item) = 0;
};
