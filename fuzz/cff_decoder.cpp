// SPDX-License-Identifier: Apache-2.0
// CFF programs, OpenType CFF fonts and Type 2 charstrings from untrusted
// bytes: loading, translation and drawing of the glyphs found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fonts/Type1Decoder.h"
#include "fuzz/CharStringFuzzing.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  TPDFType1Decoder d;
  if (data[0] % 2 == 0) {
    TMemoryStream stream(bytes);
    d.LoadOpenTypeCFF(stream);
  } else {
    // Plain Type 2 charstrings: a glyph, then local and global subroutines
    // in turn, split at 0xFF 0xFF.
    d.FontKind = 2;
    int i = 0;
    for (std::string& part : SplitParts(bytes)) {
      if (i == 0) {
        d.CharStringNames.push_back("A");
        d.CharStrings.push_back(std::move(part));
      } else if (i % 2 == 1) {
        d.Subrs.push_back(std::move(part));
      } else {
        d.GlobalSubrs.push_back(std::move(part));
      }
      ++i;
    }
    d.CharStringNames.push_back("acute");
    d.CharStrings.push_back(std::string(d.CharStrings[0]));
  }
  TCountingCanvas canvas;
  double x = 0, y = 0;
  const size_t n = std::min<size_t>(d.CharStringNames.size(), 32);
  for (size_t i = 0; i < n; ++i)
    d.DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(), "GID:" + std::to_string(i), false);
  return 0;
}
