// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes to the sfnt reader and the TrueType rasteriser:
// every glyph outline (simple and composite), the key lookups through the
// cmap subtables and post names, and the offset rewriting.
#include "fonts/Matrix.h"
#include "fonts/TrueTypeParser.h"
#include "fonts/TrueTypeRasterizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TPDFTrueTypeRasterizer2 r;
  r.SetSymbolic(size & 1 ? 4 : 0);
  r.TableParser.LoadFromString(bytes);
  const TPDFMatrix m = TPDFMatrix::Identity();
  double x = 0, y = 0;
  int32_t n = r.TableParser.GlyphCount();
  for (int32_t i = 0; i < n && i < 64; ++i)
    r.DrawGlyph(x, y, nullptr, m, "GID:" + std::to_string(i), false);
  for (const char* key : {"A", "U+0041", "CID:65", "PS:space", "a20", "uni2714", "Euro"})
    r.DrawGlyph(x, y, nullptr, m, key, false);
  TPDFTTEncodingRecord rec;
  for (int32_t i = 0; i < static_cast<int32_t>(r.TableParser.Cmap.EncodingRecords.size()) && i < 8; ++i)
    r.TableParser.GetCmapEncodingRecord(i, rec);
  r.TableParser.GetGlyphWidth(n);
  TPDFTrueTypeParser q;
  q.CollectionOffset = 12;
  q.RebaseTableOffsets(bytes, 12);
  return 0;
}
