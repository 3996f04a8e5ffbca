// SPDX-License-Identifier: Apache-2.0
#include "fonts/GlyphShapeCache.h"

const TPDFPackedShape* TGlyphShapeCache::Find(const std::string& key) const {
  const auto found = FShapes.find(key);
  return found == FShapes.end() ? nullptr : &found->second;
}

// True when an outline is kept, even with a null canvas, which draws nothing.
bool TGlyphShapeCache::Draw(const std::string& key, TPDFGenericCanvas* canvas, const TPDFMatrix& matrix) const {
  const TPDFPackedShape* kept = Find(key);
  if (kept != nullptr && canvas != nullptr)
    DrawShapeToCanvas(*canvas, *kept, matrix);
  return kept != nullptr;
}

// Readers draw side by side under the shared hold. On a miss, that hold ends with the block before
// the exclusive one is taken. The second look is made only when the rasteriser is shared, since
// only then can another thread have kept the outline in between.
bool DrawKeptShape(const TGlyphShapeCache& cache, TRasterizerSharing& sharing,
                   std::unique_lock<std::shared_mutex>& hold, const std::string& key, TPDFGenericCanvas* canvas,
                   const TPDFMatrix& matrix) {
  {
    const auto read = sharing.ReadHold();
    if (cache.Draw(key, canvas, matrix))
      return true;
  }
  hold = sharing.WriteHold();
  // Another thread may have made it meanwhile.
  return sharing.Shared() && cache.Draw(key, canvas, matrix);
}

// Example, with a 32-byte string object and 8-byte pointers: a 500-byte shape under a key of
// capacity 15 counts 500 + 2 * (32 + 15) + 32 = 626 bytes.
size_t TGlyphShapeCache::EntryBytes(const std::string& key, const TPDFPackedShape& shape) {
  // The key is held twice (map and order) besides the node's own bookkeeping.
  return shape.Bytes() + 2 * (sizeof(std::string) + key.capacity()) + 4 * sizeof(void*);
}

void TGlyphShapeCache::Forget(const std::string& key) {
  const auto found = FShapes.find(key);
  if (found == FShapes.end()) return;
  FBytes -= EntryBytes(found->first, found->second);
  FShapes.erase(found);
}

void TGlyphShapeCache::Keep(const std::string& key, const TPDFGenericShape& shape) {
  // A key already kept returns here without moving in FOrder, and Find never moves one either, so
  // eviction goes by order of keeping, not of use.
  if (FShapes.count(key)) return;
  TPDFPackedShape packed(shape);
  const size_t bytes = EntryBytes(key, packed);
  // Refused before evicting anything, so an oversized shape never empties the cache for nothing.
  if (bytes > FBudget) return;
  while (FBytes + bytes > FBudget && !FOrder.empty()) {
    Forget(FOrder.front());
    FOrder.pop_front();
  }
  FBytes += bytes;
  FShapes.emplace(key, std::move(packed));
  FOrder.push_back(key);
}
