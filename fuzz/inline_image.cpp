// SPDX-License-Identifier: Apache-2.0
// Fuzzes inline images: the input is content text with BI ... ID ... EI,
// read against a resources dictionary with an Indexed colour space (CS0)
// and a Separation (CS1); every image found is loaded and drawn onto a small
// page through the anti-aliased painter, in the output path that the first
// byte picks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Objects.h"
#include "fuzz/ImageFuzzing.h"
#include "images/ImageDecoder.h"
#include "images/InlineImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetImageFuzzingLimits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TPDFStructure structure;
  TPDFDictionary* resources = PDFObjectAs<TPDFDictionary>(structure.ParseObject(
      "<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 2 <FF000000FF000000FF>] "
      "/CS1 [/Separation /S /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>] >> >>"));

  TImageFuzzPage page;
  TPagePainter& painter = page.Painter;

  int64_t position = 1;
  for (int images = 0; images < 8; ++images) {
    const size_t bi = text.find("BI", size_t(position - 1));
    if (bi == std::string_view::npos) break;
    position = int64_t(bi) + 3;
    TPDFInlineImage image;
    const int64_t before = position;
    const bool found = ReadInlineImage(text, position, image, resources, nullptr);
    if (position <= before) position = before;  // always forward
    if (!found) continue;
    TPDFImageDecoder decoder;
    decoder.OutputPath = pick % 3;
    decoder.LoadInlineImage(image, &structure);
    decoder.DrawImage(painter, {30, 0, 0, 20, 1, 2}, 0xFF00FF);
  }
  return 0;
}
