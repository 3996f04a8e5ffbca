// SPDX-License-Identifier: Apache-2.0
// The compaction of cairo's SVG over arbitrary text. Seeds: SVG crops of
// corpus pages, as cairo wrote them (fuzz/make_seeds.py).
#include <cstddef>
#include <cstdint>
#include <string>

#include "output/SvgCompaction.h"

namespace {
uint64_t g_sink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_sink += CompactCairoSVG(std::string(reinterpret_cast<const char*>(data), size)).size();
  return 0;
}
