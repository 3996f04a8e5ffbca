// SPDX-License-Identifier: Apache-2.0
#include "output/ImageList.h"

void TPDFImageList::AddItem(const TPDFImageListItem& item) {
  Items.push_back(item);
  // Slot is reset on the stored copy through back(), because the incoming item is const.
  Items.back().Slot = -1;
}
