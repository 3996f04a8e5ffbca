// SPDX-License-Identifier: Apache-2.0
// Type 1 programs and Type 1 charstrings from untrusted bytes: loading in
// every form, translation and drawing of the glyphs found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fonts/Type1Decoder.h"
#include "fuzz/CharStringFuzzing.h"

namespace {

void DrawSome(TPDFType1Decoder& d) {
  TCountingCanvas canvas;
  double x = 0, y = 0;
  const size_t n = std::min<size_t>(d.CharStringNames.size(), 32);
  for (size_t i = 0; i < n; ++i)
    d.DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(), d.CharStringNames[i], false);
  d.DrawGlyph(x, y, &canvas, TPDFMatrix::Identity(), "GID:1", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  TPDFType1Decoder d;
  switch (data[0] % 3) {
    case 0:  // a font file, segmented or plain
      d.LoadFromString(bytes);
      break;
    case 1: {  // a /FontFile stream cut by Length1/2/3 taken from the data
      if (bytes.size() < 4)
        return 0;
      const int64_t l1 = (uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]);
      const int64_t l2 = (uint8_t(bytes[2]) << 8) | uint8_t(bytes[3]);
      d.LoadFontFileData(bytes.substr(4), l1, l2, 512);
      break;
    }
    default: {  // plain charstrings: glyphs and subroutines split at 0xFF 0xFF
      d.LenIV = -1;
      int i = 0;
      for (std::string& part : SplitParts(bytes)) {
        if (i % 2 == 0) {
          d.CharStringNames.push_back(i == 0 ? "A" : "g" + std::to_string(i));
          d.CharStrings.push_back(std::move(part));
        } else {
          d.SubrNumbers.push_back(static_cast<int32_t>(d.Subrs.size()));
          d.Subrs.push_back(std::move(part));
        }
        ++i;
      }
      d.CharStringNames.push_back("acute");
      d.CharStrings.push_back(std::string(d.CharStrings[0]));
      DrawSome(d);
      return 0;
    }
  }
  d.ReadFontInfo();
  d.ReadCharStrings();
  DrawSome(d);
  return 0;
}
