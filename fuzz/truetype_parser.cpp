// Feeds arbitrary bytes to the sfnt reader and touches every glyph, every
// cmap subtable and the offset rewriting.
#include "TPDFTrueTypeParser.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TPDFTrueTypeParser p;
  p.LoadFromString(bytes);
  TPDFTTglyfTable g;
  int32_t n = p.GlyphCount();
  for (int32_t i = 0; i < n && i < 300; ++i)
    p.GetGlyph(i, g);
  TPDFTTEncodingRecord r;
  for (int32_t i = 0; i < static_cast<int32_t>(p.Cmap.EncodingRecords.size()) && i < 64; ++i)
    p.GetCmapEncodingRecord(i, r);
  p.GetGlyphWidth(n);
  p.FindGlyphByName("A");
  TPDFTrueTypeParser q;
  q.CollectionOffset = 12;
  q.RebaseTableOffsets(bytes, 12);
  return 0;
}
