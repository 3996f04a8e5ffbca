// SPDX-License-Identifier: Apache-2.0
// The glyph outlines a font keeps once it has made them, within a budget.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "fonts/FontRasterizer.h"
#include "fonts/GenericCanvas.h"

// Outlines by glyph key, packed. The budget is 2 MB per font: past it the
// oldest outlines go, and are made again from the font program when they
// come back. Fonts of body text stay far below it: over the first pages of
// 149 corpus files a kept outline took 590 bytes on average (920 when its
// numbers were all kept as doubles), and a CJK font whose glyphs take about
// 2 KB each keeps its 1,000 most recent. The threads of a
// page run share a font program's rasteriser and with it its cache: the
// 2 MB hold for the whole run, not for each thread.
class TGlyphShapeCache {
 public:
  static constexpr size_t kBudget = size_t(2) << 20;

  explicit TGlyphShapeCache(size_t budget = kBudget) : FBudget(budget) {}

  // The outline kept under the key, or null.
  const TPDFPackedShape* Find(const std::string& key) const;
  // Draws the outline kept under the key through the matrix (onto a canvas
  // that is not null); false when none is kept.
  bool Draw(const std::string& key, TPDFGenericCanvas* canvas, const TPDFMatrix& matrix) const;
  // Keeps a packed copy of the shape under the key, making room first; a key
  // already kept keeps its outline, and a shape alone over the budget is not kept.
  void Keep(const std::string& key, const TPDFGenericShape& shape);
  // The bytes the kept outlines hold (with their keys).
  size_t Bytes() const { return FBytes; }
  size_t Count() const { return FShapes.size(); }

 private:
  static size_t EntryBytes(const std::string& key, const TPDFPackedShape& shape);
  void Forget(const std::string& key);

  size_t FBudget;
  size_t FBytes = 0;
  std::unordered_map<std::string, TPDFPackedShape> FShapes;
  std::deque<std::string> FOrder;  // keys, oldest first
};

// Draws the outline a rasteriser keeps under the key as a rasteriser that
// threads share must: true when one was kept. Otherwise false, with hold
// holding the guard alone for the caller to make the outline and keep it.
bool DrawKeptShape(const TGlyphShapeCache& cache, TRasterizerSharing& sharing,
                   std::unique_lock<std::shared_mutex>& hold, const std::string& key, TPDFGenericCanvas* canvas,
                   const TPDFMatrix& matrix);
