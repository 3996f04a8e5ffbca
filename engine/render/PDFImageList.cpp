/*
 * Each item added to the list starts with Slot set to -1.
 */
#include "render/PDFImageList.h"

void TPDFImageList::AddItem(const TPDFImageListItem& item) {
  Items.push_back(item);
  Items.back().Slot = -1;
}
