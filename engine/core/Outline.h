// SPDX-License-Identifier: Apache-2.0
// The document outline (bookmarks): the catalog's /Outlines tree read in
// the order a reader shows it, each item with its depth, title and target.
//
// For callers:
// - Titles are PDF text strings (PDFDocEncoding, or UTF-16 with its mark),
//   decoded as they stand up to a NUL, which some producers end them with;
//   an item without a title keeps an empty one.
// - The tree is read without changing the document. An item met a second
//   time (a loop through /Next or /First) ends the branch that met it; the
//   walk stops kMaxOutlineDepth levels down and after kMaxOutlineItems items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LinkTargets.h"

class TPDFDocument;

struct TPDFOutlineItem {
  int32_t Depth = 0;    // 0 for the items at the top
  std::u16string Title;
  // The item's /Count: above 0 the item shows its children open, below 0
  // closed; 0 when it has none or gives none.
  int32_t Count = 0;
  bool HasChildren = false;
  TPDFLinkTarget Target;
};

inline constexpr int kMaxOutlineDepth = 100;
inline constexpr int32_t kMaxOutlineItems = 200000;

// The items in reading order (an item, then its children, then its next
// sibling); empty when the document has no outline.
std::vector<TPDFOutlineItem> ReadOutline(TPDFDocument& document, TPDFLinkResolver& resolver);
