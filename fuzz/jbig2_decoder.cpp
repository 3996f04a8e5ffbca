// SPDX-License-Identifier: Apache-2.0
// JBIG2 data from untrusted bytes, as an image shows it: the first four
// bytes give the picture's width and height less one (two bytes each, as the
// image dictionary gives them: they bound the page and size the budget), the
// next two the length of the globals, which follow; the rest is the page
// stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "images/Jbig2Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  TJBIG2Decoder decoder;
  decoder.ShownWidth = (int32_t(data[0]) << 8 | data[1]) + 1;
  decoder.ShownHeight = (int32_t(data[2]) << 8 | data[3]) + 1;
  data += 4;
  size -= 4;
  const size_t globalsSize = std::min(size - 2, size_t(data[0]) << 8 | data[1]);
  const TJBIG2ByteArray globals(data + 2, data + 2 + globalsSize);
  const TJBIG2ByteArray stream(data + 2 + globalsSize, data + size);
  if (decoder.Decode(stream, globals)) {
    TJBIG2ByteArray row;
    decoder.GetRow(decoder.Height - 1, row);
  }
  return 0;
}
