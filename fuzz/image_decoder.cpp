// SPDX-License-Identifier: Apache-2.0
// Fuzzes the image decoder: the input is an image dictionary, the dictionary
// of a mask image (SMask, /Mask stream or none, as the first dictionary's
// keys say: "2 0 R" names it) and the sample data, split by NUL bytes. The
// image is loaded in the output path that the first byte picks and drawn
// onto a small page through the anti-aliased painter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Objects.h"
#include "fuzz/ImageFuzzing.h"
#include "images/ImageDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetImageFuzzingLimits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t pick = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t a = input.find('\0');
  const size_t b = a == std::string_view::npos ? a : input.find('\0', a + 1);
  const std::string_view imageDict = input.substr(0, a);
  const std::string_view maskDict = a == std::string_view::npos ? std::string_view() : input.substr(a + 1, b - a - 1);
  const std::string_view samples = b == std::string_view::npos ? std::string_view() : input.substr(b + 1);

  TPDFStructure structure;
  auto dictionary = [&](std::string_view text) {
    TPDFDictionary* d = PDFObjectAs<TPDFDictionary>(structure.ParseObject(text));
    return d ? d : structure.NewDictionary();
  };
  TPDFStream* image = structure.NewStreamWith(samples, dictionary(imageDict));
  TPDFStream* mask = structure.NewStreamWith(samples, dictionary(maskDict));
  mask->MakeIndirect(2, 0);

  TPDFImageDecoder decoder;
  decoder.OutputPath = pick % 3;
  decoder.OnResolve = [&](TPDFIndRef* ref) -> TPDFObject* {
    return ref->TargetNumber == 2 ? static_cast<TPDFObject*>(mask) : nullptr;
  };
  decoder.LoadFromXObject(image);
  std::string bytes;
  decoder.GetImageFileData(bytes);
  (void)decoder.GetDataSize();

  TImageFuzzPage page;
  TPagePainter& painter = page.Painter;
  // Upright, then turned and mirrored.
  decoder.DrawImage(painter, {40, 0, 0, 28, 4, 2}, 0x0000FF);
  decoder.DrawImage(painter, {10, 20, -30, 5, 40, 4}, 0x00FF00);
  return 0;
}
