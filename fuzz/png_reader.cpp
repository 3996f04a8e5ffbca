// SPDX-License-Identifier: Apache-2.0
// Fuzzes the PNG reader: chunks, planes and the bitmap it builds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Flate.h"
#include "core/PngCodec.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetDecodedStreamLimit(size_t(4) << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs without the signature are given one, so the fuzzer reaches chunks.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) bytes.insert(0, "\x89PNG\r\n\x1A\n", 8);
  for (bool skip : {false, true}) {
    TMemoryStream ms(bytes);
    TPNGReader reader;
    reader.SkipImageData = skip;
    reader.LoadFromStream(ms);
    auto bitmap = reader.GetBitmap();
    if (bitmap && (uint32_t(bitmap->Width()) != reader.Width || uint32_t(bitmap->Height()) != reader.Height))
      __builtin_trap();
  }
  return 0;
}
