// SPDX-License-Identifier: Apache-2.0
// The images met by the renderer in its image-listing mode, one record per
// painted image, in content order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/ImageSink.h"

class TPDFImageList final : public TImageSink {
 public:
  std::vector<TPDFImageListItem> Items;
  // Appends a copy with Slot -1; the caller's record is left as it is.
  void AddItem(const TPDFImageListItem& item) override;
};
