#include "fonts/GlyphShapeCache.h"

const TPDFPackedShape* TGlyphShapeCache::Find(const std::string& key) const {
  const auto found = FShapes.find(key);
  return found == FShapes.end() ? nullptr : &found->second;
}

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
  if (FShapes.count(key)) return;
  TPDFPackedShape packed(shape);
  const size_t bytes = EntryBytes(key, packed);
  if (bytes > FBudget) return;
  while (FBytes + bytes > FBudget && !FOrder.empty()) {
    Forget(FOrder.front());
    FOrder.pop_front();
  }
  FBytes += bytes;
  FShapes.emplace(key, std::move(packed));
  FOrder.push_back(key);
}
