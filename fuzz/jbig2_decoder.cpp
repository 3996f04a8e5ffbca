// JBIG2 data from untrusted bytes: the first two bytes give the length of the
// globals, which follow; the rest is the page stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "images/JBIG2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t globalsSize = std::min(size - 2, size_t(data[0]) << 8 | data[1]);
  const TJBIG2ByteArray globals(data + 2, data + 2 + globalsSize);
  const TJBIG2ByteArray stream(data + 2 + globalsSize, data + size);
  TJBIG2Decoder decoder;
  if (decoder.Decode(stream, globals)) {
    TJBIG2ByteArray row;
    decoder.GetRow(decoder.Height - 1, row);
  }
  return 0;
}
